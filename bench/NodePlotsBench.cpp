// The node plots beside the map and in the status view: the map window's
// PlotSamples of a replay of 36,000 GNSS samples for each of 3 nodes with
// the GNSS column shown, with the fit after every sample (auto-update on)
// and without it (another view); the status view's AddStatusSample of one
// sample; its once-a-second FitLayers over 12 plots x 10 lines x 86,400
// points, alone and with the redraw of the shown plots that follows it, and
// the memory of that day; as its anchor, a plain loop over the same points
// that finds each line's Y range. Its own main starts the toolkit: run
// under xvfb-run.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <memory>
#include <vector>

#include "MapBenchKit.h"
#include "data/DeviceInfo.h"
#include "data/Sample.h"
#include "wx/controls/MathPlot.h"
#include "wx/tracking/MapDialog.h"
#include "wx/tracking/StatusDialog.h"

namespace {

constexpr unsigned kPlotsBenchNodes = 3;
constexpr unsigned kPlotsBenchStatusLines = 10;
constexpr std::size_t kPlotsBenchReplay = 36000;
constexpr long kPlotsBenchDay = 86400;
constexpr long kPlotsBenchStart = 1706745600;  // 2024-02-01 00:00 UTC

TavorinStudio* plotsFrame = nullptr;
MapDialog* plotsMap = nullptr;
StatusDialog* plotsStatus = nullptr;

// Sample `index` of a 1 Hz GNSS stream from midnight on.
tavorin::Sample PlotsBenchGnss(std::size_t index)
{
    tavorin::Sample sample;
    const int hour = static_cast<int>(index / 3600);
    const int minute = static_cast<int>(index / 60 % 60);
    sample.gps = tavorin::bench::FullGnssRecord(hour, minute, static_cast<double>(index % 60),
                                                52.1 + 1e-6 * static_cast<double>(index), 6.9);
    return sample;
}

tavorin::Sample PlotsBenchStatus()
{
    tavorin::Sample sample;
    sample.rssiValid = true;
    sample.rssi = -60;
    sample.lostSamples = 1;
    for (const auto id : {tavorin::STATUS_BAT_VOLTAGE, tavorin::STATUS_TEMP_INSIDE, tavorin::STATUS_POWER_INPUT_PRESENT,
                          tavorin::STATUS_SOC_VOLTAGE, tavorin::STATUS_TEMP_AMBIENT, tavorin::STATUS_POWER_INPUT_VOLTAGE,
                          tavorin::STATUS_POWER_CONSUMPTION, tavorin::STATUS_CHARGE_CURRENT}) {
        sample.status[id].value = 3.7;
        sample.status[id].raw = 37;
    }
    return sample;
}

// Resident memory in bytes.
double PlotsBenchResident()
{
    long pages = 0;
    long resident = 0;
    if (FILE* file = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(file, "%ld %ld", &pages, &resident) != 2) {
            resident = 0;
        }
        std::fclose(file);
    }
    return static_cast<double>(resident) * 4096.0;
}

