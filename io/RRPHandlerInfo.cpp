// The texts that describe the file and the device, the component table, and
// the compatibility rules between them.
#include <algorithm>
#include <cwctype>
#include <iomanip>
#include <list>
#include <sstream>

#include "data/CommandLine.h"
#include "data/Encoding.h"
#include "data/FirmwareUpdateFile.h"
#include "data/Strings.h"
#include "io/RRPHandler.h"

namespace tavorin {

namespace {

// Up to this file version the hardware type is a model code and the file
// names no firmware id.
constexpr std::uint32_t kModelCodeFiles = 0x10400;
// As a bit mask this value has each revision bit set, but it is tested as a whole first, so it
// also covers revisions of 8 and up.
constexpr std::uint32_t kAnyRevision = 0xFFFFFFFF;
// Honoured in ValidateInfo for files newer than kModelCodeFiles; older files skip the firmware id
// comparison altogether.
constexpr std::uint32_t kAnyFirmware = 0xFFFFFFFF;

// Version 1.4.2 becomes 0x010402, the layout that VersionNumberToString takes apart again, so
// packed versions compare as plain numbers.
std::uint32_t packVersion(const ServiceVersionNumber& version)
{
    return (std::uint32_t{version.major} << 16) | (std::uint32_t{version.minor} << 8) | version.patch;
}

// Codes count from 1, hence the shift by one into the table; 0 and codes above 7 give "Unknown".
std::wstring modelName(std::uint32_t code)
{
    static const wchar_t* const names[] = {L"Zentalo-3D",   L"Zentalo-3D Gateway",     L"Rask 4000",
                                           L"Rask 4000 Gateway", L"Zentalo-mini", L"Zentalo-mini Bluetooth",
                                           L"Tavorin Gateway"};
    return code >= 1 && code <= 7 ? names[code - 1] : L"Unknown";
}

// Builds a throwaway response with the bit number as its revision, so the file's revisions are
// worded just like the device's own.
std::wstring revisionName(unsigned bit)
{
    return ServiceResponseGetVersion(ServiceHardwareTypeID{}, static_cast<ServiceRevisionTypeID>(bit))
        .GetRevisionString();
}

// A board number: the first three bytes of its hexadecimal text; false when
// the text holds fewer.
bool boardNumber(const std::wstring& text, std::uint32_t& number)
{
    // The text "0A1B2C" gives 0x0A1B2C; bytes after the third are ignored. On failure the caller's
    // number keeps its value.
    const std::vector<unsigned char> bytes = utils::fromHex(text);
    if (bytes.size() < 3) {
        return false;
    }
    number = (std::uint32_t{bytes[0]} << 16) | (std::uint32_t{bytes[1]} << 8) | bytes[2];
    return true;
}

// A two-digit decimal field; false for anything else.
bool twoDigits(const std::wstring& text, std::uint8_t& value)
{
    // "07" gives 7, while "7" and "007" are refused. A refused text leaves value as it was, so the
    // field keeps its default.
    if (text.size() != 2 || !std::iswdigit(static_cast<wint_t>(text[0])) ||
        !std::iswdigit(static_cast<wint_t>(text[1]))) {
        return false;
    }
    value = static_cast<std::uint8_t>((text[0] - L'0') * 10 + (text[1] - L'0'));
    return true;
}

// Builds the component list from the extended entries in the order they arrive. Type 3 adds a
// component with its board, type 4 completes one already added, and type 0 adds the application.
// After "radio.0A1B2C" of type 3, the type 4 name "radio.0A1B2C.01.02" sets entry code 1 and
// target 2. A type 4 entry that comes before its type 3 entry is dropped.
std::vector<TargetInfo> deviceComponents(const std::shared_ptr<ServiceResponseGetVersion>& response)
{
    std::vector<TargetInfo> components;
    if (!response) {
        return components;
    }
    for (const auto& entry : response->extended) {
        if (entry.type == 3) {
            const auto parts = utils::splitCommandLine(entry.name, L'.');
            if (parts.size() < 2) {
                continue;
            }
            TargetInfo component;
            component.name = parts[0];
            component.pcaVersion = packVersion(entry.version);
            // The result is ignored on purpose of listing: a component whose board text is too
            // short stays in the list with board number 0.
            boardNumber(parts[1], component.pcaNumber);
            components.push_back(component);
        } else if (entry.type == 4) {
            const auto parts = utils::splitCommandLine(entry.name, L'.');
            std::uint32_t pca = 0;
            if (parts.size() < 3 || !boardNumber(parts[1], pca)) {
                continue;
            }
            const auto found = std::find_if(components.begin(), components.end(), [&](const TargetInfo& component) {
                return component.name == parts[0] && component.pcaNumber == pca;
            });
            if (found == components.end()) {
                continue;
            }
            found->version = packVersion(entry.version);
            twoDigits(parts[2], found->entryCode);
            if (parts.size() > 3) {
                // With no fourth part, or one that is not two digits, the target stays 0xFF, and
                // GetTargetInfo then pairs by name.
                twoDigits(parts[3], found->target);
            }
        } else if (entry.type == 0) {
            // The target number is left at 0xFF, so a device that reports this entry has its whole
            // table paired by name.
            TargetInfo component;
            component.name = L"main";
            component.pcaNumber = response->hardwarePCANumber;
            component.version = packVersion(entry.version);
            components.push_back(component);
        }
    }
    return components;
}

// Whether a mini-family file of that hardware type fits a device that
// reports neither its hardware type nor its firmware id.
bool miniFamilyFits(std::uint32_t deviceType, std::uint32_t deviceFirmware, std::uint32_t fileType)
{
    // Reached once both plain comparisons in ValidateInfo have failed. The triples are exact: type
    // 11 with firmware 2 takes file type 14 but not 15, and file type 11 fits none of them.
    return (deviceType == 11 && deviceFirmware == 2 && fileType == 14) ||
           (deviceType == 11 && deviceFirmware == 0xF0 && fileType == 15) ||
           (deviceType == 14 && deviceFirmware == 0xF0 && fileType == 16);
}

bool miniFamily(std::uint32_t type)
{
    return type == 11 || type == 14 || type == 15 || type == 16;
}

}  // namespace

std::wstring HardwareIDToString(ServiceHardwareTypeID id)
{
    std::wostringstream text;
    // std::setw holds for the next output alone, so it must stand right before the number. Id 11
    // ends in "(000B)"; a longer number is not cut.
    text << ServiceResponseGetVersion::ToHardwareString(id) << L" (" << std::uppercase << std::hex
         << std::setfill(L'0') << std::setw(4) << static_cast<std::uint32_t>(id) << L")";
    return text.str();
}

// Bits above the lowest 24 are dropped: 0x10500 gives "1.5.0".
std::wstring VersionNumberToString(std::uint32_t version)
{
    return std::to_wstring((version >> 16) & 0xFF) + L"." + std::to_wstring((version >> 8) & 0xFF) + L"." +
           std::to_wstring(version & 0xFF);
}

// The tabs are written even around empty fields, so each row has seven of them and the columns
// stay in place. Board numbers appear in decimal.
std::wstring TargetInfoToString(std::int32_t index, const TargetInfo& device, const TargetInfo& file,
                                const std::wstring& extra)
{
    const auto number = [](std::uint32_t value) { return value != 0 ? std::to_wstring(value) : std::wstring(); };
    const auto version = [](std::uint32_t value) { return value != 0 ? VersionNumberToString(value) : std::wstring(); };
    std::wstring row = index >= 0 ? std::to_wstring(index) : std::wstring();
    row += L"\t" + device.name + L"\t" + number(device.pcaNumber) + L"\t" + version(device.version);
    row += L"\t" + file.name + L"\t" + number(file.pcaNumber) + L"\t" + version(file.version);
    row += L"\t" + extra;
    return row;
}

bool RRPHandler::GetFWUInfo(const FirmwareUpdateFile& file, std::wstring& hardware, std::wstring& firmwareID,
                            std::wstring& revision, std::wstring& version) const
{
    // A file version of 0 stands for a file that was not read; the four texts are then left
    // unchanged.
    if (file.fileVersion == 0) {
        return false;
    }
    if (file.fileVersion > kModelCodeFiles) {
        hardware = HardwareIDToString(static_cast<ServiceHardwareTypeID>(file.hardwareType));
        firmwareID = std::to_wstring(file.firmwareID);
    } else {
        hardware = modelName(file.hardwareType);
        firmwareID = L"*";
    }

    if (file.hardwareRevisions == kAnyRevision) {
        revision = L"rev*";
    } else {
        std::wstring accepted;
        for (unsigned bit = 0; bit < 8; ++bit) {
            // Only the low eight bits are named: a mask of 0x06 lists the names of revisions 1 and
            // 2. With none of the eight set, the text is "Unknown".
            if ((file.hardwareRevisions >> bit) & 1u) {
                accepted += (accepted.empty() ? L"" : L", ") + revisionName(bit);
            }
        }
        revision = accepted.empty() ? L"Unknown" : accepted;
    }

    // The version of the last main-application target; the first counts always.
    bool versionSet = false;
    for (std::size_t i = 0; i < file.targets.size(); ++i) {
        const auto& target = file.targets[i];
        // Target numbers 0, 1, 0 with versions 1.0.0, 2.0.0, 1.1.0 give "1.1.0". A later target
        // that carries a named binary file does not replace a version already found.
        if (!target || (i > 0 && target->target != 0) ||
            (versionSet && target->binaryFile && !target->binaryFile->name.empty())) {
            continue;
        }
        version = VersionNumberToString(target->version);
        versionSet = true;
    }
    return true;
}

// The first type 0 entry wins over the response's basic version field, which serves only when
// there is no such entry. The result is packed, so it can be compared directly with a target's
// version.
std::uint32_t RRPHandler::RunningVersion(const ServiceResponseGetVersion& version)
{
    for (const auto& entry : version.extended) {
        if (entry.type == 0) {
            return packVersion(entry.version);
        }
    }
    return packVersion(version.version);
}

bool RRPHandler::GetDevInfo(std::wstring& hardware, std::wstring& firmwareID, std::wstring& revision,
                            std::wstring& version) const
{
    if (!deviceVersion) {
        return false;
    }
    hardware = HardwareIDToString(deviceVersion->hardwareID);
    firmwareID = std::to_wstring(unsigned{deviceVersion->firmwareID});
    revision = deviceVersion->GetRevisionString();
    version = deviceVersion->GetVersionString();
    const auto& entries = deviceVersion->extended;
    const auto application = std::find_if(entries.begin(), entries.end(), [](const auto& entry) {
        return entry.type == 0;
    });
    // The application entry replaces the basic version text. Version 1.4.2 with info "rc1" and
    // options "X" reads "1.4.2+rc1 X".
    if (application != entries.end()) {
        version = VersionNumberToString(packVersion(application->version));
        if (!application->versionInfo.empty()) {
            version += L"+" + application->versionInfo;
        }
        if (!application->options.empty()) {
            version += L" " + application->options;
        }
    }
    return true;
}

// Pairs in two passes: first by board number plus name or target number, then more loosely among
// what is left. Each target is erased once paired, so it cannot appear in two rows. Unpaired
// device components get a row without an index; leftover images and then uploads follow with an
// empty device side. The result is false when neither side has anything to list.
bool RRPHandler::GetTargetInfo(std::wstring& text) const
{
    std::vector<TargetInfo> device = deviceComponents(deviceVersion);
    std::map<std::uint32_t, TargetInfo> images;
    std::map<std::uint32_t, const TargetData*> uploads;
    for (const auto& [index, data] : targets) {
        if (data.uploadName.empty()) {
            images[index] = data.info;
        } else {
            // The pointer leads into the targets map, which stays unchanged while this method
            // runs.
            uploads[index] = &data;
        }
    }

    const auto unknownTarget = [](const TargetInfo& info) { return info.target == 0xFF; };
    // One rule holds for the whole table. A single 0xFF on either side switches it to names, since
    // an unknown target number says nothing about which component is meant.
    const bool byName = images.empty() || device.empty() || std::any_of(device.begin(), device.end(), unknownTarget) ||
                        std::any_of(images.begin(), images.end(),
                                    [&](const auto& entry) { return unknownTarget(entry.second); });

    std::wstring rows;
    const auto emit = [&rows](std::int32_t index, const TargetInfo& left, const TargetInfo& right,
                              const std::wstring& extra) {
        rows += TargetInfoToString(index, left, right, extra) + L"\n";
    };

    std::list<TargetInfo> unpaired;
    for (const TargetInfo& component : device) {
        const auto match = std::find_if(images.begin(), images.end(), [&](const auto& entry) {
            const TargetInfo& target = entry.second;
            return target.pcaNumber == component.pcaNumber &&
                   (byName ? target.name == component.name : target.target == component.target);
        });
        if (match == images.end()) {
            unpaired.push_back(component);
            continue;
        }
        emit(static_cast<std::int32_t>(match->first), component, match->second, L"");
        images.erase(match);
    }

    // Taken before the loop, as it describes what the first pass left over. One component and one
    // image left are paired even when board and name both differ.
    const bool lastOfEach = unpaired.size() == 1;
    for (const TargetInfo& component : unpaired) {
        auto match = images.end();
        if (lastOfEach && images.size() == 1) {
            match = images.begin();
        } else {
            // The board number no longer counts here, so a component whose board differs from the
            // file's still shares a row with the target of its name.
            match = std::find_if(images.begin(), images.end(),
                                 [&](const auto& entry) { return entry.second.name == component.name; });
        }
        if (match == images.end()) {
            // The index -1 becomes an empty field, which tells such a row from one for target 0.
            emit(-1, component, TargetInfo(), L"");
            continue;
        }
        emit(static_cast<std::int32_t>(match->first), component, match->second, L"");
        images.erase(match);
    }

    for (const auto& [index, info] : images) {
        emit(static_cast<std::int32_t>(index), TargetInfo(), info, L"");
    }
    for (const auto& [index, data] : uploads) {
        emit(static_cast<std::int32_t>(index), TargetInfo(), data->info, data->uploadName);
    }
    text = rows;
    return !text.empty();
}

bool RRPHandler::IsMiniMixedFirmwareSupported(std::uint32_t version)
{
    // This accepts 0.11.x and everything from 0.13.0 on. Version 0.12.5, which is 0x0C05, falls in
    // the gap, while 1.0.0, which is 0x10000, passes.
    return (version >= 0x0B00 && version <= 0x0BFF) || version >= 0x0D00;
}

// The result tells whether a comparison could be made, not whether the file fits; the fit is in
// the three flags. It is false without a device answer or with a file version of 0, and the flags
// are then untouched.
bool RRPHandler::ValidateInfo(const FirmwareUpdateFile& file, const std::shared_ptr<ServiceResponseGetVersion>& version,
                              bool& hardwareOK, bool& firmwareOK, bool& revisionOK) const
{
    if (!version || file.fileVersion == 0) {
        return false;
    }
    const std::uint32_t deviceType = version->hardwareID;
    const std::uint32_t deviceFirmware = version->firmwareID;
    std::uint32_t revisions = file.hardwareRevisions;

    if (file.fileVersion <= kModelCodeFiles) {
        firmwareOK = true;
        // In these files the model code stands in for the firmware id, so some cases test both
        // device numbers. Codes 3 and 4 both want device type 10, and firmware 6 decides between
        // them. Codes without a case, such as 1 and 2, fit no device.
        switch (file.hardwareType) {
        case 3:
            hardwareOK = deviceType == 10 && deviceFirmware != 6;
            break;
        case 4:
            hardwareOK = deviceType == 10 && deviceFirmware == 6;
            break;
        case 5:
            hardwareOK = deviceType == 11 && deviceFirmware != 2;
            break;
        case 6:
            hardwareOK = deviceType == 11 && deviceFirmware == 2;
            break;
        case 7:
            hardwareOK = deviceType == 12;
            break;
        default:
            hardwareOK = false;
            break;
        }
        // These models' files accept only revA when they name no revision.
        if ((file.hardwareType == 3 || file.hardwareType == 4) && revisions == 0) {
            // The value is a mask, not a revision number: bit 1 is set, so revision 1 passes the
            // test below.
            revisions = 2;
        }
    } else {
        hardwareOK = deviceType == file.hardwareType;
        firmwareOK = file.firmwareID == kAnyFirmware || deviceFirmware == file.firmwareID;
        // The exception needs both comparisons to have failed. A mismatch in just one of them
        // stays a mismatch.
        if (!hardwareOK && !firmwareOK && miniFamily(deviceType) && miniFamily(file.hardwareType)) {
            const auto main = std::find_if(targets.begin(), targets.end(),
                                           [](const auto& entry) { return entry.second.info.target == 0; });
            // Without a target numbered 0, the one with the lowest index in the file decides.
            const auto decisive = main != targets.end() ? main : targets.begin();
            // The empty test must come first: with no targets, decisive is the end iterator and
            // must not be read.
            if (targets.empty() || IsMiniMixedFirmwareSupported(decisive->second.info.version)) {
                hardwareOK = firmwareOK = miniFamilyFits(deviceType, deviceFirmware, file.hardwareType);
            }
        }
    }

    const unsigned revision = version->hardwareRevisionID;
    // The limit of 8 keeps the shift within the mask's named bits. With a mask of 0x06, revision 2
    // passes, as 6 >> 2 is odd, and revision 3 does not.
    if (revisions == kAnyRevision || (revision < 8 && ((revisions >> revision) & 1u))) {
        revisionOK = true;
    }
    return true;
}

// Without a version answer GetDevInfo returns false and nothing is reported.
void RRPHandler::ValidateDevice()
{
    std::wstring hardware, firmwareID, revision, version;
    if (GetDevInfo(hardware, firmwareID, revision, version)) {
        sendTexts(RRPInfo::DeviceHardware, hardware, firmwareID, revision, version);
    }
}

// Sends nothing for a file version of 0, so a file that could not be read leaves no empty texts in
// the queue.
void RRPHandler::ValidateFile(const FirmwareUpdateFile& file)
{
    std::wstring hardware, firmwareID, revision, version;
    if (GetFWUInfo(file, hardware, firmwareID, revision, version)) {
        sendTexts(RRPInfo::FileHardware, hardware, firmwareID, revision, version);
    }
}

// Relies on the four kinds of a side being consecutive numbers in RRPInfo. From DeviceHardware, 4,
// the reports go out as 4, 6, 5, 7; from FileHardware, 8, as 8, 10, 9, 11. Renumbering the kinds
// must keep these offsets.
void RRPHandler::sendTexts(RRPInfoType hardwareKind, const std::wstring& hardware, const std::wstring& firmwareID,
                           const std::wstring& revision, const std::wstring& version)
{
    // Each side numbers its kinds hardware, firmware id, revision, version,
    // and reports the revision before the firmware id.
    const auto kind = [hardwareKind](std::uint32_t offset) { return static_cast<RRPInfoType>(hardwareKind + offset); };
    SendProgress(hardwareKind, hardware, true);
    SendProgress(kind(2), revision, true);
    SendProgress(kind(1), firmwareID, true);
    SendProgress(kind(3), version, true);
}

}  // namespace tavorin
