// One queued file transfer between the computer and a node's storage: the
// state its threads share, the blocking command steps its worker runs and
// the entry of the node's acknowledgements. Downloads and uploads derive.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "data/FlashAction.h"

namespace boost {
class thread;
}

namespace tavorin {

class DeviceInfo;
class FlashFileItem;
class FlashReadResponse;
class TavorinCommand;
class TavorinCommands;
enum ProgressUpdateType : std::uint32_t;

enum class FlashItemState : std::uint32_t {
    Queued = 0,
    Downloading = 1,
    Uploading = 2,
    AbortRequested = 3,
    Transferred = 4,
    Done = 5,
};

class FlashQueueItem {
public:
    // Without answer counts, those of the node on the source's link.
    FlashQueueItem(const std::wstring& source, unsigned node, const std::wstring& remoteName,
                   const std::wstring& localName, std::shared_ptr<FlashAnswerCounts> answers = nullptr);
    // A worker that still runs is detached; it must have set Done first.
    virtual ~FlashQueueItem();
    FlashQueueItem(const FlashQueueItem&) = delete;
    FlashQueueItem& operator=(const FlashQueueItem&) = delete;

    // Sets the running state and starts the worker; returns at once.
    virtual void Start() = 0;
    // The kind the item's progress is reported under.
    virtual ProgressUpdateType GeProgressUpdateType() const = 0;
    // One data response, on the link's receive thread.
    virtual void OnReadResponse(const FlashReadResponse& response);
    // The watch thread saw the data pause too long; true when the item deals
    // with it itself, else the transfer is aborted. Must not block.
    virtual bool OnDataPause() { return false; }

    // Records one flash-group response; called on the link's receive
    // thread and never blocks.
    void OnFlashResponse(const TavorinCommands& response);

    // The command steps, run one at a time by the item's worker: each sends
    // its request and waits for the node's answer, sending again after a
    // silent wait. An answer owed to an earlier listing does not end the
    // wait for the listing's own.
    bool OpenSDCard();
    bool CreateSDCard();
    // True when a data response arrived. Without a size, the whole file, or
    // all of it that is left when its size is not listed.
    bool ReadSDCard(std::uint32_t readSize = 0);
    // Moves the node's read position; false when the node refuses or
    // cannot.
    bool SeekSDCard(std::uint32_t position);
    // Sent once: the node appends what it gets, so a write whose answer was
    // lost must not go out again blindly. WriteAcknowledged tells a refusal
    // from a lost answer.
    bool WriteSDCard(const std::vector<unsigned char>& data);
    bool WriteAcknowledged() const { return writeAck.received.load(std::memory_order_acquire); }
    // The remote file's size as the node's listing gives it; false when the
    // listing does not come or does not hold the file. Waited for also
    // after an abort when `afterAbort` is set, as a close is.
    bool RemoteFileSize(std::uint32_t& size, bool afterAbort = false);
    // Whether the last answer of that kind surely answers the last request
    // sent: no earlier request of the kind, of this item or of an earlier
    // transfer of the node, still owed its answer, so a late one cannot
    // have stood in for it. Answers carry nothing that names their request.
    bool CreateTied() const { return createAck.Tied(); }
    bool WriteTied() const { return writeAck.Tied(); }
    bool ListingTied() const { return listedAck.Tied(); }
    bool SeekTied() const { return seekAck.Tied(); }
    bool SeekAcknowledged() const { return seekAck.received.load(std::memory_order_acquire); }
    // Also after an abort: the node's file is closed whatever happened.
    // Waited for and sent again like any step; sent once without waiting
    // only when the item's link closes.
    bool CloseSDCard();

    const std::wstring& GetSource() const { return source; }
    unsigned GetNode() const { return node; }
    const FlashFileItem& GetFlashItem() const { return *flashItem; }
    const std::wstring& GetRemoteName() const;
    const DeviceInfo& GetDeviceInfo() const { return *deviceInfo; }
    // Set by a download's Start; read it after Start.
    const std::wstring& GetLocalName() const { return localName; }
    // Done is a worker's last act before the watch thread destroys the item:
    // released by the worker, acquired by the watch thread.
    FlashItemState GetState() const { return state.load(std::memory_order_acquire); }
    void SetState(FlashItemState changed) { state.store(changed, std::memory_order_release); }
    // AbortRequested, unless the item is Done already: its worker has ended
    // and would never answer the request. False when it was Done.
    bool RequestAbort()
    {
        FlashItemState current = GetState();
        while (current != FlashItemState::Done) {
            if (state.compare_exchange_weak(current, FlashItemState::AbortRequested, std::memory_order_acq_rel,
                                                std::memory_order_acquire)) {
                return true;
            }
        }
        return false;
    }
    // RequestAbort for a link that closes: the close of the node's file
    // then goes out once, without waiting for an answer that cannot come.
    bool AbortAsLinkCloses()
    {
        linkClosing.store(true, std::memory_order_release);
        return RequestAbort();
    }
    int GetProgress() const { return progress.load(std::memory_order_relaxed); }
    bool ReadReceived() const { return readReceived.load(std::memory_order_acquire); }
    std::chrono::system_clock::time_point GetLastDataTime() const;
    std::shared_ptr<boost::thread> GetWorkerThread() const;

protected:
    // One kind of acknowledgement. The last answer is one word, so that its
    // result, whether it was the last request's and a listing's size are
    // read together; stored before the flag.
    struct Acknowledgement {
        explicit Acknowledgement(FlashAnswerCounts::Kind kind) : kind(kind) {}

