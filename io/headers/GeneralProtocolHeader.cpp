/*
 * Writes a map of sub-headers as tagged bytes and walks received bytes back into such a map. The
 * writer takes the types in one fixed order and puts a one- or two-byte tag before each body. The
 * receive walk alternates between reading a tag and letting SubProtocolHeader::parse read the
 * body. Transport data, service replies and reprogramming results are handed to the link on the
 * way, using the source address of an AP header already in the map. A header of length 0 ends the
 * walk, which leaves the position at the message data.
 */
#include "io/headers/GeneralProtocolHeader.h"

#include <algorithm>
#include <exception>
#include <stdexcept>

#include "data/Encoding.h"
#include "data/Strings.h"
#include "io/QDPConnection.h"
#include "io/TransportHandler.h"
#include "io/headers/APHeader.h"
#include "io/headers/RRPHeader.h"
#include "io/headers/SACPHeader.h"

namespace tavorin {
namespace {

constexpr std::uint8_t kExtendedBit = 0x01;
constexpr std::uint8_t kRealtimeBit = 0x20;
constexpr unsigned kGeneralProtocolTypeShift = 1;
constexpr std::uint8_t kGeneralProtocolTypeMask = 0x0F;
constexpr std::uint32_t kLongestShortType = 15;
constexpr std::uint32_t kHighestType = 0x0FFF;

// AP comes first because the receive walk looks up the source address when it reaches RTFP, SACP
// or RRP. FEP stands before the data types because their zero length ends the walk.
constexpr TavorinProtocol kWriteOrder[] = {AP, RTFP, FEP, QDP, QDP2, SACP, RRP};

// The reply in the byte after a reprogramming header.
std::shared_ptr<ServiceResponse> reprogrammingReply(ReprogrammingProtocolType type, std::uint8_t result)
{
    // RETURN carries only success or failure, so its code is -1. RETURN_CODE passes the code on
    // and counts 0 and 1 as success; a result of 2 gives a failed reply with code 2. Other message
    // types have no reply, and the empty pointer tells the caller to deliver nothing.
    switch (type) {
    case RETURN: return std::make_shared<RRPResponse>(result != 0, -1);
    case RETURN_CODE: return std::make_shared<RRPResponse>(result <= 1, result);
    default: return nullptr;
    }
}

// Decodes the reply behind a service header and delivers it. A request id
// of 255 answers no request: the caller finds the header in the map.
void deliverServiceReply(QDPConnection& link, const AddressingProtocolHeader& ap, const ServiceProtocolHeader& service,
                         const std::vector<std::uint8_t>& buffer, unsigned pos, unsigned end)
{
    if (service.requestID == ServiceProtocolHeader::kUnrequested) {
        return;
    }
    // A std::exception from the request lookup, the decoding or the delivery ends here as a log
    // line, so one bad reply does not abort the caller's walk.
    try {
        const auto request = link.GetServiceRequest(service.requestID);
        const std::vector<std::uint8_t> bytes(buffer.begin() + pos, buffer.begin() + end);
        link.ReceivedServiceResponse(ap.source, service.GetServiceResponse(bytes, request.first, request.second));
    } catch (const std::exception& error) {
        TAVORIN_LOG(0, L"Exception parsing ServiceProtocol (requestID="
                           << unsigned{service.requestID} << L"): " << utils::str2wstr(error.what()) << L", buffer "
                           << utils::toHex(buffer, 0, 0));
    }
}

// Delivers the result of a reprogramming step, read from the byte after
// the header when it lies within the range.
void deliverReprogrammingReply(QDPConnection& link, const AddressingProtocolHeader& ap,
                               const RemoteReprogrammingProtocolHeader& header, const std::vector<std::uint8_t>& buffer,
                               unsigned resultPos, unsigned end)
{
    // A header that ends exactly at the range has no result byte, and nothing is delivered for it.
    if (resultPos >= end) {
        return;
    }
    if (auto reply = reprogrammingReply(header.msgType, buffer[resultPos])) {
        link.ReceivedServiceResponse(ap.source, reply);
    }
}

}  // namespace

GeneralProtocolHeader::GeneralProtocolHeader(const std::uint8_t* data) : realtime((data[0] & kRealtimeBit) != 0)
{
    const std::uint32_t typeBits = (data[0] >> kGeneralProtocolTypeShift) & kGeneralProtocolTypeMask;
    // The bytes 0x03 0x23 have bit 0 set and 1 in the type bits, which gives type 0x123 and length
    // 2. The single byte 0x06 gives type 3 and length 1.
    if ((data[0] & kExtendedBit) != 0) {
        length = 2;
        type = (typeBits << 8) | data[1];
    } else {
        length = 1;
        type = typeBits;
    }
}

GeneralProtocolHeader::GeneralProtocolHeader(TavorinProtocol type, bool realtime)
    : type(type), realtime(realtime), length(type <= kLongestShortType ? 1 : 2)
{
}

void GeneralProtocolHeader::getBytes(std::vector<std::uint8_t>& out) const
{
    // The two-byte form has 4 + 8 type bits; a larger type would lose its upper bits and read back
    // as another one.
    if (type > kHighestType) {
        throw std::runtime_error("GeneralProtocolHeader: type is too high");
    }
    const auto first = out.size();
    out.resize(first + length, 0);
    std::uint8_t* bytes = out.data() + first;
    if (realtime) {
        bytes[0] |= kRealtimeBit;
    }
    if (type <= kLongestShortType) {
        bytes[0] |= static_cast<std::uint8_t>(type << kGeneralProtocolTypeShift);
    } else {
        // Type 16 becomes 0x01 0x10: its upper four bits are 0, and bit 0 marks the long form.
        bytes[0] |= static_cast<std::uint8_t>((((type >> 8) & kGeneralProtocolTypeMask) << kGeneralProtocolTypeShift) | kExtendedBit);
        bytes[1] = static_cast<std::uint8_t>(type);
    }
}

std::wstring GeneralProtocolHeader::toString() const
{
    return L"GenericProtocol type=" + SubProtocolHeader::getProtocolName(static_cast<TavorinProtocol>(type)) +
           L", realtime=" + utils::boolToString(realtime);
}

std::vector<std::uint8_t> GeneralProtocolHeader::getBytes(const HeaderMap& headers)
{
    std::vector<std::uint8_t> bytes;
    appendBytes(headers, bytes);
    return bytes;
}

void GeneralProtocolHeader::appendBytes(const HeaderMap& headers, std::vector<std::uint8_t>& out, std::size_t extra)
{
    std::size_t expected = 0;
    for (const auto& entry : headers) {
        if (entry.second) {
            // Two bytes is the longest tag, so this is an upper estimate for the lengths the
            // headers hold now. It only sizes the reservation; the vector still grows if a body
            // turns out longer.
            expected += 2 + entry.second->length;
        }
    }
    out.reserve(out.size() + expected + extra);
    for (const TavorinProtocol type : kWriteOrder) {
        const auto found = headers.find(type);
        if (found != headers.end() && found->second) {
            // The realtime flag is not kept in the map, so tags written from it have the flag
            // clear.
            GeneralProtocolHeader(type, false).getBytes(out);
            found->second->getBytes(out);
        }
    }
}

unsigned GeneralProtocolHeader::parse(const std::shared_ptr<QDPConnection>& link,
                                      const std::vector<std::uint8_t>& buffer, unsigned start, unsigned end,
                                      std::shared_ptr<HeaderMap> headers)
{
    TAVORIN_LOG(2, L"GeneralProtocolHeader::parse: " << utils::toHex(buffer, 0, 0));
    if (!headers) {
        headers = std::make_shared<HeaderMap>();
    }
    if (buffer.size() < end) {
        return static_cast<unsigned>(buffer.size());
    }
    unsigned pos = start;
    while (pos < end) {
        // A two-byte tag cut at `end` reads its missing byte as 0.
        const std::uint8_t tagBytes[2] = {buffer[pos], pos + 1 < end ? buffer[pos + 1] : std::uint8_t{0}};
        const GeneralProtocolHeader tag(tagBytes);
        pos += tag.length;
        std::shared_ptr<SubProtocolHeader> header;
        // A cut two-byte tag moves pos past `end`. The test keeps end - pos from wrapping around,
        // and the missing header then ends the walk.
        if (pos <= end) {
            header = SubProtocolHeader::parse(static_cast<TavorinProtocol>(tag.type), buffer.data() + pos, end - pos);
        }
        if (!header) {
            TAVORIN_LOG(0, L"Error parsing header: header=" << tag.toString() << L", pos=" << pos << L", buffer="
                                                            << utils::toHex(buffer, 0, 0));
            break;
        }
        (*headers)[header->type] = header;

        // The cases below stretch length to the end of the range so that the walk stops there. The
        // header's own size is saved first because the data behind it starts at pos + ownLength.
        const std::uint32_t ownLength = header->length;
        switch (header->type) {
        case RTFP: {
            // The transport endpoint takes the data behind the header over.
            header->length = end - pos;
            // The address comes from the map, so an AP header has to precede this one in the
            // payload or be in the map passed in. Without it, or without a link, the header is
            // stored but its data goes nowhere.
            const auto ap = AddressingProtocolHeader::getHeader(*headers);
            if (ap && link) {
                if (const auto endpoint = link->getTransportHandler(*ap)) {
                    const unsigned dataStart = pos + ownLength;
                    const std::vector<std::uint8_t> data(buffer.begin() + dataStart, buffer.begin() + end);
                    if (!endpoint->Receive(headers, data)) {
                        TAVORIN_LOG(0, L"transportHandler->Receive, dataStart=" << dataStart << L", buffer="
                                                                                << utils::toHex(buffer, 0, 0));
                    }
                }
            }
            break;
        }
        case SACP: {
            header->length = end - pos;
            const auto ap = AddressingProtocolHeader::getHeader(*headers);
            if (ap && link) {
                deliverServiceReply(*link, *ap, static_cast<const ServiceProtocolHeader&>(*header), buffer, pos, end);
            }
            break;
        }
        case RRP: {
            header->length = end - pos;
            const auto ap = AddressingProtocolHeader::getHeader(*headers);
            const auto rrp = RemoteReprogrammingProtocolHeader::getHeader(*headers);
            if (link && ap && rrp) {
                deliverReprogrammingReply(*link, *ap, *rrp, buffer, pos + ownLength, end);
            }
            break;
        }
        default:
            break;
        }
        // With a 1-byte data tag at position 20, pos is already 21 here. The data header adds 0,
        // the walk stops, and 21 is returned as the start of the items.
        pos += header->length;
        if (header->length == 0) {
            break;
        }
    }
    // A tag cut at the end may have left pos one byte too far.
    return std::min(pos, end);
}

}  // namespace tavorin
