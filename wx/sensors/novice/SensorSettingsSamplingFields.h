// What the novice dialog's IMA, RTC, status and GNSS pages share: a whole
// number typed into a box, a rate typed into a rate box that stands for a
// divider of the node's global rate, and the check of that rate.
#pragma once

#include <cstdint>

#include <wx/string.h>

class SensorConfigDialog;
class wxComboBox;

namespace sampling_fields {

// The largest dividers the records carry.
constexpr double kLargest16BitDivider = 65535;
constexpr double kLargest32BitDivider = 4294967295.0;

// The rate a record's divider gives; a divider of 0 counts as 1.
double DividedRate(unsigned globalRate, std::uint32_t mod);
// The period in seconds a record's divider gives; a divider of 0 counts as 1.
double DividedPeriod(unsigned globalRate, std::uint32_t mod);

// The whole text as decimal digits, between `low` and `high`.
bool ReadWholeNumber(const wxString& text, unsigned long low, unsigned long high, unsigned long& value);

// Whether `rate` can be sampled: above 0, and its divider of `globalRate`
// fits in `largestDivider` (a larger one would reach the node cut to its
// field, a different rate than the one shown).
bool DividerFits(unsigned globalRate, double rate, double largestDivider);

// The rate typed into `text`, read when it is a number whose divider of
// `globalRate` travels in 16 bits.
bool ReadSixteenBitRate(const wxString& text, unsigned globalRate, double& rate);

// Checks `rate` against `maxRate` and the global rate (it may be lowered):
// the box turns orange with the warning, or back to its default colour.
// The divider of the rate left, 0 when there is none.
std::uint32_t SettleDivider(SensorConfigDialog& dialog, wxComboBox& box, double maxRate, unsigned globalRate,
                            double rate);

}  // namespace sampling_fields
