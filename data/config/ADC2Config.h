// The analog-input record (kind 17): sampling groups, each one stream of
// values under its own sampling channel, and the inputs assigned to them.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "data/TextFormFwd.h"
#include "data/config/ConfigChannel.h"
#include "data/config/GenericConfig.h"

namespace tavorin {

// One sampling group: an 8-byte entry of type 0.
class ADCGroupDescriptor {
public:
    std::uint32_t type = 0;
    bool enableSampling = false;
    bool enableTransmit = true;
    bool enableLogging = true;
    bool adoptMod = false;
    std::uint8_t samplingChannel = 255;
    std::uint16_t mod = 1;
    // Bits per value.
    std::uint8_t wordSize = 16;
    std::uint16_t reserved = 0;

    ADCGroupDescriptor() = default;
    // Reads the 8 bytes at `bytes`, starting at the type byte.
    explicit ADCGroupDescriptor(const unsigned char* bytes);
    // The text form's defaults differ from the default construction.
    explicit ADCGroupDescriptor(const std::wstring& text);

    static constexpr unsigned kSize = 8;
    // Appends the entry with the group's own type byte.
    void GetBytes(std::vector<unsigned char>& bytes) const;
    std::wstring ToString() const;
    std::wstring ToSimpleString(unsigned short globalFrequency) const;
    static boost::program_options::options_description GetOptionDescription();
};

// One analog input: a 16-byte entry of type 1.
class ADCInputDescriptor {
public:
    std::uint32_t type = 1;
    // The group whose stream carries the input, and its place there.
    std::uint8_t samplingChannel = 0;
    std::uint8_t channelPosition = 0;
    std::uint8_t inputADCIndex = 0;
    // 24 bits travel.
    std::int32_t offset = 0;
    // Signed fixed point with 11 fraction bits, 24 bits, on the wire.
    float scale = 1.0f;
    // 0 single ended, 1 differential, 2 digital; 16 bits travel.
    std::uint32_t mode = 0;
    // 24 bits travel.
    std::uint32_t reserved = 0;
    // Written to the node, never read back.
    bool adoptOffset = false;
    bool adoptScale = false;

    ADCInputDescriptor() = default;
    // Reads the 16 bytes at `bytes`, starting at the type byte.
    explicit ADCInputDescriptor(const unsigned char* bytes);
    explicit ADCInputDescriptor(const std::wstring& text);

    static constexpr unsigned kSize = 16;
    // Appends the entry with the input's own type byte.
    void GetBytes(std::vector<unsigned char>& bytes) const;
    std::wstring ToString() const;
    std::wstring ToSimpleString() const;
    static boost::program_options::options_description GetOptionDescription();
};

class ADC2Config : public GenericConfig {
public:
    std::vector<ADCGroupDescriptor> groups;
    std::vector<ADCInputDescriptor> inputs;

    ADC2Config() = default;
    // Reads a record of which `inputLength` bytes are at `bytes`. Throws
    // std::runtime_error for an unsupported revision, an unknown entry type,
    // or a record or entry that does not fit.
    ADC2Config(const unsigned char* bytes, unsigned inputLength);
    explicit ADC2Config(const std::wstring& text);
    ADC2Config(const ADC2Config&) = default;
    ADC2Config& operator=(const ADC2Config&) = default;
    ~ADC2Config() override = default;

    ConfigType GetConfigType() const override { return CONFIG_ADC2; }
    // All groups, then all inputs. A record of 4096 bytes or more is refused
    // (see GenericConfig::SetTotalLength).
    void GetBytes(std::vector<unsigned char>& bytes) const override;
    // The bytes GetBytes writes, header included; above kMaxTotalLength it refuses.
    std::size_t GetTotalLength() const
    {
        return GetHeaderSize() + groups.size() * ADCGroupDescriptor::kSize + inputs.size() * ADCInputDescriptor::kSize;
    }
    std::wstring ToString() const override;
    text::Bounds TextBounds(std::string& refusal) const override;
    static boost::program_options::options_description GetOptionDescription();

    // The channels the enabled groups add to the sample stream, by sampling
    // channel; a later group replaces an earlier one of the same channel.
    std::map<unsigned, Channel> GetChannelMap() const;
};

}  // namespace tavorin
