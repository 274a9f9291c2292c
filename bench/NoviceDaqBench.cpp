// The novice dialog's data-acquisition work: the sampling channels page
// filled for a node of 254 channels of three factors each, and the
// conversion factors brought in line after a received configuration of a
// node of 8 channels with factors (the steady state: nothing to change).
// Needs a display (xvfb-run); without one it reports nothing.
#include <benchmark/benchmark.h>

#include <memory>

#include <wx/app.h>

#include "SensorDialogBenchStart.h"
#include "data/DeviceInfo.h"
#include "data/ServiceResponseGetSerialNr.h"
#include "data/ServiceResponseGetVersion.h"
#include "data/TavorinConfig.h"
#include "data/config/GenericSensorConfig.h"
#include "data/config/GlobalSamplingConfig.h"
#include "data/config/SingleAxisConfig.h"
#include "data/config/TripleAxisConfig.h"
#include "data/config/VyraDAQSettings.h"
#include "wx/app/GuiLibrary.h"
#include "wx/frame/TavorinStudio.h"
#include "wx/sensors/novice/SensorSettingsDialog.h"
#include "wx/settings/TavorinStudioConfig.h"

namespace {

// Times two repeated dialog calls on configurations built by hand. Builder functions make the
// configuration, DaqBenchDialog opens a fresh dialog on the sampling channels page, and each
// benchmark does its set-up before the timed loop. Both work through mainFrame, which starts null
// and is handed to the start helper in main, so it must point to a live frame before either body
// runs. Each benchmark destroys its dialog at the end.
TavorinStudio* mainFrame = nullptr;
constexpr unsigned kDaqBenchNode = 5;

std::shared_ptr<tavorin::GlobalSamplingConfig> DaqBenchGlobal()
{
    auto global = std::make_shared<tavorin::GlobalSamplingConfig>();
    global->freq = 200;
    global->globalEnable = true;
    global->transmitEnable = true;
    return global;
}

// Three-axis sensors on sampling channels 0 to 253: three factors a row.
std::shared_ptr<tavorin::TavorinConfig> ManyChannels()
{
    auto config = std::make_shared<tavorin::TavorinConfig>();
    config->AddConfig(DaqBenchGlobal());
    auto triple = std::make_shared<tavorin::GenericSensorConfig>(tavorin::CONFIG_TRIPLE_AXIS);
    // The loop stops at channel 253, so the casts to 8 bits lose nothing. At three factors a row
    // the page gets 254 x 3 = 762 factors.
    for (unsigned channel = 0; channel < 254; ++channel) {
        auto sensor = std::make_shared<tavorin::TripleAxisConfig>(static_cast<std::uint8_t>(channel), 1, 0);
        sensor->instanceMask = 1;
        sensor->samplingChannel = static_cast<std::uint8_t>(channel);
        triple->descriptors.push_back(sensor);
    }
    config->AddConfig(triple);
    return config;
}

// Eight data-acquisition channels, each on its own sampling channel.
std::shared_ptr<tavorin::TavorinConfig> EightDaqChannels()
{
    auto config = std::make_shared<tavorin::TavorinConfig>();
    config->AddConfig(DaqBenchGlobal());
    auto single = std::make_shared<tavorin::GenericSensorConfig>(tavorin::CONFIG_SINGLE_AXIS);
    for (unsigned channel = 0; channel < 8; ++channel) {
        auto daq = std::make_shared<tavorin::SingleAxisConfig>(2, 1, 0);
        // One bit per channel: channel 0 gives 1 and channel 7 gives 128, so eight is the most
        // this 8-bit mask can tell apart.
        daq->instanceMask = static_cast<std::uint8_t>(1u << channel);
        daq->samplingChannel = static_cast<std::uint8_t>(channel + 1);
        daq->specificSensorSettings = std::make_shared<tavorin::VyraDAQSettings>();
        single->descriptors.push_back(daq);
    }
    config->AddConfig(single);
    return config;
}

// The dialog with a node's received configuration stored as the receive path leaves it.
class DaqBenchNoviceDialog : public SensorConfigNoviceDialog {
public:
    using SensorConfigNoviceDialog::SensorConfigNoviceDialog;
    // Replaces what was stored for this port and node, creating the map entries when missing. The
    // working entry gets a deep copy, so that edits to it stay out of the received one.
    void Receive(const wxString& port, unsigned node, const tavorin::TavorinConfig& config)
    {
        m_receivedConfigs[port][node] = config;
        m_workingConfigs[port][node] = config.GetDeepCopy();
    }
};

// The caller must Destroy the returned dialog. The setting is changed before construction because
// the constructor prepares its pages according to it, and it stays changed afterwards.
DaqBenchNoviceDialog* DaqBenchDialog()
{
    mainFrame->GetConfig().createDialogsOnUse = false;
    auto* dialog = new DaqBenchNoviceDialog(mainFrame);
    dialog->SelectPanel("Sampling Channels", "", true);
    return dialog;
}

void BM_SamplingChannelsPageOf254Channels(benchmark::State& state)
{
    DaqBenchNoviceDialog* dialog = DaqBenchDialog();
    const std::shared_ptr<tavorin::TavorinConfig> config = ManyChannels();
    // The result is dropped: any work done only on the first call falls outside the timing.
    config->GetChannelMap();
    for (auto _ : state) {
        benchmark::DoNotOptimize(dialog->UseChannels(*config));
    }
    // Destroy only schedules a top-level window for deletion. No event loop runs here, so
    // ProcessIdle is called to carry the deletion out.
    dialog->Destroy();
    wxTheApp->ProcessIdle();
}
BENCHMARK(BM_SamplingChannelsPageOf254Channels)->Unit(benchmark::kMillisecond);

void BM_ConversionOf8ChannelsWithFactors(benchmark::State& state)
{
    DaqBenchNoviceDialog* dialog = DaqBenchDialog();
    ConnectionInfo connection;
    connection.portName = "COM1";
    mainFrame->SelectConnection(connection, true);
    tavorin::ServiceResponseGetSerialNr serial;
    serial.serialNr = (std::uint64_t{5} << 19) + kDaqBenchNode;
    // The device must be cached before GetDeviceInfo reads it back, since the factors are filed
    // under node and serial number.
    mainFrame->CacheDeviceInfo("COM1", tavorin::DeviceInfo(kDaqBenchNode, tavorin::DEVICE_CONNECTION_ROUTED,
                                                           tavorin::ServiceResponseGetVersion(), serial));
    const tavorin::DeviceInfo info = mainFrame->GetDeviceInfo("COM1", kDaqBenchNode);
    // A reference, so the loop below writes straight into the frame's settings: 1.5 for key 0 up
    // to 8.5 for key 7.
    auto& factors = mainFrame->GetConfig().GetNodeInfo(kDaqBenchNode, info.serialNr).conversions;
    for (std::uint32_t channel = 0; channel < 8; ++channel) {
        factors[channel] = 1.5 + channel;
    }
    dialog->Receive("COM1", kDaqBenchNode, *EightDaqChannels());
    // This untimed call does the first-time work, leaving the loop with factors that already
    // match.
    dialog->UpdateVyraConversion("COM1", kDaqBenchNode);
    for (auto _ : state) {
        dialog->UpdateVyraConversion("COM1", kDaqBenchNode);
    }
    state.counters["custom channels"] = static_cast<double>(GetGuiLibrary().CustomChannelGet(info.serialNr).size());
    // The custom channels are held by the GUI library under the serial number, not by the dialog,
    // so they are removed separately, after the counter has read them.
    GetGuiLibrary().CustomChannelRemove(info.serialNr, -1);
    dialog->Destroy();
    wxTheApp->ProcessIdle();
}
BENCHMARK(BM_ConversionOf8ChannelsWithFactors)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv)
{
    return tavorin::bench::RunForSensorDialog(argc, argv, tavorin::bench::SensorDialogKind::Novice, mainFrame);
}
