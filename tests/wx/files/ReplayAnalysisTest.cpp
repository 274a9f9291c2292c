// The analysis mode on its real thread over the scripted library: what it
// finds and sums up, when it posts, pausing, stopping, and the plots.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include <wx/gauge.h>

#include "teds/LocalZone.h"
#include "wx/files/LogAnalyzerThread.h"
#include "wx/files/ReplayWindowFixture.h"

namespace studio::test {
namespace {

using Batch = ScriptedGuiLibrary::SampleBatch;

// Runs the replay window's analysis on its own thread, with a scripted library that hands out
// prepared batches of samples. A test fills replayBatches, opens the window in analysis mode and
// presses Start; the thread takes one batch after another and posts lines, progress and its end
// back to the window. Those posts arrive only while the test pumps events, which WaitStopped does
// until the state is stopped. The onReplayIsActive hook runs on the analysis thread between
// batches, so the tests use it to hold the thread at a known point and share atomics with it.
tavorin::Sample At(double t, unsigned lost = 0)
{
    tavorin::Sample sample;
    sample.timestampValid = true;
    sample.timestamp = t;
    sample.lostSamples = lost;
    return sample;
}

// Turns pairs of a time in seconds and a number of lost samples into one node's samples, in the
// given order, so that repeated and backward times are kept.
std::vector<tavorin::Sample> Samples(const std::vector<std::pair<double, unsigned>>& points)
{
    std::vector<tavorin::Sample> samples;
    for (const auto& [t, lost] : points) {
        samples.push_back(At(t, lost));
    }
    return samples;
}

// The start of every summary for the record set in SetUp: 1700000000 seconds is 22:13:20 on that
// day in UTC. Tests match it directly behind the last finding, which shows that no further finding
// stands between them.
const char* const kFileInfo =
    "\nFinal result:\nFile info:\n\tcreateDate: 2023-11-14 22:13:20\n\tversionInfo: v\n\toriginalFilename: "
    "F.LOG\n\tdescription: d\n";

// Library key 3 stands for the replayed node and gets node ID 7 and 100 Hz, which is why the
// expected lines speak of node 7 while the batches say 3.
class ReplayAnalysis : public ReplayWindow {
protected:
    void SetUp() override
    {
        ReplayWindow::SetUp();
        // A skip in the base SetUp does not end this function, so it is asked for here.
        if (IsSkipped()) {
            return;
        }
        path = Touch("a.tvlog");
        settings.replayLogfile = path;
        plain = path.ToStdWstring();
        library->deviceInfos.insert_or_assign({plain, 3}, tavorin::DeviceInfo(7UL));
        library->samplingFrequencies.insert_or_assign({plain, 3}, 100.0);
        library->replaySourceInfo.createDate = 1700000000;
        library->replaySourceInfo.description = L"d";
        library->replaySourceInfo.versionInfo = L"v";
        library->replaySourceInfo.originalFilename = L"F.LOG";
    }

    ReplayDialog& OpenAnalysis()
    {
        Open();
        SelectMode(false);
        return *dialog;
    }
    // Runs an analysis of the batches to its end.
    wxString Analyse(std::deque<Batch> batches)
    {
        // The window is opened by the first call only. Later calls in a test reuse it, and
        // settings meant for its opening have to be set before the first one.
        if (dialog == nullptr) {
            OpenAnalysis();
        }
        // The batches must be in place before Start, since the thread begins to take them at once.
        library->replayBatches = std::move(batches);
        Press("replay_button_start");
        EXPECT_TRUE(WaitStopped());
        return Results();
    }
    // The state changes when the main thread handles what the analysis posted, so waiting has to
    // pump events and not just sleep.
    bool WaitStopped()
    {
        return PumpUntil([this] { return dialog->GetState() == ReplayDialog::REPLAY_STOPPED; });
    }

