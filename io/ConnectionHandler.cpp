#include "io/ConnectionHandler.h"

#include "io/QDPConnection.h"

namespace tavorin {

std::mutex& ConnectionHandler::connectionsMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::map<std::wstring, std::shared_ptr<QDPConnection>>& ConnectionHandler::connections()
{
    static std::map<std::wstring, std::shared_ptr<QDPConnection>> links;
    return links;
}

bool ConnectionHandler::RegisterConnection(const std::shared_ptr<QDPConnection>& link)
{
    if (!link) {
        return false;
    }
    const std::lock_guard<std::mutex> lock(connectionsMutex());
    return connections().emplace(link->GetName(), link).second;
}

bool ConnectionHandler::RemoveConnection(const std::wstring& port)
{
    const std::lock_guard<std::mutex> lock(connectionsMutex());
    connections().erase(port);
    return true;
}

bool ConnectionHandler::FindConnection(const std::wstring& port)
{
    const std::lock_guard<std::mutex> lock(connectionsMutex());
    const auto found = connections().find(port);
    return found != connections().end() && found->second;
}

}  // namespace tavorin
