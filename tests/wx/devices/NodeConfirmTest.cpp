// The node command confirmation on the scripted library: the check marks
// remembered per node through rebuilds, connection changes and replays,
// the silent refusals of Yes, the help texts and a layout without its
// controls.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include <wx/checkbox.h>

#include "support/TempDir.h"
#include "wx/devices/NodeConfirm.h"
#include "wx/devices/NodeDialogsSimFixture.h"
#include "wx/support/DialogTestKit.h"

namespace studio::test {
namespace {

// Checks how the confirmation window remembers its check marks and when Yes sends nothing, using a
// library that lists what was sent in sentCommands. Open prepares the frame, the port, the nodes
// and the confirm pointer, which List, Marks, Click and PressYes rely on. Marks turns the list
// into pairs of node and mark, so one comparison covers membership, order and check state. Updates
// arrive through the main window, as in Announce, or go straight to OnNodeUpdate and
// OnSerialUpdate. The last two tests build a window of their own with MakeWithout and destroy it
// themselves.
constexpr const char* kOtherPort = "/dev/ttyUSB1";

class ConfirmTest : public NodeCommandsTest {
protected:
    // The window with port P selected and open, nodes 5, 7 and 9 known
    // there, and the store command pending.
    NodeConfirm& Open()
    {
        Make();
        // Selecting the port already brings node 5, so only 7 and 9 are added by hand.
        Select(kPort);
        Know(kPort, 7);
        Know(kPort, 9);
        confirm = frame->GetNodeConfirmDialog(true).get();
        // Setting the action also rebuilds the list, so it comes after the nodes are known.
        confirm->SetConfirmAction(NODE_CONFIRM_STORE);
        confirm->Show();
        return *confirm;
    }
    wxCheckedListCtrl* List() const { return confirm->GetNodeList(); }
    // Rows shift as nodes come and go, so the tests name nodes and look the row up each time. The
    // result is -1 for a node that is not listed.
    long RowOf(unsigned node) const
    {
        for (long row = 0; row < List()->GetItemCount(); ++row) {
            if (List()->GetNodeID(row) == node) {
                return row;
            }
        }
        return -1;
    }
    // node -> checked, in list order.
    std::vector<std::pair<unsigned, bool>> Marks() const
    {
        std::vector<std::pair<unsigned, bool>> marks;
        for (long row = 0; row < List()->GetItemCount(); ++row) {
            marks.emplace_back(List()->GetNodeID(row), List()->IsChecked(row));
        }
        return marks;
    }
    void Click(unsigned node)
    {
        const long row = RowOf(node);
        // A failed ASSERT leaves only this helper, not the calling test; it keeps the click from
        // being made on row -1.
        ASSERT_GE(row, 0) << node;
        ClickCheckBox(List(), row);
        Pump();
    }
    // The main window hears of a node (removed: it left).
    void Announce(const wxString& port, unsigned node, bool removed)
    {
        if (!removed) {
            Know(port, node);
        }
        frame->UpdateNodeID(port, node, removed, true);
        Pump();
    }
    void PressYes() { PressButton(confirm, "node_confirm_button_yes"); }
    // Yes on the shown window only hides it.
    void ExpectYesHidesAndSendsNothing()
    {
        // Shown again first, because an earlier press has hidden the window; otherwise the check
        // that Yes hides it would pass without proving anything. sentCommands is checked as a
        // whole, not from a mark, so the test must not have sent a command before.
        confirm->Show();
        PressYes();
        EXPECT_FALSE(confirm->IsShown());
        EXPECT_TRUE(library->sentCommands.empty());
    }
    // A window of the test's own, on a layout without the control `name`,
    // with P selected; the log is marked before it is made.
    NodeConfirm* MakeWithout(const char* name)
    {
        Make();
        Select(kPort);
        // A member rather than a local, so the folder with the changed layout outlives this
        // helper.
        layoutFolder.emplace();
        MarkLog();
        NodeConfirm* made = nullptr;
        WithLayoutWithout(name, wxString(layoutFolder->Path().string()), [&] { made = new NodeConfirm(frame); });
        // The window is only returned and confirm stays null, so List, Marks, Click and PressYes
        // cannot be used with it.
        return made;
    }

