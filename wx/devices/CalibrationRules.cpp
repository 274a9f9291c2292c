/*
 * Pure functions that turn entered texts and computed numbers into verdicts: which fields are
 * usable, how a scale or offset is coloured, and whether a page's sensors count as sound. They
 * keep no state between calls, so their order does not matter.
 */
#include "wx/devices/CalibrationRules.h"

#include <cmath>

namespace calibration_rules {

namespace {

const std::array<const char*, kFieldCount> kCalibrationFieldErrors{
    "Invalid acceleration threshold!\n", "Invalid compass threshold!\n", "Invalid gyroscope threshold!\n",
    "Invalid acceleration target!\n",    "Invalid compass target!\n",    "Invalid gyroscope target!\n",
};
constexpr std::size_t kGyroTargetField = 5;

}  // namespace

FieldCheck CheckFields(const FieldTexts& texts)
{
    FieldCheck check;
    for (std::size_t i = 0; i < kFieldCount; ++i) {
        // ToCDouble reads the C locale's format, so "1.5" is accepted under a locale that writes a
        // decimal comma.
        double value = 0.0;
        const bool number = texts[i].ToCDouble(&value);
        check.values[i] = value;
        check.valid[i] = number && (i == kGyroTargetField || value > 0.0);
        if (!check.valid[i]) {
            check.errors += kCalibrationFieldErrors[i];
        }
    }
    return check;
}

ValueColour ScaleColour(double scale, bool present)
{
    if (!present) {
        return ValueColour::Default;
    }
    // The finite check is needed because NaN fails both comparisons. Bounds are exclusive: 0.1
    // gives orange, not red, and 0.25 and 4.0 keep the default. A negative scale is red.
    if (!std::isfinite(scale) || scale < 0.1 || scale > 10.0) {
        return ValueColour::Red;
    }
    if (scale < 0.25 || scale > 4.0) {
        return ValueColour::Orange;
    }
    return ValueColour::Default;
}

ValueColour OffsetColour(double offset, double limit, bool present)
{
    if (!present) {
        return ValueColour::Default;
    }
    if (!std::isfinite(offset)) {
        return ValueColour::Red;
    }
    // An offset exactly at the limit keeps the default colour, whatever its sign.
    return std::fabs(offset) > limit ? ValueColour::Orange : ValueColour::Default;
}

double OffsetLimit(double target) { return target > 0.0 ? 3.0 * target : 1.0; }

bool PageSound(tavorin::ValueType page, bool accelSound, bool compassSound, bool gyroSound)
{
    switch (page) {
        case tavorin::VALUE_ACCELERATION:
        case tavorin::VALUE_COMPASS:
            return accelSound && compassSound;
        case tavorin::VALUE_GYROSCOPE:
            return gyroSound;
        default:
            return false;
    }
}

}  // namespace calibration_rules
