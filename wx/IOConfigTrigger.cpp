// The IO port dialog's Trigger page: a digital input with an optional edge
// or level trigger, or a digital output with an optional pulse, level or
// toggle trigger. Loaders fill a side from the received entries and the
// capability entry, handlers enable and show its controls, and builders
// check the controls and return the configuration to send.
#include <iterator>
#include <memory>

#include <wx/bookctrl.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/radiobox.h>
#include <wx/stattext.h>

#include "wx/IOConfigDialog.h"
#include "wx/IOConfigPageKit.h"
#include "wx/TavorinStudio.h"

using namespace ioconfig;

namespace {

// Pointers to the controls of the Trigger page's input side, found by name when a method starts
// and dropped when it ends. The windows belong to their wx parents, not to this struct.
struct InputSide {
    wxCheckBox* invert;
    wxCheckBox* fiftyOhm;
    wxCheckBox* lowEnable;
    wxComboBox* low;
    wxCheckBox* highEnable;
    wxComboBox* high;
    wxCheckBox* trigger;
    wxChoice* type;
    wxCheckBox* startLog;
    wxCheckBox* stopLog;
    wxCheckBox* resetFrame;
    wxCheckBox* timestamp;
    wxComboBox* holdOff;

    explicit InputSide(const wxWindow* dialog)
        : invert(Find<wxCheckBox>(dialog, "ioconfig_input_invert_polarity")),
          fiftyOhm(Find<wxCheckBox>(dialog, "ioconfig_input_50ohm_imp")),
          lowEnable(Find<wxCheckBox>(dialog, "ioconfig_input_lowthreshold_enable")),
          low(Find<wxComboBox>(dialog, "ioconfig_input_lowthreshold")),
          highEnable(Find<wxCheckBox>(dialog, "ioconfig_input_highthreshold_enable")),
          high(Find<wxComboBox>(dialog, "ioconfig_input_highthreshold")),
          trigger(Find<wxCheckBox>(dialog, "ioconfig_input_trigger_enable")),
          type(Find<wxChoice>(dialog, "ioconfig_input_trigger_type")),
          startLog(Find<wxCheckBox>(dialog, "ioconfig_input_trigger_action_startlog")),
          stopLog(Find<wxCheckBox>(dialog, "ioconfig_input_trigger_action_stoplog")),
          resetFrame(Find<wxCheckBox>(dialog, "ioconfig_input_trigger_action_resetframe")),
          timestamp(Find<wxCheckBox>(dialog, "ioconfig_input_trigger_action_sendtimestamp")),
          holdOff(Find<wxComboBox>(dialog, "ioconfig_input_trigger_holdoff"))
    {
    }
    // The loader and the builder demand the full set because they work through the whole side;
    // OnTriggerInput does with less and tests its own list.
    bool Complete() const
    {
        return AllFound(invert, fiftyOhm, lowEnable, low, highEnable, high, trigger, type, startLog, stopLog,
                        resetFrame, timestamp, holdOff);
    }
};

// The output side's counterpart. The pulse box and the two reset boxes serve one trigger type
// apiece: the first belongs to pulse, the others to level.
struct OutputSide {
    wxCheckBox* invert;
    wxCheckBox* fiftyOhm;
    wxChoice* voltage;
    wxCheckBox* trigger;
    wxChoice* type;
    wxCheckBox* startLog;
    wxCheckBox* stopLog;
    wxCheckBox* resetFrame;
    wxComboBox* pulse;
    wxCheckBox* resetStopLog;
    wxCheckBox* resetGPIO;

