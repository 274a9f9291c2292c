// The novice dialog's pages of three fixed-length node records: the IMA
// calculation, the RTC values (a rate or a period by the unit choice, which
// the record does not keep) and the status readings, each read back with
// the sampling channel it may need.
#include <cmath>
#include <memory>

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/eventfilter.h>
#include <wx/xrc/xmlres.h>

#include "data/config/ConfigChannel.h"
#include "data/config/IMAConfig.h"
#include "data/config/RTCConfig.h"
#include "data/config/StatusConfig.h"
#include "wx/sensors/SensorSettingsAxisFields.h"
#include "wx/sensors/novice/SensorSettingsDialog.h"
#include "wx/sensors/novice/SensorSettingsSamplingFields.h"

namespace {

const wxColour kStatusPagesInvalid(255, 0, 0);
// The IMA record carries its channel in 4 bits.
constexpr unsigned kLastIMAChannel = 15;
// The interval is stored in 16 bits and the value count in 8. These bounds keep the casts in
// GetIMAConfig from cutting a number off, as 65536 would become 0.
constexpr unsigned kLargestIMAInterval = 65535;
constexpr unsigned kLargestIMAValues = 255;
constexpr unsigned kLargestStatusInterval = 60;
// The RTC unit choice's entry for a period in seconds.
constexpr int kRTCPeriodEntry = 1;

// Looks a control up by the end of its resource name: "ima_log" finds
// "sensor_settings_novice_ima_log". A missing control and one of another class both come back as
// null, which the Complete checks rely on.
template <class Control>
Control* FindStatusPageControl(wxWindow& dialog, const char* name)
{
    return dynamic_cast<Control*>(dialog.FindWindow(wxXmlResource::GetXRCID(wxString("sensor_settings_novice_") + name)));
}

// The page's controls, looked up afresh by each method that uses them. The dialog owns them; these
// are plain pointers, to be followed only after Complete returned true.
struct IMAControls {
    wxCheckBox* enableSampling;
    wxCheckBox* transmit;
    wxCheckBox* log;
    wxComboBox* samplingRate;
    wxComboBox* interval;
    wxComboBox* values;

    explicit IMAControls(wxWindow& dialog)
        : enableSampling(FindStatusPageControl<wxCheckBox>(dialog, "ima_enable_sampling")),
          transmit(FindStatusPageControl<wxCheckBox>(dialog, "ima_transmit")),
          log(FindStatusPageControl<wxCheckBox>(dialog, "ima_log")),
          samplingRate(FindStatusPageControl<wxComboBox>(dialog, "ima_sampling_rate")),
          interval(FindStatusPageControl<wxComboBox>(dialog, "ima_interval")),
          values(FindStatusPageControl<wxComboBox>(dialog, "ima_values"))
    {
    }
    bool Complete() const
    {
        return enableSampling != nullptr && transmit != nullptr && log != nullptr && samplingRate != nullptr &&
               interval != nullptr && values != nullptr;
    }
};

// Works as IMAControls does, and adds what the unit choice means for the rate box.
struct RTCControls {
    wxCheckBox* enableSampling;
    wxCheckBox* externalTrigger;
    wxCheckBox* transmit;
    wxCheckBox* log;
    wxChoice* unit;
    wxComboBox* samplingRate;

    explicit RTCControls(wxWindow& dialog)
        : enableSampling(FindStatusPageControl<wxCheckBox>(dialog, "rtc_enable_sampling")),
          externalTrigger(FindStatusPageControl<wxCheckBox>(dialog, "rtc_external_trigger")),
          transmit(FindStatusPageControl<wxCheckBox>(dialog, "rtc_transmit")),
          log(FindStatusPageControl<wxCheckBox>(dialog, "rtc_log")),
          unit(FindStatusPageControl<wxChoice>(dialog, "rtc_sampling_rate_type")),
          samplingRate(FindStatusPageControl<wxComboBox>(dialog, "rtc_sampling_rate"))
    {
    }
    bool Complete() const
    {
        return enableSampling != nullptr && externalTrigger != nullptr && transmit != nullptr && log != nullptr &&
               unit != nullptr && samplingRate != nullptr;
    }
    // Another selection counts as a rate, and so does none at all (-1).
    bool Period() const { return unit->GetSelection() == kRTCPeriodEntry; }
    // What the rate box shows for the divider, by the unit chosen.
    double Shown(unsigned globalRate, std::uint32_t mod) const
    {
        return Period() ? sampling_fields::DividedPeriod(globalRate, mod)
                        : sampling_fields::DividedRate(globalRate, mod);
    }
};

struct StatusControls {
    wxCheckBox* enable;
    wxComboBox* interval;

