/*
 * Moves the motion pages' adjust boxes, typed offsets and list choices between controls and plain
 * values. Nothing is kept between calls: the caller passes the fields it has found, and refusals
 * are appended to its message text so that several reads can report together. The field pointers
 * are used unchecked, so Fields::Complete() has to hold beforehand.
 */
#include "wx/sensors/expert/SensorConfigExpertMotionFields.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/combobox.h>

#include "wx/sensors/expert/SensorConfigExpertDialog.h"

namespace expert_motion {
namespace {

const wxColour kMotionFieldRefused(255, 0, 0);
const char* const kMotionFieldAxes[] = {"X", "Y", "Z"};

}  // namespace

const char* const kAccelPrefix = "sensor_settings_accel_";
const char* const kCompassPrefix = "sensor_settings_compass_";
const char* const kGyroPrefix = "sensor_settings_gyro_";
const char* const kUnknownPrefix = "sensor_settings_unknown_";

void SyncAdjustBoxes(SensorConfigExpertDialog& dialog, const axis_fields::Fields& fields, bool adoptOffset,
                     bool adoptScale)
{
    // wxCheckBox::SetValue sends no event, so a caller that has set the boxes in code relies on
    // these made-up ones. The handlers find the page by the event's id and take the state from
    // SetInt, which IsChecked reads.
    wxCommandEvent offset(wxEVT_CHECKBOX, fields.adjustOffset->GetId());
    offset.SetInt(adoptOffset ? 1 : 0);
    dialog.OnCheckOffset(offset);
    wxCommandEvent scale(wxEVT_CHECKBOX, fields.adjustScaling->GetId());
    scale.SetInt(adoptScale ? 1 : 0);
    dialog.OnCheckScale(scale);
}

bool ReadOffsets(const axis_fields::Fields& fields, double factor, unsigned bits, std::vector<std::int32_t>& counts,
                 wxString& messages)
{
    const double word = std::ldexp(1.0, static_cast<int>(bits) - 1);
    const double limit = word * factor;
    std::vector<std::int32_t> values;
    bool valid = true;
    for (std::size_t axis = 0; axis < fields.offsets.size() && axis < std::size(kMotionFieldAxes); ++axis) {
        double value = 0;
        const bool ok = axis_fields::ParseNumber(fields.offsets[axis]->GetValue(), value) && value >= -limit &&
                        value < limit;
        fields.offsets[axis]->SetBackgroundColour(ok ? wxNullColour : kMotionFieldRefused);
        if (!ok) {
            valid = false;
            messages += wxString("Invalid ") + kMotionFieldAxes[axis] + "-axis offset! The allowed range is " +
                        wxUniChar(0xB1) + wxString::Format("%.2f", limit) + ".\n";
            continue;
        }
        // Half the factor, not half a count, is added; just below +L that
        // reaches one beyond the word, which must not wrap to -L.
        const double count = std::trunc(value / factor + (value >= 0 ? 0.5 : -0.5) * factor);
        // With factor 0.5 and 16 bits L is 16384: 16383.9 gives 32767.8 + 0.25, truncated to 32768
        // and clamped to 32767.
        values.push_back(static_cast<std::int32_t>(std::clamp(count, -word, word - 1)));
    }
    // A refused axis adds no entry, so an incomplete list would no longer match X, Y, Z by index.
    if (valid) {
        counts = values;
    }
    return valid;
}

int SelectionOr(const wxChoice& choice, int none)
{
    const int selection = choice.GetSelection();
    return selection == wxNOT_FOUND ? none : selection;
}

void SelectIndex(wxChoice& choice, long index)
{
    choice.SetSelection(index >= 0 && index < static_cast<long>(choice.GetCount()) ? static_cast<int>(index)
                                                                                  : wxNOT_FOUND);
}

}  // namespace expert_motion
