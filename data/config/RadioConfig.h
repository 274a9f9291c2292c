// The node's radio settings: channel, transmit power, slot timing and, from
// record version 1 on, the radio chip, rate and wake-up on radio.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "data/TextFormFwd.h"
#include "data/config/AbstractConfig.h"

namespace tavorin {

class RadioConfig : public LegacyConfig {
public:
    bool highGain = false;
    // Listen in all slots, not only the node's own.
    bool listenAllSlots = false;
    bool enableRadio = true;  // version 1 only
    bool enableWOR = false;   // wake-up on radio, version 1 only
    // 0: 6 bytes; 1: 12 bytes. Stands in the top two bits of the first byte.
    std::uint32_t radioConfigVersion = 1;
    // 0 cc2430, 1 cc2530, 2 A7130, 3 A7131 (version 1 only).
    std::uint32_t radioChip = 3;
    // The power level of version 0 and the dBm of later versions share one
    // byte; the version picks which one is written.
    std::uint8_t transmitPower = 10;
    std::int8_t transmitPowerDbm = 10;
    std::uint8_t channel = 11;
    std::uint16_t slotFrequency = 2000;
    std::uint8_t nSlots = 40;
    std::uint16_t transmissionRate = 4000;  // kbit/s, version 1 only
    std::uint8_t worEventChannel = 0;       // version 1 only

    RadioConfig() = default;
    // Throws for versions 2 and 3.
    explicit RadioConfig(const unsigned char* bytes);
    explicit RadioConfig(const std::wstring& text);
    ~RadioConfig() override = default;

    // From the first byte alone: 6 for version 0, else 12.
    static unsigned GetLength(const unsigned char* bytes);

    void GetBytes(std::vector<unsigned char>& bytes) const override;
    ConfigType GetConfigType() const override { return CONFIG_RADIO; }
    std::wstring ToString() const override;
    text::Bounds TextBounds(std::string& refusal) const override;
    std::wstring ToSimpleString() const;

    static boost::program_options::options_description GetOptionDescription();
};

}  // namespace tavorin
