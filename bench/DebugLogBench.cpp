// A suppressed diagnostic message must cost about one comparison.
#include <benchmark/benchmark.h>

#include "dll/DebugLog.h"

namespace {

// The baseline: BM_SuppressedLog runs the same loop with a message in it, so the difference
// between the two is the message's cost.
void BM_EmptyLoop(benchmark::State& state)
{
    int counter = 0;
    for (auto _ : state) {
        // Makes the counter's value used, or the loop could be optimised away.
        benchmark::DoNotOptimize(counter);
        ++counter;
    }
}
BENCHMARK(BM_EmptyLoop);

void BM_SuppressedLog(benchmark::State& state)
{
    int counter = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(counter);
        TAVORIN_LOG(3, L"never written " << counter << L" at level " << 3.5);
        ++counter;
    }
}
BENCHMARK(BM_SuppressedLog);

}  // namespace
