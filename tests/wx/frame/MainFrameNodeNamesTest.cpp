// How the main window shows nodes, on the scripted library: display names,
// node choice boxes, colours reaching plots and views, and the show-nodes
// menu with the Show tool.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include <wx/choice.h>
#include <wx/menu.h>
#include <wx/xrc/xmlres.h>

#include "data/DeviceInfo.h"
#include "wx/controls/LegendListCtrl.h"
#include "wx/controls/MathPlot.h"
#include "wx/devices/IOConfigDialog.h"
#include "wx/devices/SchedulerDialog.h"
#include "wx/devices/ServiceDialog.h"
#include "wx/layouts/PreferencesDialog.h"
#include "wx/sensors/SensorSettingsBase.h"
#include "wx/support/MainFrameFixture.h"
#include "wx/support/NodeIdentity.h"
#include "wx/transfers/DownloadDialog.h"

namespace {

using studio::test::Identity;
using studio::test::JournalEntries;

// Checks on a scripted main frame how nodes get their names, list places, colours and visibility.
// A test puts identities into the frame's cache, mostly under this one port, then asks for a name,
// fills a choice box, recolours plot series or picks a menu entry, and compares what the user
// would see. Identity(address, hardware type, node ID) builds the records, so the address a call
// takes and the node ID it shows can differ. Calls into dialogs are read from the shared
// CallJournal, cleared just before the step of interest. Dialogs hear of nodes through the event
// loop, hence Pump().
const wxString kMainFrameNodeNamesPort = "/dev/ttyUSB0";

// Keeps a choice box and its parallel list of addresses: ids[i] is the address behind row i.
// UpdateNodeList works on both, so they must be passed as a pair.
class NodeNames : public studio::test::ScriptedMainFrameMade {
protected:
    void Select() { frame->SelectConnection({kMainFrameNodeNamesPort, "", 0, 1}, true); }
    void Cache(const tavorin::DeviceInfo& info) { frame->CacheDeviceInfo(kMainFrameNodeNamesPort, info); }
    // Needs MakeChoice() first, because the box pointer is null until then.
    std::vector<wxString> Labels() const
    {
        std::vector<wxString> labels;
        for (unsigned index = 0; index < choice->GetCount(); ++index) {
            labels.push_back(choice->GetString(index));
        }
        return labels;
    }
    // Gives the node entries alone: the menu opens with three fixed positions, among them "Check
    // all" at 0 and "Check none" at 1, so the nodes start at 3.
    std::vector<wxString> ShowEntries() const
    {
        std::vector<wxString> labels;
        wxMenu* menu = frame->GetDropDownMenu(TavorinStudio::DropDown::ShowNodes);
        for (size_t position = 3; position < menu->GetMenuItemCount(); ++position) {
            labels.push_back(menu->FindItemByPosition(position)->GetItemLabelText());
        }
        return labels;
    }
    // The show-nodes menu entry at a position, as the user picks it.
    void PickShowEntry(size_t position, bool checked)
    {
        wxMenu* menu = frame->GetDropDownMenu(TavorinStudio::DropDown::ShowNodes);
        wxMenuItem* item = menu->FindItemByPosition(position);
        // A real click toggles the item before the event goes out, and Check() sends no event, so
        // the state is set by hand. Check() may only be called on a checkable item.
        if (item->IsCheckable()) {
            item->Check(checked);
        }
        wxCommandEvent event(wxEVT_MENU, item->GetId());
        event.SetInt(checked ? 1 : 0);
        // ProcessEvent runs the handlers before it returns, so a test can check the outcome
        // without pumping.
        menu->ProcessEvent(event);
    }
    wxChoice* MakeChoice()
    {
        // The frame is the parent and destroys the box along with itself, so a plain pointer is
        // enough here.
        choice = new wxChoice(frame, wxID_ANY);
        return choice;
    }

