// Helpers of the transport tests: a clock stepped by hand, frames built as a
// node sends them and the frames a link wrote, taken apart.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <vector>

#include "headers/WireBytes.h"
#include "io/TransportHandler.h"
#include "io/headers/APHeader.h"
#include "io/headers/RTFPHeader.h"
#include "support/FakeLink.h"

namespace tavorin::test {

class SteppedClock {
public:
    // Far from the epoch, as a real clock is.
    SteppedClock() : ms_(1'700'000'000'000) {}

    TransportTime Now() const { return TransportTime(std::chrono::milliseconds(ms_.load())); }
    void Advance(std::chrono::milliseconds step) { ms_ += step.count(); }
    TransportClock Function() const
    {
        return [this] { return Now(); };
    }
    TransportHandlerOptions HandStepped() const { return {Function(), false}; }

private:
    std::atomic<std::int64_t> ms_;
};

// `count` bytes that differ from their neighbours.
inline Bytes Body(std::size_t count)
{
    Bytes body(count);
    for (std::size_t i = 0; i < count; ++i) {
        body[i] = static_cast<std::uint8_t>(i * 7 + 3);
    }
    return body;
}

inline std::shared_ptr<HeaderMap> Addressed(unsigned source, unsigned dest)
{
    auto headers = std::make_shared<HeaderMap>();
    (*headers)[AP] = std::make_shared<AddressingProtocolHeader>(source, dest, false, 0);
    return headers;
}

// A frame as a link hands it to its endpoint.
struct InFrame {
    std::shared_ptr<HeaderMap> headers;
    Bytes bytes;
};

inline InFrame DataFrame(const TransportProtocolHeader& transport, Bytes bytes, unsigned source = 5,
                         unsigned dest = 0)
{
    auto headers = Addressed(source, dest);
    (*headers)[RTFP] = std::make_shared<TransportProtocolHeader>(transport);
    return {headers, std::move(bytes)};
}

// Frame `index` of a fragmented body as the sender cuts it.
inline InFrame Fragment(std::uint8_t seqID, const Bytes& body, unsigned frames, unsigned index, bool reliable = true,
                        unsigned source = 5)
{
    const std::size_t frameSize = (body.size() + frames - 1) / frames;
    Bytes bytes(frameSize, 0);
    for (std::size_t i = 0; i < frameSize && index * frameSize + i < body.size(); ++i) {
        bytes[i] = body[index * frameSize + i];
    }
    const TransportProtocolHeader transport(true, reliable, seqID, static_cast<std::uint16_t>(body.size()),
                                            static_cast<std::uint8_t>(frames), static_cast<std::uint8_t>(index / 4),
                                            static_cast<std::uint8_t>(index % 4), 0);
    return DataFrame(transport, std::move(bytes), source);
}

// One frame a link wrote: AP tag and header, RTFP tag and header, data.
struct OutFrame {
    unsigned source = 0;
    unsigned dest = 0;
    std::shared_ptr<TransportProtocolHeader> transport;
    // The transport header's bytes.
    Bytes header;
    Bytes data;
};

inline OutFrame TakeApart(const Bytes& wire)
{
    OutFrame frame;
    const AddressingProtocolHeader ap(wire.data() + 1);
    frame.source = ap.source;
    frame.dest = ap.dest;
    const std::size_t at = 1 + ap.length + 1;
    frame.transport = std::make_shared<TransportProtocolHeader>(wire.data() + at);
    frame.header.assign(wire.begin() + at, wire.begin() + at + frame.transport->length);
    frame.data.assign(wire.begin() + at + frame.transport->length, wire.end());
    return frame;
}

inline std::vector<OutFrame> Written(const FakeLink& link, std::size_t from = 0)
{
    std::vector<OutFrame> frames;
    const auto writes = link.Writes();
    for (std::size_t i = from; i < writes.size(); ++i) {
        frames.push_back(TakeApart(writes[i].wire));
    }
    return frames;
}

// Messages the link received from an endpoint (transport frames excluded).
inline std::vector<FakeLink::Payload> Delivered(const FakeLink& link)
{
    std::vector<FakeLink::Payload> messages;
    for (const auto& payload : link.Payloads()) {
        if (payload.headers && payload.headers->count(RTFP) == 0) {
            messages.push_back(payload);
        }
    }
    return messages;
}

}  // namespace tavorin::test
