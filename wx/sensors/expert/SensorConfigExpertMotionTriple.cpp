// The expert dialog's page of a three-axis sensor descriptor: shown on the
// accelerometer, gyroscope or compass page by the sensor's quantity, or on
// the page of unknown sensors. Scales have 12 fraction bits and offsets the
// sensor's resolution; the range is the descriptor's sensitivity and the
// mode list maps onto the chip's mode codes.
#include <iterator>
#include <memory>

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/panel.h>
#include <wx/stattext.h>
#include <wx/xrc/xmlres.h>

#include "data/config/ChipSpecificSettings.h"
#include "data/config/GenericSensorConfig.h"
#include "data/config/SpecificSensorSettings.h"
#include "data/config/TripleAxisConfig.h"
#include "wx/app/MessageBox.h"
#include "wx/sensors/SensorSettingsAxisFields.h"
#include "wx/sensors/expert/SensorConfigExpertDialog.h"
#include "wx/sensors/expert/SensorConfigExpertMotionFields.h"

namespace {

using tavorin::TripleAxisConfig;

// The four control names below are complete as they stand. The range, mode and axis controls
// differ: they are looked up as page prefix plus name.
const char* const kTripleTemperatureCompensation = "sensor_settings_gyro_temp_comp";
const char* const kTripleHighPass = "sensor_settings_accel_hpf";
const char* const kTripleHighPassFrequency = "sensor_settings_accel_hpf_freq";
const char* const kTripleForceCalibration = "sensor_settings_accel_force_calibration";
// Compared with the text of the selected list entry in OnSensorMode, so it has to match the
// wording of the mode list exactly.
const char* const kTripleWakeOnMotion = "Wake-On-Motion";
// This value is compared with the list entry, the next one with the mode code that HighGCodeOf
// returns. For the accelerometer both are the same number, since its entry is stored unmapped; for
// high G, code 3 belongs to entry 2.
constexpr int kTripleAccelWakeOnMotion = 3;
constexpr int kTripleHighGWakeOnMotion = 3;

// Both acceleration kinds share one page, so code that works on the page still has to ask for the
// kind before it touches mode or settings.
wxString TriplePrefix(tavorin::ValueType kind)
{
    switch (kind) {
    case tavorin::VALUE_ACCELERATION:
    case tavorin::VALUE_ACCELERATION_HIGH_G:
        return expert_motion::kAccelPrefix;
    case tavorin::VALUE_GYROSCOPE:
        return expert_motion::kGyroPrefix;
    case tavorin::VALUE_COMPASS:
        return expert_motion::kCompassPrefix;
    default:
        return expert_motion::kUnknownPrefix;
    }
}

template <class Control>
Control* TripleControl(wxWindow& dialog, const wxString& name)
{
    // The result is null when no such window exists and also when it is of another class, so one
    // null check by the caller covers both.
    return dynamic_cast<Control*>(dialog.FindWindow(wxXmlResource::GetXRCID(name)));
}

// What both directions need of a page.
struct TriplePage {
    wxChoice* range;
    wxChoice* mode;
    axis_fields::Fields fields;
    // These boxes may be null: Complete() leaves them out, and each user tests a box before
    // reading or writing it.
    wxCheckBox* axes[3];

