// The main window's toolbars and drop-down menus on the scripted library:
// the tools and their ids, docking by icon size, full screen, and the
// state-dependent tools as the real toolbar shows them.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <wx/aui/auibar.h>
#include <wx/aui/framemanager.h>
#include <wx/dcmemory.h>
#include <wx/menu.h>
#include <wx/settings.h>
#include <wx/xrc/xmlres.h>

#include "wx/app/MyToolBarArtProvider.h"
#include "wx/files/ReplayDialog.h"
#include "wx/support/MainFrameFixture.h"
#include "wx/support/MainToolbarKit.h"
#include "wx/transfers/LoggingDialog.h"
#include "support/TempDir.h"
#include "wx/support/ReplayWindowKit.h"

namespace {

using studio::test::MenuLabels;
using studio::test::ScriptedMainFrame;
using studio::test::PressReplayStart;
using studio::test::StartReplay;
using studio::test::ToolKeys;
using studio::test::UserModeOptions;
using Keys = std::vector<std::string>;

// Reads the toolbar through the frame's own tool keys. The keys are fixed while the ids are given
// out at run time, so the tests go from key to id and then to the tool.
class MainToolbar : public ScriptedMainFrame {
protected:
    // The frame is made first and gets its user mode through the options afterwards. Settings that
    // shape the toolbar must be in place before this call.
    TavorinStudio* Start(int mode)
    {
        MakeFrame();
        frame->SetOptions(UserModeOptions(mode));
        return frame;
    }
    // Looks on the current toolbar each time, so it stays right after a rebuild. The result is
    // null when the tool is not there.
    wxAuiToolBarItem* Tool(unsigned key) { return frame->GetToolbar()->FindTool(frame->GetToolId(key)); }
    std::map<unsigned, int> ToolIds() const
    {
        std::map<unsigned, int> ids;
        // Keys without an id are left out, so the size of the map is the number of tools that have
        // been given one.
        for (unsigned key = 0; key <= TOOL_OUTPUT_LOW; ++key) {
            if (frame->GetToolId(key) != wxID_NONE) {
                ids[key] = frame->GetToolId(key);
            }
        }
        return ids;
    }
    // Stands in for a click in the View menu. The int of the event carries the check state, as it
    // does for a real check or radio item.
    void ChooseViewItem(const char* name, bool checked = true)
    {
        wxCommandEvent event(wxEVT_MENU, XRCID(name));
        event.SetInt(checked ? 1 : 0);
        frame->ProcessWindowEvent(event);
    }
    // For an unknown name the manager returns an invalid pane and not a null pointer, so IsOk is
    // the way to ask.
    bool Docked(const char* pane) { return frame->GetAuiManager()->GetPane(pane).IsOk(); }
};

TEST_F(MainToolbar, ToolsComeInTheirOrderWithTheirKindsAndTooltips)
{
    settings.toolbarBitmapSize = 32;
    // With plotting off, the Show tool offers to turn it on, which is what the table below
    // expects.
    settings.visualizeData = false;
    Start(0);
    // The numbers are tool keys and "|" is a separator, so the list fixes both the order and the
    // grouping.
    const Keys defaultMode{"2", "3", "4", "|", "0", "1", "|", "5", "6", "7", "12", "|", "8", "9"};
    EXPECT_EQ(ToolKeys(*frame), defaultMode);

    struct Expected {
        unsigned key;
        const char* label;
        const char* tooltip;
        bool dropDown;
        wxItemKind kind;
    };
    // These are the texts of an idle window. Connect, Record, Pause and Show change theirs with
    // the state, which other tests cover.
    const Expected tools[] = {
        {TOOL_CONNECT, "Connect", "Select the port to use,\nor connect to the selected port.", true, wxITEM_NORMAL},
        {TOOL_RECORD, "Record", "Start logging to file.", true, wxITEM_NORMAL},
        {TOOL_PAUSE, "Pause", "Pause replay.", false, wxITEM_CHECK},
        {TOOL_SENSOR_SETTINGS, "Sensor Settings", "Open the Sensor Settings...", false, wxITEM_NORMAL},
        {TOOL_PREFERENCES, "Preferences", "Open the Preferences...", false, wxITEM_NORMAL},
        {TOOL_SHOW, "Show", "Enable updating the plots.", true, wxITEM_NORMAL},
        {TOOL_CLEAR, "Clear", "Clear the plots and node-lists (F5).", false, wxITEM_NORMAL},
        {TOOL_LAYOUT, "Layout", "Open the Layout Wizard...", true, wxITEM_NORMAL},
        {TOOL_TRACKER, "Tracker", "Open the Tracker...", false, wxITEM_NORMAL},
        {TOOL_ZOOM_IN, "Zoom In", "Zoom in (F3).", false, wxITEM_NORMAL},
        {TOOL_ZOOM_OUT, "Zoom Out", "Zoom out (F4).", false, wxITEM_NORMAL},
    };
    for (const Expected& expected : tools) {
        const wxAuiToolBarItem* tool = Tool(expected.key);
        ASSERT_NE(tool, nullptr) << expected.key;
        EXPECT_EQ(tool->GetLabel(), expected.label);
        EXPECT_EQ(tool->GetShortHelp(), expected.tooltip) << expected.label;
        EXPECT_TRUE(tool->GetLongHelp().empty());
        EXPECT_EQ(tool->HasDropDown(), expected.dropDown) << expected.label;
        EXPECT_EQ(tool->GetKind(), expected.kind) << expected.label;
    }
    // Masks out all but two style flags: overflow must be set and text must not, since icon texts
    // are off here.
    EXPECT_EQ(frame->GetToolbar()->GetWindowStyleFlag() & (wxAUI_TB_OVERFLOW | wxAUI_TB_TEXT), wxAUI_TB_OVERFLOW);
    EXPECT_NE(dynamic_cast<MyToolBarArtProvider*>(frame->GetToolbar()->GetArtProvider()), nullptr);

    wxCommandEvent toggle;
    frame->OnToolbarToggleIOButtons(toggle);
    EXPECT_TRUE(settings.toolbarShowIOButtons);
    Keys withOutputs = defaultMode;
    // The output tools go to the end behind a separator of their own, and the rest of the order
    // stays as it was.
    withOutputs.insert(withOutputs.end(), {"|", "13", "14"});
    EXPECT_EQ(ToolKeys(*frame), withOutputs);
    for (const unsigned key : {TOOL_OUTPUT_HIGH, TOOL_OUTPUT_LOW}) {
        EXPECT_TRUE(Tool(key)->HasDropDown());
    }
    EXPECT_EQ(Tool(TOOL_OUTPUT_HIGH)->GetShortHelp(), "Set output high.");
    EXPECT_EQ(Tool(TOOL_OUTPUT_LOW)->GetLabel(), "Output Low");

    // The expert's window starts with the workspace.
    frame->Destroy();
    // The old window must not be reached through this pointer any more. Start fills it with a new
    // frame, built from the settings changed below.
    frame = nullptr;
    settings.toolbarShowIOButtons = false;
    settings.toolbarIconText = true;
    Start(2);
    // Expert mode puts the workspace and a separator in front and otherwise keeps the default
    // order.
    Keys expert{"10", "|"};
    expert.insert(expert.end(), defaultMode.begin(), defaultMode.end());
    EXPECT_EQ(ToolKeys(*frame), expert);
    EXPECT_EQ(Tool(TOOL_WORKSPACE)->GetShortHelp(), "Open the Workspace Manager...");
    EXPECT_TRUE(frame->GetToolbar()->HasFlag(wxAUI_TB_TEXT));
}

TEST_F(MainToolbar, ToolsKeepTheirIdsThroughEveryRebuild)
{
    settings.toolbarBitmapSize = 32;
    settings.toolbarShowIOButtons = true;
    Start(2);
    const std::map<unsigned, int> first = ToolIds();
    // Eleven tools of the default mode, the expert's workspace and the two outputs make 14.
    ASSERT_EQ(first.size(), 14U) << "every tool of the main toolbar";
    std::set<int> distinct;
    for (const auto& [key, id] : first) {
        // A set drops duplicates, so equal sizes below mean that no two tools share an id.
        distinct.insert(id);
        EXPECT_NE(id, wxID_ANY) << key;
    }
    EXPECT_EQ(distinct.size(), first.size());

    frame->InitToolbar();
    EXPECT_EQ(ToolIds(), first);
    wxCommandEvent toggle;
    // The outputs are shown at the start, so the first call hides them and the second brings them
    // back. Their ids must survive the time in between.
    frame->OnToolbarToggleIOButtons(toggle);
    frame->OnToolbarToggleIOButtons(toggle);
    // A change of icon size and one of icon text each rebuild the toolbar in another way than
    // InitToolbar called directly.
    ChooseViewItem("menu_view_icon_large");
    ChooseViewItem("menu_view_icon_text");
    EXPECT_EQ(settings.toolbarBitmapSize, 48U);
    EXPECT_TRUE(settings.toolbarIconText);
    EXPECT_EQ(ToolIds(), first);
    // Having the same ids in the frame is not enough: each must also find its tool on the toolbar
    // that is there now.
    for (const auto& [key, id] : first) {
        EXPECT_NE(frame->GetToolbar()->FindTool(id), nullptr) << key;
    }
}

TEST_F(MainToolbar, HiddenToolbarIsBuiltAtTwentyFourAndDockedWhenItGrows)
{
    studio::test::ProgramImages images;
    // Size 0 means a hidden toolbar. It is still built, with icons of 24 pixels, so that code
    // asking for it or its tools finds them, but it is not docked.
    settings.toolbarBitmapSize = 0;
    Start(0);
    ASSERT_NE(frame->GetToolbar(), nullptr);
    EXPECT_EQ(Tool(TOOL_ZOOM_IN)->GetBitmapBundle().GetDefaultSize(), wxSize(24, 24));
    EXPECT_FALSE(Docked("tb"));
    EXPECT_TRUE(frame->GetMenuBar()->IsChecked(XRCID("menu_view_icon_hide")));
    const std::map<unsigned, int> ids = ToolIds();

    // Growing from hidden to small docks the toolbar, and the tools keep the ids they had while
    // hidden.
    ChooseViewItem("menu_view_icon_small");
    EXPECT_EQ(settings.toolbarBitmapSize, 24U);
    EXPECT_TRUE(Docked("tb"));
    EXPECT_EQ(frame->GetAuiManager()->GetPane("tb").window, frame->GetToolbar());
    EXPECT_TRUE(frame->GetAuiManager()->GetPane("tb").IsToolbar());
    EXPECT_EQ(frame->GetAuiManager()->GetPane("tb").dock_layer, 10);
    EXPECT_EQ(ToolIds(), ids);
    EXPECT_TRUE(frame->GetMenuBar()->IsChecked(XRCID("menu_view_icon_small")));

    // The same choice again rebuilds nothing, and creates no logging dialog.
    frame->GetToolbar()->SetName("kept");
    // The getter gives access to the frame's own pointer, so this reset really drops the dialog.
    // If it is still null after the choice, nothing has made it again.
    frame->GetLoggingDialog(false).reset();
    ChooseViewItem("menu_view_icon_small");
    EXPECT_EQ(frame->GetToolbar()->GetName(), "kept");
    EXPECT_EQ(frame->GetLoggingDialog(false), nullptr);

    CallJournal::Get().Clear();
    // A size that differs does rebuild, so the mark is gone. The logging dialog has a toolbar of
    // the same icon size, so it is made if need be and its toolbar is built too, as the only
    // journal entry.
    ChooseViewItem("menu_view_icon_medium");
    EXPECT_NE(frame->GetToolbar()->GetName(), "kept");
    EXPECT_EQ(Tool(TOOL_ZOOM_IN)->GetBitmapBundle().GetDefaultSize(), wxSize(32, 32));
    EXPECT_NE(frame->GetLoggingDialog(false), nullptr) << "made for its own toolbar";
    EXPECT_EQ(studio::test::JournalEntries(), std::vector<std::string>{"LoggingDialog::InitToolbar()"});
}

TEST_F(MainToolbar, DropDownMenusStartWithTheirFixedItems)
{
    MakeFrame();
    using Labels = std::vector<wxString>;
    EXPECT_EQ(MenuLabels(frame->GetDropDownMenu(TavorinStudio::DropDown::Connect)),
              (Labels{"Connect...", "Available...", "-"}));
    wxMenu* logging = frame->GetDropDownMenu(TavorinStudio::DropDown::Logging);
    EXPECT_EQ(MenuLabels(logging),
              (Labels{"Log to File...", "Log to Flash...", "-", "No timer", "30 sec", "1 min", "5 min", "Custom"}));
    // Positions 0 and 1 are commands and 2 is the separator. The timer choices start at 3 and are
    // radio items, as only one can apply.
    for (size_t position = 3; position < logging->GetMenuItemCount(); ++position) {
        EXPECT_EQ(logging->FindItemByPosition(position)->GetKind(), wxITEM_RADIO) << position;
    }
    EXPECT_EQ(logging->FindItemByPosition(0)->GetKind(), wxITEM_NORMAL);
    EXPECT_EQ(MenuLabels(frame->GetDropDownMenu(TavorinStudio::DropDown::ShowNodes)),
              (Labels{"Check all", "Check none", "-"}));
    // These three menus exist from the start but have no fixed items. They are filled later from
    // layouts and output ports.
    for (const auto which : {TavorinStudio::DropDown::Layout, TavorinStudio::DropDown::OutputHigh,
                             TavorinStudio::DropDown::OutputLow}) {
        ASSERT_NE(frame->GetDropDownMenu(which), nullptr);
        EXPECT_EQ(frame->GetDropDownMenu(which)->GetMenuItemCount(), 0U);
    }
}

TEST_F(MainToolbar, StateDependentToolsShowTheSelectedConnection)
{
    settings.toolbarBitmapSize = 32;
    settings.toolbarShowIOButtons = true;
    Start(0);
    // Returns a copy of the look last applied to a tool. It is read because the toolbar itself
    // knows only the bitmap, not the image's name.
    const auto look = [this](unsigned key) { return *frame->GetAppliedToolLook(key); };
    // The toolbar and the ids are fetched once for the whole test, which works because the updates
    // below change the tools in place.
    wxAuiToolBar* toolbar = frame->GetToolbar();
    const int connect = frame->GetToolId(TOOL_CONNECT);
    const int record = frame->GetToolId(TOOL_RECORD);
    const int pause = frame->GetToolId(TOOL_PAUSE);

    // Nothing selected.
    EXPECT_EQ(look(TOOL_CONNECT).image, "network-disconnect-3");
    // Connect stays usable with nothing selected, as it is the way to choose a port. Record, Pause
    // and the outputs need a connection.
    EXPECT_TRUE(toolbar->GetToolEnabled(connect));
    EXPECT_FALSE(toolbar->GetToolEnabled(record));
    EXPECT_FALSE(toolbar->GetToolEnabled(pause));
    EXPECT_FALSE(toolbar->GetToolEnabled(frame->GetToolId(TOOL_OUTPUT_HIGH)));

    // An open port that logs with its timer.
    settings.portStates["/dev/ttyUSB0"] = PORT_OPEN;
    frame->SelectConnection({"/dev/ttyUSB0", "", 0, 1}, false);
    LoggingDialog& logging = *frame->GetLoggingDialog(false);
    // Logging runs with its timer here, which is why the stop image expected below is the one with
    // a clock.
    logging.SetLoggingState("/dev/ttyUSB0", true, true);
    frame->UpdateToggleButtons();
    EXPECT_EQ(look(TOOL_CONNECT).image, "network-connect-3");
    EXPECT_EQ(toolbar->GetToolLabel(connect), "Disconnect");
    EXPECT_EQ(toolbar->GetToolShortHelp(connect), "Select the port to use,\nor disconnect from the selected port.");
    EXPECT_EQ(look(TOOL_RECORD).image, "media-playback-stop-8-clock");
    EXPECT_EQ(toolbar->GetToolLabel(record), "Stop");
    EXPECT_EQ(toolbar->GetToolShortHelp(record), "Finish logging to file.");
    EXPECT_TRUE(toolbar->GetToolEnabled(record));
    wxMenu* loggingMenu = frame->GetDropDownMenu(TavorinStudio::DropDown::Logging);
    for (size_t position = 0; position < loggingMenu->GetMenuItemCount(); ++position) {
        if (!loggingMenu->FindItemByPosition(position)->IsSeparator()) {
            // While logging runs, the timer choices from position 3 on are locked and the two
            // commands before them stay usable. The separator at 2 is passed over.
            EXPECT_EQ(loggingMenu->FindItemByPosition(position)->IsEnabled(), position < 3) << position;
        }
    }
    logging.SetLoggingState("/dev/ttyUSB0", false, false);
    frame->UpdateToggleButtons();
    // Position 7 is "Custom", the last timer choice, free again once logging has ended.
    EXPECT_TRUE(loggingMenu->FindItemByPosition(7)->IsEnabled());

    // The output tools wait for their menus' entries.
    EXPECT_FALSE(toolbar->GetToolEnabled(frame->GetToolId(TOOL_OUTPUT_HIGH)));
    // The tool is enabled by its menu having an entry, not by the open port alone. Only the menu
    // for high gets one, so the tool for low stays disabled.
    frame->GetDropDownMenu(TavorinStudio::DropDown::OutputHigh)->AppendCheckItem(wxID_ANY, "Node 3 - Port 1");
    frame->UpdateToggleButtons();
    EXPECT_TRUE(toolbar->GetToolEnabled(frame->GetToolId(TOOL_OUTPUT_HIGH)));
    EXPECT_FALSE(toolbar->GetToolEnabled(frame->GetToolId(TOOL_OUTPUT_LOW)));
    EXPECT_EQ(look(TOOL_OUTPUT_HIGH).image, "io-high");

    // A paused replay of the own log format.
    tavorin::test::TempDir replayFolder;
    const wxString run = wxString(replayFolder.Path().string()) + "/run.tvlog";
    ReplayDialog& replay = *frame->GetReplayDialog(false);
    StartReplay(replay, run);
    // StartReplay has already started the replay, so pressing the same button again pauses it.
    PressReplayStart(replay);
    frame->SelectConnection({"log:" + run, "", 4, 0}, false);
    EXPECT_EQ(frame->GetSerial(), "log:" + run);
    EXPECT_EQ(look(TOOL_CONNECT).image, "text-x-hex");
    EXPECT_EQ(toolbar->GetToolLabel(connect), "Close");
    // A replay cannot be recorded, but it can be paused. The pause tool is therefore enabled, and
    // its pressed state and texts show that the replay is standing still.
    EXPECT_FALSE(toolbar->GetToolEnabled(record));
    EXPECT_TRUE(toolbar->GetToolEnabled(pause));
    EXPECT_TRUE(toolbar->GetToolToggled(pause));
    EXPECT_EQ(toolbar->GetToolLabel(pause), "Resume");
    EXPECT_EQ(toolbar->GetToolShortHelp(pause), "Resume replay.");
    EXPECT_EQ(look(TOOL_PAUSE).image, "media-playback-start-8");
    EXPECT_FALSE(toolbar->GetToolEnabled(frame->GetToolId(TOOL_OUTPUT_HIGH))) << "the selection emptied its menu";

    // Resumes the replay. There is no call to UpdateToggleButtons here, so the tool must follow
    // the dialog by itself.
    PressReplayStart(replay);
    EXPECT_FALSE(toolbar->GetToolToggled(pause));
    EXPECT_EQ(toolbar->GetToolLabel(pause), "Pause");
}

TEST_F(MainToolbar, ShowToolFollowsPlotting)
{
    settings.toolbarBitmapSize = 24;
    settings.visualizeData = false;
    Start(0);
    const int show = frame->GetToolId(TOOL_SHOW);
    // The label names what a click will do and the image shows the present state. That is why the
    // hidden chart goes with "Show".
    EXPECT_EQ(frame->GetAppliedToolLook(TOOL_SHOW)->image, "office-chart-line-hide");
    EXPECT_EQ(frame->GetToolbar()->GetToolLabel(show), "Show");
    EXPECT_EQ(frame->GetToolbar()->GetToolShortHelp(show), "Enable updating the plots.");
    settings.visualizeData = true;
    // Changing the setting does not touch the toolbar. The tool takes its new look in this call.
    frame->UpdateToggleButtons();
    EXPECT_EQ(frame->GetAppliedToolLook(TOOL_SHOW)->image, "office-chart-line");
    EXPECT_EQ(frame->GetToolbar()->GetToolLabel(show), "Hide");
    EXPECT_EQ(frame->GetToolbar()->GetToolShortHelp(show), "Disable updating the plots.");
}

TEST_F(MainToolbar, FullScreenHasItsOwnToolbarWhileItLasts)
{
    settings.toolbarBitmapSize = 32;
    Start(0);
    frame->Show();
    wxCommandEvent event;
    // The frame enters full screen at once, but its extra toolbar is left to the event loop. Code
    // that needs the toolbar has to let events run first.
    frame->OnFullScreen(event);
    EXPECT_EQ(frame->GetFullScreenToolbar(), nullptr) << "added on the next pass";
    Pump();
    wxAuiToolBar* exit = frame->GetFullScreenToolbar();
    ASSERT_NE(exit, nullptr);
    EXPECT_TRUE(Docked("tb2"));
    ASSERT_EQ(exit->GetToolCount(), 1U);
    // The one tool leaves full screen. It has no tooltip, and its id comes from the same key
    // lookup as the tools of the main toolbar.
    const wxAuiToolBarItem* tool = exit->FindToolByIndex(0);
    EXPECT_EQ(tool->GetId(), frame->GetToolId(TOOL_EXIT_FULL_SCREEN));
    EXPECT_EQ(tool->GetLabel(), "Exit Full Screen");
    EXPECT_TRUE(tool->GetShortHelp().empty());
    EXPECT_EQ(frame->GetAppliedToolLook(TOOL_EXIT_FULL_SCREEN)->image, "application-exit-4");
    EXPECT_NE(dynamic_cast<MyToolBarArtProvider*>(exit->GetArtProvider()), nullptr);

    // A rebuild of the main toolbar keeps it.
    const int id = tool->GetId();
    // The id was copied before this call, and the toolbar is fetched again after it, because the
    // rebuild may replace the objects that "exit" and "tool" point to.
    frame->InitToolbar();
    ASSERT_NE(frame->GetFullScreenToolbar(), nullptr);
    EXPECT_EQ(frame->GetFullScreenToolbar()->FindToolByIndex(0)->GetId(), id);

    // Its tool leaves full screen.
    wxCommandEvent leave(wxEVT_MENU, id);
    // The event goes to the toolbar, as a click would, and has to travel up from there to the
    // frame's handler. Full screen ends at once, while the toolbar is removed only on the next
    // pass.
    frame->GetFullScreenToolbar()->ProcessWindowEvent(leave);
    EXPECT_FALSE(frame->IsFullScreen());
    Pump();
    EXPECT_EQ(frame->GetFullScreenToolbar(), nullptr);
    EXPECT_FALSE(Docked("tb2"));
}

TEST_F(MainToolbar, HiddenToolbarSettingDocksNoFullScreenToolbar)
{
    // Whoever hides the main toolbar gets none in full screen either: the second toolbar is made
    // but not docked.
    settings.toolbarBitmapSize = 0;
    Start(0);
    frame->Show();
    wxCommandEvent event;
    frame->OnFullScreen(event);
    Pump();
    EXPECT_NE(frame->GetFullScreenToolbar(), nullptr);
    EXPECT_FALSE(Docked("tb2"));
    // The same handler also leaves full screen. Its delayed work is pumped here, so that it is
    // done before the fixture takes the window down.
    frame->OnFullScreen(event);
    Pump();
}

TEST(MainToolbarArt, FlatBackgroundAndAWideDropDownArrow)
{
    MyToolBarArtProvider art;
    EXPECT_EQ(art.GetElementSize(wxAUI_TBART_DROPDOWN_SIZE), 14);
    // Clone returns a new object that the caller owns. It must be of the derived class, or a
    // toolbar working with the copy would lose this look.
    std::unique_ptr<wxAuiToolBarArt> copy(art.Clone());
    EXPECT_NE(dynamic_cast<MyToolBarArtProvider*>(copy.get()), nullptr);

    wxBitmap canvas(40, 20, 24);
    wxMemoryDC dc(canvas);
    // The canvas starts out red, so a pixel that the background drawing misses would stand out
    // from the window colour.
    dc.SetBackground(*wxRED_BRUSH);
    dc.Clear();
    art.DrawBackground(dc, nullptr, wxRect(0, 0, 40, 20));
    // The bitmap has to leave the drawing context before it is read, since it cannot be relied on
    // while still selected there.
    dc.SelectObject(wxNullBitmap);
    const wxImage pixels = canvas.ConvertToImage();
    const wxColour window = wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW);
    // The middle and two opposite corners are enough to tell a flat colour from a gradient, and
    // they show that the fill reaches the edges.
    for (const wxPoint& at : {wxPoint(20, 10), wxPoint(0, 0), wxPoint(39, 19)}) {
        EXPECT_EQ(wxColour(pixels.GetRed(at.x, at.y), pixels.GetGreen(at.x, at.y), pixels.GetBlue(at.x, at.y)),
                  window)
            << at.x << "," << at.y;
    }
}

}  // namespace
