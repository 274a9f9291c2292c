// The library's tear-down: its steps in order, the guarding of each, and
// what is left once it has run.
#include "dll/DestructSteps.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "calc/Calibrate.h"
#include "calc/pdr/PDR_API.h"
#include "data/BinaryConverter.h"
#include "data/DataBuffer.h"
#include "data/Sample.h"
#include "data/Strings.h"
#include "dll/CalibrationSettings.h"
#include "dll/ConnectionSettings.h"
#include "dll/TavorinAPI.h"
#include "io/AsyncThread.h"
#include "io/ConnectionHandler.h"
#include "io/FFTHandler.h"
#include "io/IOContextFixture.h"
#include "io/logger/LogReader.h"
#include "support/LogCapture.h"
#include "support/ScriptedVariant.h"

namespace tavorin {
namespace {

using test::LogCapture;

// Long enough for nothing but a hang guard; links that never close make
// the runner wait this long.
constexpr auto kLoweredCloseWait = std::chrono::milliseconds(50);

// Position is meaning here: entry i is the failure text of step i, so a step added, dropped or
// moved in the library needs the same change here and in the index constants below. Each text ends
// in a space because the message of the exception is appended directly to it.
const std::vector<std::wstring> kGuardedTexts{
    L"exception terminating FFTHandler: ",   L"exception terminating BinaryFiller: ",
    L"exception terminating BinaryConverter: ", L"exception terminating BinaryMerge: ",
    L"exception terminating DownloadAPI: ",  L"exception terminating LogReader: ",
    L"exception terminating SocketHandler: ",
    L"exception terminating Calibrate: ",    L"exception terminating RRPHandler: ",
    L"exception terminating PDR: ",          L"exception terminating ConnectionHandler: ",
    L"exception cleaning DataBuffer: ",
};
// Zero-based places in kGuardedTexts; 3, for example, is the fourth entry, the one for
// BinaryMerge.
constexpr std::size_t kBinaryMergeStep = 3;
constexpr std::size_t kBinaryFillerStep = 1;
constexpr std::size_t kSocketStep = 6;
constexpr std::size_t kConnectionStep = 10;

// Runs the tear-down steps either untouched or wrapped, so that a test can see which of them ran
// and can make a chosen one fail.
class DestructTest : public test::IOContextTest {
protected:
    void SetUp() override
    {
        // Links of earlier tests may still be closing on their threads; the
        // steps here stop those threads, and such a link would never close.
        ASSERT_TRUE(ConnectionHandler::RemoveAll(test::kHangGuard));
    }

    // The real steps, each noting its index before it acts.
    std::vector<destruct::Step> Recorded(std::chrono::milliseconds closeWait = kLoweredCloseWait)
    {
        // Works on the real steps, so a test using this list does tear the library down. The
        // lambdas keep a pointer to the fixture, so the list must not outlive the test.
        auto steps = destruct::Steps(closeWait);
        for (std::size_t index = 0; index < steps.size(); ++index) {
            // The capture copies the old action before the assignment replaces it, so the wrapper
            // calls the real step and not itself.
            steps[index].action = [this, index, action = steps[index].action](destruct::State& state) {
                ran.push_back(index);
                action(state);
            };
        }
        return steps;
    }

    // The thrown value keeps its static type, which lets a test throw an int as well as a standard
    // exception.
    template <class Thrown>
    static void Throw(std::vector<destruct::Step>& steps, std::size_t index, Thrown thrown)
    {
        steps[index].action = [previous = steps[index].action, thrown](destruct::State& state) {
            // The earlier action runs first, so the step has done its work and, on a recorded
            // list, noted its index before it fails.
            previous(state);
            throw thrown;
        };
    }

    // Half-open range: From(0, 2) gives 0 and 1, and first equal to count gives an empty list.
    std::vector<std::size_t> From(std::size_t first, std::size_t count) const
    {
        std::vector<std::size_t> indexes;
        for (std::size_t index = first; index < count; ++index) {
            indexes.push_back(index);
        }
        return indexes;
    }

