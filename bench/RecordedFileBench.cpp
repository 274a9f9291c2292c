// Recorded files: an own binary log read into memory (plain and compressed),
// cut into records and parsed; the resynchronisation scan over a damaged
// log; merges of two and four logs whose frame numbers are offset by
// seconds. The size of each log is the benchmark's argument, in MB.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <condition_variable>
#include <cstdint>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "AllocationCount.h"
#include "data/BinaryMerge.h"
#include "data/BinaryReader.h"
#include "data/FlashFile.h"
#include "data/TransformSample.h"
#include "dll/LogSettings.h"
#include "dll/StreamListener.h"
#include "io/CompressStream.h"
#include "io/ConnectionHandler.h"
#include "support/TempDir.h"

namespace {

using namespace tavorin;
using Bytes = std::vector<std::uint8_t>;

// Decimal megabytes, so the argument 100 asks for a log of 100,000,000 bytes.
constexpr std::uint64_t kMB = 1000000;
// Frames per second of the recorded node.
constexpr unsigned kFrameRate = 100;

// One sample block of 82 bytes: its length, a presence byte, the values.
Bytes sampleItem()
{
    // The length in the first byte counts that byte too: 1 length byte, 1 presence byte and 80
    // value bytes left at zero make 82.
    Bytes item(82, 0x00);
    item[0] = 82;
    item[1] = 0x02;
    return item;
}

// Records of 100 bytes of node 1, frames counting up from firstFrame.
Bytes ownLog(std::uint64_t size, unsigned firstFrame)
{
    Bytes log = {'T', 'V', 'L', 'O', 'G'};
    const Bytes items = sampleItem();
    // The size is tested before a record is added, so the log ends on a whole record and may run
    // past the requested size. With 100-byte records and 100 MB, the 5 header bytes and 1,000,000
    // records give 100,000,005 bytes.
    for (unsigned frame = firstFrame; log.size() < size; ++frame) {
        const Bytes record = ConnectionHandler::CreateFlashDumpStr(1, frame, false, QDP, items);
        log.insert(log.end(), record.begin(), record.end());
    }
    return log;
}

std::wstring writeLog(const test::TempDir& dir, const std::string& name, const Bytes& bytes)
{
    const std::wstring path = (dir.Path() / name).wstring();
    // The writer gets no compression setting, only the path and the open mode, so the suffix of
    // the name is all that tells the plain, gz, bz2 and z runs apart.
    CompressedWriter out(path, std::ios_base::out | std::ios_base::binary | std::ios_base::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    out.Close();
    return path;
}

void BM_ReaderConstruction(benchmark::State& state, const char* name)
{
    const test::TempDir dir;
    const auto size = static_cast<std::uint64_t>(state.range(0)) * kMB;
    const std::wstring path = writeLog(dir, name, ownLog(size, 1));
    for (auto _ : state) {
        BinaryReader reader(path, true);
        benchmark::DoNotOptimize(reader.GetFileSize());
    }
    // The rate counts the log's size before compression, so the four formats compare by the data
    // delivered and not by the bytes on disk.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
}

// Every iteration cuts the whole file, read beforehand, with one reused
// segment; the records handed out.
std::int64_t cutAll(benchmark::State& state, const std::wstring& path)
{
    std::int64_t records = 0;
    Bytes segment;
    for (auto _ : state) {
        // Constructing the reader loads the file, which BM_ReaderConstruction measures, so it is
        // kept out of the time here. Each iteration needs a new reader because the loop below
        // reads the previous one to its end.
        state.PauseTiming();
        BinaryReader reader(path, true);
        state.ResumeTiming();
        std::uint64_t skipped = 0;
        while (reader.ReadSegment(segment, true, skipped)) {
            ++records;
        }
    }
    // The sum over all iterations, as SetItemsProcessed expects, not the records of one pass.
    return records;
}

void BM_ReadSegment(benchmark::State& state)
{
    const test::TempDir dir;
    const std::wstring path = writeLog(dir, "log.tvlog", ownLog(static_cast<std::uint64_t>(state.range(0)) * kMB, 1));
    state.SetItemsProcessed(cutAll(state, path));
}

void BM_FlashFile(benchmark::State& state)
{
    TransformSample ts(L"bench.tvlog", CONNECTION_UNKNOWN);
    const Bytes record = ConnectionHandler::CreateFlashDumpStr(1, 7, false, QDP, sampleItem());
    // Taken after the sample and the record are built, so that their allocations don't count
    // towards the figure per record.
    const std::uint64_t before = bench::Allocations();
    for (auto _ : state) {
        const FlashFile parsed(record, 4, ts, 0);
        benchmark::DoNotOptimize(parsed.sn);
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["allocations/record"] =
        static_cast<double>(bench::Allocations() - before) / static_cast<double>(state.iterations());
}

void BM_ResynchronisationScan(benchmark::State& state)
{
    const test::TempDir dir;
    const auto size = static_cast<std::uint64_t>(state.range(0)) * kMB;
    // An invalid length, then bytes in which no window is plausible.
    Bytes bytes = {'T', 'V', 'L', 'O', 'G', 0x00, 0x00, 0x20, 0x05};
    // The nine bytes above stay in front and the rest is filled with 0x01, which makes the file
    // exactly the requested size.
    bytes.resize(size, 0x01);
    benchmark::DoNotOptimize(cutAll(state, writeLog(dir, "damaged.tvlog", bytes)));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
}

// Waits for the end of a merge.
class MergeEnd : public StreamListener {
public:
    void ProgressUpdate(const std::wstring& /*source*/, unsigned /*node*/, ProgressUpdateType type,
                        int /*percentage*/, const std::wstring& text) const override
    {
        // An aborted merge counts as an end too, otherwise Wait would block forever. Other
        // progress texts are ignored.
        if (type == PROGRESS_MERGE && (text == L"Finished." || text == L"Aborted.")) {
            const std::lock_guard<std::mutex> lock(mutex_);
            ended_ = true;
            changed_.notify_all();
        }
    }
    void Wait() const
    {
        std::unique_lock<std::mutex> lock(mutex_);
        // The flag is tested under the lock, so an end reported before Wait is called is not lost.
        // Clearing it afterwards makes the next round wait for its own merge.
        changed_.wait(lock, [this] { return ended_; });
        ended_ = false;
    }

private:
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    mutable bool ended_ = false;
};

long peakResidentKB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // Linux reports this in kilobytes. It is the highest value since the process started and never
    // falls.
    return usage.ru_maxrss;
}

void BM_Merge(benchmark::State& state)
{
    const test::TempDir dir;
    const auto size = static_cast<std::uint64_t>(state.range(0)) * kMB;
    const auto inputs = static_cast<unsigned>(state.range(1));
    std::vector<std::wstring> files;
    // With 100 frames per second, four inputs start at frames 1, 101, 201 and 301.
    for (unsigned i = 0; i < inputs; ++i) {
        // Each input starts i seconds of frames later.
        files.push_back(writeLog(dir, "in" + std::to_string(i) + ".tvlog", ownLog(size, 1 + i * kFrameRate)));
    }
    const auto listener = std::make_shared<MergeEnd>();
    // Registered before the first merge starts, so that even a very short one finds its listener.
    ConnectionHandler::AddListener(L"", listener);
    // Read once the inputs are written. Building them has already raised the peak, so the counter
    // shows only what the merges add above that.
    const long before = peakResidentKB();
    int round = 0;
    for (auto _ : state) {
        LogWriterSettings settings;
        settings.fileSettings.enableLogging = true;
        settings.fileSettings.existBehaviour = EXIST_OVERWRITE;
        settings.fileSettings.logfile = (dir.Path() / ("out" + std::to_string(round++) + ".tvlog")).wstring();
        std::wstring active;
        BinaryMerge::StartMergeFiles(settings, files, active);
        // Keeps the iteration open until the merge has ended, so the time covers the whole merge
        // and the next round doesn't overlap it.
        listener->Wait();
    }
    ConnectionHandler::RemoveListener(L"", listener);
    // All inputs count: two logs of 100 MB are 200 MB per iteration.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size * inputs));
    state.counters["peakGrowthMB"] = static_cast<double>(peakResidentKB() - before) / 1000.0;
}

BENCHMARK_CAPTURE(BM_ReaderConstruction, plain, "log.tvlog")->Arg(100)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ReaderConstruction, gz, "log.tvlog.gz")->Arg(100)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ReaderConstruction, bz2, "log.tvlog.bz2")->Arg(100)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ReaderConstruction, z, "log.tvlog.z")->Arg(100)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadSegment)->Arg(100)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FlashFile);
BENCHMARK(BM_ResynchronisationScan)->Arg(100)->Unit(benchmark::kMillisecond);
// The arguments are the size of each log in MB and the number of logs. Real time is used because
// the benchmark's thread may sleep in Wait, which its CPU time would leave out.
BENCHMARK(BM_Merge)->Args({100, 2})->Args({100, 4})->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

}  // namespace
