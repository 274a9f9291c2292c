// Series drawing reduced to device points, and the Y bounds, without a
// display.
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <limits>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "wx/controls/PlotBounds.h"
#include "wx/controls/PlotDecimation.h"

namespace {

using plot::DevicePoint;

// Marks a place without a value, which the decimation turns into a gap in the line.
const double kPlotDecimationNaN = std::numeric_limits<double>::quiet_NaN();

// Column = int(x), row = int(-y): a point (c + 0.5, -r) lands on column c,
// row r.
const plot::DeviceTransform kIdentity{0, 0, 1, 1, 1};

// Test points given by device column and row. The added half keeps X away from the column
// boundaries, and Y is the negated row, so bounds come out with the sign turned: rows 0 to 10 give
// Y from -10 to 0.
struct Series {
    std::vector<double> xs;
    std::vector<double> ys;
    void Add(double column, double row)
    {
        xs.push_back(column + 0.5);
        // NaN is passed on as it is, so that a gap can be added like any other row.
        ys.push_back(std::isnan(row) ? row : -row);
    }
};

// The default columns are wide enough that neither edge plays a part; tests of the edges pass
// their own.
plot::Decimated DecimateAll(const Series& series, plot::DeviceColumns columns = {0, 1000},
                            plot::YBounds previous = {})
{
    plot::Decimated out;
    plot::Decimate(kIdentity, columns, series.xs.data(), series.ys.data(), 0, series.xs.size(), previous, out);
    return out;
}

std::vector<int> Rows(const std::vector<DevicePoint>& points)
{
    std::vector<int> rows;
    for (const DevicePoint& point : points) {
        rows.push_back(point.y);
    }
    return rows;
}

// The rows fed into a single column, and the rows that should be left of them, in order.
struct ColumnCase {
    std::vector<int> rows;
    std::vector<int> emitted;
};

class OneColumn : public testing::TestWithParam<ColumnCase> {};

// A column keeps its first point, its two extremes in the order they came, and its last point.
// That is enough to light the same pixels as all of its points and to join the neighbouring
// columns at the right rows.
TEST_P(OneColumn, EmitsFirstExtremesAndLastInOrder)
{
    Series series;
    for (const int row : GetParam().rows) {
        series.Add(10, row);
    }
    const plot::Decimated out = DecimateAll(series);
    EXPECT_EQ(Rows(out.points), GetParam().emitted);
    for (const DevicePoint& point : out.points) {
        EXPECT_EQ(point.x, 10);
    }
}

// In 5, 1, 9, 1 the last point is itself an extreme, so the earlier 1 is dropped and 5, 9, 1
// remain; in 5, 1, 9, 7 all four points are needed. Equal rows are not repeated, so 5, 5 gives a
// single 5.
INSTANTIATE_TEST_SUITE_P(Table, OneColumn,
                         testing::Values(ColumnCase{{5, 1, 9, 1}, {5, 9, 1}}, ColumnCase{{5, 1, 9, 7}, {5, 1, 9, 7}},
                                         ColumnCase{{1, 9, 9}, {1, 9}}, ColumnCase{{5, 5}, {5}},
                                         ColumnCase{{9, 5}, {9, 5}}));

TEST(Decimate, AtMostFourPointsPerColumnReached)
{
    // The X scale of 0.002 puts 500 points into each column: 100000 points reach columns 0 to 199.
    plot::DeviceTransform transform{0, 0, 200.0 / 100000, 1, 1};
    std::vector<double> xs;
    std::vector<double> ys;
    for (int index = 0; index < 100000; ++index) {
        xs.push_back(index);
        ys.push_back(std::sin(index * 0.37) * 100);
    }
    plot::Decimated out;
    plot::Decimate(transform, {0, 1000}, xs.data(), ys.data(), 0, xs.size(), {}, out);
    std::map<int, int> perColumn;
    for (const DevicePoint& point : out.points) {
        ++perColumn[point.x];
    }
    // All 200 columns must be present, so that the limit of four is not met by leaving columns
    // out.
    EXPECT_EQ(perColumn.size(), 200u);
    for (const auto& [column, count] : perColumn) {
        EXPECT_LE(count, 4) << "column " << column;
    }
    // The bounds come from every point read, not just from the emitted ones, and so reach the full
    // height of the sine.
    EXPECT_NEAR(out.bounds.min, -100, 0.01);
    EXPECT_NEAR(out.bounds.max, 100, 0.01);
}

TEST(Decimate, ThePointBeforeTheLeftEdgeAddsOneAtTheEdge)
{
    // Columns 5 and 15 lie on either side of the edge at 10. The edge is half way between them, so
    // the added point gets row 5, half way between rows 0 and 10. The bounds still include the
    // point outside, whose Y of 0 is the maximum.
    Series series;
    series.Add(5, 0);
    series.Add(15, 10);
    series.Add(16, 10);
    const plot::Decimated out = DecimateAll(series, {10, 100});
    ASSERT_EQ(out.points.size(), 3u);
    EXPECT_EQ(out.points[0], (DevicePoint{10, 5}));
    EXPECT_EQ(out.points[1], (DevicePoint{15, 10}));
    EXPECT_EQ(out.points[2], (DevicePoint{16, 10}));
    EXPECT_EQ(out.bounds.min, -10);
    EXPECT_EQ(out.bounds.max, 0);

    // Without a number before the edge there is nothing to interpolate.
    Series gapped;
    gapped.Add(5, kPlotDecimationNaN);
    gapped.Add(15, 10);
    EXPECT_EQ(DecimateAll(gapped, {10, 100}).points, (std::vector<DevicePoint>{{15, 10}}));
}

TEST(Decimate, TheFirstColumnPastTheRightLimitEndsTheLoop)
{
    Series series;
    series.Add(2, 100);  // before the left edge
    series.Add(18, 1);
    series.Add(19, 2);
    series.Add(21, 3);   // past the limit, still emitted
    series.Add(22, 50);  // read, ends the loop
    series.Add(23, 70);  // never read
    const plot::Decimated out = DecimateAll(series, {10, 20});
    ASSERT_FALSE(out.points.empty());
    EXPECT_EQ(out.points.back(), (DevicePoint{21, 3}));
    // The minimum comes from column 2, left of the edge: that point counts for the bounds although
    // it is not emitted itself.
    EXPECT_EQ(out.bounds.min, -100);
    EXPECT_EQ(out.bounds.max, -1);
    // The four are the point interpolated at column 10 and those at 18, 19 and 21. The one past
    // the limit is kept so that the line runs on to the edge of the area.
    EXPECT_EQ(out.points.size(), 4u);
}

TEST(Decimate, NaNStartsFromThePreviousBoundsAndTheFirstNumberReplacesThem)
{
    Series series;
    series.Add(5, kPlotDecimationNaN);
    // As long as no number has been seen, the bounds handed in, 3 to 4, are handed back.
    EXPECT_EQ(DecimateAll(series, {0, 100}, {3, 4}).bounds.min, 3);
    series.Add(6, 20);
    const plot::YBounds bounds = DecimateAll(series, {0, 100}, {3, 4}).bounds;
    // The first number sets both ends. Widening the old bounds instead would have given -20 to 4.
    EXPECT_EQ(bounds.min, -20);
    EXPECT_EQ(bounds.max, -20);
}

TEST(Decimate, GapsAreSingleAndNeverLead)
{
    // Leading NaNs leave no marker, and neighbouring ones share a single marker. One at the end is
    // kept, so that points arriving later are not joined to the line before it.
    Series series;
    series.Add(1, kPlotDecimationNaN);
    series.Add(2, kPlotDecimationNaN);
    series.Add(3, 4);
    series.Add(4, kPlotDecimationNaN);
    series.Add(5, kPlotDecimationNaN);
    series.Add(6, 7);
    series.Add(7, kPlotDecimationNaN);
    std::vector<DevicePoint> points = DecimateAll(series).points;
    EXPECT_EQ(points, (std::vector<DevicePoint>{{3, 4}, {plot::kGapX, 0}, {6, 7}, {plot::kGapX, 0}}));

    // Each lone point is a run of its own.
    const std::vector<plot::PointRun> runs = plot::CutIntoRuns(points);
    // A run covers the points from begin up to but not including end, so a length of 1 is a lone
    // point.
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0].end - runs[0].begin, 1u);
    EXPECT_EQ(runs[1].end - runs[1].begin, 1u);
}

