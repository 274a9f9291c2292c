// Real-time replays through the scripted library: start, pause, resume and
// stop, the listeners, the connection bookkeeping and the main window's
// events.
#include <gtest/gtest.h>

#include <wx/aui/auibar.h>
#include <wx/gauge.h>

#include "wx/app/GuiListener.h"
#include "wx/files/ReplayWindowFixture.h"
#include "wx/frame/ToolState.h"
#include "wx/support/MainToolbarKit.h"

namespace studio::test {
namespace {

// Drives the replay window against a scripted library that records the calls it receives, so a
// test can compare what the window sent with what it shows. OpenWith opens the window and puts an
// existing file in its path field; the start button then starts, pauses and resumes, and the stop
// button removes the replay. The library's answers are played by hand, either straight into the
// dialog or through the main window followed by Pump. The library gets the plain path, while the
// main window's bookkeeping uses the same path with "log:" in front, and many checks rest on that
// difference.
class ReplayControl : public ReplayWindow {
protected:
    // The window with an existing log in its path field.
    void OpenWith(const wxString& name, int mode = USER_MODE_DEFAULT)
    {
        // The window has to exist before SetPath can fill its field, and the file has to exist on
        // disk, because a start with a missing file stops at the validation.
        Open(mode);
        path = Touch(name);
        SetPath(path);
    }
    // Reduces the recorded updates to their autoRead flags in the order they were sent: true for a
    // start or resume, false for a pause.
    std::vector<bool> AutoReads() const
    {
        std::vector<bool> reads;
        for (const tavorin::LogReaderSettings& update : library->replayUpdates) {
            reads.push_back(update.autoRead);
        }
        return reads;
    }
    // Reads the help text from the real toolbar, so the main window's toolbar must have been built
    // first, as the connection test does with SetOptions.
    wxString PauseHelp() const
    {
        return frame->GetToolbar()->GetToolShortHelp(frame->GetToolId(TOOL_PAUSE));
    }

