#include "wx/controls/PlotDecimation.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace plot {

namespace {

// Far outside any screen, and still safe to multiply by a device factor:
// a point far off the view must not overflow the int conversion.
constexpr double kPixelLimit = 1e8;

int Truncate(double value)
{
    if (std::isnan(value)) {
        return 0;
    }
    return static_cast<int>(std::clamp(value, -kPixelLimit, kPixelLimit));
}

// The Y range of a stretch of points; NaN values are left out but noted.
struct Extent {
    double min = std::numeric_limits<double>::infinity();
    double max = -std::numeric_limits<double>::infinity();
    bool gap = false;
    bool HasNumber() const { return min <= max; }
};

Extent ExtentOf(const double* ys, std::size_t begin, std::size_t end)
{
    // Written without branches so that the compiler can vectorise it.
    double low = std::numeric_limits<double>::infinity();
    double high = -low;
    bool gap = false;
    for (std::size_t index = begin; index < end; ++index) {
        const double y = ys[index];
        low = y < low ? y : low;
        high = y > high ? y : high;
        gap |= y != y;
    }
    return Extent{low, high, gap};
}

}  // namespace

int DeviceTransform::Column(double x) const { return Truncate(Truncate((x - posX) * scaleX) * windowToDevice); }

int DeviceTransform::Row(double y) const { return Truncate(Truncate((posY - y) * scaleY) * windowToDevice); }

ColumnDecimator::ColumnDecimator(const DeviceTransform& transform, const DeviceColumns& columns, YBounds previous,
                                 std::vector<DevicePoint>& out)
    : transform_(transform), columns_(columns), out_(out), bounds_(previous)
{
}

void ColumnDecimator::AddNumber(double y)
{
    if (!boundsFromData_) {
        bounds_.min = y;
        bounds_.max = y;
        boundsFromData_ = true;
    } else if (y < bounds_.min) {
        bounds_.min = y;
    } else if (y > bounds_.max) {
        bounds_.max = y;
    }
}

bool ColumnDecimator::Add(double x, double y)
{
    if (stopped_) {
        return false;
    }
    // A point without an X is a gap like one without a Y.
    const bool numeric = !std::isnan(y) && !std::isnan(x);
    Previous current;
    current.numeric = numeric;
    if (numeric) {
        AddNumber(y);
        current.row = transform_.Row(y);
    }
    current.column = std::isnan(x) ? columns_.left : transform_.Column(x);
    current.leftOfEdge = current.column < columns_.left;

    if (current.leftOfEdge) {
        previous_ = current;
        hasPrevious_ = true;
        return true;
    }
    if (!numeric) {
        if (columnOpen_ && !CloseColumn()) {
            return false;
        }
        if (!out_.empty() && !IsGap(out_.back())) {
            out_.push_back(DevicePoint{kGapX, 0});
        }
        previous_ = current;
        hasPrevious_ = true;
        return true;
    }
    EnterAtLeftEdge(current.column, current.row);
    previous_ = current;
    hasPrevious_ = true;
    if (columnOpen_ && current.column != column_ && !CloseColumn()) {
        return false;
    }
    if (!columnOpen_) {
        columnOpen_ = true;
        column_ = current.column;
        firstRow_ = minRow_ = maxRow_ = lastRow_ = current.row;
        return true;
    }
    minRow_ = std::min(minRow_, current.row);
    maxRow_ = std::max(maxRow_, current.row);
    lastRow_ = current.row;
    return true;
}

void ColumnDecimator::EnterAtLeftEdge(int column, int row)
{
    if (hasPrevious_ && previous_.leftOfEdge && previous_.numeric) {
        // The line enters the plot area at its left edge.
        const double share =
            static_cast<double>(columns_.left - previous_.column) / static_cast<double>(column - previous_.column);
        Push(columns_.left, Truncate(previous_.row + (row - previous_.row) * share));
    }
}

bool ColumnDecimator::IsMonotonic() const { return transform_.scaleX > 0 && transform_.windowToDevice > 0; }

std::size_t ColumnDecimator::FirstColumnFrom(const double* xs, std::size_t from, std::size_t count, int column) const
{
    // Galloping, then halving: a column holds few points next to the whole.
    std::size_t low = from;
    std::size_t probe = from;
    std::size_t step = 1;
    while (probe < count && transform_.Column(xs[probe]) < column) {
        low = probe + 1;
        probe += step;
        step *= 2;
    }
    std::size_t high = std::min(probe, count);
    while (low < high) {
        const std::size_t middle = low + (high - low) / 2;
        if (transform_.Column(xs[middle]) < column) {
            low = middle + 1;
        } else {
            high = middle;
        }
    }
    return low;
}

