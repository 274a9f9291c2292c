/*
 * Integrates constant accelerations over short logs and compares the displacement, error and
 * duration of the step with values worked out by hand. The step takes the samples from its start
 * time on, and the velocity gained by the end is removed in shares that grow along the log. Logs
 * of unequal length must throw and leave one log message that names both sizes.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "calc/pdr/Step.h"
#include "support/LogCapture.h"

namespace tavorin {
namespace {

struct StepCase {
    std::string name;
    std::vector<double> times;
    double start;
    Coordinate displacement;
    Coordinate error;
    double duration;
};

class StepIntegration : public testing::TestWithParam<StepCase> {};

// Constant acceleration (1, 0, 0) at every logged time.
TEST_P(StepIntegration, CorrectsTheVelocityOverTheStep)
{
    const StepCase& c = GetParam();
    // The acceleration log takes its length from the times, since unequal lengths throw.
    const Step step(c.times, std::vector<Coordinate>(c.times.size(), Coordinate(1, 0, 0)), c.start);
    const Coordinate d = step.GetDisplacement();
    const Coordinate e = step.GetError();
    EXPECT_NEAR(d.x, c.displacement.x, 1e-6);
    EXPECT_EQ(d.y, 0.0);
    EXPECT_EQ(d.z, 0.0);
    EXPECT_NEAR(e.x, c.error.x, 1e-12);
    EXPECT_EQ(e.y, 0.0);
    EXPECT_EQ(e.z, 0.0);
    // The duration counts from the first sample taken, not from the start passed in: a start of
    // 0.1000005 must still give 0.1 to within 1e-12.
    EXPECT_NEAR(step.GetDuration(), c.duration, 1e-12);
}

// The displacement is the trapezoid sum of the corrected velocities. 0, 0.0333 and 0.0667 over two
// gaps of 0.1 s give 0.00167 + 0.005 = 0.0066667; FourSamples leaves 0, 0.025, 0.05 and 0.075,
// which give 0.01125.
INSTANTIATE_TEST_SUITE_P(
    Cases, StepIntegration,
    testing::Values(
        // Velocities 0, 0.1, 0.2 corrected by 0, 0.0667, 0.1333.
        StepCase{"FromTheFirstSample", {0, 0.1, 0.2}, 0.0, {0.0066667, 0, 0}, {0.2, 0, 0}, 0.2},
        StepCase{"StartBeforeTheFirstSample", {0, 0.1, 0.2}, -3.0, {0.0066667, 0, 0}, {0.2, 0, 0}, 0.2},
        // Within 1 µs before a sample, the sample still belongs to the step.
        StepCase{"StartJustAfterASample", {0, 0.1, 0.2}, 0.1000005, {0, 0, 0}, {0.3, 0, 0}, 0.1},
        // Uncorrected 0.1 at the start, 0.2 at the end: the error is their sum.
        StepCase{"StartAtTheMiddleSample", {0, 0.1, 0.2}, 0.1, {0, 0, 0}, {0.3, 0, 0}, 0.1},
        // Only the last sample is corrected.
        StepCase{"StartAfterTheLastSample", {0, 0.1, 0.2}, 5.0, {0, 0, 0}, {0.2, 0, 0}, 0.0},
        StepCase{"OneSample", {4.0}, 4.0, {0, 0, 0}, {0, 0, 0}, 0.0},
        // m = 4, vEnd = 0.3: the last corrected velocity is 0.075, not 0.
        StepCase{"FourSamples", {0, 0.1, 0.2, 0.3}, 0.0, {0.01125, 0, 0}, {0.3, 0, 0}, 0.3}),
    [](const testing::TestParamInfo<StepCase>& info) { return info.param.name; });

TEST(StepTest, LogsOfDifferentLengthAreRefused)
{
    test::LogCapture log(-1);
    std::string thrown;
    try {
        Step({0, 0.1, 0.2}, {Coordinate(), Coordinate()}, 0.0);
    } catch (const std::invalid_argument& error) {
        thrown = error.what();
    }
    EXPECT_EQ(thrown, "parameter size mismatch");
    EXPECT_EQ(log.Texts(),
              std::vector<std::string>{"invalid parameters: timeLog.size()==3, iAccelLog.size()==2, start==0"});
}

TEST(StepTest, SumsEveryAxisAlike)
{
    const std::vector<double> times = {1.0, 1.1, 1.2};
    const Step step(times, std::vector<Coordinate>(3, Coordinate(1, -2, 0.5)), 1.0);
    EXPECT_NEAR(step.GetDisplacement().y, -2 * 0.0066667, 1e-6);
    EXPECT_NEAR(step.GetDisplacement().z, 0.5 * 0.0066667, 1e-6);
    // The velocity is 0 at the start and −2 × 0.2 at the end, and the error is their sum.
    EXPECT_NEAR(step.GetError().y, -0.4, 1e-12);
}

}  // namespace
}  // namespace tavorin
