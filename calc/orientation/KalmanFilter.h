// Orientation algorithm 2: the extended Kalman filter behind the common
// filter interface. Its noises are scaled by the sampling rate, and the
// accelerometer loses its weight while the node accelerates hard.
#pragma once

#include <cstdint>

#include "calc/orientation/EKF3D.h"
#include "calc/orientation/OrientationFilterBase.h"
#include "dll/OrientationSettings.h"

namespace tavorin {

class KalmanFilter : public ImuFilter {
public:
    explicit KalmanFilter(const OrientationSettings& s);

    // On a new highest rate: the noises for that rate, then the alignment.
    void initFilter(const imuData& data) override;
    // The noises change only at the next new highest rate (forced by reset).
    void updateParameters(const OrientationSettings& s, bool reset) override;
    Quaternion getOrientation() const override;
    void setOrientation(const Quaternion& q) override;
    using ImuFilter::fixPosition;
    Quaternion fixPosition(const imuData& data, bool& ok) override;
    Quaternion update(const imuData& data) override;

    // Above the threshold the accelerometer gets no weight; it regains the
    // plain accNoise after 0.1 s of samples at or below it.
    void updateAccelNoise(const imuData& data);

    const EKF3D& getEKF() const { return ekf; }

private:
    // Settings.
    KalmanAlgorithmSettings settings;

    // State.
    EKF3D ekf;
    bool accDisturbed = false;
    std::int32_t quietSamples = 0;
};

}  // namespace tavorin
