// The per-tick cost of the plot control on a display (run under xvfb-run
// with a 1920 x 1080 x 24 screen): loads A to C are 16 plot windows of
// 480 x 270 in a 4 x 4 grid; the node loads are the 9 cells of the default
// layout (3 x 3 windows of 640 x 340) with one 200 Hz series per node. X axis
// in minutes and seconds, a Y axis, 20 s shown, render interval 50 ms (a
// render every 2nd paint). One tick appends 25 ms of points to every series
// under its data lock, posts the paint ticks (mpHandler::Paint) and runs
// them and the paint events they cause until every refreshed window has
// painted. Counters: mean, median and 99th percentile of a tick in ms, in
// thread CPU time per part (waiting for the display costs none) and in wall
// time for the whole; the plot bitmaps allocated while measuring; and per
// tick the renders, paint events and whole-bitmap copies to the screen.
// The node loads marked "live pens" give each series the pen the main
// window gives a node (mpHandler::SetColour: 2 pixels wide), the others keep
// the series' default 1-pixel pen.
// The anchor is the GUI tick of 25 ms the plot tick has to fit into:
// tick_per_gui_tick is the mean tick's share of it.
#include <benchmark/benchmark.h>

#include <time.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <vector>

#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/frame.h>
#include <wx/init.h>
#include <wx/panel.h>

#include "TickSummary.h"
#include "wx/controls/MathPlot.h"
#include "wx/controls/PlotPixels.h"

namespace {

constexpr double kShownSeconds = 20;
constexpr double kTickSeconds = 0.025;
constexpr int kTicks = 400;
constexpr double kGuiTickMs = 25;

double ThreadCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

struct Load {
    const char* name;
    int seriesPerWindow;
    double rate;
    int columns = 4;
    int rows = 4;
    int plotWidth = 480;
    int plotHeight = 270;
    double heldSeconds = 120;
    bool livePens = false;
};

// The 9 cells of the default layout, a series per node; 30 s held keep a
// hundred nodes within the memory of a shared machine.
constexpr Load NodeLoad(const char* name, int nodes, bool livePens = false)
{
    return Load{name, nodes, 200, 3, 3, 640, 340, 30, livePens};
}

const Load kLoads[] = {{"A", 8, 200},         {"B", 8, 1000},         {"C", 1, 10240},
                       NodeLoad("N1", 1),     NodeLoad("N10", 10),    NodeLoad("N40", 40),
                       NodeLoad("N100", 100), NodeLoad("N40 live pens", 40, true),
                       NodeLoad("N100 live pens", 100, true)};

class PlotGrid {
public:
    PlotGrid(const Load& load, GraphicsRenderer renderer) : load_(load)
    {
        frame_ = new wxFrame(nullptr, wxID_ANY, "plot ticks", wxPoint(0, 0),
                             wxSize(load.columns * load.plotWidth + 20, load.rows * load.plotHeight + 60));
        auto* panel = new wxPanel(frame_);
        const auto held = static_cast<std::size_t>(load.heldSeconds * load.rate);
        for (int cell = 0; cell < load.columns * load.rows; ++cell) {
            auto* plot = new mpWindow(panel, wxID_ANY, "cell");
            plot->SetSize((cell % load.columns) * load.plotWidth, (cell / load.columns) * load.plotHeight,
                          load.plotWidth, load.plotHeight);
            auto* xAxis = new mpScaleX("time", false);
            xAxis->SetPlotMode(PLOT_MODE_MINUTES);
            plot->AddLayer(xAxis);
            plot->AddLayer(new mpScaleY("value", true));
            for (int index = 0; index < load.seriesPerWindow; ++index) {
                auto* series = new mpFXYVector(wxString::Format("%d", index));
                std::vector<double> xs(held);
                std::vector<double> ys(held);
                for (std::size_t point = 0; point < held; ++point) {
                    xs[point] = static_cast<double>(point) / load.rate;
                    ys[point] = Value(index, xs[point]);
                }
                series->ReplaceData(xs, ys);
                plot->AddLayer(series);
                series_.push_back(series);
            }
            plot->SetRenderInterval(50);
            plot->SetGraphicsRenderer(renderer, false);
            plots_.push_back(plot);
        }
        if (load.livePens) {
            for (int index = 0; index < load.seriesPerWindow; ++index) {
                mpHandler::SetColour(wxString::Format("%d", index), NodeColour(index));
            }
        }
        frame_->Show();
        for (int round = 0; round < 500 && !plots_.back()->IsShownOnScreen(); ++round) {
            wxTheApp->Yield(true);
        }
        now_ = static_cast<double>(held) / load.rate;
        for (mpWindow* plot : plots_) {
            plot->UpdateSize();
            plot->Fit();
            plot->SetZoomX(kShownSeconds);
            plot->SetPosX(now_);
        }
        // Settle sizes, margins and the bitmaps before measuring.
        for (int tick = 0; tick < 20; ++tick) {
            Tick(nullptr);
        }
    }

