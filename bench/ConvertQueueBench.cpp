// The export window's queue (run under xvfb-run): a timer tick over 200
// queued jobs with two running, once when nothing changed and once when it
// removes a finished job and starts the next; and the refresh of the
// buttons with 200 sources, whose Start rule compares every source with
// every job: above 50 jobs Start is off before any comparison, so the rule's
// own cost shows with 50. The anchor rewrites one cell of the job list.
// Without a display it runs itself again under xvfb-run.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include <wx/app.h>
#include <wx/listctrl.h>
#include <wx/timer.h>

#include "MainFrameBenchStart.h"
#include "dll/ConvertSettings.h"
#include "dll/LogSettings.h"
#include "dll/StreamListener.h"
#include "wx/app/GuiLibrary.h"
#include "wx/files/ConvertDialog.h"

namespace {

namespace fs = std::filesystem;

constexpr int kExportBenchJobs = 200;

// Starts every conversion at once under its planned name; nothing runs.
class ExportBenchLibrary : public GuiLibrary {
public:
    std::vector<tavorin::LogFileType> GetSupportedFileTypes() override
    {
        return {tavorin::LOG_FILE_TVLOG, tavorin::LOG_FILE_CSV, tavorin::LOG_FILE_MAT, tavorin::LOG_FILE_V3D};
    }
    bool ConvertFileStart(const std::wstring&, const tavorin::ConvertFileSettings& settings,
                          std::wstring& outName) override
    {
        outName = settings.writerSettings.fileSettings.logfile;
        return true;
    }
    bool ConvertFileIsActive(const std::wstring&) override { return false; }
};

TavorinStudio* g_exportFrame = nullptr;
fs::path g_exportFolder;

// A fresh window with `count` jobs of files f0000.tvlog onwards (starting
// at `first`), two of them running, stepped by hand.
ConvertDialog& ExportBenchQueue(int first, int count)
{
    std::shared_ptr<ConvertDialog>& slot = g_exportFrame->GetConvertDialog(false);
    slot.reset();
    ConvertDialog& dialog = *g_exportFrame->GetConvertDialog(true);
    dialog.SetManualTicks(true);
    dialog.SetProcessorCount(2);
    for (int index = first; index < first + count; ++index) {
        const fs::path file = g_exportFolder / ("f" + std::to_string(index) + ".tvlog");
        if (!fs::exists(file)) {
            std::ofstream(file) << "TVLOG";
        }
        dialog.CreateConvertItem(wxString(file.string()), false);
    }
    wxTheApp->ProcessPendingEvents();
    return dialog;
}

void BM_ExportAnchorRewriteCell(benchmark::State& state)
{
    ConvertDialog& dialog = ExportBenchQueue(0, kExportBenchJobs);
    auto* list = dynamic_cast<wxListCtrl*>(dialog.FindWindow("import_conv_list"));
    int percent = 0;
    for (auto _ : state) {
        list->SetItem(0, 3, wxString::Format("%d%%", percent));
        percent = (percent + 1) % 100;
    }
}
BENCHMARK(BM_ExportAnchorRewriteCell)->Unit(benchmark::kMicrosecond);

void BM_ExportTickWithoutChange(benchmark::State& state)
{
    ConvertDialog& dialog = ExportBenchQueue(0, kExportBenchJobs);
    wxTimer timer;
    wxTimerEvent tick(timer);
    for (auto _ : state) {
        dialog.OnConvertTimer(tick);
    }
    state.counters["jobs"] = static_cast<double>(dialog.GetQueuedJobs().size());
}
BENCHMARK(BM_ExportTickWithoutChange)->Unit(benchmark::kMicrosecond);

// Each tick removes the job that finished before it and starts the next.
void BM_ExportTickFinishAndStart(benchmark::State& state)
{
    constexpr int kTicks = 100;
    ConvertDialog& dialog = ExportBenchQueue(0, kExportBenchJobs + kTicks);
    wxTimer timer;
    wxTimerEvent tick(timer);
    int finished = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const wxString source = (g_exportFolder / ("f" + std::to_string(finished++) + ".tvlog")).string();
        dialog.OnProgressUpdate(source, 0, tavorin::PROGRESS_CONVERT, 100, "Finished.");
        wxTheApp->ProcessPendingEvents();
        state.ResumeTiming();
        dialog.OnConvertTimer(tick);
    }
    state.counters["jobs"] = static_cast<double>(dialog.GetQueuedJobs().size());
}
BENCHMARK(BM_ExportTickFinishAndStart)->Unit(benchmark::kMicrosecond)->Iterations(100);

void BM_ExportUpdateButtons(benchmark::State& state)
{
    ConvertDialog& dialog = ExportBenchQueue(0, static_cast<int>(state.range(0)));
    // The queued files come first among the sources: each is compared with
    // the jobs until found, then the first one not queued with all of them.
    for (int index = 0; index < kExportBenchJobs; ++index) {
        dialog.LoadFile(wxString((g_exportFolder / ("f" + std::to_string(index) + ".tvlog")).string()));
    }
    dialog.Hide();
    for (auto _ : state) {
        dialog.UpdateConvertGUIItems();
        state.PauseTiming();
        wxTheApp->ProcessPendingEvents();
        state.ResumeTiming();
    }
    state.counters["sources"] = static_cast<double>(dialog.GetSourceFiles().size());
    state.counters["jobs"] = static_cast<double>(dialog.GetQueuedJobs().size());
}
BENCHMARK(BM_ExportUpdateButtons)->Arg(kExportBenchJobs)->Arg(50)->Unit(benchmark::kMicrosecond);

// Run by hand without a display, the toolkit could not start and nothing
// would be measured: the program runs itself again on a virtual display.
// Returns only when that could not be done.
int RunOnVirtualDisplay(int argc, char** argv)
{
    const std::string self = fs::read_symlink("/proc/self/exe").string();
    std::vector<char*> args = {const_cast<char*>("xvfb-run"), const_cast<char*>("-a"),
                               const_cast<char*>(self.c_str())};
    for (int index = 1; index < argc; ++index) {
        args.push_back(argv[index]);
    }
    args.push_back(nullptr);
    ::setenv("TAVORIN_BENCH_ON_XVFB", "1", 1);
    ::execvp(args[0], args.data());
    std::perror("xvfb-run");
    return 1;
}

}  // namespace

int main(int argc, char** argv)
{
    const char* display = std::getenv("DISPLAY");
    if ((display == nullptr || *display == '\0') && std::getenv("TAVORIN_BENCH_ON_XVFB") == nullptr) {
        return RunOnVirtualDisplay(argc, argv);
    }
    g_exportFolder = fs::temp_directory_path() / ("tavorin-export-bench-" + std::to_string(::getpid()));
    fs::create_directories(g_exportFolder);
    const int result = tavorin::bench::RunOnMainFrame(
        argc, argv, [](TavorinStudioConfig& settings) { settings.createDialogsOnUse = true; },
        [](TavorinStudio& frame) {
            g_exportFrame = &frame;
            wxSetAssertHandler(nullptr);
            SetGuiLibrary(std::make_shared<ExportBenchLibrary>());
        },
        [] {
            g_exportFrame->GetConvertDialog(false).reset();
            SetGuiLibrary(nullptr);
        });
    std::error_code ignored;
    fs::remove_all(g_exportFolder, ignored);
    return result;
}
