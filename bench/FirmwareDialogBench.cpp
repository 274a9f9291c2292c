// The firmware dialog's device tree (run under xvfb-run): one rebuild of the
// tree over the records of 3 ports x 40 devices, and the Refresh button,
// which drops the records and makes them anew from the main window's nodes;
// beside them, the same tree built by hand.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include <wx/app.h>
#include <wx/frame.h>
#include <wx/treectrl.h>
#include <wx/timer.h>

#include "MainFrameBenchStart.h"
#include "data/DeviceInfo.h"
#include "wx/app/CommandLine.h"
#include "wx/app/GuiLibrary.h"
#include "wx/transfers/FirmwareDialog.h"

namespace {

// Ports of the records and of the anchor tree alike; adding one here changes both, and the main
// window's nodes too.
const wxString kFirmwareBenchPorts[] = {"/dev/ttyUSB0", "/dev/ttyUSB1", "/dev/ttyUSB2"};
constexpr unsigned kFirmwareBenchDevices = 40;

// Builds a device from its address alone, so the same address gives the same record each time. The
// library and the main window's cache both use it and therefore agree about every node.
tavorin::DeviceInfo FirmwareBenchNode(unsigned address)
{
    const auto radio = tavorin::ServiceHardwareTypeID(11);
    tavorin::ServiceResponseGetSerialNr serial;
    serial.serialNr = tavorin::DeviceInfo::ToSerialNr(radio, address);
    return tavorin::DeviceInfo(address, tavorin::DEVICE_CONNECTION_ROUTED,
                               tavorin::ServiceResponseGetVersion(radio, tavorin::ServiceRevisionTypeID(1)), serial);
}

// Knows every node; validations go nowhere.
class FirmwareBenchLibrary : public GuiLibrary {
public:
    // The port can be ignored because FirmwareBenchAddress gives no address to two ports.
    tavorin::DeviceInfo GetDeviceInfo(const std::wstring&, unsigned node) override { return FirmwareBenchNode(node); }
    void FirmwareValidate(const std::wstring&, unsigned, const tavorin::FirmwareSettings&) override {}
    void FirmwareReprogram(const std::wstring&, unsigned, const tavorin::FirmwareSettings&) override {}
};

// Not owned; set in the start callback before the benchmarks use it.
TavorinStudio* g_firmwareFrame = nullptr;

// Port 0 gets 1 to 40, port 1 gets 101 to 140, port 2 gets 201 to 240. This holds only up to 100
// devices a port: device 100 of port 0 would be 101, the first of port 1.
unsigned FirmwareBenchAddress(std::size_t port, unsigned device)
{
    return static_cast<unsigned>(port) * 100 + device + 1;
}

// The benchmarks share one dialog. It is shown by whichever comes first, and the events of showing
// it are handled here, before any timing.
FirmwareDialog& FirmwareBenchDialog()
{
    FirmwareDialog& dialog = *g_firmwareFrame->GetFirmwareDialog(true);
    if (!dialog.IsShown()) {
        dialog.Show();
        wxTheApp->ProcessPendingEvents();
    }
    return dialog;
}

// The records as the main window's nodes make them.
void FirmwareBenchRecords(FirmwareDialog& dialog)
{
    // The handler is called directly with an event made by hand, so no click has to pass through
    // the event loop.
    wxCommandEvent refresh(wxEVT_BUTTON);
    dialog.OnButtonRefresh(refresh);
    wxTheApp->ProcessPendingEvents();
}

void BM_FirmwareRefreshDevices(benchmark::State& state)
{
    FirmwareDialog& dialog = FirmwareBenchDialog();
    // Fills the records first, so the result does not depend on whether the button's benchmark ran
    // before or was filtered out.
    FirmwareBenchRecords(dialog);
    for (auto _ : state) {
        dialog.RefreshDevices(true);
        // What the call leaves in the event queue is handled with the clock stopped: the figure is
        // the call itself, and no iteration inherits the events of the one before.
        state.PauseTiming();
        wxTheApp->ProcessPendingEvents();
        state.ResumeTiming();
    }
    state.counters["records"] = static_cast<double>(dialog.GetDevices().size());
}
BENCHMARK(BM_FirmwareRefreshDevices)->Unit(benchmark::kMillisecond)->Iterations(50);

// Needs no records beforehand, since the handler under test makes them itself on each press.
void BM_FirmwareRefreshButton(benchmark::State& state)
{
    FirmwareDialog& dialog = FirmwareBenchDialog();
    wxCommandEvent refresh(wxEVT_BUTTON);
    for (auto _ : state) {
        dialog.OnButtonRefresh(refresh);
        state.PauseTiming();
        wxTheApp->ProcessPendingEvents();
        state.ResumeTiming();
    }
    state.counters["records"] = static_cast<double>(dialog.GetDevices().size());
}
BENCHMARK(BM_FirmwareRefreshButton)->Unit(benchmark::kMillisecond)->Iterations(10);

// The anchor: a tree of the same ports and devices built by hand in one
// pass, each port's children sorted once, all expanded.
void BM_FirmwareAnchorTree(benchmark::State& state)
{
    auto* window = new wxFrame(nullptr, wxID_ANY, "anchor");
    auto* tree = new wxTreeCtrl(window, wxID_ANY, wxDefaultPosition, wxSize(300, 400),
                                wxTR_HIDE_ROOT | wxTR_HAS_BUTTONS);
    window->Show();
    for (auto _ : state) {
        // Holds back repainting while the tree is torn down and rebuilt; Thaw comes before the
        // clock stops, so its cost counts.
        tree->Freeze();
        tree->DeleteAllItems();
        const wxTreeItemId root = tree->AddRoot("Root");
        for (std::size_t port = 0; port < std::size(kFirmwareBenchPorts); ++port) {
            const wxTreeItemId portItem = tree->AppendItem(root, kFirmwareBenchPorts[port]);
            tree->SetItemBold(portItem);
            // The test sees 40 and the body 39, down to 0, which ends an unsigned count without
            // wrapping. Devices go in from the highest address to the lowest, so the sort below
            // has work to do. It compares labels as text: Node 10 comes before Node 2.
            for (unsigned device = kFirmwareBenchDevices; device-- > 0;) {
                tree->AppendItem(portItem, wxString::Format("Node %u", FirmwareBenchAddress(port, device)));
            }
            tree->SortChildren(portItem);
        }
        tree->SortChildren(root);
        tree->ExpandAll();
        tree->Thaw();
        state.PauseTiming();
        wxTheApp->ProcessPendingEvents();
        state.ResumeTiming();
    }
    // 3 * 40 = 120, to be held against the records counters of the two dialog benchmarks when
    // comparing times.
    state.counters["records"] = static_cast<double>(std::size(kFirmwareBenchPorts) * kFirmwareBenchDevices);
    window->Destroy();
    // Destroy only schedules a top-level window for deletion; the idle pass carries it out, so the
    // frame does not linger into the next benchmark.
    wxTheApp->ProcessIdle();
}
BENCHMARK(BM_FirmwareAnchorTree)->Unit(benchmark::kMillisecond)->Iterations(50);

}  // namespace

