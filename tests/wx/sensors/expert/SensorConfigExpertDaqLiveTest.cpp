// The data-acquisition channel page against simulated nodes 5 and 6: the
// node's answer fills the page, a Set reaches node 5 as the channel's one
// descriptor, and the user-calibration and TEDS stop commands cross the
// line with the bytes and destinations a node acts on.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <wx/radiobut.h>
#include <wx/textctrl.h>

#include "data/TavorinCommands.h"
#include "data/command/ServiceCommands.h"
#include "data/config/VyraDAQMetadata.h"
#include "data/config/VyraDAQUserGPIO.h"
#include "wx/sensors/SensorSettingsNoviceDaqFixture.h"
#include "wx/sensors/expert/SensorConfigExpertApplyLive.h"

namespace studio::test {
namespace {

constexpr unsigned kDaqLiveOtherNode = 6;

// Channel `channel`'s entries: input stage, gain `gain`, bias 0.25, TEDS mode 1,
// LED bytes 01 02, user GPIO, metadata 01-05.
DaqEntries DaqLiveEntries(unsigned channel, std::uint16_t gain)
{
    auto bias = std::make_shared<tavorin::VyraDAQChannelConfigHardwareBias>();
    bias->bias = 0.25f;
    auto teds = std::make_shared<tavorin::VyraDAQChannelConfigTEDS>();
    teds->tedsMode = 1;
    auto led = std::make_shared<tavorin::VyraDAQChannelConfigLedBehavior>();
    led->ledBehavior = {1, 2};
    auto gpio = std::make_shared<tavorin::VyraDAQChannelConfigUserGPIO>();
    gpio->enableUserGPIO = true;
    gpio->eventChannel = 7;
    gpio->analogIn.instanceMask = static_cast<std::uint8_t>(1u << (channel - 1));
    auto metadata = std::make_shared<tavorin::VyraDAQChannelConfigMetadata>();
    metadata->metadata = {1, 2, 3, 4, 5};
    return {DaqStage(true, 2), DaqGain(gain), bias, teds, led, gpio, metadata};
}

// The single-axis record of node 5: channels 2 and 3, channel 3 of gain `gain`.
std::shared_ptr<tavorin::GenericSensorConfig> DaqLiveRecord(std::uint16_t gain)
{
    const DaqEntries second = DaqLiveEntries(2, 4);
    const DaqEntries third = DaqLiveEntries(3, gain);
    return Generic(tavorin::CONFIG_SINGLE_AXIS, {DaqChannel(2, 30, &second), DaqChannel(3, 31, &third)});
}

class SensorConfigExpertDaqLive : public SensorConfigExpertSends {
protected:
    // Node 5 with its DAQ channels, node 6 without; node 5 focused and checked.
    void StartDaqLive()
    {
        liveNodes.front().config.AddConfig(DaqLiveRecord(4));
        liveNodes.push_back(DefaultNode(kDaqLiveOtherNode));
        StartLive();
        ASSERT_FALSE(HasFatalFailure());
        FocusNode(kLiveNode);
        CheckNodes({kLiveNode});
    }

    wxString Gain() const
    {
        return dynamic_cast<wxTextCtrl*>(Control("sensor_settings_vyra_channel_hardware_gain_gain"))->GetValue();
    }

    // The command items that crossed the line since the mark, up to the
    // fence, with their destinations; marks anew.
    Sends SentCommands()
    {
        const std::size_t from = frameMark;
        const Sends configurations = Sent();
        std::string listed;
        for (const SentItem& sent : configurations) {
            listed += " " + std::to_string(sent.destination) + ":";
            for (const std::uint8_t byte : sent.item) {
                static const char kDigits[] = "0123456789ABCDEF";
                listed += kDigits[byte >> 4];
                listed += kDigits[byte & 0x0F];
            }
        }
        EXPECT_TRUE(configurations.empty()) << "configuration items among the commands:" << listed;
        const std::vector<tavorin::sim::SimFrame> frames = device->Frames();
        Sends commands;
        for (std::size_t index = from; index < frameMark && index < frames.size(); ++index) {
            const tavorin::sim::SimFrame& frame = frames[index];
            if (frame.direction != tavorin::sim::Direction::Receive ||
                frame.kind != tavorin::sim::FrameKind::Command) {
                continue;
            }
            const auto headers = std::make_shared<tavorin::HeaderMap>();
            const auto end = static_cast<unsigned>(frame.payload.size());
            const unsigned start = tavorin::GeneralProtocolHeader::parse(nullptr, frame.payload, 0, end, headers);
            const auto* address =
                dynamic_cast<const tavorin::AddressingProtocolHeader*>(headers->at(tavorin::AP).get());
            // The library keeps the nodes' clocks and asks for their status
            // by itself (set and get RTC, status service requests); they fall
            // among ours whenever their time comes.
            const std::uint8_t service = start + 2 < end && frame.payload[start + 1] == 0xC1 ? frame.payload[start + 2] : 0;
            const bool housekeeping = service == tavorin::ServiceSetRTC || service == tavorin::ServiceGetRTC ||
                                      service == tavorin::ServiceStatus || service == tavorin::ServiceStatusV2;
            if (start < end && address != nullptr && !housekeeping) {
                const unsigned length = std::min<unsigned>(frame.payload[start], end - start);
                commands.push_back({address->dest, std::vector<std::uint8_t>(frame.payload.begin() + start,
                                                                             frame.payload.begin() + start + length)});
            }
        }
        return commands;
    }

