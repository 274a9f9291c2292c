// Renders in a paint go to pixels the display shares: they must show what
// a render into the toolkit's bitmap shows, pixel for pixel, and be made
// once per size.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <ostream>
#include <random>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include <wx/dc.h>
#include <wx/dcgraph.h>
#include <wx/dcmemory.h>
#include <wx/graphics.h>

#include "PlotWindowFixture.h"
#include "wx/controls/PlotDecimation.h"
#include "wx/controls/PlotPixels.h"

namespace {

using tavorin::test::PlotWindowTest;
using tavorin::test::PumpEvents;
using tavorin::test::PumpEventsUntil;

class PlotPixelsTest : public PlotWindowTest {
protected:
    void SetUp() override
    {
        PlotWindowTest::SetUp();
        if (HasFatalFailure() || IsSkipped()) {
            return;
        }
        plot->SetColourTheme(APPEARANCE_LIGHT);
        plot->SetRenderInterval(25);
        plot->SetAutoScaleY(false);
        plot->AddLayer(new mpScaleX("x", true));
        plot->AddLayer(new mpScaleY("y", true));
        // Steep and shallow slopes, two pen widths.
        for (int index = 0; index < 2; ++index) {
            auto* series = new mpFXYVector(wxString::Format("%d", index));
            std::vector<double> xs;
            std::vector<double> ys;
            for (int point = 0; point <= 3000; ++point) {
                xs.push_back(point / 100.0);
                ys.push_back(std::sin(xs.back() * (1 + 3 * index)) + 0.2 * std::sin(xs.back() * 40));
            }
            series->ReplaceData(xs, ys);
            series->pen = wxPen(index == 0 ? *wxBLUE : *wxRED, 1 + index, wxPENSTYLE_SOLID);
            plot->AddLayer(series);
        }
        plot->FitX(0, 30);
        plot->FitY(-1.5, 1.5);
    }

    // A paint tick that renders, handled before returning (bounded only as
    // a hang guard).
    void RenderInPaint()
    {
        const mpWindow::RenderStats before = plot->GetRenderStats();
        plot->RefreshPlot();
        mpHandler::Paint();
        wxTheApp->ProcessPendingEvents();
        plot->Update();
        PumpEventsUntil([&] { return plot->GetRenderStats().renders != before.renders; });
        ASSERT_GT(plot->GetRenderStats().renders, before.renders);
    }

