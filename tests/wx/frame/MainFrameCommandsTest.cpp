// Node commands from the main window: the guarded send and its refusals,
// the command operations and what they put on the wire, the node clock,
// the output ports, the logging tools and the confirmation menu items.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include <wx/menu.h>

#include "data/command/FlashCommands.h"
#include "data/command/LoggingCommands.h"
#include "data/command/ServiceCommands.h"
#include "support/LogCapture.h"
#include "wx/devices/NodeConfirm.h"
#include "wx/support/NodeCommandsFixture.h"
#include "wx/transfers/LoggingDialog.h"

namespace studio::test {
namespace {

// Drives node commands through the main window and checks the lines in the log pane, the commands
// handed to the library and the calls made on dialogs. A test sets port states and the library's
// answer, creates the window with Make and calls MarkLog before the step under test. NewLines,
// SentCommands and Calls count from that mark, so anything earlier is left out. Port states and
// library answers may change while the window exists, as they are looked at when a command is
// sent.
const std::string kCommandsPort = "/dev/ttyUSB0";
const char* const kP = "/dev/ttyUSB0";

class Commands : public NodeCommandsTest {};

// ---- Guarded send ----

struct RefusalCase {
    const char* name;
    std::function<void(TavorinStudio&)> operation;
    const char* port;
    PortState state;
    // What the library answers to a send. The cases with a missing, closed or replay port keep it
    // true, so their refusal has to come from the window's own check.
    bool libraryResult;
    std::string line;  // empty: none
    // True also when the library turns the command down: library_refusal expects one command there
    // and an error line as well.
    bool reachesLibrary;
};

class GuardedSend : public Commands, public testing::WithParamInterface<RefusalCase> {};

TEST_P(GuardedSend, RefusesWhatCannotBeSentWithItsText)
{
    const RefusalCase& given = GetParam();
    // The replay case marks log:x as PORT_OPEN, so its refusal depends on the name and not on the
    // state. The empty name gets a state too, but its text speaks of a missing selection instead
    // of a port that is not opened.
    settings.portStates[given.port] = given.state;
    library->sendResult = given.libraryResult;
    Make();
    MarkLog();
    given.operation(*frame);
    EXPECT_EQ(NewLines(), (given.line.empty() ? Lines{} : Lines{{LOGLEVEL_ERROR, given.line}}));
    EXPECT_EQ(library->sentCommands.size(), given.reachesLibrary ? 1u : 0u);
}

// The port name /tmp/a%s%n must come back letter for letter: if the finished text were used again
// as a format string, %s and %n would be taken as conversions with no arguments behind them.
// PORT_CONNECTING leads to the same words as PORT_CLOSED_BY_USER, since neither counts as opened.
INSTANTIATE_TEST_SUITE_P(
    Refusals, GuardedSend,
    testing::Values(
        RefusalCase{"no_port", [](TavorinStudio& f) { f.SendPowerDown(5, ""); }, "", PORT_NOT_CONNECTED, true,
                    "Power Down: Unable to send command: no serial port selected.", false},
        RefusalCase{"replay", [](TavorinStudio& f) { f.SendRequestStatus(5, "log:x"); }, "log:x", PORT_OPEN, true,
                    "Request Status: Unable to send command: replay selected.", false},
        RefusalCase{"closed", [](TavorinStudio& f) { f.SendConfigStore(5, "/dev/ttyUSB0"); }, "/dev/ttyUSB0",
                    PORT_CLOSED_BY_USER, true,
                    "Store Sensor Configuration: Unable to send command: /dev/ttyUSB0 is not opened.", false},
        RefusalCase{"name_verbatim", [](TavorinStudio& f) { f.SendConfigRestore(5, "/tmp/a%s%n"); }, "/tmp/a%s%n",
                    PORT_CONNECTING, true,
                    "Restore Sensor Configuration: Unable to send command: /tmp/a%s%n is not opened.", false},
        RefusalCase{"library_refusal", [](TavorinStudio& f) { f.SendLoggingStart(5, "/dev/ttyUSB0"); },
                    "/dev/ttyUSB0", PORT_OPEN, false, "Start Flash Logging: Unable to send command to /dev/ttyUSB0.",
                    true},
        RefusalCase{"monitoring_off", [](TavorinStudio& f) { f.SendMonitoringMode(5, "", false); }, "",
                    PORT_NOT_CONNECTED, true, "Enable Monitoring: Unable to send command: no serial port selected.",
                    false},
        RefusalCase{"sent", [](TavorinStudio& f) { f.SendLoggingStop(5, "/dev/ttyUSB0"); }, "/dev/ttyUSB0",
                    PORT_OPEN, true, "", true}),
    [](const testing::TestParamInfo<RefusalCase>& info) { return std::string(info.param.name); });

// The caller gets the reason alone, while the log line has the same reason behind the title
// "Format Flash: ". An empty result means that the command went out and nothing was logged.
TEST_F(Commands, FlashFormatReturnsTheRefusalItWrites)
{
    struct Case {
        PortState state;
        bool libraryResult;
        std::string result;
    };
    for (const Case& given : {Case{PORT_CLOSED_BY_USER, true, "Unable to send command: /dev/ttyUSB0 is not opened."},
                              Case{PORT_OPEN, false, "Unable to send command to /dev/ttyUSB0."},
                              Case{PORT_OPEN, true, ""}}) {
        if (frame == nullptr) {
            Make();
        }
        settings.portStates[kPort] = given.state;
        library->sendResult = given.libraryResult;
        MarkLog();
        EXPECT_EQ(frame->SendLoggingFormat(5, kPort, tavorin::FilesystemFAT32).ToStdString(), given.result);
        EXPECT_EQ(NewLines(),
                  (given.result.empty() ? Lines{} : Lines{{LOGLEVEL_ERROR, "Format Flash: " + given.result}}));
    }
}

TEST_F(Commands, WhatWouldEndARunningTransferOfTheNodeIsRefusedInWords)
{
    struct Case {
        const char* name;
        std::function<void(TavorinStudio&)> operation;
        const char* prefix;  // empty: the command goes out
    };
    // A broadcast to 0xFFFF includes node 5, so its stop is refused as well, and the text names
    // the node with the transfer instead of the broadcast address.
    const Case cases[] = {
        {"logging_stop", [](TavorinStudio& f) { f.SendLoggingStop(5, kP); }, "Stop Flash Logging: "},
        {"format", [](TavorinStudio& f) { f.SendLoggingFormat(5, kP, tavorin::FilesystemFAT32); }, "Format Flash: "},
        {"config_format", [](TavorinStudio& f) { f.SendConfigFormat(5, kP); }, "Format Sensor Configuration: "},
        {"config_store", [](TavorinStudio& f) { f.SendConfigStore(5, kP); }, "Store Sensor Configuration: "},
        {"config_restore", [](TavorinStudio& f) { f.SendConfigRestore(5, kP); }, "Restore Sensor Configuration: "},
        {"broadcast_stop", [](TavorinStudio& f) { f.SendLoggingStop(0xFFFF, kP); }, "Stop Flash Logging: "},
        {"status", [](TavorinStudio& f) { f.SendRequestStatus(5, kP); }, ""},
        {"logging_state", [](TavorinStudio& f) { f.SendLoggingState(5, kP); }, ""},
    };
    Make();
    settings.portStates[kPort] = PORT_OPEN;
    for (const bool upload : {true, false}) {
        // Both maps are emptied so that only one kind of transfer is active in a pass; an upload
        // left from the first pass could otherwise cause the refusals expected of the download.
        library->activeUploads.clear();
        library->activeDownloads.clear();
        (upload ? library->activeUploads : library->activeDownloads)[{L"/dev/ttyUSB0", 5u}] = {L"DATA.BIN"};
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (upload ? " during an upload" : " during a download"));
            MarkLog();
            c.operation(*frame);
            const std::string prefix = c.prefix;
            EXPECT_EQ(NewLines(), (prefix.empty() ? Lines{}
                                                  : Lines{{LOGLEVEL_ERROR, prefix +
                                                                               "Unable to send command: a file "
                                                                               "transfer of Node 5 is running; try "
                                                                               "again when it has ended."}}));
            // The count starts again with each MarkLog: status and logging_state are sent one
            // after the other, and each still expects a single command.
            EXPECT_EQ(library->sentCommands.size(), prefix.empty() ? 1u : 0u);
        }
    }
    // Another node's transfer leaves this one free.
    library->activeUploads.clear();
    // Transfers are looked up by port and node together, so one under node 6 on the same port must
    // not block a stop for node 5.
    library->activeDownloads = {{{L"/dev/ttyUSB0", 6u}, {L"DATA.BIN"}}};
    MarkLog();
    frame->SendLoggingStop(5, kP);
    EXPECT_EQ(NewLines(), Lines{});
    EXPECT_EQ(library->sentCommands.size(), 1u);
}

