// The export window's buttons and job list: when Start, Stop and Open
// folder are enabled, clearing finished rows, opening a finished file or
// the folders through the system's opener, and the format options.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <wx/utils.h>

#include "wx/files/BVHSettings.h"
#include "wx/files/CSVSettings.h"
#include "wx/files/ExportWindowFixture.h"
#include "wx/files/MATSettings.h"
#include "wx/files/TvlogSettings.h"
#include "wx/files/V3DSettings.h"

namespace studio::test {
namespace {

namespace fs = std::filesystem;

// Examines the window around the jobs: which buttons are enabled, which rows remain and what
// opening a row does. A job leaves the queue at a tick after its end, but its row stays until it
// is cleared, so the tests watch queue and list separately. Setting the processor count decides
// how many jobs run side by side and so which of them are left waiting. Where files or folders are
// really opened, a script placed first in PATH records the calls, and the tests wait for its notes
// because it runs as a separate process.
bool ExportButtonEnabled(wxWindow* dialog, const char* name) { return dialog->FindWindow(name)->IsEnabled(); }

TEST_F(ExportWindow, StartNeedsASourceNotYetBeingExportedInTheChosenFormat)
{
    Open();
    // The window is asked to work out its buttons now, so the first check does not depend on a
    // tick.
    dialog->UpdateConvertGUIItems();
    EXPECT_FALSE(ExportButtonEnabled(dialog, "import_conv_start")) << "no sources";
    const wxString a = Touch("a.tvlog");
    SetSources({a});
    EXPECT_TRUE(ExportButtonEnabled(dialog, "import_conv_start"));
    Queue({a});
    EXPECT_FALSE(ExportButtonEnabled(dialog, "import_conv_start")) << "every source queued as CSV";
    // The queued job covers a.tvlog as CSV only, so another format makes the same source
    // exportable again.
    Choose("import_conv_filetype", "MAT");
    EXPECT_TRUE(ExportButtonEnabled(dialog, "import_conv_start"));
}

TEST_F(ExportWindow, StartStaysEnabledUpToFiftyQueuedJobs)
{
    Open();
    // With one processor the remaining jobs wait, so the queue keeps its full length while the
    // buttons are checked.
    dialog->SetProcessorCount(1);
    std::vector<wxString> files;
    for (int index = 0; index < 51; ++index) {
        files.push_back(Touch(wxString::Format("f%02d.tvlog", index)));
    }
    const wxString other = Touch("other.tvlog");
    Queue(std::vector<wxString>(files.begin(), files.begin() + 50));
    // This file is in no job, so nothing but the length of the queue can disable Start. With 50
    // jobs the button is still enabled; with 51 it is not.
    SetSources({other});
    EXPECT_TRUE(ExportButtonEnabled(dialog, "import_conv_start"));
    Queue({files[50]});
    ASSERT_EQ(Jobs().size(), 51u);
    SetSources({other});
    EXPECT_FALSE(ExportButtonEnabled(dialog, "import_conv_start"));
}

TEST_F(ExportWindow, StopFollowsTheSelectedJobsAndOpenFolderAnySelection)
{
    Open();
    dialog->SetProcessorCount(1);
    const wxString a = Touch("a.tvlog");
    const wxString b = Touch("b.tvlog");
    Queue({a, b});
    // A change of selection waits for the next tick only while the timer runs, so this must hold
    // for the check that follows.
    ASSERT_TRUE(dialog->IsTimerRunning());
    SelectRow(&List(), 0);
    EXPECT_FALSE(ExportButtonEnabled(dialog, "import_conv_open_folder")) << "applied at the next tick";
    Tick();
    EXPECT_TRUE(ExportButtonEnabled(dialog, "import_conv_open_folder"));
    EXPECT_TRUE(ExportButtonEnabled(dialog, "import_conv_stop")) << "a runs";
    Report(a, 100, "Finished.");
    Tick();
    // b runs now, but the selected row is still that of a, so there is nothing to stop. Open
    // folder goes by the selection and stays enabled.
    EXPECT_FALSE(ExportButtonEnabled(dialog, "import_conv_stop")) << "a's job has left the queue";
    EXPECT_TRUE(ExportButtonEnabled(dialog, "import_conv_open_folder"));

    // With the timer stopped a change applies at once.
    Report(b, 100, "Finished.");
    Tick();
    ASSERT_FALSE(dialog->IsTimerRunning());
    // A state of 0 under the selection mask takes the selection away.
    List().SetItemState(0, 0, wxLIST_STATE_SELECTED);
    EXPECT_FALSE(ExportButtonEnabled(dialog, "import_conv_open_folder"));
}

TEST_F(ExportWindow, ClearRemovesTheRowsOfJobsThatHaveLeftTheQueue)
{
    Open();
    // One job runs at a time, so each report and tick below ends one job and starts the next in
    // order.
    dialog->SetProcessorCount(1);
    std::vector<wxString> files;
    for (const char* name : {"a.tvlog", "b.tvlog", "c.tvlog", "d.tvlog"}) {
        files.push_back(Touch(name));
    }
    Queue(files);
    Report(files[0], 100, "Finished.");
    Tick();
    Report(files[1], 100, "Finished.");
    Tick();  // a and b gone, c runs, d queued
    ASSERT_EQ(List().GetItemCount(), 4);
    PressButton(dialog, "import_conv_clear");
    EXPECT_EQ(ColumnTexts(List(), 1), (std::vector<wxString>{"c.tvlog", "d.tvlog"}));
    EXPECT_EQ(dialog->GetListItems().size(), 2u);
    // Entries keep their job's number when others are cleared: a to d got 0 to 3, so c is still
    // found under 2.
    EXPECT_EQ(dialog->GetListItems().count(2), 1u);
}

// A stand-in for the system's opener, first in PATH: it notes each call's
// arguments, one line per call, the arguments separated by tabs. Openers
// run side by side, so each line is appended in one write.
class ExportOpener : public ExportWindow {
protected:
    void SetUp() override
    {
        ExportWindow::SetUp();
        if (IsSkipped()) {
            return;
        }
        const fs::path script = bin.Path() / "xdg-open";
        // A line begins with the number of arguments, so opening one path gives "1", a tab and the
        // path. A path broken up on its way would show a higher number.
        std::ofstream(script) << "#!/bin/sh\n"
                                 "line=\"$#\"; for a in \"$@\"; do line=\"$line$(printf '\\t%s' \"$a\")\"; done\n"
                                 "printf '%s\\n' \"$line\" >> \"$EXPORT_OPENER_NOTES\"\n";
        // Without the right to execute, the script would not be run in place of the system's
        // opener.
        fs::permissions(script, fs::perms::owner_all);
        notes = bin.Path() / "calls.txt";
        // The old value is kept for TearDown and also follows the script's folder in the new PATH,
        // so other programs are still found.
        wxGetEnv("PATH", &previousPath);
        wxSetEnv("PATH", wxString(bin.Path().string()) + ":" + previousPath);
        // The opener inherits the environment, which is how the script learns where to write.
        wxSetEnv("EXPORT_OPENER_NOTES", notes.string());
    }
    void TearDown() override
    {
        wxSetEnv("PATH", previousPath);
        wxUnsetEnv("EXPORT_OPENER_NOTES");
        ExportWindow::TearDown();
    }
    std::vector<std::vector<std::string>> Calls(size_t expected)
    {
        std::vector<std::vector<std::string>> calls;
        // The notes are read afresh on each try until enough calls are there. More calls than
        // expected are returned too, so a test has to check the count itself.
        PumpUntil([&] {
            calls.clear();
            std::ifstream in(notes);
            // A last line without its line end sets the end of file and is left out, so a call
            // that is still being written is not taken for a whole one.
            for (std::string line; std::getline(in, line) && !in.eof();) {
                std::vector<std::string> words;
                std::stringstream fields(line);
                // Splitting at tabs alone keeps spaces in a path as part of one word.
                for (std::string word; std::getline(fields, word, '\t');) {
                    words.push_back(word);
                }
                calls.push_back(words);
            }
            return calls.size() >= expected;
        });
        return calls;
    }
    // A finished job whose written file lies in the folder.
    wxString FinishedIn(const wxString& folderName)
    {
        fs::create_directories(fs::path(D().ToStdString()) / folderName.ToStdString());
        const wxString source = Touch(folderName + "/a.tvlog");
        const wxString written = PathOf(folderName + "/a_1.csv");
        library->convertOutNames[source.ToStdWstring()] = written.ToStdWstring();
        Queue({source});
        // The scripted library writes nothing, so the result is created here, before its end is
        // reported, for the window to find.
        std::ofstream(written.ToStdString()) << "x";
        Report(source, 100, "Finished.");
        Tick();
        return written;
    }

