// What a node reports its single-value sensors can do (record kind 12,
// descriptor type 1). Only the data-acquisition channels (sensor 2) report
// capabilities: their list of capability entries, VyraDAQCapabilities.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "data/TextFormFwd.h"
#include "data/config/AxisConfig.h"
#include "data/config/SpecificSensorSettings.h"

namespace tavorin {

// Header, the instance mask, then for sensor 2 the capability list and for
// any other sensor bytes kept as they are. A descriptor of this class is
// always a capability.
class SingleAxisCapability : public AxisConfig {
public:
    // The sensor instances the capabilities apply to.
    std::uint8_t instanceMask = 0;
    // For sensor 2 the capability list; empty otherwise.
    std::shared_ptr<SpecificSensorSettings> specificSensorSettings;

    SingleAxisCapability(std::uint8_t sensorID, std::uint8_t headerRevision, std::uint8_t sensorRevision);
    // Reads one descriptor of `length` bytes; throws std::runtime_error for
    // a header that cannot be read.
    SingleAxisCapability(const unsigned char* data, unsigned length);
    explicit SingleAxisCapability(const std::wstring& text);
    SingleAxisCapability(const SingleAxisCapability&) = default;
    SingleAxisCapability& operator=(const SingleAxisCapability&) = default;
    ~SingleAxisCapability() override = default;

    std::uint8_t GetInstanceMask() const override { return instanceMask; }
    // Appends the descriptor, or nothing when its length does not fit its
    // header (std::runtime_error).
    void GetBytes(std::vector<unsigned char>& bytes) const override;
    std::wstring ToString() const override;
    // The capability list's readable form; always empty.
    std::wstring ToSimpleString(unsigned short globalRate) const override;
    static boost::program_options::options_description GetOptionDescription();
};

}  // namespace tavorin
