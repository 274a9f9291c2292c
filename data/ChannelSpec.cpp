/*
 * Takes one number out of a sample as a channel spec selects it, and orders and prints such specs.
 * DataGetValue presets the result to NaN, turns away what it does not compute and hands the rest
 * to one of three paths: a norm, a stored Euler angle or a single component. The component path
 * picks a helper by value type, and these helpers share one contract: true with the value written,
 * or false with it untouched. Norms of single-valued quantities go through the component path
 * again, so both agree on what is present.
 */
#include "data/ChannelSpec.h"

#include <cmath>
#include <limits>
#include <tuple>

#include "data/Sample.h"

namespace tavorin {
namespace {

// The markers share a table with the status ids, so each must differ from the ids listed there:
// statusValue takes any number that is not a marker as an id to look up.
constexpr int kRSSI = -1;
constexpr int kLostSamples = -2;
constexpr int kAbsent = -3;

// What each status index selects: a status measurement id, or one of the
// markers above.
constexpr int kStatusByIndex[] = {
    STATUS_BAT_VOLTAGE,        STATUS_TEMP_INSIDE,    STATUS_POWER_INPUT_PRESENT, kRSSI,
    kAbsent,                   kLostSamples,          STATUS_SOC_VOLTAGE,         STATUS_TEMP_AMBIENT,
    STATUS_POWER_INPUT_VOLTAGE, STATUS_POWER_CONSUMPTION, STATUS_SOC_VOLTAGE,     STATUS_CHARGE_CURRENT,
};

// An index past the end is clamped, not refused: 0 and 1 give their own component, 2 and above the
// third. Only an invalid triple fails.
bool tripleComponent(bool valid, const std::array<double, 3>& triple, std::uint32_t index, double& value)
{
    if (!valid) {
        return false;
    }
    value = triple[index < 2 ? index : 2];
    return true;
}

bool scalar(bool valid, double scalar, double& value)
{
    if (valid) {
        value = scalar;
    }
    return valid;
}

// The index is a position in kStatusByIndex, not a status id: 3 gives the RSSI, 4 and anything
// from 12 up give nothing, and 6 and 10 give the same reading.
bool statusValue(const Sample& sample, std::uint32_t index, std::uint32_t subIndex, double& value)
{
    if (index >= std::size(kStatusByIndex)) {
        return false;
    }
    switch (const int selected = kStatusByIndex[index]) {
    case kAbsent:
        return false;
    case kRSSI:
        return scalar(sample.rssiValid, sample.rssi, value);
    case kLostSamples:
        value = sample.lostSamples;
        return true;
    default: {
        const auto entry = sample.status.find(static_cast<StatusMeasurementID>(selected));
        if (entry == sample.status.end()) {
            return false;
        }
        // Any non-zero subIndex selects the raw reading. The RSSI and the lost samples ignore it.
        value = subIndex == 0 ? entry->second.value : entry->second.raw;
        return true;
    }
    }
}

bool gpsValue(const Sample& sample, std::uint32_t index, double& value)
{
    if (!sample.gps) {
        return false;
    }
    const GPSsample& gps = *sample.gps;
    switch (index) {
    case 0:
        return scalar(gps.positionValid, gps.latitude, value);
    case 1:
        return scalar(gps.positionValid, gps.longitude, value);
    case 2:
        return scalar(gps.altitudeEllipsoidValid, gps.altitudeEllipsoid, value);
    case 3:
        return scalar(gps.altitudeMSLValid, gps.altitudeMSL, value);
    case 4:
        return scalar(gps.speedOverGroundValid, gps.speedOverGround, value);
    case 5:
        return scalar(gps.courseOverGroundValid, gps.courseOverGround, value);
    case 6:
        return scalar(gps.numberSvsInFixValid, gps.numberSvsInFix, value);
    case 7:
        return scalar(gps.horDilutionOfPrecisionValid, gps.horDilutionOfPrecision, value);
    case 8:
        return scalar(gps.horPosErrorValid, gps.horPosError, value);
    case 9:
        return scalar(gps.vertPosErrorValid, gps.vertPosError, value);
    case 10:
        return scalar(gps.timeErrorValid, gps.timeError, value);
    case 11:
        return scalar(gps.horVelocityErrorValid, gps.horVelocityError, value);
    case 12:
        // The validity flags are themselves the values here, so a sample with GPS data has these
        // two channels even when the flags are false; they then read 0.
        return scalar(true, gps.navigationValid ? 1.0 : 0.0, value);
    case 13:
        return scalar(true, gps.velocityValid ? 1.0 : 0.0, value);
    default:
        return false;
    }
}

// ADC channels are numbered from 1; the last index has no channel.
const double* adcChannel(const Sample& sample, std::uint32_t index)
{
    // Adding 1 to 4294967295 would wrap to 0, which is no channel number. Index 0 finds channel 1.
    if (index == std::numeric_limits<std::uint32_t>::max()) {
        return nullptr;
    }
    const auto entry = sample.adc.find(index + 1);
    return entry == sample.adc.end() ? nullptr : &entry->second;
}

// The result points into the sample, so it must not outlive it. Both element and Norm::Add accept
// the null given for an unknown key.
const std::vector<double>* customChannel(const Sample& sample, std::uint32_t key)
{
    const auto entry = sample.custom.find(key);
    return entry == sample.custom.end() ? nullptr : &entry->second;
}

// Unlike the triples, an index past the end fails here, since the length of the list varies
// between samples.
bool element(const std::vector<double>* values, std::uint32_t index, double& value)
{
    if (values == nullptr || index >= values->size()) {
        return false;
    }
    value = (*values)[index];
    return true;
}

bool component(const Sample& sample, const ChannelSpec& spec, double& value)
{
    const std::uint32_t index = spec.index;
    switch (spec.valueType) {
    case VALUE_ACCELERATION:
        return tripleComponent(sample.accelValid, sample.accel, index, value);
    case VALUE_COMPASS:
        return tripleComponent(sample.compassValid, sample.compass, index, value);
    case VALUE_GYROSCOPE:
        return tripleComponent(sample.gyroValid, sample.gyro, index, value);
    case VALUE_ACCELERATION_HIGH_G:
        return tripleComponent(sample.accelHighGValid, sample.accelHighG, index, value);
    case VALUE_TEMPERATURE:
        return scalar(sample.temperatureValid, sample.temperature, value);
    case VALUE_PRESSURE:
        return scalar(sample.pressureValid, sample.pressure, value);
    case VALUE_IMA:
        return element(&sample.ima, index, value);
    case VALUE_ADC: {
        const double* channel = adcChannel(sample, index);
        return channel != nullptr && scalar(true, *channel, value);
    }
    case VALUE_QUATERNION: {
        const Quaternion& q = sample.orientation;
        const double components[] = {q.w, q.x, q.y, q.z};
        // The order is w, x, y, z. The index test must stand before the array access, as the short
        // circuit is what keeps index 4 and above from reading past the end.
        return sample.orientationValid && index < std::size(components) && scalar(true, components[index], value);
    }
    case VALUE_STATUS:
        return statusValue(sample, index, spec.subIndex, value);
    case VALUE_GPS:
        return gpsValue(sample, index, value);
    case VALUE_CUSTOM:
        // For custom channels subIndex finds the list and index the element within it.
        return element(customChannel(sample, spec.subIndex), index, value);
    default:
        return false;
    }
}

// Sum of squares of the components collected so far.
struct Norm {
    double sumOfSquares = 0.0;
    // Tells a norm of 0 from no data: a valid triple of zeros sets it, while an invalid triple or
    // an empty list does not.
    bool collected = false;

