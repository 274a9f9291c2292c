// Log columns: text form, presets and counts sized from a link's nodes.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "SettingsTestSupport.h"
#include "data/DeviceInfo.h"
#include "data/TavorinConfig.h"
#include "data/config/ADC2Config.h"
#include "data/config/ADCConfig.h"
#include "data/config/ConfigChannel.h"
#include "data/config/GenericSensorConfig.h"
#include "data/config/IMAConfig.h"
#include "data/config/IOCapability.h"
#include "data/config/IOConfiguration.h"
#include "data/config/OtherAxisConfig.h"
#include "data/config/SingleAxisConfig.h"
#include "data/config/TOFConfiguration.h"
#include "dll/LogColumns.h"

namespace tavorin {
namespace {

using test::reread;
using test::textOf;
using test::wide;

// Fixes the order and spelling of all 21 options. The counts of ima, io and custom are negative by
// default, and the sign is part of the value written.
const char* const kDefaultColumnsText =
    "LogColumns --sampleNumber=false --seqNrSlotIndex=false --nodeID=true --lostSamples=true --accelerometer=true "
    "--compass=true --gyroscope=true --rssi=true --rtc=true --quaternionEuler=1 --adc=4 --status=false "
    "--accelerometerHighG=false --pressure=false --temperature=false --ima=-1 --io=-2 --custom=-1 --gps=false "
    "--statusRaw=false --sensors=false";

TEST(LogColumns, DefaultsWriteTheirTextAndEmptyTextReadsAsDefaults)
{
    // Three routes must give the same text: the constructor, reading an empty text and reading the
    // full text.
    EXPECT_EQ(textOf(LogColumns()), kDefaultColumnsText);
    EXPECT_EQ(reread<LogColumns>(""), kDefaultColumnsText);
    EXPECT_EQ(reread<LogColumns>(kDefaultColumnsText), kDefaultColumnsText);
}

TEST(LogColumns, NegativeCountsAndUnclampedValuesReadBack)
{
    // The values lie outside what the presets use, such as 9 for quaternionEuler and -7 for adc,
    // to show that reading neither clamps them nor drops a sign.
    const LogColumns parsed(L"LogColumns --io=-2 --adc=-7 --quaternionEuler=9 --custom=0 --ima=12 --sensors=true");
    EXPECT_EQ(parsed.io, -2);
    EXPECT_EQ(parsed.adc, -7);
    EXPECT_EQ(parsed.quaternionEuler, 9);
    EXPECT_EQ(parsed.custom, 0);
    EXPECT_EQ(parsed.ima, 12);
    EXPECT_TRUE(parsed.sensors);
    // The blanks on both sides make this match the whole option and not the start of a longer
    // number such as -25.
    EXPECT_NE(textOf(parsed).find(" --io=-2 "), std::string::npos);
    EXPECT_EQ(reread<LogColumns>(textOf(parsed)), textOf(parsed));
}

struct PresetCase {
    std::string name;
    // Holds either a pointer to a member function, called on the given columns, or a lambda taking
    // them.
    std::function<void(LogColumns&)> apply;
    std::string text;
};

class LogColumnsPreset : public testing::TestWithParam<PresetCase> {};

TEST_P(LogColumnsPreset, OverwritesEveryFieldAndClearsRawStatusAndSensors)
{
    // Starts from values that differ from the defaults, so a field the preset forgets to write
    // shows up in the text. No preset gives -9 for adc, and both raw status and sensors start as
    // true.
    LogColumns columns(L"LogColumns --statusRaw=true --sensors=true --adc=-9 --compass=false --gps=true");
    GetParam().apply(columns);
    EXPECT_EQ(textOf(columns), GetParam().text);
    EXPECT_FALSE(columns.statusRaw);
    EXPECT_FALSE(columns.sensors);
}

// The presets differ in sign as well as size: Imu leaves adc at -4, Analog at 4. Even All keeps
// custom at -1. The last case checks the long constructor by assigning over the changed columns.
INSTANTIATE_TEST_SUITE_P(
    Presets, LogColumnsPreset,
    testing::Values(
        PresetCase{"Imu", &LogColumns::SetIMUDefaults,
                   "LogColumns --sampleNumber=false --seqNrSlotIndex=false --nodeID=true --lostSamples=true "
                   "--accelerometer=true --compass=true --gyroscope=true --rssi=true --rtc=false --quaternionEuler=1 "
                   "--adc=-4 --status=false --accelerometerHighG=true --pressure=true --temperature=true --ima=-1 "
                   "--io=-2 --custom=-1 --gps=false --statusRaw=false --sensors=false"},
        PresetCase{"Analog", &LogColumns::SetAnalogDefaults,
                   "LogColumns --sampleNumber=false --seqNrSlotIndex=false --nodeID=true --lostSamples=true "
                   "--accelerometer=true --compass=false --gyroscope=false --rssi=true --rtc=false "
                   "--quaternionEuler=0 --adc=4 --status=false --accelerometerHighG=false --pressure=false "
                   "--temperature=false --ima=-1 --io=-2 --custom=-1 --gps=false --statusRaw=false --sensors=false"},
        PresetCase{"All", &LogColumns::SetAllDefaults,
                   "LogColumns --sampleNumber=true --seqNrSlotIndex=true --nodeID=true --lostSamples=true "
                   "--accelerometer=true --compass=true --gyroscope=true --rssi=true --rtc=true --quaternionEuler=3 "
                   "--adc=4 --status=true --accelerometerHighG=true --pressure=true --temperature=true --ima=1 "
                   "--io=2 --custom=-1 --gps=true --statusRaw=false --sensors=false"},
        PresetCase{"FullConstructorOfTheDefaults",
                   [](LogColumns& columns) {
                       // Nineteen values by position, in the order of the text up to gps. The raw
                       // status and sensors are not among them and must come out false.
                       // Neighbouring arguments share a type, so a swap would still compile and
                       // only the text comparison would catch it.
                       columns = LogColumns(false, false, true, true, true, true, true, true, true, 1, 4, false, false,
                                            false, false, -1, -2, -1, false);
                   },
                   kDefaultColumnsText}),
    [](const testing::TestParamInfo<PresetCase>& info) { return info.param.name; });

// One node of the fake link: its last configuration and the value counts of
// its custom channels (the node id serves as its serial number).
struct FakeNode {
    std::uint32_t id;
    TavorinConfig config;
    // One entry per channel, so {3, 4} means two channels with seven values together.
    std::vector<unsigned> customValues;
};

TavorinConfig withRecords(const std::vector<std::shared_ptr<AbstractConfig>>& records)
{
    TavorinConfig config;
    for (const auto& record : records) {
        config.AddConfig(record);
    }
    return config;
}

// The caller has to pair the kind with descriptors of the matching class, as the helpers below do.
std::shared_ptr<AbstractConfig> genericRecord(ConfigType kind, std::vector<std::shared_ptr<AxisConfig>> descriptors)
{
    auto record = std::make_shared<GenericSensorConfig>(kind);
    record->descriptors = std::move(descriptors);
    return record;
}

// Counts as two adc columns in the cases below, turning 4 into 2 and -4 into -2.
TavorinConfig adcRecord() { return withRecords({std::make_shared<ADCConfig>()}); }

TavorinConfig adcGroups(unsigned inputs)
{
    auto record = std::make_shared<ADC2Config>();
    // Only the number of inputs matters to the count; their contents stay at their defaults.
    record->inputs.resize(inputs);
    return withRecords({record});
}

// Each set bit of the mask is one channel. Both 0x03 and 0x05 give two, which shows that the bits
// are counted and the highest one is not taken as the number.
TavorinConfig dataAcquisitionChannels(std::uint8_t instanceMask)
{
    auto channels = std::make_shared<SingleAxisConfig>(2, 1, 0);
    channels->instanceMask = instanceMask;
    return withRecords({genericRecord(CONFIG_SINGLE_AXIS, {channels})});
}

// Ports are counted by distinct ID over both records. The capability names 1, 1 and 3, the
// configuration 1, 2, 3 and 4, so the union has four ports and the default io of -2 becomes -4.
TavorinConfig ioPorts()
{
    auto capabilities = std::make_shared<IOCapability>();
    for (const std::uint8_t ioID : {1, 1, 3}) {
        auto port = std::make_shared<IOCapabilityDescriptor>();
        port->ioID = ioID;
        capabilities->descriptors.push_back(port);
    }
    // An empty entry must be passed over without being dereferenced or counted.
    capabilities->descriptors.push_back(nullptr);
    auto capability = std::make_shared<OtherAxisCapability>(1, 0, 0);
    capability->specificSensorSettings = capabilities;

    auto configurations = std::make_shared<IOConfiguration>();
    for (const std::uint8_t ioID : {1, 2, 3, 4}) {
        configurations->descriptors.push_back(std::make_shared<IOConfigurationDescriptorSpecific>(ioID));
    }
    // A common descriptor names no port of its own, so it must not raise the count; the empty
    // entry after it must not either.
    configurations->descriptors.push_back(std::make_shared<IOConfigurationDescriptorCommon>());
    configurations->descriptors.push_back(nullptr);
    auto configuration = std::make_shared<OtherAxisConfig>(1, 0, 0);
    configuration->specificSensorSettings = configurations;
    return withRecords({genericRecord(CONFIG_OTHER_AXIS, {capability, configuration})});
}

// One sensor of 4x4 zones: 16 values per sample.
TavorinConfig timeOfFlight()
{
    auto sensor = std::make_shared<TOFConfiguration>();
    sensor->sensorCount = 1;
    // Zero is the setting that selects 4x4 zones, not a number of zones.
    sensor->zones = 0;
    auto descriptor = std::make_shared<OtherAxisConfig>(10, 0, 0);
    descriptor->specificSensorSettings = sensor;
    return withRecords({genericRecord(CONFIG_OTHER_AXIS, {descriptor})});
}

// With 0 values per message the record must leave the ima count as it was.
TavorinConfig imaRecord(std::uint8_t valuesPerMessage)
{
    auto record = std::make_shared<IMAConfig>();
    record->valuesPerMessage = valuesPerMessage;
    return withRecords({record});
}

const std::wstring kLogColumnsLink = L"/dev/ttyFake";

// Answers for kLogColumnsLink only, as the library interface does for a known link.
LogColumnsNodeSource fakeSource(const std::vector<FakeNode>& nodes)
{
    // Each function below captures its own copy of the nodes, so the source stays usable after the
    // caller's vector is gone. The members for channel map, sampling frequency and running
    // conversion are not assigned; a count update that came to use them would need them here.
    LogColumnsNodeSource source;
    source.nodeIDs = [nodes](const std::wstring& name) {
        std::vector<std::uint32_t> ids;
        for (const auto& node : nodes) {
            // For another name the list stays empty, which is how an unknown link looks to the
            // caller.
            if (name == kLogColumnsLink) {
                ids.push_back(node.id);
            }
        }
        return ids;
    };
    source.configuration = [nodes](const std::wstring&, std::uint32_t id) {
        for (const auto& node : nodes) {
            if (node.id == id) {
                return node.config;
            }
        }
        // A node ID that is not in the list gets a configuration without records instead of an
        // error.
        return TavorinConfig();
    };
    source.deviceInfo = [](const std::wstring&, std::uint32_t id) { return DeviceInfo(id); };
    source.customChannels = [nodes](std::uint64_t serial) {
        std::map<unsigned, Channel> channels;
        for (const auto& node : nodes) {
            // Looks up by serial number and not by link, so a node without any configuration can
            // still have custom channels.
            if (node.id == serial) {
                for (const unsigned values : node.customValues) {
                    // Keys count up from 1, since the size is read before the insertion: {3, 4}
                    // becomes channel 1 with 3 values and channel 2 with 4.
                    channels.emplace(static_cast<unsigned>(channels.size()) + 1, Channel(16, values));
                }
            }
        }
        return channels;
    };
    return source;
}

// The cases fill this by position, so {4, -1, -4, -1} reads as adc, ima, io, custom.
struct Counts {
    std::int32_t adc;
    std::int32_t ima;
    std::int32_t io;
    std::int32_t custom;
};

struct UpdateCase {
    std::string name;
    // Sets the signs and sizes that the update starts from.
    std::function<void(LogColumns&)> preset;
    std::vector<FakeNode> nodes;
    Counts expected;
};

class LogColumnsUpdateCount : public testing::TestWithParam<UpdateCase> {
protected:
    // The node source is shared by all LogColumns objects, so the fake must not stay installed for
    // later tests, two of which look at the default one. This relies on the test body having
    // stored the previous source.
    void TearDown() override { LogColumns::SetNodeSource(previousNodes); }

