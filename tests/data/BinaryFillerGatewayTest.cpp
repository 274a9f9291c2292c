// Loss filling end to end: the simulated gateway with its nodes on a
// pseudo-terminal, the serial link on it writing its own log, and the gaps
// of that log filled from the nodes' flash through the same link; a table
// of the simulator's drop patterns, with and without the nodes' flash logs,
// and a table of plain nodes on a line that loses answers too. The job's
// time moves with the line, so that its waits cost no real time.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include <boost/asio/post.hpp>

#include "data/BinaryFiller.h"
#include "data/DataBuffer.h"
#include "data/FlashAPI.h"
#include "data/FillClock.h"
#include "data/SampleLoss.h"
#include "data/Strings.h"
#include "data/command/FlashCommands.h"
#include "data/command/LoggingCommands.h"
#include "data/config/GlobalSamplingConfig.h"
#include "dll/LogSettings.h"
#include "dll/TavorinAPI.h"
#include "io/AsyncThread.h"
#include "io/ConnectionHandler.h"
#include "io/logger/LogReader.h"
#include "sim/SimDevice.h"
#include "sim/SimTransport.h"
#include "tests/data/FillerSupport.h"
#include "tests/data/LossyLineFill.h"
#include "tests/data/ScriptedStorageNode.h"
#include "tests/data/SimFillNode.h"
#include "tests/io/ManualTimerQueue.h"
#include "tests/io/PtyNodeLink.h"
#include "tests/support/Eventually.h"

namespace tavorin {
namespace {

namespace fs = std::filesystem;

constexpr std::int64_t kCreated = 1700000000;
constexpr std::uint32_t kSlots = 40;
// The simulated nodes' first frame is their 8th radio cycle.
constexpr std::uint32_t kFirst = 8 * kSlots;
constexpr std::uint32_t kFrames = 500;
// The sampling channel of the nodes' accelerometer.
constexpr unsigned kAccelerometerChannel = 2;

// The nodes behind the gateway and what they lose on the way.
struct Network {
    std::string name = "two_nodes";
    std::vector<unsigned> nodes{5, 6};
    unsigned frameSize = 4;
    // The nodes' sampling rate; 0 for the one their frames carry.
    unsigned rate = 0;
    // Every node sends in slot 0, as the nodes of a plain simnode do: the
    // frame numbers of different nodes coincide.
    bool sharedSlot = false;
    // The nodes log their frames to flash.
    bool flash = true;
    // Whether the node's frame of that index never reaches the link.
    std::function<bool(unsigned node, std::uint32_t index)> lost = [](unsigned node, std::uint32_t index) {
        // Node 5 loses every 7th frame, node 6 its 300th to 399th.
        return node == 5 ? index % 7 == 6 : index >= 300 && index < 400;
    };
    // Nodes with the firmware of plain simulated nodes, which counts
    // samples: the link has them log by sample numbers.
    bool sampleCounter = false;
    // Frames each node made and logged to flash before the link saw any.
    std::uint32_t headStart = 0;
    // Every k-th frame the device sends of each kind is lost on the line,
    // answers and samples alike (0: none).
    unsigned dropEvery = 0;
    // Frames each node sends while the link records.
    std::uint32_t frames = kFrames;

    std::uint32_t Slot(unsigned node) const
    {
        return sharedSlot ? 0 : static_cast<std::uint32_t>(std::find(nodes.begin(), nodes.end(), node) - nodes.begin());
    }
    std::uint32_t FrameOf(unsigned node, std::uint32_t index) const { return kFirst + index * kSlots + Slot(node); }
    bool Lost(unsigned node, std::uint32_t frame) const { return lost(node, frame / kSlots - 8); }
};

std::ostream& operator<<(std::ostream& out, const Network& network) { return out << network.name; }

// The raw records the link hands its listeners, kept to wait for the frames,
// and the commands it writes, counted.
class RawRecords : public test::WrittenCommands {
public:
    void Received(const std::wstring& /*source*/, const std::vector<std::uint8_t>& bytes) const override
    {
        {
            const std::lock_guard<std::mutex> lock(mutex);
            if (expected.erase(bytes) != 0) {
                ++matched;
            }
        }
        changed.notify_all();
    }
    void Expect(std::vector<std::uint8_t> record)
    {
        const std::lock_guard<std::mutex> lock(mutex);
        expected.insert(std::move(record));
    }
    // Every expected record came, as the flash's reader rebuilds it.
    bool WaitForAll() const
    {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, test::kFillHangGuard, [&] { return expected.empty(); });
    }

private:
    mutable std::mutex mutex;
    mutable std::condition_variable changed;
    mutable std::set<std::vector<std::uint8_t>> expected;
    mutable std::size_t matched = 0;
};

class FillThroughGateway : public ::testing::Test {
protected:
    virtual Network Net() const { return Network(); }

