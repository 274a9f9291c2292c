// Reaches into a loss-filling job the way the fetch does: its phases, the
// frame table operations, the merge and the statistics. Also job clocks
// whose sleeps move a time of their own: in a hundredth of their length, or
// at once.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <shared_mutex>
#include <string>
#include <utility>
#include <vector>

#include <boost/thread/thread.hpp>

#include "data/BinaryFiller.h"
#include "data/FillClock.h"

namespace tavorin::test {

class FillerPeer {
public:
    // A job without worker: the test drives its phases.
    static std::shared_ptr<BinaryFiller> Idle(const std::wstring& file, const std::wstring& port)
    {
        return std::make_shared<BinaryFiller>(file, port, BinaryFiller::WithoutWorker());
    }

    explicit FillerPeer(BinaryFiller& job) : job(job) {}

    // RemoveAll is running.
    static bool RemovingAll() { return BinaryFiller::abortDestuct; }

    // The worker's analysis phase.
    void Analyze()
    {
        job.AnalyzeFile();
        job.DeterminePorts();
        job.DetermineMissingRanges(true);
    }
    void AnalyzeFile() { job.AnalyzeFile(); }
    void DetermineMissingRanges(bool buildPieces) { job.DetermineMissingRanges(buildPieces); }
    std::wstring MergeData(bool merge) { return job.MergeData(merge); }
    void UpdatePercentages(bool final) { job.UpdatePercentages(final); }
    std::uint64_t ReportSummary(bool logRewritten) { return job.ReportSummary(logRewritten); }
    // The analysis lists no more missing frames than this.
    void SetMostListedFrames(std::uint64_t frames) { job.mostListedFrames = frames; }
    void MarkUnavailable(std::uint32_t addrID, std::uint32_t startSn, std::optional<std::uint32_t> firstAvailable)
    {
        job.MarkUnavailable(addrID, startSn, firstAvailable);
    }
    bool StoreFetchedFrame(std::uint32_t addrID, std::uint32_t sn, const std::vector<std::uint8_t>& record)
    {
        return job.StoreFetchedFrame(addrID, sn, record);
    }

    // The flash request exchange.
    bool BeginRequestRange(const FlashInfo& info) { return job.BeginRequestRange(info); }
    bool EndRequestRange(const FlashInfo& info) { return job.EndRequestRange(info); }
    bool OpenRemoteFile(std::uint32_t addrID) { return job.OpenRemoteFile(addrID); }
    void RequestRange(const std::vector<std::pair<std::uint32_t, std::uint32_t>>& ranges, const FlashInfo& info)
    {
        job.RequestRange(ranges, info);
    }
    bool CheckOpenResponse(std::uint32_t addrID, bool& opened) { return job.CheckOpenResponse(addrID, opened); }
    int CheckReadResponse(std::uint32_t addrID, std::vector<RequestRangeResponse>& out)
    {
        return job.CheckReadResponse(addrID, out);
    }
    bool ReadFlashWindow(std::uint32_t addrID, std::uint32_t first, std::uint32_t last,
                         std::vector<RequestRangeResponse>& out)
    {
        return job.ReadFlashWindow(addrID, first, last, out);
    }
    std::shared_ptr<TransformSample> Transformer() { return job.transformer; }
    // Node preparation.
    void SetLogCreateDate(std::int64_t seconds) { job.logCreateDate = seconds; }
    void DeterminePorts() { job.DeterminePorts(); }
    bool DetermineFlashFile(std::uint32_t addrID) { return job.DetermineFlashFile(addrID); }
    void ReEnableTransmit() { job.ReEnableTransmit(); }
    void ChangeNoOfSlots(std::uint8_t slots, std::uint8_t& oldSlots) { job.ChangeNoOfSlots(slots, oldSlots, false); }
    void StopLogging(std::uint32_t addrID) { job.StopLogging(addrID); }
    void DisableTransmit(std::uint32_t addrID) { job.DisableTransmit(addrID); }
    // A stop as the user's, without the registry.
    void SetStopRequested(bool stop) { job.stopRequested = stop; }
    // The fetch.
    bool RequestData() { return job.RequestData(); }
    bool ReadRanges(std::uint32_t addrID, const std::wstring& name) { return job.ReadRanges(addrID, name); }
    bool WaitForReadAnswer(std::uint32_t addrID, std::chrono::milliseconds length)
    {
        return job.WaitForReadAnswer(addrID, length);
    }
    std::optional<std::uint32_t> GetFirstFrameNumber(std::uint32_t addrID) { return job.GetFirstFrameNumber(addrID); }

