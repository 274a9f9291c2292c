// The novice dialog's pages of the generic sensor descriptors of newer
// nodes: single-value sensors (barometers, temperature sensors, unknown
// ones) and three-axis sensors (accelerometers, gyroscopes, compasses,
// unknown ones), with scales of 12 fraction bits and the range as the
// descriptor's sensitivity.
#include <cmath>
#include <iterator>

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/collpane.h>
#include <wx/combobox.h>
#include <wx/eventfilter.h>
#include <wx/xrc/xmlres.h>

#include "data/config/ChipSpecificSettings.h"
#include "data/config/ConfigChannel.h"
#include "data/config/GenericSensorConfig.h"
#include "data/config/SingleAxisConfig.h"
#include "data/config/SpecificSensorSettings.h"
#include "data/config/TripleAxisConfig.h"
#include "dll/DebugLog.h"
#include "wx/sensors/SensorOptionTables.h"
#include "wx/sensors/SensorSettingsAxisFields.h"
#include "wx/sensors/SensorSettingsDialogRates.h"
#include "wx/sensors/novice/SensorSettingsDialog.h"
#include "wx/sensors/novice/SensorSettingsSamplingFields.h"

namespace {

using tavorin::SingleAxisConfig;
using tavorin::TripleAxisConfig;

// The sensor ID, among three-axis descriptors, of the one gyroscope whose page has a temperature
// compensation. Other gyroscope IDs share the same page, so the page alone does not tell them
// apart and the ID has to be compared.
constexpr unsigned kThreeAxisGyroscope = 1;
const wxColour kAxisPageInvalid(255, 0, 0);
// Marks a sampling rate that was readable and is used, but that came with a note; kAxisPageInvalid
// marks one that stops the read-back.
const wxColour kAxisPageNote(255, 128, 0);

// A view of one of the option tables: it points at the entries without owning them. The default
// value, null and zero, stands for a sensor without a range table, and callers test count for it.
struct AxisRangeTable {
    const wxString* entries = nullptr;
    std::size_t count = 0;
};

// Takes the array by reference so that its length is deduced. A table that gains or loses an entry
// needs no change here, while passing it as a pointer would lose the count.
template <std::size_t N>
AxisRangeTable AxisTable(const wxString (&entries)[N])
{
    return {entries, N};
}

// What tells the two descriptor classes apart on their pages.
template <class Descriptor>
struct AxisPage;

// Everything UseAxisDescriptor, GetAxisDescriptor and LoadAxisType need to know about a
// single-value sensor. The three-axis specialisation below offers the same names, because the
// shared templates reach them through Page; a member added to one and used there must be added to
// the other as well.
template <>
struct AxisPage<SingleAxisConfig> {
    static constexpr tavorin::ConfigType kKind = tavorin::CONFIG_SINGLE_AXIS;
    static constexpr unsigned kAxes = 1;
    static constexpr const char* kUse = "UseSingleAxisConfig";
    static constexpr const char* kGet = "GetSingleAxisConfig";
    static constexpr const char* kLoad = "LoadSingleAxisType";

