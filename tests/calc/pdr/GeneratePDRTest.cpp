/*
 * Runs the step pipeline from raw samples to finished step records. Samples go in one at a time; a
 * true result from AddSample means a step was completed, and GetStep then returns its record.
 * Before the first step, GetStep returns nothing until a usable sample has made a start record
 * from the configured position and heading. Locations are running sums, so the tests rebuild them
 * from the displacements and compare.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "calc/pdr/GeneratePDR.h"
#include "WalkSamples.h"

namespace tavorin {
namespace {

// The records made for completed steps, in order.
std::vector<std::shared_ptr<pdr::PDRStep>> Walk(GeneratePDR& pipeline, const std::vector<Sample>& samples)
{
    std::vector<std::shared_ptr<pdr::PDRStep>> records;
    for (const Sample& sample : samples) {
        // The start record is not collected, because AddSample returns false for the sample that
        // makes it. Completed steps get records of their own, so the pointers gathered here keep
        // their values while the walk goes on.
        if (pipeline.AddSample(sample)) {
            records.push_back(pipeline.GetStep());
        }
    }
    return records;
}

TEST(GeneratePDRTest, EveryStepAfterTheStillPeriodMovesThePosition)
{
    GeneratePDR pipeline(L"src", 5, pdr::PDRSettings(), 200);
    const auto records = Walk(pipeline, test::ThreeStepWalk());
    ASSERT_EQ(records.size(), 3U);
    // The steps lie about 0.85 s apart, and 0.005 s is one sample at 200 Hz.
    const double times[] = {6.41, 7.26, 8.105};
    Coordinate position;
    for (std::size_t i = 0; i < records.size(); ++i) {
        const pdr::PDRStep& record = *records[i];
        EXPECT_NEAR(record.timestamp, times[i], 1e-9);
        EXPECT_EQ(record.name, "5");
        EXPECT_GT(record.duration, 0.0);
        // No pressure: the altitude, and with it z, stays 0.
        EXPECT_EQ(record.displacement.z, 0.0);
        // The displacement is added before the comparison: a record's location is where its step
        // ends, not where it began.
        position = position + record.displacement;
        EXPECT_DOUBLE_EQ(record.location.x, position.x);
        EXPECT_DOUBLE_EQ(record.location.y, position.y);
        EXPECT_EQ(record.location.z, 0.0);
    }
}

TEST(GeneratePDRTest, WithoutPressureAltitudeTheWholeDisplacementCounts)
{
    pdr::PDRSettings settings;
    // Height now comes from the integrated acceleration, so z is summed like x and y, starting
    // from the configured posZ.
    settings.usePressureAltitude = false;
    settings.posX = 1.0;
    settings.posY = -2.0;
    settings.posZ = 3.0;
    GeneratePDR pipeline(L"src", 7, settings, 200);
    const auto records = Walk(pipeline, test::ThreeStepWalk());
    ASSERT_EQ(records.size(), 3U);
    Coordinate position(1.0, -2.0, 3.0);
    for (const auto& record : records) {
        position = position + record->displacement;
        EXPECT_DOUBLE_EQ(record->location.x, position.x);
        EXPECT_DOUBLE_EQ(record->location.y, position.y);
        EXPECT_DOUBLE_EQ(record->location.z, position.z);
    }
}

TEST(GeneratePDRTest, TheFirstUsableSampleMakesTheStartRecord)
{
    pdr::PDRSettings settings;
    settings.heading = 90.0;
    settings.posX = 4.0;
    GeneratePDR pipeline(L"src", 12, settings, 100);
    EXPECT_EQ(pipeline.GetUsedSamplingRate(), 100U);
    // No record exists before the first sample, and the pointer is empty.
    EXPECT_FALSE(pipeline.GetStep());

    // Making the start record does not count as a step.
    EXPECT_FALSE(pipeline.AddSample(test::RestAt(2.5)));
    const auto start = pipeline.GetStep();
    ASSERT_TRUE(start);
    // The text begins with time, name, location and orientation. A heading of 90° about the
    // vertical gives cos 45° = sin 45° = 0.707107 for the first and last quaternion components.
    EXPECT_EQ(start->ToString(), "2.5,12,4,0,0,0.707107,0,0,0.707107,0,0,0,0,0,0,0,0");
    pipeline.AddSample(test::RestAt(2.51));
    // The same pointer is expected: a further resting sample neither replaces nor rebuilds the
    // start record.
    EXPECT_EQ(pipeline.GetStep(), start);
}

struct GeneratePDRUnusableCase {
    std::string name;
    // Breaks one thing in a sample that is otherwise usable, so that a failure points to a single
    // condition.
    std::function<void(Sample&)> spoil;
};

class GeneratePDRUnusable : public testing::TestWithParam<GeneratePDRUnusableCase> {};

TEST_P(GeneratePDRUnusable, SamplesAreIgnored)
{
    GeneratePDR pipeline(L"src", 5, pdr::PDRSettings(), 200);
    Sample sample = test::RestAt(1.0);
    GetParam().spoil(sample);
    EXPECT_FALSE(pipeline.AddSample(sample));
    // An ignored sample must not make the start record either, or the track would start from
    // incomplete data.
    EXPECT_FALSE(pipeline.GetStep());
}

INSTANTIATE_TEST_SUITE_P(
    Missing, GeneratePDRUnusable,
    testing::Values(GeneratePDRUnusableCase{"Timestamp", [](Sample& s) { s.timestampValid = false; }},
                    GeneratePDRUnusableCase{"Acceleration", [](Sample& s) { s.accelValid = false; }},
                    GeneratePDRUnusableCase{"AngularRate", [](Sample& s) { s.gyroValid = false; }},
                    GeneratePDRUnusableCase{"Orientation", [](Sample& s) { s.orientationValid = false; }}),
    [](const testing::TestParamInfo<GeneratePDRUnusableCase>& info) { return info.param.name; });

}  // namespace
}  // namespace tavorin
