/*
 * Feeds hand-made rest and motion samples to a BiasEstimator and checks the gyroscope bias and
 * gravity that it writes into each record. settingsWith prepares the switches, updateBiases
 * changes the passed sample in place, and the assertions then read either that record or the
 * estimator's own getters. The estimator carries its low-passes, bias and activity flag from one
 * call to the next, so the order of the samples is part of each test and every table case builds a
 * new estimator.
 */
#include "calc/orientation/BiasEstimator.h"

#include <gtest/gtest.h>

#include <cmath>

#include "FilterTesting.h"
#include "dll/OrientationSettings.h"

namespace tavorin {
namespace {

using test::kGravity;
using test::sample;

OrientationSettings settingsWith(bool enabled, bool fixedBias = false)
{
    OrientationSettings s;
    s.biasSettings.enableBiasEstimation = enabled;
    s.biasSettings.useFixedBias = fixedBias;
    // In degrees per second: the fixed-bias test expects 1.0 to come out as kRadiansPerDegree,
    // about 0.01745 rad/s.
    s.biasSettings.gxFixedBias = 1.0;
    return s;
}

TEST(BiasEstimator, OffLeavesTheRecordAlone)
{
    // The fixed bias is switched on as well, to show that it has no effect while estimation is
    // off: the reported bias stays 0, not 0.01745.
    BiasEstimator estimator(settingsWith(false, /*fixedBias=*/true));
    const Vector3 rates[] = {{0.001, 0.002, 0.003}, {0.5, -0.5, 1.0}, {0.001, 0.002, 0.003}};
    for (const Vector3& gyr : rates) {
        imuData data = sample(0.005, {0, 0, 12.0}, gyr);
        estimator.updateBiases(data);
        EXPECT_EQ(data.gyrBias, (Vector3{0, 0, 0}));
        EXPECT_EQ(data.gravity, kGravity);
    }
}

TEST(BiasEstimator, FirstRestSetsTheBiasThenItFollowsWithTheGain)
{
    // At 200 Hz and below the factors are 0.025 and 0.01. At 400 Hz (dt 0.0025) both are halved,
    // 0.025 · 200 / 400 = 0.0125, so that the time constants stay the same.
    const struct {
        double dt;
        double smoothing;
        double gain;
    } cases[] = {
        {0.005, 0.025, 0.01},
        {0.01, 0.025, 0.01},  // below 200 Hz nothing is scaled
        {0.0025, 0.0125, 0.005},
    };
    for (const auto& c : cases) {
        BiasEstimator estimator(settingsWith(true));
        imuData first = sample(c.dt, {0, 0, 9.81}, {0.004, 0, 0});
        estimator.updateBiases(first);
        EXPECT_TRUE(estimator.getSteadyState());
        EXPECT_NEAR(first.gyrBias[0], 0.004, 1e-12);
        // The gravity estimate starts at kGravity, so for the first case one sample gives 0.975 ·
        // 9.80665 + 0.025 · 9.81 = 9.80673375.
        EXPECT_NEAR(first.gravity, (1 - c.smoothing) * kGravity + c.smoothing * 9.81, 1e-12) << c.dt;

        imuData second = sample(c.dt, {0, 0, 9.81}, {0.008, 0, 0});
        estimator.updateBiases(second);
        // The first rest took over the whole rate; from then on just a share of the difference is
        // added: 0.004 + 0.01 · (0.008 − 0.004) = 0.00404.
        EXPECT_NEAR(second.gyrBias[0], 0.004 + c.gain * 0.004, 1e-12) << c.dt;
    }
}

TEST(BiasEstimator, MovementIsNoRest)
{
    // Each case should end the rest for one reason. The second raises the delta threshold to 1.0,
    // so its step of 0.016 can't count as a jump and the distance from the bias has to be what is
    // noticed.
    const struct {
        const char* name;
        double deltaThreshold;
        Vector3 acc;
        Vector3 gyr;
    } cases[] = {
        {"rate jumps from its low-pass", 0.015, {0, 0, 9.81}, {0.004, 0, 0.02}},
        {"rate away from the bias", 1.0, {0, 0, 9.81}, {0.004, 0.016, 0}},
        {"acceleration off its low-pass", 0.015, {0, 0, 9.81 + 0.1}, {0.004, 0, 0}},
    };
    for (const auto& c : cases) {
        OrientationSettings s = settingsWith(true);
        s.biasSettings.gyroDeltaThreshold = c.deltaThreshold;
        BiasEstimator estimator(s);
        // Two seconds of rest at 200 Hz let the low-passes settle, so the one moving sample is
        // compared with steady values.
        for (int i = 0; i < 400; ++i) {
            imuData rest = sample(0.005, {0, 0, 9.81}, {0.004, 0, 0});
            estimator.updateBiases(rest);
        }
        ASSERT_TRUE(estimator.getSteadyState());
        imuData moving = sample(0.005, c.acc, c.gyr);
        estimator.updateBiases(moving);
        EXPECT_FALSE(estimator.getSteadyState()) << c.name;
        // A moving sample still receives the bias learned at rest; losing the steady state doesn't
        // clear it.
        EXPECT_NEAR(moving.gyrBias[0], 0.004, 1e-12) << c.name;
    }
}

TEST(BiasEstimator, FixedBiasIsReportedWhileTheEstimateConverges)
{
    BiasEstimator estimator(settingsWith(true, /*fixedBias=*/true));
    const double fixed = kRadiansPerDegree;
    for (int i = 0; i < 200; ++i) {
        // Samples 49, 99, 149 and 199 turn at 0.5 rad/s. The last one comes right before the final
        // check, so a turn leaking into the estimate would show there.
        const double rate = i % 50 == 49 ? 0.5 : 0.003;  // now and then a turn
        imuData data = sample(0.005, {0, 0, 9.81}, {rate, 0, 0});
        estimator.updateBiases(data);
        EXPECT_NEAR(data.gyrBias[0], fixed, 1e-15);
    }
    // getBias gives the running estimate, 0.003, even though the records carried the fixed value
    // throughout.
    EXPECT_NEAR(estimator.getBias()[0], 0.003, 1e-12);
}

TEST(BiasEstimator, ActivityLatchesOnTheXAxisOnly)
{
    // The limit lies between 0.14 and 0.16 rad/s and applies to the magnitude, hence the negative
    // case; 5.0 on y or z must not count.
    const struct {
        Vector3 gyr;
        bool activity;
    } cases[] = {
        {{0.16, 0, 0}, true},
        {{-0.16, 0, 0}, true},
        {{0.14, 0, 0}, false},
        {{0, 5.0, 0}, false},
        {{0, 0, -5.0}, false},
    };
    for (const auto& c : cases) {
        BiasEstimator estimator(settingsWith(true));
        imuData turn = sample(0.005, {0, 0, 9.81}, c.gyr);
        estimator.updateBiases(turn);
        // A still sample follows the turn so that the check sees a latched flag, one that lasts
        // until resetActivity, and not the state of the latest sample.
        imuData still = sample(0.005, {0, 0, 9.81});
        estimator.updateBiases(still);
        EXPECT_EQ(estimator.hadActivity(), c.activity);
        estimator.resetActivity();
        EXPECT_FALSE(estimator.hadActivity());
    }
}

TEST(BiasEstimator, VqfWithItsOwnBiasEstimationDisablesAndClears)
{
    OrientationSettings s = settingsWith(true);
    BiasEstimator estimator(s);
    imuData rest = sample(0.005, {0, 0, 9.81}, {0.004, 0, 0});
    estimator.updateBiases(rest);
    ASSERT_NE(estimator.getBias()[0], 0.0);

    s.algorithm = 3;
    // One of the two VQF switches is enough to turn this estimator off, although
    // enableBiasEstimation is still true.
    s.vqfSettings.motionBiasEstEnabled = true;
    s.vqfSettings.restBiasEstEnabled = false;
    estimator.updateParameters(s);
    // The bias is cleared by updateParameters itself, before another sample arrives.
    EXPECT_EQ(estimator.getBias(), (Vector3{0, 0, 0}));
    imuData off = sample(0.005, {0, 0, 9.81}, {0.004, 0, 0});
    estimator.updateBiases(off);
    EXPECT_EQ(off.gyrBias, (Vector3{0, 0, 0}));
    EXPECT_EQ(off.gravity, kGravity);

    // Switched back on, the gravity estimate starts again from 0.
    s.vqfSettings.motionBiasEstEnabled = false;
    estimator.updateParameters(s);
    imuData again = sample(0.005, {0, 0, 9.81}, {0.004, 0, 0});
    estimator.updateBiases(again);
    // This gives 0.24525, whereas a new estimator starts from kGravity and would report about
    // 9.807.
    EXPECT_NEAR(again.gravity, 0.025 * 9.81, 1e-12);
}

}  // namespace
}  // namespace tavorin
