// The calibration dialog's rules that need no window: checking the six
// number fields, the colour of a result value and when the results shown
// on a page may be copied to a node.
#pragma once

#include <array>

#include <wx/string.h>

#include "data/ValueType.h"

namespace calibration_rules {

// The six number fields in the order they are checked and reported:
// accelerometer, compass, gyroscope threshold, then the three targets.
constexpr std::size_t kFieldCount = 6;
using FieldTexts = std::array<wxString, kFieldCount>;

struct FieldCheck {
    std::array<bool, kFieldCount> valid{};
    std::array<double, kFieldCount> values{};
    // One "...!\n" line per invalid field, in field order.
    wxString errors;
};

// The whole text must be a number; all but the gyroscope target must also
// be above 0 (a gyroscope target of 0 or below is allowed).
FieldCheck CheckFields(const FieldTexts& texts);

enum class ValueColour { Default, Orange, Red };

// Red makes the sensor unsound; orange is only a hint. Without results
// everything is the default colour.
ValueColour ScaleColour(double scale, bool present);
ValueColour OffsetColour(double offset, double limit, bool present);
// 3 × target for a target above 0, else 1.
double OffsetLimit(double target);

// On the accelerometer and compass pages both those sensors must be sound;
// on the gyroscope page only the gyroscope counts; other pages never are.
bool PageSound(tavorin::ValueType page, bool accelSound, bool compassSound, bool gyroSound);

}  // namespace calibration_rules
