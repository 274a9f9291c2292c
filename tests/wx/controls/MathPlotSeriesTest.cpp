// Data series: storage, incremental bounds, the cursor, the data lock, and
// drawing on a memory device context while another thread fills them.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <fstream>
#include <limits>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/dcsvg.h>

#include "PlotWindowFixture.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"

namespace {

using tavorin::test::PlotWindowTest;

// Feeds data series through AddData, ReplaceData and EraseData and checks the stored points, the
// bounds and the drawn result. Reading with the cursor means Rewind followed by GetNextXY, under
// the lock that a filling thread takes as well. The plain tests need no window; the drawing tests
// take a plot from PlotWindowTest, fit its axes and then call Plot on a memory device context. The
// last tests look at the SVG text of a single point and at the size of the legend box.
const double kMathPlotSeriesNaN = std::numeric_limits<double>::quiet_NaN();

// The limits are meaningful only if valid is true.
struct Bounds {
    double xMin = 0;
    double xMax = 0;
    double yMin = 0;
    double yMax = 0;
    bool valid = false;
};

// The call fills the limits and returns their validity. Both are kept, because a series without
// usable bounds still reports numbers.
Bounds BoundsOf(const mpFXY& series)
{
    Bounds bounds;
    bounds.valid = series.GetDataBounds(bounds.xMin, bounds.xMax, bounds.yMin, bounds.yMax);
    return bounds;
}

// A series without bounds reports -1 to 1 on both axes along with false, so a caller that ignores
// the result still gets a range that is not empty.
void ExpectReset(const mpFXY& series)
{
    const Bounds bounds = BoundsOf(series);
    EXPECT_FALSE(bounds.valid);
    EXPECT_EQ(bounds.xMin, -1);
    EXPECT_EQ(bounds.xMax, 1);
    EXPECT_EQ(bounds.yMin, -1);
    EXPECT_EQ(bounds.yMax, 1);
}

// Returns the x values the cursor passes from the given start. The lock covers the rewind and the
// whole walk, since the cursor is kept in the series itself and must not be moved in between.
std::vector<double> ReadAll(mpFXYVector& series, double from)
{
    mpFXYDataLocker locker(&series);
    series.Rewind(from);
    std::vector<double> xs;
    double x = 0;
    double y = 0;
    // The third argument is the end of the walk, an index that is itself not read.
    while (series.GetNextXY(x, y, series.GetDataSize(), true)) {
        xs.push_back(x);
    }
    return xs;
}

TEST(MathPlotSeries, OneNaNMarksAGap)
{
    mpFXYVector series;
    // Two NaN values in a row are stored as one gap, so three calls leave two points. The gap's x
    // of 0 counts for the x bounds, but its NaN is left out of the y bounds.
    series.AddData(0, kMathPlotSeriesNaN, false);
    series.AddData(1, kMathPlotSeriesNaN, false);
    series.AddData(2, 1, false);
    ASSERT_EQ(series.GetDataSize(), 2u);
    EXPECT_TRUE(std::isnan(series.GetY(0)));
    EXPECT_EQ(series.GetX(0), 0);
    EXPECT_EQ(series.GetY(1), 1);
    const Bounds bounds = BoundsOf(series);
    EXPECT_TRUE(bounds.valid);
    EXPECT_EQ(bounds.xMin, 0);
    EXPECT_EQ(bounds.xMax, 2);
    EXPECT_EQ(bounds.yMin, 1);
}

TEST(MathPlotSeries, ReplacingTheLastPointOfAnEmptySeriesAppends)
{
    mpFXYVector series;
    // The last argument asks to replace the newest point. There is none yet, so the point is
    // added.
    series.AddData(3, 4, true);
    ASSERT_EQ(series.GetDataSize(), 1u);
    EXPECT_EQ(series.GetX(0), 3);
}

TEST(MathPlotSeries, ReplacingTheLastPointFoldsItAgain)
{
    mpFXYVector series;
    series.AddData(0, 0, false);
    series.AddData(1, 1, false);
    // (2, 2) takes the place of (1, 1): the size stays 2 and both upper bounds grow to 2.
    series.AddData(2, 2, true);
    ASSERT_EQ(series.GetDataSize(), 2u);
    EXPECT_EQ(series.GetY(1), 2);
    EXPECT_EQ(BoundsOf(series).yMax, 2);
    EXPECT_EQ(BoundsOf(series).xMax, 2);
}

TEST(MathPlotSeries, EraseKeepsTheNewestPoints)
{
    mpFXYVector series;
    series.ReplaceData({0, 1, 2}, {5, 6, 7});
    // The argument of EraseData is the number of points to keep, so 5 leaves all three. Keeping 2
    // drops x = 0 and moves the lower x bound to 1; keeping 0 resets the bounds.
    series.EraseData(5);
    EXPECT_EQ(series.GetDataSize(), 3u);
    series.EraseData(2);
    ASSERT_EQ(series.GetDataSize(), 2u);
    EXPECT_EQ(series.GetX(0), 1);
    EXPECT_EQ(BoundsOf(series).xMin, 1);
    series.EraseData(0);
    EXPECT_EQ(series.GetDataSize(), 0u);
    ExpectReset(series);
}

TEST(MathPlotSeries, ReplaceNeverNarrowsTheYBounds)
{
    mpFXYVector series;
    series.ReplaceData({0, 1}, {-10, 10});
    // The new values 1 and 2 lie within the earlier -10 to 10, and the y range stays as wide as it
    // was.
    series.ReplaceData({0, 1}, {1, 2});
    const Bounds bounds = BoundsOf(series);
    EXPECT_EQ(bounds.yMin, -10);
    EXPECT_EQ(bounds.yMax, 10);
}

TEST(MathPlotSeries, ResolutionIsTheSmallestStep)
{
    mpFXYVector flat;
    // Equal values have no step between them, so the resolution falls back to 0.1.
    flat.ReplaceData({0, 1, 2}, {3, 3, 3});
    EXPECT_EQ(flat.GetMinResY(), 0.1);
    mpFXYVector fine;
    // The steps are about 0.000001, below the smallest resolution reported, 0.00001.
    fine.ReplaceData({0, 1, 2}, {1, 1.000001, 1.000002});
    EXPECT_EQ(fine.GetMinResY(), 0.00001);
    mpFXYVector coarse;
    // The steps are 4 and then 2; the smaller one counts.
    coarse.AddData(0, 0, false);
    coarse.AddData(1, 4, false);
    coarse.AddData(2, 6, false);
    EXPECT_EQ(coarse.GetMinResY(), 2);
}

TEST(MathPlotSeries, OutOfRangeValuesAreZero)
{
    mpFXYVector series;
    series.AddData(7, 8, false);
    // One point is stored, so index 1 is just past the end and gives 0 instead of reading beyond
    // the data.
    EXPECT_EQ(series.GetX(1), 0);
    EXPECT_EQ(series.GetY(1), 0);
}

TEST(MathPlotSeries, UnequalVectorsAreReportedAndNeverReadPast)
{
    mpFXYVector series;
    // Declared outside the block so that the texts outlive the capture.
    std::vector<std::string> texts;
    {
        tavorin::test::LogCapture capture(0);
        series.ReplaceData({0, 1, 2}, {0, 1});
        texts = capture.Texts();
    }
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0], "wxMathPlot error: X and Y vector are not of the same length! x=3 y=2");
    ExpectReset(series);
    // Only the two complete pairs count, so the x value 2 is never reached: even a rewind to 100
    // starts at x = 1.
    EXPECT_EQ(series.GetDataSize(), 2u);
    EXPECT_EQ(ReadAll(series, 100), (std::vector<double>{1}));
    EXPECT_EQ(ReadAll(series, -1), (std::vector<double>{0, 1}));
    {
        tavorin::test::LogCapture capture(-1);
        // The same mismatch the other way round, with more y than x values. This capture is made
        // with -1 and stays empty.
        series.ReplaceData({0}, {0, 1});
        EXPECT_TRUE(capture.Texts().empty());
    }
}

