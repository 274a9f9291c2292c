// The waits of a loss-filling job's threads, timed by the job's clock.
#pragma once

#include <chrono>

#include <boost/thread/exceptions.hpp>

#include "data/FillClock.h"

namespace tavorin::fill {

inline bool longerThan(const FillClock& clock, FillClock::TimePoint since, std::chrono::milliseconds length)
{
    return clock.Now() - since > length;
}

// An interruption ends the sleep only: the caller goes on with its checks.
inline void nap(const FillClock& clock, std::chrono::milliseconds length)
{
    try {
        clock.Sleep(length);
    } catch (const boost::thread_interrupted&) {
    }
}

}  // namespace tavorin::fill
