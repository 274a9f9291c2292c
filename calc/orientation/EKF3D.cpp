/*
 * Estimates the orientation quaternion together with the gyroscope bias, comparing expected and
 * measured directions as vectors in the sensor frame. predict writes the predicted state and
 * covariance, the expected measurement h and its Jacobian, but leaves x and p alone; update
 * combines these with the readings and then overwrites x and p. The two therefore belong in pairs,
 * and a second predict in a row starts from the same x again instead of advancing further. The
 * helpers at the top work on Eigen types, and Matrices gives the methods such a view of the member
 * arrays.
 */
#include "calc/orientation/EKF3D.h"

#include <cmath>

#include <Eigen/Core>
#include <Eigen/LU>

#include "dll/Quaternion.h"

namespace tavorin {
namespace {

using Vec3 = Eigen::Vector3d;
using Vec4 = Eigen::Vector4d;
using Vec6 = Eigen::Matrix<double, 6, 1>;
using Vec7 = Eigen::Matrix<double, 7, 1>;
using Mat3 = Eigen::Matrix3d;
using Mat3x4 = Eigen::Matrix<double, 3, 4>;
using Mat4x3 = Eigen::Matrix<double, 4, 3>;
using Mat6 = Eigen::Matrix<double, 6, 6>;
using Mat6x7 = Eigen::Matrix<double, 6, 7>;
using Mat7 = Eigen::Matrix<double, 7, 7>;
using Mat7x6 = Eigen::Matrix<double, 7, 6>;
using RowMajor3 = Eigen::Matrix<double, 3, 3, Eigen::RowMajor>;
using RowMajor3x4 = Eigen::Matrix<double, 3, 4, Eigen::RowMajor>;

constexpr double kInitialCovariance = 0.01;
constexpr double kInitialProcessNoise = 0.0001;
constexpr double kInitialMeasurementNoise = 0.1;
// Beyond this |m(2,0)| the pitch is taken as ±90° and the yaw as 0.
constexpr double kGimbalLimit = 0.99999;
constexpr double kHalfPi = 1.5707963267948966;

// World vectors into the sensor frame.
Mat3 rotation(const Vec4& q)
{
    // The columns of this matrix are the world axes as the sensor sees them, which is how predict
    // uses columns 2 and 0. Nothing is normalised: a non-unit q scales the result by its squared
    // norm.
    const double w = q[0];
    const double x = q[1];
    const double y = q[2];
    const double z = q[3];
    Mat3 m;
    m << w * w + x * x - y * y - z * z, 2 * (x * y + w * z), 2 * (x * z - w * y),  //
        2 * (x * y - w * z), w * w - x * x + y * y - z * z, 2 * (y * z + w * x),  //
        2 * (x * z + w * y), 2 * (y * z - w * x), w * w - x * x - y * y + z * z;
    return m;
}

// ∂(M(q)·v)/∂(w, x, y, z).
Mat3x4 jacobian(const Vec4& q, const Vec3& v)
{
    const double w = q[0];
    const double x = q[1];
    const double y = q[2];
    const double z = q[3];
    // These sums, doubled, are the first row. The other rows reuse them with changed signs: the
    // second is d, −c, b, −a and the third −c, −d, a, b.
    const double a = w * v[0] + z * v[1] - y * v[2];
    const double b = x * v[0] + y * v[1] + z * v[2];
    const double c = -y * v[0] + x * v[1] - w * v[2];
    const double d = -z * v[0] + w * v[1] + x * v[2];
    Mat3x4 j;
    j << a, b, c, d,                                                        //
        d, y * v[0] - x * v[1] + w * v[2], b, -w * v[0] - z * v[1] + y * v[2],  //
        y * v[0] - x * v[1] + w * v[2], z * v[0] - w * v[1] - x * v[2], a, b;
    return 2.0 * j;
}

// q̇ = ½ Ξ(q) ω.
Mat4x3 rateMatrix(const Vec4& q)
{
    const double w = q[0];
    const double x = q[1];
    const double y = q[2];
    const double z = q[3];
    Mat4x3 xi;
    // This is the product q ⊗ (0, ω) written as a matrix acting on ω, with the rate given in the
    // sensor frame.
    xi << -x, -y, -z,  //
        w, -z, y,      //
        z, w, -x,      //
        -y, x, w;
    return xi;
}

// Scales the first four entries only, since the bias behind them is a physical rate. A zero
// quaternion stays as it is.
void normalizeQuaternionPart(Eigen::Ref<Vec7> state)
{
    const double squaredNorm = state.head<4>().squaredNorm();
    if (squaredNorm > 0.0) {
        state.head<4>() /= std::sqrt(squaredNorm);
    }
}

// Dropping the vertical part in the world frame removes the dip of the field, so that the
// measurement speaks for the heading. A reading exactly along the vertical gives the zero vector.
Vec3 compassDirection(const Mat3& m, const Vec3& reading)
{
    Vec3 horizontal = m.transpose() * reading;
    horizontal[2] = 0.0;
    const double squaredNorm = horizontal.squaredNorm();
    if (squaredNorm > 0.0) {
        horizontal /= std::sqrt(squaredNorm);
    }
    return m * horizontal;
}

}  // namespace

// The arrays of the filter seen as matrices.
struct EKF3D::Matrices {
    // The maps point into the filter's arrays and copy nothing, so a write through them changes
    // the filter at once. Their sizes and column-major order have to match the arrays in the
    // header.
    Eigen::Map<Vec7> x;
    Eigen::Map<Vec7> predictedX;
    Eigen::Map<Vec7> savedX;
    Eigen::Map<Vec6> h;
    Eigen::Map<Mat7> p;
    Eigen::Map<Mat7> predictedP;
    Eigen::Map<Mat6x7> jacobianH;
    Eigen::Map<const Vec7> q;
    Eigen::Map<const Vec6> r;

