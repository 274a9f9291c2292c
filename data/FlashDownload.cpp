#include "data/FlashDownload.h"

#include <boost/thread/thread.hpp>

#include "data/DeviceInfo.h"
#include "data/FlashAPI.h"
#include "data/command/FlashCommands.h"
#include "dll/DebugLog.h"
#include "dll/LogSettings.h"
#include "dll/StreamListener.h"
#include "io/ConnectionHandler.h"
#include "io/logger/TvlogWriter.h"

namespace tavorin {

DownloadQueueItem::DownloadQueueItem(const std::wstring& source, unsigned node, const std::wstring& remoteName,
                                     const LogWriterSettings& given)
    : FlashQueueItem(source, node, remoteName, L""), settings(std::make_shared<LogWriterSettings>(given))
{
    settings->sourceInfo.originalFilename = flashItem->filename;
    settings->sourceInfo.createDate = static_cast<std::int64_t>(flashItem->createTime);
}

DownloadQueueItem::~DownloadQueueItem() = default;

ProgressUpdateType DownloadQueueItem::GeProgressUpdateType() const { return PROGRESS_DOWNLOAD; }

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

void DownloadQueueItem::StartDownload()
{
    const auto running = [this] { return GetState() <= FlashItemState::Uploading; };
    if (running()) {
        bool opened = false;
        try {
            opened = OpenSDCard();
            if (!opened) {
                CloseSDCard();
                opened = OpenSDCard();
            }
        } catch (const boost::thread_interrupted&) {
            TAVORIN_LOG(-1, L"Unhandled interrupt while Opening SD-card");
            opened = true;
        }
        if (!opened) {
            Report(L"Error opening remote file.");
            TAVORIN_LOG(-1, L"SDCard opened failed");
            SetState(FlashItemState::Done);
            return;
        }
        try {
            if (running() && !ReadSDCard()) {
                SetState(FlashItemState::AbortRequested);
                Report(L"Error reading remote file.");
                TAVORIN_LOG(-1, L"SDCard read failed");
            }
            const auto slice = FlashAPI::Timings().downloadSlice;
            while (GetState() == FlashItemState::Downloading) {
                SleepSlice(slice);
            }
        } catch (const boost::thread_interrupted&) {
            TAVORIN_LOG(-1, L"Unhandled interrupt while Reading SD-card");
        }
    }
    ReleaseWriter();
    CloseAndEnd();
}

void DownloadQueueItem::OnReadResponse(const FlashReadResponse& response)
{
    if (response.rawdata.empty()) {
        Report(L"Invalid response.");
        return;
    }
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
        current->WriteToFile(response.rawdata, response.filePointer);
    } catch (const std::exception& error) {
        TAVORIN_LOG(0, L"Writing " << localName << L" failed: " << error.what());
        return;
    }
    lastDataTime.store(
        std::chrono::duration_cast<std::chrono::nanoseconds>(FlashAPI::Now().time_since_epoch()).count(),
        std::memory_order_relaxed);
    if (end > furthest) {
        furthestEnd.store(end);
    }
    Advance(end, expected, length);
}

void DownloadQueueItem::Advance(std::uint64_t end, std::uint64_t expected, std::uint64_t blockLength)
{
    std::uint64_t noFirst = 0;
    const bool first = firstBlockSize.compare_exchange_strong(noFirst, blockLength);
    int percent = 0;
    bool complete = false;
    if (expected != 0) {
        percent = static_cast<int>(static_cast<double>(end) * 100.0 / static_cast<double>(expected));
        percent = percent > 99 ? 99 : percent;
        complete = end == expected;
    } else if (!first && blockLength != firstBlockSize.load()) {
        // Size unknown: the first block of another length is the last one.
        complete = true;
    }
    if (!complete) {
        progress.store(percent, std::memory_order_relaxed);
        return;
    }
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
        released.swap(writer);
    }
    // The file closes here, or after a late response's write.
}

}  // namespace tavorin
