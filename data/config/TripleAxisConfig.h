// The descriptor of one three-axis motion sensor (record kind 4):
// accelerometer, gyroscope, magnetometer or high-g accelerometer.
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

// Header, sampling block, then for a sensor of known quantity the offsets
// and scales of the enabled axes, the range and the per-chip payload; for an
// unknown sensor the bytes behind the block, passed through unchanged.
class TripleAxisConfig : public AxisConfig, public SamplerConfig {
public:
    // Text-form flags; the byte form always carries offsets and scales.
    bool adoptOffset = false;
    bool adoptScale = false;
    bool enable1 = true;
    bool enable2 = true;
    bool enable3 = true;
    bool wakeupFromLowPower = false;
    // Raw counts; 16 bits travel.
    std::int32_t offset1 = 0;
    std::int32_t offset2 = 0;
    std::int32_t offset3 = 0;
    float scale1 = 1.0f;
    float scale2 = 1.0f;
    float scale3 = 1.0f;
    // Measuring range in g, °/s or gauss; written as the chip's range that
    // covers it.
    std::uint16_t sensitivity = 1;
    // Per-chip settings by quantity; empty for an unknown sensor.
    std::shared_ptr<SpecificSensorSettings> specificSensorSettings;

    TripleAxisConfig(std::uint8_t sensorID, std::uint8_t headerRevision, std::uint8_t sensorRevision);
    // Reads one descriptor of `length` bytes; throws std::runtime_error when
    // it cannot be read within them.
    TripleAxisConfig(const unsigned char* data, unsigned length);
    explicit TripleAxisConfig(const std::wstring& text);
    TripleAxisConfig(const TripleAxisConfig&) = default;
    TripleAxisConfig& operator=(const TripleAxisConfig&) = default;
    ~TripleAxisConfig() override = default;

    std::uint8_t GetInstanceMask() const override { return instanceMask; }
    void GetBytes(std::vector<unsigned char>& bytes) const override;
    std::wstring ToString() const override;
    text::Bounds TextBounds(std::string& refusal) const override;
    std::wstring ToSimpleString(unsigned short globalRate) const override;
    static boost::program_options::options_description GetOptionDescription();

    std::pair<unsigned, Channel> GetChannel() const override;
    double GetRangeFactor() const override;
    std::uint32_t GetResolution() const override;
    std::uint32_t GetMaxRate() const override;
};

}  // namespace tavorin
