// The translation between what the analog inputs page shows in the user's
// units (gain factor, pF, Hz) and the hardware codes of a sensor board's
// input front end: the front-end mode, the decimal gain and amplifier code
// tables with their notes, and the charge amplifier's lists.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include <wx/string.h>

namespace tavorin {
class ChannelConfig;
}  // namespace tavorin

namespace analog_coding {

// The mode choice's indexes.
enum class FrontEndMode { IEPE = 0, Charge = 1, Voltage = 2, Resistive = 3, Custom = 4 };

// The mode four of the input's flags stand for; a voltage input is AC
// coupled when its resistive feedback is selected.
FrontEndMode RecogniseMode(const tavorin::ChannelConfig& input);
bool VoltageCoupledAC(const tavorin::ChannelConfig& input);
// The flags of `mode` (not Custom); coupling matters for Voltage only.
void SetModeFlags(tavorin::ChannelConfig& input, FrontEndMode mode, bool coupledAC);

// "This gain value is not supported. Using nearest lower value: " + value.
wxString LowerNote(const wxString& value);
wxString HigherNote(const wxString& value);

// A decimal gain of the IEPE and AC voltage modes: the input stage, the
// factor F it multiplies the amplifier by, the amplifier count n, notes.
struct DecimalGain {
    std::uint32_t inputSelect = 0;
    std::uint32_t resistiveFeedback = 0;
    double factor = 1.0;
    long count = -1;
    std::vector<wxString> notes;
};
DecimalGain ChooseDecimalGain(double gain);

// The amplifier code of a count n with the factor F, and its notes.
struct AmplifierGain {
    std::uint8_t code = 0;
    std::vector<wxString> notes;
};
AmplifierGain EncodeAmplifierGain(long count, double factor);
// The amplifier's own factor of a code: low nibble times 1, 10 or 100.
double AmplifierValue(std::uint8_t code);

// Feedback capacitance in pF of a `capacitiveFeedback` code; 10000 for any
// code past the table.
double FeedbackCapacitance(long code);

// The gain text of a fill for `mode`; none for a charge input without a
// stored capacitance.
std::optional<wxString> GainText(const tavorin::ChannelConfig& input, FrontEndMode mode,
                                 std::optional<std::uint32_t> capacitance);

// The charge-gain items for a sensor capacitance in pF, one per feedback capacitor.
std::vector<wxString> ChargeGainItems(unsigned long capacitance);
// The corner-frequency items of a charge-gain selection; none out of range.
std::vector<wxString> CornerFrequencyItems(int chargeGain);

}  // namespace analog_coding
