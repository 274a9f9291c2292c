// The dialog registry, the menu handlers and the orderly close of the main
// window, seen through the call journal and the least forms' answers.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include <wx/bookctrl.h>
#include <wx/choice.h>
#include <wx/fileconf.h>
#include <wx/timer.h>
#include <wx/xrc/xmlres.h>

#include "dll/LogSettings.h"
#include "support/TempDir.h"
#include "wx/app/AboutDialog.h"
#include "wx/app/CommandLine.h"
#include "wx/app/GuiListener.h"
#include "wx/devices/CalibrationDialog.h"
#include "wx/devices/ConnectionDialog.h"
#include "wx/devices/ConnectionWatcher.h"
#include "wx/devices/NodeConfirm.h"
#include "wx/devices/SchedulerDialog.h"
#include "wx/devices/ServiceDialog.h"
#include "wx/devices/SocketDialog.h"
#include "wx/devices/TEDSHandler.h"
#include "wx/files/BVHSettings.h"
#include "wx/files/CSVSettings.h"
#include "wx/files/ConvertDialog.h"
#include "wx/files/FillLossDialog.h"
#include "wx/files/MATSettings.h"
#include "wx/files/ReplayDialog.h"
#include "wx/files/TvlogSettings.h"
#include "wx/files/V3DSettings.h"
#include "wx/layouts/LayoutWizardDialog.h"
#include "wx/layouts/PreferencesDialog.h"
#include "wx/layouts/ProjectManagerDialog.h"
#include "wx/sensors/novice/SensorSettingsDialog.h"
#include "wx/support/MainFrameFixture.h"
#include "wx/tracking/MapDialog.h"
#include "wx/tracking/StatusDialog.h"
#include "wx/tracking/TOFDialog.h"
#include "wx/tracking/TrackerDialog.h"
#include "wx/transfers/DownloadDialog.h"
#include "wx/transfers/FirmwareDialog.h"
#include "wx/transfers/LoggingDialog.h"
#include "wx/transfers/UploadDialog.h"

