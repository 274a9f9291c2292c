// Sensor rates that follow a change of a node's global sampling rate, and
// the sampling frequency of any sensor of a node.
#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <type_traits>

#include "data/TavorinConfig.h"
#include "data/TransformSample.h"
#include "data/config/ADC2Config.h"
#include "data/config/AccelConfig.h"
#include "data/config/CompassConfig.h"
#include "data/config/GPSConfiguration.h"
#include "data/config/GenericSensorConfig.h"
#include "data/config/GlobalSamplingConfig.h"
#include "data/config/GyroConfig.h"
#include "data/config/LoggingConfig.h"
#include "data/config/OtherAxisConfig.h"
#include "data/config/RTCConfig.h"
#include "data/config/RadioConfig.h"
#include "data/config/SingleAxisConfig.h"
#include "data/config/TripleAxisConfig.h"
#include "dll/DebugLog.h"

namespace tavorin {
namespace {

// A quotient this close to a whole number is that number: rates divided
// in doubles land a hair above it.
constexpr double kWholeTolerance = 1e-9;
// The sensor id by which gnssWithModulus picks GNSS descriptors out of the other-axis record.
constexpr std::uint8_t kGnssSensor = 2;
// Settings that carry this gpsType are never sent, whatever changed in them.
constexpr std::uint32_t kUnknownGnssType = 255;
// Signed 16 bits wide, because limitGnss assigns the limit straight to the field it caps.
constexpr std::int16_t kMaxElevationMask = 10;
// The logging type that updateSensorModulo switches a node to when its device supports the sample
// counter.
constexpr std::uint32_t kSampleNumbers = 5;
// Instances are numbered from 1 to 8, and instance n is bit n - 1 of a descriptor's instance mask.
constexpr unsigned kInstances = 8;
// What the records' modulus fields carry on the wire: 16 bits in the
// sampling part and the sampler block, 32 in the RTC and GNSS records.
constexpr std::uint32_t kShortModulus = 0xFFFF;
// A double holds this value exactly, so the comparison in wholeCeiling is not blurred at the top
// of the range.
constexpr std::uint32_t kLongModulus = std::numeric_limits<std::uint32_t>::max();

// None when the whole number is above the largest.
std::optional<std::uint32_t> wholeCeiling(double quotient, std::uint32_t largest)
{
    // A quotient of 3.0000000001 is within the tolerance of 3 and gives 3, where a plain ceiling
    // would give 4 and slow the sensor for nothing; 3.2 still gives 4.
    const double nearest = std::round(quotient);
    const double whole = std::fabs(quotient - nearest) <= kWholeTolerance ? nearest : std::ceil(quotient);
    // The test is negated so that NaN fails it as well as infinity and values that are too large.
    // Converting any of these to 32 bits would be undefined.
    if (!(whole <= static_cast<double>(largest))) {
        return std::nullopt;
    }
    return static_cast<std::uint32_t>(whole);
}

// The modulus for the new rate; the record's own when the new one does not
// fit its field, so that the record stays as received and none is sent.
std::uint32_t fittedModulus(unsigned addrID, const std::wstring& sensor, std::uint16_t newRate,
                            std::uint16_t previousRate, std::uint32_t maxRate, std::uint32_t modulo, bool keepRate,
                            std::uint32_t largest)
{
    // An empty result means only that the modulus does not fit the field. Rates of zero come back
    // as the old modulus, so they take the normal return without a log line.
    const auto fitted =
        TransformSample::calculateSensorModulo(newRate, previousRate, maxRate, modulo, keepRate, largest);
    if (fitted) {
        return *fitted;
    }
    TAVORIN_LOG(0, L"addrID=" << addrID << L", " << sensor << L" modulus " << modulo << L" at " << previousRate
                              << L" Hz: the modulus for " << newRate << L" Hz is above " << largest
                              << L"; the record is kept as received and not sent");
    return modulo;
}

// A copy of the fixed-length record with the modulus for the new rate, or
// none when the modulus stays.
template <class Record>
std::shared_ptr<Record> withModulus(unsigned addrID, const TavorinConfig& config, ConfigType kind,
                                    std::uint16_t newRate, std::uint16_t previousRate, bool keepRate)
{
    // The cast gives null both for an absent record and for one of another class, and the caller
    // then adds nothing.
    const auto record = std::dynamic_pointer_cast<Record>(config.GetConfig(kind));
    if (!record) {
        return nullptr;
    }
    // A record that is not an InertialConfig names no maximum here, so the new global rate is its
    // only cap.
    std::uint32_t maxRate = newRate;
    if constexpr (std::is_base_of_v<InertialConfig, Record>) {
        // A negative maximum would become a huge cap when made unsigned. As 0 it makes
        // calculateSensorModulo return the modulus unchanged.
        maxRate = static_cast<std::uint32_t>(std::max(0, record->GetMaxRate()));
    }
    const std::uint32_t largest = std::is_same_v<Record, RTCConfig> ? kLongModulus : kShortModulus;
    const std::uint32_t modulo = fittedModulus(addrID, TavorinConfig::GetName(kind), newRate, previousRate, maxRate,
                                               record->mod, keepRate, largest);
    if (modulo == record->mod) {
        return nullptr;
    }
    // The change goes into a copy because the record found is shared with the node's stored
    // configuration, which must stay as received.
    auto copy = std::make_shared<Record>(*record);
    copy->mod = modulo;
    copy->adoptMod = true;
    return copy;
}

// A copy of the node's generic sensor record without descriptors, to take
// the changed ones; none without the record.
std::shared_ptr<GenericSensorConfig> emptyCopy(const TavorinConfig& config, ConfigType kind)
{
    const auto record = std::dynamic_pointer_cast<GenericSensorConfig>(config.GetConfig(kind));
    if (!record) {
        return nullptr;
    }
    auto copy = std::make_shared<GenericSensorConfig>(*record);
    // The rest of the record is kept, but old descriptors must go, or unchanged ones would be sent
    // along with the changed ones.
    copy->descriptors.clear();
    return copy;
}

// The record's configuration descriptors of the class whose modulus changes,
// as a record of their own; none when no modulus changes.
template <class Descriptor>
std::shared_ptr<GenericSensorConfig> descriptorsWithModulus(unsigned addrID, const TavorinConfig& config,
                                                            ConfigType kind, std::uint16_t newRate,
                                                            std::uint16_t previousRate)
{
    auto copy = emptyCopy(config, kind);
    if (!copy) {
        return nullptr;
    }
    // emptyCopy has already shown that the record exists with the right class, so its descriptors
    // can be read here without another check.
    for (const auto& descriptor : config.GetGenericSensorConfig(kind).descriptors) {
        const auto* sensor = dynamic_cast<const Descriptor*>(descriptor.get());
        // One record can mix descriptor classes and types; only axis configurations of the
        // requested class have the modulus meant here.
        if (sensor == nullptr || sensor->GetDescriptorType() != AXIS_CONFIGURATION) {
            continue;
        }
        // keepRate is false, so these sensors scale with the global rate up to their own maximum
        // instead of holding their old rate.
        const std::uint32_t modulo = fittedModulus(addrID, TavorinConfig::GetName(kind), newRate, previousRate,
                                                   sensor->GetMaxRate(), sensor->mod, false, kShortModulus);
        if (modulo != sensor->mod) {
            auto changed = std::make_shared<Descriptor>(*sensor);
            changed->mod = modulo;
            changed->adoptMod = true;
            copy->descriptors.push_back(changed);
        }
    }
    return copy->descriptors.empty() ? nullptr : copy;
}

// The GNSS settings brought within their limits; false when nothing changed.
bool limitGnss(GPSConfiguration& settings)
{
    bool changed = false;
    // Only the upper side is limited, so smaller values pass unchanged. The flag is only ever set,
    // which lets one changed field out of several count as a change.
    const auto limit = [&changed](auto& field, auto most) {
        if (field > most) {
            field = most;
            changed = true;
        }
    };
    limit(settings.elevationMask, kMaxElevationMask);
    // The highest power mask depends on the receiver type: a mask of 12 stays for type 0, becomes
    // 9 for type 1 and becomes 0 for any other type.
    switch (settings.gpsType) {
    case 0:
        limit(settings.powerMask, std::uint8_t{20});
        break;
    case 1:
        limit(settings.powerMask, std::uint8_t{9});
        break;
    default:
        limit(settings.powerMask, std::uint8_t{0});
        break;
    }
    return changed;
}

// Collects the GNSS descriptors that need sending, either for a new modulus or for a setting above
// its limit. The modulus sits one level deeper than in the single- and triple-axis descriptors, in
// specificSensorSettings, so both the settings and the descriptor around them are copied.
std::shared_ptr<GenericSensorConfig> gnssWithModulus(unsigned addrID, const TavorinConfig& config,
                                                     std::uint16_t newRate, std::uint16_t previousRate)
{
    auto copy = emptyCopy(config, CONFIG_OTHER_AXIS);
    if (!copy) {
        return nullptr;
    }
    for (const auto& descriptor : config.GetGenericSensorConfig(CONFIG_OTHER_AXIS).descriptors) {
        const auto* other = dynamic_cast<const OtherAxisConfig*>(descriptor.get());
        if (other == nullptr || other->GetDescriptorType() != AXIS_CONFIGURATION ||
            other->GetSensorID() != kGnssSensor) {
            continue;
        }
        const auto* gnss = dynamic_cast<const GPSConfiguration*>(other->specificSensorSettings.get());
        if (gnss == nullptr) {
            continue;
        }
        // Copied before anything is known to change, because limitGnss writes in place and must
        // not reach the stored settings.
        auto settings = std::make_shared<GPSConfiguration>(*gnss);
        // keepRate is true: the receiver holds its old rate when the global rate changes, as far
        // as its maximum and whole divisors allow.
        const std::uint32_t modulo = fittedModulus(addrID, L"GNSS", newRate, previousRate, settings->GetMaxRate(),
                                                   settings->mod, true, kLongModulus);
        bool changed = modulo != settings->mod;
        if (changed) {
            settings->mod = modulo;
            settings->adoptMod = true;
        }
        // limitGnss stands on the left so that it runs even when the modulus has changed; the
        // other way round, the short circuit would skip the limits.
        changed = limitGnss(*settings) || changed;
        // A receiver of unknown type is left alone until it reports its type.
        if (settings->gpsType != kUnknownGnssType && changed) {
            auto changedDescriptor = std::make_shared<OtherAxisConfig>(*other);
            changedDescriptor->specificSensorSettings = settings;
            copy->descriptors.push_back(changedDescriptor);
        }
    }
    return copy->descriptors.empty() ? nullptr : copy;
}

// The modulus of the sensor's sampling descriptors of the instance, the last
// one winning; 1 when none applies.
double genericDivisor(const TavorinConfig& config, ConfigType type, std::uint32_t sensorID, int instance)
{
    double divisor = 1;
    const auto record = std::dynamic_pointer_cast<GenericSensorConfig>(config.GetConfig(type));
    // Instance -1 accepts every instance. Others must lie in 1 to 8, because instance - 1 is used
    // as a shift count below.
    if (!record || (instance != -1 && (instance < 1 || instance > static_cast<int>(kInstances)))) {
        return divisor;
    }
    for (const auto& descriptor : record->descriptors) {
        const auto* sampler = dynamic_cast<const SamplerConfig*>(descriptor.get());
        if (sampler == nullptr || descriptor->GetDescriptorType() != AXIS_CONFIGURATION ||
            descriptor->GetSensorID() != sensorID) {
            continue;
        }
        // Instance 3 tests bit 2, so a mask of 4 matches it and a mask of 3 does not.
        if (instance == -1 || (descriptor->GetInstanceMask() >> (instance - 1) & 1u) != 0) {
            divisor = sampler->mod;
        }
    }
    return divisor;
}

// Finds the modulus of an other-axis sensor. Unlike genericDivisor, the first descriptor with
// sampler settings wins, and 0 stands for none, which getSamplingFrequency takes as leave the rate
// undivided.
double otherAxisDivisor(const TavorinConfig& config, std::uint32_t sensorID)
{
    const auto record = std::dynamic_pointer_cast<GenericSensorConfig>(config.GetConfig(CONFIG_OTHER_AXIS));
    if (!record) {
        return 0;
    }
    for (const auto& descriptor : record->descriptors) {
        const auto* other = dynamic_cast<const OtherAxisConfig*>(descriptor.get());
        if (other == nullptr || other->GetDescriptorType() != AXIS_CONFIGURATION || other->GetSensorID() != sensorID) {
            continue;
        }
        if (const auto* sampler = dynamic_cast<const SamplerConfig*>(other->specificSensorSettings.get())) {
            return sampler->mod;
        }
    }
    return 0;
}

}  // namespace

// Picks a target rate for the sensor and returns the smallest whole divisor of the new global rate
// that does not exceed it. The target is the old rate with keepRate, otherwise the rate the old
// modulus now gives, and in both cases it is capped at maxRate. For example, from 100 Hz with
// modulus 4 to 200 Hz, with a maximum of 100 Hz, the modulus stays 4 (50 Hz), but with keepRate it
// becomes 8 (25 Hz).
std::optional<std::uint32_t> TransformSample::calculateSensorModulo(const std::uint16_t& newRate,
                                                                    const std::uint16_t& previousRate,
                                                                    const std::uint32_t& maxRate,
                                                                    const std::uint32_t& modulo, bool keepRate,
                                                                    std::uint32_t largest)
{
    // A zero rate gives no basis for a new modulus, so the old one is returned even if it is above
    // largest.
    if (newRate == 0 || previousRate == 0 || maxRate == 0) {
        return modulo;
    }
    // Divided in doubles, so a modulus of 0 gives infinity rather than a trap; the cap then
    // becomes the target.
    const double oldRate = static_cast<double>(previousRate) / modulo;
    // The rate one divisor step faster. Modulus 1 has no faster step, so it repeats the old rate
    // and the test between the two rates below cannot succeed.
    const double nextRate = modulo > 1 ? static_cast<double>(previousRate) / (modulo - 1) : oldRate;
    const double rateNow = static_cast<double>(newRate) / modulo;
    const double most = maxRate;
    double target = 0;
    // A sensor that ran exactly at its maximum goes on at its maximum, or at the global rate if
    // that is lower.
    if (most == oldRate) {
        target = most < newRate ? most : newRate;
    } else {
        // When the maximum lies between the old rate and the next faster one, the sensor already
        // ran as fast as whole divisors allowed, so it is again given all it can take. With 100
        // Hz, modulus 3 and a maximum of 40 Hz, the next step was 50 Hz; at 200 Hz the target is
        // 40 Hz and the modulus 5.
        const double base = oldRate < most && most < nextRate ? static_cast<double>(newRate) : rateNow;
        target = std::min(most, base);
        // An old rate at or above the maximum is not kept, so the cap still holds. If the kept
        // rate is above the new global rate, the ceiling below gives 1.
        if (keepRate && oldRate < most) {
            target = oldRate;
        }
    }
    // Rounding up keeps the real rate at or below the target: 200 Hz with a target of 60 Hz gives
    // 4, that is 50 Hz, whereas 3 would exceed it.
    const auto result = wholeCeiling(newRate / target, largest);
    if (!result) {
        return std::nullopt;
    }
    // A quotient within the tolerance of 0 comes back as 0, but a divisor must be at least 1.
    return *result == 0 ? 1 : *result;
}

// Builds the set of records that must be sent after a node's global rate changed; it holds only
// changed records and can be empty. The new rate is read from lastConfig, so the new global
// sampling record must be stored there before this call, with the old rate passed in.
TavorinConfig TransformSample::updateSensorModulo(unsigned addrID, unsigned previousRateValue)
{
    TavorinConfig changes;
    if (!autoUpdateSensorSamplingRate) {
        return changes;
    }
    const auto found = lastConfig.find(addrID);
    if (found == lastConfig.end() || !found->second || !found->second->HasConfig(CONFIG_GLOBAL_SAMPLING)) {
        return changes;
    }
    const TavorinConfig& config = *found->second;
    const std::uint16_t newRate = config.GetGlobalSamplingConfig().freq;
    const auto previousRate = static_cast<std::uint16_t>(previousRateValue);
    if (newRate == 0) {
        return changes;
    }
    changes.SetIsRequest(false);
    // The helpers return null for an absent record and for one that needs no change, so both are
    // dropped here.
    const auto add = [&changes](const std::shared_ptr<AbstractConfig>& record) {
        if (record) {
            changes.AddConfig(record);
        }
    };
    add(withModulus<AccelConfig>(addrID, config, CONFIG_ACCEL, newRate, previousRate, false));
    add(withModulus<AccelConfigExt>(addrID, config, CONFIG_ACCEL_EXT, newRate, previousRate, false));
    add(withModulus<CompassConfig>(addrID, config, CONFIG_COMPASS, newRate, previousRate, false));
    add(withModulus<GyroConfig>(addrID, config, CONFIG_GYRO, newRate, previousRate, false));
    // The RTC record alone in this group keeps its old rate: at 1 Hz under a global rate of 100 Hz
    // its modulus is 100, and at 200 Hz it becomes 200.
    add(withModulus<RTCConfig>(addrID, config, CONFIG_RTC, newRate, previousRate, true));
    add(descriptorsWithModulus<SingleAxisConfig>(addrID, config, CONFIG_SINGLE_AXIS, newRate, previousRate));
    add(descriptorsWithModulus<TripleAxisConfig>(addrID, config, CONFIG_TRIPLE_AXIS, newRate, previousRate));
    add(gnssWithModulus(addrID, config, newRate, previousRate));

    const auto logging = std::dynamic_pointer_cast<LoggingConfig>(config.GetConfig(CONFIG_LOGGING));
    // This does not depend on the moduli, so the set can hold the logging record alone.
    if (logging && logging->type != kSampleNumbers && SupportsSampleCounter(getDeviceInfo(addrID))) {
        auto numbered = std::make_shared<LoggingConfig>(*logging);
        numbered->type = kSampleNumbers;
        add(numbered);
    }
    return changes;
}

// Returns the rate in Hz at which a sensor samples: the global rate divided by the sensor's
// modulus, so 200 Hz with modulus 4 gives 50. Without a global rate the result is -1, except for
// the radio. When no modulus is found, the global rate is returned undivided.
double TransformSample::getSamplingFrequency(unsigned addrID, ConfigType type, std::uint32_t sensorID,
                                             int instance) const
{
    // Held to the end, because config refers into lastConfig.
    std::lock_guard<std::mutex> lock(configMutex);
    const auto found = lastConfig.find(addrID);
    if (found == lastConfig.end()) {
        return -1;
    }
    if (!found->second) {
        TAVORIN_LOG(0, L"getSamplingFrequency config=nullptr for addrID=" << addrID << L", type=" << type);
        return -1;
    }
    const TavorinConfig& config = *found->second;
    double rate = config.HasConfig(CONFIG_GLOBAL_SAMPLING) ? config.GetGlobalSamplingConfig().freq : -1.0;
    double divisor = 0;
    switch (type) {
    // The radio does not follow the global rate: 1000 slots per second in cycles of 10 slots give
    // 100 Hz, even for a node without a global sampling record.
    case CONFIG_RADIO:
        if (config.HasConfig(CONFIG_RADIO)) {
            rate = config.GetRadioConfig().slotFrequency;
            divisor = config.GetRadioConfig().nSlots;
        }
        break;
    case CONFIG_TRIPLE_AXIS:
    case CONFIG_SINGLE_AXIS:
    case CONFIG_QUAD_AXIS:
    case CONFIG_DUAL_AXIS:
        // The id is checked against 8 bits before the cast to int, so a large id cannot turn into
        // a negative one.
        if (sensorID <= 0xFF && config.HasConfig(type, static_cast<int>(sensorID), AXIS_CONFIGURATION)) {
            divisor = genericDivisor(config, type, sensorID, instance);
        }
        break;
    case CONFIG_OTHER_AXIS:
        divisor = otherAxisDivisor(config, sensorID);
        break;
    case CONFIG_ADC2:
        // For this record sensorID is an index into the groups, so an index past the end leaves
        // the rate undivided.
        if (config.HasConfig(CONFIG_ADC2) && sensorID < config.GetADC2Config().groups.size()) {
            divisor = config.GetADC2Config().groups[sensorID].mod;
        }
        break;
    default:
        // An absent record or one without a modulus makes the cast null, and the divisor stays 0.
        if (const auto* sampling = dynamic_cast<const SamplingConfig*>(config.GetConfig(type).get())) {
            divisor = sampling->mod;
        }
        break;
    }
    // Without a global rate there is nothing to divide.
    if (divisor != 0 && rate >= 0) {
        rate /= divisor;
    }
    TAVORIN_LOG(2, L"getSamplingFrequency(" << addrID << L"," << type << L")=" << rate);
    return rate;
}

// While this is off, updateSensorModulo returns an empty set, so no sensor follows the global
// rate.
void TransformSample::setAutoUpdateSensorSamplingRate(bool on) { autoUpdateSensorSamplingRate = on; }

}  // namespace tavorin
