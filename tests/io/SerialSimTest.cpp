// The serial link end to end with the simulated device on the master side
// of a pseudo-terminal: its answers and data frames reach the link's
// receive path through faults and noise, and the link follows the device's
// frame version.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <future>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <tuple>
#include <vector>

#include "ManualTimerQueue.h"
#include "PtyNodeLink.h"
#include "SerialLinkSupport.h"
#include "data/DataBuffer.h"
#include "data/Sample.h"
#include "data/ServiceMessage.h"
#include "data/ServiceResponseGetSerialNr.h"
#include "data/ServiceResponseGetVersion.h"
#include "data/TavorinConfig.h"
#include "data/TransformSample.h"
#include "data/config/AccelConfig.h"
#include "data/config/GlobalSamplingConfig.h"
#include "data/config/GyroConfig.h"
#include "data/config/RadioConfig.h"
#include "dll/LogSettings.h"
#include "io/AsyncThread.h"
#include "io/logger/LogReader.h"
#include "sim/SimDevice.h"
#include "sim/SimTransport.h"
#include "support/TempDir.h"
#include "tests/data/TransformSampleNodes.h"
#include "tests/io/logger/TvlogSupport.h"

namespace tavorin {
namespace {

using test::Bytes;

// The terminal of the device, keeping every byte the device writes in the
// order it reaches the line.
class TappedTerminal final : public sim::SimTransport {
public:
    // With a link path the link opens a symlink, which a replug points at
    // a new terminal.
    explicit TappedTerminal(const std::string& linkPath = {})
        : terminal(std::make_shared<sim::PtyTransport>(linkPath))
    {
    }

    const std::string& SlavePath() const { return terminal->SlavePath(); }
    std::string LinkPath() const { return terminal->LinkPath(); }
    void Replug() { terminal->Replug(); }
    void Start(sim::ByteSink received) override { terminal->Start(std::move(received)); }
    void Write(const Bytes& bytes) override
    {
        const std::lock_guard<std::mutex> lock(mutex);
        written.insert(written.end(), bytes.begin(), bytes.end());
        terminal->Write(bytes);
    }
    void Stop() override { terminal->Stop(); }
    bool Settled() { return terminal->Settled(); }
    std::uint64_t Traffic() const { return terminal->Traffic(); }

    // The payloads of the valid frames written so far.
    std::vector<Bytes> ValidPayloads() const
    {
        const std::lock_guard<std::mutex> lock(mutex);
        std::vector<Bytes> payloads;
        sim::ScanFrames(written, [&](unsigned start, unsigned end, ProtocolVersion) {
            payloads.emplace_back(written.begin() + start, written.begin() + end);
        });
        return payloads;
    }

private:
    const std::shared_ptr<sim::PtyTransport> terminal;
    mutable std::mutex mutex;
    Bytes written;
};

// The samples a listener got, by what identifies them, and the nodes whose
// configuration it got.
class SampleRecorder : public StreamListener {
public:
    using Key = std::tuple<unsigned, std::uint32_t, std::array<double, 3>, std::array<double, 3>>;

    void Received(const std::wstring& /*source*/, unsigned node,
                  const std::shared_ptr<std::vector<TavorinConfig>>& configurations,
                  const std::shared_ptr<std::vector<TavorinCommands>>& /*commands*/,
                  const std::shared_ptr<std::vector<Sample>>& samples) const override
    {
        {
            const std::lock_guard<std::mutex> lock(mutex);
            for (const Sample& sample : *samples) {
                received.emplace_back(node, sample.sampleNr, sample.accel, sample.gyro);
            }
            if (!configurations->empty()) {
                configured.insert(node);
            }
        }
        changed.notify_all();
    }

    void Received(const std::wstring& /*source*/, const std::vector<std::uint8_t>& bytes) const override
    {
        const std::lock_guard<std::mutex> lock(mutex);
        records.push_back(bytes);
    }

    // Waits (as a hang guard only) until every node's configuration came.
    bool WaitForConfigurations(const std::set<unsigned>& nodes) const
    {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, test::kHangGuard, [&] { return configured == nodes; });
    }
    std::vector<Key> Samples() const
    {
        const std::lock_guard<std::mutex> lock(mutex);
        return received;
    }
    std::vector<Bytes> Records() const
    {
        const std::lock_guard<std::mutex> lock(mutex);
        return records;
    }

private:
    mutable std::mutex mutex;
    mutable std::condition_variable changed;
    mutable std::vector<Key> received;
    mutable std::vector<Bytes> records;
    mutable std::set<unsigned> configured;
};

class SerialSimTest : public test::SerialLinkTest {
protected:
    void TearDown() override
    {
        LogReader::RemoveAll();
        test::SerialLinkTest::TearDown();
        if (device) {
            device->Detach();
        }
    }

