// The expert sensor configuration dialog on every received configuration of
// the shown node: its construction with the ten pages it prepares, the tree
// rebuilt for a large node, the book turned to a loaded page, and a received
// configuration up to the refilled global page.
// Needs a display (xvfb-run); without one it reports nothing.
#include <benchmark/benchmark.h>

#include <memory>

#include <wx/app.h>
#include <wx/treectrl.h>
#include <wx/xrc/xmlres.h>

#include "SensorDialogBenchStart.h"
#include "data/DeviceInfo.h"
#include "data/TavorinConfig.h"
#include "data/config/DualAxisConfig.h"
#include "data/config/GenericSensorConfig.h"
#include "data/config/GlobalSamplingConfig.h"
#include "data/config/OtherAxisConfig.h"
#include "data/config/PowerManagementSettings.h"
#include "data/config/QuadAxisConfig.h"
#include "data/config/RaskBoardConfig.h"
#include "data/config/SingleAxisCapability.h"
#include "data/config/SingleAxisConfig.h"
#include "data/config/TripleAxisConfig.h"
#include "wx/app/GuiLibrary.h"
#include "wx/frame/TavorinStudio.h"
#include "wx/sensors/expert/SensorConfigExpertDialog.h"
#include "wx/settings/TavorinStudioConfig.h"