    void SetUp() override
    {
        net = Net();
        sim::SimDevice::Options options;
        options.streamAtOnce = true;
        options.echoConfigWrites = true;
        options.record = false;
        device = std::make_unique<sim::SimDevice>(options);
        sim::SimNodeSpec gateway = test::PtyNodeSpec(0x8001);
        gateway.identity = sim::NodeIdentity::Gateway(1);
        // The gateway sends no data of its own.
        auto quiet = std::make_shared<GlobalSamplingConfig>();
        quiet->transmitEnable = false;
        gateway.config.AddConfig(quiet);
        device->AddNode(gateway);
        sim::FlashLog log;
        // A flash begun with the nodes' head start dates from then.
        const std::int64_t headStartSeconds = net.headStart * kSlots / 2000;
        log.createTime = static_cast<std::uint32_t>(net.headStart == 0 ? kCreated + 5 : kCreated - headStartSeconds);
        for (const unsigned address : net.nodes) {
            test::FillNode node;
            node.addr = address;
            node.serial = 0x0000000100000000ull + address;
            node.loggingType = 0;
            node.frameSize = net.frameSize;
            node.freq = net.rate != 0 ? net.rate : net.frameSize * 2000 / kSlots;
            sim::SimNodeSpec spec = test::SimFillNode(node, net.Slot(address));
            if (net.sampleCounter) {
                spec.identity = sim::NodeIdentity::Firmware(sim::FirmwareIdentity(), address);
            }
            device->AddNode(spec);
            if (net.flash) {
                device->SetFlashLog(address, log);
            }
        }
        // Made and logged before any reached the link.
        device->Step(net.headStart);
        device->Faults().At(sim::Direction::Send).dropEvery = net.dropEvery;
        ConnectionHandler::AddListener(L"", listener);
        ASSERT_TRUE(link.Open(*device, terminal, raw));
        port = link.Port();
        // The job's time, and how fresh the nodes' listings are, move with
        // the line.
        paced = std::make_shared<test::LinePacedClock>(*terminal, [this] { return Delivered(); });
        previousClock = BinaryFiller::SetClock(paced);
        const auto transformer = ConnectionHandler::getTransformer(port);
        ASSERT_TRUE(transformer);
        transformer->setClock([clock = paced] { return clock->Now(); });
        file = (dir.Path() / "walk.tvlog").wstring();
        // Before the link has asked the nodes: the log holds their answers.
        LogWriterSettings logging;
        logging.fileSettings.enableLogging = true;
        logging.fileSettings.logfile = file;
        logging.fileSettings.existBehaviour = EXIST_OVERWRITE;
        logging.sourceInfo.createDate = kCreated;
        logging.sourceInfo.description = L"walk";
        ASSERT_TRUE(LoggingUpdate(port, logging));
    }
    void TearDown() override
    {
        LogReader::RemoveAll();
        BinaryFiller::RemoveAll();
        BinaryFiller::SetClock(previousClock);
        ConnectionHandler::RemoveListener(L"", listener);
        link.Close();
    }

    // The nodes stream their frames, those lost never reaching the link;
    // the log is closed once every other one has been recorded.
    void Record(bool losses)
    {
        for (const unsigned address : net.nodes) {
            if (losses && net.lost) {
                device->DropFrames(address, [this, address](std::uint32_t frame) { return net.Lost(address, frame); });
            }
            for (std::uint32_t index = net.headStart; index < net.headStart + net.frames; ++index) {
                const std::uint32_t frame = net.FrameOf(address, index);
                if (net.dropEvery == 0 && (!losses || !net.lost || !net.Lost(address, frame))) {
                    raw->Expect(device->FrameRecord(address, frame));
                }
            }
        }
        // Once the link has asked the nodes, their answers are in the log;
        // a node with a sample counter is told to log by sample numbers,
        // and the flash follows.
        const std::uint32_t logging = net.sampleCounter ? 5 : 0;
        ASSERT_TRUE(test::eventually([&] {
            for (const unsigned address : net.nodes) {
                if (GetDeviceInfo(port, address).hardwareID == 0 ||
                    device->Config(address).GetLoggingConfig().type != logging) {
                    return false;
                }
            }
            return true;
        }, test::kFillHangGuard));
        device->Step(net.frames);
        if (net.dropEvery == 0) {
            ASSERT_TRUE(raw->WaitForAll()) << "every frame that was not lost reached the log";
        } else {
            ASSERT_TRUE(test::SettleLine(*terminal, [this] { return Delivered(); }))
                << "what was not lost reached the link";
        }
        LogWriterSettings off;
        off.fileSettings.enableLogging = false;
        ASSERT_TRUE(LoggingUpdate(port, off));
        // The records already handed to the logging thread are written,
        // and the file closed, after the switch.
        const auto written = std::make_shared<std::promise<void>>();
        auto done = written->get_future();
        boost::asio::post(AsyncThread::GetIOContext(ContextType::Logging), [written] { written->set_value(); });
        ASSERT_EQ(done.wait_for(test::kFillHangGuard), std::future_status::ready);
    }

    // Per node, the frames of its data records in the log, each checked
    // against the record the flash's reader rebuilds.
    std::map<unsigned, std::vector<std::uint32_t>> FramesInLog()
    {
        std::map<unsigned, std::vector<std::uint32_t>> frames;
        const auto back = test::readBack(file);
        for (std::size_t k = 0; k < back.frames.size(); ++k) {
            const std::uint32_t frame = back.frames[k];
            if (frame < kFirst) {
                continue;
            }
            const unsigned node = back.nodes[k];
            frames[node].push_back(frame);
            EXPECT_EQ(back.records[k], device->FrameRecord(node, frame)) << node << "/" << frame;
        }
        return frames;
    }

    // The log replayed at once: per node, its samples in order.
    std::map<unsigned, std::vector<Sample>> Replayed()
    {
        const auto timers = std::make_shared<test::ManualTimerQueue>();
        EXPECT_TRUE(LogReader::UpdateLogReader(LogReaderSettings(file, 0, true, LOG_FILE_TVLOG), {timers, nullptr}));
        timers->Advance(std::chrono::milliseconds(0));
        std::map<unsigned, std::vector<Sample>> samples;
        for (const unsigned address : net.nodes) {
            samples[address] = DataBuffer::GetSamples(L"log:" + file, address, 1000000, false);
        }
        LogReader::RemoveLogReader(file);
        return samples;
    }

