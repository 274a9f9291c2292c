// TCP on loopback: owners that record the streams handed to them, and a
// link end that reads a stream through the stream's callbacks and may echo
// what it reads.
#pragma once

#include <gtest/gtest.h>

#include <ifaddrs.h>
#include <netinet/in.h>

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <boost/asio/post.hpp>
#include <boost/system/error_code.hpp>

#include "io/AsyncThread.h"
#include "io/IOContextFixture.h"
#include "io/ManualTimerQueue.h"
#include "io/QDPConnection.h"
#include "io/network/SocketConnectionHandler.h"
#include "io/network/TcpServer.h"
#include "io/network/TcpStream.h"
#include "support/TextShape.h"

namespace tavorin::test {

// Calls through this base-class member pointer still dispatch virtually, so they reach the
// OnConnection override of whichever owner they are invoked on.
constexpr ConnectionCallback kOnConnection = &SocketConnectionHandler::OnConnection;

inline boost::asio::io_context& Network() { return AsyncThread::GetIOContext(ContextType::Network); }

// Local addresses other than the loopback ones the server listens on:
// another of 127/8 and those of the other interfaces (link-local IPv6
// left out, it needs a scope).
inline std::vector<boost::asio::ip::address> OtherLocalAddresses()
{
    // Put in first so that the list holds one address even when getifaddrs fails.
    std::vector<boost::asio::ip::address> addresses = {boost::asio::ip::make_address("127.0.0.2")};
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) {
        return addresses;
    }
    for (const ifaddrs* entry = list; entry != nullptr; entry = entry->ifa_next) {
        // An interface may be listed without an address, so this test has to come before sa_family
        // is read.
        if (entry->ifa_addr == nullptr) {
            continue;
        }
        if (entry->ifa_addr->sa_family == AF_INET) {
            const auto* ip = reinterpret_cast<const sockaddr_in*>(entry->ifa_addr);
            const boost::asio::ip::address_v4 address(ntohl(ip->sin_addr.s_addr));
            if (!address.is_loopback()) {
                addresses.emplace_back(address);
            }
        } else if (entry->ifa_addr->sa_family == AF_INET6) {
            const auto* ip = reinterpret_cast<const sockaddr_in6*>(entry->ifa_addr);
            boost::asio::ip::address_v6::bytes_type bytes;
            std::copy(ip->sin6_addr.s6_addr, ip->sin6_addr.s6_addr + 16, bytes.begin());
            const boost::asio::ip::address_v6 address(bytes);
            if (!address.is_loopback() && !address.is_link_local()) {
                addresses.emplace_back(address);
            }
        }
    }
    // The list belongs to this function once getifaddrs has succeeded; the addresses kept are
    // copies and outlive it.
    freeifaddrs(list);
    return addresses;
}

// Sets the process-wide any-address option while it lives.
class AnyAddressOption {
public:
    // The initializer reads the old value before the body overwrites it. Nested instances must end
    // in reverse order, as scopes do, or the wrong value stays set.
    explicit AnyAddressOption(bool any) : saved(tcp_server::ListenOnAnyAddress())
    {
        tcp_server::SetListenOnAnyAddress(any);
    }
    ~AnyAddressOption() { tcp_server::SetListenOnAnyAddress(saved); }
    // A copy would restore the saved value a second time, possibly over a newer setting.
    AnyAddressOption(const AnyAddressOption&) = delete;
    AnyAddressOption& operator=(const AnyAddressOption&) = delete;

private:
    const bool saved;
};

// Keeps each stream it is given alive until Clear or its own end. A stream and the thread that
// delivered it are pushed under one lock, so the same index in both lists belongs to the same
// call; the getters return copies.
class RecordingOwner : public SocketConnectionHandler {
public:
    void OnConnection(const std::shared_ptr<AsyncStream>& stream) override
    {
        {
            const std::lock_guard<std::mutex> lock(mutex);
            streams.push_back(stream);
            threads.push_back(std::this_thread::get_id());
        }
        changed.notify_all();
    }
    // Hang guard only.
    bool WaitFor(std::size_t count) const
    {
        std::unique_lock<std::mutex> lock(mutex);
        // The predicate is checked before sleeping, so streams that came before the call count
        // too. The count runs from the last Clear; false means kHangGuard ran out first.
        return changed.wait_for(lock, kHangGuard, [&] { return streams.size() >= count; });
    }
    std::vector<std::shared_ptr<AsyncStream>> Streams() const
    {
        const std::lock_guard<std::mutex> lock(mutex);
        return streams;
    }
    std::vector<std::thread::id> Threads() const
    {
        const std::lock_guard<std::mutex> lock(mutex);
        return threads;
    }
    void Clear()
    {
        const std::lock_guard<std::mutex> lock(mutex);
        streams.clear();
        threads.clear();
    }
    // An index past the recorded streams throws std::out_of_range; a stream of another type gives
    // null.
    std::shared_ptr<tcp_AsyncStream> Tcp(std::size_t index) const
    {
        return std::dynamic_pointer_cast<tcp_AsyncStream>(Streams().at(index));
    }

private:
    mutable std::mutex mutex;
    mutable std::condition_variable changed;
    std::vector<std::shared_ptr<AsyncStream>> streams;
    std::vector<std::thread::id> threads;
};

