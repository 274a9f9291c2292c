// The novice dialog's pages of the fixed-length motion records of older
// nodes: accelerometer (and its extended form), compass and gyroscope, with
// their chip lists and the scale-and-offset block in Q11.
#include <cmath>
#include <exception>
#include <iterator>

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/eventfilter.h>
#include <wx/stattext.h>
#include <wx/xrc/xmlres.h>

#include "data/config/AccelConfig.h"
#include "data/config/CompassConfig.h"
#include "data/config/ConfigChannel.h"
#include "data/config/GyroConfig.h"
#include "dll/DebugLog.h"
#include "wx/frame/TavorinStudio.h"
#include "wx/sensors/SensorOptionTables.h"
#include "wx/sensors/SensorSettingsAxisFields.h"
#include "wx/sensors/SensorSettingsDialogRates.h"
#include "wx/sensors/novice/SensorSettingsDialog.h"
#include "wx/sensors/novice/SensorSettingsSamplingFields.h"

namespace {

// Each fill checks that its controls, the record and a global sampling rate above 0 are there,
// then shows the shared blocks through ShowMotionSampling and the chip's own lists after that. The
// four read-backs all run through GetMotionRecord, which copies the working record, puts the
// page's values in and compares the result with the received record to set the adopt flags.
// Offsets are stored as counts and shown multiplied by the record's range factor, so the range has
// to be settled before any offset is converted. Refused input gives null.
constexpr unsigned kMotionRecordBits = 16;
const wxColour kMotionInvalid(255, 0, 0);
// Orange marks a rate that is accepted with a warning; red marks one that is refused.
const wxColour kMotionNote(255, 128, 0);

// The default serves both accelerometer kinds, which share one page.
const char* MotionPrefix(tavorin::ConfigType kind)
{
    switch (kind) {
    case tavorin::CONFIG_COMPASS:
        return "sensor_settings_novice_compass_";
    case tavorin::CONFIG_GYRO:
        return "sensor_settings_novice_gyro_";
    default:
        return "sensor_settings_novice_accel_";
    }
}

// The controls every motion page has, and the accelerometer's rate choice.
struct MotionControls {
    wxCheckBox* enableSampling = nullptr;
    wxCheckBox* transmit = nullptr;
    wxCheckBox* log = nullptr;
    wxComboBox* samplingRate = nullptr;
    wxChoice* range = nullptr;
    wxChoice* rate = nullptr;
    // Left out of complete, since the fills do not use it; GetMotionRecord tests it itself.
    wxCheckBox* adjustOffset = nullptr;

