// Per-chip properties: highest sampling rate, resolution and range factor.
#pragma once

#include <cstdint>

namespace tavorin {

// Chips of three-axis descriptors (record kind 4).
enum TripleSensorID : std::uint8_t {
    ACCEL_MPU9250 = 0,
    GYRO_MPU9250 = 1,
    COMPASS_AK8963 = 2,
    ACCELHG_H3LIS331DL = 3,
    ACCEL_ICM42605 = 5,
    GYRO_ICM42605 = 6,
    COMPASS_LIS3MDL = 7,
    ACCEL_LSM6DSR = 8,
    GYRO_LSM6DSR = 9,
    ACCEL_LSM6DSV320X = 10,
    GYRO_LSM6DSV320X = 11,
    ACCELHG_LSM6DSV320X = 12,
    ACCEL_ICM45686 = 13,
    GYRO_ICM45686 = 14,
};

// Chips of single-value descriptors (record kind 12).
enum SingleSensorID : std::uint8_t {
    BAROMETER_LPS25H = 0,
    TEMP_MPU9250 = 1,
    BAROMETER_LPS27HH = 3,
    TEMP_ICM42605 = 4,
    TEMP_LSM6DSR = 5,
    TEMP_LSM6DSV320X = 6,
    TEMP_ICM45686 = 7,
};

// Sub-types of the other-axis sensors (record kind 22).
enum OtherSensorSubType : std::uint8_t {
    GPS_ORG1410 = 0,
    GPS_ORG1510 = 1,
    GPS_UBLOX_CAMM8Q = 2,
};
constexpr std::uint8_t OTHER_VL53L8CX = 10;

// A three-axis motion chip at the full scale chosen for a requested value:
// the smallest supported one not below it, or the largest.
struct TripleSensorInfo {
    std::uint32_t maxRate = 0;
    std::uint32_t resolution = 16;
    // Physical units per count of a 16-bit reading: m/s², °/s or gauss.
    double rangeFactor = 1.0;
    // The chosen full scale; a request of 0 stays 0 with the smallest
    // scale's factor.
    std::uint16_t sensitivity = 0;

    TripleSensorInfo(std::uint8_t sensorID, std::uint16_t sensitivity);
};

// An other-axis sensor (GNSS, time of flight) by sensor id and sub-type.
struct OtherSensorInfo {
    std::uint32_t maxRate = 0;
    std::uint32_t resolution = 16;
    double rangeFactor = 1.0;

    OtherSensorInfo(std::uint8_t sensorID, std::uint8_t subType);
};

// A single-value sensor (record kind 12) by sensor id: barometers,
// temperature sensors, data-acquisition and analog channels.
struct SingleSensorInfo {
    // Hz; 0 when not limited.
    std::uint32_t maxRate = 0;
    // Bits of a raw value; also the width of the offset and scale fields.
    std::uint32_t resolution = 16;
    // Physical units per raw count.
    double rangeFactor = 1.0;

    explicit SingleSensorInfo(std::uint8_t sensorID);
};

}  // namespace tavorin
