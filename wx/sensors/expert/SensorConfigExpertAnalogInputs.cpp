// The expert dialog's analog inputs page: one input of the node's
// analog-input record, or all inputs at once (a value that differs between
// them shows undecided), and the build that moves the edited inputs between
// sampling groups on channels every receiving node can use.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/panel.h>
#include <wx/xrc/xmlres.h>

#include "data/config/ADC2Config.h"
#include "data/config/RaskBoardConfig.h"
#include "data/config/SamplingConfig.h"
#include "wx/frame/TavorinStudio.h"
#include "wx/sensors/SensorAnalogGroups.h"
#include "wx/sensors/SensorSettingsAxisFields.h"
#include "wx/sensors/expert/SensorConfigExpertDialog.h"
#include "wx/tracking/GraphSpec.h"

namespace {

using tavorin::ADCGroupDescriptor;
using tavorin::ADCInputDescriptor;

const wxString kAnalogInputsPrefix = "sensor_settings_analog_adc_";
// Shown where the inputs disagree. It does not read as a number, so the build refuses it in the
// word size field, and in the offset field unless the box beside it is unchecked.
const wxString kAnalogInputsUndefined = "<undefined>";
const wxColour kAnalogInputsInvalid(255, 0, 0);
constexpr unsigned kAnalogInputsMaxRate = 10240;
constexpr double kAnalogInputsScaleLimit = 24;
// The offset bounds are the range of a signed 24-bit number, -2^23 to 2^23 - 1, and both are
// accepted.
constexpr long kAnalogInputsOffsetLowest = -8388608;
constexpr long kAnalogInputsOffsetHighest = 8388607;
constexpr unsigned kAnalogInputsModes = 3;

template <class Control>
Control* AnalogInputsControl(const wxWindow& dialog, const char* suffix)
{
    return dynamic_cast<Control*>(dialog.FindWindow(wxXmlResource::GetXRCID(kAnalogInputsPrefix + suffix)));
}

// Holds the page's controls for one call, without owning them. A pointer is null when its control
// is absent or of another type, so one of the two completeness checks has to pass before use.
struct AnalogInputsControls {
    explicit AnalogInputsControls(const wxWindow& dialog)
        : panel(dynamic_cast<wxPanel*>(dialog.FindWindow(XRCID("sensor_settings_analog_adc")))),
          index(AnalogInputsControl<wxChoice>(dialog, "index")),
          channel(AnalogInputsControl<wxChoice>(dialog, "sampling_channel")),
          wordSize(AnalogInputsControl<wxComboBox>(dialog, "word_size")),
          inputMode(AnalogInputsControl<wxChoice>(dialog, "input_mode")),
          adjustScaling(AnalogInputsControl<wxCheckBox>(dialog, "adjust_scaling")),
          scale(AnalogInputsControl<wxComboBox>(dialog, "scaling")),
          adjustOffset(AnalogInputsControl<wxCheckBox>(dialog, "adjust_offset")),
          offset(AnalogInputsControl<wxComboBox>(dialog, "offset")),
          sampling(AnalogInputsControl<wxCheckBox>(dialog, "enable_sampling")),
          transmit(AnalogInputsControl<wxCheckBox>(dialog, "enable_transmit")),
          logging(AnalogInputsControl<wxCheckBox>(dialog, "enable_logging")),
          rate(AnalogInputsControl<wxComboBox>(dialog, "sampling_rate"))
    {
    }
    // What the build reads.
    bool BuildComplete() const
    {
        return wordSize != nullptr && inputMode != nullptr && adjustScaling != nullptr && scale != nullptr &&
               adjustOffset != nullptr && offset != nullptr && sampling != nullptr && transmit != nullptr &&
               logging != nullptr;
    }
    // Loading also writes to the panel, the index, the channel and the rate box, so it needs more
    // controls than the build, which gets the rate through the shared sampling function.
    bool Complete() const
    {
        return BuildComplete() && panel != nullptr && index != nullptr && channel != nullptr && rate != nullptr;
    }

