// The record that switches the node's status readings (battery, power input,
// temperature, power consumption) on and off.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "data/TextFormFwd.h"
#include "data/config/AbstractConfig.h"
#include "data/config/ConfigChannel.h"

namespace tavorin {

// Layout of the status readings in the sample stream.
enum StatusConfigVersion : std::uint8_t {
    STATUS_CONFIG_V0 = 0,  // three one-byte measurements
    STATUS_CONFIG_V1 = 1,  // measurement-id items
};

class StatusConfig : public LegacyConfig {
public:
    bool enableBattery = true;
    bool enableTemperature = true;
    bool enablePowerInput = true;
    bool enablePowerConsumption = true;
    StatusConfigVersion statusVersion = STATUS_CONFIG_V0;
    // The sample-stream channel that carries the readings.
    std::uint8_t samplingChannel = 3;
    // Seconds between two readings.
    std::uint16_t interval = 10;

    StatusConfig() = default;
    // Throws for versions 2 to 7.
    explicit StatusConfig(const unsigned char* bytes);
    explicit StatusConfig(const std::wstring& text);
    ~StatusConfig() override = default;

    static unsigned GetLength() { return 6; }

    void GetBytes(std::vector<unsigned char>& bytes) const override;
    ConfigType GetConfigType() const override { return CONFIG_STATUS; }
    std::wstring ToString() const override;
    text::Bounds TextBounds(std::string& refusal) const override;

    // The sampling channel's number and the layout of the readings in it.
    std::pair<unsigned int, Channel> GetChannel() const;

    static boost::program_options::options_description GetOptionDescription();
};

}  // namespace tavorin
