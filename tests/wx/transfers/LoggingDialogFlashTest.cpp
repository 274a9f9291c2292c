// The logging dialog's "Log to Flash" page: one checked row per node of the
// selected connection, starts and stops sent through the main window, the
// countdowns it keeps, and the nodes' answers shown in the rows and lines.
#include <gtest/gtest.h>

#include <wx/button.h>

#include "wx/transfers/LoggingRecordingFixture.h"
#include "wx/support/DialogTestKit.h"
#include "data/config/AccelConfig.h"

namespace studio::test {
namespace {

using LoggingDialogFlashLines = std::vector<std::pair<LogLevels, std::string>>;
using Requests = std::vector<std::pair<unsigned, unsigned>>;
using Rowset = std::vector<std::pair<unsigned, bool>>;

// Feeds clicks and node answers into the flash page and checks three outputs: the requests sent to
// the library, the new log lines and the row cells. The page keeps a check mark and a logging
// state per node and connection, and starts, stops and buttons are decided from both. Showing the
// page already sends a state request, and setup can write log lines, so tests drain the requests
// and mark the log right before the step they measure.
const wxString kMarker = wxString::FromUTF8("\xE2\x96\xB6 ");

class LoggingFlash : public LoggingRecordingTest {
protected:
    void ShowFlashPage()
    {
        Dialog().ShowTab(1);
        Pump();
    }
    // A click on the row's check box, as the user makes it.
    void ClickBox(unsigned node)
    {
        wxCheckedListCtrl* list = Dialog().GetNodeList();
        const long row = RowOf(node);
        // A failed assertion leaves only this helper, so no click is made on a missing row, but
        // the calling test goes on.
        ASSERT_GE(row, 0);
        ClickCheckBox(list, row);
        Pump();
    }
    void PressStart() { PressButton(&Dialog(), "config_logging_flash_start"); }
    void PressStop() { PressButton(&Dialog(), "config_logging_flash_stop"); }
    bool StartEnabled() { return Get<wxButton>("config_logging_flash_start").IsEnabled(); }
    bool StopEnabled() { return Get<wxButton>("config_logging_flash_stop").IsEnabled(); }
    // Plays a successful state answer from the node, not the answer to a start or stop; the page
    // words those differently.
    void LogsToFlash(unsigned node, bool on)
    {
        Dialog().UpdateFlashStatus(kPort, node, true, on, true);
        Pump();
    }
    // Registers a node with one sensor that logs. The dialog is not told here, so the test calls
    // OnConfigUpdate afterwards to refresh the row.
    void GiveSensors(unsigned node)
    {
        auto accel = std::make_shared<tavorin::AccelConfig>();
        accel->enableSampling = true;
        accel->enableLogging = true;
        auto config = std::make_shared<tavorin::TavorinConfig>();
        config->AddConfig(accel);
        Sensors().ConfigUpdate(kPort, node, config);
        Pump();
    }
};

TEST_F(LoggingFlash, RowsListTheNodesCheckedGatewayFirst)
{
    OpenWithNodes();
    GiveSensors(5);
    Dialog().OnConfigUpdate(kPort, 5);
    EXPECT_EQ(Rows(), (Rowset{{kGateway, true}, {5, true}, {7, true}, {9, true}}));
    EXPECT_EQ(ColumnTexts(*Dialog().GetNodeList(), 2), (std::vector<wxString>{"1 (Gateway)", "5", "7", "9"}));
    EXPECT_EQ(Cell(5, 4), Sensors().GetLoggingSensorsString(kPort, 5));
    EXPECT_EQ(Cell(7, 4), Sensors().GetLoggingSensorsString(kPort, 7));
    EXPECT_EQ(Dialog().GetNodeIDs(), (std::vector<unsigned>{kGateway, 5, 7, 9}));
}

// Rebuilding the rows must not restore a check mark: both a single-node update and one with id -1
// leave node 7 unchecked. Closing the connection forgets that, and after reopening the row is
// checked like a new one.
TEST_F(LoggingFlash, AnUncheckedRowStaysUncheckedUntilTheConnectionCloses)
{
    OpenWithNodes();
    ShowFlashPage();
    ClickBox(7);
    EXPECT_EQ(Rows(), (Rowset{{kGateway, true}, {5, true}, {7, false}, {9, true}}));
    Dialog().OnNodeUpdate(kPort, 7, false);
    Dialog().OnNodeUpdate(kPort, -1, true);
    EXPECT_EQ(Rows(), (Rowset{{kGateway, true}, {5, true}, {7, false}, {9, true}}));
    EXPECT_EQ(Dialog().GetNodeIDs(), (std::vector<unsigned>{kGateway, 5, 9}));

    // The recorded port state is changed before each update, so the page finds the two in
    // agreement.
    settings.portStates[kPort] = PORT_NOT_CONNECTED;
    Dialog().OnSerialUpdate(kPort, false, true, true);
    settings.portStates[kPort] = PORT_OPEN;
    Dialog().OnSerialUpdate(kPort, true, true, true);
    EXPECT_EQ(Rows(), (Rowset{{kGateway, true}, {5, true}, {7, true}, {9, true}}));
}

// Node 5 exists on two connections. Unchecking it on the first must not show on the second, and
// must still hold on returning to the first.
TEST_F(LoggingFlash, CheckStatesAreRememberedPerConnection)
{
    OpenWithNodes("/dev/ttyUSB0", {5});
    ShowFlashPage();
    ClickBox(5);
    // Connection B knows node 5 too but never showed it.
    Select("/dev/ttyUSB1", true);
    Know("/dev/ttyUSB1", Identity(5, 11, 5));
    Dialog().OnSerialUpdate("/dev/ttyUSB1", true, true, false);
    EXPECT_EQ(Rows(), (Rowset{{5, true}}));
    Select("/dev/ttyUSB0", true);
    Know("/dev/ttyUSB0", Identity(5, 11, 5));
    Dialog().OnSerialUpdate("/dev/ttyUSB0", true, true, false);
    EXPECT_EQ(Rows(), (Rowset{{kGateway, true}, {5, false}}));
}

TEST_F(LoggingFlash, AReplayShowsNoRows)
{
    OpenWithNodes();
    // Rows are confirmed before the replay is added, so the empty list proves that they were
    // removed.
    EXPECT_EQ(Rows().size(), 4u);
    frame->AddConnection({"log:/tmp/run.tvlog", "", 0, 1}, true);
    Pump();
    Dialog().OnSerialUpdate("log:/tmp/run.tvlog", false, true, false);
    EXPECT_TRUE(Rows().empty());
}

TEST_F(LoggingFlash, PageChangeAsksAllNodesAndStateAnswersMarkTheRows)
{
    OpenWithNodes();
    library->sentCommands.clear();
    ShowFlashPage();
    // One request addressed to 0xFFFF stands for all rows instead of one per node.
    EXPECT_EQ(TakeLoggingRequests(), (Requests{{0xFFFF, tavorin::LoggingState}}));
    MarkLog();
    LogsToFlash(7, true);
    EXPECT_EQ(Cell(7, 1), kMarker);
    EXPECT_EQ(Cell(5, 1), " ");
    EXPECT_EQ(NewLines(), (LoggingDialogFlashLines{{LOGLEVEL_OK, "Node 7 is logging to flash."}}));
    MarkLog();
    // The same answer again is no change of state, so it adds no line.
    LogsToFlash(7, true);
    EXPECT_TRUE(NewLines().empty());
    EXPECT_TRUE(Dialog().IsLoggingToFlash(kPort, 7));
    EXPECT_FALSE(Dialog().IsLoggingToFlash(kPort, 5));
    EXPECT_FALSE(Dialog().IsLoggingToFlash(kPort, 42));
    EXPECT_FALSE(Dialog().IsLoggingToFlash("/dev/ttyUSB1", 7));
}

// Nodes 5 and 9 have no sensors, yet they are started all the same; the line about them is only a
// warning. Node 7 is already logging and gets a warning but no request.
TEST_F(LoggingFlash, StartSkipsLoggingNodesAndNamesThoseWithoutSensors)
{
    OpenWithNodes();
    ShowFlashPage();
    SetChecked({5, 7, 9});
    LogsToFlash(7, true);
    TakeLoggingRequests();
    MarkLog();
    PressStart();
    EXPECT_EQ(TakeLoggingRequests(), (Requests{{5, tavorin::LoggingStart}, {9, tavorin::LoggingStart}}));
    EXPECT_EQ(NewLines(), (LoggingDialogFlashLines{{LOGLEVEL_WARNING, "Node 7 is already logging to flash."},
                                 {LOGLEVEL_WARNING, "The following nodes have no sensors configured to log to flash: 5, 9"}}));
    MarkLog();
    for (unsigned node : {5u, 9u}) {
        Dialog().UpdateFlashStatus(kPort, node, true, true, false);
    }
    EXPECT_EQ(NewLines(), (LoggingDialogFlashLines{{LOGLEVEL_OK, "Node 5: Logging to flash started."},
                                 {LOGLEVEL_OK, "Node 9: Logging to flash started."}}));
    EXPECT_EQ(Cell(9, 1), kMarker);

    // The gateway is started too but never named as lacking sensors.
    SetChecked({kGateway});
    MarkLog();
    PressStart();
    EXPECT_EQ(TakeLoggingRequests(), (Requests{{kGateway, tavorin::LoggingStart}}));
    EXPECT_TRUE(NewLines().empty());
}

// For 5 minutes the setting, the cells and the stored timers must agree: 300 seconds, "00:05:00"
// and 36001 + 300 = 36301. Stopping sends the requests and also drops both countdowns and clears
// their cells.
TEST_F(LoggingFlash, CountdownFromTheButtonShowsInTheTimerCellsAndCancelsOnStop)
{
    OpenWithNodes();
    ShowFlashPage();
    SetChecked({5, 9});
    Box("config_logging_flash_use_timer").SetValue(true);
    SetTime("flash", 0, 5, 0);
    PressStart();
    EXPECT_EQ(settings.flashTimerSeconds, 300);
    EXPECT_TRUE(settings.flashTimerEnabled);
    EXPECT_EQ(Cell(5, 3), "00:05:00");
    EXPECT_EQ(Cell(9, 3), "00:05:00");
    EXPECT_EQ(Cell(7, 3), "");
    ASSERT_EQ(frame->GetFlashTimers().size(), 2u);
    // The index operator would insert a missing key, so the count is checked first; the extra
    // parentheses keep the comma in the key from splitting the macro's arguments.
    EXPECT_EQ((frame->GetFlashTimers()[{5, kPort}]), 36001 + 300);

    // 3599 seconds are 59 minutes and 59 seconds.
    Dialog().UpdateFlashTimer(kPort, 5, 3599);
    EXPECT_EQ(Cell(5, 3), "00:59:59");
    TakeLoggingRequests();
    PressStop();
    EXPECT_EQ(TakeLoggingRequests(), (Requests{{5, tavorin::LoggingStop}, {9, tavorin::LoggingStop}}));
    EXPECT_TRUE(frame->GetFlashTimers().empty());
    EXPECT_EQ(Cell(5, 3), "");
    EXPECT_EQ(Cell(9, 3), "");
}

// Node 5 has answered that it is idle and is left out, while node 9 has not answered at all and
// still gets a stop.
TEST_F(LoggingFlash, StopSkipsNodesKnownNotToLog)
{
    OpenWithNodes();
    ShowFlashPage();
    SetChecked({5, 7, 9});
    LogsToFlash(5, false);
    LogsToFlash(7, true);
    TakeLoggingRequests();
    PressStop();
    EXPECT_EQ(TakeLoggingRequests(), (Requests{{7, tavorin::LoggingStop}, {9, tavorin::LoggingStop}}));
}

// A refusal speaks through one of two channels: the info bar for a bad time on the page, or a
// warning in the log when no node is checked. An empty text means that channel stays silent.
struct FlashGuardCase {
    const char* name;
    bool timer;
    std::vector<unsigned> checked;
    const char* infoBar;
    const char* warning;
};

class LoggingFlashGuards : public LoggingFlash, public testing::WithParamInterface<FlashGuardCase> {};

TEST_P(LoggingFlashGuards, SendNothing)
{
    const FlashGuardCase& given = GetParam();
    OpenWithNodes();
    ShowFlashPage();
    SetChecked(given.checked);
    Box("config_logging_flash_use_timer").SetValue(given.timer);
    // The time is zero in both cases, but it is refused only when the timer box is checked.
    SetTime("flash", 0, 0, 0);
    TakeLoggingRequests();
    MarkLog();
    PressStart();
    EXPECT_TRUE(TakeLoggingRequests().empty());
    EXPECT_EQ(Dialog().GetInfoBarText(), given.infoBar);
    const LoggingDialogFlashLines warnings = given.warning[0] == '\0' ? LoggingDialogFlashLines{} : LoggingDialogFlashLines{{LOGLEVEL_WARNING, given.warning}};
    EXPECT_EQ(NewLines(), warnings);
}

INSTANTIATE_TEST_SUITE_P(
    Refusals, LoggingFlashGuards,
    testing::Values(FlashGuardCase{"zero_countdown", true, {5}, "A minimum timer duration of 1 second is required!", ""},
                    FlashGuardCase{"nothing_checked", false, {}, "",
                                   "Unable to start Flash logging: No nodes selected. Check 'File -> Record -> Log "
                                   "to Flash'."}),
    [](const testing::TestParamInfo<FlashGuardCase>& info) { return std::string(info.param.name); });

// The lines field holds just the status lines; the line about a canceled countdown is derived from
// the last flag and expected after them.
struct ResponseCase {
    const char* name;
    int before;  // -1 unknown, else the node's state before
    bool ok;
    bool on;
    bool stateResponse;
    LoggingDialogFlashLines lines;
    bool countdownCanceled;
};

class LoggingFlashResponses : public LoggingFlash, public testing::WithParamInterface<ResponseCase> {};

TEST_P(LoggingFlashResponses, LinesAndCountdowns)
{
    const ResponseCase& given = GetParam();
    OpenWithNodes();
    if (given.before >= 0) {
        LogsToFlash(5, given.before == 1);
    }
    // The countdown is planted after the earlier state has been set, because an idle answer
    // cancels it and would leave nothing to observe.
    frame->GetFlashTimers()[{5, kPort}] = 36001 + 60;
    MarkLog();
    Dialog().UpdateFlashStatus(kPort, 5, given.ok, given.on, given.stateResponse);
    Pump();
    LoggingDialogFlashLines expected = given.lines;
    if (given.countdownCanceled) {
        expected.emplace_back(LOGLEVEL_INFO, "Flash log timer canceled for Node 5.");
    }
    EXPECT_EQ(NewLines(), expected);
    EXPECT_EQ(frame->GetFlashTimers().count({5, kPort}), given.countdownCanceled ? 0u : 1u);
    EXPECT_EQ(Dialog().IsLoggingToFlash(kPort, 5), given.on) << "a response marks what was asked";
    EXPECT_EQ(Cell(5, 1), given.on ? kMarker : wxString(" "));
}

// A countdown is canceled exactly when the answer is about being off, even if the stop failed or
// the node was idle already. A node first seen active "is logging", while a known idle one has
// "started"; an unchanged state gives no status line. A failed start still marks the node as
// logging.
INSTANTIATE_TEST_SUITE_P(
    Table, LoggingFlashResponses,
    testing::Values(
        ResponseCase{"start_failed", 0, false, true, false, {{LOGLEVEL_ERROR, "Node 5: Error starting logging to flash."}},
                     false},
        ResponseCase{"start_ok", 0, true, true, false, {{LOGLEVEL_OK, "Node 5: Logging to flash started."}}, false},
        ResponseCase{"stop_failed", 1, false, false, false, {{LOGLEVEL_ERROR, "Node 5: Error stopping logging to flash."}},
                     true},
        ResponseCase{"stop_ok", 1, true, false, false, {{LOGLEVEL_OK, "Node 5: Logging to flash stopped."}}, true},
        ResponseCase{"state_first_seen_active", -1, true, true, true, {{LOGLEVEL_OK, "Node 5 is logging to flash."}},
                     false},
        ResponseCase{"state_active_after_idle", 0, true, true, true, {{LOGLEVEL_OK, "Node 5: Logging to flash started."}},
                     false},
        ResponseCase{"state_idle_after_active", 1, true, false, true, {{LOGLEVEL_OK, "Node 5: Logging to flash stopped."}},
                     true},
        ResponseCase{"state_idle_after_idle", 0, true, false, true, {}, true},
        ResponseCase{"state_active_after_active", 1, true, true, true, {}, false}),
    [](const testing::TestParamInfo<ResponseCase>& info) { return std::string(info.param.name); });

struct ButtonCase {
    const char* name;
    std::vector<unsigned> checked;
    std::vector<unsigned> logging;
    bool start;
    bool stop;
};

class LoggingFlashButtons : public LoggingFlash, public testing::WithParamInterface<ButtonCase> {};

TEST_P(LoggingFlashButtons, FollowTheCheckedNodesStates)
{
    const ButtonCase& given = GetParam();
    OpenWithNodes();
    for (unsigned node : given.logging) {
        LogsToFlash(node, true);
    }
    SetChecked(given.checked);
    Dialog().UpdateFlashStartStopButtons();
    EXPECT_EQ(StartEnabled(), given.start);
    EXPECT_EQ(StopEnabled(), given.stop);
}

// Start needs a checked node that is not logging, stop a checked node that is. With 5 and 7
// checked and only 7 logging, both are enabled; a logging node that is not checked enables
// neither.
INSTANTIATE_TEST_SUITE_P(States, LoggingFlashButtons,
                         testing::Values(ButtonCase{"nothing_checked", {}, {7}, false, false},
                                         ButtonCase{"one_logging_one_not", {5, 7}, {7}, true, true},
                                         ButtonCase{"only_logging_nodes", {7}, {7}, false, true},
                                         ButtonCase{"unknown_counts_as_idle", {5}, {}, true, false}),
                         [](const testing::TestParamInfo<ButtonCase>& info) { return std::string(info.param.name); });

// Enters at the frame instead of the dialog, so the path from a received command to the page is
// covered. A failed start leaves the node marked as logging on the page, so a state request has to
// follow to correct it.
TEST_F(LoggingFlash, ALoggingResponseReachesThePageThroughTheMainWindow)
{
    OpenWithNodes();
    auto refused = std::make_shared<tavorin::LoggingStartResponse>();
    refused->result = false;
    TakeLoggingRequests();
    MarkLog();
    frame->ReceivedCommand(kPort, 5, std::make_shared<tavorin::TavorinCommands>(refused));
    Pump();
    EXPECT_EQ(NewLines(), (LoggingDialogFlashLines{{LOGLEVEL_ERROR, "Node 5: Error starting logging to flash."}}));
    EXPECT_EQ(TakeLoggingRequests(), (Requests{{5, tavorin::LoggingState}})) << "the node's real state is asked";
}

}  // namespace
}  // namespace studio::test
