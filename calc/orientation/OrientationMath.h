// Angle conversion of the orientation filters: settings are in degrees, the
// filters work in radians.
#pragma once

namespace tavorin {

constexpr double kRadiansPerDegree = 3.141592653589793 / 180.0;

}  // namespace tavorin