    // Turns the measured quantity into the common start of the page's control names. It ends in an
    // underscore, as callers append "range" or "log" directly. An empty result means that the
    // quantity has no page here, and callers give up quietly on it.
    static wxString Prefix(tavorin::ValueType quantity)
    {
        switch (quantity) {
        case tavorin::VALUE_PRESSURE:
            return "sensor_settings_novice_pressure_";
        case tavorin::VALUE_TEMPERATURE:
            return "sensor_settings_novice_temperature_";
        case tavorin::VALUE_DISABLED:
            return "sensor_settings_novice_unknown_";
        default:
            return wxEmptyString;
        }
    }
    static const SingleAxisConfig& Of(const tavorin::TavorinConfig& config, unsigned id)
    {
        return config.GetSingleAxisConfig(id, -1);
    }
    // The cases are sensor IDs of single-value descriptors; the same number means another sensor
    // in the three-axis table. An ID without a case, such as 2, yields an empty view, which
    // LoadAxisType logs.
    static AxisRangeTable Range(unsigned id)
    {
        using namespace sensor_options;
        switch (id) {
        case 0:
            return AxisTable(lps25h_range);
        case 1:
            return AxisTable(mpu9250_t_range);
        case 3:
            return AxisTable(lps27hh_range);
        case 4:
            return AxisTable(icm42605_t_range);
        case 5:
            return AxisTable(lsm6dsr_t_range);
        case 6:
            return AxisTable(lsm6dsv320x_t_range);
        case 7:
            return AxisTable(icm45686_t_range);
        default:
            return {};
        }
    }
    // The range reads as "low - high": the part before the first '-'.
    static long Sensitivity(const wxString& text) { return axis_fields::LeadingInteger(text.BeforeFirst('-')); }
    // Returns pointers into the descriptor passed in, so that callers can loop over the axes for
    // reading and writing alike. The descriptor must outlive them, and their order must match the
    // order of the input fields.
    static std::vector<float*> Scales(SingleAxisConfig& descriptor) { return {&descriptor.scale1}; }
    static std::vector<std::int32_t*> Offsets(SingleAxisConfig& descriptor) { return {&descriptor.offset1}; }
};

template <>
struct AxisPage<TripleAxisConfig> {
    static constexpr tavorin::ConfigType kKind = tavorin::CONFIG_TRIPLE_AXIS;
    static constexpr unsigned kAxes = 3;
    static constexpr const char* kUse = "UseTripleAxisConfig";
    static constexpr const char* kGet = "GetTripleAxisConfig";
    static constexpr const char* kLoad = "LoadTripleAxisType";

    // Both kinds of acceleration share the accelerometer page, so filling it for one sensor
    // replaces what it showed for the other. The prefix for unknown sensors is the same as for
    // single-value ones; only the number of axes looked up differs.
    static wxString Prefix(tavorin::ValueType quantity)
    {
        switch (quantity) {
        case tavorin::VALUE_ACCELERATION:
        case tavorin::VALUE_ACCELERATION_HIGH_G:
            return "sensor_settings_novice_accel_";
        case tavorin::VALUE_GYROSCOPE:
            return "sensor_settings_novice_gyro_";
        case tavorin::VALUE_COMPASS:
            return "sensor_settings_novice_compass_";
        case tavorin::VALUE_DISABLED:
            return "sensor_settings_novice_unknown_";
        default:
            return wxEmptyString;
        }
    }
    static const TripleAxisConfig& Of(const tavorin::TavorinConfig& config, unsigned id)
    {
        return config.GetTripleAxisConfig(id);
    }
    // The IDs count separately from those of the single-value sensors: 1 is a gyroscope range here
    // and a temperature range there. ID 4 has no case and gives an empty view.
    static AxisRangeTable Range(unsigned id)
    {
        using namespace sensor_options;
        switch (id) {
        case 0:
            return AxisTable(mpu9250_a_range);
        case 1:
            return AxisTable(mpu9250_g_range);
        case 2:
            return AxisTable(ak8963_gain);
        case 3:
            return AxisTable(h3lis331dl_ahg_range);
        case 5:
            return AxisTable(icm42605_a_range);
        case 6:
            return AxisTable(icm42605_g_range);
        case 7:
            return AxisTable(lis3mdl_gain);
        case 8:
            return AxisTable(lsm6dsr_a_range);
        case 9:
            return AxisTable(lsm6dsr_g_range);
        case 10:
            return AxisTable(lsm6dsv320x_a_range);
        case 11:
            return AxisTable(lsm6dsv320x_g_range);
        case 12:
            return AxisTable(lsm6dsv320x_ahg_range);
        case 13:
            return AxisTable(icm45686_a_range);
        case 14:
            return AxisTable(icm45686_g_range);
        default:
            return {};
        }
    }
    // The whole entry is handed over, as a three-axis range is one number at the start of the text
    // and not a "low - high" pair.
    static long Sensitivity(const wxString& text) { return axis_fields::LeadingInteger(text); }
    static std::vector<float*> Scales(TripleAxisConfig& descriptor)
    {
        return {&descriptor.scale1, &descriptor.scale2, &descriptor.scale3};
    }
    static std::vector<std::int32_t*> Offsets(TripleAxisConfig& descriptor)
    {
        return {&descriptor.offset1, &descriptor.offset2, &descriptor.offset3};
    }
};

// The controls of a descriptor page besides the scale-and-offset block.
struct AxisPageControls {
    wxCheckBox* enableSampling;
    wxCheckBox* transmit;
    wxCheckBox* log;
    wxComboBox* samplingRate;
    wxChoice* range;
    wxCollapsiblePane* pane;
    axis_fields::Fields fields;

