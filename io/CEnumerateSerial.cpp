/*
 * Turns the system's tty devices into a map from port path to description. Discovery asks udev
 * first and falls back to listing the device directory, with one udevadm run per key, when udev
 * cannot be used. Both routes fill the same kind of record and pass it through one filter, which
 * checks USB ids or, for rfcomm ports, looks up the remote name. The installed sources are the one
 * piece of mutable shared state; each route works on its own copy of them. Trouble with a single
 * device is logged and the rest of the list is kept.
 */
#include "io/CEnumerateSerial.h"

#include <dirent.h>
#include <libudev.h>

#include <cerrno>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <stdexcept>

#include "data/Strings.h"
#include "dll/DebugLog.h"
#include "io/ToolOutput.h"

namespace tavorin {
namespace {

constexpr std::uint32_t kVendorId = 0x16D0;
constexpr std::uint32_t kProductId = 0x090E;
// Characters that FindBTName cuts from the front of a port path, so this has to match the length
// of the default root below.
constexpr std::size_t kDevPrefixLength = 5;  // "/dev/"
const std::string kDefaultDevRoot = "/dev/";

// Guards every access to the sources below; hold it just for the copy or the swap, not while a
// source runs.
std::mutex sourcesMutex;
CEnumerateSerial::Sources sources;

// Returns a copy, so the callbacks run after the lock is released. A source may therefore call
// SetSources without deadlocking, and a replacement made during an enumeration does not affect the
// copy already taken.
CEnumerateSerial::Sources currentSources()
{
    std::lock_guard<std::mutex> lock(sourcesMutex);
    return sources;
}

// Copies the names and values into strings that outlive the udev device. An entry without a value
// is left out, and an exception ends the loop but keeps what was gathered before it.
std::map<std::string, std::string> propertiesOf(udev_device* device)
{
    std::map<std::string, std::string> values;
    try {
        for (udev_list_entry* entry = udev_device_get_properties_list_entry(device); entry != nullptr;
             entry = udev_list_entry_get_next(entry)) {
            const char* name = udev_list_entry_get_name(entry);
            const char* value = udev_list_entry_get_value(entry);
            if (name != nullptr && value != nullptr) {
                values[name] = value;
            }
        }
    } catch (const std::exception& error) {
        TAVORIN_LOG(-2, error.what());
    }
    return values;
}

// False means that no udev context could be made; a failed enumeration object throws instead.
// GetPortList answers both by trying the device directory.
bool readLibudev(std::vector<UdevTty>& devices)
{
    // Declared before the enumeration and the devices so that it is released after them. A
    // unique_ptr does not call its deleter on null, so a failed udev_new needs no clean-up.
    const std::unique_ptr<udev, decltype(&udev_unref)> context(udev_new(), udev_unref);
    if (!context) {
        return false;
    }
    const std::unique_ptr<udev_enumerate, decltype(&udev_enumerate_unref)> enumeration(
        udev_enumerate_new(context.get()), udev_enumerate_unref);
    if (!enumeration) {
        throw std::runtime_error("udev_enumerate_new failed");
    }
    udev_enumerate_add_match_subsystem(enumeration.get(), "tty");
    udev_enumerate_scan_devices(enumeration.get());
    for (udev_list_entry* entry = udev_enumerate_get_list_entry(enumeration.get()); entry != nullptr;
         entry = udev_list_entry_get_next(entry)) {
        // The try sits inside the loop so that a device that vanished between the scan and this
        // lookup costs its own entry and not the rest.
        try {
            const char* path = udev_list_entry_get_name(entry);
            const std::unique_ptr<udev_device, decltype(&udev_device_unref)> device(
                path != nullptr ? udev_device_new_from_syspath(context.get(), path) : nullptr, udev_device_unref);
            if (!device) {
                throw std::runtime_error(std::string("no device at ") + (path != nullptr ? path : "(null)"));
            }
            UdevTty tty;
            tty.properties = propertiesOf(device.get());
            // Owned by the device: released with it.
            udev_device* parent =
                udev_device_get_parent_with_subsystem_devtype(device.get(), "usb", "usb_device");
            if (parent != nullptr) {
                tty.hasParent = true;
                tty.parentProperties = propertiesOf(parent);
                for (const char* attribute : {"idVendor", "idProduct", "product", "serial"}) {
                    // An attribute the parent lacks gets no key at all; valueOf later reads that
                    // as empty text, and firstOf moves on to the next source.
                    if (const char* value = udev_device_get_sysattr_value(parent, attribute)) {
                        tty.parentAttributes[attribute] = value;
                    }
                }
            }
            if (const char* node = udev_device_get_devnode(device.get())) {
                tty.devnode = node;
            }
            devices.push_back(std::move(tty));
        } catch (const std::exception& error) {
            TAVORIN_LOG(-2, "udev_list_entry: " << error.what());
        }
    }
    return true;
}

std::string valueOf(const std::map<std::string, std::string>& values, const std::string& key)
{
    const auto found = values.find(key);
    return found != values.end() ? found->second : std::string();
}

// The first non-empty text of a parent attribute, a property of the device
// and two of its parent; property values are cleaned as they are read.
std::string firstOf(const UdevTty& tty, const char* attribute, const char* property, const char* parentProperty,
                    const char* parentFallback)
{
    // The parent's attribute wins and is returned as udev gave it, without CleanProperty.
    if (tty.hasParent) {
        const std::string text = valueOf(tty.parentAttributes, attribute);
        if (!text.empty()) {
            return text;
        }
    }
    std::string text = CEnumerateSerial::CleanProperty(valueOf(tty.properties, property));
    // Without a parent the device's own property is the last candidate, so its text is returned
    // even when empty.
    if (!text.empty() || !tty.hasParent) {
        return text;
    }
    text = CEnumerateSerial::CleanProperty(valueOf(tty.parentProperties, parentProperty));
    return text.empty() ? CEnumerateSerial::CleanProperty(valueOf(tty.parentProperties, parentFallback)) : text;
}

// The filter shared by both routes. A port with "rfcomm" in its path is judged by the Bluetooth
// rules alone and never reaches the USB id test; any other port needs both ids to match.
void admit(const EnumOptions& options, const CEnumerateSerial::NameLookup& lookup, EnumDeviceInfo record,
           std::vector<EnumDeviceInfo>& devices)
{
    if (record.portName.find(L"rfcomm") != std::wstring::npos) {
        if (!options.includeBluetooth) {
            return;
        }
        // When the lookup throws, the assignment does not happen: the description found by udev or
        // udevadm stays and is the one tested below.
        try {
            record.description = lookup ? lookup(record.portName) : CEnumerateSerial::FindBTName(record.portName);
        } catch (const std::exception& error) {
            TAVORIN_LOG(-2, "get bt model: " << error.what());
        }
        if (CEnumerateSerial::IsValidBluetoothDevice(record)) {
            devices.push_back(std::move(record));
        }
        return;
    }
    if (options.includeUsb && record.vendorId == kVendorId && record.productId == kProductId) {
        devices.push_back(std::move(record));
    }
}

// Keeps the lower 32 bits of the parsed number: 0x1000016D0 becomes 0x16D0, and -1 becomes
// 0xFFFFFFFF.
std::uint32_t low32(std::int64_t value) { return static_cast<std::uint32_t>(value & 0xFFFFFFFF); }

}  // namespace

CEnumerateSerial::Sources CEnumerateSerial::SetSources(Sources replacement)
{
    std::lock_guard<std::mutex> lock(sourcesMutex);
    // After the swap the parameter holds the previous sources, so a caller can pass the returned
    // value back in to restore them.
    std::swap(sources, replacement);
    return replacement;
}

CEnumerateSerial::PortList CEnumerateSerial::GetPortList(const EnumOptions& options)
{
    std::vector<EnumDeviceInfo> devices;
    bool found = false;
    try {
        found = GetDevicesLibudev(options, devices);
    } catch (const std::exception& error) {
        TAVORIN_LOG(-2, "GetDevicesLibudev: " << error.what());
    }
    // The fallback depends on udev failing, not on the number of devices: a successful udev run
    // that admits nothing gives an empty list without a directory scan.
    if (!found) {
        try {
            found = GetDevicesListDev(options, devices);
        } catch (const std::exception& error) {
            TAVORIN_LOG(-2, "GetDevicesListDev: " << error.what());
        }
    }
    if (!found) {
        TAVORIN_LOG(-2, "Unable to detect usb devices");
    }
    PortList ports;
    for (const auto& device : devices) {
        // A USB record can pass the filter without a device node; it is dropped here because the
        // path is the key. If two records share a path, the later description replaces the earlier
        // one.
        if (!device.portName.empty()) {
            ports[device.portName] = device.description;
        }
    }
    return ports;
}

bool CEnumerateSerial::GetDevicesLibudev(const EnumOptions& options, std::vector<EnumDeviceInfo>& devices)
{
    const Sources given = currentSources();
    std::vector<UdevTty> ttys;
    // An exception from the source is not caught here but in GetPortList. Nothing has been
    // appended to the devices by then, so the fallback starts with an unchanged list.
    if (!(given.udev ? given.udev(ttys) : readLibudev(ttys))) {
        TAVORIN_LOG(-1, "Can't create udev");
        return false;
    }
    for (const UdevTty& tty : ttys) {
        try {
            admit(options, given.bluetoothName, FromUdev(tty), devices);
        } catch (const std::exception& error) {
            TAVORIN_LOG(-2, "udev_list_entry: " << error.what());
        }
    }
    return true;
}

bool CEnumerateSerial::GetDevicesListDev(const EnumOptions& options, std::vector<EnumDeviceInfo>& devices)
{
    const Sources given = currentSources();
    // Entry names are appended directly to the root, so a custom root must end in a slash: "/dev/"
    // and "ttyACM0" give "/dev/ttyACM0".
    const std::string root = given.devRoot.empty() ? kDefaultDevRoot : given.devRoot;
    const auto closeDirectory = [](DIR* opened) { closedir(opened); };
    const std::unique_ptr<DIR, decltype(closeDirectory)> directory(opendir(root.c_str()), closeDirectory);
    if (!directory) {
        TAVORIN_LOG(-1, "Error(" << errno << ") opening " << utils::str2wstr(root));
        return false;
    }
    std::vector<std::string> paths;
    try {
        while (const dirent* entry = readdir(directory.get())) {
            const std::string name = entry->d_name;
            const bool usb = utils::hasPrefix(name, "ttyUSB") || utils::hasPrefix(name, "ttyACM") ||
                             utils::hasPrefix(name, "tty.usbmodem");
            // Selects by name first, so udevadm runs just for candidates. The ids of USB ports are
            // still checked in admit.
            if ((options.includeUsb && usb) || (options.includeBluetooth && utils::hasPrefix(name, "rfcomm"))) {
                paths.push_back(root + name);
            }
        }
    } catch (const std::exception& error) {
        TAVORIN_LOG(-2, "read /dev : " << error.what());
    }
    // Each key asked for is a udevadm run of its own, and the second runs only if the first gives
    // nothing. With four values per port, that makes four to eight runs.
    const auto either = [](const std::string& path, const char* first, const char* second) {
        std::string text = UdevadmValue(path, first);
        return text.empty() ? UdevadmValue(path, second) : text;
    };
    for (const std::string& path : paths) {
        EnumDeviceInfo record;
        record.portName = utils::str2wstr(path);
        record.vendorId = low32(HexNumber(either(path, "ID_USB_VENDOR_ID", "ID_VENDOR_ID")));
        record.productId = low32(HexNumber(either(path, "ID_USB_MODEL_ID", "ID_MODEL_ID")));
        record.description = utils::str2wstr(either(path, "ID_USB_MODEL_ENC", "ID_MODEL_ENC"));
        record.serialNumber = HexNumber(either(path, "ID_USB_SERIAL_SHORT", "ID_SERIAL_SHORT"));
        admit(options, given.bluetoothName, std::move(record), devices);
    }
    return true;
}

std::string CEnumerateSerial::UdevadmValue(const std::string& path, const std::string& key)
{
    try {
        const std::string answer = utils::LinesContaining(utils::ReadToolOutput({"udevadm", "info", path}), key + "=");
        // Splits at the first equals sign, so a value that contains one stays whole: "KEY=a=b"
        // gives "a=b". CleanProperty then removes the line end.
        const std::size_t equals = answer.find('=');
        if (equals == std::string::npos) {
            return answer;
        }
        return CleanProperty(answer.substr(equals + 1));
    } catch (const std::exception& error) {
        TAVORIN_LOG(-2, "udevadm info key=" << utils::str2wstr(key) << ": " << error.what());
        // A failed run looks like a missing key, so the caller goes on to its second key.
        return {};
    }
}

std::wstring CEnumerateSerial::FindBTName(const std::wstring& port)
{
    if (port.size() < kDevPrefixLength) {
        throw std::out_of_range("FindBTName: port path shorter than \"/dev/\"");
    }
    const std::string name = utils::wstr2str(port.substr(kDevPrefixLength));
    const std::string known = utils::LinesContaining(utils::ReadToolOutput({"rfcomm"}), name);
    // "rfcomm0: <address> channel …": the address keeps its leading blank.
    const std::size_t first = known.find(' ');
    // For "rfcomm0: A channel 1" the blanks are at 8 and 10, and the address becomes " A".
    const std::size_t second = first == std::string::npos ? std::string::npos : known.find(' ', first + 1);
    if (second == std::string::npos) {
        return {};
    }
    const std::string address = known.substr(first, second - first);
    // With no output from hciconfig the address is the answer, and bluetoothctl is not run.
    if (utils::ReadToolOutput({"hciconfig"}).empty()) {
        return utils::str2wstr(address);
    }
    const std::string paired =
        utils::LinesContaining(utils::ReadToolOutput({"bluetoothctl", "paired-devices"}), address.substr(1));
    const std::size_t at = paired.find(address);
    if (at == std::string::npos) {
        return utils::str2wstr(address);
    }
    // Skips the address and the one character after it. A start exactly at the end of the text
    // gives an empty name and so the address; a start beyond it throws, which admit logs.
    const std::size_t nameStart = at + address.size() + 1;
    if (nameStart > paired.size()) {
        throw std::out_of_range("FindBTName: paired-devices answer ends at the address");
    }
    const std::string deviceName = paired.substr(nameStart);
    return utils::str2wstr(deviceName.empty() ? address : deviceName);
}

bool CEnumerateSerial::IsValidBluetoothDevice(const EnumDeviceInfo& device)
{
    if (device.portName.empty()) {
        return false;
    }
    std::wstring description = device.description;
    utils::toLower(description);
    // The comparison ignores case because it uses a lowered copy. An empty description passes, so
    // a port whose name could not be found is kept, whereas a bare address fails the prefix test.
    return description.empty() || utils::hasPrefix(description, std::wstring(L"zentalo"));
}

bool CEnumerateSerial::IsFTDI(const std::wstring& /*port*/) { return false; }

int CEnumerateSerial::GetDriverVersion() { return 0; }

std::int64_t CEnumerateSerial::HexNumber(const std::string& text)
{
    // strtoll does not clear errno on success, so an old ERANGE would otherwise turn a good number
    // into 0.
    errno = 0;
    char* end = nullptr;
    // Parsing stops at the first character that is not a hexadecimal digit: "16d0" gives 0x16D0,
    // "12G4" gives 0x12, and a serial text starting with "T" gives 0.
    const long long value = std::strtoll(text.c_str(), &end, 16);
    if (end == text.c_str() || errno == ERANGE) {
        return 0;
    }
    return value;
}

std::string CEnumerateSerial::CleanProperty(const std::string& value)
{
    std::wstring text = utils::str2wstr(value);
    // Replaces the four literal characters before trimming, so encoded blanks at the ends go too:
    // "Port\x20" becomes "Port".
    utils::replaceAll(text, L"\\x20", L" ");
    utils::trim(text);
    return utils::wstr2str(text);
}

EnumDeviceInfo CEnumerateSerial::FromUdev(const UdevTty& tty)
{
    std::string node = tty.devnode;
    if (node.empty()) {
        node = CleanProperty(valueOf(tty.properties, "DEVNAME"));
    }
    EnumDeviceInfo record;
    record.portName = utils::str2wstr(node);
    record.vendorId =
        low32(HexNumber(firstOf(tty, "idVendor", "ID_VENDOR_ID", "ID_USB_VENDOR_ID", "ID_VENDOR_ID")));
    record.productId =
        low32(HexNumber(firstOf(tty, "idProduct", "ID_MODEL_ID", "ID_USB_MODEL_ID", "ID_MODEL_ID")));
    record.description =
        utils::str2wstr(firstOf(tty, "product", "ID_MODEL_ENC", "ID_USB_MODEL_ENC", "ID_MODEL_ENC"));
    // Not cut to 32 bits like the ids: the record holds the serial number in 64 bits.
    record.serialNumber =
        HexNumber(firstOf(tty, "serial", "ID_SERIAL_SHORT", "ID_USB_SERIAL_SHORT", "ID_SERIAL_SHORT"));
    return record;
}

}  // namespace tavorin
