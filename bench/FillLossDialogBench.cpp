// The fill-loss window (run under xvfb-run): a status line added to a shown
// list of up to 10,000 rows, each add refitting the columns over every row,
// beside the bare insertion of a row into the same list; and a type-2
// report of a running fill, 20 nodes × 100 pieces, each repainting one
// piece, beside the pieces bar filling and repainting that piece itself.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <unistd.h>

#include <wx/listctrl.h>
#include <wx/timer.h>

#include "MainFrameBenchStart.h"
#include "dll/StreamListener.h"
#include "wx/app/GuiLibrary.h"
#include "wx/controls/PiecesBar.h"
#include "wx/files/FillLossDialog.h"

namespace {

namespace fs = std::filesystem;

constexpr unsigned kFillBenchNodes = 20;
constexpr int kFillBenchPieces = 100;
const wxString kFillBenchPort = "/dev/ttyUSB0";

// Every fill starts and none ends on its own.
class FillBenchLibrary : public GuiLibrary {
public:
    void FillLossUpdateSettings(std::uint32_t, bool, std::uint32_t, std::uint32_t, bool) override {}
    bool FillLossStart(const std::wstring&, const std::wstring&) override { return true; }
    void FillLossStop(const std::wstring&) override {}
    bool FillLossIsActive(const std::wstring&) override { return false; }
};

TavorinStudio* g_fillFrame = nullptr;
fs::path g_fillFolder;

// A fresh, shown window.
FillLossDialog& FreshFillWindow()
{
    g_fillFrame->GetFillLossDialog(false).reset();
    FillLossDialog& dialog = *g_fillFrame->GetFillLossDialog(true);
    dialog.SetManualTicks(true);
    dialog.Show();
    wxTheApp->ProcessPendingEvents();
    return dialog;
}

wxListCtrl& StatusList(FillLossDialog& dialog)
{
    return *dynamic_cast<wxListCtrl*>(dialog.FindWindow("fill_loss_status_list"));
}

// The list holding `rows` rows, put in directly: the window's own add would
// take the square of the count to get there.
void FillRows(wxListCtrl& list, long rows)
{
    for (long row = list.GetItemCount(); row < rows; ++row) {
        list.SetItem(list.InsertItem(row, "10:00:00"), 1, wxString::Format("Detected Node %ld.", row % 100));
    }
}

void BM_FillStatusAnchorInsertRow(benchmark::State& state)
{
    FillLossDialog& dialog = FreshFillWindow();
    wxListCtrl& list = StatusList(dialog);
    FillRows(list, state.range(0) - 1);
    for (auto _ : state) {
        const long row = list.InsertItem(list.GetItemCount(), "10:00:00");
        list.SetItem(row, 1, "Detected Node 5.");
        state.PauseTiming();
        list.DeleteItem(row);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_FillStatusAnchorInsertRow)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

// The cost of the row that makes the count the argument.
void BM_FillStatusAddRow(benchmark::State& state)
{
    FillLossDialog& dialog = FreshFillWindow();
    wxListCtrl& list = StatusList(dialog);
    FillRows(list, state.range(0) - 1);
    for (auto _ : state) {
        dialog.AddStatusListMessage("Detected Node 5.");
        state.PauseTiming();
        list.DeleteItem(list.GetItemCount() - 1);
        state.ResumeTiming();
    }
    state.counters["rows"] = static_cast<double>(state.range(0));
}
BENCHMARK(BM_FillStatusAddRow)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

// A running fill of one log whose 20 nodes each have a row of pieces.
FillLossDialog& RunningFill(wxString& source)
{
    FillLossDialog& dialog = FreshFillWindow();
    const fs::path log = g_fillFolder / "walk.tvlog";
    std::ofstream(log) << "TVLOG";
    source = log.string();
    g_fillFrame->GetConfig().portStates[kFillBenchPort] = PORT_OPEN;
    g_fillFrame->StatusUpdate(kFillBenchPort, true, wxString());
    wxTheApp->ProcessPendingEvents();
    dialog.SetSources(wxArrayString(1, &source));
    wxCommandEvent press;
    dialog.OnButtonFillLossStart(press);
    wxTimer timer;
    wxTimerEvent tick(timer);
    dialog.OnFillLossTimer(tick);
    for (unsigned node = 1; node <= kFillBenchNodes; ++node) {
        dialog.OnProgressUpdate(source, node, tavorin::PROGRESS_FILL_LOSS_ANALYSIS, 0, "Remote file");
    }
    dialog.OnFillLossTimer(tick);
    wxTheApp->ProcessPendingEvents();
    dialog.Update();
    return dialog;
}

// Runs `report` once per iteration on a running fill, for each piece of
// each node in turn (node first), each followed by the bar's repaint.
template <class Report>
void EveryPieceInTurn(benchmark::State& state, Report report)
{
    wxString source;
    FillLossDialog& dialog = RunningFill(source);
    wxPiecesBar& bar = *dialog.GetPiecesBar();
    int count = 0;
    for (auto _ : state) {
        const unsigned node = 1 + static_cast<unsigned>(count % kFillBenchNodes);
        const int piece = 1 + (count / kFillBenchNodes) % kFillBenchPieces;
        report(dialog, source, node, piece, count % 2 == 0);
        bar.Update();
        ++count;
    }
    state.counters["rows"] = static_cast<double>(bar.GetRows().size());
}

void BM_FillPiecesAnchorFill(benchmark::State& state)
{
    EveryPieceInTurn(state, [](FillLossDialog& dialog, const wxString&, unsigned node, int piece, bool even) {
        dialog.GetPiecesBar()->Fill(node, piece, wxPIECES_BLUE, even ? 38 : 37);
    });
}
BENCHMARK(BM_FillPiecesAnchorFill)->Unit(benchmark::kMicrosecond);

void BM_FillProgressReport(benchmark::State& state)
{
    EveryPieceInTurn(state, [](FillLossDialog& dialog, const wxString& source, unsigned node, int piece, bool even) {
        dialog.OnProgressUpdate(source, node, tavorin::PROGRESS_FILL_LOSS_REQUEST, piece, even ? "51" : "50");
    });
}
BENCHMARK(BM_FillProgressReport)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv)
{
    g_fillFolder = fs::temp_directory_path() / ("tavorin-fill-bench-" + std::to_string(::getpid()));
    fs::create_directories(g_fillFolder);
    const int result = tavorin::bench::RunOnMainFrame(
        argc, argv, [](TavorinStudioConfig& settings) { settings.createDialogsOnUse = true; },
        [](TavorinStudio& frame) {
            g_fillFrame = &frame;
            wxSetAssertHandler(nullptr);
            SetGuiLibrary(std::make_shared<FillBenchLibrary>());
        },
        [] {
            g_fillFrame->GetFillLossDialog(false).reset();
            SetGuiLibrary(nullptr);
        });
    std::error_code ignored;
    fs::remove_all(g_fillFolder, ignored);
    return result;
}
