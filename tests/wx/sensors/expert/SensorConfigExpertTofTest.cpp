// The expert dialog's time-of-flight page on the scripted library: the
// title naming the sensor once, the count and interlacing factor each held
// to a byte, the zone code, and a node without the sensor.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/infobar.h>
#include <wx/stattext.h>

#include "data/config/GenericSensorConfig.h"
#include "data/config/OtherAxisConfig.h"
#include "data/config/TOFConfiguration.h"
#include "wx/sensors/expert/SensorConfigExpertNodeFixture.h"

namespace studio::test {
namespace {

// Fills the time-of-flight page from node records and reads it back: UseTOFConfig sets the
// controls, the test types into them, and GetTOFConfig returns a new record, or null with a
// message in the info bar. Three nodes serve the cases: one plain, one without the sensor and one
// with a zone code the list does not have. The page is loaded again before each case, so that
// every case starts from the same working record.
const wxColour kTofTestRed(255, 0, 0);

// The divisor 20 against the test's Global(200) gives the rate 200 / 20 = 10 that the page has to
// show.
std::shared_ptr<tavorin::GenericSensorConfig> TofTestRecord(std::uint8_t zones)
{
    auto settings = std::make_shared<tavorin::TOFConfiguration>();
    settings->tofVersion = 1;
    settings->sensorCount = 2;
    settings->interlacingFactor = 1;
    settings->zones = zones;
    settings->samplingChannel = 21;
    settings->mod = 20;
    settings->adoptMod = true;
    auto descriptor = std::make_shared<tavorin::OtherAxisConfig>(10, 1, 0);
    descriptor->specificSensorSettings = settings;
    return Generic(tavorin::CONFIG_OTHER_AXIS, {descriptor});
}

class SensorConfigExpertTof : public SensorConfigExpertOnNodes {
protected:
    std::shared_ptr<tavorin::TOFConfiguration> Built(unsigned node)
    {
        const auto record = std::dynamic_pointer_cast<tavorin::GenericSensorConfig>(dialog->GetTOFConfig(node));
        // A refused or absent record arrives as null and stays null through the cast, so callers
        // can test the result directly.
        if (record == nullptr || record->descriptors.size() != 1) {
            return nullptr;
        }
        const auto& descriptor = dynamic_cast<const tavorin::OtherAxisConfig&>(*record->descriptors[0]);
        return std::dynamic_pointer_cast<tavorin::TOFConfiguration>(descriptor.specificSensorSettings);
    }
    wxChoice* Zones() const { return dynamic_cast<wxChoice*>(Control("sensor_settings_tof_zones")); }
};

TEST_F(SensorConfigExpertTof, ThePageNamesTheSensorOnceAndHoldsItsNumbersToAByte)
{
    ASSERT_NE(MakeDialog(), nullptr);
    UseNode(5, {Global(200), TofTestRecord(0)});
    UseNode(6, {Global(200)});
    UseNode(7, {Global(200), TofTestRecord(5)});
    FocusNode(5);
    dialog->SelectPanel("Time of Flight", "", true);

    auto* title = dynamic_cast<wxStaticText*>(Control("sensor_settings_tof_title"));
    // A name left from before has to be replaced, not extended. The second pass repeats the fill
    // on the title the first one wrote.
    title->SetLabel("Time of Flight  | OLD NAME");
    for (int fill = 0; fill < 2; ++fill) {
        ASSERT_TRUE(dialog->UseTOFConfig(Working(5)));
        EXPECT_EQ(title->GetLabel(), "Time of Flight | VL53L8CX");
    }
    EXPECT_EQ(dynamic_cast<wxComboBox*>(Control("sensor_settings_tof_count"))->GetValue(), "2");
    EXPECT_EQ(Zones()->GetSelection(), 0);
    EXPECT_EQ(dynamic_cast<wxComboBox*>(Control("sensor_settings_tof_sampling_rate"))->GetValue(), "10");

    struct Case {
        const char* count;
        const char* interlacing;
        const char* message;
    };
    // 0 and 255 are the ends of a byte and pass; 300, 256 and -1 lie outside, and letters or an
    // empty field are no number. When both fields fail, the two messages are joined by a line
    // break. The accepted rows stand first, so the info bar is checked as hidden before a refusal
    // has shown it.
    const Case cases[] = {
        {"4", "2", ""},
        {"255", "0", ""},
        {"abc", "2", "Invalid Time of Flight sensor count!"},
        {"300", "2", "Invalid Time of Flight sensor count!"},
        {"-1", "2", "Invalid Time of Flight sensor count!"},
        {"4", "", "Invalid Time of Flight interlacing factor!"},
        {"", "256", "Invalid Time of Flight sensor count!\nInvalid Time of Flight interlacing factor!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "'" << c.count << "' '" << c.interlacing << "'");
        ASSERT_TRUE(dialog->UseTOFConfig(Working(5)));
        Type("sensor_settings_tof_count", c.count);
        Type("sensor_settings_tof_interlacing_factor", c.interlacing);
        Zones()->SetSelection(1);
        const auto built = Built(5);
        const bool accepted = std::string(c.message).empty();
        // Ends the test on a mismatch, so built is not null in the accepted branch below.
        ASSERT_EQ(built != nullptr, accepted);
        // Red has to go as well as come: the row with "-1" marks the count, and the next row, with
        // count 4 and an empty factor, expects it unmarked.
        EXPECT_EQ(Colour("sensor_settings_tof_count") == kTofTestRed, std::string(c.message).find("count") != std::string::npos);
        if (accepted) {
            EXPECT_EQ(std::to_string(built->sensorCount), c.count);
            EXPECT_EQ(std::to_string(built->interlacingFactor), c.interlacing);
            EXPECT_EQ(built->zones, 1);
            // The test does not set the version on the page, so it has to come through from the
            // working record.
            EXPECT_EQ(built->tofVersion, 1);
            EXPECT_FALSE(dialog->GetInfoBar()->IsShown());
        } else {
            EXPECT_EQ(dialog->GetInfoBarMessage(), c.message);
            EXPECT_EQ(dialog->GetInfoBarFlags(), wxICON_ERROR);
        }
    }

    // The whole record: the working descriptor with the page's values.
    ASSERT_TRUE(dialog->UseTOFConfig(Working(5)));
    Type("sensor_settings_tof_count", "4");
    Type("sensor_settings_tof_interlacing_factor", "2");
    Zones()->SetSelection(1);
    const auto built = dialog->GetTOFConfig(5);
    ASSERT_NE(built, nullptr);
    const auto& working = Working(5).GetOtherAxisConfig(10);
    // A copy, because the settings are held by shared pointer and edits through it would reach the
    // dialog's working record.
    auto expected = std::make_shared<tavorin::TOFConfiguration>(
        dynamic_cast<const tavorin::TOFConfiguration&>(*working.specificSensorSettings));
    expected->sensorCount = 4;
    expected->interlacingFactor = 2;
    expected->zones = 1;
    auto expectedDescriptor = std::make_shared<tavorin::OtherAxisConfig>(working);
    expectedDescriptor->specificSensorSettings = expected;
    std::vector<unsigned char> builtBytes;
    std::vector<unsigned char> expectedBytes;
    built->GetBytes(builtBytes);
    Generic(tavorin::CONFIG_OTHER_AXIS, {expectedDescriptor})->GetBytes(expectedBytes);
    EXPECT_EQ(builtBytes, expectedBytes);

    // A zone code without an item selects none and goes back unchanged.
    FocusNode(7);
    ASSERT_TRUE(dialog->UseTOFConfig(Working(7)));
    EXPECT_EQ(Zones()->GetSelection(), wxNOT_FOUND);
    // With nothing selected the control has no code to give, so the 5 can only come from the
    // working record.
    const auto unchanged = Built(7);
    ASSERT_NE(unchanged, nullptr);
    EXPECT_EQ(unchanged->zones, 5);

    // A node without the sensor: no record, the bar as it was.
    Type("sensor_settings_tof_count", "abc");
    EXPECT_EQ(dialog->GetTOFConfig(7), nullptr);
    Type("sensor_settings_tof_count", "4");
    EXPECT_EQ(dialog->GetTOFConfig(6), nullptr);
    EXPECT_EQ(dialog->GetInfoBarMessage(), "Invalid Time of Flight sensor count!");
    EXPECT_EQ(Colour("sensor_settings_tof_count"), kTofTestRed);
    EXPECT_FALSE(dialog->UseTOFConfig(Working(6)));
}

}  // namespace
}  // namespace studio::test
