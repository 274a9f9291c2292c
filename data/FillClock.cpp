#include "data/FillClock.h"

#include <boost/thread/thread.hpp>

namespace tavorin {

FillClock::TimePoint FillClock::Now() const { return std::chrono::system_clock::now(); }

void FillClock::Sleep(std::chrono::milliseconds length) const
{
    boost::this_thread::sleep(boost::posix_time::milliseconds(length.count()));
}

}  // namespace tavorin
