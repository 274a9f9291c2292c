/*
 * Listens for TCP connections and hands each accepted stream to the owner's callback. The
 * constructor opens the listeners, on both loopback addresses or on any address, and start_accept
 * arms one accept per listener; HandleAccept reports the result and arms the next, at once or
 * after a pause when it failed. Completions and timers reach the shared State through weak
 * pointers, so they may outlive the server. One recursive mutex guards that state, and the
 * destructor marks it stopped under the same mutex.
 */
#include "io/network/TcpServer.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <mutex>

#include <boost/asio/error.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ip/v6_only.hpp>
#include <boost/system/system_error.hpp>

#include "data/Strings.h"
#include "io/network/NetworkErrorText.h"
#include "dll/DebugLog.h"
#include "io/TimerQueue.h"
#include "io/network/TcpStream.h"

namespace tavorin {
namespace {

using boost::asio::ip::tcp;

// The environment is read once, when the program starts. A later SetListenOnAnyAddress affects
// servers constructed after it, not those already listening.
std::atomic<bool> listenOnAnyAddress{
    tcp_server::AnyAddressRequested(std::getenv("TAVORIN_TCP_LISTEN_ANY"))};

// The host lacks this address or its family: another may still listen.
bool missingOnHost(const boost::system::error_code& error)
{
    return error == boost::asio::error::address_family_not_supported ||
           error == boost::system::errc::address_not_available ||
           error == boost::system::errc::protocol_not_supported;
}

}  // namespace

// Kept apart from tcp_server so that handlers still queued after its destruction can find out that
// it is gone: the server owns the state, and handlers hold it weakly.
struct tcp_server::State : std::enable_shared_from_this<State> {
    // One listening address with its own retry timer, so trouble on one address does not hold up
    // the other.
    struct Listener {
        Listener(boost::asio::io_context& context, std::shared_ptr<TimerQueue> timers)
            : acceptor(context), retry(std::move(timers))
        {
        }
        tcp::acceptor acceptor;
        OneShotTimer retry;
        // True while an accept is outstanding; keeps StartAccept from arming a second one on the
        // same acceptor.
        bool accepting = false;
    };

    State(SocketConnectionHandler* owner, ConnectionCallback onConnection, boost::asio::io_context& context,
          std::shared_ptr<TimerQueue> timers)
        : owner(owner), onConnection(onConnection), ioContext(context),
          timers(timers ? std::move(timers) : std::make_shared<AsioTimerQueue>(context))
    {
    }

    // Opens, binds and listens; false with the error when the host lacks
    // the address, throws on any other failure.
    bool Listen(const tcp::endpoint& endpoint, bool v6Only, boost::system::error_code& missing);
    // Both loopback addresses on one port; port 0 draws one free on both.
    void ListenOnLoopback(unsigned short port, boost::system::error_code& missing);
    // The caller holds the mutex.
    void StartAccept(std::size_t index);
    void RetryLater(std::size_t index);
    static void HandleAccept(const std::weak_ptr<State>& weak, std::size_t index,
                             std::shared_ptr<tcp_AsyncStream> stream, const boost::system::error_code& error);

