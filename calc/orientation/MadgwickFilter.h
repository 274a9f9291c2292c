// Orientation algorithm 0: gradient-descent orientation filter. The
// gyroscope is integrated, then a gradient step of gain β pulls toward the
// orientation that explains the measured gravity and the magnetic reference
// (bx, 0, bz), without turning about the sensor's z axis.
#pragma once

#include "calc/orientation/OrientationFilterBase.h"

namespace tavorin {

class MadgwickFilter : public ImuFilter {
public:
    // Starts at the settings' initial heading.
    explicit MadgwickFilter(const OrientationSettings& s);

    void initFilter(const imuData& data) override;
    void updateParameters(const OrientationSettings& s, bool reset) override;
    Quaternion getOrientation() const override { return q; }
    // Stored unnormalised.
    void setOrientation(const Quaternion& orientation) override { q = orientation; }
    using ImuFilter::fixPosition;
    Quaternion fixPosition(const imuData& data, bool& ok) override;
    Quaternion update(const imuData& data) override;

    // The magnetic reference carried from step to step.
    double getBx() const { return bx; }
    double getBz() const { return bz; }

private:
    // Settings.
    double beta = 0.0;

    // State.
    Quaternion q;
    double bx = 1.0;
    double bz = 0.0;
};

}  // namespace tavorin
