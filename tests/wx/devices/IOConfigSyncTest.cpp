// The IO port dialog's Sync page, the output range checks against the
// node's other outputs, and the 50-ohm switch that refills a range list.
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

// The tests compare a box's background with this exact colour to tell whether a check has marked
// it.
const wxColour kIOConfigSyncRed(255, 0, 0);

// Describes port id 1, which the toolbar and the messages call port 2 because labels count from
// one. It can sync both ways and turns on two plain ranges, 5 V and 6.6 V. The result is a fresh
// value, so a test can flip flags on its own copy, as the no-sync and 50-ohm tests do.
IOCapabilityDescriptor SyncCapabilities()
{
    IOCapabilityDescriptor capability;
    capability.ioID = 1;
    capability.capSyncInput = true;
    capability.capSyncOutput = true;
    capability.capOutput5v = true;
    capability.capOutput6v6 = true;
    capability.capInputLowThreshold = true;
    return capability;
}

// The phase is a time, measured against the period 1 / frequency: at 100 the period is 0.01, so a
// shift of 0.002 is valid.
std::shared_ptr<tavorin::IOModeDescriptorSync> Sync(float frequency, float phase)
{
    auto sync = std::make_shared<tavorin::IOModeDescriptorSync>();
    sync->syncFreq = frequency;
    sync->phaseShift = phase;
    return sync;
}

// Levels are in thousandths of a volt, so 5000 is what the range list shows as "0.0 - 5.0". The
// set flags stay false for entries that play the part of received data; a test passes true to
// describe what the dialog builds, because the builder turns both on.
std::shared_ptr<tavorin::IOModeDescriptorOutput> SyncOutput(std::int16_t high, bool fiftyOhm = false, bool set = false)
{
    auto output = std::make_shared<tavorin::IOModeDescriptorOutput>();
    output->highlevelVoltage = high;
    output->enable50OhmImp = fiftyOhm;
    output->setLowLevelVoltage = set;
    output->setHighLevelVoltage = set;
    return output;
}

// The helpers put values straight into the controls and send an event only where a handler has to
// run, so the checks rely on the builder reading the controls when it is called.
class IOConfigSync : public IOConfigTest {
protected:
    // Node 5 with the entries, "Port 2" toggled and the Sync page shown.
    void ShowPort2(const std::vector<std::shared_ptr<tavorin::IOConfigurationDescriptor>>& entries,
                   const IOCapabilityDescriptor& capability, int userMode = 0)
    {
        Make(userMode);
        Deliver(5, {entries, {capability}, {}});
        SelectNode(5);
        ClickTool("Port 2");
        auto& choice = Get<wxChoice>("ioconfig_specific_iomode_choice");
        // Matches the start of the label, so text after "Sync" does not matter. Without a match
        // the selection stays as it was.
        for (unsigned item = 0; item < choice.GetCount(); ++item) {
            if (choice.GetString(item).StartsWith("Sync")) {
                choice.SetSelection(static_cast<int>(item));
            }
        }
        // SetSelection() sends no event in wxWidgets, so the choice's handler would not run
        // without this one.
        wxCommandEvent pick(wxEVT_CHOICE, choice.GetId());
        choice.ProcessWindowEvent(pick);
    }
    void Type(const char* name, const wxString& text) { Get<wxComboBox>(name).SetValue(text); }
    std::vector<wxString> Items(const char* name)
    {
        const auto strings = Get<wxChoice>(name).GetStrings();
        return {strings.begin(), strings.end()};
    }
    // Moves the radio button without an event, so the values the loader put on both sides stay in
    // place. The builder takes the side from this box.
    void Side(int side) { Get<wxRadioBox>("ioconfig_sync_in_out").SetSelection(side); }
};