    wxPanel* panel;
    wxChoice* index;
    wxChoice* channel;
    wxComboBox* wordSize;
    wxChoice* inputMode;
    wxCheckBox* adjustScaling;
    wxComboBox* scale;
    wxCheckBox* adjustOffset;
    wxComboBox* offset;
    wxCheckBox* sampling;
    wxCheckBox* transmit;
    wxCheckBox* logging;
    wxComboBox* rate;
};

// The group a page starts from: sampled and sent, not logged, every sample.
ADCGroupDescriptor AnalogInputsDefaultGroup()
{
    ADCGroupDescriptor group;
    group.enableSampling = true;
    group.enableTransmit = true;
    group.enableLogging = false;
    return group;
}

wxCheckBoxState AnalogInputsBoxState(bool differs, bool value)
{
    // A difference outranks the value: the reference's own setting shows only when nothing
    // disagrees with it.
    return differs ? wxCHK_UNDETERMINED : value ? wxCHK_CHECKED : wxCHK_UNCHECKED;
}

int AnalogInputsModeSelection(std::uint32_t mode)
{
    // A mode above 2 has no entry and leaves the list unselected. The build then refuses the page
    // instead of storing a mode picked at random.
    return mode < kAnalogInputsModes ? static_cast<int>(mode) : wxNOT_FOUND;
}

void AnalogInputsOneEntry(wxChoice& choice, const wxString& entry)
{
    choice.Clear();
    choice.Append(entry);
    choice.SetSelection(0);
}

// What the build read of the page.
struct AnalogInputsEntered {
    // The check boxes keep three states here, because the build for all inputs treats undecided as
    // "leave this input's flag alone", while Input() treats it as unchecked.
    std::uint32_t mode = 0;
    wxCheckBoxState adjustScale = wxCHK_UNCHECKED;
    float scale = 1.0f;
    wxCheckBoxState adjustOffset = wxCHK_UNCHECKED;
    std::int32_t offset = 0;

    // An input of one-input view: the boxes as two-state, the field's value
    // when checked, else `keptScale` and `keptOffset`.
    ADCInputDescriptor Input(std::uint8_t channel, std::uint8_t adcIndex, float keptScale,
                             std::int32_t keptOffset) const
    {
        // The position on the channel is not set here and keeps its default; the build for all
        // inputs sets it itself.
        ADCInputDescriptor input;
        input.mode = mode;
        input.samplingChannel = channel;
        input.inputADCIndex = adcIndex;
        input.adoptScale = adjustScale == wxCHK_CHECKED;
        // The field's value counts only together with its flag. With the box unchecked, a stored
        // scale of 2 stays 2 whatever the field says.
        input.scale = input.adoptScale ? scale : keptScale;
        input.adoptOffset = adjustOffset == wxCHK_CHECKED;
        input.offset = input.adoptOffset ? offset : keptOffset;
        return input;
    }
};

}  // namespace

