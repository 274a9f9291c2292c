// The main window's spectra and sliders on a display (run under xvfb-run -s
// '-screen 0 1920x1080x24'): one UpdateFFTPlots over 4 spectrum cells x 8
// radio nodes of 4096-point transforms (2049 bins each), with linear and with
// logarithmic frequencies; and one slider event (zoom, then pan) over the 16
// shown time cells of 8 series each, every series holding 120 s at 1 kHz.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <wx/app.h>
#include <wx/slider.h>
#include <wx/timer.h>

#include "MainFrameBenchStart.h"
#include "data/DeviceInfo.h"
#include "data/Sample.h"
#include "data/TavorinConfig.h"
#include "wx/app/CommandLine.h"
#include "wx/app/GuiClock.h"
#include "wx/app/GuiLibrary.h"
#include "wx/controls/MathPlot.h"

namespace {

const wxString kFFTBenchPort = "/dev/ttyUSB0";
constexpr unsigned kFFTBenchNodes = 8;
constexpr unsigned kFFTBenchCells = 4;
constexpr std::size_t kFFTBenchPoints = 4096;  // N of the transform
constexpr double kFFTBenchRate = 1000;
constexpr std::size_t kFFTBenchHeld = 120000;  // 120 s at 1 kHz
constexpr unsigned kFFTBenchGridCells = 16;

tavorin::DeviceInfo FFTBenchNode(unsigned address)
{
    const auto radio = tavorin::ServiceHardwareTypeID(11);
    tavorin::ServiceResponseGetSerialNr serial;
    serial.serialNr = tavorin::DeviceInfo::ToSerialNr(radio, address + 100);
    return tavorin::DeviceInfo(address, tavorin::DEVICE_CONNECTION_ROUTED,
                               tavorin::ServiceResponseGetVersion(radio, tavorin::ServiceRevisionTypeID(1)), serial);
}

// Hands out the same full spectra of every node on each poll, as the
// library does once a new transform of each is ready.
class SpectrumLibrary : public GuiLibrary {
public:
    std::map<unsigned, std::vector<double>> spectra;