    ~PlotGrid()
    {
        frame_->Destroy();
        for (int round = 0; round < 10; ++round) {
            wxTheApp->Yield(true);
            wxTheApp->ProcessPendingEvents();
        }
    }

    struct TickCost {
        double appendMs = 0;
        double postMs = 0;
        double renderMs = 0;
        double wallMs = 0;
    };

    void Tick(TickCost* cost)
    {
        const auto wallStart = std::chrono::steady_clock::now();
        const double start = ThreadCpuMs();
        const int points = static_cast<int>(std::lround(kTickSeconds * load_.rate));
        const std::size_t perWindow = static_cast<std::size_t>(load_.seriesPerWindow);
        for (std::size_t index = 0; index < series_.size(); ++index) {
            mpFXYVector* series = series_[index];
            mpFXYDataLocker locker(series);
            for (int point = 0; point < points; ++point) {
                const double x = now_ + (point + 1) / load_.rate;
                series->AddData(x, Value(static_cast<int>(index % perWindow), x), false);
            }
        }
        now_ += points / load_.rate;
        for (mpWindow* plot : plots_) {
            plot->SetPosX(now_);
        }
        const double appended = ThreadCpuMs();

        std::vector<unsigned long> paints;
        for (const mpWindow* plot : plots_) {
            paints.push_back(plot->GetRenderStats().paints);
        }
        mpHandler::Paint();
        const double posted = ThreadCpuMs();

        std::vector<unsigned long> refreshes;
        for (const mpWindow* plot : plots_) {
            refreshes.push_back(plot->GetRenderStats().refreshes);
        }
        wxTheApp->ProcessPendingEvents();
        for (std::size_t index = 0; index < plots_.size(); ++index) {
            mpWindow* plot = plots_[index];
            if (plot->GetRenderStats().refreshes == refreshes[index]) {
                continue;
            }
            for (int round = 0; round < 1000 && plot->GetRenderStats().paints == paints[index]; ++round) {
                // Blocks until the display sends something (bounded).
                wxEventLoopBase::GetActive()->DispatchTimeout(100);
            }
        }
        const double rendered = ThreadCpuMs();
        if (cost != nullptr) {
            cost->appendMs = appended - start;
            cost->postMs = posted - appended;
            cost->renderMs = rendered - posted;
            cost->wallMs =
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - wallStart).count();
        }
    }

    // The sum of one render statistic over every window.
    unsigned long Total(unsigned long mpWindow::RenderStats::*field) const
    {
        unsigned long total = 0;
        for (const mpWindow* plot : plots_) {
            total += plot->GetRenderStats().*field;
        }
        return total;
    }

private:
    static double Value(int series, double x) { return std::sin(x * (1 + series)) + 0.1 * std::sin(x * 37.0); }
    // Opaque and distinct enough that overlapping series keep their own
    // pixels, as the nodes' colours do.
    static wxColour NodeColour(int series)
    {
        return wxColour(static_cast<unsigned char>(40 + 53 * series % 180),
                        static_cast<unsigned char>(40 + 97 * series % 180),
                        static_cast<unsigned char>(40 + 31 * series % 180));
    }

