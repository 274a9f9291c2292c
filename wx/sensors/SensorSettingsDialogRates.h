// The arithmetic behind the novice dialog's sampling-rate boxes: the global
// rates a node's model offers, the sensor rates a whole divider gives, the
// check of a sensor rate, and the samples per packet of the global record.
#pragma once

#include <optional>
#include <vector>

#include <wx/string.h>

namespace tavorin {
class DeviceInfo;
class GlobalSamplingConfig;
class RadioConfig;
}  // namespace tavorin

namespace sampling_rates {

// Which rate tables a node's model uses.
enum class ModelClass {
    Unreported,  // hardware type 0: no list, only the current rate
    Mini,        // the mini and V families
    Type6,
    Default,
};
ModelClass ModelOf(const tavorin::DeviceInfo& info);

// The entries of a rate box and the one it shows.
struct Choices {
    std::vector<wxString> items;
    wxString selected;
};

// The global rates a node's model offers: multiples of the radio's slot
// frequency by the model's factors, a multiple that is no whole multiple or
// divisor of the slot frequency rounded down to tens, none that comes to 0;
// without a radio record (none) the model's fixed list.
std::vector<wxString> GlobalRateList(ModelClass model, std::optional<unsigned> slotFrequency);
// The global rate box: multiples of the radio's slot frequency by the
// model's factors, or the model's fixed list without a slot frequency (0),
// with the current rate placed in descending order.
Choices GlobalRateChoices(ModelClass model, unsigned slotFrequency, unsigned currentRate);
// A sensor's rate box: at most ten whole divisors of the top rate (the
// sensor's maximum, 0 for none, capped by the global rate), with the
// current rate placed; a current rate that is not finite shows the top rate.
Choices SensorRateChoices(unsigned maxRate, unsigned globalRate, double currentRate);
// True when `rate` needs no change; may lower it to the limit, and appends
// the explanation to `messages`.
bool ValidateSamplingRate(const double& maxRate, const double& globalRate, double& rate, wxString& messages);
// Samples per packet of the global record; `radio` may be null. May set the
// global record's timer source (first radio version).
double GetGlobalFrameSize(const tavorin::RadioConfig* radio, tavorin::GlobalSamplingConfig& global,
                          unsigned lowestDivider);
// "(%u nodes supported)" for the rates the radio version has a count of, else empty.
wxString NodeCountHint(unsigned radioVersion, unsigned freq);

}  // namespace sampling_rates
