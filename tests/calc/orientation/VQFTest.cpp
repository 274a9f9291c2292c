/*
 * Checks the VQF orientation estimator by feeding it synthetic gyroscope, accelerometer and
 * compass samples and reading back its quaternions, heading offset, bias estimate and detection
 * flags. The first tests compare coefficients, static helpers and parameter defaults with fixed
 * numbers; the later ones run an estimator over many samples and look at exact check values or at
 * physical behaviour such as convergence and rest detection. Each test builds its own estimators,
 * so no state passes from one test to the next. Angular rates go in as rad/s, while the bias and
 * rest settings are in degrees, which is why kRho appears in so many inputs and limits. Where two
 * ways of computing the same thing must agree, results are compared bit for bit instead of within
 * a tolerance.
 */
#include "calc/orientation/vqf.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "dll/OrientationSettings.h"

namespace tavorin {
namespace {

// An absolute bound, so it has to be scaled up wherever the expected value is large.
constexpr double kExact = 1e-12;
// Radians per degree.
constexpr double kRho = 3.141592653589793 / 180.0;

// Wraps the array so that a quaternion can be returned by value. The scalar part comes first: {1,
// 0, 0, 0} is no rotation.
struct Quat {
    double q[4];
};

// The orientation including the compass heading. Without any compass sample the heading offset
// stays zero and this equals the 6D result.
Quat quat9D(const VQF& vqf)
{
    Quat out{};
    vqf.getQuat9D(out.q);
    return out;
}

// The orientation from gyroscope and accelerometer alone, unaffected by compass corrections to the
// heading.
Quat quat6D(const VQF& vqf)
{
    Quat out{};
    vqf.getQuat6D(out.q);
    return out;
}

// Compares component by component, so the sign counts: q and -q describe the same rotation, but
// only one of them passes.
void expectQuatNear(const Quat& actual, const double (&expected)[4], double tolerance)
{
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(actual.q[i], expected[i], tolerance) << "component " << i;
    }
}

// The length comes from expected, so actual must point to at least that many values. The index in
// the message tells which element of a coefficient array is off.
void expectAllNear(const double* actual, const std::vector<double>& expected, double tolerance, const char* what)
{
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_NEAR(actual[i], expected[i], tolerance) << what << "[" << i << "]";
    }
}

// Feeds the same sample n times.
void feed(VQF& vqf, int n, const double (&gyr)[3], const double (&acc)[3], const double* mag = nullptr)
{
    for (int i = 0; i < n; ++i) {
        if (mag != nullptr) {
            vqf.update(gyr, acc, mag);
        } else {
            // Without a compass pointer the two-argument update runs, so the estimator takes no
            // compass step at all, which differs from feeding it a zero field.
            vqf.update(gyr, acc);
        }
    }
}

// Inclination error of a 6D orientation (rad): angle between the sensor's
// estimated vertical and the true one, for a level sensor.
double inclinationError(const VQF& vqf)
{
    const Quat q = quat6D(vqf);
    const double up[3] = {0.0, 0.0, 1.0};
    double rotated[3];
    VQF::quatRotate(q.q, up, rotated);
    // Rounding can push the cosine slightly above 1, where acos would return NaN and make every
    // comparison with the result false.
    return std::acos(std::min(1.0, rotated[2]));
}

// ---- Coefficients ------------------------------------------------------------

