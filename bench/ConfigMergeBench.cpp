// Merging a full node configuration into the one held for the node, as the
// transformer does under its configuration lock for every configuration a
// node sends: every fixed record, 8 boards, 8 data-acquisition channels and
// 5 triple-axis descriptors. Two figures: a merge into the configuration
// the node already held, beside an anchor that copies the item's bytes with
// memcpy; and the first merge for a node (every record new, its bounds
// checked), beside an anchor that copies the item into a new vector under
// the same paused timing.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "data/TavorinConfig.h"
#include "data/config/ADCConfig.h"
#include "data/config/AccelConfig.h"
#include "data/config/CompassConfig.h"
#include "data/config/CorrelationConfig.h"
#include "data/config/DetectionConfig.h"
#include "data/config/GenericSensorConfig.h"
#include "data/config/GlobalSamplingConfig.h"
#include "data/config/GyroConfig.h"
#include "data/config/IMAConfig.h"
#include "data/config/LoggingConfig.h"
#include "data/config/RTCConfig.h"
#include "data/config/RadioConfig.h"
#include "data/config/RaskBoardConfig.h"
#include "data/config/SamplingConfig.h"
#include "data/config/SingleAxisConfig.h"
#include "data/config/StatusConfig.h"
#include "data/config/TripleAxisConfig.h"
#include "data/config/VyraDAQHardwareGain.h"
#include "data/config/VyraDAQInputStage.h"
#include "data/config/VyraDAQSettings.h"

#include "AllocationCount.h"

