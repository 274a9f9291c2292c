// The transformer's lookup by source name and its per-node tables.
#include <gtest/gtest.h>

#include "data/BinaryConverter.h"
#include "data/TransformSample.h"
#include "data/config/StatusConfig.h"
#include "io/ConnectionHandler.h"
#include "io/logger/LogReader.h"
#include "data/NodeValidator.h"
#include "support/FakeLink.h"
#include "support/LogFixture.h"
#include "support/TempDir.h"
#include "tests/io/ManualTimerQueue.h"
#include "tests/data/TransformSampleNodes.h"

namespace tavorin {
namespace {

using test::globalRecord;
using test::radioConfig;
using test::versionResponse;

constexpr unsigned kTransformSampleNodesNode = 0x1234;

std::shared_ptr<TransformSample> makeTransformer(const std::wstring& name = L"COM1",
                                                 ConnectionType type = CONNECTION_SERIAL)
{
    return std::make_shared<TransformSample>(name, type);
}

// A replay read only on request, so that no timer runs; its source name.
class RequestReplay {
public:
    // The members are initialised before this body runs, so file and name can be used here
    // although they are declared further down. The log file is written before the reader is
    // registered for it.
    RequestReplay()
    {
        test::LogFixture().Write(file);
        EXPECT_TRUE(LogReader::UpdateLogReader(LogReaderSettings(file.wstring(), 5000, false, LOG_FILE_TVLOG)));
    }
    // Runs before the members are destroyed, so the reader is gone before its temporary directory
    // goes.
    ~RequestReplay() { LogReader::RemoveLogReader(name); }
    RequestReplay(const RequestReplay&) = delete;
    RequestReplay& operator=(const RequestReplay&) = delete;