    wxChoice* choice = nullptr;
    std::vector<unsigned> ids;
};

// One row: the identities cached beforehand, the address asked for, and the text in format 0 (kind
// first, "Node 12") and format 1 (number first, "12").
struct NameCase {
    const char* name;
    std::vector<tavorin::DeviceInfo> cached;
    unsigned asked;
    const char* kindFirst;
    const char* numberFirst;
};

class Names : public NodeNames, public testing::WithParamInterface<NameCase> {};

// Addresses 12 and 13 share node ID 12 but have types 0x0b and 0x0e, so 12 gets its own type as
// suffix. Addresses 20 and 21 share type and node ID, which makes 21 read "Node 5 (sub 1)".
// Without an identity the node ID reads 0 and the address follows in brackets, as in "Node 0
// (37)".
TEST_P(Names, InBothFormats)
{
    const NameCase& given = GetParam();
    for (const tavorin::DeviceInfo& info : given.cached) {
        Cache(info);
    }
    EXPECT_EQ(frame->NodeToStr(given.asked, kMainFrameNodeNamesPort, 0), given.kindFirst);
    EXPECT_EQ(frame->NodeToStr(given.asked, kMainFrameNodeNamesPort, 1), given.numberFirst);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Names,
    testing::Values(NameCase{"node", {Identity(12, 11, 12)}, 12, "Node 12", "12"},
                    NameCase{"no_identity", {}, 37, "Node 0 (37)", "0 (37)"},
                    NameCase{"gateway", {Identity(0x8001, 4, 1, tavorin::DEVICE_CONNECTION_SERIAL)}, 0x8001,
                             "Gateway 1", "1 (Gateway)"},
                    // A gateway sharing its node ID with a node still carries no suffix.
                    NameCase{"gateway_with_namesake",
                             {Identity(0x8001, 4, 1, tavorin::DEVICE_CONNECTION_SERIAL), Identity(9, 11, 1)},
                             0x8001,
                             "Gateway 1",
                             "1 (Gateway)"},
                    NameCase{"other_type_twin", {Identity(12, 0x0b, 12), Identity(13, 0x0e, 12)}, 12,
                             "Node 12 (0x0b)", "12 (0x0b)"},
                    NameCase{"sub_address", {Identity(21, 32, 5), Identity(20, 32, 5)}, 21, "Node 5 (sub 1)",
                             "5 (sub 1)"}),
    [](const testing::TestParamInfo<NameCase>& info) { return info.param.name; });

// The result tells whether a selection was made, not whether the box changed: the tests below
// insert rows and still get false. The refused address 0xFFFF must leave both the labels and ids
// as they were.
TEST_F(NodeNames, ABoxRefusesNoBoxAndTheAllNodesAddress)
{
    std::vector<unsigned> none;
    EXPECT_FALSE(frame->UpdateNodeList(nullptr, none, 5, kMainFrameNodeNamesPort));
    MakeChoice();
    Cache(Identity(5, 11, 5));
    ASSERT_TRUE(frame->UpdateNodeList(choice, ids, 5, kMainFrameNodeNamesPort)) << "the first node is selected";
    EXPECT_EQ(choice->GetSelection(), 0);
    EXPECT_FALSE(frame->UpdateNodeList(choice, ids, 0xFFFF, kMainFrameNodeNamesPort));
    EXPECT_EQ(Labels(), std::vector<wxString>{"5"});
    EXPECT_EQ(ids, std::vector<unsigned>{5});
    EXPECT_FALSE(frame->UpdateNodeList(choice, ids, 5, kMainFrameNodeNamesPort)) << "nothing changed";
}

// Addresses 2, 0x8001, 3 and 4 go in with node IDs 7, 9, 3 and 5. Sorted by node ID the nodes read
// 3, 5, 7, and the gateway precedes them although its 9 is the largest. Labels and ids must move
// together, or a row would lead to another node's address.
TEST_F(NodeNames, ABoxListsGatewaysFirstThenByNodeId)
{
    MakeChoice();
    Cache(Identity(2, 11, 7));
    Cache(Identity(0x8001, 4, 9, tavorin::DEVICE_CONNECTION_SERIAL));
    Cache(Identity(3, 11, 3));
    Cache(Identity(4, 11, 5));
    for (const int node : {2, 0x8001, 3, 4}) {
        frame->UpdateNodeList(choice, ids, node, kMainFrameNodeNamesPort);
    }
    EXPECT_EQ(Labels(), (std::vector<wxString>{"9 (Gateway)", "3", "5", "7"}));
    EXPECT_EQ(ids, (std::vector<unsigned>{0x8001, 3, 4, 2}));
    EXPECT_EQ(choice->GetSelection(), 3) << "the first node put in stays selected";

    // A namesake of another type goes before the node it shares its ID with.
    Cache(Identity(40, 0x0e, 5));
    EXPECT_FALSE(frame->UpdateNodeList(choice, ids, 40, kMainFrameNodeNamesPort));
    EXPECT_EQ(ids, (std::vector<unsigned>{0x8001, 3, 40, 4, 2}));
    EXPECT_EQ(choice->GetString(2), "5 (0x0e)");
    // The row inserted at index 2 pushes address 2 from index 3 to 4; the selection follows the
    // node, not the index.
    EXPECT_EQ(choice->GetSelection(), 4);
}

TEST_F(NodeNames, ABoxIsRefilledFromTheKnownNodesKeepingTheSelection)
{
    MakeChoice();
    Select();
    // Made known out of order, so that the sorted labels cannot come from the order of arrival.
    for (const unsigned node : {30u, 10u, 20u}) {
        Cache(Identity(node, 11, node));
        frame->AddKnownNode(kMainFrameNodeNamesPort, node);
    }
    frame->UpdateNodeList(choice, ids, 20, "");
    // -1 stands for no node in particular and refills the box. Node 20, chosen by the call before,
    // ends up at index 1 and stays selected.
    EXPECT_FALSE(frame->UpdateNodeList(choice, ids, -1, ""));
    EXPECT_EQ(Labels(), (std::vector<wxString>{"10", "20", "30"}));
    EXPECT_EQ(choice->GetSelection(), 1);
}

// Without an identity address 37 counts as node ID 0 and sorts before 4. Its identity brings node
// ID 9, which changes both label and place, so replacing the text alone would break the order.
// Node 8 moves from index 1 to 0.
TEST_F(NodeNames, ANodeWhoseLabelChangedRebuildsTheBox)
{
    MakeChoice();
    Cache(Identity(8, 11, 4));
    frame->UpdateNodeList(choice, ids, 8, kMainFrameNodeNamesPort);
    frame->UpdateNodeList(choice, ids, 37, kMainFrameNodeNamesPort);
    EXPECT_EQ(Labels(), (std::vector<wxString>{"0 (37)", "4"}));
    Cache(Identity(37, 11, 9));
    EXPECT_FALSE(frame->UpdateNodeList(choice, ids, 37, kMainFrameNodeNamesPort));
    EXPECT_EQ(Labels(), (std::vector<wxString>{"4", "9"}));
    EXPECT_EQ(ids, (std::vector<unsigned>{8, 37}));
    EXPECT_EQ(choice->GetSelection(), 0) << "node 8 stays selected";
}

// A gateway listed under a sub-address before its identity came is named in
// the node choices of the open dialogs as soon as the identity comes.
TEST_F(NodeNames, ASubAddressedGatewayIsNamedInTheDialogsOnceItsIdentityComes)
{
    // User mode 0 does not allow all four of these dialogs, and a missing one would fail the label
    // checks.
    frame->SetUserMode(2);
    Select();
    const std::pair<wxWindow*, const char*> boxes[] = {
        {frame->GetServiceDialog(true).get(), "device_info_node"},
        {frame->GetSchedulerDialog(true).get(), "m_choice10329"},
        {frame->GetDownloadDialog(true).get(), "import_down_node"},
        {frame->GetIOConfigDialog(true).get(), "ioconfig_node"},
    };
    // Gives one text for each box, so a failure shows which is wrong: "no " and the name if the
    // dialog or box is missing, "rows" if the box does not hold exactly one row.
    const auto labels = [&] {
        std::vector<wxString> shown;
        for (const auto& [dialog, name] : boxes) {
            auto* box = dialog == nullptr ? nullptr : dynamic_cast<wxChoice*>(dialog->FindWindow(name));
            shown.push_back(box == nullptr ? wxString("no ") + name
                                           : box->GetCount() == 1 ? box->GetString(0) : wxString("rows"));
        }
        return shown;
    };
    constexpr unsigned kGateway = 0x8001;
    // Lists the address before the library can identify it. 0x8001 is 32769 in decimal, and the
    // node ID still reads 0.
    frame->UpdateNodeID(kMainFrameNodeNamesPort, kGateway, false, false);
    Pump();
    EXPECT_EQ(labels(), std::vector<wxString>(std::size(boxes), "0 (32769)"));

    library->deviceInfos.insert_or_assign({kMainFrameNodeNamesPort.ToStdWstring(), kGateway},
                                          Identity(kGateway, 4, 1, tavorin::DEVICE_CONNECTION_SERIAL));
    EXPECT_TRUE(frame->AddDeviceInfo(kMainFrameNodeNamesPort, kGateway));
    Pump();
    EXPECT_EQ(labels(), std::vector<wxString>(std::size(boxes), "1 (Gateway)"));
}

TEST_F(NodeNames, ANodeColourComesFromItsRecordAndReachesEveryPlotAndView)
{
    Select();
    const tavorin::DeviceInfo node = Identity(3, 11, 12);
    // The colour belongs to a record found by node ID and serial number, so the serial number is
    // pinned first: 11 * 524288 + 12 = 5767180.
    ASSERT_EQ(node.serialNr, 5767180u);
    Cache(node);
    Cache(Identity(4, 11, 13));
    EXPECT_EQ(frame->GetNodeColour(3), wxColour(52, 59, 226));

    // A test window in the plot area holds the node's series.
    auto* plot = new mpWindow(frame->FindWindow("panel_container"), wxID_ANY);
    auto* series = new mpFXYVector("3");
    auto* other = new mpFXYVector("4");
    plot->AddLayer(series);
    plot->AddLayer(other);
    // The indexes follow the order of the AddLayer calls: address 3 draws in layer 0, address 4 in
    // layer 1.
    frame->GetNodeDataMaps().layerIndexes[3] = 0;
    frame->GetNodeDataMaps().layerIndexes[4] = 1;
    const wxPen untouched = other->pen;
    CallJournal::Get().Clear();
    frame->UpdateColours(3);
    EXPECT_EQ(series->pen.GetColour(), wxColour(52, 59, 226));
    EXPECT_EQ(series->pen.GetWidth(), 2);
    EXPECT_TRUE(other->pen == untouched);
    const std::vector<std::string> one{"LegendListCtrl::AddNode(3, true)", "TrackerDialog::UpdateSettings()",
                                       "MapDialog::RedrawTracks()"};
    EXPECT_EQ(JournalEntries(), one);
    CallJournal::Get().Clear();
    // Address 0 means all nodes: the legend is then updated as a whole, where a single node gave
    // AddNode(3, true).
    frame->UpdateColours(0);
    const std::vector<std::string> all{"LegendListCtrl::UpdateLegend()", "TrackerDialog::UpdateSettings()",
                                       "MapDialog::RedrawTracks()"};
    EXPECT_EQ(JournalEntries(), all);
    EXPECT_EQ(other->pen.GetColour(), frame->GetNodeColour(4)) << "every node gets its colour";
}

// Both records have address 3 but node IDs 12 and 40, so the colour tells which was taken. The one
// cached first must lose, which shows that name order decides and not the order of arrival.
TEST_F(NodeNames, ANodeUnknownHereTakesItsColourFromAnotherConnection)
{
    Select();
    frame->CacheDeviceInfo("/dev/ttyUSB1", Identity(3, 11, 12));
    frame->CacheDeviceInfo("/dev/ttyACM0", Identity(3, 11, 40));
    // "/dev/ttyACM0" comes first in name order.
    EXPECT_EQ(frame->GetNodeColour(3), settings.GetNodeInfo(40, Identity(3, 11, 40).serialNr).colour);
    EXPECT_FALSE(frame->GetNodeColour(99).IsOk()) << "the record of key 0 has no colour";
}

TEST_F(NodeNames, PlottedNodesGetShowEntriesInNodeIdOrder)
{
    frame->InitToolbar();
    Select();
    // Made beforehand, so that AddNode finds a dialog whose node box it can fill.
    frame->GetPreferencesDialog(true);
    Cache(Identity(7, 11, 12));
    Cache(Identity(9, 11, 5));
    Cache(Identity(0x8001, 4, 1, tavorin::DEVICE_CONNECTION_SERIAL));
    CallJournal::Get().Clear();
    frame->AddNode(7);
    frame->AddNode(9);
    frame->AddNode(0x8001);
    frame->AddNode(11);  // no identity yet
    EXPECT_EQ(ShowEntries(), (std::vector<wxString>{"5", "12"})) << "a gateway gets no entry";
    wxMenu* menu = frame->GetDropDownMenu(TavorinStudio::DropDown::ShowNodes);
    EXPECT_TRUE(menu->FindItemByPosition(3)->IsChecked());
    EXPECT_TRUE(menu->FindItemByPosition(4)->IsChecked());
    EXPECT_TRUE(frame->IsNodeShown(7));
    EXPECT_TRUE(frame->IsNodeShown(9));
    EXPECT_TRUE(frame->IsNodeShown(1234)) << "a node never seen is shown";
    const std::vector<std::string> journal = JournalEntries();
    const std::string fill = "PreferencesDialog::FillNodeBox(" + std::to_string(Identity(7, 11, 12).serialNr) + ")";
    // Looks for the serial number of address 7 only; filling the box for it again while the other
    // nodes are added would raise the count.
    EXPECT_EQ(std::count(journal.begin(), journal.end(), fill), 1);

    Cache(Identity(11, 11, 8));
    frame->AddNode(11);
    EXPECT_EQ(ShowEntries(), (std::vector<wxString>{"5", "8", "12"})) << "set up once its identity is known";
    frame->AddNode(11);
    EXPECT_EQ(ShowEntries().size(), 3u);

    frame->ForgetPlottedNodes();
    EXPECT_TRUE(ShowEntries().empty());
    EXPECT_EQ(frame->GetLegend()->GetItemCount(), 0);
}

// The tool's image sums up the state: all nodes shown, some hidden, or plotting off. The menu
// sorts by node ID, so position 3 is "5" (address 9) and position 4 is "12" (address 7), while the
// series are named by address.
TEST_F(NodeNames, TheShowMenuHidesNodesAndTheShowToolTellsIt)
{
    frame->InitToolbar();
    Select();
    // Both dialogs must exist before the picks, since their UpdateShownNodes() calls are expected
    // in the journal.
    frame->GetStatusDialog(true);
    frame->GetMapDialog(true);
    Cache(Identity(7, 11, 12));
    Cache(Identity(9, 11, 5));
    frame->AddNode(7);
    frame->AddNode(9);
    auto* plot = new mpWindow(frame->FindWindow("panel_container"), wxID_ANY);
    auto* twelve = new mpFXYVector("7");
    auto* five = new mpFXYVector("9");
    plot->AddLayer(twelve);
    plot->AddLayer(five);
    const auto showImage = [this] { return frame->GetAppliedToolLook(TOOL_SHOW)->image; };

    PickShowEntry(4, false);  // "12"
    EXPECT_FALSE(frame->IsNodeShown(7));
    EXPECT_TRUE(frame->IsNodeShown(9));
    EXPECT_FALSE(twelve->visible);
    EXPECT_TRUE(five->visible);
    EXPECT_EQ(showImage(), "office-chart-line-some");

    CallJournal::Get().Clear();
    PickShowEntry(1, false);  // "Check none"
    EXPECT_FALSE(frame->IsNodeShown(9));
    EXPECT_FALSE(five->visible);
    EXPECT_FALSE(frame->GetDropDownMenu(TavorinStudio::DropDown::ShowNodes)->FindItemByPosition(3)->IsChecked());
    const std::vector<std::string> views{"StatusDialog::UpdateShownNodes()", "MapDialog::UpdateShownNodes()"};
    EXPECT_EQ(JournalEntries(), views);

    PickShowEntry(0, false);  // "Check all"
    EXPECT_TRUE(frame->IsNodeShown(7));
    EXPECT_TRUE(twelve->visible);
    EXPECT_EQ(showImage(), "office-chart-line");

    // The View menu's item switches plotting off.
    ASSERT_TRUE(settings.visualizeData);
    // Sent to the frame itself, not to the drop-down menu. It flips settings.visualizeData and
    // leaves the choice of shown nodes alone, as the last check confirms.
    wxCommandEvent view(wxEVT_MENU, XRCID("menu_view_show"));
    frame->ProcessWindowEvent(view);
    EXPECT_FALSE(settings.visualizeData);
    EXPECT_EQ(showImage(), "office-chart-line-hide");
    EXPECT_EQ(frame->GetAppliedToolLook(TOOL_SHOW)->label, "Show");
    EXPECT_EQ(frame->GetAppliedToolLook(TOOL_SHOW)->tooltip, "Enable updating the plots.");
    EXPECT_FALSE(frame->GetMenuBar()->FindItem(XRCID("menu_view_show"))->IsChecked());

    // A default event changes no flag.
    wxCommandEvent none;
    frame->OnCheckShowNode(none);
    EXPECT_FALSE(settings.visualizeData);
    EXPECT_TRUE(frame->IsNodeShown(7));
}

}  // namespace
