// The expert dialog's sensor-board part of the analog page and the IEPE
// page: modes decoded from the front end's switches, input numbering across
// the stack, the mode and charge-gain lists, the gain forms and their notes,
// the field checks, all inputs at once and the IEPE supply.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/panel.h>

#include "data/config/ADC2Config.h"
#include "data/config/RaskBoardConfig.h"
#include "wx/frame/NodeInfo.h"
#include "wx/sensors/expert/SensorConfigExpertAnalogPageFixture.h"
#include "wx/settings/TavorinStudioConfig.h"

namespace studio::test {
namespace {

using tavorin::ChannelConfig;
using tavorin::RaskBoardConfig;
using BoardRecords = std::vector<std::shared_ptr<tavorin::AbstractConfig>>;
using BoardTexts = std::vector<std::string>;
using BoardBytes = std::vector<unsigned char>;

// Switches in the decoding order: capacitive, resistive, current inject, current-inject pot.
ChannelConfig BoardSwitches(bool capacitive, bool resistive, bool inject, bool injectPot)
{
    // The four switches are the only fields set here; the gain, current, filter and the rest keep
    // the defaults of ChannelConfig, so a test sets those itself afterwards.
    ChannelConfig channel;
    channel.capacitiveFeedbackSelectEnable = capacitive;
    channel.resistiveFeedbackSelectEnable = resistive;
    channel.currentInjectEnable = inject;
    channel.currentInjectPotEnable = injectPot;
    return channel;
}

// Decoded as mode IEPE with AC coupling, as the same switch pattern in the table of the first test
// shows.
ChannelConfig BoardIEPE() { return BoardSwitches(false, true, true, true); }

// Boards at stack positions 1, 2, ..., each with the four channels given (or defaults).
std::shared_ptr<RaskBoardConfig> BoardStack(const std::vector<std::vector<ChannelConfig>>& boards)
{
    // Channels left out of an inner list keep their defaults. The index into channelConfig is not
    // checked, so an inner list must not be longer than the four channels of a board.
    auto record = std::make_shared<RaskBoardConfig>();
    for (std::size_t index = 0; index < boards.size(); ++index) {
        tavorin::IndustrialBoardNonDiff board;
        // Positions count from 1 while the vectors count from 0, so boards[0] becomes position 1
        // and carries inputs 1 to 4, and boards[1] carries inputs 5 to 8.
        board.stackPosition = static_cast<std::uint8_t>(index + 1);
        for (std::size_t channel = 0; channel < boards[index].size(); ++channel) {
            board.channelConfig[channel] = boards[index][channel];
        }
        record->nonDiffBoard.push_back(board);
    }
    return record;
}

BoardBytes BoardChannelBytes(const ChannelConfig& channel)
{
    // The encoded bytes are compared instead of single fields, so a change in any encoded field of
    // a channel makes the comparison fail.
    BoardBytes bytes;
    channel.GetBytes(bytes);
    return bytes;
}

// Drives the board part of the page by calling the dialog directly: a Use call fills the controls
// from a record, the helpers edit them as a user would, and Read builds a record back from them.
// Inputs are numbered from 1 across the stack, and input 0 stands for all inputs at once.
class SensorConfigExpertBoard : public SensorConfigExpertAnalogPage {
protected:
    SensorConfigExpertBoard() : SensorConfigExpertAnalogPage("sensor_settings_") {}

