/*
 * Answers questions about a node's configuration without changing it: whether something streams or
 * logs, how many analog inputs there are, and which sensors log, as a text. FindPort and FindNode
 * lead from the store to a configuration, and the other queries start from there. Find fetches a
 * record as its class, AnyDescriptor walks the descriptors of a generic record, and
 * OtherAxisSettings and GenericLogs pick sensors out of them. A record that is absent or of
 * another class comes out as null, false or no entry. The pointers returned are borrowed from the
 * store or configuration passed in, so callers must not delete or outlive them.
 */
#include "wx/sensors/SensorQueries.h"

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "data/ServiceResponseGetVersion.h"
#include "data/config/ADC2Config.h"
#include "data/config/ADCConfig.h"
#include "data/config/AccelConfig.h"
#include "data/config/CompassConfig.h"
#include "data/config/DetectionConfig.h"
#include "data/config/GPSConfiguration.h"
#include "data/config/GenericSensorConfig.h"
#include "data/config/GlobalSamplingConfig.h"
#include "data/config/GyroConfig.h"
#include "data/config/IMAConfig.h"
#include "data/config/OtherAxisConfig.h"
#include "data/config/RTCConfig.h"
#include "data/config/RaskBoardConfig.h"
#include "data/config/SamplingConfig.h"
#include "data/config/SpecificSensorSettings.h"
#include "data/config/StatusConfig.h"
#include "data/config/TOFConfiguration.h"

