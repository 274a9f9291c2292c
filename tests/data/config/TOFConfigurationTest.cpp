/*
 * Checks the time-of-flight configuration as bytes, as option text, as a readable summary and as a
 * channel description. Its payload is a sampling block followed by version, sensor count,
 * interlacing factor and zones, and an optional modulus in the block shifts those four bytes. Byte
 * input is checked for length and version before use, whereas text input is looser. The channel's
 * value count comes from sensors, zones and interlacing together.
 */
#include "data/config/TOFConfiguration.h"

#include <boost/program_options.hpp>

#include "PayloadTestSupport.h"

namespace tavorin {
namespace {

using test::Bytes;
using test::narrow;

// Five bytes of sampling block, then version 1, sensor count 0, interlacing 0 and zones 1.
const Bytes kDefault{0x00, 0xFF, 0x03, 0x00, 0x78, 0x01, 0x00, 0x00, 0x01};

TEST(TOFConfiguration, BytesBothWays)
{
    EXPECT_EQ(test::payloadBytes(TOFConfiguration()), kDefault);

    const struct {
        const char* name;
        Bytes bytes;
        unsigned offset;
        unsigned sensorCount;
        unsigned mod;
    } cases[] = {
        {"default", kDefault, 0, 0, 1},
        {"behind a header", test::concat({{0x03, 0x0A}, kDefault}), 2, 0, 1},
        {"modulus", {0x02, 0x04, 0x0B, 0x00, 0xF8, 0x12, 0x34, 0x00, 0x03, 0x02, 0x00}, 0, 3, 0x1234},
    };
    for (const auto& c : cases) {
        const auto tof = test::readPayload<TOFConfiguration>(c.bytes, c.offset);
        EXPECT_EQ(tof.sensorCount, c.sensorCount) << c.name;
        EXPECT_EQ(tof.mod, c.mod) << c.name;
        // Writing yields the payload alone, so the comparison starts at the offset and leaves out
        // the two header bytes.
        EXPECT_EQ(test::payloadBytes(tof), Bytes(c.bytes.begin() + c.offset, c.bytes.end())) << c.name;
    }
}

TEST(TOFConfiguration, UnreadablePayloads)
{
    const struct {
        const char* name;
        Bytes bytes;
        const char* error;
        const char* line;
    } cases[] = {
        {"one byte short", Bytes(kDefault.begin(), kDefault.end() - 1), "ToF payload too small",
         "Payload too small: required=4, offset=0, length=8"},
        {"modulus moves the settings", {0x00, 0xFF, 0x0B, 0x00, 0x78, 0x00, 0x01, 0x01, 0x00, 0x00},
         "ToF payload too small", "Payload too small: required=4, offset=0, length=10"},
        {"block cut", {0x00, 0xFF, 0x03}, "ToF payload too small", "Payload too small: required=4, offset=0, length=3"},
        {"version 2", {0x00, 0xFF, 0x03, 0x00, 0x78, 0x02, 0x00, 0x00, 0x01}, "Unsupported ToF configuration version",
         "Unsupported ToF configuration version: 2, max=1"},
    };
    // The needed length depends on the modulus flag: 5 + 4 = 9 bytes without it, 5 + 2 + 4 = 11
    // with it, so the ten-byte case is still too short. The logged offset is where the payload
    // starts, not where the settings would.
    for (const auto& c : cases) {
        test::LogCapture log(0);
        EXPECT_EQ(test::errorOf([&] { test::readPayload<TOFConfiguration>(c.bytes); }), c.error) << c.name;
        EXPECT_EQ(log.Texts(), std::vector<std::string>{c.line}) << c.name;
    }
    // The version limit of 1 belongs to the byte reader; text with version 2 is accepted.
    EXPECT_EQ(TOFConfiguration(L"TOFConfiguration --tofVersion=2").tofVersion, 2);
}

TEST(TOFConfiguration, ChannelSizes)
{
    const struct {
        unsigned sensors;
        unsigned interlacing;
        unsigned zones;
        unsigned values;
    } cases[] = {
        {2, 0, 1, 128}, {1, 0, 0, 16}, {7, 3, 0, 38}, {4, 4, 0, 16}, {4, 9, 1, 64},
        {0, 0, 0, 0},   {0, 1, 1, 64}, {3, 0, 2, 3},  {3, 2, 7, 3},  {255, 0, 1, 16320},
    };
    // Zones 0 and 1 mean 16 and 64 values per sensor. A non-zero interlacing factor divides the
    // total and rounds up: 7 * 16 / 3 gives 38. The result does not drop below one sensor's zones,
    // so 4 sensors at factor 9 give 64 rather than 29. Factor 0 divides nothing: 255 * 64 = 16320.
    // With an unknown layout the count is the number of sensors, 3, with or without interlacing.
    for (const auto& c : cases) {
        TOFConfiguration tof;
        tof.sensorCount = static_cast<std::uint8_t>(c.sensors);
        tof.interlacingFactor = static_cast<std::uint8_t>(c.interlacing);
        tof.zones = static_cast<std::uint8_t>(c.zones);
        tof.wordSize = 12;
        tof.instanceMask = 3;
        tof.samplingChannel = 4;
        const auto [number, channel] = tof.GetChannel();
        EXPECT_EQ(number, 4u);
        Channel expected(12, c.values, CONFIG_OTHER_AXIS, 3, 10, 0);
        expected.conversionFactors.assign(c.values, 1.0);
        EXPECT_EQ(channel, expected) << c.sensors << " sensors, interlacing " << c.interlacing << ", zones " << c.zones;
        EXPECT_EQ(channel.conversionFactors.size(), c.values);
    }
    TOFConfiguration tof;
    EXPECT_EQ(tof.GetMaxRate(), 1000u);
    EXPECT_EQ(tof.GetResolution(), 16u);
    EXPECT_EQ(tof.GetRangeFactor(), 1.0);
}

TEST(TOFConfiguration, TextAndReadableForms)
{
    TOFConfiguration tof;
    tof.sensorCount = 3;
    tof.interlacingFactor = 2;
    EXPECT_EQ(narrow(tof.ToString()),
              "TOFConfiguration --instanceMask=0 --samplingChannel=255 --wordSize=16 --enableSampling=true "
              "--enableTransmit=true --enableLogging=false --adoptMod=false --mod=1 --tofVersion=1 --sensorCount=3 "
              "--interlacingFactor=2 --zones=1");
    EXPECT_EQ(TOFConfiguration(tof.ToString()).ToString(), tof.ToString());
    const TOFConfiguration bare(L"TOFConfiguration --sensorCount=258");
    EXPECT_EQ(bare.tofVersion, 1);
    EXPECT_EQ(bare.zones, 1);
    // The count is kept in 8 bits without a range error: 258 - 256 = 2.
    EXPECT_EQ(bare.sensorCount, 2);

    const struct {
        unsigned zones;
        const char* layout;
    } layouts[] = {{0, "4x4"}, {1, "8x8"}, {2, "unknown"}};
    for (const auto& c : layouts) {
        tof.zones = static_cast<std::uint8_t>(c.zones);
        EXPECT_EQ(narrow(tof.ToSimpleString(50)),
                  std::string("  ToF: Enabled: yes, Transmit Data: yes, Log to Flash: no, Sampling Rate: 50 Hz, "
                              "Number of sensors: 3, Zones: ") + c.layout + "\n");
    }

    test::LogCapture log(-1);
    // The leading word is not checked, so T serves as well as the class name. rfind with position
    // 0 tests for a prefix.
    EXPECT_EQ(test::errorOf([] { TOFConfiguration(L"T --zones=many"); }).rfind("TOFConfiguration exception: ", 0), 0u);
    std::ostringstream printed;
    printed << TOFConfiguration::GetOptionDescription();
    EXPECT_EQ(printed.str().rfind("TOFConfiguration (id=10) allowed options:", 0), 0u);
}

}  // namespace
}  // namespace tavorin