    // Every command the link wrote has reached a node.
    bool Delivered() const { return raw->DeliveredTo(*device); }

    std::vector<sim::FlashRecord> LoggingRequests(unsigned address, unsigned type) const
    {
        std::vector<sim::FlashRecord> found;
        for (const auto& record : device->LoggingRecords()) {
            if (record.address == address && record.request.GetType() == type) {
                found.push_back(record);
            }
        }
        return found;
    }

    Network net;
    const test::TempDir dir;
    test::PtyNodeLink link;
    const std::shared_ptr<sim::PtyTransport> terminal = std::make_shared<sim::PtyTransport>();
    std::unique_ptr<sim::SimDevice> device;
    const std::shared_ptr<RawRecords> raw = std::make_shared<RawRecords>();
    const std::shared_ptr<test::FillListener> listener = std::make_shared<test::FillListener>();
    std::wstring port;
    std::wstring file;
    std::shared_ptr<test::LinePacedClock> paced;
    std::shared_ptr<const FillClock> previousClock;
};

TEST_F(FillThroughGateway, EveryLostFrameComesBackFromTheNodesFlash)
{
    Record(true);
    const auto recorded = FramesInLog();
    ASSERT_EQ(recorded.size(), 2u);
    ASSERT_LT(recorded.at(5).size(), kFrames);
    ASSERT_EQ(recorded.at(6).size(), kFrames - 100);

    ASSERT_TRUE(BinaryFiller::StartFillFile(file, port));
    const auto reports = listener->WaitEnd(file);
    EXPECT_TRUE(test::Has(reports, {PROGRESS_FILL_LOSS_MERGE, 0, 0, L"Finished."})) << ::testing::PrintToString(reports);

    // Each node's frames run unbroken from its first to its last.
    const auto filled = FramesInLog();
    for (const unsigned address : net.nodes) {
        std::vector<std::uint32_t> all;
        for (std::uint32_t index = 0; index < kFrames; ++index) {
            all.push_back(net.FrameOf(address, index));
        }
        EXPECT_EQ(filled.at(address), all) << address;
    }
    // Replayed, the log gives every sample the nodes generated, none lost.
    const auto replayed = Replayed();
    for (const unsigned address : net.nodes) {
        SCOPED_TRACE(address);
        const auto& samples = replayed.at(address);
        const std::uint32_t perFrame = device->Config(address).GetGlobalSamplingConfig().frameSize;
        ASSERT_EQ(samples.size(), kFrames * perFrame);
        const auto raw = [address](unsigned axis, std::uint32_t sample) {
            return static_cast<std::int16_t>(sim::PatternValue(address, kAccelerometerChannel, axis, sample, 16));
        };
        const double factor = samples.front().accel[0] / raw(0, 0);
        for (std::uint32_t k = 0; k < samples.size(); ++k) {
            ASSERT_EQ(samples[k].lostSamples, 0u) << k;
            ASSERT_TRUE(samples[k].accelValid) << k;
            for (unsigned axis = 0; axis < 3; ++axis) {
                ASSERT_NEAR(samples[k].accel[axis], raw(axis, k) * factor, 1e-9) << k << "/" << axis;
            }
        }
    }
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.Path())) {
        names.push_back(entry.path().filename().string());
    }
    EXPECT_EQ(names, std::vector<std::string>{"walk.tvlog"}) << "the merge's own file is gone";

    // What each node was asked, in its order.
    for (const unsigned address : net.nodes) {
        SCOPED_TRACE(address);
        bool listed = false;
        for (const auto& record : device->FlashRecords()) {
            if (record.address == address && record.request.GetType() == FlashListEx) {
                const auto& listing = static_cast<const FlashListExRequest&>(*record.request.GetCommand());
                listed = listed || listing.fromTime == kCreated - 120;
            }
        }
        EXPECT_TRUE(listed) << "listing from 120 s before the log";
        const auto opens = LoggingRequests(address, LoggingOpen);
        ASSERT_FALSE(opens.empty());
        EXPECT_EQ(static_cast<const LoggingOpenRequest&>(*opens.front().request.GetCommand()).filename,
                  L"LOG0001.LOG");
        EXPECT_FALSE(LoggingRequests(address, LoggingReadRange).empty());
        std::vector<unsigned> types;
        for (const auto& record : device->LoggingRecords()) {
            if (record.address == address) {
                types.push_back(record.request.GetType());
            }
        }
        ASSERT_FALSE(types.empty());
        EXPECT_EQ(types.back(), unsigned(LoggingClose))
            << "the file closed after the reads: " << ::testing::PrintToString(types);
        EXPECT_TRUE(device->Config(address).GetGlobalSamplingConfig().transmitEnable) << "streams again";
    }
}

TEST_F(FillThroughGateway, WithoutLossesTheLogStaysAsItWas)
{
    Record(false);
    const auto before = test::readBack(file).records;
    ASSERT_TRUE(BinaryFiller::StartFillFile(file, port));
    const auto reports = listener->WaitEnd(file);
    EXPECT_TRUE(test::HasStart(reports, L"No missing samples detected ("));
    EXPECT_EQ(test::readBack(file).records, before);
    EXPECT_TRUE(device->LoggingRecords().empty());
}

