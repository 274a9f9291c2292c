// Paint ticks under a display: the test is the main frame's timer and gives
// each tick by hand; renders are counted in paint events, never timed.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

#include "PlotWindowFixture.h"
#include "wx/controls/BitmapThread.h"

namespace {

using tavorin::test::PlotWindowTest;
using tavorin::test::PumpEvents;
using tavorin::test::PumpEventsUntil;

// One paint tick: the deferred calls of mpHandler::Paint run, and when a
// window asked for a refresh its paint event is handled before the next
// tick (bounded only as a hang guard).
void Tick(const std::vector<mpWindow*>& windows)
{
    std::vector<mpWindow::RenderStats> before;
    for (const mpWindow* window : windows) {
        before.push_back(window->GetRenderStats());
    }
    mpHandler::Paint();
    wxTheApp->ProcessPendingEvents();
    for (std::size_t index = 0; index < windows.size(); ++index) {
        mpWindow* window = windows[index];
        if (window->GetRenderStats().refreshes == before[index].refreshes) {
            continue;
        }
        window->Update();
        PumpEventsUntil([&] { return window->GetRenderStats().paints != before[index].paints; });
        ASSERT_GT(window->GetRenderStats().paints, before[index].paints) << "no paint event came";
    }
}

mpFXYVector* FlatSeries(const wxString& name, double y)
{
    auto* series = new mpFXYVector(name);
    std::vector<double> xs;
    std::vector<double> ys;
    for (int index = 0; index <= 100; ++index) {
        xs.push_back(index / 10.0);
        ys.push_back(y);
    }
    series->ReplaceData(xs, ys);
    return series;
}

class PlotPacing : public PlotWindowTest {
protected:
    // A further plot window beside the fixture's, shown on screen.
    mpWindow* AddPlot(const wxString& name)
    {
        auto* added = new mpWindow(plot->GetParent(), wxID_ANY, name);
        added->SetSize(20, 20, kWidth, kHeight);
        PumpEventsUntil([&] { return added->IsShownOnScreen(); });
        EXPECT_TRUE(added->IsShownOnScreen());
        return added;
    }

