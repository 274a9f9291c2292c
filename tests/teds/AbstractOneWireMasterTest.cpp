/*
 * Checks how a 1-Wire master turns Discover calls into frames and frames into results. The fixture
 * tests play the relay by hand: a call puts a frame into master.sent, and ReceiveOutbound feeds
 * the answer back, so each step between disabled, enabling, searching and ready can be observed.
 * Other tests attach a SimulatedRelay, which answers by itself, so the discovery is over when
 * Discover returns. The last test needs no bus and looks only at how a transaction keeps its
 * operations and reports its end.
 */
#include <gtest/gtest.h>

#include "teds/RelayTestSupport.h"

namespace tavorin::test {
namespace {

// The last byte is the CRC-8 of the seven before it; changing one of those means recomputing it.
const AbstractOneWireMaster::RomId kRom{0x14, 0x00, 0xA0, 0x3C, 0x12, 0x00, 0x00, 0x63};
const std::wstring kConfigAnswer = L"84 00 05 01 40 06 01 40 07 04 61 62 63 00 08 03 78 79 00";
// Carries the eight bytes of kRom after 81 00 00 08, so the two constants must change together.
const std::wstring kSearchAnswer = L"80 00 81 00 00 08 14 00 A0 3C 12 00 00 63 80 00 81 01 00 00";

TEST(OneWireDevice, Crc8OfAWholeIdIsZeroAndOfItsBodyTheCrcByte)
{
    // Running the CRC over data followed by its own CRC leaves zero, which is how a whole id is
    // checked. With a length of zero the start value, 0, comes back.
    EXPECT_EQ(AbstractOneWireMaster::Device::crc8(kRom.data(), 8), 0);
    EXPECT_EQ(AbstractOneWireMaster::Device::crc8(kRom.data(), 7), 0x63);
    EXPECT_EQ(AbstractOneWireMaster::Device::crc8(kRom.data(), 0), 0);
}

TEST(OneWireDevice, TextFormListsTheBytesInUpperCaseHex)
{
    const AbstractOneWireMaster::Device device(kRom);
    EXPECT_EQ(device.ToString(), "[14 00 A0 3C 12 00 00 63]");
    // Eight bytes of two digits, seven spaces between them and two brackets: 16 + 7 + 2 = 25.
    EXPECT_EQ(device.ToString().size(), 25u);
    EXPECT_EQ(AbstractOneWireMaster::Device::ToString({0xAB, 0x0C, 0, 0, 0, 0, 0, 0xFF}),
              "[AB 0C 00 00 00 00 00 FF]");
}

// A master driven by hand: the relay's answers are given by the test.
class OneWireDiscoveryTest : public ::testing::Test {
protected:
    void AnswerConfiguration() { master.ReceiveOutbound(Hex(kConfigAnswer)); }

