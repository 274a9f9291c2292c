// The names of sampling channels, sensor chips and power-management
// entries, from configurations built of the record classes; no window.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "data/TavorinConfig.h"
#include "data/config/ADC2Config.h"
#include "data/config/ConfigChannel.h"
#include "data/config/GenericSensorConfig.h"
#include "data/config/PowerManagementSettings.h"
#include "data/config/SingleAxisConfig.h"
#include "data/config/TripleAxisConfig.h"
#include "wx/sensors/SensorNames.h"

namespace {

using namespace tavorin;
using sensor_names::ConfigToSensorName;

// Builds small configurations in memory and compares the names made for channels, chips and
// power-management entries with expected texts. The helpers put the descriptors of one kind into a
// single generic record, while Of builds the channel on its own, so a test can also ask about a
// sensor that the configuration does not hold. Apart from the analog inputs, the tests run over
// case tables. They use EXPECT, so a failing row is reported and the rows after it still run.
template <class Descriptor>
TavorinConfig WithDescriptors(ConfigType kind, const std::vector<unsigned>& sensors)
{
    // The record's kind and the descriptor class are chosen separately and nothing here checks
    // that they fit. Triples and Singles fix the two pairs in use, so new kinds are best added the
    // same way.
    auto record = std::make_shared<GenericSensorConfig>(kind);
    for (const unsigned sensor : sensors) {
        // Only the sensor number differs between descriptors. It is narrowed to eight bits, so a
        // number above 255 would wrap around.
        record->descriptors.push_back(std::make_shared<Descriptor>(static_cast<std::uint8_t>(sensor), 1, 0));
    }
    TavorinConfig config;
    config.AddConfig(record);
    return config;
}

// The descriptors keep the order of the list. The cases pass 5 before 13 on purpose, to show that
// the numbering does not follow the record's order.
TavorinConfig Triples(const std::vector<unsigned>& sensors)
{
    return WithDescriptors<TripleAxisConfig>(CONFIG_TRIPLE_AXIS, sensors);
}

TavorinConfig Singles(const std::vector<unsigned>& sensors)
{
    return WithDescriptors<SingleAxisConfig>(CONFIG_SINGLE_AXIS, sensors);
}

// Only the DAQ rows pass an instance mask; the other channels keep the empty one.
Channel Of(ConfigType kind, unsigned sensor, std::uint8_t instanceMask = 0)
{
    return Channel(16, 0, kind, instanceMask, static_cast<std::uint8_t>(sensor));
}

// The expected text depends on what else the configuration holds: sensor 5 is "Accelerometer"
// alone or beside a gyroscope, but "Accelerometer 2" as soon as 13 is there too. A sensor that is
// not held gets the plain name without a number.
TEST(SensorNames, ChannelNamesFollowTheRecordKindQuantityAndSensor)
{
    struct Case {
        const char* what;
        TavorinConfig config;
        Channel channel;
        std::string name;
    };
    // Stands in the rows whose name must come from the channel alone, without a record to look up.
    const TavorinConfig none;
    // A DAQ mask with one bit is named by that bit's position counted from 1, so 8 (bit 3) becomes
    // channel 4. An empty mask gives 0. With two bits set, mask 3 is expected as 3, which is the
    // position of neither bit (1 and 2).
    const Case cases[] = {
        // Several sensors of a quantity are numbered in its order of preference (13 before 5).
        {"second accelerometer", Triples({5, 13}), Of(CONFIG_TRIPLE_AXIS, 5), "Accelerometer 2"},
        {"first accelerometer", Triples({5, 13}), Of(CONFIG_TRIPLE_AXIS, 13), "Accelerometer 1"},
        {"one accelerometer", Triples({5}), Of(CONFIG_TRIPLE_AXIS, 5), "Accelerometer"},
        {"one accelerometer beside a gyroscope", Triples({5, 6}), Of(CONFIG_TRIPLE_AXIS, 6), "Gyroscope"},
        {"accelerometer not held", Triples({13}), Of(CONFIG_TRIPLE_AXIS, 5), "Accelerometer"},
        {"triple axis without a quantity", Triples({4}), Of(CONFIG_TRIPLE_AXIS, 4), "Unknown TripleAxis Sensor 4"},
        {"high-g", Triples({3}), Of(CONFIG_TRIPLE_AXIS, 3), "Accelerometer (High-G)"},
        {"compass", Triples({7, 2}), Of(CONFIG_TRIPLE_AXIS, 2), "Compass 2"},
        {"DAQ channel, mask 8", none, Of(CONFIG_SINGLE_AXIS, 2, 8), "vyraDAQ Channel 4"},
        {"DAQ channel, mask 1", none, Of(CONFIG_SINGLE_AXIS, 2, 1), "vyraDAQ Channel 1"},
        {"DAQ channel, empty mask", none, Of(CONFIG_SINGLE_AXIS, 2, 0), "vyraDAQ Channel 0"},
        {"DAQ channel, two bits", none, Of(CONFIG_SINGLE_AXIS, 2, 3), "vyraDAQ Channel 3"},
        {"DAQ GPIO", none, Of(CONFIG_SINGLE_AXIS, 9, 2), "vyraDAQ GPIO 2"},
        {"DAQ monitor", none, Of(CONFIG_SINGLE_AXIS, 10, 1), "vyraDAQ Monitor 1"},
        {"single axis without a name", none, Of(CONFIG_SINGLE_AXIS, 8), "Unknown SingleAxis Sensor 8"},
        {"first barometer", Singles({0, 3}), Of(CONFIG_SINGLE_AXIS, 3), "Barometer 1"},
        {"second barometer", Singles({0, 3}), Of(CONFIG_SINGLE_AXIS, 0), "Barometer 2"},
        {"temperature", Singles({1}), Of(CONFIG_SINGLE_AXIS, 1), "Temperature"},
        {"other axis without a name", none, Of(CONFIG_OTHER_AXIS, 3), "Unknown OtherAxis Sensor 3"},
        {"power management", none, Of(CONFIG_OTHER_AXIS, 0), "Power Management"},
        {"IO", none, Of(CONFIG_OTHER_AXIS, 1), "Input/Output"},
        {"GNSS", none, Of(CONFIG_OTHER_AXIS, 2), "GNSS"},
        {"time of flight", none, Of(CONFIG_OTHER_AXIS, 10), "Time of Flight"},
        {"quad axis", none, Of(CONFIG_QUAD_AXIS, 2), "Unknown QuadAxis Sensor 2"},
        {"dual axis", none, Of(CONFIG_DUAL_AXIS, 0), "Unknown DualAxis Sensor 0"},
        {"board", none, Of(CONFIG_RASK_BOARD, 0), "Rask"},
        {"custom", none, Of(static_cast<ConfigType>(24), 0), "Custom"},
        {"type 23", none, Of(static_cast<ConfigType>(23), 7), "Unknown Sensor 7"},
        {"unset type", none, Of(CONFIG_NONE, 1), "Unknown Sensor 1"},
        {"extended compass", none, Of(CONFIG_COMPASS_EXT, 0), "Compass"},
        {"extended accelerometer", none, Of(CONFIG_ACCEL_EXT, 0), "Accelerometer"},
        {"radio", none, Of(CONFIG_RADIO, 0), "Radio"},
        {"heartbeat", none, Of(CONFIG_HEARTBEAT, 0), "HeartBeat"},
    };
    for (const Case& c : cases) {
        // The middle argument is the sampling channel, which the analog inputs are looked up by.
        // It is 0 in all rows here, so no expected name in this table may depend on it.
        EXPECT_EQ(ConfigToSensorName(c.config, 0, c.channel).ToStdString(), c.name) << c.what;
    }
}

// Input indexes are stored from 0 and shown from 1, so index 2 on channel 5 reads "Analog Input
// 3".
TEST(SensorNames, AnalogInputsAreNamedByTheInputsOnTheirChannel)
{
    auto record = std::make_shared<ADC2Config>();
    const auto input = [](std::uint8_t channel, std::uint8_t index) {
        ADCInputDescriptor descriptor;
        descriptor.samplingChannel = channel;
        descriptor.inputADCIndex = index;
        return descriptor;
    };
    // Listed out of index order: the name counts them up.
    record->inputs = {input(6, 1), input(5, 2), input(6, 0), input(7, 9)};
    TavorinConfig config;
    config.AddConfig(record);
    // The same channel object serves all the questions below; only the sampling channel passed
    // beside it selects the inputs.
    const Channel analog = Of(CONFIG_ADC2, 0);

    EXPECT_EQ(ConfigToSensorName(config, 5, analog), "Analog Input 3");
    // Channel 6 holds index 1 first and index 0 second, yet the text is "1,2", and two inputs turn
    // the word into its plural. The input with index 9 sits on channel 7 and must not appear.
    EXPECT_EQ(ConfigToSensorName(config, 6, analog), "Analog Inputs 1,2");
    // With no input on the channel the singular text stays, including its trailing space, which
    // the comparison needs exactly.
    EXPECT_EQ(ConfigToSensorName(config, 8, analog), "Analog Input ");
    // A configuration without the record (a custom channel of the type) names no inputs instead of failing.
    EXPECT_EQ(ConfigToSensorName(TavorinConfig(), 5, analog), "Analog Input ");
}

// Triple-axis sensor 4, which has no quantity and so gets an "Unknown" channel name, still has a
// chip text with its number. A kind without sensors gives an empty text.
TEST(SensorNames, ChipNamesDropTheFamilyPrefix)
{
    struct Case {
        ConfigType kind;
        unsigned sensor;
        std::string name;
    };
    const Case cases[] = {
        {CONFIG_TRIPLE_AXIS, 4, "TRIPLE AXIS 4"},
        {CONFIG_TRIPLE_AXIS, 0, "MPU9250"},
        {CONFIG_SINGLE_AXIS, 3, "LPS27HH"},
        {CONFIG_GLOBAL_SAMPLING, 0, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(sensor_names::SensorIdToName(c.kind, c.sensor, 0).ToStdString(), c.name) << c.kind << " " << c.sensor;
    }
}

// A single instance 0 is left out of the list, while a single instance 3 is listed. Bipolar
// entries get the names PH1, PH2 and USR only for the full groups 0 to 2 and 4 to 6; the
// incomplete group 0 and 1 falls back to numbered instances.
TEST(SensorNames, PowerManagementEntriesNameTheirKindAndInstances)
{
    using Names = std::vector<wxString>;
    struct Case {
        PowerManagementDescriptorID kind;
        // A set keeps the instances sorted and without duplicates, so the expected names stand in
        // ascending order however a row is written.
        std::set<unsigned char> instances;
        wxString kindName;
        Names instanceNames;
    };
    const Case cases[] = {
        {PowerManagementDescriptorID::BiPolar, {0, 1, 2}, "Bipolar", {"PH1", "PH2", "USR"}},
        {PowerManagementDescriptorID::BiPolar, {4, 5, 6}, "Bipolar", {"PH1", "PH2", "USR"}},
        {PowerManagementDescriptorID::BiPolar, {0, 1}, "Bipolar", {"Instance 0", "Instance 1"}},
        {PowerManagementDescriptorID::UniPolar, {0}, "Unipolar", {}},
        {PowerManagementDescriptorID::UniPolar, {3}, "Unipolar", {"Instance 3"}},
        {PowerManagementDescriptorID::UniPolar, {0, 3}, "Unipolar", {"Instance 0", "Instance 3"}},
        {PowerManagementDescriptorID::Charging, {5}, "Charging", {"Instance 5"}},
        {PowerManagementDescriptorID::Charging, {}, "Charging", {}},
        {PowerManagementDescriptorID::NotGiven, {}, "", {}},
    };
    for (const Case& c : cases) {
        const auto names = sensor_names::PowerManagementDescrToStr({c.kind, c.instances});
        EXPECT_EQ(names.first, c.kindName) << static_cast<int>(c.kind) << ", " << c.instances.size();
        EXPECT_EQ(names.second, c.instanceNames) << static_cast<int>(c.kind) << ", " << c.instances.size();
    }
}

}  // namespace