    // The fixture's plot with one flat series, fitted, without auto-scale.
    void MakeSteady(int interval)
    {
        plot->SetRenderInterval(interval);
        plot->SetAutoScaleY(false);
        plot->AddLayer(FlatSeries("steady", 1));
        plot->Fit();
    }
};

TEST_F(PlotPacing, RendersAtMostOncePerRenderIntervalCountedInPaints)
{
    struct Case {
        int interval;
        unsigned long paintsPerRender;
    };
    // 10 ms would divide by zero as 10 / 25; it renders on every paint.
    const Case cases[] = {{200, 8}, {50, 2}, {10, 1}};
    for (const Case& c : cases) {
        mpWindow* paced = AddPlot("paced");
        paced->SetRenderInterval(c.interval);
        for (unsigned long tick = 0; tick < 3 * c.paintsPerRender + 1; ++tick) {
            paced->RefreshPlot();
            Tick({paced});
        }
        const mpWindow::RenderStats stats = paced->GetRenderStats();
        EXPECT_GE(stats.paints, 3 * c.paintsPerRender) << c.interval;
        EXPECT_EQ(stats.renders, stats.paints / c.paintsPerRender) << c.interval;
        paced->Destroy();
        PumpEvents();
    }
}

TEST_F(PlotPacing, AWindowWithoutChangesRefreshesOnTheChangeTickAndTwoMore)
{
    MakeSteady(25);
    // Settle whatever the set-up changed.
    for (int tick = 0; tick < 10; ++tick) {
        Tick({plot});
    }
    ASSERT_FALSE(plot->NeedsRedraw());
    const unsigned long quiet = plot->GetRenderStats().refreshes;
    Tick({plot});
    EXPECT_EQ(plot->GetRenderStats().refreshes, quiet);

    plot->RefreshPlot();
    std::vector<unsigned long> refreshes;
    for (int tick = 0; tick < 5; ++tick) {
        Tick({plot});
        refreshes.push_back(plot->GetRenderStats().refreshes - quiet);
    }
    EXPECT_EQ(refreshes, (std::vector<unsigned long>{1, 2, 3, 3, 3}));
}

TEST_F(PlotPacing, PaintsBetweenRendersCopyOnlyWhatTheToolkitAsksFor)
{
    MakeSteady(50);
    for (int tick = 0; tick < 6; ++tick) {
        plot->RefreshPlot();
        Tick({plot});
    }
    // Changes on every tick: a render on every 2nd paint, and only those
    // paints copy the whole bitmap.
    const mpWindow::RenderStats before = plot->GetRenderStats();
    for (int tick = 0; tick < 8; ++tick) {
        plot->RefreshPlot();
        Tick({plot});
    }
    const mpWindow::RenderStats changing = plot->GetRenderStats();
    EXPECT_EQ(changing.paints - before.paints, 8u);
    EXPECT_EQ(changing.renders - before.renders, 4u);
    EXPECT_EQ(changing.fullCopies - before.fullCopies, 4u);

    // An expose asks for the whole window: it gets the whole bitmap.
    frame->Hide();
    PumpEvents();
    frame->Show();
    PumpEventsUntil([&] { return plot->GetRenderStats().fullCopies != changing.fullCopies; });
    EXPECT_GT(plot->GetRenderStats().fullCopies, changing.fullCopies);
}

TEST_F(PlotPacing, ARenderInAPaintThatCopiedOnlyAPixelIsShownWholeAtTheNext)
{
    MakeSteady(25);
    plot->RefreshPlot();
    Tick({plot});
    ASSERT_FALSE(plot->NeedsRedraw());
    // A follow-up tick with nothing new asks for a pixel only; a change
    // comes before its paint, and that paint renders.
    const mpWindow::RenderStats before = plot->GetRenderStats();
    mpHandler::Paint();
    wxTheApp->ProcessPendingEvents();
    ASSERT_EQ(plot->GetRenderStats().refreshes, before.refreshes + 1);
    plot->RefreshPlot();
    plot->Update();
    PumpEventsUntil([&] { return plot->GetRenderStats().fullCopies != before.fullCopies; });
    const mpWindow::RenderStats after = plot->GetRenderStats();
    EXPECT_GE(after.renders, before.renders + 1);
    EXPECT_EQ(after.fullCopies, before.fullCopies + 1);
    EXPECT_GE(after.paints, before.paints + 2);
}

TEST_F(PlotPacing, AnIconisedWindowNeitherRendersNorRefreshes)
{
    plot->SetRenderInterval(25);
    plot->SetIconized(true);
    const mpWindow::RenderStats before = plot->GetRenderStats();
    for (int tick = 0; tick < 4; ++tick) {
        plot->RefreshPlot();
        Tick({plot});
    }
    PumpEvents();
    const mpWindow::RenderStats iconised = plot->GetRenderStats();
    EXPECT_EQ(iconised.refreshes, before.refreshes);
    EXPECT_EQ(iconised.renders, before.renders);
    EXPECT_EQ(iconised.ticks, before.ticks + 4);

    plot->SetIconized(false);
    Tick({plot});
    EXPECT_EQ(plot->GetRenderStats().refreshes, before.refreshes + 1);
    EXPECT_GT(plot->GetRenderStats().renders, before.renders);
}

TEST_F(PlotPacing, AutoScaleFollowsAJumpOverSeveralRendersThenSettles)
{
    plot->SetRenderInterval(200);
    auto* series = FlatSeries("jump", 0);
    plot->AddLayer(series);
    plot->Fit();
    for (int render = 0; render < 50 && plot->NeedsRedraw(); ++render) {
        plot->CreatePlotBitmap();
    }
    ASSERT_FALSE(plot->NeedsRedraw());
    const double settledTop = plot->GetView().viewY.max;
    ASSERT_LT(settledTop, 1);

    series->ReplaceData(std::vector<double>{0, 5, 10}, std::vector<double>{100, 100, 100});
    plot->RefreshPlot();
    std::vector<double> tops;
    int renders = 0;
    for (; renders < 100 && plot->NeedsRedraw(); ++renders) {
        plot->CreatePlotBitmap();
        tops.push_back(plot->GetView().viewY.max);
    }
    ASSERT_LT(renders, 100) << "auto-scale never settled";
    // Eased: the top rises over several renders, never past the data.
    ASSERT_GE(tops.size(), 3u);
    EXPECT_GT(tops[0], settledTop);
    EXPECT_LT(tops[0], 99);
    EXPECT_TRUE(std::is_sorted(tops.begin(), tops.end()));
    EXPECT_NEAR(tops.back(), 100, 1);
    // Settled: further renders change nothing and ask for none.
    for (int render = 0; render < 3; ++render) {
        plot->CreatePlotBitmap();
        EXPECT_FALSE(plot->NeedsRedraw());
        EXPECT_NEAR(plot->GetView().viewY.max, tops.back(), 0.00001);
    }

    // Without auto-scale one draw clears the request.
    plot->SetAutoScaleY(false);
    series->ReplaceData(std::vector<double>{0, 5, 10}, std::vector<double>{-50, -50, -50});
    plot->RefreshPlot();
    plot->CreatePlotBitmap();
    EXPECT_FALSE(plot->NeedsRedraw());
}

TEST_F(PlotPacing, TheRegistryReachesEveryLiveWindowInCreationOrder)
{
    mpWindow* second = AddPlot("second");
    mpWindow* third = AddPlot("third");
    const std::vector<mpWindow*> expected{plot, second, third};
    EXPECT_EQ(mpHandler::m_windows, expected);

    // One deferred tick per window, run only by the event loop.
    std::vector<unsigned long> ticks;
    for (const mpWindow* window : expected) {
        ticks.push_back(window->GetRenderStats().ticks);
    }
    mpHandler::Paint();
    for (std::size_t index = 0; index < expected.size(); ++index) {
        EXPECT_EQ(expected[index]->GetRenderStats().ticks, ticks[index]);
    }
    wxTheApp->ProcessPendingEvents();
    for (std::size_t index = 0; index < expected.size(); ++index) {
        EXPECT_EQ(expected[index]->GetRenderStats().ticks, ticks[index] + 1);
    }

    auto* seriesOfPlot = FlatSeries("12", 1);
    auto* seriesOfThird = FlatSeries("12", 2);
    auto* otherOfThird = FlatSeries("13", 3);
    plot->AddLayer(seriesOfPlot);
    third->AddLayer(seriesOfThird);
    third->AddLayer(otherOfThird);
    auto* xAxis = new mpScaleX("x", true);
    auto* yAxis = new mpScaleY("y", false);
    second->AddLayer(xAxis);
    second->AddLayer(yAxis);
    for (mpWindow* window : expected) {
        window->CreatePlotBitmap();
        window->SetAutoScaleY(false);
        window->CreatePlotBitmap();
        ASSERT_FALSE(window->NeedsRedraw());
    }
    const wxColour colour(10, 200, 30);
    mpHandler::SetColour("12", colour);
    for (const mpFXY* series : {static_cast<mpFXY*>(seriesOfPlot), static_cast<mpFXY*>(seriesOfThird)}) {
        EXPECT_EQ(series->pen.GetColour(), colour);
        EXPECT_EQ(series->pen.GetWidth(), 2);
        EXPECT_EQ(series->pen.GetStyle(), wxPENSTYLE_SOLID);
    }
    EXPECT_NE(otherOfThird->pen.GetColour(), colour);
    for (const mpWindow* window : expected) {
        EXPECT_TRUE(window->NeedsRedraw());
    }

    mpHandler::EnableGridLines(false, true);
    EXPECT_FALSE(xAxis->flags[0]);
    EXPECT_TRUE(yAxis->flags[0]);

    mpHandler::SetRendering(50, true);
    for (const mpWindow* window : expected) {
        EXPECT_EQ(window->GetRenderInterval(), 50);
        EXPECT_FALSE(window->IsThreaded());
    }

    second->Destroy();
    PumpEvents();
    EXPECT_EQ(mpHandler::m_windows, (std::vector<mpWindow*>{plot, third}));
    third->Destroy();
    PumpEvents();
}

// Counts the renders of the render thread, which the test switch hands
// to it in place of drawing.
struct RenderCounter {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<bool> sizeChanged;
    std::vector<int> viewWidths;

