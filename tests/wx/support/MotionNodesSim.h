// Two radio motion nodes behind a simulated gateway on a pseudo-terminal,
// opened through the real library and chosen in the main window, whose own
// timer polls them. The samples the library handed out are recorded.
#pragma once

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "data/DeviceInfo.h"
#include "data/Sample.h"
#include "data/TavorinConfig.h"
#include "data/config/AccelConfig.h"
#include "data/config/CompassConfig.h"
#include "data/config/GlobalSamplingConfig.h"
#include "data/config/GyroConfig.h"
#include "data/config/RadioConfig.h"
#include "dll/TavorinAPI.h"
#include "sim/SimDevice.h"
#include "sim/SimTransport.h"
#include "wx/app/CommandLine.h"
#include "wx/app/GuiListener.h"
#include "wx/support/MainFrameFixture.h"
#include "wx/support/MainToolbarKit.h"
#include "wx/support/SimGatewayKit.h"

namespace studio::test {

class MotionNodesOnSim : public SimBackedFrame {
protected:
    static constexpr unsigned kGateway = 0x8001;
    static constexpr unsigned kImuHardware = 6;
    static inline const std::vector<unsigned> kRadioNodes{5, 6};
    // Four samples per frame at the default 50 frames per second: 200 Hz.
    static constexpr unsigned kFrameSize = 4;
    // The plot cells the default layout shows.
    static constexpr unsigned kShownCells[] = {0, 1, 2, 4, 5, 6, 8, 9, 10};

    // Acceleration, compass and rate of turn on channels 0, 1 and 2, at the
    // default sampling rate.
    static tavorin::TavorinConfig MotionConfig()
    {
        tavorin::TavorinConfig config;
        config.AddConfig(std::make_shared<tavorin::RadioConfig>());
        auto sampling = std::make_shared<tavorin::GlobalSamplingConfig>();
        sampling->frameSize = kFrameSize;
        config.AddConfig(sampling);
        config.AddConfig(std::make_shared<tavorin::AccelConfig>());
        config.AddConfig(std::make_shared<tavorin::CompassConfig>());
        config.AddConfig(std::make_shared<tavorin::GyroConfig>());
        return config;
    }

    void SetUp() override
    {
        SimBackedFrame::SetUp();
        if (IsSkipped()) {
            return;
        }
        tavorin::sim::SimDevice::Options options;
        options.record = false;
        auto sim = std::make_unique<tavorin::sim::SimDevice>(options);
        sim->AddNode(RadioGatewaySpec(kGateway));
        for (const unsigned address : kRadioNodes) {
            tavorin::sim::SimNodeSpec node;
            node.address = address;
            node.identity = tavorin::sim::NodeIdentity::Node(kImuHardware, address);
            node.config = MotionConfig();
            node.routed = true;
            node.slot = address;
            node.channels = {{0, tavorin::Channel(16, 3, tavorin::CONFIG_ACCEL)},
                             {1, tavorin::Channel(16, 3, tavorin::CONFIG_COMPASS)},
                             {2, tavorin::Channel(16, 3, tavorin::CONFIG_GYRO)}};
            sim->AddNode(node);
        }
        AttachAndMakeFrame(std::move(sim), true);
    }

    // Opens the link through the library, waits until the frame knows every
    // node and the library their configuration, and chooses the link in the
    // connect drop-down.
    void OpenAndSelect()
    {
        ASSERT_TRUE(PumpUntil([&] { return Noted("ConnectionDialog::Initialize()"); }));
        ASSERT_TRUE(OpenSimLink(port));
        ASSERT_TRUE(PumpUntil([&] { return Known(); })) << Identities();
        ChooseSerialLink(*frame, port);
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_EQ(settings.portStates[port], PORT_OPEN);
    }
    bool Known()
    {
        if (frame->GetAddrIDs(port).size() != kRadioNodes.size() + 1) {
            return false;
        }
        for (const unsigned node : kRadioNodes) {
            const tavorin::DeviceInfo info = frame->GetDeviceInfo(port, node);
            const tavorin::TavorinConfig config = tavorin::GetConfiguration(port.ToStdWstring(), node);
            if (info.hardwareID == 0 || !config.HasConfig(tavorin::CONFIG_GYRO)) {
                return false;
            }
        }
        return frame->GetDeviceInfo(port, kGateway).hardwareID != 0;
    }
    std::string Identities()
    {
        std::string text = std::to_string(frame->GetAddrIDs(port).size()) + " nodes\n";
        for (const unsigned node : {5u, 6u, kGateway}) {
            const tavorin::DeviceInfo info = frame->GetDeviceInfo(port, node);
            const tavorin::TavorinConfig config = tavorin::GetConfiguration(port.ToStdWstring(), node);
            text += std::to_string(node) + ": type " + std::to_string(info.hardwareID) + " serial " +
                    std::to_string(info.serialNr) + " configured " +
                    std::to_string(config.HasConfig(tavorin::CONFIG_GYRO)) + "\n";
        }
        return text;
    }
    bool Noted(const std::string& entry) const
    {
        const std::vector<std::string> entries = JournalEntries();
        return std::find(entries.begin(), entries.end(), entry) != entries.end();
    }
    // The samples the library handed out for the node, counted with the
    // ones it reported lost.
    std::size_t Delivered(unsigned node) const
    {
        const auto found = recording->returnedSamples.find(node);
        std::size_t count = 0;
        if (found != recording->returnedSamples.end()) {
            for (const tavorin::Sample& sample : found->second) {
                count += 1 + sample.lostSamples;
            }
        }
        return count;
    }
    // Runs the frame's timer until the library has handed out `samples` of
    // every radio node (lost ones included).
    bool PollUntilDelivered(std::size_t samples)
    {
        return PumpUntil([&] {
            return std::all_of(kRadioNodes.begin(), kRadioNodes.end(),
                               [&](unsigned node) { return Delivered(node) >= samples; });
        });
    }
};

}  // namespace studio::test
