// The MAT export's Close: one node table of 1,000,000 rows x 20 columns
// written as version 6, 7 and 7.3, and written to a ".gz" name (the
// temporary file compressed into place). The peak-memory counter is the
// growth of the resident set during Close, which stays far below the
// table's own rows x columns x 8 bytes when nothing is copied.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cmath>
#include <string>

#include "data/Sample.h"
#include "io/logger/MATLogWriter.h"
#include "support/TempDir.h"

namespace {

using namespace tavorin;

constexpr std::uint64_t kRows = 1000000;

double peakResidentMiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

class FilledWriter : public MATLogWriter {
public:
    FilledWriter(const LogWriterSettings& settings, const std::wstring& source) : MATLogWriter(settings, source)
    {
        Sample first;
        first.timestampValid = true;
        ReceivedSample(1, first);
        MatArrayInfo& table = nodeData.at(1);
        for (std::size_t k = 0; k < table.data.size(); ++k) {
            table.data[k] = std::sin(static_cast<double>(k) * 1e-3);
        }
        table.count = table.rows;
    }
    std::uint64_t Columns() const { return nodeData.at(1).cols; }
};

void BM_MATClose(benchmark::State& state, std::uint32_t version, const char* name)
{
    const test::TempDir dir;
    LogWriterSettings settings;
    settings.fileSettings.logfile = (dir.Path() / name).wstring();
    settings.fileSettings.existBehaviour = EXIST_OVERWRITE;
    settings.fileSettings.logFileType = LOG_FILE_MAT;
    settings.matSettings.sampleCount = kRows;
    settings.matSettings.matFileVersion = version;
    // 20 main columns: the defaults with two ADC inputs.
    settings.matSettings.columns.adc = 2;
    double peakGrowth = 0;
    std::uint64_t columns = 0;
    for (auto _ : state) {
        state.PauseTiming();
        FilledWriter writer(settings, L"bench");
        columns = writer.Columns();
        const double before = peakResidentMiB();
        state.ResumeTiming();
        writer.Close();
        state.PauseTiming();
        peakGrowth = std::max(peakGrowth, peakResidentMiB() - before);
        state.ResumeTiming();
    }
    state.counters["columns"] = static_cast<double>(columns);
    state.counters["tableMiB"] = static_cast<double>(kRows * columns * 8) / (1024.0 * 1024.0);
    state.counters["peakGrowthMiB"] = peakGrowth;
}
BENCHMARK_CAPTURE(BM_MATClose, v6, 0, "run.mat")->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(BM_MATClose, v7, 1, "run.mat")->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(BM_MATClose, v73, 2, "run.mat")->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(BM_MATClose, v6_gz, 0, "run.mat.gz")->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
