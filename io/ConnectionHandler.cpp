#include "io/ConnectionHandler.h"

#include <map>
#include <mutex>
#include <vector>

#include "data/TransformSample.h"
#include "dll/DebugLog.h"
#include "io/QDPConnection.h"

namespace tavorin {
namespace {

struct Registered {
    std::shared_ptr<QDPConnection> link;
    std::shared_ptr<TransformSample> transformer;
};

std::mutex registryMutex;
std::map<std::wstring, Registered> registry;

}  // namespace

bool ConnectionHandler::RegisterConnection(const std::shared_ptr<QDPConnection>& link)
{
    if (!link) {
        return false;
    }
    std::lock_guard<std::mutex> lock(registryMutex);
    Registered& entry = registry[link->GetName()];
    if (entry.link) {
        return false;
    }
    entry.link = link;
    return true;
}

void ConnectionHandler::AddConnection(const std::wstring& name, const std::shared_ptr<TransformSample>& transformer)
{
    std::lock_guard<std::mutex> lock(registryMutex);
    registry[name].transformer = transformer;
}

bool ConnectionHandler::RemoveConnection(const std::wstring& name)
{
    std::lock_guard<std::mutex> lock(registryMutex);
    registry.erase(name);
    return true;
}

bool ConnectionHandler::FindConnection(const std::wstring& name)
{
    std::lock_guard<std::mutex> lock(registryMutex);
    const auto found = registry.find(name);
    return found != registry.end() && (found->second.link || found->second.transformer);
}

std::shared_ptr<TransformSample> ConnectionHandler::getTransformer(const std::wstring& name)
{
    std::shared_ptr<TransformSample> transformer;
    {
        std::lock_guard<std::mutex> lock(registryMutex);
        const auto found = registry.find(name);
        if (found != registry.end()) {
            transformer = found->second.transformer;
        }
    }
    if (!transformer) {
        TAVORIN_LOG(0, L"getTransformer: unavailable port=" << name);
    }
    return transformer;
}

void ConnectionHandler::InvalidateTimingInfo(std::uint64_t serialNumber)
{
    std::vector<std::shared_ptr<TransformSample>> transformers;
    {
        std::lock_guard<std::mutex> lock(registryMutex);
        for (const auto& entry : registry) {
            if (entry.second.transformer) {
                transformers.push_back(entry.second.transformer);
            }
        }
    }
    // Outside the registry lock: clearing takes the transformers' own locks.
    for (const auto& transformer : transformers) {
        for (const unsigned addrID : transformer->getAvailableAddrIDs()) {
            if (transformer->getSerialInfo(addrID).serialNr == serialNumber) {
                transformer->clearCachedInfo(addrID);
            }
        }
    }
}

}  // namespace tavorin
