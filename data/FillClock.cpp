/*
 * Binds the virtual clock to the system clock, Boost's interruptible sleep and a timed
 * condition-variable wait.
 */
#include "data/FillClock.h"

#include <boost/thread/thread.hpp>

namespace tavorin {

FillClock::TimePoint FillClock::Now() const { return std::chrono::system_clock::now(); }

void FillClock::Sleep(std::chrono::milliseconds length) const
{
    boost::this_thread::sleep(boost::posix_time::milliseconds(length.count()));
}

void FillClock::Wait(std::condition_variable& wake, std::unique_lock<std::mutex>& lock,
                     std::chrono::milliseconds length) const
{
    // Spurious wakeups return too, so callers must recheck their condition.
    wake.wait_for(lock, length);
}

}  // namespace tavorin
