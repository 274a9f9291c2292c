// The road every decoded sample travels: copying samples, queuing them per
// node in the sample buffer, the client pulling them, and picking plotted
// values. Heap allocations are counted by replacing operator new.
#include <benchmark/benchmark.h>

#include <malloc.h>

#include <cmath>
#include <string>
#include <vector>

#include "data/ChannelSpec.h"
#include "data/DataBuffer.h"
#include "data/SampleData.h"

#include "CountedAllocations.h"

namespace {

using tavorin::DataBuffer;
using tavorin::Sample;
using tavorin::SampleData;

constexpr unsigned kNodes = 40;
// 2000 samples/s per node, pulled every 25 ms.
constexpr unsigned kSamplesPerPoll = 50;
constexpr unsigned kFetch = 3200;

// What an IMU node sends at every sample.
Sample typicalSample(std::uint32_t n)
{
    Sample sample;
    SampleData::SetFrameInfo(sample, n / 4, n % 4, n % 4);
    SampleData::SetTimestamp(sample, n / 2000.0, n, true);
    SampleData::SetAccel(sample, 0.1, -0.2, 9.81);
    SampleData::SetGyro(sample, 1.5, -0.5, 0.25);
    SampleData::SetCompass(sample, 0.2, 0.05, -0.4);
    SampleData::SetOrientation(sample, tavorin::Quaternion(0.9, 0.1, 0.3, 0.2));
    SampleData::SetStatus(sample, tavorin::STATUS_BAT_VOLTAGE, {true, 3.9, 3900});
    SampleData::SetStatus(sample, tavorin::STATUS_TEMP_INSIDE, {true, 31.5, 315});
    SampleData::SetStatus(sample, tavorin::STATUS_POWER_INPUT_PRESENT, {true, 1.0, 1});
    return sample;
}

std::wstring nodeSource() { return L"/dev/ttyUSB0"; }

void drain()
{
    for (unsigned node = 0; node < kNodes; ++node) {
        benchmark::DoNotOptimize(DataBuffer::GetSamples(nodeSource(), node, kFetch, false));
    }
}

void BM_SampleCopy(benchmark::State& state)
{
    const Sample sample = typicalSample(1);
    const auto before = allocations.load();
    for (auto _ : state) {
        Sample copy = sample;
        benchmark::DoNotOptimize(copy);
    }
    state.counters["allocs_per_copy"] =
        benchmark::Counter(static_cast<double>(allocations.load() - before) / state.iterations());
    state.counters["sizeof_Sample"] = sizeof(Sample);
}
BENCHMARK(BM_SampleCopy);

void BM_DataGetValue(benchmark::State& state)
{
    using namespace tavorin;
    const Sample sample = typicalSample(1);
    const ChannelSpec specs[] = {
        {VALUE_ACCELERATION, 0, 0, GROUP_NONE, FUNCTION_NONE}, {VALUE_ACCELERATION, 0, 0, GROUP_NORM, FUNCTION_NONE},
        {VALUE_GYROSCOPE, 2, 0, GROUP_NONE, FUNCTION_NONE},    {VALUE_COMPASS, 1, 0, GROUP_NONE, FUNCTION_NONE},
        {VALUE_QUATERNION, 0, 0, GROUP_NONE, FUNCTION_NONE},   {VALUE_QUATERNION, 2, 0, GROUP_EULER, FUNCTION_NONE},
        {VALUE_STATUS, 0, 0, GROUP_NONE, FUNCTION_NONE},       {VALUE_STATUS, 5, 0, GROUP_NONE, FUNCTION_NONE},
    };
    const auto before = allocations.load();
    for (auto _ : state) {
        for (const ChannelSpec& spec : specs) {
            double value = 0;
            benchmark::DoNotOptimize(DataGetValue(sample, spec, value));
            benchmark::DoNotOptimize(value);
        }
    }
    const auto values = state.iterations() * static_cast<std::int64_t>(std::size(specs));
    state.SetItemsProcessed(values);
    state.counters["allocs_per_value"] =
        benchmark::Counter(static_cast<double>(allocations.load() - before) / static_cast<double>(values));
}
BENCHMARK(BM_DataGetValue);

// One iteration is 25 ms of a 40-node network at 2000 samples/s: 2000
// samples in arrival order; the consumer's poll is not timed here.
void BM_BufferProducer(benchmark::State& state)
{
    DataBuffer::CleanUp(L"");
    std::vector<Sample> arriving;
    for (unsigned i = 0; i < kSamplesPerPoll; ++i) {
        arriving.push_back(typicalSample(i));
    }
    const std::wstring source = nodeSource();
    for (auto _ : state) {
        for (const Sample& sample : arriving) {
            for (unsigned node = 0; node < kNodes; ++node) {
                DataBuffer::Receive(source, node, sample);
            }
        }
        state.PauseTiming();
        drain();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kNodes * kSamplesPerPoll);
    DataBuffer::CleanUp(L"");
}
BENCHMARK(BM_BufferProducer);

// One timed call per node: the consumer's GetSamples, which holds the buffer
// lock for its whole duration. The queues hold what arrived since the last
// poll (argument: samples per node); the results are freed untimed, as the
// client frees them outside the lock.
void BM_BufferConsumerPoll(benchmark::State& state)
{
    DataBuffer::CleanUp(L"");
    const auto queued = static_cast<unsigned>(state.range(0));
    const Sample sample = typicalSample(1);
    const std::wstring source = nodeSource();
    std::vector<std::vector<Sample>> taken(kNodes);
    for (auto _ : state) {
        state.PauseTiming();
        taken.assign(kNodes, {});
        for (unsigned node = 0; node < kNodes; ++node) {
            for (unsigned i = 0; i < queued; ++i) {
                DataBuffer::Receive(source, node, sample);
            }
        }
        state.ResumeTiming();
        for (unsigned node = 0; node < kNodes; ++node) {
            taken[node] = DataBuffer::GetSamples(source, node, kFetch, false);
        }
    }
    state.SetItemsProcessed(state.iterations() * kNodes);
    DataBuffer::CleanUp(L"");
}
BENCHMARK(BM_BufferConsumerPoll)->Arg(kSamplesPerPoll)->Unit(benchmark::kMicrosecond);
// A client that fell behind: the oldest kFetch of each queue are taken and
// the rest shifted. Enough rounds for the allocator to reuse the memory the
// client freed, as it does in a long run.
BENCHMARK(BM_BufferConsumerPoll)->Arg(2 * kFetch)->Iterations(40)->Unit(benchmark::kMicrosecond);

// Heap held by one full queue of typical samples (limit 10000: 11001 samples).
void BM_QueueMemory(benchmark::State& state)
{
    const std::wstring source = L"memory";
    const Sample sample = typicalSample(1);
    const unsigned limit = DataBuffer::kDefaultSize;
    const unsigned most = limit + limit / 10 + 1;
    double bytesPerSample = 0;
    std::size_t held = 0;
    for (auto _ : state) {
        DataBuffer::CleanUp(L"");
        malloc_trim(0);
        const auto before = mallinfo2().uordblks;
        for (unsigned i = 0; i < most; ++i) {
            DataBuffer::Receive(source, 1, sample);
        }
        const auto after = mallinfo2().uordblks;
        held = DataBuffer::GetSamples(source, 1, 0xFFFFFFFF, false).size();
        bytesPerSample = static_cast<double>(after - before) / held;
    }
    state.counters["queued"] = static_cast<double>(held);
    state.counters["bytes_per_sample"] = bytesPerSample;
    DataBuffer::CleanUp(L"");
}
BENCHMARK(BM_QueueMemory)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace
