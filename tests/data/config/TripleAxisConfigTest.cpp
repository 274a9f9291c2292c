/*
 * Checks the triple-axis sensor descriptor as it passes between bytes, option text, readable text
 * and a channel description. The layout is a header, a sampling block, offsets and scales for the
 * enabled axes, a sensitivity and settings chosen by sensor ID. Sensors without known settings
 * keep their body as unparsed bytes, so they can be written back unchanged. Several tests write a
 * descriptor, read it and write it again, because ranges and fixed-point values may be adjusted on
 * the way. Settings objects are shared between copies, which matters when a test edits them.
 */
#include "data/config/TripleAxisConfig.h"

#include <boost/program_options.hpp>

#include <memory>

#include "DescriptorTestSupport.h"
#include "data/config/ChipSpecificSettings.h"

namespace tavorin {
namespace {

using test::Bytes;
using test::narrow;

TripleAxisConfig readTripleAxis(const Bytes& bytes) { return TripleAxisConfig(bytes.data(), static_cast<unsigned>(bytes.size())); }

// The bytes between the sampling block (after a 2-byte header) and the end.
Bytes body(const Bytes& bytes) { return Bytes(bytes.begin() + 7, bytes.end()); }

// Byte 0 is the length in four-byte words, 6 * 4 = 24, and byte 1 the sensor ID. After the
// sampling block come three 16-bit offsets of 0, three scales of 0x1000, which is 1.0 in steps of
// 1/4096, and the range 2.
const Bytes kDefaultAccelerometer{0x06, 0x00, 0x00, 0xFF, 0xF3, 0x01, 0x78, 0x00, 0x00, 0x00, 0x00, 0x00,
                                  0x00, 0x10, 0x00, 0x10, 0x00, 0x10, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00};

TEST(TripleAxisConfig, DefaultAccelerometer)
{
    EXPECT_EQ(test::bytesOf(TripleAxisConfig(0, 0, 0)), kDefaultAccelerometer);
    const TripleAxisConfig descriptor = readTripleAxis(kDefaultAccelerometer);
    EXPECT_EQ(descriptor.sensitivity, 2);
    EXPECT_NE(dynamic_cast<const AccelSpecificSettings*>(descriptor.specificSensorSettings.get()), nullptr);
    EXPECT_TRUE(descriptor.GetUnparsedData().empty());
    EXPECT_EQ(test::bytesOf(descriptor), kDefaultAccelerometer);
}

// Descriptors of known sensors, written, read back and written again.
struct KnownCase {
    const char* name;
    // Builds a new descriptor on each call. A stored one would share its settings object with its
    // copies.
    std::function<TripleAxisConfig()> make;
};

// GoogleTest finds this by argument-dependent lookup and prints the case name instead of the raw
// bytes of the struct.
void PrintTo(const KnownCase& c, std::ostream* out) { *out << c.name; }

class TripleKnown : public testing::TestWithParam<KnownCase> {};

TEST_P(TripleKnown, BytesRoundTrip)
{
    const TripleAxisConfig written = GetParam().make();
    const Bytes bytes = test::bytesOf(written);
    // Revision 0 counts its length in four-byte words, so its size must be a multiple of 4: (21 +
    // 3) / 4 * 4 = 24. Revision 1 counts single bytes and has no such rule.
    EXPECT_EQ(bytes.size(), written.GetHeaderRevision() == 0 ? (bytes.size() + 3) / 4 * 4 : bytes.size());
    const TripleAxisConfig descriptor = readTripleAxis(bytes);
    EXPECT_EQ(test::bytesOf(descriptor), bytes) << test::hex(bytes);
    // Holds only if the chosen values survive the wire format, which is why the cases use ranges
    // that are kept and scales such as 0.5, exactly 2048 / 4096.
    EXPECT_EQ(narrow(descriptor.ToString()), narrow(written.ToString()));

    // Every cut into the fields throws instead of reading past the length.
    const unsigned fields = descriptor.GetHeaderRevision() == 0 ? 0 : static_cast<unsigned>(bytes.size());
    // The limit is 0 for revision 0, so the compass case skips this loop. For revision 1 it tries
    // lengths from 0 up to one byte short of the whole.
    for (unsigned length = 0; length < fields; ++length) {
        const auto cut = std::make_unique<unsigned char[]>(length + 1);
        std::copy(bytes.begin(), bytes.begin() + length, cut.get());
        test::LogCapture quiet(-100);
        test::errorOf([&] { TripleAxisConfig(cut.get(), length); });
    }
}

INSTANTIATE_TEST_SUITE_P(
    Sensors, TripleKnown,
    testing::Values(
        KnownCase{"accelerometer self-test, revision 1",
                  [] {
                      TripleAxisConfig config(13, 1, 0);
                      config.offset1 = -5, config.offset3 = 300, config.scale2 = 0.5f, config.sensitivity = 32;
                      auto accel = test::settingsOf<AccelSpecificSettings>(config);
                      // The pointer refers to the settings object that config holds, so these
                      // edits are part of the returned descriptor.
                      accel->aSensorMode = 2, accel->aSelfTestY = 0xBEEF;
                      return config;
                  }},
        KnownCase{"gyroscope without Y, revision 1 with modulus",
                  [] {
                      TripleAxisConfig config(1, 1, 0);
                      // The Y offset and scale stay at their defaults because a disabled axis is
                      // not written. Other values would come back as 0 and 1 and break the text
                      // comparison.
                      config.enable2 = false, config.wakeupFromLowPower = true, config.adoptMod = true;
                      config.mod = 20, config.wordSize = 24, config.sensitivity = 2000;
                      test::settingsOf<GyroSpecificSettings>(config)->gTempCompensation = false;
                      return config;
                  }},
        KnownCase{"high-g wake-on-motion, revision 1",
                  [] {
                      TripleAxisConfig config(3, 1, 0);
                      config.sensitivity = 400;
                      auto highG = test::settingsOf<AccelHighGSpecificSettings>(config);
                      highG->ahgSensorMode = 3, highG->ahgCompareZ = 5, highG->ahgChannelBDuration = 9;
                      return config;
                  }},
        KnownCase{"compass, revision 0", [] {
                      TripleAxisConfig config(7, 0, 0);
                      config.enable1 = false, config.instanceMask = 2, config.sensitivity = 12;
                      test::settingsOf<CompassSpecificSettings>(config)->cSensorMode = 2;
                      return config;
                  }}));

TEST(TripleAxisConfig, UnknownSensorPassesThrough)
{
    const Bytes cases[] = {
        // Sensor 4 with every free bit of the block set and a body of its own.
        {0x04, 0x04, 0x01, 0x02, 0xF3, 0xFF, 0x7F, 0xDE, 0xAD, 0xBE, 0xEF, 0x00, 0x00, 0x00, 0x00, 0x00},
        // Sensor 200, revision 1, with a modulus.
        {0x40, 0x0B, 0xC8, 0x01, 0x02, 0x5B, 0x80, 0x7D, 0x00, 0x10, 0x42},
    };
    // With no settings class for the sensor, the bytes after the sampling block are not
    // interpreted. The text then uses the general name TripleAxisConfig and omits the settings
    // key, and the readable form is a lone newline.
    for (const Bytes& bytes : cases) {
        const TripleAxisConfig descriptor = readTripleAxis(bytes);
        EXPECT_EQ(test::bytesOf(descriptor), bytes) << test::hex(bytes);
        EXPECT_EQ(descriptor.specificSensorSettings, nullptr);
        EXPECT_EQ(narrow(descriptor.ToString()).rfind("TripleAxisConfig --", 0), 0u);
        EXPECT_EQ(narrow(descriptor.ToString()).find("specificSensorSettings"), std::string::npos);
        EXPECT_EQ(narrow(descriptor.ToSimpleString(100)), "\n");
    }
    // Unparsed data runs to the end of the descriptor, including the trailing zeros, since nothing
    // tells padding from content.
    EXPECT_EQ(readTripleAxis(cases[0]).GetUnparsedData(), Bytes(cases[0].begin() + 7, cases[0].end()));
}

TEST(TripleAxisConfig, OffsetsAndScalesAsFlagged)
{
    // Scales only: offsets read 0; written back, both travel.
    const Bytes scalesOnly{0x04, 0x00, 0x00, 0xFF, 0xE3, 0x01, 0x78, 0x08, 0x00,
                           0x10, 0x00, 0x20, 0x00, 0x00, 0x08, 0x00};
    // The flags byte is 0xE3 instead of the default 0xF3, and the cleared bit 4 means no offsets
    // are present. The first value, 0x0800, is thus scale1: 2048 / 4096 = 0.5.
    const TripleAxisConfig descriptor = readTripleAxis(scalesOnly);
    EXPECT_EQ(descriptor.offset1, 0);
    EXPECT_EQ(descriptor.scale1, 0.5f);
    EXPECT_EQ(descriptor.scale3, 2.0f);
    EXPECT_EQ(descriptor.sensitivity, 8);
    // Whether values are present in the bytes is separate from the adopt flags, which stay false
    // even though scales were read.
    EXPECT_FALSE(descriptor.adoptOffset || descriptor.adoptScale);
    EXPECT_NE(narrow(descriptor.ToString()).find("--adoptOffset=false"), std::string::npos);
    EXPECT_EQ(body(test::bytesOf(descriptor)), (Bytes{0, 0, 0, 0, 0, 0, 0x08, 0x00, 0x10, 0x00, 0x20, 0x00, 0x00,
                                                      0x08, 0x00, 0x00, 0x00}));

    // A disabled axis has no values on the wire.
    TripleAxisConfig withoutY(0, 0, 0);
    withoutY.enable2 = false;
    withoutY.offset1 = 1, withoutY.offset2 = 2, withoutY.offset3 = 3;
    withoutY.scale1 = 0.5f, withoutY.scale2 = 0.25f, withoutY.scale3 = 2.0f;
    const Bytes bytes = test::bytesOf(withoutY);
    // Clearing enable2 removes bit 7 from 0xF3. Readers need this bit to know that two values, not
    // three, follow for offsets and for scales.
    EXPECT_EQ(bytes[4], 0x73);
    EXPECT_EQ(body(bytes), (Bytes{0x00, 0x01, 0x00, 0x03, 0x08, 0x00, 0x20, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00}));
    const TripleAxisConfig readBack = readTripleAxis(bytes);
    EXPECT_FALSE(readBack.enable2);
    // The 2 and 0.25 set for Y are lost, and reading fills in the neutral values 0 and 1.
    EXPECT_EQ(readBack.offset2, 0);
    EXPECT_EQ(readBack.scale2, 1.0f);
    EXPECT_EQ(readBack.offset3, 3);
}

TEST(TripleAxisConfig, ValuesBeyondTheirFieldsSaturate)
{
    const struct {
        std::int32_t offset;
        float scale;
        Bytes values;
        const char* line;
    } cases[] = {
        {0, 8.0f, {0x00, 0x00, 0x7F, 0xFF}, "TripleAxisConfig scale1=8 does not fit 16 bits, written as 7.99976"},
        {0, -9.0f, {0x00, 0x00, 0x80, 0x00}, "TripleAxisConfig scale1=-9 does not fit 16 bits, written as -8"},
        {40000, 1.0f, {0x7F, 0xFF, 0x10, 0x00}, "TripleAxisConfig offset1=40000 does not fit 16 bits, written as 32767"},
        {-40000, 1.0f, {0x80, 0x00, 0x10, 0x00}, "TripleAxisConfig offset1=-40000 does not fit 16 bits, written as -32768"},
        {-32768, 7.99975586f, {0x80, 0x00, 0x7F, 0xFF}, nullptr},
    };
    // Scales are signed 16-bit counts of 1/4096, so they span -8 to 32767 / 4096 = 7.99976. Values
    // outside are clamped with one log line instead of wrapping. The last case sits on the limits,
    // fits, and must log nothing.
    for (const auto& c : cases) {
        TripleAxisConfig config(0, 0, 0);
        // With X alone enabled, its offset and scale are adjacent, so the four bytes from index 7
        // are exactly the two values under test.
        config.enable2 = config.enable3 = false;
        config.offset1 = c.offset;
        config.scale1 = c.scale;
        test::LogCapture log(-1);
        const Bytes bytes = test::bytesOf(config);
        EXPECT_EQ(Bytes(bytes.begin() + 7, bytes.begin() + 11), c.values) << test::hex(bytes);
        if (c.line != nullptr) {
            EXPECT_EQ(log.Texts(), std::vector<std::string>{c.line});
        } else {
            EXPECT_TRUE(log.Texts().empty());
        }
    }
}

TEST(TripleAxisConfig, RangeAndSensorProperties)
{
    const struct {
        std::uint8_t sensor;
        std::uint16_t sensitivity;
        std::uint16_t range;
        double factor;
    } cases[] = {
        {0, 3, 4, 0.001197100830078125},
        {0, 0, 0, 0.0005985504150390625},
        {0, 20, 16, 0.0047884033203125},
        {1, 300, 500, 0.0152587890625},
        {2, 0, 0, 0.0014990234375},
    };
    for (const auto& c : cases) {
        TripleAxisConfig config(c.sensor, 0, 0);
        config.sensitivity = c.sensitivity;
        const Bytes bytes = test::bytesOf(config);
        // Index 19 follows 2 header, 5 block, 6 offset and 6 scale bytes; the range is big-endian.
        // The written range is the next one the chip has, 3 becoming 4, or the largest if none
        // covers it, 20 becoming 16. A 0 is written as 0.
        EXPECT_EQ(bytes[19] * 256 + bytes[20], c.range) << int{c.sensor} << "/" << c.sensitivity;
        // The factor uses the covering range even though sensitivity still holds the given number:
        // 300 on sensor 1 gives 500 / 32768. A sensitivity of 0 still gives a usable factor, for
        // sensor 0 the same as range 2.
        EXPECT_EQ(config.GetRangeFactor(), c.factor);
        EXPECT_EQ(config.GetResolution(), 16u);
        EXPECT_EQ(config.GetMaxRate(), c.sensor == 2 ? 100u : 8000u);
    }
}

// A range the chip does not have is held as the chip's range that covers
// it: samples are scaled by that one and it is what is written back, so the
// descriptor read again is the one read.
TEST(TripleAxisConfig, ARangeTheChipLacksReadsAsTheRangeWrittenBack)
{
    const struct {
        std::uint8_t sensor;
        std::uint16_t given;
        std::uint16_t held;
    } cases[] = {
        {2, 16, 49}, {2, 0, 0}, {1, 300, 500}, {1, 60000, 2000}, {0, 3, 4}, {0, 16, 16},
    };
    for (const auto& c : cases) {
        Bytes bytes = test::bytesOf(TripleAxisConfig(c.sensor, 0, 0));
        // Patches the big-endian range directly, because writing a descriptor would already have
        // replaced a value such as 300 by 500.
        bytes[19] = static_cast<unsigned char>(c.given >> 8);
        bytes[20] = static_cast<unsigned char>(c.given);
        const TripleAxisConfig read = readTripleAxis(bytes);
        EXPECT_EQ(read.sensitivity, c.held) << int{c.sensor} << "/" << c.given;
        const TripleAxisConfig again = readTripleAxis(test::bytesOf(read));
        // One read settles the range, so a further write and read must change nothing. The value 0
        // is also stable and stays 0.
        EXPECT_EQ(test::bytesOf(again), test::bytesOf(read));
        EXPECT_EQ(narrow(again.ToString()), narrow(read.ToString()));
    }
}

TEST(TripleAxisConfig, ReadableForm)
{
    const struct {
        std::uint8_t sensor;
        std::uint16_t sensitivity;
        const char* text;
    } cases[] = {
        {0, 8, "  Accelerometer: Enabled: yes, Transmit Data: yes, Log to Flash: no, Sampling Rate: 100 Hz, Range: ±8 g\n"},
        {6, 3, "  Gyroscope: Enabled: yes, Transmit Data: yes, Log to Flash: no, Sampling Rate: 100 Hz, Range: ±3 °/s\n"},
        {2, 0, "  Compass: Enabled: yes, Transmit Data: yes, Log to Flash: no, Sampling Rate: 100 Hz, Range: ±49 gauss\n"},
        {12, 64,
         "  Accelerometer (High G): Enabled: yes, Transmit Data: yes, Log to Flash: no, Sampling Rate: 100 Hz, "
         "Range: ±64 g\n"},
        {4, 8, "\n"},
    };
    // The rate shown is the argument. A compass with sensitivity 0 still prints its range of 49,
    // while unknown sensor 4 gives just a newline.
    for (const auto& c : cases) {
        TripleAxisConfig config(c.sensor, 0, 0);
        config.sensitivity = c.sensitivity;
        EXPECT_EQ(narrow(config.ToSimpleString(100)), c.text);
    }
}

TEST(TripleAxisConfig, Channel)
{
    const struct {
        std::uint8_t sensor;
        int gyroMode;
        bool enable3;
        bool allOff;
        unsigned values;
        std::uint8_t disabled;
    } cases[] = {
        {1, 4, true, false, 6, 0}, {1, 0, true, false, 3, 0}, {6, 4, true, false, 3, 0},
        {0, -1, false, false, 3, 4}, {0, -1, true, true, 3, 7},
    };
    // Mode 4 doubles the value count to 6 for sensor 1 but not for sensor 6, so both the mode and
    // the sensor decide. Switching axes off does not shrink the count. It sets bits in the
    // disabled mask instead, 4 for the third axis and 7 for all three.
    for (const auto& c : cases) {
        TripleAxisConfig config(c.sensor, 0, 0);
        config.samplingChannel = 9;
        config.wordSize = 24;
        config.instanceMask = 1;
        config.sensitivity = 500;
        // The accelerometer rows use -1 because they have no gyroscope settings to edit.
        if (c.gyroMode >= 0) {
            test::settingsOf<GyroSpecificSettings>(config)->gSensorMode = c.gyroMode;
        }
        config.enable3 = c.enable3;
        if (c.allOff) {
            config.enable1 = config.enable2 = config.enable3 = false;
        }
        const auto [number, channel] = config.GetChannel();
        EXPECT_EQ(number, 9u);
        Channel expected(24, c.values, CONFIG_TRIPLE_AXIS, 1, c.sensor, c.disabled);
        expected.conversionFactors.assign(c.values, config.GetRangeFactor());
        EXPECT_EQ(channel, expected) << narrow(channel.ToString());
    }
}

TEST(TripleAxisConfig, TextForm)
{
    TripleAxisConfig gyro(9, 1, 0);
    gyro.scale2 = 0.99975f;
    gyro.offset3 = -7;
    gyro.sensitivity = 125;
    gyro.adoptOffset = true;
    auto settings = test::settingsOf<GyroSpecificSettings>(gyro);
    settings->gSensorMode = 2;
    settings->gSelfTestX = 11;
    const std::string text = narrow(gyro.ToString());
    // The first word follows the kind of sensor, here a gyroscope. Reading ignores that word and
    // goes by sensorID, as the X texts below show.
    EXPECT_EQ(text.rfind("GyroConfig --headerRevision=1 --sensorRevision=0 --sensorID=9 ", 0), 0u) << text;
    EXPECT_NE(text.find(" --enable1=true --enable2=true --enable3=true --wakeupFromLowPower=false --adoptScale=false "
                        "--scale1=1 --scale2=0.99975 --scale3=1 --adoptOffset=true --offset1=0 --offset2=0 "
                        "--offset3=-7 --sensitivity=125 --specificSensorSettings=\"GyroSpecificSettings "
                        "--gSensorMode=2 --gTempCompensation=true --gSelfTestX=11 --gSelfTestY=0 --gSelfTestZ=0\""),
              std::string::npos)
        << text;
    const TripleAxisConfig readBack(gyro.ToString());
    EXPECT_EQ(readBack.ToString(), gyro.ToString());
    EXPECT_EQ(test::bytesOf(readBack), test::bytesOf(gyro));

    const TripleAxisConfig defaults(L"AccelConfig");
    EXPECT_TRUE(defaults.enable1 && defaults.enable2 && defaults.enable3);
    // Text keeps the default sensitivity of 1 as it stands; no range is applied here.
    EXPECT_EQ(defaults.sensitivity, 1);
    EXPECT_EQ(defaults.scale3, 1.0f);
    EXPECT_NE(dynamic_cast<const AccelSpecificSettings*>(defaults.specificSensorSettings.get()), nullptr);
    // Sensitivity is cut to 16 bits without an error: 70000 - 65536 = 4464.
    EXPECT_EQ(TripleAxisConfig(L"X --sensitivity=70000").sensitivity, 4464);
    // Sensor 4 has no settings class, so the nested text is not parsed and its content cannot
    // cause a failure.
    EXPECT_EQ(TripleAxisConfig(L"X --sensorID=4 --specificSensorSettings=ignored").specificSensorSettings, nullptr);

    {
        test::LogCapture log(0);
        const TripleAxisConfig badSettings(L"X --specificSensorSettings=\"AccelSpecificSettings --aSensorMode=x\"");
        // A fault inside the nested settings is logged and leaves a null pointer, while a fault in
        // the descriptor's own options throws. Callers must therefore check the pointer even for
        // known sensors.
        EXPECT_EQ(badSettings.specificSensorSettings, nullptr);
        EXPECT_TRUE(test::logged(log, "TripleAxisConfig AccelSpecificSettings exception: "));
    }
    test::LogCapture log(-1);
    EXPECT_EQ(test::errorOf([] { TripleAxisConfig(L"X --scale1=big"); }).rfind("TripleAxisConfig exception: ", 0), 0u);
    // Sampling options are parsed by the sampler part, so the message starts with that name.
    EXPECT_EQ(test::errorOf([] { TripleAxisConfig(L"X --mod=abc"); }).rfind("SamplerConfig exception: ", 0), 0u);

    std::ostringstream printed;
    printed << TripleAxisConfig::GetOptionDescription();
    EXPECT_EQ(printed.str().rfind("TripleAxisConfig allowed options:", 0), 0u);
    EXPECT_NE(printed.str().find("--specificSensorSettings"), std::string::npos);
}

TEST(TripleAxisConfig, CopiesShareTheirSettings)
{
    TripleAxisConfig original(0, 0, 0);
    auto accel = test::settingsOf<AccelSpecificSettings>(original);
    const TripleAxisConfig copy = original;
    // Changed after the copy was made, yet the copy writes the new mode too. Code that needs
    // independent settings must give the copy its own object.
    accel->aSensorMode = 1;
    EXPECT_EQ(copy.specificSensorSettings, original.specificSensorSettings);
    EXPECT_EQ(test::bytesOf(copy), test::bytesOf(original));
}

}  // namespace
}  // namespace tavorin
