// Loss filling: the fetch of missing frames from a node model that answers
// the read requests written to a fake link at once, in records per second
// (the argument is the number of one-frame gaps), and the time a waiting
// request thread takes to wake when a read answer arrives.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "data/BinaryFiller.h"
#include "data/TavorinCommands.h"
#include "data/command/LoggingCommands.h"
#include "io/ConnectionHandler.h"
#include "support/FakeLink.h"
#include "support/FillerPeer.h"
#include "support/FlashResponder.h"

namespace {

using namespace tavorin;

// Node address shared by the request info, the missing ranges and the responder; all three must
// use the same one for the answers to match the requests.
constexpr unsigned kNode = 12;
constexpr std::uint32_t kStep = 40;
// Frame number that each bench gives as the node's first; the ranges asked for are counted from it
// in steps of kStep.
constexpr std::uint32_t kFirst = 10012;
const std::wstring kPort = L"bench-fill";
const std::wstring kLog = L"bench.tvlog";

// What one fetch needs around it: a registered fake link, an idle job registered under the log's
// name, and the request info of kNode. The statistics switch is static, so it holds for the whole
// process while a setup lives, and two setups at once would disturb each other's switch and port.
struct FetchSetup {
    FetchSetup()
    {
        ConnectionHandler::RegisterConnection(link);
        job = test::FillerPeer::Idle(kLog, kPort);
        peer = std::make_unique<test::FillerPeer>(*job);
        RequestInfo& node = peer->Requests()[kNode];
        node.nodeName = L"12";
        node.flashInfo = FlashInfo{L"LOG0001.LOG", kPort, kNode};
        node.sampleNumbers = false;
        registered = test::FillerPeer::Register(kLog, job);
        BinaryFiller::setEnableStatistics(false);
    }
    // The job's registration goes before the connection. Both go while link, job and peer still
    // exist, since members are destroyed only after this body.
    ~FetchSetup()
    {
        registered.reset();
        ConnectionHandler::RemoveConnection(kPort);
        BinaryFiller::setEnableStatistics(true);
    }

    const std::shared_ptr<test::FakeLink> link = test::FakeLink::Create(kPort);
    // Declared before peer, which is built on *job: members are destroyed in reverse order, so the
    // job outlives the peer.
    std::shared_ptr<BinaryFiller> job;
    std::unique_ptr<test::FillerPeer> peer;
    std::shared_ptr<void> registered;
};

// Each iteration gets its own setup, ranges and responder, so nothing is left over from the one
// before. Making and dropping them happens with the clock stopped, which leaves ReadRanges as the
// timed part.
void BM_FetchRate(benchmark::State& state)
{
    const auto gaps = static_cast<std::uint32_t>(state.range(0));
    std::int64_t records = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto setup = std::make_unique<FetchSetup>();
        auto& ranges = setup->peer->Info().missingRanges[kNode];
        for (std::uint32_t i = 0; i < gaps; ++i) {
            // Every second frame is missing, so the gaps never join into one range. With i = 0 the
            // range is 10012 + 40 = 10052 up to 10092, with i = 1 it is 10012 + 120 = 10132 up to
            // 10172; 10092 lies between them as a frame that is present.
            const std::uint32_t first = kFirst + (2 * i + 1) * kStep;
            ranges.push_back(RequestRangeData{first, first, first + kStep});
        }
        setup->peer->Info().firstSn[kNode] = kFirst;
        auto responder = std::make_unique<test::FlashResponder>(setup->link, kPort, kNode, kStep, false,
                                                                 std::vector<std::uint8_t>{1, 2, 3, 4});
        state.ResumeTiming();
        benchmark::DoNotOptimize(setup->peer->ReadRanges(kNode, L"12"));
        records += gaps;
        state.PauseTiming();
        // The responder was built on the setup's link, so it goes first, while that link is still
        // registered.
        responder.reset();
        setup.reset();
        state.ResumeTiming();
    }
    state.counters["records/s"] = benchmark::Counter(static_cast<double>(records), benchmark::Counter::kIsRate);
}
// Real time makes the wall clock the base of the records/s rate, so time the calling thread spends
// waiting for an answer counts too.
BENCHMARK(BM_FetchRate)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond)->UseRealTime();

// From the answer's delivery on the link's thread to the waiting thread's
// return.
void BM_WakeLatency(benchmark::State& state)
{
    // One setup and one ready-made answer serve all iterations; building the answer therefore
    // never falls between sending and waking.
    FetchSetup setup;
    LoggingReadRangeRequest request;
    request.frameRanges = {{kFirst, kFirst + kStep}};
    const test::FlashResponder model(setup.link, kPort, kNode, kStep, true);
    const TavorinCommands answer = model.AnswerTo(request);
    for (auto _ : state) {
        std::atomic<bool> waiting{false};
        std::chrono::steady_clock::time_point woke;
        std::thread waiter([&] {
            // Set just before the wait, so the flag says that the thread runs, not yet that it
            // waits. The sleep of 1 ms below gives it time to get there; without it the figure
            // could include the thread's way into the wait.
            waiting = true;
            setup.peer->WaitForReadAnswer(kNode, std::chrono::milliseconds(1000));
            woke = std::chrono::steady_clock::now();
        });
        while (!waiting) {
            std::this_thread::yield();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        const auto sent = std::chrono::steady_clock::now();
        BinaryFiller::OnLoggingResponse(kPort, kNode, answer);
        // The join also orders the threads: woke is a plain variable and may be read only once the
        // waiter has ended.
        waiter.join();
        // Manual time, in seconds: only the span from sent to woke counts, not the making of the
        // thread, the 1 ms sleep or the join.
        state.SetIterationTime(std::chrono::duration<double>(woke - sent).count());
        std::vector<RequestRangeResponse> out;
        // Run after the iteration's time is set, so it costs nothing in the figure; what it puts
        // in out is dropped.
        setup.peer->CheckReadResponse(kNode, out);
    }
}
BENCHMARK(BM_WakeLatency)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
