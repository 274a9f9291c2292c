/*
 * Checks the sensor-specific settings that sit in two places of a carrying descriptor: a few bits
 * in bytes 3 and 4 of its 5-byte block, and a payload after the block whose size depends on the
 * sensor mode. GetBytes sets the bits relative to a flags offset and appends the payload, so the
 * buffer must already hold the block. The reading constructors take the same offset plus the
 * payload's start and the descriptor's length. Option text is tested as a second way in and out.
 */
#include "data/config/ChipSpecificSettings.h"

#include <boost/program_options.hpp>

#include <memory>

#include "DescriptorTestSupport.h"

namespace tavorin {
namespace {

using test::Bytes;
using test::narrow;

// A carrying descriptor's start: a 2-byte header and a 5-byte block whose
// byte 2 is at kFlags; the trailing payload follows at kTrailing.
constexpr unsigned kFlags = 4;
// 2 header bytes plus 5 block bytes.
constexpr unsigned kTrailing = 7;

using Settings = std::shared_ptr<SpecificSensorSettings>;

struct ChipCase {
    const char* name;
    std::function<Settings()> make;
    // Takes both offsets as arguments so that one case can be read at two positions.
    std::function<Settings(const Bytes&, unsigned trailing, unsigned flags)> read;
    unsigned char blockByte3;
    unsigned char blockByte4;
    Bytes trailing;
};

void PrintTo(const ChipCase& c, std::ostream* out) { *out << c.name; }

template <class S>
std::function<Settings(const Bytes&, unsigned, unsigned)> reader()
{
    return [](const Bytes& bytes, unsigned trailing, unsigned flags) -> Settings {
        return std::make_shared<S>(bytes.data(), trailing, static_cast<unsigned>(bytes.size()), flags);
    };
}

// The caller has to name S: it cannot be deduced from a generic lambda, and std::function then
// fixes the lambda's argument to S&.
template <class S>
std::function<Settings()> maker(std::function<void(S&)> set)
{
    return [set] {
        auto settings = std::make_shared<S>();
        set(*settings);
        return settings;
    };
}

class ChipBytes : public testing::TestWithParam<ChipCase> {};

// Writing is checked by exact bytes, reading by comparing the text of the object read back with
// that of the original. Text works through the base pointer but covers just the fields printed for
// the mode.
TEST_P(ChipBytes, WrittenAndReadBack)
{
    const ChipCase& c = GetParam();
    const Settings written = c.make();
    Bytes bytes(kTrailing, 0);
    written->GetBytes(bytes, kFlags);
    EXPECT_EQ(bytes[kFlags + 1], c.blockByte3);
    EXPECT_EQ(bytes[kFlags + 2], c.blockByte4);
    EXPECT_EQ(Bytes(bytes.begin() + kTrailing, bytes.end()), c.trailing) << test::hex(bytes);
    EXPECT_EQ(narrow(c.read(bytes, kTrailing, kFlags)->ToString()), narrow(written->ToString()));

    // A 3-byte header moves the block, and the chip bits with it.
    Bytes shifted = bytes;
    // A reader that assumed a 2-byte header would now take its bits from the wrong bytes.
    shifted.insert(shifted.begin(), 0xFF);
    EXPECT_EQ(narrow(c.read(shifted, kTrailing + 1, kFlags + 1)->ToString()), narrow(written->ToString()));
}

// The lowest mode bit is 0x80 in block byte 3 and the higher ones start at 0x01 in byte 4: mode 3
// gives 0x80 and 0x01, compass mode 7 gives 0x80 and 0x03. Payload numbers are big-endian, so a
// threshold of 500 is 0x01, 0xF4. The gyroscope's bit 0x04 is inverted: it is set when temperature
// compensation is off.
INSTANTIATE_TEST_SUITE_P(
    Chips, ChipBytes,
    testing::Values(
        ChipCase{"accelerometer self-test",
                 maker<AccelSpecificSettings>([](auto& s) {
                     s.aSensorMode = 2, s.aSelfTestX = 1, s.aSelfTestY = 0x0102, s.aSelfTestZ = 0xFFFF;
                 }),
                 reader<AccelSpecificSettings>(), 0x00, 0x01, {0x00, 0x01, 0x01, 0x02, 0xFF, 0xFF}},
        ChipCase{"accelerometer wake-on-motion",
                 maker<AccelSpecificSettings>([](auto& s) { s.aSensorMode = 3, s.aWomMode = 1, s.aWomThreshold = 500; }),
                 reader<AccelSpecificSettings>(), 0x80, 0x01, {0x01, 0x01, 0xF4}},
        ChipCase{"accelerometer low power", maker<AccelSpecificSettings>([](auto& s) { s.aSensorMode = 1; }),
                 reader<AccelSpecificSettings>(), 0x80, 0x00, {}},
        ChipCase{"gyroscope without temperature compensation",
                 maker<GyroSpecificSettings>([](auto& s) { s.gTempCompensation = false; }),
                 reader<GyroSpecificSettings>(), 0x00, 0x04, {}},
        ChipCase{"gyroscope self-test",
                 maker<GyroSpecificSettings>([](auto& s) { s.gSensorMode = 2, s.gSelfTestZ = 7; }),
                 reader<GyroSpecificSettings>(), 0x00, 0x01, {0, 0, 0, 0, 0, 7}},
        ChipCase{"compass", maker<CompassSpecificSettings>([](auto& s) { s.cSensorMode = 7; }),
                 reader<CompassSpecificSettings>(), 0x80, 0x03, {}},
        ChipCase{"high-g normal", maker<AccelHighGSpecificSettings>([](auto& s) { s.ahgHPF = 2, s.ahgEnableHPF = true; }),
                 reader<AccelHighGSpecificSettings>(), 0x00, 0x04, {0x01}},
        ChipCase{"high-g wake-on-motion",
                 maker<AccelHighGSpecificSettings>([](auto& s) {
                     // Flags, compare codes and channel modes are packed into three bytes,
                     // followed by one byte for each threshold and duration.
                     s.ahgSensorMode = 3, s.ahgHPF = 1, s.ahgRestoreCalibration = true, s.ahgWomMode = 1,
                     s.ahgCompareX = 4, s.ahgCompareY = 3, s.ahgCompareZ = 5, s.ahgChannelAEnable = true,
                     s.ahgChannelBMode = 1, s.ahgChannelAThreshold = 10, s.ahgChannelADuration = 11,
                     s.ahgChannelBThreshold = 12, s.ahgChannelBDuration = 13;
                 }),
                 reader<AccelHighGSpecificSettings>(), 0x80, 0x03, {0x02, 0xB9, 0x26, 10, 11, 12, 13}},
        ChipCase{"barometer wake-on-motion",
                 maker<BarometerSpecificSettings>([](auto& s) {
                     // Block byte 4 is 0x0D: 0x01 from the mode, 0x04 from bDiffMode and 0x08 from
                     // bInterpolation, which is on by default.
                     s.bSensorMode = 3, s.bDiffMode = 1, s.bWomMode = 1, s.bWomThreshold = 0x1234;
                 }),
                 reader<BarometerSpecificSettings>(), 0x80, 0x0D, {0x01, 0x12, 0x34}},
        ChipCase{"temperature", maker<TemperatureMPUSpecificSettings>([](auto&) {}),
                 reader<TemperatureMPUSpecificSettings>(), 0x00, 0x00, {}}));

TEST(ChipSpecificSettings, CodesBeyondTheirBitsAreCut)
{
    AccelHighGSpecificSettings highG;
    // The code has two bits, so 4 is written as 0 instead of spilling into the neighbouring bits.
    // The eighth byte expected below is the one-byte payload of normal mode.
    highG.ahgHPF = 4;
    Bytes bytes(kTrailing, 0);
    highG.GetBytes(bytes, kFlags);
    EXPECT_EQ(bytes, (Bytes{0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(AccelHighGSpecificSettings(bytes.data(), kTrailing, 8, kFlags).ahgHPF, 0);

    // Mode 10 is written as mode 2, with the payload mode 2 carries.
    AccelSpecificSettings accel;
    accel.aSensorMode = 10;
    bytes.assign(kTrailing, 0);
    accel.GetBytes(bytes, kFlags);
    // The payload has to follow the cut mode, because a reader sees mode 2 and expects its 6
    // bytes.
    EXPECT_EQ(bytes.size(), kTrailing + 6u);
    EXPECT_EQ(AccelSpecificSettings(bytes.data(), kTrailing, static_cast<unsigned>(bytes.size()), kFlags).aSensorMode,
              2);
}

TEST(ChipSpecificSettings, BarometerInterpolationSharesTheWordSizeBit)
{
    // Block byte 4 of word size 24: (24 - 1) << 3 sets the shared bit; 17 clears it.
    Bytes bytes{0, 0, 0, 0, 0x03, 0x00, 0xB8};
    // 23 << 3 is 0xB8 with bit 0x08 set, and 16 << 3 is 0x80 with it clear, so the flag reads as
    // true for even word sizes and false for odd ones.
    EXPECT_TRUE(BarometerSpecificSettings(bytes.data(), kTrailing, 7, kFlags).bInterpolation);
    bytes[6] = 0x80;  // word size 17
    EXPECT_FALSE(BarometerSpecificSettings(bytes.data(), kTrailing, 7, kFlags).bInterpolation);
}

TEST(ChipSpecificSettings, PayloadBeyondTheDescriptorThrows)
{
    // Mode 2 announces 6 self-test bytes; only 5 are inside the descriptor.
    Bytes bytes{0, 0, 0, 0, 0x03, 0x00, 0x79, 1, 2, 3, 4, 5};
    // Bit 0x01 of 0x79 in byte 6 selects mode 2. The high-g row starts its payload at the
    // descriptor's end, and the compass row ends the descriptor at 6, which leaves byte 6 with the
    // chip bits outside.
    const struct {
        const char* owner;
        std::function<void()> read;
    } cases[] = {
        {"AccelSpecificSettings", [&] { AccelSpecificSettings(bytes.data(), kTrailing, 12, kFlags); }},
        {"GyroSpecificSettings", [&] { GyroSpecificSettings(bytes.data(), kTrailing, 12, kFlags); }},
        {"AccelHighGSpecificSettings", [&] { AccelHighGSpecificSettings(bytes.data(), 12, 12, kFlags); }},
        {"CompassSpecificSettings", [&] { CompassSpecificSettings(bytes.data(), kTrailing, 6, kFlags); }},
    };
    for (const auto& c : cases) {
        test::LogCapture log(0);
        EXPECT_EQ(test::errorOf(c.read).rfind(std::string(c.owner) + " too short for ", 0), 0u) << c.owner;
        EXPECT_TRUE(test::logged(log, std::string(c.owner) + " too short for ")) << c.owner;
    }
}

TEST(ChipSpecificSettings, TextForms)
{
    AccelSpecificSettings accel;
    accel.aSensorMode = 3;
    // A value that belongs to another mode stays in the object but is not printed; it shows once
    // the mode is 2.
    accel.aSelfTestX = 9;
    EXPECT_EQ(narrow(accel.ToString()), "AccelSpecificSettings --aSensorMode=3 --aWomMode=0 --aWomThreshold=0");
    accel.aSensorMode = 2;
    EXPECT_EQ(narrow(accel.ToString()),
              "AccelSpecificSettings --aSensorMode=2 --aSelfTestX=9 --aSelfTestY=0 --aSelfTestZ=0");
    EXPECT_EQ(narrow(BarometerSpecificSettings().ToString()),
              "BarometerSpecificSettings --bSensorMode=0 --bDiffMode=0 --bInterpolation=true");
    EXPECT_EQ(narrow(GyroSpecificSettings().ToString()),
              "GyroSpecificSettings --gSensorMode=0 --gTempCompensation=true");

    // Numbers from text are cut to the field's width without an error: 70000 - 65536 = 4464, and
    // below 300 - 256 = 44.
    EXPECT_EQ(AccelSpecificSettings(L"AccelSpecificSettings --aWomThreshold=70000").aWomThreshold, 4464);
    EXPECT_EQ(AccelHighGSpecificSettings(L"X --ahgChannelAThreshold=300").ahgChannelAThreshold, 44);
    EXPECT_TRUE(BarometerSpecificSettings(L"").bInterpolation);
    EXPECT_FALSE(GyroSpecificSettings(L"G --gTempCompensation=false").gTempCompensation);

    AccelHighGSpecificSettings highG;
    highG.ahgSensorMode = 3;
    highG.ahgCompareZ = 5;
    highG.ahgChannelBDuration = 200;
    EXPECT_EQ(AccelHighGSpecificSettings(highG.ToString()).ToString(), highG.ToString());

    EXPECT_EQ(narrow(TemperatureMPUSpecificSettings().ToString()), "TemperatureMPUSpecificSettings");
    // This sensor has no options, so its text is ignored altogether and even the unclosed quote
    // raises no error.
    EXPECT_EQ(narrow(TemperatureMPUSpecificSettings(L"anything --at=all \"").ToString()),
              "TemperatureMPUSpecificSettings");

    test::LogCapture log(-1);
    EXPECT_EQ(test::errorOf([] { CompassSpecificSettings(L"C --cSensorMode=abc"); })
                  .rfind("CompassSpecificSettings exception: ", 0),
              0u);
    EXPECT_TRUE(test::logged(log, "CompassSpecificSettings exception: "));
}

TEST(ChipSpecificSettings, OptionCaptions)
{
    // The ids 0 and 1 each appear twice, so it is the sensor's name that tells the captions apart.
    // The temperature row names no option and checks the caption alone.
    const struct {
        boost::program_options::options_description description;
        const char* caption;
        const char* option;
    } cases[] = {
        {AccelSpecificSettings::GetOptionDescription(), "Specific Accelerometer (id=0) Options", "--aWomThreshold"},
        {GyroSpecificSettings::GetOptionDescription(), "Specific Gyroscope (id=1) Options", "--gTempCompensation"},
        {CompassSpecificSettings::GetOptionDescription(), "Specific Compass (id=2) Options", "--cSensorMode"},
        {AccelHighGSpecificSettings::GetOptionDescription(), "Specific Accelerometer High-G (id=3) Options",
         "--ahgChannelBDuration"},
        {BarometerSpecificSettings::GetOptionDescription(), "Specific Barometer (id=0) Options", "--bInterpolation"},
        {TemperatureMPUSpecificSettings::GetOptionDescription(), "Specific Temperature (id=1) Options", ""},
    };
    for (const auto& c : cases) {
        std::ostringstream printed;
        printed << c.description;
        EXPECT_EQ(printed.str().rfind(std::string(c.caption) + ":", 0), 0u) << printed.str();
        EXPECT_NE(printed.str().find(c.option), std::string::npos) << c.caption;
    }
}

}  // namespace
}  // namespace tavorin