    tavorin::test::TempDir bin;
    fs::path notes;
    wxString previousPath;
};

TEST_F(ExportOpener, AFinishedFileOpensWithItsPathAsOneArgument)
{
    Open();
    // The second name holds a space, both kinds of quotes, a dollar sign, brackets and a
    // semicolon, which a shell would split or act on.
    for (const wxString& folderName : {wxString("plain"), wxString("x 'y\" $(z);w")}) {
        SCOPED_TRACE(folderName);
        // Notes from the round before would satisfy the wait below at once.
        fs::remove(notes);
        const wxString written = FinishedIn(folderName);
        // The row of the earlier round is still in the list, so the newest job is in the last row.
        ActivateRow(&List(), List().GetItemCount() - 1);
        const auto calls = Calls(1);
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0], (std::vector<std::string>{"1", written.ToStdString()}));
        EXPECT_TRUE(questions.empty());
    }
}

TEST_F(ExportOpener, OpenFolderOpensTheFoldersOfStartedJobsOnly)
{
    Open();
    const wxString finished = FinishedIn("done");
    // With one place r runs and q has to wait, so q can be stopped before it starts.
    dialog->SetProcessorCount(1);
    fs::create_directories(fs::path(D().ToStdString()) / "run");
    const wxString running = Touch("run/r.tvlog");
    const wxString cancelled = Touch("run/q.tvlog");
    Queue({running, cancelled});
    // Row 0 is the finished job, row 1 the running one and row 2 the one to be stopped.
    List().SetItemState(2, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    PressButton(dialog, "import_conv_stop");  // q never started
    Tick();
    for (long row = 0; row < 3; ++row) {
        List().SetItemState(row, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    }
    PressButton(dialog, "import_conv_open_folder");
    auto calls = Calls(2);
    ASSERT_EQ(calls.size(), 2u);
    // The openers are separate processes and may note their calls in either order, so the calls
    // are sorted before they are compared.
    std::sort(calls.begin(), calls.end());
    EXPECT_EQ(calls[0], (std::vector<std::string>{"1", PathOf("done").ToStdString()}));
    EXPECT_EQ(calls[1], (std::vector<std::string>{"1", PathOf("run").ToStdString()}));
    (void)finished;
}

TEST_F(ExportWindow, ActivatingARowThatCannotBeOpenedSaysWhy)
{
    struct Case {
        const char* name;
        const char* reason;
    };
    Open();
    dialog->SetProcessorCount(1);
    const wxString gone = Touch("gone.tvlog");
    Queue({gone});
    Report(gone, 100, "Finished.");
    Tick();  // left the queue; its file was never written
    // The two logs become one merge, so they take a single row.
    Queue({Touch("m1.tvlog"), Touch("m2.tvlog")}, "TVLOG");  // merging
    // The merge holds one place; the second one lets r run beside it and leaves none for w.
    dialog->SetProcessorCount(2);
    Queue({Touch("r.tvlog")});  // running beside the merge
    Queue({Touch("w.tvlog")});  // no place left
    ASSERT_EQ(List().GetItemCount(), 4);
    // In the order of the rows, as the loop uses the same index for both.
    const Case cases[] = {{"gone", "The file does not exist."},
                          {"merging", "The file is being merged."},
                          {"running", "The file is being converted."},
                          {"queued", "The file has not yet been converted."}};
    // Four rows but three jobs: the first row's job has left, so the merge is job 0, r is job 1
    // and w is job 2.
    ASSERT_EQ(Jobs().size(), 3u);
    ASSERT_EQ(Jobs()[1].state, ConvertRunning);
    ASSERT_EQ(Jobs()[2].state, ConvertQueued);
    for (long row = 0; row < 4; ++row) {
        SCOPED_TRACE(cases[row].name);
        // Emptied so that the count below concerns this row's message alone.
        questions.clear();
        ActivateRow(&List(), row);
        ASSERT_EQ(questions.size(), 1u);
        EXPECT_EQ(questions[0].caption, "Opening file...");
        EXPECT_EQ(questions[0].text, wxString("Unable to open the file:\n") + cases[row].reason);
        EXPECT_EQ(questions[0].style, wxOK | wxCENTRE);
    }
}

TEST_F(ExportWindow, TheOptionsButtonBringsUpTheChosenFormatsSettings)
{
    // BVH is one of the formats chosen below, so it is switched on before the window opens.
    settings.enableBVHformat = true;
    Open();
    struct Case {
        const char* format;
        // A function and not a pointer, so that the settings window is looked up after the button
        // has been pressed.
        std::function<wxWindow*()> window;
    };
    const Case cases[] = {
        {"TVLOG", [this] { return frame->GetTvlogSettingsDialog(false).get(); }},
        {"CSV", [this] { return frame->GetCSVSettingsDialog(false).get(); }},
        {"BVH", [this] { return frame->GetBVHSettingsDialog(false).get(); }},
        {"MAT", [this] { return frame->GetMATSettingsDialog(false).get(); }},
        {"Visual3D", [this] { return frame->GetV3DSettingsDialog(false).get(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        // Selecting from code sends no event, so the button has to read the chosen format when it
        // is pressed.
        Get<wxChoice>("import_conv_filetype").SetStringSelection(c.format);
        PressButton(dialog, "import_conv_filetype_button");
        wxWindow* settingsWindow = c.window();
        ASSERT_NE(settingsWindow, nullptr);
        EXPECT_TRUE(settingsWindow->IsShown());
        // Hidden again so that the windows do not pile up from one format to the next.
        settingsWindow->Hide();
    }
}

}  // namespace
}  // namespace studio::test
