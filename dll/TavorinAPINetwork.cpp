// TCP forwarding of what the links report: thin wrappers around the
// endpoint registry. The caller registers the endpoint as a listener.
#include "dll/TavorinAPI.h"

#include "dll/SocketSettings.h"
#include "dll/StreamListener.h"
#include "io/network/SocketConnection.h"

namespace tavorin {

std::shared_ptr<StreamListener> NetworkUpdateConnection(const SocketSettings& settings, const StreamFilter& filter)
{
    return SocketHandler::UpdateSocket(settings, filter);
}

bool NetworkFindConnection(const std::wstring& host, std::uint32_t port)
{
    return SocketHandler::FindSocket(host, port);
}

bool NetworkRemoveConnection(const std::wstring& host, std::uint32_t port)
{
    return SocketHandler::RemoveSocket(host, port);
}

}  // namespace tavorin
