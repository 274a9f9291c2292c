// The IO port dialog end to end with a simulated node over an external link:
// the ports its configuration and capabilities bring, a read of a port as
// the node receives it, the dialog's four pages, and an applied output range
// stored, asked for again and reset.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <wx/checkbox.h>
#include <wx/choice.h>

#include "data/command/IOConfigCommands.h"
#include "data/command/ServiceCommands.h"
#include "data/config/IOCommonDescriptor.h"
#include "data/config/IOModeDescriptor.h"
#include "wx/devices/IOConfigFixture.h"
#include "wx/support/DialogTestKit.h"
#include "wx/support/ExternalSimNode.h"

namespace studio::test {
namespace {

using namespace tavorin;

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
        if (sim) {
            sim->Release();
            Pump();
        }
        install.reset();
        IOConfigTest::TearDown();
        sim.reset();
    }

    // Node 5 holding `held` and answering `capabilities`, in expert mode: the
    // dialog shown before the link opens, so that it shows "No Ports" first.
    void Start(const IOParts& held, const std::vector<IOCapabilityDescriptor>& capabilities)
    {
        sim = std::make_unique<ExternalSimNode>(kIOSimPort, 11, *IOConfig(held), *IOConfig({{}, capabilities, {}}));
        MakeFrame();
        frame->SetUserMode(2);
        frame->SelectConnection({kIOSimPort, "", 0, 1}, false);
        Pump();
        wxCommandEvent open;
        frame->OnIOConfig(open);
        dialog = frame->GetIOConfigDialog(false).get();
        ASSERT_NE(dialog, nullptr);
        ASSERT_TRUE(PumpUntil([this] { return dialog->IsShownOnScreen(); }));
        ASSERT_TRUE(sim->Open(*frame));
    }
    // Node 5 chosen once listed, until its capabilities have arrived and the
    // toolbar holds `tools`.
    bool UntilPorts(const std::vector<wxString>& tools)
    {
        const bool shown = PumpUntil([&] {
            const auto& nodes = dialog->GetNodeIDs();
            if (std::find(nodes.begin(), nodes.end(), ExternalSimNode::kAddress) != nodes.end() &&
                dialog->GetSelectedNodeID() != ExternalSimNode::kAddress) {
                SelectNode(ExternalSimNode::kAddress);
            }
            return CapabilitiesArrived() && ToolLabels() == tools;
        });
        Pump();
        return shown;
    }
    // Whether the node received a configuration item of these bytes since the mark.
    bool ReceivedItem(const std::vector<std::uint8_t>& item) const
    {
        const std::vector<sim::ConfigRecord> records = sim->ConfigsSinceMark();
        return std::any_of(records.begin(), records.end(),
                           [&](const sim::ConfigRecord& record) { return record.item == item; });
    }
    // The node's IO configuration as it holds it now.
    std::shared_ptr<IOConfiguration> NodeIO()
    {
        const TavorinConfig held = sim->Device().Config(ExternalSimNode::kAddress);
        return std::dynamic_pointer_cast<IOConfiguration>(held.GetOtherAxisConfig(1).specificSensorSettings);
    }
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
            count += request.GetDBF().Get(CONFIG_OTHER_AXIS + 2) && arguments.size() > 3 && arguments[2] == 1 &&
                     arguments[3] == 1;
        }
        return count;
    }

    void Shot(const wxString& name) { EXPECT_FALSE(SaveScreenshot(dialog, name).empty()) << name; }

    static inline const wxString kIOSimPort = "io-sim";
    std::shared_ptr<RecordingGuiLibrary> recording = std::make_shared<RecordingGuiLibrary>();
    std::unique_ptr<GuiLibraryInstall> install;
    std::unique_ptr<ExternalSimNode> sim;
};

TEST_F(IOConfigOnSim, ThePortsOfTheNodeAreToolsAndAReadReachesIt)
{
    // Ports 0 and 1, the gateway entry and data-acquisition channel instance 1.
    IOCapabilityDescriptor port1;
    port1.ioID = 1;
    port1.capInputLowThreshold = true;
    Start({{PortEntry(0, {IOModeID::Output, IOModeID::TriggerOutput}),
            PortEntry(1, {IOModeID::Input, IOModeID::TriggerInput}), GatewayEntry(false)},
           {},
           {1}},
          {port1});
    EXPECT_EQ(ToolLabels(), std::vector<wxString>{"No Ports"});
    Shot("ioconfig-sim-no-ports");

    ASSERT_TRUE(UntilPorts({"Port 1", "Port 2", "Common", "GPIO 1"})) << ToolLabels().size();
    // One request while the node had no capability entry.
    EXPECT_GE(CapabilityRequests(), 1u);
    RecordProperty("capabilityRequests", static_cast<int>(CapabilityRequests()));

    ClickTool("Port 2");
    Pump();
    Shot("ioconfig-sim-port-modes");
    sim->Mark();
    NewLog();
    Press("ioconfig_input_command_read");
    const std::vector<std::uint8_t> read =
        TavorinCommands(std::make_shared<IOConfigInputReadRequest>(std::uint8_t{1})).GetBytes();
    ASSERT_TRUE(sim->AwaitCommand(read));
    Pump();
    // The validator's own requests share the wire.
    const auto commands = sim->Commands();
    EXPECT_EQ(std::count(commands.begin(), commands.end(), read), 1);
    EXPECT_EQ(NewLog(), (std::vector<std::pair<LogLevels, std::string>>{{LOGLEVEL_INFO, "Reading Node 5 Port 2..."}}));

    for (const auto& [tool, file] : {std::pair{"Common", "ioconfig-sim-common"}, {"GPIO 1", "ioconfig-sim-gpio"}}) {
        ClickTool(tool);
        Pump();
        Shot(file);
    }
}

