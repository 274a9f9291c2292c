// The time source of the loss-filling jobs: the wall clock their statistics
// count seconds by, and the sleeps of their waits. Tests put in a clock
// whose sleeps take a fraction of their nominal length.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace tavorin {

class FillClock {
public:
    using TimePoint = std::chrono::system_clock::time_point;

    virtual ~FillClock() = default;

    virtual TimePoint Now() const;
    // An interruption point of the calling worker thread: an interruption
    // ends the sleep by throwing boost::thread_interrupted.
    virtual void Sleep(std::chrono::milliseconds length) const;
    // Waits on `wake` (its mutex held in `lock`) at most `length`; a
    // notification ends the wait early.
    virtual void Wait(std::condition_variable& wake, std::unique_lock<std::mutex>& lock,
                      std::chrono::milliseconds length) const;
};

}  // namespace tavorin
