/*
 * Maps data values to window pixels and changes that mapping when the plot is fitted, zoomed or
 * panned. The shared state is a scale per axis in pixels per unit and the value at the window's
 * top-left corner, posX and posY; posY falls as rows go down. Methods that change these must then
 * bring viewX and viewY up to date, through UpdateViewBounds or, in Pan, by the same shift.
 * Margins count only while the window has room for them, so sizes are taken from the UsedMargin
 * methods.
 */
#include "wx/controls/PlotView.h"

#include <algorithm>
#include <cmath>

namespace plot {

namespace {

// Smallest X range a fit shows.
constexpr double kMinRangeX = 0.01;
constexpr double kZoomStep = 1.5;

// Margins may take up to share of the area between them. With margins of 60 and 30 and a share of
// 0.5, a size of 300 leaves 210 and passes (0.43), while 260 leaves 170 and fails (0.53). Testing
// the area first avoids a division by zero.
bool MarginsUsable(int size, int first, int second, double share)
{
    const int area = size - first - second;
    return area >= 1 && static_cast<double>(first + second) / area <= share;
}

// The ends a fit shows, with locked ends held at their values; an end that
// would cross the locked one is moved 1 % of the locked value past it.
ValueRange LockedRange(double wantedMin, double wantedMax, bool minLocked, double minValue, bool maxLocked,
                       double maxValue)
{
    ValueRange range;
    if (minLocked) {
        range.min = minValue;
        if (maxLocked) {
            range.max = maxValue;
        } else {
            // A minimum locked at 50 with data ending at 40 gives 50.5. For a lock at 0 the one
            // percent is 0 too, and the empty range is widened by FitX or FitY.
            range.max = wantedMax < range.min ? range.min + std::fabs(range.min) * 0.01 : wantedMax;
        }
    } else if (maxLocked) {
        range.max = maxValue;
        range.min = wantedMin > range.max ? range.max - std::fabs(range.max) * 0.01 : wantedMin;
    } else {
        range.min = wantedMin;
        range.max = wantedMax;
    }
    return range;
}

}  // namespace

bool PlotView::XMarginsUsable() const { return MarginsUsable(width, marginLeft, marginRight, 0.5); }

bool PlotView::YMarginsUsable() const { return MarginsUsable(height, marginTop, marginBottom, 0.8); }

// Opposite margins are dropped as a pair: when they do not fit, the plot area takes the whole
// height.
int PlotView::UsedMarginTop() const { return YMarginsUsable() ? marginTop : 0; }

int PlotView::UsedMarginBottom() const { return YMarginsUsable() ? marginBottom : 0; }

int PlotView::UsedMarginLeft() const { return XMarginsUsable() ? marginLeft : 0; }

int PlotView::UsedMarginRight() const { return XMarginsUsable() ? marginRight : 0; }

int PlotView::PlotAreaWidth() const { return width - UsedMarginLeft() - UsedMarginRight(); }

int PlotView::PlotAreaHeight() const { return height - UsedMarginTop() - UsedMarginBottom(); }

int PlotView::PlotAreaRight() const { return width - UsedMarginRight(); }

ValueRange PlotView::ShownX() const
{
    return {XAtColumn(UsedMarginLeft()), XAtColumn(PlotAreaRight())};
}

ValueRange PlotView::ShownY() const
{
    // Rows count downwards, so the bottom row holds the minimum.
    return {YAtRow(height - UsedMarginBottom()), YAtRow(UsedMarginTop())};
}

void PlotView::UpdateViewBounds(bool x, bool y)
{
    if (x) {
        viewX = ShownX();
    }
    if (y) {
        viewY = ShownY();
    }
}

void PlotView::FitX(double xMin, double xMax)
{
    const ValueRange bounds = LockedRange(xMin, xMax, locks.xMin, locks.xMinValue, locks.xMax, locks.xMaxValue);
    const double range = bounds.max - bounds.min > kMinRangeX ? bounds.max - bounds.min : kMinRangeX;
    // A window without any width would otherwise give a scale of zero, by which later code
    // divides.
    const int extent = std::max(1, PlotAreaWidth());
    scaleX = extent / range;
    // Needs the new scaleX. Fitting 10 to 20 into 500 pixels behind a margin of 50 gives scale 50
    // and posX 9, so column 50 shows 10.
    posX = bounds.min - UsedMarginLeft() / scaleX;
    UpdateViewBounds(true, false);
}

bool PlotView::FitY(double yMin, double yMax)
{
    const ValueRange bounds = LockedRange(yMin, yMax, locks.yMin, locks.yMinValue, locks.yMax, locks.yMaxValue);
    double top = bounds.max;
    double range = bounds.max - bounds.min;
    if (autoScaleY && !locks.yMin && !locks.yMax) {
        // A nearly flat curve is widened evenly on both sides: 4.9 to 5.1 with minResY 1 becomes
        // 4.5 to 5.5.
        if (range < minResY) {
            top += (minResY - range) / 2;
            range = minResY;
        }
    } else if (range == 0) {
        // With a lock or without autoscaling only an empty range is widened, since it would divide
        // by zero below.
        top += minResY / 2;
        range = minResY;
    }
    const int extent = std::max(1, PlotAreaHeight());
    const double oldScale = scaleY;
    const double oldPos = posY;
    scaleY = extent / range;
    posY = top + UsedMarginTop() / scaleY;
    if (autoScaleY) {
        UpdateViewBounds(false, true);
    }
    return scaleY != oldScale || posY != oldPos;
}

bool PlotView::SetPosX(double x)
{
    // Puts x at the right edge of the window, not of the plot area.
    const double pos = x - width / scaleX;
    if (pos == posX) {
        return false;
    }
    posX = pos;
    UpdateViewBounds(true, false);
    return true;
}

void PlotView::SetZoomX(double wantedWidth)
{
    const int extent = std::max(1, PlotAreaWidth());
    const double pixelsPerUnit = extent / (wantedWidth > 0 ? wantedWidth : 1.0);
    // One percent less scale shows slightly more than was asked for: 500 pixels for 10 units give
    // 49.5 instead of 50.
    const double newScale = pixelsPerUnit - pixelsPerUnit / 100;
    const int right = PlotAreaRight();
    // Keeps the value at the plot area's right edge in place, which needs the old scaleX, so the
    // new one is stored afterwards.
    posX = right / scaleX + posX - right / newScale;
    scaleX = newScale;
    UpdateViewBounds(true, false);
    fitted = true;
}

void PlotView::SetPanX(double fraction, double dataXMin, double dataXMax)
{
    const double start = XMarginsUsable() ? dataXMin - marginLeft / scaleX : dataXMin;
    const int right = PlotAreaRight();
    // Fraction 0 puts the data's start at the plot area's left edge, 1 its end at the right edge,
    // and values between interpolate posX.
    posX = (dataXMax - right / scaleX - start) * fraction + start;
    UpdateViewBounds(true, false);
}

PixelPoint PlotView::PlotAreaCentre() const
{
    PixelPoint centre;
    centre.x = XMarginsUsable() ? marginLeft + (width - marginLeft - marginRight) / 2 : width / 2;
    centre.y = YMarginsUsable() ? marginTop + (height - marginTop - marginBottom) / 2 : height / 2;
    return centre;
}

void PlotView::Zoom(PixelPoint point, bool zoomIn)
{
    const double oldScaleX = scaleX;
    const double oldScaleY = scaleY;
    scaleX = zoomIn ? oldScaleX * kZoomStep : oldScaleX / kZoomStep;
    scaleY = zoomIn ? oldScaleY * kZoomStep : oldScaleY / kZoomStep;
    // The value under the point stays there. At column 100, going from scale 10 to 15 moves posX
    // from 0 to 3.33, and the column still shows 10. Y has the opposite sign because values fall
    // with the row.
    posX += point.x / oldScaleX - point.x / scaleX;
    posY += point.y / scaleY - point.y / oldScaleY;
    UpdateViewBounds(true, autoScaleY);
}

void PlotView::Pan(int dx, int dy)
{
    const double shiftX = dx / scaleX;
    const double shiftY = dy / scaleY;
    posX += shiftX;
    posY += shiftY;
    // The bounds are shifted, not recomputed, because without autoscaling viewY may differ from
    // the range on screen and has to keep its own extent.
    viewX.min += shiftX;
    viewX.max += shiftX;
    viewY.min += shiftY;
    viewY.max += shiftY;
}

}  // namespace plot