    // Looks each control up by its XRC name. A control that is missing or of another class ends up
    // null through the dynamic_cast, so nothing may be dereferenced before Complete() has been
    // checked.
    AxisPageControls(wxWindow& dialog, const wxString& prefix, unsigned axes)
        : enableSampling(dynamic_cast<wxCheckBox*>(dialog.FindWindow(XRCID(prefix + "enable_sampling")))),
          transmit(dynamic_cast<wxCheckBox*>(dialog.FindWindow(XRCID(prefix + "transmit")))),
          log(dynamic_cast<wxCheckBox*>(dialog.FindWindow(XRCID(prefix + "log")))),
          samplingRate(dynamic_cast<wxComboBox*>(dialog.FindWindow(XRCID(prefix + "sampling_rate")))),
          range(dynamic_cast<wxChoice*>(dialog.FindWindow(XRCID(prefix + "range")))),
          pane(dynamic_cast<wxCollapsiblePane*>(dialog.FindWindow(XRCID(prefix + "coll_pane")))),
          fields(axis_fields::FindFields(dialog, prefix, axes))
    {
    }
    // Whether everything a read-back needs is there; a fill needs the pane as well.
    bool Complete() const
    {
        return enableSampling != nullptr && transmit != nullptr && log != nullptr && samplingRate != nullptr &&
               range != nullptr && fields.Complete();
    }
};

// A shown temperature-compensation box of the gyroscope page; null otherwise.
wxCheckBox* ShownTemperatureCompensation(wxWindow& dialog)
{
    // IsShown() matters because the box stays on the gyroscope page while hidden for other
    // sensors. ShowAxisPageExtras sets that state, so it has to run before this is asked for a
    // newly chosen sensor.
    auto* box = dynamic_cast<wxCheckBox*>(dialog.FindWindow(XRCID("sensor_settings_novice_gyro_temp_comp")));
    return box != nullptr && box->IsShown() ? box : nullptr;
}

// Null both when the descriptor holds no specific settings and when it holds those of another kind
// of sensor.
const tavorin::GyroSpecificSettings* GyroSettingsOf(const TripleAxisConfig& descriptor)
{
    return dynamic_cast<const tavorin::GyroSpecificSettings*>(descriptor.specificSensorSettings.get());
}

// The temperature compensation of a three-axis gyroscope; nothing for the
// single-value sensors.
void FillCompensation(wxWindow&, const SingleAxisConfig&) {}
void FillCompensation(wxWindow& dialog, const TripleAxisConfig& descriptor)
{
    wxCheckBox* box = ShownTemperatureCompensation(dialog);
    const tavorin::GyroSpecificSettings* settings = GyroSettingsOf(descriptor);
    // Without its settings the box keeps what it shows.
    if (descriptor.GetSensorID() == kThreeAxisGyroscope && box != nullptr && settings != nullptr) {
        box->SetValue(settings->gTempCompensation);
    }
}

void ReadCompensation(wxWindow&, SingleAxisConfig&, const SingleAxisConfig&) {}
// Starts from the settings the node reported, not from the working ones, so members without a
// control go back as the node has them. Only a shown box changes anything in them.
void ReadCompensation(wxWindow& dialog, TripleAxisConfig& descriptor, const TripleAxisConfig& received)
{
    const tavorin::GyroSpecificSettings* settings = GyroSettingsOf(received);
    // Without received settings the working descriptor's stay.
    if (descriptor.GetSensorID() != kThreeAxisGyroscope || settings == nullptr) {
        return;
    }
    // A fresh object is needed since the received one is reached through a pointer: writing to it
    // would change the received configuration, against which later edits are compared.
    auto copy = std::make_shared<tavorin::GyroSpecificSettings>(*settings);
    if (wxCheckBox* box = ShownTemperatureCompensation(dialog)) {
        copy->gTempCompensation = box->GetValue();
        copy->gSensorMode = 0;
    }
    descriptor.specificSensorSettings = copy;
}

// The three-axis page hides the fixed accelerometer's rate choice and shows
// the gyroscope's temperature compensation for its own gyroscope only.
void ShowAxisPageExtras(SensorConfigDialog&, const SingleAxisConfig*, unsigned) {}
// The descriptor pointer only selects the overload by its type. LoadAxisType passes null, so it
// must not be dereferenced.
void ShowAxisPageExtras(SensorConfigDialog& dialog, const TripleAxisConfig*, unsigned sensorID)
{
    dialog.HideControl("sensor_settings_novice_accel_rate", true);
    dialog.HideControl("sensor_settings_novice_accel_rate_text", true);
    const bool gyroscope = sensorID == kThreeAxisGyroscope;
    dialog.HideControl("sensor_settings_novice_gyro_temp_comp", !gyroscope);
    dialog.HideControl("sensor_settings_novice_gyro_temp_comp_text", !gyroscope);
}

}  // namespace