    std::vector<std::size_t> ran;
};

TEST_F(DestructTest, StepsInOrderWithTheirTexts)
{
    const auto steps = destruct::Steps(kLoweredCloseWait);
    // Twelve guarded steps are followed by four unguarded ones, sixteen in all.
    ASSERT_EQ(steps.size(), kGuardedTexts.size() + 4);
    for (std::size_t index = 0; index < steps.size(); ++index) {
        SCOPED_TRACE(index);
        const bool guarded = index < kGuardedTexts.size();
        EXPECT_EQ(steps[index].guarded, guarded);
        // From index 12 on there is no guard and so no text to write.
        EXPECT_EQ(steps[index].failureText, guarded ? kGuardedTexts[index] : L"");
        EXPECT_EQ(steps[index].closedOnFailure, index == kConnectionStep);
    }
}

TEST_F(DestructTest, NothingOpenWritesNoLineAndLeavesEveryRegistryEmpty)
{
    // Something is put into each registry first; otherwise finding it empty after the tear-down
    // would prove nothing.
    FFTInit(8, 100, FFT_WINDOW_RECTANGULAR, false);
    pdr::Enable(true);
    Sample sample;
    DataBuffer::Receive(L"destruct-buffer", 1, sample);
    BinaryConverter::getConverter(L"destruct-file.tvlog");
    Calibrate::Update(CalibrationSettings(L"destruct-file.tvlog", 100, true, false, true, 2.0, 0.1, 50.0, 9.80665,
                                          0.4905, 360.0, true, true, true));
    AsyncThread::GetIOContext(ContextType::Listen);
    ASSERT_GT(AsyncThread::ThreadCount(), 0u);

    // Capturing starts after the preparation, so only lines written by the tear-down itself count.
    LogCapture log(0);
    Destruct();
    EXPECT_TRUE(log.Texts().empty());
    EXPECT_FALSE(FFTGetListener());
    EXPECT_FALSE(pdr::IsEnabled());
    EXPECT_TRUE(DataGetSamples(L"destruct-buffer", 1, 10, false).empty());
    EXPECT_FALSE(BinaryConverter::hasConverter(L"destruct-file.tvlog"));
    EXPECT_FALSE(Calibrate::Find(L"destruct-file.tvlog"));
    EXPECT_EQ(AsyncThread::ThreadCount(), 0u);
}

TEST_F(DestructTest, CalledTwice)
{
    // The second call finds the threads already joined and the registries empty, and has to cope
    // with that.
    Destruct();
    Destruct();
    EXPECT_EQ(AsyncThread::ThreadCount(), 0u);
}

// A standard exception of one guarded step gives its one line; every later
// step runs. At level -1 nothing is written.
TEST_F(DestructTest, GuardedFailureIsLoggedAndTheNextStepRuns)
{
    struct Case {
        std::size_t step;
        int level;
        std::vector<std::string> lines;
    };
    // The first two cases differ only in log level: silence at -1 must not change which steps run.
    for (const Case& c : {Case{kBinaryMergeStep, 0, {"exception terminating BinaryMerge: x"}},
                          Case{kBinaryMergeStep, -1, {}},
                          Case{kSocketStep, 0, {"exception terminating SocketHandler: x"}}}) {
        SCOPED_TRACE(c.level);
        SCOPED_TRACE(c.step);
        // One fixture serves all cases, so indexes of the previous case would otherwise stay in
        // the list.
        ran.clear();
        auto steps = Recorded();
        Throw(steps, c.step, std::runtime_error("x"));
        LogCapture log(c.level);
        destruct::Run(steps);
        EXPECT_EQ(log.Texts(), c.lines);
        // Comparing the whole list checks the order too, and that the failing step ran once and
        // was not repeated.
        EXPECT_EQ(ran, From(0, steps.size()));
    }
}

TEST_F(DestructTest, FailedLinkRemovalStillJoinsTheThreads)
{
    for (const int level : {0, -1}) {
        SCOPED_TRACE(level);
        // Gives the run a thread to join; with none, the final count of zero would hold anyway.
        AsyncThread::GetIOContext(ContextType::Serial);
        auto steps = destruct::Steps(kLoweredCloseWait);
        // The replacement reports links as not closed and then throws. The threads are still
        // joined, because this is the step marked closedOnFailure: its failure counts as closed,
        // unlike a plain timeout.
        steps[kConnectionStep].action = [](destruct::State& state) {
            state.closedInTime = false;
            throw std::runtime_error("links");
        };
        LogCapture log(level);
        destruct::Run(steps);
        EXPECT_EQ(log.Texts(), level == 0 ? std::vector<std::string>{"exception terminating ConnectionHandler: links"}
                                          : std::vector<std::string>{});
        EXPECT_EQ(AsyncThread::ThreadCount(), 0u);
    }
}

TEST_F(DestructTest, OtherExceptionsLeaveTheRunner)
{
    auto steps = Recorded();
    // An int is not a std::exception, so the guard of step 1 lets it through. The run ends there
    // and only indexes 0 and 1 are noted.
    Throw(steps, kBinaryFillerStep, 42);
    EXPECT_THROW(destruct::Run(steps), int);
    EXPECT_EQ(ran, From(0, kBinaryFillerStep + 1));
}

// A link whose object outlives its removal never reports closed.
class DestructOpenLink : public DestructTest {
protected:
    void SetUp() override
    {
        ConnectionSettings settings(L"destruct-link", CONNECTION_SERIAL);
        ASSERT_TRUE(ConnectionUpdate(settings));
        ASSERT_EQ(factory.Made().size(), 1u);
        // This extra owner keeps the link object alive after the library drops it, which is what
        // forces the timeout.
        held = factory.Made().front();
    }
    void TearDown() override
    {
        // Must come before RemoveAll, which would otherwise wait for the held link until the hang
        // guard expires and then fail.
        held.reset();
        EXPECT_TRUE(ConnectionHandler::RemoveAll(test::kHangGuard));
        DestructTest::TearDown();
    }

