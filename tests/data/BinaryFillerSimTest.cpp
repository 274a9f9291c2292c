// Loss filling against the simulated node: a fake link with a live decoder
// joined to the node's payload transport, the node's flash log holding every
// frame it produced, also those that never reached the link. The gaps of the
// recorded log are filled with the records a reader of the flash rebuilds.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <boost/thread/thread.hpp>

#include "data/BinaryFiller.h"
#include "data/FillClock.h"
#include "data/NodeValidator.h"
#include "data/TavorinCommands.h"
#include "data/TransformSample.h"
#include "data/command/FlashCommands.h"
#include "data/command/LoggingCommands.h"
#include "io/AsyncThread.h"
#include "sim/SimDevice.h"
#include "support/FileSizeLimit.h"
#include "support/SimNodeLink.h"
#include "tests/data/FillerSupport.h"
#include "tests/data/SimFillNode.h"
#include "tests/io/ManualTimerQueue.h"

namespace tavorin {
namespace {

constexpr unsigned kBinaryFillerSimNode = 12;
constexpr std::int64_t kCreated = 1700000000;
constexpr std::uint32_t kSlots = 40;
// The simulated node's first frame is its 8th radio cycle.
constexpr std::uint32_t kFirst = 8 * kSlots;
constexpr unsigned kFrames = 200;
const std::wstring kBinaryFillerSimPort = L"sim-port";

// Every 7th frame, none of the first ones the offset search compares.
bool dropped(std::uint32_t frame) { return (frame / kSlots) % 7 == 6; }

class FillFromSimulatedNode : public test::FillerTest {
protected:
    // The nodes on the link, each in its own slot of the radio cycle.
    virtual std::vector<unsigned> Nodes() const { return {kBinaryFillerSimNode}; }

    void SetUp() override
    {
        FillerTest::SetUp();
        previousServices = LibraryServices::Set(services);
        sim::SimDevice::Options options;
        options.streamAtOnce = true;
        options.echoConfigWrites = true;
        options.record = false;
        device = std::make_unique<sim::SimDevice>(options);
        sim::FlashLog log;
        log.createTime = static_cast<std::uint32_t>(kCreated + 5);
        for (const unsigned address : Nodes()) {
            test::FillNode& node = nodes[address];
            node.addr = address;
            node.serial = 0x0000000100000000ull + address;
            node.loggingType = 0;
            device->AddNode(test::SimFillNode(node, address - kBinaryFillerSimNode));
            device->SetFlashLog(address, log);
        }

        transformer->getNodeValidator()->setTimerQueue(timers);
        link->SetTransformer(transformer);
        transformer->Init(link);
        // The first poll of all nodes ends; configurations go out at once from now on.
        timers->Advance(std::chrono::seconds(60));
        for (const auto& [address, node] : nodes) {
            transformer->updateConfig(address, test::fillConfig(node));
        }
        ASSERT_TRUE(ConnectionHandler::RegisterConnection(link));
        join = std::make_unique<test::SimNodeLink>(link, *device);
        // The nodes' listings as the link's decoder keeps them.
        const std::vector<std::uint8_t> none{0, 0};
        auto listing = std::make_shared<FlashListExResponse>(none.data(), 2);
        listing->flashFile = {FlashFileItem(L"LOG0001.LOG", 0, log.createTime, log.createTime, log.createTime)};
        for (const unsigned address : Nodes()) {
            transformer->getListener()->Received(
                kBinaryFillerSimPort, address, std::make_shared<std::vector<TavorinConfig>>(),
                std::make_shared<std::vector<TavorinCommands>>(std::vector<TavorinCommands>{TavorinCommands(listing)}),
                nullptr);
        }
    }
    void TearDown() override
    {
        BinaryFiller::RemoveAll();
        join.reset();
        ConnectionHandler::RemoveConnection(kBinaryFillerSimPort);
        link->SetTransformer(nullptr);
        LibraryServices::Set(previousServices);
        FillerTest::TearDown();
    }
    // The log a recorder of the link writes: the frames that reached it.
    std::wstring Record(bool drops) { return Record(drops ? std::function<bool(std::uint32_t)>(dropped) : nullptr); }
    // The same, the line dropping the frames `lost` names.
    std::wstring Record(const std::function<bool(std::uint32_t)>& lost)
    {
        if (lost) {
            for (const auto& entry : nodes) {
                device->DropFrames(entry.first, lost);
            }
        }
        device->Step(kFrames);
        test::FillLog log(test::FillLog::Info(kCreated));
        for (const auto& entry : nodes) {
            log.Node(entry.second);
        }
        for (std::uint32_t k = 0; k < kFrames; ++k) {
            for (const auto& entry : nodes) {
                const std::uint32_t frame = kFirst + k * kSlots + entry.first - kBinaryFillerSimNode;
                if (!lost || !lost(frame)) {
                    log.Raw(device->FrameRecord(entry.first, frame));
                }
            }
        }
        return log.Write(dir.Path() / "walk.tvlog");
    }
    std::vector<sim::FlashRecord> Requests(unsigned type) const
    {
        std::vector<sim::FlashRecord> found;
        for (const auto& record : device->LoggingRecords()) {
            if (record.request.GetType() == type) {
                found.push_back(record);
            }
        }
        return found;
    }

