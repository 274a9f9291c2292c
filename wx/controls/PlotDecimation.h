// The drawing of a plot series reduced to device points: per pixel column
// at most four points (first, minimum, maximum, last), gap markers at NaN
// values, and the visible Y bounds of everything read. The cost follows the
// points read and the columns reached, not the series' length. No toolkit
// types, so it is measured and tested without a display.
#pragma once

#include <cstddef>
#include <vector>

#include "wx/controls/PlotBounds.h"

namespace plot {

// A device pixel; x == kGapX marks a gap between two runs of points.
struct DevicePoint {
    int x = 0;
    int y = 0;
    bool operator==(const DevicePoint& other) const { return x == other.x && y == other.y; }
};

constexpr int kGapX = -1;

inline bool IsGap(const DevicePoint& point) { return point.x == kGapX; }

// Data to device pixels for one draw: column = int(int((x - posX) * scaleX) * k),
// row = int(int((posY - y) * scaleY) * k), k the window-to-device factor.
struct DeviceTransform {
    double posX = 0;
    double posY = 0;
    double scaleX = 1;
    double scaleY = 1;
    double windowToDevice = 1;

    int Column(double x) const;
    int Row(double y) const;
};

// The plot area's left edge and right limit in device pixels.
struct DeviceColumns {
    int left = 0;
    int right = 0;
};

// How the X values of a series are ordered: Ascending promises numbers that
// never fall, which lets whole pixel columns be found by search.
enum class XOrder { Any, Ascending };

// Feeds points in X order, one at a time, as the series' cursor yields them.
class ColumnDecimator {
public:
    // previous: the visible bounds of the last draw, kept when no number
    // is read.
    ColumnDecimator(const DeviceTransform& transform, const DeviceColumns& columns, YBounds previous,
                    std::vector<DevicePoint>& out);

    // False once the first column past the right limit has been emitted:
    // the caller stops reading.
    bool Add(double x, double y);
    // As Add for each of count points whose X values ascend, a pixel column
    // at a time: the cost follows the columns reached more than the points.
    bool AddAscending(const double* xs, const double* ys, std::size_t count);
    // Emits the pending column at the end of the data.
    void Finish();
    // The Y range of every point read.
    YBounds Bounds() const { return bounds_; }

private:
    struct Previous {
        int column = 0;
        int row = 0;
        bool numeric = false;
        bool leftOfEdge = false;
    };

    void AddNumber(double y);
    // Adds the point where the line from a point left of the area enters it.
    void EnterAtLeftEdge(int column, int row);
    // Columns and rows follow X and Y in one direction each.
    bool IsMonotonic() const;
    // The first index in [from, count) whose column is not below column.
    std::size_t FirstColumnFrom(const double* xs, std::size_t from, std::size_t count, int column) const;
    // Emits the open column; false when it lay past the right limit.
    bool CloseColumn();
    void Push(int column, int row) { out_.push_back(DevicePoint{column, row}); }

    DeviceTransform transform_;
    DeviceColumns columns_;
    std::vector<DevicePoint>& out_;
    YBounds bounds_;
    bool boundsFromData_ = false;
    bool hasPrevious_ = false;
    Previous previous_;
    bool columnOpen_ = false;
    int column_ = 0;
    int firstRow_ = 0;
    int minRow_ = 0;
    int maxRow_ = 0;
    int lastRow_ = 0;
    bool stopped_ = false;
};

struct Decimated {
    std::vector<DevicePoint> points;
    YBounds bounds;
};

// Decimates points first .. count - 1 of a series (the cursor set by
// RewindIndex); points are appended to out.points, which is cleared first.
void Decimate(const DeviceTransform& transform, const DeviceColumns& columns, const double* xs, const double* ys,
              std::size_t first, std::size_t count, YBounds previous, Decimated& out,
              XOrder order = XOrder::Any);

// The index of the last point whose X is below x, searching from the newest
// point (by halves when the X values ascend); 0 when none is.
std::size_t RewindIndex(const double* xs, std::size_t count, double x, XOrder order = XOrder::Any);

// True when every X is a number and none is below the one before.
bool IsAscending(const double* xs, std::size_t count);

// The rows a line lights in one pixel column, top to bottom inclusive.
struct ColumnSpan {
    int column = 0;
    int top = 0;
    int bottom = 0;
    bool operator==(const ColumnSpan& other) const
    {
        return column == other.column && top == other.top && bottom == other.bottom;
    }
};

// The device pixels that can show: columns [left, right), rows [top, bottom).
struct DeviceArea {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};

// The pixels a line of one pixel through the points lights, as spans of
// rows per pixel column, within area. A line from one point to the next
// lights in each column the rows it passes within half a column; points in
// one column light the rows between them. Consecutive spans of a column
// within a run are merged, so the spans depend only on each column's rows
// and the lines between neighbouring columns: the decimated points give the
// same spans as all the points. Runs of one point light nothing here.
void LineSpans(const std::vector<DevicePoint>& points, const DeviceArea& area, std::vector<ColumnSpan>& spans);

// The pixels a solid line of width pixels through the points lights, as
// spans of rows per pixel column within area: what the graphics library's
// unsmoothed stroke with bevelled joins and round ends lights, up to a
// pixel at the joins, odd widths centred on pixel centres as the toolkit
// places them. A column's spans that touch are merged; runs of one point
// light nothing here.
void WideLineSpans(const std::vector<DevicePoint>& points, int width, const DeviceArea& area,
                   std::vector<ColumnSpan>& spans);

// A run of points drawn as one line: [begin, end) of the point list.
struct PointRun {
    std::size_t begin = 0;
    std::size_t end = 0;
};

// Cuts the points at gap markers. A marker between two points of the same
// column is replaced by a copy of the point before it, so the line goes on.
std::vector<PointRun> CutIntoRuns(std::vector<DevicePoint>& points);
// The same into runs, which is cleared first and keeps its capacity.
void CutIntoRuns(std::vector<DevicePoint>& points, std::vector<PointRun>& runs);

// The square of the dot drawn for a run of one point.
struct DotSquare {
    int left = 0;
    int top = 0;
    int size = 0;
};

DotSquare DotFor(const DevicePoint& point, int penWidth);

}  // namespace plot