// Loads the page. `input` counts from 1, and 0 stands for all inputs together. False means that a
// control or the record is absent or, in the view of all inputs, that no node or global rate could
// be found.
bool SensorConfigExpertDialog::UseADC2Config(const tavorin::TavorinConfig& config, unsigned int input)
{
    const AnalogInputsControls controls(*this);
    if (!controls.Complete()) {
        ReportUnavailable("UseADC2Config");
        return false;
    }
    // Mode, index and channel are disabled, and the two lists emptied, before the record is looked
    // at, so that nothing of the node shown before remains when it has none.
    controls.inputMode->Disable();
    controls.index->Disable();
    controls.channel->Disable();
    controls.index->Clear();
    controls.channel->Clear();
    if (!config.HasConfig(tavorin::CONFIG_ADC2)) {
        controls.panel->Hide();
        return false;
    }
    controls.panel->Show();
    const tavorin::ADC2Config& record = config.GetADC2Config();

    // Fills the fields that belong to one input. The index list gets a single entry, since it is
    // disabled and just shows which input this is.
    const auto showInput = [&](const ADCInputDescriptor& shown, int adcIndex) {
        controls.inputMode->SetSelection(AnalogInputsModeSelection(shown.mode));
        controls.adjustScaling->Set3StateValue(shown.adoptScale ? wxCHK_CHECKED : wxCHK_UNCHECKED);
        controls.adjustOffset->Set3StateValue(shown.adoptOffset ? wxCHK_CHECKED : wxCHK_UNCHECKED);
        controls.scale->ChangeValue(wxString::Format("%.4f", shown.scale));
        controls.offset->ChangeValue(wxString::Format("%d", static_cast<int>(shown.offset)));
        AnalogInputsOneEntry(*controls.index, wxString::Format("%d", adcIndex));
        // A box set from code sends no event, so the two handlers are called by hand to enable or
        // disable the fields beside the boxes.
        wxCommandEvent offset(wxEVT_CHECKBOX, controls.adjustOffset->GetId());
        offset.SetInt(shown.adoptOffset ? 1 : 0);
        OnCheckADC2Offset(offset);
        wxCommandEvent scale(wxEVT_CHECKBOX, controls.adjustScaling->GetId());
        scale.SetInt(shown.adoptScale ? 1 : 0);
        OnCheckADC2Scale(scale);
        controls.scale->SetBackgroundColour(wxNullColour);
        controls.offset->SetBackgroundColour(wxNullColour);
    };

    if (input != 0) {
        const auto found = std::find_if(record.inputs.begin(), record.inputs.end(), [input](const auto& entry) {
            // Input 1 on the page is ADC index 0 in the record.
            return unsigned{entry.inputADCIndex} + 1 == input;
        });
        if (found != record.inputs.end()) {
            showInput(*found, found->inputADCIndex);
            // Inputs and groups are tied together by the sampling channel alone; word size, rate
            // and flags come from the group.
            const auto group = std::find_if(record.groups.begin(), record.groups.end(), [&found](const auto& entry) {
                return entry.samplingChannel == found->samplingChannel;
            });
            if (group != record.groups.end()) {
                controls.wordSize->ChangeValue(wxString::Format("%u", unsigned{group->wordSize}));
                controls.wordSize->SetBackgroundColour(wxNullColour);
                AnalogInputsOneEntry(*controls.channel, wxString::Format("%u", unsigned{group->samplingChannel}));
                // If the sampling part cannot be loaded, control falls through to the unsampled
                // defaults below, as it does when no group has the input's channel.
                if (UseADC2SamplingConfig(*group, kAnalogInputsPrefix)) {
                    return true;
                }
            }
        } else {
            // An input that the record does not hold is shown with the descriptor's defaults under
            // its own index, so that it can be set up and added by the build.
            showInput(ADCInputDescriptor(), static_cast<int>(input) - 1);
        }
        // No group to show: a new input starts unsampled.
        ADCGroupDescriptor unsampled = AnalogInputsDefaultGroup();
        unsampled.enableSampling = false;
        unsampled.enableTransmit = false;
        controls.wordSize->ChangeValue(wxString::Format("%u", unsigned{unsampled.wordSize}));
        controls.wordSize->SetBackgroundColour(wxNullColour);
        // The channel list may already hold an entry from the group above, so the selection is
        // taken away explicitly.
        controls.channel->SetSelection(wxNOT_FOUND);
        UseADC2SamplingConfig(unsampled, kAnalogInputsPrefix);
        return true;
    }

    // All inputs: the first group in use and the first input are the
    // references; any other that differs leaves that value undecided.
    ADCGroupDescriptor reference;
    // These zeros are what the page shows when no group is in use: unchecked boxes, word size 0
    // and, through the divider 0, an undefined rate.
    reference.enableSampling = reference.enableTransmit = reference.enableLogging = false;
    reference.mod = 0;
    reference.wordSize = 0;
    reference.samplingChannel = 0;
    bool referenceFound = false;
    bool samplingDiffers = false;
    bool transmitDiffers = false;
    bool loggingDiffers = false;
    bool modDiffers = false;
    bool wordSizeDiffers = false;
    bool channelDiffers = false;
    // Channels in use, so that a record of many inputs is walked once.
    std::set<unsigned> usedChannels;
    for (const ADCInputDescriptor& entry : record.inputs) {
        usedChannels.insert(entry.samplingChannel);
    }
    for (const ADCGroupDescriptor& group : record.groups) {
        // A group without an input on its channel has no effect on any input, so it must not make
        // a value look undecided.
        if (usedChannels.count(group.samplingChannel) == 0) {
            continue;
        }
        if (!referenceFound) {
            reference = group;
            referenceFound = true;
            continue;
        }
        samplingDiffers = samplingDiffers || group.enableSampling != reference.enableSampling;
        transmitDiffers = transmitDiffers || group.enableTransmit != reference.enableTransmit;
        loggingDiffers = loggingDiffers || group.enableLogging != reference.enableLogging;
        modDiffers = modDiffers || group.mod != reference.mod;
        wordSizeDiffers = wordSizeDiffers || group.wordSize != reference.wordSize;
        channelDiffers = channelDiffers || group.samplingChannel != reference.samplingChannel;
    }
    // A record without inputs falls back to the descriptor's defaults, since front() must not be
    // called on an empty list.
    const ADCInputDescriptor first = record.inputs.empty() ? ADCInputDescriptor() : record.inputs.front();
    bool adoptScaleDiffers = false;
    bool adoptOffsetDiffers = false;
    bool scaleDiffers = false;
    bool offsetDiffers = false;
    bool modeDiffers = false;
    for (const ADCInputDescriptor& entry : record.inputs) {
        adoptScaleDiffers = adoptScaleDiffers || entry.adoptScale != first.adoptScale;
        adoptOffsetDiffers = adoptOffsetDiffers || entry.adoptOffset != first.adoptOffset;
        scaleDiffers = scaleDiffers || entry.scale != first.scale;
        offsetDiffers = offsetDiffers || entry.offset != first.offset;
        modeDiffers = modeDiffers || entry.mode != first.mode;
    }

    // Both tests come before the fields are written, so a false return leaves their old contents.
    // The index and channel lists have been emptied by then.
    unsigned node = kAllNodes;
    if (!GetDestID(node)) {
        return false;
    }
    const unsigned globalRate = GetGlobalSamplingRate(CurrentPort(), node);
    if (globalRate == 0) {
        return false;
    }
    controls.sampling->Set3StateValue(AnalogInputsBoxState(samplingDiffers, reference.enableSampling));
    controls.transmit->Set3StateValue(AnalogInputsBoxState(transmitDiffers, reference.enableTransmit));
    controls.logging->Set3StateValue(AnalogInputsBoxState(loggingDiffers, reference.enableLogging));
    // The rate is the global rate over the group's divider: 1000 with divider 4 shows 250. A
    // divider of 0 is caught first and shown as undefined, which also avoids the division.
    controls.rate->ChangeValue(reference.mod == 0 || modDiffers
                                   ? kAnalogInputsUndefined
                                   : wxString(TrimDouble(static_cast<double>(globalRate) / reference.mod)));
    controls.wordSize->ChangeValue(wordSizeDiffers ? kAnalogInputsUndefined
                                                   : wxString::Format("%u", unsigned{reference.wordSize}));
    AnalogInputsOneEntry(*controls.channel, channelDiffers ? wxString()
                                                           : wxString::Format("%u", unsigned{reference.samplingChannel}));
    controls.adjustScaling->Set3StateValue(AnalogInputsBoxState(adoptScaleDiffers, first.adoptScale));
    controls.adjustOffset->Set3StateValue(AnalogInputsBoxState(adoptOffsetDiffers, first.adoptOffset));
    controls.scale->ChangeValue(scaleDiffers ? kAnalogInputsUndefined : wxString::Format("%.4f", first.scale));
    controls.offset->ChangeValue(offsetDiffers ? kAnalogInputsUndefined
                                               : wxString::Format("%d", static_cast<int>(first.offset)));
    controls.inputMode->SetSelection(modeDiffers ? wxNOT_FOUND : AnalogInputsModeSelection(first.mode));

    // An undecided box leaves its field open.
    wxCommandEvent offset(wxEVT_CHECKBOX, controls.adjustOffset->GetId());
    // The field is opened if the inputs disagree or if they agree on adopting; it is closed only
    // when they agree on not adopting.
    offset.SetInt(adoptOffsetDiffers || first.adoptOffset ? 1 : 0);
    OnCheckADC2Offset(offset);
    wxCommandEvent scale(wxEVT_CHECKBOX, controls.adjustScaling->GetId());
    scale.SetInt(adoptScaleDiffers || first.adoptScale ? 1 : 0);
    OnCheckADC2Scale(scale);
    for (wxComboBox* field : {controls.rate, controls.wordSize, controls.scale, controls.offset}) {
        field->SetBackgroundColour(wxNullColour);
    }
    return true;
}