// ---- What goes on the wire ----

struct WireCase {
    const char* name;
    std::function<void(TavorinStudio&)> operation;
    unsigned group;
    unsigned type;
    std::vector<std::uint8_t> payload;
};

class Wire : public Commands, public testing::WithParamInterface<WireCase> {};

TEST_P(Wire, EachOperationSendsItsCommand)
{
    const WireCase& given = GetParam();
    settings.portStates[kPort] = PORT_OPEN;
    Make();
    MarkLog();
    given.operation(*frame);
    EXPECT_EQ(SentCommands(), (std::vector<Sent>{{kCommandsPort, 5, given.group, given.type, given.payload}}));
    EXPECT_TRUE(NewLines().empty());
}

// The four format cases share group 2 and type 3 and differ in their byte alone: FAT16 gives 0x05,
// the configuration format 0x02, and FAT32 and ZentaloFS both give 0x01, so those two look the
// same on the wire. Switching monitoring on or off is likewise one command with 0x01 or 0x00.
INSTANTIATE_TEST_SUITE_P(
    Operations, Wire,
    testing::Values(
        WireCase{"format_fat16", [](TavorinStudio& f) { f.SendLoggingFormat(5, kP, tavorin::FilesystemFAT16); }, 2,
                 3, {0x05}},
        WireCase{"format_fat32", [](TavorinStudio& f) { f.SendLoggingFormat(5, kP, tavorin::FilesystemFAT32); }, 2,
                 3, {0x01}},
        WireCase{"format_own", [](TavorinStudio& f) { f.SendLoggingFormat(5, kP, tavorin::FilesystemZentaloFS); },
                 2, 3, {0x01}},
        WireCase{"format_config", [](TavorinStudio& f) { f.SendConfigFormat(5, kP); }, 2, 3, {0x02}},
        WireCase{"monitoring_on", [](TavorinStudio& f) { f.SendMonitoringMode(5, kP, true); }, 3, 8, {0x01}},
        WireCase{"monitoring_off", [](TavorinStudio& f) { f.SendMonitoringMode(5, kP, false); }, 3, 8, {0x00}},
        WireCase{"status", [](TavorinStudio& f) { f.SendRequestStatus(5, kP); }, 1, 8, {}},
        WireCase{"store", [](TavorinStudio& f) { f.SendConfigStore(5, kP); }, 1, 4, {}},
        WireCase{"restore", [](TavorinStudio& f) { f.SendConfigRestore(5, kP); }, 1, 5, {}},
        WireCase{"power_down", [](TavorinStudio& f) { f.SendPowerDown(5, kP); }, 1, 9, {}},
        WireCase{"logging_start", [](TavorinStudio& f) { f.SendLoggingStart(5, kP); }, 3, 1, {}},
        WireCase{"logging_stop", [](TavorinStudio& f) { f.SendLoggingStop(5, kP); }, 3, 2, {}},
        WireCase{"logging_state", [](TavorinStudio& f) { f.SendLoggingState(5, kP); }, 3, 4, {}}),
    [](const testing::TestParamInfo<WireCase>& info) { return std::string(info.param.name); });

