// Loss filling: the fetch of missing frames from the simulated node's flash
// log through a fake link joined to the node, in records per second (the
// argument is the number of one-frame gaps). The node answers on the join's
// thread and the link decodes the answers, as a link's receive thread would.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <vector>

#include "data/BinaryFiller.h"
#include "data/NodeValidator.h"
#include "data/TransformSample.h"
#include "data/config/GlobalSamplingConfig.h"
#include "data/config/RadioConfig.h"
#include "io/ConnectionHandler.h"
#include "sim/SimDevice.h"
#include "support/FakeLink.h"
#include "support/FillerPeer.h"
#include "support/SimNodeLink.h"
#include "tests/io/ManualTimerQueue.h"

namespace {

using namespace tavorin;

constexpr unsigned kNode = 12;
// Used both as the radio's slot count and as the distance between neighbouring frame numbers in
// the ranges below; the two must stay equal for the ranges to fall on recorded frames.
constexpr std::uint32_t kSlots = 40;
// The simulated node's first frame is its 8th radio cycle.
constexpr std::uint32_t kFirst = 8 * kSlots;
const std::wstring kPort = L"bench-fill-sim";
const std::wstring kLog = L"bench-sim.tvlog";

// The device is filled first, then the link gets its decoder, and only then are the two joined.
// The fetch is timed last, with everything else already in place.
void BM_FetchRateFromSimulatedNode(benchmark::State& state)
{
    const auto gaps = static_cast<std::uint32_t>(state.range(0));
    BinaryFiller::setEnableStatistics(false);
    sim::SimDevice::Options options;
    options.streamAtOnce = true;
    options.record = false;
    sim::SimDevice device(options);
    sim::SimNodeSpec node;
    node.address = kNode;
    auto radio = std::make_shared<RadioConfig>();
    radio->nSlots = kSlots;
    node.config.AddConfig(radio);
    node.config.AddConfig(std::make_shared<GlobalSamplingConfig>());
    node.channels = {{0, Channel(16, 3)}};
    device.AddNode(node);
    device.SetFlashLog(kNode, sim::FlashLog{});
    // The number of steps grows with the gaps so that the log covers all ranges: 202 steps for 100
    // gaps, whose last range starts at 320 + 199 * 40 = 8280 and ends at 8320.
    device.Step(2 * gaps + 2);

    const auto link = test::FakeLink::Create(kPort);
    const auto timers = std::make_shared<test::ManualTimerQueue>();
    const auto transformer = std::make_shared<TransformSample>(kPort, CONNECTION_SERIAL);
    // The validator gets the manual queue before Init, and the bench itself then moves that queue
    // on by 60 seconds, so its timers do not depend on the real clock during the run.
    transformer->getNodeValidator()->setTimerQueue(timers);
    link->SetTransformer(transformer);
    transformer->Init(link);
    timers->Advance(std::chrono::seconds(60));
    ConnectionHandler::RegisterConnection(link);
    {
        // The inner scope ends the registration, the peer, the job and the join, in this order,
        // before the connection is removed and the transformer taken from the link.
        const test::SimNodeLink join(link, device);
        const auto job = test::FillerPeer::Idle(kLog, kPort);
        test::FillerPeer peer(*job);
        RequestInfo& info = peer.Requests()[kNode];
        info.nodeName = L"12";
        info.flashInfo = FlashInfo{L"LOG0001.LOG", kPort, kNode};
        info.sampleNumbers = false;
        const auto registered = test::FillerPeer::Register(kLog, job);
        auto& ranges = peer.Info().missingRanges[kNode];
        for (std::uint32_t i = 0; i < gaps; ++i) {
            // As 8 * 40 = 320 is the first frame, the gaps are 360 to 400, 440 to 480 and so on:
            // every second frame, never two in a row.
            const std::uint32_t first = kFirst + (2 * i + 1) * kSlots;
            ranges.push_back(RequestRangeData{first, first, first + kSlots});
        }
        // Needs the join, through which the node answers. It is done once, outside the timing;
        // after an error the loop below runs no iteration, but the cleanup at the end still
        // happens.
        if (!peer.BeginRequestRange(info.flashInfo)) {
            state.SkipWithError("the node did not open its flash log");
        }
        std::int64_t records = 0;
        for (auto _ : state) {
            // Set anew before every fetch, whereas the ranges are filled once and the flash log is
            // opened once for all iterations.
            peer.Info().firstSn[kNode] = kFirst;
            benchmark::DoNotOptimize(peer.ReadRanges(kNode, L"12"));
            records += gaps;
        }
        state.counters["records/s"] =
            benchmark::Counter(static_cast<double>(records), benchmark::Counter::kIsRate);
    }
    ConnectionHandler::RemoveConnection(kPort);
    // Done after the join has gone, so the link keeps its decoder for as long as the node can send
    // answers to it.
    link->SetTransformer(nullptr);
    BinaryFiller::setEnableStatistics(true);
}
BENCHMARK(BM_FetchRateFromSimulatedNode)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
