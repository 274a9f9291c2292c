// The one door through which the GUI sends node configurations, the IO
// operations built on it and the custom channels.
#include <optional>
#include <tuple>

#include "data/config/ADC2Config.h"
#include "data/config/IOConfiguration.h"
#include "data/config/OtherAxisConfig.h"
#include "data/config/StatusConfig.h"
#include "wx/settings/TavorinStudioConfig.h"
#include "wx/support/SensorSettingsFixture.h"

namespace studio::test {
namespace {

using namespace tavorin;
using Bytes = std::vector<std::uint8_t>;
using SensorSettingsSendLines = std::vector<std::pair<LogLevels, std::string>>;

// A configuration that sets something, as opposed to a request. Its content does not depend on the
// node, so the send tests expect the same bytes for one node and for a broadcast.
TavorinConfig Apply()
{
    TavorinConfig apply;
    apply.AddConfig(std::make_shared<StatusConfig>());
    return apply;
}

// With reset true this asks for the defaults, otherwise only for the current values. The tests
// rely on the difference: a reset is logged, starts a countdown and is refused during a transfer,
// a plain request is not.
TavorinConfig Request(ConfigType type, bool reset)
{
    TavorinConfig request;
    request.SetIsRequest(true);
    request.SetIsDefault(reset);
    request.AddConfig(type, -1, AXIS_CONFIGURATION);
    return request;
}

class SensorSend : public SensorSettings {
protected:
    void SetUp() override
    {
        SensorSettings::SetUp();
        // Skipping in the base SetUp returns only from that function, so without this check the
        // nodes would be set up in a test that is not going to run.
        if (!IsSkipped()) {
            Know(5);
            Know(6);
        }
    }
    using Countdown = TavorinStudio::StoreConfigCountdown;

    // Starts a new observation of the log pane and of the countdowns.
    void Mark()
    {
        // Deferred work has to finish first, or its log lines and sends would land after the marks
        // and be blamed on the next step.
        Idle();
        logMark = frame->GetLogLines().size();
        countdownsBefore = frame->GetStoreConfigCountdowns();
        library->sentConfigurations.clear();
    }
    // Tuples make two lists comparable with a plain ==, field by field and in order.
    static std::vector<std::tuple<wxString, unsigned, std::uint32_t, bool>> Texts(const std::vector<Countdown>& all)
    {
        std::vector<std::tuple<wxString, unsigned, std::uint32_t, bool>> texts;
        for (const Countdown& countdown : all) {
            texts.emplace_back(countdown.port, countdown.node, countdown.seconds, countdown.warn);
        }
        return texts;
    }
    // The countdowns as they should be after one of (port, node, 15 s, warn).
    std::vector<Countdown> CountdownsWith(const wxString& port, unsigned node, bool warn) const
    {
        // A node has at most one countdown per port: a further send restarts it at 15 instead of
        // adding another. The warning sticks, so a pending (COM1, 5, 9 s, true) followed by a send
        // without warning becomes (COM1, 5, 15 s, true).
        std::vector<Countdown> expected = countdownsBefore;
        for (Countdown& pending : expected) {
            if (pending.port == port && pending.node == node) {
                pending.seconds = 15;
                pending.warn = pending.warn || warn;
                return expected;
            }
        }
        expected.push_back({port, node, 15, warn});
        return expected;
    }
    // Compares the complete lists, so an existing countdown that was restarted or changed its
    // warning is noticed as well as an added one.
    bool NoNewCountdown() const { return Texts(frame->GetStoreConfigCountdowns()) == Texts(countdownsBefore); }

