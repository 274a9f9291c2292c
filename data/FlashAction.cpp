/*
 * Drives the flash transfers of one node: adds append items under the queue lock, and a watch
 * thread, started on demand, passes over them until none is left. Node responses go to the head
 * item under that same lock, so they never overlap a pass. When the queue runs dry the watch
 * thread switches live transmission back on if it had paused it, gives up its own handle and asks
 * the registry to drop the queue. Answer counts per link and node live in a process-wide map,
 * outside any queue, so they outlast the queue that caused them.
 */
#include "data/FlashAction.h"

#include <condition_variable>
#include <map>

#include <boost/thread/thread.hpp>

#include "data/FlashAPI.h"
#include "data/FlashDownload.h"
#include "data/FlashUpload.h"
#include "data/TavorinCommands.h"
#include "data/Threads.h"
#include "data/TransformSample.h"
#include "data/command/FlashCommands.h"
#include "dll/DebugLog.h"
#include "dll/LogSettings.h"
#include "dll/StreamListener.h"
#include "io/ConnectionHandler.h"

namespace tavorin {
namespace {

using std::chrono::milliseconds;

// Guards the count below across all queues. It is held for the count alone, also while the thread
// lock is held in Add.
std::mutex runningMutex;
std::condition_variable runningChanged;
unsigned runningWatchThreads = 0;

void SleepSlice(milliseconds slice)
{
    try {
        // An interruption point of boost: an interrupt ends the sleep early, and swallowing the
        // exception keeps the thread running. Callers must therefore check their condition again
        // and not rely on the full slice having passed.
        boost::this_thread::sleep(boost::posix_time::milliseconds(slice.count()));
    } catch (const boost::thread_interrupted&) {
        // An add or a late wake-up: the caller looks again.
    }
}

// The counts of each node of each live link. An expired link's entry is
// dropped at the next look-up; a new link is a new transformer.
struct LinkNode {
    std::weak_ptr<TransformSample> link;
    unsigned node;
};
// Orders keys by the ownership of the link and then by node. Ownership order stays the same after
// the link expires, so the map remains sorted while dead entries wait to be erased; comparing
// locked pointers would change a key's place once its link was gone.
struct LinkNodeLess {
    bool operator()(const LinkNode& a, const LinkNode& b) const
    {
        if (a.link.owner_before(b.link)) {
            return true;
        }
        return !b.link.owner_before(a.link) && a.node < b.node;
    }
};
std::mutex countsMutex;
std::map<LinkNode, std::shared_ptr<FlashAnswerCounts>, LinkNodeLess> countsOfLinks;

}  // namespace

// Transfers that name the same live link and node share one counter block, also when one follows
// the other. The clean-up runs under the same lock as the look-up, on each call that finds a link.
std::shared_ptr<FlashAnswerCounts> FlashAnswerCounts::Of(const std::wstring& source, unsigned node)
{
    const auto transformer = ConnectionHandler::getTransformer(source);
    if (!transformer) {
        // With no link there is no key to store under, so the caller gets a fresh block that no
        // later call will find.
        return std::make_shared<FlashAnswerCounts>();
    }
    const std::lock_guard<std::mutex> lock(countsMutex);
    for (auto entry = countsOfLinks.begin(); entry != countsOfLinks.end();) {
        entry = entry->first.link.expired() ? countsOfLinks.erase(entry) : std::next(entry);
    }
    // The subscript inserts a null pointer for a new key, which the next lines replace with zeroed
    // counts.
    auto& counts = countsOfLinks[LinkNode{transformer, node}];
    if (!counts) {
        counts = std::make_shared<FlashAnswerCounts>();
    }
    return counts;
}

void FlashAnswerCounts::CountUntaken(const std::wstring& source, unsigned node, const TavorinCommands& response)
{
    const Kind kind = KindOf(response);
    if (kind != Kinds) {
        Of(source, node)->Answered(kind);
    }
}

FlashAnswerCounts::Kind FlashAnswerCounts::KindOf(const TavorinCommands& response)
{
    // Both listing responses settle the same counter. Kinds is the size of the array and not an
    // index into it, so callers must test for it before they count.
    switch (response.GetType()) {
    case FlashOpen:
        return Open;
    case FlashCreate:
        return Create;
    case FlashClose:
        return Close;
    case FlashWrite:
        return Write;
    case FlashSeek:
        return Seek;
    case FlashList:
    case FlashListEx:
        return Listing;
    default:
        return Kinds;
    }
}

void FlashAnswerCounts::Sent(Kind kind) { owed[kind].fetch_add(1, std::memory_order_acq_rel); }

unsigned FlashAnswerCounts::Settle(Kind kind)
{
    unsigned before = owed[kind].load(std::memory_order_acquire);
    // A failed exchange reloads `before`, so the loop works on the current value and stops at zero
    // without wrapping. With two owed, the first answer returns 2 and leaves 1, so Answered is
    // false; the second returns 1 and is the last request's. With none owed it returns 0, again
    // false.
    while (before != 0 && !owed[kind].compare_exchange_weak(before, before - 1, std::memory_order_acq_rel)) {
    }
    return before;
}

bool FlashAnswerCounts::Owes(Kind kind) const { return owed[kind].load(std::memory_order_acquire) != 0; }

// The node's state is sampled once, before this queue pauses anything. A later sample could read
// the queue's own pause as the node's normal state and leave it off at the end.
FlashAction::FlashAction(const std::wstring& source, unsigned node, bool pauseTransmit)
    : source(source), node(node), wasTransmitting([&] {
          if (!pauseTransmit) {
              return false;
          }
          const auto transformer = ConnectionHandler::getTransformer(source);
          return transformer && transformer->isTransmitting(node);
      }())
{
}

FlashAction::~FlashAction()
{
    const std::lock_guard<std::mutex> lock(threadMutex);
    if (watchThread && watchThread->joinable()) {
        watchThread->detach();
    }
}

// The duplicate check and the append share one hold of the queue lock, so two adds of one name
// cannot both pass. The item is built after the check, so a refused add creates nothing.
template <class MakeItem>
bool FlashAction::Add(const std::wstring& remoteName, MakeItem makeItem)
{
    {
        const std::lock_guard<std::mutex> lock(queueMutex);
        if (Holds(remoteName)) {
            return false;
        }
        const std::shared_ptr<FlashQueueItem> item = makeItem();
        queue.push_back(item);
        Report(*item, -1, L"Queued.");
    }
    // The queue lock is released first: the watch thread's end takes the
    // queue lock, then the thread lock.
    const std::lock_guard<std::mutex> lock(threadMutex);
    if (!watchThread) {
        {
            // Counted before the thread exists: a waiter never sees a started thread that is
            // missing from the count.
            const std::lock_guard<std::mutex> running(runningMutex);
            ++runningWatchThreads;
        }
        watchThread = std::make_shared<boost::thread>([this] { WatchProcess(); });
    } else if (utils::useInterrupts()) {
        // The interrupt merely shortens the wait. Without it the watch thread finds the item on a
        // later pass, after its sleep.
        watchThread->interrupt();
    }
    return true;
}

bool FlashAction::AddDownload(const std::wstring& remoteName, const LogWriterSettings& settings)
{
    return Add(remoteName,
               [&] { return std::make_shared<DownloadQueueItem>(source, node, remoteName, settings); });
}

bool FlashAction::AddUpload(const std::wstring& remoteName, const std::wstring& localName,
                            const std::vector<unsigned char>& data)
{
    return Add(remoteName,
               [&] { return std::make_shared<UploadQueueItem>(source, node, remoteName, localName, data); });
}

// Compares the name alone, so a download and an upload of the same remote file exclude each other.
// It must not lock: the callers' mutex is not recursive.
bool FlashAction::Holds(const std::wstring& remoteName) const
{
    for (const auto& item : queue) {
        if (item->GetRemoteName() == remoteName) {
            return true;
        }
    }
    return false;
}

// True means the name was found, whatever the item made of the request. The item stays queued
// until a pass sees it Done.
bool FlashAction::Abort(const std::wstring& remoteName)
{
    const std::lock_guard<std::mutex> lock(queueMutex);
    for (const auto& item : queue) {
        if (item->GetRemoteName() == remoteName) {
            // A Done item is about to be reported and removed as it is.
            item->RequestAbort();
            return true;
        }
    }
    return false;
}

void FlashAction::AbortAll()
{
    // Set before asking for the queue lock, so a transmit switch on the watch thread ends after
    // its current slice even while this call waits for the lock.
    closing = true;
    const std::lock_guard<std::mutex> lock(queueMutex);
    for (const auto& item : queue) {
        item->AbortAsLinkCloses();
    }
}

std::vector<std::wstring> FlashAction::GetQueuedDownloads() const { return QueuedOfKind(PROGRESS_DOWNLOAD); }

std::vector<std::wstring> FlashAction::GetQueuedUploads() const { return QueuedOfKind(PROGRESS_UPLOAD); }

std::vector<std::wstring> FlashAction::QueuedOfKind(ProgressUpdateType kind) const
{
    const std::lock_guard<std::mutex> lock(queueMutex);
    std::vector<std::wstring> names;
    for (const auto& item : queue) {
        if (item->GeProgressUpdateType() == kind) {
            names.push_back(item->GetRemoteName());
        }
    }
    return names;
}

void FlashAction::OnFlashResponse(const TavorinCommands& response)
{
    const std::lock_guard<std::mutex> lock(queueMutex);
    if (!queue.empty()) {
        // Transfers run one at a time, so a response can concern the head alone. The lock held
        // here keeps a pass from erasing that item during the call.
        queue.front()->OnFlashResponse(response);
        return;
    }
    FlashAnswerCounts::CountUntaken(source, node, response);
    const unsigned type = response.GetType();
    // Data that no transfer wants makes the node's transmission stop; other responses are just
    // counted.
    if (type == FlashRead || type == FlashWrite) {
        TAVORIN_LOG(-1, L"No handler for " << node << L", aborting.");
        ConnectionHandler::AbortTransmission(source, node);
    }
}

bool FlashAction::HasWatchThread() const
{
    const std::lock_guard<std::mutex> lock(threadMutex);
    return watchThread != nullptr;
}

bool FlashAction::IsIdle() const
{
    const std::lock_guard<std::mutex> queueLock(queueMutex);
    const std::lock_guard<std::mutex> threadLock(threadMutex);
    return queue.empty() && !watchThread;
}

void FlashAction::Report(const FlashQueueItem& item, int percent, const std::wstring& stateText) const
{
    ProgressMessage(source, node, item.GeProgressUpdateType(), percent, item.GetRemoteName(), stateText,
                    item.GetLocalName());
}

void FlashAction::ProgressMessage(const std::wstring& source, unsigned node, ProgressUpdateType kind, int percent,
                                  const std::wstring& remoteName, const std::wstring& stateText,
                                  const std::wstring& localName)
{
    // For remote "a.bin", state "Queued." and no local name the text is "a.bin:Queued.:", with the
    // last colon kept.
    ConnectionHandler::ProgressUpdate(source, node, kind, percent, remoteName + L":" + stateText + L":" + localName);
}

unsigned FlashAction::RunningWatchThreads()
{
    const std::lock_guard<std::mutex> lock(runningMutex);
    return runningWatchThreads;
}

bool FlashAction::WaitForWatchThreads(unsigned count, std::chrono::milliseconds timeout)
{
    std::unique_lock<std::mutex> lock(runningMutex);
    // Returns at once when the count is low enough already; a count of 0 waits for all of them.
    // After a time-out the result is the condition's value at that moment.
    return runningChanged.wait_for(lock, timeout, [count] { return runningWatchThreads <= count; });
}

// Body of the watch thread. The percentage lives here and not in the queue, since no other thread
// needs it.
void FlashAction::WatchProcess()
{
    if (wasTransmitting) {
        DisableTransmit();
    }
    int lastPercent = -1;
    for (;;) {
        if (!Pass(lastPercent)) {
            SleepSlice(FlashAPI::Timings().watchPass);
            continue;
        }
        // The node is switched on while the thread handle is still held, so IsIdle stays false and
        // the registry keeps the queue during this wait.
        if (wasTransmitting) {
            ReEnableTransmit();
        }
        if (ReleaseWhenEmpty()) {
            break;
        }
        // An item arrived while the node was switched back on.
        if (wasTransmitting) {
            DisableTransmit();
        }
    }
    // TryRemove may destroy this queue: nothing of it is touched after.
    const std::wstring ownSource = source;
    const unsigned ownNode = node;
    FlashAPI::TryRemove(ownSource, ownNode);
    // Notified under the lock: a waiter that sees the count fall has then
    // seen this thread's last touch of the process-wide objects.
    const std::lock_guard<std::mutex> lock(runningMutex);
    --runningWatchThreads;
    runningChanged.notify_all();
}

bool FlashAction::Pass(int& lastPercent)
{
    // One report per new percentage.
    const auto reportChange = [&](const FlashQueueItem& item, int progress, const wchar_t* stateText) {
        // One remembered percentage serves the whole queue. It starts at -1, so a first progress
        // of 0 is reported.
        if (progress != lastPercent) {
            Report(item, progress, stateText);
            lastPercent = progress;
        }
    };
    const std::lock_guard<std::mutex> lock(queueMutex);
    for (std::size_t at = 0; at < queue.size();) {
        FlashQueueItem& item = *queue[at];
        switch (item.GetState()) {
        case FlashItemState::Queued:
            // Items further back stay Queued until those before them are erased. A Start that
            // fails leaves the item Done, which the next pass removes.
            if (at == 0) {
                item.Start();
                Report(item, lastPercent, L"Starting...");
            }
            break;
        case FlashItemState::Downloading: {
            const int progress = item.GetProgress();
            reportChange(item, progress, L"Downloading...");
            if (item.ReadReceived()) {
                // The difference is signed, and so is the timeout after its cast: a last data time
                // slightly ahead of the clock gives a negative pause, not a huge one. With a
                // timeout of 1000, a pause of 1000 is still accepted and 1001 is not.
                const auto paused =
                    std::chrono::duration_cast<milliseconds>(FlashAPI::Now() - item.GetLastDataTime()).count();
                if (paused > static_cast<std::int64_t>(FlashAPI::GetTimeoutMillis(item.GetRemoteName()))) {
                    const bool handled = item.OnDataPause();
                    // A pause that showed the file whole is no time-out.
                    if (item.GetState() == FlashItemState::Downloading) {
                        Report(item, progress, L"Download timeout.");
                        TAVORIN_LOG(-1, L"Download timeout!");
                    }
                    if (!handled) {
                        item.RequestAbort();
                    }
                }
            }
            break;
        }
        case FlashItemState::Uploading:
            reportChange(item, item.GetProgress(), L"Uploading...");
            break;
        case FlashItemState::AbortRequested:
            // Never started: nothing to wait for. Else the worker winds up.
            if (!item.GetWorkerThread()) {
                item.SetState(FlashItemState::Done);
            }
            break;
        case FlashItemState::Done:
            // Progress decides the wording: 100 is Finished, while 99 or less is Aborted, which
            // covers failures too.
            lastPercent = item.GetProgress();
            Report(item, lastPercent, lastPercent == 100 ? L"Finished." : L"Aborted.");
            // The next item moves into this index, so the loop continues without advancing; an
            // item that becomes the head is thus started in the same pass. The reference `item`
            // must not be used after the erase.
            queue.erase(queue.begin() + static_cast<std::ptrdiff_t>(at));
            continue;
        default:
            break;
        }
        ++at;
    }
    return queue.empty();
}

bool FlashAction::ReleaseWhenEmpty()
{
    // An add appends before this check (and is seen), or takes the thread
    // lock after the handle is gone (and starts a new watch thread).
    const std::lock_guard<std::mutex> queueLock(queueMutex);
    const std::lock_guard<std::mutex> threadLock(threadMutex);
    if (!queue.empty()) {
        return false;
    }
    if (watchThread) {
        // The watch thread runs this itself and cannot join itself, so it detaches before dropping
        // its handle.
        watchThread->detach();
        watchThread.reset();
    }
    return true;
}

void FlashAction::DisableTransmit() { SwitchTransmit(false); }

void FlashAction::ReEnableTransmit() { SwitchTransmit(true); }

// Asks the node to change its state and waits for the transformer to show it, in a limited number
// of attempts. It gives up silently when they run out, the link is unknown or the queue is
// closing. No queue lock is held, so adds and aborts go on meanwhile.
void FlashAction::SwitchTransmit(bool on)
{
    const auto transformer = ConnectionHandler::getTransformer(source);
    if (!transformer) {
        return;
    }
    const FlashTimings timings = FlashAPI::Timings();
    for (unsigned attempt = 0; attempt < timings.transmitAttempts && !closing; ++attempt) {
        // A request goes out only if the state differs. Even a matching state is confirmed after a
        // wait before the method returns.
        if (transformer->isTransmitting(node) != on) {
            transformer->setTransmit(node, on);
        }
        const auto started = timings.StepNow();
        auto checked = started;
        while (!closing) {
            SleepSlice(timings.transmitSlice);
            // Computed once per slice so that the end of an attempt also brings a last look at the
            // state. With a recheck of 500 ms and an attempt of 1200 ms, the looks come shortly
            // after 500, 1000 and 1200.
            const bool attemptOver = timings.WaitedLongerThan(started, timings.transmitAttempt);
            if (attemptOver || timings.WaitedLongerThan(checked, timings.transmitRecheck)) {
                checked = timings.StepNow();
                if (transformer->isTransmitting(node) == on) {
                    return;
                }
            }
            if (attemptOver) {
                break;
            }
        }
    }
}

}  // namespace tavorin
