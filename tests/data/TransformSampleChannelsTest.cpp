// Custom channels per serial number and each node's channel map.
#include <gtest/gtest.h>

#include <functional>

#include "data/TransformSample.h"
#include "data/config/StatusConfig.h"
#include "tests/data/TransformSampleNodes.h"

namespace tavorin {
namespace {

using test::serialResponse;

// Serial numbers of their own, so that the process-wide table of other
// tests does not meet them.
constexpr std::uint64_t kTransformSampleChannelsSerial = 0x5A5A0001;
constexpr std::uint64_t kOtherSerial = 0x5A5A0002;

Channel customChannel(std::uint8_t wordSize, unsigned nValues, std::uint32_t modulo = 1)
{
    Channel channel(wordSize, nValues, CONFIG_NONE);
    channel.modulo = modulo;
    return channel;
}

class TransformSampleChannels : public testing::Test {
protected:
    // Custom channels live in a static table that outlives the transformers, so whatever a test
    // adds must go before the next one starts. TearDown also runs after a failed ASSERT. Channel
    // -1 stands for all channels of the serial number.
    void TearDown() override
    {
        TransformSample::CustomChannelRemove(kTransformSampleChannelsSerial, -1);
        TransformSample::CustomChannelRemove(kOtherSerial, -1);
    }
};

TEST_F(TransformSampleChannels, ArgumentChecks)
{
    struct Case {
        const char* name;
        std::uint64_t serial;
        int channel;
    };
    // A refused add reports nothing, so the check is that the table stays empty for that serial
    // number.
    for (const Case& c : {Case{"serial 0", 0, 3}, Case{"channel 256", kTransformSampleChannelsSerial, 256}, Case{"channel -1", kTransformSampleChannelsSerial, -1}}) {
        TransformSample::CustomChannelAdd(c.serial, c.channel, customChannel(8, 1));
        EXPECT_TRUE(TransformSample::CustomChannelGet(c.serial).empty()) << c.name;
    }
    TransformSample::CustomChannelAdd(kTransformSampleChannelsSerial, 255, customChannel(8, 1));
    // Neither call may remove anything: 300 is out of range, and serial number 0 is refused even
    // with -1. The entry at 255, a number just inside the range, survives both.
    TransformSample::CustomChannelRemove(kTransformSampleChannelsSerial, 300);
    TransformSample::CustomChannelRemove(0, -1);
    EXPECT_EQ(TransformSample::CustomChannelGet(kTransformSampleChannelsSerial).size(), 1u);
}

TEST_F(TransformSampleChannels, RemoveOneOrAll)
{
    TransformSample::CustomChannelAdd(kTransformSampleChannelsSerial, 1, customChannel(8, 1));
    TransformSample::CustomChannelAdd(kTransformSampleChannelsSerial, 2, customChannel(8, 2));
    // The same channel number under another serial number shows that a removal stays within its
    // own.
    TransformSample::CustomChannelAdd(kOtherSerial, 1, customChannel(8, 3));
    TransformSample::CustomChannelRemove(kTransformSampleChannelsSerial, 1);
    EXPECT_EQ(TransformSample::CustomChannelGet(kTransformSampleChannelsSerial).count(2), 1u);
    EXPECT_EQ(TransformSample::CustomChannelGet(kTransformSampleChannelsSerial).size(), 1u);
    TransformSample::CustomChannelRemove(kTransformSampleChannelsSerial, -1);
    EXPECT_TRUE(TransformSample::CustomChannelGet(kTransformSampleChannelsSerial).empty());
    EXPECT_EQ(TransformSample::CustomChannelGet(kOtherSerial).size(), 1u);
}

// Builds a configuration whose one record places the status on the given channel, so a node's map
// gets just that channel from it. The number is stored in eight bits and has to stay below 256.
std::shared_ptr<TavorinConfig> statusOnChannel(unsigned channel)
{
    auto status = std::make_shared<StatusConfig>();
    status->samplingChannel = static_cast<std::uint8_t>(channel);
    auto config = std::make_shared<TavorinConfig>();
    config->AddConfig(status);
    return config;
}

TEST_F(TransformSampleChannels, EveryCachedMapSeesAChange)
{
    TransformSample first(L"first", CONNECTION_SERIAL);
    TransformSample second(L"second", CONNECTION_SERIAL);
    // Two transformers with two nodes each share one serial number, which makes four cached maps.
    // The static add further down is not told of any transformer, yet it has to reach all four.
    for (TransformSample* transformer : {&first, &second}) {
        for (unsigned node : {1u, 2u}) {
            transformer->setSerialInfo(node, serialResponse(kTransformSampleChannelsSerial));
            transformer->updateConfig(node, statusOnChannel(3));
            const auto before = transformer->getChannelMap(node);
            ASSERT_EQ(before->count(3), 1u);
            // Comparing the shared pointers checks identity, not content. As the first pointer is
            // still held, a rebuilt map could not land on the same address and pass by chance.
            EXPECT_EQ(transformer->getChannelMap(node), before) << "cached";
        }
    }
    // Copied before the add, because the custom channel then takes the place of the configured one
    // under the same number.
    const Channel configured = first.getChannelMap(1)->at(3);
    TransformSample::CustomChannelAdd(kTransformSampleChannelsSerial, 3, customChannel(8, 5));
    TransformSample::CustomChannelAdd(kTransformSampleChannelsSerial, 200, customChannel(32, 1));

    for (TransformSample* transformer : {&first, &second}) {
        for (unsigned node : {1u, 2u}) {
            const auto map = transformer->getChannelMap(node);
            // Channel 3 is replaced, not doubled, and channel 200 has no configured counterpart,
            // so there are two entries.
            ASSERT_EQ(map->size(), 2u);
            EXPECT_EQ(map->at(3), customChannel(8, 5));
            EXPECT_NE(map->at(3), configured);
            EXPECT_EQ(map->at(200), customChannel(32, 1));
        }
    }
}

// Custom channels reach a node through its serial number alone, with no configuration needed. Node
// 2, about which nothing is known, still gets an empty map and not a null pointer.
TEST_F(TransformSampleChannels, NodesWithoutConfigurationOrSerial)
{
    TransformSample transformer(L"port", CONNECTION_SERIAL);
    TransformSample::CustomChannelAdd(kTransformSampleChannelsSerial, 9, customChannel(16, 3));
    transformer.setSerialInfo(1, serialResponse(kTransformSampleChannelsSerial));
    const auto map = transformer.getChannelMap(1);
    ASSERT_EQ(map->size(), 1u);
    EXPECT_EQ(map->at(9), customChannel(16, 3));
    EXPECT_TRUE(transformer.getChannelMap(2)->empty()) << "serial unknown";
}

TEST_F(TransformSampleChannels, AnEmptyMapIsKeptUntilTheSerialNumberOrConfigurationChanges)
{
    TransformSample::CustomChannelAdd(kTransformSampleChannelsSerial, 9, customChannel(16, 3));
    TransformSample transformer(L"port", CONNECTION_SERIAL);
    // The custom channel is already in the table, but the node's serial number is not known yet,
    // so the map is empty. That empty result is cached like any other, and setSerialInfo and
    // updateConfig each have to drop it.
    transformer.updateConfig(1, std::make_shared<TavorinConfig>());
    const auto empty = transformer.getChannelMap(1);
    ASSERT_TRUE(empty->empty());
    EXPECT_EQ(transformer.getChannelMap(1), empty) << "kept";
    transformer.setSerialInfo(1, serialResponse(kTransformSampleChannelsSerial));
    EXPECT_EQ(transformer.getChannelMap(1)->count(9), 1u) << "the serial number brings its custom channel";
    transformer.updateConfig(1, statusOnChannel(3));
    EXPECT_EQ(transformer.getChannelMap(1)->size(), 2u) << "and the configuration its own";
}

TEST_F(TransformSampleChannels, CustomModuloLowersTimingModulo)
{
    TransformSample transformer(L"port", CONNECTION_SERIAL);
    transformer.setSerialInfo(1, serialResponse(kTransformSampleChannelsSerial));
    // With neither a configuration nor a hardware version the timing is not valid and the modulo
    // is 1. The custom channel's modulo of 4 must still show on the next call.
    EXPECT_EQ(transformer.getTimingInfo(1).modulo, 1u);
    TransformSample::CustomChannelAdd(kTransformSampleChannelsSerial, 9, customChannel(16, 3, 4));
    EXPECT_EQ(transformer.getTimingInfo(1).modulo, 4u) << "not valid: derived again";
}

// The context a message's blocks are decoded with is kept between messages:
// after each change it still equals what the single questions answer.
TEST_F(TransformSampleChannels, TheBlockContextFollowsEveryChange)
{
    constexpr unsigned kNode = 4;
    TransformSample transformer(L"port", CONNECTION_SERIAL);
    transformer.updateConfig(kNode, test::timedConfig());
    transformer.setServiceInfo(kNode, test::versionResponse(11));
    // Called for its effect, not its result: with the configuration and the version in place it
    // makes the timing known, so the context has something that could go stale in the steps below.
    transformer.getTimingSettings(kNode, 4, 1042);
    ASSERT_TRUE(transformer.getBlockContext(kNode).timingKnown) << "kept from here on";
    struct Change {
        const char* name;
        std::function<void()> apply;
    };
    // The steps run in this order on one transformer and build on each other. The serial number
    // has to come before the custom channel, or the add would not concern this node, and the
    // removal comes last because it discards what the others set up.
    const Change changes[] = {
        {"configuration", [&] { transformer.updateConfig(kNode, statusOnChannel(3)); }},
        {"hardware", [&] { transformer.setServiceInfo(kNode, test::versionResponse(6)); }},
        {"serial number", [&] { transformer.setSerialInfo(kNode, serialResponse(kTransformSampleChannelsSerial)); }},
        {"custom channel",
         [&] { TransformSample::CustomChannelAdd(kTransformSampleChannelsSerial, 9, customChannel(16, 3)); }},
        {"sample counting", [&] { transformer.setUseSampleCount(kNode, true); }},
        {"timing dropped", [&] { transformer.clearCachedInfo(kNode); }},
        {"node removed", [&] { transformer.removeNode(kNode, false); }},
    };
    for (const Change& change : changes) {
        change.apply();
        // The context is read before the single getters, so they cannot have refreshed a cache on
        // its behalf.
        const auto context = transformer.getBlockContext(kNode);
        EXPECT_EQ(context.channels, transformer.getChannelMap(kNode)) << change.name;
        EXPECT_EQ(*context.channels, *transformer.getChannelMap(kNode)) << change.name;
        EXPECT_EQ(context.hardwareID, transformer.getHardwareID(kNode)) << change.name;
        EXPECT_EQ(context.useSampleCount, transformer.getUseSampleCount(kNode)) << change.name;
        const TimingInfo timing = transformer.getTimingInfo(kNode);
        EXPECT_EQ(context.timing.valid, timing.valid) << change.name;
        EXPECT_EQ(context.timing.nSlots, timing.nSlots) << change.name;
        EXPECT_EQ(context.timing.frameSize, timing.frameSize) << change.name;
    }
    // Channel 9 is still in the static table here, since only TearDown removes it. It is missing
    // from the map because the node no longer has a serial number to look it up with.
    EXPECT_EQ(transformer.getChannelMap(kNode)->count(9), 0u) << "removed with the node's serial number";
}

}  // namespace
}  // namespace tavorin
