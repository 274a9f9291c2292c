// The expert dialog's single-value sensor pages: barometers, temperature
// sensors, the data-acquisition channels (sensor 2) and single-value sensors
// of unknown kind, each one descriptor of the single-axis record with one
// scale (12 fraction bits in the sensor's resolution) and one offset.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>

#include <wx/bookctrl.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/panel.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/xrc/xmlres.h>

#include "data/config/ChipSpecificSettings.h"
#include "data/config/ConfigChannel.h"
#include "data/config/GenericSensorConfig.h"
#include "data/config/SingleAxisCapability.h"
#include "data/config/SingleAxisConfig.h"
#include "data/config/SpecificSensorSettings.h"
#include "data/config/VyraDAQSettings.h"
#include "dll/DebugLog.h"
#include "wx/frame/TavorinStudio.h"
#include "wx/sensors/SensorOptionTables.h"
#include "wx/sensors/SensorSettingsAxisFields.h"
#include "wx/sensors/expert/SensorConfigExpertDialog.h"

namespace {

using tavorin::BarometerSpecificSettings;
using tavorin::SingleAxisConfig;

constexpr unsigned kSingleDAQSensor = 2;
constexpr unsigned kSingleLPS25H = 0;
constexpr unsigned kSingleLPS27HH = 3;
// Compared with the stored mode code, not with the list index: entry 2 of the mode list is the one
// that writes code 3.
constexpr unsigned kSingleWakeOnMotion = 3;
// The mode list's entries 0 to 2 write these; any other index (none
// selected too) writes auto-zero.
constexpr int kSingleModeCodes[] = {0, 1, 3};
constexpr int kSingleAutoZero = 4;
// The entry shown for a code that kSingleModeCodes does not hold, code 4 among them.
constexpr int kSingleAutoZeroEntry = 3;
const char* const kSingleBookName = "sensor_settings_vyra_book";
const char* const kSingleDiffName = "sensor_settings_pressure_diff";
const char* const kSingleInterpolationName = "sensor_settings_pressure_interpolation";
const char* const kSingleModeName = "sensor_settings_pressure_mode";

// The kind decides which set of controls a sensor uses, through SinglePrefix, and which extra
// settings are loaded and built besides scale, offset and range.
enum class SingleKind { Barometer, Temperature, DAQ, Unknown };

// The value type is asked first; the sensor ID marks a DAQ channel only when that type is neither
// pressure nor temperature.
SingleKind SingleKindOf(unsigned sensorID)
{
    switch (tavorin::SpecificSensorSettings::GetType(tavorin::CONFIG_SINGLE_AXIS, sensorID)) {
    case tavorin::VALUE_PRESSURE:
        return SingleKind::Barometer;
    case tavorin::VALUE_TEMPERATURE:
        return SingleKind::Temperature;
    default:
        return sensorID == kSingleDAQSensor ? SingleKind::DAQ : SingleKind::Unknown;
    }
}

// Control names are this prefix plus a suffix, so a barometer's range list is
// "sensor_settings_pressure_range". The pages must keep to the same suffixes, or the lookups
// return null.
wxString SinglePrefix(SingleKind kind)
{
    switch (kind) {
    case SingleKind::Barometer:
        return "sensor_settings_pressure_";
    case SingleKind::Temperature:
        return "sensor_settings_temperature_";
    case SingleKind::DAQ:
        return "sensor_settings_vyra_";
    case SingleKind::Unknown:
        break;
    }
    return "sensor_settings_unknown_";
}

// Null means that the window is absent or of another class; callers test the result before using
// it.
template <class Control>
Control* SingleControl(const wxWindow& dialog, const wxString& name)
{
    return dynamic_cast<Control*>(dialog.FindWindow(wxXmlResource::GetXRCID(name)));
}

// A borrowed view of a static option table. The default value is an empty table, which stands for
// a sensor without range choices.
struct SingleEntries {
    const wxString* entries = nullptr;
    std::size_t count = 0;
};

// Taking the array by reference lets the compiler deduce N, so the count follows the table when
// entries are added or removed.
template <std::size_t N>
SingleEntries SingleTable(const wxString (&entries)[N])
{
    return {entries, N};
}

// Sensor 2 and IDs above 7 have no table and get the empty one, which leaves their range list
// empty and disabled.
SingleEntries SingleRangeTable(unsigned sensorID)
{
    using namespace sensor_options;
    switch (sensorID) {
    case 0:
        return SingleTable(lps25h_range);
    case 1:
        return SingleTable(mpu9250_t_range);
    case 3:
        return SingleTable(lps27hh_range);
    case 4:
        return SingleTable(icm42605_t_range);
    case 5:
        return SingleTable(lsm6dsr_t_range);
    case 6:
        return SingleTable(lsm6dsv320x_t_range);
    case 7:
        return SingleTable(icm45686_t_range);
    default:
        return {};
    }
}

// The inverse of SingleModeCode for the codes in the table: code 3 is found at position 2 and
// gives entry 2, while code 4 is not found and gives entry 3.
int SingleModeEntry(int sensorMode)
{
    const auto* end = std::end(kSingleModeCodes);
    const auto* found = std::find(std::begin(kSingleModeCodes), end, sensorMode);
    return found == end ? kSingleAutoZeroEntry : static_cast<int>(found - std::begin(kSingleModeCodes));
}

int SingleModeCode(int entry)
{
    // No selection is -1, which becomes a huge unsigned number and fails the bound test below, so
    // one comparison handles both ends. Entry 2 gives code 3; entry 3 and -1 give code 4.
    const auto index = static_cast<unsigned>(entry);
    return index < std::size(kSingleModeCodes) ? kSingleModeCodes[index] : kSingleAutoZero;
}

// The descriptor's barometer settings; a descriptor made without them reads
// as the defaults.
BarometerSpecificSettings SingleBarometerOf(const SingleAxisConfig& descriptor)
{
    // The result is returned by value, so a caller can change it without touching the descriptor's
    // own settings.
    const auto held = std::dynamic_pointer_cast<BarometerSpecificSettings>(descriptor.specificSensorSettings);
    return held ? *held : BarometerSpecificSettings();
}

// The page's title label up to its "|", with the sensor's name behind it.
void SetSingleTitle(wxStaticText& title, unsigned sensorID)
{
    // Cutting at the bar and trimming keeps names from piling up as sensors change: "Title | A"
    // goes back to "Title" before " | B" is added. A label without a bar is kept whole.
    wxString text = title.GetLabel().BeforeFirst('|');
    text.Trim(true);
    const wxString name = SensorConfigDialog::SensorIdToName(tavorin::CONFIG_SINGLE_AXIS, sensorID, 0);
    if (!name.empty()) {
        text = wxString::Format("%s%s%s", text, " | ", name);
    }
    title.SetLabel(text);
}

// The offset count: half the range factor added away from zero, truncated,
// and held within the signed word (just below +limit it would reach one
// beyond).
std::int32_t SingleOffsetCount(double value, double factor, unsigned resolution)
{
    // Half the span of the signed word: a resolution of 16 gives 32768, so counts run from -32768
    // to 32767.
    const double word = std::ldexp(1.0, static_cast<int>(resolution) - 1);
    const double sign = value > 0 ? 1.0 : -1.0;
    const double count = std::trunc(value / factor + sign * factor * 0.5);
    // With resolution 16 and factor 1, the value 32767.6 passes the caller's check against 32768,
    // but adding 0.5 and truncating gives 32768; the clamp brings it back to 32767.
    return static_cast<std::int32_t>(std::clamp(count, -word, word - 1));
}

}  // namespace

