// Fuzz target for the parsers of service replies. The first byte picks the
// reply class, the second the payload's start; the rest are the received
// bytes, given with their exact length.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "data/DeviceInfo.h"
#include "data/ServiceResponseEcho.h"
#include "data/ServiceResponseGetSerialNr.h"
#include "data/ServiceResponseGetVersion.h"
#include "data/ServiceResponseLists.h"

namespace {

using namespace tavorin;

// Calls the string forms and device queries built on a version and a serial reply and drops their
// results. The callers pass one parsed reply and one default-constructed one, so parsed fields
// also meet empty counterparts.
void useIdentity(const ServiceResponseGetVersion& version, const ServiceResponseGetSerialNr& serial, unsigned address)
{
    version.GetHardwareString();
    version.GetRevisionString();
    version.GetVersionString();
    for (const auto& entry : version.extended) {
        entry.GetEntryTypeString();
    }
    serial.GetHexString();
    const DeviceInfo device(address, DEVICE_CONNECTION_SERIAL, version, serial);
    device.GetNodeID();
    device.IsGateway(true);
    device.IsBluetooth();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Both selector bytes must be there; an input of exactly two bytes goes on with an empty
    // payload and end 0.
    if (size < 2) {
        return 0;
    }
    const unsigned kind = data[0] % 10;
    // Not limited to the payload: with 10 payload bytes and a second byte of 200, the parser gets
    // start 200 and end 10.
    const unsigned start = data[1];
    const std::uint8_t* bytes = data + 2;
    // Index just past the last payload byte, counted from bytes: an input of 12 gives 10. The
    // payload is not copied, so a read at this index already leaves the input.
    const auto end = static_cast<unsigned>(size - 2);

    std::shared_ptr<ServiceResponse> response;
    switch (kind) {
    case 0: response = std::make_shared<ServiceResponseEcho>(bytes, start, end); break;
    case 1: response = std::make_shared<ServiceResponseError>(bytes, start, end); break;
    case 2: response = std::make_shared<ServiceResponseNetInfo>(bytes, start, end); break;
    case 3: {
        const auto serial = std::make_shared<ServiceResponseGetSerialNr>(bytes, start, end);
        useIdentity(ServiceResponseGetVersion(), *serial, start);
        response = serial;
        break;
    }
    case 4: {
        const auto version = std::make_shared<ServiceResponseGetVersion>(bytes, start, end);
        // The raw data kept by the reply cannot be longer than what was received, whatever start
        // says.
        if (version->GetRawData().size() > end) {
            __builtin_trap();
        }
        // The shift puts the address above the low byte, 5 becoming 1280, while the serial number
        // case covers 0 to 255.
        useIdentity(*version, ServiceResponseGetSerialNr(), start << 8);
        response = version;
        break;
    }
    case 5: response = std::make_shared<ServiceResponseGetProcessStats>(bytes, start, end); break;
    case 6: response = std::make_shared<ServiceResponseListInterfaces>(bytes, start, end); break;
    case 7: response = std::make_shared<ServiceResponseListARPs>(bytes, start, end); break;
    case 8: response = std::make_shared<ServiceResponseListForwarders>(bytes, start, end); break;
    default: response = std::make_shared<ServiceResponseListConnectors>(bytes, start, end); break;
    }
    // Nothing is caught here, so an exception from a constructor or from printing ends the run as
    // a finding.
    response->ToString();
    return 0;
}