TEST(MathPlotSeries, RewindFindsTheLastPointBelow)
{
    mpFXYVector series;
    EXPECT_TRUE(ReadAll(series, 5).empty());
    series.ReplaceData({0, 1, 2, 3}, {0, 0, 0, 0});
    // The cursor starts at the last point strictly below the given x, so a line can enter from the
    // left. Rewinding to 2.5 starts at 2, but rewinding to exactly 2 starts at 1. With nothing
    // below, it starts at the first point.
    EXPECT_EQ(ReadAll(series, 2.5), (std::vector<double>{2, 3}));
    EXPECT_EQ(ReadAll(series, 2), (std::vector<double>{1, 2, 3}));
    EXPECT_EQ(ReadAll(series, -5), (std::vector<double>{0, 1, 2, 3}));

    mpFXYDataLocker locker(&series);
    series.Rewind(3.5);
    double x = 0;
    double y = 0;
    // The cursor stands on index 3 and moves past it with this read. The next call has the end 3
    // and so returns false.
    EXPECT_TRUE(series.GetNextXY(x, y, 4, false));
    EXPECT_EQ(x, 3);
    EXPECT_FALSE(series.GetNextXY(x, y, 3, true));
}

TEST(MathPlotSeries, KnowsWhetherItsXValuesAscend)
{
    mpFXYVector series;
    EXPECT_TRUE(series.IsXAscending());
    series.AddData(1, 0, false);
    series.AddData(2, 5, false);
    series.AddData(2.5, kMathPlotSeriesNaN, false);
    // This replaces the gap at 2.5, so the series is now 1, 2, 3 and still ascends.
    series.AddData(3, 0, true);
    EXPECT_TRUE(series.IsXAscending());
    series.AddData(0.5, 0, false);
    EXPECT_FALSE(series.IsXAscending());
    // The rewind still finds the newest point below, the slow way.
    EXPECT_EQ(ReadAll(series, 1.5), (std::vector<double>{0.5}));
    // Keeping only points that ascend again.
    series.EraseData(1);
    EXPECT_TRUE(series.IsXAscending());
    // After the erase only 0.5 is left. 0.7 keeps the order, but 0.1 then replaces 0.7 and falls
    // below 0.5, so replacing has to be checked like adding.
    series.AddData(0.7, 0, false);
    series.AddData(0.1, 0, true);
    EXPECT_FALSE(series.IsXAscending());
    series.EraseData(1);
    // NaN compares false with every number, so a plain "smaller than the last" test would miss it.
    // It must count as not ascending.
    series.AddData(kMathPlotSeriesNaN, 1, false);
    EXPECT_FALSE(series.IsXAscending());

    // Equal neighbours still count as ascending, and so does an empty series. A NaN breaks the
    // order at either end.
    const struct {
        std::vector<double> xs;
        bool ascending;
    } replaced[] = {{{}, true}, {{0, 0, 1}, true}, {{0, 2, 1}, false}, {{kMathPlotSeriesNaN, 1}, false}, {{0, kMathPlotSeriesNaN}, false}};
    for (const auto& c : replaced) {
        series.ReplaceData(c.xs, std::vector<double>(c.xs.size(), 0));
        EXPECT_EQ(series.IsXAscending(), c.ascending) << c.xs.size();
    }
}