    MotionControls(wxWindow& dialog, tavorin::ConfigType kind)
    {
        // Prefix and suffix together form the resource name, such as
        // "sensor_settings_novice_compass_range".
        const wxString prefix = MotionPrefix(kind);
        const auto find = [&](const char* suffix) { return dialog.FindWindow(wxXmlResource::GetXRCID(prefix + suffix)); };
        enableSampling = dynamic_cast<wxCheckBox*>(find("enable_sampling"));
        transmit = dynamic_cast<wxCheckBox*>(find("transmit"));
        log = dynamic_cast<wxCheckBox*>(find("log"));
        samplingRate = dynamic_cast<wxComboBox*>(find("sampling_rate"));
        range = dynamic_cast<wxChoice*>(find("range"));
        adjustOffset = dynamic_cast<wxCheckBox*>(find("adjust_offset"));
        const bool accel = kind == tavorin::CONFIG_ACCEL || kind == tavorin::CONFIG_ACCEL_EXT;
        // Null is normal for the compass and the gyroscope, so complete asks for this control only
        // on the accelerometer page.
        rate = accel ? dynamic_cast<wxChoice*>(find("rate")) : nullptr;
        complete = enableSampling != nullptr && transmit != nullptr && log != nullptr && samplingRate != nullptr &&
                   range != nullptr && (!accel || rate != nullptr);
    }
    bool complete = false;
};

// A choice index written to a chip field; no selection keeps the field.
void TakeSelection(const wxChoice& choice, std::int32_t& field)
{
    if (choice.GetSelection() != wxNOT_FOUND) {
        field = choice.GetSelection();
    }
}

// A code that the list has no entry for selects nothing.
void SelectMotionCode(wxChoice& choice, long code)
{
    // With four entries, code 3 selects the last one, while 4 and -1 select nothing. The test uses
    // the list as it is now, so the chip's list must be loaded before this is called.
    choice.SetSelection(code >= 0 && code < static_cast<long>(choice.GetCount()) ? static_cast<int>(code)
                                                                                 : wxNOT_FOUND);
}

// The record's range factor; a compass of an unknown chip or gain has none.
bool MotionRangeFactor(const tavorin::InertialConfig& record, double& factor)
{
    // GetRangeFactor reports a missing factor by throwing. This turns it into false plus a log
    // line and leaves factor as the caller set it.
    try {
        factor = record.GetRangeFactor();
        return true;
    } catch (const std::exception& error) {
        TAVORIN_LOG(0, wxString(error.what()).ToStdWstring());
        return false;
    }
}

// Copies the concrete type. GetMotionRecord later casts the result back to reach the chip fields,
// which a copy of just the InertialConfig part would have lost.
std::shared_ptr<tavorin::InertialConfig> CopyMotionRecord(const tavorin::TavorinConfig& config,
                                                          tavorin::ConfigType kind)
{
    switch (kind) {
    case tavorin::CONFIG_ACCEL:
        return std::make_shared<tavorin::AccelConfig>(config.GetAccelConfig());
    case tavorin::CONFIG_ACCEL_EXT:
        return std::make_shared<tavorin::AccelConfigExt>(config.GetAccelConfigExt());
    case tavorin::CONFIG_COMPASS:
        return std::make_shared<tavorin::CompassConfig>(config.GetCompassConfig());
    default:
        return std::make_shared<tavorin::GyroConfig>(config.GetGyroConfig());
    }
}

// The reference points into config, so it is valid only as long as config is. Callers confirm with
// HasConfig that the kind is present; any kind not listed is read as the gyroscope.
const tavorin::InertialConfig& MotionRecordOf(const tavorin::TavorinConfig& config, tavorin::ConfigType kind)
{
    switch (kind) {
    case tavorin::CONFIG_ACCEL:
        return config.GetAccelConfig();
    case tavorin::CONFIG_ACCEL_EXT:
        return config.GetAccelConfigExt();
    case tavorin::CONFIG_COMPASS:
        return config.GetCompassConfig();
    default:
        return config.GetGyroConfig();
    }
}

// The sampling block and the scale-and-offset block every motion page shows.
void ShowMotionSampling(SensorConfigNoviceDialog& dialog, const MotionControls& controls,
                        const tavorin::InertialConfig& record, unsigned global, tavorin::ConfigType kind)
{
    controls.enableSampling->SetValue(record.enableSampling);
    controls.transmit->SetValue(record.enableTransmit);
    controls.log->SetValue(record.enableLogging);
    // The divider becomes a rate: 1000 Hz with a divider of 4 is shown as 250 Hz. The cast to
    // double keeps fractions, so a divider of 3 gives 333.33 and not 333.
    dialog.FillSamplingRateSensorBox(controls.samplingRate, record.GetMaxRate(), global,
                                     static_cast<double>(global) / record.mod);
    dialog.UseInertialConfig(record, MotionPrefix(kind));
}

}  // namespace

// Succeeds only when the node is in both maps of the current port, and otherwise leaves the two
// pointers untouched. Indexing with a port not seen before adds an empty map, in which the search
// then fails. The pointers lead into the stored configurations: nothing is copied, and they must
// not be kept after a node's entry is removed.
bool SensorConfigNoviceDialog::FindBothCopies(unsigned nodeID, const tavorin::TavorinConfig*& working,
                                              const tavorin::TavorinConfig*& received)
{
    const wxString port = CurrentPort();
    NodeConfigs& workingNodes = m_workingConfigs[port];
    NodeConfigs& receivedNodes = m_receivedConfigs[port];
    const auto inWorking = workingNodes.find(nodeID);
    const auto inReceived = receivedNodes.find(nodeID);
    if (inWorking == workingNodes.end() || inReceived == receivedNodes.end()) {
        return false;
    }
    working = &inWorking->second;
    received = &inReceived->second;
    return true;
}

