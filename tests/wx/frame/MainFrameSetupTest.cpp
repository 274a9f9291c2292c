// The main window's construction, user mode, geometry and toolbox on the
// scripted library.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <wx/aui/framemanager.h>
#include <wx/display.h>
#include <wx/menu.h>
#include <wx/settings.h>
#include <wx/slider.h>
#include <wx/splitter.h>
#include <wx/timer.h>
#include <wx/xrc/xmlres.h>

#include "dll/DebugLog.h"
#include "dll/OrientationSettings.h"
#include "dll/Version.h"
#include "support/TempDir.h"
#include "wx/app/CommandLine.h"
#include "wx/app/GuiListener.h"
#include "wx/app/MyDockArtProvider.h"
#include "wx/devices/SocketDialog.h"
#include "wx/support/BuildPaths.h"
#include "wx/support/MainFrameFixture.h"

namespace {

using studio::test::ScriptedMainFrame;

// Runs the words "-m" and the mode number through the program's own command line reader, so
// SetOptions() gets a map parsed as at a real start; mode 2 becomes the words "-m" and "2".
boost::program_options::variables_map MainFrameSetupMode(int mode)
{
    return studio::ReadCommandLine({L"-m", std::to_wstring(mode)}, 0).options;
}

// The item of that name in the frame's menu bar, with the menu holding it.
wxMenuItem* FindItem(TavorinStudio* frame, const char* name, wxMenu** menu = nullptr)
{
    return frame->GetMenuBar()->FindItem(XRCID(name), menu);
}

// The menu that FindItem() hands back is the one directly holding the item, even when that is a
// submenu, so the position found next counts among its direct neighbours. The answer is false for
// a missing item as well as for the first one in its menu; UserModeShapesTheMenus relies on the
// missing case in mode 0.
bool SeparatorBefore(TavorinStudio* frame, const char* name)
{
    wxMenu* menu = nullptr;
    if (FindItem(frame, name, &menu) == nullptr) {
        return false;
    }
    size_t position = 0;
    menu->FindChildItem(XRCID(name), &position);
    // The position is unsigned, so the test against 0 has to come before the subtraction; for a
    // first item 0 - 1 would wrap to a huge index.
    return position > 0 && menu->FindItemByPosition(position - 1)->IsSeparator();
}

// Builds the main window from the program's layout with one text changed.
class ChangedLayout {
public:
    // Swaps the global XRC resource, so an instance has to exist before MakeFrame() builds the
    // window that should see the changed text. The steps depend on each other: the edited copy is
    // written out, a new resource object becomes the global one, and that object then loads the
    // copy.
    ChangedLayout(const std::string& from, const std::string& to)
    {
        std::ifstream in(studio::test::SourcePath("/resources/TavorinStudio.xrc"));
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // The search goes on behind the inserted text. If it resumed at the same place, a
        // replacement containing the searched text, such as "a" by "aa", would be found again
        // without end.
        for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
            text.replace(at, from.size(), to);
        }
        const auto file = m_folder.Path() / "TavorinStudio.xrc";
        // The stream is a temporary that closes at the end of this statement, so the text is fully
        // on disk when Load() reads the file below.
        std::ofstream(file) << text;
        // Set() returns the resource that was global until now without deleting it; m_saved owns
        // it until the destructor puts it back.
        m_saved.reset(wxXmlResource::Set(new wxXmlResource(wxXRC_USE_LOCALE)));
        // A newly made resource object knows no control types, and without these handlers it could
        // not create the windows named in the layout.
        wxXmlResource::Get()->InitAllHandlers();
        wxXmlResource::Get()->Load(file.string());
    }
    // Reinstalls the earlier resource and deletes the changed one, which Set() returns. The
    // release() matters: the restored resource is global again, and m_saved would otherwise
    // destroy it right after this body.
    ~ChangedLayout() { delete wxXmlResource::Set(m_saved.release()); }

private:
    tavorin::test::TempDir m_folder;
    // Holds the program's own resource while the changed one is global.
    std::unique_ptr<wxXmlResource> m_saved;
};

