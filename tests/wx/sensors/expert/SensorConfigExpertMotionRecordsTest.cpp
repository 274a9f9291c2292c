// The expert dialog's accelerometer, compass and gyroscope pages of the
// fixed-length records: filled through the tree, read back field by field
// into new records, refused fields red with their messages.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/combobox.h>

#include "data/config/AccelConfig.h"
#include "data/config/CompassConfig.h"
#include "data/config/GyroConfig.h"
#include "data/config/TripleAxisConfig.h"
#include "wx/sensors/expert/SensorConfigExpertFixture.h"

namespace studio::test {
namespace {

const wxColour kMotionRecordsRed(255, 0, 0);
const wxColour kMotionRecordsOrange(255, 128, 0);
const std::string kRecordsScaleMessage = "Invalid X-axis scale! The allowed range is \u00b116.\n";
// The limit of 32768 counts is 2279.513043478261; the message shows it with two decimals.
const std::string kRecordsGyroOffsetMessage = "Invalid X-axis offset! The allowed range is \u00b12279.51.\n";
const std::string kRecordsDividerMessage = "Invalid gyroscope divider value.\n";

// Fills the pages through a node's working configuration, as the dialog does on an update, and
// gives the tests short access to the controls. One dialog serves several nodes within a test.
class SensorConfigExpertMotionRecords : public SensorConfigExpert {
protected:
    // The node's working configuration becomes `records`, its row focused.
    void UseNode(unsigned node, const std::vector<std::shared_ptr<tavorin::AbstractConfig>>& records)
    {
        // The dialog is made on the first call; later calls add further nodes to the same one.
        if (dialog == nullptr) {
            ASSERT_NE(MakeDialog(), nullptr);
            // A hidden dialog turns its book but fills no page.
            dialog->Show();
        }
        Know(node);
        dialog->OnConfigUpdate("COM1", node, Config(records));
        Idle();
        FocusNode(node);
    }
    std::string Text(const std::string& name) const
    {
        return dynamic_cast<wxComboBox*>(Control(name.c_str()))->GetValue().ToStdString();
    }
    void Tick(const std::string& name, bool on)
    {
        dynamic_cast<wxCheckBox*>(Control(name.c_str()))->SetValue(on);
    }
    wxChoice* List(const std::string& name) const { return dynamic_cast<wxChoice*>(Control(name.c_str())); }
    // "red" refused, "orange" replaced, "plain" otherwise.
    std::string Shade(const std::string& name) const
    {
        // Any colour other than the two named ones counts as plain.
        const wxColour colour = Colour(name.c_str());
        return colour == kMotionRecordsRed ? "red" : colour == kMotionRecordsOrange ? "orange" : "plain";
    }
    // Both boxes set, scales 1 and offsets 0 typed on the page of `prefix`.
    void PlainBlock(const std::string& prefix)
    {
        // Leaves the block in a state the dialog accepts, so that a single field changed
        // afterwards is the sole reason for a refusal.
        Tick(prefix + "adjust_scaling", true);
        Tick(prefix + "adjust_offset", true);
        for (const char* axis : {"X", "Y", "Z"}) {
            Type((prefix + "scaling_" + axis).c_str(), "1");
            Type((prefix + "offset_" + axis).c_str(), "0");
        }
    }
};

// Each case starts from an accepted page, changes one field and reads the page into a new record,
// checking result, message, colour and values. A last read with both boxes clear shows that the
// fields are then skipped.
TEST_F(SensorConfigExpertMotionRecords, GyroscopePageChecksEveryFieldItReads)
{
    auto gyro = std::make_shared<tavorin::GyroConfig>();
    gyro->rateDivider = 0;  // 256
    // The opposite of what the read must deliver, so the true found later can only come from the
    // page and its one range, 2000.
    gyro->fullscale = false;
    gyro->filter = 3;
    UseNode(5, {Global(200), gyro});
    Select("Sensors/Gyroscope");
    ASSERT_EQ(ShownPage(), "GyroPanel");
    EXPECT_EQ(Text("sensor_settings_gyro_rate"), "256");
    EXPECT_EQ(List("sensor_settings_gyro_range")->GetStringSelection(), "2000");
    EXPECT_EQ(List("sensor_settings_gyro_filter")->GetSelection(), 3);
    EXPECT_FALSE(Control("sensor_settings_gyro_ext_panel")->IsShown());
    EXPECT_FALSE(Control("sensor_settings_gyro_scaling_X")->IsEnabled());

    struct Case {
        // The rest of the control's name, appended to the page's prefix.
        const char* field;
        const char* text;
        std::string message;  // empty: accepted
        // The three expected values are compared only after a successful read; refused cases leave
        // them at 0.
        float scaleX;
        std::int16_t offsetX;
        std::uint8_t divider;
    };
    // A scale gets half a Q11 step, 2^-12, added away from zero, so 1 becomes 1.000244140625. An
    // offset count is 2279.513043478261 / 32768, about 0.0696: 1.015 is 14.59 counts and 1.0 is
    // 14.375, and both are stored as 14. The exact limit is accepted only when negative, because a
    // signed 16-bit word reaches -32768 but not 32768. Scales exclude both ends. The divider runs
    // from 1 to 256, and 256 is stored as 0 in its byte.
    const Case cases[] = {
        {"scaling_X", "16", kRecordsScaleMessage, 0, 0, 0},
        {"scaling_X", "-16", kRecordsScaleMessage, 0, 0, 0},
        {"scaling_X", "1.5x", kRecordsScaleMessage, 0, 0, 0},
        {"scaling_X", "15.99", "", static_cast<float>(15.99 + 0x1p-12), 0, 8},
        {"scaling_X", "1", "", 1.000244140625f, 0, 8},
        {"scaling_X", "-1", "", -1.000244140625f, 0, 8},
        // Held to the largest Q11 value instead of wrapping to -16.
        {"scaling_X", "15.9999", "", 32767.0f / 2048, 0, 8},
        {"offset_X", "2279.513043478261", kRecordsGyroOffsetMessage, 0, 0, 0},
        {"offset_X", "-2279.513043478261", "", 1.000244140625f, -32768, 8},
        // Just below the limit: held at the word's end instead of wrapping.
        {"offset_X", "2279.513", "", 1.000244140625f, 32767, 8},
        {"offset_X", "1.015", "", 1.000244140625f, 14, 8},
        {"offset_X", "1.0", "", 1.000244140625f, 14, 8},
        {"offset_X", "-1.0", "", 1.000244140625f, -14, 8},
        {"rate", "1", "", 1.000244140625f, 0, 1},
        {"rate", "256", "", 1.000244140625f, 0, 0},
        {"rate", "0", kRecordsDividerMessage, 0, 0, 0},
        {"rate", "257", kRecordsDividerMessage, 0, 0, 0},
        {"rate", "-3", kRecordsDividerMessage, 0, 0, 0},
        {"rate", "12a", kRecordsDividerMessage, 0, 0, 0},
    };
    const std::string prefix = "sensor_settings_gyro_";
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.field) + " " + c.text);
        // Rewrites the fields the cases change, so a bad text left by the previous case cannot
        // affect this one. The case's own text must come after it.
        PlainBlock(prefix);
        Type("sensor_settings_gyro_rate", "8");
        Type((prefix + c.field).c_str(), c.text);
        // A new record for each case, so no value survives from an earlier read.
        tavorin::GyroConfig record;
        wxString messages;
        const bool read = dialog->GetGyroConfig(record, 5, messages, false);
        EXPECT_EQ(read, c.message.empty());
        EXPECT_EQ(messages.ToStdString(wxConvUTF8), c.message);
        // Also checks that the red goes away again: scaling_X is refused three times and then
        // accepted with 15.99.
        EXPECT_EQ(Shade(prefix + c.field), c.message.empty() ? "plain" : "red");
        if (read) {
            EXPECT_EQ(record.scaleX, c.scaleX);
            // The other axes must keep the plain scale whatever was typed for X.
            EXPECT_EQ(record.scaleY, 1.000244140625f);
            EXPECT_EQ(record.offsetX, c.offsetX);
            EXPECT_EQ(record.rateDivider, c.divider);
            EXPECT_TRUE(record.adoptScale && record.adoptOffset);
            EXPECT_TRUE(record.fullscale);
            EXPECT_EQ(record.filter, 3);
        }
    }

    // Both boxes clear: the fields are not read at all.
    PlainBlock(prefix);
    Type("sensor_settings_gyro_rate", "8");
    // Both 99 and "x" would be refused if the fields were read, so a successful read proves that
    // they are skipped.
    Type("sensor_settings_gyro_scaling_X", "99");
    Type("sensor_settings_gyro_offset_Y", "x");
    Tick(prefix + "adjust_scaling", false);
    Tick(prefix + "adjust_offset", false);
    // Without a choice the node's filter stays.
    List("sensor_settings_gyro_filter")->SetSelection(wxNOT_FOUND);
    tavorin::GyroConfig record;
    wxString messages;
    ASSERT_TRUE(dialog->GetGyroConfig(record, 5, messages, false));
    EXPECT_EQ(messages, "");
    EXPECT_FALSE(record.adoptScale || record.adoptOffset);
    // Exactly 1, without the half step that a scale read from the page would carry.
    EXPECT_EQ(record.scaleX, 1.0f);
    EXPECT_EQ(record.offsetY, 0);
    EXPECT_EQ(record.filter, 3);
}

