// What every orientation filter shares: the per-sample input record, the
// abstract filter with the tracking of the highest sampling rate, and the
// alignment from the accelerometer and the compass. Quaternions are
// (w, x, y, z), rotate sensor vectors into the world frame (z up) and
// combine by the Hamilton product; angular rates are in rad/s.
#pragma once

#include <array>
#include <cstdint>

#include "dll/Quaternion.h"

namespace tavorin {

class OrientationSettings;

using Vector3 = std::array<double, 3>;

// One sample's time step and sensor values, built on the stack per sample.
struct imuData {
    double dt;
    Vector3 acc{};  // m/s²
    Vector3 mag{};  // only its direction counts, except for Madgwick's norm test
    Vector3 gyr{};  // rad/s
    // Replaced by the bias estimator's estimate when it runs.
    double gravity = 9.80665;
    Vector3 gyrBias{};  // rad/s, subtracted from gyr by the filters
    bool accPresent = false;
    bool magPresent = false;
    bool gyrPresent = false;
    bool useCompass;

    imuData(double dt, bool useCompass) : dt(dt), useCompass(useCompass) {}

    void setAccel(double x, double y, double z);
    void setCompass(double x, double y, double z);
    void setGyro(double x, double y, double z);
};

// Rotation by the given angle (radians) about the world vertical.
Quaternion rotationAboutVertical(double radians);

class ImuFilter {
public:
    ImuFilter() = default;
    virtual ~ImuFilter() = default;

    // Re-configures and re-aligns when the sample's rate is a new highest one.
    virtual void initFilter(const imuData& data) = 0;
    // With reset, the next update re-configures and re-aligns.
    virtual void updateParameters(const OrientationSettings& settings, bool reset) = 0;
    virtual Quaternion getOrientation() const = 0;
    virtual void setOrientation(const Quaternion& q) = 0;
    // Applies the shared alignment when it succeeds; returns the orientation.
    virtual Quaternion fixPosition(const imuData& data, bool& ok) = 0;
    // One step; returns the new orientation.
    virtual Quaternion update(const imuData& data) = 0;

    // True when 1/dt, rounded half away from zero, exceeds every rate seen.
    bool updateSamplingRate(const double& dt);
    std::uint32_t getMaxSamplingRate() const { return maxSamplingRate; }

    // The orientation that puts the measured gravity on the vertical, with
    // the compass heading when the record's compass is to be used and there
    // is one, else with the heading of current. ok is false only when the
    // compass is to be used and the record has none.
    Quaternion fixPosition(const imuData& data, const Quaternion& current, bool& ok) const;

protected:
    // The common body of every filter's fixPosition slot.
    Quaternion alignOrientation(const imuData& data, bool& ok);
    // Aligns through the fixPosition slot, its result dropped.
    void realign(const imuData& data);
    // initFilter of a filter without rate-dependent configuration.
    void realignOnNewRate(const imuData& data);
    // The next update re-configures and re-aligns.
    void restartRateTracking() { maxSamplingRate = 0; }

private:
    std::uint32_t maxSamplingRate = 0;
};

}  // namespace tavorin
