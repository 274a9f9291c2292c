// The IO port dialog's Trigger page: a digital input with an optional edge
// or level trigger, or a digital output with an optional pulse, level or
// toggle trigger. Loaders fill a side from the received entries and the
// capability entry, handlers enable and show its controls, and builders
// check the controls and return the configuration to send.
#include <memory>

#include <wx/bookctrl.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/radiobox.h>
#include <wx/stattext.h>

#include "wx/devices/IOConfigDialog.h"
#include "wx/devices/IOConfigPageKit.h"
#include "wx/frame/TavorinStudio.h"

using namespace ioconfig;

namespace {

// What the two trigger sides share; `prefix` starts their layout names.
struct TriggerControls {
    wxCheckBox* trigger;
    wxChoice* type;
    wxCheckBox* startLog;
    wxCheckBox* stopLog;
    wxCheckBox* resetFrame;

    // A layout name is the prefix plus a fixed tail, so "ioconfig_input_" leads to
    // "ioconfig_input_trigger_type". The reset-frame box gets its tail as an argument because the
    // sides differ there: "trigger_action_resetframe" for the input, "trigger_resetframe" for the
    // output.
    TriggerControls(const wxWindow* dialog, const wxString& prefix, const wxString& resetFrameName)
        : trigger(Find<wxCheckBox>(dialog, prefix + "trigger_enable")),
          type(Find<wxChoice>(dialog, prefix + "trigger_type")),
          startLog(Find<wxCheckBox>(dialog, prefix + "trigger_action_startlog")),
          stopLog(Find<wxCheckBox>(dialog, prefix + "trigger_action_stoplog")),
          resetFrame(Find<wxCheckBox>(dialog, prefix + resetFrameName))
    {
    }
    bool Complete() const { return AllFound(trigger, type, startLog, stopLog, resetFrame); }
};

// The input side's controls, looked up by name again in each loader, handler and builder that
// needs them. It holds plain pointers and deletes nothing, so it is meant as a local that lives no
// longer than the call.
struct InputSide {
    InputControls port;
    TriggerControls actions;
    wxCheckBox* timestamp;
    wxComboBox* holdOff;

    explicit InputSide(const wxWindow* dialog)
        : port(dialog, "ioconfig_input_"),
          actions(dialog, "ioconfig_input_", "trigger_action_resetframe"),
          timestamp(Find<wxCheckBox>(dialog, "ioconfig_input_trigger_action_sendtimestamp")),
          holdOff(Find<wxComboBox>(dialog, "ioconfig_input_trigger_holdoff"))
    {
    }
    // The loader and the builder require this full check because they also use the port controls.
    // OnTriggerInput tests just the trigger part, since it does not touch `port`.
    bool Complete() const { return port.Complete() && actions.Complete() && AllFound(timestamp, holdOff); }
};

// The output side's controls, used in the same short-lived way as InputSide. The pulse box matters
// to trigger type 0 and the two reset boxes to type 1; type 2 has no controls of its own.
struct OutputSide {
    OutputControls port;
    TriggerControls actions;
    wxComboBox* pulse;
    wxCheckBox* resetStopLog;
    wxCheckBox* resetGPIO;