TEST_F(IOConfigOnSim, AnAppliedRangeIsStoredAndTheNodeIsAskedAgainAndReset)
{
    IOCapabilityDescriptor port0;
    port0.ioID = 0;
    port0.capOutput5v = true;
    port0.capOutput6v6 = true;
    port0.capTriggerOutputLevel = true;
    IOCapabilityDescriptor port1;
    port1.ioID = 1;
    port1.capInputLowThreshold = true;
    port1.capTriggerInputEdge = true;
    Start({{PortEntry(0, {IOModeID::Output, IOModeID::TriggerOutput}),
            PortEntry(1, {IOModeID::Input, IOModeID::TriggerInput}), GatewayEntry(false)},
           {},
           {}},
          {port0, port1});
    ASSERT_TRUE(UntilPorts({"Port 1", "Port 2", "Common"}));
    ClickTool("Port 1");
    Pump();
    auto& voltage = Get<wxChoice>("ioconfig_output_voltage");
    voltage.SetStringSelection("0.0 - 6.6");
    wxCommandEvent chosen(wxEVT_CHOICE, voltage.GetId());
    chosen.SetEventObject(&voltage);
    chosen.SetInt(voltage.GetSelection());
    voltage.ProcessWindowEvent(chosen);
    Pump();
    Shot("ioconfig-sim-output-range");

    // Apply, Yes: the node holds the new level and the gateway supply.
    sim->Mark();
    answer = wxYES;
    Press("ioconfig_apply");
    ASSERT_FALSE(sim->AwaitWrite(CONFIG_OTHER_AXIS, 1).empty());
    const auto io = NodeIO();
    ASSERT_TRUE(io);
    ASSERT_EQ(io->descriptors.size(), 3u) << io->ToString();
    const auto port = std::dynamic_pointer_cast<IOConfigurationDescriptorSpecific>(io->descriptors[0]);
    ASSERT_TRUE(port);
    const auto output = std::dynamic_pointer_cast<IOModeDescriptorOutput>(port->modeDescriptors.at(0));
    ASSERT_TRUE(output);
    EXPECT_EQ(output->highlevelVoltage, 6600);
    const auto common = std::dynamic_pointer_cast<IOConfigurationDescriptorCommon>(io->descriptors[2]);
    ASSERT_TRUE(common);
    EXPECT_TRUE(std::static_pointer_cast<IOCommonDescriptorKorGWSync>(common->commonDescriptor)->select6v6Over5v);
    // The library asks again for what it wrote; the answer ticks the Common page's box.
    ClickTool("Common");
    EXPECT_TRUE(PumpUntil([this] { return Get<wxCheckBox>("ioconfig_common_5over6v6").GetValue(); }));

    // Store: the node's answer is collected on the bar.
    sim->Mark();
    Press("ioconfig_store");
    const wxString stored = "Configuration successfully saved for: Node 5";
    ASSERT_TRUE(PumpUntil([&] { return dialog->GetInfoBarText() == stored; })) << dialog->GetInfoBarText();
    // The validator's own requests share the wire.
    const auto commands = sim->Commands();
    EXPECT_EQ(std::count(commands.begin(), commands.end(),
                         TavorinCommands(std::make_shared<ServiceStoreConfigRequest>()).GetBytes()),
              1);
    EXPECT_EQ(dialog->GetInfoBarFlags(), wxICON_INFORMATION);
    Shot("ioconfig-sim-stored");

    // Request: the IO configuration, then, once it has arrived, the capabilities.
    TavorinConfig request;
    request.SetIsRequest(true);
    request.AddConfig(CONFIG_OTHER_AXIS, -1, AXIS_CONFIGURATION);
    sim->Mark();
    const unsigned capabilityRequests = CapabilityRequests();
    Press("ioconfig_request");
    EXPECT_TRUE(PumpUntil(
        [&] { return ReceivedItem(request.GetBytes()) && CapabilityRequests() > capabilityRequests; }));

    // Restore, Yes: the reset request reaches the node.
    TavorinConfig reset = request;
    reset.SetIsDefault(true);
    sim->Mark();
    Press("ioconfig_restore");
    EXPECT_TRUE(PumpUntil([&] { return ReceivedItem(reset.GetBytes()); }));
}

}  // namespace
}  // namespace studio::test
