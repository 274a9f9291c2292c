// The own binary log writer on a live recording: 100-byte records per second
// into plain and compressed names, without a size limit (the anchor) and
// with one never reached, and the mutex acquisitions each write costs.
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <pthread.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "data/DeviceInfo.h"
#include "io/ConnectionHandler.h"
#include "io/headers/SubProtocolHeader.h"
#include "io/logger/TvlogWriter.h"
#include "support/TempDir.h"

namespace {

std::atomic<std::uint64_t> mutexLocks{0};

}  // namespace

// Counts every pthread mutex acquisition of the process (std::mutex ends here).
extern "C" int pthread_mutex_lock(pthread_mutex_t* mutex)
{
    using Lock = int (*)(pthread_mutex_t*);
    static const Lock next = reinterpret_cast<Lock>(dlsym(RTLD_NEXT, "pthread_mutex_lock"));
    mutexLocks.fetch_add(1, std::memory_order_relaxed);
    return next(mutex);
}

namespace {

using namespace tavorin;

void BM_TvlogLiveRecord(benchmark::State& state, const char* name, bool sizeLimit)
{
    const test::TempDir dir;
    LogWriterSettings settings;
    settings.fileSettings.enableLogging = true;
    settings.fileSettings.logfile = (dir.Path() / name).wstring();
    settings.fileSettings.existBehaviour = EXIST_OVERWRITE;
    // Never reached: only the cost of asking.
    settings.fileSettings.maxFileSize = sizeLimit ? (std::int64_t{1} << 50) : 0;
    TvlogWriter writer(settings, L"bench", 0, FlashFileItem(), DeviceInfo(0UL), true);
    writer.SetInitialized();
    const std::vector<std::uint8_t> record =
        ConnectionHandler::CreateFlashDumpStr(1, 7, false, QDP, std::vector<std::uint8_t>(82, 0x5A));
    const std::uint64_t locksBefore = mutexLocks.load();
    for (auto _ : state) {
        writer.WriteToFile(record, LogWriter::AppendOffset);
    }
    state.counters["locks/write"] = benchmark::Counter(static_cast<double>(mutexLocks.load() - locksBefore),
                                                       benchmark::Counter::kAvgIterations);
    state.counters["records/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * record.size()));
    writer.Close();
}
BENCHMARK_CAPTURE(BM_TvlogLiveRecord, plain, "run.tvlog", false);
BENCHMARK_CAPTURE(BM_TvlogLiveRecord, gzip, "run.tvlog.gz", false);
BENCHMARK_CAPTURE(BM_TvlogLiveRecord, bzip2, "run.tvlog.bz2", false);
BENCHMARK_CAPTURE(BM_TvlogLiveRecord, plain_sizeLimit, "run.tvlog", true);
BENCHMARK_CAPTURE(BM_TvlogLiveRecord, gzip_sizeLimit, "run.tvlog.gz", true);
BENCHMARK_CAPTURE(BM_TvlogLiveRecord, bzip2_sizeLimit, "run.tvlog.bz2", true);

}  // namespace