    NodeConfirm* confirm = nullptr;
    std::optional<tavorin::test::TempDir> layoutFolder;
};

using MarkList = std::vector<std::pair<unsigned, bool>>;

TEST_F(ConfirmTest, AJoiningNodeComesCheckedAndAnUncheckedOneStaysSoWhileKnown)
{
    Open();
    EXPECT_EQ(Marks(), (MarkList{{5, true}, {7, true}, {9, true}}));
    Click(7);
    EXPECT_EQ(Marks(), (MarkList{{5, true}, {7, false}, {9, true}}));

    Announce(kPort, 11, false);
    // The new node takes the default mark, while the cleared one of node 7 survives the rebuild.
    EXPECT_EQ(Marks(), (MarkList{{5, true}, {7, false}, {9, true}, {11, true}}));
    // Rebuilds of every kind keep the mark.
    confirm->SetConfirmAction(NODE_CONFIRM_STATUS);
    // Node -1 names no single node: the list is rebuilt, and despite the removed flag no row and
    // no mark is lost.
    confirm->OnNodeUpdate(kPort, -1, true);
    Pump();
    EXPECT_EQ(Marks(), (MarkList{{5, true}, {7, false}, {9, true}, {11, true}}));

    // Gone and back (as the main window hands it over): checked.
    confirm->OnNodeUpdate(kPort, 7, true);
    EXPECT_EQ(Marks(), (MarkList{{5, true}, {9, true}, {11, true}}));
    confirm->OnNodeUpdate(kPort, 7, false);
    // The removal also dropped the remembered mark, so node 7 returns checked although it was
    // unchecked before it left.
    EXPECT_EQ(Marks(), (MarkList{{5, true}, {7, true}, {9, true}, {11, true}}));
}

TEST_F(ConfirmTest, ANodeJoiningWhileBroadcastingIsShownDisabled)
{
    Open();
    auto* box = dynamic_cast<wxCheckBox*>(confirm->FindWindow("node_confirm_broadcast"));
    ASSERT_NE(box, nullptr);
    // SetValue emits no event, so the handler that disables the rows runs only through the event
    // built below.
    box->SetValue(true);
    wxCommandEvent on(wxEVT_CHECKBOX, box->GetId());
    on.SetEventObject(box);
    on.SetInt(1);
    box->ProcessWindowEvent(on);
    Announce(kPort, 11, false);
    const long row = RowOf(11);
    ASSERT_GE(row, 0);
    EXPECT_FALSE(List()->IsEnabled(row));
    // The mark is set even though the row is disabled, as for other joining nodes.
    EXPECT_TRUE(List()->IsChecked(row));
}

TEST_F(ConfirmTest, EventsOfAnotherConnectionAndTheBroadcastAddressChangeNothing)
{
    Open();
    Click(5);
    const MarkList before = Marks();
    Announce(kOtherPort, 13, false);
    // Node 5 exists on the selected port as well. Its leaving the other port must touch neither
    // the row here nor its cleared mark.
    Announce(kOtherPort, 5, true);
    // The broadcast address is not a device and must not become a row.
    confirm->OnNodeUpdate(kPort, 0xFFFF, false);
    EXPECT_EQ(Marks(), before);
    // Another connection closing keeps the marks shown.
    confirm->OnSerialUpdate(kOtherPort, false, false, true);
    EXPECT_EQ(Marks(), before);
}

TEST_F(ConfirmTest, TheSelectedConnectionClosingEmptiesTheListAndForgetsEveryMark)
{
    Open();
    Click(5);
    Click(9);
    // As the main window hears it: the nodes go first.
    frame->ClearNodes(kPort, false);
    frame->StatusUpdate(kPort, false, "closed");
    Pump();
    EXPECT_EQ(List()->GetItemCount(), 0);
    // Open again, the nodes come back checked.
    Select(kPort);
    Know(kPort, 7);
    Know(kPort, 9);
    confirm->SetConfirmAction(NODE_CONFIRM_STORE);
    // Nodes 5 and 9 were unchecked before the port closed; their return as checked shows that
    // marks do not outlive the connection.
    EXPECT_EQ(Marks(), (MarkList{{5, true}, {7, true}, {9, true}}));
}

TEST_F(ConfirmTest, AReplayKeepsThePreviousRowsAndYesSendsNothing)
{
    Open();
    Click(7);
    const MarkList before = Marks();
    frame->SelectConnection({"log:/tmp/recorded.tvlog", "", 0, 1}, false);
    Pump();
    // Makes sure the selection really moved to the replay; otherwise unchanged rows would prove
    // nothing.
    ASSERT_EQ(frame->GetSerial(), "log:/tmp/recorded.tvlog");
    confirm->SetConfirmAction(NODE_CONFIRM_STORE);
    EXPECT_EQ(Marks(), before);
    MarkLog();
    // Nodes 5 and 9 are still checked and a command is set, so it is the replay alone that stops
    // the sending.
    ExpectYesHidesAndSendsNothing();
    EXPECT_TRUE(NewLines().empty());
}

TEST_F(ConfirmTest, YesWithoutACheckedRowOrACommandHidesAndSendsNothing)
{
    Make();
    Select(kPort);
    confirm = frame->GetNodeConfirmDialog(true).get();
    EXPECT_EQ(confirm->GetConfirmAction(), NODE_CONFIRM_NONE);
    // Fills the list without setting an action. The single row is node 5, checked by default, so
    // the first press lacks only a command.
    confirm->UpdateNodeID(-1);
    ASSERT_EQ(List()->GetItemCount(), 1);
    MarkLog();
    ExpectYesHidesAndSendsNothing();

    confirm->SetConfirmAction(NODE_CONFIRM_POWER_DOWN);
    // Now the other way round: a command is set, but the only row is unchecked.
    List()->Check(0, false);
    ExpectYesHidesAndSendsNothing();
    EXPECT_TRUE(NewLines().empty());
}

TEST_F(ConfirmTest, YesSendsNothingOnAConnectionNotRememberedOpen)
{
    Open();
    const auto pressYes = [this] {
        MarkLog();
        ExpectYesHidesAndSendsNothing();
        EXPECT_TRUE(NewLines().empty());
    };
    for (const PortState state : {PORT_NOT_CONNECTED, PORT_CLOSED_BY_USER, PORT_CONNECTING}) {
        SCOPED_TRACE(static_cast<int>(state));
        // Changed behind the open window, with checked rows and a command pending, so the
        // remembered state alone decides.
        settings.portStates[kPort] = state;
        pressYes();
    }
    // A port with no remembered state at all counts as not open, too.
    settings.portStates.erase(kPort);
    pressYes();
}

TEST_F(ConfirmTest, TheControlsCarryTheirHelpTexts)
{
    Open();
    const std::pair<const char*, const char*> tips[] = {
        {"node_confirm_button_no", "Do nothing and close this window."},
        {"node_confirm_button_yes", "Send the command and close this window."},
        {"node_confirm_broadcast", "Broadcast the command to all available devices."},
    };
    for (const auto& [name, tip] : tips) {
        EXPECT_EQ(confirm->FindWindow(name)->GetToolTipText(), tip) << name;
    }
    EXPECT_EQ(List()->GetToolTipText(), "Select the devices that should receive the command.");
    // Open left three checked nodes and a pending command, so Yes would have had something to send
    // here.
    PressButton(confirm, "node_confirm_button_no");
    EXPECT_FALSE(confirm->IsShown());
    EXPECT_TRUE(library->sentCommands.empty());
}

TEST_F(ConfirmTest, WithoutThePlaceholderOnlyTheConstructorReportsAndNoListExists)
{
    NodeConfirm* const made = MakeWithout("node_confirm_node_list_placeholder");
    ASSERT_NE(made, nullptr);
    // The comparison is exact: a second report from any other method during construction would
    // fail it.
    EXPECT_EQ(NewLines(), (Lines{{LOGLEVEL_DEBUG, "NodeConfirm: Constructor resource unavailable"}}));
    EXPECT_EQ(made->GetNodeList(), nullptr);
    // Nothing else reaches for the list.
    made->SetConfirmAction(NODE_CONFIRM_STORE);
    made->OnNodeUpdate(kPort, 5, false);
    made->OnNodeUpdate(kPort, 5, true);
    made->OnSerialUpdate(kPort, false, true, true);
    // Without a list there are no receivers, so Yes below has nobody to send to.
    EXPECT_TRUE(made->GetNodeIDs().empty());
    wxCommandEvent none;
    made->OnButtonYes(none);
    EXPECT_TRUE(library->sentCommands.empty());
    made->Destroy();
}

TEST_F(ConfirmTest, WithoutTheBroadcastBoxNoReceiverIsChosen)
{
    NodeConfirm* const made = MakeWithout("node_confirm_broadcast");
    ASSERT_NE(made, nullptr);
    made->SetConfirmAction(NODE_CONFIRM_STORE);
    // The list itself still works and holds a node, and a command is set, so only the missing box
    // keeps Yes from sending.
    ASSERT_EQ(made->GetNodeList()->GetItemCount(), 1);
    wxCommandEvent none;
    made->OnButtonYes(none);
    EXPECT_TRUE(library->sentCommands.empty());
    const Lines lines = NewLines();
    for (const char* method : {"OnCheckBroadcast", "InitializeTooltips", "GetNodeIDs"}) {
        const std::pair<LogLevels, std::string> line{LOGLEVEL_DEBUG,
                                                     std::string("NodeConfirm: ") + method + " resource unavailable"};
        // Searched for rather than compared as a whole, so the order of the reports, repeats and
        // other lines do not matter. The mark was set before construction, so reports of the
        // constructor count as well.
        EXPECT_NE(std::find(lines.begin(), lines.end(), line), lines.end()) << method;
    }
    made->Destroy();
}

}  // namespace
}  // namespace studio::test