// Refills the range list, and for sensors 0 and 3 the mode list, with the choices of the given
// sensor. Earlier selections are lost, so the descriptor's values have to be selected after this
// call.
void SensorConfigExpertDialog::LoadSingleAxisType(unsigned int sensorID, const wxString& prefix)
{
    auto* range = SingleControl<wxChoice>(*this, prefix + "range");
    if (range == nullptr) {
        ReportUnavailable("LoadSingleAxisType");
        return;
    }
    range->Clear();
    const SingleEntries table = SingleRangeTable(sensorID);
    for (std::size_t entry = 0; entry < table.count; ++entry) {
        range->Append(table.entries[entry]);
    }
    if (sensorID == kSingleLPS25H || sensorID == kSingleLPS27HH) {
        // A missing mode list is passed over here; UseSingleAxisConfig reports it when it loads
        // the barometer settings.
        if (auto* mode = SingleControl<wxChoice>(*this, prefix + "mode")) {
            if (sensorID == kSingleLPS25H) {
                axis_fields::ReloadChoice(*mode, sensor_options::lps25h_mode, std::size(sensor_options::lps25h_mode));
            } else {
                axis_fields::ReloadChoice(*mode, sensor_options::lps27hh_mode,
                                          std::size(sensor_options::lps27hh_mode));
            }
        }
    }
    // Sensor 2 has no range table either, but that is expected, so only IDs above 7 are logged.
    if (table.count == 0 && sensorID > 7) {
        TAVORIN_LOG(-2, L"LoadSingleAxisType: Unhandled sensorID: " << sensorID);
    }
    // The first entry is a starting choice, which UseSingleAxisConfig replaces when the
    // descriptor's sensitivity matches an entry.
    if (!range->IsEmpty()) {
        range->SetSelection(0);
    }
    // A list left empty is disabled and has no selection, which GetSingleAxisConfig turns into a
    // sensitivity of 0.
    range->Enable(!range->IsEmpty());
}

