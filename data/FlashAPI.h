// The entry of file transfers with the nodes' storage. Least form until its
// subsystem exists: flash responses are recorded.
#pragma once

#include <string>
#include <vector>

#include "data/TavorinCommands.h"

namespace tavorin {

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
};

}  // namespace tavorin