// ---- Fills ----

bool SensorConfigNoviceDialog::UseAccelConfig(const tavorin::TavorinConfig& config)
{
    const MotionControls controls(*this, tavorin::CONFIG_ACCEL);
    if (!controls.complete) {
        ReportUnavailable("UseAccelConfig");
        return false;
    }
    // A node with both records is shown by its extended one.
    const tavorin::ConfigType kind =
        config.HasConfig(tavorin::CONFIG_ACCEL_EXT) ? tavorin::CONFIG_ACCEL_EXT : tavorin::CONFIG_ACCEL;
    if (!config.HasConfig(kind)) {
        return false;
    }
    unsigned nodeID = kAllNodes;
    if (!GetDestID(nodeID)) {
        return false;
    }
    const unsigned global = GetGlobalSamplingRate(CurrentPort(), nodeID);
    if (global == 0) {
        return false;
    }
    // kind is one of the two accelerometer kinds here, and the extended record is read as an
    // AccelConfig too, so the cast fits both.
    const auto& record = static_cast<const tavorin::AccelConfig&>(MotionRecordOf(config, kind));
    wxEventBlocker blocker(this);
    ShowMotionSampling(*this, controls, record, global, kind);
    // Has to come before the selections below, which are checked against the lists loaded here.
    LoadAccelType(record.hardwareType);
    // The chips keep their codes in different fields. This one has a flag for the range, shown as
    // entry 1 when set and 0 when not; the LIS3DH has a number. For other types the lists are
    // loaded without entries and nothing is selected.
    if (record.hardwareType == tavorin::ACCEL_TYPE_LIS3LV02) {
        controls.range->SetSelection(record.hardwareScale0 ? 1 : 0);
        SelectMotionCode(*controls.rate, record.hardwareRate0);
    } else if (record.hardwareType == tavorin::ACCEL_TYPE_LIS3DH) {
        SelectMotionCode(*controls.range, record.hardwareScale1);
        SelectMotionCode(*controls.rate, record.hardwareRate1);
    }
    return true;
}

bool SensorConfigNoviceDialog::UseCompassConfig(const tavorin::TavorinConfig& config)
{
    const MotionControls controls(*this, tavorin::CONFIG_COMPASS);
    if (!controls.complete) {
        ReportUnavailable("UseCompassConfig");
        return false;
    }
    if (!config.HasConfig(tavorin::CONFIG_COMPASS)) {
        return false;
    }
    unsigned nodeID = kAllNodes;
    if (!GetDestID(nodeID)) {
        return false;
    }
    const unsigned global = GetGlobalSamplingRate(CurrentPort(), nodeID);
    const tavorin::CompassConfig& record = config.GetCompassConfig();
    double factor = 0;
    // The factor itself is not used here. Asking for it before any control changes means that a
    // compass without one is refused and leaves the page as it was.
    if (global == 0 || !MotionRangeFactor(record, factor)) {
        return false;
    }
    wxEventBlocker blocker(this);
    ShowMotionSampling(*this, controls, record, global, tavorin::CONFIG_COMPASS);
    // Loads the gain list first, because the next line selects in it by position.
    LoadCompassType(record.hardwareType);
    SelectMotionCode(*controls.range, record.hardwareGain);
    return true;
}

