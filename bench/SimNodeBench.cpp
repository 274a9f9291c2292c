// The simulated device's free-running generation of data frames for many
// nodes into a sink that discards them: it must outpace any link by far, so
// that the link benchmarks measure the link.
#include <benchmark/benchmark.h>

#include <memory>

#include "data/config/GlobalSamplingConfig.h"
#include "data/config/RadioConfig.h"
#include "sim/SimDevice.h"

namespace {

using namespace tavorin;
using namespace tavorin::sim;

class DiscardingSink final : public SimTransport {
public:
    void Start(ByteSink) override {}
    void Stop() override {}
    void Write(const std::vector<std::uint8_t>& bytes) override { written += bytes.size(); }
    std::size_t written = 0;
};

void BM_DataFramesOfFortyNodes(benchmark::State& state)
{
    SimDevice::Options options;
    options.streamAtOnce = true;
    SimDevice device(options);
    for (unsigned address = 1; address <= 40; ++address) {
        SimNodeSpec node;
        node.address = address;
        node.config.AddConfig(std::make_shared<GlobalSamplingConfig>());
        node.config.AddConfig(std::make_shared<RadioConfig>());
        // Acceleration, rate of turn and a 32-bit channel: 16 bytes a sample.
        node.channels = {{0, Channel(16, 3)}, {1, Channel(16, 3)}, {2, Channel(32, 1)}};
        device.AddNode(node);
    }
    auto sink = std::make_shared<DiscardingSink>();
    device.Attach(sink);
    for (auto _ : state) {
        device.Step(1);
        // The record of frames would grow without bound.
        device.ClearFrames();
    }
    state.counters["frames/s"] = benchmark::Counter(static_cast<double>(state.iterations()) * 40,
                                                     benchmark::Counter::kIsRate);
    state.counters["bytes/s"] = benchmark::Counter(static_cast<double>(sink->written), benchmark::Counter::kIsRate);
    device.Detach();
}
BENCHMARK(BM_DataFramesOfFortyNodes);

}  // namespace
