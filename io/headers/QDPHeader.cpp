#include "io/headers/QDPHeader.h"

namespace tavorin {

DataProtocolHeader::DataProtocolHeader(TavorinProtocol type, const std::uint8_t* data) : SubProtocolHeader(type, data)
{
    length = 0;
}

DataProtocolHeader::DataProtocolHeader(TavorinProtocol type, std::uint8_t version) : SubProtocolHeader(type, version)
{
    length = 0;
}

void DataProtocolHeader::getBytes(std::vector<std::uint8_t>& /*out*/) const {}

std::shared_ptr<SubProtocolHeader> DataProtocolHeader::getHeader(const HeaderMap& headers, TavorinProtocol type)
{
    return detail::headerEntry<SubProtocolHeader>(headers, type, 1, TAVORIN_HERE,
                                                  L"getHeader: no data protocol header available");
}

}  // namespace tavorin