// Refills the range choice for a sensor and adjusts which extra controls the page shows. Any
// selection has to be made after this call, as UseAxisDescriptor does, because the entries it
// would refer to are replaced here.
template <class Descriptor>
void SensorConfigNoviceDialog::LoadAxisType(unsigned sensorID, const wxString& prefix)
{
    using Page = AxisPage<Descriptor>;
    auto* range = dynamic_cast<wxChoice*>(FindWindow(XRCID(prefix + "range")));
    if (range == nullptr) {
        ReportUnavailable(Page::kLoad);
        return;
    }
    ShowAxisPageExtras(*this, static_cast<const Descriptor*>(nullptr), sensorID);
    const AxisRangeTable table = Page::Range(sensorID);
    // A missing table is only logged; the choice is still reloaded with zero entries, so that
    // ranges of the sensor shown before are not offered for this one.
    if (table.count == 0) {
        TAVORIN_LOG(-2, Page::kLoad << L": Unhandled sensorID: " << sensorID);
    }
    axis_fields::ReloadChoice(*range, table.entries, table.count);
}

// Shows the descriptor of one sensor on its page. All checks that can fail come before the first
// control is written, so a false result leaves the page as it was instead of half filled.
template <class Descriptor>
bool SensorConfigNoviceDialog::UseAxisDescriptor(const tavorin::TavorinConfig& config, unsigned sensorID)
{
    using Page = AxisPage<Descriptor>;
    const tavorin::ValueType quantity = tavorin::SpecificSensorSettings::GetType(Page::kKind, sensorID);
    const wxString prefix = Page::Prefix(quantity);
    if (prefix.empty()) {
        return false;
    }
    const AxisPageControls controls(*this, prefix, Page::kAxes);
    if (!controls.Complete() || controls.pane == nullptr) {
        ReportUnavailable(Page::kUse);
        return false;
    }
    unsigned nodeID = kAllNodes;
    if (!config.HasConfig(Page::kKind, static_cast<int>(sensorID), tavorin::AXIS_CONFIGURATION) ||
        !GetDestID(nodeID)) {
        return false;
    }
    // The page shows rates as the global rate divided by the descriptor's divider, so without a
    // global rate there is nothing meaningful to display.
    const unsigned global = GetGlobalSamplingRate(CurrentPort(), nodeID);
    if (global == 0) {
        return false;
    }
    // Keeps events of the dialog from being handled while the controls are filled, until the
    // function returns. The check handlers below still run because they are called directly and
    // not through event processing.
    wxEventBlocker blocker(this);
    const Descriptor& descriptor = Page::Of(config, sensorID);
    controls.enableSampling->SetValue(descriptor.enableSampling);
    controls.transmit->SetValue(descriptor.enableTransmit);
    controls.log->SetValue(descriptor.enableLogging);
    // The cast keeps the fraction: a global rate of 512 with a divider of 3 is shown as about
    // 170.67, where integer division would give 170.
    FillSamplingRateSensorBox(controls.samplingRate, descriptor.GetMaxRate(), global,
                              static_cast<double>(global) / descriptor.mod);
    controls.fields.adjustScaling->SetValue(descriptor.adoptScale);
    controls.fields.adjustOffset->SetValue(descriptor.adoptOffset);
    // A copy, because Scales and Offsets hand out writable pointers and the configuration is const
    // here.
    Descriptor shown = descriptor;
    std::vector<float> scales;
    std::vector<double> offsets;
    for (const float* scale : Page::Scales(shown)) {
        scales.push_back(*scale);
    }
    for (const std::int32_t* offset : Page::Offsets(shown)) {
        // Offsets are stored as counts and shown in physical units: 100 counts at a range factor
        // of 0.5 appear as 50. GetAxisDescriptor passes the same kind of factor to ReadOffsets for
        // the way back.
        offsets.push_back(*offset * descriptor.GetRangeFactor());
    }
    axis_fields::ShowValues(controls.fields, scales, offsets);
    // Extra long 1: only the fields' enabled state, no read-back.
    wxCommandEvent event(wxEVT_CHECKBOX, controls.fields.adjustOffset->GetId());
    event.SetInt(descriptor.adoptOffset ? 1 : 0);
    event.SetExtraLong(1);
    OnCheckOffset(event);
    // The same event is used again for the scale box, so the extra long of 1 still applies to it.
    event.SetId(controls.fields.adjustScaling->GetId());
    event.SetInt(descriptor.adoptScale ? 1 : 0);
    OnCheckScale(event);
    LoadAxisType<Descriptor>(descriptor.GetSensorID(), prefix);
    // The choice was refilled just above and lost its selection with that. A sensor without a
    // range table leaves it empty, and then there is nothing to select.
    if (!controls.range->IsEmpty()) {
        controls.range->SetSelection(axis_fields::RangeSelection(*controls.range, descriptor.sensitivity));
    }
    // Has to follow LoadAxisType, which shows or hides the compensation box; a box that is still
    // hidden from the previous sensor would not be filled.
    FillCompensation(*this, descriptor);
    // An unknown sensor has neither a usable range nor scales and offsets.
    const bool known = quantity != tavorin::VALUE_DISABLED;
    controls.range->Enable(known);
    controls.pane->Enable(known);
    controls.pane->Show(known);
    return true;
}

