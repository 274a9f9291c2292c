// Status readings, pending status and the estimated battery percentage.
#include <gtest/gtest.h>

#include "data/TransformSample.h"
#include "data/config/StatusConfig.h"
#include "tests/data/TransformSampleNodes.h"

namespace tavorin {
namespace {

using StatusMap = std::map<StatusMeasurementID, StatusValue>;

// The node number is only a key into the transformer's per-node state. Each test builds its own
// transformer, so reusing the number carries nothing from one test to the next.
constexpr unsigned kTransformSampleBatteryNode = 11;
// Hardware number the V family cases report before the estimate. It selects another curve: 3.85 V
// gives 58 there and 55 on the generic one.
constexpr std::uint32_t kVFamilyHardware = 64;

StatusValue itemValue(double value, std::uint32_t raw = 0) { return StatusValue{true, value, raw}; }

TEST(TransformSampleStatusItems, FormatsDecodeIntoTheSampleMap)
{
    TransformSample transformer(L"status", ConnectionType{});
    Channel items(16, 0, CONFIG_STATUS);
    items.conversionFactors = TransformSample::GetStatusConversionValues(STATUS_CONFIG_V1);
    struct Case {
        std::uint8_t bytes[2];
        bool stored;
        double value;
        std::uint32_t raw;
    };
    // The low twelve bits of the two bytes become raw: 0x41 0x01 gives 0x101, which is 257, and
    // 0x2F 0xFF gives 4095. The last case, with 9 in the top four bits, must leave the map empty
    // and not store a zero value.
    for (const Case& c : {Case{{0x2F, 0xFF}, true, -0.0635, 4095}, Case{{0x41, 0x01}, true, 5.0, 257},
                          Case{{0x41, 0x00}, true, 0.0, 256}, Case{{0x90, 0x00}, false, 0, 0}}) {
        Sample sample;
        transformer.setStatus(c.bytes, sample, items);
        ASSERT_EQ(sample.status.size(), c.stored ? 1u : 0u) << int(c.bytes[0]);
        if (c.stored) {
            EXPECT_DOUBLE_EQ(sample.status.begin()->second.value, c.value);
            EXPECT_EQ(sample.status.begin()->second.raw, c.raw);
        }
    }
    // In the 8-bit form the position of a byte decides its measurement. 200, 50 and 30 become 4.0,
    // 25.0 and 3.0, so one count is worth 0.02, 0.5 and 0.1.
    Channel readings(8, 3, CONFIG_STATUS);
    readings.conversionFactors = TransformSample::GetStatusConversionValues(STATUS_CONFIG_V0);
    const std::uint8_t bytes[] = {200, 50, 30};
    Sample sample;
    transformer.setStatus(bytes, sample, readings);
    EXPECT_DOUBLE_EQ(sample.status.at(STATUS_BAT_VOLTAGE).value, 4.0);
    EXPECT_DOUBLE_EQ(sample.status.at(STATUS_TEMP_INSIDE).value, 25.0);
    EXPECT_DOUBLE_EQ(sample.status.at(STATUS_POWER_INPUT_PRESENT).value, 3.0);
}

// The second call adds to what already waits for the node instead of replacing it, so two entries
// come out. Reading also empties the store, so a second read finds nothing.
TEST(TransformSampleStatusItems, PendingStatusMergesAndIsTakenOnce)
{
    TransformSample transformer(L"pending", ConnectionType{});
    transformer.setPendingStatusSample(kTransformSampleBatteryNode, {{STATUS_BAT_VOLTAGE, itemValue(3.7)}});
    transformer.setPendingStatusSample(kTransformSampleBatteryNode, {{STATUS_TEMP_INSIDE, itemValue(21)}});
    const StatusMap taken = transformer.getPendingStatusSample(kTransformSampleBatteryNode);
    EXPECT_EQ(taken.size(), 2u);
    EXPECT_TRUE(transformer.getPendingStatusSample(kTransformSampleBatteryNode).empty());
}

struct BatteryCase {
    const char* name;
    bool vFamily;
    StatusMap map;
    std::uint32_t k;
};

class Battery : public testing::TestWithParam<BatteryCase> {};

// Each case gets a new transformer, so no earlier estimate can limit or average the result. The
// hardware version has to be set before the update, since it decides the curve.
TEST_P(Battery, EstimateOfAFirstMap)
{
    const BatteryCase& c = GetParam();
    TransformSample transformer(L"battery", ConnectionType{});
    if (c.vFamily) {
        transformer.setServiceInfo(kTransformSampleBatteryNode, test::versionResponse(kVFamilyHardware));
    }
    // UpdateBatPercentage writes its result into the map it is given, so it works on a copy of the
    // const parameter.
    StatusMap map = c.map;
    transformer.UpdateBatPercentage(kTransformSampleBatteryNode, map);
    ASSERT_EQ(map.count(STATUS_SOC_VOLTAGE), 1u);
    EXPECT_EQ(map.at(STATUS_SOC_VOLTAGE).raw, c.k);
    EXPECT_TRUE(map.at(STATUS_SOC_VOLTAGE).itemForm);
}

// The generic cases fit (V - 3.6) * 180 + 10: 3.85 V gives 0.25 * 180 + 10 = 55 and 4.1 V gives
// 100, while 3.45 V would be -17 and comes out as 0. In the V family the raw word of the power
// input matters too: with raw 1, 4.15 V already counts as 100 and 4.14 V as 96.
INSTANTIATE_TEST_SUITE_P(
    Curves, Battery,
    testing::Values(BatteryCase{"generic 3.85", false, {{STATUS_BAT_VOLTAGE, itemValue(3.85)}}, 55},
                    BatteryCase{"generic 4.1", false, {{STATUS_BAT_VOLTAGE, itemValue(4.1)}}, 100},
                    BatteryCase{"generic 3.45", false, {{STATUS_BAT_VOLTAGE, itemValue(3.45)}}, 0},
                    BatteryCase{"battery 3.9",
                                true,
                                {{STATUS_BAT_VOLTAGE, itemValue(3.9)}, {STATUS_POWER_INPUT_PRESENT, itemValue(0, 0)}},
                                66},
                    BatteryCase{"early full 4.15",
                                true,
                                {{STATUS_BAT_VOLTAGE, itemValue(4.15)}, {STATUS_POWER_INPUT_PRESENT, itemValue(0, 1)}},
                                100},
                    BatteryCase{"early full 4.14",
                                true,
                                {{STATUS_BAT_VOLTAGE, itemValue(4.14)}, {STATUS_POWER_INPUT_PRESENT, itemValue(0, 1)}},
                                96},
                    BatteryCase{"charging current 0.3",
                                true,
                                {{STATUS_BAT_VOLTAGE, itemValue(4.0)},
                                 {STATUS_POWER_INPUT_PRESENT, itemValue(5, 0x104)},
                                 {STATUS_CHARGE_CURRENT, itemValue(0.3)}},
                                89},
                    BatteryCase{"format-0 input without power: battery curve",
                                true,
                                {{STATUS_BAT_VOLTAGE, itemValue(3.85)},
                                 {STATUS_POWER_INPUT_PRESENT, StatusValue{false, 0, 0}}},
                                58}),
    [](const testing::TestParamInfo<BatteryCase>& info) {
        // GoogleTest accepts only letters, digits and underscores here, and the names must be
        // unique. "generic 3.85" becomes generic_3_85, so two cases must not differ in punctuation
        // alone.
        std::string name = info.param.name;
        for (char& ch : name) {
            if (!std::isalnum(static_cast<unsigned char>(ch))) {
                ch = '_';
            }
        }
        return name;
    });

TEST(BatteryHistory, StepLimitAndAverage)
{
    TransformSample transformer(L"history", ConnectionType{});
    auto config = std::make_shared<TavorinConfig>();
    config->AddConfig(std::make_shared<StatusConfig>());
    transformer.updateConfig(kTransformSampleBatteryNode, config);
    // Generic curve: estimates of 50 and 70.5.
    StatusMap seed{{STATUS_BAT_VOLTAGE, itemValue(3.6 + 40.0 / 180)}};
    transformer.UpdateBatPercentage(kTransformSampleBatteryNode, seed);
    StatusMap next{{STATUS_BAT_VOLTAGE, itemValue(3.6 + 60.5 / 180)}};
    transformer.UpdateBatPercentage(kTransformSampleBatteryNode, next);
    // The second estimate lies 20.5 above the first, but the step is held to 5, so 55 enters the
    // history. The value is the average of 50 and 55, which is 52.5.
    EXPECT_NEAR(next.at(STATUS_SOC_VOLTAGE).value, 52.5, 1e-9);
    // The raw field skips both the step limit and the average: it is the estimate of 70.5 cut to a
    // whole number.
    EXPECT_EQ(next.at(STATUS_SOC_VOLTAGE).raw, 70u);
    const auto history = transformer.getBatteryHistory(kTransformSampleBatteryNode);
    ASSERT_EQ(history.size(), 2u);
    EXPECT_NEAR(history[1], 55, 1e-9);
}

TEST(BatteryHistory, ReportedChargeAndMissingVoltage)
{
    TransformSample transformer(L"reported", ConnectionType{});
    StatusMap noVoltage{{STATUS_TEMP_INSIDE, itemValue(20)}};
    transformer.UpdateBatPercentage(kTransformSampleBatteryNode, noVoltage);
    EXPECT_EQ(noVoltage.size(), 1u);

    // On the generic curve 3.9 V would give 64, so 42 shows that a reported charge is left as it
    // is.
    StatusMap reported{{STATUS_BAT_VOLTAGE, itemValue(3.9)}, {STATUS_SOC_VOLTAGE, itemValue(42)}};
    transformer.UpdateBatPercentage(kTransformSampleBatteryNode, reported);
    EXPECT_DOUBLE_EQ(reported.at(STATUS_SOC_VOLTAGE).value, 42);
    // The same voltage again, now without a charge. The earlier report is remembered for the node,
    // so no estimate fills the gap.
    StatusMap later{{STATUS_BAT_VOLTAGE, itemValue(3.9)}};
    transformer.UpdateBatPercentage(kTransformSampleBatteryNode, later);
    EXPECT_EQ(later.count(STATUS_SOC_VOLTAGE), 0u) << "a node that reports its charge keeps doing so";
}

}  // namespace
}  // namespace tavorin
