#include "dll/RegistryNodeSource.h"

#include <memory>

#include "data/DeviceInfo.h"
#include "data/TavorinConfig.h"
#include "data/TransformSample.h"
#include "data/config/ConfigChannel.h"

namespace tavorin {
namespace {

std::shared_ptr<TransformSample> transformerOf(const std::wstring& source)
{
    if (source.empty()) {
        return nullptr;
    }
    return TransformSample::FindTransformer(source);
}

}  // namespace

LogColumnsNodeSource RegistryNodeSource()
{
    LogColumnsNodeSource nodes;
    nodes.nodeIDs = [](const std::wstring& source) {
        const auto transformer = transformerOf(source);
        return transformer ? transformer->getAvailableAddrIDs() : std::vector<std::uint32_t>();
    };
    nodes.configuration = [](const std::wstring& source, std::uint32_t node) {
        const auto transformer = transformerOf(source);
        return transformer ? transformer->getLastConfig(node) : TavorinConfig();
    };
    // The loss filling's kept record comes between these two once loss
    // filling exists.
    nodes.deviceInfo = [](const std::wstring& source, std::uint32_t node) {
        const auto transformer = transformerOf(source);
        return transformer ? transformer->getDeviceInfo(node) : DeviceInfo(0UL);
    };
    nodes.customChannels = [](std::uint64_t serial) { return TransformSample::CustomChannelGet(serial); };
    nodes.channelMap = [](const std::wstring& source, std::uint32_t node) {
        const auto transformer = transformerOf(source);
        const auto channels = transformer ? transformer->getChannelMap(node) : nullptr;
        return channels ? *channels : TransformSample::Channels();
    };
    // The transformer cannot tell a sensor's rate yet.
    nodes.samplingFrequency = [](const std::wstring&, std::uint32_t, ConfigType, std::uint32_t, std::int32_t) {
        return -1.0;
    };
    // A registered conversion is not yet known to be running.
    nodes.conversionRunning = [](const std::wstring&) { return false; };
    return nodes;
}

}  // namespace tavorin
