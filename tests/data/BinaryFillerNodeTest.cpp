// Loss filling against a node model on a fake link with a live decoder: the
// node's logging and transmission switched through the decoder, the flash
// file search while a listing keeps arriving, and how the range loop marks
// what the node's flash lacks.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cwctype>
#include <memory>
#include <numeric>
#include <set>
#include <string>
#include <vector>

#include "data/BinaryFiller.h"
#include "data/FlashFile.h"
#include "data/NodeValidator.h"
#include "data/TavorinCommands.h"
#include "data/TransformSample.h"
#include "data/command/FlashCommands.h"
#include "data/command/LoggingCommands.h"
#include "io/AsyncThread.h"
#include "support/FlashResponder.h"
#include "support/LogCapture.h"
#include "tests/data/FillerSupport.h"
#include "tests/io/logger/TvlogSupport.h"
#include "tests/io/ManualTimerQueue.h"

namespace tavorin {
namespace {

using test::Bytes;
using test::readAnswer;
using test::FillReport;

constexpr unsigned kBinaryFillerNodeNode = 12;
const std::wstring kBinaryFillerNodePort = L"live-port";

Bytes u32(std::uint32_t value)
{
    return {std::uint8_t(value >> 24), std::uint8_t(value >> 16), std::uint8_t(value >> 8), std::uint8_t(value)};
}

bool isCommand(const test::FakeLink::Write& write, unsigned group, unsigned type)
{
    return write.kind == test::FakeLink::WriteKind::Command && write.command && write.command->GetGroup() == group &&
           write.command->GetType() == type;
}

// A node behind the link that takes every configuration written to it at
// once, as its decoder then learns.
class ApplyingLink : public test::FakeLink {
public:
    using FakeLink::FakeLink;
    bool WriteConfig(const TavorinConfig& config, unsigned node) override
    {
        const bool written = FakeLink::WriteConfig(config, node);
        const auto transformer = GetTransformer();
        if (transformer && !config.GetIsRequest()) {
            transformer->updateConfig(node, std::make_shared<TavorinConfig>(config.GetDeepCopy()));
        }
        return written;
    }
};

// Node 12 streaming on a link whose decoder knows its configuration; the
// decoder's validation timers never run.
class FillLiveNode : public test::NodeFillerTest {
protected:
    FillLiveNode() : NodeFillerTest(kBinaryFillerNodeNode, kBinaryFillerNodePort, L"", std::make_shared<ApplyingLink>(kBinaryFillerNodePort)) {}
    void SetUp() override
    {
        NodeFillerTest::SetUp();
        transformer->getNodeValidator()->setTimerQueue(timers);
        link->SetTransformer(transformer);
        transformer->Init(link);
        // The first poll of all nodes ends; configurations go out at once from now on.
        timers->Advance(std::chrono::seconds(60));
        transformer->updateConfig(kBinaryFillerNodeNode, test::fillConfig(test::FillNode{}));
        Register();
    }
    void TearDown() override
    {
        services->SetOnCommand(nullptr);
        link->SetTransformer(nullptr);
        NodeFillerTest::TearDown();
    }
    std::size_t Count(unsigned group, unsigned type) const
    {
        const auto writes = link->Writes();
        return std::count_if(writes.begin(), writes.end(),
                             [&](const test::FakeLink::Write& w) { return isCommand(w, group, type); });
    }
    std::vector<std::wstring> Texts() const
    {
        std::vector<std::wstring> texts;
        for (const auto& report : listener->Of(file)) {
            texts.push_back(report.text);
        }
        return texts;
    }

