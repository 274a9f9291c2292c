/*
 * Checks a complementary orientation filter in two layers: first the filter and its quaternion
 * scaling helper alone, then the ValentiFilter wrapper, which takes whole sample records. The
 * direct tests mostly run a single call and pin the gains, their scaling by the sample interval
 * and inputs where the geometry has no unique answer. The wrapper tests need a history: the first
 * sample aligns the orientation, later ones integrate the rate and correct the tilt, and a reset
 * makes the next sample align again. The tests share no state, since filters are built inside the
 * test that uses them.
 */
#include "calc/orientation/ValentiFilter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "FilterTesting.h"
#include "calc/orientation/ComplementaryFilter.h"
#include "dll/OrientationSettings.h"

namespace tavorin {
namespace {

using imu_tools::ComplementaryFilter;
using test::aboutXDegrees;
using test::aboutZDegrees;
using test::isFiniteUnit;
using test::kGravity;
using test::quaternionNear;
using test::sample;

Quaternion orientationOf(const ComplementaryFilter& filter)
{
    Quaternion q;
    filter.getOrientation(q.w, q.x, q.y, q.z);
    return q;
}

TEST(ComplementaryFilter, OrientationRoundTripsThroughTheStoredInverse)
{
    // The last case is not a unit quaternion: its length is √(4 + 1 + 0.0625 + 9) = 3.75. With a
    // tolerance of 0.0, inverting on the way in and out must neither normalise nor round it.
    const Quaternion cases[] = {Quaternion(), Quaternion(0.5, 0.5, -0.5, 0.5), Quaternion(2, -1, 0.25, 3)};
    for (const Quaternion& q : cases) {
        ComplementaryFilter filter;
        filter.setOrientation(q.w, q.x, q.y, q.z);
        EXPECT_TRUE(quaternionNear(orientationOf(filter), q, 0.0));
    }
}

TEST(ComplementaryFilter, AdaptiveGainFallsWithTheGravityError)
{
    // A deviation of 5 % or 15 % counts the same above and below gravity: the first keeps the full
    // gain, the second halves it. At 25 % nothing is left, and a zero reading is 100 % off.
    const struct {
        double magnitude;
        double factor;
    } cases[] = {
        {1.05 * kGravity, 1.0}, {0.95 * kGravity, 1.0}, {1.15 * kGravity, 0.5},
        {0.85 * kGravity, 0.5}, {1.25 * kGravity, 0.0}, {0.0, 0.0},
    };
    ComplementaryFilter filter;
    filter.setAccMagnitude(kGravity);
    for (const auto& c : cases) {
        // Three equal axes of magnitude/√3 form a vector of length √(3a²) = magnitude, so the
        // length alone decides the factor.
        const double a = c.magnitude / std::sqrt(3.0);
        EXPECT_NEAR(filter.getAdaptiveGain(1.0, a, a, a), c.factor, 1e-12) << c.magnitude;
        // The factor multiplies the gain passed in: 0.25 at 15 % deviation becomes 0.125.
        EXPECT_NEAR(filter.getAdaptiveGain(0.25, a, a, a), 0.25 * c.factor, 1e-12) << c.magnitude;
    }
    // No gravity estimate yet: no accelerometer weight rather than a NaN.
    filter.setAccMagnitude(0.0);
    // An error relative to a zero magnitude would be 0/0 here and 9.81/0 in the next call.
    EXPECT_EQ(filter.getAdaptiveGain(1.0, 0, 0, 0), 0.0);
    EXPECT_EQ(filter.getAdaptiveGain(1.0, 0, 0, 9.81), 0.0);
}

TEST(ComplementaryFilter, GainsOutsideZeroToOneAreRefused)
{
    // NaN fails every ordered comparison, so a check that merely looks for values below 0 or above
    // 1 would let it through. Both ends of the range are valid gains.
    const struct {
        double gain;
        bool accepted;
    } cases[] = {{1.5, false}, {-0.1, false}, {std::nan(""), false}, {0.0, true}, {1.0, true}, {0.3, true}};
    for (const auto& c : cases) {
        ComplementaryFilter filter;
        EXPECT_EQ(filter.setGainAcc(c.gain), c.accepted) << c.gain;
        EXPECT_EQ(filter.setGainMag(c.gain), c.accepted) << c.gain;
        // The filter is new for each case, so a refused gain leaves the default of 0.01 in place.
        EXPECT_EQ(filter.getGainAcc(), c.accepted ? c.gain : 0.01) << c.gain;
        EXPECT_EQ(filter.getGainMag(), c.accepted ? c.gain : 0.01) << c.gain;
    }
}

TEST(ScaleQuaternion, GainIsDefinedFor200HzAndClampedToOne)
{
    // The effective gain is gain · dt · 200, held between 0 and 1. Thus 0.01 s doubles 0.0005 to
    // 0.001, 60 s would give 6 and becomes 1, and a negative interval gives 0 instead of a turn
    // the wrong way.
    const struct {
        double gain;
        double dt;
        double effective;
    } cases[] = {
        {0.0005, 0.005, 0.0005}, {0.0005, 0.01, 0.001}, {0.0005, 0.0025, 0.00025},
        {0.0005, 60.0, 1.0},     {0.0005, -1.0, 0.0},
    };
    for (const auto& c : cases) {
        // A half turn scaled linearly: (1 − g′, g′, 0, 0), normalised.
        double q0 = 0.0;
        double q1 = 1.0;
        double q2 = 0.0;
        double q3 = 0.0;
        imu_tools::scaleQuaternion(c.gain, c.dt, q0, q1, q2, q3);
        // Normalising divides q0 and q1 by the same length, which cancels in this ratio and leaves
        // g′ / (1 − g′ + g′) = g′.
        EXPECT_NEAR(q1 / (q0 + q1), c.effective, 1e-12) << c.dt;
        EXPECT_NEAR(q0 * q0 + q1 * q1, 1.0, 1e-12);
    }
}

TEST(ScaleQuaternion, NegativeScalarPartIsInterpolatedOnTheSphere)
{
    // Half way from the identity toward a 240° turn about x is a 120° turn.
    const double angle = 240.0 * kRadiansPerDegree;
    // The scalar part is cos 120° = −0.5. Since q and −q are the same rotation, flipping the sign
    // would take the short way round, −120°, and halve it to −60°.
    double q0 = std::cos(angle / 2);
    double q1 = std::sin(angle / 2);
    double q2 = 0.0;
    double q3 = 0.0;
    // At 0.005 s the gain applies unscaled, so 0.5 means exactly half way.
    imu_tools::scaleQuaternion(0.5, 0.005, q0, q1, q2, q3);
    EXPECT_TRUE(quaternionNear(Quaternion(q0, q1, q2, q3), aboutXDegrees(120)));
}

TEST(ComplementaryFilter, AccelerometerCorrectionOfOppositeGravityIsAHalfTurn)
{
    ComplementaryFilter filter;
    double d[4] = {};
    // Measured and predicted gravity are exactly opposite, so any horizontal axis would serve for
    // the half turn, and a formula dividing by √((gz + 1) / 2) would divide by zero at gz = −1.
    // The expected result fixes the axis to x.
    filter.getAccCorrection(0, 0, -9.81, 1, 0, 0, 0, d[0], d[1], d[2], d[3]);
    EXPECT_TRUE(quaternionNear(Quaternion(d[0], d[1], d[2], d[3]), Quaternion(0, 1, 0, 0)));
}

TEST(ComplementaryFilter, EveryStepGivesAFiniteUnitQuaternion)
{
    const struct {
        const char* name;
        Vector3 acc;
        Vector3 mag;
        bool useMag;
    } cases[] = {
        {"gravity opposite to the predicted one", {0, 0, -9.81}, {}, false},
        {"compass along the vertical", {0, 0, 9.81}, {0, 0, -0.5}, true},
        {"compass half a turn off", {0, 0, 9.81}, {-0.2, 0, -0.4}, true},
        {"no accelerometer", {0, 0, 0}, {0.2, 0, -0.4}, true},
    };
    for (const auto& c : cases) {
        ComplementaryFilter filter;
        ASSERT_TRUE(filter.setGainAcc(0.5));
        ASSERT_TRUE(filter.setGainMag(0.5));
        // Without the adaptive factor the gain of 0.5 is not reduced by the size of the
        // accelerometer reading.
        filter.setDoAdaptiveGain(false);
        filter.update(c.acc[0], c.acc[1], c.acc[2], 0.1, -0.2, 0.3, c.mag[0], c.mag[1], c.mag[2], c.useMag, 0.005);
        EXPECT_TRUE(isFiniteUnit(orientationOf(filter))) << c.name;
    }
}

TEST(ComplementaryFilter, VerticalCompassIsSkipped)
{
    ComplementaryFilter with;
    ComplementaryFilter without;
    // A field along the vertical has no horizontal part and so no heading. Both filters get the
    // same motion, and the zero tolerance demands that the compass reading change nothing at all.
    with.update(0, 0, 9.81, 0, 0, 0, 0, 0, -0.5, true, 0.005);
    without.update(0, 0, 9.81, 0, 0, 0, 0, 0, 0, false, 0.005);
    EXPECT_TRUE(quaternionNear(orientationOf(with), orientationOf(without), 0.0));
}

TEST(ComplementaryFilter, CompassTurnsTheHeadingTowardTheField)
{
    // Field toward the world's +y seen from a level sensor at heading 0: the
    // sensor is at -90°, and a full-gain correction takes it there.
    ComplementaryFilter filter;
    // A gain of 1 at 0.005 s stays 1 after scaling, so one step removes the whole heading error.
    ASSERT_TRUE(filter.setGainMag(1.0));
    filter.update(0, 0, 9.81, 0, 0, 0, 0, 0.2, -0.4, true, 0.005);
    EXPECT_TRUE(quaternionNear(orientationOf(filter), aboutZDegrees(-90)));
}

TEST(ComplementaryFilter, LongGapTurnsNoFurtherThanTheMeasuredGravity)
{
    const double s30 = std::sin(30.0 * kRadiansPerDegree);
    const double c30 = std::cos(30.0 * kRadiansPerDegree);
    ComplementaryFilter filter;
    ASSERT_TRUE(filter.setGainAcc(0.0005));
    // The scaled gain is 0.0005 · 60 · 200 = 6. Without the limit of 1 the correction would
    // overshoot the measured tilt of 30°.
    filter.update(0, 9.81 * s30, 9.81 * c30, 0, 0, 0, 0, 0, 0, false, 60.0);
    EXPECT_TRUE(quaternionNear(orientationOf(filter), aboutXDegrees(30)));
}

TEST(ValentiFilter, StartsAtTheInitialHeadingAndAlignsOnTheFirstSample)
{
    OrientationSettings s;
    s.initialYaw = 30.0;
    ValentiFilter filter(s);
    EXPECT_TRUE(quaternionNear(filter.getOrientation(), aboutZDegrees(30)));
    // Level: the alignment keeps the heading; the step corrects nothing.
    EXPECT_TRUE(quaternionNear(filter.update(sample(0.005, {0, 0, 9.81})), aboutZDegrees(30)));
    // The rate comes from the sample's interval: 1 / 0.005 s = 200 Hz.
    EXPECT_EQ(filter.getMaxSamplingRate(), 200u);
}

TEST(ValentiFilter, WithoutCompassTheHeadingFollowsTheGyroscope)
{
    const double rate = 90.0 * kRadiansPerDegree;
    ValentiFilter filter{OrientationSettings()};
    double expectedYaw = 0.0;
    for (int i = 0; i < 200; ++i) {
        filter.update(sample(0.005, {0, 0, 9.81}, {0, 0, rate}));
        // The first sample aligns, then every step turns by the normalised
        // first-order increment.
        expectedYaw += 2.0 * std::atan(rate * 0.005 / 2.0);
    }
    // The first-order increment turns by 2·atan(0.003927) per step, slightly less than the true
    // 0.45°. Over 200 steps that leaves the heading about 8e-6 rad short of 90°, which a tolerance
    // of 1e-9 can tell apart.
    EXPECT_TRUE(quaternionNear(filter.getOrientation(), rotationAboutVertical(expectedYaw), 1e-9));
}

TEST(ValentiFilter, RateMinusBiasAndTheRecordsGravityDriveTheStep)
{
    const double s30 = std::sin(30.0 * kRadiansPerDegree);
    const double c30 = std::cos(30.0 * kRadiansPerDegree);
    OrientationSettings s;
    s.valentiSettings.accelGain = 0.5;
    s.valentiSettings.enableAdaptiveGain = true;
    const struct {
        double gravity;
        bool corrected;
    } cases[] = {{9.81, true}, {2 * 9.81, false}};
    // The reading has length 9.81. Against a gravity of 9.81 it gets the full gain; against 19.62
    // it is 50 % off and gets none.
    for (const auto& c : cases) {
        ValentiFilter filter(s);
        // This level sample uses up the alignment, so the tilted one has to go through the
        // correction step.
        filter.update(sample(0.005, {0, 0, 9.81}));
        // The gyroscope reads only its bias: no turn from it.
        imuData tilted = sample(0.005, {0, 9.81 * s30, 9.81 * c30}, {0.01, 0.02, 0.03});
        tilted.gyrBias = {0.01, 0.02, 0.03};
        tilted.gravity = c.gravity;
        const Quaternion q = filter.update(tilted);
        EXPECT_EQ(quaternionNear(q, Quaternion()), !c.corrected) << c.gravity;
        // Half of the 30° tilt is corrected in one step, which gives q.x = sin 7.5° ≈ 0.13.
        EXPECT_EQ(q.x > 0.1, c.corrected) << c.gravity;
    }
}

TEST(ValentiFilter, ParametersKeepGainsOutsideZeroToOneAndResetRealigns)
{
    OrientationSettings s;
    ValentiFilter filter(s);
    // An unusable gain does not block the others: the accelerometer keeps its earlier 0.0005,
    // while the compass gain and the adaptive switch are taken over at once, without a reset.
    s.valentiSettings.accelGain = 1.5;
    s.valentiSettings.compassGain = 0.2;
    s.valentiSettings.enableAdaptiveGain = false;
    filter.update(sample(0.005, {0, 0, 9.81}));
    filter.updateParameters(s, false);
    EXPECT_EQ(filter.getFilter().getGainAcc(), 0.0005);
    EXPECT_EQ(filter.getFilter().getGainMag(), 0.2);
    EXPECT_FALSE(filter.getFilter().getDoAdaptiveGain());
    EXPECT_EQ(filter.getMaxSamplingRate(), 200u);

    // A reset also forgets the sampling rate, which reads 0 until another sample arrives. Gravity
    // along y then means a quarter turn about x; a mere correction with a gain of 0.0005 would
    // hardly leave the level orientation.
    filter.updateParameters(s, true);
    EXPECT_EQ(filter.getMaxSamplingRate(), 0u);
    // The next sample re-aligns at once onto the measured gravity.
    EXPECT_TRUE(quaternionNear(filter.update(sample(0.005, {0, 9.81, 0})), Quaternion(std::sqrt(0.5), std::sqrt(0.5), 0, 0), 1e-9));
}

}  // namespace
}  // namespace tavorin
