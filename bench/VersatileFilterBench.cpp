// The versatile filter per sample: the estimator's own step and the filter
// adapter as the receive road drives it, each with and without compass, at
// 100 Hz, counting heap allocations (there should be none).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstddef>
#include <vector>

#include "AllocationCount.h"
#include "calc/orientation/vqf.h"
#include "calc/orientation/VersatileFilter.h"
#include "dll/OrientationSettings.h"

namespace {

constexpr double kTs = 0.01;
constexpr std::size_t kSamples = 500;

// A sensor rocking about a tilted rest while its heading drifts: every
// branch of the bias and compass steps gets work.
struct Motion {
    std::vector<double> gyr;  // rad/s
    std::vector<double> acc;  // m/s²
    std::vector<double> mag;  // any unit
};

Motion rockingMotion()
{
    Motion m;
    for (std::size_t k = 0; k < kSamples; ++k) {
        const double t = kTs * static_cast<double>(k);
        const double roll = 0.4 * std::sin(1.3 * t);
        const double yaw = 0.2 * t;
        m.gyr.insert(m.gyr.end(), {0.52 * std::cos(1.3 * t), 0.003, 0.2});
        m.acc.insert(m.acc.end(), {0.05, 9.81 * std::sin(roll), 9.81 * std::cos(roll)});
        m.mag.insert(m.mag.end(), {20.0 * std::sin(yaw), 20.0 * std::cos(yaw), -45.0});
    }
    return m;
}

void reportAllocations(benchmark::State& state, std::uint64_t counted)
{
    state.SetItemsProcessed(state.iterations());
    state.counters["allocs_per_sample"] =
        benchmark::Counter(static_cast<double>(counted) / static_cast<double>(state.iterations()));
}

void BM_VQFUpdate(benchmark::State& state)
{
    const bool compass = state.range(0) != 0;
    const Motion m = rockingMotion();
    tavorin::VQF vqf(kTs);
    std::size_t k = 0;
    std::uint64_t counted = 0;
    for (auto _ : state) {
        const auto before = tavorin::bench::Allocations();
        if (compass) {
            vqf.update(&m.gyr[3 * k], &m.acc[3 * k], &m.mag[3 * k]);
        } else {
            vqf.update(&m.gyr[3 * k], &m.acc[3 * k]);
        }
        counted += tavorin::bench::Allocations() - before;
        benchmark::DoNotOptimize(vqf.getState().delta);
        k = (k + 1) % kSamples;
    }
    reportAllocations(state, counted);
}

void BM_VersatileFilterUpdate(benchmark::State& state)
{
    const bool compass = state.range(0) != 0;
    const Motion m = rockingMotion();
    tavorin::OrientationSettings settings;
    settings.algorithm = 3;
    settings.useCompass = compass;
    tavorin::VersatileFilter filter(settings);
    std::size_t k = 0;
    std::uint64_t counted = 0;
    for (auto _ : state) {
        const auto before = tavorin::bench::Allocations();
        tavorin::imuData data(kTs, compass);
        data.setGyro(m.gyr[3 * k], m.gyr[3 * k + 1], m.gyr[3 * k + 2]);
        data.setAccel(m.acc[3 * k], m.acc[3 * k + 1], m.acc[3 * k + 2]);
        if (compass) {
            data.setCompass(m.mag[3 * k], m.mag[3 * k + 1], m.mag[3 * k + 2]);
        }
        benchmark::DoNotOptimize(filter.update(data));
        counted += tavorin::bench::Allocations() - before;
        k = (k + 1) % kSamples;
    }
    reportAllocations(state, counted);
}

BENCHMARK(BM_VQFUpdate)->ArgName("compass")->Arg(0)->Arg(1);
BENCHMARK(BM_VersatileFilterUpdate)->ArgName("compass")->Arg(0)->Arg(1);

}  // namespace
