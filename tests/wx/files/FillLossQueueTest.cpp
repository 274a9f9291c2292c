// The fill-loss queue on the scripted library: sources and validation, the
// one-shot ticks that run one file at a time, the library's reports routed
// to the pieces bar and the status list, stopping and the abort countdown,
// the port list, and the hand-over from the logging dialog.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include <wx/collpane.h>

#include "wx/app/FindControl.h"
#include "wx/devices/ConnectionDialog.h"
#include "wx/files/ConvertDialog.h"
#include "wx/files/ExportRequests.h"
#include "wx/files/FillLossWindowFixture.h"
#include "wx/support/NodeIdentity.h"

namespace studio::test {
namespace {

using tavorin::PROGRESS_FILL_LOSS_ANALYSIS;
using tavorin::PROGRESS_FILL_LOSS_MERGE;
using tavorin::PROGRESS_FILL_LOSS_REQUEST;

// ---- Sources and validation ----

TEST_F(FillLossWindow, TheSourceBoxNamesTheFolderOfSeveralFilesAndTheTooltipListsThem)
{
    Open();
    const wxString a = Touch("a.tvlog");
    const wxString b = Touch("b.tvlog");
    // wxArrayString copies the strings, so the temporary vector only has to live to the end of
    // this statement.
    dialog->SetSources(wxArrayString(2, std::vector<wxString>{a, b}.data()));
    auto& box = Get<wxTextCtrl>("fill_loss_expert_source");
    // With two files the box can't show one path, so it shows the folder with a placeholder name,
    // and the full paths appear only in the tooltip, below its fixed first sentence. Setting an
    // empty list has to undo both, or the tooltip would go on listing files that are no longer
    // chosen.
    EXPECT_EQ(box.GetValue(), D() + "/<filename>.tvlog");
    EXPECT_EQ(box.GetToolTipText(), "Select the files to fill-in sample loss.\n\nFiles (2):\n" + a + "\n" + b);
    dialog->SetSources(wxArrayString());
    EXPECT_EQ(box.GetValue(), "");
    EXPECT_EQ(box.GetToolTipText(), "Select the files to fill-in sample loss.");
}

TEST_F(FillLossWindow, BrowsingOffersOwnLogsForSeveralFiles)
{
    Open();
    const wxString a = Touch("a.tvlog");
    // Declared outside the block because its fields are read after the scripted answers have gone
    // out of scope.
    FileChooserOffer offer;
    {
        ModalAnswers answers;
        answers.Expect(FileChooserAnswer(a, &offer));
        PressButton(dialog, "fill_loss_expert_source_button");
    }
    EXPECT_EQ(offer.title, "Open file...");
    // The pattern is given in both cases because file name matching is case-sensitive on Linux.
    // The trailing star also accepts names that go on after the extension.
    EXPECT_EQ(offer.wildcard, "Tavorin Log File (*.tvlog*)|*.tvlog*;*.TVLOG*|All Files (*.*)|*.*");
    EXPECT_TRUE(offer.style & wxFD_MULTIPLE);
    EXPECT_TRUE(offer.style & wxFD_FILE_MUST_EXIST);
    EXPECT_EQ(dialog->GetSources(), wxArrayString(1, &a));
    EXPECT_EQ(Get<wxTextCtrl>("fill_loss_expert_source").GetValue(), a);
}

// One start attempt and what must follow from it. The expected status doubles as the verdict: an
// empty one means the start was accepted, so the test also derives the queue size from it, 1 for
// empty and 0 otherwise.
struct ValidationCase {
    const char* name;
    const char* source;  // empty: no source
    PortState state;
    const char* status;  // empty: unchanged
    // Not the same as being accepted: with the port closed the sources are stored although nothing
    // is queued, while a source that is absent or doesn't exist leaves the old list in the
    // settings.
    bool sourcesStored;
};

class FillLossValidation : public FillLossWindow, public testing::WithParamInterface<ValidationCase> {};

// The stored list "old" and the label "before" are markers: if either is still there after the
// press, the handler didn't write it. This tells "left alone" apart from "written with the same
// value".
TEST_P(FillLossValidation, StoresWhatItCanAndSaysWhatIsWrong)
{
    const ValidationCase& given = GetParam();
    Open();
    OpenPort();
    // Set after OpenPort, so the state of the case is the one that the start handler finds.
    settings.portStates[kPort] = given.state;
    // Created in every case, also where another name or none is chosen, so the outcome depends on
    // the chosen path and not on what lies in the folder.
    Touch("a.tvlog");
    wxArrayString sources;
    if (given.source[0] != '\0') {
        sources.Add(PathOf(given.source));
    }
    const wxString old = "old";
    settings.fillLossSources = wxArrayString(1, &old);
    dialog->SetSources(sources);
    Get<wxStaticText>("fill_loss_status").SetLabel("before");
    ClickBox(Get<wxCheckBox>("fill_loss_expert_convert"));
    // With the convert box ticked, a refused start asks whether to export anyway. Answering No
    // keeps the validation message in the status line, where an agreed export would replace it
    // with "Exporting started.".
    answer = wxNO;
    PressButton(dialog, "fill_loss_start");
    EXPECT_EQ(Status(), given.status[0] == '\0' ? wxString("before") : wxString(given.status));
    EXPECT_EQ(settings.fillLossSources, given.sourcesStored ? sources : wxArrayString(1, &old));
    EXPECT_TRUE(settings.fillLossConvert) << "the box is stored in every case";
    EXPECT_EQ(dialog->GetQueue().size(), given.status[0] == '\0' ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FillLossValidation,
    testing::Values(ValidationCase{"good", "a.tvlog", PORT_OPEN, "", true},
                    ValidationCase{"port_closed", "a.tvlog", PORT_NOT_CONNECTED, "Port is invalid or not connected.",
                                   true},
                    ValidationCase{"no_source", "", PORT_OPEN, "Sourcefile does not exist or is not writable.", false},
                    ValidationCase{"missing_source", "missing.tvlog", PORT_OPEN,
                                   "Sourcefile does not exist or is not writable.", false}),
    [](const testing::TestParamInfo<ValidationCase>& info) { return std::string(info.param.name); });

TEST_F(FillLossWindow, AReadOnlySourceIsRefused)
{
    // Permission bits don't stop root from writing, so the file would count as writable and the
    // check below would fail for a reason that has nothing to do with the dialog.
    if (geteuid() == 0) {
        GTEST_SKIP() << "root writes into read-only files";
    }
    Open();
    OpenPort();
    const wxString a = Touch("a.tvlog");
    ASSERT_EQ(chmod(a.ToStdString().c_str(), 0444), 0);
    dialog->SetSources(wxArrayString(1, &a));
    PressButton(dialog, "fill_loss_start");
    EXPECT_EQ(Status(), "Sourcefile does not exist or is not writable.");
    EXPECT_TRUE(dialog->GetQueue().empty());
}

// No port was opened here, so the start is refused, and with conversion on the refusal turns into
// an offer to export the sources unfilled. The single question covers both files, and agreeing
// hands over both in the order in which they were chosen.
TEST_F(FillLossWindow, InvalidSettingsOfferTheExportOfEverySource)
{
    Open();
    settings.fillLossConvert = true;
    Get<wxCheckBox>("fill_loss_expert_convert").SetValue(true);
    dialog->SetSources(wxArrayString(2, std::vector<wxString>{Touch("a.tvlog"), Touch("b.tvlog")}.data()));
    PressButton(dialog, "fill_loss_start");
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_EQ(questions[0].caption, "Start Export");
    EXPECT_EQ(questions[0].text, "Invalid settings.\nContinue with export?");
    EXPECT_EQ(questions[0].style, wxYES_NO | wxICON_QUESTION);
    // Manual ticks are switched on before events are pumped, so the export dialog's own timer
    // can't work through the requests before they are compared.
    frame->GetConvertDialog(true)->SetManualTicks(true);
    Pump();
    EXPECT_EQ(ExportRequests(*frame->GetConvertDialog(false)),
              (std::vector<std::pair<wxString, bool>>{{PathOf("a.tvlog"), true}, {PathOf("b.tvlog"), true}}));
    EXPECT_EQ(Status(), "Exporting started.");
    EXPECT_EQ(Messages().back(), "Exporting started.");
}

// ---- Queue and runs ----

TEST_F(FillLossWindow, FilesRunOneAtATimeOnOneShotTicks)
{
    StartWith({"a.tvlog", "b.tvlog", "c.tvlog"});
    EXPECT_TRUE(dialog->IsTimerRunning());
    EXPECT_EQ(dialog->GetTimerMilliseconds(), 50);
    EXPECT_EQ(SourceLabel(), "a.tvlog (1/3)");
    // Drops the calls made while queuing, so the comparison below holds exactly what the first
    // tick asks: first whether the job is active, then the start.
    library->calls.clear();
    Tick();
    EXPECT_EQ(dialog->GetTimerMilliseconds(), 200);
    EXPECT_EQ(FillLossCalls(), (std::vector<wxString>{"FillLossIsActive(\"" + PathOf("a.tvlog") + "\")",
                                                      "FillLossStart(\"" + PathOf("a.tvlog") + "\", \"" + kPort +
                                                          "\")"}));
    EXPECT_TRUE(Logged(LOGLEVEL_INFO, "Filling sample loss of 'a.tvlog'..."));
    // The start writes the status into the queued item; this following tick brings it to the
    // status line.
    Tick();
    EXPECT_EQ(Status(), "Filling a.tvlog...");
    // The counter's total comes from the batch and not from the shrinking queue. After a.tvlog is
    // removed two files are left, yet the label reads "b.tvlog (2/3)".
    for (const char* next : {"b.tvlog (2/3)", "c.tvlog (3/3)"}) {
        Report(PROGRESS_FILL_LOSS_MERGE, 0, 0, "Finished.", First().file.GetFullName());
        Tick();  // removes the finished file
        Tick();  // starts the next
        EXPECT_EQ(SourceLabel(), next);
    }
    Report(PROGRESS_FILL_LOSS_MERGE, 0, 0, "Finished.", "c.tvlog");
    // The first of the two ticks removes c.tvlog, the second finds the queue empty, clears the
    // batch and lets the timer rest.
    Ticks(2);
    EXPECT_TRUE(dialog->GetQueue().empty());
    EXPECT_TRUE(dialog->GetBatchFiles().empty()) << "the tick that finds the queue empty";
    EXPECT_FALSE(dialog->IsTimerRunning());

    // A new batch counts from the start. If the three earlier files were still in the batch list,
    // this label would carry a counter.
    StartWith({"d.tvlog"});
    EXPECT_EQ(SourceLabel(), "d.tvlog") << "one file has no counter";
}

TEST_F(FillLossWindow, AFileQueuedTwiceIsOneItem)
{
    StartWith({"a.tvlog"});
    PressButton(dialog, "fill_loss_start");  // disabled for the user; the handler still refuses the repeat
    EXPECT_EQ(dialog->GetQueue().size(), 1u);
    EXPECT_EQ(dialog->GetBatchFiles().size(), 1u);
}

// Stop is the counterpart of the other controls: it is disabled with nothing queued, enabled once
// a file is queued, and disabled again as soon as the abort is under way, so that it can't be
// asked for twice.
TEST_F(FillLossWindow, ControlsAreLockedWhileFilesAreQueued)
{
    Open();
    EXPECT_FALSE(Get<wxChoice>("fill_loss_expert_port").IsEnabled()) << "no entries";
    OpenPort();
    EXPECT_TRUE(Get<wxChoice>("fill_loss_expert_port").IsEnabled());
    EXPECT_EQ(Get<wxChoice>("fill_loss_expert_port").GetSelection(), 0);
    EXPECT_FALSE(Get<wxButton>("fill_loss_stop").IsEnabled());
    StartWith({"a.tvlog"});
    for (const char* name : {"fill_loss_start", "fill_loss_expert_source_button", "fill_loss_expert_convert",
                             "fill_loss_expert_backup", "fill_loss_expert_slots", "fill_loss_expert_flash_diff",
                             "fill_loss_expert_port"}) {
        EXPECT_FALSE(FindNamed(*dialog, name)->IsEnabled()) << name;
    }
    EXPECT_TRUE(Get<wxButton>("fill_loss_stop").IsEnabled());
    Tick();
    PressButton(dialog, "fill_loss_stop");
    // The press only marks the item. The tick takes the mark up and begins the abort, which is
    // what disables the button.
    Tick();
    EXPECT_FALSE(Get<wxButton>("fill_loss_stop").IsEnabled()) << "aborting";
}

TEST_F(FillLossWindow, ARefusedStartEndsTheItemAtTheNextTick)
{
    // A refused start takes the same way out as a finished file: the tick that tried it marks the
    // item as done, and the next tick removes it, so a refusal can't block the files behind it.
    library->fillLossStartResult = false;
    StartWith({"a.tvlog"});
    Tick();
    EXPECT_TRUE(Logged(LOGLEVEL_ERROR, "Problem filling sample loss."));
    EXPECT_EQ(First().state, FillLossDone);
    Tick();
    EXPECT_TRUE(dialog->GetQueue().empty());
}

TEST_F(FillLossWindow, AJobStillActiveInTheLibraryIsNotStartedAgain)
{
    StartWith({"a.tvlog"});
    // Entered between queuing and the first tick, because it is that tick which asks the library
    // whether the path is active. The answer must prevent the start call altogether, not just log
    // an error after it.
    library->fillLossActive.insert(PathOf("a.tvlog").ToStdWstring());
    library->calls.clear();
    Tick();
    EXPECT_TRUE(Logged(LOGLEVEL_ERROR, "Filling sample loss is still active!"));
    EXPECT_TRUE(Logged(LOGLEVEL_ERROR, "Problem filling sample loss."));
    EXPECT_EQ(library->CountCalls("FillLossStart"), 0u);
}

// Follows one file from its end to its export and back: the finished item counts as in progress
// until a tick removes it, the export dialog then receives the path, and the export's messages
// come back into this dialog's list.
TEST_F(FillLossWindow, AnEndedFileGoesToTheExportWindowAndReportsItsEndBack)
{
    settings.autoOpenExportWindow = true;
    Open();
    // Ticked before the file is queued, since the item takes its convert flag at that moment, as
    // the assertion after it confirms.
    Get<wxCheckBox>("fill_loss_expert_convert").SetValue(true);
    StartWith({"a.tvlog"});
    // The export writes a file: only then is its end "finished".
    library->convertOutNames[PathOf("a.tvlog").ToStdWstring()] = Touch("a_1.csv").ToStdWstring();
    ASSERT_TRUE(First().convert);
    Tick();
    Report(PROGRESS_FILL_LOSS_MERGE, 0, 0, "Finished.");
    // An empty port asks about fills on any port, a name only about that port. The finished item
    // still answers yes, because it is its removal and not its end that frees the port.
    EXPECT_TRUE(dialog->IsFillLossInProgress("")) << "finished, not yet removed";
    EXPECT_TRUE(dialog->IsFillLossInProgress(kPort));
    EXPECT_FALSE(dialog->IsFillLossInProgress("/dev/ttyusb0"));
    library->calls.clear();
    Tick();
    EXPECT_FALSE(dialog->IsFillLossInProgress(""));
    // The removal calls FillLossStop also for a file that came to its end by itself, not only
    // after the stop button.
    EXPECT_EQ(FillLossCalls(), std::vector<wxString>{"FillLossStop(\"" + PathOf("a.tvlog") + "\")"});
    ConvertDialog* convert = frame->GetConvertDialog(true).get();
    convert->SetManualTicks(true);
    Pump();
    EXPECT_TRUE(convert->IsShown());
    EXPECT_EQ(ExportRequests(*convert), (std::vector<std::pair<wxString, bool>>{{PathOf("a.tvlog"), true}}));
    EXPECT_NE(Status(), "Exporting started.") << "the item was still queued then";

    EXPECT_EQ(Messages().back(), "Exporting started.");

    // The export's end is played in by hand through the export dialog's progress handler. It must
    // arrive in the message list here without overwriting the status line, which keeps the result
    // of the fill.
    convert->OnProgressUpdate(PathOf("a.tvlog"), 0, tavorin::PROGRESS_CONVERT, 100, "Finished.");
    EXPECT_EQ(Status(), "Finished.") << "the fill's own outcome stays";
    EXPECT_EQ(Messages().back(), "Exporting finished.");
}

// ---- Progress ----

class FillLossProgress : public FillLossWindow {
protected:
    void SetUp() override
    {
        FillLossWindow::SetUp();
        // A skip in the base SetUp only returns from that function, so this one has to ask before
        // it uses anything the base would have prepared.
        if (IsSkipped()) {
            return;
        }
        const std::wstring source = PathOf("a.tvlog").ToStdWstring();
        // Identities are looked up by file and node together. The library reports under 12 and 4,
        // while the rows and messages show the last number given here: 12 appears as "7" and 4 as
        // "3".
        library->deviceInfos.insert_or_assign({source, 12}, Identity(12, 1, 7));
        library->deviceInfos.insert_or_assign({source, 4}, Identity(4, 1, 3));
        // The second file stays queued behind the first, which lets tests send reports for a file
        // that isn't running and see what becomes of the later one.
        StartWith({"a.tvlog", "b.tvlog"});
        Tick();
    }
};

TEST_F(FillLossProgress, ReportsOfTheFirstFileFillItsNodesRows)
{
    Report(PROGRESS_FILL_LOSS_ANALYSIS, 12, 0, "Remote file for Node 12: LOG0001.LOG");
    // The row is looked up afresh after each report instead of being kept, because the rows live
    // in a vector and a pointer into it may not survive a change to the list.
    const PieceBarItem* row = Row(12);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->label, "7");
    EXPECT_EQ(First().status, "Filling a.tvlog...") << "a node's message leaves the status";

    struct Piece {
        int piece;
        const char* text;
        // Expected strength of the cell in percent; -1 means that the text is no number and the
        // cell must stay empty.
        int intensity;
    };
    // Below 100 the strength is three quarters of the percentage, cut to a whole number: 50 gives
    // 37.5 and so 37, 99 gives 74. Only 100 reaches the full 100, so a nearly complete piece can't
    // pass for a complete one. A negative value is held at 0.
    for (const Piece& given : {Piece{7, "50", 37}, Piece{7, "100", 100}, Piece{8, "99", 74}, Piece{6, "-5", 0},
                               Piece{5, "1x", -1}}) {
        SCOPED_TRACE(given.text);
        Report(PROGRESS_FILL_LOSS_REQUEST, 12, given.piece, given.text);
        // Pieces are reported from 1, cells are stored from 0: piece 7 is cell 6.
        const size_t cell = static_cast<size_t>(given.piece - 1);
        if (given.intensity < 0) {
            EXPECT_EQ(Row(12)->states[cell], wxPIECES_EMPTY) << "not a number";
            continue;
        }
        EXPECT_EQ(Row(12)->states[cell], wxPIECES_BLUE);
        // The bar stores the complement of the strength: 37 becomes 0.63, 100 becomes 0.0 and 0
        // becomes 1.0.
        EXPECT_DOUBLE_EQ(Row(12)->intensity[cell], (100 - given.intensity) / 100.0);
    }
    // Piece 0 stands for the node as a whole. The row shows what is present and not what is lost:
    // 100 - 12.5 gives 87.50%.
    Report(PROGRESS_FILL_LOSS_REQUEST, 12, 0, "TotalLoss 12.5");
    EXPECT_EQ(Row(12)->text, "87.50%");
    // Here the piece argument carries a quality value and no cell number, so 50 colours the
    // quality mark and must not touch cell 49.
    Report(PROGRESS_FILL_LOSS_REQUEST, 12, 50, "Statistics");
    EXPECT_EQ(Row(12)->quality, wxColour(162, 100, 46));
    // An error sticks to its cell: the later 100 would otherwise paint it blue and hide that the
    // piece had failed once.
    Report(PROGRESS_FILL_LOSS_REQUEST, 12, 9, "Error");
    Report(PROGRESS_FILL_LOSS_REQUEST, 12, 9, "100");
    EXPECT_EQ(Row(12)->states[8], wxPIECES_RED);
    EXPECT_TRUE(Row(12)->persistent[8]);
    // An error text with piece 0 belongs to no cell, so it goes to the log as a warning and into
    // the message list instead.
    Report(PROGRESS_FILL_LOSS_REQUEST, 12, 0, "Error: Node 12 missed 3 frames.");
    EXPECT_TRUE(Logged(LOGLEVEL_WARNING, "Fill loss in 'a.tvlog': Error: Node 12 missed 3 frames."));
    Report(PROGRESS_FILL_LOSS_MERGE, 12, 5, "Merging...");
    EXPECT_NE(Row(12)->states[4], wxPIECES_GREEN) << "merging is no filling";
    // Cell 6 still holds 0.0 from the earlier report of 100. Had this report for the waiting file
    // been let through, the cell would now read 0.63.
    Report(PROGRESS_FILL_LOSS_REQUEST, 12, 7, "50", "b.tvlog");
    EXPECT_DOUBLE_EQ(Row(12)->intensity[6], 0.0) << "another file's report";

    clock->AdvanceMilliseconds(1000);
    Tick();
    // The exact comparison also shows what stays out of the list: percentages, TotalLoss,
    // Statistics, the merge progress and the bare "Error" of a piece. The line on the detected
    // node comes before the report that created its row.
    EXPECT_EQ(Messages(), (std::vector<wxString>{"Filling a.tvlog...", "Detected Node 7.",
                                                 "Remote file for Node 12: LOG0001.LOG",
                                                 "Error: Node 12 missed 3 frames."}));
    EXPECT_EQ(ColumnTexts(StatusList(), 0).back(), "10:00:02");
    EXPECT_EQ(Status(), "Filling a.tvlog...");

    // A report for node 0 concerns the whole file. It ends the item at once, without waiting for a
    // tick.
    Report(PROGRESS_FILL_LOSS_MERGE, 0, 0, "Finished.");
    EXPECT_EQ(First().status, "Finished.");
    EXPECT_EQ(First().state, FillLossDone);
    EXPECT_TRUE(Logged(LOGLEVEL_INFO, "Filling sample loss of 'a.tvlog' finished."));
}

// The library's account of the samples filled, then its end.
struct FillEnding {
    const char* name;
    const char* summary;
    const char* end;
    // True if the account names samples that could not be recovered; only then is it logged as a
    // warning.
    bool incomplete;
};

class FillLossEndings : public FillLossProgress, public testing::WithParamInterface<FillEnding> {};

TEST_P(FillLossEndings, TheEndKeepsTheAccountOfWhatWasFilled)
{
    const FillEnding& ending = GetParam();
    Report(PROGRESS_FILL_LOSS_MERGE, 0, 0, ending.summary);
    EXPECT_EQ(First().status, ending.summary);
    Report(PROGRESS_FILL_LOSS_MERGE, 0, 0, ending.end);
    // The end goes in front of the account already held: "Finished." and "40 of 40 samples
    // filled." become "Finished. 40 of 40 samples filled.".
    EXPECT_EQ(First().status, wxString(ending.end) + " " + ending.summary) << "never a bare end";
    EXPECT_EQ(First().state, FillLossDone);
    // Compared with the flag and not just expected to be true, so a complete fill that logs a
    // warning fails as well.
    EXPECT_EQ(Logged(LOGLEVEL_WARNING, wxString("Fill loss in 'a.tvlog': ") + ending.summary), ending.incomplete);
    EXPECT_TRUE(Logged(LOGLEVEL_INFO, "Filling sample loss of 'a.tvlog' " + wxString(ending.end).Lower()));
    // The message list is filled on ticks, so the account is looked for only after one.
    Tick();
    const std::vector<wxString> messages = Messages();
    EXPECT_NE(std::find(messages.begin(), messages.end(), ending.summary), messages.end());
}

INSTANTIATE_TEST_SUITE_P(
    Endings, FillLossEndings,
    testing::Values(FillEnding{"nothing_recovered",
                               "0 of 40 samples filled; 40 could not be recovered: Node 7: 40 samples in 10 gaps (its "
                               "flash file could not be opened).",
                               "Finished with samples missing.", true},
                    FillEnding{"stopped", "30 of 40 samples filled; 10 could not be recovered: Node 7: 10 samples in "
                                          "1 gap (the fill was stopped).",
                               "Aborted.", true},
                    FillEnding{"all_recovered", "40 of 40 samples filled.", "Finished.", false}),
    [](const testing::TestParamInfo<FillEnding>& info) { return std::string(info.param.name); });

// The fill's reports of one node from its fetch on, and how the fill ends.
struct RowEnding {
    const char* name;
    const char* analysedLoss;  // the analysis's account of the node; null: none came
    const char* fetchedLoss;   // the fetch's last account of the node
    const char* loggedLoss;    // the account after the merge; null: none came
    const char* end;
    bool green;
    const char* text;  // what the row reads at the end
};

class FillLossRowEndings : public FillLossProgress, public testing::WithParamInterface<RowEnding> {};

// Green says the node lacks nothing any more: only the fill's account after
// the merge gives that, never the merge's progress. A failed fill's row
// stays where it stopped and never reads 100 %, though the fetch had all.
TEST_P(FillLossRowEndings, ARowIsGreenOnlyWhenItsNodeLacksNothing)
{
    const RowEnding& given = GetParam();
    // The node's first report creates its row; the later lookups of row 12 rely on that.
    Report(PROGRESS_FILL_LOSS_ANALYSIS, 12, 0, "Remote file for Node 12: LOG0001.LOG");
    if (given.analysedLoss != nullptr) {
        Report(PROGRESS_FILL_LOSS_ANALYSIS, 12, 0, wxString("TotalLoss ") + given.analysedLoss);
    }
    // Leaves one cell partly filled, so that a green end has to overwrite what the fetch left
    // behind and not only colour empty cells.
    Report(PROGRESS_FILL_LOSS_REQUEST, 12, 3, "40");
    Report(PROGRESS_FILL_LOSS_REQUEST, 12, 0, wxString("TotalLoss ") + given.fetchedLoss);
    Report(PROGRESS_FILL_LOSS_MERGE, 0, 0, "Merging...");
    // Reports every piece as merged, the strongest hint of success that the progress can give, and
    // still no cell may turn green from it.
    for (int piece = 1; piece <= PieceBarItem::kCells; ++piece) {
        Report(PROGRESS_FILL_LOSS_MERGE, 12, piece, "Merging...");
    }
    Report(PROGRESS_FILL_LOSS_MERGE, 12, PieceBarItem::kCells, "Merging finished.");
    if (given.loggedLoss != nullptr) {
        // The account after the merge arrives as a request report although the merge is over, so
        // its type alone can't tell it from the fetch's account.
        Report(PROGRESS_FILL_LOSS_REQUEST, 12, 0, wxString("TotalLoss ") + given.loggedLoss);
    }
    const auto greens = [this] {
        return std::count(Row(12)->states.begin(), Row(12)->states.end(), wxPIECES_GREEN);
    };
    // Holds even when the account just given is zero loss: the row turns green with the end of the
    // file and not with the account.
    EXPECT_EQ(greens(), 0) << "before the end";
    Report(PROGRESS_FILL_LOSS_MERGE, 0, 0, given.end);
    EXPECT_EQ(First().state, FillLossDone);
    EXPECT_EQ(First().status, given.end);
    // All cells or none: a partly green row would be wrong in each of the cases.
    EXPECT_EQ(greens(), given.green ? PieceBarItem::kCells : 0);
    EXPECT_EQ(Row(12)->text, given.text);
}

// The last account decides the text: a fetch that had all and a later loss of 5 read 95.00%. When
// the merge fails with 2.5 outstanding, the row stays at 97.50%. If the fetch's account was zero,
// the row may not read 100%: it falls back to the analysis, 100 - 12.5 = 87.50%, or without one is
// held at 99.99%.
INSTANTIATE_TEST_SUITE_P(
    Endings, FillLossRowEndings,
    testing::Values(RowEnding{"all_filled", nullptr, "0.000000", "0.000000", "Finished.", true, "100.00%"},
                    RowEnding{"nothing_filled", nullptr, "12.500000", "12.500000", "Finished with samples missing.",
                              false, "87.50%"},
                    RowEnding{"flash_copy_refused", nullptr, "0.000000", "5.000000", "Finished with samples missing.",
                              false, "95.00%"},
                    RowEnding{"merge_failed", nullptr, "0.000000", nullptr, "Failed: no space left on device", false,
                              "99.99%"},
                    RowEnding{"merge_failed_after_the_analysis", "12.500000", "0.000000", nullptr,
                              "Failed: no space left on device", false, "87.50%"},
                    RowEnding{"merge_failed_on_the_way", "12.500000", "2.500000", nullptr,
                              "Failed: no space left on device", false, "97.50%"}),
    [](const testing::TestParamInfo<RowEnding>& info) { return std::string(info.param.name); });

// Two texts look alike but only one ends the file: "Merging failed" is the report of a step, and
// "Failed" is the end of the fill. Ending at the first would let the next file start while the
// library is still busy with this one.
TEST_F(FillLossProgress, AFailedMergeEndsTheFileAndSaysWhy)
{
    Report(PROGRESS_FILL_LOSS_MERGE, 0, 0, "Merging failed: no space left on device");
    EXPECT_EQ(First().state, FillLossRunning) << "the fill's last word is still to come";
    Report(PROGRESS_FILL_LOSS_MERGE, 0, 0, "Failed: no space left on device");
    EXPECT_EQ(First().state, FillLossDone);
    EXPECT_TRUE(Logged(LOGLEVEL_ERROR, "Filling sample loss of 'a.tvlog' failed: no space left on device"));
    Tick();
    EXPECT_EQ(Status(), "Failed: no space left on device");
}

// The Details tell of one job: a file's lines go when the next one starts,
// and the export of a file no longer shown writes none there.
TEST_F(FillLossProgress, TheDetailsShowOneJob)
{
    Report(PROGRESS_FILL_LOSS_MERGE, 0, 0, "40 of 40 samples filled.");
    Report(PROGRESS_FILL_LOSS_MERGE, 0, 0, "Finished.");
    Tick();
    ASSERT_EQ(Messages().back(), "Finished.");
    // The tick before this one wrote the last line and removed a.tvlog; this one starts b.tvlog,
    // and the one after it writes the first line of the new job.
    Tick();
    ASSERT_EQ(First().file.GetFullName(), "b.tvlog");
    Tick();
    EXPECT_EQ(Messages(), std::vector<wxString>{"Filling b.tvlog..."});
    // The message is matched by file: the first names the file that has gone and is dropped, the
    // second names the one shown and is added. Neither changes the status line.
    dialog->AddExportMessage(wxFileName(PathOf("a.tvlog")), "Exporting finished.");
    dialog->AddExportMessage(wxFileName(PathOf("b.tvlog")), "Exporting finished.");
    EXPECT_EQ(Messages(), (std::vector<wxString>{"Filling b.tvlog...", "Exporting finished."}));
    EXPECT_EQ(Status(), "Filling b.tvlog...");
}

// A fill's account names every node left with missing samples and why: a
// line far wider than the screen. The window keeps its width, also when its
// Details open after it, and the status line still holds the whole account.
TEST_F(FillLossProgress, ALongAccountKeepsTheWindowsWidth)
{
    dialog->Show();
    Pump();
    const int width = dialog->GetSize().x;
    wxString account = "0 of 1800 samples filled; 1800 could not be recovered: ";
    // Twelve nodes, 5 to 16, with 150 samples each make up the 1800 named at the head of the
    // account.
    for (unsigned node = 5; node < 17; ++node) {
        account += wxString::Format("%sNode %u: 150 samples in 150 gaps (lost between frames that follow one another)",
                                    node == 5 ? "" : "; ", node);
    }
    account += ".";
    Report(PROGRESS_FILL_LOSS_MERGE, 0, 0, account);
    Report(PROGRESS_FILL_LOSS_MERGE, 0, 0, "Finished with samples missing.");
    Tick();
    ASSERT_EQ(Status(), "Finished with samples missing. " + account);
    auto* details = FindControl<wxCollapsiblePane>(dialog, "fill_loss_collapse_details");
    details->Collapse(false);
    // Collapse called from code sends no event, unlike a click by the user, so the event is sent
    // by hand to run the dialog's own reaction to the opened pane.
    wxCollapsiblePaneEvent expanded(details, details->GetId(), false);
    details->ProcessWindowEvent(expanded);
    Pump();
    EXPECT_LE(dialog->GetSize().x, width);
    EXPECT_EQ(Status(), "Finished with samples missing. " + account);
}

TEST_F(FillLossProgress, RowsAreOrderedByNodeID)
{
    // The higher node reports first, so the order of arrival would give the wrong result: the row
    // labelled 3 has to be inserted in front of the one labelled 7.
    Report(PROGRESS_FILL_LOSS_ANALYSIS, 12, 0, "Remote file for Node 12: LOG0001.LOG");
    Report(PROGRESS_FILL_LOSS_ANALYSIS, 4, 0, "Remote file for Node 4: LOG0001.LOG");
    const std::vector<PieceBarItem>& rows = dialog->GetPiecesBar()->GetRows();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].label, "3");
    EXPECT_EQ(rows[1].label, "7");
    // A further report for a node that already has a row must neither add another row nor announce
    // the node again.
    Report(PROGRESS_FILL_LOSS_ANALYSIS, 4, 0, "again");
    Tick();
    const std::vector<wxString> messages = Messages();
    EXPECT_EQ(std::count(messages.begin(), messages.end(), "Detected Node 3."), 1) << "only a new row";
}

