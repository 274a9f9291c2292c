// The novice dialog's rate arithmetic, without a display: the rates offered
// for a model, the divisors offered for a sensor, the check of a sensor rate
// and the samples per packet.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "data/DeviceInfo.h"
#include "data/config/GlobalSamplingConfig.h"
#include "data/config/RadioConfig.h"
#include "wx/sensors/SensorSettingsDialogRates.h"

namespace {

using namespace sampling_rates;
using Texts = std::vector<std::string>;

// The choices become plain std::string so that a whole list can be compared in one step, order
// included, and is printed readably on a mismatch.
Texts Items(const Choices& choices)
{
    Texts items;
    for (const wxString& item : choices.items) {
        items.push_back(item.ToStdString());
    }
    return items;
}

TEST(SensorRates, TheModelDecidesTheTables)
{
    // A hardware number of 0 counts as unreported, while 5 is a number without a model of its own
    // and falls to the default tables.
    const std::pair<unsigned long, ModelClass> cases[] = {
        {0, ModelClass::Unreported}, {11, ModelClass::Mini},   {15, ModelClass::Mini},
        {65, ModelClass::Mini},      {6, ModelClass::Type6},   {5, ModelClass::Default},
    };
    for (const auto& [hardware, model] : cases) {
        // The hardware number sits from bit 19 upwards. The 5 in the low bits must not influence
        // the model: 11 gives 11 * 524288 + 5 = 5767173 and still reads as Mini.
        EXPECT_EQ(ModelOf(tavorin::DeviceInfo(hardware << 19 | 5)), model) << hardware;
    }
}

TEST(SensorRates, GlobalRatesFollowTheSlotFrequencyAndTheModel)
{
    struct Case {
        ModelClass model;
        unsigned slotFrequency;
        unsigned current;
        Texts items;
    };
    // With a slot frequency the candidates derive from it. Default takes 5, 4, 3, 2 and 1 times
    // the frequency and its half, Mini a half, a quarter, a tenth and a twentieth, Type6 the
    // whole, a half and a quarter. Uneven fractions are expected rounded down: 333 / 2 = 166
    // appears as 160 and 250 / 4 = 62 as 60, while 125 and 25 stay. At 10 Hz a Mini's twentieth is
    // 0 and drops out.
    const Case cases[] = {
        {ModelClass::Default, 2000, 1000, {"10000", "8000", "6000", "4000", "2000", "1000"}},
        {ModelClass::Mini, 2000, 100, {"1000", "500", "200", "100"}},
        {ModelClass::Default, 333, 333, {"1665", "1332", "999", "666", "333", "160"}},
        {ModelClass::Mini, 250, 10, {"125", "60", "25", "10"}},
        {ModelClass::Type6, 250, 60, {"250", "125", "60"}},
        {ModelClass::Type6, 2000, 500, {"2000", "1000", "500"}},
        // Candidates of 0 are left out.
        {ModelClass::Mini, 10, 5, {"5", "2", "1"}},
        {ModelClass::Type6, 3, 3, {"3", "1"}},
        {ModelClass::Default, 1, 1, {"5", "4", "3", "2", "1"}},
        {ModelClass::Unreported, 2000, 750, {"750"}},
        // No slot frequency: the fixed list, the current rate in its place.
        {ModelClass::Mini, 0, 750, {"1000", "750", "500", "200", "100"}},
        {ModelClass::Type6, 0, 50, {"200", "100", "50"}},
        {ModelClass::Default, 2000, 200, {"10000", "8000", "6000", "4000", "2000", "1000", "200"}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(std::to_string(test.slotFrequency) + " Hz slots, rate " + std::to_string(test.current));
        const Choices choices = GlobalRateChoices(test.model, test.slotFrequency, test.current);
        EXPECT_EQ(Items(choices), test.items);
        // The selected text has to be one of the items, so a current rate that is no candidate is
        // put into the list in descending order, as 200 is in the last case.
        EXPECT_EQ(choices.selected, wxString::Format("%u", test.current));
    }
}

TEST(SensorRates, SensorRatesAreDivisorsOfTheTopRate)
{
    struct Case {
        unsigned maxRate;
        unsigned globalRate;
        double current;
        Texts items;
        std::string selected;
    };
    const double notFinite = std::numeric_limits<double>::infinity();
    // The top rate is the global rate, or the sensor's maximum where one is given that lies below
    // it; a maximum of 0 means no limit. The list holds the highest whole divisors, ten at most:
    // 200 stops at 4 and leaves out 2 and 1. A current rate such as 100 / 3 is inserted as
    // 33.3333.
    const Case cases[] = {
        {0, 1000, 1000, {"1000", "500", "250", "200", "125", "100", "50", "40", "25", "20"}, "1000"},
        {400, 1000, 400, {"400", "200", "100", "80", "50", "40", "25", "20", "16", "10"}, "400"},
        {0, 200, 50, {"200", "100", "50", "40", "25", "20", "10", "8", "5", "4"}, "50"},
        {0, 100, 1, {"100", "50", "25", "20", "10", "5", "4", "2", "1"}, "1"},
        {0, 7, 7, {"7", "1"}, "7"},
        {0, 100, 100.0 / 3, {"100", "50", "33.3333", "25", "20", "10", "5", "4", "2", "1"}, "33.3333"},
        // A divider of 0 gives no finite rate: the top rate is shown.
        {400, 1000, notFinite, {"400", "200", "100", "80", "50", "40", "25", "20", "16", "10"}, "400"},
        {0, 0, 0, {"0"}, "0"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(std::to_string(test.maxRate) + " of " + std::to_string(test.globalRate));
        const Choices choices = SensorRateChoices(test.maxRate, test.globalRate, test.current);
        EXPECT_EQ(Items(choices), test.items);
        // Both sides are text, so this also fixes the number format: four decimals for 33.3333 and
        // none for whole rates.
        EXPECT_EQ(choices.selected, test.selected);
    }
}

TEST(SensorRates, ARateIsCheckedAgainstItsMaximumAndTheGlobalRate)
{
    struct Case {
        double maxRate;
        double globalRate;
        double rate;
        bool valid;
        double rateAfter;
        std::string text;
    };
    // A rate fits when the global rate divided by it is close to a whole number: 100 / 33.3 =
    // 3.003 passes, 100 / 30 = 3.33 does not, and the text then names 100 / 3 = 33.3333. A rate or
    // a global rate of 0 is refused without any text, so callers must look at the result and not
    // at the messages.
    const Case cases[] = {
        {0, 100, 30, false, 30, "Sampling rate is not a divisor of the global sampling rate! Using: 33.3333.\n"},
        {50, 100, 80, false, 50, "Sampling rate is to large (maximum is 50)! Using: 50.\n"},
        {400, 1000, 500, false, 400, "Sampling rate is to large (maximum is 400)! Using: 500.\n"},
        {0, 100, 100, true, 100, ""},
        {0, 100, 0.5, true, 0.5, ""},
        {0, 100, 33.3, true, 33.3, ""},
        {0, 100, 0, false, 0, ""},
        {0, 0, 10, false, 0, ""},
        {200, 100, 100, true, 100, ""},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(std::to_string(test.rate) + " of " + std::to_string(test.globalRate));
        double rate = test.rate;
        // The text already present must survive, because the check appends to the messages and
        // does not replace them.
        wxString messages = "before\n";
        EXPECT_EQ(ValidateSamplingRate(test.maxRate, test.globalRate, rate, messages), test.valid);
        EXPECT_EQ(rate, test.rateAfter);
        EXPECT_EQ(messages, "before\n" + test.text);
    }
}

TEST(SensorRates, SamplesPerPacket)
{
    struct Case {
        const char* what;
        bool radio;
        unsigned version;
        unsigned slots;
        unsigned slotFrequency;
        unsigned freq;
        int trigger;
        std::uint8_t transmitTypes;
        unsigned lowestDivider;
        double frameSize;
        int timerSource;
    };
    // Version 0 computes slots * rate / slot frequency, 40 * 200 / 2000 = 4, held between 1 and
    // 40, and sets the timer source to 1 for slot frequencies from 1 to 121, else to 0. Version 1
    // with trigger 0 may give fractions, 40 * 250 / 4000 = 2.5. Trigger 1 over the radio also
    // divides by the lowest divider: 40 * 200 / 2000 / 2 = 2.
    const Case cases[] = {
        {"first version", true, 0, 40, 2000, 200, 0, 1, 1, 4, 0},
        {"first version, capped", true, 0, 40, 100, 120, 0, 1, 1, 40, 1},
        {"first version at 121", true, 0, 1, 121, 121, 0, 1, 1, 1, 1},
        {"first version at 122", true, 0, 1, 122, 121, 0, 1, 1, 1, 0},
        {"first version without slots", true, 0, 0, 2000, 200, 0, 1, 1, 1, 0},
        {"first version without a slot frequency", true, 0, 40, 0, 200, 0, 1, 1, 1, 0},
        {"trigger 0 at 250 Hz", true, 1, 40, 4000, 250, 0, 1, 1, 2.5, 9},
        {"trigger 0 at 300 Hz", true, 1, 40, 4000, 300, 0, 1, 1, 3, 9},
        {"trigger 0 at 310 Hz", true, 1, 40, 4000, 310, 0, 1, 1, 3.1, 9},
        {"trigger 0 without slots", true, 1, 0, 4000, 310, 0, 1, 1, 7, 9},
        {"no radio record, radio", false, 0, 0, 0, 200, 0, 1, 1, 1, 9},
        {"no radio record, Bluetooth", false, 0, 0, 0, 200, 0, 4, 1, 8, 9},
        {"no radio record, Bluetooth at 1000 Hz", false, 0, 0, 0, 1000, 0, 4, 1, 10, 9},
        {"no radio record, no divider", false, 0, 0, 0, 1000, 0, 4, 0, 10, 9},
        {"trigger 1 over the radio", true, 1, 40, 2000, 200, 1, 1, 2, 2, 9},
        {"trigger 1 over the radio without a slot frequency", true, 1, 40, 0, 200, 1, 1, 2, 7, 9},
        {"trigger 1 over the radio, neither", true, 1, 0, 0, 200, 1, 1, 2, 7, 9},
        {"trigger 1 over USB", true, 1, 40, 0, 5000, 1, 2, 1, 10, 9},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        tavorin::RadioConfig radio;
        radio.radioConfigVersion = test.version;
        radio.nSlots = static_cast<std::uint8_t>(test.slots);
        radio.slotFrequency = static_cast<std::uint16_t>(test.slotFrequency);
        tavorin::GlobalSamplingConfig global;
        global.freq = static_cast<std::uint16_t>(test.freq);
        global.triggerSource = test.trigger;
        global.transmitTypes = test.transmitTypes;
        // The 7 and the 9 are markers. An expected size of 7 means that the stored frame size was
        // handed back for want of slots or a slot frequency, and an expected timer source of 9
        // means that the field was left alone.
        global.frameSize = 7;
        global.timerSource = 9;
        const double frames = GetGlobalFrameSize(test.radio ? &radio : nullptr, global, test.lowestDivider);
        EXPECT_DOUBLE_EQ(frames, test.frameSize);
        // Slot frequencies and dividers of 0 are among the cases, so a division by them must not
        // leak into the result as infinity or NaN.
        EXPECT_TRUE(std::isfinite(frames));
        EXPECT_EQ(global.timerSource, test.timerSource);
    }
}

TEST(SensorRates, NodeCountsByRadioVersionAndRate)
{
    // The same rate has a different count per radio version: 200 Hz gives 6 nodes for version 0
    // and 39 for version 1. A rate without a figure, such as 300, or a version of 2 gives an empty
    // text and not an error.
    const std::tuple<unsigned, unsigned, const char*> cases[] = {
        {1, 500, "(19 nodes supported)"}, {1, 200, "(39 nodes supported)"}, {0, 100, "(13 nodes supported)"},
        {0, 200, "(6 nodes supported)"},  {1, 4000, "(2 nodes supported)"}, {1, 1000, "(9 nodes supported)"},
        {1, 100, "(63 nodes supported)"}, {1, 300, ""},                      {0, 500, ""},
        {2, 100, ""},
    };
    for (const auto& [version, freq, text] : cases) {
        EXPECT_EQ(NodeCountHint(version, freq), text) << version << " at " << freq;
    }
}

}  // namespace