    // Constructed before SetUp runs, so the link that ConnectionUpdate opens there is a scripted
    // one from this factory.
    test::ScriptedVariantFactory factory{CONNECTION_SERIAL, LinkEnvironment{}};
    std::shared_ptr<test::ScriptedVariant> held;
};

TEST_F(DestructOpenLink, TimeoutLeavesTheThreadsRunning)
{
    AsyncThread::GetIOContext(ContextType::Listen);
    LogCapture log(0);
    destruct::Run(destruct::Steps(kLoweredCloseWait));
    const auto texts = log.Texts();
    // Other lines may be logged as well, so the timeout text is searched for and not compared with
    // the whole list.
    EXPECT_NE(std::find(texts.begin(), texts.end(), "Disconnect destruct wait timeout"), texts.end());
    // The rfind at position 0 is a prefix test: a timeout is an ordinary outcome and must not
    // appear as a failed step.
    EXPECT_TRUE(std::none_of(texts.begin(), texts.end(),
                             [](const std::string& text) { return text.rfind("exception", 0) == 0; }));
    // The link has left the registry although its object still lives.
    EXPECT_FALSE(ConnectionFind(L"destruct-link"));
    EXPECT_GT(AsyncThread::ThreadCount(), 0u) << "the I/O threads are not joined";
    held.reset();
}

// The process ends cleanly although the threads were left and the link is
// destroyed only at exit.
TEST_F(DestructOpenLink, ProcessExitsCleanlyAfterTimeout)
{
    // In this style the child process starts the test binary afresh and runs this test from its
    // beginning, so it does not inherit a process forked while I/O threads were running.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The block runs in the child only. The static pointer is released during std::exit, later
    // than any fixture member could be. Exit code 3 means the threads were joined after all, so
    // the situation under test never arose.
    EXPECT_EXIT(
        {
            static std::shared_ptr<test::ScriptedVariant> keptUntilExit;
            keptUntilExit = held;
            held.reset();
            destruct::Run(destruct::Steps(kLoweredCloseWait));
            std::exit(AsyncThread::ThreadCount() > 0 ? 0 : 3);
        },
        testing::ExitedWithCode(0), "");
    // The child's reset does not reach this process, which still holds its own link.
    held.reset();
}

}  // namespace
}  // namespace tavorin