    explicit OutputSide(const wxWindow* dialog)
        : invert(Find<wxCheckBox>(dialog, "ioconfig_output_invert_polarity")),
          fiftyOhm(Find<wxCheckBox>(dialog, "ioconfig_output_50ohm_imp")),
          voltage(Find<wxChoice>(dialog, "ioconfig_output_voltage")),
          trigger(Find<wxCheckBox>(dialog, "ioconfig_output_trigger_enable")),
          type(Find<wxChoice>(dialog, "ioconfig_output_trigger_type")),
          startLog(Find<wxCheckBox>(dialog, "ioconfig_output_trigger_action_startlog")),
          stopLog(Find<wxCheckBox>(dialog, "ioconfig_output_trigger_action_stoplog")),
          resetFrame(Find<wxCheckBox>(dialog, "ioconfig_output_trigger_resetframe")),
          pulse(Find<wxComboBox>(dialog, "ioconfig_output_trigger_pulse")),
          resetStopLog(Find<wxCheckBox>(dialog, "ioconfig_output_trigger_reset_stoplog")),
          resetGPIO(Find<wxCheckBox>(dialog, "ioconfig_output_trigger_reset_gpioreset"))
    {
    }
    bool Complete() const
    {
        return AllFound(invert, fiftyOhm, voltage, trigger, type, startLog, stopLog, resetFrame, pulse, resetStopLog,
                        resetGPIO);
    }
};

// Both loaders set the state of all three buttons, so switching sides leaves no button the way the
// other side had it.
struct CommandButtons {
    wxButton* read;
    wxButton* setHigh;
    wxButton* setLow;

    explicit CommandButtons(const wxWindow* dialog)
        : read(Find<wxButton>(dialog, "ioconfig_input_command_read")),
          setHigh(Find<wxButton>(dialog, "ioconfig_output_command_set_high")),
          setLow(Find<wxButton>(dialog, "ioconfig_output_command_set_low"))
    {
    }
    bool Complete() const { return AllFound(read, setHigh, setLow); }
};

// The port's last received descriptors of the side's two classes, over
// the defaults; true when a trigger was received.
template <class Side, class Trigger>
bool TakeReceived(const std::vector<const tavorin::IOConfigurationDescriptorSpecific*>& entries, Side& side,
                  Trigger& trigger)
{
    bool hasTrigger = false;
    for (const auto* entry : entries) {
        for (const auto& mode : entry->modeDescriptors) {
            if (const auto* received = As<Side>(mode)) {
                // Later descriptors overwrite earlier ones of the same class, and a class that was
                // not received leaves the caller's defaults untouched.
                side = *received;
            } else if (const auto* receivedTrigger = As<Trigger>(mode)) {
                trigger = *receivedTrigger;
                hasTrigger = true;
            }
        }
    }
    return hasTrigger;
}

// The item of the type, or none for a type the table does not know.
template <std::size_t Count>
void SelectType(wxChoice* choice, const wxString (&names)[Count], std::uint32_t type)
{
    // The type can come from the node, so it is tested before it indexes the table: with two
    // names, 0 and 1 select an item and 5 clears the selection.
    if (type < Count) {
        choice->SetStringSelection(names[type]);
    } else {
        choice->SetSelection(wxNOT_FOUND);
    }
}

// The index of the selected text in the table, else `fallback`.
template <std::size_t Count>
std::uint32_t SelectedType(const wxChoice* choice, const wxString (&names)[Count], std::uint32_t fallback)
{
    // The reverse of SelectType. It compares texts and not list positions, because the loaders
    // leave out types the port lacks: with the edge type missing, level sits at position 0 but
    // still has to yield 1.
    const wxString text = choice->GetStringSelection();
    for (std::size_t index = 0; index < Count; ++index) {
        if (text == names[index]) {
            return static_cast<std::uint32_t>(index);
        }
    }
    return fallback;
}

}  // namespace

// ---- Side choice and loaders ----

void IOConfigDialog::OnTriggerInputOutput(wxCommandEvent&)
{
    auto* side = Find<wxRadioBox>(this, "ioconfig_trigger_in_out");
    auto* book = Find<wxBookCtrlBase>(this, "ioconfig_trigger_in_out_book");
    if (side == nullptr || book == nullptr) {
        LogMissing("OnTriggerInputOutput");
        return;
    }
    ReloadKeepingSide(side, book, [this] { LoadIOModeTrigger(); });
}

// Follows the radio box and does not set it, unlike LoadIOModeSync, which derives the side from
// the received descriptors. A selection other than 0, including none, leads to the output side.
bool IOConfigDialog::LoadIOModeTrigger()
{
    auto* side = Find<wxRadioBox>(this, "ioconfig_trigger_in_out");
    if (side == nullptr) {
        LogMissing("LoadIOModeTrigger");
        return false;
    }
    return side->GetSelection() == 0 ? LoadIOModeTriggerInput() : LoadIOModeTriggerOutput();
}