TEST_F(FillThroughGateway, TheLogStillBeingRecordedIsRefusedBeforeAnyNodeIsTold)
{
    device->DropFrames(6, [](std::uint32_t frame) { return frame % 3 == 0; });
    device->Step(40);
    // The link's writer has the log open once its first records are written.
    ASSERT_TRUE(test::eventually([&] { return ConnectionHandler::IsRecordingTo(file); }, test::kFillHangGuard));
    const std::size_t logging = device->LoggingRecords().size();
    const std::size_t flash = device->FlashRecords().size();
    ASSERT_TRUE(BinaryFiller::StartFillFile(file, port));
    const auto reports = listener->WaitEnd(file);
    EXPECT_EQ(reports, (std::vector<test::FillReport>{
                           {PROGRESS_FILL_LOSS_MERGE, 0, 0,
                            L"Failed: 'walk.tvlog' is still being recorded; fill it when the recording has ended"}}));
    EXPECT_EQ(device->LoggingRecords().size(), logging) << "no node was told to stop or close";
    EXPECT_EQ(device->FlashRecords().size(), flash);
    EXPECT_TRUE(ConnectionHandler::IsRecordingTo(file)) << "the recording goes on";
}

// The simulator's drop patterns, recorded through the gateway with the
// nodes logging to flash or not.
class FillDropPatterns : public FillThroughGateway, public testing::WithParamInterface<Network> {
protected:
    Network Net() const override { return GetParam(); }

    // Per node, what the replay's analysis of the log counts.
    std::map<unsigned, SampleLoss> ReplayedLoss()
    {
        std::map<unsigned, SampleLoss> loss;
        for (const auto& [node, samples] : Replayed()) {
            SampleLoss& counted = loss[node];
            for (const Sample& sample : samples) {
                counted.Count(sample);
            }
        }
        return loss;
    }
    // Per node, the samples the pattern drops and the runs they make.
    std::map<unsigned, SampleLoss> Dropped() const
    {
        std::map<unsigned, SampleLoss> loss;
        for (const unsigned node : net.nodes) {
            SampleLoss& counted = loss[node];
            bool inRun = false;
            for (std::uint32_t index = 0; index < kFrames; ++index) {
                const bool lost = net.lost(node, index);
                counted.received += lost ? 0 : net.frameSize;
                counted.lost += lost ? net.frameSize : 0;
                counted.gaps += lost && !inRun ? 1 : 0;
                inRun = lost;
            }
        }
        return loss;
    }
    // The node's share lost as the job said it last.
    static std::wstring LastTotalLoss(const std::vector<test::FillReport>& reports, unsigned node)
    {
        std::wstring last;
        for (const auto& report : reports) {
            if (report.node == node && report.text.rfind(L"TotalLoss ", 0) == 0) {
                last = report.text;
            }
        }
        return last;
    }
    std::uint64_t TotalDropped() const
    {
        std::uint64_t total = 0;
        for (const auto& entry : Dropped()) {
            total += entry.second.lost;
        }
        return total;
    }
};

TEST_P(FillDropPatterns, EveryDroppedSampleComesBackFromFlashAndTheReplayCountsNoneLost)
{
    Record(true);
    const auto dropped = Dropped();
    const auto before = ReplayedLoss();
    for (const unsigned node : net.nodes) {
        SCOPED_TRACE(node);
        EXPECT_EQ(before.at(node).lost, dropped.at(node).lost);
        EXPECT_EQ(before.at(node).gaps, dropped.at(node).gaps);
    }

    ASSERT_TRUE(BinaryFiller::StartFillFile(file, port));
    const auto reports = listener->WaitEnd(file);
    EXPECT_TRUE(test::Has(reports, {PROGRESS_FILL_LOSS_MERGE, 0, 0, L"Finished."}))
        << ::testing::PrintToString(reports);
    const std::wstring all = std::to_wstring(TotalDropped());
    EXPECT_TRUE(test::Has(reports, {PROGRESS_FILL_LOSS_MERGE, 0, 0, all + L" of " + all + L" samples filled."}))
        << ::testing::PrintToString(reports);
    EXPECT_FALSE(test::HasStart(reports, L"Duplicate frame number")) << "a node's samples are not repeats";

    // Byte for byte the records the nodes made, every one of them.
    const auto filled = FramesInLog();
    for (const unsigned node : net.nodes) {
        std::vector<std::uint32_t> frames;
        for (std::uint32_t index = 0; index < kFrames; ++index) {
            frames.push_back(net.FrameOf(node, index));
        }
        EXPECT_EQ(filled.at(node), frames) << node;
    }
    const auto after = ReplayedLoss();
    for (const unsigned node : net.nodes) {
        SCOPED_TRACE(node);
        EXPECT_EQ(LastTotalLoss(reports, node), L"TotalLoss 0.000000");
        EXPECT_EQ(after.at(node).lost, 0u);
        EXPECT_EQ(after.at(node).received, std::uint64_t(kFrames) * net.frameSize);
    }
}

// The same patterns, the nodes logging nothing to flash.
class FillDropPatternsWithoutFlash : public FillDropPatterns {};

