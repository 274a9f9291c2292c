/*
 * Builds a table of callbacks that answer questions about a node by asking the library at the
 * moment of each call. The lambdas capture nothing, so the table keeps no link, conversion or
 * replay alive and can outlive this function.
 */
#include "dll/RegistryNodeSource.h"

#include <memory>

#include "data/DeviceInfo.h"
#include "data/TavorinConfig.h"
#include "data/TransformSample.h"
#include "data/config/ConfigChannel.h"
#include "dll/TavorinAPI.h"

namespace tavorin {

// An empty name gets nothing back at once: replays ask with it from inside
// their own tick.
LogColumnsNodeSource RegistryNodeSource()
{
    LogColumnsNodeSource nodes;
    nodes.nodeIDs = [](const std::wstring& source) {
        return source.empty() ? std::vector<std::uint32_t>() : GetNodeIDs(source);
    };
    nodes.configuration = [](const std::wstring& source, std::uint32_t node) {
        return source.empty() ? TavorinConfig() : GetConfiguration(source, node);
    };
    nodes.deviceInfo = [](const std::wstring& source, std::uint32_t node) {
        return source.empty() ? DeviceInfo(0UL) : GetDeviceInfo(source, node);
    };
    // Looked up by serial number, not by source name, so there is no empty name to turn away.
    nodes.customChannels = [](std::uint64_t serial) { return CustomChannelGet(serial); };
    // The node's channel map has no function of the library interface.
    nodes.channelMap = [](const std::wstring& source, std::uint32_t node) {
        // Either lookup can come up null: no transformer for the name, or no map for the node.
        // Both end in default-constructed Channels; otherwise the caller gets its own copy.
        const auto transformer = source.empty() ? nullptr : TransformSample::FindTransformer(source);
        const auto channels = transformer ? transformer->getChannelMap(node) : nullptr;
        return channels ? *channels : TransformSample::Channels();
    };
    nodes.samplingFrequency = [](const std::wstring& source, std::uint32_t node, ConfigType type,
                                 std::uint32_t sensorID, std::int32_t instance) {
        // -1.0 cannot be mistaken for a real rate.
        return source.empty() ? -1.0 : GetSamplingFrequency(source, node, type, sensorID, instance);
    };
    nodes.conversionRunning = [](const std::wstring& source) {
        return !source.empty() && ConvertFileIsActive(source);
    };
    return nodes;
}

}  // namespace tavorin
