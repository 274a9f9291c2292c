// The process-wide registry of live links, keyed by port name.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace tavorin {

class QDPConnection;
class TransformSample;

// The least form until the connection layer exists: whoever opens a link
// registers it, or its transformer, under its name.
class ConnectionHandler {
public:
    ConnectionHandler() = delete;

    // Registers a link under its name; an existing link of that name stays.
    static bool RegisterConnection(const std::shared_ptr<QDPConnection>& link);
    // An empty transformer keeps the name registered without a usable link.
    static void AddConnection(const std::wstring& name, const std::shared_ptr<TransformSample>& transformer);
    // Forgets whatever is registered under the name; always true.
    static bool RemoveConnection(const std::wstring& name);

    // True when the name is registered with a link or a transformer.
    static bool FindConnection(const std::wstring& name);
    static std::shared_ptr<TransformSample> getTransformer(const std::wstring& name);
    // Drops the cached timing of every node with that serial number on
    // every link.
    static void InvalidateTimingInfo(std::uint64_t serialNumber);
};

}  // namespace tavorin
