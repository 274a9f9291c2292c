// The hot-plug watcher's end with the udev monitor: the time from the
// watcher's destruction to its thread's end (one 50 ms wait at most is
// expected), beside the anchor of starting and joining an empty thread.
#include <benchmark/benchmark.h>

#include <memory>
#include <thread>

#include <wx/init.h>

#include "wx/devices/ConnectionWatcher.h"

namespace {

void BM_WatcherEndWithUdevMonitor(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        // No change arrives here, so the main window is never reached.
        auto watcher = std::make_unique<ConnectionWatcher>(nullptr);
        state.ResumeTiming();
        watcher.reset();
    }
}
BENCHMARK(BM_WatcherEndWithUdevMonitor)->Unit(benchmark::kMillisecond)->Iterations(20)->UseRealTime();

void BM_AnchorEmptyThreadStartAndJoin(benchmark::State& state)
{
    for (auto _ : state) {
        std::thread empty([] {});
        empty.join();
    }
}
BENCHMARK(BM_AnchorEmptyThreadStartAndJoin)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv)
{
    wxInitializer toolkit;
    if (!toolkit.IsOk()) {
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
