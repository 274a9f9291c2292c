#include "calc/orientation/OrientationFilterBase.h"

#include <cmath>
#include <limits>
#include <string>

#include "calc/orientation/ComplementaryFilter.h"
#include "calc/orientation/OrientationMath.h"
#include "dll/DebugLog.h"

namespace tavorin {
namespace {

const std::wstring kZyx = L"ZYX";

// Below this the half-way vector is taken as zero: gravity is measured
// straight along the sensor's −z axis.
constexpr double kOppositeLimit = 1e-9;

// The shortest rotation taking the measured gravity direction onto the
// world vertical.
Quaternion tiltFromGravity(Vector3 a)
{
    imu_tools::normalizeVector(a[0], a[1], a[2]);
    Vector3 h{a[0], a[1], a[2] + 1.0};
    if (std::sqrt(h[0] * h[0] + h[1] * h[1] + h[2] * h[2]) < kOppositeLimit) {
        // Upside down: any half turn about a horizontal axis will do.
        return Quaternion(0.0, 1.0, 0.0, 0.0);
    }
    imu_tools::normalizeVector(h[0], h[1], h[2]);
    const Quaternion q(a[0] * h[0] + a[1] * h[1] + a[2] * h[2], a[1] * h[2] - a[2] * h[1], a[2] * h[0] - a[0] * h[2],
                       a[0] * h[1] - a[1] * h[0]);
    // No gravity measured at all: nothing to tilt by.
    return q.w == 0.0 && q.x == 0.0 && q.y == 0.0 && q.z == 0.0 ? Quaternion() : q;
}

// Heading of the compass reading once the tilt (roll, pitch) is taken out.
double compassHeading(Vector3 m, double roll, double pitch)
{
    imu_tools::normalizeVector(m[0], m[1], m[2]);
    const double sr = std::sin(roll);
    const double cr = std::cos(roll);
    const double sp = std::sin(pitch);
    const double cp = std::cos(pitch);
    return std::atan2(sr * m[2] - cr * m[1], cp * m[0] + sp * sr * m[1] + sp * cr * m[2]);
}

}  // namespace

void imuData::setAccel(double x, double y, double z)
{
    acc = {x, y, z};
    accPresent = true;
}

void imuData::setCompass(double x, double y, double z)
{
    mag = {x, y, z};
    magPresent = true;
}

void imuData::setGyro(double x, double y, double z)
{
    gyr = {x, y, z};
    gyrPresent = true;
}

Quaternion rotationAboutVertical(double radians)
{
    return Quaternion(std::cos(radians / 2.0), 0.0, 0.0, std::sin(radians / 2.0));
}

bool ImuFilter::updateSamplingRate(const double& dt)
{
    if (!(dt > 0.0)) {
        return false;
    }
    // Steps so short that the rate leaves the counter's range count as its top.
    const double rounded = std::round(1.0 / dt);
    const double top = std::numeric_limits<std::uint32_t>::max();
    const auto rate = static_cast<std::uint32_t>(rounded < top ? rounded : top);
    if (maxSamplingRate >= rate) {
        return false;
    }
    maxSamplingRate = rate;
    return true;
}

Quaternion ImuFilter::fixPosition(const imuData& data, const Quaternion& current, bool& ok) const
{
    const Quaternion tilt = tiltFromGravity(data.acc);
    const bool byCompass = data.useCompass && data.magPresent;
    double roll = 0.0;
    double pitch = 0.0;
    double yaw = 0.0;
    // Without the compass only the angles about Z are used: roll and pitch
    // are not computed, for every sample of a node without a gyroscope.
    if (byCompass) {
        tilt.toEulerAngles(kZyx, roll, pitch, yaw);
    } else {
        yaw = tilt.zyxAboutZ();
    }
    const Quaternion level = Quaternion::multiply(rotationAboutVertical(-yaw * kRadiansPerDegree), tilt);

    double heading = 0.0;
    if (byCompass) {
        heading = compassHeading(data.mag, roll * kRadiansPerDegree, pitch * kRadiansPerDegree);
        TAVORIN_LOG(0, L"Setting yaw with compass, old=" << yaw << L", new=" << heading / kRadiansPerDegree);
    } else {
        heading = current.zyxAboutZ() * kRadiansPerDegree;
    }
    ok = data.useCompass ? data.magPresent : true;
    return Quaternion::multiply(rotationAboutVertical(heading), level);
}

Quaternion ImuFilter::alignOrientation(const imuData& data, bool& ok)
{
    const Quaternion aligned = fixPosition(data, getOrientation(), ok);
    if (ok) {
        setOrientation(aligned);
    }
    return getOrientation();
}

void ImuFilter::realign(const imuData& data)
{
    bool ok = false;
    fixPosition(data, ok);
}

void ImuFilter::realignOnNewRate(const imuData& data)
{
    if (updateSamplingRate(data.dt)) {
        realign(data);
    }
}

}  // namespace tavorin
