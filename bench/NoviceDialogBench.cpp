// The construction of the novice sensor settings dialog, with the nine
// pages it prepares when dialogs are not created on use, and with none; and
// the rebuild of its sensor tree, which follows every received
// configuration of the shown node.
// Needs a display (xvfb-run); without one it reports nothing.
#include <benchmark/benchmark.h>

#include <wx/app.h>
#include <wx/checkbox.h>
#include <wx/textentry.h>

#include <functional>
#include <string>

#include "SensorDialogBenchStart.h"
#include "data/TavorinConfig.h"
#include "data/config/ADC2Config.h"
#include "data/config/ADCConfig.h"
#include "data/config/AccelConfig.h"
#include "data/config/CompassConfig.h"
#include "data/config/CorrelationConfig.h"
#include "data/config/DetectionConfig.h"
#include "data/config/GenericSensorConfig.h"
#include "data/config/GlobalSamplingConfig.h"
#include "data/config/GyroConfig.h"
#include "data/config/IMAConfig.h"
#include "data/config/LoggingConfig.h"
#include "data/config/OtherAxisConfig.h"
#include "data/config/RTCConfig.h"
#include "data/config/RadioConfig.h"
#include "data/config/RaskBoardConfig.h"
#include "data/config/SamplingConfig.h"
#include "data/config/SingleAxisConfig.h"
#include "data/config/StatusConfig.h"
#include "data/config/TripleAxisConfig.h"
#include "wx/frame/TavorinStudio.h"
#include "wx/sensors/novice/SensorSettingsDialog.h"
#include "wx/settings/TavorinStudioConfig.h"

