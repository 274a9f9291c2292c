/*
 * Checks two answers a configuration container derives from its records: the lowest modulo and the
 * map from sampling channel to merged channel. Small builders make records and descriptors,
 * withSingleAxis puts descriptors into a generic record inside a container, and the tests then
 * query that container. Descriptors are held by pointer, so one changed later is also changed in
 * containers already built from it. The last test queries before and after adding a record, since
 * an answer already given must not outlive the records it came from.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "data/TavorinConfig.h"
#include "data/config/ADCConfig.h"
#include "data/config/AccelConfig.h"
#include "data/config/CompassConfig.h"
#include "data/config/GenericSensorConfig.h"
#include "data/config/GlobalSamplingConfig.h"
#include "data/config/GyroConfig.h"
#include "data/config/IMAConfig.h"
#include "data/config/SingleAxisConfig.h"
#include "data/config/StatusConfig.h"
#include "data/config/VyraDAQAutoRail.h"
#include "data/config/VyraDAQSettings.h"
#include "data/config/VyraDAQUserGPIO.h"
#include "support/LogCapture.h"

namespace tavorin {
namespace {

std::shared_ptr<GlobalSamplingConfig> global(bool enable, bool transmit, std::uint16_t freq = 200)
{
    auto record = std::make_shared<GlobalSamplingConfig>();
    record->globalEnable = enable;
    record->transmitEnable = transmit;
    record->freq = freq;
    return record;
}

template <class Record>
std::shared_ptr<Record> sampling(std::uint32_t mod, bool transmit = true)
{
    auto record = std::make_shared<Record>();
    record->mod = mod;
    record->enableTransmit = transmit;
    return record;
}

// Of the modulos 4, 3, 2 and 8 the smallest belongs to the gyro, which does not transmit, so a
// transmitting node gets 3.
void addMotion(TavorinConfig& config)
{
    config.AddConfig(sampling<AccelConfig>(4));
    config.AddConfig(sampling<CompassConfig>(3));
    config.AddConfig(sampling<GyroConfig>(2, false));
    config.AddConfig(sampling<ADCConfig>(8));
}

struct ModuloCase {
    std::string name;
    std::function<void(TavorinConfig&)> build;
    unsigned lowestModulo;
};

// With motion records held, the lowest modulo falls back to 1 when the global record is missing or
// does not transmit.
TEST(TavorinConfigChannelMap, LowestModulo)
{
    const std::vector<ModuloCase> cases{
        {"motion records of a transmitting node",
         [](TavorinConfig& c) {
             addMotion(c);
             c.AddConfig(global(true, true));
         },
         3},
        {"motion records, transmission off",
         [](TavorinConfig& c) {
             addMotion(c);
             c.AddConfig(global(true, false));
         },
         1},
        {"motion records without a global record", addMotion, 1},
        {"status interval of a node that does not transmit",
         [](TavorinConfig& c) {
             auto status = std::make_shared<StatusConfig>();
             // With these three measurements off and the node neither enabled nor transmitting,
             // the status interval still counts: 10 at a frequency of 100 gives 10 x 100 = 1000.
             status->enableBattery = status->enablePowerInput = status->enablePowerConsumption = false;
             status->interval = 10;
             c.AddConfig(status);
             c.AddConfig(global(false, false, 100));
         },
         1000},
        {"status interval after a smaller modulo",
         [](TavorinConfig& c) {
             c.AddConfig(std::make_shared<StatusConfig>());
             c.AddConfig(sampling<AccelConfig>(5));
             c.AddConfig(global(true, true, 100));
         },
         5},
        {"IMA messages without a channel",
         [](TavorinConfig& c) {
             auto ima = std::make_shared<IMAConfig>();
             ima->imaVersion = 0;
             // Six values go into one message, so the result is 10 x 6 x 200 = 12000.
             ima->valuesPerMessage = 6;
             ima->interval = 10;
             c.AddConfig(ima);
             c.AddConfig(global(true, true, 200));
         },
         12000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TavorinConfig config;
        c.build(config);
        EXPECT_EQ(config.GetLowestModulo(), c.lowestModulo);
        const auto map = config.GetChannelMap();
        // The motion and IMA records built here add no channel; a status record adds one under its
        // own samplingChannel.
        if (!config.HasConfig(CONFIG_STATUS)) {
            EXPECT_TRUE(map.empty());
        } else {
            EXPECT_EQ(map.count(config.GetStatusConfig().samplingChannel), 1u);
        }
    }
}

// The descriptor keeps its default of sampling enabled, so a test that wants no channel from it
// must clear enableSampling.
std::shared_ptr<SingleAxisConfig> singleAxis(std::uint8_t sensor, std::uint8_t mask, std::uint8_t channel)
{
    auto descriptor = std::make_shared<SingleAxisConfig>(sensor, 1, 0);
    descriptor->instanceMask = mask;
    descriptor->samplingChannel = channel;
    return descriptor;
}

TavorinConfig withSingleAxis(std::vector<std::shared_ptr<AxisConfig>> descriptors)
{
    auto record = std::make_shared<GenericSensorConfig>(CONFIG_SINGLE_AXIS);
    record->descriptors = std::move(descriptors);
    TavorinConfig config;
    config.AddConfig(record);
    return config;
}

// Descriptors on one channel become one entry: masks 1 and 2 combine to 3, the value counts add up
// and the conversion factors are joined in descriptor order. The third descriptor, on channel 9,
// stays apart.
TEST(TavorinConfigChannelMap, DescriptorsSharingAChannelFormOne)
{
    const auto first = singleAxis(0, 1, 6);
    const auto second = singleAxis(0, 2, 6);
    test::LogCapture log(-1);
    const TavorinConfig config = withSingleAxis({first, second, singleAxis(0, 4, 9)});
    const auto map = config.GetChannelMap();
    EXPECT_TRUE(log.Texts().empty());
    ASSERT_EQ(map.size(), 2u);
    const Channel& shared = map.at(6);
    const Channel a = first->GetChannel().second;
    const Channel b = second->GetChannel().second;
    EXPECT_EQ(shared.instanceMask, 3);
    EXPECT_EQ(shared.nValues, a.nValues + b.nValues);
    std::vector<double> factors = a.conversionFactors;
    factors.insert(factors.end(), b.conversionFactors.begin(), b.conversionFactors.end());
    EXPECT_EQ(shared.conversionFactors, factors);

    // Another word size is merged all the same, with a warning.
    second->wordSize = 24;
    test::LogCapture warned(-1);
    // A new container is built because the earlier one was queried before the change. The map is
    // copied into merged, so it outlives the temporary container.
    const auto merged = withSingleAxis({first, second}).GetChannelMap();
    EXPECT_EQ(warned.Texts(), std::vector<std::string>{"Merging Channels with different settings!"});
    EXPECT_EQ(merged.at(6).instanceMask, 3);
    // The channel keeps the word size of the descriptor that came first, not the 24 of the second.
    EXPECT_EQ(merged.at(6).wordSize, first->wordSize);
}

// A descriptor that does not sample leaves no entry at all, not even an empty one under channel 6.
TEST(TavorinConfigChannelMap, CapabilitiesAndDisabledDescriptorsAddNothing)
{
    const auto off = singleAxis(0, 1, 6);
    off->enableSampling = false;
    EXPECT_TRUE(withSingleAxis({off}).GetChannelMap().empty());
}

// The descriptor itself does not sample and has channel 255, so whatever appears in a map comes
// from its entries.
std::shared_ptr<SingleAxisConfig> dataAcquisition(std::uint8_t mask,
                                                  std::vector<std::shared_ptr<VyraDAQChannelConfig>> entries)
{
    auto descriptor = singleAxis(2, mask, 255);
    descriptor->enableSampling = false;
    auto settings = std::make_shared<VyraDAQSettings>();
    settings->descriptors = std::move(entries);
    descriptor->specificSensorSettings = settings;
    return descriptor;
}

std::shared_ptr<VyraDAQChannelConfig> wakeup(std::uint8_t mode, std::uint8_t channel)
{
    auto entry = std::make_shared<VyraDAQChannelConfigWakeupSource>();
    entry->monitoringMode = mode;
    entry->monitoringChannel = channel;
    return entry;
}

// The channel takes its mask 4 from the owning descriptor but reports sensor 10 in place of the
// descriptor's 2, with one 16-bit value and a factor of 1.
TEST(TavorinConfigChannelMap, DataAcquisitionMonitoringChannel)
{
    const auto map = withSingleAxis({dataAcquisition(4, {wakeup(1, 7)})}).GetChannelMap();
    ASSERT_EQ(map.size(), 1u);
    const Channel& channel = map.at(7);
    EXPECT_EQ(channel.wordSize, 16);
    EXPECT_EQ(channel.nValues, 1u);
    EXPECT_EQ(channel.configType, CONFIG_SINGLE_AXIS);
    EXPECT_EQ(channel.sensorID, 10);
    EXPECT_EQ(channel.instanceMask, 4);
    EXPECT_EQ(channel.conversionFactors, std::vector<double>{1.0});

    // A channel number of 255 means none, and mode 0 yields no channel even with a usable number;
    // either one alone leaves the map empty.
    EXPECT_TRUE(withSingleAxis({dataAcquisition(4, {wakeup(1, 255)})}).GetChannelMap().empty());
    EXPECT_TRUE(withSingleAxis({dataAcquisition(4, {wakeup(0, 7)})}).GetChannelMap().empty());
}

// The GPIO input says mask 1 while its owner has mask 2. The mismatch is logged and the owner's
// mask wins, so the values belong to the instance that holds the entry.
TEST(TavorinConfigChannelMap, DataAcquisitionGpioTakesItsOwnersMask)
{
    auto gpio = std::make_shared<VyraDAQChannelConfigUserGPIO>();
    gpio->enableUserGPIO = true;
    gpio->analogIn.enableSampling = true;
    gpio->analogIn.instanceMask = 1;
    gpio->analogIn.samplingChannel = 5;
    test::LogCapture log(-3);
    const auto map = withSingleAxis({dataAcquisition(2, {gpio})}).GetChannelMap();
    EXPECT_EQ(log.Texts(), std::vector<std::string>{"VyraDAQ GPIO has wrong instanceMask: 1!=2"});
    ASSERT_EQ(map.count(5), 1u);
    EXPECT_EQ(map.at(5).instanceMask, 2);
}

TEST(TavorinConfigChannelMap, AddingARecordForgetsTheCache)
{
    TavorinConfig config = withSingleAxis({singleAxis(0, 1, 6)});
    config.AddConfig(global(true, true));
    // Asking here fills whatever is cached, so the query after the next AddConfig would still show
    // one channel if adding a record did not clear it.
    EXPECT_EQ(config.GetChannelMap().size(), 1u);
    EXPECT_EQ(config.GetLowestModulo(), 1u);
    const TavorinConfig copy = config.GetDeepCopy();

    auto record = std::make_shared<GenericSensorConfig>(CONFIG_SINGLE_AXIS);
    // This is sensor 0 again but with instance mask 2, so the held descriptor with mask 1 stays
    // and the map grows to channels 6 and 8. The deep copy, taken before, keeps its single
    // channel.
    auto slower = singleAxis(0, 2, 8);
    slower->mod = 4;
    record->descriptors.push_back(slower);
    config.AddConfig(record);
    EXPECT_EQ(config.GetChannelMap().size(), 2u);
    EXPECT_EQ(copy.GetChannelMap().size(), 1u);
}

}  // namespace
}  // namespace tavorin