TEST_F(ScriptedMainFrame, ConstructionSetsUpSpectraAndOrientationFromTheSettings)
{
    MakeFrame();
    // Guards the iterator arithmetic below, as begin() + 3 on a shorter list would run past its
    // end.
    ASSERT_GE(library->calls.size(), 3u);
    // Compares the opening three calls as a block, so their order counts while calls made later in
    // the construction are left open.
    const std::vector<wxString> first(library->calls.begin(), library->calls.begin() + 3);
    const std::vector<wxString> expected{
        "FFTInit(12, 500, 0, true)", "OrientationEnable(true)",
        "OrientationUpdateSettings(" + wxString(settings.orientationSettings.ToString()) + ", \"\", 0, true)"};
    EXPECT_EQ(first, expected);
    // SetOptions() has not run yet; the next test shows that it is what ends the initialising
    // state.
    EXPECT_TRUE(frame->IsInitialising());
    EXPECT_TRUE(frame->GetTimer()->IsRunning());
    EXPECT_EQ(frame->GetTimer()->GetInterval(), 25);
    // The cast gives null if the manager still has the stock wxWidgets art provider, so the
    // assertion shows that the program's own one was installed.
    auto* art = dynamic_cast<MyDockArtProvider*>(frame->GetAuiManager()->GetArtProvider());
    ASSERT_NE(art, nullptr);
    EXPECT_TRUE(frame->GetAuiManager()->GetPane("panel_content").IsOk());
    // The first round checks what the construction left, the second what UpdateColoursFromSystem()
    // left: a refresh must neither lose the window background colour nor bring the pane border
    // back.
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(art->GetColour(wxAUI_DOCKART_BACKGROUND_COLOUR), wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW));
        EXPECT_EQ(art->GetMetric(wxAUI_DOCKART_PANE_BORDER_SIZE), 0);
        art->UpdateColoursFromSystem();
    }
    EXPECT_EQ(wxWindow::FindWindowByName("zoom_slider", frame)->GetToolTipText(), "Zoom the X-axis of the plots in or out.");
}

TEST_F(ScriptedMainFrame, OptionsApplyTheUserModeOnceAndRegisterTheListenerOnce)
{
    MakeFrame();
    // Drops the calls made by the construction, so that front() below is the first call
    // SetOptions() itself makes rather than the FFTInit() call.
    library->calls.clear();
    frame->SetOptions(MainFrameSetupMode(0));
    EXPECT_FALSE(frame->IsInitialising());
    EXPECT_EQ(frame->GetUserMode(), 0);
    EXPECT_EQ(settings.userMode, USER_MODE_DEFAULT);
    EXPECT_EQ(library->calls.front(), "SetAutoUpdateSensorSamplingRate(true)");
    // Has to be an assertion that stops the test, because front() on an empty list is undefined.
    ASSERT_EQ(library->listeners.size(), 1u);
    EXPECT_EQ(library->listeners.front(), std::static_pointer_cast<tavorin::StreamListener>(frame->GetGuiListener()));
    EXPECT_NE(std::find(library->calls.begin(), library->calls.end(), "ConnectionAddListener(listener, \"\")"),
              library->calls.end());
    EXPECT_EQ(frame->GetSocketDialog(false), nullptr);

    // Applies options to the same frame a second time. The sampling rate call now carries false
    // and the socket dialog exists, yet the listener count stays at 1: a mode can change again,
    // but the registration must not be repeated.
    library->calls.clear();
    frame->SetOptions(MainFrameSetupMode(2));
    EXPECT_EQ(library->calls.front(), "SetAutoUpdateSensorSamplingRate(false)");
    EXPECT_EQ(library->listeners.size(), 1u);
    EXPECT_NE(frame->GetSocketDialog(false), nullptr);
    EXPECT_EQ(settings.userMode, USER_MODE_EXPERT);
}

TEST_F(ScriptedMainFrame, TitleShowsTheVersionAndInExpertModeTheFullVersionAndProject)
{
    MakeFrame();
    frame->SetOptions(MainFrameSetupMode(0));
    frame->UpdateTitle();
    const wxString description(tavorin::version::GetDescription());
    // In mode 0 the expected version depends on the build: without a suffix it is the short one,
    // with a suffix the full one appears even for ordinary users.
    const wxString plain = tavorin::version::GetBuildSuffix().empty() ? library->version : library->versionFull;
    EXPECT_EQ(frame->GetTitle(), description + " " + plain);
    // Expert mode shows the full version whatever the suffix and appends the project name, here
    // "Default".
    frame->SetUserMode(2);
    frame->UpdateTitle();
    EXPECT_EQ(frame->GetTitle(), description + " " + library->versionFull + " - Default");
}

