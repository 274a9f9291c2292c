// Connects to a host and port and hands the stream to its owner: connected,
// or stopped when every address failed; an empty pointer, before the
// constructor returns, when the name does not resolve. Reconnecting means
// making a new client.
#pragma once

#include <memory>
#include <string>

#include "io/network/SocketConnectionHandler.h"

namespace boost::asio {
class io_context;
}

namespace tavorin {

class tcp_AsyncStream;

class client : public client_server {
public:
    client(SocketConnectionHandler* owner, ConnectionCallback onConnection);
    ~client();
    client(const client&) = delete;
    client& operator=(const client&) = delete;

    // Stops the stream, if there is one; its connect no longer calls the
    // owner (a call in progress on another thread is waited for).
    void stop();

    std::shared_ptr<tcp_AsyncStream> stream() const { return tcpStream; }

protected:
    std::shared_ptr<tcp_AsyncStream> tcpStream;
};

class tcp_client : public client {
public:
    // Resolution blocks the caller.
    tcp_client(SocketConnectionHandler* owner, ConnectionCallback onConnection, boost::asio::io_context& context,
               const std::wstring& host, unsigned short port);
    tcp_client(SocketConnectionHandler* owner, ConnectionCallback onConnection, boost::asio::io_context& context,
               const std::wstring& host, const std::wstring& port);

    void connect(boost::asio::io_context& context, const std::wstring& host, const std::wstring& port);

private:
    void connectOrTellOwner(boost::asio::io_context& context, const std::wstring& host, const std::wstring& port);
};

}  // namespace tavorin
