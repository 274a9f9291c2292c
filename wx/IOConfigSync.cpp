// The IO port dialog's Sync page: a port that receives a synchronisation
// signal (input thresholds) or produces one (an output range), with its
// frequency and phase shift; and the checks of an output range against the
// node's other outputs, which share one supply.
#include <algorithm>
#include <cmath>
#include <memory>

#include <wx/bookctrl.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/radiobox.h>

#include "wx/IOConfigDialog.h"
#include "wx/IOConfigPageKit.h"
#include "wx/TavorinStudio.h"

using namespace ioconfig;

namespace {

constexpr wchar_t kOhm = 0x03A9;

// Pointers to the Sync page's controls for both sides, looked up by name. LoadIOModeSync and
// GetIOModeSync build it afresh on the stack, and the windows belong to their wx parents, not to
// this struct.
struct SyncControls {
    wxRadioBox* side;
    wxCheckBox* inInvert;
    wxCheckBox* inFiftyOhm;
    wxCheckBox* lowEnable;
    wxComboBox* low;
    wxCheckBox* highEnable;
    wxComboBox* high;
    wxComboBox* inFrequency;
    wxComboBox* inPhase;
    wxCheckBox* outInvert;
    wxCheckBox* outFiftyOhm;
    wxChoice* voltage;
    wxComboBox* outFrequency;
    wxComboBox* outPhase;

    explicit SyncControls(const wxWindow* dialog)
        : side(Find<wxRadioBox>(dialog, "ioconfig_sync_in_out")),
          inInvert(Find<wxCheckBox>(dialog, "ioconfig_sync_in_invert_polarity")),
          inFiftyOhm(Find<wxCheckBox>(dialog, "ioconfig_sync_in_50ohm_imp")),
          lowEnable(Find<wxCheckBox>(dialog, "ioconfig_sync_in_lowthreshold_enable")),
          low(Find<wxComboBox>(dialog, "ioconfig_sync_in_lowthreshold")),
          highEnable(Find<wxCheckBox>(dialog, "ioconfig_sync_in_highthreshold_enable")),
          high(Find<wxComboBox>(dialog, "ioconfig_sync_in_highthreshold")),
          inFrequency(Find<wxComboBox>(dialog, "ioconfig_sync_in_freq")),
          inPhase(Find<wxComboBox>(dialog, "ioconfig_sync_in_phaseshift")),
          outInvert(Find<wxCheckBox>(dialog, "ioconfig_sync_out_invert_polarity")),
          outFiftyOhm(Find<wxCheckBox>(dialog, "ioconfig_sync_out_50ohm_imp")),
          voltage(Find<wxChoice>(dialog, "ioconfig_sync_out_voltage")),
          outFrequency(Find<wxComboBox>(dialog, "ioconfig_sync_out_freq")),
          outPhase(Find<wxComboBox>(dialog, "ioconfig_sync_out_phaseshift"))
    {
    }
    // Has to be asked before a member is used, since both callers dereference the pointers without
    // further tests. A control added to the struct belongs in this list too.
    bool Complete() const
    {
        return AllFound(side, inInvert, inFiftyOhm, lowEnable, low, highEnable, high, inFrequency, inPhase, outInvert,
                        outFiftyOhm, voltage, outFrequency, outPhase);
    }
};

// Tells whether a port's entry carries a descriptor of the given mode, skipping empty pointers.
// GetIOModeSync asks twice for one port, because a sync input consists of two descriptors, Sync
// and Input.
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
    auto* side = Find<wxRadioBox>(this, "ioconfig_sync_in_out");
    auto* book = Find<wxBookCtrlBase>(this, "ioconfig_sync_in_out_book");
    if (side == nullptr || book == nullptr) {
        LogMissing("OnSyncInputOutput");
        return;
    }
    // The loader selects the received side; the user's stays.
    ReloadKeepingSide(side, book, [this] { LoadIOModeSync(); });
}

