// The expert dialog's sensor-board part of the analog page and the IEPE
// page: each board input's front end (mode, coupling, gain, current,
// low-pass, charge amplifier) and the boards' IEPE supply. The hardware
// codes come from the novice page's shared coding helpers.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>

#include <wx/eventfilter.h>
#include <wx/panel.h>
#include <wx/stattext.h>
#include <wx/treectrl.h>
#include <wx/xrc/xmlres.h>

#include "data/DeviceInfo.h"
#include "data/config/RaskBoardConfig.h"
#include "wx/frame/NodeInfo.h"
#include "wx/frame/TavorinStudio.h"
#include "wx/sensors/SensorBoardInputs.h"
#include "wx/sensors/SensorQueries.h"
#include "wx/sensors/SensorSettingsAnalogCoding.h"
#include "wx/sensors/SensorSettingsAnalogControls.h"
#include "wx/sensors/expert/SensorConfigExpertDialog.h"
#include "wx/settings/TavorinStudioConfig.h"

namespace {

using analog_coding::FrontEndMode;
using analog_controls::BoardControls;

// Start of the XRC names under which BoardControls looks up this dialog's controls.
constexpr const char* kExpertBoardPrefix = "sensor_settings_";
// Position of Custom in the mode list. ReadBoardChannel casts the list index to FrontEndMode, so
// the order of the list and of the enum must stay the same.
constexpr int kExpertBoardCustomIndex = 4;
constexpr unsigned kExpertBoardInputs = tavorin::IndustrialBoardNonDiff::kChannels;

// Turns a stored code into a list index, or into "no selection" if the list is too short: with
// three items, code 2 is selected, while 3 and -1 give wxNOT_FOUND.
int ExpertBoardSelection(const wxChoice& choice, long code)
{
    return code >= 0 && code < static_cast<long>(choice.GetCount()) ? static_cast<int>(code) : wxNOT_FOUND;
}

// The search is case-sensitive. It keeps repeated page fills from appending the same entry again.
void ExpertBoardAddOnce(wxChoice& choice, const wxString& text)
{
    if (choice.FindString(text, true) == wxNOT_FOUND) {
        choice.Append(text);
    }
}

}  // namespace

// Hands out a reference into the application's settings, not a copy: capacities that
// ReadBoardChannel writes through it are kept there. The entry is found by node ID together with
// serial number.
NodeInfo& SensorConfigExpertDialog::BoardNodeInfo(unsigned nodeID)
{
    const tavorin::DeviceInfo info = m_mainFrame->GetDeviceInfo(CurrentPort(), nodeID);
    return m_mainFrame->GetConfig().GetNodeInfo(info.GetNodeID(), info.serialNr);
}

