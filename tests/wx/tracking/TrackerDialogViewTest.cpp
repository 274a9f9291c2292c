// The tracker window's 3-D view: made on the first show and, on Wayland,
// again after every hide; the pixel-format fallback and failure; the reset
// of the orientation estimate; the sort-or-hide dialog; the geometry.
#include <gtest/gtest.h>

#include <gmock/gmock.h>
#include <wx/display.h>
#include <wx/filename.h>
#include <wx/rearrangectrl.h>

#include "wx/support/BuildPaths.h"
#include "wx/tracking/TrackerDialogFixture.h"

// What the order dialog showed; named outside the anonymous namespace, as
// the specialised answer below that holds it is.
struct OrderDialogSeen {
    wxString title;
    // Labels from top to bottom as the dialog opened, taken before the answer moves anything.
    std::vector<wxString> items;
    int shown = 0;
};

// Answers the order dialog with the given order array (OK), or Cancel.
template <>
class wxExpectModal<wxRearrangeDialog> : public wxExpectModalBase<wxRearrangeDialog> {
public:
    // The answer uses the control's own notation: n is item n checked, ~n is item n unchecked, and
    // the position is the new place. {1, ~0} puts item 1 first and item 0 second, unchecked. The
    // record is not owned and has to outlive this object.
    wxExpectModal(std::vector<int> answer, int id, OrderDialogSeen* seen, wxString screenshot = wxString())
        : m_answer(std::move(answer)), m_id(id), m_seen(seen), m_screenshot(std::move(screenshot))
    {
    }

protected:
    // Runs in place of the dialog's modal loop. It is const, so what it saw goes out through the
    // pointer.
    int OnInvoked(wxRearrangeDialog* dialog) const override
    {
        wxRearrangeList* list = dialog->GetList();
        ++m_seen->shown;
        m_seen->title = dialog->GetTitle();
        m_seen->items.clear();
        for (unsigned item = 0; item < list->GetCount(); ++item) {
            m_seen->items.push_back(list->GetString(item));
        }
        // The dialog is not on screen at this point, so it is shown for the picture and hidden
        // again before the answer is given.
        if (!m_screenshot.empty()) {
            dialog->Show();
            studio::test::RunPending();
            studio::test::SaveScreenshot(dialog, m_screenshot);
            dialog->Hide();
        }
        // Cancel leaves before the list is touched, so the given order has no effect in that case.
        if (m_id != wxID_OK) {
            return m_id;
        }
        // Moves the items into the wanted order, then sets the checks.
        for (std::size_t position = 0; position < m_answer.size(); ++position) {
            // An unchecked entry is stored as its complement, so ~ gives the item back: -1 is item
            // 0, -2 is item 1. Plain negation could not mark item 0.
            const int wanted = m_answer[position] < 0 ? ~m_answer[position] : m_answer[position];
            const wxArrayInt& current = list->GetCurrentOrder();
            // Places before this position are already settled, so the search starts here.
            std::size_t at = position;
            while (at < current.size() && (current[at] < 0 ? ~current[at] : current[at]) != wanted) {
                ++at;
            }
            list->SetSelection(static_cast<int>(at));
            // Each move lifts the selected item by one place and the selection goes with it. For
            // {1, ~0}, item 1 is found at place 1 and moves up once, which leaves item 0 at place
            // 1 where it belongs.
            for (; at > position; --at) {
                list->MoveCurrentUp();
            }
        }
        // Check works by position, so it waits until the items have reached their final places.
        for (std::size_t position = 0; position < m_answer.size(); ++position) {
            list->Check(static_cast<unsigned>(position), m_answer[position] >= 0);
        }
        return wxID_OK;
    }

private:
    std::vector<int> m_answer;
    int m_id;
    OrderDialogSeen* m_seen;
    wxString m_screenshot;
};

