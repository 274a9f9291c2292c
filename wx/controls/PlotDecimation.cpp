#include "wx/controls/PlotDecimation.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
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

// The first index in [from, count) whose column is not below column, for
// a transform whose columns follow X, when few points lie before it: the X
// where the column begins, in plain arithmetic, finds the place by
// comparisons alone; the exact column of the points on either side then
// moves it to where Column says, so rounding cannot misplace it.
std::size_t NextColumnFrom(const DeviceTransform& transform, const double* xs, std::size_t from, std::size_t count,
                           int column)
{
    const double begins = transform.posX + column / transform.windowToDevice / transform.scaleX;
    std::size_t index = from;
    while (index < count && xs[index] < begins) {
        ++index;
    }
    while (index > from && transform.Column(xs[index - 1]) >= column) {
        --index;
    }
    while (index < count && transform.Column(xs[index]) < column) {
        ++index;
    }
    return index;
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
        const std::size_t end = NextColumnFrom(transform_, xs, index + 1, count, column + 1);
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

namespace {

int NearestRow(double row) { return static_cast<int>(std::floor(row + 0.5)); }

// Adds rows [top, bottom] of a column, joined to the last span when it is
// the same column of the same run.
void AddSpan(int column, int top, int bottom, bool joins, const DeviceArea& area, std::vector<ColumnSpan>& spans)
{
    if (column < area.left || column >= area.right || bottom < area.top || top >= area.bottom) {
        return;
    }
    top = std::max(top, area.top);
    bottom = std::min(bottom, area.bottom - 1);
    if (joins && !spans.empty() && spans.back().column == column) {
        spans.back().top = std::min(spans.back().top, top);
        spans.back().bottom = std::max(spans.back().bottom, bottom);
        return;
    }
    spans.push_back(ColumnSpan{column, top, bottom});
}

// The spans of the line from one point to the next, in the order the line
// passes the columns; joins says the first may extend the last span.
void AddLineSpans(const DevicePoint& from, const DevicePoint& to, bool joins, const DeviceArea& area,
                  std::vector<ColumnSpan>& spans)
{
    if (from.x == to.x) {
        AddSpan(from.x, std::min(from.y, to.y), std::max(from.y, to.y), joins, area, spans);
        return;
    }
    if (to.x - from.x == 1 || from.x - to.x == 1) {
        // Neighbouring columns, most lines between decimated columns: each
        // lights the rows to the midpoint, the very numbers the walk below
        // gives (a half of a whole number is exact).
        const int middle = NearestRow(from.y + 0.5 * (to.y - from.y));
        AddSpan(from.x, std::min(from.y, middle), std::max(from.y, middle), joins, area, spans);
        AddSpan(to.x, std::min(to.y, middle), std::max(to.y, middle), true, area, spans);
        return;
    }
    const int step = to.x > from.x ? 1 : -1;
    const double slope = static_cast<double>(to.y - from.y) / static_cast<double>(to.x - from.x);
    // Only the columns that can show are walked: a point far off the view
    // must not cost a column for every pixel to it.
    const int low = std::max(std::min(from.x, to.x), area.left - 1);
    const int high = std::min(std::max(from.x, to.x), area.right);
    if (low > high) {
        return;
    }
    const int firstColumn = step > 0 ? low : high;
    const int lastColumn = step > 0 ? high : low;
    for (int column = firstColumn;; column += step) {
        const double begin = std::max(column - 0.5, static_cast<double>(std::min(from.x, to.x)));
        const double end = std::min(column + 0.5, static_cast<double>(std::max(from.x, to.x)));
        const double beginRow = from.y + (begin - from.x) * slope;
        const double endRow = from.y + (end - from.x) * slope;
        AddSpan(column, NearestRow(std::min(beginRow, endRow)), NearestRow(std::max(beginRow, endRow)),
                joins || column != firstColumn, area, spans);
        if (column == lastColumn) {
            break;
        }
    }
}

}  // namespace

void LineSpans(const std::vector<DevicePoint>& points, const DeviceArea& area, std::vector<ColumnSpan>& spans)
{
    spans.clear();
    // The last span belongs to the run being drawn.
    bool joins = false;
    for (std::size_t index = 1; index < points.size(); ++index) {
        const DevicePoint& from = points[index - 1];
        if (IsGap(from)) {
            continue;
        }
        const DevicePoint* to = &points[index];
        if (IsGap(*to)) {
            // As CutIntoRuns: a gap inside one column does not cut the line.
            const bool bridged = index + 1 < points.size() && !IsGap(points[index + 1]) && points[index + 1].x == from.x;
            if (!bridged) {
                joins = false;
                continue;
            }
            to = &points[++index];
        }
        AddLineSpans(from, *to, joins, area, spans);
        joins = true;
    }
}

namespace {

struct Vector2 {
    double x = 0;
    double y = 0;
};

// The smallest whole number not below value, for values well within int.
int CeilToInt(double value)
{
    // Without a branch: whether a line's edge falls on a whole row is as
    // good as random, and a mispredicted jump cost more than the rest.
    const int truncated = static_cast<int>(value);
    return truncated + static_cast<int>(truncated < value);
}

// Collects the spans of the shapes a wide line is made of. The shapes of
// neighbouring points overlap in the same few columns: a column's rows are
// merged while the line stays near it, so that each column ends up with
// about one span instead of one per shape.
class WideSpans {
public:
    WideSpans(const DeviceArea& area, std::vector<ColumnSpan>& spans) : area_(area), spans_(spans) {}
    WideSpans(const WideSpans&) = delete;
    WideSpans& operator=(const WideSpans&) = delete;

    // The rows whose centres lie in [low, high): the unsmoothed rasteriser
    // of the graphics library samples pixel centres.
    void AddRowsBetween(int column, double low, double high)
    {
        // Far-off points must not overflow a row number.
        low = std::max(low, area_.top - 1.0);
        high = std::min(high, area_.bottom + 1.0);
        const int top = std::max(CeilToInt(low - 0.5), area_.top);
        const int bottom = std::min(CeilToInt(high - 0.5) - 1, area_.bottom - 1);
        if (top <= bottom) {
            AddRows(column, top, bottom);
        }
    }

    // Rows top to bottom of a column, within the area.
    void AddRows(int column, int top, int bottom)
    {
        ColumnSpan& open = open_[static_cast<unsigned>(column) % kOpenColumns];
        if (open.column == column && top <= open.bottom + 1 && open.top <= bottom + 1) {
            open.top = std::min(open.top, top);
            open.bottom = std::max(open.bottom, bottom);
            return;
        }
        if (open.column != kNone) {
            spans_.push_back(open);
        }
        open = ColumnSpan{column, top, bottom};
    }

    // The columns of the area whose centres lie in [left, right).
    bool ColumnsBetween(double left, double right, int& first, int& last) const
    {
        left = std::max(left, area_.left - 1.0);
        right = std::min(right, area_.right + 1.0);
        first = std::max(CeilToInt(left - 0.5), area_.left);
        last = std::min(CeilToInt(right - 0.5) - 1, area_.right - 1);
        return first <= last;
    }

    // The pixels whose centres a convex polygon (corners in order) covers.
    template <std::size_t N>
    void AddPolygon(const Vector2 (&corners)[N])
    {
        double left = corners[0].x;
        double right = corners[0].x;
        for (const Vector2& corner : corners) {
            left = std::min(left, corner.x);
            right = std::max(right, corner.x);
        }
        int first = 0;
        int last = 0;
        if (!ColumnsBetween(left, right, first, last)) {
            return;
        }
        // Each edge that is not upright bounds the rows from above or below,
        // by the side the polygon lies on: a column's rows are then the
        // highest lower bound to the lowest upper one, with no test of
        // which edges the column meets.
        double turn = 0;
        for (std::size_t index = 0; index < N; ++index) {
            const Vector2& a = corners[index];
            const Vector2& b = corners[index + 1 == N ? 0 : index + 1];
            turn += a.x * b.y - b.x * a.y;
        }
        struct Bound {
            double x;
            double y;
            double slope;
        };
        Bound lower[N];
        Bound upper[N];
        std::size_t lowerCount = 0;
        std::size_t upperCount = 0;
        for (std::size_t index = 0; index < N; ++index) {
            const Vector2& a = corners[index];
            const Vector2& b = corners[index + 1 == N ? 0 : index + 1];
            if (a.x == b.x) {
                continue;
            }
            const Bound bound{a.x, a.y, (b.y - a.y) / (b.x - a.x)};
            if ((b.x > a.x) == (turn > 0)) {
                lower[lowerCount++] = bound;
            } else {
                upper[upperCount++] = bound;
            }
        }
        for (int column = first; column <= last; ++column) {
            const double x = column + 0.5;
            double low = -std::numeric_limits<double>::infinity();
            double high = std::numeric_limits<double>::infinity();
            for (std::size_t index = 0; index < lowerCount; ++index) {
                low = std::max(low, lower[index].y + (x - lower[index].x) * lower[index].slope);
            }
            for (std::size_t index = 0; index < upperCount; ++index) {
                high = std::min(high, upper[index].y + (x - upper[index].x) * upper[index].slope);
            }
            AddRowsBetween(column, low, high);
        }
    }

    // An upright rectangle.
    void AddBox(double left, double right, double top, double bottom)
    {
        int first = 0;
        int last = 0;
        if (ColumnsBetween(left, right, first, last)) {
            for (int column = first; column <= last; ++column) {
                AddRowsBetween(column, top, bottom);
            }
        }
    }

    // A round end of the line: the disc of radius half around the point.
    void AddDisc(const Vector2& centre, double half)
    {
        int first = 0;
        int last = 0;
        if (!ColumnsBetween(centre.x - half, centre.x + half, first, last)) {
            return;
        }
        for (int column = first; column <= last; ++column) {
            const double dx = column + 0.5 - centre.x;
            const double dy = std::sqrt(std::max(0.0, half * half - dx * dx));
            AddRowsBetween(column, centre.y - dy, centre.y + dy);
        }
    }

    // The bevel between a line arriving in direction `in` and leaving in
    // direction `out` (unit vectors): the triangle on the outer side.
    void AddBevel(const Vector2& corner, const Vector2& in, const Vector2& out, double half)
    {
        const double turn = in.x * out.y - in.y * out.x;
        if (turn == 0) {
            return;
        }
        const double side = turn > 0 ? -half : half;
        const Vector2 triangle[3] = {corner,
                                     {corner.x - in.y * side, corner.y + in.x * side},
                                     {corner.x - out.y * side, corner.y + out.x * side}};
        AddPolygon(triangle);
    }

    // The body of the line from one point to the next, not in one column;
    // direction is set to the line's unit vector.
    void AddBody(const Vector2& from, const Vector2& to, double half, Vector2& direction)
    {
        const double dx = to.x - from.x;
        const double dy = to.y - from.y;
        const double length = std::sqrt(dx * dx + dy * dy);
        direction = Vector2{dx / length, dy / length};
        const Vector2 normal{-direction.y * half, direction.x * half};
        const Vector2 body[4] = {{from.x + normal.x, from.y + normal.y},
                                 {to.x + normal.x, to.y + normal.y},
                                 {to.x - normal.x, to.y - normal.y},
                                 {from.x - normal.x, from.y - normal.y}};
        AddPolygon(body);
    }

    // Hands over the rows still being merged.
    void Flush()
    {
        for (ColumnSpan& open : open_) {
            if (open.column != kNone) {
                spans_.push_back(open);
                open.column = kNone;
            }
        }
    }

private:
    static constexpr int kNone = std::numeric_limits<int>::min();
    // More than the columns the shapes around one point reach.
    static constexpr std::size_t kOpenColumns = 8;

    const DeviceArea area_;
    std::vector<ColumnSpan>& spans_;
    ColumnSpan open_[kOpenColumns] = {{kNone, 0, 0}, {kNone, 0, 0}, {kNone, 0, 0}, {kNone, 0, 0},
                                      {kNone, 0, 0}, {kNone, 0, 0}, {kNone, 0, 0}, {kNone, 0, 0}};
};

// The pixels one shape of a wide line lights, as spans of rows relative to
// the pixel of its corner point.
struct ShapePattern {
    // A line's body reaches four columns at the widths drawn this way.
    static constexpr int kMostColumns = 4;
    // Small, so that the shapes of a plot's lines stay in the cache.
    struct Span {
        std::int16_t top;
        std::int16_t bottom;
        std::int8_t column;
    };
    std::int8_t count = 0;
    Span spans[kMostColumns];
};

// A decimated series' line steps one column at a time by whole rows, so
// its bodies and bevels are a few hundred shapes that light the same pixels
// wherever they lie: each is worked out once, then moved into place.
class ShapePatterns {
public:
    // Rises beyond this, far more than a plot's height, are worked out in place.
    static constexpr int kLargestRise = 4095;

    // The body from a point to the one (1, rise) from it.
    const ShapePattern* Body(int width, int rise)
    {
        if (std::abs(rise) > kLargestRise) {
            return nullptr;
        }
        return Find(Key(width, 0, 1, rise, 0, 0), [&](WideSpans& shapes, const Vector2& corner, double half) {
            Vector2 direction;
            shapes.AddBody(corner, Vector2{corner.x + 1, corner.y + rise}, half, direction);
        });
    }

    // The bevel at a point between lines in the directions of (inX, inRise)
    // and (outX, outRise): within one column (X 0, rise 1 or -1) or to the
    // next column (X 1).
    const ShapePattern* Bevel(int width, int inX, int inRise, int outX, int outRise)
    {
        if (std::abs(inRise) > kLargestRise || std::abs(outRise) > kLargestRise) {
            return nullptr;
        }
        return Find(Key(width, 1 + inX, inRise, outX, outRise, 1),
                    [&](WideSpans& shapes, const Vector2& corner, double half) {
                        shapes.AddBevel(corner, UnitOf(inX, inRise), UnitOf(outX, outRise), half);
                    });
    }

    static Vector2 UnitOf(int x, int rise)
    {
        const double length = std::sqrt(static_cast<double>(x) * x + static_cast<double>(rise) * rise);
        return Vector2{x / length, rise / length};
    }

private:
    // Kinds and numbers packed into one word; rises are kept below 2^13.
    static std::uint64_t Key(int width, int a, int b, int c, int d, int kind)
    {
        const auto field = [](int value) { return static_cast<std::uint64_t>(value + 8192) & 0x3FFF; };
        return static_cast<std::uint64_t>(width) << 60 | static_cast<std::uint64_t>(kind) << 58 |
               field(a) << 42 | field(b) << 28 | field(c) << 14 | field(d);
    }

    template <typename Draw>
    const ShapePattern* Find(std::uint64_t key, Draw draw)
    {
        if (entries_.empty()) {
            entries_.resize(kEntries);
        }
        // Direct-mapped: a shape that meets another's slot is worked out again.
        Entry& entry = entries_[(key * 0x9E3779B97F4A7C15ULL) >> (64 - kEntryBits)];
        if (entry.key != key) {
            entry.key = key;
            Fill(entry.pattern, key, draw);
        }
        return entry.pattern.count < 0 ? nullptr : &entry.pattern;
    }

    template <typename Draw>
    static void Fill(ShapePattern& pattern, std::uint64_t key, Draw draw)
    {
        const int width = static_cast<int>(key >> 60);
        std::vector<ColumnSpan> spans;
        {
            const int reach = kLargestRise + 8;
            WideSpans shapes(DeviceArea{-8, -reach, 9, reach}, spans);
            const double offset = width % 2 == 1 ? 0.5 : 0.0;
            draw(shapes, Vector2{offset, offset}, 0.5 * width);
            shapes.Flush();
        }
        if (spans.size() > ShapePattern::kMostColumns) {
            // Not expected for the widths drawn this way; worked out in place.
            pattern.count = -1;
            return;
        }
        pattern.count = static_cast<std::int8_t>(spans.size());
        for (std::size_t index = 0; index < spans.size(); ++index) {
            const ColumnSpan& span = spans[index];
            pattern.spans[index] = ShapePattern::Span{static_cast<std::int16_t>(span.top),
                                                      static_cast<std::int16_t>(span.bottom),
                                                      static_cast<std::int8_t>(span.column)};
        }
    }

    struct Entry {
        // No shape has this key: it holds a width of 15.
        std::uint64_t key = ~std::uint64_t{0};
        ShapePattern pattern;
    };
    static constexpr int kEntryBits = 14;
    static constexpr std::size_t kEntries = std::size_t{1} << kEntryBits;
    std::vector<Entry> entries_;
};

}  // namespace

void WideLineSpans(const std::vector<DevicePoint>& points, int width, const DeviceArea& area,
                   std::vector<ColumnSpan>& spans)
{
    spans.clear();
    WideSpans shapes(area, spans);
    // Each drawing thread keeps the shapes it has worked out.
    thread_local ShapePatterns patterns;
    const double half = 0.5 * width;
    // The toolkit puts lines of odd width on pixel centres.
    const double offset = width % 2 == 1 ? 0.5 : 0.0;
    const auto place = [&](const ShapePattern& pattern, const DevicePoint& at) {
        for (int index = 0; index < pattern.count; ++index) {
            const ShapePattern::Span& span = pattern.spans[index];
            const int column = at.x + span.column;
            const int top = std::max(at.y + span.top, area.top);
            const int bottom = std::min(at.y + span.bottom, area.bottom - 1);
            if (column >= area.left && column < area.right && top <= bottom) {
                shapes.AddRows(column, top, bottom);
            }
        }
    };
    // Far-off points are worked out in place, where no row number overflows.
    const auto near = [](const DevicePoint& point) {
        constexpr int kNear = 1 << 24;
        return std::abs(point.x) < kNear && std::abs(point.y) < kNear;
    };
    std::size_t runPoints = 0;
    Vector2 first;
    Vector2 last;
    DevicePoint lastPoint;
    // A line's step: in whole pixels when a pattern has it (within a column,
    // X 0 and the rise's sign, or to the next one, X 1). Its unit vector is
    // worked out only for a bevel drawn in place.
    struct Step {
        bool known = false;
        int x = 0;
        int rise = 0;
        bool hasUnit = false;
        Vector2 unit;
    };
    const auto unitOf = [](Step& step) {
        if (!step.hasUnit) {
            step.unit = ShapePatterns::UnitOf(step.x, step.rise);
            step.hasUnit = true;
        }
        return step.unit;
    };
    Step lastStep;
    bool hasSegment = false;
    // Consecutive lines within one column, most of a decimated series' lines,
    // light one box from their lowest to their highest point: boxes of the
    // same columns whose rows touch light no pixel the one box does not.
    bool boxOpen = false;
    bool boxNear = false;
    int boxColumn = 0;
    int boxTop = 0;
    int boxBottom = 0;
    const auto closeBox = [&] {
        if (!boxOpen) {
            return;
        }
        boxOpen = false;
        if (!boxNear) {
            shapes.AddBox(boxColumn + offset - half, boxColumn + offset + half, boxTop + offset, boxBottom + offset);
            return;
        }
        // The pixel centres within half a width of the column's line, from
        // its top row to the one above its bottom, as the box gives them.
        const int top = std::max(boxTop, area.top);
        const int bottom = std::min(boxBottom - 1, area.bottom - 1);
        const int left = std::max(boxColumn - width / 2, area.left);
        const int right = std::min(boxColumn - width / 2 + width - 1, area.right - 1);
        for (int column = left; top <= bottom && column <= right; ++column) {
            shapes.AddRows(column, top, bottom);
        }
    };
    const auto endRun = [&] {
        closeBox();
        // Round ends; a run that never moves is a dot.
        if (runPoints > 1) {
            shapes.AddDisc(first, half);
            if (hasSegment) {
                shapes.AddDisc(last, half);
            }
        }
        runPoints = 0;
        hasSegment = false;
    };
    for (std::size_t index = 0; index < points.size(); ++index) {
        const DevicePoint& point = points[index];
        if (IsGap(point)) {
            // As CutIntoRuns: a gap inside one column does not cut the line.
            const bool bridged = index > 0 && index + 1 < points.size() && !IsGap(points[index - 1]) &&
                                 !IsGap(points[index + 1]) && points[index + 1].x == points[index - 1].x;
            if (!bridged) {
                endRun();
            }
            continue;
        }
        const Vector2 next{point.x + offset, point.y + offset};
        if (runPoints++ == 0) {
            first = next;
            last = next;
            lastPoint = point;
            continue;
        }
        const int stepX = point.x - lastPoint.x;
        const int rise = point.y - lastPoint.y;
        if (stepX == 0 && rise == 0) {
            continue;
        }
        const bool bothNear = near(point) && near(lastPoint);
        Step step;
        step.known = (stepX == 0 || stepX == 1) && bothNear;
        step.x = stepX;
        step.rise = stepX == 0 ? (rise > 0 ? 1 : -1) : rise;
        if (stepX == 0) {
            step.unit = Vector2{0, rise > 0 ? 1.0 : -1.0};
            step.hasUnit = true;
            if (!boxOpen) {
                boxOpen = true;
                boxNear = bothNear;
                boxColumn = point.x;
                boxTop = lastPoint.y;
                boxBottom = lastPoint.y;
            }
            boxNear = boxNear && bothNear;
            boxTop = std::min(boxTop, point.y);
            boxBottom = std::max(boxBottom, point.y);
        } else {
            closeBox();
            const ShapePattern* body = step.known ? patterns.Body(width, rise) : nullptr;
            if (body != nullptr) {
                place(*body, lastPoint);
            } else {
                shapes.AddBody(last, next, half, step.unit);
                step.hasUnit = true;
            }
        }
        // Lines that go on upright or turn back in one column have no bevel.
        if (hasSegment && !(stepX == 0 && lastStep.x == 0)) {
            const ShapePattern* bevel = step.known && lastStep.known
                                            ? patterns.Bevel(width, lastStep.x, lastStep.rise, step.x, step.rise)
                                            : nullptr;
            if (bevel != nullptr) {
                place(*bevel, lastPoint);
            } else {
                shapes.AddBevel(last, unitOf(lastStep), unitOf(step), half);
            }
        }
        lastStep = step;
        hasSegment = true;
        last = next;
        lastPoint = point;
    }
    endRun();
    shapes.Flush();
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
