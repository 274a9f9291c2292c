// The external link driven in process: a writer that records every frame
// it is handed, bytes pushed into the link's reader, and the simulated
// device carried over the program's channel.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <stdexcept>
#include <thread>
#include <vector>

#include "LinkTestSupport.h"
#include "PtyNodeLink.h"
#include "data/DataBuffer.h"
#include "data/NodeValidator.h"
#include "data/Sample.h"
#include "data/ServiceResponseEcho.h"
#include "data/ServiceResponseGetSerialNr.h"
#include "data/Strings.h"
#include "data/TavorinConfig.h"
#include "data/TransformSample.h"
#include "data/config/GlobalSamplingConfig.h"
#include "data/config/RadioConfig.h"
#include "dll/TavorinAPI.h"
#include "io/ExternalConnHandler.h"
#include "io/headers/APHeader.h"
#include "sim/SimDevice.h"
#include "sim/SimTransport.h"
#include "support/LogCapture.h"
#include "support/TextShape.h"

namespace tavorin {
namespace {

using test::Bytes;
using Status = test::RecordingListener::Status;

// The transformer's request for every kind of configuration of all nodes.
const Bytes kConfigRequest4 = {0x01, 0x2F, 0x04, 0x00, 0x0C, 0x02, 0x00, 0xFF, 0xFF, 0x00,
                               0x00, 0x06, 0x05, 0xBB, 0xFF, 0xFF, 0x7E, 0x3C, 0x7F, 0x03};
// A data message of node 0 to node 5 without items, as version 4 with one
// byte of fill and as version 3, and its record for the listeners.
const Bytes kDataFrame4 = {0x01, 0x2F, 0x04, 0x00, 0x07, 0x02, 0x00, 0x00,
                           0x00, 0x00, 0x05, 0x06, 0xF7, 0xFB, 0x03, 0x00};
const Bytes kDataFrame3 = {0x01, 0x2F, 0x03, 0x07, 0x02, 0x00, 0x00, 0x00, 0x00, 0x05, 0x06, 0xF3, 0x03};
const Bytes kDataRecord = {0x00, 0x00, 0x00, 0x0C, 0x02, 0x02, 0x00, 0x00, 0x00, 0x00, 0x05, 0x06};

using test::countStartingWith;

// The embedding program's side: one entry per Write call.
class RecordingWriter : public ExternalConnWriter {
public:
    void Write(const std::vector<std::uint8_t>& bytes) override
    {
        const std::lock_guard<std::mutex> lock(mutex);
        frames.push_back(bytes);
    }
    std::vector<Bytes> Frames() const
    {
        const std::lock_guard<std::mutex> lock(mutex);
        return frames;
    }
    void Clear()
    {
        const std::lock_guard<std::mutex> lock(mutex);
        frames.clear();
    }

private:
    mutable std::mutex mutex;
    std::vector<Bytes> frames;
};

// Also keeps the raw records and, per node, the configurations and samples.
class DataListener : public test::RecordingListener {
public:
    using test::RecordingListener::Received;

    void Received(const std::wstring& source, unsigned node,
                  const std::shared_ptr<std::vector<TavorinConfig>>& configurations,
                  const std::shared_ptr<std::vector<TavorinCommands>>& commands,
                  const std::shared_ptr<std::vector<Sample>>& samples) const override
    {
        test::RecordingListener::Received(source, node, configurations, commands, samples);
        {
            const std::lock_guard<std::mutex> lock(mutex);
            configurationCount[node] += configurations ? configurations->size() : 0;
            if (samples) {
                auto& kept = samplesByNode[node];
                kept.insert(kept.end(), samples->begin(), samples->end());
            }
        }
        changed.notify_all();
    }
    void Received(const std::wstring& /*source*/, const std::vector<std::uint8_t>& bytes) const override
    {
        const std::lock_guard<std::mutex> lock(mutex);
        records.push_back(bytes);
    }

    void ReceivedServiceResponse(const std::wstring& source, unsigned node,
                                 const std::shared_ptr<ServiceResponse>& response) const override
    {
        test::RecordingListener::ReceivedServiceResponse(source, node, response);
        if (std::dynamic_pointer_cast<ServiceResponseEcho>(response)) {
            const std::lock_guard<std::mutex> lock(mutex);
            ++echoes;
        }
    }

    std::vector<Bytes> Records() const
    {
        const std::lock_guard<std::mutex> lock(mutex);
        return records;
    }
    unsigned Echoes() const
    {
        const std::lock_guard<std::mutex> lock(mutex);
        return echoes;
    }
    std::map<unsigned, std::size_t> Configurations() const
    {
        const std::lock_guard<std::mutex> lock(mutex);
        return configurationCount;
    }
    std::vector<Sample> SamplesOf(unsigned node) const
    {
        const std::lock_guard<std::mutex> lock(mutex);
        const auto found = samplesByNode.find(node);
        return found == samplesByNode.end() ? std::vector<Sample>{} : found->second;
    }
    // Hang guard only: every node has delivered a configuration.
    bool WaitForConfigurations(const std::vector<unsigned>& nodes) const
    {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, test::kHangGuard, [&] {
            return std::all_of(nodes.begin(), nodes.end(), [&](unsigned node) {
                const auto found = configurationCount.find(node);
                return found != configurationCount.end() && found->second > 0;
            });
        });
    }

private:
    mutable std::mutex mutex;
    mutable std::condition_variable changed;
    mutable std::vector<Bytes> records;
    mutable unsigned echoes = 0;
    mutable std::map<unsigned, std::size_t> configurationCount;
    mutable std::map<unsigned, std::vector<Sample>> samplesByNode;
};

// Nodes whose one channel of three 16-bit values the decoder knows by
// their serial numbers; the channels are forgotten when it goes.
class PatternNodes {
public:
    static constexpr ConfigType kCustom = static_cast<ConfigType>(24);
    static constexpr unsigned kValues = 3;
    static constexpr unsigned kFrameSize = 4;

    // A frame rate that divides the 2000 Hz radio cycle; the global rate
    // follows, kFrameSize samples a frame.
    PatternNodes(sim::SimDevice& device, const std::vector<unsigned>& nodes, std::uint64_t identityDelayMs = 0,
                 unsigned framesPerSecond = 50)
    {
        for (const unsigned address : nodes) {
            sim::SimNodeSpec node = test::PtyNodeSpec(address, kFrameSize);
            auto radio = std::make_shared<RadioConfig>();
            radio->nSlots = static_cast<std::uint8_t>(2000 / framesPerSecond);
            node.config.AddConfig(radio);
            auto sampling = std::make_shared<GlobalSamplingConfig>();
            sampling->frameSize = kFrameSize;
            sampling->freq = static_cast<std::uint16_t>(framesPerSecond * kFrameSize);
            node.config.AddConfig(sampling);
            node.identity = sim::NodeIdentity::Node(32, address);
            node.channels = {{0, Channel(16, kValues, kCustom)}};
            node.identityDelayMs = identityDelayMs;
            const auto& serial = node.identity.serial;
            serials.push_back(
                ServiceResponseGetSerialNr(serial.data(), 0, static_cast<unsigned>(serial.size())).serialNr);
            TransformSample::CustomChannelAdd(serials.back(), 0, Channel(16, kValues, kCustom));
            device.AddNode(node);
        }
    }
    ~PatternNodes()
    {
        for (const auto serial : serials) {
            TransformSample::CustomChannelRemove(serial, -1);
        }
    }
    PatternNodes(const PatternNodes&) = delete;
    PatternNodes& operator=(const PatternNodes&) = delete;

