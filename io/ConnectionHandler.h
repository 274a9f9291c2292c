// The process-wide registry of live links, keyed by port name: creates the
// link a connection's settings ask for, updates, removes and sends through
// links, keeps the listeners for all ports and those waiting for a port,
// and waits for removed links to close at shutdown.
//
// Lock order: connectionsMutex before defaultListenersMutex and before
// pendingCloseMutex; the latter two are never held together. A link's own
// functions are called with none of them held; the calls to the listeners
// for all ports hold defaultCallsMutex, taken before any other.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "data/ServiceMessage.h"
#include "dll/ConnectionSettings.h"
#include "dll/StreamListener.h"
#include "io/FlashFileFormat.h"
#include "io/headers/SubProtocolHeader.h"

namespace tavorin {

class LogWriterSettings;
class QDPConnection;
class RemoteReprogrammingProtocolHeader;
class TavorinCommands;
class TavorinConfig;
class TransformSample;
enum TavorinProtocol : std::uint32_t;

class ConnectionHandler {
public:
    ConnectionHandler() = delete;

    // Makes and starts the link of one kind (QDPConnection::Make).
    using LinkFactory = std::function<std::shared_ptr<QDPConnection>(const ConnectionSettings&)>;
    static constexpr std::chrono::milliseconds kCloseWait{2500};

    // Installs the factory of a kind and returns the one it replaces; an
    // empty factory leaves the kind unsupported.
    static LinkFactory SetLinkFactory(ConnectionType type, LinkFactory factory);

    // Updates the link of the settings' name, or makes one. An external
    // link's reader is copied into the caller's settings.
    static bool AddConnection(ConnectionSettings& settings);
    // Registers a link made elsewhere; an existing link of that name stays.
    static bool RegisterConnection(const std::shared_ptr<QDPConnection>& link);
    // A transformer without a link under a name, for sources that decode
    // like a link without one; an empty transformer keeps the name
    // registered without a usable transformer.
    static void AddConnection(const std::wstring& name, const std::shared_ptr<TransformSample>& transformer);
    // Disconnects the link 50 ms later and forgets it at once; always true.
    static bool RemoveConnection(const std::wstring& port);
    // Disconnects every link at once, then waits up to closeWait for all
    // removed links to be destroyed; false when some were not.
    static bool RemoveAll(std::chrono::milliseconds closeWait = kCloseWait);
    // A link object of that name was destroyed.
    static void ConnectionClosed(const std::wstring& port);
    // Waits up to closeWait until a removed link of that name was
    // destroyed; true at once when none is closing.
    static bool WaitClosed(const std::wstring& port, std::chrono::milliseconds closeWait = kCloseWait);

    static bool FindConnection(const std::wstring& port);
    // Default settings without a link.
    static ConnectionSettings GetSettings(const std::wstring& port);
    static std::shared_ptr<TransformSample> getTransformer(const std::wstring& port);

    static bool WriteConfig(const std::wstring& port, const TavorinConfig& config, unsigned destination);
    static bool WriteCommand(const std::wstring& port, const TavorinCommands& command, unsigned destination);
    static bool WriteServiceRequest(const std::wstring& port, const ServiceRequest& request, unsigned destination);
    static bool WriteRRP(const std::wstring& port, const RemoteReprogrammingProtocolHeader& header,
                         const std::vector<std::uint8_t>& payload, unsigned destination);
    static void AbortTransmission(const std::wstring& port, unsigned destination);

    // To the link's listeners, or, without a link, to the listeners for
    // all ports, synchronously.
    static void ReceivedServiceResponse(const std::wstring& port, unsigned node,
                                        const std::shared_ptr<ServiceResponse>& response);
    // To the listeners for all ports, synchronously.
    static void ProgressUpdate(const std::wstring& port, unsigned node, ProgressUpdateType type, int percentage,
                               const std::wstring& text);

