// Replays of an own binary log on the real Replay and Listen threads: the
// cost of a tick per sample at read interval 0, and the rate achieved in
// real time at 5000 us (200 samples/s asked) and at 10 us (100,000
// samples/s asked, with the backlog pauses).
#include <benchmark/benchmark.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "AccelerometerLog.h"
#include "ReplayEnd.h"
#include "calc/Calibrate.h"
#include "data/DataBuffer.h"
#include "dll/CalibrationSettings.h"
#include "dll/StreamListener.h"
#include "io/AsyncThread.h"
#include "io/logger/LogReader.h"
#include "support/LogFixture.h"
#include "support/TempDir.h"

namespace {

using namespace tavorin;
constexpr unsigned kNode = 5;

// A node's identification and configuration, then `records` data records
// of `perRecord` samples.
std::wstring writeLog(const test::TempDir& dir, unsigned records, unsigned perRecord)
{
    test::LogFixture log;
    const std::vector<std::uint8_t> items = bench::startAccelerometerLog(log, kNode, perRecord);
    for (unsigned frame = 1; frame <= records; ++frame) {
        log.Data(kNode, frame, items);
    }
    const auto path = dir.Path() / "bench.tvlog";
    log.Write(path);
    return path.wstring();
}

unsigned long received(const std::wstring& file)
{
    unsigned long lost = 0;
    unsigned long count = 0;
    DataBuffer::GetStats(L"log:" + file, kNode, lost, count);
    return count;
}

void BM_TickPerSample(benchmark::State& state)
{
    const test::TempDir dir;
    const auto records = static_cast<unsigned>(state.range(0));
    const std::wstring file = writeLog(dir, records, 1);
    const auto end = std::make_shared<bench::EndOfReplay>();
    const LogReaderSettings settings(file, 0, true, LOG_FILE_TVLOG);
    for (auto _ : state) {
        LogReader::AddListener(file, end);
        LogReader::UpdateLogReader(settings);
        end->Wait();
        LogReader::RemoveLogReader(file);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * records);
}

// Samples per second reached over `seconds` of real time.
void achievedRate(benchmark::State& state, std::uint32_t readInterval, unsigned perRecord, double asked)
{
    const test::TempDir dir;
    const double seconds = 3;
    const auto records = static_cast<unsigned>(asked * seconds * 1.5 / perRecord) + 1;
    const std::wstring file = writeLog(dir, records, perRecord);
    // The buffer keeps its default size; its counter counts every sample.
    const LogReaderSettings settings(file, readInterval, true, LOG_FILE_TVLOG);
    double rate = 0;
    for (auto _ : state) {
        LogReader::UpdateLogReader(settings);
        const auto start = std::chrono::steady_clock::now();
        std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
        const unsigned long count = received(file);
        const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
        LogReader::RemoveLogReader(file);
        rate = static_cast<double>(count) / elapsed.count();
    }
    state.counters["asked/s"] = asked;
    state.counters["achieved/s"] = rate;
}

void BM_RealTime5000us(benchmark::State& state) { achievedRate(state, 5000, 10, 200); }
void BM_RealTime10us(benchmark::State& state) { achievedRate(state, 10, 64, 100000); }

// A calibration job reading a log of 10^6 accelerometer samples (100 per
// record) through the replay functions, in batches of maxBurst samples.
void BM_CalibrationReadLogfile(benchmark::State& state)
{
    const test::TempDir dir;
    const std::wstring file = writeLog(dir, 10000, 100);
    CalibrationSettings settings(file, static_cast<std::uint32_t>(state.range(0)), true, false, true, 2.0, 0.1,
                                 50.0, 9.80665, 0.4905, 360.0, true, true, true);
    std::size_t rows = 0;
    for (auto _ : state) {
        const auto job = Calibrate::Update(settings);
        benchmark::DoNotOptimize(job->ReadLogfile());
        rows = job->getTimestamps(kNode, VALUE_ACCELERATION).size();
        Calibrate::Remove(file);
    }
    state.counters["rows"] = static_cast<double>(rows);
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(rows));
}

BENCHMARK(BM_TickPerSample)->Arg(20000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RealTime5000us)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_RealTime10us)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_CalibrationReadLogfile)->Arg(100)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