// Loads one descriptor into the page of its kind: scale and offset first, then the range list, the
// barometer or DAQ settings, and last the sampler part. It returns false when controls or the
// descriptor are missing, or when the DAQ or sampler part fails.
bool SensorConfigExpertDialog::UseSingleAxisConfig(const tavorin::TavorinConfig& config, unsigned int sensorID,
                                                   int instance)
{
    const SingleKind kind = SingleKindOf(sensorID);
    const wxString prefix = SinglePrefix(kind);
    const axis_fields::Fields fields = axis_fields::FindFields(*this, prefix, 1);
    auto* range = SingleControl<wxChoice>(*this, prefix + "range");
    auto* calibration = SingleControl<wxPanel>(*this, prefix + "calibration_panel");
    auto* extension = SingleControl<wxPanel>(*this, prefix + "ext_panel");
    auto* title = SingleControl<wxStaticText>(*this, prefix + "title");
    if (!fields.Complete() || range == nullptr || calibration == nullptr || extension == nullptr || title == nullptr) {
        ReportUnavailable("UseSingleAxisConfig");
        return false;
    }
    // A DAQ channel's title names the channel and the view; the page fill sets it.
    if (kind != SingleKind::DAQ) {
        // Set before the descriptor is looked up, so the title names the chosen sensor even when
        // there is no configuration to show.
        SetSingleTitle(*title, sensorID);
    }
    if (!HasSingleAxisInstance(config, sensorID, instance, false)) {
        return false;
    }
    // Needed besides the instance check, because instance -1 passes that check even when the
    // configuration lists no instance at all.
    if (!config.HasConfig(tavorin::CONFIG_SINGLE_AXIS, static_cast<int>(sensorID))) {
        return false;
    }
    const SingleAxisConfig& descriptor = config.GetSingleAxisConfig(sensorID, instance);
    fields.adjustScaling->SetValue(descriptor.adoptScale);
    fields.adjustOffset->SetValue(descriptor.adoptOffset);
    // The offset is stored as a count and shown multiplied by the range factor: a count of 150
    // with a factor of 0.01 shows 1.5. SingleOffsetCount goes the other way when the page is
    // built.
    axis_fields::ShowValues(fields, {descriptor.scale1},
                            {static_cast<double>(descriptor.offset1) * descriptor.GetRangeFactor()});
    Refresh();

    // SetValue on a check box sends no event, so both handlers are called by hand with events that
    // carry the new state.
    wxCommandEvent offset(wxEVT_CHECKBOX, fields.adjustOffset->GetId());
    offset.SetInt(descriptor.adoptOffset ? 1 : 0);
    OnCheckOffset(offset);
    wxCommandEvent scale(wxEVT_CHECKBOX, fields.adjustScaling->GetId());
    scale.SetInt(descriptor.adoptScale ? 1 : 0);
    OnCheckScale(scale);

    // This has to come before the range and mode selections below, since it clears and refills the
    // lists they select from.
    LoadSingleAxisType(sensorID, prefix);
    const int entry = axis_fields::RangeSelection(*range, descriptor.sensitivity);
    // A sensitivity that matches no entry leaves the first one selected, as LoadSingleAxisType set
    // it.
    if (entry != wxNOT_FOUND) {
        range->SetSelection(entry);
    }

    // Only the DAQ and sampler parts can turn this false; missing barometer controls are reported,
    // yet the rest of the page still loads.
    bool result = true;
    if (kind == SingleKind::Barometer) {
        auto* mode = SingleControl<wxChoice>(*this, prefix + "mode");
        auto* diff = SingleControl<wxChoice>(*this, kSingleDiffName);
        auto* interpolation = SingleControl<wxCheckBox>(*this, kSingleInterpolationName);
        if (mode != nullptr && diff != nullptr && interpolation != nullptr) {
            const BarometerSpecificSettings settings = SingleBarometerOf(descriptor);
            // A list shorter than the entry (a one-mode chip) shows its first.
            const int modeEntry = SingleModeEntry(settings.bSensorMode);
            // A code such as 4 asks for entry 3, which a list with fewer than four entries does
            // not have. The unsigned comparison keeps such an index away from SetSelection.
            if (static_cast<unsigned>(modeEntry) < mode->GetCount()) {
                mode->SetSelection(modeEntry);
            } else if (!mode->IsEmpty()) {
                mode->SetSelection(0);
            }
            // The cast makes a negative mode fail the test as well, so a value outside the list
            // shows no selection.
            diff->SetSelection(static_cast<unsigned>(settings.bDiffMode) < diff->GetCount() ? settings.bDiffMode
                                                                                              : wxNOT_FOUND);
            interpolation->SetValue(settings.bInterpolation);
        } else {
            ReportUnavailable("UseSingleAxisConfig BarometerSpecificSettings");
        }
    } else if (kind == SingleKind::DAQ) {
        if (auto* book = SingleControl<wxBookCtrlBase>(*this, kSingleBookName)) {
            // ChangeSelection switches the page without sending page-change events, unlike
            // SetSelection. Configurations use page 1 of this book and capabilities page 2.
            book->ChangeSelection(1);
        }
        const auto held = std::dynamic_pointer_cast<tavorin::VyraDAQSettings>(descriptor.specificSensorSettings);
        result = UseVyraDAQSettings(held ? *held : tavorin::VyraDAQSettings());
    }

    extension->Show();
    // Calibration stays greyed out for a sensor whose value type is disabled.
    calibration->Enable(tavorin::SpecificSensorSettings::GetType(tavorin::CONFIG_SINGLE_AXIS, sensorID) !=
                        tavorin::VALUE_DISABLED);
    // The sampler part is filled only after the DAQ settings have loaded; if they failed, their
    // false result is returned as it is.
    if (result) {
        result = UseSamplerConfig(descriptor, prefix, descriptor.GetMaxRate());
    }
    return result;
}

