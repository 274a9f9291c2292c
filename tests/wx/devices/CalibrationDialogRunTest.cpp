// Calibration runs through the calibration dialog: the node list, the
// results view with its colours, repeated runs, failures and closing.
#include <cmath>
#include <limits>
#include <stdexcept>

#include <wx/utils.h>

#include "wx/devices/CalibrationDialogFixture.h"

namespace studio::test {
namespace {

// Feeds the library with nodes and results, runs the dialog on a log file and checks the node
// list, the labels, their colours and the buttons. A run goes from the file field through
// CalibrateUpdate to CalibrateGetResults for the nodes found, and the dialog holds what comes back
// until closing clears it. The library notes its calls as text, which the tests search. Some tests
// skip the run and give the dialog a finished result map, or call the button's handler themselves.
// Red marks a value too far off to be used, orange one that is merely unusual.
const wxColour kCalibrationRunRed(255, 0, 0);
const wxColour kCalibrationRunOrange(255, 128, 0);
// A prefix and a suffix joined name one result label, 3 by 6 making 18 names.
const char* const kCalibrationPrefixes[] = {"config_calibration_accel_", "config_calibration_compass_",
                                            "config_calibration_gyro_"};
const char* const kCalibrationSuffixes[] = {"scale_x", "scale_y", "scale_z", "offset_x", "offset_y", "offset_z"};

class CalibrationDialogRun : public CalibrationDialogFixture {};

TEST_F(CalibrationDialogRun, RunListsTheNodeAndShowsItsResults)
{
    library->calibrationNodes = {5};
    library->calibrationResults[{5, tavorin::VALUE_ACCELERATION}] = Result(1.01234567, 0.25);
    library->calibrationResults[{5, tavorin::VALUE_COMPASS}] = Result(0.9, -0.125, 0.4905);
    library->calibrationResults[{5, tavorin::VALUE_GYROSCOPE}] = Result(1.0, 3.5, 0.0);
    const wxString path = File("walk.tvlog");

    RunOn(path);

    ASSERT_EQ(Nodes().GetCount(), 1u);
    EXPECT_EQ(Nodes().GetString(0), frame->NodeToStr(5, path, 1));
    EXPECT_TRUE(Nodes().IsEnabled());
    // Results are shown with five decimals, rounded: 1.01234567 gives 1.01235 and 0.25 gives
    // 0.25000.
    EXPECT_EQ(Label("config_calibration_accel_scale_y").GetLabel(), "1.01235");
    EXPECT_EQ(Label("config_calibration_accel_offset_z").GetLabel(), "0.25000");
    EXPECT_EQ(Label("config_calibration_compass_scale_x").GetLabel(), "0.90000");
    EXPECT_EQ(Label("config_calibration_compass_offset_x").GetLabel(), "-0.12500");
    // A zero-offset result: target 0, so the offset limit is 1.
    EXPECT_EQ(Label("config_calibration_gyro_offset_y").GetLabel(), "3.50000");
    EXPECT_EQ(Colour("config_calibration_gyro_offset_y"), kCalibrationRunOrange);
    EXPECT_TRUE(Button("config_calibration_show_plot").IsEnabled());
    EXPECT_TRUE(Button("config_calibration_use_result").IsEnabled());
    // Every node's three value types were asked for.
    for (unsigned type = 1; type <= 3; ++type) {
        EXPECT_TRUE(Called(wxString::Format("CalibrateGetResults(\"%s\", 5, %u)", path, type))) << type;
    }
}

TEST_F(CalibrationDialogRun, NodesAreListedInOrderAndTheFirstIsSelected)
{
    // Written as 9, 4 but expected as 4, 9, in the list and in NodeIds() alike, so that a list
    // index leads to the right node.
    library->calibrationNodes = {9, 4};
    const wxString path = File("two.tvlog");
    Identify(path, 9);
    Identify(path, 4);

    RunOn(path);

    ASSERT_EQ(Nodes().GetCount(), 2u);
    EXPECT_EQ(Nodes().GetString(0), frame->NodeToStr(4, path, 1));
    EXPECT_EQ(Nodes().GetString(1), frame->NodeToStr(9, path, 1));
    EXPECT_EQ(Nodes().GetSelection(), 0);
    EXPECT_EQ(Dialog().NodeIds(), (std::vector<unsigned>{4, 9}));
}

TEST_F(CalibrationDialogRun, AnotherFileForgetsThePreviousOneTheSameFileDoesNot)
{
    library->calibrationNodes = {5};
    const wxString first = File("first.tvlog");
    const wxString second = File("second.tvlog");
    RunOn(first);
    // Emptied so that the calls found below come from the later runs.
    library->calls.clear();

    RunOn(first);
    EXPECT_FALSE(CalledAny("CalibrateRemove"));
    EXPECT_TRUE(Called("CalibrateUpdate(\"" + first + "\")"));

    RunOn(second);
    EXPECT_TRUE(Called("CalibrateRemove(\"" + first + "\")"));
    EXPECT_EQ(Stored().logfile, second.ToStdWstring());
}

TEST_F(CalibrationDialogRun, UnreadableFileGivesAnEmptyDisabledListWithoutMessage)
{
    library->realCalibration = true;
    const wxString first = File("notes.tvlog");
    const wxString second = File("other.tvlog");
    RunOn(first);
    RunOn(second);
    // The library no longer holds the first file's calibration.
    EXPECT_FALSE(library->CalibrateRemove(first.ToStdWstring()));

    EXPECT_EQ(Nodes().GetCount(), 0u);
    EXPECT_FALSE(Nodes().IsEnabled());
    EXPECT_FALSE(Button("config_calibration_show_plot").IsEnabled());
    EXPECT_FALSE(Button("config_calibration_use_result").IsEnabled());
    EXPECT_EQ(Dialog().InfoBarText(), "");
    EXPECT_TRUE(questions.empty());
    // The second file is still held although it gave no nodes. This call confirms that and takes
    // it out again.
    EXPECT_TRUE(library->CalibrateRemove(second.ToStdWstring()));
}

TEST_F(CalibrationDialogRun, WithoutResultsTheLabelsShowNeutralValuesInTheDefaultColour)
{
    Dialog();
    for (const char* prefix : kCalibrationPrefixes) {
        for (const char* suffix : kCalibrationSuffixes) {
            const wxString name = wxString(prefix) + suffix;
            // The neutral texts have one decimal, unlike the five of a real result.
            EXPECT_EQ(Label(name).GetLabel(), wxString(suffix).StartsWith("scale") ? "1.0" : "0.0") << name;
            EXPECT_FALSE(Colour(name).IsOk()) << name;
        }
    }
    EXPECT_FALSE(Button("config_calibration_use_result").IsEnabled());
}

struct CalibrationColourRow {
    const char* name;
    tavorin::CalibrationResults accel;
    wxColour colour;  // of accel scale_x and offset_x; invalid: default
    // Whether the use-result button is enabled. Orange values count as sound, red ones do not.
    bool sound;
};

// Sets the x axis and leaves the other axes at the structure's own defaults, so a colour or a
// disabled button comes from x. The target is set as well, because the offset limit depends on it.
tavorin::CalibrationResults CalibrationAccel(double scale, double offset)
{
    tavorin::CalibrationResults r;
    r.target = 9.80665;
    r.scaleX = scale;
    r.offsetX = offset;
    return r;
}

class CalibrationDialogColours : public CalibrationDialogRun,
                                 public testing::WithParamInterface<CalibrationColourRow> {};

TEST_P(CalibrationDialogColours, ColourTheValueAndDecideUseResult)
{
    const CalibrationColourRow& row = GetParam();
    library->calibrationNodes = {5};
    library->calibrationResults[{5, tavorin::VALUE_ACCELERATION}] = row.accel;
    RunOn(File("walk.tvlog"));

    // An offset of 0 marks a row about the scale. NaN == 0.0 is false, so the OffsetNaN row looks
    // at the offset label.
    const bool scaleRow = row.accel.offsetX == 0.0;
    const char* shown = scaleRow ? "config_calibration_accel_scale_x" : "config_calibration_accel_offset_x";
    const wxColour colour = Colour(shown);
    // An invalid colour means that the label has none of its own. Validity is therefore compared
    // first, and the colours themselves just for rows that expect one.
    EXPECT_EQ(colour.IsOk(), row.colour.IsOk());
    if (row.colour.IsOk()) {
        EXPECT_EQ(colour, row.colour);
    }
    EXPECT_EQ(Button("config_calibration_use_result").IsEnabled(), row.sound);
}

// NaN compares false with any number, so its rows make sure that it is rejected and does not slip
// past the range checks.
const double kCalibrationRunNaN = std::numeric_limits<double>::quiet_NaN();

// The rows lie on both sides of the limits. For the scale, 0.2 and 5 are orange and still usable,
// while 0.05 and 12 are red and not. With the target 9.80665 an offset of 29 has the default
// colour and 30 is orange. The last argument makes the row's name part of the test name, so the
// names must be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(
    Calibration, CalibrationDialogColours,
    testing::Values(CalibrationColourRow{"ScaleOne", CalibrationAccel(1.0, 0.0), wxNullColour, true},
                    CalibrationColourRow{"ScaleSmall", CalibrationAccel(0.2, 0.0), kCalibrationRunOrange, true},
                    CalibrationColourRow{"ScaleLarge", CalibrationAccel(5.0, 0.0), kCalibrationRunOrange, true},
                    CalibrationColourRow{"ScaleTiny", CalibrationAccel(0.05, 0.0), kCalibrationRunRed, false},
                    CalibrationColourRow{"ScaleHuge", CalibrationAccel(12.0, 0.0), kCalibrationRunRed, false},
                    CalibrationColourRow{"ScaleNaN", CalibrationAccel(kCalibrationRunNaN, 0.0), kCalibrationRunRed,
                                         false},
                    CalibrationColourRow{"Offset29", CalibrationAccel(1.0, 29.0), wxNullColour, true},
                    CalibrationColourRow{"Offset30", CalibrationAccel(1.0, 30.0), kCalibrationRunOrange, true},
                    CalibrationColourRow{"OffsetNaN", CalibrationAccel(1.0, kCalibrationRunNaN), kCalibrationRunRed,
                                         false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CalibrationDialogRun, UnsoundCompassCountsOnTheAccelerometerPageOnly)
{
    Dialog();
    CalibrationResultMap shown;
    shown[5][tavorin::VALUE_ACCELERATION] = Result(1.0, 0.0);
    shown[5][tavorin::VALUE_COMPASS] = Result(0.01, 0.0, 0.4905);
    shown[5][tavorin::VALUE_GYROSCOPE] = Result(1.0, 0.0, 0.0);
    Dialog().SetResults(shown);

    EXPECT_EQ(Colour("config_calibration_compass_scale_x"), kCalibrationRunRed);
    // SetResults() is repeated after each change of page, so that the button is decided for the
    // page now showing. The compass scale of 0.01 disables it on page 0 and leaves it enabled on
    // page 2.
    Page(0);
    Dialog().SetResults(shown);
    EXPECT_FALSE(Button("config_calibration_use_result").IsEnabled());
    Page(2);
    Dialog().SetResults(shown);
    EXPECT_TRUE(Button("config_calibration_use_result").IsEnabled());

    shown[5][tavorin::VALUE_ACCELERATION] = Result(5.0, 30.0);
    Page(0);
    Dialog().SetResults(shown);
    Screenshot(Dialog(), "calibration-results");
}

TEST_F(CalibrationDialogRun, AFailingUpdateLeavesNoBusyMessage)
{
    library->failures["CalibrateUpdate"] = "log unreadable";
    Dialog();
    FileField().ChangeValue(File("walk.tvlog"));
    // The handler is called directly so that the exception arrives here instead of going through
    // the toolkit's event dispatch.
    wxCommandEvent press(wxEVT_BUTTON);

    EXPECT_THROW(Dialog().OnButtonCalibrate(press), std::runtime_error);

    // The busy cursor has to be taken back while the exception unwinds, or the application would
    // keep showing it.
    EXPECT_FALSE(wxIsBusy());
    EXPECT_TRUE(Dialog().Results().empty());
    // The settings were stored before the library was asked.
    EXPECT_EQ(Stored().logfile, FileField().GetValue().ToStdWstring());
}

TEST_F(CalibrationDialogRun, ClosingForgetsTheCalibrationAndReopeningShowsTheStoredSettings)
{
    library->calibrationNodes = {5};
    const wxString path = File("walk.tvlog");
    TavorinStudio::ShowOnTop(&Dialog());
    RunOn(path);
    ASSERT_FALSE(Dialog().Results().empty());

    Press("config_calibration_dialog_close");

    EXPECT_FALSE(Dialog().IsShown());
    EXPECT_TRUE(Called("CalibrateRemove(\"" + path + "\")"));
    EXPECT_TRUE(Dialog().Results().empty());
    EXPECT_EQ(Nodes().GetCount(), 0u);

    wxCommandEvent menu(wxEVT_MENU, XRCID("menu_config_calibrate"));
    frame->OnCalibration(menu);
    EXPECT_TRUE(Dialog().IsShown());
    EXPECT_EQ(Stored().logfile, path.ToStdWstring());
    EXPECT_EQ(FileField().GetValue(), path);
    // The file name returns from the settings, but the results do not: the label is back at its
    // neutral text.
    EXPECT_EQ(Label("config_calibration_accel_scale_x").GetLabel(), "1.0");

    // The window's own close does the same.
    RunOn(path);
    // The close button has already left the same CalibrateRemove text in the list, so it is
    // emptied to show that Close() makes the call again.
    library->calls.clear();
    Dialog().Close();
    Pump();
    EXPECT_FALSE(Dialog().IsShown());
    EXPECT_TRUE(Called("CalibrateRemove(\"" + path + "\")"));
    EXPECT_TRUE(Dialog().Results().empty());
}

}  // namespace
}  // namespace studio::test
