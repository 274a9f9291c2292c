// The adjust-scaling and adjust-offset boxes of the novice dialog's sensor
// pages, and calibration results put into the page of the calibrated sensor.

#include <wx/checkbox.h>
#include <wx/collpane.h>
#include <wx/combobox.h>
#include <wx/eventfilter.h>
#include <wx/xrc/xmlres.h>

#include "data/config/SpecificSensorSettings.h"
#include "dll/CalibrationSettings.h"
#include "wx/sensors/SensorSettingsAxisFields.h"
#include "wx/sensors/novice/SensorSettingsDialog.h"

namespace {

// The pages with a scale-and-offset block, in the order their boxes are matched.
const char* const kScaleOffsetPrefixes[] = {
    "sensor_settings_novice_accel_",       "sensor_settings_novice_compass_",
    "sensor_settings_novice_gyro_",        "sensor_settings_novice_pressure_",
    "sensor_settings_novice_temperature_", "sensor_settings_novice_analog_adc_",
};
// Appended to "scaling_" or "offset_" to name a field, so the accel page gives
// "sensor_settings_novice_accel_scaling_X".
const char* const kScaleOffsetAxes[] = {"X", "Y", "Z"};

// The page whose box `suffix` has the event's id; empty for none.
wxString ScaleOffsetPage(int id, const char* suffix)
{
    for (const char* prefix : kScaleOffsetPrefixes) {
        if (id == wxXmlResource::GetXRCID(wxString(prefix) + suffix)) {
            return prefix;
        }
    }
    return wxEmptyString;
}

}  // namespace

// Finds the page from the box's id and switches its scaling fields with the box. The id of another
// control gives an empty prefix and changes nothing.
void SensorConfigNoviceDialog::OnCheckScale(wxCommandEvent& event)
{
    const wxString prefix = ScaleOffsetPage(event.GetId(), "adjust_scaling");
    if (prefix.empty()) {
        return;
    }
    for (const char* axis : kScaleOffsetAxes) {
        // An axis for which the page has no field is passed over.
        if (wxWindow* field = FindWindow(XRCID(prefix + "scaling_" + axis))) {
            field->Enable(event.GetInt() != 0);
        }
    }
    // Extra long non-zero: a fill that only sets the fields' enabled state.
    if (event.GetExtraLong() == 0 && !m_initializing) {
        UpdateModifiedConfig(false);
    }
}

// Works as OnCheckScale does, for the offset fields: outside initialization an event with extra
// long 0 goes on to UpdateModifiedConfig, another one only enables or disables.
void SensorConfigNoviceDialog::OnCheckOffset(wxCommandEvent& event)
{
    const wxString prefix = ScaleOffsetPage(event.GetId(), "adjust_offset");
    if (prefix.empty()) {
        return;
    }
    for (const char* axis : kScaleOffsetAxes) {
        if (wxWindow* field = FindWindow(XRCID(prefix + "offset_" + axis))) {
            field->Enable(event.GetInt() != 0);
        }
    }
    if (event.GetExtraLong() == 0 && !m_initializing) {
        UpdateModifiedConfig(false);
    }
}

// Checks all it needs before it changes a control, so a page lacking a field or its pane is left
// as it was. CalibrationUpdate hands in an empty prefix when no page fits, and that ends here too.
void SensorConfigNoviceDialog::SetScaleOffset(const wxString& prefix, const tavorin::CalibrationResults& results)
{
    const axis_fields::Fields fields = axis_fields::FindFields(*this, prefix, 3);
    auto* pane = dynamic_cast<wxCollapsiblePane*>(FindWindow(XRCID(prefix + "coll_pane")));
    if (prefix.empty() || !fields.Complete() || pane == nullptr) {
        ReportUnavailable("SetScaleOffset");
        return;
    }
    {
        // Changing a text control from code can send a text event; the blocker keeps such events
        // from the dialog's handlers while the page is half filled. Its scope ends before the pane
        // is expanded.
        wxEventBlocker blocker(this);
        fields.adjustScaling->SetValue(true);
        fields.adjustOffset->SetValue(true);
        // The results' offsets are already in the fields' physical units.
        axis_fields::ShowValues(fields,
                                {static_cast<float>(results.scaleX), static_cast<float>(results.scaleY),
                                 static_cast<float>(results.scaleZ)},
                                {results.offsetX, results.offsetY, results.offsetZ});
        for (std::size_t axis = 0; axis < fields.scales.size(); ++axis) {
            // wxCheckBox::SetValue sends no event, so OnCheckScale and OnCheckOffset do not run
            // and the fields are enabled by hand.
            fields.scales[axis]->Enable();
            fields.offsets[axis]->Enable();
        }
    }
    pane->Expand();
    wxCollapsiblePaneEvent relayout;
    OnCollapse(relayout);
    Refresh(true);
}

void SensorConfigNoviceDialog::CalibrationUpdate(const wxString& port, const unsigned& nodeID,
                                                 const tavorin::CalibrationResults& results)
{
    NodeConfigs& nodes = m_workingConfigs[port];
    const auto node = nodes.find(nodeID);
    // Results for a node that is not among the working copies, or that lacks the calibrated kind
    // of configuration, are dropped without a message.
    if (node == nodes.end() || !node->second.HasConfig(results.configType)) {
        return;
    }
    const tavorin::ValueType quantity =
        tavorin::SpecificSensorSettings::GetType(results.configType, static_cast<unsigned>(results.sensorID));
    wxString prefix;
    // Either the quantity or the kind picks the page: another kind whose sensor measures
    // acceleration goes to the accel page just as CONFIG_ACCEL does.
    if (quantity == tavorin::VALUE_ACCELERATION || results.configType == tavorin::CONFIG_ACCEL ||
        results.configType == tavorin::CONFIG_ACCEL_EXT) {
        prefix = "sensor_settings_novice_accel_";
    } else if (quantity == tavorin::VALUE_GYROSCOPE || results.configType == tavorin::CONFIG_GYRO) {
        prefix = "sensor_settings_novice_gyro_";
    } else if (quantity == tavorin::VALUE_COMPASS || results.configType == tavorin::CONFIG_COMPASS) {
        prefix = "sensor_settings_novice_compass_";
    }
    SetScaleOffset(prefix, results);
    // The page was filled with events blocked, so the modified configuration is updated here, once
    // for the whole set of values.
    UpdateModifiedConfig(false);
}