    explicit StatusControls(wxWindow& dialog)
        : enable(FindStatusPageControl<wxCheckBox>(dialog, "status_enable")),
          interval(FindStatusPageControl<wxComboBox>(dialog, "status_interval"))
    {
    }
    bool Complete() const { return enable != nullptr && interval != nullptr; }
};

// Reads a whole number box: red with `text` appended when out of bounds.
bool ReadStatusPageNumber(wxComboBox& box, unsigned long high, const char* text, unsigned long& value,
                          wxString& message)
{
    // The lower bound is 1 for each box read here, so 0 is refused. A valid reading takes the red
    // of an earlier failure away again.
    const bool valid = sampling_fields::ReadWholeNumber(box.GetValue(), 1, high, value);
    box.SetBackgroundColour(valid ? wxNullColour : kStatusPagesInvalid);
    if (!valid) {
        message += text;
    }
    return valid;
}

// Reads a rate box as a rate whose divider of `globalRate` fits in `largest`;
// a period is turned into its rate first.
bool ReadStatusPageRate(wxComboBox& box, unsigned globalRate, double largest, bool period, double& rate,
                        wxString& message)
{
    double read = 0;
    // The number must be above 0 before a period is turned over, since a period of 0 would divide
    // by 0.
    bool valid = axis_fields::ParseNumber(box.GetValue(), read) && read > 0;
    if (valid && period) {
        // One over the period: 0.5 s at a global rate of 100 gives 100 / (0.5 * 100) = 2 per
        // second. A global rate of 0 would make this 0 / 0, so the callers return before they come
        // here.
        read = globalRate / (read * globalRate);
    }
    valid = valid && sampling_fields::DividerFits(globalRate, read, largest);
    box.SetBackgroundColour(valid ? wxNullColour : kStatusPagesInvalid);
    if (!valid) {
        message += "Invalid sampling rate!\n";
        return false;
    }
    // Written only on success, so a caller must not use the rate after a false return.
    rate = read;
    return true;
}

// Lets ChooseSamplingChannel tell channels of the record's own kind from the others.
bool OwnChannelOf(tavorin::ConfigType kind, const tavorin::Channel& channel) { return channel.configType == kind; }

}  // namespace

// ---- Fills ----

bool SensorConfigNoviceDialog::UseIMAConfig(const tavorin::TavorinConfig& config)
{
    // All checks come before the first SetValue, so a false return leaves the page as it was.
    const IMAControls controls(*this);
    if (!controls.Complete()) {
        ReportUnavailable("UseIMAConfig");
        return false;
    }
    unsigned nodeID = kAllNodes;
    if (!config.HasConfig(tavorin::CONFIG_IMA) || !GetDestID(nodeID)) {
        return false;
    }
    // The record holds a divider, not a rate, so without a global rate there is no rate to show.
    const unsigned global = GetGlobalSamplingRate(CurrentPort(), nodeID);
    if (global == 0) {
        return false;
    }
    const tavorin::IMAConfig& record = config.GetIMAConfig();
    // Setting a combo box from code sends a text event; blocked, the fill is not taken for typing
    // by the user.
    wxEventBlocker blocker(this);
    controls.enableSampling->SetValue(record.enableSampling);
    controls.transmit->SetValue(record.enableTransmit);
    controls.log->SetValue(record.enableLogging);
    FillSamplingRateSensorBox(controls.samplingRate, global, global,
                              sampling_fields::DividedRate(global, record.mod));
    controls.interval->SetValue(wxString::Format("%u", static_cast<unsigned>(record.interval)));
    controls.values->SetValue(wxString::Format("%u", static_cast<unsigned>(record.valuesPerMessage)));
    // Takes away the red that a failed GetIMAConfig left behind.
    controls.interval->SetBackgroundColour(wxNullColour);
    controls.values->SetBackgroundColour(wxNullColour);
    return true;
}

