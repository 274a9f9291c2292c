// The IO port dialog's Sync page: a port that receives a synchronisation
// signal (input thresholds) or produces one (an output range), with its
// frequency and phase shift; and the checks of an output range against the
// node's other outputs, which share one supply.
#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>

#include <wx/bookctrl.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/radiobox.h>

#include "wx/devices/IOConfigDialog.h"
#include "wx/devices/IOConfigPageKit.h"
#include "wx/frame/TavorinStudio.h"

using namespace ioconfig;

namespace {

// Moves a port's sync settings between the received configuration and the page, and checks output
// ranges against the other ports. LoadIOModeSync fills both sides from the received descriptors;
// GetIOModeSync reads back the chosen side, gathers every error and lets Conclude either show them
// or build the configuration to send. Output controls go through ShowOutput and ReadOutput, which
// both end in OnValidateVoltage. That check warns in the info bar and adds nothing to the error
// text, so only parse and limit failures stop a send.
constexpr wchar_t kOhm = 0x03A9;

// The page's controls, looked up by name each time one is built. The pointers belong to the dialog
// and any of them may be null, so Complete has to pass before one is used.
struct SyncControls {
    wxRadioBox* side;
    InputControls in;
    wxComboBox* inFrequency;
    wxComboBox* inPhase;
    OutputControls out;
    wxComboBox* outFrequency;
    wxComboBox* outPhase;

    explicit SyncControls(const wxWindow* dialog)
        : side(Find<wxRadioBox>(dialog, "ioconfig_sync_in_out")),
          in(dialog, "ioconfig_sync_in_"),
          inFrequency(Find<wxComboBox>(dialog, "ioconfig_sync_in_freq")),
          inPhase(Find<wxComboBox>(dialog, "ioconfig_sync_in_phaseshift")),
          out(dialog, "ioconfig_sync_out_"),
          outFrequency(Find<wxComboBox>(dialog, "ioconfig_sync_out_freq")),
          outPhase(Find<wxComboBox>(dialog, "ioconfig_sync_out_phaseshift"))
    {
    }
    // True only when both sides were found entirely, even though a single side is read, so a
    // damaged layout is caught whichever side is chosen.
    bool Complete() const
    {
        return side != nullptr && in.Complete() && AllFound(inFrequency, inPhase) && out.Complete() &&
               AllFound(outFrequency, outPhase);
    }
};

// True when the port has a descriptor of the mode; empty pointers are passed over.
bool Holds(const tavorin::IOConfigurationDescriptorSpecific& port, tavorin::IOModeID mode)
{
    for (const auto& descriptor : port.modeDescriptors) {
        if (descriptor && descriptor->GetModeID() == mode) {
            return true;
        }
    }
    return false;
}

}  // namespace

void IOConfigDialog::OnSyncInputOutput(wxCommandEvent&)
{
    // Switching sides reloads the page, so unsent edits give way to the received values. If an
    // output was received and the user clicks input, the loader selects 1 and ReloadKeepingSide
    // puts the radio box and book back to 0.
    auto* side = Find<wxRadioBox>(this, "ioconfig_sync_in_out");
    auto* book = Find<wxBookCtrlBase>(this, "ioconfig_sync_in_out_book");
    if (side == nullptr || book == nullptr) {
        LogMissing("OnSyncInputOutput");
        return;
    }
    // The loader selects the received side; the user's stays.
    ReloadKeepingSide(side, book, [this] { LoadIOModeSync(); });
}

