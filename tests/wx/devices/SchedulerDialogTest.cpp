// The scheduler console on the scripted library: its pages, the fields read
// as numbers, the reasons a request is not sent, the replies, the node
// choice and a layout that lacks a radio button.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "data/command/GccCommands.h"
#include "data/command/SchedulerCommands.h"
#include "data/command/ServiceCommands.h"
#include "support/TempDir.h"
#include "wx/devices/SchedulerConsoleFixture.h"
#include "wx/support/NodeCommandsFixture.h"

namespace studio::test {
namespace {

// Drives the scheduler console through its widgets and compares two results: the request decoded
// from the last envelope handed to the scripted library, and the text in the output control. Most
// tests begin with Open(), which makes the window, selects the port, creates the console and picks
// node 5, in that order. Tests about a missing port, a reduced layout or another user mode build
// their own state instead. The names below are the console's radio buttons, walked to prove that
// one choice clears the others.
const char* const kConsoleRadios[] = {
    "m_radioButton10372", "m_radioButton10374", "m_radioButton10376", "m_radioButton10378", "m_radioButton10380",
    "m_radioButton9682",  "m_radioButton9684",  "m_radioButton9686",  "m_radioButton9688",  "m_radioButton9690",
    "m_radioButton9692",  "m_radioButton10382", "m_radioButton10384", "m_radioButton10386", "m_radioButton10388",
    "m_radioButton9734",  "m_radioButton9844",  "m_radioButton9851",
};

// The console pointer is borrowed: it comes from the frame's shared pointer, and the tests that
// use it never delete it.
class SchedulerConsoleTest : public NodeCommandsTest {
protected:
    // Expert mode, port P selected and open, node 5 listed and picked.
    SchedulerDialog& Open()
    {
        Make(2);
        Select(kPort);
        // Depends on the mode given to Make: in mode 0 this getter returns null, and the next line
        // calls through the pointer.
        console = frame->GetSchedulerDialog(true).get();
        console->UpdateNodeID(-1);
        EXPECT_TRUE(Driver().PickNode(5));
        return *console;
    }
    // Wraps whatever console points to at the moment of the call, so console has to be set before
    // the first use.
    SchedulerConsoleDriver Driver() const { return SchedulerConsoleDriver(console); }
    // The command inside the last envelope the library was handed.
    template <class Request>
    std::shared_ptr<Request> LastSent() const
    {
        if (library->sentCommands.empty()) {
            return nullptr;
        }
        const tavorin::TavorinCommands envelope(library->sentCommands.back().bytes);
        // The cast gives null for a request of another kind, so a null check in a test covers both
        // nothing sent and the wrong request sent.
        return std::dynamic_pointer_cast<Request>(envelope.GetCommand());
    }

