// One-shot timers: on an I/O context, a cancel wins over a wait that has
// fallen due but not yet run; on the manual clock, callbacks run at their
// own times in order.
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <string>
#include <vector>

#include <boost/asio/post.hpp>

#include "IOContextFixture.h"
#include "ManualTimerQueue.h"
#include "io/AsyncThread.h"
#include "io/TimerQueue.h"

namespace tavorin {
namespace {

using namespace std::chrono_literals;

using test::HeldContext;
using test::kHangGuard;
using AsioTimerQueueTest = test::IOContextTest;

// The Asio tests give a queue the shared Serial context and watch a promise or an atomic flag to
// see whether a callback ran there. Where the order matters, HeldContext keeps that thread busy
// while the test schedules, cancels or destroys, and the test releases it before checking the
// flag. The last test needs no thread: callbacks run inside Advance and append name and time to a
// list.
TEST_F(AsioTimerQueueTest, DueCallbackRunsOnTheContextThread)
{
    auto& serial = AsyncThread::GetIOContext(ContextType::Serial);
    AsioTimerQueue timers(serial);
    std::promise<std::thread::id> ran;
    const auto id = timers.Schedule(0ms, [&ran] { ran.set_value(std::this_thread::get_id()); });
    auto result = ran.get_future();
    ASSERT_EQ(result.wait_for(kHangGuard), std::future_status::ready);
    EXPECT_NE(result.get(), std::this_thread::get_id());
    EXPECT_FALSE(timers.Cancel(id));
}

TEST_F(AsioTimerQueueTest, CancelWinsOverADueWaitNotYetRun)
{
    auto& serial = AsyncThread::GetIOContext(ContextType::Serial);
    AsioTimerQueue timers(serial);
    // Held before Schedule, since a free Serial thread could run the 0 ms callback first and make
    // Cancel return false.
    HeldContext held(serial);

    std::atomic<bool> ran{false};
    const auto id = timers.Schedule(0ms, [&ran] { ran = true; });
    EXPECT_TRUE(timers.Cancel(id));
    EXPECT_FALSE(timers.Cancel(id));
    held.Release();
    // Gives the cancelled wait its turn on the context, so the flag is not checked too early.
    RunOn(serial);
    EXPECT_FALSE(ran);
}

TEST_F(AsioTimerQueueTest, PendingCallbacksGoWithTheQueue)
{
    auto& serial = AsyncThread::GetIOContext(ContextType::Serial);
    std::atomic<bool> ran{false};
    HeldContext held(serial);
    {
        AsioTimerQueue timers(serial);
        timers.Schedule(0ms, [&ran] { ran = true; });
        timers.Schedule(1h, [&ran] { ran = true; });
    }
    held.Release();
    RunOn(serial);
    EXPECT_FALSE(ran);
}

TEST(ManualTimerQueueTest, RunsCallbacksAtTheirTimesInOrder)
{
    test::ManualTimerQueue timers;
    std::vector<std::string> runs;
    auto record = [&](const std::string& name) {
        // The name is captured by value because the parameter is gone when the callback runs.
        return [&runs, &timers, name] { runs.push_back(name + "@" + std::to_string(timers.Now().count())); };
    };
    timers.Schedule(50ms, record("b"));
    timers.Schedule(10ms, record("a"));
    timers.Schedule(50ms, record("c"));
    const auto cancelled = timers.Schedule(20ms, record("never"));
    // A callback scheduling another that falls due within the same advance.
    timers.Schedule(30ms, [&] { timers.Schedule(5ms, record("chained")); });

    timers.Advance(9ms);
    EXPECT_TRUE(runs.empty());
    EXPECT_TRUE(timers.Cancel(cancelled));
    // 9 + 41 reaches 50 ms: the callback due at 30 schedules "chained" for 35, and b precedes c by
    // order of scheduling.
    timers.Advance(41ms);
    EXPECT_EQ(runs, (std::vector<std::string>{"a@10", "chained@35", "b@50", "c@50"}));
    EXPECT_EQ(timers.PendingCount(), 0u);
    EXPECT_FALSE(timers.Cancel(cancelled));
}

}  // namespace
}  // namespace tavorin
