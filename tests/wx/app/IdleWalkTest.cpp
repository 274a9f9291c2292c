// The program's idle pass: windows nobody sees are left out with all they
// hold, what is shown gets its idle work, and idle events reach only the
// windows that ask for them.
#include <gtest/gtest.h>

#include <wx/dialog.h>
#include <wx/event.h>
#include <wx/frame.h>
#include <wx/notebook.h>
#include <wx/panel.h>

#include "wx/app/IdleWalk.h"

namespace {

// Counts the toolkit's idle work and, when it asks for them, idle events;
// it may ask for more idle time.
class CountingWindow : public wxWindow {
public:
    CountingWindow(wxWindow* parent, bool wantsEvents) : wxWindow(parent, wxID_ANY)
    {
        // Windows created without this flag must still get the internal pass but no idle event.
        if (wantsEvents) {
            SetExtraStyle(GetExtraStyle() | wxWS_EX_PROCESS_IDLE);
        }
        // Bound even when the window does not ask, so that an event wrongly sent to it is counted.
        Bind(wxEVT_IDLE, [this](wxIdleEvent& event) {
            ++events;
            if (askMore) {
                event.RequestMore();
            }
        });
    }
    void OnInternalIdle() override
    {
        ++passes;
        // The toolkit does its own idle work for the window here; the override only adds the
        // count.
        wxWindow::OnInternalIdle();
    }
    int passes = 0;
    int events = 0;
    bool askMore = false;
};

// The two counters of one window, read together at one moment.
struct Counts {
    int passes;
    int events;
};

// Builds one window for each case of the walk: shown, shown without asking for events, in a hidden
// panel, on a selected and an unselected page, and in a child dialog.
class IdleWalk : public ::testing::Test {
protected:
    void SetUp() override
    {
        frame = new wxFrame(nullptr, wxID_ANY, "idle");
        auto* shownPanel = new wxPanel(frame);
        shown = new CountingWindow(shownPanel, true);
        quiet = new CountingWindow(shownPanel, false);
        hiddenPanel = new wxPanel(frame);
        hidden = new CountingWindow(hiddenPanel, true);
        // Hides the panel, not the counting window in it, whose own shown flag stays set. The walk
        // must stop at the panel.
        hiddenPanel->Hide();
        auto* book = new wxNotebook(frame, wxID_ANY);
        firstPage = new CountingWindow(book, true);
        secondPage = new CountingWindow(book, true);
        book->AddPage(firstPage, "first", true);
        book->AddPage(secondPage, "second", false);
        notebook = book;
        // A child of the frame and yet a top-level window; shown below, so it is not left out for
        // being hidden.
        dialog = new wxDialog(frame, wxID_ANY, "dialog");
        inDialog = new CountingWindow(dialog, true);
        frame->Show();
        dialog->Show();
    }
    // Takes all the windows made above along, so no test deletes them.
    void TearDown() override { frame->Destroy(); }

    static Counts Of(const CountingWindow* window) { return {window->passes, window->events}; }
    bool Pass()
    {
        // A fresh event each time, so a request for more time from an earlier pass cannot carry
        // over.
        wxIdleEvent event;
        return studio::SendIdleToShown(*frame, event);
    }

    wxFrame* frame = nullptr;
    CountingWindow* shown = nullptr;
    CountingWindow* quiet = nullptr;
    wxPanel* hiddenPanel = nullptr;
    CountingWindow* hidden = nullptr;
    wxNotebook* notebook = nullptr;
    CountingWindow* firstPage = nullptr;
    CountingWindow* secondPage = nullptr;
    wxDialog* dialog = nullptr;
    CountingWindow* inDialog = nullptr;
};

TEST_F(IdleWalk, OnlyWhatIsShownIsWalkedAndOnlyWindowsThatAskGetEvents)
{
    // Nobody asks for more idle time yet, so the walk must report none.
    EXPECT_FALSE(Pass());
    struct Case {
        const char* what;
        const CountingWindow* window;
        int passes;
        int events;
    };
    const Case cases[] = {
        {"shown, asks for events", shown, 1, 1},
        {"shown, does not ask", quiet, 1, 0},
        {"in a hidden panel", hidden, 0, 0},
        {"the selected page", firstPage, 1, 1},
        {"a page not selected", secondPage, 0, 0},
        {"in a child dialog, which has a turn of its own", inDialog, 0, 0},
    };
    // All counts are those after exactly one pass.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Of(c.window).passes, c.passes);
        EXPECT_EQ(Of(c.window).events, c.events);
    }

    // Shown or selected, they get their turn at the next pass.
    hiddenPanel->Show();
    // Shows the second page and hides the first, so at the next pass the two change roles.
    notebook->SetSelection(1);
    Pass();
    EXPECT_EQ(Of(hidden).passes, 1);
    EXPECT_EQ(Of(hidden).events, 1);
    EXPECT_EQ(Of(secondPage).passes, 1);
    // Still at the 1 of the first pass, while the window that stayed shown has reached 2.
    EXPECT_EQ(Of(firstPage).passes, 1) << "no longer selected";
    EXPECT_EQ(Of(shown).passes, 2);
}

TEST_F(IdleWalk, AWindowAskingForMoreIdleTimeIsHeardFromAnyDepth)
{
    EXPECT_FALSE(Pass());
    // Set while the page is hidden, so the next pass must not hear it; the same flag counts as
    // soon as the page is selected.
    secondPage->askMore = true;
    EXPECT_FALSE(Pass()) << "not while its page is not selected";
    notebook->SetSelection(1);
    EXPECT_TRUE(Pass());
    secondPage->askMore = false;
    // The second asking window sits in a plain panel, so the answer does not depend on the
    // notebook.
    shown->askMore = true;
    EXPECT_TRUE(Pass());
    shown->askMore = false;
    EXPECT_FALSE(Pass());
}

}  // namespace
