// The IO port dialog's mode choice: the active mode of the toggled port with
// its " (Active)" mark and sides, the capability request, the Disabled and
// Analog pages, and the read-only Common and GPIO pages.
#include <gtest/gtest.h>

#include <wx/bookctrl.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/radiobox.h>

#include "data/config/VyraDAQAutoRail.h"
#include "data/config/VyraDAQUserGPIO.h"
#include "wx/devices/IOConfigFixture.h"
#include "wx/support/DialogTestKit.h"

namespace studio::test {
namespace {

using tavorin::IOCapabilityDescriptor;

// Base of the mode tests. ShowPort2 brings the dialog to a known port, and the small readers
// return what the user would then see: the items, the selected text, the page and the Apply
// button. They look the controls up by name on each call, so they also hold after the choice has
// been refilled.
class IOConfigModeChoice : public IOConfigTest {
protected:
    // Node 5 selected with port 1's entry (and port 0's, so port 1 is not
    // first), "Port 2" toggled.
    void ShowPort2(const std::vector<IOModeID>& modes, const std::vector<IOCapabilityDescriptor>& capabilities,
                   int userMode = 0)
    {
        // The order matters: the node needs its stored entries before it is selected, and the port
        // tools exist only once it is. Tool labels count from 1 while port ids count from 0, so id
        // 1 is "Port 2".
        Make(userMode);
        Deliver(5, {{PortEntry(0, {}), PortEntry(1, modes)}, capabilities, {}});
        SelectNode(5);
        ClickTool("Port 2");
        Pump();
    }
    std::vector<wxString> Items()
    {
        const auto strings = Get<wxChoice>("ioconfig_specific_iomode_choice").GetStrings();
        return {strings.begin(), strings.end()};
    }
    wxString Selected() { return Get<wxChoice>("ioconfig_specific_iomode_choice").GetStringSelection(); }
    // The page index follows the order in ModeName, from 0 for "Disabled" to 4 for "Capabilities".
    // It can differ from the item index, because unsupported modes have no item.
    int ModePage() { return Get<wxBookCtrlBase>("ioconfig_specific_iomode").GetSelection(); }
    bool ApplyEnabled() { return Get<wxWindow>("ioconfig_apply").IsEnabled(); }
    std::vector<std::string> CapabilityRequests()
    {
        std::vector<std::string> requests;
        for (const std::string& entry : Journal()) {
            // The journal also records calls that have nothing to do with capabilities, so only
            // the matching entries are kept; their number shows how often the dialog asked.
            if (entry.find("GetIOCapabilities") != std::string::npos) {
                requests.push_back(entry);
            }
        }
        return requests;
    }
};

const char* ModeName(int page)
{
    // The names stand in page order. The index is not checked, so callers must pass 0 to 4.
    static const char* const names[] = {"Disabled", "Analog", "Trigger", "Sync", "Capabilities"};
    return names[page];
}

// The descriptors of a port, in order, and what they must lead to: the items with their mark, the
// page, the side of both radio boxes and the state of Apply.
struct ActiveCase {
    std::vector<IOModeID> modes;
    std::vector<wxString> items;
    int page;
    int side;  // of both radio boxes: 0 input, 1 output
    int apply;  // -1: decided by a page of a later item
};

class IOConfigActiveMode : public IOConfigModeChoice, public testing::WithParamInterface<ActiveCase> {};

TEST_P(IOConfigActiveMode, TheLastDescriptorDecidesThePageAndTheInputSideStays)
{
    const ActiveCase& given = GetParam();
    ShowPort2(given.modes, {Port1Capabilities()});
    EXPECT_EQ(Items(), given.items);
    EXPECT_EQ(Selected(), wxString(ModeName(given.page)) + " (Active)");
    EXPECT_EQ(ModePage(), given.page);
    // Both boxes follow the port's direction whichever page is active, so an analog port also has
    // its trigger and sync sides set.
    EXPECT_EQ(Get<wxRadioBox>("ioconfig_trigger_in_out").GetSelection(), given.side);
    EXPECT_EQ(Get<wxRadioBox>("ioconfig_sync_in_out").GetSelection(), given.side);
    // A negative value skips the check for the sync case.
    if (given.apply >= 0) {
        EXPECT_EQ(ApplyEnabled(), given.apply == 1);
    }
}

// Sync followed by Output opens page 2, since the last descriptor counts, and an Output alone at
// the end already means "Trigger". The side is 0 as soon as an Input descriptor is present, even
// when Sync follows it. A port without descriptors is "Disabled" with the sides at output.
INSTANTIATE_TEST_SUITE_P(
    Entries, IOConfigActiveMode,
    testing::Values(
        ActiveCase{{}, {"Disabled (Active)", "Analog", "Trigger", "Sync"}, 0, 1, 1},
        // The input loader finds none of the input capabilities.
        ActiveCase{{IOModeID::Input, IOModeID::TriggerInput}, {"Disabled", "Analog", "Trigger (Active)", "Sync"}, 2, 0, 0},
        ActiveCase{{IOModeID::Output, IOModeID::TriggerOutput}, {"Disabled", "Analog", "Trigger (Active)", "Sync"}, 2, 1, 1},
        ActiveCase{{IOModeID::Input, IOModeID::Sync}, {"Disabled", "Analog", "Trigger", "Sync (Active)"}, 3, 0, -1},
        ActiveCase{{IOModeID::Sync, IOModeID::Output}, {"Disabled", "Analog", "Trigger (Active)", "Sync"}, 2, 1, 1},
        ActiveCase{{IOModeID::ADC}, {"Disabled", "Analog (Active)", "Trigger", "Sync"}, 1, 1, 1}));

TEST_F(IOConfigModeChoice, AnActiveModeWithoutItsItemLeavesNothingSelectedAndApplyDisabled)
{
    IOCapabilityDescriptor capability = Port1Capabilities();
    // Without either sync side the choice gets no "Sync" item, although the port will report that
    // mode as active.
    capability.capSyncInput = false;
    capability.capSyncOutput = false;
    Make(0);
    Deliver(5, {{PortEntry(0, {}), PortEntry(1, {IOModeID::Output})}, {capability}, {}});
    SelectNode(5);
    ClickTool("Port 2");
    // The trigger page is opened first, so that the page index 2 checked at the end is known to be
    // the one left over from here.
    ASSERT_EQ(ModePage(), 2);
    // The active mode is now Sync, which has no item to select. The choice ends with no selection,
    // the page does not move, and Apply is disabled because no mode is chosen.
    Deliver(5, {{PortEntry(0, {}), PortEntry(1, {IOModeID::Input, IOModeID::Sync})}, {capability}, {}});
    ClickTool("Port 2");
    EXPECT_EQ(Items(), (std::vector<wxString>{"Disabled", "Analog", "Trigger"}));
    EXPECT_EQ(Get<wxChoice>("ioconfig_specific_iomode_choice").GetSelection(), wxNOT_FOUND);
    EXPECT_EQ(ModePage(), 2);
    EXPECT_FALSE(ApplyEnabled());
}

TEST_F(IOConfigModeChoice, WithoutCapabilitiesOnlyDisabledIsOfferedAndTheyAreAskedForOnce)
{
    Make(0);
    // With no capability listed IOConfig adds no capability descriptor at all, which means "not
    // known yet" to the dialog.
    Deliver(6, {{PortEntry(1, {})}, {}, {}});
    CallJournal::Get().Clear();
    SelectNode(6);
    EXPECT_EQ(Items(), std::vector<wxString>{"Disabled (Active)"});
    Pump();
    EXPECT_EQ(CapabilityRequests(), std::vector<std::string>{"SensorConfigDialog::GetIOCapabilities(COM1, 6)"});

    // An entry with an empty list: known to have none, so nothing is asked.
    dialog->OnConfigUpdate("COM1", 6, IOConfig({{PortEntry(1, {})}, {}, {}}, {}, true));
    ASSERT_EQ(dialog->GetIOCapabilities().at("COM1").count(6), 1U);
    CallJournal::Get().Clear();
    // The choice is rebuilt directly, the step that would ask again if the capabilities still
    // counted as unknown.
    dialog->SelectActiveIOModePage();
    Pump();
    EXPECT_TRUE(CapabilityRequests().empty());
    EXPECT_EQ(Items(), std::vector<wxString>{"Disabled (Active)"});
}

TEST_F(IOConfigModeChoice, CapabilitiesStaySelectedOnAnotherPortWhoseActiveModeIsMarked)
{
    IOCapabilityDescriptor port0 = Port1Capabilities();
    port0.ioID = 0;
    Make(2);
    Deliver(5, {{PortEntry(0, {IOModeID::ADC}), PortEntry(1, {})}, {port0, Port1Capabilities()}, {}});
    SelectNode(5);
    ClickTool("Port 2");
    auto& choice = Get<wxChoice>("ioconfig_specific_iomode_choice");
    // Setting the selection from code sends no event in wxWidgets, so the event of a user's pick
    // is sent by hand below.
    choice.SetStringSelection("Capabilities");
    wxCommandEvent pick(wxEVT_CHOICE, choice.GetId());
    choice.ProcessWindowEvent(pick);
    ClickTool("Port 1");
    // Port 1's active mode is Analog, but the page picked by the user wins over it. The active
    // mode is still visible through its mark in the item list.
    EXPECT_EQ(Selected(), "Capabilities");
    EXPECT_EQ(ModePage(), 4);
    EXPECT_EQ(Items(), (std::vector<wxString>{"Disabled", "Analog (Active)", "Trigger", "Sync", "Capabilities"}));
}

TEST_F(IOConfigModeChoice, TheFirstCapabilityEntryDecidesTheItemsAndTheLastThePage)
{
    IOCapabilityDescriptor first = Port1Capabilities();
    first.capADC = false;
    IOCapabilityDescriptor last = Port1Capabilities();
    last.capInputPolarityInverse = true;
    // Both entries carry port id 1. The first lacks the ADC, so "Analog" is missing; the last
    // allows inverted polarity, which enables that box and Apply. With the plain capabilities
    // alone the same descriptors leave Apply disabled.
    ShowPort2({IOModeID::Input, IOModeID::TriggerInput}, {first, last});
    EXPECT_EQ(Items(), (std::vector<wxString>{"Disabled", "Trigger (Active)", "Sync"}));
    EXPECT_TRUE(Get<wxWindow>("ioconfig_input_invert_polarity").IsEnabled());
    EXPECT_TRUE(ApplyEnabled());
}

TEST_F(IOConfigModeChoice, ApplyingTheActiveTriggerBuildsTheTriggerPage)
{
    ShowPort2({IOModeID::Output, IOModeID::TriggerOutput}, {Port1Capabilities()});
    ASSERT_EQ(Selected(), "Trigger (Active)");
    const auto built = dialog->GetIOModeSelected();
    ASSERT_TRUE(built);
    const auto expected = dialog->GetIOModeTrigger();
    ASSERT_TRUE(expected);
    // The two results are separate objects behind pointers, so their text forms are compared.
    EXPECT_EQ(built->ToString(), expected->ToString());
}

// ---- Disabled and Analog ----

TEST_F(IOConfigModeChoice, DisabledSendsThePortWithoutModesAndAnalogSendsNothing)
{
    ShowPort2({}, {Port1Capabilities()});
    auto expected = std::make_shared<tavorin::IOConfiguration>();
    // The descriptor gets its port id but no mode, and that is how a port is switched to disabled.
    expected->descriptors.push_back(std::make_shared<tavorin::IOConfigurationDescriptorSpecific>(std::uint8_t{1}));
    const auto disabled = dialog->GetIOModeDisabled();
    ASSERT_TRUE(disabled);
    EXPECT_EQ(disabled->ToString(), expected->ToString());
    // The analog page has nothing to send, so the result is null and callers must check it.
    EXPECT_FALSE(dialog->GetIOModeAnalog());
}

struct AnalogCase {
    bool adc;
    bool dac;
    bool supported;
};

class IOConfigAnalog : public IOConfigModeChoice, public testing::WithParamInterface<AnalogCase> {};

TEST_P(IOConfigAnalog, TheAnalogPageNeedsAnAnalogCapability)
{
    IOCapabilityDescriptor capability = Port1Capabilities();
    capability.capADC = GetParam().adc;
    capability.capDAC = GetParam().dac;
    // The choice lists "Analog" only for a port that can run it: the item
    // is added here by hand to reach the page's own check.
    ShowPort2({}, {capability});
    auto& choice = Get<wxChoice>("ioconfig_specific_iomode_choice");
    choice.Append("Analog");
    // The last index is the item just appended, even when the choice already lists "Analog" for a
    // supported port.
    choice.SetSelection(static_cast<int>(choice.GetCount()) - 1);
    // The event carries no selection, so the handler has to take the mode from the choice itself.
    wxCommandEvent none;
    dialog->OnIOModeSelect(none);
    EXPECT_EQ(ModePage(), 1);
    EXPECT_EQ(ApplyEnabled(), GetParam().supported);
    // Either the ADC or the DAC is enough. With neither, the page still opens, but Apply is
    // disabled and the bar shows a warning.
    EXPECT_EQ(dialog->GetInfoBarText(), GetParam().supported ? "" : "This mode is not supported.");
    EXPECT_EQ(dialog->GetInfoBarFlags(), GetParam().supported ? 0 : wxICON_WARNING);
}

INSTANTIATE_TEST_SUITE_P(Capabilities, IOConfigAnalog,
                         testing::Values(AnalogCase{false, false, false}, AnalogCase{false, true, true},
                                         AnalogCase{true, false, true}));

// ---- Common ----

TEST_F(IOConfigModeChoice, TheCommonPageShowsTheGatewaySupplyReadOnly)
{
    Make(2);
    Deliver(5, {{PortEntry(0, {}), GatewayEntry(true)}, {}, {}});
    SelectNode(5);
    ClickTool("Common");
    auto& box = Get<wxCheckBox>("ioconfig_common_5over6v6");
    EXPECT_TRUE(box.GetValue());
    EXPECT_FALSE(box.IsEnabled());
    // The return value tells whether the selected node has a common entry; loading again does not
    // change the box.
    EXPECT_TRUE(dialog->LoadIOCommon());

    // This delivery replaces node 5's entries with a list that has no common entry. Loading then
    // fails and also clears the tick, so the old value does not stay on the page.
    Deliver(5, {{PortEntry(0, {})}, {}, {}});
    EXPECT_FALSE(dialog->LoadIOCommon());
    EXPECT_FALSE(box.GetValue());
    EXPECT_FALSE(box.IsEnabled());
}

// ---- GPIO ----

struct IOConfigModesGpioCase {
    const char* name;
    int userGPIO;  // -1: no user GPIO descriptor; else its mode, enabled
    bool gpioEnabled;
    bool wake;
    bool ticked;
    int item;
    std::vector<const char*> enabledButtons;
};

// Runs the GPIO page on channel settings put together from the case: a user GPIO, a wake-up source
// or neither.
class IOConfigGpio : public IOConfigModeChoice, public testing::WithParamInterface<IOConfigModesGpioCase> {};

// The buttons of both groups. Each case walks the whole list, so a button that is wrongly enabled
// fails as well as one that is wrongly disabled.
const char* const kGpioButtons[] = {
    "ioconfig_gcc_gpio_command_get",
    "ioconfig_gcc_gpio_command_set_high",
    "ioconfig_gcc_gpio_command_set_low",
    "ioconfig_gcc_gpio_command_toggle",
    "ioconfig_gcc_gpio_command_get_trigger_time",
    "ioconfig_gcc_wakeup_command_get_trigger_time",
    "ioconfig_gcc_wakeup_command_log_trigger_time",
};

TEST_P(IOConfigGpio, TheGpioPageShowsTheChannelsUserGpioAndWakeUpSource)
{
    const IOConfigModesGpioCase& given = GetParam();
    // A part that the case leaves out gets no descriptor at all, which differs from a descriptor
    // that is present but switched off.
    std::vector<std::shared_ptr<tavorin::VyraDAQChannelConfig>> channels;
    if (given.userGPIO >= 0) {
        auto gpio = std::make_shared<tavorin::VyraDAQChannelConfigUserGPIO>();
        gpio->enableUserGPIO = given.gpioEnabled;
        gpio->gpioMode = static_cast<std::uint8_t>(given.userGPIO);
        channels.push_back(gpio);
    }
    if (given.wake) {
        auto source = std::make_shared<tavorin::VyraDAQChannelConfigWakeupSource>();
        source->useAsWakeupSource = true;
        channels.push_back(source);
    }
    Make(2);
    // Deliver passes no channel settings, so the configuration is built here. Instance 3 becomes
    // the mask 1 << 2 = 4, and the toolbar has to show it as "GPIO 3" again.
    dialog->OnConfigUpdate("COM1", 5, IOConfig({{PortEntry(0, {})}, {}, {3}}, channels));
    SelectNode(5);
    ClickTool("GPIO 3");
    EXPECT_EQ(Get<wxCheckBox>("ioconfig_gcc_gpio_enabled").GetValue(), given.ticked);
    EXPECT_EQ(Get<wxChoice>("ioconfig_gcc_gpio_mode").GetSelection(), given.item);
    // These three only display the configuration, so they stay disabled in all cases, even when
    // ticked.
    for (const char* name : {"ioconfig_gcc_gpio_enabled", "ioconfig_gcc_wakeup_enabled", "ioconfig_gcc_gpio_mode"}) {
        EXPECT_FALSE(Get<wxWindow>(name).IsEnabled()) << name;
    }
    EXPECT_EQ(Get<wxCheckBox>("ioconfig_gcc_wakeup_enabled").GetValue(), given.wake);
    for (const char* button : kGpioButtons) {
        // The names are compared as strings, since comparing two char pointers would compare
        // addresses.
        const bool expected = std::find_if(given.enabledButtons.begin(), given.enabledButtons.end(), [button](const char* name) {
                                  return std::string(name) == button;
                              }) != given.enabledButtons.end();
        EXPECT_EQ(Get<wxWindow>(button).IsEnabled(), expected) << button;
    }
    EXPECT_TRUE(dialog->LoadGPIO());
}

// The GPIO mode decides the buttons: an input can be read and asked for its trigger time, an
// output can be set and toggled, an analog pin can only be read. "Off" still shows its mode but
// enables nothing. Without a GPIO descriptor no mode is selected, while the wake-up buttons depend
// only on their own source.
INSTANTIATE_TEST_SUITE_P(
    Channels, IOConfigGpio,
    testing::Values(
        IOConfigModesGpioCase{"Input", 0, true, false, true, 0,
                 {"ioconfig_gcc_gpio_command_get", "ioconfig_gcc_gpio_command_get_trigger_time"}},
        IOConfigModesGpioCase{"Output", 1, true, false, true, 1,
                 {"ioconfig_gcc_gpio_command_set_high", "ioconfig_gcc_gpio_command_set_low",
                  "ioconfig_gcc_gpio_command_toggle"}},
        IOConfigModesGpioCase{"Analog", 2, true, false, true, 2, {"ioconfig_gcc_gpio_command_get"}},
        IOConfigModesGpioCase{"Off", 1, false, false, false, 1, {}},
        IOConfigModesGpioCase{"WakeUp", -1, false, true, false, wxNOT_FOUND,
                 {"ioconfig_gcc_wakeup_command_get_trigger_time", "ioconfig_gcc_wakeup_command_log_trigger_time"}},
        IOConfigModesGpioCase{"Nothing", -1, false, false, false, wxNOT_FOUND, {}}),
    [](const testing::TestParamInfo<IOConfigModesGpioCase>& info) { return std::string(info.param.name); });

TEST_F(IOConfigModeChoice, ScreenshotsOfTheFourPortPages)
{
    IOCapabilityDescriptor port0 = Port1Capabilities();
    port0.ioID = 0;
    auto gpio = std::make_shared<tavorin::VyraDAQChannelConfigUserGPIO>();
    gpio->enableUserGPIO = true;
    Make(2);
    dialog->OnConfigUpdate(
        "COM1", 5,
        IOConfig({{PortEntry(0, {IOModeID::Output, IOModeID::TriggerOutput}), GatewayEntry(true)}, {port0}, {1}},
                 {gpio}));
    SelectNode(5);
    dialog->Show();
    auto& book = Get<wxBookCtrlBase>("ioconfig_specific_common");
    // The page numbers do not follow the order of the tools: page 2 is the one for a node without
    // ports, so GPIO is page 3.
    const std::pair<const char*, int> tools[] = {{"Port 1", 0}, {"Common", 1}, {"GPIO 1", 3}};
    for (const auto& [tool, page] : tools) {
        ClickTool(tool);
        EXPECT_EQ(book.GetSelection(), page) << tool;
        // The part before the space names the picture: "Port 1" gives "IOConfigPagePort". "Common"
        // has no space and is used whole.
        SaveScreenshot(dialog, wxString("IOConfigPage") + wxString(tool).BeforeFirst(' '));
    }
    // Node 6 is known but never got a configuration, so selecting it leads to the page without
    // ports.
    SelectNode(6);
    EXPECT_EQ(book.GetSelection(), 2);
    SaveScreenshot(dialog, "IOConfigPageNoPorts");
    dialog->Hide();
}

}  // namespace
}  // namespace studio::test