    // Three nodes with accelerometer, gyroscope and status channels.
    void MakeDevice(ProtocolVersion version)
    {
        sim::SimDevice::Options options;
        options.version = version;
        options.streamAtOnce = true;
        options.seed = 28;
        device = std::make_unique<sim::SimDevice>(options);
        for (const unsigned address : kNodes) {
            sim::SimNodeSpec node = test::PtyNodeSpec(address);
            node.identity = sim::NodeIdentity::Node(32, address);
            node.channels = {{0, Channel(16, 3, CONFIG_ACCEL)},
                             {1, Channel(16, 3, CONFIG_GYRO)},
                             {2, Channel(16, 1, CONFIG_STATUS)}};
            device->AddNode(node);
        }
        device->Attach(terminal);
    }

    // Every valid frame the device wrote so far has reached the link's
    // receive path, in order.
    void ExpectEveryValidFrameHandedOver(const std::shared_ptr<test::RecordingSerial>& link) const
    {
        const auto expected = terminal->ValidPayloads();
        ASSERT_TRUE(link->WaitForPayloads(expected.size()));
        const auto payloads = link->Payloads();
        ASSERT_GE(payloads.size(), expected.size());
        EXPECT_EQ(std::vector<Bytes>(payloads.begin(), payloads.begin() + expected.size()), expected);
    }

    // Waits (as a hang guard only) until the line is quiet both ways, the
    // device is done with what it read and what the link does about what
    // it read has run (the listeners' part too when asked). Only then may
    // the link's clock move: a wait it passes then is one whose answer is
    // not on its way, however slow the machine.
    bool Settle(bool listeners)
    {
        const auto deadline = std::chrono::steady_clock::now() + test::kHangGuard;
        for (;;) {
            while (!terminal->Settled()) {
                if (std::chrono::steady_clock::now() > deadline) {
                    ADD_FAILURE() << "the line never went quiet";
                    return false;
                }
                std::this_thread::yield();
            }
            const auto traffic = terminal->Traffic();
            RunOn(AsyncThread::GetIOContext(ContextType::Serial));
            if (listeners) {
                FlushListeners();
            }
            if (terminal->Settled() && terminal->Traffic() == traffic) {
                return true;
            }
        }
    }

    // Moves the link's clock in steps, each once the exchange has settled,
    // until `done` holds; the limit only guards against a hang. Returns
    // what `done` last said.
    template <class Done>
    auto AdvanceUntil(const Done& done, std::chrono::milliseconds step, bool listeners)
    {
        const auto deadline = std::chrono::steady_clock::now() + test::kHangGuard;
        while (Settle(listeners) && !done() && std::chrono::steady_clock::now() < deadline) {
            AdvanceOnSerial(step);
        }
        return done();
    }

    // The nodes' identities map their channels, and their frames wait for
    // them: the link's clock moves until every node's serial number is
    // known. The Listen thread is not needed.
    bool AdvanceUntilIdentified(const QDPConnection& link)
    {
        const auto transformer = link.GetTransformer();
        return AdvanceUntil(
            [&] {
                return std::all_of(std::begin(kNodes), std::end(kNodes),
                                   [&](unsigned node) { return transformer->getSerialInfo(node).serialNr != 0; });
            },
            std::chrono::milliseconds(10), false);
    }

    // Lets the device's reader run until it has taken a service request.
    bool WaitForReceivedService() const
    {
        const auto deadline = std::chrono::steady_clock::now() + test::kHangGuard;
        while (std::chrono::steady_clock::now() < deadline) {
            for (const auto& frame : device->Frames()) {
                if (frame.direction == sim::Direction::Receive && frame.kind == sim::FrameKind::Service) {
                    return true;
                }
            }
            std::this_thread::yield();
        }
        return false;
    }

