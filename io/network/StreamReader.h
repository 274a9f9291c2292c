// The remote console of one forwarding peer: reads the peer's bytes, cuts
// them into lines and runs each line as a command; replies go back through
// the endpoint's broadcast with the console's serial as source. Its link
// base exists because the stream calls members of a link back; it joins no
// registry and arms no timer, so nothing of the link layer reaches a freed
// console. No command runs a shell: names are passed on as data.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "dll/SocketSettings.h"
#include "io/QDPConnection.h"

namespace tavorin {

class AsyncStream;
class ConsoleLibrary;
class SocketConnection;

class StreamReader : public QDPConnection {
public:
    // The keywords, in the order help lists them; 10 has no name.
    enum CommandType : std::uint32_t {
        COMMAND_OPEN = 0,
        COMMAND_CLOSE = 1,
        COMMAND_USE = 2,
        COMMAND_START = 3,
        COMMAND_STOP = 4,
        COMMAND_GET = 5,
        COMMAND_SET = 6,
        COMMAND_DEFAULT = 7,
        COMMAND_HELP = 8,
        COMMAND_CMD = 9,
        COMMAND_UNNAMED = 10,
        COMMAND_DEBUG = 11,
        COMMAND_TCP_START = 12,
        COMMAND_TCP_STOP = 13,
    };
    // A line of this length or more is dropped whole, up to its line end.
    static constexpr std::size_t kMaxLine = 65536;

    // `library` takes the console's library calls; the real library when empty.
    StreamReader(const std::shared_ptr<SocketConnection>& owner, const std::shared_ptr<AsyncStream>& stream,
                 const std::wstring& serial, std::shared_ptr<ConsoleLibrary> library = {});
    ~StreamReader() override;

    // Read completions, and writes that failed.
    bool HandleIncoming(const std::vector<std::uint8_t>& bytes, const boost::system::error_code& error) override;
    // Runs one command line.
    void ParseLine(const std::wstring& line);
    // The use options; returns the reply (empty when there is none).
    std::wstring ParseUseSettings(const std::wstring& arguments);
    // A reply through the owner, in text mode only.
    void SendString(const std::wstring& text);

    std::wstring GetSerial() const;
    std::uint32_t GetNodeID() const { return nodeID; }
    void Abort() { aborted = true; }
    // From now on lines run no command until one is the console token.
    void RequireToken() { locked = true; }
    bool Locked() const { return locked; }

    // Empty for numbers without a name.
    static std::wstring GetCommandTypeName(CommandType type);
    static std::wstring GetSamplingTypeName(SamplingType type);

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

    // The cut into lines of a read's bytes: appends them and runs every line
    // they end; a line of kMaxLine characters or more runs nothing.
    void TakeBytes(const std::vector<std::uint8_t>& bytes);

private:
    void SetSerial(const std::wstring& device);
    void Open(const std::wstring& arguments);
    std::wstring CouldNotOpen() const;
    void SwitchForwarding(CommandType command, const std::wstring& arguments);
    void SendItem(CommandType command, const std::wstring& arguments);
    // A command or configuration that would end the node's running file
    // transfer is not sent; the peer is told why.
    void RefuseDuringTransfers(const std::wstring& what);
    void StartEndpoint(const std::wstring& arguments);
    void StopEndpoint(const std::wstring& arguments);
    std::wstring Help(const std::wstring& topic);

    const std::weak_ptr<SocketConnection> owner;
    const std::shared_ptr<ConsoleLibrary> library;
    std::shared_ptr<AsyncStream> stream;
    mutable std::mutex serialMutex;
    std::wstring serial;
    // Read by other threads only through GetNodeID.
    std::atomic<std::uint32_t> nodeID{0xFFFF};
    std::wstring lineBuffer;
    // Within an overlong line: its bytes are skipped up to its end.
    bool discarding = false;
    std::atomic<bool> aborted{false};
    std::atomic<bool> locked{false};
};

}  // namespace tavorin
