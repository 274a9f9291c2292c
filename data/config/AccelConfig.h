// The legacy accelerometer record and its extended form, which places the
// accelerometer's samples in a numbered sampling channel.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "data/TextFormFwd.h"
#include "data/config/ConfigChannel.h"
#include "data/config/InertialConfig.h"

namespace tavorin {

enum AccelType : std::int32_t {
    ACCEL_TYPE_LIS3LV02 = 0,
    ACCEL_TYPE_LIS3DH = 1,
};

class AccelConfig : public InertialConfig {
public:
    // Type 0 output rate index: 40, 160, 640, 2560 Hz.
    std::int32_t hardwareRate0 = 2;
    // Type 1 rate index 0-19.
    std::int32_t hardwareRate1 = 19;
    // Type 0 range: true ±6 g, false ±2 g.
    bool hardwareScale0 = true;
    // Type 1 range index: ±2, ±4, ±8, ±16 g.
    std::int32_t hardwareScale1 = 0;
    AccelType hardwareType = ACCEL_TYPE_LIS3LV02;

    AccelConfig() = default;
    explicit AccelConfig(const unsigned char* bytes);
    explicit AccelConfig(const std::wstring& text);
    ~AccelConfig() override = default;

    static unsigned GetLength() { return kLength; }

    void GetBytes(std::vector<unsigned char>& bytes) const override;
    ConfigType GetConfigType() const override { return CONFIG_ACCEL; }
    std::wstring ToString() const override;
    text::Bounds TextBounds(std::string& refusal) const override;
    // m/s² per raw count.
    double GetRangeFactor() const override;
    int GetMaxRate() const override;
    std::wstring ToSimpleString(unsigned short globalFrequency) const;

    static boost::program_options::options_description GetOptionDescription();

protected:
    // The accelerometer's keys and the offset/scale part, without a class word.
    std::wstring Items() const;
};

class AccelConfigExt : public AccelConfig {
public:
    // 0 = the first sensor of this type.
    std::uint8_t instance = 0;
    // 0xFF = the legacy accelerometer channel.
    std::uint8_t samplingChannel = 0xFF;
    // Bits per value in the channel, 1-32 on the wire.
    std::uint8_t wordSize = 16;
    // 0-7 on the wire; not part of the text form's output.
    std::uint8_t revision = 0;
    // Bit n set: axis n (X, Y, Z) has a place in the channel.
    std::uint8_t channelPositionMask = 7;

    AccelConfigExt() { hardwareType = ACCEL_TYPE_LIS3DH; }
    explicit AccelConfigExt(const unsigned char* bytes);
    explicit AccelConfigExt(const std::wstring& text);
    ~AccelConfigExt() override = default;

    static unsigned GetLength() { return 22; }

    void GetBytes(std::vector<unsigned char>& bytes) const override;
    ConfigType GetConfigType() const override { return CONFIG_ACCEL_EXT; }
    std::wstring ToString() const override;
    text::Bounds TextBounds(std::string& refusal) const override;
    // The sampling channel's number and layout.
    std::pair<unsigned int, Channel> GetChannel() const;

    static boost::program_options::options_description GetOptionDescription();
};

}  // namespace tavorin
