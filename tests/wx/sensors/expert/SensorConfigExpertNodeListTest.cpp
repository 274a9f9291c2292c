// The expert dialog's node list: when the shown node's tree is rebuilt or
// only its page refilled, the empty states, a page that cannot be filled,
// the version answers that refresh the global page, the connection updates
// and the list's popup menus.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <wx/combobox.h>
#include <wx/menu.h>
#include <wx/uiaction.h>

#include "data/DeviceInfo.h"
#include "data/ServiceResponseGetVersion.h"
#include "data/config/DualAxisConfig.h"
#include "data/config/RadioConfig.h"
#include "wx/controls/CheckedListCtrl.h"
#include "wx/sensors/expert/SensorConfigExpertFixture.h"

namespace studio::test {
namespace {

// Used in the fallback test alone, which gives this node a device info before making it known; the
// other tests keep to nodes 5 and 7.
constexpr unsigned kNodeListGateway = 0x8001;

// The global record carries the rate that RateBox reads back, the radio record stands behind the
// "Radio" item and the dual axis descriptor behind "Sensors/Unknown Dual 0".
std::shared_ptr<tavorin::TavorinConfig> NodeListConfig(std::uint16_t rate)
{
    auto dual = std::make_shared<tavorin::DualAxisConfig>(0, 1, 0);
    return Config({Global(rate), std::make_shared<tavorin::RadioConfig>(),
                   Generic(tavorin::CONFIG_DUAL_AXIS, {dual})});
}

// The tests call the dialog's update methods directly or send events to its list, then read the
// outcome from three traces: an extra tree item, the text of the rate box and the node the dialog
// says it shows.
class SensorConfigExpertNodeList : public SensorConfigExpert {
protected:
    // Nodes 5 and 7 with working configurations, shown, nothing focused yet.
    void MakeNodes()
    {
        ASSERT_NE(MakeNotingDialog(), nullptr);
        // A rate of 100 times the node number makes the rate box tell whose page is shown: "500"
        // for node 5, "700" for node 7.
        for (const unsigned node : {5u, 7u}) {
            Know(node);
            dialog->OnConfigUpdate("COM1", node, NodeListConfig(static_cast<std::uint16_t>(100 * node)));
        }
        dialog->Show();
        Idle();
    }
    // An item no rebuild would make: it tells whether the tree was rebuilt.
    void MarkTree() { Tree()->AppendItem(Tree()->GetRootItem(), "untouched"); }
    bool TreeMarked() const { return Item("untouched").IsOk(); }
    unsigned ShownNode() const
    {
        // Without an entry for COM1 the result is 0, so 0 stands for "no node shown" in the tests.
        const auto& shown = dialog->GetShownNodes();
        const auto port = shown.find("COM1");
        return port == shown.end() ? 0 : port->second;
    }
    std::string RateBox() const
    {
        return dynamic_cast<wxComboBox*>(Control("sensor_settings_global_sampling_rate"))->GetValue().ToStdString();
    }
    // The focus moved without the list's own event.
    void FocusQuietly(unsigned node)
    {
        wxCheckedListCtrl* list = dialog->GetNodeList();
        // While the blocker lives, the list's handlers get no events, so the dialog does not hear
        // of the new focus until the next update. It ends with this method.
        wxEventBlocker quiet(list);
        for (long row = 0; row < list->GetItemCount(); ++row) {
            if (list->GetNodeID(row) == node) {
                list->SetItemState(row, wxLIST_STATE_FOCUSED | wxLIST_STATE_SELECTED,
                                   wxLIST_STATE_FOCUSED | wxLIST_STATE_SELECTED);
            }
        }
    }
    // Callers put sensors into the tree beforehand; otherwise an empty tree would prove nothing
    // about the update.
    void ExpectEmptyState()
    {
        EXPECT_EQ(TreeItems(), std::vector<std::string>{});
        EXPECT_EQ(ShownPage(), "EmptyPanel");
        EXPECT_FALSE(Button("sensor_settings_apply")->IsEnabled());
        EXPECT_FALSE(Button("sensor_settings_node_list_request")->IsEnabled());
        EXPECT_EQ(ShownNode(), 0u);
    }
};

// Two traces separate the outcomes: the extra tree item survives unless the tree is rebuilt, and a
// typed "x" survives unless the page is filled again.
TEST_F(SensorConfigExpertNodeList, MarkersDecideBetweenRebuildAndRefill)
{
    MakeNodes();
    FocusNode(5);
    ASSERT_EQ(ShownNode(), 5u);
    EXPECT_EQ(SelectedPath(), "Global");
    EXPECT_EQ(RateBox(), "500");
    EXPECT_EQ(ShownPage(), "GlobalPanel");

    struct Case {
        int marker;
        bool rebuilt;
        bool refilled;
    };
    // A marker of 0 touches neither tree nor page, the refill marker rewrites the page under the
    // same tree, and the full refresh does both.
    const Case cases[] = {{0, false, false}, {kMarkerPageRefill, false, true}, {kMarkerFullRefresh, true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.marker);
        MarkTree();
        // The "x" replaces the 500 of node 5, so a refill shows itself by putting 500 back.
        Type("sensor_settings_global_sampling_rate", "x");
        dialog->OnNodeListUpdate(c.marker);
        Idle();
        EXPECT_EQ(TreeMarked(), !c.rebuilt);
        EXPECT_EQ(RateBox(), c.refilled ? "500" : "x");
        // A rebuild has already removed the item, and deleting an invalid one would be an error.
        // Where it survived it has to go, or the next case would find a leftover mark.
        if (TreeMarked()) {
            Tree()->Delete(Item("untouched"));
        }
    }

    // A refill after the focus moved shows the new node without a rebuild.
    MarkTree();
    // Nothing has told the dialog about node 7 yet, so the update itself has to look up the
    // focused row.
    FocusQuietly(7);
    dialog->OnNodeListUpdate(kMarkerPageRefill);
    Idle();
    EXPECT_EQ(ShownNode(), 7u);
    EXPECT_TRUE(TreeMarked());
    EXPECT_EQ(RateBox(), "700");
}

// Three states lead to the same empty dialog: no rows, a row without focus, and a focused row
// without a configuration. The diagnostic lines at the end prove that each state was reached by
// its own path.
TEST_F(SensorConfigExpertNodeList, NothingToShowEmptiesTheDialog)
{
    ASSERT_NE(MakeNotingDialog(), nullptr);
    // Capturing starts before the first update because the lines of the three states are checked
    // together at the end.
    CaptureDiagnostics(1);
    // Fills the tree as if node 5 were shown, so that there is something for the update to clear.
    dialog->AddSensorsToTree(*NodeListConfig(100), 5);
    dialog->OnNodeListUpdate(kMarkerFullRefresh);
    ExpectEmptyState();

    // A row of a node whose configuration has not come yet, no row focused
    // (the list may focus the first row it gets).
    Know(7);
    dialog->UpdateNodeID(7, false);
    Idle();
    wxCheckedListCtrl* list = dialog->GetNodeList();
    ASSERT_NE(list, nullptr);
    for (long row = 0; row < list->GetItemCount(); ++row) {
        // A state of 0 under this mask clears both selection and focus, which gives the "no node
        // selected" case.
        list->SetItemState(row, 0, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
    }
    dialog->AddSensorsToTree(*NodeListConfig(100), 5);
    dialog->OnNodeListUpdate(kMarkerFullRefresh);
    ExpectEmptyState();

    FocusNode(7);
    dialog->AddSensorsToTree(*NodeListConfig(100), 5);
    dialog->OnNodeListUpdate(kMarkerFullRefresh);
    ExpectEmptyState();
    const std::vector<std::string> lines = Diagnostics();
    for (const std::string line : {"empty list.", "no node selected",
                                   "SensorConfig: OnNodeListClicked nodeID=7 does not (yet) have config!"}) {
        // The search is for a substring, so text before or after the expected words in a captured
        // line does not matter.
        EXPECT_TRUE(std::any_of(lines.begin(), lines.end(),
                                [&line](const std::string& seen) { return seen.find(line) != std::string::npos; }))
            << line;
    }
}

// Selecting an item whose page cannot be filled keeps the item selected but drops the page, the
// two buttons and the shown node. It is tried on an ordinary node and on the gateway.
TEST_F(SensorConfigExpertNodeList, APageThatCannotBeFilledFallsBackEmpty)
{
    MakeNodes();
    // The device info is in place before the node is announced to the frame and its configuration
    // arrives.
    library->deviceInfos.insert_or_assign({L"COM1", kNodeListGateway},
                                          tavorin::DeviceInfo((std::uint64_t{4} << 19) + 1));
    frame->AddKnownNode("COM1", kNodeListGateway);
    dialog->OnConfigUpdate("COM1", kNodeListGateway, NodeListConfig(100));
    Idle();
    for (const unsigned node : {5u, kNodeListGateway}) {
        SCOPED_TRACE(node);
        FocusNode(node);
        ASSERT_EQ(ShownNode(), node);
        Select("Sensors/Unknown Dual 0");
        EXPECT_EQ(SelectedPath(), "Sensors/Unknown Dual 0");
        EXPECT_EQ(ShownPage(), "EmptyPanel");
        EXPECT_FALSE(Button("sensor_settings_apply")->IsEnabled());
        EXPECT_FALSE(Button("sensor_settings_node_list_request")->IsEnabled());
        EXPECT_EQ(ShownNode(), 0u);
        // Leaves the item that cannot be filled, so that the next round starts from a normal page
        // and its focus can set the shown node again.
        Select("Global");
    }
}

// Port, node and selected item must match together; the cases after the first break one of the
// three at a time and expect no refresh.
TEST_F(SensorConfigExpertNodeList, OnlyTheShownNodesVersionRefreshesTheGlobalPage)
{
    MakeNodes();
    FocusNode(5);
    auto version = std::make_shared<tavorin::ServiceResponseGetVersion>();
    // The response is used as constructed, so its group and type are checked first; with other
    // values the empty results below would prove nothing.
    ASSERT_EQ(static_cast<unsigned>(version->GetGroup()), 1u);
    ASSERT_EQ(static_cast<unsigned>(version->GetType()), 3u);
    struct Case {
        const char* port;
        unsigned node;
        const char* item;
        std::vector<int> refreshes;
    };
    const Case cases[] = {
        {"COM1", 5, "Global", {kMarkerPageRefill}},
        {"COM1", 7, "Global", {}},
        {"COM2", 5, "Global", {}},
        {"COM1", 5, "Radio", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.port << " " << c.node << " " << c.item);
        Select(c.item);
        // Cleared after the selection, so that markers noted while changing the item are not
        // counted as caused by the response.
        own->nodeListMarkers.clear();
        dialog->OnServiceResponse(c.port, c.node, version);
        Idle();
        EXPECT_EQ(own->nodeListMarkers, c.refreshes);
    }
    own->nodeListMarkers.clear();
    // A null response has to be ignored without a refresh, even for the shown node.
    dialog->OnServiceResponse("COM1", 5, nullptr);
    EXPECT_EQ(own->nodeListMarkers, std::vector<int>{});
}

// The broadcast flag matters while the menu command runs, so it is sampled inside the handler and
// again after both menus have closed.
TEST_F(SensorConfigExpertNodeList, PopupMenusAddressAllNodesOnlyFromTheColumnHeader)
{
    MakeNodes();
    FocusNode(5);
    wxMenu& menu = own->GetNodeMenu();
    // A position counted from zero, so the fifth item; the scripted popup choice and the lookup of
    // the item's id use the same number.
    constexpr int kRequestAllItem = 4;
    std::vector<bool> broadcastInside;
    // Handlers bound later run first in wxWidgets, so this one sees the flag before the dialog's
    // own handler; Skip passes the event on to that handler.
    dialog->Bind(
        wxEVT_MENU,
        [&](wxCommandEvent& event) {
            broadcastInside.push_back(dialog->IsBroadcastMenu());
            event.Skip();
        },
        menu.FindItemByPosition(kRequestAllItem)->GetId());
    own->popupChoice = kRequestAllItem;
    wxCheckedListCtrl* list = dialog->GetNodeList();
    // The row comes first and the column header second, and the expected titles and flags below
    // are in that order.
    for (const wxEventType type : {wxEVT_LIST_ITEM_RIGHT_CLICK, wxEVT_LIST_COL_RIGHT_CLICK}) {
        wxListEvent click(type, list->GetId());
        click.SetEventObject(list);
        list->GetEventHandler()->ProcessEvent(click);
        Idle();
    }
    EXPECT_EQ(own->popupTitles, (std::vector<std::string>{"Selected Node Options", "Broadcast options"}));
    EXPECT_EQ(broadcastInside, (std::vector<bool>{false, true}));
    EXPECT_FALSE(dialog->IsBroadcastMenu());
}

TEST_F(SensorConfigExpertNodeList, TitleAndRequestAllFollowTheConnection)
{
    ASSERT_NE(MakeDialog(), nullptr);
    struct Case {
        const char* port;
        bool connected;
        bool requestAll;
    };
    // Requesting from all nodes needs an open connection to a real port: a closed port, an empty
    // name and a replayed log leave the button disabled.
    const Case cases[] = {
        {"COM1", true, true}, {"COM1", false, false}, {"", true, false}, {"log:/x.tvlog", true, false}};
    for (const Case& c : cases) {
        dialog->OnSerialUpdate(c.port, c.connected, false, false);
        EXPECT_EQ(Button("sensor_settings_node_list_request_all")->IsEnabled(), c.requestAll) << c.port;
    }
    // The last update named the log, yet the title still says COM1: it follows the connection
    // selected in the frame, not the port passed to the update.
    EXPECT_EQ(dialog->GetTitle(), "Sensor Settings (COM1)");
    ConnectionInfo replay;
    replay.portName = "log:/x.tvlog";
    frame->SelectConnection(replay, true);
    Idle();
    // The title drops the "log:" prefix of the port name.
    EXPECT_EQ(dialog->GetTitle(), "Sensor Settings (/x.tvlog)");
}

TEST_F(SensorConfigExpertNodeList, WithoutAConnectionTheTitleIsBare)
{
    MakeFrame();
    frame->SetUserMode(2);
    // The cast doubles as a check that user mode 2 makes the frame hand out the expert dialog.
    dialog = dynamic_cast<SensorConfigExpertDialog*>(frame->GetSensorConfigDialog(true).get());
    ASSERT_NE(dialog, nullptr);
    dialog->OnSerialUpdate("", false, true, false);
    EXPECT_EQ(dialog->GetTitle(), "Sensor Settings");
}

}  // namespace
}  // namespace studio::test