TEST_F(ScriptedMainFrame, UserModeShapesTheMenus)
{
    // FindItem() has to return null for these in mode 0, so it is not enough for the frame to grey
    // them out.
    const std::vector<const char*> expertOnly{
        "menu_file_upload",       "menu_file_socket",        "menu_file_workspace", "menu_config_store",
        "menu_config_restore",    "menu_config_format",      "menu_config_status",  "menu_config_enable_mon",
        "menu_config_disable_mon", "menu_config_service",    "menu_config_scheduler", "menu_view_tof"};
    const std::vector<const char*> separatedAlways{"menu_file_exit",         "menu_file_download", "menu_config_prefs",
                                                   "menu_config_power_down", "menu_view_toolbox",  "menu_view_show",
                                                   "menu_help_software"};
    // These four are in the expert list too. In mode 0 SeparatorBefore() is therefore false
    // because the item itself is gone, not because a separator in front of it was looked for.
    const std::vector<const char*> separatedInExpertMode{"menu_file_workspace", "menu_config_store",
                                                         "menu_config_enable_mon", "menu_config_scheduler"};
    for (const int mode : {0, 2}) {
        SCOPED_TRACE(mode);
        // A new window for each mode keeps menu changes made for mode 0 from carrying over into
        // mode 2.
        auto* window = new TavorinStudio(settings, nullptr);
        window->SetUserMode(mode);
        for (const char* name : expertOnly) {
            EXPECT_EQ(FindItem(window, name) != nullptr, mode == 2) << name;
        }
        for (const char* name : separatedAlways) {
            EXPECT_TRUE(SeparatorBefore(window, name)) << name;
        }
        for (const char* name : separatedInExpertMode) {
            EXPECT_EQ(SeparatorBefore(window, name), mode == 2) << name;
        }
        // Destroy() is used instead of delete because wxWidgets puts off deleting a top-level
        // window until its pending events are dealt with.
        window->Destroy();
    }
}

TEST_F(ScriptedMainFrame, IconSizeChecksItsMenuItem)
{
    // The pair 31 and 32 pins the border between small and medium: a size that matches no entry
    // exactly falls to the smaller one, so 31 still checks the small item.
    const std::vector<std::pair<unsigned, const char*>> cases{{0, "menu_view_icon_hide"},
                                                              {24, "menu_view_icon_small"},
                                                              {31, "menu_view_icon_small"},
                                                              {32, "menu_view_icon_medium"},
                                                              {64, "menu_view_icon_large"}};
    for (const auto& [size, item] : cases) {
        // Set before the window is built, so that the menu is made with this size already in the
        // settings.
        settings.toolbarBitmapSize = size;
        auto* window = new TavorinStudio(settings, nullptr);
        window->SetUserMode(0);
        EXPECT_TRUE(window->GetMenuBar()->IsChecked(XRCID(item))) << size;
        window->Destroy();
    }
}

TEST_F(ScriptedMainFrame, FileTypeMenuListsTheSupportedFormatsInItsOrder)
{
    struct Case {
        std::vector<tavorin::LogFileType> supported;
        int mode;
        bool bvh;
        std::vector<wxString> entries;
    };
    const std::vector<tavorin::LogFileType> all{tavorin::LOG_FILE_TVLOG, tavorin::LOG_FILE_CSV, tavorin::LOG_FILE_BVH,
                                                tavorin::LOG_FILE_MAT, tavorin::LOG_FILE_V3D};
    // The menu follows the frame's own order, not the library's: TVLOG comes first in the list of
    // supported types and last in the menu. BVH needs more than library support: it is missing in
    // mode 0 with the setting off, and appears with the setting on or in mode 2.
    const std::vector<Case> cases{
        {{tavorin::LOG_FILE_TVLOG, tavorin::LOG_FILE_CSV}, 0, false, {"CSV Settings", "TVLOG Settings"}},
        {all, 0, false, {"CSV Settings", "MAT Settings", "Visual3D Settings", "TVLOG Settings"}},
        {all, 0, true, {"BVH Settings", "CSV Settings", "MAT Settings", "Visual3D Settings", "TVLOG Settings"}},
        {all, 2, false, {"BVH Settings", "CSV Settings", "MAT Settings", "Visual3D Settings", "TVLOG Settings"}},
    };
    for (const Case& one : cases) {
        // The supported types and the BVH setting are both in place before the window exists, and
        // the mode is applied after it.
        library->fileTypes = one.supported;
        settings.enableBVHformat = one.bvh;
        auto* window = new TavorinStudio(settings, nullptr);
        window->SetUserMode(one.mode);
        wxMenu* types = FindItem(window, "menu_config_filetype")->GetSubMenu();
        ASSERT_NE(types, nullptr);
        std::vector<wxString> entries;
        for (const wxMenuItem* item : types->GetMenuItems()) {
            // The label text comes without mnemonic and shortcut, so the plain names above can be
            // compared.
            entries.push_back(item->GetItemLabelText());
        }
        EXPECT_EQ(entries, one.entries);
        window->Destroy();
    }
}

