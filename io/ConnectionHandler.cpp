#include "io/ConnectionHandler.h"

#include <map>
#include <mutex>
#include <vector>

#include "data/TransformSample.h"
#include "dll/DebugLog.h"

namespace tavorin {
namespace {

std::mutex registryMutex;
std::map<std::wstring, std::shared_ptr<TransformSample>> registry;

}  // namespace

void ConnectionHandler::AddConnection(const std::wstring& name, const std::shared_ptr<TransformSample>& transformer)
{
    std::lock_guard<std::mutex> lock(registryMutex);
    registry[name] = transformer;
}

void ConnectionHandler::RemoveConnection(const std::wstring& name)
{
    std::lock_guard<std::mutex> lock(registryMutex);
    registry.erase(name);
}

bool ConnectionHandler::FindConnection(const std::wstring& name)
{
    std::lock_guard<std::mutex> lock(registryMutex);
    const auto found = registry.find(name);
    return found != registry.end() && found->second;
}

std::shared_ptr<TransformSample> ConnectionHandler::getTransformer(const std::wstring& name)
{
    std::shared_ptr<TransformSample> transformer;
    {
        std::lock_guard<std::mutex> lock(registryMutex);
        const auto found = registry.find(name);
        if (found != registry.end()) {
            transformer = found->second;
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
            if (entry.second) {
                transformers.push_back(entry.second);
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
