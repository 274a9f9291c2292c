/*
 * Turns configuration values into display names and, for the power-management tree, turns names
 * back into values. ConfigToSensorName chooses by the channel's configuration type; the generic
 * axis kinds go on to helpers that look at the measured quantity, the sensor ID or the instance
 * mask, and analog inputs are looked up in the ADC2 record. PowerManagementDescrToStr and
 * PowerManagementDescrFromItem are a pair: the second compares with the literal texts the first
 * makes, so a text changed in one has to change in the other too.
 */
#include "wx/sensors/SensorNames.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "data/TavorinConfig.h"
#include "data/config/ADC2Config.h"
#include "data/config/ConfigChannel.h"
#include "data/config/PowerManagementSettings.h"
#include "data/config/SpecificSensorSettings.h"

namespace sensor_names {
namespace {

using tavorin::PowerManagementDescriptorID;

// These IDs have this meaning under CONFIG_SINGLE_AXIS alone: in OtherAxisName the numbers 2 and
// 10 stand for GNSS and Time of Flight.
constexpr unsigned kDAQChannelSensor = 2;
constexpr unsigned kDAQGPIOSensor = 9;
constexpr unsigned kDAQMonitorSensor = 10;
// The search includes this index, so an input with index 255 would get no number in the name.
constexpr unsigned kLastAnalogInputIndex = 254;

// " 2" for the second of several sensors of the channel's quantity, else empty.
wxString NumberingSuffix(const tavorin::TavorinConfig& config, const tavorin::Channel& channel)
{
    // The number is the sensor's place in this list, not its ID: with the IDs 4 and 7, sensor 7
    // gets " 2".
    const std::vector<unsigned> ids = config.GetSensorIDs(tavorin::SpecificSensorSettings::GetType(channel));
    const auto position = std::find(ids.begin(), ids.end(), unsigned{channel.sensorID});
    // A sensor that is alone for its quantity, or whose ID is not in the list, keeps the plain
    // name.
    if (ids.size() < 2 || position == ids.end()) {
        return {};
    }
    return wxString::Format(" %u", static_cast<unsigned>(position - ids.begin() + 1));
}

// The instance a one-bit mask names, counted from 1; the logarithm of an
// empty mask would be minus infinity, so that one names instance 0.
unsigned InstanceNumber(std::uint8_t instanceMask)
{
    if (instanceMask == 0) {
        return 0;
    }
    // Mask 0x04 gives log2 = 2, plus 1 = instance 3. Rounding rather than truncating keeps a
    // logarithm that comes out just below a whole number from naming the instance before. The
    // result is meaningful for masks with a single bit set.
    return static_cast<unsigned>(std::lround(std::log2(static_cast<double>(instanceMask)) + 1.0));
}

// The inputs on the channel, by ADC index; without a record (a custom
// channel or a calibration result of the type) the name has no numbers.
wxString AnalogInputName(const tavorin::TavorinConfig& config, unsigned samplingChannel)
{
    std::vector<unsigned> numbers;
    if (config.HasConfig(tavorin::CONFIG_ADC2)) {
        const std::vector<tavorin::ADCInputDescriptor>& inputs = config.GetADC2Config().inputs;
        // Walking the indices outside and the inputs inside puts the numbers in ascending order
        // whatever the order in the record: indices 3 and 0 on one channel become "1,4". The size
        // check ends the walk early once every input of the record has been found.
        for (unsigned index = 0; index <= kLastAnalogInputIndex && numbers.size() < inputs.size(); ++index) {
            for (const tavorin::ADCInputDescriptor& input : inputs) {
                if (input.samplingChannel == samplingChannel && input.inputADCIndex == index) {
                    numbers.push_back(index);
                }
            }
        }
    }
    // The plural starts at two numbers. Without numbers the name is "Analog Input " with its
    // trailing blank, which matters to code that compares names.
    wxString name = numbers.size() >= 2 ? "Analog Inputs " : "Analog Input ";
    for (std::size_t at = 0; at < numbers.size(); ++at) {
        // ADC indices count from 0, the displayed numbers from 1; the addition binds tighter than
        // the stream operator.
        name << (at == 0 ? "" : ",") << numbers[at] + 1;
    }
    return name;
}

// The quantity decides the name, so different chips measuring the same thing share a word and are
// told apart by NumberingSuffix. The sensor ID itself is shown just for a quantity not listed
// here.
wxString TripleAxisName(const tavorin::TavorinConfig& config, const tavorin::Channel& channel)
{
    switch (tavorin::SpecificSensorSettings::GetType(channel)) {
    case tavorin::VALUE_ACCELERATION:
        return "Accelerometer" + NumberingSuffix(config, channel);
    case tavorin::VALUE_GYROSCOPE:
        return "Gyroscope" + NumberingSuffix(config, channel);
    case tavorin::VALUE_COMPASS:
        return "Compass" + NumberingSuffix(config, channel);
    case tavorin::VALUE_ACCELERATION_HIGH_G:
        return "Accelerometer (High-G)" + NumberingSuffix(config, channel);
    default:
        return wxString::Format("Unknown TripleAxis Sensor %u", unsigned{channel.sensorID});
    }
}

// Works in two stages: a pressure or temperature sensor is named by its quantity, and the sensor
// ID is looked at for the others. A vyraDAQ ID is therefore not reached when the channel's
// quantity is one of those two.
wxString SingleAxisName(const tavorin::TavorinConfig& config, const tavorin::Channel& channel)
{
    switch (tavorin::SpecificSensorSettings::GetType(channel)) {
    case tavorin::VALUE_PRESSURE:
        return "Barometer" + NumberingSuffix(config, channel);
    case tavorin::VALUE_TEMPERATURE:
        return "Temperature" + NumberingSuffix(config, channel);
    default:
        break;
    }
    switch (channel.sensorID) {
    case kDAQChannelSensor:
        return wxString::Format("vyraDAQ Channel %u", InstanceNumber(channel.instanceMask));
    case kDAQGPIOSensor:
        return wxString::Format("vyraDAQ GPIO %u", InstanceNumber(channel.instanceMask));
    case kDAQMonitorSensor:
        return wxString::Format("vyraDAQ Monitor %u", InstanceNumber(channel.instanceMask));
    default:
        return wxString::Format("Unknown SingleAxis Sensor %u", unsigned{channel.sensorID});
    }
}

// The IDs are those of the CONFIG_OTHER_AXIS kind and must not be mixed with the single-axis
// constants above.
wxString OtherAxisName(unsigned sensorID)
{
    switch (sensorID) {
    case 0:
        return "Power Management";
    case 1:
        return "Input/Output";
    case 2:
        return "GNSS";
    case 10:
        return "Time of Flight";
    default:
        return wxString::Format("Unknown OtherAxis Sensor %u", sensorID);
    }
}

}  // namespace

wxString ConfigToSensorName(const tavorin::TavorinConfig& config, unsigned samplingChannel,
                            const tavorin::Channel& channel)
{
    const unsigned sensorID = channel.sensorID;
    switch (channel.configType) {
    case tavorin::CONFIG_RADIO:
        return "Radio";
    case tavorin::CONFIG_GLOBAL_SAMPLING:
        return "Global";
    case tavorin::CONFIG_ACCEL:
    case tavorin::CONFIG_ACCEL_EXT:
        return "Accelerometer";
    case tavorin::CONFIG_COMPASS:
    case tavorin::CONFIG_COMPASS_EXT:
        return "Compass";
    case tavorin::CONFIG_TRIPLE_AXIS:
        return TripleAxisName(config, channel);
    case tavorin::CONFIG_STATUS:
        return "Status";
    case tavorin::CONFIG_HEARTBEAT:
        return "HeartBeat";
    case tavorin::CONFIG_TEMPERATURE:
        return "Temperature";
    case tavorin::CONFIG_CORRELATION:
        return "Correlation";
    case tavorin::CONFIG_LOGGING:
        return "Logging";
    case tavorin::CONFIG_IMA:
        return "IMA";
    case tavorin::CONFIG_RTC:
        return "RTC";
    case tavorin::CONFIG_SINGLE_AXIS:
        return SingleAxisName(config, channel);
    case tavorin::CONFIG_GYRO:
        return "Gyroscope";
    case tavorin::CONFIG_QUAD_AXIS:
        return wxString::Format("Unknown QuadAxis Sensor %u", sensorID);
    case tavorin::CONFIG_ADC:
        return "ADC";
    case tavorin::CONFIG_DETECTION:
        return "Detection";
    case tavorin::CONFIG_ADC2:
        return AnalogInputName(config, samplingChannel);
    case tavorin::CONFIG_DUAL_AXIS:
        return wxString::Format("Unknown DualAxis Sensor %u", sensorID);
    case tavorin::CONFIG_RASK_BOARD:
        return "Rask";
    case tavorin::CONFIG_OTHER_AXIS:
        return OtherAxisName(sensorID);
    default:
        break;
    }
    // 24 is the custom channels' type; it has no enumerator.
    if (static_cast<unsigned>(channel.configType) == 24) {
        return "Custom";
    }
    // Shows the sensor ID, not the configuration type that was not recognised.
    return wxString::Format("Unknown Sensor %u", sensorID);
}

wxString SensorIdToName(tavorin::ConfigType configType, unsigned sensorID, unsigned kind)
{
    const std::wstring core = tavorin::SpecificSensorSettings::SensorIdToName(configType, sensorID, kind);
    const std::size_t underscore = core.find(L'_');
    // A name without an underscore gives an empty text, which callers can take as "no name".
    if (underscore == std::wstring::npos) {
        return {};
    }
    // Cuts at the first underscore only; the later ones become blanks, so "AB_CD_EF" becomes "CD
    // EF".
    std::wstring name = core.substr(underscore + 1);
    std::replace(name.begin(), name.end(), L'_', L' ');
    return name;
}

std::pair<wxString, std::vector<wxString>> PowerManagementDescrToStr(const PowerManagementEntry& entry)
{
    const auto& [kind, instances] = entry;
    std::pair<wxString, std::vector<wxString>> names;
    switch (kind) {
    case PowerManagementDescriptorID::UniPolar:
        names.first = "Unipolar";
        break;
    case PowerManagementDescriptorID::BiPolar:
        names.first = "Bipolar";
        break;
    case PowerManagementDescriptorID::Charging:
        names.first = "Charging";
        break;
    // Another kind leaves the name empty, though its instances may still be listed below.
    default:
        break;
    }
    // The phase names depend on the count of three, not on which instance numbers are in the set.
    if (kind == PowerManagementDescriptorID::BiPolar && instances.size() == 3) {
        names.second = {"PH1", "PH2", "USR"};
    } else if (instances.size() >= 2 || (instances.size() == 1 && *instances.begin() != 0)) {
        // The set yields the instances in ascending order. An empty set or the single instance 0
        // does not get here and has no child items; PowerManagementDescrFromItem accordingly reads
        // a childless item as instance 0.
        for (const unsigned char instance : instances) {
            names.second.push_back(wxString::Format("Instance %u", unsigned{instance}));
        }
    }
    return names;
}

std::pair<tavorin::PowerManagementDescriptorID, int> PowerManagementDescrFromItem(const wxString& itemText,
                                                                                   const wxString& parentText,
                                                                                   bool hasChildren)
{
    PowerManagementDescriptorID kind = PowerManagementDescriptorID::NotGiven;
    // The kind is found in the parent's text for an instance item and in the item's own text for a
    // kind item; with neither it stays NotGiven.
    if (parentText == "Unipolar" || itemText == "Unipolar") {
        kind = PowerManagementDescriptorID::UniPolar;
    } else if (parentText == "Bipolar" || itemText == "Bipolar") {
        kind = PowerManagementDescriptorID::BiPolar;
    } else if (parentText == "Charging" || itemText == "Charging") {
        kind = PowerManagementDescriptorID::Charging;
    }

    if (itemText.StartsWith("Instance ")) {
        unsigned long number = 0;
        // "Instance 3" gives 3. Text that is no number, or a number too large for the int
        // returned, falls back to instance 0.
        if (!itemText.AfterLast(' ').ToULong(&number) || number > static_cast<unsigned long>(INT_MAX)) {
            number = 0;
        }
        return {kind, static_cast<int>(number)};
    }
    if (kind == PowerManagementDescriptorID::BiPolar) {
        // The position is the instance returned, so "PH2" gives 1; the order has to match the list
        // in PowerManagementDescrToStr.
        static const wxString kPhases[] = {"PH1", "PH2", "USR"};
        for (int phase = 0; phase < 3; ++phase) {
            if (itemText == kPhases[phase]) {
                return {kind, phase};
            }
        }
    }
    // What is left is a kind item: with children it stands for all its instances (-1), without any
    // for the single instance 0.
    return {kind, hasChildren ? -1 : 0};
}

}  // namespace sensor_names
