// The receive side of a link: received payloads through the header walk,
// service responses to the listeners.
#include <exception>

#include "data/Encoding.h"
#include "data/Strings.h"
#include "dll/DebugLog.h"
#include "io/QDPConnection.h"
#include "io/headers/APHeader.h"
#include "io/headers/GeneralProtocolHeader.h"

namespace tavorin {

bool QDPConnection::ParseFastMAC4(const std::vector<std::uint8_t>& bytes, unsigned start, unsigned end)
{
    try {
        auto headers = std::make_shared<HeaderMap>();
        const unsigned position = GeneralProtocolHeader::parse(shared(), bytes, start, end, headers);
        const auto ap = AddressingProtocolHeader::getHeader(*headers);
        if (!ap) {
            return false;
        }
        if (ap->source == 0 && ap->dest == kAllNodes) {
            TAVORIN_LOG(2, L"srcID=0. destID=broadcast");
            return false;
        }
        return ParseFastMAC4Payload(headers, bytes, position, end);
    } catch (const std::exception& error) {
        TAVORIN_LOG(0, L"Exception parsing fastmac4 message " << utils::str2wstr(error.what()) << L", buffer "
                                                               << utils::toHex(bytes, 0, 0));
        return false;
    }
}

bool QDPConnection::ParseFastMAC4Payload(const std::shared_ptr<HeaderMap>& headers,
                                         const std::vector<std::uint8_t>& /*bytes*/, unsigned /*start*/,
                                         unsigned /*end*/)
{
    // Decoding and hand-over come with the receive path; until then only
    // what the message carries is told.
    return headers && (headers->count(QDP) != 0 || headers->count(QDP2) != 0 || headers->count(SACP) != 0);
}

void QDPConnection::ReceivedServiceResponse(unsigned node, const std::shared_ptr<ServiceResponse>& response)
{
    if (response && response->GetGroup() == SERVICE_GENERAL && response->GetType() == 0) {
        keepAliveSent = 0;
        keepAliveMissed = 0;
    }
    PostToListeners([node, response](const QDPConnection& link) {
        link.ReceivedServiceResponse(link.name, node, response);
    });
}

}  // namespace tavorin
