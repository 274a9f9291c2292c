// The Visual3D settings dialog: start times, owner and merge name checked,
// Apply storing what is valid and refreshing the export window, and Close.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "wx/files/FormatSettingsFixture.h"
#include "wx/files/V3DSettings.h"

namespace studio::test {
namespace {

// Drives the Visual3D settings dialog through its named controls and checks what the user sees
// against what gets stored. Open fetches the dialog from the frame in a given user mode, and
// Stored reaches the Visual3D part of the same settings object the dialog loads from and Apply
// writes to. A test therefore puts its values into the settings before it opens the dialog, then
// types, presses a button and looks at the red marks, the stored values and whether the window is
// still shown. The dialog is hidden rather than destroyed on closing, so a reference from Open can
// still be used afterwards.
class V3DSettingsDialog : public FormatSettings {
protected:
    V3DSettings& Open(int mode = USER_MODE_DEFAULT) { return Make(&TavorinStudio::GetV3DSettingsDialog, mode); }
    tavorin::LogWriterV3DSettings& Stored() { return settings.v3dSettings; }
};

TEST_F(V3DSettingsDialog, StartTimesAreNumbersNotBelowZero)
{
    // The whole text must be a finite number of zero or more. "2.5x" fails on its tail and "1e3"
    // passes as 1000. "nan" and "inf" are refused although the C library's number parser knows
    // both spellings.
    const std::pair<const char*, bool> cases[] = {{"0", true},   {"2.5", true}, {"1e3", true},  {"", false},
                                                  {"x", false},  {"-1", false}, {"2.5x", false}, {"nan", false},
                                                  {"inf", false}};
    for (const char* name : {"v3d_settings_pointrate_starttime", "v3d_settings_analograte_starttime"}) {
        for (const auto& [text, valid] : cases) {
            SCOPED_TRACE(std::string(name) + " '" + text + "'");
            // Both times restart at 4, a value no case types, so finding 4 after Apply means the
            // text was refused. Setting them before Open also replaces what the previous case
            // stored.
            Stored().pointRateStartTime = 4;
            Stored().analogRateStartTime = 4;
            V3DSettings& dialog = Open();
            TavorinStudio::ShowOnTop(&dialog);
            TypeText(&dialog, name, text);
            EXPECT_EQ(IsRed(Field(dialog, name)), !valid);
            PressButton(&dialog, "v3d_settings_apply");
            // Only the point rate name contains "point", so every other name selects the analog
            // rate time.
            const double stored = std::string(name).find("point") != std::string::npos ? Stored().pointRateStartTime
                                                                                      : Stored().analogRateStartTime;
            double typed = 0;
            // The && runs first and parses only accepted texts, filling typed before it is read.
            // "1e3" thus expects 1000, while "-1" skips the parsing and expects the old 4.
            EXPECT_EQ(stored, valid && wxString(text).ToDouble(&typed) ? typed : 4.0);
            // A refused text keeps the window open for correction, and an accepted one lets Apply
            // close it.
            EXPECT_EQ(dialog.IsShown(), !valid);
        }
    }
}

TEST_F(V3DSettingsDialog, TheMergeNameIsCheckedOnlyWhileMergingUnderANameOfItsOwn)
{
    settings.mergeFileName = "merged.tvlog";
    // Refused are the empty name, a dot at the end and the wildcards * and ?. A dot inside is
    // fine, as "m.tvlog" shows, and a name without an extension such as "m" passes too.
    const std::pair<const char*, bool> names[] = {{"", false},  {"a.", false}, {"a.b.", false}, {"a*", false},
                                                  {"a?", false}, {"m", true},  {"m.tvlog", true}};
    for (const auto& [name, valid] : names) {
        SCOPED_TRACE(name);
        // The name is checked only with merging on and the first source's name off. All three
        // settings are renewed for each case because an accepted name stays stored, and a later
        // refusal is recognised by "merged.tvlog" being unchanged.
        settings.mergeEnable = true;
        settings.mergeUseSourceName = false;
        settings.mergeFileName = "merged.tvlog";
        V3DSettings& dialog = Open();
        TavorinStudio::ShowOnTop(&dialog);
        TypeText(&dialog, "v3d_settings_merge_name", name);
        EXPECT_EQ(IsRed(Field(dialog, "v3d_settings_merge_name")), !valid);
        PressButton(&dialog, "v3d_settings_apply");
        EXPECT_EQ(settings.mergeFileName, valid ? wxString(name) : wxString("merged.tvlog"));
        EXPECT_EQ(dialog.IsShown(), !valid);
    }
    // The two states in which the name does not matter: no merging at all, and merging under the
    // first source's name.
    for (const auto& [enable, firstSource] : {std::pair<bool, bool>{false, false}, {true, true}}) {
        SCOPED_TRACE(testing::Message() << "merge " << enable << " first source " << firstSource);
        settings.mergeEnable = enable;
        settings.mergeUseSourceName = firstSource;
        settings.mergeFileName = "merged.tvlog";
        V3DSettings& dialog = Open();
        // The loop above shows "a*" refused while the name counts. Here it is neither marked nor a
        // reason to stay open.
        TypeText(&dialog, "v3d_settings_merge_name", "a*");
        EXPECT_FALSE(IsRed(Field(dialog, "v3d_settings_merge_name")));
        PressButton(&dialog, "v3d_settings_apply");
        // Apply succeeds but leaves the unused text out of the settings, so a bad name cannot slip
        // in while the check is off.
        EXPECT_EQ(settings.mergeFileName, "merged.tvlog");
        EXPECT_FALSE(dialog.IsShown());
    }
}

TEST_F(V3DSettingsDialog, TheFirstSourceBoxSwitchesTheNameField)
{
    settings.mergeEnable = true;
    settings.mergeUseSourceName = true;
    V3DSettings& dialog = Open();
    wxTextCtrl& name = Field(dialog, "v3d_settings_merge_name");
    // A ticked box takes the name from the first source, so the field is disabled as soon as the
    // dialog opens, before any click.
    EXPECT_FALSE(name.IsEnabled());
    ClickBox(Box(dialog, "v3d_settings_merge_name_first_source"));
    EXPECT_TRUE(name.IsEnabled());
    ClickBox(Box(dialog, "v3d_settings_merge_name_first_source"));
    EXPECT_FALSE(name.IsEnabled());
    // Close brings back the stored box and the field that goes with it.
    ClickBox(Box(dialog, "v3d_settings_merge_name_first_source"));
    PressButton(&dialog, "v3d_settings_close");
    EXPECT_TRUE(Box(dialog, "v3d_settings_merge_name_first_source").GetValue());
    EXPECT_FALSE(name.IsEnabled());
}

TEST_F(V3DSettingsDialog, AnEmptyOwnerIsKeptOutWhileTheRestIsStored)
{
    Stored().owner = L"LAB";
    // A check box can only stand for on or off, so -1 would be lost if Apply wrote back the custom
    // box, which the default mode hides.
    Stored().columns.custom = -1;
    V3DSettings& dialog = Open(USER_MODE_DEFAULT);
    EXPECT_FALSE(Box(dialog, "v3d_column_custom").IsShown());
    TavorinStudio::ShowOnTop(&dialog);
    // The empty owner is the only bad input here. All the other edits are valid, so the test can
    // tell whether one refusal holds back the rest.
    TypeText(&dialog, "v3d_settings_owner", "");
    SetBox(dialog, "v3d_column_rtc", false);
    SetBox(dialog, "v3d_settings_use_previous", true);
    SetBox(dialog, "v3d_settings_pointrate_enable", false);
    SetBox(dialog, "v3d_settings_analograte_enable", true);
    TypeText(&dialog, "v3d_settings_empty_value", "");
    TypeText(&dialog, "v3d_settings_pointrate_starttime", "2.5");
    TypeText(&dialog, "v3d_settings_analograte_starttime", "1e3");
    // These are changed after the dialog has loaded, so its controls know nothing of them. Apply
    // has to replace "was" with the empty text in the field and switch the three columns off.
    Stored().emptyValue = L"was";
    Stored().columns.gps = true;
    Stored().columns.statusRaw = true;
    Stored().columns.sensors = true;
    PressButton(&dialog, "v3d_settings_apply");
    // Each field is stored on its own: the bad owner keeps its old value and holds the window
    // open, while everything below it is already in the settings.
    EXPECT_EQ(Stored().owner, L"LAB");
    EXPECT_TRUE(IsRed(Field(dialog, "v3d_settings_owner")));
    EXPECT_TRUE(dialog.IsShown());
    EXPECT_FALSE(Stored().columns.rtc);
    EXPECT_TRUE(Stored().usePrevious);
    EXPECT_FALSE(Stored().enablePointRate);
    EXPECT_TRUE(Stored().enableAnalogRate);
    EXPECT_EQ(Stored().emptyValue, L"");
    EXPECT_EQ(Stored().pointRateStartTime, 2.5);
    EXPECT_EQ(Stored().analogRateStartTime, 1000.0);
    EXPECT_FALSE(Stored().columns.gps);
    EXPECT_FALSE(Stored().columns.statusRaw);
    EXPECT_FALSE(Stored().columns.sensors);
    EXPECT_EQ(Stored().columns.custom, -1) << "the hidden box's value survives";
}

TEST_F(V3DSettingsDialog, ApplyCreatesAndRefreshesTheExportWindow)
{
    const wxString a = Touch("a.tvlog");
    const wxString b = Touch("b.tvlog");
    settings.convertSources.Add(a);
    settings.convertSources.Add(b);
    settings.convertFormat = "Visual3D";
    settings.mergeEnable = true;
    settings.mergeUseSourceName = true;
    V3DSettings& dialog = Open();
    // Passing false asks for the window without creating it. Were one open already, the check
    // after Apply would not prove that Apply made it.
    ASSERT_FALSE(frame->GetConvertDialog(false));
    // The box starts ticked, so this click unticks it and makes the typed name count.
    ClickBox(Box(dialog, "v3d_settings_merge_name_first_source"));
    TypeText(&dialog, "v3d_settings_merge_name", "m");
    PressButton(&dialog, "v3d_settings_apply");
    ConvertDialog* exportWindow = frame->GetConvertDialog(false).get();
    ASSERT_NE(exportWindow, nullptr);
    // Lets pending events run before the destination text is read.
    Pump();
    // The destination follows the name just applied: "m" in the folder of the sources with the
    // ending .txt, not a name made from a.tvlog.
    EXPECT_EQ(dynamic_cast<wxTextCtrl*>(exportWindow->FindWindow("import_conv_dest_textbox"))->GetValue(),
              D() + "/m.txt");
}

TEST_F(V3DSettingsDialog, StoredStartTimesShowWithSixDigits)
{
    Stored().pointRateStartTime = 1234567.5;
    // An invalid stored value is marked on loading, without any keystroke.
    Stored().analogRateStartTime = -1;
    V3DSettings& dialog = Open();
    EXPECT_EQ(Field(dialog, "v3d_settings_pointrate_starttime").GetValue(), "1.23457e+06");
    EXPECT_TRUE(IsRed(Field(dialog, "v3d_settings_analograte_starttime")));
    TypeText(&dialog, "v3d_settings_analograte_starttime", "0");
    PressButton(&dialog, "v3d_settings_apply");
    // Apply reads the text back, not the number it came from. 1234567.5 was shown as 1.23457e+06,
    // so even a field nobody touched is stored as 1234570.
    EXPECT_EQ(Stored().pointRateStartTime, 1234570.0);
}

TEST_F(V3DSettingsDialog, CloseAndTheCloseBoxRestoreEveryControl)
{
    Stored().owner = L"LAB";
    Stored().emptyValue = L"NaN";
    Stored().pointRateStartTime = 1.5;
    settings.mergeEnable = true;
    settings.mergeFileName = "merged.tvlog";
    V3DSettings& dialog = Open(USER_MODE_EXPERT);
    // Remembered as loaded, so the test holds whatever the default of this column is.
    const bool rtc = Box(dialog, "v3d_column_rtc").GetValue();
    // Both ways out run on the same dialog, so the second pass also shows that it can be reopened
    // after the first.
    for (const bool viaCloseBox : {false, true}) {
        SCOPED_TRACE(viaCloseBox ? "close box" : "Close");
        TavorinStudio::ShowOnTop(&dialog);
        // The empty owner, "-2" and "a?" are all refused texts, which leaves marks for closing to
        // clear. The name is typed before merging is switched off, while it is still checked.
        TypeText(&dialog, "v3d_settings_owner", "");
        TypeText(&dialog, "v3d_settings_empty_value", "x");
        TypeText(&dialog, "v3d_settings_pointrate_starttime", "-2");
        TypeText(&dialog, "v3d_settings_merge_name", "a?");
        SetBox(dialog, "v3d_column_rtc", !rtc);
        SetBox(dialog, "v3d_settings_merge_enable", false);
        if (viaCloseBox) {
            // Close sends the same close event as the box in the window's frame, so it does not go
            // through the button.
            dialog.Close();
        } else {
            PressButton(&dialog, "v3d_settings_close");
        }
        EXPECT_FALSE(dialog.IsShown());
        EXPECT_EQ(Field(dialog, "v3d_settings_owner").GetValue(), "LAB");
        EXPECT_EQ(Field(dialog, "v3d_settings_empty_value").GetValue(), "NaN");
        EXPECT_EQ(Field(dialog, "v3d_settings_pointrate_starttime").GetValue(), "1.5");
        EXPECT_EQ(Field(dialog, "v3d_settings_merge_name").GetValue(), "merged.tvlog");
        // Restoring the text is not enough: the marks of the three refused texts must be gone as
        // well.
        for (const char* name : {"v3d_settings_owner", "v3d_settings_pointrate_starttime", "v3d_settings_merge_name"}) {
            EXPECT_TRUE(IsPlain(Field(dialog, name))) << name;
        }
        EXPECT_EQ(Box(dialog, "v3d_column_rtc").GetValue(), rtc);
        EXPECT_TRUE(Box(dialog, "v3d_settings_merge_enable").GetValue());
        // The frame still holds the same object, so closing did not destroy it and the reference
        // stays valid for the next pass.
        EXPECT_EQ(frame->GetV3DSettingsDialog(false).get(), &dialog);
    }
}

TEST_F(V3DSettingsDialog, TooltipsSayWhatEachControlDoes)
{
    V3DSettings& dialog = Open(USER_MODE_EXPERT);
    const std::map<std::string, std::string> tips = {
        {"v3d_column_timestamp", "Include the timestamp in the file."},
        {"v3d_column_samplenr", "Include the sample number."},
        {"v3d_column_seqnrindex",
         "Include the sequence number (of the packet) and index (within the packet) in the file."},
        {"v3d_column_nodeid", "Include the node ID in the file."},
        {"v3d_column_lostsamples", "Include the calculated lost samples in the file."},
        {"v3d_column_accelerometer", "Include the accelerometer (X, Y and Z) measurements in the file."},
        {"v3d_column_compass", "Include the compass (X, Y and Z) measurements in the file."},
        {"v3d_column_gyroscope", "Include the gyroscope (X, Y and Z) measurements in the file."},
        {"v3d_column_rssi", "Include the detected RSSI in the file."},
        {"v3d_column_rtc", "Include the RTC (real-time clock) value from the node in the file."},
        {"v3d_column_quaternion", "Include the calculated orientation in the file using a quaternion."},
        {"v3d_column_euler", "Include the calculated orientation in the file using Euler angles."},
        {"v3d_column_status",
         "Include the status measurements (temperature, battery and external input) in the file."},
        {"v3d_column_accel_high_g", "Include the high-G accelerometer measurements in the file."},
        {"v3d_column_pressure", "Include the pressure measurements in the file."},
        {"v3d_column_temperature", "Include the temperature measurements in the file."},
        {"v3d_column_adc", "Include ADC measurements in the file."},
        {"v3d_column_ima", "Include IMA measurements in the file."},
        {"v3d_column_io", "Include I/O measurements in the file."},
        {"v3d_column_custom", "Include custom values in the file."},
        {"v3d_settings_use_previous",
         "When a sensor value is missing: use the previous value when available (true)\n"
         "or use the 'Empty Value' specified below (false)."},
        {"v3d_settings_pointrate_enable", "Add a point rate time signal."},
        {"v3d_settings_analograte_enable", "Add an analog rate time signal."},
        {"v3d_settings_empty_value", "Use this value when there is no known sensor value."},
        {"v3d_settings_empty_value_text", "Use this value when there is a missing sensor value."},
        {"v3d_settings_owner", "The source of the data, default is 'GLOBAL'."},
        {"v3d_settings_owner_text", "The source of the data, default is 'GLOBAL'."},
        {"v3d_settings_pointrate_starttime", "The start time of the point rate time signal."},
        {"v3d_settings_analograte_starttime", "The start time of the analog rate time signal."},
        {"v3d_settings_merge_enable", "Merge multiple (flash) tvlog files before converting."},
        {"v3d_settings_merge_name_first_source",
         "Use the name of the first source file appended with '__MERGED__' for the name of the merged file."},
        {"v3d_settings_merge_name",
         "The name to use for the merged file.\n"
         "The 'Compression' and 'Unique Filename' settings from the 'Export' dialog will be applied."},
        {"v3d_settings_apply", "Apply the settings and close the window."},
        {"v3d_settings_close", "Close the window, ignore any changes."},
    };
    // A map drops a repeated key silently, so the count fails if a control is listed twice.
    EXPECT_EQ(tips.size(), 34u);
    for (const auto& [name, tip] : tips) {
        wxWindow* control = dialog.FindWindow(name);
        // Stops the test here, since the next line would go through a null pointer.
        ASSERT_NE(control, nullptr) << name;
        EXPECT_EQ(control->GetToolTipText().ToStdString(), tip) << name;
    }
}

TEST_F(V3DSettingsDialog, ALayoutWithoutTheMergeNameBindsNothing)
{
    // The frame is made first with the full layout, so the reduced one is in force only while Open
    // runs.
    MakeFrame();
    WithLayoutWithout("v3d_settings_merge_name", D(), [this] { Open(); });
    V3DSettings& dialog = *frame->GetV3DSettingsDialog(false);
    EXPECT_TRUE(Logged(LOGLEVEL_DEBUG, "V3DSettings: Constructor resource unavailable"));
    // An empty owner turns red in a complete dialog. The field still exists here and takes the
    // text, but no handler reacts, because one missing control stops the constructor from binding
    // any.
    TypeText(&dialog, "v3d_settings_owner", "");
    EXPECT_FALSE(IsRed(Field(dialog, "v3d_settings_owner"))) << "nothing bound";
}

}  // namespace
}  // namespace studio::test
