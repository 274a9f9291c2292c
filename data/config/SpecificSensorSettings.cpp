/*
 * Maps sensor ids to the quantity they measure and to a display name, and quantities back to ids
 * and a record kind. An id means something only together with its ConfigType: id 1 is a gyroscope
 * among the triple-axis sensors and a temperature sensor among the single-axis ones. The lookups
 * are static and work on constant tables; unknown ids yield VALUE_DISABLED or a numbered name
 * instead of an error. The virtual methods here are empty defaults for the settings classes that
 * derive from this one.
 */
#include "data/config/SpecificSensorSettings.h"

#include <cstdio>
#include <iterator>

#include "data/config/ConfigChannel.h"

namespace tavorin {
namespace {

// Quantities by sensor id; ids beyond a table know no quantity.
constexpr ValueType kTripleAxisTypes[] = {
    VALUE_ACCELERATION, VALUE_GYROSCOPE, VALUE_COMPASS, VALUE_ACCELERATION_HIGH_G, VALUE_DISABLED,
    VALUE_ACCELERATION, VALUE_GYROSCOPE, VALUE_COMPASS, VALUE_ACCELERATION, VALUE_GYROSCOPE,
    VALUE_ACCELERATION, VALUE_GYROSCOPE, VALUE_ACCELERATION_HIGH_G, VALUE_ACCELERATION, VALUE_GYROSCOPE,
};
// The position is the sensor id, so entries must not be moved. A new sensor needs its place here,
// in kSingleAxisNames and, for a quantity listed there, in GetSensorIDs().
constexpr ValueType kSingleAxisTypes[] = {
    VALUE_PRESSURE, VALUE_TEMPERATURE, VALUE_ADC, VALUE_PRESSURE,
    VALUE_TEMPERATURE, VALUE_TEMPERATURE, VALUE_TEMPERATURE, VALUE_TEMPERATURE,
};
constexpr ValueType kQuadAxisTypes[] = {VALUE_QUATERNION, VALUE_QUATERNION};
constexpr ValueType kOtherAxisTypes[] = {VALUE_DISABLED, VALUE_DISABLED, VALUE_GPS};

// N is deduced from the table, so the bounds check follows when a table grows.
template <std::size_t N>
ValueType lookUp(const ValueType (&table)[N], unsigned sensorID)
{
    return sensorID < N ? table[sensorID] : VALUE_DISABLED;
}

constexpr const wchar_t* kTripleAxisNames[] = {
    L"ACCEL_MPU9250",  L"GYRO_MPU9250",      L"COMPASS_AK8963",    L"ACCELHG_H3LIS331DL",  nullptr,
    L"ACCEL_ICM42605", L"GYRO_ICM42605",     L"COMPASS_LIS3MDL",   L"ACCEL_LSM6DSR",       L"GYRO_LSM6DSR",
    L"ACCEL_LSM6DSV320X", L"GYRO_LSM6DSV320X", L"ACCELHG_LSM6DSV320X", L"ACCEL_ICM45686", L"GYRO_ICM45686",
};
constexpr const wchar_t* kSingleAxisNames[] = {
    L"BAROMETER_LPS25H", L"TEMP_MPU9250",  L"",           L"BAROMETER_LPS27HH",
    L"TEMP_ICM42605",    L"TEMP_LSM6DSR", L"TEMP_LSM6DSV320X", L"TEMP_ICM45686",
};
constexpr const wchar_t* kGpsNames[] = {L"GPS_ORG1410", L"GPS_ORG1510", L"GPS_UBLOX_CAMM8Q"};
constexpr unsigned kGpsSensor = 2;
constexpr unsigned kTimeOfFlightSensor = 10;

// A listed name, or none (nullptr or empty) for an unlisted id.
template <std::size_t N>
const wchar_t* listedName(const wchar_t* const (&table)[N], unsigned id)
{
    // The order of the tests matters: the bounds check guards the table access, and the null check
    // guards the look at the first character.
    return id < N && table[id] != nullptr && table[id][0] != L'\0' ? table[id] : nullptr;
}

std::wstring numbered(const wchar_t* base, unsigned number)
{
    // Room enough for the longest 32-bit number: underscore, ten digits and the terminator take 12
    // characters.
    wchar_t text[24];
    std::swprintf(text, std::size(text), L"_%u", number);
    return base + std::wstring(text);
}

}  // namespace

// Settings that do not override this add no bytes to the descriptor.
void SpecificSensorSettings::GetBytes(std::vector<unsigned char>& /*bytes*/, std::uint64_t /*descriptorOffset*/) const
{
}

std::wstring SpecificSensorSettings::ToString() const { return {}; }

ValueType SpecificSensorSettings::GetType(ConfigType configType, unsigned sensorID)
{
    switch (configType) {
    case CONFIG_TRIPLE_AXIS:
        return lookUp(kTripleAxisTypes, sensorID);
    case CONFIG_SINGLE_AXIS:
        return lookUp(kSingleAxisTypes, sensorID);
    case CONFIG_QUAD_AXIS:
        return lookUp(kQuadAxisTypes, sensorID);
    case CONFIG_OTHER_AXIS:
        return lookUp(kOtherAxisTypes, sensorID);
    default:
        return VALUE_DISABLED;
    }
}

ValueType SpecificSensorSettings::GetType(const Channel& channel)
{
    return GetType(channel.configType, channel.sensorID);
}

// The reverse of the type tables, kept by hand: a sensor added to a table is not found here until
// its id is added too. The lists are not sorted by id, so their order is part of the result. The
// ids belong to the record kind that GetConfigType() gives for the same quantity.
std::vector<unsigned> SpecificSensorSettings::GetSensorIDs(ValueType valueType)
{
    switch (valueType) {
    case VALUE_ACCELERATION:
        return {13, 10, 5, 8, 0};
    case VALUE_COMPASS:
        return {7, 2};
    case VALUE_GYROSCOPE:
        return {14, 11, 6, 9, 1};
    case VALUE_TEMPERATURE:
        return {6, 7, 4, 5, 1};
    case VALUE_ACCELERATION_HIGH_G:
        return {12, 3};
    case VALUE_PRESSURE:
        return {3, 0};
    default:
        return {};
    }
}

ConfigType SpecificSensorSettings::GetConfigType(ValueType valueType)
{
    switch (valueType) {
    case VALUE_ACCELERATION:
    case VALUE_COMPASS:
    case VALUE_GYROSCOPE:
    case VALUE_ACCELERATION_HIGH_G:
        return CONFIG_TRIPLE_AXIS;
    case VALUE_TEMPERATURE:
    case VALUE_PRESSURE:
        return CONFIG_SINGLE_AXIS;
    // Also reached by quantities the tables do know, such as VALUE_ADC, VALUE_QUATERNION and
    // VALUE_GPS; GetSensorIDs() returns an empty list for the same ones.
    default:
        return CONFIG_NONE;
    }
}

// `subType` counts only for the GPS sensor, where it selects the receiver: 1 gives GPS_ORG1510,
// while 3 is beyond the table and gives OTHER_GPS_3. Single-axis sensor 2 has an empty table entry
// and so becomes CONFIG_SINGLE_AXIS_2.
std::wstring SpecificSensorSettings::SensorIdToName(ConfigType configType, unsigned sensorID, unsigned subType)
{
    switch (configType) {
    case CONFIG_TRIPLE_AXIS:
        if (const wchar_t* name = listedName(kTripleAxisNames, sensorID)) {
            return name;
        }
        return numbered(L"CONFIG_TRIPLE_AXIS", sensorID);
    case CONFIG_SINGLE_AXIS:
        if (const wchar_t* name = listedName(kSingleAxisNames, sensorID)) {
            return name;
        }
        return numbered(L"CONFIG_SINGLE_AXIS", sensorID);
    case CONFIG_QUAD_AXIS:
        return numbered(L"CONFIG_QUAD_AXIS", sensorID);
    case CONFIG_DUAL_AXIS:
        return numbered(L"CONFIG_DUAL_AXIS", sensorID);
    case CONFIG_OTHER_AXIS:
        if (sensorID == kGpsSensor) {
            if (const wchar_t* name = listedName(kGpsNames, subType)) {
                return name;
            }
            return numbered(L"OTHER_GPS", subType);
        }
        // This sensor has a name but no quantity: its id 10 lies beyond kOtherAxisTypes, so
        // GetType() answers VALUE_DISABLED.
        if (sensorID == kTimeOfFlightSensor) {
            return L"OTHER_VL53L8CX";
        }
        return numbered(L"CONFIG_OTHER_AXIS", sensorID);
    default:
        return {};
    }
}

}  // namespace tavorin
