// The expert dialog's single-value sensor pages: a barometer's range, mode
// and rate lists and its settings read back, a temperature sensor's scale
// and offset limits down to the bytes written, an unknown sensor's page, and
// absent instances.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/ctrlsub.h>
#include <wx/panel.h>
#include <wx/stattext.h>

#include "data/config/ChipSpecificSettings.h"
#include "data/config/GenericSensorConfig.h"
#include "data/config/SingleAxisConfig.h"
#include "wx/sensors/expert/SensorConfigExpertFixture.h"

namespace studio::test {
namespace {

using tavorin::BarometerSpecificSettings;
using tavorin::SingleAxisConfig;
using Texts = std::vector<std::string>;

// Feeds single-value sensor records to the expert dialog as node 5's configuration and checks both
// directions: UseSingleAxisConfig fills a page's controls from a record, and GetSingleAxisConfig
// reads them back into a new one. Barometers 0 and 3 share one page, so the load for a sensor has
// to come before its read. UseNode goes first, as it makes the dialog and loads the pages.
// Accepted records are checked by their fields and the bytes they write; refused ones come back
// null, with a message in the info bar and a red field.
const float kSingleHalfStep = std::ldexp(1.0f, -13);

// The divisor 8 is what the rate checks rest on: with the Global(200) the tests send it gives 200
// / 8 = 25, the highest rate on the barometer page.
std::shared_ptr<SingleAxisConfig> SingleValueSensor(unsigned sensor, unsigned channel)
{
    auto descriptor = std::make_shared<SingleAxisConfig>(static_cast<std::uint8_t>(sensor), 1, 0);
    descriptor->instanceMask = 1;
    descriptor->samplingChannel = static_cast<std::uint8_t>(channel);
    descriptor->mod = 8;
    descriptor->adoptMod = true;
    return descriptor;
}

std::shared_ptr<SingleAxisConfig> SingleBarometer(unsigned sensor, int mode)
{
    // The channel follows the sensor number, 20 for barometer 0 and 23 for barometer 3, so the two
    // stay apart in one record.
    auto descriptor = SingleValueSensor(sensor, 20 + sensor);
    auto settings = std::make_shared<BarometerSpecificSettings>();
    settings->bSensorMode = mode;
    // Values other than zero, so that a page which dropped or reset them while reading back would
    // be noticed.
    settings->bWomMode = 2;
    settings->bWomThreshold = 300;
    descriptor->specificSensorSettings = settings;
    return descriptor;
}

std::vector<unsigned char> SingleRecordBytes(const tavorin::AbstractConfig& record)
{
    std::vector<unsigned char> bytes;
    record.GetBytes(bytes);
    return bytes;
}

// The unknown-sensor page with the correction block it needs, added to the
// layout when the layout does not have it yet.
void AddUnknownSingleBlock(std::string& content)
{
    // A second block would give the page two controls of the same name, and the lookup by name
    // could then find the wrong one.
    if (content.find("sensor_settings_unknown_range") != std::string::npos) {
        return;
    }
    const std::string panel = "<object class=\"wxPanel\" name=\"UnknownSensorPanel\">";
    // A missing panel needs no check of its own: the second search then starts at npos and returns
    // npos, which the assertion catches. ASSERT needs a function returning void, so the text is
    // changed through the reference.
    const std::size_t at = content.find("<orient>wxVERTICAL</orient>", content.find(panel));
    ASSERT_NE(at, std::string::npos);
    // Sizers in wxWidgets resource files take their children wrapped in a sizeritem.
    const auto item = [](const std::string& object) {
        return "<object class=\"sizeritem\"><flag>wxALL</flag><border>2</border>" + object + "</object>";
    };
    const std::string block =
        item("<object class=\"wxStaticText\" name=\"sensor_settings_unknown_title\"><label>Sensor</label></object>") +
        item("<object class=\"wxChoice\" name=\"sensor_settings_unknown_range\"/>") +
        item("<object class=\"wxPanel\" name=\"sensor_settings_unknown_calibration_panel\"><object class=\"wxBoxSizer\">"
             "<orient>wxVERTICAL</orient>" +
             item("<object class=\"wxCheckBox\" name=\"sensor_settings_unknown_adjust_scaling\"/>") +
             item("<object class=\"wxComboBox\" name=\"sensor_settings_unknown_scaling_X\"/>") +
             item("<object class=\"wxCheckBox\" name=\"sensor_settings_unknown_adjust_offset\"/>") +
             item("<object class=\"wxComboBox\" name=\"sensor_settings_unknown_offset_X\"/>") + "</object></object>");
    content.insert(at + std::string("<orient>wxVERTICAL</orient>").size(), block);
}

class SensorConfigExpertSingle : public SensorConfigExpert {
protected:
    // Node 5 on COM1 with `records`, focused, every single-value page loaded.
    void UseNode(const std::vector<std::shared_ptr<tavorin::AbstractConfig>>& records)
    {
        ASSERT_NE(MakeDialog(), nullptr);
        Know(5);
        dialog->OnConfigUpdate("COM1", 5, Config(records));
        Idle();
        FocusNode(5);
        for (const char* label : {"Barometer", "Temperature", "Unknown Single 9"}) {
            dialog->SelectPanel(label, "Sensors", true);
        }
        Idle();
    }
    // Refers to the dialog's own state, so a check through it sees an unwanted edit of the working
    // configuration. at() throws for an absent port or node instead of creating an entry.
    const tavorin::TavorinConfig& Working() const { return dialog->GetWorkingConfigs().at("COM1").at(5); }
    template <class Kind>
    Kind* Find(const std::string& suffix) const
    {
        // The cast gives null for a missing control and for one of another class alike. ASSERT
        // cannot be used in a function that returns a value, so EXPECT records the failure and
        // null is handed back.
        auto* control = dynamic_cast<Kind*>(Control(("sensor_settings_" + suffix).c_str()));
        EXPECT_NE(control, nullptr) << suffix;
        return control;
    }
    Texts Items(const std::string& suffix) const
    {
        Texts items;
        // The common base lets one helper read choices and combo boxes. A missing control gives an
        // empty list and no failure, so whoever expects an empty list must check separately that
        // the control exists.
        if (auto* choice = dynamic_cast<wxItemContainerImmutable*>(Control(("sensor_settings_" + suffix).c_str()))) {
            for (unsigned index = 0; index < choice->GetCount(); ++index) {
                items.push_back(choice->GetString(index).ToStdString());
            }
        }
        return items;
    }
    std::string Selected(const std::string& suffix) const
    {
        return Find<wxChoice>(suffix)->GetStringSelection().ToStdString();
    }
    std::string Title(const std::string& prefix) const
    {
        return Find<wxStaticText>(prefix + "title")->GetLabel().ToStdString();
    }
    // The prefix keeps its trailing underscore, as in "pressure_". Both corrections are set in one
    // go, so nothing from an earlier case stays behind in the other field.
    void SetCorrection(const std::string& prefix, bool scale, const wxString& scaleText, bool offset,
                       const wxString& offsetText)
    {
        Find<wxCheckBox>(prefix + "adjust_scaling")->SetValue(scale);
        Find<wxCheckBox>(prefix + "adjust_offset")->SetValue(offset);
        Find<wxComboBox>(prefix + "scaling_X")->SetValue(scaleText);
        Find<wxComboBox>(prefix + "offset_X")->SetValue(offsetText);
    }
    // The single descriptor of a built record; null for none.
    static std::shared_ptr<SingleAxisConfig> Built(const SensorConfigExpertDialog::BuiltConfig& record)
    {
        const auto generic = std::dynamic_pointer_cast<tavorin::GenericSensorConfig>(record);
        // Null covers a refused record, which passes through the cast as null, another kind of
        // record, and a count of descriptors other than one.
        if (!generic || generic->descriptors.size() != 1) {
            return nullptr;
        }
        return std::dynamic_pointer_cast<SingleAxisConfig>(generic->descriptors.front());
    }
};

// The stages build on what the previous one left in the controls: barometer 0 is read back in each
// mode, then refused, then given a replaced rate, and finally the same page is switched to
// barometer 3. Reordering them changes what is tested.
TEST_F(SensorConfigExpertSingle, BarometerPagesShowAndReadTheChipsListsAndSettings)
{
    // Wake-on-motion settings travel in that mode only.
    auto working0 = SingleBarometer(0, 3);
    auto record = Generic(tavorin::CONFIG_SINGLE_AXIS, {working0, SingleBarometer(3, 0)});
    UseNode({Global(200), record});

    ASSERT_TRUE(dialog->UseSingleAxisConfig(Working(), 0, -1));
    EXPECT_EQ(Items("pressure_range"), Texts{"260 - 1260"});
    EXPECT_EQ(Items("pressure_mode"), (Texts{"Normal", "Low-Power", "Wake-On-Motion", "Auto-Zero"}));
    EXPECT_EQ(Selected("pressure_mode"), "Wake-On-Motion");
    // Whole divisions of the global rate: 200 / 8 = 25, 200 / 10 = 20 and 200 / 20 = 10.
    EXPECT_EQ(Items("pressure_sampling_rate"), (Texts{"25", "20", "10"}));
    ASSERT_TRUE(dialog->UseSingleAxisConfig(*Config({Generic(tavorin::CONFIG_SINGLE_AXIS, {SingleBarometer(0, 4)})}), 0, -1));
    EXPECT_EQ(Selected("pressure_mode"), "Auto-Zero");
    ASSERT_TRUE(dialog->UseSingleAxisConfig(Working(), 0, -1));
    EXPECT_EQ(Title("pressure_"), "Barometer | LPS25H");

    struct ModeCase {
        int entry;
        int written;
    };
    // List position and mode code part after the second entry, because code 2 has no entry:
    // position 2 writes 3 and position 3 writes 4. With nothing selected, -1, the expected code is
    // 4, although the working descriptor holds 3.
    for (const ModeCase& c : {ModeCase{0, 0}, ModeCase{1, 1}, ModeCase{2, 3}, ModeCase{3, 4}, ModeCase{-1, 4}}) {
        SCOPED_TRACE(c.entry);
        Find<wxChoice>("pressure_mode")->SetSelection(c.entry);
        Find<wxChoice>("pressure_diff")->SetSelection(1);
        // Set for entries 0 and 2, clear for 1, 3 and -1, since -1 % 2 is -1 in C++ and not 0.
        Find<wxCheckBox>("pressure_interpolation")->SetValue(c.entry % 2 == 0);
        const auto built = dialog->GetSingleAxisConfig(5, 0, -1);
        const auto descriptor = Built(built);
        ASSERT_NE(descriptor, nullptr);
        const auto settings = std::dynamic_pointer_cast<BarometerSpecificSettings>(descriptor->specificSensorSettings);
        ASSERT_NE(settings, nullptr);
        EXPECT_EQ(settings->bSensorMode, c.written);
        EXPECT_EQ(descriptor->wakeupFromLowPower, c.written == 3);
        EXPECT_EQ(settings->bDiffMode, 1);
        EXPECT_EQ(settings->bInterpolation, c.entry % 2 == 0);
        EXPECT_EQ(settings->bWomMode, 2);
        EXPECT_EQ(settings->bWomThreshold, 300);
        // The lower end of the selected range "260 - 1260".
        EXPECT_EQ(descriptor->sensitivity, 260);
        EXPECT_EQ(std::static_pointer_cast<tavorin::GenericConfig>(built)->configRevision, 0);
        if (c.entry == 1) {
            // The page's edits on the working descriptor, byte for byte.
            auto expected = std::make_shared<SingleAxisConfig>(*working0);
            // The settings get an object of their own because the descriptor holds them by shared
            // pointer. They are taken from the built record, whose values were checked one by one
            // above.
            auto expectedSettings = std::make_shared<BarometerSpecificSettings>(*settings);
            expected->specificSensorSettings = expectedSettings;
            expected->sensitivity = 260;
            auto expectedRecord = Generic(tavorin::CONFIG_SINGLE_AXIS, {expected});
            EXPECT_EQ(SingleRecordBytes(*built), SingleRecordBytes(*expectedRecord));
        }
    }
    // The working copy is never edited.
    EXPECT_EQ(std::dynamic_pointer_cast<BarometerSpecificSettings>(working0->specificSensorSettings)->bSensorMode, 3);
    EXPECT_EQ(std::dynamic_pointer_cast<BarometerSpecificSettings>(
                  Working().GetSingleAxisConfig(0, -1).specificSensorSettings)
                  ->bSensorMode,
              3);

    // The 24-bit limits; both fields are judged and named at once.
    SetCorrection("pressure_", true, "2048", true, "2048");
    EXPECT_EQ(dialog->GetSingleAxisConfig(5, 0, -1), nullptr);
    EXPECT_EQ(dialog->GetInfoBarMessage().utf8_string(), "Invalid scale! The allowed range is \u00B12048.00.\n"
                                                         "Invalid offset! The allowed range is \u00B12048.00.");
    EXPECT_EQ(dialog->GetInfoBarFlags(), wxICON_ERROR);
    EXPECT_EQ(Colour("sensor_settings_pressure_scaling_X"), wxColour(255, 0, 0));

    // A rate above the chip's maximum is replaced, and the record still built.
    SetCorrection("pressure_", false, "", false, "");
    // 50 would need the divisor 200 / 50 = 4. The page uses 25 instead, so the record carries 200
    // / 25 = 8.
    Type("sensor_settings_pressure_sampling_rate", "50");
    const auto fast = Built(dialog->GetSingleAxisConfig(5, 0, -1));
    ASSERT_NE(fast, nullptr);
    EXPECT_EQ(fast->mod, 8u);
    EXPECT_TRUE(fast->adoptMod);
    EXPECT_EQ(Colour("sensor_settings_pressure_sampling_rate"), wxColour(255, 128, 0));
    EXPECT_EQ(dialog->GetInfoBarMessage(), "Sampling rate is to large (maximum is 25)! Using: 25.");
    EXPECT_EQ(dialog->GetInfoBarFlags(), wxICON_WARNING);

    // From "Auto-Zero" to the one-mode chip, whose settings are the defaults.
    Find<wxChoice>("pressure_mode")->SetSelection(3);
    ASSERT_TRUE(dialog->UseSingleAxisConfig(Working(), 3, -1));
    EXPECT_EQ(Items("pressure_mode"), Texts{"Normal"});
    EXPECT_EQ(Selected("pressure_mode"), "Normal");
    EXPECT_EQ(Selected("pressure_diff"), "Absolute");
    EXPECT_EQ(Title("pressure_"), "Barometer | LPS27HH");
    const auto lps27hh = Built(dialog->GetSingleAxisConfig(5, 3, -1));
    ASSERT_NE(lps27hh, nullptr);
    EXPECT_EQ(std::dynamic_pointer_cast<BarometerSpecificSettings>(lps27hh->specificSensorSettings)->bSensorMode, 0);

    // A pressure descriptor made without its settings (the library's reader
    // always gives it some) shows the defaults.
    Find<wxChoice>("pressure_mode")->SetSelection(0);
    Find<wxChoice>("pressure_diff")->SetSelection(1);
    Find<wxCheckBox>("pressure_interpolation")->SetValue(false);
    const auto bare = Config({Generic(tavorin::CONFIG_SINGLE_AXIS, {SingleValueSensor(3, 23)})});
    ASSERT_TRUE(dialog->UseSingleAxisConfig(*bare, 3, -1));
    EXPECT_EQ(Selected("pressure_diff"), "Absolute");
    EXPECT_TRUE(Find<wxCheckBox>("pressure_interpolation")->GetValue());
}

TEST_F(SensorConfigExpertSingle, TemperatureAndUnknownPagesKeepTheirLimitsAndBytes)
{
    // Has to come before UseNode, which makes the dialog from the layout.
    UseLayoutVariant(AddUnknownSingleBlock);
    auto temperature = SingleValueSensor(1, 30);
    // An unknown sensor's bytes behind its sampling block, as received.
    const std::vector<unsigned char> unknownBytes{0x40, 0x0A, 0x09, 0x01, 0x05, 0x03, 0x00, 0x78, 0xAB, 0xCD};
    auto unknown = std::make_shared<SingleAxisConfig>(unknownBytes.data(), static_cast<unsigned>(unknownBytes.size()));
    UseNode({Global(200), Generic(tavorin::CONFIG_SINGLE_AXIS, {temperature, unknown})});

    ASSERT_TRUE(dialog->UseSingleAxisConfig(Working(), 1, -1));
    EXPECT_EQ(Items("temperature_range"), Texts{"-40 - 85"});
    // Searching backwards from position 0 can match only at the start, so the prefix is fixed and
    // the chip's name stays open.
    EXPECT_EQ(Title("temperature_").rfind("Temperature | ", 0), 0u) << Title("temperature_");

    // Only the column of the tested field counts: accepted scale rows use scale1, accepted offset
    // rows use offset1, and refused rows use neither.
    struct Case {
        bool scale;
        const char* text;
        const char* refusal;  // the info bar's text; empty when accepted
        float scale1;
        std::int32_t offset1;
    };
    // A scale step is 1/4096, and half a step, 1/8192 = 0.0001220703125, is added, so 1 becomes
    // 1.0001220703125. For 7.9999 the sum is about 8.00002, past the largest word, 32767 / 4096 =
    // 7.99976. Offsets count hundredths: -327.68 is -32768 and still fits a signed 16-bit word,
    // while 327.68 would be 32768 and is refused. Scales are refused at both ends.
    const Case cases[] = {
        {true, "8", "Invalid scale! The allowed range is \u00B18.00.", 0, 0},
        {true, "-8", "Invalid scale! The allowed range is \u00B18.00.", 0, 0},
        {true, "1.5x", "Invalid scale! The allowed range is \u00B18.00.", 0, 0},
        {true, "7.9", "", 7.9f + kSingleHalfStep, 0},
        {true, "1", "", 1.0001220703125f, 0},
        // Travels as 7F FF: the writer saturates.
        {true, "7.9999", "", 32767.0f / 4096, 0},
        {false, "327.68", "Invalid offset! The allowed range is \u00B1327.68.", 1, 0},
        {false, "-327.68", "", 1, -32768},
        // Half the range factor away from zero, then held within the word.
        {false, "327.67996", "", 1, 32767},
        {false, "1.015", "", 1, 101},
        {false, "-1.015", "", 1, -101},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Only the tested field is switched on, and the other holds a neutral value, so a refusal
        // or a changed byte points to one input.
        SetCorrection("temperature_", c.scale, c.scale ? c.text : "1", !c.scale, c.scale ? "0" : c.text);
        const auto built = dialog->GetSingleAxisConfig(5, 1, -1);
        const char* field = c.scale ? "sensor_settings_temperature_scaling_X" : "sensor_settings_temperature_offset_X";
        if (*c.refusal != '\0') {
            EXPECT_EQ(built, nullptr);
            EXPECT_EQ(dialog->GetInfoBarMessage().utf8_string(), c.refusal);
            EXPECT_EQ(Colour(field), wxColour(255, 0, 0));
            continue;
        }
        const auto descriptor = Built(built);
        ASSERT_NE(descriptor, nullptr);
        // Refused rows come before the accepted ones of each field, so acceptance also has to
        // clear the red they left.
        EXPECT_NE(Colour(field), wxColour(255, 0, 0));
        // The lower end of the range, -40, as an unsigned 16-bit number: 65536 - 40 = 65496.
        EXPECT_EQ(descriptor->sensitivity, 65496);
        EXPECT_EQ(descriptor->adoptScale, c.scale);
        EXPECT_EQ(descriptor->adoptOffset, !c.scale);
        auto expected = std::make_shared<SingleAxisConfig>(*temperature);
        expected->sensitivity = 65496;
        expected->adoptScale = c.scale;
        expected->adoptOffset = !c.scale;
        // The scale is compared only through the bytes, because the writer saturates it; the
        // offset is compared directly as well.
        if (c.scale) {
            expected->scale1 = c.scale1;
        } else {
            EXPECT_EQ(descriptor->offset1, c.offset1);
            expected->offset1 = c.offset1;
        }
        EXPECT_EQ(SingleRecordBytes(*built), SingleRecordBytes(*Generic(tavorin::CONFIG_SINGLE_AXIS, {expected})));
    }

    // Unknown sensor 9: no range, no calibration, its own bytes travel on.
    CaptureDiagnostics(-2);
    ASSERT_TRUE(dialog->UseSingleAxisConfig(Working(), 9, -1));
    EXPECT_TRUE(Items("unknown_range").empty());
    // Finding the control here also shows that the empty list above does not come from a missing
    // one.
    EXPECT_FALSE(Find<wxChoice>("unknown_range")->IsEnabled());
    EXPECT_FALSE(Find<wxPanel>("unknown_calibration_panel")->IsEnabled());
    const std::string title = Title("unknown_");
    EXPECT_EQ(title.substr(title.size() - std::string("| SINGLE AXIS 9").size()), "| SINGLE AXIS 9") << title;
    const Texts lines = Diagnostics();
    EXPECT_NE(std::find_if(lines.begin(), lines.end(),
                           [](const std::string& line) {
                               return line.find("LoadSingleAxisType: Unhandled sensorID: 9") != std::string::npos;
                           }),
              lines.end());
    const auto unknownBuilt = dialog->GetSingleAxisConfig(5, 9, -1);
    const auto unknownRead = Built(unknownBuilt);
    ASSERT_NE(unknownRead, nullptr);
    EXPECT_EQ(unknownRead->sensitivity, 0);
    const std::vector<unsigned char> sent = SingleRecordBytes(*unknownBuilt);
    // Needed before end() - 2, which requires at least two bytes.
    ASSERT_GE(sent.size(), 2u);
    EXPECT_EQ(std::vector<unsigned char>(sent.end() - 2, sent.end()), (std::vector<unsigned char>{0xAB, 0xCD}));

    // Absent instances: above 0 a warning, 0 silently; nothing built.
    const std::size_t before = LogLines().size();
    EXPECT_FALSE(dialog->UseSingleAxisConfig(Working(), 1, 0));
    EXPECT_EQ(LogLines().size(), before);
    // The load and the read each add one warning, hence before + 2 below, while instance 0 added
    // none.
    EXPECT_FALSE(dialog->UseSingleAxisConfig(Working(), 1, 3));
    EXPECT_EQ(dialog->GetSingleAxisConfig(5, 1, 3), nullptr);
    const auto lines2 = LogLines();
    ASSERT_EQ(lines2.size(), before + 2);
    for (std::size_t index = before; index < lines2.size(); ++index) {
        EXPECT_EQ(lines2[index].first, LOGLEVEL_WARNING);
        const std::string& text = lines2[index].second;
        const std::string ending = " configuration not available!";
        // Only the ending is fixed. The length test runs first because the subtraction would wrap
        // around for a shorter text.
        EXPECT_TRUE(text.size() > ending.size() && text.substr(text.size() - ending.size()) == ending) << text;
    }
}

}  // namespace
}  // namespace studio::test
