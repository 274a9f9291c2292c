// A typical received configuration (radio, global sampling, accelerometer
// and a triple-axis record of five descriptors): decoding and re-encoding
// the item, merging it into a held configuration (done on the receive
// thread under the transformer's configuration lock) and
// deriving its channel map from cold.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "data/TavorinConfig.h"
#include "data/config/AccelConfig.h"
#include "data/config/GenericSensorConfig.h"
#include "data/config/GlobalSamplingConfig.h"
#include "data/config/RadioConfig.h"
#include "data/config/TripleAxisConfig.h"

#include "AllocationCount.h"

namespace {

using tavorin::TavorinConfig;

// Builds the configuration from records left at their constructor values, apart from the
// triple-axis descriptors, and returns its encoded bytes, so every benchmark here starts from the
// same input.
std::vector<unsigned char> typicalItem()
{
    TavorinConfig config;
    config.AddConfig(std::make_shared<tavorin::RadioConfig>());
    config.AddConfig(std::make_shared<tavorin::GlobalSamplingConfig>());
    config.AddConfig(std::make_shared<tavorin::AccelConfig>());
    auto triple = std::make_shared<tavorin::GenericSensorConfig>(tavorin::CONFIG_TRIPLE_AXIS);
    // The first argument cycles 0, 1, 2, 0, 1 while the mask bit and the channel keep moving:
    // descriptors 0 and 3 both pass 0 but have masks 1 and 8 and channels 1 and 4.
    for (unsigned i = 0; i < 5; ++i) {
        auto descriptor = std::make_shared<tavorin::TripleAxisConfig>(static_cast<std::uint8_t>(i % 3), 1, 0);
        descriptor->instanceMask = static_cast<std::uint8_t>(1u << i);
        descriptor->samplingChannel = static_cast<std::uint8_t>(1 + i);
        triple->descriptors.push_back(descriptor);
    }
    config.AddConfig(triple);
    return config.GetBytes();
}

// Reports the mean per iteration since `before`, so the caller must read `before` after its own
// setup and call this once the loop has ended.
void countAllocations(benchmark::State& state, std::uint64_t before)
{
    state.counters["allocs_per_call"] = benchmark::Counter(
        static_cast<double>(tavorin::bench::Allocations() - before) / static_cast<double>(state.iterations()));
}

void BM_ConfigItemDecodeEncode(benchmark::State& state)
{
    const auto item = typicalItem();
    const auto before = tavorin::bench::Allocations();
    for (auto _ : state) {
        const TavorinConfig config(item, 5);
        benchmark::DoNotOptimize(config.GetBytes());
    }
    countAllocations(state, before);
}
BENCHMARK(BM_ConfigItemDecodeEncode)->Unit(benchmark::kMicrosecond);

void BM_ConfigMerge(benchmark::State& state)
{
    const TavorinConfig received(typicalItem(), 5);
    // Decoded from the same bytes as `received` and never reset, so each pass merges into the
    // result of the previous one.
    TavorinConfig held(typicalItem(), 5);
    const auto before = tavorin::bench::Allocations();
    for (auto _ : state) {
        held.Merge(received);
    }
    countAllocations(state, before);
}
BENCHMARK(BM_ConfigMerge)->Unit(benchmark::kMicrosecond);

void BM_ConfigChannelMapCold(benchmark::State& state)
{
    const auto item = typicalItem();
    // Summed per iteration, because one difference across the whole loop would also count the
    // decoding.
    std::uint64_t allocations = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // Decoded anew in each pass with the timer paused, so no map derived earlier can be
        // reused; its destruction at the end of the body is still timed.
        const TavorinConfig config(item, 5);
        const auto before = tavorin::bench::Allocations();
        state.ResumeTiming();
        benchmark::DoNotOptimize(config.GetChannelMap());
        allocations += tavorin::bench::Allocations() - before;
    }
    state.counters["allocs_per_call"] =
        benchmark::Counter(static_cast<double>(allocations) / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_ConfigChannelMapCold)->Unit(benchmark::kMicrosecond);

}  // namespace