// Tells whether the configuration lists the instance, among its capabilities or its configurations
// as the flag says. Instance -1 names no particular one and passes without a search, so callers
// must still check that the sensor has a configuration.
bool SensorConfigExpertDialog::HasSingleAxisInstance(const tavorin::TavorinConfig& config, unsigned int sensorID,
                                                     int instance, bool capability)
{
    const std::vector<unsigned> instances = config.GetInstances(
        tavorin::CONFIG_SINGLE_AXIS, sensorID, capability ? tavorin::AXIS_CAPABILITY : tavorin::AXIS_CONFIGURATION);
    if (instance == -1 ||
        std::find(instances.begin(), instances.end(), static_cast<unsigned>(instance)) != instances.end()) {
        return true;
    }
    // A missing instance 0 returns false without a log entry; only numbered instances above it are
    // worth a warning.
    if (instance > 0) {
        const tavorin::Channel channel(0, 0, tavorin::CONFIG_SINGLE_AXIS, static_cast<std::uint8_t>(instance),
                                       static_cast<std::uint8_t>(sensorID), 0);
        m_mainFrame->AddLog(LOGLEVEL_WARNING,
                            wxString::Format(capability ? "%s capability not available!" : "%s configuration not available!",
                                             ConfigToSensorName(config, 0, channel)));
    }
    return false;
}