// Uses one dialog for four nodes: a fixed-length accelerometer, a node without the record, the
// extended accelerometer record and a compass of an unknown type.
TEST_F(SensorConfigExpertMotionRecords, AccelerometerExtendedAndCompassPages)
{
    auto accel = std::make_shared<tavorin::AccelConfig>();
    accel->hardwareScale0 = false;
    UseNode(5, {Global(200), accel});
    Select("Sensors/Accelerometer");
    ASSERT_EQ(ShownPage(), "AccelPanel");
    EXPECT_EQ(List("sensor_settings_accel_range")->GetStringSelection(), "2");
    EXPECT_EQ(List("sensor_settings_accel_rate")->GetStringSelection(), "640");
    EXPECT_FALSE(Control("sensor_settings_accel_ext_panel")->IsShown());
    PlainBlock("sensor_settings_accel_");
    // One hundredth above the limit named in the message.
    Type("sensor_settings_accel_offset_X", "313.82");
    tavorin::AccelConfig refused;
    wxString messages;
    EXPECT_FALSE(dialog->GetAccelConfig(refused, 5, messages, false));
    EXPECT_EQ(messages.ToStdString(wxConvUTF8), "Invalid X-axis offset! The allowed range is \u00b1313.81.\n");
    // Reading 6 and then 2 from the same page shows that the scale flag follows the choice both
    // ways.
    for (const char* range : {"6", "2"}) {
        SCOPED_TRACE(range);
        // Replaces the refused offset, which would otherwise block these reads too.
        Type("sensor_settings_accel_offset_X", "0");
        List("sensor_settings_accel_range")->SetStringSelection(range);
        const auto built = std::dynamic_pointer_cast<tavorin::AccelConfig>(dialog->GetAccelConfig(5u));
        ASSERT_NE(built, nullptr);
        EXPECT_EQ(built->hardwareScale0, std::string(range) == "6");
        // "640" is entry 2 of the LIS3LV02 rates 40, 160, 640 and 2560, and the record stores that
        // position.
        EXPECT_EQ(built->hardwareRate0, 2);
        // The other chip's fields keep the record's defaults.
        EXPECT_EQ(built->hardwareScale1, 0);
        EXPECT_EQ(built->hardwareRate1, 19);
    }

    // A node whose working configuration lacks the record.
    UseNode(6, {Global(200)});
    // The chip type comes from the node's working record and not from the page, so without that
    // record nothing can be built, even though the page still holds values.
    EXPECT_EQ(dialog->GetAccelConfig(6u), nullptr);
    EXPECT_EQ(dialog->GetInfoBarMessage(),
              "Unable to determine the hardware type of the accelerometer.\nPlease request the accelerometer "
              "configuration again.");
    EXPECT_EQ(dialog->GetInfoBarFlags(), wxICON_ERROR);

    // The extended record; channels 0, 1 and 3 belong to other sensors.
    auto extended = std::make_shared<tavorin::AccelConfigExt>();
    std::vector<std::shared_ptr<tavorin::AxisConfig>> others;
    for (const unsigned channel : {0u, 1u, 3u}) {
        // Sensor ids 15, 16 and 18 serve to occupy channels 0, 1 and 3. That leaves 2 as the
        // lowest free channel, which the replacement case below relies on.
        auto other = std::make_shared<tavorin::TripleAxisConfig>(static_cast<std::uint8_t>(15 + channel), 1, 0);
        other->samplingChannel = static_cast<std::uint8_t>(channel);
        others.push_back(other);
    }
    UseNode(7, {Global(200), extended, Generic(tavorin::CONFIG_TRIPLE_AXIS, others)});
    Select("Sensors/Accelerometer");
    EXPECT_TRUE(Control("sensor_settings_accel_ext_panel")->IsShown());
    EXPECT_TRUE(Control("sensor_settings_accel_ext_value_mask")->IsShown());
    EXPECT_EQ(Text("sensor_settings_accel_ext_channel"), "255");
    EXPECT_FALSE(Control("sensor_settings_accel_ext_channel")->IsEnabled());
    struct Case {
        const char* field;
        const char* text;
        std::string message;
        // Compared only when a message is expected.
        int flags;
        std::optional<unsigned> channel;  // none: refused
        std::string shade;
    };
    // A bad word size or value mask refuses the record, while a channel in use is only a warning:
    // the record is still built, with channel 2 in place of 3 and the field orange. Channel 9 is
    // free and stays as typed.
    const Case cases[] = {
        {"word_size", "24", "", 0, 255, "plain"},
        {"word_size", "12", "Invalid word size!\n", wxICON_ERROR, std::nullopt, "red"},
        {"word_size", "40", "Invalid word size!\n", wxICON_ERROR, std::nullopt, "red"},
        {"value_mask", "256", "Invalid value bitmask!\n", wxICON_ERROR, std::nullopt, "red"},
        {"channel", "3", "Channel 3 is in use: using channel 2.\n", wxICON_WARNING, 2, "orange"},
        {"channel", "9", "", 0, 9, "plain"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.field) + " " + c.text);
        PlainBlock("sensor_settings_accel_");
        // All four fields are written again, because the previous case may have left a refused
        // text or a replaced channel.
        Type("sensor_settings_accel_ext_instance_mask", "0");
        Type("sensor_settings_accel_ext_value_mask", "7");
        Type("sensor_settings_accel_ext_word_size", "16");
        Type("sensor_settings_accel_ext_channel", "255");
        const std::string field = std::string("sensor_settings_accel_ext_") + c.field;
        Type(field.c_str(), c.text);
        // Hides the info bar through its own button event before the read; an accepted case
        // expects an empty message, and one from the case before would still be standing there.
        wxCommandEvent hide(wxEVT_BUTTON, kInfoBarHideId);
        dialog->OnHideInfoBar(hide);
        const auto built = std::dynamic_pointer_cast<tavorin::AccelConfigExt>(dialog->GetAccelConfigExt(7));
        EXPECT_EQ(built != nullptr, c.channel.has_value());
        // The expected text goes through InfoBarText, the dialog's own conversion, so the table
        // can keep the line ends of the raw messages.
        EXPECT_EQ(dialog->GetInfoBarMessage(), SensorConfigDialog::InfoBarText(c.message));
        if (!c.message.empty()) {
            EXPECT_EQ(dialog->GetInfoBarFlags(), c.flags);
        }
        EXPECT_EQ(Shade(field), c.shade);
        if (built != nullptr) {
            EXPECT_EQ(built->samplingChannel, *c.channel);
            EXPECT_EQ(built->hardwareType, tavorin::ACCEL_TYPE_LIS3DH);
            // The value mask typed as 7 arrives in this field.
            EXPECT_EQ(built->channelPositionMask, 7);
        }
    }

    // A compass record of a type the bytes allow but no chip has.
    auto compass = std::make_shared<tavorin::CompassConfig>();
    compass->hardwareType = static_cast<tavorin::CompassType>(2);
    // The capture has to start before the node is used, because the first of the two expected
    // lines is written while the page is being filled.
    CaptureDiagnostics(0);
    UseNode(8, {Global(200), compass});
    Select("Sensors/Compass");
    // With no page for the type, the empty panel is shown instead of a compass page with wrong
    // lists.
    EXPECT_EQ(ShownPage(), "EmptyPanel");
    EXPECT_EQ(dialog->GetCompassConfig(8u), nullptr);
    // Other lines may appear at this level, so only the presence of these two is required.
    EXPECT_THAT(Diagnostics(), testing::IsSupersetOf({"SensorConfig: UseCompassConfig unknown compass hardware type",
                                                      "SensorConfig: GetCompassConfig unknown compass hardware type"}));
}

}  // namespace
}  // namespace studio::test