// Leaves the unit choice as the user set it and fits the shown number to it, a period for
// kRTCPeriodEntry and a rate otherwise.
bool SensorConfigNoviceDialog::UseRTCConfig(const tavorin::TavorinConfig& config)
{
    const RTCControls controls(*this);
    if (!controls.Complete()) {
        ReportUnavailable("UseRTCConfig");
        return false;
    }
    unsigned nodeID = kAllNodes;
    if (!config.HasConfig(tavorin::CONFIG_RTC) || !GetDestID(nodeID)) {
        return false;
    }
    const unsigned global = GetGlobalSamplingRate(CurrentPort(), nodeID);
    if (global == 0) {
        return false;
    }
    const tavorin::RTCConfig& record = config.GetRTCConfig();
    wxEventBlocker blocker(this);
    controls.enableSampling->SetValue(record.enableSampling);
    controls.externalTrigger->SetValue(record.externalTrigger);
    controls.transmit->SetValue(record.enableTransmit);
    controls.log->SetValue(record.enableLogging);
    FillSamplingRateSensorBox(controls.samplingRate, global, global, controls.Shown(global, record.mod));
    return true;
}

// Needs no global rate: the interval is kept as a plain number, not as a divider.
bool SensorConfigNoviceDialog::UseStatusConfig(const tavorin::TavorinConfig& config)
{
    const StatusControls controls(*this);
    if (!controls.Complete()) {
        ReportUnavailable("UseStatusConfig");
        return false;
    }
    unsigned nodeID = kAllNodes;
    if (!config.HasConfig(tavorin::CONFIG_STATUS) || !GetDestID(nodeID)) {
        return false;
    }
    const tavorin::StatusConfig& record = config.GetStatusConfig();
    wxEventBlocker blocker(this);
    // One box stands for the four flags of the record and is ticked when at least one of them is
    // set.
    controls.enable->SetValue(record.enableBattery || record.enablePowerInput || record.enableTemperature ||
                              record.enablePowerConsumption);
    controls.interval->SetValue(wxString::Format("%u", static_cast<unsigned>(record.interval)));
    controls.interval->SetBackgroundColour(wxNullColour);
    return true;
}

// Rewrites the rate box in the new unit from the divider in the working copy, not from the text in
// the box. Switching back and forth therefore adds no rounding, and a number typed but not yet in
// the working copy is replaced.
void SensorConfigNoviceDialog::OnRTCType(wxCommandEvent&)
{
    const RTCControls controls(*this);
    // Only these two controls are used, so the rest of the page need not be there.
    if (controls.unit == nullptr || controls.samplingRate == nullptr) {
        ReportUnavailable("OnRTCType");
        return;
    }
    unsigned nodeID = kAllNodes;
    if (!GetDestID(nodeID)) {
        return;
    }
    const tavorin::TavorinConfig* working = WorkingConfig(nodeID);
    if (working == nullptr || !working->HasConfig(tavorin::CONFIG_RTC)) {
        return;
    }
    wxEventBlocker blocker(this);
    const unsigned global = GetGlobalSamplingRate(CurrentPort(), nodeID);
    if (global != 0) {
        controls.samplingRate->SetValue(
            wxString::Format("%g", controls.Shown(global, working->GetRTCConfig().mod)));
    }
}

// ---- Read-backs ----

