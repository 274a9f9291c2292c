/*
 * Exercises the main window and the dialogs it owns, in two groups. The first works on the
 * ready-made frame of its fixture and follows one thing from outside into the window: a log line
 * from another thread, a file handed over, socket options or an image on disk. The second runs one
 * parameterised test over a table of dialogs and makes the frame itself, because the user mode has
 * to be in the settings before the window exists. Several results only appear once the event loop
 * has run, so the tests pump events before they look.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <thread>


#include <wx/button.h>
#include <wx/evtloop.h>
#include <wx/image.h>
#include <wx/radiobox.h>
#include <wx/textctrl.h>
#include <wx/xrc/xmlres.h>

#include "dll/TavorinAPI.h"
#include "support/FreePort.h"
#include "support/TempDir.h"
#include "wx/support/BuildPaths.h"
#include "wx/app/CommandLine.h"
#include "wx/app/InstanceService.h"
#include "wx/files/ConvertDialog.h"
#include "wx/support/MainFrameFixture.h"
#include "wx/devices/SocketDialog.h"
#include "wx/frame/TavorinStudio.h"
#include "wx/controls/StatusListCtrl.h"
#include "wx/app/AboutDialog.h"
#include "wx/devices/CalibrationDialog.h"
#include "wx/devices/ConnectionDialog.h"
#include "wx/devices/IOConfigDialog.h"
#include "wx/devices/SchedulerDialog.h"
#include "wx/devices/ServiceDialog.h"
#include "wx/sensors/SensorSettingsBase.h"
#include "wx/tracking/StatusDialog.h"
#include "wx/tracking/TrackerDialog.h"
#include "wx/transfers/DownloadDialog.h"
#include "wx/transfers/FirmwareDialog.h"
#include "wx/transfers/LoggingDialog.h"

namespace fs = std::filesystem;

namespace {

using studio::test::MainFrame;
using studio::test::PumpUntil;

TEST_F(MainFrame, LinesFromAnyThreadReachThePaneOnTheGuiThread)
{
    // The worker is joined before the GUI thread logs, so the order of the two lines is fixed and
    // index 0 below must be the warning.
    std::thread worker([this] { frame->AddLog(LOGLEVEL_WARNING, "from a worker"); });
    worker.join();
    frame->AddLog(LOGLEVEL_ERROR, "from the GUI thread");
    // Asserted rather than expected, because the checks below index into the lines and would read
    // past the end after a timeout.
    ASSERT_TRUE(PumpUntil([this] { return frame->GetLogLines().size() == 2; }));
    EXPECT_EQ(frame->GetLogLines()[0], std::make_pair(LOGLEVEL_WARNING, wxString("from a worker")));
    StatusListCtrl* pane = frame->GetStatusList();
    ASSERT_NE(pane, nullptr);
    ASSERT_EQ(pane->GetItemCount(), 2);
    // Row 1 is the second line logged, and column 2 carries its message.
    EXPECT_EQ(pane->GetItemText(1, 2), "from the GUI thread");
}

TEST_F(MainFrame, HandedOverFilesOpenAfterTheRequestIsAnswered)
{
    using studio::OpenHandedOver;
    // Without a frame the request is refused. With one, even the unknown kind "x" is answered with
    // true, so a true result does not mean that a file will open.
    EXPECT_FALSE(OpenHandedOver(nullptr, "file", "/tmp/a.tvlog"));
    EXPECT_TRUE(OpenHandedOver(frame, "x", "/tmp/x.tvlog"));
    EXPECT_TRUE(OpenHandedOver(frame, "file", "/tmp/a.tvlog"));
    // No events have been pumped yet, so nothing has been logged while the requests were being
    // answered.
    EXPECT_TRUE(frame->GetLogLines().empty());
    EXPECT_TRUE(OpenHandedOver(frame, "fwu", "/tmp/b.fwu"));
    // The firmware dialog takes its file as the setting it keeps.
    const wxArrayString handedOver(1, "/tmp/a.tvlog");
    // Passing false asks for the dialog without making it, so the result may be null until the
    // handed-over file is opened. The empty array then simply keeps the wait below going.
    auto exportSources = [this] {
        const std::shared_ptr<ConvertDialog>& convert = frame->GetConvertDialog(false);
        return convert ? convert->GetSourceFiles() : wxArrayString();
    };
    // Both files must have arrived before the wait ends. The comparison is with exactly one source
    // file, so it also fails if "/tmp/x.tvlog" from the unknown kind had been added.
    EXPECT_TRUE(PumpUntil([&] { return exportSources() == handedOver && settings.fwuFile == "/tmp/b.fwu"; }));
    EXPECT_EQ(exportSources(), handedOver);
    EXPECT_TRUE(frame->GetConvertDialog(false)->IsShown());
    EXPECT_NE(frame->GetFirmwareDialog(false), nullptr);
    EXPECT_TRUE(frame->IsShown());
}

TEST_F(MainFrame, SocketOptionsFillTheForwardingDialogOnlyInExpertMode)
{
    const unsigned port = tavorin::test::FreePort();
    ASSERT_NE(port, 0u);
    const std::wstring portText = std::to_wstring(port);
    // The same port is given in both rounds and only the mode differs. In mode 0 the port is
    // ignored and no dialog is made; in mode 2 it opens the dialog.
    auto options = studio::ReadCommandLine({L"-m", L"0", L"--port", portText}, 0).options;
    frame->SetOptions(options);
    EXPECT_EQ(frame->GetSocketDialog(false), nullptr);
    EXPECT_EQ(frame->GetUserMode(), 0);

    options = studio::ReadCommandLine({L"-m", L"2", L"--port", portText}, 0).options;
    frame->SetOptions(options);
    SocketDialog* dialog = frame->GetSocketDialog(false).get();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(frame->GetUserMode(), 2);
    EXPECT_EQ(dynamic_cast<wxTextCtrl*>(dialog->FindWindow("socket_port"))->GetValue(), wxString(portText));
    // A port given without a host leaves the host empty and selects entry 1, the server role.
    EXPECT_EQ(dynamic_cast<wxTextCtrl*>(dialog->FindWindow("socket_host"))->GetValue(), "");
    EXPECT_EQ(dynamic_cast<wxRadioBox*>(dialog->FindWindow("socket_client_server"))->GetSelection(), 1);
    // The forwarding server runs on that port and the button stops it.
    EXPECT_NE(dialog->GetTcpListener(), nullptr);
    EXPECT_EQ(dynamic_cast<wxButton*>(dialog->FindWindow("socket_start"))->GetLabel(), "Stop");
    EXPECT_TRUE(tavorin::NetworkFindConnection(L"", port));
    // Stopped as the dialog stops it: the connection and its listener go.
    dialog->DestructTCP();
    EXPECT_FALSE(tavorin::NetworkFindConnection(L"", port));
}

TEST_F(MainFrame, ForwardingDialogWithoutItsLayoutSaysSo)
{
    // An empty set of layouts while the dialog is made.
    std::unique_ptr<wxXmlResource> saved(wxXmlResource::Set(new wxXmlResource(wxXRC_USE_LOCALE)));
    // The dialog is made while the global layout set is empty, so it has no controls to find
    // later. The real set goes back straight afterwards.
    SocketDialog* dialog = new SocketDialog(frame);
    // Set returns the set it replaces, here the empty one, which the caller then owns and must
    // delete. The release hands the saved set back to the library, so it is not freed twice.
    delete wxXmlResource::Set(saved.release());
    dialog->Initialize(studio::ReadCommandLine({L"-p", L"5000"}, 0).options);
    ASSERT_TRUE(PumpUntil([this] { return frame->GetLogLines().size() >= 2; }));
    EXPECT_EQ(frame->GetLogLines()[0], std::make_pair(LOGLEVEL_DEBUG, wxString("SocketDialog: UpdateButtons resource unavailable")));
    EXPECT_EQ(frame->GetLogLines()[1], std::make_pair(LOGLEVEL_DEBUG, wxString("SocketDialog: Initialize resource unavailable")));
    // This dialog was made directly and not through one of the frame's getters, so the test ends
    // it itself. Destroy is the wxWidgets way, since events for the window may still be waiting.
    dialog->Destroy();
}

TEST_F(MainFrame, ImagesAreScaledAndKeptForTheRun)
{
    tavorin::test::TempDir working(true);
    fs::create_directories(working.Path() / "resource" / "images");
    // A resource folder from which the program could start: its main layout.
    std::ofstream(working.Path() / "resource" / "TavorinStudio.xrc") << "<resource/>\n";
    // A resource folder or a scaled image remembered from an earlier test would be used in place
    // of the folder set up here.
    ResetResourceDirCache();
    TavorinStudio::ClearIconCache();
    fs::copy_file(fs::path(studio::test::SourcePath("")) / "resources" / "Tavorin_splash.png",
                  working.Path() / "resource" / "images" / "Tavorin_splash.png");
    // Another test in the same process may have registered the handler already, so it is added
    // only when absent. wxImage takes ownership of it.
    if (wxImage::FindHandler(wxBITMAP_TYPE_PNG) == nullptr) {
        wxImage::AddHandler(new wxPNGHandler);
    }
    const wxBitmap full = TavorinStudio::GetBitmap("Tavorin_splash", wxSize(500, 249));
    ASSERT_TRUE(full.IsOk());
    EXPECT_EQ(full.GetSize(), wxSize(500, 249));
    // The same name at another size must give a bitmap of that size, so the size has to be part of
    // what is looked up.
    EXPECT_EQ(TavorinStudio::GetBitmap("Tavorin_splash", wxSize(50, 25)).GetSize(), wxSize(50, 25));
    fs::remove(working.Path() / "resource" / "images" / "Tavorin_splash.png");
    // The file is gone by now, so this bitmap can only come from memory. It was asked for at the
    // same size two steps earlier.
    EXPECT_TRUE(TavorinStudio::GetBitmap("Tavorin_splash", wxSize(50, 25)).IsOk());
    EXPECT_FALSE(TavorinStudio::GetBitmap("missing", wxSize(16, 16)).IsOk());
    EXPECT_TRUE(TavorinStudio::GetBitmapBundle("Tavorin_splash", wxSize(50, 25), true).IsOk());
    // Forgets the temporary folder and its images, which would otherwise reach the tests that
    // follow.
    ResetResourceDirCache();
    TavorinStudio::ClearIconCache();
}

}  // namespace

// Escape closes each of the main window's dialogs that has a Close button,
// as it does in other GTK programs.
namespace studio::test {
namespace {

struct EscapeCase {
    const char* name;
    // Makes the dialog through the frame's getter, with true to create it. The plain pointer does
    // not own the dialog.
    std::function<wxDialog*(TavorinStudio&)> make;
    int userMode;
};

// Each name becomes part of a test name, so it must stay unique. The sensor settings getter is
// listed twice because the user mode decides which dialog it gives.
const EscapeCase kEscapeCases[] = {
    {"connections", [](TavorinStudio& f) { return f.GetConnectionDialog(true).get(); }, 0},
    {"novice sensor settings", [](TavorinStudio& f) { return f.GetSensorConfigDialog(true).get(); }, 0},
    {"calibration", [](TavorinStudio& f) { return f.GetCalibrationDialog(true).get(); }, 0},
    {"download", [](TavorinStudio& f) { return f.GetDownloadDialog(true).get(); }, 0},
    {"about", [](TavorinStudio& f) { return f.GetAboutDialog(true).get(); }, 0},
    {"tracker", [](TavorinStudio& f) { return f.GetTrackerDialog(true).get(); }, 0},
    {"status", [](TavorinStudio& f) { return f.GetStatusDialog(true).get(); }, 0},
    {"logging", [](TavorinStudio& f) { return f.GetLoggingDialog(true).get(); }, 0},
    {"firmware", [](TavorinStudio& f) { return f.GetFirmwareDialog(true).get(); }, 0},
    {"service", [](TavorinStudio& f) { return f.GetServiceDialog(true).get(); }, 2},
    {"scheduler", [](TavorinStudio& f) { return f.GetSchedulerDialog(true).get(); }, 2},
    {"IO settings", [](TavorinStudio& f) { return f.GetIOConfigDialog(true).get(); }, 2},
    {"expert sensor settings", [](TavorinStudio& f) { return f.GetSensorConfigDialog(true).get(); }, 2},
};

class DialogEscape : public ScriptedMainFrame, public testing::WithParamInterface<EscapeCase> {};

TEST_P(DialogEscape, EscapeClosesTheDialog)
{
    // The mode goes into the settings before the frame is made and is set again on the frame
    // afterwards, so both agree when the dialog is built.
    settings.userMode = static_cast<UserMode>(GetParam().userMode);
    if (GetParam().userMode == 2) {
        // The program loads the expert sensor dialog's layout in expert mode only.
        wxXmlResource::Get()->Load(SourcePath("/resources/ConfigExpert.xrc"));
    }
    MakeFrame();
    frame->SetUserMode(GetParam().userMode);
    wxDialog* dialog = GetParam().make(*frame);
    ASSERT_NE(dialog, nullptr);
    dialog->Show();
    Pump();
    ASSERT_TRUE(dialog->IsShown());

    // The key event is built by hand and sent to the dialog itself, so the test does not depend on
    // keyboard focus, which a test run cannot count on.
    wxKeyEvent escape(wxEVT_CHAR_HOOK);
    escape.m_keyCode = WXK_ESCAPE;
    escape.SetEventObject(dialog);
    dialog->ProcessWindowEvent(escape);
    Pump();
    EXPECT_FALSE(dialog->IsShown());
}

INSTANTIATE_TEST_SUITE_P(Dialogs, DialogEscape, testing::ValuesIn(kEscapeCases),
                         [](const testing::TestParamInfo<EscapeCase>& info) {
                             // GoogleTest accepts only letters, digits and underscores here, so
                             // "novice sensor settings" becomes "novice_sensor_settings".
                             std::string name = info.param.name;
                             for (char& letter : name) {
                                 if (letter == ' ') {
                                     letter = '_';
                                 }
                             }
                             return name;
                         });

}  // namespace
}  // namespace studio::test
