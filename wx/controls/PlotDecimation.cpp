#include "wx/controls/PlotDecimation.h"

#include <algorithm>
#include <cmath>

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
    if (hasPrevious_ && previous_.leftOfEdge && previous_.numeric) {
        // The line enters the plot area at its left edge.
        const double share = static_cast<double>(columns_.left - previous_.column) /
                             static_cast<double>(current.column - previous_.column);
        Push(columns_.left, Truncate(previous_.row + (current.row - previous_.row) * share));
    }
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
              std::size_t first, std::size_t count, YBounds previous, Decimated& out)
{
    out.points.clear();
    ColumnDecimator decimator(transform, columns, previous, out.points);
    for (std::size_t index = first; index < count; ++index) {
        if (!decimator.Add(xs[index], ys[index])) {
            break;
        }
    }
    decimator.Finish();
    out.bounds = decimator.Bounds();
}

std::size_t RewindIndex(const double* xs, std::size_t count, double x)
{
    for (std::size_t index = count; index > 0; --index) {
        if (xs[index - 1] < x) {
            return index - 1;
        }
    }
    return 0;
}

std::vector<PointRun> CutIntoRuns(std::vector<DevicePoint>& points)
{
    std::vector<PointRun> runs;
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
    return runs;
}

DotSquare DotFor(const DevicePoint& point, int penWidth)
{
    if (penWidth <= 3) {
        return DotSquare{point.x - 1, point.y - 1, 2};
    }
    return DotSquare{point.x - penWidth / 2, point.y - penWidth / 2, penWidth / 2 * 2};
}

}  // namespace plot
