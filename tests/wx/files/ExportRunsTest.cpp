// Export jobs while they run: progress reports found by the exact source
// path, the status rules, the end lines, stopping, the places free for the
// next job, and starts the library refuses.
#include <gtest/gtest.h>

#include <fstream>
#include <stdexcept>
#include <thread>
#include <vector>

#include <wx/listctrl.h>
#include <wx/stattext.h>
#include <wx/thread.h>

#include "wx/app/FindControl.h"
#include "wx/app/GuiListener.h"
#include "wx/files/FillLossDialog.h"
#include "wx/files/ExportWindowFixture.h"

namespace studio::test {
namespace {

// Plays export jobs through the window's queue and checks what the queue, the list, the log and
// the library's recorded calls show afterwards. Queueing starts jobs at once up to the processor
// count; a report changes the matching job's state and status; the next tick redraws the rows,
// removes ended jobs and starts waiting ones. Tests therefore set the limit and the library's
// answers before they queue, and need a tick between a final report and the next start. Rows stay
// in the list after their jobs have left the queue.
class ExportRuns : public ExportWindow {
protected:
    // Three sources, two places; each x.tvlog is written as x_1.csv.
    void Start(int limit = 2)
    {
        Open();
        dialog->SetProcessorCount(limit);
        for (const char* name : {"a", "b", "c"}) {
            const wxString source = Touch(wxString(name) + ".tvlog");
            library->convertOutNames[source.ToStdWstring()] = PathOf(wxString(name) + "_1.csv").ToStdWstring();
            sources.push_back(source);
        }
        Queue(sources);
    }
    // Looks the job up by its full source path. A job that has left the queue gives
    // ConvertState(0), which the tests read as removed; that works only as long as no real state
    // has the value 0.
    ConvertState StateOf(const wxString& source) const
    {
        for (const ConvertItem& job : Jobs()) {
            if (job.source.GetFullPath() == source) {
                return job.state;
            }
        }
        return ConvertState(0);
    }
    wxString StatusOf(const wxString& source) const
    {
        for (const ConvertItem& job : Jobs()) {
            if (job.source.GetFullPath() == source) {
                return job.status;
            }
        }
        return "(gone)";
    }
    // Adds to the selection without clearing it, so one press can stop several rows. The numbers
    // are list rows, which stay in place after jobs leave the queue, not positions in Jobs().
    void SelectRows(const std::vector<long>& rows)
    {
        for (long row : rows) {
            List().SetItemState(row, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
        }
    }

    std::vector<wxString> sources;
};

TEST_F(ExportRuns, ReportsMoveTheJobsAndFreePlacesForTheNext)
{
    Start();
    EXPECT_EQ(StateOf(sources[0]), ConvertRunning);
    EXPECT_EQ(StateOf(sources[1]), ConvertRunning);
    EXPECT_EQ(StateOf(sources[2]), ConvertQueued);

    // As in the program: from a library thread through the main window's listener.
    std::thread worker([this] {
        frame->GetGuiListener()->ProgressUpdate(sources[0].ToStdWstring(), 0, tavorin::PROGRESS_CONVERT, 40,
                                                L"Writing file...");
    });
    // The GUI thread handles no events while it waits here, so a listener that waited for that
    // thread would hang the test. The report has to be left behind for the event loop, which runs
    // only in the next step.
    worker.join();
    ASSERT_TRUE(PumpUntil([this] { return StatusOf(sources[0]) == "Writing file..."; }));
    EXPECT_EQ(Cell(0, 3), "") << "the row follows at the next tick";
    Tick();
    EXPECT_EQ(Cell(0, 3), "40%");
    EXPECT_EQ(Cell(0, 4), "Writing file...");

    // The final report is judged by the file on disk. Without this file the same "Finished." would
    // end the job with "Error: no file was written."
    Touch("a_1.csv");
    Report(sources[0], 100, "Finished.");
    EXPECT_TRUE(Logged(LOGLEVEL_INFO, "Exporting 'a.tvlog' to '" + PathOf("a_1.csv") + "' finished."));
    EXPECT_EQ(StateOf(sources[0]), ConvertDone);
    // A finished job keeps its place until the next tick: a is done, yet the queue still counts as
    // active and c still waits. The tick then does both steps, removing a and starting c.
    EXPECT_TRUE(dialog->IsConvertActive());
    EXPECT_EQ(StateOf(sources[2]), ConvertQueued);
    Tick();
    EXPECT_EQ(StateOf(sources[0]), ConvertState(0)) << "removed";
    EXPECT_EQ(StateOf(sources[2]), ConvertRunning);
    EXPECT_EQ(Cell(0, 3), "100%");
    EXPECT_EQ(Cell(0, 4), "Finished.");
    EXPECT_EQ(dialog->GetListItems().size(), 3u);
}

TEST_F(ExportRuns, AnErrorStatusStaysButAReadErrorIsReplaced)
{
    Start();
    Report(sources[0], 0, "Error opening file.");
    Report(sources[0], 100, "Writing file...");
    Report(sources[0], 100, "Finished.");
    EXPECT_EQ(StatusOf(sources[0]), "Error opening file.");
    EXPECT_EQ(CountLogged("Exporting 'a.tvlog': Error opening file."), 1u);
    EXPECT_TRUE(Logged(LOGLEVEL_WARNING, "Exporting 'a.tvlog': Error opening file."));

    // A read error also begins with "Error" but gives way to the next status, so that word alone
    // can't decide whether a status stays.
    Report(sources[1], 10, "Error reading file. Skipped 12 bytes.");
    Report(sources[1], 20, "Converting...");
    EXPECT_EQ(StatusOf(sources[1]), "Converting...");
}

TEST_F(ExportRuns, AReportIsForTheJobOfExactlyThatPath)
{
    Start();
    const std::vector<ConvertItem> before = Jobs();
    // Three near misses: another name, the same name in another case, and the same file spelled
    // with "/./". The last one shows that paths are compared as text and not normalised first.
    for (const wxString& other : {PathOf("other.tvlog"), PathOf("A.tvlog"), D() + "/./a.tvlog"}) {
        Report(other, 50, "Writing file...");
    }
    const std::vector<ConvertItem> after = Jobs();
    ASSERT_EQ(after.size(), before.size());
    for (size_t index = 0; index < after.size(); ++index) {
        EXPECT_EQ(after[index].percent, -1);
        EXPECT_EQ(after[index].status, "Queued");
    }
}

TEST_F(ExportRuns, StoppingEndsRunningAndQueuedJobsWhereverTheyStand)
{
    Start(1);
    // With one place, row 0 is the running job and row 2 a waiting one, so one press meets both
    // cases: a is stopped through the library, while c, which never started, is marked canceled.
    SelectRows({0, 2});
    PressButton(dialog, "import_conv_stop");
    EXPECT_EQ(library->calls.back(), "ConvertFileStop(\"" + sources[0] + "\")");
    EXPECT_EQ(StatusOf(sources[0]), "Aborting...");
    EXPECT_EQ(StatusOf(sources[2]), "Canceled");
    Tick();
    EXPECT_EQ(StateOf(sources[0]), ConvertState(0));
    EXPECT_EQ(StateOf(sources[2]), ConvertState(0)) << "removed although b stands before it";
    EXPECT_EQ(StateOf(sources[1]), ConvertRunning);
    EXPECT_EQ(List().GetItemCount(), 3);
    EXPECT_EQ(Cell(0, 4), "Aborting...");
    EXPECT_EQ(Cell(2, 4), "Canceled");
    // The library's own end report comes after a was removed. It finds no job, so the row keeps
    // "Aborting..." and no second end line is logged.
    Report(sources[0], 100, "Aborted.");
    EXPECT_EQ(Cell(0, 4), "Aborting...");
    // Each stopped job's one line, logged at the stop.
    EXPECT_EQ(CountLogged("Exporting 'a.tvlog' to '" + PathOf("a_1.csv") + "' aborted."), 1u);
    EXPECT_EQ(CountLogged("Exporting 'c.tvlog' canceled."), 1u);
    EXPECT_EQ(CountLogged("Exporting 'b.tvlog' canceled."), 0u);
}

TEST_F(ExportWindow, StoppingAMergeStopsItUnderItsOutputName)
{
    Open();
    // Two log sources with TVLOG as the target become one merge job, named after the first source:
    // a.tvlog gives a__merged__.tvlog. The stop has to use that output name, since the job has
    // more than one source.
    Queue({Touch("a.tvlog"), Touch("b.tvlog")}, "TVLOG");
    List().SetItemState(0, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    PressButton(dialog, "import_conv_stop");
    EXPECT_EQ(library->calls.back(), "MergeFilesStop(\"" + PathOf("a__merged__.tvlog") + "\")");
    EXPECT_EQ(Jobs()[0].status, "Aborting...");
}

TEST_F(ExportWindow, AnExportTheFillLossWindowAskedForIsReportedBack)
{
    Open();
    const wxString a = Touch("a.tvlog");
    // The output exists with content, so "Finished." counts as a success; the next test only names
    // the file and gets "Exporting failed."
    library->convertOutNames[a.ToStdWstring()] = Touch("a_1.csv").ToStdWstring();
    SetSources({Touch("x.tvlog"), Touch("y.tvlog")});
    dialog->CreateConvertItem(a, true);
    EXPECT_EQ(dialog->GetSourceFiles(), wxArrayString(1, a));
    ASSERT_EQ(Jobs().size(), 1u);
    EXPECT_TRUE(Jobs()[0].fromFillLoss);
    Report(a, 100, "Finished.");
    const std::shared_ptr<FillLossDialog>& fillLoss = frame->GetFillLossDialog(false);
    ASSERT_NE(fillLoss, nullptr);
    // Its queue is empty, so the text reaches its status line and list.
    EXPECT_EQ(FindControl<wxStaticText>(fillLoss.get(), "fill_loss_status")->GetLabel(), "Exporting finished.");
    const std::vector<wxString> rows = ColumnTexts(*FindControl<wxListCtrl>(fillLoss.get(), "fill_loss_status_list"), 1);
    EXPECT_EQ(rows, std::vector<wxString>{"Exporting finished."});
}

TEST_F(ExportWindow, AnExportForTheFillLossWindowThatWroteNothingIsReportedAsFailed)
{
    Open();
    const wxString a = Touch("a.tvlog");
    library->convertOutNames[a.ToStdWstring()] = PathOf("a_1.csv").ToStdWstring();
    dialog->CreateConvertItem(a, true);
    Report(a, 100, "Finished.");
    const std::shared_ptr<FillLossDialog>& fillLoss = frame->GetFillLossDialog(false);
    ASSERT_NE(fillLoss, nullptr);
    EXPECT_EQ(FindControl<wxStaticText>(fillLoss.get(), "fill_loss_status")->GetLabel(), "Exporting failed.");
}

// How an export's run ended, and what the file left behind holds.
enum class Output { None, Empty, Written };

// One row of the table below: the output file is prepared, the reports are sent in order, the stop
// is pressed if asked, and the last four fields are compared with the log and the list. The name
// becomes part of the test's name, so it must be unique and made of letters, digits and
// underscores.
struct JobEndCase {
    const char* name;
    std::vector<const char*> reports;
    Output output;
    // Pressed after the reports.
    bool stop;
    LogLevels level;
    // The job's one end line; "%s" is the output's full path.
    const char* line;
    const char* status;
    // The progress column: every report here says 100 %, which a failed job never shows.
    const char* bar;
};

class ExportJobEnds : public ExportWindow, public testing::WithParamInterface<JobEndCase> {};

// However a job ends, the log holds exactly one line that says how, and
// "finished" only of a file with content.
TEST_P(ExportJobEnds, LogOneLineThatSaysHow)
{
    const JobEndCase& given = GetParam();
    Open();
    dialog->SetProcessorCount(1);
    const wxString a = Touch("a.tvlog");
    const wxString b = Touch("b.tvlog");
    const wxString output = PathOf("a_1.csv");
    library->convertOutNames[a.ToStdWstring()] = output.ToStdWstring();
    if (given.output == Output::Empty) {
        std::ofstream(output.ToStdString());
    } else if (given.output == Output::Written) {
        Touch("a_1.csv");
    }
    Queue({a, b});
    for (const char* text : given.reports) {
        Report(a, 100, text);
    }
    if (given.stop) {
        SelectRow(&List(), 0);
        PressButton(dialog, "import_conv_stop");
        // No tick has passed since the stop, so a is still in the queue and takes this status: the
        // row ends as "Aborted." The press has already logged the end line, which must not come
        // twice.
        Report(a, 100, "Aborted.");
    }
    wxString line(given.line);
    line.Replace("%s", output);
    Pump();
    std::vector<wxString> ends;
    for (const auto& logged : frame->GetLogLines()) {
        // Sorts out what is not an end line. "Exporting 'a.tvlog': Error: disk" has a colon right
        // after the name and is a progress line; "Exporting 'a.tvlog' failed: Error opening file."
        // has a space there and is kept.
        const bool startOrProgress = logged.second.EndsWith("...") || logged.second.StartsWith("Exporting 'a.tvlog': ");
        if (logged.second.StartsWith("Exporting 'a.tvlog'") && !startOrProgress) {
            ends.push_back(logged.second);
            EXPECT_EQ(logged.first, given.level) << logged.second;
        }
    }
    EXPECT_EQ(ends, std::vector<wxString>{line});
    Tick();
    EXPECT_EQ(Cell(0, ConvertDialog::kStatusColumn), given.status);
    EXPECT_EQ(Cell(0, 3), given.bar);
    Tick();
    EXPECT_EQ(Jobs().size(), 1u) << "a left the queue, b runs";
    EXPECT_EQ(Jobs()[0].source.GetFullPath(), b);
    EXPECT_EQ(Jobs()[0].state, ConvertRunning);
}

// The first three cases end with the same "Finished." and differ by the file left behind. A file
// alone isn't enough either: aborted_by_the_library has one and still fails. In error_written and
// write_failed the earlier error outlasts the last report, and write_failed also rewords the
// library's text so that the file name comes last. Failed jobs show 99% although 100 was reported.
INSTANTIATE_TEST_SUITE_P(
    Table, ExportJobEnds,
    testing::Values(
        JobEndCase{"written", {"Writing file...", "Finished."}, Output::Written, false, LOGLEVEL_INFO,
                   "Exporting 'a.tvlog' to '%s' finished.", "Finished.", "100%"},
        JobEndCase{"no_file", {"Writing file...", "Finished."}, Output::None, false, LOGLEVEL_ERROR,
                   "Exporting 'a.tvlog' failed: Error: no file was written.", "Error: no file was written.", "99%"},
        JobEndCase{"empty_file", {"Finished."}, Output::Empty, false, LOGLEVEL_ERROR,
                   "Exporting 'a.tvlog' failed: Error: the file written is empty.",
                   "Error: the file written is empty.", "99%"},
        JobEndCase{"error_no_file", {"Error opening file.", "Finished."}, Output::None, false, LOGLEVEL_ERROR,
                   "Exporting 'a.tvlog' failed: Error opening file.", "Error opening file.", "99%"},
        JobEndCase{"error_written", {"Error: disk", "Finished with errors."}, Output::Written, false,
                   LOGLEVEL_WARNING, "Exporting 'a.tvlog' to '%s' finished with errors.", "Error: disk", "100%"},
        JobEndCase{"aborted_by_the_library", {"Converting...", "Aborted."}, Output::Written, false, LOGLEVEL_ERROR,
                   "Exporting 'a.tvlog' failed: Error: aborted.", "Error: aborted.", "99%"},
        // The library removed the cut file and gave the job up.
        JobEndCase{"write_failed",
                   {"Converting...", "Error: writing a_1.csv failed: No space left on device", "Aborted."},
                   Output::None, false, LOGLEVEL_ERROR,
                   "Exporting 'a.tvlog' failed: No space left on device, writing 'a_1.csv'",
                   "No space left on device, writing 'a_1.csv'", "99%"},
        JobEndCase{"stopped", {"Converting..."}, Output::Written, true, LOGLEVEL_WARNING,
                   "Exporting 'a.tvlog' to '%s' aborted.", "Aborted.", "100%"}),
    [](const testing::TestParamInfo<JobEndCase>& info) { return std::string(info.param.name); });

TEST_F(ExportWindow, CancellingAQueuedJobLogsItOnce)
{
    Open();
    dialog->SetProcessorCount(1);
    const wxString a = Touch("a.tvlog");
    const wxString b = Touch("b.tvlog");
    Queue({a, b});
    SelectRow(&List(), 1);
    PressButton(dialog, "import_conv_stop");
    // With no tick in between, b is canceled but still in the queue, so the second press meets the
    // same job again and must leave it alone.
    PressButton(dialog, "import_conv_stop");
    Tick();
    EXPECT_EQ(CountLogged("Exporting 'b.tvlog' canceled."), 1u);
    EXPECT_EQ(Cell(1, ConvertDialog::kStatusColumn), "Canceled");
    EXPECT_TRUE(library->convertStarts.size() == 1u) << "b never started";
}

// Either refused is true and thrown stays null, or the library throws the given text. The list
// shows the reason after "Error: ", the log shows it after the job's name.
struct ExportRefusedStartCase {
    const char* name;
    bool merge;
    bool refused;       // the library answers false
    const char* thrown; // else the library throws this
    const char* status;
    const char* line;
};

class ExportRefusedStarts : public ExportRuns, public testing::WithParamInterface<ExportRefusedStartCase> {};

// The library's refusal ends the job: no final report would ever come.
TEST_P(ExportRefusedStarts, EndTheJobWithTheReason)
{
    const ExportRefusedStartCase& given = GetParam();
    const char* operation = given.merge ? "MergeFilesStart" : "ConvertFileStart";
    // Set before Queue, because the start is tried inside it. The choice in brackets picks the
    // flag itself, not a copy, so the assignment reaches the library's field.
    if (given.refused) {
        (given.merge ? library->mergeStartResult : library->convertStartResult) = false;
    } else {
        library->failures[operation] = given.thrown;
    }
    Open();
    dialog->SetProcessorCount(1);
    const wxString a = Touch("a.tvlog");
    Queue(given.merge ? std::vector<wxString>{a, Touch("b.tvlog")} : std::vector<wxString>{a},
          given.merge ? "TVLOG" : "CSV");
    ASSERT_EQ(Jobs().size(), 1u);
    EXPECT_EQ(Jobs()[0].state, ConvertDone);
    EXPECT_EQ(Jobs()[0].status, given.status);
    EXPECT_TRUE(Logged(LOGLEVEL_ERROR, given.line));
    Pump();
    for (const auto& line : frame->GetLogLines()) {
        const bool jobLine = line.second.StartsWith("Exporting") || line.second.StartsWith("Merging");
        EXPECT_FALSE(jobLine && line.second.EndsWith("...")) << "no start line: " << line.second;
    }
    Tick();
    EXPECT_FALSE(dialog->IsConvertActive());
}

INSTANTIATE_TEST_SUITE_P(
    Table, ExportRefusedStarts,
    testing::Values(ExportRefusedStartCase{"export_refused", false, true, nullptr,
                                     "Error: the export could not be started.",
                                     "Exporting 'a.tvlog': the export could not be started."},
                    ExportRefusedStartCase{"merge_refused", true, true, nullptr, "Error: the merge could not be started.",
                                     "Merging files to 'a__merged__.tvlog': the merge could not be started."},
                    ExportRefusedStartCase{"export_throws", false, false, "disk", "Error: disk",
                                     "Exporting 'a.tvlog': disk"},
                    ExportRefusedStartCase{"merge_throws", true, false, "disk", "Error: disk",
                                     "Merging files to 'a__merged__.tvlog': disk"}),
    [](const testing::TestParamInfo<ExportRefusedStartCase>& info) { return std::string(info.param.name); });

TEST_F(ExportRuns, ARefusedStartFreesItsPlaceAtTheNextTick)
{
    library->convertStartResult = false;
    Start(1);
    EXPECT_EQ(StatusOf(sources[0]), "Error: the export could not be started.");
    EXPECT_EQ(StateOf(sources[1]), ConvertQueued);
    // b has not been tried yet, so switching the answer now lets its start at the tick succeed;
    // left at false, b would be refused like a.
    library->convertStartResult = true;
    Tick();
    EXPECT_EQ(StateOf(sources[0]), ConvertState(0));
    EXPECT_EQ(StateOf(sources[1]), ConvertRunning);
}

TEST_F(ExportRuns, NoMoreJobsRunThanTheProcessorsCount)
{
    Open();
    dialog->SetProcessorCount(0);  // the toolkit's count
    // GetCPUCount gives -1 when the number is unknown, and the limit is then 1. On 8 processors 11
    // jobs are queued, 8 run and 3 wait; after one ends, 8 still run and 10 are left.
    const int processors = std::max(1, wxThread::GetCPUCount());
    std::vector<wxString> many;
    for (int index = 0; index < processors + 3; ++index) {
        many.push_back(Touch(wxString::Format("f%d.tvlog", index)));
    }
    Queue(many);
    auto running = [this] {
        int count = 0;
        for (const ConvertItem& job : Jobs()) {
            count += job.state == ConvertRunning ? 1 : 0;
        }
        return count;
    };
    EXPECT_EQ(running(), processors);
    Report(many[0], 100, "Finished.");
    Tick();
    EXPECT_EQ(running(), processors);
    EXPECT_EQ(Jobs().size(), many.size() - 1);
}

TEST_F(ExportRuns, TheRealTimerStartsTheNextJobAfterAFinish)
{
    Start(1);
    // Start ran with ticks under the test's control. From here on Tick is not called, so b can
    // start only through the timer, whose events PumpUntil lets through.
    dialog->SetManualTicks(false);
    dialog->StartConvertEvent();  // arms the real timer
    Report(sources[0], 100, "Finished.");
    // The deadline only guards against a hang.
    EXPECT_TRUE(PumpUntil([this] { return StateOf(sources[1]) == ConvertRunning; }));
    EXPECT_EQ(StateOf(sources[0]), ConvertState(0));
}

TEST_F(ExportRuns, ClosingTheMainWindowAsksWhileAJobIsInTheQueue)
{
    Start();
    answer = wxNO;
    frame->Close();
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_EQ(questions[0].text, "Convert is active!\nContinue?");
    // The main window asks only while the queue holds a job.
    for (const wxString& source : sources) {
        Report(source, 100, "Finished.");
        // With two places, the tick after a's end starts c, so c is running when its own report
        // comes. The last tick is left out to catch the moment when c is done but still in the
        // queue.
        if (source != sources.back()) {
            Tick();
        }
    }
    EXPECT_TRUE(dialog->IsConvertActive()) << "c finished, not yet removed";
    Tick();
    EXPECT_FALSE(dialog->IsConvertActive());
}

}  // namespace
}  // namespace studio::test
