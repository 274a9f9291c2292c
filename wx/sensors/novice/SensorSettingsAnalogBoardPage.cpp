// The novice dialog's sensor-board half of the analog inputs page and the
// IEPE page: each input's front end (mode, coupling, gain, current,
// low-pass, charge amplifier) and the IEPE supply, translated between the
// user's units and the board record's codes.
#include <algorithm>
#include <cmath>
#include <optional>

#include <wx/eventfilter.h>
#include <wx/treectrl.h>

#include "data/DeviceInfo.h"
#include "data/config/RaskBoardConfig.h"
#include "wx/frame/NodeInfo.h"
#include "wx/frame/TavorinStudio.h"
#include "wx/sensors/SensorBoardInputs.h"
#include "wx/sensors/SensorSettingsAnalogCoding.h"
#include "wx/sensors/SensorSettingsAnalogControls.h"
#include "wx/sensors/novice/SensorSettingsDialog.h"
#include "wx/settings/TavorinStudioConfig.h"

namespace {

using analog_coding::FrontEndMode;
using analog_controls::BoardControls;

// Upper end of the clamp in GetRaskBoardConfig, which holds the mode selection within 0 to 4
// before it is cast to FrontEndMode.
constexpr int kCustomModeIndex = 4;
constexpr unsigned kBoardInputs = tavorin::IndustrialBoardNonDiff::kChannels;

// A received code used as an index: none out of the choice's range.
int BoardCodeSelection(const wxChoice& choice, long code)
{
    // An emptied choice has a count of 0, so each code then yields wxNOT_FOUND. Negative codes do
    // occur: a stored corner code of 0 arrives here as -1.
    return code >= 0 && code < static_cast<long>(choice.GetCount()) ? static_cast<int>(code) : wxNOT_FOUND;
}

}  // namespace

// The entry is looked up by node ID and serial number together. It is returned by reference
// because GetRaskBoardConfig writes the entered capacitance into it.
NodeInfo& SensorConfigNoviceDialog::AnalogNodeInfo(unsigned nodeID)
{
    const tavorin::DeviceInfo info = m_mainFrame->GetDeviceInfo(CurrentPort(), nodeID);
    return m_mainFrame->GetConfig().GetNodeInfo(info.GetNodeID(), info.serialNr);
}