    const std::shared_ptr<test::ManualTimerQueue> timers = std::make_shared<test::ManualTimerQueue>();
    const std::shared_ptr<TransformSample> transformer = std::make_shared<TransformSample>(kBinaryFillerNodePort, CONNECTION_SERIAL);
};

TEST_F(FillLiveNode, LoggingIsStoppedOrReportedAsStuck)
{
    for (const bool stuck : {false, true}) {
        listener->Clear();
        const auto before = Count(3, LoggingStop);
        transformer->setLogging(kBinaryFillerNodeNode, true);
        services->SetOnCommand([this, stuck](const std::wstring&, const TavorinCommands& command, unsigned) {
            if (!stuck && command.GetGroup() == 3 && command.GetType() == LoggingStop) {
                transformer->setLogging(kBinaryFillerNodeNode, false);
            }
        });
        peer->StopLogging(kBinaryFillerNodeNode);
        const std::vector<FillReport> expected = {
            {PROGRESS_FILL_LOSS_ANALYSIS, kBinaryFillerNodeNode, 0, L"Stopping logging on Node 12..."},
            {PROGRESS_FILL_LOSS_ANALYSIS, kBinaryFillerNodeNode, 0,
             stuck ? L"Unable to stop logging on Node 12." : L"Logging stopped on Node 12."}};
        EXPECT_EQ(listener->Of(file), expected) << stuck;
        EXPECT_EQ(Count(3, LoggingStop) - before, stuck ? 5u : 1u) << stuck;
    }
}

TEST_F(FillLiveNode, StreamingNodeIsSwitchedOffAndOnAgain)
{
    ASSERT_TRUE(transformer->isTransmitting(kBinaryFillerNodeNode));
    peer->DisableTransmit(kBinaryFillerNodeNode);
    EXPECT_FALSE(transformer->isTransmitting(kBinaryFillerNodeNode));
    EXPECT_TRUE(peer->Requests()[kBinaryFillerNodeNode].wasTransmitting);
    // A second attempt leaves a node already switched off alone.
    const auto writes = link->Writes().size();
    peer->DisableTransmit(kBinaryFillerNodeNode);
    EXPECT_EQ(link->Writes().size(), writes);

    peer->ReEnableTransmit();
    EXPECT_TRUE(transformer->isTransmitting(kBinaryFillerNodeNode));
    const auto names = AsyncThread::GivenNames();
    EXPECT_NE(std::find(names.begin(), names.end(), L"Reenable transmit node 12"), names.end());
    std::vector<bool> switched;
    for (const auto& write : link->Writes()) {
        if (write.kind == test::FakeLink::WriteKind::Config && write.config->HasConfig(CONFIG_GLOBAL_SAMPLING)) {
            switched.push_back(write.config->GetGlobalSamplingConfig().transmitEnable);
        }
    }
    EXPECT_EQ(switched, (std::vector<bool>{false, true}));
}

TEST_F(FillLiveNode, ListingStillArrivingKeepsTheSearchWaiting)
{
    // The decoder's clock stands still: the last listing stays fresh, as
    // if its answers kept arriving; none names a file of the log's time.
    transformer->setClock([] { return std::chrono::system_clock::time_point(std::chrono::seconds(1)); });
    const Bytes none{0, 0};
    auto listing = std::make_shared<FlashListExResponse>(none.data(), 2);
    listing->flashFile = {FlashFileItem(L"OTHER.LOG", 100, 5, 5, 5)};
    transformer->getListener()->Received(
        kBinaryFillerNodePort, kBinaryFillerNodeNode, std::make_shared<std::vector<TavorinConfig>>(),
        std::make_shared<std::vector<TavorinCommands>>(std::vector<TavorinCommands>{TavorinCommands(listing)}),
        nullptr);
    const std::wstring determining = L"Determining remote file for Node 12...";
    std::atomic<int> seen{0};
    listener->SetHook([&](const std::wstring&, const FillReport& report) {
        if (report.text == determining && ++seen == 2) {
            peer->SetStopRequested(true);
        }
    });
    peer->SetLogCreateDate(1700000000);
    const auto start = clock->Now();
    peer->DetermineFlashFile(kBinaryFillerNodeNode);
    listener->SetHook(nullptr);
    EXPECT_EQ(test::Select(listener->Of(file), PROGRESS_FILL_LOSS_ANALYSIS, determining).size(), 2u);
    // At every fifth look, a look every 1.001 s.
    EXPECT_GE(clock->Now() - start, std::chrono::milliseconds(10 * 1001));
    EXPECT_EQ(Count(2, FlashListEx), 1u) << "one attempt all along";
    EXPECT_TRUE(peer->Requests()[kBinaryFillerNodeNode].flashInfo.remoteFile.empty());
}

// A recording across the frame counter's wrap: node 12 with 40 slots logs
// a run of frames past the wrap, and its flash holds every frame, under the
// same numbers or under counters ahead of or behind them. Each case is also
// run as the same table far from the wrap, which it must match.
class FillAcrossTheWrap : public FillLiveNode {
protected:
    struct Case {
        const char* name;
        std::uint32_t first;
        std::uint32_t frames;
        // By the frames' places in the run.
        std::set<std::uint32_t> lost;
        // The flash's counter of a frame minus the log's number.
        std::int32_t flashAhead = 0;
        // The place of the flash's first frame, and the places of frames
        // it lacks after it.
        std::uint32_t flashFrom = 0;
        std::set<std::uint32_t> notInFlash;
    };
    // What a fill gives back, by the frames' places in the run.
    struct Outcome {
        std::vector<std::uint32_t> listed;
        std::vector<std::uint32_t> filled;
        // The analysis' completeness per piece and its total loss.
        std::vector<std::wstring> shown;
        bool aligned = false;
        bool finished = false;
        // The end-of-fill summary line.
        std::wstring summary;
    };
    // The same shape far from the wrap: a whole number of cycles on.
    static constexpr std::uint32_t kFar = 1000000000u;