// Formatting raises a pending store of the same node on the same port to at least 10 seconds: 4
// and 9 become 10, but 12 stays, since a longer wait must not be shortened.
TEST_F(Commands, FlashFormatPushesOnlyThatNodesSoonStoreToTenSeconds)
{
    settings.portStates[kPort] = PORT_OPEN;
    Make();
    struct Case {
        std::uint32_t before;
        std::uint32_t after;
    };
    for (const Case& given : {Case{4, 10}, Case{9, 10}, Case{12, 12}}) {
        // An empty port with 0xFFFFFFFF removes the entries of all ports and nodes, so each pass
        // starts with an empty list and the three additions land at positions 0, 1 and 2.
        frame->ClearStoreConfigCountdown("", 0xFFFFFFFF);
        frame->AddStoreConfigCountdown(kPort, 3, given.before, false);
        frame->AddStoreConfigCountdown("/dev/ttyUSB1", 3, 4, false);
        frame->AddStoreConfigCountdown(kPort, 4, 4, false);
        frame->SendLoggingFormat(3, kPort, tavorin::FilesystemFAT32);
        const auto& pending = frame->GetStoreConfigCountdowns();
        ASSERT_EQ(pending.size(), 3u);
        EXPECT_EQ(pending[0].seconds, given.after) << given.before;
        EXPECT_EQ(pending[1].seconds, 4u) << "another connection's node 3";
        EXPECT_EQ(pending[2].seconds, 4u) << "node 4";
    }
}

