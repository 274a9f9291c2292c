// The novice dialog's analog inputs page, upper half: the inputs' sampling
// record of the vibration-monitoring node, for one input or for all inputs
// at once, and the front-end mode handler that rules the lower half.
#include <algorithm>
#include <cmath>
#include <optional>

#include <wx/eventfilter.h>

#include "data/config/ADC2Config.h"
#include "data/config/RaskBoardConfig.h"
#include "wx/sensors/SensorAnalogGroups.h"
#include "wx/sensors/SensorBoardInputs.h"
#include "wx/sensors/SensorSettingsAnalogControls.h"
#include "wx/sensors/SensorSettingsAxisFields.h"
#include "wx/sensors/SensorSettingsDialogRates.h"
#include "wx/sensors/novice/SensorSettingsDialog.h"
#include "wx/sensors/novice/SensorSettingsSamplingFields.h"

namespace {

using analog_controls::AdcControls;
using analog_controls::BoardControls;

// Red marks an entry that is refused and keeps the record from being built.
const wxColour kAdcPageInvalid(255, 0, 0);
// Orange marks a sampling rate that did not pass validation unchanged but is still used.
const wxColour kAdcPageNote(255, 128, 0);
// The limit itself is excluded on both sides: 23.9999 is accepted, 24 and -24 are not.
constexpr double kAdcScaleLimit = 24;
// Together with the highest value this is the range of a signed 24-bit number, both ends allowed.
constexpr long kAdcOffsetLowest = -8388608;
constexpr long kAdcOffsetHighest = 8388607;
constexpr int kAdcInputModes = 3;
// Stands in a text field when the inputs disagree. It is not a number, so an offset left like this
// is refused unless its box is unchecked.
const wxString kAdcUndefined = "<undefined>";

// A difference takes precedence over the value. The box needs the wxCHK_3STATE style, since
// wxWidgets asserts when a two-state box is set to undetermined.
void SetAdcThreeState(wxCheckBox& box, bool differs, bool value)
{
    box.Set3StateValue(differs ? wxCHK_UNDETERMINED : value ? wxCHK_CHECKED : wxCHK_UNCHECKED);
}

bool AdcBoxUndetermined(const wxCheckBox& box) { return box.Get3StateValue() == wxCHK_UNDETERMINED; }

// The received mode as a selection; none out of the choice's range.
int AdcInputModeSelection(std::uint32_t mode)
{
    // Compared as unsigned, so a very large code cannot turn negative and slip through. Codes 0 to
    // 2 are selected, 3 and above select nothing.
    return mode < static_cast<std::uint32_t>(kAdcInputModes) ? static_cast<int>(mode) : wxNOT_FOUND;
}

// What the page says about scale and offset for the inputs it writes.
struct AdcEntered {
    // Undetermined means that each input keeps its own flag; checked and unchecked overwrite it.
    wxCheckBoxState adjustScale;
    // Holds a validated number unless the box is unchecked. In that case Apply clears the flag and
    // never copies the number. The same holds for the offset.
    float scale;
    wxCheckBoxState adjustOffset;
    std::int32_t offset;
    std::uint32_t mode;

    void Apply(tavorin::ADCInputDescriptor& input) const
    {
        input.mode = mode;
        if (adjustScale != wxCHK_UNDETERMINED) {
            input.adoptScale = adjustScale == wxCHK_CHECKED;
        }
        // Tests the input's flag after the update, not the box. With an undetermined box and a
        // scale of 2, an input that adopts its scale gets 2, while one that does not keeps its old
        // number.
        if (input.adoptScale) {
            input.scale = scale;
        }
        if (adjustOffset != wxCHK_UNDETERMINED) {
            input.adoptOffset = adjustOffset == wxCHK_CHECKED;
        }
        if (input.adoptOffset) {
            input.offset = offset;
        }
    }
    // A new input has no earlier flags to keep, so callers turn undetermined boxes into unchecked
    // ones before calling this.
    tavorin::ADCInputDescriptor NewInput(std::uint8_t channel, std::uint8_t index) const
    {
        tavorin::ADCInputDescriptor input;
        input.samplingChannel = channel;
        input.inputADCIndex = index;
        Apply(input);
        return input;
    }
};

}  // namespace

