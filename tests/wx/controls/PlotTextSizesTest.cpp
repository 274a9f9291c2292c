// The axis texts' measured sizes: the texts in view stay, the ones a
// scrolling time axis left behind go, so the table does not grow with time.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

#include "wx/controls/PlotTextSizes.h"

namespace {

TEST(PlotTextSizes, ATextNotAskedForAWhileIsDroppedAndTheOthersStay)
{
    PlotTextSizes sizes;
    ASSERT_FALSE(sizes.Find("0:16"));
    sizes.Add("0:16", {30, 12});
    sizes.Add("0:18", {31, 12});
    for (std::uint64_t lookup = 2; lookup < PlotTextSizes::kIdleLookups; ++lookup) {
        ASSERT_TRUE(sizes.Find("0:18"));
    }
    const std::optional<plot::TextSize> kept = sizes.Find("0:16");
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->width, 30);
    for (std::uint64_t lookup = 0; lookup < PlotTextSizes::kIdleLookups; ++lookup) {
        ASSERT_TRUE(sizes.Find("0:18"));
    }
    EXPECT_EQ(sizes.Size(), 1U);
    EXPECT_FALSE(sizes.Find("0:16"));
}

// Ten labels in view, the time axis one label further on every render: the
// table keeps no more than the labels of the last two sweeps.
TEST(PlotTextSizes, AScrollingAxisKeepsABoundedTable)
{
    PlotTextSizes sizes;
    std::size_t most = 0;
    for (int render = 0; render < 20000; ++render) {
        for (int label = render; label < render + 10; ++label) {
            const std::string text = std::to_string(label);
            if (!sizes.Find(text)) {
                sizes.Add(text, {8 * static_cast<int>(text.size()), 12});
            }
        }
        most = std::max(most, sizes.Size());
    }
    EXPECT_LE(most, 2 * PlotTextSizes::kIdleLookups / 10 + 10);
    EXPECT_GE(sizes.Size(), 10U) << "the labels in view stay";
}

}  // namespace
