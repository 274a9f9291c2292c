// The GUI thread's wait when a TEDS query replaces one whose relay master has
// its polling thread running (a relay write just acknowledged, its read
// still a poll pause away), beside the anchor of replacing a query whose
// master has no thread running. The masters are the library's, with its
// own poll pause, carried by a simulated node instead of a link.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <vector>

#include "teds/CarriageTestSupport.h"
#include "teds/VyraOneWireMaster.h"
#include "wx/devices/TEDSHandler.h"

namespace {

const wxString kPort = "bench-port";
constexpr unsigned kNode = 5;
constexpr unsigned kChannel = 3;

// A handler without a main window (its texts go nowhere) whose queries run
// on simulated nodes, one per query; the newest node is the one answered.
class BenchHandler {
public:
    BenchHandler()
    {
        m_previous = SetTEDSPartsFactory([this](const wxString&, unsigned, unsigned channel, unsigned mode) {
            m_node = std::make_shared<tavorin::test::SimulatedTedsNode>(kPort.ToStdWstring(), kNode);
            m_node->Relay(channel).AddDevice(tavorin::test::DS2430AImage::WithSerial(0));
            return MakeLibraryTEDSParts(kPort, kNode, channel, mode, m_node);
        });
    }
    ~BenchHandler()
    {
        m_handler.reset();
        SetTEDSPartsFactory(m_previous);
    }
    BenchHandler(const BenchHandler&) = delete;
    BenchHandler& operator=(const BenchHandler&) = delete;

    void Query() { m_handler->Query(kPort, kNode, kChannel, 1); }
    // Answers the newest query's mode requests and, when asked, the relay
    // write that follows them: its acknowledgement starts the polling thread.
    bool Answer(bool write)
    {
        const unsigned replies = write ? 3 : 2;
        for (unsigned reply = 0; reply < replies; ++reply) {
            if (!m_node->DeliverOne()) {
                return false;
            }
        }
        return true;
    }

private:
    TEDSPartsFactory m_previous;
    std::shared_ptr<tavorin::test::SimulatedTedsNode> m_node;
    std::unique_ptr<TEDSHandler> m_handler = std::make_unique<TEDSHandler>(nullptr);
};

void ReplaceQuery(benchmark::State& state, bool pollerRunning)
{
    BenchHandler handler;
    for (auto _ : state) {
        state.PauseTiming();
        handler.Query();
        const bool answered = handler.Answer(pollerRunning);
        state.ResumeTiming();
        if (!answered) {
            state.SkipWithError("the simulated node did not answer");
            break;
        }
        handler.Query();
    }
    state.counters["poll_pause_ms"] =
        static_cast<double>(std::chrono::milliseconds(VyraOneWireMaster::Timing{}.pollPause).count());
}

void BM_ReplaceQueryWhileThePollerRuns(benchmark::State& state) { ReplaceQuery(state, true); }
BENCHMARK(BM_ReplaceQueryWhileThePollerRuns)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

void BM_AnchorReplaceQueryWithoutPoller(benchmark::State& state) { ReplaceQuery(state, false); }
BENCHMARK(BM_AnchorReplaceQueryWithoutPoller)->Unit(benchmark::kMillisecond)->Iterations(50)->UseRealTime();

}  // namespace
