/*
 * Checks a window of doubles with a fixed capacity that overwrites its oldest value once full, and
 * the rounding of a rate times a duration into an unsigned 32-bit count. Each window test adds
 * more values than fit before it reads the statistics, so a sum that still holds a dropped value
 * shows. The exact comparisons hold because the values are small whole numbers.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "calc/pdr/SampleWindow.h"

namespace tavorin {
namespace {

struct CountCase {
    double rate;
    double seconds;
    std::uint32_t count;
};

class RoundedCounts : public testing::TestWithParam<CountCase> {};

TEST_P(RoundedCounts, RoundHalvesAwayFromZeroAndStayInRange)
{
    EXPECT_EQ(RoundedCount(GetParam().rate, GetParam().seconds), GetParam().count);
}

// 100 × 0.025 is 2.5 and gives 3, 4 × 0.1 is 0.4 and gives 0. A negative or NaN product gives 0,
// and one too large stops at the type's maximum.
INSTANTIATE_TEST_SUITE_P(
    Products, RoundedCounts,
    testing::Values(CountCase{200, 0.025, 5}, CountCase{100, 0.025, 3}, CountCase{4, 0.1, 0}, CountCase{200, 60, 12000},
                    CountCase{200, -1, 0}, CountCase{200, std::numeric_limits<double>::quiet_NaN(), 0},
                    CountCase{200, 1e300, std::numeric_limits<std::uint32_t>::max()}));

TEST(SampleWindowTest, OverwritesTheOldestAndSumsTheNewest)
{
    SampleWindow window(3);
    EXPECT_TRUE(std::isnan(window.Mean()));
    // 3, 4 and 5 remain: their sum is 12, their squares give 9 + 16 + 25 = 50.
    for (double value : {1.0, 2.0, 3.0, 4.0, 5.0}) {
        window.Add(value);
    }
    EXPECT_TRUE(window.Full());
    EXPECT_EQ(window.Sum(), 12.0);
    EXPECT_EQ(window.SumOfSquares(), 50.0);
    EXPECT_EQ(window.Mean(), 4.0);
    window.Clear();
    EXPECT_EQ(window.Size(), 0U);
    EXPECT_EQ(window.Capacity(), 3U);
}

TEST(SampleWindowTest, ACapacityOfZeroHoldsTheNewestValue)
{
    SampleWindow window(0);
    window.Add(7.0);
    window.Add(9.0);
    EXPECT_EQ(window.Capacity(), 1U);
    EXPECT_EQ(window.Mean(), 9.0);
}

TEST(SampleWindowTest, CuttingKeepsTheOldestValues)
{
    SampleWindow window(4);
    for (double value : {1.0, 2.0, 3.0, 4.0, 5.0, 6.0}) {
        window.Add(value);
    }
    window.KeepOldest(2);  // 3 and 4 of 3, 4, 5, 6
    EXPECT_EQ(window.Capacity(), 2U);
    EXPECT_TRUE(window.Full());
    EXPECT_EQ(window.Sum(), 7.0);
    window.Add(10.0);  // replaces 3
    EXPECT_EQ(window.Sum(), 14.0);
}

}  // namespace
}  // namespace tavorin
