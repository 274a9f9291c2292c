/*
 * Checks the stage that finds steps in a stream of samples, logs them for integration and tunes
 * the orientation estimator along the way. Sample k has the time k / 200 s, so the start indices
 * passed to the helpers must continue where the previous phase ended unless a gap is wanted. A
 * still period of several seconds has to come first; after that, a swing followed by rest
 * completes a step. Lost samples or a jump in time throw the logs away. Effects on the estimator
 * are observed through FakeEstimator, which counts how often its settings are replaced.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "calc/pdr/Integrator.h"
#include "calc/pdr/PDR_API.h"
#include "FakeEstimator.h"
#include "WalkSamples.h"

namespace tavorin {
namespace {

using test::RestAt;

// Counts the samples that completed a step.
int Feed(Integrator& integrator, const std::vector<Sample>& samples)
{
    int steps = 0;
    for (const Sample& sample : samples) {
        steps += integrator.AddSample(sample) ? 1 : 0;
    }
    return steps;
}

// Still samples with the indices first to first + count − 1.
std::vector<Sample> Rest(int first, int count)
{
    std::vector<Sample> samples;
    test::AppendPhase(samples, first, count, false);
    return samples;
}

// The rows fit simple rules: gravity rate / 2, pressure rate / 10, compass 2.4 · rate + 20, for
// example 2.4 · 100 + 20 = 260. The permitted loss is rate / 40 rounded up, so 2.5 becomes 3. A
// rate of 0 would leave two windows empty, and they hold one value instead.
struct SizeCase {
    unsigned int rate;
    std::uint32_t maxLost;
    std::size_t gravity;
    std::size_t pressure;
    std::size_t compass;
};

class IntegratorSizes : public testing::TestWithParam<SizeCase> {};

TEST_P(IntegratorSizes, FollowTheRateAndHoldAtLeastOneValue)
{
    const SizeCase& c = GetParam();
    const Integrator integrator(L"src", 5, pdr::PDRSettings(), c.rate);
    EXPECT_EQ(integrator.GetMaxLostSamples(), c.maxLost);
    EXPECT_EQ(integrator.GetGravityWindowCapacity(), c.gravity);
    EXPECT_EQ(integrator.GetPressureWindowCapacity(), c.pressure);
    EXPECT_EQ(integrator.GetCompassWindowCapacity(), c.compass);
}

INSTANTIATE_TEST_SUITE_P(Rates, IntegratorSizes,
                         testing::Values(SizeCase{200, 5, 100, 20, 500}, SizeCase{100, 3, 50, 10, 260},
                                         SizeCase{0, 0, 1, 1, 20}));

TEST(IntegratorTest, AStepCountsOnlyAfterAStillPeriod)
{
    Integrator integrator(L"src", 5, pdr::PDRSettings(), 200);
    std::vector<Sample> samples;
    // AppendPhase returns the next free index, 201, and the step takes 170 samples from there. One
    // second of rest is too short to start tracking, so the step is logged but not counted.
    test::AppendSteps(samples, test::AppendPhase(samples, 1, 200, false), 1);
    EXPECT_EQ(Feed(integrator, samples), 0);
    EXPECT_EQ(integrator.GetLoggedSamples(), samples.size());

    // The still period clears the logs; the next step is integrated.
    EXPECT_EQ(Feed(integrator, Rest(371, 1200)), 0);
    EXPECT_LT(integrator.GetLoggedSamples(), 1200U);
    std::vector<Sample> step;
    // 371 + 1200 = 1571 continues the sequence without a gap.
    test::AppendSteps(step, 1571, 1);
    EXPECT_EQ(Feed(integrator, step), 1);
    ASSERT_TRUE(integrator.GetLastStep());
    EXPECT_GT(integrator.GetLastStep()->GetDuration(), 0.0);
}

// At 200 Hz up to 5 lost samples are tolerated: the lossy sample joins the 198 already logged.
// With 6 the logs restart with that sample alone, and the next step does not count because the
// still period before it is gone as well.
struct LostCase {
    std::uint32_t lost;
    std::size_t loggedAfter;  // 198 samples follow the still report at 5.01
    int stepsAfter;
};

class IntegratorLostSamples : public testing::TestWithParam<LostCase> {};

TEST_P(IntegratorLostSamples, AboveTheLimitRestartTheLogs)
{
    Integrator integrator(L"src", 5, pdr::PDRSettings(), 200);
    Feed(integrator, Rest(1, 1200));
    Sample lossy = RestAt(1201 / 200.0);
    lossy.lostSamples = GetParam().lost;
    integrator.AddSample(lossy);
    EXPECT_EQ(integrator.GetLoggedSamples(), GetParam().loggedAfter);

    std::vector<Sample> step;
    test::AppendSteps(step, 1202, 1);
    EXPECT_EQ(Feed(integrator, step), GetParam().stepsAfter);
}

INSTANTIATE_TEST_SUITE_P(Counts, IntegratorLostSamples,
                         testing::Values(LostCase{5, 199, 1}, LostCase{6, 1, 0}));

TEST(IntegratorTest, AJumpInTimeRaisesTheAccelerometerGainWhileSettling)
{
    auto estimator = std::make_shared<test::FakeEstimator>();
    Integrator integrator(L"src", 5, pdr::PDRSettings(), 200, estimator);
    Feed(integrator, Rest(1, 100));
    ASSERT_EQ(integrator.GetLoggedSamples(), 100U);

    // 0.5 s, then 2.0 s: the jumping sample and the next 99 are skipped.
    Feed(integrator, Rest(400, 100));
    // The gain is a hundred times the usual 0.0005, so that the orientation finds gravity again
    // quickly. The settings are replaced once for the whole settling phase, not per sample.
    EXPECT_DOUBLE_EQ(estimator->settings.valentiSettings.accelGain, 0.05);
    EXPECT_EQ(integrator.GetLoggedSamples(), 0U);
    EXPECT_EQ(estimator->updates, 1);

    // The first sample after the 100 skipped ones restores the old gain with a second replacement
    // and is logged again.
    integrator.AddSample(RestAt(500 / 200.0));
    EXPECT_DOUBLE_EQ(estimator->settings.valentiSettings.accelGain, 0.0005);
    EXPECT_EQ(integrator.GetLoggedSamples(), 1U);
    EXPECT_EQ(estimator->updates, 2);
}

TEST(IntegratorTest, AGapOfExactlyOneSecondIsNoJump)
{
    auto estimator = std::make_shared<test::FakeEstimator>();
    Integrator integrator(L"src", 5, pdr::PDRSettings(), 200, estimator);
    Feed(integrator, Rest(1, 100));
    // The previous sample was at 0.5 s. Both times are exact in binary, so the gap is exactly 1.0
    // and tests the limit itself.
    integrator.AddSample(RestAt(1.5));
    EXPECT_EQ(integrator.GetLoggedSamples(), 101U);
    EXPECT_EQ(estimator->updates, 0);
    EXPECT_DOUBLE_EQ(estimator->settings.valentiSettings.accelGain, 0.0005);
}

void FeedPressure(Integrator& integrator, int first, double pressure)
{
    // Twenty samples fill the pressure window at 200 Hz, so after a call the average depends on
    // this pressure alone.
    for (int k = first; k < first + 20; ++k) {
        Sample sample = RestAt(k / 200.0);
        SampleData::SetPressure(sample, pressure);
        integrator.AddSample(sample);
    }
}

// Height in metres above the level where the pressure is 1013.25 hPa; there the ratio is 1 and the
// height 0.
double StandardAltitude(double pressure) { return (1.0 - std::pow(pressure / 1013.25, 0.190284)) * 44307.69396; }

struct AltitudeCase {
    double pressure;
    double altitude;
};

class IntegratorAltitude : public testing::TestWithParam<AltitudeCase> {};

TEST_P(IntegratorAltitude, FromTheStancePressure)
{
    pdr::PDRSettings settings;
    // Gives the height of the standard atmosphere itself rather than the change since the first
    // value.
    settings.zeroInitialAltitude = false;
    Integrator integrator(L"src", 5, settings, 200);
    FeedPressure(integrator, 1, GetParam().pressure);
    EXPECT_DOUBLE_EQ(integrator.GetAvgPressure(), GetParam().pressure);
    EXPECT_NEAR(integrator.GetPressureAltitude(), GetParam().altitude, 0.01);
}

INSTANTIATE_TEST_SUITE_P(Pressures, IntegratorAltitude,
                         testing::Values(AltitudeCase{1013.25, 0.0}, AltitudeCase{900.0, 988.09}));

TEST(IntegratorTest, WithoutPressureTheAltitudeIsZero)
{
    Integrator integrator(L"src", 5, pdr::PDRSettings(), 200);
    Feed(integrator, Rest(1, 20));
    EXPECT_EQ(integrator.GetAvgPressure(), 0.0);
    EXPECT_EQ(integrator.GetPressureAltitude(), 0.0);
}

TEST(IntegratorTest, TheFirstAltitudeCanBeTakenAsZero)
{
    Integrator integrator(L"src", 5, pdr::PDRSettings(), 200);
    FeedPressure(integrator, 1, 1000.0);
    EXPECT_EQ(integrator.GetPressureAltitude(), 0.0);
    // The first height, about 111 m, is the zero point, so 990 hPa reads as a rise of about 84 m.
    FeedPressure(integrator, 21, 990.0);
    EXPECT_NEAR(integrator.GetPressureAltitude(), StandardAltitude(990.0) - StandardAltitude(1000.0), 1e-9);
}

// 500 stance samples of a field alternating about 0.5 gauss take the
// reference; then 30 samples of a constant field.
void FeedField(Integrator& integrator, double constantField)
{
    int k = 1;
    for (; k <= 500; ++k) {
        Sample sample = RestAt(k / 200.0);
        // The two values average to 0.5, and 500 samples fill the compass window at this rate.
        SampleData::SetCompass(sample, k % 2 == 0 ? 0.49 : 0.51, 0.0, 0.0);
        integrator.AddSample(sample);
    }
    // After the reference is taken the window holds 25 values, so 30 samples push out all the
    // alternating ones.
    for (; k <= 530; ++k) {
        Sample sample = RestAt(k / 200.0);
        SampleData::SetCompass(sample, 0.0, constantField, 0.0);
        integrator.AddSample(sample);
    }
}

// A drift of 0 from the reference of 0.5 gives the full gain, 0.05 gives half of it and 0.1 gives
// none.
struct CompassCase {
    double field;
    double gain;
};

class IntegratorCompassGain : public testing::TestWithParam<CompassCase> {};

TEST_P(IntegratorCompassGain, FollowsTheSteadinessAndDriftOfTheStanceField)
{
    pdr::PDRSettings settings;
    settings.autoCompassGain = true;
    auto estimator = std::make_shared<test::FakeEstimator>();
    // Differs from every expected gain, so a setting that was not replaced cannot pass.
    estimator->settings.valentiSettings.compassGain = 0.123;
    Integrator integrator(L"src", 5, settings, 200, estimator);
    FeedField(integrator, GetParam().field);
    EXPECT_EQ(integrator.GetCompassWindowCapacity(), 25U);
    EXPECT_DOUBLE_EQ(estimator->settings.valentiSettings.compassGain, GetParam().gain);

    std::vector<Sample> swing;
    // While the foot swings the compass gets no weight, whatever the stance before allowed.
    test::AppendPhase(swing, 531, 20, true);
    Feed(integrator, swing);
    EXPECT_EQ(estimator->settings.valentiSettings.compassGain, 0.0);
}

INSTANTIATE_TEST_SUITE_P(Fields, IntegratorCompassGain,
                         testing::Values(CompassCase{0.5, 0.001}, CompassCase{0.55, 0.0005}, CompassCase{0.6, 0.0}));

TEST(IntegratorTest, WithoutAutoCompassGainTheEstimatorIsLeftAlone)
{
    auto estimator = std::make_shared<test::FakeEstimator>();
    Integrator integrator(L"src", 5, pdr::PDRSettings(), 200, estimator);
    // With the automatic gain on, this field and the swings after it would both set the gain to 0.
    FeedField(integrator, 0.6);
    std::vector<Sample> walk;
    test::AppendSteps(walk, 531, 2);
    Feed(integrator, walk);
    EXPECT_EQ(estimator->updates, 0);
}

TEST(IntegratorTest, LogsHoldAtMostAMinuteWithoutAStillPeriod)
{
    Integrator integrator(L"src", 5, pdr::PDRSettings(), 200);
    std::size_t most = 0;
    // Ten minutes of steps without the rest that would start tracking.
    for (int k = 1; k <= 10 * 60 * 200; ++k) {
        const double time = k / 200.0;
        // In each cycle of 170 samples, 50 swing and 120 rest. That rest lasts 0.6 s, too short to
        // count as a still period, so nothing clears the logs.
        integrator.AddSample((k - 1) % 170 < 50 ? test::SwingAt(time) : RestAt(time));
        most = std::max(most, integrator.GetLoggedSamples());
    }
    // 12000 samples are 60 s at 200 Hz, a tenth of what was fed. The limit is reached but not
    // exceeded, and the log is still full at the end.
    EXPECT_EQ(most, 12000U);
    EXPECT_EQ(integrator.GetLoggedSamples(), 12000U);
}

}  // namespace
}  // namespace tavorin