    // Every sample of `frames` frames of the node, in order, with its values.
    static void ExpectPattern(const std::vector<Sample>& samples, unsigned address, unsigned frames)
    {
        ASSERT_EQ(samples.size(), frames * kFrameSize);
        for (std::uint32_t k = 0; k < samples.size(); ++k) {
            ExpectSample(samples[k], address, k);
        }
    }
    // The values the node sent as its sample `number`.
    static void ExpectSample(const Sample& sample, unsigned address, std::uint32_t number)
    {
        const auto values = sample.custom.find(0);
        ASSERT_NE(values, sample.custom.end()) << number;
        ASSERT_EQ(values->second.size(), kValues) << number;
        for (unsigned v = 0; v < kValues; ++v) {
            ASSERT_EQ(values->second[v], static_cast<std::int16_t>(sim::PatternValue(address, 0, v, number, 16)))
                << number << "/" << v;
        }
    }

private:
    std::vector<std::uint64_t> serials;
};

// Links of the external kind made on the manual clock while it lives.
class ManualClockFactory {
public:
    explicit ManualClockFactory(LinkEnvironment environment)
    {
        previous = ConnectionHandler::SetLinkFactory(
            CONNECTION_EXTERNAL, [environment](const ConnectionSettings& settings) -> std::shared_ptr<QDPConnection> {
                return QDPConnection::Make<ExternalConnHandler>(settings, environment);
            });
    }
    ~ManualClockFactory() { ConnectionHandler::SetLinkFactory(CONNECTION_EXTERNAL, previous); }
    ManualClockFactory(const ManualClockFactory&) = delete;
    ManualClockFactory& operator=(const ManualClockFactory&) = delete;

private:
    ConnectionHandler::LinkFactory previous;
};

// A node that streamed before the link reads it, on one simulated clock
// with the link: its backlog waits in the channel behind the answer to the
// link's first request, and from then on the node sends its frames as their
// time comes.
class BacklogStart {
public:
    static constexpr unsigned kNode = 3;

    // `echoWrites`: the device answers a configuration write with its new
    // records; else the link learns them when it asks.
    BacklogStart(std::uint32_t seed, unsigned framesPerSecond, std::uint64_t identityDelayMs, bool echoWrites = true)
        : framesPerSecond(framesPerSecond)
    {
        sim::SimDevice::Options options;
        options.streamAtOnce = true;
        options.echoConfigWrites = echoWrites;
        options.record = false;
        options.seed = seed;
        options.clock = [this] { return deviceNow.load(); };
        device = std::make_unique<sim::SimDevice>(options);
        pattern = std::make_unique<PatternNodes>(*device, std::vector<unsigned>{kNode}, identityDelayMs,
                                                 framesPerSecond);
        device->Attach(channel);
    }
    ~BacklogStart() { device->Detach(); }
    BacklogStart(const BacklogStart&) = delete;
    BacklogStart& operator=(const BacklogStart&) = delete;

    // Sends the frames of `ms` more of the node's time.
    void Stream(std::uint64_t ms)
    {
        streamedMs += ms;
        const auto due = static_cast<unsigned>(streamedMs * framesPerSecond / 1000);
        device->Step(due - sent);
        sent = due;
    }
    unsigned Sent() const { return sent; }

    std::atomic<std::uint64_t> deviceNow{1000};
    // Holds what the device answers before the link has its reader.
    const std::shared_ptr<sim::ExternalTransport> channel = std::make_shared<sim::ExternalTransport>(true);
    std::unique_ptr<sim::SimDevice> device;

private:
    const unsigned framesPerSecond;
    std::unique_ptr<PatternNodes> pattern;
    std::uint64_t streamedMs = 0;
    unsigned sent = 0;
};

class ExternalLinkTest : public test::LinkTest {
protected:
    void TearDown() override
    {
        for (const auto& link : links) {
            link->Disconnect(false, false);
        }
        links.clear();
        FlushListeners();
        test::LinkTest::TearDown();
    }

    static ConnectionSettings External(const std::shared_ptr<ExternalConnWriter>& writer,
                                       const std::wstring& name = L"external")
    {
        ConnectionSettings settings(name, CONNECTION_EXTERNAL);
        settings.reliableUnrouted = false;
        settings.externalConnSettings.writer = writer;
        return settings;
    }

    // Made on the manual clock; `connect` takes it through its first
    // connect attempt.
    std::shared_ptr<ExternalConnHandler> Make(const ConnectionSettings& settings, bool connect = true)
    {
        auto link = QDPConnection::Make<ExternalConnHandler>(settings, Environment());
        link->AddListener(listener);
        links.push_back(link);
        if (connect) {
            AdvanceOnSerial(QDPConnection::kConnectDelay);
        }
        return link;
    }

    static std::shared_ptr<ExternalConnReader> ReaderOf(const QDPConnection& link)
    {
        return link.GetSettings().externalConnSettings.reader;
    }

    // Everything the channel carried so far has been walked (bytes pushed
    // while a frame was with the writer, on the Serial thread) and the
    // listeners have heard of it.
    static void Drain(sim::ExternalTransport& channel)
    {
        channel.Flush();
        RunOn(AsyncThread::GetIOContext(ContextType::Serial));
        FlushListeners();
    }

    // Hang guard only: the validator's questions and the device's answers
    // go on until every node's serial number is known.
    static bool AllIdentified(const QDPConnection& link, sim::ExternalTransport& channel,
                              const std::vector<unsigned>& nodes)
    {
        const auto transformer = link.GetTransformer();
        const auto known = [&] {
            return std::all_of(nodes.begin(), nodes.end(),
                               [&](unsigned node) { return transformer->getSerialInfo(node).serialNr != 0; });
        };
        const auto deadline = std::chrono::steady_clock::now() + test::kHangGuard;
        while (!known() && std::chrono::steady_clock::now() < deadline) {
            Drain(channel);
        }
        return known();
    }

    // A write through the library reaches the node and changes it.
    static void ExpectConfigurationWriteReaches(const sim::SimDevice& device, sim::ExternalTransport& channel,
                                                const std::wstring& name, unsigned node)
    {
        TavorinConfig change;
        auto radio = std::make_shared<RadioConfig>();
        radio->nSlots = 20;
        change.AddConfig(radio);
        ASSERT_TRUE(SendConfiguration(name, change, node));
        // Another thread may be handing frames over: this one then follows them.
        const auto written = [&] {
            const auto records = device.ConfigRecords();
            return std::any_of(records.begin(), records.end(), [&](const sim::ConfigRecord& record) {
                return record.address == node && !record.request;
            });
        };
        const auto deadline = std::chrono::steady_clock::now() + test::kHangGuard;
        while (!written() && std::chrono::steady_clock::now() < deadline) {
            Drain(channel);
        }
        EXPECT_TRUE(written());
        EXPECT_EQ(device.Config(node).GetRadioConfig().nSlots, 20);
    }