// Counts what a locker does with the lock.
class CountingSeries : public mpFXYVector {
public:
    // The call is passed on to the base class, so the real lock is still taken while it is
    // counted.
    void LockData() const override
    {
        ++locks;
        mpFXYVector::LockData();
    }
    void UnlockData() const override
    {
        ++unlocks;
        mpFXYVector::UnlockData();
    }
    // Mutable because the lock methods are const.
    mutable int locks = 0;
    mutable int unlocks = 0;
};

TEST(MathPlotSeries, ForcedUnlockUnlocksOnce)
{
    CountingSeries series;
    {
        mpFXYDataLocker locker(&series);
        EXPECT_EQ(series.locks, 1);
        locker.ForceUnlock();
        EXPECT_EQ(series.unlocks, 1);
        // The second call and the locker's destructor must both do nothing. Unlocking a lock that
        // is no longer held would break the pairing with LockData.
        locker.ForceUnlock();
    }
    EXPECT_EQ(series.locks, 1);
    EXPECT_EQ(series.unlocks, 1);
}

TEST_F(PlotWindowTest, SeriesDrawsWhileAnotherThreadFillsIt)
{
    auto* series = new mpFXYVector("live");
    plot->AddLayer(series);
    // 20000 points in steps of 0.05 end just below 1000, and a sine stays within -1 to 1, so the
    // whole curve fits the axes.
    plot->FitX(0, 1000);
    plot->FitY(-1, 1);
    std::atomic<bool> producing{true};
    std::thread producer([series, &producing] {
        for (int index = 0; index < 20000; ++index) {
            // The lock is taken anew for each point, so drawing can get in between, and it also
            // covers the erase below.
            mpFXYDataLocker locker(series);
            series->AddData(index * 0.05, std::sin(index * 0.01), false);
            // True at index 4999, 9999, 14999 and 19999. Each time just the newest 2000 points
            // stay, so the data also shrinks while it is being drawn.
            if (index % 5000 == 4999) {
                series->EraseData(2000);
            }
        }
        producing = false;
    });
    wxBitmap bitmap(kWidth, kHeight);
    int draws = 0;
    // Bounded by the producer's end; at least one draw either way.
    do {
        // A bitmap may be selected into one device context at a time. This one ends with each
        // pass, before the next or the final context takes the bitmap.
        wxMemoryDC dc(bitmap);
        series->Plot(dc, *plot);
        ++draws;
    } while (producing && draws < 100000);
    // After the join the data no longer changes, so the last draw and the checks see the finished
    // series.
    producer.join();
    wxMemoryDC dc(bitmap);
    series->Plot(dc, *plot);
    EXPECT_TRUE(series->IsDrawn());
    EXPECT_TRUE(series->VisibleBoundsValid());
    EXPECT_LE(series->GetVisibleBounds().max, 1.5);
}

