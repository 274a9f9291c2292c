/*
 * Exercises DualAxisConfig as a whole descriptor: header, sampling block, axis flags and whatever
 * bytes remain. Bytes that the class does not interpret are kept as unparsed data and written out
 * again, which is what makes the byte round trips exact. The tests then check the Channel derived
 * from the enabled axes, the fixed sensor properties, and the text form with its logging and its
 * errors.
 */
#include "data/config/DualAxisConfig.h"

#include <boost/program_options.hpp>

#include "DescriptorTestSupport.h"

namespace tavorin {
namespace {

using test::Bytes;
using test::narrow;

DualAxisConfig readDualAxis(const Bytes& bytes) { return DualAxisConfig(bytes.data(), static_cast<unsigned>(bytes.size())); }

TEST(DualAxisConfig, GoldenBytesRoundTrip)
{
    const struct {
        unsigned revision;
        Bytes bytes;
        Bytes unparsed;
    } cases[] = {
        {0, {0x02, 0x00, 0x00, 0xFF, 0x03, 0x00, 0x78, 0x00}, {0x00}},
        {1, {0x40, 0x08, 0x00, 0x00, 0xFF, 0x03, 0x00, 0x78}, {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(test::bytesOf(DualAxisConfig(0, static_cast<std::uint8_t>(c.revision), 0)), c.bytes);
        const DualAxisConfig descriptor = readDualAxis(c.bytes);
        EXPECT_EQ(descriptor.GetUnparsedData(), c.unparsed);
        EXPECT_EQ(descriptor.samplingChannel, 255);
        EXPECT_TRUE(descriptor.enable1 && descriptor.enable2);
        EXPECT_EQ(descriptor.sensitivity, 1);
        EXPECT_EQ(test::bytesOf(descriptor), c.bytes);
    }
}

TEST(DualAxisConfig, UnparsedPathKeepsWhatItDoesNotInterpret)
{
    const Bytes cases[] = {
        // Offsets, scales and both axes flagged, wake-up and reserved bits, chip bits.
        {0x02, 0x04, 0x01, 0xFF, 0xF3, 0xFF, 0x7F, 0x99},
        // Modulus: everything from the 8th byte after the header stays unparsed.
        {0x03, 0x04, 0x01, 0x02, 0x0B, 0x01, 0x78, 0x00, 0x10, 0xAB, 0xCD, 0x00},
    };
    for (const Bytes& bytes : cases) {
        const DualAxisConfig descriptor = readDualAxis(bytes);
        EXPECT_EQ(test::bytesOf(descriptor), bytes) << test::hex(bytes);
    }
    // Flag byte 0x0B has the modulus bit set, so two more bytes, 0x00 0x10, are consumed as mod 16
    // and the unparsed data starts two bytes later than it would without them.
    EXPECT_EQ(readDualAxis(cases[1]).GetUnparsedData(), (Bytes{0xAB, 0xCD, 0x00}));
    EXPECT_EQ(readDualAxis(cases[1]).mod, 16u);
}

TEST(DualAxisConfig, ShortDescriptorThrows)
{
    test::LogCapture log(0);
    // Flag byte 0x0B announces a modulus, but only one byte is left for its two. Cut to 6 bytes,
    // the same data ends one short of the two header bytes plus the five-byte sampling block.
    const Bytes bytes{0x02, 0x00, 0x00, 0xFF, 0x0B, 0x00, 0x78, 0x00};
    EXPECT_EQ(test::errorOf([&] { readDualAxis(bytes); }), "SamplerConfig too short for mod");
    EXPECT_EQ(test::errorOf([&] { DualAxisConfig(bytes.data(), 6); }), "SamplerConfig too short for sampling block");
}

TEST(DualAxisConfig, Channel)
{
    const struct {
        bool enable1;
        bool enable2;
        std::uint8_t disabled;
    } cases[] = {{true, true, 0}, {false, true, 1}, {true, false, 2}, {false, false, 3}};
    // The disabled mask is the inverse of the enable flags: axis 1 off sets bit 0 and axis 2 off
    // sets bit 1, so both off gives 3. The channel still declares two values, and the mask alone
    // tells which are missing.
    for (const auto& c : cases) {
        DualAxisConfig descriptor(4, 0, 0);
        descriptor.enable1 = c.enable1;
        descriptor.enable2 = c.enable2;
        descriptor.instanceMask = 3;
        const auto [number, channel] = descriptor.GetChannel();
        EXPECT_EQ(number, 255u);
        Channel expected(16, 2, CONFIG_DUAL_AXIS, 3, 4, c.disabled);
        EXPECT_EQ(channel, expected);
        EXPECT_EQ(channel.sensorResolution, 16);
        EXPECT_EQ(channel.conversionFactors, (std::vector<double>{1.0, 1.0}));
    }
    DualAxisConfig descriptor(0, 0, 0);
    descriptor.instanceMask = 5;
    EXPECT_EQ(descriptor.GetInstanceMask(), 5);
    EXPECT_EQ(descriptor.GetRangeFactor(), 1.0);
    EXPECT_EQ(descriptor.GetResolution(), 16u);
    EXPECT_EQ(descriptor.GetMaxRate(), 0u);
    // Nothing is described for this sensor, so the readable form is a bare line end.
    EXPECT_EQ(narrow(descriptor.ToSimpleString(100)), "\n");
}

TEST(DualAxisConfig, TextForm)
{
    const std::string text = narrow(DualAxisConfig(0, 0, 0).ToString());
    EXPECT_EQ(text.rfind("DualAxisConfig --headerRevision=0 ", 0), 0u) << text;
    EXPECT_NE(text.find(" --instanceMask=0 --samplingChannel=255 "), std::string::npos) << text;
    const std::string own =
        " --enable1=true --enable2=true --wakeupFromLowPower=false --adoptScale=false --scale1=1 --scale2=1 "
        "--adoptOffset=false --offset1=0 --offset2=0 --sensitivity=1";
    // Comparing the tail shows that the class prints its own options last, after those of the
    // sampler.
    EXPECT_EQ(text.substr(text.size() - own.size()), own);

    const DualAxisConfig changed(L"DualAxisConfig --sensorID=3 --scale1=0.25 --offset2=-12 --sensitivity=70000");
    EXPECT_EQ(changed.scale1, 0.25f);
    EXPECT_EQ(changed.offset2, -12);
    // The field is 16 bits wide: 70000 - 65536 = 4464.
    EXPECT_EQ(changed.sensitivity, 4464);
    EXPECT_NE(narrow(changed.ToString()).find(" --scale1=0.25 --scale2=1 --adoptOffset=false --offset1=0 --offset2=-12"),
              std::string::npos);
    EXPECT_EQ(DualAxisConfig(changed.ToString()).ToString(), changed.ToString());

    const std::wstring plain = DualAxisConfig(L"D").ToString();
    // The value is logged, the empty one when the key is absent, and dropped.
    const struct {
        const wchar_t* text;
        const char* logged;
    } settings[] = {{L"D --specificSensorSettings=x", "x"}, {L"D", ""}};
    for (const auto& c : settings) {
        test::LogCapture log(-1);
        EXPECT_EQ(DualAxisConfig(c.text).ToString(), plain);
        ASSERT_EQ(log.Texts().size(), 1u);
        EXPECT_EQ(log.Texts()[0], c.logged);
    }

    test::LogCapture log(-1);
    // rfind with position 0 matches only at the start, which makes it a prefix test.
    EXPECT_EQ(test::errorOf([] { DualAxisConfig(L"D --offset1=x"); }).rfind("DualAxisConfig exception: ", 0), 0u);

    std::ostringstream printed;
    printed << DualAxisConfig::GetOptionDescription();
    EXPECT_EQ(printed.str().rfind("DualAxisConfig allowed options:", 0), 0u);
    // The captions of the nested groups must show up too, since the description combines the
    // options of the base configurations with its own.
    EXPECT_NE(printed.str().find("AxisConfig allowed options:"), std::string::npos);
    EXPECT_NE(printed.str().find("SamplerConfig allowed options:"), std::string::npos);
    EXPECT_NE(printed.str().find("enable wakeup from low power"), std::string::npos);
}

}  // namespace
}  // namespace tavorin