    // The link of a backlog start, heard by `recorder`, opened: its first
    // request is answered into the channel, the node's backlog of
    // `backlogMs` follows, then the link gets its reader and walks them.
    std::shared_ptr<ExternalConnHandler> OpenBehindBacklog(BacklogStart& start, const std::wstring& name,
                                                           std::uint64_t backlogMs,
                                                           const std::shared_ptr<DataListener>& recorder,
                                                           std::size_t heldFramesPerNode = 0,
                                                           const std::function<void(QDPConnection&)>& prepare = {})
    {
        LinkEnvironment environment = Environment();
        environment.heldFramesPerNode = heldFramesPerNode;
        auto link = QDPConnection::Make<ExternalConnHandler>(External(start.channel->Writer(), name), environment);
        if (prepare) {
            prepare(*link);
        }
        links.push_back(link);
        link->AddListener(listener);
        link->AddListener(recorder);
        AdvanceOnSerial(QDPConnection::kConnectDelay);
        start.Stream(backlogMs);
        start.channel->SetReader(ReaderOf(*link));
        Drain(*start.channel);
        return link;
    }

    // Twice the samples a frame at twice the rate, so that the frames keep
    // their pace, written as SendConfiguration writes it. The link's
    // transformer, which has the records asked for again, hears of the write
    // before it returns; with `heardBeforeReturn` every listener has.
    static bool WriteWiderFrames(QDPConnection& link, unsigned node, unsigned framesPerSecond,
                                 bool heardBeforeReturn = true)
    {
        const auto transformer = link.GetTransformer();
        auto sampling =
            std::make_shared<GlobalSamplingConfig>(transformer->getLastConfig(node).GetGlobalSamplingConfig());
        sampling->frameSize = 2 * PatternNodes::kFrameSize;
        sampling->freq = static_cast<std::uint16_t>(framesPerSecond * sampling->frameSize);
        TavorinConfig change;
        change.AddConfig(sampling);
        const bool written = transformer->sendConfig(node, change);
        if (heardBeforeReturn) {
            FlushListeners();
        }
        return written;
    }

    // Device and link `ms` on together, in steps of 50 ms; without
    // `hearListeners` the Listen thread is left to itself.
    void Advance(BacklogStart& start, std::uint64_t ms, bool hearListeners = true)
    {
        constexpr std::uint64_t kStepMs = 50;
        for (std::uint64_t at = 0; at < ms; at += kStepMs) {
            start.deviceNow += kStepMs;
            AdvanceOnSerial(std::chrono::milliseconds(kStepMs));
            start.Stream(kStepMs);
            start.device->Tick();
            if (hearListeners) {
                Drain(*start.channel);
            } else {
                start.channel->Flush();
                RunOn(AsyncThread::GetIOContext(ContextType::Serial));
            }
        }
    }

    // No sample counts as lost, neither in the samples nor in the link's
    // statistics, which count each sample once.
    static void ExpectNoneLost(const std::vector<Sample>& samples, const std::wstring& name, unsigned node)
    {
        std::uint32_t lostInSamples = 0;
        for (const Sample& sample : samples) {
            lostInSamples += sample.lostSamples;
        }
        EXPECT_EQ(lostInSamples, 0u);
        unsigned long lost = 0;
        unsigned long received = 0;
        DataBuffer::GetStats(name, node, lost, received);
        EXPECT_EQ(lost, 0u);
        EXPECT_EQ(received, static_cast<unsigned long>(samples.size()));
    }

    // Samples [from, to) are valid and `period` apart from `first` on.
    static void ExpectTimes(const std::vector<Sample>& samples, std::size_t from, std::size_t to, double first,
                            double period)
    {
        for (std::size_t k = from; k < to && k < samples.size(); ++k) {
            ASSERT_TRUE(samples[k].timestampValid) << k;
            ASSERT_NEAR(samples[k].timestamp, first + static_cast<double>(k - from) * period, 1e-6) << k;
        }
    }

    const std::shared_ptr<RecordingWriter> writer = std::make_shared<RecordingWriter>();
    const std::shared_ptr<DataListener> listener = std::make_shared<DataListener>();
    std::vector<std::shared_ptr<ExternalConnHandler>> links;
};

TEST_F(ExternalLinkTest, TheRegistryHandsOutTheReaderAndTheLinkOpensWithOrWithoutWriter)
{
    const ManualClockFactory factory(Environment());
    for (const bool withWriter : {true, false}) {
        SCOPED_TRACE(withWriter ? "with writer" : "without writer");
        const std::wstring name = withWriter ? L"external-written" : L"external-unwritten";
        const auto recorder = std::make_shared<DataListener>();
        const test::RegisteredListener registered(name, recorder);
        writer->Clear();
        ConnectionSettings settings = External(withWriter ? writer : nullptr, name);
        ASSERT_TRUE(ConnectionHandler::AddConnection(settings));
        EXPECT_TRUE(settings.externalConnSettings.reader);
        AdvanceOnSerial(QDPConnection::kConnectDelay);
        FlushListeners();
        EXPECT_EQ(recorder->Statuses(), (std::vector<Status>{{true, L"opened"}}));
        // The first request is told after the opening, so its answer finds the link known.
        EXPECT_GE(recorder->ConfigsSent(), 1);
        EXPECT_EQ(recorder->SentBeforeOpened(), 0);
        // Version 4 only: this link never sends a version-3 copy.
        EXPECT_EQ(writer->Frames(), withWriter ? std::vector<Bytes>{kConfigRequest4} : std::vector<Bytes>{});
        ConnectionHandler::RemoveConnection(name);
        AdvanceOnSerial(QDPConnection::kConnectDelay);
        FlushListeners();
    }
}

TEST_F(ExternalLinkTest, AMessageIsOneVersion4FramePaddedToTheMultiple)
{
    const Bytes unpadded = {0x01, 0x2F, 0x04, 0x00, 0x03, 0x01, 0x02, 0x03, 0xFB, 0xFE, 0x03};
    Bytes padded = unpadded;
    padded.push_back(0x00);
    const struct {
        unsigned padding;
        Bytes expected;
    } rows[] = {{4, padded}, {0, unpadded}, {1, unpadded}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.padding);
        ConnectionSettings settings = External(writer, L"external-" + std::to_wstring(row.padding));
        settings.paddingMultiple = row.padding;
        const auto link = Make(settings);
        // A version-3 frame received changes nothing on the sending side.
        ReaderOf(*link)->Receive(kDataFrame3);
        // The questions the validator asks the new node go out first.
        FlushListeners();
        writer->Clear();
        EXPECT_TRUE(link->WriteMessage(std::make_shared<HeaderMap>(), {0x01, 0x02, 0x03}));
        EXPECT_EQ(writer->Frames(), std::vector<Bytes>{row.expected});
    }
}

TEST_F(ExternalLinkTest, EveryFrameFillsAMultipleOfFourByDefault)
{
    const auto link = Make(External(writer));
    Bytes payload;
    for (int size = 0; size <= 9; ++size) {
        EXPECT_TRUE(link->WriteMessage(std::make_shared<HeaderMap>(), payload));
        payload.push_back(static_cast<std::uint8_t>(size));
    }
    const auto frames = writer->Frames();
    ASSERT_EQ(frames.size(), 11u);
    for (const Bytes& frame : frames) {
        EXPECT_EQ(frame.size() % 4, 0u) << frame.size();
        EXPECT_EQ(frame[2], 0x04);
    }
}

