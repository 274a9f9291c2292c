// The arithmetic of the main window's polling timer: which periodic jobs a
// tick runs, when the start-up call is due, and the loss percentages of the
// link statistics. Plain functions, no toolkit.
#pragma once

#include <cstdint>

namespace polling {

// Periods in milliseconds as the settings give them; the tick is already
// read as at least 1.
struct Periods {
    std::uint32_t tick = 25;
    std::uint32_t plot = 50;
    std::uint32_t fft = 500;
    std::uint32_t paint = 25;
    std::uint32_t map = 200;
};

struct DueJobs {
    bool plot = false;
    bool fft = false;
    bool paint = false;
    bool map = false;
};

// The jobs of tick number `tick` (counted from 1). Every divisor is an
// unsigned integer division by the tick, so a period that is no multiple of
// the tick is rounded down (60 ms at 25 ms: every 2nd tick); painting is
// never rarer than plotting.
DueJobs JobsDueAt(std::uint32_t tick, const Periods& periods);

// True once the ticks so far cover more than 249 ms (in unsigned 32 bits).
bool StartUpDue(std::uint32_t tick, std::uint32_t tickMilliseconds);

// Lost and total counters of one node.
struct Counters {
    std::uint64_t lost = 0;
    std::uint64_t total = 0;
};

struct Loss {
    double lost = 0.0;  // samples lost since the base
    double percentage = 0.0;
};

// The loss between the base and now; a base without samples (the first
// reading) or above the counters (reset since) counts from zero. A lost link gives 100 unless samples were
// counted, and `none` stands when neither applies.
Loss LossSince(const Counters& now, const Counters& base, bool linkLost, double none);

}  // namespace polling
