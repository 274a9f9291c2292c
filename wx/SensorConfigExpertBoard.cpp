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
#include "wx/NodeInfo.h"
#include "wx/SensorConfigExpertDialog.h"
#include "wx/SensorQueries.h"
#include "wx/SensorSettingsAnalogCoding.h"
#include "wx/SensorSettingsAnalogControls.h"
#include "wx/SensorSettingsAxisFields.h"
#include "wx/TavorinStudio.h"
#include "wx/TavorinStudioConfig.h"

namespace {

using analog_coding::FrontEndMode;
using analog_controls::BoardControls;

constexpr const char* kExpertBoardPrefix = "sensor_settings_";
const wxColour kExpertBoardInvalid(255, 0, 0);
const wxColour kExpertBoardNote(255, 128, 0);
const wxString kExpertBoardUndefined = "<undefined>";
constexpr int kExpertBoardCustomIndex = 4;
constexpr unsigned kExpertBoardInputs = tavorin::IndustrialBoardNonDiff::kChannels;

bool ExpertBoardWhole(const wxString& text, long& value)
{
    wxString trimmed = text;
    trimmed.Trim(true).Trim(false);
    return trimmed.ToLong(&value, 10);
}

int ExpertBoardSelection(const wxChoice& choice, long code)
{
    return code >= 0 && code < static_cast<long>(choice.GetCount()) ? static_cast<int>(code) : wxNOT_FOUND;
}

void ExpertBoardAddOnce(wxChoice& choice, const wxString& text)
{
    if (choice.FindString(text, true) == wxNOT_FOUND) {
        choice.Append(text);
    }
}

}  // namespace

