// The expert dialog's power-management page on the scripted library, driven
// through the tree: group items show nothing, a supply or charger entry is
// shown and built on a copy of the working entries, its numbers are checked
// against the widths they travel in, and the capability entries show as text.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <wx/bookctrl.h>
#include <wx/radiobut.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "data/config/GenericSensorConfig.h"
#include "data/config/OtherAxisConfig.h"
#include "data/config/PowerManagementSettings.h"
#include "wx/sensors/expert/SensorConfigExpertFixture.h"

namespace studio::test {
namespace {

using tavorin::PowerManagementDescriptorID;

const wxColour kPowerTestRed(255, 0, 0);

// The negative side mirrors the positive one, so volts = 5 gives +5 and -5. A test that needs
// different voltages on the two sides has to set one afterwards, as the PH1 case does with -12.
std::shared_ptr<tavorin::PowerManagementConfigBiPolar> PowerTestBipolar(std::uint8_t instance, float volts)
{
    auto entry = std::make_shared<tavorin::PowerManagementConfigBiPolar>();
    entry->instance = instance;
    entry->enableSupply = true;
    entry->posOutputVoltage = volts;
    entry->negOutputVoltage = -volts;
    return entry;
}

// Two entries made here differ in hardwareID alone, so that is all a text comparison has to tell
// them apart by.
std::shared_ptr<tavorin::PowerManagementCapabilityBiPolar> PowerTestBipolarCapability(std::uint8_t hardware)
{
    auto entry = std::make_shared<tavorin::PowerManagementCapabilityBiPolar>();
    entry->hardwareID = hardware;
    return entry;
}

// A unipolar supply, the three bipolar phases, a charger, and capabilities
// of which PH1 has two entries.
std::shared_ptr<tavorin::GenericSensorConfig> PowerTestRecord()
{
    auto settings = std::make_shared<tavorin::PowerManagementSettings>();
    auto uni = std::make_shared<tavorin::PowerManagementConfigUniPolar>();
    uni->dropoutVoltage = 1;
    uni->outputVoltage = 3.3f;
    auto charger = std::make_shared<tavorin::PowerManagementConfigCharging>();
    charger->enableCharger = true;
    charger->chargeCurrentLimit = 500;
    charger->applicationData = {1, 2, 3, 4};
    // The positions matter to the test below: it finds PH1, bipolar instance 0, at index 1 and the
    // charger at index 4, and it expects five entries in a built record. An entry added or moved
    // here shifts those indices.
    settings->configs = {uni, PowerTestBipolar(0, 5), PowerTestBipolar(1, 12), PowerTestBipolar(2, 3), charger};
    auto descriptor = std::make_shared<tavorin::OtherAxisConfig>(0, 1, 0);
    descriptor->specificSensorSettings = settings;

    auto capabilities = std::make_shared<tavorin::PowerManagementCapabilities>();
    // Neither bipolar entry is given an instance, and both turn up under PH1. Their order is the
    // order in which the page has to list them.
    capabilities->capabilities = {PowerTestBipolarCapability(3), PowerTestBipolarCapability(4),
                                  std::make_shared<tavorin::PowerManagementCapabilityCharging>()};
    auto capability = std::make_shared<tavorin::OtherAxisCapability>(0, 1, 0);
    capability->specificSensorSettings = capabilities;
    return Generic(tavorin::CONFIG_OTHER_AXIS, {descriptor, capability});
}

class SensorConfigExpertPower : public SensorConfigExpert {
protected:
    // Both at() and the dynamic_cast to a reference throw when the link, the node or the settings
    // type is not the expected one, so a wrong setup ends the test here instead of going on with a
    // null pointer.
    const tavorin::PowerManagementSettings& WorkingSettings() const
    {
        return dynamic_cast<const tavorin::PowerManagementSettings&>(
            *dialog->GetWorkingConfigs().at("COM1").at(5).GetOtherAxisConfig(0).specificSensorSettings);
    }
    // The entries of the record built for node 5, as texts; empty without a record.
    std::vector<std::wstring> Built(PowerManagementDescriptorID kind, int instance)
    {
        std::vector<std::wstring> entries;
        const auto record =
            std::dynamic_pointer_cast<tavorin::GenericSensorConfig>(dialog->GetPowerManagementSettings(5, kind, instance));
        // A refused build gives a null record and leaves the list empty. A record with more or
        // fewer than one descriptor also ends up empty, so the capability descriptor of the
        // received record must not come along in a build.
        if (record != nullptr && record->descriptors.size() == 1) {
            const auto& descriptor = dynamic_cast<const tavorin::OtherAxisConfig&>(*record->descriptors[0]);
            for (const auto& entry :
                 dynamic_cast<const tavorin::PowerManagementSettings&>(*descriptor.specificSensorSettings).configs) {
                // The entries are polymorphic and held by pointer, so comparing the pointers would
                // say nothing about their values. Their texts are compared instead.
                entries.push_back(entry->ToString());
            }
        }
        return entries;
    }
    std::vector<std::wstring> WorkingEntries() const
    {
        std::vector<std::wstring> entries;
        for (const auto& entry : WorkingSettings().configs) {
            entries.push_back(entry->ToString());
        }
        return entries;
    }
    int BookPage(const char* name) const { return dynamic_cast<wxBookCtrlBase*>(Control(name))->GetSelection(); }
    std::string Text(const char* name) const
    {
        return dynamic_cast<wxTextCtrl*>(Control(name))->GetValue().ToStdString();
    }
    void ChooseCapabilities(bool capabilities)
    {
        auto* button = dynamic_cast<wxRadioButton*>(
            Control(capabilities ? "sensor_settings_power_radio_capab" : "sensor_settings_power_radio_config"));
        // SetValue() changes the button without sending an event, so the click is made by hand
        // below. Without it the dialog would not learn of the choice and the page would stay as it
        // was.
        button->SetValue(true);
        wxCommandEvent click(wxEVT_RADIOBUTTON, button->GetId());
        click.SetEventObject(button);
        click.SetInt(1);
        button->HandleWindowEvent(click);
        Idle();
    }
};

TEST_F(SensorConfigExpertPower, TheTreeChoosesTheEntryAndTheBuildEditsACopyOfIt)
{
    ASSERT_NE(MakeDialog(), nullptr);
    Know(5);
    dialog->OnConfigUpdate("COM1", 5, Config({Global(200), PowerTestRecord()}));
    dialog->Show();
    Idle();
    FocusNode(5);
    // Taken before anything is typed. It is the reference for each later check that builds and
    // refused input leave the working entries alone.
    const std::vector<std::wstring> received = WorkingEntries();

    // Group items: nothing to show, and a build leaves every entry as it was.
    for (const char* group : {"Power Management", "Power Management/Bipolar"}) {
        SCOPED_TRACE(group);
        Select(group);
        EXPECT_EQ(ShownPage(), "PowerManagementPanel");
        EXPECT_EQ(BookPage("sensor_settings_power_book"), 0);
        EXPECT_EQ(BookPage("sensor_settings_power_channels_book"), 3);
        // The kind and instance of a group item are not checked themselves. What counts is that a
        // build with them passes all five entries through unchanged.
        const auto [kind, instance] = dialog->PowerManagementDescrFromTree(Tree());
        EXPECT_EQ(Built(kind, instance), received);
    }

    Select("Power Management/Bipolar/PH1");
    EXPECT_EQ(dynamic_cast<wxStaticText*>(Control("sensor_settings_power_title"))->GetLabel(),
              "Power Management Settings");
    EXPECT_EQ(BookPage("sensor_settings_power_book"), 1);
    EXPECT_EQ(BookPage("sensor_settings_power_channels_book"), 1);
    EXPECT_EQ(Text("sensor_settings_power_bi_output_pos"), "5.000000");
    EXPECT_EQ(Text("sensor_settings_power_bi_output_neg"), "-5.000000");
    // Only the negative side is typed. The positive one stays at 5, which shows that the two
    // voltages are read separately.
    Type("sensor_settings_power_bi_output_neg", "-12");
    std::vector<std::wstring> expected = received;
    auto edited = PowerTestBipolar(0, 5);
    edited->negOutputVoltage = -12;
    // Index 1 is PH1, because the unipolar supply comes first. The whole list is compared below,
    // so a change that reached PH2, PH3 or the charger would fail too.
    expected[1] = edited->ToString();
    EXPECT_EQ(Built(PowerManagementDescriptorID::BiPolar, 0), expected);
    // The working entries keep the node's values: a refill shows them again.
    EXPECT_EQ(WorkingEntries(), received);
    // The refill drops the typed -12 and takes the voltage from the working entry again. Had the
    // build written into that entry, -12 would still be shown.
    dialog->OnTreeUpdate(kMarkerPageRefill);
    Idle();
    EXPECT_EQ(Text("sensor_settings_power_bi_output_neg"), "-5.000000");

    Select("Power Management/Charging");
    EXPECT_EQ(BookPage("sensor_settings_power_channels_book"), 2);
    // The four bytes are shown as pairs of hex digits, with one space after the group.
    EXPECT_EQ(Text("sensor_settings_power_charge_application"), "01020304 ");
    const auto charger = [this](const char* application) {
        Type("sensor_settings_power_charge_application", application);
        const std::vector<std::wstring> entries = Built(PowerManagementDescriptorID::Charging, 0);
        // The size is checked before indexing. A refused build then gives an empty text, which
        // fails the comparison instead of reading past the end.
        return entries.size() == 5 ? entries[4] : std::wstring();
    };
    auto cut = std::make_shared<tavorin::PowerManagementConfigCharging>();
    cut->enableCharger = true;
    cut->chargeCurrentLimit = 500;
    // Two typed bytes fill the front and the rest becomes zero: "0102" gives 1, 2, 0, 0, and the
    // former 3 and 4 do not survive.
    cut->applicationData = {1, 2, 0, 0};
    EXPECT_EQ(charger("0102"), cut->ToString());
    // A fifth byte is dropped without a refusal: "0102030405" gives 1, 2, 3, 4.
    cut->applicationData = {1, 2, 3, 4};
    EXPECT_EQ(charger("0102030405"), cut->ToString());

    // Numbers the entry cannot carry are refused.
    struct Case {
        const char* item;
        PowerManagementDescriptorID kind;
        const char* field;
        const char* text;
        // An empty message marks a case that must be accepted.
        const char* message;
    };
    // The dropout is accepted from 0 to 3 and refused at 4, at 300 and at -1. The current limit
    // ends at 65535, the largest 16-bit number; 70000 cut to 16 bits would pass as 4464. A voltage
    // must be a number to its last character, so "3.3V" is refused, while a negative unipolar
    // output such as -7.25 is accepted.
    const Case cases[] = {
        {"Unipolar", PowerManagementDescriptorID::UniPolar, "uni_dropout", "0", ""},
        {"Unipolar", PowerManagementDescriptorID::UniPolar, "uni_dropout", "3", ""},
        {"Unipolar", PowerManagementDescriptorID::UniPolar, "uni_dropout", "300", "Invalid dropout voltage!"},
        {"Unipolar", PowerManagementDescriptorID::UniPolar, "uni_dropout", "4", "Invalid dropout voltage!"},
        {"Unipolar", PowerManagementDescriptorID::UniPolar, "uni_output", "3.3V", "Invalid output voltage!"},
        {"Unipolar", PowerManagementDescriptorID::UniPolar, "uni_output", "-7.25", ""},
        {"Bipolar/PH2", PowerManagementDescriptorID::BiPolar, "bi_dropout", "-1", "Invalid dropout voltage!"},
        {"Charging", PowerManagementDescriptorID::Charging, "charge_current_limit", "70000",
         "Invalid charge current limit!"},
        {"Charging", PowerManagementDescriptorID::Charging, "charge_current_limit", "65535", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.field << " '" << c.text << "'");
        Select(std::string("Power Management/") + c.item);
        // The page as the node reported it, whatever the case before typed.
        dialog->OnTreeUpdate(kMarkerPageRefill);
        Idle();
        const std::string field = std::string("sensor_settings_power_") + c.field;
        Type(field.c_str(), c.text);
        // The instance comes from the selected item, as it does in the dialog, so Bipolar/PH2 is
        // built with the number the tree gives it.
        const int instance = dialog->PowerManagementDescrFromTree(Tree()).second;
        const bool accepted = std::string(c.message).empty();
        // The build has to come first, because it is what checks the field. The colour and the
        // info bar looked at below are its results.
        EXPECT_EQ(Built(c.kind, instance).empty(), !accepted);
        EXPECT_EQ(Colour(field.c_str()) == kPowerTestRed, !accepted);
        // The bar is looked at only after a refusal, since an accepted case makes no statement
        // about what it shows.
        if (!accepted) {
            EXPECT_EQ(dialog->GetInfoBarMessage(), c.message);
            EXPECT_EQ(dialog->GetInfoBarFlags(), wxICON_ERROR);
        }
    }
    EXPECT_EQ(WorkingEntries(), received);

    // Capabilities: the radio button refills the page with PH1's two entries.
    Select("Power Management/Bipolar/PH1");
    ChooseCapabilities(true);
    EXPECT_EQ(dynamic_cast<wxStaticText*>(Control("sensor_settings_power_title"))->GetLabel(),
              "Power Management Capabilities");
    EXPECT_EQ(BookPage("sensor_settings_power_book"), 2);
    // Each entry ends with a line break, the last one included.
    EXPECT_EQ(wxString(Text("sensor_settings_power_capabilities_text")),
              wxString(PowerTestBipolarCapability(3)->ToString() + L"\n" + PowerTestBipolarCapability(4)->ToString() + L"\n"));
    // The capabilities are still chosen here. A group item must nevertheless go back to the empty
    // page and clear the text PH1 left behind.
    Select("Power Management");
    EXPECT_EQ(BookPage("sensor_settings_power_book"), 0);
    EXPECT_EQ(Text("sensor_settings_power_capabilities_text"), "");
}

}  // namespace
}  // namespace studio::test
