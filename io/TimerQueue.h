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