        const FlashAnswerCounts::Kind kind;
        std::atomic<bool> received{false};
        std::atomic<std::uint64_t> last{0};

        bool Result() const { return (last.load(std::memory_order_acquire) & 1U) != 0; }
        bool Tied() const { return (last.load(std::memory_order_acquire) & 2U) != 0; }
        std::uint32_t Size() const { return static_cast<std::uint32_t>(last.load(std::memory_order_acquire) >> 32); }
        void Take(bool ok, bool tied, std::uint32_t size = 0)
        {
            last.store((std::uint64_t{size} << 32) | (tied ? 2U : 0U) | (ok ? 1U : 0U), std::memory_order_release);
            received.store(true, std::memory_order_release);
        }
    };

    void StartWorker(std::function<void()> body);
    // Wakes the worker from its current sleep when interruption is on.
    void WakeWorker();
    // A report of the item's own, without a percentage.
    void Report(const std::wstring& stateText) const;
    bool IsAborted() const { return GetState() == FlashItemState::AbortRequested; }
    // Whether the item's link closes or is gone from the registry already,
    // a step ahead of its abort: then aborted as AbortAsLinkCloses does.
    bool LinkClosed();
    // The end of every worker: CloseRemoteFile, then Done as its very last
    // act.
    void CloseAndEnd();
    // Says when the item was aborted and closes the node's file.
    void CloseRemoteFile();
    // One slice of sleep; an interruption ends it early and is swallowed.
    static void SleepSlice(std::chrono::milliseconds slice);

    const std::wstring source;
    const unsigned node;
    std::shared_ptr<FlashFileItem> flashItem;
    std::shared_ptr<DeviceInfo> deviceInfo;
    std::wstring localName;
    std::atomic<FlashItemState> state{FlashItemState::Queued};
    std::atomic<int> progress{-1};
    // Nanoseconds of the system clock.
    std::atomic<std::int64_t> lastDataTime{0};
    std::atomic<std::uint64_t> firstBlockSize{0};
    // Shared by every transfer of the node on the link.
    const std::shared_ptr<FlashAnswerCounts> answers;
    Acknowledgement openAck{FlashAnswerCounts::Open};
    Acknowledgement createAck{FlashAnswerCounts::Create};
    Acknowledgement closeAck{FlashAnswerCounts::Close};
    Acknowledgement writeAck{FlashAnswerCounts::Write};
    Acknowledgement seekAck{FlashAnswerCounts::Seek};
    // Listings that hold the item's file, with its size.
    Acknowledgement listedAck{FlashAnswerCounts::Listing};
    std::atomic<bool> readReceived{false};
    std::atomic<bool> linkClosing{false};

private:
    // Sends the request until `received` is set, the item is aborted (unless
    // `afterAbort`) or the sends (0: the timings' number) are used up; false
    // when the link is unknown or a send failed. Each send is counted as
    // owing an answer of the kind of `counted` when given.
    bool RunStep(const std::shared_ptr<TavorinCommand>& request, std::atomic<bool>& received, unsigned sends = 0,
                 Acknowledgement* counted = nullptr, bool afterAbort = false);
    // Whether a counted step may stop waiting: an answer came that is, for
    // a listing, its own or, with none owed any more, the last there is.
    bool Settled(const std::atomic<bool>& received, const Acknowledgement* counted) const;
    // Notes the size of the item's file when the listing holds it.
    void OnListing(const std::vector<FlashFileItem>& files);
    bool Send(const std::shared_ptr<TavorinCommand>& request) const;

    mutable std::mutex workerMutex;
    std::shared_ptr<boost::thread> workerThread;
};

}  // namespace tavorin
