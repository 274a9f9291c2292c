// The descriptor of one single-value sensor (record kind 12): barometers,
// the motion chips' temperature sensors, the data-acquisition channels and
// other single-value inputs.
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

// Header, sampling block, then for a listed sensor (0 to 7) the offset and
// scale (each of the sensor's resolution), the sensitivity and the payload:
// barometer or temperature settings, or for sensor 2 the channel list
// VyraDAQSettings. For any other sensor the bytes behind the block pass
// through unchanged. A descriptor of this class is always a configuration.
class SingleAxisConfig : public AxisConfig, public SamplerConfig {
public:
    // Text-form flags; the byte form always carries offset and scale.
    bool adoptOffset = false;
    bool adoptScale = false;
    bool wakeupFromLowPower = false;
    // Raw counts of the sensor.
    std::int32_t offset1 = 0;
    float scale1 = 1.0f;
    std::uint16_t sensitivity = 1;
    std::shared_ptr<SpecificSensorSettings> specificSensorSettings;

    // No payload, for any sensor.
    SingleAxisConfig(std::uint8_t sensorID, std::uint8_t headerRevision, std::uint8_t sensorRevision);
    // Reads one descriptor of `length` bytes; throws std::runtime_error when
    // it cannot be read within them.
    SingleAxisConfig(const unsigned char* data, unsigned length);
    explicit SingleAxisConfig(const std::wstring& text);
    SingleAxisConfig(const SingleAxisConfig&) = default;
    SingleAxisConfig& operator=(const SingleAxisConfig&) = default;
    ~SingleAxisConfig() override = default;

    std::uint8_t GetInstanceMask() const override { return instanceMask; }
    // Appends the descriptor, or nothing when it cannot be written (a
    // payload or a length its header cannot hold: std::runtime_error).
    void GetBytes(std::vector<unsigned char>& bytes) const override;
    std::wstring ToString() const override;
    text::Bounds TextBounds(std::string& refusal) const override;
    std::wstring ToSimpleString(unsigned short globalRate) const override;
    static boost::program_options::options_description GetOptionDescription();

    // The bytes behind the header: what a user-GPIO entry carries of its
    // analog input.
    std::vector<unsigned char> GetBodyBytes() const;

    std::pair<unsigned, Channel> GetChannel() const override;
    double GetRangeFactor() const override;
    std::uint32_t GetResolution() const override;
    std::uint32_t GetMaxRate() const override;
};

}  // namespace tavorin
