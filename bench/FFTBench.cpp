// The own radix-2 transform per size, and the building of its input with
// window weights computed per input or taken from the cache.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "calc/FFT.h"

namespace {

std::vector<double> signal(std::size_t count)
{
    std::vector<double> values(count);
    for (std::size_t i = 0; i < count; ++i) {
        values[i] = std::sin(0.01 * double(i)) + 0.25 * std::cos(0.37 * double(i));
    }
    return values;
}

// The copy back to the original input keeps the values bounded from one
// transform to the next; it costs about a twentieth of the transform.
void BM_Transform(benchmark::State& state)
{
    const auto power = static_cast<unsigned>(state.range(0));
    const std::size_t n = std::size_t(1) << power;
    const auto transform = tavorin::FFTwrapper::CreateTransform(power);
    std::vector<double> input(2 * n, 0.0);
    const std::vector<double> values = signal(n);
    for (std::size_t i = 0; i < n; ++i) {
        input[2 * i] = values[i];
    }
    std::vector<double> data(input.size());
    for (auto _ : state) {
        std::memcpy(data.data(), input.data(), input.size() * sizeof(double));
        transform->fft(data.data());
        benchmark::DoNotOptimize(data.data());
    }
    state.SetItemsProcessed(state.iterations() * std::int64_t(n));
}
BENCHMARK(BM_Transform)->Arg(10)->Arg(17)->Unit(benchmark::kMicrosecond);

// range(0): exponent; range(1): 1 for the cached weights.
void BM_BuildInputBlackman(benchmark::State& state)
{
    const std::size_t n = std::size_t(1) << state.range(0);
    const bool cached = state.range(1) != 0;
    // A full buffer of a window with power 17 holds more than the stretch.
    const std::vector<double> values = signal(n + n / 2);
    for (auto _ : state) {
        auto input = tavorin::FFTwrapper::BuildInput(values, tavorin::FFT_WINDOW_BLACKMAN, true, cached);
        benchmark::DoNotOptimize(input->data());
    }
    state.SetItemsProcessed(state.iterations() * std::int64_t(n));
}
BENCHMARK(BM_BuildInputBlackman)
    ->ArgsProduct({{10, 17}, {0, 1}})
    ->ArgNames({"power", "cached"})
    ->Unit(benchmark::kMicrosecond);

}  // namespace
