// The node command confirmation on the real library with a simulated
// gateway and its nodes 5, 7 and 9: the list of the selected connection,
// the seven commands reaching every checked node in list order, and the
// broadcast.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include <wx/checkbox.h>
#include <wx/stattext.h>

#include "wx/devices/NodeConfirm.h"
#include "wx/devices/NodeDialogsSimFixture.h"
#include "wx/support/DialogTestKit.h"

namespace studio::test {
namespace {

// Drives the confirmation window through the main window's command handlers and compares the rows
// it lists, the SendCommand calls the library is handed and the item bytes the simulated nodes
// receive. The helpers fetch the window from the frame at each call, so no pointer is kept between
// steps. MarkSent has to come before Yes is pressed, because SentNodes, SendCalls and ReceiversOf
// count from that mark. The test of a refused send has no link behind its port and reads the log
// instead.
class ConfirmOnSim : public NodeDialogsOnSim {
protected:
    NodeConfirm& Confirm() { return *frame->GetNodeConfirmDialog(true); }
    wxCheckedListCtrl* List() { return Confirm().GetNodeList(); }
    wxString Label(const char* name) { return dynamic_cast<wxStaticText*>(Confirm().FindWindow(name))->GetLabel(); }
    std::vector<unsigned> Rows()
    {
        std::vector<unsigned> rows;
        for (long row = 0; row < List()->GetItemCount(); ++row) {
            rows.push_back(List()->GetNodeID(row));
        }
        return rows;
    }
    // SetValue changes the box without emitting an event, so the click is completed by hand. The
    // event is processed at the box and, being a command event, travels up to the dialog from
    // there.
    void TickBroadcast(bool on)
    {
        auto* box = dynamic_cast<wxCheckBox*>(Confirm().FindWindow("node_confirm_broadcast"));
        box->SetValue(on);
        wxCommandEvent event(wxEVT_CHECKBOX, box->GetId());
        event.SetEventObject(box);
        event.SetInt(on ? 1 : 0);
        box->ProcessWindowEvent(event);
    }
    void PressYes() { PressButton(&Confirm(), "node_confirm_button_yes"); }
};

TEST_F(ConfirmOnSim, TheListTakesThePlaceholdersPlaceWithTheGatewayFirst)
{
    wxCommandEvent none;
    frame->OnConfigStore(none);
    NodeConfirm& confirm = Confirm();
    ASSERT_NE(List(), nullptr);
    EXPECT_EQ(confirm.FindWindow("node_confirm_node_list_placeholder"), nullptr);
    EXPECT_EQ(List()->GetParent()->GetName(), "node_confirm_node_list_panel");
    EXPECT_NE(List()->GetContainingSizer(), nullptr);
    EXPECT_EQ(List()->GetMinSize().y, TavorinStudio::myFromDIP(&confirm, 150));
    ASSERT_EQ(List()->GetColumnCount(), 2);
    wxListItem header;
    // GetColumn fills only the fields named in the mask; without the text flag the header text
    // would stay empty.
    header.SetMask(wxLIST_MASK_TEXT);
    List()->GetColumn(1, header);
    EXPECT_EQ(header.GetText(), "NodeID");
    EXPECT_EQ(Label("node_confirm_message"), "Send the command to the checked devices?");
    EXPECT_EQ(Label("node_confirm_command_text"), "Store sensor configuration");

    const std::vector<unsigned> rows = Rows();
    ASSERT_EQ(rows.size(), 4u);
    // The gateway's place is a rule of its own, not a result of sorting: 0x8001 is 32769, the
    // largest address in the list.
    EXPECT_EQ(rows.front(), kSimGateway);
    EXPECT_EQ(std::vector<unsigned>(rows.begin() + 1, rows.end()), (std::vector<unsigned>{5, 7, 9}));
    // The gateway's row shows the name the frame gives it, while the radio nodes show their bare
    // numbers.
    EXPECT_EQ(ColumnTexts(*List(), 1),
              (std::vector<wxString>{frame->NodeToStr(kSimGateway, simPort, 1), "5", "7", "9"}));
    for (long row = 0; row < List()->GetItemCount(); ++row) {
        EXPECT_TRUE(List()->IsChecked(row)) << row;
    }
    EXPECT_TRUE(confirm.IsShown());
    SaveScreenshot(&confirm, "NodeConfirm");
}

TEST_F(ConfirmOnSim, EachCommandReachesEveryCheckedNodeInListOrder)
{
    using Handler = std::function<void(TavorinStudio&, wxCommandEvent&)>;
    struct Case {
        Handler handler;
        const char* text;
        // The whole item as the node receives it. The first byte is the item's size including
        // itself: 0x03 for 03 C1 04, 0x04 for 04 C2 03 02. No two cases share the same bytes, so
        // an item of an earlier case arriving late is not counted for a later one.
        std::vector<std::uint8_t> item;
    };
    const Case cases[] = {
        {[](TavorinStudio& f, wxCommandEvent& e) { f.OnConfigFormat(e); }, "Clear sensor configuration",
         {0x04, 0xC2, 0x03, 0x02}},
        {[](TavorinStudio& f, wxCommandEvent& e) { f.OnConfigStore(e); }, "Store sensor configuration",
         {0x03, 0xC1, 0x04}},
        {[](TavorinStudio& f, wxCommandEvent& e) { f.OnConfigRestore(e); }, "Re-store sensor configuration",
         {0x03, 0xC1, 0x05}},
        {[](TavorinStudio& f, wxCommandEvent& e) { f.OnStatusRequest(e); }, "Request device status",
         {0x03, 0xC1, 0x08}},
        {[](TavorinStudio& f, wxCommandEvent& e) { f.OnPowerDownRequest(e); }, "Power down", {0x03, 0xC1, 0x09}},
        {[](TavorinStudio& f, wxCommandEvent& e) { f.OnEnableMonitoringRequest(e); }, "Enable monitoring mode",
         {0x04, 0xC3, 0x08, 0x01}},
        {[](TavorinStudio& f, wxCommandEvent& e) { f.OnDisableMonitoringRequest(e); }, "Disable monitoring mode",
         {0x04, 0xC3, 0x08, 0x00}},
    };
    for (const Case& given : cases) {
        SCOPED_TRACE(given.text);
        // Set before the handler runs, so a command sent already on opening the window, before
        // Yes, would show up in SentNodes and fail the case.
        MarkSent();
        wxCommandEvent none;
        given.handler(*frame, none);
        EXPECT_EQ(Label("node_confirm_command_text"), given.text);
        EXPECT_TRUE(Confirm().IsShown());
        // Read before Yes is pressed: these rows are the expected receivers and also the expected
        // order of sending.
        const std::vector<unsigned> rows = Rows();
        ASSERT_EQ(rows.size(), 4u);
        PressYes();
        EXPECT_FALSE(Confirm().IsShown());
        // List order is checked here, on the calls to the library. What arrives at the nodes is
        // compared below as a set.
        EXPECT_EQ(SentNodes(), rows);
        // Each node's items travel in a queue of their own, so the order in
        // which they arrive may differ from the order they were sent in; and
        // a reliable item whose acknowledgement came late on a busy machine
        // is sent again, so a node may receive it twice.
        const auto distinctReceivers = [&] {
            // unique drops only neighbouring duplicates, hence the sort first: 7, 5, 5, 9 becomes
            // 5, 7, 9.
            std::vector<unsigned> received = ReceiversOf(given.item);
            std::sort(received.begin(), received.end());
            received.erase(std::unique(received.begin(), received.end()), received.end());
            return received;
        };
        // Waiting on distinct receivers keeps a repeated item from ending the wait early: 5, 5, 7,
        // 9 counts as three, not four.
        ASSERT_TRUE(StreamUntil([&] { return distinctReceivers().size() >= rows.size(); }))
            << distinctReceivers().size();
        // The rows start with the gateway, so they need the same sorting before the comparison:
        // 32769, 5, 7, 9 becomes 5, 7, 9, 32769.
        std::vector<unsigned> checked = rows;
        std::sort(checked.begin(), checked.end());
        EXPECT_EQ(distinctReceivers(), checked);
    }
}

TEST_F(ConfirmOnSim, BroadcastSendsOneItemToAllAndKeepsTheRowsAsTheyWere)
{
    wxCommandEvent none;
    frame->OnConfigStore(none);
    // Row 1 is node 5, right after the gateway. Its cleared mark is what the broadcast must leave
    // alone.
    ClickCheckBox(List(), 1);
    Pump();
    ASSERT_FALSE(List()->IsChecked(1));

    TickBroadcast(true);
    EXPECT_EQ(Label("node_confirm_message"), "Broadcast the command?");
    for (long row = 0; row < List()->GetItemCount(); ++row) {
        EXPECT_FALSE(List()->IsEnabled(row)) << row;
        // Broadcasting disables the rows but leaves their marks, so row 1 is still the only
        // unchecked one.
        EXPECT_EQ(List()->IsChecked(row), row != 1) << row;
    }
    // Kept between showings.
    frame->OnConfigRestore(none);
    EXPECT_TRUE(dynamic_cast<wxCheckBox*>(Confirm().FindWindow("node_confirm_broadcast"))->GetValue());
    // While the box is ticked, the one broadcast address stands in for the checked rows.
    EXPECT_EQ(Confirm().GetNodeIDs(), std::vector<unsigned>{0xFFFF});

    MarkSent();
    PressYes();
    const std::vector<wxString> sends = SendCalls();
    ASSERT_EQ(sends.size(), 1u);
    // The recorded call writes the address in decimal: 0xFFFF is 65535.
    EXPECT_TRUE(sends.front().Contains(", 65535)")) << sends.front();
    // Every node hears the one item.
    const std::vector<std::uint8_t> restore{0x03, 0xC1, 0x05};
    EXPECT_TRUE(StreamUntil([&] { return ReceiversOf(restore).size() >= 4; }));

    TickBroadcast(false);
    EXPECT_EQ(Label("node_confirm_message"), "Send the command to the checked devices?");
    for (long row = 0; row < List()->GetItemCount(); ++row) {
        EXPECT_TRUE(List()->IsEnabled(row)) << row;
        // Unticking enables the rows again and brings no mark back: node 5 stays unchecked.
        EXPECT_EQ(List()->IsChecked(row), row != 1) << row;
    }
}

TEST_F(ConfirmOnSim, ASendTheLibraryRefusesIsLoggedWithTheCommandsPrefix)
{
    const wxString none = "/dev/pts/none";
    // The port is marked open by hand although no link was opened for it. Yes sends only on a
    // connection remembered as open, so without this line there would be no attempt and no error
    // to log.
    settings.portStates[none] = PORT_OPEN;
    frame->SelectConnection({none, "", 0, 1}, false);
    Pump();
    // The node is added after the selection, since selecting a connection forgets its nodes.
    frame->UpdateNodeID(none, 5, false, false);
    Pump();
    struct Case {
        std::function<void(TavorinStudio&, wxCommandEvent&)> handler;
        std::string line;
    };
    const Case cases[] = {
        {[](TavorinStudio& f, wxCommandEvent& e) { f.OnConfigStore(e); },
         "Store Sensor Configuration: Unable to send command to /dev/pts/none."},
        {[](TavorinStudio& f, wxCommandEvent& e) { f.OnDisableMonitoringRequest(e); },
         "Enable Monitoring: Unable to send command to /dev/pts/none."},
    };
    for (const Case& given : cases) {
        SCOPED_TRACE(given.line);
        wxCommandEvent event;
        given.handler(*frame, event);
        // One row means one attempt, which is why exactly one error line is expected below.
        ASSERT_EQ(Rows(), std::vector<unsigned>{5});
        // Marked after the window was opened, so only what Yes itself logs is compared.
        MarkLog();
        PressYes();
        EXPECT_EQ(NewLines(), (Lines{{LOGLEVEL_ERROR, given.line}}));
    }
}

}  // namespace
}  // namespace studio::test