    // Fills the recorded log with drops from a flash whose counters run
    // `offset` ahead of the frame numbers; the job's reports.
    std::vector<test::FillReport> FillWithOffset(std::int64_t offset)
    {
        sim::FlashLog log;
        log.createTime = static_cast<std::uint32_t>(kCreated + 5);
        log.counterOffset = offset;
        device->SetFlashLog(kBinaryFillerSimNode, log);
        file = Record(true);
        EXPECT_TRUE(BinaryFiller::StartFillFile(file, kBinaryFillerSimPort));
        const auto reports = listener->WaitEnd(file);
        EXPECT_TRUE(test::Has(reports, {PROGRESS_FILL_LOSS_MERGE, 0, 0, L"Finished."}));
        EXPECT_TRUE(
            test::Has(reports, {PROGRESS_FILL_LOSS_ANALYSIS, kBinaryFillerSimNode, 0, L"Remote file for Node 12: LOG0001.LOG"}));
        EXPECT_TRUE(test::Has(reports, {PROGRESS_FILL_LOSS_REQUEST, kBinaryFillerSimNode, 0,
                                        L"First sn of node 12: " + std::to_wstring(kFirst + offset)}));
        ExpectEveryFrame();
        return reports;
    }
    // Every frame the nodes produced is in the log, in order, as the
    // flash's reader rebuilds it; each node's frames are in its own slot.
    void ExpectEveryFrame()
    {
        const auto back = test::readBack(file);
        std::vector<std::uint32_t> frames;
        for (std::size_t k = 0; k < back.frames.size(); ++k) {
            if (back.frames[k] == 0) {
                continue;
            }
            frames.push_back(back.frames[k]);
            const unsigned address = kBinaryFillerSimNode + back.frames[k] % kSlots;
            EXPECT_EQ(back.records[k], device->FrameRecord(address, back.frames[k])) << back.frames[k];
        }
        std::vector<std::uint32_t> expected;
        for (std::uint32_t k = 0; k < kFrames; ++k) {
            for (const auto& entry : nodes) {
                expected.push_back(kFirst + k * kSlots + entry.first - kBinaryFillerSimNode);
            }
        }
        EXPECT_EQ(frames, expected);
    }

    std::map<unsigned, test::FillNode> nodes;
    std::unique_ptr<sim::SimDevice> device;
    const std::shared_ptr<test::FakeLink> link = test::FakeLink::Create(kBinaryFillerSimPort);
    const std::shared_ptr<test::ManualTimerQueue> timers = std::make_shared<test::ManualTimerQueue>();
    const std::shared_ptr<TransformSample> transformer = std::make_shared<TransformSample>(kBinaryFillerSimPort, CONNECTION_SERIAL);
    const std::shared_ptr<test::ScriptedServices> services = std::make_shared<test::ScriptedServices>();
    std::shared_ptr<const LibraryServices> previousServices;
    std::unique_ptr<test::SimNodeLink> join;
};

// Time moves only by the job's sleeps and waits, at once, and only while
// the link carries nothing: every write of the job has reached the node,
// whose answers reach the link before that delivery ends. So no time-out
// runs out while an answer is on its way, however slow the machine. While
// answers are held, a wait for one lasts until the job wakes it.
class LinkPacedClock : public FillClock {
public:
    LinkPacedClock(const test::FakeLink& link, const test::SimNodeLink& join) : link(link), join(join) {}

