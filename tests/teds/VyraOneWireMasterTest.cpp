/*
 * Drives a one-wire master over a simulated device connection, from enabling through discovery and
 * memory reads to time-out and destruction. The node queues its replies and the test hands them
 * over, one at a time where the order of requests is checked and all together elsewhere. Time-outs
 * run on a manual clock that moves only when advanced, while the pause before a poller's read is
 * real time. The items sent show what the master did: in the C7 items byte 4 is the channel mask
 * and byte 6 tells mode request (0), write (1) and read (2) apart.
 */
#include <gtest/gtest.h>

#include "data/Strings.h"
#include "io/ManualTimerQueue.h"
#include "teds/CarriageTestSupport.h"
#include "teds/RelayTestSupport.h"
#include "teds/VyraOneWireMaster.h"

namespace tavorin::test {
namespace {

using namespace std::chrono_literals;

const std::wstring kPort = L"sim-port";
constexpr unsigned kNode = 5;
constexpr unsigned kChannel = 3;

// Node 5, channel 3, TEDS mode 1, no poll pause, on the manual clock.
class CarriageTest : public ::testing::Test {
protected:
    CarriageTest()
    {
        // The relay belongs to the channel under test; the device must be on it before a discovery
        // runs.
        node->Relay(kChannel).AddDevice(image);
        master->AddListener(std::make_shared<BusRecorder>(events));
    }

    std::unique_ptr<VyraOneWireMaster> MakeMaster()
    {
        return std::make_unique<VyraOneWireMaster>(kPort, kNode, kChannel, VyraDAQTEDSMode{1}, node, timers,
                                                   VyraOneWireMaster::Timing{0ms, 10s});
    }
    // The items sent since the last call.
    std::vector<Bytes> NewlySent()
    {
        const auto all = node->Sent();
        // Works on one copy of the list, so that the range returned and the new mark agree.
        // Calling it without using the result just moves the mark forward.
        std::vector<Bytes> fresh(all.begin() + static_cast<std::ptrdiff_t>(seen), all.end());
        seen = all.size();
        return fresh;
    }
    // Up to the acknowledged write, after which a poller pauses before its read.
    void StartPoller()
    {
        // The three deliveries acknowledge the mode request, the C1 request and the write. The
        // poller's read is then still to come, which is the state the destruction tests need.
        master->Enable(true);
        node->DeliverOne();
        node->DeliverOne();
        node->DeliverOne();
    }
    void Configure()
    {
        master->Enable(true);
        node->DeliverAll();
        // A failed assertion leaves only this helper, not the calling test.
        ASSERT_EQ(master->GetState(), AbstractOneWireMaster::kReady);
        // Forgets the ready line and the items of the configuration, so later checks see only what
        // follows.
        events.lines.clear();
        NewlySent();
    }