void BM_MapReplayPlotSamples(benchmark::State& state)
{
    const bool fitting = state.range(0) != 0;
    plotsFrame->GetConfig().mapSelection = fitting ? 2 : 0;
    std::map<unsigned, std::vector<tavorin::Sample>> replay;
    for (unsigned node = 1; node <= kPlotsBenchNodes; ++node) {
        std::vector<tavorin::Sample>& samples = replay[node];
        for (std::size_t index = 0; index < kPlotsBenchReplay; ++index) {
            samples.push_back(PlotsBenchGnss(index));
        }
    }
    for (auto _ : state) {
        state.PauseTiming();
        plotsMap->ClearTracks();
        wxCommandEvent clear(wxEVT_BUTTON, plotsMap->FindWindow("map_clear_gps_plots")->GetId());
        plotsMap->ProcessWindowEvent(clear);
        state.ResumeTiming();
        plotsMap->PlotSamples(replay);
    }
    // Every sample plotted: the latitude line of each node holds its replay.
    for (const mpFXYVector* line : plotsMap->GetGnssLayers()[0]) {
        if (line->GetDataSize() != kPlotsBenchReplay) {
            state.SkipWithError("a replayed sample was not plotted");
        }
    }
    state.counters["per_sample"] =
        benchmark::Counter(static_cast<double>(kPlotsBenchNodes * kPlotsBenchReplay),
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_StatusAddStatusSample(benchmark::State& state)
{
    const tavorin::Sample sample = PlotsBenchStatus();
    // The lines of node 1 (layer 0): a previous run's ClearLayers took them.
    plotsStatus->AddLayer(0, 1);
    long second = kPlotsBenchStart;
    for (auto _ : state) {
        plotsStatus->AddStatusSample(1, ++second, sample);
    }
    // The points one sample left over the 12 lines of node 1.
    std::size_t points = 0;
    for (const std::vector<mpFXYVector*>& lines : plotsStatus->GetLayers()) {
        points += lines.empty() ? 0 : lines[0]->GetDataSize();
    }
    if (points == 0) {
        state.SkipWithError("no point plotted");
    }
    state.counters["points_per_sample"] = static_cast<double>(points) / static_cast<double>(state.iterations());
    // Outside the timed loop: the next benchmark starts from empty lines.
    plotsStatus->ClearLayers();
}

void BM_StatusFitDay(benchmark::State& state)
{
    plotsStatus->ClearLayers();
    const double before = PlotsBenchResident();
    for (unsigned line = 0; line < kPlotsBenchStatusLines; ++line) {
        plotsStatus->AddLayer(line, line + 1);
    }
    for (const std::vector<mpFXYVector*>& lines : plotsStatus->GetLayers()) {
        for (std::size_t line = 0; line < lines.size(); ++line) {
            const mpFXYDataLocker lock(lines[line]);
            for (long second = 0; second < kPlotsBenchDay; ++second) {
                lines[line]->AddData(static_cast<double>(kPlotsBenchStart + second),
                                     static_cast<double>(line) + 1e-5 * static_cast<double>(second), false);
            }
        }
    }
    const double grown = PlotsBenchResident() - before;
    const bool redraw = state.range(0) != 0;
    for (auto _ : state) {
        plotsStatus->FitLayers();
        // The paint that follows the fit, drawn at once into each plot's bitmap.
        for (mpWindow* plot : plotsStatus->GetPlots()) {
            if (redraw && plot->IsShown()) {
                plot->CreatePlotBitmap();
            }
        }
    }
    state.counters["day_MB"] = grown / 1e6;
    plotsStatus->ClearLayers();
}

// The anchor of the day's fit: the Y range of every line of every plot in
// a plain loop over points laid out as the lines hold them.
void BM_PlainLoopOverDay(benchmark::State& state)
{
    std::vector<std::vector<double>> lines(kPlotsBenchStatusLines, std::vector<double>(kPlotsBenchDay));
    for (std::size_t line = 0; line < lines.size(); ++line) {
        for (long second = 0; second < kPlotsBenchDay; ++second) {
            lines[line][static_cast<std::size_t>(second)] = static_cast<double>(line) + 1e-5 * static_cast<double>(second);
        }
    }
    const std::size_t plots = plotsStatus->GetPlots().size();
    for (auto _ : state) {
        for (std::size_t plot = 0; plot < plots; ++plot) {
            for (const std::vector<double>& values : lines) {
                double low = values.front();
                double high = values.front();
                for (const double value : values) {
                    low = value < low ? value : low;
                    high = value > high ? value : high;
                }
                benchmark::DoNotOptimize(low);
                benchmark::DoNotOptimize(high);
            }
        }
    }
    state.counters["points"] = static_cast<double>(plots * lines.size() * lines.front().size());
}

BENCHMARK(BM_MapReplayPlotSamples)->ArgName("fit")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_StatusAddStatusSample)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StatusFitDay)->ArgName("redraw")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainLoopOverDay)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    return tavorin::bench::RunOnMapFrame<tavorin::bench::IdleMapWebView>(
        argc, argv,
        [](TavorinStudioConfig& settings) {
            settings.mapSelection = 2;
            settings.mapShowGPStracks = false;
            settings.mapAutoFitTrack = false;
            settings.pdrEnabled = false;
            settings.statusShowPlots = 0xFFF;
        },
        [](TavorinStudio& frame) {
            plotsFrame = &frame;
            ConnectionInfo connection;
            connection.portName = "COM1";
            frame.SelectConnection(connection, true);
            for (unsigned node = 1; node <= kPlotsBenchStatusLines; ++node) {
                tavorin::ServiceResponseGetSerialNr serial;
                serial.serialNr = (std::uint64_t{11} << 19) + node;
                frame.CacheDeviceInfo("COM1", tavorin::DeviceInfo(node, tavorin::DEVICE_CONNECTION_ROUTED,
                                                                  tavorin::ServiceResponseGetVersion(
                                                                      tavorin::ServiceHardwareTypeID(11),
                                                                      tavorin::ServiceRevisionTypeID(1)),
                                                                  serial));
            }
            plotsMap = frame.GetMapDialog(true).get();
            plotsStatus = frame.GetStatusDialog(true).get();
            for (unsigned node = 1; node <= kPlotsBenchNodes; ++node) {
                frame.GetLayerIndex(node);
            }
            plotsMap->Show();
            plotsStatus->Show();
            wxTheApp->ProcessPendingEvents();
        },
        [] {
            plotsMap->Hide();
            plotsStatus->Hide();
            plotsMap = nullptr;
            plotsStatus = nullptr;
        });
}
