// The firmware update of one node or gateway behind a port: what it keeps of
// the firmware update file, of the device's version answer and of its
// caller's options, the checks of file against device, the transfer data of
// every target, and the progress reports it queues for its listeners.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "data/ServiceMessage.h"
#include "data/ServiceResponseGetVersion.h"

namespace tavorin {

class FirmwareSettings;
class FirmwareUpdateFile;

// The progress kinds the firmware update reports; callers dispatch on them.
namespace RRPInfo {
constexpr RRPInfoType Started{0};
constexpr RRPInfoType Refused{1};
constexpr RRPInfoType FileFormat{2};
constexpr RRPInfoType FileResetAdvice{3};
constexpr RRPInfoType DeviceHardware{4};
constexpr RRPInfoType DeviceFirmwareID{5};
constexpr RRPInfoType DeviceRevision{6};
constexpr RRPInfoType DeviceVersion{7};
constexpr RRPInfoType FileHardware{8};
constexpr RRPInfoType FileFirmwareID{9};
constexpr RRPInfoType FileRevision{10};
constexpr RRPInfoType FileVersion{11};
constexpr RRPInfoType Components{12};
constexpr RRPInfoType Validation{13};
constexpr RRPInfoType Transfer{14};
constexpr RRPInfoType Update{15};
constexpr RRPInfoType Failure{16};
constexpr RRPInfoType ResetDefaults{17};
}  // namespace RRPInfo

// One firmware component of a device, or one target of a file.
struct TargetInfo {
    std::wstring name;
    // 24 bits used.
    std::uint32_t pcaNumber = 0;
    // Board version, major << 16 | minor << 8 | patch (device side only).
    std::uint32_t pcaVersion = 0;
    std::uint32_t version = 0;
    // Carried along, never shown.
    std::uint8_t entryCode = 0;
    // 0xFF: unknown; 0: the main application.
    std::uint8_t target = 0xFF;
};

// What the transfer needs of one target of the file.
struct TargetData {
    // The prefix goes in front of chunk 0 when that is sent next.
    bool prefixPending = false;
    std::uint32_t nextChunk = 0;
    // Name and bytes of a file uploaded to the node's file system instead
    // of an image.
    std::wstring uploadName;
    std::vector<unsigned char> uploadData;
    // The image cut into transfer chunks.
    std::vector<std::vector<unsigned char>> chunks;
    // Big-endian board number (24 bits) under the firmware id.
    std::vector<unsigned char> prefix;
    // Start address record bytes followed by the first data record's bytes.
    std::vector<unsigned char> loaderPayload;
    // Seconds to wait for the device after its loader ran.
    std::uint32_t bootTime = 0;
    TargetInfo info;
};

// The model name and the id as four or more upper-case hexadecimal digits.
std::wstring HardwareIDToString(ServiceHardwareTypeID id);
// "major.minor.patch".
std::wstring VersionNumberToString(std::uint32_t version);
// One row of the component table: 8 fields joined by tabs; a negative index
// and zero numbers are left empty.
std::wstring TargetInfoToString(std::int32_t index, const TargetInfo& device, const TargetInfo& file,
                                const std::wstring& extra);

class RRPHandler {
public:
    // The states this part of the update reaches.
    static constexpr std::uint32_t StateValidated = 2;
    static constexpr std::uint32_t StateFailed = 20;

    RRPHandler(const std::wstring& port, std::uint32_t node, const FirmwareSettings& settings);

    // Drops every handler (library teardown).
    static void RemoveAll();
    // The registered handler of (port, node), or empty.
    static std::shared_ptr<RRPHandler> Find(const std::wstring& port, std::uint32_t node);

    std::uint32_t state = 0;
    // The state at which the run ends: 2 when it only validates.
    std::uint32_t stopState = 0;
    const std::wstring port;
    const std::uint32_t node;
    bool resetDefaults = false;
    std::wstring fileName;
    bool validateHardwareID = true;
    bool validateHardwareRevision = true;
    bool validateFirmwareID = true;
    bool validateComponents = true;
    // Target indices to update; empty: all.
    std::vector<std::uint32_t> components;
    std::shared_ptr<ServiceResponseGetVersion> deviceVersion;
    // Prepared targets by their position in the file.
    std::map<std::uint32_t, TargetData> targets;
    // Ticks until the next step.
    std::int32_t stepCountdown = 0;

    // Reads and checks the file, fills `file` and the target map; empty on
    // success, else the message.
    std::wstring OpenFWUFile(FirmwareUpdateFile& file);
    // True when the target has anything to transfer.
    bool ParseTargetComponent(std::uint32_t index, const FirmwareUpdateFile& file);

    bool GetFWUInfo(const FirmwareUpdateFile& file, std::wstring& hardware, std::wstring& firmwareID,
                    std::wstring& revision, std::wstring& version) const;
    bool GetDevInfo(std::wstring& hardware, std::wstring& firmwareID, std::wstring& revision,
                    std::wstring& version) const;
    // The device's components paired with the file's targets, a row each.
    bool GetTargetInfo(std::wstring& text) const;
    // The caller clears the flags first: they are only ever set here.
    bool ValidateInfo(const FirmwareUpdateFile& file, const std::shared_ptr<ServiceResponseGetVersion>& version,
                      bool& hardwareOK, bool& firmwareOK, bool& revisionOK) const;
    // Whether the mini family's main application of that version runs on a
    // board of a related type.
    static bool IsMiniMixedFirmwareSupported(std::uint32_t version);
    // The port the updater reports under while it checks a file without a
    // device.
    static std::wstring rrpPortName() { return L"rrpPort"; }

    void ValidateDevice();
    void ValidateFile(const FirmwareUpdateFile& file);
    void StateValidate();

    // One step of the image checksum; the byte enters the low 8 bits.
    static std::uint16_t crc16_update(std::uint16_t crc, std::uint8_t byte);

    void SendProgress(RRPInfoType kind, const std::wstring& text, bool success);
    // Hands the queued reports over, oldest first, and empties the queue.
    std::vector<RRPProgress> TakeReports();

private:
    // The four texts of the device or the file, from the kind of its hardware text on.
    void sendTexts(RRPInfoType hardwareKind, const std::wstring& hardware, const std::wstring& firmwareID,
                   const std::wstring& revision, const std::wstring& version);

    std::mutex reportMutex;
    std::vector<RRPProgress> reports;

    friend void FirmwareReprogram(const std::wstring& port, std::uint32_t node, const FirmwareSettings& settings);
    // Every handler, in creation order; one per (port, node).
    static std::vector<std::shared_ptr<RRPHandler>> handlers;
    static std::mutex handlersMutex;
};

// Creates or reuses the handler of (port, node); a handler that exists keeps
// its own settings. Least form: the handler is registered, the update run
// itself is not started yet.
void FirmwareReprogram(const std::wstring& port, std::uint32_t node, const FirmwareSettings& settings);

}  // namespace tavorin