// The mode stored ahead of the sync entry decides the side: an input gives 0, an output gives 1.
// Filling both sides means that a later change of side starts from the received values.
TEST_F(IOConfigSync, TheLoaderShowsTheReceivedSideAndValuesOnBothSides)
{
    ShowPort2({PortWith(1, {std::make_shared<tavorin::IOModeDescriptorInput>(), Sync(100, 0.002F)})},
              SyncCapabilities());
    EXPECT_EQ(Get<wxRadioBox>("ioconfig_sync_in_out").GetSelection(), 0);
    EXPECT_EQ(Get<wxBookCtrlBase>("ioconfig_sync_in_out_book").GetSelection(), 0);
    for (const char* name : {"ioconfig_sync_in_freq", "ioconfig_sync_out_freq"}) {
        EXPECT_EQ(Get<wxComboBox>(name).GetValue(), "100") << name;
    }
    for (const char* name : {"ioconfig_sync_in_phaseshift", "ioconfig_sync_out_phaseshift"}) {
        EXPECT_EQ(Get<wxComboBox>(name).GetValue(), "0.002") << name;
    }
    EXPECT_TRUE(dialog->LoadIOModeSync());
    EXPECT_TRUE(Get<wxWindow>("ioconfig_apply").IsEnabled());

    // Drops the first dialog, so the output half cannot pass on values left over from the input
    // half.
    Unmake();
    ShowPort2({PortWith(1, {SyncOutput(5000), Sync(0, 0)})}, SyncCapabilities());
    EXPECT_EQ(Get<wxRadioBox>("ioconfig_sync_in_out").GetSelection(), 1);
    EXPECT_EQ(Items("ioconfig_sync_out_voltage"), (std::vector<wxString>{"0.0 - 5.0", "0.0 - 6.6"}));
    EXPECT_EQ(Get<wxChoice>("ioconfig_sync_out_voltage").GetStringSelection(), "0.0 - 5.0");
}

// The received entry already holds a sync output, yet the capability entry decides. With both sync
// flags off the loader returns false, warns and turns Apply off. No mode is picked by hand here;
// the loader is called directly.
TEST_F(IOConfigSync, APortWithoutSyncCapabilitiesIsNotSupported)
{
    IOCapabilityDescriptor capability = SyncCapabilities();
    capability.capSyncInput = false;
    capability.capSyncOutput = false;
    Make(0);
    Deliver(5, {{PortWith(1, {SyncOutput(5000), Sync(0, 0)})}, {capability}, {}});
    SelectNode(5);
    ClickTool("Port 2");
    EXPECT_FALSE(dialog->LoadIOModeSync());
    EXPECT_EQ(dialog->GetInfoBarText(), "This mode is not supported.");
    EXPECT_EQ(dialog->GetInfoBarFlags(), wxICON_WARNING);
    EXPECT_FALSE(Get<wxWindow>("ioconfig_apply").IsEnabled());
}

struct FrequencyCase {
    const char* frequency;
    const char* phase;
    // The whole info bar text, one line for each failed check with the frequency first. Empty
    // means that the build succeeds.
    const char* errors;
    bool frequencyRed;
    // Set only for a text that is not a number. A shift too large for the period gives a message
    // but leaves the box its normal colour.
    bool phaseRed;
};

class IOConfigSyncChecks : public IOConfigSync, public testing::WithParamInterface<FrequencyCase> {};

TEST_P(IOConfigSyncChecks, FrequencyAndPhaseAreCheckedInTurn)
{
    const FrequencyCase& given = GetParam();
    ShowPort2({PortWith(1, {SyncOutput(5000), Sync(100, 0)})}, SyncCapabilities());
    // Read before the texts are typed, since the default background depends on the platform's
    // theme.
    const wxColour plain = Get<wxComboBox>("ioconfig_sync_out_phaseshift").GetBackgroundColour();
    Type("ioconfig_sync_out_freq", given.frequency);
    Type("ioconfig_sync_out_phaseshift", given.phase);
    const auto built = dialog->GetIOModeSync();
    EXPECT_EQ(Get<wxComboBox>("ioconfig_sync_out_freq").GetBackgroundColour() == kIOConfigSyncRed, given.frequencyRed);
    EXPECT_EQ(Get<wxComboBox>("ioconfig_sync_out_phaseshift").GetBackgroundColour(),
              given.phaseRed ? kIOConfigSyncRed : plain);
    // Compares the contents; comparing the two char pointers would compare addresses.
    if (std::string(given.errors).empty()) {
        EXPECT_TRUE(built);
    } else {
        EXPECT_FALSE(built);
        EXPECT_EQ(dialog->GetInfoBarText(), given.errors);
        EXPECT_EQ(dialog->GetInfoBarFlags(), wxICON_ERROR);
    }
}

// At 100 the period is 1 / 100 = 0.01. A shift of 0.0099 passes, while 0.01 fails because the
// shift has to be strictly smaller, and -0.01 fails because its size counts, not its sign. For the
// frequency 2000 passes, and 2000.5, zero and text are refused.
INSTANTIATE_TEST_SUITE_P(
    Texts, IOConfigSyncChecks,
    testing::Values(FrequencyCase{"2000", "0", "", false, false},
                    FrequencyCase{"2000.5", "0", "Invalid sync frequency.", true, false},
                    FrequencyCase{"0", "0", "Invalid sync frequency.", true, false},
                    FrequencyCase{"abc", "0", "Invalid sync frequency.", true, false},
                    FrequencyCase{"100", "0.0099", "", false, false},
                    FrequencyCase{"100", "0.01", "Phase shift should be smaller than sync period.", false, false},
                    FrequencyCase{"100", "-0.01", "Phase shift should be smaller than sync period.", false, false},
                    FrequencyCase{"100", "x", "Invalid phase shift.", false, true},
                    // Kept as the node software has it: the period check runs after a failed frequency.
                    FrequencyCase{"-1", "0.5", "Invalid sync frequency.\nPhase shift should be smaller than sync period.",
                                  true, false}));

