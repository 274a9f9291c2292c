// The frame-encapsulation sub-header: the sample number of a data frame and,
// optionally, the received signal strength of the radio frame.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "io/headers/SubProtocolHeader.h"

namespace tavorin {

// 5 bytes, or 7 with the signal strength: flags and slot, sn, [rssi].
class FrameEncapsulationHeader final : public SubProtocolHeader {
public:
    std::uint32_t sn = 0;
    bool hasRSSI = false;
    // 0 when absent.
    std::int16_t rssi = 0;
    // 0 to 15.
    std::uint8_t slot = 0;

    // Reads 5 bytes, or 7 when the flags announce the signal strength.
    explicit FrameEncapsulationHeader(const std::uint8_t* data);
    // Slot 0.
    FrameEncapsulationHeader(unsigned sn, bool hasRSSI, std::int16_t rssi, std::uint8_t version);

    void getBytes(std::vector<std::uint8_t>& out) const override;
    std::wstring toString() const override;

    // The FEP entry, or empty after a level-1 line.
    static std::shared_ptr<FrameEncapsulationHeader> getHeader(const HeaderMap& headers);
};

}  // namespace tavorin