// Fills the input side in a set order: values and type list first, then the trigger boxes, and
// last OnTriggerInput, which derives enabling and visibility from them. A missing control returns
// false before anything is changed; an unsupported port returns false with the controls filled.
bool IOConfigDialog::LoadIOModeTriggerInput()
{
    const InputSide c(this);
    const CommandButtons buttons(this);
    if (!c.Complete() || !buttons.Complete()) {
        LogMissing("LoadIOModeTriggerInput");
        return false;
    }
    tavorin::IOModeDescriptorInput input;
    tavorin::IOModeDescriptorTriggerInput trigger;
    const bool hasTrigger = TakeReceived(PortEntries(), input, trigger);
    const tavorin::IOCapabilityDescriptor cap = CapabilityEntry();
    const bool expert = ExpertMode();

    Gate(c.invert, cap.capInputPolarityInverse, expert);
    c.invert->SetValue(input.invertPolarity);
    Gate(c.fiftyOhm, cap.capInput50imp, expert);
    c.fiftyOhm->SetValue(input.enable50OhmImp);
    Gate(c.lowEnable, cap.capInputLowThreshold, expert);
    c.lowEnable->SetValue(input.setLowLevelThreshold);
    Gate(c.highEnable, cap.capInputHighThreshold, expert);
    c.highEnable->SetValue(input.setHighLevelThreshold);
    ShowValue(c.low, wxString::Format("%d", input.lowLevelThreshold));
    Gate(c.low, cap.capInputLowThreshold, expert);
    ShowValue(c.high, wxString::Format("%d", input.highLevelThreshold));
    Gate(c.high, cap.capInputHighThreshold, expert);

    // A received type stays listed even when the port no longer claims it.
    c.type->Clear();
    if (cap.capTriggerInputEdge || (hasTrigger && trigger.triggerType == 0)) {
        c.type->Append(kTriggerInputTypes[0]);
    }
    if (cap.capTriggerInputLevel || (hasTrigger && trigger.triggerType == 1)) {
        c.type->Append(kTriggerInputTypes[1]);
    }
    // Without a received trigger the first listed type is preselected, so that ticking the box
    // gives OnTriggerInput a known type to work with. An empty list stays without a selection.
    if (hasTrigger) {
        SelectType(c.type, kTriggerInputTypes, trigger.triggerType);
    } else if (c.type->GetCount() > 0) {
        c.type->SetSelection(0);
    }

    // The box shows whether a trigger descriptor arrived, not whether the port can have one;
    // OnTriggerInput deals with the capability.
    c.trigger->SetValue(hasTrigger);
    c.startLog->SetValue(trigger.startLogging);
    c.stopLog->SetValue(trigger.stopLogging);
    c.resetFrame->SetValue(trigger.resetFrameCounter);
    c.timestamp->SetValue(trigger.sendTimestampMessage);
    ShowValue(c.holdOff, wxString::Format("%g", trigger.holdOffTime));

    buttons.read->Enable();
    buttons.setHigh->Disable();
    buttons.setLow->Disable();

    wxCommandEvent none;
    // Called directly because setting a check box or a choice from code sends no event. It reads
    // the trigger box and the selected type, so both have to be set before.
    OnTriggerInput(none);

    const bool supported =
        cap.capInput50imp || cap.capInputPolarityInverse || cap.capInputHighThreshold || cap.capInputLowThreshold;
    if (!supported) {
        ShowInfoBar(kNotSupported, wxICON_WARNING);
    }
    return supported;
}

