// A simulated gateway with routed radio nodes that stream as soon as they
// are asked to, as the GUI tests on the real library use it.
#pragma once

#include <algorithm>
#include <utility>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include <wx/string.h>

#include "data/TavorinConfig.h"
#include "data/config/GlobalSamplingConfig.h"
#include "data/config/RadioConfig.h"
#include "dll/ConnectionSettings.h"
#include "dll/TavorinAPI.h"
#include "sim/SimDevice.h"
#include "sim/SimTransport.h"
#include "wx/app/CommandLine.h"
#include "wx/app/GuiListener.h"
#include "wx/app/CallJournal.h"
#include "wx/support/MainFrameFixture.h"

namespace studio::test {

// Gateway 1 at `address`, holding a radio record only.
inline tavorin::sim::SimNodeSpec RadioGatewaySpec(unsigned address)
{
    tavorin::sim::SimNodeSpec gateway;
    gateway.address = address;
    gateway.identity = tavorin::sim::NodeIdentity::Gateway(1);
    gateway.config.AddConfig(std::make_shared<tavorin::RadioConfig>());
    return gateway;
}

// Every node (gateway included) holds a radio and a sampling record with
// two samples per frame; the radio nodes are of the given hardware type.
// Such samples carry no valid time: a node configuration with a sampling
// rate (`nodeConfig`) makes timed samples. The nodes' clocks read `clock`
// (milliseconds since 1970) when one is given.
inline std::unique_ptr<tavorin::sim::SimDevice> MakeStreamingGateway(
    unsigned gateway, const std::vector<unsigned>& nodes, unsigned nodeHardware = 32,
    const std::shared_ptr<const tavorin::TavorinConfig>& nodeConfig = nullptr,
    const std::function<std::uint64_t()>& clock = {})
{
    tavorin::TavorinConfig config;
    config.AddConfig(std::make_shared<tavorin::RadioConfig>());
    auto sampling = std::make_shared<tavorin::GlobalSamplingConfig>();
    sampling->frameSize = 2;
    config.AddConfig(sampling);
    tavorin::sim::SimDevice::Options options;
    options.streamAtOnce = true;
    options.clock = clock;
    auto device = std::make_unique<tavorin::sim::SimDevice>(options);
    tavorin::sim::SimNodeSpec gatewaySpec;
    gatewaySpec.address = gateway;
    gatewaySpec.identity = tavorin::sim::NodeIdentity::Gateway(1);
    gatewaySpec.config = config;
    device->AddNode(gatewaySpec);
    for (const unsigned address : nodes) {
        tavorin::sim::SimNodeSpec node;
        node.address = address;
        node.identity = tavorin::sim::NodeIdentity::Node(nodeHardware, address);
        node.config = nodeConfig ? *nodeConfig : config;
        node.routed = true;
        device->AddNode(node);
    }
    return device;
}

// Opens the simulated device's pseudo-terminal as a serial link of the
// library; the sim knows no flow control and routes no acknowledgements.
inline bool OpenSimLink(const wxString& port)
{
    tavorin::ConnectionSettings link(port.ToStdWstring(), tavorin::CONNECTION_SERIAL);
    link.reliableUnrouted = false;
    link.serialSettings.flowControl = tavorin::FLOW_CONTROL_NONE;
    return tavorin::ConnectionUpdate(link);
}

// Removes the link and runs the event loop until the main window has heard
// it closed, so that no link outlives the process's statics.
inline void CloseSimLink(const wxString& port)
{
    CallJournal::Get().Clear();
    tavorin::ConnectionRemove(port.ToStdWstring());
    const wxString closed = "TavorinStudio::StatusUpdate(" + port + ", false, ";
    PumpUntil([&] {
        const std::vector<wxString> entries = CallJournal::Get().Entries();
        return std::any_of(entries.begin(), entries.end(),
                           [&](const wxString& entry) { return entry.StartsWith(closed); });
    });
}

// Closes the link when the test opened it, stops the main window hearing the
// library and takes the device off its terminal.
inline void ReleaseSimLink(const wxString& port, bool opened, const std::shared_ptr<GuiListener>& listener,
                           tavorin::sim::SimDevice& device)
{
    if (opened) {
        CloseSimLink(port);
    }
    tavorin::ConnectionRemoveListener(listener, L"");
    device.Detach();
}

// What a main-window fixture holds of a simulated device it opens as a
// serial link on the recording door over the real library.
struct SimLinkParts {
    std::shared_ptr<RecordingGuiLibrary> recording = std::make_shared<RecordingGuiLibrary>();
    std::unique_ptr<GuiLibraryInstall> install;
    const std::shared_ptr<tavorin::sim::PtyTransport> terminal = std::make_shared<tavorin::sim::PtyTransport>();
    std::unique_ptr<tavorin::sim::SimDevice> device;
    std::shared_ptr<GuiListener> listener;
    wxString simPort;
    bool opened = false;

    // The link closed if it was opened, the window deaf and the device off.
    void ReleaseLink() { ReleaseSimLink(simPort, opened, listener, *device); }
};

// Runs the event loop while the nodes stream, until `done` holds.
inline bool StreamUntil(tavorin::sim::SimDevice& device, const std::function<bool()>& done)
{
    return PumpUntil([&] {
        device.Step(1);
        return done();
    });
}

// A main window on the recording door over the real library, hearing a
// simulated device on a pseudo-terminal. The link is the test's to open.
class SimBackedFrame : public ScriptedMainFrame {
protected:
    void SetUp() override
    {
        ScriptedMainFrame::SetUp();
        if (IsSkipped()) {
            return;
        }
        install = std::make_unique<GuiLibraryInstall>(recording);
        answer = wxNO;  // no box is expected
        settings.autoUpdate = false;
    }
    void TearDown() override
    {
        if (frame != nullptr) {
            tavorin::ConnectionRemoveListener(listener, L"");
            tavorin::ConnectionRemove(port.ToStdWstring());
            device->Detach();
        }
        // The recording door goes first: it hands back the scripted one, which goes next.
        install.reset();
        ScriptedMainFrame::TearDown();
    }
    // Puts the device on the terminal and makes the window; a started window
    // has left its initialising phase, so that its timer runs.
    void AttachAndMakeFrame(std::unique_ptr<tavorin::sim::SimDevice> made, bool started)
    {
        AttachAndMakeFrame(std::move(made), started, terminal);
    }
    // The same on a terminal of the test's own: one behind a fixed path
    // keeps the link's name when a rebooting node comes back on a new one.
    void AttachAndMakeFrame(std::unique_ptr<tavorin::sim::SimDevice> made, bool started,
                            const std::shared_ptr<tavorin::sim::PtyTransport>& on)
    {
        device = std::move(made);
        device->Attach(on);
        port = on->LinkPath();
        MakeFrame();
        if (started) {
            frame->SetOptions(ReadCommandLine({L"-m", L"0"}, 0).options);
            EXPECT_TRUE(PumpPastStartUp()) << "the window's start-up pass";
        }
        listener = frame->GetGuiListener();
        GetGuiLibrary().ConnectionAddListener(listener, L"");
    }

    std::shared_ptr<GuiListener> listener;
    std::shared_ptr<RecordingGuiLibrary> recording = std::make_shared<RecordingGuiLibrary>();
    std::unique_ptr<GuiLibraryInstall> install;
    const std::shared_ptr<tavorin::sim::PtyTransport> terminal = std::make_shared<tavorin::sim::PtyTransport>();
    std::unique_ptr<tavorin::sim::SimDevice> device;
    wxString port;
};

}  // namespace studio::test