    // The same draw into a bitmap through a memory context, as renders
    // outside a paint draw.
    wxImage DrawIntoBitmap(GraphicsRenderer renderer)
    {
        wxBitmap bitmap;
        bitmap.CreateWithDIPSize(wxSize(kWidth, kHeight), 1, 24);
        {
            wxMemoryDC memory(bitmap);
            memory.SetFont(plot->GetFont());
            if (renderer == RENDERER_CAIRO) {
                wxGCDC graphics(wxGraphicsRenderer::GetCairoRenderer()->CreateContext(memory));
                graphics.GetGraphicsContext()->SetAntialiasMode(wxANTIALIAS_NONE);
                graphics.SetFont(plot->GetFont());
                plot->Draw(graphics);
            } else {
                memory.GetGraphicsContext()->SetAntialiasMode(wxANTIALIAS_NONE);
                plot->Draw(memory);
            }
        }
        return bitmap.ConvertToImage();
    }
};

int DifferingPixels(const wxImage& shown, const wxImage& reference)
{
    int differing = 0;
    for (int y = 0; y < reference.GetHeight(); ++y) {
        for (int x = 0; x < reference.GetWidth(); ++x) {
            differing += shown.GetRed(x, y) != reference.GetRed(x, y) ||
                         shown.GetGreen(x, y) != reference.GetGreen(x, y) ||
                         shown.GetBlue(x, y) != reference.GetBlue(x, y);
        }
    }
    return differing;
}

// Fresh white pixels of size and a DC drawing on them without antialiasing.
std::unique_ptr<wxDC> WhiteCanvas(PlotPixels& pixels, const wxSize& size)
{
    pixels.Create(size, nullptr);
    std::unique_ptr<wxDC> dc = pixels.CreateDC();
    wxGraphicsContext* context = dc->GetGraphicsContext();
    context->SetAntialiasMode(wxANTIALIAS_NONE);
    context->SetBrush(*wxWHITE_BRUSH);
    context->SetPen(wxNullGraphicsPen);
    context->DrawRectangle(0, 0, size.x, size.y);
    return dc;
}

wxImage WhiteImage(const wxSize& size)
{
    wxImage white(size);
    white.SetRGB(wxRect(size), 255, 255, 255);
    return white;
}

// A drawing straight into the pixels against the reference drawing it
// replaces: taken as expected, and then the same pixels as the reference
// (which shows something, or the comparison would say little); otherwise
// nothing drawn.
template <class Reference>
void ExpectTakenAndAlike(bool expected, bool taken, const wxImage& straight, Reference reference)
{
    EXPECT_EQ(taken, expected);
    const wxImage white = WhiteImage(straight.GetSize());
    if (!expected) {
        EXPECT_EQ(DifferingPixels(straight, white), 0);
        return;
    }
    const wxImage drawn = reference();
    EXPECT_GT(DifferingPixels(drawn, white), 0);
    EXPECT_EQ(DifferingPixels(straight, drawn), 0);
}

TEST_F(PlotPixelsTest, ARenderInAPaintShowsWhatABitmapRenderShows)
{
    for (GraphicsRenderer renderer : {RENDERER_DISABLED, RENDERER_CAIRO}) {
        plot->SetGraphicsRenderer(renderer, false);
        // The axes' lines are set straight; the second render copies their
        // texts from the stamps the first made.
        for (int render = 0; render < 2; ++render) {
            const mpWindow::RenderStats before = plot->GetRenderStats();
            RenderInPaint();
            ASSERT_TRUE(plot->RendersToSharedPixels()) << renderer;
            EXPECT_GT(plot->GetRenderStats().stampedTexts, before.stampedTexts) << renderer;
            EXPECT_GT(plot->GetRenderStats().axisLinesSet, before.axisLinesSet) << renderer;
            const wxImage shown = plot->GetPlotBitmap().ConvertToImage();
            ASSERT_GE(shown.GetWidth(), kWidth);
            ASSERT_GE(shown.GetHeight(), kHeight);
            const wxImage reference = DrawIntoBitmap(renderer);
            EXPECT_EQ(DifferingPixels(shown, reference), 0) << renderer << " render " << render;
        }
    }
}

TEST_F(PlotPixelsTest, ThinLinesHeldForOneWriteShowWhatWritingEachSeriesInTurnShows)
{
    // Over the fixture's two, overlapping series of several colours and
    // widths: thin ones on both sides of wider ones, and a lone point
    // drawn as a dot between held lines.
    const wxColour colours[] = {wxColour(0, 160, 0), *wxBLACK, wxColour(200, 0, 200), wxColour(0, 200, 200),
                                wxColour(250, 120, 0), wxColour(90, 90, 250)};
    const int widths[] = {1, 1, 3, 1, 2, 1};
    for (int index = 0; index < 6; ++index) {
        auto* series = new mpFXYVector(wxString::Format("over %d", index));
        std::vector<double> xs;
        std::vector<double> ys;
        for (int point = 0; point <= 3000; ++point) {
            xs.push_back(point / 100.0);
            ys.push_back(1.2 * std::sin(xs.back() * (2 + index) + index) + 0.1 * std::sin(xs.back() * 25));
        }
        if (index == 1) {
            ys[1499] = std::nan("");
            ys[1501] = std::nan("");
        }
        series->ReplaceData(xs, ys);
        series->pen = wxPen(colours[index], widths[index], wxPENSTYLE_SOLID);
        plot->AddLayer(series);
    }
    for (GraphicsRenderer renderer : {RENDERER_DISABLED, RENDERER_CAIRO}) {
        plot->SetGraphicsRenderer(renderer, false);
        plot->SetHoldThinLines(false);
        RenderInPaint();
        ASSERT_TRUE(plot->RendersToSharedPixels()) << renderer;
        const wxImage inTurn = plot->GetPlotBitmap().ConvertToImage();
        plot->SetHoldThinLines(true);
        RenderInPaint();
        const wxImage held = plot->GetPlotBitmap().ConvertToImage();
        EXPECT_EQ(DifferingPixels(held, inTurn), 0) << renderer;
        // Every series shows somewhere, or the comparison would say little.
        for (const wxColour& colour : colours) {
            int shown = 0;
            for (int y = 0; y < kHeight; ++y) {
                for (int x = 0; x < kWidth; ++x) {
                    shown += held.GetRed(x, y) == colour.Red() && held.GetGreen(x, y) == colour.Green() &&
                             held.GetBlue(x, y) == colour.Blue();
                }
            }
            EXPECT_GT(shown, 0) << colour.GetAsString().ToStdString() << " " << renderer;
        }
    }
}

TEST_F(PlotPixelsTest, SharedPixelsAreMadeOncePerSizeAndOnlyGrow)
{
    RenderInPaint();
    ASSERT_TRUE(plot->RendersToSharedPixels());
    const unsigned long allocations = plot->GetRenderStats().bitmapAllocations;
    for (int render = 0; render < 5; ++render) {
        RenderInPaint();
    }
    EXPECT_EQ(plot->GetRenderStats().bitmapAllocations, allocations);

    plot->SetSize(kWidth / 2, kHeight / 2);
    plot->UpdateSize();
    RenderInPaint();
    EXPECT_EQ(plot->GetRenderStats().bitmapAllocations, allocations);
    EXPECT_EQ(plot->GetPlotBitmap().GetSize(), wxSize(kWidth, kHeight));

    plot->SetSize(kWidth + 40, kHeight);
    plot->UpdateSize();
    RenderInPaint();
    EXPECT_EQ(plot->GetRenderStats().bitmapAllocations, allocations + 1);
    EXPECT_EQ(plot->GetPlotBitmap().GetSize(), wxSize(kWidth + 40, kHeight));
    EXPECT_TRUE(plot->RendersToSharedPixels());
}

struct SpanFillCase {
    std::string name;
    // A clip in the context's units, none when empty.
    wxRect2DDouble clip;
    // Moves the context's origin.
    double shiftX;
    double shiftY;
    wxColour colour;
    // Whether the pixels are set straight; otherwise nothing is drawn.
    bool direct;
};

class PlotPixelsSpans : public testing::TestWithParam<SpanFillCase> {
protected:
    static constexpr int kSide = 40;