    // Three nodes of the hardware whose frames carry acceleration on
    // channel 0 and rate of turn on channel 2 at fixed places, so that they
    // decode the same before and after the link learnt their identity.
    // Returns the accelerometer record they carry.
    std::shared_ptr<AccelConfig> MakeImuDevice()
    {
        sim::SimDevice::Options options;
        options.seed = 28;
        device = std::make_unique<sim::SimDevice>(options);
        TavorinConfig config;
        auto radio = std::make_shared<RadioConfig>();
        radio->nSlots = 40;
        config.AddConfig(radio);
        auto sampling = std::make_shared<GlobalSamplingConfig>();
        sampling->frameSize = kImuFrameSize;
        config.AddConfig(sampling);
        auto accelerometer = std::make_shared<AccelConfig>();
        accelerometer->hardwareScale0 = true;
        config.AddConfig(accelerometer);
        config.AddConfig(std::make_shared<GyroConfig>());
        for (const unsigned address : kNodes) {
            sim::SimNodeSpec node;
            node.address = address;
            node.config = config.GetDeepCopy();
            node.identity = sim::NodeIdentity::Node(kImuHardware, address);
            node.channels = {{0, Channel(16, 3, CONFIG_ACCEL)}, {2, Channel(16, 3, CONFIG_GYRO)}};
            device->AddNode(node);
        }
        // Made before traffic flows: a test switches it on and off later.
        device->Faults().At(sim::Direction::Receive, sim::FrameKind::Service);
        device->Attach(terminal);
        return accelerometer;
    }

    // Waits (as a hang guard only) until the device's last valid frame
    // reached the link's receive path. A reconnect asks the nodes again and
    // the device answers with the same bytes as before: the wait is for as
    // many copies of that frame as the line carried, not for the first.
    static bool WaitForLastFrame(const std::shared_ptr<test::RecordingSerial>& link, const TappedTerminal& line)
    {
        const auto written = line.ValidPayloads();
        if (written.empty()) {
            return true;
        }
        const Bytes& last = written.back();
        const auto copies = std::count(written.begin(), written.end(), last);
        return link->WaitUntil([&](const std::vector<Bytes>& payloads, const auto&) {
            return std::count(payloads.begin(), payloads.end(), last) >= copies;
        });
    }

    // The link's own log holds the source information and then every
    // message the listener got, and (when asked) its replay gives the
    // listener's samples.
    static void ExpectLogOfWhatTheListenerGot(const std::wstring& file, const SampleRecorder& live,
                                              bool replay = true)
    {
        const auto liveSamples = live.Samples();
        ASSERT_GE(liveSamples.size(), std::size(kNodes));
        const auto bytes = test::fileBytes(file);
        ASSERT_TRUE(test::hasMagic(bytes));
        const auto records = test::records(bytes, 5);
        const auto raw = live.Records();
        ASSERT_EQ(records.size(), 1 + raw.size());
        EXPECT_EQ(records[0][4], FLASH_FILE_SOURCE_INFO);
        EXPECT_TRUE(std::equal(raw.begin(), raw.end(), records.begin() + 1));
        if (!replay) {
            return;
        }

        const auto replayed = std::make_shared<SampleRecorder>();
        LogReader::AddListener(file, replayed);
        const auto replayTimers = std::make_shared<test::ManualTimerQueue>();
        ASSERT_TRUE(
            LogReader::UpdateLogReader(LogReaderSettings(file, 0, true, LOG_FILE_TVLOG), {replayTimers, nullptr}));
        for (int tick = 0; tick < 100000 && LogReader::HasLogReader(file, true); ++tick) {
            replayTimers->Advance(std::chrono::milliseconds(0));
        }
        EXPECT_FALSE(LogReader::HasLogReader(file, true));
        FlushListeners();
        EXPECT_EQ(replayed->Samples(), liveSamples);
    }

