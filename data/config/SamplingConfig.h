// The sampling part that most fixed-length sensor records begin with, and
// the two records made of it alone.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "data/TextFormFwd.h"
#include "data/config/AbstractConfig.h"

namespace tavorin {

// Four flags and the modulus that divides the node's global sampling
// frequency. Four bytes on the wire, two (no modulus) in the heartbeat and
// temperature records.
class SamplingConfig : public LegacyConfig {
public:
    bool enableSampling = true;
    bool enableTransmit = true;
    bool enableLogging = false;
    bool adoptMod = false;
    // Only the low 16 bits travel on the wire.
    std::uint32_t mod = 1;

    SamplingConfig() = default;
    // Reads the 4-byte form.
    explicit SamplingConfig(const unsigned char* bytes);
    explicit SamplingConfig(const std::wstring& text);

    // Appends 4 bytes, or 2 for the heartbeat and temperature records.
    void GetBytes(std::vector<unsigned char>& bytes) const override;
    // The keys of the sampling part, without a class word.
    std::wstring ToString() const override;
    text::Bounds TextBounds(std::string& refusal) const override;
    std::wstring ToSimpleString(unsigned short globalFrequency) const;

    static boost::program_options::options_description GetOptionDescription();

protected:
    enum class Form { WithModulus, FlagsOnly };
    SamplingConfig(const unsigned char* bytes, Form form);
};

class HeartBeatConfig : public SamplingConfig {
public:
    HeartBeatConfig() = default;
    explicit HeartBeatConfig(const unsigned char* bytes) : SamplingConfig(bytes, Form::FlagsOnly) {}
    explicit HeartBeatConfig(const std::wstring& text) : SamplingConfig(text) {}
    ~HeartBeatConfig() override = default;

    ConfigType GetConfigType() const override { return CONFIG_HEARTBEAT; }
    std::wstring ToString() const override;

    static unsigned GetLength() { return 2; }
    static boost::program_options::options_description GetOptionDescription();
};

class TemperatureConfig : public SamplingConfig {
public:
    TemperatureConfig() = default;
    explicit TemperatureConfig(const unsigned char* bytes) : SamplingConfig(bytes, Form::FlagsOnly) {}
    explicit TemperatureConfig(const std::wstring& text) : SamplingConfig(text) {}
    ~TemperatureConfig() override = default;

    ConfigType GetConfigType() const override { return CONFIG_TEMPERATURE; }
    std::wstring ToString() const override;

    static unsigned GetLength() { return 2; }
    static boost::program_options::options_description GetOptionDescription();
};

}  // namespace tavorin
