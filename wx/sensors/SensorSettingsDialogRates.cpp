/*
 * Turns the numbers of a node's records into the text entries of its rate boxes, and checks or
 * derives numbers that go back into them. The model class chosen by ModelOf decides which factors
 * or fixed table GlobalRateList uses. GlobalRateChoices and SensorRateChoices then pass their
 * lists through PlaceCurrent, so that the shown rate is also an entry. Nothing is remembered
 * between calls. Two functions write to their arguments: ValidateSamplingRate to the rate and the
 * messages, GetGlobalFrameSize to the timer source of the global record.
 */
#include "wx/sensors/SensorSettingsDialogRates.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <optional>

#include "data/DeviceInfo.h"
#include "data/config/GlobalSamplingConfig.h"
#include "data/config/RadioConfig.h"
#include "wx/sensors/SensorOptionTables.h"

namespace sampling_rates {
namespace {

// The factor tables run from large to small, so the lists built from them descend as well.
// PlaceCurrent relies on that, because it stops at the first smaller entry.
constexpr double kDefaultFactors[] = {5, 4, 3, 2, 1, 0.5};
constexpr double kMiniFactors[] = {0.5, 0.25, 0.1, 0.05};
constexpr double kType6Factors[] = {1, 0.5, 0.25};
constexpr unsigned kType6Hardware = 6;
constexpr std::size_t kMostSensorRates = 10;

// Places `text` before the first entry that reads as a number below
// `threshold` (entries that do not read are passed over), unless present.
void PlaceCurrent(std::vector<wxString>& items, const wxString& text, double threshold, bool wholeOnly)
{
    // The comparison is between texts, not numbers, so both sides must be formatted alike for a
    // duplicate to be noticed.
    const auto same = [&text](const wxString& item) { return item.IsSameAs(text, false); };
    if (std::any_of(items.begin(), items.end(), same)) {
        return;
    }
    const auto below = [threshold, wholeOnly](const wxString& item) {
        if (wholeOnly) {
            unsigned long whole = 0;
            return item.ToULong(&whole) && static_cast<double>(whole) < threshold;
        }
        double number = 0;
        return item.ToCDouble(&number) && number < threshold;
    };
    // In 500, 400, 300, 200, 100, 50 a current rate of 250 goes in front of 200. When no entry is
    // smaller, or the list is empty, the search ends at end() and the text is appended.
    items.insert(std::find_if(items.begin(), items.end(), below), text);
}

}  // namespace

ModelClass ModelOf(const tavorin::DeviceInfo& info)
{
    // The family test comes before the hardware number, so a node of these families is Mini even
    // when its number is 0 or 6.
    if (info.IsZentaloMini() || info.IsZentaloV()) {
        return ModelClass::Mini;
    }
    const auto hardware = static_cast<unsigned>(info.hardwareID);
    if (hardware == kType6Hardware) {
        return ModelClass::Type6;
    }
    return hardware == 0 ? ModelClass::Unreported : ModelClass::Default;
}

std::vector<wxString> GlobalRateList(ModelClass model, std::optional<unsigned> slotFrequency)
{
    std::vector<wxString> items;
    const double* factors = nullptr;
    std::size_t factorCount = 0;
    const wxString* fixed = nullptr;
    std::size_t fixedCount = 0;
    switch (model) {
    case ModelClass::Unreported:
        break;
    case ModelClass::Mini:
        factors = kMiniFactors;
        factorCount = std::size(kMiniFactors);
        fixed = sensor_options::zmini_sampling_rates;
        fixedCount = std::size(sensor_options::zmini_sampling_rates);
        break;
    case ModelClass::Type6:
        factors = kType6Factors;
        factorCount = std::size(kType6Factors);
        fixed = sensor_options::z3d_sampling_rates;
        fixedCount = std::size(sensor_options::z3d_sampling_rates);
        break;
    case ModelClass::Default:
        factors = kDefaultFactors;
        factorCount = std::size(kDefaultFactors);
        fixed = sensor_options::rask_sampling_rates;
        fixedCount = std::size(sensor_options::rask_sampling_rates);
        break;
    }
    if (model != ModelClass::Unreported && slotFrequency) {
        const unsigned slots = *slotFrequency;
        for (std::size_t index = 0; index < factorCount; ++index) {
            // The cast drops the fraction: a slot frequency of 25 times 0.5 gives 12, not 12.5.
            auto rate = static_cast<unsigned>(slots * factors[index]);
            // A rate of 0 cannot be chosen, and 0 would divide below.
            if (rate == 0) {
                continue;
            }
            // The larger of the two is divided by the smaller. With 25 slots per second a rate of
            // 12 leaves 1 and becomes 10, while 120 and 60 divide evenly and 60 stays.
            if ((rate > slots ? rate % slots : slots % rate) != 0) {
                rate = rate / 10 * 10;
            }
            // Rounding down to tens turns a rate below ten into 0: a slot frequency of 7 times 0.5
            // gives 3, which leaves 1 and is dropped here.
            if (rate != 0) {
                items.push_back(wxString::Format("%u", rate));
            }
        }
    } else if (model != ModelClass::Unreported) {
        items.assign(fixed, fixed + fixedCount);
    }
    return items;
}

Choices GlobalRateChoices(ModelClass model, unsigned slotFrequency, unsigned currentRate)
{
    Choices choices;
    // A slot frequency of 0 has to become "no value" here. Passed on as a number, it would make
    // each product 0 and leave the list empty instead of choosing the fixed table.
    choices.items = GlobalRateList(model, slotFrequency != 0 ? std::optional<unsigned>(slotFrequency) : std::nullopt);
    choices.selected = wxString::Format("%u", currentRate);
    PlaceCurrent(choices.items, choices.selected, currentRate, true);
    return choices;
}

Choices SensorRateChoices(unsigned maxRate, unsigned globalRate, double currentRate)
{
    Choices choices;
    const unsigned top = maxRate != 0 ? std::min(maxRate, globalRate) : globalRate;
    unsigned last = 0;
    // Because the divider never exceeds the top rate, the quotient is at least 1 and the modulus
    // below cannot divide by 0. A top rate of 100 yields 100, 50, 25, 20, 10, 5, 4, 2, 1. A top
    // rate of 0 yields no entries.
    for (unsigned divider = 1; top != 0 && divider <= top && choices.items.size() < kMostSensorRates; ++divider) {
        const unsigned rate = top / divider;
        // Neighbouring dividers can truncate to the same quotient: for 100, the dividers 17 to 20
        // all give 5. Comparing with the last entry is enough, since the quotients never rise.
        if (top % rate != 0 || rate == last) {
            continue;
        }
        choices.items.push_back(wxString::Format("%u", rate));
        last = rate;
        if (rate == 1) {
            break;
        }
    }
    // A rate from a divider of 0 is no rate: show the top one.
    const double shown = std::isfinite(currentRate) ? currentRate : top;
    choices.selected = wxString::Format("%g", shown);
    PlaceCurrent(choices.items, choices.selected, std::trunc(shown), false);
    return choices;
}

// Checks against the limit come first, so that the divider further down is at least 1 for a
// positive rate. A rate of 0 is refused without a message.
bool ValidateSamplingRate(const double& maxRate, const double& globalRate, double& rate, wxString& messages)
{
    const double limit = maxRate == 0 || maxRate > globalRate ? globalRate : maxRate;
    if (rate > limit) {
        rate = limit;
        if (limit == 0) {
            return false;
        }
        const auto divider = static_cast<std::uint32_t>(std::floor(globalRate / limit));
        messages += wxString("Sampling rate is to large ") +
                    wxString::Format("(maximum is %g)! Using: %g.\n", limit, globalRate / divider);
        return false;
    }
    if (rate == 0) {
        return false;
    }
    // The rate is turned into a whole divider and back. With a global rate of 100, an entered 30
    // gives divider 3 and 33.3333, so it is refused; an entered 33 gives the same divider and
    // passes, as whole parts are compared.
    const double used = globalRate / std::floor(globalRate / rate);
    if (std::trunc(rate) != std::trunc(used)) {
        messages += wxString("Sampling rate is not a divisor of the global sampling rate! Using: ") +
                    wxString::Format("%g.\n", used);
        return false;
    }
    return true;
}

double GetGlobalFrameSize(const tavorin::RadioConfig* radio, tavorin::GlobalSamplingConfig& global,
                          unsigned lowestDivider)
{
    const double rate = global.freq;
    // The library takes the lowest divider as at least 1 as well.
    const double perDivider = rate / std::max(lowestDivider, 1u);
    // Rounds up to whole samples and keeps the result between 1 and the given maximum. Without a
    // radio record or Bluetooth, 1000 per second over 500 gives 2; with Bluetooth, 1000 over 25
    // gives 40, capped to 10.
    const auto capped = [](double count, double most) { return std::clamp(std::ceil(count), 1.0, most); };
    if (radio == nullptr) {
        const bool bluetooth = global.CheckTransmitType(tavorin::TRANSMIT_BLUETOOTH);
        return capped(perDivider / (bluetooth ? 25 : 500), 10);
    }
    const double slotFrequency = radio->slotFrequency;
    const double slots = radio->nSlots;
    // This branch uses the full global rate and ignores the lowest divider. Two slots at a rate of
    // 500 and a slot frequency of 100 give 10 samples.
    if (radio->radioConfigVersion == 0) {
        global.timerSource = slotFrequency <= 121 && rate <= 121 ? 1 : 0;
        return slotFrequency == 0 ? 1 : capped(slots * rate / slotFrequency, 40);
    }
    if (global.triggerSource == 0) {
        // Guards both divisions: the one by the slot count in this test and the one by the slot
        // frequency below. The record's own frame size is returned instead.
        if (slots == 0 || slotFrequency / slots <= 0) {
            return global.frameSize;
        }
        return rate * slots / slotFrequency;
    }
    if (global.CheckTransmitType(tavorin::TRANSMIT_RADIO)) {
        // Without a slot frequency there is no count to take: keep the record's.
        if (slotFrequency == 0) {
            return global.frameSize;
        }
        return capped(slots * perDivider / slotFrequency, 10);
    }
    return capped(perDivider / 500, 10);
}

wxString NodeCountHint(unsigned radioVersion, unsigned freq)
{
    unsigned count = 0;
    if (radioVersion == 0) {
        count = freq == 200 ? 6 : freq == 100 ? 13 : 0;
    } else if (radioVersion == 1) {
        // Just the first comparison is a threshold; the others need the exact rate, so 750 gets no
        // hint. Radio versions above 1 leave the count at 0 and get none either.
        count = freq >= 2000 ? 2 : freq == 1000 ? 9 : freq == 500 ? 19 : freq == 200 ? 39 : freq == 100 ? 63 : 0;
    }
    return count == 0 ? wxString() : wxString::Format("(%u nodes supported)", count);
}

}  // namespace sampling_rates
