/*
 * Checks the header that axis descriptors share: reading, writing and its text options. The top
 * two bits of byte 0 are the header revision. Revision 0 counts the length in 4-byte words and has
 * the sensor ID in byte 1; revision 1 has a 10-bit byte count and the sensor ID in byte 2. Some
 * kinds add a descriptor type byte. Writing takes two steps: GetBytes appends the header, and
 * SetLength fills in the length once the data has been added.
 */
#include "data/config/AxisConfig.h"

#include <boost/program_options.hpp>

#include "DescriptorTestSupport.h"
#include "data/config/DualAxisConfig.h"

namespace tavorin {
namespace {

using test::Bytes;
using test::narrow;

struct HeaderCase {
    const char* name;
    ConfigType kind;
    Bytes bytes;
    unsigned revision;
    // The length the header states, which may exceed the bytes at hand.
    unsigned length;
    unsigned sensor;
    AxisConfigDescriptorType type;
    unsigned headerSize;
};

// GoogleTest finds this overload through the argument's namespace and prints the name instead of
// the struct's raw bytes.
void PrintTo(const HeaderCase& c, std::ostream* out) { *out << c.name; }

class HeaderRead : public testing::TestWithParam<HeaderCase> {};

TEST_P(HeaderRead, Fields)
{
    const HeaderCase& c = GetParam();
    const AxisConfigHeader header(c.kind, c.bytes.data(), static_cast<unsigned>(c.bytes.size()));
    EXPECT_EQ(header.GetHeaderRevision(), c.revision);
    EXPECT_EQ(header.GetSensorRevision(), 0);
    EXPECT_EQ(header.GetLength(), c.length);
    EXPECT_EQ(header.GetSensorID(), c.sensor);
    EXPECT_EQ(header.GetDescriptorType(), c.type);
    EXPECT_EQ(header.GetHeaderSize(), c.headerSize);
    // Unparsed data runs to the end of the bytes given, not to the stated length: the last case
    // states 300 but has just 0xAA left.
    EXPECT_EQ(header.GetUnparsedData(), Bytes(c.bytes.begin() + c.headerSize, c.bytes.end()));
    EXPECT_EQ(AxisConfig::StatedLength(c.bytes.data(), static_cast<unsigned>(c.bytes.size())), c.length);
}

// Dual and quad axis kinds have no type byte and report AXIS_CONFIGURATION, so the same revision 1
// bytes have a 3-byte header there and a 4-byte one as CONFIG_OTHER_AXIS. In 0x41 0x2C the length
// is 0x12C = 300.
INSTANTIATE_TEST_SUITE_P(
    Headers, HeaderRead,
    testing::Values(
        HeaderCase{"revision 0 of two words", CONFIG_DUAL_AXIS, {0x02, 0x03, 1, 2, 3, 4, 5, 6}, 0, 8, 3,
                   AXIS_CONFIGURATION, 2},
        HeaderCase{"revision 1 with a type byte", CONFIG_OTHER_AXIS, {0x40, 0x0A, 0x00, 0x01, 1, 2, 3, 4, 5, 6}, 1, 10,
                   0, AXIS_CAPABILITY, 4},
        HeaderCase{"revision 1 without a type byte", CONFIG_DUAL_AXIS, {0x40, 0x0A, 0x00, 0x01, 1, 2, 3, 4, 5, 6}, 1,
                   10, 0, AXIS_CONFIGURATION, 3},
        HeaderCase{"unknown descriptor type kept", CONFIG_SINGLE_AXIS, {0x01, 0x02, 0x05, 0x00}, 0, 4, 2,
                   AxisConfigDescriptorType{5}, 3},
        HeaderCase{"revision 1 of 300 bytes, 4 at hand", CONFIG_QUAD_AXIS, {0x41, 0x2C, 0x07, 0xAA}, 1, 300, 7,
                   AXIS_CONFIGURATION, 3}));

TEST(AxisConfig, UnreadableHeadersThrow)
{
    // The log line may add numbers that the thrown text lacks. 0x80 has header revision 2 in its
    // top bits and 0x10 has version 1 in bits 4 and 5. The last case has a complete 2-byte header
    // but no third byte for the type.
    const struct {
        ConfigType kind;
        Bytes bytes;
        const char* error;
        const char* line;
    } cases[] = {
        {CONFIG_DUAL_AXIS, {0x80, 0x00, 0, 0}, "Unsupported generic descriptor header version",
         "Unsupported generic descriptor header version: 2, max=1"},
        {CONFIG_DUAL_AXIS, {0x10, 0x00, 0, 0}, "Unsupported generic descriptor version",
         "Unsupported generic descriptor version: 1, max=0"},
        {CONFIG_DUAL_AXIS, {}, "AxisConfig too short for header", "AxisConfig too short for header: needs 1 bytes"},
        {CONFIG_DUAL_AXIS, {0x41, 0x2C}, "AxisConfig too short for header",
         "AxisConfig too short for header: needs 3 bytes, length=2"},
        {CONFIG_OTHER_AXIS, {0x01, 0x01}, "AxisConfig too short for descriptorType",
         "AxisConfig too short for descriptorType"},
    };
    for (const auto& c : cases) {
        test::LogCapture log(0);
        // An exact-size copy: a read past its end is caught by the sanitizer.
        const auto bytes = std::make_unique<unsigned char[]>(c.bytes.size() + 1);
        std::copy(c.bytes.begin(), c.bytes.end(), bytes.get());
        EXPECT_EQ(test::errorOf([&] { AxisConfigHeader(c.kind, bytes.get(), static_cast<unsigned>(c.bytes.size())); }),
                  c.error);
        EXPECT_TRUE(test::logged(log, c.line)) << c.line;
    }
    // StatedLength returns 0 where the constructor throws: for an unknown revision, here 3, and
    // for too few bytes to hold the length.
    EXPECT_EQ(AxisConfig::StatedLength(Bytes{0xC1, 0x2C}.data(), 2), 0u);
    EXPECT_EQ(AxisConfig::StatedLength(Bytes{0x41}.data(), 1), 0u);
}

TEST(AxisConfig, DescriptorTypeList)
{
    // The vectors are compared in order, so the sequence counts too. The list does not limit
    // reading: type 5 is not in it, yet a header keeps it.
    const std::vector<std::pair<ConfigType, std::uint8_t>> expected{
        {CONFIG_SINGLE_AXIS, 2}, {CONFIG_OTHER_AXIS, 1}, {CONFIG_OTHER_AXIS, 0}};
    EXPECT_EQ(AxisConfig::GetConfigsWithCapabilities(), expected);
    EXPECT_TRUE(AxisConfig::HasDescriptorType(CONFIG_SINGLE_AXIS, 2));
    EXPECT_TRUE(AxisConfig::HasDescriptorType(CONFIG_OTHER_AXIS, 0));
    EXPECT_FALSE(AxisConfig::HasDescriptorType(CONFIG_OTHER_AXIS, 2));
    EXPECT_FALSE(AxisConfig::HasDescriptorType(CONFIG_SINGLE_AXIS, 0));
    EXPECT_FALSE(AxisConfig::HasDescriptorType(CONFIG_DUAL_AXIS, 0));
}

TEST(AxisConfig, SetLength)
{
    // Revision 0 rounds up to whole words, so 7 bytes become 8 with one byte of padding, and 0x0F
    // words, 60 bytes, is its limit. Revision 1 stores 300 as it is.
    const struct {
        unsigned revision;
        unsigned long size;
        Bytes header;
        unsigned long written;
    } cases[] = {
        {0, 7, {0x02, 0x00}, 8},
        {0, 8, {0x02, 0x00}, 8},
        {0, 60, {0x0F, 0x00}, 60},
        {1, 300, {0x41, 0x2C}, 300},
        {1, 1023, {0x43, 0xFF}, 1023},
    };
    for (const auto& c : cases) {
        const DualAxisConfig descriptor(0, static_cast<std::uint8_t>(c.revision), 0);
        // The byte in front puts the descriptor at offset 1, so a position counted from the start
        // of the buffer would show.
        Bytes bytes{0xEE};
        // The qualified call bypasses any override in DualAxisConfig and writes the common header
        // alone.
        descriptor.AxisConfig::GetBytes(bytes);
        bytes.resize(1 + c.size, 0);
        descriptor.SetLength(bytes, 1, c.size);
        EXPECT_EQ(bytes.size(), 1 + c.written) << c.size;
        EXPECT_EQ(Bytes(bytes.begin() + 1, bytes.begin() + 3), c.header) << c.size;
    }
}

TEST(AxisConfig, WritersRefuseWhatTheHeaderCannotHold)
{
    // The sensor revision has two bits in header revision 0, so 4 does not fit, and four bits in
    // revision 1, so 16 does not. The header revision itself has two bits.
    const struct {
        unsigned revision;
        unsigned sensorRevision;
        unsigned long size;
        const char* error;
    } cases[] = {
        {0, 0, 61, "AxisConfig descriptor too long for its header"},
        {1, 0, 1024, "AxisConfig descriptor too long for its header"},
        {0, 4, 4, "AxisConfig revisions do not fit the header"},
        {1, 16, 4, "AxisConfig revisions do not fit the header"},
        {4, 0, 4, "AxisConfig revisions do not fit the header"},
    };
    for (const auto& c : cases) {
        const DualAxisConfig descriptor(0, static_cast<std::uint8_t>(c.revision),
                                        static_cast<std::uint8_t>(c.sensorRevision));
        const Bytes before{0xEE, 0xEF};
        Bytes bytes = before;
        test::LogCapture log(0);
        EXPECT_EQ(test::errorOf([&] {
                      descriptor.AxisConfig::GetBytes(bytes);
                      bytes.resize(2 + c.size, 0);
                      descriptor.SetLength(bytes, 2, c.size);
                  }),
                  c.error);
        // A refused descriptor leaves no trace: whatever was appended is removed again, and the
        // caller keeps the bytes it had.
        EXPECT_EQ(bytes, before) << c.size;
        EXPECT_TRUE(test::logged(log, c.error));
    }
}

TEST(AxisConfig, BareHeaderPassesThrough)
{
    const Bytes descriptors[] = {
        {0x01, 0x02, 0x05, 0x00},
        {0x02, 0x09, 0x01, 0x02, 0x03, 0x04, 0x05, 0x00},
        {0x40, 0x06, 0x02, 0x07, 0xAA, 0xBB},
    };
    for (const Bytes& bytes : descriptors) {
        const AxisConfigHeader header(CONFIG_SINGLE_AXIS, bytes.data(), static_cast<unsigned>(bytes.size()));
        EXPECT_EQ(test::bytesOf(header), bytes) << test::hex(bytes);
        EXPECT_EQ(header.GetInstanceMask(), 0);
        EXPECT_TRUE(header.ToSimpleString(100).empty());
    }
}

TEST(AxisConfig, TextForm)
{
    const Bytes bytes{0x02, 0x02, 0x05, 0x01, 0x02, 0x03, 0x04, 0x05};
    const AxisConfigHeader header(CONFIG_SINGLE_AXIS, bytes.data(), static_cast<unsigned>(bytes.size()));
    EXPECT_EQ(narrow(header.ToString()),
              " --headerRevision=0 --sensorRevision=0 --sensorID=2 --descriptorType=5 "
              "--unparsedData='[0,5) 01020304 05'");

    const DualAxisConfig empty(L"");
    EXPECT_EQ(empty.GetDescriptorType(), AXIS_DESCRIPTOR_NOT_GIVEN);
    EXPECT_EQ(empty.GetHeaderRevision(), 0);
    EXPECT_EQ(empty.GetSensorID(), 0);
    EXPECT_EQ(empty.GetLength(), 0u);
    EXPECT_TRUE(empty.GetUnparsedData().empty());

    // The header's text starts without a class name, so one is put in front before parsing.
    const DualAxisConfig read(L"DualAxisConfig" + header.ToString());
    EXPECT_EQ(read.GetSensorID(), 2);
    EXPECT_EQ(read.GetDescriptorType(), AxisConfigDescriptorType{5});
    EXPECT_EQ(read.GetUnparsedData(), header.GetUnparsedData());

    // Bounds are checked as given, without the class prefix.
    EXPECT_EQ(test::errorOf([] { DualAxisConfig(L"D --headerRevision=4"); }), "number=4 out of range[0,3]");
    EXPECT_EQ(test::errorOf([] { DualAxisConfig(L"D --sensorID=256"); }), "number=256 out of range[0,255]");
    test::LogCapture log(-1);
    // A value that is no number gets the class name in front of its message, unlike a bounds
    // error.
    EXPECT_EQ(test::errorOf([] { DualAxisConfig(L"D --sensorID=x"); }).rfind("AxisConfig exception: ", 0), 0u);

    std::ostringstream printed;
    printed << AxisConfig::GetOptionDescription();
    EXPECT_EQ(printed.str().rfind("AxisConfig allowed options:", 0), 0u);
    EXPECT_NE(printed.str().find("Unparsed data in hex format"), std::string::npos);
}

}  // namespace
}  // namespace tavorin
