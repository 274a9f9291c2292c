/*
 * Tests GPSConfiguration as a payload: a sampling block followed by 27 bytes of settings, read
 * from a given offset behind a descriptor header. The fixture with nearly everything set feeds the
 * byte, read-back and text tests, so a new field should be given a distinctive value there. Other
 * tests cover the size and version checks on reading, the channel computed from the output flags,
 * and the readable form. Defaults differ by route: a constructed object has several output flags
 * on, while one parsed from text without keys has them off.
 */
#include "data/config/GPSConfiguration.h"

#include <boost/program_options.hpp>

#include "PayloadTestSupport.h"

namespace tavorin {
namespace {

using test::Bytes;
using test::narrow;

// Block, 24 zero setting bytes, the default output flags and two zeros.
const Bytes kDefault = test::concat({{0x00, 0xFF, 0x03, 0x00, 0x00}, Bytes(24, 0x00), {0xFB, 0x00, 0x00}});

// Uses values that expose width and sign mistakes: 70000 needs more than 16 bits, -300 and -200
// need sign extension, and 0x01020304 shows byte order. The loop turns on the flags that are off
// by default, so together with the defaults every output flag is set.
GPSConfiguration everything()
{
    GPSConfiguration gps;
    gps.instanceMask = 0x05;
    gps.samplingChannel = 7;
    gps.adoptMod = true;
    gps.mod = 70000;
    gps.gpsVersion = 1;
    gps.gpsType = 2;
    gps.onTime = -300;
    gps.maxOffTime = 0x01020304;
    gps.maxSearchTime = 90000;
    gps.elevationMask = -200;
    gps.powerMask = 35;
    gps.pushToFixPeriod = 7200;
    for (bool* flag : {&gps.enableAdaptiveTricklePower, &gps.enablePushToFix, &gps.enableStaticNavigation,
                       &gps.enableTrackSmoothing, &gps.enableSystemGPS, &gps.enableSystemGlonass,
                       &gps.enableSystemGalileo, &gps.enableSystemBeidou, &gps.enableAltEllipsoid, &gps.enableEHPE,
                       &gps.enableEVPE, &gps.enableETE, &gps.enableEHVE}) {
        *flag = true;
    }
    return gps;
}

TEST(GPSConfiguration, GoldenBytes)
{
    EXPECT_EQ(test::hex(test::payloadBytes(GPSConfiguration())), test::hex(kDefault));

    const Bytes bytes = test::payloadBytes(everything());
    ASSERT_EQ(bytes.size(), 36u);
    // The adopted modulus adds four bytes to the five-byte block: 70000 is 0x00011170. The
    // settings therefore start at index 9, which is the base of the checks below.
    EXPECT_EQ(test::hex(Bytes(bytes.begin(), bytes.begin() + 9)), "05 07 0B 00 00 00 01 11 70 ");
    EXPECT_EQ(bytes[9 + 14], 0xFF);  // elevation mask -200
    EXPECT_EQ(bytes[9 + 15], 0x38);
    // Eight receiver flags share this byte: the four power and tracking options and the four
    // satellite systems.
    EXPECT_EQ(bytes[9 + 21], 0xFF);
    // The output flags start here. The default byte 0xFB lacks only the ellipsoid altitude bit,
    // which the fixture adds to make 0xFF. The four estimate flags fill the low half of the next
    // byte.
    EXPECT_EQ(bytes[9 + 24], 0xFF);
    EXPECT_EQ(bytes[9 + 25], 0x0F);
}

TEST(GPSConfiguration, WrittenBytesReadBack)
{
    const GPSConfiguration original = everything();
    const Bytes bytes = test::payloadBytes(original);
    const auto readBack = test::readPayload<GPSConfiguration>(bytes);
    EXPECT_EQ(readBack.mod, 70000u);
    EXPECT_EQ(readBack.elevationMask, -200);
    EXPECT_EQ(readBack.onTime, -300);
    EXPECT_EQ(readBack.wordSize, 1);  // the word size does not travel
    // Only the word size is lost on the wire, so setting it to 1 in the copy lets the text
    // comparison cover all the other fields.
    GPSConfiguration expected = original;
    expected.wordSize = 1;
    EXPECT_EQ(readBack.ToString(), expected.ToString());
    EXPECT_EQ(test::payloadBytes(readBack), bytes);

    // Behind a 3-byte header, as the descriptor hands it over.
    const auto defaults = test::readPayload<GPSConfiguration>(test::concat({{0x41, 0x23, 0x02}, kDefault}), 3);
    EXPECT_EQ(test::payloadBytes(defaults), kDefault);
}

TEST(GPSConfiguration, PayloadTooSmall)
{
    const Bytes adopting = test::payloadBytes(everything());
    // The required 27 counts only the settings, whereas the logged length is that of the whole
    // buffer including offset and block. The default payload is 5 + 27 = 32 bytes, so 31 is one
    // short. With an adopted modulus the block takes 9 bytes, and 35 - 9 = 26 is too few, although
    // 35 - 5 = 30 would have passed. In the last case the offset exceeds the length, where an
    // unsigned 2 - 3 would wrap to a huge remainder.
    const struct {
        const char* name;
        Bytes bytes;
        unsigned offset;
        const char* line;
    } cases[] = {
        {"one settings byte short", Bytes(kDefault.begin(), kDefault.end() - 1), 0,
         "Payload too small: required=27, offset=0, length=31"},
        {"behind a header", test::concat({{0x01, 0x02}, Bytes(kDefault.begin(), kDefault.end() - 1)}), 2,
         "Payload too small: required=27, offset=2, length=33"},
        {"the modulus moves the settings", Bytes(adopting.begin(), adopting.end() - 1), 0,
         "Payload too small: required=27, offset=0, length=35"},
        {"not even the block", {0x01, 0x02, 0x00, 0xFF}, 2, "Payload too small: required=27, offset=2, length=4"},
        {"offset beyond the length", {0x01, 0x02}, 3, "Payload too small: required=27, offset=3, length=2"},
    };
    for (const auto& c : cases) {
        test::LogCapture log(-1);
        EXPECT_EQ(test::errorOf([&] { test::readPayload<GPSConfiguration>(c.bytes, c.offset); }),
                  "GPSConfiguration payload too small")
            << c.name;
        EXPECT_EQ(log.Texts(), std::vector<std::string>{c.line}) << c.name;
    }
}

TEST(GPSConfiguration, Versions)
{
    for (const unsigned version : {0u, 1u, 2u, 255u}) {
        Bytes bytes = kDefault;
        // Index 5 is the first settings byte, right behind the five-byte block without a modulus.
        bytes[5] = static_cast<unsigned char>(version);
        test::LogCapture log(0);
        // Versions 0 and 1 are read without a log entry, and higher ones are logged with the
        // supported maximum before the exception leaves.
        if (version <= 1) {
            EXPECT_EQ(test::readPayload<GPSConfiguration>(bytes).gpsVersion, static_cast<int>(version));
            EXPECT_TRUE(log.Texts().empty());
        } else {
            EXPECT_EQ(test::errorOf([&] { test::readPayload<GPSConfiguration>(bytes); }),
                      "Unsupported GPS configuration version");
            EXPECT_EQ(log.Texts(), std::vector<std::string>{"Unsupported GPS configuration version: " +
                                                            std::to_string(version) + ", max=1"});
        }
    }
    // The text form does not check the version.
    EXPECT_EQ(GPSConfiguration(L"GPSConfiguration --gpsVersion=5").gpsVersion, 5);
}

TEST(GPSConfiguration, TextForm)
{
    const std::string text = narrow(GPSConfiguration().ToString());
    EXPECT_EQ(text.rfind("GPSConfiguration --instanceMask=0 --samplingChannel=255 --wordSize=16 ", 0), 0u) << text;
    const std::string own =
        " --mod=1 --gpsVersion=0 --gpsType=0 --onTime=0 --maxOffTime=0 --maxSearchTime=0 --elevationMask=0 "
        "--powerMask=0 --pushToFixPeriod=0 --enableAdaptiveTricklePower=false --enablePushToFix=false "
        "--enableStaticNavigation=false --enableTrackSmoothing=false --enableSystemGPS=false "
        "--enableSystemGlonass=false --enableSystemGalileo=false --enableSystemBeidou=false --enableUTC=true "
        "--enableLatLon=true --enableAltEllipsoid=false --enableAltMSL=true --enableSOG=true --enableCOG=true "
        "--enableSvsInFix=true --enableHDOP=true --enableEHPE=false --enableEVPE=false --enableETE=false "
        "--enableEHVE=false";
    EXPECT_EQ(text.substr(text.size() - own.size()), own);

    const GPSConfiguration original = everything();
    EXPECT_EQ(GPSConfiguration(original.ToString()).ToString(), original.ToString());

    // Without keys every output flag is off, unlike the default object.
    const GPSConfiguration bare(L"GPSConfiguration");
    EXPECT_FALSE(bare.enableUTC || bare.enableLatLon || bare.enableAltMSL || bare.enableSOG || bare.enableCOG ||
                 bare.enableSvsInFix || bare.enableHDOP);
    // With all output flags off the channel still has one value, so it never becomes empty here.
    EXPECT_EQ(bare.GetChannel().second.nValues, 1u);

    // Values are kept in their field's width.
    const GPSConfiguration cut(L"G --elevationMask=65336 --powerMask=300");
    // Values are cut to the field's width and then read with its sign: 65336 - 65536 = -200 in 16
    // bits, and 300 - 256 = 44 in 8 bits.
    EXPECT_EQ(cut.elevationMask, -200);
    EXPECT_EQ(cut.powerMask, 44);

    {
        test::LogCapture log(-1);
        EXPECT_EQ(test::errorOf([] { GPSConfiguration(L"G --onTime=soon"); }).rfind("GPSConfiguration exception: ", 0),
                  0u);
        // The modulus is parsed by the sampler part, so its errors carry that name and not the
        // name of this class.
        EXPECT_EQ(test::errorOf([] { GPSConfiguration(L"G --mod=x"); }).rfind("SamplerConfig exception: ", 0), 0u);
    }

    std::ostringstream printed;
    printed << GPSConfiguration::GetOptionDescription();
    EXPECT_EQ(printed.str().rfind("GPSConfiguration (id=2) allowed options:", 0), 0u);
    EXPECT_NE(printed.str().find("--samplingChannel"), std::string::npos);
    EXPECT_NE(printed.str().find("GPS hardware type"), std::string::npos);
}

TEST(GPSConfiguration, ChannelSizes)
{
    const struct {
        const char* name;
        bool all;
        int version;
        unsigned type;
        unsigned values;
    } cases[] = {
        {"default flags", false, 0, 0, 27},          {"every field, first receiver", true, 0, 0, 45},
        {"every field, u-blox", true, 0, 2, 49},     {"every field, version 1", true, 1, 0, 49},
    };
    for (const auto& c : cases) {
        GPSConfiguration gps;
        gps.instanceMask = 6;
        gps.samplingChannel = 9;
        gps.gpsVersion = c.version;
        gps.gpsType = c.type;
        if (c.all) {
            gps.enableAltEllipsoid = gps.enableEHPE = gps.enableEVPE = gps.enableETE = gps.enableEHVE = true;
        }
        const auto [number, channel] = gps.GetChannel();
        EXPECT_EQ(number, 9u) << c.name;
        Channel expected(8, c.values, CONFIG_OTHER_AXIS, 6, 2, 0);
        expected.dataType = 1;
        // Every byte gets a neutral factor of 1, so the factor list has to be as long as the value
        // count.
        expected.conversionFactors.assign(c.values, 1.0);
        EXPECT_EQ(channel, expected) << c.name;
        EXPECT_EQ(channel.conversionFactors, expected.conversionFactors) << c.name;
    }
}

TEST(GPSConfiguration, SensorProperties)
{
    const struct {
        std::uint32_t type;
        std::uint32_t maxRate;
    } cases[] = {{0, 5}, {1, 10}, {2, 10}, {3, 0}, {258, 0}};
    for (const auto& c : cases) {
        GPSConfiguration gps;
        gps.gpsType = c.type;
        EXPECT_EQ(gps.GetMaxRate(), c.maxRate) << c.type;
        EXPECT_EQ(gps.GetResolution(), 16u);
        EXPECT_EQ(gps.GetRangeFactor(), 1.0);
    }
}

TEST(GPSConfiguration, ReadableForm)
{
    GPSConfiguration gps;
    // The readable rate is the argument divided by the modulus, 100 / 4 = 25 Hz, even though
    // adoptMod is not set.
    gps.mod = 4;
    gps.enableCOG = false;
    gps.enableAltEllipsoid = true;
    // An output that is turned off, such as the course, is still listed with "no", but the four
    // estimate flags, which are off here, do not appear at all.
    EXPECT_EQ(narrow(gps.ToSimpleString(100)),
              "  GPS: Enabled: yes, Transmit Data: yes, Log to Flash: no, Sampling Rate: 25 Hz, UTC Date Time: yes, "
              "latitude Longitude: yes, Altitude Ellipsoid: yes, Altitude Mean Sea Level: yes, Speed over Ground: yes, "
              "Course Over Ground: no, Satellites used in Fix: yes, Horizontal Dilution of Precision: yes\n");
}

}  // namespace
}  // namespace tavorin