    // Puts a job into the registry under its log, as StartFillFile would;
    // the registration ends with the returned guard.
    static std::shared_ptr<void> Register(const std::wstring& file, const std::shared_ptr<BinaryFiller>& job)
    {
        {
            const std::lock_guard<std::shared_timed_mutex> lock(BinaryFiller::fillerMutex);
            BinaryFiller::binaryFillers[file] = job;
        }
        return std::shared_ptr<void>(nullptr, [file](void*) {
            const std::lock_guard<std::shared_timed_mutex> lock(BinaryFiller::fillerMutex);
            BinaryFiller::binaryFillers.erase(file);
        });
    }

    AnalyzeInfo& Info() { return job.analyzeInfo; }
    std::map<std::uint32_t, RequestInfo>& Requests() { return job.requestInfo; }
    std::map<int, PercentageInfo>& Pieces() { return job.percentages; }
    std::map<std::uint32_t, ReceiveStatistics>& Statistics() { return job.statistics; }
    void SetStatisticsTime(std::int64_t seconds) { job.statisticsTime = seconds; }
    std::int64_t LogCreateDate() const { return job.logCreateDate; }
    bool StopRequested() const { return job.stopRequested; }
    void SetRemoving(bool removing) { job.removing = removing; }
    void SetStopAnalyzer(bool stop) { job.stopAnalyzer = stop; }

private:
    BinaryFiller& job;
};

// Time moves only by the sleeps of the job's threads, each taking the
// given microseconds of real time per millisecond.
class ScaledFillClock : public FillClock {
public:
    static constexpr std::int64_t kStart = 1700000000000;  // milliseconds since the epoch

    explicit ScaledFillClock(std::int64_t microsPerMs = 10) : microsPerMs(microsPerMs) {}

    TimePoint Now() const override
    {
        return TimePoint(std::chrono::duration_cast<TimePoint::duration>(
            std::chrono::milliseconds(kStart + elapsed.load())));
    }
    void Sleep(std::chrono::milliseconds length) const override
    {
        elapsed += length.count();
        boost::this_thread::sleep(boost::posix_time::microseconds(length.count() * microsPerMs));
    }
    void Wait(std::condition_variable& wake, std::unique_lock<std::mutex>& lock,
              std::chrono::milliseconds length) const override
    {
        elapsed += length.count();
        wake.wait_for(lock, std::chrono::microseconds(length.count() * microsPerMs));
    }
    std::int64_t Seconds() const
    {
        return std::chrono::duration_cast<std::chrono::seconds>(Now().time_since_epoch()).count();
    }

private:
    const std::int64_t microsPerMs;
    mutable std::atomic<std::int64_t> elapsed{0};
};

// Time moves only by the sleeps of the job's threads, at once: no thread
// ever waits in real time. Every thread's sleep moves the one time, so a
// time-out comes as soon as the threads together slept its length; for
// runs where nothing answers, whose outcome alone is asserted.
class ManualFillClock : public FillClock {
public:
    TimePoint Now() const override
    {
        return TimePoint(std::chrono::duration_cast<TimePoint::duration>(
            std::chrono::milliseconds(ScaledFillClock::kStart + elapsed.load())));
    }
    void Sleep(std::chrono::milliseconds length) const override
    {
        boost::this_thread::interruption_point();
        elapsed += length.count();
        boost::this_thread::yield();
    }
    void Wait(std::condition_variable&, std::unique_lock<std::mutex>& lock,
              std::chrono::milliseconds length) const override
    {
        elapsed += length.count();
        lock.unlock();
        boost::this_thread::yield();
        lock.lock();
    }

private:
    mutable std::atomic<std::int64_t> elapsed{0};
};

}  // namespace tavorin::test
