// The novice dialog of the main window on the real library, hearing the
// simulated node 5 (default model, "Node 5") over an external link whose
// bytes the test's own transport carries: the pages as a user works them,
// and the configuration items the node received.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "data/TavorinConfig.h"
#include "data/config/GenericSensorConfig.h"
#include "wx/support/ExternalSimNode.h"
#include "wx/support/DialogTestKit.h"
#include "wx/sensors/SensorSettingsNoviceGlobalFixture.h"

namespace studio::test {

class NoviceOnSim : public NoviceNode {
protected:
    static constexpr unsigned kSimNode = ExternalSimNode::kAddress;

    void SetUp() override
    {
        NoviceNode::SetUp();
        if (IsSkipped()) {
            return;
        }
        install = std::make_unique<GuiLibraryInstall>(recording);
        port = "novice-sim";
        settings.portStates[port] = PORT_OPEN;
        settings.autoStoreSettings = true;
        answer = wxYES;
    }
    void TearDown() override
    {
        if (sim) {
            sim->Release();
            Pump();
        }
        // The main window owns the dialog here.
        noting = nullptr;
        dialog = nullptr;
        install.reset();
        NoviceNode::TearDown();
        sim.reset();
    }

    // Node 5 holding `records` behind the link, the main window started with
    // the dialog open on it, until the node's configuration has arrived and
    // its first page is shown.
    void Start(const std::vector<std::shared_ptr<tavorin::AbstractConfig>>& records)
    {
        tavorin::TavorinConfig held;
        for (const auto& record : records) {
            held.AddConfig(record);
        }
        sim = std::make_unique<ExternalSimNode>(port, kDefaultModel, held);
        MakeFrame();
        frame->GetSensorConfigDialog(false) = std::make_shared<NotingNoviceDialog>(frame);
        noting = static_cast<NotingNoviceDialog*>(frame->GetSensorConfigDialog(false).get());
        dialog = noting;
        // The listener as the started window registers it; the window is left
        // in its initialising phase, whose end would drop the port from the
        // open ones: the connection dialog knows no external link to reopen.
        ASSERT_TRUE(sim->Open(*frame));
        // Selected before the node announces itself: a selection forgets the nodes.
        frame->SelectConnection({port, "", 0, 1}, false);
        Pump();
        wxCommandEvent open;
        frame->OnSensorConfig(open);
        // Until every record of the node has arrived: a later part of its
        // answer would refill the page under a test's edit.
        ASSERT_TRUE(PumpUntil([&] { return HasReceived() && Selected() == "Global" && HoldsAll(records); }))
            << Selected();
        Idle();
        // The opened dialog asks all nodes once more; the node's answer to it
        // (or to a repeated request of the library) would refill the page
        // under a test's edit, or, still on its way past a write, pass for
        // the answer after it. Until every item the node sent has arrived.
        ASSERT_TRUE(PumpUntil([this] { return AskedAll() && noting->configUpdates[kSimNode] == sim->ConfigsSent(); }))
            << noting->configUpdates[kSimNode] << " of " << sim->ConfigsSent();
        Idle();
    }
    // Whether the dialog sent its request for every record.
    bool AskedAll() const
    {
        return std::any_of(recording->calls.begin(), recording->calls.end(),
                           [](const wxString& call) { return call.StartsWith("SendConfiguration"); });
    }

    bool HoldsAll(const std::vector<std::shared_ptr<tavorin::AbstractConfig>>& records) const
    {
        const tavorin::TavorinConfig& received = Received();
        for (const auto& record : records) {
            const auto* generic = dynamic_cast<const tavorin::GenericSensorConfig*>(record.get());
            if (generic == nullptr) {
                if (!received.HasConfig(record->GetConfigType())) {
                    return false;
                }
                continue;
            }
            for (const auto& descriptor : generic->descriptors) {
                if (!received.HasConfig(generic->GetConfigType(), static_cast<int>(descriptor->GetSensorID()),
                                        descriptor->GetDescriptorType())) {
                    return false;
                }
            }
        }
        return true;
    }

    bool HasReceived() const
    {
        const auto nodes = noting->GetReceivedConfigs().find(port);
        return nodes != noting->GetReceivedConfigs().end() && nodes->second.count(kSimNode) != 0;
    }
    // From now on, what the node receives.
    void MarkReceived()
    {
        Idle();
        sim->Mark();
    }
    // Pressed as a user does, then the event loop until it is idle.
    void Press(const char* button)
    {
        PressButton(noting, wxString("sensor_settings_novice_") + button);
        Idle();
    }
    // Apply answered Yes, until the node received the write of the kind (and
    // sensor), which is returned; empty when none came.
    std::vector<std::uint8_t> ApplyAndAwait(tavorin::ConfigType kind, int sensor = -1)
    {
        MarkReceived();
        Press("apply");
        return sim->AwaitWrite(kind, sensor);
    }
    // Until the node's answer to the library's request after the write has
    // cleared the marks, and the page is filled again from it.
    bool UntilAnsweredAndUnmarked()
    {
        const bool unmarked = PumpUntil([this] { return MarkedPages(kSimNode).empty() && BoldItems().empty(); });
        Idle();
        return unmarked;
    }

    std::shared_ptr<RecordingGuiLibrary> recording = std::make_shared<RecordingGuiLibrary>();
    std::unique_ptr<GuiLibraryInstall> install;
    std::unique_ptr<ExternalSimNode> sim;
};

}  // namespace studio::test
