// Turning a channel's decoded values into the quantities of a sample.
#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>

#include "data/Bytes.h"
#include "data/SampleData.h"
#include "data/TavorinConfig.h"
#include "data/TavorinSample.h"
#include "data/TransformSample.h"
#include "data/config/ADC2Config.h"
#include "data/config/AccelConfig.h"
#include "data/config/CompassConfig.h"
#include "data/config/GPSConfiguration.h"
#include "data/config/GyroConfig.h"
#include "data/config/OtherAxisConfig.h"
#include "data/config/RadioConfig.h"
#include "data/config/SpecificSensorSettings.h"
#include "dll/DebugLog.h"

namespace tavorin {
namespace {

// Raw compass reading that setRange answers with NaN instead of a scaled number, separately for
// each axis.
constexpr std::int32_t kCompassOverflow = 0x7FFF;
constexpr std::uint8_t kSensorGnss = 2;
constexpr std::uint8_t kSensorTimeOfFlight = 10;
// Highest inputADCIndex that setADC looks for. ADC numbers are one higher than the index, so they
// run from 1 to 255.
constexpr std::uint32_t kLastAdcIndex = 254;
constexpr double kRssiOffsetV0 = 40.0;
constexpr double kRssiScaleV1 = 100.0;

// Fills up to three components from the front of values; the rest keep theirs.
template <typename Value, typename Convert>
void setComponents(std::array<double, 3>& target, bool& valid, const Value* values, std::size_t count,
                   Convert convert)
{
    // Values beyond the third are dropped, and missing ones leave the target as it was: two values
    // write components 0 and 1 and leave component 2 alone.
    for (std::size_t i = 0; i < target.size() && i < count; ++i) {
        target[i] = convert(values[i]);
    }
    // One value is enough to mark the quantity valid. An empty input clears the flag even when an
    // earlier channel of the same sample had set it.
    valid = count != 0;
}

void setAxes(std::array<double, 3>& target, bool& valid, const std::vector<double>& values)
{
    setComponents(target, valid, values.data(), values.size(), [](double value) { return value; });
}

// Reads big-endian fields in order; once a field would pass the end, it and
// every later one are refused.
class FieldReader {
public:
    // Only the two end pointers are kept, so the bytes must stay readable for the whole size as
    // long as the reader is used.
    FieldReader(const unsigned char* bytes, unsigned size) : pos(bytes), end(bytes + size) {}