namespace {

using studio::test::ScriptedMainFrame;

// The mode goes through the real command-line reader, so the window gets its options in the form a
// start with "-m" would give them. Mode 2, for example, becomes the two arguments "-m" and "2".
boost::program_options::variables_map MainFrameRegistryMode(int mode)
{
    return studio::ReadCommandLine({L"-m", std::to_wstring(mode)}, 0).options;
}

// Pairs a label with a probe for one dialog. The label is the key by which the expectations below
// name a dialog, so both spellings must agree: a label in an expectation that no entry here
// carries is never looked at.
struct Registered {
    const char* name;
    // The window comes in as an argument, so the same table serves each window a test builds.
    std::function<bool(TavorinStudio*)> exists;
};

// Every getter, asked without creating.
std::vector<Registered> Registry()
{
    // Five of these labels stand in no expected list below: calibration, preferences, layout
    // wizard, io configuration and teds handler. For them the test demands absence in every case,
    // so a dialog that starts to be built at the start of the program shows up here.
    return {
        {"sensor settings", [](TavorinStudio* f) { return f->GetSensorConfigDialog(false) != nullptr; }},
        {"node confirmation", [](TavorinStudio* f) { return f->GetNodeConfirmDialog(false) != nullptr; }},
        {"replay", [](TavorinStudio* f) { return f->GetReplayDialog(false) != nullptr; }},
        {"download", [](TavorinStudio* f) { return f->GetDownloadDialog(false) != nullptr; }},
        {"export", [](TavorinStudio* f) { return f->GetConvertDialog(false) != nullptr; }},
        {"fill loss", [](TavorinStudio* f) { return f->GetFillLossDialog(false) != nullptr; }},
        {"about", [](TavorinStudio* f) { return f->GetAboutDialog(false) != nullptr; }},
        {"tracker", [](TavorinStudio* f) { return f->GetTrackerDialog(false) != nullptr; }},
        {"status", [](TavorinStudio* f) { return f->GetStatusDialog(false) != nullptr; }},
        {"map", [](TavorinStudio* f) { return f->GetMapDialog(false) != nullptr; }},
        {"logging", [](TavorinStudio* f) { return f->GetLoggingDialog(false) != nullptr; }},
        {"firmware", [](TavorinStudio* f) { return f->GetFirmwareDialog(false) != nullptr; }},
        {"csv", [](TavorinStudio* f) { return f->GetCSVSettingsDialog(false) != nullptr; }},
        {"bvh", [](TavorinStudio* f) { return f->GetBVHSettingsDialog(false) != nullptr; }},
        {"mat", [](TavorinStudio* f) { return f->GetMATSettingsDialog(false) != nullptr; }},
        {"v3d", [](TavorinStudio* f) { return f->GetV3DSettingsDialog(false) != nullptr; }},
        {"tvlog", [](TavorinStudio* f) { return f->GetTvlogSettingsDialog(false) != nullptr; }},
        {"upload", [](TavorinStudio* f) { return f->GetUploadDialog(false) != nullptr; }},
        {"service", [](TavorinStudio* f) { return f->GetServiceDialog(false) != nullptr; }},
        {"scheduler", [](TavorinStudio* f) { return f->GetSchedulerDialog(false) != nullptr; }},
        {"project manager", [](TavorinStudio* f) { return f->GetProjectManager(false) != nullptr; }},
        {"tof", [](TavorinStudio* f) { return f->GetTOFDialog(false) != nullptr; }},
        {"calibration", [](TavorinStudio* f) { return f->GetCalibrationDialog(false) != nullptr; }},
        {"preferences", [](TavorinStudio* f) { return f->GetPreferencesDialog(false) != nullptr; }},
        {"layout wizard", [](TavorinStudio* f) { return f->GetLayoutWizard(false) != nullptr; }},
        {"io configuration", [](TavorinStudio* f) { return f->GetIOConfigDialog(false) != nullptr; }},
        {"teds handler", [](TavorinStudio* f) { return f->GetTEDSHandler(false) != nullptr; }},
        {"socket", [](TavorinStudio* f) { return f->GetSocketDialog(false) != nullptr; }},
        {"connection", [](TavorinStudio* f) { return f->GetConnectionDialog(false) != nullptr; }},
        {"watcher", [](TavorinStudio* f) { return f->GetConnectionWatcher(false) != nullptr; }},
    };
}

// Builds a fresh window for each combination of mode and settings and compares every probe with
// the list of the case. Presence and absence are both checked, so a dialog created too early fails
// as much as one that is missing.
TEST_F(ScriptedMainFrame, StartCreatesTheDialogsTheModeAndSettingsAllow)
{
    // The mode travels by the options, the two flags by the settings. Labels of the registry table
    // that are not in the list must answer null.
    struct Case {
        int mode;
        bool onUse;
        bool tof;
        std::vector<std::string> existing;
    };
    // The lists grow from one another: 19 labels here, 20 with the TOF dialog, 25 with the five
    // that the expert mode adds. A new dialog made at every start belongs in this first list and
    // then counts in all three.
    const std::vector<std::string> atStart{"sensor settings", "node confirmation", "replay", "download", "export",
                                           "fill loss", "about", "tracker", "status", "map", "logging", "firmware",
                                           "csv", "bvh", "mat", "v3d", "tvlog", "connection", "watcher"};
    auto withTof = atStart;
    withTof.push_back("tof");
    auto expert = withTof;
    for (const char* name : {"upload", "service", "scheduler", "project manager", "socket"}) {
        expert.push_back(name);
    }
    // Mode 2 brings the TOF dialog even with its setting off, which is why the third case expects
    // the longest list. With creation on use the TOF setting no longer matters, and only the
    // connection dialog and the watcher remain, joined by the socket dialog in mode 2.
    const std::vector<Case> cases{{0, false, false, atStart},
                                  {0, false, true, withTof},
                                  {2, false, false, expert},
                                  {0, true, true, {"connection", "watcher"}},
                                  {2, true, false, {"connection", "watcher", "socket"}}};
    for (const Case& one : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << one.mode << " on use " << one.onUse << " tof " << one.tof);
        // The settings belong to the fixture and outlive a pass of the loop, so the flags are
        // written anew each time, and before the constructor receives them.
        settings.createDialogsOnUse = one.onUse;
        settings.enableTofDialog = one.tof;
        settings.graphicsRenderer = 3;
        // Without this, the hardware acceleration entry of an earlier case could satisfy the
        // search further down.
        CallJournal::Get().Clear();
        auto* window = new TavorinStudio(settings, nullptr);
        // The options must be in place before the probes are asked, because the expected dialogs
        // depend on the mode.
        window->SetOptions(MainFrameRegistryMode(one.mode));
        for (const Registered& entry : Registry()) {
            const bool expected = std::find(one.existing.begin(), one.existing.end(), entry.name) != one.existing.end();
            EXPECT_EQ(entry.exists(window), expected) << entry.name;
        }
        // Entered only in the cases that have the dialog, here the second and the third. The
        // renderer value 3 from the settings must have reached the dialog, and by way of the
        // journalled setter.
        if (std::shared_ptr<TOFDialog>& tof = window->GetTOFDialog(false)) {
            EXPECT_EQ(tof->hardwareAcceleration, 3);
            const auto entries = CallJournal::Get().Entries();
            EXPECT_NE(std::find(entries.begin(), entries.end(), "TOFDialog::SetHardwareAcceleration(3)"),
                      entries.end());
        }
        // wxWidgets only marks a top-level window here and deletes it later from the event loop,
        // hence the pumping before the next case builds its own.
        window->Destroy();
        Pump();
    }
}

