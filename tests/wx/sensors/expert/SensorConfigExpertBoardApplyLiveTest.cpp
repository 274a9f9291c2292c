// Set on an analog input of simulated nodes with a sensor board and analog
// inputs: the part of the page that builds is sent alone, the question says
// which part is left out, and the refused part's error (with the warnings
// after it) stays in the bar while a later node builds without messages.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <wx/choice.h>
#include <wx/infobar.h>

#include "data/config/ADC2Config.h"
#include "data/config/RaskBoardConfig.h"
#include "wx/sensors/expert/SensorConfigExpertApplyLive.h"

namespace studio::test {
namespace {

// Four inputs at ADC indices 0 to 3 in one group on channel 10.
std::shared_ptr<tavorin::ADC2Config> BoardApplyInputs()
{
    auto record = std::make_shared<tavorin::ADC2Config>();
    tavorin::ADCGroupDescriptor group;
    group.samplingChannel = 10;
    group.mod = 2;
    group.enableSampling = true;
    group.adoptMod = true;
    record->groups.push_back(group);
    for (std::uint8_t index = 0; index < 4; ++index) {
        tavorin::ADCInputDescriptor input;
        input.samplingChannel = 10;
        input.channelPosition = index;
        input.inputADCIndex = index;
        record->inputs.push_back(input);
    }
    return record;
}

// One board at stack position 1 whose four inputs are IEPE.
std::shared_ptr<tavorin::RaskBoardConfig> BoardApplyStack()
{
    auto record = std::make_shared<tavorin::RaskBoardConfig>();
    tavorin::IndustrialBoardNonDiff board;
    board.stackPosition = 1;
    for (tavorin::ChannelConfig& channel : board.channelConfig) {
        channel.resistiveFeedbackSelectEnable = true;
        channel.currentInjectEnable = true;
        channel.currentInjectPotEnable = true;
        channel.lowPassCutoffFrequency = 1000;
    }
    record->nonDiffBoard.push_back(board);
    return record;
}

class SensorConfigExpertBoardApplyLive : public SensorConfigExpertSends {
protected:
    // The first input as IEPE with gain 1234 (sent as 1200, with a warning)
    // and current 4.0; the analog-input part keeps what the page showed.
    // Nothing runs the event loop until Set: no answer refills the page.
    void SetInputOne(const char* lowPass, const char* wordSize)
    {
        auto* mode = dynamic_cast<wxChoice*>(Control("sensor_settings_analog_mode"));
        ASSERT_NE(mode, nullptr);
        Choose("sensor_settings_analog_mode", mode->FindString("IEPE"));
        Enter("sensor_settings_analog_gain", "1234");
        Enter("sensor_settings_analog_current_inject", "4.0");
        Enter("sensor_settings_analog_lpf", lowPass);
        Enter("sensor_settings_analog_adc_word_size", wordSize);
    }
    // The bar hidden with its Hide button: nothing held for the next Set.
    void HideBar()
    {
        wxCommandEvent hide(wxEVT_BUTTON, kInfoBarHideId);
        dialog->GetInfoBar()->GetEventHandler()->ProcessEvent(hide);
        Idle();
    }
    // What the bar shows and at which level, empty when hidden.
    std::string Bar() const
    {
        if (!dialog->GetInfoBar()->IsShown()) {
            return "";
        }
        return std::to_string(dialog->GetInfoBarFlags()) + " " + dialog->GetInfoBarMessage().ToStdString();
    }
    static std::string ErrorBar(const std::string& text)
    {
        return std::to_string(wxICON_ERROR) + " " + SensorConfigDialog::InfoBarText(text).ToStdString();
    }
    // The records of a sent item, by kind.
    static std::vector<tavorin::ConfigType> KindsOf(const SentItem& sent)
    {
        const tavorin::TavorinConfig received(sent.item, 5);
        std::vector<tavorin::ConfigType> kinds;
        for (const tavorin::ConfigType kind : {tavorin::CONFIG_RASK_BOARD, tavorin::CONFIG_ADC2}) {
            if (received.HasConfig(kind)) {
                kinds.push_back(kind);
            }
        }
        return kinds;
    }
};

TEST_F(SensorConfigExpertBoardApplyLive, TheRecordThatBuildsIsSentAloneAndTheOtherOnesErrorStays)
{
    liveNodes.front().config.AddConfig(BoardApplyStack());
    liveNodes.front().config.AddConfig(BoardApplyInputs());
    // Node 6 has analog inputs but no board: its build says nothing.
    liveNodes.push_back(DefaultNode(6));
    liveNodes.back().config.AddConfig(BoardApplyInputs());
    StartLive();
    ASSERT_FALSE(HasFatalFailure());
    FocusNode(kLiveNode);
    Select("Analog Inputs (All)/Input 1");
    ASSERT_EQ(ShownPage(), "AnalogPanel");

    const std::string lowPass = "Invalid low-pass filter value! (100Hz <= frequency <= 10kHz)\n";
    const std::string rounded = "This gain value is not supported. Using nearest lower value: 1200\n";
    const auto asked = [](const char* without) {
        return std::vector<std::string>{"Are you sure you want to send the (modified) Analog Input (without " +
                                        std::string(without) + " settings) configuration to all checked nodes?"};
    };
    using Kinds = std::vector<tavorin::ConfigType>;
    struct Case {
        const char* name;
        std::vector<unsigned> checked;
        const char* lowPass;
        const char* wordSize;
        const char* without;
        std::string bar;
        Kinds kinds;  // of every node's item, in the order of the checked nodes
    };
    const Case cases[] = {
        {"the board part refused", {kLiveNode}, "99.9", "16", "Sensor Board", ErrorBar(lowPass + rounded),
         {tavorin::CONFIG_ADC2}},
        {"the analog-input part refused", {kLiveNode}, "1000", "12", "ADC",
         ErrorBar("Invalid word size!\n" + rounded), {tavorin::CONFIG_RASK_BOARD}},
        {"the board part refused, then a node without messages", {kLiveNode, 6}, "99.9", "16", "Sensor Board",
         ErrorBar(lowPass + rounded), {tavorin::CONFIG_ADC2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HideBar();
        CheckNodes(c.checked);
        MarkSent();
        SetInputOne(c.lowPass, c.wordSize);
        EXPECT_EQ(Apply(), asked(c.without));
        EXPECT_EQ(Bar(), c.bar);
        const Sends sent = Sent();
        ASSERT_EQ(sent.size(), c.checked.size());
        for (std::size_t index = 0; index < sent.size(); ++index) {
            EXPECT_EQ(sent[index].destination, c.checked[index]);
            EXPECT_EQ(KindsOf(sent[index]), c.kinds);
        }
        if (c.kinds.front() == tavorin::CONFIG_RASK_BOARD) {
            // The input's six bytes as the node read them.
            std::vector<unsigned char> channel;
            tavorin::TavorinConfig(sent.front().item, 5)
                .GetRaskBoardConfig()
                .nonDiffBoard.at(0)
                .channelConfig[0]
                .GetBytes(channel);
            EXPECT_EQ(channel, (std::vector<unsigned char>{0x2B, 0x09, 0x53, 0x28, 0x03, 0xE8}));
        }
        // Still there after the nodes' traffic.
        EXPECT_EQ(Bar(), c.bar);
    }
}

}  // namespace
}  // namespace studio::test
