// The connection dialog's refresh of the detected ports on the shown dialog
// (the list rows, the connect menu's entries and the sort), for 50, 100 and
// 200 ports. Its anchor fills a list control of the same columns with the
// same rows by hand, so the ratio shows what the refresh adds to the list's
// own cost. Needs a display (xvfb-run); without one it reports nothing.
#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <string>

#include <wx/app.h>
#include <wx/frame.h>
#include <wx/listctrl.h>

#include "MainFrameBenchStart.h"
#include "wx/app/GuiLibrary.h"
#include "wx/devices/ConnectionDialog.h"

namespace {

TavorinStudio* g_connectionFrame = nullptr;

// Lists the ports it is given; no driver, no adapters, nothing opens.
class PortListBenchLibrary : public GuiLibrary {
public:
    std::map<std::wstring, std::wstring> GetSerialPortList() override { return ports; }
    std::map<std::wstring, std::wstring> GetBluetoothPortList() override { return {}; }
    std::map<std::wstring, std::wstring> GetNetworkAdapterList() override { return {}; }
    long GetSerialDriverVersion() override { return 1; }

    std::map<std::wstring, std::wstring> ports;
};

std::shared_ptr<PortListBenchLibrary> g_portLibrary;

void DetectPorts(long count)
{
    g_portLibrary->ports.clear();
    for (long index = 0; index < count; ++index) {
        g_portLibrary->ports[L"/dev/ttyUSB" + std::to_wstring(index)] = L"Tavorin Node " + std::to_wstring(index);
    }
}

ConnectionDialog& ShownConnectionDialog()
{
    ConnectionDialog& dialog = *g_connectionFrame->GetConnectionDialog(true);
    if (!dialog.IsShown()) {
        dialog.Initialize();
        dialog.Show();
    }
    wxTheApp->ProcessPendingEvents();
    return dialog;
}

void BM_PortListRefresh(benchmark::State& state)
{
    DetectPorts(state.range(0));
    ConnectionDialog& dialog = ShownConnectionDialog();
    dialog.UpdateSerialPorts(false);
    for (auto _ : state) {
        dialog.UpdateSerialPorts(false);
        state.PauseTiming();
        wxTheApp->ProcessPendingEvents();
        state.ResumeTiming();
    }
    state.counters["rows"] = static_cast<double>(dialog.GetPortList()->GetItemCount());
}
BENCHMARK(BM_PortListRefresh)->Arg(50)->Arg(100)->Arg(200)->Unit(benchmark::kMillisecond)->Iterations(20);

// The anchor: the same rows into a list of the same columns, by hand.
void BM_PortListAnchorFill(benchmark::State& state)
{
    const long count = state.range(0);
    auto* window = new wxFrame(nullptr, wxID_ANY, "anchor");
    auto* list = new wxListCtrl(window, wxID_ANY, wxDefaultPosition, wxSize(500, 400), wxLC_REPORT);
    for (const char* title : {"Available", "Connected", "Port", "Name"}) {
        list->AppendColumn(title);
    }
    window->Show();
    for (auto _ : state) {
        list->DeleteAllItems();
        for (long index = 0; index < count; ++index) {
            const long row = list->InsertItem(index, " ");
            list->SetItem(row, 2, wxString::Format("/dev/ttyUSB%ld", index));
            list->SetItem(row, 3, wxString::Format("Tavorin Node %ld", index));
        }
        for (int column = 0; column < list->GetColumnCount(); ++column) {
            list->SetColumnWidth(column, wxLIST_AUTOSIZE);
        }
        state.PauseTiming();
        wxTheApp->ProcessPendingEvents();
        state.ResumeTiming();
    }
    state.counters["rows"] = static_cast<double>(list->GetItemCount());
    window->Destroy();
    wxTheApp->ProcessIdle();
}
BENCHMARK(BM_PortListAnchorFill)->Arg(50)->Arg(100)->Arg(200)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace

int main(int argc, char** argv)
{
    return tavorin::bench::RunOnMainFrame(
        argc, argv, {},
        [](TavorinStudio& frame) {
            g_connectionFrame = &frame;
            // A toolkit assertion would open a box that stops the run.
            wxSetAssertHandler(nullptr);
            g_portLibrary = std::make_shared<PortListBenchLibrary>();
            SetGuiLibrary(g_portLibrary);
        },
        [] {
            if (auto& dialog = g_connectionFrame->GetConnectionDialog(false)) {
                dialog->Hide();
                dialog.reset();
            }
            SetGuiLibrary(nullptr);
        });
}