// Shows a received board record on the page. A negative channel means the IEPE supply page, 0
// means all inputs at once, and a positive one is the one-based number of a single input. False
// means that nothing was shown, because a control, the record or the destination node is missing.
bool SensorConfigNoviceDialog::UseRaskBoardConfig(const tavorin::TavorinConfig& config, int channel)
{
    const BoardControls controls(*this);
    if (!controls.Complete()) {
        ReportUnavailable("UseRaskBoardConfig");
        return false;
    }
    unsigned nodeID = kAllNodes;
    if (!config.HasConfig(tavorin::CONFIG_RASK_BOARD) || !GetDestID(nodeID)) {
        return false;
    }
    // Filling the controls must not look like user input, so events to the dialog are held back
    // until the function returns. Handlers called directly below still run.
    wxEventBlocker blocker(this);
    const tavorin::RaskBoardConfig& record = config.GetRaskBoardConfig();
    // A default command event carries ID 0. The handlers compare the ID with their own control's,
    // so these direct calls do not count as edits and leave the modified configuration alone.
    wxCommandEvent plain;
    if (channel < 0) {
        controls.iepeEnabled->SetValue(record.voltageIEPE.enable);
        // The record holds the voltage in tenths of a volt: 240 is shown as "24.0".
        controls.iepeVoltage->SetValue(wxString::Format("%.1f", record.voltageIEPE.voltage / 10.0));
        OnCheckIEPEEnable(plain);
        return true;
    }
    const NodeInfo& node = AnalogNodeInfo(nodeID);
    board_inputs::InputTexts texts;
    board_inputs::ForEachNamedInput(
        record, static_cast<unsigned>(channel), node.capacities,
        [&](unsigned place, const tavorin::ChannelConfig& settings, std::optional<std::uint32_t> inputCapacity) {
            // The last argument is true only from the second input on, and only when all inputs
            // are shown together.
            texts.Add(settings, inputCapacity, channel == 0 && place > 0);
            // Charge gain and corner are overwritten at each input, so with all inputs shown the
            // last one visited decides both selections.
            texts.chargeGain = static_cast<long>(settings.capacitiveFeedback);
            // Corner codes count from 1 and list positions from 0, so code 1 selects the first
            // item. GetRaskBoardConfig adds the 1 back.
            texts.corner = static_cast<long>(settings.resistiveFeedback) - 1;
            board_inputs::MatchCustomItem(*controls.mode, texts.mode);
        });
    if (channel == 0) {
        texts.MarkDiffering();
    }
    // Differing modes are shown through an extra item, appended only if the list lacks it.
    // GetRaskBoardConfig recognises this item by its text and refuses to build a record from it.
    if (channel == 0 && texts.modeDiffers) {
        if (controls.mode->FindString(board_inputs::kUndefined, true) == wxNOT_FOUND) {
            controls.mode->Append(board_inputs::kUndefined);
        }
        controls.mode->SetStringSelection(board_inputs::kUndefined);
    } else if (texts.mode == FrontEndMode::Custom) {
        controls.mode->SetSelection(controls.mode->FindString("Custom", true));
    } else {
        controls.mode->SetSelection(static_cast<int>(texts.mode));
    }
    // The order counts from here on. The mode decides whether the charge lists may hold items at
    // all, the capacity fills the charge gain list, and a code can be selected only once its list
    // is filled.
    OnChoiceAnalogMode(plain);
    controls.capacity->SetValue(texts.capacity);
    OnChangeSensorCapacity(plain);
    controls.chargeGain->SetSelection(BoardCodeSelection(*controls.chargeGain, texts.chargeGain));
    // The corner list belongs to the charge gain just selected.
    OnChangeSensorChargegain(plain);
    controls.cornerFrequency->SetSelection(BoardCodeSelection(*controls.cornerFrequency, texts.corner));
    board_inputs::ShowTexts(controls, texts);
    return true;
}