// The stream's owning link: keeps what it reads and the errors it is told;
// with echo on it writes back what it read.
class StreamEnd : public QDPConnection {
public:
    static constexpr std::size_t kChunk = 4096;

    StreamEnd(const std::wstring& name, bool echo)
        : QDPConnection(ConnectionSettings(name, CONNECTION_SERIAL),
                        LinkEnvironment{std::make_shared<ManualTimerQueue>(), {}}),
          echo(echo)
    {
    }
    ~StreamEnd() override { QDPConnection::Disconnect(false, false); }

    using QDPConnection::Disconnect;
    void Connect(bool /*first*/) override {}
    // Declaring this overload would hide the base class's others; the using-declaration keeps the
    // two-argument one callable on a StreamEnd.
    void Disconnect(bool /*report*/) override { StopQDPConnection(false, L""); }
    bool UpdateSettings(const ConnectionSettings& /*settings*/) override { return true; }
    bool WriteMessage(const std::shared_ptr<HeaderMap>& /*headers*/, const std::vector<std::uint8_t>& /*payload*/) override
    {
        return false;
    }

    // Callback of the reads and of the echo writes alike, so errors of both end up in one list.
    // With an error just the number of bytes is kept, not the bytes, and no further read is
    // started.
    bool HandleIncoming(const std::vector<std::uint8_t>& bytes, const boost::system::error_code& error) override
    {
        {
            const std::lock_guard<std::mutex> lock(mutex);
            if (error) {
                errors.push_back(error);
                bytesWithError.push_back(bytes.size());
            } else {
                received.insert(received.end(), bytes.begin(), bytes.end());
                if (echo) {
                    pendingEcho.insert(pendingEcho.end(), bytes.begin(), bytes.end());
                }
            }
        }
        changed.notify_all();
        // Done after the lock is released, because FlushEcho takes the same non-recursive mutex.
        // Asking for the next chunk here is what keeps the reading going.
        if (!error && stream) {
            if (echo) {
                FlushEcho();
            }
            stream->read(shared(), &QDPConnection::HandleIncoming, kChunk);
        }
        return true;
    }

    // Called once, before any byte arrives.
    void StartReading(const std::shared_ptr<AsyncStream>& from)
    {
        // Must be set before the first read: a callback that finds it null starts no further read.
        stream = from;
        stream->read(shared(), &QDPConnection::HandleIncoming, kChunk);
    }

    bool WaitForBytes(std::size_t count) const
    {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, kHangGuard, [&] { return received.size() >= count; });
    }
    bool WaitForError() const
    {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, kHangGuard, [&] { return !errors.empty(); });
    }
    std::vector<std::uint8_t> Received() const
    {
        const std::lock_guard<std::mutex> lock(mutex);
        return received;
    }
    std::vector<boost::system::error_code> Errors() const
    {
        const std::lock_guard<std::mutex> lock(mutex);
        return errors;
    }
    std::vector<std::size_t> BytesWithError() const
    {
        const std::lock_guard<std::mutex> lock(mutex);
        return bytesWithError;
    }

private:
    // On the Network thread: a write still in flight takes no more bytes,
    // so the rest waits for a later turn of the thread.
    void FlushEcho()
    {
        std::vector<std::uint8_t> bytes;
        {
            const std::lock_guard<std::mutex> lock(mutex);
            // Takes the whole backlog at once, so that the write below runs without the mutex
            // HandleIncoming needs.
            bytes.swap(pendingEcho);
        }
        if (bytes.empty()) {
            return;
        }
        bool taken = false;
        try {
            taken = stream->write(shared(), &QDPConnection::HandleIncoming, bytes);
        } catch (const std::exception&) {
            // The bytes were already taken out of pendingEcho, so they are not tried again.
            return;
        }
        if (!taken) {
            {
                const std::lock_guard<std::mutex> lock(mutex);
                // Refused bytes go back to the front: with "ab" refused and "cd" queued meanwhile,
                // the next turn writes "abcd".
                pendingEcho.insert(pendingEcho.begin(), bytes.begin(), bytes.end());
            }
            // The captured pointer keeps this object alive until the retry runs. A retry that
            // finds the backlog already written returns at once.
            boost::asio::post(Network(), [self = std::static_pointer_cast<StreamEnd>(shared())] { self->FlushEcho(); });
        }
    }

    const bool echo;
    std::shared_ptr<AsyncStream> stream;
    // Guards the four lists below. The stream is set once before reading starts and is used
    // without it.
    mutable std::mutex mutex;
    mutable std::condition_variable changed;
    std::vector<std::uint8_t> received;
    std::vector<std::uint8_t> pendingEcho;
    std::vector<boost::system::error_code> errors;
    // Entry i is the byte count that came with errors[i].
    std::vector<std::size_t> bytesWithError;
};

}  // namespace tavorin::test
