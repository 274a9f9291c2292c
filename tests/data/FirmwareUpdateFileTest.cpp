// The firmware update file: Intel HEX text into segments, segment look-up,
// and the byte forms read, written and read back.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "data/FirmwareUpdateFile.h"
#include "support/FirmwareFiles.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"

namespace tavorin {
namespace {

using test::Bytes;
using test::HexBytes;
using test::Join;
using test::U32;

// Builds the expected data by counting up from a start value. The cast keeps the low 8 bits, so
// values past 0xFF would wrap to 0. Counting(0x30, 16) gives 0x30 to 0x3F, the data bytes of
// kData30.
Bytes Counting(unsigned from, unsigned count)
{
    Bytes bytes;
    for (unsigned i = 0; i < count; ++i) {
        bytes.push_back(static_cast<unsigned char>(from + i));
    }
    return bytes;
}

// Plain values to compare with a parsed segment. They are held apart from the parser's own segment
// type, so a case can be written as a literal.
struct ExpectedSegment {
    HexRecordType type;
    std::uint32_t address;
    Bytes data;
};

// The logs must match the captured messages exactly and in order, so an empty list also demands
// that nothing was logged.
struct HexCase {
    const char* name;
    std::vector<std::string> lines;
    std::vector<ExpectedSegment> segments;
    std::uint32_t upperLinearAddress;
    std::vector<std::string> logs;
};

// GoogleTest finds this overload through the namespace of HexCase, so it has to stay beside the
// type. A failing case is then reported by its name instead of a raw dump of the struct.
void PrintTo(const HexCase& c, std::ostream* out)
{
    *out << c.name;
}

// Complete records whose last byte makes the sum of all bytes zero modulo 256. Here 02 + 04 + 08 =
// 0x0E, and 0x100 - 0x0E = 0xF2. Changing any digit means recomputing that byte, or the record is
// rejected with a CRC error.
const char* const kELA0800 = ":020000040800F2";
const char* const kData00 = ":10000000000102030405060708090A0B0C0D0E0F78";
const char* const kData10 = ":10001000101112131415161718191A1B1C1D1E1F68";
const char* const kData20 = ":10002000202122232425262728292A2B2C2D2E2F58";
const char* const kData30 = ":10003000303132333435363738393A3B3C3D3E3F48";

class HexText : public ::testing::TestWithParam<HexCase> {};

TEST_P(HexText, ReadsSegmentsAndLogsBadLines)
{
    const HexCase& c = GetParam();
    test::TempDir dir;
    std::string text;
    for (const auto& line : c.lines) {
        // The newline is added here, so a case line that ends in \r reaches the parser as a CRLF
        // line.
        text += line + "\n";
    }
    const auto path = dir.Path() / "image.hex";
    test::WriteText(path, text);

    // The capture has to exist before the HexFile is built, because the constructor does the
    // parsing and logs the bad lines.
    test::LogCapture log(0);
    const HexFile file(path.string());
    EXPECT_EQ(log.Texts(), c.logs);
    EXPECT_EQ(file.upperLinearAddress, c.upperLinearAddress);
    // Fatal on a mismatch, since the loop below indexes file.segments by the expected count and
    // would read past its end.
    ASSERT_EQ(file.segments.size(), c.segments.size());
    for (std::size_t i = 0; i < c.segments.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(file.segments[i]->type, c.segments[i].type);
        EXPECT_EQ(file.segments[i]->address, c.segments[i].address);
        EXPECT_EQ(file.segments[i]->data, c.segments[i].data);
    }
}

// An extended linear address supplies the upper 16 bits: 0x0800 gives 0x08000000, and three
// records of 16 bytes then join into 48. Repeating that record splits the run, so the next data
// starts its own segment at 0x08000030. An extended segment address is shifted by 4 instead:
// 0x1000 gives 0x10000, plus offset 0x10 is 0x10010, and upperLinearAddress stays 0. The short
// records mostly carry valid checksums, so it is their length that rejects them; ":10000000AABB8B"
// announces 16 data bytes but holds 7 bytes in all.
INSTANTIATE_TEST_SUITE_P(
    Cases, HexText,
    ::testing::Values(
        HexCase{"contiguous records make one segment",
                {kELA0800, kData00, kData10, kData20},
                {{HexData, 0x08000000, Counting(0, 48)}},
                0x0800,
                {}},
        HexCase{"a repeated extended address starts a segment",
                {kELA0800, kData00, kData10, kData20, kELA0800, kData30},
                {{HexData, 0x08000000, Counting(0, 48)}, {HexData, 0x08000030, Counting(0x30, 16)}},
                0x0800,
                {}},
        HexCase{"extended linear address 0x0801", {":020000040801F1", kData00},
                {{HexData, 0x08010000, Counting(0, 16)}}, 0x0801, {}},
        HexCase{"end of file does not stop the reading",
                {kData00, ":00000001FF", kData10},
                {{HexData, 0, Counting(0, 32)}},
                0,
                {}},
        HexCase{"start linear address", {":0400000508000123CB"},
                {{HexStartLinearAddress, 0, HexBytes("08000123")}}, 0, {}},
        HexCase{"data at address 0 always starts a segment",
                {kData00, kData00},
                {{HexData, 0, Counting(0, 16)}, {HexData, 0, Counting(0, 16)}},
                0,
                {}},
        HexCase{"extended segment address", {":020000021000EC", kData10},
                {{HexData, 0x10010, Counting(0x10, 16)}}, 0, {}},
        HexCase{"blanks trimmed, other lines skipped silently",
                {"  :0400000508000123CB \r", "; comment", ""},
                {{HexStartLinearAddress, 0, HexBytes("08000123")}},
                0,
                {}},
        HexCase{"checksum error leaves no trace", {":10000000000102030405060708090A0B0C0D0E0F00"}, {}, 0,
                {"CRC error"}},
        HexCase{"four bytes are too few", {":01020304"}, {}, 0, {"To few bytes in line (4)"}},
        HexCase{"unknown record type", {":00000006FA"}, {}, 0, {"Unknown hex code: 6"}},
        HexCase{"byte count past the line", {":10000000AABB8B", kData10}, {{HexData, 0x10, Counting(0x10, 16)}}, 0,
                {"To few bytes in line (7)"}},
        HexCase{"extended address without its value", {":00000004FC"}, {}, 0, {"To few bytes in line (5)"}}));

// Neither an empty path nor a missing file is reported: both leave the image without segments and
// the log without messages.
TEST(HexFileBuild, MissingOrUnnamedFileGivesAnEmptyImage)
{
    test::TempDir dir;
    test::LogCapture log(0);
    EXPECT_TRUE(HexFile("").segments.empty());
    EXPECT_TRUE(HexFile((dir.Path() / "missing.hex").string()).segments.empty());
    EXPECT_TRUE(log.Texts().empty());
}

TEST(HexFileLookup, SegmentsByIndexAndAddress)
{
    HexFile file;
    file.AddSegment(0x100, HexData, Bytes(4, 1));
    file.AddSegment(0x200, HexStartLinearAddress, Bytes(4, 2));
    EXPECT_EQ(file.GetSegment(1), file.segments[1]);
    // An index equal to the segment count is already out of range and yields null.
    EXPECT_EQ(file.GetSegment(2), nullptr);

    const struct {
        std::uint32_t address;
        HexRecordType type;
        // Index into file.segments, or -1 where the look-up must return null.
        int segment;
    } cases[] = {
        {0x100, HexData, 0}, {0x103, HexData, 0}, {0x104, HexData, -1}, {0xFF, HexData, -1},
        {0x202, HexData, -1}, {0x202, HexStartLinearAddress, 1}, {0xFFFFFFFF, HexData, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.address);
        // A match needs both the type and an address in the half-open range from start to start
        // plus size. The segment at 0x100 has 4 bytes, so 0x103 hits and 0x104 misses; 0x202 lies
        // inside the second segment but is found only when its own type is asked for.
        EXPECT_EQ(file.FindSegment(c.address, c.type), c.segment < 0 ? nullptr : file.segments[c.segment]);
    }
}

// One target of a layout: the names and binary files it carries.
Bytes MinimalTarget(std::uint32_t layoutVersion)
{
    // Field order is version, pcaNumber, target, bootTime, then a length-prefixed name from layout
    // 0x10700 on. The four zero words that follow are two empty hex images, each an upper linear
    // address and a segment count.
    Bytes target = Join({U32(0x010203), U32(0x123456), U32(0), U32(4), layoutVersion > 0x106FF ? Join({U32(1), {'x'}})
                                                                                             : Bytes(),
                         U32(0), U32(0), U32(0), U32(0)});
    // From layout 0x10800 on, a binary file follows, here with a zero name length and a zero data
    // length. A target is thus 32 bytes in layout 0x10500 and 45 in 0x10800.
    if (layoutVersion > 0x107FF) {
        target = Join({target, U32(0), U32(0)});
    }
    return target;
}

// For a case that must fail, only parsed and targets are compared; the other fields are
// placeholders.
struct HeaderCase {
    const char* name;
    Bytes bytes;
    bool parsed;
    std::size_t targets;
    std::uint8_t advice;
    std::uint32_t firmwareID;
    std::string targetName;
    bool binaryFile;
};

void PrintTo(const HeaderCase& c, std::ostream* out)
{
    *out << c.name;
}

// This fixture shares its name with the header builder in the test namespace, so calls to the
// builder must keep their test:: prefix.
class FwuHeader : public ::testing::TestWithParam<HeaderCase> {};

TEST_P(FwuHeader, ReadsTheFieldsItsLayoutCarries)
{
    const HeaderCase& c = GetParam();
    FirmwareUpdateFile file;
    unsigned long position = 0;
    EXPECT_EQ(file.ParseBytes(c.bytes, position), c.parsed);
    // Checked before the early return, because a failed parse keeps the targets that were read
    // completely before the error.
    EXPECT_EQ(file.targets.size(), c.targets);
    if (!c.parsed) {
        return;
    }
    // Parsing must consume the input exactly; a field skipped or read twice for some layout would
    // show up here.
    EXPECT_EQ(position, c.bytes.size());
    EXPECT_EQ(file.resetDefaultsAdvice, c.advice);
    EXPECT_EQ(file.firmwareID, c.firmwareID);
    if (c.targets > 0) {
        const auto& target = *file.targets[0];
        EXPECT_EQ(target.name, c.targetName);
        EXPECT_EQ(target.binaryFile != nullptr, c.binaryFile);
        EXPECT_EQ(target.version, 0x010203u);
        EXPECT_EQ(target.bootTime, 4u);
    }
}

// The header grows with the layout: 20 bytes in 1.3.0, 21 once the advice byte is added in 1.4.0,
// and 25 with the firmware id in 1.5.0. That is why 19 bytes always fail and 20 bytes fail for
// 1.4.0. The 1.4.0 case passes firmware id 2 to the builder yet expects 0, as that layout has no
// place for it. The huge target count and name length must end in a failed parse, not in a read
// beyond the input.
INSTANTIATE_TEST_SUITE_P(
    Cases, FwuHeader,
    ::testing::Values(
        HeaderCase{"layout 1.3.0: count at 16", Join({test::FwuHeader(0x10300, 0x10300, 1), MinimalTarget(0x10300)}),
                   true, 1, 0, 0, "", false},
        HeaderCase{"layout 1.4.0: advice at 16, count at 17",
                   Join({test::FwuHeader(0x10400, 0x10400, 1, 2, 7), MinimalTarget(0x10400)}), true, 1, 7, 0, "",
                   false},
        HeaderCase{"layout 1.5.0: firmware id at 17, count at 21",
                   Join({test::FwuHeader(0x10500, 0x10500, 1, 9, 1), MinimalTarget(0x10500)}), true, 1, 1, 9, "",
                   false},
        HeaderCase{"layout 1.7.0: a name, no binary file",
                   Join({test::FwuHeader(0x10700, 0x10700, 1), MinimalTarget(0x10700)}), true, 1, 0, 2, "x", false},
        HeaderCase{"layout 1.8.0: a name and a binary file",
                   Join({test::FwuHeader(0x10800, 0x10800, 1), MinimalTarget(0x10800)}), true, 1, 0, 2, "x", true},
        HeaderCase{"19 bytes", Bytes(19, 0), false, 0, 0, 0, "", false},
        HeaderCase{"layout 1.4.0 in 20 bytes", Join({U32(0x10400), U32(0x10400), U32(11), U32(0), U32(0)}), false, 0,
                   0, 0, "", false},
        HeaderCase{"no targets", test::FwuHeader(0x10800, 0x10800, 0), true, 0, 0, 2, "", false},
        HeaderCase{"a second target cut short",
                   [] {
                       Bytes bytes = Join({test::FwuHeader(0x10800, 0x10800, 2), MinimalTarget(0x10800),
                                           MinimalTarget(0x10800)});
                       // Dropping one byte leaves 3 of the 4 bytes of the second target's last
                       // length field, so that target fails while the first one stays in the list.
                       bytes.pop_back();
                       return bytes;
                   }(),
                   false, 1, 0, 0, "", false},
        HeaderCase{"a target count past the bytes", test::FwuHeader(0x10800, 0x10800, 0xFFFFFFFF), false, 0, 0, 0, "",
                   false},
        HeaderCase{"a name length of 0xFFFFFFFF",
                   Join({test::FwuHeader(0x10800, 0x10800, 1), U32(1), U32(2), U32(0), U32(3), U32(0xFFFFFFFF)}),
                   false, 0, 0, 0, "", false}));

TEST(FwuBytes, TheExampleFileParsesAndWritesBackTheSameBytes)
{
    const Bytes body = test::ExampleFwuBody();
    // The size adds up as 25 header bytes plus a target of 61: 16 for the fixed fields, 8 for the
    // name "main" with its length, 8 for the empty loader, 21 for the image with its one segment
    // of 4 bytes, and 8 for the empty binary file.
    ASSERT_EQ(body.size(), 86u);
    FirmwareUpdateFile file;
    unsigned long position = 0;
    ASSERT_TRUE(file.ParseBytes(body, position));
    EXPECT_EQ(position, body.size());
    EXPECT_EQ(file.fileVersion, 0x10800u);
    EXPECT_EQ(file.layoutVersion, 0x10800u);
    EXPECT_EQ(file.hardwareType, 11u);
    EXPECT_EQ(file.hardwareRevisions, 0xFFFFFFFFu);
    EXPECT_EQ(file.resetDefaultsAdvice, 0);
    EXPECT_EQ(file.firmwareID, 2u);
    ASSERT_EQ(file.targets.size(), 1u);
    const TargetComponent& target = *file.targets[0];
    EXPECT_EQ(target.version, 0x000B03u);
    EXPECT_EQ(target.pcaNumber, 0x123456u);
    EXPECT_EQ(target.target, 0u);
    EXPECT_EQ(target.bootTime, 2u);
    EXPECT_EQ(target.name, "main");
    // Fatal, because the checks below dereference these pointers.
    ASSERT_TRUE(target.loaderFile && target.imageFile && target.binaryFile);
    EXPECT_TRUE(target.loaderFile->segments.empty());
    ASSERT_EQ(target.imageFile->segments.size(), 1u);
    EXPECT_EQ(target.imageFile->upperLinearAddress, 0x0800u);
    EXPECT_EQ(target.imageFile->segments[0]->address, 0x08000000u);
    EXPECT_EQ(target.imageFile->segments[0]->data, HexBytes("DEADBEEF"));
    EXPECT_TRUE(target.binaryFile->name.empty());
    EXPECT_TRUE(target.binaryFile->data.empty());

    Bytes written;
    file.GetBytes(written);
    EXPECT_EQ(written, body);
}

// Written and read again; the writer always emits the newest layout.
FirmwareUpdateFile RoundTrip(FirmwareUpdateFile& file)
{
    Bytes bytes;
    file.GetBytes(bytes);
    FirmwareUpdateFile back;
    unsigned long position = 0;
    // EXPECT is used because the ASSERT macros return without a value and so can't be used in a
    // function that returns one.
    EXPECT_TRUE(back.ParseBytes(bytes, position));
    EXPECT_EQ(position, bytes.size());
    return back;
}

TEST(FwuBytes, MissingImagesAndBinaryFileReadBackEmpty)
{
    // The stored layout must not influence what is written, so the newest, an older and a zero
    // layout all have to give the same result.
    for (const std::uint32_t layout : {0x10800u, 0x10500u, 0u}) {
        SCOPED_TRACE(layout);
        FirmwareUpdateFile file;
        file.fileVersion = 0x10600;
        file.layoutVersion = layout;
        // The target is added as constructed, with no image or binary file assigned; the writer
        // has to cope with that and emit empty ones.
        file.targets.push_back(std::make_shared<TargetComponent>());
        const FirmwareUpdateFile back = RoundTrip(file);
        // Writing puts the newest layout into the bytes but leaves the layoutVersion of the source
        // object as it was.
        EXPECT_EQ(file.layoutVersion, layout);
        EXPECT_EQ(back.layoutVersion, 0x10800u);
        ASSERT_EQ(back.targets.size(), 1u);
        const TargetComponent& target = *back.targets[0];
        ASSERT_TRUE(target.loaderFile && target.imageFile && target.binaryFile);
        EXPECT_TRUE(target.loaderFile->segments.empty());
        EXPECT_TRUE(target.imageFile->segments.empty());
        EXPECT_TRUE(target.binaryFile->name.empty() && target.binaryFile->data.empty());
    }
}

TEST(FwuBytes, AnOldLayoutFileReadsBackAfterWriting)
{
    const Bytes old = Join({test::FwuHeader(0x10500, 0x10500, 1, 3), MinimalTarget(0x10500)});
    FirmwareUpdateFile file;
    unsigned long position = 0;
    ASSERT_TRUE(file.ParseBytes(old, position));
    // Layout 1.5.0 carries no binary file, so the pointer stays null after parsing. This is the
    // starting point that makes the non-null check after the round trip meaningful.
    ASSERT_FALSE(file.targets[0]->binaryFile);

    const FirmwareUpdateFile back = RoundTrip(file);
    EXPECT_EQ(back.layoutVersion, 0x10800u);
    EXPECT_EQ(back.firmwareID, 3u);
    ASSERT_EQ(back.targets.size(), 1u);
    EXPECT_TRUE(back.targets[0]->name.empty());
    ASSERT_TRUE(back.targets[0]->binaryFile);
    EXPECT_TRUE(back.targets[0]->binaryFile->data.empty());
}

TEST(FwuBytes, PartsRoundTrip)
{
    HexFile image;
    image.upperLinearAddress = 0x0801;
    image.AddSegment(0x08010000, HexData, HexBytes("010203"));
    // A record that isn't data goes through the same byte form, so its type and address must
    // survive as well.
    image.AddSegment(0x123, HexStartSegmentAddress, HexBytes("00000100"));
    Bytes bytes;
    image.GetBytes(bytes);
    HexFile back;
    unsigned long position = 0;
    ASSERT_TRUE(back.ParseBytes(bytes, position));
    ASSERT_EQ(back.segments.size(), 2u);
    EXPECT_EQ(back.upperLinearAddress, 0x0801u);
    EXPECT_EQ(back.segments[1]->type, HexStartSegmentAddress);
    EXPECT_EQ(back.segments[1]->address, 0x123u);
    EXPECT_EQ(back.segments[0]->data, HexBytes("010203"));

    BinaryFile binary;
    binary.name = "cfg.bin";
    binary.data = HexBytes("0A0B");
    // The vector still holds the image's bytes, while the comparison below expects those of the
    // binary file alone.
    bytes.clear();
    binary.GetBytes(bytes);
    // Name and data each follow their own 32-bit length: 4 + 7 + 4 + 2 = 17 bytes, with no
    // terminator after the name.
    EXPECT_EQ(bytes, Join({U32(7), Bytes(binary.name.begin(), binary.name.end()), U32(2), HexBytes("0A0B")}));
    BinaryFile binaryBack;
    // The position is both input and output; without the reset, parsing would start where the
    // image ended.
    position = 0;
    ASSERT_TRUE(binaryBack.ParseBytes(bytes, position));
    EXPECT_EQ(binaryBack.name, "cfg.bin");
    EXPECT_EQ(binaryBack.data, binary.data);
}

// A segment header takes 9 bytes: type, address and data length. Eight zero bytes are therefore
// one too few. Lengths near the 32-bit limit also probe the bounds check: a segment's data starts
// at offset 9, and 9 + 0xFFFFFFFF would wrap to 8 in 32-bit arithmetic, which looks as if it
// fitted into the 11 bytes given.
TEST(FwuBytes, LengthFieldsPastTheBytesFail)
{
    const struct {
        const char* name;
        Bytes bytes;
    } cases[] = {
        {"segment data", Join({{0}, U32(0), U32(0xFFFFFFFF), {1, 2}})},
        {"segment header", Bytes(8, 0)},
        {"segment count", Join({U32(0), U32(2), {0}, U32(0), U32(0)})},
        {"binary name", Join({U32(0xFFFFFFFF), {'a'}})},
        {"binary data", Join({U32(1), {'a'}, U32(0xFFFFFFF0)})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        unsigned long position = 0;
        // The case name selects the parser: a "binary" prefix means BinaryFile, "segment count"
        // means HexFile, and other names go to HexSegment. Renaming or adding a case has to
        // respect this.
        if (std::string(c.name).rfind("binary", 0) == 0) {
            BinaryFile binary;
            EXPECT_FALSE(binary.ParseBytes(c.bytes, position));
        } else if (std::string(c.name) == "segment count") {
            HexFile file;
            EXPECT_FALSE(file.ParseBytes(c.bytes, position));
            // Two segments are announced but just one, with no data, is present; it is kept
            // although the parse fails.
            EXPECT_EQ(file.segments.size(), 1u);
        } else {
            HexSegment segment;
            EXPECT_FALSE(segment.ParseBytes(c.bytes, position));
        }
        // Even after a failure the position may not point beyond the input.
        EXPECT_LE(position, c.bytes.size());
    }
}

TEST(BinaryFileBuild, TakesTheWholeFile)
{
    test::TempDir dir;
    const auto path = dir.Path() / "cfg.bin";
    // The leading zero byte shows that the content is read as binary and not cut off as a string
    // would be.
    test::WriteBytes(path, HexBytes("00FF10"));
    // The stored name comes from the first argument, not from the path, hence the different letter
    // case.
    const BinaryFile file("CFG.BIN", path.string());
    EXPECT_EQ(file.name, "CFG.BIN");
    EXPECT_EQ(file.data, HexBytes("00FF10"));
    // A file that can't be found gives empty data, and the constructor still completes.
    EXPECT_TRUE(BinaryFile("X", (dir.Path() / "missing").string()).data.empty());
}

}  // namespace
}  // namespace tavorin