TEST(Decimate, NaNInsideOneColumnLeavesOneRun)
{
    Series series;
    series.Add(9, 1);
    // Pushed by hand because Add gives every point of a column the same X; here 10.1, 10.2 and
    // 10.3 differ but share column 10.
    series.xs.push_back(10.1);
    series.ys.push_back(-5);
    series.xs.push_back(10.2);
    series.ys.push_back(kPlotDecimationNaN);
    series.xs.push_back(10.3);
    series.ys.push_back(-7);
    series.Add(11, 8);
    std::vector<DevicePoint> points = DecimateAll(series).points;
    EXPECT_EQ(points, (std::vector<DevicePoint>{{9, 1}, {10, 5}, {plot::kGapX, 0}, {10, 7}, {11, 8}}));
    const std::vector<plot::PointRun> runs = plot::CutIntoRuns(points);
    // The marker has column 10 on both sides, so the line is not cut there and all five entries
    // form one run.
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].begin, 0u);
    EXPECT_EQ(runs[0].end, points.size());
    // CutIntoRuns changes the points it is given: the marker is overwritten with the point before
    // it, so that the run can be drawn in one go without a marker in it.
    EXPECT_EQ(points[2], (DevicePoint{10, 5}));
}

TEST(Decimate, RunsSplitAtGapsBetweenColumns)
{
    std::vector<DevicePoint> points{{1, 1}, {2, 2}, {plot::kGapX, 0}, {4, 4}, {5, 5}};
    const std::vector<plot::PointRun> runs = plot::CutIntoRuns(points);
    ASSERT_EQ(runs.size(), 2u);
    // The marker at index 2 belongs to neither run: the first ends before it and the second begins
    // after it.
    EXPECT_EQ(runs[0].end, 2u);
    EXPECT_EQ(runs[1].begin, 3u);
}

