// The entry of file transfers with the nodes' storage: one transfer queue
// per link and node, created on the first start for that node and dropped by
// its watch thread when it runs empty; the state the queues and items share
// and the timings of every wait.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "data/TavorinCommands.h"

namespace tavorin {

class LogWriterSettings;
class FlashAction;

// Every wait of the transfers, process-wide; tests shorten them.
struct FlashTimings {
    // A command step polls for its acknowledgement in slices of this.
    std::chrono::milliseconds stepSlice{100};
    // A step sends again when no acknowledgement came within this.
    std::chrono::milliseconds stepWait{2500};
    unsigned stepSends = 3;
    // A download's worker looks at its state this often.
    std::chrono::milliseconds downloadSlice{500};
    // A queue's watch thread passes this often.
    std::chrono::milliseconds watchPass{200};
    // Switching a node's live transmission: poll slice, recheck, attempt
    // length and number of attempts.
    std::chrono::milliseconds transmitSlice{100};
    std::chrono::milliseconds transmitRecheck{500};
    std::chrono::milliseconds transmitAttempt{2500};
    unsigned transmitAttempts = 3;
    // RemoveAll looks again for running watch threads this often.
    std::chrono::milliseconds removeAllPoll{50};
    // The clock of data pauses; the system clock when empty.
    std::function<std::chrono::system_clock::time_point()> clock;
    // The clock the waits for an answer are measured on; the steady clock
    // when empty. Tests move it past a wait the node leaves unanswered.
    std::function<std::chrono::steady_clock::time_point()> stepClock;

    std::chrono::steady_clock::time_point StepNow() const
    {
        return stepClock ? stepClock() : std::chrono::steady_clock::now();
    }
    // Whether more than `wait` passed on the step clock since `since`.
    bool WaitedLongerThan(std::chrono::steady_clock::time_point since, std::chrono::milliseconds wait) const
    {
        return StepNow() - since > wait;
    }
};

// Lock order: flashMutex, then a queue's lock, then its thread lock. Watch
// threads only try flashMutex, and RemoveAll never sleeps holding it.
class FlashAPI {
public:
    // False when a transfer of that remote name is queued for the node.
    static bool DownloadFileStart(const std::wstring& source, unsigned addrID, const std::wstring& remoteFile,
                                  const LogWriterSettings& settings);
    // The stops abort by remote name, whatever the kind of the transfer.
    static bool DownloadFileStop(const std::wstring& source, unsigned addrID, const std::wstring& remoteFile);
    // An empty source: the downloads of every link and node, links by
    // name, nodes by id, whatever addrID is.
    static std::vector<std::wstring> PendingDownloads(const std::wstring& source, unsigned addrID);
    static bool UploadFileStart(const std::wstring& source, unsigned addrID, const std::wstring& localFile,
                                const std::wstring& remoteFile, const std::vector<std::uint8_t>& payload);
    static bool UploadFileStop(const std::wstring& source, unsigned addrID, const std::wstring& remoteFile);
    static std::vector<std::wstring> PendingUploads(const std::wstring& source, unsigned addrID);
    // Every flash-group response of a link, on its receive thread; handled
    // to its end (a download's write included) under the registry and
    // queue locks. Dropped for a node without queue.
    static void OnFlashResponse(const std::wstring& source, unsigned addrID, const TavorinCommands& response);
    // Aborts the transfers of the source (of every source when empty) and
    // returns once their watch threads ended.
    static void RemoveAll(const std::wstring& source);
    // Drops the node's queue when the registry lock is free at once and the
    // queue is empty without watch thread.
    static void TryRemove(const std::wstring& source, unsigned addrID);
    // Whether the node has a queue.
    static bool HasQueue(const std::wstring& source, unsigned addrID);
    // Whether an upload or download of the node is queued or running; an
    // empty source: of any node of any link, as the lists above.
    static bool TransfersPending(const std::wstring& source, unsigned addrID);

    // A firmware run keeps the node's flash to itself while `owner` lives:
    // every start of a transfer of the node is refused from now on. True
    // once no transfer of the node is queued or running any more.
    static bool HoldForFirmware(const std::wstring& source, unsigned addrID, const std::shared_ptr<const void>& owner);
    // Why a transfer of the node cannot start now, in words; empty when it can.
    static std::wstring StartRefusal(const std::wstring& source, unsigned addrID);
    // The upload of a file the node's own firmware run needs: not refused
    // by the run's hold.
    static bool FirmwareUploadStart(const std::wstring& source, unsigned addrID, const std::wstring& remoteFile,
                                    const std::vector<std::uint8_t>& payload);

    // The longest pause allowed between two data responses of a download
    // of that remote file.
    static std::uint32_t GetTimeoutMillis(const std::wstring& name);
    static bool IsRemovingAll();

    static FlashTimings Timings();
    static void SetTimings(const FlashTimings& timings);
    // Now, on the clock of the timings.
    static std::chrono::system_clock::time_point Now();

    // The pause allowed for ".LOG" files; a twentieth of it for others.
    static std::atomic<std::uint32_t> flashTimeoutMillis;
    // Set by RemoveAll and never cleared by the library: some link's
    // transfers were removed. The closes of that link's items are sent
    // once without waiting; every other close waits for its answer.
    static std::atomic<bool> removingAll;
    // Guards flashActions; the outermost lock of the transfers.
    static std::mutex flashMutex;

private:
    // Tests look at the queues and wake their watch threads.
    friend class FlashQueueProbe;

    template <class Visit>
    static void ForEachMatching(const std::wstring& source, Visit visit);
    // The names one getter of the matching queues lists.
    template <class Queued>
    static std::vector<std::wstring> Pending(const std::wstring& source, unsigned addrID, Queued queued);

    // Under flashMutex.
    static bool HeldForFirmware(const std::wstring& source, unsigned addrID);
    static bool AddUpload(const std::wstring& source, unsigned addrID, const std::wstring& localFile,
                          const std::wstring& remoteFile, const std::vector<std::uint8_t>& payload);

    static std::map<std::wstring, std::map<unsigned, std::shared_ptr<FlashAction>>> flashActions;
    // The firmware runs' holds, by link and node; under flashMutex.
    static std::map<std::pair<std::wstring, unsigned>, std::weak_ptr<const void>> firmwareHolds;
};

}  // namespace tavorin
