/*
 * Converts the one-byte reprogramming header between its wire form and its fields, and renders it
 * as text for display. The base class deals with the version bits, and this code adds or extracts
 * the 6-bit message type beside them.
 */
#include "io/headers/RRPHeader.h"

namespace tavorin {
namespace {

constexpr std::uint32_t kLength = 1;
constexpr std::uint8_t kRRPMsgTypeMask = 0x3F;

}  // namespace

// The mask strips the version bits: 0x61 gives type 0x21, RETURN_CODE. Values without an
// enumerator are kept, not rejected.
RemoteReprogrammingProtocolHeader::RemoteReprogrammingProtocolHeader(const std::uint8_t* data)
    : SubProtocolHeader(RRP, data), msgType(static_cast<ReprogrammingProtocolType>(data[0] & kRRPMsgTypeMask))
{
    length = kLength;
}

RemoteReprogrammingProtocolHeader::RemoteReprogrammingProtocolHeader(ReprogrammingProtocolType msgType,
                                                                     std::uint8_t version)
    : SubProtocolHeader(RRP, version), msgType(msgType)
{
    length = kLength;
}

void RemoteReprogrammingProtocolHeader::getBytes(std::vector<std::uint8_t>& out) const
{
    length = kLength;
    SubProtocolHeader::getBytes(out);
    // The header is a single byte, so the last byte of out is the one the base call has just
    // added. The type must fit in 6 bits or it would alter the version.
    out.back() |= msgType;
}

std::wstring RemoteReprogrammingProtocolHeader::toString() const
{
    return SubProtocolHeader::toString() + L", msgType=" + getTypeName(msgType);
}

std::wstring RemoteReprogrammingProtocolHeader::getTypeName(ReprogrammingProtocolType type)
{
    switch (type) {
    case LOCK_FLASH: return L"LOCK_FLASH";
    case FIRMWARE_DATA: return L"FIRMWARE_DATA";
    case VERIFY_CRC: return L"VERIFY_CRC";
    case RUN_LOADER: return L"RUN_LOADER";
    case UNLOCK_FLASH: return L"UNLOCK_FLASH";
    case SET_TARGET: return L"SET_TARGET";
    case RETURN: return L"RETURN";
    case RETURN_CODE: return L"RETURN_CODE";
    }
    // Reached by unnamed values read from the wire; type 7 gives "7".
    return std::to_wstring(static_cast<unsigned>(type));
}

std::shared_ptr<RemoteReprogrammingProtocolHeader> RemoteReprogrammingProtocolHeader::getHeader(
    const HeaderMap& headers)
{
    return detail::headerEntry<RemoteReprogrammingProtocolHeader>(headers, RRP, 1, TAVORIN_HERE,
                                                                  L"getHeader: no rrp header available");
}

}  // namespace tavorin