    // Filled by Mark, which must therefore run before the step whose countdowns are checked.
    std::vector<Countdown> countdownsBefore;
};

// Takes SendConfig through its decisions in table form: the port checks, the log line, the
// hand-over to the library, and the countdown after which the node stores its configuration.
TEST_F(SensorSend, ChecksThePortLogsSendsAndStartsTheStoreCountdown)
{
    struct Case {
        const char* what;
        wxString port;
        // Without a value the port has no entry in the settings at all, which must be treated like
        // a closed port.
        std::optional<PortState> state;
        TavorinConfig config;
        unsigned node;
        bool logMessages;
        bool autoStore;
        bool autoStoreSetting;
        bool libraryAccepts;
        SensorSettingsSendLines lines;
        // Without a value the library must not have been called. The refused rows do have bytes
        // here, because the library was asked and said no.
        std::optional<Bytes> sent;
        // Without a value no countdown may start; otherwise this is the warn flag it must carry,
        // which in these rows equals logMessages.
        std::optional<bool> countdownWarns;
        bool result;
    };
    const Bytes status{0x09, 0x81, 0x08, 0x0F, 0x03, 0x00, 0x0A, 0x00, 0x00};
    const Bytes reset{0x03, 0x87, 0x08};
    // A countdown needs all of these: a configuration or reset rather than a plain request,
    // acceptance by the library, the autoStore argument and the auto-store setting. The rows after
    // "unlogged" take these conditions away in turn. Plain requests also stay out of the log, even
    // when the library refuses them, and a replay port fails without any message.
    const Case cases[] = {
        {"replay", "log:x", PORT_OPEN, Apply(), 5, true, true, true, true, {}, std::nullopt, std::nullopt, false},
        {"no port", "", PORT_OPEN, Apply(), 5, true, true, true, true, {{LOGLEVEL_ERROR, "Port is empty."}},
         std::nullopt, std::nullopt, false},
        {"closed by the user", "COM1", PORT_CLOSED_BY_USER, Apply(), 5, true, true, true, true,
         {{LOGLEVEL_ERROR, "Port COM1 is not started."}}, std::nullopt, std::nullopt, false},
        {"never opened", "COM1", std::nullopt, Apply(), 5, true, true, true, true,
         {{LOGLEVEL_ERROR, "Port COM1 is not started."}}, std::nullopt, std::nullopt, false},
        {"broadcast", "COM1", PORT_OPEN, Apply(), kAllNodes, true, true, true, true,
         {{LOGLEVEL_INFO, "Broadcasting the configuration to all nodes."}}, status, true, true},
        {"apply", "COM1", PORT_OPEN, Apply(), 5, true, true, true, true,
         {{LOGLEVEL_INFO, "Sending configuration to Node 5."}}, status, true, true},
        {"reset", "COM1", PORT_OPEN, Request(CONFIG_STATUS, true), 5, true, true, true, true,
         {{LOGLEVEL_INFO, "Resetting the configuration of Node 5."}}, reset, true, true},
        {"reset of all", "COM1", PORT_OPEN, Request(CONFIG_STATUS, true), kAllNodes, true, true, true, true,
         {{LOGLEVEL_INFO, "Resetting the configuration of all nodes."}}, reset, true, true},
        {"request", "COM1", PORT_OPEN, Request(CONFIG_GLOBAL_SAMPLING, false), 5, true, true, true, true, {},
         Bytes{0x02, 0x92}, std::nullopt, true},
        {"unlogged", "COM1", PORT_OPEN, Apply(), 6, false, true, true, true, {}, status, false, true},
        {"no store asked", "COM1", PORT_OPEN, Apply(), 5, true, false, true, true,
         {{LOGLEVEL_INFO, "Sending configuration to Node 5."}}, status, std::nullopt, true},
        {"store setting off", "COM1", PORT_OPEN, Apply(), 5, true, true, false, true,
         {{LOGLEVEL_INFO, "Sending configuration to Node 5."}}, status, std::nullopt, true},
        {"refused", "COM1", PORT_OPEN, Apply(), 5, true, true, true, false,
         {{LOGLEVEL_INFO, "Sending configuration to Node 5."}, {LOGLEVEL_ERROR, "Not able to write config to port COM1"}},
         status, std::nullopt, false},
        {"refused request", "COM1", PORT_OPEN, Request(CONFIG_GLOBAL_SAMPLING, false), 5, true, true, true, false, {},
         Bytes{0x02, 0x92}, std::nullopt, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.state) {
            settings.portStates[c.port] = *c.state;
        } else {
            // Erasing differs from storing a closed state: it gives the case of a port that was
            // never opened.
            settings.portStates.erase(c.port);
        }
        settings.autoStoreSettings = c.autoStoreSetting;
        library->sendConfigurationResult = c.libraryAccepts;
        // Comes after the settings of the case and directly before the send, so that the log, the
        // sends and the countdowns seen below belong to this one call.
        Mark();

        EXPECT_EQ(dialog->SendConfig(c.port, c.config, c.node, c.logMessages, c.autoStore), c.result);
        EXPECT_EQ(LogLines(), c.lines);
        if (c.sent) {
            // Has to stop the test when nothing was sent, as the lines below index the first
            // element.
            ASSERT_EQ(library->sentConfigurations.size(), 1u);
            EXPECT_EQ(library->sentConfigurations[0].bytes, *c.sent);
            EXPECT_EQ(library->sentConfigurations[0].node, c.node);
            EXPECT_EQ(library->sentConfigurations[0].port, c.port.ToStdWstring());
        } else {
            EXPECT_TRUE(library->sentConfigurations.empty());
        }
        if (c.countdownWarns) {
            EXPECT_EQ(Texts(frame->GetStoreConfigCountdowns()),
                      Texts(CountdownsWith(c.port, c.node, *c.countdownWarns)));
        } else {
            EXPECT_TRUE(NoNewCountdown());
        }
        settings.portStates["COM1"] = PORT_OPEN;
    }
}

// Applies to uploads and downloads alike. Plain requests may go out during a transfer; anything
// that changes the configuration of the busy node may not.
TEST_F(SensorSend, AConfigurationThatWouldEndARunningTransferIsRefusedInWords)
{
    settings.portStates["COM1"] = PORT_OPEN;
    const std::string refusal =
        "The configuration was not sent: a file transfer of Node 5 is running; try again when it has ended.";
    struct Case {
        const char* what;
        TavorinConfig config;
        unsigned node;
        bool sent;
    };
    // The transfer runs on node 5. A broadcast would reach that node too and is refused, while
    // node 6 on the same port can still be configured.
    const Case cases[] = {
        {"apply", Apply(), 5, false},
        {"reset", Request(CONFIG_STATUS, true), 5, false},
        {"broadcast", Apply(), kAllNodes, false},
        {"request", Request(CONFIG_GLOBAL_SAMPLING, false), 5, true},
        {"another node", Apply(), 6, true},
    };
    for (const bool upload : {true, false}) {
        // Both maps are emptied so that each pass has just one kind of transfer running and proves
        // that this kind alone is enough for the refusal.
        library->activeUploads.clear();
        library->activeDownloads.clear();
        (upload ? library->activeUploads : library->activeDownloads)[{L"COM1", 5u}] = {L"DATA.BIN"};
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (upload ? " during an upload" : " during a download"));
            Mark();
            EXPECT_EQ(dialog->SendConfig("COM1", c.config, c.node, true, true), c.sent);
            EXPECT_EQ(library->sentConfigurations.size(), c.sent ? 1u : 0u);
            if (!c.sent) {
                // The same sentence goes to the caller and to the log pane. It names node 5 even
                // for the broadcast, because that is the node with the transfer.
                EXPECT_EQ(dialog->GetSendError().ToStdString(), refusal);
                EXPECT_EQ(LogLines(), (SensorSettingsSendLines{{LOGLEVEL_ERROR, refusal}}));
                EXPECT_TRUE(NoNewCountdown());
            }
        }
    }
}

