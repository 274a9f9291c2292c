// Readings of a vector of fixed length turned evenly over all directions,
// as a sensor with a known per-axis scale and offset reports them: the
// calibration fit must give that scale and offset back.
#pragma once

#include <array>
#include <cmath>
#include <cstddef>
#include <vector>

namespace tavorin::test {

using Axes = std::array<double, 3>;

// `count` readings whose calibrated form scale * reading + offset lies on the
// sphere of `radius`; the directions follow the golden-angle spiral.
inline std::vector<Axes> DistortedSphere(std::size_t count, double radius, const Axes& scale, const Axes& offset)
{
    std::vector<Axes> readings(count);
    for (std::size_t i = 0; i < count; ++i) {
        const double z = 1.0 - 2.0 * (double(i) + 0.5) / double(count);
        const double ring = std::sqrt(1.0 - z * z);
        const double angle = 2.399963229728653 * double(i);
        const Axes unit = {ring * std::cos(angle), ring * std::sin(angle), z};
        for (std::size_t c = 0; c < 3; ++c) {
            readings[i][c] = (radius * unit[c] - offset[c]) / scale[c];
        }
    }
    return readings;
}

}  // namespace tavorin::test
