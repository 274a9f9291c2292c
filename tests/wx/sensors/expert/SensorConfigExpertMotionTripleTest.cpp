// The expert dialog's page of a three-axis sensor descriptor: which page a
// sensor gets, its range and mode shown and read back as the chip's codes,
// scales and offsets in the sensor's resolution, and a record that carries
// an edited copy while the node's working configuration stays as it was.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/panel.h>
#include <wx/stattext.h>

#include "data/config/ChipSpecificSettings.h"
#include "data/config/GenericSensorConfig.h"
#include "data/config/TripleAxisConfig.h"
#include "wx/sensors/expert/SensorConfigExpertFixture.h"

namespace studio::test {
namespace {

using tavorin::TripleAxisConfig;

const wxColour kMotionTripleRed(255, 0, 0);

// A descriptor of the sensor on a channel of its own (10 + id).
std::shared_ptr<TripleAxisConfig> MotionTripleOf(unsigned sensor, std::uint16_t sensitivity,
                                           std::shared_ptr<tavorin::SpecificSensorSettings> settings)
{
    auto descriptor = std::make_shared<TripleAxisConfig>(static_cast<std::uint8_t>(sensor), 1, 0);
    descriptor->sensitivity = sensitivity;
    // Sensor 6 gets channel 16, for example, so descriptors placed together on one node do not
    // share a channel.
    descriptor->samplingChannel = static_cast<std::uint8_t>(10 + sensor);
    descriptor->specificSensorSettings = std::move(settings);
    return descriptor;
}

// Settings of the sensor's kind in `mode`; the high-g sensors with their
// filter on at code 2 and the factory calibration restored.
std::shared_ptr<tavorin::SpecificSensorSettings> MotionSettingsOf(unsigned sensor, int mode)
{
    // The record classes decide which kind of settings belongs to a sensor, so the tests need no
    // table of their own.
    switch (tavorin::SpecificSensorSettings::GetType(tavorin::CONFIG_TRIPLE_AXIS, sensor)) {
    case tavorin::VALUE_ACCELERATION: {
        auto settings = std::make_shared<tavorin::AccelSpecificSettings>();
        settings->aSensorMode = mode;
        return settings;
    }
    case tavorin::VALUE_GYROSCOPE: {
        auto settings = std::make_shared<tavorin::GyroSpecificSettings>();
        settings->gSensorMode = mode;
        // Off here, so that a later true can only come from the box on the page.
        settings->gTempCompensation = false;
        return settings;
    }
    case tavorin::VALUE_COMPASS: {
        auto settings = std::make_shared<tavorin::CompassSpecificSettings>();
        settings->cSensorMode = mode;
        return settings;
    }
    case tavorin::VALUE_ACCELERATION_HIGH_G: {
        auto settings = std::make_shared<tavorin::AccelHighGSpecificSettings>();
        settings->ahgSensorMode = mode;
        // Filter on and code 2 are the values the page test later turns to off and 1, which
        // separates what was stored from what was read.
        settings->ahgEnableHPF = true;
        settings->ahgHPF = 2;
        settings->ahgRestoreCalibration = true;
        // The page has no control for this value; the test checks that it is carried over from the
        // working copy.
        settings->ahgWomMode = 1;
        return settings;
    }
    // Sensors without a known kind get no settings object.
    default:
        return nullptr;
    }
}

// The encoded form serves as a snapshot: equal bytes mean that no encoded field of the descriptor
// has changed.
std::vector<unsigned char> MotionBytesOf(const tavorin::AxisConfig& descriptor)
{
    std::vector<unsigned char> bytes;
    descriptor.GetBytes(bytes);
    return bytes;
}

// Gives node 5 a set of descriptors, fills the pages from them and reads single descriptors back.
// The usual order is UseDescriptors, UseTripleAxisConfig for the sensor of interest, changes to
// the controls, then Read.
class SensorConfigExpertMotionTriple : public SensorConfigExpert {
protected:
    // Node 5 holds `descriptors` (and a global record of 200 Hz), focused.
    void UseDescriptors(const std::vector<std::shared_ptr<tavorin::AxisConfig>>& descriptors)
    {
        // The dialog is made, shown and told of the node once; later calls only replace the node's
        // descriptors.
        if (dialog == nullptr) {
            ASSERT_NE(MakeDialog(), nullptr);
            // A hidden dialog turns its book but fills no page.
            dialog->Show();
            Know(5);
        }
        // A store of its own: a merge would keep the earlier descriptors.
        dialog->RemoveNodeID(5);
        dialog->OnConfigUpdate("COM1", 5, Config({Global(200), Generic(tavorin::CONFIG_TRIPLE_AXIS, descriptors)}));
        Idle();
        FocusNode(5);
        // Visits each page the tests take controls from, ending on the one for unknown sensors.
        // Tests select or fill the page they need afterwards.
        for (const char* page : {"Accelerometer", "Compass", "Gyroscope", "Unknown Triple 15"}) {
            dialog->SelectPanel(page, "Sensors", true);
        }
    }
    // Refers to the dialog's own store and throws if node 5 is missing. Do not keep the reference
    // across UseDescriptors, which removes that store.
    const tavorin::TavorinConfig& Working() const { return dialog->GetWorkingConfigs().at("COM1").at(5); }
    // The descriptor the page builds for sensor `sensor` of node 5; null when refused.
    std::shared_ptr<TripleAxisConfig> Read(unsigned sensor)
    {
        // A refused page gives a null pointer, and the cast passes it on as null.
        const auto record = std::dynamic_pointer_cast<tavorin::GenericSensorConfig>(dialog->GetTripleAxisConfig(5, sensor));
        if (record == nullptr) {
            return nullptr;
        }
        EXPECT_EQ(record->configType, tavorin::CONFIG_TRIPLE_AXIS);
        // The record carries just the descriptor asked for, however many the node has.
        EXPECT_EQ(record->descriptors.size(), 1u);
        return std::dynamic_pointer_cast<TripleAxisConfig>(record->descriptors.front());
    }
    wxChoice* List(const std::string& name) const { return dynamic_cast<wxChoice*>(Control(name.c_str())); }
    wxCheckBox* Box(const std::string& name) const { return dynamic_cast<wxCheckBox*>(Control(name.c_str())); }
    std::string Label(const std::string& name) const
    {
        return dynamic_cast<wxStaticText*>(Control(name.c_str()))->GetLabel().ToStdString();
    }
    // Converted as UTF-8, because the range messages contain the plus-minus sign.
    std::string Message() const { return dialog->GetInfoBarMessage().ToStdString(wxConvUTF8); }
};

// For each case the page is filled from a received descriptor and checked, some controls are
// changed, and the page is read back. At the end the node's working copy must be the same object
// with the same bytes.
TEST_F(SensorConfigExpertMotionTriple, RangesAndModesShowAndReadBackAsTheChipsCodes)
{
    // Must differ from wxNOT_FOUND, which is -1 and is used by one case as a real pick.
    constexpr int kKeep = -2;
    struct Case {
        unsigned sensor;
        std::uint16_t sensitivity;
        int mode;
        const char* prefix;
        const char* title;
        std::string range;
        std::string modeText;
        int pick;  // the mode entry chosen before reading; kKeep: as shown
        // May differ from the stored sensitivity, since the read returns a range of the chip.
        std::uint16_t readSensitivity;
        int readMode;
        // True in exactly the cases whose mode reads back as 3.
        bool wakeup;
    };
    // A sensitivity between two ranges shows the lower one: 5 shows as 4 and is read as 4. One
    // below the smallest range shows the smallest, so 1 becomes 2. Mode entries are positions and
    // not codes: on gyroscope sensor 1, code 4 shows as "Temp. Comp.", entry 1 reads as code 2,
    // and no selection reads as 4. On sensor 12, entries 2 and 3 both read as code 3.
    const Case cases[] = {
        {0, 8, 0, "sensor_settings_accel_", "Accelerometer", "8", "Normal", kKeep, 8, 0, false},
        {0, 5, 1, "sensor_settings_accel_", "Accelerometer", "4", "Low-Power", kKeep, 4, 1, false},
        {0, 1, 3, "sensor_settings_accel_", "Accelerometer", "2", "Wake-On-Motion", kKeep, 2, 3, true},
        {6, 125, 0, "sensor_settings_gyro_", "Gyroscope", "125", "Normal", kKeep, 125, 0, false},
        // "31.25" does not lie below 31; the read keeps the stored 15 of 15.625.
        {6, 31, 2, "sensor_settings_gyro_", "Gyroscope", "15.625", "Self-Test", kKeep, 15, 2, false},
        {1, 2000, 4, "sensor_settings_gyro_", "Gyroscope", "2000", "Temp. Comp.", 1, 2000, 2, false},
        {1, 250, 0, "sensor_settings_gyro_", "Gyroscope", "250", "Normal", wxNOT_FOUND, 250, 4, false},
        {2, 49, 2, "sensor_settings_compass_", "Compass", "49", "Self-Test", kKeep, 49, 2, false},
        {3, 200, 3, "sensor_settings_accel_", "Accelerometer", "200", "Wake-On-Motion", kKeep, 200, 3, true},
        // Code 3 shows as entry 2, which reads as 3 again.
        {12, 64, 3, "sensor_settings_accel_", "Accelerometer", "64", "Self-Test", kKeep, 64, 3, true},
        {12, 64, 1, "sensor_settings_accel_", "Accelerometer", "64", "Low-Power", 3, 64, 3, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "sensor " << c.sensor << " sensitivity " << c.sensitivity << " mode " << c.mode);
        const auto descriptor = MotionTripleOf(c.sensor, c.sensitivity, MotionSettingsOf(c.sensor, c.mode));
        UseDescriptors({descriptor});
        // Taken after the node is set up and before the page is touched, for the comparison at the
        // end of the case.
        const std::vector<unsigned char> before = MotionBytesOf(Working().GetTripleAxisConfig(c.sensor));
        // The address is kept too: the record read from the page must have a settings object of
        // its own, or editing it would change the working copy.
        const auto* settingsBefore = Working().GetTripleAxisConfig(c.sensor).specificSensorSettings.get();
        // Filled twice: the title does not grow. Filled from the descriptor
        // as it came, since the stores keep the chip's range that covers it.
        const auto received = Config({Global(200), Generic(tavorin::CONFIG_TRIPLE_AXIS, {descriptor})});
        ASSERT_TRUE(dialog->UseTripleAxisConfig(*received, c.sensor));
        ASSERT_TRUE(dialog->UseTripleAxisConfig(*received, c.sensor));
        const std::string prefix = c.prefix;
        // The sensor's name follows the page title after a bar. A title that grew with each
        // filling would contain the bar twice and fail here.
        EXPECT_EQ(Label(prefix + "title"),
                  std::string(c.title) + " | " +
                      SensorConfigDialog::SensorIdToName(tavorin::CONFIG_TRIPLE_AXIS, c.sensor, 0).ToStdString());
        EXPECT_EQ(List(prefix + "range")->GetStringSelection(), c.range);
        EXPECT_EQ(List(prefix + "mode")->GetStringSelection(), c.modeText);
        EXPECT_TRUE(Control((prefix + "ext_panel").c_str())->IsShown());
        EXPECT_TRUE(Control((prefix + "calibration_panel").c_str())->IsEnabled());
        const bool highG = c.sensor == 3 || c.sensor == 12;
        if (highG) {
            // Shown for the H3LIS331DL only, filled for both.
            EXPECT_EQ(Box("sensor_settings_accel_hpf")->IsShown(), c.sensor == 3);
            EXPECT_TRUE(Box("sensor_settings_accel_hpf")->GetValue());
            EXPECT_EQ(List("sensor_settings_accel_hpf_freq")->GetSelection(), 2);
            EXPECT_TRUE(Box("sensor_settings_accel_force_calibration")->GetValue());
            // The controls are changed from their stored values, on to off and 2 to 1, so the read
            // shows whether it takes them from the page. This also works for sensor 12, where they
            // are hidden.
            Box("sensor_settings_accel_hpf")->SetValue(false);
            List("sensor_settings_accel_hpf_freq")->SetSelection(1);
        }
        // A pick of wxNOT_FOUND is carried out and clears the selection; only kKeep leaves the
        // list as the filling set it.
        if (c.pick != kKeep) {
            List(prefix + "mode")->SetSelection(c.pick);
        }

        const std::shared_ptr<TripleAxisConfig> read = Read(c.sensor);
        // On refusal the info bar's text tells which field was rejected.
        ASSERT_NE(read, nullptr) << Message();
        EXPECT_EQ(read->sensitivity, c.readSensitivity);
        EXPECT_EQ(read->wakeupFromLowPower, c.wakeup);
        EXPECT_NE(read->specificSensorSettings.get(), settingsBefore);
        // The kind of settings object decides which mode field is compared. The last branch
        // asserts the high-g kind, so an unexpected type or a null pointer fails there.
        if (const auto* accel = dynamic_cast<const tavorin::AccelSpecificSettings*>(read->specificSensorSettings.get())) {
            EXPECT_EQ(accel->aSensorMode, c.readMode);
        } else if (const auto* gyro = dynamic_cast<const tavorin::GyroSpecificSettings*>(read->specificSensorSettings.get())) {
            EXPECT_EQ(gyro->gSensorMode, c.readMode);
        } else if (const auto* compass =
                       dynamic_cast<const tavorin::CompassSpecificSettings*>(read->specificSensorSettings.get())) {
            EXPECT_EQ(compass->cSensorMode, c.readMode);
        } else {
            const auto* ahg = dynamic_cast<const tavorin::AccelHighGSpecificSettings*>(read->specificSensorSettings.get());
            ASSERT_NE(ahg, nullptr);
            EXPECT_EQ(ahg->ahgSensorMode, c.readMode);
            EXPECT_FALSE(ahg->ahgEnableHPF);
            EXPECT_EQ(ahg->ahgHPF, 1);
            // This box was left ticked, in contrast to the filter box above.
            EXPECT_TRUE(ahg->ahgRestoreCalibration);
            // What the page does not show is the working copy's.
            EXPECT_EQ(ahg->ahgWomMode, dynamic_cast<const tavorin::AccelHighGSpecificSettings&>(*settingsBefore).ahgWomMode);
        }
        // The node's working copy is untouched.
        EXPECT_EQ(MotionBytesOf(Working().GetTripleAxisConfig(c.sensor)), before);
        // The same bytes in a new object would not be enough: the settings must also still be the
        // object that was there before.
        EXPECT_EQ(Working().GetTripleAxisConfig(c.sensor).specificSensorSettings.get(), settingsBefore);
    }
}

// Works through the parts of the page that depend on the sensor: limits in its resolution, axes,
// temperature compensation, settings of the wrong kind, the wake-on-motion choice and the second
// accelerometer of a node.
TEST_F(SensorConfigExpertMotionTriple, ScalesOffsetsAndChipControlsOfTheDescriptors)
{
    auto gyroscope = MotionTripleOf(1, 250, MotionSettingsOf(1, 0));
    auto icmGyroscope = MotionTripleOf(6, 250, MotionSettingsOf(6, 0));
    // Sensors 0 and 13 share the accelerometer page, and 1 and 6 the gyroscope page, so each part
    // below first fills the page for the sensor it means.
    UseDescriptors({MotionTripleOf(0, 4, MotionSettingsOf(0, 0)), gyroscope, icmGyroscope, MotionTripleOf(13, 4, MotionSettingsOf(13, 0))});
    ASSERT_TRUE(dialog->UseTripleAxisConfig(Working(), 0));
    const std::string prefix = "sensor_settings_accel_";
    // A throwaway descriptor without settings is enough, since the factor is asked for sensor 0 at
    // sensitivity 4.
    const double factor4 = MotionTripleOf(0, 4, nullptr)->GetRangeFactor();
    // The size of 32768 counts, about 39.23 at 4 g. The negative end fits a signed 16-bit count
    // and the positive end is one too many.
    const double limit4 = 32768 * factor4;
    const std::string scaleMessage = "Invalid X-axis scale! The allowed range is \u00b18.00.\n";
    struct Case {
        const char* field;
        // Limits are written with 17 significant digits, which reproduce a double exactly, so the
        // text meets the limit itself and not a rounded neighbour.
        std::string text;
        // Chosen after the text is typed, so the check has to use the range as it stands at the
        // time of the read.
        const char* range;
        std::string message;
        float scale;
        std::int32_t offset;
    };
    // Scales have steps of 1/4096, so 8 is the open limit and 1 becomes 1.0001220703125 with half
    // a step added. At 16 g a count is four times as large as at 4 g: the text refused as 32768
    // counts at 4 g is accepted as 8192, while 200 lies beyond even the wider limit of 156.91.
    const Case cases[] = {
        {"scaling_X", "8", "4", scaleMessage, 0, 0},
        {"scaling_X", "-8", "4", scaleMessage, 0, 0},
        {"scaling_X", "7.99", "4", "", static_cast<float>(7.99 + 0x1p-13), 0},
        {"scaling_X", "1", "4", "", 1.0001220703125f, 0},
        {"offset_X", wxString::Format("%.17g", -limit4).ToStdString(), "4", "", 1.0001220703125f, -32768},
        {"offset_X", wxString::Format("%.17g", limit4).ToStdString(), "4",
         "Invalid X-axis offset! The allowed range is \u00b139.23.\n", 0, 0},
        // The range chosen in the same read widens the limit.
        {"offset_X", wxString::Format("%.17g", limit4).ToStdString(), "16", "", 1.0001220703125f, 8192},
        {"offset_X", "200", "16", "Invalid X-axis offset! The allowed range is \u00b1156.91.\n", 0, 0},
    };
    // Brings boxes and fields back to accepted values; run before each case so that an earlier
    // refused text does not linger.
    const auto plainBlock = [&] {
        Box(prefix + "adjust_scaling")->SetValue(true);
        Box(prefix + "adjust_offset")->SetValue(true);
        for (const char* axis : {"X", "Y", "Z"}) {
            Type((prefix + "scaling_" + axis).c_str(), "1");
            Type((prefix + "offset_" + axis).c_str(), "0");
        }
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.field) + " " + c.text + " range " + c.range);
        plainBlock();
        Type((prefix + c.field).c_str(), c.text);
        List(prefix + "range")->SetStringSelection(c.range);
        const std::shared_ptr<TripleAxisConfig> read = Read(0);
        EXPECT_EQ(read != nullptr, c.message.empty());
        EXPECT_EQ(Colour((prefix + c.field).c_str()) == kMotionTripleRed, !c.message.empty());
        if (read == nullptr) {
            // The info bar shows the message without its final line end, which is added here to
            // match the table.
            EXPECT_EQ(Message() + "\n", c.message);
            // A refused page leaves no descriptor to compare.
            continue;
        }
        EXPECT_EQ(read->scale1, c.scale);
        EXPECT_EQ(read->offset1, c.offset);
        EXPECT_TRUE(read->adoptScale && read->adoptOffset);
    }

