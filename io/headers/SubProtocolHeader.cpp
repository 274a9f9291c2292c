/*
 * Holds what the sub-headers share: the version bits, the default wire form, the protocol names
 * and the choice of class for received bytes. parse copies the input into a fixed array, lets the
 * matching constructor read from it and then checks whether the header really fitted. For sending,
 * getBytes appends to a buffer that may already hold other headers, and subclasses write their
 * fields into the bytes it adds.
 */
#include "io/headers/SubProtocolHeader.h"

#include <algorithm>
#include <array>

#include "io/headers/APHeader.h"
#include "io/headers/FEPHeader.h"
#include "io/headers/MSAPHeader.h"
#include "io/headers/QDPHeader.h"
#include "io/headers/RRPHeader.h"
#include "io/headers/RTFPHeader.h"
#include "io/headers/SACPHeader.h"

namespace tavorin {
namespace {

constexpr unsigned kVersionShift = 6;

// No sub-header reads more bytes than this.
constexpr std::size_t kLongestHeader = 8;

// The bytes a header's constructor read: its length, except that a transport
// header of an unknown kind reads the byte after its own one.
std::size_t bytesRead(const SubProtocolHeader& header)
{
    constexpr std::size_t kTransportFixedBytes = 2;
    return header.type == RTFP ? std::max<std::size_t>(header.length, kTransportFixedBytes) : header.length;
}

}  // namespace

SubProtocolHeader::SubProtocolHeader(TavorinProtocol type, const std::uint8_t* data)
    : type(type), version(static_cast<std::uint8_t>(data[0] >> kVersionShift))
{
}

SubProtocolHeader::SubProtocolHeader(TavorinProtocol type, std::uint8_t version) : type(type), version(version) {}

void SubProtocolHeader::getBytes(std::vector<std::uint8_t>& out) const
{
    // Remembered before resizing, because out may already hold bytes of earlier headers; writing
    // at index 0 would overwrite them.
    const auto first = out.size();
    out.resize(first + length, 0);
    if (length > 0) {
        // Version 1 gives 0x40; the lower six bits stay zero for the subclass to fill.
        out[first] = static_cast<std::uint8_t>(version << kVersionShift);
    }
}

std::wstring SubProtocolHeader::toString() const
{
    return L"type=" + getProtocolName(type) + L", version=" + std::to_wstring(version);
}

std::wstring SubProtocolHeader::getProtocolName(TavorinProtocol type)
{
    // A number outside the enumeration, such as 9, matches no case and comes out as its decimal
    // digits.
    switch (type) {
    case Invalid: return L"Invalid";
    case AP: return L"AP";
    case RTFP: return L"RTFP";
    case QDP: return L"QDP";
    case FEP: return L"FEP";
    case MSAP: return L"MSAP";
    case RSTP: return L"RSTP";
    case QDP2: return L"QDP2";
    case SACP: return L"SACP";
    case RRP: return L"RRP";
    case MAC: return L"MAC";
    case Serial: return L"Serial";
    case QDP_Encap: return L"QDP_Encap";
    }
    return std::to_wstring(static_cast<std::uint32_t>(type));
}

std::shared_ptr<SubProtocolHeader> SubProtocolHeader::parse(TavorinProtocol type, const std::uint8_t* data,
                                                            std::size_t available)
{
    // The constructors read without a length of their own: they read a
    // zero-filled copy, and a header that needed more than was there is
    // refused afterwards.
    std::array<std::uint8_t, kLongestHeader> bytes{};
    // Takes the smaller of the two sizes, so neither the input nor the array is overrun.
    std::copy_n(data, std::min(available, bytes.size()), bytes.begin());

    std::shared_ptr<SubProtocolHeader> header;
    switch (type) {
    case AP: header = std::make_shared<AddressingProtocolHeader>(bytes.data()); break;
    case RTFP: header = std::make_shared<TransportProtocolHeader>(bytes.data()); break;
    case QDP:
    // One class serves both types, so it is handed the type as well.
    case QDP2: header = std::make_shared<DataProtocolHeader>(type, bytes.data()); break;
    case FEP: header = std::make_shared<FrameEncapsulationHeader>(bytes.data()); break;
    case MSAP: header = std::make_shared<SlotProtocolHeader>(bytes.data()); break;
    case SACP: header = std::make_shared<ServiceProtocolHeader>(bytes.data()); break;
    case RRP: header = std::make_shared<RemoteReprogrammingProtocolHeader>(bytes.data()); break;
    default:
        TAVORIN_LOG(0, L"SubProtocol::parse invalid protocol type=" << static_cast<std::uint32_t>(type));
        return nullptr;
    }
    // Tested after construction because the length is known only then. A header that takes 3 bytes
    // with 2 available was read partly from filler zeros and is dropped.
    if (bytesRead(*header) > available) {
        return nullptr;
    }
    return header;
}

}  // namespace tavorin