TEST(Decimate, FarPointsDoNotOverflowTheirPixels)
{
    // Such values lie far outside the range of int, where converting a double is undefined in C++,
    // so they have to be limited before they become pixels.
    Series series;
    series.xs = {-1e300, 1e300};
    series.ys = {1e300, -1e300};
    const plot::Decimated out = DecimateAll(series, {0, 100});
    EXPECT_FALSE(out.points.empty());
}

// A series whose X values ascend, drawn both ways: point by point and a
// pixel column at a time. Both must give the same points and bounds.
struct AscendingCase {
    const char* name;
    // In order: the X at column 0, the Y at row 0, the two scales in pixels per unit, and the
    // device factor.
    plot::DeviceTransform transform;
    plot::DeviceColumns columns;
    std::vector<double> xs;
    std::vector<double> ys;
    plot::YBounds previous;
};

// Each value is computed from its index and not by adding up steps, so rounding errors do not grow
// along the series.
std::vector<double> Steps(std::size_t count, double from, double step)
{
    std::vector<double> values;
    for (std::size_t index = 0; index < count; ++index) {
        values.push_back(from + step * static_cast<double>(index));
    }
    return values;
}

// The second, faster sine puts the extremes at changing places within the columns, and the values
// are the same on every run.
std::vector<double> Wave(std::size_t count, double period)
{
    std::vector<double> values;
    for (std::size_t index = 0; index < count; ++index) {
        const double phase = static_cast<double>(index) / period;
        values.push_back(std::sin(phase) + 0.3 * std::sin(phase * 11.3));
    }
    return values;
}

