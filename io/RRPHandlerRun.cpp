// The registry of update handlers, their listener, their worker and their
// tick, and the library functions that start a run.
#include <algorithm>
#include <thread>

#include <boost/system/error_code.hpp>

#include "data/DeviceInfo.h"
#include "data/FlashAPI.h"
#include "data/Strings.h"
#include "data/command/FlashCommands.h"
#include "dll/DebugLog.h"
#include "dll/FirmwareSettings.h"
#include "dll/StreamListener.h"
#include "dll/TavorinAPI.h"
#include "data/TavorinCommands.h"
#include "io/AsyncThread.h"
#include "io/ConnectionHandler.h"
#include "io/RRPHandler.h"
#include "io/TimerQueue.h"

namespace tavorin {

namespace {

constexpr std::chrono::milliseconds kRRPHandlerRunTick{200};
constexpr std::chrono::milliseconds kFirstTick{100};
constexpr std::chrono::milliseconds kQueuedTick{1000};
constexpr std::chrono::milliseconds kReportsBusy{1};
constexpr std::chrono::milliseconds kLastReports{300};

std::mutex timerQueueMutex;
std::shared_ptr<TimerQueue> configuredQueue;

}  // namespace

// Hands the events of the handler's port and node to the handler; every
// handler has one, and each acts only for its own handler.
class RRPstreamListener : public StreamListener {
public:
    explicit RRPstreamListener(const RRPHandler* owner) : owner(owner) {}

    using StreamListener::Received;

    void StatusUpdate(const std::wstring& source, bool connected, const std::wstring& text) const override
    {
        if (connected) {
            // A recording stopped on a link that stayed open: nothing was lost.
            if (text.rfind(kStatusRecordingStopped, 0) != 0) {
                dispatch(source, nullptr,
                         [](RRPHandler& handler) { handler.underState([&] { handler.OnLinkOpened(); }); });
            }
            return;
        }
        // The link comes back by itself; what it lost meanwhile is sent
        // again when it is open.
        if (text == kStatusReconnecting) {
            return;
        }
        dispatch(source, nullptr, [](RRPHandler& handler) { handler.underState([&] { handler.OnDisconnect(); }); });
    }

    void Received(const std::wstring& source, unsigned node,
                  const std::shared_ptr<std::vector<TavorinConfig>>& /*configurations*/,
                  const std::shared_ptr<std::vector<TavorinCommands>>& commands,
                  const std::shared_ptr<std::vector<Sample>>& /*samples*/) const override
    {
        if (!commands) {
            return;
        }
        std::vector<bool> results;
        for (const auto& command : *commands) {
            if (const auto format = std::dynamic_pointer_cast<FlashFormatResponse>(command.GetCommand())) {
                results.push_back(format->result);
            }
        }
        if (results.empty()) {
            return;
        }
        dispatch(source, &node, [&](RRPHandler& handler) {
            for (const bool result : results) {
                handler.underState([&] { handler.OnFormatResponse(result); });
            }
        });
    }

    void ProgressUpdate(const std::wstring& source, unsigned node, ProgressUpdateType type, int percentage,
                        const std::wstring& text) const override
    {
        if (type != PROGRESS_UPLOAD) {
            return;
        }
        dispatch(source, &node, [&](RRPHandler& handler) { handler.OnFlashUploadProgress(percentage, text); });
    }

    void ReceivedServiceResponse(const std::wstring& source, unsigned node,
                                 const std::shared_ptr<ServiceResponse>& response) const override
    {
        dispatch(source, &node, [&](RRPHandler& handler) { handler.OnServiceResponse(response); });
    }

private:
    // Calls the owner when it is registered and is the handler of the
    // event (of the port, whatever the node, without a node).
    template <class Call>
    void dispatch(const std::wstring& source, const unsigned* node, Call call) const
    {
        // Dropped while handlers are created or removed: those hold the
        // registry's locks while they register or unregister listeners.
        const std::shared_lock<std::shared_mutex> destruct(RRPHandler::destructMutex, std::try_to_lock);
        if (!destruct.owns_lock()) {
            return;
        }
        const std::lock_guard<std::mutex> lock(RRPHandler::handlersMutex);
        RRPHandler* handler = nullptr;
        if (node != nullptr) {
            handler = RRPHandler::findLocked(source, *node);
        } else {
            for (const auto& entry : RRPHandler::handlers) {
                if (entry.get() == owner && entry->port == source) {
                    handler = entry.get();
                }
            }
        }
        if (handler != nullptr && handler == owner) {
            call(*handler);
        }
    }