namespace {

using testing::ElementsAre;
using studio::test::TrackerWindow;

// Skips without OpenGL but leaves making the tracker to each test, so that settings and the
// pixel-format check can be changed beforehand.
class TrackerView : public TrackerWindow {
protected:
    void SetUp() override
    {
        TrackerWindow::SetUp();
        if (!IsSkipped() && !HasOpenGL()) {
            GTEST_SKIP() << "no OpenGL on this display";
        }
    }
    void TearDown() override
    {
        // The replaced check belongs to the dialog class, not to one window, so it would carry
        // over into later tests if it were not put back here.
        if (replacedPixelFormat) {
            TrackerDialog::SetPixelFormatTest(previousPixelFormat);
        }
        TrackerWindow::TearDown();
    }
    // A test may call this more than once. The second call gets the test's own first check back as
    // the replaced one, and the flag keeps that from overwriting the toolkit's.
    void CheckPixelFormats(std::function<bool(const wxGLAttributes&)> test)
    {
        TrackerDialog::PixelFormatTest replaced = TrackerDialog::SetPixelFormatTest(std::move(test));
        // The toolkit's own check comes back at the end, not a test's.
        if (!replacedPixelFormat) {
            previousPixelFormat = std::move(replaced);
            replacedPixelFormat = true;
        }
    }
    void GetOrder(std::vector<unsigned>& order, std::vector<bool>& hidden)
    {
        std::vector<wxString> labels;
        tracker->GetGLPane()->GetNodeOrder(order, hidden, labels);
    }