// The inputs for both the comparison with the point-by-point result and the comparison of lit
// pixels; a case added here is run by both, except that the second leaves out those with a
// negative X scale.
std::vector<AscendingCase> AscendingCases()
{
    const double inf = std::numeric_limits<double>::infinity();
    std::vector<AscendingCase> cases;
    cases.push_back({"dense, points left and right of the area", {10, 2, 3.7, 40, 1}, {20, 300},
                     Steps(5000, 0, 0.02), Wave(5000, 40), {}});
    cases.push_back({"sparse, device factor 1.5", {0, 1, 5, 30, 1.5}, {4, 400}, Steps(60, -3, 1.7),
                     Wave(60, 3), {}});
    AscendingCase gaps{"gaps at the edges and inside columns", {10, 2, 3.7, 40, 1}, {20, 300},
                       Steps(3000, 0, 0.03), Wave(3000, 25), {}};
    // Covers the first and the last point, single gaps and the run 200 to 202. Nine points or so
    // share a column here, since each step is 0.03 * 3.7 = 0.111 columns, so a single gap usually
    // falls inside one.
    for (const std::size_t index : {0u, 5u, 200u, 201u, 202u, 400u, 1000u, 1001u, 2999u}) {
        gaps.ys[index] = kPlotDecimationNaN;
    }
    cases.push_back(gaps);
    AscendingCase repeated{"repeated X values", {0, 2, 2.5, 25, 1}, {3, 200}, {}, Wave(2000, 30), {}};
    for (std::size_t index = 0; index < 2000; ++index) {
        // Seven points share each X, and the next X lies 0.3 * 2.5 = 0.75 columns further on, so
        // some columns hold two different X values.
        repeated.xs.push_back(std::floor(static_cast<double>(index) / 7) * 0.3);
    }
    cases.push_back(repeated);
    cases.push_back({"everything left of the area", {100, 2, 3, 40, 1}, {10, 300}, Steps(500, 0, 0.1),
                     Wave(500, 10), {}});
    cases.push_back({"everything past the right limit", {0, 2, 3, 40, 1}, {10, 50}, Steps(500, 100, 0.1),
                     Wave(500, 10), {}});
    // X 0 to 100 around an origin of 50 gives columns -200 to 200. Since int() cuts toward zero,
    // all positions between -1 and 1 fall on column 0, which is thus twice as wide as the others.
    cases.push_back({"no left margin, columns both sides of zero", {50, 2, 4, 40, 1}, {0, 300},
                     Steps(4000, 0, 0.025), Wave(4000, 60), {}});
    // X ascends but the columns descend, so a search for the start of the next column cannot be
    // used here.
    cases.push_back({"X growing to the left falls back to points", {10, 2, -3, 40, 1}, {0, 300},
                     Steps(800, 0, 0.1), Wave(800, 20), {}});
    // With a negative Y scale a larger Y gives a larger row, so the smallest value of a column is
    // its top row and not its bottom one.
    cases.push_back({"rows rising with Y", {10, -2, 3.7, -40, 1}, {20, 300}, Steps(3000, 0, 0.03),
                     Wave(3000, 25), {}});
    AscendingCase infinite{"infinite values", {10, 2, 3.7, 40, 1}, {20, 300}, Steps(1000, 0, 0.09),
                           Wave(1000, 9), {}};
    // Two neighbouring points of opposite infinity, and one standing alone.
    infinite.ys[300] = inf;
    infinite.ys[301] = -inf;
    infinite.ys[640] = inf;
    cases.push_back(infinite);
    cases.push_back({"no number, the previous bounds stay", {10, 2, 3.7, 40, 1}, {20, 300},
                     Steps(300, 0, 0.2), std::vector<double>(300, kPlotDecimationNaN), {-4, 9}});
    cases.push_back({"one point", {0, 0, 1, 1, 1}, {0, 100}, {20.5}, {-3}, {}});
    // Where a column begins by plain arithmetic and by the exact column can
    // differ in the last bit: points sit right on those places.
    AscendingCase boundaries{"points on column boundaries", {0.1, 2, 10.0 / 3, 40, 1}, {0, 300}, {},
                             Wave(3000, 17), {}};
    for (std::size_t index = 0; index < 3000; ++index) {
        // Two of every three points lie on X = 0.1 + k * 0.3, which is column k apart from
        // rounding, because 0.3 * 10 / 3 = 1. The third lies a third of a column further on.
        boundaries.xs.push_back(0.1 + static_cast<double>(index / 3) * 0.3 + (index % 3 == 2 ? 0.1 : 0.0));
    }
    cases.push_back(boundaries);
    // With the factor 1.25 the same points fall on k * 1.25, a whole column for every fourth k
    // only.
    cases.push_back({"boundaries at device factor 1.25", {0.1, 2, 10.0 / 3, 40, 1.25}, {0, 300},
                     boundaries.xs, boundaries.ys, {}});
    return cases;
}

TEST(DecimateAscending, EqualsThePointByPointResult)
{
    for (const AscendingCase& c : AscendingCases()) {
        SCOPED_TRACE(c.name);
        plot::Decimated plain;
        // The reference: without an XOrder argument each point is looked at in turn.
        plot::Decimate(c.transform, c.columns, c.xs.data(), c.ys.data(), 0, c.xs.size(), c.previous, plain);
        plot::Decimated fast;
        plot::Decimate(c.transform, c.columns, c.xs.data(), c.ys.data(), 0, c.xs.size(), c.previous, fast,
                       plot::XOrder::Ascending);
        EXPECT_EQ(fast.points, plain.points);
        EXPECT_EQ(fast.bounds.min, plain.bounds.min);
        EXPECT_EQ(fast.bounds.max, plain.bounds.max);

        // Fed in two parts cut anywhere, as points arrive between calls.
        for (const std::size_t cut : {c.xs.size() / 3, c.xs.size() / 2 + 1, c.xs.size() - 1}) {
            // For the one-point case the cuts are 0, 1 and 0, so one of the two parts is empty and
            // must change nothing.
            std::vector<DevicePoint> points;
            plot::ColumnDecimator decimator(c.transform, c.columns, c.previous, points);
            // A false result says that no more points are wanted, so the second part is fed only
            // after a true one.
            if (decimator.AddAscending(c.xs.data(), c.ys.data(), cut)) {
                decimator.AddAscending(c.xs.data() + cut, c.ys.data() + cut, c.xs.size() - cut);
            }
            // The last column stays open for further points until Finish, so the list is complete
            // only after this call.
            decimator.Finish();
            EXPECT_EQ(points, plain.points) << "cut at " << cut;
            EXPECT_EQ(decimator.Bounds().min, plain.bounds.min) << "cut at " << cut;
            EXPECT_EQ(decimator.Bounds().max, plain.bounds.max) << "cut at " << cut;
        }
    }
}

