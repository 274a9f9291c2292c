/*
 * Pins, byte for byte, what the relay master sends and which events its listeners hear for
 * hand-written answers. No relay is simulated: a test enables the master, passes outbound messages
 * to ReceiveOutbound and then reads master.sent and the Events log. A queued transfer goes out
 * only when the one before it is answered, timed out or dropped, so the order of calls in a test
 * is the order of the exchange. Configuration comes first and takes up sent[0], which is why later
 * transfers are looked up from index 1. The failure tables run the same steps on a fresh master
 * for each answer.
 */
#include <gtest/gtest.h>

#include "teds/RelayTestSupport.h"

namespace tavorin::test {
namespace {

const std::wstring kId = L"14 00 A0 3C 12 00 00 63";
const AbstractOneWireMaster::Device kDevice(AbstractOneWireMaster::RomId{0x14, 0x00, 0xA0, 0x3C, 0x12, 0x00, 0x00, 0x63});
// Two search rounds travel in one transfer: the group 80 81 00 00 stands in it twice. A single
// device fills the first round, and the second comes back empty.
const std::wstring kSearchRestart = L"01 02 00 00 02 01 F0 00 08 00 00 00 00 00 00 00 00 80 81 00 00 80 81 00 00 85";

// The limits are one-byte values (40 is 64), and the length in front of each text counts its
// closing zero: 04 for "abc", 03 for "xy".
std::wstring ConfigAnswer(const std::wstring& inboundMax)
{
    return L"84 00 05 01 40 06 01 " + inboundMax + L" 07 04 61 62 63 00 08 03 78 79 00";
}

std::wstring Repeated(const std::wstring& byte, std::size_t count)
{
    std::wstring text;
    for (std::size_t i = 0; i < count; ++i) {
        text += L" " + byte;
    }
    return text;
}

// A hand-driven master: the test gives every outbound message.
class RelayMasterTest : public ::testing::Test {
protected:
    RelayMasterTest() { master.AddListener(std::make_shared<BusRecorder>(events)); }

    // Clears only the event lines, so "ready" does not show up in a test's expectations. The
    // configuration message stays in master.sent as sent[0].
    void Configure(const std::wstring& inboundMax = L"40")
    {
        master.Enable(true);
        master.ReceiveOutbound(Hex(ConfigAnswer(inboundMax)));
        events.lines.clear();
    }

    // Status, application register and memory of the device, as the TEDS
    // reader asks for them.
    std::shared_ptr<AbstractOneWireMaster::Transaction> ReadAll()
    {
        auto transaction = master.CreateTransaction(transactionListener);
        memory.RetrieveStatus(transaction);
        memory.RetrieveOTPMemory(transaction, 0, memory.GetOTPSize());
        memory.RetrieveMemory(transaction, 0, memory.GetSize());
        return transaction;
    }

