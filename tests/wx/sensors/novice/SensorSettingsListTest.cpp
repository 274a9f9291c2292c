// The sensor dialogs' node list, information bar and control helpers.
#include "data/config/StatusConfig.h"
#include "wx/support/SensorSettingsFixture.h"

namespace studio::test {
namespace {

using Rows = std::vector<std::pair<unsigned, bool>>;

class SensorNodeList : public SensorSettings {
protected:
    long RowOf(unsigned node) const
    {
        wxCheckedListCtrl* list = dialog->GetNodeList();
        for (long row = 0; row < list->GetItemCount(); ++row) {
            if (list->GetNodeID(row) == node) {
                return row;
            }
        }
        return -1;
    }
    void DropFocus()
    {
        wxCheckedListCtrl* list = dialog->GetNodeList();
        for (long row = 0; row < list->GetItemCount(); ++row) {
            list->SetItemState(row, 0, wxLIST_STATE_FOCUSED | wxLIST_STATE_SELECTED);
        }
    }
};

TEST_F(SensorNodeList, SitsAfterThePlaceholderWithACheckAndANodeColumn)
{
    wxCheckedListCtrl* list = dialog->GetNodeList();
    wxSizer* sizer = dialog->listPlaceholder->GetContainingSizer();
    ASSERT_EQ(sizer->GetItemCount(), 2u);
    EXPECT_EQ(sizer->GetItem(static_cast<size_t>(1))->GetWindow(), list);
    EXPECT_EQ(sizer->GetItem(static_cast<size_t>(0))->GetWindow(), dialog->listPlaceholder) << "the placeholder stays";
    ASSERT_EQ(list->GetColumnCount(), 2);
    wxListItem column;
    column.SetMask(wxLIST_MASK_TEXT | wxLIST_MASK_WIDTH);
    list->GetColumn(0, column);
    EXPECT_EQ(column.GetText(), "");
    EXPECT_EQ(column.GetWidth(), 5 * list->GetCharWidth());
    list->GetColumn(1, column);
    EXPECT_EQ(column.GetText(), "NodeID");
    EXPECT_EQ(column.GetWidth(), 13 * list->GetCharWidth());
}

TEST_F(SensorNodeList, ARebuildKeepsTheUsersChecksAndChecksNewNodes)
{
    unsigned focused = 0;
    dialog->UpdateNodeID(-1, false);
    EXPECT_TRUE(ListRows().empty());
    EXPECT_FALSE(dialog->GetDestID(focused));
    EXPECT_EQ(focused, kAllNodes);

    Know(3);
    Know(7);
    dialog->UpdateNodeID(-1, false);
    dialog->GetNodeList()->Check(RowOf(7), false);
    Know(9);
    dialog->UpdateNodeID(-1, false);
    EXPECT_EQ(ListRows(), (Rows{{3, true}, {7, false}, {9, true}}));

    // A node that goes keeps its saved state and comes back with the library's configuration.
    dialog->RemoveNodeID(7);
    EXPECT_EQ(ListRows(), (Rows{{3, true}, {9, true}}));
    auto libraryConfig = Config({std::make_shared<tavorin::StatusConfig>()});
    library->configurations[{L"COM1", 7}] = *libraryConfig;
    dialog->UpdateNodeID(7, false);
    EXPECT_EQ(ListRows(), (Rows{{3, true}, {7, false}, {9, true}}));
    EXPECT_EQ(dialog->GetReceivedConfigs().at("COM1").at(7).GetConfig(tavorin::CONFIG_STATUS).get(),
              libraryConfig->GetConfig(tavorin::CONFIG_STATUS).get());

    DropFocus();
    dialog->UpdateNodeID(static_cast<int>(kAllNodes), false);
    EXPECT_EQ(ListRows().size(), 3u);
    ASSERT_TRUE(dialog->GetDestID(focused));
    EXPECT_EQ(focused, 9u) << "the last row takes the focus";
}

TEST_F(SensorNodeList, GatewaysSortFirstAndReceiveLast)
{
    Know(4);
    Know(6);
    Know(8, kGatewayHardware);
    dialog->UpdateNodeID(-1, false);
    EXPECT_EQ(ListRows(), (Rows{{8, true}, {4, true}, {6, true}}));
    EXPECT_EQ(dialog->GetDestIDs(), (std::vector<unsigned>{4, 6, 8}));
    dialog->GetNodeList()->Check(RowOf(4), false);
    EXPECT_EQ(dialog->GetDestIDs(), (std::vector<unsigned>{6, 8}));
}

TEST_F(SensorNodeList, NodeEventsOfTheSelectedPortRebuildAndRequestEverything)
{
    Know(3);
    Know("COM2", 4, Serial(4));
    dialog->OnNodeUpdate("COM2", -1, true);
    dialog->OnNodeUpdate("COM2", 4, false);
    Idle();
    EXPECT_TRUE(ListRows().empty()) << "another port's events are ignored";
    EXPECT_TRUE(dialog->calls.empty());

    dialog->OnNodeUpdate("COM1", -1, true);
    EXPECT_EQ(ListRows(), (Rows{{3, true}}));
    EXPECT_TRUE(dialog->calls.empty()) << "deferred";
    Idle();
    EXPECT_EQ(dialog->calls, std::vector<std::string>{"OnButtonGetAll(65535)"});

    dialog->OnNodeUpdate("COM1", 3, true);
    EXPECT_TRUE(ListRows().empty()) << "the node went";
}

TEST_F(SensorNodeList, SelectingANodeChecksOnlyItAndRefreshesAtOnce)
{
    Know(3);
    Know(5);
    Know(7);
    dialog->UpdateNodeID(-1, false);
    EXPECT_FALSE(dialog->SelectNodeID(8, false, true));
    EXPECT_TRUE(dialog->calls.empty());

    EXPECT_TRUE(dialog->SelectNodeID(5, false, true));
    EXPECT_EQ(dialog->calls, std::vector<std::string>{"OnNodeListClicked(999, id 0)"});
    EXPECT_EQ(ListRows(), (Rows{{3, false}, {5, true}, {7, false}}));
    unsigned focused = 0;
    ASSERT_TRUE(dialog->GetDestID(focused));
    EXPECT_EQ(focused, 5u);

    dialog->calls.clear();
    dialog->OnTreeUpdate(kMarkerPageLayout);
    EXPECT_EQ(dialog->calls, std::vector<std::string>{"OnTreeSelect(998, id 0)"});
}

TEST_F(SensorNodeList, CloseSavesTheChecksResetsTheBarAndHides)
{
    Know(3);
    dialog->UpdateNodeID(-1, false);
    dialog->GetNodeList()->Check(0, false);
    dialog->Show();
    dialog->ShowInfoBar("Stored.", wxICON_INFORMATION);
    dialog->HoldInfoBar("ok", "", false);

    dialog->OnButtonClose();
    EXPECT_FALSE(dialog->GetCheckedNodes().at("COM1").at(3));
    EXPECT_FALSE(dialog->IsInfoBarHeld());
    EXPECT_FALSE(dialog->GetInfoBar()->IsShown());
    EXPECT_FALSE(dialog->IsShown()) << "hidden, not destroyed";
}

TEST(SensorInfoBarText, OneTrailingNewlineIsCut)
{
    const std::pair<const char*, const char*> cases[] = {
        {"Invalid sampling rate value!\n", "Invalid sampling rate value!"},
        {"\n", ""},
        {"a\n\n", "a\n"},
        {"a\nb", "a\nb"},
        {"", ""},
    };
    for (const auto& [message, shown] : cases) {
        EXPECT_EQ(SensorConfigDialog::InfoBarText(message), shown) << message;
    }
}

using SensorInfoBar = SensorSettings;

TEST_F(SensorInfoBar, ReplacesItsPlaceholderInTheDialogsOwnSizer)
{
    wxSizer* top = dialog->GetSizer();
    EXPECT_EQ(top->GetItem(static_cast<size_t>(0))->GetWindow(), dialog->GetInfoBar());
    EXPECT_EQ(top->GetItem(dialog->infoPlaceholder), nullptr);
    EXPECT_FALSE(dialog->GetInfoBar()->IsShown());
}

TEST_F(SensorInfoBar, AHeldMessageStaysUntilTheHideButton)
{
    dialog->Show();
    dialog->ShowInfoBar("Invalid sampling rate value!\n", wxICON_ERROR);
    EXPECT_TRUE(dialog->GetInfoBar()->IsShown());
    EXPECT_EQ(dialog->GetInfoBarMessage(), "Invalid sampling rate value!");
    EXPECT_EQ(dialog->GetInfoBarFlags(), 512);
    dialog->ShowInfoBar("\n", wxICON_WARNING);
    EXPECT_EQ(dialog->GetInfoBarMessage(), "Invalid sampling rate value!") << "nothing changes";
    EXPECT_EQ(dialog->GetInfoBarFlags(), 512);

    dialog->HoldInfoBar("Configuration successfully saved for: Node 5", "Failed", true);
    EXPECT_TRUE(dialog->GetInfoBar()->HasButtonId(kInfoBarDontShowId));
    for (const int id : {0, -1, 5150, 5002}) {
        wxCommandEvent other(wxEVT_BUTTON, id);
        dialog->OnHideInfoBar(other);
        EXPECT_TRUE(dialog->GetInfoBar()->IsShown()) << id;
        EXPECT_TRUE(dialog->IsInfoBarHeld()) << id;
    }
    wxCommandEvent hide(wxEVT_BUTTON, kInfoBarHideId);
    dialog->OnHideInfoBar(hide);
    EXPECT_FALSE(dialog->GetInfoBar()->IsShown());
    EXPECT_FALSE(dialog->GetInfoBar()->HasButtonId(kInfoBarDontShowId));
    EXPECT_TRUE(dialog->GetInfoBar()->HasButtonId(kInfoBarHideId));
    EXPECT_FALSE(dialog->IsDontShowButtonShown());
    EXPECT_TRUE(dialog->StoreTexts().empty());
    EXPECT_FALSE(dialog->IsStoreAllPending());
}

TEST_F(SensorInfoBar, FindsTreeItemsDepthFirstInDisplayOrder)
{
    auto* tree = new wxTreeCtrl(dialog->panel, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                wxTR_HAS_BUTTONS | wxTR_HIDE_ROOT);
    const wxTreeItemId root = tree->AddRoot("Accelerometer");
    const wxTreeItemId sensors = tree->AppendItem(root, "Sensors");
    const wxTreeItemId accelerometer = tree->AppendItem(sensors, "Accelerometer");
    const wxTreeItemId laterGlobal = tree->AppendItem(root, "Global");
    const wxTreeItemId nestedGlobal = tree->AppendItem(sensors, "Global");
    EXPECT_TRUE(dialog->SelectInTree(tree, "Accelerometer"));
    EXPECT_EQ(tree->GetSelection(), accelerometer) << "the root's own text is never compared";
    EXPECT_TRUE(dialog->SelectInTree(tree, "Global"));
    EXPECT_EQ(tree->GetSelection(), nestedGlobal) << "a parent's subtree comes before its next sibling";
    EXPECT_NE(tree->GetSelection(), laterGlobal);
    EXPECT_FALSE(dialog->SelectInTree(tree, "global"));

    EXPECT_FALSE(dialog->SelectInTree(nullptr, "Global"));
    const auto lines = LogLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], std::make_pair(LOGLEVEL_DEBUG, std::string("SensorConfig: SelectInTree resource unavailable")));
}

TEST_F(SensorInfoBar, ControlsAreShownHiddenAndTippedByName)
{
    auto* rate = new wxStaticText(dialog->panel, wxXmlResource::GetXRCID("sensor_settings_novice_accel_rate"), "1");
    dialog->HideControl("sensor_settings_novice_accel_rate", true);
    EXPECT_FALSE(rate->IsShown());
    dialog->HideControl("sensor_settings_novice_accel_rate", false);
    EXPECT_TRUE(rate->IsShown());
    dialog->SetTooltip("sensor_settings_novice_accel_rate", "Rate");
    EXPECT_EQ(rate->GetToolTipText(), "Rate");

    rate->Destroy();
    dialog->HideControl("sensor_settings_novice_accel_rate", true);
    dialog->SetTooltip("sensor_settings_novice_accel_rate", "Rate");
    EXPECT_TRUE(LogLines().empty()) << "a missing control is ignored silently";
}

}  // namespace
}  // namespace studio::test
