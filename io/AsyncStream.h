// The byte stream between a link and its transport: one read and one write
// in flight, completions on the stream's I/O context, no queue. Reads and
// failed writes are reported to a member of the owning link; a write that
// succeeds is not.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <boost/asio/io_context.hpp>
#include <boost/asio/serial_port.hpp>

namespace boost::system {
class error_code;
}
namespace boost::asio::ip {
class tcp;
template <typename InternetProtocol>
class basic_endpoint;
template <typename InternetProtocol>
class basic_resolver_iterator;
}  // namespace boost::asio::ip

namespace tavorin {

class QDPConnection;
class SerialSettings;

// The owner's member that receives read data and write failures; its
// result is ignored.
using StreamCallback = bool (QDPConnection::*)(const std::vector<std::uint8_t>& data,
                                               const boost::system::error_code& error);

class AsyncStream : public std::enable_shared_from_this<AsyncStream> {
public:
    virtual ~AsyncStream() = default;
    AsyncStream(const AsyncStream&) = delete;
    AsyncStream& operator=(const AsyncStream&) = delete;

    // False when a write is in flight (the data is then not taken); throws
    // std::runtime_error when the stream is busy, stopped or closed.
    virtual bool write(const std::shared_ptr<QDPConnection>& owner, const StreamCallback& callback,
                       const std::vector<std::uint8_t>& data) = 0;
    // Up to `length` bytes; false when a read is in flight. Throws as write.
    virtual bool read(const std::shared_ptr<QDPConnection>& owner, const StreamCallback& callback,
                      std::size_t length) = 0;
    virtual void handle_write(const std::shared_ptr<QDPConnection>& owner, const StreamCallback& callback,
                              const boost::system::error_code& error, std::size_t bytes) = 0;
    virtual void handle_read(const std::shared_ptr<QDPConnection>& owner, const StreamCallback& callback,
                             const boost::system::error_code& error, std::size_t bytes) = 0;
    virtual std::wstring peer() { return peerText; }
    virtual std::wstring local() { return localText; }
    virtual bool isOpen() = 0;
    virtual void stop() = 0;

    bool isReading() const { return reading; }
    bool isWriting() const { return writing; }
    std::uint64_t lastWritten() const { return written; }
    // Throws std::runtime_error while a stop holds the state.
    bool isStopped();

    // "address:port", the IPv6 address without brackets.
    std::wstring ep_to_string(const boost::asio::ip::basic_endpoint<boost::asio::ip::tcp>& endpoint) const;
    static std::wstring EndpointText(const boost::asio::ip::basic_endpoint<boost::asio::ip::tcp>& endpoint);
    // Resolves synchronously (any family, TCP); the port may be a service
    // name, an empty text stands for none. Throws boost::system::system_error.
    boost::asio::ip::basic_resolver_iterator<boost::asio::ip::tcp> resolve_endpoint(
        boost::asio::io_context& context, const std::wstring& host, const std::wstring& port) const;

protected:
    AsyncStream() = default;

    std::mutex stateMutex;
    std::mutex readMutex;
    std::mutex writeMutex;
    // Set and cleared on different threads without a common lock.
    std::atomic<std::uint64_t> written{0};
    std::atomic<bool> writing{false};
    std::atomic<bool> reading{false};
    // Read by completions while a stop on another thread sets it.
    std::atomic<bool> stopped{false};
    std::vector<std::uint8_t> readBuffer;
    std::vector<std::uint8_t> writeBuffer;
    std::wstring peerText;
    std::wstring localText;
};

// Reading and writing over one Boost.Asio stream type.
template <class Stream>
class TypedStream : public AsyncStream {
public:
    bool write(const std::shared_ptr<QDPConnection>& owner, const StreamCallback& callback,
               const std::vector<std::uint8_t>& data) override;
    bool read(const std::shared_ptr<QDPConnection>& owner, const StreamCallback& callback, std::size_t length) override;
    void handle_write(const std::shared_ptr<QDPConnection>& owner, const StreamCallback& callback,
                      const boost::system::error_code& error, std::size_t bytes) override;
    void handle_read(const std::shared_ptr<QDPConnection>& owner, const StreamCallback& callback,
                     const boost::system::error_code& error, std::size_t bytes) override;

    // Calls the owner's member; a std::exception from it is logged and
    // swallowed.
    void safe_callback(const std::shared_ptr<QDPConnection>& owner, const StreamCallback& callback,
                       const std::vector<std::uint8_t>& data, const boost::system::error_code& error);

protected:
    explicit TypedStream(boost::asio::io_context& context) : stream(context) {}

    Stream stream;
};

// A serial port, opened and configured on construction.
class serial_AsyncStream : public TypedStream<boost::asio::serial_port> {
public:
    // Throws std::runtime_error with the system's message when the device
    // cannot be opened; nothing is left behind.
    static std::shared_ptr<serial_AsyncStream> create(boost::asio::io_context& context, const SerialSettings& settings);

    serial_AsyncStream(boost::asio::io_context& context, const SerialSettings& settings);
    // Never opened: every read and write throws "Connection is closed".
    explicit serial_AsyncStream(boost::asio::io_context& context);
    ~serial_AsyncStream() override;

    // Baud rate, flow control, parity, stop bits, character size, each set
    // on its own; one refused is logged and the rest still set.
    void setOptions(const SerialSettings& settings);
    // False at once when stopped, though the port may close a moment later.
    bool isOpen() override;
    // Waits for the write, read and state mutexes, in that order. The port
    // closes on the context's thread, where reads and writes go on: at once
    // when called there or once the context has stopped, else after the
    // handler running there now, and this waits for it (at most closeWait),
    // so that the device is free to open again when this returns.
    void stop() override;
    // Our own stop ends the pending read and write with "operation
    // aborted"; a write going on piece by piece may meet the closed port
    // instead, which is reported the same way.
    void handle_write(const std::shared_ptr<QDPConnection>& owner, const StreamCallback& callback,
                      const boost::system::error_code& error, std::size_t bytes) override;
    void handle_read(const std::shared_ptr<QDPConnection>& owner, const StreamCallback& callback,
                     const boost::system::error_code& error, std::size_t bytes) override;
    std::wstring peer() override { return L"serial"; }
    std::wstring local() override { return devicePath; }

    std::shared_ptr<serial_AsyncStream> shared_from_this()
    {
        return std::static_pointer_cast<serial_AsyncStream>(AsyncStream::shared_from_this());
    }

    // How long a stop from another thread waits for the context's thread
    // before it closes the port itself; tests shorten it.
    static std::chrono::milliseconds closeWait;

private:
    void closePort();
    boost::system::error_code ownStop(const boost::system::error_code& error);

    boost::asio::io_context& context;
    // Between a close on the context's thread and the state asked on others.
    std::mutex portMutex;
    std::wstring devicePath;
};

}  // namespace tavorin