    // The spans filled into fresh white pixels, straight or as rectangles
    // through cairo; the image and whether FillSpans took them.
    static std::pair<wxImage, bool> Fill(const SpanFillCase& fill, bool straight)
    {
        // Columns at the edges and beyond, spans across the clip's edges.
        const std::vector<plot::ColumnSpan> spans = {{-1, 3, 9},  {0, 0, 0},    {3, -5, 50}, {7, 10, 12},
                                                     {8, 11, 11}, {20, 30, 39}, {39, 0, 39}, {40, 2, 4}};
        PlotPixels pixels;
        bool taken = false;
        {
            std::unique_ptr<wxDC> dc = WhiteCanvas(pixels, wxSize(kSide, kSide));
            wxGraphicsContext* context = dc->GetGraphicsContext();
            context->Translate(fill.shiftX, fill.shiftY);
            if (!fill.clip.IsEmpty()) {
                context->Clip(fill.clip.m_x, fill.clip.m_y, fill.clip.m_width, fill.clip.m_height);
            }
            if (straight) {
                taken = PlotPixels::FillSpans(*context, spans, fill.colour);
            } else {
                wxGraphicsPath path = context->CreatePath();
                for (const plot::ColumnSpan& span : spans) {
                    path.AddRectangle(span.column, span.top, 1, span.bottom - span.top + 1);
                }
                context->SetBrush(context->CreateBrush(wxBrush(fill.colour)));
                context->FillPath(path);
            }
        }
        return {pixels.ToBitmap().ConvertToImage(), taken};
    }
};

TEST_P(PlotPixelsSpans, SetWhatFillingTheRectanglesLightsOrNothing)
{
    const SpanFillCase& fill = GetParam();
    const auto [straight, taken] = Fill(fill, true);
    ExpectTakenAndAlike(fill.direct, taken, straight, [&fill] { return Fill(fill, false).first; });
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PlotPixelsSpans,
    testing::Values(SpanFillCase{"Unclipped", {}, 0, 0, *wxBLUE, true},
                    SpanFillCase{"Clipped", {2, 4, 20, 9}, 0, 0, wxColour(10, 200, 30), true},
                    SpanFillCase{"Moved", {}, 5, -3, *wxRED, true},
                    SpanFillCase{"MovedAndClipped", {1, 1, 30, 30}, 3, 2, *wxRED, true},
                    SpanFillCase{"HalfPixelMove", {}, 0.5, 0, *wxRED, false},
                    // Without antialiasing cairo takes the clip to whole pixels.
                    SpanFillCase{"SnappedClip", {2.5, 2, 10, 10}, 0, 0, *wxRED, true},
                    SpanFillCase{"Translucent", {}, 0, 0, wxColour(255, 0, 0, 128), false}),
    [](const testing::TestParamInfo<SpanFillCase>& info) { return info.param.name; });


struct StrokeCase {
    std::string name;
    std::vector<wxPoint> points;
    // The DC's user scale: device pixels per unit.
    double scale;
    int penWidth;
    // A clip in the DC's units, none when empty.
    wxRect clip;
    // Whether StrokeLines takes the line; otherwise nothing is drawn.
    bool direct;
};

void PrintTo(const StrokeCase& stroke, std::ostream* out) { *out << stroke.name; }

class PlotPixelsStrokes : public testing::TestWithParam<StrokeCase> {
protected:
    static inline const wxSize kSize{120, 90};

