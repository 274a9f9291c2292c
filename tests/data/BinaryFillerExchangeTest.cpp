// The flash request exchange of a loss-filling job: read answers decoded
// into log records, counters converted both ways, the answers of the links
// routed to the job that fetches from the node, and the open waits.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "data/BinaryFiller.h"
#include "data/TavorinCommands.h"
#include "data/command/LoggingCommands.h"
#include "io/ConnectionHandler.h"
#include "support/FakeLink.h"
#include "support/FillerPeer.h"
#include "support/LogCapture.h"
#include "tests/data/FillerSupport.h"

namespace tavorin {
namespace {

using test::Bytes;
using test::readAnswer;

constexpr unsigned kBinaryFillerExchangeNode = 5;
const std::wstring kBinaryFillerExchangePort = L"fill-port";
const std::wstring kLog = L"walk.tvlog";

TavorinCommands openAnswer(bool result)
{
    auto answer = std::make_shared<LoggingOpenResponse>();
    answer->result = result;
    return TavorinCommands(answer);
}

bool hasLine(const std::vector<std::string>& lines, const std::string& part)
{
    return std::any_of(lines.begin(), lines.end(),
                       [&part](const std::string& line) { return line.find(part) != std::string::npos; });
}

Bytes tail(const Bytes& bytes, std::size_t count)
{
    return Bytes(bytes.end() - static_cast<std::ptrdiff_t>(std::min(count, bytes.size())), bytes.end());
}

// Node 5 through "fill-port", the job registered under its log.
class FillExchange : public test::NodeFillerTest {
protected:
    FillExchange() : NodeFillerTest(kBinaryFillerExchangeNode, kBinaryFillerExchangePort, kLog) {}
    void SetUp() override
    {
        NodeFillerTest::SetUp();
        Register();
    }
};

TEST_F(FillExchange, ReadAnswersAreDecodedOldestFirst)
{
    const Bytes record = {0x00, 0x00, 0x00, 0x0B, 0x00, 0x00, 0x00, 0x00, 0x64, 0xAA, 0xBB};
    Bytes withBadLength = record;
    for (const std::uint8_t b : {0x00, 0x00, 0x00, 0x08, 0x00, 0x00}) {
        withBadLength.push_back(b);
    }
    Bytes qdp2 = record;
    qdp2[4] = 0x80;
    struct Case {
        const char* name;
        std::uint8_t status;
        Bytes payload;
        int returned;
        std::vector<RequestRangeResponse> entries;
        std::string line;
    };
    const Bytes expected = {0x00, 0x00, 0x00, 0x14, 0x02, 0x02, 0x00, 0x00, 0x00, 0x00,
                            0x05, 0x08, 0x00, 0x00, 0x00, 0x00, 0x64, 0x06, 0xAA, 0xBB};
    Bytes expectedQdp2 = expected;
    expectedQdp2[17] = 0x0E;
    const std::vector<Case> cases = {
        {"three bytes of data", 0, {0x01, 0x02, 0x03}, 0, {}, ""},
        {"one record", 0, record, 0, {{100, 100, expected}}, ""},
        {"a record of data protocol 7", 0, qdp2, 0, {{100, 100, expectedQdp2}}, ""},
        {"a bad length after a record", 0, withBadLength, 0, {{100, 100, expected}},
         "Node 5 invalid length: offset=11, length=8, size=17"},
        {"next available frame", 1, {0x00, 0x00, 0x01, 0x00}, 1, {{256, 256, {}}}, ", next available frame: 256"},
        {"no room for a frame", 1, {0x00, 0x01, 0x00}, 1, {}, ", payload too small for frame"},
        {"end of file", 2, {}, 2, {}, "Node 5 EOF, response "},
        {"unknown status", 7, {}, 7, {}, "Node 5 Unknown statusCode, response "},
    };
    for (const auto& c : cases) {
        BinaryFiller::OnLoggingResponse(kBinaryFillerExchangePort, kBinaryFillerExchangeNode, readAnswer(c.status, c.payload));
    }
    for (const auto& c : cases) {
        test::LogCapture capture(0);
        std::vector<RequestRangeResponse> out;
        EXPECT_EQ(peer->CheckReadResponse(kBinaryFillerExchangeNode, out), c.returned) << c.name;
        ASSERT_EQ(out.size(), c.entries.size()) << c.name;
        for (std::size_t i = 0; i < out.size(); ++i) {
            EXPECT_EQ(out[i].sn, c.entries[i].sn) << c.name;
            EXPECT_EQ(out[i].counter, c.entries[i].counter) << c.name;
            EXPECT_EQ(out[i].data, c.entries[i].data) << c.name;
        }
        if (!c.line.empty()) {
            EXPECT_TRUE(hasLine(capture.Texts(), c.line)) << c.name;
        }
    }
    std::vector<RequestRangeResponse> none;
    EXPECT_EQ(peer->CheckReadResponse(kBinaryFillerExchangeNode, none), -1);
    EXPECT_TRUE(none.empty());
}

TEST_F(FillExchange, CountersConvertBothWaysAndWrapAround)
{
    peer->Requests()[kBinaryFillerExchangeNode].frameOffset = 10;
    BinaryFiller::OnLoggingResponse(kBinaryFillerExchangePort, kBinaryFillerExchangeNode, readAnswer(1, {0x00, 0x00, 0x00, 0x05}));
    std::vector<RequestRangeResponse> out;
    ASSERT_EQ(peer->CheckReadResponse(kBinaryFillerExchangeNode, out), 1);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].sn, 0xFFFFFFFBu);
    EXPECT_EQ(out[0].counter, 5u);