// Output counterpart of LoadIOModeTriggerInput, with the voltage list and its check in addition.
// The same order holds: type list and trigger box have to be set before OnTriggerOutput evaluates
// them.
bool IOConfigDialog::LoadIOModeTriggerOutput()
{
    const OutputSide c(this);
    const CommandButtons buttons(this);
    if (!c.Complete() || !buttons.Complete()) {
        LogMissing("LoadIOModeTriggerOutput");
        return false;
    }
    UpdateIOToggleButton(false, false);

    tavorin::IOModeDescriptorOutput output;
    tavorin::IOModeDescriptorTriggerOutput trigger;
    const bool hasTrigger = TakeReceived(PortEntries(), output, trigger);
    const tavorin::IOCapabilityDescriptor cap = CapabilityEntry();
    const bool expert = ExpertMode();

    Gate(c.invert, cap.capOutputPolarityInverse, expert);
    c.invert->SetValue(output.invertPolarity);
    const bool normal =
        cap.capOutput3v3 || cap.capOutput5v || cap.capOutput6v6 || cap.capOutput10v || cap.capOutputNeg10v;
    const bool fifty = cap.capOutput3v350imp || cap.capOutput5v50imp || cap.capOutputNeg5v50imp;
    Gate(c.fiftyOhm, fifty, expert);
    c.fiftyOhm->SetValue(output.enable50OhmImp);

    FillRangeChoice(c.voltage, OutputRanges(cap, output.enable50OhmImp),
                    RangeText(output.lowLevelVoltage, output.highlevelVoltage), expert);
    OnValidateVoltage(static_cast<unsigned>(PortIndex()), c.voltage->GetStringSelection(), output.enable50OhmImp);

    c.type->Clear();
    // Indexed by trigger type like kTriggerOutputTypes: 0 pulse, 1 level, 2 toggle. The loop runs
    // over the names, so a name added there needs its capability added here, at the same position.
    const bool listed[] = {cap.capTriggerOutputPulse, cap.capTriggerOutputLevel, cap.capTriggerOutputToggle};
    for (std::uint32_t type = 0; type < std::size(kTriggerOutputTypes); ++type) {
        // A received type is listed without its capability too: a port that reports type 2 and
        // lacks the toggle capability still gets that item, so SelectType can select it.
        if (listed[type] || (hasTrigger && trigger.triggerType == type)) {
            c.type->Append(kTriggerOutputTypes[type]);
        }
    }
    if (hasTrigger) {
        SelectType(c.type, kTriggerOutputTypes, trigger.triggerType);
    } else if (c.type->GetCount() > 0) {
        c.type->SetSelection(0);
    }

    c.trigger->SetValue(hasTrigger);
    c.startLog->SetValue(trigger.startLogging);
    c.stopLog->SetValue(trigger.stopLogging);
    c.resetFrame->SetValue(trigger.resetFrameCounter);
    ShowValue(c.pulse, wxString::Format("%g", trigger.pulseDuration));
    c.resetStopLog->SetValue(trigger.levelResetStopLogging);
    c.resetGPIO->SetValue(trigger.levelResetGPIOReset);

    buttons.read->Disable();
    // The set commands are offered for a port that reported an output trigger. OnTriggerOutput
    // does not touch these buttons, so ticking the trigger box alone does not turn them on; a load
    // that brings a trigger does.
    buttons.setHigh->Enable(hasTrigger);
    buttons.setLow->Enable(hasTrigger);

    wxCommandEvent none;
    OnTriggerOutput(none);

    const bool supported = cap.capOutputPolarityInverse || normal || fifty;
    if (!supported) {
        ShowInfoBar(kNotSupported, wxICON_WARNING);
    }
    return supported;
}

// ---- Handlers ----