// Every point of a series in device pixels, a NaN (or a run of them) as one
// gap marker: the line the series would show without decimation.
std::vector<DevicePoint> AllPoints(const AscendingCase& c)
{
    std::vector<DevicePoint> points;
    for (std::size_t index = 0; index < c.xs.size(); ++index) {
        if (std::isnan(c.xs[index]) || std::isnan(c.ys[index])) {
            // The same rule as in the decimation: no marker at the start and never two in a row.
            // Without it the two lists would be cut into runs at different places.
            if (!points.empty() && !plot::IsGap(points.back())) {
                points.push_back(DevicePoint{plot::kGapX, 0});
            }
            continue;
        }
        points.push_back(DevicePoint{c.transform.Column(c.xs[index]), c.transform.Row(c.ys[index])});
    }
    return points;
}

TEST(LineSpans, TheDecimatedPointsLightThePixelsOfAllPoints)
{
    std::size_t compared = 0;
    for (const AscendingCase& c : AscendingCases()) {
        // Here the columns descend, so the first point inside the area is not the leftmost one and
        // the range compared below would not hold.
        if (c.transform.scaleX < 0) {
            continue;
        }
        SCOPED_TRACE(c.name);
        const std::vector<DevicePoint> all = AllPoints(c);
        // Compared from the column after the first point inside the area,
        // where the decimated line no longer starts at the interpolated edge,
        // up to the right limit, past which the decimation stops reading.
        int firstInside = c.columns.right;
        // If no point qualifies, the start value, the right limit, remains, and the area below is
        // empty: both span lists are then empty and agree.
        for (const DevicePoint& point : all) {
            if (!plot::IsGap(point) && point.x >= c.columns.left) {
                firstInside = point.x;
                break;
            }
        }
        // Right and bottom are exclusive, so the added 1 takes in the column of the right limit
        // itself. The rows reach far enough that no finite value of these cases is cut.
        const plot::DeviceArea area{firstInside + 1, -100000, c.columns.right + 1, 100000};
        plot::Decimated decimated;
        plot::Decimate(c.transform, c.columns, c.xs.data(), c.ys.data(), 0, c.xs.size(), c.previous, decimated,
                       plot::XOrder::Ascending);
        std::vector<plot::ColumnSpan> full;
        plot::LineSpans(all, area, full);
        std::vector<plot::ColumnSpan> reduced;
        plot::LineSpans(decimated.points, area, reduced);
        EXPECT_EQ(reduced, full);
        compared += full.size();
        // At most one span per column and run.
        for (std::size_t index = 1; index < reduced.size(); ++index) {
            // Two spans in one column are allowed only with a free row between them. Rows 1 to 4
            // and 5 to 9 touch, as 5 <= 4 + 1, and should have been one span.
            EXPECT_FALSE(reduced[index].column == reduced[index - 1].column &&
                         reduced[index].top <= reduced[index - 1].bottom + 1 &&
                         reduced[index - 1].top <= reduced[index].bottom + 1)
                << "column " << reduced[index].column;
        }
    }
    // Some cases have nothing in the compared area; the total makes sure that the equal results do
    // not all come from empty lists.
    EXPECT_GT(compared, 1000u);
}

struct SpanCase {
    const char* name;
    std::vector<DevicePoint> points;
    std::vector<plot::ColumnSpan> spans;
};

class LineSpansOf : public testing::TestWithParam<SpanCase> {};

// Spans are expected from left to right, with both the top and the bottom row included.
TEST_P(LineSpansOf, LightsTheRowsTheLinePassesPerColumn)
{
    std::vector<plot::ColumnSpan> spans;
    plot::LineSpans(GetParam().points, plot::DeviceArea{0, 0, 100, 100}, spans);
    EXPECT_EQ(spans, GetParam().spans);
}

const DevicePoint kSpanGap{plot::kGapX, 0};

// Each column gets the part of the line from half a column before its centre to half a column
// after it. From (10, 5) to (14, 7) the line falls half a row per column: in column 11 it runs
// from 5.25 to 5.75, which rounds to rows 5 to 6, and in column 12 from 5.75 to 6.25, which is row
// 6 alone.
INSTANTIATE_TEST_SUITE_P(
    Table, LineSpansOf,
    testing::Values(
        SpanCase{"one column, extremes and back", {{10, 5}, {10, 1}, {10, 9}, {10, 7}}, {{10, 1, 9}}},
        SpanCase{"steep step: half the rise in each column", {{10, 5}, {11, 15}}, {{10, 5, 10}, {11, 10, 15}}},
        SpanCase{"flat line over columns", {{10, 5}, {14, 5}},
                 {{10, 5, 5}, {11, 5, 5}, {12, 5, 5}, {13, 5, 5}, {14, 5, 5}}},
        SpanCase{"gentle slope", {{10, 5}, {14, 7}}, {{10, 5, 5}, {11, 5, 6}, {12, 6, 6}, {13, 6, 7}, {14, 7, 7}}},
        SpanCase{"gap between columns cuts", {{10, 5}, {10, 8}, kSpanGap, {11, 1}, {11, 2}}, {{10, 5, 8}, {11, 1, 2}}},
        SpanCase{"gap inside a column bridges", {{10, 5}, kSpanGap, {10, 9}, {11, 9}},
                 {{10, 5, 9}, {11, 9, 9}}},
        SpanCase{"lone point lights nothing", {{10, 5}, kSpanGap, {20, 5}, {20, 6}}, {{20, 5, 6}}},
        SpanCase{"clipped to the area", {{-50, -20}, {2, 2}, {5, 2}},
                 {{0, 1, 1}, {1, 1, 2}, {2, 2, 2}, {3, 2, 2}, {4, 2, 2}, {5, 2, 2}}}),
    [](const testing::TestParamInfo<SpanCase>& info) {
        std::string name = info.param.name;
        for (char& letter : name) {
            // GoogleTest accepts only letters, digits and underscores in a test name. The cast is
            // needed because isalnum is undefined for negative char values.
            letter = std::isalnum(static_cast<unsigned char>(letter)) ? letter : '_';
        }
        return name;
    });

