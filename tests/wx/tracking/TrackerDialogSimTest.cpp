// The tracker window fed by the main window's own timer from two motion
// nodes behind the simulated gateway, with the library estimating their
// orientation: the view draws, and the angle line shows, the newest sample
// the library handed out.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include <wx/choice.h>
#include <wx/stattext.h>

#include "dll/TavorinAPI.h"
#include "wx/controls/GlPane.h"
#include "wx/support/MotionNodesSim.h"
#include "wx/tracking/TrackerDialog.h"

namespace {

using studio::test::PumpUntil;

class TrackerOnSim : public studio::test::MotionNodesOnSim {
protected:
    void SetUp() override
    {
        // Mesa's software renderer, as the other tracker tests use it.
        setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
        settings.showTrackerAngles = true;
        settings.trackerWidth = 500;
        settings.trackerHeight = 400;
        MotionNodesOnSim::SetUp();
    }
    void TearDown() override
    {
        if (frame != nullptr) {
            // The estimation is the process's: later tests start without it.
            tavorin::OrientationEnable(false);
        }
        MotionNodesOnSim::TearDown();
    }
    static void Choose(wxChoice& choice, int entry)
    {
        choice.SetSelection(entry);
        wxCommandEvent event(wxEVT_CHOICE, choice.GetId());
        event.SetEventObject(&choice);
        event.SetInt(entry);
        event.SetString(choice.GetString(static_cast<unsigned>(entry)));
        choice.ProcessWindowEvent(event);
    }
};

TEST_F(TrackerOnSim, TheViewAndTheAngleLineShowTheNewestSampleOfTheChosenNode)
{
    GetGuiLibrary().OrientationEnable(true);
    OpenAndSelect();
    if (HasFatalFailure()) {
        return;
    }
    TrackerDialog* tracker = frame->GetTrackerDialog(true).get();
    ASSERT_NE(tracker, nullptr);
    tracker->Show(true);
    Pump();
    if (tracker->GetGLPane() == nullptr) {
        GTEST_SKIP() << "the display offers no OpenGL view";
    }
    auto* nodes = dynamic_cast<wxChoice*>(tracker->FindWindow("tracker_node"));
    auto* angles = dynamic_cast<wxStaticText*>(tracker->FindWindow("tracker_angles"));
    ASSERT_NE(nodes, nullptr);
    ASSERT_NE(angles, nullptr);
    // By position: the entry's label depends on how far the node's identity has come.
    const std::vector<unsigned>& listed = tracker->GetNodeIDs();
    ASSERT_TRUE(PumpUntil([&] { return std::count(listed.begin(), listed.end(), 5u) == 1; }));
    Choose(*nodes, static_cast<int>(std::find(listed.begin(), listed.end(), 5u) - listed.begin()));
    ASSERT_EQ(tracker->GetNodeID(), 5u);

    // A node update clears the angle line until the next sample: the node
    // list may still change while identities arrive, so the nodes stream
    // until a plot update has written the line.
    unsigned frames = 0;
    while (frames < 10 || (angles->GetLabel().empty() && frames < 500)) {
        device->Step(1);
        ++frames;
        ASSERT_TRUE(PollUntilDelivered(frames * kFrameSize)) << Delivered(5) << " and " << Delivered(6);
    }
    // The plot update that handed out the last samples gave the window the
    // newest of them, before its Update.
    const tavorin::Sample& newest = recording->returnedSamples.at(5).back();
    ASSERT_TRUE(newest.orientationValid);
    ASSERT_TRUE(newest.eulerValid);
    const NodeDrawInfo* record = tracker->GetGLPane()->FindNodeRecord(5);
    ASSERT_NE(record, nullptr);
    EXPECT_TRUE(record->hasOrientation);
    EXPECT_EQ(record->orientation.w, newest.orientation.w);
    EXPECT_EQ(record->orientation.x, newest.orientation.x);
    EXPECT_EQ(record->orientation.y, newest.orientation.y);
    EXPECT_EQ(record->orientation.z, newest.orientation.z);
    EXPECT_EQ(angles->GetLabel(), wxString::Format(wxString::FromUTF8("roll: %.2f\xC2\xB0  pitch: %.2f\xC2\xB0  "
                                                                      "yaw: %.2f\xC2\xB0"),
                                                   newest.euler[0], newest.euler[1], newest.euler[2]));
}

}  // namespace
