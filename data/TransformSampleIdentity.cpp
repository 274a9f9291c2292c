// Node identity (version and serial-number responses, attachment kind) and
// the flash directory of each node.
#include <chrono>
#include <cstdlib>
#include <future>

#include "data/Strings.h"
#include "data/TransformSample.h"
#include "io/CEnumerateSerial.h"

namespace tavorin {
namespace {

// Age below which a flash listing counts as fresh in getClosestFlashItem.
constexpr auto kFreshFor = std::chrono::seconds(1);
const std::wstring kLogSuffix = L".LOG";

// Firmware versions as major·10000 + minor·100 + patch; 0 when unknown.
constexpr unsigned kMiniFillLoss = 1003;
// 1100 stands for 0.11.0.
constexpr unsigned kMiniSampleCounter = 1100;
constexpr unsigned kHardwareV2 = 32;
// 300 stands for 0.3.0.
constexpr unsigned kHardwareV2Since = 300;

// May run on a thread of its own or inside serialPortKind, depending on who started it. A port
// that is not in the list counts as plain serial.
DeviceConnection lookUpPort(const std::wstring& port)
{
    return CEnumerateSerial::GetPortList({false, true}).count(port) != 0 ? DEVICE_CONNECTION_BLUETOOTH_SERIAL
                                                                        : DEVICE_CONNECTION_SERIAL;
}

// Version 0.10.3 gives 0 + 1000 + 3 = 1003. The numbers sort like the versions as long as minor
// and patch stay below 100.
unsigned firmwareNumber(const DeviceInfo& info)
{
    return info.version.major * 10000u + info.version.minor * 100u + info.version.patch;
}

// A mini node below its own threshold falls through to the hardware-32 rule.
bool supportedFrom(const DeviceInfo& info, unsigned miniSince)
{
    const unsigned firmware = firmwareNumber(info);
    if (info.IsZentaloV()) {
        return true;
    }
    // An unknown firmware (0) gets the benefit of the doubt here, while the hardware-32 rule below
    // turns it down because 0 is less than 300.
    if (info.IsZentaloMini() && (firmware == 0 || firmware >= miniSince)) {
        return true;
    }
    return info.hardwareID == kHardwareV2 && firmware >= kHardwareV2Since;
}

}  // namespace

void TransformSample::setServiceInfo(unsigned addrID, const ServiceResponseGetVersion& version)
{
    // An answer without a hardware ID is ignored, so it cannot overwrite a usable one.
    if (version.hardwareID == 0) {
        return;
    }
    std::lock_guard<std::mutex> lock(infoMutex);
    serviceInfo[addrID] = version;
    // Makes the cached block contexts stale, so getBlockContext reads the hardware ID again.
    // clearCachedInfo runs with infoMutex held.
    tablesChanged();
    clearCachedInfo(addrID);
}

ServiceResponseGetVersion TransformSample::getServiceInfo(unsigned addrID) const
{
    std::lock_guard<std::mutex> lock(infoMutex);
    const auto found = serviceInfo.find(addrID);
    return found == serviceInfo.end() ? ServiceResponseGetVersion() : found->second;
}

void TransformSample::setSerialInfo(unsigned addrID, const ServiceResponseGetSerialNr& serial)
{
    std::lock_guard<std::mutex> lock(infoMutex);
    serialInfo[addrID] = serial;
    // Block contexts are built anew after this, and getChannelMap then picks the custom channels
    // of the new serial number.
    tablesChanged();
}

ServiceResponseGetSerialNr TransformSample::getSerialInfo(unsigned addrID) const
{
    std::lock_guard<std::mutex> lock(infoMutex);
    const auto found = serialInfo.find(addrID);
    return found == serialInfo.end() ? ServiceResponseGetSerialNr() : found->second;
}

// Enters an identity before the node has answered. The serial number is composed from hardware
// type and address; address 0 is ignored. With hardware type 0 only the serial number is stored,
// so version information already there is kept.
void TransformSample::presetIdentity(unsigned addrID, std::uint32_t hardwareType)
{
    if (addrID == 0) {
        return;
    }
    const auto hardware = static_cast<ServiceHardwareTypeID>(hardwareType);
    ServiceResponseGetSerialNr serial;
    serial.serialNr = DeviceInfo::ToSerialNr(hardware, addrID);
    setSerialInfo(addrID, serial);
    if (hardwareType != 0) {
        setServiceInfo(addrID, ServiceResponseGetVersion(hardware, ServiceRevisionTypeID{0}));
    }
}

void TransformSample::learnPortIdentity()
{
    if (connectionType != CONNECTION_SERIAL) {
        return;
    }
    const std::wstring port = getPortName();
    std::lock_guard<std::mutex> lock(portMutex);
    // A lookup already begun for the same port is kept, whether it has finished or not; a changed
    // port name starts a new one.
    if (portKind.valid() && portLearnedFor == port) {
        return;
    }
    portLearnedFor = port;
    portKind = std::async(std::launch::async, lookUpPort, port).share();
}

// Gives the port's kind without waiting for a lookup that runs on another thread. Until that one
// ends, the answer is plain serial with settled false, and the caller must not keep it.
DeviceConnection TransformSample::serialPortKind(bool& settled) const
{
    const std::wstring port = getPortName();
    std::shared_future<DeviceConnection> answer;
    {
        std::lock_guard<std::mutex> lock(portMutex);
        if (!portKind.valid() || portLearnedFor != port) {
            portLearnedFor = port;
            portKind = std::async(std::launch::deferred, lookUpPort, port).share();
        }
        // Copied so that the lookup below can run without portMutex held.
        answer = portKind;
    }
    // A deferred lookup runs here; one still running elsewhere is not waited for.
    settled = answer.wait_for(std::chrono::seconds(0)) != std::future_status::timeout;
    return settled ? answer.get() : DEVICE_CONNECTION_SERIAL;
}

// Derives how the node is attached, caches it in deviceConnections and adds version and serial
// number. A node that is neither in routed nor has version information stays
// DEVICE_CONNECTION_UNKNOWN, which is not cached.
DeviceInfo TransformSample::getDeviceInfo(unsigned addrID) const
{
    DeviceConnection kind = DEVICE_CONNECTION_UNKNOWN;
    // The port is asked about outside infoMutex, so that the validator's lock
    // never nests inside the transformer's, and only when a serial
    // attachment is about to be derived.
    DeviceConnection portKindNow = DEVICE_CONNECTION_UNKNOWN;
    bool portSettled = false;
    bool havePort = false;
    // Runs at most twice. The first pass finds out whether the port's kind is needed; the second
    // starts by asking for it with infoMutex released, then checks the tables again, as they may
    // have changed meanwhile.
    for (bool decided = false; !decided;) {
        if (havePort) {
            portKindNow = serialPortKind(portSettled);
        }
        std::lock_guard<std::mutex> lock(infoMutex);
        decided = true;
        bool keep = true;
        const auto cached = deviceConnections.find(addrID);
        const auto routedEntry = routed.find(addrID);
        if (cached != deviceConnections.end() && cached->second != DEVICE_CONNECTION_UNKNOWN) {
            kind = cached->second;
        } else if (routedEntry != routed.end() || serviceInfo.count(addrID) != 0) {
            if (routedEntry != routed.end() && routedEntry->second) {
                kind = DEVICE_CONNECTION_ROUTED;
            } else {
                switch (connectionType) {
                case CONNECTION_SERIAL:
                    if (!havePort) {
                        // Once more, with the port's kind.
                        havePort = true;
                        decided = false;
                        // Continues the outer for loop, which also releases infoMutex before
                        // serialPortKind is called.
                        continue;
                    }
                    kind = portKindNow;
                    // A provisional answer is returned but not cached, so a later call can still
                    // find that the port is Bluetooth.
                    keep = portSettled;
                    break;
                case CONNECTION_ETHERNET:
                    kind = DEVICE_CONNECTION_ETHERNET;
                    break;
                case CONNECTION_EXTERNAL:
                    kind = DEVICE_CONNECTION_EXTERNAL;
                    break;
                case CONNECTION_BLE:
                    kind = DEVICE_CONNECTION_BLUETOOTH_LE;
                    break;
                case CONNECTION_UNKNOWN:
                    kind = DEVICE_CONNECTION_NONE;
                    break;
                }
            }
            if (keep) {
                deviceConnections[addrID] = kind;
                tablesChanged();
            }
        }
    }
    // infoMutex has been released at the end of the loop body; both getters take it themselves.
    DeviceInfo info(addrID, kind, getServiceInfo(addrID), getSerialInfo(addrID));
    // Without a version answer the hardware ID is derived from the serial number.
    if (info.hardwareID == 0 && info.serialNr != 0) {
        info.hardwareID = static_cast<ServiceHardwareTypeID>(DeviceInfo::ToHardwareID(info.serialNr));
    }
    return info;
}

// Prefers the version answer and falls back on the serial number, as getDeviceInfo does, but under
// a single lock. The result is 0 when neither is known.
std::uint32_t TransformSample::getHardwareID(unsigned addrID) const
{
    std::lock_guard<std::mutex> lock(infoMutex);
    const auto version = serviceInfo.find(addrID);
    if (version != serviceInfo.end() && version->second.hardwareID != 0) {
        return static_cast<std::uint32_t>(version->second.hardwareID);
    }
    const auto serial = serialInfo.find(addrID);
    if (serial == serialInfo.end() || serial->second.serialNr == 0) {
        return 0;
    }
    return DeviceInfo::ToHardwareID(serial->second.serialNr);
}

bool TransformSample::SupportsFillLoss(const DeviceInfo& info) { return supportedFrom(info, kMiniFillLoss); }

bool TransformSample::SupportsSampleCounter(const DeviceInfo& info) { return supportedFrom(info, kMiniSampleCounter); }

// Merges a listing into the node's directory: files of the same name are replaced, and files
// missing from the response stay. An empty response still renews the time and raises the count.
void TransformSample::addFlashItems(unsigned addrID, const FlashListExResponse& response)
{
    SystemClock now;
    {
        std::lock_guard<std::mutex> lock(clockMutex);
        // The clock is copied under its own mutex and called after that is released, so no lock is
        // held while it runs.
        now = clock;
    }
    const auto listedAt = now();
    std::lock_guard<std::mutex> lock(flashMutex);
    auto& directory = flashItems[addrID];
    for (const FlashFileItem& item : response.flashFile) {
        directory[item.filename] = item;
    }
    flashItemsTime[addrID] = listedAt;
    ++flashListings[addrID];
}

std::uint64_t TransformSample::getFlashListings(unsigned addrID) const
{
    std::lock_guard<std::mutex> lock(flashMutex);
    const auto found = flashListings.find(addrID);
    return found == flashListings.end() ? 0 : found->second;
}

// Finds the log file created closest to time; without a match the item is a default one. Whether
// the listing is fresh is reported in either case.
FlashFileItem TransformSample::getClosestFlashItem(unsigned addrID, std::int64_t time, std::uint32_t maxDifference,
                                                   bool& fresh) const
{
    SystemClock now;
    {
        std::lock_guard<std::mutex> lock(clockMutex);
        now = clock;
    }
    const auto askedAt = now();
    std::lock_guard<std::mutex> lock(flashMutex);
    FlashFileItem closest;
    // The limit itself is excluded because the comparison is strict, and a maxDifference of 0
    // matches nothing. With time 1000 and limit 60, a file from 950 is taken first (50 < 60), then
    // one from 1020 replaces it (20 < 50). On a tie the first one met stays.
    std::int64_t best = maxDifference;
    const auto directory = flashItems.find(addrID);
    if (directory != flashItems.end()) {
        for (const auto& entry : directory->second) {
            if (!utils::hasSuffix(entry.first, kLogSuffix)) {
                continue;
            }
            const std::int64_t difference = std::llabs(time - static_cast<std::int64_t>(entry.second.createTime));
            if (difference < best) {
                closest = entry.second;
                best = difference;
            }
        }
    }
    const auto listed = flashItemsTime.find(addrID);
    fresh = listed != flashItemsTime.end() && askedAt - listed->second < kFreshFor;
    return closest;
}

FlashFileItem TransformSample::getFlashItem(unsigned addrID, const std::wstring& fileName) const
{
    std::lock_guard<std::mutex> lock(flashMutex);
    const auto directory = flashItems.find(addrID);
    if (directory != flashItems.end()) {
        const auto item = directory->second.find(fileName);
        if (item != directory->second.end()) {
            return item->second;
        }
    }
    // An unlisted file gives an item with the requested name, so callers cannot take a returned
    // name as proof that the file is listed.
    return FlashFileItem(fileName, 0);
}

// Changes one entry only. The listing time and count stay as they are, because this is not a
// listing.
void TransformSample::setFlashItem(unsigned addrID, const FlashFileItem& item)
{
    std::lock_guard<std::mutex> lock(flashMutex);
    flashItems[addrID][item.filename] = item;
}

void TransformSample::forgetFlashItem(unsigned addrID, const std::wstring& fileName)
{
    std::lock_guard<std::mutex> lock(flashMutex);
    const auto directory = flashItems.find(addrID);
    if (directory != flashItems.end()) {
        directory->second.erase(fileName);
    }
}

void TransformSample::clearFlashItems(unsigned addrID)
{
    std::lock_guard<std::mutex> lock(flashMutex);
    flashItems.erase(addrID);
    // Without a time the directory is not fresh until the next listing. The count in flashListings
    // is kept, so it goes on rising across a clear.
    flashItemsTime.erase(addrID);
}

}  // namespace tavorin
