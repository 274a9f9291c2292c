// The axes' tick rules without a display: a font of 6 x 10 pixels per
// character and D = C = k = 1.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "teds/LocalZone.h"
#include "wx/controls/PlotTicks.h"

namespace {

using plot::AxisGeometry;
using plot::AxisLocks;
using plot::AxisTicks;
using plot::PlotView;

constexpr int kCharWidth = 6;
constexpr int kCharHeight = 10;

plot::TextSize FixedFont(const std::string& text)
{
    int characters = 0;
    for (const unsigned char byte : text) {
        // Count UTF-8 lead bytes only.
        characters += (byte & 0xC0) != 0x80 ? 1 : 0;
    }
    return {characters * kCharWidth, kCharHeight};
}

AxisGeometry GeometryFor(const PlotView& view) { return plot::GeometryOf(view, 1, 1, 1, 1, FixedFont); }

// A view of width x height window pixels showing xMin.. on X at scaleX and
// yMin.. on Y at scaleY, with the given bottom and left margins.
PlotView ViewOf(int width, int height, double xMin, double scaleX, double yMin, double scaleY, int marginBottom = 0,
                int marginLeft = 0)
{
    PlotView view;
    view.width = width;
    view.height = height;
    view.marginBottom = marginBottom;
    view.marginLeft = marginLeft;
    view.scaleX = scaleX;
    view.posX = xMin - view.UsedMarginLeft() / scaleX;
    view.scaleY = scaleY;
    view.posY = yMin + (height - view.UsedMarginBottom()) / scaleY;
    return view;
}

std::vector<std::string> LabelTexts(const AxisTicks& ticks)
{
    std::vector<std::string> texts;
    for (const plot::AxisText& label : ticks.labels) {
        texts.push_back(label.text);
    }
    return texts;
}

TEST(PlotTicks, LabelsCutByTheAreaEdgeAreLeftOut)
{
    // Area: columns 10..99, rows 0..49.
    struct Case {
        plot::AxisText label;
        bool kept;
    };
    const Case cases[] = {
        {{"0:05", 10, 20, 24, 10}, true},   // touches the left edge
        {{"0:06", 76, 40, 24, 10}, true},   // ends on the last column and row
        {{"0:00", 4, 20, 24, 10}, false},   // cut on the left
        {{"0:06", 80, 20, 24, 10}, false},  // cut on the right
        {{"-5", 40, 45, 12, 10}, false},    // cut by the bottom
        {{"9", 40, -1, 6, 10}, false},      // cut at the top
    };
    for (const Case& row : cases) {
        const std::vector<plot::AxisText> kept = plot::LabelsInside({row.label}, 10, 0, 100, 50);
        EXPECT_EQ(kept.size(), row.kept ? 1u : 0u) << row.label.text << " at " << row.label.x << "," << row.label.y;
    }
    // Order and texts of the kept ones stay.
    const std::vector<plot::AxisText> two =
        plot::LabelsInside({{"a", 20, 0, 6, 10}, {"b", 0, 0, 6, 10}, {"c", 30, 0, 6, 10}}, 10, 0, 100, 50);
    ASSERT_EQ(two.size(), 2u);
    EXPECT_EQ(two[0].text, "a");
    EXPECT_EQ(two[1].text, "c");
}

TEST(PlotTicks, LabelTextsOfEveryMode)
{
    tavorin::test::LocalZone zone("UTC0");
    struct Case {
        mpPlotMode mode;
        double value;
        int decimals;
        const char* text;
    };
    const Case cases[] = {
        {PLOT_MODE_MINUTES, 0, 0, "0:00"},
        {PLOT_MODE_MINUTES, 65, 0, "1:05"},
        {PLOT_MODE_MINUTES, 65.5, 1, "1:5.5"},
        {PLOT_MODE_MINUTES, -7.5, 1, "-0:7.5"},
        {PLOT_MODE_ELAPSED, 3725, 0, "01:02:05"},
        {PLOT_MODE_ELAPSED, -3725, 0, "-1:02:05"},
        {PLOT_MODE_CLOCK, 1700000000, 0, "22:13:20"},
        {PLOT_MODE_PLAIN, 12.34, 1, "12.3"},
        {PLOT_MODE_DECIBEL, 3, 1, "3.0dB"},
        {PLOT_MODE_SECONDS, 2.25, 2, "2.25"},
        // Far beyond any clock: printed, not undefined.
        {PLOT_MODE_ELAPSED, 1e300, 0, "2500000000000:00:00"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(plot::PrintLabel(c.mode, c.value, c.decimals), c.text) << c.mode << " " << c.value;
    }
    EXPECT_EQ(plot::PrintYLabel(PLOT_MODE_DECIBEL, -3, 0), "-3dB");
    EXPECT_EQ(plot::PrintYLabel(PLOT_MODE_MINUTES, 2.5, 1), "2.5");
}

TEST(PlotTicks, YStepAndDecimals)
{
    struct Case {
        const char* name;
        int height;
        double range;
        bool integerTicks;
        double step;
        int decimals;
    };
    const Case cases[] = {
        {"range 37", 370, 37, false, 4, 0},
        {"range 0.37", 370, 0.37, false, 0.04, 2},
        {"range 5", 370, 5, false, 0.5, 1},
        {"integer ticks, range 3", 300, 3, true, 1, 0},
        {"range 37 in a 20 px plot area", 20, 37, false, 16, 0},
    };
    for (const Case& c : cases) {
        const PlotView view = ViewOf(400, c.height, 0, 1, 0, c.height / c.range);
        const AxisTicks ticks = plot::YTicks(view, PLOT_MODE_PLAIN, GeometryFor(view), AxisLocks{}, "", c.integerTicks);
        EXPECT_NEAR(ticks.step, c.step, 1e-12) << c.name;
        EXPECT_EQ(ticks.decimals, c.decimals) << c.name;
    }
    // An empty range: a plot area of no height.
    const PlotView flat = ViewOf(400, 0, 0, 1, 1, 100);
    const AxisTicks ticks = plot::YTicks(flat, PLOT_MODE_PLAIN, GeometryFor(flat), AxisLocks{}, "", false);
    EXPECT_NEAR(ticks.step, 0.1, 1e-12);
    EXPECT_EQ(ticks.decimals, 1);
}

TEST(PlotTicks, IntegerYTicksCoverTheViewFromBelowToAbove)
{
    const PlotView view = ViewOf(400, 200, 0, 1, 0.3, 200 / 9.4);
    const AxisTicks ticks = plot::YTicks(view, PLOT_MODE_PLAIN, GeometryFor(view), AxisLocks{}, "", true);
    ASSERT_EQ(ticks.ticks.size(), 11u);
    EXPECT_EQ(ticks.ticks.front().value, 0);
    EXPECT_EQ(ticks.ticks.back().value, 10);
    EXPECT_EQ(ticks.decimals, 0);
    EXPECT_EQ(LabelTexts(ticks).front(), "0");
}

TEST(PlotTicks, YLabelsStandOnEveryThirdTickAtTwoPixelsPerUnit)
{
    // 74 pixels show a range of 37: step 4, 8 pixels per step, labels 24 apart.
    const PlotView view = ViewOf(400, 74, 0, 1, 0, 2, 0, 60);
    const AxisGeometry geometry = GeometryFor(view);
    const AxisTicks ticks = plot::YTicks(view, PLOT_MODE_PLAIN, geometry, AxisLocks{}, "", false);
    EXPECT_EQ(ticks.step, 4);
    EXPECT_EQ(ticks.labelEvery, 3);
    ASSERT_GE(ticks.ticks.size(), 7u);
    for (std::size_t index = 0; index < ticks.ticks.size(); ++index) {
        EXPECT_EQ(ticks.ticks[index].labelled, index % 3 == 0) << index;
    }
    EXPECT_EQ(LabelTexts(ticks), (std::vector<std::string>{"0", "12", "24", "36"}));
    // Right-aligned 7 pixels left of the axis column L - pen width - 1,
    // centred on the tick's row.
    const plot::AxisText& label = ticks.labels[1];
    EXPECT_EQ(label.x + label.width, 60 - 2 - 7);
    EXPECT_EQ(label.y, ticks.ticks[3].position - kCharHeight / 2);
    EXPECT_EQ(ticks.ticks[3].position, 74 - 24);
}

TEST(PlotTicks, XBasicStepFollowsTheRangeAndDoublesWhenCrowded)
{
    struct Case {
        mpPlotMode mode;
        double scaleX;
        double step;
        int decimals;
    };
    // Views 0 to 37 wide: 37 units at the scale.
    const Case cases[] = {
        {PLOT_MODE_PLAIN, 10, 4, 0},
        {PLOT_MODE_DECIBEL, 10, 4, 0},
        {PLOT_MODE_PLAIN, 2, 8, 0},
        {PLOT_MODE_ELAPSED, 10, 2, 0},
        {PLOT_MODE_MINUTES, 100, 1, 0},
    };
    for (const Case& c : cases) {
        const PlotView view = ViewOf(static_cast<int>(37 * c.scaleX), 300, 0, c.scaleX, 0, 1);
        const AxisTicks ticks = plot::XTicks(view, c.mode, GeometryFor(view), AxisLocks{}, "");
        EXPECT_EQ(ticks.step, c.step) << c.mode << " at " << c.scaleX;
        EXPECT_EQ(ticks.decimals, c.decimals) << c.mode << " at " << c.scaleX;
        EXPECT_FALSE(ticks.fine);
    }
}

TEST(PlotTicks, XLabelsOfPlainModesStayInsideThePlotArea)
{
    // 0 to 37 at 10 pixels per unit: L = 0, Rt = 365, every tick labelled.
    const PlotView view = ViewOf(370, 300, 0, 10, 0, 1);
    const AxisGeometry geometry = GeometryFor(view);
    ASSERT_EQ(geometry.right, 365);
    const AxisTicks ticks = plot::XTicks(view, PLOT_MODE_PLAIN, geometry, AxisLocks{}, "");
    ASSERT_EQ(ticks.labelEvery, 1);
    const std::vector<std::string> texts = LabelTexts(ticks);
    ASSERT_EQ(texts.back(), "40");
    const plot::AxisText& first = ticks.labels.front();
    const plot::AxisText& reachingOver = ticks.labels[ticks.labels.size() - 2];
    const plot::AxisText& beyond = ticks.labels.back();
    EXPECT_EQ(first.text, "0");
    EXPECT_EQ(first.x, 0);
    EXPECT_EQ(reachingOver.text, "36");
    EXPECT_EQ(reachingOver.x + reachingOver.width, 365);
    // Moving "40" to end at Rt would run into "36" (centred at 360, 12 wide):
    // it starts one pixel after that label instead.
    EXPECT_EQ(beyond.x, 360 + 6 + 1);
    EXPECT_EQ(first.y, geometry.bottom + 8);
    // Marks only inside the plot area.
    EXPECT_FALSE(ticks.ticks.back().marked);
    EXPECT_TRUE(ticks.ticks[ticks.ticks.size() - 2].marked);
}

TEST(PlotTicks, XLockedEndsReplaceTheFirstAndLastTick)
{
    const PlotView view = ViewOf(370, 300, 0, 10, 0, 1);
    AxisLocks locks;
    EXPECT_EQ(plot::XTicks(view, PLOT_MODE_PLAIN, GeometryFor(view), locks, "").ticks.back().value, 40);
    locks.xMax = true;
    locks.xMaxValue = 100;
    EXPECT_EQ(plot::XTicks(view, PLOT_MODE_PLAIN, GeometryFor(view), locks, "").ticks.back().value, 104);
    locks.xMin = true;
    locks.xMinValue = -9;
    EXPECT_EQ(plot::XTicks(view, PLOT_MODE_PLAIN, GeometryFor(view), locks, "").ticks.front().value, -12);
}

TEST(PlotTicks, XLabelsOfTimeModesWhollyOutsideAreDropped)
{
    // 5 to 42 at 10 pixels per unit: step 2 after doubling; labels of
    // "00:00:05" width 48 and a gap of 36 fall on every fifth tick from 0.
    const PlotView view = ViewOf(370, 300, 5, 10, 0, 1);
    const AxisTicks ticks = plot::XTicks(view, PLOT_MODE_ELAPSED, GeometryFor(view), AxisLocks{}, "");
    EXPECT_EQ(ticks.step, 2);
    EXPECT_EQ(ticks.labelEvery, 5);
    EXPECT_EQ(ticks.ticks.front().value, 0);
    // "00:00:00" at column -50 lies wholly left of L; "00:00:40" at 350
    // reaches over Rt and is still drawn, centred.
    EXPECT_EQ(LabelTexts(ticks), (std::vector<std::string>{"00:00:10", "00:00:20", "00:00:30", "00:00:40"}));
    EXPECT_EQ(ticks.labels.back().x, 350 - 24);
}

TEST(PlotTicks, XFineLayoutOfZoomedTimeAxes)
{
    struct Case {
        mpPlotMode mode;
        double seconds;
        int decimals;
        const char* rightLabel;
    };
    // 305 pixels: L = 0, Rt = 300, ticks 30 pixels apart.
    const Case cases[] = {
        {PLOT_MODE_SECONDS, 2, 1, "11.9"},
        {PLOT_MODE_MINUTES, 2, 1, "0:11.9"},
        {PLOT_MODE_SECONDS, 0.5, 2, "10.49"},
    };
    for (const Case& c : cases) {
        const PlotView view = ViewOf(305, 300, 10, 305 / c.seconds, 0, 1);
        const AxisTicks ticks = plot::XTicks(view, c.mode, GeometryFor(view), AxisLocks{}, "");
        ASSERT_TRUE(ticks.fine) << c.seconds;
        EXPECT_EQ(ticks.decimals, c.decimals) << c.seconds;
        ASSERT_EQ(ticks.ticks.size(), 11u);
        for (std::size_t index = 0; index < ticks.ticks.size(); ++index) {
            EXPECT_EQ(ticks.ticks[index].position, 300 - 30 * static_cast<int>(index));
        }
        ASSERT_FALSE(ticks.labels.empty());
        const plot::AxisText& right = ticks.labels.front();
        EXPECT_EQ(right.text, c.rightLabel);
        EXPECT_EQ(right.x + right.width, 301);
    }
    // Below 150 pixels per unit the basic layout holds.
    const PlotView wide = ViewOf(305, 300, 10, 149, 0, 1);
    EXPECT_FALSE(plot::XTicks(wide, PLOT_MODE_SECONDS, GeometryFor(wide), AxisLocks{}, "").fine);
}

TEST(PlotTicks, DecibelAxisShowsItsEndFrequenciesOnTheTitleRow)
{
    const PlotView view = ViewOf(305, 200, 0, 305.0 / 30, 0, 1, 40);
    const AxisGeometry geometry = GeometryFor(view);
    const AxisTicks ticks = plot::XTicks(view, PLOT_MODE_DECIBEL, geometry, AxisLocks{}, "Frequency");
    ASSERT_TRUE(ticks.titleShown);
    EXPECT_EQ(ticks.title.y, 200 - kCharHeight - 5);
    ASSERT_EQ(ticks.endLabels.size(), 2u);
    EXPECT_EQ(ticks.endLabels[0].text, "1 Hz");
    EXPECT_EQ(ticks.endLabels[0].x, geometry.left);
    EXPECT_EQ(ticks.endLabels[1].text, "1000 Hz");
    EXPECT_EQ(ticks.endLabels[1].x + ticks.endLabels[1].width, geometry.right);
    EXPECT_EQ(ticks.endLabels[1].y, ticks.title.y);
}

TEST(PlotTicks, NoPlotAreaLeavesTheTitleOnly)
{
    // 5 pixels wide: Rt = 5 - 5 = L.
    const PlotView view = ViewOf(5, 200, 0, 1, 0, 1, 40);
    const AxisGeometry geometry = GeometryFor(view);
    ASSERT_EQ(geometry.right, geometry.left);
    const AxisTicks ticks = plot::XTicks(view, PLOT_MODE_DECIBEL, geometry, AxisLocks{}, "t");
    EXPECT_TRUE(ticks.ticks.empty());
    EXPECT_TRUE(ticks.labels.empty());
    EXPECT_TRUE(ticks.endLabels.empty());
    EXPECT_TRUE(ticks.titleShown);
    // No room below the plot area: no title either.
    const PlotView noMargin = ViewOf(300, 200, 0, 1, 0, 1);
    EXPECT_FALSE(plot::XTicks(noMargin, PLOT_MODE_PLAIN, GeometryFor(noMargin), AxisLocks{}, "t").titleShown);
}

}  // namespace
