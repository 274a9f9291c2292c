// The link's receive path on a scripted variant: payloads fed through
// ParseFastMAC4 become buffered samples and listener calls on the Listen
// thread, service replies reach the listeners, transport messages come
// through the node's endpoint, and failures are logged without stopping
// the link.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "LinkTestSupport.h"
#include "data/Bytes.h"
#include "data/DBF.h"
#include "data/DataBuffer.h"
#include "data/Sample.h"
#include "data/ServiceResponseEcho.h"
#include "data/TavorinCommands.h"
#include "data/TavorinConfig.h"
#include "data/TransformSample.h"
#include "headers/WireBytes.h"
#include "io/headers/APHeader.h"
#include "io/headers/FEPHeader.h"
#include "io/headers/GeneralProtocolHeader.h"
#include "io/headers/QDPHeader.h"
#include "support/LogCapture.h"
#include "support/TextShape.h"
#include "tests/data/TransformSampleNodes.h"

namespace tavorin {
namespace {

using test::Bytes;
using test::hex;
using test::kHangGuard;
using test::ScriptedVariant;

constexpr unsigned kQDPConnectionReceiveNode = 5;
const std::wstring kPort = L"COM7";

// One call that reached the listener, in arrival order.
struct Call {
    enum Kind { Decoded, Raw, Response };
    Kind kind = Decoded;
    unsigned node = 0;
    std::vector<Sample> samples;
    std::size_t configurations = 0;
    std::size_t commands = 0;
    Bytes record;
    std::shared_ptr<ServiceResponse> response;
    std::thread::id thread;
    // Samples the buffer had received from the node when the call came.
    unsigned long buffered = 0;
    // The delivered vector itself, when the recorder holds on to it.
    std::shared_ptr<const std::vector<Sample>> held;
};

class CallRecorder : public StreamListener {
public:
    using StreamListener::Received;

    void Received(const std::wstring& source, unsigned node,
                  const std::shared_ptr<std::vector<TavorinConfig>>& configurations,
                  const std::shared_ptr<std::vector<TavorinCommands>>& commands,
                  const std::shared_ptr<std::vector<Sample>>& samples) const override
    {
        Call call;
        call.kind = Call::Decoded;
        call.node = node;
        call.samples = samples ? *samples : std::vector<Sample>();
        if (holdEvery != 0 && decodedCount++ % holdEvery == 0) {
            call.held = samples;
        }
        call.configurations = configurations ? configurations->size() : 0;
        call.commands = commands ? commands->size() : 0;
        unsigned long lost = 0;
        DataBuffer::GetStats(source, node, lost, call.buffered);
        add(std::move(call));
        if (throwOnDecoded) {
            throw std::runtime_error("listener failed");
        }
    }
    void Received(const std::wstring& /*source*/, const std::vector<std::uint8_t>& bytes) const override
    {
        Call call;
        call.kind = Call::Raw;
        call.record = bytes;
        add(std::move(call));
    }
    void ReceivedServiceResponse(const std::wstring& /*source*/, unsigned node,
                                 const std::shared_ptr<ServiceResponse>& response) const override
    {
        Call call;
        call.kind = Call::Response;
        call.node = node;
        call.response = response;
        add(std::move(call));
    }

    // Waits (hang guard only) until `count` calls have come and returns them.
    std::vector<Call> WaitFor(std::size_t count) const
    {
        std::unique_lock<std::mutex> lock(mutex);
        EXPECT_TRUE(arrived.wait_for(lock, kHangGuard, [&] { return calls.size() >= count; }))
            << "only " << calls.size() << " of " << count << " calls came";
        return calls;
    }
    void Clear() const
    {
        const std::lock_guard<std::mutex> lock(mutex);
        calls.clear();
    }

    bool throwOnDecoded = false;
    // Every this many decoded calls one keeps its vector; 0 keeps none.
    unsigned holdEvery = 0;

private:
    void add(Call call) const
    {
        call.thread = std::this_thread::get_id();
        const std::lock_guard<std::mutex> lock(mutex);
        calls.push_back(std::move(call));
        arrived.notify_all();
    }

