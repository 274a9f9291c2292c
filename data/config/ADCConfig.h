// The legacy two-input analog record: which two of eight analog inputs are
// sampled, each as analog or digital input, with an offset and scale each.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "data/TextFormFwd.h"
#include "data/config/SamplingConfig.h"

namespace tavorin {

// An analog input by its bit in the channel map.
enum ADCChannel : std::uint32_t {
    ADC_CHANNEL_A2_VBAT = 0,
    ADC_CHANNEL_A0 = 1,
    ADC_CHANNEL_A1 = 2,
    ADC_CHANNEL_A3 = 3,
    ADC_CHANNEL_A4 = 4,
    ADC_CHANNEL_A5 = 5,
    ADC_CHANNEL_A6 = 6,
    ADC_CHANNEL_A7 = 7,
    ADC_CHANNEL_NONE = 8,
};

// The first sampled input is the lower set bit of channelMap, the second the
// higher; the fields ending in 1 and 2 belong to them.
class ADCConfig : public SamplingConfig {
public:
    // Ask the node to adopt the offsets and scales; sent, never read back.
    bool adoptOffset = false;
    bool adoptScale = false;
    // Use the input as a digital input.
    bool asGPIO1 = false;
    bool asGPIO2 = false;
    // Signed Q11 on the wire; a zero scale stays 0.
    float scale1 = 1.0f;
    float scale2 = 1.0f;
    std::int16_t offset1 = 0;
    std::int16_t offset2 = 0;
    // One bit per ADCChannel; two set bits select the sampled inputs.
    std::uint8_t channelMap = 0;

    ADCConfig() = default;
    explicit ADCConfig(const unsigned char* bytes);
    explicit ADCConfig(const std::wstring& text);
    ~ADCConfig() override = default;

    static unsigned GetLength() { return 16; }

    // Selects the two inputs; ADC_CHANNEL_NONE (or any value beyond it) as
    // the first selects none, as the second only the first.
    void Set(ADCChannel first, ADCChannel second);
    // The two lowest set bits of the map, ADC_CHANNEL_NONE where there is none.
    void Get(ADCChannel& first, ADCChannel& second) const;

    void GetBytes(std::vector<unsigned char>& bytes) const override;
    ConfigType GetConfigType() const override { return CONFIG_ADC; }
    std::wstring ToString() const override;
    text::Bounds TextBounds(std::string& refusal) const override;

    static boost::program_options::options_description GetOptionDescription();
};

}  // namespace tavorin