// Port 1 already holds an input with a sync entry, so building port 2 as a sync input fails. The
// same values pass on the output side, which that limit does not cover. A port's own received sync
// input does not count against it, as the next test shows.
TEST_F(IOConfigSync, OnlyOneInputOfANodeCanBeASyncInput)
{
    ShowPort2({PortWith(0, {std::make_shared<tavorin::IOModeDescriptorInput>(), Sync(100, 0)}),
               PortWith(1, {std::make_shared<tavorin::IOModeDescriptorInput>(), Sync(100, 0.002F)})},
              SyncCapabilities());
    Side(0);
    EXPECT_FALSE(dialog->GetIOModeSync());
    EXPECT_EQ(dialog->GetInfoBarText(), "Only 1 input can be configured as Sync Input.");
    Side(1);
    EXPECT_TRUE(dialog->GetIOModeSync());
}

TEST_F(IOConfigSync, TheBuiltConfigurationEndsWithSyncAndTheOutputAddsTheGateway)
{
    ShowPort2({PortWith(1, {std::make_shared<tavorin::IOModeDescriptorInput>(), Sync(100, 0.002F)})},
              SyncCapabilities());
    EXPECT_EQ(Text(dialog->GetIOModeSync()),
              Expected({PortWith(1, {std::make_shared<tavorin::IOModeDescriptorInput>(), Sync(100, 0.002F)})}));

    Side(1);
    Get<wxChoice>("ioconfig_sync_out_voltage").SetStringSelection("0.0 - 6.6");
    // The range text gives the levels: 6.6 V becomes 6600. Frequency and phase come from the
    // output boxes, which the loader filled with the received values. Unlike the input side, the
    // result gains a gateway entry, with the 6.6 V supply selected.
    auto output = SyncOutput(6600, false, true);
    EXPECT_EQ(Text(dialog->GetIOModeSync()), Expected({PortWith(1, {output, Sync(100, 0.002F)}), GatewayEntry(true)}));
}

// ---- Output range checks ----

struct VoltageCase {
    const char* range;
    bool fiftyOhm;
    // The high level of port id 0 as received, in thousandths of a volt.
    std::int16_t otherHigh;
    bool otherFiftyOhm;
    int gateway;  // -1: no gateway entry, else its select6v6Over5v
    // Wide because two of the texts hold an ohm sign. Empty means that no message is expected.
    const wchar_t* warning;
};

class IOConfigVoltageChecks : public IOConfigSync, public testing::WithParamInterface<VoltageCase> {};

TEST_P(IOConfigVoltageChecks, ARangeIsComparedWithTheOtherPortsAsReceived)
{
    const VoltageCase& given = GetParam();
    // Port id 0 holds the output to compare with. Port id 1 has no modes at all, so the range
    // under test comes only from the arguments of the call below.
    std::vector<std::shared_ptr<tavorin::IOConfigurationDescriptor>> entries{
        PortWith(0, {SyncOutput(given.otherHigh, given.otherFiftyOhm)}), PortWith(1, {})};
    if (given.gateway >= 0) {
        entries.push_back(GatewayEntry(given.gateway == 1));
    }
    ShowPort2(entries, SyncCapabilities());
    dialog->OnValidateVoltage(1, given.range, given.fiftyOhm);
    EXPECT_EQ(dialog->GetInfoBarText(), wxString(given.warning));
    EXPECT_EQ(dialog->GetInfoBarFlags(), *given.warning == 0 ? 0 : wxICON_WARNING);
}

const wchar_t kChange[] =
    L"This will also change voltage on the other I/O port!\n5V and 6.6V (or 3.3V 50\u03A9) cannot be used together.";
const wchar_t kUnsupported[] = L"This will result in an unsupported output voltage (2.5V 50\u03A9)\non the other I/O port.";