TEST_F(FillLossProgress, ScreenshotsOfARunAndOfThePopup)
{
    // The fixture knows only nodes 4 and 12; the third needs its identity before its first report
    // creates the row.
    library->deviceInfos.insert_or_assign({PathOf("a.tvlog").ToStdWstring(), 9}, Identity(9, 1, 5));
    const int qualities[] = {90, 50, 10};
    const unsigned nodes[] = {4, 9, 12};
    for (size_t index = 0; index < 3; ++index) {
        const unsigned node = nodes[index];
        Report(PROGRESS_FILL_LOSS_ANALYSIS, node, 0, "Remote file");
        for (int piece = 1; piece <= 100; ++piece) {
            // Of every ten pieces five are requested, three merged, one is an error and one stays
            // untouched. The shift of 7 per row keeps the patterns from lining up: piece 1 is of
            // kind 1 in the first row, 8 in the second and 5 in the third.
            const int kind = (piece + static_cast<int>(index) * 7) % 10;
            if (kind < 5) {
                // Runs from 60 to 100, so the picture shows both partial and full strength; piece
                // 40 gives 100 and piece 41 starts again at 60.
                Report(PROGRESS_FILL_LOSS_REQUEST, node, piece, wxString::Format("%d", 60 + piece % 41));
            } else if (kind < 8) {
                Report(PROGRESS_FILL_LOSS_MERGE, node, piece, "Merging...");
            } else if (kind == 8) {
                Report(PROGRESS_FILL_LOSS_REQUEST, node, piece, "Error");
            }
        }
        Report(PROGRESS_FILL_LOSS_REQUEST, node, 0, wxString::Format("TotalLoss %d.25", 3 + 5 * static_cast<int>(index)));
        Report(PROGRESS_FILL_LOSS_REQUEST, node, qualities[index], "Statistics");
    }
    EXPECT_EQ(dialog->GetPiecesBar()->GetRows().size(), 3u);
    Tick();
    dialog->Show();
    dialog->SetSize(dialog->GetBestSize());
    wxYield();
    EXPECT_FALSE(SaveScreenshot(dialog, "fill-loss-run").empty());
    FillLossPopup* popup = dialog->GetPopup();
    popup->Show();
    wxYield();
    EXPECT_FALSE(SaveScreenshot(popup, "fill-loss-popup").empty());
    popup->Hide();
}