// Fills the board part of the page from a node's record; input 0 shows all inputs merged. Returns
// true only if the page was filled, and false also for a node without boards, after the layout has
// been switched.
bool SensorConfigExpertDialog::UseRaskBoardConfig(const tavorin::TavorinConfig& config, unsigned int input)
{
    const BoardControls controls(*this, kExpertBoardPrefix);
    auto* panel = dynamic_cast<wxPanel*>(FindWindow(XRCID("sensor_settings_analog_board")));
    wxWindow* const adcParts[] = {FindWindow(XRCID("sensor_settings_analog_adc_index_text")),
                                  FindWindow(XRCID("sensor_settings_analog_adc_sampling_channel_text")),
                                  FindWindow(XRCID("sensor_settings_analog_adc_index")),
                                  FindWindow(XRCID("sensor_settings_analog_adc_sampling_channel"))};
    if (!controls.InputComplete() || panel == nullptr ||
        std::any_of(std::begin(adcParts), std::end(adcParts), [](wxWindow* part) { return part == nullptr; })) {
        ReportUnavailable("UseRaskBoardConfig");
        return false;
    }
    // Done before the early return below, so that a node without a board gets the ADC controls
    // instead of the board panel.
    const bool hasBoards = config.HasConfig(tavorin::CONFIG_RASK_BOARD);
    panel->Show(hasBoards);
    for (wxWindow* part : adcParts) {
        part->Show(!hasBoards);
    }
    unsigned nodeID = kAllNodes;
    if (!hasBoards || !GetDestID(nodeID)) {
        return false;
    }
    // Holds back the dialog's events while the controls are being set. The handlers are called by
    // hand further down, in the order the lists depend on each other.
    wxEventBlocker blocker(this);
    const tavorin::RaskBoardConfig& record = config.GetRaskBoardConfig();
    const NodeInfo& node = BoardNodeInfo(nodeID);
    board_inputs::InputTexts texts;
    bool visited = false;
    board_inputs::ForEachNamedInput(
        record, input, node.capacities,
        [&](unsigned, const tavorin::ChannelConfig& settings, std::optional<std::uint32_t> inputCapacity) {
            // For the group, the last argument is true from the second input on, which tells the
            // first input's values from those that must be compared with them. A single input
            // passes false.
            texts.Add(settings, inputCapacity, input == 0 && visited);
            visited = true;
            // The record counts corners from 1, the list from 0: a stored 3 becomes index 2.
            // ReadBoardChannel adds the 1 again.
            if (inputCapacity) {
                texts.chargeGain = static_cast<long>(settings.capacitiveFeedback);
                texts.corner = static_cast<long>(settings.resistiveFeedback) - 1;
            }
            board_inputs::MatchCustomItem(*controls.mode, texts.mode);
        });
    if (input == 0) {
        texts.MarkDiffering();
    }
    // Differing modes get an entry of their own, which ReadBoardChannel recognises by its text and
    // refuses to build from.
    if (input == 0 && texts.modeDiffers) {
        ExpertBoardAddOnce(*controls.mode, board_inputs::kUndefined);
        controls.mode->SetStringSelection(board_inputs::kUndefined);
    } else if (!visited) {
        // No board carries the input: no mode, so every board control ends disabled.
        controls.mode->SetSelection(wxNOT_FOUND);
    } else {
        controls.mode->SetSelection(ExpertBoardSelection(*controls.mode, static_cast<long>(texts.mode)));
    }
    wxCommandEvent plain;
    // The mode comes first because it decides which controls are in use. The capacity then
    // determines the charge gains on offer, and the gain determines the corner frequencies;
    // selecting in another order would search lists that are refilled afterwards.
    OnChoiceAnalogMode(plain);
    controls.capacity->SetValue(texts.capacity);
    OnChangeSensorCapacity(plain);
    controls.chargeGain->SetSelection(ExpertBoardSelection(*controls.chargeGain, texts.chargeGain));
    // The capacity handler filled the corners before this gain was selected, so they are listed
    // again for the right one. Without a known gain from 0 to 3 the list stays as it is.
    if (texts.chargeGain >= 0 && texts.chargeGain <= 3) {
        controls.cornerFrequency->Clear();
        controls.cornerFrequency->Append(analog_coding::CornerFrequencyItems(static_cast<int>(texts.chargeGain)));
    }
    controls.cornerFrequency->SetSelection(ExpertBoardSelection(*controls.cornerFrequency, texts.corner));
    board_inputs::ShowTexts(controls, texts);
    return true;
}

void SensorConfigExpertDialog::OnChoiceAnalogMode(wxCommandEvent& event)
{
    const BoardControls controls(*this, kExpertBoardPrefix);
    if (!controls.InputComplete()) {
        ReportUnavailable("OnChoiceAnalogMode");
        return;
    }
    const wxString mode = controls.mode->GetStringSelection();
    {
        // The blocker lives in this inner scope, so events are held back just while ShowMode
        // changes the controls.
        wxEventBlocker blocker(this);
        board_inputs::ShowMode(controls, mode, m_couplingAC);
    }
    // Error marks belong to the values of the previous mode; wxNullColour restores the default
    // background, and the message goes with them.
    for (wxWindow* box :
         std::initializer_list<wxWindow*>{controls.gain, controls.lowPass, controls.current, controls.capacity}) {
        box->SetBackgroundColour(wxNullColour);
    }
    OnHideInfoBar(event);
    Refresh(true);
}

