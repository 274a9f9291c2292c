// Fuzz target for the receiving side of the reliable transport: arbitrary
// transport frames from node 5 to its endpoint, with time passing between
// them. Each record: a length byte n, a byte of time to pass (in units of
// 40 ms; bit 0 also asks for an abort), then n bytes: the transport header
// and the data behind it. Nothing may be written outside the reassembly
// buffer, and every delivered message must be a whole message.
#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "io/TransportHandler.h"
#include "io/headers/APHeader.h"
#include "support/FakeLink.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace tavorin;
    auto now = std::chrono::system_clock::time_point(std::chrono::hours(24 * 365 * 50));
    const auto link = test::FakeLink::Create(L"fuzz");
    TransportHandler endpoint(link, 5, {[&now] { return now; }, false});

    std::size_t pos = 0;
    while (pos + 2 <= size) {
        const std::size_t length = std::min<std::size_t>(data[pos], size - pos - 2);
        const std::uint8_t timing = data[pos + 1];
        pos += 2;
        now += std::chrono::milliseconds(40) * (timing >> 1);
        if ((timing & 1) != 0) {
            endpoint.AbortTransmission();
        }
        auto headers = std::make_shared<HeaderMap>();
        (*headers)[AP] = std::make_shared<AddressingProtocolHeader>(5, 0, false, 0);
        if (const auto transport = SubProtocolHeader::parse(RTFP, data + pos, length)) {
            (*headers)[RTFP] = transport;
            const std::vector<std::uint8_t> bytes(data + pos + transport->length, data + pos + length);
            endpoint.Receive(headers, bytes);
        }
        pos += length;
        endpoint.ackCheck();
        endpoint.retry();
    }
    for (const auto& payload : link->Payloads()) {
        if (payload.start > payload.end || payload.end > payload.bytes.size() || payload.bytes.size() > 2047 + 120) {
            __builtin_trap();
        }
    }
    return 0;
}
