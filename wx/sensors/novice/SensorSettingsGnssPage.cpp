// The novice dialog's GNSS page: the receiver settings held by the
// other-axis descriptor of sensor 2. Its read-back starts from the settings
// last received, so that what the page does not show goes back unchanged.
#include <algorithm>
#include <memory>
#include <vector>

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/eventfilter.h>
#include <wx/xrc/xmlres.h>

#include "data/config/ConfigChannel.h"
#include "data/config/GPSConfiguration.h"
#include "data/config/GenericSensorConfig.h"
#include "data/config/OtherAxisConfig.h"
#include "wx/sensors/SensorSettingsAxisFields.h"
#include "wx/sensors/novice/SensorSettingsDialog.h"
#include "wx/sensors/novice/SensorSettingsSamplingFields.h"

namespace {

// UseGPSConfig fills the page from a configuration and GetGPSConfig turns the page back into a
// record. The check boxes are handled through the table kGnssBoxes, which ties each control name
// to a member of GPSConfiguration, so both directions run the same loop over it. The rate is
// stored as a divider of the node's global sampling rate, so neither direction works while that
// rate is 0. The read-back needs both copies of the node's configuration: settings and revision
// come from the received one, the channel map from the working one.
constexpr unsigned kGnssPageSensor = 2;
// The receiver type before the node has reported it.
constexpr std::uint32_t kGnssTypePending = 255;
const wxColour kGnssPageInvalid(255, 0, 0);

using GnssFlag = bool tavorin::GPSConfiguration::*;

// The output and navigation boxes and the fields they show.
struct GnssBox {
    // Resource name without the prefix that FindGnssControl puts in front.
    const char* name;
    GnssFlag field;
};
// GnssControls fills its boxes in this order, and both loops pair boxes[index] with
// kGnssBoxes[index]. A new flag takes one row here and a check box of that name in the dialog;
// without the control Complete fails and the whole page is refused.
const GnssBox kGnssBoxes[] = {
    {"gps_enable_sampling", &tavorin::GPSConfiguration::enableSampling},
    {"gps_transmit", &tavorin::GPSConfiguration::enableTransmit},
    {"gps_log", &tavorin::GPSConfiguration::enableLogging},
    {"gps_static_nav", &tavorin::GPSConfiguration::enableStaticNavigation},
    {"gps_enable_utc", &tavorin::GPSConfiguration::enableUTC},
    {"gps_enable_latlon", &tavorin::GPSConfiguration::enableLatLon},
    {"gps_enable_alt_elps", &tavorin::GPSConfiguration::enableAltEllipsoid},
    {"gps_enable_alt_msl", &tavorin::GPSConfiguration::enableAltMSL},
    {"gps_enable_sog", &tavorin::GPSConfiguration::enableSOG},
    {"gps_enable_cog", &tavorin::GPSConfiguration::enableCOG},
    {"gps_enable_svif", &tavorin::GPSConfiguration::enableSvsInFix},
    {"gps_enable_hdop", &tavorin::GPSConfiguration::enableHDOP},
    {"gps_enable_ehpe", &tavorin::GPSConfiguration::enableEHPE},
    {"gps_enable_evpe", &tavorin::GPSConfiguration::enableEVPE},
    {"gps_enable_ete", &tavorin::GPSConfiguration::enableETE},
    {"gps_enable_ehve", &tavorin::GPSConfiguration::enableEHVE},
};

// Builds the full resource name, so "gps_log" is looked up as "sensor_settings_novice_gps_log".
// Null when the window is missing or is not a Control.
template <class Control>
Control* FindGnssControl(wxWindow& dialog, const char* name)
{
    return dynamic_cast<Control*>(dialog.FindWindow(wxXmlResource::GetXRCID(wxString("sensor_settings_novice_") + name)));
}

struct GnssControls {
    std::vector<wxCheckBox*> boxes;
    wxComboBox* samplingRate;
    wxChoice* constellation;

