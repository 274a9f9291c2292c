/*
 * Reads and writes service message headers in two layouts, and turns a received service message
 * into the response object that fits the request. Version 0 squeezes group and type into one 6-bit
 * id, translated through ServiceMessage, while version 1 sends them in separate bytes. Choosing a
 * response needs the group and type of the original request, because a general reply does not say
 * what it answers. The caller therefore has to keep these and pass them in with the received
 * bytes.
 */
#include "io/headers/SACPHeader.h"

#include "data/Encoding.h"
#include "data/ServiceResponseEcho.h"
#include "data/ServiceResponseGetSerialNr.h"
#include "data/ServiceResponseGetVersion.h"
#include "data/ServiceResponseLists.h"

namespace tavorin {
namespace {

constexpr std::uint8_t kIdMask = 0x3F;
constexpr std::uint32_t kSACPVersion0Length = 2;
constexpr std::uint32_t kVersion1Length = 3;

// Type numbers have a meaning only within their group: 2 is an error in SERVICE_GENERAL but the
// serial number in SERVICE_DEVICE. Always compare them together with the group.
constexpr unsigned char kEcho = 0;
constexpr unsigned char kReply = 1;
constexpr unsigned char kError = 2;
constexpr unsigned char kNetInfo = 3;
constexpr unsigned char kSerialNr = 2;
constexpr unsigned char kVersion = 3;
constexpr unsigned char kProcessStats = 4;
constexpr unsigned char kList = 0;

// Versions other than 0 count as version 1 here.
std::uint32_t headerLength(std::uint8_t version)
{
    return version == 0 ? kSACPVersion0Length : kVersion1Length;
}

bool is(ServiceGroup group, unsigned char type, ServiceGroup wantedGroup, unsigned char wantedType)
{
    return group == wantedGroup && type == wantedType;
}

// The response gets the offset where it starts reading and the size of the whole buffer, not the
// number of bytes left after start.
template <class Response>
std::shared_ptr<ServiceResponse> make(const std::vector<std::uint8_t>& bytes, std::size_t start)
{
    return std::make_shared<Response>(bytes.data(), static_cast<unsigned>(start), static_cast<unsigned>(bytes.size()));
}

}  // namespace

ServiceProtocolHeader::ServiceProtocolHeader(ServiceGroup group, std::uint8_t msgType,
                                             const std::vector<std::uint8_t>& payload, std::uint8_t requestID,
                                             std::uint8_t version)
    : SubProtocolHeader(SACP, version), msgType(msgType), group(group), payload(payload), requestID(requestID)
{
    // Here the length includes the payload, whereas a header read from bytes counts only itself.
    length = static_cast<std::uint32_t>(payload.size()) + headerLength(version);
}

// Needs two readable bytes for version 0 and three for version 1. The payload is not collected; it
// stays in the caller's buffer. For other versions the group, type and request id are not read.
ServiceProtocolHeader::ServiceProtocolHeader(const std::uint8_t* data) : SubProtocolHeader(SACP, data)
{
    if (version == 0) {
        // Translated to the version 1 group and type at once, so later comparisons need not care
        // which version arrived.
        const auto pair = ServiceMessage::ServiceV0toV1(static_cast<ServiceV0ID>(data[0] & kIdMask));
        group = pair.first;
        msgType = pair.second;
        requestID = data[1];
        length = kSACPVersion0Length;
    } else if (version == 1) {
        msgType = data[0] & kIdMask;
        group = static_cast<ServiceGroup>(data[1]);
        requestID = data[2];
        length = kVersion1Length;
    }
}

void ServiceProtocolHeader::getBytes(std::vector<std::uint8_t>& out) const
{
    const std::uint32_t header = headerLength(version);
    // Covers header and payload, as the base call must make room for both. A version 1 header with
    // 4 payload bytes has length 7: three header bytes, then the payload at offset 3.
    length = static_cast<std::uint32_t>(payload.size()) + header;
    const auto first = out.size();
    SubProtocolHeader::getBytes(out);
    // Has to follow the base call, which can reallocate the vector.
    std::uint8_t* bytes = out.data() + first;
    if (version == 0) {
        // The mask protects the version in the top two bits from the translated id.
        bytes[0] |= ServiceMessage::ServiceV1toV0(group, msgType) & kIdMask;
        bytes[1] = requestID;
    } else {
        bytes[0] |= msgType & kIdMask;
        bytes[1] = static_cast<std::uint8_t>(group);
        bytes[2] = requestID;
    }
    std::copy(payload.begin(), payload.end(), bytes + header);
}

std::wstring ServiceProtocolHeader::toString() const
{
    std::wstring text = SubProtocolHeader::toString();
    if (version == 0) {
        text += L", msgType=" + std::to_wstring(msgType) + L", requestID=" + std::to_wstring(requestID);
    } else if (version == 1) {
        text += L", msgGroup=" + std::to_wstring(static_cast<std::uint32_t>(group)) + L", msgType=" +
                std::to_wstring(msgType) + L", requestID=" + std::to_wstring(requestID);
    } else {
        text += L", invalid version=" + std::to_wstring(version);
    }
    return text;
}

std::shared_ptr<ServiceProtocolHeader> ServiceProtocolHeader::getHeader(const HeaderMap& headers)
{
    return detail::headerEntry<ServiceProtocolHeader>(headers, SACP, 2, TAVORIN_HERE,
                                                      L"getHeader: no service header available");
}

// Net info requests never qualify, and an echo does so only without a payload. Other requests
// qualify whatever they carry.
bool ServiceProtocolHeader::CanRTFP(const ServiceRequest& request)
{
    if (is(request.GetGroup(), request.GetType(), SERVICE_GENERAL, kNetInfo)) {
        return false;
    }
    return !is(request.GetGroup(), request.GetType(), SERVICE_GENERAL, kEcho) || request.GetPayload().empty();
}

std::shared_ptr<ServiceResponse> ServiceProtocolHeader::GetServiceResponse(const std::vector<std::uint8_t>& bytes,
                                                                           ServiceGroup reqGroup,
                                                                           std::uint8_t reqMsgType) const
{
    TAVORIN_LOG(1, L"GetServiceResponse: group=" << group << L", msgType=" << unsigned{msgType}
                                                 << L", reqGroup=" << reqGroup << L", reqMsgType="
                                                 << unsigned{reqMsgType} << L", buffer=" << utils::toHex(bytes, 0, 0));
    // The offset is counted from the start of bytes, so the buffer must begin with this header and
    // not with an outer one.
    const std::size_t start = headerLength(version);
    // A message counts as the answer if it is a general reply, or if it bears the id kUnrequested
    // and repeats the group and type of the request. The reply's own request id is not compared
    // with that of the request here, so matching the two is up to the caller.
    const bool answersRequest = is(group, msgType, SERVICE_GENERAL, kReply) ||
                                (requestID == kUnrequested && is(group, msgType, reqGroup, reqMsgType));
    if (answersRequest) {
        if (is(reqGroup, reqMsgType, SERVICE_GENERAL, kEcho)) {
            // Unlike the other responses, echo starts at 0 and so is given the header bytes as
            // well.
            return make<ServiceResponseEcho>(bytes, 0);
        }
        if (is(reqGroup, reqMsgType, SERVICE_GENERAL, kError)) {
            return make<ServiceResponseError>(bytes, start);
        }
        if (is(reqGroup, reqMsgType, SERVICE_GENERAL, kNetInfo)) {
            return make<ServiceResponseNetInfo>(bytes, start);
        }
        if (is(reqGroup, reqMsgType, SERVICE_DEVICE, kSerialNr)) {
            return make<ServiceResponseGetSerialNr>(bytes, start);
        }
        if (is(reqGroup, reqMsgType, SERVICE_DEVICE, kVersion)) {
            return make<ServiceResponseGetVersion>(bytes, start);
        }
        if (is(reqGroup, reqMsgType, SERVICE_DEVICE, kProcessStats)) {
            return make<ServiceResponseGetProcessStats>(bytes, start);
        }
        if (is(reqGroup, reqMsgType, SERVICE_INTERFACES, kList)) {
            return make<ServiceResponseListInterfaces>(bytes, start);
        }
        if (is(reqGroup, reqMsgType, SERVICE_ARP, kList)) {
            return make<ServiceResponseListARPs>(bytes, start);
        }
        if (is(reqGroup, reqMsgType, SERVICE_FORWARDERS, kList)) {
            return make<ServiceResponseListForwarders>(bytes, start);
        }
        if (is(reqGroup, reqMsgType, SERVICE_CONNECTORS, kList)) {
            return make<ServiceResponseListConnectors>(bytes, start);
        }
        TAVORIN_LOG(0, L"GetServiceResponse unimplemented response: reqGroup=" << reqGroup << L", reqMsgType="
                                                                                << unsigned{reqMsgType} << L", buffer="
                                                                                << utils::toHex(bytes, 0, 0));
        // The message was an answer, but no response class is chosen for this request. Callers
        // must be ready for null.
        return nullptr;
    }
    // An error can arrive in place of the reply to any request, so it is recognised by its own
    // group and type and not by those of the request.
    if (is(group, msgType, SERVICE_GENERAL, kError)) {
        return make<ServiceResponseError>(bytes, start);
    }
    TAVORIN_LOG(0, L"GetServiceResponse Unhandled service message: group="
                       << group << L", msgType=" << unsigned{msgType} << L", req-group=" << reqGroup
                       << L", req-msgType=" << unsigned{reqMsgType} << L", buffer=" << utils::toHex(bytes, 0, 0));
    // Neither an answer nor an error: the message is logged and the caller gets null, the same
    // result as for an unimplemented response.
    return nullptr;
}

}  // namespace tavorin
