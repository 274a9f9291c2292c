/*
 * Opens an outgoing TCP stream and keeps it until the client is stopped or destroyed. The
 * constructors go through connectOrTellOwner to connect, which has tcp_AsyncStream::create build
 * the stream with the owner's callback; if no stream comes of it, the owner is called with an
 * empty pointer instead. Stopping cuts the stream's tie to the owner before it ends the stream.
 */
#include "io/network/TcpClient.h"

#include <exception>
#include <string>

#include "data/Strings.h"
#include "dll/DebugLog.h"
#include "io/network/TcpStream.h"

namespace tavorin {

client::client(SocketConnectionHandler* owner, ConnectionCallback onConnection)
    : client_server(owner, onConnection)
{
}

client::~client()
{
    // An exception leaving a destructor would end the program, so it is logged here.
    try {
        stop();
    } catch (const std::exception& error) {
        TAVORIN_LOG(0, L"tcp_client: stop: " << utils::str2wstr(error.what()));
    }
}

void client::stop()
{
    // Makes a second call harmless: the destructor calls stop again after an explicit one and
    // finds nothing to do.
    if (!tcpStream) {
        return;
    }
    // The order matters: stopping first could still let the stream's connect report to an owner
    // that is on its way out.
    tcpStream->forgetOwner();
    tcpStream->stop();
    tcpStream.reset();
    TAVORIN_LOG(0, L"tcp_client: client stopped");
}

tcp_client::tcp_client(SocketConnectionHandler* owner, ConnectionCallback onConnection,
                       boost::asio::io_context& context, const std::wstring& host, unsigned short port)
    : client(owner, onConnection)
{
    connectOrTellOwner(context, host, std::to_wstring(port));
}

tcp_client::tcp_client(SocketConnectionHandler* owner, ConnectionCallback onConnection,
                       boost::asio::io_context& context, const std::wstring& host, const std::wstring& port)
    : client(owner, onConnection)
{
    connectOrTellOwner(context, host, port);
}

void tcp_client::connectOrTellOwner(boost::asio::io_context& context, const std::wstring& host,
                                    const std::wstring& port)
{
    try {
        connect(context, host, port);
    } catch (const std::exception& error) {
        TAVORIN_LOG(0, L"tcp_client: connect error: " << utils::str2wstr(error.what()));
        if (owner != nullptr && onConnection != nullptr) {
            (owner->*onConnection)(nullptr);
        }
    }
}

void tcp_client::connect(boost::asio::io_context& context, const std::wstring& host, const std::wstring& port)
{
    try {
        tcpStream = tcp_AsyncStream::create(owner, onConnection, context, host, port);
    } catch (const std::exception& error) {
        TAVORIN_LOG(0, L"tcp_client: not connected: " << utils::str2wstr(error.what()));
        tcpStream.reset();
    }
    // Reached with an empty pointer both when create threw and when it returned none. During
    // construction this call comes before the creator has its client object.
    if (!tcpStream) {
        TAVORIN_LOG(1, L"tcp_client: AsyncStream is nullptr");
        if (owner != nullptr && onConnection != nullptr) {
            (owner->*onConnection)(nullptr);
        }
        return;
    }
    TAVORIN_LOG(1, L"tcp_client: AsyncStream is created");
}

}  // namespace tavorin
