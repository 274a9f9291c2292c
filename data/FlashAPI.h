// The entry of file transfers with the nodes' storage. Least form until its
// subsystem exists: flash responses are recorded.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "data/TavorinCommands.h"

namespace tavorin {

class LogWriterSettings;

class FlashAPI {
public:
    struct Response {
        std::wstring port;
        unsigned addrID = 0;
        TavorinCommands command;
    };

    static void OnFlashResponse(const std::wstring& port, unsigned addrID, const TavorinCommands& command);
    // Stops and removes the transfers of the port; an empty name: of every
    // port. No transfers are kept yet, so there is nothing to stop.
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
};

}  // namespace tavorin
