/*
 * Checks the properties that three lookup classes derive from a sensor ID: range factor, maximum
 * rate and resolution, plus the chosen sensitivity for triple sensors. Expected values sit in
 * tables and doubles are compared exactly, so a changed constant or rounding fails. The IDs are
 * separate per class: 2 gives a rate of 100 as a triple sensor but 0 as a single one. Unknown IDs
 * must yield fallback values and one log line each, read through a LogCapture alive during the
 * construction.
 */
#include "data/SensorInfo.h"

#include <gtest/gtest.h>

#include <cstring>

#include "support/LogCapture.h"

namespace tavorin {
namespace {

struct TripleCase {
    std::uint8_t sensorID;
    std::uint16_t requested;
    std::uint16_t chosen;
    double rangeFactor;
    std::uint32_t maxRate;
};

// Found by GoogleTest through argument-dependent lookup, so it must stay in the namespace of
// TripleCase. The cast to int prints the ID as a number, since a uint8_t would stream as a
// character.
void PrintTo(const TripleCase& c, std::ostream* out)
{
    *out << "sensor " << int{c.sensorID} << " requested " << c.requested;
}

class TripleSensorInfoCases : public testing::TestWithParam<TripleCase> {};

TEST_P(TripleSensorInfoCases, ChoosesTheSmallestScaleNotBelowTheRequest)
{
    const TripleCase& c = GetParam();
    const TripleSensorInfo info(c.sensorID, c.requested);
    EXPECT_EQ(info.sensitivity, c.chosen);
    EXPECT_EQ(info.rangeFactor, c.rangeFactor);
    EXPECT_EQ(info.maxRate, c.maxRate);
    EXPECT_EQ(info.resolution, 16u);
}

// For chip 1, a request of 300 rounds up to 500, with factor 500 / 32768 = 0.0152587890625. A
// request above the largest scale falls back to it (5000 gives 2000), and 0 stays 0 but has the
// factor 250 / 32768.
INSTANTIATE_TEST_SUITE_P(
    Chips, TripleSensorInfoCases,
    testing::Values(TripleCase{1, 300, 500, 0.0152587890625, 8000},
                    TripleCase{1, 5000, 2000, 0.06103515625, 8000},
                    TripleCase{1, 0, 0, 0.00762939453125, 8000},
                    TripleCase{9, 100, 125, 0.004375, 8000},
                    TripleCase{11, 100, 250, 0.00875, 8000},
                    TripleCase{13, 20, 32, 0.009576806640625, 8000},
                    TripleCase{0, 20, 16, 0.0047884033203125, 8000},
                    TripleCase{2, 1, 49, 0.0014990234375, 100},
                    TripleCase{3, 400, 400, 0.1197100830078125, 1000},
                    TripleCase{7, 10, 12, 0.00043840420868040335, 100},
                    TripleCase{12, 300, 320, 0.09599692809830086, 8000},
                    TripleCase{14, 4000, 4000, 0.1220703125, 8000},
                    TripleCase{6, 16, 31, 0.00095367431640625, 8000}));

TEST(TripleSensorInfo, UnknownChipKeepsTheRequestAndLogs)
{
    for (const std::uint8_t sensorID : {4, 15, 200}) {
        // A fresh capture per ID, so the comparison below sees just that ID's message.
        test::LogCapture log(1);
        const TripleSensorInfo info(sensorID, 2000);
        EXPECT_EQ(info.sensitivity, 2000);
        EXPECT_EQ(info.rangeFactor, 1.0);
        EXPECT_EQ(info.maxRate, 0u);
        EXPECT_EQ(log.Texts(), std::vector<std::string>{"unknown sensorID= " + std::to_string(sensorID)});
    }
}

TEST(OtherSensorInfo, RatesByModule)
{
    EXPECT_EQ(OtherSensorInfo(2, 0).maxRate, 5u);
    EXPECT_EQ(OtherSensorInfo(2, 1).maxRate, 10u);
    EXPECT_EQ(OtherSensorInfo(2, 2).maxRate, 10u);
    EXPECT_EQ(OtherSensorInfo(10, 7).maxRate, 1000u);
    test::LogCapture log(1);
    EXPECT_EQ(OtherSensorInfo(2, 3).maxRate, 0u);
    const OtherSensorInfo unknown(0, 0);
    EXPECT_EQ(unknown.maxRate, 0u);
    EXPECT_EQ(unknown.resolution, 16u);
    EXPECT_EQ(unknown.rangeFactor, 1.0);
    // The unknown sensor logs its ID only, with no second line about its subtype.
    EXPECT_EQ(log.Texts(), (std::vector<std::string>{"unknown subType= 3", "unknown sensorID= 0"}));
}

TEST(SingleSensorInfo, PropertiesBySensor)
{
    const struct {
        std::uint8_t sensorID;
        std::uint32_t maxRate;
        std::uint32_t resolution;
        double rangeFactor;
    } cases[] = {
        {0, 25, 24, 0.000244140625},   {1, 2000, 16, 0.01},   {2, 0, 24, 2.562999817001813e-06},
        {3, 100, 24, 0.000244140625},  {4, 2000, 16, 0.01},   {5, 2000, 16, 0.01},
        {6, 2000, 16, 0.01},           {7, 2000, 16, 0.01},   {9, 0, 16, 5.035400390625e-05},
        {10, 0, 16, 1.0},
    };
    for (const auto& c : cases) {
        test::LogCapture log(1);
        const SingleSensorInfo info(c.sensorID);
        EXPECT_EQ(info.maxRate, c.maxRate) << int{c.sensorID};
        EXPECT_EQ(info.resolution, c.resolution) << int{c.sensorID};
        EXPECT_EQ(info.rangeFactor, c.rangeFactor) << int{c.sensorID};
        // Sensor 10 has the same values as the unknown fallback, so only the empty log shows that
        // it is known.
        EXPECT_TRUE(log.Texts().empty()) << int{c.sensorID};
    }
    std::uint64_t bits = 0;
    const double daqFactor = SingleSensorInfo(2).rangeFactor;
    // Copying the bytes pins the exact bit pattern without breaking aliasing rules.
    std::memcpy(&bits, &daqFactor, sizeof bits);
    EXPECT_EQ(bits, 0x3EC580000CE6666Eu);

    // One capture spans all three IDs, so the order of the messages is checked too.
    test::LogCapture log(1);
    for (const std::uint8_t unknown : {8, 11, 255}) {
        const SingleSensorInfo info(unknown);
        EXPECT_EQ(info.maxRate, 0u);
        EXPECT_EQ(info.resolution, 16u);
        EXPECT_EQ(info.rangeFactor, 1.0);
    }
    EXPECT_EQ(log.Texts(),
              (std::vector<std::string>{"unknown sensorID= 8", "unknown sensorID= 11", "unknown sensorID= 255"}));
}

}  // namespace
}  // namespace tavorin
