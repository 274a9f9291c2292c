/*
 * Decodes and prints a fixed 4-byte sub-header with a message type, a uid and a slot. Both
 * constructors end with the same length, which the receive walk in GeneralProtocolHeader::parse
 * uses to step to the next tag.
 */
#include "io/headers/MSAPHeader.h"

#include "data/Bytes.h"

namespace tavorin {
namespace {

constexpr std::uint32_t kLength = 4;
constexpr unsigned kMsgTypeShift = 3;
// The type sits in bits 5-3: a first byte of 0x28 gives 5.
constexpr std::uint8_t kMSAPMsgTypeMask = 0x07;
constexpr std::size_t kUidOffset = 1;
constexpr std::size_t kSlotOffset = 3;

}  // namespace

// Reads four bytes without a size check, so the caller has to make sure they are there.
SlotProtocolHeader::SlotProtocolHeader(const std::uint8_t* data)
    : SubProtocolHeader(MSAP, data),
      msgType(static_cast<SlotProtocolType>((data[0] >> kMsgTypeShift) & kMSAPMsgTypeMask)),
      uid(static_cast<std::uint16_t>(utils::getUnsigned(data + kUidOffset, 16))),
      slot(data[kSlotOffset])
{
    length = kLength;
}

SlotProtocolHeader::SlotProtocolHeader(SlotProtocolType msgType, std::uint16_t uid, std::uint8_t slot,
                                       std::uint8_t version)
    : SubProtocolHeader(MSAP, version), msgType(msgType), uid(uid), slot(slot)
{
    // Set here because the length is a property of this header type, not an argument.
    length = kLength;
}

std::wstring SlotProtocolHeader::toString() const
{
    return SubProtocolHeader::toString() + L", msgType=" + std::to_wstring(static_cast<std::uint32_t>(msgType)) +
           L", uid=" + std::to_wstring(uid) + L", slot=" + std::to_wstring(slot);
}

std::shared_ptr<SlotProtocolHeader> SlotProtocolHeader::getHeader(const HeaderMap& headers)
{
    return detail::headerEntry<SlotProtocolHeader>(headers, MSAP, 1, TAVORIN_HERE,
                                                   L"getHeader: no slot header available");
}

}  // namespace tavorin
