// The serial ports of the machine.
#pragma once

#include <map>
#include <string>

namespace tavorin {

// The least form until port enumeration exists: the ports are those that
// SetPorts was given.
class CEnumerateSerial {
public:
    struct EnumOptions {
        bool includeUSB = true;
        // Device names beginning "rfcomm".
        bool includeBluetooth = true;
    };
    struct PortInfo {
        bool usb = false;
        bool bluetooth = false;
    };

    static void SetPorts(const std::map<std::wstring, PortInfo>& ports);
    // The ports found, keyed by name, without the kinds left out.
    static std::map<std::wstring, PortInfo> GetPortList(EnumOptions options);
};

}  // namespace tavorin
