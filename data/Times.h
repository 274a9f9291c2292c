// Time texts: formatted calendar times and the time-of-day prefix of
// diagnostic lines. All of them may be called from any thread at once.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>

namespace tavorin::utils {

// strftime-style formatting of t in local time or UTC.
std::wstring timeToString(time_t t, const std::wstring& format, bool local);

// Current local time of day as HH:MM:SS.uuuuuu (microseconds).
std::wstring GetTimeStrMillis();

// Calendar fields; a time the C library cannot break down gives all zeros.
std::tm toLocalTime(const time_t& t);
std::tm toUTCTime(const time_t& t);

namespace detail {
// GetTimeStrMillis for a given clock reading, in nanoseconds since 1970.
std::wstring timeOfDayWithMicros(std::int64_t nanosecondsSinceEpoch);
}  // namespace detail

}  // namespace tavorin::utils
