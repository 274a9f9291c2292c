// The node-data answers of the registries, read back through a link and a
// conversion registered under their names.
#include "dll/RegistryNodeSource.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "data/BinaryConverter.h"
#include "data/DeviceInfo.h"
#include "data/TavorinConfig.h"
#include "data/TransformSample.h"
#include "data/config/ConfigChannel.h"
#include "io/ConnectionHandler.h"
#include "tests/data/TransformSampleNodes.h"

namespace tavorin {
namespace {

// Checks the functions that RegistryNodeSource hands to LogColumns, which answer questions about a
// source's nodes by source name or serial number. The fixture registers equal two-node
// transformers as a link, as a conversion and under the empty name, and one custom channel for the
// timed node. Parameterised rows compare the answers for known and unknown names, and the later
// tests install the source in LogColumns and watch the column count. The registries and the
// LogColumns node source outlive a test, so the fixture undoes its changes after each one.
const std::wstring kRegistryNodeSourceLink = L"registry-source-link";
const std::wstring kConversion = L"registry-source-file.log";
const std::wstring kUnknown = L"registry-source-unknown";
constexpr std::uint32_t kTimedNode = 3;
constexpr std::uint32_t kRadioNode = 7;
// The node number is added to it, so node 3 gets serial 0x5A5A0203 and node 7 gets 0x5A5A0207.
constexpr std::uint64_t kSerialBase = 0x5A5A0200;
constexpr unsigned kCustomValues = 5;

// Each call builds a separate transformer with the same nodes and serial numbers, so the link and
// the conversion should give equal answers without sharing an object.
std::shared_ptr<TransformSample> transformerWithNodes(const std::wstring& name)
{
    auto transformer = std::make_shared<TransformSample>(name, CONNECTION_SERIAL);
    transformer->updateConfig(kTimedNode, test::timedConfig());
    transformer->updateConfig(kRadioNode, test::radioConfig(20));
    for (const std::uint32_t node : {kTimedNode, kRadioNode}) {
        transformer->setSerialInfo(node, test::serialResponse(kSerialBase + node));
    }
    return transformer;
}

class RegistryNodeSourceTest : public testing::Test {
protected:
    void SetUp() override
    {
        // Under the empty name too, so that asking any registry for it
        // would find nodes.
        for (const std::wstring& name : {kRegistryNodeSourceLink, std::wstring()}) {
            ConnectionHandler::AddConnection(name, transformerWithNodes(name));
        }
        BinaryConverter::AddConverter(kConversion,
                                      std::make_shared<BinaryConverter>(transformerWithNodes(kConversion)));
        // Custom channels are keyed by serial number and not by source name, so this one entry
        // serves the timed node of all three transformers.
        TransformSample::CustomChannelAdd(kSerialBase + kTimedNode, 1, Channel(16, kCustomValues));
        // Saved before a test body runs, because some tests replace the installed source.
        previousNodes = LogColumns::GetNodeSource();
    }
    void TearDown() override
    {
        TransformSample::CustomChannelRemove(kSerialBase + kTimedNode, -1);
        BinaryConverter::RemoveConverter(kConversion);
        for (const std::wstring& name : {kRegistryNodeSourceLink, std::wstring()}) {
            ConnectionHandler::RemoveConnection(name);
        }
        LogColumns::SetNodeSource(previousNodes);
    }