    explicit OutputSide(const wxWindow* dialog)
        : port(dialog, "ioconfig_output_"),
          actions(dialog, "ioconfig_output_", "trigger_resetframe"),
          pulse(Find<wxComboBox>(dialog, "ioconfig_output_trigger_pulse")),
          resetStopLog(Find<wxCheckBox>(dialog, "ioconfig_output_trigger_reset_stoplog")),
          resetGPIO(Find<wxCheckBox>(dialog, "ioconfig_output_trigger_reset_gpioreset"))
    {
    }
    bool Complete() const
    {
        return port.Complete() && actions.Complete() && AllFound(pulse, resetStopLog, resetGPIO);
    }
};

// The direct command buttons of both sides. They are looked up together because loading one side
// must also switch off the buttons of the other.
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
    // Stays false when the loop finds no trigger descriptor. The caller's `trigger` then keeps its
    // default values, which the loaders still show in the controls.
    bool hasTrigger = false;
    for (const auto* entry : entries) {
        for (const auto& mode : entry->modeDescriptors) {
            if (const auto* received = As<Side>(mode)) {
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
    // The type comes from a received descriptor and may lie past the table, so it is checked
    // before it is used as an index. Selecting nothing leaves an empty selection text, which the
    // handlers treat as an inactive trigger.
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
    // The selection is matched by text, not by position, because the choice lists just the types
    // on offer. If an input port offers level alone, that item sits at position 0 in the choice,
    // yet the result is 1, its index in the table.
    const wxString text = choice->GetStringSelection();
    for (std::size_t index = 0; index < Count; ++index) {
        if (text == names[index]) {
            return static_cast<std::uint32_t>(index);
        }
    }
    return fallback;
}

// Lists the types the port offers, and a received one even when the port
// no longer claims it, then fills the actions from the received trigger.
template <class Trigger, std::size_t Count>
void ShowTrigger(const TriggerControls& c, const wxString (&names)[Count], const bool (&offered)[Count],
                 bool hasTrigger, const Trigger& trigger)
{
    // `offered` must follow the order of `names`. Both share Count, so a capability list of
    // another length than the name table does not compile, but a swapped order would go unnoticed.
    c.type->Clear();
    for (std::uint32_t type = 0; type < Count; ++type) {
        if (offered[type] || (hasTrigger && trigger.triggerType == type)) {
            c.type->Append(names[type]);
        }
    }
    // Clearing the choice also dropped its selection, so one is set again here: the received type,
    // or else the first type on offer. With no trigger received and nothing offered, the list
    // stays empty and unselected.
    if (hasTrigger) {
        SelectType(c.type, names, trigger.triggerType);
    } else if (c.type->GetCount() > 0) {
        c.type->SetSelection(0);
    }
    c.trigger->SetValue(hasTrigger);
    c.startLog->SetValue(trigger.startLogging);
    c.stopLog->SetValue(trigger.stopLogging);
    c.resetFrame->SetValue(trigger.resetFrameCounter);
}

// Builds a trigger from the controls both sides share; the caller adds the fields of its own side.
// The action boxes are read even when hidden or disabled, so a received flag that the port does
// not offer is sent back as ShowTrigger set it.
template <class Trigger, std::size_t Count>
std::shared_ptr<Trigger> ReadTrigger(const TriggerControls& c, const wxString (&names)[Count], std::uint32_t fallback)
{
    auto trigger = std::make_shared<Trigger>();
    trigger->triggerType = SelectedType(c.type, names, fallback);
    trigger->startLogging = c.startLog->GetValue();
    trigger->stopLogging = c.stopLog->GetValue();
    trigger->resetFrameCounter = c.resetFrame->GetValue();
    return trigger;
}

// What the port offers of a side's trigger.
struct TriggerOffer {
    bool types;
    bool actions;
    bool startLog;
    bool stopLog;
    bool resetFrame;
};

// Enables the shared trigger controls by the trigger's state and shows them
// by the offer (always in expert mode).
void RevealTrigger(const TriggerControls& c, wxWindow* typeLabel, wxWindow* actionLabel, bool active,
                   const TriggerOffer& offer, bool expert)
{
    // The enable box depends on the offer and not on `active`. Tied to `active`, it would be
    // disabled as soon as it was cleared and could not be ticked again.
    Reveal(c.trigger, offer.types, offer.types, expert);
    Reveal(typeLabel, active, offer.types, expert);
    Reveal(c.type, active, offer.types, expert);
    // `offer.actions` covers the action group as a whole, so the label stays as long as one action
    // is offered, even if the boxes below it are hidden one by one.
    Reveal(actionLabel, active && offer.actions, offer.actions, expert);
    Reveal(c.startLog, active && offer.startLog, offer.startLog, expert);
    Reveal(c.stopLog, active && offer.stopLog, offer.stopLog, expert);
    Reveal(c.resetFrame, active && offer.resetFrame, offer.resetFrame, expert);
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
    // The reload goes through LoadIOModeTrigger, which reads the radio box again and so fills the
    // side that is selected at that moment. Its result is not used here.
    ReloadKeepingSide(side, book, [this] { LoadIOModeTrigger(); });
}

bool IOConfigDialog::LoadIOModeTrigger()
{
    auto* side = Find<wxRadioBox>(this, "ioconfig_trigger_in_out");
    if (side == nullptr) {
        LogMissing("LoadIOModeTrigger");
        return false;
    }
    // Selection 0 is the input side; any other value, including no selection, leads to the output
    // side. GetIOModeTrigger makes the same choice, and the two must agree so that the side shown
    // is the side sent.
    return side->GetSelection() == 0 ? LoadIOModeTriggerInput() : LoadIOModeTriggerOutput();
}

// Fills the input side in a fixed order: descriptors and capabilities first, then the control
// values, then the handler that enables controls from those values. Returns false when a control
// is missing or when none of the tested input capabilities is present.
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

    ShowInput(c.port, input, cap, expert);
    // The position is the trigger type: 0 is edge, 1 is level. It has to match kTriggerInputTypes,
    // since ShowTrigger pairs the two lists by index.
    const bool offered[] = {cap.capTriggerInputEdge, cap.capTriggerInputLevel};
    ShowTrigger(c.actions, kTriggerInputTypes, offered, hasTrigger, trigger);
    c.timestamp->SetValue(trigger.sendTimestampMessage);
    ShowValue(c.holdOff, wxString::Format("%g", trigger.holdOffTime));

    buttons.read->Enable();
    buttons.setHigh->Disable();
    buttons.setLow->Disable();

    // Setting a check box or a choice from code sends no event, so the handler is called directly.
    // It ignores its event argument, and it must run after the values are set because it reads the
    // tick and the selected type back from the controls.
    wxCommandEvent none;
    OnTriggerInput(none);

    const bool supported =
        cap.capInput50imp || cap.capInputPolarityInverse || cap.capInputHighThreshold || cap.capInputLowThreshold;
    // The controls are filled by now, so an unsupported port still shows its values; the warning
    // and the false result come on top of that.
    if (!supported) {
        ShowInfoBar(kNotSupported, wxICON_WARNING);
    }
    return supported;
}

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

    ShowOutput(c.port, output, cap, expert);
    // Type order again: 0 pulse, 1 level, 2 toggle. OnTriggerOutput and GetIOModeTriggerOutput
    // rely on the same numbers.
    const bool offered[] = {cap.capTriggerOutputPulse, cap.capTriggerOutputLevel, cap.capTriggerOutputToggle};
    ShowTrigger(c.actions, kTriggerOutputTypes, offered, hasTrigger, trigger);
    ShowValue(c.pulse, wxString::Format("%g", trigger.pulseDuration));
    c.resetStopLog->SetValue(trigger.levelResetStopLogging);
    c.resetGPIO->SetValue(trigger.levelResetGPIOReset);

    buttons.read->Disable();
    // These two follow the received trigger, not the check box. Ticking the trigger box does not
    // enable them; that takes another load with a trigger among the port's entries.
    buttons.setHigh->Enable(hasTrigger);
    buttons.setLow->Enable(hasTrigger);

    wxCommandEvent none;
    OnTriggerOutput(none);

    const bool supported = cap.capOutputPolarityInverse || OffersPlainOutput(cap) || OffersFiftyOhmOutput(cap);
    if (!supported) {
        ShowInfoBar(kNotSupported, wxICON_WARNING);
    }
    return supported;
}

// ---- Handlers ----

void IOConfigDialog::OnTriggerInput(wxCommandEvent&)
{
    const InputSide c(this);
    auto* typeLabel = Find<wxStaticText>(this, "ioconfig_input_trigger_type_text");
    auto* actionLabel = Find<wxStaticText>(this, "ioconfig_input_trigger_action_text");
    auto* holdOffLabel = Find<wxStaticText>(this, "ioconfig_input_trigger_holdoff_text");
    if (!c.actions.Complete() || !AllFound(c.timestamp, c.holdOff, typeLabel, actionLabel, holdOffLabel)) {
        LogMissing("OnTriggerInput");
        return;
    }
    const tavorin::IOCapabilityDescriptor cap = CapabilityEntry();
    const bool expert = ExpertMode();
    const wxString type = c.actions.type->GetStringSelection();
    // A ticked box is not enough: a known type must be selected as well. With an empty choice, or
    // after an unknown received type, the trigger stays ticked while its detail controls are
    // disabled.
    const bool active =
        c.actions.trigger->GetValue() && (type == kTriggerInputTypes[0] || type == kTriggerInputTypes[1]);
    const TriggerOffer offer{cap.capTriggerInputEdge || cap.capTriggerInputLevel,
                             cap.capTriggerInputStartLog || cap.capTriggerInputStopLog ||
                                 cap.capTriggerInputResetFrameCounter || cap.capTriggerInputSendTimestamp,
                             cap.capTriggerInputStartLog, cap.capTriggerInputStopLog,
                             cap.capTriggerInputResetFrameCounter};

    RevealTrigger(c.actions, typeLabel, actionLabel, active, offer, expert);
    Reveal(c.timestamp, active && cap.capTriggerInputSendTimestamp, cap.capTriggerInputSendTimestamp, expert);
    Reveal(holdOffLabel, active && cap.capTriggerInputHoldOff, cap.capTriggerInputHoldOff, expert);
    Reveal(c.holdOff, active && cap.capTriggerInputHoldOff, cap.capTriggerInputHoldOff, expert);
    // Showing or hiding controls does not move their neighbours by itself, so the parent has to
    // lay them out again.
    if (c.actions.trigger->GetParent() != nullptr) {
        c.actions.trigger->GetParent()->Layout();
    }
}

void IOConfigDialog::OnTriggerOutput(wxCommandEvent&)
{
    const OutputSide c(this);
    auto* typeLabel = Find<wxStaticText>(this, "ioconfig_output_trigger_type_text");
    auto* actionLabel = Find<wxStaticText>(this, "ioconfig_output_trigger_action_text");
    auto* pulseLabel = Find<wxStaticText>(this, "ioconfig_output_trigger_pulse_text");
    auto* resetLabel = Find<wxStaticText>(this, "ioconfig_output_trigger_reset_text");
    if (!c.actions.Complete() ||
        !AllFound(c.pulse, c.resetStopLog, c.resetGPIO, typeLabel, actionLabel, pulseLabel, resetLabel)) {
        LogMissing("OnTriggerOutput");
        return;
    }
    const tavorin::IOCapabilityDescriptor cap = CapabilityEntry();
    const bool expert = ExpertMode();
    const bool ticked = c.actions.trigger->GetValue();
    const wxString type = c.actions.type->GetStringSelection();
    const bool active = ticked && (type == kTriggerOutputTypes[0] || type == kTriggerOutputTypes[1] ||
                                   type == kTriggerOutputTypes[2]);
    // The detail controls follow one type each. With level selected, `pulse` is false and `level`
    // true, so the pulse box is disabled and the reset boxes enabled; with toggle both are false,
    // while `active` keeps the shared actions enabled.
    const bool pulse = ticked && type == kTriggerOutputTypes[0];
    const bool level = ticked && type == kTriggerOutputTypes[1];
    const TriggerOffer offer{
        cap.capTriggerOutputPulse || cap.capTriggerOutputLevel || cap.capTriggerOutputToggle,
        cap.capTriggerOutputStartLog || cap.capTriggerOutputStopLog || cap.capTriggerOutputResetFrameCounter,
        cap.capTriggerOutputStartLog, cap.capTriggerOutputStopLog, cap.capTriggerOutputResetFrameCounter};

    RevealTrigger(c.actions, typeLabel, actionLabel, active, offer, expert);
    Reveal(pulseLabel, pulse, cap.capTriggerOutputPulse, expert);
    Reveal(c.pulse, pulse, cap.capTriggerOutputPulse, expert);
    Reveal(resetLabel, level, cap.capTriggerOutputLevel, expert);
    Reveal(c.resetStopLog, level, cap.capTriggerOutputLevel, expert);
    Reveal(c.resetGPIO, level, cap.capTriggerOutputLevel, expert);
    if (c.actions.trigger->GetParent() != nullptr) {
        c.actions.trigger->GetParent()->Layout();
    }
}

void IOConfigDialog::OnTriggerVoltageSelect(wxCommandEvent&)
{
    // Just the output side has a voltage and a 50 ohm control, so this handler and the next pass
    // the output names. The last argument names the caller.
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
    return side->GetSelection() == 0 ? GetIOModeTriggerInput() : GetIOModeTriggerOutput();
}

// Builds one port entry that holds the input descriptor and, if the box is ticked, a trigger
// descriptor after it. Problems are gathered in `errors` and handed to Conclude at the end, so one
// pass can mark several bad fields. Returns null when a control is missing.
IOConfigDialog::Settings IOConfigDialog::GetIOModeTriggerInput()
{
    const InputSide c(this);
    if (!c.Complete()) {
        LogMissing("GetIOModeTriggerInput");
        return nullptr;
    }
    wxString errors;
    auto input = ReadInput(c.port, errors);
    auto port = std::make_shared<tavorin::IOConfigurationDescriptorSpecific>(static_cast<std::uint8_t>(PortIndex()));
    port->modeDescriptors.push_back(input);
    if (c.actions.trigger->GetValue()) {
        // Type 0, edge, is used when the selected text matches no table entry, for instance when
        // nothing is selected.
        auto trigger = ReadTrigger<tavorin::IOModeDescriptorTriggerInput>(c.actions, kTriggerInputTypes, 0);
        trigger->sendTimestampMessage = c.timestamp->GetValue();
        double holdOff = 0.0;
        // ToCDouble expects a decimal point whatever the locale is, and the whole text must be a
        // number: "0.5" passes, while "0,5" or an empty box fails. `holdOff` starts at 0 so that
        // it has a defined value after a failure too.
        const bool holdOffPasses = c.holdOff->GetValue().ToCDouble(&holdOff);
        // Called on success as well as on failure, so that the field's mark follows the latest
        // check.
        MarkField(c.holdOff, holdOffPasses);
        if (!holdOffPasses) {
            errors += "Invalid hold-off time.\n";
        }
        trigger->holdOffTime = static_cast<float>(holdOff);
        port->modeDescriptors.push_back(trigger);
    }
    return Conclude(errors, port, nullptr);
}

IOConfigDialog::Settings IOConfigDialog::GetIOModeTriggerOutput()
{
    const OutputSide c(this);
    if (!c.Complete()) {
        LogMissing("GetIOModeTriggerOutput");
        return nullptr;
    }
    wxString errors;
    auto output = ReadOutput(c.port, errors);
    auto port = std::make_shared<tavorin::IOConfigurationDescriptorSpecific>(static_cast<std::uint8_t>(PortIndex()));
    port->modeDescriptors.push_back(output);
    if (c.actions.trigger->GetValue()) {
        // The fallback here is 1, level, unlike the 0 on the input side. With no type selected,
        // the level branch below therefore reads the two reset boxes.
        auto trigger = ReadTrigger<tavorin::IOModeDescriptorTriggerOutput>(c.actions, kTriggerOutputTypes, 1);
        // Just the fields of the chosen type are read; the others keep the descriptor's defaults.
        // Unreadable text in the pulse box thus raises no error while level or toggle is selected.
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
    // The raw pointer stays valid during the call because `output` is still held here.
    return Conclude(errors, port, output.get());
}
