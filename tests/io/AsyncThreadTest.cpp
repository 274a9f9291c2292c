// The shared worker threads: one thread per context type, surviving
// throwing handlers, replaced after a stop, joined with a bounded wait.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <future>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <boost/asio/post.hpp>

#include "IOContextFixture.h"
#include "io/AsyncThread.h"
#include "support/LogCapture.h"

namespace tavorin {
namespace {

using namespace std::chrono_literals;

using test::kHangGuard;
using AsyncThreadTest = test::IOContextTest;

// Takes the texts by value, so the filter works on its own copy and keeps the original order.
// Filtering on a distinctive part lets the tests compare whole lists without tripping over
// unrelated log lines.
std::vector<std::string> withText(std::vector<std::string> texts, const std::string& part)
{
    texts.erase(std::remove_if(texts.begin(), texts.end(),
                               [&part](const std::string& text) { return text.find(part) == std::string::npos; }),
                texts.end());
    return texts;
}

TEST_F(AsyncThreadTest, ThrowingHandlerIsLoggedOnceAndTheThreadGoesOn)
{
    test::LogCapture capture(0);
    auto& serial = AsyncThread::GetIOContext(ContextType::Serial);
    EXPECT_EQ(&serial, &AsyncThread::GetIOContext(ContextType::Serial));

    const std::thread::id before = RunOn(serial);
    // This handler is queued between the two RunOn calls on a context served by one thread. When
    // the second RunOn returns, the exception has been dealt with, so its log line is already in
    // the capture.
    boost::asio::post(serial, [] { throw std::runtime_error("x"); });
    const std::thread::id after = RunOn(serial);

    EXPECT_EQ(before, after);
    EXPECT_NE(after, std::this_thread::get_id());
    EXPECT_EQ(withText(capture.Texts(), "type="), std::vector<std::string>{"type=Serial exception x"});
}

TEST_F(AsyncThreadTest, StoppedContextIsReplacedWhileItsLastHandlerFinishes)
{
    auto& old = AsyncThread::GetIOContext(ContextType::Serial);
    std::promise<void> release;
    std::promise<void> oldFinished;
    std::promise<void> oldStarted;
    // The handler holds the promises by reference, so the test has to see oldFinished before it
    // returns. Its own wait is bounded as well, so a failed assertion cannot block the worker for
    // ever.
    boost::asio::post(old, [&] {
        oldStarted.set_value();
        release.get_future().wait_for(kHangGuard);
        // Touches its own context after the registry has let it go.
        EXPECT_TRUE(old.stopped());
        oldFinished.set_value();
    });
    ASSERT_EQ(oldStarted.get_future().wait_for(kHangGuard), std::future_status::ready);

    // The old thread is still inside its handler here. The stop must neither wait for it nor make
    // the next GetIOContext hand out the same context again.
    AsyncThread::StopIOContext(ContextType::Serial);
    auto& fresh = AsyncThread::GetIOContext(ContextType::Serial);
    EXPECT_NE(&fresh, &old);
    // RunOn coming back at all shows that the fresh context has a running thread of its own while
    // the old one is still blocked. A default-constructed id stands for no thread.
    EXPECT_NE(RunOn(fresh), std::thread::id());

    release.set_value();
    EXPECT_EQ(oldFinished.get_future().wait_for(kHangGuard), std::future_status::ready);
}

struct LogCase {
    const char* name;
    int level;
    std::vector<std::string> expected;
};

class NeverRequestedStopTest : public AsyncThreadTest, public ::testing::WithParamInterface<LogCase> {};

TEST_P(NeverRequestedStopTest, LogsAtItsLevels)
{
    test::LogCapture capture(GetParam().level);
    AsyncThread::StopIOContext(ContextType::FFT);
    EXPECT_EQ(withText(capture.Texts(), "type=FFT"), GetParam().expected);
}

// Each level adds to the one below: nothing at 0, the stop request at 1, and at 2 also the note
// that there was nothing left to stop.
INSTANTIATE_TEST_SUITE_P(
    Levels, NeverRequestedStopTest,
    ::testing::Values(LogCase{"Level0", 0, {}},
                      LogCase{"Level1", 1, {"type=FFT stopping IO on user request"}},
                      LogCase{"Level2", 2, {"type=FFT stopping IO on user request", "type=FFT already stopped"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AsyncThreadTest, OtherTypeIsUnknownButRuns)
{
    std::vector<std::string> texts;
    {
        test::LogCapture capture(1);
        auto& unknown = AsyncThread::GetIOContext(static_cast<ContextType>(9));
        // The texts are copied out before RunOn and outlive the capture, so the comparison below
        // covers just what requesting the context logged.
        texts = withText(capture.Texts(), "creation");
        EXPECT_NE(RunOn(unknown), std::this_thread::get_id());
    }
    EXPECT_EQ(texts, std::vector<std::string>{"type=Unknown creation"});
    EXPECT_EQ(AsyncThread::GetContextTypeName(static_cast<ContextType>(9)), L"Unknown");
    EXPECT_EQ(AsyncThread::GetContextTypeName(ContextType::Listen), L"Listen");
}

TEST_F(AsyncThreadTest, KillLeavesABlockedThreadDetachedAndIsDoneOnce)
{
    auto& replay = AsyncThread::GetIOContext(ContextType::Replay);
    std::promise<void> release;
    auto released = release.get_future().share();
    std::promise<void> started;
    std::promise<void> finished;
    // The shared future is copied into the handler, while started and finished are held by
    // reference. The handler outlives KillIOContexts, so the last wait of the test is what keeps
    // those two promises alive long enough.
    boost::asio::post(replay, [&, released] {
        started.set_value();
        released.wait_for(kHangGuard);
        finished.set_value();
    });
    ASSERT_EQ(started.get_future().wait_for(kHangGuard), std::future_status::ready);
    AsyncThread::StopIOContexts();

    auto finishedFuture = finished.get_future();
    AsyncThread::KillIOContexts(20ms);
    // A zero wait only polls. A timeout means the handler is still blocked, so the kill gave up
    // after its 20 ms instead of waiting for the thread to end.
    EXPECT_EQ(finishedFuture.wait_for(0s), std::future_status::timeout);

    {
        test::LogCapture capture(1);
        // The first call already let go of the detached thread, so a second one finds no thread to
        // reset and must not log that it does.
        AsyncThread::KillIOContexts(20ms);
        EXPECT_TRUE(withText(capture.Texts(), "Resetting thread").empty());
    }

    release.set_value();
    EXPECT_EQ(finishedFuture.wait_for(kHangGuard), std::future_status::ready);
}

TEST_F(AsyncThreadTest, KillOnAWorkerThreadThrows)
{
    std::promise<bool> threw;
    boost::asio::post(AsyncThread::GetIOContext(ContextType::Serial), [&threw] {
        try {
            // Joining the thread one is running on fails with std::system_error. It is caught
            // inside the handler and passed on through the promise, because an exception leaving
            // the handler would end up in the worker's log instead of the test.
            AsyncThread::KillIOContexts(20ms);
            threw.set_value(false);
        } catch (const std::system_error&) {
            threw.set_value(true);
        }
    });
    auto result = threw.get_future();
    ASSERT_EQ(result.wait_for(kHangGuard), std::future_status::ready);
    EXPECT_TRUE(result.get());
}

}  // namespace
}  // namespace tavorin