void IOConfigDialog::OnTriggerInput(wxCommandEvent&)
{
    // Derives enabling and visibility of the trigger controls from the trigger box, the selected
    // type and the capabilities. It changes no value, so the loader can call it after filling the
    // page, and ticked actions survive when the trigger box is cleared and set again.
    const InputSide c(this);
    auto* typeLabel = Find<wxStaticText>(this, "ioconfig_input_trigger_type_text");
    auto* actionLabel = Find<wxStaticText>(this, "ioconfig_input_trigger_action_text");
    auto* holdOffLabel = Find<wxStaticText>(this, "ioconfig_input_trigger_holdoff_text");
    // Tests the controls used here instead of calling Complete(), so a missing threshold box does
    // not stop the trigger part.
    if (!AllFound(c.trigger, c.type, c.startLog, c.stopLog, c.resetFrame, c.timestamp, c.holdOff, typeLabel,
                  actionLabel, holdOffLabel)) {
        LogMissing("OnTriggerInput");
        return;
    }
    const tavorin::IOCapabilityDescriptor cap = CapabilityEntry();
    const bool expert = ExpertMode();
    const wxString type = c.type->GetStringSelection();
    // A ticked box counts only with a known type selected. With none selected, as after SelectType
    // met an unknown type, the dependent controls are disabled.
    const bool active = c.trigger->GetValue() && (type == kTriggerInputTypes[0] || type == kTriggerInputTypes[1]);
    const bool typeAvailable = cap.capTriggerInputEdge || cap.capTriggerInputLevel;
    const bool actionAvailable = cap.capTriggerInputStartLog || cap.capTriggerInputStopLog ||
                                 cap.capTriggerInputResetFrameCounter || cap.capTriggerInputSendTimestamp;

    // Enabled by the trigger's state, shown by the capability (always in expert mode).
    const auto set = [expert](wxWindow* control, bool enabled, bool available) {
        // Outside expert mode an unavailable control is hidden. With capTriggerInputHoldOff false,
        // an expert sees the hold-off box but finds it disabled, because its enabling asks for the
        // capability as well.
        control->Enable(enabled);
        control->Show(available || expert);
    };
    set(c.trigger, typeAvailable, typeAvailable);
    set(typeLabel, active, typeAvailable);
    set(c.type, active, typeAvailable);
    set(actionLabel, active && actionAvailable, actionAvailable);
    set(c.startLog, active && cap.capTriggerInputStartLog, cap.capTriggerInputStartLog);
    set(c.stopLog, active && cap.capTriggerInputStopLog, cap.capTriggerInputStopLog);
    set(c.resetFrame, active && cap.capTriggerInputResetFrameCounter, cap.capTriggerInputResetFrameCounter);
    set(c.timestamp, active && cap.capTriggerInputSendTimestamp, cap.capTriggerInputSendTimestamp);
    set(holdOffLabel, active && cap.capTriggerInputHoldOff, cap.capTriggerInputHoldOff);
    set(c.holdOff, active && cap.capTriggerInputHoldOff, cap.capTriggerInputHoldOff);
    // Showing and hiding changes the room the controls need, so the panel around them has to be
    // laid out anew.
    if (c.trigger->GetParent() != nullptr) {
        c.trigger->GetParent()->Layout();
    }
}

// Output counterpart of OnTriggerInput, with controls that depend on the type. With level selected
// the reset boxes are enabled and the pulse box is not; with pulse it is the reverse, and with
// toggle both stay disabled. The action boxes are open to all three types, subject to their
// capabilities.
void IOConfigDialog::OnTriggerOutput(wxCommandEvent&)
{
    const OutputSide c(this);
    auto* typeLabel = Find<wxStaticText>(this, "ioconfig_output_trigger_type_text");
    auto* actionLabel = Find<wxStaticText>(this, "ioconfig_output_trigger_action_text");
    auto* pulseLabel = Find<wxStaticText>(this, "ioconfig_output_trigger_pulse_text");
    auto* resetLabel = Find<wxStaticText>(this, "ioconfig_output_trigger_reset_text");
    if (!AllFound(c.trigger, c.type, c.startLog, c.stopLog, c.resetFrame, c.pulse, c.resetStopLog, c.resetGPIO,
                  typeLabel, actionLabel, pulseLabel, resetLabel)) {
        LogMissing("OnTriggerOutput");
        return;
    }
    const tavorin::IOCapabilityDescriptor cap = CapabilityEntry();
    const bool expert = ExpertMode();
    const bool ticked = c.trigger->GetValue();
    const wxString type = c.type->GetStringSelection();
    const bool active = ticked && (type == kTriggerOutputTypes[0] || type == kTriggerOutputTypes[1] ||
                                   type == kTriggerOutputTypes[2]);
    // Narrower than active: the type also has to be the one the controls belong to. Their
    // visibility hangs on the capability instead, so the pulse box does not vanish when level is
    // chosen.
    const bool pulse = ticked && type == kTriggerOutputTypes[0];
    const bool level = ticked && type == kTriggerOutputTypes[1];
    const bool typeAvailable = cap.capTriggerOutputPulse || cap.capTriggerOutputLevel || cap.capTriggerOutputToggle;
    const bool actionAvailable =
        cap.capTriggerOutputStartLog || cap.capTriggerOutputStopLog || cap.capTriggerOutputResetFrameCounter;

    const auto set = [expert](wxWindow* control, bool enabled, bool available) {
        control->Enable(enabled);
        control->Show(available || expert);
    };
    set(c.trigger, typeAvailable, typeAvailable);
    set(typeLabel, active, typeAvailable);
    set(c.type, active, typeAvailable);
    set(actionLabel, active && actionAvailable, actionAvailable);
    set(c.startLog, active && cap.capTriggerOutputStartLog, cap.capTriggerOutputStartLog);
    set(c.stopLog, active && cap.capTriggerOutputStopLog, cap.capTriggerOutputStopLog);
    set(c.resetFrame, active && cap.capTriggerOutputResetFrameCounter, cap.capTriggerOutputResetFrameCounter);
    set(pulseLabel, pulse, cap.capTriggerOutputPulse);
    set(c.pulse, pulse, cap.capTriggerOutputPulse);
    set(resetLabel, level, cap.capTriggerOutputLevel);
    set(c.resetStopLog, level, cap.capTriggerOutputLevel);
    set(c.resetGPIO, level, cap.capTriggerOutputLevel);
    if (c.trigger->GetParent() != nullptr) {
        c.trigger->GetParent()->Layout();
    }
}