    // The declaration order matters: the listeners refer to events, and memory refers to master
    // and memoryListener, so each is built after what it uses and destroyed before it.
    Events events;
    RelayTestMaster master;
    TransactionRecorder transactionListener{events};
    MemoryRecorder memoryListener{events};
    DS2430AMemory memory{kDevice, master, memoryListener};
};

TEST_F(RelayMasterTest, EnableSendsTheConfigurationTransfer)
{
    master.Enable(true);
    ASSERT_EQ(master.sent.size(), 1u);
    EXPECT_EQ(master.sent[0], Hex(L"84 05 00 06 00 07 00 08 00 85"));
    EXPECT_EQ(master.GetState(), AbstractOneWireMaster::kEnabling);
}

TEST_F(RelayMasterTest, ConfigurationAnswersAreStoredAndMakeTheMasterReady)
{
    master.Enable(true);
    master.ReceiveOutbound(Hex(ConfigAnswer(L"40")));
    EXPECT_EQ(master.GetOutboundMax(), 64);
    EXPECT_EQ(master.GetInboundMax(), 64);
    EXPECT_EQ(master.GetProtocol(), "abc");
    EXPECT_EQ(master.GetVendor(), "xy");
    EXPECT_EQ(master.GetState(), AbstractOneWireMaster::kReady);
    EXPECT_EQ(events.lines, std::vector<std::string>{"ready"});
}

// inboundMax and protocol are the values the master holds after the refusal. Fields accepted
// before the failing one stay: VendorEmpty keeps 64 and "abc", while ResetFailed leaves 48 and an
// empty protocol.
struct ConfigCase {
    const char* name;
    std::wstring answer;
    std::string error;
    std::uint8_t inboundMax;
    std::string protocol;
};

class RelayConfigurationFailure : public ::testing::TestWithParam<ConfigCase> {};

TEST_P(RelayConfigurationFailure, IsReportedAndTheMasterStillBecomesReady)
{
    Events events;
    RelayTestMaster master;
    master.AddListener(std::make_shared<BusRecorder>(events));
    master.Enable(true);
    master.ReceiveOutbound(Hex(GetParam().answer));
    EXPECT_EQ(events.lines, (std::vector<std::string>{"bus: " + GetParam().error, "ready"}));
    EXPECT_EQ(master.GetInboundMax(), GetParam().inboundMax);
    EXPECT_EQ(master.GetProtocol(), GetParam().protocol);
    EXPECT_EQ(master.GetState(), AbstractOneWireMaster::kReady);
}

// 2F is 47, one below the 48 the master holds while no value has been accepted. The unterminated
// protocol announces 03 and brings three bytes, so its length is right and only the closing zero
// is absent. The answer 86 02 counts as a protocol error, so its text has no configuration prefix.
INSTANTIATE_TEST_SUITE_P(
    Answers, RelayConfigurationFailure,
    ::testing::Values(
        ConfigCase{"InboundMaxTooSmall", ConfigAnswer(L"2F"),
                   "Failed to configure remote: Invalod CMD_DATA_INBOUND_MAX response value", 48, ""},
        ConfigCase{"ProtocolUnterminated", L"84 00 05 01 40 06 01 40 07 03 61 62 63 08 03 78 79 00",
                   "Failed to configure remote: Invalid CMD_DATA_PROTOCOL response data", 64, ""},
        ConfigCase{"VendorEmpty", L"84 00 05 01 40 06 01 40 07 04 61 62 63 00 08 00",
                   "Failed to configure remote: Invalid CMD_DATA_VENDOR response data", 64, "abc"},
        ConfigCase{"ResetFailed", L"84 05", "Failed to configure remote: CMD_RESET failed", 48, ""},
        ConfigCase{"OutboundMaxTwoBytes", L"84 00 05 02 40 00 06 01 40 07 01 00 08 01 00",
                   "Failed to configure remote: Invalid CMD_DATA_OUTBOUND_MAX response data", 48, ""},
        ConfigCase{"InboundMaxStatusTwo", L"84 00 05 01 40 86 02",
                   "Remote OneWire protocol error", 48, ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RelayMasterTest, OneDeviceIsFoundInOneSearchTransfer)
{
    Configure();
    master.Discover(std::make_shared<DiscoveryRecorder>(events));
    ASSERT_EQ(master.sent.size(), 2u);
    EXPECT_EQ(master.sent[1], Hex(kSearchRestart));

    // The first round brings the ID with length 08; the second has search status 01 and length 00,
    // which ends the list without an error or an extra device.
    master.ReceiveOutbound(Hex(L"80 00 81 00 00 08 " + kId + L" 80 00 81 01 00 00"));
    EXPECT_EQ(events.results, std::vector<std::vector<AbstractOneWireMaster::Device>>{{kDevice}});
    EXPECT_EQ(master.GetState(), AbstractOneWireMaster::kReady);
    EXPECT_FALSE(master.HasCurrentTransfer());
}

struct SearchCase {
    const char* name;
    std::wstring answer;
    std::vector<std::string> events;
};

// A refusal stated in a well-formed answer reaches only the discovery listener. An answer that
// breaks off is a protocol error and is told to the bus listener first.
class RelaySearchFailure : public ::testing::TestWithParam<SearchCase> {};

TEST_P(RelaySearchFailure, ReachesTheListenersOnce)
{
    Events events;
    RelayTestMaster master;
    master.AddListener(std::make_shared<BusRecorder>(events));
    master.Enable(true);
    master.ReceiveOutbound(Hex(ConfigAnswer(L"40")));
    master.Discover(std::make_shared<DiscoveryRecorder>(events));
    master.ReceiveOutbound(Hex(GetParam().answer));
    std::vector<std::string> expected{"ready"};
    expected.insert(expected.end(), GetParam().events.begin(), GetParam().events.end());
    EXPECT_EQ(events.lines, expected);
    EXPECT_FALSE(master.HasCurrentTransfer());
}

// BadCrc changes only the last byte of the ID, 63 to 64, which is its check byte. ShortId
// announces 07 and delivers seven bytes, so the message is well formed and the size check refuses
// it. CutAfterEmptySearch ends before the 00 00 that has to follow even an empty search.
INSTANTIATE_TEST_SUITE_P(
    Answers, RelaySearchFailure,
    ::testing::Values(
        SearchCase{"BadCrc",
                   L"80 00 81 00 00 08 14 00 A0 3C 12 00 00 64 80 00 81 01 00 00",
                   {"discovery: Remote OneWire transfer failed: CMD_DATA_ID CRC Check failed"}},
        SearchCase{"CutAfterEmptySearch",
                   L"80 00 81 00 00 08 14 00 A0 3C 12 00 00 63 80 00 81 01",
                   {"bus: Remote OneWire protocol error",
                    "discovery: Remote OneWire transfer failed: Remote OneWire protocol error"}},
        SearchCase{"SearchStateWriteRefused",
                   L"86 05",
                   {"discovery: Remote OneWire transfer failed: Failed to initialize search state"}},
        SearchCase{"ShortId",
                   L"80 00 81 00 00 07 14 00 A0 3C 12 00 00 80 00 81 01 00 00",
                   {"discovery: Remote OneWire transfer failed: Invalid CMD_DATA_ID response (size != 8)"}},
        SearchCase{"ResetFailed", L"80 02",
                   {"discovery: Remote OneWire transfer failed: CMD_ML_RESET failed"}},
        SearchCase{"SearchFailed", L"80 00 81 02",
                   {"discovery: Remote OneWire transfer failed: CMD_ML_SEARCH failed"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RelayMasterTest, AWriteAnsweredByStatusStopsTheParse)
{
    Configure();
    master.Discover(std::make_shared<DiscoveryRecorder>(events));
    // Whatever follows the failed write is not looked at.
    master.ReceiveOutbound(Hex(L"86 05 FF FF"));
    EXPECT_EQ(events.lines,
              std::vector<std::string>{"discovery: Remote OneWire transfer failed: Failed to initialize search state"});
}

TEST_F(RelayMasterTest, ATransactionReadsStatusApplicationRegisterAndMemory)
{
    Configure();
    ReadAll()->Submit();
    ASSERT_EQ(master.sent.size(), 2u);
    const std::wstring select = L"00 08 " + kId + L" 82 ";
    // Each request is 0A, the length 03 and three bytes, the first of which is the length of the
    // reply. That length counts the two command bytes, which come back, and the data read: status
    // 2 + 1 = 03, application register 2 + 8 = 0A, memory 2 + 32 = 22 in hex.
    EXPECT_EQ(master.sent[1], Hex(select + L"0A 03 03 66 00 " + select + L"0A 03 0A C3 00 " + select +
                                  L"0A 03 22 F0 00 85"));
    // A select takes 11 bytes and a request 5, so three operations make 3 * 16 + 1 = 49.
    EXPECT_EQ(master.sent[1].size(), 49u);

    master.ReceiveOutbound(Hex(L"82 00 0A 03 66 00 FC 82 00 0A 0A C3 00" + Repeated(L"11", 8) +
                               L" 82 00 0A 22 F0 00" + Repeated(L"22", 32)));
    EXPECT_EQ(events.lines, (std::vector<std::string>{"status", "otp", "memory", "finished"}));
    EXPECT_EQ(events.statuses, std::vector<std::uint8_t>{0xFC});
    EXPECT_EQ(events.otp, std::vector<Bytes>{Bytes(8, 0x11)});
    EXPECT_EQ(events.memory, std::vector<Bytes>{Bytes(32, 0x22)});
    EXPECT_FALSE(memory.HoldsStatusOperation());
    EXPECT_FALSE(memory.HoldsApplicationRegisterOperation());
    EXPECT_FALSE(memory.HoldsMemoryOperation());
    EXPECT_EQ(master.PendingTransactions(), 0u);
}

TEST_F(RelayMasterTest, ReturnedDataOfTheWrongSizeFailsTheTransaction)
{
    Configure();
    ReadAll()->Submit();
    // The last reply announces 21, which is 33 = 2 + 31, and delivers just that. The message is
    // therefore complete, and the refusal comes from comparing 31 bytes with the 32 asked for, not
    // from the parse.
    master.ReceiveOutbound(Hex(L"82 00 0A 03 66 00 FC 82 00 0A 0A C3 00" + Repeated(L"11", 8) +
                               L" 82 00 0A 21 F0 00" + Repeated(L"22", 31)));
    // Results before the failing operation are delivered.
    EXPECT_EQ(events.lines, (std::vector<std::string>{
                                "status", "otp", "transaction: Remote OneWire transfer failed: Erroneous size for returned data"}));
    EXPECT_EQ(master.PendingTransactions(), 0u);
}

// The three reads make 49 bytes. They are dropped at a limit of 31 (49) as well as at 30 (48), so
// a transfer has to stay below the limit to be sent. The status read alone has 17 bytes and goes
// out.
TEST_F(RelayMasterTest, ATransferLargerThanTheInboundLimitIsDroppedAndTheQueueGoesOn)
{
    for (const std::wstring limit : {L"31", L"30"}) {
        Events local;
        RelayTestMaster small;
        small.Enable(true);
        small.ReceiveOutbound(Hex(ConfigAnswer(limit)));
        TransactionRecorder listener(local);
        MemoryRecorder results(local);
        DS2430AMemory device(kDevice, small, results);
        const auto big = small.CreateTransaction(listener);
        device.RetrieveStatus(big);
        device.RetrieveOTPMemory(big, 0, 8);
        device.RetrieveMemory(big, 0, 32);
        const auto next = small.CreateTransaction(listener);
        device.RetrieveStatus(next);
        big->Submit();
        next->Submit();
        EXPECT_EQ(local.lines,
                  std::vector<std::string>{"transaction: Remote OneWire transfer failed: Transfer exceeds CMD_DATA_INBOUND_MAX"});
        ASSERT_EQ(small.sent.size(), 2u);
        EXPECT_EQ(small.sent[1], Hex(L"00 08 " + kId + L" 82 0A 03 03 66 00 85"));
    }
}

TEST_F(RelayMasterTest, AnOperationWhoseExchangeExceedsOneByteIsRefused)
{
    auto transaction = master.CreateTransaction(transactionListener);
    // The reply length is one byte and includes the two command bytes: 253 + 2 = 255 still fits,
    // 255 + 2 = 257 does not.
    const auto fits = std::make_shared<DS2430AMemory::MemoryOperation>(memory, 0, 253);
    const auto tooLong = std::make_shared<DS2430AMemory::MemoryOperation>(memory, 0, 255);
    EXPECT_FALSE(transaction->AddOperation(tooLong));
    EXPECT_EQ(tooLong->transaction, nullptr);
    EXPECT_TRUE(transaction->AddOperation(fits));
    EXPECT_EQ(transaction->Operations().size(), 1u);
}

TEST_F(RelayMasterTest, ATransactionWithoutOperationsFinishesOnSubmit)
{
    Configure();
    master.CreateTransaction(transactionListener)->Submit();
    EXPECT_EQ(events.lines, std::vector<std::string>{"finished"});
    EXPECT_EQ(master.sent.size(), 1u);
    EXPECT_EQ(master.PendingTransactions(), 0u);
}

TEST_F(RelayMasterTest, EmptyOutboundMessagesArePolledThreeTimesThenTheTransferIsDropped)
{
    Configure();
    ReadAll()->Submit();
    const Bytes poll{RemoteOneWireMaster::CMD_POLL_OUTBOUND};
    for (int i = 0; i < 3; ++i) {
        master.ReceiveOutbound({});
    }
    ASSERT_EQ(master.sent.size(), 5u);
    EXPECT_EQ(master.sent[2], poll);
    EXPECT_EQ(master.sent[4], poll);
    EXPECT_TRUE(events.lines.empty());

    // A non-empty answer restores the polls.
    master.ReceiveOutbound(Hex(L"82 00 0A 03 66 00 FC 82 00 0A 0A C3 00" + Repeated(L"11", 8) +
                               L" 82 00 0A 22 F0 00" + Repeated(L"22", 32)));
    // With the counter at 4, three empty messages bring polls and the fourth drops the transfer,
    // as the next loop shows.
    EXPECT_EQ(master.GetPollRetries(), 4);

    ReadAll()->Submit();
    for (int i = 0; i < 4; ++i) {
        master.ReceiveOutbound({});
    }
    EXPECT_EQ(events.lines.back(), "transaction: Remote OneWire transfer failed: No outbound message");
    EXPECT_FALSE(master.HasCurrentTransfer());

    // The next transfer gets its own three polls.
    ReadAll()->Submit();
    // Taken after Submit, so the transfer itself is not counted and the difference is polls alone.
    const std::size_t before = master.sent.size();
    for (int i = 0; i < 4; ++i) {
        master.ReceiveOutbound({});
    }
    EXPECT_EQ(master.sent.size(), before + 3);
    EXPECT_EQ(master.sent.back(), poll);
    EXPECT_EQ(events.Count("transaction: Remote OneWire transfer failed: No outbound message"), 2u);
}

TEST_F(RelayMasterTest, AReplyTimeOutReportsAndMovesToTheNextTransfer)
{
    Configure();
    ReadAll()->Submit();
    auto next = master.CreateTransaction(transactionListener);
    memory.RetrieveStatus(next);
    next->Submit();
    // One transfer is outstanding at a time, so submitting next has sent nothing yet.
    ASSERT_EQ(master.sent.size(), 2u);

    master.ReplyTimedOut();
    EXPECT_EQ(events.lines, (std::vector<std::string>{"bus: Remote OneWire timeout",
                                                      "transaction: Remote OneWire transfer failed: Remote OneWire timeout"}));
    ASSERT_EQ(master.sent.size(), 3u);
    EXPECT_EQ(master.sent[2], Hex(L"00 08 " + kId + L" 82 0A 03 03 66 00 85"));
}

TEST_F(RelayMasterTest, AProtocolErrorDropsTheTransactionWithThatText)
{
    Configure();
    ReadAll()->Submit();
    // The answer announces three bytes and ends after one.
    master.ReceiveOutbound(Hex(L"82 00 0A 03 66"));
    EXPECT_EQ(events.lines, (std::vector<std::string>{"bus: Remote OneWire protocol error",
                                                      "transaction: Remote OneWire transfer failed: Remote OneWire protocol error"}));
    EXPECT_FALSE(master.HasCurrentTransfer());
}

TEST_F(RelayMasterTest, AnswersWithoutACurrentTransferAreIgnored)
{
    master.ReceiveOutbound(Hex(L"84 00"));
    master.ReceiveOutbound({});
    EXPECT_TRUE(master.sent.empty());
    EXPECT_TRUE(events.lines.empty());
}

TEST_F(RelayMasterTest, DisablingEmptiesTheQueueAndSendsNothingMore)
{
    Configure();
    ReadAll()->Submit();
    master.Enable(false);
    EXPECT_EQ(master.GetState(), AbstractOneWireMaster::kDisabled);
    EXPECT_FALSE(master.HasCurrentTransfer());
    master.ReceiveOutbound(Hex(L"82 00"));
    // Disabling drops the queue without an error callback to the transaction's listener, and the
    // late answer has no transfer to belong to.
    EXPECT_TRUE(events.lines.empty());

    master.Enable(true);
    // Configuration, the read and the new configuration: nothing of the old queue is sent again.
    ASSERT_EQ(master.sent.size(), 3u);
    EXPECT_EQ(master.sent[2], Hex(L"84 05 00 06 00 07 00 08 00 85"));
}

}  // namespace
}  // namespace tavorin::test