// Refills the charge gains for the entered capacity and then passes on to
// OnChangeSensorChargegain, since a new gain list can change the corners as well.
void SensorConfigExpertDialog::OnChangeSensorCapacity(wxCommandEvent& event)
{
    const BoardControls controls(*this, kExpertBoardPrefix);
    if (controls.chargeGain == nullptr || controls.capacity == nullptr ||
        FindWindow(XRCID("sensor_settings_tree")) == nullptr) {
        ReportUnavailable("OnChangeSensorCapacity");
        return;
    }
    // An unusable capacity leaves the gain list and any message in place, but the corner list is
    // still brought up to date below.
    if (const std::optional<long> capacitance = board_inputs::CheckCapacity(*this, controls)) {
        OnHideInfoBar(event);
        wxEventBlocker blocker(this);
        board_inputs::RefillKeepingSelection(
            *controls.chargeGain, analog_coding::ChargeGainItems(static_cast<unsigned long>(*capacitance)), true);
    }
    OnChangeSensorChargegain(event);
}

void SensorConfigExpertDialog::OnChangeSensorChargegain(wxCommandEvent&)
{
    const BoardControls controls(*this, kExpertBoardPrefix);
    if (controls.chargeGain == nullptr || controls.cornerFrequency == nullptr) {
        ReportUnavailable("OnChangeSensorChargegain");
        return;
    }
    wxEventBlocker blocker(this);
    const int chargeGain = controls.chargeGain->GetSelection();
    // A disabled list is one the mode left over: its corners would otherwise open beside another mode.
    if (chargeGain == wxNOT_FOUND || controls.chargeGain->IsEmpty() || !controls.chargeGain->IsEnabled()) {
        // With both lists emptied, their selection reads as -1; ReadBoardChannel has to cope with
        // that value.
        for (wxChoice* choice : {controls.chargeGain, controls.cornerFrequency}) {
            choice->Disable();
            choice->Clear();
        }
        return;
    }
    board_inputs::RefillKeepingSelection(*controls.cornerFrequency, analog_coding::CornerFrequencyItems(chargeGain),
                                         true);
}

void SensorConfigExpertDialog::OnChangeSensorCoupling(wxCommandEvent&)
{
    const BoardControls controls(*this, kExpertBoardPrefix);
    if (controls.coupling == nullptr) {
        ReportUnavailable("OnChangeSensorCoupling");
        return;
    }
    // Remembered so that OnChoiceAnalogMode can hand the coupling to ShowMode. Any text other than
    // "AC", including no selection, counts as not AC.
    m_couplingAC = controls.coupling->GetStringSelection() == "AC";
}

