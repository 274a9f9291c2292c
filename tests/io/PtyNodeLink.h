// A simulated device on a pseudo-terminal and the serial link opened on it,
// as the end-to-end tests of file transfers and firmware updates use them:
// the flash transfer's waits shortened while it lives, every link closed
// and the device detached when it goes.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include "data/FlashAPI.h"
#include "data/FlashAction.h"
#include "data/Strings.h"
#include "data/TavorinConfig.h"
#include "data/config/GlobalSamplingConfig.h"
#include "data/config/RadioConfig.h"
#include "dll/ConnectionSettings.h"
#include "dll/StreamListener.h"
#include "io/ConnectionHandler.h"
#include "sim/SimDevice.h"
#include "sim/SimTransport.h"

namespace tavorin::test {

// A node of radio cycles of 40 slots and frames of `frameSize` samples.
inline sim::SimNodeSpec PtyNodeSpec(unsigned address, std::uint8_t frameSize = 2)
{
    sim::SimNodeSpec node;
    node.address = address;
    auto radio = std::make_shared<RadioConfig>();
    radio->nSlots = 40;
    node.config.AddConfig(radio);
    auto sampling = std::make_shared<GlobalSamplingConfig>();
    sampling->frameSize = frameSize;
    node.config.AddConfig(sampling);
    return node;
}

class PtyNodeLink {
public:
    PtyNodeLink()
    {
        using namespace std::chrono_literals;
        FlashTimings timings;
        timings.transmitSlice = 5ms;
        timings.transmitRecheck = 20ms;
        timings.transmitAttempt = 1000ms;
        FlashAPI::SetTimings(timings);
        // 600 ms for ".LOG" names, 30 ms for the others.
        FlashAPI::flashTimeoutMillis = 600;
        FlashAPI::removingAll = false;
    }
    ~PtyNodeLink() { Close(); }
    PtyNodeLink(const PtyNodeLink&) = delete;
    PtyNodeLink& operator=(const PtyNodeLink&) = delete;

    // Attaches the device to the terminal, registers the listener for every
    // link and opens the serial link on the terminal's path; a link with a
    // reconnect interval follows the device through an unplug; `reliable`
    // sends to the node through the reliable transport, as a serial link
    // does by default.
    ::testing::AssertionResult Open(sim::SimDevice& device, const std::shared_ptr<sim::PtyTransport>& terminal,
                                    std::shared_ptr<StreamListener> listener, std::uint32_t reconnectInterval = 0,
                                    bool reliable = false)
    {
        attached = &device;
        device.Attach(terminal);
        port = utils::str2wstr(terminal->LinkPath());
        ConnectionSettings settings(port, CONNECTION_SERIAL);
        settings.reliableUnrouted = reliable;
        settings.serialSettings.flowControl = FLOW_CONTROL_NONE;
        settings.reconnectInterval = reconnectInterval;
        registered = std::move(listener);
        ConnectionHandler::AddListener(L"", registered);
        if (!ConnectionHandler::AddConnection(settings)) {
            return ::testing::AssertionFailure() << "no link on " << terminal->LinkPath();
        }
        return ::testing::AssertionSuccess();
    }

    // Closed now, not on the Serial thread while the next test runs.
    void Close()
    {
        if (registered) {
            ConnectionHandler::RemoveListener(L"", registered);
            registered.reset();
        }
        if (closed) {
            return;
        }
        closed = true;
        EXPECT_TRUE(ConnectionHandler::RemoveAll(kCloseGuard));
        EXPECT_TRUE(FlashAction::WaitForWatchThreads(0, kCloseGuard));
        if (attached != nullptr) {
            attached->Detach();
        }
        FlashAPI::SetTimings(FlashTimings());
        FlashAPI::flashTimeoutMillis = 60000;
        FlashAPI::removingAll = false;
    }

    const std::wstring& Port() const { return port; }

private:
    // Only guards against a hang.
    static constexpr std::chrono::seconds kCloseGuard{30};

    sim::SimDevice* attached = nullptr;
    std::shared_ptr<StreamListener> registered;
    std::wstring port;
    bool closed = false;
};

}  // namespace tavorin::test
