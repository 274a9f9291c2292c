// The shared state of the transfers, their progress texts and the command
// steps of one transfer item against a scripted node.
#include "data/FlashQueueItem.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "FlashTransferSupport.h"
#include "data/FlashAction.h"
#include "data/Threads.h"
#include "support/LogCapture.h"

namespace tavorin {
namespace {

using namespace std::chrono_literals;
using test::NodeAction;
using test::NodeAnswer;
using test::SentCommand;

// The rows expect A.LOG and B.LOG to get the full limit, and other names a twentieth of it in
// whole milliseconds: 60000 gives 3000, 40 gives 2, 39 gives 1. Case matters, as a.log gets only
// 3000.
TEST(FlashSharedState, TimeoutDependsOnTheRemoteName)
{
    struct Case {
        const wchar_t* name;
        std::uint32_t longest;
        std::uint32_t expected;
    };
    for (const Case& row : {Case{L"A.LOG", 60000, 60000}, Case{L"a.log", 60000, 3000},
                            Case{L"CONFIG.CFG", 60000, 3000}, Case{L"x", 40, 2}, Case{L"x", 39, 1},
                            Case{L"B.LOG", 39, 39}}) {
        FlashAPI::flashTimeoutMillis = row.longest;
        EXPECT_EQ(FlashAPI::GetTimeoutMillis(row.name), row.expected) << row.name << " " << row.longest;
    }
    // The limit is static and this test has no fixture to restore it, so the default is put back
    // by hand for the tests that follow.
    FlashAPI::flashTimeoutMillis = 60000;
}

TEST(FlashSharedState, RemovingAllStaysSetOnceAnyLinkStopped)
{
    FlashAPI::removingAll = false;
    EXPECT_FALSE(FlashAPI::IsRemovingAll());
    // No link named COM1 is registered here, yet the flag must go up: it belongs to the whole
    // process, not to one link.
    FlashAPI::RemoveAll(L"COM1");
    EXPECT_TRUE(FlashAPI::IsRemovingAll());
    FlashAPI::RemoveAll(L"");
    EXPECT_TRUE(FlashAPI::IsRemovingAll());
    // A flag left set would carry over into later tests that do not reset it themselves.
    FlashAPI::removingAll = false;
}

TEST(FlashSharedState, ProgressMessageJoinsRemoteStateAndLocalName)
{
    const auto progress = std::make_shared<test::ProgressRecorder>();
    // The empty name subscribes to all links, which is why reports sent for COM1 arrive here.
    ConnectionHandler::AddListener(L"", progress);
    FlashAction::ProgressMessage(L"COM1", 5, PROGRESS_DOWNLOAD, 100, L"A.LOG", L"Finished.", L"a.tvlog");
    // With an empty local name the text still ends in its second colon, so a listener can split
    // each text into three parts.
    FlashAction::ProgressMessage(L"COM1", 5, PROGRESS_UPLOAD, -1, L"FW.BIN", L"Finished.", L"");
    ConnectionHandler::RemoveListener(L"", progress);
    const auto reports = progress->Reports();
    // Fatal on purpose: the lines below index both reports.
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[0].text, L"A.LOG:Finished.:a.tvlog");
    EXPECT_EQ(reports[0].kind, PROGRESS_DOWNLOAD);
    EXPECT_EQ(reports[0].percent, 100);
    EXPECT_EQ(reports[1].text, L"FW.BIN:Finished.:");
    EXPECT_EQ(reports[1].kind, PROGRESS_UPLOAD);
}

// An item whose worker runs what the test gives it.
class StepItem final : public FlashQueueItem {
public:
    using FlashQueueItem::FlashQueueItem;

