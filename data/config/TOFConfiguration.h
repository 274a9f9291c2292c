// The time-of-flight sensors of a node (other-axis sensor 10): how many,
// read in how many turns, and with how many zones each; from these follows
// the number of distance values one sample holds.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "data/TextFormFwd.h"
#include "data/config/SamplerConfig.h"
#include "data/config/SpecificSensorSettings.h"

namespace tavorin {

// The sampling block, then version, sensor count, interlacing factor and
// zone code, one byte each.
class TOFConfiguration : public SpecificSensorSettings, public SamplerConfig {
public:
    // 0 and 1 are read from bytes.
    std::uint8_t tofVersion = 1;
    std::uint8_t sensorCount = 0;
    // Turns in which the sensors are read; 0 reads all in every sample.
    std::uint8_t interlacingFactor = 0;
    // 0 4x4 zones, 1 8x8 zones.
    std::uint8_t zones = 1;

    TOFConfiguration() = default;
    // Reads the payload at `offset` of a descriptor of `length` bytes.
    // Throws std::runtime_error for a payload too short (checked before the
    // sampling block is read) and for a version above 1.
    TOFConfiguration(const unsigned char* data, unsigned offset, unsigned length);
    explicit TOFConfiguration(const std::wstring& text);
    TOFConfiguration(const TOFConfiguration&) = default;
    TOFConfiguration& operator=(const TOFConfiguration&) = default;
    ~TOFConfiguration() override = default;

    // Appends 9 bytes, 11 with adoptMod.
    void GetBytes(std::vector<unsigned char>& bytes, std::uint64_t descriptorOffset) const override;
    std::wstring ToString() const override;
    std::wstring ToSimpleString(unsigned short globalRate) const;
    static boost::program_options::options_description GetOptionDescription();

    // The distance values of the sensors read in one sample, each of the
    // block's word size.
    std::pair<unsigned, Channel> GetChannel() const override;
    double GetRangeFactor() const override;
    std::uint32_t GetResolution() const override;
    std::uint32_t GetMaxRate() const override;
};

}  // namespace tavorin
