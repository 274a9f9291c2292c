// The legacy gyroscope record (ITG3200, ±2000 °/s).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "data/TextFormFwd.h"
#include "data/config/InertialConfig.h"

namespace tavorin {

class GyroConfig : public InertialConfig {
public:
    // Sample rate divider 1-255; stored minus 1 on the wire.
    std::uint8_t rateDivider = 1;
    // Filter index 0-7.
    std::int32_t filter = 0;
    // Sent to the node; the range stays ±2000 °/s either way.
    bool fullscale = true;

    GyroConfig() = default;
    explicit GyroConfig(const unsigned char* bytes);
    explicit GyroConfig(const std::wstring& text);
    ~GyroConfig() override = default;

    static unsigned GetLength() { return 18; }

    void GetBytes(std::vector<unsigned char>& bytes) const override;
    ConfigType GetConfigType() const override { return CONFIG_GYRO; }
    std::wstring ToString() const override;
    text::Bounds TextBounds(std::string& refusal) const override;
    // °/s per raw count.
    double GetRangeFactor() const override;
    int GetMaxRate() const override { return 400; }
    std::wstring ToSimpleString(unsigned short globalFrequency) const;

    static boost::program_options::options_description GetOptionDescription();
};

}  // namespace tavorin
