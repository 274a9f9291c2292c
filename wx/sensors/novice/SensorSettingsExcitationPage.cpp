// The novice dialog's sensor excitation page: the output voltage of the
// unipolar supplies (the IEPE excitation) and the two voltages of the user's
// bipolar supply. Whether a supply is on follows the node's channels.
#include <wx/eventfilter.h>
#include <wx/textctrl.h>
#include <wx/xrc/xmlres.h>

#include "data/config/GenericSensorConfig.h"
#include "data/config/OtherAxisConfig.h"
#include "data/config/PowerManagementSettings.h"
#include "wx/sensors/SensorSettingsAxisFields.h"
#include "wx/sensors/novice/SensorSettingsDialog.h"

namespace {

using tavorin::PowerManagementDescriptorID;

// Both directions of the page go through the power settings in the other-axis descriptor of sensor
// 0. UsePowerManagementSettings copies its voltages into three text fields.
// GetPowerManagementSettings checks those fields and builds a new record from the node's working
// configuration, with the typed voltages put in. Each looks its controls up again through
// ExcitationControls and gives up when one is missing. The read-back returns null unless all three
// voltages are valid, so a partly valid page yields no record.
constexpr unsigned kExcitationPowerSensor = 0;
// The bipolar supply the user powers sensors from.
constexpr unsigned kExcitationUserSupply = 2;
const wxColour kExcitationInvalid(255, 0, 0);

struct ExcitationControls {
    wxTextCtrl* iepe;
    wxTextCtrl* positive;
    wxTextCtrl* negative;

    // The cast gives null both for a window that is not there and for one of another class, so
    // Complete covers the two cases.
    explicit ExcitationControls(wxWindow& dialog)
        : iepe(dynamic_cast<wxTextCtrl*>(dialog.FindWindow(XRCID("sensor_settings_novice_vyra_excitation_iepe")))),
          positive(dynamic_cast<wxTextCtrl*>(dialog.FindWindow(XRCID("sensor_settings_novice_vyra_excitation_pos")))),
          negative(dynamic_cast<wxTextCtrl*>(dialog.FindWindow(XRCID("sensor_settings_novice_vyra_excitation_neg"))))
    {
    }
    bool Complete() const { return iepe != nullptr && positive != nullptr && negative != nullptr; }
};

const tavorin::PowerManagementSettings* ExcitationSettingsOf(const tavorin::OtherAxisConfig& descriptor)
{
    // Null when the descriptor holds no settings or settings of another kind; callers have to test
    // for it.
    return dynamic_cast<const tavorin::PowerManagementSettings*>(descriptor.specificSensorSettings.get());
}

// A voltage of the sign wanted: the field red with `complaint` added when it is not.
bool ReadExcitationVoltage(wxTextCtrl& field, bool positive, const char* complaint, double& value, wxString& errors)
{
    // Zero fails for either sign, since 0 > 0 and 0 < 0 are both false. A -5 passes in the
    // negative field only.
    const bool valid = axis_fields::ParseNumber(field.GetValue(), value) && (positive ? value > 0 : value < 0);
    // wxNullColour gives the field its default background back, which removes the red of an
    // earlier failed attempt.
    field.SetBackgroundColour(valid ? wxNullColour : kExcitationInvalid);
    if (!valid) {
        // Appended, so that several bad fields end up in one message.
        errors += complaint;
    }
    return valid;
}

}  // namespace

bool SensorConfigNoviceDialog::UsePowerManagementSettings(const tavorin::TavorinConfig& config)
{
    const ExcitationControls controls(*this);
    if (!controls.Complete()) {
        ReportUnavailable("UsePowerManagementSettings");
        return false;
    }
    unsigned nodeID = kAllNodes;
    if (!GetDestID(nodeID)) {
        return false;
    }
    // Until the function returns the dialog's own handlers get no events, so the fill cannot set
    // them off.
    wxEventBlocker blocker(this);
    if (!config.HasConfig(tavorin::CONFIG_OTHER_AXIS, static_cast<int>(kExcitationPowerSensor))) {
        return false;
    }
    const tavorin::PowerManagementSettings* settings =
        ExcitationSettingsOf(config.GetOtherAxisConfig(kExcitationPowerSensor));
    // A descriptor without power settings still counts as filled, unlike a missing descriptor,
    // which returns false above.
    if (settings == nullptr) {
        wxCommandEvent none;
        OnVyraChannelType(none);
        return true;
    }
    // The loop below writes only what the node has an entry for; without this step the voltages of
    // the node shown before would remain. ChangeValue, unlike SetValue, sends no text event.
    for (wxTextCtrl* field : {controls.iepe, controls.positive, controls.negative}) {
        field->ChangeValue(wxEmptyString);
        field->SetBackgroundColour(wxNullColour);
    }
    for (const auto& entry : settings->configs) {
        // One field stands for all unipolar entries: with several of them the last is shown, and
        // the read-back writes the field to each.
        if (const auto* unipolar = dynamic_cast<const tavorin::PowerManagementConfigUniPolar*>(entry.get())) {
            // %g prints six significant digits, so a float 3.3, which widens to 3.29999995,
            // appears as 3.3.
            controls.iepe->ChangeValue(wxString::Format("%g", static_cast<double>(unipolar->outputVoltage)));
        } else if (const auto* bipolar = dynamic_cast<const tavorin::PowerManagementConfigBiPolar*>(entry.get());
                   bipolar != nullptr && bipolar->instance == kExcitationUserSupply) {
            controls.positive->ChangeValue(wxString::Format("%g", static_cast<double>(bipolar->posOutputVoltage)));
            controls.negative->ChangeValue(wxString::Format("%g", static_cast<double>(bipolar->negOutputVoltage)));
        }
    }
    return true;
}

