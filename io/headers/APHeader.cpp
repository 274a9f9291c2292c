/*
 * Converts the addressing header between its byte form and its fields. Flag bits in the first byte
 * tell whether a third address follows and whether the message is routed; the parsing constructor
 * reads them and getBytes() sets them, using the same offsets. The length follows from the third
 * address and is worked out again on writing.
 */
#include "io/headers/APHeader.h"

#include "data/Bytes.h"
#include "data/Strings.h"

namespace tavorin {
namespace {

constexpr std::uint8_t kRoutedBit = 0x20;
constexpr std::uint8_t kAsAddressBit = 0x10;
constexpr std::uint32_t kAPShortLength = 5;
constexpr std::uint32_t kAPLongLength = 7;
constexpr std::size_t kDestOffset = 1;
constexpr std::size_t kAPSourceOffset = 3;
constexpr std::size_t kAsAddressOffset = 5;

}  // namespace

// The buffer's size is not checked, so the caller must supply enough bytes. A first byte with 0x30
// set gives routed, a third address and length 7; with just 0x20 the length stays 5.
AddressingProtocolHeader::AddressingProtocolHeader(const std::uint8_t* data)
    : SubProtocolHeader(AP, data),
      dest(utils::getUnsigned(data + kDestOffset, 16)),
      source(utils::getUnsigned(data + kAPSourceOffset, 16)),
      hasAsAddress((data[0] & kAsAddressBit) != 0),
      routed((data[0] & kRoutedBit) != 0)
{
    length = kAPShortLength;
    if (hasAsAddress) {
        asAddress = utils::getUnsigned(data + kAsAddressOffset, 16);
        length = kAPLongLength;
    }
}

AddressingProtocolHeader::AddressingProtocolHeader(unsigned source, unsigned dest, bool routed, std::uint8_t version)
    : SubProtocolHeader(AP, version), dest(dest), source(source), routed(routed)
{
    length = kAPShortLength;
}

void AddressingProtocolHeader::getBytes(std::vector<std::uint8_t>& out) const
{
    // hasAsAddress is public and may have changed since construction, so the length is set before
    // the base class writes its part.
    length = hasAsAddress ? kAPLongLength : kAPShortLength;
    const auto first = out.size();
    SubProtocolHeader::getBytes(out);
    // Taken after the base call, because appending can move the vector's storage. The offset in
    // first stays valid.
    std::uint8_t* bytes = out.data() + first;
    if (hasAsAddress) {
        // Or-ed in, so the bits the base class put into this byte survive.
        bytes[0] |= kAsAddressBit;
        utils::setUnsigned(bytes + kAsAddressOffset, asAddress, 16);
    }
    if (routed) {
        bytes[0] |= kRoutedBit;
    }
    utils::setUnsigned(bytes + kDestOffset, dest, 16);
    utils::setUnsigned(bytes + kAPSourceOffset, source, 16);
}

std::wstring AddressingProtocolHeader::toString() const
{
    return SubProtocolHeader::toString() + L", dest=" + std::to_wstring(dest) + L", source=" +
           std::to_wstring(source) + L", asAddress=" + std::to_wstring(asAddress) + L", hasAsAddress=" +
           utils::boolToString(hasAsAddress) + L", routed=" + utils::boolToString(routed);
}

std::shared_ptr<AddressingProtocolHeader> AddressingProtocolHeader::getHeader(const HeaderMap& headers)
{
    return detail::headerEntry<AddressingProtocolHeader>(headers, AP, 1, TAVORIN_HERE,
                                                         L"getHeader: no addressing header available");
}

}  // namespace tavorin