    // Chooses a calibration type as the user does: the button's own event.
    void ChooseCalibration(const char* name)
    {
        auto* type = dynamic_cast<wxRadioButton*>(Control(name));
        ASSERT_NE(type, nullptr) << name;
        type->SetValue(true);
        wxCommandEvent chosen(wxEVT_RADIOBUTTON, type->GetId());
        chosen.SetEventObject(type);
        type->GetEventHandler()->ProcessEvent(chosen);
        Idle();
    }
};

TEST_F(SensorConfigExpertDaqLive, TheNodesChannelFillsThePageAndItsSendsReachTheNodes)
{
    StartDaqLive();
    ASSERT_FALSE(HasFatalFailure());
    Select("vyraDAQ/Channel 3");
    ASSERT_EQ(ShownPage(), "VyraDAQPanel");
    EXPECT_EQ(Gain(), "4");

    // Changed on the node itself; Request brings the change to the page.
    tavorin::TavorinConfig changed;
    changed.AddConfig(DaqLiveRecord(8));
    device->MergeConfig(kLiveNode, changed);
    Press("sensor_settings_node_list_request");
    EXPECT_TRUE(PumpUntil([this] { return Gain() == "8"; })) << Gain();

    // The page's edit reaches node 5 as channel 3's one descriptor, its entry list included.
    Type("sensor_settings_vyra_channel_hardware_gain_gain", "9");
    MarkSent();
    EXPECT_EQ(Apply(), (std::vector<std::string>{
                           "Are you sure you want to send the (modified) vyraDAQ configuration to all checked nodes?"}));
    const DaqEntries entries = DaqLiveEntries(3, 9);
    auto expected = DaqChannel(3, 31, &entries);
    expected->sensitivity = 0;
    tavorin::TavorinConfig container;
    container.AddConfig(Generic(tavorin::CONFIG_SINGLE_AXIS, {expected}));
    EXPECT_EQ(Sent(), (Sends{{kLiveNode, container.GetBytes()}}));

    // User calibration: one case per command, with the question it asks, the
    // answer, and the command items that reach the nodes.
    const std::string clear = "Are you sure you want to clear the user calibration of vyraDAQ Channel 2 on all ";
    const std::string remove =
        "Are you sure you want to remove entry 255 of the user calibration of vyraDAQ Channel 2 on all checked nodes?";
    struct CalibrationCase {
        const char* item;
        const char* type;
        const char* offset;
        const char* gain;
        const char* index;
        std::vector<unsigned> checked;
        bool broadcast;
        int answer;
        std::string question;
        Sends sends;
    };
    const char* const ch2 = "vyraDAQ/Channel 2";
    const CalibrationCase cases[] = {
        {ch2, "m_radioButton11250", "", "", "", {kLiveNode}, false, wxYES, "", {To(5, "07C7020E020F00")}},
        {"vyraDAQ", "m_radioButton11250", "", "", "", {kLiveNode}, false, wxYES, "", {To(5, "07C7020E000F00")}},
        {ch2, "m_radioButton11256", "", "", "", {kLiveNode}, false, wxYES, "", {To(5, "07C7020E020F01")}},
        {ch2, "m_radioButton11253", "", "", "", {kLiveNode}, false, wxYES, clear + "checked nodes?",
         {To(5, "07C7020E020F04")}},
        {ch2, "m_radioButton11253", "", "", "", {kLiveNode}, false, wxNO, clear + "checked nodes?", {}},
        {ch2, "m_radioButton11251", "0.5", "2", "", {kLiveNode}, false, wxYES, "",
         {To(5, "0FC7020E020F023F00000040000000")}},
        {ch2, "m_radioButton11252", "", "", "255", {kLiveNode}, false, wxYES, remove, {To(5, "08C7020E020F03FF")}},
        {ch2, "m_radioButton11252", "", "", "255", {kLiveNode}, false, wxNO, remove, {}},
        {ch2, "m_radioButton11253", "", "", "", {kLiveNode, kDaqLiveOtherNode}, false, wxYES, clear + "checked nodes?",
         {To(5, "07C7020E020F04"), To(6, "07C7020E020F04")}},
        {ch2, "m_radioButton11253", "", "", "", {kDaqLiveOtherNode}, true, wxYES, clear + "nodes?",
         {To(0xFFFF, "07C7020E020F04")}},
    };
    for (const CalibrationCase& c : cases) {
        SCOPED_TRACE(std::string(c.item) + " " + c.type + " " + c.offset + "/" + c.gain + "/" + c.index +
                     (c.broadcast ? " broadcast" : ""));
        Select(c.item);
        CheckNodes(c.checked);
        SetBroadcast(c.broadcast);
        ChooseCalibration(c.type);
        Type("m_textCtrl11262", c.offset);
        Type("m_textCtrl11261", c.gain);
        Type("m_textCtrl11264", c.index);
        MarkSent();
        questions.clear();
        answer = c.answer;
        const std::size_t logged = LogLines().size();
        Press("m_button11267");

        std::vector<std::string> asked;
        for (const Question& question : questions) {
            EXPECT_EQ(question.caption, "Confirm");
            EXPECT_EQ(question.style & wxYES_NO, wxYES_NO);
            asked.push_back(question.text.ToStdString());
        }
        EXPECT_EQ(asked, c.question.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.question});
        EXPECT_EQ(SentCommands(), c.sends);
        EXPECT_EQ(LogLines().size(), logged);
    }

    // The main window's TEDS handler returns the selected node to operating mode 0.
    SetBroadcast(false);
    CheckNodes({kLiveNode});
    Select(ch2);
    MarkSent();
    Press("sensor_settings_vyra_channel_teds_stop");
    const tavorin::TavorinCommands stop(
        std::make_shared<tavorin::ServiceSetOperatingModeRequest>(tavorin::ServiceOperatingModeActive));
    EXPECT_EQ(SentCommands(), (Sends{{kLiveNode, stop.GetBytes()}}));
}

}  // namespace
}  // namespace studio::test