bool SensorConfigNoviceDialog::UseGyroConfig(const tavorin::TavorinConfig& config)
{
    const MotionControls controls(*this, tavorin::CONFIG_GYRO);
    if (!controls.complete) {
        ReportUnavailable("UseGyroConfig");
        return false;
    }
    if (!config.HasConfig(tavorin::CONFIG_GYRO)) {
        return false;
    }
    unsigned nodeID = kAllNodes;
    if (!GetDestID(nodeID)) {
        return false;
    }
    const unsigned global = GetGlobalSamplingRate(CurrentPort(), nodeID);
    if (global == 0) {
        return false;
    }
    const tavorin::GyroConfig& record = config.GetGyroConfig();
    wxEventBlocker blocker(this);
    ShowMotionSampling(*this, controls, record, global, tavorin::CONFIG_GYRO);
    LoadGyroType();
    // Entry 0 stands for full scale. GetMotionRecord reads it the same way, so an empty selection
    // comes back as false.
    controls.range->SetSelection(record.fullscale ? 0 : wxNOT_FOUND);
    return true;
}

// ---- Chip lists ----

void SensorConfigNoviceDialog::LoadAccelType(tavorin::AccelType type)
{
    auto* range = dynamic_cast<wxChoice*>(FindWindow(XRCID("sensor_settings_novice_accel_range")));
    auto* rate = dynamic_cast<wxChoice*>(FindWindow(XRCID("sensor_settings_novice_accel_rate")));
    auto* rateText = dynamic_cast<wxStaticText*>(FindWindow(XRCID("sensor_settings_novice_accel_rate_text")));
    if (range == nullptr || rate == nullptr || rateText == nullptr) {
        ReportUnavailable("LoadAccelType");
        return;
    }
    // The three-axis form of the page hides them.
    HideControl("sensor_settings_novice_accel_rate", false);
    HideControl("sensor_settings_novice_accel_rate_text", false);
    // The position in a list is the code kept in the record: the fills select by it and
    // GetMotionRecord stores it back. Reordering an option table would therefore change what is
    // written for the same visible text.
    if (type == tavorin::ACCEL_TYPE_LIS3LV02) {
        axis_fields::ReloadChoice(*range, sensor_options::lis3lv02_range, std::size(sensor_options::lis3lv02_range));
        axis_fields::ReloadChoice(*rate, sensor_options::lis3lv02_rate, std::size(sensor_options::lis3lv02_rate));
    } else if (type == tavorin::ACCEL_TYPE_LIS3DH) {
        axis_fields::ReloadChoice(*range, sensor_options::lis3dh_range, std::size(sensor_options::lis3dh_range));
        axis_fields::ReloadChoice(*rate, sensor_options::lis3dh_rate, std::size(sensor_options::lis3dh_rate));
    } else {
        // Reloading with no entries clears what another chip left behind.
        axis_fields::ReloadChoice(*range, nullptr, 0);
        axis_fields::ReloadChoice(*rate, nullptr, 0);
    }
}

void SensorConfigNoviceDialog::LoadCompassType(tavorin::CompassType type)
{
    auto* range = dynamic_cast<wxChoice*>(FindWindow(XRCID("sensor_settings_novice_compass_range")));
    if (range == nullptr) {
        ReportUnavailable("LoadCompassType");
        return;
    }
    // As with the accelerometer, the position in the gain list is the value stored as
    // hardwareGain.
    if (type == tavorin::COMPASS_TYPE_HMC5843) {
        axis_fields::ReloadChoice(*range, sensor_options::hmc5843_gain, std::size(sensor_options::hmc5843_gain));
    } else if (type == tavorin::COMPASS_TYPE_HMC5883L) {
        axis_fields::ReloadChoice(*range, sensor_options::hmc5883l_gain, std::size(sensor_options::hmc5883l_gain));
    } else {
        axis_fields::ReloadChoice(*range, nullptr, 0);
    }
}

void SensorConfigNoviceDialog::LoadGyroType()
{
    auto* range = dynamic_cast<wxChoice*>(FindWindow(XRCID("sensor_settings_novice_gyro_range")));
    if (range == nullptr) {
        ReportUnavailable("LoadGyroType");
        return;
    }
    // Only the three-axis gyroscope compensates its temperature.
    HideControl("sensor_settings_novice_gyro_temp_comp", true);
    HideControl("sensor_settings_novice_gyro_temp_comp_text", true);
    axis_fields::ReloadChoice(*range, sensor_options::itg3200_range, std::size(sensor_options::itg3200_range));
}

