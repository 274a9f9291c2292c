// Replays of a CSV log of 100,000 lines of the default columns: lines per
// second read on request through getSamples (the file's scan left out), and
// paced at read interval 0, one line per tick on the real Replay and Listen
// threads (scan included).
#include <benchmark/benchmark.h>

#include <fstream>

#include "data/DeviceInfo.h"
#include "data/SampleData.h"
#include "data/config/ConfigChannel.h"
#include "io/logger/CSVLogWriter.h"
#include "io/logger/LogReader.h"
#include "support/TempDir.h"
#include "ReplayEnd.h"

namespace {

using namespace tavorin;
constexpr unsigned kNode = 7;
// Lines of the file with its legend, so the samples are one fewer: 99,999.
constexpr unsigned kLines = 100000;

std::wstring writeCSV(const test::TempDir& dir)
{
    const auto path = dir.Path() / "bench.csv";
    std::ofstream out(path, std::ios::binary);
    const LogWriterCSVSettings csv;
    out << CSVLogWriter::CreateLegend(csv) << '\n';
    const DeviceInfo device(std::uint64_t{kNode});
    const std::map<unsigned int, Channel> noChannels;
    // Starts at 1 because the legend is the first line, and because 1.0 / k below needs a k other
    // than 0.
    for (unsigned k = 1; k < kLines; ++k) {
        Sample sample;
        // Steps of 5 ms, or 200 samples per second; the last sample lies at 499.995 s.
        SampleData::SetTimestamp(sample, 0.005 * k, k, true);
        SampleData::SetAccel(sample, 0.01 * k, -9.81, 0.125);
        SampleData::SetCompass(sample, 21.5, -4.25, 40.0 + k % 7);
        SampleData::SetGyro(sample, 0.5, -1.5, 1.0 / k);
        SampleData::SetRSSI(sample, -61.5);
        SampleData::SetOrientation(sample, Quaternion(0.5, 0.5, -0.5, 0.5));
        SampleData::SetADC(sample, 1, 1.25);
        SampleData::SetADC(sample, 2, 2.5);
        out << CSVLogWriter::SampleToCSV(device, sample, csv.columns, noChannels) << '\n';
    }
    return path.wstring();
}

void BM_CSVGetSamples(benchmark::State& state)
{
    const test::TempDir dir;
    const std::wstring file = writeCSV(dir);
    const LogReaderSettings settings(file, 0, false, LOG_FILE_CSV);
    std::size_t samples = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // Each pass gets a new reader, removed again below, so it begins at the start of the file;
        // both steps are kept out of the time.
        LogReader::UpdateLogReader(settings);
        state.ResumeTiming();
        // Asks for one more than the file's samples, so the limit cannot cut the reading short.
        // The samples come grouped by node and are added up over the groups.
        for (const auto& [node, read] : LogReader::getSamples(file, kLines)) {
            samples += read.size();
        }
        state.PauseTiming();
        LogReader::RemoveLogReader(file);
        state.ResumeTiming();
    }
    // The average of a pass, to be held against the 99,999 samples written.
    state.counters["samples"] = static_cast<double>(samples) / static_cast<double>(state.iterations());
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * kLines);
}

void BM_CSVPacedInterval0(benchmark::State& state)
{
    const test::TempDir dir;
    const std::wstring file = writeCSV(dir);
    const auto end = std::make_shared<bench::EndOfReplay>();
    // Differs from the settings above only in the third argument, true here for the paced replay.
    const LogReaderSettings settings(file, 0, true, LOG_FILE_CSV);
    for (auto _ : state) {
        // Added before the reader is set up, so that the end of the replay cannot pass unheard and
        // leave Wait hanging.
        LogReader::AddListener(file, end);
        LogReader::UpdateLogReader(settings);
        end->Wait();
        LogReader::RemoveLogReader(file);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * kLines);
}

BENCHMARK(BM_CSVGetSamples)->Unit(benchmark::kMillisecond)->UseRealTime();
// Real time matters here: the lines are read on other threads while this one waits, and its own
// CPU time would show next to nothing.
BENCHMARK(BM_CSVPacedInterval0)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