    // The axes boxes.
    plainBlock();
    // Clearing Y alone shows the order of the flags: enable2 belongs to Y, enable1 and enable3 to
    // X and Z.
    Box(prefix + "axes_Y")->SetValue(false);
    const std::shared_ptr<TripleAxisConfig> axes = Read(0);
    ASSERT_NE(axes, nullptr);
    EXPECT_TRUE(axes->enable1 && !axes->enable2 && axes->enable3);

    // The temperature compensation is read on the MPU9250 gyroscope only.
    ASSERT_TRUE(dialog->UseTripleAxisConfig(Working(), 1));
    ASSERT_TRUE(Box("sensor_settings_gyro_temp_comp")->IsShown());
    EXPECT_FALSE(Box("sensor_settings_gyro_temp_comp")->GetValue());
    Box("sensor_settings_gyro_temp_comp")->SetValue(true);
    const auto mpu = Read(1);
    ASSERT_NE(mpu, nullptr);
    EXPECT_TRUE(dynamic_cast<const tavorin::GyroSpecificSettings&>(*mpu->specificSensorSettings).gTempCompensation);
    // The box was ticked for sensor 1 a moment ago and is now hidden; its tick must not find its
    // way into the record of sensor 6.
    ASSERT_TRUE(dialog->UseTripleAxisConfig(Working(), 6));
    EXPECT_FALSE(Box("sensor_settings_gyro_temp_comp")->IsShown());
    const auto icm = Read(6);
    ASSERT_NE(icm, nullptr);
    EXPECT_FALSE(dynamic_cast<const tavorin::GyroSpecificSettings&>(*icm->specificSensorSettings).gTempCompensation);

