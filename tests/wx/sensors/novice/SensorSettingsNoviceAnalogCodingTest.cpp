// The translation between the analog inputs page's units and a sensor
// board's front-end codes, without a window: gains, amplifier codes, modes
// and the charge amplifier's lists.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/config/RaskBoardConfig.h"
#include "wx/sensors/SensorSettingsAnalogCoding.h"

namespace {

using analog_coding::FrontEndMode;
using Texts = std::vector<std::string>;

// Expected text for a gain that was rounded down. The trailing newline is part of the text: notes
// are compared as whole strings, so a note without it would fail.
std::string CodingLowerNote(const std::string& value)
{
    return "This gain value is not supported. Using nearest lower value: " + value + "\n";
}

// Counterpart for requests below the smallest table entry, where there is nothing lower to fall
// back on, as with 0.05, which becomes 0.1.
std::string CodingHigherNote(const std::string& value)
{
    return "This gain value is not supported. Using nearest higher value: " + value + "\n";
}

// Turns the coder's wxString lists into standard strings, so that they compare with the literal
// lists of the cases and print readably when a check fails.
Texts CodingTexts(const std::vector<wxString>& texts)
{
    Texts strings;
    for (const wxString& text : texts) {
        strings.push_back(text.ToStdString());
    }
    return strings;
}

// Sets the four flags that the mode tests vary and leaves the rest of the input at its defaults.
// All arguments are bool, so a swapped pair compiles silently; keep the order feedback (resistive,
// capacitive), then injection (current, pot).
tavorin::ChannelConfig CodingFlags(bool resistive, bool capacitive, bool inject, bool injectPot)
{
    tavorin::ChannelConfig input;
    input.resistiveFeedbackSelectEnable = resistive;
    input.capacitiveFeedbackSelectEnable = capacitive;
    input.currentInjectEnable = inject;
    input.currentInjectPotEnable = injectPot;
    return input;
}

// Runs both steps as a chain: ChooseDecimalGain picks the stage and splits the gain into count and
// factor, and EncodeAmplifierGain turns these into the code. Either step can round and leave a
// note, so the test checks the joined notes as well as the registers.
TEST(AnalogCoding, DecimalGainsPickTheStageAndTheAmplifierCode)
{
    struct Case {
        double gain;
        std::uint32_t inputSelect;
        std::uint32_t resistiveFeedback;
        int code;
        Texts notes;
    };
    // A gain of 1500 rounds twice. Code 0x6A stands for count 1000 and goes with 40000 here, so
    // this stage has factor 40; 1500 / 40 is cut to 37, giving 1480, and 37 then falls to the
    // table's 30, giving 1200. The rows 0.3, 0.6 and 0.7 guard against binary fractions: in double
    // arithmetic 0.3 / 0.1 is just below 3, and plain truncation would give count 2 and a false
    // note.
    const Case cases[] = {
        {0.25, 1, 0, 0x42, {CodingLowerNote("0.2")}},
        {0.05, 1, 0, 0x41, {CodingHigherNote("0.1")}},
        {0.3, 1, 0, 0x43, {}},
        {0.6, 1, 0, 0x46, {}},
        {0.7, 1, 0, 0x47, {}},
        {3.5, 2, 0, 0x43, {CodingLowerNote("3")}},
        {15, 2, 0, 0x4F, {}},
        {1234, 1, 2, 0x53, {CodingLowerNote("1200")}},
        {1500, 1, 2, 0x53, {CodingLowerNote("1480"), CodingLowerNote("1200")}},
        {50000, 1, 2, 0x6A, {CodingLowerNote("40000")}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.gain);
        const analog_coding::DecimalGain decimal = analog_coding::ChooseDecimalGain(test.gain);
        const analog_coding::AmplifierGain amplifier =
            analog_coding::EncodeAmplifierGain(decimal.count, decimal.factor);
        EXPECT_EQ(decimal.inputSelect, test.inputSelect);
        EXPECT_EQ(decimal.resistiveFeedback, test.resistiveFeedback);
        EXPECT_EQ(amplifier.code, test.code);
        // The stage's notes come before the amplifier's, the order in which the rounding happens;
        // the 1500 row fails if they are swapped.
        Texts notes = CodingTexts(decimal.notes);
        const Texts more = CodingTexts(amplifier.notes);
        notes.insert(notes.end(), more.begin(), more.end());
        EXPECT_EQ(notes, test.notes);
    }
}

// Tests the second step alone. A count between two table entries falls to the lower one, a count
// above the table stops at 1000, and 0 has no lower entry and therefore rises to 1.
TEST(AnalogCoding, AmplifierCountsRoundDownToTheTable)
{
    struct Case {
        long count;
        double factor;
        int code;
        Texts notes;
    };
    // The factor changes the note but not the code. Count 250 falls to 200 and gives 0x62 with
    // either factor; with 0.5 the note names 200 * 0.5 = 100, the gain as the user sees it.
    const Case cases[] = {
        {0, 1, 0x41, {CodingHigherNote("1")}},       {1, 1, 0x41, {}},
        {17, 1, 0x4F, {CodingLowerNote("15")}},      {20, 1, 0x52, {}},
        {155, 1, 0x5F, {CodingLowerNote("150")}},    {250, 1, 0x62, {CodingLowerNote("200")}},
        {1000, 1, 0x6A, {}},               {5000, 1, 0x6A, {CodingLowerNote("1000")}},
        {250, 0.5, 0x62, {CodingLowerNote("100")}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.count);
        const analog_coding::AmplifierGain amplifier = analog_coding::EncodeAmplifierGain(test.count, test.factor);
        EXPECT_EQ(amplifier.code, test.code);
        EXPECT_EQ(CodingTexts(amplifier.notes), test.notes);
    }
}

// Covers the named modes and two flag patterns that match none of them and must come out as Custom
// instead of being forced into the nearest mode.
TEST(AnalogCoding, ModesAreRecognisedFromFourFlags)
{
    struct Case {
        tavorin::ChannelConfig input;
        FrontEndMode mode;
        bool coupledAC;
    };
    // Injection with its pot means IEPE if resistive feedback is on and Resistive if it is off;
    // without the pot, the same feedback and injection are Custom. The pot alone leaves the mode
    // at Voltage, and both feedback flags together mean Charge whatever the pot says. The expected
    // coupling follows the resistive flag in all rows.
    const Case cases[] = {
        {CodingFlags(false, false, false, false), FrontEndMode::Voltage, false},
        {CodingFlags(false, false, false, true), FrontEndMode::Voltage, false},
        {CodingFlags(true, false, false, true), FrontEndMode::Voltage, true},
        {CodingFlags(true, false, true, true), FrontEndMode::IEPE, true},
        {CodingFlags(false, false, true, true), FrontEndMode::Resistive, false},
        {CodingFlags(true, true, false, false), FrontEndMode::Charge, true},
        {CodingFlags(true, true, false, true), FrontEndMode::Charge, true},
        {CodingFlags(true, false, true, false), FrontEndMode::Custom, true},
        {CodingFlags(false, true, false, false), FrontEndMode::Custom, false},
    };
    for (const Case& test : cases) {
        EXPECT_EQ(analog_coding::RecogniseMode(test.input), test.mode);
        EXPECT_EQ(analog_coding::VoltageCoupledAC(test.input), test.coupledAC);
    }
}

// Round trip: what SetModeFlags writes must be read back by RecogniseMode as the same mode, or a
// page would show another mode than the one just applied.
TEST(AnalogCoding, WrittenModesAreRecognisedAgain)
{
    struct Case {
        FrontEndMode mode;
        bool coupledAC;
    };
    for (const Case test : {Case{FrontEndMode::IEPE, true}, Case{FrontEndMode::Charge, false},
                            Case{FrontEndMode::Voltage, true}, Case{FrontEndMode::Voltage, false},
                            Case{FrontEndMode::Resistive, false}}) {
        // The gain pot starts switched on, so that the check below proves SetModeFlags clears it
        // and does not merely leave a default alone.
        tavorin::ChannelConfig input;
        input.gainPotEnable = true;
        analog_coding::SetModeFlags(input, test.mode, test.coupledAC);
        EXPECT_TRUE(input.inputSelectEnable);
        EXPECT_FALSE(input.gainPotEnable);
        EXPECT_EQ(analog_coding::RecogniseMode(input), test.mode);
        // Coupling is compared for Voltage alone. Charge is written with coupling off here, yet a
        // Charge input carries the resistive flag, for which VoltageCoupledAC answers true.
        if (test.mode == FrontEndMode::Voltage) {
            EXPECT_EQ(analog_coding::VoltageCoupledAC(input), test.coupledAC);
        }
    }
    // For IEPE the coupling argument makes no difference to the resistive flag: it is set even
    // when AC coupling is not asked for.
    tavorin::ChannelConfig iepe;
    analog_coding::SetModeFlags(iepe, FrontEndMode::IEPE, false);
    EXPECT_TRUE(iepe.resistiveFeedbackSelectEnable && iepe.currentInjectEnable && iepe.currentInjectPotEnable);
    EXPECT_FALSE(iepe.capacitiveFeedbackSelectEnable);
}

// The way back from registers to the text in the gain box. It must undo the stage choice too, so
// the same amplifier code can mean different gains.
TEST(AnalogCoding, GainTextsOfAFill)
{
    struct Case {
        int code;
        std::uint32_t inputSelect;
        std::uint32_t resistiveFeedback;
        std::uint32_t capacitiveFeedback;
        FrontEndMode mode;
        std::optional<std::uint32_t> capacitance;
        const char* text;
    };
    // Code 0x42 is count 2, shown as 0.2 on the first stage. In the Charge row 0x62 is count 200;
    // for capacitance 1000 the charge list below has gain 1 at index 2, and 200 * 1 gives 200.
    const Case cases[] = {
        {0x42, 1, 0, 0, FrontEndMode::IEPE, std::nullopt, "0.2"},
        {0x53, 1, 2, 0, FrontEndMode::IEPE, std::nullopt, "1200"},
        {0x6A, 1, 2, 0, FrontEndMode::IEPE, std::nullopt, "40000"},
        {0x62, 1, 1, 2, FrontEndMode::Charge, 1000u, "200"},
        {0x4F, 0, 0, 0, FrontEndMode::Resistive, std::nullopt, "15"},
        {0x45, 0, 0, 0, FrontEndMode::Voltage, std::nullopt, "5"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.text);
        tavorin::ChannelConfig input;
        input.amplifierGain = static_cast<std::uint8_t>(test.code);
        input.inputSelect = test.inputSelect;
        input.resistiveFeedback = test.resistiveFeedback;
        input.capacitiveFeedback = test.capacitiveFeedback;
        // The mode is passed to GainText separately, so the Charge row yields its text although
        // its feedback flags are off.
        input.resistiveFeedbackSelectEnable = test.mode == FrontEndMode::IEPE;
        const auto text = analog_coding::GainText(input, test.mode, test.capacitance);
        // Stops the test before the empty optional would be dereferenced.
        ASSERT_TRUE(text.has_value());
        EXPECT_EQ(text->ToStdString(), test.text);
    }
    // A charge input without a stored capacitance has no gain of its own.
    EXPECT_FALSE(analog_coding::GainText(tavorin::ChannelConfig(), FrontEndMode::Charge, std::nullopt).has_value());
}

// A charge gain is the capacitance divided by the feedback capacitor: 1000 / 10 pF gives 100, and
// 1 / 10 nF (10000 pF) gives 0.0001, which must appear as a plain decimal and not with an
// exponent.
TEST(AnalogCoding, ChargeAmplifierLists)
{
    EXPECT_EQ(CodingTexts(analog_coding::ChargeGainItems(1000)),
              (Texts{"100 (10pF)", "10 (100pF)", "1 (1nF)", "0.1 (10nF)"}));
    EXPECT_EQ(CodingTexts(analog_coding::ChargeGainItems(1)),
              (Texts{"0.1 (10pF)", "0.01 (100pF)", "0.001 (1nF)", "0.0001 (10nF)"}));
    // Entries fall tenfold within a list, and raising the argument by two lowers the whole list a
    // hundredfold: 16 kHz becomes 160 Hz.
    EXPECT_EQ(CodingTexts(analog_coding::CornerFrequencyItems(2)), (Texts{"160 Hz", "16 Hz", "1.6 Hz"}));
    EXPECT_EQ(CodingTexts(analog_coding::CornerFrequencyItems(0)), (Texts{"16 kHz", "1.6 kHz", "160 Hz"}));
    // Arguments outside the known range give an empty list and no out-of-range access. The -1 is
    // also wxNOT_FOUND, the index of a choice without a selection.
    EXPECT_TRUE(analog_coding::CornerFrequencyItems(4).empty());
    EXPECT_TRUE(analog_coding::CornerFrequencyItems(-1).empty());
}

}  // namespace