    const FlashInfo info = peer->Requests()[kBinaryFillerExchangeNode].flashInfo;
    peer->RequestRange({{100, 140}}, info);
    EXPECT_EQ(peer->Info().firstSn[kBinaryFillerExchangeNode], 100u);
    // Sample numbers: the start of the file stays the start of the file.
    peer->Requests()[kBinaryFillerExchangeNode].sampleNumbers = true;
    peer->Requests()[kBinaryFillerExchangeNode].counterOffset = 7;
    peer->RequestRange({{0, 0}}, info);

    const auto sent = Sent();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(tail(sent[0].GetBytes(), 8), (Bytes{0x00, 0x00, 0x00, 0x6E, 0x00, 0x00, 0x00, 0x96}));
    const auto request = std::dynamic_pointer_cast<LoggingReadRangeRequest>(sent[1].GetCommand());
    ASSERT_TRUE(request);
    ASSERT_EQ(request->frameRanges.size(), 1u);
    EXPECT_EQ(request->frameRanges[0].first, 0u);
}

TEST_F(FillExchange, OpenAnswersKeepAnUnreadSuccess)
{
    // Success then failure before the wait looks; answers from another link
    // or for another node go nowhere.
    BinaryFiller::OnLoggingResponse(kBinaryFillerExchangePort, kBinaryFillerExchangeNode, openAnswer(true));
    BinaryFiller::OnLoggingResponse(kBinaryFillerExchangePort, kBinaryFillerExchangeNode, openAnswer(false));
    BinaryFiller::OnLoggingResponse(L"other", kBinaryFillerExchangeNode, openAnswer(false));
    BinaryFiller::OnLoggingResponse(kBinaryFillerExchangePort, kBinaryFillerExchangeNode + 1, openAnswer(false));
    EXPECT_TRUE(peer->BeginRequestRange(peer->Requests()[kBinaryFillerExchangeNode].flashInfo));
    bool opened = true;
    EXPECT_FALSE(peer->CheckOpenResponse(kBinaryFillerExchangeNode, opened));
    EXPECT_FALSE(peer->CheckOpenResponse(kBinaryFillerExchangeNode + 1, opened));

    const auto sent = Sent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(tail(sent[0].GetBytes(), 12),
              (Bytes{0x4C, 0x4F, 0x47, 0x30, 0x30, 0x30, 0x31, 0x2E, 0x4C, 0x4F, 0x47, 0x00}));
}

