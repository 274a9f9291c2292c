// The node's IMA calculation: values over an interval of a subscribed
// channel's samples, sent in a sampling channel of their own.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "data/TextFormFwd.h"
#include "data/config/ConfigChannel.h"
#include "data/config/SamplingConfig.h"

namespace tavorin {

class IMAConfig : public SamplingConfig {
public:
    bool adoptInterval = false;
    bool adoptValuesPerMessage = false;
    // 0: no channel numbers; 1: with them.
    std::int32_t imaVersion = 0;
    // Seconds of samples one IMA value covers.
    std::uint16_t interval = 10;
    std::uint8_t valuesPerMessage = 6;
    // Version 1: the channel carrying the IMA values (0-15 on the wire) and
    // the channel whose samples the calculation uses.
    std::uint8_t samplingChannel = 255;
    std::uint8_t subscribedChannel = 0;

    IMAConfig() = default;
    // Throws for versions 2 and 3.
    explicit IMAConfig(const unsigned char* bytes);
    explicit IMAConfig(const std::wstring& text);
    ~IMAConfig() override = default;

    static unsigned GetLength() { return 8; }

    void GetBytes(std::vector<unsigned char>& bytes) const override;
    ConfigType GetConfigType() const override { return CONFIG_IMA; }
    std::wstring ToString() const override;
    text::Bounds TextBounds(std::string& refusal) const override;
    std::wstring ToSimpleString(std::uint16_t frequency) const;

    // The sampling channel's number and the layout of the IMA values.
    std::pair<unsigned int, Channel> GetChannel() const;

    static boost::program_options::options_description GetOptionDescription();
};

}  // namespace tavorin