TEST_F(ExternalLinkTest, AFramePushedInAnyPiecesGivesOneRecord)
{
    const struct {
        const char* name;
        std::vector<std::size_t> cuts;
    } rows[] = {{"whole", {}}, {"two pieces", {7}}, {"bytewise", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}}};
    int made = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const auto recorder = std::make_shared<DataListener>();
        const auto link = Make(External(writer, L"external-pieces-" + std::to_wstring(made++)));
        link->AddListener(recorder);
        const auto reader = ReaderOf(*link);
        std::size_t from = 0;
        for (const std::size_t cut : row.cuts) {
            reader->Receive(Bytes(kDataFrame4.begin() + from, kDataFrame4.begin() + cut));
            from = cut;
        }
        reader->Receive(Bytes(kDataFrame4.begin() + from, kDataFrame4.end()));
        FlushListeners();
        EXPECT_EQ(recorder->Records(), std::vector<Bytes>{kDataRecord});
    }
}

TEST_F(ExternalLinkTest, FewerThanFiveBytesAreLeftForMore)
{
    const auto link = Make(External(writer));
    const auto reader = ReaderOf(*link);
    // Noise is consumed byte by byte once the walk runs.
    reader->Receive({0x40, 0x41, 0x42, 0x43});
    EXPECT_EQ(link->PendingReceived(), 4u);
    reader->Receive({0x44});
    EXPECT_EQ(link->PendingReceived(), 0u);
    FlushListeners();
    EXPECT_TRUE(listener->Records().empty());
}

TEST_F(ExternalLinkTest, AfterDisconnectOnlyANewWriterRestoresSending)
{
    const auto link = Make(External(writer));
    test::LogCapture log(0);
    link->Disconnect(false, false);
    EXPECT_FALSE(link->GetSettings().externalConnSettings.writer);
    EXPECT_FALSE(ReaderOf(*link));
    EXPECT_FALSE(link->WriteMessage(std::make_shared<HeaderMap>(), {0x01}));
    EXPECT_FALSE(link->WriteMessage(nullptr, {0x01}));
    const auto texts = log.Texts();
    EXPECT_EQ(countStartingWith(texts, "Write: external externalConnSettings.writer==nullptr"), 1u);
    EXPECT_EQ(countStartingWith(texts, "WriteMessage: HeaderMap=nullptr"), 1u);

    writer->Clear();
    EXPECT_TRUE(link->UpdateSettings(External(writer)));
    EXPECT_TRUE(link->WriteMessage(std::make_shared<HeaderMap>(), {0x01, 0x02, 0x03}));
    EXPECT_EQ(writer->Frames().size(), 1u);
}

TEST_F(ExternalLinkTest, AReaderKeptAfterItsLinkWentDoesNothing)
{
    std::shared_ptr<ExternalConnReader> reader;
    std::weak_ptr<ExternalConnHandler> gone;
    {
        auto link = QDPConnection::Make<ExternalConnHandler>(External(writer), Environment());
        link->AddListener(listener);
        reader = ReaderOf(*link);
        reader->Receive(kDataFrame4);
        link->Disconnect(false, false);
        gone = link;
    }
    // What still holds the link: waits never run and queued listener calls.
    timers->DropAll();
    FlushListeners();
    ASSERT_TRUE(gone.expired());
    reader->Receive(kDataFrame4);
    FlushListeners();
    EXPECT_EQ(listener->Records(), std::vector<Bytes>{kDataRecord});
}

TEST_F(ExternalLinkTest, TwoThreadsPushingIntoOneReaderTakeTurns)
{
    const auto link = Make(External(writer));
    const auto reader = ReaderOf(*link);
    test::LogCapture log(0);
    constexpr std::size_t kFramesPerThread = 300;
    const auto push = [&] {
        for (std::size_t k = 0; k < kFramesPerThread; ++k) {
            reader->Receive(kDataFrame4);
        }
    };
    std::thread first(push);
    std::thread second(push);
    first.join();
    second.join();
    FlushListeners();
    // A walk met by another would drop the bytes as "mutex already locked".
    EXPECT_EQ(listener->Records().size(), 2 * kFramesPerThread);
    EXPECT_EQ(countStartingWith(log.Texts(), "mutex already locked"), 0u);
}

TEST_F(ExternalLinkTest, ThreeSimulatedNodesDeliverConfigurationsAndSamples)
{
    const std::vector<unsigned> nodes = {3, 5, 7};
    constexpr unsigned kFrames = 25;
    sim::SimDevice::Options options;
    options.streamAtOnce = true;
    options.seed = 29;
    sim::SimDevice device(options);
    const PatternNodes pattern(device, nodes);
    const auto channel = std::make_shared<sim::ExternalTransport>();
    device.Attach(channel);
    const auto link = Make(External(channel->Writer()), false);
    channel->SetReader(ReaderOf(*link));
    AdvanceOnSerial(QDPConnection::kConnectDelay);

    ASSERT_TRUE(listener->WaitForConfigurations(nodes));
    // The validator's questions and the device's answers go on meanwhile:
    // samples decode once a node's serial number is known.
    ASSERT_TRUE(AllIdentified(*link, *channel, nodes));
    device.Step(kFrames);
    Drain(*channel);
    for (const unsigned address : nodes) {
        SCOPED_TRACE(address);
        PatternNodes::ExpectPattern(listener->SamplesOf(address), address, kFrames);
    }
    EXPECT_EQ(listener->Statuses(), (std::vector<Status>{{true, L"opened"}}));

    link->Disconnect(false, false);
    device.Detach();
}

// The program's writer hands the frame to the device and does not return
// before the device's answer was pushed into the link's reader: from inside
// the writer on the writing thread, or from the channel's own thread while
// the writer waits. The link opens, identifies the node, takes a
// configuration write through the library and delivers every sample.
TEST_F(ExternalLinkTest, AWriterThatAnswersBeforeItReturnsNeverFreezesTheLink)
{
    using Answering = sim::ExternalTransport::Answering;
    // Reliable messages are written while their endpoint holds its lock.
    const struct {
        const char* name;
        Answering answering;
        bool reliable;
    } rows[] = {{"answer pushed inside the writer", Answering::Inline, false},
                {"writer waits for the push", Answering::AwaitPush, false},
                {"reliable, answer pushed inside the writer", Answering::Inline, true},
                {"reliable, writer waits for the push", Answering::AwaitPush, true}};
    constexpr unsigned kNode = 3;
    constexpr unsigned kFrames = 10;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        sim::SimDevice::Options options;
        options.seed = 37;
        sim::SimDevice device(options);
        const PatternNodes pattern(device, {kNode});
        const auto channel = std::make_shared<sim::ExternalTransport>();
        channel->SetAnswering(row.answering);
        device.Attach(channel);
        const auto recorder = std::make_shared<DataListener>();
        const std::wstring name = L"external-" + utils::str2wstr(row.name);
        ConnectionSettings settings = External(channel->Writer(), name);
        settings.reliableUnrouted = row.reliable;
        const auto link = Make(settings, false);
        link->AddListener(recorder);
        ASSERT_TRUE(ConnectionHandler::RegisterConnection(link));
        channel->SetReader(ReaderOf(*link));
        AdvanceOnSerial(QDPConnection::kConnectDelay);

        ASSERT_TRUE(recorder->WaitForConfigurations({kNode}));
        ASSERT_TRUE(AllIdentified(*link, *channel, {kNode}));
        ExpectConfigurationWriteReaches(device, *channel, name, kNode);
        device.Step(kFrames);
        Drain(*channel);
        PatternNodes::ExpectPattern(recorder->SamplesOf(kNode), kNode, kFrames);

        link->Disconnect(false, false);
        device.Detach();
    }
}