    SchedulerDialog* console = nullptr;
};

TEST_F(SchedulerConsoleTest, EachRequestShowsItsPage)
{
    Open();
    auto* output = Driver().Get<wxTextCtrl>("m_textCtrl10281");
    EXPECT_TRUE(output->IsMultiLine());
    EXPECT_FALSE(output->IsEditable());
    // The eighteen buttons are one group.
    EXPECT_TRUE(Driver().Get<wxRadioButton>("m_radioButton10372")->HasFlag(wxRB_GROUP));
    // Only the first button may carry the flag; a later one with it would start a second group,
    // and two buttons could then be on together.
    EXPECT_FALSE(Driver().Get<wxRadioButton>("m_radioButton9851")->HasFlag(wxRB_GROUP));
    EXPECT_TRUE(Driver().Get<wxRadioButton>("m_radioButton10372")->GetValue());
    EXPECT_EQ(Driver().Page(), 1);
    // Several requests share a page, such as 9688 and 9684 on page 4, and the last row returns to
    // the button that was on at the start.
    const std::pair<const char*, int> cases[] = {
        {"m_radioButton10374", 0}, {"m_radioButton9682", 3}, {"m_radioButton9688", 4},  {"m_radioButton9684", 4},
        {"m_radioButton10384", 2}, {"m_radioButton9734", 5}, {"m_radioButton9844", 6}, {"m_radioButton9851", 7},
        {"m_radioButton10382", 0}, {"m_radioButton10372", 1},
    };
    for (const auto& [radio, page] : cases) {
        Driver().Choose(radio);
        EXPECT_EQ(Driver().Page(), page) << radio;
        EXPECT_TRUE(Driver().Get<wxRadioButton>(radio)->GetValue()) << radio;
        // Counted over the whole list, because the chosen button being on does not show that the
        // previous one went off.
        int ticked = 0;
        for (const char* name : kConsoleRadios) {
            ticked += Driver().Get<wxRadioButton>(name)->GetValue() ? 1 : 0;
        }
        EXPECT_EQ(ticked, 1) << radio;
    }
}

TEST_F(SchedulerConsoleTest, NumbersAreReadLikeStrtolAndCutToTheirField)
{
    Open();
    struct Case {
        const char* text;
        unsigned channel;
    };
    Driver().Choose("m_radioButton9682");
    // The channel keeps the low eight bits: 300 - 256 = 44, and -1 becomes 255. Text without
    // digits reads as 0, and " 12x" skips the blank and stops at the x. Neighbouring results
    // differ, so an envelope left from the previous round would be noticed.
    for (const Case& given : {Case{"300", 44}, Case{"abc", 0}, Case{"-1", 255}, Case{" 12x", 12}}) {
        Driver().Type("m_textCtrl9714", given.text);
        Driver().Type("m_textCtrl9728", " a ");
        Driver().Send();
        const auto sent = LastSent<tavorin::SchedulerActionAddChannelRequest>();
        ASSERT_NE(sent, nullptr) << given.text;
        EXPECT_EQ(unsigned{sent->channelAction.channelNumber}, given.channel) << given.text;
        // The name keeps its blanks; only the number fields skip them.
        EXPECT_EQ(sent->channelAction.name, L" a ");
    }

    Driver().Choose("m_radioButton10372");
    Driver().Type("m_textCtrl10312", "4000000000");
    Driver().Send();
    const auto event = LastSent<tavorin::SchedulerTimedEventAddItemRequest>();
    ASSERT_NE(event, nullptr);
    // 4000000000 is above the signed 32-bit maximum of 2147483647 but below 2^32, so it must
    // arrive whole and neither clamped nor negative.
    EXPECT_EQ(event->timedEvent.firstEventTimestamp, 4000000000u);

    Driver().Choose("m_radioButton9851");
    // The number picks one bit of the mask: 3 gives 1 << 3 = 0x08. Bit 8 lies outside the mask and
    // leaves 0x00. Larger numbers wrap at 32, so 33 acts as 1 and gives 0x02, and 259 = 8 * 32 + 3
    // acts as 3.
    for (const auto& [text, mask] : {std::pair{"3", 0x08u}, {"8", 0x00u}, {"33", 0x02u}, {"259", 0x08u}}) {
        Driver().Type("m_textCtrl9856", text);
        Driver().Send();
        const auto teds = LastSent<tavorin::GCCCommandVyraTEDSSetModeRequest>();
        ASSERT_NE(teds, nullptr) << text;
        EXPECT_EQ(unsigned{teds->channelMask}, mask) << text;
    }
}

TEST_F(SchedulerConsoleTest, ARequestNotSentLeavesItsReason)
{
    Make(2);
    // Open() is not used here because it selects a port, and the first reason needs a window
    // without one.
    console = frame->GetSchedulerDialog(true).get();
    ASSERT_NE(console, nullptr);
    // The request is chosen once and stays the same for all three sends, so only the connection
    // decides which reason appears.
    Driver().Choose("m_radioButton10374");
    Driver().Send();
    EXPECT_EQ(Driver().Output(), "Unable to send command: no serial port selected.\n\n");

    // Cleared before each new case because the output is compared as a whole and new text is added
    // after the old.
    Driver().Clear();
    frame->SelectConnection({"log:/tmp/recorded.tvlog", "", 0, 1}, false);
    Pump();
    Driver().Send();
    EXPECT_EQ(Driver().Output(), "Unable to send command: replay selected.\n\n");

    Driver().Clear();
    Select("/dev/pts/none", PORT_NOT_CONNECTED);
    Driver().Send();
    EXPECT_EQ(Driver().Output(), "Unable to send command: /dev/pts/none is not opened.\n\n");
    // Checked at the end for all three cases: a reason in the output must also mean that nothing
    // reached the library.
    EXPECT_TRUE(library->sentCommands.empty());
}

TEST_F(SchedulerConsoleTest, AChannelActionTooLongForItsLengthFieldIsReportedNotThrown)
{
    Open();
    Driver().Choose("m_radioButton9682");
    Driver().Type("m_textCtrl9728", wxString(65523, 'a'));
    // The other text field is emptied so that the name alone makes the request too long.
    Driver().Type("m_textCtrl9732", "");
    Driver().Clear();
    Driver().Send();
    const wxString output = Driver().Output();
    // Only the first 200 characters go into a failure message.
    EXPECT_TRUE(output.StartsWith("Unable to send command")) << output.Left(200);
    EXPECT_TRUE(output.EndsWith("\n\n"));
    // Find returns the first blank line; when that is also the end of the text, exactly one
    // message was written.
    EXPECT_EQ(output.Find("\n\n"), static_cast<int>(output.length()) - 2);
}

TEST_F(SchedulerConsoleTest, RepliesAreAppendedWithTheirOwnTextForm)
{
    Open();
    const auto reply = std::make_shared<tavorin::SchedulerActionDeleteChannelResponse>();
    console->OnCommandUpdate(kPort, 5, std::make_shared<tavorin::TavorinCommands>(reply));
    // Neither a foreign port nor a null command is filtered out by the console; both this call and
    // the empty envelope after it print as null.
    console->OnCommandUpdate("/dev/elsewhere", 9, nullptr);
    console->OnCommandUpdate(kPort, 5, std::make_shared<tavorin::TavorinCommands>());
    EXPECT_EQ(Driver().Output(),
              "Received: " + wxString(reply->ToString()) + "\n\nReceived: null\n\nReceived: null\n\n");
}

TEST_F(SchedulerConsoleTest, TheMainWindowHandsOverSchedulerRepliesAndSomeServiceOnes)
{
    Open();
    const auto wrap = [](const std::shared_ptr<tavorin::TavorinCommand>& command) {
        return std::make_shared<tavorin::TavorinCommands>(command);
    };
    const auto clear = std::make_shared<tavorin::SchedulerTimedEventClearResponse>();
    const auto reboot = std::make_shared<tavorin::ServiceRebootResponse>();
    const auto wake = std::make_shared<tavorin::ServiceWakeOnRadioResponse>();
    const auto status =
        std::make_shared<tavorin::ServiceStatusResponse>(nullptr, 0, tavorin::ServiceStatusV2);
    // The status response is second in the row, so the replies around it show that it was passed
    // over and did not stop the later ones.
    for (const auto& command : std::vector<std::shared_ptr<tavorin::TavorinCommand>>{clear, status, reboot, wake}) {
        frame->ReceivedCommand(kPort, 5, wrap(command));
    }
    Pump();
    EXPECT_EQ(Driver().Output(), "Received: " + wxString(clear->ToString()) + "\n\nReceived: " +
                                     wxString(reboot->ToString()) + "\n\nReceived: " + wxString(wake->ToString()) +
                                     "\n\n");
}

TEST_F(SchedulerConsoleTest, ClearEmptiesTheOutputAndCloseKeepsEverythingForNextTime)
{
    Open();
    Driver().Choose("m_radioButton9851");
    // A null command is enough to leave a short, known text that must survive closing.
    console->OnCommandUpdate(kPort, 5, nullptr);
    console->Show();
    Driver().Close();
    EXPECT_FALSE(console->IsShown());
    wxCommandEvent none;
    frame->OnScheduler(none);
    // The same pointer comes back, so Close only hid the dialog and the frame goes on using it.
    ASSERT_EQ(frame->GetSchedulerDialog(false).get(), console);
    EXPECT_TRUE(console->IsShown());
    EXPECT_EQ(Driver().Output(), "Received: null\n\n");
    EXPECT_EQ(Driver().Page(), 7);
    EXPECT_EQ(console->GetNodeIDs(), std::vector<unsigned>{5});
    Driver().Clear();
    EXPECT_EQ(Driver().Output(), "");
    console->Hide();
}

TEST_F(SchedulerConsoleTest, TheNodeChoiceFollowsTheSelectedConnection)
{
    Open();
    Know(kPort, 7);
    frame->UpdateNodeID(kPort, 7, false, true);
    Know("/dev/elsewhere", 9);
    // Node 9 is known on another connection, so it must stay out of the choice of the selected
    // one.
    frame->UpdateNodeID("/dev/elsewhere", 9, false, true);
    Pump();
    EXPECT_EQ(console->GetNodeIDs(), (std::vector<unsigned>{5, 7}));
    // Removing a node that is not listed has to leave the list as it was.
    console->RemoveNodeID(11);
    EXPECT_EQ(console->GetNodeIDs(), (std::vector<unsigned>{5, 7}));
    EXPECT_EQ(Driver().Get<wxChoice>("m_choice10329")->GetCount(), 2u);
    // Here true takes the node away, but only when the port is the selected one: node 5 of another
    // port leaves the local node 5 listed, and the same call with kPort removes it.
    console->OnNodeUpdate("/dev/elsewhere", 5, true);
    EXPECT_EQ(console->GetNodeIDs(), (std::vector<unsigned>{5, 7}));
    console->OnNodeUpdate(kPort, 5, true);
    EXPECT_EQ(console->GetNodeIDs(), std::vector<unsigned>{7});
    EXPECT_EQ(Driver().Get<wxChoice>("m_choice10329")->GetCount(), 1u);
}

TEST_F(SchedulerConsoleTest, WithoutARadioButtonOnlyTheButtonsBeforeItAreBound)
{
    Make(2);
    Select(kPort);
    tavorin::test::TempDir folder;
    MarkLog();
    SchedulerDialog* made = nullptr;
    // The dialog has to be constructed inside the callback, which is where the layout without the
    // button applies.
    WithLayoutWithout("m_radioButton9686", wxString(folder.Path().string()),
                      [&] { made = new SchedulerDialog(frame); });
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(NewLines(), (Lines{{LOGLEVEL_DEBUG, "SchedulerDialog: Constructor resource unavailable"}}));
    // The dialog is made directly and console stays null in this test, so it needs a driver of its
    // own.
    SchedulerConsoleDriver driver(made);
    // Bound: a choice shows its page.
    driver.Choose("m_radioButton9684");
    EXPECT_EQ(driver.Page(), 4);
    // Not bound: no page change, no output, and Close leaves it shown.
    driver.Choose("m_radioButton9851");
    EXPECT_EQ(driver.Page(), 4);
    made->Show();
    driver.Send();
    driver.Close();
    EXPECT_TRUE(made->IsShown());
    EXPECT_EQ(driver.Output(), "");
    EXPECT_TRUE(library->sentCommands.empty());
    // The test created this dialog itself rather than through the frame's getter, so it also ends
    // it.
    made->Destroy();
}

TEST_F(SchedulerConsoleTest, TheUserModeZeroWindowMakesNoConsole)
{
    Make(0);
    Select(kPort);
    // Even a request to create the console gives null in this mode, so callers have to check the
    // pointer.
    EXPECT_EQ(frame->GetSchedulerDialog(true), nullptr);
}

}  // namespace
}  // namespace studio::test
