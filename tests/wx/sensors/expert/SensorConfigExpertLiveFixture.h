// The expert dialog on the real library, hearing simulated node 5 on the
// external link: the sim is the program's writer, the link's reader gets
// its answers. The link is the main window's selected connection and open.
// A test may give other nodes, hardware types and records before it starts.
#pragma once

#include <memory>
#include <vector>

#include "data/TavorinConfig.h"
#include "data/config/GlobalSamplingConfig.h"
#include "data/config/RadioConfig.h"
#include "dll/ConnectionSettings.h"
#include "dll/TavorinAPI.h"
#include "sim/SimDevice.h"
#include "sim/SimTransport.h"
#include "wx/app/CallJournal.h"
#include "wx/app/GuiListener.h"
#include "wx/sensors/expert/SensorConfigExpertFixture.h"
#include "wx/support/NodeReceivedItems.h"
#include "wx/support/SimGatewayKit.h"

namespace studio::test {

class SensorConfigExpertLive : public SensorConfigExpert {
protected:
    static constexpr unsigned kLiveNode = 5;

    void SetUp() override
    {
        SensorConfigExpert::SetUp();
        if (IsSkipped()) {
            return;
        }
        install = std::make_unique<GuiLibraryInstall>(recording);
        settings.autoUpdate = false;
        settings.portStates[kLiveLinkName] = PORT_OPEN;
        liveNodes = {DefaultNode()};
    }
    void TearDown() override
    {
        if (device) {
            CloseLiveLink();
        }
        install.reset();
        SensorConfigExpert::TearDown();
    }

    struct LiveNode {
        unsigned address;
        unsigned hardware;
        tavorin::TavorinConfig config;
    };
    // Node 5 of hardware type 1 with a global record of 200 Hz and a
    // version-1 radio record.
    static LiveNode DefaultNode(unsigned address = kLiveNode, unsigned hardware = 1)
    {
        LiveNode node{address, hardware, {}};
        node.config.AddConfig(std::make_shared<tavorin::GlobalSamplingConfig>());
        node.config.AddConfig(std::make_shared<tavorin::RadioConfig>());
        return node;
    }

    // The nodes on the link, the dialog made and shown; returns once every
    // node's first configuration reached the dialog. Before then the library
    // reports sends as done and writes nothing.
    void StartLive()
    {
        device = std::make_unique<tavorin::sim::SimDevice>(tavorin::sim::SimDevice::Options{});
        for (const LiveNode& live : liveNodes) {
            tavorin::sim::SimNodeSpec node;
            node.address = live.address;
            node.identity = tavorin::sim::NodeIdentity::Node(live.hardware, live.address);
            node.config = live.config;
            device->AddNode(node);
        }
        device->Attach(channel);

        MakeFrame();
        frame->SetUserMode(2);
        listener = frame->GetGuiListener();
        tavorin::ConnectionAddListener(listener, L"");
        tavorin::ConnectionSettings link(kLiveLinkName.ToStdWstring(), tavorin::CONNECTION_EXTERNAL);
        link.reliableUnrouted = false;
        link.externalConnSettings.writer = channel->Writer();
        ASSERT_TRUE(tavorin::ConnectionUpdate(link));
        channel->SetReader(link.externalConnSettings.reader);
        // Selected before the nodes announce themselves: a selection forgets them.
        frame->SelectConnection({kLiveLinkName, "", 0, 1}, false);
        Idle();
        logMark = frame->GetLogLines().size();
        MakeDialog();
        ASSERT_NE(dialog, nullptr);
        dialog->Show();
        ASSERT_TRUE(PumpUntil([this] {
            for (const LiveNode& live : liveNodes) {
                const std::uint64_t serial = (std::uint64_t{live.hardware} << 19) | live.address;
                // A node of hardware type 0 reports no serial number the program takes.
                if (WorkingConfig(live.address) == nullptr ||
                    (live.hardware != 0 && frame->GetDeviceInfo(kLiveLinkName, live.address).serialNr != serial)) {
                    return false;
                }
            }
            return true;
        })) << Missing();
        Idle();
    }

