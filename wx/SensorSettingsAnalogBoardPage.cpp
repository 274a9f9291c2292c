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
#include "wx/NodeInfo.h"
#include "wx/SensorSettingsAnalogCoding.h"
#include "wx/SensorSettingsAnalogControls.h"
#include "wx/SensorSettingsAxisFields.h"
#include "wx/SensorSettingsDialog.h"
#include "wx/TavorinStudio.h"
#include "wx/TavorinStudioConfig.h"

namespace {

using analog_coding::FrontEndMode;
using analog_controls::BoardControls;

const wxColour kBoardPageInvalid(255, 0, 0);
const wxColour kBoardPageNote(255, 128, 0);
const wxString kBoardUndefined = "<undefined>";
constexpr double kLowestIEPEVoltage = 9.0;
constexpr double kHighestIEPEVoltage = 23.0;
constexpr double kHighestCurrent = 5.4;
constexpr double kLowestLowPass = 100;
constexpr double kHighestLowPass = 10000;
constexpr int kCustomModeIndex = 4;
constexpr unsigned kBoardInputs = tavorin::IndustrialBoardNonDiff::kChannels;

std::uint8_t WholeBoardTenths(double value) { return static_cast<std::uint8_t>(std::trunc(value * 10)); }

bool ParseWholeBoardValue(const wxString& text, long& value)
{
    wxString trimmed = text;
    trimmed.Trim(true).Trim(false);
    return trimmed.ToLong(&value, 10);
}

// A received code used as an index: none out of the choice's range.
int BoardCodeSelection(const wxChoice& choice, long code)
{
    return code >= 0 && code < static_cast<long>(choice.GetCount()) ? static_cast<int>(code) : wxNOT_FOUND;
}

}  // namespace

