// Calibration runs through the dialog on logs written by the log writer's
// test kit, calibrated by the real library.
#include "CalibrationDialogFixture.h"
#include "tests/io/logger/ReplaySupport.h"

namespace studio::test {
namespace {

class CalibrationDialogLog : public CalibrationDialogFixture {
protected:
    void SetUp() override
    {
        CalibrationDialogFixture::SetUp();
        // Lets the fixture's library run the real calibration, so the results come from the log's
        // records.
        library->realCalibration = true;
    }
    void TearDown() override
    {
        if (frame != nullptr) {
            // Releases what the library holds for the calibrated log. This needs the stored path
            // and the frame, so it precedes the base's TearDown.
            library->CalibrateRemove(Stored().logfile);
        }
        CalibrationDialogFixture::TearDown();
    }
};

TEST_F(CalibrationDialogLog, RunOnANodeLogShowsTheLibrarysResults)
{
    const std::wstring path =
        tavorin::test::NodeLog().Records(12, 20).Write(folder.Path() / "node5.tvlog");
    constexpr unsigned kNode = tavorin::test::NodeLog::kNode;
    Dialog();
    Press("config_calibration_load_defaults");

    RunOn(path);

    ASSERT_EQ(Nodes().GetCount(), 1u);
    EXPECT_EQ(Nodes().GetString(0), frame->NodeToStr(kNode, path, 1));
    EXPECT_TRUE(Nodes().IsEnabled());
    EXPECT_EQ(Dialog().NodeIds(), std::vector<unsigned>{kNode});
    const char* const prefixes[] = {"config_calibration_accel_", "config_calibration_compass_",
                                    "config_calibration_gyro_"};
    // The loop value serves as the ValueType and, less one, as the index into `prefixes`, so the
    // order of the prefixes must follow the types 1 to 3.
    for (unsigned type = 1; type <= 3; ++type) {
        const tavorin::CalibrationResults r =
            GetGuiLibrary().CalibrateGetResults(path, kNode, tavorin::ValueType(type));
        const std::pair<const char*, double> shown[] = {{"scale_x", r.scaleX},   {"scale_y", r.scaleY},
                                                        {"scale_z", r.scaleZ},   {"offset_x", r.offsetX},
                                                        {"offset_y", r.offsetY}, {"offset_z", r.offsetZ}};
        for (const auto& [suffix, value] : shown) {
            const wxString name = wxString(prefixes[type - 1]) + suffix;
            // The expected numbers are asked from the library rather than written down here. The
            // check is that each value lands in its own label with five decimals, which a swapped
            // axis or sensor would break.
            EXPECT_EQ(Label(name).GetLabel(), wxString::Format("%.5f", value)) << name;
        }
    }
    EXPECT_TRUE(Button("config_calibration_show_plot").IsEnabled());

    // A second run on the same file reuses what was read and takes the new settings.
    Click("config_calibration_accel_zero");
    RunOn(path);
    EXPECT_TRUE(Stored().accelZeroOffset);
    const tavorin::CalibrationResults zero = GetGuiLibrary().CalibrateGetResults(path, kNode, tavorin::VALUE_ACCELERATION);
    // With the zero offset chosen, the acceleration is calibrated towards 0, so a target of 0
    // shows that the new setting reached the library.
    EXPECT_EQ(zero.target, 0.0);
    EXPECT_EQ(Label("config_calibration_accel_offset_x").GetLabel(), wxString::Format("%.5f", zero.offsetX));
    // The second run must refill the node list, not append the same node again.
    EXPECT_EQ(Nodes().GetCount(), 1u);
}

}  // namespace
}  // namespace studio::test