    // Declared before the recorders, which are built from it.
    Events events;
    RelayTestMaster master;
    std::shared_ptr<DiscoveryRecorder> first = std::make_shared<DiscoveryRecorder>(events, "first");
    std::shared_ptr<DiscoveryRecorder> second = std::make_shared<DiscoveryRecorder>(events, "second");
};

TEST_F(OneWireDiscoveryTest, DiscoverOnADisabledMasterEnablesItAndSearchesOnceReady)
{
    master.AddListener(std::make_shared<BusRecorder>(events));
    master.Discover(first);
    EXPECT_EQ(master.GetState(), AbstractOneWireMaster::kEnabling);
    // Only the configuration request goes out at first; the search has to wait for its answer.
    ASSERT_EQ(master.sent.size(), 1u);
    EXPECT_EQ(master.sent[0], Hex(L"84 05 00 06 00 07 00 08 00 85"));

    AnswerConfiguration();
    EXPECT_EQ(master.GetState(), AbstractOneWireMaster::kSearching);
    ASSERT_EQ(master.sent.size(), 2u);
    EXPECT_EQ(master.sent[1][0], RemoteOneWireMaster::CMD_DATA_SEARCH_STATE);
    EXPECT_EQ(events.lines, std::vector<std::string>{"ready"});
}

// The second call comes while the search is under way. It must join that search instead of sending
// another, so sent stays at two frames (configuration and search), and the one answer reaches both
// recorders in the order they asked.
TEST_F(OneWireDiscoveryTest, TwoDiscoverCallsShareOneDiscoveryAndItsResult)
{
    master.Discover(first);
    AnswerConfiguration();
    master.Discover(second);
    ASSERT_EQ(master.sent.size(), 2u);

    master.ReceiveOutbound(Hex(kSearchAnswer));
    EXPECT_EQ(events.lines, (std::vector<std::string>{"first result", "second result"}));
    const std::vector<AbstractOneWireMaster::Device> expected{AbstractOneWireMaster::Device(kRom)};
    for (const auto& result : events.results) {
        EXPECT_EQ(result, expected);
    }
    EXPECT_EQ(master.GetState(), AbstractOneWireMaster::kReady);
    // Nothing more is sent after the result, so the second request was not kept back for a search
    // of its own.
    EXPECT_EQ(master.sent.size(), 2u);
}

TEST_F(OneWireDiscoveryTest, ADiscoveryStartedFromReadyGivesExactlyOneSearchTransfer)
{
    // The callback calls Discover while the master is still handling the configuration answer.
    // Both that nested call and the master's own move to ready could start the search, so the
    // count of two frames guards against sending it twice.
    master.AddListener(std::make_shared<BusRecorder>(events, [this] { master.Discover(first); }));
    master.Enable(true);
    AnswerConfiguration();
    ASSERT_EQ(master.sent.size(), 2u);
    EXPECT_EQ(master.sent[1], Hex(L"01 02 00 00 02 01 F0 00 08 00 00 00 00 00 00 00 00 80 81 00 00 80 81 00 00 85"));
    EXPECT_EQ(master.GetState(), AbstractOneWireMaster::kSearching);
}

// An enabled master is not configured again: the second frame is already the search, and its
// answer completes the discovery.
TEST_F(OneWireDiscoveryTest, DiscoverOnAReadyMasterSendsItsSearch)
{
    master.Enable(true);
    AnswerConfiguration();
    ASSERT_EQ(master.GetState(), AbstractOneWireMaster::kReady);
    master.Discover(first);
    ASSERT_EQ(master.sent.size(), 2u);
    master.ReceiveOutbound(Hex(kSearchAnswer));
    EXPECT_EQ(events.lines, std::vector<std::string>{"first result"});
}

TEST(OneWireDiscovery, AnEmptyBusGivesAnEmptyResultAndAReadyMaster)
{
    SimulatedRelay relay;
    RelayTestMaster master(&relay);
    Events events;
    master.Discover(std::make_shared<DiscoveryRecorder>(events));
    // A bus without devices still reports one result, an empty list, rather than an error or
    // silence.
    ASSERT_EQ(events.results.size(), 1u);
    EXPECT_TRUE(events.results[0].empty());
    EXPECT_EQ(master.GetState(), AbstractOneWireMaster::kReady);
}

TEST(OneWireDiscovery, DevicesBeyondTheSecondAreFoundInFurtherSearchTransfers)
{
    SimulatedRelay relay;
    std::vector<AbstractOneWireMaster::Device> expected;
    // The serials are deliberately out of numeric order: the result must list the devices as they
    // were added, 7, 3, 5. Three devices need two transfers, since one transfer finds at most two.
    for (std::uint8_t serial : {7, 3, 5}) {
        relay.AddDevice(DS2430AImage::WithSerial(serial));
        expected.push_back(DeviceOf(DS2430AImage::WithSerial(serial)));
    }
    RelayTestMaster master(&relay);
    Events events;
    master.Discover(std::make_shared<DiscoveryRecorder>(events));

    ASSERT_EQ(events.results, std::vector<std::vector<AbstractOneWireMaster::Device>>{expected});
    // Configuration, then two search transfers; only the first loads the search block.
    ASSERT_EQ(master.sent.size(), 3u);
    EXPECT_EQ(master.sent[2], Hex(L"80 81 00 00 80 81 00 00 85"));
    EXPECT_EQ(master.GetState(), AbstractOneWireMaster::kReady);
}

// The base transaction, on a master that never reaches a bus.
class AbstractOneWireMasterIdleMaster : public AbstractOneWireMaster {
public:
    // Does nothing, so a submitted transaction stays pending until the test ends it.
    void Search() override {}
    void Enable(bool) override {}
};

class CountingOperation : public AbstractOneWireMaster::Operation {
public:
    using Operation::Operation;
    void Finished(const Bytes&) override {}
};

TEST(OneWireTransaction, BaseAddOperationAcceptsAndLinksTheOperation)
{
    AbstractOneWireMasterIdleMaster master;
    Events events;
    TransactionRecorder listener(events);
    const auto transaction = master.CreateTransaction(listener);
    const auto operation =
        std::make_shared<CountingOperation>(AbstractOneWireMaster::Device(kRom), 0xF0, Bytes{0}, 255);
    EXPECT_TRUE(transaction->AddOperation(operation));
    EXPECT_EQ(operation->transaction, transaction.get());
    EXPECT_EQ(transaction->Operations().size(), 1u);

    // Submitting makes the transaction count as pending. Error then both takes it off the master's
    // count and passes its text to the listener.
    transaction->Submit();
    EXPECT_EQ(master.PendingTransactions(), 1u);
    transaction->Error("gone");
    EXPECT_EQ(master.PendingTransactions(), 0u);
    EXPECT_EQ(events.lines, std::vector<std::string>{"transaction: gone"});
}

}  // namespace
}  // namespace tavorin::test
