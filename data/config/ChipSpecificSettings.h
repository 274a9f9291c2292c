// Per-chip settings of the motion, pressure and temperature sensors: an
// operating mode and its parameters, carried by triple- and single-axis
// descriptors.
//
// Their byte form has two places: five chip bits C inside the carrying
// descriptor's sampling block (C0 = bit 7 of block byte 3, C1-C4 = bits 0-3
// of block byte 4) and a trailing payload behind the descriptor's own fields.
// The byte constructors take (descriptor's first byte, position of the
// trailing payload, descriptor length, position of the block's byte 2) and
// read only within the length; GetBytes takes the position of the block's
// byte 2 in the vector being written.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "data/TextFormFwd.h"
#include "data/config/SpecificSensorSettings.h"

namespace tavorin {

class AccelSpecificSettings : public SpecificSensorSettings {
public:
    // 0 normal, 1 low power, 2 self-test, 3 wake-on-motion; 3 bits.
    int aSensorMode = 0;
    // Self-test results, carried in mode 2.
    std::uint16_t aSelfTestX = 0;
    std::uint16_t aSelfTestY = 0;
    std::uint16_t aSelfTestZ = 0;
    // Carried in mode 3.
    int aWomMode = 0;
    std::uint16_t aWomThreshold = 0;

    AccelSpecificSettings() = default;
    AccelSpecificSettings(const unsigned char* data, unsigned offset, unsigned length, unsigned flagOffset);
    explicit AccelSpecificSettings(const std::wstring& text);

    void GetBytes(std::vector<unsigned char>& bytes, std::uint64_t descriptorOffset) const override;
    std::wstring ToString() const override;
    text::Bounds TextBounds(std::string& refusal) const override;
    static boost::program_options::options_description GetOptionDescription();
};

class GyroSpecificSettings : public SpecificSensorSettings {
public:
    // 0 normal, 2 self-test, 4 temperature compensation debug; 3 bits.
    int gSensorMode = 0;
    bool gTempCompensation = true;
    // Self-test results, carried in mode 2.
    std::uint16_t gSelfTestX = 0;
    std::uint16_t gSelfTestY = 0;
    std::uint16_t gSelfTestZ = 0;

    GyroSpecificSettings() = default;
    GyroSpecificSettings(const unsigned char* data, unsigned offset, unsigned length, unsigned flagOffset);
    explicit GyroSpecificSettings(const std::wstring& text);

    void GetBytes(std::vector<unsigned char>& bytes, std::uint64_t descriptorOffset) const override;
    std::wstring ToString() const override;
    text::Bounds TextBounds(std::string& refusal) const override;
    static boost::program_options::options_description GetOptionDescription();
};

class CompassSpecificSettings : public SpecificSensorSettings {
public:
    // 0 normal, 2 self-test; 3 bits.
    int cSensorMode = 0;

    CompassSpecificSettings() = default;
    CompassSpecificSettings(const unsigned char* data, unsigned offset, unsigned length, unsigned flagOffset);
    explicit CompassSpecificSettings(const std::wstring& text);

    void GetBytes(std::vector<unsigned char>& bytes, std::uint64_t descriptorOffset) const override;
    std::wstring ToString() const override;
    text::Bounds TextBounds(std::string& refusal) const override;
    static boost::program_options::options_description GetOptionDescription();
};

class AccelHighGSpecificSettings : public SpecificSensorSettings {
public:
    // 0 normal, 1 low power, 3 wake-on-motion; 2 bits.
    int ahgSensorMode = 0;
    // High-pass cut-off code; 2 bits.
    int ahgHPF = 0;
    bool ahgEnableHPF = false;
    bool ahgRestoreCalibration = false;
    // The rest is carried in mode 3.
    int ahgWomMode = 0;
    // Compare selects, 3 bits each.
    int ahgCompareX = 0;
    int ahgCompareY = 0;
    int ahgCompareZ = 0;
    bool ahgChannelAEnable = false;
    bool ahgChannelBEnable = false;
    int ahgChannelAMode = 0;
    int ahgChannelBMode = 0;
    std::uint8_t ahgChannelAThreshold = 0;
    std::uint8_t ahgChannelBThreshold = 0;
    std::uint8_t ahgChannelADuration = 0;
    std::uint8_t ahgChannelBDuration = 0;

    AccelHighGSpecificSettings() = default;
    AccelHighGSpecificSettings(const unsigned char* data, unsigned offset, unsigned length, unsigned flagOffset);
    explicit AccelHighGSpecificSettings(const std::wstring& text);

    void GetBytes(std::vector<unsigned char>& bytes, std::uint64_t descriptorOffset) const override;
    std::wstring ToString() const override;
    text::Bounds TextBounds(std::string& refusal) const override;
    static boost::program_options::options_description GetOptionDescription();
};

class BarometerSpecificSettings : public SpecificSensorSettings {
public:
    // 0 normal, 1 low power, 3 wake-on-motion, 4 auto-zero; 3 bits.
    int bSensorMode = 0;
    // 0 absolute, 1 difference.
    int bDiffMode = 0;
    // Carried in mode 3.
    int bWomMode = 0;
    std::uint16_t bWomThreshold = 0;
    // Shares its bit with the lowest bit of the block's word-size field.
    bool bInterpolation = true;

    BarometerSpecificSettings() = default;
    BarometerSpecificSettings(const unsigned char* data, unsigned offset, unsigned length, unsigned flagOffset);
    explicit BarometerSpecificSettings(const std::wstring& text);

    void GetBytes(std::vector<unsigned char>& bytes, std::uint64_t descriptorOffset) const override;
    std::wstring ToString() const override;
    text::Bounds TextBounds(std::string& refusal) const override;
    static boost::program_options::options_description GetOptionDescription();
};

// The temperature sensors have no settings: nothing is read or written.
class TemperatureMPUSpecificSettings : public SpecificSensorSettings {
public:
    TemperatureMPUSpecificSettings() = default;
    TemperatureMPUSpecificSettings(const unsigned char* /*data*/, unsigned /*offset*/, unsigned /*length*/,
                                   unsigned /*flagOffset*/)
    {
    }
    explicit TemperatureMPUSpecificSettings(const std::wstring& /*text*/) {}

    std::wstring ToString() const override;
    text::Bounds TextBounds(std::string& refusal) const override;
    static boost::program_options::options_description GetOptionDescription();
};

}  // namespace tavorin