bool IOConfigDialog::LoadIOModeSync()
{
    // Fills the page from the received port and tells whether the port supports sync at all.
    // Without received descriptors the default-constructed ones are shown, on the output side.
    const SyncControls c(this);
    auto* book = Find<wxBookCtrlBase>(this, "ioconfig_sync_in_out_book");
    if (!c.Complete() || book == nullptr) {
        LogMissing("LoadIOModeSync");
        return false;
    }
    tavorin::IOModeDescriptorInput input;
    tavorin::IOModeDescriptorOutput output;
    tavorin::IOModeDescriptorSync sync;
    bool inputSide = false;
    // Later descriptors override earlier ones, so the last input or output descriptor decides both
    // the values and the side shown.
    for (const auto* entry : PortEntries()) {
        for (const auto& mode : entry->modeDescriptors) {
            if (const auto* receivedInput = As<tavorin::IOModeDescriptorInput>(mode)) {
                input = *receivedInput;
                inputSide = true;
            } else if (const auto* receivedOutput = As<tavorin::IOModeDescriptorOutput>(mode)) {
                output = *receivedOutput;
                inputSide = false;
            } else if (const auto* receivedSync = As<tavorin::IOModeDescriptorSync>(mode)) {
                sync.syncFreq = receivedSync->syncFreq;
                sync.phaseShift = receivedSync->phaseShift;
            }
        }
    }
    const tavorin::IOCapabilityDescriptor cap = CapabilityEntry();
    const bool expert = ExpertMode();

    // The radio box and the book use the same numbers, 0 for input and 1 for output; the book is
    // left alone if it lacks that page.
    c.side->SetSelection(inputSide ? 0 : 1);
    if (static_cast<std::size_t>(c.side->GetSelection()) < book->GetPageCount()) {
        book->SetSelection(static_cast<std::size_t>(c.side->GetSelection()));
    }

    ShowInput(c.in, input, cap, expert);
    ShowOutput(c.out, output, cap, expert);

    // The %g format drops trailing zeros and keeps six significant digits: 10.0 becomes "10" and
    // 1234.5678 becomes "1234.57". The short form lets ShowValue match a list item instead of
    // appending a second spelling.
    const wxString frequency = wxString::Format("%g", sync.syncFreq);
    const wxString phase = wxString::Format("%g", sync.phaseShift);
    // Both sides receive the same frequency and phase, but each is gated by the capability of its
    // own direction.
    ShowValue(c.inFrequency, frequency);
    Gate(c.inFrequency, cap.capSyncInput, expert);
    ShowValue(c.outFrequency, frequency);
    Gate(c.outFrequency, cap.capSyncOutput, expert);
    ShowValue(c.inPhase, phase);
    Gate(c.inPhase, cap.capSyncInput, expert);
    ShowValue(c.outPhase, phase);
    Gate(c.outPhase, cap.capSyncOutput, expert);

    // Input capability is enough by itself; output capability also needs at least one range to
    // drive. The notice comes after ShowOutput, whose voltage check may replace or hide the info
    // bar.
    const bool supported =
        cap.capSyncInput || (cap.capSyncOutput && (OffersPlainOutput(cap) || OffersFiftyOhmOutput(cap)));
    if (!supported) {
        ShowInfoBar(kNotSupported, wxICON_WARNING);
    }
    return supported;
}