    // Settings of another kind are taken for the kind's defaults.
    auto strange = MotionTripleOf(13, 4, MotionSettingsOf(1, 4));
    // The settings are a gyroscope's with mode 4, which must not be taken for an accelerometer
    // mode; the page shows "Normal" instead.
    ASSERT_TRUE(dialog->UseTripleAxisConfig(*Config({Global(200), Generic(tavorin::CONFIG_TRIPLE_AXIS, {strange})}), 13));
    EXPECT_EQ(List(prefix + "mode")->GetStringSelection(), "Normal");

    // Wake-on-motion cannot be chosen on the accelerometer page.
    ASSERT_TRUE(dialog->UseTripleAxisConfig(Working(), 0));
    // Collects the message boxes the dialog opens, so their number and wording can be checked.
    MessageCapture boxes;
    // Entry 1 is the counterexample: it must pass without a message, which is why exactly one box
    // is expected after both choices.
    for (const int entry : {1, 3}) {
        wxChoice* mode = List(prefix + "mode");
        mode->SetSelection(entry);
        // SetSelection sends no event, so the choice event a user would cause is built by hand,
        // with the entry and the control it comes from.
        wxCommandEvent chosen(wxEVT_CHOICE, mode->GetId());
        chosen.SetInt(entry);
        chosen.SetEventObject(mode);
        mode->ProcessWindowEvent(chosen);
        Idle();
    }
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].caption, "Not Supported");
    EXPECT_EQ(boxes.shown[0].text, "Not yet supported. In the future this might show a pop-up window in which the "
                                   "desired wake-up parameters can be provided.");
    EXPECT_EQ(boxes.shown[0].style, wxOK | wxCENTRE);
    EXPECT_FALSE(boxes.shown[0].withParent);
    // The list goes back to "Normal" and not to entry 1, which was chosen before.
    EXPECT_EQ(List(prefix + "mode")->GetSelection(), 0);

    // "Accelerometer 2" is the second of the node's preferred accelerometers.
    Select("Sensors/Accelerometer 2");
    EXPECT_EQ(ShownPage(), "AccelPanel");
    // The page is the same for both accelerometers, so the title tells which sensor was selected.
    EXPECT_EQ(Label(prefix + "title"), "Accelerometer | MPU9250");
}

