// The quantity of a plotted or selected value.
#pragma once

#include <cstdint>

namespace tavorin {

// The GUI shows each as the word in the comment.
enum ValueType : std::uint32_t {
    VALUE_DISABLED = 0,              // "Disabled"
    VALUE_ACCELERATION = 1,          // "Acceleration"
    VALUE_COMPASS = 2,               // "Compass"
    VALUE_GYROSCOPE = 3,             // "Gyroscope"
    VALUE_TEMPERATURE = 4,           // "Temperature"
    VALUE_ACCELERATION_HIGH_G = 5,   // "AccelerationHighG"
    VALUE_PRESSURE = 6,              // "Pressure"
    VALUE_IMA = 7,                   // "IMA"
    VALUE_ADC = 8,                   // "ADC"
    VALUE_QUATERNION = 9,            // "Quaternion"
    VALUE_STATUS = 10,               // "Status": status readings, RSSI and lost samples
    VALUE_GPS = 11,                  // "GPS"
    VALUE_CUSTOM = 12,               // "Custom"
    // 13 is not used.
    VALUE_PDR = 14,                  // "PDR": dead-reckoning steps, never taken from samples
};

}  // namespace tavorin