    mutable std::mutex mutex;
    mutable std::condition_variable arrived;
    mutable std::vector<Call> calls;
    mutable unsigned decodedCount = 0;
};

// A variant whose transformer can be taken away, which makes decoding fail.
class LosingTransformer : public ScriptedVariant {
public:
    using ScriptedVariant::ScriptedVariant;
    std::shared_ptr<TransformSample> GetTransformer() const override
    {
        return lose ? nullptr : ScriptedVariant::GetTransformer();
    }
    std::atomic<bool> lose{false};
};

// AP from the node to the computer, FEP with the sample number, data tag.
Bytes dataFrame(unsigned node, unsigned sampleNumber, const Bytes& items)
{
    HeaderMap headers;
    headers[AP] = std::make_shared<AddressingProtocolHeader>(node, 0, false, 0);
    headers[FEP] = std::make_shared<FrameEncapsulationHeader>(sampleNumber, false, 0, 0);
    headers[QDP] = std::make_shared<DataProtocolHeader>(QDP, std::uint8_t{0});
    Bytes frame = GeneralProtocolHeader::getBytes(headers);
    frame.insert(frame.end(), items.begin(), items.end());
    return frame;
}

// A sample block of the accelerometer on sampling channel 2: the presence
// field, then three 16-bit words per sample, x counting up from `firstX`.
Bytes accelerometerBlock(unsigned count, int firstX)
{
    DBF presence(6);
    presence.Set(2, true);
    Bytes item = {static_cast<std::uint8_t>(2 + 6 * count)};
    presence.Pack(item);
    for (unsigned k = 0; k < count; ++k) {
        const int x = firstX + static_cast<int>(k) * 16;
        for (const int word : {x, 0, 64}) {
            item.push_back(static_cast<std::uint8_t>(word >> 8));
            item.push_back(static_cast<std::uint8_t>(word));
        }
    }
    return item;
}

// A sample block whose one channel, 4, no map of the node names.
Bytes unmappedBlock()
{
    DBF presence(6);
    presence.Set(4, true);
    Bytes item = {static_cast<std::uint8_t>(2 + 2)};
    presence.Pack(item);
    item.push_back(0x12);
    item.push_back(0x34);
    return item;
}

Bytes configFrame(unsigned node, const TavorinConfig& config)
{
    HeaderMap headers;
    headers[AP] = std::make_shared<AddressingProtocolHeader>(node, 0, false, 0);
    headers[QDP] = std::make_shared<DataProtocolHeader>(QDP, std::uint8_t{0});
    Bytes frame = GeneralProtocolHeader::getBytes(headers);
    const Bytes items = config.GetBytes();
    frame.insert(frame.end(), items.begin(), items.end());
    return frame;
}

class LinkReceive : public test::LinkTest {
protected:
    void SetUp() override
    {
        DataBuffer::CleanUp(kPort);
        link = MakeReceiving<ScriptedVariant>();
    }
    void TearDown() override
    {
        // Stopping drops the endpoints, which hold their links.
        for (const auto& made : links) {
            made->Disconnect(false, false);
        }
        DataBuffer::CleanUp(kPort);
        test::LinkTest::TearDown();
    }

    // The endpoints take their time from a clock that stands still.
    template <class Variant>
    std::shared_ptr<Variant> MakeReceiving()
    {
        TransportHandlerOptions transport;
        transport.clock = [] { return TransportTime(std::chrono::seconds(1000)); };
        transport.retryThread = false;
        auto made = QDPConnection::Make<Variant>(Settings(kPort), Environment(transport));
        made->AddListener(recorder);
        links.push_back(made);
        return made;
    }

    bool Feed(const Bytes& payload) { return Feed(*link, payload); }
    static bool Feed(QDPConnection& to, const Bytes& payload)
    {
        return to.ParseFastMAC4(payload, 0, static_cast<unsigned>(payload.size()));
    }

