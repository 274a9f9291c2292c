// Loss filling: one job per recorded own binary log. The job analyses the
// log into a frame table keyed by the network-wide frame number, works out
// per node the frames the radio lost, fetches them from the nodes' flash
// and writes the log again with them in place. Jobs are registered by the
// log's path as the caller passed it; progress goes to the listeners for all
// ports (types 1 analysis, 2 fetch and statistics, 3 merge and job end).
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <shared_mutex>
#include <string>
#include <utility>
#include <vector>

#include "data/BinaryFillerTypes.h"
#include "data/DeviceInfo.h"
#include "data/SampleLoss.h"
#include "data/TavorinCommands.h"

namespace boost {
class thread;
}

namespace tavorin {

class FillClock;
class LibraryServices;
class TransformSample;
class TvlogWriter;
enum ProgressUpdateType : std::uint32_t;

namespace test {
class FillerPeer;
}

class BinaryFiller {
public:
    // Answers of the logging group from the links' decoding threads: open,
    // close and read answers go to the first job fetching from that node
    // through that port; others are dropped.
    static void OnLoggingResponse(const std::wstring& port, unsigned addrID, const TavorinCommands& command);

    // The process-wide options of every job, plain stores. 0 retries leaves
    // the count as it is; 0 slots changes nothing.
    static void setRequestRetries(std::uint32_t retries);
    static void setKeepBackup(bool keep);
    static void setChangeNoSlots(std::uint8_t slots);
    static void setMaxFlashDiff(std::uint32_t seconds);
    static void setEnableStatistics(bool enable);
    static std::uint32_t getRequestRetries();
    static bool getKeepBackup();
    static std::uint8_t getChangeNoSlots();
    static std::uint32_t getMaxFlashDiff();
    static bool getEnableStatistics();

    // False when the file has a job, also a stopped one that has not yet
    // cleaned up.
    static bool StartFillFile(const std::wstring& file, const std::wstring& port);
    // Stops the file's job, which still re-enables the nodes and merges what
    // it fetched; forgets the device information kept for the file.
    static void StopFillFile(const std::wstring& file);
    // The file has a job that was not stopped.
    static bool PendingFillFile(const std::wstring& file);
    static bool HasDeviceInfo(const std::wstring& file);
    // From the running job's decoder, else the copy kept after the job, else
    // the record of serial number 0.
    static DeviceInfo GetDeviceInfo(const std::wstring& file, unsigned addrID);
    // Library shut-down: stops every job and waits for its worker; the jobs
    // neither merge nor keep device information.
    static void RemoveAll();

    // Jobs made from now on take this clock; returns the one used before.
    static std::shared_ptr<const FillClock> SetClock(std::shared_ptr<const FillClock> clock);

    // Starts the worker "FillLoss".
    BinaryFiller(const std::wstring& file, const std::wstring& port);
    ~BinaryFiller();
    BinaryFiller(const BinaryFiller&) = delete;
    BinaryFiller& operator=(const BinaryFiller&) = delete;

    // Only the test peer makes one: a job whose phases the caller drives.
    class WithoutWorker {
        WithoutWorker() = default;
        friend class BinaryFiller;
        friend class test::FillerPeer;
    };
    BinaryFiller(const std::wstring& file, const std::wstring& port, WithoutWorker);

private:
    friend class test::FillerPeer;

    // ---- The job (BinaryFiller.cpp) ----
    // The worker's body: analysis, fetch, re-enabling, merge, clean-up.
    void StartFillFile();
    void StopFillFile(FillStopType type);
    // The worker's last act; destroys the job unless it is being removed.
    void CleanUp();
    // The fetch with the statistics thread beside it, then the final pass.
    bool FetchWithStatistics();
    void Report(ProgressUpdateType type, unsigned node, int count, const std::wstring& text) const;
    // "TotalLoss " and the share in percent; a share left that would show
    // as 0.00 shows as 0.01.
    static std::wstring TotalLossText(double share, bool anyLeft);
    // Bytes of the first record of an entry's data, by its length prefix.
    static std::size_t OwnRecordLength(const std::vector<std::uint8_t>& data);
    // The bytes of a record after its headers, which a frame's flash copy
    // and its recorded one share; false when they end beyond the record.
    static bool RecordBody(const std::vector<std::uint8_t>& record, std::vector<std::uint8_t>& out);
    // Whether an entry's data begins with the frame's own record, a message
    // of the node carrying the frame number, and that record's body. A
    // frame lost at the analysis may hold only records the log kept with it.
    static bool OwnRecordBody(const std::vector<std::uint8_t>& data, std::uint32_t addrID, std::uint32_t sn,
                              std::vector<std::uint8_t>& body);

