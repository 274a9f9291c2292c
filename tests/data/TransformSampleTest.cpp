/*
 * Checks how status bytes from a node are turned into readings. The conversion factors are looked
 * up by status version and handed to the decoder of that version, which writes the value, the raw
 * number and the form of a reading into a map keyed by measurement id. The functions are static,
 * so no transformer is created. Entries that a call does not concern must stay in the map, which
 * is why some maps are filled beforehand.
 */
#include "data/TransformSample.h"

#include <gtest/gtest.h>

namespace tavorin {
namespace {

// The position of a factor matters: in version 1 the id of an item is its index, so 0.025 at index
// 1 belongs to id 1. An unknown version gives an empty list.
TEST(TransformSample, StatusConversionValuesByVersion)
{
    struct Case {
        unsigned version;
        std::vector<double> factors;
    };
    const Case cases[] = {
        {0, {0.02, 0.5, 0.1}},
        {1, {0.005, 0.025, 0.0635, 0.0635, 1.0, 0.5, 0.005, 0.005}},
        {2, {}},
        {255, {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TransformSample::GetStatusConversionValues(static_cast<StatusConfigVersion>(c.version)), c.factors)
            << c.version;
    }
}

using StatusMap = std::map<StatusMeasurementID, StatusValue>;

// A missing id ends this helper but not the calling test. The value is compared with a tolerance
// because it is a floating-point product, the raw number exactly.
void expectStatus(const StatusMap& status, StatusMeasurementID id, bool itemForm, double value, std::uint32_t raw)
{
    SCOPED_TRACE(id);
    const auto found = status.find(id);
    ASSERT_NE(found, status.end());
    EXPECT_EQ(found->second.itemForm, itemForm);
    EXPECT_NEAR(found->second.value, value, 1e-9);
    EXPECT_EQ(found->second.raw, raw);
}

// The id is the upper half of the first byte. Ids 0 to 7 take two bytes and ids 8 to 15 take one:
// 0x90 is id 9 with length 1.
TEST(TransformSample, StatusItemIdAndLength)
{
    for (unsigned first = 0; first < 256; ++first) {
        const std::uint8_t item[] = {static_cast<std::uint8_t>(first), 0};
        const StatusMeasurementID id = TransformSample::GetStatusMeasurementID(item);
        EXPECT_EQ(id, first >> 4);
        EXPECT_EQ(TransformSample::GetStatusMeasurementLength(id), id <= 7 ? 2u : 1u) << id;
    }
}

// The readings are scaled by position: 200 x 0.02 = 4, 50 x 0.5 = 25 and 30 x 0.1 = 3. The earlier
// battery entry is overwritten, its itemForm included, and the SOC entry stays, so two entries
// become four.
TEST(TransformSample, StatusV0SetsTheThreeReadings)
{
    StatusMap status{{STATUS_SOC_VOLTAGE, {true, 1.0, 40}}, {STATUS_BAT_VOLTAGE, {true, 9.0, 9}}};
    const std::uint8_t readings[] = {200, 50, 30};
    TransformSample::ParseStatusV0Data(readings, TransformSample::GetStatusConversionValues(STATUS_CONFIG_V0), status);
    EXPECT_EQ(status.size(), 4u);
    expectStatus(status, STATUS_BAT_VOLTAGE, false, 4.0, 200);
    expectStatus(status, STATUS_TEMP_INSIDE, false, 25.0, 50);
    expectStatus(status, STATUS_POWER_INPUT_PRESENT, false, 3.0, 30);
    expectStatus(status, STATUS_SOC_VOLTAGE, true, 1.0, 40);

    // Without factors the readings stay unscaled.
    StatusMap unscaled;
    TransformSample::ParseStatusV0Data(readings, {}, unscaled);
    expectStatus(unscaled, STATUS_TEMP_INSIDE, false, 50.0, 50);
}

// The lower 12 bits are the raw number: 0x0B, 0xB8 is id 0 with 0xBB8 = 3000, and 3000 x 0.005 =
// 15. Ids 2, 3 and 7 are signed, so 4095 stands for -1 there. Id 5 scales just the low byte, 0x10
// x 0.5 = 8, while raw keeps all 12 bits.
TEST(TransformSample, StatusV1DecodesOneItem)
{
    struct Case {
        std::uint8_t first;
        std::uint8_t second;
        StatusMeasurementID id;
        double value;
        std::uint32_t raw;
    };
    const Case cases[] = {
        {0x0B, 0xB8, STATUS_BAT_VOLTAGE, 15.0, 3000},
        {0x1F, 0xFF, STATUS_SOC_VOLTAGE, 4095 * 0.025, 4095},
        {0x2F, 0xFF, STATUS_TEMP_INSIDE, -0.0635, 4095},
        {0x27, 0xFF, STATUS_TEMP_INSIDE, 2047 * 0.0635, 2047},
        {0x38, 0x00, STATUS_TEMP_AMBIENT, -2048 * 0.0635, 2048},
        {0x41, 0x02, STATUS_POWER_INPUT_PRESENT, 5.0, 258},
        {0x41, 0x00, STATUS_POWER_INPUT_PRESENT, 0.0, 256},
        {0x5F, 0x10, STATUS_POWER_INPUT_VOLTAGE, 8.0, 0xF10},
        {0x60, 0x64, STATUS_POWER_CONSUMPTION, 0.5, 100},
        {0x7F, 0xFE, STATUS_CHARGE_CURRENT, -0.01, 4094},
    };
    const auto factors = TransformSample::GetStatusConversionValues(STATUS_CONFIG_V1);
    for (const auto& c : cases) {
        StatusMap status;
        const std::uint8_t item[] = {c.first, c.second};
        TransformSample::ParseStatusV1Data(item, factors, status);
        EXPECT_EQ(status.size(), 1u);
        expectStatus(status, c.id, true, c.value, c.raw);
    }

    // An id without a factor keeps its decoded value; an unknown id changes nothing.
    StatusMap status{{STATUS_BAT_VOLTAGE, {false, 3.6, 180}}};
    const std::uint8_t ambient[] = {0x3F, 0xFF};
    TransformSample::ParseStatusV1Data(ambient, {0.005}, status);
    expectStatus(status, STATUS_TEMP_AMBIENT, true, -1.0, 4095);
    const std::uint8_t unknown[] = {0x90, 0x01};
    const StatusMap before = status;
    TransformSample::ParseStatusV1Data(unknown, factors, status);
    EXPECT_EQ(status.size(), before.size());
    expectStatus(status, STATUS_BAT_VOLTAGE, false, 3.6, 180);
}

}  // namespace
}  // namespace tavorin
