// The plot control's two costs that follow the data: drawing a series
// reduced per pixel column (which must follow the visible points and the
// columns, not the series' length) and keeping a series' bounds while points
// arrive and go. No display is needed.
#include <benchmark/benchmark.h>

#include <cmath>
#include <map>
#include <memory>
#include <vector>

#include "wx/controls/MathPlot.h"
#include "wx/controls/PlotDecimation.h"

namespace {

constexpr int kColumns = 1920;
constexpr double kSeconds = 120;

struct Samples {
    std::vector<double> xs;
    std::vector<double> ys;
};

// count points spread evenly over 120 s, a noisy sine.
const Samples& SamplesOf(std::size_t count)
{
    static std::map<std::size_t, std::unique_ptr<Samples>> cache;
    std::unique_ptr<Samples>& samples = cache[count];
    if (!samples) {
        samples = std::make_unique<Samples>();
        samples->xs.reserve(count);
        samples->ys.reserve(count);
        for (std::size_t index = 0; index < count; ++index) {
            const double x = kSeconds * static_cast<double>(index) / static_cast<double>(count);
            samples->xs.push_back(x);
            samples->ys.push_back(std::sin(x) + 0.1 * std::sin(static_cast<double>(index) * 1.7));
        }
    }
    return *samples;
}

// Arguments: series, points per series, visible seconds (the newest).
void BM_Decimate(benchmark::State& state)
{
    const auto seriesCount = static_cast<int>(state.range(0));
    const auto pointCount = static_cast<std::size_t>(state.range(1));
    const double shownSeconds = static_cast<double>(state.range(2));
    const Samples& samples = SamplesOf(pointCount);

    // The plot area is 1920 columns from column 0; its right end shows the
    // newest point.
    plot::DeviceTransform transform;
    transform.scaleX = kColumns / shownSeconds;
    transform.posX = kSeconds - shownSeconds;
    transform.scaleY = 100;
    transform.posY = 2;
    const plot::DeviceColumns columns{0, kColumns - 5};

    plot::Decimated out;
    out.points.reserve(4 * kColumns + 16);
    std::size_t emitted = 0;
    std::size_t read = 0;
    for (auto _ : state) {
        for (int series = 0; series < seriesCount; ++series) {
            const std::size_t first =
                plot::RewindIndex(samples.xs.data(), pointCount, transform.posX - 1 / transform.scaleX);
            plot::Decimate(transform, columns, samples.xs.data(), samples.ys.data(), first, pointCount, {}, out);
            emitted = out.points.size();
            read += pointCount - first;
            benchmark::DoNotOptimize(out.points.data());
        }
    }
    if (emitted > 4 * static_cast<std::size_t>(kColumns) + 1) {
        state.SkipWithError("more than four points per column");
    }
    state.counters["emitted/series"] = static_cast<double>(emitted);
    state.counters["points read/s"] = benchmark::Counter(static_cast<double>(read), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Decimate)
    ->ArgNames({"series", "points", "shown_s"})
    ->ArgsProduct({{1, 8, 32}, {10000, 100000, 1200000}, {120, 20}})
    ->Unit(benchmark::kMicrosecond);

// Points appended one at a time with incremental bounds, into one series.
void BM_AddDataOneSeries(benchmark::State& state)
{
    const Samples& samples = SamplesOf(1200000);
    mpFXYVector series("s");
    std::size_t index = 0;
    for (auto _ : state) {
        if (index == samples.xs.size()) {
            state.PauseTiming();
            series.EraseData(0);
            index = 0;
            state.ResumeTiming();
        }
        series.AddData(samples.xs[index], samples.ys[index], false);
        ++index;
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}
BENCHMARK(BM_AddDataOneSeries);

// One block of points per series, as the live plots append them: 16
// channels of 8 nodes, each series under its locker.
void BM_AddDataNodesUnderLockers(benchmark::State& state)
{
    constexpr int kSeries = 16 * 8;
    constexpr int kBlock = 25;
    const Samples& samples = SamplesOf(1200000);
    std::vector<std::unique_ptr<mpFXYVector>> series;
    for (int index = 0; index < kSeries; ++index) {
        series.push_back(std::make_unique<mpFXYVector>(wxString::Format("%d", index)));
    }
    std::size_t next = 0;
    for (auto _ : state) {
        if (next + kBlock > 100000) {
            state.PauseTiming();
            for (auto& one : series) {
                one->EraseData(0);
            }
            next = 0;
            state.ResumeTiming();
        }
        for (auto& one : series) {
            mpFXYDataLocker locker(one.get());
            for (int point = 0; point < kBlock; ++point) {
                one->AddData(samples.xs[next + point], samples.ys[next + point], false);
            }
        }
        next += kBlock;
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * kSeries * kBlock);
}
BENCHMARK(BM_AddDataNodesUnderLockers);

// Keeping the newest 10000 of 1.2 million points, spare capacity released.
void BM_EraseData(benchmark::State& state)
{
    const Samples& samples = SamplesOf(1200000);
    mpFXYVector series("s");
    for (auto _ : state) {
        state.PauseTiming();
        series.ReplaceData(samples.xs, samples.ys);
        state.ResumeTiming();
        series.EraseData(10000);
    }
}
BENCHMARK(BM_EraseData)->Unit(benchmark::kMillisecond);

}  // namespace