// Checks that a sensor unknown to the dialog can still be edited in its sampling block without
// losing the bytes that follow it.
TEST_F(SensorConfigExpertMotionTriple, AnUnknownSensorKeepsItsBytesBehindTheSamplingBlock)
{
    // A descriptor of sensor 15 as the node sends it: what follows the
    // sampling block is not read.
    std::vector<unsigned char> bytes = MotionBytesOf(*MotionTripleOf(0, 4, MotionSettingsOf(0, 0)));
    // Writes the new id over the sensor byte of a valid descriptor. The assertion on GetSensorID
    // below confirms that it was the right byte.
    bytes[2] = 15;
    auto unknown = std::make_shared<TripleAxisConfig>(bytes.data(), static_cast<unsigned>(bytes.size()));
    ASSERT_EQ(unknown->GetSensorID(), 15);
    // Without bytes left over, the comparison at the end would prove nothing.
    ASSERT_FALSE(unknown->GetUnparsedData().empty());
    UseDescriptors({unknown});
    Select("Sensors/Unknown Triple 15");
    const std::string prefix = "sensor_settings_unknown_";
    EXPECT_EQ(ShownPage(), "UnknownSensorPanel");
    EXPECT_EQ(Label(prefix + "title"),
              "Sensor | " + SensorConfigDialog::SensorIdToName(tavorin::CONFIG_TRIPLE_AXIS, 15, 0).ToStdString());
    for (const char* list : {"range", "mode"}) {
        EXPECT_TRUE(List(prefix + list)->IsEmpty()) << list;
        EXPECT_FALSE(List(prefix + list)->IsEnabled()) << list;
    }
    // In contrast to the known sensors, whose calibration panel is enabled, there is no resolution
    // here to convert scales and offsets with.
    EXPECT_FALSE(Control("sensor_settings_unknown_calibration_panel")->IsEnabled());

    // The channel belongs to the sampling block, the part of the descriptor that was understood,
    // so it can be changed.
    Type("sensor_settings_unknown_ext_channel", "12");
    const auto record = dialog->GetTripleAxisConfig(5, 15);
    ASSERT_NE(record, nullptr);
    // The reference points into `record`, which has to outlive it.
    const auto& built = dynamic_cast<const TripleAxisConfig&>(
        *dynamic_cast<const tavorin::GenericSensorConfig&>(*record).descriptors.front());
    // The bytes came from a descriptor with sensitivity 4, but that part is not parsed for sensor
    // 15, so the field stays 0.
    EXPECT_EQ(built.sensitivity, 0);
    // A copy of the received descriptor with just the channel changed is exactly what the page
    // should produce.
    TripleAxisConfig expected(*unknown);
    expected.samplingChannel = 12;
    EXPECT_EQ(MotionBytesOf(built), MotionBytesOf(expected));
    EXPECT_EQ(built.GetUnparsedData(), unknown->GetUnparsedData());
}

}  // namespace
}  // namespace studio::test
