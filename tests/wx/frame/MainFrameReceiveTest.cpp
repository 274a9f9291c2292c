// What nodes send back, as the main window hands it out: configurations and
// service responses to their dialogs, command responses and events to the
// log pane or to the dialog of their group, each recipient in a deferred
// call of its own and in a fixed order.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <typeinfo>

#include "wx/support/NodeCommandsFixture.h"
#include "data/ServiceResponseEcho.h"
#include "data/ServiceResponseGetSerialNr.h"
#include "data/ServiceResponseGetVersion.h"
#include "data/ServiceResponseLists.h"
#include "data/TavorinConfig.h"
#include "data/config/RadioConfig.h"
#include "data/command/FlashCommands.h"
#include "data/command/GccCommands.h"
#include "data/command/IOConfigCommands.h"
#include "data/command/LoggingCommands.h"
#include "data/command/RemoteIOCommands.h"
#include "data/command/SchedulerCommands.h"
#include "data/command/ServiceCommands.h"
#include "dll/StreamListener.h"
#include "support/LogCapture.h"
#include "teds/LocalZone.h"
#include "wx/app/GuiListener.h"
#include "wx/devices/IOConfigDialog.h"
#include "wx/app/StudioStart.h"
#include "wx/controls/LegendListCtrl.h"

