// The addressing sub-header: from which node address a message comes and to
// which it goes.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "io/headers/SubProtocolHeader.h"

namespace tavorin {

// 5 bytes, or 7 with the third address: flags, dest, source, [asAddress].
class AddressingProtocolHeader final : public SubProtocolHeader {
public:
    // 16 bits each; 0xFFFF as dest addresses all nodes.
    std::uint32_t dest = 0;
    std::uint32_t source = 0;
    // 0 when absent.
    std::uint32_t asAddress = 0;
    bool hasAsAddress = false;
    bool routed = false;

    // Reads 5 bytes, or 7 when the flags announce the third address.
    explicit AddressingProtocolHeader(const std::uint8_t* data);
    // Note the order: source first. No third address.
    AddressingProtocolHeader(unsigned source, unsigned dest, bool routed, std::uint8_t version);

    void getBytes(std::vector<std::uint8_t>& out) const override;
    std::wstring toString() const override;

    // The AP entry, or empty after a level-1 line.
    static std::shared_ptr<AddressingProtocolHeader> getHeader(const HeaderMap& headers);
};

}  // namespace tavorin