    // An empty port means all ports, present and future; a named port
    // without a link keeps the listener for its first link.
    static void AddListener(const std::wstring& port, const std::shared_ptr<StreamListener>& listener);
    static void RemoveListener(const std::wstring& port, const std::shared_ptr<StreamListener>& listener);
    // Whether the listener is one for all ports.
    static bool HasDefaultListener(const std::shared_ptr<StreamListener>& listener);

    // Drops the cached timing of every node with that serial number on
    // every link.
    static void InvalidateTimingInfo(std::uint64_t serialNumber);

    // The link's SetLoggingSettings; false without a log line when there is
    // no link. Step tracking of the source is told after a true result.
    static bool UpdateLogging(const std::wstring& port, const LogWriterSettings& settings);
    // Whether some link's writer has the file open: a recording in progress.
    static bool IsRecordingTo(const std::wstring& file);
    // The file the link's writer has open, else the name the settings give.
    static std::wstring LoggingCheckFileName(const std::wstring& port, const LogWriterSettings& settings);

    // Records of the own binary log: u32 length (counting itself and the
    // kind), the kind, then the body. Nothing is checked.
    static std::vector<std::uint8_t> CreateFlashDumpStr(const std::vector<std::uint8_t>& header,
                                                        const std::vector<std::uint8_t>& payload,
                                                        FlashFileFormat kind);
    static std::vector<std::uint8_t> CreateFlashDumpStr(const std::vector<std::uint8_t>& bytes, FlashFileFormat kind);
    // `header` followed by bytes[start, end), read in place: a received
    // message is framed without copying its buffer first.
    static std::vector<std::uint8_t> CreateFlashDumpStr(const std::vector<std::uint8_t>& header,
                                                        const std::vector<std::uint8_t>& bytes, std::size_t start,
                                                        std::size_t end, FlashFileFormat kind);
    // The same with the headers written straight into the record.
    static std::vector<std::uint8_t> CreateFlashDumpStr(const HeaderMap& headers,
                                                        const std::vector<std::uint8_t>& bytes, std::size_t start,
                                                        std::size_t end, FlashFileFormat kind);
    // A data message of `protocol` (QDP or QDP2) as it would arrive from the
    // node: addressing and frame headers, then the items.
    static std::vector<std::uint8_t> CreateFlashDumpStr(unsigned node, unsigned sampleNumber, bool routed,
                                                        TavorinProtocol protocol,
                                                        const std::vector<std::uint8_t>& data);

private:
    friend class QDPConnection;

    using Listeners = std::set<std::shared_ptr<StreamListener>>;

    // For a link being constructed, under defaultListenersMutex: hands it
    // the listeners for all ports and those waiting for its name.
    static void HandOverListeners(const std::wstring& port,
                                  const std::function<void(const std::shared_ptr<StreamListener>&)>& add);
    static void markPendingClose(const std::wstring& port);
    // Calls every listener for all ports; one that throws is logged and
    // the next one called.
    static void forEachDefaultListener(const wchar_t* errorPrefix,
                                       const std::function<void(const StreamListener&)>& call);
    // Under connectionsMutex; empty when there is none.
    static std::shared_ptr<QDPConnection> find(const std::wstring& port);
    // Take connectionsMutex. A link's own functions are called only after
    // it is released: they take the link's locks, and its threads call
    // listeners that may call back into the registry.
    static std::shared_ptr<QDPConnection> linkOf(const std::wstring& port);
    static std::vector<std::shared_ptr<QDPConnection>> allLinks();
    // The link of the settings' name: an existing one (false), or one made
    // and registered now (true); none if it cannot be made.
    static std::pair<std::shared_ptr<QDPConnection>, bool> createLink(ConnectionSettings& settings);

    static std::map<std::wstring, std::shared_ptr<QDPConnection>> connections;
    static std::map<std::wstring, std::shared_ptr<TransformSample>> standIns;
    static std::vector<std::wstring> pendingClose;
    static Listeners defaultSlv;
    static std::map<std::wstring, Listeners> pendingSlv;
    static std::mutex connectionsMutex;
    static std::mutex pendingCloseMutex;
    static std::mutex defaultListenersMutex;
    static std::mutex defaultCallsMutex;
};

}  // namespace tavorin