    // The calls so far, known complete once a plain data message fed after
    // them has come; that message's two calls are left out.
    std::vector<Call> CallsBefore(QDPConnection& to, std::size_t expected)
    {
        EXPECT_TRUE(Feed(to, hex("02 00 00 00 00 63 06")));
        auto calls = recorder->WaitFor(expected + 2);
        EXPECT_EQ(calls.size(), expected + 2);
        if (calls.size() >= 2) {
            EXPECT_EQ(calls[calls.size() - 2].node, 0x63u) << "the marker comes last";
            calls.resize(calls.size() - 2);
        }
        return calls;
    }

    std::thread::id ListenThread() { return RunOn(AsyncThread::GetIOContext(ContextType::Listen)); }

    const std::shared_ptr<CallRecorder> recorder = std::make_shared<CallRecorder>();
    std::shared_ptr<ScriptedVariant> link;
    std::vector<std::shared_ptr<QDPConnection>> links;
};

void expectEmptyDecoded(const Call& call, unsigned node)
{
    EXPECT_EQ(call.kind, Call::Decoded);
    EXPECT_EQ(call.node, node);
    EXPECT_TRUE(call.samples.empty());
    EXPECT_EQ(call.configurations, 0u);
    EXPECT_EQ(call.commands, 0u);
}

void expectRaw(const Call& call, const std::string& record)
{
    EXPECT_EQ(call.kind, Call::Raw);
    EXPECT_EQ(utils::toHex(call.record, 0, 0), utils::toHex(hex(record), 0, 0));
}

TEST_F(LinkReceive, DataMessageGivesTheDecodedThenTheRawCallOnTheListenThread)
{
    EXPECT_TRUE(Feed(hex("02 00 00 00 00 05 06")));
    const auto calls = recorder->WaitFor(2);
    ASSERT_EQ(calls.size(), 2u);
    expectEmptyDecoded(calls[0], kQDPConnectionReceiveNode);
    expectRaw(calls[1], "00 00 00 0C 02 02 00 00 00 00 05 06");
    const auto listen = ListenThread();
    EXPECT_EQ(calls[0].thread, listen);
    EXPECT_EQ(calls[1].thread, listen);
}

struct RejectedCase {
    const char* name;
    const char* payload;
    // Logged at level 2, when not empty.
    const char* line;
};

class RejectedPayload : public LinkReceive, public testing::WithParamInterface<RejectedCase> {};

TEST_P(RejectedPayload, GivesFalseAndNothingElse)
{
    test::LogCapture capture(2);
    EXPECT_FALSE(Feed(hex(GetParam().payload)));
    EXPECT_TRUE(CallsBefore(*link, 0).empty());
    for (const unsigned node : {0u, kQDPConnectionReceiveNode}) {
        unsigned long lost = 0;
        unsigned long received = 0;
        DataBuffer::GetStats(kPort, node, lost, received);
        EXPECT_EQ(received, 0u) << node;
    }
    if (*GetParam().line != '\0') {
        const auto texts = capture.Texts();
        EXPECT_EQ(std::count(texts.begin(), texts.end(), GetParam().line), 1);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, RejectedPayload,
                         testing::Values(RejectedCase{"NoAddressing", "06", ""},
                                         RejectedCase{"FromZeroToAll", "02 00 FF FF 00 00 06",
                                                      "srcID=0. destID=broadcast"},
                                         RejectedCase{"AddressingOnly", "02 00 00 00 00 05", ""}),
                         [](const testing::TestParamInfo<RejectedCase>& info) { return std::string(info.param.name); });

TEST_F(LinkReceive, ReprogrammingReplyReachesTheListenersOnlyAsAResponse)
{
    EXPECT_FALSE(Feed(hex("02 00 00 00 00 05 01 11 21 01")));
    const auto calls = CallsBefore(*link, 1);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].kind, Call::Response);
    EXPECT_EQ(calls[0].node, kQDPConnectionReceiveNode);
    ASSERT_TRUE(calls[0].response);
    EXPECT_EQ(calls[0].response->ToString(), L"RRPResponse success=true, responseCode=1");
}

TEST_F(LinkReceive, EchoReplyIsDeliveredAndRecordedWithItsPayload)
{
    ASSERT_TRUE(link->WriteServiceRequest(ServiceRequest(SERVICE_GENERAL, 0, SERVICE_VERSION_1, {}), kQDPConnectionReceiveNode));
    EXPECT_TRUE(Feed(hex("02 00 00 00 00 05 01 10 41 00 01 00 00 01 00")));
    const auto calls = recorder->WaitFor(3);
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].kind, Call::Response);
    EXPECT_EQ(calls[0].node, kQDPConnectionReceiveNode);
    const auto echo = std::dynamic_pointer_cast<ServiceResponseEcho>(calls[0].response);
    ASSERT_TRUE(echo);
    EXPECT_EQ(echo->version, 1u);
    EXPECT_EQ(echo->mtuLength, 256u);
    expectEmptyDecoded(calls[1], kQDPConnectionReceiveNode);
    // The reply behind the service header stays in the record, so that a
    // stored reply can be decoded again.
    expectRaw(calls[2], "00 00 00 14 02 02 00 00 00 00 05 01 10 41 00 01 00 00 01 00");
}