// ---- The scale-and-offset block ----

void SensorConfigNoviceDialog::UseInertialConfig(const tavorin::InertialConfig& record, const wxString& prefix)
{
    // Three axes, in the order x, y, z that the value lists below also follow.
    const axis_fields::Fields fields = axis_fields::FindFields(*this, prefix, 3);
    if (!fields.Complete()) {
        ReportUnavailable("UseInertialConfig");
        return;
    }
    // The boxes show the record's adopt flags, not whether the values differ from a default.
    fields.adjustScaling->SetValue(record.adoptScale);
    fields.adjustOffset->SetValue(record.adoptOffset);
    double factor = 0;
    std::vector<double> offsets;
    // Offsets turn from counts into shown values here: 100 counts at a factor of 0.5 appear as 50.
    // Without a factor the list stays empty, while the scales are shown all the same.
    if (MotionRangeFactor(record, factor)) {
        offsets = {record.offsetX * factor, record.offsetY * factor, record.offsetZ * factor};
    }
    axis_fields::ShowValues(fields, {record.scaleX, record.scaleY, record.scaleZ}, offsets);
    // Extra long 1: only the fields' enabled state, no read-back.
    wxCommandEvent event(wxEVT_CHECKBOX, fields.adjustOffset->GetId());
    event.SetInt(record.adoptOffset ? 1 : 0);
    event.SetExtraLong(1);
    // Called directly, so the handler runs even while the caller's wxEventBlocker holds back
    // events sent to the dialog.
    OnCheckOffset(event);
    // The same event serves the scaling box with a new id and state; the extra long of 1 stays in
    // it.
    event.SetId(fields.adjustScaling->GetId());
    event.SetInt(record.adoptScale ? 1 : 0);
    OnCheckScale(event);
}

bool SensorConfigNoviceDialog::GetInertialConfig(tavorin::InertialConfig& record,
                                                 const tavorin::InertialConfig& received, const wxString& prefix)
{
    const axis_fields::Fields fields = axis_fields::FindFields(*this, prefix, 3);
    if (!fields.Complete()) {
        ReportUnavailable("GetInertialConfig");
        return false;
    }
    wxString message;
    bool valid = true;
    // Stays false when the box is not ticked. When it is, the flag is set only if a scale differs
    // from the received record: received 1, 1, 1 and typed 1, 1, 1 leaves it false.
    record.adoptScale = false;
    if (fields.adjustScaling->GetValue()) {
        std::vector<float> scales;
        if (axis_fields::ReadScales(fields, axis_fields::FixedRecordScale(), scales, message)) {
            record.scaleX = scales[0];
            record.scaleY = scales[1];
            record.scaleZ = scales[2];
        } else {
            // No early return, so that the offsets are checked too and both complaints can be
            // shown together.
            valid = false;
        }
        record.adoptScale = record.scaleX != received.scaleX || record.scaleY != received.scaleY ||
                            record.scaleZ != received.scaleZ;
    }
    record.adoptOffset = false;
    if (fields.adjustOffset->GetValue()) {
        std::vector<std::int32_t> counts;
        // Converts with the factor of the range now in the record, so the caller must have stored
        // the new range or gain before. GetRangeFactor may throw; GetMotionRecord catches that.
        if (axis_fields::ReadOffsets(fields, record.GetRangeFactor(), kMotionRecordBits, counts, message)) {
            // The counts are narrowed to 16 bits, the width passed to ReadOffsets.
            record.offsetX = static_cast<std::int16_t>(counts[0]);
            record.offsetY = static_cast<std::int16_t>(counts[1]);
            record.offsetZ = static_cast<std::int16_t>(counts[2]);
        } else {
            valid = false;
        }
        record.adoptOffset = record.offsetX != received.offsetX || record.offsetY != received.offsetY ||
                             record.offsetZ != received.offsetZ;
    }
    Refresh(true);
    // Shown once after both blocks, since a second ShowInfoBar would replace the first message.
    if (!message.empty()) {
        ShowInfoBar(message, wxICON_ERROR);
    }
    return valid;
}

