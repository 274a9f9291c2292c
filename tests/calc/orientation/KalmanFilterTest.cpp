/*
 * Tests the seven-state EKF3D on its own first, then the KalmanFilter that drives it. The state
 * holds the quaternion in entries 0 to 3 and the gyroscope bias in 4 to 6; predict advances it by
 * a rate, and update then corrects it with the accelerometer and, if flagged, the compass. The
 * filter tests look at the inner EKF through getEKF to see which noises were chosen from settings,
 * sampling rate and recent acceleration. One of them runs a second EKF alongside and compares the
 * states.
 */
#include "calc/orientation/KalmanFilter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "FilterTesting.h"
#include "calc/orientation/EKF3D.h"
#include "dll/OrientationSettings.h"

namespace tavorin {
namespace {

using test::quaternionNear;
using test::sample;
using test::sampleWithCompass;

// The noise value the filter uses to give the accelerometer no weight. Sums and products with it
// can overflow, which is why several tests check that the state stays finite.
constexpr double kLargest = std::numeric_limits<double>::max();

Quaternion quaternionOf(const EKF3D& ekf)
{
    Quaternion q;
    ekf.getQuaternion(q.w, q.x, q.y, q.z);
    return q;
}

// Reads the state after predict and before the correction of update, so a test can tell the two
// steps apart.
Quaternion predictedQuaternionOf(const EKF3D& ekf)
{
    const EKF3D::State& s = ekf.getPredictedState();
    return Quaternion(s[0], s[1], s[2], s[3]);
}

// Matrices are stored row by row. With transposed set, m[j * 3 + i] is read instead, which for a
// rotation is the inverse: sensor to world if m is world to sensor.
EKF3D::Vector3 times(const EKF3D::Matrix3& m, const EKF3D::Vector3& v, bool transposed = false)
{
    EKF3D::Vector3 r{};
    for (std::size_t i = 0; i < 3; ++i) {
        for (std::size_t j = 0; j < 3; ++j) {
            r[i] += (transposed ? m[j * 3 + i] : m[i * 3 + j]) * v[j];
        }
    }
    return r;
}

EKF3D::Matrix3 rotationOf(const Quaternion& q)
{
    EKF3D::Matrix3 m{};
    EKF3D::getRotMat({q.w, q.x, q.y, q.z}, m);
    return m;
}

TEST(EKF3D, EulerAnglesComeBackNegated)
{
    // The yaws of 2.0 and −3.0 lie beyond ±90°, so a result folded into a half circle would fail.
    const struct {
        double roll, pitch, yaw;
    } cases[] = {{0.1, 0.2, 0.3}, {-0.5, 0.4, 2.0}, {1.0, -1.2, -3.0}};
    for (const auto& c : cases) {
        EKF3D ekf;
        ekf.setOrientation(c.roll, c.pitch, c.yaw);
        double roll = 0.0;
        double pitch = 0.0;
        double yaw = 0.0;
        ekf.getEulerAngles(roll, pitch, yaw);
        EXPECT_NEAR(roll, -c.roll, 1e-12);
        EXPECT_NEAR(pitch, -c.pitch, 1e-12);
        EXPECT_NEAR(yaw, -c.yaw, 1e-12);
    }
}

TEST(EKF3D, RotationMatrixTakesWorldVectorsIntoTheSensor)
{
    // 90° about z: the world's x axis is the sensor's −y.
    const EKF3D::Matrix3 m = rotationOf(test::aboutZDegrees(90));
    const EKF3D::Vector3 r = times(m, {1, 0, 0});
    EXPECT_NEAR(r[0], 0.0, 1e-12);
    EXPECT_NEAR(r[1], -1.0, 1e-12);
    EXPECT_NEAR(r[2], 0.0, 1e-12);
}

TEST(EKF3D, JacobianIsTheDerivativeAtTheSavedState)
{
    const Quaternion q = Quaternion::normalize(Quaternion(0.8, -0.3, 0.4, 0.2));
    const EKF3D::Vector3 vectors[] = {{0, 0, 1}, {0, 1, 0}, {0.3, -0.7, 0.2}};
    EKF3D ekf;
    ekf.setOrientation(q.w, q.x, q.y, q.z);
    // The high rate moves the predicted state well away from q, by about 0.037 rad. A Jacobian
    // taken at the predicted state would therefore miss the 1e-8 tolerance.
    ekf.predict(true, 1.0, 2.0, -3.0, 0.01);  // saves q, then moves on
    const double step = 1e-6;
    for (const auto& v : vectors) {
        EKF3D::Matrix3x4 j{};
        ekf.getJacobianMatrix(v, j);
        for (std::size_t column = 0; column < 4; ++column) {
            EKF3D::Vector4 plus{q.w, q.x, q.y, q.z};
            EKF3D::Vector4 minus = plus;
            // One component at a time is shifted without normalising again, since the Jacobian
            // treats the four components as independent.
            plus[column] += step;
            minus[column] -= step;
            EKF3D::Matrix3 mPlus{};
            EKF3D::Matrix3 mMinus{};
            EKF3D::getRotMat(plus, mPlus);
            EKF3D::getRotMat(minus, mMinus);
            const EKF3D::Vector3 a = times(mPlus, v);
            const EKF3D::Vector3 b = times(mMinus, v);
            for (std::size_t row = 0; row < 3; ++row) {
                // A central difference. Rounding of about 1e-16 divided by 2e-6 leaves an error
                // near 1e-10, well inside the tolerance.
                EXPECT_NEAR(j[row * 4 + column], (a[row] - b[row]) / (2 * step), 1e-8) << row << "," << column;
            }
        }
    }
}

TEST(EKF3D, ZeroRateAndZeroBiasPredictNoTurn)
{
    const Quaternion q = Quaternion::normalize(Quaternion(0.8, -0.3, 0.4, 0.2));
    for (bool compass : {false, true}) {
        EKF3D ekf;
        ekf.setOrientation(q.w, q.x, q.y, q.z);
        ekf.predict(compass, 0, 0, 0, 0.005);
        EXPECT_TRUE(quaternionNear(predictedQuaternionOf(ekf), q));
    }
}

TEST(EKF3D, VerticalFieldGivesAZeroCompassMeasurement)
{
    // Orientations where the vertical survives the round trip exactly: any
    // rounding residue would be normalised like a horizontal field.
    const Quaternion orientations[] = {Quaternion(), test::aboutXDegrees(30), test::aboutZDegrees(90)};
    for (const Quaternion& q : orientations) {
        const EKF3D::Matrix3 m = rotationOf(q);
        // The world vertical as the sensor sees it.
        const EKF3D::Vector3 reading = times(m, {0, 0, -0.4});
        EXPECT_EQ(EKF3D::compassMeasurement(m, reading), (EKF3D::Vector3{0, 0, 0}));
        // A horizontal field toward the world's y axis comes back unit length.
        const EKF3D::Vector3 y = EKF3D::compassMeasurement(m, times(m, {0, 0.3, -0.4}));
        // Of the field (0, 0.3, −0.4) the vertical part is dropped and the 0.3 scaled to 1; the
        // resulting world y axis is then expressed in the sensor frame.
        const EKF3D::Vector3 expected = times(m, {0, 1, 0});
        for (std::size_t i = 0; i < 3; ++i) {
            EXPECT_NEAR(y[i], expected[i], 1e-12);
        }
    }
}

TEST(EKF3D, WithoutCompassTheBiasGainsNoVerticalComponent)
{
    EKF3D ekf;
    ekf.setOrientation(0.9, 0.2, -0.3, 0.1);
    for (int i = 0; i < 100; ++i) {
        // Has to be read before predict: the correction is linearised at the orientation saved
        // there, so the bias must be turned to world axes with that one.
        const Quaternion before = quaternionOf(ekf);
        const double t = i * 0.005;
        ekf.predict(false, 0.3 * std::sin(t), 0.2, 0.5 * std::cos(3 * t), 0.005);
        ekf.update(false, 1.0, 2.0 + std::sin(t), 9.0, 0, 0, 0);
        const EKF3D::State& s = ekf.getState();
        const EKF3D::Vector3 world = times(rotationOf(before), {s[4], s[5], s[6]}, /*transposed=*/true);
        // Gravity says nothing about a turn around the vertical, so without a compass no bias may
        // be learned along that axis.
        EXPECT_NEAR(world[2], 0.0, 1e-12) << "step " << i;
    }
    const EKF3D::State& s = ekf.getState();
    // Without this, a filter that never touched the bias would pass the loop above.
    EXPECT_GT(std::fabs(s[4]) + std::fabs(s[5]) + std::fabs(s[6]), 1e-6);  // it does learn a bias
}

TEST(EKF3D, UnweightedAccelerometerLeavesAFiniteState)
{
    for (bool compass : {false, true}) {
        EKF3D ekf;
        ekf.setAccNoise(kLargest);
        ekf.predict(compass, 0.1, -0.2, 0.3, 0.005);
        ekf.update(compass, 0, 15, 20, 0.2, 0.1, -0.4);
        for (double v : ekf.getState()) {
            EXPECT_TRUE(std::isfinite(v)) << compass;
        }
        // With no compass nothing is left to correct the prediction. With one, the compass may
        // still move the orientation, so that case is checked for finite values alone.
        if (!compass) {
            EXPECT_TRUE(quaternionNear(quaternionOf(ekf), predictedQuaternionOf(ekf)));
        }
    }
}

TEST(EKF3D, SingularInnovationSkipsTheUpdate)
{
    EKF3D ekf;
    // With both noises at zero nothing is added to the diagonal of the innovation covariance,
    // which then can't be inverted.
    ekf.setAccNoise(0.0);
    ekf.setCompassNoise(0.0);
    ekf.predict(true, 0.1, -0.2, 0.3, 0.005);
    ekf.update(true, 0, 0.5, 9.8, 0.2, 0.1, -0.4);
    // Exact equality: a skipped update passes the prediction on unchanged, with no partial
    // correction.
    EXPECT_EQ(ekf.getState(), ekf.getPredictedState());
}

TEST(EKF3D, AccelerometerPullsTowardGravity)
{
    // Level start, gravity measured 30° about x: the tilt moves that way.
    EKF3D ekf;
    // The reading (0, 0.5, 0.866) has length 1 and not 9.81, since its direction is what matters
    // here.
    const double s30 = std::sin(30.0 * kRadiansPerDegree);
    const double c30 = std::cos(30.0 * kRadiansPerDegree);
    for (int i = 0; i < 200; ++i) {
        ekf.predict(false, 0, 0, 0, 0.005);
        ekf.update(false, 0, s30, c30, 0, 0, 0);
    }
    EXPECT_TRUE(quaternionNear(quaternionOf(ekf), test::aboutXDegrees(30), 1e-3));
}

OrientationSettings kalmanSettings(bool adjust = true)
{
    // The settings keep their defaults apart from these two fields; the noise figures expected in
    // the tests below follow from those defaults.
    OrientationSettings s;
    s.algorithm = 2;
    s.kalmanSettings.adjustToSamplingRate = adjust;
    return s;
}

TEST(KalmanFilter, FirstSampleSetsTheRateScaledNoisesAndAligns)
{
    const double gyro = 0.0038 * kRadiansPerDegree;
    const struct {
        bool adjust;
        // Noises are squared settings, multiplied by the rate when adjusted: 0.07² = 0.0049 and
        // 0.0049 · 200 = 0.98 for the accelerometer, 0.00042025 · 200 = 0.08405 for the compass.
        double acc, compass, gyro;
    } cases[] = {
        {true, 0.98, 0.08405, gyro * gyro * 200},
        {false, 0.0049, 0.00042025, gyro * gyro},
    };
    for (const auto& c : cases) {
        KalmanFilter filter(kalmanSettings(c.adjust));
        EXPECT_TRUE(quaternionNear(filter.getOrientation(), Quaternion()));
        filter.initFilter(sample(0.005, {0, 9.81, 0}));
        const EKF3D& ekf = filter.getEKF();
        for (int i = 0; i < 3; ++i) {
            // Entries 0 to 2 belong to the accelerometer and 3 to 5 to the compass. The tolerance
            // is relative because the values differ by orders of magnitude.
            EXPECT_NEAR(ekf.getMeasurementNoise(i), c.acc, 1e-15 * c.acc);
            EXPECT_NEAR(ekf.getMeasurementNoise(i + 3), c.compass, 1e-15 * c.compass);
        }
        // Covers the four quaternion entries and the three bias entries, which have the same value
        // by default.
        for (int i = 0; i < 7; ++i) {
            EXPECT_NEAR(ekf.getProcessNoise(i), c.gyro, 1e-15 * c.gyro);
        }
        // Gravity along the sensor's y axis means a 90° turn about x, reached by alignment at the
        // first sample and not by gradual correction.
        EXPECT_TRUE(quaternionNear(filter.getOrientation(), Quaternion(std::sqrt(0.5), std::sqrt(0.5), 0, 0)));
    }
}

// a followed by count samples of the given magnitude.
std::vector<double> then(std::vector<double> a, int count, double magnitude)
{
    // The list is taken by value and returned, so calls can be nested: then(then({25}, 10, 9.81),
    // 1, 21) is one 25, ten of 9.81 and one 21.
    a.insert(a.end(), static_cast<std::size_t>(count), magnitude);
    return a;
}

TEST(KalmanFilter, HardAccelerationTakesTheAccelerometerOutFor100ms)
{
    // The threshold is 20, and a reading must exceed it to count as hard. At 5 ms a sample, 19
    // quiet ones span 95 ms and 20 make up the 100 ms; any hard sample in between starts the count
    // at zero.
    const struct {
        const char* name;
        std::vector<double> magnitudes;
        double noise;
    } cases[] = {
        {"above the threshold", {25}, kLargest},
        {"19 quiet samples", then({25}, 19, 9.81), kLargest},
        {"20 quiet samples: the plain setting", then({25}, 20, 9.81), 0.07},
        {"the threshold itself is quiet", then({25}, 20, 20.0), 0.07},
        {"a hard sample restarts the count", then(then(then({25}, 10, 9.81), 1, 21), 19, 9.81), kLargest},
        {"and 20 after it", then(then(then({25}, 10, 9.81), 1, 21), 20, 9.81), 0.07},
    };
    for (const auto& c : cases) {
        KalmanFilter filter(kalmanSettings());
        // A quiet sample first, so that alignment and the first choice of noises are over before
        // the hard acceleration starts.
        filter.update(sample(0.005, {0, 0, 9.81}));
        ASSERT_NEAR(filter.getEKF().getMeasurementNoise(0), 0.98, 1e-12);
        for (double magnitude : c.magnitudes) {
            filter.update(sample(0.005, {0, 0, magnitude}, {0.1, 0.2, 0.3}));
            // Checked after every sample, since one bad step with the huge noise would spoil all
            // later states.
            for (double v : filter.getEKF().getState()) {
                ASSERT_TRUE(std::isfinite(v)) << c.name;
            }
        }
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(filter.getEKF().getMeasurementNoise(i), c.noise) << c.name;
        }
    }
}

TEST(KalmanFilter, DisturbedAtANewRateKeepsTheAccelerometerUnweighted)
{
    KalmanFilter filter(kalmanSettings());
    filter.update(sample(0.005, {0, 0, 25}));
    // Passing true makes the next sample choose the noises again. The compass noise returns to
    // 0.08405, but the accelerometer must not get its weight back while the acceleration is still
    // 25.
    filter.updateParameters(kalmanSettings(), true);
    filter.update(sample(0.005, {0, 0, 25}));
    EXPECT_EQ(filter.getEKF().getMeasurementNoise(0), kLargest);
    EXPECT_NEAR(filter.getEKF().getMeasurementNoise(3), 0.08405, 1e-15);
}

TEST(KalmanFilter, NewSettingsActOnlyAtTheNextNewRate)
{
    KalmanFilter filter(kalmanSettings());
    filter.update(sample(0.005, {0, 0, 9.81}));
    OrientationSettings changed = kalmanSettings();
    changed.kalmanSettings.accNoise = 0.1;
    // With false the new settings are stored without acting, so the next sample at the old 200 Hz
    // still shows 0.98.
    filter.updateParameters(changed, false);
    filter.update(sample(0.005, {0, 0, 9.81}));
    EXPECT_NEAR(filter.getEKF().getMeasurementNoise(0), 0.98, 1e-12);
    filter.update(sample(0.004, {0, 0, 9.81}));  // 250 Hz
    // The new accNoise of 0.1 takes effect with the new rate: 0.1² · 250 = 2.5.
    EXPECT_NEAR(filter.getEKF().getMeasurementNoise(0), 0.01 * 250, 1e-12);
}

TEST(KalmanFilter, StepUsesTheRateMinusTheBiasAndTheCompassFlag)
{
    for (bool compass : {false, true}) {
        KalmanFilter filter(kalmanSettings());
        EKF3D reference;
        imuData first = compass ? sampleWithCompass(0.005, {0, 0, 9.81}, {0.2, 0, -0.4}) : sample(0.005, {0, 0, 9.81});
        filter.update(first);
        const EKF3D& used = filter.getEKF();
        // The noises are copied after the filter's first update, because that call sets them.
        reference.setAccNoise(used.getMeasurementNoise(0));
        reference.setCompassNoise(used.getMeasurementNoise(3));
        reference.setGyroNoise(used.getProcessNoise(0));
        reference.setGyroBiasNoise(used.getProcessNoise(4));
        // The first sample is not just used for alignment but also runs a full step, so the
        // reference has to repeat it. Level gravity leaves the aligned orientation at the identity
        // the reference starts from.
        reference.predict(compass, 0, 0, 0, 0.005);
        reference.update(compass, 0, 0, 9.81, 0.2, 0, -0.4);

        imuData data = compass ? sampleWithCompass(0.005, {0.5, 0, 9.8}, {0.2, 0.1, -0.4}, {0.3, 0.2, 0.1})
                               : sample(0.005, {0.5, 0, 9.8}, {0.3, 0.2, 0.1});
        data.gyrBias = {0.1, 0.1, 0.1};
        filter.update(data);
        // The rates less the bias: 0.3 − 0.1 = 0.2, 0.2 − 0.1 = 0.1 and 0.1 − 0.1 = 0.
        reference.predict(compass, 0.2, 0.1, 0.0, 0.005);
        // Compass values are passed in both runs; with the flag off they must have no influence on
        // the state.
        reference.update(compass, 0.5, 0, 9.8, 0.2, 0.1, -0.4);
        EXPECT_EQ(filter.getEKF().getState(), reference.getState()) << compass;
    }
}

}  // namespace
}  // namespace tavorin