    // ---- Analysis of the recorded log (BinaryFillerAnalysis.cpp) ----
    struct Analysis;
    // Missing frames one analysis lists at most, over all its nodes: a few
    // damaged frame numbers would otherwise list millions, each kept and
    // asked for. The fill of a real log stays far below.
    static constexpr std::uint64_t kMostListedFrames = std::uint64_t(1) << 20;
    std::uint64_t mostListedFrames = kMostListedFrames;
    void AnalyzeFile();
    void DetermineMissingRanges(bool buildPieces);
    void MakeBackup() const;
    // The node's frames after `from` and before `to`, across the counter's
    // wrap; none when `to` does not follow `from`.
    std::vector<std::uint32_t> FramesBetween(std::uint32_t addrID, std::uint32_t from, std::uint32_t to) const;

    // Where the replay, which reads the log's damaged bytes from `from` as
    // records of its own, begins a whole record again at or after `to`;
    // `to` when it never does.
    std::uint64_t ReplayResynced(std::uint64_t from, std::uint64_t to, unsigned lengthBytes) const;

    // Per node the samples the log lacks, by the one counting rule, on the
    // analysis's framing of the log; a log that cannot be read counts nothing.
    static std::map<std::uint32_t, SampleLoss> CountLoss(const std::wstring& file);
    // A node's latest sample record, from which the samples it lost before
    // its next one are reckoned.
    struct SampleTrail {
        bool seen = false;
        // Its first sample's frame number, its last sample's time, its samples.
        std::uint32_t frame = 0;
        double time = 0;
        std::size_t samples = 0;
    };
    // Counts a node's sample record into its loss by the one counting rule,
    // and where the decoder's time starts over near the counter's wrap, by
    // the frame numbers as far from it; returns the samples lost before the
    // record.
    static std::uint32_t CountRecordLoss(const TransformSample& decoder, std::uint32_t node,
                                         const std::vector<Sample>& samples, SampleTrail& trail, SampleLoss& loss);

    // ---- What the fill recovered (BinaryFillerMerge.cpp) ----
    // A reason why the node's lost samples were not fetched.
    void NoteUnrecovered(std::uint32_t addrID, const std::wstring& reason);
    // Why the node's latest attempt failed, which a later attempt may
    // overcome: it counts only while no attempt has begun since.
    void NoteFailedAttempt(std::uint32_t addrID, const std::wstring& reason);
    // Reports how many of the lost samples are in the log now, and why the
    // others are not; returns the samples still lost.
    std::uint64_t ReportSummary(bool logRewritten);

    // ---- Merge, statistics and the frame table (BinaryFillerMerge.cpp) ----
    void UpdatePercentages(bool final);
    // Empty when the log is in its place (or was left alone on purpose),
    // else why the log was not replaced.
    std::wstring MergeData(bool merge);
    // Marks the node's frames from `startSn` up to `firstAvailable`, or to
    // the end of its flash file without one; returns how many of its
    // missing frames it marked that were not marked before.
    std::size_t MarkUnavailable(std::uint32_t addrID, std::uint32_t startSn,
                                std::optional<std::uint32_t> firstAvailable);
    // A frame read from the node's flash fills its place in the table where
    // the log lacks it and leaves the pieces' missing frames; one the log
    // holds is compared with the log's. False when they differ: the node's
    // mapping is wrong, and everything fetched from it is taken out again.
    bool StoreFetchedFrame(std::uint32_t addrID, std::uint32_t sn, const std::vector<std::uint8_t>& record);
    // Under framesMutex: takes the node's fetched frames out of the table.
    void DiscardFetched(std::uint32_t addrID);
    void RestoreToPieces(std::uint32_t addrID, std::uint32_t sn);
    // One pass of the statistics loop; false when nothing remains.
    bool PercentagesPass(bool final);
    void StatisticsPass(bool done);
    void RemoveFromPieces(std::uint32_t addrID, std::uint32_t sn);
    // Whether the frame lies within the piece, across the counter's wrap.
    bool InPiece(const PercentageInfo& info, std::uint32_t sn) const;
    // Writes the log's bytes from its first record on, with the fetched
    // records at their places; empty, else why not.
    std::wstring CopyWithFetched(TvlogWriter& writer, const std::atomic<bool>& writeFailed,
                                 std::map<std::uint32_t, int>& progress);
    // Puts the merged file in the log's place, or removes it on removal;
    // empty, else why the log could not be replaced.
    std::wstring ReplaceLog(const std::wstring& tempName) const;