// ---- Read-backs ----

std::shared_ptr<tavorin::AbstractConfig> SensorConfigNoviceDialog::GetMotionRecord(const unsigned& nodeID,
                                                                                   tavorin::ConfigType kind,
                                                                                   const char* operation)
{
    const MotionControls controls(*this, kind);
    if (!controls.complete || controls.adjustOffset == nullptr) {
        ReportUnavailable(operation);
        return nullptr;
    }
    const tavorin::TavorinConfig* working = nullptr;
    const tavorin::TavorinConfig* received = nullptr;
    // Both copies must hold the record: the working one is the base for the new record and the
    // received one the reference for the adopt flags.
    if (!FindBothCopies(nodeID, working, received) || !working->HasConfig(kind) || !received->HasConfig(kind)) {
        return nullptr;
    }
    // A compass of an unknown chip or gain has no range factor to convert with.
    try {
        // Everything below changes this copy, so a later refusal leaves the working configuration
        // untouched.
        const std::shared_ptr<tavorin::InertialConfig> record = CopyMotionRecord(*working, kind);
        const tavorin::InertialConfig& reference = MotionRecordOf(*received, kind);
        record->enableSampling = controls.enableSampling->GetValue();
        record->enableTransmit = controls.transmit->GetValue();
        record->enableLogging = controls.log->GetValue();
        if (auto* accel = dynamic_cast<tavorin::AccelConfig*>(record.get())) {
            if (accel->hardwareType == tavorin::ACCEL_TYPE_LIS3LV02) {
                // This range is a flag, so TakeSelection cannot store it; an empty selection keeps
                // the flag here as well.
                if (controls.range->GetSelection() != wxNOT_FOUND) {
                    accel->hardwareScale0 = controls.range->GetSelection() == 1;
                }
                TakeSelection(*controls.rate, accel->hardwareRate0);
            } else if (accel->hardwareType == tavorin::ACCEL_TYPE_LIS3DH) {
                TakeSelection(*controls.range, accel->hardwareScale1);
                TakeSelection(*controls.rate, accel->hardwareRate1);
            }
        } else if (auto* compass = dynamic_cast<tavorin::CompassConfig*>(record.get())) {
            // An empty selection is -1 and becomes gain 0, whereas the accelerometer fields keep
            // their value in that case.
            compass->hardwareGain = std::max(controls.range->GetSelection(), 0);
        } else if (auto* gyro = dynamic_cast<tavorin::GyroConfig*>(record.get())) {
            gyro->fullscale = controls.range->GetSelection() == 0;
        }
        // Must follow the chip fields above, because typed offsets are converted with the range
        // factor they determine.
        if (!GetInertialConfig(*record, reference, MotionPrefix(kind))) {
            return nullptr;
        }
        // Counts mean something else once the range changes: 100 counts at a factor of 2 are 200,
        // which takes 50 counts at a factor of 4. The received offsets are converted rather than
        // the working ones, so edits made before the box was cleared are dropped.
        if (!controls.adjustOffset->GetValue()) {
            // The node's offsets keep their physical value in the new range.
            const double from = reference.GetRangeFactor();
            const double to = record->GetRangeFactor();
            record->offsetX = static_cast<std::int16_t>(
                axis_fields::ConvertOffset(reference.offsetX, from, to, kMotionRecordBits));
            record->offsetY = static_cast<std::int16_t>(
                axis_fields::ConvertOffset(reference.offsetY, from, to, kMotionRecordBits));
            record->offsetZ = static_cast<std::int16_t>(
                axis_fields::ConvertOffset(reference.offsetZ, from, to, kMotionRecordBits));
            // Replaces the false set by GetInertialConfig: an unticked box still has the offsets
            // adopted if the conversion changed a count.
            record->adoptOffset = record->offsetX != reference.offsetX || record->offsetY != reference.offsetY ||
                                  record->offsetZ != reference.offsetZ;
        }
        double rate = 0;
        const unsigned global = GetGlobalSamplingRate(CurrentPort(), nodeID);
        // Every rate is a divider of the global one: none exists for 0 Hz.
        if (global == 0) {
            ShowInfoBar("The node's global sampling rate is 0 Hz: set the global sampling rate before this "
                        "sensor's rate.",
                        wxICON_ERROR);
            return nullptr;
        }
        const bool validRate = sampling_fields::ReadSixteenBitRate(controls.samplingRate->GetValue(), global, rate);
        controls.samplingRate->SetBackgroundColour(validRate ? wxNullColour : kMotionInvalid);
        Refresh(true);
        if (!validRate) {
            ShowInfoBar("Invalid sampling rate!\n", wxICON_ERROR);
            return nullptr;
        }
        wxString note;
        // A note does not stop the read-back: the field turns orange, the warning is shown and the
        // record is still returned. The maximum rate is asked of the new record, after its chip
        // fields were set.
        if (sampling_rates::ValidateSamplingRate(record->GetMaxRate(), global, rate, note)) {
            controls.samplingRate->SetBackgroundColour(wxNullColour);
        } else {
            controls.samplingRate->SetBackgroundColour(kMotionNote);
            ShowInfoBar(note, wxICON_WARNING);
        }
        // The divider is cut to a whole number, so the rate in effect can be above the one typed:
        // 1000 Hz and a typed 300 give 3.33, stored as 3, which is 333.33 Hz. A rate of 0 cannot
        // be divided by and keeps the divider already held.
        record->mod = rate > 0 ? static_cast<std::uint32_t>(std::trunc(global / rate)) : record->mod;
        // A changed divider always sets the flag; an unchanged one keeps the flag as received.
        record->adoptMod = record->mod == reference.mod ? reference.adoptMod : true;
        // Among these records only the extended accelerometer gets a sampling channel here, and
        // only while its sampling is on. If none can be chosen from the working channel map there
        // is no record.
        if (auto* extended = dynamic_cast<tavorin::AccelConfigExt*>(record.get()); extended != nullptr &&
                                                                                     extended->enableSampling) {
            const auto own = [](const tavorin::Channel& channel) {
                return channel.configType == tavorin::CONFIG_ACCEL_EXT;
            };
            if (!axis_fields::ChooseSamplingChannel(working->GetChannelMap(), own, extended->samplingChannel)) {
                return nullptr;
            }
        }
        return record;
    } catch (const std::exception& error) {
        // An exception from GetRangeFactor ends here, so the caller sees the same null as for any
        // other refusal.
        TAVORIN_LOG(0, wxString(error.what()).ToStdWstring());
        return nullptr;
    }
}

