// The plot layout wizard: applying a layout from the drop-down to the end of
// the deferred clear, on a full grid of filled plots, and recomposing the
// list of names with many user layouts. Each beside an anchor of the same
// run: the points' bytes overwritten once, and the user names sorted.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include <wx/app.h>
#include <wx/timer.h>

#include "MainFrameBenchStart.h"
#include "data/DeviceInfo.h"
#include "wx/app/CommandLine.h"
#include "wx/app/GuiLibrary.h"
#include "wx/controls/MathPlot.h"
#include "wx/layouts/LayoutWizardDialog.h"

namespace {

const std::wstring kLayoutPort = L"/dev/ttyUSB0";
constexpr unsigned kLayoutNodes = 8;
// Points per series. With 8 nodes the anchor below sizes its buffer from this same constant, so
// changing it scales the filled plots and the anchor together.
constexpr unsigned long kLayoutPoints = 10000;
constexpr unsigned kLayoutUserLayouts = 200;

TavorinStudio* g_layoutFrame = nullptr;

// The same identity goes into the frame's cache and comes back from the library below, so both
// sources agree on a node. The serial number is built from the hardware type and address + 100:
// node 1 gets 101, node 8 gets 108.
tavorin::DeviceInfo LayoutBenchNode(unsigned address)
{
    const auto radio = tavorin::ServiceHardwareTypeID(11);
    tavorin::ServiceResponseGetSerialNr serial;
    serial.serialNr = tavorin::DeviceInfo::ToSerialNr(radio, address + 100);
    return tavorin::DeviceInfo(address, tavorin::DEVICE_CONNECTION_ROUTED,
                               tavorin::ServiceResponseGetVersion(radio, tavorin::ServiceRevisionTypeID(1)), serial);
}

// Answers for any port and node with a made-up identity; the port argument is ignored.
class LayoutBenchLibrary : public GuiLibrary {
public:
    tavorin::DeviceInfo GetDeviceInfo(const std::wstring&, unsigned node) override { return LayoutBenchNode(node); }
};

// A full grid: 16 cells of one value type, or of its spectra.
PlotLayoutInfo FullGrid(const wchar_t* name, bool spectra)
{
    PlotLayoutInfo layout(name);
    // 4 x 4 cells match the 16 indices of the loop, one selector per cell. The two variants differ
    // only in the function, so going from one to the other changes the selector of every cell.
    layout.rows = 4;
    layout.columns = 4;
    for (unsigned index = 0; index < 16; ++index) {
        layout.cells.emplace_back(tavorin::VALUE_ADC, index, 0, tavorin::GROUP_NONE,
                                  spectra ? tavorin::FUNCTION_FFT : tavorin::FUNCTION_NONE);
    }
    return layout;
}

// Gives every series of every cell the points (0, 1) to (9999, 1). The vectors are built before
// the lock is taken, so the lock covers just the replacement.
void FillPlots(TavorinStudio& frame)
{
    for (const auto& cell : frame.GetPlotSeries()) {
        for (mpFXYVector* series : cell) {
            std::vector<double> xs(kLayoutPoints);
            std::vector<double> ys(kLayoutPoints, 1.0);
            for (unsigned long index = 0; index < kLayoutPoints; ++index) {
                xs[index] = static_cast<double>(index);
            }
            const mpFXYDataLocker lock(series);
            series->ReplaceData(xs, ys);
        }
    }
}

// The mean of 50 applies, each from a filled grid to the end of the deferred clear.
void BM_ApplyLayoutFromTheDropDown(benchmark::State& state)
{
    TavorinStudio& frame = *g_layoutFrame;
    LayoutWizardDialog& wizard = *frame.GetLayoutWizard(true);
    bool spectra = false;
    for (auto _ : state) {
        state.PauseTiming();
        FillPlots(frame);
        // Flipped before each apply, so the layout applied differs from that of the iteration
        // before: the first applies "Spectra", the second "Plain", 25 of each in 50 iterations.
        spectra = !spectra;
        state.ResumeTiming();
        wizard.ApplyLayout(spectra ? "Spectra" : "Plain");
        // Runs inside the timed part, since the clear is deferred; without it the old points'
        // clean-up would be left out of the measured time.
        wxTheApp->ProcessPendingEvents();
    }
}
BENCHMARK(BM_ApplyLayoutFromTheDropDown)->Iterations(50)->Unit(benchmark::kMillisecond);

// Anchor: the grid's point bytes overwritten once.
void BM_ApplyAnchorPointBytes(benchmark::State& state)
{
    // 16 cells x 8 nodes x 10000 points x 2 coordinates are 2,560,000 doubles, or 20.48 MB.
    std::vector<double> points(16UL * kLayoutNodes * kLayoutPoints * 2, 1.0);
    for (auto _ : state) {
        std::memset(points.data(), 0, points.size() * sizeof(double));
        // Together with the clobber this keeps the compiler from dropping the memset, whose result
        // is never read.
        benchmark::DoNotOptimize(points.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_ApplyAnchorPointBytes)->Iterations(50)->Unit(benchmark::kMillisecond);

void BM_UpdateChoicesWith200UserLayouts(benchmark::State& state)
{
    LayoutWizardDialog& wizard = *g_layoutFrame->GetLayoutWizard(true);
    for (auto _ : state) {
        wizard.UpdateChoices();
    }
}
BENCHMARK(BM_UpdateChoicesWith200UserLayouts)->Unit(benchmark::kMicrosecond);

// Anchor: the same names copied and sorted.
void BM_UpdateChoicesAnchorSortNames(benchmark::State& state)
{
    // Converted to wxString once, outside the timing, so the loop measures copying and sorting
    // alone.
    std::vector<wxString> names;
    for (const PlotLayoutInfo& layout : g_layoutFrame->GetConfig().plotLayouts) {
        names.emplace_back(layout.name);
    }
    for (auto _ : state) {
        // A fresh copy each time, as sorting the same vector again would measure input already in
        // order.
        std::vector<wxString> sorted = names;
        std::sort(sorted.begin(), sorted.end());
        benchmark::DoNotOptimize(sorted.data());
    }
}
BENCHMARK(BM_UpdateChoicesAnchorSortNames)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv)
{
    return tavorin::bench::RunOnMainFrame(
        argc, argv,
        [](TavorinStudioConfig& settings) {
            settings.plotLayouts.push_back(FullGrid(L"Plain", false));
            settings.plotLayouts.push_back(FullGrid(L"Spectra", true));
            // Starts at 2 because the two grids above count towards the 200.
            for (unsigned index = 2; index < kLayoutUserLayouts; ++index) {
                // 7919 and 1000 share no factor, so the names stay distinct for up to 1000 layouts
                // and arrive unsorted: index 2 gives "Layout 838", index 3 "Layout 757".
                PlotLayoutInfo layout(wxString::Format("Layout %03u", (index * 7919U) % 1000U).ToStdWstring());
                settings.plotLayouts.push_back(layout);
            }
        },
        [](TavorinStudio& frame) {
            g_layoutFrame = &frame;
            wxSetAssertHandler(nullptr);
            SetGuiLibrary(std::make_shared<LayoutBenchLibrary>());
            frame.SetOptions(studio::ReadCommandLine({L"-m", L"2"}, 0).options);
            // Stopped so that its ticks add no work to the timed parts. The getter hands out a
            // const pointer, hence the cast.
            const_cast<wxTimer*>(frame.GetTimer())->Stop();
            frame.GetConfig().portStates[kLayoutPort] = PORT_OPEN;
            frame.SelectConnection({kLayoutPort, "", 0, 1}, false);
            // Lets the selection's deferred work finish before nodes are added; the second call
            // below does the same for the nodes, so the first timed apply does not pay for either.
            wxTheApp->ProcessPendingEvents();
            for (unsigned node = 1; node <= kLayoutNodes; ++node) {
                frame.CacheDeviceInfo(kLayoutPort, LayoutBenchNode(node));
                frame.AddKnownNode(kLayoutPort, node);
                // The index itself is not needed; asking here keeps each node's first look-up out
                // of the timing.
                frame.GetLayerIndex(node);
            }
            wxTheApp->ProcessPendingEvents();
        },
        [] { g_layoutFrame->GetLayoutWizard(false).reset(); });
}