    explicit Matrices(EKF3D& f)
        : x(f.x.data()),
          predictedX(f.predictedX.data()),
          savedX(f.savedX.data()),
          h(f.h.data()),
          p(f.p.data()),
          predictedP(f.predictedP.data()),
          jacobianH(f.jacobianH.data()),
          q(f.q.data()),
          r(f.r.data())
    {
    }
};

EKF3D::EKF3D()
{
    q.fill(kInitialProcessNoise);
    r.fill(kInitialMeasurementNoise);
    // The temporary view writes straight into the member p; the seven state entries start out
    // uncorrelated.
    Matrices(*this).p = kInitialCovariance * Mat7::Identity();
}

void EKF3D::setAccNoise(double v) { r[0] = r[1] = r[2] = v; }
void EKF3D::setCompassNoise(double v) { r[3] = r[4] = r[5] = v; }
// The four quaternion entries share one value, which predict adds to the covariance once per call,
// whatever dt is.
void EKF3D::setGyroNoise(double v) { q[0] = q[1] = q[2] = q[3] = v; }
void EKF3D::setGyroBiasNoise(double v) { q[4] = q[5] = q[6] = v; }

void EKF3D::getRotMat(const Vector4& quaternion, Matrix3& m)
{
    // Eigen stores its matrices column by column by default; assigning through the row-major map
    // reorders the elements for the caller.
    Eigen::Map<RowMajor3>(m.data()) = rotation(Eigen::Map<const Vec4>(quaternion.data()));
}

void EKF3D::getQuaternion(double& w, double& qx, double& qy, double& qz) const
{
    w = x[0];
    qx = x[1];
    qy = x[2];
    qz = x[3];
}

void EKF3D::setOrientation(double w, double qx, double qy, double qz)
{
    x[0] = w;
    x[1] = qx;
    x[2] = qy;
    x[3] = qz;
}

void EKF3D::setOrientation(double roll, double pitch, double yaw)
{
    // Each factor carries half its angle: a roll of 90° puts 0.707 into both w and x of aboutX.
    const Quaternion aboutX(std::cos(roll / 2), std::sin(roll / 2), 0.0, 0.0);
    const Quaternion aboutY(std::cos(pitch / 2), 0.0, std::sin(pitch / 2), 0.0);
    const Quaternion aboutZ(std::cos(yaw / 2), 0.0, 0.0, std::sin(yaw / 2));
    const Quaternion combined = Quaternion::multiply(Quaternion::multiply(aboutX, aboutY), aboutZ);
    setOrientation(combined.w, combined.x, combined.y, combined.z);
}

void EKF3D::getEulerAngles(double& roll, double& pitch, double& yaw) const
{
    // The angles are read from m taken as Rz(yaw) · Ry(pitch) · Rx(roll), in which m(2,0) is
    // −sin(pitch).
    const Mat3 m = rotation(Eigen::Map<const Vec4>(x.data()));
    // Within about 0.26° of ±90° roll and yaw turn about nearly the same axis, and m(0,0) and
    // m(1,0) are too small to give a yaw, so the whole turn goes into the roll. The two limits
    // also keep the arc sine below within its domain.
    if (m(2, 0) < -kGimbalLimit) {
        yaw = 0.0;
        pitch = kHalfPi;
        roll = std::atan2(m(0, 1), m(0, 2));
    } else if (m(2, 0) > kGimbalLimit) {
        yaw = 0.0;
        pitch = -kHalfPi;
        roll = std::atan2(-m(0, 1), -m(0, 2));
    } else {
        yaw = std::atan2(m(1, 0), m(0, 0));
        pitch = std::asin(-m(2, 0));
        roll = std::atan2(m(2, 1), m(2, 2));
    }
}

void EKF3D::getJacobianMatrix(const Vector3& v, Matrix3x4& result) const
{
    // savedX is all zero until the first predict, and so is the result until then.
    Eigen::Map<RowMajor3x4>(result.data()) =
        jacobian(Eigen::Map<const Vec4>(savedX.data()), Eigen::Map<const Vec3>(v.data()));
}

EKF3D::Vector3 EKF3D::compassMeasurement(const Matrix3& m, const Vector3& reading)
{
    Vector3 result{};
    Eigen::Map<Vec3>(result.data()) =
        compassDirection(Eigen::Map<const RowMajor3>(m.data()), Eigen::Map<const Vec3>(reading.data()));
    return result;
}

void EKF3D::predict(bool compass, double wx, double wy, double wz, double dt)
{
    Matrices v(*this);
    const Vec4 previous = v.x.head<4>();
    // Serves twice: multiplied by the bias-corrected rate it advances the quaternion, and negated
    // it is the derivative of that step by the bias. From the identity, 1 rad/s about z over 0.01
    // s adds 0.005 to the z component.
    const Mat4x3 halfStep = 0.5 * dt * rateMatrix(previous);

    v.predictedX = v.x;
    v.predictedX.head<4>() += halfStep * (Vec3(wx, wy, wz) - v.x.tail<3>());
    normalizeQuaternionPart(v.predictedX);
    // Kept for getJacobianMatrix, because update replaces x.
    v.savedX = v.x;

    // The Jacobians at the state before the prediction.
    const Mat3 predictedRotation = rotation(v.predictedX.head<4>());
    v.jacobianH.setZero();
    v.h.head<3>() = predictedRotation.col(2);
    v.jacobianH.block<3, 4>(0, 0) = jacobian(previous, Vec3::UnitZ());
    if (compass) {
        // Magnetic north lies along the world's x axis, as in the alignment.
        v.h.tail<3>() = predictedRotation.col(0);
        v.jacobianH.block<3, 4>(3, 0) = jacobian(previous, Vec3::UnitX());
    } else {
        // Together with the zero rows of jacobianH and the zero tail of z in update, this keeps
        // the compass half out of the innovation.
        v.h.tail<3>().setZero();
    }

    // The quaternion block of F is the identity.
    Mat7 f = Mat7::Identity();
    // This block ties the orientation error to the bias error. Without the correlation it builds
    // up in the covariance, gravity and compass could not correct the bias.
    f.block<4, 3>(0, 4) = -halfStep;
    v.predictedP = f * v.p * f.transpose();
    v.predictedP.diagonal() += v.q;
}

void EKF3D::update(bool compass, double ax, double ay, double az, double mx, double my, double mz)
{
    Matrices v(*this);
    // Taken before x is overwritten: the compass reading and the bias projection at the end both
    // use the orientation from before the prediction.
    const Mat3 previousRotation = rotation(v.x.head<4>());
    Vec3 a(ax, ay, az);
    if (a.squaredNorm() > 0.0) {
        a /= a.norm();
    }
    // Shared by the innovation covariance and the gain, so the product is formed once.
    const Mat7x6 pht = v.predictedP * v.jacobianH.transpose();
    Mat6 s = v.jacobianH * pht;
    s.diagonal() += v.r;

    // LU rather than the closed-form inverse: a disturbed accelerometer's
    // noise is the largest double, where the closed form gives inf/inf.
    Mat7x6 gain = Mat7x6::Zero();
    Vec6 z = Vec6::Zero();
    z.head<3>() = a;
    if (compass) {
        const Mat6 inverse = s.partialPivLu().inverse();
        if (!inverse.allFinite()) {
            v.x = v.predictedX;
            v.p = v.predictedP;
            return;
        }
        gain = pht * inverse;
        z.tail<3>() = compassDirection(previousRotation, Vec3(mx, my, mz));
    } else {
        // Without the compass the lower three rows of jacobianH are zero, so the accelerometer
        // block alone determines the gain. The compass columns of the gain stay zero and the
        // compass noise has no influence.
        const Mat3 inverse = s.topLeftCorner<3, 3>().partialPivLu().inverse();
        if (!inverse.allFinite()) {
            v.x = v.predictedX;
            v.p = v.predictedP;
            return;
        }
        gain.leftCols<3>() = pht.leftCols<3>() * inverse;
    }

    // The larger the measurement noise, the smaller the gain and the closer x stays to the
    // prediction. Adding the correction does not keep the quaternion at unit length, so it is
    // normalised right after.
    v.x = v.predictedX + gain * (z - v.h);
    normalizeQuaternionPart(v.x);
    v.p = (Mat7::Identity() - gain * v.jacobianH) * v.predictedP;

    if (!compass) {
        // Without a heading reference the bias about the vertical is unobservable.
        Vec3 world = previousRotation.transpose() * v.x.tail<3>();
        world[2] = 0.0;
        v.x.tail<3>() = previousRotation * world;
    }
}

}  // namespace tavorin
