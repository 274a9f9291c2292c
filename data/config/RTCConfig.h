// The node's RTC values: their sampling, an external trigger and, from
// record version 1 on, the sampling channel that carries them.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "data/TextFormFwd.h"
#include "data/config/ConfigChannel.h"
#include "data/config/SamplingConfig.h"

namespace tavorin {

// Unlike the plain sampling part, this record carries all 32 bits of mod.
class RTCConfig : public SamplingConfig {
public:
    bool externalTrigger = false;
    // 0: no channel number; 1: with it.
    std::uint32_t rtcVersion = 0;
    // Version 1: the channel carrying the RTC values.
    std::uint8_t samplingChannel = 255;

    RTCConfig() = default;
    // Throws for versions 2 and 3.
    explicit RTCConfig(const unsigned char* bytes);
    explicit RTCConfig(const std::wstring& text);
    ~RTCConfig() override = default;

    static unsigned GetLength() { return 8; }

    void GetBytes(std::vector<unsigned char>& bytes) const override;
    ConfigType GetConfigType() const override { return CONFIG_RTC; }
    std::wstring ToString() const override;
    text::Bounds TextBounds(std::string& refusal) const override;
    std::wstring ToSimpleString(std::uint16_t frequency) const;

    // The sampling channel's number and the layout of the RTC value.
    std::pair<unsigned int, Channel> GetChannel() const;

    static boost::program_options::options_description GetOptionDescription();
};

}  // namespace tavorin