    // Initialised when the fixture is constructed, before SetUp registers anything. The answers
    // must therefore look the name up at the time of the call.
    const LogColumnsNodeSource nodes = RegistryNodeSource();
    LogColumnsNodeSource previousNodes;
};

// For a source without the node the expected values are an empty ID list, serial 0 and a rate of
// -1. The flag for the global record also stands for the radio record, as the test checks both
// with it.
struct SourceCase {
    std::string name;
    std::wstring source;
    std::vector<std::uint32_t> nodeIDs;
    bool timedNodeHasGlobalRecord;
    std::uint64_t timedNodeSerial;
    bool knowsRate;
};

class RegistryNodeSourceAnswers : public RegistryNodeSourceTest, public testing::WithParamInterface<SourceCase> {};

TEST_P(RegistryNodeSourceAnswers, FromTheTransformerServingTheName)
{
    const SourceCase& c = GetParam();
    EXPECT_EQ(nodes.nodeIDs(c.source), c.nodeIDs);
    const TavorinConfig config = nodes.configuration(c.source, kTimedNode);
    EXPECT_EQ(config.HasConfig(CONFIG_GLOBAL_SAMPLING), c.timedNodeHasGlobalRecord);
    EXPECT_EQ(config.HasConfig(CONFIG_RADIO), c.timedNodeHasGlobalRecord);
    EXPECT_EQ(nodes.deviceInfo(c.source, kTimedNode).serialNr, c.timedNodeSerial);
    const double rate = nodes.samplingFrequency(c.source, kTimedNode, CONFIG_GLOBAL_SAMPLING, 0, -1);
    if (c.knowsRate) {
        EXPECT_GT(rate, 0.0);
    } else {
        EXPECT_EQ(rate, -1.0);
    }
    // A registered conversion that never started does not run.
    EXPECT_FALSE(nodes.conversionRunning(c.source));
}

INSTANTIATE_TEST_SUITE_P(
    Sources, RegistryNodeSourceAnswers,
    testing::Values(
        SourceCase{"Link", kRegistryNodeSourceLink, {kTimedNode, kRadioNode}, true, kSerialBase + kTimedNode, true},
        SourceCase{"Conversion", kConversion, {kTimedNode, kRadioNode}, true, kSerialBase + kTimedNode, true},
        SourceCase{"UnknownName", kUnknown, {}, false, 0, false},
        SourceCase{"EmptyNameAsksNoRegistry", L"", {}, false, 0, false}),
    [](const testing::TestParamInfo<SourceCase>& info) { return info.param.name; });

// The radio node has a serial number but no custom channel, which shows that the lookup does not
// return channels of other nodes.
TEST_F(RegistryNodeSourceTest, CustomChannelsBySerialNumber)
{
    const auto channels = nodes.customChannels(kSerialBase + kTimedNode);
    ASSERT_EQ(channels.size(), 1u);
    EXPECT_EQ(channels.at(1).nValues, kCustomValues);
    EXPECT_TRUE(nodes.customChannels(kSerialBase + kRadioNode).empty());
}

TEST_F(RegistryNodeSourceTest, ChannelMapHoldsTheNodesCustomChannels)
{
    const auto channels = nodes.channelMap(kRegistryNodeSourceLink, kTimedNode);
    // Asserted first because at(1) throws when the key is absent.
    ASSERT_EQ(channels.count(1), 1u);
    EXPECT_EQ(channels.at(1).nValues, kCustomValues);
    EXPECT_TRUE(nodes.channelMap(kUnknown, kTimedNode).empty());
    EXPECT_TRUE(nodes.channelMap(L"", kTimedNode).empty());
}

// Functions cannot be compared with each other, so the test looks only at whether one is set: a
// default source has none, the registry source has one.
TEST_F(RegistryNodeSourceTest, GetNodeSourceGivesTheInstalledAnswers)
{
    LogColumns::SetNodeSource({});
    EXPECT_FALSE(LogColumns::GetNodeSource().channelMap);
    LogColumns::SetNodeSource(RegistryNodeSource());
    EXPECT_TRUE(LogColumns::GetNodeSource().channelMap);
}

// The custom column count is negative here: -1 while no nodes are known, then -5 once the timed
// node's channel of five values is found. The second step uses the source that was installed
// before the fixture ran, so it also checks the default installation.
TEST_F(RegistryNodeSourceTest, SizesLogColumnsByDefault)
{
    LogColumns::SetNodeSource({});
    LogColumns columns;
    columns.UpdateCount(kRegistryNodeSourceLink);
    EXPECT_EQ(columns.custom, -1) << "an empty source knows no nodes";

    LogColumns::SetNodeSource(previousNodes);
    columns.UpdateCount(kRegistryNodeSourceLink);
    // The cast comes before the minus sign because negating the unsigned 5 would give 4294967291.
    EXPECT_EQ(columns.custom, -static_cast<std::int32_t>(kCustomValues));
    // A new object starts without the -5 left in the other one.
    LogColumns emptyName;
    emptyName.UpdateCount(L"");
    EXPECT_EQ(emptyName.custom, -1);
}

}  // namespace
}  // namespace tavorin