NodeInfo& SensorConfigExpertDialog::BoardNodeInfo(unsigned nodeID)
{
    const tavorin::DeviceInfo info = m_mainFrame->GetDeviceInfo(CurrentPort(), nodeID);
    return m_mainFrame->GetConfig().GetNodeInfo(info.GetNodeID(), info.serialNr);
}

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
    const bool hasBoards = config.HasConfig(tavorin::CONFIG_RASK_BOARD);
    panel->Show(hasBoards);
    for (wxWindow* part : adcParts) {
        part->Show(!hasBoards);
    }
    unsigned nodeID = kAllNodes;
    if (!hasBoards || !GetDestID(nodeID)) {
        return false;
    }
    wxEventBlocker blocker(this);
    const tavorin::RaskBoardConfig& record = config.GetRaskBoardConfig();
    const NodeInfo& node = BoardNodeInfo(nodeID);
    const unsigned position = input > 0 ? (input - 1) / kExpertBoardInputs + 1 : 0;
    const unsigned target = input > 0 ? (input - 1) % kExpertBoardInputs : 0;

    wxString coupling, gain, current, lowPass, capacity;
    bool modeDiffers = false, couplingDiffers = false, gainDiffers = false, currentDiffers = false,
         lowPassDiffers = false, capacityDiffers = false;
    long chargeGain = -1;
    long corner = -1;
    bool visited = false;
    FrontEndMode mode = FrontEndMode::Custom;
    FrontEndMode previous = FrontEndMode::Custom;
    for (const tavorin::IndustrialBoardNonDiff& board : record.nonDiffBoard) {
        if (input > 0 && board.stackPosition != position) {
            continue;
        }
        for (unsigned channel = 0; channel < kExpertBoardInputs; ++channel) {
            if (input > 0 && channel != target) {
                continue;
            }
            const bool compare = input == 0 && visited;
            visited = true;
            const tavorin::ChannelConfig& settings = board.channelConfig[channel];
            mode = analog_coding::RecogniseMode(settings);
            modeDiffers = modeDiffers || (compare && mode != previous);
            wxString newCoupling = coupling;
            if (mode == FrontEndMode::Voltage) {
                newCoupling = analog_coding::VoltageCoupledAC(settings) ? "AC" : "DC";
            }
            if (compare) {
                const bool fromFixed =
                    (previous == FrontEndMode::IEPE || previous == FrontEndMode::Charge) && mode != previous;
                const bool voltageChange =
                    previous == FrontEndMode::Voltage && mode == FrontEndMode::Voltage && newCoupling != coupling;
                const bool fromOther = (previous == FrontEndMode::Resistive || previous == FrontEndMode::Custom) &&
                                       (mode == FrontEndMode::IEPE || mode == FrontEndMode::Charge ||
                                        mode == FrontEndMode::Voltage);
                couplingDiffers = couplingDiffers || fromFixed || voltageChange || fromOther;
            }
            coupling = newCoupling;
            const std::uint32_t index = (board.stackPosition - 1u) * kExpertBoardInputs + channel;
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
            if (inputCapacity) {
                chargeGain = static_cast<long>(settings.capacitiveFeedback);
                corner = static_cast<long>(settings.resistiveFeedback) - 1;
            }
            const int custom = controls.mode->FindString("custom", false);
            if (mode == FrontEndMode::Custom && custom == wxNOT_FOUND) {
                controls.mode->Insert("Custom",
                                      std::min<unsigned>(kExpertBoardCustomIndex, controls.mode->GetCount()));
            } else if (mode != FrontEndMode::Custom && custom != wxNOT_FOUND) {
                controls.mode->Delete(static_cast<unsigned>(custom));
            }
            previous = mode;
        }
    }
    if (input == 0) {
        for (auto [differs, text] : {std::pair{gainDiffers, &gain}, std::pair{capacityDiffers, &capacity},
                                      std::pair{currentDiffers, &current}, std::pair{lowPassDiffers, &lowPass},
                                      std::pair{couplingDiffers, &coupling}}) {
            if (differs) {
                *text = kExpertBoardUndefined;
            }
        }
        if (capacityDiffers) {
            chargeGain = -1;
            corner = -1;
        }
    }
    if (input == 0 && modeDiffers) {
        ExpertBoardAddOnce(*controls.mode, kExpertBoardUndefined);
        controls.mode->SetStringSelection(kExpertBoardUndefined);
    } else if (!visited) {
        // No board carries the input: no mode, so every board control ends disabled.
        controls.mode->SetSelection(wxNOT_FOUND);
    } else {
        controls.mode->SetSelection(ExpertBoardSelection(*controls.mode, static_cast<long>(mode)));
    }
    wxCommandEvent plain;
    OnChoiceAnalogMode(plain);
    controls.capacity->SetValue(capacity);
    OnChangeSensorCapacity(plain);
    controls.chargeGain->SetSelection(ExpertBoardSelection(*controls.chargeGain, chargeGain));
    if (chargeGain >= 0 && chargeGain <= 3) {
        controls.cornerFrequency->Clear();
        controls.cornerFrequency->Append(analog_coding::CornerFrequencyItems(static_cast<int>(chargeGain)));
    }
    controls.cornerFrequency->SetSelection(ExpertBoardSelection(*controls.cornerFrequency, corner));
    controls.current->SetValue(current);
    controls.gain->SetValue(gain);
    controls.lowPass->SetValue(lowPass);
    if (!coupling.empty()) {
        if (coupling == kExpertBoardUndefined) {
            ExpertBoardAddOnce(*controls.coupling, kExpertBoardUndefined);
        }
        controls.coupling->SetStringSelection(coupling);
    }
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
        wxEventBlocker blocker(this);
        controls.coupling->Clear();
        if (mode == "Voltage") {
            controls.coupling->Append(std::vector<wxString>{"AC", "DC"});
        } else {
            controls.coupling->Append(std::vector<wxString>{"dQ", "AC", "DC"});
        }
        struct Enables {
            bool capacity, charge, current, coupling, gainAndLowPass;
            wxString couplingText;
        };
        Enables enables{false, false, false, false, false, wxEmptyString};
        if (mode == "IEPE") {
            enables = {false, false, true, false, true, "AC"};
        } else if (mode == "Charge") {
            enables = {true, true, false, false, true, "dQ"};
        } else if (mode == "Voltage") {
            enables = {false, false, false, true, true, m_couplingAC ? "AC" : "DC"};
        } else if (mode == "Resistive") {
            enables = {false, false, true, false, true, "DC"};
        }
        controls.capacity->Enable(enables.capacity);
        controls.chargeGain->Enable(enables.charge);
        controls.cornerFrequency->Enable(enables.charge);
        controls.current->Enable(enables.current);
        controls.coupling->Enable(enables.coupling);
        controls.gain->Enable(enables.gainAndLowPass);
        controls.lowPass->Enable(enables.gainAndLowPass);
        if (enables.couplingText.empty()) {
            controls.coupling->SetSelection(wxNOT_FOUND);
        } else {
            controls.coupling->SetStringSelection(enables.couplingText);
        }
        if (mode == "Charge" && controls.capacity->GetValue().empty()) {
            for (wxChoice* choice : {controls.chargeGain, controls.cornerFrequency}) {
                choice->Clear();
                choice->SetSelection(wxNOT_FOUND);
                choice->Disable();
            }
        }
        const bool named =
            mode == "IEPE" || mode == "Charge" || mode == "Voltage" || mode == "Resistive" || mode == "Custom";
        if (const int undefined = controls.mode->FindString(kExpertBoardUndefined, true);
            named && undefined != wxNOT_FOUND) {
            controls.mode->Delete(static_cast<unsigned>(undefined));
            controls.mode->SetStringSelection(mode);
        }
        if (const int undefined = controls.coupling->FindString(kExpertBoardUndefined, true);
            undefined != wxNOT_FOUND) {
            controls.coupling->Delete(static_cast<unsigned>(undefined));
        }
    }
    for (wxWindow* box :
         std::initializer_list<wxWindow*>{controls.gain, controls.lowPass, controls.current, controls.capacity}) {
        box->SetBackgroundColour(wxNullColour);
    }
    OnHideInfoBar(event);
    Refresh(true);
}

