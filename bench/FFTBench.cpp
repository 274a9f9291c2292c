// The own transform per size against its anchors, the plain radix-2 complex
// transform it replaced (a copy below) and, where installed, FFTW, on the
// same real input; and the building of the input with window weights
// computed per input or taken from the cache.
#include <benchmark/benchmark.h>

#include <cmath>
#include <complex>
#include <cstdint>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "calc/FFT.h"

#ifdef TAVORIN_BENCH_FFTW
#include <fftw3.h>
#endif

namespace {

std::vector<double> signal(std::size_t count)
{
    std::vector<double> values(count);
    for (std::size_t i = 0; i < count; ++i) {
        values[i] = std::sin(0.01 * double(i)) + 0.25 * std::cos(0.37 * double(i));
    }
    return values;
}

// The anchor: bit reversal by a table of swaps, then radix-2 stages taking
// their twiddles from one table by stride, in std::complex arithmetic.
class PlainTransform : public tavorin::AbstractFFT<double> {
public:
    explicit PlainTransform(unsigned power) : size_(std::size_t(1) << power)
    {
        for (std::uint32_t i = 0; i < size_; ++i) {
            std::uint32_t reversed = 0;
            for (unsigned bit = 0; bit < power; ++bit) {
                reversed |= ((i >> bit) & 1u) << (power - 1 - bit);
            }
            if (i < reversed) {
                swaps_.emplace_back(i, reversed);
            }
        }
        for (std::size_t k = 0; k < size_ / 2; ++k) {
            twiddles_.push_back(std::polar(1.0, -2.0 * 3.14159265358979323846 * double(k) / double(size_)));
        }
    }

    void fft(double* data) override
    {
        auto* x = reinterpret_cast<std::complex<double>*>(data);
        for (const auto& [i, j] : swaps_) {
            std::swap(x[i], x[j]);
        }
        for (std::size_t half = 1; half < size_; half *= 2) {
            const std::size_t stride = size_ / (2 * half);
            for (std::size_t start = 0; start < size_; start += 2 * half) {
                for (std::size_t k = 0; k < half; ++k) {
                    const std::complex<double> odd = x[start + k + half] * twiddles_[k * stride];
                    x[start + k + half] = x[start + k] - odd;
                    x[start + k] += odd;
                }
            }
        }
    }

private:
    std::size_t size_;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> swaps_;
    std::vector<std::complex<double>> twiddles_;
};

// The copy back to the original input keeps the values bounded from one
// transform to the next; it costs about a twentieth of the transform.
// range(1): 1 for the own transform, 0 for the anchor.
void BM_Transform(benchmark::State& state)
{
    const auto power = static_cast<unsigned>(state.range(0));
    const std::size_t n = std::size_t(1) << power;
    const std::unique_ptr<tavorin::AbstractFFT<double>> transform =
        state.range(1) != 0 ? tavorin::FFTwrapper::CreateTransform(power) : std::make_unique<PlainTransform>(power);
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
    // The live load of 40 nodes x 3 channels, each window transformed every
    // 500 ms: CPU seconds per transform times 240 transforms a second.
    constexpr double kTransformsPerSecond = 40 * 3 * 2;
    state.counters["cores_40x3"] = benchmark::Counter(double(state.iterations()) / kTransformsPerSecond,
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_Transform)
    ->ArgsProduct({{10, 17}, {0, 1}})
    ->ArgNames({"power", "own"})
    ->Unit(benchmark::kMicrosecond);

#ifdef TAVORIN_BENCH_FFTW
// The outside anchor: FFTW's planned complex transform of the same size and
// input, what the own transform is asked to reach half the speed of.
void BM_TransformFFTW(benchmark::State& state)
{
    const std::size_t n = std::size_t(1) << state.range(0);
    fftw_complex* in = fftw_alloc_complex(n);
    fftw_complex* out = fftw_alloc_complex(n);
    const fftw_plan plan = fftw_plan_dft_1d(int(n), in, out, FFTW_FORWARD, FFTW_MEASURE);
    const std::vector<double> values = signal(n);
    std::vector<double> input(2 * n, 0.0);
    for (std::size_t i = 0; i < n; ++i) {
        input[2 * i] = values[i];
    }
    // The same copy of the input as the own transform's loop makes.
    for (auto _ : state) {
        std::memcpy(in, input.data(), input.size() * sizeof(double));
        fftw_execute(plan);
        benchmark::DoNotOptimize(out);
    }
    state.SetItemsProcessed(state.iterations() * std::int64_t(n));
    fftw_destroy_plan(plan);
    fftw_free(out);
    fftw_free(in);
}
BENCHMARK(BM_TransformFFTW)->Arg(10)->Arg(17)->ArgName("power")->Unit(benchmark::kMicrosecond);
#endif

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
