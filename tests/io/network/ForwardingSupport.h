// Forwarding endpoints on loopback: peers are plain blocking sockets of the
// test, the endpoint's check and reconnect run on a manual clock, and buffer
// files land in a temporary working directory.
#pragma once

#include <gtest/gtest.h>

#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <boost/asio/buffers_iterator.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/read_until.hpp>
#include <boost/asio/streambuf.hpp>
#include <boost/asio/write.hpp>

#include "TcpTestSupport.h"
#include "io/network/SocketConnection.h"
#include "support/TempDir.h"

namespace tavorin::test {

// A port nothing listens on at the moment of asking.
inline unsigned short FreePort()
{
    boost::asio::io_context context;
    boost::asio::ip::tcp::acceptor probe(context, {boost::asio::ip::address_v4::loopback(), 0});
    return probe.local_endpoint().port();
}

// Spins on the condition, yielding; the deadline only guards against a hang.
inline bool WaitUntil(const std::function<bool()>& condition)
{
    const auto deadline = std::chrono::steady_clock::now() + kHangGuard;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::yield();
    }
    return true;
}

class Peer {
public:
    // receiveBuffer 0 keeps the system's size; localPort 0 lets the system
    // choose.
    explicit Peer(unsigned short port, int receiveBuffer = 0, unsigned short localPort = 0) : socket(context)
    {
        socket.open(boost::asio::ip::tcp::v4());
        if (localPort != 0) {
            socket.bind({boost::asio::ip::address_v4::loopback(), localPort});
        }
        if (receiveBuffer > 0) {
            socket.set_option(boost::asio::socket_base::receive_buffer_size(receiveBuffer));
        }
        const timeval guard{static_cast<time_t>(kHangGuard.count()), 0};
        ::setsockopt(socket.native_handle(), SOL_SOCKET, SO_RCVTIMEO, &guard, sizeof guard);
        socket.connect({boost::asio::ip::address_v4::loopback(), port});
    }

    std::string ReadLine()
    {
        boost::system::error_code error;
        // Asio's blocking reads wait on past the socket's receive time-out,
        // so each read first waits here, for the guard at most.
        const auto bytes = [this] { return boost::asio::buffers_begin(buffer.data()); };
        while (std::find(bytes(), bytes() + static_cast<std::ptrdiff_t>(buffer.size()), '\n') ==
               bytes() + static_cast<std::ptrdiff_t>(buffer.size())) {
            pollfd watched{socket.native_handle(), POLLIN, 0};
            if (::poll(&watched, 1, static_cast<int>(std::chrono::milliseconds(kHangGuard).count())) <= 0) {
                ADD_FAILURE() << "no line within " << kHangGuard.count() << " s";
                return {};
            }
            buffer.commit(socket.read_some(buffer.prepare(4096), error));
            if (error) {
                ADD_FAILURE() << "no line: " << error.message();
                return {};
            }
        }
        const auto end = std::find(bytes(), bytes() + static_cast<std::ptrdiff_t>(buffer.size()), '\n') + 1;
        std::string line(bytes(), end);
        buffer.consume(line.size());
        return line;
    }
    std::string ReadBytes(std::size_t count)
    {
        boost::system::error_code error;
        if (buffer.size() < count) {
            boost::asio::read(socket, buffer, boost::asio::transfer_exactly(count - buffer.size()), error);
        }
        std::string bytes(std::min(count, buffer.size()), '\0');
        buffer.sgetn(&bytes[0], static_cast<std::streamsize>(bytes.size()));
        return bytes;
    }
    // True when the endpoint closed the connection; what comes before is
    // thrown away.
    bool ReadsEnd()
    {
        std::vector<char> chunk(65536);
        boost::system::error_code error;
        while (!error) {
            socket.read_some(boost::asio::buffer(chunk), error);
        }
        return error == boost::asio::error::eof || error == boost::asio::error::connection_reset;
    }
    void Write(const std::string& text) { boost::asio::write(socket, boost::asio::buffer(text)); }
    void Close() { socket.close(); }

private:
    boost::asio::io_context context;
    boost::asio::ip::tcp::socket socket;
    boost::asio::streambuf buffer;
};

class ForwardingTest : public IOContextTest {
protected:
    void TearDown() override
    {
        SocketHandler::RemoveAll();
        IOContextTest::TearDown();
    }

    std::shared_ptr<SocketConnection> Server(unsigned short port, MessageType type = MESSAGE_TEXT,
                                             std::uint32_t reconnectDelay = 0, StreamFilter filter = {})
    {
        return SocketHandler::UpdateSocket(SocketSettings(L"", port, type, reconnectDelay), filter, clock);
    }

    // The endpoint holds the peer under this id.
    static bool HasPeer(const SocketConnection& endpoint, std::uint32_t id)
    {
        return WaitUntil([&] {
            try {
                return endpoint.GetConnection(id) != nullptr;
            } catch (const std::exception&) {
                return false;
            }
        });
    }
    // The endpoint saw the peer's stream close, and its report is over.
    static bool PeerClosed(const SocketConnection& endpoint, std::uint32_t id)
    {
        const bool closed = WaitUntil([&] {
            try {
                return endpoint.GetConnection(id) == nullptr;
            } catch (const std::exception&) {
                return true;
            }
        });
        RunOn(Network());
        return closed;
    }

    TempDir workingDirectory{true};
    std::shared_ptr<ManualTimerQueue> clock = std::make_shared<ManualTimerQueue>();
};

}  // namespace tavorin::test