bool ColumnDecimator::AddAscending(const double* xs, const double* ys, std::size_t count)
{
    if (!IsMonotonic()) {
        for (std::size_t index = 0; index < count; ++index) {
            if (!Add(xs[index], ys[index])) {
                return false;
            }
        }
        return !stopped_;
    }
    if (stopped_) {
        return false;
    }
    std::size_t index = FirstColumnFrom(xs, 0, count, columns_.left);
    if (index > 0) {
        // Left of the plot area only the bounds and the last point count.
        const Extent extent = ExtentOf(ys, 0, index);
        if (extent.HasNumber()) {
            AddNumber(extent.min);
            AddNumber(extent.max);
        }
        const double lastY = ys[index - 1];
        previous_.numeric = !std::isnan(lastY);
        previous_.row = previous_.numeric ? transform_.Row(lastY) : 0;
        previous_.column = transform_.Column(xs[index - 1]);
        previous_.leftOfEdge = true;
        hasPrevious_ = true;
    }
    while (index < count) {
        const int column = transform_.Column(xs[index]);
        const std::size_t end = FirstColumnFrom(xs, index + 1, count, column + 1);
        const Extent extent = ExtentOf(ys, index, end);
        if (extent.gap) {
            // Gaps cut lines inside a column: point by point.
            for (; index < end; ++index) {
                if (!Add(xs[index], ys[index])) {
                    return false;
                }
            }
            continue;
        }
        // The column's first point as Add takes it: it may close the open
        // column and end the drawing.
        const double firstY = ys[index];
        AddNumber(firstY);
        const int firstRow = transform_.Row(firstY);
        EnterAtLeftEdge(column, firstRow);
        if (columnOpen_ && column != column_ && !CloseColumn()) {
            return false;
        }
        if (!columnOpen_) {
            columnOpen_ = true;
            column_ = column;
            firstRow_ = minRow_ = maxRow_ = lastRow_ = firstRow;
        } else {
            minRow_ = std::min(minRow_, firstRow);
            maxRow_ = std::max(maxRow_, firstRow);
            lastRow_ = firstRow;
        }
        if (end - index > 1) {
            // Rows follow Y in one direction: the extreme values give the
            // extreme rows.
            AddNumber(extent.min);
            AddNumber(extent.max);
            const int lowRow = transform_.Row(extent.min);
            const int highRow = transform_.Row(extent.max);
            minRow_ = std::min({minRow_, lowRow, highRow});
            maxRow_ = std::max({maxRow_, lowRow, highRow});
            lastRow_ = transform_.Row(ys[end - 1]);
        }
        previous_ = Previous{column, lastRow_, true, false};
        hasPrevious_ = true;
        index = end;
    }
    return true;
}

bool ColumnDecimator::CloseColumn()
{
    columnOpen_ = false;
    Push(column_, firstRow_);
    // End the column near its last row, so the line leaves from there.
    if (lastRow_ == minRow_) {
        if (maxRow_ != firstRow_) {
            Push(column_, maxRow_);
        }
        if (minRow_ != firstRow_) {
            Push(column_, minRow_);
        }
    } else {
        if (minRow_ != firstRow_) {
            Push(column_, minRow_);
        }
        if (maxRow_ != firstRow_) {
            Push(column_, maxRow_);
        }
    }
    if (lastRow_ != out_.back().y) {
        Push(column_, lastRow_);
    }
    if (column_ > columns_.right) {
        stopped_ = true;
        return false;
    }
    return true;
}

void ColumnDecimator::Finish()
{
    if (columnOpen_) {
        CloseColumn();
    }
    stopped_ = true;
}

void Decimate(const DeviceTransform& transform, const DeviceColumns& columns, const double* xs, const double* ys,
              std::size_t first, std::size_t count, YBounds previous, Decimated& out, XOrder order)
{
    out.points.clear();
    ColumnDecimator decimator(transform, columns, previous, out.points);
    if (order == XOrder::Ascending) {
        if (first < count) {
            decimator.AddAscending(xs + first, ys + first, count - first);
        }
    } else {
        for (std::size_t index = first; index < count; ++index) {
            if (!decimator.Add(xs[index], ys[index])) {
                break;
            }
        }
    }
    decimator.Finish();
    out.bounds = decimator.Bounds();
}

std::size_t RewindIndex(const double* xs, std::size_t count, double x, XOrder order)
{
    if (order == XOrder::Ascending) {
        const auto below = static_cast<std::size_t>(std::lower_bound(xs, xs + count, x) - xs);
        return below == 0 ? 0 : below - 1;
    }
    for (std::size_t index = count; index > 0; --index) {
        if (xs[index - 1] < x) {
            return index - 1;
        }
    }
    return 0;
}

bool IsAscending(const double* xs, std::size_t count)
{
    if (count > 0 && std::isnan(xs[0])) {
        return false;
    }
    for (std::size_t index = 1; index < count; ++index) {
        // Also false for a NaN.
        if (!(xs[index] >= xs[index - 1])) {
            return false;
        }
    }
    return true;
}

std::vector<PointRun> CutIntoRuns(std::vector<DevicePoint>& points)
{
    std::vector<PointRun> runs;
    CutIntoRuns(points, runs);
    return runs;
}

void CutIntoRuns(std::vector<DevicePoint>& points, std::vector<PointRun>& runs)
{
    runs.clear();
    PointRun run;
    for (std::size_t index = 0; index < points.size(); ++index) {
        if (!IsGap(points[index])) {
            continue;
        }
        const bool joins = index > 0 && index + 1 < points.size() && !IsGap(points[index - 1]) &&
                           !IsGap(points[index + 1]) && points[index - 1].x == points[index + 1].x;
        if (joins) {
            points[index] = points[index - 1];
            continue;
        }
        run.end = index;
        if (run.end > run.begin) {
            runs.push_back(run);
        }
        run.begin = index + 1;
    }
    run.end = points.size();
    if (run.end > run.begin) {
        runs.push_back(run);
    }
}

DotSquare DotFor(const DevicePoint& point, int penWidth)
{
    if (penWidth <= 3) {
        return DotSquare{point.x - 1, point.y - 1, 2};
    }
    return DotSquare{point.x - penWidth / 2, point.y - penWidth / 2, penWidth / 2 * 2};
}

}  // namespace plot