IOConfigDialog::Settings IOConfigDialog::GetIOModeSync()
{
    // Reads the chosen side into a new port entry. Checks carry on after a failure, so that one
    // attempt reports all rejected fields together; the result is null if there was any.
    const SyncControls c(this);
    if (!c.Complete()) {
        LogMissing("GetIOModeSync");
        return nullptr;
    }
    wxString errors;
    const int portIndex = PortIndex();
    const bool inputSide = c.side->GetSelection() == 0;
    auto port = std::make_shared<tavorin::IOConfigurationDescriptorSpecific>(static_cast<std::uint8_t>(portIndex));
    // Stays null on the input side, which later tells Conclude to leave out the gateway entry.
    std::shared_ptr<tavorin::IOModeDescriptorOutput> output;
    if (inputSide) {
        port->modeDescriptors.push_back(ReadInput(c.in, errors));
    } else {
        output = ReadOutput(c.out, errors);
        port->modeDescriptors.push_back(output);
    }

    auto sync = std::make_shared<tavorin::IOModeDescriptorSync>();
    wxComboBox* frequencyBox = inputSide ? c.inFrequency : c.outFrequency;
    wxComboBox* phaseBox = inputSide ? c.inPhase : c.outPhase;
    double frequency = 0.0;
    // The frequency must be above 0 and at most 2000: "0" and "2000.5" fail, "2000" passes.
    const bool frequencyPasses =
        frequencyBox->GetValue().ToCDouble(&frequency) && frequency > 0.0 && frequency <= 2000.0;
    MarkField(frequencyBox, frequencyPasses);
    if (!frequencyPasses) {
        errors += "Invalid sync frequency.\n";
    }
    sync->syncFreq = static_cast<float>(frequency);
    // The phase may have either sign, but its magnitude must stay below one period. At a frequency
    // of 10 the period is 0.1, so 0.05 and -0.05 pass while 0.1 is rejected.
    double phase = 0.0;
    if (!phaseBox->GetValue().ToCDouble(&phase)) {
        MarkField(phaseBox, false);
        errors += "Invalid phase shift.\n";
    } else {
        MarkField(phaseBox, true);
        // Checked even after a failed frequency: nothing is sent then anyway.
        if (std::fabs(phase) >= 1.0 / frequency) {
            errors += "Phase shift should be smaller than sync period.\n";
        }
    }
    sync->phaseShift = static_cast<float>(phase);

    // Only one port of the node may be a sync input. The port being edited is skipped, so sending
    // its own sync input again is accepted.
    if (inputSide) {
        if (const tavorin::IOConfiguration* received = ReceivedConfiguration()) {
            for (const auto& entry : received->descriptors) {
                const auto* other = dynamic_cast<const tavorin::IOConfigurationDescriptorSpecific*>(entry.get());
                if (other != nullptr && static_cast<int>(other->ioID) != portIndex &&
                    Holds(*other, tavorin::IOModeID::Sync) && Holds(*other, tavorin::IOModeID::Input)) {
                    // One conflicting port is enough; leaving the loop keeps the line from being
                    // added twice.
                    errors += "Only 1 input can be configured as Sync Input.\n";
                    break;
                }
            }
        }
    }
    // Last, so that a port sent as Sync reads back as Sync.
    port->modeDescriptors.push_back(sync);
    // The raw pointer is valid during the call because `output` still shares ownership of the
    // descriptor that was added to the port.
    return Conclude(errors, port, output.get());
}

void IOConfigDialog::OnSyncVoltageSelect(wxCommandEvent&)
{
    ValidateSideVoltage("ioconfig_sync_out_50ohm_imp", "ioconfig_sync_out_voltage", "OnSyncVoltageSelect");
}

void IOConfigDialog::OnSyncImpedanceEnable(wxCommandEvent&)
{
    EnableSideImpedance("ioconfig_sync_out_50ohm_imp", "ioconfig_sync_out_voltage", "OnSyncImpedanceEnable");
}

void IOConfigDialog::ValidateSideVoltage(const char* fiftyOhmName, const char* voltageName, const char* operation)
{
    // Finds a side's two output controls by name and checks their current values; `operation` is
    // used only to log a missing control.
    auto* fiftyOhm = Find<wxCheckBox>(this, fiftyOhmName);
    auto* voltage = Find<wxChoice>(this, voltageName);
    if (fiftyOhm == nullptr || voltage == nullptr) {
        LogMissing(operation);
        return;
    }
    OnValidateVoltage(static_cast<unsigned>(PortIndex()), voltage->GetStringSelection(), fiftyOhm->GetValue());
}

void IOConfigDialog::EnableSideImpedance(const char* fiftyOhmName, const char* voltageName, const char* operation)
{
    // Counterpart of ValidateSideVoltage for the termination box: the choice is passed on as a
    // control, since its list has to be rebuilt.
    auto* fiftyOhm = Find<wxCheckBox>(this, fiftyOhmName);
    auto* voltage = Find<wxChoice>(this, voltageName);
    if (fiftyOhm == nullptr || voltage == nullptr) {
        LogMissing(operation);
        return;
    }
    OnImpedanceEnable(fiftyOhm->GetValue(), voltage);
}

