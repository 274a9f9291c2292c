// The process-wide registry of live links, keyed by port name.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace tavorin {

class QDPConnection;

// The least form, until the connection layer exists: links are registered and found by name.
class ConnectionHandler {
public:
    ConnectionHandler() = delete;

    // Registers a link under its name; an existing link of that name stays.
    static bool RegisterConnection(const std::shared_ptr<QDPConnection>& link);
    // Forgets the link of that name; always true.
    static bool RemoveConnection(const std::wstring& port);
    // True when a link is registered under the name.
    static bool FindConnection(const std::wstring& port);

private:
    static std::mutex& connectionsMutex();
    static std::map<std::wstring, std::shared_ptr<QDPConnection>>& connections();
};

}  // namespace tavorin
