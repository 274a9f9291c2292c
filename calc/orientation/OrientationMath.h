// Angle constants of the orientation filters.
#pragma once

namespace tavorin {

constexpr double kPi = 3.141592653589793;
constexpr double kRadiansPerDegree = kPi / 180.0;

}  // namespace tavorin