// A series in a plot fitted to 0 .. xMax, 0 .. 1, and a memory device
// context of the plot's size to draw it on.
class SeriesDrawTest : public PlotWindowTest {
protected:
    void SetUp() override
    {
        PlotWindowTest::SetUp();
        // A skip or a fatal failure in the base SetUp only returns from that method, so it has to
        // be checked here before the plot's members are used.
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        bitmap = std::make_unique<wxBitmap>(kWidth, kHeight);
        dcHolder = std::make_unique<wxMemoryDC>(*bitmap);
    }
    void TearDown() override
    {
        // The context goes first, because it still has the bitmap selected.
        dcHolder.reset();
        bitmap.reset();
        PlotWindowTest::TearDown();
    }

    wxDC& Dc() { return *dcHolder; }

    // The y axis is fixed at 0 to 1 whatever the data is; only the x range is chosen by the test.
    mpFXYVector* AddSeries(const std::vector<double>& xs, const std::vector<double>& ys, double xMax)
    {
        auto* series = new mpFXYVector("drawn");
        plot->AddLayer(series);
        series->ReplaceData(xs, ys);
        plot->FitX(0, xMax);
        plot->FitY(0, 1);
        return series;
    }

    std::unique_ptr<wxBitmap> bitmap;
    std::unique_ptr<wxMemoryDC> dcHolder;
};

TEST_F(SeriesDrawTest, UnequalVectorsDraw)
{
    mpFXYVector* series = AddSeries({0, 1, 2, 3}, {0, 1}, 3);
    series->Plot(Dc(), *plot);
    EXPECT_TRUE(series->IsDrawn());

    // Plotting a hidden series has to clear the flag left by the draw before.
    series->visible = false;
    series->Plot(Dc(), *plot);
    EXPECT_FALSE(series->IsDrawn());
}