// A link whose writer answers inside Write, and a second link with a writer
// that returns at once opened later in the same process: both work.
TEST_F(ExternalLinkTest, TwoLinksInOneProcessBothDeliver)
{
    using Answering = sim::ExternalTransport::Answering;
    constexpr unsigned kFrames = 10;
    const struct {
        unsigned node;
        Answering answering;
        std::wstring name;
    } rows[] = {{3, Answering::Inline, L"external-first"}, {5, Answering::Queued, L"external-second"}};
    std::vector<std::unique_ptr<sim::SimDevice>> devices;
    std::vector<std::unique_ptr<PatternNodes>> patterns;
    std::vector<std::shared_ptr<sim::ExternalTransport>> channels;
    std::vector<std::shared_ptr<DataListener>> recorders;
    for (const auto& row : rows) {
        sim::SimDevice::Options options;
        options.seed = 43 + row.node;
        devices.push_back(std::make_unique<sim::SimDevice>(options));
        patterns.push_back(std::make_unique<PatternNodes>(*devices.back(), std::vector<unsigned>{row.node}));
        channels.push_back(std::make_shared<sim::ExternalTransport>());
        channels.back()->SetAnswering(row.answering);
        devices.back()->Attach(channels.back());
        recorders.push_back(std::make_shared<DataListener>());
        const auto link = Make(External(channels.back()->Writer(), row.name), false);
        link->AddListener(recorders.back());
        ASSERT_TRUE(ConnectionHandler::RegisterConnection(link));
        channels.back()->SetReader(ReaderOf(*link));
        AdvanceOnSerial(QDPConnection::kConnectDelay);
        ASSERT_TRUE(recorders.back()->WaitForConfigurations({row.node}));
        ASSERT_TRUE(AllIdentified(*link, *channels.back(), {row.node}));
    }
    for (std::size_t k = 0; k < std::size(rows); ++k) {
        SCOPED_TRACE(k);
        ExpectConfigurationWriteReaches(*devices[k], *channels[k], rows[k].name, rows[k].node);
        devices[k]->Step(kFrames);
        Drain(*channels[k]);
    }
    FlushListeners();
    for (std::size_t k = 0; k < std::size(rows); ++k) {
        SCOPED_TRACE(k);
        PatternNodes::ExpectPattern(recorders[k]->SamplesOf(rows[k].node), rows[k].node, kFrames);
        links[k]->Disconnect(false, false);
        devices[k]->Detach();
    }
}

// Frames written while the writer runs (from inside it, as a walk of an
// answer pushed there does) go after it returns, in order: the writer is
// never entered twice. A writer that throws loses its frame, not the next.
TEST_F(ExternalLinkTest, FramesWrittenFromInsideTheWriterFollowInOrder)
{
    class ReentrantWriter : public ExternalConnWriter {
    public:
        void Write(const std::vector<std::uint8_t>& bytes) override
        {
            ++depth;
            deepest = std::max(deepest, depth);
            frames.push_back(bytes);
            if (frames.size() == 1) {
                // The node's data frame, pushed before the writer returns.
                link->GetSettings().externalConnSettings.reader->Receive(kDataFrame4);
                EXPECT_TRUE(link->WriteMessage(std::make_shared<HeaderMap>(), {0x0A}));
                EXPECT_TRUE(link->WriteMessage(std::make_shared<HeaderMap>(), {0x0B}));
            }
            --depth;
            if (frames.size() == 2) {
                throw std::runtime_error("device gone");
            }
        }
        ExternalConnHandler* link = nullptr;
        int depth = 0;
        int deepest = 0;
        std::vector<Bytes> frames;
    };
    const auto reentrant = std::make_shared<ReentrantWriter>();
    const auto link = Make(External(reentrant), false);
    reentrant->link = link.get();
    test::LogCapture log(0);
    EXPECT_TRUE(link->WriteMessage(std::make_shared<HeaderMap>(), {0x01}));
    EXPECT_TRUE(link->WriteMessage(std::make_shared<HeaderMap>(), {0x02}));
    // Pushed while a frame was with the writer: walked on the Serial thread.
    RunOn(AsyncThread::GetIOContext(ContextType::Serial));
    FlushListeners();
    ASSERT_EQ(reentrant->frames.size(), 4u);
    EXPECT_EQ(reentrant->deepest, 1);
    const std::uint8_t expected[] = {0x01, 0x0A, 0x0B, 0x02};
    for (std::size_t k = 0; k < 4; ++k) {
        // The payload is the byte behind the 5-byte frame header.
        EXPECT_EQ(reentrant->frames[k].at(5), expected[k]) << k;
    }
    EXPECT_EQ(countStartingWith(log.Texts(), "Write: external writer failed: device gone"), 1u);
    EXPECT_EQ(listener->Records(), std::vector<Bytes>{kDataRecord});
}

// Starts of a node that streamed 1.5 s before the link reads it, whose
// identity (which maps its channel) answers late: every frame waits for the
// map, then every sample is delivered with its time and none counts as lost.
TEST_F(ExternalLinkTest, FramesBeforeTheIdentityWaitForItsChannelMapAndLoseNothing)
{
    constexpr unsigned kNode = BacklogStart::kNode;
    constexpr unsigned kFramesPerSecond = 50;
    constexpr std::uint64_t kBacklogMs = 1500;
    constexpr double kPeriod = 1.0 / (kFramesPerSecond * PatternNodes::kFrameSize);
    // The time of the node's first sample, as a link that knew the identity
    // from the start gives it.
    double firstTime = 0;
    {
        BacklogStart start(99, kFramesPerSecond, 0);
        const auto recorder = std::make_shared<DataListener>();
        const auto link = OpenBehindBacklog(start, L"external-identified", 0, recorder);
        ASSERT_TRUE(AllIdentified(*link, *start.channel, {kNode}));
        Advance(start, 100);
        const auto samples = recorder->SamplesOf(kNode);
        ASSERT_FALSE(samples.empty());
        firstTime = samples.front().timestamp;
        ExpectTimes(samples, 0, samples.size(), firstTime, kPeriod);
        link->Disconnect(false, false);
    }
    const struct {
        std::uint64_t identityDelayMs;
        unsigned starts;
    } rows[] = {{500, 20}, {2000, 4}};
    unsigned run = 0;
    for (const auto& row : rows) {
        for (unsigned start = 0; start < row.starts; ++start, ++run) {
            SCOPED_TRACE(testing::Message() << "identity " << row.identityDelayMs << " ms late, start " << start);
            BacklogStart device(100 + run, kFramesPerSecond, row.identityDelayMs);
            const auto recorder = std::make_shared<DataListener>();
            const std::wstring name = L"external-startup-" + std::to_wstring(run);
            const auto link = OpenBehindBacklog(device, name, kBacklogMs, recorder);
            ASSERT_TRUE(recorder->WaitForConfigurations({kNode}));
            EXPECT_TRUE(recorder->SamplesOf(kNode).empty()) << "samples decoded without the channel map";
            Advance(device, row.identityDelayMs);
            ASSERT_TRUE(AllIdentified(*link, *device.channel, {kNode}));
            Advance(device, 100);

            const auto samples = recorder->SamplesOf(kNode);
            PatternNodes::ExpectPattern(samples, kNode, device.Sent());
            ExpectTimes(samples, 0, samples.size(), firstTime, kPeriod);
            ExpectNoneLost(samples, name, kNode);
            link->Disconnect(false, false);
        }
    }
}

