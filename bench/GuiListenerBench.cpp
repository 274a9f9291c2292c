// The road of the library's events into the main window: two library threads
// at 1000 state changes a second each, through the listener into the frame
// and on to its dialogs (journal off); and the node identity cache on a hit.
// Needs a display (xvfb-run); without one it reports nothing.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/init.h>
#include <wx/xrc/xmlres.h>

#include "MainFrameBenchStart.h"
#include "AllocationCount.h"
#include "data/DeviceInfo.h"
#include "wx/app/GuiLibrary.h"
#include "wx/app/GuiListener.h"
#include "wx/frame/TavorinStudio.h"
#include "wx/settings/TavorinStudioConfig.h"

namespace {

using Clock = std::chrono::steady_clock;

TavorinStudio* frame = nullptr;

// Counts identity questions and answers none.
class CountingLibrary : public GuiLibrary {
public:
    tavorin::DeviceInfo GetDeviceInfo(const std::wstring&, unsigned) override
    {
        ++asked;
        return tavorin::DeviceInfo(0UL);
    }
    std::atomic<std::uint64_t> asked{0};
};

// Notes when each state change was reported, when its first stage began and
// when the last of its dialog calls had run.
class TimedListener : public GuiListener {
public:
    using GuiListener::GuiListener;

    explicit TimedListener(TavorinStudio* target, std::size_t reports) : GuiListener(target), reported(reports) {}

    void StatusUpdate(const std::wstring& source, bool connected, const std::wstring& text) const override
    {
        // Held across the report, so that the notes keep the queue's order;
        // the GUI thread reads them without it (it holds the listener's lock).
        std::lock_guard<std::mutex> hold(mutex);
        const std::size_t index = written.load(std::memory_order_relaxed);
        reported[index] = Clock::now();
        written.store(index + 1, std::memory_order_release);
        GuiListener::StatusUpdate(source, connected, text);
    }

    std::vector<double> firstStage;  // microseconds
    std::vector<double> lastDialog;  // microseconds

protected:
    void CallFrame(TavorinStudio& target, const FrameCall& call) const override
    {
        const Clock::time_point began = Clock::now();
        auto* self = const_cast<TimedListener*>(this);
        const Clock::time_point sent = reported[self->read++];
        GuiListener::CallFrame(target, call);
        self->firstStage.push_back(Micros(began - sent));
        // Queued behind the dialog calls this state change queued.
        target.CallAfter([self, sent] { self->lastDialog.push_back(Micros(Clock::now() - sent)); });
    }

private:
    static double Micros(Clock::duration span) { return std::chrono::duration<double, std::micro>(span).count(); }

