// The expert dialog's GNSS page on the scripted library: the title naming
// the module, the six numbers each checked against its field, the record
// built from the working copy, and a node without a receiver.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/infobar.h>
#include <wx/stattext.h>

#include "data/config/GPSConfiguration.h"
#include "data/config/GenericSensorConfig.h"
#include "data/config/OtherAxisConfig.h"
#include "wx/sensors/expert/SensorConfigExpertFixture.h"

namespace studio::test {
namespace {

using tavorin::GPSConfiguration;

// Walks one dialog through filling, refusing and building on the GNSS page, with node 5 holding a
// receiver and node 6 none. Records go into the dialog's working configurations through UseNode,
// Refill copies node 5's onto the page, and GetGPSConfig turns the page back into a record. Red
// fields and the info bar outlast a refill, so the steps of the test depend on their order. The
// built record is compared with one put together by hand from the same working settings.
const wxColour kGnssTestRed(255, 0, 0);

// These values lie within what the page accepts, so a refilled page builds as it stands and a case
// tests just the field it types into. Only the type varies, as it decides the module named in the
// title.
std::shared_ptr<GPSConfiguration> GnssTestReceiver(std::uint32_t type)
{
    auto settings = std::make_shared<GPSConfiguration>();
    settings->gpsVersion = 1;
    settings->gpsType = type;
    settings->onTime = 300;
    settings->maxOffTime = 30000;
    settings->maxSearchTime = 120000;
    settings->elevationMask = 50;
    settings->powerMask = 28;
    settings->pushToFixPeriod = 1800;
    settings->enableSystemGlonass = true;
    settings->samplingChannel = 20;
    settings->instanceMask = 1;
    // 5 Hz of 200; the modulus travels only when adopted.
    settings->mod = 40;
    settings->adoptMod = true;
    return settings;
}

// The test finds this descriptor again with GetOtherAxisConfig(2), the first number given here.
std::shared_ptr<tavorin::GenericSensorConfig> GnssTestRecord(const std::shared_ptr<GPSConfiguration>& settings)
{
    auto descriptor = std::make_shared<tavorin::OtherAxisConfig>(2, 1, 0);
    descriptor->specificSensorSettings = settings;
    return Generic(tavorin::CONFIG_OTHER_AXIS, {descriptor});
}

std::vector<unsigned char> GnssTestBytes(const tavorin::AbstractConfig& record)
{
    std::vector<unsigned char> bytes;
    record.GetBytes(bytes);
    return bytes;
}

class SensorConfigExpertGnss : public SensorConfigExpert {
protected:
    // Removes the node before the update, since an update merges into what is stored and would
    // keep parts of an earlier configuration.
    void UseNode(unsigned node, const std::vector<std::shared_ptr<tavorin::AbstractConfig>>& records)
    {
        dialog->RemoveNodeID(node);
        dialog->OnConfigUpdate("COM1", node, Config(records));
        Idle();
    }
    wxComboBox* Number(const std::string& suffix) const
    {
        return dynamic_cast<wxComboBox*>(Control(("sensor_settings_gps_" + suffix).c_str()));
    }
    std::string Title() const
    {
        return dynamic_cast<wxStaticText*>(Control("sensor_settings_gps_title"))->GetLabel().ToStdString();
    }
    // UseNode must have run for the node before: at() throws when there is no entry for it.
    const tavorin::TavorinConfig& Working(unsigned node) const
    {
        return dialog->GetWorkingConfigs().at("COM1").at(node);
    }
    // The page as filled for node 5 from its working copy.
    void Refill() { ASSERT_TRUE(dialog->UseGPSConfig(Working(5))); }
};

TEST_F(SensorConfigExpertGnss, ThePageNamesTheModuleChecksItsNumbersAndBuildsFromTheWorkingCopy)
{
    ASSERT_NE(MakeDialog(), nullptr);
    Know(5);
    Know(6);
    // Node 6 gets a global record but no receiver, for the last step of the test.
    UseNode(6, {Global(200)});
    UseNode(5, {Global(200), GnssTestRecord(GnssTestReceiver(0))});
    FocusNode(5);

    // The title: the text before the bar, then the module; a refill replaces it.
    struct TitleCase {
        std::uint32_t type;
        std::string shown;
    };
    // Types 0 and 2 have module names; type 7 has none and is shown by its number.
    for (const TitleCase& c : {TitleCase{0, "GNSS Receiver | ORG1410"}, TitleCase{2, "GNSS Receiver | UBLOX CAMM8Q"},
                               TitleCase{7, "GNSS Receiver | GPS 7"}}) {
        SCOPED_TRACE(c.type);
        // The configuration goes straight to the page and is not stored, so the Refill after the
        // loop returns to type 0 and its title.
        ASSERT_TRUE(dialog->UseGPSConfig(*Config({Global(200), GnssTestRecord(GnssTestReceiver(c.type))})));
        EXPECT_EQ(Title(), c.shown);
    }
    Refill();
    EXPECT_EQ(Title(), "GNSS Receiver | ORG1410");
    EXPECT_EQ(Number("on_time")->GetValue(), "300");
    EXPECT_EQ(Number("elevation_mask")->GetValue(), "50");
    EXPECT_EQ(Number("push_to_fix_period")->GetValue(), "1800");
    EXPECT_TRUE(dynamic_cast<wxCheckBox*>(Control("sensor_settings_gps_enable_glonass"))->GetValue());
    EXPECT_FALSE(dynamic_cast<wxCheckBox*>(Control("sensor_settings_gps_enable_gps"))->GetValue());
    // The page shows a rate where the record holds a modulus: 200 / 40 = 5.
    EXPECT_EQ(Number("sampling_rate")->GetValue(), "5");

    // Each number alone, the others as filled.
    struct Typed {
        const char* field;
        const char* text;
        bool accepted;
    };
    // The on time has limits of its own, 200 to 900. The other numbers are held to the range of
    // their field: the elevation mask takes -32768 and 5000 but not 40000, the power mask ends at
    // 255, and the off time takes 4294967295, the largest 32-bit value. Empty text and a trailing
    // space are refused too.
    const Typed cases[] = {
        {"on_time", "200", true},           {"on_time", "900", true},
        {"on_time", "199", false},          {"on_time", "901", false},
        {"on_time", "0", false},            {"on_time", "x", false},
        {"elevation_mask", "-200", true},   {"elevation_mask", "900", true},
        {"elevation_mask", "5000", true},   {"elevation_mask", "40000", false},
        {"elevation_mask", "-32768", true}, {"power_mask", "255", true},
        {"power_mask", "300", false},       {"off_time", "-1", false},
        {"off_time", "4294967295", true},   {"search_time", "4294967296", false},
        {"push_to_fix_period", "", false},  {"push_to_fix_period", "6 ", false},
    };
    for (const Typed& c : cases) {
        SCOPED_TRACE(testing::Message() << c.field << " '" << c.text << "'");
        Refill();
        Type(("sensor_settings_gps_" + std::string(c.field)).c_str(), c.text);
        const auto built = dialog->GetGPSConfig(5);
        EXPECT_EQ(built != nullptr, c.accepted);
        // Checked both ways, since an accepted build must also clear the red of an earlier
        // refusal, as -32768 does right after the refused 40000.
        EXPECT_EQ(Number(c.field)->GetBackgroundColour() == kGnssTestRed, !c.accepted);
        if (!c.accepted) {
            // The bar shows the text without its last line break.
            EXPECT_EQ(dialog->GetInfoBarMessage(), "Invalid GNSS value!");
            EXPECT_EQ(dialog->GetInfoBarFlags(), wxICON_ERROR);
        }
    }
    Refill();
    Type("sensor_settings_gps_on_time", "0");
    Type("sensor_settings_gps_power_mask", "300");
    Type("sensor_settings_gps_off_time", "-1");
    // The check does not stop at the first refused field: three bad numbers give three messages
    // and no record.
    EXPECT_EQ(dialog->GetGPSConfig(5), nullptr);
    EXPECT_EQ(dialog->GetInfoBarMessage(), "Invalid GNSS value!\nInvalid GNSS value!\nInvalid GNSS value!");
    // A refill leaves the refused fields red until a build accepts them.
    Refill();
    // The field already holds the valid 28 again; its colour changes only with the next build.
    EXPECT_EQ(Number("power_mask")->GetBackgroundColour(), kGnssTestRed);

    // A clean build: the edits on a copy of the working descriptor.
    const auto working = std::dynamic_pointer_cast<GPSConfiguration>(
        Working(5).GetOtherAxisConfig(2).specificSensorSettings);
    // Taken before the edits, so that the end of this step can tell whether the build wrote into
    // the stored settings.
    const std::wstring workingBefore = working->ToString();
    Type("sensor_settings_gps_on_time", "700");
    Type("sensor_settings_gps_elevation_mask", "-200");
    Type("sensor_settings_gps_power_mask", "31");
    dynamic_cast<wxCheckBox*>(Control("sensor_settings_gps_enable_beidou"))->SetValue(true);
    dynamic_cast<wxCheckBox*>(Control("sensor_settings_gps_enable_sog"))->SetValue(false);
    const auto built = std::dynamic_pointer_cast<tavorin::GenericSensorConfig>(dialog->GetGPSConfig(5));
    ASSERT_NE(built, nullptr);
    // The accepted build closes the bar and takes away the red that the refill had left.
    EXPECT_FALSE(dialog->GetInfoBar()->IsShown());
    EXPECT_NE(Number("power_mask")->GetBackgroundColour(), kGnssTestRed);

    // Expected: the working copy's settings with the edits; a rate below the
    // global one is sent for adoption.
    auto expected = std::make_shared<GPSConfiguration>(*working);
    expected->onTime = 700;
    expected->elevationMask = -200;
    expected->powerMask = 31;
    expected->enableSystemBeidou = true;
    expected->enableSOG = false;
    expected->adoptMod = true;
    // The descriptor is a copy too and gets the edited settings in place of the working ones,
    // which must stay as they are for the comparison below.
    auto expectedDescriptor = std::make_shared<tavorin::OtherAxisConfig>(Working(5).GetOtherAxisConfig(2));
    expectedDescriptor->specificSensorSettings = expected;
    const auto expectedRecord = Generic(tavorin::CONFIG_OTHER_AXIS, {expectedDescriptor});
    ASSERT_EQ(built->descriptors.size(), 1u);
    EXPECT_EQ(built->configRevision, 0);
    EXPECT_EQ(built->descriptors[0]->ToString(), expectedRecord->descriptors[0]->ToString());
    EXPECT_EQ(GnssTestBytes(*built), GnssTestBytes(*expectedRecord));
    // The same object with the same text: the build may neither replace the working settings nor
    // write into them.
    EXPECT_EQ(Working(5).GetOtherAxisConfig(2).specificSensorSettings, working);
    EXPECT_EQ(working->ToString(), workingBefore);

    // A node without a receiver: no record, and nothing on the page changes.
    Type("sensor_settings_gps_power_mask", "300");
    // Leaves a red field and a message behind as markers for the next build.
    EXPECT_EQ(dialog->GetGPSConfig(5), nullptr);
    // With 31 the number is valid again, so checking the fields would clear the red. That it
    // stays, along with the message, shows that a node without a receiver is turned away before
    // the page is read.
    Type("sensor_settings_gps_power_mask", "31");
    EXPECT_EQ(dialog->GetGPSConfig(6), nullptr);
    EXPECT_EQ(Number("power_mask")->GetBackgroundColour(), kGnssTestRed);
    EXPECT_EQ(dialog->GetInfoBarMessage(), "Invalid GNSS value!");
    EXPECT_FALSE(dialog->UseGPSConfig(Working(6)));
}

}  // namespace
}  // namespace studio::test
