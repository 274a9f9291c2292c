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
#include <vector>

#include <boost/asio/buffers_iterator.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/streambuf.hpp>
#include <boost/asio/write.hpp>

#include "TcpTestSupport.h"
#include "data/Encoding.h"
#include "data/Strings.h"
#include "io/network/SocketConnection.h"
#include "support/Eventually.h"
#include "support/FreePort.h"
#include "support/TempDir.h"

namespace tavorin::test {

inline bool WaitUntil(const std::function<bool()>& condition) { return eventually(condition, kHangGuard); }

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
        const auto bytes = [this] { return boost::asio::buffers_begin(buffer.data()); };
        const auto lineEnd = [&] {
            return std::find(bytes(), bytes() + static_cast<std::ptrdiff_t>(buffer.size()), '\n');
        };
        while (lineEnd() == bytes() + static_cast<std::ptrdiff_t>(buffer.size())) {
            if (!ReadMore("a line")) {
                return {};
            }
        }
        std::string line(bytes(), lineEnd() + 1);
        buffer.consume(line.size());
        return line;
    }
    // Fewer bytes when the guard passes or the stream ends first, which
    // fails the test.
    std::string ReadBytes(std::size_t count)
    {
        while (buffer.size() < count) {
            if (!ReadMore(std::to_string(count) + " bytes")) {
                break;
            }
        }
        std::string bytes(std::min(count, buffer.size()), '\0');
        buffer.sgetn(&bytes[0], static_cast<std::streamsize>(bytes.size()));
        return bytes;
    }
    // What has arrived, at least one byte; empty, failing the test, when
    // nothing comes within the guard or the stream ends.
    std::string ReadSome()
    {
        const auto held = boost::asio::buffers_begin(buffer.data());
        std::string bytes(held, held + static_cast<std::ptrdiff_t>(buffer.size()));
        buffer.consume(buffer.size());
        if (!bytes.empty() || !WaitReadable("more bytes")) {
            return bytes;
        }
        bytes.resize(65536);
        boost::system::error_code error;
        bytes.resize(socket.read_some(boost::asio::buffer(bytes), error));
        if (error) {
            ADD_FAILURE() << "no more bytes: " << error.message();
            return {};
        }
        return bytes;
    }
    // True when the endpoint closed the connection; what comes before is
    // thrown away.
    bool ReadsEnd()
    {
        for (;;) {
            buffer.consume(buffer.size());
            if (!WaitReadable("the end of the stream")) {
                return false;
            }
            boost::system::error_code error;
            buffer.commit(socket.read_some(buffer.prepare(65536), error));
            if (error) {
                return error == boost::asio::error::eof || error == boost::asio::error::connection_reset;
            }
        }
    }
    void Write(const std::string& text) { boost::asio::write(socket, boost::asio::buffer(text)); }
    // Ends what the peer sends; it still reads.
    void ShutdownSending() { socket.shutdown(boost::asio::ip::tcp::socket::shutdown_send); }
    void Close() { socket.close(); }

private:
    // Asio's blocking reads wait on past the socket's receive time-out, so
    // each read first waits here, for the guard at most.
    bool WaitReadable(const std::string& expected)
    {
        pollfd watched{socket.native_handle(), POLLIN, 0};
        if (::poll(&watched, 1, static_cast<int>(std::chrono::milliseconds(kHangGuard).count())) > 0) {
            return true;
        }
        ADD_FAILURE() << "no " << expected << " within " << kHangGuard.count() << " s; " << Arrived();
        return false;
    }
    // One read into the buffer; false, failing the test, when nothing came
    // or the stream ended.
    bool ReadMore(const std::string& expected)
    {
        if (!WaitReadable(expected)) {
            return false;
        }
        boost::system::error_code error;
        buffer.commit(socket.read_some(buffer.prepare(4096), error));
        if (error) {
            ADD_FAILURE() << "no " << expected << ": " << error.message() << "; " << Arrived();
            return false;
        }
        return true;
    }
    // What the peer holds unread: its size and first bytes.
    std::string Arrived() const
    {
        const auto begin = boost::asio::buffers_begin(buffer.data());
        const std::string held(begin, begin + static_cast<std::ptrdiff_t>(std::min<std::size_t>(buffer.size(), 32)));
        return std::to_string(buffer.size()) + " bytes arrived" +
               (held.empty() ? std::string() : ": " + utils::wstr2str(utils::toHex(held, 0, 0)));
    }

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
                                             std::uint32_t reconnectDelay = 0, StreamFilter filter = {},
                                             std::uint64_t keptBound = FileBuffer::kTrimAbove)
    {
        return SocketHandler::UpdateSocket(SocketSettings(L"", port, type, reconnectDelay), filter, clock,
                                           keptBound);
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

    // The endpoint's end of the peer sends through a small buffer: with the
    // peer's own small too, a replay's piece cannot leave before the peer
    // reads.
    static std::shared_ptr<tcp_AsyncStream> SlowSending(const SocketConnection& endpoint, std::uint32_t id)
    {
        const auto stream = std::dynamic_pointer_cast<tcp_AsyncStream>(endpoint.GetConnection(id));
        if (stream) {
            stream->socket().set_option(boost::asio::socket_base::send_buffer_size(4096));
        }
        return stream;
    }

    TempDir workingDirectory{true};
    std::shared_ptr<ManualTimerQueue> clock = std::make_shared<ManualTimerQueue>();
};

}  // namespace tavorin::test