    TriplePage(wxWindow& dialog, const wxString& prefix)
        : range(TripleControl<wxChoice>(dialog, prefix + "range")),
          mode(TripleControl<wxChoice>(dialog, prefix + "mode")),
          fields(axis_fields::FindFields(dialog, prefix, 3)),
          axes{TripleControl<wxCheckBox>(dialog, prefix + "axes_X"), TripleControl<wxCheckBox>(dialog, prefix + "axes_Y"),
               TripleControl<wxCheckBox>(dialog, prefix + "axes_Z")}
    {
    }
    // Must be checked before range, mode or fields are used, because the constructor stores
    // whatever the lookup returned, null included.
    bool Complete() const { return range != nullptr && mode != nullptr && fields.Complete(); }
};

// The descriptor's settings of the kind; settings that are missing or of
// another kind read as the kind's defaults.
template <class Settings>
Settings TripleSettingsOf(const TripleAxisConfig& descriptor)
{
    // The cast also yields null for an empty pointer, so missing settings and settings of another
    // kind take the same path. The result is a copy, and changing it leaves the descriptor alone.
    const auto* settings = dynamic_cast<const Settings*>(descriptor.specificSensorSettings.get());
    return settings != nullptr ? *settings : Settings();
}

// Mode codes and list entries per kind.
int GyroEntryOf(int code) { return code == 0 ? 0 : code == 2 ? 1 : 2; }
// Inverse of GyroEntryOf for codes 0, 2 and 4. Any other code is shown as entry 2 and is therefore
// written back as 4, for example 3 becomes entry 2 and then 4.
int GyroCodeOf(int entry) { return entry == 0 ? 0 : entry == 1 ? 2 : 4; }
// Every code except 0 is shown as entry 1, which CompassCodeOf turns into code 2; a stored 1 thus
// comes back as 2.
int CompassEntryOf(int code) { return code == 0 ? 0 : 1; }
int CompassCodeOf(int entry) { return entry == 0 ? 0 : 2; }
// Codes 0 and 1 are their own entries and all others share entry 2. That entry is stored as 3, so
// the pair keeps 0, 1 and 3 unchanged, while a stored 2 comes back as 3.
int HighGEntryOf(int code) { return code == 0 || code == 1 ? code : 2; }
int HighGCodeOf(int entry) { return entry == 0 || entry == 1 ? entry : 3; }

// The entry whose text is the sensitivity, else the last whose leading
// integer lies below it, else the first; none for an empty list.
int TripleRangeEntry(const wxChoice& range, unsigned sensitivity)
{
    // Without this test an empty list would fall through to the final return and name entry 0,
    // which does not exist.
    if (range.IsEmpty()) {
        return wxNOT_FOUND;
    }
    // The whole text has to match, so a sensitivity of 16 does not stop at an entry such as 160.
    const int exact = range.FindString(wxString::Format("%u", sensitivity), false);
    if (exact != wxNOT_FOUND) {
        return exact;
    }
    // Walking from the end finds the nearest lower range only if the list ascends. With entries 2,
    // 4, 8 and 16 and a sensitivity of 10, 16 is passed over and 8 is taken, which is entry 2.
    for (int entry = static_cast<int>(range.GetCount()) - 1; entry >= 0; --entry) {
        if (axis_fields::LeadingInteger(range.GetString(static_cast<unsigned>(entry))) <
            static_cast<long>(sensitivity)) {
            return entry;
        }
    }
    // Reached when no entry lies below the sensitivity: with the same list, a value of 1 selects
    // entry 0.
    return 0;
}

// The box when it is there and shown; null otherwise.
wxCheckBox* ShownTripleBox(wxWindow& dialog, const char* name)
{
    auto* box = TripleControl<wxCheckBox>(dialog, name);
    return box != nullptr && box->IsShown() ? box : nullptr;
}

}  // namespace