// Reads the page into one input's settings and returns false if a value was refused. It uses the
// controls without testing them for null, so the caller must have checked
// BoardControls::Complete() first.
bool SensorConfigExpertDialog::ReadBoardChannel(const BoardChannelRead& read, tavorin::ChannelConfig& settings,
                                                wxString& errors, wxString& notes)
{
    const BoardControls controls(*this, kExpertBoardPrefix);
    const int modeIndex = controls.mode->GetSelection();
    // The range test comes first because GetString needs a valid index. The text is tested too,
    // since the entry for differing modes can itself lie within the range.
    const bool known = modeIndex >= 0 && modeIndex <= kExpertBoardCustomIndex &&
                       controls.mode->GetString(static_cast<unsigned>(modeIndex)) != board_inputs::kUndefined;
    // Custom is just a filler for an unknown mode; `known` tells it apart from a Custom the user
    // selected.
    const auto mode = known ? static_cast<FrontEndMode>(modeIndex) : FrontEndMode::Custom;
    if (known && mode == FrontEndMode::Custom) {
        // Nothing of a Custom input is on the page: the node's own settings stay.
        settings = read.kept;
        return true;
    }
    const bool coupledAC = controls.coupling->GetStringSelection() == "AC";
    board_inputs::ChannelReader reader(*this, controls, errors, notes);
    // An unknown mode counts as failed from the start, yet reading goes on, so that problems in
    // the remaining fields are reported in the same pass.
    reader.gainError = !known;
    reader.failed = !known;
    if (known) {
        reader.ReadModeGain(settings, mode, coupledAC);
    }
    bool chargeRounding = false;
    double chargeValue = 0;
    if (known && mode == FrontEndMode::Charge) {
        settings.inputSelect = 1;
        // Back to counting from 1: list index 2 is stored as 3, and no selection (-1) as 0.
        settings.resistiveFeedback = static_cast<std::uint32_t>(controls.cornerFrequency->GetSelection() + 1);
        const int chargeGain = controls.chargeGain->GetSelection();
        // Without the limit, a missing selection of -1 would wrap to 4294967295.
        settings.capacitiveFeedback = static_cast<std::uint32_t>(std::max(chargeGain, 0));
        reader.ReadChargeValue(chargeValue);
        long capacitance = 0;
        if (!reader.ReadCapacitance(capacitance)) {
            reader.gainError = true;
        } else if (!reader.gainError) {
            // The factor converts between the charge value on the page and the amplifier's gain.
            // If capacitance over feedback capacitance gives 10, a charge value of 255 leads to a
            // count of 25, with the fraction cut off.
            reader.factor = static_cast<double>(capacitance) / analog_coding::FeedbackCapacitance(chargeGain);
            reader.count = static_cast<long>(std::trunc(chargeValue / reader.factor));
            chargeRounding = true;
            // Kept beside the record even when a later check refuses it.
            for (const std::uint32_t index : read.capacityIndexes) {
                read.node.capacities[index] = static_cast<std::uint32_t>(capacitance);
            }
        }
    }
    reader.ReadLowPass(settings);
    // The current is read for these two modes alone, so a leftover entry in that field cannot fail
    // an input of another mode.
    if (known && (mode == FrontEndMode::IEPE || mode == FrontEndMode::Resistive)) {
        reader.ReadCurrent(settings);
    }
    if (const auto amplifier = reader.EncodeGain(settings)) {
        // A charge gain the step cannot reach exactly is rounded down like the others, and said so.
        const long reached =
            static_cast<long>(std::trunc(analog_coding::AmplifierValue(amplifier->code) * reader.factor));
        if (chargeRounding && amplifier->notes.empty() && static_cast<double>(reached) != chargeValue) {
            reader.Note({analog_coding::LowerNote(wxString::Format("%d\n", static_cast<int>(reached)))});
        }
    }
    Refresh(true);
    return !reader.failed;
}

// Builds a new record from the node's boards and the page; input 0 applies the page to all inputs.
// An empty result means either that the node has no board or that a value was refused, and
// `errors` tells the two apart.
SensorConfigExpertDialog::BuiltConfig SensorConfigExpertDialog::GetRaskBoardConfig(unsigned int nodeID, int input,
                                                                                   wxString& errors,
                                                                                   wxString& warnings)
{
    const BoardControls controls(*this, kExpertBoardPrefix);
    if (!controls.Complete()) {
        ReportUnavailable("GetRaskBoardConfig");
        return {};
    }
    const tavorin::TavorinConfig* working = sensor_queries::FindNode(m_workingConfigs, CurrentPort(), nodeID);
    if (working == nullptr || !working->HasConfig(tavorin::CONFIG_RASK_BOARD)) {
        return {};
    }
    const tavorin::RaskBoardConfig& existing = working->GetRaskBoardConfig();
    auto result = std::make_shared<tavorin::RaskBoardConfig>();
    // The record also contains the IEPE supply, which this page does not edit. Without the copy,
    // sending the inputs would overwrite it with defaults.
    result->voltageIEPE = existing.voltageIEPE;
    wxString notes = warnings;
    BoardChannelRead read{BoardNodeInfo(nodeID), {}, {}};
    // Capacities are stored per input, counted from 0 across all boards: input 3 uses index 2, and
    // the group on two boards covers 0 to 2 * kExpertBoardInputs - 1.
    if (input > 0) {
        read.capacityIndexes.push_back(static_cast<std::uint32_t>(input - 1));
    } else {
        for (std::uint32_t index = 0; index < existing.nonDiffBoard.size() * kExpertBoardInputs; ++index) {
            read.capacityIndexes.push_back(index);
        }
    }
    // RebuildBoards calls back for the inputs to be edited; ReadBoardChannel fills their settings
    // and its false result makes the whole build fail.
    const bool built = board_inputs::RebuildBoards(
        existing, input, *result, [&](const tavorin::ChannelConfig& kept, tavorin::ChannelConfig& settings) {
            if (input == 0) {
                // Every input gets the same page values: the last one's warnings stand for all.
                notes = warnings;
            }
            // `read` is shared by all calls, so the input's present settings must be replaced
            // before each one; a Custom input is copied from them.
            read.kept = kept;
            return ReadBoardChannel(read, settings, errors, notes);
        });
    if (!built) {
        // Warnings are handed back on failure too, so the caller can show them next to the errors,
        // but no partly built record is returned.
        warnings = notes;
        return {};
    }
    warnings = notes;
    return result;
}

