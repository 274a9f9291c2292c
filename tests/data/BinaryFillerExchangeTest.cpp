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
// The job's log name, which also turns up as the source in the timeout line.
const std::wstring kLog = L"walk.tvlog";

TavorinCommands openAnswer(bool result)
{
    auto answer = std::make_shared<LoggingOpenResponse>();
    answer->result = result;
    return TavorinCommands(answer);
}

// Looks for a part of a line, since the expected texts are fragments: some begin in the middle of
// a line and some stop before the response is printed.
bool hasLine(const std::vector<std::string>& lines, const std::string& part)
{
    return std::any_of(lines.begin(), lines.end(),
                       [&part](const std::string& line) { return line.find(part) != std::string::npos; });
}

// Returns the last count bytes. The count is held to the size, so a message that is too short
// gives a failed comparison instead of an iterator before the beginning.
Bytes tail(const Bytes& bytes, std::size_t count)
{
    return Bytes(bytes.end() - static_cast<std::ptrdiff_t>(std::min(count, bytes.size())), bytes.end());
}

// Node 5 through "fill-port", the job registered under its log.
class FillExchange : public test::NodeFillerTest {
protected:
    // The node and port given here are the ones the tests pass to OnLoggingResponse, which is
    // static and has to find the job by them.
    FillExchange() : NodeFillerTest(kBinaryFillerExchangeNode, kBinaryFillerExchangePort, kLog) {}
    void SetUp() override
    {
        NodeFillerTest::SetUp();
        // Without the registration, answers handed to OnLoggingResponse would not reach this job.
        // It comes after the base SetUp, which prepares the fixture.
        Register();
    }
};

TEST_F(FillExchange, ReadAnswersAreDecodedOldestFirst)
{
    // The length field of 11 counts the whole record: 4 bytes of length, one byte, 4 bytes of
    // counter (0x64 = 100) and 2 bytes of data.
    const Bytes record = {0x00, 0x00, 0x00, 0x0B, 0x00, 0x00, 0x00, 0x00, 0x64, 0xAA, 0xBB};
    Bytes withBadLength = record;
    // The added bytes claim a record of 8 bytes at offset 11 where only 6 are left of the 17.
    for (const std::uint8_t b : {0x00, 0x00, 0x00, 0x08, 0x00, 0x00}) {
        withBadLength.push_back(b);
    }
    Bytes qdp2 = record;
    // The top bit of the byte after the length marks data protocol 7. In the decoded record it
    // shows as 0x0E instead of 0x06 in byte 17.
    qdp2[4] = 0x80;
    struct Case {
        const char* name;
        std::uint8_t status;
        Bytes payload;
        int returned;
        std::vector<RequestRangeResponse> entries;
        std::string line;
    };
    // The log record is 20 bytes long (0x14, counting the length field itself). It carries node 5
    // in byte 10, the counter 100 up to byte 16 and the two data bytes at the end.
    const Bytes expected = {0x00, 0x00, 0x00, 0x14, 0x02, 0x02, 0x00, 0x00, 0x00, 0x00,
                            0x05, 0x08, 0x00, 0x00, 0x00, 0x00, 0x64, 0x06, 0xAA, 0xBB};
    Bytes expectedQdp2 = expected;
    expectedQdp2[17] = 0x0E;
    // The return value is the answer's status. Status 0 brings records, and those decoded before a
    // bad length are kept. Status 1 brings the next available frame as an entry without data,
    // 0x0100 = 256, and needs four bytes for it.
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
    // All answers are queued before the first is read, so the loop below also proves that each
    // call takes one answer, the oldest.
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
    // With the queue used up the result is -1, which no status in the table shares, and the output
    // stays untouched.
    EXPECT_EQ(peer->CheckReadResponse(kBinaryFillerExchangeNode, none), -1);
    EXPECT_TRUE(none.empty());
}

TEST_F(FillExchange, CountersConvertBothWaysAndWrapAround)
{
    // The frame number is the counter minus the offset, modulo 2^32: 5 - 10 gives 0xFFFFFFFB. The
    // entry keeps the node's own counter beside it.
    peer->Requests()[kBinaryFillerExchangeNode].frameOffset = 10;
    BinaryFiller::OnLoggingResponse(kBinaryFillerExchangePort, kBinaryFillerExchangeNode, readAnswer(1, {0x00, 0x00, 0x00, 0x05}));
    std::vector<RequestRangeResponse> out;
    ASSERT_EQ(peer->CheckReadResponse(kBinaryFillerExchangeNode, out), 1);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].sn, 0xFFFFFFFBu);
    EXPECT_EQ(out[0].counter, 5u);

    // A copy, so the later changes to the node's request data leave it as it is.
    const FlashInfo info = peer->Requests()[kBinaryFillerExchangeNode].flashInfo;
    peer->RequestRange({{100, 140}}, info);
    EXPECT_EQ(peer->Info().firstSn[kBinaryFillerExchangeNode], 100u);
    // Sample numbers: frame 0, past the counter's wrap, is a frame like any
    // other, not the start of the file (counter 0, which the decoder gives
    // no frame past the wrap).
    peer->Requests()[kBinaryFillerExchangeNode].sampleNumbers = true;
    peer->Requests()[kBinaryFillerExchangeNode].counterOffset = 7;
    peer->RequestRange({{0, 0}}, info);

    const auto sent = Sent();
    ASSERT_EQ(sent.size(), 2u);
    // On the way out the offset is added: 100 + 10 = 0x6E and 140 + 10 = 0x96, each as four bytes,
    // highest first.
    EXPECT_EQ(tail(sent[0].GetBytes(), 8), (Bytes{0x00, 0x00, 0x00, 0x6E, 0x00, 0x00, 0x00, 0x96}));
    const auto request = std::dynamic_pointer_cast<LoggingReadRangeRequest>(sent[1].GetCommand());
    ASSERT_TRUE(request);
    ASSERT_EQ(request->frameRanges.size(), 1u);
    // Checks no more than that the counter differs from 0, which would ask for the start of the
    // file.
    EXPECT_NE(request->frameRanges[0].first, 0u);
}

