// The version reply of a node or gateway: hardware type and revision,
// firmware id and version, and the extended entries of its software parts.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "data/ServiceMessage.h"

namespace tavorin {

// Hardware type number as a version reply reports it; 0 when none was.
enum ServiceHardwareTypeID : std::uint32_t {};
// Hardware revision, 0 to 7 ("rev0", "revA" to "revG").
enum ServiceRevisionTypeID : std::uint8_t {};

struct ServiceVersionNumber {
    std::uint8_t major = 0;
    std::uint8_t minor = 0;
    std::uint8_t patch = 0;
};

// One software part of a device: application, module, tool, sub-board.
struct ServiceResponseGetVersionExtended {
    // 0 application, 1 module, 2 tool, 3 sub-PCA, 4 sub-PCA firmware.
    std::uint32_t type = 0;
    ServiceVersionNumber version;
    std::wstring name;
    std::wstring versionInfo;
    std::wstring options;

    std::wstring ToString() const;
    std::wstring GetEntryTypeString() const;
};

class ServiceResponseGetVersion : public ServiceResponse {
public:
    ServiceHardwareTypeID hardwareID{};
    ServiceRevisionTypeID hardwareRevisionID{};
    std::uint8_t hardwareOptionCode = 0;
    // 24 bits used.
    std::uint32_t hardwarePCANumber = 0;
    // 6 bits used.
    std::uint8_t firmwareID = 0;
    ServiceVersionNumber version;
    std::vector<ServiceResponseGetVersionExtended> extended;

    ServiceResponseGetVersion();
    ServiceResponseGetVersion(ServiceHardwareTypeID hardwareID, ServiceRevisionTypeID hardwareRevisionID);
    // Reads the payload data[start] up to data[end]; never fails: what is
    // missing stays zero.
    ServiceResponseGetVersion(const unsigned char* data, unsigned start, unsigned end);
    ~ServiceResponseGetVersion() override = default;

    std::wstring ToString() const override;

    // The payload as received (with a mislabelled layout byte corrected).
    std::vector<unsigned char> GetRawData() const { return rawData_; }
    std::wstring GetHardwareString() const;
    std::wstring GetRevisionString() const;
    // "v1.2.3", plus "+" and the first application entry's version info up
    // to its first "-".
    std::wstring GetVersionString() const;

    // The model name of a hardware type, taken with firmware id 0.
    static std::wstring ToHardwareString(ServiceHardwareTypeID hardwareID);

private:
    std::vector<unsigned char> rawData_;
};

}  // namespace tavorin
