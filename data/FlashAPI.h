// The entry of file transfers with the nodes' storage: the state the
// transfer queues and items share, the timings of every wait, and the flash
// responses received. Routing of responses to queues comes with the queues.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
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
};

class FlashAPI {
public:
    struct Response {
        std::wstring port;
        unsigned addrID = 0;
        TavorinCommands command;
    };

    static void OnFlashResponse(const std::wstring& port, unsigned addrID, const TavorinCommands& command);
    // Stops and removes the transfers of the port; an empty name: of every
    // port. No queues are kept yet: it only tells later closes to hurry.
    static void RemoveAll(const std::wstring& source);
    // The responses received so far, oldest first; the record is emptied.
    static std::vector<Response> TakeResponses();

    // Least form of the transfer queue: nothing is queued, so every start
    // and stop answers false and no transfer is pending.
    static bool DownloadFileStart(const std::wstring& source, unsigned addrID, const std::wstring& remoteFile,
                                  const LogWriterSettings& settings);
    static bool DownloadFileStop(const std::wstring& source, unsigned addrID, const std::wstring& remoteFile);
    static std::vector<std::wstring> PendingDownloads(const std::wstring& source, unsigned addrID);
    static bool UploadFileStart(const std::wstring& source, unsigned addrID, const std::wstring& localFile,
                                const std::wstring& remoteFile, const std::vector<std::uint8_t>& payload);
    static bool UploadFileStop(const std::wstring& source, unsigned addrID, const std::wstring& remoteFile);
    static std::vector<std::wstring> PendingUploads(const std::wstring& source, unsigned addrID);
    // The longest pause allowed between two data responses of a download
    // of that remote file.
    static std::uint32_t GetTimeoutMillis(const std::wstring& name);
    static bool IsRemovingAll();

    static FlashTimings Timings();
    static void SetTimings(const FlashTimings& timings);

    // The pause allowed for ".LOG" files; a twentieth of it for others.
    static std::atomic<std::uint32_t> flashTimeoutMillis;
    // Set by RemoveAll and never cleared by the library: once a link
    // stopped, every later close is sent once without waiting.
    static std::atomic<bool> removingAll;

private:
    static std::map<std::wstring, std::map<unsigned, std::shared_ptr<FlashAction>>> flashActions;
    static std::mutex flashMutex;
};

}  // namespace tavorin