TEST_P(FillDropPatternsWithoutFlash, TheSummaryNamesEveryGapUnrecoverable)
{
    Record(true);
    const auto before = test::readBack(file).records;
    const auto replayed = ReplayedLoss();
    ASSERT_TRUE(BinaryFiller::StartFillFile(file, port));
    const auto reports = listener->WaitEnd(file);

    const std::wstring all = std::to_wstring(TotalDropped());
    std::wstring summary;
    for (const auto& report : reports) {
        if (report.type == PROGRESS_FILL_LOSS_MERGE && report.node == 0 && report.text.rfind(L"0 of ", 0) == 0) {
            summary = report.text;
        }
    }
    const std::wstring head = L"0 of " + all + L" samples filled; " + all + L" could not be recovered: ";
    ASSERT_EQ(summary.substr(0, head.size()), head) << ::testing::PrintToString(reports);
    for (const auto& [node, loss] : Dropped()) {
        SCOPED_TRACE(node);
        EXPECT_EQ(replayed.at(node).lost, loss.lost) << "the replay counts alike";
        EXPECT_EQ(replayed.at(node).gaps, loss.gaps);
        // The bar says what is left, never 100 %.
        char share[32];
        std::snprintf(share, sizeof share, "%f", loss.Share());
        EXPECT_EQ(LastTotalLoss(reports, node), L"TotalLoss " + utils::str2wstr(share));
        const std::wstring named = L"Node " + std::to_wstring(node) + L": " + std::to_wstring(loss.lost) +
                                   L" samples in " + std::to_wstring(loss.gaps) + (loss.gaps == 1 ? L" gap" : L" gaps");
        EXPECT_EQ(summary.find(named) != std::wstring::npos, loss.lost != 0) << node;
    }
    EXPECT_TRUE(test::Has(reports, {PROGRESS_FILL_LOSS_MERGE, 0, 0, L"Finished with samples missing."}))
        << "never plainly finished";
    EXPECT_EQ(test::readBack(file).records, before);
}

std::vector<Network> DropPatterns(bool flash)
{
    const auto every10th = [](unsigned node, std::uint32_t index) {
        return (node == 6 || node == 8) && index % 10 == 4;
    };
    const auto bursts = [](unsigned node, std::uint32_t index) {
        return node == 5 ? (index >= 100 && index < 130) || (index >= 400 && index < 403)
                         : node == 7 && index >= 250 && index < 260;
    };
    return {
        {"every_10th_frame_size_2_shared_slot", {5, 6, 7, 8}, 2, 0, true, flash, every10th},
        {"every_10th_frame_size_1_own_slots", {5, 6, 7, 8}, 1, 0, false, flash, every10th},
        {"bursts_frame_size_1_shared_slot", {5, 6, 7}, 1, 0, true, flash, bursts},
        {"bursts_frame_size_2_own_slots", {5, 6, 7}, 2, 0, false, flash, bursts},
    };
}

std::string PatternName(const testing::TestParamInfo<Network>& info) { return info.param.name; }

INSTANTIATE_TEST_SUITE_P(Patterns, FillDropPatterns, testing::ValuesIn(DropPatterns(true)), PatternName);
INSTANTIATE_TEST_SUITE_P(Patterns, FillDropPatternsWithoutFlash, testing::ValuesIn(DropPatterns(false)), PatternName);

// Frames of one sample from nodes whose rate asks for two: every frame
// comes with a lost sample that no flash holds. The dropped frames come
// back; the rest is said to be lost between frames, and the fill and the
// replay count what is left alike.
class FillFramesShorterThanTheRate : public FillDropPatterns {};

TEST_P(FillFramesShorterThanTheRate, TheDroppedFramesComeBackAndTheRestIsSaidLost)
{
    Record(true);
    std::uint64_t lostBefore = 0;
    for (const auto& entry : ReplayedLoss()) {
        lostBefore += entry.second.lost;
    }
    ASSERT_TRUE(BinaryFiller::StartFillFile(file, port));
    const auto reports = listener->WaitEnd(file);
    EXPECT_TRUE(test::Has(reports, {PROGRESS_FILL_LOSS_MERGE, 0, 0, L"Finished with samples missing."}));
    EXPECT_FALSE(test::HasStart(reports, L"Unable to get first frame")) << "a node's own record is compared";

    const auto filled = FramesInLog();
    for (const unsigned node : net.nodes) {
        std::vector<std::uint32_t> frames;
        for (std::uint32_t index = 0; index < kFrames; ++index) {
            frames.push_back(net.FrameOf(node, index));
        }
        EXPECT_EQ(filled.at(node), frames) << node;
    }
    std::uint64_t left = 0;
    std::wstring named;
    for (const auto& [node, loss] : ReplayedLoss()) {
        left += loss.lost;
        named += (named.empty() ? L"" : L"; ") + std::wstring(L"Node ") + std::to_wstring(node) + L": " +
                 std::to_wstring(loss.lost) + L" samples in " + std::to_wstring(loss.gaps) +
                 L" gaps (lost between frames that follow one another)";
    }
    EXPECT_EQ(lostBefore - left, TotalDropped()) << "every dropped sample is back";
    EXPECT_TRUE(test::Has(reports, {PROGRESS_FILL_LOSS_MERGE, 0, 0,
                                    std::to_wstring(TotalDropped()) + L" of " + std::to_wstring(lostBefore) +
                                        L" samples filled; " + std::to_wstring(left) + L" could not be recovered: " +
                                        named + L"."}))
        << ::testing::PrintToString(reports);
}

// The fill as users meet it: four plain nodes behind the gateway, sampling
// at 100 Hz and logging to flash from 20 s before the recording, on a line
// that loses every 10th frame the device sends of each kind. The job's time
// is paced by the line, so that lost answers cost no real time.
class FillOnALossyLine : public FillDropPatterns {
protected:
    static std::wstring ShareText(const SampleLoss& loss)
    {
        char share[32];
        std::snprintf(share, sizeof share, "%f", test::ReportedShare(loss));
        return L"TotalLoss " + utils::str2wstr(share);
    }
};

