// Text form of a record written and read back.
#include <benchmark/benchmark.h>

#include "data/config/SamplingConfig.h"

namespace {

void BM_HeartBeatTextRoundTrip(benchmark::State& state)
{
    tavorin::HeartBeatConfig record;
    record.enableLogging = true;
    record.mod = 7;
    for (auto _ : state) {
        // The text is written inside the loop, so each pass times both writing and parsing.
        const tavorin::HeartBeatConfig copy(record.ToString());
        benchmark::DoNotOptimize(copy.mod);
    }
}
BENCHMARK(BM_HeartBeatTextRoundTrip);

void BM_HeartBeatToString(benchmark::State& state)
{
    // Keeps its default values, unlike the round trip's record with mod 7, so subtracting this
    // time from that one only approximates the parsing cost.
    const tavorin::HeartBeatConfig record;
    for (auto _ : state) {
        benchmark::DoNotOptimize(record.ToString());
    }
}
BENCHMARK(BM_HeartBeatToString);

}  // namespace