void SensorConfigExpertDialog::OnChangeSensorCapacity(wxCommandEvent& event)
{
    const BoardControls controls(*this, kExpertBoardPrefix);
    if (controls.chargeGain == nullptr || controls.capacity == nullptr ||
        FindWindow(XRCID("sensor_settings_tree")) == nullptr) {
        ReportUnavailable("OnChangeSensorCapacity");
        return;
    }
    const wxString text = controls.capacity->GetValue();
    if (controls.capacity->IsEnabled() && text != kExpertBoardUndefined) {
        long capacitance = 0;
        const bool valid = ExpertBoardWhole(text, capacitance) && capacitance >= 1;
        controls.capacity->SetBackgroundColour(valid ? wxNullColour : kExpertBoardInvalid);
        Refresh(true);
        if (!valid) {
            ShowInfoBar("Invalid sensor capacitance!\n", wxICON_ERROR);
        } else {
            OnHideInfoBar(event);
            wxEventBlocker blocker(this);
            const wxString remembered = controls.chargeGain->GetStringSelection();
            controls.chargeGain->Enable();
            controls.chargeGain->Clear();
            controls.chargeGain->Append(analog_coding::ChargeGainItems(static_cast<unsigned long>(capacitance)));
            const int again = controls.chargeGain->FindString(remembered, true);
            controls.chargeGain->SetSelection(again != wxNOT_FOUND ? again : 0);
        }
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
        for (wxChoice* choice : {controls.chargeGain, controls.cornerFrequency}) {
            choice->Disable();
            choice->Clear();
        }
        return;
    }
    const wxString remembered = controls.cornerFrequency->GetStringSelection();
    controls.cornerFrequency->Enable();
    controls.cornerFrequency->Clear();
    controls.cornerFrequency->Append(analog_coding::CornerFrequencyItems(chargeGain));
    const int again = controls.cornerFrequency->FindString(remembered, true);
    controls.cornerFrequency->SetSelection(again != wxNOT_FOUND ? again : 0);
}

void SensorConfigExpertDialog::OnChangeSensorCoupling(wxCommandEvent&)
{
    const BoardControls controls(*this, kExpertBoardPrefix);
    if (controls.coupling == nullptr) {
        ReportUnavailable("OnChangeSensorCoupling");
        return;
    }
    m_couplingAC = controls.coupling->GetStringSelection() == "AC";
}

