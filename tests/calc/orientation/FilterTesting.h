// Building filter input records and comparing orientations in the filter tests.
#pragma once

#include <gtest/gtest.h>

#include <cmath>

#include "calc/orientation/OrientationFilterBase.h"
#include "calc/orientation/OrientationMath.h"
#include "dll/Quaternion.h"

namespace tavorin::test {

// Standard gravity in m/s². The bias tests compare it for exact equality with the gravity of an
// untouched record, so it has to match the value that imuData starts with.
constexpr double kGravity = 9.80665;

inline Quaternion aboutZDegrees(double degrees) { return rotationAboutVertical(degrees * kRadiansPerDegree); }

// Quaternions hold the half angle: 30° gives (cos 15°, sin 15°, 0, 0), about (0.966, 0.259, 0, 0).
inline Quaternion aboutXDegrees(double degrees)
{
    const double half = degrees * kRadiansPerDegree / 2.0;
    return Quaternion(std::cos(half), std::sin(half), 0.0, 0.0);
}

// One sample with accelerometer and gyroscope, and a compass when given.
inline imuData sample(double dt, const Vector3& acc, const Vector3& gyr = {}, bool useCompass = false)
{
    imuData data(dt, useCompass);
    data.setAccel(acc[0], acc[1], acc[2]);
    data.setGyro(gyr[0], gyr[1], gyr[2]);
    return data;
}

inline imuData sampleWithCompass(double dt, const Vector3& acc, const Vector3& mag, const Vector3& gyr = {})
{
    imuData data = sample(dt, acc, gyr, true);
    data.setCompass(mag[0], mag[1], mag[2]);
    return data;
}

// Works per component, so −q is not near q; use angleBetweenDegrees where the sign may differ.
inline ::testing::AssertionResult quaternionNear(const Quaternion& actual, const Quaternion& expected,
                                                 double tolerance = 1e-12)
{
    const double d[] = {actual.w - expected.w, actual.x - expected.x, actual.y - expected.y, actual.z - expected.z};
    for (double component : d) {
        // Written as a negated <= so that a NaN component, for which every comparison is false,
        // fails the check.
        if (!(std::fabs(component) <= tolerance)) {
            return ::testing::AssertionFailure()
                   << "(" << actual.w << ", " << actual.x << ", " << actual.y << ", " << actual.z << ") is not within "
                   << tolerance << " of (" << expected.w << ", " << expected.x << ", " << expected.y << ", "
                   << expected.z << ")";
        }
    }
    return ::testing::AssertionSuccess();
}

inline bool isFiniteUnit(const Quaternion& q)
{
    // A NaN or infinite component carries through to the norm, so testing the norm covers all
    // four.
    const double norm = std::sqrt(q.w * q.w + q.x * q.x + q.y * q.y + q.z * q.z);
    return std::isfinite(norm) && std::fabs(norm - 1.0) < 1e-12;
}

// Angle between two orientations, in degrees.
inline double angleBetweenDegrees(const Quaternion& a, const Quaternion& b)
{
    // q and −q are the same orientation, so the sign of the dot product is dropped; for unit
    // quaternions the result lies between 0° and 180°.
    const double dot = std::fabs(a.w * b.w + a.x * b.x + a.y * b.y + a.z * b.z);
    // Rounding can lift the dot product of equal quaternions just above 1, where acos would return
    // NaN.
    return 2.0 * std::acos(std::fmin(1.0, dot)) / kRadiansPerDegree;
}

// Angle between the sensor's z axis and the vertical, in degrees.
inline double tiltDegrees(const Quaternion& q)
{
    // The bottom right entry of the rotation matrix, which heading doesn't affect. For 30° about
    // x, x is sin 15°, so this is 1 − 2 · 0.067 = 0.866, the cosine of 30°.
    const double up = 1.0 - 2.0 * (q.x * q.x + q.y * q.y);
    return std::acos(std::fmax(-1.0, std::fmin(1.0, up))) / kRadiansPerDegree;
}

}  // namespace tavorin::test
