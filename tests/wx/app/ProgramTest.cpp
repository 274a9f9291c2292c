// Runs of the built program under the tests' display, each with a fresh
// HOME and working directory.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include <wx/dcmemory.h>
#include <wx/dcscreen.h>
#include <wx/filename.h>
#include <wx/image.h>
#include <wx/process.h>
#include <wx/regex.h>
#include <wx/snglinst.h>
#include <wx/utils.h>

#include "dll/Version.h"
#include "support/TempDir.h"
#include "wx/app/InstanceService.h"
#include "wx/support/BuildPaths.h"
#include "wx/support/MainFrameFixture.h"

namespace fs = std::filesystem;

namespace {

using studio::test::MainFrame;
using studio::test::PumpUntil;
using tavorin::test::TempDir;

// Knows when the program it watches has ended.
class WatchedProcess : public wxProcess {
public:
    void OnTerminate(int /*pid*/, int status) override
    {
        exitStatus = status;
        ended = true;
    }
    bool ended = false;
    int exitStatus = -1;
};

class Program : public MainFrame {
protected:
    void SetUp() override
    {
        MainFrame::SetUp();
        fs::permissions(runtime.Path(), fs::perms::owner_all, fs::perm_options::replace);
        wxGetEnvMap(&environment.env);
        environment.env["HOME"] = home.Path().string();
        environment.env["XDG_RUNTIME_DIR"] = runtime.Path().string();
        environment.env["NO_AT_BRIDGE"] = "1";
        // The toolkit keeps some allocations to the end of the process.
        environment.env["ASAN_OPTIONS"] = "detect_leaks=0";
        environment.cwd = working.Path().string();
    }

    wxString Command(const wxString& arguments) const { return wxString(studio::test::StudioProgram()) + " " + arguments; }