    explicit GnssControls(wxWindow& dialog)
        : samplingRate(FindGnssControl<wxComboBox>(dialog, "gps_sampling_rate")),
          constellation(FindGnssControl<wxChoice>(dialog, "gps_constellation"))
    {
        // A box that is not found is stored as null rather than skipped: this keeps the indexes in
        // step with the table and lets Complete find the gap.
        for (const GnssBox& box : kGnssBoxes) {
            boxes.push_back(FindGnssControl<wxCheckBox>(dialog, box.name));
        }
    }
    // All but the constellation, which only a fill uses.
    bool Complete() const
    {
        return samplingRate != nullptr && std::find(boxes.begin(), boxes.end(), nullptr) == boxes.end();
    }
};

// The satellite systems the receiver uses, as the page shows them.
wxString ConstellationText(const tavorin::GPSConfiguration& settings)
{
    // Returns before the system flags are read, so that none are listed for a receiver whose type
    // is still open.
    if (settings.gpsType == kGnssTypePending) {
        return "<pending>";
    }
    // The first receiver uses GPS alone and reports no systems.
    if (settings.gpsType == 0 && settings.gpsVersion == 0) {
        return "GPS";
    }
    wxString text;
    text += settings.enableSystemGPS ? "GPS, " : "";
    text += settings.enableSystemGalileo ? "Galileo, " : "";
    text += settings.enableSystemGlonass ? "GLONASS, " : "";
    text += settings.enableSystemBeidou ? "BeiDou, " : "";
    // GPS and GLONASS give "GPS, GLONASS, ", and cutting from the last comma on leaves "GPS,
    // GLONASS". With no system on the text is empty and stays so.
    if (text.EndsWith(", ")) {
        text = text.BeforeLast(',');
    }
    return text;
}

// The node's GNSS descriptor and its settings; null settings without them.
const tavorin::GPSConfiguration* GnssSettingsOf(const tavorin::TavorinConfig& config)
{
    // Asked first, so that the descriptor is fetched only when it exists. The pointer returned
    // below belongs to config and must not outlive it.
    if (!config.HasConfig(tavorin::CONFIG_OTHER_AXIS, static_cast<int>(kGnssPageSensor))) {
        return nullptr;
    }
    return dynamic_cast<const tavorin::GPSConfiguration*>(
        config.GetOtherAxisConfig(kGnssPageSensor).specificSensorSettings.get());
}

}  // namespace

bool SensorConfigNoviceDialog::UseGPSConfig(const tavorin::TavorinConfig& config)
{
    const GnssControls controls(*this);
    if (!controls.Complete() || controls.constellation == nullptr) {
        ReportUnavailable("UseGPSConfig");
        return false;
    }
    unsigned nodeID = kAllNodes;
    if (!config.HasConfig(tavorin::CONFIG_OTHER_AXIS, static_cast<int>(kGnssPageSensor)) || !GetDestID(nodeID)) {
        return false;
    }
    const unsigned global = GetGlobalSamplingRate(CurrentPort(), nodeID);
    const tavorin::GPSConfiguration* settings = GnssSettingsOf(config);
    // The last of the checks. All of them come before the first control is changed, so a refused
    // fill leaves the page as it was.
    if (global == 0 || settings == nullptr) {
        return false;
    }
    wxEventBlocker blocker(this);
    for (std::size_t index = 0; index < controls.boxes.size(); ++index) {
        // The member pointer picks the flag that belongs to this box.
        controls.boxes[index]->SetValue(settings->*kGnssBoxes[index].field);
    }
    FillSamplingRateSensorBox(controls.samplingRate, settings->GetMaxRate(), global,
                              sampling_fields::DividedRate(global, settings->mod));
    // The choice is for display only: it is disabled and holds the one line made by
    // ConstellationText. Clearing it first keeps repeated fills from stacking lines.
    controls.constellation->Clear();
    controls.constellation->Disable();
    controls.constellation->Append(ConstellationText(*settings));
    controls.constellation->SetSelection(0);
    return true;
}

