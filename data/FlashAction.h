// The transfer queue of one link and node: its transfers run one at a time,
// head first, under a watch thread that starts them, reports their progress,
// stops stalled downloads and removes finished ones. The registry
// (FlashAPI) owns the queues.
#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace boost {
class thread;
}

namespace tavorin {

class FlashQueueItem;
class LogWriterSettings;
class TavorinCommands;
enum ProgressUpdateType : std::uint32_t;

// The answers one node owes on one link, per kind of acknowledged request,
// over all the transfers of that node: a node answers one kind in the order
// it was asked and its answers name no request, so an answer is surely the
// last request's only when no earlier one still owed its answer. A late
// answer owed to an earlier transfer is thus counted as that one's, also
// when it comes between transfers. An answer lost for good leaves the kind
// untied while the link lives; one nobody owed (another sender's) leaves
// the count as it was.
class FlashAnswerCounts {
public:
    enum Kind : unsigned { Open, Create, Close, Write, Seek, Listing, Kinds };

    // The counts of that node on the source's link, kept while the link
    // lives; counts of their own when the link is unknown.
    static std::shared_ptr<FlashAnswerCounts> Of(const std::wstring& source, unsigned node);
    // Counts a flash-group answer that no transfer took.
    static void CountUntaken(const std::wstring& source, unsigned node, const TavorinCommands& response);
    // The kind of answer a flash-group response is; Kinds for none.
    static Kind KindOf(const TavorinCommands& response);

    // Before the request goes out; Withdrawn when it could not be sent.
    void Sent(Kind kind);
    void Withdrawn(Kind kind) { Settle(kind); }
    // True when the answer is the last request's.
    bool Answered(Kind kind) { return Settle(kind) == 1; }
    bool Owes(Kind kind) const;

private:
    // One answer less owed, never below none; the count before.
    unsigned Settle(Kind kind);

    std::array<std::atomic<unsigned>, Kinds> owed{};
};

// Lock order: the registry's flashMutex, then the queue lock, then the
// thread lock. The watch thread holds the queue lock for a whole pass.
class FlashAction {
public:
    // With pauseTransmit, a node that sends live data is paused while the
    // queue holds transfers.
    FlashAction(const std::wstring& source, unsigned node, bool pauseTransmit);
    // A watch thread that still runs is detached.
    ~FlashAction();
    FlashAction(const FlashAction&) = delete;
    FlashAction& operator=(const FlashAction&) = delete;

    // False when a transfer of that remote name is queued already.
    bool AddDownload(const std::wstring& remoteName, const LogWriterSettings& settings);
    bool AddUpload(const std::wstring& remoteName, const std::wstring& localName,
                   const std::vector<unsigned char>& data);
    // Aborts the first transfer of that name, whatever its kind.
    bool Abort(const std::wstring& remoteName);
    // The link closes: every transfer is aborted, its close sent without
    // waiting, and the node's transmission is no longer switched, which
    // would wait for a link that is going.
    void AbortAll();
    std::vector<std::wstring> GetQueuedDownloads() const;
    std::vector<std::wstring> GetQueuedUploads() const;
    // A flash-group response of the node, on the link's receive thread.
    void OnFlashResponse(const TavorinCommands& response);

    bool HasWatchThread() const;
    // Empty and without watch thread: the registry may drop it.
    bool IsIdle() const;

    // To the listeners for all links, as "<remote>:<state>:<local>"; the
    // local name may be empty. Reports come with the queue lock held (and
    // "Queued." with the registry lock too): a listener must not call the
    // flash functions from its callback, which would wait for itself.
    static void ProgressMessage(const std::wstring& source, unsigned node, ProgressUpdateType kind, int percent,
                                const std::wstring& remoteName, const std::wstring& stateText,
                                const std::wstring& localName);

    // Watch threads of every queue that have not ended yet.
    static unsigned RunningWatchThreads();
    // Waits until at most `count` watch threads run; false after `timeout`.
    static bool WaitForWatchThreads(unsigned count, std::chrono::milliseconds timeout);

private:
    // Tests look at the queues and wake their watch threads.
    friend class FlashQueueProbe;

    template <class MakeItem>
    bool Add(const std::wstring& remoteName, MakeItem makeItem);
    // The queue lock is held.
    bool Holds(const std::wstring& remoteName) const;
    std::vector<std::wstring> QueuedOfKind(ProgressUpdateType kind) const;
    void Report(const FlashQueueItem& item, int percent, const std::wstring& stateText) const;

    void WatchProcess();
    // One pass over the items; true when the queue is empty afterwards.
    bool Pass(int& lastPercent);
    // Releases the watch thread's handle when no item arrived meanwhile.
    bool ReleaseWhenEmpty();
    void DisableTransmit();
    void ReEnableTransmit();
    void SwitchTransmit(bool on);

    std::vector<std::shared_ptr<FlashQueueItem>> queue;
    mutable std::mutex queueMutex;
    std::shared_ptr<boost::thread> watchThread;
    mutable std::mutex threadMutex;
    const std::wstring source;
    const unsigned node;
    const bool wasTransmitting;
    std::atomic<bool> closing{false};
};

}  // namespace tavorin
