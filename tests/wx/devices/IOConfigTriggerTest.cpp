// The IO port dialog's Trigger page: both loaders against the received
// entries and the capability entry, the gating of its controls by user
// mode, the builders' checks and results, and the side switch.
#include <gtest/gtest.h>

#include <wx/bookctrl.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/radiobox.h>

#include "wx/devices/IOConfigFixture.h"
#include "wx/support/DialogTestKit.h"

namespace studio::test {
namespace {

using tavorin::IOCapabilityDescriptor;
using Modes = std::vector<std::shared_ptr<tavorin::IOModeDescriptor>>;

// The builders give a box this background when its text fails a check, and the default one back
// when it passes.
const wxColour kIOConfigTriggerRed(255, 0, 0);

// Adds both thresholds to the fixture's port id 1. A port with neither of them is refused as an
// input, which one test below brings about by clearing both flags.
IOCapabilityDescriptor InputCapabilities()
{
    IOCapabilityDescriptor capability = Port1Capabilities();
    capability.capInputLowThreshold = true;
    capability.capInputHighThreshold = true;
    return capability;
}

// Gives port id 0 three plain ranges and two 50-ohm ranges, so a test can tell from the list which
// termination was used. Toggle is left out; the test that needs it adds the flag itself.
IOCapabilityDescriptor TriggerOutputCapabilities()
{
    IOCapabilityDescriptor capability;
    capability.ioID = 0;
    capability.capOutput5v = true;
    capability.capOutput10v = true;
    capability.capOutputNeg10v = true;
    capability.capOutput3v350imp = true;
    capability.capOutput5v50imp = true;
    capability.capTriggerOutputPulse = true;
    capability.capTriggerOutputLevel = true;
    return capability;
}

// Both set flags are on, as the builder sends them while the two threshold enable boxes are
// ticked. The threshold test unticks those boxes and therefore builds its expected input by hand.
std::shared_ptr<tavorin::IOModeDescriptorInput> Input(std::int16_t low, std::int16_t high)
{
    auto input = std::make_shared<tavorin::IOModeDescriptorInput>();
    input->lowLevelThreshold = low;
    input->highLevelThreshold = high;
    input->setLowLevelThreshold = true;
    input->setHighLevelThreshold = true;
    return input;
}

// Type 0 is shown as "Edge" and type 1 as "Level".
std::shared_ptr<tavorin::IOModeDescriptorTriggerInput> TriggerInput(std::uint32_t type)
{
    auto trigger = std::make_shared<tavorin::IOModeDescriptorTriggerInput>();
    trigger->triggerType = type;
    return trigger;
}

// Levels are in thousandths of a volt. The set flags are not touched here, so a test that uses the
// result as an expected output has to turn both on, because the builder does.
std::shared_ptr<tavorin::IOModeDescriptorOutput> OutputLevels(std::int16_t low, std::int16_t high, bool fiftyOhm = false)
{
    auto output = std::make_shared<tavorin::IOModeDescriptorOutput>();
    output->lowLevelVoltage = low;
    output->highlevelVoltage = high;
    output->enable50OhmImp = fiftyOhm;
    return output;
}

// Type 0 is shown as "Pulse", 1 as "Level" and 2 as "Toggle". The numbers differ from the input
// side, where 0 is "Edge".
std::shared_ptr<tavorin::IOModeDescriptorTriggerOutput> TriggerOutput(std::uint32_t type)
{
    auto trigger = std::make_shared<tavorin::IOModeDescriptorTriggerOutput>();
    trigger->triggerType = type;
    return trigger;
}

// The text form of a configuration, so that results compare field by field.
class IOConfigTrigger : public IOConfigTest {
protected:
    // Node 5 with the one port entry, its tool toggled and the Trigger page shown.
    void ShowPort(unsigned id, const Modes& modes, const IOCapabilityDescriptor& capability, int userMode = 0)
    {
        Make(userMode);
        Deliver(5, {{PortWith(id, modes)}, {capability}, {}});
        SelectNode(5);
        // Ids count from zero and labels from one, so id 1 is "Port 2".
        ClickTool(wxString::Format("Port %u", id + 1));
        ChooseMode("Trigger");
    }
    void ChooseMode(const wxString& mode)
    {
        auto& choice = Get<wxChoice>("ioconfig_specific_iomode_choice");
        for (unsigned item = 0; item < choice.GetCount(); ++item) {
            // Compares the whole first word of the label. BeforeFirst() returns the full text when
            // there is no space, so a label of one word matches too.
            if (choice.GetString(item).BeforeFirst(' ') == mode) {
                choice.SetSelection(static_cast<int>(item));
            }
        }
        // Selecting an item in code sends no event, so the handler has to be started by hand.
        wxCommandEvent pick(wxEVT_CHOICE, choice.GetId());
        choice.ProcessWindowEvent(pick);
    }
    void ChooseSide(int side)
    {
        auto& radio = Get<wxRadioBox>("ioconfig_trigger_in_out");
        radio.SetSelection(side);
        wxCommandEvent pick(wxEVT_RADIOBOX, radio.GetId());
        // A real radio box event carries the new selection, so the made-up one has to carry it as
        // well; a handler that reads it from the event would otherwise see 0 for either side.
        pick.SetInt(side);
        radio.ProcessWindowEvent(pick);
    }
    std::vector<wxString> Items(const char* name)
    {
        const auto strings = Get<wxChoice>(name).GetStrings();
        return {strings.begin(), strings.end()};
    }
    // SetValue() sends no checkbox event, so handlers that react to a click do not run. It also
    // works on a disabled box, which lets a test set a state whatever the capabilities allow.
    void Tick(const char* name, bool ticked) { Get<wxCheckBox>(name).SetValue(ticked); }
    void Type(const char* name, const wxString& text) { Get<wxComboBox>(name).SetValue(text); }
    bool Enabled(const char* name) { return Get<wxWindow>(name).IsEnabled(); }
    // IsShown() reports the window's own flag and ignores its parents, so it gives a useful answer
    // although most tests leave the dialog hidden.
    bool Shown(const char* name) { return Get<wxWindow>(name).IsShown(); }
};

// ---- Input side ----

TEST_F(IOConfigTrigger, TheInputLoaderShowsTheReceivedInputAndTrigger)
{
    // Receiving a trigger is what ticks the enable box; without one it stays clear, as the test of
    // hidden controls checks. The value 0.5 is exact as a float, so its text form has no rounding
    // tail.
    auto trigger = TriggerInput(0);
    trigger->holdOffTime = 0.5F;
    trigger->startLogging = true;
    ShowPort(1, {Input(100, 2000), trigger}, InputCapabilities());
    EXPECT_EQ(Get<wxComboBox>("ioconfig_input_lowthreshold").GetValue(), "100");
    EXPECT_EQ(Get<wxComboBox>("ioconfig_input_highthreshold").GetValue(), "2000");
    EXPECT_EQ(Get<wxComboBox>("ioconfig_input_trigger_holdoff").GetValue(), "0.5");
    EXPECT_EQ(Items("ioconfig_input_trigger_type"), std::vector<wxString>{"Edge"});
    EXPECT_EQ(Get<wxChoice>("ioconfig_input_trigger_type").GetStringSelection(), "Edge");
    EXPECT_TRUE(Get<wxCheckBox>("ioconfig_input_trigger_enable").GetValue());
    EXPECT_TRUE(Get<wxCheckBox>("ioconfig_input_trigger_action_startlog").GetValue());
    EXPECT_TRUE(Enabled("ioconfig_input_command_read"));
    EXPECT_FALSE(Enabled("ioconfig_output_command_set_high"));
    EXPECT_FALSE(Enabled("ioconfig_output_command_set_low"));
    EXPECT_TRUE(Enabled("ioconfig_apply"));
    EXPECT_TRUE(dialog->LoadIOModeTriggerInput());
}

struct InputTypeCase {
    const char* name;
    bool edge;
    bool level;
    // Signed so that -1 can stand beside the real types; it is cast only when a trigger is added.
    int receivedType;  // -1: no TriggerInput received
    std::vector<wxString> items;
    wxString selected;
    std::uint32_t sent;
};

class IOConfigTriggerInputTypes : public IOConfigTrigger, public testing::WithParamInterface<InputTypeCase> {};

// Checks the way in and the way out in one pass: flags and received type fill the list, and the
// selected text must then turn back into the right number in the built configuration.
TEST_P(IOConfigTriggerInputTypes, TheTypeListFollowsTheCapabilitiesAndTheReceivedType)
{
    const InputTypeCase& given = GetParam();
    IOCapabilityDescriptor capability = InputCapabilities();
    capability.capTriggerInputEdge = given.edge;
    capability.capTriggerInputLevel = given.level;
    Modes modes{Input(0, 0)};
    if (given.receivedType >= 0) {
        modes.push_back(TriggerInput(static_cast<std::uint32_t>(given.receivedType)));
    }
    ShowPort(1, modes, capability);
    EXPECT_EQ(Items("ioconfig_input_trigger_type"), given.items);
    EXPECT_EQ(Get<wxChoice>("ioconfig_input_trigger_type").GetStringSelection(), given.selected);
    // Needed when no trigger was received, since the box is then clear and the builder would send
    // the input alone.
    Tick("ioconfig_input_trigger_enable", true);
    auto trigger = TriggerInput(given.sent);
    EXPECT_EQ(Text(dialog->GetIOModeTrigger()), Expected({PortWith(1, {Input(0, 0), trigger})}));
}

// In the first case "Level" is the only item and sits at index 0, yet 1 is sent, so the number
// must come from the text and not from the position. In the second case both types are offered and
// the received 0 selects "Edge".
INSTANTIATE_TEST_SUITE_P(
    Types, IOConfigTriggerInputTypes,
    testing::Values(InputTypeCase{"LevelOnly", false, true, -1, {"Level"}, "Level", 1},
                    InputTypeCase{"ReceivedEdge", false, true, 0, {"Edge", "Level"}, "Edge", 0}),
    [](const testing::TestParamInfo<InputTypeCase>& info) { return std::string(info.param.name); });

struct ThresholdCase {
    const char* low;
    const char* high;
    const char* errors;
};

class IOConfigThresholds : public IOConfigTrigger, public testing::WithParamInterface<ThresholdCase> {};

// The enable boxes decide only the set flags. With both unticked the two texts are still parsed,
// checked and sent, so a bad text stops the build even for a threshold that is switched off.
TEST_P(IOConfigThresholds, ThresholdsAreCheckedAsSixteenBitNumbersWhateverTheirBoxesSay)
{
    const ThresholdCase& given = GetParam();
    ShowPort(1, {Input(0, 0)}, InputCapabilities());
    auto& low = Get<wxComboBox>("ioconfig_input_lowthreshold");
    auto& high = Get<wxComboBox>("ioconfig_input_highthreshold");
    const wxColour plain = low.GetBackgroundColour();
    // A failed check first, so a pass must give the default colour back.
    Type("ioconfig_input_lowthreshold", "x");
    Type("ioconfig_input_highthreshold", "x");
    EXPECT_FALSE(dialog->GetIOModeTriggerInput());
    ASSERT_EQ(low.GetBackgroundColour(), kIOConfigTriggerRed);

    // Unticked only after the failed check, so that the second build differs from the first in its
    // flags as well as in its texts.
    Tick("ioconfig_input_lowthreshold_enable", false);
    Tick("ioconfig_input_highthreshold_enable", false);
    Tick("ioconfig_input_trigger_enable", false);
    Type("ioconfig_input_lowthreshold", given.low);
    Type("ioconfig_input_highthreshold", given.high);
    const auto built = dialog->GetIOModeTriggerInput();
    const wxString errors = given.errors;
    // Works because each message names only its own threshold: "low" does not occur in the high
    // message, nor "high" in the low one.
    EXPECT_EQ(low.GetBackgroundColour(), errors.Contains("low") ? kIOConfigTriggerRed : plain);
    EXPECT_EQ(high.GetBackgroundColour(), errors.Contains("high") ? kIOConfigTriggerRed : plain);
    if (errors.empty()) {
        // Built without Input(), because the set flags must stay off here while the numbers are
        // still sent.
        auto input = std::make_shared<tavorin::IOModeDescriptorInput>();
        input->lowLevelThreshold = 32767;
        input->highLevelThreshold = -32768;
        EXPECT_EQ(Text(built), Expected({PortWith(1, {input})}));
        // The failed build at the start left a message, so this shows that a passing build clears
        // it.
        EXPECT_EQ(dialog->GetInfoBarText(), "");
    } else {
        EXPECT_FALSE(built);
        EXPECT_EQ(dialog->GetInfoBarText(), errors);
        EXPECT_EQ(dialog->GetInfoBarFlags(), wxICON_ERROR);
    }
}

// The first case uses both ends of the 16-bit range. 32768 is one too high and -32769 one too low,
// so neither may wrap around. In the last case a number followed by letters fails as a whole, an
// empty text fails too, and both messages appear with low first.
INSTANTIATE_TEST_SUITE_P(Texts, IOConfigThresholds,
                         testing::Values(ThresholdCase{"32767", "-32768", ""},
                                         ThresholdCase{"32768", "0", "Invalid low threshold."},
                                         ThresholdCase{"0", "-32769", "Invalid high threshold."},
                                         ThresholdCase{"12ab", "", "Invalid low threshold.\nInvalid high threshold."}));

// The builder does not stop at the first bad box: the threshold and hold-off errors are gathered
// and shown together, in that order.
TEST_F(IOConfigTrigger, TheHoldOffIsCheckedOnlyWithTheTriggerAndAfterTheThresholds)
{
    ShowPort(1, {Input(0, 0)}, InputCapabilities());
    Tick("ioconfig_input_trigger_enable", true);
    Type("ioconfig_input_lowthreshold", "x");
    Type("ioconfig_input_trigger_holdoff", "abc");
    EXPECT_FALSE(dialog->GetIOModeTriggerInput());
    EXPECT_EQ(dialog->GetInfoBarText(), "Invalid low threshold.\nInvalid hold-off time.");
    EXPECT_EQ(Get<wxComboBox>("ioconfig_input_trigger_holdoff").GetBackgroundColour(), kIOConfigTriggerRed);

    Type("ioconfig_input_lowthreshold", "0");
    // The type written out for the first pair also fixes that of the second. A hold-off of -1 is
    // accepted and sent as it is, because only the text form is checked and not the sign.
    for (const auto& [text, seconds] : {std::pair<const char*, float>{"0.5", 0.5F}, {"-1", -1.0F}}) {
        Type("ioconfig_input_trigger_holdoff", text);
        auto trigger = TriggerInput(0);
        trigger->holdOffTime = seconds;
        EXPECT_EQ(Text(dialog->GetIOModeTriggerInput()), Expected({PortWith(1, {Input(0, 0), trigger})})) << text;
    }

    // Without the trigger the hold-off is not read.
    Tick("ioconfig_input_trigger_enable", false);
    // The same text was refused above while the trigger was on, so the passing build proves that
    // the box is skipped.
    Type("ioconfig_input_trigger_holdoff", "abc");
    EXPECT_EQ(Text(dialog->GetIOModeTriggerInput()), Expected({PortWith(1, {Input(0, 0)})}));
}

// Goes through GetIOModeTrigger(), the builder for whichever side the page shows, where other
// tests here call the input builder directly. The input comes first in the port's modes and the
// trigger follows it; the comparison covers that order.
TEST_F(IOConfigTrigger, AnEdgeTriggerWithItsActionsIsSentAfterTheInput)
{
    ShowPort(1, {Input(0, 0)}, InputCapabilities());
    Tick("ioconfig_input_trigger_enable", true);
    Get<wxChoice>("ioconfig_input_trigger_type").SetStringSelection("Edge");
    Tick("ioconfig_input_trigger_action_startlog", true);
    Tick("ioconfig_input_trigger_action_sendtimestamp", true);
    Type("ioconfig_input_trigger_holdoff", "0");
    auto trigger = TriggerInput(0);
    trigger->startLogging = true;
    trigger->sendTimestampMessage = true;
    EXPECT_EQ(Text(dialog->GetIOModeTrigger()), Expected({PortWith(1, {Input(0, 0), trigger})}));
}

TEST_F(IOConfigTrigger, ControlsWithoutTheirCapabilityAreHiddenOrShownDisabledByUserMode)
{
    for (const int userMode : {0, 2}) {
        SCOPED_TRACE(userMode);
        // Runs before the first dialog is made as well, so each pass starts from the same empty
        // state.
        Unmake();
        ShowPort(1, {Input(0, 0)}, InputCapabilities(), userMode);
        // A control whose capability is missing is hidden in user mode 0 and shown but disabled in
        // user mode 2. The hold-off box and its label follow the same rule.
        EXPECT_EQ(Shown("ioconfig_input_invert_polarity"), userMode == 2);
        EXPECT_FALSE(Enabled("ioconfig_input_invert_polarity"));
        EXPECT_EQ(Shown("ioconfig_input_trigger_holdoff"), userMode == 2);
        EXPECT_EQ(Shown("ioconfig_input_trigger_holdoff_text"), userMode == 2);
    }
    Unmake();
    // With the hold-off capability the controls are shown even in user mode 0. They stay disabled
    // because no trigger was received and its enable box is clear, so being shown and being
    // enabled depend on different conditions.
    IOCapabilityDescriptor capability = InputCapabilities();
    capability.capTriggerInputHoldOff = true;
    ShowPort(1, {Input(0, 0)}, capability, 0);
    EXPECT_FALSE(Get<wxCheckBox>("ioconfig_input_trigger_enable").GetValue());
    for (const char* name : {"ioconfig_input_trigger_holdoff", "ioconfig_input_trigger_holdoff_text"}) {
        EXPECT_TRUE(Shown(name)) << name;
        EXPECT_FALSE(Enabled(name)) << name;
    }
}

TEST_F(IOConfigTrigger, AnInputWithoutInputCapabilitiesIsNotSupported)
{
    IOCapabilityDescriptor capability = InputCapabilities();
    // Both flags have to go for the input to be refused here, and the refusal holds although an
    // input was received.
    capability.capInputLowThreshold = false;
    capability.capInputHighThreshold = false;
    ShowPort(1, {Input(0, 0)}, capability);
    EXPECT_FALSE(Enabled("ioconfig_apply"));
    EXPECT_EQ(dialog->GetInfoBarText(), "This mode is not supported.");
    EXPECT_EQ(dialog->GetInfoBarFlags(), wxICON_WARNING);
    EXPECT_FALSE(dialog->LoadIOModeTriggerInput());
}

// ---- Output side ----

TEST_F(IOConfigTrigger, TheOutputLoaderShowsTheRangesTypesAndButtons)
{
    // The received output has no 50-ohm termination, so the 3.3 V range that exists only with 50
    // ohm is missing from the list. The command buttons follow the direction: setting levels is
    // possible, reading an input is not.
    ShowPort(0, {OutputLevels(0, 5000), TriggerOutput(1)}, TriggerOutputCapabilities());
    EXPECT_EQ(Items("ioconfig_output_voltage"), (std::vector<wxString>{"0.0 - 5.0", "0.0 - 10.0", "-10.0 - 10.0"}));
    EXPECT_EQ(Get<wxChoice>("ioconfig_output_voltage").GetStringSelection(), "0.0 - 5.0");
    EXPECT_EQ(Items("ioconfig_output_trigger_type"), (std::vector<wxString>{"Pulse", "Level"}));
    EXPECT_EQ(Get<wxChoice>("ioconfig_output_trigger_type").GetStringSelection(), "Level");
    EXPECT_TRUE(Enabled("ioconfig_output_command_set_high"));
    EXPECT_TRUE(Enabled("ioconfig_output_command_set_low"));
    EXPECT_FALSE(Enabled("ioconfig_input_command_read"));
    EXPECT_FALSE(Enabled("ioconfig_output_command_toggle"));
    EXPECT_TRUE(Enabled("ioconfig_apply"));
}

struct RangeListCase {
    const char* name;
    std::int16_t high;
    bool fiftyOhm;
    std::vector<wxString> items;
    wxString selected;
};

class IOConfigRangeLists : public IOConfigTrigger, public testing::WithParamInterface<RangeListCase> {};

// The received range has to be visible even when the capabilities do not contain it, or the page
// would show a different range from the one the node uses.
TEST_P(IOConfigRangeLists, TheListIsTheTerminationsRangesWithTheReceivedOneFirstWhenMissing)
{
    const RangeListCase& given = GetParam();
    ShowPort(0, {OutputLevels(0, given.high, given.fiftyOhm)}, TriggerOutputCapabilities());
    EXPECT_EQ(Items("ioconfig_output_voltage"), given.items);
    EXPECT_EQ(Get<wxChoice>("ioconfig_output_voltage").GetStringSelection(), given.selected);
}

// 2500 is not among the plain ranges, so "0.0 - 2.5" is put in front of them and selected. 3300
// with 50 ohm is already in that termination's list, so nothing is added and the plain 10 V ranges
// do not appear.
INSTANTIATE_TEST_SUITE_P(
    Received, IOConfigRangeLists,
    testing::Values(RangeListCase{"Unlisted", 2500, false, {"0.0 - 2.5", "0.0 - 5.0", "0.0 - 10.0", "-10.0 - 10.0"},
                                  "0.0 - 2.5"},
                    RangeListCase{"FiftyOhm", 3300, true, {"0.0 - 3.3", "0.0 - 5.0"}, "0.0 - 3.3"}),
    [](const testing::TestParamInfo<RangeListCase>& info) { return std::string(info.param.name); });

struct OutputBuildCase {
    const char* range;
    bool fiftyOhm;
    std::int16_t low;
    std::int16_t high;
    // The supply expected in the gateway entry: true for 6.6 V, false for 5 V.
    bool select6v6;
};

class IOConfigOutputBuilds : public IOConfigTrigger, public testing::WithParamInterface<OutputBuildCase> {};

TEST_P(IOConfigOutputBuilds, TheOutputIsSentWithTheGatewaySupplyItsRangeNeeds)
{
    const OutputBuildCase& given = GetParam();
    ShowPort(0, {OutputLevels(0, 5000)}, TriggerOutputCapabilities());
    auto& voltage = Get<wxChoice>("ioconfig_output_voltage");
    // Replaces the list with the one range of the case. The builder goes by the selected text, so
    // this also covers 6.6 V, which the port's capabilities do not offer.
    voltage.Clear();
    voltage.Append(given.range);
    voltage.SetSelection(0);
    // No event is sent, so the 50-ohm switch does not refill the list and the range set above
    // survives.
    Tick("ioconfig_output_50ohm_imp", given.fiftyOhm);
    Tick("ioconfig_output_trigger_enable", false);

    auto output = OutputLevels(given.low, given.high, given.fiftyOhm);
    // Both flags are on in what the builder sends, although the received entry left them alone.
    output->setLowLevelVoltage = true;
    output->setHighLevelVoltage = true;
    auto gateway = GatewayEntry(given.select6v6);
    EXPECT_EQ(Text(dialog->GetIOModeTrigger()), Expected({PortWith(0, {output}), gateway}));
}

// "-10.0 - 10.0" shows that the sign of the low level is not taken for the separator: it gives
// -10000 and 10000. 3.3 V needs the 6.6 V supply with 50 ohm but not without, while 5 V stays on
// the 5 V supply either way.
INSTANTIATE_TEST_SUITE_P(Ranges, IOConfigOutputBuilds,
                         testing::Values(OutputBuildCase{"-10.0 - 10.0", false, -10000, 10000, false},
                                         OutputBuildCase{"0.0 - 3.3", true, 0, 3300, true},
                                         OutputBuildCase{"0.0 - 3.3", false, 0, 3300, false},
                                         OutputBuildCase{"0.0 - 6.6", false, 0, 6600, true},
                                         OutputBuildCase{"0.0 - 5.0", true, 0, 5000, false},
                                         OutputBuildCase{"0.0 - 5.0", false, 0, 5000, false}));

struct OutputTriggerCase {
    const char* name;
    const char* type;
    // Holds "x" for the types that have no pulse, so a build that read it would fail.
    const char* pulse;
    bool resetBoxes;
    std::uint32_t sentType;
    float sentPulse;
    // Null when the build is expected to succeed.
    const char* error;
};

class IOConfigOutputTriggers : public IOConfigTrigger, public testing::WithParamInterface<OutputTriggerCase> {};

// Each type has its own fields: the pulse text counts only for "Pulse" and the reset boxes only
// for "Level". Whatever the controls of another type hold is neither checked nor sent.
TEST_P(IOConfigOutputTriggers, TheTriggerTypeDecidesWhatIsRead)
{
    const OutputTriggerCase& given = GetParam();
    IOCapabilityDescriptor capability = TriggerOutputCapabilities();
    // Adds the third type, so that each case can select its text from the list.
    capability.capTriggerOutputToggle = true;
    // The received trigger also ticks the enable box, which this test does not do itself.
    ShowPort(0, {OutputLevels(0, 5000), TriggerOutput(1)}, capability);
    Get<wxChoice>("ioconfig_output_trigger_type").SetStringSelection(given.type);
    Type("ioconfig_output_trigger_pulse", given.pulse);
    Tick("ioconfig_output_trigger_reset_stoplog", given.resetBoxes);
    Tick("ioconfig_output_trigger_reset_gpioreset", given.resetBoxes);
    const auto built = dialog->GetIOModeTrigger();
    if (given.error != nullptr) {
        EXPECT_FALSE(built);
        EXPECT_EQ(dialog->GetInfoBarText(), given.error);
        EXPECT_EQ(Get<wxComboBox>("ioconfig_output_trigger_pulse").GetBackgroundColour(), kIOConfigTriggerRed);
        return;
    }
    auto output = OutputLevels(0, 5000);
    output->setLowLevelVoltage = true;
    output->setHighLevelVoltage = true;
    auto trigger = TriggerOutput(given.sentType);
    trigger->pulseDuration = given.sentPulse;
    // The "Toggle" case ticks the reset boxes too, but its expected trigger keeps the defaults, so
    // the boxes must not leak into other types.
    if (given.sentType == 1) {
        trigger->levelResetStopLogging = given.resetBoxes;
        trigger->levelResetGPIOReset = given.resetBoxes;
    }
    EXPECT_EQ(Text(built), Expected({PortWith(0, {output, trigger}), GatewayEntry(false)}));
}

INSTANTIATE_TEST_SUITE_P(
    Types, IOConfigOutputTriggers,
    testing::Values(OutputTriggerCase{"Pulse", "Pulse", "0.25", false, 0, 0.25F, nullptr},
                    OutputTriggerCase{"BadPulse", "Pulse", "x", false, 0, 0.0F, "Invalid pulse duration."},
                    OutputTriggerCase{"LevelResets", "Level", "x", true, 1, 0.0F, nullptr},
                    OutputTriggerCase{"LevelNoResets", "Level", "x", false, 1, 0.0F, nullptr},
                    OutputTriggerCase{"Toggle", "Toggle", "x", true, 2, 0.0F, nullptr}),
    [](const testing::TestParamInfo<OutputTriggerCase>& info) { return std::string(info.param.name); });

TEST_F(IOConfigTrigger, ARangeTextWithoutTwoLevelsIsRefused)
{
    ShowPort(0, {OutputLevels(0, 5000)}, TriggerOutputCapabilities());
    auto& voltage = Get<wxChoice>("ioconfig_output_voltage");
    // The three texts fail at different points: nothing to split, a single level without a
    // separator, and two parts that are not numbers. Each pass empties the list first, so index 0
    // is the text under test.
    for (const char* text : {"", "5.0", "a - b"}) {
        voltage.Clear();
        voltage.Append(text);
        voltage.SetSelection(0);
        EXPECT_FALSE(dialog->GetIOModeTriggerOutput()) << text;
        EXPECT_EQ(dialog->GetInfoBarText(), "Invalid output voltage.") << text;
        EXPECT_EQ(dialog->GetInfoBarFlags(), wxICON_ERROR);
    }
}

// A change of side runs the loader again. It must keep the side just chosen, although the received
// entry is still an input and would select side 0 on a first load.
TEST_F(IOConfigTrigger, SwitchingSidesReloadsThePageAndKeepsTheUsersSide)
{
    ShowPort(1, {Input(100, 2000)}, InputCapabilities());
    auto& radio = Get<wxRadioBox>("ioconfig_trigger_in_out");
    auto& book = Get<wxBookCtrlBase>("ioconfig_trigger_in_out_book");
    ASSERT_EQ(radio.GetSelection(), 0);
    // Typed but not applied. The reload on the way back takes the received 100, so this 7 is gone.
    Type("ioconfig_input_lowthreshold", "7");
    ChooseSide(1);
    EXPECT_EQ(radio.GetSelection(), 1);
    EXPECT_EQ(book.GetSelection(), 1);
    EXPECT_EQ(Items("ioconfig_output_voltage"), (std::vector<wxString>{"0.0 - 5.0"}));
    EXPECT_FALSE(Enabled("ioconfig_input_command_read"));
    ChooseSide(0);
    EXPECT_EQ(radio.GetSelection(), 0);
    EXPECT_EQ(book.GetSelection(), 0);
    EXPECT_EQ(Get<wxComboBox>("ioconfig_input_lowthreshold").GetValue(), "100");
    EXPECT_TRUE(Enabled("ioconfig_input_command_read"));
}

TEST_F(IOConfigTrigger, ScreenshotsOfBothSidesInBothUserModes)
{
    for (const int userMode : {0, 2}) {
        // The user mode is passed when the dialog is made, so each mode needs a new one.
        Unmake();
        IOCapabilityDescriptor capability = InputCapabilities();
        capability.capTriggerInputHoldOff = true;
        capability.capTriggerInputStartLog = true;
        Make(userMode);
        Deliver(5, {{PortWith(0, {OutputLevels(0, 5000), TriggerOutput(1)}), PortWith(1, {Input(100, 2000), TriggerInput(0)})},
                    {TriggerOutputCapabilities(), capability},
                    {}});
        SelectNode(5);
        dialog->Show();
        ClickTool("Port 1");
        // The mode is part of the name, so the second pass does not overwrite the pictures of the
        // first.
        SaveScreenshot(dialog, wxString::Format("IOConfigTriggerOutputMode%d", userMode));
        ClickTool("Port 2");
        // Makes sure that the received input brought up the input side before the picture is saved
        // under that name.
        EXPECT_EQ(Get<wxRadioBox>("ioconfig_trigger_in_out").GetSelection(), 0);
        SaveScreenshot(dialog, wxString::Format("IOConfigTriggerInputMode%d", userMode));
        dialog->Hide();
    }
}

}  // namespace
}  // namespace studio::test