// Shows the sampling record for one input, numbered from 1, or for all inputs when the number is
// 0. Scale, offset and mode come from the input descriptors, while the three sampling boxes and
// the rate come from the group that shares the input's sampling channel.
bool SensorConfigNoviceDialog::UseADC2Config(const tavorin::TavorinConfig& config, unsigned input)
{
    const AdcControls controls(*this);
    if (!controls.Complete()) {
        ReportUnavailable("UseADC2Config");
        return false;
    }
    // The mode is shown, not edited, here.
    controls.inputMode->Disable();
    unsigned nodeID = kAllNodes;
    if (!config.HasConfig(tavorin::CONFIG_ADC2) || !GetDestID(nodeID)) {
        return false;
    }
    const unsigned global = GetGlobalSamplingRate(CurrentPort(), nodeID);
    // The shown rates are the global rate divided by a group's divider, so without a global rate
    // there is nothing to show.
    if (global == 0) {
        return false;
    }
    wxEventBlocker blocker(this);
    const tavorin::ADC2Config& record = config.GetADC2Config();
    const double rate = static_cast<double>(global);
    bool scaleEnabled = false;
    bool offsetEnabled = false;
    if (input != 0) {
        // Input 3 on the page is the descriptor with ADC index 2. An input absent from the record
        // is shown with the descriptor's default values.
        const auto found = std::find_if(record.inputs.begin(), record.inputs.end(),
                                        [input](const auto& entry) { return entry.inputADCIndex == input - 1; });
        const tavorin::ADCInputDescriptor shown = found != record.inputs.end() ? *found : tavorin::ADCInputDescriptor();
        controls.inputMode->SetSelection(AdcInputModeSelection(shown.mode));
        controls.adjustScaling->SetValue(shown.adoptScale);
        controls.adjustOffset->SetValue(shown.adoptOffset);
        controls.scale->SetValue(wxString::Format("%.4f", shown.scale));
        controls.offset->SetValue(wxString::Format("%d", static_cast<int>(shown.offset)));
        scaleEnabled = shown.adoptScale;
        offsetEnabled = shown.adoptOffset;
        // For an absent input no group is searched, because the default descriptor's channel could
        // match a group the input does not belong to.
        const auto group =
            found == record.inputs.end()
                ? record.groups.end()
                : std::find_if(record.groups.begin(), record.groups.end(), [&shown](const auto& entry) {
                      return entry.samplingChannel == shown.samplingChannel;
                  });
        if (group != record.groups.end()) {
            controls.enableSampling->SetValue(group->enableSampling);
            controls.transmit->SetValue(group->enableTransmit);
            controls.log->SetValue(group->enableLogging);
            // A global rate of 1000 with a divider of 4 is shown as 250.
            FillSamplingRateSensorBox(controls.samplingRate, global, global, rate / group->mod);
        } else {
            for (wxCheckBox* box : {controls.enableSampling, controls.transmit, controls.log}) {
                box->SetValue(false);
            }
            FillSamplingRateSensorBox(controls.samplingRate, global, global, rate);
        }
    } else {
        tavorin::ADCGroupDescriptor reference;
        // These values remain if no group has an input, so the three boxes are then shown
        // unchecked.
        reference.enableSampling = reference.enableTransmit = reference.enableLogging = false;
        bool referenceSet = false;
        bool samplingDiffers = false;
        bool transmitDiffers = false;
        bool logDiffers = false;
        bool modDiffers = false;
        for (const tavorin::ADCGroupDescriptor& group : record.groups) {
            // Groups without inputs are skipped. Otherwise a leftover group could make the boxes
            // undetermined although the inputs in use agree.
            if (std::none_of(record.inputs.begin(), record.inputs.end(), [&group](const auto& entry) {
                    return entry.samplingChannel == group.samplingChannel;
                })) {
                continue;
            }
            if (!referenceSet) {
                reference = group;
                referenceSet = true;
                continue;
            }
            samplingDiffers = samplingDiffers || group.enableSampling != reference.enableSampling;
            transmitDiffers = transmitDiffers || group.enableTransmit != reference.enableTransmit;
            logDiffers = logDiffers || group.enableLogging != reference.enableLogging;
            modDiffers = modDiffers || group.mod != reference.mod;
        }
        const tavorin::ADCInputDescriptor first =
            record.inputs.empty() ? tavorin::ADCInputDescriptor() : record.inputs.front();
        // Compares each input with the first. For an empty list any_of returns false without
        // calling the lambda, so front() is not reached. Scales are compared exactly, so 1.00001
        // and 1.00002 count as different although both print as 1.0000.
        const auto differs = [&record](const auto& field) {
            return std::any_of(record.inputs.begin(), record.inputs.end(),
                               [&](const auto& entry) { return !(field(entry) == field(record.inputs.front())); });
        };
        const bool adoptScaleDiffers = differs([](const auto& entry) { return entry.adoptScale; });
        const bool adoptOffsetDiffers = differs([](const auto& entry) { return entry.adoptOffset; });
        const bool scaleDiffers = differs([](const auto& entry) { return entry.scale; });
        const bool offsetDiffers = differs([](const auto& entry) { return entry.offset; });
        const bool modeDiffers = differs([](const auto& entry) { return entry.mode; });
        SetAdcThreeState(*controls.enableSampling, samplingDiffers, reference.enableSampling);
        SetAdcThreeState(*controls.transmit, transmitDiffers, reference.enableTransmit);
        SetAdcThreeState(*controls.log, logDiffers, reference.enableLogging);
        // The lower bound of 1 keeps a stored divider of 0 from dividing by zero.
        FillSamplingRateSensorBox(controls.samplingRate, global, global, rate / std::max<unsigned>(reference.mod, 1));
        // The list is filled from the reference group first, then only the shown text is replaced.
        // ChangeValue does so without sending a text event.
        if (modDiffers) {
            controls.samplingRate->ChangeValue(kAdcUndefined);
        }
        SetAdcThreeState(*controls.adjustScaling, adoptScaleDiffers, first.adoptScale);
        SetAdcThreeState(*controls.adjustOffset, adoptOffsetDiffers, first.adoptOffset);
        controls.scale->SetValue(scaleDiffers ? kAdcUndefined : wxString::Format("%.4f", first.scale));
        controls.offset->SetValue(offsetDiffers ? kAdcUndefined
                                                : wxString::Format("%d", static_cast<int>(first.offset)));
        // Differing modes leave no selection, which GetADC2Config answers with a warning and no
        // record.
        controls.inputMode->SetSelection(modeDiffers ? wxNOT_FOUND : AdcInputModeSelection(first.mode));
        // An undetermined box leaves its field open.
        scaleEnabled = adoptScaleDiffers || first.adoptScale;
        offsetEnabled = adoptOffsetDiffers || first.adoptOffset;
    }
    // Extra long 1: only the fields' enabled state, no read-back.
    wxCommandEvent event(wxEVT_CHECKBOX, controls.adjustOffset->GetId());
    event.SetInt(offsetEnabled ? 1 : 0);
    event.SetExtraLong(1);
    OnCheckOffset(event);
    // The same event is reused for the second box. Its ID must change to that box, while the extra
    // long of 1 stays in force.
    event.SetId(controls.adjustScaling->GetId());
    event.SetInt(scaleEnabled ? 1 : 0);
    OnCheckScale(event);
    controls.scale->SetBackgroundColour(wxNullColour);
    controls.offset->SetBackgroundColour(wxNullColour);
    return true;
}

