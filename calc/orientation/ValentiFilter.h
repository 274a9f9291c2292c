// Orientation algorithm 1: the quaternion complementary filter behind the
// common filter interface.
#pragma once

#include "calc/orientation/ComplementaryFilter.h"
#include "calc/orientation/OrientationFilterBase.h"

namespace tavorin {

class ValentiFilter : public ImuFilter {
public:
    // Starts at the settings' initial heading.
    explicit ValentiFilter(const OrientationSettings& s);

    void initFilter(const imuData& data) override;
    // Gains outside 0 … 1 are ignored: the previous gain stays.
    void updateParameters(const OrientationSettings& s, bool reset) override;
    Quaternion getOrientation() const override;
    void setOrientation(const Quaternion& q) override;
    using ImuFilter::fixPosition;
    Quaternion fixPosition(const imuData& data, bool& ok) override;
    Quaternion update(const imuData& data) override;

    const imu_tools::ComplementaryFilter& getFilter() const { return filter; }

private:
    imu_tools::ComplementaryFilter filter;
};

}  // namespace tavorin