    static constexpr unsigned kNodes[] = {3, 5, 7};
    static constexpr unsigned kImuHardware = 6;
    // With the default radio and sampling rates a frame of 40 slots holds
    // four samples: the decoder counts lost samples by that timing.
    static constexpr unsigned kImuFrameSize = 4;
    const test::TempDir lineFolder;
    std::shared_ptr<TappedTerminal> terminal = std::make_shared<TappedTerminal>();
    std::unique_ptr<sim::SimDevice> device;
};

TEST_F(SerialSimTest, FramesThroughDropsCorruptionAndNoiseReachTheReceivePath)
{
    MakeDevice(PROTOCOL_VERSION_4);
    auto& sent = device->Faults().At(sim::Direction::Send, sim::FrameKind::Data);
    sent.dropEvery = 11;
    sent.corruptEvery = 7;
    sent.noiseEvery = 3;
    const auto link = Open(SerialFor(terminal->SlavePath()));
    device->Step(300);
    ExpectEveryValidFrameHandedOver(link);
    EXPECT_EQ(link->ReceivedProtocolVersion(), PROTOCOL_VERSION_4);
}

TEST_F(SerialSimTest, TheLinkFollowsADeviceThatSpeaksVersion3)
{
    MakeDevice(PROTOCOL_VERSION_3);
    const auto link = Open(SerialFor(terminal->SlavePath()));
    device->Step(5);
    ExpectEveryValidFrameHandedOver(link);
    ASSERT_EQ(link->ReceivedProtocolVersion(), PROTOCOL_VERSION_3);
    // From now on the link writes version 3 only: the one frame of version 4
    // the device ignores stays the opening request.
    ASSERT_TRUE(
        link->WriteServiceRequest(ServiceRequest(SERVICE_GENERAL, 0, SERVICE_VERSION_1, {}), QDPConnection::kAllNodes));
    // The device reads in line order: once it has the request, it has read
    // everything the link wrote before.
    ASSERT_TRUE(WaitForReceivedService());
    EXPECT_EQ(device->ForeignFrames(), 1u);
}

TEST_F(SerialSimTest, OwnLogOfTheLinkIsCompleteAfterTheStopAndReplaysTheSamplesTheListenerGot)
{
    MakeDevice(PROTOCOL_VERSION_4);
    const test::TempDir dir;
    const auto link = QDPConnection::Make<test::RecordingSerial>(SerialFor(terminal->SlavePath()), Environment());
    links.push_back(link);
    const auto live = std::make_shared<SampleRecorder>();
    link->AddListener(live);
    // Logging from before the first connect: the log holds the exchange
    // that tells the transformer the nodes' configurations.
    LogWriterSettings logging;
    logging.fileSettings.enableLogging = true;
    logging.fileSettings.logfile = (dir.Path() / "serial.tvlog").wstring();
    ASSERT_TRUE(link->SetLoggingSettings(logging));
    const std::wstring file = link->LoggingCheckFileName(logging);
    AdvanceOnSerial(QDPConnection::kConnectDelay);
    ASSERT_TRUE(live->WaitForConfigurations({std::begin(kNodes), std::end(kNodes)}));
    ASSERT_TRUE(AdvanceUntilIdentified(*link));
    // The transformer's own listener has the configurations too.
    FlushListeners();

    device->Step(40);
    ExpectEveryValidFrameHandedOver(link);
    // The Serial thread has finished the last frame, then the link stops.
    RunOn(AsyncThread::GetIOContext(ContextType::Serial));
    link->Disconnect(false, false);
    RunOn(AsyncThread::GetIOContext(ContextType::Logging));
    FlushListeners();
    ASSERT_GT(live->Records().size(), 40u * std::size(kNodes));
    ExpectLogOfWhatTheListenerGot(file, *live);
}

// How the line goes away under a recording link.
enum class Outage { Replug, UnansweredKeepAlive };

class RecordingThroughAnOutage : public SerialSimTest, public testing::WithParamInterface<Outage> {};

// A reconnect the user did not ask for keeps the recording: the file goes on
// growing and still holds every message the listener got.
TEST_P(RecordingThroughAnOutage, KeepsGrowingAndReplaysEverySampleTheListenerGot)
{
    const Outage outage = GetParam();
    terminal = std::make_shared<TappedTerminal>((lineFolder.Path() / "node").string());
    MakeImuDevice();
    ConnectionSettings settings = SerialFor(terminal->LinkPath());
    settings.reconnectInterval = 1;
    const auto link = QDPConnection::Make<test::RecordingSerial>(settings, Environment());
    links.push_back(link);
    const auto live = std::make_shared<SampleRecorder>();
    link->AddListener(live);
    link->AddListener(listener);
    LogWriterSettings logging;
    logging.fileSettings.enableLogging = true;
    logging.fileSettings.logfile = (lineFolder.Path() / "outage.tvlog").wstring();
    ASSERT_TRUE(link->SetLoggingSettings(logging));
    const std::wstring file = link->LoggingCheckFileName(logging);
    AdvanceOnSerial(QDPConnection::kConnectDelay);
    ASSERT_TRUE(live->WaitForConfigurations({std::begin(kNodes), std::end(kNodes)}));
    // The nodes' identities are asked for on the link's clock; the data
    // follow once they are known, as a replay reads them.
    const auto transformer = link->GetTransformer();
    const auto identified = [&] {
        return std::all_of(std::begin(kNodes), std::end(kNodes), [&](unsigned node) {
            return transformer->getServiceInfo(node).hardwareID == kImuHardware &&
                   transformer->getSerialInfo(node).serialNr != 0;
        });
    };
    ASSERT_TRUE(AdvanceUntil(identified, std::chrono::milliseconds(100), true));
    device->Step(20);
    ASSERT_TRUE(WaitForLastFrame(link, *terminal));
    RunOn(AsyncThread::GetIOContext(ContextType::Logging));
    const auto sizeBefore = std::filesystem::file_size(file);

    if (outage == Outage::Replug) {
        terminal->Replug();
        ASSERT_TRUE(link->WaitForError());
    } else {
        // The keep-alive starts only now, out of the identification's way.
        // The echo goes out on the first tick; the fourth finds it
        // unanswered a third time and reconnects.
        device->Faults().At(sim::Direction::Receive, sim::FrameKind::Service).dropEvery = 1;
        settings.keepAliveInterval = 1;
        ASSERT_TRUE(link->UpdateSettings(settings));
        for (int tick = 0; tick < 4; ++tick) {
            AdvanceOnSerial(std::chrono::seconds(1));
        }
        RunOn(AsyncThread::GetIOContext(ContextType::Serial));
        device->Faults().At(sim::Direction::Receive, sim::FrameKind::Service).dropEvery = 0;
    }
    AdvanceOnSerial(std::chrono::seconds(1));
    ASSERT_EQ(Statuses(), (std::vector<test::RecordingListener::Status>{
                              {true, L"opened"}, {false, kStatusReconnecting}, {true, L"opened"}}));
    device->Step(20);
    // The reconnect asked the nodes again, and their answers may still come
    // behind the last data frame: the link stops only once the line is quiet
    // and what it read has reached the listeners, or a late answer would
    // reach them after the recording ended.
    ASSERT_TRUE(Settle(true));
    // The statistics counted on across the reconnect.
    for (const unsigned node : kNodes) {
        const auto samples = live->Samples();
        unsigned long lost = 0;
        unsigned long received = 0;
        DataBuffer::GetStats(link->GetName(), node, lost, received);
        const auto heard = std::count_if(samples.begin(), samples.end(),
                                         [node](const SampleRecorder::Key& key) { return std::get<0>(key) == node; });
        EXPECT_EQ(received, static_cast<unsigned long>(heard)) << node;
    }
    link->Disconnect(false, false);
    RunOn(AsyncThread::GetIOContext(ContextType::Logging));
    FlushListeners();

    EXPECT_GT(std::filesystem::file_size(file), sizeBefore);
    // A replay takes every service answer it reads for a version answer, so
    // the questions the silent device left unanswered and asked again make
    // it decode the nodes otherwise: that log is compared by its records.
    ExpectLogOfWhatTheListenerGot(file, *live, outage == Outage::Replug);
}

INSTANTIATE_TEST_SUITE_P(Cases, RecordingThroughAnOutage, testing::Values(Outage::Replug, Outage::UnansweredKeepAlive),
                         [](const testing::TestParamInfo<Outage>& info) {
                             return std::string(info.param == Outage::Replug ? "Replug" : "UnansweredKeepAlive");
                         });

// A data frame that follows its node's configuration on the line is decoded
// with it, also while the listeners are still busy with earlier calls: the
// live samples do not depend on how far the Listen thread got.
TEST_F(SerialSimTest, SamplesAfterTheConfigurationAreDecodedWhileTheListenersLag)
{
    MakeDevice(PROTOCOL_VERSION_4);
    // Holds the Listen thread; opened at the latest when the test ends.
    struct Gate {
        std::promise<void> promise;
        bool open = false;
        void Open()
        {
            if (!open) {
                open = true;
                promise.set_value();
            }
        }
        ~Gate() { Open(); }
    } gate;
    boost::asio::post(AsyncThread::GetIOContext(ContextType::Listen),
                      [held = gate.promise.get_future().share()] { held.wait(); });
    const auto live = std::make_shared<SampleRecorder>();
    const auto link = QDPConnection::Make<test::RecordingSerial>(SerialFor(terminal->SlavePath()), Environment());
    links.push_back(link);
    link->AddListener(live);
    AdvanceOnSerial(QDPConnection::kConnectDelay);

    const auto transformer = link->GetTransformer();
    const auto configured = [&] {
        return std::all_of(std::begin(kNodes), std::end(kNodes), [&](unsigned node) {
            return transformer->getLastConfig(node).HasConfig(CONFIG_GLOBAL_SAMPLING);
        });
    };
    const auto deadline = std::chrono::steady_clock::now() + test::kHangGuard;
    while (!configured() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::yield();
    }
    ASSERT_TRUE(configured());
    ASSERT_TRUE(AdvanceUntilIdentified(*link));
    device->Step(10);
    ExpectEveryValidFrameHandedOver(link);
    EXPECT_TRUE(live->Samples().empty());

    gate.Open();
    FlushListeners();
    std::set<unsigned> sampled;
    for (const auto& sample : live->Samples()) {
        sampled.insert(std::get<0>(sample));
    }
    EXPECT_EQ(sampled, std::set<unsigned>(std::begin(kNodes), std::end(kNodes)));
}

// What the listener heard of each node: its configuration, version and
// serial number, and the samples of the calls after its configuration.
class NodeListener : public StreamListener {
public:
    struct Node {
        bool configured = false;
        std::uint32_t hardwareID = 0;
        std::uint64_t serialNr = 0;
        std::vector<Sample> samples;
    };

