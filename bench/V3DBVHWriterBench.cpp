// Samples per second through the V3D and BVH writers (10 nodes at 200 Hz),
// and the BVH writer's final assembly of an hour of recording.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "io/logger/BVHLogWriter.h"
#include "support/SourceNodeTable.h"
#include "io/logger/V3DLogWriter.h"
#include "io/logger/WrittenText.h"
#include "support/TempDir.h"

namespace {

using namespace tavorin;

// The node table and the writers must be given the same source name; this constant is what ties
// them together.
const std::wstring kSource = L"bench-writer-source";
constexpr unsigned kNodes = 10;
constexpr double kRate = 200;

// Nodes 1 to 10, all at kRate. The numbering from 1 matches the joints in settingsFor and the
// loops that feed the writers.
std::vector<test::TableNode> tenNodes()
{
    std::vector<test::TableNode> nodes;
    for (unsigned n = 1; n <= kNodes; ++n) {
        nodes.push_back({n, n, false, kRate});
    }
    return nodes;
}

LogWriterSettings settingsFor(const test::TempDir& dir, const char* name)
{
    LogWriterSettings settings = test::WriterSettingsFor(dir.Path() / name);
    // A chain: each node's joint hangs below the previous one.
    for (unsigned n = 1; n <= kNodes; ++n) {
        // Joint n names n - 1 as its parent: joint1 gets 0 and joint10 gets 9, which makes the
        // chain ten deep.
        settings.bvhSettings.joints.emplace_back(L"joint" + std::to_wstring(n), n, n - 1, 0);
    }
    return settings;
}

// Builds a sample purely from its counter and node, so runs are repeatable. Counter 200 gives
// timestamp 1 s. The orientation is a unit quaternion about z; its half angle grows by 0.001 per
// sample, and 0.1 per node keeps the nodes apart.
Sample sampleAt(std::uint32_t counter, unsigned node)
{
    Sample sample;
    sample.timestampValid = true;
    sample.timestamp = counter / kRate;
    sample.sampleNr = counter;
    sample.accelValid = sample.gyroValid = sample.compassValid = true;
    sample.accel = {0.1 * node, 9.81, -0.2};
    sample.gyro = {1.5, -2.25, 0.125 * counter};
    sample.compass = {0.2, 0.3, 0.4};
    sample.orientationValid = true;
    const double half = 0.001 * counter + 0.1 * node;
    sample.orientation = Quaternion(std::cos(half), 0, 0, std::sin(half));
    sample.rssiValid = true;
    sample.rssi = -60;
    return sample;
}

template <typename Writer>
void samplesThroughWriter(benchmark::State& state, const char* name)
{
    // Declared before the writer and therefore destroyed after it, so the directory outlives the
    // file written into it.
    const test::TempDir dir;
    const test::SourceNodeTable nodes(kSource, tenNodes());
    Writer writer(settingsFor(dir, name), kSource);
    // Samples are built once per node up front. The loop changes only number and time, so building
    // them is not part of the measurement.
    std::vector<Sample> samples;
    for (unsigned node = 1; node <= kNodes; ++node) {
        samples.push_back(sampleAt(0, node));
    }
    std::uint32_t counter = 0;
    for (auto _ : state) {
        // Advanced before use, so the first frame written has number 1. All ten nodes share the
        // number and time of their frame.
        ++counter;
        for (unsigned node = 1; node <= kNodes; ++node) {
            Sample& sample = samples[node - 1];
            sample.sampleNr = counter;
            sample.timestamp = counter / kRate;
            writer.ReceivedSample(node, sample);
        }
    }
    // One iteration is a whole frame of ten samples, so the reported rate is samples per second,
    // not frames.
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * kNodes);
    // Outside the timed loop: the rows and frames still held back.
    writer.Close();
}
void BM_V3DSamples(benchmark::State& state) { samplesThroughWriter<V3DLogWriter>(state, "run.v3d"); }
BENCHMARK(BM_V3DSamples);
void BM_BVHSamples(benchmark::State& state) { samplesThroughWriter<BVHLogWriter>(state, "run.bvh"); }
BENCHMARK(BM_BVHSamples);

// Close rewrites the recorded motion lines behind the hierarchy.
void BM_BVHCloseOfAnHour(benchmark::State& state)
{
    // 3600 s at 200 Hz is 720000 frames, or 7.2 million samples over the ten nodes.
    constexpr std::uint32_t kFrames = 3600 * 200;
    for (auto _ : state) {
        // Feeding the writer takes far more calls than closing it, so the clock stands still until
        // just before Close.
        state.PauseTiming();
        const test::TempDir dir;
        const test::SourceNodeTable nodes(kSource, tenNodes());
        BVHLogWriter writer(settingsFor(dir, "hour.bvh"), kSource);
        for (std::uint32_t counter = 1; counter <= kFrames; ++counter) {
            for (unsigned node = 1; node <= kNodes; ++node) {
                writer.ReceivedSample(node, sampleAt(counter, node));
            }
        }
        state.ResumeTiming();
        writer.Close();
    }
    // Counts frames here, unlike samplesThroughWriter, which counts single samples.
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * kFrames);
}
// One iteration only: each one has to record the full hour first, untimed but still waited for.
BENCHMARK(BM_BVHCloseOfAnHour)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
