// The list widgets' hot paths: one log line into a long log pane, a sort of
// a checkable node list with its row states, one paint of a full pieces bar.
// Needs a display (xvfb-run); without one it reports nothing.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

#include <wx/app.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/init.h>
#include <wx/xrc/xmlres.h>

#include "MainFrameBenchStart.h"
#include "wx/controls/CheckedListCtrl.h"
#include "wx/controls/PiecesBar.h"
#include "wx/controls/StatusListCtrl.h"
#include "wx/frame/TavorinStudio.h"
#include "wx/settings/TavorinStudioConfig.h"

namespace {

TavorinStudio* mainFrame = nullptr;
wxFrame* testFrame = nullptr;

// One line added to a pane that already holds 10^5 rows.
void BM_AddMessageInto100kRows(benchmark::State& state)
{
    StatusListCtrl* pane = mainFrame->GetStatusList();
    pane->DeleteAllItems();
    for (int row = 0; row < 100000; ++row) {
        pane->AddMessage(LOGLEVEL_INFO, "10:00:01", "Node 12: configuration received");
    }
    for (auto _ : state) {
        pane->AddMessage(LOGLEVEL_OK, "10:00:02", "Node 12: configuration stored");
    }
    state.SetItemsProcessed(state.iterations());
    pane->DeleteAllItems();
}

// 500 node rows, every third checked and every fifth disabled, one selected.
void BM_CheckedListSort500(benchmark::State& state)
{
    auto* list = new wxCheckedListCtrl(testFrame, wxID_ANY);
    list->InsertCheckColumn(0, "");
    list->InsertColumn(1, "Node");
    for (long row = 0; row < 500; ++row) {
        list->InsertItem(row, "");
        list->SetItem(row, 1, wxString::Format("Node %ld", row));
        list->SetNodeData(row, static_cast<unsigned>(row), static_cast<unsigned>((row * 7919) % 500), row % 50 == 0);
        list->Check(row, row % 3 == 0);
        list->Enable(row, row % 5 != 0);
    }
    list->SetItemState(250, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    bool ascending = true;
    for (auto _ : state) {
        list->SortItems(NodeIDCompareFunction, ascending ? 1 : 0);
        ascending = !ascending;
    }
    state.SetItemsProcessed(state.iterations() * 500);
    list->Destroy();
}

// One paint of 40 rows with text and quality dots.
void BM_PiecesBarRender40Rows(benchmark::State& state)
{
    auto* bar = new wxPiecesBar(testFrame, wxID_ANY);
    for (unsigned row = 0; row < 40; ++row) {
        bar->AddID(row, row + 1);
        bar->SetQuality(row, wxColour(34, 139, 34));
        bar->SetBarText(row, "87.25%");
        for (int piece = 1; piece <= 100; ++piece) {
            bar->Fill(row, piece, static_cast<wxPiecesState>(piece % 4), piece);
        }
    }
    bar->SetSize(0, 0, 800, 40 * 20 + 3);
    wxBitmap bitmap(800, 40 * 20 + 3);
    wxMemoryDC dc(bitmap);
    for (auto _ : state) {
        bar->render(dc);
    }
    dc.SelectObject(wxNullBitmap);
    bar->Destroy();
}

}  // namespace

int main(int argc, char** argv)
{
    return tavorin::bench::RunOnMainFrame(
        argc, argv, {},
        [](TavorinStudio& frame) {
            mainFrame = &frame;
            testFrame = new wxFrame(nullptr, wxID_ANY, "bench");
            benchmark::RegisterBenchmark("AddMessageInto100kRows", BM_AddMessageInto100kRows);
            benchmark::RegisterBenchmark("CheckedListSort500", BM_CheckedListSort500);
            benchmark::RegisterBenchmark("PiecesBarRender40Rows", BM_PiecesBarRender40Rows);
        },
        [] { testFrame->Destroy(); });
}
