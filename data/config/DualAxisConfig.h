// The descriptor of one two-axis sensor (record kind 20).
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "data/TextFormFwd.h"
#include "data/config/AxisConfig.h"
#include "data/config/SamplerConfig.h"

namespace tavorin {

// Header, sampling block, then, for a sensor whose quantity is known, the
// offsets, scales and sensitivity. No sensor of this kind has a known
// quantity, so the bytes behind the block travel unparsed, the block's free
// bits as read.
class DualAxisConfig : public AxisConfig, public SamplerConfig {
public:
    bool adoptOffset = false;
    bool adoptScale = false;
    bool enable1 = true;
    bool enable2 = true;
    bool wakeupFromLowPower = false;
    std::int32_t offset1 = 0;
    std::int32_t offset2 = 0;
    float scale1 = 1.0f;
    float scale2 = 1.0f;
    std::uint16_t sensitivity = 1;

    DualAxisConfig(std::uint8_t sensorID, std::uint8_t headerRevision, std::uint8_t sensorRevision);
    // Reads one descriptor of `length` bytes; throws std::runtime_error when
    // it cannot be read within them.
    DualAxisConfig(const unsigned char* data, unsigned length);
    explicit DualAxisConfig(const std::wstring& text);
    DualAxisConfig(const DualAxisConfig&) = default;
    DualAxisConfig& operator=(const DualAxisConfig&) = default;
    ~DualAxisConfig() override = default;

    std::uint8_t GetInstanceMask() const override { return instanceMask; }
    void GetBytes(std::vector<unsigned char>& bytes) const override;
    std::wstring ToString() const override;
    text::Bounds TextBounds(std::string& refusal) const override;
    // A bare line feed.
    std::wstring ToSimpleString(unsigned short frequency) const override;
    static boost::program_options::options_description GetOptionDescription();

    std::pair<unsigned, Channel> GetChannel() const override;
    double GetRangeFactor() const override { return 1.0; }
    std::uint32_t GetResolution() const override { return 16; }
    std::uint32_t GetMaxRate() const override { return 0; }

private:
    bool KnowsQuantity() const;
};

}  // namespace tavorin