// Wide lines: runs are cut as for thin ones, and far-off points cost only
// the columns that show.
TEST(WideLineSpans, GapsCutRunsAsThinLinesDo)
{
    const plot::DeviceArea area{0, 0, 100, 100};
    // Maps each lit pixel to the number of spans that cover it.
    const auto spansOf = [&area](const std::vector<DevicePoint>& points) {
        std::vector<plot::ColumnSpan> spans;
        plot::WideLineSpans(points, 2, area, spans);
        std::map<std::pair<int, int>, int> pixels;
        for (const plot::ColumnSpan& span : spans) {
            for (int row = span.top; row <= span.bottom; ++row) {
                ++pixels[{span.column, row}];
            }
        }
        return pixels;
    };
    // The pixels of either line, each with the count 1, so that a place where the two overlap
    // compares equal to one lit once.
    const auto joined = [](std::map<std::pair<int, int>, int> a, const std::map<std::pair<int, int>, int>& b) {
        for (const auto& [pixel, count] : b) {
            a[pixel] += count;
        }
        for (auto& [pixel, count] : a) {
            count = 1;
        }
        return a;
    };
    // Sets the counts to 1, since these comparisons ask which pixels are lit and not how often.
    const auto once = [](std::map<std::pair<int, int>, int> pixels) {
        for (auto& [pixel, count] : pixels) {
            count = 1;
        }
        return pixels;
    };
    // A gap between columns: two lines.
    EXPECT_EQ(once(spansOf({{10, 5}, {12, 30}, kSpanGap, {14, 40}, {20, 42}})),
              joined(spansOf({{10, 5}, {12, 30}}), spansOf({{14, 40}, {20, 42}})));
    // A gap inside a column: one line.
    EXPECT_EQ(once(spansOf({{10, 5}, {12, 30}, kSpanGap, {12, 40}, {20, 42}})),
              once(spansOf({{10, 5}, {12, 30}, {12, 40}, {20, 42}})));
    // A lone point lights nothing; it is drawn as a dot.
    EXPECT_TRUE(spansOf({{10, 5}, kSpanGap, {30, 5}}).empty());
    // Far off: only the area's columns, rows clipped to it.
    std::vector<plot::ColumnSpan> far;
    // The ends lie 4000000000 columns apart, more than a 32-bit int holds, so the distance needs a
    // wider type. Walking along all these columns instead of the 100 visible ones would also take
    // far too long.
    plot::WideLineSpans({{-2000000000, 50}, {2000000000, 51}}, 3, area, far);
    ASSERT_FALSE(far.empty());
    for (const plot::ColumnSpan& span : far) {
        EXPECT_TRUE(span.column >= 0 && span.column < 100 && span.top >= 0 && span.bottom < 100);
    }
}

