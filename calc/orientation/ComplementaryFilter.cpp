/*
 * Implements the quaternion helpers and the filter step built on them. update advances the stored
 * quaternion by the gyroscope, tilts it toward the accelerometer and, if asked, turns it toward
 * the compass. Each correction is computed as a full rotation, shrunk by scaleQuaternion and
 * multiplied on from the right. The order matters: the compass correction takes its horizontal
 * plane from the quaternion already corrected for tilt.
 */
#include "calc/orientation/ComplementaryFilter.h"

#include <algorithm>
#include <cmath>

namespace imu_tools {

void normalizeVector(double& x, double& y, double& z)
{
    const double norm = std::sqrt(x * x + y * y + z * z);
    if (norm == 0.0) {
        return;
    }
    x /= norm;
    y /= norm;
    z /= norm;
}

void normalizeQuaternion(double& q0, double& q1, double& q2, double& q3)
{
    const double norm = std::sqrt(q0 * q0 + q1 * q1 + q2 * q2 + q3 * q3);
    if (norm == 0.0) {
        return;
    }
    q0 /= norm;
    q1 /= norm;
    q2 /= norm;
    q3 /= norm;
}

void invertQuaternion(double q0, double q1, double q2, double q3, double& r0, double& r1, double& r2, double& r3)
{
    r0 = q0;
    r1 = -q1;
    r2 = -q2;
    r3 = -q3;
}

void quaternionMultiplication(double p0, double p1, double p2, double p3, double q0, double q1, double q2, double q3,
                              double& r0, double& r1, double& r2, double& r3)
{
    r0 = p0 * q0 - p1 * q1 - p2 * q2 - p3 * q3;
    r1 = p0 * q1 + p1 * q0 + p2 * q3 - p3 * q2;
    r2 = p0 * q2 - p1 * q3 + p2 * q0 + p3 * q1;
    r3 = p0 * q3 + p1 * q2 - p2 * q1 + p3 * q0;
}

void rotateVectorByQuaternion(double x, double y, double z, double q0, double q1, double q2, double q3, double& rx,
                              double& ry, double& rz)
{
    rx = (q0 * q0 + q1 * q1 - q2 * q2 - q3 * q3) * x + 2.0 * (q1 * q2 - q0 * q3) * y + 2.0 * (q0 * q2 + q1 * q3) * z;
    ry = 2.0 * (q1 * q2 + q0 * q3) * x + (q0 * q0 - q1 * q1 + q2 * q2 - q3 * q3) * y + 2.0 * (q2 * q3 - q0 * q1) * z;
    rz = 2.0 * (q1 * q3 - q0 * q2) * x + 2.0 * (q0 * q1 + q2 * q3) * y + (q0 * q0 - q1 * q1 - q2 * q2 + q3 * q3) * z;
}

namespace {

// The gains are defined for this rate.
constexpr double kGainRate = 200.0;
// Relative gravity errors where the adaptive gain starts to fall and is gone.
constexpr double kAdaptiveStart = 0.1;
// getAdaptiveGain has its ramp written out as 2 − 10·error, which is 1 at the start value and 0
// here. A change to either limit needs new coefficients there.
constexpr double kAdaptiveEnd = 0.2;

}  // namespace

void scaleQuaternion(double gain, double dt, double& dq0, double& dq1, double& dq2, double& dq3)
{
    // Past 1 a long gap would turn beyond the measured direction.
    const double g = std::clamp(gain * dt * kGainRate, 0.0, 1.0);
    double part = g;
    if (dq0 < 0.0) {
        const double theta = std::acos(dq0);
        const double sinTheta = std::sin(theta);
        part = std::sin(g * theta) / sinTheta;
        dq0 = std::sin((1.0 - g) * theta) / sinTheta + dq0 * part;
    } else {
        // The identity is (1, 0, 0, 0), so only the scalar part receives the share 1 − g. A half
        // turn, dq0 = 0, comes through here too and keeps its axis.
        dq0 = 1.0 - g + g * dq0;
    }
    dq1 *= part;
    dq2 *= part;
    dq3 *= part;
    normalizeQuaternion(dq0, dq1, dq2, dq3);
}

namespace {

bool setWithinZeroToOne(double& target, double value)
{
    // The negated range test also rejects a NaN, for which both comparisons are false.
    if (!(value >= 0.0 && value <= 1.0)) {
        return false;
    }
    target = value;
    return true;
}

}  // namespace

bool ComplementaryFilter::setGainAcc(double gain) { return setWithinZeroToOne(gainAcc, gain); }

bool ComplementaryFilter::setGainMag(double gain) { return setWithinZeroToOne(gainMag, gain); }

void ComplementaryFilter::setOrientation(double w, double x, double y, double z)
{
    invertQuaternion(w, x, y, z, q0, q1, q2, q3);
}

void ComplementaryFilter::getOrientation(double& w, double& x, double& y, double& z) const
{
    invertQuaternion(q0, q1, q2, q3, w, x, y, z);
}

void ComplementaryFilter::update(double ax, double ay, double az, double wx, double wy, double wz, double mx,
                                 double my, double mz, bool useMag, double dt)
{
    double p0 = 0.0;
    double p1 = 0.0;
    double p2 = 0.0;
    double p3 = 0.0;
    getPrediction(wx, wy, wz, dt, p0, p1, p2, p3);

    double dq0 = 0.0;
    double dq1 = 0.0;
    double dq2 = 0.0;
    double dq3 = 0.0;
    getAccCorrection(ax, ay, az, p0, p1, p2, p3, dq0, dq1, dq2, dq3);
    const double gain = doAdaptiveGain ? getAdaptiveGain(gainAcc, ax, ay, az) : gainAcc;
    scaleQuaternion(gain, dt, dq0, dq1, dq2, dq3);
    quaternionMultiplication(p0, p1, p2, p3, dq0, dq1, dq2, dq3, q0, q1, q2, q3);

    // When getMagCorrection returns false, dq still holds the scaled tilt correction, which must
    // not be applied a second time.
    if (useMag && getMagCorrection(mx, my, mz, q0, q1, q2, q3, dq0, dq1, dq2, dq3)) {
        scaleQuaternion(gainMag, dt, dq0, dq1, dq2, dq3);
        quaternionMultiplication(q0, q1, q2, q3, dq0, dq1, dq2, dq3, p0, p1, p2, p3);
        q0 = p0;
        q1 = p1;
        q2 = p2;
        q3 = p3;
    }
    normalizeQuaternion(q0, q1, q2, q3);
}

double ComplementaryFilter::getAdaptiveGain(double alpha, double ax, double ay, double az) const
{
    const double error = std::fabs(std::sqrt(ax * ax + ay * ay + az * az) - accMagnitude) / accMagnitude;
    if (error < kAdaptiveStart) {
        return alpha;
    }
    if (error < kAdaptiveEnd) {
        // With a gravity magnitude of 10 and a measured 11.5 the error is 0.15, which leaves half
        // of alpha.
        return alpha * (2.0 - 10.0 * error);
    }
    // Also for an error that is not a number (no gravity magnitude yet).
    return 0.0;
}

void ComplementaryFilter::getPrediction(double wx, double wy, double wz, double dt, double& p0, double& p1,
                                        double& p2, double& p3) const
{
    // A first-order step of q̇ = −½ ω ⊗ q; the minus sign comes from keeping the inverse of the
    // orientation. From the identity, wx = 1 rad/s over 0.01 s gives p1 = −0.005 before the
    // normalisation, which takes back the length the step adds.
    const double h = 0.5 * dt;
    p0 = q0 + h * (wx * q1 + wy * q2 + wz * q3);
    p1 = q1 + h * (-wx * q0 - wy * q3 + wz * q2);
    p2 = q2 + h * (wx * q3 - wy * q0 - wz * q1);
    p3 = q3 + h * (-wx * q2 + wy * q1 - wz * q0);
    normalizeQuaternion(p0, p1, p2, p3);
}

void ComplementaryFilter::getAccCorrection(double ax, double ay, double az, double p0, double p1, double p2,
                                           double p3, double& dq0, double& dq1, double& dq2, double& dq3) const
{
    // A zero reading stays zero and leads to dq = (0.707, 0, 0, 0). scaleQuaternion normalises
    // that to the identity, so the tilt is left alone.
    normalizeVector(ax, ay, az);
    double gx = 0.0;
    double gy = 0.0;
    double gz = 0.0;
    // The conjugate of p turns the reading into the world frame, where a correct prediction would
    // give (0, 0, 1).
    rotateVectorByQuaternion(ax, ay, az, p0, -p1, -p2, -p3, gx, gy, gz);
    // Caught first because dq0 would be zero here and is a divisor below.
    if (gz + 1.0 <= 0.0) {
        // Measured gravity opposite to the predicted one: a half turn about
        // a horizontal axis.
        dq0 = 0.0;
        dq1 = 1.0;
        dq2 = 0.0;
        dq3 = 0.0;
        return;
    }
    // The half-angle form of the shortest turn from (0, 0, 1) to the measured direction: (0.6, 0,
    // 0.8) gives dq0 = 0.949 and dq2 = 0.316. dq3 stays zero because gravity says nothing about
    // the heading.
    dq0 = std::sqrt((gz + 1.0) * 0.5);
    dq1 = -gy / (2.0 * dq0);
    dq2 = gx / (2.0 * dq0);
    dq3 = 0.0;
}

bool ComplementaryFilter::getMagCorrection(double mx, double my, double mz, double p0, double p1, double p2,
                                           double p3, double& dq0, double& dq1, double& dq2, double& dq3) const
{
    double lx = 0.0;
    double ly = 0.0;
    double lz = 0.0;
    rotateVectorByQuaternion(mx, my, mz, p0, -p1, -p2, -p3, lx, ly, lz);
    const double gamma = lx * lx + ly * ly;
    if (gamma == 0.0) {
        return false;
    }
    dq1 = 0.0;
    dq2 = 0.0;
    // For lx = 3 and ly = 4, gamma is 25 and betaSquared 40, which gives dq0 = 0.894 and dq3 =
    // 0.447, a turn of 53.1°. The length of the horizontal part cancels out, so the reading needs
    // no normalising.
    const double betaSquared = gamma + lx * std::sqrt(gamma);
    if (betaSquared <= 0.0) {
        // The heading is off by half a turn.
        dq0 = 0.0;
        dq3 = 1.0;
        return true;
    }
    const double beta = std::sqrt(betaSquared);
    dq0 = beta / std::sqrt(2.0 * gamma);
    dq3 = ly / (std::sqrt(2.0) * beta);
    return true;
}

}  // namespace imu_tools
