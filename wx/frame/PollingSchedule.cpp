#include "wx/frame/PollingSchedule.h"

#include <algorithm>

namespace polling {

namespace {

bool Due(std::uint32_t tick, std::uint32_t period, std::uint32_t tickMilliseconds)
{
    const std::uint32_t divisor = period / tickMilliseconds;
    // The divisor is at least 1: the period is never taken below the tick.
    return tick % divisor == 0;
}

}  // namespace

DueJobs JobsDueAt(std::uint32_t tick, const Periods& periods)
{
    const std::uint32_t tickMs = std::max<std::uint32_t>(periods.tick, 1);
    const std::uint32_t plot = std::max(tickMs, periods.plot);
    DueJobs due;
    due.plot = Due(tick, plot, tickMs);
    due.fft = Due(tick, std::max(tickMs, periods.fft), tickMs);
    due.paint = Due(tick, std::min(std::max(tickMs, periods.paint), plot), tickMs);
    due.map = Due(tick, std::max(tickMs, periods.map), tickMs);
    return due;
}

bool StartUpDue(std::uint32_t tick, std::uint32_t tickMilliseconds) { return tick * tickMilliseconds > 249U; }

Loss LossSince(const Counters& now, const Counters& base, bool linkLost, double none)
{
    // A counter below its base was reset in the library: count from zero
    // rather than wrap.
    const bool fromZero = base.total == 0 || now.total < base.total || now.lost < base.lost;
    const std::uint64_t lost = fromZero ? now.lost : now.lost - base.lost;
    const std::uint64_t total = fromZero ? now.total : now.total - base.total;
    Loss loss;
    loss.lost = static_cast<double>(lost);
    loss.percentage = linkLost ? 100.0 : none;
    if (total != 0) {
        loss.percentage = 100.0 * static_cast<double>(lost) / static_cast<double>(total);
    }
    return loss;
}

}  // namespace polling
