// Fuzz target for a serial link's receive loop: the bytes arrive in chunks
// (the first input byte picks their size), frames are found with
// SerialHeader::Parse and each payload goes to the link's handler, which runs
// the receive walk. The loop must always move on or wait for more bytes.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "io/headers/SerialProtocolHeader.h"
#include "support/FakeLink.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace tavorin;
    if (size < 1) {
        return 0;
    }
    const std::size_t chunk = data[0] % 64 + 1;
    const auto link = test::FakeLink::Create();
    // Replies to the first requests are decoded like real ones.
    for (int i = 0; i < 4; ++i) {
        link->RecordServiceRequest(static_cast<std::uint8_t>(i), static_cast<ServiceGroup>(i % 2), 3);
    }
    std::vector<std::uint8_t> buffer;
    for (std::size_t offset = 1; offset < size; offset += chunk) {
        const std::size_t count = offset + chunk <= size ? chunk : size - offset;
        buffer.insert(buffer.end(), data + offset, data + offset + count);
        unsigned pos = 0;
        while (buffer.size() > 4 && pos < buffer.size()) {
            unsigned payloadStart = 0;
            unsigned payloadEnd = 0;
            auto version = PROTOCOL_VERSION_UNSET;
            const unsigned next = SerialHeader::Parse(buffer, pos, payloadStart, payloadEnd, version);
            if (next == pos) {
                break;
            }
            if (next < pos || (payloadEnd != 0 && (payloadStart > payloadEnd || payloadEnd > buffer.size()))) {
                __builtin_trap();
            }
            if (payloadEnd != 0) {
                link->ParseFastMAC4(buffer, payloadStart, payloadEnd);
            }
            pos = next;
        }
        buffer.erase(buffer.begin(), buffer.begin() + std::min<std::size_t>(pos, buffer.size()));
    }
    return 0;
}
