// The raw Ethernet link over the scripted capture library: opening, the
// frames it sends, the receive filter and the capture thread's life.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include <boost/asio/error.hpp>

#include "EthernetTestSupport.h"
#include "LinkTestSupport.h"
#include "io/FlashFileFormat.h"
#include "io/headers/APHeader.h"
#include "io/headers/QDPHeader.h"
#include "io/headers/WireBytes.h"
#include "support/FakePcap.h"
#include "support/LogCapture.h"
#include "support/TextShape.h"

namespace tavorin {
namespace {

using test::Bytes;
using test::ethernetFrame;
using test::hex;
using test::RecordingEthernet;
using Status = test::RecordingListener::Status;

// Drives the raw Ethernet link against a scripted capture library and a manual clock, so opening,
// retrying and closing happen when a test moves the time. Frames the link writes are read back
// from pcap. Frames passed straight to HandleIncoming exercise the filter on the test's own
// thread, while those given to pcap.Deliver travel through the capture thread. Listener calls are
// queued, so they are flushed before their results are read.
const EthernetHeader::MACAddress kOwn{2, 0, 0, 0, 0, 1};
const EthernetHeader::MACAddress kEthernetHandlerGateway{2, 0, 0, 0, 1, 2};
const EthernetHeader::MACAddress kOther{2, 0, 0, 0, 1, 3};
const EthernetHeader::MACAddress kEthernetHandlerBroadcast{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
// Seven bytes, the size fromGateway puts into the header by default; a change of length here needs
// the same change there and in the filter rows.
const Bytes kPayload = {0x02, 0x00, 0x00, 0x00, 0x00, 0x05, 0x06};

using test::contains;

// Takes any source address, not just the gateway's. The size goes into the header as given and is
// not derived from rest, so a row can claim 8 bytes over 7 or put filler behind the claimed 7.
Bytes fromGateway(const EthernetHeader::MACAddress& source, unsigned protocolID = 0xBABE,
                  unsigned payloadSize = 7, const Bytes& rest = kPayload)
{
    return ethernetFrame(kOwn, source, protocolID, payloadSize, rest);
}

class EthernetLinkTest : public test::LinkTest {
protected:
    // Stops the links while the scripted library still exists. Some tests have disconnected their
    // link already, so Disconnect has to bear a second call.
    void TearDown() override
    {
        for (const auto& link : links) {
            link->Disconnect(false, false);
        }
        links.clear();
        test::LinkTest::TearDown();
    }

    // A gatewayID of 0 names no gateway: the link broadcasts until it hears a station and then
    // keeps to that one. Otherwise the ID is compared with the end of the sender's address, 0x0102
    // with 01:02.
    static ConnectionSettings EthernetSettingsFor(std::uint32_t gatewayID = 0, std::uint32_t protocolID = 0xBABE)
    {
        ConnectionSettings settings(L"tveth0", CONNECTION_ETHERNET);
        settings.reliableUnrouted = false;
        settings.ethernetSettings.gatewayID = gatewayID;
        settings.ethernetSettings.protocolID = protocolID;
        return settings;
    }

    // Made and taken through its first connect attempt.
    std::shared_ptr<RecordingEthernet> Open(const ConnectionSettings& settings)
    {
        auto link = QDPConnection::Make<RecordingEthernet>(settings, Environment());
        // Added before the clock moves, so that the outcome of the first attempt is heard.
        link->AddListener(listener);
        links.push_back(link);
        AdvanceOnSerial(QDPConnection::kConnectDelay);
        return link;
    }

    std::vector<Status> Statuses()
    {
        FlushListeners();
        return listener->Statuses();
    }

    // Headers from address 0 to the node. For node 5 they become the seven bytes 02 00 00 05 00 00
    // 06; kPayload has the two addresses the other way round.
    static std::shared_ptr<HeaderMap> dataTo(unsigned node)
    {
        auto headers = std::make_shared<HeaderMap>();
        (*headers)[AP] = std::make_shared<AddressingProtocolHeader>(0, node, false, 0);
        (*headers)[QDP] = std::make_shared<DataProtocolHeader>(QDP, std::uint8_t{0});
        return headers;
    }

    // Declared first and so destroyed last, after the links that use it. The adapter's address
    // kOwn becomes the source of sent frames and marks a received frame as the link's own.
    test::FakePcap pcap{{{"tveth0", {{kOwn.begin(), kOwn.end()}}}}};
    const std::shared_ptr<test::RecordingListener> listener = std::make_shared<test::RecordingListener>();
    std::vector<std::shared_ptr<RecordingEthernet>> links;
};

TEST_F(EthernetLinkTest, OpensAPromiscuousCaptureOnTheAdapter)
{
    Open(EthernetSettingsFor());
    EXPECT_EQ(pcap.OpenedDevice(), "tveth0");
    EXPECT_EQ(pcap.OpenedOptions(), (std::vector<int>{65536, 1, 50}));
    EXPECT_EQ(Statuses(), (std::vector<Status>{{true, L"opened"}}));
    EXPECT_GE(listener->ConfigsSent(), 1);
    // The link asks for configurations by itself once open; listeners must hear of the opening
    // first, or an answer could come from a link they do not know yet.
    EXPECT_EQ(listener->SentBeforeOpened(), 0);
}

// A retry needs both reconnectFirst and an interval other than 0; with either missing, the first
// failure is reported and ends the attempts.
struct OpeningCase {
    const char* name;
    std::wstring adapterName;
    unsigned failedOpenings;
    bool reconnectFirst;
    std::uint32_t reconnectInterval;
    // Openings tried once the clock has passed the reconnect interval.
    unsigned openings;
    std::vector<Status> statuses;
};

class OpeningTest : public EthernetLinkTest, public ::testing::WithParamInterface<OpeningCase> {};

TEST_P(OpeningTest, ReportsOrRetries)
{
    const OpeningCase& row = GetParam();
    pcap.FailOpenings(row.failedOpenings, "tveth0: permission denied");
    ConnectionSettings settings = EthernetSettingsFor();
    settings.ethernetSettings.adapterName = row.adapterName;
    settings.reconnectFirst = row.reconnectFirst;
    settings.reconnectInterval = row.reconnectInterval;
    Open(settings);
    AdvanceOnSerial(std::chrono::seconds(1));
    EXPECT_EQ(pcap.Openings(), row.openings);
    EXPECT_EQ(Statuses(), row.statuses);
}

// eth9 is not among the scripted adapters, so that row ends without an opening. In the last row
// the first opening fails and the second, one second later, succeeds: two openings, yet the
// listener hears nothing but "opened".
INSTANTIATE_TEST_SUITE_P(
    EthernetLink, OpeningTest,
    ::testing::Values(
        OpeningCase{"no_adapter", L"eth9", 0, false, 0, 0, {{false, L"No network adapter found!"}}},
        OpeningCase{"first_failure_reported", L"tveth0", 1, false, 1, 1, {{false, L"tveth0: permission denied"}}},
        OpeningCase{"failure_without_interval_reported", L"tveth0", 1, true, 0, 1,
                    {{false, L"tveth0: permission denied"}}},
        OpeningCase{"first_failure_retried", L"tveth0", 1, true, 1, 2, {{true, L"opened"}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(EthernetLinkTest, TheRegistryMakesEthernetLinks)
{
    ConnectionSettings settings = EthernetSettingsFor();
    ASSERT_TRUE(ConnectionHandler::AddConnection(settings));
    EXPECT_TRUE(ConnectionHandler::FindConnection(L"tveth0"));
    // This link was never put into links, so TearDown would not stop it; it has to go here.
    EXPECT_TRUE(ConnectionHandler::RemoveAll(test::kHangGuard));
}

// An interval of 0 means no reconnect: the link leaves the registry and the openings stay at 1.
struct ReadErrorCase {
    const char* name;
    std::uint32_t reconnectInterval;
    // Openings once the clock has passed the reconnect interval.
    unsigned openings;
};

class ReadErrorTest : public EthernetLinkTest, public ::testing::WithParamInterface<ReadErrorCase> {};

TEST_P(ReadErrorTest, ReconnectsOrRemovesTheLink)
{
    ConnectionSettings settings = EthernetSettingsFor();
    settings.reconnectInterval = GetParam().reconnectInterval;
    const auto link = Open(settings);
    ASSERT_TRUE(ConnectionHandler::RegisterConnection(link));
    EXPECT_FALSE(link->HandleIncoming({}, boost::asio::error::make_error_code(boost::asio::error::network_down)));
    // The reconnect interval of one second, then the delay before the connect attempt itself.
    AdvanceOnSerial(std::chrono::seconds(1) + QDPConnection::kConnectDelay);
    EXPECT_EQ(pcap.Openings(), GetParam().openings);
    EXPECT_EQ(ConnectionHandler::FindConnection(L"tveth0"), GetParam().reconnectInterval != 0);
}

INSTANTIATE_TEST_SUITE_P(EthernetLink, ReadErrorTest,
                         ::testing::Values(ReadErrorCase{"reconnects", 1, 2}, ReadErrorCase{"removed", 0, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(EthernetLinkTest, WithoutTheLibraryTheLinkReportsIt)
{
    PcapWrapper::ResetForTests({"libtavorin-no-such-capture-library.so"});
    Open(EthernetSettingsFor());
    EXPECT_EQ(Statuses(), (std::vector<Status>{{false, L"libpcap not available!"}}));
}

TEST_F(EthernetLinkTest, SendsOneFrameOfAtLeast64BytesToTheBroadcastAddress)
{
    const auto link = Open(EthernetSettingsFor());
    ASSERT_TRUE(link->WriteMessage(dataTo(5), {1, 2, 3, 4, 5, 6, 7}));
    // No gateway is named and none was heard, so the frame is broadcast. Seven header bytes and
    // seven of data give the size 14; with the 16-byte frame header that makes 30.
    Bytes expected = ethernetFrame(kEthernetHandlerBroadcast, kOwn, 0xBABE, 14,
                                   hex("02 00 00 05 00 00 06 01 02 03 04 05 06 07"));
    ASSERT_EQ(expected.size(), 30u);
    // The 34 bytes of filler are not counted in the header's size, which stays 14, so a receiver
    // can cut them off.
    expected.resize(64, 0);
    // The node validator's own requests go out too.
    ASSERT_FALSE(pcap.Sent().empty());
    EXPECT_EQ(pcap.Sent().back(), expected);
}

TEST_F(EthernetLinkTest, RefusesToSendWithoutMapOrCapture)
{
    // Made without Open: the clock never reaches the connect attempt, so there is no capture to
    // write to.
    const auto link = QDPConnection::Make<RecordingEthernet>(EthernetSettingsFor(), Environment());
    links.push_back(link);
    test::LogCapture log(0);
    EXPECT_FALSE(link->WriteMessage(dataTo(5), {1}));
    EXPECT_FALSE(link->WriteMessage(nullptr, {1}));
    const auto texts = log.Texts();
    EXPECT_TRUE(contains(texts, "Write: tveth0 not open"));
    EXPECT_TRUE(contains(texts, "WriteMessage: HeaderMap=nullptr"));
    EXPECT_TRUE(pcap.Sent().empty());
}

TEST_F(EthernetLinkTest, AFailedSendIsReported)
{
    const auto link = Open(EthernetSettingsFor());
    pcap.FailSends("send: No buffer space available");
    test::LogCapture log(-1);
    EXPECT_FALSE(link->WriteMessage(dataTo(5), {1}));
    EXPECT_TRUE(contains(log.Texts(), "Error sending the packet: send: No buffer space available"));
}

// The frames go in one after another, so an earlier one can change how a later one is handled. The
// lines need merely be present in the log; an empty list checks nothing there.
struct FilterCase {
    const char* name;
    std::uint32_t gatewayID;
    std::uint32_t protocolID;
    std::vector<Bytes> frames;
    std::vector<Bytes> handedOver;
    std::vector<std::string> lines;
};

class ReceiveFilterTest : public EthernetLinkTest, public ::testing::WithParamInterface<FilterCase> {};

TEST_P(ReceiveFilterTest, PassesOnlyTheGatewaysFramesOfTheProtocol)
{
    const FilterCase& row = GetParam();
    const auto link = Open(EthernetSettingsFor(row.gatewayID, row.protocolID));
    test::LogCapture log(0);
    for (const auto& frame : row.frames) {
        // True also for a dropped frame; false is what a read error gives.
        EXPECT_TRUE(link->HandleIncoming(frame, {}));
    }
    const auto texts = log.Texts();
    EXPECT_EQ(link->Payloads(), row.handedOver);
    for (const auto& line : row.lines) {
        EXPECT_TRUE(contains(texts, line)) << line;
    }
}

// The filler is 0xEE and not zero, so that a byte of it left in the payload would stand out. An
// extra of 3 gives 10 bytes behind a header that still says 7.
Bytes withTail(std::size_t extra)
{
    Bytes rest = kPayload;
    rest.resize(rest.size() + extra, 0xEE);
    return rest;
}

// The log gives protocol IDs in decimal: 0x1234 is 4660, 0xBABE is 47806. A header that claims
// more than arrived drops the frame; one that claims less has the rest cut off. A named gateway is
// kept to even if another station is heard first, while with gatewayID 0 that station is taken and
// the gateway ignored. Fifteen bytes are one short of the frame header.
INSTANTIATE_TEST_SUITE_P(
    EthernetLink, ReceiveFilterTest,
    ::testing::Values(
        FilterCase{"named_gateway", 0x0102, 0xBABE, {fromGateway(kEthernetHandlerGateway)}, {kPayload},
                   {"Using destAddr=02:00:00:00:01:02"}},
        FilterCase{"other_protocol", 0x0102, 0xBABE, {fromGateway(kEthernetHandlerGateway, 0x1234)}, {},
                   {"Ignore message with protocolID=4660, expected=47806"}},
        FilterCase{"own_frame", 0, 0xBABE, {fromGateway(kOwn)}, {}, {"Ignore our own (broadcast) message"}},
        FilterCase{"payload_size_too_large", 0, 0xBABE, {fromGateway(kEthernetHandlerGateway, 0xBABE, 8)}, {},
                   {"Ignore packet with incorrect payload size: header.payloadSize=8, dataSize=7"}},
        FilterCase{"filler_behind_payload", 0, 0xBABE, {fromGateway(kEthernetHandlerGateway, 0xBABE, 7, withTail(3))}, {kPayload},
                   {}},
        FilterCase{"other_station_before_and_after_named_gateway",
                   0x0102,
                   0xBABE,
                   {fromGateway(kOther), fromGateway(kEthernetHandlerGateway), fromGateway(kOther)},
                   {kPayload},
                   {"Ignore message from 02:00:00:00:01:03"}},
        FilterCase{"first_sender_wins", 0, 0xBABE, {fromGateway(kOther), fromGateway(kEthernetHandlerGateway)}, {kPayload},
                   {"Using destAddr=02:00:00:00:01:03", "Ignore message from 02:00:00:00:01:02"}},
        FilterCase{"shorter_than_header", 0, 0xBABE, {Bytes(15, 0xBA)}, {}, {}},
        FilterCase{"protocol_wider_than_16_bits", 0, 0x1BABE, {fromGateway(kEthernetHandlerGateway)}, {kPayload}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(EthernetLinkTest, HandsOverTheRecordOfTheGatewaysPayload)
{
    const auto link = Open(EthernetSettingsFor(0x0102));
    link->HandleIncoming(fromGateway(kEthernetHandlerGateway), {});
    ASSERT_EQ(link->Payloads().size(), 1u);
    // The first four bytes give the length of the whole record, 0x0C or 12: those four, one byte
    // 02 and the seven of kPayload.
    EXPECT_EQ(ConnectionHandler::CreateFlashDumpStr(link->Payloads()[0], FLASH_FILE_PROTOCOL_MESSAGE),
              hex("00 00 00 0C 02 02 00 00 00 00 05 06"));
}

TEST_F(EthernetLinkTest, TheChosenGatewaySurvivesAReconnect)
{
    const auto link = Open(EthernetSettingsFor(0x0102));
    link->HandleIncoming(fromGateway(kEthernetHandlerGateway), {});
    link->Disconnect(false);
    link->Connect(false);
    // Connect(false) has no delay to wait for, so moving the clock by nothing runs the attempt.
    // The write that follows must use the address learned before, although nothing has been heard
    // since.
    AdvanceOnSerial(std::chrono::milliseconds(0));
    ASSERT_TRUE(link->WriteMessage(dataTo(5), {1}));
    link->HandleIncoming(fromGateway(kOther), {});
    const auto sent = pcap.Sent();
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(Bytes(sent.back().begin(), sent.back().begin() + 6), Bytes(kEthernetHandlerGateway.begin(), kEthernetHandlerGateway.end()));
    EXPECT_EQ(link->Payloads().size(), 1u);
}

// 0x1BABE cut to 16 bits is 0xBABE, which stands high byte first at offsets 12 and 13, behind the
// two 6-byte addresses.
TEST_F(EthernetLinkTest, ProtocolWiderThan16BitsIsSentAsItsLowBits)
{
    const auto link = Open(EthernetSettingsFor(0, 0x1BABE));
    ASSERT_TRUE(link->WriteMessage(dataTo(5), {1}));
    const auto sent = pcap.Sent();
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(Bytes(sent.back().begin() + 12, sent.back().begin() + 14), hex("BA BE"));
}

TEST_F(EthernetLinkTest, TheCaptureThreadDecodesUntilDisconnect)
{
    const auto link = Open(EthernetSettingsFor(0x0102));
    for (int i = 0; i < 3; ++i) {
        pcap.Deliver(fromGateway(kEthernetHandlerGateway));
    }
    ASSERT_TRUE(link->WaitForPayloads(3, test::kHangGuard));
    link->Disconnect(false);
    // Checked without waiting: Disconnect must have closed the capture by the time it returns. The
    // frame delivered afterwards finds no reader, and the count stays 3.
    EXPECT_EQ(pcap.Closes(), 1u);
    pcap.Deliver(fromGateway(kEthernetHandlerGateway));
    EXPECT_EQ(link->Payloads().size(), 3u);
}

// The frames of one read of the capture buffer reach the listeners
// together, once the read is done, as the other links' reads do.
TEST_F(EthernetLinkTest, TheFramesOfOneReadReachTheListenersTogether)
{
    const auto link = Open(EthernetSettingsFor(0x0102));
    FlushListeners();
    const int before = listener->ReceivedCount();
    int heardDuringRead = -1;
    // Runs on the capture thread in the middle of the read. The flush brings out whatever is
    // already queued, so a count of 0 means nothing was passed on yet; -1 would mean the hook
    // never ran.
    link->OnNextPayload([&] {
        FlushListeners();
        heardDuringRead = listener->ReceivedCount() - before;
    });
    pcap.DeliverInOneRead({fromGateway(kEthernetHandlerGateway), fromGateway(kEthernetHandlerGateway)});
    ASSERT_TRUE(link->WaitForPayloads(2, test::kHangGuard));
    // Ends the capture thread, and with it the read, before the listeners are counted; the second
    // payload is recorded before they are told of it.
    link->Disconnect(false);
    FlushListeners();
    EXPECT_EQ(heardDuringRead, 0);
    EXPECT_EQ(listener->ReceivedCount() - before, 2);
}

// The stop could not cancel an attempt already running: the attempt must
// leave nothing open and nothing holding the link.
TEST_F(EthernetLinkTest, AStopThatMeetsAConnectAttemptLeavesNoCaptureOpenAndLetsTheLinkGo)
{
    const auto stopped = StoppedWhileConnecting<RecordingEthernet>(EthernetSettingsFor(), listener);
    EXPECT_EQ(pcap.Closes(), 1u) << "the stopped link keeps its capture open";
    EXPECT_TRUE(stopped.expired()) << "the stopped link is held for good";
    EXPECT_EQ(Statuses(), std::vector<Status>{});
}

TEST_F(EthernetLinkTest, ALinkStoppedAndReleasedOnItsCaptureThreadEndsThere)
{
    auto link = Open(EthernetSettingsFor());
    // The hook must hold the last reference, or the link would end on another thread: this drops
    // the fixture's, and the flush those of queued listener calls.
    links.clear();
    FlushListeners();
    auto destroyed = RecordingEthernet::StopAndReleaseOnNextPayload(std::move(link));
    pcap.Deliver(fromGateway(kEthernetHandlerGateway));
    EXPECT_EQ(destroyed.wait_for(test::kHangGuard), std::future_status::ready);
    // The future is set in the destructor of RecordingEthernet, before its base class is torn
    // down, so the closing may come later and is waited for separately.
    EXPECT_TRUE(pcap.WaitForCloses(1, test::kHangGuard));
}

}  // namespace
}  // namespace tavorin
