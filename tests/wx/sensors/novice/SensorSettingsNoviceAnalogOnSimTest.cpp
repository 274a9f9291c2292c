// The novice dialog's analog pages end to end on a vibration-monitoring
// node: what the pages show of the node's board and sampling records, an
// input's gain and the IEPE supply applied, the bytes the node received,
// and the page once the node's answer has arrived.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "data/Encoding.h"
#include "wx/sensors/novice/NoviceOnSimFixture.h"
#include "wx/sensors/novice/SensorSettingsNoviceAnalogFixture.h"

namespace studio::test {
namespace {

using namespace tavorin;
using analog_coding::FrontEndMode;

std::string AnalogOnSimHex(const std::vector<std::uint8_t>& bytes)
{
    return wxString(utils::toHex(bytes, 0, bytes.size())).ToStdString();
}

class NoviceAnalogOnSim : public NoviceOnSim {
protected:
    // Node 5 with one board at stack position 1 and four sampled inputs in one group.
    void StartBoard(const IndustrialBoardNonDiff& board, bool iepeOn = true, std::uint8_t voltage = 215)
    {
        Start({Global(200), SensorBoards({board}, iepeOn, voltage), Adc(4)});
    }
    std::string Value(const std::string& box) const { return Box(box)->GetValue().ToStdString(); }
    std::string Selection(const std::string& choice) const
    {
        return Choice(choice)->GetStringSelection().ToStdString();
    }
    std::string Bar() const { return noting->GetInfoBarMessage().utf8_string(); }
    bool Orange(const std::string& control) const
    {
        return Find<wxWindow>(control)->GetBackgroundColour() == wxColour(255, 128, 0);
    }
    // The page shown as a user selects it, until it is filled.
    void Show(const wxString& page)
    {
        Choose(page);
        Idle();
    }
};

TEST_F(NoviceAnalogOnSim, TheNodesSupplyIsOnAndAnUnchangedInputPageReadsBackEqual)
{
    StartBoard(IEPEBoard(1));
    // Copies: a later answer of the node replaces the received records.
    const RaskBoardConfig boards = Received().GetRaskBoardConfig();
    EXPECT_TRUE(boards.voltageIEPE.enable);
    ASSERT_EQ(boards.nonDiffBoard.size(), 1u);
    EXPECT_EQ(boards.nonDiffBoard.front().stackPosition, 1);
    const ADC2Config inputs = Received().GetADC2Config();
    ASSERT_EQ(inputs.inputs.size(), 4u);
    for (std::size_t index = 0; index < inputs.inputs.size(); ++index) {
        EXPECT_EQ(inputs.inputs[index].inputADCIndex, index);
        EXPECT_EQ(inputs.inputs[index].channelPosition, index);
    }

    for (const char* page : {"Input 1", "Analog Inputs (All)", "IEPE Voltage", "Input 4"}) {
        SCOPED_TRACE(page);
        Show(page);
        EXPECT_TRUE(BoldItems().empty());
        EXPECT_EQ(Working().GetADC2Config().ToString(), inputs.ToString());
        EXPECT_EQ(Working().GetRaskBoardConfig().ToString(), boards.ToString());
    }
    EXPECT_EQ(Selection("analog_mode"), "IEPE");
}

TEST_F(NoviceAnalogOnSim, AnUnsupportedIEPEGainReachesTheNodeAsItsNearestLowerValue)
{
    StartBoard(IEPEBoard(1));
    Show("Input 1");
    Pick("analog_mode", Choice("analog_mode")->FindString("IEPE"));
    Type("analog_gain", "1234");
    EXPECT_EQ(Bar(), "This gain value is not supported. Using nearest lower value: 1200");
    EXPECT_EQ(noting->GetInfoBarFlags(), wxICON_WARNING);
    EXPECT_TRUE(Orange("analog_gain"));
    EXPECT_EQ(BoldItems(), std::vector<std::string>{"Input 1"});

    // The received board record with input 0 coded, the page's current and low-pass kept.
    auto expected = std::make_shared<RaskBoardConfig>(Received().GetRaskBoardConfig());
    ChannelConfig& input = expected->nonDiffBoard.at(0).channelConfig.at(0);
    analog_coding::SetModeFlags(input, FrontEndMode::IEPE, true);
    input.inputSelect = 1;
    input.resistiveFeedback = 2;
    input.amplifierGain = 0x53;
    TavorinConfig container;
    container.AddConfig(expected);

    EXPECT_EQ(AnalogOnSimHex(ApplyAndAwait(CONFIG_RASK_BOARD)), AnalogOnSimHex(container.GetBytes()));
    ASSERT_TRUE(UntilAnsweredAndUnmarked());
    // One item; a busy machine may send a reliable item again.
    for (const std::vector<std::uint8_t>& item : sim->Writes()) {
        EXPECT_EQ(AnalogOnSimHex(item), AnalogOnSimHex(container.GetBytes()));
    }
    EXPECT_EQ(Selected(), "Input 1");
    EXPECT_EQ(Value("analog_gain"), "1200");
    EXPECT_EQ(Selection("analog_mode"), "IEPE");
    EXPECT_FALSE(SaveScreenshot(noting, "novice-sim-analog-input").empty());
}

TEST_F(NoviceAnalogOnSim, TheIEPESupplyAsTheFirstAnalogPageReachesTheNodeWithItsBoards)
{
    StartBoard(IEPEBoard(1), false, 120);
    Show("IEPE Voltage");
    EXPECT_FALSE(Find<wxCheckBox>("iepe_enabled")->GetValue());
    Tick("iepe_enabled", true);
    Type("iepe_voltage", "21.5");

    const TavorinConfig written(ApplyAndAwait(CONFIG_RASK_BOARD), 5);
    ASSERT_TRUE(written.HasConfig(CONFIG_RASK_BOARD));
    const RaskBoardConfig& boards = written.GetRaskBoardConfig();
    EXPECT_EQ(boards.voltageIEPE.voltage, 215);
    EXPECT_TRUE(boards.voltageIEPE.enable);
    EXPECT_TRUE(boards.voltageIEPE.potEnable);
    ASSERT_EQ(boards.nonDiffBoard.size(), 1u);
    EXPECT_EQ(boards.nonDiffBoard.front().ToString(), Received().GetRaskBoardConfig().nonDiffBoard.front().ToString());
    EXPECT_FALSE(written.HasConfig(CONFIG_ADC2));

    ASSERT_TRUE(UntilAnsweredAndUnmarked());
    EXPECT_EQ(Value("iepe_voltage"), "21.5");
    EXPECT_TRUE(Find<wxCheckBox>("iepe_enabled")->GetValue());
}

TEST_F(NoviceAnalogOnSim, AllInputsShowWhatDiffersAsUndefined)
{
    const ChannelConfig iepe = FrontEnd(FrontEndMode::IEPE);
    ChannelConfig resistive = FrontEnd(FrontEndMode::Resistive);
    resistive.lowPassCutoffFrequency = 2000;
    auto sampled = Adc(4);
    sampled->inputs[1].scale = 2.0f;
    Start({Global(200), SensorBoards({SensorBoard(1, {iepe, iepe, iepe, resistive})}), sampled});
    Show("Analog Inputs (All)");
    EXPECT_EQ(Selection("analog_mode"), "<undefined>");
    EXPECT_EQ(Value("analog_lpf"), "<undefined>");
    EXPECT_EQ(Value("analog_adc_scaling_X"), "<undefined>");
    EXPECT_TRUE(BoldItems().empty());
    EXPECT_FALSE(SaveScreenshot(noting, "novice-sim-analog-all").empty());
}

}  // namespace
}  // namespace studio::test
