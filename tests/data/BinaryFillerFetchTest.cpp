// The fetch of a loss-filling job: the request cycles and the range loop of
// one attempt against a node model that answers the read requests written
// to a fake link, or stays silent.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "data/BinaryFiller.h"
#include "data/command/LoggingCommands.h"
#include "sim/SimFlashLog.h"
#include "io/ConnectionHandler.h"
#include "support/FakeLink.h"
#include "support/FillerPeer.h"
#include "support/FlashResponder.h"
#include "tests/data/FillerSupport.h"

namespace tavorin {
namespace {

using test::Bytes;

constexpr unsigned kBinaryFillerFetchNode = 12;
const std::wstring kBinaryFillerFetchPort = L"fetch-port";

class FillFetch : public test::NodeFillerTest {
protected:
    FillFetch() : NodeFillerTest(kBinaryFillerFetchNode, kBinaryFillerFetchPort) {}
    void SetUp() override
    {
        NodeFillerTest::SetUp();
        peer->Requests()[kBinaryFillerFetchNode].transmitDisabled = true;
        Register();
    }
    // `count` gaps of one frame each, every other frame of the node, the
    // frames the log lacks as the analysis enters them.
    void Gaps(std::uint32_t count)
    {
        auto& ranges = peer->Info().missingRanges[kBinaryFillerFetchNode];
        for (std::uint32_t i = 0; i < count; ++i) {
            const std::uint32_t first = test::kFrame + (2 * i + 1) * test::kStep;
            ranges.push_back(RequestRangeData{first, first, first + test::kStep});
            peer->Info().frames[{first, kBinaryFillerFetchNode}] =
                SeqNrInfo{first, {}, true, false, kBinaryFillerFetchNode};
        }
        peer->Info().firstSn[kBinaryFillerFetchNode] = test::kFrame;
    }
};

TEST_F(FillFetch, NothingMissingStartsNoThread)
{
    EXPECT_FALSE(peer->RequestData());
    const auto reports = listener->Of(file);
    EXPECT_TRUE(test::Has(reports, {PROGRESS_FILL_LOSS_REQUEST, 0, 0, L"No missing samples detected (0s)."}));
    EXPECT_FALSE(test::Has(reports, {PROGRESS_FILL_LOSS_REQUEST, 0, 0, L"Requesting samples..."}));
}

TEST_F(FillFetch, EveryRetryIsAnotherCycle)
{
    // The log's link does not exist: every attempt fails, every cycle ends
    // with the frames still missing.
    for (const std::uint32_t retries : {1u, 2u}) {
        BinaryFiller::setRequestRetries(retries);
        const auto failing = Analyzed(test::FillLog::ThreeLost(), "cycles" + std::to_string(retries) + ".tvlog");
        EXPECT_TRUE(test::FillerPeer(*failing).RequestData()) << retries;
        const auto reports = listener->Of(file);
        EXPECT_EQ(test::Select(reports, PROGRESS_FILL_LOSS_REQUEST, L"Requesting samples...").size(), retries);
        EXPECT_EQ(test::Select(reports, PROGRESS_FILL_LOSS_REQUEST, L"Missed some samples, retrying...").size(),
                  retries - 1);
    }
    BinaryFiller::setRequestRetries(10);
}

TEST_F(FillFetch, RangesAreReadOneFirstThenNineABatch)
{
    Gaps(12);
    const test::FlashResponder node(link, kBinaryFillerFetchPort, kBinaryFillerFetchNode, test::kStep, false);
    EXPECT_TRUE(peer->ReadRanges(kBinaryFillerFetchNode, L"12"));
    for (const auto& range : peer->Info().missingRanges[kBinaryFillerFetchNode]) {
        const auto& frames = peer->Info().frames;
        const auto found = frames.find({range.firstSn, kBinaryFillerFetchNode});
        ASSERT_NE(found, frames.end()) << range.firstSn;
        EXPECT_FALSE(found->second.missing);
        EXPECT_EQ(found->second.data.back(), 0xBB);
    }
    EXPECT_EQ(node.BatchSizes(), (std::vector<std::size_t>{1, 9, 2}));
}

TEST_F(FillFetch, SilentNodeFailsAfterFiveTimeouts)
{
    Gaps(8);
    const test::FlashResponder node(link, kBinaryFillerFetchPort, kBinaryFillerFetchNode, test::kStep, true);
    const auto start = clock->Now();
    EXPECT_FALSE(peer->ReadRanges(kBinaryFillerFetchNode, L"12"));
    EXPECT_GT(clock->Now() - start, std::chrono::milliseconds(5 * 5000));
    EXPECT_EQ(node.BatchSizes(), (std::vector<std::size_t>{1, 1, 1, 1, 1}));
    EXPECT_TRUE(test::Has(listener->Of(file),
                          {PROGRESS_FILL_LOSS_REQUEST, kBinaryFillerFetchNode, 0, L"Request timeout for Node 12."}));
    EXPECT_FALSE(peer->Requests()[kBinaryFillerFetchNode].transmitDisabled) << "the next attempt switches it off again";
}

// A node that answers every other read "not there, the next is N" while the
// answers to the others are lost on the line is answering: the range loop
// asks again for what got no answer, reads to the end, and says why the
// frames stay lost, not a time-out.
TEST_F(FillFetch, AnyAnswerOfTheNodeCountsAgainstTheTimeOuts)
{
    Gaps(10);
    auto reads = std::make_shared<std::size_t>(0);
    services->SetOnCommand([this, reads](const std::wstring&, const TavorinCommands& command, unsigned) {
        const auto request = std::dynamic_pointer_cast<LoggingReadRangeRequest>(command.GetCommand());
        if (!request || (*reads)++ % 2 == 0) {
            return;
        }
        const std::uint32_t next = request->frameRanges.back().second;
        BinaryFiller::OnLoggingResponse(port, addr,
                                        test::readAnswer(1, {static_cast<std::uint8_t>(next >> 24),
                                                             static_cast<std::uint8_t>(next >> 16),
                                                             static_cast<std::uint8_t>(next >> 8),
                                                             static_cast<std::uint8_t>(next)}));
    });
    EXPECT_TRUE(peer->ReadRanges(kBinaryFillerFetchNode, L"12"));
    services->SetOnCommand(nullptr);
    EXPECT_EQ(*reads, 20u) << "every range asked for twice";
    const auto reports = listener->Of(file);
    EXPECT_TRUE(test::Select(reports, PROGRESS_FILL_LOSS_REQUEST, L"Request timeout for Node 12.").empty());
    EXPECT_EQ(std::count_if(reports.begin(), reports.end(),
                            [](const test::FillReport& report) {
                                return report.text.rfind(L"Node 12 error: Missing samples in flash file: ", 0) == 0;
                            }),
              10);
}

// A flash that lacks frames of a batch the recording lost, and a node
// whose answer serves only part of a request: the range loop asks for
// what it still lacks, the node's answers to that show which frames it does
// not have, and the loop ends with those marked, never asking on and on.
// The node answers by the simulated flash's own rules, at once; past a
// bound of reads it falls silent, so that a loop that would not end fails.
TEST_F(FillFetch, AFlashThatLacksFramesOfABatchEndsTheFetchWithThemUnavailable)
{
    constexpr std::size_t kReadBound = 40;
    const auto frame = [](std::uint32_t index) { return test::kFrame + index * test::kStep; };
    struct Case {
        const char* name;
        // Frame indexes: the log's lost frames, the flash's gaps, its end.
        std::vector<std::pair<std::uint32_t, std::uint32_t>> lost;
        std::set<std::uint32_t> holes;
        std::uint32_t flashEnd;
        // Ranges one read request gets served at most.
        std::size_t served;
        std::set<std::uint32_t> unavailable;
    };
    const Case cases[] = {
        {"the flash ends inside the lost frames", {{193, 198}}, {}, 194, 100, {195, 196, 197, 198}},
        {"the flash lacks the batch's last lost frame and the one after", {{193, 198}}, {198, 199}, 300, 100, {198}},
        {"the answer ends after the second of five ranges",
         {{2, 2}, {4, 4}, {6, 6}, {8, 8}, {10, 10}, {12, 12}},
         {},
         300,
         2,
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto& info = peer->Info();
        info.frames.clear();
        auto& ranges = info.missingRanges[kBinaryFillerFetchNode];
        ranges.clear();
        std::set<std::uint32_t> lost;
        for (const auto& [first, last] : c.lost) {
            ranges.push_back(RequestRangeData{frame(first), frame(last), frame(last + 1)});
            for (std::uint32_t k = first; k <= last; ++k) {
                lost.insert(k);
            }
        }
        for (std::uint32_t k = 0; k <= 200; ++k) {
            info.frames[{frame(k), kBinaryFillerFetchNode}] =
                SeqNrInfo{frame(k), lost.count(k) ? test::Bytes{} : test::Bytes{1}, lost.count(k) != 0, false,
                          kBinaryFillerFetchNode};
        }
        info.firstSn[kBinaryFillerFetchNode] = frame(0);
        std::vector<sim::FlashLogRecord> flash;
        for (std::uint32_t k = 0; k <= c.flashEnd; ++k) {
            if (c.holes.count(k) == 0) {
                flash.push_back({frame(k), frame(k), sim::FlashRecordBytes(false, frame(k), {0xAA, 0xBB})});
            }
        }
        auto reads = std::make_shared<std::size_t>(0);
        services->SetOnCommand([this, reads, flash, served = c.served](const std::wstring&,
                                                                       const TavorinCommands& command, unsigned) {
            const auto request = std::dynamic_pointer_cast<LoggingReadRangeRequest>(command.GetCommand());
            if (!request || ++*reads > kReadBound) {
                return;
            }
            auto asked = request->frameRanges;
            asked.resize(std::min(asked.size(), served));
            for (const auto& answer : sim::ReadRangeAnswers(flash, asked, 200)) {
                BinaryFiller::OnLoggingResponse(
                    port, addr, test::readAnswer(answer.front(), test::Bytes(answer.begin() + 1, answer.end())));
            }
        });
        const bool ended = peer->ReadRanges(kBinaryFillerFetchNode, L"12");
        services->SetOnCommand(nullptr);
        EXPECT_TRUE(ended);
        EXPECT_LE(*reads, 6u) << "asked again only for what it lacked";
        for (const std::uint32_t k : lost) {
            const SeqNrInfo& entry = info.frames.at({frame(k), kBinaryFillerFetchNode});
            EXPECT_EQ(entry.unavailable, c.unavailable.count(k) != 0) << k;
            EXPECT_EQ(entry.missing, c.unavailable.count(k) != 0) << k;
        }
    }
    EXPECT_TRUE(test::Select(listener->Of(file), PROGRESS_FILL_LOSS_REQUEST, L"Request timeout for Node 12.").empty());
}

TEST_F(FillFetch, ABatchWaitsFiveSecondsPlusTheTimeToReachItsFrames)
{
    // 2000 frames a second: 60,000 frame numbers beyond the read position
    // add 60000 / 2000 * 1000 / 30 ms, one second.
    ASSERT_EQ(peer->Transformer()->getTimingInfo(kBinaryFillerFetchNode).frameRate, 2000);
    const struct {
        std::uint32_t beyond;
        std::chrono::milliseconds batch;
    } cases[] = {{test::kStep, std::chrono::milliseconds(5000)}, {60000, std::chrono::milliseconds(6000)}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.beyond);
        // Five batches of one range each, every one `beyond` the one before.
        auto& ranges = peer->Info().missingRanges[kBinaryFillerFetchNode];
        ranges.clear();
        for (std::uint32_t k = 1; k <= 5; ++k) {
            const std::uint32_t first = test::kFrame + k * c.beyond;
            ranges.push_back(RequestRangeData{first, first, first + 1});
            peer->Info().frames[{first, kBinaryFillerFetchNode}] =
                SeqNrInfo{first, {}, true, false, kBinaryFillerFetchNode};
        }
        peer->Info().firstSn[kBinaryFillerFetchNode] = test::kFrame;
        const test::FlashResponder node(link, kBinaryFillerFetchPort, kBinaryFillerFetchNode, test::kStep, true);
        // Time moves by the polls of the waiting thread alone.
        const auto start = clock->Now();
        EXPECT_FALSE(peer->ReadRanges(kBinaryFillerFetchNode, L"12"));
        const auto waited = clock->Now() - start;
        EXPECT_GT(waited, 5 * c.batch);
        EXPECT_LE(waited, 5 * (c.batch + std::chrono::milliseconds(200)));
    }
}

}  // namespace
}  // namespace tavorin
