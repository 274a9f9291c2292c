// The board record of the vibration-monitoring product (record kind 21):
// the analog front-end boards stacked in a node, four input channels each,
// and the node's IEPE sensor supply.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "data/TextFormFwd.h"
#include "data/config/GenericConfig.h"

namespace tavorin {

// The analog front end of one input channel; 6 bytes.
class ChannelConfig {
public:
    static constexpr unsigned kSize = 6;

    bool inputSelectEnable = false;
    bool resistiveFeedbackSelectEnable = false;
    bool capacitiveFeedbackSelectEnable = false;
    bool currentInjectEnable = false;
    bool gainPotEnable = false;
    bool currentInjectPotEnable = false;
    // 0 straight, 1 decoupled 240k, 2 decoupled 24k, 3 2.4k; 2 bits travel.
    std::uint32_t inputSelect = 0;
    // 0 24k, 1 1M, 2 10M, 3 100M; 2 bits travel.
    std::uint32_t resistiveFeedback = 0;
    // 0 10p, 1 100p, 2 1n, 3 10n; 2 bits travel.
    std::uint32_t capacitiveFeedback = 0;
    // Bits 3-0 a digit, bits 7-4 its decade: 5 times 10, 6 times 100, else 1.
    std::uint8_t amplifierGain = 0;
    // Tenths of a milliampere.
    std::uint8_t injectCurrent = 0;
    // Hz; the text form defaults it to 0.
    std::uint16_t lowPassCutoffFrequency = 100;

    ChannelConfig() = default;
    // Reads the 6 bytes at `data`.
    explicit ChannelConfig(const unsigned char* data);
    explicit ChannelConfig(const std::wstring& text);

    void GetBytes(std::vector<unsigned char>& bytes) const;
    std::wstring ToString() const;
    // The channel's mode and settings, beginning with ", Mode: ".
    std::wstring ToSimpleString() const;
    static boost::program_options::options_description GetOptionDescription();
};

// A non-differential industrial sensor board (entry type 0): 26 bytes.
class IndustrialBoardNonDiff {
public:
    static constexpr unsigned kSize = 26;
    static constexpr unsigned kChannels = 4;

    // Always 0.
    std::int32_t boardType = 0;
    // 5 bits travel.
    std::uint8_t stackPosition = 0;
    // Only 0 is read from bytes; 3 bits travel.
    std::uint8_t ibndRevision = 0;
    std::array<ChannelConfig, kChannels> channelConfig;

    IndustrialBoardNonDiff() = default;
    // Reads the 26 bytes at `data`; throws std::runtime_error for a revision
    // other than 0.
    explicit IndustrialBoardNonDiff(const unsigned char* data);
    // A channel text that fails is logged and the channel keeps its
    // defaults; texts beyond the fourth are ignored with a warning.
    explicit IndustrialBoardNonDiff(const std::wstring& text);

    void GetBytes(std::vector<unsigned char>& bytes) const;
    std::wstring ToString() const;
    static boost::program_options::options_description GetOptionDescription();
};

// The IEPE sensor supply (entry type 1): 4 bytes.
class IEPE_voltage {
public:
    static constexpr unsigned kSize = 4;

    // Always 1.
    std::int32_t boardType = 1;
    bool enable = false;
    bool potEnable = false;
    // Tenths of a volt.
    std::uint8_t voltage = 0;
    std::uint8_t reserved = 0;

    IEPE_voltage() = default;
    // Reads the 4 bytes at `data`.
    explicit IEPE_voltage(const unsigned char* data);
    explicit IEPE_voltage(const std::wstring& text);

    void GetBytes(std::vector<unsigned char>& bytes) const;
    std::wstring ToString() const;
    // "  IEPE Voltage: Enabled: <yes|no>, Voltage: <whole volts> V".
    std::wstring ToSimpleString() const;
    static boost::program_options::options_description GetOptionDescription();
};

// The generic header, every board, then the IEPE entry (always written).
class RaskBoardConfig : public GenericConfig {
public:
    std::vector<IndustrialBoardNonDiff> nonDiffBoard;
    IEPE_voltage voltageIEPE;

    RaskBoardConfig() = default;
    // Reads a record of which `inputLength` bytes are at `bytes`. Throws
    // std::runtime_error for an unsupported record or board revision, an
    // unknown entry type, a record beyond the input or fewer than 2 bytes;
    // an entry cut by the record's end is logged and ends the record.
    RaskBoardConfig(const unsigned char* bytes, unsigned inputLength);
    // Boards or an IEPE text that fail are logged and left out; their
    // messages are then thrown together as one std::runtime_error.
    explicit RaskBoardConfig(const std::wstring& text);
    RaskBoardConfig(const RaskBoardConfig&) = default;
    RaskBoardConfig& operator=(const RaskBoardConfig&) = default;
    ~RaskBoardConfig() override = default;

    ConfigType GetConfigType() const override { return CONFIG_RASK_BOARD; }
    // A record of 4096 bytes or more is refused (see
    // GenericConfig::SetTotalLength).
    void GetBytes(std::vector<unsigned char>& bytes) const override;
    std::wstring ToString() const override;
    text::Bounds TextBounds(std::string& refusal) const override;
    static boost::program_options::options_description GetOptionDescription();
};

}  // namespace tavorin
