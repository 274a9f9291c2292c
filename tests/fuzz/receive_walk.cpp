// Fuzz target for the receive walk, with and without a link. The first byte
// picks the link (bit 0) and the start, the second the end's distance from
// the buffer's end; the rest is the buffer. The walk must return a position
// within the range, and the map must write back without failing.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <vector>

#include "io/headers/GeneralProtocolHeader.h"
#include "support/FakeLink.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace tavorin;
    if (size < 2) {
        return 0;
    }
    const bool withLink = (data[0] & 1) != 0;
    const std::vector<std::uint8_t> buffer(data + 2, data + size);
    const auto bufferSize = static_cast<unsigned>(buffer.size());
    const unsigned start = std::min<unsigned>(data[0] >> 1 & 0x0F, bufferSize);
    // Past the buffer's end now and then.
    const unsigned end = bufferSize + 2 >= data[1] % 16 ? bufferSize + 2 - data[1] % 16 : 0;

    std::shared_ptr<test::FakeLink> link;
    if (withLink) {
        link = test::FakeLink::Create();
        for (unsigned id = 0; id < 16; ++id) {
            link->RecordServiceRequest(static_cast<std::uint8_t>(id), static_cast<ServiceGroup>(id % 6), id % 5);
        }
    }
    auto headers = std::make_shared<HeaderMap>();
    const unsigned position = GeneralProtocolHeader::parse(link, buffer, start, end, headers);
    if (end <= bufferSize && start <= end && (position < start || position > end)) {
        __builtin_trap();
    }
    if (end > bufferSize && (position != bufferSize || !headers->empty())) {
        __builtin_trap();
    }
    for (const auto& entry : *headers) {
        entry.second->toString();
    }
    try {
        GeneralProtocolHeader::getBytes(*headers);
    } catch (const std::runtime_error&) {
        // A transport header of an unknown kind cannot be written.
    }
    return 0;
}
