// One step integrated from a caller's samples.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "calc/pdr/PDR_API.h"
#include "data/Sample.h"
#include "data/SampleData.h"

namespace tavorin {
namespace {

// Used both for the vertical acceleration of the samples and as the gravity to subtract, so the
// two cancel and leave a pure push along x.
constexpr double kGravity = 9.81;

// Acceleration (1, 0, g) seen through orientation q, so that the world
// frame sees (1, 0, g) whatever q is about the vertical.
Sample Pushed(double time, bool withOrientation = true)
{
    Sample sample;
    SampleData::SetTimestamp(sample, time, 0, true);
    SampleData::SetAccel(sample, 1.0, 0.0, kGravity);
    if (withOrientation) {
        SampleData::SetOrientation(sample, Quaternion());
    }
    return sample;
}

// A record filled with values that the integration of these samples does not produce, so that both
// overwritten and untouched fields can be recognised.
pdr::PDRStep Marked()
{
    return pdr::PDRStep(-1.0, "7", {1.0, 2.0, 3.0}, Quaternion(0.0, 1.0, 0.0, 0.0), {}, {}, -1.0, -1.0);
}

TEST(IntegrateStepTest, IntegratesTheUsedSamplesIntoTheCallersRecord)
{
    // The first sample has no orientation and is skipped, although it shares its time with the
    // second. Integration covers the three samples from 0.0 to 0.2 s.
    std::vector<Sample> samples{Pushed(0.0, false), Pushed(0.0), Pushed(0.1), Pushed(0.2)};
    // The middle sample has no pressure and does not count: (1000 + 1002) / 2 = 1001.
    SampleData::SetPressure(samples[1], 1000.0);
    SampleData::SetPressure(samples[3], 1002.0);
    Sample last = Pushed(0.3, false);
    // Assigned directly, without SetOrientation, so the value is there while the sample still
    // counts as having no orientation.
    last.orientation = Quaternion(0.0, 0.0, 0.0, 1.0);
    samples.push_back(last);

    pdr::PDRStep step = Marked();
    ASSERT_TRUE(pdr::IntegrateStep(samples, kGravity, step));
    EXPECT_EQ(step.timestamp, 0.0);
    // A push of 1 m/s² for 0.2 s ends at 0.2 m/s, which is reported as the error since a step
    // should end at rest. Plain integration would give ½ · 0.2² = 0.02 m; the expected
    // displacement is a third of that.
    EXPECT_NEAR(step.displacement.x, 0.0066667, 1e-6);
    EXPECT_NEAR(step.displacement.z, 0.0, 1e-12);
    EXPECT_NEAR(step.error.x, 0.2, 1e-12);
    EXPECT_NEAR(step.duration, 0.2, 1e-12);
    EXPECT_EQ(step.avgPressure, 1001.0);
    // The last sample's, used or not.
    EXPECT_EQ(step.orientation.z, 1.0);
    // Name and location are the caller's.
    EXPECT_EQ(step.name, "7");
    EXPECT_EQ(step.location.y, 2.0);
}

TEST(IntegrateStepTest, WithoutPressureTheAverageIsNaN)
{
    pdr::PDRStep step = Marked();
    ASSERT_TRUE(pdr::IntegrateStep({Pushed(1.5), Pushed(1.6)}, kGravity, step));
    // NaN keeps a missing pressure distinct from a measured one; the caller's old value must not
    // survive either.
    EXPECT_TRUE(std::isnan(step.avgPressure));
    EXPECT_EQ(step.timestamp, 1.5);
}

struct IntegrateStepUnusableCase {
    const char* name;
    std::vector<Sample> samples;
};

class IntegrateStepUnusable : public testing::TestWithParam<IntegrateStepUnusableCase> {};

TEST_P(IntegrateStepUnusable, ReturnsFalseAndLeavesTheRecord)
{
    pdr::PDRStep step = Marked();
    EXPECT_FALSE(pdr::IntegrateStep(GetParam().samples, kGravity, step));
    // Comparing the printed form checks the printed fields together, so a partly written record is
    // noticed.
    EXPECT_EQ(step.ToString(), Marked().ToString());
}

// The orientation stays valid here, which leaves the timestamp as the sole reason for refusal.
Sample WithoutTimestamp()
{
    Sample sample = Pushed(0.1);
    sample.timestampValid = false;
    return sample;
}

INSTANTIATE_TEST_SUITE_P(
    IntegrateStepTest, IntegrateStepUnusable,
    testing::Values(IntegrateStepUnusableCase{"Empty", {}}, IntegrateStepUnusableCase{"NoOrientation", {Pushed(0.0, false), Pushed(0.1, false)}},
                    IntegrateStepUnusableCase{"NoTimestamp", {WithoutTimestamp()}}),
    [](const testing::TestParamInfo<IntegrateStepUnusableCase>& info) { return info.param.name; });

}  // namespace
}  // namespace tavorin
