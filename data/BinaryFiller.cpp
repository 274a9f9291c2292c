/*
 * Runs loss-filling jobs and keeps them in a static registry keyed by log path, which the static
 * functions read and change under fillerMutex. Constructing a job starts a worker that analyses
 * the log, fetches lost frames beside a statistics thread, lets the nodes transmit again, merges,
 * reports the end and cleans up. Stops arrive from other threads through atomic flags, a condition
 * variable and thread interruption, and the worker looks at the flags between its phases. Clean-up
 * has to come last, since it erases the registry entry and with it normally the job. Removing all
 * jobs holds the registry lock while it joins the workers, so a worker may not block on that lock.
 */
#include "data/BinaryFiller.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <utility>

#include <boost/thread/thread.hpp>

#include "data/Bytes.h"
#include "data/FillClock.h"
#include "data/Strings.h"
#include "data/Threads.h"
#include "data/LibraryServices.h"
#include "data/TransformSample.h"
#include "dll/DebugLog.h"
#include "dll/StreamListener.h"
#include "io/AsyncThread.h"
#include "io/ConnectionHandler.h"
#include "io/FlashFileFormat.h"
#include "io/headers/APHeader.h"
#include "io/headers/FEPHeader.h"
#include "io/headers/GeneralProtocolHeader.h"

