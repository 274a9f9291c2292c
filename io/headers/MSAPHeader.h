// The slot sub-header, which a received payload may carry; it is read and
// printed, never written by the header-map writer.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "io/headers/SubProtocolHeader.h"

namespace tavorin {

// Slot message type, 3 bits on the wire; no names are defined.
enum SlotProtocolType : std::uint32_t {};

// 4 bytes: version and msgType, uid (big-endian), slot.
class SlotProtocolHeader final : public SubProtocolHeader {
public:
    SlotProtocolType msgType{};
    std::uint16_t uid = 0;
    std::uint8_t slot = 0;

    explicit SlotProtocolHeader(const std::uint8_t* data);
    SlotProtocolHeader(SlotProtocolType msgType, std::uint16_t uid, std::uint8_t slot, std::uint8_t version);

    // Writing keeps the base's bytes: the version and three zero bytes.
    std::wstring toString() const override;

    // The MSAP entry, or empty after a level-1 line.
    static std::shared_ptr<SlotProtocolHeader> getHeader(const HeaderMap& headers);
};

}  // namespace tavorin
