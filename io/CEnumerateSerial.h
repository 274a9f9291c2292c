// The serial ports through which the product's devices are reached: its USB
// serial adapters and the Bluetooth serial (RFCOMM) ports of its family.
// Nothing is cached: every call enumerates afresh.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace tavorin {

struct EnumOptions {
    bool includeUsb = false;
    bool includeBluetooth = false;
};

// One discovered tty device.
struct EnumDeviceInfo {
    // USB product text, or an RFCOMM port's remote device name.
    std::wstring description;
    std::wstring portName;
    std::int64_t serialNumber = 0;
    std::uint32_t vendorId = 0;
    std::uint32_t productId = 0;
};

// One tty device as udev describes it: its node, its properties and, when it
// hangs off a USB device, that parent's properties and the attributes read
// from it ("idVendor", "idProduct", "product", "serial"), as udev gives them.
struct UdevTty {
    std::string devnode;
    std::map<std::string, std::string> properties;
    bool hasParent = false;
    std::map<std::string, std::string> parentProperties;
    std::map<std::string, std::string> parentAttributes;
};

class CEnumerateSerial {
public:
    // Port path → description, ordered by path.
    using PortList = std::map<std::wstring, std::wstring>;
    // Appends the tty devices udev knows; false when no udev context can be
    // made. The default reads libudev.
    using UdevSource = std::function<bool(std::vector<UdevTty>& devices)>;
    using NameLookup = std::function<std::wstring(const std::wstring& port)>;

    // Where discovery looks. Empty members take the defaults: libudev, the
    // directory "/dev/" and FindBTName.
    struct Sources {
        UdevSource udev;
        std::string devRoot;
        NameLookup bluetoothName;
    };
    // Installs other sources (tests); returns those in use before.
    static Sources SetSources(Sources sources);

    CEnumerateSerial() = delete;

    static PortList GetPortList(const EnumOptions& options);
    static bool GetDevicesLibudev(const EnumOptions& options, std::vector<EnumDeviceInfo>& devices);
    static bool GetDevicesListDev(const EnumOptions& options, std::vector<EnumDeviceInfo>& devices);
    // The paired device name of an RFCOMM port ("/dev/…"), line end
    // included; its address when no name is known; empty when rfcomm does not
    // know the port. Throws std::out_of_range for a path shorter than "/dev/".
    static std::wstring FindBTName(const std::wstring& port);
    static bool IsValidBluetoothDevice(const EnumDeviceInfo& device);
    static bool IsFTDI(const std::wstring& port);
    // 0: no serial driver version to report.
    static int GetDriverVersion();

    // Hexadecimal text as strtoll reads it with base 16; 0 without a digit or
    // out of range.
    static std::int64_t HexNumber(const std::string& text);
    // "\x20" becomes a blank, surrounding white space goes.
    static std::string CleanProperty(const std::string& value);
    // The record of one udev device, each text from the first source that
    // has it.
    static EnumDeviceInfo FromUdev(const UdevTty& tty);
    // The answer of `udevadm info <path>` for one key; empty when none.
    static std::string UdevadmValue(const std::string& path, const std::string& key);
};

}  // namespace tavorin