    TrackerDialog::PixelFormatTest previousPixelFormat;
    // Tells whether previousPixelFormat holds a check to put back; until then its value means
    // nothing.
    bool replacedPixelFormat = false;
};

TEST_F(TrackerView, FirstShowMakesTheViewAndBringsItUpToDate)
{
    settings.showTrackerCustomObj = true;
    settings.trackerObjName = "/tmp/t/m.obj";
    Make();
    Arrive(5, 5);
    Arrive(6, 6);
    EXPECT_EQ(tracker->GetGLPane(), nullptr);
    // Both calls come before the view exists and have to cope with its absence.
    tracker->Update();
    tracker->AddSample(5, AngledSample(1.0, 2.0, 3.0));
    EXPECT_TRUE(Angles()->GetLabel().empty()) << "no view, no change";

    ASSERT_TRUE(Show());
    BasicGLPane* view = tracker->GetGLPane();
    // Zoom 50 from the fixture was stored before there was a view, so the new view has to take it
    // over: sqrt(2.3 * 30.0) = 8.3066. The nodes and the object file reach it in the same way.
    EXPECT_NEAR(view->GetLookAtEyeZ(), 8.306623862918, 1e-9);
    ASSERT_NE(view->FindNodeRecord(5), nullptr);
    EXPECT_EQ(view->FindNodeRecord(5)->label, "5");
    ASSERT_NE(view->FindNodeRecord(6), nullptr);
    EXPECT_EQ(view->GetObjectFile(), "/tmp/t/m.obj");

    frame->GetConfig().showTrackerCustomObj = false;
    tracker->UpdateSettings();
    EXPECT_EQ(view->GetObjectFile(), "");
}

TEST_F(TrackerView, OnWaylandAHideDestroysTheViewAndTheNextShowMakesItAgain)
{
    Make();
    Arrive(5, 5);
    for (const bool onWayland : {false, true}) {
        SCOPED_TRACE(onWayland ? "Wayland" : "X11");
        // The tracker's Wayland test reads this member when it is called, so one dialog can go
        // through both cases.
        wayland = onWayland;
        ASSERT_TRUE(Show());
        BasicGLPane* first = tracker->GetGLPane();
        tracker->Hide();
        Pump();
        // The old pointer is compared only where the view survives. After a destroy, a new view
        // could get the same address, so the Wayland case checks for null between the shows
        // instead.
        if (onWayland) {
            EXPECT_EQ(tracker->GetGLPane(), nullptr);
            ASSERT_TRUE(Show());
            ASSERT_NE(tracker->GetGLPane(), nullptr);
            EXPECT_NE(tracker->GetGLPane()->FindNodeRecord(5), nullptr) << "nodes sent again";
        } else {
            EXPECT_EQ(tracker->GetGLPane(), first);
        }
        // Each round has to end hidden, or the next Show would not be a change from hidden to
        // shown.
        tracker->Hide();
        Pump();
    }
}

TEST_F(TrackerView, PixelFormatFallbackAndFailure)
{
    wxGLAttributes fallback;
    fallback.PlatformDefaults().RGBA().DoubleBuffer().Depth(16).EndList();
    // The test really creates a view with this format further down, so the display has to support
    // it.
    if (!wxGLCanvas::IsDisplaySupported(fallback)) {
        GTEST_SKIP() << "the display lacks the fallback pixel format";
    }
    std::vector<bool> fallbackAsked;
    // Compares two attribute lists that end in 0. Inequality is tested first, so a 0 that matches
    // ends both lists at once and a shorter list is not read past its end.
    const auto isFallback = [&fallback](const wxGLAttributes& attributes) {
        const int* mine = attributes.GetGLAttrs();
        const int* theirs = fallback.GetGLAttrs();
        for (int index = 0;; ++index) {
            if (mine[index] != theirs[index]) {
                return false;
            }
            if (mine[index] == 0) {
                return true;
            }
        }
    };
    // Refuses every format but the fallback and notes each question. The expected false, true
    // means that the preferred format was asked first and the fallback second, with no further
    // attempts.
    CheckPixelFormats([&](const wxGLAttributes& attributes) {
        fallbackAsked.push_back(isFallback(attributes));
        return fallbackAsked.back();
    });
    Make();
    ASSERT_TRUE(Show());
    EXPECT_THAT(fallbackAsked, ElementsAre(false, true));
    tracker->Hide();
    // The tracker already has its view, so a new one is made to go through the format choice
    // again.
    frame->GetTrackerDialog(false).reset();

    CheckPixelFormats([](const wxGLAttributes&) { return false; });
    tracker = frame->GetTrackerDialog(true).get();
    EXPECT_FALSE(Show());
    Pump();
    const auto lines = frame->GetLogLines();
    EXPECT_NE(std::find(lines.begin(), lines.end(),
                        std::make_pair(LOGLEVEL_ERROR, wxString("Unable to create OpenGL context for tracker."))),
              lines.end());
    // From here on the tracker has no view. Zoom must still be stored and nodes still listed, and
    // the last two calls pass if they do not crash.
    MoveZoom(30);
    EXPECT_EQ(frame->GetConfig().trackerZoom, 30u);
    Arrive(5, 5);
    EXPECT_EQ(NodeTexts(), std::vector<wxString>{"5"});
    tracker->Update();
    tracker->AddSample(5, AngledSample(1.0, 2.0, 3.0));
}

TEST_F(TrackerView, ResetRestartsEveryNodeInDrawingOrder)
{
    Make();
    Arrive(5, 5);
    Arrive(6, 6);
    ASSERT_TRUE(Show());
    tracker->AddSample(5, AngledSample(0, 0, 0));
    tracker->AddSample(6, AngledSample(0, 0, 0));
    // Drops the calls recorded during setup, so what is collected below comes from the button.
    library->calls.clear();
    studio::test::PressButton(tracker, "tracker_button_reset");
    std::vector<wxString> resets;
    for (const wxString& call : library->calls) {
        if (call.StartsWith("OrientationUpdate(")) {
            resets.push_back(call);
        }
    }
    EXPECT_THAT(resets, ElementsAre("OrientationUpdate(\"COM1\", 5)", "OrientationUpdate(\"COM1\", 6)"));
}

TEST_F(TrackerView, OrderDialogSortsAndHidesNodes)
{
    Make();
    Arrive(5, 5);
    Arrive(6, 6);
    ASSERT_TRUE(Show());
    ChooseView("Normal");
    tracker->AddSample(5, AngledSample(0, 0, 0));
    tracker->AddSample(6, AngledSample(0, 0, 0));
    // The tracker with two nodes, as a person sees it.
    tracker->GetGLPane()->SetKeepFramePixels(true);
    // The count is taken before Update, so the wait ends on a frame painted afterwards. The
    // picture is a by-product: if no frame comes within 20 seconds, the test goes on without it.
    const unsigned painted = tracker->GetGLPane()->GetPaintCount();
    tracker->Update();
    if (studio::test::PumpUntil([&] { return tracker->GetGLPane()->GetPaintCount() > painted; },
                                std::chrono::seconds(20))) {
        const wxString folder = wxString(studio::test::StudioBuildDir()) + "/screenshots";
        wxFileName::Mkdir(folder, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
        if (wxImage::FindHandler(wxBITMAP_TYPE_PNG) == nullptr) {
            // The image library takes ownership of the handler, so it is not deleted here; the
            // test above keeps it from being added twice.
            wxImage::AddHandler(new wxPNGHandler);
        }
        tracker->GetGLPane()->GetFramePixels().SaveFile(folder + "/tracker_normal_two_nodes.png", wxBITMAP_TYPE_PNG);
    }

    OrderDialogSeen seen;
    {
        studio::test::ModalAnswers answers;
        // Item 1 is node 6 and goes first, checked; item 0 is node 5 and goes second, unchecked.
        // That gives the order 6, 5 and the hidden flags false, true.
        answers.Expect(wxExpectModal<wxRearrangeDialog>({1, ~0}, wxID_OK, &seen, "tracker_order_dialog"));
        studio::test::PressButton(tracker, "tracker_button_order");
    }
    EXPECT_EQ(seen.title, "Sort or hide nodes");
    EXPECT_THAT(seen.items, ElementsAre("5", "6"));
    std::vector<unsigned> order;
    std::vector<bool> hidden;
    GetOrder(order, hidden);
    EXPECT_THAT(order, ElementsAre(6u, 5u));
    EXPECT_THAT(hidden, ElementsAre(false, true));
}

TEST_F(TrackerView, OrderDialogMapsItemsByPositionWhenLabelsRepeat)
{
    Make();
    // Two addresses share node number 5, so both items read 5. Mapping the answer back by label
    // could not tell 10 from 11.
    Arrive(10, 5);
    Arrive(11, 5);
    ASSERT_TRUE(Show());
    tracker->AddSample(10, AngledSample(0, 0, 0));
    tracker->AddSample(11, AngledSample(0, 0, 0));
    const struct {
        int id;
        // Cancel comes first because it must leave 10, 11 in place for the OK round, which then
        // swaps them. Both rounds carry the same answer {1, 0}.
        std::vector<unsigned> order;
    } cases[] = {{wxID_CANCEL, {10, 11}}, {wxID_OK, {11, 10}}};
    for (const auto& each : cases) {
        OrderDialogSeen seen;
        {
            studio::test::ModalAnswers answers;
            answers.Expect(wxExpectModal<wxRearrangeDialog>({1, 0}, each.id, &seen));
            studio::test::PressButton(tracker, "tracker_button_order");
        }
        EXPECT_THAT(seen.items, ElementsAre("5", "5"));
        std::vector<unsigned> order;
        std::vector<bool> hidden;
        GetOrder(order, hidden);
        EXPECT_EQ(order, each.order) << each.id;
        EXPECT_THAT(hidden, ElementsAre(false, false)) << each.id;
    }
}

TEST_F(TrackerWindow, OversizedWindowTakesTheDisplaysClientArea)
{
    settings.trackerWidth = 4000;
    settings.trackerHeight = 3000;
    Make();
    const int display = wxDisplay::GetFromWindow(tracker);
    // A window that is not shown may belong to no display, in which case the first one is used.
    // The whole rectangle is compared, so the window has to move to the area's corner as well as
    // shrink.
    const wxRect area = wxDisplay(static_cast<unsigned>(display == wxNOT_FOUND ? 0 : display)).GetClientArea();
    EXPECT_EQ(tracker->GetRect(), area);
}

TEST_F(TrackerWindow, ClosingStoresTheGeometryAndOnlyHides)
{
    Make();
    Arrive(0, 0, studio::test::kTrackerGatewayHardware);
    Arrive(5, 5);
    Arrive(6, 6);
    tracker->Show(true);
    Pump();
    ChooseView("Arm");
    Choose(Nodes(), 2);
    tracker->SetSize(tracker->FromDIP(wxSize(420, 330)));
    // Zeroed so that the sizes checked below can only have been stored by the closing.
    frame->GetConfig().trackerWidth = 0;
    frame->GetConfig().trackerHeight = 0;
    studio::test::PressButton(tracker, "tracker_button_close");
    Pump();
    EXPECT_FALSE(tracker->IsShown());
    EXPECT_EQ(frame->GetTrackerDialog(false).get(), tracker) << "kept, not destroyed";
    const TavorinStudioConfig& stored = frame->GetConfig();
    // The size is stored in display-independent pixels and the position as the window reports it,
    // so only the size is converted.
    EXPECT_EQ(wxSize(stored.trackerWidth, stored.trackerHeight), TavorinStudio::myToDIP(tracker, tracker->GetSize()));
    EXPECT_EQ(wxPoint(stored.trackerX, stored.trackerY), tracker->GetPosition());
    // The hidden window keeps its view, node and list, so showing it again continues where the
    // user left off.
    EXPECT_EQ(Views()->GetStringSelection(), "Arm");
    EXPECT_EQ(tracker->GetNodeID(), 6u);
    EXPECT_EQ(NodeTexts(), (std::vector<wxString>{"All", "5", "6"}));
}

}  // namespace