// With the gateway on 5 V and the other port at 5000, both 6.6 V and 3.3 V with 50 ohm need the
// other supply, hence the change warning. Going to 5 V while the other port has 3300 with 50 ohm
// would leave that port at 2.5 V. Ranges that agree with the gateway stay silent, and without a
// gateway entry even 6.6 V beside 5 V gives no warning.
INSTANTIATE_TEST_SUITE_P(Ranges, IOConfigVoltageChecks,
                         testing::Values(VoltageCase{"0.0 - 6.6", false, 5000, false, 0, kChange},
                                         VoltageCase{"0.0 - 3.3", true, 5000, false, 0, kChange},
                                         VoltageCase{"0.0 - 5.0", false, 3300, true, 0, kUnsupported},
                                         VoltageCase{"0.0 - 5.0", false, 5000, false, 0, L""},
                                         VoltageCase{"0.0 - 6.6", false, 6600, false, 1, L""},
                                         VoltageCase{"0.0 - 6.6", false, 5000, false, -1, L""},
                                         VoltageCase{"0.0 - 2.5", false, 5000, false, -1,
                                                     L"Voltage '0.0 - 2.5' of port 2 is not supported."}));

TEST_F(IOConfigSync, ARangeOutsideTheTerminationsListIsNotSupported)
{
    ShowPort2({PortWith(0, {}), PortWith(1, {})}, SyncCapabilities());
    // Port id 0 appears as port 1 in the message. The same range text passes for port 2 above with
    // the 50-ohm argument off, so the termination decides which ranges count.
    dialog->OnValidateVoltage(0, "0.0 - 6.6", true);
    EXPECT_EQ(dialog->GetInfoBarText(), "Voltage '0.0 - 6.6' of port 1 is not supported.");
}

// ---- 50-ohm switch ----

TEST_F(IOConfigSync, TheFiftyOhmSwitchRefillsTheRangeList)
{
    IOCapabilityDescriptor capability = SyncCapabilities();
    // Gives the two terminations different lists: 3.3 and 5.0 are in both, while -5.0 to 5.0
    // exists only with 50 ohm.
    capability.capOutput6v6 = false;
    capability.capOutput3v3 = true;
    capability.capOutput3v350imp = true;
    capability.capOutput5v50imp = true;
    capability.capOutputNeg5v50imp = true;
    ShowPort2({PortWith(1, {SyncOutput(3300), Sync(100, 0)})}, capability);
    auto& voltage = Get<wxChoice>("ioconfig_sync_out_voltage");
    ASSERT_EQ(voltage.GetStringSelection(), "0.0 - 3.3");
    dialog->OnImpedanceEnable(true, &voltage);
    EXPECT_EQ(Items("ioconfig_sync_out_voltage"), (std::vector<wxString>{"0.0 - 3.3", "0.0 - 5.0", "-5.0 - 5.0"}));
    EXPECT_EQ(voltage.GetStringSelection(), "0.0 - 3.3");
    EXPECT_EQ(dialog->GetInfoBarText(), "This will double the effective output voltage.");

    // This range has no plain counterpart, so switching 50 ohm off cannot keep it and the
    // selection falls back to the first item.
    voltage.SetStringSelection("-5.0 - 5.0");
    dialog->OnImpedanceEnable(false, &voltage);
    EXPECT_EQ(Items("ioconfig_sync_out_voltage"), (std::vector<wxString>{"0.0 - 3.3", "0.0 - 5.0"}));
    EXPECT_EQ(voltage.GetSelection(), 0);
    EXPECT_EQ(dialog->GetInfoBarText(), "");

    // No plain range at all: an empty, disabled list with nothing selected.
    capability.capOutput3v3 = false;
    capability.capOutput5v = false;
    // The changed flags reach the dialog only through a new delivery. The entry still says 3300,
    // but the refill takes its items from the capabilities and does not add the received range.
    Deliver(5, {{PortWith(1, {SyncOutput(3300), Sync(100, 0)})}, {capability}, {}});
    dialog->OnImpedanceEnable(false, &voltage);
    EXPECT_EQ(voltage.GetCount(), 0U);
    EXPECT_FALSE(voltage.IsEnabled());
    EXPECT_EQ(voltage.GetSelection(), wxNOT_FOUND);
}

TEST_F(IOConfigSync, ScreenshotsOfBothSides)
{
    Make(2);
    Deliver(5, {{PortWith(0, {SyncOutput(5000), Sync(100, 0)}),
                 PortWith(1, {std::make_shared<tavorin::IOModeDescriptorInput>(), Sync(100, 0.002F)})},
                {[] {
                     IOCapabilityDescriptor port0 = SyncCapabilities();
                     port0.ioID = 0;
                     return port0;
                 }(),
                 SyncCapabilities()},
                {}});
    SelectNode(5);
    dialog->Show();
    ClickTool("Port 1");
    SaveScreenshot(dialog, "IOConfigSyncOutput");
    ClickTool("Port 2");
    SaveScreenshot(dialog, "IOConfigSyncInput");
    dialog->Hide();
}

}  // namespace
}  // namespace studio::test
