// Custom channel definitions per node serial number, each node's channel
// map and what its blocks are decoded with.
#include <exception>

#include "data/TavorinConfig.h"
#include "data/TransformSample.h"

namespace tavorin {
namespace {

constexpr int kLastChannel = 255;
constexpr int kAllChannels = -1;

}  // namespace

std::mutex TransformSample::customChannelsMutex;
std::map<std::uint64_t, TransformSample::Channels> TransformSample::customChannels;
// Starts above the generation of a map never built.
std::atomic<std::uint64_t> TransformSample::customChannelsGeneration{1};

void TransformSample::CustomChannelAdd(std::uint64_t serialNumber, int channel, const Channel& definition)
{
    if (serialNumber == 0 || channel < 0 || channel > kLastChannel) {
        return;
    }
    std::lock_guard<std::mutex> lock(customChannelsMutex);
    customChannels[serialNumber][static_cast<std::uint32_t>(channel)] = definition;
    ++customChannelsGeneration;
}

void TransformSample::CustomChannelRemove(std::uint64_t serialNumber, int channel)
{
    if (serialNumber == 0) {
        return;
    }
    std::lock_guard<std::mutex> lock(customChannelsMutex);
    if (channel == kAllChannels) {
        customChannels.erase(serialNumber);
    } else if (channel >= 0 && channel <= kLastChannel) {
        const auto found = customChannels.find(serialNumber);
        if (found != customChannels.end()) {
            found->second.erase(static_cast<std::uint32_t>(channel));
            if (found->second.empty()) {
                customChannels.erase(found);
            }
        }
    }
    ++customChannelsGeneration;
}

TransformSample::Channels TransformSample::CustomChannelGet(std::uint64_t serialNumber)
{
    std::uint64_t generation = 0;
    return customChannelsAt(serialNumber, generation);
}

TransformSample::Channels TransformSample::customChannelsAt(std::uint64_t serialNumber, std::uint64_t& generation)
{
    std::lock_guard<std::mutex> lock(customChannelsMutex);
    generation = customChannelsGeneration.load();
    if (serialNumber == 0) {
        return {};
    }
    const auto found = customChannels.find(serialNumber);
    return found == customChannels.end() ? Channels() : found->second;
}

std::uint64_t TransformSample::serialNumberOf(unsigned addrID) const
{
    std::lock_guard<std::mutex> lock(infoMutex);
    const auto found = serialInfo.find(addrID);
    return found == serialInfo.end() ? 0 : found->second.serialNr;
}

std::shared_ptr<const TransformSample::Channels> TransformSample::getChannelMap(unsigned addrID)
{
    std::lock_guard<std::mutex> lock(configMutex);
    // The custom channels follow the serial number, which may come after the
    // configuration: the map is kept for the number it was built for.
    const std::uint64_t serialNr = serialNumberOf(addrID);
    CachedChannels& cached = channelMaps[addrID];
    if (cached.channels && cached.serialNr == serialNr && cached.generation == customChannelsGeneration.load()) {
        return cached.channels;
    }
    auto rebuilt = std::make_shared<Channels>();
    const auto config = lastConfig.find(addrID);
    if (config != lastConfig.end() && config->second) {
        *rebuilt = config->second->GetChannelMap();
    }
    std::uint64_t generation = 0;
    for (const auto& custom : customChannelsAt(serialNr, generation)) {
        (*rebuilt)[custom.first] = custom.second;
    }
    cached.channels = rebuilt;
    cached.generation = generation;
    cached.serialNr = serialNr;
    return cached.channels;
}

void TransformSample::tablesChanged() const
{
    ++nodeTablesGeneration;
    ++decodeGeneration;
}

bool UnmappedChannels::FirstTime(unsigned addrID, std::uint32_t channel)
{
    const std::lock_guard<std::mutex> lock(mutex);
    return told.emplace(addrID, channel).second;
}

TransformSample::BlockContext TransformSample::getBlockContext(unsigned addrID)
{
    // Read before the parts: a change while they are read leaves the entry
    // stale, and the next call reads them again.
    const std::uint64_t generation = decodeGeneration.load();
    const std::uint64_t custom = customChannelsGeneration.load();
    {
        std::lock_guard<std::mutex> lock(contextMutex);
        const auto found = blockContexts.find(addrID);
        if (found != blockContexts.end() && found->second.generation == generation &&
            found->second.customGeneration == custom) {
            return found->second.context;
        }
    }
    BlockContext context;
    context.channels = getChannelMap(addrID);
    context.hardwareID = getHardwareID(addrID);
    context.useSampleCount = useSampleCountOf(addrID);
    context.timing = getTimingInfo(addrID);
    context.timingKnown = context.timing.valid;
    context.unmapped = unmappedChannels;
    {
        std::lock_guard<std::mutex> lock(configMutex);
        for (const RangeRecord record : {RANGE_ACCEL, RANGE_COMPASS, RANGE_GYRO}) {
            try {
                lookUpRange(addrID, record, context.factors, true);
            } catch (const std::exception&) {
                // Left to the block, where its error reaches the item.
            }
        }
    }
    // A timing not valid yet is derived anew each time, from the newest
    // frame number: nothing is kept.
    if (context.timingKnown) {
        std::lock_guard<std::mutex> lock(contextMutex);
        blockContexts[addrID] = CachedContext{generation, custom, context};
    }
    return context;
}

}  // namespace tavorin