namespace tavorin {
namespace {

std::mutex clockMutex;
// Hands out a reference to the shared pointer itself, so callers hold clockMutex while they read
// or replace it.
std::shared_ptr<const FillClock>& currentClock()
{
    static std::shared_ptr<const FillClock> clock = std::make_shared<FillClock>();
    return clock;
}

// Runs one step of the worker; a stray interruption or failure is logged and
// the worker goes on, so that its clean-up always runs.
template <class Step>
void guarded(const wchar_t* name, Step step)
{
    try {
        step();
    } catch (const boost::thread_interrupted&) {
        // boost::thread_interrupted does not derive from std::exception, so without a handler of
        // its own it would end the worker before CleanUp and leave the job registered.
        TAVORIN_LOG(0, L"FillLoss " << name << L" interrupted");
    } catch (const std::exception& error) {
        TAVORIN_LOG(0, L"FillLoss " << name << L" failed: " << error.what());
    }
}

// The clean-up's hold on the registry, given up when the job is being
// removed: RemoveAll holds the lock while it waits for this worker.
bool lockUnlessRemoving(std::unique_lock<std::shared_timed_mutex>& lock, const std::atomic<bool>& removing)
{
    while (!removing) {
        // Short timed tries instead of one blocking lock: a removal that begins while the worker
        // already waits is noticed after about 20 ms, where a plain lock would deadlock with the
        // join in RemoveAll.
        if (lock.try_lock_for(std::chrono::milliseconds(20))) {
            return true;
        }
    }
    return false;
}

}  // namespace

std::atomic<std::uint32_t> BinaryFiller::requestRetries{10};
std::atomic<bool> BinaryFiller::keepBackup{false};
std::atomic<std::uint8_t> BinaryFiller::changeNoSlots{0};
std::atomic<std::uint32_t> BinaryFiller::maxFlashDiff{60};
std::atomic<bool> BinaryFiller::enableStatistics{true};
std::map<std::wstring, std::shared_ptr<BinaryFiller>> BinaryFiller::binaryFillers;
std::map<std::wstring, std::map<std::uint32_t, DeviceInfo>> BinaryFiller::deviceInfo;
std::shared_timed_mutex BinaryFiller::fillerMutex;
std::atomic<bool> BinaryFiller::abortDestuct{false};

void BinaryFiller::setRequestRetries(std::uint32_t retries)
{
    if (retries != 0) {
        requestRetries = retries;
    }
}

void BinaryFiller::setKeepBackup(bool keep) { keepBackup = keep; }
void BinaryFiller::setChangeNoSlots(std::uint8_t slots) { changeNoSlots = slots; }
void BinaryFiller::setMaxFlashDiff(std::uint32_t seconds) { maxFlashDiff = seconds; }
void BinaryFiller::setEnableStatistics(bool enable) { enableStatistics = enable; }
std::uint32_t BinaryFiller::getRequestRetries() { return requestRetries; }
bool BinaryFiller::getKeepBackup() { return keepBackup; }
std::uint8_t BinaryFiller::getChangeNoSlots() { return changeNoSlots; }
std::uint32_t BinaryFiller::getMaxFlashDiff() { return maxFlashDiff; }
bool BinaryFiller::getEnableStatistics() { return enableStatistics; }

std::shared_ptr<const FillClock> BinaryFiller::SetClock(std::shared_ptr<const FillClock> clock)
{
    const std::lock_guard<std::mutex> lock(clockMutex);
    // A null argument installs a fresh FillClock, so the shared pointer is not left null for the
    // jobs that copy it.
    return std::exchange(currentClock(), clock ? std::move(clock) : std::make_shared<FillClock>());
}

// ---- Registry ----

bool BinaryFiller::StartFillFile(const std::wstring& file, const std::wstring& port)
{
    const std::unique_lock<std::shared_timed_mutex> lock(fillerMutex);
    // The key is the text as given, so two spellings of one path count as two files and get two
    // jobs.
    if (binaryFillers.count(file) != 0) {
        return false;
    }
    // Entered before the lock is released, so that a job ending at once
    // still finds its entry.
    binaryFillers[file] = std::make_shared<BinaryFiller>(file, port);
    return true;
}

void BinaryFiller::StopFillFile(const std::wstring& file)
{
    const std::unique_lock<std::shared_timed_mutex> lock(fillerMutex);
    const auto job = binaryFillers.find(file);
    if (job != binaryFillers.end()) {
        // Returns without waiting for the worker, which needs fillerMutex in CleanUp; a join here
        // would block both. The entry stays until the worker erases it.
        job->second->StopFillFile(FILL_STOP);
    }
    // Drops what earlier jobs left. A job stopped just now stores its own nodes again when it
    // cleans up.
    deviceInfo.erase(file);
}

bool BinaryFiller::PendingFillFile(const std::wstring& file)
{
    const std::unique_lock<std::shared_timed_mutex> lock(fillerMutex);
    const auto job = binaryFillers.find(file);
    // A stop moves the handle from worker to stoppedWorker, so a job still merging after a stop is
    // registered but no longer pending.
    return job != binaryFillers.end() && job->second->worker != nullptr;
}

bool BinaryFiller::HasDeviceInfo(const std::wstring& file)
{
    const std::unique_lock<std::shared_timed_mutex> lock(fillerMutex);
    return binaryFillers.count(file) != 0 || deviceInfo.count(file) != 0;
}

DeviceInfo BinaryFiller::GetDeviceInfo(const std::wstring& file, unsigned addrID)
{
    const std::unique_lock<std::shared_timed_mutex> lock(fillerMutex);
    const auto job = binaryFillers.find(file);
    // The decoder is gone between the two locked parts of CleanUp. The copies in deviceInfo were
    // made under the same lock that released it, so the lookup below finds them.
    if (job != binaryFillers.end() && job->second->transformer) {
        return job->second->transformer->getDeviceInfo(addrID);
    }
    const auto kept = deviceInfo.find(file);
    if (kept != deviceInfo.end()) {
        const auto node = kept->second.find(addrID);
        if (node != kept->second.end()) {
            return node->second;
        }
    }
    return DeviceInfo(0UL);
}

void BinaryFiller::RemoveAll()
{
    const std::unique_lock<std::shared_timed_mutex> lock(fillerMutex);
    abortDestuct = true;
    for (auto& job : binaryFillers) {
        // Sets the job's removing flag before joining, so its CleanUp leaves the map alone and
        // this loop's iterator stays valid. The jobs are joined one after the other.
        job.second->StopFillFile(FILL_STOP_REMOVE);
    }
    binaryFillers.clear();
    abortDestuct = false;
}

// ---- One job ----

BinaryFiller::BinaryFiller(const std::wstring& file, const std::wstring& port, WithoutWorker)
    : fileName(file), portName(port), transformer(std::make_shared<TransformSample>(file, CONNECTION_UNKNOWN))
{
    TAVORIN_LOG(1, L"Filling packetloss in " << file);
    services = LibraryServices::Current();
    const std::lock_guard<std::mutex> lock(clockMutex);
    // The job keeps its own pointer; a later SetClock replaces only the shared one.
    clock = currentClock();
}

BinaryFiller::BinaryFiller(const std::wstring& file, const std::wstring& port)
    : BinaryFiller(file, port, WithoutWorker())
{
    // The thread holds a bare this and no owning reference: the registry entry keeps the job alive
    // until CleanUp erases it or RemoveAll has joined the worker. The delegated constructor has
    // already set up the members the worker uses.
    worker = std::make_shared<boost::thread>([this] { StartFillFile(); });
    AsyncThread::SetThreadName(*worker, L"FillLoss");
}

BinaryFiller::~BinaryFiller()
{
    // Also on the worker itself, whose last act destroys the job.
    for (const auto& thread : {worker, stoppedWorker}) {
        // A thread cannot join itself, so the handle is let go instead. After a removal the worker
        // has been joined and is no longer joinable.
        if (thread && thread->joinable()) {
            thread->detach();
        }
    }
}

void BinaryFiller::Report(ProgressUpdateType type, unsigned node, int count, const std::wstring& text) const
{
    ConnectionHandler::ProgressUpdate(fileName, node, type, count, text);
}

std::wstring BinaryFiller::TotalLossText(double share, bool anyLeft)
{
    // With something left, a share of 0.0004 is raised and gives "TotalLoss 0.010000"; with
    // nothing left it stays "TotalLoss 0.000400".
    if (share <= 0.01 && anyLeft) {
        share = 0.01;
    }
    char text[64];
    std::snprintf(text, sizeof text, "%f", share);
    return L"TotalLoss " + utils::str2wstr(text);
}

std::size_t BinaryFiller::OwnRecordLength(const std::vector<std::uint8_t>& data)
{
    if (data.size() < 4) {
        return data.size();
    }
    const std::uint32_t length = utils::getUnsigned(data.data(), 32);
    // The prefix counts itself and the type byte, hence at least 5. For 40 bytes of data a prefix
    // of 24 gives 24, while 3 or 60 cannot be right and gives all 40.
    return length < 5 || length > data.size() ? data.size() : length;
}

bool BinaryFiller::RecordBody(const std::vector<std::uint8_t>& record, std::vector<std::uint8_t>& out)
{
    constexpr std::size_t kHeadersStart = 5;
    if (record.size() < kHeadersStart) {
        return false;
    }
    // Headers begin after the 4-byte length and the type byte; the parser returns the offset where
    // they end.
    const unsigned end = GeneralProtocolHeader::parse(nullptr, record, static_cast<unsigned>(kHeadersStart),
                                                      static_cast<unsigned>(record.size()),
                                                      std::make_shared<HeaderMap>());
    // Checked before the iterator arithmetic below. An end equal to the size is valid and gives an
    // empty body.
    if (end > record.size()) {
        return false;
    }
    out.assign(record.begin() + end, record.end());
    return true;
}

bool BinaryFiller::OwnRecordBody(const std::vector<std::uint8_t>& data, std::uint32_t addrID, std::uint32_t sn,
                                 std::vector<std::uint8_t>& body)
{
    constexpr std::size_t kHeadersStart = 5;
    const std::size_t length = data.size() < 4 ? 0 : utils::getUnsigned(data.data(), 32);
    // Unlike OwnRecordLength, an implausible prefix is refused here rather than replaced by the
    // whole size. The length tests come first so that data[4] is known to exist; the mask ignores
    // the type byte's top bit.
    if (length <= kHeadersStart || length > data.size() || (data[4] & 0x7F) != FLASH_FILE_PROTOCOL_MESSAGE) {
        return false;
    }
    // Cut to the first record, so the parser cannot run on into records kept behind it in the same
    // entry.
    const std::vector<std::uint8_t> record(data.begin(), data.begin() + static_cast<std::ptrdiff_t>(length));
    const auto headers = std::make_shared<HeaderMap>();
    const unsigned end =
        GeneralProtocolHeader::parse(nullptr, record, kHeadersStart, static_cast<unsigned>(length), headers);
    const auto addressing = AddressingProtocolHeader::getHeader(*headers);
    const auto frame = FrameEncapsulationHeader::getHeader(*headers);
    if (!addressing || !frame || addressing->source != addrID || frame->sn != sn) {
        return false;
    }
    // The clamp keeps the range valid when the headers end beyond the record; the body is then
    // empty.
    body.assign(record.begin() + std::min<std::size_t>(end, length), record.end());
    return true;
}

void BinaryFiller::StartFillFile()
{
    // Its nodes still log the rest of it: a stop would leave that without a
    // flash copy, and the log grows under the merge.
    if (ConnectionHandler::IsRecordingTo(fileName)) {
        const std::wstring name = utils::str2wstr(std::filesystem::path(utils::wstr2str(fileName)).filename().string());
        Report(PROGRESS_FILL_LOSS_MERGE, 0, 0,
               L"Failed: '" + name + L"' is still being recorded; fill it when the recording has ended");
        // Needed on this early way out too: otherwise the entry would stay and StartFillFile would
        // refuse the file from then on.
        CleanUp();
        return;
    }
    // One guard spans the three steps, so an exception in one skips those after it while the job
    // goes on to its later phases.
    guarded(L"analysis", [this] {
        if (!stopRequested) {
            AnalyzeFile();
        }
        if (!stopRequested) {
            DeterminePorts();
        }
        if (!stopRequested) {
            DetermineMissingRanges(true);
        }
    });
    // Taken now because a stop during the fetch must not count: only a stop by this point skips
    // the merge, a later one still merges what was fetched.
    const bool analysisAborted = stopRequested;
    Report(PROGRESS_FILL_LOSS_ANALYSIS, 0, 0, analysisAborted ? L"Analyzing aborted." : L"Analyzing finished.");

    // Lives outside the guarded step, so a value stored by ChangeNoOfSlots survives even if that
    // step throws, and the restore below still runs. 0 means nothing to restore.
    std::uint8_t oldSlots = 0;
    guarded(L"slot change", [this, &oldSlots] {
        std::size_t mostRanges = 0;
        for (const auto& node : analyzeInfo.missingRanges) {
            // The largest count of a single node decides, not the sum: nodes with 60 and 80 ranges
            // change nothing, one with 100 does.
            mostRanges = std::max(mostRanges, node.second.size());
        }
        // Read once, so that the test and the call use the same value if the option changes
        // meanwhile.
        const std::uint8_t slots = changeNoSlots;
        if (slots != 0 && mostRanges > 99) {
            TAVORIN_LOG(1, L"Changing slots to " << unsigned(slots) << L" for " << mostRanges << L" ranges");
            ChangeNoOfSlots(slots, oldSlots, true);
        }
    });

    bool result = false;
    if (!stopRequested) {
        guarded(L"fetch", [this, &result] { result = FetchWithStatistics(); });
    } else {
        stopAnalyzer = false;
    }

    // Not tied to stopRequested or the fetch's result, because a stopped or failed fetch must
    // still leave the nodes transmitting.
    guarded(L"re-enabling", [this] { ReEnableTransmit(); });
    if (oldSlots != 0) {
        guarded(L"slot restore", [this, oldSlots] {
            std::uint8_t ignored = 0;
            ChangeNoOfSlots(oldSlots, ignored, false);
        });
    }
    std::wstring mergeFailure;
    std::uint64_t left = 0;
    if (!analysisAborted && !removing) {
        // Stands as the reason if MergeData throws: guarded swallows the exception and the
        // assignment below never happens.
        mergeFailure = L"the merge did not complete";
        // A fetch that brought nothing leaves the log as it was.
        const bool rewrite = result && fetchedAny;
        guarded(L"merge", [this, rewrite, &mergeFailure] { mergeFailure = MergeData(rewrite); });
        if (mergeFailure.empty()) {
            guarded(L"summary", [this, rewrite, &left] { left = ReportSummary(rewrite); });
        }
    }
    // "Finished." only when the log holds every byte the job meant to write
    // and every sample it lacked.
    std::wstring end = L"Finished.";
    // The order decides what is told: a reason from the analysis outranks a stop, and a stop
    // outranks a failed merge or samples still missing.
    if (!analysisFailure.empty()) {
        end = L"Failed: " + analysisFailure;
    } else if (stopRequested) {
        end = L"Aborted.";
    } else if (!mergeFailure.empty()) {
        end = L"Failed: " + mergeFailure;
    } else if (left != 0) {
        end = L"Finished with samples missing.";
    }
    // Sent before CleanUp, which may destroy the job. The file is still registered at this moment,
    // so StartFillFile would still return false for it.
    Report(PROGRESS_FILL_LOSS_MERGE, 0, 0, end);
    CleanUp();
}

bool BinaryFiller::FetchWithStatistics()
{
    bool result = false;
    const auto analyzer = std::make_shared<boost::thread>([this] {
        try {
            UpdatePercentages(false);
        } catch (const std::exception& error) {
            TAVORIN_LOG(0, L"FillLoss analyzer failed: " << error.what());
        }
    });
    AsyncThread::SetThreadName(*analyzer, L"FillLoss analyzer");
    if (!stopRequested) {
        result = RequestData();
    }
    // Ends the statistics loop even where interrupts are not in use; the interrupt only cuts a
    // wait short.
    stopAnalyzer = true;
    try {
        if (utils::useInterrupts()) {
            analyzer->interrupt();
        }
        if (analyzer->joinable()) {
            analyzer->join();
        }
        // Cleared because the final pass below obeys the same flag and would otherwise return at
        // once.
        stopAnalyzer = false;
    } catch (const boost::thread_interrupted&) {
        // The worker itself was interrupted: the analyzer still ends before
        // the job's data may go; stopAnalyzer stays set, so the final pass
        // returns at once.
        const boost::this_thread::disable_interruption uninterruptible;
        if (analyzer->joinable()) {
            analyzer->join();
        }
    }
    if (!stopRequested) {
        UpdatePercentages(true);
    }
    return result;
}

// The registry functions and CleanUp call this with fillerMutex held, which guards worker and
// stoppedWorker.
void BinaryFiller::StopFillFile(FillStopType type)
{
    TAVORIN_LOG(1, L"Stopping fill");
    stopRequested = true;
    removing = type == FILL_STOP_REMOVE;
    {
        // Notifying under the mutex keeps a waiter that has just tested the flag, but does not
        // sleep yet, from missing the wake-up.
        const std::lock_guard<std::mutex> lock(requestInfoMutex);
        requestWake.notify_all();
    }
    TAVORIN_LOG(0, L"Trying to interrupt thread");
    {
        const std::lock_guard<std::mutex> lock(threadMutex);
        for (auto& thread : requestThreads) {
            try {
                if (utils::useInterrupts() && thread.second) {
                    thread.second->interrupt();
                }
            } catch (const std::exception& error) {
                TAVORIN_LOG(-1, L"Error stopping fillThread: " << error.what());
            }
        }
    }
    // CleanUp uses this type on the worker itself, which must not interrupt itself or give up its
    // handle.
    if (type == FILL_STOP_REQUESTS) {
        return;
    }
    // A worker a user stopped earlier still runs until its clean-up.
    const std::shared_ptr<boost::thread> thread = worker ? worker : stoppedWorker;
    if (!thread) {
        return;
    }
    try {
        if (utils::useInterrupts()) {
            thread->interrupt();
        }
        // Only a removal waits, as the job's data is destroyed right after it. The id test keeps
        // the worker from joining itself.
        if (type == FILL_STOP_REMOVE && thread->joinable() && thread->get_id() != boost::this_thread::get_id()) {
            thread->join();
        }
    } catch (const std::exception& error) {
        TAVORIN_LOG(-1, L"Error stopping worker: " << error.what());
    }
    TAVORIN_LOG(0, L"Thread destruction");
    stoppedWorker = thread;
    worker.reset();
}

void BinaryFiller::CleanUp()
{
    analyzeInfo = AnalyzeInfo();
    {
        const std::lock_guard<std::mutex> lock(percentageMutex);
        percentages.clear();
    }
    {
        const std::lock_guard<std::mutex> lock(requestInfoMutex);
        requestInfo.clear();
    }
    if (enableStatistics) {
        const std::lock_guard<std::mutex> lock(statisticsMutex);
        statisticsTime = 0;
        statistics.clear();
    }

    std::unique_lock<std::shared_timed_mutex> registry(fillerMutex, std::defer_lock);
    // The registry is locked twice: here to store the identities and release the decoder together,
    // further down to erase the entry.
    if (lockUnlessRemoving(registry, removing)) {
        for (const unsigned node : transformer->getAvailableAddrIDs()) {
            deviceInfo[fileName].insert_or_assign(node, transformer->getDeviceInfo(node));
        }
        // Released under the lock: the registry reads it.
        transformer.reset();
        registry.unlock();
    }
    // Does nothing if the lock was obtained above. On a removal it runs without the lock, which
    // RemoveAll holds while it waits for this thread.
    transformer.reset();

    // On a removal the entry stays for RemoveAll, which clears the map once the workers are
    // joined.
    if (!lockUnlessRemoving(registry, removing)) {
        return;
    }
    StopFillFile(FILL_STOP_REQUESTS);
    const auto self = binaryFillers.find(fileName);
    // The pointer is compared because a job made outside the registry may share the path with a
    // registered one. After the erase only the local lock is used, and its mutex is static, so
    // unlocking works without the job.
    if (self != binaryFillers.end() && self->second.get() == this) {
        // Destroys the job: nothing of it may be touched after this.
        binaryFillers.erase(self);
    }
}

}  // namespace tavorin