// Builds a new record from the page on top of the node's working record, or returns null. It reads
// and judges the fields, collects the receiving nodes, then either replaces one input (`input`
// from 1) or moves all inputs to one channel (0). The working record is read but not changed.
SensorConfigExpertDialog::BuiltConfig SensorConfigExpertDialog::GetADC2Config(unsigned int nodeID, int input,
                                                                              wxString& errors, wxString& warnings)
{
    const AnalogInputsControls controls(*this);
    if (!controls.BuildComplete()) {
        ReportUnavailable("GetADC2Config");
        return {};
    }
    const tavorin::TavorinConfig* working = sensor_queries::FindNode(m_workingConfigs, CurrentPort(), nodeID);
    if (working == nullptr || !working->HasConfig(tavorin::CONFIG_ADC2)) {
        return {};
    }
    bool failed = false;
    // Sets the colour in both cases, so that a corrected field loses its red. A refusal is noted
    // and reading goes on, which lets one attempt report several faults.
    const auto judge = [&failed, &errors](wxComboBox& field, bool refused, const char* message) {
        field.SetBackgroundColour(refused ? kAnalogInputsInvalid : wxNullColour);
        if (refused) {
            errors += message;
            failed = true;
        }
    };

    AnalogInputsEntered entered;
    entered.adjustScale = controls.adjustScaling->Get3StateValue();
    entered.adjustOffset = controls.adjustOffset->Get3StateValue();
    // Unreadable text is replaced by 1.0, but it is refused only if the box is not plainly
    // unchecked. An undecided box needs a good value as well, since inputs that already adopt a
    // scale will take it.
    double scale = 1.0;
    const bool scaleRead = axis_fields::ParseNumber(controls.scale->GetValue(), scale);
    if (!scaleRead) {
        scale = 1.0;
    }
    // The range is tested as "not inside", so a value that is no number fails too; testing for
    // "outside" would let it pass, because its comparisons are all false.
    judge(*controls.scale,
          (!scaleRead || !(scale > -kAnalogInputsScaleLimit && scale < kAnalogInputsScaleLimit)) &&
              entered.adjustScale != wxCHK_UNCHECKED,
          "Invalid ADC scale value!\n");
    entered.scale = static_cast<float>(scale);

    long offset = 0;
    wxString offsetText = controls.offset->GetValue();
    offsetText.Trim(true).Trim(false);
    const bool offsetRead = offsetText.ToLong(&offset, 10);
    if (!offsetRead) {
        offset = 0;
    }
    judge(*controls.offset,
          (!offsetRead || offset < kAnalogInputsOffsetLowest || offset > kAnalogInputsOffsetHighest) &&
              entered.adjustOffset != wxCHK_UNCHECKED,
          "Invalid ADC offset value!\n");
    // An unchecked box lets a number out of range through, so it is clamped before the cast to 32
    // bits: 9000000 becomes 8388607. It is not used in that case.
    entered.offset = static_cast<std::int32_t>(std::clamp(offset, kAnalogInputsOffsetLowest, kAnalogInputsOffsetHighest));

    long wordSize = 0;
    wxString wordSizeText = controls.wordSize->GetValue();
    wordSizeText.Trim(true).Trim(false);
    const bool wordSizeRead = wordSizeText.ToLong(&wordSize, 10);
    // Passes 8, 16, 24 and 32. The text "<undefined>" does not read as a number and is refused, so
    // inputs with different word sizes need one typed in first.
    judge(*controls.wordSize, !wordSizeRead || wordSize < 1 || wordSize > 32 || wordSize % 8 != 0,
          "Invalid word size!\n");

    // A group stores plain yes or no for these three, so undecided cannot be carried over. The
    // loop ends at the first such box, because the message names all three.
    for (const wxCheckBox* box : {controls.sampling, controls.logging, controls.transmit}) {
        if (box->Get3StateValue() == wxCHK_UNDETERMINED) {
            errors += "The checkbox for 'Enabled', 'Transmit Data' or 'Log to Flash' has an undetermined state!\n";
            failed = true;
            break;
        }
    }
    if (controls.inputMode->GetSelection() == wxNOT_FOUND) {
        errors += "Input mode has an invalid state!\n";
        failed = true;
    } else {
        entered.mode = static_cast<std::uint32_t>(controls.inputMode->GetSelection());
    }

    ADCGroupDescriptor page = AnalogInputsDefaultGroup();
    wxString samplingMessages;
    // The same text is a warning when the settings were accepted and an error when they were not.
    if (GetADC2SamplingConfig(page, nodeID, samplingMessages)) {
        warnings += samplingMessages;
    } else {
        errors += samplingMessages;
        failed = true;
    }
    Refresh();
    // The first exit for bad input comes this late so that the fields above have all been coloured
    // and the dialog refreshed.
    if (failed) {
        return {};
    }
    page.wordSize = static_cast<std::uint8_t>(wordSize);
    auto result = std::make_shared<tavorin::ADC2Config>();
    const tavorin::ADC2Config& existing = working->GetADC2Config();

    // The channel must suit every node that receives the change, so that
    // no node's own channel map is overridden.
    std::vector<unsigned> receiving;
    unsigned selected = kAllNodes;
    const bool hasSelected = GetDestID(selected);
    auto* broadcast = dynamic_cast<wxCheckBox*>(FindWindow(XRCID("sensor_settings_node_list_broadcast")));
    if (broadcast != nullptr && broadcast->GetValue()) {
        // find() is used because indexing the map with a port it does not hold would add an empty
        // entry for it.
        if (const auto port = m_workingConfigs.find(CurrentPort()); port != m_workingConfigs.end()) {
            for (const auto& known : port->second) {
                receiving.push_back(known.first);
            }
        }
    } else {
        receiving = GetDestIDs();
    }
    // The selected node is added in both cases, so it can be in the list twice.
    if (hasSelected) {
        receiving.push_back(selected);
    }
    // Captures by reference: the search for a channel gets the result as it stands at the moment
    // of the call. That is why the places below that call it depend on what has been put into the
    // result before.
    const auto groupChannel = [&]() {
        return GetADC2GroupChannel(*result, page.enableSampling, page.enableTransmit, page.enableLogging, page.mod,
                                   page.wordSize, nodeID, receiving);
    };

    if (input != 0) {
        const auto adcIndex = static_cast<std::uint8_t>(input - 1);
        int edited = -1;
        // The other inputs are copied unchanged and in their order. The edited one stays on its
        // present channel for now, and a value whose box is unchecked is kept from the record.
        for (const ADCInputDescriptor& entry : existing.inputs) {
            if (entry.inputADCIndex == adcIndex) {
                result->inputs.push_back(entered.Input(entry.samplingChannel, adcIndex, entry.scale, entry.offset));
                edited = entry.samplingChannel;
            } else {
                result->inputs.push_back(entry);
            }
        }
        // The input is new to the record, so it first needs a channel. No stored values exist for
        // it, so a scale of 1 and an offset of 0 stand in where its boxes are unchecked.
        if (edited < 0) {
            edited = groupChannel();
            if (edited < 0) {
                return {};
            }
            result->inputs.push_back(entered.Input(static_cast<std::uint8_t>(edited), adcIndex, 1.0f, 0));
        }
        // The edited input leaves a group that samples otherwise.
        if (!analog_groups::KeepGroupsMovingInput(existing.groups, edited, page, adcIndex, groupChannel, *result)) {
            return {};
        }
        // Has to run last, when the edited input has its final channel; before that it is not
        // settled which groups still have inputs.
        analog_groups::DropUnusedAndRenumber(*result);
        return result;
    }

    // One channel serves all inputs here, and the search runs while the result is still empty.
    const int channel = groupChannel();
    if (channel < 0) {
        return {};
    }
    // The channel is a working group's of these very settings.
    analog_groups::AdoptGroupOnChannel(existing.groups, channel, *result);
    const auto onChannel = static_cast<std::uint8_t>(channel);
    // As all inputs share one channel, the place in the record is also the position on the
    // channel, counted from 0 without gaps.
    for (std::size_t position = 0; position < existing.inputs.size(); ++position) {
        const ADCInputDescriptor& old = existing.inputs[position];
        ADCInputDescriptor entry;
        entry.mode = entered.mode;
        entry.samplingChannel = onChannel;
        entry.channelPosition = static_cast<std::uint8_t>(position);
        entry.inputADCIndex = old.inputADCIndex;
        // An undecided box keeps each input's own flag. With 1.5 entered, an input that adopts its
        // scale changes from 2 to 1.5, while one that does not adopt keeps its 2.
        entry.adoptScale =
            entered.adjustScale == wxCHK_UNDETERMINED ? old.adoptScale : entered.adjustScale == wxCHK_CHECKED;
        entry.scale = entry.adoptScale ? entered.scale : old.scale;
        entry.adoptOffset =
            entered.adjustOffset == wxCHK_UNDETERMINED ? old.adoptOffset : entered.adjustOffset == wxCHK_CHECKED;
        entry.offset = entry.adoptOffset ? entered.offset : old.offset;
        result->inputs.push_back(entry);
    }
    // A record with fewer inputs than the boards provide is filled up. With 4 inputs present and 8
    // on the boards, ADC indices 4 to 7 are added, at positions 4 to 7.
    if (working->HasConfig(tavorin::CONFIG_RASK_BOARD)) {
        const std::size_t boardInputs =
            working->GetRaskBoardConfig().nonDiffBoard.size() * tavorin::IndustrialBoardNonDiff::kChannels;
        while (result->inputs.size() < boardInputs) {
            const auto next = static_cast<std::uint8_t>(result->inputs.size());
            // An added input has no earlier flags to keep, so an undecided box counts as unchecked
            // here and gives scale 1 and offset 0.
            ADCInputDescriptor added = entered.Input(onChannel, next, 1.0f, 0);
            added.channelPosition = next;
            result->inputs.push_back(added);
        }
    }
    return result;
}

