// Conversions of a generated 50 MB own binary log, start to "Finished.", on
// the real "Convert" worker: to the own binary log, to CSV and to MAT (two
// passes, the file read twice). MB/s and records/s count the source once;
// the MAT run also reports the growth of the resident set.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "AccelerometerLog.h"
#include "ReplayEnd.h"
#include "data/BinaryConverter.h"
#include "dll/ConvertSettings.h"
#include "dll/StreamListener.h"
#include "dll/TavorinAPI.h"
#include "io/AsyncThread.h"
#include "io/ConnectionHandler.h"
#include "support/LogFixture.h"
#include "support/TempDir.h"

namespace {

using namespace tavorin;
constexpr unsigned kNode = 5;
constexpr std::size_t kTargetBytes = 50u * 1000u * 1000u;
constexpr unsigned kSamplesPerRecord = 10;

struct GeneratedLog {
    std::wstring path;
    std::uint64_t bytes = 0;
    std::uint64_t records = 0;
};

// A node's identification and configuration, then data records of ten
// accelerometer samples until the file holds about 50 MB.
GeneratedLog generate(const test::TempDir& dir)
{
    test::LogFixture log;
    const std::vector<std::uint8_t> items = bench::startAccelerometerLog(log, kNode, kSamplesPerRecord);
    GeneratedLog generated;
    generated.records = 2;
    for (unsigned frame = 1; log.Bytes().size() < kTargetBytes; ++frame) {
        log.Data(kNode, frame, items);
        ++generated.records;
    }
    const auto path = dir.Path() / "bench-source.tvlog";
    log.Write(path);
    generated.path = path.wstring();
    generated.bytes = std::filesystem::file_size(path);
    return generated;
}

const GeneratedLog& source()
{
    static const test::TempDir dir;
    static const GeneratedLog generated = generate(dir);
    return generated;
}

// A conversion's end, whether finished or aborted.
class EndOfConversion : public bench::EndSignal {
public:
    void ProgressUpdate(const std::wstring& /*source*/, unsigned /*node*/, ProgressUpdateType type, int /*percent*/,
                        const std::wstring& text) const override
    {
        if (type == PROGRESS_CONVERT && (text == L"Finished." || text == L"Aborted.")) {
            Ended();
        }
    }
};

double peakResidentMiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

void BM_Convert(benchmark::State& state, LogFileType type, const char* target)
{
    const GeneratedLog& log = source();
    const test::TempDir out;
    const auto listener = std::make_shared<EndOfConversion>();
    ConnectionHandler::AddListener(L"", listener);
    ConvertFileSettings settings;
    settings.writerSettings.fileSettings =
        LogWriterFileSettings(true, (out.Path() / target).wstring(), EXIST_OVERWRITE, L"", type);
    const double residentBefore = peakResidentMiB();
    for (auto _ : state) {
        std::wstring fileName;
        if (!ConvertFileStart(log.path, settings, fileName)) {
            state.SkipWithError("the conversion did not start");
            break;
        }
        listener->Wait();
    }
    ConnectionHandler::RemoveListener(L"", listener);
    BinaryConverter::RemoveAll();
    AsyncThread::StopIOContexts();
    AsyncThread::KillIOContexts();
    const auto iterations = static_cast<double>(state.iterations());
    state.counters["MB/s"] =
        benchmark::Counter(static_cast<double>(log.bytes) * iterations / 1e6, benchmark::Counter::kIsRate);
    state.counters["records/s"] =
        benchmark::Counter(static_cast<double>(log.records) * iterations, benchmark::Counter::kIsRate);
    state.counters["peakGrowthMiB"] = peakResidentMiB() - residentBefore;
}

BENCHMARK_CAPTURE(BM_Convert, ToTvlog, LOG_FILE_TVLOG, "out.tvlog")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_Convert, ToCsv, LOG_FILE_CSV, "out.csv")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_Convert, ToMat, LOG_FILE_MAT, "out.mat")->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
