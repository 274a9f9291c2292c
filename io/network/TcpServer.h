// Listens on a TCP port and hands every accepted stream, with no-delay and
// keep-alive set, to its owner on the context's thread. By default only
// the loopback addresses listen: a peer reaching the server can reach the
// remote console, which opens devices and writes files where it says.
#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "io/network/SocketConnectionHandler.h"

namespace boost::asio {
class io_context;
}

namespace tavorin {

class TimerQueue;

class tcp_server : public client_server {
public:
    // An accept error other than cancellation (too many open files, say)
    // is retried after this, not at once.
    static constexpr std::chrono::milliseconds kAcceptRetry{200};

    // Process-wide: listen on the any-address (IPv6 dual stack, or IPv4
    // where the host has no IPv6) instead of ::1 and 127.0.0.1. Off unless
    // the environment variable TAVORIN_TCP_LISTEN_ANY is set (and not "0");
    // servers made afterwards follow it.
    static void SetListenOnAnyAddress(bool any);
    static bool ListenOnAnyAddress();
    // Whether a value of TAVORIN_TCP_LISTEN_ANY asks for it (unset: null).
    static bool AnyAddressRequested(const char* value);

    // Port 0 picks a free one (see port()). Throws
    // boost::system::system_error when no address can listen. `timers`
    // carries the accept retry; the context's clock when empty.
    tcp_server(SocketConnectionHandler* owner, ConnectionCallback onConnection, boost::asio::io_context& context,
               unsigned short port, std::shared_ptr<TimerQueue> timers = {});
    // Closes the listening sockets; the owner is not called from then on.
    // Waits for an owner call in progress on another thread.
    ~tcp_server();
    tcp_server(const tcp_server&) = delete;
    tcp_server& operator=(const tcp_server&) = delete;

    // Arms an accept on every listening socket that has none pending.
    void start_accept();

    unsigned short port() const;
    // "address:port" of every listening socket.
    std::vector<std::wstring> listening() const;

private:
    // What the accept completions hold: they never reach the server object.
    struct State;
    std::shared_ptr<State> state;
};

}  // namespace tavorin
