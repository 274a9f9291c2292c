// The CSV settings dialog: the stored record shown in its boxes, taken back
// by Apply, the header level by user mode, the step-file switch handed to
// the library, and Close.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include <wx/button.h>

#include "calc/pdr/PDR_API.h"
#include "wx/files/CSVSettings.h"
#include "wx/files/FormatSettingsFixture.h"

namespace studio::test {
namespace {

// Drives the CSV settings dialog through its named controls and compares what the boxes show, what
// the stored record holds and which calls reach the recording library. A test first puts values
// into the record, because opening the dialog reads them into the boxes and can already rewrite
// the header level. It then sets boxes and presses Apply or Close. Stored() refers to the live
// record, so checks after a press see what the dialog wrote. The user mode given at opening
// decides which boxes are visible and which header level a ticked box stands for.
class CSVSettingsDialog : public FormatSettings {
protected:
    // The header test counts on each call building a dialog afresh from the record, so treat a
    // reference from an earlier Open() as stale.
    CSVSettings& Open(int mode = USER_MODE_DEFAULT) { return Make(&TavorinStudio::GetCSVSettingsDialog, mode); }
    tavorin::LogWriterCSVSettings& Stored() { return settings.csvSettings; }
    // Picks the step-settings calls out of the recorded list by prefix, in call order. The list
    // keeps growing, so clear library->calls before a press to count only the calls of that press.
    std::vector<wxString> PdrCalls() const
    {
        std::vector<wxString> found;
        for (const wxString& call : library->calls) {
            if (call.StartsWith("pdr::SetSettings")) {
                found.push_back(call);
            }
        }
        return found;
    }
};

// These boxes are hidden in default mode and visible in expert mode. Hidden boxes still load and
// store their values, so hiding must not be taken for unticked.
const char* const kExpertBoxes[] = {"csv_column_include_all_configs", "csv_column_only_valid_timestamps",
                                    "csv_column_only_with_samples",   "csv_column_interpolate",
                                    "csv_column_custom",              "csv_columns_status_raw",
                                    "csv_column_pdr"};

TEST_F(CSVSettingsDialog, FreshSettingsInModeZeroShowTheImuPresetAndApplyTheNoviceHeader)
{
    // Has to come before Open(), which fills the boxes from the record as it stands.
    FreshSettings();
    CSVSettings& dialog = Open(USER_MODE_DEFAULT);
    EXPECT_EQ(Stored().includeInfo, 1u) << "rewritten at construction";
    // The values hold for hidden boxes too: csv_column_only_valid_timestamps is ticked although
    // the user cannot see it here. Quaternion on with Euler off matches a stored quaternionEuler
    // of 1, and the unticked adc, ima and io boxes mean counts that are not above zero.
    const std::map<std::string, bool> fresh = {
        {"csv_column_samplenr", false},      {"csv_column_seqnrindex", false},
        {"csv_column_nodeid", true},         {"csv_column_lostsamples", true},
        {"csv_column_accelerometer", true},  {"csv_column_compass", true},
        {"csv_column_gyroscope", true},      {"csv_column_rssi", true},
        {"csv_column_rtc", false},           {"csv_column_quaternion", true},
        {"csv_column_euler", false},         {"csv_column_status", false},
        {"csv_column_accel_high_g", true},   {"csv_column_pressure", true},
        {"csv_column_temperature", true},    {"csv_column_adc", false},
        {"csv_column_ima", false},           {"csv_column_io", false},
        {"csv_column_custom", false},        {"csv_column_gps", false},
        {"csv_columns_status_raw", false},   {"csv_column_pdr", false},
        {"csv_column_per_node", false},      {"csv_column_use_previous", false},
        {"csv_column_include_info", true},   {"csv_column_include_all_configs", false},
        {"csv_column_only_valid_timestamps", true}, {"csv_column_only_with_samples", true},
        {"csv_column_interpolate", false},
    };
    for (const auto& [name, checked] : fresh) {
        EXPECT_EQ(Box(dialog, name.c_str()).GetValue(), checked) << name;
    }
    for (const char* name : kExpertBoxes) {
        EXPECT_FALSE(Box(dialog, name).IsShown()) << name;
    }
    // Shown explicitly, so that the IsShown() check after the press proves that Apply hid the
    // dialog.
    TavorinStudio::ShowOnTop(&dialog);
    // Must be a copy: Apply writes into Stored().columns, and a reference would compare the record
    // with itself.
    const tavorin::LogColumns before = Stored().columns;
    PressButton(&dialog, "csv_column_apply");
    EXPECT_FALSE(dialog.IsShown());
    EXPECT_EQ(Stored().includeInfo, 1u);
    EXPECT_FALSE(Stored().columns.sensors);
    // Applying untouched boxes must be a clean round trip. Comparing the text form makes a failure
    // print both column sets.
    EXPECT_EQ(Stored().columns.ToString(), before.ToString());
}

TEST_F(CSVSettingsDialog, ExpertModeShowsEveryBox)
{
    CSVSettings& dialog = Open(USER_MODE_EXPERT);
    for (const char* name : kExpertBoxes) {
        EXPECT_TRUE(Box(dialog, name).IsShown()) << name;
    }
}

// One row follows the header level through two steps, construction and Apply, since either can
// change it.
struct HeaderCase {
    int mode;
    std::uint32_t stored;
    // Construction moves a level above 0 to the one of the mode, 1 in default and 2 in expert
    // mode, while 0 stays 0.
    std::uint32_t afterConstruction;
    bool check;  // the header box as the user leaves it
    // Depends only on the box and the mode: 0 when unticked, otherwise 1 in default and 2 in
    // expert mode.
    std::uint32_t afterApply;
};

TEST_F(CSVSettingsDialog, TheHeaderLevelFollowsTheUserMode)
{
    // In the first row a stored 2 opened in default mode becomes 1 at once, and Apply with the box
    // ticked keeps 1. In the third a stored 1 opened in expert mode is raised to 2. The last row
    // starts at 2 and ends at 0 because the box is cleared.
    const HeaderCase cases[] = {
        {USER_MODE_DEFAULT, 2, 1, true, 1}, {USER_MODE_EXPERT, 2, 2, true, 2},  {USER_MODE_EXPERT, 1, 2, true, 2},
        {USER_MODE_DEFAULT, 0, 0, false, 0}, {USER_MODE_EXPERT, 0, 0, false, 0}, {USER_MODE_DEFAULT, 0, 0, true, 1},
        {USER_MODE_EXPERT, 0, 0, true, 2},  {USER_MODE_EXPERT, 2, 2, false, 0},
    };
    for (const HeaderCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " stored " << c.stored << " check " << c.check);
        // Set before Open(), because construction both reads and rewrites this level.
        Stored().includeInfo = c.stored;
        CSVSettings& dialog = Open(c.mode);
        EXPECT_EQ(Stored().includeInfo, c.afterConstruction);
        // Comparing with the level from before construction is enough, as the rewrite never turns
        // a nonzero level into 0 or the reverse.
        EXPECT_EQ(Box(dialog, "csv_column_include_info").GetValue(), c.stored != 0);
        SetBox(dialog, "csv_column_include_info", c.check);
        PressButton(&dialog, "csv_column_apply");
        EXPECT_EQ(Stored().includeInfo, c.afterApply);
    }
}

// The tooltip of the all-configurations box asks for the header as well, but the dialog does not
// enforce it: the pair is stored exactly as ticked.
TEST_F(CSVSettingsDialog, AllConfigurationsWithoutTheHeaderAreStoredAsTheyStand)
{
    Stored().includeInfo = 2;
    CSVSettings& dialog = Open(USER_MODE_EXPERT);
    SetBox(dialog, "csv_column_include_info", false);
    SetBox(dialog, "csv_column_include_all_configs", true);
    // Read before Apply, so that a link between the two boxes would show here and not be mixed up
    // with what Apply stores.
    EXPECT_FALSE(Box(dialog, "csv_column_include_info").GetValue()) << "no box changes another";
    PressButton(&dialog, "csv_column_apply");
    EXPECT_TRUE(Stored().includeAllConfigurations);
    EXPECT_EQ(Stored().includeInfo, 0u);
}

TEST_F(CSVSettingsDialog, OptionBoxesAreStoredAndSensorsAlwaysOff)
{
    // Starts as true, so the last check proves that Apply clears the flag and not that it was off
    // all along.
    Stored().columns.sensors = true;
    CSVSettings& dialog = Open(USER_MODE_EXPERT);
    // Each of these seven boxes gets the opposite of its value in the fresh-settings table, which
    // makes a box that Apply passes over stand out.
    SetBox(dialog, "csv_column_per_node", true);
    SetBox(dialog, "csv_column_use_previous", true);
    SetBox(dialog, "csv_column_only_valid_timestamps", false);
    SetBox(dialog, "csv_column_only_with_samples", false);
    SetBox(dialog, "csv_column_interpolate", true);
    SetBox(dialog, "csv_column_gps", true);
    SetBox(dialog, "csv_columns_status_raw", true);
    PressButton(&dialog, "csv_column_apply");
    EXPECT_TRUE(Stored().perNode);
    EXPECT_TRUE(Stored().usePrevious);
    EXPECT_FALSE(Stored().onlyValidTimestamps);
    EXPECT_FALSE(Stored().onlyWithSamples);
    EXPECT_TRUE(Stored().interpolateMissingSample);
    EXPECT_TRUE(Stored().columns.gps);
    EXPECT_TRUE(Stored().columns.statusRaw);
    EXPECT_FALSE(Stored().columns.sensors);
}

TEST_F(CSVSettingsDialog, TheHiddenStepSwitchIsShownStoredAndHandedToTheLibrary)
{
    // The switch lives in the step settings, not in the CSV record, although its box sits in this
    // dialog.
    settings.pdrSettings.enableLogging = true;
    CSVSettings& dialog = Open(USER_MODE_DEFAULT);
    EXPECT_FALSE(Box(dialog, "csv_column_pdr").IsShown());
    // The hidden box must carry the stored value, or Apply in default mode would silently turn
    // step logging off.
    EXPECT_TRUE(Box(dialog, "csv_column_pdr").GetValue());
    // Drops whatever was recorded up to here, so the single call counted below belongs to Apply.
    library->calls.clear();
    PressButton(&dialog, "csv_column_apply");
    EXPECT_TRUE(settings.pdrSettings.enableLogging);
    // Asserted rather than expected, because the next check indexes element 0.
    ASSERT_EQ(PdrCalls().size(), 1u);
    EXPECT_EQ(PdrCalls()[0], "pdr::SetSettings(" + wxString(settings.pdrSettings.ToString()) + ", \"\", 0)");

    CSVSettings& expert = Open(USER_MODE_EXPERT);
    SetBox(expert, "csv_column_pdr", false);
    library->calls.clear();
    PressButton(&expert, "csv_column_apply");
    EXPECT_FALSE(settings.pdrSettings.enableLogging);
    ASSERT_EQ(PdrCalls().size(), 1u);
    // Copied after Apply, so the expected call text is built from settings with logging already
    // off.
    tavorin::pdr::PDRSettings off = settings.pdrSettings;
    EXPECT_FALSE(off.enableLogging);
    EXPECT_EQ(PdrCalls()[0], "pdr::SetSettings(" + wxString(off.ToString()) + ", \"\", 0)");
}

TEST_F(CSVSettingsDialog, CloseAndTheCloseBoxBringBackTheAppliedColumnsAndTheStoredOptions)
{
    Stored().columns.SetIMUDefaults();
    Stored().perNode = true;
    CSVSettings& dialog = Open(USER_MODE_EXPERT);
    // Ticked and applied after opening, so a later return to true shows that Close goes back to
    // the last applied columns and not to those first loaded.
    SetBox(dialog, "csv_column_rtc", true);
    PressButton(&dialog, "csv_column_apply");
    ASSERT_TRUE(Stored().columns.rtc);

    // Both ways of closing run on the same dialog, so the first pass must leave it alive and its
    // boxes restored for the second.
    for (const bool viaCloseBox : {false, true}) {
        SCOPED_TRACE(viaCloseBox ? "close box" : "Close");
        // Apply and the previous pass have hidden the dialog, so it is shown again before each
        // close.
        TavorinStudio::ShowOnTop(&dialog);
        SetBox(dialog, "csv_column_rtc", false);
        SetBox(dialog, "csv_column_nodeid", false);
        SetBox(dialog, "csv_column_accelerometer", false);
        SetBox(dialog, "csv_column_per_node", false);
        if (viaCloseBox) {
            // wxWindow::Close() raises the same close event as the button in the title bar.
            dialog.Close();
        } else {
            PressButton(&dialog, "csv_column_close");
        }
        EXPECT_FALSE(dialog.IsShown());
        EXPECT_EQ(frame->GetCSVSettingsDialog(false).get(), &dialog) << "hidden, not destroyed";
        EXPECT_TRUE(Box(dialog, "csv_column_rtc").GetValue());
        EXPECT_TRUE(Box(dialog, "csv_column_nodeid").GetValue());
        EXPECT_TRUE(Box(dialog, "csv_column_accelerometer").GetValue());
        EXPECT_TRUE(Box(dialog, "csv_column_per_node").GetValue());
    }
}

TEST_F(CSVSettingsDialog, TooltipsSayWhatEachBoxDoes)
{
    CSVSettings& dialog = Open(USER_MODE_EXPERT);
    const std::map<std::string, std::string> tips = {
        {"csv_column_timestamp", "Include the timestamp in the file."},
        {"csv_column_samplenr", "Include the sample number."},
        {"csv_column_seqnrindex",
         "Include the sequence number (of the packet) and index (within the packet) in the file."},
        {"csv_column_nodeid", "Include the node ID in the file."},
        {"csv_column_lostsamples", "Include the calculated lost samples in the file."},
        {"csv_column_accelerometer", "Include the accelerometer (X, Y and Z) measurements in the file."},
        {"csv_column_compass", "Include the compass (X, Y and Z) measurements in the file."},
        {"csv_column_gyroscope", "Include the gyroscope (X, Y and Z) measurements in the file."},
        {"csv_column_rssi", "Include the detected RSSI in the file."},
        {"csv_column_rtc", "Include the RTC (real-time clock) value from the node in the file."},
        {"csv_column_quaternion", "Include the calculated orientation in the file using a quaternion."},
        {"csv_column_euler", "Include the calculated orientation in the file using Euler angles."},
        {"csv_column_status",
         "Include the status measurements (temperature, battery and external input) in the file."},
        {"csv_column_accel_high_g", "Include the high-G accelerometer measurements in the file."},
        {"csv_column_pressure", "Include the pressure measurements in the file."},
        {"csv_column_temperature", "Include the temperature measurements in the file."},
        {"csv_column_adc", "Include ADC measurements in the file."},
        {"csv_column_ima", "Include IMA measurements in the file."},
        {"csv_column_io", "Include I/O measurements in the file."},
        {"csv_column_custom", "Include custom values in the file."},
        {"csv_column_gps", "Create a separate file or struct with GNSS data."},
        {"csv_columns_status_raw", "Create a separate file or struct with raw status data."},
        {"csv_column_pdr", "Create a separate file with PDR steps."},
        {"csv_column_per_node", "Create a separate file for each node."},
        {"csv_column_use_previous", "If no new value is received, re-add the last received value."},
        {"csv_column_include_info",
         "Add extra info to the beginning of the file, e.g. the used sensor configurations.\n"
         "Info lines are preceded with a #."},
        {"csv_column_include_all_configs",
         "Add changed sensor settings within the logfile to the file.\n'Add Info' should be enabled as well."},
        {"csv_column_only_valid_timestamps", "Only include samples with valid timestamps."},
        {"csv_column_only_with_samples", "Do not include empty samples."},
        {"csv_column_interpolate", "Interpolate missing sample (when only 1 sample is missing)."},
        {"csv_column_apply", "Apply the settings and close the window."},
        {"csv_column_close", "Close the window, ignore any changes."},
    };
    // Guards the table itself, 30 boxes and 2 buttons: a std::map silently drops a repeated key,
    // which would leave a control unchecked.
    EXPECT_EQ(tips.size(), 32u);
    for (const auto& [name, tip] : tips) {
        wxWindow* control = dialog.FindWindow(name);
        // Stops the test at a missing control, since the next line dereferences the pointer.
        ASSERT_NE(control, nullptr) << name;
        EXPECT_EQ(control->GetToolTipText().ToStdString(), tip) << name;
    }
}

TEST_F(CSVSettingsDialog, ALayoutWithoutTheStepBoxBindsNothing)
{
    // The frame is made with the full layout, so only the opening of the dialog runs without the
    // box.
    MakeFrame();
    // A level of 2 would become 1 in default mode, so finding 2 afterwards proves that loading was
    // skipped.
    Stored().includeInfo = 2;
    WithLayoutWithout("csv_column_pdr", D(), [this] { Open(USER_MODE_DEFAULT); });
    CSVSettings& dialog = *frame->GetCSVSettingsDialog(false);
    EXPECT_TRUE(Logged(LOGLEVEL_DEBUG, "CSVSettings: Constructor resource unavailable"));
    EXPECT_EQ(Stored().includeInfo, 2u) << "nothing loaded";
    library->calls.clear();
    PressButton(&dialog, "csv_column_apply");
    // A fully built dialog sends one such call on Apply; here the press must send none.
    EXPECT_TRUE(PdrCalls().empty());
}

}  // namespace
}  // namespace studio::test
