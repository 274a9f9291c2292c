// A node's identity as the library reports it once the node has answered
// its version and serial-number requests.
#pragma once

#include "data/DeviceInfo.h"

namespace studio::test {

inline tavorin::DeviceInfo Identity(unsigned address, unsigned hardware, unsigned nodeNumber,
                                    tavorin::DeviceConnection link = tavorin::DEVICE_CONNECTION_ROUTED,
                                    bool withSerial = true)
{
    tavorin::ServiceResponseGetVersion version(tavorin::ServiceHardwareTypeID(hardware),
                                               tavorin::ServiceRevisionTypeID(1));
    tavorin::ServiceResponseGetSerialNr serial;
    if (withSerial) {
        serial.serialNr = tavorin::DeviceInfo::ToSerialNr(tavorin::ServiceHardwareTypeID(hardware), nodeNumber);
    }
    return tavorin::DeviceInfo(address, link, version, serial);
}

}  // namespace studio::test
