// The service sub-header: group, message type and request id of a service
// message, with the decoding of replies by the request they answer.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "data/ServiceMessage.h"
#include "io/headers/SubProtocolHeader.h"

namespace tavorin {

// Version 0: the 6-bit version-0 id, request id, payload.
// Version 1: message type, group, request id, payload.
class ServiceProtocolHeader final : public SubProtocolHeader {
public:
    // Never given to a request: marks a message that no request awaits.
    static constexpr std::uint8_t kUnrequested = 255;

    // 6 bits on the wire.
    std::uint8_t msgType = 1;
    ServiceGroup group = SERVICE_GENERAL;
    // Only in a header built to send; a parsed header leaves the payload in
    // the received bytes.
    std::vector<std::uint8_t> payload;
    std::uint8_t requestID = kUnrequested;

    ServiceProtocolHeader(ServiceGroup group, std::uint8_t msgType, const std::vector<std::uint8_t>& payload,
                          std::uint8_t requestID, std::uint8_t version);
    // Reads 2 bytes (version 0), 3 (version 1) or only the version byte.
    explicit ServiceProtocolHeader(const std::uint8_t* data);

    // The header followed by the payload.
    void getBytes(std::vector<std::uint8_t>& out) const override;
    std::wstring toString() const override;

    // The SACP entry, or empty after a level-2 line.
    static std::shared_ptr<ServiceProtocolHeader> getHeader(const HeaderMap& headers);

    // Whether the request may travel through the reliable transport.
    static bool CanRTFP(const ServiceRequest& request);

    // The response in `bytes` (from this header's first byte to the end of
    // the message), decoded as the answer to a request of reqGroup and
    // reqMsgType; empty, after a level-0 line, when there is none.
    std::shared_ptr<ServiceResponse> GetServiceResponse(const std::vector<std::uint8_t>& bytes, ServiceGroup reqGroup,
                                                        std::uint8_t reqMsgType) const;
};

}  // namespace tavorin
