/*
 * Keeps one transfer queue per link and node and routes starts, stops, queries and incoming
 * responses to it. An ordinary start takes flashMutex, is refused while a firmware run holds the
 * node, and otherwise creates the queue on demand and hands it the transfer. Responses look the
 * queue up under the lock but are delivered after its release. A queue leaves the map through
 * TryRemove, once it is idle. The timings have a mutex of their own, so reading them does not wait
 * for the registry.
 */
#include "data/FlashAPI.h"

#include <thread>

#include "data/FlashAction.h"
#include "data/Strings.h"
#include "dll/DebugLog.h"
#include "dll/LogSettings.h"

namespace tavorin {
namespace {

std::mutex timingsMutex;
FlashTimings timings;

const wchar_t* const kFirmwareRunRefusal =
    L"the node's firmware is being updated; start the transfer again once the update has ended";

void LogRefusal(const wchar_t* kind, const std::wstring& source, unsigned addrID, const std::wstring& remoteFile)
{
    TAVORIN_LOG(-1, kind << L" of " << remoteFile << L" on " << source << L", addrID=" << addrID
                         << L" refused: " << kFirmwareRunRefusal);
}

}  // namespace

std::atomic<std::uint32_t> FlashAPI::flashTimeoutMillis{60000};
std::atomic<bool> FlashAPI::removingAll{false};
std::map<std::wstring, std::map<unsigned, std::shared_ptr<FlashAction>>> FlashAPI::flashActions;
std::map<std::pair<std::wstring, unsigned>, std::weak_ptr<const void>> FlashAPI::firmwareHolds;
std::mutex FlashAPI::flashMutex;

bool FlashAPI::DownloadFileStart(const std::wstring& source, unsigned addrID, const std::wstring& remoteFile,
                                 const LogWriterSettings& settings)
{
    const std::lock_guard<std::mutex> lock(flashMutex);
    // The hold is tested under the same lock that covers adding the transfer, so a firmware run
    // cannot take the node between the two steps.
    if (HeldForFirmware(source, addrID)) {
        LogRefusal(L"Download", source, addrID, remoteFile);
        return false;
    }
    auto& action = flashActions[source][addrID];
    if (!action) {
        // The download dialog asks for the pause by logging; a queue keeps
        // the option it was created with.
        action = std::make_shared<FlashAction>(source, addrID, settings.fileSettings.enableLogging);
    }
    return action->AddDownload(remoteFile, settings);
}

bool FlashAPI::UploadFileStart(const std::wstring& source, unsigned addrID, const std::wstring& localFile,
                               const std::wstring& remoteFile, const std::vector<std::uint8_t>& payload)
{
    const std::lock_guard<std::mutex> lock(flashMutex);
    if (HeldForFirmware(source, addrID)) {
        LogRefusal(L"Upload", source, addrID, remoteFile);
        return false;
    }
    return AddUpload(source, addrID, localFile, remoteFile, payload);
}

bool FlashAPI::FirmwareUploadStart(const std::wstring& source, unsigned addrID, const std::wstring& remoteFile,
                                   const std::vector<std::uint8_t>& payload)
{
    const std::lock_guard<std::mutex> lock(flashMutex);
    return AddUpload(source, addrID, L"", remoteFile, payload);
}

// Needs flashMutex held by the caller and does not look at firmware holds; UploadFileStart makes
// that test itself, which lets FirmwareUploadStart share this path.
bool FlashAPI::AddUpload(const std::wstring& source, unsigned addrID, const std::wstring& localFile,
                         const std::wstring& remoteFile, const std::vector<std::uint8_t>& payload)
{
    auto& action = flashActions[source][addrID];
    if (!action) {
        action = std::make_shared<FlashAction>(source, addrID, false);
    }
    return action->AddUpload(remoteFile, localFile, payload);
}

bool FlashAPI::DownloadFileStop(const std::wstring& source, unsigned addrID, const std::wstring& remoteFile)
{
    const std::lock_guard<std::mutex> lock(flashMutex);
    // Uses find, since operator [] would leave an empty entry behind for a node that has no queue.
    const auto link = flashActions.find(source);
    if (link == flashActions.end()) {
        return false;
    }
    const auto found = link->second.find(addrID);
    return found != link->second.end() && found->second->Abort(remoteFile);
}

bool FlashAPI::UploadFileStop(const std::wstring& source, unsigned addrID, const std::wstring& remoteFile)
{
    return DownloadFileStop(source, addrID, remoteFile);
}

// Needs flashMutex held by the caller, and visit must not add or remove queues while the maps are
// being walked.
template <class Visit>
void FlashAPI::ForEachMatching(const std::wstring& source, Visit visit)
{
    for (const auto& link : flashActions) {
        if (!source.empty() && link.first != source) {
            continue;
        }
        for (const auto& entry : link.second) {
            visit(link.first, entry.first, *entry.second);
        }
    }
}

// Calls the getter through a member pointer, so downloads and uploads share one walk. The names
// are a snapshot and may be out of date once the lock is released.
template <class Queued>
std::vector<std::wstring> FlashAPI::Pending(const std::wstring& source, unsigned addrID, Queued queued)
{
    const std::lock_guard<std::mutex> lock(flashMutex);
    std::vector<std::wstring> names;
    ForEachMatching(source, [&](const std::wstring&, unsigned node, const FlashAction& action) {
        if (source.empty() || node == addrID) {
            const auto some = (action.*queued)();
            names.insert(names.end(), some.begin(), some.end());
        }
    });
    return names;
}

std::vector<std::wstring> FlashAPI::PendingDownloads(const std::wstring& source, unsigned addrID)
{
    return Pending(source, addrID, &FlashAction::GetQueuedDownloads);
}

std::vector<std::wstring> FlashAPI::PendingUploads(const std::wstring& source, unsigned addrID)
{
    return Pending(source, addrID, &FlashAction::GetQueuedUploads);
}

void FlashAPI::OnFlashResponse(const std::wstring& source, unsigned addrID, const TavorinCommands& response)
{
    // Delivered outside the registry lock: the response that ends the last
    // transfer wakes the queue's watch thread, whose removal of the empty
    // queue only tries the lock and would otherwise find it held by chance.
    std::shared_ptr<FlashAction> queue;
    {
        const std::lock_guard<std::mutex> lock(flashMutex);
        const auto link = flashActions.find(source);
        if (link != flashActions.end()) {
            const auto found = link->second.find(addrID);
            if (found != link->second.end()) {
                // Copying the shared pointer keeps the queue alive after the lock is released,
                // even if TryRemove erases it from the map meanwhile.
                queue = found->second;
            }
        }
    }
    if (queue) {
        queue->OnFlashResponse(response);
        return;
    }
    // A late answer to an ended transfer is still that one's.
    FlashAnswerCounts::CountUntaken(source, addrID, response);
    TAVORIN_LOG(2, L"No transfer queue for " << source << L", addrID=" << addrID << L", type="
                                              << response.GetType() << L": response dropped");
}

void FlashAPI::RemoveAll(const std::wstring& source)
{
    // Set before the aborts, so that a transfer ending because of them already finds the flag
    // raised.
    removingAll.store(true);
    {
        const std::lock_guard<std::mutex> lock(flashMutex);
        ForEachMatching(source, [](const std::wstring& name, unsigned node, FlashAction& action) {
            action.AbortAll();
            TAVORIN_LOG(-1, L"Aborting source=" << name << L", addrID=" << node);
        });
    }
    // The wait polls: each pass takes the lock only for the look and sleeps without it, because
    // watch threads merely try the lock and could not drop their queues while it is held. A
    // matching queue that gets a watch thread in the meantime is waited for as well.
    const auto poll = Timings().removeAllPoll;
    for (;;) {
        bool running = false;
        {
            const std::lock_guard<std::mutex> lock(flashMutex);
            ForEachMatching(source, [&](const std::wstring&, unsigned, const FlashAction& action) {
                running = running || action.HasWatchThread();
            });
        }
        if (!running) {
            return;
        }
        std::this_thread::sleep_for(poll);
    }
}

void FlashAPI::TryRemove(const std::wstring& source, unsigned addrID)
{
    // Tries rather than waits; when the lock is taken, the queue simply stays in the map, where a
    // later start can use it again.
    std::unique_lock<std::mutex> lock(flashMutex, std::try_to_lock);
    if (!lock.owns_lock()) {
        return;
    }
    const auto link = flashActions.find(source);
    if (link == flashActions.end()) {
        return;
    }
    const auto found = link->second.find(addrID);
    // An add may have come after the watch thread saw the queue empty.
    if (found == link->second.end() || !found->second->IsIdle()) {
        return;
    }
    link->second.erase(found);
    if (link->second.empty()) {
        flashActions.erase(link);
    }
}

bool FlashAPI::HasQueue(const std::wstring& source, unsigned addrID)
{
    const std::lock_guard<std::mutex> lock(flashMutex);
    const auto link = flashActions.find(source);
    return link != flashActions.end() && link->second.count(addrID) != 0;
}

bool FlashAPI::TransfersPending(const std::wstring& source, unsigned addrID)
{
    const std::lock_guard<std::mutex> lock(flashMutex);
    bool pending = false;
    ForEachMatching(source, [&](const std::wstring&, unsigned node, const FlashAction& action) {
        pending = pending || ((source.empty() || node == addrID) &&
                              !(action.GetQueuedDownloads().empty() && action.GetQueuedUploads().empty()));
    });
    return pending;
}

bool FlashAPI::HoldForFirmware(const std::wstring& source, unsigned addrID, const std::shared_ptr<const void>& owner)
{
    {
        // The inner block releases flashMutex before TransfersPending takes it again, since
        // std::mutex is not recursive.
        const std::lock_guard<std::mutex> lock(flashMutex);
        // The map stores only a weak reference, so the hold ends by itself when the last owner
        // pointer is gone. A second call for the same node replaces the earlier owner.
        firmwareHolds[{source, addrID}] = owner;
    }
    // No start gets past the hold: once none is pending, none will be.
    return !TransfersPending(source, addrID);
}

// Needs flashMutex held by the caller, since it also erases a hold whose owner is gone.
bool FlashAPI::HeldForFirmware(const std::wstring& source, unsigned addrID)
{
    const auto found = firmwareHolds.find({source, addrID});
    if (found == firmwareHolds.end()) {
        return false;
    }
    if (found->second.expired()) {
        firmwareHolds.erase(found);
        return false;
    }
    return true;
}

// The answer can change as soon as the lock is released, so a start may still be refused after an
// empty result.
std::wstring FlashAPI::StartRefusal(const std::wstring& source, unsigned addrID)
{
    const std::lock_guard<std::mutex> lock(flashMutex);
    return HeldForFirmware(source, addrID) ? kFirmwareRunRefusal : L"";
}

// With the default of 60000, a ".LOG" file gets 60000 ms and another file 60000 / 20 = 3000.
// Settings below 40 give 1, so that a small one such as 10 does not divide down to 0.
std::uint32_t FlashAPI::GetTimeoutMillis(const std::wstring& name)
{
    const std::uint32_t longest = flashTimeoutMillis.load();
    if (utils::hasSuffix(name, L".LOG")) {
        return longest;
    }
    return longest >= 40 ? longest / 20 : 1;
}

bool FlashAPI::IsRemovingAll() { return removingAll.load(); }

// Returns a copy, so a caller keeps one consistent set even if SetTimings runs meanwhile.
FlashTimings FlashAPI::Timings()
{
    const std::lock_guard<std::mutex> lock(timingsMutex);
    return timings;
}

void FlashAPI::SetTimings(const FlashTimings& changed)
{
    const std::lock_guard<std::mutex> lock(timingsMutex);
    timings = changed;
}

std::chrono::system_clock::time_point FlashAPI::Now()
{
    // The clock is copied out and called without the lock, so it may itself call Timings or
    // SetTimings without a deadlock.
    std::function<std::chrono::system_clock::time_point()> clock;
    {
        const std::lock_guard<std::mutex> lock(timingsMutex);
        clock = timings.clock;
    }
    return clock ? clock() : std::chrono::system_clock::now();
}

}  // namespace tavorin