    void Start() override {}
    ProgressUpdateType GeProgressUpdateType() const override { return PROGRESS_DOWNLOAD; }
    // Starts the worker and returns at once. Whatever the steps capture by reference must live
    // until the worker is joined, which Finish does.
    void Run(std::function<void(StepItem&)> steps)
    {
        // The steps are copied into the worker's closure because the argument is gone when Run
        // returns. The item itself is held by plain pointer and must outlive its worker.
        StartWorker([this, steps] { steps(*this); });
    }
};

enum class Step { Open, Create, Write, Close };

bool run(StepItem& item, Step step)
{
    switch (step) {
    case Step::Open:
        return item.OpenSDCard();
    case Step::Create:
        return item.CreateSDCard();
    case Step::Write:
        return item.WriteSDCard({1, 2, 3});
    case Step::Close:
        return item.CloseSDCard();
    }
    // Reached only for a value outside the enumeration; the switch returns for each of the four
    // steps.
    return false;
}

FlashCommands typeOf(Step step)
{
    switch (step) {
    case Step::Open:
        return FlashOpen;
    case Step::Create:
        return FlashCreate;
    case Step::Write:
        return FlashWrite;
    case Step::Close:
        return FlashClose;
    }
    return FlashStatus;
}

class CommandSteps : public test::StorageFixture {
protected:
    // The listing has to be in the transformer before an item is constructed, since the item looks
    // up its name and size there.
    CommandSteps() { List({FlashFileItem(L"LOG0001.LOG", 10000)}); }

    // Runs the step on the item's worker; its result.
    bool RunStep(Step step, const std::wstring& remote = L"LOG0001.LOG")
    {
        // Replacing the item of an earlier call is fine here: Finish has already joined its worker
        // and made the node forget it.
        item = std::make_unique<StepItem>(kPort, test::kStorageNode, remote, L"");
        // Set before the worker starts, so that an answer to the very first command finds its
        // item.
        node.SetItem(item.get());
        bool result = false;
        item->Run([&result, step](StepItem& self) { result = run(self, step); });
        // Joins the worker, so the result written by reference is complete before it is read and
        // no longer referenced after the return.
        Finish(*item);
        return result;
    }

