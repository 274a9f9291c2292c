// Log columns: text form and presets.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "SettingsTestSupport.h"
#include "dll/LogColumns.h"

namespace tavorin {
namespace {

using test::reread;
using test::textOf;
using test::wide;

const char* const kDefaultColumnsText =
    "LogColumns --sampleNumber=false --seqNrSlotIndex=false --nodeID=true --lostSamples=true --accelerometer=true "
    "--compass=true --gyroscope=true --rssi=true --rtc=true --quaternionEuler=1 --adc=4 --status=false "
    "--accelerometerHighG=false --pressure=false --temperature=false --ima=-1 --io=-2 --custom=-1 --gps=false "
    "--statusRaw=false --sensors=false";

TEST(LogColumns, DefaultsWriteTheirTextAndEmptyTextReadsAsDefaults)
{
    EXPECT_EQ(textOf(LogColumns()), kDefaultColumnsText);
    EXPECT_EQ(reread<LogColumns>(""), kDefaultColumnsText);
    EXPECT_EQ(reread<LogColumns>(kDefaultColumnsText), kDefaultColumnsText);
}

TEST(LogColumns, NegativeCountsAndUnclampedValuesReadBack)
{
    const LogColumns parsed(L"LogColumns --io=-2 --adc=-7 --quaternionEuler=9 --custom=0 --ima=12 --sensors=true");
    EXPECT_EQ(parsed.io, -2);
    EXPECT_EQ(parsed.adc, -7);
    EXPECT_EQ(parsed.quaternionEuler, 9);
    EXPECT_EQ(parsed.custom, 0);
    EXPECT_EQ(parsed.ima, 12);
    EXPECT_TRUE(parsed.sensors);
    EXPECT_NE(textOf(parsed).find(" --io=-2 "), std::string::npos);
    EXPECT_EQ(reread<LogColumns>(textOf(parsed)), textOf(parsed));
}

struct PresetCase {
    std::string name;
    std::function<void(LogColumns&)> apply;
    std::string text;
};

class LogColumnsPreset : public testing::TestWithParam<PresetCase> {};

TEST_P(LogColumnsPreset, OverwritesEveryFieldAndClearsRawStatusAndSensors)
{
    LogColumns columns(L"LogColumns --statusRaw=true --sensors=true --adc=-9 --compass=false --gps=true");
    GetParam().apply(columns);
    EXPECT_EQ(textOf(columns), GetParam().text);
    EXPECT_FALSE(columns.statusRaw);
    EXPECT_FALSE(columns.sensors);
}

INSTANTIATE_TEST_SUITE_P(
    Presets, LogColumnsPreset,
    testing::Values(
        PresetCase{"Imu", &LogColumns::SetIMUDefaults,
                   "LogColumns --sampleNumber=false --seqNrSlotIndex=false --nodeID=true --lostSamples=true "
                   "--accelerometer=true --compass=true --gyroscope=true --rssi=true --rtc=false --quaternionEuler=1 "
                   "--adc=-4 --status=false --accelerometerHighG=true --pressure=true --temperature=true --ima=-1 "
                   "--io=-2 --custom=-1 --gps=false --statusRaw=false --sensors=false"},
        PresetCase{"Analog", &LogColumns::SetAnalogDefaults,
                   "LogColumns --sampleNumber=false --seqNrSlotIndex=false --nodeID=true --lostSamples=true "
                   "--accelerometer=true --compass=false --gyroscope=false --rssi=true --rtc=false "
                   "--quaternionEuler=0 --adc=4 --status=false --accelerometerHighG=false --pressure=false "
                   "--temperature=false --ima=-1 --io=-2 --custom=-1 --gps=false --statusRaw=false --sensors=false"},
        PresetCase{"All", &LogColumns::SetAllDefaults,
                   "LogColumns --sampleNumber=true --seqNrSlotIndex=true --nodeID=true --lostSamples=true "
                   "--accelerometer=true --compass=true --gyroscope=true --rssi=true --rtc=true --quaternionEuler=3 "
                   "--adc=4 --status=true --accelerometerHighG=true --pressure=true --temperature=true --ima=1 "
                   "--io=2 --custom=-1 --gps=true --statusRaw=false --sensors=false"},
        PresetCase{"FullConstructorOfTheDefaults",
                   [](LogColumns& columns) {
                       columns = LogColumns(false, false, true, true, true, true, true, true, true, 1, 4, false, false,
                                            false, false, -1, -2, -1, false);
                   },
                   kDefaultColumnsText}),
    [](const testing::TestParamInfo<PresetCase>& info) { return info.param.name; });

}  // namespace
}  // namespace tavorin