// Builds a new sampling record from the page, for one input if the number is positive and
// otherwise for all. The entries are checked first, then the rate, then a group channel is found,
// and only then are inputs written. A null pointer means that no record results.
std::shared_ptr<tavorin::AbstractConfig> SensorConfigNoviceDialog::GetADC2Config(const unsigned& nodeID, int input,
                                                                                 wxString& errors, wxString& warnings)
{
    const AdcControls controls(*this);
    if (!controls.Complete()) {
        ReportUnavailable("GetADC2Config");
        return nullptr;
    }
    const tavorin::TavorinConfig* working = WorkingConfig(nodeID);
    if (working == nullptr || !working->HasConfig(tavorin::CONFIG_ADC2)) {
        return nullptr;
    }
    // Collects the refusals instead of returning at the first, so one pass reports and colours all
    // the wrong entries checked up to the return below.
    bool ignored = false;
    // These three flags are written to one group as plain yes or no, so an undetermined box has no
    // value to store. The scale and offset boxes may stay undetermined, since Apply then keeps
    // each input's flag.
    if (AdcBoxUndetermined(*controls.enableSampling) || AdcBoxUndetermined(*controls.transmit) || AdcBoxUndetermined(*controls.log)) {
        warnings += "The checkbox for 'Enabled' or 'Transmit Data & Log to Flash' has an undetermined state. "
                    "Ignoring ADC Settings.\n";
        ignored = true;
    }
    if (controls.inputMode->GetSelection() == wxNOT_FOUND) {
        warnings += "Input mode has an invalid state. Ignoring ADC Settings.\n";
        ignored = true;
    }
    double scale = 0;
    const bool scaleValid = axis_fields::ParseNumber(controls.scale->GetValue(), scale) && scale > -kAdcScaleLimit &&
                            scale < kAdcScaleLimit;
    // An undetermined box also needs a valid number, because inputs that already adopt their scale
    // will receive it.
    const bool scaleRequired = controls.adjustScaling->Get3StateValue() != wxCHK_UNCHECKED;
    controls.scale->SetBackgroundColour(scaleValid || !scaleRequired ? wxNullColour : kAdcPageInvalid);
    if (!scaleValid && scaleRequired) {
        errors += "Invalid ADC scale value!\n";
        ignored = true;
    }
    long offset = 0;
    wxString offsetText = controls.offset->GetValue();
    // ToLong succeeds only if the whole text is a number, so a trailing blank would otherwise make
    // a good offset fail.
    offsetText.Trim(true).Trim(false);
    const bool offsetValid =
        offsetText.ToLong(&offset, 10) && offset >= kAdcOffsetLowest && offset <= kAdcOffsetHighest;
    const bool offsetRequired = controls.adjustOffset->Get3StateValue() != wxCHK_UNCHECKED;
    controls.offset->SetBackgroundColour(offsetValid || !offsetRequired ? wxNullColour : kAdcPageInvalid);
    if (!offsetValid && offsetRequired) {
        errors += "Invalid ADC offset value!\n";
        ignored = true;
    }
    Refresh(true);
    if (ignored) {
        return nullptr;
    }

    const tavorin::ADC2Config& existing = working->GetADC2Config();
    auto result = std::make_shared<tavorin::ADC2Config>();
    result->configRevision = 0;
    // Starting from the first stored group carries over what the page does not show, such as the
    // word size that is passed on when a group channel is sought.
    tavorin::ADCGroupDescriptor settings =
        existing.groups.empty() ? tavorin::ADCGroupDescriptor() : existing.groups.front();
    settings.enableSampling = controls.enableSampling->GetValue();
    settings.enableTransmit = controls.transmit->GetValue();
    settings.enableLogging = controls.log->GetValue();

    double rate = 0;
    const unsigned global = GetGlobalSamplingRate(CurrentPort(), nodeID);
    // A bad rate is reported in the info bar and not through the errors text; m_analogRateRejected
    // records that this happened.
    if (!sampling_fields::ReadSixteenBitRate(controls.samplingRate->GetValue(), global, rate)) {
        controls.samplingRate->SetBackgroundColour(kAdcPageInvalid);
        Refresh(true);
        ShowInfoBar("Invalid sampling rate!\n", wxICON_ERROR);
        m_analogRateRejected = true;
        return nullptr;
    }
    // A false result only changes the field's colour; the record is still built.
    const bool rateKept = sampling_rates::ValidateSamplingRate(global, global, rate, warnings);
    controls.samplingRate->SetBackgroundColour(rateKept ? wxNullColour : kAdcPageNote);
    // The divider is a whole number with the fraction cut off: a quotient of 3.33 is stored as 3.
    settings.mod = static_cast<std::uint16_t>(std::trunc(global / rate));
    settings.adoptMod = false;

    // The casts rely on the checks above: the mode selection is not wxNOT_FOUND here, and the
    // offset is within range wherever it is going to be used.
    const AdcEntered entered{controls.adjustScaling->Get3StateValue(), static_cast<float>(scale),
                             controls.adjustOffset->Get3StateValue(), static_cast<std::int32_t>(offset),
                             static_cast<std::uint32_t>(controls.inputMode->GetSelection())};
    // Every checked node and the shown one receive what the page gives.
    std::vector<unsigned> receiving = GetDestIDs();
    unsigned shown = kAllNodes;
    if (GetDestID(shown)) {
        receiving.push_back(shown);
    }
    // Evaluated when called, so it works on the groups and inputs the result holds at that moment.
    // A negative number means that no channel could be had, and the build is given up.
    const auto groupChannel = [&]() {
        return GetADC2GroupChannel(*result, settings.enableSampling, settings.enableTransmit, settings.enableLogging,
                                   settings.mod, settings.wordSize, nodeID, receiving);
    };

    if (input > 0) {
        const auto index = static_cast<std::uint8_t>(input - 1);
        // Left empty if the input is not in the record yet; channel 0 is a valid value and could
        // not say so.
        std::optional<std::uint8_t> oldChannel;
        for (tavorin::ADCInputDescriptor entry : existing.inputs) {
            if (entry.inputADCIndex == index) {
                // A single input has one definite state, so anything but a checked box clears the
                // flag. Setting it before Apply keeps an undetermined box from preserving the old
                // flag.
                entry.adoptScale = entered.adjustScale == wxCHK_CHECKED;
                entry.adoptOffset = entered.adjustOffset == wxCHK_CHECKED;
                entered.Apply(entry);
                oldChannel = entry.samplingChannel;
            }
            result->inputs.push_back(entry);
        }
        if (!oldChannel) {
            const int channel = groupChannel();
            if (channel < 0) {
                return nullptr;
            }
            AdcEntered fresh = entered;
            fresh.adjustScale = entered.adjustScale == wxCHK_CHECKED ? wxCHK_CHECKED : wxCHK_UNCHECKED;
            fresh.adjustOffset = entered.adjustOffset == wxCHK_CHECKED ? wxCHK_CHECKED : wxCHK_UNCHECKED;
            result->inputs.push_back(fresh.NewInput(static_cast<std::uint8_t>(channel), index));
        }
        // The -1 tells that the input had no group before. Otherwise its former channel is passed,
        // so that groups still used by other inputs can be kept.
        if (!analog_groups::KeepGroupsMovingInput(existing.groups, oldChannel ? *oldChannel : -1, settings, index,
                                                  groupChannel, *result)) {
            return nullptr;
        }
        // Must come last: only when the input has its final channel is it clear which groups have
        // no inputs left.
        analog_groups::DropUnusedAndRenumber(*result);
        return result;
    }

    const int channel = groupChannel();
    if (channel < 0) {
        return nullptr;
    }
    analog_groups::AdoptGroupOnChannel(existing.groups, channel, *result);
    const auto onChannel = static_cast<std::uint8_t>(channel);
    // All inputs move to the one channel and are numbered in list order, the third getting
    // position 2. Their ADC indexes stay as stored, and undetermined boxes keep each input's own
    // flags.
    for (std::size_t position = 0; position < existing.inputs.size(); ++position) {
        tavorin::ADCInputDescriptor entry = existing.inputs[position];
        entered.Apply(entry);
        entry.samplingChannel = onChannel;
        entry.channelPosition = static_cast<std::uint8_t>(position);
        result->inputs.push_back(entry);
    }
    if (working->HasConfig(tavorin::CONFIG_RASK_BOARD)) {
        const std::size_t boardInputs =
            working->GetRaskBoardConfig().nonDiffBoard.size() * tavorin::IndustrialBoardNonDiff::kChannels;
        AdcEntered fresh = entered;
        fresh.adjustScale = entered.adjustScale == wxCHK_CHECKED ? wxCHK_CHECKED : wxCHK_UNCHECKED;
        fresh.adjustOffset = entered.adjustOffset == wxCHK_CHECKED ? wxCHK_CHECKED : wxCHK_UNCHECKED;
        // Fills up to the number of inputs on the boards. With 5 stored inputs and 8 on the
        // boards, 5, 6 and 7 are added, each number serving as both ADC index and channel
        // position. It is taken before the push, which makes the list longer.
        while (result->inputs.size() < boardInputs) {
            const auto next = static_cast<std::uint8_t>(result->inputs.size());
            tavorin::ADCInputDescriptor added = fresh.NewInput(onChannel, next);
            added.channelPosition = next;
            result->inputs.push_back(added);
        }
    }
    return result;
}

