// The sensor dialogs' receive path, which runs on the GUI thread for every
// configuration a node reports: 63 nodes of one port, each a full set of the
// fixed records and a five-sensor triple-axis record, delivered again and
// again with the global rate changing. Also the heap the two stores hold
// after 100 and after 10 000 deliveries (one entry per node: they should
// match). Needs a display (xvfb-run); without one it reports nothing.
#include <benchmark/benchmark.h>

#include <malloc.h>

#include <cstddef>
#if defined(__SANITIZE_ADDRESS__)
// The sanitizer's allocator statistics (its header is not always installed).
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#endif

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include <wx/app.h>
#include <wx/init.h>
#include <wx/listctrl.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/xrc/xmlres.h>

#include "MainFrameBenchStart.h"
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
#include "data/config/RTCConfig.h"
#include "data/config/RadioConfig.h"
#include "data/config/RaskBoardConfig.h"
#include "data/config/SamplingConfig.h"
#include "data/config/StatusConfig.h"
#include "data/config/TripleAxisConfig.h"
#include "wx/frame/TavorinStudio.h"
#include "wx/sensors/SensorSettingsBase.h"
#include "wx/settings/TavorinStudioConfig.h"

namespace {

using namespace tavorin;

// Node numbers run from 1 to this count. One round of deliveries visits each of them once, and the
// rate switches between rounds.
constexpr unsigned kNodes = 63;

// A dialog on the common base whose own operations do nothing.
class QuietSensorDialog : public SensorConfigDialog {
public:
    explicit QuietSensorDialog(TavorinStudio* frame) : SensorConfigDialog(frame)
    {
        // The base is built in two steps: the dialog window has to be created here before the text
        // and the panel can take it as their parent.
        Create(frame, wxID_ANY, "Sensors");
        auto* top = new wxBoxSizer(wxVERTICAL);
        auto* info = new wxStaticText(this, wxID_ANY, "info");
        top->Add(info);
        auto* panel = new wxPanel(this);
        auto* panelSizer = new wxBoxSizer(wxVERTICAL);
        auto* placeholder = new wxStaticText(panel, wxID_ANY, "Nodes");
        panelSizer->Add(placeholder);
        panel->SetSizer(panelSizer);
        top->Add(panel, 1, wxEXPAND);
        SetSizer(top);
        // These two calls hand the base the widgets it works on, so they come last, when the
        // widgets exist and sit in their sizers.
        InitializeNodeList(panel, placeholder);
        InitializeInfoBar(info);
    }
    // The overrides from here on are empty or answer false, so a measured delivery costs what the
    // base class does and nothing from a concrete dialog.
    void CalibrationUpdate(const wxString&, const unsigned&, const CalibrationResults&) override {}
    void SelectPanel(const wxString&, const wxString&, bool) override {}
    void OnTreeSelect(wxTreeEvent&) override {}
    void OnNodeListClicked(wxListEvent&) override {}
    void OnButtonGetAll(wxCommandEvent&) override {}
    void AddSensorsToTree(const TavorinConfig&, const unsigned&) override {}
    bool IsConfigSelected(const ConfigType&) override { return false; }
    bool SelectInTree(wxString) override { return false; }
    void SetStoreConfigMessage(const wxString&) override {}
    void OnSerialUpdate(const wxString&, bool, bool, bool) override {}
    void OnConfigUpdate(const wxString&, unsigned, const std::shared_ptr<TavorinConfig>&) override {}
    void OnServiceResponse(const wxString&, unsigned, const std::shared_ptr<ServiceResponse>&) override {}
    void OnStoreConfigResponse(const wxString&, unsigned, bool) override {}
};

// Builds one node's configuration and returns it as bytes rather than as an object, so that every
// delivery can be given a container of its own. Two calls with different rates differ only in the
// global sampling record.
std::vector<unsigned char> FullConfiguration(std::uint16_t rate)
{
    auto config = std::make_shared<TavorinConfig>();
    auto global = std::make_shared<GlobalSamplingConfig>();
    global->freq = rate;
    // The 17 fixed records, added in this order; the triple-axis record follows after them.
    const std::shared_ptr<AbstractConfig> records[] = {
        std::make_shared<RadioConfig>(),       global,
        std::make_shared<AccelConfig>(),       std::make_shared<CompassConfig>(),
        std::make_shared<StatusConfig>(),      std::make_shared<HeartBeatConfig>(),
        std::make_shared<TemperatureConfig>(), std::make_shared<CorrelationConfig>(),
        std::make_shared<LoggingConfig>(),     std::make_shared<IMAConfig>(),
        std::make_shared<RTCConfig>(),         std::make_shared<GyroConfig>(),
        std::make_shared<ADCConfig>(),         std::make_shared<DetectionConfig>(),
        std::make_shared<ADC2Config>(),        std::make_shared<AccelConfigExt>(),
        std::make_shared<RaskBoardConfig>(),
    };
    for (const auto& record : records) {
        config->AddConfig(record);
    }
    auto triple = std::make_shared<GenericSensorConfig>(CONFIG_TRIPLE_AXIS);
    for (std::uint8_t sensor = 0; sensor < 5; ++sensor) {
        auto descriptor = std::make_shared<TripleAxisConfig>(sensor, 1, 0);
        // Gives the five sensors the channels 20 to 24, so no two descriptors share one.
        descriptor->samplingChannel = static_cast<std::uint8_t>(20 + sensor);
        triple->descriptors.push_back(descriptor);
    }
    config->AddConfig(triple);
    return config->GetBytes();
}

TavorinStudio* frame = nullptr;
// Created in the set-up callback of main and ended there with Destroy(), as wxWidgets asks for
// top-level windows, never with delete.
QuietSensorDialog* dialog = nullptr;
// The item bytes of a node's configuration at 100 Hz and at 200 Hz: every
// delivery is a new container, as the library's are.
std::pair<std::vector<unsigned char>, std::vector<unsigned char>> items;
// Selects both the node and the rate of the next delivery. Only Deliver advances it, and
// BM_StoreMemory sets it back to 0.
std::uint64_t delivered = 0;

// Makes the container for the next delivery without moving the counter, so each call has to be
// followed by one Deliver before the next.
std::shared_ptr<TavorinConfig> NextConfiguration()
{
    // The rate changes once per round: deliveries 0 to 62 give 0 and use 100 Hz, 63 to 125 give 1
    // and use 200 Hz, and 126 starts again at 100 Hz. A node therefore gets a different rate from
    // the one it got a round earlier.
    const bool faster = (delivered / kNodes) % 2 != 0;
    return std::make_shared<TavorinConfig>(faster ? items.second : items.first, 5);
}

void Deliver(const std::shared_ptr<TavorinConfig>& config)
{
    // Counts from 0 to 62; the call below adds 1, so delivery 0 goes to node 1 and delivery 63 to
    // node 1 again.
    const unsigned node = static_cast<unsigned>(delivered % kNodes);
    dialog->ConfigUpdate("COM1", node + 1, config);
    ++delivered;
    // Runs whatever the update has posted to the event loop, so that this work counts towards the
    // delivery that caused it. It loops because a handler may post further events.
    while (wxTheApp->HasPendingEvents()) {
        wxTheApp->ProcessPendingEvents();
    }
}

void DeliverNext() { Deliver(NextConfiguration()); }

void BM_ConfigUpdate(benchmark::State& state)
{
    for (auto _ : state) {
        // Parsing the bytes into a container is kept out of the time; only the dialog's handling
        // and the events it posts are measured.
        state.PauseTiming();
        const std::shared_ptr<TavorinConfig> config = NextConfiguration();
        state.ResumeTiming();
        Deliver(config);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}

// Heap bytes in use: the sanitizer's allocator keeps its own count.
double HeapInUse()
{
#if defined(__SANITIZE_ADDRESS__)
    return static_cast<double>(__sanitizer_get_current_allocated_bytes());
#else
    return static_cast<double>(mallinfo2().uordblks);
#endif
}

// The item bytes the two stores hold.
double StoreBytes()
{
    std::size_t bytes = 0;
    // Both getters have to return references to the same type for this list to compile. The at()
    // below never adds an entry and throws if the port has none, so at least one delivery must
    // come first.
    for (const auto* store : {&dialog->GetReceivedConfigs(), &dialog->GetWorkingConfigs()}) {
        for (const auto& [node, config] : store->at("COM1")) {
            // Counts the serialised size, not the heap the objects take, which is why HeapInUse is
            // reported beside it.
            bytes += config.GetBytes().size();
        }
    }
    return static_cast<double>(bytes);
}

void BM_StoreMemory(benchmark::State& state)
{
    for (auto _ : state) {
        dialog->SerialUpdate("COM1", false, false);
        delivered = 0;
        // 100 deliveries are one round of 63 and 37 more, so every node has been delivered to
        // before the first figures are taken.
        while (delivered < 100) {
            DeliverNext();
        }
        // Kept in locals because the deliveries that follow change both figures.
        const double heap100 = HeapInUse();
        const double stores100 = StoreBytes();
        while (delivered < 10000) {
            DeliverNext();
        }
        state.counters["heap_after_100_kB"] = heap100 / 1024.0;
        state.counters["heap_after_10000_kB"] = HeapInUse() / 1024.0;
        state.counters["store_bytes_after_100"] = stores100;
        state.counters["store_bytes_after_10000"] = StoreBytes();
        // Stays at 63 as long as the store keeps one entry per node, however many deliveries there
        // were.
        state.counters["received_entries"] = static_cast<double>(dialog->GetReceivedConfigs().at("COM1").size());
        state.counters["working_entries"] = static_cast<double>(dialog->GetWorkingConfigs().at("COM1").size());
    }
}

}  // namespace

int main(int argc, char** argv)
{
    // The callbacks mark the port as open in the settings, then set up the window, and finally
    // remove the dialog. The benchmarks are registered in the second one because they use the
    // frame and the dialog, which do not exist earlier.
    return tavorin::bench::RunOnMainFrame(
        argc, argv, [](TavorinStudioConfig& settings) { settings.portStates["COM1"] = PORT_OPEN; },
        [](TavorinStudio& made) {
            frame = &made;
            ConnectionInfo port;
            port.portName = "COM1";
            frame->SelectConnection(port, true);
            // The same numbers 1 to 63 that Deliver addresses.
            for (unsigned node = 1; node <= kNodes; ++node) {
                frame->AddKnownNode("COM1", node);
            }
            items = {FullConfiguration(100), FullConfiguration(200)};
            dialog = new QuietSensorDialog(frame);
            benchmark::RegisterBenchmark("ConfigUpdate", BM_ConfigUpdate)->Iterations(200)->Unit(benchmark::kMicrosecond);
            // One iteration is enough, as it makes all 10 000 deliveries itself.
            benchmark::RegisterBenchmark("StoreMemory", BM_StoreMemory)->Iterations(1)->Unit(benchmark::kMillisecond);
        },
        [] { dialog->Destroy(); });
}
