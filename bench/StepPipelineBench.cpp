// The dead-reckoning step pipeline per sample, as a node's handler drives
// it at 200 Hz: a resting foot with pressure and compass (window sums of
// 20, 100, 20 and 25 values) and a walking foot, counting heap allocations
// (none once the windows exist, except the records of completed steps),
// and one second of data for 40 nodes, through the pipelines alone and
// through the handler (one handlers lock per batch of 4 samples, the node's
// estimator settings read from the registry per sample).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "AllocationCount.h"
#include "calc/pdr/GeneratePDR.h"
#include "calc/pdr/PDRHandler.h"
#include "data/Sample.h"
#include "data/SampleData.h"
#include "dll/OrientationSettings.h"

namespace {

constexpr double kRate = 200.0;
// A step: 50 samples of swing, 120 of rest.
constexpr int kStepSamples = 170;
constexpr int kSwingSamples = 50;

// Holds the settings as the estimator registry would, without its lock.
class HeldSettings : public tavorin::OrientationEstimatorAccess {
public:
    bool GetSettings(const std::wstring&, unsigned int, tavorin::OrientationSettings& copy) override
    {
        copy = settings;
        return true;
    }
    void UpdateSettings(const std::wstring&, unsigned int, const tavorin::OrientationSettings& replacement) override
    {
        settings = replacement;
    }

private:
    tavorin::OrientationSettings settings;
};

// One node's samples, made in place so that feeding allocates nothing.
class Foot {
public:
    Foot()
    {
        tavorin::SampleData::SetTimestamp(sample, 0.0, 0, true);
        tavorin::SampleData::SetAccel(sample, 0.0, 0.0, 9.81);
        tavorin::SampleData::SetGyro(sample, 0.0, 0.0, 0.0);
        tavorin::SampleData::SetCompass(sample, 0.3, 0.1, -0.4);
        tavorin::SampleData::SetPressure(sample, 1000.0);
        tavorin::SampleData::SetOrientation(sample, tavorin::Quaternion());
    }

    const tavorin::Sample& Next(bool walking)
    {
        ++k;
        sample.timestamp = static_cast<double>(k) / kRate;
        const bool swing = walking && k % kStepSamples < kSwingSamples;
        sample.gyro[0] = swing ? 300.0 : 0.0;
        sample.compass[0] = 0.3 + (k % 2 == 0 ? 0.001 : -0.001);
        return sample;
    }

private:
    tavorin::Sample sample;
    std::int64_t k = 0;
};

std::unique_ptr<tavorin::GeneratePDR> RestedPipeline(Foot& foot, unsigned int node)
{
    tavorin::pdr::PDRSettings settings;
    settings.autoCompassGain = true;
    auto pipeline = std::make_unique<tavorin::GeneratePDR>(L"bench", node, settings, static_cast<unsigned>(kRate),
                                                           std::make_shared<HeldSettings>());
    // The still period starts tracking; the compass reference is taken.
    for (int k = 0; k < 6 * static_cast<int>(kRate); ++k) {
        pipeline->AddSample(foot.Next(false));
    }
    return pipeline;
}

void BM_StepPipelineSample(benchmark::State& state)
{
    const bool walking = state.range(0) != 0;
    Foot foot;
    auto pipeline = RestedPipeline(foot, 5);
    // One walk cycle so that the logs have grown to a step's length.
    for (int k = 0; k < kStepSamples; ++k) {
        pipeline->AddSample(foot.Next(walking));
    }
    std::uint64_t counted = 0;
    std::int64_t steps = 0;
    for (auto _ : state) {
        const auto before = tavorin::bench::Allocations();
        steps += pipeline->AddSample(foot.Next(walking)) ? 1 : 0;
        counted += tavorin::bench::Allocations() - before;
    }
    state.SetItemsProcessed(state.iterations());
    const double samples = static_cast<double>(state.iterations());
    state.counters["allocs_per_sample"] = benchmark::Counter(static_cast<double>(counted) / samples);
    state.counters["steps"] = benchmark::Counter(static_cast<double>(steps));
    if (steps > 0) {
        state.counters["allocs_per_step"] =
            benchmark::Counter(static_cast<double>(counted) / static_cast<double>(steps));
    }
}
BENCHMARK(BM_StepPipelineSample)->ArgName("walking")->Arg(0)->Arg(1);

// One second of walking data of 40 nodes, node after node as batches arrive.
void BM_FortyNodesOneSecond(benchmark::State& state)
{
    constexpr unsigned int kNodes = 40;
    std::vector<Foot> feet(kNodes);
    std::vector<std::unique_ptr<tavorin::GeneratePDR>> pipelines;
    for (unsigned int node = 0; node < kNodes; ++node) {
        pipelines.push_back(RestedPipeline(feet[node], node + 1));
    }
    for (auto _ : state) {
        for (unsigned int node = 0; node < kNodes; ++node) {
            for (int k = 0; k < static_cast<int>(kRate); ++k) {
                benchmark::DoNotOptimize(pipelines[node]->AddSample(feet[node].Next(true)));
            }
        }
    }
    state.SetItemsProcessed(state.iterations() * kNodes * static_cast<std::int64_t>(kRate));
}
BENCHMARK(BM_FortyNodesOneSecond)->Unit(benchmark::kMicrosecond);

// The same second through the handler, as batches of 4 samples a node.
void BM_FortyNodesOneSecondThroughTheHandler(benchmark::State& state)
{
    constexpr unsigned int kNodes = 40;
    constexpr std::size_t kBatch = 4;
    std::vector<Foot> feet(kNodes);
    auto batch = std::make_shared<std::vector<tavorin::Sample>>(kBatch);
    const auto feed = [&](unsigned int node, bool walking) {
        for (auto& sample : *batch) {
            sample = feet[node].Next(walking);
        }
        tavorin::PDRHandler::OnReceived(L"bench", node + 1, nullptr, nullptr, batch);
    };
    tavorin::pdr::Enable(true);
    // The still period starts tracking.
    for (int k = 0; k < 6 * static_cast<int>(kRate) / static_cast<int>(kBatch); ++k) {
        for (unsigned int node = 0; node < kNodes; ++node) {
            feed(node, false);
        }
    }
    for (auto _ : state) {
        for (int k = 0; k < static_cast<int>(kRate) / static_cast<int>(kBatch); ++k) {
            for (unsigned int node = 0; node < kNodes; ++node) {
                feed(node, true);
            }
        }
    }
    tavorin::pdr::Enable(false);
    state.SetItemsProcessed(state.iterations() * kNodes * static_cast<std::int64_t>(kRate));
}
BENCHMARK(BM_FortyNodesOneSecondThroughTheHandler)->Unit(benchmark::kMicrosecond);

}  // namespace
