// The link to a gateway or node on a serial device: received bytes are
// walked for serial frames whose payloads go to the receive path; outgoing
// messages are framed, padded and queued, with one write in flight.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "io/QDPConnection.h"
#include "io/headers/ProtocolVersion.h"

namespace tavorin {

class AsyncStream;

class SerialHandler : public QDPConnection {
public:
    static constexpr std::size_t kReadSize = 1024;
    static constexpr std::chrono::milliseconds kWriteRetry{3};

    explicit SerialHandler(const ConnectionSettings& settings, LinkEnvironment environment = {});
    ~SerialHandler() override;
    SerialHandler(const SerialHandler&) = delete;
    SerialHandler& operator=(const SerialHandler&) = delete;

    using QDPConnection::Disconnect;

    void Connect(bool first) override;
    void Disconnect(bool report) override;
    bool UpdateSettings(const ConnectionSettings& settings) override;
    // A read completion, or a failed write's (empty bytes with the error).
    bool HandleIncoming(const std::vector<std::uint8_t>& bytes, const boost::system::error_code& error) override;
    // Sent twice, as version 4 and as version 3, while the version is
    // unknown; false when nothing was queued.
    bool WriteMessage(const std::shared_ptr<HeaderMap>& headers, const std::vector<std::uint8_t>& payload) override;
    // Frames for one version and queues; false when the frame was refused.
    bool WriteMessage(const std::shared_ptr<HeaderMap>& headers, const std::vector<std::uint8_t>& payload,
                      ProtocolVersion version);

    void StartReading(const boost::system::error_code& error);
    // The write pump: hands the whole queue to the stream.
    void WriteBytes(const boost::system::error_code& error);

    // The version last met in received frames; unset before the first.
    ProtocolVersion ReceivedProtocolVersion() const { return protocolVersion; }
    // Bytes received and not yet consumed by the frame walk.
    std::size_t PendingReceived() const;

private:
    struct ReadTimer;

    std::shared_ptr<AsyncStream> currentStream() const;
    std::shared_ptr<SerialHandler> self();
    void armRetry();
    // Posts the first read to the Serial thread through the timer, set to
    // expire now; later reads follow each received block directly.
    void armRead();

    std::vector<std::uint8_t> receiveBuffer;
    std::vector<std::uint8_t> writeQueue;
    mutable std::mutex stopTextMutex;
    std::wstring stopText;
    // Written by the frame walk, read by senders on other threads.
    std::atomic<ProtocolVersion> protocolVersion{PROTOCOL_VERSION_UNSET};
    OneShotTimer writeRetryTimer;
    mutable std::mutex receiveMutex;
    // Guards the write queue and the stream pointer.
    mutable std::mutex writeMutex;
    std::shared_ptr<AsyncStream> stream;
    // Always expired: its wait posts the first read to the Serial thread.
    // A timer of the context itself, so that a wait the stopped context never
    // runs goes with the context and releases the link.
    std::unique_ptr<ReadTimer> readTimer;
};

}  // namespace tavorin