bool SensorConfigExpertDialog::UseADC2SamplingConfig(const tavorin::ADCGroupDescriptor& group, const wxString& prefix)
{
    // A three-state box left undecided keeps that state through a plain set
    // of the value it already reports: the boxes are decided here.
    const std::pair<const char*, bool> flags[] = {{"enable_sampling", group.enableSampling},
                                                  {"enable_transmit", group.enableTransmit},
                                                  {"enable_logging", group.enableLogging}};
    // A box that is absent or has just two states is passed over; UseSamplingConfig below receives
    // the flags in any case.
    for (const auto& [suffix, on] : flags) {
        if (auto* box = dynamic_cast<wxCheckBox*>(FindWindow(wxXmlResource::GetXRCID(prefix + suffix)))) {
            if (box->Is3State()) {
                box->Set3StateValue(on ? wxCHK_CHECKED : wxCHK_UNCHECKED);
            }
        }
    }
    // A record made of the sampling part alone carries the group's settings.
    tavorin::TemperatureConfig sampling;
    sampling.enableSampling = group.enableSampling;
    sampling.enableTransmit = group.enableTransmit;
    sampling.enableLogging = group.enableLogging;
    sampling.adoptMod = group.adoptMod;
    sampling.mod = group.mod;
    return UseSamplingConfig(sampling, prefix, kAnalogInputsMaxRate);
}

