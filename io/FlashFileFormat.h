// The kind byte of a record of the own binary log and of a node's flash log.
#pragma once

#include <cstdint>

namespace tavorin {

// Readers take the kind from the low 7 bits; bit 7 marks 16-bit item lengths.
enum FlashFileFormat : std::uint8_t {
    FLASH_FILE_PROTOCOL_MESSAGE = 2,
    FLASH_FILE_SOURCE_INFO = 3,
    FLASH_FILE_NODE_CONFIG = 4,
};

}  // namespace tavorin
