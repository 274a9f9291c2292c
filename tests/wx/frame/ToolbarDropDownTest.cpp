// The menus under the main toolbar's drop-down arrows: which menu opens
// where, what is refreshed first, and one real pop-up closed with Escape.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <wx/aui/auibar.h>
#include <wx/dcmemory.h>
#include <wx/dcscreen.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

#include "wx/devices/ConnectionDialog.h"
#include "wx/devices/ConnectionWatcher.h"
#include "wx/support/BuildPaths.h"
#include "wx/support/DialogTestKit.h"
#include "wx/support/MainFrameFixture.h"
#include "wx/support/MainToolbarKit.h"

namespace {

using studio::test::JournalEntries;
using studio::test::ScriptedMainFrame;
using studio::test::UserModeOptions;
using ToolbarDropDownLines = std::vector<std::string>;

class ToolbarDropDown : public ScriptedMainFrame {
protected:
    // The watcher hears of one added port and turns to watching.
    void WatchFirstChange()
    {
        // The assertion below leaves only this helper when it fails; the calling test carries on
        // with a watcher that is not watching.
        deviceEvents.Hand("add", "/dev/ttyUSB0");
        ASSERT_TRUE(studio::test::PumpUntil([this] { return frame->GetConnectionWatcher(false)->IsWatching(); }));
    }
    void Start()
    {
        // Settings are filled in before the frame is made from them. The IO buttons are turned on
        // because the arrow test asks for the rectangles of both output tools.
        settings.toolbarBitmapSize = 32;
        settings.toolbarShowIOButtons = true;
        MakeFrame();
        frame->SetOptions(UserModeOptions(0));
    }
};

TEST_F(ToolbarDropDown, EachArrowOpensItsToolsMenuBelowTheTool)
{
    Start();
    using DropDown = TavorinStudio::DropDown;
    // The menu is compared by pointer with the frame's own, so PrepareDropDown has to hand out the
    // existing menu and not a copy.
    const std::pair<unsigned, DropDown> menus[] = {
        {TOOL_RECORD, DropDown::Logging},        {TOOL_SHOW, DropDown::ShowNodes},
        {TOOL_OUTPUT_HIGH, DropDown::OutputHigh}, {TOOL_OUTPUT_LOW, DropDown::OutputLow},
        {TOOL_CONNECT, DropDown::Connect},       {TOOL_LAYOUT, DropDown::Layout},
    };
    for (const auto& [key, which] : menus) {
        const int id = frame->GetToolId(key);
        const TavorinStudio::DropDownPlace place = frame->PrepareDropDown(id);
        EXPECT_EQ(place.menu, frame->GetDropDownMenu(which)) << key;
        const wxRect tool = frame->GetToolbar()->GetToolRect(id);
        // The menu starts on the tool's last pixel row, not below it: a tool with top 2 and height
        // 40 gives y = 41.
        EXPECT_EQ(place.position, wxPoint(tool.GetLeft(), tool.GetTop() + tool.GetHeight() - 1)) << key;
    }
    // Tools without a drop-down, and an id that belongs to no tool, give a null menu.
    for (const unsigned key : {TOOL_CLEAR, TOOL_PAUSE, TOOL_ZOOM_IN}) {
        EXPECT_EQ(frame->PrepareDropDown(frame->GetToolId(key)).menu, nullptr) << key;
    }
    EXPECT_EQ(frame->PrepareDropDown(wxID_NONE).menu, nullptr);
}

TEST_F(ToolbarDropDown, ConnectArrowListsThePortsUnlessTheyAreWatched)
{
    Start();
    const int connect = frame->GetToolId(TOOL_CONNECT);
    // Making the frame may have left entries in the journal, and the comparison below wants
    // exactly one.
    CallJournal::Get().Clear();
    frame->PrepareDropDown(connect);
    EXPECT_EQ(JournalEntries(), ToolbarDropDownLines{"ConnectionDialog::UpdateSerialPorts(false)"});

    // Once the watcher is watching, the arrow must not list the ports again, so the cleared
    // journal stays empty.
    WatchFirstChange();
    CallJournal::Get().Clear();
    frame->PrepareDropDown(connect);
    EXPECT_TRUE(JournalEntries().empty());
}

TEST_F(ToolbarDropDown, EmptyLayoutMenuMakesTheWizardFirst)
{
    Start();
    ASSERT_EQ(frame->GetLayoutWizard(false), nullptr);
    frame->PrepareDropDown(frame->GetToolId(TOOL_LAYOUT));
    EXPECT_NE(frame->GetLayoutWizard(false), nullptr);

    // The wizard made above has to go first, or the last check could not tell an old wizard from a
    // new one. The appended entry then makes the menu non-empty, which is what keeps the wizard
    // from being made.
    frame->GetLayoutWizard(false).reset();
    frame->GetDropDownMenu(TavorinStudio::DropDown::Layout)->Append(wxID_ANY, "Default");
    frame->PrepareDropDown(frame->GetToolId(TOOL_LAYOUT));
    EXPECT_EQ(frame->GetLayoutWizard(false), nullptr);
}

// Presses Escape once the menu is open, after the screen was taken.
class MenuCloser : public wxTimer {
public:
    explicit MenuCloser(wxWindow* window) : m_window(window)
    {
        m_window->Bind(wxEVT_MENU_OPEN, &MenuCloser::OnOpen, this);
        m_window->Bind(wxEVT_MENU_CLOSE, &MenuCloser::OnClose, this);
    }
    // The frame outlives this object, so the handlers must be unbound with the same arguments, or
    // a later menu event would call into a destroyed closer.
    ~MenuCloser() override
    {
        Stop();
        m_window->Unbind(wxEVT_MENU_OPEN, &MenuCloser::OnOpen, this);
        m_window->Unbind(wxEVT_MENU_CLOSE, &MenuCloser::OnClose, this);
    }