NodeInfo& SensorConfigNoviceDialog::AnalogNodeInfo(unsigned nodeID)
{
    const tavorin::DeviceInfo info = m_mainFrame->GetDeviceInfo(CurrentPort(), nodeID);
    return m_mainFrame->GetConfig().GetNodeInfo(info.GetNodeID(), info.serialNr);
}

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
    wxEventBlocker blocker(this);
    const tavorin::RaskBoardConfig& record = config.GetRaskBoardConfig();
    wxCommandEvent plain;
    if (channel < 0) {
        controls.iepeEnabled->SetValue(record.voltageIEPE.enable);
        controls.iepeVoltage->SetValue(wxString::Format("%.1f", record.voltageIEPE.voltage / 10.0));
        OnCheckIEPEEnable(plain);
        return true;
    }
    const NodeInfo& node = AnalogNodeInfo(nodeID);
    const unsigned position = channel > 0 ? static_cast<unsigned>(channel - 1) / kBoardInputs + 1 : 0;
    const unsigned target = channel > 0 ? static_cast<unsigned>(channel - 1) % kBoardInputs : 0;

    wxString coupling, gain, current, lowPass, capacity;
    FrontEndMode mode = FrontEndMode::Custom;
    bool modeDiffers = false, couplingDiffers = false, gainDiffers = false, currentDiffers = false,
         lowPassDiffers = false, capacityDiffers = false;
    long chargeGain = -1;
    long corner = -1;
    FrontEndMode previous = FrontEndMode::Custom;
    for (const tavorin::IndustrialBoardNonDiff& board : record.nonDiffBoard) {
        if (channel > 0 && board.stackPosition != position) {
            continue;
        }
        for (unsigned input = 0; input < kBoardInputs; ++input) {
            if (channel > 0 && input != target) {
                continue;
            }
            const bool compare = channel == 0 && input > 0;
            const tavorin::ChannelConfig& settings = board.channelConfig[input];
            mode = analog_coding::RecogniseMode(settings);
            modeDiffers = modeDiffers || (compare && mode != previous);
            wxString newCoupling = coupling;
            if (mode == FrontEndMode::Voltage) {
                newCoupling = analog_coding::VoltageCoupledAC(settings) ? "AC" : "DC";
            }
            if (compare) {
                const bool fromFixed = (previous == FrontEndMode::IEPE || previous == FrontEndMode::Charge) &&
                                       mode != previous;
                const bool voltageChange = previous == FrontEndMode::Voltage && mode == FrontEndMode::Voltage &&
                                           newCoupling != coupling;
                const bool fromOther = (previous == FrontEndMode::Resistive || previous == FrontEndMode::Custom) &&
                                       (mode == FrontEndMode::IEPE || mode == FrontEndMode::Charge ||
                                        mode == FrontEndMode::Voltage);
                couplingDiffers = couplingDiffers || fromFixed || voltageChange || fromOther;
            }
            coupling = newCoupling;
            const std::uint32_t index = (board.stackPosition - 1u) * kBoardInputs + input;
            const auto stored = node.capacities.find(index);
            const std::optional<std::uint32_t> inputCapacity =
                stored != node.capacities.end() ? std::optional<std::uint32_t>(stored->second) : std::nullopt;
            const auto update = [compare](wxString& kept, const wxString& text, bool& differs) {
                differs = differs || (compare && text != kept);
                kept = text;
            };
            update(lowPass, wxString::Format("%u", static_cast<unsigned>(settings.lowPassCutoffFrequency)),
                   lowPassDiffers);
            update(gain, analog_coding::GainText(settings, mode, inputCapacity).value_or(gain), gainDiffers);
            update(current, wxString::Format("%.1f", settings.injectCurrent / 10.0), currentDiffers);
            update(capacity, inputCapacity ? wxString::Format("%u", *inputCapacity) : wxString(), capacityDiffers);
            chargeGain = static_cast<long>(settings.capacitiveFeedback);
            corner = static_cast<long>(settings.resistiveFeedback) - 1;
            const int custom = controls.mode->FindString("custom", false);
            if (mode == FrontEndMode::Custom && custom == wxNOT_FOUND) {
                controls.mode->Insert("Custom", std::min<unsigned>(kCustomModeIndex, controls.mode->GetCount()));
            } else if (mode != FrontEndMode::Custom && custom != wxNOT_FOUND) {
                controls.mode->Delete(static_cast<unsigned>(custom));
            }
            previous = mode;
        }
    }
    if (channel == 0) {
        const auto undefinedWhen = [](bool differs, wxString& text) {
            if (differs) {
                text = kBoardUndefined;
            }
        };
        undefinedWhen(gainDiffers, gain);
        undefinedWhen(capacityDiffers, capacity);
        if (capacityDiffers) {
            chargeGain = -1;
            corner = -1;
        }
        undefinedWhen(currentDiffers, current);
        undefinedWhen(lowPassDiffers, lowPass);
        undefinedWhen(couplingDiffers, coupling);
    }
    if (channel == 0 && modeDiffers) {
        if (controls.mode->FindString(kBoardUndefined, true) == wxNOT_FOUND) {
            controls.mode->Append(kBoardUndefined);
        }
        controls.mode->SetStringSelection(kBoardUndefined);
    } else if (mode == FrontEndMode::Custom) {
        controls.mode->SetSelection(controls.mode->FindString("Custom", true));
    } else {
        controls.mode->SetSelection(static_cast<int>(mode));
    }
    OnChoiceAnalogMode(plain);
    controls.capacity->SetValue(capacity);
    OnChangeSensorCapacity(plain);
    controls.chargeGain->SetSelection(BoardCodeSelection(*controls.chargeGain, chargeGain));
    // The corner list belongs to the charge gain just selected.
    OnChangeSensorChargegain(plain);
    controls.cornerFrequency->SetSelection(BoardCodeSelection(*controls.cornerFrequency, corner));
    controls.current->SetValue(current);
    controls.gain->SetValue(gain);
    controls.lowPass->SetValue(lowPass);
    if (!coupling.empty()) {
        if (coupling == kBoardUndefined && controls.coupling->FindString(kBoardUndefined, true) == wxNOT_FOUND) {
            controls.coupling->Append(kBoardUndefined);
        }
        controls.coupling->SetStringSelection(coupling);
    }
    return true;
}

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
        double voltage = 0;
        const bool valid = axis_fields::ParseNumber(controls.iepeVoltage->GetValue(), voltage) &&
                           voltage >= kLowestIEPEVoltage && voltage <= kHighestIEPEVoltage;
        controls.iepeVoltage->SetBackgroundColour(valid ? wxNullColour : kBoardPageInvalid);
        Refresh(true);
        if (!valid) {
            ShowInfoBar("Invalid IEPE voltage! (9.0V <= voltage <= 23.0V)\n", wxICON_ERROR);
            return nullptr;
        }
        result->voltageIEPE.boardType = 1;
        result->voltageIEPE.enable = controls.iepeEnabled->GetValue();
        result->voltageIEPE.potEnable = controls.iepeEnabled->GetValue();
        result->voltageIEPE.voltage = WholeBoardTenths(voltage);
        result->voltageIEPE.reserved = 0;
        // The input mode is not on this page: its choice guards nothing here.
    } else {
        result->voltageIEPE = existing.voltageIEPE;
        if (controls.mode->GetSelection() == wxNOT_FOUND || controls.mode->GetStringSelection() == kBoardUndefined) {
            warnings += "Invalid sensor mode. Ignoring sensor board configuration.\n";
            return nullptr;
        }
    }

    wxString notes = warnings;
    const unsigned position = channel > 0 ? static_cast<unsigned>(channel - 1) / kBoardInputs + 1 : 0;
    const unsigned target = channel > 0 ? static_cast<unsigned>(channel - 1) % kBoardInputs : 0;
    NodeInfo& node = AnalogNodeInfo(nodeID);
    bool iepeNeeded = false;
    bool iepeUnwanted = false;

    // One input read from the page into `settings`; false on an error.
    const auto readInput = [&](tavorin::ChannelConfig& settings, const tavorin::ChannelConfig& kept) {
        if (channel == 0) {
            notes = warnings;
        }
        const int modeIndex = controls.mode->GetSelection();
        const auto mode = static_cast<FrontEndMode>(std::clamp(modeIndex, 0, kCustomModeIndex));
        iepeNeeded = iepeNeeded || mode == FrontEndMode::IEPE || mode == FrontEndMode::Resistive;
        iepeUnwanted = iepeUnwanted || mode == FrontEndMode::Charge || mode == FrontEndMode::Voltage;
        if (mode == FrontEndMode::Custom) {
            settings = kept;
            return true;
        }
        const bool coupledAC = controls.coupling->GetStringSelection() == "AC";
        double factor = 1.0;
        long count = -1;
        bool gainError = false;
        bool failed = false;
        const auto fail = [&](wxWindow* control, const char* text) {
            if (control != nullptr) {
                control->SetBackgroundColour(kBoardPageInvalid);
            }
            errors += text;
            failed = true;
        };
        const auto note = [&](const std::vector<wxString>& added) {
            for (const wxString& text : added) {
                notes += text;
                controls.gain->SetBackgroundColour(kBoardPageNote);
            }
        };
        const auto wholeGain = [&] {
            if (ParseWholeBoardValue(controls.gain->GetValue(), count)) {
                controls.gain->SetBackgroundColour(wxNullColour);
            } else {
                fail(controls.gain, "Invalid gain value! (1 <= gain <= 1000)\n");
                gainError = true;
            }
        };
        if (mode == FrontEndMode::IEPE || (mode == FrontEndMode::Voltage && coupledAC)) {
            double value = 0;
            if (axis_fields::ParseNumber(controls.gain->GetValue(), value)) {
                controls.gain->SetBackgroundColour(wxNullColour);
                const analog_coding::DecimalGain decimal = analog_coding::ChooseDecimalGain(value);
                settings.inputSelect = decimal.inputSelect;
                settings.resistiveFeedback = decimal.resistiveFeedback;
                factor = decimal.factor;
                count = decimal.count;
                note(decimal.notes);
            } else {
                fail(controls.gain, "Invalid gain value! (0.1 <= gain <=1.0, 1 <= gain <= 40000)\n");
                gainError = true;
            }
        }
        analog_coding::SetModeFlags(settings, mode, coupledAC);
        switch (mode) {
        case FrontEndMode::Charge: {
            settings.inputSelect = 1;
            settings.resistiveFeedback = static_cast<std::uint32_t>(controls.cornerFrequency->GetSelection() + 1);
            const int chargeGain = controls.chargeGain->GetSelection();
            settings.capacitiveFeedback = static_cast<std::uint32_t>(chargeGain);
            double value = 0;
            if (!axis_fields::ParseNumber(controls.gain->GetValue(), value) || value <= 0) {
                fail(controls.gain, "Invalid gain value! (1 <= gain <= ???)\n");
                gainError = true;
            } else {
                controls.gain->SetBackgroundColour(wxNullColour);
            }
            long capacitance = 0;
            if (!ParseWholeBoardValue(controls.capacity->GetValue(), capacitance) || capacitance <= 0) {
                fail(controls.capacity, "Invalid sensor capacitance!\n");
                count = static_cast<long>(std::trunc(value));
            } else {
                controls.capacity->SetBackgroundColour(wxNullColour);
                if (!gainError) {
                    factor = static_cast<double>(capacitance) / analog_coding::FeedbackCapacitance(chargeGain);
                    count = static_cast<long>(std::trunc(value / factor));
                    // Kept beside the record even when a later check fails.
                    const auto stored = static_cast<std::uint32_t>(capacitance);
                    if (channel > 0) {
                        node.capacities[static_cast<std::uint32_t>(channel - 1)] = stored;
                    } else {
                        for (std::uint32_t index = 0; index < existing.nonDiffBoard.size() * kBoardInputs; ++index) {
                            node.capacities[index] = stored;
                        }
                    }
                }
            }
            break;
        }
        case FrontEndMode::Voltage:
            if (!coupledAC) {
                settings.inputSelect = 0;
                wholeGain();
            }
            if (controls.coupling->GetStringSelection() != "AC" && controls.coupling->GetStringSelection() != "DC") {
                fail(nullptr, "Invalid coupling method!\n");
            }
            Refresh(true);
            break;
        case FrontEndMode::Resistive:
            settings.inputSelect = 0;
            wholeGain();
            break;
        default:
            break;
        }
        double lowPass = 0;
        if (!axis_fields::ParseNumber(controls.lowPass->GetValue(), lowPass) || lowPass < kLowestLowPass ||
            lowPass > kHighestLowPass) {
            fail(controls.lowPass, "Invalid low-pass filter value! (100Hz <= frequency <= 10kHz)\n");
        } else {
            controls.lowPass->SetBackgroundColour(wxNullColour);
            settings.lowPassCutoffFrequency = static_cast<std::uint16_t>(std::trunc(lowPass));
        }
        if (mode == FrontEndMode::IEPE || mode == FrontEndMode::Resistive) {
            double current = 0;
            if (!axis_fields::ParseNumber(controls.current->GetValue(), current) || current < 0 ||
                current > kHighestCurrent) {
                fail(controls.current, "Invalid current value! (0mA <= current <= 5.4mA)\n");
            } else {
                controls.current->SetBackgroundColour(wxNullColour);
                settings.injectCurrent = WholeBoardTenths(current);
            }
        }
        if (!gainError) {
            const analog_coding::AmplifierGain amplifier = analog_coding::EncodeAmplifierGain(count, factor);
            settings.amplifierGain = amplifier.code;
            note(amplifier.notes);
        }
        Refresh(true);
        return !failed;
    };

    for (const tavorin::IndustrialBoardNonDiff& board : existing.nonDiffBoard) {
        if (channel != 0 && board.stackPosition != position) {
            result->nonDiffBoard.push_back(board);
            continue;
        }
        tavorin::IndustrialBoardNonDiff built;
        built.boardType = 0;
        built.stackPosition = board.stackPosition;
        built.ibndRevision = board.ibndRevision;
        for (unsigned input = 0; input < kBoardInputs; ++input) {
            if (channel != 0 && input != target) {
                built.channelConfig[input] = board.channelConfig[input];
                continue;
            }
            if (!readInput(built.channelConfig[input], board.channelConfig[input])) {
                warnings = notes;
                return nullptr;
            }
        }
        result->nonDiffBoard.push_back(built);
    }
    warnings = notes;
    if (iepeNeeded && !result->voltageIEPE.enable) {
        warnings += "Do not forget to enable the IEPE Voltage when using IEPE (or Resistive) mode!\n";
    }
    if (iepeUnwanted && result->voltageIEPE.enable) {
        warnings += "Do not forget to disable the IEPE Voltage when using Voltage or Charge mode!\n";
    }
    return result;
}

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
    const wxString text = controls.capacity->GetValue();
    if (controls.capacity->IsEnabled() && text != kBoardUndefined) {
        long capacitance = 0;
        const bool valid = ParseWholeBoardValue(text, capacitance) && capacitance >= 1;
        controls.capacity->SetBackgroundColour(valid ? wxNullColour : kBoardPageInvalid);
        Refresh(true);
        if (!valid) {
            ShowInfoBar("Invalid sensor capacitance!\n", wxICON_ERROR);
        } else {
            wxEventBlocker blocker(this);
            const wxString remembered = controls.chargeGain->GetStringSelection();
            controls.chargeGain->Enable();
            controls.chargeGain->Clear();
            controls.chargeGain->Append(analog_coding::ChargeGainItems(static_cast<unsigned long>(capacitance)));
            const int again = controls.chargeGain->FindString(remembered, false);
            controls.chargeGain->SetSelection(again != wxNOT_FOUND ? again : 0);
        }
    }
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
        if (chargeGain == wxNOT_FOUND || controls.chargeGain->IsEmpty() ||
            controls.mode->GetStringSelection() != "Charge" ||
            !ParseWholeBoardValue(controls.capacity->GetValue(), capacitance) || capacitance < 1) {
            for (wxChoice* choice : {controls.chargeGain, controls.cornerFrequency}) {
                choice->Disable();
                choice->Clear();
            }
        } else {
            const wxString remembered = controls.cornerFrequency->GetStringSelection();
            controls.cornerFrequency->Enable();
            controls.cornerFrequency->Clear();
            controls.cornerFrequency->Append(analog_coding::CornerFrequencyItems(chargeGain));
            const int again = controls.cornerFrequency->FindString(remembered, false);
            controls.cornerFrequency->SetSelection(again != wxNOT_FOUND ? again : 0);
        }
    }
    TrackAnalogControl(event, *controls.chargeGain);
}
