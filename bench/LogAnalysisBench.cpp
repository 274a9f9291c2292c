// The replay window's log analysis over the real library's request-mode
// read of a generated log of 4 nodes: samples per second with the findings
// off and on, beside the bare read of the same file; the memory kept when
// every sample is held for the plots; the share of the identity and rate
// questions on a CSV log whose nodes stay without identity; and the round
// trip of a deferred call on the GUI thread while the window's analysis
// thread runs with every option on. Its own main starts the toolkit: run
// under xvfb-run.
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <wx/button.h>
#include <wx/radiobut.h>
#include <wx/textctrl.h>

#include "AccelerometerLog.h"
#include "MainFrameBenchStart.h"
#include "dll/LogSettings.h"
#include "dll/TavorinAPI.h"
#include "support/TempDir.h"
#include "wx/app/GuiLibrary.h"
#include "wx/files/LogAnalyzerThread.h"
#include "wx/files/ReplayDialog.h"

namespace {

using namespace tavorin;
namespace fs = std::filesystem;

constexpr unsigned kNodes = 4;
constexpr unsigned kFirstNode = 5;
constexpr unsigned kPerRecord = 50;
constexpr unsigned kSamples = 1000000;
constexpr double kRate = 200;

const test::TempDir& Folder()
{
    static const test::TempDir folder;
    return folder;
}

// 1,000,000 samples: records of 50 for each of the 4 nodes in turn.
std::wstring GeneratedLog()
{
    static const std::wstring path = [] {
        test::LogFixture log;
        std::vector<std::vector<std::uint8_t>> items;
        for (unsigned node = 0; node < kNodes; ++node) {
            items.push_back(bench::startAccelerometerLog(log, kFirstNode + node, kPerRecord));
        }
        unsigned frame = 0;
        for (unsigned record = 0; record < kSamples / kPerRecord / kNodes; ++record) {
            ++frame;
            for (unsigned node = 0; node < kNodes; ++node) {
                log.Data(kFirstNode + node, frame, items[node]);
            }
        }
        const fs::path file = Folder().Path() / "analysis.tvlog";
        log.Write(file);
        return file.wstring();
    }();
    return path;
}

// A node's n-th time at 200 Hz with a gap of 3 samples every 10,000, a
// repeated time every 15,000 and a step back of 10 samples every 25,000.
double TimeOf(std::uint64_t n)
{
    std::uint64_t ticks = n + 3 * (n / 10000);
    if (n % 15000 == 14999) {
        --ticks;
    }
    if (n % 25000 == 24999 && ticks >= 10) {
        ticks -= 10;
    }
    return static_cast<double>(ticks) / kRate;
}

// Reads the whole file in request mode and hands every sample, timed as
// above, to `each`; answers the samples read.
std::uint64_t ReadAll(const std::wstring& path, const std::function<void(unsigned, Sample&)>& each)
{
    std::uint64_t read = 0;
    std::map<unsigned, std::uint64_t> perNode;
    GuiLibrary& library = GetGuiLibrary();
    if (!library.ReplayUpdate(LogReaderSettings(path, 0, false, LOG_FILE_BY_EXTENSION))) {
        return 0;
    }
    while (library.ReplayIsActive(path)) {
        for (auto& [node, samples] : library.ReplayGetSamples(path, 1000)) {
            for (Sample& sample : samples) {
                sample.timestamp = TimeOf(perNode[node]++);
                sample.timestampValid = true;
                if (each) {
                    each(node, sample);
                }
                ++read;
            }
        }
    }
    library.ReplayRemove(path);
    return read;
}

std::wstring UnidentifiedCsv();

// Arg 0: the generated log; 1: the CSV file of the identity benchmark.
void BM_ReadAlone(benchmark::State& state)
{
    const std::wstring path = state.range(0) == 0 ? GeneratedLog() : UnidentifiedCsv();
    std::uint64_t read = 0;
    for (auto _ : state) {
        read = ReadAll(path, {});
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(read * state.iterations()));
}

void BM_ReadAndAnalyse(benchmark::State& state)
{
    const std::wstring path = GeneratedLog();
    AnalysisOptions options;
    const bool findings = state.range(0) != 0;
    options.showGaps = findings;
    options.showDuplicates = findings;
    options.showRollbacks = findings;
    std::uint64_t read = 0;
    std::size_t findingText = 0;
    for (auto _ : state) {
        LogAnalysis analysis(path, options);
        read = ReadAll(path, [&](unsigned node, Sample& sample) { analysis.ProcessSample(node, sample); });
        findingText = analysis.TakePendingLines().size();
        benchmark::DoNotOptimize(analysis.CreateResults(LogWriterSourceInfo()));
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(read * state.iterations()));
    state.counters["finding_chars"] = static_cast<double>(findingText);
}

long PeakResidentKiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Run once: the peak it reports is the process's, which this run raises.
void BM_AnalysisKeepingEverySample(benchmark::State& state)
{
    const std::wstring path = GeneratedLog();
    AnalysisOptions options;
    options.keepSamples = true;
    const long before = PeakResidentKiB();
    std::size_t kept = 0;
    for (auto _ : state) {
        LogAnalysis analysis(path, options);
        ReadAll(path, [&](unsigned node, Sample& sample) { analysis.ProcessSample(node, sample); });
        kept = 0;
        for (const auto& [node, info] : analysis.Nodes()) {
            kept += info.samples.size();
        }
    }
    state.counters["kept_samples"] = static_cast<double>(kept);
    state.counters["peak_rss_MiB"] = static_cast<double>(PeakResidentKiB()) / 1024.0;
    state.counters["peak_rise_MiB"] = static_cast<double>(PeakResidentKiB() - before) / 1024.0;
}

// The library's door, counting and timing the two questions the analysis
// asks per sample while a node has no identity or rate.
class TimedQuestions : public GuiLibrary {
public:
    DeviceInfo GetDeviceInfo(const std::wstring& port, unsigned node) override
    {
        const auto start = std::chrono::steady_clock::now();
        DeviceInfo info = GuiLibrary::GetDeviceInfo(port, node);
        spent += std::chrono::steady_clock::now() - start;
        ++calls;
        return info;
    }
    double GetSamplingFrequency(const std::wstring& port, unsigned node, ConfigType type, std::uint32_t sensor,
                                std::int32_t channel) override
    {
        const auto start = std::chrono::steady_clock::now();
        const double rate = GuiLibrary::GetSamplingFrequency(port, node, type, sensor, channel);
        spent += std::chrono::steady_clock::now() - start;
        ++calls;
        return rate;
    }
    std::chrono::steady_clock::duration spent{};
    std::uint64_t calls = 0;
};

// 100,000 samples of the 4 nodes at 200 Hz as a CSV file without its head,
// so that no node ever has an identity.
std::wstring UnidentifiedCsv()
{
    static const std::wstring path = [] {
        const fs::path csv = Folder().Path() / "unidentified.csv";
        std::ofstream out(csv);
        out << "timestamp,node-id,lostSamples,ax,ay,az,cx,cy,cz,gx,gy,gz,rssi,rtc,quat1,quat2,quat3,quat4,"
               "adc1,adc2,adc3,adc4\n";
        for (unsigned n = 0; n < 100000 / kNodes; ++n) {
            for (unsigned node = 0; node < kNodes; ++node) {
                out << TimeOf(n) << ',' << kFirstNode + node << ",0,0.01,0.02,0.98,,,,,,,,,1,0,0,0,,,,\n";
            }
        }
        return csv.wstring();
    }();
    return path;
}

void BM_AnalysisOfAnUnidentifiedCsv(benchmark::State& state)
{
    const std::wstring path = UnidentifiedCsv();
    const auto timed = std::make_shared<TimedQuestions>();
    const std::shared_ptr<GuiLibrary> previous = SetGuiLibrary(timed);
    AnalysisOptions options;
    std::uint64_t read = 0;
    std::chrono::steady_clock::duration total{};
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        LogAnalysis analysis(path, options);
        read = ReadAll(path, [&](unsigned node, Sample& sample) { analysis.ProcessSample(node, sample); });
        total += std::chrono::steady_clock::now() - start;
    }
    SetGuiLibrary(previous);
    state.SetItemsProcessed(static_cast<std::int64_t>(read * state.iterations()));
    state.counters["questions_per_sample"] =
        read == 0 ? 0.0 : static_cast<double>(timed->calls) / static_cast<double>(read * state.iterations());
    state.counters["questions_share"] =
        total.count() == 0 ? 0.0 : static_cast<double>(timed->spent.count()) / static_cast<double>(total.count());
}

