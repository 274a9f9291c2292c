// The send side of a link: configurations, commands, service requests and
// reprogramming messages, straight to the variant or through a node's
// reliable transport endpoint.
#include <exception>
#include <stdexcept>

#include "data/Strings.h"
#include "data/TavorinCommands.h"
#include "data/TavorinConfig.h"
#include "data/TransformSample.h"
#include "dll/DebugLog.h"
#include "io/QDPConnection.h"
#include "io/headers/APHeader.h"
#include "io/headers/QDPHeader.h"
#include "io/headers/RRPHeader.h"
#include "io/headers/SACPHeader.h"

namespace tavorin {
namespace {

constexpr std::uint8_t kLastRequestID = 254;

// Flash writes and logging reads go out in long series: traced only when
// asked for.
int commandTraceLevel(const TavorinCommands& command)
{
    const bool bulk = (command.GetGroup() == 2 && command.GetType() == 13) ||
                      (command.GetGroup() == 3 && command.GetType() == 5);
    return bulk ? 1 : 0;
}

}  // namespace

std::shared_ptr<HeaderMap> QDPConnection::addressedTo(unsigned node) const
{
    auto headers = std::make_shared<HeaderMap>();
    (*headers)[AP] = std::make_shared<AddressingProtocolHeader>(GetSettings().sourceID, node, false, 0);
    return headers;
}

bool QDPConnection::isReliable(unsigned node) const
{
    return GetSettings().reliableUnrouted || transformer->isRouted(node);
}

std::shared_ptr<TransportHandler> QDPConnection::endpoint(unsigned address)
{
    const std::lock_guard<std::mutex> lock(transportMutex);
    if (IsStoppedByUser()) {
        // A message racing the user's stop gets an endpoint the link does
        // not keep: a kept one would hold the link, which would never close.
        TransportHandlerOptions once = transportOptions;
        once.retryThread = false;
        return std::make_shared<TransportHandler>(shared(), address, once);
    }
    auto& found = transportHandlers[address];
    if (!found) {
        TAVORIN_LOG(1, L"getTransportHandler: creating new transportHandler for addrID=" << address);
        found = std::make_shared<TransportHandler>(shared(), address, transportOptions);
    }
    return found;
}

std::shared_ptr<TransportHandler> QDPConnection::getTransportHandler(const AddressingProtocolHeader& ap)
{
    return endpoint(ap.source != 0 ? ap.source : ap.dest);
}

bool QDPConnection::Write(const std::vector<std::uint8_t>& bytes, unsigned node)
{
    auto headers = addressedTo(node);
    (*headers)[QDP] = std::make_shared<DataProtocolHeader>(QDP, 0);
    const bool tooLong = bytes.size() > kMaxDirectItemBytes;
    if (node == kAllNodes) {
        return !tooLong && WriteMessage(headers, bytes);
    }
    // Keyed by the destination: with a source address of our own, the
    // endpoints of different nodes must not share one queue.
    if (isReliable(node)) {
        return endpoint(node)->Transmit(headers, bytes, true);
    }
    if (tooLong) {
        return endpoint(node)->Transmit(headers, bytes, false);
    }
    return WriteMessage(headers, bytes);
}

bool QDPConnection::WriteConfig(const TavorinConfig& config, unsigned node)
{
    if (!config.GetIsRequest()) {
        TAVORIN_LOG(0, L"destID=" << node << L", config=" << config.ToString());
    }
    auto copy = std::make_shared<TavorinConfig>(config);
    // The transformer has the records a write changes asked for again
    // counting from the write, however long the Listen thread is busy with
    // frames; a request changes none.
    const StreamListener* told = nullptr;
    if (!config.GetIsRequest() && !tellingTransformer) {
        told = TellTransformer([&](const StreamListener& own) { own.SendConfig(name, node, copy); });
    }
    PostToListeners([node, copy, told](const QDPConnection& link) {
        link.ForEachListener(
            "QDPConnection:SendConfig error=",
            [&](const StreamListener& listener) { listener.SendConfig(link.name, node, copy); }, told);
    });
    const auto bytes = config.GetBytes();
    if (bytes.empty()) {
        TAVORIN_LOG(0, L"configuration is empty, connection=" << name);
        return false;
    }
    return Write(bytes, node);
}

bool QDPConnection::WriteCommand(const TavorinCommands& command, unsigned node)
{
    TAVORIN_LOG(commandTraceLevel(command), L"destID=" << node << L", command=" << command.ToString());
    auto copy = std::make_shared<TavorinCommands>(command);
    PostToListeners([node, copy](const QDPConnection& link) { link.SendCommand(link.name, node, copy); });
    std::vector<std::uint8_t> bytes;
    try {
        bytes = command.GetBytes();
    } catch (const std::exception& error) {
        // A command the wire cannot carry is refused here, not passed on to
        // the caller's thread.
        TAVORIN_LOG(0, L"WriteCommand: " << utils::str2wstr(error.what()) << L", connection=" << name);
        return false;
    }
    if (bytes.empty()) {
        TAVORIN_LOG(0, L"WriteCommand: command is empty, connection=" << name);
        return false;
    }
    return Write(bytes, node);
}

bool QDPConnection::WriteServiceRequest(const ServiceRequest& request, unsigned node)
{
    std::uint8_t requestID = 0;
    {
        const std::lock_guard<std::mutex> lock(serviceRequestsMutex);
        serviceRequestID = serviceRequestID == kLastRequestID ? 0 : serviceRequestID + 1;
        requestID = serviceRequestID;
        serviceRequests[requestID] = {request.GetGroup(), static_cast<std::uint8_t>(request.GetType())};
    }
    auto headers = addressedTo(node);
    (*headers)[SACP] = std::make_shared<ServiceProtocolHeader>(request.GetGroup(), request.GetType(),
                                                               request.GetPayload(), requestID,
                                                               static_cast<std::uint8_t>(request.GetVersion()));
    if (node != kAllNodes && isReliable(node) && ServiceProtocolHeader::CanRTFP(request)) {
        return endpoint(node)->Transmit(headers, {}, true);
    }
    return WriteMessage(headers, {});
}

bool QDPConnection::WriteRRP(const RemoteReprogrammingProtocolHeader& header, const std::vector<std::uint8_t>& payload,
                             unsigned node)
{
    if (node == kAllNodes) {
        TAVORIN_LOG(0, L"WriteRRP: Broadcasting RRP not supported");
        return false;
    }
    auto headers = addressedTo(node);
    (*headers)[RRP] = std::make_shared<RemoteReprogrammingProtocolHeader>(header);
    return endpoint(node)->Transmit(headers, payload, true);
}

std::pair<ServiceGroup, std::uint8_t> QDPConnection::GetServiceRequest(std::uint8_t requestID)
{
    const std::lock_guard<std::mutex> lock(serviceRequestsMutex);
    const auto found = serviceRequests.find(requestID);
    if (found == serviceRequests.end()) {
        throw std::runtime_error("QDPConnection: ServiceRequestID not found");
    }
    return found->second;
}

void QDPConnection::AbortTransmission(unsigned node) { endpoint(node)->AbortTransmission(); }

}  // namespace tavorin
