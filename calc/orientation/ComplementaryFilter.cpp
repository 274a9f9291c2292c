#include "calc/orientation/ComplementaryFilter.h"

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

}  // namespace imu_tools
