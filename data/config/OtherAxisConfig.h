// The descriptors of a node's functions that are not motion sensors
// (record kind 22), told apart by sensor id: 0 power management, 1 IO
// ports, 2 GNSS receiver, 3 wake-up scheduler, 10 time-of-flight sensor.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "data/TextFormFwd.h"
#include "data/config/AxisConfig.h"
#include "data/config/SpecificSensorSettings.h"

namespace tavorin {

// The header and a payload of the class that belongs to the sensor id,
// which reads and writes everything behind the header. Without a payload
// (another sensor id, or a payload text that failed) the bytes behind the
// header travel unparsed.
class OtherAxisConfig : public AxisConfig {
public:
    // Shared by the descriptor's copies.
    std::shared_ptr<SpecificSensorSettings> specificSensorSettings;

    OtherAxisConfig(std::uint8_t sensorID, std::uint8_t headerRevision, std::uint8_t sensorRevision);
    // Reads one descriptor of `length` bytes; throws std::runtime_error when
    // its header or its payload cannot be read.
    OtherAxisConfig(const unsigned char* data, unsigned length);
    // A payload text that cannot be read is logged; the descriptor then has
    // no payload.
    explicit OtherAxisConfig(const std::wstring& text);
    OtherAxisConfig(const OtherAxisConfig&) = default;
    OtherAxisConfig& operator=(const OtherAxisConfig&) = default;
    ~OtherAxisConfig() override = default;

    // The payload's sampling block's instance mask for the GNSS and
    // time-of-flight sensors, else 0. Throws std::bad_cast for a payload of
    // a class that does not belong to the sensor id.
    std::uint8_t GetInstanceMask() const override;
    // A payload whose bytes the header cannot count is refused: nothing is
    // appended and std::runtime_error is thrown.
    void GetBytes(std::vector<unsigned char>& bytes) const override;
    std::wstring ToString() const override;
    // The payload's readable form; empty without one. Throws std::bad_cast
    // for a payload of a class that does not belong to the sensor id.
    std::wstring ToSimpleString(unsigned short frequency) const override;
    static boost::program_options::options_description GetOptionDescription();
};

// What a node reports it can do: power management (sensor 0) and IO ports
// (sensor 1); the same frame as OtherAxisConfig.
class OtherAxisCapability : public AxisConfig {
public:
    std::shared_ptr<SpecificSensorSettings> specificSensorSettings;

    OtherAxisCapability(std::uint8_t sensorID, std::uint8_t headerRevision, std::uint8_t sensorRevision);
    OtherAxisCapability(const unsigned char* data, unsigned length);
    explicit OtherAxisCapability(const std::wstring& text);
    OtherAxisCapability(const OtherAxisCapability&) = default;
    OtherAxisCapability& operator=(const OtherAxisCapability&) = default;
    ~OtherAxisCapability() override = default;

    // Always 0.
    std::uint8_t GetInstanceMask() const override { return 0; }
    void GetBytes(std::vector<unsigned char>& bytes) const override;
    std::wstring ToString() const override;
    std::wstring ToSimpleString(unsigned short frequency) const override;
    static boost::program_options::options_description GetOptionDescription();
};

}  // namespace tavorin
