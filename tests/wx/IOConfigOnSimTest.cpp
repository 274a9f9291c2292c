// The IO port dialog end to end with a simulated node over an external link:
// the ports its configuration and capabilities bring, a read of a port as
// the node receives it, and the dialog's four pages.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "data/command/IOConfigCommands.h"
#include "wx/DialogTestKit.h"
#include "wx/ExternalSimNode.h"
#include "wx/IOConfigFixture.h"

namespace studio::test {
namespace {

using namespace tavorin;

// Runs the IO port dialog against an ExternalSimNode, while a recording library is installed as
// the GUI's library. Start must be called by the test itself; it builds the node, the frame and
// the dialog and opens the link last.
class IOConfigOnSim : public IOConfigTest {
protected:
    void SetUp() override
    {
        IOConfigTest::SetUp();
        if (IsSkipped()) {
            return;
        }
        install = std::make_unique<GuiLibraryInstall>(recording);
        settings.portStates[kIOSimPort] = PORT_OPEN;
    }
    void TearDown() override
    {
        // The node is absent if Start was never reached. Otherwise its link is released and
        // pending events are handled while the frame exists; the object itself goes last, after
        // the base has cleaned up.
        if (sim) {
            sim->Release();
            Pump();
        }
        install.reset();
        IOConfigTest::TearDown();
        sim.reset();
    }

    // Node 5 with ports 0 and 1, the gateway entry and data-acquisition
    // channel instance 1, in expert mode: the dialog shown before the link
    // opens, so that it shows "No Ports" first.
    void Start()
    {
        const auto held = IOConfig(
            {{PortEntry(0, {IOModeID::Output, IOModeID::TriggerOutput}),
              PortEntry(1, {IOModeID::Input, IOModeID::TriggerInput}), GatewayEntry(false)},
             {},
             {1}});
        // The capabilities fit the modes above: port 0 can do output and trigger output, port 1
        // input and trigger input.
        IOCapabilityDescriptor port0;
        port0.ioID = 0;
        port0.capOutput5v = true;
        port0.capOutput6v6 = true;
        port0.capTriggerOutputLevel = true;
        IOCapabilityDescriptor port1;
        port1.ioID = 1;
        port1.capInputLowThreshold = true;
        port1.capTriggerInputEdge = true;
        const auto capabilities = IOConfig({{}, {port0, port1}, {}});
        sim = std::make_unique<ExternalSimNode>(kIOSimPort, 11, *held, *capabilities);
        MakeFrame();
        frame->SetUserMode(2);
        frame->SelectConnection({kIOSimPort, "", 0, 1}, false);
        Pump();
        wxCommandEvent open;
        // Calls the frame's handler directly, as the menu would; it makes the dialog, which the
        // next line only fetches.
        frame->OnIOConfig(open);
        dialog = frame->GetIOConfigDialog(false).get();
        ASSERT_NE(dialog, nullptr);
        ASSERT_TRUE(PumpUntil([this] { return dialog->IsShownOnScreen(); }));
        ASSERT_TRUE(sim->Open(*frame));
    }
    // The capabilities are kept by port and then by node address, so both levels are looked up; a
    // port without an entry counts as not arrived.
    bool CapabilitiesArrived() const
    {
        const auto port = dialog->GetIOCapabilities().find(kIOSimPort);
        return port != dialog->GetIOCapabilities().end() && port->second.count(ExternalSimNode::kAddress) != 0;
    }
    // Capability requests (other-axis requests for sensor 1's capability
    // descriptor) the node received.
    unsigned CapabilityRequests() const
    {
        unsigned count = 0;
        for (const sim::ConfigRecord& record : sim->Device().ConfigRecords()) {
            if (!record.request) {
                continue;
            }
            const TavorinConfig request(record.item, 5);
            const auto& arguments = request.GetRequestData();
            // Adds 1 or 0 per record. The size is tested before arguments 2 and 3 are read, so a
            // shorter request counts as 0 and is not read past its end.
            count += request.GetDBF().Get(CONFIG_OTHER_AXIS + 2) && arguments.size() > 3 && arguments[2] == 1 &&
                     arguments[3] == 1;
        }
        return count;
    }

    // An empty result means that no picture was saved, which fails the test but lets it go on.
    void Shot(const wxString& name) { EXPECT_FALSE(SaveScreenshot(dialog, name).empty()) << name; }

    static inline const wxString kIOSimPort = "io-sim";
    std::shared_ptr<RecordingGuiLibrary> recording = std::make_shared<RecordingGuiLibrary>();
    std::unique_ptr<GuiLibraryInstall> install;
    std::unique_ptr<ExternalSimNode> sim;
};

TEST_F(IOConfigOnSim, ThePortsOfTheNodeAreToolsAndAReadReachesIt)
{
    Start();
    EXPECT_EQ(ToolLabels(), std::vector<wxString>{"No Ports"});
    Shot("ioconfig-sim-no-ports");

    const std::vector<wxString> tools{"Port 1", "Port 2", "Common", "GPIO 1"};
    // The condition also acts: the node can be selected only once the dialog lists it, so each
    // pass tries until it is the selected one. Capabilities and tools must then both be right in
    // the same pass.
    ASSERT_TRUE(PumpUntil([&] {
        const auto& nodes = dialog->GetNodeIDs();
        if (std::find(nodes.begin(), nodes.end(), ExternalSimNode::kAddress) != nodes.end() &&
            dialog->GetSelectedNodeID() != ExternalSimNode::kAddress) {
            SelectNode(ExternalSimNode::kAddress);
        }
        return CapabilitiesArrived() && ToolLabels() == tools;
    })) << ToolLabels().size();
    Pump();
    // One request while the node had no capability entry.
    EXPECT_GE(CapabilityRequests(), 1u);
    // Puts the actual number in the test report, since the check above only sets a lower limit.
    RecordProperty("capabilityRequests", static_cast<int>(CapabilityRequests()));

    ClickTool("Port 2");
    Pump();
    Shot("ioconfig-sim-port-modes");
    sim->Mark();
    // Discards the lines logged so far, so that the later call returns just those of the read.
    NewLog();
    Press("ioconfig_input_command_read");
    // The tools count from one and the request from zero: "Port 2" is port 1 here. The expected
    // bytes come from the same command class, so the check is that the node received them
    // unchanged.
    const std::vector<std::uint8_t> read =
        TavorinCommands(std::make_shared<IOConfigInputReadRequest>(std::uint8_t{1})).GetBytes();
    ASSERT_TRUE(PumpUntil([this] { return !sim->Commands().empty(); }));
    // Gives a surplus command time to arrive; the comparison below allows exactly one.
    Pump();
    EXPECT_EQ(sim->Commands(), std::vector<std::vector<std::uint8_t>>{read});
    EXPECT_EQ(NewLog(), (std::vector<std::pair<LogLevels, std::string>>{{LOGLEVEL_INFO, "Reading Node 5 Port 2..."}}));

    // The two remaining pages are opened and captured only; their content is not compared.
    for (const auto& [tool, file] : {std::pair{"Common", "ioconfig-sim-common"}, {"GPIO 1", "ioconfig-sim-gpio"}}) {
        ClickTool(tool);
        Pump();
        Shot(file);
    }
}

}  // namespace
}  // namespace studio::test
