// The TEDS date type: a calendar day counted from 1998-01-01, kept as
// seconds since 1970-01-01 00:00 UTC.
#pragma once

#include <cstdint>
#include <string>

class TEDSDate {
public:
    // 1998-01-01 00:00 UTC, the day 0 of the stream's day counts.
    static constexpr std::int64_t kDayZero = 883612800;
    static constexpr std::int64_t kSecondsPerDay = 86400;

    TEDSDate() = default;
    explicit TEDSDate(std::int64_t seconds) : seconds_(seconds) {}

    std::int64_t GetSeconds() const { return seconds_; }
    // The day as "%Y-%m-%d" in the computer's time zone.
    std::string ToString() const;

private:
    std::int64_t seconds_ = kDayZero;
};