TEST_F(FillExchange, OpenAnswersKeepAnUnreadSuccess)
{
    // Success then failure before the wait looks; answers from another link
    // or for another node go nowhere.
    BinaryFiller::OnLoggingResponse(kBinaryFillerExchangePort, kBinaryFillerExchangeNode, openAnswer(true));
    BinaryFiller::OnLoggingResponse(kBinaryFillerExchangePort, kBinaryFillerExchangeNode, openAnswer(false));
    BinaryFiller::OnLoggingResponse(L"other", kBinaryFillerExchangeNode, openAnswer(false));
    BinaryFiller::OnLoggingResponse(kBinaryFillerExchangePort, kBinaryFillerExchangeNode + 1, openAnswer(false));
    // The later failure must not replace the success nobody has read yet. Although the success
    // came in before the open request went out, it is accepted.
    EXPECT_TRUE(peer->BeginRequestRange(peer->Requests()[kBinaryFillerExchangeNode].flashInfo));
    bool opened = true;
    // A return of false means that no answer is waiting, so the failure was not kept behind the
    // success, and the answer for node 6 was not stored either.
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
        // The wait ends after 10.001 s; the 50 ms on top leave room for the step in which it looks
        // for an answer.
        EXPECT_GT(waited, std::chrono::milliseconds(10001));
        EXPECT_LE(waited, std::chrono::milliseconds(10051));
        EXPECT_TRUE(hasLine(capture.Texts(), "ReadOpen timeout, source=walk.tvlog, addrID=5"));
    }
    // A failed first open: up to three closes and three opens, then a pause.
    const auto before = Sent().size();
    const auto start = clock->Now();
    EXPECT_FALSE(peer->OpenRemoteFile(kBinaryFillerExchangeNode));
    const auto sent = Sent();
    // One open, then three rounds of a close and an open, all unanswered: 1 + 3 * 2 = 7.
    ASSERT_EQ(sent.size() - before, 7u);
    int opens = 0;
    int closes = 0;
    for (std::size_t i = before; i < sent.size(); ++i) {
        opens += sent[i].GetType() == LoggingOpen ? 1 : 0;
        closes += sent[i].GetType() == LoggingClose ? 1 : 0;
    }
    EXPECT_EQ(opens, 4);
    EXPECT_EQ(closes, 3);
    // Each of the seven requests waits out its full 10.001 s, the closes included, and the pause
    // adds more than a second: over 71.008 s in all.
    EXPECT_GT(clock->Now() - start, std::chrono::milliseconds(7 * 10001 + 1001));
}

TEST_F(FillExchange, FirstFrameOfTheFlashIsTheNextAfterTheStart)
{
    // Silence: not known after 15.001 s.
    const auto start = clock->Now();
    EXPECT_EQ(peer->GetFirstFrameNumber(kBinaryFillerExchangeNode), std::nullopt);
    EXPECT_GT(clock->Now() - start, std::chrono::milliseconds(15001));
    // A flash starting at 1000 names it as the next frame after 0; an
    // answer queued before the request answers an earlier one.
    BinaryFiller::OnLoggingResponse(kBinaryFillerExchangePort, kBinaryFillerExchangeNode,
                                    readAnswer(1, {0x00, 0x00, 0x00, 0x07}));
    // Answers from within the sending of the read request, so this answer arrives after the
    // request while the one naming frame 7 was there before it. 0x03E8 is 1000.
    services->SetOnCommand([](const std::wstring&, const TavorinCommands& command, unsigned) {
        if (command.GetType() == LoggingReadRange) {
            BinaryFiller::OnLoggingResponse(kBinaryFillerExchangePort, kBinaryFillerExchangeNode,
                                            readAnswer(1, {0x00, 0x00, 0x03, 0xE8}));
        }
    });
    EXPECT_EQ(peer->GetFirstFrameNumber(kBinaryFillerExchangeNode), 1000u);
    services->SetOnCommand(nullptr);
    const auto request = std::dynamic_pointer_cast<LoggingReadRangeRequest>(Sent().back().GetCommand());
    ASSERT_TRUE(request);
    // The range asks for frame 0 alone. A flash that no longer holds it replies with the next
    // frame it has, which is its first.
    EXPECT_EQ(request->frameRanges, (std::vector<std::pair<std::uint32_t, std::uint32_t>>{{0, 0}}));
}

