// The core library's connection calls that the relay master makes: one
// command to a node of a named connection, and a listener for the replies
// on that connection. Behind one seam so that the carriage can be driven
// without a live link.
#pragma once

#include <memory>
#include <string>

namespace tavorin {
class StreamListener;
class TavorinCommands;
}  // namespace tavorin

class LibraryConnection {
public:
    virtual ~LibraryConnection() = default;

    // False when nothing could be sent (no such connection, not connected).
    virtual bool SendCommand(const std::wstring& connection, const tavorin::TavorinCommands& envelope,
                             unsigned node) = 0;
    virtual bool AddListener(const std::shared_ptr<tavorin::StreamListener>& listener,
                             const std::wstring& connection) = 0;
    virtual bool RemoveListener(const std::shared_ptr<tavorin::StreamListener>& listener,
                                const std::wstring& connection) = 0;

    // The library's own connections, through its namespace interface.
    static std::shared_ptr<LibraryConnection> Library();
};