namespace {

using namespace tavorin;

constexpr unsigned kMergeBenchBoards = 8;
constexpr unsigned kMergeBenchChannels = 8;
constexpr unsigned kMergeBenchTripleAxes = 5;
constexpr std::uint8_t kDaqSensor = 2;

std::shared_ptr<GenericSensorConfig> daqChannels()
{
    auto record = std::make_shared<GenericSensorConfig>(CONFIG_SINGLE_AXIS);
    for (unsigned channel = 0; channel < kMergeBenchChannels; ++channel) {
        auto descriptor = std::make_shared<SingleAxisConfig>(kDaqSensor, 1, 0);
        descriptor->instanceMask = static_cast<std::uint8_t>(1u << channel);
        descriptor->samplingChannel = static_cast<std::uint8_t>(10 + channel);
        auto settings = std::make_shared<VyraDAQSettings>();
        auto inputStage = std::make_shared<VyraDAQChannelConfigInputStage>();
        inputStage->activeFrontEndSelect = 1;
        auto gain = std::make_shared<VyraDAQChannelConfigHardwareGain>();
        gain->gain = static_cast<std::uint16_t>(100 + channel);
        auto bias = std::make_shared<VyraDAQChannelConfigHardwareBias>();
        bias->bias = 0.5f;
        settings->descriptors = {inputStage, gain, bias};
        descriptor->specificSensorSettings = settings;
        record->descriptors.push_back(descriptor);
    }
    return record;
}

std::shared_ptr<GenericSensorConfig> tripleAxes()
{
    auto record = std::make_shared<GenericSensorConfig>(CONFIG_TRIPLE_AXIS);
    for (unsigned i = 0; i < kMergeBenchTripleAxes; ++i) {
        auto descriptor = std::make_shared<TripleAxisConfig>(static_cast<std::uint8_t>(i), 1, 0);
        descriptor->instanceMask = 1;
        descriptor->samplingChannel = static_cast<std::uint8_t>(1 + i);
        record->descriptors.push_back(descriptor);
    }
    return record;
}

std::vector<unsigned char> fullNodeItem()
{
    TavorinConfig config;
    config.AddConfig(std::make_shared<RadioConfig>());
    config.AddConfig(std::make_shared<GlobalSamplingConfig>());
    config.AddConfig(std::make_shared<AccelConfig>());
    config.AddConfig(std::make_shared<CompassConfig>());
    config.AddConfig(std::make_shared<StatusConfig>());
    config.AddConfig(std::make_shared<HeartBeatConfig>());
    config.AddConfig(std::make_shared<TemperatureConfig>());
    config.AddConfig(std::make_shared<CorrelationConfig>());
    config.AddConfig(std::make_shared<LoggingConfig>());
    config.AddConfig(std::make_shared<IMAConfig>());
    config.AddConfig(std::make_shared<RTCConfig>());
    config.AddConfig(std::make_shared<GyroConfig>());
    config.AddConfig(std::make_shared<ADCConfig>());
    config.AddConfig(std::make_shared<DetectionConfig>());
    config.AddConfig(std::make_shared<AccelConfigExt>());
    auto boards = std::make_shared<RaskBoardConfig>();
    boards->nonDiffBoard.resize(kMergeBenchBoards);
    for (unsigned board = 0; board < kMergeBenchBoards; ++board) {
        boards->nonDiffBoard[board].stackPosition = static_cast<std::uint8_t>(board);
    }
    config.AddConfig(boards);
    config.AddConfig(daqChannels());
    config.AddConfig(tripleAxes());
    return config.GetBytes();
}

void reportPerMerge(benchmark::State& state, std::uint64_t allocations, std::size_t itemBytes)
{
    const auto iterations = static_cast<double>(state.iterations());
    state.counters["allocs_per_merge"] = benchmark::Counter(static_cast<double>(allocations) / iterations);
    state.counters["item_bytes"] = benchmark::Counter(static_cast<double>(itemBytes));
}

// A node sends the configuration the held one already has: the usual case.
void BM_Merge(benchmark::State& state)
{
    const auto item = fullNodeItem();
    const TavorinConfig received(item, 5);
    TavorinConfig held(item, 5);
    held.Merge(received);
    const auto before = bench::Allocations();
    for (auto _ : state) {
        held.Merge(received);
        benchmark::ClobberMemory();
    }
    reportPerMerge(state, bench::Allocations() - before, item.size());
}
BENCHMARK(BM_Merge)->Unit(benchmark::kMicrosecond);

// Times `work` alone, each time on a new `Held` made outside the timing,
// and counts its allocations.
template <class Held, class Work>
void timeOnNew(benchmark::State& state, std::size_t itemBytes, Work work)
{
    std::uint64_t allocations = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto held = std::make_unique<Held>();
        const auto before = bench::Allocations();
        state.ResumeTiming();
        work(*held);
        state.PauseTiming();
        allocations += bench::Allocations() - before;
        held.reset();
        state.ResumeTiming();
    }
    reportPerMerge(state, allocations, itemBytes);
}

// The first merge for a node: every record is new and its values are
// checked against their text bounds.
void BM_MergeNewRecords(benchmark::State& state)
{
    const auto item = fullNodeItem();
    const TavorinConfig received(item, 5);
    timeOnNew<TavorinConfig>(state, item.size(), [&received](TavorinConfig& held) { held.Merge(received); });
}
BENCHMARK(BM_MergeNewRecords)->Unit(benchmark::kMicrosecond);

void BM_MergeNewRecordsAnchorCopy(benchmark::State& state)
{
    const auto item = fullNodeItem();
    timeOnNew<std::vector<unsigned char>>(state, item.size(), [&item](std::vector<unsigned char>& held) {
        held = item;
        benchmark::DoNotOptimize(held.data());
    });
}
BENCHMARK(BM_MergeNewRecordsAnchorCopy)->Unit(benchmark::kMicrosecond);

void BM_MergeAnchorMemcpy(benchmark::State& state)
{
    const auto item = fullNodeItem();
    std::vector<unsigned char> copy(item.size());
    const auto before = bench::Allocations();
    for (auto _ : state) {
        std::memcpy(copy.data(), item.data(), item.size());
        benchmark::DoNotOptimize(copy.data());
        benchmark::ClobberMemory();
    }
    reportPerMerge(state, bench::Allocations() - before, item.size());
}
BENCHMARK(BM_MergeAnchorMemcpy)->Unit(benchmark::kMicrosecond);

}  // namespace