// Fills the page from the node's descriptor. The checks for the controls, the descriptor and a
// selected destination all come before the first change, so an early false leaves the page
// untouched. After that the outcome rests on UseSamplerConfig alone; a missing temperature or
// high-pass control is reported but does not fail the fill.
bool SensorConfigExpertDialog::UseTripleAxisConfig(const tavorin::TavorinConfig& config, unsigned int sensorID)
{
    // The kind follows from the sensor ID and not from the stored settings. GetTripleAxisConfig
    // derives it the same way, so both directions use the same page and the same mode mapping.
    const tavorin::ValueType kind = tavorin::SpecificSensorSettings::GetType(tavorin::CONFIG_TRIPLE_AXIS, sensorID);
    const wxString prefix = TriplePrefix(kind);
    const TriplePage page(*this, prefix);
    auto* calibration = TripleControl<wxPanel>(*this, prefix + "calibration_panel");
    auto* extPanel = TripleControl<wxPanel>(*this, prefix + "ext_panel");
    auto* title = TripleControl<wxStaticText>(*this, prefix + "title");
    if (!page.Complete() || calibration == nullptr || extPanel == nullptr || title == nullptr) {
        ReportUnavailable("UseTripleAxisConfig");
        return false;
    }
    unsigned node = kAllNodes;
    // Only the success of GetDestID matters here; the node number it delivers is not used further.
    if (!config.HasConfig(tavorin::CONFIG_TRIPLE_AXIS, static_cast<int>(sensorID)) || !GetDestID(node)) {
        return false;
    }
    // The label may still carry the name from an earlier fill. "Gyroscope | A" is cut back to
    // "Gyroscope" before the new name is added; otherwise names would pile up with each fill. A
    // sensor without a name keeps the bare heading.
    wxString heading = title->GetLabel().BeforeFirst('|');
    heading.Trim(true);
    const wxString name = SensorIdToName(tavorin::CONFIG_TRIPLE_AXIS, sensorID, 0);
    if (!name.empty()) {
        heading = wxString::Format("%s%s%s", heading, " | ", name);
    }
    title->SetLabel(heading);

    const TripleAxisConfig& descriptor = config.GetTripleAxisConfig(sensorID);
    page.fields.adjustScaling->SetValue(descriptor.adoptScale);
    page.fields.adjustOffset->SetValue(descriptor.adoptOffset);
    // Offsets are stored as counts and shown multiplied by this factor: 20 counts at a factor of
    // 0.5 appear as 10. The scales are passed on unconverted.
    const double factor = descriptor.GetRangeFactor();
    axis_fields::ShowValues(page.fields, {descriptor.scale1, descriptor.scale2, descriptor.scale3},
                            {descriptor.offset1 * factor, descriptor.offset2 * factor, descriptor.offset3 * factor});
    const bool enables[] = {descriptor.enable1, descriptor.enable2, descriptor.enable3};
    for (std::size_t axis = 0; axis < std::size(enables); ++axis) {
        // A page without a box for this axis simply does not show the flag; the other axes are
        // still filled.
        if (page.axes[axis] != nullptr) {
            page.axes[axis]->SetValue(enables[axis]);
        }
    }
    Refresh();
    expert_motion::SyncAdjustBoxes(*this, page.fields, descriptor.adoptOffset, descriptor.adoptScale);

    LoadTripleAxisType(sensorID, prefix);
    const int rangeEntry = TripleRangeEntry(*page.range, descriptor.sensitivity);
    // With an empty list there is nothing to select, and the control stays as it is.
    if (rangeEntry != wxNOT_FOUND) {
        page.range->SetSelection(rangeEntry);
    }
    switch (kind) {
    case tavorin::VALUE_ACCELERATION:
        // The accelerometer's mode code doubles as the list index, so no mapping is needed, unlike
        // for the other kinds.
        expert_motion::SelectIndex(*page.mode, TripleSettingsOf<tavorin::AccelSpecificSettings>(descriptor).aSensorMode);
        break;
    case tavorin::VALUE_GYROSCOPE: {
        const auto settings = TripleSettingsOf<tavorin::GyroSpecificSettings>(descriptor);
        expert_motion::SelectIndex(*page.mode, GyroEntryOf(settings.gSensorMode));
        // A box that is absent is reported, while one that is present but hidden is passed over
        // silently. The same distinction is made when the page is read back.
        if (TripleControl<wxCheckBox>(*this, kTripleTemperatureCompensation) == nullptr) {
            ReportUnavailable("GetTripleAxisConfig GyroSpecificSettings");
        } else if (wxCheckBox* box = ShownTripleBox(*this, kTripleTemperatureCompensation)) {
            box->SetValue(settings.gTempCompensation);
        }
        break;
    }
    case tavorin::VALUE_COMPASS:
        expert_motion::SelectIndex(*page.mode,
                                   CompassEntryOf(TripleSettingsOf<tavorin::CompassSpecificSettings>(descriptor).cSensorMode));
        break;
    case tavorin::VALUE_ACCELERATION_HIGH_G: {
        const auto settings = TripleSettingsOf<tavorin::AccelHighGSpecificSettings>(descriptor);
        expert_motion::SelectIndex(*page.mode, HighGEntryOf(settings.ahgSensorMode));
        auto* highPass = TripleControl<wxCheckBox>(*this, kTripleHighPass);
        auto* frequency = TripleControl<wxChoice>(*this, kTripleHighPassFrequency);
        auto* restore = TripleControl<wxCheckBox>(*this, kTripleForceCalibration);
        // The mode is already selected at this point. Leaving the switch skips just these three
        // controls, and the rest of the page is still filled.
        if (highPass == nullptr || frequency == nullptr || restore == nullptr) {
            ReportUnavailable("UseTripleAxisConfig AccelHighGSpecificSettings");
            break;
        }
        highPass->SetValue(settings.ahgEnableHPF);
        expert_motion::SelectIndex(*frequency, settings.ahgHPF);
        restore->SetValue(settings.ahgRestoreCalibration);
        break;
    }
    // For other kinds there is no known mapping from a mode code to an entry, so the mode list is
    // left alone.
    default:
        break;
    }
    extPanel->Show();
    // An extended accelerometer record on the legacy channel left it disabled.
    if (auto* channel = TripleControl<wxComboBox>(*this, prefix + "ext_channel")) {
        channel->Enable();
    }
    // The whole panel is switched on every fill, because the page is shared between sensors and
    // may still be disabled from the last one.
    calibration->Enable(kind != tavorin::VALUE_DISABLED);
    return UseSamplerConfig(descriptor, prefix, descriptor.GetMaxRate());
}