// A frame-size change written while frames wait for the identity applies
// only to the frames sent after it: those held keep the size they were sent
// with.
TEST_F(ExternalLinkTest, AConfigurationWrittenWhileFramesWaitAppliesOnlyToLaterFrames)
{
    constexpr unsigned kNode = BacklogStart::kNode;
    constexpr unsigned kFramesPerSecond = 250;
    constexpr unsigned kWiderFrame = 2 * PatternNodes::kFrameSize;
    BacklogStart device(41, kFramesPerSecond, 1000);
    const std::wstring name = L"external-resized";
    const auto link = OpenBehindBacklog(device, name, 300, listener);
    Advance(device, 200);
    const unsigned narrowFrames = device.Sent();
    ASSERT_TRUE(WriteWiderFrames(*link, kNode, kFramesPerSecond));
    Advance(device, 800);
    ASSERT_TRUE(AllIdentified(*link, *device.channel, {kNode}));
    Advance(device, 100);

    const auto samples = listener->SamplesOf(kNode);
    const std::size_t narrow = narrowFrames * PatternNodes::kFrameSize;
    ASSERT_EQ(samples.size(), narrow + (device.Sent() - narrowFrames) * kWiderFrame);
    for (std::size_t k = 0; k < samples.size(); ++k) {
        // The node numbers its samples by frame and frame size.
        const auto number = static_cast<std::uint32_t>(
            k < narrow ? k : narrowFrames * kWiderFrame + (k - narrow));
        PatternNodes::ExpectSample(samples[k], kNode, number);
    }
    const double narrowPeriod = 1.0 / (kFramesPerSecond * PatternNodes::kFrameSize);
    ExpectTimes(samples, 0, narrow, samples.front().timestamp, narrowPeriod);
    // The node's timing offset follows its sampling: the wider frames keep
    // their own spacing from their first sample on.
    EXPECT_GT(samples[narrow].timestamp, samples[narrow - 1].timestamp);
    ExpectTimes(samples, narrow, samples.size(), samples[narrow].timestamp, narrowPeriod / 2);
    ExpectNoneLost(samples, name, kNode);
}

// One frame-size change (twice the samples a frame at twice the rate),
// written 200 ms after the link opened behind a 1.5 s backlog, with the
// identity at once and 500 ms late: the frames held meanwhile are timed as
// those decoded at once. The samples sent before the write run forward in
// time; a device that does not echo the write has its wider frames timed by
// the old records until the link asks for them, and the wait changes not one
// time.
TEST_F(ExternalLinkTest, AConfigurationWrittenWhileFramesWaitAddsNoBackwardTime)
{
    constexpr unsigned kNode = BacklogStart::kNode;
    constexpr unsigned kFramesPerSecond = 50;
    constexpr unsigned kWiderFrame = 2 * PatternNodes::kFrameSize;
    struct Run {
        std::size_t narrow = 0;
        std::uint32_t firstWideSn = 0;
        std::vector<double> times;
        // Samples whose time is not after the one before them.
        std::vector<std::size_t> backward;
        // The sequence numbers of the rollback and duplicate lines.
        std::vector<std::uint32_t> loggedSns;
    };
    unsigned runs = 0;
    const auto run = [&](bool echoWrites, std::uint64_t identityDelayMs) {
        Run result;
        BacklogStart device(67, kFramesPerSecond, identityDelayMs, echoWrites);
        const auto recorder = std::make_shared<DataListener>();
        test::LogCapture log(0);
        // The link asks the node at the same points of every run.
        const auto link = OpenBehindBacklog(device, L"external-resize-" + std::to_wstring(runs++), 1500, recorder, 0,
                                            [](QDPConnection& made) {
                                                made.GetTransformer()->getNodeValidator()->setRandom([] { return 0.5; });
                                            });
        Advance(device, 200);
        const unsigned narrowFrames = device.Sent();
        EXPECT_TRUE(WriteWiderFrames(*link, kNode, kFramesPerSecond));
        Advance(device, 600);
        EXPECT_TRUE(AllIdentified(*link, *device.channel, {kNode}));
        Advance(device, 200);
        const auto samples = recorder->SamplesOf(kNode);
        result.narrow = narrowFrames * PatternNodes::kFrameSize;
        EXPECT_EQ(samples.size(), result.narrow + (device.Sent() - narrowFrames) * kWiderFrame);
        if (samples.size() > result.narrow) {
            result.firstWideSn = samples[result.narrow].seqNr;
        }
        for (const Sample& sample : samples) {
            result.times.push_back(sample.timestamp);
        }
        for (std::size_t k = 1; k < samples.size(); ++k) {
            if (!(samples[k].timestamp > samples[k - 1].timestamp)) {
                result.backward.push_back(k);
            }
        }
        for (const std::string& text : log.Texts()) {
            const auto at = text.find(", sn=");
            if ((text.rfind("(small) rollback: ", 0) == 0 || text.rfind("duplicate: ", 0) == 0) &&
                at != std::string::npos) {
                result.loggedSns.push_back(static_cast<std::uint32_t>(std::stoul(text.substr(at + 5))));
            }
        }
        link->Disconnect(false, false);
        return result;
    };
    for (const bool echoWrites : {true, false}) {
        SCOPED_TRACE(echoWrites ? "the device echoes the write" : "the link asks for the new records");
        const Run atOnce = run(echoWrites, 0);
        const Run late = run(echoWrites, 500);
        for (const Run* const each : {&atOnce, &late}) {
            ASSERT_GT(each->firstWideSn, 0u);
            for (const std::size_t k : each->backward) {
                EXPECT_GT(k, each->narrow) << "a sample sent before the write goes back in time";
            }
            for (const std::uint32_t sn : each->loggedSns) {
                EXPECT_GE(sn, each->firstWideSn) << "a frame sent before the write is logged going back";
            }
        }
        ASSERT_EQ(late.times.size(), atOnce.times.size());
        const auto differs = std::mismatch(late.times.begin(), late.times.end(), atOnce.times.begin());
        EXPECT_TRUE(differs.first == late.times.end())
            << "sample " << (differs.first - late.times.begin()) << " is timed otherwise after the wait ("
            << atOnce.narrow << " were sent before the write)";
        EXPECT_EQ(late.backward, atOnce.backward);
        EXPECT_EQ(late.loggedSns, atOnce.loggedSns);
        if (echoWrites) {
            EXPECT_TRUE(late.backward.empty());
        }
    }
}

