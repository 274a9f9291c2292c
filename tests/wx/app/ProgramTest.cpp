// Runs of the built program under the tests' display, each with a fresh
// HOME and working directory.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>

#include <poll.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <wx/dcmemory.h>
#include <wx/dcscreen.h>
#include <wx/fileconf.h>
#include <wx/filename.h>
#include <wx/wfstream.h>
#include <wx/image.h>
#include <wx/regex.h>
#include <wx/snglinst.h>
#include <wx/utils.h>

#include "dll/Version.h"
#include "support/ChildProcess.h"
#include "support/TempDir.h"
#include "wx/app/InstanceService.h"
#include "wx/app/LocalUpdateServer.h"
#include "wx/files/ConvertDialog.h"
#include "wx/support/BuildPaths.h"
#include "wx/support/MainFrameFixture.h"

namespace fs = std::filesystem;

namespace {

using studio::test::MainFrame;
using studio::test::PumpUntil;
using tavorin::test::ChildProcess;
using tavorin::test::RunCommand;
using tavorin::test::TempDir;
using Arguments = std::vector<std::string>;

class Program : public MainFrame {
protected:
    void SetUp() override
    {
        MainFrame::SetUp();
        fs::permissions(runtime.Path(), fs::perms::owner_all, fs::perm_options::replace);
        environment.environment["HOME"] = home.Path().string();
        environment.environment["XDG_RUNTIME_DIR"] = runtime.Path().string();
        environment.environment["NO_AT_BRIDGE"] = "1";
        // The automatic update check of a fresh start asks a local server,
        // which has nothing new: no box comes at a moment of its own choosing.
        environment.environment["TAVORIN_UPDATE_URL"] = updates.Url();
        environment.environment["TAVORIN_UPDATE_CA"] = updates.CaFile();
        // The toolkit keeps some allocations to the end of the process.
        environment.environment["ASAN_OPTIONS"] = "detect_leaks=0";
        environment.workingDirectory = working.Path().string();
    }

    static Arguments Command(Arguments arguments)
    {
        arguments.insert(arguments.begin(), studio::test::StudioProgram());
        return arguments;
    }