// Builds a new board record from the page, with the channel read as in UseRaskBoardConfig. The
// node's working record supplies whatever the page does not show, so without one there is no
// result. A null pointer means that nothing may be written.
std::shared_ptr<tavorin::AbstractConfig> SensorConfigNoviceDialog::GetRaskBoardConfig(const unsigned& nodeID,
                                                                                      int channel, wxString& errors,
                                                                                      wxString& warnings)
{
    const BoardControls controls(*this);
    if (!controls.Complete()) {
        ReportUnavailable("GetRaskBoardConfig");
        return nullptr;
    }
    const tavorin::TavorinConfig* working = WorkingConfig(nodeID);
    if (working == nullptr || !working->HasConfig(tavorin::CONFIG_RASK_BOARD)) {
        return nullptr;
    }
    const tavorin::RaskBoardConfig& existing = working->GetRaskBoardConfig();
    auto result = std::make_shared<tavorin::RaskBoardConfig>();
    if (channel < 0) {
        const std::optional<double> voltage = board_inputs::ReadIEPEVoltage(*this, controls);
        if (!voltage) {
            return nullptr;
        }
        board_inputs::FillIEPESupply(result->voltageIEPE, controls.iepeEnabled->GetValue(), *voltage);
        // The input mode is not on this page: its choice guards nothing here.
    } else {
        // An input page does not edit the supply, so the stored one is carried over. The reminders
        // at the end are judged against it.
        result->voltageIEPE = existing.voltageIEPE;
        // The undefined item is a real selection with a valid index, so testing for wxNOT_FOUND
        // alone would let it through.
        if (controls.mode->GetSelection() == wxNOT_FOUND || controls.mode->GetStringSelection() == board_inputs::kUndefined) {
            warnings += "Invalid sensor mode. Ignoring sensor board configuration.\n";
            return nullptr;
        }
    }

    wxString notes = warnings;
    NodeInfo& node = AnalogNodeInfo(nodeID);
    bool iepeNeeded = false;
    bool iepeUnwanted = false;

    // One input read from the page into `settings`; false on an error.
    const auto readInput = [&](const tavorin::ChannelConfig& kept, tavorin::ChannelConfig& settings) {
        // With all inputs, the same page is read once per input. Starting again from the incoming
        // warnings keeps one copy of a message instead of one for each input.
        if (channel == 0) {
            notes = warnings;
        }
        const int modeIndex = controls.mode->GetSelection();
        const auto mode = static_cast<FrontEndMode>(std::clamp(modeIndex, 0, kCustomModeIndex));
        iepeNeeded = iepeNeeded || mode == FrontEndMode::IEPE || mode == FrontEndMode::Resistive;
        iepeUnwanted = iepeUnwanted || mode == FrontEndMode::Charge || mode == FrontEndMode::Voltage;
        // Custom keeps the stored front end of this input as it is and reads no further field. It
        // also counts for neither IEPE reminder.
        if (mode == FrontEndMode::Custom) {
            settings = kept;
            return true;
        }
        const bool coupledAC = controls.coupling->GetStringSelection() == "AC";
        board_inputs::ChannelReader reader(*this, controls, errors, notes);
        reader.ReadModeGain(settings, mode, coupledAC);
        if (mode == FrontEndMode::Charge) {
            settings.inputSelect = 1;
            // No selection is -1 and is stored as 0, which UseRaskBoardConfig turns back into no
            // selection.
            settings.resistiveFeedback = static_cast<std::uint32_t>(controls.cornerFrequency->GetSelection() + 1);
            const int chargeGain = controls.chargeGain->GetSelection();
            settings.capacitiveFeedback = static_cast<std::uint32_t>(chargeGain);
            double value = 0;
            reader.ReadChargeValue(value);
            long capacitance = 0;
            if (!reader.ReadCapacitance(capacitance)) {
                reader.count = static_cast<long>(std::trunc(value));
            } else if (!reader.gainError) {
                // The entered charge value is scaled by the ratio of sensor to feedback
                // capacitance. If these were 1000 and 500, the factor would be 2 and a value of
                // 3001 would give a count of 1500, the fraction being cut off. Count and factor
                // must be set before EncodeGain runs.
                reader.factor = static_cast<double>(capacitance) / analog_coding::FeedbackCapacitance(chargeGain);
                reader.count = static_cast<long>(std::trunc(value / reader.factor));
                // Kept beside the record even when a later check fails.
                const auto stored = static_cast<std::uint32_t>(capacitance);
                // Capacities are keyed by zero-based input number across the boards: channel 3 is
                // stored under key 2. For all inputs, each key of each board gets the same value.
                if (channel > 0) {
                    node.capacities[static_cast<std::uint32_t>(channel - 1)] = stored;
                } else {
                    for (std::uint32_t index = 0; index < existing.nonDiffBoard.size() * kBoardInputs; ++index) {
                        node.capacities[index] = stored;
                    }
                }
            }
        }
        reader.ReadLowPass(settings);
        if (mode == FrontEndMode::IEPE || mode == FrontEndMode::Resistive) {
            reader.ReadCurrent(settings);
        }
        reader.EncodeGain(settings);
        Refresh(true);
        // Failure is reported only after the remaining fields were read, so one wrong entry does
        // not keep the later ones from being checked.
        return !reader.failed;
    };

    if (!board_inputs::RebuildBoards(existing, channel, *result, readInput)) {
        warnings = notes;
        return nullptr;
    }
    warnings = notes;
    // The two reminders need opposite supply states, so at most one is added. Neither holds back
    // the record.
    if (iepeNeeded && !result->voltageIEPE.enable) {
        warnings += "Do not forget to enable the IEPE Voltage when using IEPE (or Resistive) mode!\n";
    }
    if (iepeUnwanted && result->voltageIEPE.enable) {
        warnings += "Do not forget to disable the IEPE Voltage when using Voltage or Charge mode!\n";
    }
    return result;
}