// Holds the Listen thread in the first delivery of a node's samples until
// opened.
class ListenGate : public StreamListener {
public:
    explicit ListenGate(unsigned node) : node(node) {}

    void Received(const std::wstring& /*source*/, unsigned from,
                  const std::shared_ptr<std::vector<TavorinConfig>>& /*configurations*/,
                  const std::shared_ptr<std::vector<TavorinCommands>>& /*commands*/,
                  const std::shared_ptr<std::vector<Sample>>& samples) const override
    {
        if (from != node || !samples || samples->empty()) {
            return;
        }
        std::unique_lock<std::mutex> lock(mutex);
        if (entered) {
            return;
        }
        entered = true;
        changed.notify_all();
        // Hang guard only.
        changed.wait_for(lock, test::kHangGuard, [&] { return open; });
    }
    bool WaitEntered() const
    {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, test::kHangGuard, [&] { return entered; });
    }
    void Open() const
    {
        {
            const std::lock_guard<std::mutex> lock(mutex);
            open = true;
        }
        changed.notify_all();
    }

private:
    const unsigned node;
    mutable std::mutex mutex;
    mutable std::condition_variable changed;
    mutable bool entered = false;
    mutable bool open = false;
};

// The identity comes 500 ms late and the frames held meanwhile go to the
// listeners; while the Listen thread is still held in them, a frame-size
// change is written from another thread and the device, which does not echo
// it, sends on for 400 ms. Every sample is timed as when the identity came
// at once and the same write was made at the same moment.
TEST_F(ExternalLinkTest, AWriteMadeWhileHeldFramesReachTheListenersIsTimedAsWithoutTheWait)
{
    constexpr unsigned kNode = BacklogStart::kNode;
    constexpr unsigned kFramesPerSecond = 50;
    constexpr std::uint64_t kStepMs = 50;
    struct Run {
        std::vector<double> times;
        std::vector<std::size_t> backward;
    };
    const auto open = [&](BacklogStart& device, const std::wstring& name,
                          const std::shared_ptr<DataListener>& recorder) {
        return OpenBehindBacklog(device, name, 1500, recorder, 0, [](QDPConnection& made) {
            made.GetTransformer()->getNodeValidator()->setRandom([] { return 0.5; });
        });
    };
    const auto collect = [&](const DataListener& recorder) {
        Run result;
        const auto samples = recorder.SamplesOf(kNode);
        for (std::size_t k = 0; k < samples.size(); ++k) {
            result.times.push_back(samples[k].timestamp);
            if (k != 0 && !(samples[k].timestamp > samples[k - 1].timestamp)) {
                result.backward.push_back(k);
            }
        }
        return result;
    };

    Run late;
    std::uint64_t writtenAtMs = 0;
    {
        BacklogStart device(71, kFramesPerSecond, 500, false);
        const auto recorder = std::make_shared<DataListener>();
        const auto link = open(device, L"external-gated", recorder);
        const auto gate = std::make_shared<ListenGate>(kNode);
        link->AddListener(gate);
        const auto transformer = link->GetTransformer();
        while (transformer->getSerialInfo(kNode).serialNr == 0 && writtenAtMs < 2000) {
            Advance(device, kStepMs, false);
            writtenAtMs += kStepMs;
            if (transformer->getSerialInfo(kNode).serialNr == 0) {
                FlushListeners();
            }
        }
        ASSERT_TRUE(gate->WaitEntered());
        EXPECT_TRUE(WriteWiderFrames(*link, kNode, kFramesPerSecond, false));
        Advance(device, 400, false);
        gate->Open();
        FlushListeners();
        Advance(device, 200);
        late = collect(*recorder);
        link->Disconnect(false, false);
    }
    BacklogStart device(71, kFramesPerSecond, 0, false);
    const auto recorder = std::make_shared<DataListener>();
    const auto link = open(device, L"external-ungated", recorder);
    Advance(device, writtenAtMs);
    EXPECT_TRUE(WriteWiderFrames(*link, kNode, kFramesPerSecond));
    Advance(device, 600);
    const Run atOnce = collect(*recorder);
    link->Disconnect(false, false);

    ASSERT_EQ(late.times.size(), atOnce.times.size());
    const auto differs = std::mismatch(late.times.begin(), late.times.end(), atOnce.times.begin());
    EXPECT_TRUE(differs.first == late.times.end())
        << "sample " << (differs.first - late.times.begin()) << " is timed otherwise after the wait";
    EXPECT_EQ(late.backward, atOnce.backward);
}

// A node whose identity never comes: its frames wait until the bound after
// its configuration, then are decoded with what is known; what they cannot
// give counts as lost, and the log says why, once.
TEST_F(ExternalLinkTest, FramesOfANodeWhoseIdentityNeverComesWaitOnlyUntilTheBound)
{
    constexpr unsigned kNode = BacklogStart::kNode;
    // Answered after the test.
    BacklogStart device(53, 50, 3600 * 1000);
    test::LogCapture log(0);
    const auto link = OpenBehindBacklog(device, L"external-unidentified", 0, listener);
    const auto wait = static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(QDPConnection::kIdentityWait).count());
    Advance(device, wait - 50);
    EXPECT_TRUE(listener->SamplesOf(kNode).empty());
    const unsigned held = device.Sent();
    Advance(device, 100);
    const std::string reason = "(identity still unknown " + std::to_string(QDPConnection::kIdentityWait.count()) +
                               " s after the configuration)";
    EXPECT_EQ(countStartingWith(log.Texts(), "addrID=3, " + std::to_string(held) +
                                                 " held frames decoded without the node's channel map " + reason),
              1u);
    EXPECT_EQ(countStartingWith(log.Texts(), "addrID=3, frames decoded without"), 0u);
    EXPECT_EQ(listener->SamplesOf(kNode).size(), device.Sent()) << "an empty sample a frame";
    unsigned long lost = 0;
    unsigned long received = 0;
    DataBuffer::GetStats(link->GetName(), kNode, lost, received);
    EXPECT_GT(lost, 0u);
}

// A node whose frames outgrow the memory bound before its identity comes:
// they are decoded at the bound, and the log says so.
TEST_F(ExternalLinkTest, FramesBeyondTheMemoryBoundAreDecodedWithoutTheirIdentity)
{
    constexpr unsigned kNode = BacklogStart::kNode;
    constexpr unsigned kBound = 100;
    BacklogStart device(59, 50, 3600 * 1000);
    test::LogCapture log(0);
    // 2.2 s of frames wait in the channel.
    const auto link = OpenBehindBacklog(device, L"external-overflowing", 2200, listener, kBound);
    EXPECT_EQ(countStartingWith(log.Texts(), "addrID=3, " + std::to_string(kBound) +
                                                 " held frames decoded without the node's channel map (" +
                                                 std::to_string(kBound) + " frames held)"),
              1u);
    EXPECT_EQ(listener->SamplesOf(kNode).size(), device.Sent());
}

