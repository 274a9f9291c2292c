// The main window's hot paths: a bundle of a cached image (the toolbar and
// the lists rebuild theirs often) and log lines from several threads. Needs
// a display (xvfb-run); without one it reports nothing.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include <wx/app.h>
#include <wx/filesys.h>
#include <wx/fs_zip.h>
#include <wx/image.h>
#include <wx/init.h>
#include <wx/menu.h>
#include <wx/wfstream.h>
#include <wx/xrc/xmlres.h>
#include <wx/zipstrm.h>

#include "MainFrameBenchStart.h"
#include "AllocationCount.h"
#include "wx/frame/TavorinStudio.h"
#include "wx/settings/TavorinStudioConfig.h"
#include "wx/frame/ToolState.h"

namespace {

namespace fs = std::filesystem;

// An archive with the toolbars' images in the working directory's "resource/".
void WriteArchive(const fs::path& folder)
{
    // Makes the folder as well as "resource" below it, since main has just removed both; the file
    // stream does not create missing directories.
    fs::create_directories(folder / "resource");
    wxFFileOutputStream file((folder / "resource" / "tavorin.xrs").string());
    wxZipOutputStream zip(file);
    for (const char* name :
         {"zoom-in", "zoom-out", "system-switch-user-3", "network-disconnect-3", "network-connect-3", "media-record-6",
          "media-record-6-clock", "media-playback-stop-8", "media-playback-stop-8-clock", "media-playback-pause-8",
          "media-playback-start-8", "system-run-6", "preferences-system-4", "office-chart-line",
          "office-chart-line-hide", "office-chart-line-some", "office-chart-line-clear", "video-display-3", "tracker",
          "io-high", "io-low", "text-csv", "text-x-hex"}) {
        // Starting an entry also ends the one before it, so the loop needs no closing call.
        zip.PutNextEntry(wxString(name) + ".png");
        wxImage image(128, 128);
        image.SetRGB(wxRect(0, 0, 128, 128), 50, 100, 150);
        // Saving as PNG works only because main registers wxPNGHandler before it calls this
        // function.
        image.SaveFile(zip, wxBITMAP_TYPE_PNG);
    }
    // Writes the archive's central directory, without which no entry can be found. It has to
    // happen while the file stream still exists.
    zip.Close();
}

// Repeats one lookup with the same name, size and flag, so an iteration meets only the filled
// cache. The allocation count is read after the first fetch, which keeps the cost of filling the
// cache out of it. kAvgIterations divides the growth by the iterations: 3000 allocations over 1000
// iterations show as 3.
void BM_CachedBitmapBundle(benchmark::State& state)
{
    TavorinStudio::GetBitmapBundle("zoom-in", wxSize(24, 24), false);  // fills the cache
    const std::uint64_t before = tavorin::bench::Allocations();
    for (auto _ : state) {
        wxBitmapBundle bundle = TavorinStudio::GetBitmapBundle("zoom-in", wxSize(24, 24), false);
        benchmark::DoNotOptimize(bundle);
    }
    state.counters["allocations"] = benchmark::Counter(
        static_cast<double>(tavorin::bench::Allocations() - before), benchmark::Counter::kAvgIterations);
}

// Borrowed from RunOnMainFrame, which owns the settings; set before the window is made and valid
// until the benchmarks are over.
TavorinStudioConfig* settings = nullptr;
TavorinStudio* frame = nullptr;

// Handles pending events until none is left, because handling one may queue another, and only then
// calls the log handler directly. Belongs on the GUI thread.
void DrainLog()
{
    while (wxTheApp->HasPendingEvents()) {
        wxTheApp->ProcessPendingEvents();
    }
    frame->HandleLogMessage(LOGLEVEL_INFO, "", "", true);
}

// The calling thread's cost of one line (four threads at once).
void BM_AddLogCallingThread(benchmark::State& state)
{
    // Nothing handles the log while this loop runs. The fixed count set in main bounds what piles
    // up: 4 threads x 25000 iterations are 100000 lines.
    for (auto _ : state) {
        frame->AddLog(LOGLEVEL_INFO, "Node 12: configuration received");
    }
}

// The GUI thread's cost of one row, lines queued beforehand.
void BM_AddLogGuiThreadPerRow(benchmark::State& state)
{
    constexpr int kRows = 1000;
    for (auto _ : state) {
        state.PauseTiming();
        // Lines left by an earlier iteration or by the four-thread benchmark would otherwise be
        // handled inside the timed part and charged to these 1000 rows.
        DrainLog();
        for (int row = 0; row < kRows; ++row) {
            frame->AddLog(LOGLEVEL_INFO, "Node 12: configuration received");
        }
        state.ResumeTiming();
        while (wxTheApp->HasPendingEvents()) {
            wxTheApp->ProcessPendingEvents();
        }
    }
    // Turns the time per iteration into a rate of rows: 20 iterations make 20000 items, and a rate
    // of 50000 items a second means 20 microseconds a row.
    state.SetItemsProcessed(state.iterations() * kRows);
}

// Counts the requests that name the resource archive and leaves them to
// the handlers after it.
class ArchiveRequestCounter : public wxFileSystemHandler {
public:
    bool CanOpen(const wxString& location) override
    {
        // Matches part of the location, so a request for an entry inside the archive counts as
        // well as one for the archive itself. The count rises when the handler is asked, whether
        // or not anything is opened later.
        if (location.Contains("tavorin.xrs")) {
            ++requests;
        }
        return false;
    }
    wxFSFile* OpenFile(wxFileSystem&, const wxString&) override { return nullptr; }