// Builds the record to send from the page. Values start from the working copy, while the adopt
// flags come from a comparison with what the node reported. Edits go into a copy, so a null result
// leaves the stored configurations untouched. After a bad input the remaining controls are still
// read, which lets one error message name several problems.
template <class Descriptor>
std::shared_ptr<tavorin::AbstractConfig> SensorConfigNoviceDialog::GetAxisDescriptor(const unsigned& nodeID,
                                                                                     unsigned sensorID)
{
    using Page = AxisPage<Descriptor>;
    const wxString prefix = Page::Prefix(tavorin::SpecificSensorSettings::GetType(Page::kKind, sensorID));
    if (prefix.empty()) {
        return nullptr;
    }
    const AxisPageControls controls(*this, prefix, Page::kAxes);
    if (!controls.Complete()) {
        ReportUnavailable(Page::kGet);
        return nullptr;
    }
    const tavorin::TavorinConfig* working = nullptr;
    const tavorin::TavorinConfig* received = nullptr;
    const int id = static_cast<int>(sensorID);
    // Both copies must hold this very descriptor: the working one supplies the values, the
    // received one the reference for the adopt flags.
    if (!FindBothCopies(nodeID, working, received) ||
        !working->HasConfig(Page::kKind, id, tavorin::AXIS_CONFIGURATION) ||
        !received->HasConfig(Page::kKind, id, tavorin::AXIS_CONFIGURATION)) {
        return nullptr;
    }
    const Descriptor& reference = Page::Of(*received, sensorID);
    auto descriptor = std::make_shared<Descriptor>(Page::Of(*working, sensorID));
    Descriptor referenceFields = reference;
    // These pointers lead into the new descriptor, so writing through them edits the record
    // itself, and the two lambdas below see the values as they are at the time of the call.
    const std::vector<float*> scales = Page::Scales(*descriptor);
    const std::vector<std::int32_t*> offsets = Page::Offsets(*descriptor);
    const std::vector<float*> receivedScales = Page::Scales(referenceFields);
    const std::vector<std::int32_t*> receivedOffsets = Page::Offsets(referenceFields);
    const auto scalesDiffer = [&] {
        for (std::size_t axis = 0; axis < scales.size(); ++axis) {
            // A NaN differs from everything.
            if (!(*scales[axis] == *receivedScales[axis])) {
                return true;
            }
        }
        return false;
    };
    const auto offsetsDiffer = [&] {
        for (std::size_t axis = 0; axis < offsets.size(); ++axis) {
            if (*offsets[axis] != *receivedOffsets[axis]) {
                return true;
            }
        }
        return false;
    };
    wxString message;
    bool failed = false;
    const unsigned resolution = descriptor->GetResolution();

    descriptor->adoptScale = false;
    if (controls.fields.adjustScaling->GetValue()) {
        std::vector<float> values;
        if (axis_fields::ReadScales(controls.fields, axis_fields::DescriptorScale(resolution), values, message)) {
            for (std::size_t axis = 0; axis < scales.size(); ++axis) {
                *scales[axis] = values[axis];
            }
        } else {
            failed = true;
        }
        // Ticking the box is not enough: the scales are marked for adoption only if at least one
        // axis differs from the node's. With the box unticked the flag stays false and the working
        // scales are kept.
        descriptor->adoptScale = scalesDiffer();
    }
    descriptor->adoptOffset = false;
    if (controls.fields.adjustOffset->GetValue()) {
        // The factor of the range held so far: the range is read below.
        std::vector<std::int32_t> counts;
        if (axis_fields::ReadOffsets(controls.fields, descriptor->GetRangeFactor(), resolution, counts, message)) {
            for (std::size_t axis = 0; axis < offsets.size(); ++axis) {
                *offsets[axis] = counts[axis];
            }
        } else {
            failed = true;
        }
        descriptor->adoptOffset = offsetsDiffer();
    }
    // Must stay ahead of the conversion below, which needs the range factor of the newly chosen
    // range, and behind ReadOffsets above, which uses the former one.
    descriptor->sensitivity = static_cast<std::uint16_t>(Page::Sensitivity(controls.range->GetStringSelection()));
    descriptor->enableSampling = controls.enableSampling->GetValue();
    descriptor->enableTransmit = controls.transmit->GetValue();
    descriptor->enableLogging = controls.log->GetValue();
    // An unticked box still has to follow a change of range. A received offset of 100 counts at a
    // factor of 0.5 stands for 50, which takes 200 counts at a factor of 0.25. The flag then
    // becomes true because the counts differ, although the user entered no offset.
    if (!controls.fields.adjustOffset->GetValue()) {
        // The node's offsets keep their physical value in the new range.
        for (std::size_t axis = 0; axis < offsets.size(); ++axis) {
            *offsets[axis] = axis_fields::ConvertOffset(*receivedOffsets[axis], reference.GetRangeFactor(),
                                                        descriptor->GetRangeFactor(), resolution);
        }
        descriptor->adoptOffset = offsetsDiffer();
    }

    double rate = 0;
    const unsigned global = GetGlobalSamplingRate(CurrentPort(), nodeID);
    if (!sampling_fields::ReadSixteenBitRate(controls.samplingRate->GetValue(), global, rate)) {
        controls.samplingRate->SetBackgroundColour(kAxisPageInvalid);
        message += "Invalid sampling rate!\n";
        failed = true;
    } else {
        wxString note;
        // A failed validation is a warning and no error: the field turns orange, the note is
        // shown, and the rate is used all the same.
        if (sampling_rates::ValidateSamplingRate(descriptor->GetMaxRate(), global, rate, note)) {
            controls.samplingRate->SetBackgroundColour(wxNullColour);
        } else {
            controls.samplingRate->SetBackgroundColour(kAxisPageNote);
            ShowInfoBar(note, wxICON_WARNING);
        }
        // Guards the division; at a rate of 0 the working copy's divider stays. Otherwise the
        // fraction is dropped: a global rate of 512 and an entered 100 give 5.12, hence a divider
        // of 5 and a real rate of 102.4.
        if (rate > 0) {
            descriptor->mod = static_cast<std::uint16_t>(std::trunc(global / rate));
        }
        // An unchanged divider keeps the flag the node reported, so that merely reading the page
        // back does not alter it. A changed one is always marked for adoption.
        descriptor->adoptMod = descriptor->mod == reference.mod ? reference.adoptMod : true;
    }

    if (descriptor->enableSampling) {
        // Recognises the channels that belong to this sensor. The ID alone would not do, since
        // single-value and three-axis sensors use the same numbers; the kind has to match too.
        const auto own = [sensorID](const tavorin::Channel& channel) {
            return channel.configType == Page::kKind && channel.sensorID == sensorID;
        };
        // The call stands on the left of the || so that it runs even after an earlier failure.
        // Swapped round, a bad scale would skip the choice of the channel.
        failed = !axis_fields::ChooseSamplingChannel(working->GetChannelMap(), own, descriptor->samplingChannel) ||
                 failed;
    }
    ReadCompensation(*this, *descriptor, reference);
    // Comes before the early return so that changed field colours are redrawn in the failure case
    // as well.
    Refresh(true);
    if (failed) {
        // The message can be empty here, as a failed choice of the sampling channel sets the
        // failure without adding any text.
        if (!message.empty()) {
            ShowInfoBar(message, wxICON_ERROR);
        }
        return nullptr;
    }
    // The record carries just this one descriptor, not the node's whole list. Its revision is
    // taken from the received record if there is one and otherwise keeps its default.
    auto record = std::make_shared<tavorin::GenericSensorConfig>(Page::kKind);
    if (received->HasConfig(Page::kKind)) {
        record->configRevision = received->GetGenericSensorConfig(Page::kKind).configRevision;
    }
    record->descriptors.push_back(descriptor);
    return record;
}

