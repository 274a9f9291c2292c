// The firmware dialog's device tree (run under xvfb-run): one rebuild of the
// tree over the records of 3 ports x 40 devices, and the Refresh button,
// which drops the records and makes them anew from the main window's nodes.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include <wx/app.h>
#include <wx/timer.h>

#include "MainFrameBenchStart.h"
#include "data/DeviceInfo.h"
#include "wx/app/CommandLine.h"
#include "wx/app/GuiLibrary.h"
#include "wx/transfers/FirmwareDialog.h"

namespace {

const wxString kFirmwareBenchPorts[] = {"/dev/ttyUSB0", "/dev/ttyUSB1", "/dev/ttyUSB2"};
constexpr unsigned kFirmwareBenchDevices = 40;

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
    tavorin::DeviceInfo GetDeviceInfo(const std::wstring&, unsigned node) override { return FirmwareBenchNode(node); }
    void FirmwareValidate(const std::wstring&, unsigned, const tavorin::FirmwareSettings&) override {}
    void FirmwareReprogram(const std::wstring&, unsigned, const tavorin::FirmwareSettings&) override {}
};

TavorinStudio* g_firmwareFrame = nullptr;

unsigned FirmwareBenchAddress(std::size_t port, unsigned device)
{
    return static_cast<unsigned>(port) * 100 + device + 1;
}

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
    wxCommandEvent refresh(wxEVT_BUTTON);
    dialog.OnButtonRefresh(refresh);
    wxTheApp->ProcessPendingEvents();
}

void BM_FirmwareRefreshDevices(benchmark::State& state)
{
    FirmwareDialog& dialog = FirmwareBenchDialog();
    FirmwareBenchRecords(dialog);
    for (auto _ : state) {
        dialog.RefreshDevices(true);
        state.PauseTiming();
        wxTheApp->ProcessPendingEvents();
        state.ResumeTiming();
    }
    state.counters["records"] = static_cast<double>(dialog.GetDevices().size());
}
BENCHMARK(BM_FirmwareRefreshDevices)->Unit(benchmark::kMillisecond)->Iterations(50);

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
            const_cast<wxTimer*>(frame.GetTimer())->Stop();
            for (std::size_t port = 0; port < std::size(kFirmwareBenchPorts); ++port) {
                frame.GetConfig().portStates[kFirmwareBenchPorts[port]] = PORT_OPEN;
                for (unsigned device = 0; device < kFirmwareBenchDevices; ++device) {
                    const unsigned address = FirmwareBenchAddress(port, device);
                    frame.CacheDeviceInfo(kFirmwareBenchPorts[port], FirmwareBenchNode(address));
                    frame.AddKnownNode(kFirmwareBenchPorts[port], address);
                }
            }
            wxTheApp->ProcessPendingEvents();
        },
        [] {
            if (auto& dialog = g_firmwareFrame->GetFirmwareDialog(false)) {
                dialog->Hide();
            }
            SetGuiLibrary(nullptr);
        });
}
