// The offset/scale block that the accelerometer, gyroscope and compass
// records share, and the two questions every motion record answers.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "data/TextFormFwd.h"
#include "data/config/SamplingConfig.h"

namespace tavorin {

// Bytes 0-15 of every legacy motion record: the sampling part, the adopt
// flags, per-axis offsets and Q11 scales. Bits 6-7 of byte 0 and byte 1
// belong to the record built on it.
class InertialConfig : public SamplingConfig {
public:
    // Ask the node to adopt the offsets and scales; sent, never read back.
    bool adoptOffset = false;
    bool adoptScale = false;
    float scaleX = 1.0f;
    float scaleY = 1.0f;
    float scaleZ = 1.0f;
    // Raw counts; times GetRangeFactor() in physical units.
    std::int16_t offsetX = 0;
    std::int16_t offsetY = 0;
    std::int16_t offsetZ = 0;

    InertialConfig() = default;
    explicit InertialConfig(const unsigned char* bytes);
    explicit InertialConfig(const std::wstring& text);
    ~InertialConfig() override = default;

    // Appends the 16-byte block.
    void GetBytes(std::vector<unsigned char>& bytes) const override;
    // The sampling keys, then the offset/scale keys; no class word.
    std::wstring ToString() const override;
    text::Bounds TextBounds(std::string& refusal) const override;
    // Physical units (m/s², °/s, gauss) per raw count.
    virtual double GetRangeFactor() const = 0;
    // The highest rate the chip samples at, in Hz.
    virtual int GetMaxRate() const = 0;

    static constexpr unsigned kLength = 16;
    static boost::program_options::options_description GetOptionDescription();
};

}  // namespace tavorin
