// The C interface's IMU rows with a feeder that fills the sample buffers at
// 1000 samples/s for each of 4 nodes, as a link would: rows per second, and
// the share of a core the polling caller burns (it polls without pause).
#include <benchmark/benchmark.h>

#include <time.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "data/DataBuffer.h"
#include "data/SampleData.h"
#include "dll/TavorinC.h"

namespace {

const char* const kPort = "bench-c-interface";
constexpr unsigned kNodes = 4;
constexpr int kRows = 100;

double threadCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// Pushes one sample per node every millisecond until stopped.
class Feeder {
public:
    Feeder()
        : thread_([this] {
              auto next = std::chrono::steady_clock::now();
              double timestamp = 0.0;
              while (!stop_.load()) {
                  tavorin::Sample sample;
                  tavorin::SampleData::SetTimestamp(sample, timestamp, 0, true);
                  tavorin::SampleData::SetAccel(sample, 0.1, 0.2, 9.8);
                  tavorin::SampleData::SetGyro(sample, 1.0, 2.0, 3.0);
                  for (unsigned node = 1; node <= kNodes; ++node) {
                      tavorin::DataBuffer::Receive(L"bench-c-interface", node, sample);
                  }
                  timestamp += 0.001;
                  next += std::chrono::milliseconds(1);
                  std::this_thread::sleep_until(next);
              }
          })
    {
    }
    ~Feeder()
    {
        stop_.store(true);
        thread_.join();
        tavorin::DataBuffer::CleanUp(L"bench-c-interface");
    }

private:
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// Argument: the time-out in milliseconds (0: none).
void BM_ImuRowsFromFeeder(benchmark::State& state)
{
    const auto timeoutMs = static_cast<std::uint32_t>(state.range(0));
    std::vector<double> rows(kRows * 18);
    Feeder feeder;
    std::int64_t written = 0;
    const double cpuStart = threadCpuSeconds();
    const auto wallStart = std::chrono::steady_clock::now();
    for (auto _ : state) {
        for (unsigned node = 1; node <= kNodes; ++node) {
            written += getImuSamples(kPort, static_cast<std::int32_t>(node), rows.data(), kRows, timeoutMs);
        }
    }
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
    state.counters["rows_per_s"] = benchmark::Counter(static_cast<double>(written), benchmark::Counter::kIsRate);
    state.counters["caller_cpu_share"] = (threadCpuSeconds() - cpuStart) / wall;
}
BENCHMARK(BM_ImuRowsFromFeeder)->Arg(0)->Arg(1000)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
