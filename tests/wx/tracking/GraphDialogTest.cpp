// The graph window: a plot of named series against elapsed time, built in
// code from the GUI settings, refitted on every size change.
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include <wx/graphics.h>

#include "wx/controls/MathPlot.h"
#include "wx/frame/TavorinStudio.h"
#include "wx/settings/TavorinStudioConfig.h"
#include "wx/support/DialogTestKit.h"
#include "wx/support/MainFrameFixture.h"
#include "wx/tracking/GraphDialog.h"

namespace studio::test {
namespace {

// The maximised state as the test says.
class ScriptedGraphDialog : public GraphDialog {
public:
    using GraphDialog::GraphDialog;
    // Lets a test switch the state without a window manager that would have to maximise a real
    // window.
    bool IsMaximized() const override { return maximizedAnswer; }
    bool maximizedAnswer = false;
};

// Holds one graph window at a time on the scripted main window. Tests call Make first, since the
// other helpers use `window` without a check, then add layers and send events directly.
class GraphWindow : public ScriptedMainFrame {
protected:
    void SetUp() override
    {
        ScriptedMainFrame::SetUp();
        // Without this check a skipped test would still go on to make the main window.
        if (IsSkipped()) {
            return;
        }
        settings.plotUpdateInterval = 50;
        // The two grid settings differ, so the first test would notice if the axes had them
        // swapped.
        settings.xAxisGrid = false;
        settings.yAxisGrid = true;
        settings.antiAliasing = true;
        MakeFrame();
    }
    void TearDown() override
    {
        // The graph window is a child of the main window, which deletes its children. It has to go
        // first, or `window` would be left owning a deleted object.
        window.reset();
        ScriptedMainFrame::TearDown();
    }
    ScriptedGraphDialog& Make()
    {
        // The bytes C2 B2 are the UTF-8 form of the superscript two; FromUTF8 decodes them
        // whatever the locale is. On a repeated call the new window is built before the old one is
        // deleted.
        window = std::make_unique<ScriptedGraphDialog>(frame, frame, "Calibration Plot - Node 5",
                                                       wxString::FromUTF8("Acceleration norm (m/s\xC2\xB2)"));
        return *window;
    }
    void TwoLayers()
    {
        // The x ranges 0 to 10 and 20 to 30 do not overlap, so only a view fitted to both layers
        // covers 0 to 30.
        window->AddLayer("first", {0, 5, 10}, {1, 2, 3}, wxPen(wxColour(255, 0, 0), 2));
        window->AddLayer("second", {20, 25, 30}, {-4, 0, 8}, wxPen(wxColour(0, 0, 255), 1, wxPENSTYLE_SHORT_DASH));
    }
    std::vector<wxString> SeriesNames() const
    {
        std::vector<wxString> names;
        mpWindow* plot = window->GetPlot();
        // The axes and the legend are layers of the plot too, so they are filtered out by kind.
        // The names come in the plot's own layer order.
        for (unsigned i = 0; i < plot->CountLayers(); ++i) {
            if (plot->GetLayer(i)->kind == LAYER_SERIES) {
                names.push_back(plot->GetLayer(i)->name);
            }
        }
        return names;
    }
    static void SendSize(wxWindow& target)
    {
        // Carries the present size, so handlers run without a real resize. ProcessEvent returns
        // only after they have run, which lets tests tell immediate work from deferred work.
        wxSizeEvent event(target.GetSize(), target.GetId());
        event.SetEventObject(&target);
        target.GetEventHandler()->ProcessEvent(event);
    }