std::shared_ptr<tavorin::AbstractConfig> SensorConfigNoviceDialog::GetGPSConfig(const unsigned& nodeID)
{
    const GnssControls controls(*this);
    if (!controls.Complete()) {
        ReportUnavailable("GetGPSConfig");
        return nullptr;
    }
    const tavorin::TavorinConfig* working = nullptr;
    const tavorin::TavorinConfig* received = nullptr;
    // FindBothCopies sets both pointers only when it returns true, so working may be used only to
    // the right of this test.
    if (!FindBothCopies(nodeID, working, received) ||
        !working->HasConfig(tavorin::CONFIG_OTHER_AXIS, static_cast<int>(kGnssPageSensor))) {
        return nullptr;
    }
    // Received without readable settings: nothing to start from.
    const tavorin::GPSConfiguration* reference = GnssSettingsOf(*received);
    const unsigned global = GetGlobalSamplingRate(CurrentPort(), nodeID);
    if (reference == nullptr || global == 0) {
        return nullptr;
    }
    // Set by ParseNumber, which has to come first in the condition below because DividerFits
    // checks the parsed value.
    double rate = 0;
    // The settings carry the divider in 32 bits.
    const bool valid = axis_fields::ParseNumber(controls.samplingRate->GetValue(), rate) &&
                       sampling_fields::DividerFits(global, rate, sampling_fields::kLargest32BitDivider);
    // Coloured on success too, so that a corrected rate loses its red.
    controls.samplingRate->SetBackgroundColour(valid ? wxNullColour : kGnssPageInvalid);
    Refresh(true);
    if (!valid) {
        ShowInfoBar("Invalid sampling rate!\n", wxICON_ERROR);
        return nullptr;
    }
    // A copy, so the received settings stay as they are and can still be compared with the new
    // divider below.
    auto settings = std::make_shared<tavorin::GPSConfiguration>(*reference);
    const std::uint32_t mod =
        sampling_fields::SettleDivider(*this, *controls.samplingRate, settings->GetMaxRate(), global, rate);
    // Rates are the global rate divided by this number, so 0 cannot be stored and ends the
    // read-back.
    if (mod == 0) {
        return nullptr;
    }
    auto descriptor = std::make_shared<tavorin::OtherAxisConfig>(received->GetOtherAxisConfig(kGnssPageSensor));
    for (std::size_t index = 0; index < controls.boxes.size(); ++index) {
        (*settings).*kGnssBoxes[index].field = controls.boxes[index]->GetValue();
    }
    settings->mod = mod;
    // With a received divider of 4, a new divider of 8 sets the flag, while 4 again leaves it as
    // received.
    settings->adoptMod = mod == reference->mod ? reference->adoptMod : true;
    // A sampling channel is needed only while sampling is on; otherwise the received one stays.
    // The lambda marks the channels that belong to this receiver, and if no channel can be chosen
    // there is no record.
    if (settings->enableSampling &&
        !axis_fields::ChooseSamplingChannel(
            working->GetChannelMap(),
            [](const tavorin::Channel& channel) {
                return channel.configType == tavorin::CONFIG_OTHER_AXIS && channel.sensorID == kGnssPageSensor;
            },
            settings->samplingChannel)) {
        return nullptr;
    }
    // Replaces the settings in the copied descriptor; the received configuration keeps its own.
    descriptor->specificSensorSettings = settings;
    auto record = std::make_shared<tavorin::GenericSensorConfig>(tavorin::CONFIG_OTHER_AXIS);
    // Without a received record the new one keeps the revision it was constructed with.
    if (received->HasConfig(tavorin::CONFIG_OTHER_AXIS)) {
        record->configRevision = received->GetGenericSensorConfig(tavorin::CONFIG_OTHER_AXIS).configRevision;
    }
    record->descriptors.push_back(descriptor);
    return record;
}