    Load load_;
    wxFrame* frame_ = nullptr;
    std::vector<mpWindow*> plots_;
    std::vector<mpFXYVector*> series_;
    double now_ = 0;
};

using tavorin::bench::Summarise;
using tavorin::bench::Summary;

void BM_PlotTick(benchmark::State& state)
{
    const Load& load = kLoads[state.range(0)];
    const auto renderer = static_cast<GraphicsRenderer>(state.range(1));
    PlotGrid grid(load, renderer);
    const unsigned long allocationsBefore = grid.Total(&mpWindow::RenderStats::bitmapAllocations);
    const unsigned long rendersBefore = grid.Total(&mpWindow::RenderStats::renders);
    const unsigned long paintsBefore = grid.Total(&mpWindow::RenderStats::paints);
    const unsigned long copiesBefore = grid.Total(&mpWindow::RenderStats::fullCopies);
    std::vector<double> append;
    std::vector<double> post;
    std::vector<double> render;
    std::vector<double> total;
    std::vector<double> wall;
    for (auto _ : state) {
        PlotGrid::TickCost cost;
        grid.Tick(&cost);
        append.push_back(cost.appendMs);
        post.push_back(cost.postMs);
        render.push_back(cost.renderMs);
        total.push_back(cost.appendMs + cost.postMs + cost.renderMs);
        wall.push_back(cost.wallMs);
    }
    const auto report = [&state](const char* name, const std::vector<double>& values) {
        const Summary summary = Summarise(values);
        state.counters[std::string(name) + "_mean_ms"] = summary.mean;
        state.counters[std::string(name) + "_median_ms"] = summary.median;
        state.counters[std::string(name) + "_p99_ms"] = summary.p99;
    };
    report("tick", total);
    report("append", append);
    report("post", post);
    report("render", render);
    report("wall", wall);
    state.counters["bitmap_allocations"] =
        static_cast<double>(grid.Total(&mpWindow::RenderStats::bitmapAllocations) - allocationsBefore);
    // Per tick over all windows: renders, paint events and the paints that
    // copied a whole bitmap to the screen.
    const auto perTick = [&state](unsigned long count) {
        return static_cast<double>(count) / static_cast<double>(std::max<std::int64_t>(1, state.iterations()));
    };
    state.counters["renders_per_tick"] = perTick(grid.Total(&mpWindow::RenderStats::renders) - rendersBefore);
    state.counters["paints_per_tick"] = perTick(grid.Total(&mpWindow::RenderStats::paints) - paintsBefore);
    state.counters["full_copies_per_tick"] = perTick(grid.Total(&mpWindow::RenderStats::fullCopies) - copiesBefore);
    state.counters["gui_tick_ms"] = kGuiTickMs;
    state.counters["tick_per_gui_tick"] = Summarise(total).mean / kGuiTickMs;
    state.SetLabel(std::string(load.name) + (renderer == RENDERER_CAIRO ? " Cairo" : " Disabled"));
}

BENCHMARK(BM_PlotTick)
    ->ArgsProduct({{0, 1, 2, 3, 4, 5, 6, 7, 8}, {RENDERER_DISABLED, RENDERER_CAIRO}})
    ->Iterations(kTicks)
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || *display == '\0') {
        std::cerr << "needs a display: run under xvfb-run -s '-screen 0 1920x1080x24'\n";
        return 1;
    }
    // As the program does, so that the figures are the program's.
    KeepHeapBetweenStrokes();
    setenv("NO_AT_BRIDGE", "1", 0);
    wxApp::SetInstance(std::make_unique<wxApp>().release());
    if (!wxEntryStart(argc, argv)) {
        std::cerr << "the GUI toolkit could not start\n";
        return 1;
    }
    {
        wxGUIEventLoop loop;
        wxEventLoopActivator active(&loop);
        benchmark::Initialize(&argc, argv);
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
    }
    wxEntryCleanup();
    return 0;
}
