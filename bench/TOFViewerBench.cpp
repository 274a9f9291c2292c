// The time-of-flight viewer: a sample of the 640-value fallback layout into
// ten pictures, one zone picture drawn at 160 x 160 (plain and through
// Cairo, with and without zone numbers), one timer tick of a 1 kHz node at
// the default 25 ms plot interval with ten pictures in a window of 800 x 600, and the
// grid rebuilt at 10 x 10. A real main window hosts the viewer. Its own main
// starts the toolkit: run under xvfb-run. The tick is timed on the wall
// clock from the first sample to the end of the paints it asked for.
#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

#include <wx/checkbox.h>
#include <wx/evtloop.h>
#include <wx/textctrl.h>

#include "MainFrameBenchStart.h"
#include "data/Sample.h"
#include "data/SampleData.h"
#include "dll/DebugLog.h"
#include "wx/tracking/TOFDialog.h"
#include "wx/tracking/TOFPanel.h"

namespace {

constexpr unsigned kTOFBenchNode = 5;
constexpr unsigned kTOFBenchSamplesPerTick = 25;  // 1 kHz at a 25 ms plot interval

TOFDialog* tofViewer = nullptr;

tavorin::Sample TOFBenchSample(std::uint32_t counter)
{
    std::vector<double> values(640);
    for (std::size_t index = 0; index < values.size(); ++index) {
        values[index] = 100.0 + static_cast<double>((index * 37 + counter * 11) % 1900);
    }
    tavorin::Sample sample;
    tavorin::SampleData::SetTimestamp(sample, counter * 0.001, counter, true);
    tavorin::SampleData::SetCustom(sample, 9, values);
    return sample;
}

bool TOFBenchAnyChanged()
{
    for (TOFPanel* panel : tofViewer->GetPanels()) {
        if (panel->IsShown() && panel->Changed()) {
            return true;
        }
    }
    return false;
}

// Runs the event loop until every shown picture has painted what it was asked to.
bool TOFBenchWaitForPaints()
{
    wxEventLoop loop;
    wxEventLoopActivator active(&loop);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (TOFBenchAnyChanged() && std::chrono::steady_clock::now() < deadline) {
        tofViewer->Update();
        loop.DispatchTimeout(1);
        wxTheApp->ProcessPendingEvents();
    }
    return !TOFBenchAnyChanged();
}

void BM_TOFFallbackSample(benchmark::State& state)
{
    std::vector<tavorin::Sample> samples;
    for (std::uint32_t counter = 1; counter <= 64; ++counter) {
        samples.push_back(TOFBenchSample(counter));
    }
    std::size_t next = 0;
    for (auto _ : state) {
        tofViewer->AddSample("COM1", kTOFBenchNode, samples[next]);
        next = (next + 1) % samples.size();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TOFFallbackSample);

void BM_TOFCreateBitmap(benchmark::State& state)
{
    const unsigned renderer = static_cast<unsigned>(state.range(0));
    const bool numbers = state.range(1) != 0;
    tofViewer->AddSample("COM1", kTOFBenchNode, TOFBenchSample(1));
    TOFPanel* panel = tofViewer->GetPanels().front();
    tofViewer->SetHardwareAcceleration(renderer);
    if (tofViewer->GetViewSettings().showIndexes != numbers) {
        auto* box = dynamic_cast<wxCheckBox*>(tofViewer->FindWindow("tof_show_indexes"));
        box->SetValue(numbers);
        wxCommandEvent event(wxEVT_CHECKBOX, box->GetId());
        event.SetEventObject(box);
        box->ProcessWindowEvent(event);
    }
    panel->SetSize(160, 160);
    for (auto _ : state) {
        panel->CreateBitmap();
    }
    tofViewer->SetHardwareAcceleration(0);
}
BENCHMARK(BM_TOFCreateBitmap)
    ->ArgNames({"renderer", "numbers"})
    ->Args({0, 0})
    ->Args({0, 1})
    ->Args({4, 0})
    ->Args({4, 1})
    ->Unit(benchmark::kMicrosecond);

void BM_TOFTimerTick(benchmark::State& state)
{
    tofViewer->UpdatePanels();
    TOFBenchWaitForPaints();
    state.counters["width"] = tofViewer->GetSize().x;
    state.counters["height"] = tofViewer->GetSize().y;
    std::uint32_t counter = 1;
    std::vector<tavorin::Sample> tick;
    for (auto _ : state) {
        tick.clear();
        for (unsigned index = 0; index < kTOFBenchSamplesPerTick; ++index) {
            tick.push_back(TOFBenchSample(counter++));
        }
        const auto start = std::chrono::steady_clock::now();
        for (const tavorin::Sample& sample : tick) {
            tofViewer->AddSample("COM1", kTOFBenchNode, sample);
        }
        tofViewer->Update();
        if (!TOFBenchWaitForPaints()) {
            state.SkipWithError("the pictures did not paint");
            return;
        }
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    state.SetItemsProcessed(state.iterations());  // ticks, so items/s is frames per second
}
BENCHMARK(BM_TOFTimerTick)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(200);

void BM_TOFUpdatePanels10x10(benchmark::State& state)
{
    for (const char* name : {"tof_rows", "tof_cols"}) {
        dynamic_cast<wxTextCtrl*>(tofViewer->FindWindow(name))->SetValue("10");
    }
    for (auto _ : state) {
        tofViewer->UpdatePanels();
    }
    for (const char* name : {"tof_rows", "tof_cols"}) {
        dynamic_cast<wxTextCtrl*>(tofViewer->FindWindow(name))->SetValue(name[4] == 'r' ? "2" : "5");
    }
}
BENCHMARK(BM_TOFUpdatePanels10x10)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv)
{
    return tavorin::bench::RunOnMainFrame(
        argc, argv,
        [](TavorinStudioConfig& settings) {
            settings.graphicsRenderer = 0;
            // The window's default size; its controls keep it at least as wide as their row.
            settings.tofWidth = 800;
            settings.tofHeight = 600;
        },
        [](TavorinStudio& frame) {
            tavorin::debug::SetLevel(-100);
            frame.SetUserMode(2);
            ConnectionInfo com1;
            com1.portName = "COM1";
            frame.SelectConnection(com1, true);
            frame.AddKnownNode("COM1", kTOFBenchNode);
            tofViewer = frame.GetTOFDialog(true).get();
            tofViewer->UpdateNodeID(-1);
            tofViewer->Show(true);
            wxTheApp->ProcessPendingEvents();
        },
        [] {
            if (tofViewer != nullptr) {
                tofViewer->Hide();
            }
            tofViewer = nullptr;
        });
}