// Fills the page from the port's received descriptors, its capability entry and the expert mode.
// What was not received shows the default values. Returns false for a missing control, or when the
// capabilities rule the page out, the latter after filling the controls.
bool IOConfigDialog::LoadIOModeSync()
{
    const SyncControls c(this);
    auto* book = Find<wxBookCtrlBase>(this, "ioconfig_sync_in_out_book");
    if (!c.Complete() || book == nullptr) {
        LogMissing("LoadIOModeSync");
        return false;
    }
    tavorin::IOModeDescriptorInput input;
    tavorin::IOModeDescriptorOutput output;
    tavorin::IOModeDescriptorSync sync;
    // Output is the side shown for a port without input or output descriptors. With several, the
    // last one wins: Input followed by Output ends on the output side, although the input values
    // were still taken.
    bool inputSide = false;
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

    c.side->SetSelection(inputSide ? 0 : 1);
    // Selection 0 is the input page and 1 the output page. The bound keeps a book with a single
    // page from being asked for page 1; wxNOT_FOUND (-1) becomes a huge unsigned number and is
    // refused as well.
    if (static_cast<std::size_t>(c.side->GetSelection()) < book->GetPageCount()) {
        book->SetSelection(static_cast<std::size_t>(c.side->GetSelection()));
    }

    Gate(c.inInvert, cap.capInputPolarityInverse, expert);
    c.inInvert->SetValue(input.invertPolarity);
    Gate(c.inFiftyOhm, cap.capInput50imp, expert);
    c.inFiftyOhm->SetValue(input.enable50OhmImp);
    Gate(c.lowEnable, cap.capInputLowThreshold, expert);
    c.lowEnable->SetValue(input.setLowLevelThreshold);
    Gate(c.highEnable, cap.capInputHighThreshold, expert);
    c.highEnable->SetValue(input.setHighLevelThreshold);
    ShowValue(c.low, wxString::Format("%d", input.lowLevelThreshold));
    Gate(c.low, cap.capInputLowThreshold, expert);
    ShowValue(c.high, wxString::Format("%d", input.highLevelThreshold));
    Gate(c.high, cap.capInputHighThreshold, expert);

    Gate(c.outInvert, cap.capOutputPolarityInverse, expert);
    c.outInvert->SetValue(output.invertPolarity);
    const bool normal =
        cap.capOutput3v3 || cap.capOutput5v || cap.capOutput6v6 || cap.capOutput10v || cap.capOutputNeg10v;
    const bool fifty = cap.capOutput3v350imp || cap.capOutput5v50imp || cap.capOutputNeg5v50imp;
    Gate(c.outFiftyOhm, fifty, expert);
    c.outFiftyOhm->SetValue(output.enable50OhmImp);
    // The list depends on the received impedance flag. It has to be filled before the next call,
    // which reads the selected text back from it.
    FillRangeChoice(c.voltage, OutputRanges(cap, output.enable50OhmImp),
                    RangeText(output.lowLevelVoltage, output.highlevelVoltage), expert);
    OnValidateVoltage(static_cast<unsigned>(PortIndex()), c.voltage->GetStringSelection(), output.enable50OhmImp);

    // One descriptor feeds both sides, so the same texts go into the input and output boxes while
    // the gating differs. %g keeps six significant digits: 1234.567 appears as 1234.57.
    const wxString frequency = wxString::Format("%g", sync.syncFreq);
    const wxString phase = wxString::Format("%g", sync.phaseShift);
    ShowValue(c.inFrequency, frequency);
    Gate(c.inFrequency, cap.capSyncInput, expert);
    ShowValue(c.outFrequency, frequency);
    Gate(c.outFrequency, cap.capSyncOutput, expert);
    ShowValue(c.inPhase, phase);
    Gate(c.inPhase, cap.capSyncInput, expert);
    ShowValue(c.outPhase, phase);
    Gate(c.outPhase, cap.capSyncOutput, expert);

    // Sync input is enough on its own, while sync output also needs at least one voltage range. A
    // port with capSyncOutput alone and no range is reported as not supported.
    const bool supported = cap.capSyncInput || (cap.capSyncOutput && (normal || fifty));
    if (!supported) {
        ShowInfoBar(kNotSupported, wxICON_WARNING);
    }
    return supported;
}

