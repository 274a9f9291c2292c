// The main window's polling timer on a display (run under xvfb-run -s
// '-screen 0 1920x1080x24'): one OnTimer tick against a library door that
// hands out generated samples, 8 radio nodes at 1 kHz (50 samples per node
// and plot tick), the 9 cells of the default layout, series holding 120 s.
// Per kind of tick (plot, non-plot, once-per-second) the counters give the
// median and 99th percentile in ms of thread CPU time for the tick alone and
// for the tick with the paint it posts (run until every refreshed window has
// painted). Also: the stall of one CleanupLayers over 9 cells x 8 nodes x
// 120,000 points, and the peak resident memory after 120 s of one node at
// the default ceiling (10240 Hz, 1,228,800 points per series); run that one
// alone (--benchmark_filter=Ceiling) for a clean peak.
#include <benchmark/benchmark.h>

#include <time.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/timer.h>

#include "MainFrameBenchStart.h"
#include "TickSummary.h"
#include "data/DeviceInfo.h"
#include "data/Sample.h"
#include "data/TavorinConfig.h"
#include "wx/app/CommandLine.h"
#include "wx/app/GuiClock.h"
#include "wx/app/GuiLibrary.h"
#include "wx/controls/MathPlot.h"

namespace {

const wxString kPort = "/dev/ttyUSB0";
constexpr unsigned kNodes = 8;
constexpr double kRate = 1000;
constexpr std::size_t kHeld = 120000;  // 120 s at 1 kHz
constexpr unsigned kCeilingNode = 40;
constexpr double kCeilingRate = 10240;
constexpr unsigned kCeilingSeconds = 120;

double ThreadCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

tavorin::DeviceInfo RadioNode(unsigned address)
{
    tavorin::ServiceResponseGetVersion version(tavorin::ServiceHardwareTypeID(11), tavorin::ServiceRevisionTypeID(1));
    tavorin::ServiceResponseGetSerialNr serial;
    serial.serialNr = tavorin::DeviceInfo::ToSerialNr(tavorin::ServiceHardwareTypeID(11), address + 100);
    return tavorin::DeviceInfo(address, tavorin::DEVICE_CONNECTION_ROUTED, version, serial);
}

double Value(unsigned node, double x) { return std::sin(x * (1 + node)) + 0.1 * std::sin(x * 37.0); }

// Samples as a node streams them: per node a rate and the samples still
// waiting in its buffer.
class GeneratingLibrary : public GuiLibrary {
public:
    struct Stream {
        double rate = kRate;
        std::uint64_t next = 0;
        std::uint64_t pending = 0;
    };
    std::map<unsigned, Stream> streams;

