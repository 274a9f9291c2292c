// The steps of an update run and the answers that move it on. Every step
// runs under stateMutex; a step that would close, open or clear a link, or
// queue an upload, leaves that for after the lock.
#include <algorithm>

#include "data/FlashAPI.h"
#include "data/NodeValidator.h"
#include "data/TavorinCommands.h"
#include "data/TransformSample.h"
#include "data/command/FlashCommands.h"
#include "data/command/ServiceCommands.h"
#include "dll/DebugLog.h"
#include "dll/TavorinAPI.h"
#include "io/ConnectionHandler.h"
#include "io/RRPHandler.h"
#include "io/headers/RRPHeader.h"

namespace tavorin {

namespace {

// Step time-outs in ticks.
constexpr std::uint32_t kVersionTimeout = 100;
constexpr std::uint32_t kStepTimeout = 300;
constexpr std::uint32_t kChunkTimeout = 50;
constexpr std::uint32_t kRetries = 3;
constexpr std::uint32_t kDisconnectDelay = 5;
constexpr std::uint32_t kTicksPerSecond = 5;
// The version request of the device service.
constexpr unsigned char kGetVersion = 3;
// Where the reboot wait stands once the rebooted device answered: about a
// second more.
constexpr std::uint32_t kAnsweredWait = RRPHandler::kRebootAnswerWait - 2 * kTicksPerSecond;

bool startsWith(const std::wstring& text, const wchar_t* prefix) { return text.rfind(prefix, 0) == 0; }

}  // namespace

TargetData& RRPHandler::currentTarget()
{
    if (componentIndex >= components.size()) {
        noTarget = TargetData();
        return noTarget;
    }
    return targets[components[componentIndex]];
}

bool RRPHandler::lastComponent() const { return componentIndex + 1 >= components.size(); }

void RRPHandler::arm(std::uint32_t ticks)
{
    const std::lock_guard<std::mutex> lock(timeoutMutex);
    timeoutArmed = true;
    timeoutTicks = ticks;
}

void RRPHandler::disarm()
{
    const std::lock_guard<std::mutex> lock(timeoutMutex);
    timeoutArmed = false;
    timeoutTicks = 0;
}

void RRPHandler::awaitUpload(const std::wstring& remoteName)
{
    const std::lock_guard<std::mutex> lock(timeoutMutex);
    awaitedUpload = remoteName;
}

bool RRPHandler::loaderReboots() { return currentTarget().info.target == 0; }

std::wstring RRPHandler::StepText(std::uint32_t at)
{
    const TargetData& target = currentTarget();
    switch (at) {
    case StateReady:
    case StateAsked: return L"the version request";
    case StateQueued: return L"the wait for its turn on the link";
    case StateResetting: return L"the reset to defaults";
    case StateUploading: return L"the upload of " + target.uploadName;
    case StateLocked: return L"locking the flash";
    case StateTargetSet: return L"selecting component " + target.info.name;
    case StateSending:
        return L"image chunk " + std::to_wstring(target.nextChunk) + L" of " + std::to_wstring(target.chunks.size());
    case StateChecking: return L"the image checksum";
    case StateLoading: return L"starting the loader";
    case StateComponentLoading:
    case StateComponentWait: return L"the update of component " + target.info.name;
    case StateUnlocking: return L"unlocking the flash";
    default: return L"the node's reboot";
    }
}

void RRPHandler::sendRRP(std::uint8_t type, const std::vector<std::uint8_t>& payload)
{
    pendingRequest.emplace(type, payload);
    ConnectionHandler::WriteRRP(
        port, RemoteReprogrammingProtocolHeader(static_cast<ReprogrammingProtocolType>(type), 0), payload, node);
}

void RRPHandler::Validate()
{
    if (state != StateReady) {
        SendProgress(RRPInfo::Refused, L"Validating in progress...", false);
        return;
    }
    SendProgress(RRPInfo::Started, L"Validating...", true);
    stopState = StateValidated;
    if (port.empty() || port == rrpPortName()) {
        // The file alone: no device to ask.
        state = StateAsked;
    }
    NextState();
}

void RRPHandler::Reprogram()
{
    if (state != StateReady) {
        SendProgress(RRPInfo::Refused, L"Reprogramming already in progress!", false);
        return;
    }
    if (resetDefaults && fileName.empty()) {
        state = StateValidated;
        stopState = StateResetting;
    } else {
        SendProgress(RRPInfo::Started, L"Validating and Reprogramming...", true);
        stopState = StateDone;
    }
    // Transfers are refused from the start; those already under way are
    // waited for before the run leaves its queue.
    transferHold = std::make_shared<int>(0);
    afterState([this, weak = std::weak_ptr<const void>(transferHold)] {
        if (const auto hold = weak.lock()) {
            FlashAPI::HoldForFirmware(port, node, hold);
        }
    });
    NextState();
}

void RRPHandler::NextState()
{
    if (state == stopState) {
        state = StateDone;
        StateFinished();
        return;
    }
    switch (state) {
    case StateReady: StateInfo(); break;
    case StateAsked: StateValidate(); break;
    case StateValidated: StateQueue(); break;
    case StateQueued: StateResetDefaults(); break;
    case StateResetting: StateUploadFile(); break;
    case StateUploading: StateUploadFileFinished(); break;
    case StateUploaded: StateLock(); break;
    case StateLocked: StateSetTarget(); break;
    case StateTargetSet: StateData(); break;
    case StateSending: StateCRC(); break;
    case StateChecking: StateLoader(); break;
    case StateLoading: StateDisconnect(); break;
    case StateDisconnecting: StateWait(); break;
    case StateBooting: StateReconnect(); break;
    case StateComponentLoading: StateWaitComponent(); break;
    case StateReconnected: StateWaitReconnect(); break;
    case StateMustUnlock: StateUnlock(); break;
    default: StateFinished(); break;
    }
}

void RRPHandler::StateInfo()
{
    state = StateAsked;
    SendProgress(RRPInfo::Validation, L"Requesting device info...", true);
    arm(kVersionTimeout);
    AskVersion();
}

void RRPHandler::AskVersion()
{
    // Older devices only know the first numbering.
    SendServiceRequest(port, ServiceRequest(SERVICE_DEVICE, kGetVersion, SERVICE_VERSION_1, {}), node);
    SendServiceRequest(port, ServiceRequest(SERVICE_DEVICE, kGetVersion, SERVICE_VERSION_0, {}), node);
}

void RRPHandler::StateQueue() { state = StateQueued; }

void RRPHandler::StateResetDefaults()
{
    state = StateResetting;
    if (!resetDefaults) {
        stepCountdown = 2;
        return;
    }
    arm(kVersionTimeout);
    auto format = std::make_shared<FlashFormatRequest>();
    format->formatConfig = true;
    SendCommand(port, TavorinCommands(format), node);
}

void RRPHandler::StateUploadFile()
{
    state = StateUploading;
    const TargetData& target = currentTarget();
    if (target.uploadName.empty()) {
        stepCountdown = 2;
        return;
    }
    arm(kStepTimeout);
    awaitUpload(target.uploadName);
    // Queued once stateMutex is free: the queue reports "Queued." on this
    // thread to the handler's own listener, which takes handlersMutex.
    afterState([this, name = target.uploadName, data = target.uploadData] {
        if (state == StateUploading && !FlashAPI::FirmwareUploadStart(port, node, name, data)) {
            TAVORIN_LOG(0, L"RRPHandler: upload of " << name << L" not queued, addrID=" << node);
        }
    });
}

void RRPHandler::StateUploadFileFinished()
{
    state = StateUploaded;
    awaitUpload(L"");
    const TargetData& target = currentTarget();
    if (!target.uploadName.empty() && target.loaderPayload.empty()) {
        bool protocolLater = false;
        for (std::size_t at = componentIndex + 1; at < components.size(); ++at) {
            const auto later = targets.find(components[at]);
            if (later != targets.end() && (!later->second.uploadName.empty() || !later->second.loaderPayload.empty())) {
                protocolLater = true;
                break;
            }
        }
        if (!protocolLater) {
            // The device reboots to use the uploaded files.
            SendCommand(port, TavorinCommands(std::make_shared<ServiceRebootRequest>()), node);
            StateDisconnect();
            return;
        }
    }
    if (target.chunks.empty()) {
        StateFinished();
        return;
    }
    stepCountdown = 2;
}

void RRPHandler::StateLock()
{
    if (const auto transformer = ConnectionHandler::getTransformer(port)) {
        if (const auto validator = transformer->getNodeValidator()) {
            validator->stopValidating(node);
        }
    }
    arm(kStepTimeout);
    state = StateLocked;
    unlockAttempts = 0;
    sendRRP(LOCK_FLASH, {});
}

void RRPHandler::StateSetTarget()
{
    arm(kStepTimeout);
    state = StateTargetSet;
    sendRRP(SET_TARGET, {currentTarget().info.target});
}

void RRPHandler::StateData()
{
    const TargetData& target = currentTarget();
    if (target.chunks.empty()) {
        StateLoader();
        return;
    }
    if (target.nextChunk >= target.chunks.size()) {
        // A time-out of the last chunk: nothing is sent past it.
        StateCRC();
        return;
    }
    state = StateSending;
    SendData();
}

void RRPHandler::SendData()
{
    arm(kChunkTimeout);
    TargetData& target = currentTarget();
    if (target.nextChunk >= target.chunks.size()) {
        return;
    }
    std::vector<std::uint8_t>& chunk = target.chunks[target.nextChunk];
    if (target.prefixPending && target.nextChunk == 0) {
        // In place, so that the checksum covers it as sent.
        chunk.insert(chunk.begin(), target.prefix.begin(), target.prefix.end());
        target.prefixPending = false;
        retries = kRetries;
    }
    ++target.nextChunk;
    sendRRP(FIRMWARE_DATA, chunk);
}

void RRPHandler::StateCRC()
{
    arm(kStepTimeout);
    std::uint16_t crc = 0;
    for (const auto& chunk : currentTarget().chunks) {
        for (const std::uint8_t byte : chunk) {
            crc = crc16_update(crc, byte);
        }
    }
    state = StateChecking;
    sendRRP(VERIFY_CRC, {static_cast<std::uint8_t>(crc >> 8), static_cast<std::uint8_t>(crc & 0xFF)});
}

void RRPHandler::StateLoader()
{
    arm(kStepTimeout);
    state = StateLoading;
    if (loaderReboots() && ConnectionHandler::FindConnection(port)) {
        // Kept now: a device on a line of its own may take the link along
        // when its loader reboots it, before its answer has moved the run on.
        savedSettings = ConnectionHandler::GetSettings(port);
    }
    sendRRP(RUN_LOADER, currentTarget().loaderPayload);
}

void RRPHandler::StateDisconnect()
{
    state = loaderReboots() ? StateDisconnecting : StateComponentLoading;
    if (state == StateDisconnecting && ConnectionHandler::FindConnection(port)) {
        // Kept now: a device on a line of its own may leave it while it
        // reboots, and its link then goes before the delay has passed.
        savedSettings = ConnectionHandler::GetSettings(port);
    }
}

void RRPHandler::StateWait()
{
    waitCounter = 0;
    state = StateBooting;
}

void RRPHandler::StateReconnect()
{
    state = StateReconnected;
    // The version answered before the reboot is not the device's any more.
    deviceVersion.reset();
    SendProgress(RRPInfo::Update, L"Waiting for the node...", true);
    // Kept until the run ends: opened again while the device is silent.
    if (!savedSettings.GetName().empty()) {
        linkReplaced = true;
        afterState([reopen = reopenSettings()]() mutable { ConnectionHandler::AddConnection(reopen); });
    } else {
        // Behind a gateway: its link stayed, the node is found anew.
        afterState([this] { ClearNodeIDs(port, {node}, false); });
    }
    stepCountdown = 2;
}

void RRPHandler::StateWaitComponent()
{
    waitCounter = 0;
    state = StateComponentWait;
}

void RRPHandler::StateWaitReconnect()
{
    state = StateReconnectWait;
    if (deviceVersion) {
        // Found anew and answered before the wait began (a link that stayed
        // asks as soon as the node's data come): the wait is as short as
        // after an answer within it.
        waitCounter = kAnsweredWait;
        return;
    }
    waitCounter = 0;
    AskVersion();
}

void RRPHandler::StateUnlock()
{
    // One lost frame must not leave the flash locked: an unanswered UNLOCK
    // goes again after a shorter wait of its own.
    arm(kUnlockTimeout);
    state = StateUnlocking;
    ++unlockAttempts;
    sendRRP(UNLOCK_FLASH, {});
}

void RRPHandler::reopenLink()
{
    // A link still registered retries by itself, without a report for each
    // failed opening.
    if (!linkReplaced || ConnectionHandler::FindConnection(port)) {
        return;
    }
    TAVORIN_LOG(-1, L"addrID=" << node << L", no answer after the reboot yet, opening " << port << L" again");
    afterState([reopen = reopenSettings()]() mutable { ConnectionHandler::AddConnection(reopen); });
}

ConnectionSettings RRPHandler::reopenSettings() const
{
    ConnectionSettings reopen = savedSettings;
    reopen.reconnectFirst = true;
    if (reopen.reconnectInterval == 0 || reopen.reconnectInterval > kReopenSeconds) {
        reopen.reconnectInterval = kReopenSeconds;
    }
    return reopen;
}

void RRPHandler::restoreLink()
{
    if (!linkReplaced) {
        return;
    }
    linkReplaced = false;
    // Whatever the outcome: a link closed meanwhile by its user stays closed.
    afterState([port = port, saved = savedSettings]() mutable {
        if (ConnectionHandler::FindConnection(port)) {
            ConnectionHandler::AddConnection(saved);
        }
    });
}

void RRPHandler::CheckRebooted()
{
    rebootChecked = true;
    const std::uint32_t fileRuns = currentTarget().info.version;
    if (!deviceVersion) {
        SendFailure(RRPInfo::Failure, L"Reprogramming timeout (" + std::to_wstring(StateReconnectWait) +
                                          L"): the node did not answer within " +
                                          std::to_wstring(kRebootAnswerWait / 10) + L" s after its boot time of " +
                                          std::to_wstring(currentTarget().bootTime) + L" s");
        state = StateFailed;
        return;
    }
    // Files uploaded for the device to use need not change its version; a
    // file that gives no version cannot be held against the device's.
    const bool imageLoaded = !currentTarget().chunks.empty();
    const std::uint32_t runs = RunningVersion(*deviceVersion);
    if (imageLoaded && fileRuns != 0 && runs != fileRuns) {
        const bool unchanged = versionBefore && runs == *versionBefore;
        SendFailure(RRPInfo::Failure, L"Reprogramming failed (" + std::to_wstring(StateReconnectWait) +
                                          L"): the node " + (unchanged ? L"still runs " : L"runs ") +
                                          VersionNumberToString(runs) + L" after its reboot, not " +
                                          VersionNumberToString(fileRuns));
        state = StateFailed;
        return;
    }
    SendProgress(RRPInfo::Update, lastComponent() ? L"OK" : L"", true);
}

bool RRPHandler::UnlockAgain()
{
    if (unlockAttempts >= kUnlockAttempts) {
        return false;
    }
    TAVORIN_LOG(-1, L"addrID=" << node << L", UNLOCK_FLASH unanswered, sending it again (attempt "
                               << unlockAttempts + 1 << L" of " << kUnlockAttempts << L")");
    StateUnlock();
    return true;
}

void RRPHandler::StateFinished()
{
    // Before a next component's loader keeps the link's settings again.
    restoreLink();
    if (failAfterUnlock) {
        failAfterUnlock = false;
        state = StateFailed;
    }
    pendingRequest.reset();
    awaitUpload(L"");
    stepCountdown = 0;
    retries = kRetries;
    disconnectDelay = kDisconnectDelay;
    waitCounter = 0;
    ++componentIndex;
    if (componentIndex < components.size() && state != StateFailed) {
        state = StateValidated;
        NextState();
        return;
    }
    if (stopState == StateDone) {
        ValidateDevice();
        sendOutcome();
    }
    deviceVersion.reset();
    savedSettings = ConnectionSettings();
    state = StateDone;
    stopState = StateDone;
    targets.clear();
    transferHold.reset();
    disarm();
}

// ---- Answers ----

void RRPHandler::OnServiceResponse(const std::shared_ptr<ServiceResponse>& response)
{
    if (!response) {
        return;
    }
    if (response->GetGroup() == SERVICE_DEVICE && response->GetType() == kGetVersion) {
        if (const auto version = std::dynamic_pointer_cast<ServiceResponseGetVersion>(response)) {
            underState([&] { OnServiceResponseGetVersion(*version); });
        }
    } else if (response->GetGroup() == SERVICE_REPROGRAMMING && response->GetType() == 0) {
        if (const auto reply = std::dynamic_pointer_cast<RRPResponse>(response)) {
            underState([&] { OnRRPResponse(*reply); });
        }
    }
}

void RRPHandler::OnServiceResponseGetVersion(const ServiceResponseGetVersion& version)
{
    deviceVersion = std::make_shared<ServiceResponseGetVersion>(version);
    if (state == StateAsked) {
        disarm();
        stepCountdown = 3;
    } else if (state == StateReconnectWait) {
        waitCounter = std::max(waitCounter, kAnsweredWait);
    }
}

void RRPHandler::OnFormatResponse(bool result)
{
    if (state != StateResetting) {
        return;
    }
    disarm();
    SendProgress(RRPInfo::ResetDefaults, stopState == StateResetting ? L"OK" : L"", result);
    stepCountdown = 3;
}

void RRPHandler::OnFlashUploadProgress(int percent, const std::wstring& text)
{
    {
        // Reports come as "<remote>:<state>:<local>".
        const std::lock_guard<std::mutex> lock(timeoutMutex);
        if (state != StateUploading || awaitedUpload.empty() ||
            text.compare(0, awaitedUpload.size() + 1, awaitedUpload + L":") != 0) {
            return;
        }
        timeoutTicks = kStepTimeout;
    }
    const std::size_t first = text.find(L':');
    std::wstring status;
    if (first != std::wstring::npos) {
        const std::size_t second = text.find(L':', first + 1);
        status = text.substr(first + 1, second == std::wstring::npos ? std::wstring::npos : second - first - 1);
    }
    if (percent != -1) {
        SendProgress(RRPInfo::Transfer, std::to_wstring(percent) + L"%", true);
    }
    if (startsWith(status, L"Error") || startsWith(status, L"Aborted")) {
        SendProgress(RRPInfo::Transfer, status, false);
        noteFailure(L"upload of " + text.substr(0, first) + L": " + status);
    } else if (startsWith(status, L"Finished")) {
        SendProgress(RRPInfo::Transfer, L"OK", true);
        stepCountdown = 2;
    }
}

void RRPHandler::OnRRPResponse(const RRPResponse& reply)
{
    disarm();
    pendingRequest.reset();
    if (componentIndex >= components.size() || components[componentIndex] >= targets.size()) {
        noteFailure(L"an answer of the node came when no component was being updated");
        state = StateFailed;
        stepCountdown = 1;
        return;
    }
    stepCountdown = 4;
    const std::uint32_t now = state;
    const bool withoutCode = reply.responseCode < 0;
    if (now == StateUnlocking || (now == StateTargetSet && withoutCode)) {
        TAVORIN_LOG(0, L"addrID=" << node << L", Ignoring RRP error response in state=" << now);
        return;
    }
    if (reply.success) {
        TargetData& target = currentTarget();
        switch (now) {
        case StateLocked: target.prefixPending = !withoutCode; break;
        case StateSending:
            SendProgress(RRPInfo::Transfer,
                         std::to_wstring(target.nextChunk * 100 / target.chunks.size()) + L"%", true);
            if (target.nextChunk < target.chunks.size()) {
                // The next chunk follows the answer at once.
                stepCountdown = 0;
                SendData();
            }
            break;
        case StateChecking: SendProgress(RRPInfo::Transfer, L"CRC valid", true); break;
        case StateLoading:
            SendProgress(RRPInfo::Transfer, L"OK", true);
            if (reply.responseCode == 1) {
                SendProgress(RRPInfo::Update, L"Reprogramming component " + target.info.name + L"...", true);
            }
            break;
        case StateComponentLoading: SendProgress(RRPInfo::Update, target.info.name + L" updated", true); break;
        default: break;
        }
        return;
    }
    std::wstring text = L"Error";
    if (now == StateLocked) {
        text += L" (Can't access flash)";
    } else if (now == StateChecking) {
        text += L" CRC invalid";
    }
    text += L" (" + std::to_wstring(now);
    if (!withoutCode) {
        text += L" - " + std::to_wstring(reply.responseCode);
    }
    const std::wstring answer = withoutCode ? L"failure" : L"code " + std::to_wstring(reply.responseCode);
    text += L"): the node answered " + answer + L" to " + StepText(now);
    SendFailure(RRPInfo::Transfer, text);
    state = now >= StateLocked && now <= StateLoading ? StateMustUnlock : StateFailed;
}

void RRPHandler::OnLinkOpened()
{
    const std::uint32_t now = state;
    if (now == StateReconnected || now == StateReconnectWait) {
        return;
    }
    const bool awaiting = (now >= StateLocked && now <= StateLoading) || now == StateUnlocking;
    if (!awaiting || !pendingRequest) {
        return;
    }
    // A request written while the link was down never reached the device.
    TAVORIN_LOG(-1, L"addrID=" << node << L", sending RRP request " << static_cast<unsigned>(pendingRequest->first) << L" again in state="
                               << now);
    arm(now == StateSending ? kChunkTimeout : now == StateUnlocking ? kUnlockTimeout : kStepTimeout);
    const auto [type, payload] = *pendingRequest;
    sendRRP(type, payload);
}

void RRPHandler::OnDisconnect()
{
    const std::uint32_t now = state;
    if (now == StateLoading && loaderReboots() && !savedSettings.GetName().empty()) {
        // A device on a line of its own reboots into the new image as soon
        // as it takes RUN_LOADER, and its line goes with it, often before
        // its answer arrives: the reboot goes on, and the version the device
        // answers afterwards decides.
        TAVORIN_LOG(-1, L"addrID=" << node << L", link lost after RUN_LOADER: the node reboots");
        disarm();
        pendingRequest.reset();
        stepCountdown = 0;
        disconnectDelay = 0;
        state = StateDisconnecting;
        return;
    }
    // From the link's close for the reboot on, the device is expected to
    // go; the closed link's late report carries the same name as the new one.
    const bool rebooting = now >= StateDisconnecting && now <= StateReconnectWait && now != StateComponentLoading &&
                           now != StateComponentWait;
    if (now >= StateQueued && now <= StateUnlocking && !rebooting) {
        // Ends without unlocking: the device cannot be reached.
        SendProgress(RRPInfo::Failure, L"Forcefully disconnected", false);
        noteFailure(L"Forcefully disconnected (" + std::to_wstring(now) + L"): the link closed during " +
                    StepText(now));
        awaitUpload(L"");
        transferHold.reset();
        state = StateDone;
        if (stopState == StateDone) {
            sendOutcome();
        }
    }
}

void RRPHandler::noteFailure(const std::wstring& text)
{
    const std::lock_guard<std::mutex> lock(reportMutex);
    if (failure.empty()) {
        failure = text;
    }
}

void RRPHandler::SendFailure(RRPInfoType kind, const std::wstring& text)
{
    SendProgress(kind, text, false);
    noteFailure(text);
}

void RRPHandler::sendOutcome()
{
    if (outcomeSent) {
        return;
    }
    outcomeSent = true;
    std::wstring reason;
    {
        const std::lock_guard<std::mutex> lock(reportMutex);
        reason = failure;
    }
    if (reason.empty() && state == StateFailed) {
        reason = L"the update did not complete";
    }
    const std::wstring from = versionBefore ? L" from " + VersionNumberToString(*versionBefore) : L"";
    if (!reason.empty()) {
        const std::wstring to = fileVersion.empty() ? L"" : L" to " + fileVersion;
        SendProgress(RRPInfo::Outcome, L"update" + from + to + L" failed: " + reason, false);
        return;
    }
    const std::wstring after =
        rebootChecked && deviceVersion ? VersionNumberToString(RunningVersion(*deviceVersion)) : fileVersion;
    SendProgress(RRPInfo::Outcome, L"updated" + from + L" to " + after, true);
}

}  // namespace tavorin