// The plain members from here on give the templates above their descriptor type. The template
// bodies live in this source file, so code elsewhere goes through these members rather than
// instantiating the templates itself.
bool SensorConfigNoviceDialog::UseSingleAxisConfig(const tavorin::TavorinConfig& config, unsigned sensorID)
{
    return UseAxisDescriptor<SingleAxisConfig>(config, sensorID);
}

bool SensorConfigNoviceDialog::UseTripleAxisConfig(const tavorin::TavorinConfig& config, unsigned sensorID)
{
    return UseAxisDescriptor<TripleAxisConfig>(config, sensorID);
}

// Returns null when the page or either configuration copy is unavailable, or when an input was
// rejected; callers have to check before using the record.
std::shared_ptr<tavorin::AbstractConfig> SensorConfigNoviceDialog::GetSingleAxisConfig(const unsigned& nodeID,
                                                                                       unsigned sensorID)
{
    return GetAxisDescriptor<SingleAxisConfig>(nodeID, sensorID);
}

std::shared_ptr<tavorin::AbstractConfig> SensorConfigNoviceDialog::GetTripleAxisConfig(const unsigned& nodeID,
                                                                                       unsigned sensorID)
{
    return GetAxisDescriptor<TripleAxisConfig>(nodeID, sensorID);
}

// The prefix must include its trailing underscore, as "range" is appended to it directly.
void SensorConfigNoviceDialog::LoadSingleAxisType(unsigned sensorID, const wxString& prefix)
{
    LoadAxisType<SingleAxisConfig>(sensorID, prefix);
}

void SensorConfigNoviceDialog::LoadTripleAxisType(unsigned sensorID, const wxString& prefix)
{
    LoadAxisType<TripleAxisConfig>(sensorID, prefix);
}
