// A link that reconnects without being asked (the device replugged, gone and
// back, or silent to the keep-alive) asks its nodes again and takes the
// program's configuration writes through the library interface, over a
// pseudo-terminal and over the external channel.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <boost/system/error_code.hpp>

#include "LinkTestSupport.h"
#include "PtyNodeLink.h"
#include "data/Strings.h"
#include "data/TavorinConfig.h"
#include "data/TransformSample.h"
#include "data/config/RadioConfig.h"
#include "dll/TavorinAPI.h"
#include "io/ExternalConnHandler.h"
#include "io/SerialHandler.h"
#include "sim/SimDevice.h"
#include "sim/SimTransport.h"
#include "support/TempDir.h"

namespace tavorin {
namespace {

using Status = test::RecordingListener::Status;

enum class ReconnectCarrier { Serial, External };
enum class ReconnectOutage {
    // The device's terminal replaced by a new one under the same path.
    Replug,
    // The terminal and its path gone for a while, then back.
    UnplugReplug,
    // The device deaf to the keep-alive for three ticks.
    KeepAlive,
    // What a failed read does: the link reconnects by itself.
    ReadError,
};

struct ReconnectCase {
    const char* name;
    ReconnectCarrier carrier;
    ReconnectOutage outage;
};

constexpr unsigned kReconnectNode = 3;
constexpr std::uint8_t kWrittenSlots = 20;

class ReconnectConfigTest : public test::LinkTest, public testing::WithParamInterface<ReconnectCase> {
protected:
    void TearDown() override
    {
        if (link) {
            link->Disconnect(false, false);
        }
        RunOn(AsyncThread::GetIOContext(ContextType::Serial));
        FlushListeners();
        link.reset();
        test::LinkTest::TearDown();
        device.Detach();
    }

    static sim::SimDevice::Options DeviceOptions()
    {
        sim::SimDevice::Options options;
        options.seed = 41;
        return options;
    }

    // The device's bytes, carried to the link, have all arrived once the
    // link's threads have run what was queued.
    void Settle()
    {
        if (channel) {
            channel->Flush();
        }
        RunOn(AsyncThread::GetIOContext(ContextType::Serial));
        FlushListeners();
    }

    // Hang guard only: waits until the condition holds, the link's clock
    // moving on meanwhile (its writes wait on it for a busy terminal).
    bool Until(const std::function<bool()>& done)
    {
        const auto deadline = std::chrono::steady_clock::now() + test::kHangGuard;
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) {
                return false;
            }
            AdvanceOnSerial(std::chrono::milliseconds(10));
            Settle();
        }
        return true;
    }

    int Opened() const
    {
        const auto statuses = listener->Statuses();
        return static_cast<int>(std::count(statuses.begin(), statuses.end(), Status{true, L"opened"}));
    }

    std::size_t ConfigRecordsTo(bool request, std::size_t from) const
    {
        const auto records = device.ConfigRecords();
        return static_cast<std::size_t>(
            std::count_if(records.begin() + static_cast<std::ptrdiff_t>(std::min(from, records.size())),
                          records.end(), [&](const sim::ConfigRecord& record) {
                              return record.address == kReconnectNode && record.request == request;
                          }));
    }

    void Open(const ReconnectCase& row)
    {
        sim::SimNodeSpec node = test::PtyNodeSpec(kReconnectNode);
        node.identity = sim::NodeIdentity::Node(32, kReconnectNode);
        device.AddNode(node);
        // Made before traffic flows; switched on and off between the ticks.
        device.Faults().At(sim::Direction::Receive, sim::FrameKind::Service);
        ConnectionSettings settings;
        if (row.carrier == ReconnectCarrier::Serial) {
            terminal = std::make_shared<sim::PtyTransport>((folder.Path() / "node").string());
            device.Attach(terminal);
            settings = ConnectionSettings(utils::str2wstr(terminal->LinkPath()), CONNECTION_SERIAL);
            settings.serialSettings.flowControl = FLOW_CONTROL_NONE;
        } else {
            channel = std::make_shared<sim::ExternalTransport>(true);
            device.Attach(channel);
            settings = ConnectionSettings(L"external-reconnect", CONNECTION_EXTERNAL);
            settings.externalConnSettings.writer = channel->Writer();
        }
        settings.reliableUnrouted = false;
        settings.reconnectInterval = 1;
        settings.keepAliveInterval = row.outage == ReconnectOutage::KeepAlive ? 1 : 0;
        name = settings.GetName();
        if (row.carrier == ReconnectCarrier::Serial) {
            link = QDPConnection::Make<SerialHandler>(settings, Environment());
        } else {
            link = QDPConnection::Make<ExternalConnHandler>(settings, Environment());
            channel->SetReader(link->GetSettings().externalConnSettings.reader);
        }
        link->AddListener(listener);
        ASSERT_TRUE(ConnectionHandler::RegisterConnection(link));
        AdvanceOnSerial(QDPConnection::kConnectDelay);
    }

