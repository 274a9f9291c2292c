// The expert dialog's motion pages against simulated node 5: the page
// filled from the node's answer, the record the page builds sent through
// the dialog's send path, and the item the node received.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/combobox.h>

#include "data/Encoding.h"
#include "data/config/AccelConfig.h"
#include "data/config/ChipSpecificSettings.h"
#include "data/config/GenericSensorConfig.h"
#include "data/config/GyroConfig.h"
#include "data/config/TripleAxisConfig.h"
#include "wx/sensors/expert/SensorConfigExpertLiveFixture.h"

namespace studio::test {
namespace {

// Comparing hex text instead of vectors makes a failed expectation print the bytes readably.
std::string MotionLiveHex(const std::vector<std::uint8_t>& bytes)
{
    return wxString(tavorin::utils::toHex(bytes, 0, bytes.size())).ToStdString();
}
// Parses the expected text and formats it again, so its spacing need not match what toHex writes.
std::string MotionLiveHex(const char* text)
{
    return MotionLiveHex(tavorin::utils::fromHex(wxString(text).ToStdWstring()));
}

// Set and Pick change the controls directly. In wxWidgets SetValue on a check box and SetSelection
// on a choice send no command event, so the dialog's handlers for a user's click do not run.
class SensorConfigExpertMotionLive : public SensorConfigExpertLive {
protected:
    void Set(const char* name, bool on) { dynamic_cast<wxCheckBox*>(Control(name))->SetValue(on); }
    void Pick(const char* name, int entry) { dynamic_cast<wxChoice*>(Control(name))->SetSelection(entry); }
    std::string Text(const char* name) const { return dynamic_cast<wxComboBox*>(Control(name))->GetValue().ToStdString(); }
};

// Builds three records from the pages, sends them one after another and compares each item at the
// node byte by byte, then lets a request bring a changed record back to the page.
TEST_F(SensorConfigExpertMotionLive, FixedRecordsReachTheNodeAsThePageBuildsThem)
{
    auto gyro = std::make_shared<tavorin::GyroConfig>();
    gyro->rateDivider = 0;  // 256: the byte FF on the wire
    auto accel = std::make_shared<tavorin::AccelConfig>();
    accel->hardwareType = tavorin::ACCEL_TYPE_LIS3DH;
    // The simulated node gets its records before the link starts, since the page is to be filled
    // from what the node answers.
    liveNodes[0].config.AddConfig(gyro);
    liveNodes[0].config.AddConfig(accel);
    StartLive();
    // A fatal assertion inside StartLive ends that function but not this test, so the failure has
    // to be checked here.
    ASSERT_FALSE(HasFatalFailure());
    FocusNode(kLiveNode);
    Select("Sensors/Gyroscope");
    ASSERT_EQ(ShownPage(), "GyroPanel");
    // The stored divider 0 is shown as 256.
    EXPECT_EQ(Text("sensor_settings_gyro_rate"), "256");
    Screenshot("motion-gyroscope-record");

    Set("sensor_settings_gyro_enable_sampling", true);
    Set("sensor_settings_gyro_enable_transmit", true);
    Set("sensor_settings_gyro_enable_logging", false);
    Type("sensor_settings_gyro_sampling_rate", "100");
    Type("sensor_settings_gyro_rate", "8");
    Pick("sensor_settings_gyro_filter", 3);
    Set("sensor_settings_gyro_adjust_scaling", true);
    Set("sensor_settings_gyro_adjust_offset", true);
    for (const char* axis : {"X", "Y", "Z"}) {
        Type((std::string("sensor_settings_gyro_scaling_") + axis).c_str(), "1.0");
    }
    Type("sensor_settings_gyro_offset_X", "1.015");
    Type("sensor_settings_gyro_offset_Y", "-1.0");
    Type("sensor_settings_gyro_offset_Z", "0");
    // Built now but sent only further down. The page is typed over in between, and the expected
    // bytes show that this record keeps its own values.
    const auto plain = dialog->GetGyroConfig(kLiveNode);
    ASSERT_NE(plain, nullptr) << dialog->GetInfoBarMessage();
    // Values at the edges of the fields: held, not wrapped.
    Type("sensor_settings_gyro_scaling_X", "15.9999");
    // The limit is 32768 counts, 2279.513043478261, so this text is just inside it and is stored
    // as 32767. The scale 15.9999 plus half a step of 2^-12 passes 16 and is held at 32767 as
    // well.
    Type("sensor_settings_gyro_offset_X", "2279.513");
    Type("sensor_settings_gyro_rate", "256");
    const auto edges = dialog->GetGyroConfig(kLiveNode);
    ASSERT_NE(edges, nullptr) << dialog->GetInfoBarMessage();

    Select("Sensors/Accelerometer");
    ASSERT_EQ(ShownPage(), "AccelPanel");
    Pick("sensor_settings_accel_range", 2);
    Pick("sensor_settings_accel_rate", 9);
    Type("sensor_settings_accel_sampling_rate", "200");
    // With both boxes clear the page's scale and offset fields play no part; the expected item has
    // zero offsets and the words 08 00 for the scales.
    Set("sensor_settings_accel_adjust_scaling", false);
    Set("sensor_settings_accel_adjust_offset", false);
    const auto accelerometer = dialog->GetAccelConfig(kLiveNode);
    ASSERT_NE(accelerometer, nullptr) << dialog->GetInfoBarMessage();

    // The typed values can be followed in the item: offset 1.015 is 14 counts, 00 0E, and -1.0 is
    // FF F2; a scale of 1 is 2048 in Q11, 08 00; divider 8 travels as 07.
    EXPECT_EQ(MotionLiveHex(SendAndAwait(plain)),
              MotionLiveHex("16 81 01 10 7B 00 00 02 00 0E FF F2 00 00 08 00 08 00 08 00 07 03"));
    // Compared with the first item, the X offset and the X scale are 7F FF and the divider 256 is
    // FF; everything else is unchanged.
    EXPECT_EQ(MotionLiveHex(SendAndAwait(edges)),
              MotionLiveHex("16 81 01 10 7B 00 00 02 7F FF FF F2 00 00 7F FF 08 00 08 00 FF 03"));
    EXPECT_EQ(MotionLiveHex(SendAndAwait(accelerometer)),
              MotionLiveHex("12 A0 43 32 00 01 00 00 00 00 00 00 08 00 08 00 08 00"));

    // The node's answer to a request refills the page.
    Select("Sensors/Gyroscope");
    // 20 was neither typed nor sent before, so it can reach the page only through the node's
    // answer.
    auto changed = std::make_shared<tavorin::GyroConfig>();
    changed->rateDivider = 20;
    tavorin::TavorinConfig held;
    held.AddConfig(changed);
    // Changes the record at the simulated node without telling the dialog.
    device->MergeConfig(kLiveNode, held);
    tavorin::TavorinConfig request;
    request.AddConfig(tavorin::CONFIG_GYRO, -1, tavorin::AXIS_CONFIGURATION);
    request.SetIsRequest(true);
    ASSERT_TRUE(dialog->SendConfig(kLiveLinkName, request, kLiveNode, false, false));
    // The answer arrives while events are pumped, so the test waits for the text instead of
    // reading it once. After a timeout the message shows what the field held.
    EXPECT_TRUE(PumpUntil([this] { return Text("sensor_settings_gyro_rate") == "20"; }))
        << Text("sensor_settings_gyro_rate");
}

// Edits a descriptor on the page and builds the same descriptor by hand. The two must agree in
// bytes when built, and again after the item has reached the node and been decoded.
TEST_F(SensorConfigExpertMotionLive, AThreeAxisDescriptorReachesTheNodeAsTheRecordClassesWriteIt)
{
    auto accel = std::make_shared<tavorin::TripleAxisConfig>(0, 1, 0);
    accel->sensitivity = 4;
    accel->samplingChannel = 10;
    accel->specificSensorSettings = std::make_shared<tavorin::AccelSpecificSettings>();
    // A descriptor does not travel alone: it is carried in the descriptor list of a generic
    // record.
    auto record = std::make_shared<tavorin::GenericSensorConfig>(tavorin::CONFIG_TRIPLE_AXIS);
    record->descriptors.push_back(accel);
    liveNodes[0].config.AddConfig(record);
    StartLive();
    ASSERT_FALSE(HasFatalFailure());
    FocusNode(kLiveNode);
    Select("Sensors/Accelerometer");
    ASSERT_EQ(ShownPage(), "AccelPanel");
    // The range shown must match the stored sensitivity 4 before it is changed to 8, or the later
    // comparison would say nothing about the edit.
    ASSERT_EQ(dynamic_cast<wxChoice*>(Control("sensor_settings_accel_range"))->GetStringSelection(), "4");
    Screenshot("motion-accelerometer-descriptor");

    dynamic_cast<wxChoice*>(Control("sensor_settings_accel_range"))->SetStringSelection("8");
    Pick("sensor_settings_accel_mode", 1);
    Set("sensor_settings_accel_axes_Y", false);
    Set("sensor_settings_accel_adjust_scaling", true);
    Set("sensor_settings_accel_adjust_offset", true);
    Type("sensor_settings_accel_scaling_X", "7.9999");
    Type("sensor_settings_accel_scaling_Y", "1");
    Type("sensor_settings_accel_scaling_Z", "-0.5");
    Type("sensor_settings_accel_offset_X", "0.5");
    Type("sensor_settings_accel_offset_Y", "0");
    Type("sensor_settings_accel_offset_Z", "-0.5");
    Type("sensor_settings_accel_sampling_rate", "100");
    const auto built = dialog->GetTripleAxisConfig(kLiveNode, 0);
    ASSERT_NE(built, nullptr) << dialog->GetInfoBarMessage();

    // What the page should have made, from the record classes.
    const tavorin::TavorinConfig* working = WorkingConfig();
    ASSERT_NE(working, nullptr);
    // Starting from a copy of the working descriptor brings along the fields the page was not
    // asked to change, such as the sampling channel.
    auto descriptor = std::make_shared<tavorin::TripleAxisConfig>(working->GetTripleAxisConfig(0));
    descriptor->sensitivity = 8;
    auto settings = std::make_shared<tavorin::AccelSpecificSettings>();
    settings->aSensorMode = 1;
    // A settings object of its own keeps the new mode out of the working copy.
    descriptor->specificSensorSettings = settings;
    descriptor->enable2 = false;
    descriptor->adoptScale = true;
    descriptor->adoptOffset = true;
    // A step is 1/4096, and half of it, 2^-13, is added away from zero, which is why the negative
    // scale subtracts it. Cutting off the rest then rounds to the nearest step.
    descriptor->scale1 = static_cast<float>(7.9999 + 0x1p-13);
    descriptor->scale2 = static_cast<float>(1 + 0x1p-13);
    descriptor->scale3 = static_cast<float>(-0.5 - 0x1p-13);
    // 0.5 m/s² in counts of the 8 g range, with half the range factor added.
    const double factor = descriptor->GetRangeFactor();
    // At 8 g a count is about 0.002394 m/s², so 0.5 gives 208.84 counts, cut to 208. The added
    // term is only about 0.0012 and does not lift it to 209.
    descriptor->offset1 = static_cast<std::int32_t>(std::trunc(0.5 / factor + 0.5 * factor));
    descriptor->offset2 = 0;
    // Truncation goes towards zero, so -0.5 gives exactly the negative count.
    descriptor->offset3 = -descriptor->offset1;
    // The typed sampling rate of 100 is expected in the record as a modulo of 2 together with its
    // adopt flag.
    descriptor->mod = 2;
    descriptor->adoptMod = true;
    tavorin::GenericSensorConfig expected(tavorin::CONFIG_TRIPLE_AXIS);
    // The revision is part of the comparison, so it has to come from the working record.
    expected.configRevision = working->GetGenericSensorConfig(tavorin::CONFIG_TRIPLE_AXIS).configRevision;
    expected.descriptors.push_back(descriptor);
    std::vector<unsigned char> expectedBytes;
    expected.GetBytes(expectedBytes);
    std::vector<unsigned char> builtBytes;
    built->GetBytes(builtBytes);
    EXPECT_EQ(MotionLiveHex(builtBytes), MotionLiveHex(expectedBytes));

    const std::vector<std::uint8_t> item = SendAndAwait(built);
    // Decodes what the node received, so the checks below cover the whole way through encoding and
    // link and not just the page.
    const tavorin::TavorinConfig decoded(item, 5);
    ASSERT_TRUE(decoded.HasConfig(tavorin::CONFIG_TRIPLE_AXIS, 0));
    const tavorin::GenericSensorConfig& received = decoded.GetGenericSensorConfig(tavorin::CONFIG_TRIPLE_AXIS);
    ASSERT_EQ(received.descriptors.size(), 1u);
    std::vector<unsigned char> receivedBytes;
    received.GetBytes(receivedBytes);
    EXPECT_EQ(MotionLiveHex(receivedBytes), MotionLiveHex(expectedBytes));
    const tavorin::TripleAxisConfig& arrived = decoded.GetTripleAxisConfig(0);
    EXPECT_EQ(arrived.sensitivity, 8);
    // 7.9999 and its half step lie beyond the 16-bit word: held at its top.
    EXPECT_EQ(arrived.scale1, 32767.0f / 4096);
    EXPECT_EQ(arrived.offset1, 208);
    EXPECT_EQ(arrived.offset3, -208);
    EXPECT_FALSE(arrived.enable2);
    // The cast to a reference throws if the decoded settings are of another kind, so it checks the
    // type as well.
    EXPECT_EQ(dynamic_cast<const tavorin::AccelSpecificSettings&>(*arrived.specificSensorSettings).aSensorMode, 1);
}

}  // namespace
}  // namespace studio::test
