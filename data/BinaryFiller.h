// Fills lost samples from the nodes' own logs. Least form until its
// subsystem exists: logging responses are recorded.
#pragma once

#include <string>
#include <vector>

#include "data/TavorinCommands.h"

namespace tavorin {

class BinaryFiller {
public:
    struct Response {
        std::wstring port;
        unsigned addrID = 0;
        TavorinCommands command;
    };

    static void OnLoggingResponse(const std::wstring& port, unsigned addrID, const TavorinCommands& command);
    // The responses received so far, oldest first; the record is emptied.
    static std::vector<Response> TakeResponses();
};

}  // namespace tavorin