// Adapts the lower half of the page to the selected mode. It runs both on a user's choice and when
// UseRaskBoardConfig calls it directly with a default event.
void SensorConfigNoviceDialog::OnChoiceAnalogMode(wxCommandEvent& event)
{
    const BoardControls controls(*this);
    if (!controls.InputComplete()) {
        ReportUnavailable("OnChoiceAnalogMode");
        return;
    }
    const wxString mode = controls.mode->GetStringSelection();
    {
        wxEventBlocker blocker(this);
        board_inputs::ShowMode(controls, mode, m_analogCouplingAC);
    }
    // Error colours belong to entries checked under the former mode, so they are removed from the
    // fields.
    for (wxWindow* box : std::initializer_list<wxWindow*>{controls.iepeVoltage, controls.gain, controls.lowPass,
                                                          controls.current, controls.capacity}) {
        box->SetBackgroundColour(wxNullColour);
    }
    Refresh(true);
    // Skipped for direct calls: UseRaskBoardConfig has not set the capacity text yet at that point
    // and runs the capacity handler itself afterwards.
    if (event.GetId() == controls.mode->GetId()) {
        // The charge lists are emptied outside Charge mode and must be filled again here. The
        // event keeps the mode choice's ID, so the handlers it passes through do not track a
        // change, and the modified configuration is updated once below.
        if (mode == "Charge") {
            OnChangeSensorCapacity(event);
        }
        if (!m_initializing) {
            UpdateModifiedConfig(false);
        }
    }
}