    TempDir home;
    TempDir runtime;
    TempDir working;
    wxExecuteEnv environment;
};

TEST_F(Program, HelpEndsWithStatusOneBeforeAnySettingsFileOrWindow)
{
    wxArrayString output;
    wxArrayString errors;
    const long status = wxExecute(Command("--help"), output, errors, wxEXEC_SYNC, &environment);
    EXPECT_EQ(status, 1);
    const wxString text = wxJoin(output, '\n');
    EXPECT_TRUE(text.Contains("Allowed options:")) << text;
    EXPECT_TRUE(text.Contains("Socket options:"));
    EXPECT_FALSE(fs::exists(home.Path() / ".TavorinStudio"));
}

TEST_F(Program, ALaterStartHandsItsFilesToTheRunningInstanceAndEnds)
{
    // This process plays the running instance.
    wxSingleInstanceChecker checker("TavorinStudio-" + wxGetUserId(), home.Path().string());
    ASSERT_FALSE(checker.IsAnotherRunning());
    CServer server(frame);
    ASSERT_TRUE(server.Create((runtime.Path() / "tavorin_socket").string()));

    WatchedProcess later;
    ASSERT_GT(wxExecute(Command("--file /tmp/a.tvlog --fwu /tmp/b.fwu"), wxEXEC_ASYNC, &later, &environment), 0);
    // The firmware dialog takes its file as the setting it keeps.
    ASSERT_TRUE(PumpUntil(
        [&] { return later.ended && !frame->GetLogLines().empty() && settings.fwuFile == "/tmp/b.fwu"; }));
    const std::pair<LogLevels, wxString> expected{LOGLEVEL_INFO, "Open log file: /tmp/a.tvlog"};
    EXPECT_EQ(frame->GetLogLines().front(), expected);
    EXPECT_NE(frame->GetFirmwareDialog(false), nullptr);
    EXPECT_FALSE(fs::exists(home.Path() / ".TavorinStudio"));
}

// Waits for a visible window whose name matches; empty when none came.
wxString AwaitWindow(const wxString& name, int attempts = 5, int seconds = 60)
{
    // The search can trip over a window that goes while it looks (splash).
    for (int attempt = 0; attempt < attempts; ++attempt) {
        wxArrayString output;
        wxArrayString errors;
        if (wxExecute(wxString::Format("timeout %d xdotool search --sync --onlyvisible --name \"", seconds) + name +
                          "\"",
                      output, errors, wxEXEC_SYNC) == 0 &&
            !output.empty()) {
            return output[0];
        }
    }
    return {};
}

TEST_F(Program, AFatalSignalLeavesAZipWithTheVersionInfoAndShowsThePreview)
{
    if (!wxFileExists("/usr/bin/xdotool")) {
        GTEST_SKIP() << "xdotool is not installed (scripts/install-deps.sh)";
    }
    // The report is made inside the signal handler. A signal that lands
    // while the program waits for an answer of the display server finds
    // the display's lock taken, and the preview never comes: such a run
    // is ended and the program started again.
    wxString preview;
    std::unique_ptr<WatchedProcess> program;
    for (int run = 0; run < 3 && preview.empty(); ++run) {
        program = std::make_unique<WatchedProcess>();
        const long pid = wxExecute(Command("--nosplash"), wxEXEC_ASYNC, program.get(), &environment);
        ASSERT_GT(pid, 0);
        const bool shown = !AwaitWindow("Tavorin Studio").empty();
        EXPECT_EQ(wxKill(pid, wxSIGSEGV), 0);
        preview = shown ? AwaitWindow("Debug report", 1, 30) : wxString();
        if (preview.empty()) {
            wxKill(pid, wxSIGKILL);
            ASSERT_TRUE(PumpUntil([&] { return program->ended; }));
            // The ended run may have left a report half written.
            std::vector<fs::path> unfinished;
            for (const auto& entry : fs::recursive_directory_iterator(home.Path())) {
                if (entry.path().extension() == ".zip") {
                    unfinished.push_back(entry.path());
                }
            }
            for (const fs::path& file : unfinished) {
                fs::remove(file);
            }
        }
    }
    // Ends a program the test leaves running: ctest waits for its output.
    const long pid = program->GetPid();
    const std::shared_ptr<void> killer(nullptr, [&program, pid](void*) {
        if (!program->ended) {
            wxKill(pid, wxSIGKILL);
            PumpUntil([&] { return program->ended; });
        }
    });
    ASSERT_FALSE(preview.empty());
    // A key can reach the window before it has the focus: pressed again.
    for (int press = 0; press < 3 && !program->ended; ++press) {
        wxExecute("xdotool windowfocus --sync " + preview + " key Return", wxEXEC_SYNC);
        PumpUntil([&] { return program->ended; }, std::chrono::seconds(20));
    }
    ASSERT_TRUE(program->ended);

    fs::path report;
    for (const auto& entry : fs::recursive_directory_iterator(home.Path())) {
        if (entry.path().extension() == ".zip") {
            report = entry.path();
        }
    }
    ASSERT_FALSE(report.empty());
    wxArrayString lines;
    wxArrayString errors;
    const wxString readInfo = "python3 -c \"import sys, zipfile; "
                              "sys.stdout.write(zipfile.ZipFile(sys.argv[1]).read('info.txt').decode())\" ";
    ASSERT_EQ(wxExecute(readInfo + report.string(), lines, errors, wxEXEC_SYNC), 0)
        << report << ": " << wxJoin(errors, '\n');
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_TRUE(wxRegEx("^[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}$").Matches(lines[0])) << lines[0];
    EXPECT_EQ(lines[1], "Tavorin Studio v" + wxString(tavorin::GetLibraryVersionFull()));
}

// The window's position and size on the screen, from xdotool.
wxRect WindowRect(const wxString& window)
{
    wxArrayString output;
    wxArrayString errors;
    wxExecute("xdotool getwindowgeometry " + window, output, errors, wxEXEC_SYNC);
    wxRect rect;
    wxRegEx position("Position: (-?[0-9]+),(-?[0-9]+)");
    wxRegEx geometry("Geometry: ([0-9]+)x([0-9]+)");
    for (const wxString& line : output) {
        if (position.Matches(line)) {
            rect.x = wxAtoi(position.GetMatch(line, 1));
            rect.y = wxAtoi(position.GetMatch(line, 2));
        }
        if (geometry.Matches(line)) {
            rect.width = wxAtoi(geometry.GetMatch(line, 1));
            rect.height = wxAtoi(geometry.GetMatch(line, 2));
        }
    }
    return rect;
}

TEST_F(Program, StartsInBothModesAndEndsWithStatusZeroFromItsExitItem)
{
    if (!wxFileExists("/usr/bin/xdotool")) {
        GTEST_SKIP() << "xdotool is not installed (scripts/install-deps.sh)";
    }
    for (const int mode : {0, 2}) {
        SCOPED_TRACE(mode);
        WatchedProcess program;
        const long pid = wxExecute(Command(wxString::Format("--nosplash -m %d", mode)), wxEXEC_ASYNC, &program,
                                   &environment);
        ASSERT_GT(pid, 0);
        const wxString window = AwaitWindow("Tavorin Studio");
        ASSERT_FALSE(window.empty());
        // Let the first paint happen before the picture is taken.
        PumpUntil([] { return false; }, std::chrono::seconds(2));
        const wxRect rect = WindowRect(window);
        if (!rect.IsEmpty()) {
            wxBitmap picture(rect.GetSize());
            wxScreenDC screen;
            wxMemoryDC memory(picture);
            memory.Blit(0, 0, rect.width, rect.height, &screen, rect.x, rect.y);
            memory.SelectObject(wxNullBitmap);
            const wxString file = wxString(studio::test::StudioBuildDir()) +
                                  wxString::Format("/screenshot-main-window-mode%d.png", mode);
            EXPECT_TRUE(picture.SaveFile(file, wxBITMAP_TYPE_PNG));
        }
        // A failed automatic update check (no network here) asks to be acknowledged.
        wxArrayString messages;
        wxArrayString errors;
        if (wxExecute(wxString::Format("xdotool search --onlyvisible --pid %ld", pid), messages, errors,
                      wxEXEC_SYNC) == 0) {
            for (const wxString& message : messages) {
                if (message != window) {
                    wxExecute("xdotool windowfocus --sync " + message + " key Return", wxEXEC_SYNC);
                }
            }
        }
        // The exit item's accelerator.
        wxExecute("xdotool windowfocus --sync " + window + " key ctrl+q", wxEXEC_SYNC);
        ASSERT_TRUE(PumpUntil([&] { return program.ended; }, std::chrono::seconds(60)));
        EXPECT_EQ(program.exitStatus, 0);
    }
}

}  // namespace