    using StreamListener::Received;

    void Received(const std::wstring& /*source*/, unsigned node,
                  const std::shared_ptr<std::vector<TavorinConfig>>& configurations,
                  const std::shared_ptr<std::vector<TavorinCommands>>& /*commands*/,
                  const std::shared_ptr<std::vector<Sample>>& samples) const override
    {
        const std::lock_guard<std::mutex> lock(mutex);
        Node& heard = nodes[node];
        if (heard.configured && samples) {
            heard.samples.insert(heard.samples.end(), samples->begin(), samples->end());
        }
        if (configurations && !configurations->empty()) {
            heard.configured = true;
        }
    }
    void ReceivedServiceResponse(const std::wstring& /*source*/, unsigned node,
                                 const std::shared_ptr<ServiceResponse>& response) const override
    {
        const std::lock_guard<std::mutex> lock(mutex);
        if (const auto version = std::dynamic_pointer_cast<ServiceResponseGetVersion>(response)) {
            nodes[node].hardwareID = version->hardwareID;
        }
        if (const auto serial = std::dynamic_pointer_cast<ServiceResponseGetSerialNr>(response)) {
            nodes[node].serialNr = serial->serialNr;
        }
    }

    std::map<unsigned, Node> Nodes() const
    {
        const std::lock_guard<std::mutex> lock(mutex);
        return nodes;
    }

private:
    mutable std::mutex mutex;
    mutable std::map<unsigned, Node> nodes;
};

// Whether every node's configuration, version and serial number reached
// the listener; names what each node still lacks.
testing::AssertionResult Exchanged(const NodeListener& heard, const unsigned (&addresses)[3], std::uint32_t hardware)
{
    const auto nodes = heard.Nodes();
    testing::AssertionResult result = testing::AssertionSuccess();
    for (const unsigned address : addresses) {
        const auto found = nodes.find(address);
        const NodeListener::Node node = found == nodes.end() ? NodeListener::Node() : found->second;
        if (!node.configured || node.hardwareID != hardware || node.serialNr == 0) {
            if (result) {
                result = testing::AssertionFailure() << "heard of";
            }
            result << " node " << address << ": configured " << node.configured << ", hardware "
                   << node.hardwareID << ", serial number " << node.serialNr << ";";
        }
    }
    return result;
}

// The device's sample index of a node's last sample heard: each sample
// heard and each counted lost takes one place.
std::uint32_t LastIndex(const std::vector<Sample>& samples)
{
    std::uint32_t index = 0;
    for (const Sample& sample : samples) {
        index += (&sample == &samples.front() ? 0 : 1) + sample.lostSamples;
    }
    return index;
}

// Every sample heard of the node holds the device's values of its place,
// places counted as the lost counts say; `lost` is their sum.
void ExpectTheDevicesSamples(unsigned address, const std::vector<Sample>& samples, double accelFactor,
                             double gyroFactor, std::uint32_t& lost)
{
    ASSERT_FALSE(samples.empty()) << address;
    std::uint32_t index = samples.front().lostSamples;
    lost = samples.front().lostSamples;
    for (const Sample& sample : samples) {
        if (&sample != &samples.front()) {
            index += 1 + sample.lostSamples;
            lost += sample.lostSamples;
        }
        ASSERT_TRUE(sample.accelValid && sample.gyroValid) << address << "/" << index;
        for (unsigned v = 0; v < 3; ++v) {
            const auto raw = [&](unsigned channel) {
                return static_cast<std::int16_t>(sim::PatternValue(address, channel, v, index, 16));
            };
            ASSERT_DOUBLE_EQ(sample.accel[v], raw(0) * accelFactor) << address << "/" << index << "/" << v;
            ASSERT_DOUBLE_EQ(sample.gyro[v], raw(2) * gyroFactor) << address << "/" << index << "/" << v;
        }
    }
}

class ImuSimTest : public SerialSimTest {
protected:
    // The listener hears of the exchange on the Listen thread.
    template <class Done>
    auto AdvanceUntilHeard(const Done& done)
    {
        return AdvanceUntil(done, std::chrono::milliseconds(100), true);
    }