TEST_F(SeriesDrawTest, VisibleBoundsFollowTheDataOverDraws)
{
    mpFXYVector* series = AddSeries({0, 1, 2}, {0, 0.01, 1}, 2);
    // The first draw takes the data's range as it is, 0 to 1, with no easing.
    series->Plot(Dc(), *plot);
    ASSERT_TRUE(series->VisibleBoundsValid());
    EXPECT_EQ(series->GetVisibleBounds().min, 0);
    EXPECT_EQ(series->GetVisibleBounds().max, 1);

    // The data jumps to 100: the bounds ease towards it.
    series->ReplaceData({0, 1, 2}, {100, 100.01, 101});
    series->Plot(Dc(), *plot);
    // Each draw covers 70 % of the way to the new range: from 0 towards 100 gives 70, and from 1
    // towards 101 gives 71. The tolerance allows for rounding.
    EXPECT_NEAR(series->GetVisibleBounds().min, 70, 1e-9);
    EXPECT_NEAR(series->GetVisibleBounds().max, 1 + 100 * 0.7, 1e-9);
}

}  // namespace

namespace {

// Gives an empty text if the file can't be opened, so a search in it then fails.
std::string ReadText(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST_F(PlotWindowTest, LonePointIsADotOfThePensWidth)
{
    tavorin::test::TempDir dir;
    // The radius is half the pen width in whole pixels, but at least 1: width 5 gives 2, and width
    // 1 gives 1 and not 0.
    const struct {
        int penWidth;
        const char* ellipse;
    } cases[] = {{1, "cx=\"20.00\" cy=\"30.00\" rx=\"1.00\" ry=\"1.00\""},
                 {5, "cx=\"20.00\" cy=\"30.00\" rx=\"2.00\" ry=\"2.00\""}};
    for (const auto& c : cases) {
        const std::string path = (dir.Path() / ("dot" + std::to_string(c.penWidth) + ".svg")).string();
        mpFXYVector series("dot");
        series.pen = wxPen(wxColour(255, 0, 0), c.penWidth);
        {
            // The block closes the SVG context, so that the file is complete before it is read.
            wxSVGFileDC dc(path, kWidth, kHeight);
            std::vector<plot::DevicePoint> points{{20, 30}};
            series.PlotPoints(dc, points);
        }
        const std::string svg = ReadText(path);
        EXPECT_NE(svg.find(c.ellipse), std::string::npos) << svg;
        // A single point has no neighbour to connect to, so no line may be written.
        EXPECT_EQ(svg.find("<path"), std::string::npos) << svg;
    }
}

TEST_F(PlotWindowTest, LegendSizeFollowsTheNames)
{
    // The start position lies outside the window on purpose, and the size is too small for the
    // names.
    auto* legend = new mpInfoLegend(wxRect(900, 900, 1, 1));
    legend->name = "legend";
    plot->AddLayer(new mpFXYVector("short"));
    auto* hidden = new mpFXYVector("a much longer name");
    hidden->visible = false;
    plot->AddLayer(hidden);
    plot->AddLayer(legend);
    wxBitmap bitmap(kWidth, kHeight);
    wxMemoryDC dc(bitmap);
    legend->Plot(dc, *plot);
    // Measured on the context the legend was drawn on, since the size of a text depends on the
    // font.
    const wxSize longest = dc.GetTextExtent("a much longer name");
    const wxSize shortest = dc.GetTextExtent("short");
    // The width follows the longest name and the height adds up both lines. The longest name
    // belongs to the hidden series, so hidden series keep their entry.
    EXPECT_EQ(legend->GetSize(), wxSize(15 + 10 + longest.x, 10 + longest.y + shortest.y));
    // Kept inside the window.
    EXPECT_EQ(legend->GetPosition(), wxPoint(kWidth, kHeight));

    auto* empty = new mpInfoLegend(wxRect(5, 5, 1, 1));
    // The earlier layers, including the first legend, must not be used from here on.
    plot->DelAllLayers(true);
    plot->AddLayer(new mpFXYVector(""));
    plot->AddLayer(empty);
    empty->Plot(dc, *plot);
    // A series with an empty name gives no entry, so the box keeps the size it was made with.
    EXPECT_EQ(empty->GetSize(), wxSize(1, 1));
}

}  // namespace
