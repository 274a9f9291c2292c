/*
 * Converts a choice of log columns to and from settings text, and sizes its multi-valued groups to
 * fit the nodes of a source. One form table, built on first use, serves reading, writing and the
 * option description, so the three share their keys. UpdateCount copies the installed node source,
 * asks it for node ids, configurations and custom channels, keeps the largest count per group and
 * stores it through resize. The installed source is the mutable state shared between callers, and
 * a mutex guards it.
 */
#include "dll/LogColumns.h"

#include <algorithm>
#include <limits>
#include <mutex>
#include <set>
#include <utility>

#include "data/DeviceInfo.h"
#include "data/TavorinConfig.h"
#include "data/config/ADC2Config.h"
#include "data/config/ConfigChannel.h"
#include "data/config/IMAConfig.h"
#include "data/config/IOCapability.h"
#include "data/config/IOConfiguration.h"
#include "data/config/OtherAxisConfig.h"
#include "data/config/TOFConfiguration.h"
#include "dll/RegistryNodeSource.h"
#include "dll/SettingsForm.h"

namespace tavorin {
namespace {

// Sensor ids of the records the counts come from.
constexpr unsigned kDataAcquisitionSensor = 2;  // single-axis channels of the data-acquisition product
constexpr unsigned kIOPortsSensor = 1;          // other-axis IO ports
constexpr unsigned kTimeOfFlightSensor = 10;    // other-axis time-of-flight sensor

// Guards the object behind installedNodeSource(), which takes no lock itself: hold this mutex for
// as long as the returned reference is in use.
std::mutex nodeSourceMutex;
// The library's registries answer until a caller installs others.
LogColumnsNodeSource& installedNodeSource()
{
    // Built on the first call rather than at program start, so it does not depend on the order in
    // which static objects are set up.
    static LogColumnsNodeSource nodeSource = RegistryNodeSource();
    return nodeSource;
}

// The first matching block decides and the blocks are not added up: a configuration with three
// ADC2 inputs that also has CONFIG_ADC gives 3, not 5.
unsigned analogInputs(const TavorinConfig& config)
{
    if (config.HasConfig(CONFIG_ADC2)) {
        return static_cast<unsigned>(config.GetADC2Config().inputs.size());
    }
    if (config.HasConfig(CONFIG_ADC)) {
        // The presence of the block is enough here; its contents are not read.
        return 2;
    }
    if (config.HasConfig(CONFIG_SINGLE_AXIS, kDataAcquisitionSensor, AXIS_CONFIGURATION)) {
        return static_cast<unsigned>(
            config.GetInstances(CONFIG_SINGLE_AXIS, kDataAcquisitionSensor, AXIS_CONFIGURATION).size());
    }
    return 0;
}

// Counts different port ids rather than descriptors, since one port can be described more than
// once: ids 0, 0 and 1 give 2.
unsigned ioPortsCapable(const TavorinConfig& config)
{
    if (!config.HasConfig(CONFIG_OTHER_AXIS, kIOPortsSensor, AXIS_CAPABILITY)) {
        return 0;
    }
    // The cast gives null when the settings are empty or of another type, which then counts as no
    // ports.
    const auto ports = std::dynamic_pointer_cast<IOCapability>(
        config.GetOtherAxisCapability(kIOPortsSensor).specificSensorSettings);
    if (!ports) {
        return 0;
    }
    std::set<unsigned> ioIDs;
    for (const auto& port : ports->descriptors) {
        if (port) {
            ioIDs.insert(port->ioID);
        }
    }
    return static_cast<unsigned>(ioIDs.size());
}

// Same count of different ids as ioPortsCapable, but taken from what is configured, and only from
// descriptors of the Specific type, the ones read for an ioID here.
unsigned ioPortsConfigured(const TavorinConfig& config)
{
    if (!config.HasConfig(CONFIG_OTHER_AXIS, kIOPortsSensor, AXIS_CONFIGURATION)) {
        return 0;
    }
    const auto ports =
        std::dynamic_pointer_cast<IOConfiguration>(config.GetOtherAxisConfig(kIOPortsSensor).specificSensorSettings);
    if (!ports) {
        return 0;
    }
    std::set<unsigned> ioIDs;
    for (const auto& entry : ports->descriptors) {
        // The null test has to come first, because the type query goes through the pointer.
        if (entry && entry->GetConfDescriptorType() == IOConfigurationDescriptorType::Specific) {
            if (const auto* specific = dynamic_cast<const IOConfigurationDescriptorSpecific*>(entry.get())) {
                ioIDs.insert(specific->ioID);
            }
        }
    }
    return static_cast<unsigned>(ioIDs.size());
}

unsigned timeOfFlightValues(const TavorinConfig& config)
{
    if (!config.HasConfig(CONFIG_OTHER_AXIS, kTimeOfFlightSensor, AXIS_CONFIGURATION)) {
        return 0;
    }
    const auto sensor = std::dynamic_pointer_cast<TOFConfiguration>(
        config.GetOtherAxisConfig(kTimeOfFlightSensor).specificSensorSettings);
    // The channel is the second half of what GetChannel returns; missing or differently typed
    // settings count as 0 values.
    return sensor ? sensor->GetChannel().second.nValues : 0;
}

// Only the magnitude changes: a group switched off stays off.
void resize(std::int32_t& field, std::uint64_t count)
{
    // Zero means that no node gave a count, so the field keeps the number it had.
    if (count == 0) {
        return;
    }
    // Capped before the cast so that the count fits the field; the negated maximum fits as well.
    const auto magnitude =
        static_cast<std::int32_t>(std::min<std::uint64_t>(count, std::numeric_limits<std::int32_t>::max()));
    // With a count of 6, a field of 4 becomes 6 and a field of -4 becomes -6.
    field = field < 0 ? -magnitude : magnitude;
}

// Ties each text key to its member, default and help. The defaults repeat the member initialisers
// in the header, so change both together or a default-constructed record and this table disagree.
const settings::Form<LogColumns>& logColumnsForm()
{
    using LC = LogColumns;
    static const settings::Form<LC> form{"LogColumns", {
        text::Flag("sampleNumber", &LC::sampleNumber, false, "enable logging of sample number."),
        text::Flag("seqNrSlotIndex", &LC::seqNrSlotIndex, false,
                   "enable logging of sequence/frame number and slot index."),
        text::Flag("nodeID", &LC::nodeID, true, "enable logging of nodeID"),
        text::Flag("lostSamples", &LC::lostSamples, true, "enable logging of lost samples"),
        text::Flag("accelerometer", &LC::accelerometer, true, "enable logging of accelerometer"),
        text::Flag("compass", &LC::compass, true, "enable logging of compass"),
        text::Flag("gyroscope", &LC::gyroscope, true, "enable logging of gyroscope"),
        text::Flag("rssi", &LC::rssi, true, "enable logging of rssi"),
        text::Flag("rtc", &LC::rtc, true, "enable logging of rtc"),
        text::Signed("quaternionEuler", &LC::quaternionEuler, 1,
                     "enable logging of quaternions (1), Euler angles (2) or both (3). Negative or 0 to disable"),
        text::Signed("adc", &LC::adc, 4, "number of adc inputs to log, 0 or negative to disable"),
        text::Flag("status", &LC::status, false, "enable logging of status (battery, cpu temp, external input)"),
        text::Flag("accelerometerHighG", &LC::accelerometerHighG, false, "enable logging of high-g accelerometer"),
        text::Flag("pressure", &LC::pressure, false, "enable logging of pressure"),
        text::Flag("temperature", &LC::temperature, false, "enable logging of temperature"),
        text::Signed("ima", &LC::ima, -1, "number of ima inputs to log, 0 or negative to disable"),
        text::Signed("io", &LC::io, -2, "number of io inputs to log, 0 or negative to disable"),
        text::Signed("custom", &LC::custom, -1, "number of custom inputs to log, 0 or negative to disable"),
        text::Flag("gps", &LC::gps, false, "enable logging of gps data"),
        text::Flag("statusRaw", &LC::statusRaw, false, "enable logging of raw status data"),
        text::Flag("sensors", &LC::sensors, false, "enable logging of sensor data per sensorID"),
    }, settings::kLogErrorLevel};
    return form;
}

}  // namespace

// The arguments are matched by position, and bool and integer convert into each other silently, so
// a shifted argument still compiles. Check the presets below whenever this list changes.
LogColumns::LogColumns(bool sampleNumber, bool seqNrSlotIndex, bool nodeID, bool lostSamples, bool accelerometer,
                       bool compass, bool gyroscope, bool rssi, bool rtc, std::int32_t quaternionEuler,
                       std::int32_t adc, bool status, bool accelerometerHighG, bool pressure, bool temperature,
                       std::int32_t ima, std::int32_t io, std::int32_t custom, bool gps)
    : sampleNumber(sampleNumber), seqNrSlotIndex(seqNrSlotIndex), nodeID(nodeID), lostSamples(lostSamples),
      accelerometer(accelerometer), compass(compass), gyroscope(gyroscope), rssi(rssi), rtc(rtc),
      quaternionEuler(quaternionEuler), adc(adc), status(status), accelerometerHighG(accelerometerHighG),
      pressure(pressure), temperature(temperature), ima(ima), io(io), custom(custom), gps(gps)
{
}

LogColumns::LogColumns(const std::wstring& text) { logColumnsForm().Read(text, *this, TAVORIN_HERE); }

std::wstring LogColumns::ToString() const { return logColumnsForm().Write(*this); }

boost::program_options::options_description LogColumns::GetOptionDescription() { return logColumnsForm().Describe(); }

LogColumnsNodeSource LogColumns::SetNodeSource(LogColumnsNodeSource nodeSource)
{
    std::lock_guard<std::mutex> lock(nodeSourceMutex);
    // The old source is handed out while the lock is still held, so a caller can install its own
    // and later put back exactly what it replaced.
    return std::exchange(installedNodeSource(), std::move(nodeSource));
}

// Returning a copy lets callers run the functions after the lock is released; a function that
// itself calls SetNodeSource or GetNodeSource then does not deadlock.
LogColumnsNodeSource LogColumns::GetNodeSource()
{
    std::lock_guard<std::mutex> lock(nodeSourceMutex);
    return installedNodeSource();
}

// Takes the maximum over the nodes, not their sum, because the nodes share the same columns. If
// one node has 2 analog inputs and another has 4, an adc of -2 becomes -4.
void LogColumns::UpdateCount(const std::wstring& source)
{
    // One copy for the whole run, so a source installed meanwhile cannot mix its answers with
    // these.
    const LogColumnsNodeSource nodes = GetNodeSource();
    // Calling an empty std::function throws, hence the test before each use.
    if (!nodes.nodeIDs) {
        return;
    }
    std::uint64_t analog = 0;
    std::uint64_t imaValues = 0;
    std::uint64_t ioPorts = 0;
    std::uint64_t customValues = 0;
    for (const std::uint32_t node : nodes.nodeIDs(source)) {
        if (nodes.configuration) {
            const TavorinConfig config = nodes.configuration(source, node);
            analog = std::max<std::uint64_t>(analog, analogInputs(config));
            if (config.HasConfig(CONFIG_IMA)) {
                imaValues = std::max<std::uint64_t>(imaValues, config.GetIMAConfig().valuesPerMessage);
            }
            // A node may report its ports as a capability, as a configuration or as both; the
            // larger count wins.
            ioPorts = std::max<std::uint64_t>({ioPorts, ioPortsCapable(config), ioPortsConfigured(config)});
            customValues = std::max<std::uint64_t>(customValues, timeOfFlightValues(config));
        }
        // Both functions are needed: the serial number from the device info is the key to the
        // custom channels.
        if (nodes.deviceInfo && nodes.customChannels) {
            // Custom channels of one node add up: channels with 3 and 2 values need 5 columns.
            // That sum then competes with the time-of-flight count instead of being added to it.
            std::uint64_t sum = 0;
            for (const auto& [number, channel] : nodes.customChannels(nodes.deviceInfo(source, node).serialNr)) {
                sum += channel.nValues;
            }
            customValues = std::max(customValues, sum);
        }
    }
    // The fields change only after all nodes were asked, so an exception from the source leaves
    // the record as it was.
    resize(adc, analog);
    resize(ima, imaValues);
    resize(io, ioPorts);
    resize(custom, customValues);
}

// Motion sensors and quaternions on, adc off with 4 remembered. Assigning a whole new record also
// resets statusRaw and sensors, which the constructor does not take.
void LogColumns::SetIMUDefaults()
{
    *this = LogColumns(false, false, true, true, true, true, true, true, false, 1, -4, false, true, true, true, -1, -2,
                       -1, false);
}

// Of the motion groups only the accelerometer stays on; adc is on with 4 inputs and the
// orientation columns are off.
void LogColumns::SetAnalogDefaults()
{
    *this = LogColumns(false, false, true, true, true, false, false, true, false, 0, 4, false, false, false, false, -1,
                       -2, -1, false);
}

// Despite the name, custom stays off at -1, and so do statusRaw and sensors.
void LogColumns::SetAllDefaults()
{
    *this = LogColumns(true, true, true, true, true, true, true, true, true, 3, 4, true, true, true, true, 1, 2, -1,
                       true);
}

}  // namespace tavorin
