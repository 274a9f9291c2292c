// The calibration dialog on the real library (run under xvfb-run): a run on a
// 10 MB log of one node (parse and results through the dialog), the three
// results of each of 40 nodes, and the plot window of an hour at 1 kHz
// (3 x 3.6 M points) made and painted. The anchors read the same log's
// bytes and take the range of the same points in one pass.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <wx/app.h>
#include <wx/textctrl.h>

#include "AccelerometerLog.h"
#include "MainFrameBenchStart.h"
#include "dll/CalibrationSettings.h"
#include "support/LogFixture.h"
#include "support/TempDir.h"
#include "wx/app/GuiLibrary.h"
#include "wx/devices/CalibrationDialog.h"
#include "wx/tracking/GraphDialog.h"

namespace {

constexpr unsigned kCalibrationBenchNode = 5;
constexpr std::size_t kHourPoints = 3600000;

// The real library, but for the plot's hour, whose points are made here.
class CalibrationBenchLibrary : public GuiLibrary {
public:
    std::set<unsigned> CalibrateUpdate(const tavorin::CalibrationSettings& settings) override
    {
        return settings.logfile == hourFile ? std::set<unsigned>{kCalibrationBenchNode}
                                            : GuiLibrary::CalibrateUpdate(settings);
    }
    tavorin::CalibrationResults CalibrateGetResults(const std::wstring& logFile, unsigned node,
                                                    tavorin::ValueType type) override
    {
        return logFile == hourFile ? tavorin::CalibrationResults() : GuiLibrary::CalibrateGetResults(logFile, node, type);
    }
    void CalibrateGetData(const std::wstring& logFile, unsigned node, const tavorin::CalibrationResults& results,
                          std::vector<double>& times, std::vector<double>& norms,
                          std::vector<double>& calibrated) override
    {
        if (logFile != hourFile) {
            GuiLibrary::CalibrateGetData(logFile, node, results, times, norms, calibrated);
            return;
        }
        times = hour[0];
        norms = hour[1];
        calibrated = hour[2];
    }

    std::wstring hourFile;
    std::array<std::vector<double>, 3> hour;
};

TavorinStudio* g_calibrationFrame = nullptr;
std::shared_ptr<CalibrationBenchLibrary> g_calibrationLibrary;
std::unique_ptr<tavorin::test::TempDir> g_calibrationFolder;

CalibrationDialog& ShownCalibrationDialog()
{
    CalibrationDialog& dialog = *g_calibrationFrame->GetCalibrationDialog(true);
    if (!dialog.IsShown()) {
        dialog.Show();
        wxTheApp->ProcessPendingEvents();
    }
    return dialog;
}

// The file field set and the run pressed, as the user does.
void RunCalibrationOn(CalibrationDialog& dialog, const std::wstring& path)
{
    auto* field = dynamic_cast<wxTextCtrl*>(dialog.FindWindow("config_calibration_logfile_textbox"));
    field->ChangeValue(path);
    wxCommandEvent start(wxEVT_BUTTON);
    dialog.OnButtonCalibrate(start);
}

// Data records of `perRecord` samples for each node in turn, until the log
// holds `bytes`; every node identified and configured first.
std::wstring WriteCalibrationLog(const std::string& name, unsigned nodes, unsigned perRecord, std::size_t bytes)
{
    tavorin::test::LogFixture log;
    std::vector<std::uint8_t> items;
    for (unsigned node = kCalibrationBenchNode; node < kCalibrationBenchNode + nodes; ++node) {
        items = tavorin::bench::startAccelerometerLog(log, node, perRecord);
    }
    for (unsigned frame = 1; log.Bytes().size() < bytes; ++frame) {
        for (unsigned node = kCalibrationBenchNode; node < kCalibrationBenchNode + nodes; ++node) {
            log.Data(node, frame, items);
        }
    }
    const auto path = g_calibrationFolder->Path() / name;
    log.Write(path);
    return path.wstring();
}

const std::wstring& LargeCalibrationLog()
{
    static const std::wstring path = WriteCalibrationLog("large.tvlog", 1, 1000, 10000000);
    return path;
}

const std::wstring& FortyNodeLog()
{
    static const std::wstring path = WriteCalibrationLog("forty.tvlog", 40, 20, 40 * 50 * 20 * 8);
    return path;
}

void BM_CalibrationDialogRunLargeLog(benchmark::State& state)
{
    const std::wstring& path = LargeCalibrationLog();
    CalibrationDialog& dialog = ShownCalibrationDialog();
    for (auto _ : state) {
        state.PauseTiming();
        // Else the library answers from what it read before.
        GetGuiLibrary().CalibrateRemove(path);
        state.ResumeTiming();
        RunCalibrationOn(dialog, path);
    }
    state.counters["nodes"] = static_cast<double>(dialog.NodeIds().size());
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(std::filesystem::file_size(path)));
    GetGuiLibrary().CalibrateRemove(path);
}
BENCHMARK(BM_CalibrationDialogRunLargeLog)->Unit(benchmark::kMillisecond)->Iterations(3);

