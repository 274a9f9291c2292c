// The simulated node's waits: an item is found by what it is, not by
// coming first after the mark, and a wait that ends empty-handed names
// every item that did come.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "data/TavorinCommands.h"
#include "data/TavorinConfig.h"
#include "data/command/ServiceCommands.h"
#include "data/config/GenericSensorConfig.h"
#include "data/config/GlobalSamplingConfig.h"
#include "data/config/SingleAxisConfig.h"
#include "io/headers/APHeader.h"
#include "io/headers/QDPHeader.h"
#include "io/headers/SerialProtocolHeader.h"
#include "sim/SimDevice.h"
#include "wx/support/NodeReceivedItems.h"

namespace studio::test {
namespace {

using namespace tavorin;

// A device with nodes 5 and 6 and no link: the test hands it the frames.
class NodeReceivedItems : public testing::Test {
protected:
    // Both nodes get the same hardware number, so a test tells them apart by address alone.
    // GoogleTest builds a new fixture for each test, so the device's record lists start empty and
    // a mark of 0 means everything delivered in that test.
    void SetUp() override
    {
        for (const unsigned address : {5u, 6u}) {
            sim::SimNodeSpec node;
            node.address = address;
            node.identity = sim::NodeIdentity::Node(32, address);
            device.AddNode(node);
        }
    }
    // A configuration or command item to a node, framed as a serial link writes it.
    void Deliver(unsigned node, const std::vector<std::uint8_t>& item)
    {
        // The node address travels in the AP header, not in the item, so the same item bytes can
        // be sent to either node.
        auto headers = std::make_shared<HeaderMap>();
        (*headers)[AP] = std::make_shared<AddressingProtocolHeader>(0, node, false, 0);
        (*headers)[QDP] = std::make_shared<DataProtocolHeader>(QDP, 0);
        device.Receive(SerialHeader::Create(headers, item, 4, PROTOCOL_VERSION_4));
    }
    // With its single descriptor, the record lets WriteOf(node, record) derive one sensor from it;
    // descriptors of different sensors would make it fall back to any sensor.
    static std::shared_ptr<GenericSensorConfig> SingleAxisRecord(std::uint8_t sensor)
    {
        auto descriptor = std::make_shared<SingleAxisConfig>(sensor, 1, 0);
        descriptor->instanceMask = 1;
        auto record = std::make_shared<GenericSensorConfig>(CONFIG_SINGLE_AXIS);
        record->descriptors = {descriptor};
        return record;
    }
    // The tests use these bytes both as the frame's content and as the expected result, so no
    // encoding is spelled out by hand.
    static std::vector<std::uint8_t> SingleAxisWrite(std::uint8_t sensor)
    {
        TavorinConfig config;
        config.AddConfig(SingleAxisRecord(sensor));
        return config.GetBytes();
    }
    static std::vector<std::uint8_t> GlobalWrite()
    {
        TavorinConfig config;
        config.AddConfig(std::make_shared<GlobalSamplingConfig>());
        return config.GetBytes();
    }

    sim::SimDevice device{sim::SimDevice::Options{}};
};

TEST_F(NodeReceivedItems, AWaitTakesTheItemItNamesWhateverCameBeforeIt)
{
    // An earlier page's send, the one waited for, another node's.
    Deliver(5, SingleAxisWrite(9));
    Deliver(5, SingleAxisWrite(3));
    Deliver(6, GlobalWrite());
    // The marks below are indexes into this list: 0 is sensor 9 to node 5, 1 is sensor 3 to node
    // 5, 2 is the global sampling write to node 6. With another count they would point at other
    // items.
    ASSERT_EQ(device.ConfigRecords().size(), 3u);

    struct Case {
        const char* name;
        std::size_t mark;
        ConfigItemOf wanted;
        std::vector<std::uint8_t> found;
    };
    // Sensor 3 passes over record 0 and takes record 1. Without a sensor, mark 0 stops at record
    // 0, while mark 1 starts behind it and finds record 1.
    const Case cases[] = {
        {"by its sensor", 0, WriteOf(5, CONFIG_SINGLE_AXIS, 3), SingleAxisWrite(3)},
        {"any sensor: the first of the kind", 0, WriteOf(5, CONFIG_SINGLE_AXIS), SingleAxisWrite(9)},
        {"from the mark on", 1, WriteOf(5, CONFIG_SINGLE_AXIS), SingleAxisWrite(3)},
        {"by its node", 0, WriteOf(6, CONFIG_GLOBAL_SAMPLING), GlobalWrite()},
        {"by the record it is", 0, WriteOf(5, *SingleAxisRecord(3)), SingleAxisWrite(3)},
    };
    for (const Case& c : cases) {
        // Names the case in any failure of this round, including one the wait adds itself.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ItemHex(AwaitConfigItem(device, c.mark, c.wanted)), ItemHex(c.found));
    }
}

TEST_F(NodeReceivedItems, AWaitThatEndsEmptyHandedNamesWhatCame)
{
    // Each wait gets a near miss: the right node and kind but sensor 9 instead of 3, then the
    // right command bytes but at node 5 instead of 6.
    Deliver(5, SingleAxisWrite(9));
    const TavorinCommands store(std::make_shared<ServiceStoreConfigRequest>());
    Deliver(5, store.GetBytes());

    testing::TestPartResultArray failures;
    // Both results start as the opposite of what is expected, so the checks pass only if the waits
    // really returned empty and false.
    std::vector<std::uint8_t> found = {1};
    bool commandCame = true;
    {
        // While this object lives, failures of this thread go into the array instead of failing
        // the test. The block ends its life before the checks below, which have to report
        // normally.
        const testing::ScopedFakeTestPartResultReporter reporter(
            testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &failures);
        // The items never come, so a zero limit spares the default wait of 60 seconds.
        found = AwaitConfigItem(device, 0, WriteOf(5, CONFIG_SINGLE_AXIS, 3), std::chrono::seconds(0));
        commandCame = AwaitCommandItem(device, 0, 6, store.GetBytes(), std::chrono::seconds(0));
    }
    EXPECT_TRUE(found.empty());
    EXPECT_FALSE(commandCame);
    // One failure per wait, in call order. This has to be an ASSERT, because reading a result at a
    // missing index aborts the program.
    ASSERT_EQ(failures.size(), 2);
    const std::string config = failures.GetTestPartResult(0).message();
    // The wanted item shows sensor 3 and the listed one sensor 9, so the message tells the two
    // apart.
    EXPECT_NE(config.find("no write of kind 12 sensor 3 to node 5 came; the nodes received:\n  write to 5, kinds 12 "
                          "(sensors 9): " +
                          ItemHex(SingleAxisWrite(9))),
              std::string::npos)
        << config;
    const std::string command = failures.GetTestPartResult(1).message();
    EXPECT_NE(command.find("node 6 never received the command " + ItemHex(store.GetBytes()) +
                           "; the nodes received:\n  to 5: " + ItemHex(store.GetBytes())),
              std::string::npos)
        << command;
}

}  // namespace
}  // namespace studio::test
