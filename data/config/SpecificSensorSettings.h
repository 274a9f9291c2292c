// What a generic descriptor's (kind, sensor id) pair means: the physical
// quantity, the preferred sensors of a quantity, the kind that carries it and
// the chip name; and the base of every payload a descriptor carries.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "data/TextFormFwd.h"
#include "data/ValueType.h"
#include "data/config/ConfigType.h"

namespace tavorin {

class Channel;

// A payload of a generic descriptor beyond its common fields (chip settings,
// channel lists, GNSS, IO, power management, ...). Payloads are created as
// their concrete class and shared by the copies of their descriptor.
class SpecificSensorSettings {
public:
    virtual ~SpecificSensorSettings() = default;

    // Appends the payload to the descriptor being written; it may also set
    // bits relative to descriptorOffset, a position its descriptor chooses.
    virtual void GetBytes(std::vector<unsigned char>& bytes, std::uint64_t descriptorOffset) const;
    // The payload's text form; its descriptor quotes it as the value of
    // specificSensorSettings.
    virtual std::wstring ToString() const;
    // Whether the text form would read this back inside its bounds,
    // answered from the fields; Unknown where only the text can tell.
    virtual text::Bounds TextBounds(std::string& /*refusal*/) const { return text::Bounds::Unknown; }

    // The quantity a sensor measures; 0 when its layout is not known. A table
    // look-up: no allocation, no logging.
    static ValueType GetType(ConfigType configType, unsigned sensorID);
    static ValueType GetType(const Channel& channel);
    // The sensors that deliver a quantity, most preferred first.
    static std::vector<unsigned> GetSensorIDs(ValueType valueType);
    // The descriptor kind that carries a quantity; CONFIG_NONE for others.
    static ConfigType GetConfigType(ValueType valueType);
    // Readable chip name; subType matters only for GNSS receivers.
    static std::wstring SensorIdToName(ConfigType configType, unsigned sensorID, unsigned subType);

protected:
    SpecificSensorSettings() = default;
    SpecificSensorSettings(const SpecificSensorSettings&) = default;
    SpecificSensorSettings& operator=(const SpecificSensorSettings&) = default;
};

}  // namespace tavorin