    // The width is given in bits and has to be a whole number of bytes. A refused field leaves
    // value untouched.
    bool take(unsigned width, std::uint32_t& value)
    {
        const unsigned count = width / 8;
        // The refusal sticks: with 3 bytes left a 32-bit field fails, and so does an 8-bit field
        // after it, although it would fit. Otherwise the later field would be read from bytes that
        // belong to the refused one.
        if (stopped || static_cast<unsigned>(end - pos) < count) {
            stopped = true;
            return false;
        }
        value = utils::getUnsigned(pos, static_cast<unsigned char>(width));
        pos += count;
        return true;
    }

private:
    const unsigned char* pos;
    const unsigned char* end;
    bool stopped = false;
};

}  // namespace

// Takes configMutex itself. A caller that already holds it has to use rangeFactorLocked, since one
// thread cannot take a std::mutex twice.
bool TransformSample::rangeFactor(unsigned addrID, std::initializer_list<ConfigType> kinds, double& factor) const
{
    std::lock_guard<std::mutex> lock(configMutex);
    return rangeFactorLocked(addrID, kinds, factor);
}

// The caller must hold configMutex, which guards both lastConfig and channelMaps. The kinds are
// tried in the order given and the first one held wins; factor is left alone when the result is
// false.
bool TransformSample::rangeFactorLocked(unsigned addrID, std::initializer_list<ConfigType> kinds,
                                        double& factor) const
{
    const auto found = lastConfig.find(addrID);
    // Nothing is cached while there is no configuration, so one that arrives later is noticed at
    // the next call.
    if (found == lastConfig.end() || !found->second) {
        return false;
    }
    // Looked up once per configuration: updateConfig drops the cache.
    auto& known = channelMaps[addrID].factors;
    for (const ConfigType kind : kinds) {
        auto entry = std::find_if(known.begin(), known.end(),
                                  [kind](const CachedChannels::Factor& cached) { return cached.kind == kind; });
        if (entry == known.end()) {
            const auto record = std::dynamic_pointer_cast<InertialConfig>(found->second->GetConfig(kind));
            // A record that cannot give its factor throws, and is asked again next time.
            const double value = record ? record->GetRangeFactor() : 0.0;
            // A miss is remembered too: an entry with held false spares the next call the lookup
            // and the cast, and lets the loop go on to the next kind.
            entry = known.insert(known.end(), CachedChannels::Factor{kind, record != nullptr, value});
        }
        if (entry->held) {
            factor = entry->value;
            return true;
        }
    }
    return false;
}

// The factors start afresh at each call here, so what avoids repeated record lookups is the
// per-node cache in rangeFactorLocked.
void TransformSample::setAccel(unsigned addrID, const std::vector<std::int32_t>& values, Sample& sample) const
{
    RangeFactors factors;
    setRange(addrID, RANGE_ACCEL, values.data(), values.size(), factors, sample);
}

void TransformSample::setCompass(unsigned addrID, const std::vector<std::int32_t>& values, Sample& sample) const
{
    RangeFactors factors;
    setRange(addrID, RANGE_COMPASS, values.data(), values.size(), factors, sample);
}

void TransformSample::setGyro(unsigned addrID, const std::vector<std::int32_t>& values, Sample& sample) const
{
    RangeFactors factors;
    setRange(addrID, RANGE_GYRO, values.data(), values.size(), factors, sample);
}

// Fills one record's slot in factors. The locked flag says whether the caller already holds
// configMutex: true without the lock would read the configuration unguarded, false with it would
// block the thread on itself. A node without the record still gets looked set, with held false.
void TransformSample::lookUpRange(unsigned addrID, RangeRecord record, RangeFactors& factors, bool locked) const
{
    const auto factor = [&](std::initializer_list<ConfigType> kinds) {
        return locked ? rangeFactorLocked(addrID, kinds, factors.value[record])
                      : rangeFactor(addrID, kinds, factors.value[record]);
    };
    switch (record) {
    case RANGE_ACCEL:
        // CONFIG_ACCEL wins when both records are there; CONFIG_ACCEL_EXT is asked only when the
        // first is not held.
        factors.held[record] = factor({CONFIG_ACCEL, CONFIG_ACCEL_EXT});
        break;
    case RANGE_COMPASS:
        factors.held[record] = factor({CONFIG_COMPASS});
        break;
    case RANGE_GYRO:
        factors.held[record] = factor({CONFIG_GYRO});
        break;
    }
    // Not reached when the lookup throws: asked again next time.
    factors.looked[record] = true;
}

// Scales raw values by the node's range factor and stores them in the quantity that belongs to the
// record. What is looked up stays in factors, so a caller that passes the same object again, such
// as the one filled by getBlockContext, skips the locks and lookups.
void TransformSample::setRange(unsigned addrID, RangeRecord record, const std::int32_t* values, std::size_t count,
                               RangeFactors& factors, Sample& sample) const
{
    if (!factors.looked[record]) {
        // All three under one lock taking: a block of an inertial node
        // mostly has them all.
        {
            std::lock_guard<std::mutex> lock(configMutex);
            for (const RangeRecord each : {RANGE_ACCEL, RANGE_COMPASS, RANGE_GYRO}) {
                // The try sits inside the loop so that a record that throws does not keep the
                // other two from being looked up.
                try {
                    if (!factors.looked[each]) {
                        lookUpRange(addrID, each, factors, true);
                    }
                } catch (const std::exception&) {
                    // Left to be asked alone, where its error reaches the block.
                }
            }
        }
        // Still not looked up means that the attempt above threw. The lock has been released by
        // now, hence false for locked, and this time the exception goes on to the caller.
        if (!factors.looked[record]) {
            lookUpRange(addrID, record, factors, false);
        }
    }
    // Without a record there is no scale: the sample keeps both its components and its validity
    // flag.
    if (!factors.held[record]) {
        return;
    }
    const double factor = factors.value[record];
    TAVORIN_LOG(3, "scaleFactor=" << factor << ", addrID=" << addrID);
    const auto scaled = [factor](std::int32_t raw) { return raw * factor; };
    switch (record) {
    case RANGE_ACCEL:
        setComponents(sample.accel, sample.accelValid, values, count, scaled);
        break;
    case RANGE_COMPASS:
        setComponents(sample.compass, sample.compassValid, values, count, [factor](std::int32_t raw) {
            // The comparison has to use the raw value, before scaling. Only the axis concerned
            // becomes NaN; compassValid is still set, so readers of the sample must expect NaN in
            // a valid compass.
            return raw == kCompassOverflow ? std::numeric_limits<double>::quiet_NaN() : raw * factor;
        });
        break;
    case RANGE_GYRO:
        setComponents(sample.gyro, sample.gyroValid, values, count, scaled);
        break;
    }
}

// True only if sensorIDs names a sensor for this value type on this node and it is a different
// one: with sensor 5 preferred, 7 gives true and 5 gives false. No entry means no preference, and
// then several sensors may write the same quantity, the last one winning. It takes configMutex, so
// callers must not hold it.
bool TransformSample::otherSensorPreferred(unsigned addrID, ValueType type, std::uint8_t sensorID) const
{
    std::lock_guard<std::mutex> lock(configMutex);
    if (sensorIDs.empty()) {
        return false;
    }
    const auto node = sensorIDs.find(addrID);
    if (node == sensorIDs.end()) {
        return false;
    }
    const auto preferred = node->second.find(type);
    return preferred != node->second.end() && preferred->second != sensorID;
}

void TransformSample::setTriple(unsigned addrID, const std::vector<double>& values, Sample& sample,
                                std::uint32_t channelNumber, const Channel& channel) const
{
    // Recorded before the preference is checked, so the readings of a sensor that is passed over
    // still reach axisData.
    sample.axisData.push_back(AxisData{channel.configType, channel.sensorID, values});
    const ValueType type = SpecificSensorSettings::GetType(channel);
    if (otherSensorPreferred(addrID, type, channel.sensorID)) {
        return;
    }
    // A CONFIG_ACCEL_EXT channel goes to accel whatever value type it reports, which is why this
    // test comes before the others.
    if (type == VALUE_ACCELERATION || channel.configType == CONFIG_ACCEL_EXT) {
        setAxes(sample.accel, sample.accelValid, values);
    } else if (type == VALUE_ACCELERATION_HIGH_G) {
        setAxes(sample.accelHighG, sample.accelHighGValid, values);
    } else if (type == VALUE_COMPASS) {
        setAxes(sample.compass, sample.compassValid, values);
    } else if (type == VALUE_GYROSCOPE) {
        setAxes(sample.gyro, sample.gyroValid, values);
        // Five values put three into gyro and append the other two to the channel's custom values.
        // Appending keeps what earlier blocks of the same sample left there.
        if (values.size() > sample.gyro.size()) {
            auto& extra = sample.custom[channelNumber];
            extra.insert(extra.end(), values.begin() + sample.gyro.size(), values.end());
        }
    } else {
        TAVORIN_LOG(3, "unknown sensorID");
    }
}

void TransformSample::setSingle(unsigned addrID, const std::vector<double>& values, Sample& sample,
                                const Channel& channel) const
{
    sample.axisData.push_back(AxisData{channel.configType, channel.sensorID, values});
    const ValueType type = SpecificSensorSettings::GetType(channel);
    // As in setTriple, the preference only holds back the sample's own quantity, not the axisData
    // entry.
    if (otherSensorPreferred(addrID, type, channel.sensorID)) {
        return;
    }
    if (type == VALUE_PRESSURE || type == VALUE_TEMPERATURE) {
        // An empty block leaves the old number in place; the flag set below tells that it does not
        // count.
        if (!values.empty()) {
            (type == VALUE_PRESSURE ? sample.pressure : sample.temperature) = values[0];
        }
        (type == VALUE_PRESSURE ? sample.pressureValid : sample.temperatureValid) = !values.empty();
        return;
    }
    // ADC number of instance bit 0. Sensors 2 and 10 use ADC 1 to 3 and sensor 9 uses 4 to 6, one
    // number for each of the three mask bits.
    std::uint32_t firstAdc = 0;
    if (channel.sensorID == 2 || channel.sensorID == 10) {
        firstAdc = 1;
    } else if (channel.sensorID == 9) {
        firstAdc = 4;
    } else {
        TAVORIN_LOG(3, "unknown sensorID");
        return;
    }
    std::size_t next = 0;
    // The values are packed, one for each set bit, so next advances only when a bit is used. For
    // sensor 2, mask 5 and values {1.2, 3.4}, bit 0 gives ADC 1 = 1.2, bit 1 is skipped and bit 2
    // gives ADC 3 = 3.4.
    for (std::uint32_t bit = 0; bit < 3 && next < values.size(); ++bit) {
        if ((channel.instanceMask >> bit) & 1U) {
            SampleData::SetADC(sample, firstAdc + bit, values[next++]);
        }
    }
}

// Spreads a block over the ADC numbers. adcInfo keeps, for each node, a map from ADC number to the
// group's index and the value's position within that group; it is built from the ADC2 record at
// first use.
void TransformSample::setADC(unsigned addrID, const std::vector<double>& values, Sample& sample,
                             const Channel& channel) const
{
    using AdcMap = std::map<std::uint32_t, std::pair<std::uint32_t, std::uint32_t>>;
    std::unique_lock<std::mutex> adcLock(adcMutex);
    auto cached = adcInfo.find(addrID);
    if (cached == adcInfo.end()) {
        // The configuration is read before adcMutex is taken again: the lock
        // order puts configMutex first.
        adcLock.unlock();
        AdcMap built;
        {
            std::lock_guard<std::mutex> configLock(configMutex);
            const auto found = lastConfig.find(addrID);
            const auto record = found == lastConfig.end() || !found->second
                                    ? nullptr
                                    : std::dynamic_pointer_cast<ADC2Config>(found->second->GetConfig(CONFIG_ADC2));
            if (record) {
                // Counts the inputs already given to each group, which is the position the next
                // one gets.
                std::vector<std::uint32_t> placed(record->groups.size(), 0);
                // Going up by index, not in the order of the inputs, makes the positions within a
                // group follow the ascending inputADCIndex. The loop ends early once the map holds
                // as many entries as there are inputs.
                for (std::uint32_t k = 0; k <= kLastAdcIndex && built.size() < record->inputs.size(); ++k) {
                    for (const auto& input : record->inputs) {
                        if (input.inputADCIndex != k) {
                            continue;
                        }
                        for (std::uint32_t g = 0; g < record->groups.size(); ++g) {
                            if (record->groups[g].samplingChannel == input.samplingChannel) {
                                // With inputs 0, 1 and 2 in groups 0, 1 and 0 the map becomes ADC
                                // 1 = {0, 0}, ADC 2 = {1, 0} and ADC 3 = {0, 1}.
                                built[k + 1] = {g, placed[g]++};
                            }
                        }
                    }
                }
            }
        }
        adcLock.lock();
        // Another thread may have stored its map while the lock was released; emplace then keeps
        // that one and drops this. An empty map is stored as well.
        cached = adcInfo.emplace(addrID, std::move(built)).first;
    }
    for (std::uint32_t i = 0; i < values.size(); ++i) {
        // The channel's sensorID is the group index here. In the example above a block of sensor 0
        // with two values sets ADC 1 from the first and ADC 3 from the second. A value without a
        // map entry is dropped.
        for (const auto& entry : cached->second) {
            if (entry.second.first == channel.sensorID && entry.second.second == i) {
                SampleData::SetADC(sample, entry.first, values[i]);
            }
        }
    }
}

// The bytes do not say which fields they hold: the enable flags of the node's GPSConfiguration do,
// so the reads must follow the field order exactly. configMutex is held until the end, and bytes
// must cover channel.Size().
void TransformSample::decodeGnss(unsigned addrID, const unsigned char* bytes, Sample& sample,
                                 const Channel& channel) const
{
    std::lock_guard<std::mutex> lock(configMutex);
    const auto found = lastConfig.find(addrID);
    if (found == lastConfig.end() || !found->second || !found->second->HasConfig(CONFIG_OTHER_AXIS)) {
        return;
    }
    const auto settings = std::dynamic_pointer_cast<GPSConfiguration>(
        found->second->GetOtherAxisConfig(kSensorGnss).specificSensorSettings);
    if (!settings) {
        return;
    }
    const GPSConfiguration& gnss = *settings;
    auto fix = std::make_shared<GPSsample>();
    // Attached before anything is read, so an early return still leaves the fields read so far in
    // the sample.
    sample.gps = fix;
    // Fields are kept up to the first one the channel's bytes do not cover.
    FieldReader read(bytes, channel.Size());
    std::uint32_t a = 0;
    std::uint32_t b = 0;
    if (!read.take(8, a)) {
        return;
    }
    GPSSampleData::SetValid(*fix, (a & 1U) != 0, (a & 2U) != 0);
    if (gnss.enableUTC) {
        std::uint32_t year = 0, month = 0, day = 0, hour = 0, minute = 0, millis = 0;
        // The six time fields take 8 bytes together and are stored as a whole or not at all.
        if (!(read.take(16, year) && read.take(8, month) && read.take(8, day) && read.take(8, hour) &&
              read.take(8, minute) && read.take(16, millis))) {
            return;
        }
        GPSSampleData::SetUTC(*fix, static_cast<std::uint16_t>(year), static_cast<std::uint8_t>(month),
                              static_cast<std::uint8_t>(day), static_cast<std::uint8_t>(hour),
                              static_cast<std::uint8_t>(minute), static_cast<std::uint16_t>(millis));
    }
    if (gnss.enableLatLon) {
        if (!(read.take(32, a) && read.take(32, b))) {
            return;
        }
        // The fields are read unsigned; the cast brings back the sign, so 0xFFFFFFFF becomes -1.
        GPSSampleData::SetLatLon(*fix, static_cast<std::int32_t>(a), static_cast<std::int32_t>(b));
    }
    // One enabled field: read it and hand it on; false when it does not fit.
    const auto field = [&read](bool enabled, unsigned width, const auto& set) {
        std::uint32_t value = 0;
        // A disabled field takes no bytes and counts as success, so that the chain below goes on
        // to the next one.
        if (!enabled) {
            return true;
        }
        if (!read.take(width, value)) {
            return false;
        }
        set(value);
        return true;
    };
    GPSsample& gps = *fix;
    // Decides whether the horizontal error takes 8 bytes or 4. The two enableEHPE entries below
    // exclude each other, so at most one of them reads.
    const bool twoHorizontalErrors = gnss.gpsVersion != 0 || gnss.gpsType != 0;
    // && works from left to right and stops at the first field that does not fit. The order of the
    // entries is therefore the order of the bytes, and moving one would shift all those after it.
    field(gnss.enableAltEllipsoid, 32,
          [&](std::uint32_t v) { GPSSampleData::SetAltitudeEllipsiod(gps, static_cast<std::int32_t>(v)); }) &&
        field(gnss.enableAltMSL, 32,
              [&](std::uint32_t v) { GPSSampleData::SetAltitudeMSL(gps, static_cast<std::int32_t>(v)); }) &&
        field(gnss.enableSOG, 16,
              [&](std::uint32_t v) { GPSSampleData::SetSpeedOverGround(gps, static_cast<std::uint16_t>(v)); }) &&
        field(gnss.enableCOG, 16,
              [&](std::uint32_t v) { GPSSampleData::SetCourseOverGround(gps, static_cast<std::uint16_t>(v)); }) &&
        field(gnss.enableSvsInFix, 8,
              [&](std::uint32_t v) { GPSSampleData::SetNumberSvsInFix(gps, static_cast<std::uint8_t>(v)); }) &&
        field(gnss.enableHDOP, 8,
              [&](std::uint32_t v) { GPSSampleData::SetHDOP(gps, static_cast<std::uint8_t>(v)); }) &&
        field(gnss.enableEHPE && !twoHorizontalErrors, 32,
              [&](std::uint32_t v) { GPSSampleData::SetHorPosError(gps, v); }) &&
        field(gnss.enableEHPE && twoHorizontalErrors, 32,
              [&](std::uint32_t v) {
                  std::uint32_t second = 0;
                  // This failure cannot be returned to the chain, but the reader has stopped by
                  // then, so each later enabled field is refused as well.
                  if (read.take(32, second)) {
                      GPSSampleData::SetHorPosError(gps, v, second);
                  }
              }) &&
        field(gnss.enableEVPE, 32, [&](std::uint32_t v) { GPSSampleData::SetVertPosError(gps, v); }) &&
        field(gnss.enableETE, 32, [&](std::uint32_t v) { GPSSampleData::SetTimerError(gps, v); }) &&
        field(gnss.enableEHVE, 16,
              [&](std::uint32_t v) { GPSSampleData::SetHorVelocityError(gps, static_cast<std::uint16_t>(v)); });
}

void TransformSample::setOther(unsigned addrID, const unsigned char* bytes, Sample& sample,
                               std::uint32_t channelNumber, const Channel& channel) const
{
    if (channel.sensorID == kSensorGnss) {
        decodeGnss(addrID, bytes, sample, channel);
    } else if (channel.sensorID == kSensorTimeOfFlight) {
        std::vector<double> values;
        // Raw or converted values are chosen per channel, through getEnableConversion.
        TavorinSamples::parseValues(values, channel, bytes, getEnableConversion(channel));
        SampleData::SetCustom(sample, channelNumber, values);
    } else {
        TAVORIN_LOG(3, "unknown sensorID");
    }
}

void TransformSample::setRTC(const std::vector<double>& values, Sample& sample) const
{
    if (!values.empty()) {
        // Only the first value counts, and its fraction is cut off.
        sample.rtc = static_cast<std::uint32_t>(values[0]);
    }
    sample.rtcValid = !values.empty();
}

// The scale depends on the node's radio configuration version, which is cached under adcMutex. The
// two mutexes are taken one after the other, never together.
void TransformSample::setRSSI(unsigned addrID, std::int16_t raw, Sample& sample)
{
    // The radio record is looked up before adcMutex: configMutex comes first.
    bool known = false;
    RadioConfigVersion version{};
    {
        std::lock_guard<std::mutex> adcLock(adcMutex);
        const auto cached = radioConfigVersions.find(addrID);
        if (cached != radioConfigVersions.end()) {
            known = true;
            version = cached->second;
        }
    }
    if (!known) {
        std::lock_guard<std::mutex> configLock(configMutex);
        const auto found = lastConfig.find(addrID);
        if (found != lastConfig.end() && found->second && found->second->HasConfig(CONFIG_RADIO)) {
            known = true;
            version = static_cast<RadioConfigVersion>(found->second->GetRadioConfig().radioConfigVersion);
        }
    }
    // Without a radio record the scale is unknown, so the sample is left alone. Nothing is cached
    // either, and the next block asks again.
    if (!known) {
        return;
    }
    {
        std::lock_guard<std::mutex> adcLock(adcMutex);
        radioConfigVersions.emplace(addrID, version);
    }
    // With version 0 a raw 30 gives 30 - 40 = -10; with any other version a raw -5500 gives -5500
    // / 100 = -55.
    SampleData::SetRSSI(sample, version == 0 ? raw - kRssiOffsetV0 : raw / kRssiScaleV1);
}

bool TransformSample::getEnableConversion(const Channel& channel)
{
    if (!useRawADCSamples.load()) {
        return true;
    }
    // The single-axis sensors listed here are the ones setSingle turns into ADC numbers; the two
    // lists have to stay in step.
    const bool adcChannel = channel.configType == CONFIG_ADC || channel.configType == CONFIG_ADC2 ||
                            (channel.configType == CONFIG_SINGLE_AXIS &&
                             (channel.sensorID == 2 || channel.sensorID == 9 || channel.sensorID == 10));
    return !adcChannel;
}

void TransformSample::setUseRawADCSamples(bool on)
{
    useRawADCSamples.store(on);
}

void TransformSample::setBiasTable(unsigned addrID, const std::string& text)
{
    std::lock_guard<std::mutex> lock(infoMutex);
    biasTables[addrID] = text;
}

// A node without a table and one whose table is empty both give an empty string.
std::string TransformSample::getBiasTable(unsigned addrID) const
{
    std::lock_guard<std::mutex> lock(infoMutex);
    const auto found = biasTables.find(addrID);
    return found == biasTables.end() ? std::string() : found->second;
}

}  // namespace tavorin