// ---- The node clock ----

class Clock : public Commands {
protected:
    void SetUp() override
    {
        Commands::SetUp();
        settings.portStates[kPort] = PORT_OPEN;
        settings.syncRTCthreshold = 5;
        clock->SetSeconds(kNow);
    }
    // 1700000000 is 0x6553F100, and the expected payloads hold the time with the highest byte
    // first: 0x65, 0x53, 0xF1, 0x00.
    static constexpr std::int64_t kNow = 1700000000;
};

// The difference counts in both directions and the limit itself is included. With a threshold of
// 5, a clock 4 s behind is left alone, while one 5 s behind or ahead is set. A threshold of 0
// switches the correction off, even at a difference of 1000 s.
TEST_F(Clock, ANodeClockOffByTheThresholdOrMoreIsSet)
{
    struct Case {
        std::uint32_t threshold;
        std::int64_t nodeClock;
        bool set;
    };
    for (const Case& given : {Case{5, kNow - 4, false}, Case{5, kNow - 5, true}, Case{5, kNow + 5, true},
                              Case{0, kNow - 1000, false}}) {
        settings.syncRTCthreshold = given.threshold;
        // A fresh window: the 3 s spacing holds over all nodes.
        if (frame != nullptr) {
            // wxWidgets defers the deletion of a top-level window after Destroy, so Pump gives it
            // the chance to finish before Make creates the next one.
            frame->Destroy();
            Pump();
        }
        Make();
        MarkLog();
        frame->SyncRTC(kPort, 5, given.nodeClock);
        const std::vector<Sent> expected =
            given.set ? std::vector<Sent>{{kCommandsPort, 5, 1, tavorin::ServiceSetRTC, {0x65, 0x53, 0xF1, 0x00}}}
                      : std::vector<Sent>{};
        EXPECT_EQ(SentCommands(), expected) << given.nodeClock;
    }
}

// The window remembers the last set as a whole, not per node. After the set at kNow, node 6 is
// passed over at +1 s and +2 s although its clock is more than 10 s off, and node 7 is set at +3
// s. A skipped attempt does not restart the spacing, or the one at +2 s would hold back the one at
// +3 s.
TEST_F(Clock, AutomaticSetsAreMoreThanTwoSecondsApartOverAllNodes)
{
    Make();
    MarkLog();
    frame->SyncRTC(kPort, 5, kNow - 10);
    clock->SetSeconds(kNow + 1);
    frame->SyncRTC(kPort, 6, kNow - 10);
    clock->SetSeconds(kNow + 2);
    frame->SyncRTC(kPort, 6, kNow - 10);
    clock->SetSeconds(kNow + 3);
    frame->SyncRTC(kPort, 7, kNow - 10);
    const std::vector<Sent> sent = SentCommands();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].node, 5u);
    EXPECT_EQ(sent[1].node, 7u);
    EXPECT_EQ(sent[1].payload, (std::vector<std::uint8_t>{0x65, 0x53, 0xF1, 0x03})) << "the computer's time";
}

