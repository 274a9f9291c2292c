// CSV lines: formatting one sample, and the whole receive path of a writer
// fed by 40 nodes, against the 8000 samples/s of 40 nodes at 200 Hz. MB/s
// counts the file written; the anchor writes the same kind of lines, made
// beforehand, in 64 KiB blocks with fwrite: the disk's own pace. The
// line's numbers alone are set against snprintf's.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "AllocationCount.h"
#include "data/DeviceInfo.h"
#include "data/SampleData.h"
#include "data/TransformSample.h"
#include "data/TransformSampleNodes.h"
#include "dll/RegistryNodeSource.h"
#include "io/ConnectionHandler.h"
#include "io/logger/CSVLogWriter.h"
#include "io/logger/DecimalText.h"
#include "support/TempDir.h"

namespace {

using namespace tavorin;

constexpr unsigned kNodes = 40;

Sample imuSample(double timestamp)
{
    Sample sample;
    SampleData::SetTimestamp(sample, timestamp, 17, true);
    SampleData::SetAccel(sample, 0.123, -9.81, 0.045);
    SampleData::SetCompass(sample, 21.5, -3.25, 40.125);
    SampleData::SetGyro(sample, 0.5, -1.25, 180.0);
    SampleData::SetRSSI(sample, -61);
    SampleData::SetOrientation(sample, Quaternion(0.9, 0.1, -0.2, 0.3));
    return sample;
}

void BM_SampleToCSV(benchmark::State& state)
{
    const DeviceInfo device(7UL);
    const Sample sample = imuSample(12.345);
    const LogColumns columns;
    const std::map<unsigned, Channel> channels;
    const std::uint64_t before = bench::Allocations();
    for (auto _ : state) {
        benchmark::DoNotOptimize(CSVLogWriter::SampleToCSV(device, sample, columns, channels));
    }
    state.counters["allocs/sample"] = benchmark::Counter(static_cast<double>(bench::Allocations() - before),
                                                         benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_SampleToCSV);

// Decoder lookup, device and channel map, formatting and the file write.
void BM_ReceivedSample(benchmark::State& state)
{
    const std::wstring source = L"bench-csv-link";
    auto transformer = std::make_shared<TransformSample>(source, CONNECTION_SERIAL);
    for (unsigned node = 1; node <= kNodes; ++node) {
        transformer->updateConfig(node, test::timedConfig());
        transformer->setSerialInfo(node, test::serialResponse((std::uint64_t{1} << 19) | node));
    }
    ConnectionHandler::AddConnection(source, transformer);
    const LogColumnsNodeSource previous = LogColumns::SetNodeSource(RegistryNodeSource());
    {
        const test::TempDir dir;
        LogWriterSettings settings;
        settings.fileSettings.enableLogging = true;
        settings.fileSettings.logfile = (dir.Path() / "run.csv").wstring();
        settings.fileSettings.existBehaviour = EXIST_OVERWRITE;
        settings.csvSettings.perNode = state.range(0) != 0;
        CSVLogWriter writer(settings, source);
        // Built once: making a sample (its Euler angles above all) is the
        // decoder's work, not the writer's. Only the timestamp moves.
        Sample sample = imuSample(0.0);
        std::uint64_t count = 0;
        for (auto _ : state) {
            const unsigned node = static_cast<unsigned>(count % kNodes) + 1;
            sample.timestamp = static_cast<double>(count / kNodes) / 200.0;
            writer.ReceivedSample(node, sample);
            ++count;
        }
        state.SetItemsProcessed(static_cast<std::int64_t>(count));
        writer.Close();
        std::uint64_t bytes = 0;
        for (const auto& file : std::filesystem::directory_iterator(dir.Path())) {
            bytes += file.file_size();
        }
        state.counters["MB/s"] = benchmark::Counter(static_cast<double>(bytes) / 1e6, benchmark::Counter::kIsRate);
    }
    LogColumns::SetNodeSource(previous);
    ConnectionHandler::RemoveConnection(source);
}
BENCHMARK(BM_ReceivedSample)->ArgName("perNode")->Arg(0)->Arg(1);

// The thirteen "%g" numbers of a sample line, as the lines write them and,
// the anchor, as snprintf writes them.
constexpr std::array<double, 13> kLineNumbers = {0.123, -9.81, 0.045, 21.5, -3.25, 40.125, 0.5,
                                                 -1.25, 180.0, 0.9,   0.1,  -0.2,  0.3};

void BM_GeneralNumbers(benchmark::State& state)
{
    std::vector<char> text(kLineNumbers.size() * (kDecimalTextRoom + 1));
    for (auto _ : state) {
        char* at = text.data();
        for (std::size_t first = 0; first < kLineNumbers.size(); first += 3) {
            const std::size_t count = std::min<std::size_t>(3, kLineNumbers.size() - first);
            at = WriteGeneralList(at, &kLineNumbers[first], count, 6, ',');
        }
        benchmark::DoNotOptimize(at);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kLineNumbers.size()));
}
BENCHMARK(BM_GeneralNumbers);

void BM_GeneralNumbersPrintfAnchor(benchmark::State& state)
{
    std::vector<char> text(kLineNumbers.size() * (kDecimalTextRoom + 1));
    for (auto _ : state) {
        char* at = text.data();
        for (const double value : kLineNumbers) {
            at += std::snprintf(at, kDecimalTextRoom + 1, ",%g", value);
        }
        benchmark::DoNotOptimize(at);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kLineNumbers.size()));
}
BENCHMARK(BM_GeneralNumbersPrintfAnchor);

// The anchor: ready lines of the same samples, written in 64 KiB blocks.
void BM_PlainWriteAnchor(benchmark::State& state)
{
    constexpr std::size_t kBlock = 64 * 1024;
    const DeviceInfo device(7UL);
    const LogColumns columns;
    std::string block;
    for (unsigned k = 0; block.size() < kBlock; ++k) {
        block += CSVLogWriter::SampleToCSV(device, imuSample(k / 200.0), columns, {}) + '\n';
    }
    block.resize(kBlock);
    const test::TempDir dir;
    std::FILE* file = std::fopen((dir.Path() / "anchor.csv").c_str(), "wb");
    std::uint64_t bytes = 0;
    for (auto _ : state) {
        bytes += std::fwrite(block.data(), 1, block.size(), file);
    }
    std::fclose(file);
    state.counters["MB/s"] = benchmark::Counter(static_cast<double>(bytes) / 1e6, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PlainWriteAnchor);

}  // namespace
