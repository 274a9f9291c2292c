// A full triple-axis record (five sensors) through its byte and text forms,
// as a configuration is read from a node, stored and sent back; and the
// per-configuration look-ups the decoder makes.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "data/config/ChipSpecificSettings.h"
#include "data/config/GenericSensorConfig.h"
#include "data/config/TripleAxisConfig.h"

namespace {

using namespace tavorin;

// Builds the same chain on each call, so the byte and text benchmarks run on equal input. The
// order of the table matters, because the gyro settings are attached by position further down.
GenericSensorConfig fiveSensors()
{
    GenericSensorConfig chain(CONFIG_TRIPLE_AXIS);
    const struct {
        std::uint8_t sensor;
        std::uint16_t sensitivity;
    } sensors[] = {{13, 16}, {14, 2000}, {7, 16}, {12, 320}, {0, 8}};
    for (const auto& s : sensors) {
        auto descriptor = std::make_shared<TripleAxisConfig>(s.sensor, 1, 0);
        descriptor->sensitivity = s.sensitivity;
        descriptor->offset2 = -12;
        descriptor->scale3 = 0.99975f;
        descriptor->samplingChannel = s.sensor;
        chain.descriptors.push_back(descriptor);
    }
    auto gyro = std::make_shared<GyroSpecificSettings>();
    gyro->gSensorMode = 2;
    // The cast is unchecked: index 1 must stay the entry for sensor 14. Reordering the table would
    // hand the gyro settings to another sensor.
    std::static_pointer_cast<TripleAxisConfig>(chain.descriptors[1])->specificSensorSettings = gyro;
    return chain;
}

void BM_TripleAxisRecordBytes(benchmark::State& state)
{
    std::vector<unsigned char> bytes;
    // Encoded once before the loop, so each timed round is one parse and one write.
    fiveSensors().GetBytes(bytes);
    std::vector<unsigned char> written;
    for (auto _ : state) {
        const GenericSensorConfig chain(bytes.data(), CONFIG_TRIPLE_AXIS, static_cast<unsigned>(bytes.size()));
        // Empties the buffer but keeps its capacity, so later rounds can write without growing it
        // again.
        written.clear();
        chain.GetBytes(written);
        benchmark::DoNotOptimize(written.data());
    }
    // Counts the record's size once a round, although a round both reads and writes it.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_TripleAxisRecordBytes);

void BM_TripleAxisRecordText(benchmark::State& state)
{
    const std::wstring text = fiveSensors().ToString();
    for (auto _ : state) {
        const GenericSensorConfig chain(text, CONFIG_TRIPLE_AXIS);
        benchmark::DoNotOptimize(chain.ToString());
    }
}
BENCHMARK(BM_TripleAxisRecordText);

void BM_GetType(benchmark::State& state)
{
    unsigned sensor = 0;
    for (auto _ : state) {
        // The mask walks the sensor numbers 0 to 15 and starts over, so the figure is an average
        // over sixteen look-ups.
        benchmark::DoNotOptimize(SpecificSensorSettings::GetType(CONFIG_TRIPLE_AXIS, sensor++ & 0x0F));
    }
}
BENCHMARK(BM_GetType);

void BM_GetChannel(benchmark::State& state)
{
    const TripleAxisConfig descriptor(13, 0, 0);
    for (auto _ : state) {
        benchmark::DoNotOptimize(descriptor.GetChannel());
    }
}
BENCHMARK(BM_GetChannel);

}  // namespace