namespace sensor_queries {
namespace {

// Sensor IDs have a meaning only together with their configuration kind: the first three belong to
// CONFIG_OTHER_AXIS, the vyraDAQ one to CONFIG_SINGLE_AXIS. That is why 2 appears twice.
constexpr unsigned kIOSensor = 1;
constexpr unsigned kGNSSSensor = 2;
constexpr unsigned kTimeOfFlightSensor = 10;
constexpr unsigned kSensorQueriesDAQSensor = 2;
// Counted for a CONFIG_ADC record by its mere presence; the record's content is not read.
constexpr unsigned kLegacyADCInputs = 2;
constexpr int kRadioTrigger = 1;
// Room for every entry of the logged-sensors text.
constexpr std::size_t kLoggingTextReserve = 320;

// The record of the kind as its class, or null: no look-up here throws.
template <class Record>
const Record* Find(const tavorin::TavorinConfig& config, tavorin::ConfigType kind)
{
    // A dynamic_cast of a null pointer gives null, so an absent record and one of another class
    // need no separate checks.
    return dynamic_cast<const Record*>(config.GetConfig(kind).get());
}

// Logging switched on without sampling does not count. Works for any record, group or settings
// class that has these two members.
template <class Sampling>
bool Logs(const Sampling& sampling)
{
    return sampling.enableSampling && sampling.enableLogging;
}

template <class Record>
bool RecordLogs(const tavorin::TavorinConfig& config, tavorin::ConfigType kind)
{
    const Record* record = Find<Record>(config, kind);
    return record != nullptr && Logs(*record);
}

// Calls `visit` with each configuration descriptor of a generic kind until it answers true.
template <class Visit>
bool AnyDescriptor(const tavorin::TavorinConfig& config, tavorin::ConfigType kind, Visit visit)
{
    const auto* record = Find<tavorin::GenericSensorConfig>(config, kind);
    if (record == nullptr) {
        return false;
    }
    for (const auto& descriptor : record->descriptors) {
        // Empty descriptor slots are skipped before they are dereferenced, and descriptors of
        // other types never reach `visit`.
        if (descriptor && descriptor->GetDescriptorType() == tavorin::AXIS_CONFIGURATION && visit(*descriptor)) {
            return true;
        }
    }
    return false;
}

// Gives the settings of the first descriptor with this sensor ID, or null. The visitor hands its
// result out through `found`, so the answer of AnyDescriptor is not needed.
template <class Settings>
const Settings* OtherAxisSettings(const tavorin::TavorinConfig& config, unsigned sensorID)
{
    const Settings* found = nullptr;
    AnyDescriptor(config, tavorin::CONFIG_OTHER_AXIS, [&found, sensorID](const tavorin::AxisConfig& descriptor) {
        const auto* other = dynamic_cast<const tavorin::OtherAxisConfig*>(&descriptor);
        if (other == nullptr || other->GetSensorID() != sensorID) {
            return false;
        }
        // The search ends at the first matching ID even when its settings are of another class;
        // the result is then null.
        found = dynamic_cast<const Settings*>(other->specificSensorSettings.get());
        return true;
    });
    return found;
}

// A descriptor that is no sampler has no flags to check and counts as not logging.
bool SamplerLogs(const tavorin::AxisConfig& descriptor)
{
    const auto* sampler = dynamic_cast<const tavorin::SamplerConfig*>(&descriptor);
    return sampler != nullptr && Logs(*sampler);
}

// A descriptor of a sensor of the quantity logs, on the kind that carries it.
bool GenericLogs(const tavorin::TavorinConfig& config, tavorin::ValueType quantity)
{
    const tavorin::ConfigType kind = tavorin::SpecificSensorSettings::GetConfigType(quantity);
    // Quantities carried by other kinds are answered here, before their descriptors would be
    // searched in vain.
    if (kind != tavorin::CONFIG_TRIPLE_AXIS && kind != tavorin::CONFIG_SINGLE_AXIS) {
        return false;
    }
    // The lists are fixed: taken once, so that the query allocates nothing for them.
    static const std::vector<unsigned> kSensorIDs[] = {
        {},
        tavorin::SpecificSensorSettings::GetSensorIDs(tavorin::VALUE_ACCELERATION),
        tavorin::SpecificSensorSettings::GetSensorIDs(tavorin::VALUE_COMPASS),
        tavorin::SpecificSensorSettings::GetSensorIDs(tavorin::VALUE_GYROSCOPE),
        tavorin::SpecificSensorSettings::GetSensorIDs(tavorin::VALUE_TEMPERATURE),
        tavorin::SpecificSensorSettings::GetSensorIDs(tavorin::VALUE_ACCELERATION_HIGH_G),
        tavorin::SpecificSensorSettings::GetSensorIDs(tavorin::VALUE_PRESSURE),
    };
    // The quantity's value is the position in the list, so the entries must keep the order of the
    // enumerators, with an empty one at 0. A quantity past the end is refused here instead of
    // being read out of bounds.
    if (quantity >= std::size(kSensorIDs)) {
        return false;
    }
    const std::vector<unsigned>& ids = kSensorIDs[quantity];
    return AnyDescriptor(config, kind, [&ids](const tavorin::AxisConfig& descriptor) {
        // One kind carries sensors of several quantities, so the ID is matched first; otherwise a
        // logging gyroscope would also report an accelerometer.
        return std::find(ids.begin(), ids.end(), unsigned{descriptor.GetSensorID()}) != ids.end() &&
               SamplerLogs(descriptor);
    });
}

bool StatusLogged(const tavorin::TavorinConfig& config, const tavorin::ServiceVersionNumber& firmware)
{
    const auto* status = Find<tavorin::StatusConfig>(config, tavorin::CONFIG_STATUS);
    // Firmware before 0.16 does not log its status readings.
    const bool firmwareLogsStatus = firmware.major > 0 || firmware.minor > 15;
    // One enabled reading is enough, and no logging flag is consulted. With the same readings,
    // firmware 0.15 gives false, 0.16 and 1.0 give true.
    return status != nullptr && firmwareLogsStatus &&
           (status->enableBattery || status->enablePowerInput || status->enableTemperature ||
            status->enablePowerConsumption);
}

}  // namespace

// Looks up without inserting, so asking for an unknown port leaves the store as it was.
const NodeConfigs* FindPort(const PortConfigs& store, const wxString& port)
{
    const auto nodes = store.find(port);
    return nodes == store.end() ? nullptr : &nodes->second;
}

// Null means either an unknown port or an unknown node on a known port; callers that must tell
// them apart ask FindPort first.
const tavorin::TavorinConfig* FindNode(const PortConfigs& store, const wxString& port, unsigned nodeID)
{
    const NodeConfigs* nodes = FindPort(store, port);
    if (nodes == nullptr) {
        return nullptr;
    }
    const auto node = nodes->find(nodeID);
    return node == nodes->end() ? nullptr : &node->second;
}

const tavorin::GPSConfiguration* GNSSSettings(const tavorin::TavorinConfig& config)
{
    return OtherAxisSettings<tavorin::GPSConfiguration>(config, kGNSSSensor);
}

bool GlobalStreams(const tavorin::TavorinConfig& config)
{
    const auto* global = Find<tavorin::GlobalSamplingConfig>(config, tavorin::CONFIG_GLOBAL_SAMPLING);
    return global != nullptr && global->globalEnable && global->transmitEnable;
}

// The sensor's own flags are not enough: the node must also stream as a whole, as GlobalStreams
// tells. Logging plays no part.
bool GNSSEnabled(const tavorin::TavorinConfig& config)
{
    const tavorin::GPSConfiguration* gnss = GNSSSettings(config);
    return GlobalStreams(config) && gnss != nullptr && gnss->enableSampling && gnss->enableTransmit;
}

// Without time-of-flight settings `out` is left untouched. The copy goes field by field, so a
// field added to the class has to be added here as well or it keeps the caller's value.
bool CopyTOFSettings(const tavorin::TavorinConfig& config, tavorin::TOFConfiguration& out)
{
    const auto* tof = OtherAxisSettings<tavorin::TOFConfiguration>(config, kTimeOfFlightSensor);
    if (tof == nullptr) {
        return false;
    }
    out.instanceMask = tof->instanceMask;
    out.samplingChannel = tof->samplingChannel;
    out.wordSize = tof->wordSize;
    out.enableSampling = tof->enableSampling;
    out.enableTransmit = tof->enableTransmit;
    out.enableLogging = tof->enableLogging;
    out.adoptMod = tof->adoptMod;
    out.mod = tof->mod;
    out.tofVersion = tof->tofVersion;
    out.sensorCount = tof->sensorCount;
    out.interlacingFactor = tof->interlacingFactor;
    out.zones = tof->zones;
    return true;
}

// Takes the largest count among the sources, not their sum: four ADC2 inputs beside a CONFIG_ADC
// record give max(4, 2) = 4. Without any source the result is 0.
unsigned NrAnalogInputs(const tavorin::TavorinConfig& config)
{
    std::size_t count = 0;
    if (const auto* adc2 = Find<tavorin::ADC2Config>(config, tavorin::CONFIG_ADC2)) {
        count = std::max(count, adc2->inputs.size());
    }
    if (const auto* board = Find<tavorin::RaskBoardConfig>(config, tavorin::CONFIG_RASK_BOARD)) {
        // Each board counts with all its channels, whatever their settings.
        count = std::max(count, board->nonDiffBoard.size() * tavorin::IndustrialBoardNonDiff::kChannels);
    }
    if (config.HasConfig(tavorin::CONFIG_ADC)) {
        // The type is spelled out because std::max cannot deduce one from a size_t and an
        // unsigned.
        count = std::max<std::size_t>(count, kLegacyADCInputs);
    }
    if (config.HasConfig(tavorin::CONFIG_SINGLE_AXIS, kSensorQueriesDAQSensor)) {
        count = std::max(count, config.GetInstances(tavorin::CONFIG_SINGLE_AXIS, kSensorQueriesDAQSensor,
                                                    tavorin::AXIS_CONFIGURATION).size());
    }
    return static_cast<unsigned>(count);
}

bool RadioSynchronised(const tavorin::TavorinConfig& config, bool reachedOverRadio)
{
    const auto* global = Find<tavorin::GlobalSamplingConfig>(config, tavorin::CONFIG_GLOBAL_SAMPLING);
    // The transmit types are a bit set, so radio may be combined with others. The configuration
    // alone does not settle it: the caller has to know that the node is reached over radio.
    return global != nullptr && global->triggerSource == kRadioTrigger &&
           (global->transmitTypes & tavorin::TRANSMIT_RADIO) != 0 && reachedOverRadio;
}

wxString LoggingSensorsString(const tavorin::TavorinConfig& config, const tavorin::ServiceVersionNumber& firmware)
{
    using namespace tavorin;
    // Built as one reserved wide text: a few allocations per call, not one per entry.
    std::wstring text;
    text.reserve(kLoggingTextReserve);
    // Each entry must end in a comma and a blank, since the end of the function relies on the last
    // comma to finish the sentence.
    const auto add = [&text](bool condition, const wchar_t* entry) {
        if (condition) {
            text += entry;
        }
    };
    // The dedicated records and the generic kind are joined in one condition, so a node that has
    // several of them still lists the name once.
    add(RecordLogs<AccelConfig>(config, CONFIG_ACCEL) || RecordLogs<AccelConfigExt>(config, CONFIG_ACCEL_EXT) ||
            GenericLogs(config, VALUE_ACCELERATION),
        L"Accelerometer, ");
    add(RecordLogs<CompassConfig>(config, CONFIG_COMPASS) || GenericLogs(config, VALUE_COMPASS), L"Compass, ");
    add(RecordLogs<GyroConfig>(config, CONFIG_GYRO) || GenericLogs(config, VALUE_GYROSCOPE), L"Gyroscope, ");
    add(GenericLogs(config, VALUE_PRESSURE), L"Barometer, ");
    add(GenericLogs(config, VALUE_ACCELERATION_HIGH_G), L"Accelerometer (High G), ");
    add(RecordLogs<TemperatureConfig>(config, CONFIG_TEMPERATURE) || GenericLogs(config, VALUE_TEMPERATURE),
        L"Temperature, ");
    add(RecordLogs<HeartBeatConfig>(config, CONFIG_HEARTBEAT), L"Heartbeat, ");
    add(RecordLogs<IMAConfig>(config, CONFIG_IMA), L"IMA, ");
    const auto* gnss = GNSSSettings(config);
    add(gnss != nullptr && Logs(*gnss), L"GNSS, ");
    const auto* tof = OtherAxisSettings<TOFConfiguration>(config, kTimeOfFlightSensor);
    add(tof != nullptr && Logs(*tof), L"Time of Flight, ");
    // Gives at most one entry: sampling wins over the external trigger, and with neither the clock
    // is left out even though logging is on.
    if (const auto* rtc = Find<RTCConfig>(config, CONFIG_RTC); rtc != nullptr && rtc->enableLogging) {
        add(rtc->enableSampling, L"RTC, ");
        add(!rtc->enableSampling && rtc->externalTrigger, L"RTC (External triggered), ");
    }
    add(RecordLogs<ADCConfig>(config, CONFIG_ADC), L"ADC, ");
    add(RecordLogs<DetectionConfig>(config, CONFIG_DETECTION), L"Detection, ");
    const auto* adc2 = Find<ADC2Config>(config, CONFIG_ADC2);
    // A single logging group is enough for the entry; the inputs themselves are not looked at.
    add(adc2 != nullptr && std::any_of(adc2->groups.begin(), adc2->groups.end(),
                                       [](const ADCGroupDescriptor& group) { return Logs(group); }),
        L"Analog Input(s), ");
    add(AnyDescriptor(config, CONFIG_SINGLE_AXIS,
                      [](const AxisConfig& descriptor) {
                          return descriptor.GetSensorID() == kSensorQueriesDAQSensor && SamplerLogs(descriptor);
                      }),
        L"vyraDAQ Channel(s), ");
    // Unlike the entries above, this one needs just the descriptor's presence; no sampling or
    // logging flag is checked.
    add(config.HasConfig(CONFIG_OTHER_AXIS, kIOSensor, AXIS_CONFIGURATION), L"I/O Events, ");
    add(StatusLogged(config, firmware), L"Status, ");

    // Cuts the separator after the last entry and closes with a full stop: "Compass, Gyroscope, "
    // becomes "Compass, Gyroscope.". With no entry there is no comma, and the result is empty
    // rather than a lone full stop.
    const std::size_t lastComma = text.rfind(L',');
    if (lastComma == std::wstring::npos) {
        return {};
    }
    text.resize(lastComma);
    text += L'.';
    return wxString(text);
}

}  // namespace sensor_queries
