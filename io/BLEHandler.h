// The link to a node behind a Bluetooth LE serial module: messages go out
// as serial frames through the module's wrapper, received bytes are
// searched for serial frames whose payloads go to the receive path.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "io/QDPConnection.h"

namespace tavorin {

class BLEWrapper;

class BLEHandler : public QDPConnection {
public:
    explicit BLEHandler(const ConnectionSettings& settings, LinkEnvironment environment = {});
    ~BLEHandler() override;
    BLEHandler(const BLEHandler&) = delete;
    BLEHandler& operator=(const BLEHandler&) = delete;

    using QDPConnection::Disconnect;

    // Looks the device up again on every attempt.
    void Connect(bool first) override;
    void Disconnect(bool report) override;
    // Neither reconnects nor touches the wrapper: a new payload size holds
    // from the next piece, a new address from the next attempt.
    bool UpdateSettings(const ConnectionSettings& settings) override;
    // Bytes from the receive worker, or a failure from the send worker.
    bool HandleIncoming(const std::vector<std::uint8_t>& bytes, const boost::system::error_code& error) override;
    bool WriteMessage(const std::shared_ptr<HeaderMap>& headers, const std::vector<std::uint8_t>& payload) override;

    // Hands every complete frame of the receive buffer on and drops the
    // bytes consumed; called with the link mutex held.
    void ProcessIncoming();

private:
    std::shared_ptr<BLEWrapper> currentWrapper() const;

    // Guards the wrapper pointer and the stop text, only briefly.
    mutable std::mutex stateMutex;
    // The module's last failure text, or the error that made the link give
    // up: the status text of a failed connect and of a stop.
    std::wstring stopText;
    // Kept after a stop until the next attempt finds the device.
    std::shared_ptr<BLEWrapper> wrapper;
    std::vector<std::uint8_t> receiveBuffer;
    // Held for the whole of Disconnect, only tried by HandleIncoming.
    // Recursive: a worker's failure report stops the link from inside.
    std::recursive_mutex mutex;
};

}  // namespace tavorin
