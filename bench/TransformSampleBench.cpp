// Per-packet transformer work: timing lookups, stamping, the cached channel
// map and the device information.
#include <benchmark/benchmark.h>

#include "AllocationCount.h"
#include "data/TransformSample.h"
#include "io/CEnumerateSerial.h"
#include "tests/data/TransformSampleNodes.h"

namespace tavorin {
namespace {

// The node under test in most benchmarks here; the added neighbours in BM_TimingInfoNotValid are
// numbered upwards from it.
constexpr unsigned kNode = 5;
constexpr unsigned kNodesInSearch = 40;
// Both the number of nodes registered and the fixed iteration count of BM_DeviceInfoFirstCall. The
// two must stay equal, or the loop would run past the registered nodes.
constexpr int kFirstCalls = 20000;

// Reports the allocations made since `before`, divided by the iterations. Callers read `before`
// right ahead of the timed loop and call this right after it, so setup and teardown stay out of
// the figure.
void countPerCall(benchmark::State& state, std::uint64_t before)
{
    state.counters["allocs/call"] = benchmark::Counter(static_cast<double>(bench::Allocations() - before) /
                                                       static_cast<double>(state.iterations()));
}

// A serial transformer that already knows the configuration and version of kNode. The result of
// the getTimingSettings call is dropped: it is made here so that its first-call work falls before
// any timed loop.
std::unique_ptr<TransformSample> timedTransformer()
{
    auto transformer = std::make_unique<TransformSample>(L"COM3", CONNECTION_SERIAL);
    transformer->updateConfig(kNode, test::timedConfig());
    transformer->setServiceInfo(kNode, test::versionResponse(11));
    transformer->getTimingSettings(kNode, 4, 1042);
    return transformer;
}

void BM_TimingInfoValid(benchmark::State& state)
{
    const auto transformer = timedTransformer();
    const auto before = bench::Allocations();
    for (auto _ : state) {
        benchmark::DoNotOptimize(transformer->getTimingInfo(kNode));
    }
    countPerCall(state, before);
}
BENCHMARK(BM_TimingInfoValid);

// Hardware type 0: derived on every call, among as many other nodes as the
// argument says; the time per call should not grow with them. Read beside
// BM_TimingInfoValid, the cached lookup of the same run.
void BM_TimingInfoNotValid(benchmark::State& state)
{
    // Built by hand instead of through timedTransformer, because this case needs a different
    // configuration for kNode.
    TransformSample transformer(L"COM3", CONNECTION_SERIAL);
    const auto others = static_cast<unsigned>(state.range(0));
    for (unsigned node = 1; node <= others; ++node) {
        // Neighbours start at kNode + 1, so none replaces the node under test: 40 others take 6 to
        // 45, and 640 others take 6 to 645.
        transformer.updateConfig(kNode + node, test::radioConfig());
    }
    auto global = std::make_shared<TavorinConfig>();
    global->AddConfig(test::globalRecord());
    transformer.updateConfig(kNode, global);
    const auto before = bench::Allocations();
    for (auto _ : state) {
        benchmark::DoNotOptimize(transformer.getTimingInfo(kNode));
    }
    countPerCall(state, before);
}
// Runs with 40 and with 640 other nodes. A search through all of them would show up as a clearly
// longer time in the second run.
BENCHMARK(BM_TimingInfoNotValid)->Arg(kNodesInSearch)->Arg(16 * kNodesInSearch);

void BM_SetTimeAndLost(benchmark::State& state)
{
    const auto transformer = timedTransformer();
    // Fetched once, outside the loop. Only its info part is reused; the time base is supplied anew
    // in each iteration.
    const TimingSettings settings = transformer->getTimingSettings(kNode, 4, 1082);
    Sample sample;
    double base = 1.0;
    const auto before = bench::Allocations();
    for (auto _ : state) {
        // The base moves on by 0.005 per call, so successive calls stamp advancing times rather
        // than the same one: 1.0, 1.005, 1.01 and so on.
        transformer->setTimeAndLost(kNode, sample, TimingSettings(settings.info, base, 4), true);
        base += 0.005;
    }
    countPerCall(state, before);
}
BENCHMARK(BM_SetTimeAndLost);

void BM_ChannelMapCached(benchmark::State& state)
{
    const auto transformer = timedTransformer();
    auto status = std::make_shared<TavorinConfig>();
    status->AddConfig(std::make_shared<StatusConfig>());
    transformer->updateConfig(kNode, status);
    // This check is also the first call for the map, so the counted loop starts after it. On an
    // empty map, SkipWithError keeps the loop body from running.
    if (transformer->getChannelMap(kNode)->empty()) {
        state.SkipWithError("an empty map is never cached");
    }
    const auto before = bench::Allocations();
    for (auto _ : state) {
        benchmark::DoNotOptimize(transformer->getChannelMap(kNode));
    }
    countPerCall(state, before);
}
BENCHMARK(BM_ChannelMapCached);

// Sixteen USB ports and one Bluetooth serial port, without asking the system.
CEnumerateSerial::Sources somePorts()
{
    CEnumerateSerial::Sources sources;
    sources.udev = [](std::vector<UdevTty>& devices) {
        // Each pass adds one ttyS entry without attributes and one ttyUSB entry with vendor and
        // product ids. Eight passes give 16 entries, and rfcomm0 makes 17.
        for (int port = 0; port < 8; ++port) {
            devices.push_back({"ttyS" + std::to_string(port), {}, false, {}, {}});
            devices.push_back({"ttyUSB" + std::to_string(port), {}, true, {}, {{"idVendor", "16d0"}, {"idProduct", "090e"}}});
        }
        devices.push_back({"rfcomm0", {}, false, {}, {}});
        return true;
    };
    sources.bluetoothName = [](const std::wstring&) { return std::wstring(); };
    return sources;
}

// Every call meets a node not asked about before: the ports are enumerated.
void BM_DeviceInfoFirstCall(benchmark::State& state)
{
    // The sources are global to the process. The old ones are kept and put back at the end, so
    // that benchmarks running later do not see these made-up ports.
    const auto previous = CEnumerateSerial::SetSources(somePorts());
    TransformSample transformer(L"COM3", CONNECTION_SERIAL);
    const auto version = test::versionResponse(11);
    // Registers nodes 0 to 19999 before counting starts, so the loop below pays only for
    // getDeviceInfo.
    for (unsigned node = 0; node < static_cast<unsigned>(kFirstCalls); ++node) {
        transformer.setServiceInfo(node, version);
    }
    unsigned node = 0;
    const auto before = bench::Allocations();
    for (auto _ : state) {
        benchmark::DoNotOptimize(transformer.getDeviceInfo(node++));
    }
    countPerCall(state, before);
    CEnumerateSerial::SetSources(previous);
}
// The iteration count is fixed because each call uses up one fresh node. Left to itself, the
// library would choose its own count.
BENCHMARK(BM_DeviceInfoFirstCall)->Iterations(kFirstCalls);

void BM_DeviceInfoLaterCalls(benchmark::State& state)
{
    const auto previous = CEnumerateSerial::SetSources(somePorts());
    const auto transformer = timedTransformer();
    // The first call for this node is made here, uncounted, so the loop measures only repeated
    // calls.
    transformer->getDeviceInfo(kNode);
    const auto before = bench::Allocations();
    for (auto _ : state) {
        benchmark::DoNotOptimize(transformer->getDeviceInfo(kNode));
    }
    countPerCall(state, before);
    CEnumerateSerial::SetSources(previous);
}
BENCHMARK(BM_DeviceInfoLaterCalls);

}  // namespace
}  // namespace tavorin