TEST_F(LinkReceive, ReplyToAnUnknownRequestIsLoggedButStillRecorded)
{
    test::LogCapture capture(0);
    EXPECT_TRUE(Feed(hex("02 00 00 00 00 05 01 10 41 00 01 00 00 01 00")));
    const auto calls = CallsBefore(*link, 2);
    ASSERT_EQ(calls.size(), 2u);
    expectEmptyDecoded(calls[0], kQDPConnectionReceiveNode);
    expectRaw(calls[1], "00 00 00 14 02 02 00 00 00 00 05 01 10 41 00 01 00 00 01 00");
    const auto texts = capture.Texts();
    EXPECT_EQ(test::countStartingWith(texts, "Exception parsing ServiceProtocol (requestID=1)"), 1u);
}

bool wasWritten(const ScriptedVariant& variant, const Bytes& frame)
{
    const auto written = variant.Written();
    return std::find(written.begin(), written.end(), frame) != written.end();
}

struct TransportCase {
    const char* name;
    const char* frame;
    // Written back to the node, when not empty.
    const char* acknowledgement;
};

class TransportMessage : public LinkReceive, public testing::WithParamInterface<TransportCase> {};

TEST_P(TransportMessage, ComesThroughTheNodesEndpoint)
{
    EXPECT_FALSE(Feed(hex(GetParam().frame)));
    const auto calls = CallsBefore(*link, 2);
    ASSERT_EQ(calls.size(), 2u);
    expectEmptyDecoded(calls[0], kQDPConnectionReceiveNode);
    expectRaw(calls[1], "00 00 00 0C 02 02 00 00 00 00 05 06");
    if (*GetParam().acknowledgement != '\0') {
        EXPECT_TRUE(wasWritten(*link, hex(GetParam().acknowledgement)));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TransportMessage,
    testing::Values(TransportCase{"Unreliable", "02 00 00 00 00 05 04 00 01 06", ""},
                    TransportCase{"Reliable", "02 00 00 00 00 05 04 00 41 06", "02 00 00 05 00 00 04 08 41"}),
    [](const testing::TestParamInfo<TransportCase>& info) { return std::string(info.param.name); });

TEST_F(LinkReceive, RepeatedSequenceIdWithinTheWindowIsRefused)
{
    EXPECT_FALSE(Feed(hex("02 00 00 00 00 05 04 00 01 06")));
    EXPECT_FALSE(Feed(hex("02 00 00 00 00 05 04 00 41 06")));
    EXPECT_EQ(CallsBefore(*link, 2).size(), 2u) << "only the first message is delivered";
    EXPECT_TRUE(wasWritten(*link, hex("02 00 00 05 00 00 04 10 41 02")));
}

TEST_F(LinkReceive, SamplesAreBufferedBeforeTheListenersHearOfThem)
{
    // The transformer learns the configuration through its own listener.
    EXPECT_TRUE(Feed(configFrame(kQDPConnectionReceiveNode, *test::accelerometerConfig())));
    const auto learned = recorder->WaitFor(2);
    ASSERT_EQ(learned.size(), 2u);
    EXPECT_EQ(learned[0].configurations, 1u);
    recorder->Clear();

    struct Case {
        std::vector<unsigned> blocks;
    };
    unsigned long bufferedBefore = 0;
    unsigned sampleNumber = 4;
    for (const Case& c : {Case{{1}}, Case{{4}}, Case{{3, 2}}}) {
        Bytes items;
        int firstX = 100;
        unsigned total = 0;
        for (const unsigned count : c.blocks) {
            const Bytes block = accelerometerBlock(count, firstX);
            items.insert(items.end(), block.begin(), block.end());
            firstX += static_cast<int>(count) * 16;
            total += count;
        }
        recorder->Clear();
        EXPECT_TRUE(Feed(dataFrame(kQDPConnectionReceiveNode, sampleNumber, items)));
        sampleNumber += 4;
        const auto calls = recorder->WaitFor(2);
        ASSERT_EQ(calls.size(), 2u);
        const Call& decoded = calls[0];
        ASSERT_EQ(decoded.kind, Call::Decoded);
        ASSERT_EQ(decoded.samples.size(), total);
        EXPECT_EQ(decoded.buffered, bufferedBefore + total) << "buffered before the call";
        bufferedBefore = decoded.buffered;
        const auto buffered = DataBuffer::GetSamples(kPort, kQDPConnectionReceiveNode, total, true);
        ASSERT_EQ(buffered.size(), total);
        for (unsigned k = 0; k < total; ++k) {
            ASSERT_TRUE(decoded.samples[k].accelValid);
            EXPECT_EQ(buffered[k].accel, decoded.samples[k].accel);
            if (k > 0) {
                EXPECT_GT(decoded.samples[k].accel[0], decoded.samples[k - 1].accel[0]) << "blocks keep their order";
            }
        }
        EXPECT_EQ(calls[1].kind, Call::Raw);
    }
}

// A sample message that comes twice (a retry forwarded twice) is delivered
// once; the same values under the next sample number are a new message.
TEST_F(LinkReceive, ARepeatedSampleMessageIsDeliveredOnce)
{
    EXPECT_TRUE(Feed(configFrame(kQDPConnectionReceiveNode, *test::accelerometerConfig())));
    ASSERT_EQ(recorder->WaitFor(2).size(), 2u);
    recorder->Clear();

    const Bytes items = accelerometerBlock(4, 100);
    const Bytes first = dataFrame(kQDPConnectionReceiveNode, 4, items);
    EXPECT_TRUE(Feed(first));
    EXPECT_TRUE(Feed(first));
    EXPECT_TRUE(Feed(dataFrame(kQDPConnectionReceiveNode, 8, items)));
    const auto calls = CallsBefore(*link, 4);
    ASSERT_EQ(calls.size(), 4u);
    EXPECT_EQ(calls[0].samples.size(), 4u);
    EXPECT_EQ(calls[2].samples.size(), 4u);
    EXPECT_NE(calls[0].samples.front().seqNr, calls[2].samples.front().seqNr);
    unsigned long lost = 0;
    unsigned long received = 0;
    DataBuffer::GetStats(kPort, kQDPConnectionReceiveNode, lost, received);
    EXPECT_EQ(received, 8u);
}

// Before its configuration came a node's blocks cannot be read: they give
// no samples and no losses, and counting starts with the first frame read.
TEST_F(LinkReceive, BeforeItsConfigurationANodesFramesGiveNoSamples)
{
    const Bytes items = accelerometerBlock(4, 100);
    EXPECT_TRUE(Feed(dataFrame(kQDPConnectionReceiveNode, 1200, items)));
    EXPECT_TRUE(Feed(dataFrame(kQDPConnectionReceiveNode, 1240, items)));
    EXPECT_TRUE(Feed(configFrame(kQDPConnectionReceiveNode, *test::accelerometerConfig())));
    EXPECT_TRUE(Feed(dataFrame(kQDPConnectionReceiveNode, 1320, items)));
    const auto calls = CallsBefore(*link, 8);
    ASSERT_EQ(calls.size(), 8u);
    EXPECT_TRUE(calls[0].samples.empty());
    EXPECT_TRUE(calls[2].samples.empty());
    ASSERT_EQ(calls[6].samples.size(), 4u);
    EXPECT_EQ(calls[6].samples.front().lostSamples, 0u);
    unsigned long lost = 0;
    unsigned long received = 0;
    DataBuffer::GetStats(kPort, kQDPConnectionReceiveNode, lost, received);
    EXPECT_EQ(received, 4u);
    EXPECT_EQ(lost, 0u);
}

// With the node's timing known, a frame that comes after a later one is
// left out: the later one counted its samples lost already. A copy of a
// frame that differs in its headers only is left out by its sample numbers.
TEST_F(LinkReceive, ALateOrCopiedFrameIsLeftOutAndEachMissingSampleCountedOnce)
{
    EXPECT_TRUE(Feed(configFrame(kQDPConnectionReceiveNode, *test::accelerometerConfig())));
    ASSERT_EQ(recorder->WaitFor(2).size(), 2u);
    recorder->Clear();
    link->GetTransformer()->setServiceInfo(kQDPConnectionReceiveNode, test::versionResponse(32));

    const Bytes items = accelerometerBlock(4, 100);
    Bytes copy = dataFrame(kQDPConnectionReceiveNode, 1320, items);
    copy.push_back(0x01);  // an item of its prefix alone: nothing to decode
    for (const unsigned frame : {1200, 1280, 1240, 1320}) {
        EXPECT_TRUE(Feed(dataFrame(kQDPConnectionReceiveNode, frame, items)));
    }
    EXPECT_TRUE(Feed(copy));
    const auto calls = CallsBefore(*link, 10);
    ASSERT_EQ(calls.size(), 10u);
    std::vector<std::size_t> counts;
    std::vector<std::uint32_t> lostAtFront;
    for (std::size_t k = 0; k < calls.size(); k += 2) {
        counts.push_back(calls[k].samples.size());
        lostAtFront.push_back(calls[k].samples.empty() ? 0 : calls[k].samples.front().lostSamples);
        EXPECT_TRUE(calls[k].samples.empty() || calls[k].samples.front().timestampValid);
    }
    EXPECT_EQ(counts, (std::vector<std::size_t>{4, 4, 0, 4, 0}));
    EXPECT_EQ(lostAtFront, (std::vector<std::uint32_t>{0, 4, 0, 0, 0}));
    unsigned long lost = 0;
    unsigned long received = 0;
    DataBuffer::GetStats(kPort, kQDPConnectionReceiveNode, lost, received);
    EXPECT_EQ(received, 12u);
    EXPECT_EQ(lost, 4u);
}

// A node whose identity never comes: at the default level the user sees
// why its frames are decoded without the map, once; the detail level names
// the channel the map lacks once, not in every frame.
TEST_F(LinkReceive, ANodeGivenUpForItsIdentityIsToldOnceAtTheDefaultLevel)
{
    constexpr unsigned kHeldFrames = 6;
    const std::string reason = "(identity still unknown " + std::to_string(QDPConnection::kIdentityWait.count()) +
                               " s after the configuration)";
    const struct {
        unsigned node;
        int level;
        std::size_t channelLines;
    } rows[] = {{5, -2, 0}, {6, 0, 1}};
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::Message() << "debug level " << row.level);
        test::LogCapture log(row.level);
        EXPECT_TRUE(Feed(configFrame(row.node, *test::accelerometerConfig())));
        for (unsigned frame = 0; frame < kHeldFrames; ++frame) {
            EXPECT_TRUE(Feed(dataFrame(row.node, 1200 + 40 * frame, unmappedBlock())));
        }
        AdvanceOnSerial(QDPConnection::kIdentityWait);
        // Frames after the wait are decoded at once.
        for (unsigned frame = kHeldFrames; frame < 2 * kHeldFrames; ++frame) {
            EXPECT_TRUE(Feed(dataFrame(row.node, 1200 + 40 * frame, unmappedBlock())));
        }
        FlushListeners();
        const auto texts = log.Texts();
        const std::string node = "addrID=" + std::to_string(row.node) + ", ";
        EXPECT_EQ(test::countStartingWith(texts, node + std::to_string(kHeldFrames) +
                                                     " held frames decoded without the node's channel map " + reason),
                  1u);
        EXPECT_EQ(test::countStartingWith(texts, node + "frames decoded without"), 0u);
        EXPECT_EQ(test::countStartingWith(texts, "non-legacy channel=4 without mapping"), row.channelLines);
    }
}

