// The serial frame around a payload on byte-stream links: SOH 0x01, STX
// 0x2F, version, length (1 byte in version 3, 2 from 4), payload, FCS (1 or
// 2 bytes), ETX 0x03, then zero fill up to the link's multiple.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "io/headers/ProtocolVersion.h"
#include "io/headers/SubProtocolHeader.h"

namespace tavorin {

class SerialHeader {
public:
    std::uint8_t soh = 0x01;
    std::uint8_t stx = 0x2F;
    ProtocolVersion version = PROTOCOL_VERSION_4;
    // Payload bytes.
    std::uint32_t length = 0;

    // Reads 3 bytes (version 0), 4 (versions 1 to 3) or 5.
    explicit SerialHeader(const std::uint8_t* data);
    SerialHeader(ProtocolVersion version, unsigned length);

    // 3 up to version 2, 4 for version 3, 5 after.
    unsigned getHeaderSize() const;
    void getBytes(std::vector<std::uint8_t>& out) const;
    std::wstring toString() const;

    // The three below take a whole frame at `frame`, its SOH first.
    // Version 3: the 8-bit sum of the payload; from 4: the 16-bit sum of its
    // big-endian words, an odd last byte counting as a high byte; 0 up to 2.
    static unsigned calcFCSsum(const std::uint8_t* frame);
    // The two's complement of the sum.
    static unsigned calcFCS(const std::uint8_t* frame);
    static bool checkFCS(const std::uint8_t* frame);

    // A complete frame with fill; empty (logged) when the sub-headers and the
    // payload do not fit in the version's length field.
    static std::vector<std::uint8_t> Create(const std::shared_ptr<HeaderMap>& headers,
                                            const std::vector<std::uint8_t>& payload, const unsigned& paddingMultiple,
                                            ProtocolVersion version);

    // Examines the bytes at pos and returns where the caller goes on: pos
    // while the frame there is not complete, pos + 1 to resynchronise, pos +
    // 2 when the frame has no ETX, else past the frame. payloadStart and
    // payloadEnd are set only for a frame with a valid FCS.
    static unsigned Parse(const std::vector<std::uint8_t>& buffer, const unsigned& pos, unsigned& payloadStart,
                          unsigned& payloadEnd, ProtocolVersion& version);

    // The frame walk of a byte-stream link over its receive buffer: nothing
    // below 5 bytes; onPayload(start, end) for every frame with a valid FCS;
    // stops at an incomplete frame or when at most 4 bytes remain. The
    // version carries from frame to frame, or with freshVersion each frame
    // starts unknown. Returns how many bytes were consumed.
    template <class OnPayload>
    static unsigned WalkFrames(const std::vector<std::uint8_t>& buffer, ProtocolVersion& version, bool freshVersion,
                               OnPayload&& onPayload)
    {
        constexpr std::size_t kShortestWalk = 4;
        unsigned position = 0;
        if (buffer.size() <= kShortestWalk) {
            return position;
        }
        for (;;) {
            unsigned payloadStart = 0;
            unsigned payloadEnd = 0;
            if (freshVersion) {
                version = PROTOCOL_VERSION_UNSET;
            }
            const unsigned next = Parse(buffer, position, payloadStart, payloadEnd, version);
            if (next == position) {
                return position;
            }
            if (payloadEnd != 0) {
                onPayload(payloadStart, payloadEnd);
            }
            position = next;
            if (std::max<std::size_t>(position, kShortestWalk) >= buffer.size()) {
                return position;
            }
        }
    }

    // WalkFrames, then drops the bytes it consumed from the buffer.
    template <class OnPayload>
    static void TakeFrames(std::vector<std::uint8_t>& buffer, ProtocolVersion& version, bool freshVersion,
                           OnPayload&& onPayload)
    {
        const unsigned position = WalkFrames(buffer, version, freshVersion, std::forward<OnPayload>(onPayload));
        if (position != 0) {
            buffer.erase(buffer.begin(), buffer.begin() + std::min<std::size_t>(position, buffer.size()));
        }
    }
};

}  // namespace tavorin
