// Access to Bluetooth LE modules. Least form: the device list and the
// layer's shutdown hook, neither of which finds or holds anything here.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tavorin {

// One Bluetooth LE device in reach.
class BLE_Device {
public:
    enum Chip : std::uint32_t { BlueRadios = 0, Ublox = 1 };

    std::wstring name;
    // Upper-case hexadecimal pairs joined by colons: the port name of a
    // connection to the device.
    std::wstring address;
    std::wstring furtherText;
    Chip chip = BlueRadios;
};

class BLEWrapper {
public:
    // Empty: this build reaches no Bluetooth LE module.
    static std::vector<BLE_Device> GetBLEDevicesList();
    // Nothing to shut down.
    static void BLEDestruct();
};

}  // namespace tavorin