// Handles the plain record only; the caller has to pick between this and GetAccelConfigExt, as a
// node without the kind asked for gives null. The name passed on is used just for the report about
// missing controls.
std::shared_ptr<tavorin::AbstractConfig> SensorConfigNoviceDialog::GetAccelConfig(const unsigned& nodeID)
{
    return GetMotionRecord(nodeID, tavorin::CONFIG_ACCEL, "GetAccelConfig");
}

// Reads the same controls as GetAccelConfig but writes the extended record, including its sampling
// channel.
std::shared_ptr<tavorin::AbstractConfig> SensorConfigNoviceDialog::GetAccelConfigExt(const unsigned& nodeID)
{
    return GetMotionRecord(nodeID, tavorin::CONFIG_ACCEL_EXT, "GetAccelConfigExt");
}

// Also null when the chip and the selected gain have no range factor.
std::shared_ptr<tavorin::AbstractConfig> SensorConfigNoviceDialog::GetCompassConfig(const unsigned& nodeID)
{
    return GetMotionRecord(nodeID, tavorin::CONFIG_COMPASS, "GetCompassConfig");
}

// The range list yields just the full-scale flag here; scales, offsets and rate are handled as for
// the other sensors.
std::shared_ptr<tavorin::AbstractConfig> SensorConfigNoviceDialog::GetGyroConfig(const unsigned& nodeID)
{
    return GetMotionRecord(nodeID, tavorin::CONFIG_GYRO, "GetGyroConfig");
}
