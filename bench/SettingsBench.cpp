// Connection settings written and read back, as the settings file and the
// remote console exchange them.
#include <benchmark/benchmark.h>

#include "dll/ConnectionSettings.h"

namespace {

void BM_ConnectionSettingsTextRoundTrip(benchmark::State& state)
{
    const tavorin::ConnectionSettings settings(L"/dev/ttyUSB0", tavorin::CONNECTION_SERIAL);
    const std::wstring text = settings.ToString();
    for (auto _ : state) {
        const tavorin::ConnectionSettings copy(text);
        benchmark::DoNotOptimize(copy.serialSettings.baudrate);
    }
}
BENCHMARK(BM_ConnectionSettingsTextRoundTrip);

void BM_ConnectionSettingsToString(benchmark::State& state)
{
    const tavorin::ConnectionSettings settings(L"/dev/ttyUSB0", tavorin::CONNECTION_SERIAL);
    for (auto _ : state) {
        benchmark::DoNotOptimize(settings.ToString());
    }
}
BENCHMARK(BM_ConnectionSettingsToString);

}  // namespace