    std::uint32_t FrameAt(std::uint32_t index) const { return first + index * test::kStep; }
    std::uint32_t IndexOf(std::uint32_t sn) const
    {
        return static_cast<std::uint32_t>(frameDistance(first, sn) / test::kStep);
    }
    // Each frame's samples its own, so that a frame's copy is told apart.
    static std::uint8_t Marker(std::uint32_t index) { return static_cast<std::uint8_t>(index); }
    bool InFlash(std::int64_t index) const
    {
        return index >= flashFrom && notInFlash.count(static_cast<std::uint32_t>(index)) == 0;
    }

    Outcome Fill(const Case& c, std::uint32_t shift)
    {
        first = c.first + shift;
        flashAhead = c.flashAhead;
        frames = c.frames;
        flashFrom = c.flashFrom;
        notInFlash = c.notInFlash;
        listener->Clear();
        test::FillLog log;
        log.Node(test::FillNode{});
        std::vector<Bytes> added;
        for (std::uint32_t index = 0; index < frames; ++index) {
            const Bytes record = log.Record(kBinaryFillerNodeNode, FrameAt(index), Marker(index));
            if (c.lost.count(index) == 0) {
                log.Raw(record);
            } else if (InFlash(index)) {
                added.push_back(record);
            }
        }
        log.Write(std::filesystem::path(file));
        const Bytes recorded = test::fileBytes(std::filesystem::path(file));
        registered.reset();
        job = test::FillerPeer::Idle(file, port);
        peer = std::make_unique<test::FillerPeer>(*job);
        Register();
        // Its flash logs by frame numbers, as the log's nodes here do.
        peer->Requests()[kBinaryFillerNodeNode].sampleNumbers = false;
        ServeFlash(log);

        Outcome outcome;
        peer->Analyze();
        for (const auto& range : peer->Info().missingRanges[kBinaryFillerNodeNode]) {
            for (std::uint32_t sn = range.firstSn; sn != range.lastSn + test::kStep; sn += test::kStep) {
                outcome.listed.push_back(IndexOf(sn));
            }
        }
        EXPECT_TRUE(peer->RequestData()) << "a node's request thread was started";
        services->SetOnCommand(nullptr);
        const auto reports = listener->Of(file);
        outcome.aligned = !test::HasStart(reports, L"Unable to align");
        outcome.finished = test::Has(reports, {PROGRESS_FILL_LOSS_REQUEST, kBinaryFillerNodeNode, 0,
                                               L"Requesting samples of Node 12 finished."});
        for (const auto& report : reports) {
            const bool percent = !report.text.empty() && std::all_of(report.text.begin(), report.text.end(), iswdigit);
            if (report.type == PROGRESS_FILL_LOSS_ANALYSIS && report.node == kBinaryFillerNodeNode &&
                (percent || report.text.rfind(L"TotalLoss", 0) == 0)) {
                outcome.shown.push_back(std::to_wstring(report.count) + L":" + report.text);
            }
        }
        EXPECT_EQ(peer->MergeData(true), L"");
        peer->ReportSummary(true);
        for (const auto& report : listener->Of(file)) {
            if (report.type == PROGRESS_FILL_LOSS_MERGE && report.text.find(L" samples filled") != std::wstring::npos) {
                outcome.summary = report.text;
            }
        }
        test::ExpectRecordingKeptWith(recorded, test::fileBytes(std::filesystem::path(file)), added);
        // The node's frames as the log holds them now, frame 0 included.
        TransformSample decoder(file, CONNECTION_UNKNOWN);
        for (const Bytes& record : test::readBack(file).records) {
            const FlashFile decoded(record, 4, decoder, 0);
            if (decoded.nodeID == kBinaryFillerNodeNode && !decoded.samples->empty()) {
                outcome.filled.push_back(IndexOf(decoded.sn));
            }
        }
        return outcome;
    }