TEST_F(FillExchange, ReadQueueKeepsTheNewestAnswers)
{
    const test::LogCapture quiet(-2);
    // The loop runs one past the limit, so one answer too many is queued and the oldest, number 0,
    // has to go. The number is sent in two bytes, which is enough for limits up to 65535.
    for (std::uint32_t i = 0; i <= RequestInfo::kMaxReadResponses; ++i) {
        BinaryFiller::OnLoggingResponse(kBinaryFillerExchangePort, kBinaryFillerExchangeNode,
                                        readAnswer(1, {0x00, 0x00, std::uint8_t(i >> 8), std::uint8_t(i & 0xFF)}));
    }
    std::vector<RequestRangeResponse> out;
    // CheckReadResponse appends to the output, so the loop gathers all queued answers; -1 tells
    // that the queue is empty.
    while (peer->CheckReadResponse(kBinaryFillerExchangeNode, out) != -1) {
    }
    ASSERT_EQ(out.size(), RequestInfo::kMaxReadResponses);
    EXPECT_EQ(out.front().sn, 1u);
    EXPECT_EQ(out.back().sn, RequestInfo::kMaxReadResponses);
}

// The offset search reads a window of the node's flash by its own counters:
// "not there, the next is N" moves it on, a lost answer is asked for again
// from the record after the last that came, and answers to earlier requests
// are left out.
TEST_F(FillExchange, AFlashWindowIsReadByTheNodesCounters)
{
    // Builds one answer payload of 11-byte records, one after the other. The counter fills a
    // single byte, so it has to stay below 256.
    const auto records = [](std::initializer_list<std::uint8_t> counters) {
        Bytes bytes;
        for (const std::uint8_t counter : counters) {
            bytes.insert(bytes.end(), {0x00, 0x00, 0x00, 0x0B, 0x00, 0x00, 0x00, 0x00, counter, 0xAA, 0xBB});
        }
        return bytes;
    };
    // One list of answers for each request, in the order of the requests. In the last list, 50
    // lies before the 105 asked for and counts as an answer to an earlier request, and 120 lies
    // past the end of the window; neither may get into the result.
    const std::vector<std::vector<TavorinCommands>> script = {
        {readAnswer(1, {0x00, 0x00, 0x00, 103})},
        // The answer with 105 to 110 is lost.
        {readAnswer(0, records({103, 104}))},
        {readAnswer(1, {0x00, 0x00, 0x00, 50}), readAnswer(0, records({105, 106, 107, 108, 109, 110, 120}))},
    };
    auto requests = std::make_shared<std::vector<std::pair<std::uint32_t, std::uint32_t>>>();
    services->SetOnCommand([&script, requests](const std::wstring&, const TavorinCommands& command, unsigned) {
        const auto read = std::dynamic_pointer_cast<LoggingReadRangeRequest>(command.GetCommand());
        if (!read) {
            return;
        }
        // Recorded before the script is looked up, so size() - 1 is the index of the current
        // request. Requests beyond the script stay unanswered.
        requests->push_back(read->frameRanges.front());
        if (requests->size() <= script.size()) {
            for (const auto& answer : script[requests->size() - 1]) {
                BinaryFiller::OnLoggingResponse(kBinaryFillerExchangePort, kBinaryFillerExchangeNode, answer);
            }
        }
    });
    std::vector<RequestRangeResponse> window;
    EXPECT_TRUE(peer->ReadFlashWindow(kBinaryFillerExchangeNode, 100, 110, window));
    // The handler refers to the local script, so it is removed before that goes out of scope; the
    // node is then silent for the last check.
    services->SetOnCommand(nullptr);
    std::vector<std::uint32_t> counters;
    for (const auto& record : window) {
        counters.push_back(record.counter);
    }
    EXPECT_EQ(counters, (std::vector<std::uint32_t>{103, 104, 105, 106, 107, 108, 109, 110}));
    // The end stays at 110 while the start moves: to 103, the next frame named, and then to 105,
    // one after the last record received.
    EXPECT_EQ(*requests, (std::vector<std::pair<std::uint32_t, std::uint32_t>>{{100, 110}, {103, 110}, {105, 110}}));

    // A node that never answers is told apart from one whose flash lacks
    // the window.
    std::vector<RequestRangeResponse> none;
    // The result is false for silence alone; the window above was a success although 100 to 102
    // were not in the flash.
    EXPECT_FALSE(peer->ReadFlashWindow(kBinaryFillerExchangeNode, 100, 110, none));
    EXPECT_TRUE(none.empty());
}

}  // namespace
}  // namespace tavorin
