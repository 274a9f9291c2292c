// One plot update of the tracker window: the newest sample of each of 20
// nodes handed to AddSample, then Update with the repaint it asks for, in
// the Normal and the Body view, the 3-D view at 800 x 600 under Mesa's
// software renderer. A real main window hosts the tracker. Its own main
// starts the toolkit: run under xvfb-run. Timed on the wall clock from the
// first sample to the end of the paint.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "GlPaintWait.h"
#include "MainFrameBenchStart.h"
#include "data/Sample.h"
#include "dll/DebugLog.h"
#include "wx/controls/GlPane.h"
#include "wx/tracking/TrackerDialog.h"

namespace {

constexpr unsigned kNodes = 20;

TrackerDialog* tracker = nullptr;

void RunPlotUpdates(benchmark::State& state, TrackerViews_t view)
{
    BasicGLPane* pane = tracker == nullptr ? nullptr : tracker->GetGLPane();
    if (pane == nullptr) {
        state.SkipWithError("no 3-D view (no OpenGL?)");
        return;
    }
    pane->SetView(view);
    std::vector<tavorin::Sample> samples(kNodes + 1);
    for (unsigned node = 1; node <= kNodes; ++node) {
        tavorin::Sample& sample = samples[node];
        sample.orientationValid = true;
        sample.orientation = tavorin::Quaternion(std::cos(0.1 * node), std::sin(0.1 * node), 0, 0);
        sample.eulerValid = true;
        sample.euler = {1.0 * node, 2.0, 3.0};
    }
    for (auto _ : state) {
        const unsigned before = pane->GetPaintCount();
        const auto start = std::chrono::steady_clock::now();
        for (unsigned node = 1; node <= kNodes; ++node) {
            tracker->AddSample(node, samples[node]);
        }
        tracker->Update();
        if (!tavorin::bench::WaitForPaint(*pane, before)) {
            state.SkipWithError("the view did not paint");
            return;
        }
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
}

void BM_TrackerPlotUpdateNormal20(benchmark::State& state) { RunPlotUpdates(state, TRACKER_VIEW_NORMAL); }
void BM_TrackerPlotUpdateBody(benchmark::State& state) { RunPlotUpdates(state, TRACKER_VIEW_BODY); }
BENCHMARK(BM_TrackerPlotUpdateNormal20)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(100);
BENCHMARK(BM_TrackerPlotUpdateBody)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(100);

}  // namespace

int main(int argc, char** argv)
{
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
    return tavorin::bench::RunOnMainFrame(
        argc, argv,
        [](TavorinStudioConfig& settings) {
            settings.showTrackerAngles = true;
            settings.showTrackerNodes = true;
            settings.trackerZoom = 30;
            settings.trackerWidth = 900;
            settings.trackerHeight = 760;
        },
        [](TavorinStudio& frame) {
            tavorin::debug::SetLevel(-100);
            frame.SetUserMode(2);
            tracker = frame.GetTrackerDialog(true).get();
            tracker->Show(true);
            if (BasicGLPane* pane = tracker->GetGLPane()) {
                // The view itself at 800 x 600, whatever the controls around it take.
                const wxSize missing = wxSize(800, 600) - pane->GetClientSize();
                tracker->SetClientSize(tracker->GetClientSize() + missing);
                tracker->Layout();
            }
        },
        [] {
            if (tracker != nullptr) {
                tracker->Hide();
            }
            tracker = nullptr;
        });
}
