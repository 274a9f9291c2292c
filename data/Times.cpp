/*
 * Turns clock readings into calendar fields and text; the time-of-day form is built on the general
 * formatter, with the microseconds appended.
 */
#include "data/Times.h"

#include <chrono>
#include <iomanip>
#include <sstream>

namespace tavorin::utils {

std::tm toLocalTime(const time_t& t)
{
    std::tm fields{};
    // localtime_r fills the caller's own buffer, so concurrent calls do not share a static result
    // as they would with localtime.
    if (localtime_r(&t, &fields) == nullptr) {
        return std::tm{};
    }
    return fields;
}

std::tm toUTCTime(const time_t& t)
{
    std::tm fields{};
    if (gmtime_r(&t, &fields) == nullptr) {
        return std::tm{};
    }
    return fields;
}

std::wstring timeToString(time_t t, const std::wstring& format, bool local)
{
    const std::tm fields = local ? toLocalTime(t) : toUTCTime(t);
    std::wostringstream text;
    text << std::put_time(&fields, format.c_str());
    return text.str();
}

namespace detail {

std::wstring timeOfDayWithMicros(std::int64_t nanosecondsSinceEpoch)
{
    // For 5,000,042,000 ns this gives 5 s and 5,000,042 microseconds; the modulo below leaves 42,
    // padded to 000042.
    const std::int64_t seconds = nanosecondsSinceEpoch / 1000000000;
    const std::int64_t micros = nanosecondsSinceEpoch / 1000;
    std::wostringstream text;
    text << timeToString(static_cast<time_t>(seconds), L"%T", true) << L'.' << std::setw(6)
         << std::setfill(L'0') << (micros % 1000000);
    return text.str();
}

}  // namespace detail

std::wstring GetTimeStrMillis()
{
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    return detail::timeOfDayWithMicros(std::chrono::duration_cast<std::chrono::nanoseconds>(now).count());
}

}  // namespace tavorin::utils
