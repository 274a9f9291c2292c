// The serial-number reply of a node or gateway.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "data/ServiceMessage.h"

namespace tavorin {

class ServiceResponseGetSerialNr : public ServiceResponse {
public:
    // Hardware type in bits 19-42, node number in bits 0-15; 0 when none was
    // reported.
    std::uint64_t serialNr = 0;

    ServiceResponseGetSerialNr();
    // Reads the payload data[start] up to data[end]; fewer than eight bytes
    // leave the serial number 0 and the raw payload empty.
    ServiceResponseGetSerialNr(const unsigned char* data, unsigned start, unsigned end);
    ~ServiceResponseGetSerialNr() override = default;

    std::wstring ToString() const override;

    std::vector<unsigned char> GetRawData() const { return rawData_; }
    // 16 upper-case hexadecimal digits.
    std::wstring GetHexString() const;

private:
    std::vector<unsigned char> rawData_;
};

}  // namespace tavorin
