// Loss filling of a recorded log of one node that lost every 50th frame:
// the analysis into the frame table, and the merge that writes the table
// back in the log's place. The size of the log is the argument, in MB; the
// peak resident memory of the process is a counter.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cstdint>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "data/BinaryFiller.h"
#include "data/TransformSample.h"
#include "io/ConnectionHandler.h"
#include "support/FillerPeer.h"
#include "support/LogFixture.h"
#include "support/TempDir.h"
#include "tests/data/TransformSampleNodes.h"
#include "tests/io/headers/NodeFrames.h"

namespace {

using namespace tavorin;

// Decimal megabytes: the argument 100 asks for a log of 100,000,000 bytes.
constexpr std::uint64_t kMB = 1000000;
constexpr unsigned kNode = 12;
constexpr std::uint32_t kStep = 40;

// Linux gives ru_maxrss in kilobytes, as the highest value since the process started. It never
// falls, so a benchmark that runs later reports at least the peak of those before it, the making
// of its log included.
long peakResidentKB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Written record by record, so that making it costs no memory of its size.
std::wstring writeLog(const test::TempDir& dir, std::uint64_t size)
{
    test::LogFixtureNode node;
    node.node = kNode;
    node.version = test::versionResponse(11).GetRawData();
    node.serial = test::serialResponse(0x0000000100000000ull + kNode).GetRawData();
    node.config = *test::accelerometerConfig();
    LogWriterSourceInfo info;
    info.createDate = 1700000000;
    const std::vector<std::uint8_t> head = test::LogFixture(info).Node(node).Bytes();

    // Serves only to derive the channel map from the same accelerometer config that the head
    // carries, so that the records' items fit the channels the log declares.
    TransformSample scratch(L"scratch", CONNECTION_UNKNOWN);
    scratch.updateConfig(kNode, test::accelerometerConfig());
    const auto channels = scratch.getChannelMap(kNode);
    const auto items = test::channelBlock(channels->begin()->first, channels->begin()->second.Size(), 4);

    const std::wstring path = (dir.Path() / "walk.tvlog").wstring();
    std::ofstream out(dir.Path() / "walk.tvlog", std::ios::binary);
    out.write(reinterpret_cast<const char*>(head.data()), static_cast<std::streamsize>(head.size()));
    // The head counts towards the size. Writing stops at the first record that reaches it, so the
    // file may be longer than asked by part of one record.
    std::uint64_t written = head.size();
    for (std::uint32_t index = 1; written < size; ++index) {
        // The index moves on though nothing is written, which leaves the hole in the frame
        // numbers. Index 49 gives 10012 + 1960 = 11972 and index 51 gives 12052: a jump of 80
        // instead of 40.
        if (index % 50 == 0) {
            continue;
        }
        const auto record = ConnectionHandler::CreateFlashDumpStr(kNode, 10012 + index * kStep, false, QDP, items);
        out.write(reinterpret_cast<const char*>(record.data()), static_cast<std::streamsize>(record.size()));
        written += record.size();
    }
    // The stream is closed, and so flushed, as the function returns; the caller gets the path of a
    // complete file.
    return path;
}

// The log is written once, before the loop. Each iteration analyzes it with a new job, whose
// making and destruction are part of the time.
void BM_FillAnalysis(benchmark::State& state)
{
    const test::TempDir dir;
    const std::wstring log = writeLog(dir, static_cast<std::uint64_t>(state.range(0)) * kMB);
    std::size_t frames = 0;
    for (auto _ : state) {
        auto job = test::FillerPeer::Idle(log, L"COM1");
        test::FillerPeer peer(*job);
        peer.Analyze();
        frames = peer.Info().frames.size();
    }
    state.counters["frames"] = static_cast<double>(frames);
    state.counters["peakMB"] = static_cast<double>(peakResidentKB()) / 1000.0;
}

// The merge puts its result in the log's place, so every iteration needs a new log with its losses
// still in it; writeLog truncates the old file at the same path. Writing and analysis run with the
// clock stopped.
void BM_FillMerge(benchmark::State& state)
{
    const test::TempDir dir;
    std::size_t frames = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const std::wstring log = writeLog(dir, static_cast<std::uint64_t>(state.range(0)) * kMB);
        auto job = test::FillerPeer::Idle(log, L"COM1");
        test::FillerPeer peer(*job);
        peer.Analyze();
        // Read before the merge, so the counter gives the size of the table that the merge starts
        // from.
        frames = peer.Info().frames.size();
        state.ResumeTiming();
        peer.MergeData(true);
    }
    state.counters["frames"] = static_cast<double>(frames);
    state.counters["peakMB"] = static_cast<double>(peakResidentKB()) / 1000.0;
}

}  // namespace

// One iteration each, as a single pass already goes through 100 MB. Analysis is registered before
// the merge, so in a run of both the merge's peakMB cannot be below that of the analysis.
BENCHMARK(BM_FillAnalysis)->Arg(100)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FillMerge)->Arg(100)->Iterations(1)->Unit(benchmark::kMillisecond);