TEST_P(FillOnALossyLine, EveryRecordStaysEveryDroppedSampleTheFlashHoldsComesBackAndTheSummaryIsTrue)
{
    Record(true);
    const auto before = test::readBack(file);
    const test::Bytes recorded = test::fileBytes(fs::path(file));
    const auto lostBefore = ReplayedLoss();
    ASSERT_TRUE(BinaryFiller::StartFillFile(file, port));
    const auto reports = listener->WaitEnd(file);
    const auto after = test::readBack(file);
    const auto lostAfter = ReplayedLoss();

    const std::uint64_t restored =
        test::ExpectRecordsKeptAndGapsRestored(before, after, *device, net.nodes, kFirst, kSlots, net.flash);
    EXPECT_EQ(test::ExpectRecordingKeptInOrder(file, recorded, *device), restored);
    if (net.flash) {
        EXPECT_GT(restored, 0u) << "the line lost frames";
    }

    // The summary and the bars say what the replay counts.
    std::uint64_t lost = 0;
    std::uint64_t left = 0;
    for (const unsigned node : net.nodes) {
        lost += lostBefore.at(node).lost;
        left += lostAfter.at(node).lost;
        EXPECT_EQ(LastTotalLoss(reports, node), ShareText(lostAfter.at(node))) << node;
    }
    EXPECT_EQ(lost - left, restored * net.frameSize) << "every restored sample counted, no other";
    EXPECT_TRUE(test::Has(reports, {PROGRESS_FILL_LOSS_MERGE, 0, 0,
                                    test::FillSummary(lostBefore, lostAfter, net.frameSize == 1, net.flash)}))
        << ::testing::PrintToString(reports);
    EXPECT_TRUE(test::Has(reports, {PROGRESS_FILL_LOSS_MERGE, 0, 0,
                                    left == 0 ? L"Finished." : L"Finished with samples missing."}));
    EXPECT_FALSE(test::HasStart(reports, L"Duplicate frame number"));
    if (!net.flash) {
        EXPECT_TRUE(test::Select(reports, PROGRESS_FILL_LOSS_REQUEST, L"Missed some samples, retrying...").empty())
            << "no file is final";
        EXPECT_EQ(after.records, before.records);
    }
}

// The same line, the recording continued after a cut: one record in its
// middle holds only its first 20 bytes. The fill takes no node out of the
// cut bytes, keeps them where they were with every other byte of the
// recording, fills what the flash holds, and counts what it filled and
// left as it framed the log.
class FillOnALossyLineWithACutRecord : public FillOnALossyLine {};