std::shared_ptr<tavorin::AbstractConfig> SensorConfigNoviceDialog::GetPowerManagementSettings(const unsigned& nodeID)
{
    const ExcitationControls controls(*this);
    if (!controls.Complete()) {
        ReportUnavailable("GetPowerManagementSettings");
        return nullptr;
    }
    const tavorin::TavorinConfig* working = WorkingConfig(nodeID);
    if (working == nullptr || !working->HasConfig(tavorin::CONFIG_OTHER_AXIS, static_cast<int>(kExcitationPowerSensor),
                                                  tavorin::AXIS_CONFIGURATION)) {
        return nullptr;
    }
    const tavorin::OtherAxisConfig& held = working->GetOtherAxisConfig(kExcitationPowerSensor);
    // Points into the working configuration and is only read; changes go into the copies made
    // below.
    const tavorin::PowerManagementSettings* settings = ExcitationSettingsOf(held);
    if (settings == nullptr) {
        return nullptr;
    }
    wxString errors;
    double iepe = 0;
    double positive = 0;
    double negative = 0;
    bool valid = ReadExcitationVoltage(*controls.iepe, true, "Invalid IEPE voltage!\n", iepe, errors);
    // The call stands left of && so that it runs even after a failure. With IEPE and negative both
    // wrong, both turn red and the message has two lines; the other way round the second check
    // would be skipped.
    valid = ReadExcitationVoltage(*controls.positive, true, "Invalid positive voltage!\n", positive, errors) && valid;
    valid = ReadExcitationVoltage(*controls.negative, false, "Invalid negative voltage!\n", negative, errors) && valid;
    Refresh(true);
    if (!valid) {
        ShowInfoBar(errors, wxICON_ERROR);
        return nullptr;
    }
    const bool unipolarOn = VyraGetEnablePowerSupply(*working, PowerManagementDescriptorID::UniPolar);
    const bool bipolarOn = VyraGetEnablePowerSupply(*working, PowerManagementDescriptorID::BiPolar);

    // The new list keeps the order and number of the entries. Changed ones are copied, so members
    // the page does not show survive; the others are shared with the working configuration.
    auto written = std::make_shared<tavorin::PowerManagementSettings>();
    for (const auto& entry : settings->configs) {
        if (const auto* unipolar = dynamic_cast<const tavorin::PowerManagementConfigUniPolar*>(entry.get())) {
            auto copy = std::make_shared<tavorin::PowerManagementConfigUniPolar>(*unipolar);
            copy->enableSupply = unipolarOn;
            copy->outputVoltage = static_cast<float>(iepe);
            written->configs.push_back(copy);
        } else if (const auto* bipolar = dynamic_cast<const tavorin::PowerManagementConfigBiPolar*>(entry.get());
                   bipolar != nullptr && bipolar->instance == kExcitationUserSupply) {
            auto copy = std::make_shared<tavorin::PowerManagementConfigBiPolar>(*bipolar);
            copy->enableSupply = bipolarOn;
            copy->posOutputVoltage = static_cast<float>(positive);
            copy->negOutputVoltage = static_cast<float>(negative);
            written->configs.push_back(copy);
        } else {
            // Entries the page does not write stay as they are.
            written->configs.push_back(entry);
        }
    }
    auto descriptor = std::make_shared<tavorin::OtherAxisConfig>(held);
    // Repoints the copy only; the working descriptor keeps its old settings.
    descriptor->specificSensorSettings = written;
    auto record = std::make_shared<tavorin::GenericSensorConfig>(tavorin::CONFIG_OTHER_AXIS);
    // The record carries just this one descriptor, with the revision of the working configuration
    // it was built from.
    record->configRevision = working->GetGenericSensorConfig(tavorin::CONFIG_OTHER_AXIS).configRevision;
    record->descriptors.push_back(descriptor);
    return record;
}
