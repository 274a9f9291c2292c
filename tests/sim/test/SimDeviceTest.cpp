/*
 * Drives the simulated device with host frames and checks what it sends back: byte-exact answers
 * and acknowledgements, merged configurations, command responses and the numbers of streamed data
 * frames. A test builds the device with Make, adds nodes, passes bytes in through Receive or
 * Exchange, and reads raw bytes or parsed payloads from the transport. Time is the fixture's
 * variable now, in milliseconds, which tests move by hand to cross the protocol's time limits.
 * Streams advance by Step, except in two tests that call Run and wait on the transport, and those
 * stop the device before they judge the result.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <tuple>
#include <utility>
#include <vector>

#include "data/Bytes.h"
#include "data/DeviceInfo.h"
#include "data/TavorinCommands.h"
#include "data/command/FlashCommands.h"
#include "data/command/GccCommands.h"
#include "data/command/LoggingCommands.h"
#include "data/command/ServiceCommands.h"
#include "data/config/GenericSensorConfig.h"
#include "data/config/IOConfiguration.h"
#include "data/config/IOModeDescriptor.h"
#include "data/config/OtherAxisConfig.h"
#include "data/config/RadioConfig.h"
#include "data/config/TripleAxisConfig.h"
#include "io/headers/APHeader.h"
#include "io/headers/FEPHeader.h"
#include "io/headers/GeneralProtocolHeader.h"
#include "io/headers/QDPHeader.h"
#include "io/headers/RTFPHeader.h"
#include "io/headers/SACPHeader.h"
#include "sim/test/SimTestSupport.h"

namespace tavorin::sim::test {
namespace {

// Framed in version 4, the version a device has by default. Tests for version 3 take the payload
// out and wrap it anew.
const char* const kKind1Request = "01 2F 04 00 09 02 00 FF FF 00 00 06 02 92 65 FF 03 00 00 00";
// The full answer of node 5 as AddNode(5) configures it. Several tests compare against it, so a
// change to that default configuration shows up in all of them.
const char* const kKind1Answer =
    "01 2F 04 00 13 02 00 00 00 00 05 06 0C 90 07 00 00 C8 00 00 04 01 00 00 9E E4 03 00";
// Expected ahead of the answer when a reliable request is new.
const char* const kReliableAck = "01 2F 04 00 09 02 00 00 00 00 05 04 08 41 B8 F3 03 00 00 00";
// Expected instead of acknowledgement and answer when the same request is repeated too soon.
const char* const kSeqIdCompleted = "01 2F 04 00 0A 02 00 00 00 00 05 04 10 41 02 B8 E9 03 00 00";

using SimDeviceTest = SimDeviceFixture;

// A frame of the other protocol version gets no answer, but it is counted as foreign.
TEST_F(SimDeviceTest, AnswersTheKindOneRequestOfItsVersionOnly)
{
    Make();
    AddNode(5);
    // The comma expression feeds the request and then yields the raw output, so framing, checksum
    // and fill bytes are compared as well. The outer parentheses keep the macro from taking the
    // comma as one of its own.
    EXPECT_EQ(Hex(kKind1Answer), (device->Receive(Hex(kKind1Request)), transport->Take()));

    const auto version3Copy = Wrap(PayloadOf(Hex(kKind1Request)), PROTOCOL_VERSION_3);
    EXPECT_TRUE(Exchange(version3Copy).empty());
    EXPECT_EQ(1u, device->ForeignFrames());
}

// The mirror image of the test above, with the device set to version 3.
TEST_F(SimDeviceTest, AVersionThreeDeviceAnswersOnlyTheVersionThreeCopy)
{
    SimDevice::Options options;
    options.version = PROTOCOL_VERSION_3;
    Make(options);
    AddNode(5);
    EXPECT_TRUE(Exchange(Hex(kKind1Request)).empty());
    const auto answers = Exchange(Wrap(PayloadOf(Hex(kKind1Request)), PROTOCOL_VERSION_3));
    ASSERT_EQ(1u, answers.size());
    // Compared by payload, because the answer's frame is version 3 while the constant holds a
    // version 4 frame.
    EXPECT_EQ(PayloadOf(Hex(kKind1Answer)), answers[0]);
}

// One broadcast must bring one answer from each of the three nodes, carrying that node's own
// records.
TEST_F(SimDeviceTest, TheAllKindsBroadcastGetsEveryNodesRecords)
{
    Make();
    std::map<unsigned, TavorinConfig> configs;
    for (unsigned address : {3u, 5u, 9u}) {
        TavorinConfig config = DefaultSampling();
        auto radio = std::make_shared<RadioConfig>();
        // Gives the nodes 13, 15 and 19 slots, so that a node answering with another's records is
        // noticed.
        radio->nSlots = static_cast<std::uint8_t>(10 + address);
        config.AddConfig(radio);
        configs.emplace(address, config);
        AddNode(address, config);
    }
    const auto answers = Exchange(Hex("01 2F 04 00 0C 02 00 FF FF 00 00 06 05 BB FF FF 7E 3C 7F 03"));
    ASSERT_EQ(3u, answers.size());
    for (const auto& payload : answers) {
        auto headers = std::make_shared<HeaderMap>();
        GeneralProtocolHeader::parse(nullptr, payload, 0, static_cast<unsigned>(payload.size()), headers);
        const unsigned source = AddressingProtocolHeader::getHeader(*headers)->source;
        const TavorinConfig answer(Items(payload), 5);
        // The expected records are found by the answer's source address, so the test does not
        // depend on the order in which the nodes answer.
        EXPECT_EQ(configs.at(source).ToString(), answer.ToString()) << source;
    }
}

// The request names a sensor, and the answer is narrowed to it: sensor 2 brings one descriptor of
// the two held, and sensor 9, which the node lacks, brings no answer at all.
TEST_F(SimDeviceTest, ARequestWithArgumentsGetsOnlyTheMatchingDescriptors)
{
    Make();
    TavorinConfig config = DefaultSampling();
    auto triple = std::make_shared<GenericSensorConfig>(CONFIG_TRIPLE_AXIS);
    triple->descriptors = {std::make_shared<TripleAxisConfig>(1, 1, 0), std::make_shared<TripleAxisConfig>(2, 1, 0)};
    config.AddConfig(triple);
    AddNode(5, config);
    auto request = [&](int sensor) {
        TavorinConfig item;
        item.SetIsRequest(true);
        item.AddConfig(CONFIG_TRIPLE_AXIS, sensor, AXIS_CONFIGURATION);
        return Exchange(HostFrame(5, std::make_shared<DataProtocolHeader>(QDP, 0), item.GetBytes()));
    };
    const auto answers = request(2);
    ASSERT_EQ(1u, answers.size());
    const TavorinConfig answer(Items(answers[0]), 5);
    // The sampling record was not asked for, so it must not come along.
    EXPECT_FALSE(answer.HasConfig(CONFIG_GLOBAL_SAMPLING));
    const auto& descriptors = answer.GetGenericSensorConfig(CONFIG_TRIPLE_AXIS).descriptors;
    ASSERT_EQ(1u, descriptors.size());
    EXPECT_EQ(2, descriptors[0]->GetSensorID());
    EXPECT_TRUE(request(9).empty());
}

// Follows one reliable message through three deliveries: new, repeated inside the window, and
// repeated after it.
TEST_F(SimDeviceTest, AReliableRequestIsAcknowledgedAnsweredAndNotServedTwice)
{
    Make();
    AddNode(5);
    device->Receive(Hex(kReliableRequest));
    // Acknowledgement and answer are joined into one expected stream, which also fixes their
    // order.
    auto expected = Hex(kReliableAck);
    const auto answer = Hex(kKind1Answer);
    expected.insert(expected.end(), answer.begin(), answer.end());
    EXPECT_EQ(expected, transport->Take());

    // At 1999 ms the repeat is still recognised by its id and gets neither a second
    // acknowledgement nor a second answer.
    now += 1999;
    device->Receive(Hex(kReliableRequest));
    EXPECT_EQ(Hex(kSeqIdCompleted), transport->Take());

    // Out of the repeat window the same id starts a new message.
    now += 2001;
    // Two payloads again, acknowledgement and answer. This copy comes 4000 ms after the first and
    // 2001 ms after the repeat, so the test does not settle whether a repeat renews the window.
    EXPECT_EQ(2u, Exchange(Hex(kReliableRequest)).size());
}

// The frames arrive in reverse order. Nothing is sent until the message is complete, and then one
// acknowledgement covers both frames and the answer equals that to the unfragmented request.
TEST_F(SimDeviceTest, AFragmentedMessageIsAcknowledgedByWindowAndHandledOnce)
{
    Make();
    AddNode(5);
    // The body 06 02 92 in frames of two bytes, the last filled with zero.
    const std::vector<std::vector<std::uint8_t>> parts = {{0x06, 0x02}, {0x92, 0x00}};
    auto frame = [&](std::uint8_t index) {
        // The header announces 3 bytes in frames of 2, which makes two frames and marks the zero
        // in the second as fill outside the message.
        return HostFrame(5, std::make_shared<TransportProtocolHeader>(true, true, 1, 3, 2, 0, index, 0), parts[index]);
    };
    EXPECT_TRUE(Exchange(frame(1)).empty());
    device->Receive(frame(0));
    const auto stream = transport->Take();
    const auto ack = Hex("01 2F 04 00 0A 02 00 00 00 00 05 04 08 C1 03 38 F0 03 00 00");
    // Stops the test on a short stream, since the next line copies as many bytes as the
    // acknowledgement has.
    ASSERT_GE(stream.size(), ack.size());
    EXPECT_EQ(ack, std::vector<std::uint8_t>(stream.begin(), stream.begin() + ack.size()));
    const auto payloads = ParseFrames(stream).payloads;
    ASSERT_EQ(2u, payloads.size());
    EXPECT_EQ(PayloadOf(Hex(kKind1Answer)), payloads[1]);
}

// The device collects one fragmented message at a time. While message 4 is open, message 5 gets a
// refusal, and message 4 can still be completed afterwards.
TEST_F(SimDeviceTest, AnotherMessageWhileOneIsCollectedIsTurnedAway)
{
    Make();
    AddNode(5);
    // A message of 4 bytes in frames of 2 has places 0 and 1; wnd and index set where a frame
    // claims to belong.
    auto frame = [&](std::uint8_t seqID, std::uint8_t wnd, std::uint8_t index) {
        return HostFrame(5, std::make_shared<TransportProtocolHeader>(true, true, seqID, 4, 2, wnd, index, 0),
                         {0x06, 0x00});
    };
    EXPECT_TRUE(Exchange(frame(4, 0, 0)).empty());
    const auto busy = Exchange(frame(5, 0, 0));
    ASSERT_EQ(1u, busy.size());
    EXPECT_EQ(Hex("02 00 00 00 00 05 04 10 45 03"), busy[0]);
    // A frame placed beyond the announced message is not stored.
    EXPECT_TRUE(Exchange(frame(4, 3, 3)).empty());
    // The missing second frame completes the message in spite of the refused and the misplaced
    // frame. The single payload is the acknowledgement; the body itself draws no answer.
    const auto done = Exchange(frame(4, 0, 1));
    ASSERT_EQ(1u, done.size());
    EXPECT_EQ(Hex("02 00 00 00 00 05 04 08 C4 03"), done[0]);
}

// An unfinished message blocks others until it has been idle for too long, and then its place goes
// to the next one.
TEST_F(SimDeviceTest, AMessageThatFellIdleIsGivenUp)
{
    Make();
    AddNode(5);
    auto frame = [&](std::uint8_t seqID) {
        return HostFrame(5, std::make_shared<TransportProtocolHeader>(true, true, seqID, 4, 2, 0, 0, 0), {0x06, 0x00});
    };
    EXPECT_TRUE(Exchange(frame(4)).empty());
    // At exactly 10000 ms the limit is not yet passed, so the refusal still comes.
    now += 10000;
    EXPECT_EQ(1u, Exchange(frame(5)).size());  // still busy
    // Now 10001 ms after the refused frame and 20001 ms after the last accepted one. An empty
    // result means acceptance here, because the first of two frames is not acknowledged by itself.
    now += 10001;
    EXPECT_TRUE(Exchange(frame(5)).empty());  // collected now
}

// Checks the echo byte for byte, then has the version and serial number answers of a node and of a
// gateway parsed by the program's own classes, up to the DeviceInfo built from them.
TEST_F(SimDeviceTest, AnswersEchoVersionAndSerialNumber)
{
    Make();
    AddNode(5);
    EXPECT_EQ(Hex("01 2F 04 00 0F 02 00 00 00 00 05 01 10 41 00 01 00 00 01 00 BA EA 03 00"),
              (device->Receive(Hex("01 2F 04 00 0B 02 00 FF FF 00 00 01 10 40 00 01 BB F1 03 00")), transport->Take()));

    SimNodeSpec gateway;
    gateway.address = 0x8001;
    gateway.identity = NodeIdentity::Gateway(77);
    device->AddNode(gateway);
    for (const auto& [address, isGateway] : std::vector<std::pair<unsigned, bool>>{{5, false}, {0x8001, true}}) {
        std::shared_ptr<ServiceResponse> responses[2];
        // Index 0 asks for the version and index 1 for the serial number; the casts after the loop
        // rely on this order.
        const std::uint8_t types[2] = {3, 2};
        for (int k = 0; k < 2; ++k) {
            const auto answers = Exchange(ServiceFrame(address, SERVICE_DEVICE, types[k]));
            ASSERT_EQ(1u, answers.size());
            auto headers = std::make_shared<HeaderMap>();
            const auto& payload = answers[0];
            const auto end = static_cast<unsigned>(payload.size());
            GeneralProtocolHeader::parse(nullptr, payload, 0, end, headers);
            const auto sacp = ServiceProtocolHeader::getHeader(*headers);
            ASSERT_TRUE(sacp);
            EXPECT_EQ(7, sacp->requestID);
            // The service message is the tail of the payload, with its length taken from the
            // parsed header.
            const std::vector<std::uint8_t> message(payload.end() - sacp->length, payload.end());
            responses[k] = sacp->GetServiceResponse(message, SERVICE_DEVICE, types[k]);
            // The casts below dereference both responses, so a null one has to end the test here.
            ASSERT_TRUE(responses[k]);
        }
        const auto& version = dynamic_cast<const ServiceResponseGetVersion&>(*responses[0]);
        const auto& serial = dynamic_cast<const ServiceResponseGetSerialNr&>(*responses[1]);
        EXPECT_EQ(isGateway ? 4u : 32u, static_cast<unsigned>(version.hardwareID));
        EXPECT_EQ(L"v1.2.3", version.GetVersionString());
        const DeviceInfo info(address, DEVICE_CONNECTION_SERIAL, version, serial);
        EXPECT_EQ(isGateway, info.IsGateway(true)) << address;
        // The gateway reports the number it was given, 77, and the node its address, 5.
        EXPECT_EQ(isGateway ? 77u : 5u, info.GetNodeID());
    }
}

// One row: a request and how its answer must parse.
struct CommandRow {
    // Becomes the last part of the test's name, so it must be unique among the rows and made of
    // letters, digits or underscores, as googletest demands.
    const char* name;
    // A factory and not a finished object, so the request is made while the test runs.
    std::function<std::shared_ptr<TavorinCommand>()> request;
    // Gets the response as its base type and casts it down; a response of another type throws
    // std::bad_cast, which fails the test.
    std::function<void(const TavorinCommand&)> check;
};

// Joins the device fixture with one table row as parameter.
class SimCommandTest : public SimDeviceTest, public ::testing::WithParamInterface<CommandRow> {};

// Checks what the rows have in common, a single response with the group and type of its request,
// and leaves the response's fields to the row's own check.
TEST_P(SimCommandTest, AnswersAsTheValidatorWaits)
{
    Make();
    AddNode(5);
    const auto request = GetParam().request();
    const auto answers = Exchange(CommandFrame(5, request));
    ASSERT_EQ(1u, answers.size());
    const auto items = Items(answers[0]);
    const TavorinCommands response(items);
    // The last line dereferences the command, so a response that does not parse has to end the
    // test here.
    ASSERT_TRUE(response.GetCommand());
    EXPECT_TRUE(response.GetIsResponse());
    EXPECT_EQ(request->GetGroup(), response.GetGroup());
    EXPECT_EQ(request->GetType(), response.GetType());
    GetParam().check(*response.GetCommand());
}

// Makes the check for responses whose one point of interest is their result flag.
template <class Response>
std::function<void(const TavorinCommand&)> Succeeds()
{
    return [](const TavorinCommand& command) { EXPECT_TRUE(dynamic_cast<const Response&>(command).result); };
}

// Each row runs on a device of its own. LoggingStop and LoggingClose must therefore succeed
// without a start or an open before them.
INSTANTIATE_TEST_SUITE_P(
    Commands, SimCommandTest,
    ::testing::Values(
        CommandRow{"SetClock", [] { return std::make_shared<ServiceSetRTCRequest>(); },
                   Succeeds<ServiceSetRTCResponse>()},
        CommandRow{"GetClock", [] { return std::make_shared<ServiceGetRTCRequest>(); },
                   [](const TavorinCommand& command) {
                       // No SetClock has reached this device, so the answer is the clock's start
                       // value in seconds.
                       EXPECT_EQ(1000u, dynamic_cast<const ServiceGetRTCResponse&>(command).timestamp);
                   }},
        CommandRow{"Status", [] { return std::make_shared<ServiceStatusRequest>(ServiceStatus); },
                   [](const TavorinCommand& command) {
                       EXPECT_TRUE(dynamic_cast<const ServiceStatusResponse&>(command).IsValid());
                   }},
        CommandRow{"StatusV2", [] { return std::make_shared<ServiceStatusRequest>(ServiceStatusV2); },
                   [](const TavorinCommand& command) {
                       EXPECT_TRUE(dynamic_cast<const ServiceStatusResponse&>(command).IsValid());
                   }},
        CommandRow{"LoggingState", [] { return std::make_shared<LoggingStateRequest>(); },
                   [](const TavorinCommand& command) {
                       // Logging is off on a node that nobody has told to log.
                       EXPECT_FALSE(dynamic_cast<const LoggingStateResponse&>(command).loggingActive);
                   }},
        CommandRow{"FlashStatus", [] { return std::make_shared<FlashStatusRequest>(); },
                   [](const TavorinCommand& command) {
                       EXPECT_EQ(FlashStateOK, dynamic_cast<const FlashStatusResponse&>(command).state);
                   }},
        CommandRow{"LoggingStart", [] { return std::make_shared<LoggingStartRequest>(); },
                   Succeeds<LoggingStartResponse>()},
        CommandRow{"LoggingStop", [] { return std::make_shared<LoggingStopRequest>(); },
                   Succeeds<LoggingStopResponse>()},
        CommandRow{"LoggingOpen", [] { return std::make_shared<LoggingOpenRequest>(); },
                   Succeeds<LoggingOpenResponse>()},
        CommandRow{"LoggingClose", [] { return std::make_shared<LoggingCloseRequest>(); },
                   Succeeds<LoggingCloseResponse>()}),
    [](const ::testing::TestParamInfo<CommandRow>& row) { return std::string(row.param.name); });

// The clock keeps running from the value it was set to: 5000 s plus 3000 ms gives 5003.
TEST_F(SimDeviceTest, ASetClockMovesTheNodesClock)
{
    Make();
    AddNode(5);
    auto set = std::make_shared<ServiceSetRTCRequest>();
    set->timestamp = 5000;
    // The answer is dropped here because the SetClock row already checks it.
    Exchange(CommandFrame(5, set));
    now += 3000;
    const auto answers = Exchange(CommandFrame(5, std::make_shared<ServiceGetRTCRequest>()));
    ASSERT_EQ(1u, answers.size());
    const TavorinCommands clock(Items(answers[0]));
    EXPECT_EQ(5003u, dynamic_cast<const ServiceGetRTCResponse&>(*clock.GetCommand()).timestamp);
}

// Node 5 has relays and node 6 has none, and both get the same mode request. The first answers and
// the second leaves it unanswered, which the counter shows.
TEST_F(SimDeviceTest, ARelayNodeServesTheTedsRequestsOfItsChannelsAndANodeWithoutRelaysDoesNot)
{
    Make();
    auto relayNode = Spec(5);
    relayNode.tedsRelays = true;
    device->AddNode(relayNode);
    AddNode(6);
    // Yields null unless exactly one answer comes, which covers silence and surplus answers alike.
    const auto answer = [&](unsigned node, const std::shared_ptr<TavorinCommand>& request) {
        const auto answers = Exchange(CommandFrame(node, request));
        return answers.size() == 1 ? TavorinCommands(Items(answers[0])).GetCommand() : nullptr;
    };
    // 0x08 is a mask with bit 3 set, and it selects channel 3.
    const auto setMode = std::make_shared<GCCCommandVyraTEDSSetModeRequest>(0x08, VyraDAQTEDSMode{1});
    const auto modeAnswer = std::dynamic_pointer_cast<GCCCommandVyraTEDSSetModeResponse>(answer(5, setMode));
    // The pointer cast turns a missing answer and one of another type alike into null, so this one
    // test catches both.
    ASSERT_NE(modeAnswer, nullptr);
    EXPECT_TRUE(modeAnswer->result);
    const auto operating = std::dynamic_pointer_cast<ServiceSetOperatingModeResponse>(
        answer(5, std::make_shared<ServiceSetOperatingModeRequest>(static_cast<ServiceOperatingMode>(4))));
    ASSERT_NE(operating, nullptr);
    EXPECT_TRUE(operating->result);

    // The relay configuration transfer, to channel 3's relay alone.
    const std::vector<std::uint8_t> inbound = {0x84, 0x05, 0x00, 0x06, 0x00, 0x07, 0x00, 0x08, 0x00, 0x85};
    const auto written = std::dynamic_pointer_cast<GCCCommandVyraTEDSWriteResponse>(
        answer(5, std::make_shared<GCCCommandVyraTEDSWriteRequest>(0x08, inbound)));
    ASSERT_NE(written, nullptr);
    EXPECT_TRUE(written->result);
    // One transfer must have arrived unchanged at relay 3, and the next line shows that the
    // neighbouring relay saw nothing.
    EXPECT_EQ(device->TedsRelays(5).Relay(3).Inbound(), std::vector<std::vector<std::uint8_t>>{inbound});
    EXPECT_TRUE(device->TedsRelays(5).Relay(2).Inbound().empty());
    const auto read = std::dynamic_pointer_cast<GCCCommandVyraTEDSReadResponse>(
        answer(5, std::make_shared<GCCCommandVyraTEDSReadRequest>(0x08)));
    ASSERT_NE(read, nullptr);
    EXPECT_FALSE(read->outbound.empty());
    // Read before node 6 is asked, so that the 1 below can come from node 6 alone.
    EXPECT_EQ(device->Unanswered(), 0u);

    EXPECT_EQ(answer(6, setMode), nullptr);
    EXPECT_EQ(device->Unanswered(), 1u);
}

// A request that reaches a node but cannot be served is met with silence and raises the counter: a
// service, a command and a configuration request make 3.
TEST_F(SimDeviceTest, UnservedRequestsAreRecordedNotAnswered)
{
    Make();
    AddNode(5);
    EXPECT_TRUE(Exchange(ServiceFrame(5, SERVICE_ARP, 0)).empty());
    EXPECT_TRUE(Exchange(CommandFrame(5, std::make_shared<FlashCheckRequest>())).empty());
    // A node without a radio record cannot serve a request for it.
    TavorinConfig radioRequest;
    radioRequest.SetIsRequest(true);
    radioRequest.AddConfig(CONFIG_RADIO, -1, AXIS_CONFIGURATION);
    EXPECT_TRUE(Exchange(HostFrame(5, std::make_shared<DataProtocolHeader>(QDP, 0), radioRequest.GetBytes())).empty());
    EXPECT_EQ(3u, device->Unanswered());
    // Addressed to nobody here.
    EXPECT_TRUE(Exchange(ServiceFrame(6, SERVICE_DEVICE, 3)).empty());
}

// With default options a write is silent, and its effect is read from the device directly. The
// written radio record is added while the sampling record stays.
TEST_F(SimDeviceTest, AConfigurationWriteIsMergedAndAnsweredOnlyByOption)
{
    Make();
    AddNode(5);
    TavorinConfig write;
    auto radio = std::make_shared<RadioConfig>();
    radio->nSlots = 12;
    write.AddConfig(radio);
    EXPECT_TRUE(Exchange(HostFrame(5, std::make_shared<DataProtocolHeader>(QDP, 0), write.GetBytes())).empty());
    EXPECT_EQ(12, device->Config(5).GetRadioConfig().nSlots);
    EXPECT_TRUE(device->Config(5).HasConfig(CONFIG_GLOBAL_SAMPLING));
}

// With echoConfigWrites the answer holds the written record alone and not the node's merged
// configuration.
TEST_F(SimDeviceTest, AnEchoedConfigurationWriteCarriesTheWrittenRecords)
{
    SimDevice::Options options;
    options.echoConfigWrites = true;
    Make(options);
    AddNode(5);
    TavorinConfig write;
    auto radio = std::make_shared<RadioConfig>();
    radio->nSlots = 12;
    write.AddConfig(radio);
    const auto answers = Exchange(HostFrame(5, std::make_shared<DataProtocolHeader>(QDP, 0), write.GetBytes()));
    ASSERT_EQ(1u, answers.size());
    EXPECT_EQ(write.ToString(), TavorinConfig(Items(answers[0]), 5).ToString());
}

// A node keeps every configuration item it receives as it came, and answers
// a later request with what writes, and changes made on the node itself, left.
TEST_F(SimDeviceTest, ConfigurationItemsAreRecordedAndLaterRequestsTellTheMergedRecords)
{
    Make();
    TavorinConfig held = DefaultSampling();
    auto triple = std::make_shared<GenericSensorConfig>(CONFIG_TRIPLE_AXIS);
    triple->descriptors = {std::make_shared<TripleAxisConfig>(1, 1, 0), std::make_shared<TripleAxisConfig>(2, 1, 0)};
    held.AddConfig(triple);
    AddNode(5, held);
    const auto data = std::make_shared<DataProtocolHeader>(QDP, 0);

    TavorinConfig write;
    auto written = std::make_shared<GenericSensorConfig>(CONFIG_TRIPLE_AXIS);
    auto second = std::make_shared<TripleAxisConfig>(2, 1, 0);
    // Differs from the descriptor held for sensor 2, so a replacement can be told from the old
    // entry.
    second->sensitivity = 16;
    written->descriptors = {second, std::make_shared<TripleAxisConfig>(7, 1, 0)};
    write.AddConfig(written);
    EXPECT_TRUE(Exchange(HostFrame(5, data, write.GetBytes())).empty());
    TavorinConfig change;
    auto radio = std::make_shared<RadioConfig>();
    radio->nSlots = 21;
    change.AddConfig(radio);
    // A change made on the node itself: it must show in the next answer but not among the recorded
    // items.
    device->MergeConfig(5, change);
    device->MergeConfig(6, change);  // no such node: nothing happens

    TavorinConfig request;
    request.SetIsRequest(true);
    // With -1 in place of a sensor number the answer lists the descriptors of all the sensors
    // held.
    request.AddConfig(CONFIG_TRIPLE_AXIS, -1, AXIS_CONFIGURATION);
    request.AddConfig(CONFIG_RADIO, -1, AXIS_CONFIGURATION);
    const auto answers = Exchange(HostFrame(5, data, request.GetBytes()));
    ASSERT_EQ(1u, answers.size());
    // Sensor 2's descriptor replaced, sensor 7's added, sensor 1's kept in its place.
    TavorinConfig expected;
    auto merged = std::make_shared<GenericSensorConfig>(CONFIG_TRIPLE_AXIS);
    merged->descriptors = {triple->descriptors[0], second, written->descriptors[1]};
    expected.AddConfig(merged);
    expected.AddConfig(radio);
    // Both sides are read back from bytes, so the comparison covers what the wire format carries
    // and not how the objects were built.
    EXPECT_EQ(TavorinConfig(expected.GetBytes(), 5).ToString(), TavorinConfig(Items(answers[0]), 5).ToString());

    const std::vector<ConfigRecord> records = device->ConfigRecords();
    // Two items came over the link, the write and then the request; the MergeConfig calls leave no
    // record.
    ASSERT_EQ(2u, records.size());
    EXPECT_EQ(std::make_tuple(5u, write.GetBytes(), false),
              std::make_tuple(records[0].address, records[0].item, records[0].request));
    EXPECT_EQ(std::make_tuple(5u, request.GetBytes(), true),
              std::make_tuple(records[1].address, records[1].item, records[1].request));
}

// An IO write names the ports it changes: the node keeps the other entries.
TEST_F(SimDeviceTest, AnIOWriteReplacesOnlyTheEntriesItCarries)
{
    Make();
    // Makes a new descriptor at each call, so the node's configuration and the expected one share
    // no output mode that a merge could change in both.
    const auto output = [](std::int16_t high) {
        auto mode = std::make_shared<IOModeDescriptorOutput>();
        mode->highlevelVoltage = high;
        return mode;
    };
    const auto port = [](std::uint8_t id, const std::shared_ptr<IOModeDescriptor>& mode) {
        auto entry = std::make_shared<IOConfigurationDescriptorSpecific>(id);
        entry->modeDescriptors = {mode};
        return entry;
    };
    // The entry that belongs to no single port; its one flag tells the old state from the written
    // one.
    const auto common = [](bool select6v6) {
        auto entry = std::make_shared<IOConfigurationDescriptorCommon>();
        auto supply = std::make_shared<IOCommonDescriptorKorGWSync>();
        supply->select6v6Over5v = select6v6;
        entry->commonDescriptor = supply;
        return entry;
    };
    // Wraps the entries as a node holds them: an IOConfiguration inside a descriptor inside an
    // other-axis record.
    const auto container = [](const std::vector<std::shared_ptr<IOConfigurationDescriptor>>& entries) {
        auto io = std::make_shared<IOConfiguration>();
        io->descriptors = entries;
        auto descriptor = std::make_shared<OtherAxisConfig>(1, 1, 0);
        descriptor->specificSensorSettings = io;
        auto record = std::make_shared<GenericSensorConfig>(CONFIG_OTHER_AXIS);
        record->descriptors = {descriptor};
        TavorinConfig config;
        config.AddConfig(record);
        return config;
    };
    const auto port1 = port(1, std::make_shared<IOModeDescriptorInput>());
    AddNode(5, container({port(0, output(5000)), port1, common(false)}));
    // Port 1 is left out, which must mean that it stays and not that it is deleted.
    const auto written = container({port(0, output(6600)), common(true)});
    EXPECT_TRUE(Exchange(HostFrame(5, std::make_shared<DataProtocolHeader>(QDP, 0), written.GetBytes())).empty());

    // Port 0 and the common entry have the new values, and port 1 keeps its place between them.
    const TavorinConfig expected = container({port(0, output(6600)), port1, common(true)});
    EXPECT_EQ(TavorinConfig(expected.GetBytes(), 5).ToString(),
              TavorinConfig(device->Config(5).GetBytes(), 5).ToString());
}

// Writes the flag off and then on again, and checks both the stream and the record the node
// reports.
TEST_F(SimDeviceTest, TheTransmitFlagStopsAndResumesTheStream)
{
    SimDevice::Options options;
    // Lets the node stream without a first request, so that silence after a step can come from the
    // flag alone.
    options.streamAtOnce = true;
    Make(options);
    AddNode(5);
    // A copy of the node's own record, so the writes change nothing but the flag.
    auto sampling = std::make_shared<GlobalSamplingConfig>(device->Config(5).GetGlobalSamplingConfig());
    for (const bool transmit : {false, true}) {
        sampling->transmitEnable = transmit;
        TavorinConfig write;
        write.AddConfig(sampling);
        EXPECT_TRUE(Exchange(HostFrame(5, std::make_shared<DataProtocolHeader>(QDP, 0), write.GetBytes())).empty());
        device->Step(1);
        // One step yields one data frame from a streaming node and none from a stopped one.
        EXPECT_EQ(transmit ? 1u : 0u, ParseFrames(transport->Take()).payloads.size()) << transmit;
        TavorinConfig request;
        request.SetIsRequest(true);
        request.AddConfig(CONFIG_GLOBAL_SAMPLING, -1, AXIS_CONFIGURATION);
        const auto answers = Exchange(HostFrame(5, std::make_shared<DataProtocolHeader>(QDP, 0), request.GetBytes()));
        ASSERT_EQ(1u, answers.size());
        EXPECT_EQ(transmit, TavorinConfig(Items(answers[0]), 5).GetGlobalSamplingConfig().transmitEnable);
    }
}

// Builds two data frames byte by byte. With 3 samples a frame and 10 bytes a sample (three 16-bit
// words and one 32-bit word), 30 sample bytes follow 15 header bytes.
TEST_F(SimDeviceTest, ADataFrameCarriesThePresentChannelsOfEachSample)
{
    SimDevice::Options options;
    options.streamAtOnce = true;
    Make(options);
    SimNodeSpec node;
    node.address = 5;
    auto sampling = std::make_shared<GlobalSamplingConfig>();
    sampling->frameSize = 3;
    node.config.AddConfig(sampling);
    node.channels = {{0, Channel(16, 3)}, {1, Channel(32, 1)}};
    device->AddNode(node);

    device->Step(2);
    const auto payloads = ParseFrames(transport->Take()).payloads;
    ASSERT_EQ(2u, payloads.size());
    for (std::uint32_t frame = 0; frame < 2; ++frame) {
        const auto& payload = payloads[frame];
        // Frame 0 has number 320 and frame 1 has 360; a frame number counts radio slots, 40 to a
        // cycle.
        const std::uint32_t sn = (frame + 8) * 40;
        auto expected = Hex("02 00 00 00 00 05 08 00");
        for (int shift : {24, 16, 8, 0}) {
            expected.push_back(static_cast<std::uint8_t>(sn >> shift));
        }
        for (std::uint8_t byte : {0x06, 0x20, 0x06}) {
            expected.push_back(byte);
        }
        // Sample numbers run on across frames: 0 to 2 in the first and 3 to 5 in the second.
        // Within a sample, channel 0 comes before channel 1, high byte first.
        for (std::uint32_t sample = frame * 3; sample < frame * 3 + 3; ++sample) {
            for (unsigned value = 0; value < 3; ++value) {
                const auto word = PatternValue(5, 0, value, sample, 16);
                expected.push_back(static_cast<std::uint8_t>(word >> 8));
                expected.push_back(static_cast<std::uint8_t>(word));
            }
            const auto word = PatternValue(5, 1, 0, sample, 32);
            for (int shift : {24, 16, 8, 0}) {
                expected.push_back(static_cast<std::uint8_t>(word >> shift));
            }
        }
        EXPECT_EQ(expected, payload) << frame;
    }
}

// Without streamAtOnce a node stays silent until it has answered a request, and only then does a
// step bring a frame.
TEST_F(SimDeviceTest, ANodeStreamsAfterAnsweringItsFirstRequest)
{
    Make();
    AddNode(5);
    device->Step(1);
    EXPECT_TRUE(transport->Take().empty());
    Exchange(Hex(kKind1Request));
    EXPECT_TRUE(device->Streaming(5));
    device->Step(1);
    EXPECT_EQ(1u, ParseFrames(transport->Take()).payloads.size());
}

// The frame numbers of the data frames in a stream, by sending node.
std::map<unsigned, std::vector<std::uint32_t>> FrameNumbersBySender(const std::vector<std::uint8_t>& stream)
{
    std::map<unsigned, std::vector<std::uint32_t>> numbers;
    // The headers are dereferenced without a test, so the stream must consist of data frames; an
    // answer or acknowledgement in it has no frame number to read.
    for (const auto& payload : ParseFrames(stream).payloads) {
        auto headers = std::make_shared<HeaderMap>();
        GeneralProtocolHeader::parse(nullptr, payload, 0, static_cast<unsigned>(payload.size()), headers);
        numbers[AddressingProtocolHeader::getHeader(*headers)->source].push_back(
            FrameEncapsulationHeader::getHeader(*headers)->sn);
    }
    return numbers;
}

// Runs the device unpaced on its own until both nodes have sent 50 frames, then checks that
// neither sequence has a gap or a swap.
TEST_F(SimDeviceTest, FreeRunningStreamsEveryNodeInOrder)
{
    SimDevice::Options options;
    options.streamAtOnce = true;
    Make(options);
    AddNode(3);
    AddNode(5);
    device->Run(false);
    const bool streamed = transport->WaitUntil([](const std::vector<std::uint8_t>& written) {
        const auto numbers = FrameNumbersBySender(written);
        return numbers.size() == 2 && std::all_of(numbers.begin(), numbers.end(),
                                                  [](const auto& node) { return node.second.size() >= 50; });
    });
    // Stopped before the assertion, which may leave the test early and whose message prints the
    // numbers taken here.
    device->StopRunning();
    const auto numbers = FrameNumbersBySender(transport->Take());
    ASSERT_TRUE(streamed) << "frames by node: " << testing::PrintToString(numbers);
    for (const auto& [address, sequence] : numbers) {
        for (std::size_t k = 1; k < sequence.size(); ++k) {
            // Consecutive frames of a node lie one cycle of 40 slots apart.
            EXPECT_EQ(sequence[k - 1] + 40, sequence[k]) << address;
        }
    }
}

// Node 3 keeps the default slot and node 5 gets slot 7, which shifts its numbers by 7: 320 becomes
// 327.
TEST_F(SimDeviceTest, NodesInTheirOwnSlotsNeverShareAFrameNumber)
{
    SimDevice::Options options;
    options.streamAtOnce = true;
    Make(options);
    AddNode(3);
    auto slotted = Spec(5);
    slotted.slot = 7;
    device->AddNode(slotted);
    device->Step(3);
    std::map<unsigned, std::vector<std::uint32_t>> numbers;
    for (const auto& payload : ParseFrames(transport->Take()).payloads) {
        auto headers = std::make_shared<HeaderMap>();
        GeneralProtocolHeader::parse(nullptr, payload, 0, static_cast<unsigned>(payload.size()), headers);
        numbers[AddressingProtocolHeader::getHeader(*headers)->source].push_back(
            FrameEncapsulationHeader::getHeader(*headers)->sn);
    }
    // The stream starts at the 8th radio cycle of 40 slots.
    EXPECT_EQ(numbers[3], (std::vector<std::uint32_t>{320, 360, 400}));
    EXPECT_EQ(numbers[5], (std::vector<std::uint32_t>{327, 367, 407}));
    // The flash's reader rebuilds a frame by its own number.
    const auto record = device->FrameRecord(5, 367);
    // The number is read as 4 bytes from offset 13, so at least 17 bytes must be there.
    ASSERT_GE(record.size(), 17u);
    EXPECT_EQ(utils::getUnsigned(record.data() + 13, 32), 367u) << "the frame number in its frame header";
}

// Both disturbances are chosen by frame number and belong to node 3; node 5 must keep its even
// sequence.
TEST_F(SimDeviceTest, ASwappedFrameFollowsTheNodesNextOneAndARepeatedOneComesTwice)
{
    SimDevice::Options options;
    options.streamAtOnce = true;
    Make(options);
    AddNode(3);
    AddNode(5);
    device->SwapFrames(3, [](std::uint32_t frame) { return frame == 360; });
    device->RepeatFrames(3, [](std::uint32_t frame) { return frame == 400; });
    device->Step(4);
    std::vector<std::pair<unsigned, std::uint32_t>> order;
    for (const auto& payload : ParseFrames(transport->Take()).payloads) {
        auto headers = std::make_shared<HeaderMap>();
        GeneralProtocolHeader::parse(nullptr, payload, 0, static_cast<unsigned>(payload.size()), headers);
        order.emplace_back(AddressingProtocolHeader::getHeader(*headers)->source,
                           FrameEncapsulationHeader::getHeader(*headers)->sn);
    }
    // Node 3's frame 360 is held back, so node 5 sends alone in the second step. In the third,
    // node 3 sends 400 twice and then the held 360.
    EXPECT_EQ(order, (std::vector<std::pair<unsigned, std::uint32_t>>{
                         {3, 320}, {5, 320}, {5, 360}, {3, 400}, {3, 400}, {3, 360}, {5, 400}, {3, 440}, {5, 440}}));
}

// Two frames from both nodes are enough to show that the paced stream goes on after its first
// pass.
TEST_F(SimDeviceTest, PacedStreamingKeepsEveryNodeGoing)
{
    SimDevice::Options options;
    options.streamAtOnce = true;
    Make(options);
    AddNode(3);
    AddNode(5);
    device->Run(true);
    // Both nodes send in the first pass; the stream must not end there.
    const bool going = transport->WaitUntil([](const std::vector<std::uint8_t>& written) {
        const auto numbers = FrameNumbersBySender(written);
        return numbers.size() == 2 && std::all_of(numbers.begin(), numbers.end(),
                                                  [](const auto& node) { return node.second.size() >= 2; });
    });
    device->StopRunning();
    EXPECT_TRUE(going) << "the paced stream stalled; frames by node: "
                       << testing::PrintToString(FrameNumbersBySender(transport->Take()));
}

// One reliable request leaves three records in order: the frame received, the acknowledgement and
// the answer. The parsed headers are kept with them, so the answer's source can be read without
// parsing again.
TEST_F(SimDeviceTest, RecordsEveryFrameWithItsHeaders)
{
    Make();
    AddNode(5);
    Exchange(Hex(kReliableRequest));
    const auto frames = device->Frames();
    ASSERT_EQ(3u, frames.size());
    EXPECT_EQ(Direction::Receive, frames[0].direction);
    EXPECT_EQ(FrameKind::Transport, frames[0].kind);
    EXPECT_EQ(FrameKind::Transport, frames[1].kind);
    EXPECT_EQ(FrameKind::Config, frames[2].kind);
    EXPECT_EQ(5u, AddressingProtocolHeader::getHeader(*frames[2].headers)->source);
}

}  // namespace
}  // namespace tavorin::sim::test