// ---- Stopping ----

TEST_F(FillLossWindow, AStopWithoutTheLibrarysWordEndsAfterTheCountdown)
{
    StartWith({"a.tvlog"});
    Tick();
    PressButton(dialog, "fill_loss_stop");
    // With a single file there is nothing to choose between, so the stop asks no question.
    EXPECT_TRUE(questions.empty());
    library->calls.clear();
    Tick();  // the first of the countdown
    EXPECT_TRUE(Logged(LOGLEVEL_INFO, "Aborting filling sample loss of 'a.tvlog'..."));
    EXPECT_EQ(FillLossCalls(), std::vector<wxString>{"FillLossStop(\"" + PathOf("a.tvlog") + "\")"});
    Tick();
    EXPECT_EQ(Status(), "Aborting...");
    EXPECT_FALSE(Get<wxButton>("fill_loss_stop").IsEnabled());
    // Two ticks of the countdown have passed, so these 22 lead to the 24th, the last one on which
    // the item may still be aborting.
    Ticks(22);  // up to the 24th
    EXPECT_EQ(First().state, FillLossAborting);
    Tick();  // the 25th
    EXPECT_EQ(First().status, "Aborted.");
    EXPECT_EQ(First().state, FillLossDone);
    library->calls.clear();
    Tick();  // the 26th
    EXPECT_TRUE(dialog->GetQueue().empty());
    // The removal calls FillLossStop a second time, after the call that opened the countdown.
    EXPECT_EQ(FillLossCalls(), std::vector<wxString>{"FillLossStop(\"" + PathOf("a.tvlog") + "\")"});
}