int main(int argc, char** argv)
{
    return tavorin::bench::RunOnMainFrame(
        argc, argv, {},
        [](TavorinStudio& frame) {
            g_firmwareFrame = &frame;
            // A toolkit assertion would open a box that stops the run.
            wxSetAssertHandler(nullptr);
            SetGuiLibrary(std::make_shared<FirmwareBenchLibrary>());
            frame.SetOptions(studio::ReadCommandLine({L"-m", L"0"}, 0).options);
            // GetTimer gives a const pointer, hence the cast. Stopped, the main window's timer
            // cannot put its own work between the measured calls.
            const_cast<wxTimer*>(frame.GetTimer())->Stop();
            for (std::size_t port = 0; port < std::size(kFirmwareBenchPorts); ++port) {
                frame.GetConfig().portStates[kFirmwareBenchPorts[port]] = PORT_OPEN;
                for (unsigned device = 0; device < kFirmwareBenchDevices; ++device) {
                    const unsigned address = FirmwareBenchAddress(port, device);
                    // Each node is cached with the record that the library would also return for
                    // it, then made known to the window, from whose nodes the Refresh button makes
                    // its records.
                    frame.CacheDeviceInfo(kFirmwareBenchPorts[port], FirmwareBenchNode(address));
                    frame.AddKnownNode(kFirmwareBenchPorts[port], address);
                }
            }
            // Handles what adding the 120 nodes has queued, so that it does not land in the first
            // benchmark.
            wxTheApp->ProcessPendingEvents();
        },
        [] {
            // The dialog may not exist, for instance when a filter ran only the anchor, so the
            // pointer is tested. It is hidden before the library is taken away.
            if (auto& dialog = g_firmwareFrame->GetFirmwareDialog(false)) {
                dialog->Hide();
            }
            SetGuiLibrary(nullptr);
        });
}