// The buttons address 0xFFFF, not a single node. The time of the query is kept only if the send
// succeeds: it is still 0 after the attempt with no port selected and still kNow after the one the
// library turns down.
TEST_F(Clock, TheButtonsSetEveryNodeAndMarkTheQuery)
{
    Make();
    tavorin::test::LogCapture log(1);
    wxCommandEvent none;
    frame->OnRTCget(none);
    EXPECT_EQ(log.Texts(),
              std::vector<std::string>{"OnRTCget: output=Unable to send command: no serial port selected."});
    EXPECT_EQ(frame->GetRTCRequestTime(), 0);

    Select(kPort);
    MarkLog();
    frame->OnRTCset(none);
    frame->OnRTCget(none);
    EXPECT_EQ(SentCommands(), (std::vector<Sent>{{kCommandsPort, 0xFFFF, 1, tavorin::ServiceSetRTC, {0x65, 0x53, 0xF1, 0x00}},
                                                 {kCommandsPort, 0xFFFF, 1, tavorin::ServiceGetRTC, {}}}));
    EXPECT_EQ(frame->GetRTCRequestTime(), kNow);

    // The clock moves on by 60 s so that a query time overwritten by the failed send would differ
    // from kNow.
    clock->SetSeconds(kNow + 60);
    library->sendResult = false;
    frame->OnRTCget(none);
    EXPECT_EQ(frame->GetRTCRequestTime(), kNow) << "a failed query leaves it";
}

// ---- Output ports ----

TEST_F(Commands, AnOutputIsForcedThroughTheIODialogOnAnOpenPort)
{
    // The port is checked before the dialog is touched: on a closed port the reason is logged
    // without a title, and the dialog does not exist afterwards. Asking for it with false does not
    // create it.
    Make();
    Select(kPort, PORT_CLOSED_BY_USER);
    MarkLog();
    frame->SendIOTriggerCommand(true, 5, 0);
    EXPECT_EQ(NewLines(), (Lines{{LOGLEVEL_ERROR, "Unable to send command: /dev/ttyUSB0 is not opened."}}));
    EXPECT_EQ(frame->GetIOConfigDialog(false), nullptr);

    settings.portStates[kPort] = PORT_OPEN;
    MarkLog();
    frame->SendIOTriggerCommand(true, 5, 0);
    EXPECT_EQ(Calls({"IOConfigDialog::SendIOTriggerForceCommand", "IOConfigDialog::UpdateIOToggleButton"}),
              (std::vector<std::string>{"IOConfigDialog::SendIOTriggerForceCommand(" + kCommandsPort + ", 5, 0, true)",
                                        "IOConfigDialog::UpdateIOToggleButton(true, true)"}));
}

TEST_F(Commands, OutputHighForcesTheCheckedEntries)
{
    Make();
    Select(kPort);
    // Outputs are numbered from 0 and their entries start out checked, so unchecking position 1
    // leaves 0 and 2 to be forced, one call each in menu order.
    frame->UpdateIOToolbarMenu(5, {0, 1, 2});
    wxMenu* high = frame->GetDropDownMenu(TavorinStudio::DropDown::OutputHigh);
    ASSERT_EQ(high->GetMenuItemCount(), 3u);
    high->FindItemByPosition(1)->Check(false);
    MarkLog();
    wxCommandEvent none;
    frame->OnSetIOHigh(none);
    EXPECT_EQ(Calls({"IOConfigDialog::SendIOTriggerForceCommand"}),
              (std::vector<std::string>{"IOConfigDialog::SendIOTriggerForceCommand(" + kCommandsPort + ", 5, 0, true)",
                                        "IOConfigDialog::SendIOTriggerForceCommand(" + kCommandsPort + ", 5, 2, true)"}));

    for (size_t position = 0; position < high->GetMenuItemCount(); ++position) {
        high->FindItemByPosition(position)->Check(false);
    }
    MarkLog();
    frame->OnSetIOHigh(none);
    EXPECT_TRUE(Calls({"IOConfigDialog::SendIOTriggerForceCommand"}).empty());
    // No MarkLog is needed before this call, because OnSetIOHigh forced nothing; the three calls
    // counted next all come from the low menu, one for each output.
    frame->OnSetIOLow(none);
    EXPECT_EQ(Calls({"IOConfigDialog::SendIOTriggerForceCommand"}).size(), 3u) << "the low menu keeps its marks";
}

// ---- Logging tools ----

