// The main window's countdowns, advanced by its timer once per second on
// the manual clock: timed file logging with its countdown toolbar, timed
// flash logging per node of a connection, delayed storing of
// configurations; the logging menu's timer choices; the output list behind
// the output menus; the close question about a pending flash countdown.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include <wx/aui/auibar.h>
#include <wx/aui/framemanager.h>
#include <wx/menu.h>
#include <wx/textctrl.h>
#include <wx/timer.h>

#include "data/command/LoggingCommands.h"
#include "data/command/ServiceCommands.h"
#include "wx/app/CommandLine.h"
#include "wx/frame/ToolState.h"
#include "wx/support/NodeCommandsFixture.h"
#include "wx/transfers/DownloadDialog.h"

namespace studio::test {
namespace {

// Lets time run by hand to test what the main window counts down. Start opens the window with one
// port selected, and Second moves the manual clock by one second and calls OnTimer once, so three
// calls are three seconds. The tests start timers or stores through the frame, step through the
// seconds and compare the calls, sent commands and log lines since the last MarkLog. Start ends
// with such a mark, so a test that needs no earlier history can act right after it.
const std::string kCountdownsPort = "/dev/ttyUSB0";
const wxString Q = "/dev/ttyUSB1";

class Countdowns : public NodeCommandsTest {
protected:
    // A started window (the timer runs) with kCountdownsPort selected and open.
    void Start()
    {
        MakeFrame();
        frame->SetOptions(ReadCommandLine({L"-m", L"0"}, 0).options);
        Pump();
        Know(kPort, 5);
        Select(kPort);
        Second();
        MarkLog();
    }
    // The timer's tick in the next wall-clock second.
    void Second()
    {
        // The clock has to move before the event goes in, since the countdowns follow the clock's
        // seconds; no real time is waited for.
        clock->SetSeconds(clock->Seconds() + 1);
        wxTimer timer;
        wxTimerEvent event(timer);
        frame->OnTimer(event);
        Pump();
    }
    wxString CountdownText() const
    {
        wxAuiToolBar* toolbar = frame->GetCountdownToolbar();
        if (toolbar == nullptr || toolbar->GetToolCount() != 1) {
            return "(none)";
        }
        auto* text = dynamic_cast<wxTextCtrl*>(toolbar->FindToolByIndex(0)->GetWindow());
        return text != nullptr ? text->GetValue() : "(no text)";
    }
    wxMenu& LoggingMenu() const { return *frame->GetDropDownMenu(TavorinStudio::DropDown::Logging); }
    void Choose(size_t position)
    {
        wxCommandEvent event(wxEVT_MENU, LoggingMenu().FindItemByPosition(position)->GetId());
        frame->OnLogTimerSelect(event);
        Pump();
    }
    // The timer choices begin at position 3. The first checked one is returned, and 0 means none,
    // which cannot be confused with a choice because the search leaves out positions 0 to 2.
    size_t CheckedTimerEntry() const
    {
        for (size_t position = 3; position < LoggingMenu().GetMenuItemCount(); ++position) {
            if (LoggingMenu().FindItemByPosition(position)->IsChecked()) {
                return position;
            }
        }
        return 0;
    }
};

// ---- Timer choices ----

struct ChoiceCase {
    const char* name;
    size_t position;
    const char* customLabel;  // set on the custom item first; null: none
    bool useTimer;
    std::int64_t seconds;
};

class TimerChoice : public Countdowns, public testing::WithParamInterface<ChoiceCase> {};

TEST_P(TimerChoice, SetsTheTimerSettingsThenTheToolsAndTheDialog)
{
    const ChoiceCase& given = GetParam();
    // The flag starts as the opposite of the expected one, and 7 s is no case's value, so a choice
    // that changes nothing fails.
    settings.loggingUseTimer = !given.useTimer;
    settings.loggingTimerSeconds = 7;
    Start();
    if (given.customLabel != nullptr) {
        LoggingMenu().FindItemByPosition(7)->SetItemLabel(given.customLabel);
    }
    MarkLog();
    Choose(given.position);
    EXPECT_EQ(settings.loggingUseTimer, given.useTimer);
    if (given.useTimer) {
        EXPECT_EQ(settings.loggingTimerSeconds, given.seconds);
    }
    const std::vector<std::string> calls =
        Calls({"TavorinStudio::UpdateToggleButtons", "LoggingDialog::LoadLoggingSettings"});
    ASSERT_GE(calls.size(), 2u);
    EXPECT_EQ(calls[0], "TavorinStudio::UpdateToggleButtons()");
    EXPECT_EQ(calls[1], "LoggingDialog::LoadLoggingSettings()");
}

// The custom item takes its time from its label: 01:30:00 is 1 * 3600 + 30 * 60 = 5400 s. A label
// without a time, as in custom_unread, falls back to 30 s.
INSTANTIATE_TEST_SUITE_P(Items, TimerChoice,
                         testing::Values(ChoiceCase{"no_timer", 3, nullptr, false, 0},
                                         ChoiceCase{"half_minute", 4, nullptr, true, 30},
                                         ChoiceCase{"one_minute", 5, nullptr, true, 60},
                                         ChoiceCase{"five_minutes", 6, nullptr, true, 300},
                                         ChoiceCase{"custom_labelled", 7, "Custom (01:30:00)", true, 5400},
                                         ChoiceCase{"custom_unread", 7, "Custom", true, 30}),
                         [](const testing::TestParamInfo<ChoiceCase>& info) { return std::string(info.param.name); });

// An event that belongs to no menu entry leaves the settings alone and brings the check marks in
// line with them. A time without an entry of its own goes to the custom item, whose label then
// shows it: 5400 becomes 01:30:00.
TEST_F(Countdowns, ARefreshChecksTheEntryOfTheSettings)
{
    struct Case {
        bool useTimer;
        std::int64_t seconds;
        size_t position;
    };
    Start();
    for (const Case& given : {Case{false, 60, 3}, Case{true, 30, 4}, Case{true, 60, 5}, Case{true, 300, 6},
                              Case{true, 5400, 7}}) {
        settings.loggingUseTimer = given.useTimer;
        settings.loggingTimerSeconds = given.seconds;
        wxCommandEvent outsideTheMenu;
        frame->OnLogTimerSelect(outsideTheMenu);
        EXPECT_EQ(CheckedTimerEntry(), given.position) << given.seconds;
    }
    EXPECT_EQ(LoggingMenu().FindItemByPosition(7)->GetItemLabelText(), "Custom (01:30:00)");
}

// The mark follows the time, not the click: after the fallback to 30 s it lands on position 4 and
// not on the chosen position 7.
TEST_F(Countdowns, TheUnreadCustomEntryGivesHalfAMinuteAndTheRefreshChecksThat)
{
    Start();
    Choose(7);
    EXPECT_EQ(settings.loggingTimerSeconds, 30);
    EXPECT_EQ(CheckedTimerEntry(), 4u) << "the dialog's reload refreshed the marks";
}

// ---- File logging and the countdown toolbar ----

TEST_F(Countdowns, FileLoggingCountsDownOnItsToolbarThenStops)
{
    Start();
    // The toolbar shows the full 00:00:03 at once. Two ticks bring it to 00:00:01, and the third
    // switches the logging off and removes timer, toolbar and pane together, so 00:00:00 is not
    // left standing.
    frame->StartLoggingTimer(kPort, 3);
    wxAuiToolBar* toolbar = frame->GetCountdownToolbar();
    ASSERT_NE(toolbar, nullptr);
    ASSERT_EQ(toolbar->GetToolCount(), 1u);
    wxAuiToolBarItem* tool = toolbar->FindToolByIndex(0);
    EXPECT_EQ(tool->GetLabel(), "Countdown");
    auto* text = dynamic_cast<wxTextCtrl*>(tool->GetWindow());
    ASSERT_NE(text, nullptr);
    EXPECT_FALSE(text->IsEditable());
    EXPECT_TRUE(text->HasFlag(wxTE_CENTRE));
    EXPECT_TRUE(frame->GetAuiManager()->GetPane("tb3").IsOk());
    EXPECT_EQ(CountdownText(), "00:00:03");

    Second();
    EXPECT_EQ(CountdownText(), "00:00:02");
    Second();
    EXPECT_EQ(CountdownText(), "00:00:01");
    MarkLog();
    Second();
    EXPECT_EQ(Calls({"LoggingDialog::SetLogging"}),
              std::vector<std::string>{"LoggingDialog::SetLogging(" + kCountdownsPort + ", false, 2)"});
    EXPECT_EQ(frame->GetLoggingTimers().count(kPort), 0u);
    EXPECT_EQ(frame->GetCountdownToolbar(), nullptr);
    EXPECT_FALSE(frame->GetAuiManager()->GetPane("tb3").IsOk());
    EXPECT_FALSE(frame->StopLoggingTimer("/dev/unknown", true));
}

TEST_F(Countdowns, HiddenToolbarsBuildTheCountdownWithoutAPane)
{
    // With a bitmap size of 0 the countdown toolbar is still built, 90 s giving 00:01:30, but it
    // gets no pane and stays hidden. Stopping the timer has to remove it all the same.
    settings.toolbarBitmapSize = 0;
    Start();
    frame->StartLoggingTimer(kPort, 90);
    ASSERT_NE(frame->GetCountdownToolbar(), nullptr);
    EXPECT_EQ(CountdownText(), "00:01:30");
    EXPECT_FALSE(frame->GetAuiManager()->GetPane("tb3").IsOk());
    EXPECT_FALSE(frame->GetCountdownToolbar()->IsShown());
    EXPECT_TRUE(frame->StopLoggingTimer(kPort, true));
    EXPECT_EQ(frame->GetCountdownToolbar(), nullptr);
}

// ---- Flash logging ----

TEST_F(Countdowns, FlashTimersStartRestartAndStop)
{
    Start();
    Know(kPort, 4);
    // The second start with the same port and node replaces the first, and the log says restarted.
    // The logging dialog is told the seconds at each step, and 0 when the timer is canceled.
    frame->StartFlashTimer(kPort, 4, 300);
    frame->StartFlashTimer(kPort, 4, 300);
    frame->StopFlashTimer(kPort, 4);
    EXPECT_EQ(NewLines(), (Lines{{LOGLEVEL_INFO, "Flash log timer started for Node 4 with 00:05:00."},
                                 {LOGLEVEL_INFO, "Flash log timer restarted for Node 4 with 00:05:00."},
                                 {LOGLEVEL_INFO, "Flash log timer canceled for Node 4."}}));
    EXPECT_EQ(Calls({"LoggingDialog::UpdateFlashTimer"}),
              (std::vector<std::string>{"LoggingDialog::UpdateFlashTimer(" + kCountdownsPort + ", 4, 300)",
                                        "LoggingDialog::UpdateFlashTimer(" + kCountdownsPort + ", 4, 300)",
                                        "LoggingDialog::UpdateFlashTimer(" + kCountdownsPort + ", 4, 0)"}));
    EXPECT_FALSE(frame->IsFlashCountdownActive());
}

// A broadcast timer covers the nodes of its port, so the timers of nodes 1 and 2 there are dropped
// and named together in one line before the start is logged. Node 3 on the other port keeps its
// timer.
TEST_F(Countdowns, ABroadcastStartCancelsTheConnectionsNodeTimers)
{
    Start();
    Know(kPort, 1);
    Know(kPort, 2);
    Know(Q, 3);
    frame->StartFlashTimer(kPort, 1, 60);
    frame->StartFlashTimer(kPort, 2, 60);
    frame->StartFlashTimer(Q, 3, 60);
    MarkLog();
    frame->StartFlashTimer(kPort, 0xFFFF, 300);
    EXPECT_EQ(NewLines(), (Lines{{LOGLEVEL_INFO, "Flash log timer canceled for:Node 1, Node 2"},
                                 {LOGLEVEL_INFO, "Flash log timer started for broadcast with 00:05:00."}}));
    std::vector<TavorinStudio::FlashTimerKey> keys;
    for (const auto& timer : frame->GetFlashTimers()) {
        keys.push_back(timer.first);
    }
    EXPECT_EQ(keys, (std::vector<TavorinStudio::FlashTimerKey>{{3, Q}, {0xFFFF, kPort}}));
}

// Node 4 is known on both ports, and its timers are kept apart by port, so two stops go out on the
// second tick. The broadcast timer of 1 s ends on its first tick with a single stop to 0xFFFF, not
// one for each node.
TEST_F(Countdowns, RunOutFlashTimersStopEachNodeOfEachConnection)
{
    // The second port has to be open too, because a command to a port that is not opened is
    // refused with an error line.
    settings.portStates[Q] = PORT_OPEN;
    Start();
    Know(kPort, 4);
    Know(Q, 4);
    frame->StartFlashTimer(kPort, 4, 2);
    frame->StartFlashTimer(Q, 4, 2);
    Second();
    MarkLog();
    Second();
    EXPECT_EQ(SentCommands(), (std::vector<Sent>{{kCountdownsPort, 4, 3, tavorin::LoggingStop, {}},
                                                 {Q.ToStdString(), 4, 3, tavorin::LoggingStop, {}}}));
    EXPECT_EQ(NewLines(), (Lines{{LOGLEVEL_INFO, "Flash log timer finished for Node 4"},
                                 {LOGLEVEL_INFO, "Flash log timer finished for Node 4"}}));
    frame->StartFlashTimer(kPort, 0xFFFF, 1);
    MarkLog();
    Second();
    EXPECT_EQ(SentCommands(), (std::vector<Sent>{{kCountdownsPort, 0xFFFF, 3, tavorin::LoggingStop, {}}}));
    EXPECT_EQ(NewLines(), (Lines{{LOGLEVEL_INFO, "Flash log timer finished for broadcast."}}));
    EXPECT_TRUE(frame->GetFlashTimers().empty());
}

// ---- Pending configuration stores ----

TEST_F(Countdowns, AStoreCountsDownInTheSensorDialogThenIsSent)
{
    Start();
    // The store goes out one tick after the countdown reaches 0. From 3 s, three ticks show 2s, 1s
    // and an empty text with nothing sent; the fourth sends the store and removes the entry.
    frame->AddStoreConfigCountdown(kPort, 5, 3, false);
    std::vector<std::string> messages;
    for (int second = 0; second < 3; ++second) {
        MarkLog();
        Second();
        const std::vector<std::string> shown = Calls({"SensorConfigDialog::SetStoreConfigMessage"});
        ASSERT_EQ(shown.size(), 1u);
        messages.push_back(shown.front());
        EXPECT_TRUE(SentCommands().empty());
    }
    EXPECT_EQ(messages,
              (std::vector<std::string>{"SensorConfigDialog::SetStoreConfigMessage(Storing settings permanently in 2s...)",
                                        "SensorConfigDialog::SetStoreConfigMessage(Storing settings permanently in 1s...)",
                                        "SensorConfigDialog::SetStoreConfigMessage()"}));
    MarkLog();
    Second();
    EXPECT_EQ(SentCommands(), (std::vector<Sent>{{kCountdownsPort, 5, 1, tavorin::ServiceStoreConfig, {}}}));
    EXPECT_TRUE(frame->GetStoreConfigCountdowns().empty());
}

// An entry of 1 s would normally be sent on the second tick, yet it is held through five ticks
// while node 5 has an upload. It stays in the list, so the first tick after the transfer has ended
// sends it.
TEST_F(Countdowns, ADueStoreWaitsForTheNodesTransfersToEnd)
{
    Start();
    library->activeUploads[{L"/dev/ttyUSB0", 5u}] = {L"DATA.BIN"};
    frame->AddStoreConfigCountdown(kPort, 5, 1, false);
    for (int second = 0; second < 5; ++second) {
        MarkLog();
        Second();
        EXPECT_TRUE(SentCommands().empty()) << second;
        // The transfer has to be checked before a send is tried; trying each second would write
        // the refusal for a busy node again and again.
        EXPECT_EQ(NewLines(), Lines{}) << "no refusal while it waits";
    }
    EXPECT_EQ(frame->GetStoreConfigCountdowns().size(), 1u);
    library->activeUploads.clear();
    MarkLog();
    Second();
    EXPECT_EQ(SentCommands(), (std::vector<Sent>{{kCountdownsPort, 5, 1, tavorin::ServiceStoreConfig, {}}}));
    EXPECT_TRUE(frame->GetStoreConfigCountdowns().empty());
}

// The timer of 1 s is due on the first tick, but the stop waits for the download. The finished
// line is held back with it, so the log does not report an end while the node has not been told to
// stop.
TEST_F(Countdowns, ARunOutFlashTimerStopsTheNodeOnceItsTransfersHaveEnded)
{
    Start();
    library->activeDownloads[{L"/dev/ttyUSB0", 5u}] = {L"LOG0001.LOG"};
    frame->StartFlashTimer(kPort, 5, 1);
    for (int second = 0; second < 3; ++second) {
        MarkLog();
        Second();
        EXPECT_TRUE(SentCommands().empty()) << second;
        EXPECT_EQ(NewLines(), Lines{}) << "no refusal while it waits";
    }
    library->activeDownloads.clear();
    MarkLog();
    Second();
    EXPECT_EQ(SentCommands(), (std::vector<Sent>{{kCountdownsPort, 5, 3, tavorin::LoggingStop, {}}}));
    EXPECT_EQ(NewLines(), (Lines{{LOGLEVEL_INFO, "Flash log timer finished for Node 5"}}));
    EXPECT_TRUE(frame->GetFlashTimers().empty());
}

// Ten ticks leave 5 of the 15 s; adding the same port and node again sets the one entry back to 15
// instead of making a second. The flag stays set although the second call passes false, so a
// warning once asked for is not lost.
TEST_F(Countdowns, ASecondSendRestartsTheStoreAndKeepsTheWarning)
{
    Start();
    frame->AddStoreConfigCountdown(kPort, 5, 15, true);
    for (int second = 0; second < 10; ++second) {
        Second();
    }
    frame->AddStoreConfigCountdown(kPort, 5, 15, false);
    const auto& pending = frame->GetStoreConfigCountdowns();
    ASSERT_EQ(pending.size(), 1u);
    EXPECT_EQ(pending[0].seconds, 15u);
    EXPECT_TRUE(pending[0].warn);
}

// Of the two entries on the closed port only node 5's asks for a warning, so one line is expected,
// and only with autoStoreSettings on. Both entries are dropped either way, while the other port's
// entry stays despite its equal node id.
TEST_F(Countdowns, ClosingAConnectionDropsItsStoresAndWarnsOnce)
{
    for (const bool autoStore : {true, false}) {
        settings.autoStoreSettings = autoStore;
        if (frame == nullptr) {
            Start();
        }
        frame->AddStoreConfigCountdown(kPort, 5, 15, true);
        frame->AddStoreConfigCountdown(kPort, 6, 15, false);
        frame->AddStoreConfigCountdown(Q, 5, 15, true);
        MarkLog();
        frame->StatusUpdate(kPort, false, "closed");
        Pump();
        const Lines lines = NewLines();
        EXPECT_EQ(std::count(lines.begin(), lines.end(),
                             std::make_pair(LOGLEVEL_WARNING, std::string("Not all configurations are permanently stored!"))),
                  autoStore ? 1 : 0);
        const auto& pending = frame->GetStoreConfigCountdowns();
        ASSERT_EQ(pending.size(), 1u);
        EXPECT_EQ(pending[0].port, Q);
        frame->ClearStoreConfigCountdown(Q, 5);
    }
}

// ---- Output list ----

TEST_F(Countdowns, TheOutputListStaysSortedByNodeIdAndPort)
{
    settings.toolbarShowIOButtons = true;
    Start();
    const auto labels = [this](TavorinStudio::DropDown which) {
        std::vector<std::pair<std::string, bool>> items;
        const wxMenu* menu = frame->GetDropDownMenu(which);
        for (size_t position = 0; position < menu->GetMenuItemCount(); ++position) {
            const wxMenuItem* item = menu->FindItemByPosition(position);
            items.emplace_back(item->GetItemLabelText().ToStdString(), item->IsChecked());
        }
        return items;
    };
    using Items = std::vector<std::pair<std::string, bool>>;
    // Outputs are numbered from 0 and given out of order here: {2, 0} has to become Port 1 and
    // Port 3, in that order.
    frame->UpdateIOToolbarMenu(5, {2, 0});
    EXPECT_EQ(labels(TavorinStudio::DropDown::OutputHigh), (Items{{"Node 5 - Port 1", true}, {"Node 5 - Port 3", true}}));
    EXPECT_EQ(labels(TavorinStudio::DropDown::OutputLow), (Items{{"Node 5 - Port 1", true}, {"Node 5 - Port 3", true}}));

    // Each menu keeps its own marks: the one taken off in the low menu survives an update with the
    // same outputs, and the high menu is not affected.
    frame->GetDropDownMenu(TavorinStudio::DropDown::OutputLow)->FindItemByPosition(1)->Check(false);
    frame->UpdateIOToolbarMenu(5, {2, 0});
    EXPECT_EQ(labels(TavorinStudio::DropDown::OutputHigh), (Items{{"Node 5 - Port 1", true}, {"Node 5 - Port 3", true}}));
    EXPECT_EQ(labels(TavorinStudio::DropDown::OutputLow), (Items{{"Node 5 - Port 1", true}, {"Node 5 - Port 3", false}}));

    // Addressing id 9 is the node with id 2.
    Know(kPort, 9, 2);
    // Sorting and labels go by node id 2, so the new entry comes before node 5 although it is
    // addressed as 9. The list keeps the 9 in its node field.
    frame->UpdateIOToolbarMenu(9, {1});
    EXPECT_EQ(labels(TavorinStudio::DropDown::OutputLow),
              (Items{{"Node 2 - Port 2", true}, {"Node 5 - Port 1", true}, {"Node 5 - Port 3", false}}));
    ASSERT_EQ(frame->GetOutputList().size(), 3u);
    EXPECT_EQ(frame->GetOutputList()[0].node, 9u);
    const ToolLook* high = frame->GetAppliedToolLook(TOOL_OUTPUT_HIGH);
    ASSERT_NE(high, nullptr);
    EXPECT_TRUE(high->enabled) << "an open port with outputs";
}

// ---- Closing the window ----

TEST_F(Countdowns, ClosingAsksAboutAPendingFlashCountdownAfterADownload)
{
    Start();
    Know(kPort, 4);
    frame->StartFlashTimer(kPort, 4, 300);
    // Answering No keeps the window open, which the second Close below depends on.
    answer = wxNO;
    ASSERT_NE(frame->GetDownloadDialog(true), nullptr);
    library->activeDownloads[{L"/dev/ttyUSB0", 4u}] = {L"LOG0001.LOG"};
    frame->Close();
    ASSERT_FALSE(questions.empty());
    EXPECT_EQ(questions.back().text, "Download is active!\nContinue?");
    // The first No ends the questions, so the one about the flash countdown must not follow the
    // one about the download. It is asked only once the download is gone.
    for (const Question& question : questions) {
        EXPECT_NE(question.text, "Flash logging countdown timer is active!\nContinue?");
    }

    library->activeDownloads.clear();
    questions.clear();
    frame->Close();
    ASSERT_FALSE(questions.empty());
    EXPECT_EQ(questions.back().text, "Flash logging countdown timer is active!\nContinue?");
}

}  // namespace
}  // namespace studio::test
