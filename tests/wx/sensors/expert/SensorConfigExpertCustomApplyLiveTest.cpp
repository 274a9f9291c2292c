// Set on the custom channels page with two simulated nodes checked: the
// channel is stored for both, in the library under each node's serial
// number and in the GUI settings (also as read back from the file), and no
// question is asked and nothing is sent.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include <wx/fileconf.h>

#include "data/config/ConfigChannel.h"
#include "dll/TavorinAPI.h"
#include "wx/frame/NodeInfo.h"
#include "wx/sensors/expert/SensorConfigExpertApplyLive.h"
#include "wx/settings/TavorinStudioConfig.h"

namespace studio::test {
namespace {

class SensorConfigExpertCustomApplyLive : public SensorConfigExpertSends {
protected:
    void TearDown() override
    {
        // The library outlives the test: it forgets what this one stored.
        for (const LiveNode& live : liveNodes) {
            tavorin::CustomChannelRemove(Serial(live), -1);
        }
        SensorConfigExpertSends::TearDown();
    }
    static std::uint64_t Serial(const LiveNode& live) { return (std::uint64_t{live.hardware} << 19) | live.address; }
};

TEST_F(SensorConfigExpertCustomApplyLive, TwoCheckedNodesStoreTheChannelWithoutQuestionOrSend)
{
    liveNodes.push_back(DefaultNode(6));
    StartLive();
    ASSERT_FALSE(HasFatalFailure());
    FocusNode(kLiveNode);
    Select("Custom Channels");
    ASSERT_EQ(ShownPage(), "CustomPanel");
    // Channel 20: three signed 16-bit values of factor 0.5, of no record kind.
    Enter("sensor_settings_custom_channel", "20");
    Enter("sensor_settings_custom_wordsize", "16");
    Enter("sensor_settings_custom_novalues", "3");
    Choose("sensor_settings_custom_datatype", 0);
    Enter("sensor_settings_custom_conversion", "0.5");
    Choose("sensor_settings_custom_configtype", 0);
    Enter("sensor_settings_custom_modulo", "1");
    CheckNodes({kLiveNode, 6});
    MarkSent();
    const std::size_t logged = LogLines().size();

    EXPECT_EQ(Apply(), std::vector<std::string>{});
    EXPECT_EQ(Sent(), Sends{});
    EXPECT_EQ(LogLines().size(), logged) << "no failure line";
    EXPECT_EQ(SelectedPath(), "Custom Channels");
    const std::vector<std::string> items = TreeItems();
    EXPECT_NE(std::find(items.begin(), items.end(), "Custom Channels/Channel 20"), items.end());

    const wxString file = wxString((working->Path() / "settings.ini").string());
    {
        wxFileConfig saved("TavorinStudioTest", wxString(), file, wxString(), wxCONFIG_USE_LOCAL_FILE);
        frame->GetConfig().StoreToConfig(&saved, "Default");
    }
    wxFileConfig read("TavorinStudioTest", wxString(), file, wxString(), wxCONFIG_USE_LOCAL_FILE);
    TavorinStudioConfig loaded;
    loaded.LoadFromConfig(&read, "Default", false);
    for (const LiveNode& live : liveNodes) {
        SCOPED_TRACE(live.address);
        const auto library = tavorin::CustomChannelGet(Serial(live));
        ASSERT_EQ(library.count(20), 1u);
        const tavorin::Channel& channel = library.at(20);
        EXPECT_EQ(unsigned{channel.wordSize}, 16u);
        EXPECT_EQ(static_cast<unsigned>(channel.configType), 24u);
        EXPECT_EQ(channel.conversionFactors, (std::vector<double>{0.5, 0.5, 0.5}));
        const NodeInfo& info = frame->GetConfig().GetNodeInfo(live.address, Serial(live));
        ASSERT_EQ(info.customChannels.count(20), 1u);
        EXPECT_EQ(info.customChannels.at(20), channel);
        const NodeInfo& reloaded = loaded.GetNodeInfo(live.address, Serial(live));
        ASSERT_EQ(reloaded.customChannels.count(20), 1u);
        EXPECT_EQ(reloaded.customChannels.at(20), channel);
    }
}

}  // namespace
}  // namespace studio::test