namespace studio::test {
namespace {

// Journal entries are compared as std::string, so this must spell the same port that kPort names.
// The tests send with kPort and build their expected texts from this one.
const std::string kReceivePort = "/dev/ttyUSB0";

using Envelope = std::shared_ptr<tavorin::TavorinCommands>;

// The message type is deduced, so the pointer reaches the envelope's constructor with the static
// type the caller holds. Callers that hold a base pointer, as the IO and GCC tests do, therefore
// wrap it as that base.
template <class Message>
Envelope Wrap(std::shared_ptr<Message> message)
{
    return std::make_shared<tavorin::TavorinCommands>(message);
}

// The type cannot be deduced from a bool and has to be named at the call. It must be default
// constructible and have a result field, which is the one thing these answers differ in here.
template <class Acknowledge>
Envelope Acknowledged(bool result)
{
    auto message = std::make_shared<Acknowledge>();
    message->result = result;
    return Wrap(message);
}

// A message made of its payload bytes, as the library makes received ones.
template <class Message>
std::shared_ptr<Message> FromBytes(const std::vector<std::uint8_t>& payload)
{
    return std::make_shared<Message>(payload.data(), static_cast<std::uint32_t>(payload.size()));
}
// Port messages: the sub-header, then the fields.
const std::vector<std::uint8_t> kOutputEventBytes{0, 4, 1};
// As long as the event the IO table below builds for the same class, eleven bytes. The mode,
// message and port ids are written into the object afterwards, so a test does not depend on what
// the constructor makes of the sub-header.
const std::vector<std::uint8_t> kInputEventBytes{0, 3, 1, 0, 0, 0, 0, 0, 0, 0, 0};

// ToString gives wide text while journal and log expectations are std::string, so the text goes
// through wxString. Expected texts are made from the very envelope that was sent, which keeps the
// tests independent of how a message words itself.
std::string Text(const Envelope& envelope) { return wxString(envelope->ToString()).ToStdString(); }

// A message of a group or type no command class of ours stands for.
class StrangeCommand final : public tavorin::TavorinCommand {
public:
    // Group and type are free parameters, so one class can stand for group 0, group 8 or an
    // unexpected type in a known group.
    StrangeCommand(unsigned group, std::uint8_t type) : group_(group), type_(type) {}
    unsigned GetGroup() const override { return group_; }
    std::uint8_t GetType() const override { return type_; }
    bool IsResponse() const override { return true; }
    // Leaves the vector as it is, so the message has no payload; the dispatch tests need its
    // group, type and text.
    void GetBytes(std::vector<std::uint8_t>&) const override {}
    std::wstring ToString() const override { return L"StrangeCommand"; }

private:
    unsigned group_;
    std::uint8_t type_;
};

// Shared base of the receiving tests. It adds a single way to deliver a command, so that the check
// for deferred delivery is made on each message sent through it.
class Received : public NodeCommandsTest {
protected:
    // Sets the mark first, so that a later NewLines or Calls sees the effects of this message and
    // not those of building the frame or of an earlier message. Node 5 is the default because the
    // expected texts spell out that number.
    void ReceiveAt(const wxString& port, const Envelope& envelope, unsigned node = 5)
    {
        MarkLog();
        frame->ReceivedCommand(port, node, envelope);
        // Recipients write to the journal when they are called. An entry at this point would mean
        // that one was called directly from the handler instead of from a queued call.
        EXPECT_TRUE(JournalEntries().empty()) << "the handler only queues";
    }
};

// ---- Configurations and service responses ----

struct ConfigCase {
    // Passed to Make as it is; together with the setting it decides whether the TOF entry is
    // marked absent.
    int mode;
    bool tofSetting;
    // The TOF entry is expected in either case; this only decides whether its text ends in "
    // absent".
    bool tofAbsent;
};

class ReceivedConfiguration : public Received, public testing::WithParamInterface<ConfigCase> {};

TEST_P(ReceivedConfiguration, ReachesTheDialogsThenTheIntervalMapInOrder)
{
    const ConfigCase& given = GetParam();
    // Has to be in place before Make, so that the frame is built with the setting under test.
    settings.enableTofDialog = given.tofSetting;
    Make(given.mode);
    auto config = std::make_shared<tavorin::TavorinConfig>();
    config->AddConfig(std::make_shared<tavorin::RadioConfig>());
    MarkLog();
    frame->ReceivedConfig(kPort, 7, config);
    EXPECT_TRUE(JournalEntries().empty()) << "the handler only queues";
    Pump();
    const std::string configText = wxString(config->ToString()).ToStdString();
    // The order of this list is part of the test: vectors are compared element by element, so a
    // swapped, missing or repeated call fails. The interval map comes last, after the three
    // dialogs.
    const std::vector<std::string> expected{
        "SensorConfigDialog::OnConfigUpdate(" + kReceivePort + ", 7, " + configText + ")",
        "LoggingDialog::OnConfigUpdate(" + kReceivePort + ", 7)",
        "TOFDialog::OnConfigUpdate(" + kReceivePort + ", 7)" + (given.tofAbsent ? " absent" : ""),
        "TavorinStudio::UpdateSecBetweenSamplesMap(" + kReceivePort + ", 7)"};
    // Calls picks the journal entries that begin with one of these names. Anything else written to
    // the journal does not disturb the comparison.
    const std::vector<std::string> recipients{"SensorConfigDialog::OnConfigUpdate", "LoggingDialog::OnConfigUpdate",
                                              "TOFDialog::OnConfigUpdate",
                                              "TavorinStudio::UpdateSecBetweenSamplesMap"};
    EXPECT_EQ(Calls(recipients), expected);

    // A new mark is needed, or the four entries of the first configuration would still be found
    // and the check for no calls would fail.
    MarkLog();
    frame->ReceivedConfig(kPort, 7, nullptr);
    Pump();
    EXPECT_TRUE(Calls(recipients).empty()) << "an empty configuration reaches nobody";
}

// In mode 0 the setting decides: off gives an absent TOF dialog, on gives a present one. In mode 2
// the dialog is present although the setting is off.
INSTANTIATE_TEST_SUITE_P(Modes, ReceivedConfiguration,
                         testing::Values(ConfigCase{0, false, true}, ConfigCase{0, true, false},
                                         ConfigCase{2, false, false}));

// The response is given as a factory and not as an object, so it is built inside the running test
// and not while the parameter tables are set up during static initialisation.
struct ResponseCase {
    const char* name;
    std::function<std::shared_ptr<tavorin::ServiceResponse>()> make;
    // True for the answers that change what is known of the device. They are expected to cause an
    // AddDeviceInfo call ahead of the dialogs.
    bool identity;
};

class ReceivedServiceResponse : public Received, public testing::WithParamInterface<ResponseCase> {};

TEST_P(ReceivedServiceResponse, RefreshesTheIdentityOfVersionAndSerialThenReachesThreeDialogs)
{
    Make(2);
    const std::shared_ptr<tavorin::ServiceResponse> response = GetParam().make();
    MarkLog();
    frame->ReceivedServiceResponse(kPort, 5, response);
    EXPECT_TRUE(JournalEntries().empty());
    Pump();
    const std::string text = wxString(response->ToString()).ToStdString();
    std::vector<std::string> expected;
    if (GetParam().identity) {
        expected.push_back("TavorinStudio::AddDeviceInfo(" + kReceivePort + ", 5)");
    }
    // The sequence of names is the expected order of calls. For the version answer the full list
    // has four entries, the device info and then these three; for the echo it has three.
    for (const char* dialog : {"ServiceDialog", "FirmwareDialog", "SensorConfigDialog"}) {
        expected.push_back(std::string(dialog) + "::OnServiceResponse(" + kReceivePort + ", 5, " + text + ")");
    }
    // AddDeviceInfo is among the names asked for in each case, so an echo or statistics answer
    // that refreshed the identity would show up as an extra entry and fail.
    EXPECT_EQ(Calls({"TavorinStudio::AddDeviceInfo", "ServiceDialog::OnServiceResponse",
                     "FirmwareDialog::OnServiceResponse", "SensorConfigDialog::OnServiceResponse"}),
              expected);
}

// C++ has no array of length zero, so one byte is kept to give the constructors a valid pointer.
// It is passed along with zeros and its value does not matter.
const unsigned char kNoBytes[1] = {0};

INSTANTIATE_TEST_SUITE_P(
    Kinds, ReceivedServiceResponse,
    testing::Values(ResponseCase{"version",
                                 [] {
                                     return std::make_shared<tavorin::ServiceResponseGetVersion>(
                                         tavorin::ServiceHardwareTypeID(11), tavorin::ServiceRevisionTypeID(1));
                                 },
                                 true},
                    ResponseCase{"serial", [] { return std::make_shared<tavorin::ServiceResponseGetSerialNr>(); },
                                 true},
                    ResponseCase{"echo",
                                 [] { return std::make_shared<tavorin::ServiceResponseEcho>(kNoBytes, 0, 0); },
                                 false},
                    ResponseCase{"process_statistics",
                                 [] {
                                     return std::make_shared<tavorin::ServiceResponseGetProcessStats>(kNoBytes, 0, 0);
                                 },
                                 false}),
    [](const testing::TestParamInfo<ResponseCase>& info) { return std::string(info.param.name); });

// ---- Service group ----

struct ClockCase {
    // Added to 36001, which the test takes as the second of the query, so 4 puts the answer at
    // 36005.
    int secondsAfterQuery;
    // Concerns the line in the log pane only; the synchronising call is expected whether this is
    // true or false.
    bool written;
};

class ClockAnswer : public Received, public testing::WithParamInterface<ClockCase> {};

TEST_P(ClockAnswer, IsWrittenWithinFourSecondsOfTheQueryAndAlwaysSynchronises)
{
    // The line shows the timestamp as local time as well. Fixing the zone to UTC makes 1700000000
    // read 2023-11-14 22:13:20 on any machine; it has to be in force before the answer is handled.
    const tavorin::test::LocalZone utc("UTC0");
    Make();
    Select(kPort);
    wxCommandEvent none;
    // This is the query that opens the window. Without it the answer is not written at all, as the
    // test after this one shows.
    frame->OnRTCget(none);
    clock->SetSeconds(36001 + GetParam().secondsAfterQuery);
    auto answer = std::make_shared<tavorin::ServiceGetRTCResponse>();
    answer->timestamp = 1700000000;
    ReceiveAt(kPort, Wrap(answer));
    const Lines expected = GetParam().written
                               ? Lines{{LOGLEVEL_INFO, "Node 5, received RTC timestamp: 1700000000 (2023-11-14 22:13:20)"}}
                               : Lines{};
    EXPECT_EQ(NewLines(), expected);
    // Outside the condition on purpose: a late answer is left out of the log pane but still
    // reaches SyncRTC with the node's timestamp.
    EXPECT_EQ(Calls({"TavorinStudio::SyncRTC"}),
              std::vector<std::string>{"TavorinStudio::SyncRTC(" + kReceivePort + ", 5, 1700000000)"});
}

// The cases sit on both sides of the limit: 3 and 4 seconds still write the line, 5 seconds no
// longer does.
INSTANTIATE_TEST_SUITE_P(Windows, ClockAnswer,
                         testing::Values(ClockCase{3, true}, ClockCase{4, true}, ClockCase{5, false}));

// OnRTCget is never called here, so no window is open. Only the missing line is checked, not the
// synchronising.
TEST_F(Received, ClockAnswerWithoutAQueryIsNotWritten)
{
    Make();
    auto answer = std::make_shared<tavorin::ServiceGetRTCResponse>();
    answer->timestamp = 1700000000;
    ReceiveAt(kPort, Wrap(answer));
    EXPECT_TRUE(NewLines().empty());
}

struct OutcomeCase {
    const char* name;
    std::function<Envelope()> make;
    // Asks for the IO dialog before the message arrives. Only the case with this flag expects an
    // IOConfigDialog entry.
    bool ioDialog;
    Lines lines;
    // Journal entries in the order they must appear; an empty list means that none of the three
    // watched methods may be called.
    std::vector<std::string> calls;
};

class ServiceOutcome : public Received, public testing::WithParamInterface<OutcomeCase> {};

TEST_P(ServiceOutcome, WritesItsLineThenTellsTheDialogs)
{
    const OutcomeCase& given = GetParam();
    Make();
    if (given.ioDialog) {
        // An assertion and not an expectation: without the dialog the second journal entry could
        // not appear, and the failure would point at the wrong place.
        ASSERT_NE(frame->GetIOConfigDialog(true), nullptr);
    }
    ReceiveAt(kPort, given.make());
    EXPECT_EQ(NewLines(), given.lines);
    EXPECT_EQ(Calls({"SensorConfigDialog::OnStoreConfigResponse", "IOConfigDialog::OnStoreConfigResponse",
                     "SensorConfigDialog::OnButtonGetAll"}),
              given.calls);
}

// A store result is passed on to the dialogs with its flag, whether true or false. A restore asks
// for the whole configuration again after success and after failure alike. The power-down answers
// write a line at information level in both cases and call none of the watched dialog methods.
INSTANTIATE_TEST_SUITE_P(
    Results, ServiceOutcome,
    testing::Values(
        OutcomeCase{"stored",
                    [] { return Acknowledged<tavorin::ServiceStoreConfigResponse>(true); },
                    false,
                    {{LOGLEVEL_OK, "Node 5: Sensor configuration stored permanently."}},
                    {"SensorConfigDialog::OnStoreConfigResponse(" + kReceivePort + ", 5, true)"}},
        OutcomeCase{"store_refused_with_io_dialog",
                    [] { return Acknowledged<tavorin::ServiceStoreConfigResponse>(false); },
                    true,
                    {{LOGLEVEL_ERROR, "Node 5: Unable to store sensor configuration permanently."}},
                    {"SensorConfigDialog::OnStoreConfigResponse(" + kReceivePort + ", 5, false)",
                     "IOConfigDialog::OnStoreConfigResponse(" + kReceivePort + ", 5, false)"}},
        OutcomeCase{"restored",
                    [] { return Acknowledged<tavorin::ServiceRestoreConfigResponse>(true); },
                    false,
                    {{LOGLEVEL_OK, "Node 5: Sensor configuration restored."}},
                    {"SensorConfigDialog::OnButtonGetAll(5)"}},
        OutcomeCase{"restore_failed_still_asks_for_all",
                    [] { return Acknowledged<tavorin::ServiceRestoreConfigResponse>(false); },
                    false,
                    {{LOGLEVEL_ERROR, "Node 5: Unable to restore sensor configuration."}},
                    {"SensorConfigDialog::OnButtonGetAll(5)"}},
        OutcomeCase{"powering_down",
                    [] { return Acknowledged<tavorin::ServicePowerDownResponse>(true); },
                    false,
                    {{LOGLEVEL_INFO, "Node 5 powering down..."}},
                    {}},
        OutcomeCase{"power_down_failed",
                    [] { return Acknowledged<tavorin::ServicePowerDownResponse>(false); },
                    false,
                    {{LOGLEVEL_INFO, "Node 5 powering down failed."}},
                    {}}),
    [](const testing::TestParamInfo<OutcomeCase>& info) { return std::string(info.param.name); });

struct StatusCase {
    // Passed to the constructor beside the payload, because one response class serves both status
    // types and the bytes alone do not tell them apart.
    tavorin::ServiceCommands type;
    std::vector<std::uint8_t> payload;
    std::string sample;  // empty: nothing queued
};

class StatusAnswer : public Received, public testing::WithParamInterface<StatusCase> {};

TEST_P(StatusAnswer, AValidOneBecomesAStatusSample)
{
    const StatusCase& given = GetParam();
    Make();
    // The envelope is built from raw payload bytes, so the test covers the way from the bytes to
    // the key and value pairs of the sample.
    ReceiveAt(kPort, Wrap(std::make_shared<tavorin::ServiceStatusResponse>(
                         given.payload.data(), static_cast<std::uint32_t>(given.payload.size()), given.type)));
    Pump();
    const std::vector<std::string> expected =
        given.sample.empty() ? std::vector<std::string>{}
                             : std::vector<std::string>{"TavorinStudio::AddStatusSample(" + kReceivePort + ", 5, " +
                                                        given.sample + ")"};
    EXPECT_EQ(Calls({"TavorinStudio::AddStatusSample"}), expected);
}

// In the V2 rows 0x00 0xC8 becomes 0=200 and 0x20 0x19 becomes 2=25, while the other type gives
// its three bytes the keys 0, 2 and 4. A zero for key 0 means that no sample is queued, even with
// a good second value. A zero elsewhere is allowed, as 4=0 in the third row shows.
INSTANTIATE_TEST_SUITE_P(
    Answers, StatusAnswer,
    testing::Values(StatusCase{tavorin::ServiceStatusV2, {0x00, 0xC8, 0x20, 0x19}, "0=200 2=25"},
                    StatusCase{tavorin::ServiceStatusV2, {0x00, 0x00, 0x20, 0x19}, ""},
                    StatusCase{tavorin::ServiceStatus, {200, 25, 0}, "0=200 2=25 4=0"},
                    StatusCase{tavorin::ServiceStatus, {0, 25, 0}, ""}));

struct DispatchCase {
    const char* name;
    std::function<Envelope()> make;
    // Handed to Make. The flash and TEDS rows use 0, the others 2.
    int mode;
    std::vector<std::string> recipients;  // classes, in order; the envelope is the argument
    std::string diagnostic;               // a line's beginning; empty: none
};

class Dispatch : public Received, public testing::WithParamInterface<DispatchCase> {};

TEST_P(Dispatch, GoesToTheDialogOfItsGroupOrToTheDiagnosticLog)
{
    const DispatchCase& given = GetParam();
    Make(given.mode);
    // Kept in a variable because its text is needed again afterwards, for the expected dialog
    // calls and for the diagnostic line.
    const Envelope envelope = given.make();
    // Opened before the message is delivered, so that a line logged directly in the handler is
    // caught as well as one from a queued call.
    tavorin::test::LogCapture log(1);
    ReceiveAt(kPort, envelope);
    Pump();
    std::vector<std::string> expected;
    for (const std::string& recipient : given.recipients) {
        expected.push_back(recipient + "::OnCommandUpdate(" + kReceivePort + ", 5, " + Text(envelope) + ")");
    }
    // The three possible recipients are watched together, so a message that also reached a dialog
    // outside its row would fail the test. The order counts too: the operating mode answers go to
    // TEDSHandler before SchedulerDialog.
    EXPECT_EQ(Calls({"SchedulerDialog::OnCommandUpdate", "TEDSHandler::OnCommandUpdate",
                     "DownloadDialog::OnCommandUpdate"}),
              expected);
    const std::vector<std::string> texts = log.Texts();
    if (given.diagnostic.empty()) {
        // The streamed part of a gtest check is evaluated only when the check fails. front() is
        // therefore called only on a list that has at least one entry.
        EXPECT_TRUE(texts.empty()) << texts.front();
    } else {
        // Exactly one line is allowed, made of the prefix and the message's own text.
        EXPECT_EQ(texts, std::vector<std::string>{given.diagnostic + Text(envelope)});
    }
    // Holds for dispatched and for unhandled messages: neither kind writes to the log pane in
    // these rows.
    EXPECT_TRUE(NewLines().empty());
}

Envelope Strange(unsigned group, std::uint8_t type) { return Wrap(std::make_shared<StrangeCommand>(group, type)); }

// Gives a factory for messages that are default constructible. Those that are built from a
// payload, such as the operating mode answers, use FromBytes in a lambda instead.
template <class Message>
std::function<Envelope()> Plain()
{
    return [] { return Wrap(std::make_shared<Message>()); };
}

// The prefix of the diagnostic tells how far a message got. An unexpected service answer gives
// "Unhandled CommandService=", type 1 in group 5 gives "Unhandled CommandIOConfig=", and groups 0,
// 4 and 8 give the plain "Unhandled Command=". A row has either recipients or a diagnostic, never
// both.
INSTANTIATE_TEST_SUITE_P(
    Groups, Dispatch,
    testing::Values(
        DispatchCase{"reboot", Plain<tavorin::ServiceRebootResponse>(), 2, {"SchedulerDialog"}, ""},
        DispatchCase{"mode_levels",
                     [] { return Wrap(FromBytes<tavorin::ServiceGetOperatingModeLevelsResponse>({0})); }, 2,
                     {"SchedulerDialog"}, ""},
        DispatchCase{"time_zone", Plain<tavorin::ServiceSetTimeZoneResponse>(), 2, {"SchedulerDialog"}, ""},
        DispatchCase{"wake_on_radio", Plain<tavorin::ServiceWakeOnRadioResponse>(), 2, {"SchedulerDialog"}, ""},
        DispatchCase{"set_mode", Plain<tavorin::ServiceSetOperatingModeResponse>(), 2,
                     {"TEDSHandler", "SchedulerDialog"}, ""},
        DispatchCase{"get_mode", [] { return Wrap(FromBytes<tavorin::ServiceGetOperatingModeResponse>({0})); }, 2,
                     {"TEDSHandler", "SchedulerDialog"}, ""},
        DispatchCase{"set_clock", Plain<tavorin::ServiceSetRTCResponse>(), 2, {}, "Unhandled CommandService="},
        DispatchCase{"uptime", Plain<tavorin::ServiceGetUptimeResponse>(), 2, {}, "Unhandled CommandService="},
        DispatchCase{"event", Plain<tavorin::ServiceSendEventResponse>(), 2, {}, "Unhandled CommandService="},
        DispatchCase{"radio", Plain<tavorin::ServiceRadioResponse>(), 2, {}, "Unhandled CommandService="},
        DispatchCase{"flash", Plain<tavorin::FlashFormatResponse>(), 0, {"DownloadDialog"}, ""},
        DispatchCase{"scheduler", Plain<tavorin::SchedulerTimedEventClearResponse>(), 2, {"SchedulerDialog"}, ""},
        DispatchCase{"group_0", [] { return Strange(0, 1); }, 2, {}, "Unhandled Command="},
        DispatchCase{"remote_io", [] { return Strange(4, 1); }, 2, {}, "Unhandled Command="},
        DispatchCase{"group_8", [] { return Strange(8, 0); }, 2, {}, "Unhandled Command="},
        DispatchCase{"io_common", [] { return Strange(5, 1); }, 2, {}, "Unhandled CommandIOConfig="},
        DispatchCase{"teds",
                     [] { return Wrap(std::make_shared<tavorin::GCCCommandVyraTEDSReadRequest>(1)); },
                     0,
                     {"TEDSHandler"},
                     ""}),
    [](const testing::TestParamInfo<DispatchCase>& info) { return std::string(info.param.name); });

// The counterpart of the TEDS row above: GCC commands that are not for the TEDS handler end as a
// line in the log pane.
TEST_F(Received, AnotherGccCommandIsWrittenWithItsTextForm)
{
    Make();
    const std::vector<std::shared_ptr<tavorin::GCCCommandVyra>> others{
        std::make_shared<tavorin::GCCCommandVyraGPIOGetRequest>(1),
        std::make_shared<tavorin::GCCCommandVyraUserCalibrationGetCurrentRequest>(1)};
    for (const auto& command : others) {
        ReceiveAt(kPort, Wrap(command));
        EXPECT_EQ(NewLines(), (Lines{{LOGLEVEL_INFO, "Node 5: " + wxString(command->ToString()).ToStdString()}}));
        // The name stops after the colons, so a call of any TEDSHandler method would be found, not
        // just OnCommandUpdate.
        EXPECT_TRUE(Calls({"TEDSHandler::"}).empty());
    }
}

// ---- IO ports ----

struct IOCase {
    tavorin::IOModeID mode;
    // A bare number, cast to the id type in the test, because each row pairs it with a mode: 0 is
    // the answer to a forced output under TriggerOutput, but a read answer under Input.
    unsigned message;
    // Counted from zero, while the lines count ports from one: id 1 is written as "Port 2".
    std::uint8_t ioID;
    std::function<std::shared_ptr<tavorin::IOConfigSpecificCommand>()> make;
    std::string line;  // empty: none
    // True when a message is expected in the diagnostic log. It is separate from the line because
    // a message may leave neither, as the TriggerInput row does.
    bool diagnostic;
};

class IOAnswer : public Received, public testing::WithParamInterface<IOCase> {};

TEST_P(IOAnswer, WritesTheLineOfItsModeAndMessage)
{
    const IOCase& given = GetParam();
    Make();
    const std::shared_ptr<tavorin::IOConfigSpecificCommand> command = given.make();
    // The factories build from zeroed bytes, so port, mode and message id are set here, after
    // construction. Set earlier, they would have to be encoded in the payload of each row.
    command->ioID = given.ioID;
    command->modeID = given.mode;
    command->messageID = static_cast<tavorin::IOMessageID>(given.message);
    const Envelope envelope = Wrap(command);
    tavorin::test::LogCapture log(1);
    ReceiveAt(kPort, envelope);
    EXPECT_EQ(NewLines(), (given.line.empty() ? Lines{} : Lines{{LOGLEVEL_INFO, given.line}}));
    const std::vector<std::string> diagnostics =
        given.diagnostic ? std::vector<std::string>{"Unhandled CommandIOSpecific=" + Text(envelope)}
                         : std::vector<std::string>{};
    // Compared even when nothing is expected, so a message that writes its line and is reported as
    // unhandled as well would fail.
    EXPECT_EQ(log.Texts(), diagnostics);
}

// A port message of `size` payload bytes (sub-header included), then changed by the flags.
template <class Message, class... Flags>
std::function<std::shared_ptr<tavorin::IOConfigSpecificCommand>()> IOMessage(std::size_t size, Flags... flags)
{
    // Captures by value, since the factory is stored in the parameter table and runs long after
    // size and flags have gone out of scope.
    return [=] {
        // Starts from all zeros, so a row without flags gives the cleared state: "Low" for a read,
        // "failed" for a write. The flags then run from left to right, and an empty list of flags
        // is allowed.
        auto message = FromBytes<Message>(std::vector<std::uint8_t>(size, 0));
        (flags(*message), ...);
        return message;
    };
}

const auto kState = [](tavorin::IOConfigInputReadResponse& read) { read.state = true; };
// Used together with kState in one row, to show that the error wins: the line says "Error" and not
// "High".
const auto kError = [](tavorin::IOConfigInputReadResponse& read) { read.error = true; };
const auto kSuccess = [](tavorin::IOConfigOutputWriteResponse& write) { write.success = true; };

using tavorin::IOModeID;

// The rows with no line differ in the last field. The TriggerInput message is passed over
// silently, while a DAC message, a mode without a handler of its own here, must be reported with
// its text.
INSTANTIATE_TEST_SUITE_P(
    Modes, IOAnswer,
    testing::Values(
        IOCase{IOModeID::TriggerOutput, 0, 1, IOMessage<tavorin::IOConfigTriggerOutputForceResponse>(7),
               "Setting Output of Node 5 Port 2 successful.", false},
        IOCase{IOModeID::TriggerOutput, 1, 0, IOMessage<tavorin::IOConfigTriggerOutputEvent>(3),
               "Output Trigger Event of Node 5 Port 1.", false},
        IOCase{IOModeID::Input, 0, 0, IOMessage<tavorin::IOConfigInputReadResponse>(4, kState),
               "Input of Node 5 Port 1 is High.", false},
        IOCase{IOModeID::Input, 0, 0, IOMessage<tavorin::IOConfigInputReadResponse>(4), "Input of Node 5 Port 1 is Low.",
               false},
        IOCase{IOModeID::Input, 0, 0, IOMessage<tavorin::IOConfigInputReadResponse>(4, kError, kState),
               "Input of Node 5 Port 1 is Error.", false},
        IOCase{IOModeID::Output, 0, 0, IOMessage<tavorin::IOConfigOutputWriteResponse>(4, kSuccess),
               "Setting Output of Node 5 Port 1 successful.", false},
        IOCase{IOModeID::Output, 0, 0, IOMessage<tavorin::IOConfigOutputWriteResponse>(4),
               "Setting Output of Node 5 Port 1 failed.", false},
        IOCase{IOModeID::TriggerInput, 2, 0, IOMessage<tavorin::IOConfigTriggerInputEvent>(11), "", false},
        IOCase{IOModeID::DAC, 0, 0, IOMessage<tavorin::IOConfigInputReadResponse>(4), "", true}));

class InputTrigger : public Received {
protected:
    // Goes to the frame directly and not through ReceiveAt, which would set a new mark each time
    // and hide the lines of earlier events. The tests set the mark themselves where a new count
    // begins.
    void Event(unsigned node)
    {
        auto event = FromBytes<tavorin::IOConfigTriggerInputEvent>(kInputEventBytes);
        event->modeID = IOModeID::TriggerInput;
        event->messageID = tavorin::IOMessageID::Event;
        event->ioID = 0;
        frame->ReceivedCommand(kPort, node, Wrap(event));
    }
    // 1,700,000,000 seconds in nanoseconds. The LL suffix makes the product 64 bits wide; 1.7e18
    // is far beyond 32 bits but still below the limit of about 9.2e18.
    static constexpr std::int64_t kStart = 1700000000LL * 1000000000;
};

TEST_F(InputTrigger, LinesOfOnePortAreMoreThan201MsApartAndCountWhatTheySwallowed)
{
    Make();
    MarkLog();
    // Events at 0, 25, 50, 75 and 100 ms. The first is written at once and the other four are
    // swallowed and counted.
    for (int event = 0; event < 5; ++event) {
        clock->SetNanoseconds(kStart + event * 25000000);
        Event(5);
    }
    EXPECT_EQ(NewLines(), (Lines{{LOGLEVEL_INFO, "Input Trigger Event of Node 5 Port 1."}}));
    MarkLog();
    // Just under 201 ms after the written line. The distance is measured from that line and not
    // from the last event, which came 101 ms before; the event is swallowed and the count goes
    // from four to five.
    clock->SetNanoseconds(kStart + 200999999);
    Event(5);
    EXPECT_TRUE(NewLines().empty()) << "not more than 200,999,999 ns after the line";
    // 300 ms after the line is late enough. This event is written and carries the five swallowed
    // before it, without counting itself.
    clock->SetNanoseconds(kStart + 300000000);
    Event(5);
    EXPECT_EQ(NewLines(),
              (Lines{{LOGLEVEL_INFO, "Input Trigger Event of Node 5 Port 1. (Skipped 5 Input Trigger Events.)"}}));
}

// The limit is kept by port id alone. The event of node 6 at 100 ms falls in the window opened by
// node 5 and gets no line of its own; it appears as the one skipped event in node 5's line at 300
// ms.
TEST_F(InputTrigger, OneEntryPerPortIdServesEveryNode)
{
    Make();
    // Node 6 is made known first, so that its missing line is due to the shared entry and not to a
    // node the frame has not met.
    Know(kPort, 6);
    MarkLog();
    clock->SetNanoseconds(kStart);
    Event(5);
    clock->SetNanoseconds(kStart + 100000000);
    Event(6);
    clock->SetNanoseconds(kStart + 300000000);
    Event(5);
    EXPECT_EQ(NewLines(),
              (Lines{{LOGLEVEL_INFO, "Input Trigger Event of Node 5 Port 1."},
                     {LOGLEVEL_INFO, "Input Trigger Event of Node 5 Port 1. (Skipped 1 Input Trigger Events.)"}}));
}

// ---- Replays ----

struct ReplayCase {
    const char* name;
    std::function<Envelope()> make;
    // Whether the item may leave any trace at all; what the trace looks like is left to the tests
    // for live ports.
    bool handled;
};

class Replay : public Received, public testing::WithParamInterface<ReplayCase> {};

TEST_P(Replay, PassesOnlyStatusRebootAndSchedulerItems)
{
    Make(2);
    // A port name of this form marks a replay. The messages themselves are the same as from a live
    // port.
    const wxString replay = "log:x";
    // Node 5 is registered under the replay port too, which rules out an unknown node as the
    // reason for silence.
    Know(replay, 5);
    const Envelope envelope = GetParam().make();
    tavorin::test::LogCapture log(1);
    ReceiveAt(replay, envelope);
    Pump();
    // Looks in the three places where handling can show: the log pane, the journal and the
    // diagnostic log. It runs after Pump, since a queued call would otherwise be missed and a
    // handled item taken for a dropped one.
    const bool anything = !NewLines().empty() || !JournalEntries().empty() || !log.Texts().empty();
    EXPECT_EQ(anything, GetParam().handled);
}

// Both payloads give 200 for key 0. A zero there would queue no sample, as the status table above
// shows, and the replay test could not tell that from a dropped item.
Envelope ValidStatus(tavorin::ServiceCommands type)
{
    const std::vector<std::uint8_t> payload =
        type == tavorin::ServiceStatus ? std::vector<std::uint8_t>{200, 25, 0} : std::vector<std::uint8_t>{0, 200};
    return Wrap(std::make_shared<tavorin::ServiceStatusResponse>(payload.data(),
                                                                static_cast<std::uint32_t>(payload.size()), type));
}

// The clock, store, output event and GCC items each write a line or make a call when they come
// from a live port in the tests above. Their silence here is therefore due to the replay port.
INSTANTIATE_TEST_SUITE_P(
    Items, Replay,
    testing::Values(
        ReplayCase{"clock",
                   [] {
                       auto answer = std::make_shared<tavorin::ServiceGetRTCResponse>();
                       answer->timestamp = 1700000000;
                       return Wrap(answer);
                   },
                   false},
        ReplayCase{"store", [] { return Acknowledged<tavorin::ServiceStoreConfigResponse>(true); }, false},
        ReplayCase{"flash", Plain<tavorin::FlashFormatResponse>(), false},
        ReplayCase{"logging", [] { return Acknowledged<tavorin::LoggingStartResponse>(true); }, false},
        ReplayCase{"io",
                   [] {
                       auto event = FromBytes<tavorin::IOConfigTriggerOutputEvent>(kOutputEventBytes);
                       event->modeID = IOModeID::TriggerOutput;
                       event->messageID = tavorin::IOMessageID::Event;
                       return Wrap(event);
                   },
                   false},
        ReplayCase{"gcc", [] { return Wrap(std::make_shared<tavorin::GCCCommandVyraGPIOGetRequest>(1)); }, false},
        ReplayCase{"status", [] { return ValidStatus(tavorin::ServiceStatus); }, true},
        ReplayCase{"status_v2", [] { return ValidStatus(tavorin::ServiceStatusV2); }, true},
        ReplayCase{"reboot", Plain<tavorin::ServiceRebootResponse>(), true},
        ReplayCase{"scheduler", Plain<tavorin::SchedulerTimedEventClearResponse>(), true}),
    [](const testing::TestParamInfo<ReplayCase>& info) { return std::string(info.param.name); });

// ---- A request in a response's place ----

TEST_F(Received, ARequestInAResponsesPlaceStopsItsHandlerAndReleasesTheListener)
{
    Make();
    settings.portStates[kPort] = PORT_OPEN;
    const std::shared_ptr<GuiListener>& listener = frame->GetGuiListener();
    listener->StatusUpdate(wxString(kPort).ToStdWstring(), true, L"");
    Pump();
    // Set after the port's status update has been handled, so that anything it wrote is not
    // counted among the two expected lines.
    MarkLog();
    auto wrong = std::make_shared<std::vector<tavorin::TavorinCommands>>();
    // A request where the handler expects the response of the same command. The cast to the
    // response type fails and throws std::bad_cast out of the queued call.
    wrong->emplace_back(std::make_shared<tavorin::ServiceStoreConfigRequest>());
    // Sent in the same batch after the wrong one, to show that the failure stops one handler and
    // not the queue. Its result is left at the default, which gives the "failed" line.
    wrong->emplace_back(std::make_shared<tavorin::ServicePowerDownResponse>());
    listener->Received(wxString(kPort).ToStdWstring(), 5, nullptr, wrong, nullptr);

    // What the application does with an exception that reaches the event loop.
    bool typeError = false;
    // The exception leaves Pump early with the second item still queued, so pumping has to go on.
    // The limit of ten rounds keeps the test from looping forever if handlers keep queueing.
    for (int round = 0; round < 10 && wxTheApp->HasPendingEvents(); ++round) {
        try {
            Pump();
        } catch (const std::bad_cast&) {
            typeError = true;
            frame->AddLog(LOGLEVEL_ERROR, "Exception: " + studio::CurrentExceptionText());
        }
    }
    EXPECT_TRUE(typeError);
    const Lines lines = NewLines();
    // An assertion, because the checks below index both lines.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].first, LOGLEVEL_ERROR);
    // rfind with position 0 can match only at the start, so this is a test for the prefix. The
    // wording after it depends on the standard library and is left open.
    EXPECT_EQ(lines[0].second.rfind("Exception: ", 0), 0u) << lines[0].second;
    EXPECT_EQ(lines[1], (std::pair<LogLevels, std::string>{LOGLEVEL_INFO, "Node 5 powering down failed."}))
        << "the next queued item is handled";

    // Another thread gets through the listener: its lock was released.
    auto later = std::async(std::launch::async, [&listener] {
        // launch::async forces a separate thread. The test thread could pass a recursive lock that
        // it still holds itself, so a call from here would not prove that the lock was released.
        listener->StatusUpdate(L"/dev/ttyUSB1", true, L"");
        return true;
    });
    ASSERT_EQ(later.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    EXPECT_TRUE(later.get());
}

// ---- Logging responses ----

struct LoggingCase {
    const char* name;
    std::function<Envelope()> make;
    // Whether the answering port is the one selected in the window; otherwise another port is
    // selected before the answer comes.
    bool selected;
    // The last three arguments of UpdateFlashStatus as the journal writes them.
    std::string flashStatus;
    int legendAfter;  // the legend's flash mark; -1: left alone
    bool stateRequested;
};

class LoggingAnswer : public Received, public testing::WithParamInterface<LoggingCase> {};

TEST_P(LoggingAnswer, UpdatesTheDialogAndTheLegendOrAsksForTheState)
{
    const LoggingCase& given = GetParam();
    Make();
    Select(given.selected ? wxString(kPort) : wxString("/dev/ttyUSB1"));
    // The legend must exist. Without it the cases that expect no SetFlash call would pass for the
    // wrong reason.
    ASSERT_NE(frame->GetLegend(), nullptr);
    ReceiveAt(kPort, given.make());
    Pump();
    EXPECT_EQ(Calls({"LoggingDialog::UpdateFlashStatus"}),
              std::vector<std::string>{"LoggingDialog::UpdateFlashStatus(" + kReceivePort + ", 5, " + given.flashStatus + ")"});
    // -1 becomes an empty list, so a case that leaves the legend alone fails if SetFlash is called
    // with either value.
    const std::vector<std::string> legend =
        given.legendAfter < 0 ? std::vector<std::string>{}
                              : std::vector<std::string>{std::string("LegendListCtrl::SetFlash(5, ") +
                                                         (given.legendAfter == 1 ? "true" : "false") + ")"};
    EXPECT_EQ(Calls({"LegendListCtrl::SetFlash"}), legend);
    std::vector<Sent> expected;
    if (given.stateRequested) {
        // The request goes back to the node and port that answered, and carries no payload.
        expected.push_back({kReceivePort, 5, 3, tavorin::LoggingState, {}});
    }
    EXPECT_EQ(SentCommands(), expected);
}

Envelope LoggingState(bool active)
{
    // The flag is the first of eight payload bytes and the rest are zero.
    return Wrap(FromBytes<tavorin::LoggingStateResponse>({static_cast<std::uint8_t>(active ? 1 : 0), 0, 0, 0, 0, 0, 0, 0}));
}

// An accepted start or stop sets the legend's mark to 1 or 0 straight away. A refused one says
// nothing certain about the node, so the mark stays and the state is requested. An idle state
// clears the mark only when its port is the selected one; the dialog is told in both cases.
INSTANTIATE_TEST_SUITE_P(
    Answers, LoggingAnswer,
    testing::Values(
        LoggingCase{"started", [] { return Acknowledged<tavorin::LoggingStartResponse>(true); }, true,
                    "true, true, false", 1, false},
        LoggingCase{"start_refused", [] { return Acknowledged<tavorin::LoggingStartResponse>(false); }, true,
                    "false, true, false", -1, true},
        LoggingCase{"stop_refused", [] { return Acknowledged<tavorin::LoggingStopResponse>(false); }, true,
                    "false, false, false", -1, true},
        LoggingCase{"stopped", [] { return Acknowledged<tavorin::LoggingStopResponse>(true); }, true,
                    "true, false, false", 0, false},
        LoggingCase{"idle_state", [] { return LoggingState(false); }, true, "true, false, true", 0, false},
        LoggingCase{"idle_state_elsewhere", [] { return LoggingState(false); }, false, "true, false, true", -1,
                    false}),
    [](const testing::TestParamInfo<LoggingCase>& info) { return std::string(info.param.name); });

// Both answers go through one frame in turn. ReceiveAt sets a new mark each time, so the second
// comparison does not see the line of the first.
TEST_F(Received, MonitoringModeAnswersAreWrittenOnly)
{
    Make();
    for (const bool applied : {true, false}) {
        ReceiveAt(kPort, Acknowledged<tavorin::LoggingMonitoringModeResponse>(applied));
        Pump();
        EXPECT_EQ(NewLines(), (applied ? Lines{{LOGLEVEL_OK, "Node 5: Monitoring mode applied."}}
                                       : Lines{{LOGLEVEL_ERROR, "Node 5: Error applying monitoring mode."}}));
        EXPECT_TRUE(Calls({"LoggingDialog::"}).empty());
    }
}

}  // namespace
}  // namespace studio::test
