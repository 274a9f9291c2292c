// The descriptor of one four-value sensor (record kind 14): sensors 0 and 1
// deliver an orientation quaternion.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "data/TextFormFwd.h"
#include "data/config/AxisConfig.h"
#include "data/config/SamplerConfig.h"
#include "data/config/SpecificSensorSettings.h"

namespace tavorin {

// Laid out as the triple-axis descriptor with four values, the wake-up flag
// in bit 2 of block byte 3, the sensitivity carried as it is and no per-chip
// payload.
class QuadAxisConfig : public AxisConfig, public SamplerConfig {
public:
    // Text-form flags; the byte form always carries offsets and scales.
    bool adoptOffset = false;
    bool adoptScale = false;
    bool enable1 = true;
    bool enable2 = true;
    bool enable3 = true;
    bool enable4 = true;
    bool wakeupFromLowPower = false;
    std::int32_t offset1 = 0;
    std::int32_t offset2 = 0;
    std::int32_t offset3 = 0;
    std::int32_t offset4 = 0;
    float scale1 = 1.0f;
    float scale2 = 1.0f;
    float scale3 = 1.0f;
    float scale4 = 1.0f;
    std::uint16_t sensitivity = 1;
    // No constructor fills it.
    std::shared_ptr<SpecificSensorSettings> specificSensorSettings;

    QuadAxisConfig(std::uint8_t sensorID, std::uint8_t headerRevision, std::uint8_t sensorRevision);
    // Reads one descriptor of `length` bytes; throws std::runtime_error when
    // it cannot be read within them.
    QuadAxisConfig(const unsigned char* data, unsigned length);
    explicit QuadAxisConfig(const std::wstring& text);
    QuadAxisConfig(const QuadAxisConfig&) = default;
    QuadAxisConfig& operator=(const QuadAxisConfig&) = default;
    ~QuadAxisConfig() override = default;

    std::uint8_t GetInstanceMask() const override { return instanceMask; }
    void GetBytes(std::vector<unsigned char>& bytes) const override;
    std::wstring ToString() const override;
    text::Bounds TextBounds(std::string& refusal) const override;
    // A bare line feed.
    std::wstring ToSimpleString(unsigned short globalRate) const override;
    static boost::program_options::options_description GetOptionDescription();

    std::pair<unsigned, Channel> GetChannel() const override;
    double GetRangeFactor() const override { return 1.0; }
    std::uint32_t GetResolution() const override { return 16; }
    std::uint32_t GetMaxRate() const override { return 0; }

private:
    bool KnowsQuantity() const;
};

}  // namespace tavorin
