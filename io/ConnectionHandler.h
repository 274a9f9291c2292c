// The process-wide registry of live links, keyed by port name.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "io/FlashFileFormat.h"

namespace tavorin {

class QDPConnection;
class StreamListener;
class TransformSample;
enum TavorinProtocol : std::uint32_t;
enum ProgressUpdateType : std::uint32_t;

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

    // To the listeners for all ports, synchronously; one that throws is
    // logged and the next called.
    static void ProgressUpdate(const std::wstring& port, unsigned node, ProgressUpdateType type, int percentage,
                               const std::wstring& text);
    // Least form: only the empty port (all ports) keeps listeners.
    static void AddListener(const std::wstring& port, const std::shared_ptr<StreamListener>& listener);
    static void RemoveListener(const std::wstring& port, const std::shared_ptr<StreamListener>& listener);

    // Records of the own binary log: u32 length (counting itself and the
    // kind), the kind, then the body. Nothing is checked.
    static std::vector<std::uint8_t> CreateFlashDumpStr(const std::vector<std::uint8_t>& header,
                                                        const std::vector<std::uint8_t>& payload,
                                                        FlashFileFormat kind);
    static std::vector<std::uint8_t> CreateFlashDumpStr(const std::vector<std::uint8_t>& bytes, FlashFileFormat kind);
    // A data message of `protocol` (QDP or QDP2) as it would arrive from the
    // node: addressing and frame headers, then the items.
    static std::vector<std::uint8_t> CreateFlashDumpStr(unsigned node, unsigned sampleNumber, bool routed,
                                                        TavorinProtocol protocol,
                                                        const std::vector<std::uint8_t>& data);
};

}  // namespace tavorin
