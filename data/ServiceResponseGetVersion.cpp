/*
 * Decodes a version reply into hardware, firmware and version fields plus a list of extended
 * entries, and turns them into display text. The constructor copies the payload, corrects a
 * mislabelled layout in that copy, and then parses the copy, so the correction has to come first.
 * The top two bits of the first byte select one of two layouts that differ in how they store the
 * hardware; from the version number on, both are read by the same code. A reply of another layout,
 * or one too short for its layout, keeps only the firmware id.
 */
#include "data/ServiceResponseGetVersion.h"

#include <sstream>

#include "data/Bytes.h"
#include "data/ServicePayload.h"

namespace tavorin {
namespace {

constexpr unsigned char kVersionResponseType = 3;

constexpr unsigned kLayoutShift = 6;
// The low six bits, below the layout: 0x41 is layout 1 with firmware id 1.
constexpr unsigned char kFirmwareIDMask = 0x3F;
// Layout 0 packs hardware type and revision into byte 1.
constexpr unsigned kLayout0TypeShift = 3;
constexpr unsigned kLayout0RevisionMask = 0x07;
// Byte 0 of a reply whose layout byte nodes got wrong: layout 1, firmware id 1.
constexpr unsigned char kCorrectedFirstByte = 0x41;
// Bytes 1-4 of such a reply.
constexpr std::uint32_t kMislabelledType = 32;
constexpr std::size_t kCorrectionBytes = 5;

// First byte, packed hardware byte and three version bytes.
constexpr std::size_t kLayout0Bytes = 5;
// First byte, 4 bytes of type, option code, revision, 3 bytes of PCA number and 3 of version.
constexpr std::size_t kLayout1Bytes = 13;
// The type and three version bytes; the three texts after them may be missing.
constexpr std::size_t kExtendedEntryBytes = 4;

const wchar_t* const kUnknown = L"Unknown";

// Null for a type without a model name.
const wchar_t* modelName(std::uint32_t hardwareID, unsigned firmwareID)
{
    // The firmware id matters only for types 10 and 11, where one particular id selects a
    // different name.
    switch (hardwareID) {
    case 4: return L"Tavorin Gateway";
    case 6: return L"Tavorin Node";
    case 8: return L"Tavorin Node 2";
    case 9: return L"Tavorin Node 2 Logger";
    case 10: return firmwareID == 6 ? L"Tavorin DAQ Gateway" : L"Tavorin DAQ Node";
    case 11: return firmwareID == 2 ? L"Zentalo Mini BT" : L"Zentalo Mini";
    case 12: return L"Tavorin USB Gateway";
    case 13: return L"Tavorin Ethernet Gateway";
    case 14: return L"Zentalo Mini BT";
    case 15: return L"Zentalo Mini Logger";
    case 16: return L"Zentalo Mini BT Logger";
    case 17: return L"Zentalo Mini BT Pro";
    case 32: return L"Tavorin Vibration Monitor";
    case 42: return L"Tavorin DAQ Gateway";
    case 48: return L"Tavorin Gateway 2";
    case 49: return L"Tavorin Gateway 2 Pro";
    case 50: return L"Tavorin Gateway 2 Lite";
    case 64:
    case 66: return L"Zentalo V";
    case 65:
    case 67: return L"Zentalo V Logger";
    case 80:
    case 82: return L"Zentalo V BT";
    case 81:
    case 83: return L"Zentalo V BT Logger";
    case 96: return L"Tavorin Gateway 3";
    default: return nullptr;
    }
}

std::wstring modelNameOrUnknown(std::uint32_t hardwareID, unsigned firmwareID)
{
    const wchar_t* name = modelName(hardwareID, firmwareID);
    return name != nullptr ? name : kUnknown;
}

void writeNumber(std::wostream& out, const ServiceVersionNumber& version)
{
    out << unsigned{version.major} << L'.' << unsigned{version.minor} << L'.' << unsigned{version.patch};
}

// Three separate statements, because each read moves the position and the bytes come in the order
// major, minor, patch.
ServiceVersionNumber readNumber(ServicePayload& payload)
{
    ServiceVersionNumber version;
    version.major = static_cast<std::uint8_t>(payload.Unsigned(8));
    version.minor = static_cast<std::uint8_t>(payload.Unsigned(8));
    version.patch = static_cast<std::uint8_t>(payload.Unsigned(8));
    return version;
}

std::vector<ServiceResponseGetVersionExtended> readExtended(ServicePayload& payload)
{
    std::vector<ServiceResponseGetVersionExtended> entries;
    // Each pass consumes at least four bytes, so the loop ends; one to three bytes left over are
    // ignored.
    while (payload.Has(kExtendedEntryBytes)) {
        ServiceResponseGetVersionExtended entry;
        entry.type = payload.Unsigned(8);
        entry.version = readNumber(payload);
        // Each text consumes its zero byte, which places the next field or entry directly after
        // it. In a reply cut short, the texts that are missing come out empty.
        entry.name = payload.Text();
        entry.versionInfo = payload.Text();
        entry.options = payload.Text();
        entries.push_back(std::move(entry));
    }
    return entries;
}

// Some nodes send a layout-1 reply labelled as another layout; bytes 1-4
// then hold the type 32.
void correctLayout(std::vector<unsigned char>& raw)
{
    // The size is tested first, since the comparison reads bytes 1 to 4.
    if (raw.size() < kCorrectionBytes || utils::getUnsigned(raw.data() + 1, 32) != kMislabelledType) {
        return;
    }
    const unsigned layout = raw[0] >> kLayoutShift;
    // With 32 in bytes 1 to 4, byte 1 is 0. Read as layout 0 that is type 0, which has no model
    // name, so such a reply is corrected as well; one already marked layout 1 is left alone.
    const bool unnamedType = modelName(raw[1] >> kLayout0TypeShift, 0) == nullptr;
    if (layout >= 2 || (layout == 0 && unnamedType)) {
        // This replaces the low six bits too, so the firmware id becomes 1 whatever the node sent.
        raw[0] = kCorrectedFirstByte;
    }
}

}  // namespace

std::wstring ServiceResponseGetVersionExtended::ToString() const
{
    std::wostringstream text;
    text << L"type=" << type << L", name='" << name << L"', version=";
    writeNumber(text, version);
    text << L", versionInfo='" << versionInfo << L"', options='" << options << L"'";
    return text.str();
}

std::wstring ServiceResponseGetVersionExtended::GetEntryTypeString() const
{
    static const wchar_t* const kTypes[] = {L"Application", L"Module", L"Tool", L"Sub-PCA", L"Sub-PCA-FW"};
    // Types from 5 up have no label and give the unknown text.
    return type < sizeof kTypes / sizeof kTypes[0] ? kTypes[type] : kUnknown;
}

ServiceResponseGetVersion::ServiceResponseGetVersion() : ServiceResponse(SERVICE_DEVICE, kVersionResponseType) {}

ServiceResponseGetVersion::ServiceResponseGetVersion(ServiceHardwareTypeID hardwareID,
                                                     ServiceRevisionTypeID hardwareRevisionID)
    : ServiceResponse(SERVICE_DEVICE, kVersionResponseType), hardwareID(hardwareID), hardwareRevisionID(hardwareRevisionID)
{
}

ServiceResponseGetVersion::ServiceResponseGetVersion(const unsigned char* data, unsigned start, unsigned end)
    : ServiceResponse(SERVICE_DEVICE, kVersionResponseType), rawData_(ServicePayload(data, start, end).Rest())
{
    if (rawData_.empty()) {
        return;
    }
    correctLayout(rawData_);
    ServicePayload payload(rawData_.data(), 0, static_cast<unsigned>(rawData_.size()));
    const unsigned char first = static_cast<unsigned char>(payload.Unsigned(8));
    // Set before the length checks, so it is available even when the rest of the reply cannot be
    // parsed.
    firmwareID = first & kFirmwareIDMask;
    const unsigned layout = first >> kLayoutShift;

    // Requiring the whole fixed part up front keeps a short reply from filling only some of the
    // fields.
    if (layout == 0 && rawData_.size() >= kLayout0Bytes) {
        // A byte of 0x33 splits into type 6 (0x33 >> 3) and revision 3 (0x33 & 7).
        const unsigned hardware = payload.Unsigned(8);
        hardwareID = static_cast<ServiceHardwareTypeID>(hardware >> kLayout0TypeShift);
        hardwareRevisionID = static_cast<ServiceRevisionTypeID>(hardware & kLayout0RevisionMask);
    } else if (layout == 1 && rawData_.size() >= kLayout1Bytes) {
        hardwareID = static_cast<ServiceHardwareTypeID>(payload.Unsigned(32));
        hardwareOptionCode = static_cast<std::uint8_t>(payload.Unsigned(8));
        hardwareRevisionID = static_cast<ServiceRevisionTypeID>(payload.Unsigned(8));
        hardwarePCANumber = payload.Unsigned(24);
    } else {
        return;
    }
    // The position is now at byte 2 for layout 0 and at byte 10 for layout 1, where the version
    // starts in each.
    version = readNumber(payload);
    extended = readExtended(payload);
}

std::wstring ServiceResponseGetVersion::ToString() const
{
    std::wostringstream text;
    text << L"ServiceResponseGetVersion hardwareID=" << unsigned{hardwareID} << L", hardwareRevisionID="
         << unsigned{hardwareRevisionID} << L", hardwareOptionCode=" << unsigned{hardwareOptionCode}
         << L", hardwarePCANumber=" << hardwarePCANumber << L", firmwareID=" << unsigned{firmwareID} << L", version=";
    writeNumber(text, version);
    for (const auto& entry : extended) {
        text << L", '" << entry.ToString() << L"'";
    }
    return text.str();
}

std::wstring ServiceResponseGetVersion::GetHardwareString() const
{
    return modelNameOrUnknown(hardwareID, firmwareID);
}

// No firmware id is known here, so 0 is passed and types 10 and 11 get their general names;
// GetHardwareString can return the more specific ones.
std::wstring ServiceResponseGetVersion::ToHardwareString(ServiceHardwareTypeID hardwareID)
{
    return modelNameOrUnknown(hardwareID, 0);
}

std::wstring ServiceResponseGetVersion::GetRevisionString() const
{
    static const wchar_t kLetters[] = L"0ABCDEFG";
    const unsigned revision = hardwareRevisionID;
    // Revision 0 gives "rev0", 3 gives "revC", and 8 or more gives "rev?", which keeps the index
    // inside the letters.
    return std::wstring(L"rev") + (revision < 8 ? kLetters[revision] : L'?');
}

std::wstring ServiceResponseGetVersion::GetVersionString() const
{
    std::wostringstream text;
    text << L'v';
    writeNumber(text, version);
    for (const auto& entry : extended) {
        // Only the first entry of type 0 counts, even when its versionInfo is empty.
        if (entry.type == 0) {
            if (!entry.versionInfo.empty()) {
                // Keeps the part before the first '-': version 1.2.3 with "rc1-5" gives
                // "v1.2.3+rc1". Without a '-', find returns npos and substr takes the whole text.
                text << L'+' << entry.versionInfo.substr(0, entry.versionInfo.find(L'-'));
            }
            break;
        }
    }
    return text.str();
}

}  // namespace tavorin