void IOConfigDialog::ShowOutput(const OutputControls& controls, const tavorin::IOModeDescriptorOutput& output,
                                const tavorin::IOCapabilityDescriptor& capability, bool expert)
{
    // Shows the received output even where the capability lacks it: Gate decides on enabling and
    // visibility, while the values are set regardless.
    Gate(controls.invert, capability.capOutputPolarityInverse, expert);
    controls.invert->SetValue(output.invertPolarity);
    Gate(controls.fiftyOhm, OffersFiftyOhmOutput(capability), expert);
    controls.fiftyOhm->SetValue(output.enable50OhmImp);
    // The list follows the received termination, and the check below reads its selection, so the
    // choice must be filled first. Levels of 0 and 5000 appear as "0.0 - 5.0".
    FillRangeChoice(controls.voltage, OutputRanges(capability, output.enable50OhmImp),
                    RangeText(output.lowLevelVoltage, output.highlevelVoltage), expert);
    OnValidateVoltage(static_cast<unsigned>(PortIndex()), controls.voltage->GetStringSelection(),
                      output.enable50OhmImp);
}

std::shared_ptr<tavorin::IOModeDescriptorOutput> IOConfigDialog::ReadOutput(const OutputControls& controls,
                                                                             wxString& errors)
{
    // Returns a descriptor in every case, even when the range was rejected; the caller has to look
    // at `errors` before using it.
    auto output = std::make_shared<tavorin::IOModeDescriptorOutput>();
    output->enable50OhmImp = controls.fiftyOhm->GetValue();
    output->invertPolarity = controls.invert->GetValue();
    const wxString range = controls.voltage->GetStringSelection();
    // A text without two levels (an emptied list) must not reach the node.
    if (!ParseRange(range, output->lowLevelVoltage, output->highlevelVoltage)) {
        errors += "Invalid output voltage.\n";
    }
    // Both flags are set together because a range always supplies its low and its high level.
    output->setLowLevelVoltage = true;
    output->setHighLevelVoltage = true;
    OnValidateVoltage(static_cast<unsigned>(PortIndex()), range, output->enable50OhmImp);
    return output;
}

IOConfigDialog::Settings IOConfigDialog::Conclude(const wxString& errors,
                                                  std::shared_ptr<tavorin::IOConfigurationDescriptorSpecific> port,
                                                  const tavorin::IOModeDescriptorOutput* output)
{
    // Repaints the page first, on success and failure alike, so that the colours set by MarkField
    // show.
    Refresh();
    if (!errors.empty()) {
        ShowInfoBar(errors, wxICON_ERROR);
        // The null result is what makes OnButtonApply stop before its question.
        return nullptr;
    }
    wxCommandEvent none;
    OnHideInfoBar(none);
    auto configuration = std::make_shared<tavorin::IOConfiguration>();
    configuration->descriptors.push_back(std::move(port));
    // The outputs of a node share one supply: this port's range decides it.
    if (output != nullptr) {
        configuration->descriptors.push_back(GatewayEntryFor(*output));
    }
    return configuration;
}