// Builds a record from the page without touching the working configuration: the descriptor is
// copied, overwritten with what the controls show, and wrapped in a new record. A null result
// means that nothing usable was read, either because controls or the descriptor are missing or
// because a field was invalid.
SensorConfigExpertDialog::BuiltConfig SensorConfigExpertDialog::GetTripleAxisConfig(const unsigned int& nodeID,
                                                                                  unsigned int sensorID)
{
    const tavorin::ValueType kind = tavorin::SpecificSensorSettings::GetType(tavorin::CONFIG_TRIPLE_AXIS, sensorID);
    const wxString prefix = TriplePrefix(kind);
    const TriplePage page(*this, prefix);
    if (!page.Complete()) {
        ReportUnavailable("GetTripleAxisConfig");
        return nullptr;
    }
    // The pointer leads into m_workingConfigs and is used again at the end for the revision.
    const tavorin::TavorinConfig* working = sensor_queries::FindNode(m_workingConfigs, CurrentPort(), nodeID);
    if (working == nullptr || !working->HasConfig(tavorin::CONFIG_TRIPLE_AXIS, static_cast<int>(sensorID))) {
        return nullptr;
    }
    // The working copy's descriptor and settings stay as they are.
    auto copy = std::make_shared<TripleAxisConfig>(working->GetTripleAxisConfig(sensorID));
    // Set before the offsets are read, so that the range factor is asked of a copy that already
    // holds the selected range.
    copy->sensitivity = static_cast<std::uint16_t>(axis_fields::LeadingInteger(page.range->GetStringSelection()));

    const int entry = page.mode->GetSelection();
    switch (kind) {
    case tavorin::VALUE_ACCELERATION: {
        // The new object starts from the current settings, so values the page does not show
        // survive, and then replaces the settings the copied descriptor came with.
        auto settings = std::make_shared<tavorin::AccelSpecificSettings>(
            TripleSettingsOf<tavorin::AccelSpecificSettings>(*copy));
        settings->aSensorMode = entry;
        // The flag is derived on each read: entry 3 sets it and any other entry clears it,
        // whatever the descriptor held before.
        copy->wakeupFromLowPower = entry == kTripleAccelWakeOnMotion;
        copy->specificSensorSettings = settings;
        break;
    }
    case tavorin::VALUE_GYROSCOPE: {
        auto settings =
            std::make_shared<tavorin::GyroSpecificSettings>(TripleSettingsOf<tavorin::GyroSpecificSettings>(*copy));
        settings->gSensorMode = GyroCodeOf(entry);
        // When the box is missing or hidden, gTempCompensation keeps the value taken from the
        // working copy.
        if (TripleControl<wxCheckBox>(*this, kTripleTemperatureCompensation) == nullptr) {
            ReportUnavailable("GetTripleAxisConfig GyroSpecificSettings");
        } else if (wxCheckBox* box = ShownTripleBox(*this, kTripleTemperatureCompensation)) {
            settings->gTempCompensation = box->GetValue();
        }
        copy->wakeupFromLowPower = false;
        copy->specificSensorSettings = settings;
        break;
    }
    case tavorin::VALUE_COMPASS: {
        // Starts from defaults, not from the current settings; the mode is the only value the page
        // contributes.
        auto settings = std::make_shared<tavorin::CompassSpecificSettings>();
        settings->cSensorMode = CompassCodeOf(entry);
        copy->wakeupFromLowPower = false;
        copy->specificSensorSettings = settings;
        break;
    }
    case tavorin::VALUE_ACCELERATION_HIGH_G: {
        auto settings = std::make_shared<tavorin::AccelHighGSpecificSettings>(
            TripleSettingsOf<tavorin::AccelHighGSpecificSettings>(*copy));
        settings->ahgSensorMode = HighGCodeOf(entry);
        // Read whether shown or not: the chip's page may hide them.
        auto* highPass = TripleControl<wxCheckBox>(*this, kTripleHighPass);
        auto* frequency = TripleControl<wxChoice>(*this, kTripleHighPassFrequency);
        auto* restore = TripleControl<wxCheckBox>(*this, kTripleForceCalibration);
        if (highPass == nullptr || frequency == nullptr || restore == nullptr) {
            ReportUnavailable("GetTripleAxisConfig AccelHighGSpecificSettings");
        } else {
            // The controls are taken together: if one is missing, none is read and all three
            // settings keep their copied values.
            settings->ahgEnableHPF = highPass->GetValue();
            // The present value is handed over as the fallback for a list without a selection.
            settings->ahgHPF = expert_motion::SelectionOr(*frequency, settings->ahgHPF);
            settings->ahgRestoreCalibration = restore->GetValue();
        }
        // Tests the mapped code, not the list entry: entry 2 becomes code 3 and sets the flag,
        // entries 0 and 1 clear it.
        copy->wakeupFromLowPower = settings->ahgSensorMode == kTripleHighGWakeOnMotion;
        copy->specificSensorSettings = settings;
        break;
    }
    // Here both the settings and the wake-up flag stay as copied from the working descriptor.
    default:
        break;
    }

    // Both flags start cleared and are set again only after their fields were read successfully.
    // With a box unticked, the copy keeps the old numbers but no longer asks for them to be
    // adopted.
    copy->adoptOffset = false;
    copy->adoptScale = false;
    wxString messages;
    // Collects failures instead of returning at once, so a bad scale does not hide a bad offset or
    // sampler field.
    bool valid = true;
    if (page.fields.adjustScaling->GetValue()) {
        std::vector<float> scales;
        if (axis_fields::ReadScales(page.fields, axis_fields::DescriptorScale(copy->GetResolution()), scales,
                                    messages)) {
            copy->scale1 = scales[0];
            copy->scale2 = scales[1];
            copy->scale3 = scales[2];
            copy->adoptScale = true;
        } else {
            valid = false;
        }
        Refresh();
    }
    if (page.fields.adjustOffset->GetValue()) {
        std::vector<std::int32_t> counts;
        // Reverses the conversion of the fill: the shown values go back to counts through the same
        // kind of factor, bounded by the copy's resolution.
        if (expert_motion::ReadOffsets(page.fields, copy->GetRangeFactor(), copy->GetResolution(), counts,
                                       messages)) {
            copy->offset1 = counts[0];
            copy->offset2 = counts[1];
            copy->offset3 = counts[2];
            copy->adoptOffset = true;
        } else {
            valid = false;
        }
        Refresh();
    }
    // Pointers let the loop write into the copy's three separate members; an axis without a box
    // keeps its copied flag.
    bool* enables[] = {&copy->enable1, &copy->enable2, &copy->enable3};
    for (std::size_t axis = 0; axis < std::size(enables); ++axis) {
        if (page.axes[axis] != nullptr) {
            *enables[axis] = page.axes[axis]->GetValue();
        }
    }
    // Also after invalid fields, so that all messages show together.
    const bool sampled = GetSamplerConfig(*copy, nodeID, prefix, messages, copy->GetMaxRate(),
                                          tavorin::CONFIG_TRIPLE_AXIS, sensorID, -1);
    // Scales, offsets and sampler fields have all added to the same text by now, and one failure
    // among them is enough to drop the whole copy.
    if (!sampled || !valid) {
        ShowInfoBar(messages, wxICON_ERROR);
        return nullptr;
    }
    ShowMotionMessages(true, messages);
    auto record = std::make_shared<tavorin::GenericSensorConfig>(tavorin::CONFIG_TRIPLE_AXIS);
    // The new record takes over the revision of the node's current record of this type.
    record->configRevision = working->GetGenericSensorConfig(tavorin::CONFIG_TRIPLE_AXIS).configRevision;
    // Only the edited descriptor goes in, even if the node has others of the same type.
    record->descriptors.push_back(copy);
    return record;
}

// The control is found through the event's ID, so one handler can serve the mode lists of several
// pages.
void SensorConfigExpertDialog::OnSensorMode(wxCommandEvent& event)
{
    auto* mode = dynamic_cast<wxChoice*>(FindWindow(event.GetId()));
    if (mode == nullptr) {
        ReportUnavailable("OnSensorMode");
        return;
    }
    // The text is compared because the position differs: wake-on-motion is entry 3 for the
    // accelerometer but entry 2 for high G.
    if (mode->GetStringSelection() != kTripleWakeOnMotion) {
        return;
    }
    ShowMessage("Not yet supported. In the future this might show a pop-up window in which the desired wake-up "
                "parameters can be provided.",
                "Not Supported", wxOK | wxCENTRE);
    // Falls back to the first entry so that the refused mode is not read back later. Setting the
    // selection from code raises no choice event, so the handler does not call itself.
    mode->SetSelection(0);
}