    SocketConnectionHandler* const owner;
    const ConnectionCallback onConnection;
    boost::asio::io_context& ioContext;
    const std::shared_ptr<TimerQueue> timers;
    // Held from a completion's check to the end of its owner call;
    // recursive, so that the owner may destroy the server from the call.
    std::recursive_mutex mutex;
    // Handlers refer to a listener by its index, so once accepting has begun none may be removed
    // or reordered.
    std::vector<std::unique_ptr<Listener>> listeners;
    bool stopped = false;
};

// The listener joins the list as the last step; on a false return or an exception the local object
// closes its socket and the list is unchanged. A port already in use is not a missing address and
// throws.
bool tcp_server::State::Listen(const tcp::endpoint& endpoint, bool v6Only, boost::system::error_code& missing)
{
    auto listener = std::make_unique<Listener>(ioContext, timers);
    tcp::acceptor& acceptor = listener->acceptor;
    boost::system::error_code error;
    acceptor.open(endpoint.protocol(), error);
    if (error) {
        if (missingOnHost(error)) {
            missing = error;
            return false;
        }
        throw boost::system::system_error(error, "open");
    }
    // Has to be set before bind to have any effect.
    acceptor.set_option(tcp::acceptor::reuse_address(true));
    // Set explicitly because the system default differs between hosts. With true, the IPv6 socket
    // leaves the same port free for a separate IPv4 listener; the option does not exist on IPv4
    // sockets, so there v6Only is ignored.
    if (endpoint.protocol() == tcp::v6()) {
        acceptor.set_option(boost::asio::ip::v6_only(v6Only));
    }
    acceptor.bind(endpoint, error);
    if (error) {
        if (missingOnHost(error)) {
            missing = error;
            return false;
        }
        throw boost::system::system_error(error, "bind");
    }
    acceptor.listen(tcp::socket::max_listen_connections);
    listeners.push_back(std::move(listener));
    return true;
}

void tcp_server::State::ListenOnLoopback(unsigned short port, boost::system::error_code& missing)
{
    const auto v6 = boost::asio::ip::address_v6::loopback();
    const auto v4 = boost::asio::ip::address_v4::loopback();
    if (port != 0) {
        // The results are ignored on purpose: a host with one of the two families serves on that
        // one. If both are missing the list stays empty, and the constructor throws the error kept
        // in missing.
        Listen(tcp::endpoint(v6, port), true, missing);
        Listen(tcp::endpoint(v4, port), true, missing);
        return;
    }
    // IPv4 takes the port IPv6 drew, which may be taken on IPv4 (another
    // program's connection from it, say): then IPv6 draws again, holding
    // each refused port meanwhile so that it does not come back.
    constexpr std::size_t kDraws = 16;
    std::vector<std::unique_ptr<Listener>> refused;
    while (Listen(tcp::endpoint(v6, 0), true, missing)) {
        try {
            // A false return, for a host without IPv4, also ends the drawing: IPv6 then listens
            // alone.
            Listen(tcp::endpoint(v4, listeners.back()->acceptor.local_endpoint().port()), true, missing);
            return;
        } catch (const boost::system::system_error& error) {
            // Only a taken port is worth another draw. With 15 ports already held the 16th failure
            // is passed on, so the loop ends even on a crowded host.
            if (error.code() != boost::asio::error::address_in_use || refused.size() + 1 == kDraws) {
                throw;
            }
        }
        // Moves the listener out still open, which keeps its port occupied until this method
        // returns; the emptied slot is then removed so that back() is the next draw.
        refused.push_back(std::move(listeners.back()));
        listeners.pop_back();
    }
    // Nothing was refused, so the very first IPv6 draw failed for want of the address, and IPv4
    // may pick any port by itself.
    if (refused.empty()) {
        Listen(tcp::endpoint(v4, 0), true, missing);  // no IPv6 here
    }
}

void tcp_server::State::StartAccept(std::size_t index)
{
    Listener& listener = *listeners[index];
    // Makes repeated calls harmless: a stopped server, an accept already under way or a closed
    // acceptor leaves things as they are.
    if (stopped || listener.accepting || !listener.acceptor.is_open()) {
        return;
    }
    std::shared_ptr<tcp_AsyncStream> stream;
    try {
        // The stream is made first because the accept fills its socket. If that fails, the
        // listener tries again later instead of falling silent.
        stream = tcp_AsyncStream::create(ioContext);
    } catch (const std::exception& error) {
        TAVORIN_LOG(0, L"start tcp accept AsyncStream error: " << utils::str2wstr(error.what()));
        RetryLater(index);
        return;
    }
    listener.accepting = true;
    // The handler holds the stream, so its socket lives as long as the accept, but holds the state
    // weakly, so a pending accept does not keep a destroyed server alive.
    listener.acceptor.async_accept(stream->socket(), [weak = weak_from_this(), index,
                                                      stream](const boost::system::error_code& error) {
        HandleAccept(weak, index, stream, error);
    });
}

void tcp_server::State::RetryLater(std::size_t index)
{
    listeners[index]->retry.Wait(kAcceptRetry, [weak = weak_from_this(), index](const boost::system::error_code& error) {
        const auto state = weak.lock();
        // A cancelled wait arrives with an error; a state that is gone means the server was
        // destroyed meanwhile.
        if (error || !state) {
            return;
        }
        const std::lock_guard<std::recursive_mutex> lock(state->mutex);
        state->StartAccept(index);
    });
}

// Static, because the state may no longer exist when the completion runs. On an error the owner is
// called too, with an empty stream.
void tcp_server::State::HandleAccept(const std::weak_ptr<State>& weak, std::size_t index,
                                     std::shared_ptr<tcp_AsyncStream> stream, const boost::system::error_code& error)
{
    if (error) {
        TAVORIN_LOG(0, L"tcp_server: handle_accept error " << NetworkErrorText(error));
        stream.reset();
    } else {
        TAVORIN_LOG(1, L"tcp_server: handle_accept from " << stream->peer());
        // Small messages go out at once instead of being gathered, and keep-alive lets the system
        // notice a peer that vanished without closing.
        stream->socket().set_option(tcp::no_delay(true));
        stream->socket().set_option(boost::asio::socket_base::keep_alive(true));
        TAVORIN_LOG(1, L"tcp_server: new tcp AsyncStream accepted");
    }
    // Closing the acceptor ends its accept with this error, so the owner is not told of it.
    if (error == boost::asio::error::operation_aborted) {
        TAVORIN_LOG(0, L"tcp_server: server stopped");
        return;
    }
    // A completion queued before the server went finds no state, or a
    // stopped one: the owner may be gone.
    const auto state = weak.lock();
    if (!state) {
        return;
    }
    // Taken after the strong pointer, and so released before it: if the owner destroys the server
    // in the call below, the mutex still exists when it is unlocked.
    const std::lock_guard<std::recursive_mutex> lock(state->mutex);
    if (state->stopped) {
        return;
    }
    // Cleared before the owner is called and before the next StartAccept, which would otherwise
    // return without arming anything. If the owner itself calls start_accept, the later call finds
    // the flag set again.
    state->listeners[index]->accepting = false;
    if (state->owner != nullptr && state->onConnection != nullptr) {
        (state->owner->*state->onConnection)(stream);
    }
    if (error) {
        // A lasting error (no descriptors left) would otherwise spin.
        state->RetryLater(index);
    } else {
        state->StartAccept(index);
    }
}

bool tcp_server::AnyAddressRequested(const char* value)
{
    // Unset, empty and exactly "0" mean no; any other text means yes, so "1" does, and so does
    // "false".
    return value != nullptr && *value != '\0' && std::strcmp(value, "0") != 0;
}

void tcp_server::SetListenOnAnyAddress(bool any) { listenOnAnyAddress = any; }

bool tcp_server::ListenOnAnyAddress() { return listenOnAnyAddress; }

tcp_server::tcp_server(SocketConnectionHandler* owner, ConnectionCallback onConnection,
                       boost::asio::io_context& context, unsigned short port, std::shared_ptr<TimerQueue> timers)
    : client_server(owner, onConnection), state(std::make_shared<State>(owner, onConnection, context, std::move(timers)))
{
    boost::system::error_code missing;
    if (ListenOnAnyAddress()) {
        // Dual stack: IPv4 peers arrive as mapped addresses.
        if (!state->Listen(tcp::endpoint(tcp::v6(), port), false, missing)) {
            // Reached only when the host has no IPv6; any other failure of the first Listen throws
            // out of the constructor.
            state->Listen(tcp::endpoint(tcp::v4(), port), false, missing);
        }
    } else {
        state->ListenOnLoopback(port, missing);
    }
    if (state->listeners.empty()) {
        throw boost::system::system_error(missing, "tcp_server: no address to listen on");
    }
    for (const std::wstring& endpoint : listening()) {
        TAVORIN_LOG(-1, L"tcp_server: listening on " << endpoint);
    }
    // Comes last: with the io_context running on another thread, the owner can be called from here
    // on, even before the constructor returns.
    start_accept();
}

tcp_server::~tcp_server()
{
    // Waits for an owner call running on another thread, so none is in progress once the
    // destructor returns, unless the destructor itself runs inside one.
    const std::lock_guard<std::recursive_mutex> lock(state->mutex);
    // Closing cannot recall completions already queued; they see this flag or find no state.
    state->stopped = true;
    for (const auto& listener : state->listeners) {
        listener->retry.Cancel();
        boost::system::error_code ignored;
        // The overload with an error code does not throw, as a destructor requires.
        listener->acceptor.close(ignored);
    }
}

void tcp_server::start_accept()
{
    const std::lock_guard<std::recursive_mutex> lock(state->mutex);
    for (std::size_t index = 0; index < state->listeners.size(); ++index) {
        state->StartAccept(index);
    }
}

unsigned short tcp_server::port() const
{
    const std::lock_guard<std::recursive_mutex> lock(state->mutex);
    // With port 0 requested this is the port actually drawn. The first listener speaks for both,
    // since the loopback pair shares one port.
    return state->listeners.empty() ? 0 : state->listeners.front()->acceptor.local_endpoint().port();
}

std::vector<std::wstring> tcp_server::listening() const
{
    const std::lock_guard<std::recursive_mutex> lock(state->mutex);
    std::vector<std::wstring> texts;
    for (const auto& listener : state->listeners) {
        texts.push_back(AsyncStream::EndpointText(listener->acceptor.local_endpoint()));
    }
    return texts;
}

}  // namespace tavorin