    // Held by the fixture so that the item stays alive after RunStep returns. It is destroyed
    // before the base fixture's node and link.
    std::unique_ptr<StepItem> item;
};

struct StepCase {
    const char* name;
    Step step;
    // Slice and wait of a step.
    std::chrono::milliseconds slice;
    std::chrono::milliseconds wait;
    // Without interrupts an answer cannot cut a slice short, so such a row needs a short slice to
    // notice the answer.
    bool interrupts;
    std::function<NodeAnswer(const SentCommand&)> node;
    // Commands expected at the link in all, repeats included.
    std::size_t sends;
    bool result;
};

// GoogleTest finds this by argument-dependent lookup and prints the row's name instead of its raw
// bytes.
void PrintTo(const StepCase& row, std::ostream* out) { *out << row.name; }

NodeAnswer answerLater(std::vector<NodeAction> actions) { return NodeAnswer{std::move(actions), false}; }
NodeAnswer answerAtOnce(std::vector<NodeAction> actions) { return NodeAnswer{std::move(actions), true}; }

std::function<NodeAnswer(const SentCommand&)> acknowledging(FlashCommands type, bool result)
{
    // Captured by value, as the script runs long after this function has returned. It gives the
    // same answer to each command, so a repeat would be acknowledged too.
    return [type, result](const SentCommand&) { return answerLater({NodeAction::Ack(type, result)}); };
}

// An answer without actions: the step has to run out its whole wait.
const auto kSilent = [](const SentCommand&) { return NodeAnswer{}; };

// Slices far longer than the hang guard: only an interruption ends them.
constexpr auto kEndless = std::chrono::milliseconds(3600 * 1000);

class StepTable : public CommandSteps, public testing::WithParamInterface<StepCase> {};

TEST_P(StepTable, SendsAndResult)
{
    const StepCase& row = GetParam();
    // Replaces the fixture's long step wait, which would make the silent rows last as long as the
    // hang guard for each send.
    SetStepWait(row.slice, row.wait);
    utils::setUseInterrupts(row.interrupts);
    node.SetScript(row.node);
    const bool result = RunStep(row.step);
    // The switch is global. It is turned back on once the worker has ended and before the checks,
    // so that no later test inherits the row's setting.
    utils::setUseInterrupts(true);
    EXPECT_EQ(result, row.result);
    const auto sent = link->Commands();
    EXPECT_EQ(sent.size(), row.sends);
    for (const SentCommand& command : sent) {
        EXPECT_EQ(command.Type(), typeOf(row.step));
        EXPECT_EQ(command.node, test::kStorageNode);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StepTable,
    testing::Values(
        // Woken at once by the acknowledgement: the slice never ends.
        StepCase{"AnsweredInTheFirstWaitWakesTheWorker", Step::Open, kEndless, kEndless, true,
                 acknowledging(FlashOpen, true), 1, true},
        StepCase{"AnsweredInTheFirstWaitIsSeenAfterASliceWithoutInterrupts", Step::Open, 1ms, kEndless, false,
                 acknowledging(FlashOpen, true), 1, true},
        StepCase{"RefusedInTheFirstWait", Step::Open, kEndless, kEndless, true, acknowledging(FlashOpen, false), 1,
                 false},
        StepCase{"NeverAnsweredIsSentThreeTimes", Step::Open, 1ms, 25ms, true, kSilent, 3, false},
        StepCase{"CloseNeverAnsweredIsSentThreeTimes", Step::Close, 1ms, 25ms, true, kSilent, 3, false},
        // The node appends what it gets: only the remote file can tell.
        StepCase{"WriteNeverAnsweredIsSentOnce", Step::Write, 1ms, 25ms, true, kSilent, 1, false},
        StepCase{"AnsweredAfterTheFirstWait", Step::Open, 1ms, 25ms, true,
                 [](const SentCommand& sent) {
                     // The count includes the command being answered: the first open has count 1
                     // and gets silence, the second has count 2 and is acknowledged, which makes
                     // two sends.
                     return sent.countOfType < 2 ? NodeAnswer{} : answerAtOnce({NodeAction::Ack(FlashOpen, true)});
                 },
                 2, true},
        StepCase{"CreateAnswered", Step::Create, kEndless, kEndless, true, acknowledging(FlashCreate, true), 1,
                 true},
        StepCase{"WriteAnswered", Step::Write, kEndless, kEndless, true, acknowledging(FlashWrite, true), 1, true},
        StepCase{"CloseAnswered", Step::Close, kEndless, kEndless, true, acknowledging(FlashClose, true), 1, true},
        StepCase{"CloseRefused", Step::Close, kEndless, kEndless, true, acknowledging(FlashClose, false), 1,
                 false}),
    [](const testing::TestParamInfo<StepCase>& info) { return std::string(info.param.name); });

class OwnTypeOnly : public CommandSteps, public testing::WithParamInterface<Step> {};

TEST_P(OwnTypeOnly, OtherAnswersAreIgnored)
{
    const Step step = GetParam();
    // The step's own answer never comes: each send waits briefly.
    SetStepWait(1ms, 25ms);
    // Every other acknowledgement and a status, each accepting.
    node.SetScript([step](const SentCommand&) {
        // Four answers in all, the status and the three foreign acknowledgements. If one of them
        // were taken for the step's own, the step would return true or stop after one send.
        std::vector<NodeAction> others{NodeAction::Status()};
        for (const Step other : {Step::Open, Step::Create, Step::Write, Step::Close}) {
            if (other != step) {
                others.push_back(NodeAction::Ack(typeOf(other), true));
            }
        }
        return answerAtOnce(others);
    });
    EXPECT_FALSE(RunStep(step));
    // The node appends every write it gets: a write goes out once.
    EXPECT_EQ(link->Commands().size(), step == Step::Write ? 1u : 3u);
}

INSTANTIATE_TEST_SUITE_P(Steps, OwnTypeOnly, testing::Values(Step::Open, Step::Create, Step::Write, Step::Close));

TEST_F(CommandSteps, AbortInTheFirstWaitEndsTheStepButNotTheClose)
{
    // The wait is practically endless, so only the abort can end the open within the test's time.
    SetStepWait(1ms, kEndless);
    node.SetScript([](const SentCommand& sent) {
        if (sent.Type() == FlashOpen) {
            return answerLater({NodeAction::AbortItem()});
        }
        return answerLater({NodeAction::Ack(FlashClose, true)});
    });
    item = std::make_unique<StepItem>(kPort, test::kStorageNode, L"LOG0001.LOG", L"");
    node.SetItem(item.get());
    // Both results start as the opposite of what is expected, so a step that never ran cannot
    // pass.
    bool opened = true;
    bool closed = false;
    item->Run([&](StepItem& self) {
        opened = self.OpenSDCard();
        closed = self.CloseSDCard();
    });
    Finish(*item);
    EXPECT_FALSE(opened);
    EXPECT_TRUE(closed);
    // A single open shows that the abort also stops the repeats, while the close after it is still
    // sent and waits for its acknowledgement.
    EXPECT_EQ(link->Types(), (std::vector<unsigned>{FlashOpen, FlashClose}));
}

struct CloseCase {
    const char* name;
    // The item's own link closes, not another one.
    bool linkCloses;
    // Step-clock time a close takes at the node, answered or not.
    std::chrono::milliseconds late;
    bool answers;
    std::size_t sends;
    bool result;
};

void PrintTo(const CloseCase& row, std::ostream* out) { *out << row.name; }

class CloseAfterALinkStopped : public CommandSteps, public testing::WithParamInterface<CloseCase> {};

// Another link stopped before: the close still waits for its answer on the
// step clock and is sent again when none comes. Only an item whose own link
// closes sends it once without waiting (a wait would outlast the hang
// guard).
TEST_P(CloseAfterALinkStopped, WaitsForItsAnswerUnlessItsOwnLinkCloses)
{
    const CloseCase& row = GetParam();
    FlashAPI::RemoveAll(L"OTHER");
    // Fatal, because without the flag the rows would not test a close after another link stopped.
    // The fixture clears it afterwards.
    ASSERT_TRUE(FlashAPI::IsRemovingAll());
    SetStepWait(1ms, 2500ms);
    const auto clock = std::make_shared<test::StepClock>();
    // Must follow SetStepWait, which builds fresh timings and would drop the clock again.
    // SetStepClock keeps the lengths already set.
    SetStepClock([clock] { return clock->Now(); });
    node.SetScript([&row, clock](const SentCommand&) {
        // Each send moves the clock by the row's time. With a wait of 2500 ms, 450 ms leaves room
        // for the answer, while 2501 ms is just past the end, so silence costs no real seconds.
        clock->Advance(row.late);
        return row.answers ? answerLater({NodeAction::Ack(FlashClose, true)}) : NodeAnswer{};
    });
    item = std::make_unique<StepItem>(kPort, test::kStorageNode, L"LOG0001.LOG", L"");
    node.SetItem(item.get());
    if (row.linkCloses) {
        // Done before the worker starts, so the close already finds its own link closing.
        EXPECT_TRUE(item->AbortAsLinkCloses());
    }
    bool closed = !row.result;
    item->Run([&closed](StepItem& self) { closed = self.CloseSDCard(); });
    Finish(*item);
    EXPECT_EQ(closed, row.result);
    // Round brackets matter: they build as many copies of the close type as there are sends, where
    // braces would make a list of two values.
    EXPECT_EQ(link->Types(), std::vector<unsigned>(row.sends, FlashClose));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CloseAfterALinkStopped,
    testing::Values(CloseCase{"AnsweredLate", false, 450ms, true, 1, true},
                    CloseCase{"NeverAnswered", false, 2501ms, false, 3, false},
                    CloseCase{"OfItsOwnClosingLinkSentOnceWithoutWaiting", true, 0ms, false, 1, false}),
    [](const testing::TestParamInfo<CloseCase>& info) { return std::string(info.param.name); });

TEST_F(CommandSteps, ReadAsksForTheListedSizeOrTheWholeFile)
{
    // One block with a single byte at offset 0 is enough for the read to count as received, though
    // the listed file has 10000 bytes.
    node.SetScript([](const SentCommand&) { return answerAtOnce({NodeAction::Block(0, {1})}); });
    // A name absent from the listing has no known size, so the request carries the largest 32-bit
    // value instead.
    for (const auto& [name, size] : {std::pair<std::wstring, std::uint32_t>{L"LOG0001.LOG", 10000},
                                     std::pair<std::wstring, std::uint32_t>{L"MISSING.LOG", 0xFFFFFFFF}}) {
        // Local to the loop pass, which is allowed because Finish joins the worker and detaches
        // the item from the node before it goes out of scope.
        StepItem reader(kPort, test::kStorageNode, name, L"");
        node.SetItem(&reader);
        bool received = false;
        reader.Run([&received](StepItem& self) { received = self.ReadSDCard(); });
        Finish(reader);
        EXPECT_TRUE(received);
        EXPECT_TRUE(reader.ReadReceived());
        const auto sent = link->Commands();
        ASSERT_FALSE(sent.empty());
        // The link keeps the commands of both passes, so the last one belongs to this reader. Its
        // type is checked fatally before it is read as a read request.
        ASSERT_EQ(sent.back().Type(), FlashRead);
        EXPECT_EQ(sent.back().As<FlashReadRequest>().readSize, size);
    }
}

TEST_F(CommandSteps, OpenAndCreateNameTheListedFile)
{
    // Acknowledges whatever type was sent, so one script serves both the open and the create.
    node.SetScript([](const SentCommand& sent) { return answerAtOnce({NodeAction::Ack(
                                                     static_cast<FlashCommands>(sent.Type()), true)}); });
    EXPECT_TRUE(RunStep(Step::Open));
    // NEW.BIN is not in the listing; a create must still carry the name it was given.
    EXPECT_TRUE(RunStep(Step::Create, L"NEW.BIN"));
    const auto sent = link->Commands();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].As<FlashOpenRequest>().filename, L"LOG0001.LOG");
    EXPECT_EQ(sent[1].As<FlashCreateRequest>().filename, L"NEW.BIN");
}

