// Loss filling against a node model on a fake link with a live decoder: the
// node's logging and transmission switched through the decoder, the flash
// file search while a listing keeps arriving, and how the range loop marks
// what the node's flash lacks.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "data/BinaryFiller.h"
#include "data/NodeValidator.h"
#include "data/TavorinCommands.h"
#include "data/TransformSample.h"
#include "data/command/FlashCommands.h"
#include "data/command/LoggingCommands.h"
#include "io/AsyncThread.h"
#include "support/FlashResponder.h"
#include "support/LogCapture.h"
#include "tests/data/FillerSupport.h"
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