    // The node's flash: open and close succeed, a listing names its file,
    // reads are answered by the frames' counters as a node's flash does.
    void ServeFlash(const test::FillLog& log)
    {
        services->SetOnCommand([this, &log](const std::wstring&, const TavorinCommands& command, unsigned) {
            const unsigned type = command.GetType();
            if (command.GetGroup() == 2 && type == FlashListEx) {
                const Bytes none{0, 0};
                auto listing = std::make_shared<FlashListExResponse>(none.data(), 2);
                listing->flashFile = {FlashFileItem(L"LOG0001.LOG", 0, 1700000005, 1700000005, 1700000005)};
                transformer->getListener()->Received(
                    kBinaryFillerNodePort, kBinaryFillerNodeNode, std::make_shared<std::vector<TavorinConfig>>(),
                    std::make_shared<std::vector<TavorinCommands>>(
                        std::vector<TavorinCommands>{TavorinCommands(listing)}),
                    nullptr);
            } else if (command.GetGroup() == 3 && (type == LoggingOpen || type == LoggingClose)) {
                std::shared_ptr<TavorinCommand> answer;
                if (type == LoggingOpen) {
                    auto open = std::make_shared<LoggingOpenResponse>();
                    open->result = true;
                    answer = open;
                } else {
                    auto close = std::make_shared<LoggingCloseResponse>();
                    close->result = true;
                    answer = close;
                }
                BinaryFiller::OnLoggingResponse(kBinaryFillerNodePort, kBinaryFillerNodeNode, TavorinCommands(answer));
            } else if (const auto read = std::dynamic_pointer_cast<LoggingReadRangeRequest>(command.GetCommand())) {
                BinaryFiller::OnLoggingResponse(kBinaryFillerNodePort, kBinaryFillerNodeNode, ReadAnswer(log, *read));
            }
        });
    }
    // Per pair of counters: the records from its start to its end, "not
    // there, the next is N", or the end of the file; 0 to 0 asks for the first.
    TavorinCommands ReadAnswer(const test::FillLog& log, const LoggingReadRangeRequest& read) const
    {
        const auto counterAt = [this](std::int64_t index) {
            return FrameAt(std::uint32_t(index)) + static_cast<std::uint32_t>(flashAhead);
        };
        Bytes records;
        for (const auto& [from, end] : read.frameRanges) {
            // The index of the first frame at or after `from`.
            std::int64_t index = 0;
            const bool firstOfFile = from == 0 && end == 0;
            if (!firstOfFile) {
                const std::int64_t ahead = frameDistance(counterAt(0), from);
                index = ahead <= 0 ? 0 : (ahead + test::kStep - 1) / test::kStep;
            }
            // The flash's own frame at or after it.
            std::int64_t held = std::max<std::int64_t>(index, flashFrom);
            while (held < frames && !InFlash(held)) {
                ++held;
            }
            if (held >= frames) {
                return test::readAnswer(2, {});
            }
            if ((counterAt(index) != from || held != index) && !firstOfFile) {
                if (!records.empty()) {
                    break;
                }
                return test::readAnswer(1, u32(counterAt(held)));
            }
            index = held;
            const std::int64_t last = firstOfFile ? index : index + frameDistance(from, end) / test::kStep;
            // An answer ends before a frame the flash lacks.
            for (; index <= last && index < frames && InFlash(index); ++index) {
                // The flash's own form: length, kind 0, counter, items.
                const Bytes items = log.Items(kBinaryFillerNodeNode, Marker(std::uint32_t(index)));
                const Bytes length = u32(std::uint32_t(9 + items.size()));
                records.insert(records.end(), length.begin(), length.end());
                records.push_back(0x00);
                const Bytes counter = u32(counterAt(index));
                records.insert(records.end(), counter.begin(), counter.end());
                records.insert(records.end(), items.begin(), items.end());
            }
        }
        return test::readAnswer(0, records);
    }

