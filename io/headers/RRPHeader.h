// The remote reprogramming sub-header: one byte naming the step of a
// firmware update, or the node's answer to one.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "io/headers/SubProtocolHeader.h"

namespace tavorin {

// 6 bits on the wire.
enum ReprogrammingProtocolType : std::uint8_t {
    LOCK_FLASH = 1,
    // A block of the firmware image follows the header.
    FIRMWARE_DATA = 2,
    VERIFY_CRC = 3,
    RUN_LOADER = 4,
    UNLOCK_FLASH = 5,
    SET_TARGET = 6,
    // From the node: the byte after the header tells success (not 0).
    RETURN = 32,
    // From the node: the byte after the header is a result code, 0 or 1 for
    // success.
    RETURN_CODE = 33,
};

// 1 byte: version in bits 7-6, msgType in bits 5-0.
class RemoteReprogrammingProtocolHeader final : public SubProtocolHeader {
public:
    ReprogrammingProtocolType msgType{};

    explicit RemoteReprogrammingProtocolHeader(const std::uint8_t* data);
    RemoteReprogrammingProtocolHeader(ReprogrammingProtocolType msgType, std::uint8_t version);

    void getBytes(std::vector<std::uint8_t>& out) const override;
    std::wstring toString() const override;

    static std::wstring getTypeName(ReprogrammingProtocolType type);

    // The RRP entry, or empty after a level-1 line.
    static std::shared_ptr<RemoteReprogrammingProtocolHeader> getHeader(const HeaderMap& headers);
};

}  // namespace tavorin