    LogColumnsNodeSource previousNodes;
};

TEST_P(LogColumnsUpdateCount, SizesCountsKeepingTheirSigns)
{
    previousNodes = LogColumns::SetNodeSource(fakeSource(GetParam().nodes));
    LogColumns columns;
    GetParam().preset(columns);
    // A copy in which only the four counts are replaced. Comparing complete texts then also shows
    // that no other column was changed by the update.
    LogColumns untouched = columns;
    untouched.adc = GetParam().expected.adc;
    untouched.ima = GetParam().expected.ima;
    untouched.io = GetParam().expected.io;
    untouched.custom = GetParam().expected.custom;

    columns.UpdateCount(kLogColumnsLink);
    EXPECT_EQ(textOf(columns), textOf(untouched));

    // For a link without nodes the same preset must come through unchanged, negative counts
    // included.
    LogColumns other;
    GetParam().preset(other);
    const std::string before = textOf(other);
    other.UpdateCount(L"unknown");
    EXPECT_EQ(textOf(other), before);
}

// Leaves the constructor's counts in place: adc 4, ima -1, io -2, custom -1.
const auto kKeep = [](LogColumns&) {};

// Sizes are the largest found over the nodes, in any order: groups of 8 and 2 channels give 8, ima
// messages of 3 and 6 values give 6. Custom channels of a node are added up and compared with its
// time-of-flight values: 3 + 4 = 7 loses to 16, 10 + 9 = 19 wins. The old sign is then put back,
// so -1 becomes -16 or -19. Where nothing is found the old count stays.
INSTANTIATE_TEST_SUITE_P(
    Nodes, LogColumnsUpdateCount,
    testing::Values(
        UpdateCase{"AdcRecordWithImuPresetStaysOff", &LogColumns::SetIMUDefaults, {{5, adcRecord(), {}}},
                   {-2, -1, -2, -1}},
        UpdateCase{"AdcRecordWithAnalogPreset", &LogColumns::SetAnalogDefaults, {{5, adcRecord(), {}}},
                   {2, -1, -2, -1}},
        UpdateCase{"AdcGroupsThenChannels", kKeep,
                   {{1, adcGroups(8), {}}, {2, dataAcquisitionChannels(0x03), {}}}, {8, -1, -2, -1}},
        UpdateCase{"ChannelsThenAdcGroups", kKeep,
                   {{2, dataAcquisitionChannels(0x03), {}}, {1, adcGroups(8), {}}}, {8, -1, -2, -1}},
        UpdateCase{"ChannelInstancesShrinkTheCount", kKeep, {{2, dataAcquisitionChannels(0x05), {}}},
                   {2, -1, -2, -1}},
        UpdateCase{"DistinctIoPortsOfCapabilityAndConfiguration", kKeep, {{3, ioPorts(), {}}}, {4, -1, -4, -1}},
        UpdateCase{"TimeOfFlightAboveCustomChannels", kKeep, {{4, timeOfFlight(), {3, 4}}}, {4, -1, -2, -16}},
        UpdateCase{"CustomChannelsAboveTimeOfFlight", kKeep, {{4, timeOfFlight(), {10, 9}}}, {4, -1, -2, -19}},
        UpdateCase{"CustomChannelsOfANodeWithoutConfiguration", &LogColumns::SetAllDefaults, {{9, {}, {2, 5}}},
                   {4, 1, 2, -7}},
        UpdateCase{"NoNodes", kKeep, {}, {4, -1, -2, -1}},
        UpdateCase{"NodesWithoutRecordsOrChannels", &LogColumns::SetAllDefaults,
                   {{1, {}, {}}, {2, imaRecord(0), {}}}, {4, 1, 2, -1}},
        UpdateCase{"ImaValuesPerMessage", kKeep, {{1, imaRecord(6), {}}}, {4, -6, -2, -1}},
        UpdateCase{"ImaTurnedOn", &LogColumns::SetAllDefaults, {{1, imaRecord(3), {}}, {2, imaRecord(6), {}}},
                   {4, 6, 2, -1}}),
    [](const testing::TestParamInfo<UpdateCase>& info) { return info.param.name; });

TEST(LogColumns, DefaultNodeSourceKnowsNoNodes)
{
    LogColumns columns;
    columns.SetAllDefaults();
    // With no link open the library reports no nodes, so the counts of the preset have to stay.
    columns.UpdateCount(L"/dev/ttyUSB0");
    LogColumns expected;
    expected.SetAllDefaults();
    EXPECT_EQ(textOf(columns), textOf(expected));
}

TEST(LogColumns, DefaultNodeSourceIsTheLibraryInterface)
{
    const LogColumnsNodeSource installed = LogColumns::GetNodeSource();
    // Calling an empty std::function throws, so every member of the installed source must have a
    // target, including those that the fake source above leaves out.
    EXPECT_TRUE(installed.nodeIDs && installed.configuration && installed.deviceInfo && installed.customChannels &&
                installed.channelMap && installed.samplingFrequency && installed.conversionRunning);
}

}  // namespace
}  // namespace tavorin