TEST_F(LinkReceive, FailedDecodingIsLoggedAndTheNextPayloadDecodes)
{
    const auto losing = MakeReceiving<LosingTransformer>();
    test::LogCapture capture(0);
    losing->lose = true;
    EXPECT_FALSE(Feed(*losing, hex("02 00 00 00 00 05 06")));
    losing->lose = false;
    EXPECT_TRUE(CallsBefore(*losing, 0).empty());
    const auto texts = capture.Texts();
    EXPECT_EQ(std::count(texts.begin(), texts.end(), "Exception parsing/processing data: QDPConnection: no transformer"),
              1);
    EXPECT_EQ(std::count(texts.begin(), texts.end(),
                         "Exception parsing fastmac4 message QDPConnection: no transformer, buffer [0,7) 02000000 000506"),
              1);
}

TEST_F(LinkReceive, ManyMessagesKeepTheirOrderAndAThrowingListenerStillGetsTheRawCall)
{
    recorder->throwOnDecoded = true;
    constexpr unsigned kMessages = 1000;
    for (unsigned i = 0; i < kMessages; ++i) {
        EXPECT_TRUE(Feed(dataFrame(1 + i % 8, i, {})));
    }
    const auto calls = recorder->WaitFor(2 * kMessages);
    ASSERT_EQ(calls.size(), 2 * kMessages);
    for (unsigned i = 0; i < kMessages; ++i) {
        const Call& decoded = calls[2 * i];
        const Call& raw = calls[2 * i + 1];
        ASSERT_EQ(decoded.kind, Call::Decoded) << i;
        EXPECT_EQ(decoded.node, 1 + i % 8);
        ASSERT_EQ(raw.kind, Call::Raw) << i;
        // The frame header's sample number sits behind the addressing header.
        ASSERT_EQ(raw.record.size(), 18u);
        EXPECT_EQ(utils::getUnsigned(raw.record.data() + 13, 32), i);
    }
}