    // Sends the configuration to node 5 as the dialog's pages do; the item
    // of what `wanted` names the node received from then on, empty when
    // none came (the test then fails naming what did).
    std::vector<std::uint8_t> SendAndAwait(const tavorin::TavorinConfig& configuration, const ConfigItemOf& wanted,
                                           bool logMessages = false)
    {
        const std::size_t mark = device->ConfigRecords().size();
        EXPECT_TRUE(dialog->SendConfig(kLiveLinkName, configuration, kLiveNode, logMessages, false))
            << dialog->GetSendError();
        return AwaitConfigItem(*device, mark, wanted);
    }
    // The same for one record, waiting for the write of what it is (its
    // kind, and its sensor when it holds one).
    std::vector<std::uint8_t> SendAndAwait(const std::shared_ptr<tavorin::AbstractConfig>& record,
                                           bool logMessages = false)
    {
        if (record == nullptr) {
            ADD_FAILURE() << "no record to send";
            return {};
        }
        tavorin::TavorinConfig configuration;
        configuration.AddConfig(record);
        return SendAndAwait(configuration, WriteOf(kLiveNode, *record), logMessages);
    }

    // Runs the event loop until the dialog holds node 5's record of the kind
    // as the node holds it after the last write of it, read back: after every
    // write the library asks the node for the kinds written, and the answer
    // refills the page shown then, over the edits made before it came. A test
    // that edits a page after a write waits for it first.
    void AwaitReadBack(tavorin::ConfigType kind)
    {
        const ConfigItemOf write = WriteOf(kLiveNode, kind);
        const ConfigItemOf request = RequestOf(kLiveNode, kind);
        std::string node;
        std::string shown;
        const bool came = PumpUntil([&] {
            bool asked = false;
            for (const tavorin::sim::ConfigRecord& record : device->ConfigRecords()) {
                if (write.Matches(record)) {
                    asked = false;
                } else if (request.Matches(record)) {
                    asked = true;
                }
            }
            const tavorin::TavorinConfig held = device->Config(kLiveNode);
            const tavorin::TavorinConfig* received = Find(dialog->GetReceivedConfigs(), kLiveNode);
            node = held.HasConfig(kind) ? wxString(held.GetConfig(kind)->ToString()).ToStdString() : "none";
            shown = received != nullptr && received->HasConfig(kind)
                        ? wxString(received->GetConfig(kind)->ToString()).ToStdString()
                        : "none";
            return asked && node == shown;
        });
        EXPECT_TRUE(came) << "the record of kind " << kind << " never came back; the node holds " << node
                          << ", the dialog " << shown;
        // The refill its answer queued.
        Idle();
    }

    std::string Missing() const
    {
        std::string missing;
        for (const LiveNode& live : liveNodes) {
            missing += std::to_string(live.address) + (WorkingConfig(live.address) ? " config, " : " none, ") +
                       std::to_string(frame->GetDeviceInfo(kLiveLinkName, live.address).serialNr) + "; ";
        }
        return missing;
    }

    // The node's working configuration in the dialog; empty before it arrived.
    const tavorin::TavorinConfig* WorkingConfig(unsigned address = kLiveNode) const
    {
        return Find(dialog->GetWorkingConfigs(), address);
    }
    // The link's configuration of the node in one of the dialog's stores; null when it has none.
    const tavorin::TavorinConfig* Find(const SensorConfigDialog::PortConfigs& ports, unsigned address) const
    {
        const auto port = ports.find(kLiveLinkName);
        if (port == ports.end()) {
            return nullptr;
        }
        const auto node = port->second.find(address);
        return node == port->second.end() ? nullptr : &node->second;
    }

    // Takes the sim off the channel, so that nothing is pushed into a closing
    // link, then closes the link and waits until the main window heard it
    // closed: no link outlives the test.
    void CloseLiveLink()
    {
        channel->SetReader(nullptr);
        device->Detach();
        if (frame != nullptr) {
            CloseSimLink(kLiveLinkName);
            tavorin::ConnectionRemoveListener(listener, L"");
        }
        device.reset();
    }

    const wxString kLiveLinkName = "expert-sim";
    std::vector<LiveNode> liveNodes;
    std::shared_ptr<RecordingGuiLibrary> recording = std::make_shared<RecordingGuiLibrary>();
    std::unique_ptr<GuiLibraryInstall> install;
    const std::shared_ptr<tavorin::sim::ExternalTransport> channel =
        std::make_shared<tavorin::sim::ExternalTransport>();
    std::unique_ptr<tavorin::sim::SimDevice> device;
    std::shared_ptr<GuiListener> listener;
};

}  // namespace studio::test
