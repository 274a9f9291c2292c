/*
 * Checks the capability descriptor of a single-axis sensor, which holds an instance mask and, for
 * sensor 2, a list of channel capabilities. Bytes are turned into a descriptor, compared by mask
 * and entry count, written back and read once more, so that the written form must be stable. The
 * text test goes through the same object by way of ToString and the text constructor. The sensor
 * ID decides whether a type byte and a list exist at all, which is why both tests also use other
 * sensors.
 */
#include "data/config/SingleAxisCapability.h"

#include <boost/program_options.hpp>

#include <memory>
#include <sstream>

#include "DescriptorTestSupport.h"
#include "data/config/VyraDAQSettings.h"

namespace tavorin {
namespace {

using test::Bytes;
using test::hex;
using test::narrow;

SingleAxisCapability readSingleAxisCapability(const Bytes& bytes)
{
    return SingleAxisCapability(bytes.data(), static_cast<unsigned>(bytes.size()));
}

// Gives null both when no settings are attached and when they are of another type, so callers can
// tell a missing list from an empty one.
const VyraDAQCapabilities* listOf(const SingleAxisCapability& capability)
{
    return dynamic_cast<const VyraDAQCapabilities*>(capability.specificSensorSettings.get());
}

// Bytes read: the mask, the capability entries and the bytes written back.
struct CapabilityCase {
    const char* name;
    Bytes bytes;
    std::uint8_t instanceMask;
    std::size_t entries;
    // Left empty when the descriptor must write exactly the bytes it was read from; the test then
    // compares with the input.
    Bytes written;
};

// GoogleTest finds this function through the namespace of its argument and shows the case name in
// place of a dump of the object's bytes.
void PrintTo(const CapabilityCase& c, std::ostream* out) { *out << c.name; }

class CapabilityRead : public testing::TestWithParam<CapabilityCase> {};

TEST_P(CapabilityRead, MaskEntriesAndBytes)
{
    const CapabilityCase& c = GetParam();
    const SingleAxisCapability capability = readSingleAxisCapability(c.bytes);
    EXPECT_EQ(capability.GetDescriptorType(), AXIS_CAPABILITY);
    EXPECT_EQ(capability.GetInstanceMask(), c.instanceMask);
    const VyraDAQCapabilities* list = listOf(capability);
    EXPECT_EQ(list != nullptr ? list->descriptors.size() : 0u, c.entries);
    const Bytes written = test::bytesOf(capability);
    EXPECT_EQ(hex(written), hex(c.written.empty() ? c.bytes : c.written));
    // The second read starts from the written bytes, not the input, so a form that was changed by
    // writing must not change again.
    EXPECT_EQ(hex(test::bytesOf(readSingleAxisCapability(written))), hex(written));
}

// The revision-0 length counts four-byte words, so 0x02 means 8 bytes; the revision-1 length,
// behind 0x40, counts bytes. In the first case 0x0B is an entry of one byte and 0x0E 0x13 an entry
// of two, and the last zero is fill. Sensor 5 has no type byte, so its 0x09 is already the mask.
INSTANTIATE_TEST_SUITE_P(
    Descriptors, CapabilityRead,
    testing::Values(
        // Revision 0: two header bytes, the type, the mask, the entries, zero fill.
        CapabilityCase{"revision 0", {0x02, 0x02, 0x01, 0x03, 0x0B, 0x0E, 0x13, 0x00}, 3, 2, {}},
        CapabilityCase{"revision 1", {0x40, 0x08, 0x02, 0x01, 0xFF, 0x04, 0x0A, 0x03}, 0xFF, 1, {}},
        CapabilityCase{"one byte behind the header is the mask", {0x40, 0x05, 0x02, 0x01, 0x07}, 7, 0, {}},
        CapabilityCase{"header alone gains the mask", {0x40, 0x04, 0x02, 0x01}, 0, 0, {0x40, 0x05, 0x02, 0x01, 0x00}},
        CapabilityCase{"another sensor keeps its bytes behind the mask", {0x40, 0x06, 0x05, 0x09, 0xAA, 0xBB}, 9, 0,
                       {}}));

TEST(SingleAxisCapability, TextForm)
{
    const SingleAxisCapability capability = readSingleAxisCapability({0x40, 0x06, 0x02, 0x01, 0x01, 0x0B});
    const std::wstring text = capability.ToString();
    EXPECT_EQ(narrow(text), "VyraDAQChannel --headerRevision=1 --sensorRevision=0 --sensorID=2 --descriptorType=1 "
                            "--unparsedData='[0,0) ' --instanceMask=1 --specificSensorSettings=\"VyraDAQCapabilities "
                            "--channelCapability=\"VyraDAQChannelCapabilityTriggerSource --descrID=11\"\"");
    // The nested values carry plain quotes inside quotes without escapes, so this round trip
    // depends on the parser matching them by depth.
    EXPECT_EQ(SingleAxisCapability(text).ToString(), text);
    EXPECT_TRUE(capability.ToSimpleString(100).empty());

    // The mask is 1 when no key is given and is cut to eight bits, so 257 also becomes 1. A
    // descriptor type in the text is overruled. Sensor 2 has a list even without the settings key,
    // whereas for sensor 4 the settings text is not turned into a list.
    const struct {
        const wchar_t* text;
        std::uint8_t instanceMask;
        bool list;
    } cases[] = {
        {L"C --sensorID=2", 1, true},
        {L"C --sensorID=2 --instanceMask=257 --descriptorType=0", 1, true},
        {L"C --sensorID=2 --instanceMask=6 --specificSensorSettings=\"L --channelCapability=\"C --descrID=8\"\"", 6, true},
        {L"C --sensorID=4 --specificSensorSettings=\"anything\"", 1, false},
    };
    for (const auto& c : cases) {
        const SingleAxisCapability fromText(c.text);
        EXPECT_EQ(fromText.GetDescriptorType(), AXIS_CAPABILITY);
        EXPECT_EQ(fromText.instanceMask, c.instanceMask) << narrow(c.text);
        EXPECT_EQ(listOf(fromText) != nullptr, c.list) << narrow(c.text);
    }

    // Another sensor: its own class word, no list, and no type byte, so that
    // its bytes read back as a configuration.
    const SingleAxisCapability other(L"C --sensorID=4 --instanceMask=3");
    EXPECT_EQ(narrow(other.ToString()).rfind("SingleAxisCapability --headerRevision=0 ", 0), 0u);
    EXPECT_TRUE(other.ToSimpleString(100).empty());
    // One word of four bytes: the count, sensor 4, mask 3 and a zero of fill.
    EXPECT_EQ(hex(test::bytesOf(other)), hex({0x01, 0x04, 0x03, 0x00}));

    {
        test::LogCapture log(0);
        // A key without its value spoils only the nested list. The error is logged, the descriptor
        // is still built without settings, and both text forms must cope with the null pointer. A
        // bad value in the descriptor's own keys, as below, throws instead.
        const SingleAxisCapability bad(L"C --sensorID=2 --specificSensorSettings=\"L --channelCapability\"");
        EXPECT_EQ(listOf(bad), nullptr);
        EXPECT_TRUE(test::logged(log, "SingleAxisCapability VyraDAQCapabilities exception: "));
        EXPECT_TRUE(bad.ToSimpleString(1).empty());
        EXPECT_EQ(narrow(bad.ToString()).find("specificSensorSettings"), std::string::npos);
    }
    test::LogCapture log(-1);
    EXPECT_EQ(test::errorOf([] { SingleAxisCapability(L"C --instanceMask=x"); }).rfind("SingleAxisCapability exception: ", 0),
              0u);

    std::ostringstream printed;
    printed << SingleAxisCapability::GetOptionDescription();
    EXPECT_EQ(printed.str().rfind("SingleAxisCapability allowed options:", 0), 0u);
    EXPECT_NE(printed.str().find("AxisConfig allowed options:"), std::string::npos);
    // The sampling options belong to configurations, so a capability must not offer them.
    EXPECT_EQ(printed.str().find("samplingChannel"), std::string::npos);
}

}  // namespace
}  // namespace tavorin