// Goes through three stages with one window: handlers refused in mode 0, dialogs opened by menu
// events, and the change to mode 2 with dialogs already there. The stages build on each other, so
// their order matters.
TEST_F(ScriptedMainFrame, MenuHandlersOpenTheirDialogsOrSayWhyNot)
{
    // With creation on use these dialogs do not exist at the start, so one that is found later was
    // made by a call in this test.
    settings.createDialogsOnUse = true;
    MakeFrame();
    frame->SetOptions(MainFrameRegistryMode(0));
    wxCommandEvent event;
    frame->OnService(event);
    frame->OnProjectManager(event);
    frame->OnTOFDialog(event);
    Pump();
    EXPECT_EQ(frame->GetServiceDialog(false), nullptr);
    EXPECT_EQ(frame->GetProjectManager(false), nullptr);
    // The list is compared as a whole: level, text and order must match, and an extra line fails
    // too.
    const std::vector<std::pair<LogLevels, wxString>> reported{
        {LOGLEVEL_DEBUG, "TavorinStudio: OnService resource unavailable"},
        {LOGLEVEL_DEBUG, "TavorinStudio: OnSessionManager resource unavailable"},
        {LOGLEVEL_DEBUG, "TavorinStudio: OnTOFDialog resource unavailable"}};
    EXPECT_EQ(frame->GetLogLines(), reported);

    // The Advanced page is the expert's; the sensor dialog below stays the beginner's.
    frame->SetUserMode(2);
    // Created while the mode is 2 and kept when the mode falls back to 0, so the later menu event
    // meets the same dialog with its Advanced page. The journal is cleared only after this, which
    // keeps the creation out of the expected entries.
    frame->GetPreferencesDialog(true);
    frame->SetUserMode(0);
    CallJournal::Get().Clear();
    // Sent through the window's event handling by its resource id instead of calling a handler, so
    // the binding of the menu item is tested as well.
    wxCommandEvent flash(wxEVT_MENU, XRCID("menu_file_record_flash"));
    frame->ProcessWindowEvent(flash);
    // Asked without creating and used at once: the menu event must already have made the dialog.
    // The cast to the base class accepts a notebook or another book control, so the layout may
    // change its kind.
    auto* loggingBook =
        dynamic_cast<wxBookCtrlBase*>(frame->GetLoggingDialog(false)->FindWindow("config_logging_book"));
    ASSERT_NE(loggingBook, nullptr);
    // Pages count from zero, so this is the second one.
    EXPECT_EQ(loggingBook->GetSelection(), 1);
    EXPECT_TRUE(frame->GetLoggingDialog(false)->IsShown());
    wxCommandEvent record(wxEVT_MENU, XRCID("menu_file_record"));
    frame->ProcessWindowEvent(record);
    wxCommandEvent preferences(wxEVT_MENU, XRCID("menu_config_prefs"));
    // The string of the event names the page to open; the journal below expects it as the argument
    // of ShowTab.
    preferences.SetString("Advanced");
    frame->ProcessWindowEvent(preferences);
    auto* preferencesTabs =
        dynamic_cast<wxBookCtrlBase*>(frame->GetPreferencesDialog(false)->FindWindow("config_tabs"));
    ASSERT_NE(preferencesTabs, nullptr);
    // The selected page is compared by its title, so the test does not depend on the position of
    // the page.
    EXPECT_EQ(preferencesTabs->GetPageText(static_cast<size_t>(preferencesTabs->GetSelection())), "Advanced");
    // The port state has to be set before the handler runs, since the journal expects the port
    // update to reach the sensor dialog before that dialog is raised.
    settings.portStates[""] = PORT_OPEN;
    frame->OnSensorConfig(event);
    const std::vector<std::string> journal{"LoggingDialog::ShowTab(1)",
                                        "LoggingDialog::ShowOnTop()",
                                        "PreferencesDialog::ShowTab(Advanced)",
                                        "SensorConfigDialog::OnSerialUpdate(, true, false, false)",
                                        "SensorConfigDialog::ShowOnTop()"};
    // The main window's calls into the dialogs; the dialogs' own calls back are left out.
    std::vector<std::string> intoDialogs = studio::test::JournalEntries();
    // Searching backwards from position 0 can match only at the beginning, so this is a prefix
    // test: an entry starting with "TavorinStudio::" goes, while "LoggingDialog::ShowTab(1)"
    // stays.
    intoDialogs.erase(std::remove_if(intoDialogs.begin(), intoDialogs.end(),
                                     [](const std::string& entry) { return entry.rfind("TavorinStudio::", 0) == 0; }),
                      intoDialogs.end());
    EXPECT_EQ(intoDialogs, journal);
    EXPECT_TRUE(frame->GetSensorConfigDialog(false)->IsShown());

    // The class of the sensor settings dialog stays what the mode gave it.
    frame->SetUserMode(2);
    // The getter may create here, yet it must hand back the novice dialog made in mode 0. A change
    // of mode does not replace a dialog that exists.
    EXPECT_NE(dynamic_cast<SensorConfigNoviceDialog*>(frame->GetSensorConfigDialog(true).get()), nullptr);
    // The same handler that only logged a line in mode 0 now creates and shows its dialog, so the
    // mode is looked at on each call and not just at the start.
    frame->OnService(event);
    ASSERT_NE(frame->GetServiceDialog(false), nullptr);
    EXPECT_TRUE(frame->GetServiceDialog(false)->IsShown());
}

