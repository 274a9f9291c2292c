// The IO port dialog's port toolbar and pages, the main toolbar's output
// list, the capabilities page, and every direct command as the scripted
// library receives it.
#include <gtest/gtest.h>

#include <wx/bookctrl.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/stattext.h>

#include "data/TavorinCommands.h"
#include "data/command/GccCommands.h"
#include "data/command/IOConfigCommands.h"
#include "wx/devices/IOConfigFixture.h"

namespace studio::test {
namespace {

using tavorin::IOCapabilityDescriptor;

// Node 5: ports 0, 2 and 3, a common entry, channel instances 1 and 2.
IOParts Node5Parts()
{
    // The three brace groups are stored entries, capability entries and channel instances; the
    // empty middle group leaves node 5 without capabilities. Stored port numbers count from 0 and
    // tool labels from 1, so entry 2 appears as "Port 3". Entry 3 lists its two modes in the
    // reverse order of entry 0, so a test can tell that the order does not matter.
    return {{PortEntry(0, {IOModeID::Output, IOModeID::TriggerOutput}), PortEntry(2, {IOModeID::Output}),
             PortEntry(3, {IOModeID::TriggerOutput, IOModeID::Output}), CommonEntry()},
            {},
            {1, 2}};
}

// Wraps the command as it would be sent and returns its text, so that a test compares the whole
// envelope in the recorded sentCommands and not single fields.
std::wstring Envelope(const std::shared_ptr<tavorin::TavorinCommand>& command)
{
    return tavorin::TavorinCommands(command).ToString();
}

class IOConfigPorts : public IOConfigTest {
protected:
    // Node 5 with its ports, selected, in the user mode.
    void MakeWithNode5(int userMode = 2)
    {
        // The dialog has to exist before the node's data is delivered, and the data has to be
        // there before the node is selected.
        Make(userMode);
        Deliver(5, Node5Parts());
        SelectNode(5);
        // Creating, delivering and selecting may leave commands, journal entries and log lines
        // behind. Clearing them here lets a test count from zero, for example expect exactly one
        // sent command after one press.
        library->sentCommands.clear();
        CallJournal::Get().Clear();
        NewLog();
    }
    // The tests expect these page indices: 0 for a port's modes, 1 for Common, 2 for the text
    // shown without ports and 3 for a GPIO channel.
    int Page() { return Get<wxBookCtrlBase>("ioconfig_specific_common").GetSelection(); }
    bool Enabled(const char* name) { return Get<wxWindow>(name).IsEnabled(); }
};

TEST_F(IOConfigPorts, ToolsFollowTheStoredPortsInExpertAndDefaultMode)
{
    // Set before the dialog is made, because the toolbar's bitmaps are checked straight after
    // creation.
    settings.toolbarBitmapSize = 16;
    MakeWithNode5(2);
    EXPECT_EQ(ToolLabels(), (std::vector<wxString>{"Port 1", "Port 3", "Port 4", "Common", "GPIO 1", "GPIO 2"}));
    wxAuiToolBar* bar = dialog->GetPortToolbar();
    // A setting of 16 gives 24 by 24 bitmaps, while the setting of 32 further down is used
    // unchanged.
    EXPECT_EQ(bar->FindToolByIndex(0)->GetBitmapBundle().GetDefaultSize(), wxSize(24, 24));
    EXPECT_TRUE(bar->FindToolByIndex(4)->GetBitmapBundle().IsOk());

    // The first dialog and frame must be gone before MakeWithNode5 builds the second pair. The
    // dialog's holder is released first, then the frame is destroyed.
    frame->GetIOConfigDialog(false).reset();
    frame->Destroy();
    Pump();
    // wxWidgets defers the deletion of a destroyed top-level window to idle time, so one idle pass
    // is run here before the pointer is dropped.
    wxTheApp->ProcessIdle();
    frame = nullptr;
    settings.toolbarBitmapSize = 32;
    MakeWithNode5(0);
    // User mode 0 leaves out the Common and GPIO tools although the delivered data is the same as
    // in mode 2.
    EXPECT_EQ(ToolLabels(), (std::vector<wxString>{"Port 1", "Port 3", "Port 4"}));
    EXPECT_EQ(dialog->GetPortToolbar()->FindToolByIndex(0)->GetBitmapBundle().GetDefaultSize(), wxSize(32, 32));
}

TEST_F(IOConfigPorts, ANodeWithoutDataOffersOnlyNoPorts)
{
    MakeWithNode5();
    // Nothing was delivered for node 6, so its toolbar falls back to the single placeholder tool,
    // whose label is also what GetSelectedIOPort returns.
    SelectNode(6);
    EXPECT_EQ(ToolLabels(), std::vector<wxString>{"No Ports"});
    EXPECT_EQ(dialog->GetSelectedIOPort(), "No Ports");
    EXPECT_EQ(Page(), 2);
    EXPECT_EQ(Get<wxStaticText>("ioconfig_no_io_text").GetLabel(), "No I/O ports detected.");

    auto& choice = Get<wxChoice>("ioconfig_node");
    // Setting a wxChoice from code sends no event, so the handler is called by hand afterwards.
    // With no selection the page gives a different text than for a node without ports.
    choice.SetSelection(wxNOT_FOUND);
    wxCommandEvent none;
    dialog->OnSelectNode(none);
    EXPECT_EQ(Get<wxStaticText>("ioconfig_no_io_text").GetLabel(), "No node selected");
}

// One row per kind of tool. Store and restore share one flag because the dialog is expected to
// enable or disable them together.
struct PageCase {
    const char* tool;
    int page;
    bool apply;
    bool storeRestore;
};

class IOConfigPages : public IOConfigPorts, public testing::WithParamInterface<PageCase> {};

TEST_P(IOConfigPages, TheToggledToolChoosesThePage)
{
    MakeWithNode5();
    ClickTool(GetParam().tool);
    EXPECT_EQ(Page(), GetParam().page);
    EXPECT_EQ(Enabled("ioconfig_apply"), GetParam().apply);
    EXPECT_EQ(Enabled("ioconfig_store"), GetParam().storeRestore);
    EXPECT_EQ(Enabled("ioconfig_restore"), GetParam().storeRestore);
}

// With node 5's data a port tool offers store and restore but not apply, a GPIO tool offers none
// of the three, and Common offers all of them.
INSTANTIATE_TEST_SUITE_P(Tools, IOConfigPages,
                         testing::Values(PageCase{"Port 3", 0, false, true}, PageCase{"GPIO 1", 3, false, false},
                                         PageCase{"Common", 1, true, true}));

TEST_F(IOConfigPorts, AnotherNodeKeepsTheSamePortOrTogglesTheFirst)
{
    Make();
    Deliver(5, Node5Parts());
    // Entries 1 and 2 become "Port 2" and "Port 3", so node 6 shares only "Port 3" with node 5.
    Deliver(6, {{PortEntry(1, {IOModeID::Output}), PortEntry(2, {IOModeID::Output})}, {}, {}});
    struct Case {
        const char* before;
        const char* after;
    };
    // "Port 3" exists on both nodes and stays toggled. "Port 4" is missing on node 6, so the first
    // tool there, "Port 2", is toggled instead.
    for (const Case& given : {Case{"Port 3", "Port 3"}, Case{"Port 4", "Port 2"}}) {
        // Going back to node 5 in each round gives the second case the same start as the first.
        SelectNode(5);
        ClickTool(given.before);
        SelectNode(6);
        EXPECT_EQ(dialog->GetSelectedIOPort(), given.after) << given.before;
    }
}

TEST_F(IOConfigPorts, TheMainToolbarListsPortsWithBothOutputModes)
{
    Make();
    // Ports 0 and 3 hold both output modes, in opposite order; ports 1 and 2 hold just one each.
    // The expected list is therefore {0, 3}, in stored numbers and not in the labels' numbers.
    Deliver(5, {{PortEntry(0, {IOModeID::Output, IOModeID::TriggerOutput}), PortEntry(1, {IOModeID::TriggerOutput}),
                 PortEntry(2, {IOModeID::Output}), PortEntry(3, {IOModeID::TriggerOutput, IOModeID::Output})},
                {},
                {}});
    CallJournal::Get().Clear();
    dialog->UpdateIOToolbarMenu("COM1", 0);
    EXPECT_EQ(Journal(), std::vector<std::string>{"TavorinStudio::UpdateIOToolbarMenu(5, {0, 3})"});
    CallJournal::Get().Clear();
    // No data was delivered for COM2, so the main window must not be called at all, not even with
    // an empty list.
    dialog->UpdateIOToolbarMenu("COM2", 0);
    EXPECT_TRUE(Journal().empty());
}

TEST_F(IOConfigPorts, TheToolbarBoxesFollowTheSettingAndHandTheirClickToTheMainWindow)
{
    settings.toolbarShowIOButtons = true;
    Make();
    dialog->UpdateIOToolbar();
    EXPECT_TRUE(Get<wxCheckBox>("ioconfig_output_command_toolbar").GetValue());
    EXPECT_TRUE(Get<wxCheckBox>("ioconfig_gcc_gpio_command_toolbar").GetValue());
    // The box keeps following the setting while it is hidden.
    EXPECT_FALSE(Get<wxCheckBox>("ioconfig_gcc_gpio_command_toolbar").IsShown());

    CallJournal::Get().Clear();
    auto& box = Get<wxCheckBox>("ioconfig_output_command_toolbar");
    // SetValue sends no event, so the click is built and processed by hand. The value is changed
    // first because a real click also has the new state in place when its handler runs.
    box.SetValue(false);
    wxCommandEvent click(wxEVT_CHECKBOX, box.GetId());
    click.SetEventObject(&box);
    box.ProcessWindowEvent(click);
    const auto journal = Journal();
    ASSERT_FALSE(journal.empty());
    // Only the first entry is compared, since the handler may cause further calls after it.
    EXPECT_EQ(journal.front(), "TavorinStudio::OnToolbarToggleIOButtons()");
    EXPECT_FALSE(settings.toolbarShowIOButtons);
}

// ---- Direct commands ----

TEST_F(IOConfigPorts, ReadingAPortSendsTheInputReadAndLogsIt)
{
    MakeWithNode5();
    // This delivery replaces node 5's entries with a single input port. The records are cleared
    // once more below, because the new data may cause traffic of its own.
    Deliver(5, {{PortEntry(1, {IOModeID::Input})}, {}, {}});
    ClickTool("Port 2");
    library->sentCommands.clear();
    NewLog();
    Press("ioconfig_input_command_read");
    ASSERT_EQ(library->sentCommands.size(), 1U);
    EXPECT_EQ(library->sentCommands[0].port, L"COM1");
    EXPECT_EQ(library->sentCommands[0].node, 5U);
    // The label "Port 2" turns into port number 1 in the command, while the log line keeps the
    // label's number.
    EXPECT_EQ(library->sentCommands[0].envelope,
              Envelope(std::make_shared<tavorin::IOConfigInputReadRequest>(std::uint8_t{1})));
    EXPECT_EQ(NewLog(), (std::vector<std::pair<LogLevels, std::string>>{{LOGLEVEL_INFO, "Reading Node 5 Port 2..."}}));

    // The node forgotten, the tool still toggled: the read goes to every node.
    dialog->OnNodeUpdate("COM1", 5, true);
    library->sentCommands.clear();
    Press("ioconfig_input_command_read");
    ASSERT_EQ(library->sentCommands.size(), 1U);
    // With the node gone from the dialog's data the command is addressed to 0xFFFF instead of 5.
    EXPECT_EQ(library->sentCommands[0].node, 0xFFFFU);
}

// One press of an output button: the tool and command choice before it, then the command, log line
// and toggle state expected after it.
struct SetCase {
    const char* tool;
    // Index in the command choice. In the rows below, 0 follows the port's modes (force for "Port
    // 1", which has trigger output, write for "Port 3", which has not), 1 writes and 2 forces even
    // on "Port 3".
    int choice;
    const char* button;
    bool forced;  // trigger-output force, else output write
    // Counted from 0, so one less than the number in the tool's label.
    unsigned port;
    bool level;
    const char* log;
    const char* toggleLabel;
    bool toggleEnabled;
};

class IOConfigSet : public IOConfigPorts, public testing::WithParamInterface<SetCase> {};

TEST_P(IOConfigSet, TheOutputButtonsSendByTheCommandChoice)
{
    const SetCase& given = GetParam();
    MakeWithNode5();
    ClickTool(given.tool);
    // No event follows this selection, so the button's handler has to read the choice at the
    // moment of the press.
    Get<wxChoice>("ioconfig_output_command_cmd").SetSelection(given.choice);
    NewLog();
    Press(given.button);
    ASSERT_EQ(library->sentCommands.size(), 1U);
    const auto port = static_cast<std::uint8_t>(given.port);
    const std::wstring expected =
        given.forced ? Envelope(std::make_shared<tavorin::IOConfigTriggerOutputForceRequest>(port, given.level))
                     : Envelope(std::make_shared<tavorin::IOConfigOutputWriteRequest>(port, given.level));
    EXPECT_EQ(library->sentCommands[0].envelope, expected);
    EXPECT_EQ(library->sentCommands[0].node, 5U);
    EXPECT_EQ(NewLog(), (std::vector<std::pair<LogLevels, std::string>>{{LOGLEVEL_INFO, given.log}}));
    auto& toggle = Get<wxButton>("ioconfig_output_command_toggle");
    EXPECT_EQ(toggle.GetLabel(), given.toggleLabel);
    EXPECT_EQ(toggle.IsEnabled(), given.toggleEnabled);
    // The dialog remembers the level it sent last; the toggle's label names the opposite one,
    // which the next toggle would send.
    EXPECT_EQ(dialog->GetOutputLevel(), given.level);
}

// In the third row the toggle starts from the initial low level, so it sends high and its label
// then offers low. The "Port 3" rows keep the plain, disabled toggle even when the force command
// is chosen, as that port has no trigger output mode.
INSTANTIATE_TEST_SUITE_P(
    Buttons, IOConfigSet,
    testing::Values(
        SetCase{"Port 1", 0, "ioconfig_output_command_set_high", true, 0, true,
                "Setting Output of Node 5 Port 1 High...", "Toggle (Low)", true},
        SetCase{"Port 1", 0, "ioconfig_output_command_set_low", true, 0, false,
                "Setting Output of Node 5 Port 1 Low...", "Toggle (High)", true},
        SetCase{"Port 1", 0, "ioconfig_output_command_toggle", true, 0, true,
                "Setting Output of Node 5 Port 1 High...", "Toggle (Low)", true},
        SetCase{"Port 3", 0, "ioconfig_output_command_set_high", false, 2, true,
                "Setting Output of Node 5 Port 3 High...", "Toggle", false},
        SetCase{"Port 3", 1, "ioconfig_output_command_set_low", false, 2, false,
                "Setting Output of Node 5 Port 3 Low...", "Toggle", false},
        SetCase{"Port 3", 2, "ioconfig_output_command_set_high", true, 2, true,
                "Setting Output of Node 5 Port 3 High...", "Toggle", false}));

TEST_F(IOConfigPorts, TheMainToolbarsForceOnlyRelabelsTheToggle)
{
    MakeWithNode5();
    dialog->SendIOTriggerForceCommand("COM1", 5, 0, true);
    // The caller reports the new level separately, as sending the force does not by itself pass
    // through the dialog's buttons.
    dialog->UpdateIOToggleButton(true, true);
    ASSERT_EQ(library->sentCommands.size(), 1U);
    EXPECT_EQ(library->sentCommands[0].envelope,
              Envelope(std::make_shared<tavorin::IOConfigTriggerOutputForceRequest>(std::uint8_t{0}, true)));
    EXPECT_EQ(Get<wxButton>("ioconfig_output_command_toggle").GetLabel(), "Toggle (Low)");
    // The level kept by the dialog stays low: a force from outside its own buttons changes the
    // label and nothing else.
    EXPECT_FALSE(dialog->GetOutputLevel());
}

struct IOConfigPortsGpioCase {
    const char* button;
    // A plain function pointer is enough because the lambdas in GpioCases capture nothing. Their
    // explicit return type is needed, as each one creates a different command class.
    std::shared_ptr<tavorin::TavorinCommand> (*command)(std::uint8_t mask);
};

std::vector<IOConfigPortsGpioCase> GpioCases()
{
    using namespace tavorin;
    return {
        {"ioconfig_gcc_gpio_command_get", [](std::uint8_t m) -> std::shared_ptr<TavorinCommand> {
             return std::make_shared<GCCCommandVyraGPIOGetRequest>(m);
         }},
        {"ioconfig_gcc_gpio_command_set_high", [](std::uint8_t m) -> std::shared_ptr<TavorinCommand> {
             // The second argument is the level, 1 for high and 0 for low, so both set buttons
             // share one request type.
             return std::make_shared<GCCCommandVyraGPIOSetRequest>(m, std::uint16_t{1});
         }},
        {"ioconfig_gcc_gpio_command_set_low", [](std::uint8_t m) -> std::shared_ptr<TavorinCommand> {
             return std::make_shared<GCCCommandVyraGPIOSetRequest>(m, std::uint16_t{0});
         }},
        {"ioconfig_gcc_gpio_command_toggle", [](std::uint8_t m) -> std::shared_ptr<TavorinCommand> {
             return std::make_shared<GCCCommandVyraGPIOToggleRequest>(m);
         }},
        {"ioconfig_gcc_gpio_command_get_trigger_time", [](std::uint8_t m) -> std::shared_ptr<TavorinCommand> {
             return std::make_shared<GCCCommandVyraGPIOGetTriggerTimeRequest>(m);
         }},
        {"ioconfig_gcc_wakeup_command_get_trigger_time", [](std::uint8_t m) -> std::shared_ptr<TavorinCommand> {
             return std::make_shared<GCCCommandVyraWakeupGetTriggerTimeRequest>(m);
         }},
        {"ioconfig_gcc_wakeup_command_log_trigger_time", [](std::uint8_t m) -> std::shared_ptr<TavorinCommand> {
             return std::make_shared<GCCCommandVyraWakeupLogTriggerTimeRequest>(m);
         }},
    };
}

TEST_F(IOConfigPorts, EachGpioButtonSendsItsCommandForTheChannelsBit)
{
    Make();
    // No ports and no common entry: the toolbar holds only the tool of channel instance 3, which
    // the loop can then find at index 0.
    Deliver(5, {{}, {}, {3}});
    SelectNode(5);
    struct Instance {
        const char* tool;
        std::uint8_t mask;
    };
    // The mask has one bit per channel, counted from 1: instance 3 gives 1 << 2 = 0x04. A ninth
    // channel would need 0x100, which does not fit into eight bits, so the command is still sent
    // but with mask 0.
    for (const Instance& instance : {Instance{"GPIO 3", 0x04}, Instance{"GPIO 9", 0x00}}) {
        // Channel instances end at 8: the ninth is a relabelled tool.
        dialog->GetPortToolbar()->FindToolByIndex(0)->SetLabel(instance.tool);
        // Only the label has changed, so the channel number must come from the label of the
        // toggled tool.
        ClickTool(instance.tool);
        for (const IOConfigPortsGpioCase& given : GpioCases()) {
            SCOPED_TRACE(std::string(instance.tool) + " " + given.button);
            library->sentCommands.clear();
            NewLog();
            Press(given.button);
            ASSERT_EQ(library->sentCommands.size(), 1U);
            EXPECT_EQ(library->sentCommands[0].envelope, Envelope(given.command(instance.mask)));
            EXPECT_EQ(library->sentCommands[0].node, 5U);
            EXPECT_TRUE(NewLog().empty()) << "a sent GPIO command logs nothing";
        }
    }
}

TEST_F(IOConfigPorts, ARefusedSendIsLoggedAsAnError)
{
    MakeWithNode5();
    // The scripted library now refuses each send. The error line has to replace the usual
    // "Reading..." line, and it must also appear for GPIO commands, which log nothing when they
    // succeed.
    library->sendResult = false;
    const struct {
        const char* tool;
        const char* button;
    } cases[] = {{"Port 1", "ioconfig_input_command_read"}, {"GPIO 2", "ioconfig_gcc_gpio_command_toggle"}};
    for (const auto& given : cases) {
        ClickTool(given.tool);
        NewLog();
        Press(given.button);
        EXPECT_EQ(NewLog(), (std::vector<std::pair<LogLevels, std::string>>{
                                {LOGLEVEL_ERROR, "Unable to send command to COM1."}}))
            << given.button;
    }
}

TEST_F(IOConfigPorts, CommandsWithoutANumberedToolSendNothing)
{
    MakeWithNode5();
    ClickTool("Common");
    const struct {
        const char* button;
        const char* log;
    } cases[] = {
        {"ioconfig_input_command_read", "IOConfigDialog: OnCommandRead: no port selected"},
        {"ioconfig_output_command_toggle", "IOConfigDialog: OnCommandSet: no port selected"},
        {"ioconfig_gcc_gpio_command_get", "IOConfigDialog: OnCommandGCC: no port selected"},
    };
    // "Common" carries no number, so each handler stops with a debug line naming itself instead of
    // sending.
    for (const auto& given : cases) {
        NewLog();
        Press(given.button);
        EXPECT_EQ(NewLog(), (std::vector<std::pair<LogLevels, std::string>>{{LOGLEVEL_DEBUG, given.log}}));
    }
    // A port tool has a number, but a GPIO command needs a GPIO tool and must not take the port's
    // number for a channel.
    ClickTool("Port 1");
    Press("ioconfig_gcc_gpio_command_get");
    // Covers all presses of this test, since the list was last cleared in MakeWithNode5. The level
    // check after it shows that the refused toggle did not flip the remembered level.
    EXPECT_TRUE(library->sentCommands.empty());
    EXPECT_FALSE(dialog->GetOutputLevel());
}

// ---- Capabilities ----

TEST_F(IOConfigPorts, TheLastMatchingCapabilityEntryIsShown)
{
    MakeWithNode5();
    IOCapabilityDescriptor adc;
    adc.ioID = 1;
    adc.capADC = true;
    IOCapabilityDescriptor dac;
    dac.ioID = 1;
    dac.capDAC = true;
    // Both entries describe port 1. The later one replaces the earlier instead of being merged
    // with it, so DAC is ticked and ADC is not.
    Deliver(5, {{PortEntry(1, {IOModeID::Input})}, {adc, dac}, {}});
    ClickTool("Port 2");
    CallJournal::Get().Clear();
    EXPECT_FALSE(dialog->LoadCapabilities());
    EXPECT_TRUE(Get<wxCheckBox>("ioconfig_capabilities_dac").GetValue());
    EXPECT_FALSE(Get<wxCheckBox>("ioconfig_capabilities_adc").GetValue());
    // Pending events run first, so a request that LoadCapabilities had merely queued would still
    // show up in the journal.
    Pump();
    EXPECT_TRUE(Journal().empty()) << "nothing to ask for";
}

TEST_F(IOConfigPorts, WithoutCapabilitiesAllBoxesClearAndOneRequestGoesOut)
{
    MakeWithNode5();
    Deliver(6, {{PortEntry(0, {IOModeID::Input})}, {}, {}});
    SelectNode(6);
    // Ticked by hand so that the check below proves the boxes are cleared and were not simply
    // empty from the start.
    Get<wxCheckBox>("ioconfig_capabilities_adc").SetValue(true);
    // Selecting node 6 may itself have queued a request. It is drained and its records dropped, so
    // that the single request counted below comes from LoadCapabilities.
    Pump();
    CallJournal::Get().Clear();
    library->sentConfigurations.clear();
    EXPECT_FALSE(dialog->LoadCapabilities());
    // The capabilities page holds the 30 boxes and nothing else.
    int ticked = 0;
    int count = 0;
    // Walks the siblings of one known box, so a box added to the page or lost from it changes the
    // count as well.
    for (wxWindow* child : Get<wxWindow>("ioconfig_capabilities_adc").GetParent()->GetChildren()) {
        if (auto* box = dynamic_cast<wxCheckBox*>(child)) {
            ++count;
            ticked += box->GetValue() ? 1 : 0;
        }
    }
    EXPECT_EQ(count, 30);
    EXPECT_EQ(ticked, 0);
    Pump();
    const auto journal = Journal();
    // The request is counted after the pump and must occur exactly once; other journal entries are
    // allowed beside it.
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "SensorConfigDialog::GetIOCapabilities(COM1, 6)"), 1);
    ASSERT_EQ(library->sentConfigurations.size(), 1U);
    EXPECT_EQ(library->sentConfigurations[0].node, 6U);
    tavorin::TavorinConfig request;
    request.SetIsRequest(true);
    request.AddConfig(tavorin::CONFIG_OTHER_AXIS, 1, tavorin::AXIS_CAPABILITY);
    // Comparing the bytes fixes the whole request, including the axis configuration type and
    // sensor number, and not only its receiver.
    EXPECT_EQ(library->sentConfigurations[0].bytes, request.GetBytes());
}

}  // namespace
}  // namespace studio::test