    void Record(bool changedSize, const plot::PlotView& view)
    {
        std::lock_guard<std::mutex> guard(mutex);
        sizeChanged.push_back(changedSize);
        viewWidths.push_back(view.width);
        changed.notify_all();
    }
    bool WaitFor(std::size_t count)
    {
        std::unique_lock<std::mutex> lock(mutex);
        // Generous: a hang guard only.
        return changed.wait_for(lock, std::chrono::seconds(30), [&] { return sizeChanged.size() >= count; });
    }
    std::size_t Count()
    {
        std::lock_guard<std::mutex> guard(mutex);
        return sizeChanged.size();
    }
};

TEST_F(PlotPacing, TheRenderThreadRendersOnRequestAndStopsWithoutRenderingAgain)
{
    ASSERT_FALSE(mpWindow::IsThreadRenderingSupported());
    plot->UseThread(true);
    EXPECT_FALSE(plot->IsThreaded());

    RenderCounter counter;
    plot->SetRenderThreadTestCall(
        [&counter](bool sizeChanged, const plot::PlotView& view) { counter.Record(sizeChanged, view); });
    plot->UseThread(true);
    ASSERT_TRUE(plot->IsThreaded());
    ASSERT_NE(plot->GetRenderThread(), nullptr);

    // The next paint tick starts the thread and passes the pending redraw.
    plot->RefreshPlot();
    plot->Paint();
    ASSERT_TRUE(counter.WaitFor(1));

    {
        // The GUI thread's view changes go through the view lock.
        std::lock_guard<std::recursive_mutex> viewGuard(plot->ViewMutex());
        plot->SetMargins(0, 0, 0, 0);
    }
    plot->GetRenderThread()->ReDraw(true);
    ASSERT_TRUE(counter.WaitFor(2));

    plot->UseThread(false);
    EXPECT_FALSE(plot->IsThreaded());
    EXPECT_EQ(plot->GetRenderThread(), nullptr);
    std::lock_guard<std::mutex> guard(counter.mutex);
    EXPECT_EQ(counter.sizeChanged.size(), 2u);
    EXPECT_TRUE(counter.sizeChanged.back());
    EXPECT_EQ(counter.viewWidths.back(), kWidth);
}

}  // namespace
