// The preferences dialog's conversions between stored numbers and what
// its controls show, without a window.
#include <gtest/gtest.h>

#include <clocale>

#include "wx/layouts/PreferencesValues.h"
#include "wx/support/NumericLocale.h"

namespace studio::test {
namespace {

TEST(PreferencesValues, TheUpdateSpeedPositionIsTheLargestPowerOfTwoAtOrBelowTheInterval)
{
    // Position p stands for 25 * 2^p. 3199 still gives 6, as position 7 would need 3200, and the
    // largest interval is held at 6 by the slider's maximum.
    const std::pair<std::uint32_t, int> cases[] = {{0, 0},  {24, 0},  {25, 0},  {49, 0},   {50, 1},   {60, 1},
                                                   {99, 1}, {100, 2}, {200, 3}, {1600, 6}, {3199, 6}, {4294967295U, 6}};
    for (const auto& [interval, position] : cases) {
        EXPECT_EQ(UpdateSpeedPosition(interval, 6), position) << interval;
        // Intervals below 25 take position 0, which stands for 25 and so lies above them; hence
        // the lower bound of 25 here.
        EXPECT_LE(UpdateSpeedInterval(position), std::max<std::uint32_t>(interval, 25)) << interval;
    }
    // 25 * 2^27 is 3355443200 and fits into 32 bits, while 25 * 2^28 would not.
    EXPECT_EQ(UpdateSpeedPosition(4294967295U, 40), 27) << "bounded by the shift, not the slider";
}

TEST(PreferencesValues, EveryStoredIntervalReadsBackUnchanged)
{
    NumericLocale plain("C");
    for (std::uint32_t interval = 100; interval <= 20000; ++interval) {
        // An assertion, so that a fault ends the loop at its first interval.
        ASSERT_EQ(ParseFFTInterval(FormatFFTInterval(interval)), interval) << FormatFFTInterval(interval);
    }
    EXPECT_EQ(FormatFFTInterval(500), "0.5");
    EXPECT_EQ(FormatFFTInterval(150), "0.15");
    EXPECT_EQ(FormatFFTInterval(1001), "1.001");
    EXPECT_EQ(FormatFFTInterval(4294967295U), "4294967.295");
}

TEST(PreferencesValues, IntervalTextsOutsideTheSettingAreRefused)
{
    NumericLocale plain("C");
    // 0.0994 is 99.4 milliseconds and rounds to 99, below the least; 0.0995 further down rounds to
    // 100 and is accepted.
    for (const char* text :
         {"", "abc", "0.09", "0.0994", "-1", "-0", "nan", "inf", "-inf", "5000000", "1e300", "0.5s"}) {
        EXPECT_FALSE(ParseFFTInterval(text).has_value()) << text;
    }
    EXPECT_EQ(ParseFFTInterval("0.0995"), 100u);
    EXPECT_EQ(ParseFFTInterval("4294967.295"), 4294967295U);
}

TEST(PreferencesValues, AveragingIsAWholeNumberFromOneToAHundred)
{
    // 1e2 equals 100 but is refused: the text has to be plain digits.
    for (const char* text : {"0", "101", "-3", "2.5", "", "x", "1e2"}) {
        EXPECT_FALSE(ParseFFTAveraging(text).has_value()) << text;
    }
    EXPECT_EQ(ParseFFTAveraging("1"), 1u);
    EXPECT_EQ(ParseFFTAveraging("100"), 100u);
}

}  // namespace
}  // namespace studio::test
