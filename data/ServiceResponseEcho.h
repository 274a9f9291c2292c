// The short fixed replies of the general service group: echo, error and
// network information.
#pragma once

#include <cstdint>
#include <string>

#include "data/ServiceMessage.h"

namespace tavorin {

class ServiceResponseEcho : public ServiceResponse {
public:
    // The service protocol version of the reply header.
    std::uint32_t version = 0;
    std::uint32_t mtuLength = 0;

    // Reads the whole reply, service header included (start at the header's
    // first byte), up to data[end]; what is missing stays 0.
    ServiceResponseEcho(const unsigned char* data, unsigned start, unsigned end);
    ~ServiceResponseEcho() override = default;

    std::wstring ToString() const override;
};

class ServiceResponseError : public ServiceResponse {
public:
    std::uint8_t error = 0;

    // Reads the payload data[start] up to data[end].
    ServiceResponseError(const unsigned char* data, unsigned start, unsigned end);
    ~ServiceResponseError() override = default;

    std::wstring ToString() const override;
};

class ServiceResponseNetInfo : public ServiceResponse {
public:
    std::uint16_t netPrefix = 0;
    std::uint8_t netMask = 0;

    // Reads the payload data[start] up to data[end]; with fewer than three
    // bytes both fields stay 0.
    ServiceResponseNetInfo(const unsigned char* data, unsigned start, unsigned end);
    ~ServiceResponseNetInfo() override = default;

    std::wstring ToString() const override;
};

}  // namespace tavorin
