// A generic sensor record: the generic header followed by a chain of sensor
// descriptors, one per sensor, of one record kind (4 triple axis, 12 single
// axis, 14 quad axis, 20 dual axis, 22 other axis).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "data/TextFormFwd.h"
#include "data/config/AxisConfig.h"
#include "data/config/GenericConfig.h"

namespace tavorin {

class GenericSensorConfig : public GenericConfig {
public:
    // The record kind the chain was built for.
    ConfigType configType;
    // The descriptors in wire order. Copies of the record share them.
    std::vector<std::shared_ptr<AxisConfig>> descriptors;

    explicit GenericSensorConfig(ConfigType configType);
    // Reads a record of which `inputLength` bytes are at `bytes`. A descriptor
    // that cannot be read is logged and left out; reading stops at a length
    // that does not fit. Throws std::runtime_error for an unsupported record
    // revision or fewer than 2 bytes.
    GenericSensorConfig(const unsigned char* bytes, ConfigType configType, unsigned inputLength);
    GenericSensorConfig(const std::wstring& text, ConfigType configType);
    GenericSensorConfig(const GenericSensorConfig&) = default;
    GenericSensorConfig& operator=(const GenericSensorConfig&) = default;
    ~GenericSensorConfig() override = default;

    ConfigType GetConfigType() const override { return configType; }
    // Appends the record; one of 4096 bytes or more is refused (see
    // GenericConfig::SetTotalLength), and so is a descriptor its header
    // cannot describe: then nothing is appended.
    void GetBytes(std::vector<unsigned char>& bytes) const override;
    std::wstring ToString() const override;
    text::Bounds TextBounds(std::string& refusal) const override;
    // The descriptors' readable forms, one after the other.
    std::wstring ToSimpleString(std::uint16_t frequency) const;

    static boost::program_options::options_description GetOptionDescription(ConfigType configType);
};

}  // namespace tavorin