TEST_F(ScriptedMainFrame, ZoomWidthIsClampedToItsMaximumAndTheSettingsToSaneFloors)
{
    // The stored width is deliberately above its maximum: 90000 has to come down to 60000.
    settings.zoomXms = 90000;
    settings.zoomXmsMax = 60000;
    MakeFrame();
    EXPECT_EQ(frame->GetZoomXms(), 60000u);
    auto* pan = static_cast<wxSlider*>(wxWindow::FindWindowByName("pan_slider", frame));
    EXPECT_EQ(pan->GetMin(), 0);
    EXPECT_EQ(pan->GetMax(), 499);
    // The pan slider starts at the right end of its range, 499 on a scale from 0 to 499.
    EXPECT_EQ(pan->GetValue(), 499);

    // A zero maximum or interval would give an empty slider range and a 0 ms timer.
    settings.zoomXmsMax = 0;
    settings.guiTimerInterval = 0;
    auto* window = new TavorinStudio(settings, nullptr);
    // Searching below this window matters, since the frame from MakeFrame() still exists and has a
    // slider of the same name.
    auto* zoom = static_cast<wxSlider*>(wxWindow::FindWindowByName("zoom_slider", window));
    EXPECT_EQ(zoom->GetMin(), 1);
    // The zero maximum is lifted to 1000, which leaves a usable range of 1 to 1000.
    EXPECT_EQ(zoom->GetMax(), 1000);
    EXPECT_EQ(window->GetTimer()->GetInterval(), 1);
    window->Destroy();
}

TEST_F(ScriptedMainFrame, StoredGeometryIsFittedToTheDisplay)
{
    // Larger than the display is expected to be, so the frame has to shrink to exactly the client
    // area, which leaves out space taken by a taskbar or panel.
    settings.windowX = 0;
    settings.windowY = 0;
    settings.windowWidth = 4000;
    settings.windowHeight = 3000;
    MakeFrame();
    const wxRect area = wxDisplay(0u).GetClientArea();
    EXPECT_EQ(frame->GetRect(), area);

    // A position off the display, as left behind by a monitor that is no longer attached. The
    // window must come back into view although its size would fit.
    settings.windowX = -20000;
    settings.windowY = -20000;
    settings.windowWidth = 400;
    settings.windowHeight = 300;
    auto* window = new TavorinStudio(settings, nullptr);
    EXPECT_NE(wxDisplay::GetFromWindow(window), wxNOT_FOUND);
    const wxRect screen = wxDisplay(0u).GetGeometry();
    // Centred horizontally: on a screen 1920 wide a window 400 wide would sit at x = 760. The real
    // size is used in place of the stored one, and the tolerance of 1 absorbs the rounding of the
    // halves.
    EXPECT_NEAR(window->GetPosition().x, (screen.width - window->GetSize().x) / 2, 1);
    window->Destroy();
}

TEST_F(ScriptedMainFrame, SizeOfTheShownWindowIsStored)
{
    MakeFrame();
    frame->Show();
    frame->SetSize(100, 80, 700, 500);
    // An event without a size of its own: the 700 by 500 expected below has to be read from the
    // frame, not from the event.
    wxSizeEvent event;
    frame->OnSize(event);
    EXPECT_FALSE(settings.windowMax);
    // Compared with the actual position instead of 100 and 80, because a window manager may place
    // the window elsewhere.
    EXPECT_EQ(settings.windowX, frame->GetPosition().x);
    EXPECT_EQ(settings.windowY, frame->GetPosition().y);
    EXPECT_EQ(settings.windowWidth, 700);
    EXPECT_EQ(settings.windowHeight, 500);
}