namespace {

TavorinStudio* mainFrame = nullptr;

// Argument: 1 = pages created on use (none at construction).
void BM_NoviceDialogConstruction(benchmark::State& state)
{
    mainFrame->GetConfig().createDialogsOnUse = state.range(0) != 0;
    for (auto _ : state) {
        auto* dialog = new SensorConfigNoviceDialog(mainFrame);
        benchmark::DoNotOptimize(dialog);
        state.PauseTiming();
        dialog->Destroy();
        wxTheApp->ProcessIdle();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_NoviceDialogConstruction)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Every fixed record, 8 boards, 8 DAQ channels with the power-management
// descriptor and 5 triple-axis descriptors.
tavorin::TavorinConfig LargeNode()
{
    using namespace tavorin;
    TavorinConfig config;
    for (const std::shared_ptr<AbstractConfig>& record : std::initializer_list<std::shared_ptr<AbstractConfig>>{
             std::make_shared<RadioConfig>(), std::make_shared<GlobalSamplingConfig>(), std::make_shared<AccelConfig>(),
             std::make_shared<CompassConfig>(), std::make_shared<StatusConfig>(), std::make_shared<HeartBeatConfig>(),
             std::make_shared<TemperatureConfig>(), std::make_shared<CorrelationConfig>(),
             std::make_shared<LoggingConfig>(), std::make_shared<IMAConfig>(), std::make_shared<RTCConfig>(),
             std::make_shared<GyroConfig>(), std::make_shared<ADCConfig>(), std::make_shared<DetectionConfig>(),
             std::make_shared<ADC2Config>(), std::make_shared<AccelConfigExt>()}) {
        config.AddConfig(record);
    }
    auto boards = std::make_shared<RaskBoardConfig>();
    boards->nonDiffBoard.resize(8);
    for (std::size_t index = 0; index < boards->nonDiffBoard.size(); ++index) {
        boards->nonDiffBoard[index].stackPosition = static_cast<std::uint8_t>(index + 1);
    }
    config.AddConfig(boards);
    auto single = std::make_shared<GenericSensorConfig>(CONFIG_SINGLE_AXIS);
    for (unsigned instance = 0; instance < 8; ++instance) {
        auto channel = std::make_shared<SingleAxisConfig>(2, 1, 0);
        channel->instanceMask = static_cast<std::uint8_t>(1u << instance);
        single->descriptors.push_back(channel);
    }
    config.AddConfig(single);
    auto other = std::make_shared<GenericSensorConfig>(CONFIG_OTHER_AXIS);
    other->descriptors.push_back(std::make_shared<OtherAxisConfig>(0, 1, 0));
    config.AddConfig(other);
    auto triple = std::make_shared<GenericSensorConfig>(CONFIG_TRIPLE_AXIS);
    for (const std::uint8_t sensor : {0, 1, 2, 3, 15}) {
        triple->descriptors.push_back(std::make_shared<TripleAxisConfig>(sensor, 1, 0));
    }
    config.AddConfig(triple);
    return config;
}

void BM_NoviceTreeRebuild(benchmark::State& state)
{
    mainFrame->GetConfig().createDialogsOnUse = false;
    auto* dialog = new SensorConfigNoviceDialog(mainFrame);
    const tavorin::TavorinConfig config = LargeNode();
    dialog->AddSensorsToTree(config, 5);
    wxTheApp->ProcessPendingEvents();
    for (auto _ : state) {
        dialog->AddSensorsToTree(config, 5);
    }
    // Each rebuild keeps the selection: nothing was posted.
    dialog->Destroy();
    wxTheApp->ProcessIdle();
}
BENCHMARK(BM_NoviceTreeRebuild)->Unit(benchmark::kMicrosecond);

constexpr unsigned kNoviceBenchNodes = 63;

// The dialog on "COM1" with nodes 1 to 63 of `records`, all checked, node 1
// shown on `page`; null (and the benchmark skipped) when that failed.
SensorConfigNoviceDialog* NoviceDialogOn63Nodes(benchmark::State& state, const wxString& page,
                                                const std::function<tavorin::TavorinConfig()>& records)
{
    mainFrame->GetConfig().createDialogsOnUse = false;
    mainFrame->GetConfig().portStates["COM1"] = PORT_OPEN;
    ConnectionInfo connection;
    connection.portName = "COM1";
    mainFrame->SelectConnection(connection, true);
    auto* dialog = new SensorConfigNoviceDialog(mainFrame);
    for (unsigned node = 1; node <= kNoviceBenchNodes; ++node) {
        dialog->ConfigUpdate("COM1", node, std::make_shared<tavorin::TavorinConfig>(records()));
        mainFrame->AddKnownNode("COM1", node);
    }
    dialog->UpdateNodeID(-1, false);
    dialog->SelectNodeID(1, false, false);
    dialog->OnNodeListUpdate(kMarkerFullRefresh);
    dialog->SelectInTree(page);
    wxTheApp->ProcessPendingEvents();
    if (dialog->GetDestIDs().size() != kNoviceBenchNodes) {
        const std::string why = "the nodes are missing: port '" + mainFrame->GetSerial().ToStdString() + "', " +
                                std::to_string(dialog->GetDestIDs().size()) + " checked";
        state.SkipWithError(why.c_str());
        dialog->Destroy();
        wxTheApp->ProcessIdle();
        return nullptr;
    }
    return dialog;
}

// Types into the field until the benchmark ends, two values in turn: every
// keystroke reads the page back for each checked node.
void TypeAlternately(benchmark::State& state, SensorConfigNoviceDialog* dialog, const char* field,
                     const wxString& first, const wxString& second)
{
    auto* entry = dynamic_cast<wxTextEntry*>(dialog->FindWindow(field));
    if (entry == nullptr) {
        state.SkipWithError((std::string("no field ") + field).c_str());
    } else {
        bool toggle = false;
        for (auto _ : state) {
            toggle = !toggle;
            entry->SetValue(toggle ? first : second);
        }
        const auto& marked = dialog->GetModifiedTypes();
        benchmark::DoNotOptimize(marked);
    }
    dialog->Destroy();
    wxTheApp->ProcessIdle();
}

// One keystroke in the global rate box with 63 checked nodes: the page is
// read back for each node and its records compared with the received ones
// by their text forms.
void BM_NoviceGlobalKeystroke(benchmark::State& state)
{
    SensorConfigNoviceDialog* dialog = NoviceDialogOn63Nodes(state, "Global", [] {
        tavorin::TavorinConfig config;
        config.AddConfig(std::make_shared<tavorin::RadioConfig>());
        config.AddConfig(std::make_shared<tavorin::GlobalSamplingConfig>());
        config.AddConfig(std::make_shared<tavorin::AccelConfig>());
        config.AddConfig(std::make_shared<tavorin::StatusConfig>());
        return config;
    });
    if (dialog != nullptr) {
        TypeAlternately(state, dialog, "sensor_settings_novice_global_sampling_rate", "100", "200");
    }
}
BENCHMARK(BM_NoviceGlobalKeystroke)->Unit(benchmark::kMillisecond);

// One keystroke in the X scale of the accelerometer page with 63 checked
// nodes carrying three-axis descriptors, "adjust scaling" ticked.
void BM_NoviceScaleKeystroke(benchmark::State& state)
{
    SensorConfigNoviceDialog* dialog = NoviceDialogOn63Nodes(state, "Accelerometer", [] {
        tavorin::TavorinConfig config;
        config.AddConfig(std::make_shared<tavorin::RadioConfig>());
        config.AddConfig(std::make_shared<tavorin::GlobalSamplingConfig>());
        auto triple = std::make_shared<tavorin::GenericSensorConfig>(tavorin::CONFIG_TRIPLE_AXIS);
        for (const std::uint8_t sensor : {0, 1, 2}) {
            auto descriptor = std::make_shared<tavorin::TripleAxisConfig>(sensor, 1, 0);
            descriptor->instanceMask = 1;
            descriptor->sensitivity = sensor == 0 ? 4 : 2000;
            triple->descriptors.push_back(descriptor);
        }
        config.AddConfig(triple);
        return config;
    });
    if (dialog == nullptr) {
        return;
    }
    auto* adjust = dynamic_cast<wxCheckBox*>(dialog->FindWindow("sensor_settings_novice_accel_adjust_scaling"));
    if (adjust == nullptr) {
        state.SkipWithError("no accelerometer page");
        dialog->Destroy();
        wxTheApp->ProcessIdle();
        return;
    }
    adjust->SetValue(true);
    wxCommandEvent ticked(wxEVT_CHECKBOX, adjust->GetId());
    ticked.SetEventObject(adjust);
    ticked.SetInt(1);
    adjust->GetEventHandler()->ProcessEvent(ticked);
    wxTheApp->ProcessPendingEvents();
    TypeAlternately(state, dialog, "sensor_settings_novice_accel_scaling_X", "1.5", "1.25");
}
BENCHMARK(BM_NoviceScaleKeystroke)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    return tavorin::bench::RunForSensorDialog(argc, argv, tavorin::bench::SensorDialogKind::Novice, mainFrame);
}
