// The logging dialog's blocking calls on the GUI thread, while a simulated
// gateway streams 40 nodes at 200 samples a second each over a pseudo-
// terminal into the real library: the start and the stop of a recording to
// the own binary log, CSV and MAT; and the flash page's rebuild of its 40
// rows. Needs a display (xvfb-run); without one it reports nothing.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <thread>

#include <wx/app.h>

#include "MainFrameBenchStart.h"
#include "dll/ConnectionSettings.h"
#include "dll/TavorinAPI.h"
#include "sim/SimDevice.h"
#include "sim/SimTransport.h"
#include "support/TempDir.h"
#include "wx/app/GuiListener.h"
#include "wx/app/MessageBox.h"
#include "wx/controls/CheckedListCtrl.h"
#include "wx/frame/TavorinStudio.h"
#include "wx/settings/TavorinStudioConfig.h"
#include "wx/support/SimGatewayKit.h"
#include "wx/transfers/LoggingDialog.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr unsigned kGateway = 0x8001;
constexpr unsigned kNodes = 40;

TavorinStudio* frame = nullptr;
wxString port;

// Runs the toolkit's pending calls so that what the recordings queue does not pile up.
void Drain()
{
    for (int round = 0; round < 100 && wxTheApp->HasPendingEvents(); ++round) {
        wxTheApp->ProcessPendingEvents();
    }
}

// One start and one stop per iteration, each timed on its own; the
// reported time is the start, the stop goes into a counter.
void BM_FileLoggingStartStop(benchmark::State& state, const char* fileName)
{
    TavorinStudioConfig& settings = frame->GetConfig();
    const tavorin::test::TempDir folder;
    settings.loggingDest = wxString((folder.Path() / fileName).string());
    settings.matSettings.sampleCount = 1000;
    LoggingDialog& dialog = *frame->GetLoggingDialog(true);
    dialog.LoadLoggingSettings();
    double stopSeconds = 0;
    for (auto _ : state) {
        const auto began = Clock::now();
        const bool started = dialog.SetLogging(port, true, LOGGING_UPDATE_USER);
        const auto running = Clock::now();
        const bool stopped = dialog.SetLogging(port, false, LOGGING_UPDATE_USER);
        const auto ended = Clock::now();
        if (!started || !stopped) {
            state.SkipWithError("the library refused");
            break;
        }
        state.SetIterationTime(std::chrono::duration<double>(running - began).count());
        stopSeconds += std::chrono::duration<double>(ended - running).count();
        Drain();
    }
    state.counters["stop ms"] =
        benchmark::Counter(stopSeconds * 1000.0 / static_cast<double>(std::max<std::int64_t>(1, state.iterations())));
}
BENCHMARK_CAPTURE(BM_FileLoggingStartStop, tvlog, "run.tvlog")->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FileLoggingStartStop, csv, "run.csv")->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FileLoggingStartStop, mat, "run.mat")->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_FlashPageRebuild(benchmark::State& state)
{
    LoggingDialog& dialog = *frame->GetLoggingDialog(true);
    for (auto _ : state) {
        dialog.UpdateNodeID(-1);
    }
    state.counters["rows"] = static_cast<double>(dialog.GetNodeList()->GetItemCount());
}
BENCHMARK(BM_FlashPageRebuild)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    std::vector<unsigned> nodes;
    for (unsigned address = 1; address <= kNodes; ++address) {
        nodes.push_back(address);
    }
    std::unique_ptr<tavorin::sim::SimDevice> device;
    const auto terminal = std::make_shared<tavorin::sim::PtyTransport>();
    std::shared_ptr<GuiListener> listener;
    std::atomic<bool> streaming{true};
    std::thread stepper;
    SetMessageHandler([](const wxString&, const wxString&, long, wxWindow*) { return wxYES; });
    return tavorin::bench::RunOnMainFrame(
        argc, argv,
        [&](TavorinStudioConfig& settings) {
            device = studio::test::MakeStreamingGateway(kGateway, nodes);
            device->Attach(terminal);
            port = wxString::FromUTF8(terminal->SlavePath());
            settings.portStates[port] = PORT_OPEN;
            settings.createDialogsOnUse = true;
            settings.loggingStartFlash = false;
            settings.loggingFillLoss = false;
            settings.loggingConvert = false;
            settings.autoUpdate = false;
        },
        [&](TavorinStudio& made) {
            frame = &made;
            listener = made.GetGuiListener();
            tavorin::ConnectionAddListener(listener, L"");
            tavorin::ConnectionSettings link(port.ToStdWstring(), tavorin::CONNECTION_SERIAL);
            link.reliableUnrouted = false;
            link.serialSettings.flowControl = tavorin::FLOW_CONTROL_NONE;
            tavorin::ConnectionUpdate(link);
            // Two samples a frame, a frame every 10 ms: 200 samples a second per node.
            stepper = std::thread([&] {
                while (streaming) {
                    device->Step(1);
                    std::this_thread::sleep_for(std::chrono::milliseconds(10));
                }
            });
            made.SelectConnection({port, "", 0, 1}, true);
            LoggingDialog& dialog = *made.GetLoggingDialog(true);
            dialog.Show();
            // The nodes are known once they have streamed.
            const auto deadline = Clock::now() + std::chrono::seconds(30);
            while (made.GetAddrIDs(port).size() < kNodes + 1 && Clock::now() < deadline) {
                wxTheApp->Yield(true);
                Drain();
            }
            dialog.UpdateNodeID(-1);
        },
        [&] {
            streaming = false;
            stepper.join();
            tavorin::ConnectionRemove(port.ToStdWstring());
            tavorin::ConnectionRemoveListener(listener, L"");
            device->Detach();
            Drain();
        });
}
