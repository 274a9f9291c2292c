// Orientation algorithm 3: the versatile quaternion filter behind the common
// filter interface. The estimator runs at one fixed sampling time, the
// reciprocal of the highest whole rate seen, for all three sensors. Its own
// frame has magnetic north on y; orientations in and out are in the
// program's, north on x.
#pragma once

#include "calc/orientation/OrientationFilterBase.h"
#include "calc/orientation/vqf.h"
#include "dll/OrientationSettings.h"

namespace tavorin {

class VersatileFilter : public ImuFilter {
public:
    // initialYaw has no effect: the first update resets and re-aligns.
    explicit VersatileFilter(const OrientationSettings& s);

    // On a rate rise: the stored parameters, the new sampling time (both
    // reset the estimator), then the alignment.
    void initFilter(const imuData& data) override;
    // Only stores the parameters; they reach the estimator at the next rate
    // rise, which reset forces.
    void updateParameters(const OrientationSettings& s, bool reset) override;
    Quaternion getOrientation() const override;
    void setOrientation(const Quaternion& q) override;
    using ImuFilter::fixPosition;
    Quaternion fixPosition(const imuData& data, bool& ok) override;
    // An all-zero compass vector (no reading) skips the compass step.
    Quaternion update(const imuData& data) override;

    const VQF& getVQF() const { return vqf; }

private:
    VQF vqf{1.0, -1.0, -1.0};
    VQFAlgorithmSettings vqfSettings;
};

}  // namespace tavorin