// Deferred calls posted one after another on the GUI thread while the
// window's analysis thread reads the generated log with every option on:
// the time from posting to running, per call.
void DeferredCallsDuringAnalysis(benchmark::State& state, TavorinStudio& frame)
{
    ReplayDialog* replay = frame.GetReplayDialog(true).get();
    frame.GetConfig().replayShowGaps = true;
    frame.GetConfig().replayShowDuplicates = true;
    frame.GetConfig().replayShowRollbacks = true;
    auto* analysis = dynamic_cast<wxRadioButton*>(replay->FindWindow("replay_select_analysis"));
    analysis->SetValue(true);
    wxCommandEvent mode(wxEVT_RADIOBUTTON, analysis->GetId());
    mode.SetEventObject(analysis);
    mode.SetInt(1);
    analysis->ProcessWindowEvent(mode);
    dynamic_cast<wxTextCtrl*>(replay->FindWindow("replay_logfile_textbox"))->ChangeValue(GeneratedLog());
    const auto press = [replay] {
        auto* start = dynamic_cast<wxButton*>(replay->FindWindow("replay_button_start"));
        wxCommandEvent click(wxEVT_BUTTON, start->GetId());
        click.SetEventObject(start);
        start->ProcessWindowEvent(click);
    };
    double worst = 0;
    for (auto _ : state) {
        if (!replay->IsStarted()) {
            state.PauseTiming();
            press();
            state.ResumeTiming();
        }
        std::atomic<bool> ran{false};
        const auto posted = std::chrono::steady_clock::now();
        double took = 0;
        wxTheApp->CallAfter([&] {
            took = std::chrono::duration<double>(std::chrono::steady_clock::now() - posted).count();
            ran = true;
        });
        while (!ran) {
            wxTheApp->Yield(true);
        }
        worst = std::max(worst, took);
        state.SetIterationTime(took);
    }
    if (replay->IsStarted()) {
        auto* stop = dynamic_cast<wxButton*>(replay->FindWindow("replay_button_stop"));
        wxCommandEvent click(wxEVT_BUTTON, stop->GetId());
        click.SetEventObject(stop);
        stop->ProcessWindowEvent(click);
    }
    state.counters["worst_ms"] = worst * 1000.0;
}

}  // namespace

// The library reads on its own thread: wall time is what the user waits.
BENCHMARK(BM_ReadAlone)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_ReadAndAnalyse)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_AnalysisKeepingEverySample)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_AnalysisOfAnUnidentifiedCsv)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

int main(int argc, char** argv)
{
    return tavorin::bench::RunOnMainFrame(argc, argv, {}, [](TavorinStudio& frame) {
        benchmark::RegisterBenchmark("BM_DeferredCallDuringAnalysis",
                                     [&frame](benchmark::State& state) { DeferredCallsDuringAnalysis(state, frame); })
            ->UseManualTime()
            ->Unit(benchmark::kMicrosecond)
            ->Iterations(2000);
    });
}
