// The plot window's view arithmetic, without a display.
#include <gtest/gtest.h>

#include "wx/controls/PlotView.h"

namespace {

using plot::PlotView;

// Absolute, in data units: far below the smallest difference the expectations must tell apart
// (0.01, in the one-point X fit), yet well above double rounding at the values used here, which
// stay within a few hundred.
constexpr double kViewTolerance = 1e-9;

// Margins come in the order top, right, bottom, left, and default to 0, so a test without margins
// has a plot area as large as its window.
PlotView ViewOf(int width, int height, int top = 0, int right = 0, int bottom = 0, int left = 0)
{
    PlotView view;
    view.width = width;
    view.height = height;
    view.marginTop = top;
    view.marginRight = right;
    view.marginBottom = bottom;
    view.marginLeft = left;
    return view;
}

// One axis with its two margins, in pixels. The test gives the other axis a fixed size and no
// margins, so only this pair decides the result.
struct MarginCase {
    const char* what;
    bool xAxis;
    int size;
    int first;   // left or top
    int second;  // right or bottom
    bool usable;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// MarginCase; without it a failing case would be printed as raw bytes.
void PrintTo(const MarginCase& c, std::ostream* out) { *out << c.what; }

class PlotViewMargins : public testing::TestWithParam<MarginCase> {};

TEST_P(PlotViewMargins, CountOnlyWhileTheyLeaveRoom)
{
    const MarginCase& c = GetParam();
    const PlotView view =
        c.xAxis ? ViewOf(c.size, 200, 0, c.second, 0, c.first) : ViewOf(300, c.size, c.first, 0, c.second, 0);
    const int usedFirst = c.xAxis ? view.UsedMarginLeft() : view.UsedMarginTop();
    const int usedSecond = c.xAxis ? view.UsedMarginRight() : view.UsedMarginBottom();
    EXPECT_EQ(c.xAxis ? view.XMarginsUsable() : view.YMarginsUsable(), c.usable);
    // The margins count as a pair: when they take too much room both read 0, even if one alone
    // would fit.
    EXPECT_EQ(usedFirst, c.usable ? c.first : 0);
    EXPECT_EQ(usedSecond, c.usable ? c.second : 0);

    // The fits follow: a range fills exactly the plot area.
    PlotView fitted = view;
    if (c.xAxis) {
        fitted.FitX(0, 10);
        EXPECT_NEAR(fitted.XAtColumn(usedFirst), 0, kViewTolerance);
        EXPECT_NEAR(fitted.XAtColumn(c.size - usedSecond), 10, kViewTolerance);
        EXPECT_NEAR(fitted.viewX.min, 0, kViewTolerance);
        EXPECT_NEAR(fitted.viewX.max, 10, kViewTolerance);
    } else {
        fitted.FitY(0, 10);
        EXPECT_NEAR(fitted.YAtRow(usedFirst), 10, kViewTolerance);
        EXPECT_NEAR(fitted.YAtRow(c.size - usedSecond), 0, kViewTolerance);
        EXPECT_NEAR(fitted.viewY.min, 0, kViewTolerance);
        EXPECT_NEAR(fitted.viewY.max, 10, kViewTolerance);
    }
}

// The ratio is both margins over what they leave. X: 100 / 200 = 0.5 still counts, 100 / 190 =
// 0.53 does not. Y: 88 / 112 = 0.79 counts, 90 / 110 = 0.82 does not.
INSTANTIATE_TEST_SUITE_P(Table, PlotViewMargins,
                         testing::Values(MarginCase{"x 300, half the area", true, 300, 60, 40, true},
                                         MarginCase{"x 290, over half", true, 290, 60, 40, false},
                                         MarginCase{"y 200, within 0.8", false, 200, 40, 48, true},
                                         MarginCase{"y 200, 0.818", false, 200, 40, 50, false}));

// A single point has no extent to scale by, so each fit substitutes a minimum: X grows upwards
// only, to 3 + 0.01, while Y takes 0.05 on either side.
TEST(PlotView, FitOfOnePointShowsTheSmallestRanges)
{
    PlotView view = ViewOf(400, 300, 10, 20, 30, 40);
    view.FitX(3, 3);
    view.FitY(3, 3);
    EXPECT_NEAR(view.ShownX().min, 3, kViewTolerance);
    EXPECT_NEAR(view.ShownX().max, 3.01, kViewTolerance);
    EXPECT_NEAR(view.ShownY().min, 2.95, kViewTolerance);
    EXPECT_NEAR(view.ShownY().max, 3.05, kViewTolerance);
}

TEST(PlotView, LockedEndsHoldAndTheOtherEndStaysOnItsSide)
{
    PlotView view = ViewOf(400, 300);
    view.locks.xMin = true;
    view.locks.xMinValue = 5;
    // The data end, 3, lies below the locked minimum of 5, so it is moved to 1 % of the lock value
    // beyond it: 5 + 0.05. With the maximum locked at 10 the same rule gives 10 - 0.1 = 9.9.
    view.FitX(0, 3);
    EXPECT_NEAR(view.ShownX().min, 5, kViewTolerance);
    EXPECT_NEAR(view.ShownX().max, 5.05, kViewTolerance);

    view.locks.xMin = false;
    view.locks.xMax = true;
    view.locks.xMaxValue = 10;
    view.FitX(20, 30);
    EXPECT_NEAR(view.ShownX().min, 9.9, kViewTolerance);
    EXPECT_NEAR(view.ShownX().max, 10, kViewTolerance);

    view.locks.xMin = true;
    view.locks.xMinValue = -1;
    // With both ends locked the data range plays no part.
    view.FitX(20, 30);
    EXPECT_NEAR(view.ShownX().min, -1, kViewTolerance);
    EXPECT_NEAR(view.ShownX().max, 10, kViewTolerance);
}

TEST(PlotView, SmallYRangesWidenAboutTheirCentreOnlyWithAutoScaleAndNoLock)
{
    PlotView view = ViewOf(400, 300);
    // The range of 0.04 is under the smallest of 0.1, so it becomes the centre 1.02 plus and minus
    // 0.05.
    EXPECT_TRUE(view.FitY(1, 1.04));
    EXPECT_NEAR(view.ShownY().min, 0.97, kViewTolerance);
    EXPECT_NEAR(view.ShownY().max, 1.07, kViewTolerance);

    view.autoScaleY = false;
    view.FitY(1, 1.04);
    EXPECT_NEAR(view.ShownY().min, 1, kViewTolerance);
    EXPECT_NEAR(view.ShownY().max, 1.04, kViewTolerance);
    // A range of exactly 0 still widens, upwards from its top.
    view.FitY(2, 2);
    EXPECT_NEAR(view.ShownY().min, 1.95, kViewTolerance);
    EXPECT_NEAR(view.ShownY().max, 2.05, kViewTolerance);

    view.autoScaleY = true;
    view.locks.yMax = true;
    view.locks.yMaxValue = 1.04;
    // The lock cuts 1 to 5 down to 1 to 1.04. That is as small as the first range, but widening it
    // would move the locked end.
    view.FitY(1, 5);
    EXPECT_NEAR(view.ShownY().min, 1, kViewTolerance);
    EXPECT_NEAR(view.ShownY().max, 1.04, kViewTolerance);
}

TEST(PlotView, StoredYRangeFollowsOnlyWhileAutoScaling)
{
    PlotView view = ViewOf(400, 300);
    view.FitY(0, 10);
    EXPECT_NEAR(view.viewY.max, 10, kViewTolerance);
    view.autoScaleY = false;
    // The result tells whether the view changed: the new range does so although the stored one
    // stays at 10, and repeating it does not.
    EXPECT_TRUE(view.FitY(0, 20));
    EXPECT_NEAR(view.viewY.max, 10, kViewTolerance);
    EXPECT_FALSE(view.FitY(0, 20));
}

TEST(PlotView, ZoomWidthKeepsTheRightEndOfThePlotArea)
{
    PlotView view = ViewOf(400, 300, 0, 30, 0, 50);
    view.FitX(0, 100);
    const double rightBefore = view.XAtColumn(view.PlotAreaRight());
    // Cleared so that the check below sees SetZoomX set it, not a value left from before.
    view.fitted = false;
    view.SetZoomX(20);
    EXPECT_NEAR(view.XAtColumn(view.PlotAreaRight()), rightBefore, kViewTolerance);
    // The plot area is 400 - 50 - 30 = 320 pixels, giving 16 per unit. The scale is then kept 1 %
    // smaller, 15.84, so slightly more than the 20 units asked for is shown.
    const double pixelsPerUnit = 320.0 / 20;
    EXPECT_NEAR(view.scaleX, pixelsPerUnit - pixelsPerUnit / 100, kViewTolerance);
    EXPECT_TRUE(view.fitted);
    EXPECT_NEAR(view.viewX.max, rightBefore, kViewTolerance);
}

TEST(PlotView, PositionPutsTheValueAtTheWindowsRightEdge)
{
    PlotView view = ViewOf(400, 300, 0, 30, 0, 50);
    view.FitX(0, 100);
    EXPECT_TRUE(view.SetPosX(250));
    // Column 400 is the window's edge, not the plot area's right end at 370; the right margin is
    // not subtracted here.
    EXPECT_NEAR(view.XAtColumn(400), 250, kViewTolerance);
    EXPECT_FALSE(view.SetPosX(250));
}

TEST(PlotView, PanRunsFromTheFirstToTheLastDataX)
{
    PlotView view = ViewOf(400, 300, 0, 30, 0, 50);
    view.FitX(0, 10);
    view.SetPanX(0, -100, 100);
    EXPECT_NEAR(view.XAtColumn(50), -100, kViewTolerance);
    view.SetPanX(1, -100, 100);
    EXPECT_NEAR(view.XAtColumn(370), 100, kViewTolerance);
    // Halfway between the first position (-100 at the left end) and the
    // last (90, so that 100 is at the right end).
    view.SetPanX(0.5, -100, 100);
    EXPECT_NEAR(view.XAtColumn(50), -5, kViewTolerance);
}

TEST(PlotView, ZoomKeepsTheDataUnderThePoint)
{
    PlotView view = ViewOf(400, 300, 10, 20, 30, 40);
    view.FitX(0, 10);
    view.FitY(0, 10);
    const plot::PixelPoint centre = view.PlotAreaCentre();
    EXPECT_EQ(centre.x, 40 + 340 / 2);
    EXPECT_EQ(centre.y, 10 + 260 / 2);
    const double x = view.XAtColumn(centre.x);
    const double y = view.YAtRow(centre.y);
    view.Zoom(centre, true);
    EXPECT_NEAR(view.XAtColumn(centre.x), x, kViewTolerance);
    EXPECT_NEAR(view.YAtRow(centre.y), y, kViewTolerance);
    EXPECT_NEAR(view.viewX.max - view.viewX.min, 10 / 1.5, kViewTolerance);
    EXPECT_NEAR(view.viewY.max - view.viewY.min, 10 / 1.5, kViewTolerance);

    const plot::PixelPoint corner{100, 50};
    const double cornerX = view.XAtColumn(corner.x);
    const double cornerY = view.YAtRow(corner.y);
    // One step in and two steps out, each by 1.5, leave 10 / 1.5 * 1.5 * 1.5 = 15 units.
    view.Zoom(corner, false);
    view.Zoom(corner, false);
    EXPECT_NEAR(view.XAtColumn(corner.x), cornerX, kViewTolerance);
    EXPECT_NEAR(view.YAtRow(corner.y), cornerY, kViewTolerance);
    EXPECT_NEAR(view.viewX.max - view.viewX.min, 10 * 1.5, kViewTolerance);
}

TEST(PlotView, CentreWithoutUsableMarginsIsTheWindowsCentre)
{
    // Margins of 200 in 290 and 200 in 201 are too large to count, so the centre is half the whole
    // size, rounded down: 201 / 2 = 100.
    const PlotView view = ViewOf(290, 201, 100, 0, 100, 200);
    EXPECT_EQ(view.PlotAreaCentre().x, 145);
    EXPECT_EQ(view.PlotAreaCentre().y, 100);
}

TEST(PlotView, PanMovesViewAndStoredRangesTogether)
{
    PlotView view = ViewOf(400, 300);
    view.FitX(0, 40);
    view.FitY(0, 30);
    // Both scales are 10 pixels per unit. X moves by -100 / 10 = -10; rows count downwards while Y
    // grows upwards, yet a positive 50 raises the Y range by 5, to 5 to 35.
    view.Pan(-100, 50);
    EXPECT_NEAR(view.ShownX().min, -10, kViewTolerance);
    EXPECT_NEAR(view.viewX.min, -10, kViewTolerance);
    EXPECT_NEAR(view.ShownY().min, 5, kViewTolerance);
    EXPECT_NEAR(view.viewY.max, 35, kViewTolerance);
}

}  // namespace