    TimePoint Now() const override
    {
        return TimePoint(std::chrono::duration_cast<TimePoint::duration>(
            std::chrono::milliseconds(test::ScaledFillClock::kStart + elapsed.load())));
    }
    void Sleep(std::chrono::milliseconds length) const override
    {
        while (!Quiet()) {
            // An interruption point, as the job's sleeps are.
            boost::this_thread::sleep(boost::posix_time::milliseconds(1));
        }
        boost::this_thread::interruption_point();
        elapsed += length.count();
        boost::this_thread::yield();
    }
    void Wait(std::condition_variable& wake, std::unique_lock<std::mutex>& lock,
              std::chrono::milliseconds length) const override
    {
        if (held) {
            // Only the job wakes it: an answer or the stop, which the job
            // looked for under the lock before it waited.
            wake.wait(lock);
            return;
        }
        while (!Quiet()) {
            // The lock is let go meanwhile: the answers take it.
            if (wake.wait_for(lock, std::chrono::milliseconds(1)) == std::cv_status::no_timeout) {
                return;
            }
        }
        elapsed += length.count();
        lock.unlock();
        boost::this_thread::yield();
        lock.lock();
    }
    void HoldAnswers(bool hold) { held = hold; }

private:
    bool Quiet() const
    {
        // Written first, delivered second: a write made in between waits for the next look.
        const std::size_t written = link.Writes().size();
        return join.Delivered() >= written;
    }

