// Conversions of generated own binary logs, start to "Finished.", on the
// real "Convert" worker: to the own binary log, to CSV and to MAT (two
// passes, the file read twice). MB/s and records/s count the source once;
// peakMiB is the highest growth of the resident set while a conversion
// runs, which stays flat with the log's size when the log is streamed. The
// anchor reads the same log record by record without converting it; the
// decoding row reads and decodes it as one pass does, orientations
// estimated, and hands nothing to a writer.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "AccelerometerLog.h"
#include "ReplayEnd.h"
#include "calc/orientation/OrientationFilter.h"
#include "data/BinaryConverter.h"
#include "data/BinaryReader.h"
#include "data/FlashFile.h"
#include "data/Sample.h"
#include "data/TransformSample.h"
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
constexpr unsigned kSamplesPerRecord = 10;
constexpr std::size_t kKB = 1000u;

struct GeneratedLog {
    std::wstring path;
    std::uint64_t bytes = 0;
    std::uint64_t records = 0;
};

// A node's identification and configuration, then data records of ten
// accelerometer samples until the file holds `kilobytes` kB; written batch
// by batch, so that making it leaves no peak of its own.
GeneratedLog generate(const test::TempDir& dir, std::size_t kilobytes)
{
    const auto path = dir.Path() / ("bench-source-" + std::to_string(kilobytes) + ".tvlog");
    std::ofstream out(path, std::ios_base::binary);
    test::LogFixture head;
    const std::vector<std::uint8_t> items = bench::startAccelerometerLog(head, kNode, kSamplesPerRecord);
    out.write(reinterpret_cast<const char*>(head.Bytes().data()), static_cast<std::streamsize>(head.Bytes().size()));
    GeneratedLog generated;
    generated.records = 2;
    std::uint64_t written = head.Bytes().size();
    for (unsigned frame = 1; written < kilobytes * kKB;) {
        test::LogFixture batch = test::LogFixture::Bare();
        for (unsigned k = 0; k < 10000 && written + batch.Bytes().size() < kilobytes * kKB; ++k, ++frame) {
            batch.Data(kNode, frame, items);
            ++generated.records;
        }
        out.write(reinterpret_cast<const char*>(batch.Bytes().data()),
                  static_cast<std::streamsize>(batch.Bytes().size()));
        written += batch.Bytes().size();
    }
    out.close();
    generated.path = path.wstring();
    generated.bytes = std::filesystem::file_size(path);
    return generated;
}

const GeneratedLog& source(std::size_t kilobytes)
{
    static const test::TempDir dir;
    static std::map<std::size_t, GeneratedLog> logs;
    auto found = logs.find(kilobytes);
    if (found == logs.end()) {
        found = logs.emplace(kilobytes, generate(dir, kilobytes)).first;
    }
    return found->second;
}

double residentMiB()
{
    std::ifstream statm("/proc/self/statm");
    std::uint64_t size = 0;
    std::uint64_t resident = 0;
    statm >> size >> resident;
    return static_cast<double>(resident * static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE))) / (1024.0 * 1024.0);
}

// The highest resident set seen while it lives, looked at every millisecond.
class ResidentPeak {
public:
    ResidentPeak() : start(residentMiB()), peak(start)
    {
        watcher = std::thread([this] {
            while (!done.load()) {
                peak = std::max(peak.load(), residentMiB());
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        });
    }
    ~ResidentPeak() { Growth(); }
    double Growth()
    {
        if (watcher.joinable()) {
            done = true;
            watcher.join();
        }
        return peak.load() - start;
    }

private:
    const double start;
    std::atomic<double> peak;
    std::atomic<bool> done{false};
    std::thread watcher;
};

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

void BM_Convert(benchmark::State& state, LogFileType type, const char* target)
{
    const GeneratedLog& log = source(static_cast<std::size_t>(state.range(0)));
    const test::TempDir out;
    const auto listener = std::make_shared<EndOfConversion>();
    ConnectionHandler::AddListener(L"", listener);
    ConvertFileSettings settings;
    settings.writerSettings.fileSettings =
        LogWriterFileSettings(true, (out.Path() / target).wstring(), EXIST_OVERWRITE, L"", type);
    double peakGrowth = 0;
    for (auto _ : state) {
        ResidentPeak peak;
        std::wstring fileName;
        if (!ConvertFileStart(log.path, settings, fileName)) {
            state.SkipWithError("the conversion did not start");
            break;
        }
        listener->Wait();
        peakGrowth = std::max(peakGrowth, peak.Growth());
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
    state.counters["peakMiB"] = peakGrowth;
}

// The anchor: the records read and cut, nothing decoded or written.
void BM_ReadRecords(benchmark::State& state)
{
    const GeneratedLog& log = source(static_cast<std::size_t>(state.range(0)));
    std::uint64_t records = 0;
    for (auto _ : state) {
        BinaryReader reader(log.path, true);
        std::vector<std::uint8_t> record;
        std::uint64_t skipped = 0;
        while (reader.ReadSegment(record, true, skipped)) {
            ++records;
        }
    }
    state.counters["MB/s"] = benchmark::Counter(static_cast<double>(log.bytes) *
                                                    static_cast<double>(state.iterations()) / 1e6,
                                                benchmark::Counter::kIsRate);
    state.counters["records/s"] = benchmark::Counter(static_cast<double>(records), benchmark::Counter::kIsRate);
}

// One pass's decoding without its writer: what a conversion costs at least.
void BM_DecodeRecords(benchmark::State& state)
{
    const GeneratedLog& log = source(static_cast<std::size_t>(state.range(0)));
    std::uint64_t samples = 0;
    for (auto _ : state) {
        BinaryReader reader(log.path, true);
        const auto decoder = std::make_shared<TransformSample>(log.path, CONNECTION_UNKNOWN);
        std::vector<std::uint8_t> record;
        std::uint64_t skipped = 0;
        unsigned node = 0;
        while (reader.ReadSegment(record, true, skipped)) {
            const FlashFile decoded(record, reader.GetLengthBytes(), *decoder, node);
            node = decoded.nodeID;
            samples += decoded.samples->size();
        }
        OrientationAlgorithmImpl::remove(log.path, 0);
    }
    state.counters["MB/s"] = benchmark::Counter(static_cast<double>(log.bytes) *
                                                    static_cast<double>(state.iterations()) / 1e6,
                                                benchmark::Counter::kIsRate);
    state.counters["samples/s"] = benchmark::Counter(static_cast<double>(samples), benchmark::Counter::kIsRate);
}

// Sizes in kB: 1.25, 5, 20 and 50 MB logs; the memory must not follow them.
BENCHMARK(BM_ReadRecords)->ArgName("kB")->Arg(50000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DecodeRecords)->ArgName("kB")->Arg(5000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_Convert, ToTvlog, LOG_FILE_TVLOG, "out.tvlog")
    ->ArgName("kB")
    ->Arg(1250)
    ->Arg(5000)
    ->Arg(20000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_Convert, ToCsv, LOG_FILE_CSV, "out.csv")
    ->ArgName("kB")
    ->Arg(1250)
    ->Arg(5000)
    ->Arg(20000)
    ->Arg(50000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_Convert, ToMat, LOG_FILE_MAT, "out.mat")
    ->ArgName("kB")
    ->Arg(1250)
    ->Arg(5000)
    ->Arg(20000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