// Checks both directions between the choice box and the clash behaviour. The functions are static,
// so a plain frame as the parent of the box is enough.
TEST(ExistSelection, ChoiceTextsMapToTheNameClashValues)
{
    // This test has no fixture to check for a display, and windows cannot be created without a
    // running GUI application.
    if (wxTheApp == nullptr || !wxTheApp->IsGUI()) {
        GTEST_SKIP() << "needs a display";
    }
    auto* host = new wxFrame(nullptr, wxID_ANY, "host");
    // The last text belongs to no behaviour and stands for an entry the mapping does not know.
    const wxString texts[] = {"Overwrite", "Append to File", "Auto-Number", "Date (local) in Filename", "Foo"};
    auto* box = new wxChoice(host, wxID_ANY, wxDefaultPosition, wxDefaultSize, 5, texts);
    box->SetSelection(3);
    EXPECT_EQ(TavorinStudio::GetExistSelection(box), tavorin::EXIST_DATE_TIME);
    // An unknown text falls back to automatic numbering, and so does a missing box below.
    box->SetSelection(4);
    EXPECT_EQ(TavorinStudio::GetExistSelection(box), tavorin::EXIST_AUTO_NUMBER);
    EXPECT_EQ(TavorinStudio::GetExistSelection(nullptr), tavorin::EXIST_AUTO_NUMBER);
    // Value 1 selects the entry at index 1. Values 4 and 9 both end at index 0, so a value without
    // an entry of its own leaves a valid selection and not an empty box.
    TavorinStudio::SetExistSelection(box, static_cast<tavorin::ExistBehaviour>(1));
    EXPECT_EQ(box->GetSelection(), 1);
    TavorinStudio::SetExistSelection(box, static_cast<tavorin::ExistBehaviour>(4));
    EXPECT_EQ(box->GetSelection(), 0);
    TavorinStudio::SetExistSelection(box, static_cast<tavorin::ExistBehaviour>(9));
    EXPECT_EQ(box->GetSelection(), 0);
    // Nothing can be compared here; the call passes if it returns without touching the missing
    // box.
    TavorinStudio::SetExistSelection(nullptr, static_cast<tavorin::ExistBehaviour>(1));
    // The box is a child of the frame and is deleted with it.
    host->Destroy();
}

