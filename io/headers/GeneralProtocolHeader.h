// The type tag in front of every sub-header, the writer of a header map and
// the receive walk that reads a payload's tags and sub-headers into one.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "io/headers/SubProtocolHeader.h"

namespace tavorin {

class QDPConnection;

// One byte for types 0 to 15 (bit 0 clear): realtime in bit 5, type in bits
// 4-1. Two bytes from 16 on (bit 0 set): type bits 11-8 in bits 4-1 of the
// first, bits 7-0 in the second. A reader decides the form by bit 0 alone.
class GeneralProtocolHeader {
public:
    std::uint32_t type = Invalid;
    bool realtime = false;
    // 1 or 2.
    std::uint32_t length = 1;

    // Reads data[1] too when bit 0 of data[0] is set.
    explicit GeneralProtocolHeader(const std::uint8_t* data);
    GeneralProtocolHeader(TavorinProtocol type, bool realtime);

    // Throws std::runtime_error for a type above 0x0FFF.
    void getBytes(std::vector<std::uint8_t>& out) const;
    std::wstring toString() const;

    // The map's headers, each behind its tag, in the fixed order AP, RTFP,
    // FEP, QDP, QDP2, SACP, RRP; other types are never written.
    static std::vector<std::uint8_t> getBytes(const HeaderMap& headers);
    // The same appended to `out`; the bytes they take are reserved with
    // `extra` more.
    static void appendBytes(const HeaderMap& headers, std::vector<std::uint8_t>& out, std::size_t extra = 0);

    // Reads the tags and sub-headers of buffer[start, end) into `headers`
    // (a new map when empty), hands service and reprogramming replies to
    // the link (which may be empty), and returns where the message data
    // begins: after a data tag, else `end`, or after a tag that ended the
    // walk. A buffer shorter than `end` gives its size, nothing read.
    static unsigned parse(const std::shared_ptr<QDPConnection>& link, const std::vector<std::uint8_t>& buffer,
                          unsigned start, unsigned end, std::shared_ptr<HeaderMap> headers);
};

}  // namespace tavorin