TEST_F(FillLossWindow, TheLibrarysAbortEndsTheItemAtOnce)
{
    StartWith({"a.tvlog"});
    Tick();
    PressButton(dialog, "fill_loss_stop");
    // Only three ticks into the countdown, so an item gone after one more tick shows that the
    // report ended it and not the 25th tick.
    Ticks(3);
    Report(PROGRESS_FILL_LOSS_MERGE, 0, 0, "Aborted.");
    EXPECT_TRUE(Logged(LOGLEVEL_INFO, "Filling sample loss of 'a.tvlog' aborted."));
    Tick();
    EXPECT_TRUE(dialog->GetQueue().empty());
}

struct StopCase {
    const char* name;
    int answer;
    // Also empty for the cancelled question, where the test returns before reading it because all
    // three files stay queued.
    std::vector<const char*> runAfterwards;  // files that still run, in order
};

class FillLossStopQuestion : public FillLossWindow, public testing::WithParamInterface<StopCase> {};

TEST_P(FillLossStopQuestion, AsksWhatToCancelWhenMoreFilesWait)
{
    const StopCase& given = GetParam();
    StartWith({"a.tvlog", "b.tvlog", "c.tvlog"});
    Tick();
    // Set before the press, because the question is asked and answered inside the handler.
    answer = given.answer;
    PressButton(dialog, "fill_loss_stop");
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_EQ(questions[0].caption, "Cancel Fill-Loss...");
    EXPECT_EQ(questions[0].text, "Cancel all queued files (Yes)\nor only a.tvlog (No)?");
    EXPECT_EQ(questions[0].style, wxYES_NO | wxCANCEL | wxICON_QUESTION);
    library->calls.clear();
    Tick();
    if (given.answer == wxCANCEL) {
        EXPECT_EQ(First().state, FillLossRunning);
        EXPECT_EQ(dialog->GetQueue().size(), 3u);
        return;
    }
    EXPECT_EQ(First().state, FillLossAborting);
    // The library knows only the running file. The waiting ones are taken out of the queue without
    // a call, as they were never started.
    EXPECT_EQ(FillLossCalls(), std::vector<wxString>{"FillLossStop(\"" + PathOf("a.tvlog") + "\")"})
        << "no call for the later files";
    std::vector<wxString> later;
    // Starts at 1 because the file being aborted keeps the front place until its end is confirmed
    // or the countdown runs out.
    for (size_t index = 1; index < dialog->GetQueue().size(); ++index) {
        later.push_back(dialog->GetQueue()[index].file.GetFullName());
    }
    EXPECT_EQ(later, std::vector<wxString>(given.runAfterwards.begin(), given.runAfterwards.end()));
}