    void Add(double component)
    {
        sumOfSquares += component * component;
        collected = true;
    }
    void Add(bool valid, const std::array<double, 3>& triple)
    {
        if (valid) {
            for (double component : triple) {
                Add(component);
            }
        }
    }
    void Add(const std::vector<double>* values)
    {
        if (values != nullptr) {
            for (double component : *values) {
                Add(component);
            }
        }
    }
};

bool norm(const Sample& sample, const ChannelSpec& spec, double& value)
{
    // Only the first index of a norm exists.
    if (spec.index != 0) {
        return false;
    }
    Norm norm;
    double single = 0.0;
    switch (spec.valueType) {
    case VALUE_ACCELERATION:
        norm.Add(sample.accelValid, sample.accel);
        break;
    case VALUE_COMPASS:
        norm.Add(sample.compassValid, sample.compass);
        break;
    case VALUE_GYROSCOPE:
        norm.Add(sample.gyroValid, sample.gyro);
        break;
    case VALUE_ACCELERATION_HIGH_G:
        norm.Add(sample.accelHighGValid, sample.accelHighG);
        break;
    case VALUE_TEMPERATURE:
    case VALUE_PRESSURE:
    case VALUE_STATUS:
        // The index is 0 at this point, so a status norm covers only the first status entry. With
        // one component the norm is the absolute value: -5 gives 5.
        if (component(sample, spec, single)) {
            norm.Add(single);
        }
        break;
    case VALUE_IMA:
        norm.Add(&sample.ima);
        break;
    case VALUE_ADC:
        // Runs over all ADC channels of the sample, whatever their numbers.
        for (const auto& entry : sample.adc) {
            norm.Add(entry.second);
        }
        break;
    case VALUE_QUATERNION:
        if (sample.orientationValid) {
            const Quaternion& q = sample.orientation;
            for (double component : {q.w, q.x, q.y, q.z}) {
                norm.Add(component);
            }
        }
        break;
    case VALUE_CUSTOM:
        norm.Add(customChannel(sample, spec.subIndex));
        break;
    default:  // nothing to collect; GNSS values never form a norm
        break;
    }
    if (norm.collected) {
        // Components 3, 4 and 0 sum to 25 and give 5.
        value = std::sqrt(norm.sumOfSquares);
    }
    return norm.collected;
}

}  // namespace

// The two enums do not convert to each other, so swapping the last two arguments fails to compile;
// swapping index and subIndex goes unnoticed.
ChannelSpec::ChannelSpec(ValueType type, unsigned index, unsigned subIndex, GroupFunction group,
                         ValueFunction function)
    : valueType(type), index(index), subIndex(subIndex), valueFunction(function), groupFunction(group)
{
}

bool ChannelSpec::operator<(const ChannelSpec& other) const
{
    // All five fields take part, so two specs share a map key only when they are equal throughout.
    // A field added to the struct must be added here too, or specs differing only in it would
    // collide.
    const auto key = [](const ChannelSpec& spec) {
        return std::make_tuple(spec.subIndex, static_cast<std::uint32_t>(spec.groupFunction), spec.index,
                               static_cast<std::uint32_t>(spec.valueType),
                               static_cast<std::uint32_t>(spec.valueFunction));
    };
    return key(*this) < key(other);
}

// A norm and a plain component with otherwise equal fields give the same text, so it cannot serve
// as a unique key.
std::wstring ChannelSpec::ToString() const
{
    return std::to_wstring(static_cast<std::uint32_t>(valueType)) + L':' + std::to_wstring(index) + L':' +
           std::to_wstring(subIndex) + L':' + std::to_wstring(static_cast<std::uint32_t>(valueFunction));
}

bool DataGetValue(const Sample& sample, const ChannelSpec& spec, double& value)
{
    // Must come first: the helpers leave the value alone on failure, and callers are promised NaN
    // then.
    value = std::numeric_limits<double>::quiet_NaN();
    if (spec.valueFunction != FUNCTION_NONE || spec.valueType > VALUE_CUSTOM) {
        return false;
    }
    if (spec.groupFunction == GROUP_NORM) {
        return norm(sample, spec, value);
    }
    // The Euler group on any other value type falls through to the plain component.
    if (spec.groupFunction == GROUP_EULER && spec.valueType == VALUE_QUATERNION) {
        // The stored angles, whose presence the orientation also vouches for.
        if (!sample.eulerValid && !sample.orientationValid) {
            return false;
        }
        // Clamped as in tripleComponent: index 2 and above give the third angle.
        value = sample.euler[spec.index < 2 ? spec.index : 2];
        return true;
    }
    return component(sample, spec, value);
}

}  // namespace tavorin
