// The data sub-header: marks where a message's item list begins. It has no
// bytes of its own; its type (QDP or QDP2) gives the width of the items'
// length prefix.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "io/headers/SubProtocolHeader.h"

namespace tavorin {

class DataProtocolHeader final : public SubProtocolHeader {
public:
    // The version is read from data[0], the item list's first byte.
    DataProtocolHeader(TavorinProtocol type, const std::uint8_t* data);
    DataProtocolHeader(TavorinProtocol type, std::uint8_t version);

    // Appends nothing: the tag alone marks the item list.
    void getBytes(std::vector<std::uint8_t>& out) const override;

    // The map's entry of `type` (QDP or QDP2), or empty after a level-1 line.
    static std::shared_ptr<SubProtocolHeader> getHeader(const HeaderMap& headers, TavorinProtocol type);
};

}  // namespace tavorin
