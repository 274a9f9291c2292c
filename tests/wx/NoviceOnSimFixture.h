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
#include "dll/ConnectionSettings.h"
#include "dll/TavorinAPI.h"
#include "sim/SimDevice.h"
#include "sim/SimTransport.h"
#include "wx/DialogTestKit.h"
#include "wx/SensorSettingsNoviceGlobalFixture.h"
#include "wx/SimGatewayKit.h"

namespace studio::test {

// The simulated node's link: the transport carries the library's writes to
// the device and pushes its answers into the link's reader.
inline bool OpenExternalSimLink(const wxString& name, tavorin::sim::ExternalTransport& transport)
{
    tavorin::ConnectionSettings link(name.ToStdWstring(), tavorin::CONNECTION_EXTERNAL);
    link.externalConnSettings.writer = transport.Writer();
    if (!tavorin::ConnectionUpdate(link)) {
        return false;
    }
    transport.SetReader(link.externalConnSettings.reader);
    return true;
}

class NoviceOnSim : public NoviceNode {
protected:
    static constexpr unsigned kSimNode = 5;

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
        if (frame != nullptr && device) {
            ReleaseSimLink(port, opened, frame->GetGuiListener(), *device);
            Pump();
        }
        // The main window owns the dialog here.
        noting = nullptr;
        dialog = nullptr;
        install.reset();
        NoviceNode::TearDown();
        channel.reset();
    }

    // Node 5 holding `records` behind the link, the main window started with
    // the dialog open on it, until the node's configuration has arrived and
    // its first page is shown.
    void Start(const std::vector<std::shared_ptr<tavorin::AbstractConfig>>& records)
    {
        tavorin::sim::SimNodeSpec node;
        node.address = kSimNode;
        node.identity = tavorin::sim::NodeIdentity::Node(kDefaultModel, kSimNode);
        for (const auto& record : records) {
            node.config.AddConfig(record);
        }
        device = std::make_unique<tavorin::sim::SimDevice>(tavorin::sim::SimDevice::Options{});
        device->AddNode(node);
        device->Attach(channel);
        MakeFrame();
        frame->GetSensorConfigDialog(false) = std::make_shared<NotingNoviceDialog>(frame);
        noting = static_cast<NotingNoviceDialog*>(frame->GetSensorConfigDialog(false).get());
        dialog = noting;
        // The listener as the started window registers it; the window is left
        // in its initialising phase, whose end would drop the port from the
        // open ones: the connection dialog knows no external link to reopen.
        GetGuiLibrary().ConnectionAddListener(frame->GetGuiListener(), L"");
        ASSERT_TRUE(OpenExternalSimLink(port, *channel));
        opened = true;
        // Selected before the node announces itself: a selection forgets the nodes.
        frame->SelectConnection({port, "", 0, 1}, false);
        Pump();
        wxCommandEvent open;
        frame->OnSensorConfig(open);
        ASSERT_TRUE(PumpUntil([this] { return HasReceived() && Selected() == "Global"; })) << Selected();
        Idle();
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
        receivedMark = device->ConfigRecords().size();
    }
    // The configuration writes (not requests) node 5 received since the mark.
    std::vector<std::vector<std::uint8_t>> ApplyItems() const
    {
        std::vector<std::vector<std::uint8_t>> items;
        const std::vector<tavorin::sim::ConfigRecord> records = device->ConfigRecords();
        for (std::size_t index = receivedMark; index < records.size(); ++index) {
            if (records[index].address == kSimNode && !records[index].request) {
                items.push_back(records[index].item);
            }
        }
        return items;
    }
    // Requests node 5 received since the mark of any of these kinds.
    bool RequestedSinceMark(tavorin::ConfigType kind) const
    {
        const std::vector<tavorin::sim::ConfigRecord> records = device->ConfigRecords();
        return std::any_of(records.begin() + static_cast<std::ptrdiff_t>(std::min(receivedMark, records.size())),
                           records.end(), [&](const tavorin::sim::ConfigRecord& record) {
                               return record.address == kSimNode && record.request &&
                                      tavorin::TavorinConfig(record.item, 5).GetDBF().Get(kind + 2);
                           });
    }
    // Pressed as a user does, then the event loop until it is idle.
    void Press(const char* button)
    {
        PressButton(noting, wxString("sensor_settings_novice_") + button);
        Idle();
    }
    // Apply answered Yes, until the node received one write, which is returned.
    std::vector<std::uint8_t> ApplyAndWait()
    {
        MarkReceived();
        Press("apply");
        EXPECT_TRUE(PumpUntil([this] { return !ApplyItems().empty(); }, std::chrono::seconds(10)));
        const auto items = ApplyItems();
        return items.empty() ? std::vector<std::uint8_t>{} : items.front();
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
    std::shared_ptr<tavorin::sim::ExternalTransport> channel = std::make_shared<tavorin::sim::ExternalTransport>();
    std::unique_ptr<tavorin::sim::SimDevice> device;
    bool opened = false;
    std::size_t receivedMark = 0;
};

}  // namespace studio::test
