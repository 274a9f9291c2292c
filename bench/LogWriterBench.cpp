// Compressed log file streams and the auto-numbered file naming.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "AllocationCount.h"
#include "io/CompressStream.h"
#include "io/logger/LogWriter.h"
#include "support/TempDir.h"

namespace {

using namespace tavorin;

// One 100-byte record per write, as a CSV line or a small binary record.
void BM_CompressedWriter(benchmark::State& state, const char* name)
{
    const test::TempDir dir;
    // The 99 characters plus the newline written in the loop make the 100 bytes per iteration that
    // SetBytesProcessed counts, so the two must change together.
    const std::string record(99, 'x');
    CompressedWriter writer((dir.Path() / name).wstring(), std::ios_base::out | std::ios_base::trunc);
    // Read after the writer is constructed, so allocations made while opening the file stay out of
    // the count.
    const std::uint64_t before = bench::Allocations();
    for (auto _ : state) {
        writer << record << '\n';
    }
    // Taken before Close, so closing adds nothing to the figure; kAvgIterations divides the total
    // by the iterations.
    state.counters["allocs/write"] = benchmark::Counter(static_cast<double>(bench::Allocations() - before),
                                                        benchmark::Counter::kAvgIterations);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * 100);
    writer.Close();
}
// The four runs differ only in the file name passed as the second argument.
BENCHMARK_CAPTURE(BM_CompressedWriter, plain, "run.csv");
BENCHMARK_CAPTURE(BM_CompressedWriter, gzip, "run.csv.gz");
BENCHMARK_CAPTURE(BM_CompressedWriter, bzip2, "run.csv.bz2");
BENCHMARK_CAPTURE(BM_CompressedWriter, zlib, "run.csv.z");

// Auto-numbering tests the names one by one from the start number.
void BM_CheckFileNameAfterNumberedFiles(benchmark::State& state)
{
    const test::TempDir dir;
    const auto count = static_cast<unsigned>(state.range(0));
    for (unsigned number = 1; number <= count; ++number) {
        // The temporary stream closes at once, leaving an empty file: count 3 gives run_1.csv,
        // run_2.csv and run_3.csv.
        std::ofstream(dir.Path() / ("run_" + std::to_string(number) + ".csv"));
    }
    LogWriterSettings settings;
    settings.fileSettings.logfile = (dir.Path() / "run.csv").wstring();
    settings.fileSettings.existBehaviour = EXIST_AUTO_NUMBER;
    for (auto _ : state) {
        benchmark::DoNotOptimize(LogWriter::CheckFileName(settings, L"", L""));
    }
}
// 1000 arrives as state.range(0), the number of files created before timing starts.
BENCHMARK(BM_CheckFileNameAfterNumberedFiles)->Arg(1000)->Unit(benchmark::kMicrosecond);

}  // namespace
