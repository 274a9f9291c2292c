// The node-wide sampling settings: the global sampling frequency every
// sensor's rate derives from, the sampling mode and the transmit media.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "data/TextFormFwd.h"
#include "data/config/AbstractConfig.h"

namespace tavorin {

// Transmit media, one mask bit each.
enum TransmitType : std::uint8_t {
    TRANSMIT_RADIO = 1,
    TRANSMIT_SERIAL = 2,  // USB
    TRANSMIT_BLUETOOTH = 4,
};

class GlobalSamplingConfig : public LegacyConfig {
public:
    bool globalEnable = true;
    bool transmitEnable = true;
    // Send empty packets when the node's turn comes and it has no data.
    bool zeroPackets = true;
    bool disableAutoStart = false;
    // Raise bootEventChannel after a cold boot.
    bool bootEventChannelEnabled = false;
    std::uint16_t freq = 200;  // Hz
    // Obsolete; one byte on the wire.
    std::int32_t timerSource = 0;
    // 0 synchronous sampling, anything else stand-alone; one byte on the wire.
    std::int32_t triggerSource = 0;
    // Messages sent in each frame.
    std::uint8_t frameSize = 4;
    // A mask of TransmitType bits.
    std::uint8_t transmitTypes = TRANSMIT_RADIO;
    std::uint8_t bootEventChannel = 0;

    GlobalSamplingConfig() = default;
    explicit GlobalSamplingConfig(const unsigned char* bytes);
    explicit GlobalSamplingConfig(const std::wstring& text);
    ~GlobalSamplingConfig() override = default;

    static unsigned GetLength() { return 10; }

    static bool CheckTransmitType(unsigned char mask, TransmitType type) { return (mask & type) != 0; }
    bool CheckTransmitType(TransmitType type) const { return CheckTransmitType(transmitTypes, type); }

    void GetBytes(std::vector<unsigned char>& bytes) const override;
    ConfigType GetConfigType() const override { return CONFIG_GLOBAL_SAMPLING; }
    std::wstring ToString() const override;
    text::Bounds TextBounds(std::string& refusal) const override;
    std::wstring ToSimpleString() const;

    static boost::program_options::options_description GetOptionDescription();
};

}  // namespace tavorin