INSTANTIATE_TEST_SUITE_P(Answers, FillLossStopQuestion,
                         testing::Values(StopCase{"all", wxYES, {}}, StopCase{"only_first", wxNO, {"b.tvlog", "c.tvlog"}},
                                         StopCase{"none", wxCANCEL, {}}),
                         [](const testing::TestParamInfo<StopCase>& info) { return std::string(info.param.name); });

// ---- Ports ----

TEST_F(FillLossWindow, ThePortListStaysInDescendingOrderWithoutReplays)
{
    Open();
    struct Event {
        const char* port;
        bool open;
        std::vector<wxString> entries;
    };
    // The order is descending by text, not by number: "/dev/pts/3" stands before "/dev/pts/10"
    // because 3 sorts above 1, and "/dev/ttyUSB0" leads because t sorts above p. A "log:" port is
    // never listed, a name that differs only in case adds no second entry, and closing a port
    // removes it.
    const Event events[] = {
        {"/dev/pts/3", true, {"/dev/pts/3"}},
        {"/dev/pts/10", true, {"/dev/pts/3", "/dev/pts/10"}},
        {"/dev/ttyUSB0", true, {"/dev/ttyUSB0", "/dev/pts/3", "/dev/pts/10"}},
        {"log:/x/a.tvlog", true, {"/dev/ttyUSB0", "/dev/pts/3", "/dev/pts/10"}},
        {"/DEV/PTS/3", true, {"/dev/ttyUSB0", "/dev/pts/3", "/dev/pts/10"}},
        {"/dev/pts/3", false, {"/dev/ttyUSB0", "/dev/pts/10"}},
    };
    for (const Event& event : events) {
        SCOPED_TRACE(event.port);
        dialog->OnSerialUpdate(event.port, event.open, true, true);
        EXPECT_EQ(PortEntries(), event.entries);
    }
    // The same call with the last argument false: the port is reported as open and yet must not be
    // added.
    dialog->OnSerialUpdate("/dev/pts/7", true, true, false);
    EXPECT_EQ(PortEntries().size(), 2u) << "a selection changes nothing";
}

