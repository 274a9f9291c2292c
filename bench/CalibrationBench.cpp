// The stillness filter and the whole sphere fit over long logs.
#include <benchmark/benchmark.h>

#include <boost/numeric/ublas/matrix.hpp>

#include <cmath>

#include "calc/Calibrate.h"

namespace {

constexpr double kGravity = 9.80665;

// A node turned slowly through every orientation, with a little tremor:
// mostly still rows, a distorted sphere for the fit.
tavorin::Calibrate::Matrix slowTurns(std::size_t rows)
{
    tavorin::Calibrate::Matrix m(rows, 3);
    for (std::size_t i = 0; i < rows; ++i) {
        const double t = double(i) / double(rows);
        // As t runs from 0 to just under 1, z falls from 1 to just above -1, so the root below
        // never gets a negative number. Halfway, t = 0.5 gives z = 0 and r = 1, the equator.
        const double z = 1.0 - 2.0 * t;
        const double r = std::sqrt(1.0 - z * z);
        // 2,000 radians in all, about 318 turns on the way from pole to pole.
        const double angle = 2000.0 * t;
        const double tremor = 0.01 * std::sin(double(i));
        // Undoes a scale and an offset, so the fit has something to find: without the tremor, 1.1
        // * x + 0.2 lies on the sphere again, as do 0.9 * y - 0.3 and 1.05 * z + 0.1.
        m(i, 0) = (kGravity * r * std::cos(angle) - 0.2) / 1.1 + tremor;
        m(i, 1) = (kGravity * r * std::sin(angle) + 0.3) / 0.9;
        m(i, 2) = (kGravity * z - 0.1) / 1.05;
    }
    return m;
}

tavorin::CalibrationSettings fitSettings(bool filter)
{
    return tavorin::CalibrationSettings(L"bench.tvlog", 100, filter, false, true, 2.0, 0.1, 50.0, kGravity, 0.4905,
                                        360.0, false, true, true);
}

void BM_Filter(benchmark::State& state)
{
    const auto samples = slowTurns(std::size_t(state.range(0)));
    for (auto _ : state) {
        auto kept = tavorin::Calibrate::filter(samples, 2.0);
        benchmark::DoNotOptimize(kept.data().begin());
    }
    // Counts the rows handed in, whether or not the filter keeps them.
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_Filter)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

// range(1): 1 for the filter before the fit.
void BM_SphereFit(benchmark::State& state)
{
    tavorin::Calibrate calibrate(fitSettings(state.range(1) != 0));
    // The samples are made and handed over once, outside the loop, so only getResults is timed.
    calibrate.SetSamples(1, tavorin::VALUE_ACCELERATION, slowTurns(std::size_t(state.range(0))));
    for (auto _ : state) {
        const auto results = calibrate.getResults(1, tavorin::VALUE_ACCELERATION);
        benchmark::DoNotOptimize(results.scaleX);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
// Runs all four pairs; at equal rows, the two filter settings differ by what filtering adds or
// saves.
BENCHMARK(BM_SphereFit)
    ->ArgsProduct({{100000, 1000000}, {0, 1}})
    ->ArgNames({"rows", "filter"})
    ->Unit(benchmark::kMillisecond);

}  // namespace
