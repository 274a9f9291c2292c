// The expert dialog's motion pages made ready for a record: the chip lists
// of the fixed-length records and of the three-axis descriptors, and which
// family's controls the three pages show.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include <wx/choice.h>

#include "data/config/AccelConfig.h"
#include "data/config/CompassConfig.h"
#include "wx/sensors/expert/SensorConfigExpertFixture.h"

namespace studio::test {
namespace {

using ListTexts = std::vector<std::string>;

// The controls only the fixed-length records have, and only the descriptors.
const char* const kListsLegacyOnly[] = {
    "sensor_settings_accel_rate",   "sensor_settings_accel_rate_text", "sensor_settings_compass_rate",
    "sensor_settings_compass_rate_text", "sensor_settings_gyro_rate", "sensor_settings_gyro_rate_text",
    "sensor_settings_gyro_filter",  "sensor_settings_gyro_filter_text",
};
// A sample, not the full set: the axis boxes are represented by a different letter on each page, X
// on the accelerometer, Z on the compass and Y on the gyroscope.
const char* const kListsDescriptorOnly[] = {
    "sensor_settings_accel_mode",   "sensor_settings_accel_axes_X",  "sensor_settings_accel_axes_text",
    "sensor_settings_compass_mode", "sensor_settings_compass_axes_Z", "sensor_settings_gyro_mode_text",
    "sensor_settings_gyro_axes_Y",
};
// Of the descriptor cases below, sensor 3 is the one that shows these; sensor 12 keeps them
// hidden.
const char* const kListsHighGControls[] = {"sensor_settings_accel_hpf", "sensor_settings_accel_hpf_text",
                                          "sensor_settings_accel_hpf_freq", "sensor_settings_accel_hpf_freq_text",
                                          "sensor_settings_accel_force_calibration"};
// Shown for sensor 1 and hidden for sensor 6, although both use the gyroscope page.
const char* const kListsCompensationControls[] = {"sensor_settings_gyro_temp_comp",
                                                  "sensor_settings_gyro_temp_comp_text"};

// Reads the choice lists back by control name. A name must belong to a wxChoice: the cast in List
// gives null for another kind of control, and Entries and Chosen use the pointer as it is.
class SensorConfigExpertMotionLists : public SensorConfigExpert {
protected:
    wxChoice* List(const std::string& name) const { return dynamic_cast<wxChoice*>(Control(name.c_str())); }
    ListTexts Entries(const std::string& name) const
    {
        ListTexts texts;
        for (const wxString& text : List(name)->GetStrings()) {
            texts.push_back(text.ToStdString());
        }
        return texts;
    }
    std::string Chosen(const std::string& name) const { return List(name)->GetStringSelection().ToStdString(); }
    // The array is taken by reference so that its length is deduced. With `shown` false every
    // control has to be hidden; one visible control is enough to fail.
    template <std::size_t N>
    bool AllShown(const char* const (&names)[N], bool shown) const
    {
        return std::all_of(std::begin(names), std::end(names),
                           [&](const char* name) { return Control(name)->IsShown() == shown; });
    }
};

// Loads the three fixed-length types first and checks lists and visible controls, then runs the
// descriptor sensors through the same dialog, so the later cases also test the switch from one
// family to the other.
TEST_F(SensorConfigExpertMotionLists, EachRecordFamilyGetsItsControlsAndItsChipsLists)
{
    ASSERT_NE(MakeDialog(), nullptr);
    dialog->LoadAccelType(tavorin::ACCEL_TYPE_LIS3LV02);
    EXPECT_EQ(Entries("sensor_settings_accel_range"), (ListTexts{"2", "6"}));
    EXPECT_EQ(Entries("sensor_settings_accel_rate"), (ListTexts{"40", "160", "640", "2560"}));
    // Both lists are moved off their first entry before the chip changes. The texts chosen here,
    // "6" and "2560", must give way to "4" and "1 (LP)" of the new chip.
    List("sensor_settings_accel_range")->SetSelection(1);
    List("sensor_settings_accel_rate")->SetSelection(3);
    dialog->LoadAccelType(tavorin::ACCEL_TYPE_LIS3DH);
    EXPECT_EQ(Chosen("sensor_settings_accel_range"), "4");
    EXPECT_EQ(Chosen("sensor_settings_accel_rate"), "1 (LP)");
    EXPECT_EQ(Entries("sensor_settings_accel_rate").size(), 20u);

    // The LIS3LV02 list has two ranges, so position 3 has no counterpart there; the choice must
    // land on the first entry, "2", and not stay empty.
    List("sensor_settings_accel_range")->SetSelection(3);
    dialog->LoadAccelType(tavorin::ACCEL_TYPE_LIS3LV02);
    EXPECT_EQ(Chosen("sensor_settings_accel_range"), "2");
    // The cast makes a type value without lists of its own. The range list must then be emptied,
    // not left with the previous chip's entries.
    dialog->LoadAccelType(static_cast<tavorin::AccelType>(2));
    EXPECT_TRUE(List("sensor_settings_accel_range")->IsEmpty());
    EXPECT_EQ(List("sensor_settings_accel_rate")->GetSelection(), wxNOT_FOUND);

    dialog->LoadCompassType(tavorin::COMPASS_TYPE_HMC5883L);
    EXPECT_EQ(Entries("sensor_settings_compass_range"),
              (ListTexts{"0.88", "1.3", "1.9", "2.5", "4.0", "4.7", "5.6", "8.1"}));
    EXPECT_EQ(Entries("sensor_settings_compass_rate"), (ListTexts{"0.75", "1.5", "3.0", "7.5", "15", "30", "75"}));
    // The gyroscope takes no chip type: its single range is filled in and selected at once.
    dialog->LoadGyroType();
    EXPECT_EQ(Entries("sensor_settings_gyro_range"), ListTexts{"2000"});
    EXPECT_EQ(Chosen("sensor_settings_gyro_range"), "2000");

    EXPECT_TRUE(AllShown(kListsLegacyOnly, true));
    EXPECT_TRUE(AllShown(kListsDescriptorOnly, false));
    EXPECT_TRUE(AllShown(kListsHighGControls, false));
    EXPECT_TRUE(AllShown(kListsCompensationControls, false));

    // The descriptors' lists follow the sensor id, and so do the chip controls.
    struct Case {
        unsigned sensor;
        const char* prefix;
        // Empty also means that both lists must be disabled and have no selection.
        ListTexts ranges;
        ListTexts modes;
        bool highG;
        bool compensation;
        // The complete diagnostic output expected, so an empty list demands silence.
        std::vector<std::string> diagnostics;
    };
    const Case cases[] = {
        {3, "sensor_settings_accel_", {"100", "200", "400"}, {"Normal", "Low-Power", "Wake-On-Motion"}, true, false, {}},
        {1, "sensor_settings_gyro_", {"250", "500", "1000", "2000"}, {"Normal", "Self-Test", "Temp. Comp."}, false, true, {}},
        {6, "sensor_settings_gyro_", {"15.625", "31.25", "62.5", "125", "250", "500", "1000", "2000"},
         {"Normal", "Self-Test"}, false, false, {}},
        {12, "sensor_settings_accel_", {"32", "64", "128", "256", "320"},
         {"Normal", "Low-Power", "Self-Test", "Wake-On-Motion"}, false, false, {}},
        {4, "sensor_settings_unknown_", {}, {}, false, false, {"LoadTripleAxisType: Unhandled sensorID: 4"}},
        {15, "sensor_settings_unknown_", {}, {}, false, false, {"LoadTripleAxisType: Unhandled sensorID: 15"}},
    };
    // Turns to the unknown sensor's page ahead of the two cases whose lists carry its prefix.
    dialog->SelectPanel("Unknown Triple 15", "Sensors", true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sensor);
        const std::string prefix = c.prefix;
        // Puts the gyroscope page back to the fixed-length record, so the final checks see a
        // switch made by this case. It runs before the capture starts, which keeps its output out
        // of the comparison.
        dialog->LoadGyroType();
        // At the library's default level.
        CaptureDiagnostics(-2);
        dialog->LoadTripleAxisType(c.sensor, prefix);
        EXPECT_EQ(Diagnostics(), c.diagnostics);
        EXPECT_EQ(Entries(prefix + "range"), c.ranges);
        EXPECT_EQ(Entries(prefix + "mode"), c.modes);
        for (const char* list : {"range", "mode"}) {
            // One condition serves both lists, because in these cases the modes are empty exactly
            // when the ranges are.
            EXPECT_EQ(List(prefix + list)->IsEnabled(), !c.ranges.empty()) << list;
            EXPECT_EQ(List(prefix + list)->GetSelection(), c.ranges.empty() ? wxNOT_FOUND : 0) << list;
        }
        EXPECT_TRUE(AllShown(kListsHighGControls, c.highG));
        EXPECT_TRUE(AllShown(kListsCompensationControls, c.compensation));
        // All three pages change family together: the first case loads an accelerometer, yet the
        // compass and gyroscope controls have to follow. The unhandled sensors 4 and 15 must leave
        // the same picture.
        EXPECT_TRUE(AllShown(kListsLegacyOnly, false));
        EXPECT_TRUE(AllShown(kListsDescriptorOnly, true));
    }
}

}  // namespace
}  // namespace studio::test
