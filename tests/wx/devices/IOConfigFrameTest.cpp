// The IO port dialog's frame: construction in both user modes and without a
// connection, a layout that lacks a deciding control, the info bar, and the
// stores kept from connection, node and configuration events.
#include <gtest/gtest.h>

#include <wx/bmpbuttn.h>
#include <wx/choice.h>
#include <wx/infobar.h>
#include <wx/sizer.h>

#include "wx/devices/IOConfigFixture.h"
#include "wx/support/DialogTestKit.h"

namespace studio::test {
namespace {

using tavorin::IOCapabilityDescriptor;

// Make(0, false) skips both the connection and the two known nodes, so the dialog is built with
// nothing selected. The node choice then stays empty, and the toolbar holds a single greyed "No
// Ports" tool instead of no tool.
TEST_F(IOConfigTest, WithoutAConnectionNothingCanBeSentAndOnlyNoPortsIsOffered)
{
    Make(0, false);
    for (const char* name : {"ioconfig_request", "ioconfig_store", "ioconfig_restore", "ioconfig_apply"}) {
        EXPECT_FALSE(Get<wxWindow>(name).IsEnabled()) << name;
    }
    EXPECT_EQ(Get<wxChoice>("ioconfig_node").GetCount(), 0U);
    EXPECT_EQ(ToolLabels(), std::vector<wxString>{"No Ports"});
    wxAuiToolBar* bar = dialog->GetPortToolbar();
    EXPECT_FALSE(bar->GetToolEnabled(bar->FindToolByIndex(0)->GetId()));
}

// One user mode with the exact item list it must give; commandChoice stands for both the
// visibility and the enabled state of the command choice.
struct ModeCase {
    int userMode;
    std::vector<wxString> modes;
    bool commandChoice;
};

class IOConfigModes : public IOConfigTest, public testing::WithParamInterface<ModeCase> {};

TEST_P(IOConfigModes, TheModeChoiceAndTheCommandChoiceFollowTheUserMode)
{
    Make(GetParam().userMode);
    const auto strings = Get<wxChoice>("ioconfig_specific_iomode_choice").GetStrings();
    EXPECT_EQ(std::vector<wxString>(strings.begin(), strings.end()), GetParam().modes);
    auto& command = Get<wxChoice>("ioconfig_output_command_cmd");
    EXPECT_EQ(command.IsShown(), GetParam().commandChoice);
    EXPECT_EQ(command.IsEnabled(), GetParam().commandChoice);
    // The first command is selected in both modes, so the hidden choice of mode 0 still has a
    // valid selection.
    EXPECT_EQ(command.GetSelection(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Modes, IOConfigModes,
    testing::Values(ModeCase{0, {"Disabled", "Analog", "Trigger", "Sync"}, false},
                    ModeCase{2, {"Disabled", "Analog", "Trigger", "Sync", "Capabilities"}, true}));

TEST_F(IOConfigTest, TheInfoBarTakesThePlaceOfTheChosenPlaceholderInTheDialogsOwnSizer)
{
    for (const bool onTop : {true, false}) {
        SCOPED_TRACE(onTop);
        // This has to be set before Make, because Make builds the dialog and with it the place of
        // the info bar.
        settings.infobarOnTop = onTop;
        Make();
        wxSizer* sizer = dialog->GetSizer();
        ASSERT_NE(sizer, nullptr);
        const wxSizerItemList& items = sizer->GetChildren();
        // The placeholders are the first and the last item of the layout's sizer.
        const wxWindow* first = items.front()->GetWindow();
        const wxWindow* last = items.back()->GetWindow();
        // With onTop true the first item is the info bar and the last one is still the bottom
        // placeholder; with false the two swap roles. Checking both ends shows that only one
        // placeholder is replaced.
        EXPECT_EQ(onTop ? first : last, dialog->GetInfoBar());
        EXPECT_EQ((onTop ? last : first)->GetName(),
                  onTop ? "ioconfig_infobar_placeholder_bottom" : "ioconfig_infobar_placeholder_top");
        // The second pass needs a new frame, so this one is taken down by hand, the dialog before
        // its frame. Destroy only schedules a top-level window for deletion, which is why the
        // events and the idle step follow. Clearing the pointer keeps TearDown from touching the
        // deleted frame.
        frame->GetIOConfigDialog(false).reset();
        frame->Destroy();
        Pump();
        wxTheApp->ProcessIdle();
        frame = nullptr;
    }
}

TEST_F(IOConfigTest, TheThreeBitmapButtonsCarry24PixelIconsGreyWhenDisabled)
{
    Make();
    for (const char* name : {"ioconfig_request", "ioconfig_store", "ioconfig_restore"}) {
        SCOPED_TRACE(name);
        auto& button = Get<wxBitmapButton>(name);
        EXPECT_EQ(button.GetBitmapLabel().GetSize(), wxSize(24, 24));
        // This is an assertion rather than an expectation, since the pixel check below needs a
        // valid bitmap.
        ASSERT_TRUE(button.GetBitmapDisabled().IsOk());
        EXPECT_TRUE(AllGrey(button.GetBitmapDisabled()));
    }
}

TEST_F(IOConfigTest, ALayoutWithoutTheCommandChoiceBuildsNothing)
{
    // Make is not used here, because it would build the dialog from the complete layout. The
    // dialog has to be created inside the callback, while the layout without the control is in
    // force.
    MakeFrame();
    tavorin::test::TempDir folder;
    WithLayoutWithout("ioconfig_output_command_cmd", wxString(folder.Path().string()),
                      [this] { dialog = frame->GetIOConfigDialog(true).get(); });
    Pump();
    // The dialog object exists even though its construction stopped early. Its toolbar and info
    // bar pointers are null and its node list is empty, so callers must expect these values from
    // the getters.
    ASSERT_NE(dialog, nullptr);
    const auto lines = frame->GetLogLines();
    EXPECT_NE(std::find(lines.begin(), lines.end(),
                        std::make_pair(LOGLEVEL_DEBUG, wxString("IOConfigDialog: Constructor resource unavailable"))),
              lines.end());
    EXPECT_EQ(dialog->GetPortToolbar(), nullptr);
    EXPECT_EQ(dialog->GetInfoBar(), nullptr);
    EXPECT_TRUE(dialog->GetNodeIDs().empty());
    // No handler: a click on close leaves the dialog shown.
    dialog->Show();
    Press("ioconfig_close");
    EXPECT_TRUE(dialog->IsShown());
    dialog->Hide();
}

TEST_F(IOConfigTest, TheInfoBarDropsOneTrailingLineFeedAndShowsNothingEmpty)
{
    Make();
    struct Case {
        wxString text;
        wxString shown;
    };
    // One line feed goes at most: "a\n" becomes "a", while "a\n\n" keeps its first one. The empty
    // text leaves the bar without text and with flags 0, although 256 is passed in.
    for (const Case& given : {Case{"a\n", "a"}, Case{"a\n\n", "a\n"}, Case{"", ""}}) {
        // Each case starts from a cleared bar; otherwise the empty case would still find the text
        // "a\n" of the case before it.
        wxCommandEvent hide(wxEVT_BUTTON, IOConfigDialog::kInfoBarHideId);
        dialog->OnHideInfoBar(hide);
        dialog->ShowInfoBar(given.text, 256);
        EXPECT_EQ(dialog->GetInfoBarText(), given.shown);
        EXPECT_EQ(dialog->GetInfoBarFlags(), given.shown.empty() ? 0 : 256);
    }
}

TEST_F(IOConfigTest, AKeptStoreResultGoesOnlyWithItsOwnHideButton)
{
    Make();
    dialog->ShowInfoBar("Configuration successfully saved for: Node 5", 2048);
    // Three things are set up as after a finished store: the text, the keep mark and the pending
    // state with its texts. The hide button has to clear all of them together.
    dialog->SetKeepInfoBar(true);
    dialog->SetStoreState(true, "Configuration successfully saved for: Node 5", "");
    // The id 77 is not the hide button's id, so the handler must leave the kept result alone.
    wxCommandEvent other(wxEVT_MENU, 77);
    dialog->OnHideInfoBar(other);
    EXPECT_TRUE(dialog->GetKeepInfoBar());
    EXPECT_TRUE(dialog->GetStorePending());
    EXPECT_EQ(dialog->GetInfoBarText(), "Configuration successfully saved for: Node 5");

    // The button itself, clicked.
    wxCommandEvent hide(wxEVT_BUTTON, IOConfigDialog::kInfoBarHideId);
    hide.SetEventObject(dialog->GetInfoBar());
    // The event goes through the info bar instead of a direct call to OnHideInfoBar, so this also
    // covers the connection between button and handler.
    dialog->GetInfoBar()->ProcessWindowEvent(hide);
    EXPECT_FALSE(dialog->GetKeepInfoBar());
    EXPECT_FALSE(dialog->GetStorePending());
    EXPECT_EQ(dialog->GetStoreTexts(), "");
    EXPECT_EQ(dialog->GetInfoBarText(), "");
    EXPECT_FALSE(dialog->GetInfoBar()->IsShown());
}

// ---- Connections, nodes and stores ----

bool Stored(const IOConfigDialog& dialog, const wxString& port, unsigned node)
{
    // A generic lambda serves the three stores although their inner value types differ. It looks
    // the port up with find, because the stores are read-only here and the port may have no entry.
    const auto has = [&](const auto& stores) {
        const auto entry = stores.find(port);
        return entry != stores.end() && entry->second.count(node) != 0;
    };
    // One store holding the node is enough. A false result therefore proves that the node is gone
    // from all three, while a true one only proves that something is left.
    return has(dialog.GetIOConfigurations()) || has(dialog.GetIOCapabilities()) || has(dialog.GetDAQSettings());
}

// One connection event: `selected` is the connection the frame shows, `port` the one the event is
// about. The remaining fields are the expected button state, the stores that survive and the calls
// made on the main window.
struct SerialCase {
    const char* name;
    wxString selected;
    wxString port;
    bool connected;
    bool refresh;
    bool buttonsEnabled;
    bool com1Kept;
    bool com2Kept;
    std::vector<std::string> journal;
};

class IOConfigSerial : public IOConfigTest, public testing::WithParamInterface<SerialCase> {};

TEST_P(IOConfigSerial, ConnectionEventsEraseTheirStoresAndSetTheButtons)
{
    const SerialCase& given = GetParam();
    Make();
    // The parts fill all three stores: one port entry, one capability and one channel instance.
    // The channel settings are kept because Make defaults to user mode 2.
    const IOParts parts{{PortEntry(0, {IOModeID::Output, IOModeID::TriggerOutput})}, {IOCapabilityDescriptor()}, {1}};
    Deliver(5, parts);
    // COM2 is not selected, yet its configuration is stored too, which gives the event something
    // to erase or to spare.
    Deliver(5, parts, "COM2");
    if (given.selected != "COM1") {
        settings.portStates[given.selected] = PORT_OPEN;
        ConnectionInfo info;
        info.portName = given.selected;
        frame->SelectConnection(info, true);
        Pump();
    }
    // The deliveries and the selection above make calls of their own; only those of the event
    // itself may be compared.
    CallJournal::Get().Clear();
    dialog->OnSerialUpdate(given.port, given.connected, given.refresh, false);
    for (const char* name : {"ioconfig_request", "ioconfig_store", "ioconfig_restore"}) {
        EXPECT_EQ(Get<wxWindow>(name).IsEnabled(), given.buttonsEnabled) << name;
    }
    EXPECT_EQ(Stored(*dialog, "COM1", 5), given.com1Kept);
    EXPECT_EQ(Stored(*dialog, "COM2", 5), given.com2Kept);
    EXPECT_EQ(Journal(), given.journal);
}

// An opened connection erases nothing, and the replay keeps its buttons disabled although it is
// connected. Closing COM2 while COM1 is selected erases only COM2's entries and calls nothing.
// Closing COM1 itself erases its entries and disables the buttons, but leaves COM2's. The "{0}" in
// the first case is the single port entry delivered for node 5.
INSTANTIATE_TEST_SUITE_P(
    Events, IOConfigSerial,
    testing::Values(
        SerialCase{"SelectedOpen", "COM1", "COM1", true, true, true, true, true,
                   {"TavorinStudio::UpdateNodeList(-1, )", "TavorinStudio::UpdateIOToolbarMenu(5, {0})"}},
        SerialCase{"Replay", "log:/d/a.tvlog", "log:/d/a.tvlog", true, true, false, true, true,
                   {"TavorinStudio::UpdateNodeList(-1, )"}},
        SerialCase{"OtherClosed", "COM1", "COM2", false, true, true, true, false, {}},
        SerialCase{"SelectedClosed", "COM1", "COM1", false, true, false, false, true,
                   {"TavorinStudio::UpdateNodeList(-1, )"}}),
    [](const testing::TestParamInfo<SerialCase>& info) { return std::string(info.param.name); });

TEST_F(IOConfigTest, NodeEventsRebuildOrForgetOneNode)
{
    Make();
    Deliver(5, {{PortEntry(0, {IOModeID::Output})}, {IOCapabilityDescriptor()}, {1}});
    Deliver(6, {{PortEntry(1, {IOModeID::Output})}, {}, {}});
    SelectNode(5);
    const std::vector<wxString> tools = ToolLabels();
    CallJournal::Get().Clear();

    // Node -1 stands for the whole list: it is rebuilt, and both nodes stay listed and stored.
    dialog->OnNodeUpdate("COM1", -1, true);
    EXPECT_TRUE(Stored(*dialog, "COM1", 5)) << "a rebuild erases nothing";
    EXPECT_EQ(Journal(), std::vector<std::string>{"TavorinStudio::UpdateNodeList(-1, )"});
    EXPECT_EQ(dialog->GetNodeIDs(), (std::vector<unsigned>{5, 6}));

    CallJournal::Get().Clear();
    // An event for one listed node makes the dialog forget it: its stores and its item in the node
    // choice go, and the toolbar menu gets an empty port list for it. Node 6 keeps its data.
    dialog->OnNodeUpdate("COM1", 5, true);
    EXPECT_FALSE(Stored(*dialog, "COM1", 5));
    EXPECT_TRUE(Stored(*dialog, "COM1", 6));
    EXPECT_EQ(Journal(), std::vector<std::string>{"TavorinStudio::UpdateIOToolbarMenu(5, {})"});
    EXPECT_EQ(dialog->GetNodeIDs(), std::vector<unsigned>{6});
    EXPECT_EQ(Get<wxChoice>("ioconfig_node").GetCount(), 1U);
    EXPECT_EQ(ToolLabels(), tools) << "the toolbar waits for the next selection";

    CallJournal::Get().Clear();
    // Node 6 is also known on COM1, so this shows that the port is compared and not just the node
    // number.
    dialog->OnNodeUpdate("COM2", 6, true);
    EXPECT_TRUE(Stored(*dialog, "COM1", 6)) << "another connection's event changes nothing";
    EXPECT_TRUE(Journal().empty());
}

TEST_F(IOConfigTest, ConfigurationsAreStoredPerNodeAndOnlyAdded)
{
    Make(0);
    // Node 0 leaves no entry in the stores, but the node list update is still passed on to the
    // main window.
    dialog->OnConfigUpdate("COM1", 0, IOConfig({{PortEntry(0, {IOModeID::Output})}, {}, {}}));
    EXPECT_FALSE(Stored(*dialog, "COM1", 0));
    EXPECT_EQ(Journal(), std::vector<std::string>{"TavorinStudio::UpdateNodeList(0, )"});

    // Two channel instances are delivered on purpose, so that their absence below comes from user
    // mode 0 and not from missing input.
    Deliver(5, {{PortEntry(2, {IOModeID::Output})}, {IOCapabilityDescriptor()}, {1, 2}});
    EXPECT_TRUE(Stored(*dialog, "COM1", 5));
    EXPECT_EQ(dialog->GetIOConfigurations().at("COM1").at(5).descriptors.size(), 1U);
    EXPECT_TRUE(dialog->GetDAQSettings().count("COM1") == 0 || dialog->GetDAQSettings().at("COM1").empty())
        << "channel settings only in expert mode";

    // Without IO parts the stored entries stay.
    dialog->OnConfigUpdate("COM1", 5, std::make_shared<tavorin::TavorinConfig>());
    EXPECT_EQ(dialog->GetIOConfigurations().at("COM1").at(5).descriptors.size(), 1U);
    EXPECT_EQ(dialog->GetIOCapabilities().at("COM1").at(5).descriptors.size(), 1U);
}

TEST_F(IOConfigTest, ChannelSettingsAreStoredPerInstanceInExpertMode)
{
    Make(2);
    // Without entries and capabilities IOConfig adds only the channel settings, so the node's data
    // here comes from these alone.
    Deliver(5, {{}, {}, {1, 2}});
    const auto& instances = dialog->GetDAQSettings().at("COM1").at(5);
    ASSERT_EQ(instances.size(), 2U);
    EXPECT_EQ(instances.begin()->first, 1U);
    EXPECT_EQ(instances.rbegin()->first, 2U);
}

}  // namespace
}  // namespace studio::test