    NodeInfo& Info(unsigned node) { return frame->GetConfig().GetNodeInfo(node, SerialOf(node)); }
    // ChangeValue sends no text event, so nothing that depends on the field is updated; where that
    // matters the handler has to be called as well, as Capacity does.
    void Set(const std::string& suffix, const char* text) { Find<wxComboBox>(suffix)->ChangeValue(text); }
    std::string Chosen(const std::string& suffix) const
    {
        return Find<wxChoice>(suffix)->GetStringSelection().ToStdString();
    }
    // Selecting by code sends no event, so the handler is called by hand to bring the dependent
    // controls in line with the mode. The selection fails when the list lacks the text, and the
    // assertion then leaves this helper but not the calling test.
    void Mode(const char* mode)
    {
        ASSERT_TRUE(Find<wxChoice>("analog_mode")->SetStringSelection(mode)) << mode;
        wxCommandEvent plain;
        dialog->OnChoiceAnalogMode(plain);
    }
    // The handler checks the text and rebuilds the charge-gain list from it, so Charge tests must
    // come through here and not through Set.
    void Capacity(const char* text)
    {
        Set("analog_sensor_capacity", text);
        wxCommandEvent plain;
        dialog->OnChangeSensorCapacity(plain);
    }
    bool IsColour(const std::string& suffix, const wxColour& colour) const
    {
        // Colour takes the full control name, unlike Find, so the prefix is added here.
        return Colour(("sensor_settings_" + suffix).c_str()) == colour;
    }
    // The mode list is deliberately not among these controls: for a Custom input the test expects
    // the others to be off and makes no claim about the mode list itself.
    bool AnyBoardControlEnabled() const
    {
        for (const char* name : {"analog_coupling", "analog_charge_gain", "analog_corner_freq"}) {
            if (Find<wxChoice>(name)->IsEnabled()) {
                return true;
            }
        }
        for (const char* name : {"analog_sensor_capacity", "analog_current_inject", "analog_gain", "analog_lpf"}) {
            if (Find<wxComboBox>(name)->IsEnabled()) {
                return true;
            }
        }
        return false;
    }

