/*
 * Connects a TCP socket to a named host, trying the resolved endpoints in turn, and closes it
 * without racing the handlers that use it. A client's path runs from connect through startConnect
 * to handle_connect, which starts the next endpoint or hands the stream to its owner. Each pending
 * connect holds a shared pointer, so the stream outlives it. Separate mutexes cover the owner
 * call, the socket's state and texts, and the actions waiting for a write to end.
 */
#include "io/network/TcpStream.h"

#include <exception>
#include <stdexcept>

#include <boost/asio/dispatch.hpp>
#include <boost/asio/post.hpp>
#include <boost/system/system_error.hpp>

#include "data/Strings.h"
#include "io/network/NetworkErrorText.h"
#include "dll/DebugLog.h"

namespace tavorin {
namespace {

void callOwner(SocketConnectionHandler* owner, ConnectionCallback onConnection,
               const std::shared_ptr<AsyncStream>& stream)
{
    if (owner != nullptr && onConnection != nullptr) {
        (owner->*onConnection)(stream);
    }
}

}  // namespace

std::shared_ptr<tcp_AsyncStream> tcp_AsyncStream::create(boost::asio::io_context& context)
{
    return std::make_shared<tcp_AsyncStream>(context);
}

std::shared_ptr<tcp_AsyncStream> tcp_AsyncStream::create(SocketConnectionHandler* owner,
                                                         ConnectionCallback onConnection,
                                                         boost::asio::io_context& context, const std::wstring& host,
                                                         const std::wstring& port)
{
    auto stream = std::make_shared<tcp_AsyncStream>(context);
    // The stream must already belong to a shared pointer here, because startConnect calls
    // shared_from_this().
    stream->connect(owner, onConnection, context, host, port);
    return stream;
}

tcp_AsyncStream::tcp_AsyncStream(boost::asio::io_context& context) : TypedStream(context) {}

tcp_AsyncStream::~tcp_AsyncStream()
{
    // No handler holds the stream any more: nothing else uses the socket.
    stopped = true;
    // Closed directly and not through stop(), whose shared_from_this() would throw during
    // destruction.
    closeSocket();
}

void tcp_AsyncStream::connect(SocketConnectionHandler* owner, ConnectionCallback onConnection,
                              boost::asio::io_context& context, const std::wstring& host, const std::wstring& port)
{
    try {
        ResolverIterator next = resolve_endpoint(context, host, port);
        if (next == ResolverIterator()) {
            throw std::runtime_error("no endpoint");
        }
        const boost::asio::ip::tcp::endpoint first = next->endpoint();
        // From here on `next` names the endpoint to try if the current one fails; the end iterator
        // means none is left.
        ++next;
        startConnect(first, next, owner, onConnection);
    } catch (const std::exception& error) {
        TAVORIN_LOG(0, L"tcp_AsyncStream: exception: " << utils::str2wstr(error.what()));
        throw;
    }
}

void tcp_AsyncStream::startConnect(const boost::asio::ip::tcp::endpoint& endpoint, ResolverIterator next,
                                   SocketConnectionHandler* owner, ConnectionCallback onConnection)
{
    // The socket opens with the endpoint's family.
    stream.async_connect(endpoint, [self = shared_from_this(), next, owner,
                                    onConnection](const boost::system::error_code& error) {
        self->handle_connect(error, next, owner, onConnection);
    });
}

bool tcp_AsyncStream::stopping()
{
    // A failed try counts as stopping, so a completion gives up instead of waiting. The lock ends
    // with this check, which lets handle_connect call stop() afterwards.
    const std::unique_lock<std::mutex> lock(stateMutex, std::try_to_lock);
    return !lock.owns_lock() || stopped;
}

void tcp_AsyncStream::forgetOwner()
{
    // Either the flag is set before a completion checks it, or this waits until that completion's
    // owner call has ended.
    const std::lock_guard<std::recursive_mutex> lock(connectMutex);
    ownerForgotten = true;
}

void tcp_AsyncStream::handle_connect(const boost::system::error_code& error, ResolverIterator next,
                                     SocketConnectionHandler* owner, ConnectionCallback onConnection)
{
    const std::lock_guard<std::recursive_mutex> lock(connectMutex);
    // Stopped while connecting: the client or its owner may be gone.
    if (ownerForgotten || stopping()) {
        return;
    }
    if (error && next != ResolverIterator()) {
        stream.close();
        const boost::asio::ip::tcp::endpoint endpoint = next->endpoint();
        ++next;
        startConnect(endpoint, next, owner, onConnection);
        return;
    }
    if (error) {
        TAVORIN_LOG(0, L"tcp_AsyncStream: handle_connect failed: " << NetworkErrorText(error));
        stop();
        // The owner is called after a failure too, with a stream already stopped: isOpen() returns
        // false then.
        callOwner(owner, onConnection, shared_from_this());
        return;
    }
    TAVORIN_LOG(1, L"tcp_AsyncStream: handle_connect setting TCP options");
    stream.set_option(boost::asio::ip::tcp::no_delay(true));
    stream.set_option(boost::asio::socket_base::keep_alive(true));
    TAVORIN_LOG(1, L"tcp_AsyncStream: handle_connect ok");
    callOwner(owner, onConnection, shared_from_this());
}

void tcp_AsyncStream::AfterWrite(std::function<void()> then)
{
    {
        const std::lock_guard<std::mutex> lock(afterWriteMutex);
        if (writing) {
            afterWrite.push_back(std::move(then));
            return;
        }
    }
    // Posted even when called on the context's thread, so `then` does not run inside this call.
    boost::asio::post(stream.get_executor(), std::move(then));
}

void tcp_AsyncStream::handle_write(const std::shared_ptr<QDPConnection>& owner, const StreamCallback& callback,
                                   const boost::system::error_code& error, std::size_t bytes)
{
    TypedStream::handle_write(owner, callback, error, bytes);
    std::vector<std::function<void()>> due;
    {
        const std::lock_guard<std::mutex> lock(afterWriteMutex);
        // Taken in one swap and run outside the lock: an action may call AfterWrite again without
        // deadlock or changing the list being walked.
        due.swap(afterWrite);
    }
    for (const auto& then : due) {
        then();
    }
}

std::wstring tcp_AsyncStream::peer()
{
    const std::lock_guard<std::mutex> lock(textMutex);
    boost::system::error_code error;
    // The error_code overload does not throw on a closed or unconnected socket; peerText then
    // keeps its earlier value.
    const auto endpoint = stream.remote_endpoint(error);
    if (!error) {
        peerText = ep_to_string(endpoint);
    }
    return peerText;
}

std::wstring tcp_AsyncStream::local()
{
    const std::lock_guard<std::mutex> lock(textMutex);
    boost::system::error_code error;
    const auto endpoint = stream.local_endpoint(error);
    if (!error) {
        localText = ep_to_string(endpoint);
    }
    return localText;
}

bool tcp_AsyncStream::isOpen()
{
    const std::lock_guard<std::mutex> lock(textMutex);
    // Closed once stopped, though the socket may close a moment later.
    return !stopped && stream.is_open();
}

void tcp_AsyncStream::stop()
{
    // On the context's thread, dispatch below can run closeSocket inside this call, with
    // stateMutex still held. closeSocket must therefore not take that mutex.
    const std::unique_lock<std::mutex> lock(stateMutex, std::try_to_lock);
    if (!lock.owns_lock()) {
        throw std::runtime_error("tcp_AsyncStream::stop mutex already locked");
    }
    if (stopped) {
        return;
    }
    stopped = true;
    // An Asio socket is not thread-safe: closed from another thread while
    // the stream's own thread started or continued a write on it, that write
    // met a reactor entry already gone (a crash). So the close runs on that
    // thread, after the handler running there now; no read or write starts
    // once stopped is set.
    boost::asio::dispatch(stream.get_executor(), [self = shared_from_this()] { self->closeSocket(); });
}

void tcp_AsyncStream::closeSocket()
{
    // Other threads ask for the state and the endpoint texts meanwhile.
    const std::lock_guard<std::mutex> socketLock(textMutex);
    // Makes a second close harmless, as when the destructor follows stop().
    if (stream.is_open()) {
        // Ends the pending read and write with "operation aborted".
        boost::system::error_code ignored;
        stream.close(ignored);
    }
}

}  // namespace tavorin
