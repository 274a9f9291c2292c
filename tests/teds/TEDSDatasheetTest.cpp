/*
 * Checks how a bit stream becomes a TEDS data sheet: which streams are refused and with what text,
 * where the cursor ends, and what the printed sheet shows. BitWriter packs fields into bytes, and
 * Template25Raw supplies a complete template 25 in which a case may change single fields. The
 * bytes then go through WalkDataSheet for a full sheet, or through TEDSParser and
 * TEDSTemplate::Parse for one template. The walk throws when it fails before the templates and
 * otherwise keeps the refusal in GetErrors, whereas TEDSTemplate::Parse throws its refusals.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "teds/LocalZone.h"
#include "teds/TEDSBasicDatasheet.h"
#include "teds/TEDSException.h"
#include "teds/TEDSParser.h"
#include "teds/TEDSTemplate.h"
#include "teds/TEDSTemplate25.h"
#include "teds/TedsStreams.h"

namespace tavorin::test {
namespace {

using Bytes = std::vector<std::uint8_t>;

// What Print gives for a sheet in which no Basic TEDS was read; the version letter A is its
// default, not a decoded value.
const char* const kEmptyBasic =
    "Basic TEDS:\n"
    "  Manufacturer ID: 0\n"
    "  Model Number:    0\n"
    "  Version Letter:  A\n"
    "  Version Number:  0\n"
    "  Serial Number:   0\n";

TEST(TedsDataSheet, ReferenceImageHoldsTheReferenceFields)
{
    BitWriter out;
    // The Basic TEDS fields make 14 + 15 + 5 + 6 + 24 = 64 bits, so the template begins on byte 8,
    // and its 113 bits run up to bit 176.
    out.Put(100, 14).Put(5, 15).Put(2, 5).Put(2, 6).Put(1234, 24);
    Template25Raw{}.Write(out);
    out.Fill(16);  // the template's last field ends in byte 22
    EXPECT_EQ(out.Bytes(), ReferenceImage());
}

TEST(TedsDataSheet, ReferenceImagePrintsBasicTedsAndTemplate25)
{
    LocalZone zone("UTC0");
    const auto sheet = WalkDataSheet(ReferenceImage());
    ASSERT_EQ(sheet->GetTemplates().size(), 1u);
    // The walk goes on behind template 25 and reads a selector and an ID of zero from the fill, so
    // even the reference sheet carries one error.
    EXPECT_EQ(sheet->GetErrors(), std::vector<std::string>{"Failed to parse TEDS template: Unknown template 0"});
    EXPECT_EQ(SheetText(*sheet), kReferenceSheet);
}

TEST(TedsDataSheet, Template25Name)
{
    const Bytes bytes = ReferenceImage();
    TEDSParser parser(bytes);
    TEDSBasicDatasheet basic;
    // The 14-bit selector is read on its own and passed on as the manufacturer ID, because the
    // Basic TEDS parse goes on behind it. The calls have to keep the stream's order, since they
    // all move the same cursor.
    std::uint32_t manufacturer = 0;
    ASSERT_TRUE(parser.ParseBits(14, manufacturer));
    ASSERT_TRUE(basic.Parse(parser, static_cast<std::uint16_t>(manufacturer)));
    EXPECT_EQ(basic.serialNumber, 1234u);
    const auto parsed = TEDSTemplate::Parse(parser);
    EXPECT_EQ(parsed->GetName().size(), 62u);
    EXPECT_EQ(parsed->GetName(), "Accelerometer/Force transducer with constant current amplifier");
}

// Either thrown is set and the walk has to throw that text, or it is null and the walk returns a
// sheet with the given errors and number of templates.
struct StreamCase {
    const char* name;
    Bytes bytes;
    std::size_t templates;
    std::vector<std::string> errors;  // empty: the walk throws
    const char* thrown;
};

Bytes Cut(Bytes bytes, std::size_t size)
{
    bytes.resize(size);
    return bytes;
}

Bytes Selector(std::uint32_t selector, std::size_t fill)
{
    BitWriter out;
    out.Put(selector, 14).Fill(fill);
    return out.Bytes();
}

class StreamTest : public ::testing::TestWithParam<StreamCase> {};

TEST_P(StreamTest, EndsWithTheFirstRefusal)
{
    LocalZone zone("UTC0");
    const StreamCase& c = GetParam();
    if (c.thrown != nullptr) {
        try {
            WalkDataSheet(c.bytes);
            // FAIL leaves the test body, so a walk that returns a sheet is not taken for a pass.
            FAIL() << "no refusal";
        } catch (const TEDSParseException& e) {
            EXPECT_STREQ(e.what(), c.thrown);
        }
        return;
    }
    const auto sheet = WalkDataSheet(c.bytes);
    EXPECT_EQ(sheet->GetTemplates().size(), c.templates);
    EXPECT_EQ(sheet->GetErrors(), c.errors);
}

// The cut sizes follow the layout: 1 byte is short of the 14-bit selector, 7 bytes cut into the
// 8-byte Basic TEDS, and 8 bytes leave no bits for a template selector. The first two throw, the
// last gives a sheet with an error. %MeasID runs from bit 166 to 176, so keeping 22 bytes (bits 0
// to 175) takes away just its last bit.
INSTANTIATE_TEST_SUITE_P(
    Teds, StreamTest,
    ::testing::Values(
        StreamCase{"ReferenceCutInsideMeasId",
                   Cut(ReferenceImage(), 22),
                   0,
                   {"Failed to parse TEDS template 25: Bits 176-186: Invalid value for %MeasID"},
                   nullptr},
        StreamCase{"OneByte", Cut(ReferenceImage(), 1), 0, {}, "Failed to parse TEDS template: Failed to parse MS"},
        StreamCase{"EmptyImage", {}, 0, {}, "Failed to parse TEDS template: Failed to parse MS"},
        StreamCase{"CutInsideBasicTeds", Cut(ReferenceImage(), 7), 0, {},
                   "Failed to parse TEDS template: Failed to parse Basic TEDS"},
        StreamCase{"BasicTedsAlone", Cut(ReferenceImage(), 8), 0,
                   {"Failed to parse TEDS template: Invalid DS bits"}, nullptr},
        StreamCase{"EmbeddedTemplateSelector", Selector(2, 8), 0, {},
                   "Failed to parse TEDS template: Embedded Template not supported"},
        StreamCase{"ZeroFillBehindTheSelector", Selector(1, 2), 0,
                   {"Failed to parse TEDS template: Unknown template 0"}, nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

struct NoBasicCase {
    std::uint32_t selector;
    bool basic;
};

class ManufacturerSelectorTest : public ::testing::TestWithParam<NoBasicCase> {};

TEST_P(ManufacturerSelectorTest, OnlyManufacturerIdsOpenABasicTeds)
{
    BitWriter out;
    out.Put(GetParam().selector, 14).Fill(8);
    const auto sheet = WalkDataSheet(out.Bytes());
    if (GetParam().basic) {
        EXPECT_EQ(sheet->GetBasicTEDS().manufacturerId, GetParam().selector);
        // A version letter of zero bits reads as a space, while the default sheet has A, so this
        // shows that the fields were really read.
        EXPECT_EQ(sheet->GetBasicTEDS().versionLetter, ' ');
    } else {
        EXPECT_EQ(sheet->GetBasicTEDS().Print(), kEmptyBasic);
    }
}

// The manufacturer range has its edges at 17 and 16382; 16 and 16383, which has all 14 bits set,
// lie just outside. Selector 2 is not in the table because the walk throws for it, as
// EmbeddedTemplateSelector shows.
INSTANTIATE_TEST_SUITE_P(Teds, ManufacturerSelectorTest,
                         ::testing::Values(NoBasicCase{0, false}, NoBasicCase{1, false}, NoBasicCase{3, false},
                                           NoBasicCase{16, false}, NoBasicCase{16383, false}, NoBasicCase{17, true},
                                           NoBasicCase{16382, true}));

using Writer = void (*)(BitWriter&);

// Plain functions and lambdas without captures both convert to Writer; a capturing lambda would
// not compile in the tables.
void Reference(BitWriter& out)
{
    Template25Raw{}.Write(out);
}
void Extended(BitWriter& out)
{
    Template25Raw raw;
    raw.extended = 1;
    raw.Write(out);
}
void WithTransferFunction(BitWriter& out)
{
    Template25Raw raw;
    raw.transferFunction = 1;
    raw.Write(out);
}

// pad and keep together place a cut right before or inside a field. Cuts fall on whole bytes, so
// pad shifts a field that begins inside a byte: the force bit is bit 10 of the template, pad 6
// moves it to bit 16, and keep 2 ends the data just before it.
struct RefusalCase {
    const char* name;
    unsigned pad;  // bits before the template
    Writer write;
    std::size_t keep;  // bytes kept; 0 keeps all
    const char* refusal;
};

class TemplateRefusalTest : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(TemplateRefusalTest, NamesTheField)
{
    const RefusalCase& c = GetParam();
    BitWriter out;
    out.Put(0, c.pad);
    c.write(out);
    Bytes bytes = out.Bytes();
    if (c.keep != 0) {
        bytes.resize(c.keep);
    }
    TEDSParser parser(bytes);
    std::uint32_t skipped = 0;
    // Moves the cursor past the pad on the same parser, so the bit numbers in a refusal include
    // the pad.
    ASSERT_TRUE(parser.ParseBits(c.pad, skipped));
    try {
        TEDSTemplate::Parse(parser);
        FAIL() << "no refusal";
    } catch (const TEDSException& e) {
        EXPECT_STREQ(e.what(), c.refusal);
    }
}

// Macros, because adjacent string literals join at compile time and a const char* constant could
// not be joined this way.
#define T "Failed to parse TEDS template: "
#define T25 "Failed to parse TEDS template 25: "

// The bit numbers begin where the cursor stands after the read. A field cut short leaves it at the
// end of the data: %Sens@Ref occupies bits 12 to 27, and with 2 bytes kept the text says 16-31. A
// value read in full but refused is numbered from the bit behind it: direction 3 comes from bits
// 36 and 37 and is reported as 38-39. The literals are split before 01 and 10 because a hex escape
// would take in the digits that follow.
INSTANTIATE_TEST_SUITE_P(
    Teds, TemplateRefusalTest,
    ::testing::Values(
        RefusalCase{"UserData", 0, [](BitWriter& o) { o.Put(3, 2).Put(0, 1).Fill(1); }, 0, T "User data not supported"},
        RefusalCase{"Embedded", 0, [](BitWriter& o) { o.Put(3, 2).Put(1, 1).Fill(1); }, 0,
                    T "Embedded Template not supported"},
        RefusalCase{"Manufacturer1", 0, [](BitWriter& o) { o.Put(1, 2).Fill(1); }, 0,
                    T "Manufacturer-defined template not supported"},
        RefusalCase{"Manufacturer2", 0, [](BitWriter& o) { o.Put(2, 2).Fill(1); }, 0,
                    T "Manufacturer-defined template not supported"},
        RefusalCase{"Unknown0", 0, [](BitWriter& o) { o.Put(0, 2).Put(0, 8); }, 0, T "Unknown template 0"},
        RefusalCase{"Unknown200", 0, [](BitWriter& o) { o.Put(0, 2).Put(200, 8); }, 0, T "Unknown template 200"},
        RefusalCase{"NoSelector", 0, [](BitWriter&) {}, 0, T "Invalid DS bits"},
        RefusalCase{"NoExtendedSelector", 6, [](BitWriter& o) { o.Put(3, 2).Fill(1); }, 1, T "Invalid ES bit"},
        RefusalCase{"NoTemplateId", 6, Reference, 1, T "Invalid template ID value"},
        RefusalCase{"Force", 0, [](BitWriter& o) { Template25Raw r; r.force = 1; r.Write(o); }, 0,
                    T25 "Bit 11: Force not supported"},
        RefusalCase{"Direction3", 0, [](BitWriter& o) { Template25Raw r; r.direction = 3; r.Write(o); }, 0,
                    T25 "Bits 38-39: Invalid value for %Direction"},
        RefusalCase{"CutForce", 6, Reference, 2, T25 "Bit 16: Invalid Acceleration / Force bit"},
        RefusalCase{"CutExtended", 5, Reference, 2, T25 "Bit 16: Invalid Extended Functionality bit"},
        RefusalCase{"CutSensitivity", 0, Reference, 2, T25 "Bits 16-31: Invalid value for %Sens@Ref"},
        RefusalCase{"CutHighPass", 0, Reference, 4, T25 "Bits 32-39: Invalid value for %TF_HP_S"},
        RefusalCase{"CutDirection", 4, Reference, 5, T25 "Bits 40-41: Invalid value for %Direction"},
        RefusalCase{"CutWeight", 0, Reference, 5, T25 "Bits 40-45: Invalid value for %Weight"},
        RefusalCase{"CutSign", 4, Reference, 6, T25 "Bit 48: Invalid value for %Sign"},
        RefusalCase{"CutTransferFunctionBit", 3, Reference, 6, T25 "Bit 48: Invalid Transfer Function bit"},
        RefusalCase{"CutReffreq", 0, Reference, 6, T25 "Bits 48-55: Invalid value for %Reffreq"},
        RefusalCase{"CutRefTemp", 0, Reference, 7, T25 "Bits 56-60: Invalid value for %RefTemp"},
        RefusalCase{"CutCalDate", 0, Reference, 9, T25 "Bits 72-87: Invalid value for %CalDate"},
        RefusalCase{"CutCalInitials", 0, Reference, 10, T25 "Bits 80-94: Invalid value for %CalInitials"},
        RefusalCase{"CutCalPeriod", 0, Reference, 12, T25 "Bits 96-107: Invalid value for %CalPeriod"},
        RefusalCase{"CutMeasId", 0, Reference, 13, T25 "Bits 104-114: Invalid value for %MeasID"},
        RefusalCase{"CutDefaultFR", 4, Extended, 2, T25 "Bits 16-17: Invalid value for %DefaultFR"},
        RefusalCase{"CutPassive", 2, Extended, 2, T25 "Bit 16: Invalid value for %Passive"},
        RefusalCase{"CutSensitivity01", 0, Extended, 2,
                    T25 "Bits 16-31: Invalid value for %Sens@Ref[\xE2\x80\x9C" "01\xE2\x80\x9D]"},
        RefusalCase{"CutSensitivity10", 0, Extended, 4,
                    T25 "Bits 32-47: Invalid value for %Sens@Ref[\xE2\x80\x9C" "10\xE2\x80\x9D]"},
        RefusalCase{"CutHighPass01", 0, Extended, 6,
                    T25 "Bits 48-55: Invalid value for %TF_HP_S[\xE2\x80\x9C" "01\xE2\x80\x9D]"},
        RefusalCase{"CutHighPass10", 0, Extended, 7,
                    T25 "Bits 56-63: Invalid value for %TF_HP_S[\xE2\x80\x9C" "10\xE2\x80\x9D]"},
        RefusalCase{"CutTfSp", 0, WithTransferFunction, 6, T25 "Bits 48-54: Invalid value for %TF_SP"},
        RefusalCase{"CutTfKPr", 0, WithTransferFunction, 7, T25 "Bits 56-64: Invalid value for %TF_KPr"},
        RefusalCase{"CutTfKPq", 0, WithTransferFunction, 8, T25 "Bits 64-72: Invalid value for %TF_KPq"},
        RefusalCase{"CutTfSl", 0, WithTransferFunction, 9, T25 "Bits 72-78: Invalid value for %TF_SL"},
        RefusalCase{"CutTempCoef", 0, WithTransferFunction, 10, T25 "Bits 80-85: Invalid value for %TempCoef"}),
    [](const auto& info) { return std::string(info.param.name); });

#undef T
#undef T25

struct LengthCase {
    const char* name;
    Writer write;
    std::size_t bits;
};

class TemplateLengthTest : public ::testing::TestWithParam<LengthCase> {};

TEST_P(TemplateLengthTest, OptionalBlocksMoveTheCursor)
{
    BitWriter out;
    GetParam().write(out);
    TEDSParser parser(out.Bytes());
    // The parsed template is dropped; what counts is the cursor, since a wrong length would make
    // whatever follows be read from the wrong bit.
    TEDSTemplate::Parse(parser);
    EXPECT_EQ(parser.GetBitPosition(), GetParam().bits);
}

// 10 selector and ID bits, 103 field bits, 51 extended-functionality bits
// in place of 24, 38 transfer-function bits.
INSTANTIATE_TEST_SUITE_P(Teds, TemplateLengthTest,
                         ::testing::Values(LengthCase{"Plain", Reference, 113},
                                           LengthCase{"ExtendedFunctionality", Extended, 113 - 24 + 51},
                                           LengthCase{"TransferFunction", WithTransferFunction, 113 + 38}),
                         [](const auto& info) { return std::string(info.param.name); });

struct PrintCase {
    const char* name;
    Writer write;
    std::vector<std::string> lines;
};

class Template25PrintTest : public ::testing::TestWithParam<PrintCase> {};

TEST_P(Template25PrintTest, ShowsTheFields)
{
    // Set before parsing and printing, so that %CalDate does not depend on the machine's own zone.
    LocalZone zone("UTC0");
    BitWriter out;
    GetParam().write(out);
    TEDSParser parser(out.Bytes());
    // The newline in front lets the first line match as well, because each search text is enclosed
    // in newlines to rule out partial matches.
    const std::string text = "\n" + TEDSTemplate::Parse(parser)->Print();
    for (const std::string& line : GetParam().lines) {
        EXPECT_NE(text.find("\n" + line + "\n"), std::string::npos) << line << " in\n" << text;
    }
}

// %Weight stands behind the extended block and %Reffreq behind the transfer-function block, so
// their values come out right only if the block was read with its full length.
INSTANTIATE_TEST_SUITE_P(
    Teds, Template25PrintTest,
    ::testing::Values(
        PrintCase{"ExtendedFunctionality", Extended,
                  {"      %Sens@Ref:    0.000000 V/(m/s^2)", "      %TF_HP_S:     0.000000 Hz",
                   "    %Weight:        0.619174 g"}},
        PrintCase{"TransferFunction", WithTransferFunction, {"    %Reffreq:       10.916993 Hz"}},
        PrintCase{"DirectionX", [](BitWriter& o) { Template25Raw r; r.direction = 0; r.Write(o); },
                  {"    %Direction:     X"}},
        PrintCase{"DirectionY", [](BitWriter& o) { Template25Raw r; r.direction = 1; r.Write(o); },
                  {"    %Direction:     Y"}},
        PrintCase{"Negative", [](BitWriter& o) { Template25Raw r; r.sign = 1; r.Write(o); },
                  {"    %Sign:          NEGATIVE"}},
        PrintCase{"RawZeros",
                  [](BitWriter& o) {
                      // Zero is a valid raw value, the low end of each scale: 15 *C, 0.1 g and day
                      // 0, which is 1998-01-01.
                      Template25Raw r;
                      r.referenceTemperature = 0;
                      r.weight = 0;
                      r.calibrationDate = 0;
                      r.Write(o);
                  },
                  {"    %RefTemp:       15.000000 *C", "    %Weight:        0.100000 g", "    %CalDate:       1998-01-01"}},
        PrintCase{"NotANumber",
                  [](BitWriter& o) {
                      // A field with all bits set prints as nan: 65535 for 16 bits, 63 for 6 and
                      // 31 for 5.
                      Template25Raw r;
                      r.sensitivity = 65535;
                      r.weight = 63;
                      r.referenceTemperature = 31;
                      r.Write(o);
                  },
                  {"      %Sens@Ref:    nan V/(m/s^2)", "    %Weight:        nan g", "    %RefTemp:       nan *C"}},
        PrintCase{"OddInitials",
                  [](BitWriter& o) {
                      // Initials are 5-bit codes: 0 prints as a space, 31 as @ and 27 as a comma,
                      // so the expected line has one more space before @ than the padding gives.
                      Template25Raw r;
                      r.initials[0] = 0;
                      r.initials[1] = 31;
                      r.initials[2] = 27;
                      r.Write(o);
                  },
                  {"    %CalInitials:    @,"}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tavorin::test
