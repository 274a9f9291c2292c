// The tracker window's controls: construction by user mode and stored view,
// zoom, tooltips, the node choice fed by the main window, and the roll,
// pitch and yaw line.
#include <gtest/gtest.h>

#include <cmath>

#include "support/TempDir.h"

#include "wx/tracking/TrackerDialogFixture.h"

namespace {

using studio::test::TrackerWindow;

// The view names offered depend on the user mode, and a stored name that the mode does not offer,
// or an empty one, falls back to Model.
TEST_F(TrackerWindow, ViewChoiceByUserModeAndStoredView)
{
    const struct {
        int mode;
        const char* stored;
        std::vector<wxString> entries;
        const char* selected;
    } cases[] = {
        {2, "Body", {"Normal", "Model", "AlongSide", "Arm", "Body"}, "Body"},
        {0, "Body", {"Normal", "Model", "Arm"}, "Model"},
        {0, "AlongSide", {"Normal", "Model", "Arm"}, "Model"},
        {0, "", {"Normal", "Model", "Arm"}, "Model"},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(std::string("mode ") + std::to_string(each.mode) + ", stored \"" + each.stored + "\"");
        settings.trackerView = each.stored;
        if (frame == nullptr) {
            Make(each.mode);
        } else {
            // Later rounds keep the main window and change its live configuration. Mode and stored
            // view have to be set before the tracker is made again, because its constructor fills
            // the choice and picks the entry.
            frame->SetUserMode(each.mode);
            frame->GetConfig().trackerView = each.stored;
            frame->GetTrackerDialog(false).reset();
            tracker = frame->GetTrackerDialog(true).get();
        }
        std::vector<wxString> entries;
        for (unsigned entry = 0; entry < Views()->GetCount(); ++entry) {
            entries.push_back(Views()->GetString(entry));
        }
        EXPECT_EQ(entries, each.entries);
        EXPECT_EQ(Views()->GetStringSelection(), each.selected);
        // The fallback is written back too: after mode 0 with Body stored, the configuration holds
        // Model.
        EXPECT_EQ(frame->GetConfig().trackerView, each.selected);
    }
}

TEST_F(TrackerWindow, TooltipsAndTheZoomSliderRange)
{
    Make();
    const struct {
        const char* name;
        const char* tip;
    } tips[] = {
        {"tracker_node", "Select the node(s) for which to show the tracker."},
        {"tracker_view", "Select which type of tracker to show."},
        {"tracker_button_reset", "Reset the orientation algorithms to their initial orientation."},
        {"tracker_button_close", "Close the tracker."},
    };
    for (const auto& each : tips) {
        wxWindow* control = tracker->FindWindow(each.name);
        // A missing control ends the test here, as the next line would go through a null pointer.
        ASSERT_NE(control, nullptr) << each.name;
        EXPECT_EQ(control->GetToolTipText(), each.tip) << each.name;
    }
    EXPECT_EQ(Zoom()->GetMin(), 0);
    EXPECT_EQ(Zoom()->GetMax(), 100);
    EXPECT_EQ(Zoom()->GetValue(), 50) << "the stored position";
}

TEST_F(TrackerWindow, MissingZoomSliderStopsTheConstructionEarly)
{
    Make();
    settings.trackerView.clear();
    // The tracker built by Make has already read and stored a view, so the live configuration is
    // cleared as well; otherwise the emptiness check at the end would prove nothing.
    frame->GetConfig().trackerView.clear();
    frame->GetTrackerDialog(false).reset();
    // The old pointer dangles after the reset. Null lets the assertion below notice if the
    // callback never made a tracker.
    tracker = nullptr;
    tavorin::test::TempDir folder;
    // The tracker has to be built inside the callback, where the layout lacks the slider; the
    // capture by reference carries the pointer out.
    studio::test::WithLayoutWithout("tracker_zoom", folder.Path().string(),
                                    [&] { tracker = frame->GetTrackerDialog(true).get(); });
    ASSERT_NE(tracker, nullptr);
    Pump();
    const auto lines = frame->GetLogLines();
    EXPECT_NE(std::find(lines.begin(), lines.end(),
                        std::make_pair(LOGLEVEL_DEBUG, wxString("TrackerDialog: Constructor resource unavailable"))),
              lines.end());
    // No setting read: an empty stored view would have become "Model".
    EXPECT_TRUE(frame->GetConfig().trackerView.empty());
    EXPECT_EQ(Views()->GetCount(), 0u) << "no view names appended";
    EXPECT_EQ(Angles()->GetToolTipText(), "");
    EXPECT_EQ(tracker->FindWindow("tracker_node")->GetToolTipText(), "") << "nothing after the lookup";
}

TEST_F(TrackerWindow, ZoomSetsTheEyeDistanceAndIsStored)
{
    Make();
    // HasOpenGL comes first so that the window is not even shown on a display that cannot draw the
    // view.
    if (!HasOpenGL() || !Show()) {
        GTEST_SKIP() << "no OpenGL view on this display";
    }
    // Moving the slider up brings the eye nearer. The middle is the geometric mean of the ends,
    // sqrt(2.3 * 30.0) = sqrt(69) = 8.3066, where a linear scale would give 16.15.
    const struct {
        int position;
        double eye;
    } cases[] = {{100, 2.3}, {0, 30.0}, {50, 8.306623862918}};
    for (const auto& each : cases) {
        MoveZoom(each.position);
        EXPECT_NEAR(tracker->GetGLPane()->GetLookAtEyeZ(), each.eye, 1e-9) << each.position;
        EXPECT_EQ(frame->GetConfig().trackerZoom, static_cast<unsigned>(each.position));
    }
}

TEST_F(TrackerWindow, UnknownViewNameIsLoggedAndChangesNothing)
{
    Make();
    // ChooseView sends just the event and leaves the control's own selection alone, so the
    // selection checked at the end does not come from the helper. A valid name goes first to give
    // the rejected one something to leave unchanged.
    ChooseView("Arm");
    ChooseView("Foo");
    Pump();
    const auto lines = frame->GetLogLines();
    EXPECT_NE(std::find(lines.begin(), lines.end(),
                        std::make_pair(LOGLEVEL_ERROR, wxString("Tracker: incorrect tracker view: Foo"))),
              lines.end());
    EXPECT_EQ(frame->GetConfig().trackerView, "Arm");
    EXPECT_EQ(Views()->GetStringSelection(), "Arm");
}

TEST_F(TrackerWindow, OrderButtonOnlyWithAllNodesOutsideTheBodyView)
{
    Make();
    Arrive(5, 5);
    Arrive(6, 6);
    Arrive(7, 7);
    // Entry 0 stands for all nodes and entry 1 for a single one. The last row repeats the first to
    // show that the button comes back after being hidden by either cause.
    const struct {
        const char* view;
        int node;
        bool shown;
    } cases[] = {{"Normal", 0, true}, {"Body", 0, false}, {"Normal", 1, false}, {"Normal", 0, true}};
    for (const auto& each : cases) {
        ChooseView(each.view);
        Choose(Nodes(), each.node);
        EXPECT_EQ(OrderButton()->IsShown(), each.shown) << each.view << " " << each.node;
    }
}

TEST_F(TrackerWindow, NodeChoiceFollowsTheMainWindowsNodes)
{
    Make();
    // The choice is not empty without nodes: All stays listed and selected, and node ID 0 means
    // all.
    EXPECT_EQ(NodeTexts(), std::vector<wxString>{"All"});
    EXPECT_EQ(Nodes()->GetSelection(), 0);
    EXPECT_EQ(tracker->GetNodeID(), 0u);

    Arrive(5, 5);
    Choose(Nodes(), 0);
    EXPECT_EQ(tracker->GetNodeID(), 5u) << "a single node is that node, not all";

    // Address 0 arrives after 5 yet is listed first, and its entry reads All. Entries and
    // GetNodeIDs run in parallel, so entry 2 is address 6.
    Arrive(0, 0, studio::test::kTrackerGatewayHardware);
    Arrive(6, 6);
    EXPECT_EQ(NodeTexts(), (std::vector<wxString>{"All", "5", "6"}));
    EXPECT_EQ(tracker->GetNodeIDs(), (std::vector<unsigned>{0, 5, 6}));
    Choose(Nodes(), 0);
    EXPECT_EQ(tracker->GetNodeID(), 0u);
    Choose(Nodes(), 2);
    EXPECT_EQ(tracker->GetNodeID(), 6u);
}

TEST_F(TrackerWindow, RemovingTheSelectedNodeLeavesTheViewsSelectionAlone)
{
    Make();
    if (!HasOpenGL() || !Show()) {
        GTEST_SKIP() << "no OpenGL view on this display";
    }
    Arrive(5, 5);
    Arrive(6, 6);
    // No gateway was announced, so the nodes themselves start at entry 0 and entry 1 is node 6.
    Choose(Nodes(), 1);
    ASSERT_EQ(tracker->GetGLPane()->GetSelectedNode(), 6u);
    // The library forgets a node before it reports it gone; a node it still
    // knew would be announced again when another window asks about it.
    library->deviceInfos.erase({L"COM1", 6});
    // The two flags are the reverse of those Arrive passes, which turns the announcement into a
    // removal.
    frame->UpdateNodeID("COM1", 6, true, false);
    Pump();
    EXPECT_EQ(NodeTexts(), std::vector<wxString>{"5"});
    // The list has dropped node 6, but the view keeps its old selection until the next choice is
    // made.
    EXPECT_EQ(tracker->GetGLPane()->GetSelectedNode(), 6u);
    Choose(Nodes(), 0);
    EXPECT_EQ(tracker->GetGLPane()->GetSelectedNode(), 5u);
}

// Starts each test with the tracker shown and its view made, because samples do not change the
// angle line while there is no view.
class TrackerAngles : public TrackerWindow {
protected:
    void SetUp() override
    {
        TrackerWindow::SetUp();
        // A skip in the base SetUp returns from that function alone, so it has to be checked again
        // before the window is made.
        if (IsSkipped()) {
            return;
        }
        Make();
        if (!HasOpenGL() || !Show()) {
            GTEST_SKIP() << "no OpenGL view on this display";
        }
    }
    wxString Text() const { return Angles()->GetLabel(); }
    bool Shown() const { return Angles()->IsShown(); }
};

TEST_F(TrackerAngles, SelectedNodeShowsItsAnglesOncePerUpdate)
{
    Arrive(0, 0, studio::test::kTrackerGatewayHardware);
    Arrive(5, 5);
    Arrive(6, 6);
    // The gateway holds entry 0, so entry 1 is node 5.
    Choose(Nodes(), 1);
    ASSERT_EQ(tracker->GetNodeID(), 5u);

    // Update permits one write of the angle line and the first matching sample uses it up; a
    // second sample before the next Update is dropped.
    tracker->Update();
    tracker->AddSample(5, AngledSample(1.5, -0.25, 90.0));
    EXPECT_TRUE(Shown());
    EXPECT_EQ(Text(), wxString::FromUTF8("roll: 1.50\xC2\xB0  pitch: -0.25\xC2\xB0  yaw: 90.00\xC2\xB0"));
    tracker->AddSample(5, AngledSample(3.0, 3.0, 3.0));
    EXPECT_EQ(Text(), wxString::FromUTF8("roll: 1.50\xC2\xB0  pitch: -0.25\xC2\xB0  yaw: 90.00\xC2\xB0"))
        << "at most once per update";
    // This Update permits a write again, so it is the node filter alone that keeps node 6's angles
    // out.
    tracker->Update();
    tracker->AddSample(6, AngledSample(7.0, 7.0, 7.0));
    EXPECT_EQ(Text(), wxString::FromUTF8("roll: 1.50\xC2\xB0  pitch: -0.25\xC2\xB0  yaw: 90.00\xC2\xB0"))
        << "another node's sample";
}

TEST_F(TrackerAngles, AllNodesShowTheFirstSampleOnlyWithTwoNodesListed)
{
    Arrive(5, 5);
    Arrive(6, 6);
    Choose(Nodes(), 0);
    tracker->Update();
    // Node 6 is listed second but reports first: with all nodes chosen, the line takes whichever
    // sample arrives first after Update.
    tracker->AddSample(6, AngledSample(2.0, 0.0, 0.0));
    EXPECT_TRUE(Shown());
    EXPECT_EQ(Text(), wxString::FromUTF8("roll: 2.00\xC2\xB0  pitch: 0.00\xC2\xB0  yaw: 0.00\xC2\xB0"));
    tracker->AddSample(5, AngledSample(4.0, 0.0, 0.0));
    EXPECT_EQ(Text(), wxString::FromUTF8("roll: 2.00\xC2\xB0  pitch: 0.00\xC2\xB0  yaw: 0.00\xC2\xB0"));

    // With a third node listed, one line of angles no longer shows under All, and the next sample
    // hides it.
    Arrive(7, 7);
    Choose(Nodes(), 0);
    tracker->Update();
    tracker->AddSample(5, AngledSample(4.0, 0.0, 0.0));
    EXPECT_FALSE(Shown()) << "three nodes listed";
}

TEST_F(TrackerAngles, OrientationOffInTheLibraryCountsAsAllNodes)
{
    Arrive(5, 5);
    Arrive(6, 6);
    // Three nodes are needed here: with two, the all-nodes case would still show the line, and the
    // switch to it could not be seen.
    Arrive(7, 7);
    Choose(Nodes(), 1);
    ASSERT_NE(tracker->GetNodeID(), 0u);
    // Node 6 stays chosen in the window; the library's switch alone makes its own sample count as
    // one among all.
    library->orientationEnabled = false;
    tracker->Update();
    tracker->AddSample(tracker->GetNodeID(), AngledSample(1.0, 1.0, 1.0));
    EXPECT_FALSE(Shown());
    EXPECT_TRUE(Text().empty());
}

TEST_F(TrackerAngles, SettingOffHidesTheLineWhateverElse)
{
    Arrive(5, 5);
    Choose(Nodes(), 0);
    tracker->Update();
    tracker->AddSample(5, AngledSample(1.0, 1.0, 1.0));
    ASSERT_TRUE(Shown());
    // The setting is changed without calling UpdateSettings, so the window has to read it afresh
    // during the update or the sample. The line was shown just before with the same node, which
    // leaves the setting as the one difference.
    frame->GetConfig().showTrackerAngles = false;
    tracker->Update();
    tracker->AddSample(5, AngledSample(2.0, 2.0, 2.0));
    EXPECT_FALSE(Shown());
}

}  // namespace
