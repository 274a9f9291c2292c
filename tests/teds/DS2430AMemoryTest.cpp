/*
 * Checks that memory reads become the right 1-Wire operations and that their results or failures
 * come back to the listeners. One group uses a master that does nothing, so the operations can be
 * examined as they were added. The other puts simulated memories on a relay, finds them by a
 * discovery, queues reads in a transaction and submits it; the relay answers before Submit
 * returns, so results are checked straight afterwards. All recorders of a test write into one
 * shared Events object, whose order the checks rely on.
 */
#include <gtest/gtest.h>

#include "teds/RelayTestSupport.h"

namespace tavorin::test {
namespace {

// Keeps the operations added to it, so they can be looked at.
class DS2430AMemoryIdleMaster : public AbstractOneWireMaster {
public:
    // Left empty so that no bus traffic starts and the transaction keeps its operations.
    void Search() override {}
    void Enable(bool) override {}
};

// One retrieve call and the operation it must produce; the name becomes the test's suffix.
struct OperationCase {
    const char* name;
    std::function<void(DS2430AMemory&, OneWireMemory::TransactionPtr)> retrieve;
    std::uint8_t command;
    Bytes parameters;
    std::uint8_t readLength;
};

class DS2430AOperation : public ::testing::TestWithParam<OperationCase> {};

// Each retrieve call must add exactly one operation, addressed to the memory's own device and
// linked to the transaction it was given.
TEST_P(DS2430AOperation, IsAddedWithItsCommandParameterAndLength)
{
    DS2430AMemoryIdleMaster master;
    Events events;
    TransactionRecorder transactionListener(events);
    MemoryRecorder memoryListener(events);
    const auto image = DS2430AImage::WithSerial(1);
    DS2430AMemory memory(DeviceOf(image), master, memoryListener);
    const auto transaction = master.CreateTransaction(transactionListener);

    GetParam().retrieve(memory, transaction);
    ASSERT_EQ(transaction->Operations().size(), 1u);
    const auto& operation = *transaction->Operations().front();
    EXPECT_EQ(operation.command, GetParam().command);
    EXPECT_EQ(operation.parameters, GetParam().parameters);
    EXPECT_EQ(operation.readLength, GetParam().readLength);
    EXPECT_EQ(operation.device, DeviceOf(image));
    EXPECT_EQ(operation.transaction, transaction.get());
}

// The parameter is the start address and readLength the requested length: RetrieveMemory(t, 0x10,
// 4) gives {0x10} and 4. RetrieveStatus takes neither and always reads one byte from 0x00.
INSTANTIATE_TEST_SUITE_P(
    Reads, DS2430AOperation,
    ::testing::Values(
        OperationCase{"Status", [](DS2430AMemory& m, auto t) { m.RetrieveStatus(t); }, 0x66, {0x00}, 1},
        OperationCase{"ApplicationRegister", [](DS2430AMemory& m, auto t) { m.RetrieveOTPMemory(t, 0, 8); }, 0xC3,
                      {0x00}, 8},
        OperationCase{"Memory", [](DS2430AMemory& m, auto t) { m.RetrieveMemory(t, 0, 32); }, 0xF0, {0x00}, 32},
        OperationCase{"MemoryFromAddress", [](DS2430AMemory& m, auto t) { m.RetrieveMemory(t, 0x10, 4); }, 0xF0,
                      {0x10}, 4}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DS2430AMemory, DescribesItsSizes)
{
    DS2430AMemoryIdleMaster master;
    Events events;
    MemoryRecorder listener(events);
    // A default device is enough here, as the sizes do not depend on which device is addressed.
    const DS2430AMemory memory(AbstractOneWireMaster::Device(), master, listener);
    EXPECT_TRUE(memory.HasStatus());
    EXPECT_EQ(memory.GetOTPSize(), 8);
    EXPECT_EQ(memory.GetSize(), 32);
}

// Memories on a simulated bus, found by a discovery and read in one transaction.
class DS2430AOnRelayTest : public ::testing::Test {
protected:
    // Returns the latest result, or an empty list when the discovery reported none, so callers see
    // a failed discovery as missing devices. Those that need a device use at(0), which throws in
    // that case.
    std::vector<AbstractOneWireMaster::Device> Discover()
    {
        master.Discover(std::make_shared<DiscoveryRecorder>(events));
        return events.results.empty() ? std::vector<AbstractOneWireMaster::Device>{} : events.results.back();
    }

    // Order matters: the master is built with the relay's address, and the recorders with the
    // events, so both must exist first.
    SimulatedRelay relay;
    RelayTestMaster master{&relay};
    Events events;
    TransactionRecorder transactionListener{events};
    MemoryRecorder memoryListener{events};
};

TEST_F(DS2430AOnRelayTest, EveryMemoryOnTheBusIsReadBack)
{
    const std::vector<DS2430AImage> images{DS2430AImage::WithSerial(9), DS2430AImage::WithSerial(4)};
    for (const auto& image : images) {
        relay.AddDevice(image);
    }
    const auto devices = Discover();
    ASSERT_EQ(devices.size(), images.size());
    // Held by pointer so that each memory keeps its address while the vector grows.
    std::vector<std::unique_ptr<DS2430AMemory>> memories;
    for (const auto& device : devices) {
        memories.push_back(std::make_unique<DS2430AMemory>(device, master, memoryListener));
        // Every device gets its own transaction with three reads, so two devices must give two
        // "finished" lines.
        auto transaction = master.CreateTransaction(transactionListener);
        memories.back()->RetrieveStatus(transaction);
        memories.back()->RetrieveOTPMemory(transaction, 0, memories.back()->GetOTPSize());
        memories.back()->RetrieveMemory(transaction, 0, memories.back()->GetSize());
        transaction->Submit();
    }
    ASSERT_EQ(events.Count("finished"), images.size());
    // The listener is shared, so results are told apart only by position: entry i belongs to
    // images[i] because the bus reports devices in the order they were added and the transactions
    // are submitted in that order.
    for (std::size_t i = 0; i < images.size(); ++i) {
        EXPECT_EQ(events.statuses[i], images[i].status);
        EXPECT_EQ(events.otp[i], Bytes(images[i].otp.begin(), images[i].otp.end()));
        EXPECT_EQ(events.memory[i], Bytes(images[i].memory.begin(), images[i].memory.end()));
        // Once the result has been delivered, the memory no longer holds its read operation.
        EXPECT_FALSE(memories[i]->HoldsMemoryOperation());
    }
}

TEST_F(DS2430AOnRelayTest, ALengthOfZeroGivesEmptyResults)
{
    const auto image = DS2430AImage::WithSerial(2);
    relay.AddDevice(image);
    DS2430AMemory memory(Discover().at(0), master, memoryListener);
    auto transaction = master.CreateTransaction(transactionListener);
    memory.RetrieveOTPMemory(transaction, 0, 0);
    memory.RetrieveMemory(transaction, 0, 0);
    transaction->Submit();
    // The expected value is one result with no bytes, not an absence of results: a zero-length
    // read still reports to the listener and releases its operation.
    EXPECT_EQ(events.otp, std::vector<Bytes>{Bytes{}});
    EXPECT_EQ(events.memory, std::vector<Bytes>{Bytes{}});
    EXPECT_FALSE(memory.HoldsApplicationRegisterOperation());
}

struct FaultCase {
    const char* name;
    SimulatedRelay::Fault fault;
    std::string expected;
};

// Combines the relay fixture with a parameter, so each fault runs against a fresh relay and
// master.
class DS2430AFault : public DS2430AOnRelayTest, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(DS2430AFault, FailsTheTransactionAndKeepsThePendingOperations)
{
    relay.AddDevice(DS2430AImage::WithSerial(6));
    DS2430AMemory memory(Discover().at(0), master, memoryListener);
    // Injected after the discovery, so that the fault strikes the memory read and not the search
    // for the device.
    relay.Inject(GetParam().fault);
    auto transaction = master.CreateTransaction(transactionListener);
    memory.RetrieveMemory(transaction, 0, memory.GetSize());
    transaction->Submit();
    // Only the last line is compared, since the discovery has already recorded its own.
    EXPECT_EQ(events.lines.back(), GetParam().expected);
    EXPECT_TRUE(events.memory.empty());
    // After a failure the memory still holds its operation, although the master has dropped the
    // transaction; a successful read would have released it.
    EXPECT_TRUE(memory.HoldsMemoryOperation());
    EXPECT_EQ(master.PendingTransactions(), 0u);
}

// Each fault names the relay command it strikes. A refused command is reported with its own
// message, while a dropped answer gives only the general protocol error.
INSTANTIATE_TEST_SUITE_P(
    Relay, DS2430AFault,
    ::testing::Values(
        FaultCase{"ShortData",
                  {SimulatedRelay::FaultKind::ShortData, RemoteOneWireMaster::CMD_ML_DATA},
                  "transaction: Remote OneWire transfer failed: Erroneous size for returned data"},
        FaultCase{"IdRefused",
                  {SimulatedRelay::FaultKind::Status, RemoteOneWireMaster::CMD_DATA_ID, 2},
                  "transaction: Remote OneWire transfer failed: Failed to set ID"},
        FaultCase{"AccessFailed",
                  {SimulatedRelay::FaultKind::Status, RemoteOneWireMaster::CMD_ML_ACCESS, 2},
                  "transaction: Remote OneWire transfer failed: CMD_ML_ACCESS failed"},
        FaultCase{"AccessDropped",
                  {SimulatedRelay::FaultKind::Drop, RemoteOneWireMaster::CMD_ML_ACCESS},
                  "transaction: Remote OneWire transfer failed: Remote OneWire protocol error"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DS2430AOnRelayTest, ABadIdCrcOnTheBusFailsTheDiscovery)
{
    relay.AddDevice(DS2430AImage::WithSerial(6));
    // Here the fault comes before the discovery, so the id read during the search is the one that
    // fails. The error line must be the only one: no result may be reported alongside it.
    relay.Inject({SimulatedRelay::FaultKind::BadCrc, RemoteOneWireMaster::CMD_DATA_ID});
    master.Discover(std::make_shared<DiscoveryRecorder>(events));
    EXPECT_EQ(events.lines, std::vector<std::string>{"discovery: Remote OneWire transfer failed: CMD_DATA_ID CRC Check failed"});
}

TEST_F(DS2430AOnRelayTest, WithheldAnswersArePolledFor)
{
    relay.AddDevice(DS2430AImage::WithSerial(6));
    relay.WithholdOutbound(3);
    EXPECT_EQ(Discover().size(), 1u);
    // Configuration polled three times, then answered.
    ASSERT_GE(relay.Inbound().size(), 4u);
    // Entry 0 is the configuration request and entries 1 to 3 are the polls, so index 3 is the
    // third and last poll.
    EXPECT_EQ(relay.Inbound()[3], Bytes{RemoteOneWireMaster::CMD_POLL_OUTBOUND});
}

}  // namespace
}  // namespace tavorin::test