    std::shared_ptr<TransformSample> Transformer() const { return LogReader::getTransformer(name); }

private:
    // file is built from dir, and name from file, so this order of declaration must stay.
    const test::TempDir dir;
    const std::filesystem::path file = dir.Path() / "lookup.tvlog";

public:
    const std::wstring name = L"log:" + file.wstring();
};

// The connection and the replay share one name, and the connection wins. An entry with a null
// transformer counts as none, so the lookup goes on to the replay; once both are removed it gives
// null.
TEST(TransformSampleLookup, LinkFirstThenReplayElseEmpty)
{
    // Held by pointer so that the replay can end in the middle of the test. The name is copied
    // because it is still needed after that.
    auto replay = std::make_unique<RequestReplay>();
    const std::wstring name = replay->name;
    const auto replayed = replay->Transformer();
    ASSERT_TRUE(replayed);
    auto link = makeTransformer(name);

    ConnectionHandler::AddConnection(name, link);
    EXPECT_EQ(TransformSample::FindTransformer(name), link);
    ConnectionHandler::AddConnection(name, nullptr);
    EXPECT_EQ(TransformSample::FindTransformer(name), replayed);
    ConnectionHandler::RemoveConnection(name);
    replay.reset();
    EXPECT_EQ(TransformSample::FindTransformer(name), nullptr);
}

// A conversion hides a replay of the same name, and removing the converter brings the replay back.
TEST(TransformSampleLookup, ConversionBeforeReplay)
{
    const RequestReplay replay;
    const std::wstring name = replay.name;
    auto conversion = makeTransformer(name, CONNECTION_UNKNOWN);
    BinaryConverter::AddConverter(name, std::make_shared<BinaryConverter>(conversion));
    EXPECT_EQ(TransformSample::FindTransformer(name), conversion);
    BinaryConverter::RemoveConverter(name);
    EXPECT_EQ(TransformSample::FindTransformer(name), replay.Transformer());
    // Without this check the comparison above would also hold for two null pointers.
    ASSERT_TRUE(replay.Transformer());
}

// Timing, once worked out, is kept when the configuration changes. Both nodes get valid timing
// with 40 slots and then a configuration with 20. Invalidating serial number 0x5A5A0201 reaches
// node 1, which reads 20 afterwards, while node 2 with 0x5A5A0202 still reads the kept 40.
TEST(TransformSampleLookup, InvalidateTimingBySerialNumber)
{
    const std::wstring name = L"invalidate-port";
    auto transformer = makeTransformer(name);
    ConnectionHandler::AddConnection(name, transformer);
    for (unsigned node : {1u, 2u}) {
        transformer->updateConfig(node, test::timedConfig());
        transformer->setServiceInfo(node, versionResponse(11));
        transformer->setSerialInfo(node, test::serialResponse(0x5A5A0200 + node));
        // The timing has to be worked out before the radio record changes below; otherwise there
        // would be no old value for node 2 to keep.
        transformer->getTimingSettings(node, 4, 1042);
        ASSERT_TRUE(transformer->getTimingInfo(node).valid);
        transformer->updateConfig(node, radioConfig(20));
    }
    ConnectionHandler::InvalidateTimingInfo(0x5A5A0201);
    EXPECT_EQ(transformer->getTimingInfo(1).nSlots, 20u);
    EXPECT_EQ(transformer->getTimingInfo(2).nSlots, 40u) << "another serial number";
    ConnectionHandler::RemoveConnection(name);
}

// Sets the interval and the version alone; the other fields keep the defaults of StatusConfig.
std::shared_ptr<TavorinConfig> statusConfig(unsigned interval, StatusConfigVersion version)
{
    auto status = std::make_shared<StatusConfig>();
    status->interval = static_cast<std::uint16_t>(interval);
    status->statusVersion = version;
    auto config = std::make_shared<TavorinConfig>();
    config->AddConfig(status);
    return config;
}

// The version 0 rows fit 90 / interval: 5 gives 18 and 1 gives 90. With version 1 and the default
// flags, or with no status record, the length is 1.
TEST(TransformSampleNodes, BatteryHistoryLengthFollowsStatusRecord)
{
    struct Case {
        const char* name;
        std::shared_ptr<TavorinConfig> config;
        std::size_t capacity;
    };
    const Case cases[] = {
        {"interval 10, version 1, all flags", statusConfig(10, STATUS_CONFIG_V1), 1},
        {"interval 5, version 0", statusConfig(5, STATUS_CONFIG_V0), 18},
        {"interval 1", statusConfig(1, STATUS_CONFIG_V0), 90},
        {"interval 60, version 1, all flags", statusConfig(60, STATUS_CONFIG_V1), 1},
        {"no status record", radioConfig(), 1},
    };
    for (const auto& c : cases) {
        auto transformer = makeTransformer();
        transformer->updateConfig(kTransformSampleNodesNode, c.config);
        // Starts at 0, which no row expects, so a call that leaves it unset fails the test.
        std::size_t capacity = 0;
        transformer->getBatteryHistory(kTransformSampleNodesNode, &capacity);
        EXPECT_EQ(capacity, c.capacity) << c.name;
    }
}

// An update replaces the records it carries and keeps the others: the second one brings 20 slots,
// and the rate of 100 from the first stays.
TEST(TransformSampleNodes, ConfigurationsMerge)
{
    auto transformer = makeTransformer();
    auto first = radioConfig(40);
    first->AddConfig(globalRecord(100));
    transformer->updateConfig(kTransformSampleNodesNode, first);
    transformer->updateConfig(kTransformSampleNodesNode, radioConfig(20));

    const TavorinConfig merged = transformer->getLastConfig(kTransformSampleNodesNode);
    EXPECT_EQ(merged.GetRadioConfig().nSlots, 20);
    EXPECT_EQ(merged.GetGlobalSamplingConfig().freq, 100);
}

// A null configuration is enough to make node 3 known, though it has no records. A version
// response counts only if it was built from payload bytes: node 1 gets a hardware id set by hand
// and is not listed. The result is in ascending order, even though node 3 came first.
TEST(TransformSampleNodes, AvailableNodes)
{
    auto transformer = makeTransformer();
    EXPECT_TRUE(transformer->getAvailableAddrIDs().empty());
    transformer->updateConfig(3, nullptr);
    EXPECT_FALSE(transformer->getLastConfig(3).HasConfigs());

    ServiceResponseGetVersion withoutBytes;
    withoutBytes.hardwareID = static_cast<ServiceHardwareTypeID>(11);
    transformer->setServiceInfo(1, withoutBytes);
    transformer->setServiceInfo(2, versionResponse(11));
    EXPECT_EQ(transformer->getAvailableAddrIDs(), (std::vector<unsigned>{2, 3}));
}

// Reading a node that was never set must give empty or zero values. The channel map has to be a
// valid pointer to an empty map, as the last check dereferences it.
TEST(TransformSampleNodes, UnknownNodeReadsEmpty)
{
    auto transformer = makeTransformer();
    EXPECT_FALSE(transformer->isTransmitting(kTransformSampleNodesNode));
    EXPECT_FALSE(transformer->isRouted(kTransformSampleNodesNode));
    EXPECT_FALSE(transformer->isLogging(kTransformSampleNodesNode));
    EXPECT_EQ(transformer->getLastSn(kTransformSampleNodesNode), 0u);
    EXPECT_FALSE(transformer->getLastConfig(kTransformSampleNodesNode).HasConfigs());
    EXPECT_EQ(transformer->getServiceInfo(kTransformSampleNodesNode).hardwareID, 0u);
    EXPECT_EQ(transformer->getSerialInfo(kTransformSampleNodesNode).serialNr, 0u);
    EXPECT_EQ(transformer->getDeviceInfo(kTransformSampleNodesNode).GetConnectionType(), DEVICE_CONNECTION_UNKNOWN);
    EXPECT_TRUE(transformer->getChannelMap(kTransformSampleNodesNode)->empty());
}

TEST(TransformSampleNodes, SetTransmitSendsOnlyTheGlobalRecord)
{
    auto link = test::FakeLink::Create(L"COM7");
    auto transformer = makeTransformer(L"COM7");
    auto timers = std::make_shared<test::ManualTimerQueue>();
    // The queue is set before Init, so that the polling runs on timers which the test moves by
    // hand.
    transformer->getNodeValidator()->setTimerQueue(timers);
    transformer->Init(link);
    // Past the polling of all nodes, which holds configurations back.
    timers->Advance(std::chrono::milliseconds(2500));
    const auto writesToNode = [&link] {
        std::vector<test::FakeLink::Write> toNode;
        for (const auto& write : link->Writes()) {
            if (write.node == kTransformSampleNodesNode) {
                toNode.push_back(write);
            }
        }
        return toNode;
    };

    transformer->setTransmit(kTransformSampleNodesNode, false);
    EXPECT_TRUE(writesToNode().empty()) << "no global record known";

    auto config = radioConfig();
    auto global = globalRecord(150, 8);
    config->AddConfig(global);
    transformer->updateConfig(kTransformSampleNodesNode, config);
    EXPECT_TRUE(transformer->isTransmitting(kTransformSampleNodesNode));
    // What goes out is the stored global record with transmitEnable cleared. The rate of 150 and
    // the frame size of 8 must come along unchanged, and the radio record, though also stored,
    // must stay out.
    transformer->setTransmit(kTransformSampleNodesNode, false);

    const auto writes = writesToNode();
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(writes[0].node, kTransformSampleNodesNode);
    const TavorinConfig& sent = *writes[0].config;
    EXPECT_FALSE(sent.GetIsRequest());
    EXPECT_FALSE(sent.HasConfig(CONFIG_RADIO));
    EXPECT_FALSE(sent.GetGlobalSamplingConfig().transmitEnable);
    EXPECT_EQ(sent.GetGlobalSamplingConfig().freq, 150);
    EXPECT_EQ(sent.GetGlobalSamplingConfig().frameSize, 8);
    EXPECT_TRUE(transformer->isTransmitting(kTransformSampleNodesNode)) << "nothing is stored until the node answers";
}

// Sending needs a link, so it fails before Init and again after stop. Init also takes over the
// port name of the link, COM8 in place of the COM1 given at construction.
TEST(TransformSampleNodes, SendsFailWithoutLink)
{
    auto transformer = makeTransformer();
    EXPECT_FALSE(transformer->sendConfig(kTransformSampleNodesNode, *radioConfig()));
    auto link = test::FakeLink::Create(L"COM8");
    transformer->Init(link);
    EXPECT_EQ(transformer->getPortName(), L"COM8");
    EXPECT_TRUE(transformer->sendConfig(kTransformSampleNodesNode, *radioConfig()));
    transformer->stop();
    EXPECT_FALSE(transformer->sendConfig(kTransformSampleNodesNode, *radioConfig()));
}

// With true as the second argument, the stored configuration and the logging and routing flags
// stay. With false they are cleared and the node leaves the list of available nodes; the
// sample-count mode set for it outlives both calls.
TEST(TransformSampleNodes, RemoveNode)
{
    auto transformer = makeTransformer();
    const auto fill = [&] {
        transformer->updateConfig(kTransformSampleNodesNode, test::timedConfig());
        transformer->setServiceInfo(kTransformSampleNodesNode, versionResponse(11));
        transformer->setLogging(kTransformSampleNodesNode, true);
        transformer->setRouted(kTransformSampleNodesNode, true);
        transformer->setUseSampleCount(kTransformSampleNodesNode, true);
    };
    fill();
    transformer->removeNode(kTransformSampleNodesNode, true);
    EXPECT_TRUE(transformer->getLastConfig(kTransformSampleNodesNode).HasConfigs());
    EXPECT_TRUE(transformer->isLogging(kTransformSampleNodesNode));
    EXPECT_TRUE(transformer->isRouted(kTransformSampleNodesNode));

    transformer->removeNode(kTransformSampleNodesNode, false);
    EXPECT_FALSE(transformer->getLastConfig(kTransformSampleNodesNode).HasConfigs());
    EXPECT_FALSE(transformer->isLogging(kTransformSampleNodesNode));
    EXPECT_FALSE(transformer->isRouted(kTransformSampleNodesNode));
    EXPECT_EQ(transformer->getServiceInfo(kTransformSampleNodesNode).hardwareID, 0u);
    EXPECT_TRUE(transformer->getAvailableAddrIDs().empty());
    EXPECT_TRUE(transformer->getUseSampleCount(kTransformSampleNodesNode)) << "the sample-count mode survives";
}

}  // namespace
}  // namespace tavorin
