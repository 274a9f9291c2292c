// The node's event detection (action, offset, rest and smash) on an input
// axis or channel.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "data/TextFormFwd.h"
#include "data/config/SamplingConfig.h"

namespace tavorin {

// The detection fields are written over the sampling part: the lowest bit of
// type shares bit 3 of byte 0 with adoptMod, and bytes 2-3 carry the input
// and the threshold's high byte where the modulus would stand. The record
// carries no modulus of its own.
class DetectionConfig : public SamplingConfig {
public:
    bool adoptSettings = false;
    bool enableAlgorithm = false;
    // Reset the algorithm, for example after re-configuration.
    bool resetAlgorithm = false;
    // The node takes globalSettings as its global detection settings.
    bool adoptGlobal = false;
    // 0 All, 1 Accel, 2 Gyro, 3 PIR, 4 Pressure; three bits on the wire.
    std::uint32_t type = 0;
    // The input axis or channel detection works on.
    std::uint8_t inputSelection = 0;
    std::uint16_t actionThreshold = 0;
    std::uint16_t offsetThreshold = 0;
    std::uint16_t restThreshold = 0;
    std::uint16_t smashThreshold = 0;
    std::uint16_t minimumVolume = 0;
    std::uint32_t globalSettings = 0;

    DetectionConfig() = default;
    explicit DetectionConfig(const unsigned char* bytes);
    explicit DetectionConfig(const std::wstring& text);
    ~DetectionConfig() override = default;

    static unsigned GetLength() { return 17; }

    void GetBytes(std::vector<unsigned char>& bytes) const override;
    ConfigType GetConfigType() const override { return CONFIG_DETECTION; }
    std::wstring ToString() const override;
    text::Bounds TextBounds(std::string& refusal) const override;

    static boost::program_options::options_description GetOptionDescription();
};

}  // namespace tavorin
