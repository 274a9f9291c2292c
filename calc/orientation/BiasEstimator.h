// Gyroscope bias and gravity estimation from the samples at rest, written
// into each record before the filter sees it. Rates in rad/s, accelerations
// in m/s²; smoothing and gain are defined for 200 samples per second.
#pragma once

#include "calc/orientation/OrientationFilterBase.h"

namespace tavorin {

class OrientationSettings;

class BiasEstimator {
public:
    explicit BiasEstimator(const OrientationSettings& s);

    // Takes the thresholds and switches; switching the estimation off (or
    // leaving it to VQF) clears the estimates.
    void updateParameters(const OrientationSettings& s);
    // Writes gyrBias and gravity into the record when the estimation is on.
    void updateBiases(imuData& data);
    // The rest test; also updates the low-pass values.
    bool checkState(const imuData& data);
    // Latches a turn about the X axis.
    void checkActivity(const imuData& data);

    bool getSteadyState() const { return steadyState; }
    bool hadActivity() const { return activity; }
    void resetActivity() { activity = false; }
    // The estimated bias, whether or not a fixed one is reported.
    const Vector3& getBias() const { return bias; }

private:
    // The highest rate seen relative to 200 Hz.
    double rateFactor() const { return 1.0 / minTimeStep / 200.0; }
    bool gyroSettled(const imuData& data) const;

    // Settings.
    double gyroThreshold = 0.0;
    double accelThreshold = 0.0;
    double gyroDeltaThreshold = 0.0;
    double biasAlpha = 0.0;
    bool enabled = false;
    bool useFixedBias = false;
    Vector3 fixedBias{};

    // State.
    bool steadyState = false;
    bool activity = false;
    double minTimeStep = 1.0;
    Vector3 gyroLowPass{};
    double accelNormLowPass = 9.80665;
    bool biasInitialised = false;
    Vector3 bias{};
};

}  // namespace tavorin