    std::vector<tavorin::Sample> DataGetSamples(const std::wstring&, unsigned node, unsigned maxCount,
                                                bool) override
    {
        Stream& stream = streams[node];
        const auto count = static_cast<std::size_t>(std::min<std::uint64_t>(stream.pending, maxCount));
        std::vector<tavorin::Sample> samples(count);
        for (tavorin::Sample& sample : samples) {
            const double x = static_cast<double>(stream.next++) / stream.rate;
            sample.timestampValid = true;
            sample.timestamp = x;
            sample.accelValid = sample.compassValid = sample.gyroValid = true;
            const double y = Value(node, x);
            sample.accel = sample.compass = sample.gyro = {y, -y, 2 * y};
            sample.rssiValid = true;
            sample.rssi = -60;
        }
        stream.pending -= count;
        return samples;
    }
    void DataGetStats(const std::wstring&, unsigned node, std::uint64_t& lost, std::uint64_t& received) override
    {
        lost = 0;
        received = streams[node].next;
    }
    tavorin::TavorinConfig GetConfiguration(const std::wstring&, unsigned) override { return {}; }
    tavorin::DeviceInfo GetDeviceInfo(const std::wstring&, unsigned node) override { return RadioNode(node); }
    void FFTStart(const tavorin::ChannelSpec&) override {}
};

std::shared_ptr<GeneratingLibrary> g_library;
std::shared_ptr<ManualGuiClock> g_clock;
TavorinStudio* g_frame = nullptr;

void Tick()
{
    static wxTimer timer;
    wxTimerEvent event(timer);
    g_frame->OnTimer(event);
}

// Runs the paint ticks posted so far until every refreshed window painted.
void RunPaints()
{
    std::vector<unsigned long> paints;
    std::vector<unsigned long> refreshes;
    for (const mpWindow* plot : g_frame->GetPlotWindows()) {
        paints.push_back(plot->GetRenderStats().paints);
        refreshes.push_back(plot->GetRenderStats().refreshes);
    }
    wxEventLoop loop;
    wxEventLoopActivator active(&loop);
    wxTheApp->ProcessPendingEvents();
    const std::vector<mpWindow*>& plots = g_frame->GetPlotWindows();
    for (std::size_t index = 0; index < plots.size(); ++index) {
        if (plots[index]->GetRenderStats().refreshes == refreshes[index]) {
            continue;
        }
        for (int round = 0; round < 1000 && plots[index]->GetRenderStats().paints == paints[index]; ++round) {
            loop.DispatchTimeout(100);
        }
    }
}

void Know(unsigned node, double rate)
{
    g_frame->AddKnownNode(kPort, node);
    g_frame->CacheDeviceInfo(kPort, RadioNode(node));
    g_library->streams[node].rate = rate;
}

// The 8 nodes with 120 s in every series, made once.
void PrepareEightNodes()
{
    static bool prepared = false;
    if (prepared) {
        return;
    }
    prepared = true;
    TavorinStudioConfig& settings = g_frame->GetConfig();
    settings.plotUpdateBuffer = kHeld;
    settings.plotUpdateMaxFetch = 3200;
    std::vector<double> xs(kHeld);
    for (std::size_t point = 0; point < kHeld; ++point) {
        xs[point] = static_cast<double>(point) / kRate;
    }
    for (unsigned node = 1; node <= kNodes; ++node) {
        Know(node, kRate);
        g_library->streams[node].next = kHeld;
        const int layer = g_frame->GetLayerIndex(node);
        std::vector<double> ys(kHeld);
        for (std::size_t point = 0; point < kHeld; ++point) {
            ys[point] = Value(node, xs[point]);
        }
        for (const auto& cell : g_frame->GetPlotSeries()) {
            cell[static_cast<std::size_t>(layer)]->ReplaceData(xs, ys);
        }
    }
    // Settle sizes and bitmaps.
    for (int tick = 0; tick < 20; ++tick) {
        for (unsigned node = 1; node <= kNodes; ++node) {
            g_library->streams[node].pending += 25;
        }
        Tick();
        RunPaints();
    }
}

using tavorin::bench::Summarise;
using tavorin::bench::Summary;

enum class TickKind { Plot = 0, NonPlot = 1, Second = 2 };

void BM_TimerTick(benchmark::State& state)
{
    PrepareEightNodes();
    const auto kind = static_cast<TickKind>(state.range(0));
    std::vector<double> tickMs;
    std::vector<double> withPaintMs;
    for (auto _ : state) {
        // Untimed: bring the counter to the tick before the wanted kind;
        // samples arrive at 1 kHz, 25 per tick.
        const bool wantPlot = kind == TickKind::Plot;
        while (((g_frame->GetTimerTicks() + 1) % 2 == 0) != wantPlot) {
            for (unsigned node = 1; node <= kNodes; ++node) {
                g_library->streams[node].pending += 25;
            }
            Tick();
            RunPaints();
        }
        if (kind == TickKind::Second) {
            g_clock->SetSeconds(g_clock->Seconds() + 1);
        }
        for (unsigned node = 1; node <= kNodes; ++node) {
            g_library->streams[node].pending += 25;
        }
        const double start = ThreadCpuMs();
        Tick();
        const double ticked = ThreadCpuMs();
        RunPaints();
        const double painted = ThreadCpuMs();
        state.SetIterationTime((painted - start) / 1e3);
        tickMs.push_back(ticked - start);
        withPaintMs.push_back(painted - start);
    }
    const Summary tick = Summarise(tickMs);
    const Summary withPaint = Summarise(withPaintMs);
    state.counters["tick_median_ms"] = tick.median;
    state.counters["tick_p99_ms"] = tick.p99;
    state.counters["with_paint_median_ms"] = withPaint.median;
    state.counters["with_paint_p99_ms"] = withPaint.p99;
}
BENCHMARK(BM_TimerTick)
    ->ArgName("plot0_nonplot1_second2")
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->UseManualTime()
    ->Iterations(200)
    ->Unit(benchmark::kMillisecond);

void BM_CleanupLayers(benchmark::State& state)
{
    PrepareEightNodes();
    TavorinStudioConfig& settings = g_frame->GetConfig();
    settings.plotUpdateBuffer = kHeld;
    std::vector<double> stalls;
    for (auto _ : state) {
        // Untimed: 5 s of new points in every series.
        for (const auto& cell : g_frame->GetPlotSeries()) {
            for (mpFXYVector* series : cell) {
                const mpFXYDataLocker lock(series);
                const double last = series->GetDataSize() > 0 ? series->GetX(series->GetDataSize() - 1) : 0.0;
                for (int point = 1; point <= 5000; ++point) {
                    series->AddData(last + point / kRate, 0.5, false);
                }
            }
        }
        const double start = ThreadCpuMs();
        g_frame->CleanupLayers();
        const double stall = ThreadCpuMs() - start;
        state.SetIterationTime(stall / 1e3);
        stalls.push_back(stall);
    }
    const Summary summary = Summarise(stalls);
    state.counters["stall_median_ms"] = summary.median;
    state.counters["stall_p99_ms"] = summary.p99;
}
BENCHMARK(BM_CleanupLayers)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);

