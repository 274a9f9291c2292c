// Input-trigger events through the main window's ReceivedCommand on a
// display (run under xvfb-run): 40 nodes of one connection, IO ports 0-3,
// arriving at 10^4 events per second on the window's manual clock. The
// time per event covers the node's name, the per-port map look-up and the
// clock; "lines_per_s" is the log pane's rate in that stream (the rate
// limit allows about 5 a second per IO port id), "events_per_line" how many
// one line stands for.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

#include <wx/app.h>

#include "MainFrameBenchStart.h"
#include "data/DeviceInfo.h"
#include "data/TavorinCommands.h"
#include "data/command/IOConfigCommands.h"
#include "wx/app/GuiClock.h"

namespace {

const wxString kPort = "/dev/ttyUSB0";
constexpr unsigned kNodes = 40;
constexpr unsigned kIOPorts = 4;
constexpr std::int64_t kEventSpacingNs = 100000;  // 10^4 events per second

TavorinStudio* g_frame = nullptr;
std::shared_ptr<ManualGuiClock> g_clock;

std::shared_ptr<tavorin::TavorinCommands> TriggerEvent(std::uint8_t ioID)
{
    const std::vector<std::uint8_t> payload(11, 0);
    auto event = std::make_shared<tavorin::IOConfigTriggerInputEvent>(payload.data(),
                                                                      static_cast<std::uint32_t>(payload.size()));
    event->ioID = ioID;
    event->modeID = tavorin::IOModeID::TriggerInput;
    event->messageID = tavorin::IOMessageID::Event;
    return std::make_shared<tavorin::TavorinCommands>(event);
}

void BM_InputTriggerEvent(benchmark::State& state)
{
    std::vector<std::shared_ptr<tavorin::TavorinCommands>> events;
    for (unsigned ioID = 0; ioID < kIOPorts; ++ioID) {
        events.push_back(TriggerEvent(static_cast<std::uint8_t>(ioID)));
    }
    const std::size_t linesBefore = g_frame->GetLogLines().size();
    std::int64_t now = g_clock->Nanoseconds();
    const std::int64_t start = now;
    std::uint64_t count = 0;
    for (auto _ : state) {
        now += kEventSpacingNs;
        g_clock->SetNanoseconds(now);
        const unsigned node = 1 + static_cast<unsigned>(count % kNodes);
        g_frame->ReceivedCommand(kPort, node, events[(count / kNodes) % kIOPorts]);
        ++count;
        // The written lines reach the pane in deferred calls.
        if (count % 4096 == 0) {
            state.PauseTiming();
            wxTheApp->ProcessPendingEvents();
            state.ResumeTiming();
        }
    }
    wxTheApp->ProcessPendingEvents();
    const double seconds = static_cast<double>(now - start) / 1e9;
    const auto lines = static_cast<double>(g_frame->GetLogLines().size() - linesBefore);
    state.counters["lines_per_s"] = seconds > 0 ? lines / seconds : 0;
    state.counters["events_per_line"] = lines > 0 ? static_cast<double>(count) / lines : 0;
    state.SetItemsProcessed(static_cast<std::int64_t>(count));
}
BENCHMARK(BM_InputTriggerEvent)->MinTime(2.0);

}  // namespace

int main(int argc, char** argv)
{
    return tavorin::bench::RunOnMainFrame(
        argc, argv, {},
        [](TavorinStudio& frame) {
            g_frame = &frame;
            // A toolkit assertion would open a box that stops the run.
            wxSetAssertHandler(nullptr);
            g_clock = std::make_shared<ManualGuiClock>(1700000000);
            SetGuiClock(g_clock);
            for (unsigned node = 1; node <= kNodes; ++node) {
                tavorin::ServiceResponseGetVersion version(tavorin::ServiceHardwareTypeID(11),
                                                           tavorin::ServiceRevisionTypeID(1));
                tavorin::ServiceResponseGetSerialNr serial;
                serial.serialNr = tavorin::DeviceInfo::ToSerialNr(tavorin::ServiceHardwareTypeID(11), node);
                frame.CacheDeviceInfo(kPort, tavorin::DeviceInfo(node, tavorin::DEVICE_CONNECTION_ROUTED, version,
                                                                 serial));
                frame.AddKnownNode(kPort, node);
            }
        },
        [] { SetGuiClock(nullptr); });
}