    // The line stroked into fresh white pixels, by StrokeLines or by the
    // DC's DrawLines; the image and whether StrokeLines took it.
    static std::pair<wxImage, bool> Stroke(const StrokeCase& stroke, bool straight)
    {
        PlotPixels pixels;
        bool taken = false;
        {
            std::unique_ptr<wxDC> dc = WhiteCanvas(pixels, kSize);
            dc->SetUserScale(stroke.scale, stroke.scale);
            if (!stroke.clip.IsEmpty()) {
                dc->SetClippingRegion(stroke.clip);
            }
            // The series' line: round caps, bevelled joins.
            wxPen pen(wxColour(200, 30, 60), stroke.penWidth, wxPENSTYLE_SOLID);
            pen.SetJoin(wxJOIN_BEVEL);
            dc->SetPen(pen);
            if (straight) {
                taken = PlotPixels::StrokeLines(*dc->GetGraphicsContext(), pen, stroke.points.data(), stroke.points.size());
            } else {
                dc->DrawLines(static_cast<int>(stroke.points.size()), stroke.points.data());
            }
        }
        return {pixels.ToBitmap().ConvertToImage(), taken};
    }
};

TEST_P(PlotPixelsStrokes, LightWhatTheDcsLinesLightOrNothing)
{
    const StrokeCase& stroke = GetParam();
    const auto [straight, taken] = Stroke(stroke, true);
    ExpectTakenAndAlike(stroke.direct, taken, straight, [&stroke] { return Stroke(stroke, false).first; });
}

// Steps of a few pixels in any direction, repeated points included, partly
// beyond the image's edges.
std::vector<wxPoint> RandomWalk(unsigned seed, int count)
{
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> stepX(0, 2);
    std::uniform_int_distribution<int> stepY(-7, 7);
    std::vector<wxPoint> points{wxPoint(-3, 45)};
    for (int index = 1; index < count; ++index) {
        points.emplace_back(points.back().x + stepX(random), points.back().y + stepY(random));
    }
    return points;
}

// What a decimated series gives: per column its first, lowest, highest
// and last row.
std::vector<wxPoint> ColumnExtremes()
{
    std::vector<wxPoint> points;
    for (int column = 2; column < 118; ++column) {
        const int middle = 45 + static_cast<int>(30 * std::sin(column / 9.0));
        const int swing = 2 + column % 7;
        points.emplace_back(column, middle);
        points.emplace_back(column, middle - swing);
        points.emplace_back(column, middle + swing);
        points.emplace_back(column, middle + (column % 3) - 1);
    }
    return points;
}

std::vector<wxPoint> Steep()
{
    std::vector<wxPoint> points;
    for (int column = 4; column < 110; column += 1 + column % 2) {
        points.emplace_back(column, column % 4 < 2 ? 3 : 86);
    }
    return points;
}

const wxRect kNoClip;

INSTANTIATE_TEST_SUITE_P(
    Cases, PlotPixelsStrokes,
    testing::Values(StrokeCase{"RandomWalk", RandomWalk(7, 160), 1, 2, kNoClip, true},
                    StrokeCase{"RandomWalkScaled", RandomWalk(11, 160), 1.25, 2, kNoClip, true},
                    StrokeCase{"RandomWalkWide", RandomWalk(13, 160), 1, 4, kNoClip, true},
                    StrokeCase{"ColumnExtremes", ColumnExtremes(), 1, 2, kNoClip, true},
                    StrokeCase{"ColumnExtremesScaled", ColumnExtremes(), 1.25, 2, kNoClip, true},
                    StrokeCase{"ColumnExtremesClipped", ColumnExtremes(), 1, 2, wxRect(10, 20, 80, 40), true},
                    StrokeCase{"Steep", Steep(), 1, 2, kNoClip, true},
                    StrokeCase{"SteepScaled", Steep(), 1.25, 2, kNoClip, true},
                    StrokeCase{"Flat", {{3, 40}, {60, 40}, {116, 40}, {116, 41}, {3, 41}}, 1, 2, kNoClip, true},
                    StrokeCase{"NearlyFlat", {{0, 50}, {119, 51}, {0, 52}}, 1.25, 2, kNoClip, true},
                    StrokeCase{"OnePointTwice", {{30, 30}, {30, 30}}, 1, 2, kNoClip, true},
                    StrokeCase{"OnePointScaled", {{30, 30}, {30, 30}, {30, 30}}, 1.25, 2, kNoClip, true},
                    StrokeCase{"ThereAndBack", {{30, 30}, {31, 30}, {30, 30}}, 1, 2, kNoClip, true},
                    StrokeCase{"ImageEdges",
                               {{0, 0}, {0, 89}, {-1, 89}, {119, 0}, {120, 0}, {119, 89}, {120, 90}},
                               1,
                               2,
                               kNoClip,
                               true},
                    StrokeCase{"Beyond", {{-20, -5}, {140, 100}, {-20, 100}}, 1, 2, kNoClip, true},
                    // Odd widths sit on pixel centres, which the toolkit's
                    // stroke moves to itself.
                    StrokeCase{"OnePixel", RandomWalk(7, 160), 1, 1, kNoClip, false},
                    StrokeCase{"ThreePixels", RandomWalk(7, 160), 1, 3, kNoClip, false}),
    [](const testing::TestParamInfo<StrokeCase>& info) { return info.param.name; });


// Wide solid lines the plot fills as pixel columns itself, against the DC's
// stroke of the same points and pen: the same pixels, up to a pixel where
// the line turns or ends.
struct WideCase {
    std::string name;
    std::vector<wxPoint> points;
};

void PrintTo(const WideCase& wide, std::ostream* out) { *out << wide.name; }

class PlotPixelsWideSpans : public testing::TestWithParam<std::tuple<WideCase, int>> {
protected:
    static inline const wxSize kSize{120, 90};