// Builds the configuration to send from the controls of the selected side. The checks run to the
// end and gather their texts, so several problems are shown at once; null stands for a missing
// control or a failed check.
IOConfigDialog::Settings IOConfigDialog::GetIOModeSync()
{
    const SyncControls c(this);
    if (!c.Complete()) {
        LogMissing("GetIOModeSync");
        return nullptr;
    }
    wxString errors;
    const int portIndex = PortIndex();
    const bool inputSide = c.side->GetSelection() == 0;
    auto port = std::make_shared<tavorin::IOConfigurationDescriptorSpecific>(static_cast<std::uint8_t>(portIndex));
    // Declared outside the branches because the gateway entry is built from it after the checks.
    // It stays null for an input, which then sends no gateway entry.
    std::shared_ptr<tavorin::IOModeDescriptorOutput> output;
    if (inputSide) {
        auto input = std::make_shared<tavorin::IOModeDescriptorInput>();
        input->enable50OhmImp = c.inFiftyOhm->GetValue();
        input->invertPolarity = c.inInvert->GetValue();
        input->setLowLevelThreshold = c.lowEnable->GetValue();
        input->setHighLevelThreshold = c.highEnable->GetValue();
        // Both thresholds are checked and stored even when their enable boxes are clear, so a bad
        // text in an unused box can still stop the sending.
        CheckThreshold(c.low, input->lowLevelThreshold, "Invalid low threshold.", errors);
        CheckThreshold(c.high, input->highLevelThreshold, "Invalid high threshold.", errors);
        port->modeDescriptors.push_back(input);
    } else {
        output = std::make_shared<tavorin::IOModeDescriptorOutput>();
        output->enable50OhmImp = c.outFiftyOhm->GetValue();
        output->invertPolarity = c.outInvert->GetValue();
        const wxString range = c.voltage->GetStringSelection();
        if (!ParseRange(range, output->lowLevelVoltage, output->highlevelVoltage)) {
            errors += "Invalid output voltage.\n";
        }
        output->setLowLevelVoltage = true;
        output->setHighLevelVoltage = true;
        OnValidateVoltage(static_cast<unsigned>(portIndex), range, output->enable50OhmImp);
        port->modeDescriptors.push_back(output);
    }

    auto sync = std::make_shared<tavorin::IOModeDescriptorSync>();
    wxComboBox* frequencyBox = inputSide ? c.inFrequency : c.outFrequency;
    wxComboBox* phaseBox = inputSide ? c.inPhase : c.outPhase;
    double frequency = 0.0;
    // A number above 0 and up to 2000 passes: 0 is refused, 2000 is accepted. The lower bound also
    // matters for the period computed below as 1.0 / frequency.
    const bool frequencyPasses =
        frequencyBox->GetValue().ToCDouble(&frequency) && frequency > 0.0 && frequency <= 2000.0;
    MarkField(frequencyBox, frequencyPasses);
    if (!frequencyPasses) {
        errors += "Invalid sync frequency.\n";
    }
    sync->syncFreq = static_cast<float>(frequency);
    double phase = 0.0;
    if (!phaseBox->GetValue().ToCDouble(&phase)) {
        MarkField(phaseBox, false);
        errors += "Invalid phase shift.\n";
    } else {
        MarkField(phaseBox, true);
        // Checked even after a failed frequency: nothing is sent then anyway.
        if (std::fabs(phase) >= 1.0 / frequency) {
            // The sign of the shift does not matter. At a frequency of 50 the period is 0.02, so
            // 0.02 and -0.02 are refused while 0.019 passes.
            errors += "Phase shift should be smaller than sync period.\n";
        }
    }
    sync->phaseShift = static_cast<float>(phase);

    // The other ports are judged by the received configuration, and without one the test is
    // skipped. A port that produces a sync signal does not count, because Input has to be present
    // as well.
    if (inputSide) {
        if (const tavorin::IOConfiguration* received = ReceivedConfiguration()) {
            for (const auto& entry : received->descriptors) {
                const auto* other = dynamic_cast<const tavorin::IOConfigurationDescriptorSpecific*>(entry.get());
                if (other != nullptr && static_cast<int>(other->ioID) != portIndex &&
                    Holds(*other, tavorin::IOModeID::Sync) && Holds(*other, tavorin::IOModeID::Input)) {
                    errors += "Only 1 input can be configured as Sync Input.\n";
                    break;
                }
            }
        }
    }
    // Last, so that a port sent as Sync reads back as Sync.
    port->modeDescriptors.push_back(sync);
    Refresh();
    if (!errors.empty()) {
        ShowInfoBar(errors, wxICON_ERROR);
        return nullptr;
    }
    wxCommandEvent none;
    OnHideInfoBar(none);
    auto configuration = std::make_shared<tavorin::IOConfiguration>();
    configuration->descriptors.push_back(port);
    // An output puts a demand on the shared supply, so its gateway entry travels in the same
    // configuration, after the port's own.
    if (output) {
        configuration->descriptors.push_back(GatewayEntryFor(*output));
    }
    return configuration;
}

void IOConfigDialog::OnSyncVoltageSelect(wxCommandEvent&)
{
    ValidateSideVoltage("ioconfig_sync_out_50ohm_imp", "ioconfig_sync_out_voltage", "OnSyncVoltageSelect");
}

void IOConfigDialog::OnSyncImpedanceEnable(wxCommandEvent&)
{
    EnableSideImpedance("ioconfig_sync_out_50ohm_imp", "ioconfig_sync_out_voltage", "OnSyncImpedanceEnable");
}

