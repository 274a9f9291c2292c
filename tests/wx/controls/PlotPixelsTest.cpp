// Renders in a paint go to pixels the display shares: they must show what
// a render into the toolkit's bitmap shows, pixel for pixel, and be made
// once per size.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include <wx/dc.h>
#include <wx/dcgraph.h>
#include <wx/dcmemory.h>
#include <wx/graphics.h>

#include "PlotWindowFixture.h"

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

}  // namespace
