// The list replies of the service protocol: process statistics, interfaces,
// ARP entries, forwarders and connectors. Each list ends at the first entry
// the payload does not hold completely.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "data/ServiceMessage.h"

namespace tavorin {

// One process of the statistics reply. On the wire the name comes last, after state, flags and
// stack, unlike the order of the members here.
struct ServiceResponseProcessStats {
    std::wstring name;
    std::uint8_t state = 0;
    std::uint16_t flags = 0;
    std::uint8_t stack = 0;

    std::wstring ToString() const;
};

// Seven bytes on the wire, in the order of the members; the address takes two of them.
struct ServiceARPentry {
    std::uint8_t interfaceID = 0;
    std::uint8_t flags = 0;
    std::uint16_t address = 0;
    // Signed, so it runs from -128 to 127.
    std::int8_t age = 0;
    std::uint8_t linkType = 0;
    std::uint8_t linkAddress = 0;

    std::wstring ToString() const;
};

// The one entry here with a counted tail: five fixed bytes, the last of them the number of pairs,
// then two bytes for each pair.
struct ServiceForwarderEntry {
    std::uint8_t interfaceID = 0;
    std::uint8_t protocolID = 0;
    std::int8_t minLevel = 0;
    std::int8_t maxLevel = 0;
    // None: every destination.
    std::vector<std::pair<std::uint8_t, std::uint8_t>> destinations;

    std::wstring ToString() const;
};

// Three bytes on the wire, in member order; both levels are signed.
struct ServiceConnectorEntry {
    std::uint8_t protocolID = 0;
    std::int8_t minLevel = 0;
    std::int8_t maxLevel = 0;

    std::wstring ToString() const;
};

// Each constructor reads the payload data[start] up to data[end].

class ServiceResponseGetProcessStats : public ServiceResponse {
public:
    // In payload order; stays empty when the payload is shorter than one entry's fixed part.
    std::vector<ServiceResponseProcessStats> processes;

    ServiceResponseGetProcessStats(const unsigned char* data, unsigned start, unsigned end);
    ~ServiceResponseGetProcessStats() override = default;

    std::wstring ToString() const override;
};

class ServiceResponseListInterfaces : public ServiceResponse {
public:
    // One element for each payload byte, duplicates included.
    std::vector<std::uint8_t> interfaces;

    ServiceResponseListInterfaces(const unsigned char* data, unsigned start, unsigned end);
    ~ServiceResponseListInterfaces() override = default;

    std::wstring ToString() const override;
};

class ServiceResponseListARPs : public ServiceResponse {
public:
    std::vector<ServiceARPentry> entries;

    ServiceResponseListARPs(const unsigned char* data, unsigned start, unsigned end);
    ~ServiceResponseListARPs() override = default;

    std::wstring ToString() const override;
};

class ServiceResponseListForwarders : public ServiceResponse {
public:
    // The last entry may hold fewer pairs than its count announced, when the payload ended inside
    // them.
    std::vector<ServiceForwarderEntry> entries;

    ServiceResponseListForwarders(const unsigned char* data, unsigned start, unsigned end);
    ~ServiceResponseListForwarders() override = default;

    std::wstring ToString() const override;
};

class ServiceResponseListConnectors : public ServiceResponse {
public:
    std::vector<ServiceConnectorEntry> entries;

    ServiceResponseListConnectors(const unsigned char* data, unsigned start, unsigned end);
    ~ServiceResponseListConnectors() override = default;

    std::wstring ToString() const override;
};

}  // namespace tavorin