    // Held as a member so that the zone is UTC for the whole test; the expected creation date
    // would otherwise depend on the machine.
    tavorin::test::LocalZone utc{"UTC0"};
    wxString path;
    std::wstring plain;
};

TEST_F(ReplayAnalysis, FindsDuplicatesGapsAndRollbacksAndSumsThemUp)
{
    const wxString results = Analyse(
        {Batch{{3, Samples({{0.00, 0}, {0.01, 0}, {0.02, 0}, {0.02, 0}, {0.05, 2}, {0.04, 0}, {0.06, 0}})}}});
    // At 100 Hz the two samples lost before 0.05 make a gap of 0.020s. The rollback from 0.05 to
    // 0.04 is one step back and counts both ends, hence 2 samples. The loss is 2 of 2 lost plus 7
    // read, or 22.222%; the duplicate counts as read.
    EXPECT_EQ(results, wxString("node 7: duplicate at 0.020\n"
                                "node 7: gap from 0.020 to 0.050: 0.020s (2 samples)\n"
                                "node 7: rollback from 0.050 to 0.040 (2 samples)\n") +
                           kFileInfo +
                           "node 7:\t22.222%\n\tlost:\t\t2\n\tdetected:\t7\n\trollbacks:\t1\n\tduplicates:\t1\n"
                           "\tgaps:\t\t1\n\trange:\t\t0.000 - 0.060\n\tconfig rate:\t100Hz\n"
                           "\tdetected rate:\t100.00Hz\n\tlog duration:\t0.060s (0m0s)\n");
    EXPECT_EQ(dialog->GetState(), ReplayDialog::REPLAY_STOPPED);
    const std::vector<wxString> calls = library->CallsSoFar();
    // Only the names of the replay calls are kept, so that their order can be compared without the
    // arguments.
    std::vector<wxString> replayCalls;
    for (const wxString& call : calls) {
        if (call.StartsWith("Replay")) {
            replayCalls.push_back(call.BeforeFirst('('));
        }
    }
    // One batch takes one turn of the loop: samples, progress, then the question whether the
    // replay goes on. The source information is fetched before the replay is removed.
    EXPECT_EQ(replayCalls, (std::vector<wxString>{"ReplayUpdate", "ReplayIsActive", "ReplayGetSamples",
                                                  "ReplayGetProgress", "ReplayIsActive", "ReplayGetSourceInfo",
                                                  "ReplayRemove"}));
    ASSERT_FALSE(library->replayUpdates.empty());
    const tavorin::LogReaderSettings& update = library->replayUpdates.front();
    EXPECT_EQ(update.logfile, plain);
    // No interval and no automatic reading: the thread fetches the samples itself, up to 1000 at a
    // time.
    EXPECT_EQ(update.readInterval, 0U);
    EXPECT_FALSE(update.autoRead);
    EXPECT_EQ(update.logFileType, tavorin::LOG_FILE_BY_EXTENSION);
    EXPECT_EQ(library->CountCalls("ReplayGetSamples(\"" + path + "\", 1000)"), 1U);
}

TEST_F(ReplayAnalysis, WithoutTheShowOptionsOnlyTheSummaryRemains)
{
    // The options silence the lines only. The duplicate is still counted, and the results begin
    // with the summary.
    settings.replayShowGaps = false;
    settings.replayShowDuplicates = false;
    settings.replayShowRollbacks = false;
    const wxString results = Analyse(
        {Batch{{3, Samples({{0.00, 0}, {0.01, 0}, {0.02, 0}, {0.02, 0}, {0.05, 2}, {0.04, 0}, {0.06, 0}})}}});
    EXPECT_TRUE(results.StartsWith(kFileInfo)) << results;
    EXPECT_NE(results.Find("\tduplicates:\t1\n"), wxNOT_FOUND);
}

// The findings have to open the results in exactly this order; the other two lists are searched
// for anywhere.
struct AnalysisCase {
    double rate;
    std::vector<std::pair<double, unsigned>> samples;
    std::vector<const char*> findings;
    std::vector<const char*> summaryLines;  // in the summary
    std::vector<const char*> absentLines;   // not in it
};

// A rollback to before the start of the range, from 10.25 to 8, opens a second range, and the
// duration adds both: 0.25 + 0.25 = 0.5 s. A rollback to the very start, from 2.5 to 2.0, leaves a
// single range of no length, and so no detected rate. At 200 Hz that step back is 0.5 * 200 + 1 =
// 101 samples.
TEST_F(ReplayAnalysis, EdgesOfTheRules)
{
    // Above 1000 Hz times and percentages get a fourth decimal; 1000 itself still has three. Loss
    // before the first sample counts as a gap from 0.000: 3 lost and 2 read make 60%, and their
    // four steps within 0.01 s give 400 Hz.
    const AnalysisCase cases[] = {
        {100, {{10.0, 0}, {10.25, 0}, {8.0, 0}, {8.25, 0}}, {"node 7: rollback from 10.250 to 8.000\n"},
         {"\trange:\t\t10.000 - 10.250\n\trange:\t\t8.000 - 8.250\n", "\tdetected rate:\t4.00Hz\n",
          "\tlog duration:\t0.500s (0m0s)\n"},
         {}},
        {200, {{2.0, 0}, {2.5, 0}, {2.0, 0}}, {"node 7: rollback from 2.500 to 2.000 (101 samples)\n"},
         {"\tgaps:\t\t0\n\trange:\t\t2.000 - 2.000\n\tconfig rate", "\tlog duration:\t0.000s (0m0s)\n"},
         {"detected rate"}},
        {1001, {{0.5, 0}, {0.5, 0}}, {"node 7: duplicate at 0.5000\n"},
         {"node 7:\t0.0000%\n", "\trange:\t\t0.5000 - 0.5000\n"}, {}},
        {1000, {{0.5, 0}, {0.5, 0}}, {"node 7: duplicate at 0.500\n"}, {"node 7:\t0.000%\n"}, {}},
        {100, {{1.0, 3}, {1.01, 0}}, {"node 7: gap from 0.000 to 1.000: 0.030s (3 samples)\n"},
         {"node 7:\t60.000%\n", "\tdetected rate:\t400.00Hz\n"}, {}},
        // Loss counts before the rate is known, though no time can be told for it.
        {-1, {{0.0, 2}, {0.01, 0}, {0.02, 0}, {0.04, 1}}, {"node 7: gap from 0.020 to 0.040: 0.010s (1 samples)\n"},
         {"node 7:\t42.857%\n", "\tlost:\t\t3\n", "\tgaps:\t\t2\n", "\tconfig rate:\t100Hz\n"}, {}},
        {100, {{0.0, 0}, {125.5, 0}}, {}, {"\tdetected rate:\t0.01Hz\n", "\tlog duration:\t125.500s (2m5s)\n"}, {}},
        {-1, {{1.0, 0}, {1.0, 4}}, {}, {"\tlost:\t\t4\n", "\tgaps:\t\t1\n", "\tconfig rate:\t0Hz\n", "node 7:\t66.667%\n"},
         {}},
        // A rate that does not fit is not taken; the timestamps give it.
        {1e10, {{0.0, 0}, {0.01, 0}, {0.02, 0}}, {}, {"\tconfig rate:\t100Hz\n"}, {}},
    };
    // A rate of -1 stands for one that the library does not know. The case starting with 2 lost
    // samples counts both gaps, 3 of 7 samples or 42.857%, but prints a line only for the second,
    // when the steps of 0.01 s have given 100 Hz. With two equal times no rate can be found: it
    // stays 0Hz, and the 4 lost samples give a gap without a line.
    for (const AnalysisCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "rate " << c.rate << ", first " << c.samples.front().first);
        // The window stays the same for all cases, so the rate of the case before has to be
        // replaced.
        library->samplingFrequencies.insert_or_assign({plain, 3}, c.rate);
        const wxString results = Analyse({Batch{{3, Samples(c.samples)}}});
        wxString findings;
        for (const char* line : c.findings) {
            findings += line;
        }
        EXPECT_EQ(results.Left(findings.length()), findings);
        // The summary must follow at once, so a finding that the case does not list fails here.
        EXPECT_TRUE(results.Mid(findings.length()).StartsWith(kFileInfo)) << results;
        for (const char* line : c.summaryLines) {
            EXPECT_NE(results.Find(line), wxNOT_FOUND) << line << "\n" << results;
        }
        for (const char* line : c.absentLines) {
            EXPECT_EQ(results.Find(line), wxNOT_FOUND) << line << "\n" << results;
        }
    }
}

TEST_F(ReplayAnalysis, NodesWithoutIdentityAreNodeZeroAndKeysComeInOrder)
{
    library->deviceInfos.insert_or_assign({plain, 2}, tavorin::DeviceInfo(4UL));
    library->samplingFrequencies.insert_or_assign({plain, 2}, 100.0);
    // Key 9 gets a rate but no device information, so it is reported as node 0.
    library->samplingFrequencies.insert_or_assign({plain, 9}, 100.0);
    const wxString results = Analyse({Batch{{9, Samples({{0.0, 0}})}, {2, Samples({{0.0, 0}})}}});
    const int second = results.Find("node 4:");
    const int ninth = results.Find("node 0:");
    ASSERT_NE(second, wxNOT_FOUND) << results;
    ASSERT_NE(ninth, wxNOT_FOUND) << results;
    // The batch names key 9 first, and node 0 would come before node 4 if node IDs decided. Only
    // an order by key puts node 4, which is key 2, in front.
    EXPECT_LT(second, ninth);
}

TEST_F(ReplayAnalysis, LinesArePostedAtMostOncePerSecond)
{
    // The clock is set to 5 s and stands still from then on. The first batch's line is posted, and
    // no second passes after it, so the other lines have to wait for the end of the loop.
    clock->SetNanoseconds(5000LL * 1000000);
    OpenAnalysis();
    std::vector<wxString> appended;
    // The results field's text events tell each append apart.
    auto& field = Get<wxTextCtrl>("replay_analysis_results");
    // Stores the whole text after each change. Changes that leave the field empty are passed over,
    // so clearing it does not count as an append.
    field.Bind(wxEVT_TEXT, [&appended, &field](wxCommandEvent& event) {
        if (!field.IsEmpty()) {
            appended.push_back(field.GetValue());
        }
        event.Skip();
    });
    library->replayBatches = {Batch{{3, Samples({{0.0, 0}, {0.0, 0}})}}, Batch{{3, Samples({{0.5, 0}, {0.5, 0}})}},
                              Batch{{3, Samples({{1.0, 0}, {1.0, 0}})}}};
    Press("replay_button_start");
    ASSERT_TRUE(WaitStopped());
    // After the first batch, after the loop, then the summary.
    ASSERT_EQ(appended.size(), 3U);
    EXPECT_EQ(appended[0], "node 7: duplicate at 0.000\n");
    EXPECT_EQ(appended[1], "node 7: duplicate at 0.000\nnode 7: duplicate at 0.500\nnode 7: duplicate at 1.000\n");
    // The times run from 0 to 1.0, so the summary ends with a duration of one second.
    EXPECT_TRUE(appended[2].EndsWith("(0m1s)\n")) << appended[2];
}

TEST_F(ReplayAnalysis, ProgressIsPostedOnlyWhenItMoves)
{
    // One percentage for each batch: the second repeats the first and the third moves on.
    library->replayProgress = {10, 10, 40};
    OpenAnalysis();
    auto& gauge = Get<wxGauge>("replay_progress");
    // The thread waits before its second and third batch until the test lets it go on.
    std::atomic<std::size_t> reached{0};
    std::atomic<std::size_t> allowed{0};
    // Runs on the analysis thread with the number of batches handed out so far. It records the
    // number and waits until the test allows that many; the third passes freely, so the analysis
    // can end while the test only waits.
    library->onReplayIsActive = [&](std::size_t handedOut) {
        reached = handedOut;
        while (handedOut > allowed && handedOut < 3) {
            std::this_thread::yield();
        }
    };
    library->replayBatches = {Batch{{3, Samples({{0.0, 0}})}}, Batch{{3, Samples({{0.01, 0}})}},
                              Batch{{3, Samples({{0.02, 0}})}}};
    Press("replay_button_start");
    // Progress is asked for before the hook runs, so the 10 is already posted while the thread is
    // held, and pumping brings it to the gauge.
    ASSERT_TRUE(PumpUntil([&] { return reached == 1 && gauge.GetValue() == 10; }));
    // Set back by hand, so that a second post of 10 would show as a change.
    gauge.SetValue(0);
    allowed = 1;
    ASSERT_TRUE(PumpUntil([&] { return reached == 2; }));
    // Once the hook reports the second batch, a post for it would already be waiting in the queue;
    // pumping would deliver it before the check.
    Pump();
    EXPECT_EQ(gauge.GetValue(), 0) << "the same percentage again is not posted";
    allowed = 2;
    ASSERT_TRUE(WaitStopped());
    EXPECT_EQ(gauge.GetValue(), 40);
}

TEST_F(ReplayAnalysis, StartWhileRunningPausesTheThread)
{
    OpenAnalysis();
    std::atomic<bool> atFirst{false};
    std::atomic<bool> release{false};
    std::atomic<std::size_t> pausedTurns{0};
    // The first call after batch one holds the thread until the test releases it. Later calls with
    // the count still at one come from turns that take no batch, and these are counted.
    library->onReplayIsActive = [&](std::size_t handedOut) {
        if (handedOut == 1 && !release) {
            atFirst = true;
            while (!release) {
                std::this_thread::yield();
            }
        } else if (handedOut == 1) {
            ++pausedTurns;
        }
    };
    library->replayBatches = {Batch{{3, Samples({{0.0, 0}})}}, Batch{{3, Samples({{0.01, 0}})}}};
    Press("replay_button_start");
    ASSERT_TRUE(PumpUntil([&] { return atFirst.load(); }));
    // Pressed while the thread is held in the hook, so the pause is certain to be set before the
    // next batch could be taken.
    Press("replay_button_start");
    EXPECT_EQ(dialog->GetState(), ReplayDialog::REPLAY_PAUSED);
    // Taken before the release, so the calls added after this index are those made while paused.
    const std::size_t callsBefore = library->CallsSoFar().size();
    release = true;
    // Three turns of the paused loop: no batch taken, nothing posted.
    ASSERT_TRUE(PumpUntil([&] { return pausedTurns >= 3; }));
    Pump();
    // The second batch is still untouched after three turns.
    EXPECT_EQ(library->CountCalls("ReplayGetSamples"), 1U);
    const std::vector<wxString> calls = library->CallsSoFar();
    for (std::size_t index = callsBefore; index < calls.size(); ++index) {
        EXPECT_TRUE(calls[index].StartsWith("ReplayIsActive")) << calls[index];
    }
    // A setting change is stored and reaches no replay function.
    Type("replay_sampling_frequency", "50");
    EXPECT_EQ(frame->GetConfig().replaySamplingRate, 50U);
    // Only the call that opened the file is there; the new frequency went into the settings alone.
    EXPECT_EQ(library->CountCalls("ReplayUpdate"), 1U);

    // The same button now resumes, and the analysis runs on to its own end.
    Press("replay_button_start");
    EXPECT_EQ(dialog->GetState(), ReplayDialog::REPLAY_RUNNING);
    ASSERT_TRUE(WaitStopped());
    EXPECT_EQ(library->CountCalls("ReplayGetSamples"), 2U);
    // One sample from before the pause and one from after it: the pause lost nothing and did not
    // start the analysis over.
    EXPECT_NE(Results().Find("\tdetected:\t2\n"), wxNOT_FOUND);
}

TEST_F(ReplayAnalysis, AUserStopSumsUpWhatWasReadAndPostsNoMoreLines)
{
    // With the clock standing still only the first batch's line is posted in the loop; the second
    // batch's is held back when the stop comes.
    clock->SetNanoseconds(5000LL * 1000000);
    OpenAnalysis();
    std::atomic<bool> afterSecond{false};
    // TestDestroy turns true when the stop asks the thread to end. The thread is thus stopped
    // after exactly two batches and never reaches the third.
    library->onReplayIsActive = [&afterSecond](std::size_t handedOut) {
        if (handedOut == 2) {
            afterSecond = true;
            // Held until the window's stop asks the thread to end.
            while (!wxThread::This()->TestDestroy()) {
                std::this_thread::yield();
            }
        }
    };
    library->replayBatches = {Batch{{3, Samples({{0.0, 0}, {0.0, 0}})}}, Batch{{3, Samples({{0.5, 0}, {0.5, 0}})}},
                              Batch{{3, Samples({{1.0, 0}, {1.0, 0}})}}};
    // Counts the stop button's events, and passes them on so that the window still handles them.
    // The user's press is the one expected.
    int stops = 0;
    dialog->Bind(
        wxEVT_BUTTON,
        [&stops](wxCommandEvent& event) {
            ++stops;
            event.Skip();
        },
        XRCID("replay_button_stop"));
    Press("replay_button_start");
    ASSERT_TRUE(PumpUntil([&] { return afterSecond.load(); }));
    Pump();
    Press("replay_button_stop");
    // The state is already stopped when the press returns, without any pumping.
    EXPECT_EQ(dialog->GetState(), ReplayDialog::REPLAY_STOPPED);
    // Whatever the thread still posted arrives now, so the checks below also cover late posts.
    Pump();
    const wxString results = Results();
    EXPECT_EQ(results.Find("duplicate at 0.500"), wxNOT_FOUND) << "found after the last flush: not posted";
    EXPECT_TRUE(results.StartsWith("node 7: duplicate at 0.000\n")) << results;
    // The unposted duplicate is in the totals all the same: two batches of two samples give 4
    // detected, with one duplicate in each.
    EXPECT_NE(results.Find("\tdetected:\t4\n"), wxNOT_FOUND) << results;
    EXPECT_NE(results.Find("\tduplicates:\t2\n"), wxNOT_FOUND) << results;
    EXPECT_EQ(stops, 1) << "no stop event follows a user's stop";
    EXPECT_EQ(library->CountCalls("ReplayGetSamples"), 2U);
}

TEST_F(ReplayAnalysis, KeptSamplesArePlottedAfterTheEnd)
{
    settings.replayEnableAnalysisPlots = true;
    const std::vector<tavorin::Sample> samples =
        Samples({{0.00, 0}, {0.01, 0}, {0.02, 0}, {0.02, 0}, {0.05, 2}, {0.04, 0}, {0.06, 0}});
    OpenAnalysis();
    // Cleared after the window has opened, so the journal holds only what the analysis causes.
    CallJournal::Get().Clear();
    Analyse({Batch{{3, samples}}});
    Pump();
    const std::vector<std::string> entries = JournalEntries();
    EXPECT_EQ(std::count(entries.begin(), entries.end(), "StatusDialog::PlotSamples(1)"), 1);
    EXPECT_EQ(frame->GetSerial(), "log:" + path);
    EXPECT_TRUE(Get<wxButton>("replay_analysis_button_plot").IsEnabled());
    ASSERT_EQ(dialog->GetResultSamples().size(), 1U);
    // All seven samples are kept, the duplicate and the one that goes back included.
    EXPECT_EQ(dialog->GetResultSamples().at(3).size(), samples.size());

    Press("replay_analysis_button_clear");
    EXPECT_TRUE(Results().empty());
    EXPECT_FALSE(Get<wxButton>("replay_analysis_button_plot").IsEnabled());
    // Clearing takes the text and the plots away but leaves the device information of key 3.
    EXPECT_EQ(dialog->GetDeviceInfo(3).GetNodeID(), 7U);

    // A stop with kept samples asks for the plots again.
    Analyse({Batch{{3, samples}}});
    Pump();
    CallJournal::Get().Clear();
    // The window has already stopped here; pressing the button again plots the kept samples once
    // more.
    Press("replay_button_stop");
    Pump();
    const std::vector<std::string> again = JournalEntries();
    EXPECT_EQ(std::count(again.begin(), again.end(), "StatusDialog::PlotSamples(1)"), 1);
}

TEST_F(ReplayAnalysis, AFileTheLibraryRefusesIsSaidSo)
{
    library->replayUpdateResult = false;
    // No batches are needed, as the refused file ends the analysis before any are read. The
    // message is the whole result, with no summary behind it.
    const wxString results = Analyse({});
    EXPECT_EQ(results, "Unable to analyse logfile (correct file type?): " + path + "\n");
    EXPECT_TRUE(Logged(LOGLEVEL_ERROR, "Unable to analyse logfile (correct file type?): " + path));
    EXPECT_EQ(dialog->GetState(), ReplayDialog::REPLAY_STOPPED);
}

TEST_F(ReplayAnalysis, AThreadThatCannotBeMadeLeavesTheWindowStopped)
{
    OpenAnalysis();
    // Replaces the creation of the thread with a failure that the system would report when it has
    // no threads left.
    dialog->SetThreadCreation([](wxThread&) { return wxTHREAD_NO_RESOURCE; });
    Press("replay_button_start");
    // Checked without pumping: the window returns to stopped within the press, as there is no
    // thread that could post an end.
    EXPECT_EQ(dialog->GetState(), ReplayDialog::REPLAY_STOPPED);
    EXPECT_TRUE(Logged(LOGLEVEL_ERROR, "Unable to start the log analysis."));
    EXPECT_EQ(library->CountCalls("ReplayUpdate"), 0U);
}

TEST_F(ReplayAnalysis, ClearAndTheOptionsMayChangeWhileAnalysesRun)
{
    std::vector<tavorin::Sample> samples;
    // Every seventh sample lies 0.02 s back and every eleventh reports a loss. Sample 7 comes at
    // 0.05 after sample 6 at 0.06, so each batch gives the analysis rollbacks and gaps to report.
    for (int index = 0; index < 5000; ++index) {
        samples.push_back(At(index * 0.01 - (index % 7 == 0 ? 0.02 : 0.0), index % 11 == 0 ? 1 : 0));
    }
    settings.replayEnableAnalysisPlots = true;
    OpenAnalysis();
    for (int run = 0; run < 200; ++run) {
        std::deque<Batch> batches;
        // 5000 samples make exactly five batches, so the end of a slice never passes the end of
        // the vector.
        for (std::size_t from = 0; from < samples.size(); from += 1000) {
            batches.push_back(Batch{{3, std::vector<tavorin::Sample>(samples.begin() + from,
                                                                     samples.begin() + from + 1000)}});
        }
        library->replayBatches = std::move(batches);
        Press("replay_button_start");
        // These changes come right after Start, while the thread may still be at work. Both boxes
        // flip in each run, so the runs alternate between their states.
        ClickBox(Get<wxCheckBox>("replay_analysis_show_gaps"));
        Press("replay_analysis_button_clear");
        ClickBox(Get<wxCheckBox>("replay_analysis_enable_plots"));
        // The results are not compared, since they depend on when the clicks land; each run only
        // has to end. Asserting stops the test at the first run that does not.
        ASSERT_TRUE(WaitStopped()) << run;
    }
}

}  // namespace
}  // namespace studio::test
