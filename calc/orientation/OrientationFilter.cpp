#include "calc/orientation/OrientationFilter.h"

#include <map>
#include <mutex>
#include <utility>

#include "data/TavorinConfig.h"

namespace tavorin {
namespace {

std::mutex filtersMutex;
std::map<std::pair<std::wstring, unsigned>, std::shared_ptr<OrientationAlgorithmImpl>> filters;

}  // namespace

std::shared_ptr<OrientationAlgorithmImpl> OrientationAlgorithmImpl::getFilter(const std::wstring& port,
                                                                              unsigned addrID, bool /*reset*/)
{
    if (port.empty()) {
        return nullptr;
    }
    std::lock_guard<std::mutex> lock(filtersMutex);
    const auto found = filters.find({port, addrID});
    return found == filters.end() ? nullptr : found->second;
}

void OrientationAlgorithmImpl::setFilter(const std::wstring& port, unsigned addrID,
                                         std::shared_ptr<OrientationAlgorithmImpl> filter)
{
    std::lock_guard<std::mutex> lock(filtersMutex);
    if (filter) {
        filters[{port, addrID}] = std::move(filter);
    } else {
        filters.erase({port, addrID});
    }
}

void OrientationAlgorithmImpl::initSensors(const TavorinConfig& config)
{
    if (config.HasConfigs()) {
        sensorsKnown = true;
    }
}

void OrientationAlgorithmImpl::update(Sample& /*sample*/) {}

}  // namespace tavorin
