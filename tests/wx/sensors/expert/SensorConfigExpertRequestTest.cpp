// The expert dialog's requests against simulated nodes: the entries each
// tree item asks for, the reset questions, and where "Request all configs"
// goes, compared byte for byte with what the nodes received.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include <wx/checkbox.h>
#include <wx/treectrl.h>
#include <wx/xrc/xmlres.h>

#include "wx/sensors/expert/SensorConfigExpertApplyLive.h"

namespace studio::test {
namespace {

class SensorConfigExpertRequestLive : public SensorConfigExpertSends {
protected:
    void SetUp() override
    {
        SensorConfigExpertSends::SetUp();
        // The second node gives the request aimed at node 7 a destination other than the focused
        // one.
        liveNodes = {DefaultNode(kLiveNode), DefaultNode(7)};
    }
    // Starts the nodes, with the noting dialog beside the main window's on
    // node 5, whose tree gets the items of records the nodes do not hold.
    void StartRequests()
    {
        StartLive();
        ASSERT_FALSE(HasFatalFailure());
        NotingBeside();
        // The dialog that now stands beside the first has no focused row yet, and its tree belongs
        // to the focused node. The focus therefore has to come before the items are added.
        FocusNode(kLiveNode);
        ASSERT_EQ(SelectedPath(), "Global");
        wxTreeCtrl* tree = Tree();
        const wxTreeItemId root = tree->GetRootItem();
        // The items are added by hand. Anything that builds the tree anew, such as focusing
        // another row, would drop them.
        const wxTreeItemId sensors = tree->AppendItem(root, "Sensors");
        for (const char* sensor : {"Accelerometer", "Accelerometer (High G)", "Compass", "Gyroscope", "Barometer",
                                   "Temperature"}) {
            tree->AppendItem(sensors, sensor);
        }
        tree->AppendItem(tree->AppendItem(root, "vyraDAQ"), "Channel 1");
        tree->AppendItem(tree->AppendItem(root, "Analog Inputs (All)"), "Input 2");
        // AppendItem() returns the new item, which serves as the parent of the next: the innermost
        // call makes Power Management, then Bipolar goes under it, then PH1.
        tree->AppendItem(tree->AppendItem(tree->AppendItem(root, "Power Management"), "Bipolar"), "PH1");
        tree->AppendItem(root, "GNSS");
        tree->AppendItem(root, "Scheduler");
        // Custom Channels is in the tree already, so only a child is added; a second item of that
        // name would make the path ambiguous.
        tree->AppendItem(Item("Custom Channels"), "Channel 3");
        // Marked last, so that neither the start nor the focus change counts as a request of the
        // tests.
        MarkSent();
    }
};

TEST_F(SensorConfigExpertRequestLive, EachItemAsksTheSelectedNodeForItsRecords)
{
    StartRequests();
    ASSERT_FALSE(HasFatalFailure());
    struct Case {
        const char* item;
        const char* bytes;
    };
    // The vyraDAQ group asks for the same as its channel, and the Sensors group for the same as a
    // custom channel. Sensors has to stay the last case, because the check after the loop relies
    // on it being selected.
    const Case cases[] = {
        {"Global", "02 92"},
        {"Sensors/Accelerometer", "16 A3 05 01 04 00 11 40 03 00 40 03 05 40 03 08 40 03 0A 40 03 0D"},
        {"Sensors/Accelerometer (High G)", "0B 83 04 00 08 40 03 03 40 03 0C"},
        {"Sensors/Compass", "0B 83 06 00 08 40 03 02 40 03 07"},
        {"Sensors/Gyroscope", "15 83 05 10 00 11 40 03 01 40 03 06 40 03 09 40 03 0B 40 03 0E"},
        {"Sensors/Barometer", "0C 83 01 08 00 08 40 03 00 40 03 03"},
        {"Sensors/Temperature", "15 83 01 08 00 11 40 03 01 40 03 04 40 03 05 40 03 06 40 03 07"},
        {"vyraDAQ/Channel 1", "0A 83 01 08 00 06 40 04 02 00"},
        {"vyraDAQ", "0A 83 01 08 00 06 40 04 02 00"},
        {"Analog Inputs (All)/Input 2", "05 83 01 01 22"},
        {"Power Management/Bipolar/PH1", "0B 83 01 01 40 00 06 40 04 00 00"},
        {"GNSS", "0A 83 01 01 40 00 05 40 03 02"},
        {"Scheduler", "0A 83 01 01 40 00 05 40 03 03"},
        {"Custom Channels/Channel 3", "02 82"},
        {"Sensors", "02 82"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        Select(c.item);
        ChooseFromRowMenu(kRequestSelectedItem);
        // The whole list is compared, so a second request or one to another node would fail as
        // well.
        EXPECT_EQ(Sent(), Sends{To(kLiveNode, c.bytes)});
    }
    // The column header's menu would address all nodes, but without a row
    // nothing goes. (The list left alone keeps the tree and its item.)
    own->nodeListActs = false;
    Unfocus();
    // Without a selected item an empty result would prove nothing, so the selection is asserted
    // first.
    ASSERT_EQ(SelectedPath(), "Sensors");
    ChooseFromHeaderMenu(kRequestSelectedItem);
    EXPECT_EQ(Sent(), Sends{});
    EXPECT_TRUE(questions.empty());
}

TEST_F(SensorConfigExpertRequestLive, ResetsAskFirstAndRequestAllGoesWhereItsCallerSays)
{
    StartRequests();
    ASSERT_FALSE(HasFatalFailure());
    struct ResetCase {
        const char* item;
        int menuItem;
        bool broadcast;
        // What the simulated user answers to the question.
        int answer;
        const char* question;
        Sends sends;
    };
    // The cases keep only a pointer to this text, so it has to outlive them.
    const std::string node5 = "Are you sure to reset the Global configuration of Node 5 to its default settings?";
    // The first two cases differ only in the answer: yes sends the request, no sends nothing. The
    // last two answer no because it is their question that matters, with the name each item is
    // given in it.
    const std::vector<ResetCase> cases{
        {"Global", kRequestDefaultItem, false, wxYES, node5.c_str(), {To(kLiveNode, "02 96")}},
        {"Global", kRequestDefaultItem, false, wxNO, node5.c_str(), {}},
        {"Global", kApplyDefaultItem, false, wxYES, node5.c_str(), {To(kLiveNode, "02 94")}},
        {"Global", kApplyDefaultItem, true, wxYES,
         "Are you sure to reset the Global configuration of  all nodes to its default settings?",
         {To(0xFFFF, "02 94")}},
        {"vyraDAQ/Channel 1", kRequestDefaultItem, false, wxNO,
         "Are you sure to reset the vyraDAQ configuration of Node 5 to its default settings?", {}},
        {"Analog Inputs (All)/Input 2", kApplyDefaultItem, false, wxNO,
         "Are you sure to reset the Analog configuration of Node 5 to its default settings?", {}},
    };
    for (const ResetCase& c : cases) {
        SCOPED_TRACE(std::string(c.item) + " " + std::to_string(c.menuItem) + (c.broadcast ? " broadcast" : ""));
        SetBroadcast(c.broadcast);
        Select(c.item);
        // Emptied for each case, since exactly one question is expected below.
        questions.clear();
        answer = c.answer;
        ChooseFromRowMenu(c.menuItem);
        // Fatal, because the first question is read right after.
        ASSERT_EQ(questions.size(), 1u);
        EXPECT_EQ(questions[0].text, c.question);
        EXPECT_EQ(questions[0].caption, "Confirm");
        // Only the two buttons are compared, so the style may carry further flags, such as an
        // icon.
        EXPECT_EQ(questions[0].style & wxYES_NO, wxYES_NO);
        EXPECT_EQ(Sent(), c.sends);
    }
    SetBroadcast(false);
    questions.clear();

    struct AllCase {
        const char* what;
        std::function<void()> ask;
        unsigned destination;
    };
    // Another window passes the node number in the event and calls the handler directly, with
    // 0xFFFF for all nodes. No button or row takes part.
    const auto askWith = [this](int node) {
        wxCommandEvent event;
        event.SetInt(node);
        dialog->OnButtonGetAll(event);
        Idle();
    };
    const std::vector<AllCase> all{
        {"the button", [this] { Press("sensor_settings_node_list_request_all"); }, 0xFFFF},
        {"the row's menu", [this] { ChooseFromRowMenu(kRequestAllItem); }, kLiveNode},
        {"another window, all nodes", [&] { askWith(0xFFFF); }, 0xFFFF},
        // Neither the box nor the rows count then.
        {"another window, node 7",
         [&] {
             // The broadcast box is ticked only for the call. The request must go to node 7 all
             // the same, neither to all nodes nor to the focused node 5.
             SetBroadcast(true);
             askWith(7);
             SetBroadcast(false);
         },
         7},
    };
    for (const AllCase& c : all) {
        SCOPED_TRACE(c.what);
        c.ask();
        // Kept leaves the requests for all configurations in the list, since they are what is
        // compared here.
        EXPECT_EQ(Sent(AskForAll::Kept), Sends{To(c.destination, "05 BB FF FF 7E")});
    }
    // A link not remembered open takes nothing, silently.
    settings.portStates[kLiveLinkName] = PORT_CLOSED_BY_USER;
    // Counted before the call, so that a warning written to the log would be noticed as well.
    const std::size_t logged = LogLines().size();
    askWith(0xFFFF);
    EXPECT_EQ(LogLines().size(), logged);
    settings.portStates[kLiveLinkName] = PORT_OPEN;
    EXPECT_EQ(Sent(), Sends{});
    // The questions were cleared before the loop, so this also shows that none of the requests for
    // all configurations asked first.
    EXPECT_TRUE(questions.empty());
}

}  // namespace
}  // namespace studio::test