    TempDir home;
    TempDir runtime;
    TempDir working;
    tavorin::test::LocalUpdateServer updates{200, "{}"};
    tavorin::test::ChildSetup environment;
};

TEST_F(Program, HelpEndsWithStatusOneBeforeAnySettingsFileOrWindow)
{
    const tavorin::test::CommandResult help = RunCommand(Command({"--help"}), environment);
    EXPECT_EQ(help.status, 1);
    wxString text;
    for (const std::string& line : help.output) {
        text << line << '\n';
    }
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

    ChildProcess later;
    ASSERT_TRUE(later.Start(Command({"--file", "/tmp/a.tvlog", "--fwu", "/tmp/b.fwu"}), environment));
    // The firmware dialog takes its file as the setting it keeps.
    const wxArrayString handedOver(1, "/tmp/a.tvlog");
    auto exportSources = [this] {
        const std::shared_ptr<ConvertDialog>& convert = frame->GetConvertDialog(false);
        return convert ? convert->GetSourceFiles() : wxArrayString();
    };
    ASSERT_TRUE(PumpUntil(
        [&] { return later.Ended() && exportSources() == handedOver && settings.fwuFile == "/tmp/b.fwu"; }));
    EXPECT_TRUE(frame->GetConvertDialog(false)->IsShown());
    EXPECT_NE(frame->GetFirmwareDialog(false), nullptr);
    EXPECT_FALSE(fs::exists(home.Path() / ".TavorinStudio"));
}

// Waits for a visible window whose name matches; empty when none came.
wxString AwaitWindow(const wxString& name, int attempts = 5, int seconds = 60)
{
    // The search can trip over a window that goes while it looks (splash).
    for (int attempt = 0; attempt < attempts; ++attempt) {
        const tavorin::test::CommandResult found =
            RunCommand({"timeout", std::to_string(seconds), "xdotool", "search", "--sync", "--onlyvisible", "--name",
                        name.ToStdString()});
        if (found.status == 0 && !found.output.empty()) {
            return found.output[0];
        }
    }
    return {};
}

// The visible windows that xdotool's search options pick; none when every
// search tripped over a window that went while it looked: such a search
// ends with an X error and no windows, as if it had found none.
std::optional<std::vector<std::string>> VisibleWindows(const Arguments& options)
{
    Arguments search = {"xdotool", "search", "--onlyvisible"};
    search.insert(search.end(), options.begin(), options.end());
    for (int attempt = 0; attempt < 10; ++attempt) {
        const tavorin::test::CommandResult found = RunCommand(search);
        // Finding nothing is status 1 without a word.
        if (found.status == 0 || (found.status == 1 && found.errors.empty())) {
            return found.output;
        }
    }
    return std::nullopt;
}

// The lines a command prints, or an error naming its failure.
wxArrayString CommandOutput(const Arguments& command)
{
    const tavorin::test::CommandResult result = RunCommand(command);
    wxArrayString lines;
    if (result.status != 0) {
        wxString failure = wxString::Format("status %d:", result.status);
        for (const std::string& line : result.errors) {
            failure << '\n' << line;
        }
        lines.push_back(failure);
        return lines;
    }
    for (const std::string& line : result.output) {
        lines.push_back(line);
    }
    return lines;
}

// Focuses a window of another program and types into it.
void PressKeyIn(const wxString& window, const std::string& key)
{
    RunCommand({"xdotool", "windowfocus", "--sync", window.ToStdString(), "key", key});
}

// True once the process, which need not be this one's child, has ended.
bool Ended(int pidfd)
{
    pollfd ready{pidfd, POLLIN, 0};
    return poll(&ready, 1, 0) == 1;
}

// The crashed program only writes a record and starts a report process from
// its signal handler; that process makes the zip and shows the preview. So
// neither waits for the display's lock, wherever the signal lands: also
// while the display server answers nobody but another client.
TEST_F(Program, AFatalSignalLeavesAZipWithTheVersionInfoAndShowsThePreview)
{
    if (!wxFileExists("/usr/bin/xdotool")) {
        GTEST_SKIP() << "xdotool is not installed (scripts/install-deps.sh)";
    }
    for (const bool displayHeld : {false, true}) {
        SCOPED_TRACE(displayHeld ? "signal while the display server is held" : "signal to the shown window");
        ChildProcess program;
        ASSERT_TRUE(program.Start(Command({"--nosplash"}), environment));
        const long pid = program.Pid();
        // Ends what the test leaves running: ctest waits for its output.
        long reportPid = 0;
        const std::shared_ptr<void> killer(nullptr, [&reportPid](void*) {
            if (reportPid > 0) {
                wxKill(reportPid, wxSIGKILL);
            }
        });
        ASSERT_FALSE(AwaitWindow("Tavorin Studio").empty());
        if (displayHeld) {
            // Waits without dispatching: this process's own display calls
            // would wait for the server too.
            const std::string command = "python3 " + studio::test::SourcePath("/tests/wx/app/crash_under_grab.py") +
                                        " " + std::to_string(pid) + " 120";
            FILE* grab = popen(command.c_str(), "r");
            ASSERT_NE(grab, nullptr);
            char said[16] = {};
            const bool read = fgets(said, sizeof(said), grab) != nullptr;
            EXPECT_EQ(pclose(grab), 0);
            ASSERT_TRUE(read);
            EXPECT_STREQ(said, "ended\n");
        } else {
            EXPECT_EQ(wxKill(pid, wxSIGSEGV), 0);
        }
        ASSERT_TRUE(PumpUntil([&] { return program.Ended(); }));

        const wxString preview = AwaitWindow("Debug report");
        ASSERT_FALSE(preview.empty());
        const wxArrayString previewPid = CommandOutput({"xdotool", "getwindowpid", preview.ToStdString()});
        ASSERT_EQ(previewPid.size(), 1u);
        ASSERT_TRUE(previewPid[0].ToLong(&reportPid)) << previewPid[0];
        EXPECT_NE(reportPid, pid);
        const int reporter = static_cast<int>(syscall(SYS_pidfd_open, static_cast<pid_t>(reportPid), 0));
        ASSERT_GE(reporter, 0);
        const std::shared_ptr<void> closer(nullptr, [reporter](void*) { close(reporter); });
        // A key can reach the window before it has the focus: pressed again.
        for (int press = 0; press < 3 && !Ended(reporter); ++press) {
            PressKeyIn(preview, "Return");
            PumpUntil([&] { return Ended(reporter); }, std::chrono::seconds(20));
        }
        ASSERT_TRUE(Ended(reporter));
        reportPid = 0;

        std::vector<fs::path> reports;
        for (const auto& entry : fs::recursive_directory_iterator(home.Path())) {
            if (entry.path().extension() == ".zip") {
                reports.push_back(entry.path());
            }
        }
        ASSERT_EQ(reports.size(), 1u);
        const wxArrayString lines = CommandOutput(
            {"python3", "-c",
             "import sys, zipfile; sys.stdout.write(zipfile.ZipFile(sys.argv[1]).read('info.txt').decode())",
             reports[0].string()});
        ASSERT_EQ(lines.size(), 2u) << wxJoin(lines, '\n');
        EXPECT_TRUE(wxRegEx("^[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}$").Matches(lines[0])) << lines[0];
        EXPECT_EQ(lines[1], "Tavorin Studio v" + wxString(tavorin::GetLibraryVersionFull()));
        // The context is the crashed process's: its stack runs through the
        // program's own code and its modules include the program.
        const std::string readContext =
            "import sys, zipfile, xml.etree.ElementTree as tree; z = zipfile.ZipFile(sys.argv[1]); "
            "print(sorted(z.namelist())); r = tree.fromstring(z.read('TavorinStudio.xml')); "
            "print(r.get('kind'), r.find('system') is not None); "
            "print(any(f.get('module', '').endswith('/TavorinStudio') for f in r.iter('frame'))); "
            "print(any(m.get('path', '').endswith('/TavorinStudio') for m in r.iter('module')))";
        const wxArrayString context = CommandOutput({"python3", "-c", readContext, reports[0].string()});
        ASSERT_EQ(context.size(), 4u) << wxJoin(context, '\n');
        EXPECT_EQ(context[0], "['TavorinStudio.xml', 'info.txt']");
        EXPECT_EQ(context[1], "exception True");
        EXPECT_EQ(context[2], "True");
        EXPECT_EQ(context[3], "True");
        fs::remove(reports[0]);
    }
}

// The window's position and size on the screen, from xdotool.
wxRect WindowRect(const wxString& window)
{
    const wxArrayString output = CommandOutput({"xdotool", "getwindowgeometry", window.ToStdString()});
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

// Starts the program, photographs its main window into the build tree and
// quits it by its exit key.
void RunPhotographAndQuit(const Arguments& command, const tavorin::test::ChildSetup& environment,
                          const wxString& screenshot)
{
    ChildProcess program;
    ASSERT_TRUE(program.Start(command, environment));
    const wxString window = AwaitWindow("Tavorin Studio");
    ASSERT_FALSE(window.empty());
    const wxRect rect = WindowRect(window);
    if (!rect.IsEmpty()) {
        // The picture is taken once the window has painted itself: a window
        // not yet painted is one colour all over.
        wxBitmap picture(rect.GetSize());
        const auto photograph = [&] {
            wxScreenDC screen;
            wxMemoryDC memory(picture);
            memory.Blit(0, 0, rect.width, rect.height, &screen, rect.x, rect.y);
            memory.SelectObject(wxNullBitmap);
            const wxImage image = picture.ConvertToImage();
            const unsigned char* pixels = image.GetData();
            const size_t bytes = static_cast<size_t>(image.GetWidth()) * image.GetHeight() * 3;
            for (size_t i = 3; i < bytes; ++i) {
                if (pixels[i] != pixels[i % 3]) {
                    return true;
                }
            }
            return false;
        };
        EXPECT_TRUE(PumpUntil(photograph)) << "the main window never painted itself";
        EXPECT_TRUE(picture.SaveFile(wxString(studio::test::StudioBuildDir()) + "/" + screenshot, wxBITMAP_TYPE_PNG));
    }
    // The exit item's accelerator.
    PressKeyIn(window, "ctrl+q");
    ASSERT_TRUE(PumpUntil([&] { return program.Ended(); }, std::chrono::seconds(60)));
    EXPECT_EQ(program.ExitStatus(), 0);
}

TEST_F(Program, StartsInBothModesAndEndsWithStatusZeroFromItsExitItem)
{
    if (!wxFileExists("/usr/bin/xdotool")) {
        GTEST_SKIP() << "xdotool is not installed (scripts/install-deps.sh)";
    }
    for (const int mode : {0, 2}) {
        SCOPED_TRACE(mode);
        RunPhotographAndQuit(Command({"--nosplash", "-m", std::to_string(mode)}), environment,
                             wxString::Format("screenshot-main-window-mode%d.png", mode));
    }
}

// A settings file of two projects, one with a layout of the user's: the
// program runs on it and ends cleanly, and the file keeps both.
TEST_F(Program, RunsOnASettingsFileOfSeveralProjectsAndKeepsThem)
{
    if (!wxFileExists("/usr/bin/xdotool")) {
        GTEST_SKIP() << "xdotool is not installed (scripts/install-deps.sh)";
    }
    const wxString path = (home.Path() / ".TavorinStudio").string();
    {
        wxFileConfig file("TavorinStudio", wxString(), path, wxString(), wxCONFIG_USE_LOCAL_FILE);
        TavorinStudioConfig project;
        project.SetUserMode(USER_MODE_EXPERT);
        project.autoUpdate = false;
        PlotLayoutInfo mine(L"Mine");
        mine.rows = 1;
        mine.columns = 1;
        mine.cells.resize(1);
        project.plotLayouts.push_back(mine);
        project.plotHistorySeconds = 600;
        project.StoreToConfig(&file, "Lab B");
        project.plotHistorySeconds = 300;
        project.StoreToConfig(&file, "Default");
        file.Write("/ProfilePath", "Default");
    }
    RunPhotographAndQuit(Command({"--nosplash", "-m", "2"}), environment, "screenshot-main-window-projects.png");
    wxFileInputStream input(path);
    const wxFileConfig kept(input);
    EXPECT_EQ(kept.Read("/ProfilePath", wxString()), "Default");
    EXPECT_EQ(kept.Read("/Default/plotHistorySeconds", 0L), 300);
    EXPECT_EQ(kept.Read("/Lab B/plotHistorySeconds", 0L), 600);
    EXPECT_TRUE(kept.HasGroup("/Lab B/plotLayouts/Mine"));
}

// The setting of the project current at start shows the manager once the
// main window is up.
TEST_F(Program, TheProjectManagerShowsAtStartInExpertModeWhenItsSettingIsOn)
{
    if (!wxFileExists("/usr/bin/xdotool")) {
        GTEST_SKIP() << "xdotool is not installed (scripts/install-deps.sh)";
    }
    std::ofstream((home.Path() / ".TavorinStudio").string(), std::ios::binary)
        << "ProfilePath=Default\n[Default]\nshowProjectManagerOnStartup=1\n";
    ChildProcess program;
    ASSERT_TRUE(program.Start(Command({"--nosplash", "-m", "2"}), environment));
    ASSERT_FALSE(AwaitWindow("Tavorin Studio").empty());
    EXPECT_FALSE(AwaitWindow("^Projects$").empty());
}

// The manager shown at start opens centred on the main window (not in the
// screen's corner), the Escape key typed into it closes it as its Close
// button does, and the main window's exit key then ends the program.
TEST_F(Program, TheProjectManagerAtStartOpensCentredAndEndsOnEscape)
{
    if (!wxFileExists("/usr/bin/xdotool")) {
        GTEST_SKIP() << "xdotool is not installed (scripts/install-deps.sh)";
    }
    std::ofstream((home.Path() / ".TavorinStudio").string(), std::ios::binary)
        << "ProfilePath=Default\n[Default]\nshowProjectManagerOnStartup=1\nautoUpdate=0\n";
    ChildProcess program;
    ASSERT_TRUE(program.Start(Command({"--nosplash", "-m", "2"}), environment));
    const wxString window = AwaitWindow("Tavorin Studio");
    ASSERT_FALSE(window.empty());
    const wxString manager = AwaitWindow("^Projects$");
    ASSERT_FALSE(manager.empty());
    wxRect main;
    wxRect shown;
    const auto centred = [&] {
        main = WindowRect(window);
        shown = WindowRect(manager);
        const wxPoint offset = (shown.GetPosition() + shown.GetSize() / 2) - (main.GetPosition() + main.GetSize() / 2);
        return !shown.IsEmpty() && std::abs(offset.x) <= 2 && std::abs(offset.y) <= 2;
    };
    EXPECT_TRUE(PumpUntil(centred)) << "manager at " << shown.x << "," << shown.y << " size " << shown.width << "x"
                                    << shown.height << ", main window at " << main.x << "," << main.y << " size "
                                    << main.width << "x" << main.height;
    PressKeyIn(manager, "Escape");
    EXPECT_TRUE(PumpUntil([] {
        const std::optional<std::vector<std::string>> shown = VisibleWindows({"--name", "^Projects$"});
        return shown && shown->empty();
    }));
    PressKeyIn(window, "ctrl+q");
    ASSERT_TRUE(PumpUntil([&] { return program.Ended(); }, std::chrono::seconds(60)));
    EXPECT_EQ(program.ExitStatus(), 0);
}

// A novice start, or one that opens a file, leaves the manager closed even
// with the setting on. The main window then still takes the exit key, which
// a modal manager would keep from it.
TEST_F(Program, TheProjectManagerStaysClosedInNoviceModeOrWhenAFileIsGiven)
{
    if (!wxFileExists("/usr/bin/xdotool")) {
        GTEST_SKIP() << "xdotool is not installed (scripts/install-deps.sh)";
    }
    std::ofstream((home.Path() / ".TavorinStudio").string(), std::ios::binary)
        << "ProfilePath=Default\n[Default]\nshowProjectManagerOnStartup=1\nautoUpdate=0\n";
    const std::string log = (working.Path() / "a.tvlog").string();
    std::ofstream(log, std::ios::binary) << "";
    struct Case {
        Arguments arguments;
        const char* shownFirst;  // a window the start-up shows after its manager decision
    };
    const Case cases[] = {
        {{"--nosplash", "-m", "0"}, "Tavorin Studio"},
        {{"--nosplash", "-m", "2", "--file", log}, "^Export Log Files$"},
    };
    for (const Case& run : cases) {
        SCOPED_TRACE(run.arguments[2]);
        ChildProcess program;
        ASSERT_TRUE(program.Start(Command(run.arguments), environment));
        const wxString window = AwaitWindow("Tavorin Studio");
        ASSERT_FALSE(window.empty());
        ASSERT_FALSE(AwaitWindow(run.shownFirst).empty());
        EXPECT_TRUE(AwaitWindow("^Projects$", 1, 3).empty());
        for (const std::string& other :
             RunCommand({"xdotool", "search", "--onlyvisible", "--pid", std::to_string(program.Pid())}).output) {
            if (other != window) {
                PressKeyIn(other, "Escape");
            }
        }
        PressKeyIn(window, "ctrl+q");
        ASSERT_TRUE(PumpUntil([&] { return program.Ended(); }, std::chrono::seconds(60)));
        EXPECT_EQ(program.ExitStatus(), 0);
    }
}

}  // namespace