    // Compared only, never followed unless the registry holds it.
    const RRPHandler* const owner;
};

std::vector<std::shared_ptr<RRPHandler>> RRPHandler::handlers;
std::mutex RRPHandler::handlersMutex;
std::shared_mutex RRPHandler::destructMutex;

void RRPHandler::SetTimerQueue(std::shared_ptr<TimerQueue> queue)
{
    const std::lock_guard<std::mutex> lock(timerQueueMutex);
    configuredQueue = std::move(queue);
}

RRPHandler* RRPHandler::findLocked(const std::wstring& port, std::uint32_t node)
{
    for (const auto& handler : handlers) {
        if (handler->port == port && handler->node == node) {
            return handler.get();
        }
    }
    return nullptr;
}

std::shared_ptr<RRPHandler> RRPHandler::Find(const std::wstring& port, std::uint32_t node)
{
    const std::lock_guard<std::mutex> lock(handlersMutex);
    for (const auto& handler : handlers) {
        if (handler->port == port && handler->node == node) {
            return handler;
        }
    }
    return nullptr;
}

void RRPHandler::RemoveAll()
{
    std::vector<std::shared_ptr<RRPHandler>> dropped;
    const std::unique_lock<std::shared_mutex> destruct(destructMutex);
    {
        const std::lock_guard<std::mutex> lock(handlersMutex);
        dropped.swap(handlers);
    }
    // Outside handlersMutex: unregistering takes the link registry's locks,
    // under which reports for "rrpPort" reach listeners.
    for (const auto& handler : dropped) {
        handler->retire();
    }
    // A tick in progress holds its handler until it ends.
}

void RRPHandler::begin()
{
    {
        const std::lock_guard<std::mutex> lock(timerQueueMutex);
        std::shared_ptr<TimerQueue> queue = configuredQueue;
        if (!queue) {
            queue = std::make_shared<AsioTimerQueue>(AsyncThread::GetIOContext(ContextType::Serial));
        }
        timer = std::make_unique<OneShotTimer>(std::move(queue));
    }
    listener = std::make_shared<RRPstreamListener>(this);
    ConnectionAddListener(listener, L"");
    wait(kFirstTick);
}

void RRPHandler::retire()
{
    if (retired.exchange(true)) {
        return;
    }
    {
        const std::lock_guard<std::mutex> lock(stateMutex);
        transferHold.reset();
    }
    if (timer) {
        timer->Cancel();
    }
    if (listener) {
        ConnectionRemoveListener(listener, L"");
    }
}

void RRPHandler::wait(std::chrono::milliseconds delay)
{
    if (retired || !timer) {
        return;
    }
    // Weak: a wait never keeps a dropped handler.
    timer->Wait(delay, [weak = weak_from_this()](const boost::system::error_code& error) {
        if (const auto self = weak.lock()) {
            self->OnTimer(error);
        }
    });
}

void RRPHandler::underState(const std::function<void()>& step)
{
    std::vector<std::function<void()>> after;
    {
        const std::lock_guard<std::mutex> lock(stateMutex);
        step();
        after.swap(afterStateCalls);
    }
    for (const auto& call : after) {
        call();
    }
}

void RRPHandler::afterState(std::function<void()> call) { afterStateCalls.push_back(std::move(call)); }

void RRPHandler::Start(bool validate)
{
    const std::lock_guard<std::mutex> lock(stateMutex);
    if (state == StateDone) {
        // Begins like a new handler; the settings stay.
        state = StateReady;
        stopState = 0;
        componentIndex = 0;
        stepCountdown = 0;
        disconnectDelay = 5;
        waitCounter = 0;
        retries = 3;
        targets.clear();
        deviceVersion.reset();
        savedSettings = ConnectionSettings();
        linkReplaced = false;
        pendingRequest.reset();
        failAfterUnlock = false;
        versionBefore.reset();
        rebootChecked = false;
        fileVersion.clear();
        outcomeSent = false;
        transfersAwaited = false;
        {
            const std::lock_guard<std::mutex> reportLock(reportMutex);
            failure.clear();
        }
        disarm();
    }
    {
        const std::lock_guard<std::mutex> workerLock(workerMutex);
        ++workersRunning;
    }
    std::thread worker([self = shared_from_this(), validate] {
        // The first request goes out once the library function that started
        // the run has let go of the registry: an answer that came while it
        // held it would be dropped, and the run would wait out a time-out.
        std::shared_lock<std::shared_mutex> started(destructMutex);
        started.unlock();
        if (!self->retired) {
            self->underState([&] {
                if (validate) {
                    self->Validate();
                } else {
                    self->Reprogram();
                }
            });
        }
        const std::lock_guard<std::mutex> workerLock(self->workerMutex);
        --self->workersRunning;
        self->workerEnded.notify_all();
    });
    AsyncThread::SetThreadName(worker, L"RRPHandler");
    // Short-lived: it ends with the first step of the run.
    worker.detach();
}

void RRPHandler::WaitForWorker()
{
    std::unique_lock<std::mutex> lock(workerMutex);
    workerEnded.wait(lock, [this] { return workersRunning == 0; });
}

bool RRPHandler::firstInQueue() const
{
    bool before = true;
    for (const auto& handler : handlers) {
        if (handler->port != port) {
            continue;
        }
        if (handler.get() == this) {
            before = false;
            continue;
        }
        const std::uint32_t other = handler->state;
        if ((other >= StateResetting && other <= StateFailed) || (other == StateQueued && before)) {
            return false;
        }
    }
    return true;
}

void RRPHandler::OnTimer(const boost::system::error_code& error)
{
    if (error) {
        TAVORIN_LOG(2, L"error=" << utils::str2wstr(error.message()));
        return;
    }
    if (retired) {
        return;
    }
    std::vector<RRPProgress> due;
    {
        std::unique_lock<std::mutex> lock(reportMutex, std::try_to_lock);
        if (!lock.owns_lock()) {
            wait(kReportsBusy);
            return;
        }
        due.swap(reports);
    }
    // Delivered in order; only ticks deliver, one at a time.
    for (const auto& report : due) {
        ConnectionHandler::ReceivedServiceResponse(port, node, std::make_shared<RRPProgress>(report));
    }

    if (state == StateDone) {
        if (!due.empty()) {
            wait(kLastReports);
            return;
        }
        std::shared_ptr<RRPHandler> removed;
        {
            const std::unique_lock<std::shared_mutex> destruct(destructMutex);
            {
                const std::lock_guard<std::mutex> lock(handlersMutex);
                if (state == StateDone) {
                    const auto self = std::find_if(handlers.begin(), handlers.end(),
                                                   [this](const auto& entry) { return entry.get() == this; });
                    if (self != handlers.end()) {
                        removed = std::move(*self);
                        handlers.erase(self);
                    }
                }
            }
            if (removed) {
                retire();
            }
        }
        if (!removed && !retired) {
            // Started again meanwhile.
            wait(kRRPHandlerRunTick);
        }
        return;
    }

    const QueueCheck queue = state == StateQueued ? checkQueue() : QueueCheck();
    std::chrono::milliseconds next = kRRPHandlerRunTick;
    underState([&] { next = dispatch(queue); });
    wait(next);
}

RRPHandler::QueueCheck RRPHandler::checkQueue()
{
    QueueCheck check;
    {
        const std::lock_guard<std::mutex> lock(handlersMutex);
        check.checked = true;
        check.first = firstInQueue();
    }
    if (!check.first) {
        return check;
    }
    std::shared_ptr<const void> hold;
    {
        const std::lock_guard<std::mutex> lock(stateMutex);
        hold = transferHold;
    }
    // The flash registry after the handlers' one, never under either.
    check.transfersEnded = hold && FlashAPI::HoldForFirmware(port, node, hold);
    return check;
}

std::chrono::milliseconds RRPHandler::dispatch(const QueueCheck& queue)
{
    bool expired = false;
    {
        const std::lock_guard<std::mutex> lock(timeoutMutex);
        if (timeoutArmed && (timeoutTicks == 0 || --timeoutTicks == 0)) {
            expired = true;
            timeoutArmed = false;
        }
    }
    const std::uint32_t now = state;
    if (expired) {
        if (now == StateAsked && retries > 0) {
            --retries;
            state = StateReady;
        } else if (now == StateSending && retries > 0) {
            --retries;
            state = StateTargetSet;
            TAVORIN_LOG(-1, L"Force sending RRP data");
        } else if (now == StateUnlocking && UnlockAgain()) {
            return kRRPHandlerRunTick;
        } else {
            std::wstring text;
            if (now == StateResetting) {
                text = L"Reset to defaults timeout";
            } else if (now <= StateUploaded) {
                text = L"Validating timeout";
            } else if (now <= StateLoading) {
                text = L"Uploading timeout";
            } else {
                text = L"Reprogramming timeout";
            }
            text += L" (" + std::to_wstring(now) + L")";
            if (now == StateUnlocking) {
                text += L": flash may still be locked; power the node off and on, then run the update again";
            } else if (now == StateUploading) {
                text += L": no progress in " + StepText(now);
            } else {
                text += L": no answer to " + StepText(now);
            }
            SendFailure(RRPInfo::Failure, text);
            // A locked flash is unlocked before the run fails.
            const bool locked = now >= StateLocked && now <= StateLoading;
            failAfterUnlock = locked;
            state = locked ? StateMustUnlock : StateFailed;
        }
        NextState();
        return kRRPHandlerRunTick;
    }

    switch (now) {
    case StateQueued:
        if (!queue.checked) {
            // Queued after the registry was read: checked at the next tick.
            return kRRPHandlerRunTick;
        }
        if (!queue.first) {
            SendProgress(RRPInfo::Transfer, L"Queued", true);
            return kQueuedTick;
        }
        // The flash is formatted, written or locked from here on: never
        // beside an upload or download of the node.
        if (!queue.transfersEnded) {
            if (!transfersAwaited) {
                transfersAwaited = true;
                SendProgress(RRPInfo::Transfer, L"Waiting for the node's uploads and downloads to end", true);
            }
            return kQueuedTick;
        }
        transfersAwaited = false;
        NextState();
        return kRRPHandlerRunTick;
    case StateDisconnecting:
        if (disconnectDelay > 0) {
            --disconnectDelay;
            return kRRPHandlerRunTick;
        }
        if (!ConnectionHandler::FindConnection(port)) {
            // Gone with the rebooting device: opened again with the
            // settings kept when the loader was started.
        } else if (GetDeviceInfo(port, node).GetConnectionType() != DEVICE_CONNECTION_ROUTED) {
            savedSettings = ConnectionHandler::GetSettings(port);
            afterState([this] { ConnectionRemove(port); });
        } else {
            // The gateway's link stays; the node is cleared from it instead.
            savedSettings = ConnectionSettings();
        }
        NextState();
        return kRRPHandlerRunTick;
    case StateBooting: {
        const std::uint32_t bootTime = currentTarget().bootTime;
        if (waitCounter == 0) {
            SendProgress(RRPInfo::Update, L"Updating...", true);
        }
        waitCounter += 2;
        if (waitCounter % 10 == 0) {
            SendProgress(RRPInfo::Update,
                         std::to_wstring(static_cast<long long>(bootTime) - waitCounter / 10) + L"s", true);
        }
        // "OK" waits for the rebooted device's version.
        if (waitCounter >= bootTime * 10) {
            NextState();
        }
        return kRRPHandlerRunTick;
    }
    case StateComponentWait:
        if (waitCounter % 10 == 0) {
            SendProgress(RRPInfo::Update, std::to_wstring((70 - waitCounter) / 10) + L"s", true);
        }
        waitCounter += 2;
        if (waitCounter > 69) {
            SendProgress(RRPInfo::Update, lastComponent() ? L"OK" : L"", true);
            NextState();
        }
        return kRRPHandlerRunTick;
    case StateReconnectWait:
        waitCounter += 2;
        // Asked again each second until it answers: an answer may be lost
        // to the reopening link or dropped while a handler is started. A
        // device that takes longer than its file's boot time is not on its
        // line yet when the link is first opened again.
        if (!deviceVersion && waitCounter % 10 == 0) {
            if (waitCounter % 20 == 0) {
                reopenLink();
            }
            AskVersion();
        }
        if (waitCounter >= kRebootAnswerWait) {
            CheckRebooted();
            NextState();
        }
        return kRRPHandlerRunTick;
    default:
        // Tested before the decrement: a step that sets 2 here moves on at
        // the next tick.
        if (stepCountdown > 0) {
            if (stepCountdown == 1) {
                NextState();
            }
            --stepCountdown;
        }
        return kRRPHandlerRunTick;
    }
}

void RRPHandler::start(const std::wstring& port, std::uint32_t node, const FirmwareSettings& settings, bool validate)
{
    const std::unique_lock<std::shared_mutex> destruct(destructMutex);
    std::shared_ptr<RRPHandler> created;
    {
        const std::lock_guard<std::mutex> lock(handlersMutex);
        for (const auto& handler : handlers) {
            if (handler->port == port && handler->node == node) {
                // Its own settings stay.
                handler->Start(validate);
                return;
            }
        }
        created = std::make_shared<RRPHandler>(port, node, settings);
        handlers.push_back(created);
    }
    created->begin();
    created->Start(validate);
}

void FirmwareValidate(const std::wstring& port, std::uint32_t node, const FirmwareSettings& settings)
{
    RRPHandler::start(port.empty() ? RRPHandler::rrpPortName() : port, node, settings, true);
}

void FirmwareReprogram(const std::wstring& port, std::uint32_t node, const FirmwareSettings& settings)
{
    RRPHandler::start(port, node, settings, false);
}

}  // namespace tavorin
