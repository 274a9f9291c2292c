// The hardware codes of a sensor board's input front end and their texts.
#include "wx/sensors/SensorSettingsAnalogCoding.h"

#include <array>
#include <cmath>

#include "data/config/RaskBoardConfig.h"

namespace analog_coding {

namespace {

// Tenths of a gain are counted with this slack, so that 0.3 is three tenths
// although 0.3 / 0.1 falls just short of 3 in binary.
constexpr double kAnalogCodingTenthSlack = 1e-9;
constexpr long kLargestAmplifierCount = 1000;
constexpr long kHighestDecimalGain = 40000;
constexpr long kSecondStageFactor = 40;

// Undoes the split into factor and count for a note: count 150 with factor 40 reads 6000.
wxString AmplifierCountNote(long count, double factor)
{
    return wxString::Format("%d\n", static_cast<int>(std::trunc(static_cast<double>(count) * factor)));
}

}  // namespace

// Sorts by the capacitive and inject flags first; resistive feedback then tells IEPE from
// Resistive. inputSelectEnable has no say. Combinations that no test takes, such as inject without
// its pot or capacitive feedback without resistive, come out as Custom.
FrontEndMode RecogniseMode(const tavorin::ChannelConfig& input)
{
    const bool resistive = input.resistiveFeedbackSelectEnable;
    const bool capacitive = input.capacitiveFeedbackSelectEnable;
    const bool inject = input.currentInjectEnable;
    const bool injectPot = input.currentInjectPotEnable;
    // The pot flag is not looked at here, so an input with the pot on but injection off still
    // reads as Voltage.
    if (!capacitive && !inject) {
        return FrontEndMode::Voltage;
    }
    if (!capacitive && inject && injectPot) {
        return resistive ? FrontEndMode::IEPE : FrontEndMode::Resistive;
    }
    if (resistive && capacitive && !inject) {
        return FrontEndMode::Charge;
    }
    return FrontEndMode::Custom;
}

bool VoltageCoupledAC(const tavorin::ChannelConfig& input) { return input.resistiveFeedbackSelectEnable; }

// Writes a set of flags that RecogniseMode maps back to the same mode, and VoltageCoupledAC to the
// same coupling for Voltage, so a change to a mode's flags has to be made on both sides.
void SetModeFlags(tavorin::ChannelConfig& input, FrontEndMode mode, bool coupledAC)
{
    // inputSelect, resistive, capacitive, current inject, current-inject pot.
    using Flags = std::array<bool, 5>;
    Flags flags{};
    switch (mode) {
    case FrontEndMode::IEPE:
        flags = {true, true, false, true, true};
        break;
    case FrontEndMode::Charge:
        flags = {true, true, true, false, false};
        break;
    case FrontEndMode::Voltage:
        flags = {true, coupledAC, false, false, false};
        break;
    case FrontEndMode::Resistive:
        flags = {true, false, false, true, true};
        break;
    case FrontEndMode::Custom:
        // Leaves before any flag is written, so a Custom input keeps its combination,
        // gainPotEnable included.
        return;
    }
    input.inputSelectEnable = flags[0];
    input.resistiveFeedbackSelectEnable = flags[1];
    input.capacitiveFeedbackSelectEnable = flags[2];
    input.currentInjectEnable = flags[3];
    input.currentInjectPotEnable = flags[4];
    input.gainPotEnable = false;
}

wxString LowerNote(const wxString& value)
{
    return "This gain value is not supported. Using nearest lower value: " + value;
}

wxString HigherNote(const wxString& value)
{
    return "This gain value is not supported. Using nearest higher value: " + value;
}

// Splits a gain into factor times count, the pair EncodeAmplifierGain takes. Gains of 1 to 999 use
// the amplifier alone (factor 1), 1000 to 40000 go through the stage of 40, and gains below 1 are
// counted in tenths.
DecimalGain ChooseDecimalGain(double gain)
{
    DecimalGain result;
    if (gain >= 1) {
        const double whole = std::trunc(gain);
        // Anything above the limit becomes 40001 before the cast, because converting a double that
        // a long cannot hold is undefined; 40001 is enough to reach the limit branch below.
        const long x = whole > kHighestDecimalGain ? kHighestDecimalGain + 1 : static_cast<long>(whole);
        if (gain != whole) {
            result.notes.push_back(LowerNote(wxString::Format("%.0f\n", whole)));
        }
        if (x <= 999) {
            result.inputSelect = 2;
            result.count = x;
            return result;
        }
        result.inputSelect = 1;
        result.resistiveFeedback = 2;
        result.factor = kSecondStageFactor;
        if (x > kHighestDecimalGain) {
            result.notes.push_back(LowerNote(wxString::Format("%ld\n", kHighestDecimalGain)));
            result.count = kLargestAmplifierCount;
            return result;
        }
        // The division drops the remainder: 1010 gives count 25 and a note for 1000.
        // EncodeAmplifierGain then cuts 25 to 20 and makes a note of its own, for 20 * 40 = 800.
        result.count = x / kSecondStageFactor;
        if (x % kSecondStageFactor != 0) {
            result.notes.push_back(LowerNote(wxString::Format("%ld\n", result.count * kSecondStageFactor)));
        }
        return result;
    }
    if (gain < 0.1) {
        gain = 0.1;
        result.notes.push_back(HigherNote(wxString::Format("%.1f\n", 0.1)));
    }
    result.inputSelect = 1;
    result.resistiveFeedback = 0;
    result.factor = 0.1;
    const double tenths = gain * 10;
    // A gain of 0.35 is 3.5 tenths: the count is 3, and the 0.5 left over brings a note for 0.3.
    result.count = static_cast<long>(std::trunc(tenths + kAnalogCodingTenthSlack));
    if (tenths - static_cast<double>(result.count) > kAnalogCodingTenthSlack) {
        result.notes.push_back(LowerNote(wxString::Format("%.1f\n", static_cast<double>(result.count) * 0.1)));
    }
    return result;
}

// Codes a count as a decade in the high nibble (4, 5 or 6 for 1, 10 or 100) and a multiplier in
// the low one. Counts between two steps go down with a note: 237 becomes 0x62, which
// AmplifierValue reads as 200.
AmplifierGain EncodeAmplifierGain(long count, double factor)
{
    AmplifierGain result;
    const auto lower = [&](long value) { result.notes.push_back(LowerNote(AmplifierCountNote(value, factor))); };
    if (count <= 0) {
        result.code = 0x41;
        result.notes.push_back(HigherNote(AmplifierCountNote(1, factor)));
    } else if (count <= 15) {
        result.code = static_cast<std::uint8_t>(0x40 + count);
    } else if (count <= 19) {
        // Counts of 16 to 19 stay at 15, since the next decade's 0x51 would drop them to 10.
        result.code = 0x4F;
        lower(15);
    } else if (count <= 150) {
        result.code = static_cast<std::uint8_t>(0x50 + count / 10);
        if (count % 10 != 0) {
            lower(count / 10 * 10);
        }
    } else if (count <= 199) {
        result.code = 0x5F;
        lower(150);
    } else if (count <= kLargestAmplifierCount) {
        result.code = static_cast<std::uint8_t>(0x60 + count / 100);
        if (count % 100 != 0) {
            lower(count / 100 * 100);
        }
    } else {
        result.code = 0x6A;
        lower(kLargestAmplifierCount);
    }
    return result;
}

double AmplifierValue(std::uint8_t code)
{
    const double low = code & 0x0F;
    switch (code >> 4) {
    case 6:
        return low * 100;
    case 5:
        return low * 10;
    default:
        return low;
    }
}

double FeedbackCapacitance(long code)
{
    switch (code) {
    case 0:
        return 10;
    case 1:
        return 100;
    case 2:
        return 1000;
    default:
        return 10000;
    }
}

// Reverses the coding for display. Only IEPE and AC voltage apply the input stage's factor: code
// 0x43 with input select 1 and feedback 0 shows 0.3. For charge, an amplifier value of 20 with 500
// pF on feedback code 1 shows 20 * 500 / 100 = 100.
std::optional<wxString> GainText(const tavorin::ChannelConfig& input, FrontEndMode mode,
                                 std::optional<std::uint32_t> capacitance)
{
    double value = AmplifierValue(input.amplifierGain);
    const bool decimal =
        mode == FrontEndMode::IEPE || (mode == FrontEndMode::Voltage && input.resistiveFeedbackSelectEnable);
    if (decimal) {
        if (input.inputSelect == 1 && input.resistiveFeedback == 0) {
            value *= 0.1;
        } else if (input.inputSelect == 1 && input.resistiveFeedback == 2) {
            value *= kSecondStageFactor;
        }
    } else if (mode == FrontEndMode::Charge) {
        if (!capacitance) {
            return std::nullopt;
        }
        value *= *capacitance / FeedbackCapacitance(static_cast<long>(input.capacitiveFeedback));
    } else {
        return wxString::Format("%u", static_cast<unsigned>(value));
    }
    if (value >= 1) {
        return wxString::Format("%u", static_cast<unsigned>(std::trunc(value)));
    }
    return wxString::Format("%.1f", value);
}

std::vector<wxString> ChargeGainItems(unsigned long capacitance)
{
    static const std::array<std::pair<double, const char*>, 4> kFeedbackCapacitors{
        {{10, " (10pF)"}, {100, " (100pF)"}, {1000, " (1nF)"}, {10000, " (10nF)"}}};
    std::vector<wxString> items;
    for (const auto& [feedback, label] : kFeedbackCapacitors) {
        const double gain = static_cast<double>(capacitance) / feedback;
        // Smaller gains get more decimals so that they do not print as zero: 50 pF gives 5, 0.5,
        // 0.05 and 0.005 on the four capacitors.
        const char* format = gain < 0.001 ? "%.4f" : gain < 0.01 ? "%.3f" : gain < 0.1 ? "%.2f" : gain < 1 ? "%.1f" : "%.0f";
        items.push_back(wxString::Format(format, gain) + label);
    }
    return items;
}

std::vector<wxString> CornerFrequencyItems(int chargeGain)
{
    static const std::array<std::vector<const char*>, 4> kCorners{{{"16 kHz", "1.6 kHz", "160 Hz"},
                                                                    {"1.6 kHz", "160 Hz", "16 Hz"},
                                                                    {"160 Hz", "16 Hz", "1.6 Hz"},
                                                                    {"16 Hz", "1.6 Hz", "0.16 Hz"}}};
    // A choice without a selection gives -1, which ends here with an empty list.
    if (chargeGain < 0 || chargeGain >= static_cast<int>(kCorners.size())) {
        return {};
    }
    return {kCorners[static_cast<std::size_t>(chargeGain)].begin(), kCorners[static_cast<std::size_t>(chargeGain)].end()};
}

}  // namespace analog_coding