// Builds a record with one descriptor from the page. Field errors do not end the build at once:
// they collect in one message and the result is empty at the end, so the user sees them together.
// Missing controls or a missing working descriptor return empty straight away.
SensorConfigExpertDialog::BuiltConfig SensorConfigExpertDialog::GetSingleAxisConfig(unsigned int nodeID,
                                                                                    unsigned int sensorID, int instance)
{
    const SingleKind kind = SingleKindOf(sensorID);
    const wxString prefix = SinglePrefix(kind);
    const axis_fields::Fields fields = axis_fields::FindFields(*this, prefix, 1);
    auto* range = SingleControl<wxChoice>(*this, prefix + "range");
    if (!fields.Complete() || range == nullptr) {
        ReportUnavailable("GetSingleAxisConfig");
        return {};
    }
    const tavorin::TavorinConfig* working = sensor_queries::FindNode(m_workingConfigs, CurrentPort(), nodeID);
    if (working == nullptr || !HasSingleAxisInstance(*working, sensorID, instance, false) ||
        !working->HasConfig(tavorin::CONFIG_SINGLE_AXIS, static_cast<int>(sensorID))) {
        return {};
    }
    // Edited on a copy: the working configuration stays as it is.
    auto edited = std::make_shared<SingleAxisConfig>(working->GetSingleAxisConfig(sensorID, instance));
    // The sensitivity is read back from the number in the entry's text, so the range tables must
    // keep that number in front. It is set before the range factor and resolution are asked for
    // below.
    edited->sensitivity =
        static_cast<std::uint16_t>(range->GetSelection() == wxNOT_FOUND
                                       ? 0
                                       : axis_fields::LeadingInteger(range->GetStringSelection()));

    if (kind == SingleKind::Barometer) {
        // A fresh settings object, because the copied descriptor may still share its old one with
        // the working configuration.
        auto settings = std::make_shared<BarometerSpecificSettings>(SingleBarometerOf(*edited));
        auto* mode = SingleControl<wxChoice>(*this, kSingleModeName);
        auto* diff = SingleControl<wxChoice>(*this, kSingleDiffName);
        auto* interpolation = SingleControl<wxCheckBox>(*this, kSingleInterpolationName);
        if (mode != nullptr && diff != nullptr && interpolation != nullptr) {
            // An index goes in and a code comes out: entry 2 stores 3, and an empty selection
            // stores auto-zero.
            settings->bSensorMode = SingleModeCode(mode->GetSelection());
            settings->bDiffMode = diff->GetSelection();
            settings->bInterpolation = interpolation->GetValue();
        } else {
            ReportUnavailable("GetSingleAxisConfig BarometerSpecificSettings");
        }
        // Taken from the mode code just stored, so choosing entry 2 sets the flag and any other
        // entry clears it. When the controls are missing, the mode already held decides.
        edited->wakeupFromLowPower = settings->bSensorMode == static_cast<int>(kSingleWakeOnMotion);
        edited->specificSensorSettings = settings;
    } else if (kind == SingleKind::DAQ) {
        // A channel without its list reads as an empty one.
        auto settings = std::make_shared<tavorin::VyraDAQSettings>();
        // Only the channel list is carried over into the new object; GetVyraDAQSettings receives
        // that object further down.
        if (const auto held = std::dynamic_pointer_cast<tavorin::VyraDAQSettings>(edited->specificSensorSettings)) {
            settings->descriptors = held->descriptors;
        }
        edited->specificSensorSettings = settings;
    }

    // Both flags start out false and come back only when the box is ticked and its field was
    // accepted. The old scale and offset numbers stay in the copy meanwhile.
    edited->adoptOffset = false;
    edited->adoptScale = false;
    wxString messages;
    bool failed = false;
    if (kind == SingleKind::DAQ) {
        // The static cast relies on the DAQ branch above having just stored a VyraDAQSettings
        // here.
        auto& settings = static_cast<tavorin::VyraDAQSettings&>(*edited->specificSensorSettings);
        failed = !GetVyraDAQSettings(nodeID, settings, messages);
    }
    if (fields.adjustScaling->GetValue()) {
        std::vector<float> scales;
        if (axis_fields::ReadScales(fields, axis_fields::DescriptorScale(edited->GetResolution()), scales, messages)) {
            edited->adoptScale = true;
            // The fields were looked up for one axis, so the first scale is the one that belongs
            // to this descriptor.
            edited->scale1 = scales.front();
        } else {
            failed = true;
        }
        Refresh();
    }
    if (fields.adjustOffset->GetValue()) {
        const double factor = edited->GetRangeFactor();
        // The largest offset the signed word can hold, in displayed units: resolution 16 and
        // factor 0.01 give 32768 * 0.01 = 327.68.
        const double limit = std::ldexp(1.0, static_cast<int>(edited->GetResolution()) - 1) * factor;
        wxComboBox& field = *fields.offsets.front();
        double value = 0;
        // The lower limit is allowed and the upper one is not, as in a signed word, which reaches
        // -32768 but only +32767.
        if (axis_fields::ParseNumber(field.GetValue(), value) && value >= -limit && value < limit) {
            // Takes away the red that an earlier rejected value may have left on the field.
            field.SetBackgroundColour(wxNullColour);
            edited->adoptOffset = true;
            edited->offset1 = SingleOffsetCount(value, factor, edited->GetResolution());
        } else {
            field.SetBackgroundColour(wxColour(255, 0, 0));
            // The plus-minus sign is built from its code point, so it does not depend on how the
            // source text is encoded.
            messages += wxString::Format("Invalid offset! The allowed range is %s%.2f.\n", wxString(wxUniChar(0xB1)),
                                         limit);
            failed = true;
        }
        Refresh();
    }
    // Runs even after an earlier failure, so that its messages join the others before anything is
    // shown.
    if (!GetSamplerConfig(*edited, nodeID, prefix, messages, edited->GetMaxRate(), tavorin::CONFIG_SINGLE_AXIS,
                          sensorID, instance)) {
        failed = true;
    }
    if (failed) {
        ShowInfoBar(messages, wxICON_ERROR);
        return {};
    }
    // Messages without a failure are warnings: the record is still built, and the flag marks the
    // info bar as held by this page.
    if (!messages.empty()) {
        ShowInfoBar(messages, wxICON_WARNING);
        m_infoBarHeldByPage = true;
    } else {
        // With nothing to report, the bar is closed through its own event handler, which needs an
        // event object even though this one carries nothing.
        wxCommandEvent none;
        OnHideInfoBar(none);
    }
    auto record = std::make_shared<tavorin::GenericSensorConfig>(tavorin::CONFIG_SINGLE_AXIS);
    // The record carries this descriptor alone but takes over the revision of the node's working
    // single-axis record.
    record->configRevision = working->GetGenericSensorConfig(tavorin::CONFIG_SINGLE_AXIS).configRevision;
    record->descriptors.push_back(edited);
    return record;
}