void IOConfigDialog::OnTriggerVoltageSelect(wxCommandEvent&)
{
    ValidateSideVoltage("ioconfig_output_50ohm_imp", "ioconfig_output_voltage", "OnTriggerVoltageSelect");
}

void IOConfigDialog::OnTriggerImpedanceEnable(wxCommandEvent&)
{
    EnableSideImpedance("ioconfig_output_50ohm_imp", "ioconfig_output_voltage", "OnTriggerImpedanceEnable");
}

// ---- Builders ----

IOConfigDialog::Settings IOConfigDialog::GetIOModeTrigger()
{
    auto* side = Find<wxRadioBox>(this, "ioconfig_trigger_in_out");
    if (side == nullptr) {
        LogMissing("GetIOModeTrigger");
        return nullptr;
    }
    // Has to choose the same way as LoadIOModeTrigger, or the controls read would not be the ones
    // that were filled.
    return side->GetSelection() == 0 ? GetIOModeTriggerInput() : GetIOModeTriggerOutput();
}

// Builds the configuration for an input. Problems are gathered and shown together, so the user can
// mend them in one go; null stands for a missing control or a failed check, and the caller then
// has nothing to send.
IOConfigDialog::Settings IOConfigDialog::GetIOModeTriggerInput()
{
    const InputSide c(this);
    if (!c.Complete()) {
        LogMissing("GetIOModeTriggerInput");
        return nullptr;
    }
    wxString errors;
    auto input = std::make_shared<tavorin::IOModeDescriptorInput>();
    input->enable50OhmImp = c.fiftyOhm->GetValue();
    input->invertPolarity = c.invert->GetValue();
    input->setLowLevelThreshold = c.lowEnable->GetValue();
    input->setHighLevelThreshold = c.highEnable->GetValue();
    // Checked whatever the enable boxes say: the node receives both values.
    CheckThreshold(c.low, input->lowLevelThreshold, "Invalid low threshold.", errors);
    CheckThreshold(c.high, input->highLevelThreshold, "Invalid high threshold.", errors);

    auto port = std::make_shared<tavorin::IOConfigurationDescriptorSpecific>(static_cast<std::uint8_t>(PortIndex()));
    // The input descriptor goes in first and a trigger after it. TakeReceived tells them apart by
    // class, so reading them back does not depend on this order.
    port->modeDescriptors.push_back(input);
    // A clear box leaves the trigger descriptor out altogether, which is what the loader reads as
    // no trigger. The hold-off text is then not checked, so a bad one does not block a plain
    // input.
    if (c.trigger->GetValue()) {
        auto trigger = std::make_shared<tavorin::IOModeDescriptorTriggerInput>();
        trigger->triggerType = SelectedType(c.type, kTriggerInputTypes, 0);
        trigger->startLogging = c.startLog->GetValue();
        trigger->stopLogging = c.stopLog->GetValue();
        trigger->resetFrameCounter = c.resetFrame->GetValue();
        trigger->sendTimestampMessage = c.timestamp->GetValue();
        double holdOff = 0.0;
        const bool holdOffPasses = c.holdOff->GetValue().ToCDouble(&holdOff);
        // Called for both outcomes, so that a mark from an earlier attempt can go once the text
        // reads as a number.
        MarkField(c.holdOff, holdOffPasses);
        if (!holdOffPasses) {
            errors += "Invalid hold-off time.\n";
        }
        trigger->holdOffTime = static_cast<float>(holdOff);
        port->modeDescriptors.push_back(trigger);
    }
    Refresh();
    if (!errors.empty()) {
        ShowInfoBar(errors, wxICON_ERROR);
        return nullptr;
    }
    wxCommandEvent none;
    OnHideInfoBar(none);
    // An input sends its port entry alone; unlike an output it puts no demand on the shared
    // supply.
    auto configuration = std::make_shared<tavorin::IOConfiguration>();
    configuration->descriptors.push_back(port);
    return configuration;
}

