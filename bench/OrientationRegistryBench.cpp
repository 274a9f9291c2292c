// The estimator registry's per-sample path as the receive road runs it: one
// look-up per data item of 4 samples, then one locked update per sample, for
// 40 nodes at 200 samples/s, per algorithm on one thread, and from 4 threads
// at once. Every update holds the one registry lock for its whole duration,
// so the single-thread time per sample is the lock hold time per sample.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "AllocationCount.h"
#include "calc/orientation/OrientationFilter.h"
#include "data/Sample.h"
#include "data/SampleData.h"
#include "dll/OrientationSettings.h"

namespace {

using tavorin::OrientationAlgorithmImpl;

constexpr unsigned kNodes = 40;
constexpr double kRate = 200.0;
constexpr unsigned kItemSamples = 4;

// The samples of one node, made in place so that feeding allocates nothing.
class NodeFeed {
public:
    NodeFeed()
    {
        tavorin::SampleData::SetTimestamp(sample, 0.0, 0, true);
        tavorin::SampleData::SetAccel(sample, 0.4, 2.9, 9.3);
        tavorin::SampleData::SetGyro(sample, 0.0, 0.0, 0.0);
        tavorin::SampleData::SetCompass(sample, 0.21, 0.05, -0.42);
    }

    tavorin::Sample& Next()
    {
        ++k;
        const double t = static_cast<double>(k) / kRate;
        sample.timestamp = t;
        sample.gyro = {22.9 * std::cos(2.0 * t), 1.5 * std::sin(3.0 * t), -0.7};
        sample.orientationValid = false;
        return sample;
    }

private:
    tavorin::Sample sample;
    std::int64_t k = 0;
};

// One data item of each of 40 nodes of a source per pass.
std::uint64_t feedItems(const std::wstring& source, std::vector<NodeFeed>& nodes)
{
    for (unsigned node = 0; node < nodes.size(); ++node) {
        const auto filter = OrientationAlgorithmImpl::getFilter(source, node + 1, false);
        for (unsigned s = 0; s < kItemSamples; ++s) {
            tavorin::Sample& sample = nodes[node].Next();
            filter->update(sample);
            benchmark::DoNotOptimize(sample.orientation);
        }
    }
    return static_cast<std::uint64_t>(nodes.size()) * kItemSamples;
}

void useAlgorithm(std::uint32_t algorithm, bool compass)
{
    tavorin::OrientationSettings settings;
    settings.algorithm = algorithm;
    settings.useCompass = compass;
    OrientationAlgorithmImpl::updateOrientationSettings(L"", 0, settings, true);
}

void BM_RegistryPerSample(benchmark::State& state)
{
    useAlgorithm(static_cast<std::uint32_t>(state.range(0)), state.range(1) != 0);
    const std::wstring source = L"bench";
    std::vector<NodeFeed> nodes(kNodes);
    // The estimators exist and are aligned.
    feedItems(source, nodes);
    std::uint64_t samples = 0;
    std::uint64_t counted = 0;
    for (auto _ : state) {
        const auto before = tavorin::bench::Allocations();
        samples += feedItems(source, nodes);
        counted += tavorin::bench::Allocations() - before;
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(samples));
    state.counters["ns_per_sample"] = benchmark::Counter(
        static_cast<double>(samples), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["allocs_per_sample"] =
        benchmark::Counter(static_cast<double>(counted) / static_cast<double>(samples));
    OrientationAlgorithmImpl::remove(L"", 0);
}

// Each thread feeds its own 10 of the 40 nodes.
void BM_RegistryFourThreads(benchmark::State& state)
{
    if (state.thread_index() == 0) {
        useAlgorithm(1, false);
    }
    const std::wstring source = L"bench" + std::to_wstring(state.thread_index());
    std::vector<NodeFeed> nodes(kNodes / 4);
    std::uint64_t samples = 0;
    for (auto _ : state) {
        samples += feedItems(source, nodes);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(samples));
    if (state.thread_index() == 0) {
        OrientationAlgorithmImpl::remove(L"", 0);
    }
}

BENCHMARK(BM_RegistryPerSample)
    ->ArgNames({"algorithm", "compass"})
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({2, 0})
    ->Args({3, 0})
    ->Args({3, 1});
BENCHMARK(BM_RegistryFourThreads)->Threads(4)->UseRealTime();

}  // namespace
