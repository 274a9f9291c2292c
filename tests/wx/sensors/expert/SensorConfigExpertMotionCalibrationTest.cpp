// Calibration results brought into the expert dialog: the calibrated
// sensor's page is selected and filled, then the results are written into
// its scale and offset fields; the two boxes enable their fields.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <wx/checkbox.h>
#include <wx/combobox.h>

#include "data/config/AccelConfig.h"
#include "data/config/SingleAxisConfig.h"
#include "data/config/TripleAxisConfig.h"
#include "dll/CalibrationSettings.h"
#include "wx/sensors/expert/SensorConfigExpertFixture.h"

namespace studio::test {
namespace {

// The order, scales before offsets, must match the texts in the cases below. The first letter
// matters too: the last checks tell scaling fields from offset fields by 's' and 'o'.
const char* const kMotionCalibrationFields[] = {"scaling_X", "scaling_Y", "scaling_Z", "offset_X", "offset_Y", "offset_Z"};

class SensorConfigExpertMotionCalibration : public SensorConfigExpert {
protected:
    wxCheckBox* Box(const std::string& name) const { return dynamic_cast<wxCheckBox*>(Control(name.c_str())); }
    wxComboBox* Field(const std::string& name) const { return dynamic_cast<wxComboBox*>(Control(name.c_str())); }
    // A click on the box as the user makes it.
    void Click(const std::string& name, bool on)
    {
        wxCheckBox* box = Box(name);
        // SetValue changes the box without sending an event, so the handlers that enable the
        // fields would not run. The event is therefore built by hand, with the new state and the
        // box as its source, and passed to the box's handlers.
        box->SetValue(on);
        wxCommandEvent clicked(wxEVT_CHECKBOX, box->GetId());
        clicked.SetInt(on ? 1 : 0);
        clicked.SetEventObject(box);
        box->ProcessWindowEvent(clicked);
        Idle();
    }
};

TEST_F(SensorConfigExpertMotionCalibration, ResultsFillTheCalibratedSensorsPage)
{
    ASSERT_NE(MakeDialog(), nullptr);
    dialog->Show();
    Know(5);
    Know(6);
    // The gyroscope's descriptor has sensor number 1, which the calibration results of the second
    // case must name to reach its page.
    auto gyroscope = std::make_shared<tavorin::TripleAxisConfig>(1, 1, 0);
    gyroscope->samplingChannel = 11;
    dialog->OnConfigUpdate("COM1", 5,
                           Config({Global(200), std::make_shared<tavorin::AccelConfig>(),
                                   Generic(tavorin::CONFIG_TRIPLE_AXIS, {gyroscope})}));
    // Node 6 has only a global record and this sensor, whose page has no scale and offset fields,
    // so it serves the case where the results have nowhere to go.
    auto barometer = std::make_shared<tavorin::SingleAxisConfig>(0, 1, 0);
    dialog->OnConfigUpdate("COM1", 6, Config({Global(200), Generic(tavorin::CONFIG_SINGLE_AXIS, {barometer})}));
    Idle();

    struct Case {
        unsigned node;
        tavorin::ConfigType type;
        // The accelerometer's case passes -1, as its record is found by kind alone; the other two
        // give the number of a descriptor.
        int sensor;
        double scales[3];
        double offsets[3];
        std::string page;
        std::string prefix;  // empty: no page has the block
        std::vector<std::string> texts;
    };
    // The fields show five decimals, so an offset of 0.000004 reads 0.00000 and -4.125 reads
    // -4.12500. The first case has scales of 1, which change nothing, and must still tick the
    // scaling box.
    const Case cases[] = {
        {5, tavorin::CONFIG_ACCEL, -1, {1, 1, 1}, {0.01, -0.02, 0}, "AccelPanel", "sensor_settings_accel_",
         {"1.00000", "1.00000", "1.00000", "0.01000", "-0.02000", "0.00000"}},
        {5, tavorin::CONFIG_TRIPLE_AXIS, 1, {1.5, 0.25, 2}, {3, -4.125, 0.000004}, "GyroPanel", "sensor_settings_gyro_",
         {"1.50000", "0.25000", "2.00000", "3.00000", "-4.12500", "0.00000"}},
        {6, tavorin::CONFIG_SINGLE_AXIS, 0, {1, 1, 1}, {0, 0, 0}, "", "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.node);
        tavorin::CalibrationResults results;
        results.configType = c.type;
        results.sensorID = c.sensor;
        results.scaleX = c.scales[0];
        results.scaleY = c.scales[1];
        results.scaleZ = c.scales[2];
        results.offsetX = c.offsets[0];
        results.offsetY = c.offsets[1];
        results.offsetZ = c.offsets[2];
        // Moving the mark before each call keeps log lines of earlier cases out of the check for
        // the missing block.
        logMark = frame->GetLogLines().size();
        dialog->FillCalibrationData("COM1", c.node, results);
        Idle();
        if (c.prefix.empty()) {
            EXPECT_THAT(LogLines(), testing::Contains(std::pair<LogLevels, std::string>(
                                        LOGLEVEL_DEBUG, "SensorConfig: SetScaleOffset resource unavailable")));
            // There are no boxes or fields to look up in this case, so the debug line is its whole
            // result.
            continue;
        }
        EXPECT_EQ(ShownPage(), c.page);
        EXPECT_TRUE(Box(c.prefix + "adjust_scaling")->GetValue());
        EXPECT_TRUE(Box(c.prefix + "adjust_offset")->GetValue());
        std::vector<std::string> texts;
        for (const char* field : kMotionCalibrationFields) {
            texts.push_back(Field(c.prefix + field)->GetValue().ToStdString());
            // Filling must enable the fields along with ticking the boxes, without any click.
            EXPECT_TRUE(Field(c.prefix + field)->IsEnabled()) << field;
        }
        EXPECT_EQ(texts, c.texts);
    }

    // The gyroscope page's boxes enable their own fields only.
    Click("sensor_settings_gyro_adjust_offset", false);
    for (const char* field : kMotionCalibrationFields) {
        // With the offset box off, the comparison expects true for the three scaling fields and
        // false for the three offset fields.
        EXPECT_EQ(Field(std::string("sensor_settings_gyro_") + field)->IsEnabled(), field[0] == 's') << field;
    }
    // Offsets are switched on again first, so that only the scaling box is off and the expected
    // states are exactly reversed.
    Click("sensor_settings_gyro_adjust_offset", true);
    Click("sensor_settings_gyro_adjust_scaling", false);
    for (const char* field : kMotionCalibrationFields) {
        EXPECT_EQ(Field(std::string("sensor_settings_gyro_") + field)->IsEnabled(), field[0] == 'o') << field;
    }
}

}  // namespace
}  // namespace studio::test