    // Set by OpenWith and kept without the "log:" prefix; tests add the prefix where they look at
    // port states or the selected connection.
    wxString path;
};

TEST_F(ReplayControl, StartPausesAndResumesTheLibrarysReader)
{
    OpenWith("a.tvlog");
    // SetValue sends no event, so writeReplay can be true in the updates only if the window reads
    // the box itself.
    Get<wxCheckBox>("replay_rewrite_log").SetValue(true);
    Press("replay_button_start");
    EXPECT_EQ(dialog->GetState(), ReplayDialog::REPLAY_RUNNING);
    Press("replay_button_start");
    EXPECT_EQ(dialog->GetState(), ReplayDialog::REPLAY_PAUSED);
    EXPECT_TRUE(dialog->IsPaused());
    Press("replay_button_start");
    EXPECT_EQ(dialog->GetState(), ReplayDialog::REPLAY_RUNNING);

    ASSERT_EQ(library->replayUpdates.size(), 3U);
    // Three presses of one button give three updates: start sends true, pause false, resume true.
    // The settings checked below must be the same in all three, the pause included.
    EXPECT_EQ(AutoReads(), (std::vector<bool>{true, false, true}));
    for (const tavorin::LogReaderSettings& update : library->replayUpdates) {
        EXPECT_EQ(wxString(update.logfile), path);
        EXPECT_EQ(update.readInterval, 1000U);
        EXPECT_EQ(update.logFileType, tavorin::LOG_FILE_BY_EXTENSION);
        EXPECT_TRUE(update.writeReplay);
        EXPECT_TRUE(update.validateSettings.validateHeader) << "outside expert mode: the defaults";
        EXPECT_EQ(update.validateSettings.hardwareType, 0U);
    }
}

TEST_F(ReplayControl, TheFirstStartOpensAndSelectsTheLogConnection)
{
    MakeFrame();
    frame->SetOptions(UserModeOptions(USER_MODE_DEFAULT));  // builds the toolbar
    OpenWith("a.tvlog");
    Press("replay_button_start");
    const std::wstring plain = path.ToStdWstring();
    // ASSERT, because the lines below index both entries.
    ASSERT_EQ(library->replayListeners.size(), 2U) << "no forwarding runs: its empty listener stays out";
    EXPECT_EQ(library->replayListeners[0].first, std::static_pointer_cast<tavorin::StreamListener>(frame->GetGuiListener()));
    EXPECT_EQ(library->replayListeners[0].second, plain);
    EXPECT_EQ(library->replayListeners[1].first, library->fftListener);
    EXPECT_EQ(library->replayListeners[1].second, plain);
    // From here on the key is "log:" plus the path, whereas the listeners above were registered
    // under the plain path.
    EXPECT_EQ(frame->GetConfig().portStates["log:" + path], PORT_OPEN);
    EXPECT_EQ(frame->GetSerial(), "log:" + path);
    EXPECT_EQ(PauseHelp(), "Pause replay.");
    Press("replay_button_start");
    EXPECT_EQ(PauseHelp(), "Resume replay.");
}

// The interval is the number of microseconds per sample, 1000000 divided by the rate and cut to a
// whole number: 12000 gives 83, 3 gives 333333, and 2147483647 gives 0. A rate of 0 also gives 0
// and must not reach the division.
TEST_F(ReplayControl, TheReadIntervalFollowsTheStoredSamplesPerSecond)
{
    const std::pair<unsigned, unsigned> cases[] = {
        {12000, 83}, {3, 333333}, {1000, 1000}, {2147483647, 0}, {0, 0}};
    OpenWith("a.tvlog");
    for (const auto& [samplesPerSec, interval] : cases) {
        frame->GetConfig().replaySamplesPerSec = samplesPerSec;
        library->replayUpdates.clear();
        Press("replay_button_start");
        ASSERT_EQ(library->replayUpdates.size(), 1U);
        EXPECT_EQ(library->replayUpdates[0].readInterval, interval) << samplesPerSec;
        // Without the stop, the next round's press would pause the running replay instead of
        // starting one with the new rate.
        Press("replay_button_stop");
    }
}

TEST_F(ReplayControl, ExpertModeValidatesTheFileAsTheExportSettingsSay)
{
    settings.convertValidateHeader = false;
    settings.convertFlashNodeID = 9;
    settings.replayHardwareType = 3;
    OpenWith("a.tvlog", USER_MODE_EXPERT);
    Press("replay_button_start");
    ASSERT_EQ(library->replayUpdates.size(), 1U);
    const tavorin::ValidateFileSettings& validate = library->replayUpdates[0].validateSettings;
    EXPECT_FALSE(validate.validateHeader);
    EXPECT_EQ(validate.nodeID, 9U);
    // The stored hardware setting is not handed on as it is: 3 reaches the library as 32.
    EXPECT_EQ(validate.hardwareType, 32U);
}

TEST_F(ReplayControl, StopRemovesTheReplayEvenWhenNothingRuns)
{
    OpenWith("a.tvlog");
    Press("replay_button_start");
    // The first round stops a running replay, the second presses stop with nothing running. Both
    // must send exactly one ReplayRemove and leave the same state, so the calls are cleared each
    // time.
    for (int round = 0; round < 2; ++round) {
        library->calls.clear();
        Press("replay_button_stop");
        EXPECT_EQ(library->calls, (std::vector<wxString>{"ReplayRemove(\"" + path + "\")"}));
        EXPECT_EQ(frame->GetConfig().portStates["log:" + path], PORT_NOT_CONNECTED);
        EXPECT_EQ(dialog->GetState(), ReplayDialog::REPLAY_STOPPED);
        EXPECT_EQ(Get<wxButton>("replay_button_start").GetLabel(), "Start");
    }
}

TEST_F(ReplayControl, ASettingChangeResendsTheStoredSettingsToARunningReplay)
{
    OpenWith("a.tvlog");
    Press("replay_button_start");
    library->replayUpdates.clear();
    // The text is rejected and the stored rate stays, yet an update still goes out with the old
    // interval of 1000.
    Type("replay_sampling_frequency", "abc");
    EXPECT_EQ(dialog->GetInfoBarText(), "Invalid sampling rate!");
    ASSERT_EQ(library->replayUpdates.size(), 1U);
    EXPECT_TRUE(library->replayUpdates[0].autoRead);
    EXPECT_EQ(library->replayUpdates[0].readInterval, 1000U) << "the stored settings, unchanged";

    Press("replay_button_stop");
    library->replayUpdates.clear();
    Type("replay_sampling_frequency", "100");
    EXPECT_TRUE(library->replayUpdates.empty()) << "a stopped replay is left alone";

    SelectMode(false);
    library->calls.clear();
    Type("replay_sampling_frequency", "50");
    // The slider comes after the typed 50, so the stored rate ends at 20: analysis mode still
    // saves the setting although it sends nothing.
    MoveSlider(20);
    EXPECT_TRUE(library->calls.empty()) << "analysis mode never touches the library's replay";
    EXPECT_EQ(frame->GetConfig().replaySamplesPerSec, 20U);
}

TEST_F(ReplayControl, TheConnectToolStopsTheRunningReplayBeforeStartingAnother)
{
    OpenWith("a.tvlog");
    Press("replay_button_start");
    const wxString other = Touch("b.tvlog");
    library->calls.clear();
    library->replayUpdates.clear();
    // The file to play travels in the event's string, which a plain button press leaves empty, so
    // the handler is called directly.
    wxCommandEvent start(wxEVT_BUTTON);
    start.SetString(other);
    dialog->OnButtonStart(start);
    ASSERT_FALSE(library->calls.empty());
    // The first call must be the removal of the old file. If the new replay came first, two would
    // run at once.
    EXPECT_EQ(library->calls.front(), "ReplayRemove(\"" + path + "\")");
    EXPECT_EQ(Get<wxTextCtrl>("replay_logfile_textbox").GetValue(), other);
    ASSERT_EQ(library->replayUpdates.size(), 1U);
    EXPECT_EQ(wxString(library->replayUpdates[0].logfile), other);
    EXPECT_TRUE(library->replayUpdates[0].autoRead);
    EXPECT_EQ(frame->GetSerial(), "log:" + other);
}

TEST_F(ReplayControl, TheConnectToolWithAMissingFileStopsAtTheValidation)
{
    OpenWith("a.tvlog");
    wxCommandEvent start(wxEVT_BUTTON);
    start.SetString(PathOf("gone.tvlog"));
    dialog->OnButtonStart(start);
    EXPECT_EQ(dialog->GetInfoBarText(), "File does not exists!");
    EXPECT_TRUE(library->replayUpdates.empty());
    EXPECT_EQ(dialog->GetState(), ReplayDialog::REPLAY_STOPPED);
}

TEST_F(ReplayControl, OnlyTheReplaysOwnConnectionAndProgressReachIt)
{
    OpenWith("a.tvlog");
    Press("replay_button_start");
    // A close of some other connection must not end the replay; the same arguments with the
    // replay's own name do so further down.
    dialog->OnSerialUpdate("/dev/ttyUSB0", false, true, true);
    EXPECT_EQ(dialog->GetState(), ReplayDialog::REPLAY_RUNNING);
    dialog->OnProgressUpdate("log:" + path, 0, 42, "");
    EXPECT_EQ(Get<wxGauge>("replay_progress").GetValue(), 42);
    // Progress of another log is dropped, so the bar stays at 42 and does not fall to 7.
    dialog->OnProgressUpdate("log:/other.tvlog", 0, 7, "");
    EXPECT_EQ(Get<wxGauge>("replay_progress").GetValue(), 42);
    dialog->OnSerialUpdate("log:" + path, false, true, true);
    EXPECT_EQ(dialog->GetState(), ReplayDialog::REPLAY_STOPPED);
    EXPECT_EQ(frame->GetConfig().portStates["log:" + path], PORT_NOT_CONNECTED);
}

// One way for a replay to end, with the log line and bar position expected for it.
struct ReplayEndCase {
    // Becomes the last part of the test's name, so it must be unique and made of letters, digits
    // or underscores.
    const char* name;
    // Stopped by the user (and paused first), or played to its end.
    bool stopped;
    bool paused;
    // A wxString::Format pattern that takes the path, so a literal percent sign is written as %%.
    const char* line;
    // Where the gauge must stand after the reader's closing 100%: 100 when played to the end, 42
    // when stopped there.
    int bar;
};

class ReplayEnd : public ReplayControl, public testing::WithParamInterface<ReplayEndCase> {};

// The main window hands on the library's reports: the replay opened, its
// progress, and as its reader closes 100% and the close, whether the replay
// reached its end or was stopped. Each ending is one line of the log, and
// the bar shows where the replay ended.
TEST_P(ReplayEnd, TheLogAndTheBarTellAFinishedReplayFromOneStoppedHalfway)
{
    const ReplayEndCase& row = GetParam();
    OpenWith("a.tvlog");
    const wxString source = "log:" + path;
    Press("replay_button_start");
    frame->StatusUpdate(source, true, "opening");
    frame->ProgressUpdate(source, 0, tavorin::PROGRESS_REPLAY, 42, "");
    Pump();
    // Makes sure 42 was really shown before the ending; otherwise a bar left at 42 would prove
    // nothing.
    ASSERT_EQ(Get<wxGauge>("replay_progress").GetValue(), 42);
    if (row.paused) {
        Press("replay_button_start");
        ASSERT_TRUE(dialog->IsPaused());
    }
    if (row.stopped) {
        Press("replay_button_stop");
    }
    // The closing reports are the same in every row, so the window has to remember by itself that
    // the user stopped the replay.
    frame->ProgressUpdate(source, 0, tavorin::PROGRESS_REPLAY, 100, "");
    frame->StatusUpdate(source, false, "stopped");
    Pump();
    EXPECT_EQ(dialog->GetState(), ReplayDialog::REPLAY_STOPPED);
    EXPECT_EQ(Get<wxGauge>("replay_progress").GetValue(), row.bar);
    // Compares the whole list, so a second ending line or a wrong order fails as well.
    EXPECT_EQ(LogLinesWith(*frame, "Replay of "),
              (std::vector<std::pair<LogLevels, wxString>>{{LOGLEVEL_OK, "Replay of '" + path + "' started."},
                                                           {LOGLEVEL_OK, wxString::Format(row.line, path)}}));
    EXPECT_EQ(frame->GetConfig().portStates[source], PORT_NOT_CONNECTED);

    // The next replay of the file starts afresh and ends as its own.
    Press("replay_button_start");
    // A stop remembered from the first run would turn this ending into "stopped"; the count below
    // shows it was forgotten.
    frame->ProgressUpdate(source, 0, tavorin::PROGRESS_REPLAY, 100, "");
    frame->StatusUpdate(source, false, "stopped");
    Pump();
    EXPECT_EQ(dialog->GetState(), ReplayDialog::REPLAY_STOPPED);
    // A stopped row logs "finished" just for the second run, hence 1; the finished row logs it for
    // both, hence 2.
    EXPECT_EQ(CountLogged("Replay of '" + path + "' finished."), row.stopped ? 1U : 2U);
}

INSTANTIATE_TEST_SUITE_P(
    Endings, ReplayEnd,
    testing::Values(ReplayEndCase{"Finished", false, false, "Replay of '%s' finished.", 100},
                    ReplayEndCase{"Stopped", true, false, "Replay of '%s' stopped at 42%%.", 42},
                    ReplayEndCase{"StoppedWhilePaused", true, true, "Replay of '%s' stopped at 42%%.", 42}),
    [](const testing::TestParamInfo<ReplayEndCase>& info) { return std::string(info.param.name); });

// Another file started while one plays stops the first: its close, coming
// after the second started, neither logs a second ending nor stops the second.
TEST_F(ReplayControl, AReplayStoppedForAnotherFileEndsInOneLine)
{
    OpenWith("a.tvlog");
    const wxString first = "log:" + path;
    Press("replay_button_start");
    frame->ProgressUpdate(first, 0, tavorin::PROGRESS_REPLAY, 30, "");
    Pump();
    const wxString other = Touch("b.tvlog");
    wxCommandEvent start(wxEVT_BUTTON);
    start.SetString(other);
    dialog->OnButtonStart(start);
    frame->ProgressUpdate(first, 0, tavorin::PROGRESS_REPLAY, 100, "");
    frame->StatusUpdate(first, false, "stopped");
    Pump();
    EXPECT_EQ(dialog->GetState(), ReplayDialog::REPLAY_RUNNING);
    // Still 30: the late 100% belongs to the first file, and the second has reported no progress
    // yet.
    EXPECT_EQ(Get<wxGauge>("replay_progress").GetValue(), 30);
    // There is no "started" line because this test never reports the first replay as open. The
    // filter names the first file, so lines about the second do not count.
    EXPECT_EQ(LogLinesWith(*frame, "Replay of '" + path + "'"),
              (std::vector<std::pair<LogLevels, wxString>>{{LOGLEVEL_OK, "Replay of '" + path + "' stopped at 30%."}}));
}

TEST_F(ReplayControl, ARefusedFileIsReportedAndNotMarkedOpen)
{
    OpenWith("x.mat");
    const wxString before = frame->GetSerial();
    // Makes the scripted library turn down the next update, as it would a file it cannot read.
    library->replayUpdateResult = false;
    Press("replay_button_start");
    EXPECT_TRUE(Logged(LOGLEVEL_ERROR, "Unable to replay logfile (correct file type?): " + path));
    EXPECT_EQ(dialog->GetState(), ReplayDialog::REPLAY_STOPPED);
    EXPECT_NE(frame->GetConfig().portStates["log:" + path], PORT_OPEN);
    EXPECT_EQ(frame->GetSerial(), before);
}

}  // namespace
}  // namespace studio::test