// 255 inputs in 8 groups make 4146 bytes: more than the record's 12-bit
// length field tells, so the send is refused with the limit named.
TEST_F(SensorSend, AnAnalogInputRecordBeyondItsLengthFieldIsRefused)
{
    struct Case {
        std::size_t groups;
        std::size_t inputs;
        std::size_t length;
        bool sent;
    };
    // Each further group adds 8 bytes: 4090 with one, 4098 with two, 4146 with eight. Twelve bits
    // hold at most 4095, so the limit falls between the first two rows.
    const Case cases[] = {{1, 255, 4090, true}, {2, 255, 4098, false}, {8, 255, 4146, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        auto record = std::make_shared<ADC2Config>();
        record->groups.resize(c.groups);
        record->inputs.resize(c.inputs);
        // Confirms the length in the table before sending, so that a changed record layout fails
        // here and not as a puzzling send result.
        ASSERT_EQ(record->GetTotalLength(), c.length);
        TavorinConfig apply;
        apply.AddConfig(record);
        Mark();
        EXPECT_EQ(dialog->SendConfig("COM1", apply, 5, true, false), c.sent);
        if (c.sent) {
            std::vector<unsigned char> bytes;
            record->GetBytes(bytes);
            // The calculated length has to match the bytes really written, since the decision to
            // refuse is about the encoded size.
            EXPECT_EQ(bytes.size(), c.length);
            EXPECT_EQ(library->sentConfigurations.size(), 1u);
            EXPECT_TRUE(dialog->GetSendError().empty());
            continue;
        }
        // The message quotes the record's own length, for example 4098, next to the limit.
        const std::string refusal = "The analog input configuration takes " + std::to_string(c.length) +
                                    " bytes, more than the 4095 bytes a configuration record can hold. Use fewer "
                                    "analog inputs or groups.";
        EXPECT_TRUE(library->sentConfigurations.empty());
        EXPECT_EQ(dialog->GetSendError().ToStdString(), refusal);
        EXPECT_EQ(LogLines(), (SensorSettingsSendLines{{LOGLEVEL_ERROR, refusal}}));
    }
}

// IO settings are not sent on their own: they are put into the descriptor that the node sent
// earlier, so a node without such a descriptor cannot be served.
TEST_F(SensorSend, IOSettingsGoOutInTheReceivedRecordsFrame)
{
    const Bytes capabilityRequest{0x0B, 0x83, 0x01, 0x01, 0x40, 0x00, 0x06, 0x40, 0x04, 0x01, 0x01};
    Mark();
    // Asked for node 0, the request goes out to kAllNodes. It is neither logged nor followed by a
    // store countdown.
    dialog->GetIOCapabilities("COM1", 0);
    ASSERT_EQ(library->sentConfigurations.size(), 1u);
    EXPECT_EQ(library->sentConfigurations[0].bytes, capabilityRequest);
    EXPECT_EQ(library->sentConfigurations[0].node, kAllNodes);
    EXPECT_TRUE(LogLines().empty());
    EXPECT_TRUE(NoNewCountdown());

    auto io = std::make_shared<IOConfiguration>();
    // Node 5 now has a stored configuration but no IO descriptor in it, and node 6 has delivered
    // nothing. Both sends below must fail without reaching the library.
    dialog->ConfigUpdate("COM1", 5, Config({std::make_shared<StatusConfig>()}));
    Mark();
    EXPECT_FALSE(dialog->SendIOConfig("COM1", 5, io));
    EXPECT_FALSE(dialog->SendIOConfig("COM1", 6, io));
    EXPECT_TRUE(library->sentConfigurations.empty());

    auto received = Generic(CONFIG_OTHER_AXIS, {std::make_shared<OtherAxisConfig>(1, 1, 0)});
    // A revision set on purpose, so the comparison below can tell whether the outgoing record took
    // it over from the received one.
    received->configRevision = 3;
    dialog->ConfigUpdate("COM1", 5, Config({received}));
    Mark();
    EXPECT_TRUE(dialog->SendIOConfig("COM1", 5, io));
    ASSERT_EQ(library->sentConfigurations.size(), 1u);
    // Builds the expected message separately: the same descriptor values and revision as received,
    // with the IO settings put in. Comparing bytes covers the whole frame.
    auto descriptor = std::make_shared<OtherAxisConfig>(1, 1, 0);
    descriptor->specificSensorSettings = io;
    auto expectedRecord = Generic(CONFIG_OTHER_AXIS, {descriptor});
    expectedRecord->configRevision = 3;
    EXPECT_EQ(library->sentConfigurations[0].bytes, Config({expectedRecord})->GetBytes());
    EXPECT_EQ(LogLines(), (SensorSettingsSendLines{{LOGLEVEL_INFO, "Sending configuration to Node 5."}}));
}

// The wish is noted by node number alone. The port is taken from the configuration that fulfils
// it, here COM2.
TEST_F(SensorSend, ACapabilityRequestFollowsTheNodesNextIOConfiguration)
{
    dialog->EnableRequestIOCapabilitiesOnConfig(5);
    // Asking twice leaves a single entry, so only one request follows.
    dialog->EnableRequestIOCapabilitiesOnConfig(5);
    EXPECT_EQ(dialog->GetIOCapabilityRequests(), std::vector<unsigned>{5});
    Know("COM2", 5, Serial(5));
    Mark();
    dialog->ConfigUpdate("COM2", 5, Config({Generic(CONFIG_OTHER_AXIS, {std::make_shared<OtherAxisConfig>(1, 1, 0)})}));
    // The entry is removed on receipt, before the request itself goes out from the idle loop, so
    // another configuration arriving in between would not trigger a second one.
    EXPECT_TRUE(dialog->GetIOCapabilityRequests().empty());
    EXPECT_TRUE(library->sentConfigurations.empty()) << "deferred";
    Idle();
    ASSERT_EQ(library->sentConfigurations.size(), 1u);
    EXPECT_EQ(library->sentConfigurations[0].port, L"COM2");
    EXPECT_EQ(library->sentConfigurations[0].node, 5u);
    EXPECT_EQ(library->sentConfigurations[0].bytes,
              (Bytes{0x0B, 0x83, 0x01, 0x01, 0x40, 0x00, 0x06, 0x40, 0x04, 0x01, 0x01}));
}

// Adding and removing have to keep two places in step, both keyed by the node's serial: the saved
// node record and the library.
TEST_F(SensorSend, CustomChannelsAreKeptInTheNodesRecordAndTheLibrary)
{
    const std::uint64_t serial = Serial(5);
    Channel first;
    first.wordSize = 16;
    first.nValues = 1;
    // Only the word size differs, 16 against 24, which is enough to see which of the two channels
    // was kept.
    Channel second = first;
    second.wordSize = 24;
    dialog->AddCustomChannel("COM1", 5, 7, first);
    // Adding a channel number again replaces the earlier definition in both places.
    dialog->AddCustomChannel("COM1", 5, 7, second);
    EXPECT_TRUE(settings.GetNodeInfo(5, serial).customChannels.at(7) == second);
    EXPECT_TRUE(library->customChannels[serial].at(7) == second);

    // Above 255 the two places part: the library gets the channel, the saved record does not.
    dialog->AddCustomChannel("COM1", 5, 300, first);
    EXPECT_EQ(library->customChannels[serial].count(300), 1u);
    EXPECT_EQ(settings.GetNodeInfo(5, serial).customChannels.count(300), 0u) << "the record keeps 0 to 255 only";

    // A channel of -1 removes all of the node's channels, including 300, which only the library
    // had.
    dialog->RemoveCustomChannel("COM1", 5, -1);
    EXPECT_TRUE(settings.GetNodeInfo(5, serial).customChannels.empty());
    EXPECT_TRUE(library->customChannels[serial].empty());
}

}  // namespace
}  // namespace studio::test
