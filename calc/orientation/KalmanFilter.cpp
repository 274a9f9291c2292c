/*
 * Runs an extended Kalman filter over bias-corrected gyroscope, accelerometer and compass readings
 * and hands back its quaternion. Each update first rescales the noises and realigns when the
 * sampling rate has reached a new high, then judges the acceleration, and only then predicts and
 * corrects. The flag accDisturbed links the first two steps: a rescaling in the middle of a
 * disturbance leaves the accelerometer without weight.
 */
#include "calc/orientation/KalmanFilter.h"

#include <cmath>
#include <limits>

#include "calc/orientation/OrientationMath.h"

namespace tavorin {
namespace {

constexpr double kNoWeight = std::numeric_limits<double>::max();
// Quiet time that ends a disturbance, in seconds.
constexpr double kQuietTime = 0.1;

double squared(double v) { return v * v; }

}  // namespace

KalmanFilter::KalmanFilter(const OrientationSettings& s) { updateParameters(s, false); }

void KalmanFilter::initFilter(const imuData& data)
{
    if (!updateSamplingRate(data.dt)) {
        return;
    }
    // The rate itself, not relative to 200 Hz.
    const std::uint32_t rate = getMaxSamplingRate();
    // With a rate of 100 Hz and an accNoise of 0.1 the value set below is 0.01 * 100 = 1; without
    // scaling, or at rate 0, it is 0.01.
    const double f = settings.adjustToSamplingRate && rate != 0 ? rate : 1.0;
    ekf.setAccNoise(accDisturbed ? kNoWeight : squared(settings.accNoise) * f);
    ekf.setGyroNoise(squared(settings.gyroNoise * kRadiansPerDegree) * f);
    ekf.setGyroBiasNoise(squared(settings.gyroBiasNoise * kRadiansPerDegree) * f);
    ekf.setCompassNoise(squared(settings.compNoise) * f);
    realign(data);
}

void KalmanFilter::updateParameters(const OrientationSettings& s, bool reset)
{
    settings = s.kalmanSettings;
    if (reset) {
        restartRateTracking();
    }
}

Quaternion KalmanFilter::getOrientation() const
{
    Quaternion q;
    ekf.getQuaternion(q.w, q.x, q.y, q.z);
    return q;
}

void KalmanFilter::setOrientation(const Quaternion& q) { ekf.setOrientation(q.w, q.x, q.y, q.z); }

Quaternion KalmanFilter::fixPosition(const imuData& data, bool& ok) { return alignOrientation(data, ok); }

void KalmanFilter::updateAccelNoise(const imuData& data)
{
    const double n = std::sqrt(data.acc[0] * data.acc[0] + data.acc[1] * data.acc[1] + data.acc[2] * data.acc[2]);
    if (n > settings.accMagnitudeThreshold) {
        quietSamples = 0;
        if (!accDisturbed) {
            accDisturbed = true;
            ekf.setAccNoise(kNoWeight);
        }
    } else if (accDisturbed) {
        ++quietSamples;
        // At a dt of 0.01 s this needs 10 quiet samples in a row, since a loud one sets the count
        // back to 0. dt must be above 0.
        if (quietSamples >= (1.0 / data.dt) * kQuietTime) {
            // The plain setting, not the squared and rate-scaled one.
            accDisturbed = false;
            ekf.setAccNoise(settings.accNoise);
        }
    }
}

Quaternion KalmanFilter::update(const imuData& data)
{
    initFilter(data);
    // Judged before the correction below, so the first hard sample already enters it without
    // weight.
    updateAccelNoise(data);
    ekf.predict(data.magPresent, data.gyr[0] - data.gyrBias[0], data.gyr[1] - data.gyrBias[1],
                data.gyr[2] - data.gyrBias[2], data.dt);
    ekf.update(data.magPresent, data.acc[0], data.acc[1], data.acc[2], data.mag[0], data.mag[1], data.mag[2]);
    return getOrientation();
}

}  // namespace tavorin