// The anchor of the runs: the same logs' bytes read from the file.
void BM_CalibrationAnchorReadLog(benchmark::State& state)
{
    const std::wstring& path = state.range(0) == 1 ? LargeCalibrationLog() : FortyNodeLog();
    std::vector<char> bytes(std::filesystem::file_size(path));
    for (auto _ : state) {
        std::ifstream file(std::filesystem::path(path), std::ios::binary);
        file.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        benchmark::DoNotOptimize(bytes.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(bytes.size()));
}
BENCHMARK(BM_CalibrationAnchorReadLog)->Arg(1)->Arg(40)->Unit(benchmark::kMillisecond);

void BM_CalibrationDialogResultsOfFortyNodes(benchmark::State& state)
{
    const std::wstring& path = FortyNodeLog();
    CalibrationDialog& dialog = ShownCalibrationDialog();
    RunCalibrationOn(dialog, path);
    for (auto _ : state) {
        for (const unsigned node : dialog.NodeIds()) {
            for (const tavorin::ValueType type :
                 {tavorin::VALUE_ACCELERATION, tavorin::VALUE_COMPASS, tavorin::VALUE_GYROSCOPE}) {
                benchmark::DoNotOptimize(GetGuiLibrary().CalibrateGetResults(path, node, type));
            }
        }
    }
    state.counters["nodes"] = static_cast<double>(dialog.NodeIds().size());
    GetGuiLibrary().CalibrateRemove(path);
}
BENCHMARK(BM_CalibrationDialogResultsOfFortyNodes)->Unit(benchmark::kMillisecond)->Iterations(3);

void PrepareHour()
{
    if (!g_calibrationLibrary->hour[0].empty()) {
        return;
    }
    const auto path = g_calibrationFolder->Path() / "hour.tvlog";
    std::ofstream(path) << "not a log";
    g_calibrationLibrary->hourFile = path.wstring();
    std::vector<double> times(kHourPoints);
    for (std::size_t i = 0; i < kHourPoints; ++i) {
        times[i] = static_cast<double>(i) / 1000.0;
    }
    g_calibrationLibrary->hour = {times, std::vector<double>(kHourPoints, 9.7), std::vector<double>(kHourPoints, 9.8)};
}

void BM_CalibrationDialogPlotOfAnHour(benchmark::State& state)
{
    PrepareHour();
    CalibrationDialog& dialog = ShownCalibrationDialog();
    RunCalibrationOn(dialog, g_calibrationLibrary->hourFile);
    for (auto _ : state) {
        wxCommandEvent show(wxEVT_BUTTON);
        dialog.OnButtonShowPlot(show);
        dialog.PlotWindows().begin()->second->Update();
        state.PauseTiming();
        wxTheApp->ProcessPendingEvents();
        state.ResumeTiming();
    }
    state.counters["windows"] = static_cast<double>(dialog.PlotWindows().size());
}
BENCHMARK(BM_CalibrationDialogPlotOfAnHour)->Unit(benchmark::kMillisecond)->Iterations(3);

// The anchor of the plot: the range of the same three series in one pass.
void BM_CalibrationAnchorPlotRange(benchmark::State& state)
{
    PrepareHour();
    for (auto _ : state) {
        double low = 0.0;
        double high = 0.0;
        for (const std::vector<double>& series : g_calibrationLibrary->hour) {
            const auto [least, most] = std::minmax_element(series.begin(), series.end());
            low = std::min(low, *least);
            high = std::max(high, *most);
        }
        benchmark::DoNotOptimize(low);
        benchmark::DoNotOptimize(high);
    }
}
BENCHMARK(BM_CalibrationAnchorPlotRange)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    return tavorin::bench::RunOnMainFrame(
        argc, argv,
        [](TavorinStudioConfig& settings) {
            // No update check answering with a message box of its own.
            settings.autoUpdate = false;
        },
        [](TavorinStudio& frame) {
            g_calibrationFrame = &frame;
            // A toolkit assertion would open a box that stops the run.
            wxSetAssertHandler(nullptr);
            g_calibrationFolder = std::make_unique<tavorin::test::TempDir>();
            g_calibrationLibrary = std::make_shared<CalibrationBenchLibrary>();
            SetGuiLibrary(g_calibrationLibrary);
        },
        [] {
            if (auto& dialog = g_calibrationFrame->GetCalibrationDialog(false)) {
                dialog->Hide();
            }
            SetGuiLibrary(nullptr);
            g_calibrationFolder.reset();
        });
}