    std::unique_ptr<ScriptedGraphDialog> window;
};

TEST_F(GraphWindow, ANewWindowIsHiddenWithTheAxesAndTheLegend)
{
    GraphDialog& graph = Make();
    EXPECT_FALSE(graph.IsShown());
    // The expected size is scaled for the display's resolution just as a fixed size would be, so
    // the check holds on any screen scale.
    EXPECT_EQ(graph.GetSize(), TavorinStudio::myFromDIP(&graph, wxSize(500, 359)));
    EXPECT_EQ(graph.GetTitle(), "Calibration Plot - Node 5");
    const long style = graph.GetWindowStyleFlag();
    EXPECT_TRUE((style & wxRESIZE_BORDER) && (style & wxMINIMIZE_BOX) && (style & wxMAXIMIZE_BOX));

    mpWindow* plot = graph.GetPlot();
    // The x axis, the y axis and the legend. Asserted, because the legend is fetched by index 2
    // below.
    ASSERT_EQ(plot->CountLayers(), 3u);
    mpScaleX* xAxis = plot->GetLayerXAxis();
    ASSERT_NE(xAxis, nullptr);
    EXPECT_EQ(xAxis->name, "Time (h:m:s)");
    EXPECT_EQ(xAxis->GetPlotMode(), PLOT_MODE_ELAPSED);
    EXPECT_FALSE(xAxis->flags[0]);
    wxString label;
    // 3725 seconds are 1 * 3600 + 2 * 60 + 5, hence one hour, two minutes and five seconds.
    xAxis->PrintLabel(3725, 0, label);
    EXPECT_EQ(label, "01:02:05");
    mpScaleY* yAxis = plot->GetLayerYAxis();
    ASSERT_NE(yAxis, nullptr);
    EXPECT_EQ(yAxis->name, graph.YLabel());
    EXPECT_TRUE(yAxis->flags[0]);
    auto* legend = dynamic_cast<mpInfoLegend*>(plot->GetLayer(2));
    ASSERT_NE(legend, nullptr);
    EXPECT_EQ(legend->name, "Legend");
    // The plot keeps an info box inside its view, which is still at its
    // first size when it first draws: only y is sure to stay as given.
    EXPECT_EQ(legend->GetPosition().y, 15);

    EXPECT_EQ(plot->GetRenderInterval(), 50);
    EXPECT_TRUE(plot->GetAntialiasing());
    EXPECT_EQ(plot->GetColourTheme(), static_cast<Appearance>(settings.plotAppearance));
}

TEST_F(GraphWindow, ThePlotTakesItsLookFromTheSettings)
{
    struct Case {
        std::uint32_t appearance;
        std::uint32_t renderer;
        bool antiAliasing;
        wxGraphicsRenderer* drawnWith;
    };
    // Each case changes the theme, the renderer and the smoothing together; a disabled renderer is
    // expected as a null pointer.
    const Case cases[] = {
        {APPEARANCE_DARK, RENDERER_CAIRO, false, wxGraphicsRenderer::GetCairoRenderer()},
        {APPEARANCE_SYSTEM, RENDERER_DISABLED, true, nullptr},
        {APPEARANCE_LIGHT, RENDERER_DEFAULT, true, wxGraphicsRenderer::GetDefaultRenderer()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.renderer);
        settings.plotAppearance = c.appearance;
        settings.graphicsRenderer = c.renderer;
        settings.antiAliasing = c.antiAliasing;
        settings.multithreadRendering = true;
        settings.plotUpdateInterval = 120;
        // A new window is made for each case after the settings are changed, because the plot
        // takes them over when it is built.
        mpWindow* plot = Make().GetPlot();
        EXPECT_EQ(plot->GetColourTheme(), static_cast<Appearance>(c.appearance));
        EXPECT_EQ(plot->GetGraphicsRenderer(), c.drawnWith);
        EXPECT_EQ(plot->GetAntialiasing(), c.antiAliasing);
        EXPECT_EQ(plot->GetRenderInterval(), 120);
        // The toolkit's renderers here cannot draw off the GUI thread.
        EXPECT_EQ(plot->IsThreaded(), mpWindow::IsThreadRenderingSupported());
        // Dropped here so that the next Make does not briefly have two windows alive. `plot` is
        // invalid from this point.
        window.reset();
    }
}

TEST_F(GraphWindow, LayersAreListedInOrderAndTheViewCoversThemAll)
{
    Make();
    TwoLayers();
    EXPECT_EQ(SeriesNames(), (std::vector<wxString>{"first", "second"}));
    ASSERT_EQ(window->Layers().size(), 2u);
    EXPECT_EQ(window->Layers()[1].series->pen.GetStyle(), wxPENSTYLE_SHORT_DASH);
    EXPECT_EQ(window->Layers()[0].series->pen.GetColour(), wxColour(255, 0, 0));
    // The limits are the extremes over both layers: x from 0 to 30, y from -4 to 8. Inequalities
    // leave room for a margin around the data.
    const plot::PlotView& view = window->GetPlot()->GetView();
    EXPECT_LE(view.viewX.min, 0);
    EXPECT_GE(view.viewX.max, 30);
    EXPECT_LE(view.viewY.min, -4);
    EXPECT_GE(view.viewY.max, 8);
}

TEST_F(GraphWindow, ClearingKeepsTheAxesAndLegendAndAddingWorksAgain)
{
    Make();
    TwoLayers();
    window->ClearLayers();
    EXPECT_TRUE(window->Layers().empty());
    EXPECT_TRUE(SeriesNames().empty());
    EXPECT_EQ(window->GetPlot()->CountLayers(), 3u);

    window->AddLayer("again", {100, 200}, {1, 1}, *wxBLACK_PEN);
    EXPECT_EQ(SeriesNames(), std::vector<wxString>{"again"});
    // The first layers began at x = 0, so a minimum of at least 99 shows that the view was fitted
    // to the new data alone. The one unit below 100 allows for a margin.
    EXPECT_GE(window->GetPlot()->GetView().viewX.max, 200);
    EXPECT_GE(window->GetPlot()->GetView().viewX.min, 99);
}

TEST_F(GraphWindow, AFixedYRangeSurvivesAResize)
{
    Make();
    TwoLayers();
    // Narrower than the data, which runs from -4 to 8, so a refit of y to the layers would be
    // noticed.
    window->FitY(-1, 1);
    mpWindow* plot = window->GetPlot();
    EXPECT_DOUBLE_EQ(plot->GetView().viewY.min, -1);
    EXPECT_DOUBLE_EQ(plot->GetView().viewY.max, 1);
    EXPECT_TRUE(plot->GetContextMenu().IsChecked(plot->GetLockYMenuId()));

    // Extends x from 30 to 60, so the resize has something to refit: x must follow while y keeps
    // its fixed range.
    window->AddLayer("later", {0, 60}, {0, 0}, *wxBLACK_PEN);
    SendSize(*window);
    EXPECT_DOUBLE_EQ(plot->GetView().viewY.min, -1);
    EXPECT_DOUBLE_EQ(plot->GetView().viewY.max, 1);
    EXPECT_GE(plot->GetView().viewX.max, 60);
}

TEST_F(GraphWindow, TheCloseBoxOnlyHidesAndTheFlagStays)
{
    Make();
    TavorinStudio::ShowOnTop(window.get());
    EXPECT_FALSE(window->IsClosed());
    // The window object outlives Close and stays owned by the fixture, which is why it can be
    // queried and shown again below.
    window->Close();
    EXPECT_FALSE(window->IsShown());
    EXPECT_TRUE(window->IsClosed());
    // Showing the window again does not reset the flag, so IsClosed does not tell whether the
    // window is visible now.
    TavorinStudio::ShowOnTop(window.get());
    EXPECT_TRUE(window->IsShown());
    EXPECT_TRUE(window->IsClosed());
}

TEST_F(GraphWindow, IconizingStopsPaintingUntilTheNextSize)
{
    Make();
    // Sent straight to the handler, so the test does not depend on a window manager that can
    // iconize.
    wxIconizeEvent iconize(window->GetId(), true);
    window->GetEventHandler()->ProcessEvent(iconize);
    EXPECT_TRUE(window->GetPlot()->GetIconized());
    SendSize(*window);
    EXPECT_FALSE(window->GetPlot()->GetIconized());
}

TEST_F(GraphWindow, AChangeOfTheMaximisedStateRefitsOnceMoreLater)
{
    ScriptedGraphDialog& graph = Make();
    // Works off refits still queued from the construction, so that the count taken next is stable.
    Pump();
    unsigned long before = graph.RefitCount();
    SendSize(graph);
    Pump();
    EXPECT_EQ(graph.RefitCount(), before + 1) << "no change, no deferred refit";

    graph.maximizedAnswer = true;
    before = graph.RefitCount();
    SendSize(graph);
    // Read before Pump, so only the immediate refit is counted; the one queued for the changed
    // state follows in the event loop and makes it two.
    EXPECT_EQ(graph.RefitCount(), before + 1);
    Pump();
    EXPECT_EQ(graph.RefitCount(), before + 2);

    before = graph.RefitCount();
    // The maximise event refits at once: the count is checked without running the event loop.
    wxMaximizeEvent maximize(graph.GetId());
    graph.GetEventHandler()->ProcessEvent(maximize);
    EXPECT_EQ(graph.RefitCount(), before + 1);
}

TEST_F(GraphWindow, DeletingTheWindowDropsItsQueuedRefit)
{
    ScriptedGraphDialog& graph = Make();
    // Differs from the state the window started with, so the size event queues a deferred refit
    // that is still waiting when the window is deleted.
    graph.maximizedAnswer = true;
    SendSize(graph);
    window.reset();
    // A refit still queued would now reach freed memory.
    Pump();
    // There is no value to compare; the test passes by getting through Pump.
    SUCCEED();
}

TEST_F(GraphWindow, Screenshot)
{
    Make();
    window->AddLayer("Normalized", {0, 1800, 3600}, {9.7, 9.9, 9.8}, wxPen(wxColour(255, 0, 0), 2));
    window->AddLayer("Calibrated", {0, 1800, 3600}, {9.8, 9.81, 9.805}, wxPen(wxColour(0, 255, 0), 2));
    window->AddLayer("Target", {0, 3600}, {9.80665, 9.80665}, wxPen(wxColour(0, 0, 255), 2, wxPENSTYLE_SHORT_DASH));
    TavorinStudio::ShowOnTop(window.get());
    Pump();
    // Drawn on paint ticks, as the main window's timer gives them: at this
    // render interval only every second tick renders.
    mpWindow* plot = window->GetPlot();
    // The count is taken before the refresh is asked for, so any render that follows makes it
    // differ.
    const mpWindow::RenderStats before = plot->GetRenderStats();
    plot->RefreshPlot();
    // Each round gives one paint tick, delivers the events it queued and lets the plot paint, then
    // looks for a new render. Without one the assertion fails before an undrawn plot is saved.
    ASSERT_TRUE(PumpUntil([&] {
        mpHandler::Paint();
        wxTheApp->ProcessPendingEvents();
        plot->Update();
        return plot->GetRenderStats().renders != before.renders;
    }));
    EXPECT_FALSE(SaveScreenshot(window.get(), "graph-window-three-series").empty());
}

}  // namespace
}  // namespace studio::test
