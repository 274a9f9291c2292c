// The send side of a link through the scripted variant: direct frames,
// fragments through a node's endpoint, broadcasts, request ids, traces and
// refusals.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "LinkTestSupport.h"
#include "data/TavorinCommands.h"
#include "data/Strings.h"
#include "data/TavorinConfig.h"
#include "data/command/FlashCommands.h"
#include "data/command/LoggingCommands.h"
#include "data/command/SchedulerCommands.h"
#include "io/headers/GeneralProtocolHeader.h"
#include "io/headers/RRPHeader.h"
#include "support/LogCapture.h"
#include "support/TextShape.h"

namespace tavorin {
namespace {

using test::Bytes;
using test::ScriptedVariant;

constexpr unsigned kQDPConnectionSendNode = 5;

Bytes concat(Bytes head, const Bytes& tail)
{
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
}

using test::contains;

// A flash write whose command item is exactly `size` bytes long.
TavorinCommands itemOfSize(std::size_t size)
{
    auto write = std::make_shared<FlashWriteRequest>();
    // The request adds 3 bytes around its data, so a size of 229 takes 226 data bytes. The size is
    // unsigned, so a value below 3 would wrap to a huge length. The check on the encoded bytes
    // below reports it if the 3 no longer fits the encoding.
    write->data.assign(size - 3, 0xA5);
    TavorinCommands command(write);
    EXPECT_EQ(command.GetBytes().size(), size);
    return command;
}

// A configuration marked as a request, with one record. The frames expected below show it as 0x02,
// 0x92 behind the data tag 0x06, short enough to go out in a single frame.
TavorinConfig samplingRequest()
{
    TavorinConfig request;
    request.SetIsRequest(true);
    request.AddConfig(CONFIG_GLOBAL_SAMPLING, -1, AXIS_CONFIGURATION);
    return request;
}

// Keeps each link made through MakeSender so that TearDown can stop it, also when a failed ASSERT
// leaves the test body early.
class SendTest : public test::LinkTest {
protected:
    std::shared_ptr<ScriptedVariant> MakeSender(ConnectionSettings settings)
    {
        TransportHandlerOptions transport;
        // Retransmissions would depend on the wall clock.
        transport.retryThread = false;
        auto link = QDPConnection::Make<ScriptedVariant>(settings, Environment(transport));
        links.push_back(link);
        return link;
    }

    void TearDown() override
    {
        // Endpoints hold their link until it stops.
        for (const auto& link : links) {
            link->Disconnect(false, false);
        }
        // Let go before the base class cleans up, so that this fixture no longer holds a link by
        // then.
        links.clear();
        test::LinkTest::TearDown();
    }

