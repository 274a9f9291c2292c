/*
 * Fetches one remote file into a local log file. Start opens the writer and launches a worker,
 * which opens the remote file, requests the data and then sleeps in slices. Blocks arrive through
 * OnReadResponse, are written at the position the node gives and recorded as ranges; when the
 * ranges cover the file, the state leaves Downloading and the worker winds up. Gaps, noticed at
 * the last block or in a data pause, set a flag that makes the worker read them again. Ranges and
 * the marked size share one mutex, the writer has another, and the flags and counters are atomics.
 */
#include "data/FlashDownload.h"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <vector>

#include <boost/thread/thread.hpp>

#include "data/DeviceInfo.h"
#include "data/FlashAPI.h"
#include "data/Strings.h"
#include "data/command/FlashCommands.h"
#include "dll/DebugLog.h"
#include "dll/LogSettings.h"
#include "dll/StreamListener.h"
#include "io/ConnectionHandler.h"
#include "io/logger/TvlogWriter.h"

namespace tavorin {

// Works on its own copy of the settings, so the remote name and creation time entered here do not
// reach the caller's object.
DownloadQueueItem::DownloadQueueItem(const std::wstring& source, unsigned node, const std::wstring& remoteName,
                                     const LogWriterSettings& given)
    : FlashQueueItem(source, node, remoteName, L""), settings(std::make_shared<LogWriterSettings>(given))
{
    settings->sourceInfo.originalFilename = flashItem->filename;
    settings->sourceInfo.createDate = static_cast<std::int64_t>(flashItem->createTime);
}

DownloadQueueItem::~DownloadQueueItem() = default;

ProgressUpdateType DownloadQueueItem::GeProgressUpdateType() const { return PROGRESS_DOWNLOAD; }

// The writer is in place before the worker can request data, so the first block finds a file to go
// to. If it cannot be created the item is Done without any worker, and the next pass reports and
// removes it.
void DownloadQueueItem::Start()
{
    std::shared_ptr<TvlogWriter> created;
    try {
        created = std::make_shared<TvlogWriter>(*settings, source, node, *flashItem, *deviceInfo, true);
    } catch (const std::exception& error) {
        TAVORIN_LOG(0, L"Unable to create " << settings->fileSettings.logfile << L": " << error.what());
        SetState(FlashItemState::Done);
        return;
    }
    localName = created->GetActiveFileName(0);
    {
        const std::lock_guard<std::mutex> lock(writerMutex);
        writer = created;
    }
    SetState(FlashItemState::Downloading);
    StartWorker([this] { StartDownload(); });
}

// Body of the worker. After an open that succeeded or was interrupted, each path leads to
// ReleaseWriter and CloseAndEnd; a failed open ends as Done directly.
void DownloadQueueItem::StartDownload()
{
    // Depends on the order of the state enumerators: one placed before Uploading counts as
    // running.
    const auto running = [this] { return GetState() <= FlashItemState::Uploading; };
    if (running()) {
        bool opened = false;
        try {
            opened = OpenSDCard();
            if (!opened) {
                // A failed open is tried once more, after a close.
                CloseSDCard();
                opened = OpenSDCard();
            }
        } catch (const boost::thread_interrupted&) {
            TAVORIN_LOG(-1, L"Unhandled interrupt while Opening SD-card");
            // An interrupt leaves it unknown whether the node opened the file. Treating it as open
            // takes the path that ends in a close.
            opened = true;
        }
        if (!opened) {
            // A stop, or a link that went, is no error of the node's.
            if (running() && !LinkClosed()) {
                Report(L"Error opening remote file.");
                TAVORIN_LOG(-1, L"SDCard opened failed");
            }
            SetState(FlashItemState::Done);
            return;
        }
        try {
            // The state is tested on both sides of the read: the first test avoids asking for a
            // stopped transfer, the second keeps a stop during the request from being reported as
            // a read error.
            if (running() && !ReadSDCard() && running() && !LinkClosed()) {
                SetState(FlashItemState::AbortRequested);
                Report(L"Error reading remote file.");
                TAVORIN_LOG(-1, L"SDCard read failed");
            }
            const auto slice = FlashAPI::Timings().downloadSlice;
            while (GetState() == FlashItemState::Downloading) {
                SleepSlice(slice);
                // The exchange clears the request before the refill begins, so one raised during
                // the refill is kept for the next turn.
                if (refillWanted.exchange(false)) {
                    Refill();
                }
            }
        } catch (const boost::thread_interrupted&) {
            TAVORIN_LOG(-1, L"Unhandled interrupt while Reading SD-card");
        }
    }
    // Released before the rename below, so that the file is closed by then unless a late response
    // still holds the writer.
    ReleaseWriter();
    if (missingAtEnd.load() != 0) {
        KeepIncompleteFile();
    }
    CloseAndEnd();
}

// Called from a queue pass when data has stalled. True tells the pass not to abort: either the
// file turned out whole or a refill was handed to the worker.
bool DownloadQueueItem::OnDataPause()
{
    if (GetState() != FlashItemState::Downloading) {
        return false;
    }
    bool whole = false;
    {
        const std::lock_guard<std::mutex> lock(rangesMutex);
        // A node whose file is a whole number of blocks has no shorter last
        // block to mark the end: it just falls silent.
        if (KnownSizeLocked() == 0 && received.Covered() != 0 && received.Complete(received.End())) {
            // Two blocks 0 to 512 and 512 to 1024 without a gap give an end of 1024, which now
            // becomes the known size. With a gap, or with nothing received, this does not apply
            // and a refill follows.
            markedSize = received.End();
            whole = true;
        }
    }
    if (whole) {
        Complete();
        return true;
    }
    // The refill is worker work; the pause starts again meanwhile.
    lastDataTime.store(
        std::chrono::duration_cast<std::chrono::nanoseconds>(FlashAPI::Now().time_since_epoch()).count(),
        std::memory_order_relaxed);
    refillWanted = true;
    WakeWorker();
    return true;
}

// Runs on the worker and reads the missing ranges again, round by round. It ends when no gap is
// left, the state changes, a seek fails, or the rounds or the fruitless rounds in a row are used
// up.
void DownloadQueueItem::Refill()
{
    const FlashTimings timings = FlashAPI::Timings();
    unsigned fruitless = 0;
    for (unsigned round = 0; round < kMaxRefills && GetState() == FlashItemState::Downloading; ++round) {
        std::vector<ByteRanges::Range> gaps;
        std::uint64_t coveredBefore = 0;
        {
            const std::lock_guard<std::mutex> lock(rangesMutex);
            const std::uint64_t size = KnownSizeLocked();
            // With an unknown size, gaps can be seen only below the furthest byte received: 0 to
            // 100 and 200 to 300 show the gap 100 to 200, but nothing past 300.
            gaps = received.Missing(size != 0 ? size : received.End());
            coveredBefore = received.Covered();
        }
        if (gaps.empty()) {
            return;
        }
        TAVORIN_LOG(1, L"Reading " << gaps.size() << L" gaps of " << GetRemoteName() << L" again");
        for (const auto& [begin, end] : gaps) {
            if (GetState() != FlashItemState::Downloading) {
                return;
            }
            if (!SeekSDCard(static_cast<std::uint32_t>(begin))) {
                TAVORIN_LOG(-1, L"The node did not seek to " << begin << L" in " << GetRemoteName());
                GiveUpIncomplete();
                return;
            }
            // Asks for the gap's length alone. If the request fails there is nothing to wait for,
            // and the next round lists the gap again.
            if (ReadSDCard(static_cast<std::uint32_t>(end - begin))) {
                WaitForRange(begin, end);
            }
        }
        {
            const std::lock_guard<std::mutex> lock(rangesMutex);
            // A round counts as fruitless when coverage did not move: 900 bytes before and after
            // adds one, while 900 to 950 sets the count back to zero.
            fruitless = received.Covered() == coveredBefore ? fruitless + 1 : 0;
        }
        if (fruitless >= kMaxFruitlessRefills) {
            break;
        }
        SleepSlice(timings.stepSlice);
    }
    // The rounds can also end because the file was completed or aborted, and neither may be given
    // up as incomplete.
    if (GetState() == FlashItemState::Downloading) {
        GiveUpIncomplete();
    }
}

void DownloadQueueItem::WaitForRange(std::uint64_t begin, std::uint64_t end)
{
    const FlashTimings timings = FlashAPI::Timings();
    // The pause handling also moves the time of the last data.
    const auto deadline = timings.StepNow() + timings.stepWait * timings.stepSends;
    // Ends on the range being held, a state change, silence longer than one step wait, or the
    // overall deadline. With a step wait of 2 s and 3 sends that deadline is 6 s. The caller gets
    // no result: the next round's gaps show what is still missing.
    for (;;) {
        {
            const std::lock_guard<std::mutex> lock(rangesMutex);
            if (received.Holds(begin, end)) {
                return;
            }
        }
        if (GetState() != FlashItemState::Downloading || FlashAPI::Now() - GetLastDataTime() > timings.stepWait ||
            timings.StepNow() > deadline) {
            return;
        }
        SleepSlice(timings.stepSlice);
    }
}

void DownloadQueueItem::GiveUpIncomplete()
{
    std::uint64_t missing = 0;
    {
        const std::lock_guard<std::mutex> lock(rangesMutex);
        const std::uint64_t size = KnownSizeLocked();
        missing = (size != 0 ? size : received.End()) - received.Covered();
    }
    // When the abort is refused the count stays 0, so the file keeps its name. Setting the count
    // after the abort is in order because this runs on the worker, which reads it later.
    if (missing == 0 || !RequestAbort()) {
        return;
    }
    missingAtEnd = missing;
}

// "logs/run.dat" becomes "logs/run.incomplete.dat"; a name without extension just gets the suffix.
std::wstring DownloadQueueItem::IncompleteName(const std::wstring& name)
{
    const std::filesystem::path path(name);
    return (path.parent_path() / (path.stem().wstring() + L".incomplete" + path.extension().wstring())).wstring();
}

void DownloadQueueItem::KeepIncompleteFile()
{
    const std::wstring incomplete = IncompleteName(localName);
    std::error_code error;
    // The error code form does not throw on failure. The file then keeps its old name, and
    // localName changes only after a rename that worked.
    std::filesystem::rename(localName, incomplete, error);
    if (error) {
        TAVORIN_LOG(0, L"Renaming " << localName << L" failed: " << utils::str2wstr(error.message()));
    } else {
        localName = incomplete;
    }
    const std::wstring text = L"Incomplete download: " + std::to_wstring(missingAtEnd.load()) + L" bytes missing.";
    Report(text);
    TAVORIN_LOG(-1, GetRemoteName() << L": " << text);
}

// Checks a block, writes it, then records it. Zero as the expected size means unknown and selects
// the second position check instead of the first.
void DownloadQueueItem::OnReadResponse(const FlashReadResponse& response)
{
    // An empty block must stop here: its length of 0 would look like "no first block yet" in
    // Advance.
    if (response.rawdata.empty()) {
        Report(L"Invalid response.");
        return;
    }
    // This copy keeps the writer alive through the write, even if the worker releases it
    // meanwhile.
    const std::shared_ptr<TvlogWriter> current = CurrentWriter();
    if (!current) {
        TAVORIN_LOG(-1, L"No logWriter for " << node << L", aborting.");
        ConnectionHandler::AbortTransmission(source, node);
        return;
    }
    const std::uint64_t expected = current->GetExpectedFileSize();
    const std::uint64_t length = response.rawdata.size();
    const std::uint64_t end = response.filePointer + length;
    // The node chooses the positions: none may grow the file without bound.
    if (expected != 0 && end > expected) {
        TAVORIN_LOG(-1, L"Dropped block of " << length << L" bytes at " << response.filePointer
                                              << L" beyond the expected size " << expected);
        return;
    }
    const std::uint64_t furthest = furthestEnd.load();
    if (expected == 0 && response.filePointer > furthest + kMaxUnknownSizeGap) {
        TAVORIN_LOG(-1, L"Dropped block of " << length << L" bytes at " << response.filePointer
                                              << L", far beyond the " << furthest << L" bytes written");
        return;
    }
    try {
        // A block whose write fails is not recorded, so its range stays a gap that a refill can
        // request again.
        current->WriteToFile(response.rawdata, response.filePointer);
    } catch (const std::exception& error) {
        TAVORIN_LOG(0, L"Writing " << localName << L" failed: " << error.what());
        return;
    }
    lastDataTime.store(
        std::chrono::duration_cast<std::chrono::nanoseconds>(FlashAPI::Now().time_since_epoch()).count(),
        std::memory_order_relaxed);
    // A load and a separate store suffice while blocks come one at a time, as they do under the
    // queue lock in FlashAction::OnFlashResponse.
    if (end > furthest) {
        furthestEnd.store(end);
    }
    Advance(response.filePointer, end, expected, length);
}

void DownloadQueueItem::Advance(std::uint64_t begin, std::uint64_t end, std::uint64_t expected,
                                std::uint64_t blockLength)
{
    std::uint64_t noFirst = 0;
    // Succeeds for the first block alone, since the stored length is 0 until then. Later blocks
    // are compared with that length.
    const bool first = firstBlockSize.compare_exchange_strong(noFirst, blockLength);
    int percent = 0;
    bool complete = false;
    bool endWithGaps = false;
    {
        const std::lock_guard<std::mutex> lock(rangesMutex);
        received.Add(begin, end);
        if (expected == 0 && !first && blockLength != firstBlockSize.load()) {
            // Size unknown: the first block of another length is the last one.
            markedSize = std::max(markedSize, end);
        }
        const std::uint64_t size = expected != 0 ? expected : markedSize;
        if (size != 0) {
            complete = received.Complete(size);
            // If the block ending at 1224 arrives while 512 to 1024 is missing, the size is
            // reached but the file is not whole.
            endWithGaps = !complete && end == size;
            if (expected != 0) {
                percent = static_cast<int>(static_cast<double>(received.Covered()) * 100.0 /
                                           static_cast<double>(expected));
                // Held at 99 because 100 is reserved for Complete and is what a pass reports as
                // Finished. 250 of 1000 bytes give 25; with an unknown size the value stays 0.
                percent = percent > 99 ? 99 : percent;
            }
        }
    }
    if (complete) {
        Complete();
        return;
    }
    progress.store(percent, std::memory_order_relaxed);
    if (endWithGaps) {
        // The node has sent its last block: the gaps will not fill by
        // themselves.
        refillWanted = true;
        WakeWorker();
    }
}

// The caller holds rangesMutex, which guards markedSize. The writer's mutex is taken inside it, so
// code holding writerMutex must not ask for rangesMutex. Once the writer is released, the size
// from the file's listing entry stands in.
std::uint64_t DownloadQueueItem::KnownSizeLocked() const
{
    const auto current = CurrentWriter();
    const std::uint64_t expected = current ? current->GetExpectedFileSize() : flashItem->filesize;
    return expected != 0 ? expected : markedSize;
}

void DownloadQueueItem::Complete()
{
    // Stored before the state changes, so whoever sees Transferred also finds the progress at 100.
    progress.store(100, std::memory_order_relaxed);
    // An abort or a worker that already ended keeps its state.
    FlashItemState downloading = FlashItemState::Downloading;
    state.compare_exchange_strong(downloading, FlashItemState::Transferred);
    WakeWorker();
}

std::shared_ptr<TvlogWriter> DownloadQueueItem::CurrentWriter() const
{
    const std::lock_guard<std::mutex> lock(writerMutex);
    return writer;
}

void DownloadQueueItem::ReleaseWriter()
{
    std::shared_ptr<TvlogWriter> released;
    {
        const std::lock_guard<std::mutex> lock(writerMutex);
        // The swap leaves the destruction to the end of the method, outside the lock, so
        // CurrentWriter does not wait while the file closes.
        released.swap(writer);
    }
    // The file closes here, or after a late response's write.
}

}  // namespace tavorin
