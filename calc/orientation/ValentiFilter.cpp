/*
 * Puts the complementary filter behind the common filter interface; orientation and gains live
 * inside that filter. An update first runs the rate check, which may re-align the stored
 * orientation, and then feeds the sample in, so the step starts from the aligned orientation.
 */
#include "calc/orientation/ValentiFilter.h"

#include "calc/orientation/OrientationMath.h"
#include "dll/OrientationSettings.h"

namespace tavorin {

ValentiFilter::ValentiFilter(const OrientationSettings& s)
{
    setOrientation(rotationAboutVertical(s.initialYaw * kRadiansPerDegree));
    // No reset is needed here: the highest rate starts at 0, so a first sample whose rate rounds
    // to 1 or more triggers the alignment.
    updateParameters(s, false);
}

void ValentiFilter::initFilter(const imuData& data) { realignOnNewRate(data); }

void ValentiFilter::updateParameters(const OrientationSettings& s, bool reset)
{
    filter.setGainAcc(s.valentiSettings.accelGain);
    filter.setGainMag(s.valentiSettings.compassGain);
    filter.setDoAdaptiveGain(s.valentiSettings.enableAdaptiveGain);
    if (reset) {
        restartRateTracking();
    }
}

Quaternion ValentiFilter::getOrientation() const
{
    Quaternion q;
    filter.getOrientation(q.w, q.x, q.y, q.z);
    return q;
}

void ValentiFilter::setOrientation(const Quaternion& q) { filter.setOrientation(q.w, q.x, q.y, q.z); }

Quaternion ValentiFilter::fixPosition(const imuData& data, bool& ok) { return alignOrientation(data, ok); }

Quaternion ValentiFilter::update(const imuData& data)
{
    initFilter(data);
    // Has to come before the step, which is to work with this sample's gravity.
    filter.setAccMagnitude(data.gravity);
    filter.update(data.acc[0], data.acc[1], data.acc[2], data.gyr[0] - data.gyrBias[0], data.gyr[1] - data.gyrBias[1],
                  data.gyr[2] - data.gyrBias[2], data.mag[0], data.mag[1], data.mag[2], data.magPresent, data.dt);
    return getOrientation();
}

}  // namespace tavorin