TEST(VQFTest, CoefficientsAt100HzMatchTheCheckValues)
{
    const VQF vqf(0.01);
    const VQFCoefficients& c = vqf.getCoeffs();
    // The coefficients have unit gain for a constant input: 4 · 5.537e-6 = 2.2148e-5 equals 1 -
    // 1.9933334 + 0.9933555. A steady acceleration therefore passes through the filter unchanged.
    expectAllNear(c.accLpB, {5.5370883746076812e-06, 1.1074176749215362e-05, 5.5370883746076812e-06}, kExact,
                  "accLpB");
    expectAllNear(c.accLpA, {-1.9933333579016177, 0.99335550625511626}, kExact, "accLpA");
    // 1 - exp(-0.01 / 9), the sampling time over the default tauMag of 9 s.
    EXPECT_NEAR(c.kMag, 0.0011104940557207232, kExact);
    // The bias variances are kept in units of (0.01 °/s)²: biasSigmaInit of 0.5 °/s gives (0.5 ·
    // 100)² = 2500.
    EXPECT_NEAR(c.biasP0, 2500.0, kExact);
    EXPECT_NEAR(c.biasV, 0.01, kExact);
    // The bounds grow with the values to keep the relative precision near 1e-12. With
    // biasSigmaMotion 0.1 the variance is 10² = 100, and 100² / 0.01 + 100 = 1000100.
    EXPECT_NEAR(c.biasMotionW, 1000100.0, kExact * 1e6);
    // The motion weight divided by biasVerticalForgettingFactor: 1000100 / 0.0001. The larger
    // weight makes the bias about the vertical, which gravity cannot show, adapt far more slowly.
    EXPECT_NEAR(c.biasVerticalW, 10001000000.0, kExact * 1e10);
    // With biasSigmaRest 0.03 the variance is 3² = 9, and 9² / 0.01 + 9 = 8109.
    EXPECT_NEAR(c.biasRestW, 8109.0, kExact * 1e4);
    // Both rest filters share restFilterTau and here the same sampling time, so one set of numbers
    // serves the gyroscope and the accelerometer.
    const std::vector<double> restB = {0.00019606587239571601, 0.00039213174479143202, 0.00019606587239571601};
    const std::vector<double> restA = {-1.9600051762777628, 0.96078943976734565};
    expectAllNear(c.restGyrLpB, restB, kExact, "restGyrLpB");
    expectAllNear(c.restAccLpB, restB, kExact, "restAccLpB");
    expectAllNear(c.restGyrLpA, restA, kExact, "restGyrLpA");
    expectAllNear(c.restAccLpA, restA, kExact, "restAccLpA");
    EXPECT_NEAR(c.kMagRef, 0.000499875020830709, kExact);
    expectAllNear(c.magNormDipLpB, {0.016592576612470312, 0.033185153224940624, 0.016592576612470312}, kExact,
                  "magNormDipLpB");
    expectAllNear(c.magNormDipLpA, {-1.6039934602703501, 0.67036376672023124}, kExact, "magNormDipLpA");
}

// Guards the dependence on the sampling time. Against 100 Hz, biasV halves exactly from 0.01 to
// 0.005, while kMag goes from 0.0011105 to 0.0005554, not quite half, because it is an exponential
// gain.
TEST(VQFTest, CoefficientsAt200HzMatchTheCheckValues)
{
    const VQF vqf(0.005);
    const VQFCoefficients& c = vqf.getCoeffs();
    EXPECT_NEAR(c.accLpB[0], 1.3865772858815365e-06, kExact);
    expectAllNear(c.accLpA, {-1.9966666697453823, 0.99667221605452572}, kExact, "accLpA");
    EXPECT_NEAR(c.kMag, 0.00055540126314190807, kExact);
    EXPECT_NEAR(c.biasV, 0.0050000000000000001, kExact);
    EXPECT_NEAR(c.restGyrLpB[0], 4.9504141755878993e-05, kExact);
    EXPECT_NEAR(c.magNormDipLpB[0], 0.004539257994428181, kExact);
    EXPECT_NEAR(c.kMagRef, 0.00024996875260396845, kExact);
}

TEST(VQFTest, FilterCoefficientsPassThroughBelowHalfTheSamplingTime)
{
    struct Case {
        double tau;
        std::vector<double> b;
        std::vector<double> a;
    };
    // With a sampling time of 0.01 s the limit is 0.005 s. A time constant of 0.004 s gives b =
    // {1, 0, 0} and a = {0, 0}, so the output equals the input; 0.005 s itself already gets a real
    // low-pass filter.
    const Case cases[] = {
        {0.004, {1.0, 0.0, 0.0}, {0.0, 0.0}},
        {0.005, {0.80115768082139804, 2 * 0.80115768082139804, 0.80115768082139804},
         {1.562378352573113, 0.64225237071247898}},
    };
    for (const Case& c : cases) {
        double b[3];
        double a[2];
        VQF::filterCoeffs(c.tau, 0.01, b, a);
        expectAllNear(b, c.b, kExact, "b");
        expectAllNear(a, c.a, kExact, "a");
    }
}

// A negative time constant yields gain 0, so the correction has no effect, and zero yields gain 1,
// so the new value is taken over at once. In between the gain is 1 - exp(-Ts / tau).
TEST(VQFTest, GainFromTauSwitchesOffBelowZeroAndPassesAtZero)
{
    EXPECT_EQ(VQF::gainFromTau(-1.0, 0.01), 0.0);
    EXPECT_EQ(VQF::gainFromTau(0.0, 0.01), 1.0);
    EXPECT_NEAR(VQF::gainFromTau(9.0, 0.01), 0.0011104940557207232, kExact);
}