TEST_F(FillLossWindow, ClosingTheRunningFilesPortStopsItButNotALaterOnes)
{
    StartWith({"a.tvlog"});
    Tick();
    // Another port closes first. Events are pumped and a tick is run before the check, so a stop
    // that was merely delayed would show up too.
    dialog->OnSerialUpdate("/dev/pts/9", false, true, true);
    Pump();
    Tick();
    EXPECT_EQ(First().state, FillLossRunning);
    ClosePort();
    Tick();
    EXPECT_EQ(First().state, FillLossAborting);
}

// ---- Hand-over from the logging dialog ----

TEST_F(FillLossWindow, ARecordedFileIsQueuedWhenThePopupIsContinued)
{
    Open();
    OpenPort();
    auto& ports = Get<wxChoice>("fill_loss_expert_port");
    ports.Append("/dev/pts/1");  // listed after the gateway, so the hand-over's selection shows
    ports.SetSelection(1);
    const wxString walk = Touch("walk.tvlog");
    {
        ModalAnswers answers;
        // Registered before the call, because the hand-over shows the popup and goes on only when
        // it has been answered.
        answers.Expect(PopupAnswer("fill_loss_popup_continue"));
        dialog->CreateFillLossItem(wxFileName(walk), kPort, true);
    }
    EXPECT_EQ(ports.GetStringSelection(), kPort);
    EXPECT_TRUE(Get<wxCheckBox>("fill_loss_expert_convert").GetValue());
    EXPECT_EQ(dialog->GetSources(), wxArrayString(1, &walk));
    ASSERT_EQ(dialog->GetQueue().size(), 1u);
    EXPECT_EQ(First().port, kPort);
    EXPECT_TRUE(First().convert);
    EXPECT_TRUE(questions.empty());
}

