// One orientation step per sample as the receive road runs it: the bias
// estimator, then the filter, with and without compass, counting heap
// allocations.
#include <benchmark/benchmark.h>

#include <array>
#include <cmath>

#include "AllocationCount.h"
#include "calc/orientation/BiasEstimator.h"
#include "calc/orientation/KalmanFilter.h"
#include "calc/orientation/MadgwickFilter.h"
#include "calc/orientation/ValentiFilter.h"
#include "dll/OrientationSettings.h"

namespace {

using tavorin::imuData;

// Runs a ring of precomputed synthetic readings through a bias estimator and one of three filters,
// reporting time and heap allocations per sample. The template runFilter does all the work; thin
// wrappers choose the filter type, and the benchmark argument switches the compass. Filter and
// estimator keep their state from step to step within a run.
constexpr double kDt = 0.005;
// At 0.005 s each, 256 readings span 1.28 s before the ring starts again.
constexpr std::size_t kReadings = 256;
constexpr double kRadiansPerDegree = 3.141592653589793 / 180.0;

// A node swaying slowly about a tilted rest, as read at 200 Hz.
struct Reading {
    double acc[3];
    double gyr[3];  // degrees per second, as samples carry them
    double mag[3];
};

std::array<Reading, kReadings> typicalReadings()
{
    std::array<Reading, kReadings> readings{};
    for (std::size_t i = 0; i < kReadings; ++i) {
        const double t = static_cast<double>(i) * kDt;
        // The tilt stays between 0.1 and 0.5 rad. Its rate is 0.4 cos(2t) rad/s, and 0.4 rad/s is
        // about 22.9 degrees per second, the X gyro amplitude below. Change one and the other must
        // follow, or accelerometer and gyro disagree.
        const double tilt = 0.3 + 0.2 * std::sin(2.0 * t);
        readings[i] = {{0.4 * std::cos(5.0 * t), 9.81 * std::sin(tilt), 9.81 * std::cos(tilt)},
                       {22.9 * std::cos(2.0 * t), 1.5 * std::sin(3.0 * t), -0.7},
                       {0.21 + 0.01 * std::sin(t), 0.05 * std::cos(t), -0.42}};
    }
    return readings;
}

template <typename Filter>
void runFilter(benchmark::State& state)
{
    const bool compass = state.range(0) != 0;
    tavorin::OrientationSettings settings;
    settings.useCompass = compass;
    Filter filter(settings);
    tavorin::BiasEstimator biasEstimator(settings);
    const std::array<Reading, kReadings> readings = typicalReadings();
    std::size_t next = 0;
    auto step = [&]() {
        const Reading& r = readings[next];
        next = (next + 1) % kReadings;
        imuData data(kDt, compass);
        data.setAccel(r.acc[0], r.acc[1], r.acc[2]);
        // The readings are in degrees per second and are converted here: 22.9 becomes about 0.4
        // rad/s.
        data.setGyro(r.gyr[0] * kRadiansPerDegree, r.gyr[1] * kRadiansPerDegree, r.gyr[2] * kRadiansPerDegree);
        if (compass) {
            data.setCompass(r.mag[0], r.mag[1], r.mag[2]);
        }
        // The estimator takes the sample before the filter does, keeping the order of the receive
        // road.
        biasEstimator.updateBiases(data);
        return filter.update(data);
    };
    // The first sample aligns the filter.
    step();
    std::uint64_t counted = 0;
    for (auto _ : state) {
        // The count is read right around the step, so allocations made elsewhere, such as in the
        // set-up, stay out of the sum.
        const auto before = tavorin::bench::Allocations();
        benchmark::DoNotOptimize(step());
        counted += tavorin::bench::Allocations() - before;
    }
    state.SetItemsProcessed(state.iterations());
    // A mean over the run: 500 allocations in 1000 steps would show as 0.5.
    state.counters["allocs_per_sample"] =
        benchmark::Counter(static_cast<double>(counted) / static_cast<double>(state.iterations()));
}

void BM_Valenti(benchmark::State& state) { runFilter<tavorin::ValentiFilter>(state); }
void BM_Madgwick(benchmark::State& state) { runFilter<tavorin::MadgwickFilter>(state); }
void BM_Kalman(benchmark::State& state) { runFilter<tavorin::KalmanFilter>(state); }

BENCHMARK(BM_Valenti)->ArgName("compass")->Arg(0)->Arg(1);
BENCHMARK(BM_Madgwick)->ArgName("compass")->Arg(0)->Arg(1);
BENCHMARK(BM_Kalman)->ArgName("compass")->Arg(0)->Arg(1);

}  // namespace