    std::uint32_t first = 0;
    std::uint32_t frames = 0;
    std::int32_t flashAhead = 0;
    std::uint32_t flashFrom = 0;
    std::set<std::uint32_t> notInFlash;
};

TEST_F(FillAcrossTheWrap, EveryLostFrameIsListedShownAndFilledInPlaceAsFarFromTheWrap)
{
    // Runs with the first frame past the wrap at 36 (frames 12 apart from a
    // cycle's start), at 0, at 1 and at 39; index 25 or 26 is past the wrap.
    constexpr std::uint32_t kPast36 = 0xFFFFFFFFu - 1003u;
    constexpr std::uint32_t kAt0 = 0u - 1000u;
    constexpr std::uint32_t kAt1 = 1u - 1000u;
    constexpr std::uint32_t kAt39 = 39u - 1000u;
    const std::vector<Case> cases = {
        {"lost before, across and after the wrap", kPast36, 100, {10, 11, 25, 26, 40, 61, 62, 63, 90}},
        {"the same in a longer run", kPast36, 200, {10, 11, 25, 26, 40, 61, 62, 63, 90}},
        {"the last frame before the wrap lost", kPast36, 100, {25}},
        {"the first frame past the wrap lost", kPast36, 100, {26}},
        {"a long run across the wrap lost",
         kPast36,
         100,
         {15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35}},
        {"the first past the wrap received, then a run lost", kPast36, 100, {27, 28, 29}},
        {"frame 0 lost", kAt0, 100, {25}},
        {"frame 0 lost with its neighbours", kAt0, 100, {24, 25, 26}},
        {"frame 0 recorded, the frame after it lost", kAt0, 100, {26}},
        {"frame 0 recorded, then nine frames lost", kAt0, 100, {26, 27, 28, 29, 30, 31, 32, 33, 34}},
        {"frame 1 recorded, then a run lost", kAt1, 100, {26, 27, 28, 29, 30}},
        {"frame 39 recorded, then a frame lost", kAt39, 100, {26}},
        {"frame 39 lost", kAt39, 100, {25}},
        {"flash counters ahead", kPast36, 100, {24, 25, 26, 27}, 120},
        {"flash counters behind", kPast36, 100, {24, 25, 26, 27}, -120},
        {"flash counters ahead, wrapping before the log's", kAt0, 100, {20, 25, 30}, 200},
        {"flash counters behind, frame 0 lost", kAt0, 100, {25, 27}, -80},
        {"the reference frame 4 000 before the wrap", 0u - 4000u, 200, {5, 99, 100, 101, 150}},
        {"a flash starting at frame 0", kAt0, 100, {30, 31, 60}, 0, 25},
        {"a flash starting at frame 0, a run lost before it", kAt0, 100, {20, 21, 30}, 0, 25},
        {"a run missing from the flash starting at frame 0", kAt0, 100, {25, 26, 27}, 0, 0, {25, 26, 27}},
        {"frame 0 missing from the flash, a run lost from it", kAt0, 100, {25, 26, 27, 40}, 0, 0, {25}},
        {"a run missing from the flash across the wrap", kPast36, 100, {24, 25, 26, 27, 50}, 0, 0, {24, 25, 26, 27}},
        {"a run missing from the flash up to frame 4 294 967 295", kAt39, 100, {20, 21, 22, 23, 30}, 0, 0,
         {20, 21, 22, 23}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome far = Fill(c, kFar);
        const Outcome wrapped = Fill(c, 0);
        const std::vector<std::uint32_t> lost(c.lost.begin(), c.lost.end());
        EXPECT_EQ(wrapped.listed, lost) << "every lost frame listed";
        std::vector<std::uint32_t> kept;
        bool anyLeft = false;
        for (std::uint32_t index = 0; index < c.frames; ++index) {
            const bool left = c.lost.count(index) != 0 && (index < c.flashFrom || c.notInFlash.count(index) != 0);
            anyLeft = anyLeft || left;
            if (!left) {
                kept.push_back(index);
            }
        }
        EXPECT_EQ(wrapped.filled, kept) << "every frame the flash holds, in the order of the recording";
        EXPECT_TRUE(wrapped.aligned);
        EXPECT_TRUE(wrapped.finished);
        const auto total = std::find_if(wrapped.shown.rbegin(), wrapped.shown.rend(), [](const std::wstring& text) {
            return text.rfind(L"0:TotalLoss", 0) == 0;
        });
        EXPECT_TRUE(total != wrapped.shown.rend() && *total != L"0:TotalLoss 0.000000") << "the loss is shown";
        // The summary counts every lost sample, and the frames the flash
        // lacks as not recovered, with the node's reason.
        EXPECT_EQ(wrapped.summary, far.summary);
        EXPECT_FALSE(far.summary.empty());
        EXPECT_EQ(far.summary.find(L" of 0 samples"), std::wstring::npos) << far.summary;
        if (!anyLeft) {
            const std::wstring all = far.summary.substr(0, far.summary.find(L' '));
            EXPECT_EQ(far.summary, all + L" of " + all + L" samples filled.");
        } else {
            EXPECT_NE(far.summary.find(L" could not be recovered: Node 12: "), std::wstring::npos) << far.summary;
            const bool beforeFlash = *c.lost.begin() < c.flashFrom;
            EXPECT_NE(far.summary.find(beforeFlash ? L"(before the start of its flash file)"
                                                   : L"(missing in its flash file)"),
                      std::wstring::npos)
                << far.summary;
        }
        // As the same table far from the wrap.
        EXPECT_EQ(wrapped.listed, far.listed);
        EXPECT_EQ(wrapped.filled, far.filled);
        EXPECT_EQ(wrapped.shown, far.shown);
        EXPECT_EQ(wrapped.aligned, far.aligned);
        EXPECT_EQ(far.listed, lost) << "far from the wrap";
    }
}

// The range loop's answers: what the node's flash lacks is marked and told.
class FillMarking : public FillLiveNode {
protected:
    // Three gaps of one frame, every other frame from F+s.
    void Gaps()
    {
        auto& ranges = peer->Info().missingRanges[kBinaryFillerNodeNode];
        for (std::uint32_t i = 0; i < 3; ++i) {
            const std::uint32_t first = test::kFrame + (2 * i + 1) * test::kStep;
            ranges.push_back(RequestRangeData{first, first, first + test::kStep});
            peer->Info().frames[{first, kBinaryFillerNodeNode}] =
                SeqNrInfo{first, {}, true, false, kBinaryFillerNodeNode};
        }
        peer->Info().firstSn[kBinaryFillerNodeNode] = test::kFrame;
        peer->Info().flashFirstSn[kBinaryFillerNodeNode] = test::kFrame;
        peer->Requests()[kBinaryFillerNodeNode].transmitDisabled = true;
    }
    // Answers each read request at once with the next of `script`, then
    // with the records of its ranges.
    void Answer(std::vector<TavorinCommands> script)
    {
        auto next = std::make_shared<std::size_t>(0);
        services->SetOnCommand([this, script = std::move(script), next](const std::wstring&,
                                                                          const TavorinCommands& command, unsigned) {
            const auto request = std::dynamic_pointer_cast<LoggingReadRangeRequest>(command.GetCommand());
            if (!request) {
                return;
            }
            BinaryFiller::OnLoggingResponse(kBinaryFillerNodePort, kBinaryFillerNodeNode,
                                            *next < script.size() ? script[(*next)++] : records.AnswerTo(*request));
        });
    }

    const test::FlashResponder records{link, kBinaryFillerNodePort, kBinaryFillerNodeNode, test::kStep, true};
};

TEST_F(FillMarking, AnswersWithoutTheFramesMarkThemOrEndTheAttempt)
{
    const std::uint32_t s = test::kStep;
    const std::uint32_t second = test::kFrame + 3 * s;
    // The record of the first range.
    const Bytes record = {0x00, 0x00, 0x00, 0x0B, 0x00, 0x00, 0x00, 0x27, 0x44, 0xAA, 0xBB};
    struct Case {
        const char* name;
        std::vector<TavorinCommands> script;
        std::uint32_t flashFirst;
        bool result;
        std::vector<std::wstring> texts;
    };
    const std::vector<Case> cases = {
        {"next frame before the first range", {readAnswer(1, u32(test::kFrame))}, test::kFrame, true, {}},
        {"a gap inside the flash",
         {readAnswer(0, record), readAnswer(1, u32(second + 1))},
         test::kFrame,
         true,
         {L"Node 12 error: Missing samples in flash file: " + std::to_wstring(second) + L"-" +
          std::to_wstring(second + 1) + L"."}},
        {"a gap before the flash's start",
         {readAnswer(0, record), readAnswer(1, u32(second + 1))},
         second + 1,
         true,
         {L"Node 12 error: Missing samples before start of flash file: " + std::to_wstring(second) + L"-" +
          std::to_wstring(second + 1) + L"."}},
        {"end of the file", {readAnswer(2, {})}, test::kFrame, true, {}},
        {"data without records", {readAnswer(0, {})}, test::kFrame, false, {L"Unreadable answer of Node 12."}},
    };
    for (const auto& c : cases) {
        listener->Clear();
        peer->Info().missingRanges.clear();
        Gaps();
        peer->Info().flashFirstSn[kBinaryFillerNodeNode] = c.flashFirst;
        Answer(c.script);
        test::LogCapture capture(-1);
        EXPECT_EQ(peer->ReadRanges(kBinaryFillerNodeNode, L"12"), c.result) << c.name;
        services->SetOnCommand(nullptr);
        EXPECT_EQ(Texts(), c.texts) << c.name;
        const auto lines = capture.Texts();
        const bool ended = std::any_of(lines.begin(), lines.end(), [](const std::string& line) {
            return line.find("Node 12 error: End of remote file reached.") != std::string::npos;
        });
        EXPECT_EQ(ended, std::string(c.name) == "end of the file") << c.name;
    }
}

TEST_F(FillMarking, StopEndsTheRangeLoopAsDone)
{
    Gaps();
    // The node answers nothing; the user stops as the request goes out.
    services->SetOnCommand([this](const std::wstring&, const TavorinCommands& command, unsigned) {
        if (command.GetGroup() == 3 && command.GetType() == LoggingReadRange) {
            peer->SetStopRequested(true);
        }
    });
    EXPECT_TRUE(peer->ReadRanges(kBinaryFillerNodeNode, L"12"));
    EXPECT_EQ(Count(3, LoggingReadRange), 1u);
    EXPECT_TRUE(Texts().empty());
}

}  // namespace
}  // namespace tavorin
