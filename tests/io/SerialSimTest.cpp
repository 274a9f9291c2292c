// The serial link end to end with the simulated device on the master side
// of a pseudo-terminal: its answers and data frames reach the link's
// receive path through faults and noise, and the link follows the device's
// frame version.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "SerialLinkSupport.h"
#include "data/ServiceMessage.h"
#include "data/TavorinConfig.h"
#include "data/config/GlobalSamplingConfig.h"
#include "data/config/RadioConfig.h"
#include "sim/SimDevice.h"
#include "sim/SimTransport.h"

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

class SerialSimTest : public test::SerialLinkTest {
protected:
    void TearDown() override
    {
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
