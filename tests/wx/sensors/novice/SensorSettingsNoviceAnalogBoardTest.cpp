// The novice dialog's sensor-board controls of the analog inputs page and
// the IEPE page: what a user's edit writes into the board record, the notes
// and errors it raises, and what a fill shows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "wx/sensors/novice/SensorSettingsNoviceAnalogFixture.h"
#include "wx/support/DialogTestKit.h"

namespace studio::test {
namespace {

using analog_coding::FrontEndMode;
using Texts = std::vector<std::string>;

const char kBoardLowerNote[] = "This gain value is not supported. Using nearest lower value: ";

class NoviceAnalogBoard : public NoviceAnalogPage {
protected:
    // One board at position 1 of four IEPE inputs with the supply on, and four sampled inputs.
    void ShowInput(const wxString& page = "Input 1", bool iepeOn = true)
    {
        ShowPage(page, Records{SensorBoards({IEPEBoard(1)}, iepeOn), Adc(4)});
    }
    void PickMode(const std::string& mode) { Pick("analog_mode", Choice("analog_mode")->FindString(mode)); }
};

TEST_F(NoviceAnalogBoard, GainsAreCodedAndNotedOnTheInput)
{
    struct Case {
        const char* mode;
        const char* gain;
        std::uint32_t inputSelect;
        std::uint32_t resistiveFeedback;
        int code;
        const char* note;
    };
    const Case cases[] = {
        {"IEPE", "1234", 1, 2, 0x53, "1200"},
        {"IEPE", "0.3", 1, 0, 0x43, ""},
        {"Resistive", "17", 0, 0, 0x4F, "15"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.gain);
        ShowInput();
        PickMode(test.mode);
        Type("analog_gain", test.gain);
        const tavorin::ChannelConfig& input = WorkingInput(0, 0);
        EXPECT_EQ(input.inputSelect, test.inputSelect);
        EXPECT_EQ(input.resistiveFeedback, test.resistiveFeedback);
        EXPECT_EQ(input.amplifierGain, test.code);
        EXPECT_EQ(input.currentInjectEnable, true);
        if (*test.note != '\0') {
            EXPECT_EQ(Message(), kBoardLowerNote + std::string(test.note));
            EXPECT_EQ(noting->GetInfoBarFlags(), wxICON_WARNING);
            EXPECT_TRUE(Orange("analog_gain"));
        } else {
            EXPECT_FALSE(Orange("analog_gain"));
        }
        EXPECT_EQ(MarkedTypes(5), std::set<tavorin::ConfigType>{tavorin::CONFIG_RASK_BOARD});
    }
}

TEST_F(NoviceAnalogBoard, TheIEPEModeWritesItsFlags)
{
    ShowInput();
    Type("analog_gain", "10");
    const tavorin::ChannelConfig& input = WorkingInput(0, 0);
    EXPECT_TRUE(input.inputSelectEnable && input.resistiveFeedbackSelectEnable && input.currentInjectEnable &&
                input.currentInjectPotEnable);
    EXPECT_FALSE(input.capacitiveFeedbackSelectEnable || input.gainPotEnable);
    EXPECT_EQ(input.amplifierGain, 0x4A);
}

TEST_F(NoviceAnalogBoard, ChargeGainsFollowTheCapacitanceWhichTheNodeRecordKeeps)
{
    ShowInput("Input 2", false);
    PickMode("Charge");
    Type("analog_sensor_capacity", "1000");
    EXPECT_EQ(Items("analog_charge_gain"), (Texts{"100 (10pF)", "10 (100pF)", "1 (1nF)", "0.1 (10nF)"}));
    Pick("analog_charge_gain", 2);
    EXPECT_EQ(Items("analog_corner_freq"), (Texts{"160 Hz", "16 Hz", "1.6 Hz"}));
    Type("analog_gain", "250");
    const tavorin::ChannelConfig& input = WorkingInput(0, 1);
    EXPECT_EQ(input.inputSelect, 1u);
    EXPECT_EQ(input.capacitiveFeedback, 2u);
    EXPECT_EQ(input.resistiveFeedback, 1u);
    EXPECT_EQ(input.amplifierGain, 0x62);
    EXPECT_EQ(Message(), kBoardLowerNote + std::string("200"));
    EXPECT_EQ(Info().capacities.at(1), 1000u);

    // A fill shows the charge gain through the kept capacitance.
    ReplaceWorking(Records{SensorBoards({SensorBoard(1, {WorkingInput(0, 0), input})}), Adc(4)});
    EXPECT_EQ(Value("analog_gain"), "200");
    EXPECT_EQ(Selection("analog_charge_gain"), "1 (1nF)");
    EXPECT_EQ(Items("analog_corner_freq"), (Texts{"160 Hz", "16 Hz", "1.6 Hz"}));
    EXPECT_EQ(Selection("analog_corner_freq"), "160 Hz");

    Type("analog_sensor_capacity", "");
    EXPECT_EQ(Message(), "Invalid sensor capacitance!");
    EXPECT_TRUE(Red("analog_sensor_capacity"));
}

TEST_F(NoviceAnalogBoard, AChargeInputShowsTheCornersOfItsOwnChargeGain)
{
    ShowInput();
    Info().capacities[0] = 1000;
    tavorin::ChannelConfig charge = FrontEnd(FrontEndMode::Charge, 0x62);
    charge.inputSelect = 1;
    charge.capacitiveFeedback = 2;
    charge.resistiveFeedback = 2;
    ReplaceWorking(Records{SensorBoards({SensorBoard(1, {charge})}), Adc(4)});
    EXPECT_EQ(Selection("analog_mode"), "Charge");
    EXPECT_EQ(Value("analog_sensor_capacity"), "1000");
    EXPECT_EQ(Selection("analog_charge_gain"), "1 (1nF)");
    EXPECT_EQ(Items("analog_corner_freq"), (Texts{"160 Hz", "16 Hz", "1.6 Hz"}));
    EXPECT_EQ(Selection("analog_corner_freq"), "16 Hz");
    EXPECT_EQ(Value("analog_gain"), "200");
}

TEST_F(NoviceAnalogBoard, InvalidValuesApplyNothing)
{
    struct Case {
        const char* mode;
        const char* control;
        const char* text;
        const char* error;
    };
    const Case cases[] = {
        {"Voltage", "analog_gain", "abc", "Invalid gain value! (1 <= gain <= 1000)"},
        {"IEPE", "analog_gain", "x", "Invalid gain value! (0.1 <= gain <=1.0, 1 <= gain <= 40000)"},
        {"IEPE", "analog_lpf", "99", "Invalid low-pass filter value! (100Hz <= frequency <= 10kHz)"},
        {"IEPE", "analog_current_inject", "5.5", "Invalid current value! (0mA <= current <= 5.4mA)"},
        {"Charge", "analog_sensor_capacity", "0", "Invalid sensor capacitance!"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.text);
        ShowInput();
        PickMode(test.mode);
        Type("analog_gain", "10");
        const std::wstring applied = WorkingBoards().ToString();
        Type(test.control, test.text);
        EXPECT_NE(Message().find(test.error), std::string::npos) << Message();
        EXPECT_EQ(noting->GetInfoBarFlags(), wxICON_ERROR);
        EXPECT_TRUE(Red(test.control));
        EXPECT_EQ(WorkingBoards().ToString(), applied);
    }
}

TEST_F(NoviceAnalogBoard, AnUndefinedCouplingIsRejected)
{
    ShowPage("Analog Inputs (All)",
             Records{SensorBoards({SensorBoard(1, {FrontEnd(FrontEndMode::Voltage, 0x45, true), FrontEnd(FrontEndMode::Voltage),
                                      FrontEnd(FrontEndMode::Voltage), FrontEnd(FrontEndMode::Voltage)})}),
              Adc(4)});
    EXPECT_EQ(Selection("analog_mode"), "Voltage");
    EXPECT_EQ(Selection("analog_coupling"), "<undefined>");
    const tavorin::RaskBoardConfig before = WorkingBoards();
    Type("analog_lpf", "2000");
    EXPECT_NE(Message().find("Invalid coupling method!"), std::string::npos);
    EXPECT_EQ(WorkingBoards().ToString(), before.ToString());
}

TEST_F(NoviceAnalogBoard, TheModeRulesTheFrontEndControls)
{
    ShowInput();
    PickMode("Voltage");
    EXPECT_EQ(Items("analog_coupling"), (Texts{"AC", "DC"}));
    Pick("analog_coupling", 0);
    PickMode("IEPE");
    EXPECT_EQ(Selection("analog_coupling"), "AC");
    EXPECT_FALSE(Enabled("analog_coupling"));
    PickMode("Voltage");
    EXPECT_EQ(Selection("analog_coupling"), "AC");
    EXPECT_TRUE(Enabled("analog_coupling"));
    Type("analog_sensor_capacity", "");
    PickMode("Charge");
    EXPECT_EQ(Selection("analog_coupling"), "dQ");
    EXPECT_FALSE(Enabled("analog_charge_gain"));
    EXPECT_FALSE(Enabled("analog_corner_freq"));
    EXPECT_TRUE(Items("analog_charge_gain").empty());
}

TEST_F(NoviceAnalogBoard, AllInputsShowWhatTheyShare)
{
    const tavorin::ChannelConfig iepe = FrontEnd(FrontEndMode::IEPE);
    ShowPage("Analog Inputs (All)",
             Records{SensorBoards({SensorBoard(1, {iepe, iepe, iepe, FrontEnd(FrontEndMode::Resistive)})}), Adc(4)});
    EXPECT_EQ(Selection("analog_mode"), "<undefined>");
    EXPECT_EQ(Value("analog_lpf"), "1000");
    const tavorin::RaskBoardConfig before = WorkingBoards();
    Type("analog_lpf", "2000");
    EXPECT_NE(Message().find("Invalid sensor mode. Ignoring sensor board configuration."), std::string::npos);
    EXPECT_EQ(WorkingBoards().ToString(), before.ToString());

    // A chosen mode goes to every input.
    PickMode("IEPE");
    for (std::size_t input = 0; input < 4; ++input) {
        EXPECT_EQ(WorkingInput(0, input).lowPassCutoffFrequency, 2000);
        EXPECT_EQ(analog_coding::RecogniseMode(WorkingInput(0, input)), FrontEndMode::IEPE);
    }
    EXPECT_EQ(Items("analog_mode"), (Texts{"IEPE", "Charge", "Voltage", "Resistive"}));
}

TEST_F(NoviceAnalogBoard, ACustomInputKeepsItsSettings)
{
    tavorin::ChannelConfig custom = FrontEnd(FrontEndMode::IEPE, 0x47);
    custom.currentInjectPotEnable = false;
    ShowPage("Input 1", Records{SensorBoards({SensorBoard(1, {custom, FrontEnd(FrontEndMode::IEPE)})}), Adc(4)});
    EXPECT_EQ(Selection("analog_mode"), "Custom");
    EXPECT_EQ(Choice("analog_mode")->GetSelection(), 4);
    EXPECT_FALSE(Enabled("analog_gain"));
    Type("analog_lpf", "3000");
    EXPECT_EQ(WorkingInput(0, 0).ToString(), custom.ToString());

    Choose("Input 2");
    noting->OnNodeListUpdate(kMarkerPageRefill);
    Idle();
    EXPECT_EQ(Selection("analog_mode"), "IEPE");
    EXPECT_EQ(Choice("analog_mode")->FindString("Custom"), wxNOT_FOUND);
}

TEST_F(NoviceAnalogBoard, OneInputPageChangesOnlyItsInput)
{
    ShowPage("Input 6", Records{SensorBoards({IEPEBoard(1), IEPEBoard(2)}), Adc(8)});
    const tavorin::RaskBoardConfig before = WorkingBoards();
    Type("analog_gain", "7");
    const tavorin::RaskBoardConfig& after = WorkingBoards();
    ASSERT_EQ(after.nonDiffBoard.size(), 2u);
    for (std::size_t board = 0; board < 2; ++board) {
        for (std::size_t input = 0; input < 4; ++input) {
            const bool edited = board == 1 && input == 1;
            EXPECT_EQ(after.nonDiffBoard[board].channelConfig[input].ToString() ==
                          before.nonDiffBoard[board].channelConfig[input].ToString(),
                      !edited);
        }
    }
    EXPECT_EQ(after.nonDiffBoard[1].channelConfig[1].amplifierGain, 0x47);
    EXPECT_EQ(after.voltageIEPE.ToString(), before.voltageIEPE.ToString());
}

TEST_F(NoviceAnalogBoard, TheIEPESupply)
{
    ShowPage("IEPE Voltage", Records{SensorBoards({IEPEBoard(1)}, true, 99), Adc(4)});
    EXPECT_EQ(Value("iepe_voltage"), "9.9");
    EXPECT_TRUE(Checked("iepe_enabled"));
    Type("iepe_voltage", "23.05");
    EXPECT_EQ(Message(), "Invalid IEPE voltage! (9.0V <= voltage <= 23.0V)");
    EXPECT_TRUE(Red("iepe_voltage"));
    Type("iepe_voltage", "9.95");
    EXPECT_EQ(WorkingBoards().voltageIEPE.voltage, 99);
    Tick("iepe_enabled", false);
    EXPECT_FALSE(WorkingBoards().voltageIEPE.enable);
    EXPECT_FALSE(WorkingBoards().voltageIEPE.potEnable);
    EXPECT_FALSE(Enabled("iepe_voltage"));
    Type("iepe_voltage", "21.5");
    Tick("iepe_enabled", true);
    EXPECT_EQ(WorkingBoards().voltageIEPE.voltage, 215);
    EXPECT_TRUE(WorkingBoards().voltageIEPE.enable && WorkingBoards().voltageIEPE.potEnable);
}

TEST_F(NoviceAnalogBoard, IEPEModeRemindsOfTheSupply)
{
    ShowInput("Input 1", false);
    Type("analog_gain", "10");
    EXPECT_NE(Message().find("Do not forget to enable the IEPE Voltage when using IEPE (or Resistive) mode!"),
              std::string::npos);
}

TEST_F(NoviceAnalogBoard, AnInputPageIsFilledAsTheFirstAnalogPage)
{
    ShowInput();
    EXPECT_EQ(ShownPage(), "AnalogPanel");
    EXPECT_EQ(Selection("analog_mode"), "IEPE");
    EXPECT_EQ(Value("analog_gain"), "5");
}

TEST_F(NoviceAnalogBoard, InputPagesShowTheirTitles)
{
    struct Case {
        const char* page;
        const char* title;
    };
    for (const Case& test : {Case{"Input 6", "Analog Input 6 Settings"},
                             Case{"Analog Inputs (All)", "Combined Analog Input Settings"}}) {
        SCOPED_TRACE(test.page);
        ShowPage(test.page, Records{SensorBoards({IEPEBoard(1), IEPEBoard(2)}), Adc(8)});
        EXPECT_EQ(Title()->GetLabel(), test.title);
        EXPECT_TRUE(Title()->IsShown());
        EXPECT_EQ(ShownPage(), "AnalogPanel");
    }
}

TEST_F(NoviceAnalogBoard, TheIEPEPageIsFilledAndReadAsTheFirstAnalogPage)
{
    ShowPage("IEPE Voltage", Records{SensorBoards({IEPEBoard(1)}, false, 200), Adc(4)});
    EXPECT_EQ(ShownPage(), "IEPEPanel");
    EXPECT_EQ(Value("iepe_voltage"), "20.0");
    // The page's read-back does not depend on the mode choice it does not show.
    Tick("iepe_enabled", true);
    Type("iepe_voltage", "21.5");
    const tavorin::IEPE_voltage& supply = WorkingBoards().voltageIEPE;
    EXPECT_EQ(supply.voltage, 215);
    EXPECT_TRUE(supply.enable && supply.potEnable);
    EXPECT_EQ(WorkingBoards().nonDiffBoard.at(0).ToString(), Received().GetRaskBoardConfig().nonDiffBoard.at(0).ToString());
}

TEST_F(NoviceAnalogBoard, AMissingControlIsReportedAndStopsTheOperation)
{
    ShowInput();
    Find<wxWindow>("analog_mode")->Destroy();
    Idle();
    wxCommandEvent plain;
    noting->OnChoiceAnalogMode(plain);
    noting->OnChangeSensorChargegain(plain);
    EXPECT_FALSE(noting->UseRaskBoardConfig(Working(), 1));
    wxString errors;
    wxString warnings;
    EXPECT_EQ(noting->GetRaskBoardConfig(5, 1, errors, warnings), nullptr);
    EXPECT_TRUE(errors.empty() && warnings.empty());
    Texts logged;
    for (const auto& line : LogLines()) {
        logged.push_back(line.second);
    }
    EXPECT_EQ(logged, (Texts{"SensorConfig: OnChoiceAnalogMode resource unavailable",
                             "SensorConfig: OnChangeSensorChargegain resource unavailable",
                             "SensorConfig: UseRaskBoardConfig resource unavailable",
                             "SensorConfig: GetRaskBoardConfig resource unavailable"}));
}

TEST_F(NoviceAnalogBoard, ScreenshotsOfOneInputAndOfAllInputs)
{
    const tavorin::ChannelConfig iepe = FrontEnd(FrontEndMode::IEPE);
    auto inputs = Adc(4);
    inputs->groups.push_back(AdcGroup(11, 4));
    inputs->inputs[3].samplingChannel = 11;
    inputs->inputs[2].scale = 2.0f;
    ShowPage("Analog Inputs (All)",
             Records{SensorBoards({SensorBoard(1, {iepe, iepe, iepe, FrontEnd(FrontEndMode::Resistive, 0x4A)})}),
                     inputs});
    noting->Show();
    Idle();
    EXPECT_EQ(Selection("analog_mode"), "<undefined>");
    EXPECT_EQ(Value("analog_adc_sampling_rate"), "<undefined>");
    SaveScreenshot(noting, "novice-analog-all-inputs");
    Choose("Input 2");
    Idle();
    EXPECT_EQ(Selection("analog_mode"), "IEPE");
    SaveScreenshot(noting, "novice-analog-input-2");
}

}  // namespace
}  // namespace studio::test
