// The node state kinds (version, serial number, clock, logging state, flash
// status, status) and the logging commands repeated until answered.
#include <cstdlib>

#include "data/NodeValidator.h"
#include "data/command/FlashCommands.h"
#include "data/command/LoggingCommands.h"
#include "data/command/ServiceCommands.h"
#include "dll/DebugLog.h"
#include "io/QDPConnection.h"

namespace tavorin {
namespace {

// Replaces the entry's own retry limit for version and serial number requests. The retry counts 0
// to 14 pass the check in checkNodeValidity, so a silent node is asked fifteen times.
constexpr std::uint32_t kIdentityRetryLimit = 15;
constexpr double kIdentityMaxWaitMs = 5000.0;
// From the fourth request on a copy goes in the old protocol version too.
constexpr std::uint32_t kBothVersionsAfter = 2;
// A difference of exactly 30 seconds is still accepted; at 31 the clock is set again.
constexpr std::int64_t kClockToleranceSeconds = 30;
constexpr unsigned kLoggingGroup = 3;
constexpr unsigned kFlashGroup = 2;
constexpr unsigned kServiceGroup = 1;
// These two types serve both ways: writeNodeRequest sends them and ReceivedServiceResponse matches
// the answers against them.
constexpr unsigned char kVersionType = 3;
constexpr unsigned char kSerialType = 2;

// The two kinds that go out as a ServiceRequest instead of a command, with their own retry limit
// and a capped wait.
bool isIdentity(NodeValidTypes kind) { return kind == NODE_VALID_VERSION || kind == NODE_VALID_SERIAL; }

bool isTracked(const TavorinCommands& command)
{
    const unsigned type = command.GetType();
    return command.GetGroup() == kLoggingGroup &&
           (type == LoggingStart || type == LoggingStop || type == LoggingOpen || type == LoggingClose);
}

// The tracked command that undoes this one (start and stop, open and
// close); 0 for none.
unsigned oppositeOf(unsigned type)
{
    // sendCommand hands only the four tracked types to trackCommand, so the default branch matters
    // just for other callers.
    switch (type) {
    case LoggingStart:
        return LoggingStop;
    case LoggingStop:
        return LoggingStart;
    case LoggingOpen:
        return LoggingClose;
    case LoggingClose:
        return LoggingOpen;
    default:
        return 0;
    }
}

// Null when the envelope holds another class than its type number suggests; callers must test the
// result before reading it.
template <class Command>
std::shared_ptr<Command> commandOf(const TavorinCommands& envelope)
{
    return std::dynamic_pointer_cast<Command>(envelope.GetCommand());
}

}  // namespace

// Asks the node for one kind unless that is already valid, pending or out of retries, then arms a
// timer that comes back through nodeValidTimeout. The lock is taken twice, with the write between,
// so mapsMutex is never held while the link is writing.
void NodeValidator::checkNodeValidity(unsigned node, NodeValidTypes kind)
{
    if (!isOk(node)) {
        return;
    }
    std::uint32_t retryCount = 0;
    {
        std::lock_guard<std::mutex> lock(mapsMutex);
        auto& kinds = nodeInfos[node];
        const auto found = kinds.find(kind);
        // A missing entry means that followUp has not yet asked for a read-back. Marking the kind
        // valid also creates the entry, and from then on this branch is skipped.
        if (found == kinds.end() && kind == NODE_VALID_GET_CLOCK) {
            // The clock is read back only after it was set.
            setValid(kinds[kind]);
            return;
        }
        ValidInfo& info = kinds[kind];
        if (info.valid || info.pending || info.retryCount >= info.retryLimit) {
            return;
        }
        // The check above still used the limit the entry was created with; the new one counts from
        // the second request on.
        if (info.retryCount == 0 && isIdentity(kind)) {
            info.retryLimit = kIdentityRetryLimit;
        }
        computeTimeout(info);
        // Only repeats are capped: a computed wait of 8000 ms becomes 5000 ms, but the first wait
        // stays as computed.
        if (info.retryCount > 0 && isIdentity(kind) && info.timeout > kIdentityMaxWaitMs) {
            info.timeout = kIdentityMaxWaitMs;
        }
        // Copied out because info must not be read once the lock is released.
        retryCount = info.retryCount;
    }
    // A request that did not go out waits as one the node did not answer,
    // and is asked again.
    writeNodeRequest(node, kind, retryCount);
    // The entry may have been erased during the write, so it is looked up again instead of reusing
    // the earlier reference.
    std::lock_guard<std::mutex> lock(mapsMutex);
    const auto kinds = nodeInfos.find(node);
    if (kinds == nodeInfos.end() || kinds->second.count(kind) == 0) {
        return;  // forgotten meanwhile
    }
    ValidInfo& info = kinds->second[kind];
    // Raised only after the write, so writeNodeRequest sees 0 for the first request, 1 for the
    // second and so on.
    info.retryCount += 1;
    info.pending = true;
    // The callback captures the node and the kind, not info, and looks the entry up when it fires;
    // it can therefore outlive the entry.
    arm(info, info.timeout,
        [node, kind](NodeValidator& validator, bool cancelled) { validator.nodeValidTimeout(node, kind, cancelled); });
}

// Identity requests are written inside their case and return; the other kinds only build a
// command, which the shared write at the end sends. Failures are logged and not reported, since
// the caller arms its timer either way.
void NodeValidator::writeNodeRequest(unsigned node, NodeValidTypes kind, std::uint32_t retryCount)
{
    std::shared_ptr<TavorinCommand> command;
    switch (kind) {
    case NODE_VALID_VERSION:
    case NODE_VALID_SERIAL: {
        const unsigned char type = kind == NODE_VALID_VERSION ? kVersionType : kSerialType;
        const auto link = boundLink();
        bool written =
            link && link->WriteServiceRequest(ServiceRequest(SERVICE_DEVICE, type, SERVICE_VERSION_1, {}), node);
        // A retry count of 3, the fourth request, is the first to send both versions. The old one
        // is skipped when the new one could not be written.
        if (written && retryCount > kBothVersionsAfter) {
            written = link->WriteServiceRequest(ServiceRequest(SERVICE_DEVICE, type, SERVICE_VERSION_0, {}), node);
        }
        if (!written) {
            TAVORIN_LOG(0, L"Failed writing ServiceRequest to serial port=" << quotedPortName());
        }
        return;
    }
    case NODE_VALID_SET_CLOCK: {
        auto set = std::make_shared<ServiceSetRTCRequest>();
        SystemClock now;
        {
            // The clock function is copied under its lock but called outside it, so the lock is
            // held only for the copy.
            std::lock_guard<std::mutex> lock(sourceMutex);
            now = clock;
        }
        // Read anew for each request, so a repeat ten seconds later carries a time ten seconds
        // later.
        set->timestamp = static_cast<std::uint32_t>(
            std::chrono::duration_cast<std::chrono::seconds>(now().time_since_epoch()).count());
        command = set;
        break;
    }
    case NODE_VALID_GET_CLOCK:
        command = std::make_shared<ServiceGetRTCRequest>();
        break;
    case NODE_VALID_LOGGING_STATE:
        command = std::make_shared<LoggingStateRequest>();
        break;
    case NODE_VALID_FLASH_STATUS:
        command = std::make_shared<FlashStatusRequest>();
        break;
    case NODE_VALID_STATUS:
        // The caller counts this silent round too, so the first real request goes out at count 1.
        if (retryCount == 0) {
            return;  // the first wait is silent: the node may report by itself
        }
        command = std::make_shared<ServiceStatusRequest>(ServiceStatus);
        break;
    default:
        TAVORIN_LOG(0, L"Unknown type: " << static_cast<unsigned>(kind));
        return;
    }
    const auto link = boundLink();
    if (!link || !link->WriteCommand(TavorinCommands(command), node)) {
        TAVORIN_LOG(0, L"Failed writing command to serial port=" << quotedPortName());
    }
}

// Runs when the wait for an answer ends. checkNodeValidity locks mapsMutex itself and the mutex is
// not recursive, so the decision is taken inside the block and the new request is made after it.
void NodeValidator::nodeValidTimeout(unsigned node, NodeValidTypes kind, bool cancelled)
{
    if (cancelled) {
        TAVORIN_LOG(1, L"addrID=" << node << L", error=Operation canceled");
        return;
    }
    if (!isOk(node)) {
        return;
    }
    bool retry = false;
    {
        std::lock_guard<std::mutex> lock(mapsMutex);
        const auto kinds = nodeInfos.find(node);
        // Tested with count because operator[] would bring back an entry that was forgotten while
        // the timer ran.
        if (kinds == nodeInfos.end() || kinds->second.count(kind) == 0) {
            return;
        }
        retry = validTimeout(kinds->second[kind]);
    }
    if (retry) {
        checkNodeValidity(node, kind);
    } else {
        TAVORIN_LOG(0, L"addrID=" << node << L" retries exceeded");
    }
}

// Creates the entry if the node was never asked, so a report that comes by itself counts as an
// answer.
void NodeValidator::updateNodeValidInfo(unsigned node, NodeValidTypes kind)
{
    std::lock_guard<std::mutex> lock(mapsMutex);
    setValid(nodeInfos[node][kind]);
}

// Opens a kind again without asking at once: the request goes out when the timer fires and
// nodeValidTimeout calls checkNodeValidity. The retry count starts over, and the wait is the one
// the entry already holds.
void NodeValidator::followUp(unsigned node, NodeValidTypes kind)
{
    std::lock_guard<std::mutex> lock(mapsMutex);
    ValidInfo& info = nodeInfos[node][kind];
    info.valid = false;
    info.retryCount = 0;
    arm(info, info.timeout,
        [node, kind](NodeValidator& validator, bool cancelled) { validator.nodeValidTimeout(node, kind, cancelled); });
}

void NodeValidator::ReceivedServiceResponse(unsigned node, const std::shared_ptr<ServiceResponse>& response)
{
    if (!response || response->GetGroup() != SERVICE_DEVICE) {
        return;
    }
    const unsigned type = response->GetType();
    if (type != kVersionType && type != kSerialType) {
        return;
    }
    const NodeValidTypes kind = type == kVersionType ? NODE_VALID_VERSION : NODE_VALID_SERIAL;
    updateNodeValidInfo(node, kind);
    checkNodeValidity(node, kind);
}

// Sorts answers by group and type and closes the matching request. The clock kinds form a cycle: a
// set is followed by a read-back, and a read-back that is too far off leads to another set.
void NodeValidator::ReceivedCommand(unsigned node, const std::shared_ptr<TavorinCommands>& envelope)
{
    if (!envelope || !envelope->GetIsResponse() || !envelope->GetCommand()) {
        return;
    }
    const unsigned group = envelope->GetGroup();
    const unsigned type = envelope->GetType();
    if (group == kFlashGroup && type == FlashStatus) {
        updateNodeValidInfo(node, NODE_VALID_FLASH_STATUS);
    } else if (group == kLoggingGroup && isTracked(*envelope)) {
        updateCommandResponseInfo(node, type);
    } else if (group == kLoggingGroup && type == LoggingState) {
        updateNodeValidInfo(node, NODE_VALID_LOGGING_STATE);
    } else if (group == kServiceGroup && type == ServiceSetRTC) {
        const auto answer = commandOf<ServiceSetRTCResponse>(*envelope);
        // A refused set is not marked valid, but the read-back is scheduled in both cases and
        // compares the clocks.
        if (answer && answer->result) {
            updateNodeValidInfo(node, NODE_VALID_SET_CLOCK);
        }
        followUp(node, NODE_VALID_GET_CLOCK);
    } else if (group == kServiceGroup && type == ServiceGetRTC) {
        updateNodeValidInfo(node, NODE_VALID_GET_CLOCK);
        const auto answer = commandOf<ServiceGetRTCResponse>(*envelope);
        SystemClock now;
        {
            std::lock_guard<std::mutex> lock(sourceMutex);
            now = clock;
        }
        const std::int64_t computer =
            std::chrono::duration_cast<std::chrono::seconds>(now().time_since_epoch()).count();
        // Widened before subtracting, so a node clock that is behind gives a negative difference
        // instead of wrapping. With the computer at 1000, node times from 970 to 1030 pass.
        if (answer && std::llabs(static_cast<std::int64_t>(answer->timestamp) - computer) > kClockToleranceSeconds) {
            followUp(node, NODE_VALID_SET_CLOCK);
        }
    } else if (group == kServiceGroup && (type == ServiceStatus || type == ServiceStatusV2)) {
        const auto answer = commandOf<ServiceStatusResponse>(*envelope);
        // An invalid answer leaves the kind as it was, so the request stays open.
        if (answer && answer->IsValid()) {
            updateNodeValidInfo(node, NODE_VALID_STATUS);
        } else {
            TAVORIN_LOG(-1, L"invalid ServiceStatusResponse addrID=" << node << L", resp="
                                                                     << envelope->GetCommand()->ToString());
        }
    }
}

// Used for first sends and, through commandResponseTimeout, for repeats. False means that there
// was no link or the write failed.
bool NodeValidator::sendCommand(unsigned node, const TavorinCommands& command)
{
    const auto link = boundLink();
    if (!link) {
        return false;
    }
    // Tracked before it goes out: the link's receiving side can hand over
    // the answer before the write returns, and an answer that finds nothing
    // tracked would leave the command to be repeated after it was done.
    const unsigned type = command.GetType();
    // A command whose retries are used up is still written once more below, only no longer
    // tracked.
    const bool tracked = isTracked(command) && trackCommand(node, command);
    if (link->WriteCommand(command, node)) {
        return true;
    }
    // The caller learns of the failure, so the entry is removed and the timer finds nothing to
    // repeat.
    if (tracked) {
        updateCommandResponseInfo(node, type);
    }
    return false;
}

// Records the command, counts this send and arms the repeat timer; false when the retries are used
// up.
bool NodeValidator::trackCommand(unsigned node, const TavorinCommands& command)
{
    const unsigned type = command.GetType();
    std::lock_guard<std::mutex> lock(mapsMutex);
    auto& tracked = commandInfos[node];
    CommandInfo& info = tracked[type];
    // With a limit of 3, counts 0, 1 and 2 are tracked; the fourth send gets here and goes out
    // untracked.
    if (info.validInfo.retryCount >= info.validInfo.retryLimit) {
        // Given up: the node answers none of its logging commands.
        commandInfos.erase(node);
        // Both references point into the entry just erased, so nothing may use them from here on.
        return false;
    }
    // A command sent later than its opposite is the one that counts: the
    // opposite's repetition would undo it (a close repeated after the open
    // that followed it closes the file being read).
    tracked.erase(oppositeOf(type));
    info.validInfo.retryCount += 1;
    info.command = command;
    // In milliseconds: a rnd01 of 0 gives 1500, one of 0.5 gives 1750.
    info.validInfo.timeout = (3.0 + rnd01()) * 500.0;
    arm(info.validInfo, info.validInfo.timeout, [node, type](NodeValidator& validator, bool cancelled) {
        validator.commandResponseTimeout(node, type, cancelled);
    });
    return true;
}

// Repeats a command that is still tracked. It goes through sendCommand, so each repeat is counted
// and arms the next timer.
void NodeValidator::commandResponseTimeout(unsigned node, unsigned type, bool cancelled)
{
    if (cancelled || !isOk(node)) {
        return;
    }
    // A copy, because sendCommand takes mapsMutex again and may erase the entry while the command
    // is still needed.
    TavorinCommands copy;
    {
        std::lock_guard<std::mutex> lock(mapsMutex);
        const auto tracked = commandInfos.find(node);
        if (tracked == commandInfos.end()) {
            return;
        }
        const auto found = tracked->second.find(type);
        // The answer came, or the opposite command replaced this one, so there is nothing to
        // repeat.
        if (found == tracked->second.end()) {
            return;
        }
        copy = found->second.command;
    }
    sendCommand(node, copy);
}

// Forgets the command together with its count, so the next one of this type starts with all its
// retries. A node without open commands loses its entry as well.
void NodeValidator::updateCommandResponseInfo(unsigned node, unsigned type)
{
    std::lock_guard<std::mutex> lock(mapsMutex);
    const auto tracked = commandInfos.find(node);
    if (tracked == commandInfos.end()) {
        return;
    }
    tracked->second.erase(type);
    if (tracked->second.empty()) {
        commandInfos.erase(tracked);
    }
}

}  // namespace tavorin
