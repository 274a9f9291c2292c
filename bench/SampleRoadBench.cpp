// The road every decoded sample travels: copying samples, queuing them per
// node in the sample buffer, the client pulling them, and picking plotted
// values, with the heap allocations they cost.
#include <benchmark/benchmark.h>

#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "AllocationCount.h"
#include "data/ChannelSpec.h"
#include "data/DataBuffer.h"
#include "data/SampleData.h"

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
    const auto before = tavorin::bench::Allocations();
    for (auto _ : state) {
        Sample copy = sample;
        benchmark::DoNotOptimize(copy);
    }
    state.counters["allocs_per_copy"] =
        benchmark::Counter(static_cast<double>(tavorin::bench::Allocations() - before) / state.iterations());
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
    const auto before = tavorin::bench::Allocations();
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
        benchmark::Counter(static_cast<double>(tavorin::bench::Allocations() - before) / static_cast<double>(values));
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

// One timed call per node: the consumer's GetSamples, timed in its two
// steps: taking the samples off the queue under the buffer's process-wide
// lock (lock_held_us/poll: what a link's Receive can wait for) and making
// them the fresh vector after the lock is released (copy_out_us/poll). The
// client has polled before, as the main window does from a link's start, so
// the queues know how many it takes at a time.
// The queues hold what arrived since the last poll (argument: samples per
// node); the results are freed untimed, as the client frees them outside the
// lock. The anchor, memcpy_us/poll: the same number of Sample-sized bytes
// copied into a fresh vector per node, untimed, after the polls of the run.
void BM_BufferConsumerPoll(benchmark::State& state)
{
    using Clock = std::chrono::steady_clock;
    DataBuffer::CleanUp(L"");
    const auto queued = static_cast<unsigned>(state.range(0));
    const Sample sample = typicalSample(1);
    const std::wstring source = nodeSource();
    std::vector<std::vector<Sample>> taken(kNodes);
    const std::vector<std::uint8_t> plain(std::size_t{std::min(queued, kFetch)} * sizeof(Sample), 1);
    std::vector<std::vector<std::uint8_t>> copies(kNodes);
    Clock::duration lockHeld{};
    Clock::duration copyOut{};
    Clock::duration memcpyAnchor{};
    for (unsigned node = 0; node < kNodes; ++node) {
        DataBuffer::Receive(source, node, sample);
        benchmark::DoNotOptimize(DataBuffer::GetSamples(source, node, kFetch, false));
    }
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
            const auto start = Clock::now();
            tavorin::SampleQueue queue = DataBuffer::TakeQueued(source, node, kFetch, false);
            const auto unlocked = Clock::now();
            // A fresh vector, as GetSamples returns.
            std::vector<Sample> fresh;
            queue.MoveInto(fresh);
            taken[node] = std::move(fresh);
            copyOut += Clock::now() - unlocked;
            lockHeld += unlocked - start;
        }
    }
    // After the polls, as many rounds: between them its buffers would
    // change what the allocator hands the polls.
    for (std::int64_t round = 0; round < state.iterations(); ++round) {
        copies.assign(kNodes, {});
        const auto anchorStart = Clock::now();
        for (unsigned node = 0; node < kNodes; ++node) {
            copies[node].resize(plain.size());
            std::memcpy(copies[node].data(), plain.data(), plain.size());
        }
        memcpyAnchor += Clock::now() - anchorStart;
        benchmark::DoNotOptimize(copies.data());
    }
    state.SetItemsProcessed(state.iterations() * kNodes);
    const auto perPoll = [&state](Clock::duration total) {
        return std::chrono::duration<double, std::micro>(total).count() / static_cast<double>(state.iterations());
    };
    state.counters["lock_held_us/poll"] = perPoll(lockHeld);
    state.counters["copy_out_us/poll"] = perPoll(copyOut);
    state.counters["memcpy_us/poll"] = perPoll(memcpyAnchor);
    DataBuffer::CleanUp(L"");
}
BENCHMARK(BM_BufferConsumerPoll)->Arg(kSamplesPerPoll)->Unit(benchmark::kMicrosecond);
// A client that fell behind: the oldest kFetch of each queue are taken and
// the rest shifted. Enough rounds for the allocator to reuse the memory the
// client freed, as it does in a long run.
BENCHMARK(BM_BufferConsumerPoll)->Arg(2 * kFetch)->Iterations(40)->Unit(benchmark::kMicrosecond);

// A link's Receive while a client that fell behind takes the oldest kFetch
// of 2 x kFetch from each of the 40 queues on another thread: the longest
// single Receive, against the longest with no client polling, in the same
// run (argument 1: a client polls). What the producer waits for is what the
// client holds the registry's lock for.
void BM_ReceiveDuringPoll(benchmark::State& state)
{
    DataBuffer::CleanUp(L"");
    const bool polling = state.range(0) != 0;
    const Sample sample = typicalSample(1);
    const std::wstring source = nodeSource();
    const std::wstring link = L"/dev/ttyUSB1";
    double longest = 0;
    // On a loaded machine a preempted call also takes long; a lock held
    // while the client moves samples stalls the link once per node.
    unsigned stalls = 0;
    for (auto _ : state) {
        state.PauseTiming();
        for (unsigned node = 0; node < kNodes; ++node) {
            for (unsigned i = 0; i < 2 * kFetch; ++i) {
                DataBuffer::Receive(source, node, sample);
            }
        }
        DataBuffer::CleanUp(link);
        std::atomic<bool> done{!polling};
        std::thread client;
        if (polling) {
            client = std::thread([&] {
                std::vector<std::vector<Sample>> taken(kNodes);
                for (unsigned node = 0; node < kNodes; ++node) {
                    taken[node] = DataBuffer::GetSamples(source, node, kFetch, false);
                }
                done = true;
            });
        }
        state.ResumeTiming();
        // At least as many calls as a poll of 40 nodes takes without a client.
        for (unsigned calls = 0; calls < 20000 || !done; ++calls) {
            const auto start = std::chrono::steady_clock::now();
            DataBuffer::Receive(link, calls % kNodes, sample);
            const std::chrono::duration<double, std::micro> took = std::chrono::steady_clock::now() - start;
            longest = std::max(longest, took.count());
            stalls += took.count() > 1000 ? 1 : 0;
            if (calls % 1000 == 999) {
                DataBuffer::CleanUp(link);
            }
        }
        state.PauseTiming();
        if (client.joinable()) {
            client.join();
        }
        DataBuffer::CleanUp(source);
        state.ResumeTiming();
    }
    state.counters["longest_receive_us"] = longest;
    state.counters["receives_over_1ms_per_poll"] = double(stalls) / double(state.iterations());
    DataBuffer::CleanUp(L"");
}
BENCHMARK(BM_ReceiveDuringPoll)->Arg(0)->Arg(1)->Iterations(10)->Unit(benchmark::kMillisecond)->UseRealTime();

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