TEST_P(FillOnALossyLineWithACutRecord, EveryByteStaysAndNoNodeIsMadeOfTheCut)
{
    Record(true);
    // The middle data record, cut to its first 20 bytes.
    const auto whole = test::readBack(file);
    std::vector<std::size_t> data;
    for (std::size_t k = 0; k < whole.frames.size(); ++k) {
        if (whole.frames[k] >= kFirst) {
            data.push_back(k);
        }
    }
    ASSERT_FALSE(data.empty());
    const std::size_t middle = data[data.size() / 2];
    const test::Bytes cutRecord = whole.records[middle];
    test::Bytes bytes = test::fileBytes(fs::path(file));
    const auto at = std::search(bytes.begin(), bytes.end(), cutRecord.begin(), cutRecord.end());
    ASSERT_NE(at, bytes.end());
    const auto cutAt = static_cast<std::size_t>(at - bytes.begin());
    bytes.erase(at + 20, at + static_cast<std::ptrdiff_t>(cutRecord.size()));
    {
        std::ofstream out(fs::path(file), std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }

    ASSERT_TRUE(BinaryFiller::StartFillFile(file, port));
    const auto reports = listener->WaitEnd(file);

    for (const auto& report : reports) {
        EXPECT_EQ(report.text.find(L"Node 0"), std::wstring::npos) << report;
        EXPECT_EQ(report.text.find(L"(no node)"), std::wstring::npos) << report;
        EXPECT_TRUE(report.node == 0 ||
                    std::find(net.nodes.begin(), net.nodes.end(), report.node) != net.nodes.end())
            << report;
    }
    const std::uint64_t restored = test::ExpectRecordingKeptInOrder(file, bytes, *device);
    EXPECT_GT(restored, 0u);
    const auto filled = test::fileBytes(fs::path(file));
    EXPECT_NE(std::search(filled.begin(), filled.end(), cutRecord.begin(), cutRecord.end()), filled.end())
        << "the cut frame comes back from the flash";

    // The summary counts what the fill inserted and what it left, on its
    // own framing of the log: every sample the line dropped came back, none
    // of a node that lost nothing is said lost, and the damage is named
    // once. Frames of one sample at a rate of two leave a sample lost
    // between each two, which no flash holds.
    const std::wstring all = std::to_wstring(restored * net.frameSize);
    const std::wstring damage =
        L" The log is damaged at byte " + std::to_wstring(cutAt) + L"; it was kept as it was.";
    const auto summary = std::find_if(reports.begin(), reports.end(), [](const test::FillReport& report) {
        return report.type == PROGRESS_FILL_LOSS_MERGE && report.text.find(L" samples filled") != std::wstring::npos;
    });
    ASSERT_NE(summary, reports.end()) << ::testing::PrintToString(reports);
    const std::wstring& text = summary->text;
    if (net.frameSize != 1) {
        EXPECT_EQ(text, all + L" of " + all + L" samples filled." + damage);
        EXPECT_TRUE(test::Has(reports, {PROGRESS_FILL_LOSS_MERGE, 0, 0, L"Finished."}));
        return;
    }
    EXPECT_EQ(text.rfind(all + L" of ", 0), 0u) << text;
    ASSERT_GE(text.size(), damage.size());
    EXPECT_EQ(text.substr(text.size() - damage.size()), damage) << text;
    const std::wstring between = L" (lost between frames that follow one another)";
    std::size_t named = 0;
    for (std::size_t at = text.find(L"Node "); at != std::wstring::npos; at = text.find(L"Node ", at + 1)) {
        const std::size_t end = text.find(L')', at);
        ASSERT_NE(end, std::wstring::npos) << text;
        EXPECT_EQ(text.substr(text.find(L" (", at), end + 1 - text.find(L" (", at)), between) << text;
        ++named;
    }
    EXPECT_LE(named, net.nodes.size()) << text;
}

// A clock of the transfers that stands still while the test holds it, so
// that no wait of a transfer ends meanwhile: a transfer on a lossy line then
// stops at its next lost answer.
template <class Clock>
class HeldClock {
public:
    typename Clock::time_point Now() const
    {
        const std::int64_t held = heldAt.load();
        return held >= 0 ? Point(held) : Clock::now() - typename Clock::duration(lost.load());
    }
    void Hold() { heldAt = Now().time_since_epoch().count(); }
    void Release()
    {
        lost = (Clock::now() - Point(heldAt.load())).count();
        heldAt = -1;
    }

private:
    static typename Clock::time_point Point(std::int64_t ticks)
    {
        return typename Clock::time_point(typename Clock::duration(ticks));
    }
    std::atomic<std::int64_t> heldAt{-1};
    std::atomic<std::int64_t> lost{0};
};

// The fill as the user started it: through the gateway on a line that loses
// every 10th frame the device sends, while an upload to or a download from
// node 6, which lost samples, runs. The transfer ends whole, and the fill
// waits for it before it tells node 6 anything, then fills.
class FillDuringATransfer : public FillThroughGateway, public testing::WithParamInterface<bool> {
protected:
    static constexpr unsigned kNode = 6;
    static constexpr std::size_t kBytes = 50000;

    Network Net() const override
    {
        Network lossy;
        lossy.dropEvery = 10;
        lossy.frames = 150;
        lossy.lost = [](unsigned node, std::uint32_t index) { return node == kNode && index >= 50 && index < 60; };
        return lossy;
    }
    void SetUp() override
    {
        FillThroughGateway::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        FlashTimings timings = FlashAPI::Timings();
        timings.stepClock = [clock = stepClock] { return clock->Now(); };
        timings.clock = [clock = dataClock] { return clock->Now(); };
        FlashAPI::SetTimings(timings);
        ConnectionHandler::AddListener(L"", transfers);
    }
    void TearDown() override
    {
        stepClock->Release();
        dataClock->Release();
        FlashAPI::RemoveAll(port);
        FlashAPI::SetTimings(FlashTimings());
        ConnectionHandler::RemoveListener(L"", transfers);
        FillThroughGateway::TearDown();
    }
    void Hold()
    {
        stepClock->Hold();
        dataClock->Hold();
    }
    void Release()
    {
        stepClock->Release();
        dataClock->Release();
    }
    // The transfer's latest share done, -1 before any.
    int Percent(const std::wstring& remote) const
    {
        int percent = -1;
        for (const auto& report : transfers->Reports()) {
            if (report.node == kNode && report.text.rfind(remote + L":", 0) == 0 && report.percent >= 0) {
                percent = report.percent;
            }
        }
        return percent;
    }
    bool Reported(const std::wstring& start) const
    {
        const auto texts = transfers->Texts();
        return std::any_of(texts.begin(), texts.end(), [&](const auto& text) { return text.rfind(start, 0) == 0; });
    }
    // Commands to node 6 that close its files, stop its logging or write
    // its configuration, from the `from`-th command it received on.
    std::size_t ClosingCommandsSince(std::size_t from) const
    {
        const auto commands = device->CommandRecords();
        std::size_t closing = 0;
        for (std::size_t k = from; k < commands.size(); ++k) {
            const auto request = commands[k].request.GetCommand();
            const bool ends = std::dynamic_pointer_cast<LoggingCloseRequest>(request) ||
                              std::dynamic_pointer_cast<LoggingStopRequest>(request) ||
                              std::dynamic_pointer_cast<FlashCloseRequest>(request) ||
                              std::dynamic_pointer_cast<FlashFormatRequest>(request);
            closing += commands[k].address == kNode && ends ? 1 : 0;
        }
        return closing;
    }

    const std::shared_ptr<HeldClock<std::chrono::steady_clock>> stepClock =
        std::make_shared<HeldClock<std::chrono::steady_clock>>();
    const std::shared_ptr<HeldClock<std::chrono::system_clock>> dataClock =
        std::make_shared<HeldClock<std::chrono::system_clock>>();
    const std::shared_ptr<test::ProgressRecorder> transfers = std::make_shared<test::ProgressRecorder>();
};

TEST_P(FillDuringATransfer, TheTransferEndsWholeAndTheFillWaitsForItThenFills)
{
    const bool upload = GetParam();
    Record(true);
    const auto before = test::readBack(file);

    std::vector<std::uint8_t> bytes(kBytes);
    for (std::size_t k = 0; k < bytes.size(); ++k) {
        bytes[k] = static_cast<std::uint8_t>(k * 131 + k / 251);
    }
    const std::wstring remote = upload ? L"UP.BIN" : L"DOWN.BIN";
    const std::wstring copy = (dir.Path() / "back.tvlog").wstring();
    if (upload) {
        ASSERT_TRUE(FlashAPI::UploadFileStart(port, kNode, L"", remote, bytes));
    } else {
        device->Storage(kNode).Seed({"DOWN.BIN", bytes});
        // The download's share done needs the file's size from a listing.
        const auto transformer = ConnectionHandler::getTransformer(port);
        ASSERT_TRUE(transformer);
        for (int ask = 0; transformer->getFlashItem(kNode, remote).filesize != kBytes; ++ask) {
            ASSERT_LT(ask, 10) << "every listing lost";
            ASSERT_TRUE(SendCommand(port, TavorinCommands(std::make_shared<FlashListExRequest>()), kNode));
            ASSERT_TRUE(test::SettleLine(*terminal, [this] { return Delivered(); }));
        }
        LogWriterSettings target;
        target.fileSettings.enableLogging = true;
        target.fileSettings.logfile = copy;
        target.fileSettings.existBehaviour = EXIST_OVERWRITE;
        ASSERT_TRUE(FlashAPI::DownloadFileStart(port, kNode, remote, target));
    }
    // Held, the transfer stops at its next lost answer: the fill starts
    // while it runs, whatever the machine's pace.
    ASSERT_TRUE(test::eventually([&] { return Percent(remote) >= 15; }, test::kFillHangGuard))
        << ::testing::PrintToString(transfers->Texts());
    Hold();
    ASSERT_TRUE(FlashAPI::TransfersPending(port, kNode)) << ::testing::PrintToString(transfers->Texts());
    const std::size_t mark = device->CommandRecords().size();
    ASSERT_TRUE(BinaryFiller::StartFillFile(file, port));
    const std::wstring waiting = L"Waiting for the transfers of Node 6 to end...";
    // Either the fill waits, or it has told node 6 to close its files.
    ASSERT_TRUE(test::eventually(
        [&] {
            const auto reports = listener->Of(file);
            return ClosingCommandsSince(mark) != 0 ||
                   std::any_of(reports.begin(), reports.end(), [&](const auto& r) { return r.text == waiting; });
        },
        test::kFillHangGuard));
    EXPECT_EQ(ClosingCommandsSince(mark), 0u) << "nothing that ends the transfer while it runs";
    Release();

    ASSERT_TRUE(test::eventually([&] { return !FlashAPI::TransfersPending(port, kNode); }, test::kFillHangGuard));
    EXPECT_TRUE(Reported(remote + L":Finished.:")) << ::testing::PrintToString(transfers->Texts());
    if (upload) {
        const sim::SimFile* stored = device->Storage(kNode).Find("UP.BIN");
        ASSERT_NE(stored, nullptr);
        EXPECT_EQ(stored->bytes, bytes) << "the copy on the node is the upload";
    } else {
        const test::Bytes written = test::fileBytes(fs::path(copy));
        ASSERT_GE(written.size(), bytes.size());
        EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), written.end() - static_cast<std::ptrdiff_t>(bytes.size())))
            << "the downloaded copy is the node's file";
    }

    const auto reports = listener->WaitEnd(file);
    EXPECT_TRUE(test::HasStart(reports, L"Finished")) << ::testing::PrintToString(reports);
    EXPECT_FALSE(test::Select(reports, PROGRESS_FILL_LOSS_REQUEST, waiting).empty());
    const auto after = test::readBack(file);
    EXPECT_GT(test::AddedRecords(before, after).size(), 0u) << "the fill filled";
}

