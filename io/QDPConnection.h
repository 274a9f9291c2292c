// The link to one gateway or node behind one port, as the wire headers, the
// reliable transport and the decoding core reach it. The link base and its
// serial, Ethernet, external and Bluetooth LE variants implement it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "data/ServiceMessage.h"
#include "dll/StreamListener.h"
#include "io/headers/SubProtocolHeader.h"

namespace tavorin {

class AddressingProtocolHeader;
class TavorinCommands;
class TavorinConfig;
class TransformSample;
class TransportHandler;

class QDPConnection : public StreamListener {
public:
    // The listener slot with the link's name stays visible beside the
    // link's own delivery below.
    using StreamListener::ReceivedServiceResponse;

    // The port name.
    virtual std::wstring GetName() const = 0;
    virtual void AddListener(const std::shared_ptr<StreamListener>& listener) = 0;
    virtual std::shared_ptr<TransformSample> GetTransformer() const = 0;

    // Node 0xFFFF addresses all nodes. False when nothing could be sent.
    virtual bool WriteConfig(const TavorinConfig& config, unsigned node) = 0;
    virtual bool WriteCommand(const TavorinCommands& envelope, unsigned node) = 0;
    // Gives the request the next request id (1 to 254, then 0) and records
    // its group and type under it.
    virtual bool WriteServiceRequest(const ServiceRequest& request, unsigned node) = 0;
    // The (group, type) recorded under a request id; throws
    // std::runtime_error "QDPConnection: ServiceRequestID not found" for an
    // id without a record.
    virtual std::pair<ServiceGroup, std::uint8_t> GetServiceRequest(std::uint8_t requestID) = 0;
    // Delivers a decoded reply of a node (empty ones too) to the listeners.
    virtual void ReceivedServiceResponse(unsigned node, const std::shared_ptr<ServiceResponse>& response) = 0;

    // The reliable transport endpoint of the node the header names (its
    // source, or its dest when the source is 0), created on first use.
    virtual std::shared_ptr<TransportHandler> getTransportHandler(const AddressingProtocolHeader& ap) = 0;
    // Writes the header map and the payload as one frame of the link; true
    // when handed to the device. Called from several threads at once.
    virtual bool WriteMessage(const std::shared_ptr<HeaderMap>& headers, const std::vector<std::uint8_t>& payload) = 0;

    // Handles one received payload, bytes[start, end): runs the receive
    // walk and hands the message data on. True when processed as data or
    // service.
    virtual bool ParseFastMAC4(const std::vector<std::uint8_t>& bytes, unsigned start, unsigned end) = 0;
    // Decodes the message data bytes[start, end) behind the sub-headers.
    virtual bool ParseFastMAC4Payload(const std::shared_ptr<HeaderMap>& headers, const std::vector<std::uint8_t>& bytes,
                                      unsigned start, unsigned end) = 0;
    // Aborts the message the node's endpoint is receiving.
    virtual void AbortTransmission(unsigned node) = 0;
};

}  // namespace tavorin
