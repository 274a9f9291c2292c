// The download of one file from a node's storage into an own binary log:
// open, one read for the whole file, the blocks written at their positions
// on the link's receive thread as they arrive, close. It is complete only
// when every byte arrived: gaps are read again from their position, and a
// node that cannot seek ends it with an error and a file named incomplete.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "data/ByteRanges.h"
#include "data/FlashQueueItem.h"

namespace tavorin {

class LogWriterSettings;
class TvlogWriter;

class DownloadQueueItem final : public FlashQueueItem {
public:
    // With an unknown size a block may begin at most this far beyond the
    // furthest byte written so far.
    static constexpr std::uint64_t kMaxUnknownSizeGap = 1u << 20;
    // Rounds of reading the gaps again that may bring nothing before the
    // download gives up, and rounds in all.
    static constexpr unsigned kMaxFruitlessRefills = 3;
    static constexpr unsigned kMaxRefills = 16;

    DownloadQueueItem(const std::wstring& source, unsigned node, const std::wstring& remoteName,
                      const LogWriterSettings& settings);
    ~DownloadQueueItem() override;

    // Creates the local log (its open failure is reported and ends the
    // item) and starts the worker.
    void Start() override;
    ProgressUpdateType GeProgressUpdateType() const override;
    void OnReadResponse(const FlashReadResponse& response) override;
    // Asks the worker to read the gaps again; with an unknown size and no
    // gap, what arrived is the whole file.
    bool OnDataPause() override;
    // The worker's body.
    void StartDownload();
    // The name a download that ended with bytes missing leaves its file
    // under.
    static std::wstring IncompleteName(const std::wstring& name);

    // The item's copy, naming the remote file as its origin.
    const LogWriterSettings& GetSettings() const { return *settings; }

private:
    std::shared_ptr<TvlogWriter> CurrentWriter() const;
    void ReleaseWriter();
    // Applies one written block to progress and completion.
    void Advance(std::uint64_t begin, std::uint64_t end, std::uint64_t expected, std::uint64_t blockLength);
    // The file's size when known (listed, or marked by a shorter last
    // block), else 0; rangesMutex held.
    std::uint64_t KnownSizeLocked() const;
    void Complete();
    // Reads the gaps again from their positions until none is left, the
    // node cannot seek or the rounds bring nothing; worker thread.
    void Refill();
    // Waits until [begin, end) arrived or the data paused a step's wait.
    void WaitForRange(std::uint64_t begin, std::uint64_t end);
    // Ends the transfer as incomplete, with the bytes still missing.
    void GiveUpIncomplete();
    // Renames the local file and says how many bytes it lacks.
    void KeepIncompleteFile();

    std::shared_ptr<LogWriterSettings> settings;
    // A late data response keeps its own reference while it writes.
    mutable std::mutex writerMutex;
    std::shared_ptr<TvlogWriter> writer;
    std::atomic<std::uint64_t> furthestEnd{0};
    // Guards received and markedSize.
    mutable std::mutex rangesMutex;
    ByteRanges received;
    // The end of the shorter last block of a file of unknown size.
    std::uint64_t markedSize = 0;
    std::atomic<bool> refillWanted{false};
    // Bytes missing when the download gave up; 0 while it has not.
    std::atomic<std::uint64_t> missingAtEnd{0};
};

}  // namespace tavorin
