// The serial link end to end with the simulated device on the master side
// of a pseudo-terminal: its answers and data frames reach the link's
// receive path through faults and noise, and the link follows the device's
// frame version.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <condition_variable>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <tuple>
#include <vector>

#include "ManualTimerQueue.h"
#include "SerialLinkSupport.h"
#include "data/Sample.h"
#include "data/ServiceMessage.h"
#include "data/TavorinConfig.h"
#include "data/config/GlobalSamplingConfig.h"
#include "data/config/RadioConfig.h"
#include "dll/LogSettings.h"
#include "io/logger/LogReader.h"
#include "sim/SimDevice.h"
#include "sim/SimTransport.h"
#include "support/TempDir.h"
#include "tests/io/logger/TvlogSupport.h"

namespace tavorin {
namespace {

using test::Bytes;

// The terminal of the device, keeping every byte the device writes in the
// order it reaches the line.
class TappedTerminal final : public sim::SimTransport {
public:
    TappedTerminal() : terminal(std::make_shared<sim::PtyTransport>()) {}

    const std::string& SlavePath() const { return terminal->SlavePath(); }
    void Start(sim::ByteSink received) override { terminal->Start(std::move(received)); }
    void Write(const Bytes& bytes) override
    {
        const std::lock_guard<std::mutex> lock(mutex);
        written.insert(written.end(), bytes.begin(), bytes.end());
        terminal->Write(bytes);
    }
    void Stop() override { terminal->Stop(); }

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
            sim::SimNodeSpec node;
            node.address = address;
            auto radio = std::make_shared<RadioConfig>();
            radio->nSlots = 40;
            node.config.AddConfig(radio);
            auto sampling = std::make_shared<GlobalSamplingConfig>();
            sampling->frameSize = 2;
            node.config.AddConfig(sampling);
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

    static constexpr unsigned kNodes[] = {3, 5, 7};
    const std::shared_ptr<TappedTerminal> terminal = std::make_shared<TappedTerminal>();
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
    // The transformer's own listener has the configurations too.
    FlushListeners();

    device->Step(40);
    ExpectEveryValidFrameHandedOver(link);
    // The Serial thread has finished the last frame, then the link stops.
    RunOn(AsyncThread::GetIOContext(ContextType::Serial));
    link->Disconnect(false, false);
    RunOn(AsyncThread::GetIOContext(ContextType::Logging));
    FlushListeners();
    const auto liveSamples = live->Samples();
    ASSERT_GE(liveSamples.size(), std::size(kNodes));

    // Whole records up to the end of the file: the source information, then
    // every message the listener got.
    const auto bytes = test::fileBytes(file);
    ASSERT_TRUE(test::hasMagic(bytes));
    const auto records = test::records(bytes, 5);
    const auto raw = live->Records();
    ASSERT_GT(raw.size(), 40u * std::size(kNodes));
    ASSERT_EQ(records.size(), 1 + raw.size());
    EXPECT_EQ(records[0][4], FLASH_FILE_SOURCE_INFO);
    EXPECT_TRUE(std::equal(raw.begin(), raw.end(), records.begin() + 1));

    const auto replayed = std::make_shared<SampleRecorder>();
    LogReader::AddListener(file, replayed);
    const auto replayTimers = std::make_shared<test::ManualTimerQueue>();
    ASSERT_TRUE(LogReader::UpdateLogReader(LogReaderSettings(file, 0, true, LOG_FILE_TVLOG), {replayTimers, nullptr}));
    for (int tick = 0; tick < 100000 && LogReader::HasLogReader(file, true); ++tick) {
        replayTimers->Advance(std::chrono::milliseconds(0));
    }
    EXPECT_FALSE(LogReader::HasLogReader(file, true));
    FlushListeners();
    EXPECT_EQ(replayed->Samples(), liveSamples);
}

TEST_F(SerialSimTest, TheListenerGetsEachNodesConfigurationAndItsSamples)
{
    GTEST_SKIP() << "the link base's receive path does not hand configurations "
                    "and samples to the listeners yet";
    // Once it does: after the transformer's exchange the listener holds each
    // node's configuration, version and serial number; from the first data
    // frame after a node's configuration reached the listener its samples
    // carry sim::PatternValue, dropped frames show as lostSamples of that
    // node, corrupted frames are skipped and noise changes nothing.
}

}  // namespace
}  // namespace tavorin
