// Version of the serial frame protocol.
#pragma once

#include <cstdint>

namespace tavorin {

// 3: one-byte length and check sum; 4 and above: 16-bit length and check sum.
// Versions 2 and below are older frames that are only skipped; 5 and above
// are laid out as 4 but their check sum is refused.
enum ProtocolVersion : std::int32_t {
    // Not yet seen on a link, or not forced by the settings.
    PROTOCOL_VERSION_UNSET = -1,
    PROTOCOL_VERSION_3 = 3,
    PROTOCOL_VERSION_4 = 4,
};

}  // namespace tavorin