// The shapes of lines one column apart are worked out once and moved into
// place: a line lights the same pixels wherever it lies, and the area's
// edges cut them as they cut the line drawn there.
TEST(WideLineSpans, ALineLightsTheSamePixelsWhereverItLies)
{
    // Columns of four points, of one, steps over columns, steep and flat.
    std::vector<DevicePoint> line;
    // Every fifth column, starting with 3, has a single point, the others four: column 1 gets rows
    // 7, 16, 3 and 9. The changing base gives the joins between columns many different heights.
    for (int column = 0; column < 40; ++column) {
        const int base = (column * 7) % 23;
        if (column % 5 == 3) {
            line.push_back({column, base});
            continue;
        }
        line.insert(line.end(), {{column, base}, {column, base + 9}, {column, base - 4}, {column, base + 2}});
    }
    // A step over three columns, one level join, one of a single row, and a steep one of 59 rows.
    line.insert(line.end(), {{42, 5}, {45, 30}, {46, 30}, {47, 29}, {48, -30}});
    // Draws the line moved by x and y, then moves the lit pixels back by the same amount, so that
    // sets from different places can be compared directly.
    const auto pixelsAt = [&line](int width, int x, int y, const plot::DeviceArea& area) {
        std::vector<DevicePoint> moved;
        for (const DevicePoint& point : line) {
            moved.push_back({point.x + x, point.y + y});
        }
        std::vector<plot::ColumnSpan> spans;
        plot::WideLineSpans(moved, width, area, spans);
        std::set<std::pair<int, int>> pixels;
        for (const plot::ColumnSpan& span : spans) {
            for (int row = span.top; row <= span.bottom; ++row) {
                pixels.insert({span.column - x, row - y});
            }
        }
        return pixels;
    };
    const plot::DeviceArea wide{0, 0, 400, 300};
    for (const int width : {2, 3}) {
        SCOPED_TRACE(width);
        // At both places the whole line lies well inside the area, so the two sets must be equal
        // without anything being cut.
        const auto here = pixelsAt(width, 100, 100, wide);
        ASSERT_FALSE(here.empty());
        EXPECT_EQ(pixelsAt(width, 300, 220, wide), here);
        // Near the top left corner: what lies inside the area is the same.
        std::set<std::pair<int, int>> inside;
        for (const auto& [column, row] : here) {
            // The same move as in the call below, (3, -2): the pixel (10, 1) would land on row -1
            // and so is left out.
            if (column + 3 >= 0 && column + 3 < 400 && row - 2 >= 0 && row - 2 < 300) {
                inside.insert({column, row});
            }
        }
        EXPECT_EQ(pixelsAt(width, 3, -2, wide), inside);
    }
}

TEST(Dot, SquareFollowsThePenWidth)
{
    // The square is centred on the point, with left and top half its size before it. The sizes
    // here fit the pen width rounded down to an even number and never below 2: widths 1 and 3 give
    // 2, 5 gives 4 and 6 gives 6.
    const plot::DotSquare thin = plot::DotFor({20, 30}, 1);
    EXPECT_EQ(thin.left, 19);
    EXPECT_EQ(thin.top, 29);
    EXPECT_EQ(thin.size, 2);
    EXPECT_EQ(plot::DotFor({20, 30}, 3).size, 2);
    const plot::DotSquare wide = plot::DotFor({20, 30}, 5);
    EXPECT_EQ(wide.size, 4);
    EXPECT_EQ(wide.left, 18);
    EXPECT_EQ(plot::DotFor({20, 30}, 6).size, 6);
}

TEST(RewindIndex, LastPointBelowSearchingFromTheNewest)
{
    const std::vector<double> xs{0, 1, 2, 3, 4};
    EXPECT_EQ(plot::RewindIndex(xs.data(), xs.size(), 2.5), 2u);
    // Strictly below: a point at exactly 3 does not count, so the answer is index 2.
    EXPECT_EQ(plot::RewindIndex(xs.data(), xs.size(), 3), 2u);
    EXPECT_EQ(plot::RewindIndex(xs.data(), xs.size(), 100), 4u);
    // Nothing lies below 0, and the result is 0 just as for an empty series, so a caller cannot
    // tell these from a match at the first point.
    EXPECT_EQ(plot::RewindIndex(xs.data(), xs.size(), 0), 0u);
    EXPECT_EQ(plot::RewindIndex(xs.data(), 0, 5), 0u);

    // Halving over ascending X gives the same index.
    const std::vector<double> repeated{0, 1, 1, 1, 2, 2, 3};
    // Takes in values before, on, between and after the points, among them the repeated ones. NaN
    // is included because every comparison with it is false, which the two searches must treat
    // alike.
    for (const double x : {-1.0, 0.0, 0.5, 1.0, 1.5, 2.0, 3.0, 3.5, kPlotDecimationNaN}) {
        EXPECT_EQ(plot::RewindIndex(repeated.data(), repeated.size(), x, plot::XOrder::Ascending),
                  plot::RewindIndex(repeated.data(), repeated.size(), x))
            << x;
    }
}

