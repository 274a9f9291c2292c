// The asynchronous stream over a TCP socket: made unconnected for the
// server to accept into, or resolved and connected endpoint after endpoint
// for a client, whose owner then gets the stream.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <boost/asio/ip/tcp.hpp>

#include "io/AsyncStream.h"
#include "io/network/SocketConnectionHandler.h"

namespace tavorin {

class tcp_AsyncStream : public TypedStream<boost::asio::ip::tcp::socket> {
public:
    using ResolverIterator = boost::asio::ip::basic_resolver_iterator<boost::asio::ip::tcp>;

    // Not yet open: the server accepts into it.
    static std::shared_ptr<tcp_AsyncStream> create(boost::asio::io_context& context);
    // Resolves (blocking) and starts connecting; the owner is called on the
    // context's thread. Throws what connect throws.
    static std::shared_ptr<tcp_AsyncStream> create(SocketConnectionHandler* owner, ConnectionCallback onConnection,
                                                   boost::asio::io_context& context, const std::wstring& host,
                                                   const std::wstring& port);

    explicit tcp_AsyncStream(boost::asio::io_context& context);
    ~tcp_AsyncStream() override;

    // Logs and throws a std::exception when the name does not resolve or
    // the connect cannot be started.
    void connect(SocketConnectionHandler* owner, ConnectionCallback onConnection, boost::asio::io_context& context,
                 const std::wstring& host, const std::wstring& port);
    // The connect completion: the next endpoint after a failure, else the
    // owner. Nothing at all once the stream was stopped or its owner
    // forgotten.
    void handle_connect(const boost::system::error_code& error, ResolverIterator next, SocketConnectionHandler* owner,
                        ConnectionCallback onConnection);

    // The last texts known, also once the socket is closed.
    std::wstring peer() override;
    std::wstring local() override;
    bool isOpen() override;
    // Only tries the state mutex: throws std::runtime_error while another
    // thread holds it. The socket closes on the stream's context thread: at
    // once when called there, else after the handler running there now.
    void stop() override;

    // No connect completion calls the owner after this returns; waits for
    // one in progress on another thread.
    void forgetOwner();

    // Runs `then` on the stream's context once no write is in flight: soon
    // when none is, else when the one in flight ends, however it ends.
    void AfterWrite(std::function<void()> then);
    void handle_write(const std::shared_ptr<QDPConnection>& owner, const StreamCallback& callback,
                      const boost::system::error_code& error, std::size_t bytes) override;

    boost::asio::ip::tcp::socket& socket() { return stream; }

    std::shared_ptr<tcp_AsyncStream> shared_from_this()
    {
        return std::static_pointer_cast<tcp_AsyncStream>(AsyncStream::shared_from_this());
    }

private:
    void startConnect(const boost::asio::ip::tcp::endpoint& endpoint, ResolverIterator next,
                      SocketConnectionHandler* owner, ConnectionCallback onConnection);
    // Stopped, or being stopped right now.
    bool stopping();
    void closeSocket();

    // Held from the check of a connect completion to the end of its owner
    // call; recursive, so that the owner may stop its client from the call.
    std::recursive_mutex connectMutex;
    bool ownerForgotten = false;
    // The endpoint texts and the open state are asked for from several
    // threads while a stop closes the socket.
    std::mutex textMutex;
    std::mutex afterWriteMutex;
    std::vector<std::function<void()>> afterWrite;
};

}  // namespace tavorin
