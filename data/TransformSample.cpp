/*
 * Keeps what is known about each node of one source in tables keyed by address, and passes
 * outgoing configurations and commands to the node validator. The tables are split among several
 * mutexes, and most methods hold one of them just for a lookup or a change. A configuration update
 * merges the record first, then derives the channel map, sampling changes, sensor choice and
 * battery history length from the merged result. Configuration changes are sent after the table
 * locks are released. Removing a node clears its tables group by group.
 */
#include "data/TransformSample.h"

#include <algorithm>
#include <set>
#include <utility>

#include "data/BinaryConverter.h"
#include "data/NodeValidator.h"
#include "data/TavorinConfig.h"
#include "data/TransformListener.h"
#include "data/config/GlobalSamplingConfig.h"
#include "dll/DebugLog.h"
#include "io/ConnectionHandler.h"
#include "io/logger/LogReader.h"

namespace tavorin {
namespace {

constexpr unsigned kHistorySpan = 90;

// Battery percentages kept: one per status reading over the span, counting
// each measurement a version-1 record sends as a reading.
std::size_t batteryHistoryLength(const TavorinConfig& config)
{
    if (!config.HasConfig(CONFIG_STATUS)) {
        return 1;
    }
    const StatusConfig& status = config.GetStatusConfig();
    unsigned interval = status.interval;
    if (status.statusVersion != STATUS_CONFIG_V0) {
        // The sum is the number of readings in one round, with the battery counting twice. An
        // interval of 5 with battery and temperature enabled becomes 5 * (2 + 1) = 15, which gives
        // a history of 90 / 15 = 6.
        interval *= 2u * status.enableBattery + status.enablePowerInput + status.enableTemperature +
                    status.enablePowerConsumption;
    }
    // The result stays within 1 to 90: an interval of 0 counts as 1 and gives 90, and one above 90
    // is cut to 90 and gives 1. This also avoids a division by zero when a record enables no
    // measurement.
    return kHistorySpan / (interval == 0 ? 1 : std::min(interval, kHistorySpan));
}

// 0 stands for a missing sampling record as well as a stored rate of 0; updateConfigLocked treats
// both as having no previous rate.
unsigned globalRate(const TavorinConfig& config)
{
    return config.HasConfig(CONFIG_GLOBAL_SAMPLING) ? config.GetGlobalSamplingConfig().freq : 0;
}

}  // namespace

std::atomic<bool> TransformSample::useRawADCSamples{false};
std::atomic<bool> TransformSample::autoUpdateSensorSamplingRate{true};

// The listener receives a reference to an object still under construction, so its constructor may
// only store it, not call through it.
TransformSample::TransformSample(const std::wstring& name, ConnectionType type)
    : listener(std::make_shared<TransformListener>(*this)),
      nodeValidator(std::make_shared<NodeValidator>(name)),
      connectionType(type),
      clock([] { return std::chrono::system_clock::now(); })
{
}

TransformSample::~TransformSample() { stop(); }

// Looks for the name among connections, then conversions, then log readers. A source that exists
// but has no transformer does not end the search; the next kind is tried, and null means that none
// had one.
std::shared_ptr<TransformSample> TransformSample::FindTransformer(const std::wstring& name)
{
    if (ConnectionHandler::FindConnection(name)) {
        if (auto transformer = ConnectionHandler::getTransformer(name)) {
            return transformer;
        }
    }
    // Find-only: a lookup must not register a job for the name.
    if (const auto conversion = BinaryConverter::findConverter(name)) {
        if (auto transformer = conversion->getTransformer()) {
            return transformer;
        }
    }
    if (LogReader::HasLogReader(name, false)) {
        if (auto transformer = LogReader::getTransformer(name)) {
            return transformer;
        }
    }
    return nullptr;
}

void TransformSample::Init(const std::shared_ptr<QDPConnection>& link) { nodeValidator->Init(link); }

std::wstring TransformSample::getPortName() const { return nodeValidator->getPortName(); }

bool TransformSample::sendConfig(unsigned addrID, const TavorinConfig& config)
{
    return nodeValidator->sendConfig(addrID, config);
}

bool TransformSample::sendCommand(unsigned addrID, const TavorinCommands& commands)
{
    return nodeValidator->sendCommand(addrID, commands);
}

void TransformSample::stop()
{
    TAVORIN_LOG(1, L"Stopping transformer");
    nodeValidator->clearValidMaps(kAllNodes);
    nodeValidator->Stop();
}

void TransformSample::setClock(SystemClock newClock)
{
    std::lock_guard<std::mutex> lock(clockMutex);
    clock = std::move(newClock);
}

void TransformSample::setTransmit(unsigned addrID, bool transmit)
{
    TavorinConfig change;
    {
        std::lock_guard<std::mutex> lock(configMutex);
        const auto found = lastConfig.find(addrID);
        // Without a stored sampling record there is nothing to base the change on, so the call
        // returns and sends nothing.
        if (found == lastConfig.end() || !found->second || !found->second->HasConfig(CONFIG_GLOBAL_SAMPLING)) {
            return;
        }
        // The flag is set in a copy, which keeps the node's other sampling settings in the write
        // and leaves the stored record as it was.
        auto global = std::make_shared<GlobalSamplingConfig>(found->second->GetGlobalSamplingConfig());
        global->transmitEnable = transmit;
        change.AddConfig(global);
    }
    // Sent after configMutex is released, because the mutex is not recursive and a callback into
    // updateConfig would lock it again.
    sendConfig(addrID, change);
}

bool TransformSample::isTransmitting(unsigned addrID) const
{
    std::lock_guard<std::mutex> lock(configMutex);
    const auto found = lastConfig.find(addrID);
    return found != lastConfig.end() && found->second && found->second->HasConfig(CONFIG_GLOBAL_SAMPLING) &&
           found->second->GetGlobalSamplingConfig().transmitEnable;
}

void TransformSample::setRouted(unsigned addrID, bool isRoutedNode)
{
    std::lock_guard<std::mutex> lock(infoMutex);
    // The first call for a node adds the entry, drops its cached connection and reports a table
    // change, even when the flag is false. Later calls just overwrite the flag.
    const auto [entry, added] = routed.try_emplace(addrID, isRoutedNode);
    if (added) {
        deviceConnections.erase(addrID);
        tablesChanged();
    } else {
        entry->second = isRoutedNode;
    }
}

bool TransformSample::isRouted(unsigned addrID) const
{
    std::lock_guard<std::mutex> lock(infoMutex);
    const auto found = routed.find(addrID);
    return found != routed.end() && found->second;
}

void TransformSample::setLogging(unsigned addrID, bool isLoggingNode)
{
    std::lock_guard<std::mutex> lock(flashMutex);
    logging[addrID] = isLoggingNode;
}

bool TransformSample::isLogging(unsigned addrID) const
{
    std::lock_guard<std::mutex> lock(flashMutex);
    const auto found = logging.find(addrID);
    return found != logging.end() && found->second;
}

// An unknown node gives 0, which a caller cannot tell from a stored number 0.
std::uint32_t TransformSample::getLastSn(unsigned addrID) const
{
    std::lock_guard<std::mutex> lock(snMutex);
    const auto found = lastSn.find(addrID);
    return found == lastSn.end() ? 0 : found->second;
}

// Returns a deep copy because updateConfigLocked merges into the stored object in place; a shared
// one could change while the caller reads it. An unknown node gives an empty configuration.
TavorinConfig TransformSample::getLastConfig(unsigned addrID) const
{
    std::lock_guard<std::mutex> lock(configMutex);
    const auto found = lastConfig.find(addrID);
    return found == lastConfig.end() || !found->second ? TavorinConfig() : found->second->GetDeepCopy();
}

bool TransformSample::hasConfigs(unsigned addrID) const
{
    std::lock_guard<std::mutex> lock(configMutex);
    const auto found = lastConfig.find(addrID);
    return found != lastConfig.end() && found->second && found->second->HasConfigs();
}

void TransformSample::updateConfig(unsigned addrID, const std::shared_ptr<TavorinConfig>& config)
{
    TavorinConfig changes;
    updateConfigLocked(addrID, config, changes);
    // Sent outside the transformer's locks: the write may call back into it.
    if (changes.HasConfigs()) {
        sendConfig(addrID, changes);
    }
}

// Holds configMutex to the end and takes batMutex inside it. Code that needs both must lock them
// in this order, or two threads could block each other.
void TransformSample::updateConfigLocked(unsigned addrID, const std::shared_ptr<TavorinConfig>& config,
                                         TavorinConfig& changes)
{
    std::lock_guard<std::mutex> lock(configMutex);
    // Called here with configMutex held, and in setRouted with infoMutex held, so tablesChanged
    // must lock neither.
    tablesChanged();
    auto& stored = lastConfig[addrID];
    if (!stored) {
        stored = std::make_shared<TavorinConfig>();
    }
    // Read before the merge, which overwrites the stored rate.
    unsigned previousRate = globalRate(*stored);
    if (config) {
        stored->Merge(*config);
    }
    // A node's first known rate becomes its own previous rate, so it does not look like a change:
    // none to 200 passes 200, while 200 to 400 also passes 200, the old value.
    if (previousRate == 0) {
        previousRate = globalRate(*stored);
    }
    // The cached map belonged to the configuration before the merge, so it is replaced by an empty
    // one.
    channelMaps[addrID] = CachedChannels{};
    changes = updateSensorModulo(addrID, previousRate);
    const std::size_t historyLength = batteryHistoryLength(*stored);

    auto& preferred = sensorIDs[addrID];
    for (unsigned type = VALUE_ACCELERATION; type <= VALUE_CUSTOM; ++type) {
        const auto quantity = static_cast<ValueType>(type);
        // A choice is kept just for quantities with at least two sensors. An entry left from an
        // earlier configuration is erased once fewer remain.
        if (stored->GetSensorIDs(quantity).size() < 2) {
            preferred.erase(quantity);
        } else {
            preferred[quantity] = stored->GetSensorID(quantity);
        }
    }
    if (preferred.empty()) {
        sensorIDs.erase(addrID);
    }

    std::lock_guard<std::mutex> batteryLock(batMutex);
    // Creates the battery entry if needed, so getBatteryHistory can report a capacity before the
    // first reading arrives.
    auto& history = batInfo[addrID].history;
    if (history.capacity() != historyLength) {
        history.set_capacity(historyLength);
    }
}

std::vector<double> TransformSample::getBatteryHistory(unsigned addrID, std::size_t* capacity) const
{
    std::lock_guard<std::mutex> lock(batMutex);
    const auto found = batInfo.find(addrID);
    if (capacity != nullptr) {
        *capacity = found == batInfo.end() ? 0 : found->second.history.capacity();
    }
    return found == batInfo.end() ? std::vector<double>()
                                  : std::vector<double>(found->second.history.begin(), found->second.history.end());
}

std::vector<unsigned> TransformSample::getAvailableAddrIDs() const
{
    // The set removes nodes found in both tables and yields the addresses in ascending order. The
    // two locks are taken one after the other, not nested, so the list is not a snapshot of a
    // single moment.
    std::set<unsigned> known;
    {
        std::lock_guard<std::mutex> lock(configMutex);
        for (const auto& entry : lastConfig) {
            known.insert(entry.first);
        }
    }
    {
        std::lock_guard<std::mutex> lock(infoMutex);
        for (const auto& entry : serviceInfo) {
            // An entry whose raw data is empty does not make its node available.
            if (!entry.second.GetRawData().empty()) {
                known.insert(entry.first);
            }
        }
    }
    return std::vector<unsigned>(known.begin(), known.end());
}

// With validationOnly the tables stay and just the validator's state is cleared. Otherwise each
// group is erased under its own mutex, one at a time, so no lock order arises here, but other
// threads may see a node partly removed.
void TransformSample::removeNode(unsigned addrID, bool validationOnly)
{
    if (!validationOnly) {
        {
            std::lock_guard<std::mutex> lock(timingMutex);
            timingInfo.erase(addrID);
        }
        {
            std::lock_guard<std::mutex> lock(adcMutex);
            adcInfo.erase(addrID);
            radioConfigVersions.erase(addrID);
        }
        {
            std::lock_guard<std::mutex> lock(timestampMutex);
            lastTimestamps.erase(addrID);
        }
        {
            std::lock_guard<std::mutex> lock(snMutex);
            lastSn.erase(addrID);
        }
        {
            std::lock_guard<std::mutex> lock(sampleMutex);
            lastSamples.erase(addrID);
        }
        {
            std::lock_guard<std::mutex> lock(flashMutex);
            logging.erase(addrID);
            flashItems.erase(addrID);
            flashItemsTime.erase(addrID);
        }
        {
            std::lock_guard<std::mutex> lock(configMutex);
            tablesChanged();
            lastConfig.erase(addrID);
            channelMaps.erase(addrID);
            sensorIDs.erase(addrID);
        }
        {
            std::lock_guard<std::mutex> lock(infoMutex);
            serviceInfo.erase(addrID);
            serialInfo.erase(addrID);
            deviceConnections.erase(addrID);
            pendingStatus.erase(addrID);
            // The count mirrors the size of pendingStatus, so it is renewed under the same lock as
            // the erase.
            pendingNodes = pendingStatus.size();
            routed.erase(addrID);
        }
        {
            std::lock_guard<std::mutex> lock(batMutex);
            batInfo.erase(addrID);
        }
        {
            std::lock_guard<std::mutex> lock(contextMutex);
            blockContexts.erase(addrID);
        }
        // Once more when everything is gone: a reader that saw the first
        // change may have kept what was still there (the node's identity
        // is erased after its configuration).
        tablesChanged();
    }
    // Comes after the table locks are released, so the validator is not called while one of them
    // is held.
    nodeValidator->clearValidMaps(addrID);
}

}  // namespace tavorin
