// The expert dialog against simulated node 5 on the external link: what the
// node answers reaches the node list, the stores and the tree.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include <wx/combobox.h>

#include "wx/sensors/expert/SensorConfigExpertLiveFixture.h"

namespace studio::test {
namespace {

// StartLive returns once the node's first configuration is in the dialog, so the checks can read
// the stores at once. They follow the data from the node's name and serial number through the
// working copy to the tree and the page. The test sets no records of its own and relies on the
// fixture's default node.
TEST_F(SensorConfigExpertLive, TheNodesAnswersFillItsRowStoresAndTree)
{
    StartLive();
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(frame->NodeToStr(kLiveNode, kLiveLinkName, 0), "Node 5");
    // The hardware type sits above the low 19 bits, which hold the address: type 1 and address 5
    // give 524288 + 5 = 524293.
    EXPECT_EQ(frame->GetDeviceInfo(kLiveLinkName, kLiveNode).serialNr, (std::uint64_t{1} << 19) + kLiveNode);
    const tavorin::TavorinConfig* working = WorkingConfig();
    ASSERT_NE(working, nullptr);
    EXPECT_TRUE(working->HasConfig(tavorin::CONFIG_GLOBAL_SAMPLING));
    EXPECT_TRUE(working->HasConfig(tavorin::CONFIG_RADIO));

    FocusNode(kLiveNode);
    // The custom-channel group is there for every node with items, empty or not.
    EXPECT_EQ(TreeItems(), (std::vector<std::string>{"Global", "Radio", "Custom Channels"}));
    EXPECT_EQ(SelectedPath(), "Global");
    EXPECT_EQ(ShownPage(), "GlobalPanel");
    EXPECT_EQ(dynamic_cast<wxComboBox*>(Control("sensor_settings_global_sampling_rate"))->GetValue(), "200");
    Screenshot("live-global");
}

TEST_F(SensorConfigExpertLive, TheGlobalRateListFollowsTheNodesFamilyAndSlots)
{
    struct Case {
        unsigned address;
        unsigned hardware;
        // Without a value the node gets no radio record at all, rather than one with a default
        // slot frequency.
        std::optional<std::uint16_t> slotFrequency;
        std::vector<std::string> rates;
    };
    // In the first three rows the list starts with five to one times the slot frequency, as in 333
    // * 5 = 1665 down to 333. Type 11 divides it instead: 1500 gives 750, 375, 150 and 75. Rows
    // without a radio record have fixed lists, and type 0 offers nothing even with a slot
    // frequency.
    const Case cases[] = {
        {5, 1, 2000, {"10000", "8000", "6000", "4000", "2000", "1000"}},
        {6, 1, 333, {"1665", "1332", "999", "666", "333", "160"}},
        {7, 1, 1, {"5", "4", "3", "2", "1"}},
        {8, 11, 1500, {"750", "375", "150", "75"}},
        {9, 64, std::nullopt, {"1000", "500", "200", "100"}},
        {10, 6, std::nullopt, {"200", "100", "50"}},
        {11, 0, 2000, {}},
    };
    // The fixture has already put in a default node 5, whose address the first case uses again.
    liveNodes.clear();
    for (const Case& c : cases) {
        LiveNode node{c.address, c.hardware, {}};
        node.config.AddConfig(std::make_shared<tavorin::GlobalSamplingConfig>());
        if (c.slotFrequency) {
            auto radio = std::make_shared<tavorin::RadioConfig>();
            radio->slotFrequency = *c.slotFrequency;
            node.config.AddConfig(radio);
        }
        liveNodes.push_back(node);
    }
    StartLive();
    ASSERT_FALSE(HasFatalFailure());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        FocusNode(c.address);
        ASSERT_EQ(SelectedPath(), "Global");
        auto* rates = dynamic_cast<wxComboBox*>(Control("sensor_settings_global_sampling_rate"));
        std::vector<std::string> listed;
        for (unsigned index = 0; index < rates->GetCount(); ++index) {
            listed.push_back(rates->GetString(index).ToStdString());
        }
        // Comparing whole vectors checks the order, highest rate first, as well as the entries.
        EXPECT_EQ(listed, c.rates);
    }
}

}  // namespace
}  // namespace studio::test
