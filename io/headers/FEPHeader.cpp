/*
 * Reads and writes the sub-header that gives a data frame its sample number, a slot and, when a
 * flag bit is set, a signal strength. The flag decides the length of 5 or 7 bytes, so hasRSSI and
 * length have to agree whenever the header is read or written.
 */
#include "io/headers/FEPHeader.h"

#include "data/Bytes.h"
#include "data/Strings.h"

namespace tavorin {
namespace {

constexpr std::uint8_t kRSSIBit = 0x20;
constexpr std::uint8_t kSlotMask = 0x0F;
constexpr std::uint32_t kFEPShortLength = 5;
constexpr std::uint32_t kFEPLongLength = 7;
constexpr std::size_t kSnOffset = 1;
constexpr std::size_t kRSSIOffset = 5;

}  // namespace

FrameEncapsulationHeader::FrameEncapsulationHeader(const std::uint8_t* data)
    : SubProtocolHeader(FEP, data),
      sn(utils::getUnsigned(data + kSnOffset, 32)),
      hasRSSI((data[0] & kRSSIBit) != 0),
      slot(data[0] & kSlotMask)
{
    // A first byte of 0x23 means slot 3 with signal strength, 7 bytes; 0x03 means slot 3 without
    // it, 5 bytes, and offset 5 is not touched.
    length = kFEPShortLength;
    if (hasRSSI) {
        rssi = static_cast<std::int16_t>(utils::getSigned(data + kRSSIOffset, 16));
        length = kFEPLongLength;
    }
}

FrameEncapsulationHeader::FrameEncapsulationHeader(unsigned sn, bool hasRSSI, std::int16_t rssi, std::uint8_t version)
    : SubProtocolHeader(FEP, version), sn(sn), hasRSSI(hasRSSI), rssi(rssi)
{
    length = hasRSSI ? kFEPLongLength : kFEPShortLength;
}

void FrameEncapsulationHeader::getBytes(std::vector<std::uint8_t>& out) const
{
    // hasRSSI is public and may have changed since construction, so the length is set again before
    // the base appends its bytes.
    length = hasRSSI ? kFEPLongLength : kFEPShortLength;
    const auto first = out.size();
    SubProtocolHeader::getBytes(out);
    std::uint8_t* bytes = out.data() + first;
    // The bits are ORed in to keep what the base wrote to this byte.
    bytes[0] |= slot & kSlotMask;
    utils::setUnsigned(bytes + kSnOffset, sn, 32);
    if (hasRSSI) {
        bytes[0] |= kRSSIBit;
        utils::setSigned(bytes + kRSSIOffset, rssi, 16);
    }
}

std::wstring FrameEncapsulationHeader::toString() const
{
    return SubProtocolHeader::toString() + L", sn=" + std::to_wstring(sn) + L", slot=" + std::to_wstring(slot) +
           L", hasRSSI=" + utils::boolToString(hasRSSI) + L", rssi=" + std::to_wstring(rssi);
}

std::shared_ptr<FrameEncapsulationHeader> FrameEncapsulationHeader::getHeader(const HeaderMap& headers)
{
    return detail::headerEntry<FrameEncapsulationHeader>(headers, FEP, 1, TAVORIN_HERE,
                                                         L"getHeader: no framing header available");
}

}  // namespace tavorin
