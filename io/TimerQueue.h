// One-shot timers behind a small interface, so that the owner's waits run
// on an I/O context in use and on a clock the caller advances in tests.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>

namespace boost::asio {
class io_context;
}

namespace tavorin {

class TimerQueue {
public:
    using Callback = std::function<void()>;
    using Id = std::uint64_t;

    virtual ~TimerQueue() = default;

    // Runs the callback once, the delay from now, unless cancelled first.
    virtual Id Schedule(std::chrono::milliseconds delay, Callback callback) = 0;
    // True when the timer was pending: its callback will not run, even when
    // it has already fallen due and only waits for its turn.
    virtual bool Cancel(Id id) = 0;
};

// Timers on the steady clock whose callbacks run on the context's thread.
// Pending callbacks are dropped when the queue goes.
class AsioTimerQueue : public TimerQueue {
public:
    explicit AsioTimerQueue(boost::asio::io_context& context);
    ~AsioTimerQueue() override;
    AsioTimerQueue(const AsioTimerQueue&) = delete;
    AsioTimerQueue& operator=(const AsioTimerQueue&) = delete;

    Id Schedule(std::chrono::milliseconds delay, Callback callback) override;
    bool Cancel(Id id) override;

private:
    struct Pending;
    boost::asio::io_context& context;
    std::shared_ptr<Pending> pending;
};

}  // namespace tavorin

namespace boost::system {
class error_code;
}

namespace tavorin {

// One wait at a time on a queue, as a Boost.Asio timer behaves: a new wait
// or a cancel ends the pending one, whose completion then runs with
// "operation aborted" (queued at once, so it never runs inside the caller).
class OneShotTimer {
public:
    using Completion = std::function<void(const boost::system::error_code&)>;

    explicit OneShotTimer(std::shared_ptr<TimerQueue> queue);
    // A pending wait is dropped without its completion.
    ~OneShotTimer();
    OneShotTimer(const OneShotTimer&) = delete;
    OneShotTimer& operator=(const OneShotTimer&) = delete;

    void Wait(std::chrono::milliseconds delay, Completion completion);
    // True when a wait was pending.
    bool Cancel();
    bool Pending() const;

private:
    struct State;
    // Under the state's lock: ends the pending wait; its completion when
    // the queue still held it.
    std::shared_ptr<Completion> takePending();

    std::shared_ptr<TimerQueue> queue;
    std::shared_ptr<State> state;
};

}  // namespace tavorin
