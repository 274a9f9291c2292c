/*
 * Derives a node's number, gateway role and radio family from its hardware type, firmware, serial
 * number and addressing id. The version and serial replies fill the base classes, and the queries
 * read those fields on each call. Where the better source is zero, GetNodeID and IsGateway fall
 * back to bit fields of the addressing id.
 */
#include "data/DeviceInfo.h"

namespace tavorin {
namespace {

// The type starts at bit 19 and the node number fills bits 0-15; bits 16-18 belong to neither.
constexpr unsigned kSerialTypeShift = 19;
constexpr unsigned kSerialTypeMask = 0xFFFFFF;
constexpr unsigned kSerialNodeMask = 0xFFFF;

// Addressing-id fields.
constexpr unsigned kAddressFormMask = 0x3;
constexpr unsigned kClassShift = 12;
constexpr unsigned kClassMask = 0xF;
constexpr unsigned kGatewayClass = 8;
constexpr unsigned kClassBitsWithoutTop = 0x7;
constexpr unsigned kAddressTypeShift = 10;
constexpr unsigned kAddressTypeMask = 0x3F;
constexpr unsigned kNodeShift = 2;
// Applied after the shift by 2, its gap at bits 10-13 removes the class field, address bits 12-15,
// while the node bits on both sides stay in place.
constexpr unsigned kNodeMask = 0x3FFFC3FF;

bool isGatewayType(unsigned type, unsigned firmwareID)
{
    switch (type) {
    case 4:
    case 12:
    case 13:
    case 42:
    case 48:
    case 49:
    case 50:
    case 96:
        return true;
    case 10:
        return firmwareID == 6;
    default:
        return false;
    }
}

}  // namespace

DeviceInfo::DeviceInfo(const unsigned long& serial)
{
    serialNr = serial;
    hardwareID = static_cast<ServiceHardwareTypeID>(ToHardwareID(serial));
}

DeviceInfo::DeviceInfo(unsigned addressingID, DeviceConnection connection, const ServiceResponseGetVersion& version,
                       const ServiceResponseGetSerialNr& serial)
    : ServiceResponseGetVersion(version), ServiceResponseGetSerialNr(serial), addressingID_(addressingID),
      connectionType_(connection)
{
}

unsigned DeviceInfo::GetNodeID() const
{
    const unsigned node = serialNr & kSerialNodeMask;
    // For the IsZentaloV types a zero is final, and the addressing id is not consulted.
    if (node != 0 || IsZentaloV()) {
        return node;
    }
    // Forms 0 and 1 carry a node id; form 1 only for hardware types 4 and 6.
    const unsigned form = addressingID_ & kAddressFormMask;
    // The top class bit is ignored, so gateway addresses qualify as well: 0x14 and 0x8014 both
    // give node 5.
    const bool carriesNode = ((addressingID_ >> kClassShift) & kClassBitsWithoutTop) == 0 &&
                             (form == 0 || (form == 1 && (hardwareID == 4 || hardwareID == 6)));
    return carriesNode ? (addressingID_ >> kNodeShift) & kNodeMask : 0;
}

bool DeviceInfo::IsGateway(bool checkExtended) const
{
    // The first source that is not zero decides alone: a known hardware type outside the list is
    // not overruled by the serial number or the address. The class is tested before the address
    // type because the fields overlap; class 8 would read as type 32-35, which the list lacks.
    bool gateway = false;
    if (hardwareID != 0) {
        gateway = isGatewayType(hardwareID, firmwareID);
    } else if (serialNr != 0) {
        gateway = isGatewayType(ToHardwareID(serialNr), firmwareID);
    } else if (((addressingID_ >> kClassShift) & kClassMask) == kGatewayClass) {
        gateway = true;
    } else if (addressingID_ != 0) {
        gateway = isGatewayType((addressingID_ >> kAddressTypeShift) & kAddressTypeMask, firmwareID);
    }
    // An entry can only add the gateway role, never take it away.
    if (checkExtended) {
        for (const auto& entry : extended) {
            if (entry.type == 0 && entry.options == L"branch=gateway") {
                gateway = true;
            }
        }
    }
    return gateway;
}

bool DeviceInfo::IsZentaloMini() const { return hardwareID == 11 || (hardwareID >= 14 && hardwareID <= 17); }

bool DeviceInfo::IsZentaloV() const
{
    return (hardwareID >= 64 && hardwareID <= 67) || (hardwareID >= 80 && hardwareID <= 83);
}

bool DeviceInfo::IsBluetooth() const
{
    switch (hardwareID) {
    case 14:
    case 16:
    case 17:
    case 80:
    case 81:
    case 82:
    case 83:
        return true;
    case 11:
        return firmwareID == 2;
    default:
        return false;
    }
}

unsigned DeviceInfo::ToHardwareID(const unsigned long& serialNr)
{
    return static_cast<unsigned>((serialNr >> kSerialTypeShift) & kSerialTypeMask);
}

unsigned long DeviceInfo::ToSerialNr(const ServiceHardwareTypeID& type, const unsigned& number)
{
    // Type 11 with number 5 gives 11 * 524288 + 5 = 5767173, from which ToHardwareID reads 11
    // again. A number above 65535 loses its upper bits.
    const std::uint32_t packed = (static_cast<std::uint32_t>(type) << kSerialTypeShift) | (number & kSerialNodeMask);
    return packed;
}

}  // namespace tavorin
