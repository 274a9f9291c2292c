// The fetch of a loss-filling job: the request cycles and the range loop of
// one attempt against a node model that answers the read requests written
// to a fake link, or stays silent.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "data/BinaryFiller.h"
#include "data/TavorinCommands.h"
#include "data/command/LoggingCommands.h"
#include "io/ConnectionHandler.h"
#include "support/FakeLink.h"
#include "support/FillerPeer.h"
#include "tests/data/FillerSupport.h"

namespace tavorin {
namespace {

using test::Bytes;

constexpr unsigned kNode = 12;
const std::wstring kPort = L"fetch-port";

// Answers every read request of the link with one flash record per frame
// of each range, first to last, until stopped.
class FlashModel {
public:
    FlashModel(std::shared_ptr<test::FakeLink> link, bool silent)
        : link(std::move(link)), silent(silent), thread([this] { Run(); })
    {
    }
    ~FlashModel()
    {
        done = true;
        thread.join();
    }
    // The number of ranges of each read request, in order.
    std::vector<std::size_t> BatchSizes() const
    {
        const std::lock_guard<std::mutex> lock(mutex);
        return batches;
    }

private:
    void Run()
    {
        std::size_t seen = 0;
        while (!done) {
            const auto writes = link->Writes();
            for (; seen < writes.size(); ++seen) {
                const auto& write = writes[seen];
                const auto request = write.command ? std::dynamic_pointer_cast<LoggingReadRangeRequest>(
                                                         write.command->GetCommand())
                                                   : nullptr;
                if (!request) {
                    continue;
                }
                {
                    const std::lock_guard<std::mutex> lock(mutex);
                    batches.push_back(request->frameRanges.size());
                }
                if (!silent) {
                    Answer(*request);
                }
            }
            std::this_thread::yield();
        }
    }
    void Answer(const LoggingReadRangeRequest& request)
    {
        Bytes answer{0};
        for (const auto& range : request.frameRanges) {
            // The range's end is the frame the log holds after the gap.
            for (std::uint32_t frame = range.first; frame < range.second; frame += test::kStep) {
                for (const std::uint8_t b : {0x00, 0x00, 0x00, 0x0B, 0x00}) {
                    answer.push_back(b);
                }
                for (int shift = 24; shift >= 0; shift -= 8) {
                    answer.push_back(static_cast<std::uint8_t>(frame >> shift));
                }
                answer.push_back(0xAA);
                answer.push_back(0xBB);
            }
        }
        BinaryFiller::OnLoggingResponse(kPort, kNode,
                                        TavorinCommands(std::make_shared<LoggingReadRangeResponse>(
                                            answer.data(), static_cast<std::uint32_t>(answer.size()))));
    }

    std::shared_ptr<test::FakeLink> link;
    const bool silent;
    std::atomic<bool> done{false};
    mutable std::mutex mutex;
    std::vector<std::size_t> batches;
    std::thread thread;
};

class FillFetch : public test::FillerTest {
protected:
    void SetUp() override
    {
        FillerTest::SetUp();
        ASSERT_TRUE(ConnectionHandler::RegisterConnection(link));
        file = PathOf("walk.tvlog");
        job = test::FillerPeer::Idle(file, kPort);
        peer = std::make_unique<test::FillerPeer>(*job);
        RequestInfo& node = peer->Requests()[kNode];
        node.nodeName = L"12";
        node.flashInfo = FlashInfo{L"LOG0001.LOG", kPort, kNode};
        node.sampleNumbers = false;
        node.transmitDisabled = true;
        registered = test::FillerPeer::Register(file, job);
    }
    void TearDown() override
    {
        registered.reset();
        ConnectionHandler::RemoveConnection(kPort);
        FillerTest::TearDown();
    }
    // `count` gaps of one frame each, every other frame of the node.
    void Gaps(std::uint32_t count)
    {
        auto& ranges = peer->Info().missingRanges[kNode];
        for (std::uint32_t i = 0; i < count; ++i) {
            const std::uint32_t first = test::kFrame + (2 * i + 1) * test::kStep;
            ranges.push_back(RequestRangeData{first, first, first + test::kStep});
        }
        peer->Info().firstSn[kNode] = test::kFrame;
    }

    const std::shared_ptr<test::FakeLink> link = test::FakeLink::Create(kPort);
    std::shared_ptr<BinaryFiller> job;
    std::unique_ptr<test::FillerPeer> peer;
    std::shared_ptr<void> registered;
};

TEST_F(FillFetch, NothingMissingStartsNoThread)
{
    EXPECT_FALSE(peer->RequestData());
    const auto reports = listener->Of(file);
    EXPECT_TRUE(test::Has(reports, {PROGRESS_FILL_LOSS_REQUEST, 0, 0, L"No missing samples detected (0s)."}));
    EXPECT_FALSE(test::Has(reports, {PROGRESS_FILL_LOSS_REQUEST, 0, 0, L"Requesting samples..."}));
}

TEST_F(FillFetch, RangesAreReadOneFirstThenNineABatch)
{
    Gaps(12);
    const FlashModel node(link, false);
    EXPECT_TRUE(peer->ReadRanges(kNode, L"12"));
    for (const auto& range : peer->Info().missingRanges[kNode]) {
        const auto& frames = peer->Info().frames;
        const auto found = frames.find(range.firstSn);
        ASSERT_NE(found, frames.end()) << range.firstSn;
        EXPECT_FALSE(found->second.missing);
        EXPECT_EQ(found->second.data.back(), 0xBB);
    }
    EXPECT_EQ(node.BatchSizes(), (std::vector<std::size_t>{1, 9, 2}));
}

TEST_F(FillFetch, SilentNodeFailsAfterFiveTimeouts)
{
    Gaps(8);
    const FlashModel node(link, true);
    const auto start = clock->Now();
    EXPECT_FALSE(peer->ReadRanges(kNode, L"12"));
    EXPECT_GT(clock->Now() - start, std::chrono::milliseconds(5 * 5000));
    EXPECT_EQ(node.BatchSizes(), (std::vector<std::size_t>{1, 1, 1, 1, 1}));
    EXPECT_TRUE(test::Has(listener->Of(file),
                          {PROGRESS_FILL_LOSS_REQUEST, kNode, 0, L"Request timeout for Node 12."}));
    EXPECT_FALSE(peer->Requests()[kNode].transmitDisabled) << "the next attempt switches it off again";
}

}  // namespace
}  // namespace tavorin
