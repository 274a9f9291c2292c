/*
 * Converts between the 16 bytes in front of a raw Ethernet payload and an object holding two
 * addresses, a protocol id and a payload size. Received bytes enter through read(), which checks
 * the size before the private constructor copies the fields out at fixed offsets. getBytes()
 * appends the same layout to a caller's vector, and toString() formats the fields for traces.
 */
#include "io/headers/EthernetHeader.h"

#include <algorithm>
#include <cwchar>

#include "data/Bytes.h"

namespace tavorin {
namespace {

constexpr std::size_t kEthernetSourceOffset = 6;
constexpr std::size_t kProtocolIDOffset = 12;
constexpr std::size_t kPayloadSizeOffset = 14;

}  // namespace

EthernetHeader::EthernetHeader(const std::uint8_t* data)
    : protocolID(utils::getUnsigned(data + kProtocolIDOffset, 16)),
      payloadSize(utils::getUnsigned(data + kPayloadSizeOffset, 16))
{
    std::copy_n(data, destination.size(), destination.begin());
    std::copy_n(data + kEthernetSourceOffset, source.size(), source.begin());
}

EthernetHeader::EthernetHeader(const std::uint8_t* destination, const std::uint8_t* source, unsigned protocolID,
                               unsigned payloadSize)
    : protocolID(protocolID), payloadSize(payloadSize)
{
    std::copy_n(destination, this->destination.size(), this->destination.begin());
    std::copy_n(source, this->source.size(), this->source.begin());
}

std::optional<EthernetHeader> EthernetHeader::read(const std::uint8_t* data, std::size_t size)
{
    if (size < kSize) {
        return std::nullopt;
    }
    // The constructor reads 16 bytes without a check of its own, so the size test has to come
    // first.
    return EthernetHeader(data);
}

void EthernetHeader::getBytes(std::vector<std::uint8_t>& out) const
{
    // The old size is kept as an offset because resize() may move the storage; a pointer taken
    // earlier would dangle.
    const auto first = out.size();
    out.resize(first + kSize);
    std::uint8_t* bytes = out.data() + first;
    std::copy(destination.begin(), destination.end(), bytes);
    std::copy(source.begin(), source.end(), bytes + kEthernetSourceOffset);
    // Only the low 16 bits are written: 0x12345 goes out as 0x2345.
    utils::setUnsigned(bytes + kProtocolIDOffset, protocolID & 0xFFFF, 16);
    utils::setUnsigned(bytes + kPayloadSizeOffset, payloadSize & 0xFFFF, 16);
}

std::wstring EthernetHeader::toString() const
{
    return L", destination=" + bytesToMAC(destination.data()) + L", source=" + bytesToMAC(source.data()) +
           L", protocolID=" + std::to_wstring(protocolID) + L", payloadSize=" + std::to_wstring(payloadSize);
}

std::wstring EthernetHeader::bytesToMAC(const std::uint8_t* mac)
{
    // Six groups of two digits and five colons make 17 characters, and the terminator makes 18.
    constexpr std::size_t kTextSize = 3 * MACAddress().size();
    wchar_t text[kTextSize];
    std::swprintf(text, kTextSize, L"%02X:%02X:%02X:%02X:%02X:%02X", mac[0], mac[1], mac[2], mac[3], mac[4], mac[5]);
    return text;
}

}  // namespace tavorin