bool SensorConfigExpertDialog::ReadBoardChannel(const BoardChannelRead& read, tavorin::ChannelConfig& settings,
                                                wxString& errors, wxString& notes)
{
    const BoardControls controls(*this, kExpertBoardPrefix);
    const int modeIndex = controls.mode->GetSelection();
    const bool known = modeIndex >= 0 && modeIndex <= kExpertBoardCustomIndex &&
                       controls.mode->GetString(static_cast<unsigned>(modeIndex)) != kExpertBoardUndefined;
    const auto mode = known ? static_cast<FrontEndMode>(modeIndex) : FrontEndMode::Custom;
    if (known && mode == FrontEndMode::Custom) {
        // Nothing of a Custom input is on the page: the node's own settings stay.
        settings = read.kept;
        return true;
    }
    const bool coupledAC = controls.coupling->GetStringSelection() == "AC";
    double factor = 1.0;
    long count = -1;
    bool gainError = !known;
    bool failed = !known;
    const auto fail = [&](wxWindow* control, const char* text) {
        if (control != nullptr) {
            control->SetBackgroundColour(kExpertBoardInvalid);
        }
        errors += text;
        failed = true;
    };
    const auto note = [&](const std::vector<wxString>& added) {
        for (const wxString& text : added) {
            notes += text;
            controls.gain->SetBackgroundColour(kExpertBoardNote);
        }
    };
    const auto wholeGain = [&] {
        if (ExpertBoardWhole(controls.gain->GetValue(), count)) {
            controls.gain->SetBackgroundColour(wxNullColour);
        } else {
            fail(controls.gain, "Invalid gain value! (1 <= gain <= 1000)\n");
            gainError = true;
        }
    };
    if (known) {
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
    }
    bool chargeRounding = false;
    double chargeValue = 0;
    if (known && mode == FrontEndMode::Charge) {
        settings.inputSelect = 1;
        settings.resistiveFeedback = static_cast<std::uint32_t>(controls.cornerFrequency->GetSelection() + 1);
        const int chargeGain = controls.chargeGain->GetSelection();
        settings.capacitiveFeedback = static_cast<std::uint32_t>(std::max(chargeGain, 0));
        if (!axis_fields::ParseNumber(controls.gain->GetValue(), chargeValue) || chargeValue <= 0) {
            fail(controls.gain, "Invalid gain value! (1 <= gain <= ?" "??)\n");
            gainError = true;
        } else {
            controls.gain->SetBackgroundColour(wxNullColour);
        }
        long capacitance = 0;
        if (!ExpertBoardWhole(controls.capacity->GetValue(), capacitance) || capacitance <= 0) {
            fail(controls.capacity, "Invalid sensor capacitance!\n");
            gainError = true;
        } else {
            controls.capacity->SetBackgroundColour(wxNullColour);
            if (!gainError) {
                factor = static_cast<double>(capacitance) / analog_coding::FeedbackCapacitance(chargeGain);
                count = static_cast<long>(std::trunc(chargeValue / factor));
                chargeRounding = true;
                // Kept beside the record even when a later check refuses it.
                for (const std::uint32_t index : read.capacityIndexes) {
                    read.node.capacities[index] = static_cast<std::uint32_t>(capacitance);
                }
            }
        }
    } else if (known && mode == FrontEndMode::Voltage) {
        if (!coupledAC) {
            settings.inputSelect = 0;
            wholeGain();
        }
        const wxString couplingText = controls.coupling->GetStringSelection();
        if (couplingText != "AC" && couplingText != "DC") {
            fail(nullptr, "Invalid coupling method!\n");
        }
        Refresh(true);
    } else if (known && mode == FrontEndMode::Resistive) {
        settings.inputSelect = 0;
        wholeGain();
    }
    double lowPass = 0;
    if (!axis_fields::ParseNumber(controls.lowPass->GetValue(), lowPass) || lowPass < 100 || lowPass > 10000) {
        fail(controls.lowPass, "Invalid low-pass filter value! (100Hz <= frequency <= 10kHz)\n");
    } else {
        controls.lowPass->SetBackgroundColour(wxNullColour);
        settings.lowPassCutoffFrequency = static_cast<std::uint16_t>(std::trunc(lowPass));
    }
    if (known && (mode == FrontEndMode::IEPE || mode == FrontEndMode::Resistive)) {
        double current = 0;
        if (!axis_fields::ParseNumber(controls.current->GetValue(), current) || current < 0 || current > 5.4) {
            fail(controls.current, "Invalid current value! (0mA <= current <= 5.4mA)\n");
        } else {
            controls.current->SetBackgroundColour(wxNullColour);
            settings.injectCurrent = static_cast<std::uint8_t>(std::trunc(current * 10));
        }
    }
    if (!gainError) {
        const analog_coding::AmplifierGain amplifier = analog_coding::EncodeAmplifierGain(count, factor);
        settings.amplifierGain = amplifier.code;
        note(amplifier.notes);
        // A charge gain the step cannot reach exactly is rounded down like the others, and said so.
        const long reached = static_cast<long>(std::trunc(analog_coding::AmplifierValue(amplifier.code) * factor));
        if (chargeRounding && amplifier.notes.empty() && static_cast<double>(reached) != chargeValue) {
            note({analog_coding::LowerNote(wxString::Format("%d\n", static_cast<int>(reached)))});
        }
    }
    Refresh(true);
    return !failed;
}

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
    result->voltageIEPE = existing.voltageIEPE;
    wxString notes = warnings;
    const unsigned position = input > 0 ? static_cast<unsigned>(input - 1) / kExpertBoardInputs + 1 : 0;
    const unsigned target = input > 0 ? static_cast<unsigned>(input - 1) % kExpertBoardInputs : 0;
    BoardChannelRead read{BoardNodeInfo(nodeID), {}, {}};
    if (input > 0) {
        read.capacityIndexes.push_back(static_cast<std::uint32_t>(input - 1));
    } else {
        for (std::uint32_t index = 0; index < existing.nonDiffBoard.size() * kExpertBoardInputs; ++index) {
            read.capacityIndexes.push_back(index);
        }
    }
    for (const tavorin::IndustrialBoardNonDiff& board : existing.nonDiffBoard) {
        if (input > 0 && board.stackPosition != position) {
            result->nonDiffBoard.push_back(board);
            continue;
        }
        tavorin::IndustrialBoardNonDiff built;
        built.boardType = 0;
        built.stackPosition = board.stackPosition;
        built.ibndRevision = board.ibndRevision;
        for (unsigned channel = 0; channel < kExpertBoardInputs; ++channel) {
            if (input > 0 && channel != target) {
                built.channelConfig[channel] = board.channelConfig[channel];
                continue;
            }
            if (input == 0) {
                // Every input gets the same page values: the last one's warnings stand for all.
                notes = warnings;
            }
            read.kept = board.channelConfig[channel];
            if (!ReadBoardChannel(read, built.channelConfig[channel], errors, notes)) {
                warnings = notes;
                return {};
            }
        }
        result->nonDiffBoard.push_back(built);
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
    controls.iepeVoltage->SetValue(wxString::Format("%.1f", supply.voltage / 10.0));
    wxCommandEvent plain;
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
    controls.iepeVoltage->SetBackgroundColour(wxNullColour);
    Refresh(true);
}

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
    double voltage = 0;
    const bool valid =
        axis_fields::ParseNumber(controls.iepeVoltage->GetValue(), voltage) && voltage >= 9.0 && voltage <= 23.0;
    controls.iepeVoltage->SetBackgroundColour(valid ? wxNullColour : kExpertBoardInvalid);
    Refresh(true);
    if (!valid) {
        ShowInfoBar("Invalid IEPE voltage! (9.0V <= voltage <= 23.0V)\n", wxICON_ERROR);
        return {};
    }
    wxCommandEvent plain;
    OnHideInfoBar(plain);
    auto result = std::make_shared<tavorin::RaskBoardConfig>();
    result->voltageIEPE.boardType = 1;
    result->voltageIEPE.enable = controls.iepeEnabled->GetValue();
    result->voltageIEPE.potEnable = controls.iepeEnabled->GetValue();
    result->voltageIEPE.voltage = static_cast<std::uint8_t>(std::trunc(voltage * 10));
    result->voltageIEPE.reserved = 0;
    result->nonDiffBoard = working->GetRaskBoardConfig().nonDiffBoard;
    return result;
}