// A hand-over that ends without a fill, either by the popup's cancel button or by continuing while
// the port is closed. The question names the reason, so the two ways stay distinguishable for the
// user.
struct HandOverCase {
    const char* name;
    const char* button;
    bool portOpen;
    const char* question;
};

class FillLossHandOver : public FillLossWindow, public testing::WithParamInterface<HandOverCase> {};

TEST_P(FillLossHandOver, AFileNotFilledMayStillBeExported)
{
    const HandOverCase& given = GetParam();
    settings.fillLossConvert = true;
    Open();
    if (given.portOpen) {
        OpenPort();
    }
    const wxString walk = Touch("walk.tvlog");
    {
        ModalAnswers answers;
        answers.Expect(PopupAnswer(given.button));
        dialog->CreateFillLossItem(wxFileName(walk), kPort, true);
    }
    // Nothing may stay queued in either case, yet the recorded file isn't lost from the workflow:
    // exactly one question offers its export, and agreeing passes its path on to the export
    // dialog.
    EXPECT_TRUE(dialog->GetQueue().empty());
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_EQ(questions[0].caption, "Start Export");
    EXPECT_EQ(questions[0].text, given.question);
    frame->GetConvertDialog(true)->SetManualTicks(true);
    Pump();
    EXPECT_EQ(ExportRequests(*frame->GetConvertDialog(false)),
              (std::vector<std::pair<wxString, bool>>{{walk, true}}));
}

INSTANTIATE_TEST_SUITE_P(
    Ways, FillLossHandOver,
    testing::Values(HandOverCase{"cancelled", "fill_loss_popup_cancel", true,
                                 "Fill-loss of walk.tvlog canceled.\nContinue with export?"},
                    HandOverCase{"port_not_open", "fill_loss_popup_continue", false,
                                 "Fill-loss of walk.tvlog has invalid settings.\nContinue with export?"}),
    [](const testing::TestParamInfo<HandOverCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace studio::test
