#include "data/Bytes.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "dll/DebugLog.h"

namespace tavorin::utils {

namespace detail {

void reportUnsupportedWidth(unsigned width, const char* file, int line)
{
    TAVORIN_LOG_FROM(1, (debug::Source{file, line}), L"unsupported sample size: " << width);
}

}  // namespace detail

namespace {
// Any power beyond this is 0 or infinity in a float anyway; the clamp keeps
// the negation of the count defined.
int clampExponent(int fractionBits) { return std::clamp(fractionBits, -1000, 1000); }
}  // namespace

float FixedPointToFloat(const int& value, const int& fractionBits)
{
    return static_cast<float>(value) * std::ldexp(1.0f, -clampExponent(fractionBits));
}

std::int32_t FloatToFixedPoint(const float& value, const int& fractionBits)
{
    const float scaled = value * std::ldexp(1.0f, clampExponent(fractionBits));
    if (std::isnan(scaled)) {
        return 0;
    }
    // 2^31 is exact in a float; the largest float below it converts safely.
    constexpr float kLimit = 2147483648.0f;
    if (scaled >= kLimit) {
        return std::numeric_limits<std::int32_t>::max();
    }
    if (scaled < -kLimit) {
        return std::numeric_limits<std::int32_t>::min();
    }
    return static_cast<std::int32_t>(scaled);
}

}  // namespace tavorin::utils