TEST_F(CommandSteps, UnknownLinkAtConstructionLeavesAnEmptyName)
{
    // Has to exist before the item, because the message is logged during construction.
    test::LogCapture capture(-1);
    const StepItem orphan(L"NOWHERE", test::kStorageNode, L"LOG0001.LOG", L"");
    const auto texts = capture.Texts();
    EXPECT_NE(std::find(texts.begin(), texts.end(), "Invalid transformer"), texts.end());
    // The name passed in is dropped when the link is unknown, and the size stays 0.
    EXPECT_EQ(orphan.GetRemoteName(), L"");
    EXPECT_EQ(orphan.GetFlashItem().filesize, 0u);
    EXPECT_EQ(orphan.GetState(), FlashItemState::Queued);
    EXPECT_EQ(orphan.GetProgress(), -1);
}

TEST_F(CommandSteps, LinkRemovedBeforeAStepSendsNothing)
{
    node.SetScript(acknowledging(FlashOpen, true));
    item = std::make_unique<StepItem>(kPort, test::kStorageNode, L"LOG0001.LOG", L"");
    // Shows that the item was built while the link was still registered, so the failures below
    // come from the removal and not from construction.
    EXPECT_EQ(item->GetRemoteName(), L"LOG0001.LOG");
    ConnectionHandler::RemoveConnection(kPort);
    node.SetItem(item.get());
    bool opened = true;
    bool closed = true;
    item->Run([&](StepItem& self) {
        opened = self.OpenSDCard();
        closed = self.CloseSDCard();
    });
    Finish(*item);
    EXPECT_FALSE(opened);
    EXPECT_FALSE(closed);
    // The script would acknowledge an open, so an empty list proves that the steps failed before
    // sending.
    EXPECT_TRUE(link->Commands().empty());
}

TEST_F(CommandSteps, FailedSendIsNotRepeated)
{
    node.SetScript(acknowledging(FlashOpen, true));
    // Only the difference counts, as the link may already hold writes from the fixture's setup.
    const std::size_t before = link->Writes().size();
    link->ScriptResults({false});
    EXPECT_FALSE(RunStep(Step::Open));
    const auto writes = link->Writes();
    // One write more than before: a repeat after the failure would make it two.
    ASSERT_EQ(writes.size(), before + 1);
    EXPECT_EQ(writes.back().kind, test::FakeLink::WriteKind::Command);
    EXPECT_FALSE(writes.back().result);
    EXPECT_TRUE(link->Commands().empty());
}

}  // namespace
}  // namespace tavorin