    // Brings the outage about and waits until the link is open again.
    void GoThrough(ReconnectOutage outage)
    {
        const auto reconnecting = [&] {
            const auto statuses = listener->Statuses();
            return std::count(statuses.begin(), statuses.end(), Status{false, kStatusReconnecting}) == 1;
        };
        auto& silence = device.Faults().At(sim::Direction::Receive, sim::FrameKind::Service);
        switch (outage) {
        case ReconnectOutage::Replug:
            terminal->Replug();
            ASSERT_TRUE(Until(reconnecting));
            break;
        case ReconnectOutage::UnplugReplug:
            terminal->Unplug();
            ASSERT_TRUE(Until(reconnecting));
            // An attempt while the path is gone fails and is tried again.
            AdvanceOnSerial(std::chrono::seconds(1));
            Settle();
            ASSERT_EQ(Opened(), 1);
            terminal->Plug();
            break;
        case ReconnectOutage::KeepAlive:
            silence.dropEvery = 1;
            // The echo goes out on the first tick; the fourth finds it
            // unanswered a third time.
            for (int tick = 0; tick < 4; ++tick) {
                AdvanceOnSerial(std::chrono::seconds(1));
            }
            ASSERT_TRUE(Until(reconnecting));
            silence.dropEvery = 0;
            break;
        case ReconnectOutage::ReadError:
            link->HandleIncoming({}, boost::system::errc::make_error_code(boost::system::errc::io_error));
            ASSERT_TRUE(Until(reconnecting));
            break;
        }
        for (int attempt = 0; attempt < 5 && Opened() < 2; ++attempt) {
            AdvanceOnSerial(std::chrono::seconds(1));
            Settle();
        }
        ASSERT_EQ(Opened(), 2);
    }

    const test::TempDir folder;
    sim::SimDevice device{DeviceOptions()};
    std::shared_ptr<sim::PtyTransport> terminal;
    std::shared_ptr<sim::ExternalTransport> channel;
    std::shared_ptr<QDPConnection> link;
    std::wstring name;
    const std::shared_ptr<test::RecordingListener> listener = std::make_shared<test::RecordingListener>();
};

TEST_P(ReconnectConfigTest, AConfigurationWriteAfterTheReconnectReachesTheNode)
{
    const ReconnectCase& row = GetParam();
    Open(row);
    const auto transformer = link->GetTransformer();
    ASSERT_TRUE(Until([&] { return transformer->hasConfigs(kReconnectNode); }));
    ASSERT_GE(ConfigRecordsTo(true, 0), 1u);

    const std::size_t before = device.ConfigRecords().size();
    GoThrough(row.outage);
    if (HasFatalFailure()) {
        return;
    }
    // The validator asks the node again, as on a fresh open.
    EXPECT_TRUE(Until([&] { return ConfigRecordsTo(true, before) >= 1; }));

    TavorinConfig change;
    auto radio = std::make_shared<RadioConfig>();
    radio->nSlots = kWrittenSlots;
    change.AddConfig(radio);
    ASSERT_TRUE(SendConfiguration(name, change, kReconnectNode));
    EXPECT_TRUE(Until([&] { return ConfigRecordsTo(false, before) >= 1; }));
    EXPECT_EQ(device.Config(kReconnectNode).GetRadioConfig().nSlots, kWrittenSlots);
}

const ReconnectCase kCases[] = {
    {"SerialReplug", ReconnectCarrier::Serial, ReconnectOutage::Replug},
    {"SerialUnplugReplug", ReconnectCarrier::Serial, ReconnectOutage::UnplugReplug},
    {"SerialKeepAlive", ReconnectCarrier::Serial, ReconnectOutage::KeepAlive},
    {"ExternalKeepAlive", ReconnectCarrier::External, ReconnectOutage::KeepAlive},
    {"ExternalReadError", ReconnectCarrier::External, ReconnectOutage::ReadError},
};

INSTANTIATE_TEST_SUITE_P(Outages, ReconnectConfigTest, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<ReconnectCase>& info) { return info.param.name; });

}  // namespace
}  // namespace tavorin