    // ---- Node preparation (BinaryFillerPreparation.cpp) ----
    void DeterminePorts();
    void ChangeNoOfSlots(std::uint8_t slots, std::uint8_t& oldSlots, bool wait);
    // All nodes that streamed during the job, on threads of their own.
    void ReEnableTransmit();
    // Before a command that closes the node's files, stops its logging or
    // writes its configuration: waits while an upload or download of the
    // node is queued or running. False when `stop` ended the wait.
    bool AwaitTransfersEnd(const std::wstring& port, std::uint32_t addrID, const std::wstring& name,
                           const std::atomic<bool>& stop);
    bool AwaitTransfersEnd(std::uint32_t addrID, const std::atomic<bool>& stop);
    // One node, through the link of its flashInfo; nothing without one.
    void StopLogging(std::uint32_t addrID);
    void DisableTransmit(std::uint32_t addrID);
    void ReEnableTransmit(std::uint32_t addrID);
    // Sets the node's remoteFile when its flash holds a log of the log's
    // time; true when the node listed its files, false when it never did.
    bool DetermineFlashFile(std::uint32_t addrID);
    bool CheckMatchingFlashFile(std::uint32_t addrID, bool& listing);
    bool AwaitTransmitting(TransformSample& link, std::uint32_t addrID, bool wanted, const std::atomic<bool>& stop);
    std::pair<std::wstring, std::wstring> NodePortAndName(std::uint32_t addrID);

    // ---- Flash request exchange (BinaryFillerExchange.cpp) ----
    using FrameRanges = std::vector<std::pair<std::uint32_t, std::uint32_t>>;
    // Opens (closes) the node's flash file; true when the node answered
    // with success within 10.001 s.
    bool BeginRequestRange(const FlashInfo& info);
    bool EndRequestRange(const FlashInfo& info);
    // Open with up to 3 closes and 3 opens after a failure, then a pause.
    bool OpenRemoteFile(std::uint32_t addrID);
    void RequestRange(const FrameRanges& ranges, const FlashInfo& info);
    void RequestRange(std::uint32_t first, std::uint32_t end, const FlashInfo& info);
    // The same with the node's own counters.
    void RequestCounters(const FrameRanges& counters, const FlashInfo& info);
    // Under requestInfoMutex: the node's flash counter of a frame of the log.
    std::uint32_t FrameToCounter(std::uint32_t addrID, std::uint32_t number);
    // Read and clear the node's answer flags.
    bool CheckOpenResponse(std::uint32_t addrID, bool& opened);
    bool CheckCloseResponse(std::uint32_t addrID, bool& closed);
    // Polls the answer flags every 50 ms until an answer, a stop or 10.001 s.
    bool AwaitAnswer(std::uint32_t addrID, bool (BinaryFiller::*check)(std::uint32_t, bool&),
                     const wchar_t* checkName, const wchar_t* timeoutName);
    // Consumes the node's oldest read answer: its status code, -1 for none.
    int CheckReadResponse(std::uint32_t addrID, std::vector<RequestRangeResponse>& out);
    // This job's share of OnLoggingResponse; false when it does not fetch
    // from that node through that port.
    bool ServeLoggingResponse(const std::wstring& port, std::uint32_t addrID, const TavorinCommands& command);
    // A node's flash counter as (frame number of the log, counter).
    std::pair<std::uint32_t, std::uint32_t> FlashCounterToFrame(std::uint32_t addrID, std::uint32_t counter);

    // ---- Fetching from the nodes' flash (BinaryFillerFetch.cpp) ----
    // The request cycles; true when a node's request thread was started.
    bool RequestData();
    void RequestDataThread(const std::wstring& port, std::uint32_t addrID);
    // One attempt for one node; false when it failed and may be retried.
    bool RequestData(const std::wstring& port, std::uint32_t addrID);
    // The range loop of an attempt.
    bool ReadRanges(std::uint32_t addrID, const std::wstring& name);
    // Under framesMutex: the range's first frame neither fetched nor known
    // to be missing from the node's flash.
    std::optional<std::uint32_t> FirstOwed(std::uint32_t addrID, const RequestRangeData& range) const;
    void JoinRequestThreads();
    std::wstring NodeName(std::uint32_t addrID);
    // Waits for a read answer of the node, a stop or the time; true when one is queued.
    bool WaitForReadAnswer(std::uint32_t addrID, std::chrono::milliseconds length);
    // The first frame number of the node's flash log; none when not known.
    std::optional<std::uint32_t> GetFirstFrameNumber(std::uint32_t addrID);
    enum class OffsetCheck {
        Found,
        // The flash answered, but none of its frames matches the recording.
        NotFound,
        // The flash did not answer.
        Silent,
    };
    // Finds the node's frameOffset or counterOffset by the recorded frames
    // its flash holds byte for byte.
    OffsetCheck CheckFrameOffset(std::uint32_t addrID);
    // The records the node's flash holds from frame `first` to `last`, read
    // under the offsets in force; false when the node never answered.
    bool ReadFlashWindow(std::uint32_t addrID, std::uint32_t first, std::uint32_t last,
                         std::vector<RequestRangeResponse>& out);
    // Read answers still queued from an earlier request.
    void DropReadAnswers(std::uint32_t addrID);
    // The node is not asked again in later cycles: its flash gave its final
    // word, and the reason is noted.
    void Settle(std::uint32_t addrID);
    bool Settled(std::uint32_t addrID);

