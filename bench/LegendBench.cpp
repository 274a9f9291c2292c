// The node legend's per-second work: the link and flash cells of every node
// and the loss cells, with the rows sorted by battery; the row search it
// rests on; and a node's display name from cached identities.
// Needs a display (xvfb-run); without one it reports nothing.
#include <benchmark/benchmark.h>

#include <memory>

#include <wx/app.h>

#include "MainFrameBenchStart.h"
#include "data/DeviceInfo.h"
#include "wx/controls/LegendListCtrl.h"
#include "wx/frame/TavorinStudio.h"
#include "wx/settings/TavorinStudioConfig.h"

namespace {

const wxString kPort = "/dev/ttyUSB7";
TavorinStudio* mainFrame = nullptr;

tavorin::DeviceInfo RadioNode(unsigned address)
{
    tavorin::ServiceResponseGetVersion version(tavorin::ServiceHardwareTypeID(11), tavorin::ServiceRevisionTypeID(1));
    tavorin::ServiceResponseGetSerialNr serial;
    serial.serialNr = tavorin::DeviceInfo::ToSerialNr(tavorin::ServiceHardwareTypeID(11), address);
    return tavorin::DeviceInfo(address, tavorin::DEVICE_CONNECTION_ROUTED, version, serial);
}

// A legend of `nodes` radio nodes with battery levels, sorted by battery.
LegendListCtrl* FillLegend(unsigned nodes)
{
    LegendListCtrl* legend = mainFrame->GetLegend();
    legend->DeleteAllItems();
    for (unsigned node = 1; node <= nodes; ++node) {
        mainFrame->CacheDeviceInfo(kPort, RadioNode(node));
        legend->AddNode(node, false);
        legend->SetBat(node, (node * 37) % 100, node % 7 == 0);
    }
    // Sorted by battery, as a header click would leave it.
    TavorinStudioConfig& settings = mainFrame->GetConfig();
    settings.legendSortCol = LegendListCtrl::COL_NODE_ID;
    wxListEvent click(wxEVT_LIST_COL_CLICK, legend->GetId());
    click.m_col = legend->GetColPos(LegendListCtrl::COL_BATTERY);
    legend->OnLegendColumnClicked(click);
    return legend;
}

// One second's reports: link and flash for every node, then loss.
void BM_LegendSecondBatch(benchmark::State& state)
{
    const auto nodes = static_cast<unsigned>(state.range(0));
    LegendListCtrl* legend = FillLegend(nodes);
    unsigned second = 0;
    for (auto _ : state) {
        ++second;
        for (unsigned node = 1; node <= nodes; ++node) {
            legend->SetConnection(node, true, -40.0 - (node + second) % 40, false);
            legend->SetFlash(node, (node + second) % 5 == 0);
        }
        for (unsigned node = 1; node <= nodes; ++node) {
            legend->SetLoss(node, ((node + second) % 10) * 0.25);
        }
    }
    state.SetItemsProcessed(state.iterations() * nodes);
    legend->DeleteAllItems();
}

// The row of the node found last by the scan.
void BM_LegendGetItemIndex(benchmark::State& state)
{
    const auto nodes = static_cast<unsigned>(state.range(0));
    LegendListCtrl* legend = FillLegend(nodes);
    const auto* lastInfo = reinterpret_cast<const LegendInfo*>(legend->GetItemData(legend->GetItemCount() - 1));
    const auto last = static_cast<unsigned>(lastInfo->values[LegendListCtrl::COL_NODE_ID]);
    for (auto _ : state) {
        benchmark::DoNotOptimize(legend->GetItemIndex(last));
    }
    legend->DeleteAllItems();
}

void BM_NodeToStr(benchmark::State& state)
{
    const int format = static_cast<int>(state.range(0));
    for (unsigned node = 1; node <= 100; ++node) {
        mainFrame->CacheDeviceInfo(kPort, RadioNode(node));
    }
    unsigned node = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(mainFrame->NodeToStr(node % 100 + 1, kPort, format));
        ++node;
    }
}

}  // namespace

int main(int argc, char** argv)
{
    return tavorin::bench::RunOnMainFrame(argc, argv, {}, [](TavorinStudio& frame) {
        mainFrame = &frame;
        mainFrame->SetUserMode(2);
        mainFrame->SelectConnection({kPort, "", 0, 1}, true);
        benchmark::RegisterBenchmark("LegendSecondBatch", BM_LegendSecondBatch)
            ->Arg(40)
            ->Arg(100)
            ->Arg(400)
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark("LegendGetItemIndex", BM_LegendGetItemIndex)->Arg(40)->Arg(100)->Arg(400);
        benchmark::RegisterBenchmark("NodeToStr", BM_NodeToStr)->Arg(0)->Arg(1);
    });
}