// Adds a real settings file in a temporary folder, so that a close can write its configuration
// without touching the user's own.
class ClosingMainFrame : public ScriptedMainFrame {
protected:
    // The file must be handed to the fixture before the window is made. The options follow, and
    // mode 2 brings in the dialogs whose storing and state the tests watch.
    void OpenExpertFrame()
    {
        fileConfig = std::make_unique<wxFileConfig>(wxEmptyString, wxEmptyString, configFile());
        // Only lent to the fixture; the unique pointer stays the owner.
        settingsFile = fileConfig.get();
        MakeFrame();
        frame->SetOptions(MainFrameRegistryMode(2));
    }
    wxString configFile() const { return (folder.Path() / "settings.ini").string(); }

    // Declared before the configuration and therefore destroyed after it. wxFileConfig writes
    // pending changes when it is destroyed and needs the folder until then.
    tavorin::test::TempDir folder;
    std::unique_ptr<wxFileConfig> fileConfig;
};

// Two transfers at once must lead to a single question, and the answer No must leave the window as
// it was. The second half closes the same window again, which works only because the first close
// was really refused.
TEST_F(ClosingMainFrame, OneQuestionAndNoKeepsEverythingRunning)
{
    OpenExpertFrame();
    // Both a download and an upload are entered; the one question that follows names the download.
    library->activeDownloads[{L"/dev/ttyUSB0", 5u}] = {L"LOG0001.LOG"};
    library->activeUploads[{L"/dev/ttyUSB0", 6u}] = {L"DATA.BIN"};
    answer = wxNO;
    frame->Close();
    // Stops the test here when no question came, since the next lines index the list.
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_EQ(questions[0].text, "Download is active!\nContinue?");
    EXPECT_EQ(questions[0].caption, "Closing TavorinStudio...");
    EXPECT_EQ(questions[0].style, wxYES_NO | wxICON_WARNING);
    EXPECT_EQ(questions[0].parent, nullptr);
    // The refusal has to come before anything is stopped: timer, listener and the quitting flag
    // must all be unchanged.
    EXPECT_FALSE(frame->IsBeingDeleted());
    EXPECT_TRUE(frame->GetTimer()->IsRunning());
    EXPECT_TRUE(frame->GetGuiListener()->IsListening());
    EXPECT_FALSE(frame->IsQuiting());

    // With the transfers gone, logging is the only reason left to ask. The list of questions keeps
    // growing, so the new one is the second.
    library->activeDownloads.clear();
    library->activeUploads.clear();
    frame->GetLoggingDialog(false)->SetLoggingState("/dev/ttyUSB0", true, false);
    frame->Close();
    ASSERT_EQ(questions.size(), 2u);
    EXPECT_EQ(questions[1].text, "Logging to file is active!\nContinue?");
}