    std::wstring fileName;
    // The link the log was recorded from.
    std::wstring portName;
    std::int64_t logCreateDate = 0;
    std::atomic<bool> stopRequested{false};
    std::atomic<bool> removing{false};
    std::atomic<bool> stopAnalyzer{false};
    // A frame came from some node's flash.
    std::atomic<bool> fetchedAny{false};
    // Guarded by fillerMutex.
    std::shared_ptr<boost::thread> worker;
    // The worker after a stop by the user, kept so that a removal can still
    // wait for it before the job is destroyed.
    std::shared_ptr<boost::thread> stoppedWorker;
    std::map<std::uint32_t, std::shared_ptr<boost::thread>> requestThreads;
    std::map<std::uint32_t, bool> requestActive;
    // Nodes whose attempt failed in this cycle; guarded by activeMutex. They
    // no longer keep other failed nodes retrying.
    std::set<std::uint32_t> failedInCycle;
    // Nodes asked no more; guarded by activeMutex.
    std::set<std::uint32_t> settledNodes;
    // Guarded by fillerMutex where the registry reads it.
    std::shared_ptr<TransformSample> transformer;
    std::mutex threadMutex;
    std::mutex activeMutex;
    AnalyzeInfo analyzeInfo;
    std::map<std::uint32_t, RequestInfo> requestInfo;
    std::map<int, PercentageInfo> percentages;
    std::mutex requestInfoMutex;
    // Under requestInfoMutex: a read answer arrived or the job stops.
    std::condition_variable requestWake;
    std::mutex percentageMutex;
    std::mutex statisticsMutex;
    std::int64_t statisticsTime = 0;
    std::map<std::uint32_t, ReceiveStatistics> statistics;
    // Written by the analysis only.
    std::map<std::uint32_t, SampleLoss> lostAtAnalysis;
    // The log as analysed: where its first record begins, its size, and
    // where bytes that frame no record begin, with where the replay reads
    // whole records again after them (where they end when it never does).
    std::uint64_t logStart = 0;
    std::uint64_t logSize = 0;
    std::map<std::uint64_t, std::uint64_t> damagedSpans;
    // Why the analysis ended the job, told as the job's end.
    std::wstring analysisFailure;
    std::mutex reasonMutex;
    std::map<std::uint32_t, std::set<std::wstring>> unrecoveredReasons;
    std::map<std::uint32_t, std::wstring> failedAttempts;
    // Guards analyzeInfo.frames while request threads may exist.
    std::mutex framesMutex;
    // Under framesMutex: per node, the entries the fetch filled and the bytes
    // it put in front of each; and the nodes whose flash copy contradicted
    // the recording, of which nothing is kept.
    std::map<std::uint32_t, std::vector<std::pair<FrameKey, std::size_t>>> fetchedFrames;
    std::set<std::uint32_t> mismatchedNodes;
    std::shared_ptr<const FillClock> clock;
    // The library functions the job reaches the links through.
    std::shared_ptr<const LibraryServices> services;

    static std::atomic<std::uint32_t> requestRetries;
    static std::atomic<bool> keepBackup;
    static std::atomic<std::uint8_t> changeNoSlots;
    static std::atomic<std::uint32_t> maxFlashDiff;
    static std::atomic<bool> enableStatistics;

    static std::map<std::wstring, std::shared_ptr<BinaryFiller>> binaryFillers;
    // Node identities of finished jobs by log path and addressing id.
    static std::map<std::wstring, std::map<std::uint32_t, DeviceInfo>> deviceInfo;
    // Taken exclusively by every registry operation.
    static std::shared_timed_mutex fillerMutex;
    // Set while RemoveAll runs.
    static std::atomic<bool> abortDestuct;
};

}  // namespace tavorin
