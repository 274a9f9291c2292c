/*
 * Fills in a sensor chip's properties from constant tables while the object is constructed.
 * Three-axis sensors index a table of chips by sensor id, then search that chip's ascending list
 * of full scales; single-value sensors index one table directly; the remaining sensors are chosen
 * by branches on id and sub-type. An unrecognised id or sub-type is logged rather than thrown, and
 * the limits and factors then keep their declared defaults. In both id-indexed tables the position
 * of a row is its id, so a row may not be moved or removed.
 */
#include "data/SensorInfo.h"

#include <cstddef>

#include "dll/DebugLog.h"

namespace tavorin {
namespace {

struct FullScale {
    // Compared with the requested value, so it is a whole number even where the nominal scale is
    // not.
    std::uint16_t value;
    double rangeFactor;
};

// Accelerometer factors are full scale × 9.80665 / 32768; gyroscope factors
// full scale / 32768, where 15, 31 and 62 stand for 15.625, 31.25 and 62.5.
constexpr FullScale kAccel16g[] = {
    {2, 0.0005985504150390625}, {4, 0.001197100830078125}, {8, 0.00239420166015625}, {16, 0.0047884033203125}};
constexpr FullScale kAccel32g[] = {{2, 0.0005985504150390625},
                                   {4, 0.001197100830078125},
                                   {8, 0.00239420166015625},
                                   {16, 0.0047884033203125},
                                   {32, 0.009576806640625}};
constexpr FullScale kGyroMpu[] = {
    {250, 0.00762939453125}, {500, 0.0152587890625}, {1000, 0.030517578125}, {2000, 0.06103515625}};
// 49 stands for 49.12, since 49.12 / 32768 = 0.0014990234375. With a single entry, any request
// ends up on this factor.
constexpr FullScale kCompassAk[] = {{49, 0.0014990234375}};
constexpr FullScale kAccelHighG[] = {
    {100, 0.029927520751953124}, {200, 0.05985504150390625}, {400, 0.1197100830078125}};
constexpr FullScale kGyroIcm42605[] = {{15, 0.000476837158203125}, {31, 0.00095367431640625},
                                       {62, 0.0019073486328125},   {125, 0.003814697265625},
                                       {250, 0.00762939453125},    {500, 0.0152587890625},
                                       {1000, 0.030517578125},     {2000, 0.06103515625}};
// Each factor is the reciprocal of a whole number of counts per gauss: 1/6842, 1/3421, 1/2281 and
// 1/1711.
constexpr FullScale kCompassLis[] = {{4, 0.00014615609470914936},
                                     {8, 0.00029231218941829873},
                                     {12, 0.00043840420868040335},
                                     {16, 0.0005844535359438924}};
// These factors are full scale × 0.000035, not full scale / 32768: 250 gives 0.00875, where the
// division would give about 0.00763. The next table follows the same rule.
constexpr FullScale kGyroLsm6dsr[] = {{125, 0.004375}, {250, 0.00875}, {500, 0.0175},
                                      {1000, 0.035},   {2000, 0.07},   {4000, 0.14}};
constexpr FullScale kGyroLsm6dsv[] = {{250, 0.00875}, {500, 0.0175}, {1000, 0.035}, {2000, 0.07}, {4000, 0.14}};
// The entry for 320 lies slightly above the accelerometer formula, which would give about 0.09577,
// so it cannot be regenerated from the others.
constexpr FullScale kAccelHighGLsm6dsv[] = {{32, 0.009576806640625},
                                            {64, 0.01915361328125},
                                            {128, 0.0383072265625},
                                            {256, 0.076614453125},
                                            {320, 0.09599692809830086}};
constexpr FullScale kGyroIcm45686[] = {{15, 0.000476837158203125}, {31, 0.00095367431640625},
                                       {62, 0.0019073486328125},   {125, 0.003814697265625},
                                       {250, 0.00762939453125},    {500, 0.0152587890625},
                                       {1000, 0.030517578125},     {2000, 0.06103515625},
                                       {4000, 0.1220703125}};

// Full scales in ascending order.
struct ChipScales {
    std::uint32_t maxRate;
    // Half-open range into one of the arrays above; a null begin marks an id without a chip.
    const FullScale* begin;
    const FullScale* end;
};

// N is deduced from the array, so end follows by itself when a scale is added to a table.
template <std::size_t N>
constexpr ChipScales chip(std::uint32_t maxRate, const FullScale (&scales)[N])
{
    return {maxRate, scales, scales + N};
}

// Indexed by sensor id; id 4 is no chip.
constexpr ChipScales kTripleChips[] = {
    chip(8000, kAccel16g),          // 0 ACCEL_MPU9250
    chip(8000, kGyroMpu),           // 1 GYRO_MPU9250
    chip(100, kCompassAk),          // 2 COMPASS_AK8963
    chip(1000, kAccelHighG),        // 3 ACCELHG_H3LIS331DL
    {0, nullptr, nullptr},          // 4
    chip(8000, kAccel16g),          // 5 ACCEL_ICM42605
    chip(8000, kGyroIcm42605),      // 6 GYRO_ICM42605
    chip(100, kCompassLis),         // 7 COMPASS_LIS3MDL
    chip(8000, kAccel16g),          // 8 ACCEL_LSM6DSR
    chip(8000, kGyroLsm6dsr),       // 9 GYRO_LSM6DSR
    chip(8000, kAccel16g),          // 10 ACCEL_LSM6DSV320X
    chip(8000, kGyroLsm6dsv),       // 11 GYRO_LSM6DSV320X
    chip(8000, kAccelHighGLsm6dsv), // 12 ACCELHG_LSM6DSV320X
    chip(8000, kAccel32g),          // 13 ACCEL_ICM45686
    chip(8000, kGyroIcm45686),      // 14 GYRO_ICM45686
};
constexpr std::size_t kTripleChipCount = sizeof kTripleChips / sizeof kTripleChips[0];

}  // namespace

// sensitivity starts as the request, so an unknown id leaves the requested value in place next to
// maxRate 0 and factor 1.0.
TripleSensorInfo::TripleSensorInfo(std::uint8_t sensorID, std::uint16_t requested) : sensitivity(requested)
{
    // The bound is tested first because the null test already reads the table row.
    if (sensorID >= kTripleChipCount || kTripleChips[sensorID].begin == nullptr) {
        TAVORIN_LOG(1, L"unknown sensorID= " << unsigned{sensorID});
        return;
    }
    const ChipScales& chipScales = kTripleChips[sensorID];
    maxRate = chipScales.maxRate;
    // Without this branch a request of 0 would match the smallest scale in the loop and
    // sensitivity would change from 0 to that scale.
    if (requested == 0) {
        rangeFactor = chipScales.begin->rangeFactor;
        return;
    }
    // Starts at the largest scale, which remains the choice when the request exceeds every entry.
    // With kAccel16g a request of 5 selects 8, and 20 selects 16.
    const FullScale* chosen = chipScales.end - 1;
    for (const FullScale* scale = chipScales.begin; scale != chipScales.end; ++scale) {
        // Stopping at the first match gives the smallest sufficient scale only because the arrays
        // ascend.
        if (scale->value >= requested) {
            chosen = scale;
            break;
        }
    }
    sensitivity = chosen->value;
    rangeFactor = chosen->rangeFactor;
}

OtherSensorInfo::OtherSensorInfo(std::uint8_t sensorID, std::uint8_t subType)
{
    constexpr std::uint8_t kGnss = 2;
    if (sensorID == kGnss) {
        switch (subType) {
        case GPS_ORG1410:
            maxRate = 5;
            break;
        case GPS_ORG1510:
        case GPS_UBLOX_CAMM8Q:
            maxRate = 10;
            break;
        // maxRate stays 0 for a sub-type not listed above.
        default:
            TAVORIN_LOG(1, L"unknown subType= " << unsigned{subType});
            break;
        }
    } else if (sensorID == OTHER_VL53L8CX) {
        // The sub-type plays no part for this sensor.
        maxRate = 1000;
    } else {
        TAVORIN_LOG(1, L"unknown sensorID= " << unsigned{sensorID});
    }
}

SingleSensorInfo::SingleSensorInfo(std::uint8_t sensorID)
{
    struct Sensor {
        std::uint32_t maxRate;
        std::uint32_t resolution;
        double rangeFactor;
    };
    // Pressure counts are 1/4096 hPa and temperature counts 1/100 °C; the
    // data-acquisition factor is the converter's volts per count, and
    // sensor 9 reads 3.3 V in 16 bits.
    constexpr Sensor kTemperature{2000, 16, 0.01};
    // Indexed by sensor id. A raw pressure of 4145152 × 1/4096 is 1012 hPa, and a raw temperature
    // of 2350 × 0.01 is 23.5 °C.
    constexpr Sensor kSensors[] = {
        {25, 24, 0x1p-12},               // 0 BAROMETER_LPS25H
        kTemperature,                    // 1 TEMP_MPU9250
        {0, 24, 0x1.580000ce6666ep-19},  // 2 data-acquisition channel
        {100, 24, 0x1p-12},              // 3 BAROMETER_LPS27HH
        kTemperature,                    // 4 TEMP_ICM42605
        kTemperature,                    // 5 TEMP_LSM6DSR
        kTemperature,                    // 6 TEMP_LSM6DSV320X
        kTemperature,                    // 7 TEMP_ICM45686
        {0, 16, 1.0},                    // 8 no sensor
        {0, 16, 3.3 / 65536},            // 9 analog input
        {0, 16, 1.0},                    // 10
    };
    constexpr std::uint8_t kNoSensor = 8;
    // Row 8 exists only to keep rows 9 and 10 at their index, so its id has to be refused
    // explicitly; the size test alone would let it through.
    if (sensorID == kNoSensor || sensorID >= sizeof kSensors / sizeof kSensors[0]) {
        TAVORIN_LOG(1, L"unknown sensorID= " << unsigned{sensorID});
        return;
    }
    maxRate = kSensors[sensorID].maxRate;
    resolution = kSensors[sensorID].resolution;
    rangeFactor = kSensors[sensorID].rangeFactor;
}

}  // namespace tavorin
