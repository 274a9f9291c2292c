/*
 * Runs the Madgwick filter on synthetic samples and compares its orientation with known rotations.
 * The first sample aligns the filter with gravity; later ones integrate the gyroscope less its
 * bias and take a gradient step toward the measured gravity, sized by beta. Many tests therefore
 * begin with a level sample, to separate alignment from correction. With a compass the filter also
 * keeps a reference field, bx horizontal and bz vertical, which the tests recompute from the
 * resulting orientation.
 */
#include "calc/orientation/MadgwickFilter.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "FilterTesting.h"
#include "dll/OrientationSettings.h"
#include "support/LogCapture.h"

namespace tavorin {
namespace {

using test::aboutXDegrees;
using test::aboutZDegrees;
using test::angleBetweenDegrees;
using test::quaternionNear;
using test::sample;
using test::sampleWithCompass;

// A beta of 0 switches the gradient correction off and leaves pure integration; initialYaw is in
// degrees.
OrientationSettings withBeta(double beta, double initialYaw = 0.0)
{
    OrientationSettings s;
    s.madgwickSettings.gainBeta = beta;
    s.initialYaw = initialYaw;
    return s;
}

TEST(MadgwickFilter, LevelAtRestStaysPut)
{
    for (double yaw : {0.0, 30.0}) {
        MadgwickFilter filter(withBeta(0.1, yaw));
        // The initial heading is in place before any sample has arrived.
        EXPECT_TRUE(quaternionNear(filter.getOrientation(), aboutZDegrees(yaw)));
        for (int i = 0; i < 1000; ++i) {
            filter.update(sample(0.005, {0, 0, 9.81}));
        }
        EXPECT_TRUE(quaternionNear(filter.getOrientation(), aboutZDegrees(yaw))) << yaw;
    }
}

TEST(MadgwickFilter, WithoutGainItIntegratesTheGyroscope)
{
    MadgwickFilter filter(withBeta(0.0));
    const double rate = 90.0 * kRadiansPerDegree;
    for (int i = 0; i < 200; ++i) {
        filter.update(sample(0.005, {0, 0, 9.81}, {0, 0, rate}));
    }
    // 90°/s over 200 steps of 5 ms makes 90°. The tolerance is wider than usual to leave room for
    // the error of integrating in finite steps.
    EXPECT_TRUE(quaternionNear(filter.getOrientation(), aboutZDegrees(90), 1e-5));
}

TEST(MadgwickFilter, GyroscopeBiasIsTakenOff)
{
    MadgwickFilter filter(withBeta(0.0));
    for (int i = 0; i < 200; ++i) {
        imuData data = sample(0.005, {0, 0, 9.81}, {0.1, -0.2, 0.3});
        // The bias equals the rate, so the difference is zero and, without gain, the orientation
        // must not move at all.
        data.gyrBias = {0.1, -0.2, 0.3};
        filter.update(data);
    }
    EXPECT_TRUE(quaternionNear(filter.getOrientation(), Quaternion()));
}

TEST(MadgwickFilter, GradientPullsTowardGravityWithoutTurningTheHeading)
{
    MadgwickFilter filter(withBeta(1.0, 40.0));
    const double s30 = std::sin(30.0 * kRadiansPerDegree);
    const double c30 = std::cos(30.0 * kRadiansPerDegree);
    // Aligns the filter level. Had the tilted sample come first, alignment would have jumped
    // straight to 30° and left the gradient nothing to do.
    filter.update(sample(0.005, {0, 0, 9.81}));
    double previous = 30.0;
    // A step of β · dt = 0.005 in the quaternion turns about 0.01 rad, or 0.57°. Forty of them
    // cover about 23° of the 30°, so the target isn't reached and the distance can shrink each
    // time.
    for (int i = 0; i < 40; ++i) {
        filter.update(sample(0.005, {0, 9.81 * s30, 9.81 * c30}));
        const double left = angleBetweenDegrees(filter.getOrientation(),
                                                Quaternion::multiply(aboutZDegrees(40), aboutXDegrees(30)));
        EXPECT_LT(left, previous);
        previous = left;
    }
    // Index 2 of the ZYX angles is the heading in degrees.
    EXPECT_NEAR(filter.getOrientation().toEulerAngles(L"ZYX")[2], 40.0, 1e-6);
}

TEST(MadgwickFilter, TiltedAtRestStaysWithinOneStepOfTheTilt)
{
    MadgwickFilter filter(withBeta(0.1));
    const double s30 = std::sin(30.0 * kRadiansPerDegree);
    const double c30 = std::cos(30.0 * kRadiansPerDegree);
    double lowest = 90.0;
    double highest = 0.0;
    for (int i = 0; i < 40000; ++i) {
        filter.update(sample(0.005, {0, 9.81 * s30, 9.81 * c30}));
        const double tilt = angleBetweenDegrees(filter.getOrientation(), Quaternion());
        lowest = std::min(lowest, tilt);
        highest = std::max(highest, tilt);
    }
    // One step is 0.1 · 0.005 = 0.0005 in the quaternion, about 0.057° of turn. The gradient step
    // may overshoot and swing around the tilt, but by no more than that, hence 30° ± 0.06° over
    // 200 seconds.
    EXPECT_GE(lowest, 29.94);
    EXPECT_LE(highest, 30.06);
}

TEST(MadgwickFilter, CompassOfAvoidedNormResetsTheReference)
{
    // Both a norm that is too large and a norm of zero take this path, and they share the same
    // message.
    const struct {
        Vector3 mag;
        const char* line;
    } cases[] = {
        {{1.5, 0, 0}, "MARG: avoiding high compass norm=1.5, c[1.5,0,0]"},
        {{0, 0, 0}, "MARG: avoiding high compass norm=0, c[0,0,0]"},
    };
    for (const auto& c : cases) {
        MadgwickFilter filter(withBeta(0.1));
        filter.update(sampleWithCompass(0.005, {0, 0, 9.81}, {0.2, 0, -0.4}));
        // The reading has a norm of about 0.447 and is normalised, so the reference starts with
        // length 1.
        ASSERT_NEAR(std::hypot(filter.getBx(), filter.getBz()), 1.0, 1e-12);
        // Created after the good sample, so that the capture holds the lines of the second update
        // alone.
        test::LogCapture log(2);
        filter.update(sampleWithCompass(0.005, {0, 0, 9.81}, c.mag));
        EXPECT_THAT(log.Texts(), ::testing::ElementsAre(c.line));
        // The reference taken from the unnormalised reading at the new q.
        const Quaternion q = filter.getOrientation();
        // q ⊗ m ⊗ q⁻¹ turns the reading from sensor to world axes. For {1.5, 0, 0} on a level
        // sensor the reference gets a bx of 1.5, not 1.
        const Quaternion h = Quaternion::multiply(Quaternion::multiply(q, Quaternion(0, c.mag[0], c.mag[1], c.mag[2])),
                                                  Quaternion::inverse(q));
        EXPECT_NEAR(filter.getBx(), std::hypot(h.x, h.y), 1e-12);
        EXPECT_NEAR(filter.getBz(), h.z, 1e-12);
    }
}

TEST(MadgwickFilter, ZeroCompassLeavesAZeroReference)
{
    MadgwickFilter filter(withBeta(0.1));
    // Here the zero field is the very first reading, so there is no earlier reference; dividing by
    // its norm would leave NaN.
    filter.update(sampleWithCompass(0.005, {0, 0, 9.81}, {0, 0, 0}));
    EXPECT_EQ(filter.getBx(), 0.0);
    EXPECT_EQ(filter.getBz(), 0.0);
}

TEST(MadgwickFilter, CompassReferenceComesFromTheNormalisedReading)
{
    MadgwickFilter filter(withBeta(0.1));
    const Vector3 mag{0.15, 0.1, -0.2};  // norm below 1
    filter.update(sampleWithCompass(0.005, {0, 0.5, 9.8}, mag));
    // Read after the update, because the reference is computed with the corrected orientation and
    // not with the one before it.
    const Quaternion q = filter.getOrientation();
    const double n = std::sqrt(mag[0] * mag[0] + mag[1] * mag[1] + mag[2] * mag[2]);
    const Quaternion h = Quaternion::multiply(
        Quaternion::multiply(q, Quaternion(0, mag[0] / n, mag[1] / n, mag[2] / n)), Quaternion::inverse(q));
    EXPECT_NEAR(filter.getBx(), std::hypot(h.x, h.y), 1e-12);
    EXPECT_NEAR(filter.getBz(), h.z, 1e-12);
    EXPECT_GT(filter.getBx(), 0.0);
}

TEST(MadgwickFilter, SetOrientationStoresUnnormalisedAndUpdateNormalises)
{
    MadgwickFilter filter(withBeta(0.1));
    filter.update(sample(0.005, {0, 0, 9.81}));
    filter.setOrientation(Quaternion(2, 0, 0, 0));
    // A tolerance of 0 asks for the stored values exactly: setOrientation leaves the length at 2
    // until the next update.
    EXPECT_TRUE(quaternionNear(filter.getOrientation(), Quaternion(2, 0, 0, 0), 0.0));
    EXPECT_TRUE(quaternionNear(filter.update(sample(0.005, {0, 0, 9.81})), Quaternion()));
}

TEST(MadgwickFilter, ResetRealignsOnTheNextSample)
{
    MadgwickFilter filter(withBeta(0.1));
    filter.update(sample(0.005, {0, 0, 9.81}));
    // With true the filter forgets its sampling rate and treats the next sample as the first.
    filter.updateParameters(withBeta(0.1), true);
    EXPECT_EQ(filter.getMaxSamplingRate(), 0u);
    // Aligned, then one gradient step of at most β · dt.
    const Quaternion q = filter.update(sample(0.005, {0, 9.81, 0}));
    // That step is about 0.057°. Without the realignment the filter would still be almost 90°
    // away.
    EXPECT_LT(angleBetweenDegrees(q, test::aboutXDegrees(90)), 0.06);
}

}  // namespace
}  // namespace tavorin