TEST(VQFTest, Matrix3InvTreatsTheDeterminantAsSingularUpToEpsilonInclusive)
{
    struct Case {
        std::vector<double> in;
        bool ok;
        std::vector<double> out;
    };
    // The first matrix has the determinant 1e-6 · 1e-5 · 2e-5 = 2e-16, just under the double
    // epsilon of about 2.2e-16, and so counts as singular though no diagonal entry is zero. The
    // last has determinant 22, and its upper block inverts to {3, -1, -1, 4} / 11.
    const Case cases[] = {
        {{1e-6, 0, 0, 0, 1e-5, 0, 0, 0, 2e-5}, false, {0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {{0, 0, 0, 0, 0, 0, 0, 0, 0}, false, {0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {{2, 0, 0, 0, 2, 0, 0, 0, 2}, true, {0.5, 0, 0, 0, 0.5, 0, 0, 0, 0.5}},
        {{4, 1, 0, 1, 3, 0, 0, 0, 2}, true, {3.0 / 11, -1.0 / 11, 0, -1.0 / 11, 4.0 / 11, 0, 0, 0, 0.5}},
    };
    for (const Case& c : cases) {
        double out[9];
        // Prefilled with a value no case expects, so the zeros demanded for a singular matrix must
        // really have been written by the call.
        std::fill(out, out + 9, 7.0);
        EXPECT_EQ(VQF::matrix3Inv(c.in.data(), out), c.ok);
        expectAllNear(out, c.out, kExact, "inverse");
    }
}

// ---- Parameters and sampling times --------------------------------------------

TEST(VQFTest, ParamsDefaultToThePublishedValuesInOrder)
{
    // The switches are converted to double so that one vector comparison covers all parameters.
    // The order of both lists has to match; a new parameter needs an entry in each.
    const VQFParams p;
    const std::vector<double> actual = {p.tauAcc,
                                        p.tauMag,
                                        double(p.motionBiasEstEnabled),
                                        double(p.restBiasEstEnabled),
                                        double(p.magDistRejectionEnabled),
                                        p.biasSigmaInit,
                                        p.biasForgettingTime,
                                        p.biasClip,
                                        p.biasSigmaMotion,
                                        p.biasVerticalForgettingFactor,
                                        p.biasSigmaRest,
                                        p.restMinTh,
                                        p.restFilterTau,
                                        p.restThGyr,
                                        p.restThAcc,
                                        p.magCurrentTau,
                                        p.magRefTau,
                                        p.magNormTh,
                                        p.magDipTh,
                                        p.magNewTime,
                                        p.magNewFirstTime,
                                        p.magNewMinGyr,
                                        p.magMinUndisturbedTime,
                                        p.magMaxRejectionTime,
                                        p.magRejectionFactor};
    const std::vector<double> expected = {3, 9, 1, 1, 1, 0.5, 100, 2, 0.1, 0.0001, 0.03, 1.5, 0.5,
                                          2, 0.5, 0.05, 20, 0.1, 10, 20, 5, 20, 0.5, 60, 2};
    EXPECT_EQ(actual, expected);
}

// Every number differs from the others and the switches are set against their defaults of true, so
// a numeric field copied to the wrong place or a switch left at its default shows up.
TEST(VQFTest, ParamsTakeEverySettingsFieldOneToOne)
{
    const VQFAlgorithmSettings s(
        L"VQFAlgorithmSettings --tauAcc=1.1 --tauMag=2.2 --motionBiasEstEnabled=false --restBiasEstEnabled=false "
        L"--magDistRejectionEnabled=false --biasSigmaInit=3.3 --biasForgettingTime=4.4 --biasClip=5.5 "
        L"--biasSigmaMotion=6.6 --biasVerticalForgettingFactor=7.7 --biasSigmaRest=8.8 --restMinTh=9.9 "
        L"--restFilterTau=10.1 --restThGyr=11.1 --restThAcc=12.1 --magCurrentTau=13.1 --magRefTau=14.1 "
        L"--magNormTh=15.1 --magDipTh=16.1 --magNewTime=17.1 --magNewFirstTime=18.1 --magNewMinGyr=19.1 "
        L"--magMinUndisturbedTime=20.1 --magMaxRejectionTime=21.1 --magRejectionFactor=22.1");
    const VQFParams p(s);
    EXPECT_FALSE(p.motionBiasEstEnabled);
    EXPECT_FALSE(p.restBiasEstEnabled);
    EXPECT_FALSE(p.magDistRejectionEnabled);
    const std::vector<double> actual = {p.tauAcc,         p.tauMag,          p.biasSigmaInit,
                                        p.biasForgettingTime, p.biasClip,  p.biasSigmaMotion,
                                        p.biasVerticalForgettingFactor, p.biasSigmaRest, p.restMinTh,
                                        p.restFilterTau,  p.restThGyr,       p.restThAcc,
                                        p.magCurrentTau,  p.magRefTau,       p.magNormTh,
                                        p.magDipTh,       p.magNewTime,      p.magNewFirstTime,
                                        p.magNewMinGyr,   p.magMinUndisturbedTime, p.magMaxRejectionTime,
                                        p.magRejectionFactor};
    const std::vector<double> expected = {1.1,  2.2,  3.3,  4.4,  5.5,  6.6,  7.7,  8.8,  9.9,  10.1, 11.1,
                                          12.1, 13.1, 14.1, 15.1, 16.1, 17.1, 18.1, 19.1, 20.1, 21.1, 22.1};
    EXPECT_EQ(actual, expected);
}

TEST(VQFTest, AccelerometerAndCompassSamplingTimesDefaultToTheGyroscopes)
{
    struct Case {
        double gyrTs, accTs, magTs;
        double expected[3];
    };
    // Both -1 and 0 stand for "same as the gyroscope": the last case passes 0 for the compass and
    // gets 0.01, while its explicit accelerometer time of 0.02 is kept.
    const Case cases[] = {{1, -1, -1, {1, 1, 1}}, {0.01, -1, 0.02, {0.01, 0.01, 0.02}}, {0.01, 0.02, 0, {0.01, 0.02, 0.01}}};
    for (const Case& c : cases) {
        const VQF vqf(c.gyrTs, c.accTs, c.magTs);
        EXPECT_EQ(vqf.getCoeffs().gyrTs, c.expected[0]);
        EXPECT_EQ(vqf.getCoeffs().accTs, c.expected[1]);
        EXPECT_EQ(vqf.getCoeffs().magTs, c.expected[2]);
    }
}

TEST(VQFTest, SetSamplingTimeAndSetParamsResetTheState)
{
    const double gyr[3] = {0.1, -0.05, 0.2};
    const double acc[3] = {1.0, 2.0, 9.0};
    const double mag[3] = {10.0, 5.0, -40.0};
    for (int which = 0; which < 2; ++which) {
        VQF vqf(0.01);
        feed(vqf, 500, gyr, acc, mag);
        double bias[3];
        vqf.getBiasEstimate(bias);
        // Makes sure there is something to reset; with a bias still at zero the checks below would
        // prove nothing.
        ASSERT_NE(bias[0], 0.0);
        if (which == 0) {
            vqf.setSamplingTime(0.005);
            EXPECT_EQ(vqf.getCoeffs().gyrTs, 0.005);
        } else {
            VQFParams p;
            p.tauAcc = 1.0;
            vqf.setParams(p);
            EXPECT_EQ(vqf.getParams().tauAcc, 1.0);
        }
        expectQuatNear(quat9D(vqf), {1, 0, 0, 0}, 0.0);
        // The returned uncertainty is back at biasSigmaInit, 0.5 °/s, expressed in rad/s.
        EXPECT_EQ(vqf.getBiasEstimate(bias), 0.5 * kRho);
        expectAllNear(bias, {0, 0, 0}, 0.0, "bias");
        EXPECT_EQ(vqf.getDelta(), 0.0);
        // NaN in the filter state marks a low-pass filter that has not been started, so the next
        // sample initialises it instead of being blended with old data.
        EXPECT_TRUE(std::isnan(vqf.getState().accLpState[0]));
    }
}

// The expected coefficient is computed with tauAcc 1.0 at 0.005 s, so it would differ if the
// constructor kept the default of 3 s or another sampling time. The compass time was not given and
// follows the gyroscope's.
TEST(VQFTest, ConstructorWithParamsUsesThemAndTheSamplingTimes)
{
    VQFParams p;
    p.tauAcc = 1.0;
    const VQF vqf(p, 0.005);
    double b[3];
    double a[2];
    VQF::filterCoeffs(1.0, 0.005, b, a);
    EXPECT_EQ(vqf.getCoeffs().accLpB[0], b[0]);
    EXPECT_EQ(vqf.getCoeffs().magTs, 0.005);
}

// ---- Behaviour check values ----------------------------------------------------

TEST(VQFTest, RestIsFirstReportedAfterThe150thSampleAndTheBiasFollows)
{
    VQF vqf(0.01);
    const double gyr[3] = {0.5 * kRho, 0.0, 0.0};
    const double acc[3] = {0.0, 0.0, 9.81};
    int firstRest = 0;
    for (int n = 1; n <= 300; ++n) {
        vqf.update(gyr, acc);
        if (firstRest == 0 && vqf.getRestDetected()) {
            firstRest = n;
        }
    }
    // restMinTh is 1.5 s, which at 0.01 s per sample is 150 samples. The input is constant, so
    // nothing restarts the count.
    EXPECT_EQ(firstRest, 150);
    double bias[3];
    const double sigma = vqf.getBiasEstimate(bias);
    // By 3 s the estimate has covered about 97.6 % of the 0.5 °/s offset, and the uncertainty has
    // dropped from 0.5 to about 0.073 °/s.
    EXPECT_NEAR(bias[0] / kRho, 0.487761, 5e-7);
    EXPECT_NEAR(sigma / kRho, 0.072857, 5e-7);
}

TEST(VQFTest, FirstCompassSampleSetsTheHeadingAndTheStartUpGainEndsInThe899thUpdate)
{
    VQF vqf(0.01);
    const double gyr[3] = {0.0, 0.0, 0.0};
    const double acc[3] = {0.0, 0.0, 9.81};
    const double mag[3] = {10.0, 10.0, -40.0};
    vqf.update(gyr, acc, mag);
    // The horizontal field (10, 10) lies at 45°, π/4. The very first sample sets the full angle
    // instead of approaching it with the small gain kMag.
    EXPECT_NEAR(vqf.getDelta(), 0.78539816339744828, kExact);
    // One sample is not enough to accept the field as undisturbed, even though it has already set
    // the heading.
    EXPECT_TRUE(vqf.getMagDistDetected());
    int lastNonZero = 1;
    // The gain is read before each update, so the loop ends with n of the update that set it to
    // zero. 899 updates at 0.01 s are almost one tauMag of 9 s; the limit of 1000 only keeps a
    // failure from looping forever.
    for (int n = 2; n <= 1000 && vqf.getState().kMagInit != 0.0; ++n) {
        vqf.update(gyr, acc, mag);
        lastNonZero = n;
    }
    EXPECT_EQ(lastNonZero, 899);
    EXPECT_EQ(vqf.getState().kMagInit, 0.0);
}

TEST(VQFTest, SensorYUpGivesAQuarterTurnAboutXThatTheBiasEstimateMovesSlightly)
{
    VQF vqf(0.01);
    const double gyr[3] = {0.0, 0.0, 0.0};
    const double acc[3] = {0.0, 9.81, 0.0};
    vqf.update(gyr, acc);
    // Turning y onto the vertical is a rotation of 90° about x: cos 45° and sin 45° in the first
    // two components.
    expectQuatNear(quat9D(vqf), {0.70710678118654757, 0.70710678118654746, 0, 0}, kExact);
    feed(vqf, 1000, gyr, acc);
    // The components have moved by about 6e-7, an angle of some 1.7e-6 rad, although the input
    // never changes. The tolerance is far below that shift, so the exact quarter turn would fail
    // here.
    expectQuatNear(quat9D(vqf), {0.70710617416070709, 0.70710738821186703, 0, 0}, kExact);
}

TEST(VQFTest, UpsideDownTakesTheHalfTurnFallbackWithoutNaN)
{
    VQF vqf(0.01);
    const double gyr[3] = {0.0, 0.0, 0.0};
    const double acc[3] = {0.0, 0.0, -9.81};
    vqf.update(gyr, acc);
    // For gravity exactly opposite, the shortest rotation has no unique axis, and the general
    // formula would divide by a scalar part of zero. The half turn about x is the fixed choice,
    // and it has to survive further updates.
    expectQuatNear(quat6D(vqf), {0, 1, 0, 0}, kExact);
    feed(vqf, 500, gyr, acc);
    expectQuatNear(quat6D(vqf), {0, 1, 0, 0}, kExact);
    double bias[3];
    EXPECT_FALSE(std::isnan(vqf.getBiasEstimate(bias)));
    for (double b : bias) {
        EXPECT_FALSE(std::isnan(b));
    }
}

TEST(VQFTest, ZeroAccelerometerAndCompassSamplesAreIgnored)
{
    VQF vqf(0.01);
    const double gyr[3] = {0.0, 0.0, 0.0};
    const double acc[3] = {0.0, 0.0, 9.81};
    const double mag[3] = {10.0, 10.0, -40.0};
    feed(vqf, 10, gyr, acc, mag);
    // A copy, not a reference: the state must be kept as it was before the zero samples. They have
    // no direction to normalise, so using them would bring NaN into the filters.
    const VQFState before = vqf.getState();
    const double zero[3] = {0.0, 0.0, 0.0};
    vqf.updateAcc(zero);
    vqf.updateMag(zero);
    // Comparing bytes demands that the value was not touched at all, where a tolerance would let a
    // small change through.
    EXPECT_EQ(std::memcmp(&before.restT, &vqf.getState().restT, sizeof(double)), 0);
    EXPECT_EQ(vqf.getDelta(), before.delta);
    EXPECT_EQ(std::memcmp(before.accQuat, vqf.getState().accQuat, sizeof before.accQuat), 0);
}

// ---- The added orientation setter ------------------------------------------------

TEST(VQFTest, SetOrientationIsReturnedAndLeavesBiasRestAndReferenceAlone)
{
    // A unit quaternion, 4 · 0.25 = 1, and far from anything the inputs below lead to, so the
    // setter cannot pass by leaving the orientation as it was.
    const double q[4] = {0.5, 0.5, -0.5, 0.5};
    VQF fresh(0.01);
    fresh.setOrientation(q[0], q[1], q[2], q[3]);
    expectQuatNear(quat9D(fresh), {q[0], q[1], q[2], q[3]}, kExact);

    VQF running(0.01);
    const double gyr[3] = {0.01, 0.02, -0.01};
    const double acc[3] = {0.5, 0.3, 9.7};
    const double mag[3] = {10.0, 20.0, -40.0};
    // Ten seconds of samples bring bias, rest and compass state away from their start values
    // before the setter is called.
    feed(running, 1000, gyr, acc, mag);
    const VQFState before = running.getState();
    double biasBefore[3];
    const double sigmaBefore = running.getBiasEstimate(biasBefore);
    running.setOrientation(q[0], q[1], q[2], q[3]);
    expectQuatNear(quat9D(running), {q[0], q[1], q[2], q[3]}, kExact);
    double biasAfter[3];
    EXPECT_EQ(running.getBiasEstimate(biasAfter), sigmaBefore);
    EXPECT_EQ(std::memcmp(biasBefore, biasAfter, sizeof biasBefore), 0);
    // The covariance must stay along with the bias: resetting it would make the estimator trust
    // its learned bias less and change how fast it adapts afterwards.
    EXPECT_EQ(std::memcmp(before.biasP, running.getState().biasP, sizeof before.biasP), 0);
    EXPECT_EQ(running.getRestDetected(), before.restDetected);
    EXPECT_EQ(running.getMagRefNorm(), before.magRefNorm);
    EXPECT_EQ(running.getMagDistDetected(), before.magDistDetected);
}

// ---- Properties of the method ------------------------------------------------------

TEST(VQFTest, ThreeSecondsAtRestDetectRestAndMoveTheBiasTowardTheOffset)
{
    VQF vqf(0.01);
    const double gyr[3] = {0.5 * kRho, 0.0, 0.0};
    const double acc[3] = {0.0, 0.0, 9.81};
    double bias[3];
    // 150 samples are the 1.5 s that rest detection needs, so the second half is where the rest
    // measurements take effect.
    feed(vqf, 150, gyr, acc);
    vqf.getBiasEstimate(bias);
    const double earlier = std::fabs(bias[0] - 0.5 * kRho);
    feed(vqf, 150, gyr, acc);
    EXPECT_TRUE(vqf.getRestDetected());
    vqf.getBiasEstimate(bias);
    // Within 0.05 °/s and closer than halfway through.
    EXPECT_LT(std::fabs(bias[0] - 0.5 * kRho), 0.05 * kRho);
    EXPECT_LT(std::fabs(bias[0] - 0.5 * kRho), earlier);
}

TEST(VQFTest, MotionOrShakingKeepsRestOff)
{
    struct Case {
        const char* name;
        bool squareWave;
    };
    for (const Case c : {Case{"±20 °/s square wave", true}, Case{"accelerometer 9.81 ± 1", false}}) {
        VQF vqf(0.01);
        for (int n = 0; n < 1000; ++n) {
            // The sign flips every 50 samples, or 0.5 s, a third of the 1.5 s of quiet that rest
            // requires. The shaken accelerometer alternates by ±1 at each sample, so its mean
            // stays at 9.81 while every deviation exceeds restThAcc of 0.5.
            const double sign = (n / 50) % 2 == 0 ? 1.0 : -1.0;
            const double gyr[3] = {c.squareWave ? 20.0 * kRho * sign : 0.0, 0.0, 0.0};
            const double acc[3] = {0.0, 0.0, c.squareWave ? 9.81 : 9.81 + (n % 2 == 0 ? 1.0 : -1.0)};
            vqf.update(gyr, acc);
            ASSERT_FALSE(vqf.getRestDetected()) << c.name << " sample " << n;
        }
    }
}

TEST(VQFTest, BiasEstimationLowersTheInclinationErrorOfAConstantOffset)
{
    VQFParams withoutBias;
    // Both estimators have to be off: the sensor lies still, so either one alone would learn the
    // offset.
    withoutBias.motionBiasEstEnabled = false;
    withoutBias.restBiasEstEnabled = false;
    VQF estimating(0.01);
    VQF plain(withoutBias, 0.01);
    const double gyr[3] = {0.5 * kRho, 0.0, 0.0};
    const double acc[3] = {0.0, 0.0, 9.81};
    feed(estimating, 6000, gyr, acc);
    feed(plain, 6000, gyr, acc);
    // The plain filter lags the drift by about offset · tauAcc (1.5°).
    EXPECT_GT(inclinationError(plain), 1.0 * kRho);
    EXPECT_LT(inclinationError(estimating), 0.1 * inclinationError(plain));
}

TEST(VQFTest, ATiltTheGyroscopeMissesConvergesWithTheAccelerometerTimeConstant)
{
    VQF vqf(0.01);
    const double gyr[3] = {0.0, 0.0, 0.0};
    const double level[3] = {0.0, 0.0, 9.81};
    const double tilt = 30.0 * kRho;
    // Gravity seen by a sensor turned 30° about x.
    const double tilted[3] = {0.0, 9.81 * std::sin(tilt), 9.81 * std::cos(tilt)};
    feed(vqf, 500, gyr, level);
    // Rotates the measured gravity into the estimator's earth frame, where it should point
    // straight up; the remaining angle is the error. Gravity has length 9.81, so it is normalised
    // before its z component can serve as a cosine.
    auto errorToTilt = [&] {
        const Quat q = quat6D(vqf);
        double up[3];
        VQF::quatRotate(q.q, tilted, up);
        VQF::normalize(up, 3);
        return std::acos(std::min(1.0, up[2]));
    };
    // The gyroscope reports no turn, so only the slow accelerometer correction can close the 30°.
    // The checks fall at 3, 10 and 30 s after the tilt, with tauAcc at 3 s.
    feed(vqf, 300, gyr, tilted);
    const double after3s = errorToTilt();
    feed(vqf, 700, gyr, tilted);
    const double after10s = errorToTilt();
    feed(vqf, 2000, gyr, tilted);
    const double after30s = errorToTilt();
    EXPECT_LT(after10s, after3s);
    EXPECT_LT(after30s, 1.0 * kRho);
    EXPECT_GT(after3s, 1.0 * kRho);
}

TEST(VQFTest, WithoutRejectionASteadyFieldSettlesTheHeadingAndFollowsAQuarterTurn)
{
    VQFParams p;
    // Without rejection the heading follows the field at the pace of tauMag alone, which makes the
    // settling time predictable: 90° · exp(-100 / 9) leaves about 0.0013°.
    p.magDistRejectionEnabled = false;
    VQF vqf(p, 0.01);
    const double gyr[3] = {0.0, 0.0, 0.0};
    const double acc[3] = {0.0, 0.0, 9.81};
    const double east[3] = {20.0, 0.0, 0.0};
    const double north[3] = {0.0, 20.0, 0.0};
    feed(vqf, 10000, gyr, acc, east);
    const double settled = vqf.getDelta();
    feed(vqf, 100, gyr, acc, east);
    EXPECT_NEAR(vqf.getDelta(), settled, 1e-9);
    feed(vqf, 10000, gyr, acc, north);
    // 100 s is over eleven time constants of 9 s: within 0.01°.
    EXPECT_NEAR(std::fabs(vqf.getDelta() - settled), 90.0 * kRho, 0.01 * kRho);
}

// A few seconds of varied input: turning, tilting and a field.
struct Inputs {
    std::vector<double> gyr, acc, mag;
};

// Computed from the index alone, so every estimator fed from one result sees identical bits and
// the comparisons can be exact.
Inputs variedInputs(std::size_t n)
{
    Inputs in;
    for (std::size_t i = 0; i < n; ++i) {
        const double t = 0.01 * static_cast<double>(i);
        in.gyr.insert(in.gyr.end(), {0.3 * std::sin(t), 0.2 * std::cos(2 * t), 0.5});
        in.acc.insert(in.acc.end(), {1.0 * std::sin(t), 0.5, 9.7});
        in.mag.insert(in.mag.end(), {20.0 * std::cos(t), 20.0 * std::sin(t), -40.0});
    }
    return in;
}

TEST(VQFTest, CombinedUpdateEqualsTheThreeSteps)
{
    const Inputs in = variedInputs(800);
    VQF combined(0.01);
    VQF stepped(0.01);
    for (std::size_t i = 0; i < 800; ++i) {
        combined.update(&in.gyr[3 * i], &in.acc[3 * i], &in.mag[3 * i]);
        // The order matters: each step works on the state the previous one left, so the combined
        // update must run gyroscope, accelerometer, compass in this sequence to agree bit for bit.
        stepped.updateGyr(&in.gyr[3 * i]);
        stepped.updateAcc(&in.acc[3 * i]);
        stepped.updateMag(&in.mag[3 * i]);
    }
    // The temporaries returned by quat9D live until the end of the full expression, so their
    // arrays are still valid while memcmp reads them.
    EXPECT_EQ(std::memcmp(quat9D(combined).q, quat9D(stepped).q, 4 * sizeof(double)), 0);
    EXPECT_EQ(combined.getDelta(), stepped.getDelta());
}

TEST(VQFTest, BatchUpdateEqualsSingleUpdates)
{
    constexpr std::size_t n = 600;
    const Inputs in = variedInputs(n);
    for (const bool withCompass : {true, false}) {
        VQF batch(0.01);
        VQF single(0.01);
        std::vector<double> out6(4 * n), out9(4 * n), delta(n), bias(3 * n), sigma(n);
        // Plain arrays, because std::vector<bool> packs its elements and has no bool pointer to
        // hand to updateBatch.
        std::unique_ptr<bool[]> rest(new bool[n]);
        std::unique_ptr<bool[]> dist(new bool[n]);
        // A null compass pointer must behave like the two-argument update for the whole batch,
        // which the second pass of the loop checks.
        batch.updateBatch(in.gyr.data(), in.acc.data(), withCompass ? in.mag.data() : nullptr, n, out6.data(),
                          out9.data(), delta.data(), bias.data(), sigma.data(), rest.get(), dist.get());
        for (std::size_t i = 0; i < n; ++i) {
            if (withCompass) {
                single.update(&in.gyr[3 * i], &in.acc[3 * i], &in.mag[3 * i]);
            } else {
                single.update(&in.gyr[3 * i], &in.acc[3 * i]);
            }
            double b[3];
            ASSERT_EQ(single.getBiasEstimate(b), sigma[i]);
            ASSERT_EQ(std::memcmp(b, &bias[3 * i], sizeof b), 0);
            ASSERT_EQ(std::memcmp(quat6D(single).q, &out6[4 * i], 4 * sizeof(double)), 0);
            ASSERT_EQ(std::memcmp(quat9D(single).q, &out9[4 * i], 4 * sizeof(double)), 0);
            ASSERT_EQ(single.getDelta(), delta[i]);
            ASSERT_EQ(single.getRestDetected(), rest[i]);
            ASSERT_EQ(single.getMagDistDetected(), dist[i]);
        }
    }
}

TEST(VQFTest, ChangingTauAccKeepsTheFilteredAccelerationContinuous)
{
    VQF vqf(0.01);
    const double gyr[3] = {0.0, 0.0, 0.0};
    const double acc[3] = {0.3, 0.2, 9.8};
    feed(vqf, 400, gyr, acc);
    const Quat before = quat6D(vqf);
    // The stored filter state belongs to the old coefficients. Used unchanged with the new ones it
    // would make the filtered acceleration jump and tip the orientation.
    vqf.setTauAcc(1.0);
    EXPECT_EQ(vqf.getParams().tauAcc, 1.0);
    vqf.update(gyr, acc);
    // A resting filter stays at rest: the state follows the new coefficients.
    expectQuatNear(quat6D(vqf), {before.q[0], before.q[1], before.q[2], before.q[3]}, 1e-6);
}

}  // namespace
}  // namespace tavorin
