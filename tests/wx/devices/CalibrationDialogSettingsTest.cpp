// The calibration dialog's settings: the checks before a run, the defaults,
// the enabling rules, choosing the log file and missing controls.
#include <chrono>
#include <string>

#include <wx/filedlg.h>

#include "wx/devices/CalibrationDialogFixture.h"

namespace studio::test {
namespace {

// Checks what the dialog does with its settings: an invalid field stops the run before anything is
// stored or calibrated, while a good set is stored and handed to the library. The tests write into
// the controls by name, press a button or run on a path, then compare the info bar, the field
// colours and the stored settings. Settings that a test wants to start from are assigned before
// the dialog is first built. The last two tests build it with one control taken away.
const wxColour kCalibrationTestRed(255, 0, 0);
const wxColour kCalibrationTestOrange(255, 128, 0);

// One invalid input. The text goes into the field, and line is the exact message the info bar must
// show.
struct CalibrationInputCase {
    const char* name;
    const char* field;  // empty: the file field
    const char* text;
    const char* line;
};

class CalibrationDialogValidation : public CalibrationDialogFixture,
                                    public testing::WithParamInterface<CalibrationInputCase> {};

TEST_P(CalibrationDialogValidation, StopsTheRunWithTheFieldsLine)
{
    const CalibrationInputCase& row = GetParam();
    Dialog();
    const std::wstring before = Stored().ToString();
    // With a node ready, a run that got past the checks would yield results, so the empty results
    // below mean that it was stopped.
    library->calibrationNodes = {5};
    wxString path = File("walk.tvlog");
    wxWindow* field = &FileField();
    // An empty name stands for the file field: the row's text then replaces the path, and field
    // keeps pointing at the file field for the colour check.
    if (std::string(row.field).empty()) {
        path = row.text;
    } else {
        Number(row.field).SetValue(row.text);
        field = &Number(row.field);
    }

    RunOn(path);

    EXPECT_EQ(Dialog().InfoBarText(), row.line);
    EXPECT_EQ(Dialog().InfoBarFlags(), wxICON_ERROR);
    EXPECT_EQ(field->GetBackgroundColour(), kCalibrationTestRed);
    EXPECT_EQ(Stored().ToString(), before);
    EXPECT_TRUE(Dialog().Results().empty());
    EXPECT_FALSE(CalledAny("CalibrateUpdate"));
}

// The whole text must be a number, so "1x" fails despite its leading 1. An acceleration threshold
// of 0 or below fails, and so does a negative acceleration target. The gyroscope target has no
// negative row, because such values are valid there.
INSTANTIATE_TEST_SUITE_P(
    Calibration, CalibrationDialogValidation,
    testing::Values(
        CalibrationInputCase{"EmptyFile", "", "", "File does not exists!"},
        CalibrationInputCase{"AccelThresholdZero", "config_calibration_accel_threshold", "0",
                             "Invalid acceleration threshold!"},
        CalibrationInputCase{"AccelThresholdNegative", "config_calibration_accel_threshold", "-1",
                             "Invalid acceleration threshold!"},
        CalibrationInputCase{"AccelThresholdText", "config_calibration_accel_threshold", "abc",
                             "Invalid acceleration threshold!"},
        CalibrationInputCase{"CompassThresholdZero", "config_calibration_compass_threshold", "0",
                             "Invalid compass threshold!"},
        CalibrationInputCase{"GyroThresholdTrailingText", "config_calibration_gyro_threshold", "1x",
                             "Invalid gyroscope threshold!"},
        CalibrationInputCase{"AccelTargetNegative", "config_calibration_accel_target", "-9.8",
                             "Invalid acceleration target!"},
        CalibrationInputCase{"CompassTargetEmpty", "config_calibration_compass_target", "",
                             "Invalid compass target!"},
        CalibrationInputCase{"GyroTargetText", "config_calibration_gyro_target", "abc",
                             "Invalid gyroscope target!"}),
    [](const auto& info) { return std::string(info.param.name); });

class CalibrationDialogSettings : public CalibrationDialogFixture {};

TEST_F(CalibrationDialogSettings, GyroscopeTargetOfZeroOrBelowPasses)
{
    Dialog();
    const wxString path = File("walk.tvlog");
    for (const char* text : {"0", "-360"}) {
        Number("config_calibration_gyro_target").SetValue(text);
        RunOn(path);
        EXPECT_EQ(Dialog().InfoBarText(), "") << text;
        EXPECT_EQ(Stored().gyroTarget, std::stod(text)) << text;
        EXPECT_EQ(Stored().logfile, path.ToStdWstring());
    }
    EXPECT_EQ(library->calibrationUpdates.size(), 2u);
}

TEST_F(CalibrationDialogSettings, SeveralInvalidFieldsGiveOneLineEachInOrder)
{
    Dialog();
    // Filled in another order than the messages are expected in, to show that the lines follow a
    // fixed order of checks and not that of the input.
    Number("config_calibration_gyro_target").SetValue("x");
    Number("config_calibration_accel_threshold").SetValue("0");
    Number("config_calibration_compass_target").SetValue("-1");

    RunOn("");

    EXPECT_EQ(Dialog().InfoBarText(),
              "File does not exists!\nInvalid acceleration threshold!\nInvalid compass target!\n"
              "Invalid gyroscope target!");
    EXPECT_EQ(Number("config_calibration_compass_threshold").GetBackgroundColour(),
              Number("config_calibration_compass_threshold").GetDefaultAttributes().colBg);
}

TEST_F(CalibrationDialogSettings, ExistingCsvLogWarnsAndRuns)
{
    Dialog();
    const wxString path = File("walk.csv");

    RunOn(path);

    // A warning goes with a run that still takes place, so here the library is asked, in contrast
    // to the error cases.
    EXPECT_EQ(Dialog().InfoBarText(),
              "Use a .tvlog file so any existing calibration settings\non the node can be compensated for.");
    EXPECT_EQ(Dialog().InfoBarFlags(), wxICON_WARNING);
    EXPECT_EQ(FileField().GetBackgroundColour(), kCalibrationTestOrange);
    EXPECT_TRUE(Called("CalibrateUpdate(\"" + path + "\")"));
}

TEST_F(CalibrationDialogSettings, MissingCsvLogShowsOnlyTheError)
{
    Dialog();

    // This path qualifies for both the .csv warning and the error for a missing file. The error
    // wins in text, icon and colour.
    RunOn(Missing("gone.csv"));

    EXPECT_EQ(Dialog().InfoBarText(), "File does not exists!");
    EXPECT_EQ(Dialog().InfoBarFlags(), wxICON_ERROR);
    EXPECT_EQ(FileField().GetBackgroundColour(), kCalibrationTestRed);
    EXPECT_FALSE(CalledAny("CalibrateUpdate"));
}

TEST_F(CalibrationDialogSettings, LoadDefaultsStoresAtOnceAndKeepsTheFile)
{
    // Each flag and number differs from the default expected below, such as 7 against 100 or false
    // against true, so a value that was not reset shows up. The path is the exception, as it must
    // survive.
    settings.calibrationSettings = tavorin::CalibrationSettings(L"/logs/stored.tvlog", 7, false, true, false, 1.0, 1.0,
                                                                1.0, 1.0, 1.0, 1.0, true, true, false);
    Dialog();
    // The typed name differs from the stored one, which tells the two apart: the button must
    // neither store the typed name nor put the stored one in the field.
    FileField().ChangeValue("typed.tvlog");

    Press("config_calibration_load_defaults");

    EXPECT_EQ(Stored().ToString(), tavorin::CalibrationSettings(L"/logs/stored.tvlog", 100, true, false, true, 2.0, 0.1,
                                                                50.0, 9.80665, 0.4905, 360.0, false, false, true)
                                       .ToString());
    EXPECT_EQ(FileField().GetValue(), "typed.tvlog");
    const char* const names[] = {"config_calibration_accel_threshold", "config_calibration_compass_threshold",
                                 "config_calibration_gyro_threshold",  "config_calibration_accel_target",
                                 "config_calibration_compass_target",  "config_calibration_gyro_target"};
    const char* const texts[] = {"2", "0.1", "50", "9.80665", "0.4905", "360"};
    // Thresholds are enabled where the filter flag is set: true, false, true. Targets are enabled
    // where zero offset is off: the flags false, false, true give true, true, false.
    const bool enabled[] = {true, false, true, true, true, false};
    for (std::size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(Number(names[i]).GetValue(), texts[i]) << names[i];
        EXPECT_EQ(Number(names[i]).IsEnabled(), enabled[i]) << names[i];
    }
    EXPECT_FALSE(Box("config_calibration_accel_zero").GetValue());
    EXPECT_FALSE(Box("config_calibration_compass_zero").GetValue());
    EXPECT_TRUE(Box("config_calibration_gyro_zero").GetValue());
}

TEST_F(CalibrationDialogSettings, FilterEnablesThresholdAndZeroOffsetDisablesTarget)
{
    Dialog();
    // The defaults have the compass filter and the accelerometer's zero offset off, so the first
    // clicks turn them on and the second ones off again.
    Press("config_calibration_load_defaults");

    Click("config_calibration_compass_filter");
    Click("config_calibration_accel_zero");

    EXPECT_TRUE(Number("config_calibration_compass_threshold").IsEnabled());
    EXPECT_FALSE(Number("config_calibration_accel_target").IsEnabled());
    Click("config_calibration_compass_filter");
    Click("config_calibration_accel_zero");
    EXPECT_FALSE(Number("config_calibration_compass_threshold").IsEnabled());
    EXPECT_TRUE(Number("config_calibration_accel_target").IsEnabled());
}

// Answers the "Open file..." dialog with a path and notes what it offered.
class CalibrationOpenAnswer : public wxExpectModalBase<wxFileDialog> {
public:
    // The two strings belong to the caller and have to outlive this object. OnInvoked() is const
    // and cannot keep what it sees in plain members, so it writes through these pointers.
    CalibrationOpenAnswer(const wxString& path, wxString* title, wxString* wildcard)
        : m_path(path), m_title(title), m_wildcard(wildcard)
    {
    }

protected:
    int OnInvoked(wxFileDialog* dialog) const override
    {
        *m_title = dialog->GetMessage();
        *m_wildcard = dialog->GetWildcard();
        dialog->SetPath(m_path);
        // The toolkit's chooser takes the folder in on its own time.
        PumpUntil([dialog] { return !dialog->GetPath().empty(); }, std::chrono::seconds(10));
        // Returned after the wait, because the code that opened the dialog may read the path as
        // soon as it sees wxID_OK.
        return wxID_OK;
    }

private:
    wxString m_path;
    wxString* m_title;
    wxString* m_wildcard;
};

TEST_F(CalibrationDialogSettings, BrowseFillsTheFieldAndStoresNothing)
{
    Dialog();
    const wxString chosen = File("chosen.tvlog");
    // Coloured by hand, as after a failed check, so that the reset to the default background can
    // be seen.
    FileField().SetBackgroundColour(kCalibrationTestRed);
    const std::wstring before = Stored().ToString();
    wxString title;
    wxString wildcard;
    {
        // The answer is tied to this block. The two strings are declared outside it so that they
        // can be read afterwards.
        ModalAnswers modal;
        modal.Expect(CalibrationOpenAnswer(chosen, &title, &wildcard));
        Press("config_calibration_logfile_button");
    }
    EXPECT_EQ(title, "Open file...");
    EXPECT_EQ(wildcard, "Tavorin Log File (*.tvlog*;*.csv*)|*.tvlog*;*.csv*|All Files (*.*)|*.*");
    EXPECT_EQ(FileField().GetValue(), chosen);
    EXPECT_EQ(FileField().GetBackgroundColour(), FileField().GetDefaultAttributes().colBg);
    EXPECT_EQ(Stored().ToString(), before);
}

TEST_F(CalibrationDialogSettings, WithoutTheResultsBookTheSensorIsUnavailable)
{
    BuildWithout("config_calibration_results");
    const auto lines = MissingControlLines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front().second, "CalibrationDialog: GetSensor resource unavailable");
}

TEST_F(CalibrationDialogSettings, WithoutThePlaceholderNothingIsBound)
{
    // Values unlike the defaults, so that a bound defaults button would change the stored
    // settings.
    settings.calibrationSettings = tavorin::CalibrationSettings(L"", 7, false, false, false, 1.0, 1.0, 1.0, 1.0, 1.0,
                                                                1.0, true, true, true);
    // infobarOnTop decides which of the two placeholders the dialog looks for, and that one is
    // left out.
    const bool onTop = settings.infobarOnTop;
    BuildWithout(onTop ? "config_calibration_infobar_placeholder_top"
                       : "config_calibration_infobar_placeholder_bottom");
    EXPECT_EQ(MissingControlLines(),
              (std::vector<std::pair<LogLevels, wxString>>{
                  {LOGLEVEL_DEBUG, "CalibrationDialog: Constructor resource unavailable"}}));
    const std::wstring before = Stored().ToString();
    Press("config_calibration_load_defaults");
    EXPECT_EQ(Stored().ToString(), before);
}

}  // namespace
}  // namespace studio::test
