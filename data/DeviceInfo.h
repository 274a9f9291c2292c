// What the system knows about the identity of one node or gateway, from its
// version and serial-number replies and the address it was seen under.
#pragma once

#include <cstdint>

#include "data/ServiceResponseGetSerialNr.h"
#include "data/ServiceResponseGetVersion.h"

namespace tavorin {

// How a node was reached.
enum DeviceConnection : std::uint32_t {
    DEVICE_CONNECTION_UNKNOWN = 0,
    // A serial link whose port is not a Bluetooth serial port (cable, USB).
    DEVICE_CONNECTION_SERIAL = 1,
    // Through routing over the radio network.
    DEVICE_CONNECTION_ROUTED = 2,
    DEVICE_CONNECTION_BLUETOOTH_SERIAL = 3,
    DEVICE_CONNECTION_BLUETOOTH_LE = 4,
    DEVICE_CONNECTION_ETHERNET = 5,
    // A source without a link, such as a file.
    DEVICE_CONNECTION_NONE = 6,
    DEVICE_CONNECTION_EXTERNAL = 7,
};

class DeviceInfo : public ServiceResponseGetVersion, public ServiceResponseGetSerialNr {
public:
    // From a stored serial number alone; the hardware type comes from it.
    explicit DeviceInfo(const unsigned long& serial);
    DeviceInfo(unsigned addressingID, DeviceConnection connection, const ServiceResponseGetVersion& version,
               const ServiceResponseGetSerialNr& serial);
    ~DeviceInfo() override = default;

    unsigned GetAddressingID() const { return addressingID_; }
    DeviceConnection GetConnectionType() const { return connectionType_; }

    // The node number of the serial number, else the one the addressing id
    // carries; 0 when neither gives one.
    unsigned GetNodeID() const;
    // By hardware type (from the version, else the serial number, else the
    // addressing id); with checkExtended an application entry with the
    // options "branch=gateway" also makes a gateway.
    bool IsGateway(bool checkExtended) const;
    bool IsZentaloMini() const;
    bool IsZentaloV() const;
    bool IsBluetooth() const;

    // The hardware type in bits 19-42 of a serial number.
    static unsigned ToHardwareID(const unsigned long& serialNr);
    // The hardware type from bit 19 up and the low 16 bits of the node
    // number, computed on 32 bits: only types below 8192 survive.
    static unsigned long ToSerialNr(const ServiceHardwareTypeID& type, const unsigned& number);

private:
    std::uint32_t addressingID_ = 0;
    DeviceConnection connectionType_ = DEVICE_CONNECTION_UNKNOWN;
};

}  // namespace tavorin