bool SensorConfigExpertDialog::UseIEPEConfig(const tavorin::TavorinConfig& config)
{
    const BoardControls controls(*this, kExpertBoardPrefix);
    if (controls.iepeEnabled == nullptr || controls.iepeVoltage == nullptr) {
        ReportUnavailable("UseIEPEConfig");
        return false;
    }
    if (!config.HasConfig(tavorin::CONFIG_RASK_BOARD)) {
        return false;
    }
    const tavorin::IEPE_voltage& supply = config.GetRaskBoardConfig().voltageIEPE;
    controls.iepeEnabled->SetValue(supply.enable);
    // The record stores tenths of a volt: 245 is shown as 24.5.
    controls.iepeVoltage->SetValue(wxString::Format("%.1f", supply.voltage / 10.0));
    wxCommandEvent plain;
    // Called directly because SetValue on a checkbox raises no event, and the voltage field would
    // keep its former enabled state.
    OnCheckIEPEEnable(plain);
    return true;
}

void SensorConfigExpertDialog::OnCheckIEPEEnable(wxCommandEvent&)
{
    const BoardControls controls(*this, kExpertBoardPrefix);
    if (controls.iepeEnabled == nullptr || controls.iepeVoltage == nullptr) {
        ReportUnavailable("OnCheckIEPEEnable");
        return;
    }
    controls.iepeVoltage->Enable(controls.iepeEnabled->GetValue());
    // Removes an earlier error mark, as switching the supply makes it out of date.
    controls.iepeVoltage->SetBackgroundColour(wxNullColour);
    Refresh(true);
}

// Counterpart of GetRaskBoardConfig for the same record: here the supply comes from the page and
// the inputs come from the node.
SensorConfigExpertDialog::BuiltConfig SensorConfigExpertDialog::GetIEPEConfig(const unsigned int& nodeID)
{
    const BoardControls controls(*this, kExpertBoardPrefix);
    if (controls.iepeEnabled == nullptr || controls.iepeVoltage == nullptr) {
        ReportUnavailable("GetIEPEConfig");
        return {};
    }
    const tavorin::TavorinConfig* working = sensor_queries::FindNode(m_workingConfigs, CurrentPort(), nodeID);
    if (working == nullptr || !working->HasConfig(tavorin::CONFIG_RASK_BOARD)) {
        return {};
    }
    // Read even when the supply is switched off, so an unusable voltage prevents sending in that
    // case as well.
    const std::optional<double> voltage = board_inputs::ReadIEPEVoltage(*this, controls);
    if (!voltage) {
        return {};
    }
    wxCommandEvent plain;
    // Reached only with a usable voltage, so a complaint about a former entry is no longer needed.
    OnHideInfoBar(plain);
    auto result = std::make_shared<tavorin::RaskBoardConfig>();
    board_inputs::FillIEPESupply(result->voltageIEPE, controls.iepeEnabled->GetValue(), *voltage);
    // Copies the node's inputs unchanged; a record without them would not describe the boards the
    // node has.
    result->nonDiffBoard = working->GetRaskBoardConfig().nonDiffBoard;
    return result;
}