// Follows an accepted close from the question to the written file. The journal fixes the order of
// the steps, and the checks after it show the state they leave.
TEST_F(ClosingMainFrame, YesStopsDeliveryStoresAndSavesInOrder)
{
    OpenExpertFrame();
    library->activeDownloads[{L"/dev/ttyUSB0", 5u}] = {L"LOG0001.LOG"};
    // Holding a share keeps the listener alive, so it can still be asked after the close.
    const std::shared_ptr<GuiListener> listener = frame->GetGuiListener();
    answer = wxYES;
    CallJournal::Get().Clear();
    frame->Close();
    EXPECT_EQ(questions.size(), 1u);
    // Delivery and timer stop first, so no update arrives while the state is gathered. Window
    // parameters, sash position and axis bounds come before StoreToConfig, because a value stored
    // later would miss that write. Destroy comes last.
    const std::vector<std::string> expected{"GuiListener::StopListening()",
                                         "wxTimer::Stop()",
                                         "TrackerDialog::StoreWindowParameters()",
                                         "MapDialog::StoreWindowParameters()",
                                         "TOFDialog::StoreWindowParameters()",
                                         "wxSplitterWindow::GetSashPosition(splitter_main, splitter_log_legend)",
                                         "StatusDialog::StoreAxisBounds()",
                                         "MapDialog::StoreAxisBounds()",
                                         "TavorinStudioConfig::StoreToConfig()",
                                         "TavorinStudio::Destroy()"};
    EXPECT_EQ(studio::test::JournalEntries(), expected);
    EXPECT_FALSE(listener->IsListening());
    // The window can still be asked at this point, because the close has only scheduled its
    // deletion.
    EXPECT_FALSE(frame->GetTimer()->IsRunning());
    EXPECT_TRUE(frame->IsQuiting());
    frame = nullptr;  // destroyed by the close
    // The idle pass is where wxWidgets deletes the window, so the pointer had to be dropped before
    // it.
    wxTheApp->ProcessIdle();
    EXPECT_TRUE(wxFileExists(configFile()));
}

// Pins the order in which the destructor gives up the dialogs. The order is fixed by the window
// and does not follow the order of creation.
TEST_F(ScriptedMainFrame, DestructorReleasesTheRegistryLastToFirst)
{
    MakeFrame();
    frame->SetOptions(MainFrameRegistryMode(2));
    // These two are not made at the start even in mode 2. Together with the 25 dialogs of the
    // expert start they give the 27 releases listed below.
    frame->GetTEDSHandler(true);
    frame->GetIOConfigDialog(true);
    CallJournal::Get().Clear();
    // Deleted directly and not by Destroy, so the releases are in the journal as soon as this
    // statement ends.
    delete frame;
    frame = nullptr;
    // The TEDS handler was created before the IO dialog here and is still released first, while
    // the IO dialog comes only 24th. Whoever adds a dialog has to give it a place in this list.
    const std::vector<std::string> expected{
        "TEDSHandler::Release()",     "ConnectionWatcher::Release()", "TvlogSettings::Release()",
        "V3DSettings::Release()",     "MATSettings::Release()",       "BVHSettings::Release()",
        "CSVSettings::Release()",     "FirmwareDialog::Release()",    "SchedulerDialog::Release()",
        "ServiceDialog::Release()",   "MapDialog::Release()",         "StatusDialog::Release()",
        "NodeConfirm::Release()",     "TOFDialog::Release()",         "TrackerDialog::Release()",
        "AboutDialog::Release()",     "ProjectManagerDialog::Release()", "FillLossDialog::Release()",
        "ConvertDialog::Release()",   "UploadDialog::Release()",      "DownloadDialog::Release()",
        "SocketDialog::Release()",    "ReplayDialog::Release()",      "IOConfigDialog::Release()",
        "SensorConfigDialog::Release()", "LoggingDialog::Release()",  "ConnectionDialog::Release()"};
    EXPECT_EQ(studio::test::JournalEntries(), expected);
}

}  // namespace
