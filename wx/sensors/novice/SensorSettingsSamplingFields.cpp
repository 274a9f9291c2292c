/*
 * Converts between the rates shown in the boxes and the dividers stored in the records. Typed text
 * is parsed and range-checked first; SettleDivider then validates the rate, colours the box and
 * returns the divider. Nothing is kept between calls, so the caller passes the node's global rate
 * each time.
 */
#include "wx/sensors/novice/SensorSettingsSamplingFields.h"

#include <algorithm>
#include <cmath>

#include <wx/combobox.h>
#include <wx/icon.h>

#include "wx/sensors/SensorSettingsAxisFields.h"
#include "wx/sensors/SensorSettingsBase.h"
#include "wx/sensors/SensorSettingsDialogRates.h"

namespace sampling_fields {
namespace {

const wxColour kSamplingFieldNote(255, 128, 0);

}  // namespace

double DividedRate(unsigned globalRate, std::uint32_t mod)
{
    return static_cast<double>(globalRate) / std::max<std::uint32_t>(mod, 1);
}

double DividedPeriod(unsigned globalRate, std::uint32_t mod)
{
    return globalRate == 0 ? 0 : static_cast<double>(std::max<std::uint32_t>(mod, 1)) / globalRate;
}

bool ReadWholeNumber(const wxString& text, unsigned long low, unsigned long high, unsigned long& value)
{
    wxString trimmed = text;
    trimmed.Trim(true).Trim(false);
    // Ten digits are enough for 4294967295. The digit test also rejects signs, which ToULong could
    // otherwise accept.
    if (trimmed.empty() || trimmed.length() > 10 ||
        !std::all_of(trimmed.begin(), trimmed.end(), [](wxUniChar c) { return c >= '0' && c <= '9'; })) {
        return false;
    }
    unsigned long read = 0;
    if (!trimmed.ToULong(&read) || read < low || read > high) {
        return false;
    }
    value = read;
    return true;
}

bool DividerFits(unsigned globalRate, double rate, double largestDivider)
{
    // The fraction is cut as in SettleDivider: 1000 / 300 gives 3.
    return rate > 0 && std::trunc(globalRate / rate) <= largestDivider;
}

bool ReadSixteenBitRate(const wxString& text, unsigned globalRate, double& rate)
{
    return axis_fields::ParseNumber(text, rate) && DividerFits(globalRate, rate, kLargest16BitDivider);
}

std::uint32_t SettleDivider(SensorConfigDialog& dialog, wxComboBox& box, double maxRate, unsigned globalRate,
                            double rate)
{
    wxString note;
    // This may lower `rate`, so the divider must be computed after it.
    if (sampling_rates::ValidateSamplingRate(maxRate, globalRate, rate, note)) {
        box.SetBackgroundColour(wxNullColour);
    } else {
        box.SetBackgroundColour(kSamplingFieldNote);
        if (!note.empty()) {
            dialog.ShowInfoBar(note, wxICON_WARNING);
        }
    }
    // Written this way, the test also catches NaN.
    if (!(rate > 0)) {
        return 0;
    }
    // The cap comes before the cast, because converting a double too large for 32 bits is
    // undefined.
    return static_cast<std::uint32_t>(std::min(std::trunc(globalRate / rate), kLargest32BitDivider));
}

}  // namespace sampling_fields
