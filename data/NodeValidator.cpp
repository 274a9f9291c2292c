/*
 * Polls all nodes of a link for their configuration, then asks each answering node for the kinds
 * and capabilities it has not delivered. Init sends the first request and arms the broadcast wait;
 * ReceivedConfig marks what came, ends the polling and runs the two check methods, which request
 * the rest and arm waits whose timeouts lead back into them. The maps and the broadcast state are
 * shared under mapsMutex. As that lock is released for writing, the check methods look their
 * entries up again afterwards.
 */
#include "data/NodeValidator.h"

#include <algorithm>
#include <random>

#include "data/config/GPSConfiguration.h"
#include "data/config/GenericSensorConfig.h"
#include "data/config/OtherAxisConfig.h"
#include "dll/DebugLog.h"
#include "io/AsyncThread.h"
#include "io/QDPConnection.h"

namespace tavorin {
namespace {

// The loops cast 0 to 22 to ConfigType, so a kind numbered 23 or higher would be neither requested
// nor marked as received by them.
constexpr unsigned kKinds = 23;
constexpr double kFirstWaitMs = 500.0;
constexpr std::chrono::milliseconds kBroadcastWait{500};
// Init's request counts as 1. Timeouts at counts 1, 2, 3 and 4 each send another, and the one at 5
// ends the polling: five requests, about 2.5 seconds in all.
constexpr std::uint32_t kLastBroadcast = 4;
constexpr std::uint8_t kGnssSensor = 2;
constexpr std::uint32_t kUnknownGnssType = 255;
constexpr double kUnknownGnssWaitMs = 4000.0;
constexpr double kClearWaitMs = 166.0;
const wchar_t* const kCancelled = L"Operation canceled";

TavorinConfig requestOf(const std::vector<ConfigType>& kinds, AxisConfigDescriptorType descriptorType,
                        int sensorId = -1)
{
    TavorinConfig request;
    for (const ConfigType kind : kinds) {
        request.AddConfig(kind, sensorId, descriptorType);
    }
    request.SetIsRequest(true);
    return request;
}

TavorinConfig allKindsRequest()
{
    std::vector<ConfigType> kinds;
    for (unsigned kind = 0; kind < kKinds; ++kind) {
        kinds.push_back(static_cast<ConfigType>(kind));
    }
    return requestOf(kinds, AXIS_CONFIGURATION);
}

// GNSS settings whose receiver type the node does not know yet.
bool reportsUnknownGnss(const TavorinConfig& config)
{
    const auto record = std::dynamic_pointer_cast<GenericSensorConfig>(config.GetConfig(CONFIG_OTHER_AXIS));
    if (!record) {
        return false;
    }
    for (const auto& descriptor : record->descriptors) {
        const auto* other = dynamic_cast<const OtherAxisConfig*>(descriptor.get());
        // The first descriptor that matches decides; later ones are not looked at. One without GPS
        // settings counts as known.
        if (other != nullptr && other->GetSensorID() == kGnssSensor &&
            other->GetDescriptorType() == AXIS_CONFIGURATION) {
            const auto* gnss = dynamic_cast<const GPSConfiguration*>(other->specificSensorSettings.get());
            return gnss != nullptr && gnss->gpsType == kUnknownGnssType;
        }
    }
    return false;
}

}  // namespace

ValidTimer::ValidTimer(std::shared_ptr<TimerQueue> queue) : queue(std::move(queue)) {}

ValidTimer::~ValidTimer() { Cancel(); }

// Each wait gets a flag of its own, so cancelling an earlier wait cannot mark a later one. The
// queued function holds the flag and the handler but not this timer, so it may run after the timer
// is gone. There is no lock here: the validator calls Arm and Cancel under mapsMutex.
void ValidTimer::Arm(std::chrono::milliseconds wait, Handler handler)
{
    Cancel();
    auto token = std::make_shared<std::atomic<bool>>(false);
    cancelled = token;
    id = queue->Schedule(wait, [token, handler = std::move(handler)] { handler(token->load()); });
}

void ValidTimer::Cancel()
{
    if (cancelled) {
        // Set before the queue is asked: a handler the queue has already let go then still reads
        // true. In the other order it could start in between and take the wait for expired.
        cancelled->store(true);
        queue->Cancel(id);
        cancelled.reset();
    }
}

NodeValidator::NodeValidator(const std::wstring& portName)
    : portName(portName), clock([] { return std::chrono::system_clock::now(); })
{
    // Shared because a std::function copies what it holds: copies of the source then draw from one
    // sequence instead of repeating each other's.
    auto engine = std::make_shared<std::mt19937>(std::random_device{}());
    random = [engine] { return std::uniform_real_distribution<double>(0.0, 1.0)(*engine); };
}

NodeValidator::~NodeValidator() = default;

void NodeValidator::setTimerQueue(std::shared_ptr<TimerQueue> queue)
{
    std::lock_guard<std::mutex> lock(mapsMutex);
    // A timer keeps the queue it was made with, so a change reaches only requests that have no
    // timer yet.
    timerQueue = std::move(queue);
}

void NodeValidator::setRandom(Random source)
{
    std::lock_guard<std::mutex> lock(sourceMutex);
    random = std::move(source);
}

void NodeValidator::setClock(SystemClock source)
{
    std::lock_guard<std::mutex> lock(sourceMutex);
    clock = std::move(source);
}

// ---- Common rules ----

double NodeValidator::rnd01()
{
    // Held through the call, since drawing a number changes the engine's state and the engine does
    // no locking.
    std::lock_guard<std::mutex> lock(sourceMutex);
    return random();
}

// The first wait is 500 ms times a factor from 1 to 2; later ones multiply the previous wait the
// same way. With 0.5 drawn each time the waits are 750, 1125 and 1687.5 ms. Must run before
// retryCount is raised for the request, as a count of 0 selects the first wait.
void NodeValidator::computeTimeout(ValidInfo& info)
{
    info.timeout = (1.0 + rnd01()) * (info.retryCount == 0 ? kFirstWaitMs : info.timeout);
}

void NodeValidator::arm(ValidInfo& info, double waitMs, Handler handler)
{
    if (!timerQueue) {
        timerQueue = std::make_shared<AsioTimerQueue>(AsyncThread::GetIOContext(ContextType::Serial));
    }
    // An existing timer is used again; its Arm cancels the wait in progress, so a request has one
    // wait at a time.
    if (!info.timer) {
        info.timer = std::make_shared<ValidTimer>(timerQueue);
    }
    const auto wait = std::chrono::milliseconds(static_cast<long long>(waitMs));
    // The validator owns the timer, so a strong pointer here would keep it alive until the wait
    // ended. The lock below holds it for the length of the handler; once it is gone the handler
    // does nothing.
    info.timer->Arm(wait, [self = weak_from_this(), handler = std::move(handler)](bool cancelled) {
        if (const auto validator = self.lock()) {
            handler(*validator, cancelled);
        }
    });
}

void NodeValidator::setValid(ValidInfo& info)
{
    info.valid = true;
    info.pending = false;
    // A later request for the same entry starts again with the full number of tries and the short
    // first wait.
    info.retryCount = 0;
    if (info.timer) {
        info.timer->Cancel();
        info.timer.reset();
    }
}

// Clears pending so that the check methods may send again, and tells whether a try is left. Tries
// are counted when sent: with the limit of 3, the timeouts after the first and second request
// return true and the one after the third false.
bool NodeValidator::validTimeout(ValidInfo& info)
{
    info.pending = false;
    return info.retryCount < info.retryLimit;
}

std::wstring NodeValidator::quotedPortName() const { return L"\"" + getPortName() + L"\""; }

// Init sets pending before its first write but arms the timer after it, so in between this is
// still false.
bool NodeValidator::broadcastRunning() const { return broadcastInfo.timer && broadcastInfo.pending; }

// Hands the held configurations out instead of writing them, because the caller has mapsMutex
// locked; it writes them once the lock is released.
NodeValidator::HeldConfigs NodeValidator::finishBroadcast()
{
    broadcastInfo.pending = false;
    if (broadcastInfo.timer) {
        broadcastInfo.timer->Cancel();
        broadcastInfo.timer.reset();
    }
    return std::exchange(heldConfigs, {});
}

std::shared_ptr<QDPConnection> NodeValidator::boundLink() const
{
    std::lock_guard<std::mutex> lock(connectionMutex);
    return connection;
}

bool NodeValidator::writeConfigs(unsigned node, const std::vector<TavorinConfig>& configs)
{
    // Taken once for the whole batch: a Stop during the loop does not take the link away from the
    // remaining writes.
    const auto link = boundLink();
    for (const TavorinConfig& config : configs) {
        if (!link || !link->WriteConfig(config, node)) {
            TAVORIN_LOG(0, L"Failed writing configuration to serial port=" << quotedPortName());
            return false;
        }
    }
    return true;
}

void NodeValidator::writeHeld(const HeldConfigs& held)
{
    for (const auto& entry : held) {
        // One call per entry, so a failed write does not keep the later configurations from being
        // tried.
        writeConfigs(entry.first, {entry.second});
    }
}

// ---- Lifecycle ----

void NodeValidator::Init(const std::shared_ptr<QDPConnection>& link)
{
    {
        std::lock_guard<std::mutex> lock(connectionMutex);
        // The user's stop marks the link before its Stop takes this lock: a
        // connect attempt that ends after the stop must not bind the link
        // again, which would hold it (and its port) for good.
        if (link && link->IsStoppedByUser()) {
            TAVORIN_LOG(1, L"NodeValidator: " << link->GetName() << L" was stopped, not initialized");
            return;
        }
        // A null link is stored too. It unbinds the previous one, and isOk is false from then on.
        connection = link;
    }
    if (!link) {
        TAVORIN_LOG(0, L"NodeValidator initialized with invalid connection port=" << quotedPortName());
        return;
    }
    {
        std::lock_guard<std::mutex> nameLock(nameMutex);
        portName = link->GetName();
    }
    {
        // A reconnect starts over as a fresh open does: the nodes may have
        // changed meanwhile, and waits cut short by the stop are not
        // pending. A node paused for its update stays paused.
        std::lock_guard<std::mutex> mapsLock(mapsMutex);
        stopped = false;
        // Replacing the state and clearing the maps below drops the old timers, which cancels
        // their waits; a handler already on its way sees itself cancelled.
        broadcastInfo = ValidInfo{};
        broadcastInfo.retryCount = 1;
        // Set before the write, so that an answer arriving within it finds the polling open and
        // can end it; the test after the write then arms nothing.
        broadcastInfo.pending = true;
        configInfos.clear();
        capabilityInfos.clear();
        nodeInfos.clear();
        rearmCommands();
    }
    // Written without the validator's locks: a writer that answers at once
    // brings the answer back into this validator on the same thread.
    if (!link->WriteConfig(allKindsRequest(), kAllNodes)) {
        TAVORIN_LOG(0, L"Failed writing configuration to connection=" << quotedPortName());
    }
    std::lock_guard<std::mutex> mapsLock(mapsMutex);
    if (stopped || !broadcastInfo.pending) {
        return;  // stopped meanwhile, or a node answered the first request already
    }
    TAVORIN_LOG(0, L"start BroadcastTimer=" << kBroadcastWait.count() << L" on " << quotedPortName());
    // Reached after a failed write as well: the timeout repeats the request.
    arm(broadcastInfo, static_cast<double>(kBroadcastWait.count()),
        [](NodeValidator& validator, bool cancelled) { validator.broadcastTimeout(cancelled); });
}

void NodeValidator::rearmCommands()
{
    // Logging commands sent before a reconnect are still repeated until answered.
    for (auto& tracked : commandInfos) {
        for (auto& entry : tracked.second) {
            const unsigned node = tracked.first;
            const unsigned type = entry.first;
            // Each command keeps its retry count and waits once more for as long as its last wait.
            // The handler captures the keys, not the entry, which may be erased before it runs.
            arm(entry.second.validInfo, entry.second.validInfo.timeout,
                [node, type](NodeValidator& validator, bool cancelled) {
                    validator.commandResponseTimeout(node, type, cancelled);
                });
        }
    }
}

// Of the waits, only the broadcast's is cancelled. Configuration and capability waits run out, and
// their handlers return at the isOk test. The two locks are taken one after the other, never
// nested.
void NodeValidator::Stop()
{
    {
        std::lock_guard<std::mutex> lock(mapsMutex);
        finishBroadcast();
        stopped = true;
    }
    std::lock_guard<std::mutex> lock(connectionMutex);
    connection.reset();
}

std::wstring NodeValidator::getPortName() const
{
    std::lock_guard<std::mutex> lock(nameMutex);
    return portName;
}

// Call it without mapsMutex, which is not recursive. The answer is a snapshot: a Stop may follow
// at once, and the writing methods then find no link.
bool NodeValidator::isOk(unsigned node) const
{
    if (!boundLink()) {
        return false;
    }
    std::lock_guard<std::mutex> lock(mapsMutex);
    const auto paused = nodeStopped.find(node);
    return !stopped && (paused == nodeStopped.end() || !paused->second);
}

void NodeValidator::startValidating(unsigned node)
{
    if (!isOk(node)) {
        return;
    }
    bool known = false;
    std::vector<NodeValidTypes> missing;
    {
        std::lock_guard<std::mutex> lock(mapsMutex);
        // Looked up with count, which adds no entry. A node that has one is already driven by its
        // answers and timeouts.
        known = configInfos.count(node) != 0;
        const auto& kinds = nodeInfos[node];
        for (unsigned kind = NODE_VALID_VERSION; kind <= NODE_VALID_STATUS; ++kind) {
            if (kinds.count(static_cast<NodeValidTypes>(kind)) == 0) {
                missing.push_back(static_cast<NodeValidTypes>(kind));
            }
        }
    }
    if (!known) {
        // Passing false leaves the polling running. While it runs the check returns before it
        // creates an entry, so the node's next reception tries again.
        checkConfigValidity(node, false);
    }
    for (const NodeValidTypes kind : missing) {
        checkNodeValidity(node, kind);
    }
}

void NodeValidator::stopValidating(unsigned node)
{
    std::lock_guard<std::mutex> lock(mapsMutex);
    // Waits already armed stay armed, and their handlers return at isOk. startValidating does not
    // lift the pause; clearValidMaps does.
    nodeStopped[node] = true;
}

bool NodeValidator::sendConfig(unsigned node, const TavorinConfig& config)
{
    {
        std::lock_guard<std::mutex> lock(mapsMutex);
        if (stopped) {
            return false;
        }
        if (broadcastRunning()) {
            // Written when the polling of all nodes ends, so that it is not lost.
            heldConfigs.emplace_back(node, config);
            TAVORIN_LOG(1, L"Holding configuration for addrID=" << node << L" until the broadcast ends");
            return true;
        }
    }
    const auto link = boundLink();
    return link && link->WriteConfig(config, node);
}

void NodeValidator::clearValidMaps(unsigned node)
{
    std::lock_guard<std::mutex> lock(mapsMutex);
    // Unlike a reconnect, this also drops the tracked commands and the pauses. The broadcast state
    // is untouched, so a polling in progress goes on.
    if (node == kAllNodes) {
        configInfos.clear();
        capabilityInfos.clear();
        nodeInfos.clear();
        commandInfos.clear();
        nodeStopped.clear();
        return;
    }
    configInfos.erase(node);
    capabilityInfos.erase(node);
    nodeInfos.erase(node);
    commandInfos.erase(node);
    nodeStopped.erase(node);
}

// ---- Polling all nodes ----

void NodeValidator::broadcastTimeout(bool cancelled)
{
    if (cancelled) {
        TAVORIN_LOG(0, L"broadcastTimeout: error=" << kCancelled);
        return;
    }
    if (!isOk(kAllNodes)) {
        return;
    }
    HeldConfigs held;
    bool ended = false;
    {
        // The ending is decided under the lock, the held configurations are written after it.
        std::lock_guard<std::mutex> lock(mapsMutex);
        ended = broadcastInfo.valid || broadcastInfo.retryCount > kLastBroadcast;
        if (ended) {
            held = finishBroadcast();
        }
    }
    if (ended) {
        writeHeld(held);
        return;
    }
    writeConfigs(kAllNodes, {allKindsRequest()});
    std::lock_guard<std::mutex> lock(mapsMutex);
    // Checked again because an answer during the write may have ended the polling; arming then
    // would start it anew.
    if (!broadcastRunning()) {
        return;  // a node answered meanwhile
    }
    TAVORIN_LOG(0, L"start BroadcastTimer=" << kBroadcastWait.count() << L" on " << quotedPortName());
    arm(broadcastInfo, static_cast<double>(kBroadcastWait.count()),
        [](NodeValidator& validator, bool wasCancelled) { validator.broadcastTimeout(wasCancelled); });
    broadcastInfo.retryCount += 1;
}

bool NodeValidator::passBroadcast(unsigned node, bool endBroadcast)
{
    if (!isOk(node)) {
        return false;
    }
    HeldConfigs held;
    bool running = false;
    {
        std::lock_guard<std::mutex> lock(mapsMutex);
        // Tests pending rather than broadcastRunning: an answer to Init's first request can come
        // before the timer exists and must end the polling all the same.
        if (endBroadcast && broadcastInfo.pending) {
            broadcastInfo.valid = true;
            held = finishBroadcast();
        }
        running = broadcastRunning();
    }
    // Written before returning, so held configurations go out ahead of the requests the caller
    // sends next.
    writeHeld(held);
    return !running;
}

// ---- Configurations ----

void NodeValidator::checkConfigValidity(unsigned node, bool endBroadcast)
{
    if (!passBroadcast(node, endBroadcast)) {
        return;
    }
    std::vector<ConfigType> missing;
    {
        std::lock_guard<std::mutex> lock(mapsMutex);
        ConfigInfo& info = configInfos[node];
        // A pending request is not doubled, and a node given up on is not asked again until an
        // answer or clearSensorConfig sets the count back to 0.
        if (info.validInfo.pending || info.validInfo.retryCount >= info.validInfo.retryLimit) {
            return;
        }
        for (unsigned kind = 0; kind < kKinds; ++kind) {
            if (!info.receivedKinds[static_cast<ConfigType>(kind)]) {
                missing.push_back(static_cast<ConfigType>(kind));
            }
        }
        computeTimeout(info.validInfo);
    }
    if (missing.empty()) {
        return;
    }
    // A request that did not go out waits as one the node did not answer,
    // and is asked again.
    const bool written = writeConfigs(node, {requestOf(missing, AXIS_CONFIGURATION)});
    std::lock_guard<std::mutex> lock(mapsMutex);
    const auto found = configInfos.find(node);
    if (found == configInfos.end()) {
        return;  // forgotten meanwhile
    }
    ValidInfo& info = found->second.validInfo;
    // An answer taken in during the write has marked its kinds already, so the timeout asks only
    // for those still missing, or for nothing.
    info.retryCount += 1;
    info.pending = true;
    if (written) {
        TAVORIN_LOG(1, L"Config request sent for addrID=" << node);
    }
    arm(info, info.timeout,
        [node](NodeValidator& validator, bool cancelled) { validator.configValidTimeout(node, cancelled); });
}

void NodeValidator::configValidTimeout(unsigned node, bool cancelled)
{
    if (cancelled) {
        TAVORIN_LOG(1, L"timeout: addrID=" << node << L", error=" << kCancelled);
        return;
    }
    if (!isOk(node)) {
        return;
    }
    bool retry = false;
    {
        std::lock_guard<std::mutex> lock(mapsMutex);
        // All nodes get an entry of their own here; a node forgotten while
        // its wait ran out stays forgotten.
        if (node != kAllNodes && configInfos.count(node) == 0) {
            return;
        }
        retry = validTimeout(configInfos[node].validInfo);
        if (!retry) {
            TAVORIN_LOG(0, L"addrID=" << node << L" retries exceeded");
            // Marking everything as received matters once the count is reset: after
            // clearSensorConfig, only the cleared kind is then requested from this node, not all
            // 23.
            auto& received = configInfos[node].receivedKinds;
            for (unsigned kind = 0; kind < kKinds; ++kind) {
                received[static_cast<ConfigType>(kind)] = true;
            }
        }
    }
    if (retry) {
        checkConfigValidity(node, false);
    }
}

void NodeValidator::updateConfigValidInfo(unsigned node, ConfigType kind)
{
    TAVORIN_LOG(1, L"Updating " << TavorinConfig::GetName(kind) << L", addrID=" << node);
    std::lock_guard<std::mutex> lock(mapsMutex);
    ConfigInfo& info = configInfos[node];
    // Ends the wait even if other kinds are still missing; ReceivedConfig runs checkConfigValidity
    // afterwards, which asks for those with a fresh count.
    setValid(info.validInfo);
    info.receivedKinds[kind] = true;
}

void NodeValidator::ReceivedConfig(unsigned node, const std::shared_ptr<TavorinConfig>& config)
{
    if (!config) {
        return;
    }
    // Decided for the whole message: with an unknown receiver type none of its kinds is marked, so
    // they stay missing and are asked for again.
    const bool unknownGnss = reportsUnknownGnss(*config);
    for (unsigned value = 0; value < kKinds; ++value) {
        const auto kind = static_cast<ConfigType>(value);
        if (!config->HasConfig(kind, -1, AXIS_CONFIGURATION)) {
            continue;
        }
        if (!unknownGnss) {
            updateConfigValidInfo(node, kind);
            continue;
        }
        // The receiver is still starting: ask again later.
        std::lock_guard<std::mutex> lock(mapsMutex);
        ValidInfo& info = configInfos[node].validInfo;
        // Raises the base of the next wait; the one in progress is unchanged. When it runs out,
        // the second request waits 4000 to 8000 ms, 6000 for a draw of 0.5. Doing it only at count
        // 1 keeps repeated answers from resetting the growth.
        if (info.retryCount == 1) {
            info.timeout = kUnknownGnssWaitMs;
        }
    }
    for (const auto& pair : AxisConfig::GetConfigsWithCapabilities()) {
        // Before the capability test, since a message may carry both: the update below marks only
        // entries that exist, and this call creates them.
        if (config->HasConfig(pair.first, pair.second, AXIS_CONFIGURATION)) {
            enableCapabilityValidInfo(node, pair.first, pair.second);
        }
        if (config->HasConfig(pair.first, pair.second, AXIS_CAPABILITY)) {
            updateCapabilityValidInfo(node, pair.first, pair.second);
        }
    }
    // An answer with configuration ends the polling, so the requests to this node can go out now.
    checkConfigValidity(node, true);
    checkCapabilityValidity(node, true);
}

void NodeValidator::clearSensorConfig(unsigned node, ConfigType kind, unsigned long delayMs)
{
    std::lock_guard<std::mutex> lock(mapsMutex);
    for (auto& entry : configInfos) {
        if (node != kAllNodes && entry.first != node) {
            continue;
        }
        entry.second.receivedKinds[kind] = false;
        ValidInfo& info = entry.second.validInfo;
        // Gives the entry its full tries back, even one given up on. The new wait replaces the
        // current one: a draw of 0.5 and a delayMs of 1000 make 249 + 1000 = 1249 ms.
        info.retryCount = 0;
        arm(info, (1.0 + rnd01()) * kClearWaitMs + static_cast<double>(delayMs),
            [node](NodeValidator& validator, bool cancelled) { validator.configValidTimeout(node, cancelled); });
        TAVORIN_LOG(0, L"Clearing " << TavorinConfig::GetName(kind) << L", addrID=" << node);
    }
}

// ---- Capabilities ----

void NodeValidator::enableCapabilityValidInfo(unsigned node, ConfigType kind, std::uint8_t sensorId)
{
    std::lock_guard<std::mutex> lock(mapsMutex);
    auto& capabilities = capabilityInfos[node];
    // Keeps one entry per kind and sensor, so a repeated configuration does not reset a capability
    // already requested or received.
    for (const CapabilityInfo& capability : capabilities) {
        if (capability.configType == kind && capability.sensorId == sensorId) {
            return;
        }
    }
    // The fresh state is neither valid nor pending, so the next checkCapabilityValidity requests
    // it.
    capabilities.push_back(CapabilityInfo{kind, sensorId, ValidInfo{}});
    TAVORIN_LOG(0, L"enabling capability " << TavorinConfig::GetName(kind) << L", addrID=" << node);
}

void NodeValidator::updateCapabilityValidInfo(unsigned node, ConfigType kind, std::uint8_t sensorId)
{
    TAVORIN_LOG(1, L"Updating " << TavorinConfig::GetName(kind) << L", addrID=" << node);
    std::lock_guard<std::mutex> lock(mapsMutex);
    for (CapabilityInfo& capability : capabilityInfos[node]) {
        if (capability.configType == kind && capability.sensorId == sensorId) {
            setValid(capability.validInfo);
        }
    }
}

// Works like checkConfigValidity, but each capability has a request, a retry count and a wait of
// its own.
void NodeValidator::checkCapabilityValidity(unsigned node, bool endBroadcast)
{
    if (!passBroadcast(node, endBroadcast)) {
        return;
    }
    std::vector<std::pair<ConfigType, std::uint8_t>> requested;
    std::vector<TavorinConfig> requests;
    {
        std::lock_guard<std::mutex> lock(mapsMutex);
        for (CapabilityInfo& capability : capabilityInfos[node]) {
            ValidInfo& info = capability.validInfo;
            if (!info.valid && !info.pending && info.retryCount < info.retryLimit) {
                computeTimeout(info);
                // Remembered by value, as entries may be added or erased while the lock is
                // released for the write.
                requested.emplace_back(capability.configType, capability.sensorId);
                requests.push_back(requestOf({capability.configType}, AXIS_CAPABILITY, capability.sensorId));
            }
        }
    }
    // A failed write is waited for as an unanswered one: all are asked
    // again.
    if (requests.empty()) {
        return;
    }
    const bool written = writeConfigs(node, requests);
    std::lock_guard<std::mutex> lock(mapsMutex);
    const auto found = capabilityInfos.find(node);
    if (found == capabilityInfos.end()) {
        return;  // forgotten meanwhile
    }
    for (CapabilityInfo& capability : found->second) {
        const std::pair<ConfigType, std::uint8_t> pair{capability.configType, capability.sensorId};
        // An entry added during the write was not asked for and must not be counted as a try.
        if (std::find(requested.begin(), requested.end(), pair) == requested.end()) {
            continue;
        }
        ValidInfo& info = capability.validInfo;
        info.retryCount += 1;
        info.pending = true;
        if (written) {
            TAVORIN_LOG(1, L"Config request sent for config=" << TavorinConfig::GetName(pair.first)
                                                              << L" addrID=" << node);
        }
        // An entry answered during the write is armed as well; its timeout finds it valid and
        // sends nothing for it.
        arm(info, info.timeout, [node, pair](NodeValidator& validator, bool cancelled) {
            validator.capabilityValidTimeout(node, pair.first, pair.second, cancelled);
        });
    }
}

void NodeValidator::capabilityValidTimeout(unsigned node, ConfigType kind, std::uint8_t sensorId, bool cancelled)
{
    if (cancelled) {
        TAVORIN_LOG(0, TavorinConfig::GetName(kind) << L" timeout: addrID=" << node << L", error=" << kCancelled);
        return;
    }
    if (!isOk(node)) {
        return;
    }
    bool known = false;
    bool retry = false;
    {
        std::lock_guard<std::mutex> lock(mapsMutex);
        for (CapabilityInfo& capability : capabilityInfos[node]) {
            if (capability.configType == kind && capability.sensorId == sensorId) {
                known = true;
                retry = validTimeout(capability.validInfo);
            }
        }
    }
    // Keeps a forgotten node apart from one given up on, which is logged below.
    if (!known) {
        return;
    }
    if (retry) {
        // Requests every capability of the node that is due, not just the one that timed out. One
        // given up on stays at its limit and is passed over there.
        checkCapabilityValidity(node, false);
    } else {
        TAVORIN_LOG(2, L"addrID=" << node << L" " << TavorinConfig::GetName(kind) << L" retries exceeded");
    }
}

}  // namespace tavorin