INSTANTIATE_TEST_SUITE_P(UploadAndDownload, FillDuringATransfer, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) {
                             return info.param ? "upload" : "download";
                         });

Network LossyLine(const char* name, unsigned frameSize, bool sampleCounter, bool sharedSlot, bool flash)
{
    Network net;
    net.name = name;
    net.nodes = {5, 6, 7, 8};
    net.frameSize = frameSize;
    net.rate = 100;
    net.sharedSlot = sharedSlot;
    net.flash = flash;
    net.lost = nullptr;
    net.sampleCounter = sampleCounter;
    // 20 s of a 50 frames per second radio cycle.
    net.headStart = 1000;
    net.dropEvery = 10;
    net.frames = 150;
    return net;
}

INSTANTIATE_TEST_SUITE_P(
    Table, FillOnALossyLine,
    testing::Values(LossyLine("frame_size_2_counter_shared_slot", 2, true, true, true),
                    LossyLine("frame_size_1_counter_shared_slot", 1, true, true, true),
                    LossyLine("frame_size_2_counter_own_slots", 2, true, false, true),
                    LossyLine("frame_size_1_counter_own_slots", 1, true, false, true),
                    LossyLine("frame_size_2_no_counter_shared_slot", 2, false, true, true),
                    LossyLine("frame_size_1_no_counter_own_slots", 1, false, false, true),
                    LossyLine("frame_size_2_counter_shared_slot_no_flash", 2, true, true, false),
                    LossyLine("frame_size_1_no_counter_own_slots_no_flash", 1, false, false, false)),
    PatternName);

INSTANTIATE_TEST_SUITE_P(Table, FillOnALossyLineWithACutRecord,
                         testing::Values(LossyLine("frame_size_2_counter_shared_slot", 2, true, true, true),
                                         LossyLine("frame_size_1_counter_shared_slot", 1, true, true, true),
                                         LossyLine("frame_size_2_counter_own_slots", 2, true, false, true),
                                         LossyLine("frame_size_1_counter_own_slots", 1, true, false, true),
                                         LossyLine("frame_size_2_no_counter_shared_slot", 2, false, true, true),
                                         LossyLine("frame_size_1_no_counter_own_slots", 1, false, false, true)),
                         PatternName);

INSTANTIATE_TEST_SUITE_P(Mismatch, FillFramesShorterThanTheRate,
                         testing::Values(Network{"frame_size_1_at_the_rate_of_2", {5, 6, 7, 8}, 1, 100, true, true,
                                                 [](unsigned node, std::uint32_t index) {
                                                     return (node == 6 || node == 8) && index % 10 == 4;
                                                 }}),
                         PatternName);

}  // namespace
}  // namespace tavorin
