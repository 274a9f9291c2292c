// The legacy magnetometer record (HMC5843 or HMC5883L).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "data/TextFormFwd.h"
#include "data/config/InertialConfig.h"

namespace tavorin {

enum CompassType : std::int32_t {
    COMPASS_TYPE_HMC5843 = 0,
    COMPASS_TYPE_HMC5883L = 1,
};

class CompassConfig : public InertialConfig {
public:
    // Output rate index 0-6; its meaning depends on the chip.
    std::int32_t hardwareRate = 6;
    // Gain index 0-7, which sets the range.
    std::int32_t hardwareGain = 1;
    CompassType hardwareType = COMPASS_TYPE_HMC5883L;

    CompassConfig() = default;
    explicit CompassConfig(const unsigned char* bytes);
    explicit CompassConfig(const std::wstring& text);
    ~CompassConfig() override = default;

    static unsigned GetLength() { return kLength; }

    void GetBytes(std::vector<unsigned char>& bytes) const override;
    ConfigType GetConfigType() const override { return CONFIG_COMPASS; }
    std::wstring ToString() const override;
    text::Bounds TextBounds(std::string& refusal) const override;
    // Gauss per raw count; throws "compass hardware gain too high" for a gain
    // above 7 and "unknown compass hardware type" for another chip.
    double GetRangeFactor() const override;
    int GetMaxRate() const override;
    std::wstring ToSimpleString(unsigned short globalFrequency) const;

    static boost::program_options::options_description GetOptionDescription();
};

}  // namespace tavorin
