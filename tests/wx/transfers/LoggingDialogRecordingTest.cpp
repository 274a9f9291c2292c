// Recording a connection to a log file through the logging dialog: the
// writer record handed to the library, the started and stopped lines with
// their countdown, the checks before a start, the refusals, and the jobs
// queued when an own binary log ends.
#include <gtest/gtest.h>

#include <fstream>
#include <thread>

#include <wx/button.h>

#include "data/config/GlobalSamplingConfig.h"
#include "dll/StreamListener.h"
#include "wx/app/GuiListener.h"
#include "wx/files/ExportRequests.h"
#include "wx/transfers/LoggingRecordingFixture.h"

namespace studio::test {
namespace {

using LoggingDialogRecordingLines = std::vector<std::pair<LogLevels, std::string>>;

// Drives the logging dialog through SetLogging and checks what comes out on three sides: the
// records collected in the scripted library's loggingUpdates, the new log lines, and the countdown
// and recording state kept by the main window and the dialog. The parameterised suites run one
// test body over a table of cases, so a new rule is often just a new row. MarkLog has to come
// before the call under test, since NewLines is compared as a complete list. Likewise
// loggingUpdates is cleared where a later step counts its own records. Tests that change a port's
// state do so through settings.portStates before they call the dialog.
class LoggingRecording : public LoggingRecordingTest {
protected:
    const tavorin::LogWriterSettings& LastRecord()
    {
        // back() on an empty container is undefined, so an empty list is reported as a failure and
        // answered with a default record. The caller's own comparisons then still run.
        if (library->loggingUpdates.empty()) {
            // ADD_FAILURE is used because the ASSERT macros return without a value and do not
            // compile in a function that returns a reference.
            ADD_FAILURE() << "nothing handed to the library";
            static const tavorin::LogWriterSettings none;
            return none;
        }
        // The reference points into loggingUpdates, so it must not be used after that list is
        // cleared or has grown.
        return library->loggingUpdates.back().second;
    }
    // Gives one node a configuration that holds nothing but global sampling settings, through the
    // same ConfigUpdate call for each node. The streaming flag sets enable and transmit together,
    // so a node is either fully streaming or named as idle by the check before a start.
    void Deliver(unsigned node, bool streaming, bool radioSynchronised = false)
    {
        auto global = std::make_shared<tavorin::GlobalSamplingConfig>();
        global->globalEnable = streaming;
        global->transmitEnable = streaming;
        // A streaming node with these two values is the one named in the question about
        // synchronous sampling; a streaming node left at the defaults is not. The guard case with
        // nodes 5 and 7 relies on that difference.
        if (radioSynchronised) {
            global->triggerSource = 1;
            global->transmitTypes = tavorin::TRANSMIT_RADIO;
        }
        auto config = std::make_shared<tavorin::TavorinConfig>();
        config->AddConfig(global);
        Sensors().ConfigUpdate(kPort, node, config);
        // Pending events are handled here, so that the dialog's checks see the new configuration
        // when the test goes on.
        Pump();
    }
};

// One stored interval and the two limits expected from it. The interval type decides which limit
// is filled, and the other one stays 0; with the interval switched off both are 0, whatever number
// is stored.
struct RecordCase {
    const char* name;
    UserMode mode;
    bool useInterval;
    int intervalType;
    std::int64_t interval;
    std::int64_t maxFileSize;
    std::int64_t maxDuration;
};

class LoggingWriterRecord : public LoggingRecording, public testing::WithParamInterface<RecordCase> {};

// Fills the settings with values that differ from what default mode must hand over, starts a
// recording and compares the record. A plain copy of the settings would therefore fail in default
// mode, and a forced reset would fail in expert mode.
TEST_P(LoggingWriterRecord, FollowsTheStoredSettingsAndTheUserMode)
{
    const RecordCase& given = GetParam();
    // The mode is set on the frame before the dialog is opened, so the whole run happens under one
    // mode.
    MakeFrame()->SetUserMode(given.mode);
    settings.loggingUseInterval = given.useInterval;
    settings.loggingIntervalType = given.intervalType;
    settings.loggingInterval = given.interval;
    settings.loggingDescription = "field trial";
    // Export settings that ask for every column outside expert mode.
    for (tavorin::LogColumns* columns :
         {&settings.csvSettings.columns, &settings.matSettings.columns, &settings.v3dSettings.columns}) {
        columns->custom = 3;
        columns->statusRaw = true;
        columns->sensors = true;
    }
    // Each of these three is the opposite of what default mode expects in the record: true, true
    // and false.
    settings.csvSettings.onlyValidTimestamps = false;
    settings.csvSettings.onlyWithSamples = false;
    settings.csvSettings.includeAllConfigurations = true;
    // The angle is expected unchanged in both modes, which shows that the user mode does not touch
    // the BVH settings.
    settings.bvhSettings.rotationAngle = 12.5;
    OpenWithNodes();

    ASSERT_TRUE(Dialog().SetLogging(kPort, true, LOGGING_UPDATE_USER));
    // Exactly one record per start; the ASSERT also protects the index on the next line.
    ASSERT_EQ(library->loggingUpdates.size(), 1u);
    EXPECT_EQ(library->loggingUpdates[0].first, L"/dev/ttyUSB0");
    const tavorin::LogWriterSettings& record = LastRecord();
    EXPECT_TRUE(record.fileSettings.enableLogging);
    EXPECT_EQ(wxString(record.fileSettings.logfile), Tmp() + "/run.tvlog");
    EXPECT_EQ(record.fileSettings.logFileType, tavorin::LOG_FILE_BY_EXTENSION);
    EXPECT_EQ(record.fileSettings.maxFileSize, given.maxFileSize);
    EXPECT_EQ(record.fileSettings.maxDuration, given.maxDuration);
    EXPECT_EQ(record.sourceInfo.description, L"field trial");
    // The tests' clock stands at 36001. The countdown test adds its 600 seconds to the same value.
    EXPECT_EQ(record.sourceInfo.createDate, 36001);
    EXPECT_DOUBLE_EQ(record.bvhSettings.rotationAngle, 12.5);
    // Expert mode passes the columns on as stored. In the other mode used here they come out as 0
    // and false although the settings ask for them.
    const bool expert = given.mode == USER_MODE_EXPERT;
    for (const tavorin::LogColumns* columns :
         {&record.csvSettings.columns, &record.matSettings.columns, &record.v3dSettings.columns}) {
        EXPECT_EQ(columns->custom, expert ? 3 : 0);
        EXPECT_EQ(columns->statusRaw, expert);
        EXPECT_EQ(columns->sensors, expert);
    }
    EXPECT_EQ(record.csvSettings.onlyValidTimestamps, !expert);
    EXPECT_EQ(record.csvSettings.onlyWithSamples, !expert);
    EXPECT_EQ(record.csvSettings.includeAllConfigurations, expert);
}

// The size row stores 50 and expects 50 * 1024 * 1024 = 52428800 bytes; the duration row stores
// 300 and expects 300 unchanged. The interval_off row keeps type 0 and 50, so its zero limits can
// only come from the switch.
INSTANTIATE_TEST_SUITE_P(
    Settings, LoggingWriterRecord,
    testing::Values(RecordCase{"size_in_MiB", USER_MODE_DEFAULT, true, 0, 50, 52428800, 0},
                    RecordCase{"duration", USER_MODE_DEFAULT, true, 1, 300, 0, 300},
                    RecordCase{"interval_off", USER_MODE_DEFAULT, false, 0, 50, 0, 0},
                    RecordCase{"expert_takes_the_columns_as_set", USER_MODE_EXPERT, true, 1, 300, 0, 300}),
    [](const testing::TestParamInfo<RecordCase>& info) { return std::string(info.param.name); });

// One way for a recording to end. The reason passed to SetLogging decides the end of the stopped
// line, whether the library gets a record, and whether the countdown entry remains.
struct StopCase {
    const char* name;
    bool useTimer;
    LoggingUpdateType why;
    const char* stoppedSuffix;
    bool libraryAsked;
    bool countdownLeft;  // the main window removes a run-out countdown itself
};

class LoggingStartStop : public LoggingRecording, public testing::WithParamInterface<StopCase> {};

// Starts a recording, checks every place that shows it, then stops it for the given reason and
// checks the same places again.
TEST_P(LoggingStartStop, LinesNameTheFileAndTheCountdown)
{
    const StopCase& given = GetParam();
    settings.loggingUseTimer = given.useTimer;
    settings.loggingTimerSeconds = 600;
    OpenWithNodes();
    // The library reports run_1.tvlog while the dialog asked for run.tvlog, so the started line
    // must carry the name the library settled on.
    library->checkedFileName = (Tmp() + "/run_1.tvlog").ToStdWstring();
    MarkLog();

    ASSERT_TRUE(Dialog().SetLogging(kPort, true, LOGGING_UPDATE_USER));
    const std::string file = Tmp().ToStdString() + "/run_1.tvlog";
    // The countdown is written as hours, minutes and seconds: 600 seconds become 00:10:00.
    const std::string started = "Logging to file started for /dev/ttyUSB0, using logfile: " + file +
                                (given.useTimer ? ", timer started with 00:10:00." : ".");
    EXPECT_EQ(NewLines(), (LoggingDialogRecordingLines{{LOGLEVEL_OK, started}}));
    EXPECT_TRUE(Dialog().IsLogging(kPort));
    // An empty port asks whether any connection is recording, so it follows kPort here and turns
    // false again after the stop.
    EXPECT_TRUE(Dialog().IsLogging(""));
    EXPECT_FALSE(Dialog().IsLogging("/dev/ttyUSB1"));
    EXPECT_EQ(Dialog().IsLoggingTimerEnabled(kPort), given.useTimer);
    EXPECT_EQ(frame->GetLoggingTimers().count(kPort), given.useTimer ? 1u : 0u);
    if (given.useTimer) {
        // The map holds the end time and not the seconds left: 36001 + 600 = 36601.
        EXPECT_EQ(frame->GetLoggingTimers()[kPort], 36001 + 600);
    }
    auto& start = Get<wxButton>("config_logging_file_start");
    EXPECT_EQ(start.GetLabel(), "Stop");
    EXPECT_EQ(start.GetToolTipText(), "Stop logging to file.");

    // Log and library list both start afresh, so that the checks below count the stop alone.
    MarkLog();
    library->loggingUpdates.clear();
    // The stop returns true for every reason in the table, even where the library is not asked.
    EXPECT_TRUE(Dialog().SetLogging(kPort, false, given.why));
    EXPECT_EQ(NewLines(),
              (LoggingDialogRecordingLines{{LOGLEVEL_OK, std::string("Logging to file stopped for /dev/ttyUSB0") + given.stoppedSuffix}}));
    EXPECT_EQ(library->loggingUpdates.size(), given.libraryAsked ? 1u : 0u);
    // Without this condition LastRecord would report a failure in the rows where the list is
    // rightly empty.
    if (given.libraryAsked) {
        EXPECT_FALSE(LastRecord().fileSettings.enableLogging);
    }
    EXPECT_FALSE(Dialog().IsLogging(kPort));
    EXPECT_FALSE(Dialog().IsLogging(""));
    EXPECT_FALSE(Dialog().IsLoggingTimerEnabled(kPort));
    EXPECT_EQ(frame->GetLoggingTimers().count(kPort), given.countdownLeft ? 1u : 0u);
    EXPECT_EQ(start.GetLabel(), "Start");
}

// A lost connection sends no record to the library, with or without a countdown. The run-out
// countdown is the one row whose entry is still in the map after the stop.
INSTANTIATE_TEST_SUITE_P(
    Stops, LoggingStartStop,
    testing::Values(StopCase{"user_during_countdown", true, LOGGING_UPDATE_USER, ", timer canceled.", true, false},
                    StopCase{"user_without_countdown", false, LOGGING_UPDATE_USER, ".", true, false},
                    StopCase{"countdown_ran_out", true, LOGGING_UPDATE_TIMER, ", timer finished.", true, true},
                    StopCase{"connection_gone_during_countdown", true, LOGGING_UPDATE_CONNECTION_GONE,
                             ", timer canceled.", false, false},
                    StopCase{"connection_gone", false, LOGGING_UPDATE_CONNECTION_GONE, ".", false, false}),
    [](const testing::TestParamInfo<StopCase>& info) { return std::string(info.param.name); });

// SetLogging stores the page before it looks at the connection, so a false result does not mean
// that nothing changed: the new file name is already in the settings.
TEST_F(LoggingRecording, ClosedConnectionStoresThePageAndAppliesNothing)
{
    OpenWithNodes();
    settings.portStates[kPort] = PORT_NOT_CONNECTED;
    NameBox().SetValue(Tmp() + "/other.tvlog");
    MarkLog();
    EXPECT_FALSE(Dialog().SetLogging(kPort, true, LOGGING_UPDATE_USER));
    EXPECT_EQ(settings.loggingDest, Tmp() + "/other.tvlog");
    EXPECT_TRUE(library->loggingUpdates.empty());
    EXPECT_TRUE(NewLines().empty());
    EXPECT_FALSE(Dialog().IsLogging(kPort));

    // A save on an open connection only stores as well.
    settings.portStates[kPort] = PORT_OPEN;
    // A second name, different from the first, proves that this call stored the page again.
    NameBox().SetValue(Tmp() + "/saved.tvlog");
    EXPECT_FALSE(Dialog().SetLogging(kPort, true, LOGGING_UPDATE_STORE_SETTINGS));
    EXPECT_EQ(settings.loggingDest, Tmp() + "/saved.tvlog");
    EXPECT_TRUE(library->loggingUpdates.empty());
}

// When the library refuses a stop, the dialog still drops the port from its recordings, so
// IsLogging is false although the call failed. A refused start gives the same error line and
// leaves no recording either.
TEST_F(LoggingRecording, RefusalsLogTheErrorAndStillForgetTheRecording)
{
    OpenWithNodes();
    ASSERT_TRUE(Dialog().SetLogging(kPort, true, LOGGING_UPDATE_USER));
    // Set after the successful start, so that there is a recording for the refused stop to end.
    library->loggingUpdateResult = false;
    MarkLog();
    EXPECT_FALSE(Dialog().SetLogging(kPort, false, LOGGING_UPDATE_USER));
    EXPECT_EQ(NewLines(), (LoggingDialogRecordingLines{{LOGLEVEL_ERROR, "Unable to modify logging settings for /dev/ttyUSB0."}}));
    EXPECT_FALSE(Dialog().IsLogging(kPort));

    MarkLog();
    EXPECT_FALSE(Dialog().SetLogging(kPort, true, LOGGING_UPDATE_USER));
    EXPECT_EQ(NewLines(), (LoggingDialogRecordingLines{{LOGLEVEL_ERROR, "Unable to modify logging settings for /dev/ttyUSB0."}}));
    EXPECT_FALSE(Dialog().IsLogging(kPort));
}

enum class Arrange { MatWithoutSamples, FillLossRunning, NodesSevenNineIdle, NodeSevenIdle, NodeSevenStandAlone };

// A check ends either in an error on the info bar, which refuses outright, or in a question whose
// answer decides. No row has both texts.
struct GuardCase {
    const char* name;
    Arrange arrange;
    const char* infoBar;   // the error shown, or empty
    const char* question;  // the Yes/No question asked, or empty
    // Rows without a question carry wxYES, so an unexpected question would not be what stops the
    // start.
    int answer;
    bool applied;
};

class LoggingGuards : public LoggingRecording, public testing::WithParamInterface<GuardCase> {
protected:
    // Must run after OpenWithNodes, because it writes into the dialog's name box and delivers node
    // configurations.
    void Prepare(Arrange arrange)
    {
        switch (arrange) {
        case Arrange::MatWithoutSamples:
            // The MAT check follows from the file name's extension, and a sample count of 0 counts
            // as not specified.
            NameBox().SetValue(Tmp() + "/run.mat");
            settings.matSettings.sampleCount = 0;
            break;
        case Arrange::FillLossRunning:
            QueueFillLoss(kPort);
            break;
        case Arrange::NodesSevenNineIdle:
            Deliver(5, true);
            Deliver(7, false);
            Deliver(9, false);
            break;
        case Arrange::NodeSevenIdle:
            // Node 5 streams and must stay out of the question, which names node 7 alone.
            Deliver(5, true);
            Deliver(7, false);
            break;
        case Arrange::NodeSevenStandAlone:
            // Both nodes stream here, so the question about idle nodes does not come up and the
            // one about synchronous sampling is left.
            settings.loggingFillLoss = true;
            Deliver(5, true);
            Deliver(7, true, true);
            break;
        }
    }
};

// Runs one start against a prepared obstacle. Whether it is refused or declined, the library must
// get no record and the port must not count as recording.
TEST_P(LoggingGuards, RefuseOrAskBeforeAnythingIsApplied)
{
    const GuardCase& given = GetParam();
    OpenWithNodes();
    Prepare(given.arrange);
    answer = given.answer;
    MarkLog();
    EXPECT_EQ(Dialog().SetLogging(kPort, true, LOGGING_UPDATE_USER), given.applied);
    EXPECT_EQ(Dialog().GetInfoBarText(), given.infoBar);
    if (given.infoBar[0] != '\0') {
        EXPECT_EQ(Dialog().GetInfoBarFlags(), 512);
    }
    if (given.question[0] == '\0') {
        EXPECT_TRUE(questions.empty());
    } else {
        // Exactly one question, and the ASSERT keeps the index below valid.
        ASSERT_EQ(questions.size(), 1u);
        EXPECT_EQ(questions[0].text, given.question);
        EXPECT_EQ(questions[0].caption, "");
        // The mask demands both the Yes and the No button and leaves other style bits, such as an
        // icon, open.
        EXPECT_EQ(questions[0].style & wxYES_NO, wxYES_NO);
    }
    EXPECT_EQ(library->loggingUpdates.size(), given.applied ? 1u : 0u);
    EXPECT_EQ(Dialog().IsLogging(kPort), given.applied);
}

INSTANTIATE_TEST_SUITE_P(
    Checks, LoggingGuards,
    testing::Values(
        GuardCase{"mat_without_sample_count", Arrange::MatWithoutSamples,
                  "Number of samples not specified for MAT Settings.", "", wxYES, false},
        GuardCase{"fill_loss_running", Arrange::FillLossRunning, "Fill-loss is still active!", "", wxYES, false},
        GuardCase{"nodes_not_streaming_declined", Arrange::NodesSevenNineIdle, "",
                  "The following nodes are not enabled or transmitting data:\n7, 9\n\nContinue anyway?", wxNO, false},
        GuardCase{"nodes_not_streaming_accepted", Arrange::NodeSevenIdle, "",
                  "The following nodes are not enabled or transmitting data:\n7\n\nContinue anyway?", wxYES, true},
        GuardCase{"fill_loss_asks_about_synchronous_sampling", Arrange::NodeSevenStandAlone, "",
                  "The following nodes are not configured to sample synchronous:\n7\n\nContinue anyway?", wxNO,
                  false}),
    [](const testing::TestParamInfo<GuardCase>& info) { return std::string(info.param.name); });

// A start with an unsupported combination goes ahead with a replacement. The change is made in the
// record for the library alone, so the user's choice applies again to formats that can append.
TEST_F(LoggingRecording, MatWithAppendStartsWithAutoNumber)
{
    MakeFrame()->SetUserMode(USER_MODE_EXPERT);
    settings.loggingDest = Tmp() + "/run.mat";
    settings.loggingExists = tavorin::EXIST_APPEND;
    // A count above 0 is needed here, as a MAT start without one is refused before the append rule
    // matters.
    settings.matSettings.sampleCount = 100;
    OpenWithNodes();
    ASSERT_TRUE(Dialog().SetLogging(kPort, true, LOGGING_UPDATE_USER));
    EXPECT_EQ(Dialog().GetInfoBarText(), "'Append to File' not supported for\nMAT format, using 'Auto-Number'.");
    EXPECT_EQ(Dialog().GetInfoBarFlags(), 2048);
    EXPECT_EQ(LastRecord().fileSettings.existBehaviour, tavorin::EXIST_AUTO_NUMBER);
    EXPECT_EQ(settings.loggingExists, tavorin::EXIST_APPEND) << "the stored choice stays";
}

// fills and exports count the jobs handed over directly after the recording ends. When a fill is
// due, the wish to convert travels with it and exports stays 0.
struct FollowUpCase {
    const char* name;
    const char* file;
    bool fillLoss;
    bool convert;
    LoggingUpdateType why;
    size_t fills;
    size_t exports;
};

class LoggingFollowUps : public LoggingRecording, public testing::WithParamInterface<FollowUpCase> {};

// Ends a recording, checks that no window was called during the ending itself, then lets the
// queued work run and compares the hand-overs. A second recording on the same port proves that no
// job is left over.
TEST_P(LoggingFollowUps, OwnBinaryLogsAloneAreQueuedAfterTheCall)
{
    const FollowUpCase& given = GetParam();
    settings.loggingDest = Tmp() + "/" + given.file;
    settings.loggingFillLoss = given.fillLoss;
    settings.loggingConvert = given.convert;
    OpenWithNodes();
    ASSERT_TRUE(Dialog().SetLogging(kPort, true, LOGGING_UPDATE_USER));
    if (given.why == LOGGING_UPDATE_CONNECTION_GONE) {
        // The port state has to change before the notice, and it is read again below when the
        // fill-loss window is told about the port.
        settings.portStates[kPort] = PORT_NOT_CONNECTED;
        Dialog().OnSerialUpdate(kPort, false, true, true);
    } else {
        ASSERT_TRUE(Dialog().SetLogging(kPort, false, given.why));
    }
    EXPECT_TRUE(FillLossHandOvers().empty()) << "queued, not called";
    EXPECT_TRUE(ExportRequests(Convert()).empty()) << "queued, not called";
    const wxString file = Tmp() + "/" + given.file;
    // The scripted library writes nothing; the export window queues only files that exist.
    std::ofstream(file.ToStdString()) << "TVLOG";
    // With manual ticks the two windows do not advance by themselves, so their queues can be
    // inspected between steps.
    Convert().SetManualTicks(true);
    FillLoss().SetManualTicks(true);
    FillLoss().OnSerialUpdate(kPort, settings.portStates[kPort] == PORT_OPEN, true, true);
    // A file the fill-loss window cannot fill is offered for export there; declined here.
    answer = wxNO;
    {
        ModalAnswers answers;
        // The popup opens while Pump runs, so its answer is registered beforehand, and just for
        // the rows that expect a fill.
        if (given.fills == 1) {
            answers.Expect(ModalLoop<FillLossPopup>(
                [](FillLossPopup& popup) { PressButton(&popup, "fill_loss_popup_continue"); }));
        }
        Pump();
    }
    ASSERT_EQ(FillLossHandOvers().size(), given.fills);
    if (given.fills == 1) {
        // The hand-over is recorded as text with file, port and the convert flag, which is how the
        // export after a fill gets requested.
        EXPECT_EQ(FillLossHandOvers()[0], ("FillLossDialog::CreateFillLossItem(" + file + ", " + kPort + ", " +
                                           (given.convert ? "true" : "false") + ")")
                                              .ToStdString());
        // Queued when its port is still open.
        const bool open = given.why != LOGGING_UPDATE_CONNECTION_GONE;
        // The hand-over happens in both cases, but with the connection gone the fill-loss window
        // keeps no entry for it.
        ASSERT_EQ(FillLoss().GetQueue().size(), open ? 1u : 0u);
        if (open) {
            EXPECT_EQ(FillLoss().GetQueue()[0].file.GetFullPath(), file);
            EXPECT_EQ(FillLoss().GetQueue()[0].port, kPort);
            EXPECT_EQ(FillLoss().GetQueue()[0].convert, given.convert);
        }
    }
    ASSERT_EQ(ExportRequests(Convert()).size(), given.exports);
    if (given.exports == 1) {
        EXPECT_EQ(ExportRequests(Convert())[0], std::make_pair(file, false));
    }
    // The fill ends, so that its port is free for the next recording.
    if (!FillLoss().GetQueue().empty()) {
        // The order matters: a tick, the library's closing progress message, then another tick
        // that lets the window act on it. The port would otherwise still count as busy, and the
        // next start would be refused.
        wxTimer timer;
        wxTimerEvent tick(timer);
        FillLoss().OnFillLossTimer(tick);
        FillLoss().OnProgressUpdate(file, 0, tavorin::PROGRESS_FILL_LOSS_MERGE, 0, "Finished.");
        FillLoss().OnFillLossTimer(tick);
        Pump();
    }
    // Counted after the fill has ended, since a fill with convert set may add an export at that
    // point.
    const size_t exportsBefore = ExportRequests(Convert()).size();

    // A following CSV recording on the same port ends without jobs.
    settings.portStates[kPort] = PORT_OPEN;
    // The fill and convert settings are not reset here; the CSV name is what changes.
    NameBox().SetValue(Tmp() + "/next.csv");
    ASSERT_TRUE(Dialog().SetLogging(kPort, true, LOGGING_UPDATE_USER));
    ASSERT_TRUE(Dialog().SetLogging(kPort, false, LOGGING_UPDATE_USER));
    Pump();
    EXPECT_EQ(FillLossHandOvers().size(), given.fills);
    EXPECT_EQ(ExportRequests(Convert()).size(), exportsBefore);
}

// The csv_has_none row switches on both jobs and expects neither, so the file type alone rules
// them out. The nothing_asked row shows the reverse: a binary log without either setting.
INSTANTIATE_TEST_SUITE_P(
    Endings, LoggingFollowUps,
    testing::Values(FollowUpCase{"fill_then_export", "run.tvlog", true, true, LOGGING_UPDATE_USER, 1, 0},
                    FollowUpCase{"fill_only", "run.tvlog", true, false, LOGGING_UPDATE_TIMER, 1, 0},
                    FollowUpCase{"export_only", "run.tvlog", false, true, LOGGING_UPDATE_USER, 0, 1},
                    FollowUpCase{"lost_connection", "run.tvlog", true, true, LOGGING_UPDATE_CONNECTION_GONE, 1, 0},
                    FollowUpCase{"csv_has_none", "run.csv", true, true, LOGGING_UPDATE_USER, 0, 0},
                    FollowUpCase{"nothing_asked", "run.tvlog", false, false, LOGGING_UPDATE_USER, 0, 0}),
    [](const testing::TestParamInfo<FollowUpCase>& info) { return std::string(info.param.name); });

// With fill-loss chosen, a file recording also makes the gateway and nodes 5, 7 and 9 log to their
// own flash, and the stop goes to the same four in the same order.
TEST_F(LoggingRecording, FillLossOnAnOwnLogStartsAndStopsFlashLoggingFirst)
{
    settings.loggingFillLoss = true;
    OpenWithNodes();
    ASSERT_TRUE(Dialog().SetLogging(kPort, true, LOGGING_UPDATE_USER));
    using Requests = std::vector<std::pair<unsigned, unsigned>>;
    EXPECT_EQ(TakeLoggingRequests(),
              (Requests{{kGateway, tavorin::LoggingStart}, {5, tavorin::LoggingStart}, {7, tavorin::LoggingStart},
                        {9, tavorin::LoggingStart}}));
    EXPECT_TRUE(frame->GetFlashTimers().empty()) << "file logging never starts a flash countdown";
    ASSERT_TRUE(Dialog().SetLogging(kPort, false, LOGGING_UPDATE_USER));
    // The list holds stops alone, because the earlier TakeLoggingRequests call removed the starts.
    EXPECT_EQ(TakeLoggingRequests(),
              (Requests{{kGateway, tavorin::LoggingStop}, {5, tavorin::LoggingStop}, {7, tavorin::LoggingStop},
                        {9, tavorin::LoggingStop}}));

    // A CSV recording with neither box asks the nodes nothing.
    NameBox().SetValue(Tmp() + "/run.csv");
    ASSERT_TRUE(Dialog().SetLogging(kPort, true, LOGGING_UPDATE_USER));
    EXPECT_TRUE(TakeLoggingRequests().empty());
}

TEST_F(LoggingRecording, TheMainWindowAsksBeforeClosingWhileAConnectionRecords)
{
    OpenWithNodes();
    ASSERT_TRUE(Dialog().SetLogging(kPort, true, LOGGING_UPDATE_USER));
    // The answer must be in place before Close, which asks its question during the call.
    answer = wxNO;
    frame->Close();
    ASSERT_FALSE(questions.empty());
    EXPECT_EQ(questions.back().text, "Logging to file is active!\nContinue?");
}

TEST_F(LoggingRecording, FailedWriteOfTheLibraryShowsTheErrorAndEndsTheRecording)
{
    // Countdown and convert are both switched on so that their absence at the end means something:
    // the countdown must be removed and no export may follow.
    settings.loggingUseTimer = true;
    settings.loggingTimerSeconds = 600;
    settings.loggingConvert = true;
    OpenWithNodes();
    ASSERT_TRUE(Dialog().SetLogging(kPort, true, LOGGING_UPDATE_USER));
    ASSERT_EQ(frame->GetLoggingTimers().count(kPort), 1u);
    library->loggingUpdates.clear();
    MarkLog();

    const std::wstring failure = L"writing " + (Tmp() + "/run.tvlog").ToStdWstring() + L" failed";
    // The status arrives on a thread other than the one running the test. The immediate join makes
    // the captured references safe to use and ensures that the call has returned before the log is
    // read.
    std::thread([&] {
        frame->GetGuiListener()->StatusUpdate(std::wstring(wxString(kPort).wc_str()),
                                              true, tavorin::kStatusRecordingStopped + failure);
    }).join();
    // The marker kStatusRecordingStopped tells this status apart and does not appear in the log
    // line, which shows the port and the failure text.
    EXPECT_EQ(NewLines(), (LoggingDialogRecordingLines{
                              {LOGLEVEL_ERROR, "Recording of /dev/ttyUSB0 stopped: " + wxString(failure).ToStdString()}}));
    EXPECT_FALSE(Dialog().IsLogging(kPort));
    EXPECT_EQ(frame->GetLoggingTimers().count(kPort), 0u);
    EXPECT_EQ(Get<wxButton>("config_logging_file_start").GetLabel(), "Start");
    EXPECT_TRUE(library->loggingUpdates.empty()) << "the library stopped it already";
    EXPECT_EQ(settings.portStates[kPort], PORT_OPEN) << "the link itself goes on";
    EXPECT_FALSE(frame->GetConvertDialog(false)) << "no follow-up for an incomplete file";
}

}  // namespace
}  // namespace studio::test
