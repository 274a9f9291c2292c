// The remote console of one forwarding peer: reads the peer's bytes, cuts
// them into lines and runs each line. Its link base exists because the
// stream calls members of a link back; it joins no registry and arms no
// timer, so nothing of the link layer reaches a freed console.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "io/QDPConnection.h"

namespace tavorin {

class AsyncStream;
class SocketConnection;

class StreamReader : public QDPConnection {
public:
    StreamReader(const std::shared_ptr<SocketConnection>& owner, const std::shared_ptr<AsyncStream>& stream,
                 const std::wstring& serial);
    ~StreamReader() override;

    // Read completions, and writes that failed.
    bool HandleIncoming(const std::vector<std::uint8_t>& bytes, const boost::system::error_code& error) override;
    // Runs one line (for now it is only logged).
    void ParseLine(const std::wstring& line);
    // A reply through the owner, in text mode only.
    void SendString(const std::wstring& text);

    std::wstring GetSerial() const;
    void Abort() { aborted = true; }

    void Connect(bool /*first*/) override {}
    void Disconnect(bool /*report*/) override {}
    bool UpdateSettings(const ConnectionSettings& settings) override;
    bool WriteMessage(const std::shared_ptr<HeaderMap>& /*headers*/,
                      const std::vector<std::uint8_t>& /*payload*/) override
    {
        return true;
    }

    // Starts the next read of at most kReadSize bytes.
    void StartReading();
    static constexpr std::size_t kReadSize = 1024;

private:
    const std::weak_ptr<SocketConnection> owner;
    std::shared_ptr<AsyncStream> stream;
    mutable std::mutex serialMutex;
    std::wstring serial;
    std::uint32_t nodeID = 0xFFFF;
    std::wstring lineBuffer;
    std::atomic<bool> aborted{false};
};

}  // namespace tavorin