// Shows the capability view of a sensor. Only DAQ channels get text and a page switch; a barometer
// or temperature sensor with a capability returns true with its text left empty.
bool SensorConfigExpertDialog::UseSingleAxisCapability(const tavorin::TavorinConfig& config, unsigned int sensorID,
                                                       int instance)
{
    const SingleKind kind = SingleKindOf(sensorID);
    if (kind == SingleKind::Unknown) {
        return false;
    }
    const wxString prefix = SinglePrefix(kind);
    auto* text = SingleControl<wxTextCtrl>(*this, prefix + "capabilities_text");
    auto* book = SingleControl<wxBookCtrlBase>(*this, kSingleBookName);
    // The book is required for each kind that gets this far, although only a DAQ channel turns its
    // page.
    if (text == nullptr || book == nullptr) {
        ReportUnavailable("UseSingeAxisCapability");
        return false;
    }
    // Cleared before the checks, so a sensor without this capability does not keep showing the
    // text of the one before it.
    text->Clear();
    if (!HasSingleAxisInstance(config, sensorID, instance, true) ||
        !config.HasConfig(tavorin::CONFIG_SINGLE_AXIS, static_cast<int>(sensorID), tavorin::AXIS_CAPABILITY)) {
        return false;
    }
    const tavorin::SingleAxisCapability& capability = config.GetSingleAxisCapability(sensorID, instance);
    if (kind == SingleKind::DAQ) {
        book->ChangeSelection(2);
        if (capability.specificSensorSettings) {
            wxString listed(capability.specificSensorSettings->ToString());
            // Puts each option that follows a space on a line of its own: "a --channelCapability=1
            // --channelCapability=2" becomes three lines. An option at the very start has no space
            // before it and stays where it is.
            listed.Replace(" --channelCapability=", "\n--channelCapability=");
            text->SetValue(listed);
        }
    }
    return true;
}
