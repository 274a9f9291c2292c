/*
 * Turns the system clock into seconds and local text, and holds the replaceable clock that
 * GetGuiClock hands out. The installed pointer is loaded and exchanged atomically.
 */
#include "wx/app/GuiClock.h"

#include <atomic>
#include <chrono>

#include "data/Times.h"

std::int64_t GuiClock::Nanoseconds() const
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

std::int64_t GuiClock::Seconds() const
{
    const std::int64_t nanoseconds = Nanoseconds();
    const std::int64_t seconds = nanoseconds / 1000000000;
    // Integer division rounds towards zero, so an inexact negative reading goes one lower:
    // -1500000000 ns divides to -1 and becomes -2, while -1000000000 stays -1.
    return nanoseconds < 0 && seconds * 1000000000 != nanoseconds ? seconds - 1 : seconds;
}

wxString GuiClock::LocalTimeText(const wxString& format) const
{
    return tavorin::utils::timeToString(static_cast<time_t>(Seconds()), format.ToStdWstring(), true);
}

namespace {

std::shared_ptr<GuiClock>& InstalledClock()
{
    static std::shared_ptr<GuiClock> installed = std::make_shared<GuiClock>();
    return installed;
}

}  // namespace

const GuiClock& GetGuiClock() { return *std::atomic_load(&InstalledClock()); }

std::shared_ptr<GuiClock> SetGuiClock(std::shared_ptr<GuiClock> clock)
{
    if (!clock) {
        clock = std::make_shared<GuiClock>();
    }
    return std::atomic_exchange(&InstalledClock(), std::move(clock));
}