TEST_F(LinkReceive, RepliesQueuedBetweenMessagesKeepTheirPlace)
{
    constexpr unsigned kRounds = 300;
    for (unsigned i = 0; i < kRounds; ++i) {
        EXPECT_TRUE(Feed(dataFrame(1, i, {})));
        EXPECT_FALSE(Feed(hex("02 00 00 00 00 05 01 11 21 01")));
    }
    const auto calls = recorder->WaitFor(3 * kRounds);
    ASSERT_EQ(calls.size(), 3 * kRounds);
    for (unsigned i = 0; i < kRounds; ++i) {
        ASSERT_EQ(calls[3 * i].kind, Call::Decoded) << i;
        ASSERT_EQ(calls[3 * i + 1].kind, Call::Raw) << i;
        EXPECT_EQ(utils::getUnsigned(calls[3 * i + 1].record.data() + 13, 32), i);
        ASSERT_EQ(calls[3 * i + 2].kind, Call::Response) << i;
    }
}

// Messages of one read reach the Listen thread when the last read batch is
// released, in order; a reply in the read goes out with the messages before
// it, so it keeps its place, and a nested batch holds nothing back itself.
TEST_F(LinkReceive, AReadBatchHandsItsMessagesOverTogetherAndKeepsTheirOrder)
{
    {
        const QDPConnection::ReadBatch outer(*link);
        EXPECT_TRUE(Feed(dataFrame(1, 1, {})));
        EXPECT_FALSE(Feed(hex("02 00 00 00 00 05 01 11 21 01")));
        {
            const QDPConnection::ReadBatch inner(*link);
            EXPECT_TRUE(Feed(dataFrame(2, 2, {})));
        }
        EXPECT_TRUE(Feed(dataFrame(3, 3, {})));
        FlushListeners();
        const auto early = recorder->WaitFor(0);
        ASSERT_EQ(early.size(), 3u) << "only what the reply sent ahead has come";
        EXPECT_EQ(early[2].kind, Call::Response);
    }
    const auto calls = recorder->WaitFor(7);
    ASSERT_EQ(calls.size(), 7u);
    const Call::Kind kinds[] = {Call::Decoded, Call::Raw, Call::Response, Call::Decoded,
                                Call::Raw,     Call::Decoded, Call::Raw};
    // A raw call names no node.
    const unsigned nodes[] = {1, 0, 5, 2, 0, 3, 0};
    for (std::size_t i = 0; i < calls.size(); ++i) {
        EXPECT_EQ(calls[i].kind, kinds[i]) << i;
        EXPECT_EQ(calls[i].node, nodes[i]) << i;
    }
    // Released, the link hands each message over again as it comes.
    EXPECT_TRUE(Feed(dataFrame(4, 4, {})));
    EXPECT_EQ(recorder->WaitFor(9).size(), 9u);
}

