/*
 * Checks the wrapper that runs the VQF estimator behind the program's sample records and settings.
 * The estimator needs its sampling time when it is built, so it starts with a stand-by value and
 * is rebuilt once samples show a higher rate or a reset is pending. The tests feed short synthetic
 * sequences and look both at the resulting orientation and, through getVQF, at the estimator's
 * coefficients, parameters and state. Changed settings therefore need two calls before they show:
 * updateParameters with a reset, then an update.
 */
#include "calc/orientation/VersatileFilter.h"

#include <gtest/gtest.h>

#include <cmath>

#include "FilterTesting.h"
#include "dll/OrientationSettings.h"

namespace tavorin {
namespace {

using test::aboutXDegrees;
using test::quaternionNear;
using test::sample;
using test::sampleWithCompass;

// Algorithm 3 is the versatile filter. Tests that need the compass switch it on themselves.
OrientationSettings vqfSettings(double initialYaw = 0.0)
{
    OrientationSettings s;
    s.algorithm = 3;
    s.initialYaw = initialYaw;
    return s;
}

TEST(VersatileFilterTest, StartsAtTheIdentityWithOneSecondSamplingTimes)
{
    const VersatileFilter filter(vqfSettings());
    EXPECT_TRUE(quaternionNear(filter.getOrientation(), Quaternion(), 0.0));
    const VQFCoefficients& c = filter.getVQF().getCoeffs();
    EXPECT_EQ(c.gyrTs, 1.0);
    EXPECT_EQ(c.accTs, 1.0);
    EXPECT_EQ(c.magTs, 1.0);
}

TEST(VersatileFilterTest, OnlyARateRiseRebuildsTheEstimator)
{
    struct Step {
        double dt;
        double expectedTs;
        bool reset;
    };
    // 1 / 0.0099 s is 101.01 Hz, taken as the whole rate 101, hence a sampling time of 1/101. The
    // last interval means about 99 Hz, which is no rise, so both the time and the state stay.
    const Step steps[] = {{0.01, 0.01, true}, {0.0099, 1.0 / 101, true}, {0.0101, 1.0 / 101, false}};
    VersatileFilter filter(vqfSettings());
    const Vector3 acc = {0.0, 0.0, 9.81};
    for (const Step& step : steps) {
        // This sample has no rate of turn, so after a rebuild the gyroscope quaternion is still
        // exactly the identity.
        filter.update(sample(step.dt, acc));
        const VQF& vqf = filter.getVQF();
        EXPECT_EQ(vqf.getCoeffs().gyrTs, step.expectedTs) << step.dt;
        EXPECT_EQ(vqf.getCoeffs().accTs, step.expectedTs) << step.dt;
        EXPECT_EQ(vqf.getCoeffs().magTs, step.expectedTs) << step.dt;
        // The turn of the previous rate survives only without a reset.
        if (step.reset) {
            EXPECT_EQ(vqf.getState().gyrQuat[0], 1.0) << step.dt;
        } else {
            // The 50 turning samples of the step before add up to 50 · 0.5 / 101 ≈ 0.25 rad, and
            // cos(0.25 / 2) ≈ 0.992.
            EXPECT_LT(vqf.getState().gyrQuat[0], 0.999) << step.dt;
        }
        // Builds up a turn that lets the next step tell a kept state from a new one.
        for (int i = 0; i < 50; ++i) {
            filter.update(sample(step.dt, acc, {0.5, 0.0, 0.0}));
        }
    }
}

TEST(VersatileFilterTest, WithoutCompassTheFirstHeadingIsZeroWhateverTheInitialYaw)
{
    // Unlike ValentiFilter, which starts at initialYaw, this filter returns the identity for a
    // level first sample with all three values.
    for (const double yaw : {0.0, 90.0, -45.0}) {
        VersatileFilter filter(vqfSettings(yaw));
        const Quaternion q = filter.update(sample(0.01, {0.0, 0.0, 9.81}));
        EXPECT_TRUE(quaternionNear(q, Quaternion(), 1e-12)) << yaw;
    }
}

TEST(VersatileFilterTest, WithCompassTheFirstHeadingComesFromIt)
{
    OrientationSettings s = vqfSettings();
    s.useCompass = true;
    VersatileFilter filter(s);
    // Field pointing along sensor −x: the sensor's x axis points south, and
    // north is the world's x axis.
    const Quaternion q = filter.update(sampleWithCompass(0.01, {0.0, 0.0, 9.81}, {-0.2, 0.0, -0.4}));
    double aboutX = 0.0, aboutY = 0.0, aboutZ = 0.0;
    q.toEulerAngles(L"ZYX", aboutX, aboutY, aboutZ);
    // 180° and −180° are the same heading, and rounding decides which of them comes out.
    EXPECT_NEAR(std::fabs(aboutZ), 180.0, 1e-9);
}

TEST(VersatileFilterTest, ASampleWithoutCompassLeavesTheHeadingOffsetAlone)
{
    OrientationSettings s = vqfSettings();
    s.useCompass = true;
    VersatileFilter filter(s);
    for (int i = 0; i < 20; ++i) {
        filter.update(sampleWithCompass(0.01, {0.0, 0.0, 9.81}, {0.1, 0.2, -0.4}));
    }
    const double delta = filter.getVQF().getDelta();
    // With an offset of zero the last comparison could pass without showing anything.
    ASSERT_NE(delta, 0.0);
    // The compass stays enabled in the settings; just this sample lacks a reading. The offset must
    // stay exactly equal, not merely close.
    imuData withoutCompass = sample(0.01, {0.0, 0.0, 9.81}, {}, true);
    filter.update(withoutCompass);
    EXPECT_EQ(filter.getVQF().getDelta(), delta);
}

TEST(VersatileFilterTest, ParametersReachTheEstimatorOnlyThroughAReset)
{
    VersatileFilter filter(vqfSettings());
    const imuData level = sample(0.01, {0.0, 0.0, 9.81});
    filter.update(level);
    OrientationSettings changed = vqfSettings();
    changed.vqfSettings.tauAcc = 1.0;

    // Without a reset the new time constant does not reach the running estimator, even after
    // another sample.
    filter.updateParameters(changed, false);
    filter.update(level);
    EXPECT_EQ(filter.getVQF().getParams().tauAcc, 3.0);

    // The reset is just noted here. The estimator keeps its old 3.0 until the next update rebuilds
    // it with 1.0.
    filter.updateParameters(changed, true);
    EXPECT_EQ(filter.getVQF().getParams().tauAcc, 3.0);
    filter.update(level);
    EXPECT_EQ(filter.getVQF().getParams().tauAcc, 1.0);
}

TEST(VersatileFilterTest, SensorYUpIsAQuarterTurnAboutXThatStays)
{
    VersatileFilter filter(vqfSettings());
    const imuData yUp = sample(0.01, {0.0, 9.81, 0.0});
    const Quaternion expected = aboutXDegrees(90.0);
    EXPECT_TRUE(quaternionNear(filter.update(yUp), expected, 1e-9));
    // Ten seconds of the same reading must not let the tilt drift away from the first result.
    for (int i = 0; i < 1000; ++i) {
        filter.update(yUp);
    }
    EXPECT_TRUE(quaternionNear(filter.getOrientation(), expected, 1e-9));
}

TEST(VersatileFilterTest, TheBiasEstimatorsBiasIsRemovedBeforeTheEstimator)
{
    OrientationSettings s = vqfSettings();
    // With its own bias estimation on, VQF could learn the constant rate itself and hide a missing
    // subtraction. With it off, an unsubtracted 0.3 rad/s would turn the result by 0.3 rad, about
    // 17°, in this one second.
    s.vqfSettings.motionBiasEstEnabled = false;
    s.vqfSettings.restBiasEstEnabled = false;
    VersatileFilter filter(s);
    for (int i = 0; i < 100; ++i) {
        imuData data = sample(0.01, {0.0, 0.0, 9.81}, {0.3, 0.0, 0.0});
        data.gyrBias = {0.3, 0.0, 0.0};
        filter.update(data);
    }
    EXPECT_TRUE(quaternionNear(filter.getOrientation(), Quaternion(), 1e-12));
}

TEST(VersatileFilterTest, SetOrientationIsReturnedAfterRunning)
{
    OrientationSettings s = vqfSettings();
    s.useCompass = true;
    VersatileFilter filter(s);
    // Ten seconds of tilted, turning samples with compass move the estimator's internal parts away
    // from their initial values, so setting an orientation must account for all of them.
    for (int i = 0; i < 1000; ++i) {
        filter.update(sampleWithCompass(0.01, {0.3, 0.1, 9.8}, {0.1, 0.2, -0.4}, {0.01, 0.0, 0.02}));
    }
    const Quaternion q(0.5, 0.5, -0.5, 0.5);
    filter.setOrientation(q);
    EXPECT_TRUE(quaternionNear(filter.getOrientation(), q, 1e-12));
}

}  // namespace
}  // namespace tavorin