    std::vector<std::shared_ptr<ScriptedVariant>> links;
};

// One item length and destination with the frames it must lead to. An item that is refused has no
// heads, because nothing may be written for it.
struct SizeCase {
    const char* name;
    std::size_t itemBytes;
    unsigned node;
    bool sent;
    // Sub-headers of each frame written, before the fragment or the items.
    std::vector<Bytes> heads;
    // Whether the write must create an endpoint for node 5, which the test reads from the log.
    bool endpoint;
};

class ItemLengthTest : public SendTest, public ::testing::WithParamInterface<SizeCase> {};

// Writes one item and takes the frames apart again: each must start with its expected head, and
// what follows the heads, joined in order, must give back the item. The log tells whether an
// endpoint took part.
TEST_P(ItemLengthTest, DirectFragmentedOrRefused)
{
    const SizeCase& row = GetParam();
    const auto link = MakeSender(Settings());
    const TavorinCommands command = itemOfSize(row.itemBytes);
    test::LogCapture capture(1);
    const bool sent = link->WriteCommand(command, row.node);
    const auto texts = capture.Texts();
    EXPECT_EQ(sent, row.sent);

    const auto written = link->Written();
    // Must stop the test on a mismatch, since the loop uses the index of a written frame to pick
    // its head.
    ASSERT_EQ(written.size(), row.heads.size());
    Bytes carried;
    for (std::size_t i = 0; i < written.size(); ++i) {
        const Bytes& head = row.heads[i];
        ASSERT_GE(written[i].size(), head.size());
        EXPECT_EQ(Bytes(written[i].begin(), written[i].begin() + head.size()), head) << "frame " << i;
        carried.insert(carried.end(), written[i].begin() + head.size(), written[i].end());
    }
    if (row.sent) {
        // Direct frames carry the items behind the data tag; fragments carry
        // the data tag and the items in frames of equal size.
        const Bytes items = row.endpoint ? concat({0x06}, command.GetBytes()) : command.GetBytes();
        // Fragments of equal size can carry more than the content. For 230 item bytes the content
        // is 231 with the tag, an odd number that two equal frames cannot hold exactly, so at
        // least one byte is left over. That is why only the leading bytes are compared.
        ASSERT_GE(carried.size(), items.size());
        EXPECT_EQ(Bytes(carried.begin(), carried.begin() + items.size()), items);
        EXPECT_EQ(written.front().size(), written.back().size());
    }
    EXPECT_EQ(contains(texts, "getTransportHandler: creating new transportHandler for addrID=5"), row.endpoint);
}

// The limit lies between 229 and 230 item bytes. At 229 the item follows a 7-byte head in one
// direct frame, 236 bytes in all. At 230 it is split in two for node 5, with 0x81 in the first
// head and 0x91 in the second. A broadcast is not split: 229 bytes to 0xFFFF still go out
// directly, while 230 are refused and write nothing.
INSTANTIATE_TEST_SUITE_P(
    Lengths, ItemLengthTest,
    ::testing::Values(
        SizeCase{"direct229", 229, kQDPConnectionSendNode, true, {{0x02, 0x00, 0x00, 0x05, 0x00, 0x00, 0x06}}, false},
        SizeCase{"fragmented230",
                 230,
                 kQDPConnectionSendNode,
                 true,
                 {{0x02, 0x00, 0x00, 0x05, 0x00, 0x00, 0x04, 0x00, 0x81, 0x08, 0xE7},
                  {0x02, 0x00, 0x00, 0x05, 0x00, 0x00, 0x04, 0x00, 0x91, 0x08, 0xE7}},
                 true},
        SizeCase{"broadcastRefused230", 230, 0xFFFF, false, {}, false},
        SizeCase{"broadcast229", 229, 0xFFFF, true, {{0x02, 0x00, 0xFF, 0xFF, 0x00, 0x00, 0x06}}, false}),
    [](const auto& info) { return std::string(info.param.name); });

struct ReliableCase {
    const char* name;
    unsigned node;
    Bytes frame;
};

class ReliableUnroutedTest : public SendTest, public ::testing::WithParamInterface<ReliableCase> {};

// With reliableUnrouted set, even a short request to one node goes through its endpoint, which
// puts 0x04, 0x00, 0x41 in front of the data tag. To 0xFFFF the same request keeps the direct
// form. Comparing the whole list also proves that exactly one frame was written.
TEST_P(ReliableUnroutedTest, SingleNodesThroughTheEndpointBroadcastsDirect)
{
    ConnectionSettings settings = Settings();
    settings.reliableUnrouted = true;
    const auto link = MakeSender(settings);
    EXPECT_TRUE(link->WriteConfig(samplingRequest(), GetParam().node));
    EXPECT_EQ(link->Written(), std::vector<Bytes>{GetParam().frame});
}

INSTANTIATE_TEST_SUITE_P(
    Destinations, ReliableUnroutedTest,
    ::testing::Values(
        ReliableCase{"node", kQDPConnectionSendNode, {0x02, 0x00, 0x00, 0x05, 0x00, 0x00, 0x04, 0x00, 0x41, 0x06, 0x02, 0x92}},
        ReliableCase{"allNodes", 0xFFFF, {0x02, 0x00, 0xFF, 0xFF, 0x00, 0x00, 0x06, 0x02, 0x92}}),
    [](const auto& info) { return std::string(info.param.name); });

// The link sends as address 7, which shows up in bytes 4 and 5 of each frame. The endpoint must
// still be created under the destination, 5, and not under the link's own address.
TEST_F(SendTest, OwnSourceAddressKeysEndpointsByDestination)
{
    test::LogCapture capture(1);
    ConnectionSettings settings = Settings();
    settings.reliableUnrouted = true;
    settings.sourceID = 7;
    const auto link = MakeSender(settings);
    EXPECT_TRUE(link->WriteConfig(samplingRequest(), kQDPConnectionSendNode));
    EXPECT_TRUE(contains(capture.Texts(), "getTransportHandler: creating new transportHandler for addrID=5"));
    const Bytes first{0x02, 0x00, 0x00, 0x05, 0x00, 0x07, 0x04, 0x00, 0x41, 0x06, 0x02, 0x92};
    EXPECT_EQ(link->Written(), std::vector<Bytes>{first});

    // The acknowledgment of 0x41 travels the other way, so its addresses are swapped: destination
    // 7, source 5. It is fed straight into the parser, as if the link had received it.
    const Bytes ack{0x02, 0x00, 0x00, 0x07, 0x00, 0x05, 0x04, 0x08, 0x41};
    GeneralProtocolHeader::parse(link, ack, 0, static_cast<unsigned>(ack.size()), std::make_shared<HeaderMap>());
    EXPECT_TRUE(link->WriteConfig(samplingRequest(), kQDPConnectionSendNode));
    const auto written = link->Written();
    // One new frame and no more: the first is not repeated, and the second request moves on from
    // 0x41 to 0x42.
    ASSERT_EQ(written.size(), 2u);
    EXPECT_EQ(written[1], (Bytes{0x02, 0x00, 0x00, 0x05, 0x00, 0x07, 0x04, 0x00, 0x42, 0x06, 0x02, 0x92}));
}

// Ids start at 1 and wrap after 254 to 0, so 255 is never given out. The 256 writes cover one full
// round of 255 ids and the first id of the next.
TEST_F(SendTest, RequestIdsRunToTwoHundredFiftyFourThenZeroNeverTwoHundredFiftyFive)
{
    const auto link = MakeSender(Settings());
    const ServiceRequest echo(SERVICE_GENERAL, 0, SERVICE_VERSION_1, {});
    // EXPECT_THROW checks the type alone, so the inner catch compares the text and throws the
    // exception on. No request has been written yet, so even id 1 is unknown.
    EXPECT_THROW(
        {
            try {
                link->GetServiceRequest(1);
            } catch (const std::runtime_error& error) {
                EXPECT_STREQ(error.what(), "QDPConnection: ServiceRequestID not found");
                throw;
            }
        },
        std::runtime_error);
    std::vector<unsigned> ids;
    for (int i = 0; i < 256; ++i) {
        ASSERT_TRUE(link->WriteServiceRequest(echo, 0xFFFF));
        // The id is the last byte of the 11-byte echo frame, at index 10. A shorter frame makes
        // at() throw instead of reading past the end.
        ids.push_back(link->Written().back().at(10));
    }
    std::vector<unsigned> expected;
    for (unsigned id = 1; id <= 254; ++id) {
        expected.push_back(id);
    }
    expected.push_back(0);
    expected.push_back(1);
    EXPECT_EQ(ids, expected);
    // An id is kept with the group and type of its request, so that a response carrying only the
    // id can be matched to them.
    const auto entry = std::make_pair(SERVICE_GENERAL, std::uint8_t{0});
    EXPECT_EQ(link->GetServiceRequest(0), entry);
    EXPECT_EQ(link->GetServiceRequest(0), entry) << "the entry stays after it was read";
}

// The refusal must come before anything is written, and it must leave exactly one message even at
// capture level 0.
TEST_F(SendTest, ReprogrammingIsNeverBroadcast)
{
    test::LogCapture capture(0);
    const auto link = MakeSender(Settings());
    EXPECT_FALSE(link->WriteRRP(RemoteReprogrammingProtocolHeader(ReprogrammingProtocolType(1), 0), {1, 2}, 0xFFFF));
    EXPECT_TRUE(link->Written().empty());
    EXPECT_EQ(capture.Texts(), std::vector<std::string>{"WriteRRP: Broadcasting RRP not supported"});
}

// Covers three writes: a request, which leaves no trace, an empty configuration, which is traced,
// and a write that fails. The listener must be told about all three.
TEST_F(SendTest, ConfigurationsAreTracedUnlessRequestedAndAlwaysTold)
{
    const auto listener = std::make_shared<test::RecordingListener>();
    const auto link = MakeSender(Settings());
    link->AddListener(listener);
    {
        test::LogCapture capture(0);
        const bool sent = link->WriteConfig(samplingRequest(), kQDPConnectionSendNode);
        const auto texts = capture.Texts();
        EXPECT_TRUE(sent);
        EXPECT_TRUE(texts.empty()) << "requests are not traced";
    }
    {
        // Without records a configuration still carries its presence field.
        TavorinConfig empty;
        test::LogCapture capture(0);
        const bool sent = link->WriteConfig(empty, kQDPConnectionSendNode);
        const auto texts = capture.Texts();
        EXPECT_TRUE(sent);
        EXPECT_EQ(texts, std::vector<std::string>{"destID=5, config=" + utils::wstr2str(empty.ToString())});
    }
    // The scripted write reports failure but still records its frame, which is why three frames
    // are expected at the end.
    link->ScriptWriteResult(false);
    EXPECT_FALSE(link->WriteConfig(samplingRequest(), kQDPConnectionSendNode));
    // Listener calls are queued, so they have to run before the count is read.
    FlushListeners();
    EXPECT_EQ(listener->ConfigsSent(), 3) << "told also when sending failed";
    EXPECT_EQ(link->Written().size(), 3u);
}

// Two commands that must be stopped before the wire: an empty one, and one whose action is a
// single byte over the limit. Each refusal is logged with the connection's name. The listener is
// still told of both, although no frame is written.
TEST_F(SendTest, CommandsTheWireCannotCarryAreRefused)
{
    const auto listener = std::make_shared<test::RecordingListener>();
    const auto link = MakeSender(Settings());
    link->AddListener(listener);
    {
        test::LogCapture capture(0);
        EXPECT_FALSE(link->WriteCommand(TavorinCommands(), kQDPConnectionSendNode));
        EXPECT_TRUE(contains(capture.Texts(), "WriteCommand: command is empty, connection=COM3"));
    }
    auto action = std::make_shared<SchedulerActionAddChannelRequest>();
    action->channelAction.action.assign(ChannelAction::kLongestNameAndAction + 1, 0);
    {
        test::LogCapture capture(0);
        EXPECT_FALSE(link->WriteCommand(TavorinCommands(action), kQDPConnectionSendNode));
        const auto texts = capture.Texts();
        // A match at position 0 means the text starts with the message. What stands between it and
        // the connection name is left open.
        EXPECT_TRUE(std::any_of(texts.begin(), texts.end(), [](const std::string& text) {
            return text.rfind("WriteCommand: ChannelAction too long", 0) == 0 &&
                   text.find(", connection=COM3") != std::string::npos;
        }));
    }
    EXPECT_TRUE(link->Written().empty());
    FlushListeners();
    EXPECT_EQ(listener->CommandsSent(), 2);
}

// A command and the lowest capture level at which its trace must appear. The command comes from a
// function, so each test builds its own.
struct TraceCase {
    const char* name;
    std::function<std::shared_ptr<TavorinCommand>()> make;
    int level;
};

class CommandTraceTest : public SendTest, public ::testing::WithParamInterface<TraceCase> {};

TEST_P(CommandTraceTest, BulkTransfersAreTracedOnlyAtLevelOne)
{
    const auto link = MakeSender(Settings());
    const TavorinCommands command(GetParam().make());
    const std::string trace = "destID=5, command=" + utils::wstr2str(command.ToString());
    // A command of level 1 must be missing at 0 and present at 1, while one of level 0 must be
    // present at both. The result of the write does not matter here.
    for (const int level : {0, 1}) {
        test::LogCapture capture(level);
        link->WriteCommand(command, kQDPConnectionSendNode);
        EXPECT_EQ(contains(capture.Texts(), trace), level >= GetParam().level) << "at level " << level;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Commands, CommandTraceTest,
    ::testing::Values(TraceCase{"flashWrite", [] { return std::make_shared<FlashWriteRequest>(); }, 1},
                      TraceCase{"loggingReadRange", [] { return std::make_shared<LoggingReadRangeRequest>(); }, 1},
                      TraceCase{"flashRead", [] { return std::make_shared<FlashReadRequest>(); }, 0}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tavorin