    DS2430AImage image = DS2430AImage::WithSerial(0);
    std::shared_ptr<SimulatedTedsNode> node = std::make_shared<SimulatedTedsNode>(kPort, kNode);
    std::shared_ptr<ManualTimerQueue> timers = std::make_shared<ManualTimerQueue>();
    // MakeMaster uses the node and the timers, so both must be declared above this member.
    std::unique_ptr<VyraOneWireMaster> master = MakeMaster();
    Events events;
    std::size_t seen = 0;
};

TEST_F(CarriageTest, EnablingWalksTheModeRequestsOneAcknowledgementAtATime)
{
    master->Enable(true);
    // The first byte is the item's length, here 8, and the fifth is the mask of channel 3, 1 << 3
    // = 0x08. Just one item is out, because the next waits for this one's acknowledgement.
    EXPECT_EQ(NewlySent(), std::vector<Bytes>{Hex(L"08 C7 02 0E 08 08 00 01")});
    ASSERT_TRUE(node->DeliverOne());
    EXPECT_EQ(NewlySent(), std::vector<Bytes>{Hex(L"04 C1 0B 04")});
    ASSERT_TRUE(node->DeliverOne());
    EXPECT_EQ(NewlySent(), std::vector<Bytes>{Hex(L"11 C7 02 0E 08 08 01 84 05 00 06 00 07 00 08 00 85")});
    // Two acknowledgements are not enough: the master becomes ready only with the answer to the
    // read, which also brings the protocol name.
    EXPECT_EQ(master->GetState(), AbstractOneWireMaster::kEnabling);
    ASSERT_TRUE(node->DeliverOne());  // the write acknowledged
    ASSERT_TRUE(node->DeliverOne());  // waits for the poller's read, then hands its answer
    EXPECT_EQ(NewlySent(), std::vector<Bytes>{Hex(L"07 C7 02 0E 08 08 02")});
    EXPECT_EQ(master->GetState(), AbstractOneWireMaster::kReady);
    EXPECT_EQ(master->GetProtocol(), "abc");
    EXPECT_EQ(events.lines, std::vector<std::string>{"ready"});
    // Nothing may be left over, neither a reply nor a further request that would cause one.
    EXPECT_EQ(node->DeliverAll(), 0u);
}

TEST_F(CarriageTest, DiscoveryAndTransactionCompleteOverTheConnection)
{
    // There is no Enable call first; the discovery has to bring the bus up by itself, and the
    // delivery below carries all of its steps.
    master->Discover(std::make_shared<DiscoveryRecorder>(events));
    node->DeliverAll();
    ASSERT_EQ(events.results.size(), 1u);
    EXPECT_EQ(events.results[0], std::vector<AbstractOneWireMaster::Device>{DeviceOf(image)});
    EXPECT_EQ(DeviceOf(image).ToString(), "[14 00 A0 3C 12 00 00 63]");

    TransactionRecorder transactionListener(events);
    MemoryRecorder memoryListener(events);
    DS2430AMemory memory(DeviceOf(image), *master, memoryListener);
    auto transaction = master->CreateTransaction(transactionListener);
    // The three reads are gathered in the transaction and go out with Submit. The listeners are
    // passed by reference and must live until the delivery is done.
    memory.RetrieveStatus(transaction);
    memory.RetrieveOTPMemory(transaction, 0, memory.GetOTPSize());
    memory.RetrieveMemory(transaction, 0, memory.GetSize());
    transaction->Submit();
    node->DeliverAll();

    EXPECT_EQ(events.statuses, std::vector<std::uint8_t>{0xFC});
    ASSERT_EQ(events.otp.size(), 1u);
    EXPECT_EQ(events.otp[0], Bytes(image.otp.begin(), image.otp.end()));
    ASSERT_EQ(events.memory.size(), 1u);
    EXPECT_EQ(events.memory[0], Bytes(image.memory.begin(), image.memory.end()));
    EXPECT_EQ(events.lines.back(), "finished");
    for (const auto& item : node->Sent()) {
        // The C1 item has only 4 bytes, so byte 4 may be read only after this check.
        if (item[1] == 0xC7) {
            EXPECT_EQ(item[4], 0x08) << utils::wstr2str(utils::toHex(item, 0, 0));
        }
    }
}

struct ForeignCase {
    const char* name;
    std::wstring connection;
    unsigned node;
    // Channel mask put into the reply; 0x04 stands for channel 2, 0x08 for the master's own
    // channel 3.
    std::uint8_t mask;
};

class ForeignReplyTest : public CarriageTest, public ::testing::WithParamInterface<ForeignCase> {};

TEST_P(ForeignReplyTest, ChangesNothing)
{
    master->Enable(true);
    NewlySent();
    // A valid acknowledgement of the mode request. Each case changes one of connection, node and
    // mask, so that one alone must make the master ignore it.
    Bytes acknowledgement = Hex(L"08 E7 02 0E 08 08 00 01");
    acknowledgement[4] = GetParam().mask;
    node->Inject({GetParam().connection, GetParam().node, acknowledgement});
    // The injected reply is handed over before the node's own acknowledgement, which is still
    // waiting behind it.
    ASSERT_TRUE(node->DeliverOne());
    EXPECT_TRUE(NewlySent().empty());
    // The node's own acknowledgement still moves the master on.
    ASSERT_TRUE(node->DeliverOne());
    EXPECT_EQ(NewlySent(), std::vector<Bytes>{Hex(L"04 C1 0B 04")});
}

INSTANTIATE_TEST_SUITE_P(Replies, ForeignReplyTest,
                         ::testing::Values(ForeignCase{"OtherConnection", L"other-port", kNode, 0x08},
                                           ForeignCase{"OtherNode", kPort, 6, 0x08},
                                           ForeignCase{"OtherChannel", kPort, kNode, 0x04}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(CarriageTest, ARefusedWriteStartsNoReadAndTimesOut)
{
    // The node still answers the write, but with a refusal.
    node->Channels().writeResult = false;
    master->Enable(true);
    node->DeliverAll();
    const auto sent = node->Sent();
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent.back()[6], 0x01);  // the write, and no read after it
    // One millisecond short of the 10 s limit; the next step reaches it exactly.
    timers->Advance(9999ms);
    EXPECT_TRUE(events.lines.empty());
    timers->Advance(1ms);
    // The configuration is given up, and a failed configuration still
    // makes the master ready.
    EXPECT_EQ(events.lines, (std::vector<std::string>{"bus: Remote OneWire timeout", "ready"}));
    EXPECT_FALSE(master->HasCurrentTransfer());
}

TEST_F(CarriageTest, AnAnsweredRequestDoesNotTimeOut)
{
    Configure();
    // Six times the limit. A time-out left running from the configuration would add a line here.
    timers->Advance(60s);
    EXPECT_TRUE(events.lines.empty());
}

TEST_F(CarriageTest, DestructionSendsNothingAndDropsLaterReplies)
{
    Configure();
    // Taken before the reset, so the listener can still be called once the master has unregistered
    // it.
    const auto listeners = node->Listeners();
    ASSERT_EQ(listeners.size(), 1u);
    master.reset();
    EXPECT_TRUE(NewlySent().empty());
    EXPECT_TRUE(node->Listeners().empty());
    auto commands = std::make_shared<std::vector<TavorinCommands>>();
    commands->emplace_back(Hex(L"08 E7 02 0E 08 08 00 01"));
    // A late reply handed to the listener directly, past the node. No expectation follows: this
    // call and the clock must simply run through without the master.
    listeners[0]->Received(kPort, kNode, nullptr, commands, nullptr);
    timers->Advance(60s);
}

TEST_F(CarriageTest, DestructionJoinsAPendingPoller)
{
    StartPoller();
    master.reset();
    // The reset returns only after the poller has ended, so the read is already in the list,
    // whether it went out before or during the destruction.
    EXPECT_EQ(node->Sent().back(), Hex(L"07 C7 02 0E 08 08 02"));
}

// A pause that would outlast the test: the destruction ends it (a hang is
// the runner's time-out), and the poller's read still goes out.
TEST_F(CarriageTest, DestructionCutsThePollersPauseShort)
{
    // Replaces the fixture's master, which was never enabled and has sent nothing. MakeMaster
    // cannot be used, since it fixes the pause at 0 ms.
    master = std::make_unique<VyraOneWireMaster>(kPort, kNode, kChannel, VyraDAQTEDSMode{1}, node, timers,
                                                 VyraOneWireMaster::Timing{std::chrono::hours(24), 10s});
    StartPoller();
    master.reset();
    EXPECT_EQ(node->Sent().back(), Hex(L"07 C7 02 0E 08 08 02"));
}

}  // namespace
}  // namespace tavorin::test
