#include "calc/orientation/VersatileFilter.h"

#include "calc/orientation/OrientationMath.h"

namespace tavorin {
namespace {

// The estimator puts magnetic north on its y axis, the program on x: its
// orientations are turned by this about the vertical on the way out.
constexpr double kFrameTurn = -90.0 * kRadiansPerDegree;

}  // namespace

VersatileFilter::VersatileFilter(const OrientationSettings& s)
{
    updateParameters(s, false);
    setOrientation(Quaternion());
}

void VersatileFilter::initFilter(const imuData& data)
{
    if (updateSamplingRate(data.dt)) {
        vqf.setParams(VQFParams(vqfSettings));
        vqf.setSamplingTime(1.0 / getMaxSamplingRate(), -1.0, -1.0);
        // A reset estimator starts at the program's heading 0, not its own.
        setOrientation(Quaternion());
        realign(data);
    }
}

void VersatileFilter::updateParameters(const OrientationSettings& s, bool reset)
{
    vqfSettings = s.vqfSettings;
    if (reset) {
        restartRateTracking();
    }
}

Quaternion VersatileFilter::getOrientation() const
{
    double q[4];
    vqf.getQuat9D(q);
    return Quaternion::multiply(rotationAboutVertical(kFrameTurn), Quaternion(q[0], q[1], q[2], q[3]));
}

void VersatileFilter::setOrientation(const Quaternion& q)
{
    const Quaternion own = Quaternion::multiply(rotationAboutVertical(-kFrameTurn), q);
    vqf.setOrientation(own.w, own.x, own.y, own.z);
}

Quaternion VersatileFilter::fixPosition(const imuData& data, bool& ok) { return alignOrientation(data, ok); }

Quaternion VersatileFilter::update(const imuData& data)
{
    initFilter(data);
    const double gyr[3] = {data.gyr[0] - data.gyrBias[0], data.gyr[1] - data.gyrBias[1],
                           data.gyr[2] - data.gyrBias[2]};
    vqf.update(gyr, data.acc.data(), data.mag.data());
    return getOrientation();
}

}  // namespace tavorin