// A device silent for six seconds behind a keep-alive of one: one
// reconnect, after which the program's channel still carries the echoes
// and a configuration write.
TEST_F(ExternalLinkTest, AKeepAliveReconnectKeepsTheProgramsChannel)
{
    constexpr unsigned kNode = 3;
    sim::SimDevice::Options options;
    options.seed = 31;
    sim::SimDevice device(options);
    sim::SimNodeSpec node;
    node.address = kNode;
    node.config.AddConfig(std::make_shared<RadioConfig>());
    node.config.AddConfig(std::make_shared<GlobalSamplingConfig>());
    node.identity = sim::NodeIdentity::Node(32, kNode);
    device.AddNode(node);
    // Made before traffic flows; switched on and off between the ticks.
    auto& silence = device.Faults().At(sim::Direction::Receive, sim::FrameKind::Service);
    const auto channel = std::make_shared<sim::ExternalTransport>();
    device.Attach(channel);
    ConnectionSettings settings = External(channel->Writer());
    settings.keepAliveInterval = 1;
    settings.reconnectInterval = 1;
    const auto link = Make(settings, false);
    channel->SetReader(ReaderOf(*link));
    AdvanceOnSerial(QDPConnection::kConnectDelay);
    ASSERT_TRUE(listener->WaitForConfigurations({kNode}));
    const auto second = [&] {
        AdvanceOnSerial(std::chrono::seconds(1));
        Drain(*channel);
    };
    silence.dropEvery = 1;
    for (int elapsed = 0; elapsed < 6; ++elapsed) {
        second();
    }
    silence.dropEvery = 0;
    const auto opened = [&] {
        const auto statuses = listener->Statuses();
        return std::count(statuses.begin(), statuses.end(), Status{true, L"opened"});
    };
    ASSERT_EQ(opened(), 2);
    const unsigned echoesBefore = listener->Echoes();
    for (int elapsed = 0; elapsed < 30; ++elapsed) {
        second();
    }
    EXPECT_EQ(opened(), 2);
    EXPECT_GE(listener->Echoes(), echoesBefore + 28);

    TavorinConfig change;
    auto radio = std::make_shared<RadioConfig>();
    radio->nSlots = 20;
    change.AddConfig(radio);
    ASSERT_TRUE(link->WriteConfig(change, kNode));
    channel->Flush();
    const auto records = device.ConfigRecords();
    EXPECT_TRUE(std::any_of(records.begin(), records.end(), [&](const sim::ConfigRecord& record) {
        return record.address == kNode && !record.request;
    }));

    link->Disconnect(false, false);
    device.Detach();
}

// A frame the writer does not take is the failure of the call that wrote
// it; one handed over after its call returned (written from inside the
// writer) is told to the listeners, with its node.
TEST_F(ExternalLinkTest, AFrameTheWriterDidNotTakeIsReportedToItsCaller)
{
    class FailingWriter : public ExternalConnWriter {
    public:
        void Write(const std::vector<std::uint8_t>& bytes) override
        {
            if (inside) {
                // Handed over by this call, once it returns.
                insideWritten = link->WriteMessage(addressed(5), {0x0B});
                inside = false;
                return;
            }
            if (failing) {
                throw std::runtime_error("device gone");
            }
            taken.push_back(bytes);
        }
        static std::shared_ptr<HeaderMap> addressed(unsigned node)
        {
            auto headers = std::make_shared<HeaderMap>();
            (*headers)[AP] = std::make_shared<AddressingProtocolHeader>(0, node, false, 0);
            return headers;
        }
        ExternalConnHandler* link = nullptr;
        bool failing = false;
        bool inside = false;
        bool insideWritten = false;
        std::vector<Bytes> taken;
    };
    const auto failing = std::make_shared<FailingWriter>();
    const auto link = Make(External(failing));
    failing->link = link.get();
    FlushListeners();
    failing->failing = true;
    EXPECT_FALSE(link->WriteMessage(FailingWriter::addressed(4), {0x0A})) << "its own frame";

    failing->inside = true;
    EXPECT_TRUE(link->WriteMessage(FailingWriter::addressed(4), {0x0C})) << "taken";
    EXPECT_TRUE(failing->insideWritten) << "returned before its frame was handed over";
    FlushListeners();
    const auto statuses = listener->Statuses();
    EXPECT_EQ(std::count(statuses.begin(), statuses.end(),
                         Status{true, std::wstring(kStatusNotSent) + L"a frame to addrID=5: device gone"}),
              1);
    EXPECT_EQ(std::count_if(statuses.begin(), statuses.end(),
                            [](const Status& status) { return status.text.rfind(kStatusNotSent, 0) == 0; }),
              1);
}

// The program's channel fails for a second around a configuration write:
// the write is reported as failed, the device got nothing, and once the
// channel is back the validator asks the node again and a new write goes.
TEST_F(ExternalLinkTest, AConfigurationWriteWhileTheChannelIsDownFailsAndTheNodeIsAskedAgain)
{
    constexpr unsigned kNode = 3;
    constexpr std::uint64_t kDownFrom = 2000;
    constexpr std::uint64_t kDownUntil = 3000;
    std::atomic<std::uint64_t> deviceNow{1000};
    sim::SimDevice::Options options;
    options.seed = 61;
    options.clock = [&deviceNow] { return deviceNow.load(); };
    sim::SimDevice device(options);
    const PatternNodes pattern(device, {kNode});
    const auto channel = std::make_shared<sim::ExternalTransport>();
    channel->SetDown([&deviceNow] {
        const std::uint64_t now = deviceNow;
        return now >= kDownFrom && now < kDownUntil;
    });
    device.Attach(channel);
    const std::wstring name = L"external-down";
    const auto link = Make(External(channel->Writer(), name), false);
    ASSERT_TRUE(ConnectionHandler::RegisterConnection(link));
    channel->SetReader(ReaderOf(*link));
    AdvanceOnSerial(QDPConnection::kConnectDelay);
    ASSERT_TRUE(listener->WaitForConfigurations({kNode}));
    ASSERT_TRUE(AllIdentified(*link, *channel, {kNode}));
    const auto until = [&](std::uint64_t time) {
        while (deviceNow < time) {
            deviceNow += 100;
            AdvanceOnSerial(std::chrono::milliseconds(100));
            Drain(*channel);
        }
    };
    until(kDownFrom + 500);

    test::LogCapture log(0);
    TavorinConfig change;
    auto radio = std::make_shared<RadioConfig>();
    radio->nSlots = 20;
    change.AddConfig(radio);
    EXPECT_FALSE(SendConfiguration(name, change, kNode));
    EXPECT_GE(countStartingWith(log.Texts(), "Write: external-down writer failed: channel down"), 1u);
    until(kDownUntil + 2000);
    const auto records = device.ConfigRecords();
    EXPECT_FALSE(std::any_of(records.begin(), records.end(), [](const sim::ConfigRecord& record) {
        return record.address == kNode && !record.request;
    })) << "the device got the write";
    EXPECT_TRUE(std::any_of(records.begin(), records.end(), [](const sim::ConfigRecord& record) {
        return record.address == kNode && record.request && record.time >= kDownUntil;
    })) << "the node was not asked again";
    EXPECT_EQ(link->GetTransformer()->getLastConfig(kNode).GetRadioConfig().nSlots,
              device.Config(kNode).GetRadioConfig().nSlots);
    ExpectConfigurationWriteReaches(device, *channel, name, kNode);
}

}  // namespace
}  // namespace tavorin
