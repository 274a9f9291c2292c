#include "calc/orientation/MadgwickFilter.h"

#include <algorithm>
#include <cmath>

#include "calc/orientation/ComplementaryFilter.h"
#include "calc/orientation/OrientationMath.h"
#include "dll/DebugLog.h"
#include "dll/OrientationSettings.h"

namespace tavorin {
namespace {

// The gradient step grows with the time step only up to this: a longer step
// would turn past the measured direction (a resting node tipped by a gap).
constexpr double kLongestCorrectionStep = 0.05;  // s

// Magnetic reference (bx, 0, bz) in the world frame.
struct MagneticReference {
    double bx;
    double bz;
};

// Unit direction of the objective's gradient Jᵀ·f at q, for the gravity
// reference (0, 0, 1) and the magnetic reference b; left as it is when zero.
Quaternion objectiveGradient(const Quaternion& q, const Vector3& a, const Vector3& m, const MagneticReference& b)
{
    const double q0 = q.w;
    const double q1 = q.x;
    const double q2 = q.y;
    const double q3 = q.z;
    const double f1 = 2.0 * (q1 * q3 - q0 * q2) - a[0];
    const double f2 = 2.0 * (q0 * q1 + q2 * q3) - a[1];
    const double f3 = 1.0 - 2.0 * (q1 * q1 + q2 * q2) - a[2];
    const double f4 = 2.0 * b.bx * (0.5 - q2 * q2 - q3 * q3) + 2.0 * b.bz * (q1 * q3 - q0 * q2) - m[0];
    const double f5 = 2.0 * b.bx * (q1 * q2 - q0 * q3) + 2.0 * b.bz * (q0 * q1 + q2 * q3) - m[1];
    const double f6 = 2.0 * b.bx * (q0 * q2 + q1 * q3) + 2.0 * b.bz * (0.5 - q1 * q1 - q2 * q2) - m[2];
    const double x2 = 2.0 * b.bx;
    const double z2 = 2.0 * b.bz;
    Quaternion s(-2.0 * q2 * f1 + 2.0 * q1 * f2 - z2 * q2 * f4 + (-x2 * q3 + z2 * q1) * f5 + x2 * q2 * f6,
                 2.0 * q3 * f1 + 2.0 * q0 * f2 - 4.0 * q1 * f3 + z2 * q3 * f4 + (x2 * q2 + z2 * q0) * f5 +
                     (x2 * q3 - 2.0 * z2 * q1) * f6,
                 -2.0 * q0 * f1 + 2.0 * q3 * f2 - 4.0 * q2 * f3 + (-2.0 * x2 * q2 - z2 * q0) * f4 +
                     (x2 * q1 + z2 * q3) * f5 + (x2 * q0 - 2.0 * z2 * q2) * f6,
                 2.0 * q1 * f1 + 2.0 * q2 * f2 + (-2.0 * x2 * q3 + z2 * q1) * f4 + (-x2 * q0 + z2 * q2) * f5 +
                     x2 * q1 * f6);
    return Quaternion::normalize(s);
}

// q advanced by the angular rate over dt, normalised.
Quaternion integrateRate(const Quaternion& q, const Vector3& omega, double dt)
{
    const Quaternion rate = Quaternion::multiply(q, Quaternion(0.0, omega[0], omega[1], omega[2]));
    const double h = 0.5 * dt;
    return Quaternion::normalize(Quaternion(q.w + h * rate.w, q.x + h * rate.x, q.y + h * rate.y, q.z + h * rate.z));
}

// The correction from predicted to corrected without its turn about the
// sensor's z axis, applied to predicted.
Quaternion correctWithoutYaw(const Quaternion& predicted, const Quaternion& corrected)
{
    Quaternion delta = Quaternion::multiply(Quaternion::inverse(predicted), corrected);
    delta.z = 0.0;
    return Quaternion::normalize(Quaternion::multiply(predicted, Quaternion::normalize(delta)));
}

// The compass reading seen from the world frame, as horizontal and vertical parts.
MagneticReference referenceOf(const Quaternion& q, const Vector3& m)
{
    const double q0 = q.w;
    const double q1 = q.x;
    const double q2 = q.y;
    const double q3 = q.z;
    const double hx = 2.0 * m[0] * (0.5 - q2 * q2 - q3 * q3) + 2.0 * m[1] * (q1 * q2 - q0 * q3) +
                      2.0 * m[2] * (q0 * q2 + q1 * q3);
    const double hy = 2.0 * m[0] * (q0 * q3 + q1 * q2) + 2.0 * m[1] * (0.5 - q1 * q1 - q3 * q3) +
                      2.0 * m[2] * (q2 * q3 - q0 * q1);
    const double hz = 2.0 * m[0] * (q1 * q3 - q0 * q2) + 2.0 * m[1] * (q0 * q1 + q2 * q3) +
                      2.0 * m[2] * (0.5 - q1 * q1 - q2 * q2);
    return {std::sqrt(hx * hx + hy * hy), hz};
}

}  // namespace

MadgwickFilter::MadgwickFilter(const OrientationSettings& s)
    : q(rotationAboutVertical(s.initialYaw * kRadiansPerDegree))
{
    updateParameters(s, false);
}

void MadgwickFilter::initFilter(const imuData& data) { realignOnNewRate(data); }

void MadgwickFilter::updateParameters(const OrientationSettings& s, bool reset)
{
    beta = s.madgwickSettings.gainBeta;
    if (reset) {
        restartRateTracking();
    }
}

Quaternion MadgwickFilter::fixPosition(const imuData& data, bool& ok) { return alignOrientation(data, ok); }

Quaternion MadgwickFilter::update(const imuData& data)
{
    initFilter(data);
    Vector3 a = data.acc;
    imu_tools::normalizeVector(a[0], a[1], a[2]);
    const Vector3 omega{data.gyr[0] - data.gyrBias[0], data.gyr[1] - data.gyrBias[1], data.gyr[2] - data.gyrBias[2]};
    Vector3 m = data.mag;
    if (data.magPresent) {
        const double norm = std::sqrt(m[0] * m[0] + m[1] * m[1] + m[2] * m[2]);
        if (norm == 0.0 || norm > 1.0) {
            TAVORIN_LOG(2, L"MARG: avoiding high compass norm=" << norm << L", c[" << m[0] << L"," << m[1] << L","
                                                                 << m[2] << L"]");
            bx = 1.0;
            bz = 0.0;
        } else {
            m = {m[0] / norm, m[1] / norm, m[2] / norm};
        }
    }

    const Quaternion s = objectiveGradient(q, a, m, {bx, bz});
    const Quaternion predicted = integrateRate(q, omega, data.dt);
    const double step = beta * std::min(data.dt, kLongestCorrectionStep);
    const Quaternion corrected = Quaternion::normalize(Quaternion(
        predicted.w - step * s.w, predicted.x - step * s.x, predicted.y - step * s.y, predicted.z - step * s.z));
    q = correctWithoutYaw(predicted, corrected);

    if (data.magPresent) {
        const MagneticReference next = referenceOf(q, m);
        bx = next.bx;
        bz = next.bz;
    }
    return q;
}

}  // namespace tavorin
