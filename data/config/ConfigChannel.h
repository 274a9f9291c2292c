// How one numbered sampling channel lies in the sample stream and how its
// words become physical values.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "data/TextFormFwd.h"
#include "data/config/ConfigType.h"

namespace tavorin {

class Channel {
public:
    // Bits one value occupies in the stream.
    std::uint8_t wordSize = 16;
    std::uint32_t nValues = 0;
    ConfigType configType = CONFIG_NONE;
    std::uint8_t instanceMask = 0;
    std::uint8_t sensorID = 0;
    // Bit i set: value i is left out of the stream.
    std::uint8_t disabledAxes = 0;
    // Divider of the node's global sampling frequency; 1 = every sample.
    std::uint32_t modulo = 1;
    // Significant bits of the sensor's reading inside the word.
    std::uint8_t sensorResolution = 16;
    // 0 signed, 1 unsigned, 2 signed fixed point with fixedPointQ fraction bits.
    std::uint32_t dataType = 0;
    std::uint32_t fixedPointQ = 11;
    // One multiplier per value.
    std::vector<double> conversionFactors;

    // From a record's settings; the resolution follows the chip (see the .cpp).
    explicit Channel(std::uint8_t wordSize = 16, unsigned nValues = 0, ConfigType configType = CONFIG_NONE,
                     std::uint8_t instanceMask = 0, std::uint8_t sensorID = 0, std::uint8_t disabledAxes = 0);
    // From the text form, taken as written: no per-chip rules apply.
    explicit Channel(const std::wstring& text);

    // Bytes one sample of the channel occupies in the stream.
    unsigned Size() const;

    bool operator==(const Channel& other) const;
    bool operator!=(const Channel& other) const { return !(*this == other); }

    std::wstring ToString() const;
    static boost::program_options::options_description GetOptionDescription();
};

}  // namespace tavorin
