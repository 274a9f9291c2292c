// Messages of the service protocol, through which the host asks a node or a
// gateway about itself and its network, and the protocol's two numbering
// schemes: version 1 names a message by group and type, version 0 by one
// 6-bit id.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace tavorin {

enum ServiceGroup : std::uint32_t {
    SERVICE_GENERAL = 0,
    SERVICE_DEVICE = 1,
    SERVICE_INTERFACES = 2,
    SERVICE_ARP = 3,
    SERVICE_FORWARDERS = 4,
    SERVICE_CONNECTORS = 5,
    SERVICE_RADIO = 16,
    SERVICE_MAC = 17,
    // Reprogramming reports; local only, never on the wire.
    SERVICE_REPROGRAMMING = 999,
};

// Selects the service header layout.
enum ServiceVersion : std::uint32_t {
    SERVICE_VERSION_0 = 0,
    SERVICE_VERSION_1 = 1,
};

// The single message id of version 0 (6 bits on the wire); 10 is the echo and
// also the id of every pair that has none.
enum ServiceV0ID : std::uint32_t {};

// Progress kinds of the reprogramming service; the service picks the values.
enum RRPInfoType : std::uint32_t {};

class ServiceMessage {
public:
    ServiceMessage(const ServiceGroup& group, const unsigned char& type);
    ServiceMessage(const ServiceMessage&) = default;
    ServiceMessage& operator=(const ServiceMessage&) = default;
    virtual ~ServiceMessage() = default;

    virtual std::wstring ToString() const;
    virtual ServiceGroup GetGroup() const;
    virtual unsigned char GetType() const;

    // Used when a version-0 header is written.
    static ServiceV0ID ServiceV1toV0(const ServiceGroup& group, const unsigned char& type);
    // Used when a version-0 header is read. Not the inverse of ServiceV1toV0
    // for the radio and MAC groups: each side keeps the nodes' own numbering.
    static std::pair<ServiceGroup, unsigned char> ServiceV0toV1(const ServiceV0ID& id);

private:
    ServiceGroup group_;
    std::uint32_t type_;
};

// What a caller hands to a link to send.
class ServiceRequest : public ServiceMessage {
public:
    ServiceRequest(const ServiceGroup& group, const unsigned char& type, const ServiceVersion& version,
                   const std::vector<unsigned char>& payload);
    ~ServiceRequest() override = default;

    std::wstring ToString() const override;

    ServiceVersion GetVersion() const { return version_; }
    const std::vector<unsigned char>& GetPayload() const { return payload_; }

private:
    ServiceVersion version_;
    std::vector<unsigned char> payload_;
};

// Base of every decoded reply and of the reprogramming reports. A consumer
// tells the concrete class by group and type.
class ServiceResponse : public ServiceMessage {
public:
    ServiceResponse(const ServiceGroup& group, const unsigned char& type);
    ~ServiceResponse() override = default;

    std::wstring ToString() const override;
};

// The result of one remote-reprogramming exchange.
class RRPResponse : public ServiceResponse {
public:
    bool success;
    std::int32_t responseCode;

    RRPResponse(bool success, int responseCode);
    ~RRPResponse() override = default;

    std::wstring ToString() const override;
};

// One progress report of the reprogramming service.
class RRPProgress : public ServiceResponse {
public:
    bool success;
    RRPInfoType type;
    std::wstring message;

    RRPProgress(bool success, RRPInfoType type, const std::wstring& message);
    ~RRPProgress() override = default;

    std::wstring ToString() const override;
};

}  // namespace tavorin
