// The download of one file from a node's storage into an own binary log:
// open, one read for the whole file, the blocks written at their positions
// on the link's receive thread as they arrive, close.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "data/FlashQueueItem.h"

namespace tavorin {

class LogWriterSettings;
class TvlogWriter;

class DownloadQueueItem final : public FlashQueueItem {
public:
    // With an unknown size a block may begin at most this far beyond the
    // furthest byte written so far.
    static constexpr std::uint64_t kMaxUnknownSizeGap = 1u << 20;

    DownloadQueueItem(const std::wstring& source, unsigned node, const std::wstring& remoteName,
                      const LogWriterSettings& settings);
    ~DownloadQueueItem() override;

    // Creates the local log (its open failure is reported and ends the
    // item) and starts the worker.
    void Start() override;
    ProgressUpdateType GeProgressUpdateType() const override;
    void OnReadResponse(const FlashReadResponse& response) override;
    // The worker's body.
    void StartDownload();

    // The item's copy, naming the remote file as its origin.
    const LogWriterSettings& GetSettings() const { return *settings; }

private:
    std::shared_ptr<TvlogWriter> CurrentWriter() const;
    void ReleaseWriter();
    // Applies one written block's end to progress and completion.
    void Advance(std::uint64_t end, std::uint64_t expected, std::uint64_t blockLength);

    std::shared_ptr<LogWriterSettings> settings;
    // A late data response keeps its own reference while it writes.
    mutable std::mutex writerMutex;
    std::shared_ptr<TvlogWriter> writer;
    std::atomic<std::uint64_t> furthestEnd{0};
};

}  // namespace tavorin