bool SensorConfigExpertDialog::GetADC2SamplingConfig(tavorin::ADCGroupDescriptor& group, const unsigned int& nodeID,
                                                     wxString& messages)
{
    // The reverse of UseADC2SamplingConfig, with the same kind of record as carrier. It is read in
    // full before the group is touched, so a refusal leaves the group as it was. Word size and
    // channel are not set here.
    tavorin::TemperatureConfig sampling;
    if (!GetSamplingConfig(sampling, nodeID, kAnalogInputsPrefix, messages, kAnalogInputsMaxRate, false, true)) {
        return false;
    }
    group.enableSampling = sampling.enableSampling;
    group.enableTransmit = sampling.enableTransmit;
    group.enableLogging = sampling.enableLogging;
    group.adoptMod = sampling.adoptMod;
    group.mod = static_cast<std::uint16_t>(sampling.mod);
    return true;
}

void SensorConfigExpertDialog::OnCheckADC2Scale(wxCommandEvent& event)
{
    auto* field = AnalogInputsControl<wxComboBox>(*this, "scaling");
    if (field == nullptr) {
        ReportUnavailable("OnCheckADC2Scale");
        return;
    }
    // An event from a three-state box carries 0, 1 or 2, so an undecided box (2) enables the field
    // just as a checked one does.
    field->Enable(event.GetInt() != 0);
}

void SensorConfigExpertDialog::OnCheckADC2Offset(wxCommandEvent& event)
{
    auto* field = AnalogInputsControl<wxComboBox>(*this, "offset");
    if (field == nullptr) {
        ReportUnavailable("OnCheckADC2Offset");
        return;
    }
    // Follows the same rule as the scale field. UseADC2Config calls this handler directly, so the
    // enabled state after loading and after a click comes from one place.
    field->Enable(event.GetInt() != 0);
}