    static wxImage Stroked(const std::vector<wxPoint>& points, int width)
    {
        PlotPixels pixels;
        {
            std::unique_ptr<wxDC> dc = WhiteCanvas(pixels, kSize);
            wxPen pen(kColour, width, wxPENSTYLE_SOLID);
            pen.SetJoin(wxJOIN_BEVEL);
            dc->SetPen(pen);
            dc->DrawLines(static_cast<int>(points.size()), points.data());
        }
        return pixels.ToBitmap().ConvertToImage();
    }

    static wxImage Filled(const std::vector<wxPoint>& points, int width)
    {
        std::vector<plot::DevicePoint> devicePoints;
        for (const wxPoint& point : points) {
            devicePoints.push_back(plot::DevicePoint{point.x, point.y});
        }
        std::vector<plot::ColumnSpan> spans;
        plot::WideLineSpans(devicePoints, width, plot::DeviceArea{0, 0, kSize.x, kSize.y}, spans);
        PlotPixels pixels;
        {
            std::unique_ptr<wxDC> dc = WhiteCanvas(pixels, kSize);
            EXPECT_TRUE(PlotPixels::FillSpans(*dc->GetGraphicsContext(), spans, kColour));
        }
        return pixels.ToBitmap().ConvertToImage();
    }

    static inline const wxColour kColour{200, 30, 60};
};

// The distance from (x, y) to the segment from a to b.
double DistanceToSegment(double x, double y, const wxPoint& a, const wxPoint& b)
{
    const double dx = b.x - a.x;
    const double dy = b.y - a.y;
    const double squared = dx * dx + dy * dy;
    const double along = squared == 0 ? 0 : std::clamp(((x - a.x) * dx + (y - a.y) * dy) / squared, 0.0, 1.0);
    return std::hypot(x - a.x - along * dx, y - a.y - along * dy);
}

TEST_P(PlotPixelsWideSpans, LightWhatTheStrokeLightsUpToAPixelAtTheJoins)
{
    const WideCase& wide = std::get<0>(GetParam());
    const int width = std::get<1>(GetParam());
    const std::vector<wxPoint>& points = wide.points;
    const wxImage stroked = Stroked(points, width);
    const wxImage filled = Filled(points, width);
    ASSERT_GT(DifferingPixels(stroked, WhiteImage(kSize)), 0);
    const double reach = 0.5 * width + 1;
    const double offset = width % 2 == 1 ? 0.5 : 0.0;
    int nearJoins = 0;
    int elsewhere = 0;
    for (int y = 0; y < kSize.y; ++y) {
        for (int x = 0; x < kSize.x; ++x) {
            const bool strokeLit = stroked.GetBlue(x, y) != 255;
            if (strokeLit == (filled.GetBlue(x, y) != 255)) {
                continue;
            }
            const double centreX = x + 0.5 - offset;
            const double centreY = y + 0.5 - offset;
            // Within a pixel of the pen's square around a point of the line.
            const bool nearJoin = std::any_of(points.begin(), points.end(), [&](const wxPoint& point) {
                return std::abs(centreX - point.x) <= reach && std::abs(centreY - point.y) <= reach;
            });
            // The stroke's outline also fills part of a sharp angle's
            // inside, between its two lines where their edges have crossed;
            // the columns light only the lines.
            bool sharpAngle = false;
            for (std::size_t index = 1; strokeLit && !sharpAngle && index + 1 < points.size(); ++index) {
                const wxPoint in = points[index] - points[index - 1];
                const wxPoint out = points[index + 1] - points[index];
                sharpAngle = in.x * out.x + in.y * out.y < 0 &&
                             DistanceToSegment(centreX, centreY, points[index - 1], points[index]) <= width &&
                             DistanceToSegment(centreX, centreY, points[index], points[index + 1]) <= width;
            }
            nearJoins += nearJoin && !sharpAngle;
            // A pixel centre within a hair of the line's edge may fall to
            // either side of the stroke's rounding.
            elsewhere += !nearJoin && !sharpAngle;
        }
    }
    // Most joins show no difference at all.
    EXPECT_LE(nearJoins, static_cast<int>(points.size()) / 3 + 2);
    EXPECT_LE(elsewhere, 2);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PlotPixelsWideSpans,
    testing::Combine(testing::Values(WideCase{"RandomWalk", RandomWalk(7, 160)},
                                     WideCase{"RandomWalkOther", RandomWalk(13, 160)},
                                     WideCase{"ColumnExtremes", ColumnExtremes()}, WideCase{"Steep", Steep()},
                                     WideCase{"Flat", {{3, 40}, {60, 40}, {116, 40}, {116, 41}, {3, 41}}},
                                     WideCase{"NearlyFlat", {{0, 50}, {119, 51}, {0, 52}}},
                                     WideCase{"Slopes", {{5, 80}, {25, 65}, {45, 80}, {53, 74}, {70, 74}, {71, 10}}},
                                     WideCase{"OnePointTwice", {{30, 30}, {30, 30}}},
                                     WideCase{"ThereAndBack", {{30, 30}, {31, 30}, {30, 30}}},
                                     // Column -1 marks a gap among device points.
                                     WideCase{"ImageEdges", {{0, 0}, {0, 89}, {-2, 89}, {119, 0}, {120, 0}, {119, 89}, {120, 90}}},
                                     WideCase{"Beyond", {{-20, -5}, {140, 100}, {-20, 100}}},
                                     WideCase{"FarOff", {{-100000, 45}, {60, 45}, {61, -1000000}, {62, 45}, {1000000, 46}}}),
                     testing::Values(2, 3)),
    [](const testing::TestParamInfo<std::tuple<WideCase, int>>& info) {
        return std::get<0>(info.param).name + "Width" + std::to_string(std::get<1>(info.param));
    });

}  // namespace
