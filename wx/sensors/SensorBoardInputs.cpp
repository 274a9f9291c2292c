/*
 * Carries analog front-end settings between board records and dialog controls. For showing,
 * ForEachNamedInput visits the chosen inputs, InputTexts::Add folds each into one set of texts,
 * MarkDiffering marks disagreements, and ShowTexts fills the controls after ShowMode has prepared
 * them. For storing, RebuildBoards copies the boards and hands each chosen place to a callback,
 * for which ChannelReader offers the parsing. Input 0 stands for every place, while other numbers
 * count from 1 through the stack. A reader collects its errors and notes in strings owned by its
 * caller.
 */
#include "wx/sensors/SensorBoardInputs.h"

#include <algorithm>
#include <cmath>

#include <wx/icon.h>

#include "data/config/RaskBoardConfig.h"
#include "wx/sensors/SensorSettingsAnalogControls.h"
#include "wx/sensors/SensorSettingsAxisFields.h"
#include "wx/sensors/SensorSettingsBase.h"

namespace board_inputs {

using analog_coding::FrontEndMode;

// Stands in a control where several inputs disagree. It is also compared as text, so CheckCapacity
// can tell it from a mistyped number.
const wxString kUndefined = "<undefined>";

namespace {

// Marks a field whose text was refused; the note colour below marks a gain that was accepted with
// a remark.
const wxColour kBoardInputInvalid(255, 0, 0);
const wxColour kBoardInputNote(255, 128, 0);
constexpr int kBoardInputCustomIndex = 4;
constexpr unsigned kBoardInputsPerBoard = tavorin::IndustrialBoardNonDiff::kChannels;
constexpr double kBoardInputLowestIEPE = 9.0;
constexpr double kBoardInputHighestIEPE = 23.0;
constexpr double kBoardInputHighestCurrent = 5.4;
constexpr double kBoardInputLowestLowPass = 100;
constexpr double kBoardInputHighestLowPass = 10000;

// Stores one decimal place as a whole number and cuts off the rest: 4.79 becomes 47. The highest
// value the range checks here let through, 23.0, becomes 230 and still fits 8 bits.
std::uint8_t BoardInputTenths(double value) { return static_cast<std::uint8_t>(std::trunc(value * 10)); }

}  // namespace

// Blanks around the number are allowed, but the whole remainder must be a decimal integer, so
// "12.5" and the undefined marker both fail. Base 10 is given explicitly so that "010" reads as
// 10.
bool ParseWhole(const wxString& text, long& value)
{
    wxString trimmed = text;
    trimmed.Trim(true).Trim(false);
    return trimmed.ToLong(&value, 10);
}

void ShowMode(const analog_controls::BoardControls& controls, const wxString& mode, bool couplingAC)
{
    // The list depends on the mode, as Voltage offers no "dQ". Clearing it also drops the
    // selection, which is set again further down.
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
    // These defaults hold for "Custom" and for any text not matched below: every listed control is
    // disabled and no coupling is selected.
    Enables enables{false, false, false, false, false, wxEmptyString};
    if (mode == "IEPE") {
        enables = {false, false, true, false, true, "AC"};
    } else if (mode == "Charge") {
        enables = {true, true, false, false, true, "dQ"};
    } else if (mode == "Voltage") {
        // Voltage is the one mode where the user chooses the coupling; the other modes below and
        // above fix it and show it in a disabled control.
        enables = {false, false, false, true, true, couplingAC ? "AC" : "DC"};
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
    // The charge choices stay empty and disabled until a capacity is entered. This must follow the
    // Enable calls above, which have just enabled both for Charge.
    if (mode == "Charge" && controls.capacity->GetValue().empty()) {
        for (wxChoice* choice : {controls.chargeGain, controls.cornerFrequency}) {
            choice->Clear();
            choice->SetSelection(wxNOT_FOUND);
            choice->Disable();
        }
    }
    const bool named =
        mode == "IEPE" || mode == "Charge" || mode == "Voltage" || mode == "Resistive" || mode == "Custom";
    // The marker leaves the mode list once a real mode is shown. The mode is selected again
    // afterwards because deleting an item can disturb the selection.
    if (const int undefined = controls.mode->FindString(kUndefined, true); named && undefined != wxNOT_FOUND) {
        controls.mode->Delete(static_cast<unsigned>(undefined));
        controls.mode->SetStringSelection(mode);
    }
    if (const int undefined = controls.coupling->FindString(kUndefined, true); undefined != wxNOT_FOUND) {
        controls.coupling->Delete(static_cast<unsigned>(undefined));
    }
}

void ForEachNamedInput(
    const tavorin::RaskBoardConfig& record, unsigned input, const std::map<std::uint32_t, std::uint32_t>& capacities,
    const std::function<void(unsigned place, const tavorin::ChannelConfig& settings,
                             std::optional<std::uint32_t> capacity)>& use)
{
    // Turns the running input number into a board and a place on it: input kBoardInputsPerBoard +
    // 1 gives position 2, place 0. For input 0 both results go unused, since the filters below
    // test input first.
    const unsigned position = input > 0 ? (input - 1) / kBoardInputsPerBoard + 1 : 0;
    const unsigned target = input > 0 ? (input - 1) % kBoardInputsPerBoard : 0;
    for (const tavorin::IndustrialBoardNonDiff& board : record.nonDiffBoard) {
        if (input > 0 && board.stackPosition != position) {
            continue;
        }
        for (unsigned place = 0; place < kBoardInputsPerBoard; ++place) {
            if (input > 0 && place != target) {
                continue;
            }
            // Capacities are keyed by the input number less one, counted through the whole stack,
            // so stack positions must start at 1. The callback gets no capacity when the map has
            // no entry.
            const std::uint32_t index = (board.stackPosition - 1u) * kBoardInputsPerBoard + place;
            const auto stored = capacities.find(index);
            use(place, board.channelConfig[place],
                stored != capacities.end() ? std::optional<std::uint32_t>(stored->second) : std::nullopt);
        }
    }
}

// Appends to result without clearing it. When the callback refuses a place, the board being built
// is dropped but earlier boards stay in result, so a false return means result is incomplete.
bool RebuildBoards(const tavorin::RaskBoardConfig& existing, int input, tavorin::RaskBoardConfig& result,
                   const std::function<bool(const tavorin::ChannelConfig& kept, tavorin::ChannelConfig& settings)>& read)
{
    const unsigned position = input > 0 ? static_cast<unsigned>(input - 1) / kBoardInputsPerBoard + 1 : 0;
    const unsigned target = input > 0 ? static_cast<unsigned>(input - 1) % kBoardInputsPerBoard : 0;
    for (const tavorin::IndustrialBoardNonDiff& board : existing.nonDiffBoard) {
        if (input != 0 && board.stackPosition != position) {
            result.nonDiffBoard.push_back(board);
            continue;
        }
        // A fresh board is built rather than a copy changed, so the callback fills a newly
        // constructed channel and can take from the kept one what the controls do not cover.
        tavorin::IndustrialBoardNonDiff built;
        built.boardType = 0;
        built.stackPosition = board.stackPosition;
        built.ibndRevision = board.ibndRevision;
        for (unsigned place = 0; place < kBoardInputsPerBoard; ++place) {
            if (input != 0 && place != target) {
                // Places on the same board that were not chosen keep their stored settings.
                built.channelConfig[place] = board.channelConfig[place];
                continue;
            }
            if (!read(board.channelConfig[place], built.channelConfig[place])) {
                return false;
            }
        }
        result.nonDiffBoard.push_back(built);
    }
    return true;
}

void MatchCustomItem(wxChoice& modeChoice, FrontEndMode shown)
{
    const int custom = modeChoice.FindString("custom", false);
    if (shown == FrontEndMode::Custom && custom == wxNOT_FOUND) {
        // The index is capped at the item count because Insert accepts no position past the end:
        // with three items, "Custom" goes to index 3. The search ignores case, so an existing
        // "custom" is not doubled.
        modeChoice.Insert("Custom", std::min<unsigned>(kBoardInputCustomIndex, modeChoice.GetCount()));
    } else if (shown != FrontEndMode::Custom && custom != wxNOT_FOUND) {
        modeChoice.Delete(static_cast<unsigned>(custom));
    }
}

// Pass compare as false for the first input, which has nothing to be compared with, and true for
// the rest. Each input is compared with the one before it, and the flags are never lowered here,
// so gains 1, 2, 1 still count as differing.
void InputTexts::Add(const tavorin::ChannelConfig& settings, std::optional<std::uint32_t> inputCapacity,
                     bool compare)
{
    const FrontEndMode previous = mode;
    mode = analog_coding::RecogniseMode(settings);
    modeDiffers = modeDiffers || (compare && mode != previous);
    wxString newCoupling = coupling;
    if (mode == FrontEndMode::Voltage) {
        newCoupling = analog_coding::VoltageCoupledAC(settings) ? "AC" : "DC";
    }
    if (compare) {
        // The coupling text is renewed for Voltage alone, so comparing texts would miss some
        // changes of mode. Leaving IEPE or Charge therefore counts as a coupling difference by
        // itself.
        const bool fromFixed = (previous == FrontEndMode::IEPE || previous == FrontEndMode::Charge) && mode != previous;
        const bool voltageChange =
            previous == FrontEndMode::Voltage && mode == FrontEndMode::Voltage && newCoupling != coupling;
        const bool fromOther = (previous == FrontEndMode::Resistive || previous == FrontEndMode::Custom) &&
                               (mode == FrontEndMode::IEPE || mode == FrontEndMode::Charge ||
                                mode == FrontEndMode::Voltage);
        couplingDiffers = couplingDiffers || fromFixed || voltageChange || fromOther;
    }
    coupling = newCoupling;
    const auto update = [compare](wxString& kept, const wxString& text, bool& differs) {
        differs = differs || (compare && text != kept);
        kept = text;
    };
    update(lowPass, wxString::Format("%u", static_cast<unsigned>(settings.lowPassCutoffFrequency)), lowPassDiffers);
    // An input for which no gain text can be made keeps the previous text and so raises no
    // difference.
    update(gain, analog_coding::GainText(settings, mode, inputCapacity).value_or(gain), gainDiffers);
    // The current is stored in tenths, so 54 is shown as "5.4"; ReadCurrent does the reverse.
    update(current, wxString::Format("%.1f", settings.injectCurrent / 10.0), currentDiffers);
    // A missing capacity becomes an empty text, so an input with a capacity beside one without
    // counts as differing.
    update(capacity, inputCapacity ? wxString::Format("%u", *inputCapacity) : wxString(), capacityDiffers);
}

// Call this after the last Add: a marker written earlier would be compared with the next input's
// text as if it were a value. The mode has no marker here, and modeDiffers alone reports it.
void InputTexts::MarkDiffering()
{
    // The flags are copied into the pairs but the texts are pointed to, so the assignment below
    // reaches the members.
    for (auto [differs, text] : {std::pair{gainDiffers, &gain}, std::pair{capacityDiffers, &capacity},
                                  std::pair{currentDiffers, &current}, std::pair{lowPassDiffers, &lowPass},
                                  std::pair{couplingDiffers, &coupling}}) {
        if (differs) {
            *text = kUndefined;
        }
    }
    // Without a common capacity neither choice keeps an index, even if the inputs' other settings
    // agree.
    if (capacityDiffers) {
        chargeGain = -1;
        corner = -1;
    }
}

// Must follow ShowMode, which rebuilds the coupling list and would discard a marker added here. An
// empty coupling text leaves the selection that ShowMode made.
void ShowTexts(const analog_controls::BoardControls& controls, const InputTexts& texts)
{
    controls.current->SetValue(texts.current);
    controls.gain->SetValue(texts.gain);
    controls.lowPass->SetValue(texts.lowPass);
    if (!texts.coupling.empty()) {
        // The marker has to be an item before it can be selected, and the search keeps a repeated
        // call from adding it twice.
        if (texts.coupling == kUndefined && controls.coupling->FindString(kUndefined, true) == wxNOT_FOUND) {
            controls.coupling->Append(kUndefined);
        }
        controls.coupling->SetStringSelection(texts.coupling);
    }
}

ChannelReader::ChannelReader(wxWindow& dialog, const analog_controls::BoardControls& controls, wxString& errors,
                             wxString& notes)
    : m_dialog(dialog), m_controls(controls), m_errors(errors), m_notes(notes)
{
}

// Records the fault and lets reading go on, so one pass can gather several messages. The control
// is null when no single field is to be coloured.
void ChannelReader::Fail(wxWindow* control, const char* text)
{
    if (control != nullptr) {
        control->SetBackgroundColour(kBoardInputInvalid);
    }
    m_errors += text;
    failed = true;
}

// Notes colour the gain field but do not set failed. An empty list leaves the colour as it was.
void ChannelReader::Note(const std::vector<wxString>& added)
{
    for (const wxString& text : added) {
        m_notes += text;
        m_controls.gain->SetBackgroundColour(kBoardInputNote);
    }
}

// The number goes straight into count, which EncodeGain combines with factor. After a failed
// parse, gainError keeps EncodeGain from using it.
void ChannelReader::ReadWholeGain()
{
    if (ParseWhole(m_controls.gain->GetValue(), count)) {
        m_controls.gain->SetBackgroundColour(wxNullColour);
    } else {
        Fail(m_controls.gain, "Invalid gain value! (1 <= gain <= 1000)\n");
        gainError = true;
    }
}

// IEPE and AC-coupled Voltage take a decimal gain, split into an input selection, a feedback
// setting, a factor and a count. DC-coupled Voltage and Resistive take a whole gain. Charge gets
// only its mode flags here, its gain being read through ReadChargeValue.
void ChannelReader::ReadModeGain(tavorin::ChannelConfig& settings, FrontEndMode mode, bool coupledAC)
{
    if (mode == FrontEndMode::IEPE || (mode == FrontEndMode::Voltage && coupledAC)) {
        double value = 0;
        if (axis_fields::ParseNumber(m_controls.gain->GetValue(), value)) {
            // The colour is reset before Note runs, or the reset would wipe out the note colour.
            m_controls.gain->SetBackgroundColour(wxNullColour);
            const analog_coding::DecimalGain decimal = analog_coding::ChooseDecimalGain(value);
            settings.inputSelect = decimal.inputSelect;
            settings.resistiveFeedback = decimal.resistiveFeedback;
            factor = decimal.factor;
            count = decimal.count;
            Note(decimal.notes);
        } else {
            Fail(m_controls.gain, "Invalid gain value! (0.1 <= gain <=1.0, 1 <= gain <= 40000)\n");
            gainError = true;
        }
    }
    analog_coding::SetModeFlags(settings, mode, coupledAC);
    if (mode == FrontEndMode::Voltage) {
        if (!coupledAC) {
            // Written after SetModeFlags, so the 0 stands whatever that call put there.
            settings.inputSelect = 0;
            ReadWholeGain();
        }
        const wxString couplingText = m_controls.coupling->GetStringSelection();
        // Tests the control itself rather than coupledAC, so an empty selection or the undefined
        // marker is refused.
        if (couplingText != "AC" && couplingText != "DC") {
            Fail(nullptr, "Invalid coupling method!\n");
        }
        m_dialog.Refresh(true);
    } else if (mode == FrontEndMode::Resistive) {
        settings.inputSelect = 0;
        ReadWholeGain();
    }
}

// Hands the number to the caller and leaves count and factor alone, unlike the other gain readers.
// Zero and negative values are refused.
bool ChannelReader::ReadChargeValue(double& value)
{
    if (!axis_fields::ParseNumber(m_controls.gain->GetValue(), value) || value <= 0) {
        Fail(m_controls.gain, "Invalid gain value! (1 <= gain <= ??" "?)\n");
        gainError = true;
        return false;
    }
    m_controls.gain->SetBackgroundColour(wxNullColour);
    return true;
}

// A bad capacitance sets failed but not gainError, so it does not by itself stop EncodeGain.
bool ChannelReader::ReadCapacitance(long& capacitance)
{
    if (!ParseWhole(m_controls.capacity->GetValue(), capacitance) || capacitance <= 0) {
        Fail(m_controls.capacity, "Invalid sensor capacitance!\n");
        return false;
    }
    m_controls.capacity->SetBackgroundColour(wxNullColour);
    return true;
}

void ChannelReader::ReadLowPass(tavorin::ChannelConfig& settings)
{
    double lowPass = 0;
    if (!axis_fields::ParseNumber(m_controls.lowPass->GetValue(), lowPass) || lowPass < kBoardInputLowestLowPass ||
        lowPass > kBoardInputHighestLowPass) {
        Fail(m_controls.lowPass, "Invalid low-pass filter value! (100Hz <= frequency <= 10kHz)\n");
    } else {
        m_controls.lowPass->SetBackgroundColour(wxNullColour);
        // Both limits are allowed and fractions are cut off: 150.9 is stored as 150. The upper
        // limit of 10000 fits the 16-bit field, and a refused text leaves the setting untouched.
        settings.lowPassCutoffFrequency = static_cast<std::uint16_t>(std::trunc(lowPass));
    }
}

void ChannelReader::ReadCurrent(tavorin::ChannelConfig& settings)
{
    double current = 0;
    // Zero is a valid current. The upper limit of 5.4 is stored as 54.
    if (!axis_fields::ParseNumber(m_controls.current->GetValue(), current) || current < 0 ||
        current > kBoardInputHighestCurrent) {
        Fail(m_controls.current, "Invalid current value! (0mA <= current <= 5.4mA)\n");
    } else {
        m_controls.current->SetBackgroundColour(wxNullColour);
        settings.injectCurrent = BoardInputTenths(current);
    }
}

// Call this after the gain has been read, since it works on the count and factor left by that
// step. After a gain error it returns nothing, leaves amplifierGain alone and adds no notes.
std::optional<analog_coding::AmplifierGain> ChannelReader::EncodeGain(tavorin::ChannelConfig& settings)
{
    if (gainError) {
        return std::nullopt;
    }
    analog_coding::AmplifierGain amplifier = analog_coding::EncodeAmplifierGain(count, factor);
    settings.amplifierGain = amplifier.code;
    Note(amplifier.notes);
    return amplifier;
}

// Nothing is returned both when there is no capacity to check and when the text is wrong; only the
// second case colours the field and shows the info bar. A disabled field or the undefined marker
// is passed over silently.
std::optional<long> CheckCapacity(SensorConfigDialog& dialog, const analog_controls::BoardControls& controls)
{
    const wxString text = controls.capacity->GetValue();
    if (!controls.capacity->IsEnabled() || text == kUndefined) {
        return std::nullopt;
    }
    long capacitance = 0;
    const bool valid = ParseWhole(text, capacitance) && capacitance >= 1;
    controls.capacity->SetBackgroundColour(valid ? wxNullColour : kBoardInputInvalid);
    dialog.Refresh(true);
    if (!valid) {
        dialog.ShowInfoBar("Invalid sensor capacitance!\n", wxICON_ERROR);
        return std::nullopt;
    }
    return capacitance;
}

void RefillKeepingSelection(wxChoice& choice, const std::vector<wxString>& items, bool caseSensitive)
{
    // Taken before Clear, which would lose it. If the new items lack the old text, the first one
    // is selected, so the list should not be empty.
    const wxString remembered = choice.GetStringSelection();
    choice.Enable();
    choice.Clear();
    choice.Append(items);
    const int again = choice.FindString(remembered, caseSensitive);
    choice.SetSelection(again != wxNOT_FOUND ? again : 0);
}

// Both limits are accepted. The colour is set on success too, which removes the red of an earlier
// failed check.
std::optional<double> ReadIEPEVoltage(SensorConfigDialog& dialog, const analog_controls::BoardControls& controls)
{
    double voltage = 0;
    const bool valid = axis_fields::ParseNumber(controls.iepeVoltage->GetValue(), voltage) &&
                       voltage >= kBoardInputLowestIEPE && voltage <= kBoardInputHighestIEPE;
    controls.iepeVoltage->SetBackgroundColour(valid ? wxNullColour : kBoardInputInvalid);
    dialog.Refresh(true);
    if (!valid) {
        dialog.ShowInfoBar("Invalid IEPE voltage! (9.0V <= voltage <= 23.0V)\n", wxICON_ERROR);
        return std::nullopt;
    }
    return voltage;
}

// Does no range check of its own: voltages accepted by ReadIEPEVoltage, 9.0 to 23.0, are stored as
// 90 to 230. Both enable fields follow the one flag, and the voltage is stored even when the
// supply is off.
void FillIEPESupply(tavorin::IEPE_voltage& supply, bool enabled, double voltage)
{
    supply.boardType = 1;
    supply.enable = enabled;
    supply.potEnable = enabled;
    supply.voltage = BoardInputTenths(voltage);
    supply.reserved = 0;
}

}  // namespace board_inputs
