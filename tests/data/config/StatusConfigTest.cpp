/*
 * Checks the six-byte status record in its byte and text forms, and the channel description
 * derived from it. Bytes or text build a record, which is then written back and compared. The two
 * inputs differ in strictness: text values are range checked, while bytes are taken as they come.
 * The status version also selects the channel layout and its conversion factors.
 */
#include "data/config/StatusConfig.h"

#include <gtest/gtest.h>

#include "RecordCases.h"

namespace tavorin {
namespace {

using namespace test;

TEST(StatusConfig, Default)
{
    ExpectDefault<StatusConfig>(
        {0x0F, 0x03, 0x00, 0x0A, 0x00, 0x00},
        "StatusConfig --enableBattery=true --enablePowerInput=true --enableTemperature=true "
        "--enablePowerConsumption=true --statusVersion=0 --samplingChannel=3 --interval=10");
    // A bare record name must give the same values as the default constructor.
    EXPECT_EQ(textOf(fromText<StatusConfig>("StatusConfig")), textOf(StatusConfig()));
}

TEST(StatusConfig, GoldenVectors)
{
    // In the first byte, bits 0 and 2 hold battery and temperature, bits 1 and 3 the two power
    // flags, and the bits from 5 up the version: 0x2A has bits 1, 3 and 5, so both power flags and
    // version 1. A last byte list, where given, is what gets written back: bit 4 and the final two
    // bytes come back as 0.
    ExpectGolden<StatusConfig>({
        {"version 1, every flag, bit 4 ignored", {0x3F, 0x03, 0x00, 0x0A, 0x00, 0x00},
         "StatusConfig --enableBattery=true --enablePowerInput=true --enableTemperature=true "
         "--enablePowerConsumption=true --statusVersion=1 --samplingChannel=3 --interval=10",
         {0x2F, 0x03, 0x00, 0x0A, 0x00, 0x00}},
        {"flag bits out of field order", {0x2A, 0x7F, 0x00, 0x3C, 0x12, 0x34},
         "StatusConfig --enableBattery=false --enablePowerInput=true --enableTemperature=false "
         "--enablePowerConsumption=true --statusVersion=1 --samplingChannel=127 --interval=60",
         {0x2A, 0x7F, 0x00, 0x3C, 0x00, 0x00}},
        {"battery and temperature only", {0x05, 0x00, 0x00, 0x01, 0x00, 0x00},
         "StatusConfig --enableBattery=true --enablePowerInput=false --enableTemperature=true "
         "--enablePowerConsumption=false --statusVersion=0 --samplingChannel=0 --interval=1"},
    });
}

TEST(StatusConfig, BytesTakeWhatTextRefuses)
{
    const Bytes bytes{0x00, 0xFF, 0x00, 0x00, 0x00, 0x00};
    const StatusConfig record(bytes.data());
    // Channel 255 and interval 0 survive the byte path, though the text path refuses both, so code
    // using a record cannot rely on the text ranges.
    EXPECT_EQ(record.samplingChannel, 255);
    EXPECT_EQ(record.interval, 0);
    EXPECT_EQ(bytesOf(record), bytes);
    ExpectOutOfBounds<StatusConfig>({
        {"StatusConfig --interval=0", "number=0 out of range[1,60]"},
        {"StatusConfig --interval=61", "number=61 out of range[1,60]"},
        {"StatusConfig --samplingChannel=128", "number=128 out of range[0,127]"},
        {"StatusConfig --statusVersion=9", "number=9 out of range[0,8]"},
    });
    ExpectParseError<StatusConfig>("StatusConfig --interval=often", "StatusConfig", "data/config/StatusConfig.cpp");
}

TEST(StatusConfig, VersionEightFromTextWritesItsLowThreeBits)
{
    const auto record = fromText<StatusConfig>("StatusConfig --statusVersion=8");
    EXPECT_EQ(record.statusVersion, 8);
    // 8 is binary 1000, so its low three bits are 0 and just the four default flags remain in
    // 0x0F. Version 8 therefore reads back from bytes as version 0.
    EXPECT_EQ(bytesOf(record)[0], 0x0F);
    EXPECT_TRUE(record.GetChannel().second.conversionFactors.empty());
}

TEST(StatusConfig, Channel)
{
    struct Case {
        StatusConfigVersion version;
        std::uint8_t wordSize;
        std::uint32_t nValues;
        std::uint32_t dataType;
        std::vector<double> factors;
    };
    const Case cases[] = {
        {STATUS_CONFIG_V0, 8, 3, 1, {0.02, 0.5, 0.1}},
        {STATUS_CONFIG_V1, 0, 0, 0, {0.005, 0.025, 0.0635, 0.0635, 1.0, 0.5, 0.005, 0.005}},
    };
    for (const auto& c : cases) {
        StatusConfig record;
        record.statusVersion = c.version;
        // Differs from the default channel 3, so the returned number must come from this field.
        record.samplingChannel = 12;
        const auto [number, channel] = record.GetChannel();
        EXPECT_EQ(number, 12u);
        EXPECT_EQ(channel.wordSize, c.wordSize);
        // Version 1 reports 0 values but has eight factors, so nValues cannot be used to size the
        // factor list.
        EXPECT_EQ(channel.nValues, c.nValues);
        EXPECT_EQ(channel.dataType, c.dataType);
        EXPECT_EQ(channel.configType, CONFIG_STATUS);
        EXPECT_EQ(channel.sensorResolution, 0);
        EXPECT_EQ(channel.conversionFactors, c.factors);
    }
}

}  // namespace
}  // namespace tavorin
