// Fuzz target for the decoding of service replies: the first two bytes are
// the request's group (mod 6, 16 and 17 through the high bit) and type; the
// rest is the message from the service header on.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "io/headers/SACPHeader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace tavorin;
    if (size < 2) {
        return 0;
    }
    const unsigned groupBits = data[0] % 6 + (data[0] & 0x80 ? 16 : 0);
    const auto group = static_cast<ServiceGroup>(groupBits > 17 ? 17 : groupBits);
    const std::uint8_t type = data[1] % 8;
    const std::vector<std::uint8_t> bytes(data + 2, data + size);
    // The header is read from at most three bytes; the walk reads it so.
    std::array<std::uint8_t, 3> headerBytes{};
    std::copy_n(bytes.begin(), std::min<std::size_t>(bytes.size(), headerBytes.size()), headerBytes.begin());
    const ServiceProtocolHeader header(headerBytes.data());
    header.toString();
    if (const auto response = header.GetServiceResponse(bytes, group, type)) {
        response->ToString();
    }
    if (const auto own = header.GetServiceResponse(bytes, header.group, header.msgType)) {
        own->ToString();
    }
    return 0;
}