// Counts an event as an edit only if it came from the handler's own control. Handlers pass their
// event on to each other, and this test keeps one change from updating the modified configuration
// several times.
void SensorConfigNoviceDialog::TrackAnalogControl(const wxCommandEvent& event, const wxWindow& own)
{
    if (event.GetId() == own.GetId() && !m_initializing) {
        UpdateModifiedConfig(false);
    }
}

void SensorConfigNoviceDialog::OnChangeSensorCoupling(wxCommandEvent& event)
{
    const BoardControls controls(*this);
    if (controls.coupling == nullptr) {
        ReportUnavailable("OnChangeSensorCoupling");
        return;
    }
    // The coupling is remembered here so that OnChoiceAnalogMode can hand it to ShowMode when the
    // mode changes.
    m_analogCouplingAC = controls.coupling->GetStringSelection() == "AC";
    TrackAnalogControl(event, *controls.coupling);
}

void SensorConfigNoviceDialog::OnCheckIEPEEnable(wxCommandEvent& event)
{
    const BoardControls controls(*this);
    if (controls.iepeEnabled == nullptr || controls.iepeVoltage == nullptr) {
        ReportUnavailable("OnCheckIEPEEnable");
        return;
    }
    // The voltage can be edited only while the supply is switched on. Any error colour is dropped
    // with each change of the box.
    controls.iepeVoltage->Enable(controls.iepeEnabled->GetValue());
    controls.iepeVoltage->SetBackgroundColour(wxNullColour);
    Refresh(true);
    TrackAnalogControl(event, *controls.iepeEnabled);
}

void SensorConfigNoviceDialog::OnChangeSensorCapacity(wxCommandEvent& event)
{
    const BoardControls controls(*this);
    if (controls.chargeGain == nullptr || controls.capacity == nullptr ||
        FindWindow(XRCID("sensor_settings_novice_tree")) == nullptr) {
        ReportUnavailable("OnChangeSensorCapacity");
        return;
    }
    // The charge gain items depend on the capacitance. If the check fails, the list is not
    // refilled, and the charge gain handler below decides whether it is cleared.
    if (const std::optional<long> capacitance = board_inputs::CheckCapacity(*this, controls)) {
        wxEventBlocker blocker(this);
        board_inputs::RefillKeepingSelection(
            *controls.chargeGain, analog_coding::ChargeGainItems(static_cast<unsigned long>(*capacitance)), false);
    }
    // Runs before the change is tracked, so both dependent lists are settled when the modified
    // configuration is updated.
    OnChangeSensorChargegain(event);
    TrackAnalogControl(event, *controls.capacity);
}

void SensorConfigNoviceDialog::OnChangeSensorChargegain(wxCommandEvent& event)
{
    const BoardControls controls(*this);
    if (controls.mode == nullptr || controls.capacity == nullptr || controls.chargeGain == nullptr ||
        controls.cornerFrequency == nullptr) {
        ReportUnavailable("OnChangeSensorChargegain");
        return;
    }
    {
        wxEventBlocker blocker(this);
        long capacitance = 0;
        const int chargeGain = controls.chargeGain->GetSelection();
        // Both lists stay usable only in Charge mode, with a charge gain selected and a whole
        // capacitance of at least 1. Otherwise they are emptied, which also removes their
        // selections.
        if (chargeGain == wxNOT_FOUND || controls.chargeGain->IsEmpty() ||
            controls.mode->GetStringSelection() != "Charge" ||
            !board_inputs::ParseWhole(controls.capacity->GetValue(), capacitance) || capacitance < 1) {
            for (wxChoice* choice : {controls.chargeGain, controls.cornerFrequency}) {
                choice->Disable();
                choice->Clear();
            }
        } else {
            board_inputs::RefillKeepingSelection(*controls.cornerFrequency,
                                                 analog_coding::CornerFrequencyItems(chargeGain), false);
        }
    }
    TrackAnalogControl(event, *controls.chargeGain);
}