TEST_F(Commands, RecordTogglesFileLoggingOfAnOpenPort)
{
    Make();
    Select(kPort, PORT_CLOSED_BY_USER);
    MarkLog();
    wxCommandEvent none;
    frame->OnButtonToggleLogging(none);
    EXPECT_TRUE(Calls({"LoggingDialog::SetLogging"}).empty()) << "a port not open";

    settings.portStates[kPort] = PORT_OPEN;
    // Even when the library turns the logging update down, the click has to make the request with
    // true first and then call ShowTab(0) on the logging dialog.
    library->loggingUpdateResult = false;
    MarkLog();
    frame->OnButtonToggleLogging(none);
    EXPECT_EQ(Calls({"LoggingDialog::SetLogging", "LoggingDialog::ShowTab"}),
              (std::vector<std::string>{"LoggingDialog::SetLogging(" + kCommandsPort + ", true, 0)", "LoggingDialog::ShowTab(0)"}));
}

TEST_F(Commands, PauseOfAReplayGoesToTheReplayDialog)
{
    Make();
    // The kind of selection decides where Pause goes: for log:x the replay dialog's start handler
    // runs, for a serial port it does not. The tool buttons are refreshed in both cases.
    Select("log:x");
    MarkLog();
    wxCommandEvent none;
    frame->OnButtonPauseLogging(none);
    EXPECT_EQ(Calls({"ReplayDialog::OnButtonStart", "TavorinStudio::UpdateToggleButtons"}),
              (std::vector<std::string>{"ReplayDialog::OnButtonStart()", "TavorinStudio::UpdateToggleButtons()"}));

    Select(kPort);
    MarkLog();
    frame->OnButtonPauseLogging(none);
    EXPECT_EQ(Calls({"ReplayDialog::OnButtonStart", "TavorinStudio::UpdateToggleButtons"}),
              (std::vector<std::string>{"TavorinStudio::UpdateToggleButtons()"}));
}

// ---- Confirmation menu items ----

TEST_F(Commands, ConfirmationItemsSetThePendingActionAndShowTheDialog)
{
    Make();
    using Handler = std::function<void(TavorinStudio&, wxCommandEvent&)>;
    const std::vector<std::pair<Handler, NodeConfirmType>> items{
        {[](TavorinStudio& f, wxCommandEvent& e) { f.OnConfigFormat(e); }, NODE_CONFIRM_FORMAT},
        {[](TavorinStudio& f, wxCommandEvent& e) { f.OnConfigStore(e); }, NODE_CONFIRM_STORE},
        {[](TavorinStudio& f, wxCommandEvent& e) { f.OnConfigRestore(e); }, NODE_CONFIRM_RESTORE},
        {[](TavorinStudio& f, wxCommandEvent& e) { f.OnStatusRequest(e); }, NODE_CONFIRM_STATUS},
        {[](TavorinStudio& f, wxCommandEvent& e) { f.OnPowerDownRequest(e); }, NODE_CONFIRM_POWER_DOWN},
        {[](TavorinStudio& f, wxCommandEvent& e) { f.OnEnableMonitoringRequest(e); }, NODE_CONFIRM_MONITORING_ON},
        {[](TavorinStudio& f, wxCommandEvent& e) { f.OnDisableMonitoringRequest(e); }, NODE_CONFIRM_MONITORING_OFF}};
    for (const auto& [handler, action] : items) {
        MarkLog();
        wxCommandEvent none;
        handler(*frame, none);
        const std::string number = std::to_string(static_cast<unsigned>(action));
        // The action is set before the dialog is shown, so it does not appear with the action of
        // the item chosen before.
        EXPECT_EQ(Calls({"NodeConfirm::", "TavorinStudio::ShowOnTop"}),
                  (std::vector<std::string>{"NodeConfirm::SetConfirmAction(" + number + ")",
                                            "TavorinStudio::ShowOnTop(NodeConfirm)"}));
        const std::shared_ptr<NodeConfirm>& confirm = frame->GetNodeConfirmDialog(false);
        ASSERT_NE(confirm, nullptr);
        EXPECT_EQ(confirm->GetConfirmAction(), action);
        EXPECT_TRUE(confirm->IsShown());
        // Hidden again so that IsShown in the next pass depends on that pass's handler and not on
        // a dialog still open.
        confirm->Hide();
    }
}

}  // namespace
}  // namespace studio::test