// Builds the configuration for an output: the port's entry and the gateway entry that goes with
// its range. Errors are gathered as in GetIOModeTriggerInput and end in null.
IOConfigDialog::Settings IOConfigDialog::GetIOModeTriggerOutput()
{
    const OutputSide c(this);
    if (!c.Complete()) {
        LogMissing("GetIOModeTriggerOutput");
        return nullptr;
    }
    wxString errors;
    auto output = std::make_shared<tavorin::IOModeDescriptorOutput>();
    output->enable50OhmImp = c.fiftyOhm->GetValue();
    output->invertPolarity = c.invert->GetValue();
    const wxString range = c.voltage->GetStringSelection();
    // A text without two levels (an emptied list) must not reach the node.
    if (!ParseRange(range, output->lowLevelVoltage, output->highlevelVoltage)) {
        errors += "Invalid output voltage.\n";
    }
    // Both levels are marked as set, since the page offers whole ranges and no single level.
    output->setLowLevelVoltage = true;
    output->setHighLevelVoltage = true;
    // The check returns nothing and adds nothing to errors, so a range that disturbs another
    // output does not end in null here.
    OnValidateVoltage(static_cast<unsigned>(PortIndex()), range, output->enable50OhmImp);

    auto port = std::make_shared<tavorin::IOConfigurationDescriptorSpecific>(static_cast<std::uint8_t>(PortIndex()));
    port->modeDescriptors.push_back(output);
    if (c.trigger->GetValue()) {
        auto trigger = std::make_shared<tavorin::IOModeDescriptorTriggerOutput>();
        // Falls back to 1, the level trigger, where the input side falls back to 0. The value also
        // decides which of the branches below applies.
        trigger->triggerType = SelectedType(c.type, kTriggerOutputTypes, 1);
        trigger->startLogging = c.startLog->GetValue();
        trigger->stopLogging = c.stopLog->GetValue();
        trigger->resetFrameCounter = c.resetFrame->GetValue();
        // Pulse takes a duration and level the two resets; toggle takes neither. Fields that
        // belong to another type keep their defaults, and the pulse text is checked for pulse
        // alone, so with level selected a bad duration does not stop the sending.
        if (trigger->triggerType == 0) {
            double pulse = 0.0;
            const bool pulsePasses = c.pulse->GetValue().ToCDouble(&pulse);
            MarkField(c.pulse, pulsePasses);
            if (!pulsePasses) {
                errors += "Invalid pulse duration.\n";
            }
            trigger->pulseDuration = static_cast<float>(pulse);
        } else if (trigger->triggerType == 1) {
            trigger->levelResetStopLogging = c.resetStopLog->GetValue();
            trigger->levelResetGPIOReset = c.resetGPIO->GetValue();
        }
        port->modeDescriptors.push_back(trigger);
    }

    Refresh();
    if (!errors.empty()) {
        ShowInfoBar(errors, wxICON_ERROR);
        return nullptr;
    }
    wxCommandEvent none;
    OnHideInfoBar(none);
    auto configuration = std::make_shared<tavorin::IOConfiguration>();
    configuration->descriptors.push_back(port);
    // The outputs of a node share one supply: this port's range decides it.
    configuration->descriptors.push_back(GatewayEntryFor(*output));
    return configuration;
}