    std::uint64_t requests = 0;
};

// The toolkit's file system owns the handler once it is added; this pointer only reads its count.
ArchiveRequestCounter* archiveRequests = nullptr;

// The refresh of the state-dependent tools, 50 connections in the connect
// menu, every image already fetched once. Argument 0: nothing changes
// between calls; 1: the selected port opens and closes on every call.
void BM_UpdateToggleButtons(benchmark::State& state)
{
    settings->toolbarBitmapSize = 32;
    settings->toolbarShowIOButtons = true;
    frame->InitToolbar();
    // The benchmark library may call this function several times, for both arguments and while it
    // settles the iteration count. The size of the menu tells whether the 50 ports are already
    // there.
    if (frame->GetConnectDropDownMenu()->GetMenuItemCount() < 53) {
        for (int port = 0; port < 50; ++port) {
            frame->AddConnection({wxString::Format("/dev/ttyUSB%d", port), "", 4, 1}, port == 0);
            // Even ports are open and odd ones are not, 25 of each.
            settings->portStates[wxString::Format("/dev/ttyUSB%d", port)] = port % 2 == 0 ? PORT_OPEN : PORT_NOT_CONNECTED;
        }
    }
    const bool changing = state.range(0) == 1;
    // Visits both states of the port before the baselines are read, so that images needed by only
    // one of them are not first fetched in the timed loop. It ends on PORT_OPEN, which `open`
    // below has to match.
    for (const PortState portState : {PORT_NOT_CONNECTED, PORT_OPEN}) {
        settings->portStates["/dev/ttyUSB0"] = portState;
        frame->UpdateToggleButtons();
    }
    const std::uint64_t requestsBefore = archiveRequests->requests;
    const std::uint64_t allocationsBefore = tavorin::bench::Allocations();
    bool open = true;
    for (auto _ : state) {
        if (changing) {
            // Flips before the refresh, so the first iteration closes the port and the second
            // opens it again; no iteration repeats the state before it.
            open = !open;
            settings->portStates["/dev/ttyUSB0"] = open ? PORT_OPEN : PORT_NOT_CONNECTED;
        }
        frame->UpdateToggleButtons();
    }
    // A total and not an average, unlike the allocations: a single request in 1000 iterations
    // shows as 1, not as 0.001.
    state.counters["archiveRequests"] = static_cast<double>(archiveRequests->requests - requestsBefore);
    state.counters["allocations"] = benchmark::Counter(
        static_cast<double>(tavorin::bench::Allocations() - allocationsBefore), benchmark::Counter::kAvgIterations);
}

}  // namespace

int main(int argc, char** argv)
{
    const fs::path folder = fs::temp_directory_path() / "tavorin-main-frame-bench";
    const fs::path previous = fs::current_path();
    const int result = tavorin::bench::RunOnMainFrame(
        argc, argv,
        [&](TavorinStudioConfig& made) {
            archiveRequests = new ArchiveRequestCounter;
            wxFileSystem::AddHandler(archiveRequests);
            wxFileSystem::AddHandler(new wxZipFSHandler);
            wxImage::AddHandler(new wxPNGHandler);
            fs::remove_all(folder);
            WriteArchive(folder);
            // The window is constructed after this callback, so relative "resource/" paths already
            // lead to the new archive.
            fs::current_path(folder);
            settings = &made;
        },
        [](TavorinStudio& made) {
            frame = &made;
            // Registered here at run time, once `frame` is set.
            benchmark::RegisterBenchmark("CachedBitmapBundle", BM_CachedBitmapBundle);
            benchmark::RegisterBenchmark("AddLogCallingThread", BM_AddLogCallingThread)
                ->Threads(4)
                ->Iterations(25000);
            benchmark::RegisterBenchmark("AddLogGuiThreadPerRow", BM_AddLogGuiThreadPerRow)->Iterations(20);
            benchmark::RegisterBenchmark("UpdateToggleButtons", BM_UpdateToggleButtons)->Arg(0)->Arg(1);
        },
        [] { DrainLog(); });
    // Leaves the folder before deleting it. Without a display the folder was never made, and
    // remove_all accepts that.
    fs::current_path(previous);
    fs::remove_all(folder);
    return result;
}