// Shared by the Sync and Trigger pages, which pass the names of their own controls. The last
// argument names the calling handler, so the log shows where a control was missing.
void IOConfigDialog::ValidateSideVoltage(const char* fiftyOhmName, const char* voltageName, const char* operation)
{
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
    auto* fiftyOhm = Find<wxCheckBox>(this, fiftyOhmName);
    auto* voltage = Find<wxChoice>(this, voltageName);
    if (fiftyOhm == nullptr || voltage == nullptr) {
        LogMissing(operation);
        return;
    }
    OnImpedanceEnable(fiftyOhm->GetValue(), voltage);
}

// Judges a range without refusing it: nothing is returned, so callers go on whatever it finds. It
// asks whether the text is in the table for the impedance, and whether the choice disturbs another
// output. The port counts from 0 and the message from 1, so port 0 is called port 1.
void IOConfigDialog::OnValidateVoltage(unsigned port, const wxString& range, bool fiftyOhm)
{
    wxString message;
    const std::vector<wxString>& valid = fiftyOhm ? kFiftyOhmRanges : kPlainRanges;
    if (std::find(valid.begin(), valid.end(), range) == valid.end()) {
        message += wxString::Format("Voltage '%s' of port %u is not supported.\n", range, port + 1);
    }
    double upper = 0.0;
    // Takes the upper level from the text after the last minus sign, so a negative lower level
    // does not get in the way. A text ending in "- 6.6" gives 6.6 and then 6600, comparable with
    // the descriptors' millivolt fields.
    range.AfterLast('-').Strip(wxString::both).ToCDouble(&upper);
    const long millivolts = static_cast<long>(std::trunc(upper * 1000.0));

    bool conflict = false;
    bool other3v3At50 = false;
    bool gatewayKnown = false;
    bool select6v6 = false;
    if (const tavorin::IOConfiguration* received = ReceivedConfiguration()) {
        for (const auto& entry : received->descriptors) {
            if (const auto* other = dynamic_cast<const tavorin::IOConfigurationDescriptorSpecific*>(entry.get())) {
                if (other->ioID == port) {
                    continue;
                }
                for (const auto& mode : other->modeDescriptors) {
                    if (const auto* output = As<tavorin::IOModeDescriptorOutput>(mode)) {
                        const int high = output->highlevelVoltage;
                        // These levels depend on the switchable supply: 2.5 V or 3.3 V at 50 ohm,
                        // and 5 V or 6.6 V without. Another output at 10000 raises no conflict.
                        if (output->enable50OhmImp ? (high == 2500 || high == 3300) : (high == 5000 || high == 6600)) {
                            conflict = true;
                        }
                        // Noted separately because such an output would fall to 2.5 V, which is
                        // not a supported level, if the supply went to its 5 V setting.
                        if (output->enable50OhmImp && high == 3300) {
                            other3v3At50 = true;
                        }
                    }
                }
            } else if (const auto* common = dynamic_cast<const tavorin::IOConfigurationDescriptorCommon*>(entry.get())) {
                if (const auto* gateway =
                        dynamic_cast<const tavorin::IOCommonDescriptorKorGWSync*>(common->commonDescriptor.get())) {
                    gatewayKnown = true;
                    select6v6 = gateway->select6v6Over5v;
                }
            }
        }
    }
    if (gatewayKnown && conflict) {
        // 3.3 V at 50 ohm and plain 6.6 V need the 6.6 V supply; other choices count as the 5 V
        // setting. If another output has 3300 at 50 ohm, choosing plain 5000 here takes the first
        // branch. If another has plain 5000 and select6v6 is false, choosing plain 6600 makes
        // needs6v6 true and takes the second.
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
    if (!message.empty()) {
        ShowInfoBar(message, wxICON_WARNING);
    } else {
        wxCommandEvent none;
        OnHideInfoBar(none);
    }
}

// Refills the voltage list for the new impedance and keeps the selected range where the new list
// still has it.
void IOConfigDialog::OnImpedanceEnable(bool fiftyOhm, wxChoice* voltageChoice)
{
    if (voltageChoice == nullptr) {
        LogMissing("OnImpedanceEnable");
        return;
    }
    const tavorin::IOCapabilityDescriptor cap = CapabilityEntry();
    // Has to be read before Clear(), which drops the selection together with the items.
    const wxString remembered = voltageChoice->GetStringSelection();
    voltageChoice->Clear();
    for (const wxString& range : OutputRanges(cap, fiftyOhm)) {
        voltageChoice->Append(range);
    }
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