std::shared_ptr<tavorin::AbstractConfig> SensorConfigNoviceDialog::GetIMAConfig(const unsigned& nodeID)
{
    // The result is a new record, a copy of the working one overwritten with what the page shows;
    // the stored copies are not changed here. Null means that no valid record could be made.
    const IMAControls controls(*this);
    if (!controls.Complete()) {
        ReportUnavailable("GetIMAConfig");
        return nullptr;
    }
    const tavorin::TavorinConfig* working = nullptr;
    const tavorin::TavorinConfig* received = nullptr;
    // Both copies are needed: the working one supplies the values the page does not show, the
    // received one is what the adopt flags are compared with.
    if (!FindBothCopies(nodeID, working, received) || !working->HasConfig(tavorin::CONFIG_IMA) ||
        !received->HasConfig(tavorin::CONFIG_IMA)) {
        return nullptr;
    }
    const unsigned global = GetGlobalSamplingRate(CurrentPort(), nodeID);
    if (global == 0) {
        return nullptr;
    }
    wxString message;
    unsigned long interval = 0;
    unsigned long values = 0;
    double rate = 0;
    // Every box is checked, so that one message names all that is wrong.
    bool valid = ReadStatusPageNumber(*controls.interval, kLargestIMAInterval, "Invalid IMA sampling interval!\n",
                                      interval, message);
    // The call stands to the left of && so that it runs even after a failure; the other way round
    // the short circuit would skip it. An interval of 0 and 300 values thus give both messages at
    // once.
    valid = ReadStatusPageNumber(*controls.values, kLargestIMAValues, "Invalid number of values per message!\n",
                                 values, message) &&
            valid;
    valid = ReadStatusPageRate(*controls.samplingRate, global, sampling_fields::kLargest16BitDivider, false, rate,
                               message) &&
            valid;
    // A new background colour may show only after a repaint, and the red has to appear or vanish
    // whether or not the page is valid.
    Refresh(true);
    if (!valid) {
        ShowInfoBar(message, wxICON_ERROR);
        return nullptr;
    }
    const tavorin::IMAConfig& reference = received->GetIMAConfig();
    auto record = std::make_shared<tavorin::IMAConfig>(working->GetIMAConfig());
    record->enableSampling = controls.enableSampling->GetValue();
    record->enableTransmit = controls.transmit->GetValue();
    record->enableLogging = controls.log->GetValue();
    record->interval = static_cast<std::uint16_t>(interval);
    // Compared with the received value, not the working one. With 10 received, entering 20 sets
    // the flag and entering 10 again clears it.
    record->adoptInterval = record->interval != reference.interval;
    record->valuesPerMessage = static_cast<std::uint8_t>(values);
    record->adoptValuesPerMessage = record->valuesPerMessage != reference.valuesPerMessage;
    // The rate becomes a divider here; 0 is taken as the sign that none was settled, and no record
    // is returned.
    const std::uint32_t mod = sampling_fields::SettleDivider(*this, *controls.samplingRate, global, global, rate);
    if (mod == 0) {
        return nullptr;
    }
    record->mod = mod;
    // A divider equal to the received one keeps the received flag; a different one sets it.
    record->adoptMod = record->mod == reference.mod ? reference.adoptMod : true;
    // A channel is looked for only when sampling is on and the record version is above 0. The
    // search is given kLastIMAChannel as its limit, and if it fails the whole record is given up.
    if (record->enableSampling && record->imaVersion > 0 &&
        !axis_fields::ChooseSamplingChannel(
            working->GetChannelMap(),
            [](const tavorin::Channel& channel) { return OwnChannelOf(tavorin::CONFIG_IMA, channel); },
            record->samplingChannel, kLastIMAChannel)) {
        return nullptr;
    }
    return record;
}