TEST_F(FillExchange, SilentNodeTimesOutAndIsAskedAgain)
{
    {
        test::LogCapture capture(0);
        const auto start = clock->Now();
        EXPECT_FALSE(peer->BeginRequestRange(peer->Requests()[kBinaryFillerExchangeNode].flashInfo));
        const auto waited = clock->Now() - start;
        EXPECT_GT(waited, std::chrono::milliseconds(10001));
        EXPECT_LE(waited, std::chrono::milliseconds(10051));
        EXPECT_TRUE(hasLine(capture.Texts(), "ReadOpen timeout, source=walk.tvlog, addrID=5"));
    }
    // A failed first open: up to three closes and three opens, then a pause.
    const auto before = Sent().size();
    const auto start = clock->Now();
    EXPECT_FALSE(peer->OpenRemoteFile(kBinaryFillerExchangeNode));
    const auto sent = Sent();
    ASSERT_EQ(sent.size() - before, 7u);
    int opens = 0;
    int closes = 0;
    for (std::size_t i = before; i < sent.size(); ++i) {
        opens += sent[i].GetType() == LoggingOpen ? 1 : 0;
        closes += sent[i].GetType() == LoggingClose ? 1 : 0;
    }
    EXPECT_EQ(opens, 4);
    EXPECT_EQ(closes, 3);
    EXPECT_GT(clock->Now() - start, std::chrono::milliseconds(7 * 10001 + 1001));
}

TEST_F(FillExchange, FirstFrameOfTheFlashIsTheNextAfterTheStart)
{
    // Silence: not known after 15.001 s.
    const auto start = clock->Now();
    EXPECT_EQ(peer->GetFirstFrameNumber(kBinaryFillerExchangeNode), 0u);
    EXPECT_GT(clock->Now() - start, std::chrono::milliseconds(15001));
    // A flash starting at 1000 names it as the next frame after 0.
    BinaryFiller::OnLoggingResponse(kBinaryFillerExchangePort, kBinaryFillerExchangeNode, readAnswer(1, {0x00, 0x00, 0x03, 0xE8}));
    EXPECT_EQ(peer->GetFirstFrameNumber(kBinaryFillerExchangeNode), 1000u);
    const auto request = std::dynamic_pointer_cast<LoggingReadRangeRequest>(Sent().back().GetCommand());
    ASSERT_TRUE(request);
    EXPECT_EQ(request->frameRanges, (std::vector<std::pair<std::uint32_t, std::uint32_t>>{{0, 0}}));
}

TEST_F(FillExchange, ReadQueueKeepsTheNewestAnswers)
{
    const test::LogCapture quiet(-2);
    for (std::uint32_t i = 0; i <= RequestInfo::kMaxReadResponses; ++i) {
        BinaryFiller::OnLoggingResponse(kBinaryFillerExchangePort, kBinaryFillerExchangeNode,
                                        readAnswer(1, {0x00, 0x00, std::uint8_t(i >> 8), std::uint8_t(i & 0xFF)}));
    }
    std::vector<RequestRangeResponse> out;
    while (peer->CheckReadResponse(kBinaryFillerExchangeNode, out) != -1) {
    }
    ASSERT_EQ(out.size(), RequestInfo::kMaxReadResponses);
    EXPECT_EQ(out.front().sn, 1u);
    EXPECT_EQ(out.back().sn, RequestInfo::kMaxReadResponses);
}

TEST_F(FillExchange, FirstPacketIsTheRecordThatReachesTheStart)
{
    // Answers queued before the request are consumed in turn: a record
    // before the start, then one at it.
    const Bytes before = {0x00, 0x00, 0x00, 0x0B, 0x00, 0x00, 0x00, 0x00, 0x63, 0xAA, 0xBB};
    const Bytes at = {0x00, 0x00, 0x00, 0x0B, 0x00, 0x00, 0x00, 0x00, 0x64, 0xAA, 0xBB};
    BinaryFiller::OnLoggingResponse(kBinaryFillerExchangePort, kBinaryFillerExchangeNode, readAnswer(0, before));
    BinaryFiller::OnLoggingResponse(kBinaryFillerExchangePort, kBinaryFillerExchangeNode, readAnswer(0, at));
    RequestRangeResponse first;
    EXPECT_TRUE(peer->GetFirstPacket(100, 100, kBinaryFillerExchangeNode, first));
    EXPECT_EQ(first.sn, 100u);

    // Silence: nothing found after 5.001 s.
    const auto start = clock->Now();
    RequestRangeResponse none;
    EXPECT_FALSE(peer->GetFirstPacket(100, 100, kBinaryFillerExchangeNode, none));
    EXPECT_GT(clock->Now() - start, std::chrono::milliseconds(5001));
}

}  // namespace
}  // namespace tavorin