namespace {

// Handed to the runner in main. The benchmarks dereference it without a test, so it has to be set
// before the first of them starts.
TavorinStudio* mainFrame = nullptr;
constexpr unsigned kNode = 5;

// An empty container for one axis type; the caller fills its descriptors.
std::shared_ptr<tavorin::GenericSensorConfig> Generic(tavorin::ConfigType type)
{
    return std::make_shared<tavorin::GenericSensorConfig>(type);
}

// 31 boards, 8 data-acquisition channels, power supplies, every unknown kind.
tavorin::TavorinConfig LargeNode()
{
    tavorin::TavorinConfig config;
    auto global = std::make_shared<tavorin::GlobalSamplingConfig>();
    global->freq = 200;
    config.AddConfig(global);
    auto boards = std::make_shared<tavorin::RaskBoardConfig>();
    // The boards go in from position 31 down to 1, so the list is in descending order. Ending at 1
    // keeps the unsigned counter from wrapping below zero.
    for (unsigned position = 31; position >= 1; --position) {
        tavorin::IndustrialBoardNonDiff board;
        board.stackPosition = static_cast<std::uint8_t>(position);
        boards->nonDiffBoard.push_back(board);
    }
    config.AddConfig(boards);

    auto single = Generic(tavorin::CONFIG_SINGLE_AXIS);
    for (unsigned channel = 0; channel < 8; ++channel) {
        auto daq = std::make_shared<tavorin::SingleAxisConfig>(2, 1, 0);
        // One bit per channel: channel 0 gives 0x01, channel 3 gives 0x08 and channel 7 gives
        // 0x80. Eight channels fill the byte, so a ninth would be lost in the cast.
        daq->instanceMask = static_cast<std::uint8_t>(1u << channel);
        single->descriptors.push_back(daq);
        // Each channel's configuration is followed by a capability with the same mask, which makes
        // 16 descriptors for the eight channels. The loop below brings the total to 24.
        auto capability = std::make_shared<tavorin::SingleAxisCapability>(2, 1, 0);
        capability->instanceMask = static_cast<std::uint8_t>(1u << channel);
        single->descriptors.push_back(capability);
    }
    for (unsigned sensor = 8; sensor < 16; ++sensor) {
        single->descriptors.push_back(std::make_shared<tavorin::SingleAxisConfig>(sensor, 1, 0));
    }
    config.AddConfig(single);

    auto triple = Generic(tavorin::CONFIG_TRIPLE_AXIS);
    auto dual = Generic(tavorin::CONFIG_DUAL_AXIS);
    auto quad = Generic(tavorin::CONFIG_QUAD_AXIS);
    auto other = Generic(tavorin::CONFIG_OTHER_AXIS);
    // The same eight sensor numbers, 15 to 22, go into all four kinds, 32 descriptors in total.
    for (unsigned sensor = 15; sensor < 23; ++sensor) {
        triple->descriptors.push_back(std::make_shared<tavorin::TripleAxisConfig>(sensor, 1, 0));
        dual->descriptors.push_back(std::make_shared<tavorin::DualAxisConfig>(sensor, 1, 0));
        quad->descriptors.push_back(std::make_shared<tavorin::QuadAxisConfig>(sensor, 1, 0));
        other->descriptors.push_back(std::make_shared<tavorin::OtherAxisConfig>(sensor, 1, 0));
    }
    auto supplies = std::make_shared<tavorin::PowerManagementSettings>();
    // Instances are numbered separately for each supply kind: 0 to 2 for the bipolar ones and 0 to
    // 7 for the unipolar ones.
    for (unsigned instance = 0; instance < 3; ++instance) {
        auto bipolar = std::make_shared<tavorin::PowerManagementConfigBiPolar>();
        bipolar->instance = static_cast<std::uint8_t>(instance);
        supplies->configs.push_back(bipolar);
    }
    for (unsigned instance = 0; instance < 8; ++instance) {
        auto unipolar = std::make_shared<tavorin::PowerManagementConfigUniPolar>();
        unipolar->instance = static_cast<std::uint8_t>(instance);
        supplies->configs.push_back(unipolar);
    }
    // The supplies are no descriptors of their own. All eleven hang on this single other-axis
    // descriptor, which makes it the ninth in its container.
    auto power = std::make_shared<tavorin::OtherAxisConfig>(0, 1, 0);
    power->specificSensorSettings = supplies;
    other->descriptors.push_back(power);
    // Added only once their descriptors are complete, so the result does not depend on whether
    // AddConfig keeps the pointer or a copy.
    config.AddConfig(triple);
    config.AddConfig(dual);
    config.AddConfig(quad);
    config.AddConfig(other);
    return config;
}

void BM_ExpertDialogConstruction(benchmark::State& state)
{
    // The setting lives in the main frame's configuration and is not put back, so it also holds
    // for benchmarks that run later in the same process.
    mainFrame->GetConfig().createDialogsOnUse = false;
    for (auto _ : state) {
        auto* dialog = new SensorConfigExpertDialog(mainFrame);
        benchmark::DoNotOptimize(dialog);
        // Destroy only schedules a top-level window for deletion, and the idle call carries it
        // out. Both run with the clock stopped, so that only construction is measured and the
        // dialogs do not pile up.
        state.PauseTiming();
        dialog->Destroy();
        wxTheApp->ProcessIdle();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ExpertDialogConstruction)->Unit(benchmark::kMillisecond);

void BM_ExpertTreeOfLargeNode(benchmark::State& state)
{
    auto* dialog = new SensorConfigExpertDialog(mainFrame);
    // Custom channels are kept per serial number, which a node of a selected connection has.
    ConnectionInfo connection;
    connection.portName = "COM1";
    mainFrame->SelectConnection(connection, true);
    tavorin::ServiceResponseGetSerialNr serial;
    // The shift is done in 64 bits: 5 << 19 is 2621440, and adding kNode gives the serial number
    // 2621445.
    serial.serialNr = (std::uint64_t{5} << 19) + kNode;
    mainFrame->CacheDeviceInfo("COM1", tavorin::DeviceInfo(kNode, tavorin::DEVICE_CONNECTION_ROUTED,
                                                           tavorin::ServiceResponseGetVersion(), serial));
    // Read back from the main frame instead of reusing the local value, so the channels below are
    // filed under the serial number that the frame itself reports for this node.
    const tavorin::DeviceInfo info = mainFrame->GetDeviceInfo("COM1", kNode);
    for (int channel = 0; channel < 256; ++channel) {
        GetGuiLibrary().CustomChannelAdd(info.serialNr, channel, tavorin::Channel());
    }
    // Built once before the loop, so the time covers the tree and not the making of the
    // configuration.
    const tavorin::TavorinConfig node = LargeNode();
    for (auto _ : state) {
        dialog->AddSensorsToTree(node, kNode);
    }
    auto* tree = dynamic_cast<wxTreeCtrl*>(dialog->FindWindow(XRCID("sensor_settings_tree")));
    // Read after the loop, so it describes the tree left by the last rebuild. It is 0 when the
    // dialog has no such control.
    state.counters["items"] = tree != nullptr ? static_cast<double>(tree->GetCount()) : 0.0;
    // The custom channels belong to the shared GUI library and not to the dialog, so destroying
    // the dialog would leave them behind for the benchmarks that follow.
    GetGuiLibrary().CustomChannelRemove(info.serialNr, -1);
    dialog->Destroy();
    wxTheApp->ProcessIdle();
}
BENCHMARK(BM_ExpertTreeOfLargeNode)->Unit(benchmark::kMillisecond);

void BM_ExpertTurnToLoadedPage(benchmark::State& state)
{
    mainFrame->GetConfig().createDialogsOnUse = false;
    auto* dialog = new SensorConfigExpertDialog(mainFrame);
    bool global = false;
    for (auto _ : state) {
        // Flipped before use, so the first turn goes to "Global" and each later one to the other
        // page. Asking for the same page twice would leave nothing to turn.
        global = !global;
        dialog->SelectPanel(global ? "Global" : "Accelerometer", "", false);
    }
    dialog->Destroy();
    wxTheApp->ProcessIdle();
}
BENCHMARK(BM_ExpertTurnToLoadedPage)->Unit(benchmark::kMillisecond);

// A received configuration of the shown node with "Global" selected, up to
// the filled global page: the rebuild of its tree and the page's refill run
// on the calls it queues.
void BM_ExpertConfigUpdateToGlobalPage(benchmark::State& state)
{
    mainFrame->GetConfig().createDialogsOnUse = false;
    auto* dialog = new SensorConfigExpertDialog(mainFrame);
    ConnectionInfo connection;
    connection.portName = "COM1";
    mainFrame->SelectConnection(connection, true);
    dialog->Show();
    std::shared_ptr<tavorin::TavorinConfig> received[2];
    for (unsigned index = 0; index < 2; ++index) {
        received[index] = std::make_shared<tavorin::TavorinConfig>(LargeNode());
        auto global = std::make_shared<tavorin::GlobalSamplingConfig>();
        // Index 0 gives a rate of 200 and index 1 gives 400, so the two configurations differ in
        // this value.
        global->freq = static_cast<std::uint16_t>(200 * (index + 1));
        received[index]->AddConfig(global);
    }
    // Handlers may queue further calls, so the queue is checked again after each pass until it is
    // empty. There is no limit on the passes, so the work has to come to an end by itself.
    const auto settle = [] {
        while (wxTheApp->HasPendingEvents()) {
            wxTheApp->ProcessPendingEvents();
        }
    };
    // The first configuration is delivered and its queued calls are run before the node is
    // selected, so that the dialog already knows the node by then.
    dialog->OnConfigUpdate("COM1", kNode, received[0]);
    settle();
    dialog->SelectNodeID(kNode, false, false);
    settle();
    // Starts at 1 because configuration 0 is already shown. The loop then sends 1, 0, 1, 0, never
    // the same one twice in a row.
    unsigned next = 1;
    for (auto _ : state) {
        // Every update changes the global rate, so that it asks for the whole refresh.
        dialog->OnConfigUpdate("COM1", kNode, received[next]);
        // Stays inside the timed part, since the calls queued by the update do the work to be
        // measured.
        settle();
        next = 1 - next;
    }
    dialog->Destroy();
    wxTheApp->ProcessIdle();
}
BENCHMARK(BM_ExpertConfigUpdateToGlobalPage)->Unit(benchmark::kMillisecond);

}  // namespace

// The runner's result becomes the exit code of the process.
int main(int argc, char** argv)
{
    return tavorin::bench::RunForSensorDialog(argc, argv, tavorin::bench::SensorDialogKind::Expert, mainFrame);
}