TEST_F(ScriptedMainFrame, EmptyToolboxIsSplitAwayAndComesBackAtItsSash)
{
    settings.toolboxShowZoom = false;
    settings.toolboxShowRTC = false;
    settings.toolboxShowLegendAndLog = false;
    // No real sash can stand here, so a different value after the construction shows that the
    // setting was corrected.
    settings.splitterPosMain = 123456;
    MakeFrame();
    auto* splitter = static_cast<wxSplitterWindow*>(wxWindow::FindWindowByName("splitter_main", frame));
    EXPECT_FALSE(splitter->IsSplit());
    // Read after MakeFrame(), so this is the corrected position, the one the sash has to return to
    // when the toolbox reappears.
    const long long stored = settings.splitterPosMain;
    EXPECT_NE(stored, 123456);

    wxCommandEvent on(wxEVT_MENU);
    // A checked menu item sends 1. Despite the handler's name, 1 therefore means show, and
    // toolboxShowRTC becomes true.
    on.SetInt(1);
    frame->OnToolboxHideRtc(on);
    EXPECT_TRUE(settings.toolboxShowRTC);
    EXPECT_TRUE(splitter->IsSplit());
    EXPECT_EQ(splitter->GetSashPosition(), stored);
    EXPECT_TRUE(wxWindow::FindWindowByName("panel_toolbox_rtc", frame)->IsShown());
}

TEST_F(ScriptedMainFrame, MissingToolboxSplitterIsReportedAndChangesNothing)
{
    // Renames the splitter in the layout, so the frame's lookup by name finds nothing while the
    // rest of the window is built.
    ChangedLayout layout("name=\"splitter_log_legend\"", "name=\"splitter_other\"");
    settings.toolboxShowLegendAndLog = true;
    MakeFrame();
    wxCommandEvent off(wxEVT_MENU);
    // Asks for the legend and log to be switched off. The setting has to stay true below, which
    // shows that the handler gives up before it stores anything.
    off.SetInt(0);
    frame->OnToolboxHideLegendAndLog(off);
    frame->UpdateSplitters(true);
    Pump();
    EXPECT_TRUE(settings.toolboxShowLegendAndLog);
    const auto& lines = frame->GetLogLines();
    // Matches level and text together, so the same message at another level would not be counted.
    const auto count = [&lines](const wxString& text) {
        return std::count(lines.begin(), lines.end(), std::make_pair(LOGLEVEL_DEBUG, text));
    };
    EXPECT_GE(count("TavorinStudio: OnToolboxHideLegendAndLog resource unavailable"), 2);  // construction and now
    EXPECT_GE(count("TavorinStudio: UpdateSplitters resource unavailable"), 1);
}

TEST_F(ScriptedMainFrame, LayoutWithoutThePanSliderLeavesABareFrame)
{
    // Unlike the missing splitter above, a missing pan slider makes the constructor give up.
    ChangedLayout layout("name=\"pan_slider\"", "name=\"pan_slider_gone\"");
    MakeFrame();
    Pump();
    // The whole log is compared, so the constructor's message has to be the sole line and no later
    // step may have added its own.
    EXPECT_EQ(frame->GetLogLines(),
              (std::vector<std::pair<LogLevels, wxString>>{
                  {LOGLEVEL_DEBUG, "TavorinStudio: Constructor resource unavailable"}}));
    EXPECT_FALSE(frame->GetTimer()->IsRunning());
    // Sends the menu command through the frame's event handling although the window is incomplete;
    // it must neither crash nor open the dialog.
    wxCommandEvent about(wxEVT_MENU, XRCID("menu_help_about"));
    frame->ProcessWindowEvent(about);
    EXPECT_EQ(frame->GetAboutDialog(false), nullptr);
    // Not even the FFTInit() call that opens a normal construction has been made.
    EXPECT_TRUE(library->calls.empty());
}

TEST_F(ScriptedMainFrame, FullScreenSwitchesOnAndOff)
{
    MakeFrame();
    frame->Show();
    // The event carries no state, so the handler has to go by the frame's current one: the same
    // call switches full screen on and then off.
    wxCommandEvent event;
    frame->OnFullScreen(event);
    EXPECT_TRUE(frame->IsFullScreen());
    frame->OnFullScreen(event);
    EXPECT_FALSE(frame->IsFullScreen());
    Pump();
}

// Static helpers that need no frame, hence a plain TEST. They return sizes and numbers unscaled
// and accept a null window.
TEST(MainFrameHelpers, DipConversionsKeepTheirArgument)
{
    EXPECT_EQ(TavorinStudio::myFromDIP(nullptr, wxSize(30, 40)), wxSize(30, 40));
    EXPECT_EQ(TavorinStudio::myToDIP(nullptr, wxSize(30, 40)), wxSize(30, 40));
    EXPECT_EQ(TavorinStudio::myFromDIP(nullptr, 17), 17);
    EXPECT_EQ(TavorinStudio::myToDIP(nullptr, 17), 17);
    EXPECT_EQ(TavorinStudio::IsUsingDarkBackground(), wxSystemSettings::GetAppearance().IsUsingDarkBackground());
}

}  // namespace
