// The map window's track calls: the script text of one timer update for
// many new GNSS points of one node with markers (appendGPSTrack), the same
// points as one line without markers (setGPSTrack, resent at every update),
// and new steps with markers including the heading maths (appendPDRTrack).
// A web view that only keeps the size of each script stands in for the
// page. Its own main starts the toolkit: run under xvfb-run.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

#include <wx/webview.h>

#include "MapBenchKit.h"
#include "calc/pdr/PDR_API.h"
#include "data/Sample.h"
#include "wx/tracking/MapDialog.h"

namespace {

// Set to zero just before each timed part and added to by every script, so after a loop it holds
// the bytes of the last iteration, not a sum over all.
std::size_t mapScriptBytes = 0;

class SizingWebView : public tavorin::bench::IdleMapWebView {
public:
    // Counts UTF-8 bytes, not characters. The conversion is part of the measured time whenever a
    // script is sent from the timed call.
    void RunScriptAsync(const wxString& script) override { mapScriptBytes += script.utf8_str().length(); }
};

// Not owned: the frame's dialog, set once the window exists and cleared before it is closed.
MapDialog* mapWindow = nullptr;
TavorinStudio* mapFrame = nullptr;

// Seconds run from 0.0 to 59.9 and start again every 600 points, while the position keeps moving
// by a millionth of a degree: index 605 has second 0.5 and latitude 52.100605.
tavorin::Sample MapBenchSample(std::size_t index)
{
    const double offset = 1e-6 * static_cast<double>(index);
    tavorin::Sample sample;
    sample.gps =
        tavorin::bench::FullGnssRecord(9, 0, 0.1 * static_cast<double>(index % 600), 52.1 + offset, 6.9 + offset);
    return sample;
}

// Fresh tracks, then the points of one node kept (not timed).
void KeepPoints(std::size_t count)
{
    mapWindow->ClearTracks();
    for (std::size_t index = 0; index < count; ++index) {
        mapWindow->AddSample("", 5, MapBenchSample(index));
    }
}

void BM_MapAppendGPSTrack(benchmark::State& state)
{
    mapFrame->GetConfig().mapShowGPSmarkers = true;
    const auto count = static_cast<std::size_t>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        // The append call carries new points only, so each iteration needs a freshly filled track.
        KeepPoints(count);
        mapScriptBytes = 0;
        state.ResumeTiming();
        mapWindow->RenderTracks();
    }
    state.counters["text_bytes"] = static_cast<double>(mapScriptBytes);
}

void BM_MapSetGPSTrack(benchmark::State& state)
{
    mapFrame->GetConfig().mapShowGPSmarkers = false;
    // Filled once, outside the loop, because the line without markers is sent whole at every
    // update.
    KeepPoints(static_cast<std::size_t>(state.range(0)));
    wxCommandEvent flagNew;
    for (auto _ : state) {
        state.PauseTiming();
        // No sample arrives between iterations, so the handler is called directly before each
        // render. The byte count is reset after it, which leaves out any script it sends itself.
        mapWindow->OnAutoFitGPSTrack(flagNew);
        mapScriptBytes = 0;
        state.ResumeTiming();
        mapWindow->RenderTracks();
    }
    state.counters["text_bytes"] = static_cast<double>(mapScriptBytes);
}

void BM_MapAppendPDRTrack(benchmark::State& state)
{
    const auto count = static_cast<std::size_t>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        mapWindow->ClearTracks();
        for (std::size_t index = 0; index < count; ++index) {
            auto step = std::make_shared<tavorin::pdr::PDRStep>();
            step->timestamp = 0.5 * static_cast<double>(index);
            // A nearly straight walk of 0.7 a step along the second axis with a slow sway on the
            // first: index 1000 lies at about (0.84, 700, 0).
            step->location = {std::sin(1e-3 * static_cast<double>(index)), 0.7 * static_cast<double>(index), 0.0};
            // Half the turn about the vertical axis, as a unit quaternion takes it: index 5000
            // gives 0.5 here and a heading turned by 1 radian.
            const double half = 1e-4 * static_cast<double>(index);
            step->orientation = tavorin::Quaternion(std::cos(half), 0, 0, std::sin(half));
            mapWindow->AddStep("", 5, step);
        }
        mapScriptBytes = 0;
        state.ResumeTiming();
        mapWindow->RenderTracks();
    }
    state.counters["text_bytes"] = static_cast<double>(mapScriptBytes);
}

BENCHMARK(BM_MapAppendGPSTrack)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MapSetGPSTrack)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MapAppendPDRTrack)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    return tavorin::bench::RunOnMapFrame<SizingWebView>(
        argc, argv,
        [](TavorinStudioConfig& settings) {
            settings.mapSelection = 0;
            settings.mapShowGPStracks = true;
            settings.mapShowPDRtracks = true;
            // Fixed for the whole run, whereas the GNSS benchmarks each set their own marker
            // option.
            settings.mapShowPDRmarkers = true;
            settings.mapShowGPSFilter = 0;
            settings.mapAutoFitTrack = false;
            settings.pdrEnabled = false;
        },
        [](TavorinStudio& frame) {
            frame.SetUserMode(2);
            mapFrame = &frame;
            mapWindow = frame.GetMapDialog(true).get();
            mapWindow->Show();
            wxTheApp->ProcessPendingEvents();
            wxWindow* view = mapWindow->GetWebViewWindow();
            if (view != nullptr) {
                wxWebViewEvent loaded(wxEVT_WEBVIEW_LOADED, view->GetId(), mapWindow->GetPageUrl(), "");
                loaded.SetEventObject(view);
                view->ProcessWindowEvent(loaded);
                wxTheApp->ProcessPendingEvents();
            }
        },
        [] {
            if (mapWindow != nullptr) {
                mapWindow->Hide();
            }
            // Runs before the window is destroyed, so the pointer does not outlive the dialog.
            mapWindow = nullptr;
        });
}
