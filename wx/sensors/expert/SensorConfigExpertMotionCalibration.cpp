// The scale/offset block of the expert dialog's sensor pages: its two check
// boxes enable the fields, and the results of a calibration run are written
// into the fields of the calibrated sensor's page.
#include <iterator>

#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/textentry.h>
#include <wx/xrc/xmlres.h>

#include "dll/CalibrationSettings.h"
#include "data/config/SpecificSensorSettings.h"
#include "wx/sensors/expert/SensorConfigExpertDialog.h"
#include "wx/sensors/expert/SensorConfigExpertMotionFields.h"
#include "wx/sensors/SensorSettingsAxisFields.h"

namespace {

// The pages with the block, in the order a box's id is matched.
const char* const kMotionCalibrationPrefixes[] = {
    "sensor_settings_accel_",    "sensor_settings_compass_",     "sensor_settings_gyro_",
    "sensor_settings_pressure_", "sensor_settings_temperature_", "sensor_settings_vyra_",
};
const char* const kMotionCalibrationAxes[] = {"X", "Y", "Z"};

// Enables the fields `field` + X, Y, Z under the prefix of the box the
// event comes from; a single-value page has only the X field.
void EnableMotionCalibrationFields(wxWindow& dialog, const wxCommandEvent& event, const char* box, const char* field)
{
    for (const char* prefix : kMotionCalibrationPrefixes) {
        if (event.GetId() != wxXmlResource::GetXRCID(wxString(prefix) + box)) {
            continue;
        }
        for (const char* axis : kMotionCalibrationAxes) {
            wxWindow* found = dialog.FindWindow(wxXmlResource::GetXRCID(wxString(prefix) + field + axis));
            if (dynamic_cast<wxTextEntry*>(found) != nullptr) {
                found->Enable(event.IsChecked());
            }
        }
        return;
    }
}

// The page a calibrated sensor's results belong on; empty for none.
wxString MotionCalibrationPrefixOf(const tavorin::CalibrationResults& results)
{
    const tavorin::ValueType kind =
        tavorin::SpecificSensorSettings::GetType(results.configType, static_cast<unsigned>(results.sensorID));
    if (kind == tavorin::VALUE_ACCELERATION || results.configType == tavorin::CONFIG_ACCEL ||
        results.configType == tavorin::CONFIG_ACCEL_EXT) {
        return expert_motion::kAccelPrefix;
    }
    if (kind == tavorin::VALUE_GYROSCOPE || results.configType == tavorin::CONFIG_GYRO) {
        return expert_motion::kGyroPrefix;
    }
    if (kind == tavorin::VALUE_COMPASS || results.configType == tavorin::CONFIG_COMPASS) {
        return expert_motion::kCompassPrefix;
    }
    return wxEmptyString;
}

}  // namespace

void SensorConfigExpertDialog::OnCheckScale(wxCommandEvent& event)
{
    EnableMotionCalibrationFields(*this, event, "adjust_scaling", "scaling_");
}

void SensorConfigExpertDialog::OnCheckOffset(wxCommandEvent& event)
{
    EnableMotionCalibrationFields(*this, event, "adjust_offset", "offset_");
}

void SensorConfigExpertDialog::CalibrationUpdate(const wxString& port, const unsigned& nodeID,
                                                 const tavorin::CalibrationResults& results)
{
    const tavorin::TavorinConfig* working = sensor_queries::FindNode(m_workingConfigs, port, nodeID);
    if (working == nullptr || !working->HasConfig(results.configType, -1, tavorin::AXIS_CONFIGURATION)) {
        return;
    }
    SetScaleOffset(MotionCalibrationPrefixOf(results), results);
}

void SensorConfigExpertDialog::SetScaleOffset(const wxString& prefix, const tavorin::CalibrationResults& results)
{
    const axis_fields::Fields fields = axis_fields::FindFields(*this, prefix, 3);
    if (!fields.Complete()) {
        ReportUnavailable("SetScaleOffset");
        return;
    }
    fields.adjustScaling->SetValue(true);
    fields.adjustOffset->SetValue(true);
    const double scales[] = {results.scaleX, results.scaleY, results.scaleZ};
    const double offsets[] = {results.offsetX, results.offsetY, results.offsetZ};
    const auto show = [](wxComboBox& field, double value) {
        field.ChangeValue(wxString::Format("%.5f", value));
        field.SetBackgroundColour(wxNullColour);
        field.Enable();
    };
    for (std::size_t axis = 0; axis < std::size(scales); ++axis) {
        show(*fields.scales[axis], scales[axis]);
        show(*fields.offsets[axis], offsets[axis]);
    }
    Refresh();
}