    // Waits (as a hang guard only) until the listener heard each node up
    // to sample `samples` - 1, heard or counted lost.
    bool WaitForSamples(const NodeListener& heard, std::uint32_t samples)
    {
        const auto allCame = [&] {
            const auto nodes = heard.Nodes();
            return std::all_of(std::begin(kNodes), std::end(kNodes), [&](unsigned address) {
                const auto found = nodes.find(address);
                return found != nodes.end() && !found->second.samples.empty() &&
                       LastIndex(found->second.samples) + 1 >= samples;
            });
        };
        const auto deadline = std::chrono::steady_clock::now() + test::kHangGuard;
        while (!allCame() && std::chrono::steady_clock::now() < deadline) {
            FlushListeners();
            std::this_thread::yield();
        }
        return allCame();
    }
};

// Three nodes of the hardware whose frames carry acceleration on channel 0
// and rate of turn on channel 2 at fixed places; the link has to learn
// their configuration (the range factors) and version from the device.
TEST_F(ImuSimTest, TheListenerGetsEachNodesConfigurationAndTheGeneratedSamples)
{
    constexpr unsigned kFrameSize = kImuFrameSize;
    const auto accelerometer = MakeImuDevice();
    const auto heard = std::make_shared<NodeListener>();

    const auto link = Open(SerialFor(terminal->SlavePath()), heard);
    // The exchange runs on the link's waits: the clock moves until every
    // node's configuration, version and serial number reached the listener.
    ASSERT_TRUE(AdvanceUntilHeard([&] { return Exchanged(*heard, kNodes, kImuHardware); }));

    auto& sent = device->Faults().At(sim::Direction::Send, sim::FrameKind::Data);
    sent.dropEvery = 11;
    sent.corruptEvery = 7;
    sent.noiseEvery = 3;
    constexpr unsigned kSteps = 100;
    device->Step(kSteps);
    // One last frame of each node without faults: once its samples came,
    // every frame before it has come too.
    sent = sim::FaultSettings();
    device->Step(1);
    constexpr std::uint32_t kSamples = (kSteps + 1) * kFrameSize;
    ASSERT_TRUE(WaitForSamples(*heard, kSamples));

    const double accelFactor = accelerometer->GetRangeFactor();
    const double gyroFactor = GyroConfig().GetRangeFactor();
    std::uint32_t lostOfAll = 0;
    for (const unsigned address : kNodes) {
        const auto samples = heard->Nodes()[address].samples;
        std::uint32_t lost = 0;
        ExpectTheDevicesSamples(address, samples, accelFactor, gyroFactor, lost);
        // Frames dropped or corrupted show as whole frames of lost samples
        // of their own node.
        EXPECT_EQ(LastIndex(samples) + 1, kSamples) << address;
        EXPECT_EQ(samples.size() + lost, kSamples) << address;
        EXPECT_EQ(lost % kFrameSize, 0u) << address;
        lostOfAll += lost;
    }
    EXPECT_GT(lostOfAll, 0u) << "the faults dropped nothing";
}

// Frames of a node that reach the link swapped (a radio retry) or twice: a
// frame that comes after a later one of its node is left out, and its
// samples are counted lost once; a copy is not delivered. Each sample heard
// is the device's sample of its place, and the statistics count the same.
TEST_F(ImuSimTest, SwappedAndRepeatedFramesAreCountedOnce)
{
    constexpr unsigned kFrameSize = kImuFrameSize;
    const auto accelerometer = MakeImuDevice();
    const auto heard = std::make_shared<NodeListener>();
    const auto link = Open(SerialFor(terminal->SlavePath()), heard);
    ASSERT_TRUE(AdvanceUntilHeard([&] { return Exchanged(*heard, kNodes, kImuHardware); }));

    // The stream's k-th frame of a node has the number (8 + k) * 40.
    const auto every = [](std::uint32_t step) {
        return [step](std::uint32_t frame) { return (frame / 40 - 8) % 10 == step; };
    };
    constexpr unsigned kSwappingNodes[] = {3, 7};
    for (const unsigned address : kSwappingNodes) {
        device->SwapFrames(address, every(3));
    }
    for (const unsigned address : kNodes) {
        device->RepeatFrames(address, every(6));
    }
    constexpr unsigned kSteps = 61;
    device->Step(kSteps);
    constexpr std::uint32_t kSamples = kSteps * kFrameSize;
    ASSERT_TRUE(WaitForSamples(*heard, kSamples));
    // The repeat of the last frame picked has come too, and the marker
    // after it.
    ASSERT_TRUE(WaitForLastFrame(link, *terminal));
    RunOn(AsyncThread::GetIOContext(ContextType::Serial));
    FlushListeners();

    const double accelFactor = accelerometer->GetRangeFactor();
    const double gyroFactor = GyroConfig().GetRangeFactor();
    for (const unsigned address : kNodes) {
        const auto samples = heard->Nodes()[address].samples;
        std::uint32_t lost = 0;
        ExpectTheDevicesSamples(address, samples, accelFactor, gyroFactor, lost);
        const bool swapping = address != 5;
        // Frames 3, 13 ... 53 came late.
        EXPECT_EQ(lost, swapping ? 6 * kFrameSize : 0u) << address;
        EXPECT_EQ(samples.size() + lost, kSamples) << address;
        const bool increasing = std::adjacent_find(samples.begin(), samples.end(), [](const Sample& a, const Sample& b) {
                                    return b.sampleNr <= a.sampleNr;
                                }) == samples.end();
        EXPECT_TRUE(increasing) << address;
        unsigned long counted = 0;
        unsigned long received = 0;
        DataBuffer::GetStats(link->GetName(), address, counted, received);
        EXPECT_EQ(counted, lost) << address;
        EXPECT_EQ(received, samples.size()) << address;
    }
}

// A device that streams before the link knows its nodes' configurations:
// those frames give no samples, and a clean stream counts nothing lost,
// neither then nor when the configurations and versions come.
TEST_F(ImuSimTest, FramesBeforeTheConfigurationGiveNoSamplesAndNoLosses)
{
    // Nodes whose configuration describes their channels: without it their
    // blocks cannot be read.
    sim::SimDevice::Options options;
    options.streamAtOnce = true;
    device = std::make_unique<sim::SimDevice>(options);
    for (const unsigned address : kNodes) {
        sim::SimNodeSpec node;
        node.address = address;
        node.config = test::accelerometerConfig()->GetDeepCopy();
        node.identity = sim::NodeIdentity::Node(32, address);
        device->AddNode(node);
    }
    auto& asked = device->Faults().At(sim::Direction::Receive, sim::FrameKind::Config);
    asked.dropEvery = 1;
    device->Attach(terminal);
    const auto live = std::make_shared<SampleRecorder>();
    const auto heard = std::make_shared<NodeListener>();
    const auto link = QDPConnection::Make<test::RecordingSerial>(SerialFor(terminal->SlavePath()), Environment());
    links.push_back(link);
    link->AddListener(live);
    link->AddListener(heard);
    AdvanceOnSerial(QDPConnection::kConnectDelay);
    device->Step(10);
    ASSERT_TRUE(WaitForLastFrame(link, *terminal));
    RunOn(AsyncThread::GetIOContext(ContextType::Serial));
    FlushListeners();
    EXPECT_TRUE(live->Samples().empty());

    asked.dropEvery = 0;
    ASSERT_TRUE(AdvanceUntilHeard([&] { return Exchanged(*heard, kNodes, 32); }));
    constexpr unsigned kSteps = 20;
    device->Step(kSteps);
    ASSERT_TRUE(WaitForLastFrame(link, *terminal));
    RunOn(AsyncThread::GetIOContext(ContextType::Serial));
    FlushListeners();
    const auto samples = live->Samples();
    for (const unsigned address : kNodes) {
        const auto heardOfNode = std::count_if(samples.begin(), samples.end(), [address](const SampleRecorder::Key& key) {
            return std::get<0>(key) == address;
        });
        EXPECT_EQ(heardOfNode, kSteps * kImuFrameSize) << address;
        unsigned long lost = 0;
        unsigned long received = 0;
        DataBuffer::GetStats(link->GetName(), address, lost, received);
        EXPECT_EQ(lost, 0u) << address;
        EXPECT_EQ(received, static_cast<unsigned long>(heardOfNode)) << address;
    }
}

}  // namespace
}  // namespace tavorin