TEST(FoldYBounds, WidensIncrementallyAndKeepsTheSmallestStep)
{
    plot::SeriesBounds bounds;
    const std::vector<double> ys{kPlotDecimationNaN, 2, 2.5, kPlotDecimationNaN, -1, 7};
    // The last argument is the length of the whole series and not the number of new points;
    // bounds.scanned remembers how far earlier calls got. The first value is NaN, so nothing is
    // valid yet.
    plot::FoldYBounds(bounds, ys.data(), 1);
    EXPECT_FALSE(bounds.yValid);
    plot::FoldYBounds(bounds, ys.data(), 3);
    EXPECT_TRUE(bounds.yValid);
    EXPECT_EQ(bounds.y.min, 2);
    EXPECT_EQ(bounds.y.max, 2.5);
    // The step from 2 to 2.5. The larger one from -1 to 7, folded in by the next call, leaves it
    // unchanged.
    EXPECT_EQ(bounds.minResolution, 0.5);
    plot::FoldYBounds(bounds, ys.data(), ys.size());
    EXPECT_EQ(bounds.y.min, -1);
    EXPECT_EQ(bounds.y.max, 7);
    EXPECT_EQ(bounds.minResolution, 0.5);
    EXPECT_EQ(bounds.scanned, ys.size());

    // A rescan from the start never narrows nor raises the resolution.
    const std::vector<double> narrow{3, 5};
    // Setting scanned back makes the next call read from the start, but the bounds and the step
    // gathered so far stay and can only be widened or lowered: the step of 2 from 3 to 5 does not
    // replace 0.5.
    bounds.scanned = 0;
    plot::FoldYBounds(bounds, narrow.data(), narrow.size());
    EXPECT_EQ(bounds.y.min, -1);
    EXPECT_EQ(bounds.y.max, 7);
    EXPECT_EQ(bounds.minResolution, 0.5);
}

TEST(FoldYBounds, FirstStepIsTakenWhateverItsSize)
{
    plot::SeriesBounds bounds;
    const std::vector<double> ys{0, 40};
    plot::FoldYBounds(bounds, ys.data(), ys.size());
    EXPECT_EQ(bounds.minResolution, 40);
    EXPECT_EQ(plot::ReportedResolution(bounds.minResolution), 40);
    // Reported steps do not go below 0.00001, while 0 is reported as 0.1.
    EXPECT_EQ(plot::ReportedResolution(0.000001), 0.00001);
    EXPECT_EQ(plot::ReportedResolution(0), 0.1);
}

TEST(EaseVisibleBounds, LargeJumpsSettleOverSeveralDraws)
{
    const plot::EasingSettings slow{true, 200};
    plot::YBounds shown{0, 200};
    std::vector<double> minima;
    // The limit of 100 draws makes bounds that never settle fail the checks below instead of
    // looping forever. Comparing with exactly 100 works because the last step lands on the target
    // itself.
    for (int draw = 0; draw < 100 && shown.min != 100; ++draw) {
        const plot::YBounds previous = shown;
        shown = plot::EaseVisibleBounds({100, 200}, previous, true, slow, 0.001);
        minima.push_back(shown.min);
        if (shown.min == 100) {
            // Each draw covers 70 percent of the remaining way, and once that step would be 0.01
            // or less the bound jumps to its target. What remains is 100, 30, 9, 2.7 and so on, so
            // the ninth draw is the first to jump.
            EXPECT_LE((100 - previous.min) * 0.7, 0.01);
        } else {
            EXPECT_GT((100 - previous.min) * 0.7, 0.01);
        }
    }
    ASSERT_GE(minima.size(), 3u);
    EXPECT_DOUBLE_EQ(minima[0], 70);
    EXPECT_DOUBLE_EQ(minima[1], 91);
    EXPECT_EQ(shown.min, 100);

    // With 100 in place of 200 a draw covers 40 percent of the way: 0 goes to 40, then 40 + 0.4 *
    // 60 = 64.
    const plot::EasingSettings fast{true, 100};
    shown = plot::EaseVisibleBounds({100, 200}, {0, 200}, true, fast, 0.001);
    EXPECT_DOUBLE_EQ(shown.min, 40);
    shown = plot::EaseVisibleBounds({100, 200}, shown, true, fast, 0.001);
    EXPECT_DOUBLE_EQ(shown.min, 64);
}

TEST(EaseVisibleBounds, NoEasingWithoutSmoothingOrPreviousBounds)
{
    // Either condition is enough to go straight to the target: smoothing switched off here, no
    // usable previous bounds in the next line.
    EXPECT_EQ(plot::EaseVisibleBounds({100, 200}, {0, 200}, true, {false, 200}, 0.001).min, 100);
    EXPECT_EQ(plot::EaseVisibleBounds({100, 200}, {0, 200}, false, {true, 200}, 0.001).min, 100);
}

TEST(EaseVisibleBounds, ResolutionWiderThanTheBoundsCentresThem)
{
    // The bounds span 0.1, less than the resolution of 0.3, so they are widened to that size
    // around their centre: 1.05 with 0.15 to each side gives 0.9 to 1.2. The previous bounds equal
    // the target, which keeps easing out of the result.
    const plot::YBounds bounds = plot::EaseVisibleBounds({1, 1.1}, {1, 1.1}, true, {true, 200}, 0.3);
    EXPECT_DOUBLE_EQ(bounds.min, 1.05 - 0.15);
    EXPECT_DOUBLE_EQ(bounds.max, 1.05 + 0.15);
}

}  // namespace
