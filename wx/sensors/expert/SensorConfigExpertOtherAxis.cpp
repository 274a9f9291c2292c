/*
 * Turns the text of page fields into bounded whole numbers, marks the fields it refuses, and maps
 * codes to choice selections and back. The dialog methods at the end serve the building of a
 * record from a page: one finds the held axis configuration in the working copy, one wraps an
 * edited descriptor in a record with the held revision, and one turns the collected messages into
 * an info bar and a go-ahead or refusal.
 */
#include "wx/sensors/expert/SensorConfigExpertOtherAxis.h"

#include <wx/choice.h>
#include <wx/stattext.h>

#include "data/config/GenericSensorConfig.h"
#include "data/config/OtherAxisConfig.h"
#include "wx/sensors/expert/SensorConfigExpertDialog.h"

namespace other_axis_pages {

namespace {

const wxColour kOtherAxisRefused(255, 0, 0);

// Digits only, at least one: the toolkit's conversions skip leading blanks.
bool OtherAxisDigits(const wxString& digits)
{
    if (digits.empty()) {
        return false;
    }
    for (const wxUniChar c : digits) {
        if (c < '0' || c > '9') {
            return false;
        }
    }
    return true;
}

}  // namespace

bool ParseUnsignedWithin(const wxString& text, std::uint64_t highest, std::uint64_t& value)
{
    wxULongLong_t parsed = 0;
    // A number too large for 64 bits fails in the conversion, a smaller excess in the comparison;
    // value is written only after all three tests.
    if (!OtherAxisDigits(text) || !text.ToULongLong(&parsed, 10) || parsed > highest) {
        return false;
    }
    value = parsed;
    return true;
}

bool ParseSignedWithin(const wxString& text, std::int64_t lowest, std::int64_t highest, std::int64_t& value)
{
    const bool negative = text.StartsWith("-");
    wxLongLong_t parsed = 0;
    // "-5" is tested as "5" but converted whole, while "--5", "+5" and a lone "-" are refused.
    if (!OtherAxisDigits(negative ? text.Mid(1) : text) || !text.ToLongLong(&parsed, 10) || parsed < lowest ||
        parsed > highest) {
        return false;
    }
    value = parsed;
    return true;
}

bool MarkField(wxWindow& field, bool accepted, const char* line, wxString& messages)
{
    field.SetBackgroundColour(accepted ? wxNullColour : kOtherAxisRefused);
    if (!accepted) {
        messages += line;
    }
    return accepted;
}

void SelectCode(wxChoice& choice, unsigned code)
{
    // With 4 items, code 7 selects nothing, and ChosenCode(choice, 7) later gives 7 back.
    choice.SetSelection(code < choice.GetCount() ? static_cast<int>(code) : wxNOT_FOUND);
}

int ChosenCode(const wxChoice& choice, int filledFrom)
{
    const int selection = choice.GetSelection();
    return selection == wxNOT_FOUND ? filledFrom : selection;
}

void NameInTitle(wxStaticText& title, const wxString& name)
{
    wxString label = title.GetLabel().BeforeFirst('|');
    label.Trim(true);
    if (!name.empty()) {
        label += " | " + name;
    }
    title.SetLabel(label);
}

}  // namespace other_axis_pages

const tavorin::OtherAxisConfig* SensorConfigExpertDialog::WorkingOtherAxis(const unsigned int& nodeID,
                                                                            unsigned int sensorID) const
{
    const tavorin::TavorinConfig* working = sensor_queries::FindNode(m_workingConfigs, CurrentPort(), nodeID);
    if (working == nullptr ||
        !working->HasConfig(tavorin::CONFIG_OTHER_AXIS, static_cast<int>(sensorID), tavorin::AXIS_CONFIGURATION)) {
        return nullptr;
    }
    // Points at the held configuration, so a caller must copy it before editing.
    return &working->GetOtherAxisConfig(sensorID);
}

SensorConfigExpertDialog::BuiltConfig SensorConfigExpertDialog::OtherAxisRecord(
    const unsigned int& nodeID, const std::shared_ptr<tavorin::AxisConfig>& descriptor) const
{
    const tavorin::TavorinConfig* working = sensor_queries::FindNode(m_workingConfigs, CurrentPort(), nodeID);
    auto record = std::make_shared<tavorin::GenericSensorConfig>(tavorin::CONFIG_OTHER_AXIS);
    if (working != nullptr && working->HasConfig(tavorin::CONFIG_OTHER_AXIS)) {
        record->configRevision = working->GetGenericSensorConfig(tavorin::CONFIG_OTHER_AXIS).configRevision;
    }
    record->descriptors = {descriptor};
    return record;
}

bool SensorConfigExpertDialog::ReportPageBuild(const wxString& message, bool failed)
{
    // Repaints on success too, so that a red background just cleared by MarkField disappears.
    Refresh();
    if (failed) {
        ShowInfoBar(message, wxICON_ERROR);
        return false;
    }
    if (!message.empty()) {
        ShowInfoBar(message, wxICON_WARNING);
        // Kept until OnTreeSelect gets an event with a valid item.
        m_infoBarHeldByPage = true;
    } else {
        wxCommandEvent none;
        OnHideInfoBar(none);
    }
    return true;
}
