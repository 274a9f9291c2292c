// The registry of live links by port name.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace tavorin {

class TransformSample;

// The least form until the links exist: a map of port names to the
// transformers of their links, filled by whoever opens a link.
class ConnectionHandler {
public:
    // An empty transformer keeps the name registered without a usable link.
    static void AddConnection(const std::wstring& name, const std::shared_ptr<TransformSample>& transformer);
    static void RemoveConnection(const std::wstring& name);

    // True when the name is registered with a transformer.
    static bool FindConnection(const std::wstring& name);
    static std::shared_ptr<TransformSample> getTransformer(const std::wstring& name);
    // Drops the cached timing of every node with that serial number on
    // every link.
    static void InvalidateTimingInfo(std::uint64_t serialNumber);
};

}  // namespace tavorin
