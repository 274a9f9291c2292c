// The main window of the expert mode on the real library, hearing a
// simulated gateway (0x8001) with the radio nodes 5, 7 and 9 on a
// pseudo-terminal, selected and open: for the dialogs that send node
// commands, and what the nodes then received.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include <wx/listctrl.h>

#include "dll/TavorinAPI.h"
#include "sim/SimDevice.h"
#include "sim/SimTransport.h"
#include "wx/app/GuiListener.h"
#include "wx/controls/CheckedListCtrl.h"
#include "wx/support/DialogTestKit.h"
#include "wx/support/NodeCommandsFixture.h"
#include "wx/support/SimGatewayKit.h"

namespace studio::test {

class NodeDialogsOnSim : public NodeCommandsTest, protected SimLinkParts {
protected:
    static constexpr unsigned kSimGateway = 0x8001;

    void SetUp() override
    {
        NodeCommandsTest::SetUp();
        if (IsSkipped()) {
            return;
        }
        install = std::make_unique<GuiLibraryInstall>(recording);
        settings.autoUpdate = false;
        device = MakeStreamingGateway(kSimGateway, {5, 7, 9});
        device->Attach(terminal);
        simPort = wxString::FromUTF8(terminal->SlavePath());
        settings.portStates[simPort] = PORT_OPEN;
        MakeFrame();
        frame->SetUserMode(2);
        listener = frame->GetGuiListener();
        tavorin::ConnectionAddListener(listener, L"");
        ASSERT_TRUE(OpenSimLink(simPort));
        opened = true;
        // Selected before the nodes announce themselves: a selection forgets them.
        frame->SelectConnection({simPort, "", 0, 1}, false);
        Pump();
        ASSERT_TRUE(StreamUntil([this] {
            for (unsigned node : {5u, 7u, 9u}) {
                if (frame->NodeToStr(node, simPort, 0) != wxString::Format("Node %u", node)) {
                    return false;
                }
            }
            return true;
        }));
    }
    void TearDown() override
    {
        if (frame != nullptr) {
            ReleaseLink();
            Pump();
        }
        install.reset();
        NodeCommandsTest::TearDown();
    }
    bool StreamUntil(const std::function<bool()>& done) { return studio::test::StreamUntil(*device, done); }

    // From now on, what the nodes receive and the library is handed.
    void MarkSent()
    {
        Pump();
        recordMark = device->CommandRecords().size();
        recording->calls.clear();
    }
    // The nodes (by address) that received exactly these item bytes since the mark.
    std::vector<unsigned> ReceiversOf(const std::vector<std::uint8_t>& item) const
    {
        std::vector<unsigned> receivers;
        const std::vector<tavorin::sim::FlashRecord> records = device->CommandRecords();
        for (std::size_t index = recordMark; index < records.size(); ++index) {
            if (records[index].request.GetBytes() == item) {
                receivers.push_back(records[index].address);
            }
        }
        return receivers;
    }
    // The library's SendCommand calls since the mark.
    std::vector<wxString> SendCalls() const
    {
        std::vector<wxString> sends;
        for (const wxString& call : recording->calls) {
            if (call.StartsWith("SendCommand(")) {
                sends.push_back(call);
            }
        }
        return sends;
    }

    // The nodes the window handed commands to, in the order it sent them.
    std::vector<unsigned> SentNodes() const
    {
        std::vector<unsigned> nodes;
        for (const wxString& call : SendCalls()) {
            unsigned long node = 0;
            call.BeforeLast(')').AfterLast(' ').ToULong(&node);
            nodes.push_back(static_cast<unsigned>(node));
        }
        return nodes;
    }

    std::size_t recordMark = 0;
};

}  // namespace studio::test