    mutable std::mutex mutex;
    mutable std::vector<Clock::time_point> reported;
    mutable std::atomic<std::size_t> written{0};
    std::size_t read = 0;
};

double Percentile(std::vector<double> values, double share)
{
    if (values.empty()) {
        return 0.0;
    }
    std::sort(values.begin(), values.end());
    const auto index = static_cast<std::size_t>(share * static_cast<double>(values.size() - 1));
    return values[index];
}

// Two library threads, each opening and closing a port of its own at 1000
// reports a second for one second; the GUI thread runs the event loop.
void BM_StateChangesIntoTheFrame(benchmark::State& state)
{
    constexpr int kThreads = 2;
    constexpr int kReports = 1000;
    constexpr auto kPeriod = std::chrono::microseconds(1000);
    for (auto _ : state) {
        const auto listener = std::make_shared<TimedListener>(frame, kThreads * kReports);
        std::atomic<int> running{kThreads};
        std::vector<std::thread> threads;
        const Clock::time_point start = Clock::now() + std::chrono::milliseconds(20);
        for (int thread = 0; thread < kThreads; ++thread) {
            threads.emplace_back([&, thread] {
                const std::wstring port = L"bench" + std::to_wstring(thread);
                for (int report = 0; report < kReports; ++report) {
                    std::this_thread::sleep_until(start + report * kPeriod);
                    listener->StatusUpdate(port, report % 2 == 0, L"");
                }
                --running;
            });
        }
        wxEventLoop loop;
        wxEventLoopActivator active(&loop);
        Clock::duration busy{};
        const Clock::time_point began = Clock::now();
        while (running > 0 || wxTheApp->HasPendingEvents()) {
            if (wxTheApp->HasPendingEvents()) {
                const Clock::time_point work = Clock::now();
                wxTheApp->ProcessPendingEvents();
                busy += Clock::now() - work;
            } else {
                loop.DispatchTimeout(1);
            }
        }
        const Clock::duration elapsed = Clock::now() - began;
        for (std::thread& thread : threads) {
            thread.join();
        }
        listener->StopListening();
        state.counters["first_stage_p50_us"] = Percentile(listener->firstStage, 0.5);
        state.counters["first_stage_p99_us"] = Percentile(listener->firstStage, 0.99);
        state.counters["last_dialog_p50_us"] = Percentile(listener->lastDialog, 0.5);
        state.counters["last_dialog_p99_us"] = Percentile(listener->lastDialog, 0.99);
        state.counters["gui_busy_share"] = std::chrono::duration<double>(busy).count() /
                                           std::chrono::duration<double>(elapsed).count();
        state.counters["reports"] = static_cast<double>(listener->firstStage.size());
    }
}

// A cached identity: no library question, no allocation beyond the copy.
void BM_DeviceInfoCacheHit(benchmark::State& state)
{
    auto library = std::make_shared<CountingLibrary>();
    const std::shared_ptr<GuiLibrary> previous = SetGuiLibrary(library);
    tavorin::ServiceResponseGetVersion version(tavorin::ServiceHardwareTypeID(32), tavorin::ServiceRevisionTypeID(1));
    tavorin::ServiceResponseGetSerialNr serial;
    serial.serialNr = tavorin::DeviceInfo::ToSerialNr(tavorin::ServiceHardwareTypeID(32), 5);
    const tavorin::DeviceInfo node(5, tavorin::DEVICE_CONNECTION_ROUTED, version, serial);
    for (unsigned other = 100; other < 140; ++other) {
        frame->CacheDeviceInfo("/dev/ttyUSB0",
                               tavorin::DeviceInfo(other, tavorin::DEVICE_CONNECTION_ROUTED, version, serial));
    }
    frame->CacheDeviceInfo("/dev/ttyUSB0", node);
    const wxString port = "/dev/ttyUSB0";

    std::uint64_t before = tavorin::bench::Allocations();
    for (int copy = 0; copy < 1000; ++copy) {
        tavorin::DeviceInfo plain(node);
        benchmark::DoNotOptimize(plain);
    }
    const double copyAllocations = static_cast<double>(tavorin::bench::Allocations() - before) / 1000.0;

    before = tavorin::bench::Allocations();
    const std::uint64_t askedBefore = library->asked;
    for (auto _ : state) {
        tavorin::DeviceInfo info = frame->GetDeviceInfo(port, 5);
        benchmark::DoNotOptimize(info);
    }
    state.counters["allocations"] = benchmark::Counter(static_cast<double>(tavorin::bench::Allocations() - before),
                                                       benchmark::Counter::kAvgIterations);
    state.counters["copy_allocations"] = copyAllocations;
    state.counters["library_calls"] = static_cast<double>(library->asked - askedBefore);
    SetGuiLibrary(previous);
}

}  // namespace

int main(int argc, char** argv)
{
    return tavorin::bench::RunOnMainFrame(argc, argv, {}, [](TavorinStudio& made) {
        frame = &made;
        benchmark::RegisterBenchmark("StateChangesIntoTheFrame", BM_StateChangesIntoTheFrame)
            ->Iterations(3)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("DeviceInfoCacheHit", BM_DeviceInfoCacheHit);
    });
}
