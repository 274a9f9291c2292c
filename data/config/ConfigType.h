// The kinds of node configuration records; a configuration holds at most one
// record of each kind.
#pragma once

namespace tavorin {

enum ConfigType : unsigned int {
    CONFIG_RADIO = 0,
    CONFIG_GLOBAL_SAMPLING = 1,
    CONFIG_ACCEL = 2,
    CONFIG_COMPASS = 3,
    CONFIG_TRIPLE_AXIS = 4,
    CONFIG_STATUS = 5,
    CONFIG_HEARTBEAT = 6,
    CONFIG_TEMPERATURE = 7,
    CONFIG_CORRELATION = 8,
    CONFIG_LOGGING = 9,
    CONFIG_IMA = 10,
    CONFIG_RTC = 11,
    CONFIG_SINGLE_AXIS = 12,
    CONFIG_GYRO = 13,
    CONFIG_QUAD_AXIS = 14,
    CONFIG_ADC = 15,
    CONFIG_DETECTION = 16,
    CONFIG_ADC2 = 17,
    CONFIG_ACCEL_EXT = 18,
    CONFIG_COMPASS_EXT = 19,
    CONFIG_DUAL_AXIS = 20,
    CONFIG_RASK_BOARD = 21,
    CONFIG_OTHER_AXIS = 22,
    CONFIG_NONE = 255,
};

}  // namespace tavorin