    const test::FakeLink& link;
    const test::SimNodeLink& join;
    std::atomic<bool> held{false};
    mutable std::atomic<std::int64_t> elapsed{0};
};

// Until the condition holds; the limit only guards against a hang.
bool Eventually(const std::function<bool()>& done)
{
    const auto limit = std::chrono::steady_clock::now() + test::kFillHangGuard;
    while (!done()) {
        if (std::chrono::steady_clock::now() > limit) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// The read ranges the job wrote to node 12 so far.
std::size_t ReadsWritten(const test::FakeLink& link)
{
    const auto writes = link.Writes();
    const auto isRead = [](const test::FakeLink::Write& write) {
        return write.kind == test::FakeLink::WriteKind::Command && write.node == kBinaryFillerSimNode &&
               write.command && write.command->GetType() == LoggingReadRange;
    };
    return static_cast<std::size_t>(std::count_if(writes.begin(), writes.end(), isRead));
}

TEST_F(FillFromSimulatedNode, GapsAreFilledFromTheNodesFlash)
{
    const auto reports = FillWithOffset(0);
    for (const auto& report : reports) {
        EXPECT_NE(report.text.rfind(L"Using frameOffset=", 0), 0u) << report;
    }
    const auto names = AsyncThread::GivenNames();
    EXPECT_NE(std::find(names.begin(), names.end(), L"FillLoss request node 12"), names.end());
    // The node's logging service saw the file opened, read and closed.
    const auto opens = Requests(LoggingOpen);
    ASSERT_FALSE(opens.empty());
    EXPECT_EQ(static_cast<const LoggingOpenRequest&>(*opens[0].request.GetCommand()).filename, L"LOG0001.LOG");
    EXPECT_FALSE(Requests(LoggingReadRange).empty());
    EXPECT_FALSE(Requests(LoggingClose).empty());
}

TEST_F(FillFromSimulatedNode, AFullDiskDuringTheMergeKeepsTheLogAndEndsWithTheError)
{
    file = Record(true);
    const auto before = test::readBack(file).records;
    // The disk fills up once the merge has begun; the merged file's first
    // flush already fails.
    std::optional<test::FileSizeLimit> full;
    listener->SetHook([&full](const std::wstring&, const test::FillReport& report) {
        if (report.type == PROGRESS_FILL_LOSS_MERGE && report.node == 0 && report.text == L"Merging...") {
            full.emplace(64);
        }
    });
    ASSERT_TRUE(BinaryFiller::StartFillFile(file, kBinaryFillerSimPort));
    auto reports = listener->WaitEnd(file);
    full.reset();
    listener->SetHook(nullptr);

    std::vector<std::wstring> ends;
    for (const auto& report : reports) {
        if (report.type == PROGRESS_FILL_LOSS_MERGE && report.node == 0) {
            ends.push_back(report.text);
        }
    }
    ASSERT_GE(ends.size(), 2u);
    const std::wstring failure = ends.back().substr(std::wstring(L"Failed: ").size());
    EXPECT_EQ(ends.back(), L"Failed: " + failure);
    EXPECT_EQ(failure.rfind(L"writing ", 0), 0u) << failure;
    EXPECT_EQ(ends[ends.size() - 2], L"Merging failed: " + failure);
    EXPECT_EQ(std::count(ends.begin(), ends.end(), L"Finished."), 0);
    EXPECT_FALSE(Requests(LoggingReadRange).empty()) << "the frames were fetched";
    EXPECT_EQ(test::readBack(file).records, before);
    EXPECT_EQ(Files(), std::vector<std::string>{"walk.tvlog"});
}

TEST_F(FillFromSimulatedNode, FlashCountersAheadOfTheLogAreFound)
{
    const auto reports = FillWithOffset(2 * kSlots);
    EXPECT_TRUE(test::Has(reports, {PROGRESS_FILL_LOSS_REQUEST, kBinaryFillerSimNode, 0, L"Using frameOffset=80 on Node 12."}));
}

// A flash whose counters lie far from any the recording's frames could
// have cannot be aligned with it: nothing of it is read or merged, the node
// is not asked again, and the summary says why.
TEST_F(FillFromSimulatedNode, AFlashThatCannotBeAlignedIsNeitherReadNorMerged)
{
    // A first frame slow to come is not asked for again: time moves only
    // while the line is quiet.
    BinaryFiller::SetClock(std::make_shared<LinkPacedClock>(*link, *join));
    sim::FlashLog log;
    log.createTime = static_cast<std::uint32_t>(kCreated + 5);
    log.counterOffset = 1000000;
    device->SetFlashLog(kBinaryFillerSimNode, log);
    file = Record(true);
    const auto before = test::readBack(file).records;
    ASSERT_TRUE(BinaryFiller::StartFillFile(file, kBinaryFillerSimPort));
    const auto reports = listener->WaitEnd(file);

    EXPECT_TRUE(test::Has(reports, {PROGRESS_FILL_LOSS_REQUEST, kBinaryFillerSimNode, 0,
                                    L"Unable to align the flash of Node 12 with the recording."}));
    EXPECT_TRUE(test::Select(reports, PROGRESS_FILL_LOSS_REQUEST, L"Requesting samples from Node 12.").empty());
    EXPECT_TRUE(test::Select(reports, PROGRESS_FILL_LOSS_REQUEST, L"Missed some samples, retrying...").empty());
    // Each of the node's 200 frames of 4 samples drops every 7th.
    EXPECT_TRUE(test::Has(reports, {PROGRESS_FILL_LOSS_MERGE, 0, 0,
                                    L"0 of 112 samples filled; 112 could not be recovered: Node 12: 112 samples in "
                                    L"28 gaps (its flash could not be aligned with the recording)."}))
        << ::testing::PrintToString(reports);
    EXPECT_TRUE(test::Has(reports, {PROGRESS_FILL_LOSS_MERGE, 0, 0, L"Finished with samples missing."}));
    EXPECT_EQ(Requests(LoggingReadRange).size(), 1u) << "only the flash's first frame asked for";
    EXPECT_EQ(test::readBack(file).records, before);
}

// A line that loses the node's answer to the close before the file search:
// the link's repetition of that close must not follow the open, where it
// would close the file being read and the node would be said not to align.
// The link's repetitions run on the test's clock, on past the close's once
// the file is open.
TEST_F(FillFromSimulatedNode, ACloseWhoseAnswerWasLostIsNotRepeatedOnceTheFileIsOpen)
{
    // No read times out while its answer is on the way.
    BinaryFiller::SetClock(std::make_shared<LinkPacedClock>(*link, *join));
    file = Record(true);
    listener->SetHook([this](const std::wstring&, const test::FillReport& report) {
        if (report.text == L"Determining remote file for Node 12...") {
            device->Faults().At(sim::Direction::Send, sim::FrameKind::Command).dropNext = 1;
        } else if (report.text.rfind(L"First sn of node 12: ", 0) == 0) {
            timers->Advance(std::chrono::seconds(3));
        }
    });
    ASSERT_TRUE(BinaryFiller::StartFillFile(file, kBinaryFillerSimPort));
    const auto reports = listener->WaitEnd(file);
    listener->SetHook(nullptr);

    EXPECT_TRUE(test::Has(reports, {PROGRESS_FILL_LOSS_MERGE, 0, 0, L"Finished."}))
        << ::testing::PrintToString(reports);
    ExpectEveryFrame();
    std::vector<unsigned> order;
    for (const auto& record : device->LoggingRecords()) {
        order.push_back(record.request.GetType());
    }
    // Closed before the search, then open until the last read.
    ASSERT_GE(order.size(), 3u);
    EXPECT_EQ(order[0], unsigned(LoggingClose));
    EXPECT_EQ(order[1], unsigned(LoggingOpen));
    const auto lastRead = std::find(order.rbegin(), order.rend(), unsigned(LoggingReadRange)).base();
    EXPECT_EQ(std::count(order.begin() + 2, lastRead, unsigned(LoggingClose)), 0) << ::testing::PrintToString(order);
}

// Node 12's flash stops at its frame 194 (it stopped logging) while the
// recording lost frames 193 to 198 and has 199. The fetch takes what the
// flash has, learns from the node that the rest lies past its file's end,
// and ends; the summary names those frames and why. Past a bound of reads
// the fill is stopped, so that a fetch that would not end fails.
TEST_F(FillFromSimulatedNode, AFlashThatEndsInsideLostFramesEndsTheFetchAndNamesThem)
{
    constexpr std::size_t kReadBound = 100;
    BinaryFiller::SetClock(std::make_shared<LinkPacedClock>(*link, *join));
    const auto index = [](std::uint32_t frame) { return (frame - kFirst) / kSlots; };
    sim::FlashLog log;
    log.createTime = static_cast<std::uint32_t>(kCreated + 5);
    for (std::uint32_t k = 195; k < kFrames; ++k) {
        log.holes.insert(kFirst + k * kSlots);
    }
    device->SetFlashLog(kBinaryFillerSimNode, log);
    file = Record([&](std::uint32_t frame) { return dropped(frame) || (index(frame) >= 193 && index(frame) <= 198); });
    ASSERT_TRUE(BinaryFiller::StartFillFile(file, kBinaryFillerSimPort));
    const auto ended = [this] {
        const auto reports = listener->Of(file);
        return std::any_of(reports.begin(), reports.end(), [](const test::FillReport& r) {
            return r.type == PROGRESS_FILL_LOSS_MERGE && r.node == 0 && r.count == 0 &&
                   (r.text.rfind(L"Finished", 0) == 0 || r.text == L"Aborted." || r.text.rfind(L"Failed: ", 0) == 0);
        });
    };
    ASSERT_TRUE(Eventually([&] { return ended() || ReadsWritten(*link) > kReadBound; }));
    const std::size_t reads = ReadsWritten(*link);
    if (!ended()) {
        BinaryFiller::StopFillFile(file);
    }
    const auto reports = listener->WaitEnd(file);
    EXPECT_LE(reads, kReadBound) << "asked on and on";

    // 4 samples a frame: 28 frames dropped every 7th, 5 more from 193 on;
    // 195 to 198 lie past the flash's end.
    EXPECT_TRUE(test::Has(reports, {PROGRESS_FILL_LOSS_MERGE, 0, 0,
                                    L"116 of 132 samples filled; 16 could not be recovered: Node 12: 16 samples in "
                                    L"1 gap (after the end of its flash file)."}))
        << ::testing::PrintToString(reports);
    EXPECT_TRUE(test::Has(reports, {PROGRESS_FILL_LOSS_MERGE, 0, 0, L"Finished with samples missing."}));
    EXPECT_TRUE(test::Select(reports, PROGRESS_FILL_LOSS_REQUEST, L"Missed some samples, retrying...").empty());
    std::vector<std::uint32_t> missing;
    const auto back = test::readBack(file);
    std::set<std::uint32_t> present(back.frames.begin(), back.frames.end());
    for (std::uint32_t k = 0; k < kFrames; ++k) {
        if (present.count(kFirst + k * kSlots) == 0) {
            missing.push_back(k);
        }
    }
    EXPECT_EQ(missing, (std::vector<std::uint32_t>{195, 196, 197, 198}));
}

TEST_F(FillFromSimulatedNode, WithoutLossTheLogStaysAsItWas)
{
    file = Record(false);
    const auto before = test::readBack(file).records;
    ASSERT_TRUE(BinaryFiller::StartFillFile(file, kBinaryFillerSimPort));
    const auto reports = listener->WaitEnd(file);
    EXPECT_TRUE(test::HasStart(reports, L"No missing samples detected ("));
    EXPECT_EQ(test::readBack(file).records, before);
    EXPECT_TRUE(device->LoggingRecords().empty());
}

TEST_F(FillFromSimulatedNode, AStopDuringTheReadsStillClosesReEnablesAndMerges)
{
    const auto paced = std::make_shared<LinkPacedClock>(*link, *join);
    BinaryFiller::SetClock(paced);
    // When the fetch begins (on the request thread, before its first read
    // goes out) the node keeps the reads unanswered, and the job waits for
    // their answers until the stop wakes it.
    std::atomic<std::size_t> readsBefore{0};
    std::atomic<bool> fetching{false};
    listener->SetHook([&](const std::wstring&, const test::FillReport& report) {
        if (report.text == L"Requesting samples from Node 12.") {
            paced->HoldAnswers(true);
            device->HoldLogging(kBinaryFillerSimNode, LoggingReadRange, true);
            readsBefore = ReadsWritten(*link);
            fetching = true;
        }
    });
    file = Record(true);
    const auto before = test::readBack(file).records;
    ASSERT_TRUE(BinaryFiller::StartFillFile(file, kBinaryFillerSimPort));
    // The stop comes while the fetch's first read is out.
    ASSERT_TRUE(Eventually([&] { return fetching && ReadsWritten(*link) > readsBefore; }));
    BinaryFiller::StopFillFile(file);
    paced->HoldAnswers(false);
    const auto reports = listener->WaitEnd(file);
    listener->SetHook(nullptr);

    EXPECT_TRUE(test::Has(reports, {PROGRESS_FILL_LOSS_REQUEST, kBinaryFillerSimNode, 0, L"Requesting samples of Node 12 finished."}));
    EXPECT_TRUE(test::Select(reports, PROGRESS_FILL_LOSS_REQUEST, L"Request timeout for Node 12.").empty());
    EXPECT_TRUE(test::Has(reports, {PROGRESS_FILL_LOSS_MERGE, 0, 0, L"Aborted."}));
    EXPECT_TRUE(Eventually([&] { return !Requests(LoggingClose).empty(); })) << "the file is closed";
    EXPECT_TRUE(Eventually([&] {
        return device->Config(kBinaryFillerSimNode).GetGlobalSamplingConfig().transmitEnable;
    })) << "streams again";
    EXPECT_EQ(test::readBack(file).records, before) << "nothing fetched, nothing changed";
}

// Nodes 12 and 13 of one link, each with gaps; node 12's flash cannot be
// opened.
class FillFromTwoSimulatedNodes : public FillFromSimulatedNode {
protected:
    static constexpr unsigned kOther = kBinaryFillerSimNode + 1;

    std::vector<unsigned> Nodes() const override { return {kBinaryFillerSimNode, kOther}; }
    void SetUp() override
    {
        FillFromSimulatedNode::SetUp();
        BinaryFiller::setRequestRetries(1);
        BinaryFiller::setEnableStatistics(false);
        device->LoggingFaultsOf(kBinaryFillerSimNode).openResults = std::deque<bool>(1000, false);
    }
    void TearDown() override
    {
        FillFromSimulatedNode::TearDown();
        BinaryFiller::setRequestRetries(10);
    }
    // The frames of a node the log holds.
    std::vector<std::uint32_t> FramesOf(unsigned address) const
    {
        std::vector<std::uint32_t> frames;
        for (const std::uint32_t frame : test::readBack(file).frames) {
            if (frame != 0 && kBinaryFillerSimNode + frame % kSlots == address) {
                frames.push_back(frame);
            }
        }
        return frames;
    }
};

TEST_F(FillFromTwoSimulatedNodes, AFailedNodeRetriesWhileTheOtherFetchesThenGivesUpAlone)
{
    // Both nodes' waits move the one clock: slower than the fixture's, so
    // that the link's delays do not turn into time-outs of the other node.
    const auto slower = std::make_shared<test::ScaledFillClock>(100);
    BinaryFiller::SetClock(slower);
    // The other node waits for its flash until node 12 has failed once.
    device->HoldLogging(kOther, LoggingOpen, true);
    std::mutex mutex;
    std::vector<std::pair<std::wstring, FillClock::TimePoint>> seen;
    // Released on the reporting thread: the retrying node moves the clock
    // on fast, the other's open must not time out meanwhile.
    listener->SetHook([&](const std::wstring&, const test::FillReport& report) {
        if (report.text == L"Retry Node 12...") {
            device->HoldLogging(kOther, LoggingOpen, false);
        }
        const std::lock_guard<std::mutex> lock(mutex);
        seen.emplace_back(report.text, slower->Now());
    });
    file = Record(true);
    ASSERT_TRUE(BinaryFiller::StartFillFile(file, kBinaryFillerSimPort));
    const auto reports = listener->WaitEnd(file);
    listener->SetHook(nullptr);

    EXPECT_TRUE(test::Has(reports, {PROGRESS_FILL_LOSS_REQUEST, kBinaryFillerSimNode, 0, L"Retry Node 12..."}));
    EXPECT_TRUE(test::Select(reports, PROGRESS_FILL_LOSS_REQUEST, L"Retry Node 13...").empty())
        << "the failed node does not keep the other one trying";
    EXPECT_TRUE(test::Has(reports, {PROGRESS_FILL_LOSS_MERGE, 0, 0, L"Finished with samples missing."}));
    // Each node drops every 7th of its 200 frames of 4 samples.
    EXPECT_TRUE(test::Has(reports, {PROGRESS_FILL_LOSS_MERGE, 0, 0,
                                    L"112 of 224 samples filled; 112 could not be recovered: Node 12: 112 samples "
                                    L"in 28 gaps (its flash file could not be opened)."}))
        << ::testing::PrintToString(reports);
    std::vector<std::uint32_t> all;
    for (std::uint32_t k = 0; k < kFrames; ++k) {
        all.push_back(kFirst + k * kSlots + 1);
    }
    EXPECT_EQ(FramesOf(kOther), all) << "node 13 filled";
    EXPECT_LT(FramesOf(kBinaryFillerSimNode).size(), kFrames) << "node 12's gaps stay";

    // Left alone, node 12 gives up 10 s after its last failure.
    const std::lock_guard<std::mutex> lock(mutex);
    FillClock::TimePoint otherEnded{};
    FillClock::TimePoint lastFailure{};
    FillClock::TimePoint cycleEnded{};
    for (const auto& [text, at] : seen) {
        if (text == L"Requesting samples of Node 13 finished.") {
            otherEnded = at;
        } else if (text == L"Unable to open file on Node 12.") {
            lastFailure = at;
        } else if (text.rfind(L"Requesting samples finished (", 0) == 0) {
            cycleEnded = at;
        }
    }
    ASSERT_NE(otherEnded, FillClock::TimePoint{});
    ASSERT_NE(lastFailure, FillClock::TimePoint{});
    EXPECT_GT(cycleEnded - lastFailure, std::chrono::milliseconds(10001));
    // Its looks come 500 ms apart; the waits of other threads move the one
    // clock as well.
    EXPECT_LT(cycleEnded - lastFailure, std::chrono::milliseconds(15000));
    EXPECT_GE(cycleEnded - otherEnded, std::chrono::milliseconds(0));
}

}  // namespace
}  // namespace tavorin