    // What one build returned. A null record with errors means a refused field, a null record with
    // both texts empty means the node has no boards, and warnings can accompany a valid record.
    struct Build {
        std::shared_ptr<RaskBoardConfig> record;
        std::string errors;
        std::string warnings;
    };
    Build Read(unsigned node, int input)
    {
        wxString errors;
        wxString warnings;
        const auto built = dialog->GetRaskBoardConfig(node, input, errors, warnings);
        // The cast passes a null result on as null, so the tests can check the record for null
        // without knowing the base type.
        return {std::dynamic_pointer_cast<RaskBoardConfig>(built), errors.ToStdString(), warnings.ToStdString()};
    }
};

// Red marks a field whose value is refused, orange a gain that was accepted but replaced by the
// nearest supported one.
const wxColour kBoardTestRed(255, 0, 0);
const wxColour kBoardTestOrange(255, 128, 0);
// The dialog appends the gain it used and a line break, so 1234 on an IEPE input ends in "1200\n".
const std::string kBoardTestLower = "This gain value is not supported. Using nearest lower value: ";
const std::string kBoardTestHigher = "This gain value is not supported. Using nearest higher value: ";

TEST_F(SensorConfigExpertBoard, InputsAreDecodedNumberedAndShownWithTheirModes)
{
    // Board 2's first channel and board 1's last carry their own low-pass.
    ChannelConfig first = BoardIEPE();
    first.lowPassCutoffFrequency = 555;
    ChannelConfig last = BoardIEPE();
    last.lowPassCutoffFrequency = 444;
    // The two marked channels sit on either side of the board boundary: input 4 is the last of
    // board 1 and must show 444, input 5 is the first of board 2 and must show 555. Numbering that
    // is off by one would show another value.
    UseNode(5, {Global(200), BoardStack({{BoardIEPE(), BoardIEPE(), BoardIEPE(), last}, {first}}),
                std::make_shared<tavorin::ADC2Config>()});
    FocusNode(5);
    ASSERT_TRUE(dialog->UseRaskBoardConfig(Working(5), 5));
    EXPECT_EQ(Text("analog_lpf"), "555");
    ASSERT_TRUE(dialog->UseRaskBoardConfig(Working(5), 4));
    EXPECT_EQ(Text("analog_lpf"), "444");
    EXPECT_TRUE(Find<wxPanel>("analog_board")->IsShown());
    EXPECT_FALSE(Find<wxChoice>("analog_adc_index")->IsShown());

    struct Case {
        ChannelConfig channel;
        const char* mode;
        const char* coupling;
    };
    // With capacitive and resistive feedback on and the inject off, the pot switch makes no
    // difference and the mode is Charge. Without capacitive feedback, inject and pot together give
    // IEPE or Resistive, depending on the resistive switch, which also decides between AC and DC.
    // The inject without its pot gives Custom in each row that has it.
    const Case cases[] = {
        {BoardSwitches(true, true, false, false), "Charge", "dQ"},
        {BoardSwitches(true, true, false, true), "Charge", "dQ"},
        {BoardSwitches(true, true, true, false), "Custom", ""},
        {BoardSwitches(true, false, true, true), "Custom", ""},
        {BoardSwitches(false, true, false, true), "Voltage", "AC"},
        {BoardSwitches(false, false, false, false), "Voltage", "DC"},
        {BoardSwitches(false, true, true, true), "IEPE", "AC"},
        {BoardSwitches(false, false, true, true), "Resistive", "DC"},
        {BoardSwitches(false, true, true, false), "Custom", ""},
        {BoardSwitches(false, false, true, false), "Custom", ""},
    };
    for (const Case& c : cases) {
        // Several rows share a mode, so the row index, taken from the address of the element, is
        // added to tell them apart in a failure.
        SCOPED_TRACE(c.mode + std::string(" ") + std::to_string(&c - cases));
        ASSERT_TRUE(dialog->UseRaskBoardConfig(*Config({BoardStack({{c.channel}})}), 1));
        EXPECT_EQ(Chosen("analog_mode"), c.mode);
        EXPECT_EQ(Chosen("analog_coupling"), c.coupling);
        const bool custom = std::string(c.mode) == "Custom";
        // Custom is a fifth entry that exists only while such an input is shown. Rows of other
        // modes that follow a Custom row also prove that the entry is taken out again.
        EXPECT_EQ(Items("analog_mode").size(), custom ? 5u : 4u);
        if (custom) {
            EXPECT_EQ(Find<wxChoice>("analog_mode")->GetSelection(), 4);
            EXPECT_FALSE(AnyBoardControlEnabled());
        }
        // Voltage has no use for dQ, so its list is shorter; the other modes, Custom included,
        // keep the three entries.
        const BoardTexts couplings =
            std::string(c.mode) == "Voltage" ? BoardTexts{"AC", "DC"} : BoardTexts{"dQ", "AC", "DC"};
        EXPECT_EQ(Items("analog_coupling"), couplings);
    }

    // The charge-gain list follows the capacitance; the corner list the charge gain.
    Mode("Charge");
    Capacity("5");
    // Each entry is the sensor capacitance divided by the feedback capacitor in brackets, both in
    // pF: 5 / 10 = 0.5, and 5 / 10000 = 0.0005 for 10nF. With 1000 pF the same capacitors give 100
    // down to 0.1.
    EXPECT_EQ(Items("analog_charge_gain"), (BoardTexts{"0.5 (10pF)", "0.05 (100pF)", "0.005 (1nF)", "0.0005 (10nF)"}));
    Capacity("1000");
    EXPECT_EQ(Items("analog_charge_gain"), (BoardTexts{"100 (10pF)", "10 (100pF)", "1 (1nF)", "0.1 (10nF)"}));
    // Index 2 is the 1nF capacitor. It is 100 times the 10pF one, for which a later test finds 16
    // kHz chosen, and the corner falls by the same factor to 160 Hz.
    Find<wxChoice>("analog_charge_gain")->SetSelection(2);
    wxCommandEvent plain;
    dialog->OnChangeSensorChargegain(plain);
    EXPECT_EQ(Items("analog_corner_freq"), (BoardTexts{"160 Hz", "16 Hz", "1.6 Hz"}));
    for (const char* refused : {"0", "-5", "x"}) {
        SCOPED_TRACE(refused);
        Capacity(refused);
        EXPECT_TRUE(IsColour("analog_sensor_capacity", kBoardTestRed));
        EXPECT_NE(dialog->GetInfoBarMessage().Find("Invalid sensor capacitance!"), wxNOT_FOUND);
    }
    // The red comes from the "x" refused just before. The placeholder for differing inputs is
    // neither checked nor repainted, so this check depends on the loop above having run.
    Capacity("<undefined>");
    EXPECT_TRUE(IsColour("analog_sensor_capacity", kBoardTestRed)) << "left alone";

    // A node without boards: the analog-input choices instead, nothing built.
    UseNode(9, {Global(200), std::make_shared<tavorin::ADC2Config>()});
    FocusNode(9);
    EXPECT_FALSE(dialog->UseRaskBoardConfig(Working(9), 1));
    EXPECT_FALSE(Find<wxPanel>("analog_board")->IsShown());
    EXPECT_TRUE(Find<wxChoice>("analog_adc_index")->IsShown());
    const Build none = Read(9, 1);
    EXPECT_EQ(none.record, nullptr);
    EXPECT_EQ(none.errors + none.warnings, "");

    // No board carries input 9: no mode, every control off.
    FocusNode(5);
    // Two boards carry inputs 1 to 8, so input 9 would need a third. The call still returns true
    // because the node does have a board record.
    ASSERT_TRUE(dialog->UseRaskBoardConfig(Working(5), 9));
    EXPECT_EQ(Find<wxChoice>("analog_mode")->GetSelection(), wxNOT_FOUND);
    EXPECT_FALSE(AnyBoardControlEnabled());
}

TEST_F(SensorConfigExpertBoard, BuildsEncodeGainsCheckFieldsAndKeepCustomInputs)
{
    // Gain, current and low-pass get distinct values, so that a build which re-encodes this input
    // instead of copying it would show up in the bytes.
    ChannelConfig custom = BoardSwitches(true, false, true, false);
    custom.amplifierGain = 0x57;
    custom.injectCurrent = 12;
    custom.lowPassCutoffFrequency = 777;
    UseNode(5, {Global(200), BoardStack({{BoardIEPE(), custom}, {BoardIEPE()}}),
                std::make_shared<tavorin::ADC2Config>()});
    FocusNode(5);
    ASSERT_TRUE(dialog->UseRaskBoardConfig(Working(5), 1));

    struct Case {
        const char* mode;
        const char* gain;
        std::uint8_t code;
        std::string warnings;
        const char* shown;  // the gain shown when the built channel is filled again
        std::uint32_t inputSelect;
        std::uint32_t resistiveFeedback;
    };
    // The low digit of the code times 1, 10 or 100, for 0x4_, 0x5_ and 0x6_, is the amplifier's
    // gain, so 0x5F is 15 x 10 = 150. IEPE multiplies it by 0.1 with resistive feedback 0 and by
    // 40 with 2: 1234 / 40 is 30.85, the step below is 30 (0x53), and 30 x 40 = 1200. Gains round
    // down, except that those below the smallest step are raised to it.
    const Case cases[] = {
        {"IEPE", "0.05", 0x41, kBoardTestHigher + "0.1\n", "0.1", 1, 0},
        {"IEPE", "0.3", 0x43, "", "0.3", 1, 0},
        {"IEPE", "1234", 0x53, kBoardTestLower + "1200\n", "1200", 1, 2},
        {"IEPE", "50000", 0x6A, kBoardTestLower + "40000\n", "40000", 1, 2},
        {"Resistive", "17", 0x4F, kBoardTestLower + "15\n", "15", 0, 0},
        {"Resistive", "155", 0x5F, kBoardTestLower + "150\n", "150", 0, 0},
        {"Resistive", "1234", 0x6A, kBoardTestLower + "1000\n", "1000", 0, 0},
        {"Resistive", "0", 0x41, kBoardTestHigher + "1\n", "1", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode + std::string(" ") + c.gain);
        // Filling from the working record again undoes the edits of the previous row, so rows do
        // not depend on their order.
        ASSERT_TRUE(dialog->UseRaskBoardConfig(Working(5), 1));
        Mode(c.mode);
        Set("analog_gain", c.gain);
        Set("analog_current_inject", "4.0");
        Set("analog_lpf", "1000");
        const Build build = Read(5, 1);
        ASSERT_NE(build.record, nullptr) << build.errors;
        const ChannelConfig& built = build.record->nonDiffBoard.at(0).channelConfig[0];
        EXPECT_EQ(built.amplifierGain, c.code);
        EXPECT_EQ(built.inputSelect, c.inputSelect);
        EXPECT_EQ(built.resistiveFeedback, c.resistiveFeedback);
        EXPECT_EQ(build.warnings, c.warnings);
        EXPECT_EQ(IsColour("analog_gain", kBoardTestOrange), !c.warnings.empty());
        // Filling from the built record decodes the code again, so the page must now show the gain
        // the node will really use and not the text that was typed.
        ASSERT_TRUE(dialog->UseRaskBoardConfig(*Config({build.record}), 1));
        EXPECT_EQ(Text("analog_gain"), c.shown);
    }

    // The channel's bytes: IEPE, then Charge, whose capacitance the node keeps.
    ASSERT_TRUE(dialog->UseRaskBoardConfig(Working(5), 1));
    Mode("IEPE");
    Set("analog_gain", "1234");
    Set("analog_current_inject", "4.0");
    Set("analog_lpf", "1000");
    Build iepe = Read(5, 1);
    ASSERT_NE(iepe.record, nullptr);
    // Byte three is the gain code 0x53, byte four the current in tenths of a mA (4.0 gives 40,
    // 0x28), and the last two are the low-pass frequency with the high byte first (1000 is
    // 0x03E8).
    EXPECT_EQ(BoardChannelBytes(iepe.record->nonDiffBoard.at(0).channelConfig[0]),
              (BoardBytes{0x2B, 0x09, 0x53, 0x28, 0x03, 0xE8}));
    // The Custom input beside it and the other board travel unchanged.
    EXPECT_EQ(BoardChannelBytes(iepe.record->nonDiffBoard.at(0).channelConfig[1]), BoardChannelBytes(custom));
    EXPECT_EQ(BoardChannelBytes(iepe.record->nonDiffBoard.at(1).channelConfig[0]), BoardChannelBytes(BoardIEPE()));

    Mode("Charge");
    Capacity("1000");
    // Both lists are left at what the dialog chose after the capacitance was entered. The expected
    // gain and bytes below rest on these choices, so the test stops here if they differ.
    ASSERT_EQ(Chosen("analog_charge_gain"), "100 (10pF)");
    ASSERT_EQ(Chosen("analog_corner_freq"), "16 kHz");
    Set("analog_gain", "250");
    const Build charge = Read(5, 1);
    ASSERT_NE(charge.record, nullptr) << charge.errors;
    // The charge gain is 100, so 250 needs an amplifier gain of 2.5; the step below is 2 (0x42),
    // which gives 200. The current byte is 0 although the field still holds 4.0 from the IEPE
    // build, while the low-pass of 1000 is carried over.
    EXPECT_EQ(BoardChannelBytes(charge.record->nonDiffBoard.at(0).channelConfig[0]),
              (BoardBytes{0x07, 0x05, 0x42, 0x00, 0x03, 0xE8}));
    EXPECT_EQ(charge.warnings, kBoardTestLower + "200\n");
    EXPECT_TRUE(IsColour("analog_gain", kBoardTestOrange));
    // The capacitances are indexed from 0, so input 1 is entry 0.
    EXPECT_EQ(Info(5).capacities.at(0), 1000u);
    ASSERT_TRUE(dialog->UseRaskBoardConfig(*Config({charge.record}), 1));
    EXPECT_EQ(Text("analog_gain"), "200");

    // A Custom input is sent back with its own bytes; the mode list loses "Custom" after it.
    ASSERT_TRUE(dialog->UseRaskBoardConfig(Working(5), 2));
    EXPECT_EQ(Chosen("analog_mode"), "Custom");
    const Build kept = Read(5, 2);
    ASSERT_NE(kept.record, nullptr);
    EXPECT_EQ(BoardChannelBytes(kept.record->nonDiffBoard.at(0).channelConfig[1]), BoardChannelBytes(custom));
    ASSERT_TRUE(dialog->UseRaskBoardConfig(Working(5), 1));
    EXPECT_EQ(Items("analog_mode"), (BoardTexts{"IEPE", "Charge", "Voltage", "Resistive"}));

    // Field checks, each on a freshly filled IEPE input.
    struct Check {
        const char* field;
        const char* text;
        std::string errors;
    };
    const std::string lowPass = "Invalid low-pass filter value! (100Hz <= frequency <= 10kHz)\n";
    const std::string current = "Invalid current value! (0mA <= current <= 5.4mA)\n";
    // Both limits of the low-pass are themselves allowed, and so is the upper limit of the
    // current. 5.41 must be refused and not cut down to 5.4, although the record holds only
    // tenths.
    const Check checks[] = {
        {"analog_lpf", "99.9", lowPass},  {"analog_lpf", "10000.5", lowPass}, {"analog_lpf", "100", ""},
        {"analog_lpf", "10000", ""},      {"analog_current_inject", "5.4", ""},
        {"analog_current_inject", "5.41", current},
    };
    for (const Check& check : checks) {
        SCOPED_TRACE(std::string(check.field) + " " + check.text);
        ASSERT_TRUE(dialog->UseRaskBoardConfig(Working(5), 1));
        Set(check.field, check.text);
        const Build build = Read(5, 1);
        EXPECT_EQ(build.errors, check.errors);
        EXPECT_EQ(build.record == nullptr, !check.errors.empty());
        EXPECT_EQ(IsColour(check.field, kBoardTestRed), !check.errors.empty());
        // Among the rows that build, only the current one has this text; 5.4 mA is stored as 54
        // tenths.
        if (build.record != nullptr && std::string(check.text) == "5.4") {
            EXPECT_EQ(build.record->nonDiffBoard.at(0).channelConfig[0].injectCurrent, 54u);
        }
    }

    // A refused Charge build still keeps the capacitance typed.
    ASSERT_TRUE(dialog->UseRaskBoardConfig(Working(5), 3));
    Mode("Charge");
    Capacity("470");
    Set("analog_gain", "100");
    // Below the 100 Hz limit, so the build fails for a reason that has nothing to do with the
    // capacitance.
    Set("analog_lpf", "99.9");
    EXPECT_EQ(Read(5, 3).record, nullptr);
    EXPECT_EQ(Info(5).capacities.at(2), 470u);
}

TEST_F(SensorConfigExpertBoard, AllInputsThatDifferAreUndefinedAndTheIEPESupplyIsBuilt)
{
    ChannelConfig acVoltage = BoardSwitches(false, true, false, false);
    // Input 0 compares the inputs of the whole stack. Node 6 mixes IEPE with default channels, so
    // even the mode differs; on node 7 the mode is Voltage throughout and only the coupling of the
    // second input differs.
    UseNode(6, {Global(200), BoardStack({{BoardIEPE(), ChannelConfig()}, {BoardIEPE()}})});
    UseNode(7, {Global(200), BoardStack({{acVoltage, ChannelConfig(), acVoltage, acVoltage}})});

    FocusNode(6);
    ASSERT_TRUE(dialog->UseRaskBoardConfig(Working(6), 0));
    EXPECT_EQ(Chosen("analog_mode"), "<undefined>");
    EXPECT_FALSE(AnyBoardControlEnabled());
    const Build mixed = Read(6, 0);
    EXPECT_EQ(mixed.record, nullptr);

    FocusNode(7);
    ASSERT_TRUE(dialog->UseRaskBoardConfig(Working(7), 0));
    EXPECT_EQ(Chosen("analog_mode"), "Voltage");
    EXPECT_EQ(Chosen("analog_coupling"), "<undefined>");
    Set("analog_gain", "10");
    const Build coupling = Read(7, 0);
    EXPECT_EQ(coupling.record, nullptr);
    // Searched for within the text, so messages about other fields may stand beside it.
    EXPECT_NE(coupling.errors.find("Invalid coupling method!\n"), std::string::npos) << coupling.errors;

    // The IEPE supply: the voltage's bounds; the boards go unchanged.
    ASSERT_TRUE(dialog->UseIEPEConfig(Working(6)));
    Find<wxCheckBox>("iepe_enabled")->SetValue(true);
    wxCommandEvent plain;
    // Setting the box by code sends no event, so the handler that enables the voltage list is
    // called by hand.
    dialog->OnCheckIEPEEnable(plain);
    EXPECT_TRUE(Find<wxComboBox>("iepe_voltage")->IsEnabled());
    for (const char* refused : {"8.99", "23.01", "x"}) {
        SCOPED_TRACE(refused);
        Set("iepe_voltage", refused);
        EXPECT_EQ(dialog->GetIEPEConfig(6), nullptr);
        EXPECT_TRUE(IsColour("iepe_voltage", kBoardTestRed));
        EXPECT_NE(dialog->GetInfoBarMessage().Find("Invalid IEPE voltage! (9.0V <= voltage <= 23.0V)"), wxNOT_FOUND);
    }
    Set("iepe_voltage", "23.0");
    const auto supply = std::dynamic_pointer_cast<RaskBoardConfig>(dialog->GetIEPEConfig(6));
    ASSERT_NE(supply, nullptr);
    // The voltage is stored in tenths of a volt, so the upper limit of 23.0 becomes 230. The one
    // check box sets both the supply and its pot.
    EXPECT_EQ(supply->voltageIEPE.voltage, 230u);
    EXPECT_TRUE(supply->voltageIEPE.enable && supply->voltageIEPE.potEnable);
    EXPECT_EQ(supply->voltageIEPE.boardType, 1u);
    // The boards are joined in stack order before comparing, so a lost, added or reordered board
    // fails as well as a changed channel.
    BoardBytes sent;
    BoardBytes working;
    for (const auto& board : supply->nonDiffBoard) {
        board.GetBytes(sent);
    }
    for (const auto& board : Working(6).GetRaskBoardConfig().nonDiffBoard) {
        board.GetBytes(working);
    }
    EXPECT_EQ(sent, working);
}

}  // namespace
}  // namespace studio::test