    std::map<unsigned, std::vector<double>> FFTGet(const std::wstring&, const tavorin::ChannelSpec&, bool) override
    {
        return spectra;
    }
    double GetSamplingFrequency(const std::wstring&, unsigned, tavorin::ConfigType, std::uint32_t,
                                std::int32_t) override
    {
        return kFFTBenchRate;
    }
    std::vector<tavorin::Sample> DataGetSamples(const std::wstring&, unsigned, unsigned, bool) override { return {}; }
    void DataGetStats(const std::wstring&, unsigned, std::uint64_t& lost, std::uint64_t& received) override
    {
        lost = 0;
        received = 0;
    }
    tavorin::TavorinConfig GetConfiguration(const std::wstring&, unsigned) override { return {}; }
    tavorin::DeviceInfo GetDeviceInfo(const std::wstring&, unsigned node) override { return FFTBenchNode(node); }
    void FFTStart(const tavorin::ChannelSpec&) override {}
    void FFTStop() override {}
};

std::shared_ptr<SpectrumLibrary> g_spectra;
TavorinStudio* g_fftFrame = nullptr;

// 2N doubles per node: a few peaks over a low noise floor.
std::vector<double> NodeSpectrum(unsigned node)
{
    std::vector<double> values(2 * kFFTBenchPoints);
    for (std::size_t bin = 0; bin < kFFTBenchPoints; ++bin) {
        values[2 * bin] = 1.0 + 0.5 * std::sin(static_cast<double>(bin * (node + 1)));
        values[2 * bin + 1] = 0.5 * std::cos(static_cast<double>(bin) * 0.3);
    }
    for (std::size_t peak = 1; peak <= 4; ++peak) {
        values[2 * (peak * 97 * node % (kFFTBenchPoints / 2))] = 1024.0;
    }
    return values;
}

// The 8 nodes with their series in every cell, 120 s in each, made once.
void PrepareFFTBenchNodes()
{
    static bool prepared = false;
    if (prepared) {
        return;
    }
    prepared = true;
    std::vector<double> xs(kFFTBenchHeld);
    for (std::size_t point = 0; point < kFFTBenchHeld; ++point) {
        xs[point] = static_cast<double>(point) / kFFTBenchRate;
    }
    std::vector<double> ys(kFFTBenchHeld);
    for (unsigned node = 1; node <= kFFTBenchNodes; ++node) {
        g_fftFrame->AddKnownNode(kFFTBenchPort, node);
        g_fftFrame->CacheDeviceInfo(kFFTBenchPort, FFTBenchNode(node));
        g_spectra->spectra[node] = NodeSpectrum(node);
        const int layer = g_fftFrame->GetLayerIndex(node);
        for (std::size_t point = 0; point < kFFTBenchHeld; ++point) {
            ys[point] = std::sin(xs[point] * (1 + node)) + 0.1 * std::sin(xs[point] * 37.0);
        }
        for (const auto& cell : g_fftFrame->GetPlotSeries()) {
            const mpFXYDataLocker lock(cell[static_cast<std::size_t>(layer)]);
            cell[static_cast<std::size_t>(layer)]->ReplaceData(xs, ys);
        }
    }
    wxTheApp->ProcessPendingEvents();
}

GraphSpec TimeChannel(unsigned cell)
{
    const tavorin::ValueType rowTypes[] = {tavorin::VALUE_ACCELERATION, tavorin::VALUE_COMPASS,
                                           tavorin::VALUE_GYROSCOPE};
    return GraphSpec(rowTypes[(cell / 4) % 3], cell % 3, 0, tavorin::GROUP_NONE, tavorin::FUNCTION_NONE);
}

void BM_UpdateFFTPlots(benchmark::State& state)
{
    PrepareFFTBenchNodes();
    TavorinStudioConfig& settings = g_fftFrame->GetConfig();
    const bool logarithmic = state.range(0) != 0;
    settings.plotUpdateFFTlogaritmicFreq = logarithmic;
    settings.plotUpdateFFTaveraging = 4;
    for (unsigned cell = 0; cell < kFFTBenchCells; ++cell) {
        settings.graphTypes[cell] = GraphSpec(tavorin::VALUE_ACCELERATION, cell % 3, 0, tavorin::GROUP_NONE,
                                              tavorin::FUNCTION_FFT);
    }
    // Untimed: the first poll asks for the rates and fits the cells.
    g_fftFrame->RestartFFT();
    g_fftFrame->UpdateFFTPlots();
    wxTheApp->ProcessPendingEvents();
    for (auto _ : state) {
        g_fftFrame->UpdateFFTPlots();
        state.PauseTiming();
        wxTheApp->ProcessPendingEvents();
        state.ResumeTiming();
    }
    state.counters["bins_per_series"] =
        static_cast<double>(g_fftFrame->GetPlotSeries()[0][0]->GetDataSize());
    for (unsigned cell = 0; cell < kFFTBenchCells; ++cell) {
        settings.graphTypes[cell] = TimeChannel(cell);
    }
    g_fftFrame->RestartFFT();
}
BENCHMARK(BM_UpdateFFTPlots)->ArgName("logFrequency")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_OnSlider(benchmark::State& state)
{
    PrepareFFTBenchNodes();
    auto* zoom = dynamic_cast<wxSlider*>(g_fftFrame->FindWindow("zoom_slider"));
    auto* pan = dynamic_cast<wxSlider*>(g_fftFrame->FindWindow("pan_slider"));
    if (zoom == nullptr || pan == nullptr) {
        state.SkipWithError("no sliders");
        return;
    }
    const bool panning = state.range(0) != 0;
    wxSlider* moved = panning ? pan : zoom;
    const int low = moved->GetMin() + (moved->GetMax() - moved->GetMin()) / 4;
    const int high = moved->GetMin() + (moved->GetMax() - moved->GetMin()) / 2;
    bool toggle = false;
    for (auto _ : state) {
        state.PauseTiming();
        toggle = !toggle;
        moved->SetValue(toggle ? low : high);
        wxCommandEvent event(wxEVT_SLIDER, moved->GetId());
        state.ResumeTiming();
        g_fftFrame->OnSlider(event);
        state.PauseTiming();
        wxTheApp->ProcessPendingEvents();
        state.ResumeTiming();
    }
    unsigned shown = 0;
    for (const mpWindow* window : g_fftFrame->GetPlotWindows()) {
        shown += window->IsShown() ? 1 : 0;
    }
    state.counters["shown_cells"] = shown;
}
BENCHMARK(BM_OnSlider)->ArgName("zoom0_pan1")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    return tavorin::bench::RunOnMainFrame(
        argc, argv,
        [](TavorinStudioConfig& settings) {
            // All 16 cells shown as time plots; the spectrum benchmark turns
            // four of them into spectra while it runs.
            settings.graphHidden.assign(kFFTBenchGridCells, false);
            settings.graphTypes.resize(kFFTBenchGridCells);
            for (unsigned cell = 0; cell < kFFTBenchGridCells; ++cell) {
                settings.graphTypes[cell] = TimeChannel(cell);
            }
            settings.visualizeData = true;
            settings.plotUpdateBuffer = kFFTBenchHeld;
        },
        [](TavorinStudio& frame) {
            g_fftFrame = &frame;
            // A toolkit assertion would open a box that stops the run.
            wxSetAssertHandler(nullptr);
            g_spectra = std::make_shared<SpectrumLibrary>();
            SetGuiLibrary(g_spectra);
            SetGuiClock(std::make_shared<ManualGuiClock>(36001));
            frame.SetOptions(studio::ReadCommandLine({L"-m", L"0"}, 0).options);
            // The benchmark calls what it measures itself.
            const_cast<wxTimer*>(frame.GetTimer())->Stop();
            frame.SetSize(0, 0, 1920, 1080);
            frame.Show();
            for (int round = 0; round < 500 && !frame.GetPlotWindows().front()->IsShownOnScreen(); ++round) {
                wxTheApp->Yield(true);
            }
            // The start-up pass comes first: it forgets ports it cannot see.
            wxTimer timer;
            while (frame.GetTimerTicks() < 10) {
                wxTimerEvent tick(timer);
                frame.OnTimer(tick);
            }
            wxTheApp->ProcessPendingEvents();
            frame.SelectConnection({kFFTBenchPort, "", 0, 1}, true);
            wxTheApp->ProcessPendingEvents();
            frame.GetConfig().portStates[kFFTBenchPort] = PORT_OPEN;
            frame.GetConfig().visualizeData = true;
        },
        [] {
            SetGuiLibrary(nullptr);
            SetGuiClock(nullptr);
        });
}
