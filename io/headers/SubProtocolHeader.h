// The sub-headers of a payload: their protocol types, their common root, the
// map in which the sub-headers of one message are collected, and the factory
// that builds the right class from received bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "dll/DebugLog.h"

namespace tavorin {

// The protocol of a sub-header: the key of the header map and the number
// carried in its type tag.
enum TavorinProtocol : std::uint32_t {
    Invalid = 0,
    AP = 1,
    RTFP = 2,
    QDP = 3,
    FEP = 4,
    MSAP = 5,
    RSTP = 6,
    QDP2 = 7,
    SACP = 16,
    RRP = 17,
    MAC = 32,
    Serial = 33,
    QDP_Encap = 129,
};

class SubProtocolHeader;

// At most one sub-header per protocol. Held by shared pointer so that the
// receive walk, the transport endpoint and the link work on one map.
using HeaderMap = std::map<TavorinProtocol, std::shared_ptr<SubProtocolHeader>>;

// Root of every sub-header. Bits 7-6 of a sub-header's first byte hold its
// version; the class owns the rest.
class SubProtocolHeader {
public:
    TavorinProtocol type;
    // Bytes on the wire without the tag. Settled again by getBytes; the
    // receive walk widens it to the rest of the range for headers that own
    // the bytes behind them.
    mutable std::uint32_t length = 1;
    // 0 to 3.
    std::uint8_t version;

    // Reads the version from data[0].
    SubProtocolHeader(TavorinProtocol type, const std::uint8_t* data);
    SubProtocolHeader(TavorinProtocol type, std::uint8_t version);

    // Appends `length` bytes, the first holding the version; a subclass
    // settles its length first and fills its fields into the new bytes.
    virtual void getBytes(std::vector<std::uint8_t>& out) const;
    // "type=<name>, version=<n>"; every subclass's text begins with it.
    virtual std::wstring toString() const;

    static std::wstring getProtocolName(TavorinProtocol type);

    // The header of `type` read from the `available` bytes at `data`; empty
    // for a type without a class (logged) and for a header that does not fit
    // in the bytes available. Never reads beyond them.
    static std::shared_ptr<SubProtocolHeader> parse(TavorinProtocol type, const std::uint8_t* data,
                                                    std::size_t available);

protected:
    // Headers live in shared pointers created with their concrete class, so
    // none is ever destroyed through this base.
    ~SubProtocolHeader() = default;
    SubProtocolHeader(const SubProtocolHeader&) = default;
    SubProtocolHeader& operator=(const SubProtocolHeader&) = default;
};

namespace detail {
// The map's entry of `type` as a Header, sharing ownership; empty, after the
// given line at the given level, when there is none.
template <class Header>
std::shared_ptr<Header> headerEntry(const HeaderMap& headers, TavorinProtocol type, int level,
                                    const debug::Source& source, const wchar_t* missing)
{
    const auto found = headers.find(type);
    auto header = found == headers.end() ? nullptr : std::dynamic_pointer_cast<Header>(found->second);
    if (!header) {
        debug::Write(level, source, missing);
    }
    return header;
}
}  // namespace detail

}  // namespace tavorin
