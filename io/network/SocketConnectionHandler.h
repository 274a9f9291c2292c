// The owner of TCP streams and the small base shared by the TCP server and
// client: whom to hand a connected, accepted or failed stream to.
#pragma once

#include <memory>

namespace tavorin {

class AsyncStream;

class SocketConnectionHandler {
public:
    // A connected or accepted stream, a stopped one whose connect failed, or
    // an empty pointer when no stream could be made. Called on the server's
    // or client's I/O thread (and by the client's constructor).
    virtual void OnConnection(const std::shared_ptr<AsyncStream>& stream) = 0;

protected:
    // Not deleted through this interface.
    ~SocketConnectionHandler() = default;
};

// Calls go through the member pointer, so an override dispatches.
using ConnectionCallback = void (SocketConnectionHandler::*)(const std::shared_ptr<AsyncStream>& stream);

class client_server {
public:
    client_server(SocketConnectionHandler* owner, ConnectionCallback onConnection)
        : owner(owner), onConnection(onConnection)
    {
    }

protected:
    ~client_server() = default;

    // Not owned: the owner outlives the server or client.
    SocketConnectionHandler* owner;
    ConnectionCallback onConnection;
};

}  // namespace tavorin