long StatusKilobytes(const std::string& key)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(key, 0) == 0) {
            return std::stol(line.substr(key.size()));
        }
    }
    return -1;
}

// One node at the ceiling the default rate gives: 120 s pulled second by
// second through the timer, trimmed every fifth second as in a run.
void BM_CeilingMemory(benchmark::State& state)
{
    TavorinStudioConfig& settings = g_frame->GetConfig();
    settings.plotUpdateBuffer = static_cast<std::uint32_t>(kCeilingRate * kCeilingSeconds);
    settings.plotUpdateMaxFetch = static_cast<std::uint32_t>(2 * kCeilingRate);
    Know(kCeilingNode, kCeilingRate);
    const long before = StatusKilobytes("VmRSS:");
    for (auto _ : state) {
        for (unsigned second = 0; second < kCeilingSeconds; ++second) {
            g_clock->SetSeconds(g_clock->Seconds() + 1);
            g_library->streams[kCeilingNode].pending += static_cast<std::uint64_t>(kCeilingRate);
            do {
                Tick();
            } while (g_library->streams[kCeilingNode].pending > 0);
            RunPaints();
        }
    }
    state.counters["rss_before_MB"] = static_cast<double>(before) / 1024.0;
    state.counters["peak_rss_MB"] = static_cast<double>(StatusKilobytes("VmHWM:")) / 1024.0;
    state.counters["points_per_series"] = static_cast<double>(g_frame->GetPlotSeries()[0].back()->GetDataSize());
}
BENCHMARK(BM_CeilingMemory)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

int main(int argc, char** argv)
{
    return tavorin::bench::RunOnMainFrame(
        argc, argv, {},
        [](TavorinStudio& frame) {
            g_frame = &frame;
            // A toolkit assertion would open a box that stops the run.
            wxSetAssertHandler(nullptr);
            g_library = std::make_shared<GeneratingLibrary>();
            SetGuiLibrary(g_library);
            g_clock = std::make_shared<ManualGuiClock>(36001);
            SetGuiClock(g_clock);
            frame.SetOptions(studio::ReadCommandLine({L"-m", L"0"}, 0).options);
            // The benchmark drives every tick itself.
            const_cast<wxTimer*>(frame.GetTimer())->Stop();
            frame.SetSize(0, 0, 1920, 1080);
            frame.Show();
            for (int round = 0; round < 500 && !frame.GetPlotWindows().front()->IsShownOnScreen(); ++round) {
                wxTheApp->Yield(true);
            }
            // The start-up pass comes first: it forgets ports it cannot see.
            while (frame.GetTimerTicks() < 10) {
                Tick();
            }
            wxTheApp->ProcessPendingEvents();
            frame.SelectConnection({kPort, "", 0, 1}, true);
            wxTheApp->ProcessPendingEvents();
            frame.GetConfig().portStates[kPort] = PORT_OPEN;
        },
        [] {
            SetGuiLibrary(nullptr);
            SetGuiClock(nullptr);
        });
}
