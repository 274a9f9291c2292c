// Renders in a paint go to pixels the display shares: they must show what
// a render into the toolkit's bitmap shows, pixel for pixel, and be made
// once per size.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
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

TEST_F(PlotPixelsTest, ARenderInAPaintShowsWhatABitmapRenderShows)
{
    for (GraphicsRenderer renderer : {RENDERER_DISABLED, RENDERER_CAIRO}) {
        plot->SetGraphicsRenderer(renderer, false);
        RenderInPaint();
        ASSERT_TRUE(plot->RendersToSharedPixels()) << renderer;
        const wxImage shown = plot->GetPlotBitmap().ConvertToImage();
        ASSERT_GE(shown.GetWidth(), kWidth);
        ASSERT_GE(shown.GetHeight(), kHeight);
        const wxImage reference = DrawIntoBitmap(renderer);
        EXPECT_EQ(DifferingPixels(shown, reference), 0) << renderer;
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
        pixels.Create(wxSize(kSide, kSide), nullptr);
        bool taken = false;
        {
            std::unique_ptr<wxDC> dc = pixels.CreateDC();
            wxGraphicsContext* context = dc->GetGraphicsContext();
            context->SetAntialiasMode(wxANTIALIAS_NONE);
            context->SetBrush(*wxWHITE_BRUSH);
            context->SetPen(wxNullGraphicsPen);
            context->DrawRectangle(0, 0, kSide, kSide);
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
    EXPECT_EQ(taken, fill.direct);
    if (!fill.direct) {
        wxImage white(kSide, kSide);
        white.SetRGB(wxRect(0, 0, kSide, kSide), 255, 255, 255);
        EXPECT_EQ(DifferingPixels(straight, white), 0);
        return;
    }
    const wxImage reference = Fill(fill, false).first;
    // Something was drawn, or the comparison would say little.
    wxImage white(kSide, kSide);
    white.SetRGB(wxRect(0, 0, kSide, kSide), 255, 255, 255);
    EXPECT_GT(DifferingPixels(reference, white), 0);
    EXPECT_EQ(DifferingPixels(straight, reference), 0);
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

}  // namespace