std::shared_ptr<tavorin::AbstractConfig> SensorConfigNoviceDialog::GetRTCConfig(const unsigned& nodeID)
{
    // Goes the same way as GetIMAConfig, with a single number box and a divider limit of 32 bits.
    const RTCControls controls(*this);
    if (!controls.Complete()) {
        ReportUnavailable("GetRTCConfig");
        return nullptr;
    }
    const tavorin::TavorinConfig* working = nullptr;
    const tavorin::TavorinConfig* received = nullptr;
    if (!FindBothCopies(nodeID, working, received) || !working->HasConfig(tavorin::CONFIG_RTC) ||
        !received->HasConfig(tavorin::CONFIG_RTC)) {
        return nullptr;
    }
    const unsigned global = GetGlobalSamplingRate(CurrentPort(), nodeID);
    if (global == 0) {
        return nullptr;
    }
    wxString message;
    double rate = 0;
    // The box is read in the chosen unit, but what comes out is a rate in both cases, the form
    // SettleDivider is given below.
    const bool valid = ReadStatusPageRate(*controls.samplingRate, global, sampling_fields::kLargest32BitDivider,
                                          controls.Period(), rate, message);
    Refresh(true);
    if (!valid) {
        ShowInfoBar(message, wxICON_ERROR);
        return nullptr;
    }
    const tavorin::RTCConfig& reference = received->GetRTCConfig();
    auto record = std::make_shared<tavorin::RTCConfig>(working->GetRTCConfig());
    record->enableSampling = controls.enableSampling->GetValue();
    record->externalTrigger = controls.externalTrigger->GetValue();
    record->enableTransmit = controls.transmit->GetValue();
    record->enableLogging = controls.log->GetValue();
    const std::uint32_t mod = sampling_fields::SettleDivider(*this, *controls.samplingRate, global, global, rate);
    if (mod == 0) {
        return nullptr;
    }
    record->mod = mod;
    // Same rule as for the IMA record: only a divider that differs from the received one raises
    // the flag by itself.
    record->adoptMod = record->mod == reference.mod ? reference.adoptMod : true;
    // Unlike for the IMA record, no upper limit for the channel is passed.
    if (record->enableSampling && record->rtcVersion > 0 &&
        !axis_fields::ChooseSamplingChannel(
            working->GetChannelMap(),
            [](const tavorin::Channel& channel) { return OwnChannelOf(tavorin::CONFIG_RTC, channel); },
            record->samplingChannel)) {
        return nullptr;
    }
    return record;
}

// Builds on the working copy alone, since no adopt flag is set here that would need the received
// value.
std::shared_ptr<tavorin::AbstractConfig> SensorConfigNoviceDialog::GetStatusConfig(const unsigned& nodeID)
{
    const StatusControls controls(*this);
    if (!controls.Complete()) {
        ReportUnavailable("GetStatusConfig");
        return nullptr;
    }
    const tavorin::TavorinConfig* working = WorkingConfig(nodeID);
    if (working == nullptr || !working->HasConfig(tavorin::CONFIG_STATUS)) {
        return nullptr;
    }
    wxString message;
    unsigned long interval = 0;
    // Accepts 1 to 60; 0 or 61 turns the box red, shows the message and returns null.
    const bool valid = ReadStatusPageNumber(*controls.interval, kLargestStatusInterval,
                                            "Invalid status interval (1s <= interval <= 60s)!\n", interval, message);
    Refresh(true);
    if (!valid) {
        ShowInfoBar(message, wxICON_ERROR);
        return nullptr;
    }
    auto record = std::make_shared<tavorin::StatusConfig>(working->GetStatusConfig());
    const bool enabled = controls.enable->GetValue();
    record->enableBattery = enabled;
    // The first record version switches the battery reading only.
    if (record->statusVersion == tavorin::STATUS_CONFIG_V1) {
        record->enableTemperature = enabled;
        record->enablePowerInput = enabled;
        record->enablePowerConsumption = enabled;
    }
    record->interval = static_cast<std::uint16_t>(interval);
    const bool samples = record->enableBattery || record->enableTemperature || record->enablePowerInput ||
                         record->enablePowerConsumption;
    // With no reading on, no channel is chosen and the record keeps the one it had.
    if (samples &&
        !axis_fields::ChooseSamplingChannel(
            working->GetChannelMap(),
            [](const tavorin::Channel& channel) { return OwnChannelOf(tavorin::CONFIG_STATUS, channel); },
            record->samplingChannel)) {
        return nullptr;
    }
    return record;
}