// Held messages are buffered at once: only the listener calls wait.
TEST_F(LinkReceive, AHeldMessageIsBufferedBeforeTheBatchEnds)
{
    EXPECT_TRUE(Feed(configFrame(kQDPConnectionReceiveNode, *test::accelerometerConfig())));
    ASSERT_EQ(recorder->WaitFor(2).size(), 2u);
    recorder->Clear();
    const QDPConnection::ReadBatch batch(*link);
    EXPECT_TRUE(Feed(dataFrame(kQDPConnectionReceiveNode, 1, accelerometerBlock(2, 0))));
    unsigned long lost = 0;
    unsigned long received = 0;
    DataBuffer::GetStats(kPort, kQDPConnectionReceiveNode, lost, received);
    EXPECT_EQ(received, 2u);
    FlushListeners();
    EXPECT_TRUE(recorder->WaitFor(0).empty());
}

// Spent messages are filled again for later ones: each call still gets its
// own samples alone, none left over from a longer message before, and what a
// listener keeps is never refilled under it.
TEST_F(LinkReceive, ReusedMessagesCarryOnlyTheirOwnSamplesAndKeptOnesStayAsTheyCame)
{
    EXPECT_TRUE(Feed(configFrame(kQDPConnectionReceiveNode, *test::accelerometerConfig())));
    ASSERT_EQ(recorder->WaitFor(2).size(), 2u);
    recorder->Clear();
    // Every other message of the node with samples.
    recorder->holdEvery = 4;

    constexpr unsigned kReads = 40;
    constexpr unsigned kPerRead = 5;
    unsigned sampleNumber = 4;
    std::vector<unsigned> counts;
    for (unsigned read = 0; read < kReads; ++read) {
        const QDPConnection::ReadBatch batch(*link);
        for (unsigned m = 0; m < kPerRead; ++m) {
            // Long and short messages alternate, and a node without samples
            // comes between.
            const unsigned count = (read + m) % 2 == 0 ? 4 : 1;
            EXPECT_TRUE(Feed(dataFrame(kQDPConnectionReceiveNode, sampleNumber,
                                       accelerometerBlock(count, static_cast<int>(sampleNumber) * 100))));
            sampleNumber += count;
            counts.push_back(count);
            EXPECT_TRUE(Feed(dataFrame(1, read * kPerRead + m, {})));
            counts.push_back(0);
        }
    }
    const auto calls = recorder->WaitFor(2 * counts.size());
    ASSERT_EQ(calls.size(), 2 * counts.size());
    for (std::size_t i = 0; i < counts.size(); ++i) {
        const Call& decoded = calls[2 * i];
        ASSERT_EQ(decoded.kind, Call::Decoded) << i;
        ASSERT_EQ(decoded.samples.size(), counts[i]) << i;
        EXPECT_EQ(decoded.configurations, 0u) << i;
    }
    std::size_t held = 0;
    for (const Call& call : calls) {
        if (!call.held) {
            continue;
        }
        ++held;
        ASSERT_EQ(call.held->size(), call.samples.size());
        for (std::size_t k = 0; k < call.samples.size(); ++k) {
            EXPECT_EQ((*call.held)[k].accel, call.samples[k].accel);
            EXPECT_EQ((*call.held)[k].sampleNr, call.samples[k].sampleNr);
        }
    }
    EXPECT_EQ(held, counts.size() / 4);
}

}  // namespace
}  // namespace tavorin