// Warns about a range that is not listed for the termination, or that clashes with the supply the
// other outputs need. `port` counts from 0 and is shown plus 1.
void IOConfigDialog::OnValidateVoltage(unsigned port, const wxString& range, bool fiftyOhm)
{
    wxString message;
    const std::vector<wxString>& valid = fiftyOhm ? kFiftyOhmRanges : kPlainRanges;
    if (std::find(valid.begin(), valid.end(), range) == valid.end()) {
        message += wxString::Format("Voltage '%s' of port %u is not supported.\n", range, port + 1);
    }
    // Takes the upper level from the text after the last '-': "0.0 - 6.6" leaves "6.6", which
    // gives 6600. Text that is no number leaves no usable level.
    double upper = 0.0;
    range.AfterLast('-').Strip(wxString::both).ToCDouble(&upper);
    const long millivolts = static_cast<long>(std::trunc(upper * 1000.0));

    bool conflict = false;
    bool other3v3At50 = false;
    bool gatewayKnown = false;
    bool select6v6 = false;
    if (const tavorin::IOConfiguration* received = ReceivedConfiguration()) {
        for (const auto& entry : received->descriptors) {
            if (const auto* other = dynamic_cast<const tavorin::IOConfigurationDescriptorSpecific*>(entry.get())) {
                // The stored values of the edited port are out of date here; its new range comes
                // in through the parameters.
                if (other->ioID == port) {
                    continue;
                }
                for (const auto& mode : other->modeDescriptors) {
                    if (const auto* output = As<tavorin::IOModeDescriptorOutput>(mode)) {
                        const int high = output->highlevelVoltage;
                        // These are the levels tied to the supply. With 50-ohm termination, 2500
                        // and 3300 pair with the 5 V and 6.6 V supplies, just as 5000 and 6600 do
                        // without it. A plain 3300 output does not count as a conflict.
                        if (output->enable50OhmImp ? (high == 2500 || high == 3300) : (high == 5000 || high == 6600)) {
                            conflict = true;
                        }
                        // Remembered separately, because this output would fall to 2.5 V if the
                        // supply changed to 5 V.
                        if (output->enable50OhmImp && high == 3300) {
                            other3v3At50 = true;
                        }
                    }
                }
            } else if (const auto* common = dynamic_cast<const tavorin::IOConfigurationDescriptorCommon*>(entry.get())) {
                if (const auto* gateway =
                        dynamic_cast<const tavorin::IOCommonDescriptorKorGWSync*>(common->commonDescriptor.get())) {
                    // The gateway entry tells which supply the node uses now. Without one there is
                    // nothing to compare with, and the supply warnings are skipped.
                    gatewayKnown = true;
                    select6v6 = gateway->select6v6Over5v;
                }
            }
        }
    }
    if (gatewayKnown && conflict) {
        // True when this range needs the 6.6 V supply. Picking plain 5.0 V beside a 3.3 V output
        // at 50 ohms gives false and the first warning. Picking plain 6.6 V while the gateway is
        // at 5 V gives true against false and the second.
        const bool needs6v6 = (millivolts == 3300 && fiftyOhm) || (millivolts == 6600 && !fiftyOhm);
        if (!needs6v6 && other3v3At50) {
            message += wxString::Format("This will result in an unsupported output voltage (2.5V 50%c)\non the other I/O port.\n",
                                        kOhm);
        } else if (needs6v6 != select6v6) {
            message += wxString::Format(
                "This will also change voltage on the other I/O port!\n5V and 6.6V (or 3.3V 50%c) cannot be used together.\n",
                kOhm);
        }
    }
    // The info bar ends up with this check's own lines or is asked to hide, so a caller's message
    // must come after the call.
    if (!message.empty()) {
        ShowInfoBar(message, wxICON_WARNING);
    } else {
        wxCommandEvent none;
        OnHideInfoBar(none);
    }
}

void IOConfigDialog::OnImpedanceEnable(bool fiftyOhm, wxChoice* voltageChoice)
{
    if (voltageChoice == nullptr) {
        LogMissing("OnImpedanceEnable");
        return;
    }
    const tavorin::IOCapabilityDescriptor cap = CapabilityEntry();
    // Kept because Clear drops the selection; the same range is selected again below if the new
    // list has it, otherwise the first item is.
    const wxString remembered = voltageChoice->GetStringSelection();
    voltageChoice->Clear();
    for (const wxString& range : OutputRanges(cap, fiftyOhm)) {
        voltageChoice->Append(range);
    }
    // With no range for this termination the choice stays empty and disabled, and ReadOutput later
    // rejects its empty text.
    voltageChoice->Enable(voltageChoice->GetCount() > 0);
    // An empty list has no item to select.
    if (!voltageChoice->SetStringSelection(remembered) && voltageChoice->GetCount() > 0) {
        voltageChoice->SetSelection(0);
    }
    OnValidateVoltage(static_cast<unsigned>(PortIndex()), voltageChoice->GetStringSelection(), fiftyOhm);
    if (fiftyOhm) {
        ShowInfoBar("This will double the effective output voltage.", wxICON_WARNING);
    } else {
        wxCommandEvent none;
        OnHideInfoBar(none);
    }
}
