// The expert dialog's global page applied to 50 checked nodes on the real
// library, the simulated nodes on an external link (run under xvfb-run):
// from the press of Apply (answered Yes) until every node took its item.
// The anchor sends the same 50 items through the library without the
// dialog, waiting the same way.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <utility>
#include <memory>
#include <string>
#include <vector>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/textentry.h>
#include <wx/xrc/xmlres.h>

#include "MainFrameBenchStart.h"
#include "data/TavorinConfig.h"
#include "data/config/GlobalSamplingConfig.h"
#include "data/config/RadioConfig.h"
#include "dll/ConnectionSettings.h"
#include "dll/TavorinAPI.h"
#include "sim/SimDevice.h"
#include "sim/SimTransport.h"
#include "wx/app/GuiListener.h"
#include "wx/app/MessageBox.h"
#include "wx/controls/CheckedListCtrl.h"
#include "wx/sensors/SensorSettingsBase.h"

namespace {

using Clock = std::chrono::steady_clock;

// The same name keys the stored port state, the library connection and the dialog's working
// configurations, so all of them have to use this constant.
const wxString kExpertLink = "expert-sim";
// With 50 nodes the addresses run from 5 to 54.
constexpr unsigned kFirstExpertNode = 5;
constexpr unsigned kExpertNodes = 50;

// Both pointers are filled by the setup callback in main, before the benchmarks use them, and
// neither owns its window.
TavorinStudio* g_expertFrame = nullptr;
SensorConfigDialog* g_expertDialog = nullptr;
// Reset explicitly by the teardown callback, so the device does not live on until static
// destruction after main.
std::unique_ptr<tavorin::sim::SimDevice> g_expertDevice;

// Handlers may queue further events, so the rounds are capped at 100 and a chain that feeds itself
// cannot hold the caller here. Passing true to Yield makes a nested call return quietly instead of
// raising an assertion.
void ExpertIdle()
{
    for (int round = 0; round < 100 && wxTheApp->HasPendingEvents(); ++round) {
        wxTheApp->ProcessPendingEvents();
    }
    wxTheApp->Yield(true);
}

// Runs the event loop until `done` holds; false after a minute without.
template <typename Done>
bool ExpertPumpUntil(const Done& done)
{
    const auto deadline = Clock::now() + std::chrono::minutes(1);
    // The condition is tested before the deadline, so one that already holds returns true without
    // running any event.
    while (!done()) {
        if (Clock::now() > deadline) {
            return false;
        }
        ExpertIdle();
    }
    return true;
}

// Turns the resource name into its numeric window id and searches the dialog's children, so
// g_expertDialog has to be set. The result is null when no child has that id.
wxWindow* ExpertControl(const std::string& name)
{
    return g_expertDialog->FindWindow(wxXmlResource::GetXRCID(name.c_str()));
}

// The writes (not requests) the nodes took since `before`.
std::size_t ExpertWrites(std::size_t before)
{
    std::size_t items = 0;
    // The loop walks a local copy of the records, so its size and entries stay consistent while it
    // runs. With 50 records before and 102 now, two of the new ones being requests, the result is
    // 50.
    const std::vector<tavorin::sim::ConfigRecord> records = g_expertDevice->ConfigRecords();
    for (std::size_t index = before; index < records.size(); ++index) {
        items += records[index].request ? 0 : 1;
    }
    return items;
}

// The first node focused, the global page filled in, every node checked.
void PrepareGlobalPage()
{
    wxCheckedListCtrl* list = g_expertDialog->GetNodeList();
    for (long row = 0; row < list->GetItemCount(); ++row) {
        if (list->GetNodeID(row) == kFirstExpertNode) {
            list->SetItemState(row, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                               wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
        }
    }
    // Lets the handlers of the selection finish before the fields are filled, so that a page load
    // they start cannot overwrite the values set below.
    ExpertIdle();
    for (const char* name : {"enable_sampling", "enable_transmit", "enable_boot_event"}) {
        dynamic_cast<wxCheckBox*>(ExpertControl(std::string("sensor_settings_global_") + name))->SetValue(true);
    }
    // Only the first entry spells out its type: the list's element type is deduced from it, and
    // the other braces convert to it.
    for (const auto& [name, text] : {std::pair<const char*, const char*>{"boot_event_channel", "7"},
                                     {"sampling_rate", "100"},
                                     {"frame_size", "10"}}) {
        // wxTextEntry is a mixin and not a wxWindow, so only a dynamic_cast gets there from the
        // window pointer. SetValue also sends a text event, as typing would.
        dynamic_cast<wxTextEntry*>(ExpertControl(std::string("sensor_settings_global_") + name))->SetValue(text);
    }
    for (const auto& [name, item] : {std::pair<const char*, int>{"transmit_type", 3},
                                     {"trigger_source", 1},
                                     {"timer_source", 0}}) {
        // The selections are zero-based, so 3 picks the fourth entry. SetSelection sends no event.
        dynamic_cast<wxChoice*>(ExpertControl(std::string("sensor_settings_global_") + name))->SetSelection(item);
    }
    for (long row = 0; row < list->GetItemCount(); ++row) {
        list->Check(row, true);
    }
    ExpertIdle();
}

void BM_ExpertGlobalPageToFiftyNodes(benchmark::State& state)
{
    // Filling the page and checking the nodes happens once, outside the measured loop.
    PrepareGlobalPage();
    wxWindow* apply = ExpertControl("sensor_settings_apply");
    for (auto _ : state) {
        // Taken before the press, so that the writes of earlier iterations are not counted again.
        const std::size_t before = g_expertDevice->ConfigRecords().size();
        // A made-up click: the id and the event object are set as a real button would set them.
        // ProcessWindowEvent runs the handler before it returns, and the handler installed in main
        // answers the question with Yes.
        wxCommandEvent press(wxEVT_BUTTON, apply->GetId());
        press.SetEventObject(apply);
        apply->ProcessWindowEvent(press);
        if (!ExpertPumpUntil([before] { return ExpertWrites(before) >= kExpertNodes; })) {
            // SkipWithError does not leave the loop by itself, hence the break.
            state.SkipWithError("not every node took the page");
            break;
        }
    }
    state.counters["nodes"] = kExpertNodes;
}
// The count is fixed at five presses, so the library does not choose one from the timing.
BENCHMARK(BM_ExpertGlobalPageToFiftyNodes)->Unit(benchmark::kMillisecond)->Iterations(5);

// The anchor: the same global record sent to each node by the library.
void BM_ExpertAnchorLibrarySends(benchmark::State& state)
{
    // One configuration is built up front and sent to every node, so building it is not measured.
    tavorin::TavorinConfig config;
    config.AddConfig(std::make_shared<tavorin::GlobalSamplingConfig>());
    for (auto _ : state) {
        const std::size_t before = g_expertDevice->ConfigRecords().size();
        for (unsigned node = kFirstExpertNode; node < kFirstExpertNode + kExpertNodes; ++node) {
            g_expertDialog->SendConfig(kExpertLink, config, node, false, false);
        }
        if (!ExpertPumpUntil([before] { return ExpertWrites(before) >= kExpertNodes; })) {
            state.SkipWithError("not every node took the record");
            break;
        }
    }
    state.counters["nodes"] = kExpertNodes;
}
BENCHMARK(BM_ExpertAnchorLibrarySends)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

// The transport and the listener are declared here because the setup and teardown callbacks both
// capture them by reference; they outlive the call to RunOnMainFrame.
int main(int argc, char** argv)
{
    const auto channel = std::make_shared<tavorin::sim::ExternalTransport>();
    std::shared_ptr<GuiListener> listener;
    // Answers every message box with Yes, so that the question after Apply does not wait for a
    // user.
    SetMessageHandler([](const wxString&, const wxString&, long, wxWindow*) { return wxYES; });
    return tavorin::bench::RunOnMainFrame(
        argc, argv,
        [](TavorinStudioConfig& settings) {
            settings.autoUpdate = false;
            settings.portStates[kExpertLink] = PORT_OPEN;
        },
        [&](TavorinStudio& frame) {
            g_expertFrame = &frame;
            // A toolkit assertion would open a box that stops the run.
            wxSetAssertHandler(nullptr);
            wxXmlResource::Get()->Load(TAVORIN_SOURCE_DIR "/resources/ConfigExpert.xrc");
            g_expertDevice = std::make_unique<tavorin::sim::SimDevice>(tavorin::sim::SimDevice::Options{});
            // Each node gets its own address and its own sampling and radio records, so no two
            // nodes share a configuration object.
            for (unsigned address = kFirstExpertNode; address < kFirstExpertNode + kExpertNodes; ++address) {
                tavorin::sim::SimNodeSpec node;
                node.address = address;
                node.identity = tavorin::sim::NodeIdentity::Node(1, address);
                node.config.AddConfig(std::make_shared<tavorin::GlobalSamplingConfig>());
                node.config.AddConfig(std::make_shared<tavorin::RadioConfig>());
                g_expertDevice->AddNode(node);
            }
            g_expertDevice->Attach(channel);
            frame.SetUserMode(2);
            listener = frame.GetGuiListener();
            tavorin::ConnectionAddListener(listener, L"");
            tavorin::ConnectionSettings link(kExpertLink.ToStdWstring(), tavorin::CONNECTION_EXTERNAL);
            link.reliableUnrouted = false;
            // The two directions are joined around ConnectionUpdate: the channel's writer goes
            // into the settings before the call, and the reader is taken from the same settings
            // after it.
            link.externalConnSettings.writer = channel->Writer();
            tavorin::ConnectionUpdate(link);
            channel->SetReader(link.externalConnSettings.reader);
            // Selected before the nodes announce themselves: a selection forgets them.
            frame.SelectConnection({kExpertLink, "", 0, 1}, false);
            ExpertIdle();
            // Only the address is kept; the dialog stays with the frame's own smart pointer.
            g_expertDialog = frame.GetSensorConfigDialog(true).get();
            g_expertDialog->Show();
            // The port may have no entry yet while the first configurations are under way, so it
            // is looked up with find on every check instead of being assumed.
            const bool heard = ExpertPumpUntil([] {
                const auto& ports = g_expertDialog->GetWorkingConfigs();
                const auto port = ports.find(kExpertLink);
                return port != ports.end() && port->second.size() >= kExpertNodes;
            });
            if (!heard) {
                // A shortfall is only reported here; the setup still returns normally.
                std::fprintf(stderr, "the nodes' configurations never all arrived\n");
            }
        },
        [&] {
            // The order matters: the channel's reader is cleared and the device detached before
            // the connection goes, and the events queued by then are run while the listener is
            // still registered. The device is destroyed last.
            channel->SetReader(nullptr);
            g_expertDevice->Detach();
            tavorin::ConnectionRemove(kExpertLink.ToStdWstring());
            ExpertIdle();
            tavorin::ConnectionRemoveListener(listener, L"");
            if (auto& dialog = g_expertFrame->GetSensorConfigDialog(false)) {
                dialog->Hide();
            }
            g_expertDevice.reset();
        });
}
