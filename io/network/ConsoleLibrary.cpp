/*
 * Passes a console's requests on to the library and keeps no state of its own, so that one
 * instance can serve all callers. TransfersPending does more than forward: asked about a whole
 * link, it goes through the link's nodes itself and stops at the first busy one.
 */
#include "io/network/ConsoleLibrary.h"

#include "data/FlashAPI.h"
#include "data/TransformSample.h"
#include "dll/ConnectionSettings.h"
#include "dll/DebugLog.h"
#include "dll/SocketSettings.h"
#include "dll/TavorinAPI.h"
#include "io/ConnectionHandler.h"
#include "io/network/SocketConnection.h"

namespace tavorin {

// The namespace is spelled out here and in the forwards below: the bare name would find the member
// itself and call it without end.
bool ConsoleLibrary::ConnectionUpdate(ConnectionSettings& settings) { return tavorin::ConnectionUpdate(settings); }

void ConsoleLibrary::ConnectionAddListener(const std::shared_ptr<StreamListener>& listener, const std::wstring& name)
{
    tavorin::ConnectionAddListener(listener, name);
}

bool ConsoleLibrary::ConnectionRemove(const std::wstring& name) { return tavorin::ConnectionRemove(name); }

bool ConsoleLibrary::SendConfiguration(const std::wstring& name, const TavorinConfig& configuration, unsigned node)
{
    return tavorin::SendConfiguration(name, configuration, node);
}

bool ConsoleLibrary::SendCommand(const std::wstring& name, const TavorinCommands& command, unsigned node)
{
    return tavorin::SendCommand(name, command, node);
}

bool ConsoleLibrary::TransfersPending(const std::wstring& name, unsigned node)
{
    constexpr unsigned kAllNodes = 0xFFFF;
    if (node != kAllNodes) {
        return FlashAPI::TransfersPending(name, node);
    }
    // Without a transformer there are no node addresses to ask about, so nothing counts as
    // pending.
    const auto transformer = ConnectionHandler::getTransformer(name);
    if (!transformer) {
        return false;
    }
    for (const unsigned each : transformer->getAvailableAddrIDs()) {
        if (FlashAPI::TransfersPending(name, each)) {
            return true;
        }
    }
    return false;
}

void ConsoleLibrary::SetDebugLevel(int level) { debug::SetLevel(level); }

void ConsoleLibrary::StartEndpoint(const SocketSettings& settings, const StreamFilter& filter)
{
    tavorin::ConnectionAddListener(SocketHandler::UpdateSocket(settings, filter), L"");
}

bool ConsoleLibrary::StopEndpoint(const std::wstring& host, std::uint32_t port)
{
    return SocketHandler::RemoveSocket(host, port);
}

std::shared_ptr<ConsoleLibrary> ConsoleLibrary::Real()
{
    // Made at the first call, once even when several threads arrive together; later calls get the
    // same instance.
    static const auto real = std::make_shared<ConsoleLibrary>();
    return real;
}

}  // namespace tavorin