    int openings = 0;
    wxBitmap screen;

private:
    void OnOpen(wxMenuEvent& event)
    {
        ++openings;
        m_open = true;
        // Again now and then until the menu is gone: a first key may come
        // before the menu holds the keyboard.
        Start(100);
        // Skipping passes the event on, so the window's other menu handlers still run.
        event.Skip();
    }
    void OnClose(wxMenuEvent& event)
    {
        m_open = false;
        Stop();
        event.Skip();
    }
    void Notify() override
    {
        if (!m_open) {
            return;
        }
        // Taken on the first tick only, before the first Escape, so the picture shows the open
        // menu. Later ticks just press the key again.
        if (!screen.IsOk()) {
            // The screen DC counts from the screen's origin, so the window's screen position
            // serves as the source offset and the picture covers the window's area alone.
            const wxRect area = m_window->GetScreenRect();
            screen.Create(area.GetSize());
            wxScreenDC from;
            wxMemoryDC to(screen);
            to.Blit(0, 0, area.GetWidth(), area.GetHeight(), &from, area.GetX(), area.GetY());
        }
        wxUIActionSimulator().Char(WXK_ESCAPE);
    }

    // Not owned. It has to stay alive until the destructor has unbound the handlers.
    wxWindow* m_window;
    bool m_open = false;
};

TEST_F(ToolbarDropDown, ArrowClickPopsTheMenuUpAndEscapeClosesIt)
{
    studio::test::ProgramImages images;
    settings.portStates["/dev/ttyUSB1"] = PORT_OPEN;
    library->serialPorts = {{L"/dev/ttyUSB0", L"Gateway 7"}, {L"/dev/ttyUSB1", L"Node 12"}, {L"/dev/ttyS0", L""}};
    Start();
    // A watched port list is not refreshed by the arrow, as the connect test shows, so the dialog
    // is filled by hand below.
    WatchFirstChange();
    frame->GetConnectionDialog(false)->Initialize();
    frame->GetConnectionDialog(false)->UpdateSerialPorts(false);
    frame->SetSize(800, 500);
    frame->Show();
    // The pop-up and the screen copy both need a window that is really on the screen.
    ASSERT_TRUE(studio::test::PumpUntil([this] { return frame->IsShownOnScreen(); }));
    studio::test::RunPending();

    // A click beside the arrow is the tool's own.
    const int connect = frame->GetToolId(TOOL_CONNECT);
    wxAuiToolBarEvent beside(wxEVT_AUITOOLBAR_TOOL_DROPDOWN, connect);
    beside.SetEventObject(frame->GetToolbar());
    beside.SetDropDownClicked(false);
    frame->GetToolbar()->ProcessWindowEvent(beside);
    // A skipped event means that the frame opened no menu and left the click to the tool's normal
    // handling.
    EXPECT_TRUE(beside.GetSkipped());

    // Must exist before the arrow event is sent: that call does not return until the menu is
    // closed, and the timer runs inside it.
    MenuCloser closer(frame);
    wxAuiToolBarEvent arrow(wxEVT_AUITOOLBAR_TOOL_DROPDOWN, connect);
    arrow.SetEventObject(frame->GetToolbar());
    arrow.SetDropDownClicked(true);
    frame->GetToolbar()->ProcessWindowEvent(arrow);
    EXPECT_EQ(closer.openings, 1) << "the pop-up returned only once closed";
    // The picture is a by-product, not a condition of the test, and is missing if the menu closed
    // before the first tick.
    if (closer.screen.IsOk()) {
        const wxString folder = wxString(studio::test::StudioBuildDir()) + "/screenshots";
        wxFileName::Mkdir(folder, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
        closer.screen.SaveFile(folder + "/main-window-connect-menu.png", wxBITMAP_TYPE_PNG);
    }
}

}  // namespace
