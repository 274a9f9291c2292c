/*
 * Checks how times become calendar fields and text, in UTC and in local time. Tests with a fixed
 * expected result first set a zone through TimeZone, which changes the TZ variable of the whole
 * process and restores it at the end of the test. The last test reads the real clock, so it can
 * compare only the shape of the text.
 */
#include "data/Times.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "support/TextShape.h"

namespace tavorin::utils {
namespace {

// Runs a test body under a fixed time zone.
class TimeZone {
public:
    explicit TimeZone(const char* zone)
    {
        if (const char* previous = std::getenv("TZ")) {
            // Copied, because setenv may invalidate the string that getenv returned.
            saved_ = previous;
            hadZone_ = true;
        }
        setenv("TZ", zone, 1);
        tzset();
    }
    // A variable that was not set before is removed again, since an empty TZ is not the same as
    // none.
    ~TimeZone()
    {
        if (hadZone_) {
            setenv("TZ", saved_.c_str(), 1);
        } else {
            unsetenv("TZ");
        }
        tzset();
    }

private:
    std::string saved_;
    bool hadZone_ = false;
};

TEST(TimeToString, FormatsLocalAndUtc)
{
    TimeZone zone("UTC-2");  // two hours east of UTC
    const time_t t = 1700000000;  // 2023-11-14 22:13:20 UTC
    EXPECT_EQ(timeToString(t, L"%Y-%m-%d %H:%M:%S", false), L"2023-11-14 22:13:20");
    EXPECT_EQ(timeToString(t, L"%Y-%m-%d %H:%M:%S", true), L"2023-11-15 00:13:20");
    EXPECT_EQ(timeToString(t, L"at %T!", false), L"at 22:13:20!");
}

TEST(CalendarFields, BreakDownTimes)
{
    TimeZone zone("UTC");
    const std::tm utc = toUTCTime(0);
    EXPECT_EQ(utc.tm_year, 70);
    EXPECT_EQ(utc.tm_mday, 1);
    EXPECT_EQ(toLocalTime(86400).tm_mday, 2);
}

TEST(TimeOfDay, CarriesSixDigitsOfMicroseconds)
{
    TimeZone zone("UTC");
    const std::int64_t halfMillisecondPastSecond = 1700000000LL * 1000000000LL + 500000;
    EXPECT_EQ(detail::timeOfDayWithMicros(halfMillisecondPastSecond), L"22:13:20.000500");
    // The digits are cut and not rounded: 999999999 nanoseconds give .999999 and do not carry into
    // the next second.
    EXPECT_EQ(detail::timeOfDayWithMicros(1700000000LL * 1000000000LL + 999999999), L"22:13:20.999999");
}

TEST(TimeOfDay, NowHasTheLogPrefixShape)
{
    const std::wstring now = GetTimeStrMillis();
    EXPECT_TRUE(test::HasShape(std::string(now.begin(), now.end()), "99:99:99.999999"));
}

}  // namespace
}  // namespace tavorin::utils
