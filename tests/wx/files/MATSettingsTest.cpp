// The MAT settings dialog: the struct name and sample count checked as
// typed, Apply storing what is valid, the version choice, and Close.
#include <gtest/gtest.h>

#include <clocale>
#include <map>
#include <string>

#include <wx/choice.h>

#include "wx/files/FormatSettingsFixture.h"
#include "wx/files/MATSettings.h"

namespace studio::test {
namespace {

// Drives the MAT settings dialog through typed text, clicks and choices, and compares what it
// shows and stores with the shared settings record. A test fills Stored() first and then calls
// Open, because a dialog takes its values from the record when it is made. Typing marks a bad
// field red and puts the problem in its tooltip at once, while the record changes only on Apply,
// field by field. The texts below are the tooltips that tell the valid state from each kind of
// problem.
const char* const kNameTip = "The name of the struct in the MAT file containing all the data.";
const char* const kCountTip =
    "The maximum number of samples per node to include in the MAT file.\n"
    "Only used when logging directly to MAT format. When exporting, all samples are included.";
const char* const kFirstCharacter = "Invalid name. A Matlab stuct should start with an alphabetic letter!";
// These texts are compared whole with the tooltips, so every character counts, the double space
// included; they change only together with the dialog's own.
const char* const kAlphanumeric =
    "Invalid name. A Matlab struct should only contain alphanumeric characters  (decimal, letter) or '_'!";

class MATSettingsDialog : public FormatSettings {
protected:
    // Each call drops the dialog the frame holds and makes a new one, so a reference from an
    // earlier call must not be used afterwards.
    MATSettings& Open(int mode = USER_MODE_DEFAULT) { return Make(&TavorinStudio::GetMATSettingsDialog, mode); }
    // A reference into the live settings: writes before Open reach the dialog, and reads after
    // Apply see what it stored.
    tavorin::LogWriterMATSettings& Stored() { return settings.matSettings; }
    static wxChoice& Version(const wxWindow& dialog)
    {
        return *dynamic_cast<wxChoice*>(dialog.FindWindow("mat_settings_version"));
    }
    // Selecting in code sends no event, so the event a user's choice would cause is built by hand
    // and handled before the function returns.
    static void Choose(wxChoice& choice, int index)
    {
        choice.SetSelection(index);
        wxCommandEvent event(wxEVT_CHOICE, choice.GetId());
        event.SetEventObject(&choice);
        event.SetInt(index);
        choice.ProcessWindowEvent(event);
    }
};

TEST_F(MATSettingsDialog, FreshSettingsShowTheAllColumnsPreset)
{
    // The record comes from an empty configuration, so what the dialog shows are the defaults and
    // not values of the test's settings.
    FreshSettings();
    MATSettings& dialog = Open(USER_MODE_EXPERT);
    for (const char* name :
         {"mat_column_samplenr", "mat_column_seqnrindex", "mat_column_nodeid", "mat_column_lostsamples",
          "mat_column_accelerometer", "mat_column_compass", "mat_column_gyroscope", "mat_column_rssi",
          "mat_column_rtc", "mat_column_quaternion", "mat_column_euler", "mat_column_status",
          "mat_column_accel_high_g", "mat_column_pressure", "mat_column_temperature", "mat_column_adc",
          "mat_column_ima", "mat_column_io", "mat_column_gps"}) {
        EXPECT_TRUE(Box(dialog, name).GetValue()) << name;
    }
    // The three boxes reserved for the expert mode are off, although the preset is meant to be
    // full.
    for (const char* name : {"mat_column_custom", "mat_columns_status_raw", "mat_columns_sensors"}) {
        EXPECT_FALSE(Box(dialog, name).GetValue()) << name;
    }
    EXPECT_EQ(Field(dialog, "mat_settings_structname").GetValue(), "tavorin");
    EXPECT_EQ(Field(dialog, "mat_settings_samplecount").GetValue(), "0");
    // The selection is the stored version number itself: 0 is the oldest entry, 1 is v7 and 2 is
    // v7.3.
    EXPECT_EQ(Version(dialog).GetSelection(), 1);
    EXPECT_EQ(Version(dialog).GetStringSelection(), "v7");
    // Values filled in by the dialog itself are valid and leave no colour behind.
    EXPECT_TRUE(IsPlain(Field(dialog, "mat_settings_structname")));
}

// A name and the tooltip it must give; a null problem stands for the normal tip and an uncoloured
// field.
struct NameCase {
    wxString name;
    const char* problem;  // null: valid
};

TEST_F(MATSettingsDialog, TheStructNameIsCheckedAsTyped)
{
    // The order of the checks shows in the cases: "_x" and "1x" fail on the first character,
    // though an underscore and a digit are allowed later on. "End" passes beside "end" because
    // keywords match with their case. A letter with an accent is refused in both places, with the
    // message for the place it stands in.
    const NameCase cases[] = {
        {"a", nullptr},
        {"A_1", nullptr},
        {"End", nullptr},
        {"x9_", nullptr},
        {wxString('q', 200), nullptr},
        {"", "Invalid name (empty)!"},
        {"_x", kFirstCharacter},
        {"1x", kFirstCharacter},
        {"end", "Invalid name. This is a Matlab keyword!"},
        {"while", "Invalid name. This is a Matlab keyword!"},
        {"parfor", "Invalid name. This is a Matlab keyword!"},
        {"a-b", kAlphanumeric},
        {"a b", kAlphanumeric},
        {wxString::FromUTF8("\xC3\xA9"), kFirstCharacter},
        {wxString::FromUTF8("a\xC3\xA9"), kAlphanumeric},
        {wxString::FromUTF8("\xCE\xA9x"), kFirstCharacter},
    };
    MATSettings& dialog = Open();
    wxTextCtrl& field = Field(dialog, "mat_settings_structname");
    // Letters stay ASCII also where the locale knows more of them.
    const std::string previous = std::setlocale(LC_CTYPE, nullptr);
    // The locale's name was copied into a string before this, because the pointer from setlocale
    // may change with the next call.
    for (const char* locale : {"C", "C.UTF-8"}) {
        // A null result means that the system lacks this locale; the current one is then unchanged
        // and the round would only repeat itself.
        if (std::setlocale(LC_CTYPE, locale) == nullptr) {
            continue;
        }
        for (const NameCase& c : cases) {
            // Converted as UTF-8 explicitly, so the trace does not depend on the locale under
            // test.
            SCOPED_TRACE(std::string(locale) + " '" + c.name.ToStdString(wxConvUTF8) + "'");
            TypeText(&dialog, "mat_settings_structname", c.name);
            EXPECT_EQ(IsRed(field), c.problem != nullptr);
            EXPECT_EQ(field.GetToolTipText(), c.problem != nullptr ? wxString(c.problem) : wxString(kNameTip));
            // Asked apart from the red check, because a field with another background colour would
            // be neither red nor plain.
            EXPECT_EQ(IsPlain(field), c.problem == nullptr);
        }
    }
    // The locale belongs to the whole process, so it would otherwise reach the tests that run
    // later.
    std::setlocale(LC_CTYPE, previous.c_str());
}

TEST_F(MATSettingsDialog, TheSampleCountIsANumberWithinSignedSixtyFourBits)
{
    // The limit is 2^63 - 1: 9223372036854775807 passes and the number one above it fails. The
    // value of twenty nines does not fit into 64 bits at all, signed or unsigned. An empty field
    // counts as invalid and not as zero.
    const std::pair<const char*, bool> cases[] = {{"0", true},   {"9223372036854775807", true},
                                                  {"-1", false}, {"", false},
                                                  {"5x", false}, {"99999999999999999999", false},
                                                  {"9223372036854775808", false}};
    MATSettings& dialog = Open();
    wxTextCtrl& field = Field(dialog, "mat_settings_samplecount");
    for (const auto& [text, valid] : cases) {
        SCOPED_TRACE(text);
        TypeText(&dialog, "mat_settings_samplecount", text);
        EXPECT_EQ(IsRed(field), !valid);
        EXPECT_EQ(field.GetToolTipText(), valid ? wxString(kCountTip) : wxString("Invalid number of samples!"));
    }
    // The loop ended on an invalid text, so the largest valid number is typed again for Apply to
    // store it without loss.
    TypeText(&dialog, "mat_settings_samplecount", "9223372036854775807");
    PressButton(&dialog, "mat_settings_apply");
    EXPECT_EQ(Stored().sampleCount, 9223372036854775807ull);
}

TEST_F(MATSettingsDialog, ApplyStoresTheValidPartsAndHidesOnlyWhenBothFieldsPass)
{
    Stored().structName = L"old";
    Stored().sampleCount = 5;
    MATSettings& dialog = Open();
    // The dialog has to be visible first, or the later checks on whether Apply hides it would
    // prove nothing.
    TavorinStudio::ShowOnTop(&dialog);

    SetBox(dialog, "mat_column_rtc", false);
    Choose(Version(dialog), 0);
    TypeText(&dialog, "mat_settings_structname", "run1");
    TypeText(&dialog, "mat_settings_samplecount", "x");
    // First round: the name is valid and the count is not. The name, the column and the version
    // are stored, the count stays 5, and the window stays open with the bad field red.
    PressButton(&dialog, "mat_settings_apply");
    EXPECT_EQ(Stored().structName, L"run1");
    EXPECT_EQ(Stored().sampleCount, 5u);
    EXPECT_FALSE(Stored().columns.rtc);
    EXPECT_EQ(Stored().matFileVersion, 0u);
    EXPECT_TRUE(IsRed(Field(dialog, "mat_settings_samplecount")));
    EXPECT_TRUE(dialog.IsShown());

    TypeText(&dialog, "mat_settings_structname", "end");
    TypeText(&dialog, "mat_settings_samplecount", "7");
    Choose(Version(dialog), 2);
    // Second round, the other way about: 7 replaces the count, while the keyword "end" leaves run1
    // from the first round in place. The version is stored in both rounds, as it depends on
    // neither text.
    PressButton(&dialog, "mat_settings_apply");
    EXPECT_EQ(Stored().sampleCount, 7u);
    EXPECT_EQ(Stored().structName, L"run1");
    EXPECT_EQ(Stored().matFileVersion, 2u);
    EXPECT_TRUE(IsRed(Field(dialog, "mat_settings_structname")));
    EXPECT_TRUE(dialog.IsShown());

    // The count field still holds the valid 7, so correcting the name is enough for both to pass
    // and for the window to hide.
    TypeText(&dialog, "mat_settings_structname", "trial");
    PressButton(&dialog, "mat_settings_apply");
    EXPECT_EQ(Stored().structName, L"trial");
    EXPECT_FALSE(dialog.IsShown());
}

TEST_F(MATSettingsDialog, TheVersionChoiceShowsTheStoredIndexOrNothing)
{
    Stored().sampleCount = 123;
    Stored().matFileVersion = 2;
    MATSettings& dialog = Open();
    EXPECT_EQ(Field(dialog, "mat_settings_samplecount").GetValue(), "123");
    EXPECT_EQ(Version(dialog).GetStringSelection(), "v7.3");
    EXPECT_EQ(Version(dialog).GetCount(), 3u);
    Choose(Version(dialog), 0);
    PressButton(&dialog, "mat_settings_apply");
    EXPECT_EQ(Stored().matFileVersion, 0u);

    // The record is changed before the next Open, since only a newly made dialog reads it. The
    // three entries have the indexes 0 to 2, so 5 selects nothing.
    Stored().matFileVersion = 5;
    MATSettings& edited = Open();
    EXPECT_EQ(Version(edited).GetSelection(), wxNOT_FOUND);
    PressButton(&edited, "mat_settings_apply");
    // With no selection the control reports -1, which must not be written over the stored number.
    EXPECT_EQ(Stored().matFileVersion, 5u) << "nothing selected keeps the stored version";
}

TEST_F(MATSettingsDialog, CloseAndTheCloseBoxBringBackTheStoredName)
{
    Stored().structName = L"kept";
    MATSettings& dialog = Open();
    // Both ways of closing run on the same dialog, so the second round also shows that the first
    // left it usable.
    for (const bool viaCloseBox : {false, true}) {
        SCOPED_TRACE(viaCloseBox ? "close box" : "Close");
        TavorinStudio::ShowOnTop(&dialog);
        TypeText(&dialog, "mat_settings_structname", "1bad");
        TypeText(&dialog, "mat_settings_samplecount", "-3");
        // The box is flipped from whatever it shows, so it certainly differs from the stored value
        // until closing brings that back.
        SetBox(dialog, "mat_column_nodeid", !Box(dialog, "mat_column_nodeid").GetValue());
        const bool nodeShown = Stored().columns.nodeID;
        if (viaCloseBox) {
            // Close sends the same close event as the box in the title bar and, as the last check
            // of the round shows, hides the dialog without destroying it.
            dialog.Close();
        } else {
            PressButton(&dialog, "mat_settings_close");
        }
        wxTextCtrl& name = Field(dialog, "mat_settings_structname");
        EXPECT_EQ(name.GetValue(), "kept");
        EXPECT_TRUE(IsPlain(name));
        EXPECT_EQ(name.GetToolTipText(), kNameTip);
        // Both fields held bad text, so the colour has to go from the count as well as from the
        // name.
        EXPECT_TRUE(IsPlain(Field(dialog, "mat_settings_samplecount")));
        EXPECT_EQ(Box(dialog, "mat_column_nodeid").GetValue(), nodeShown);
        EXPECT_FALSE(dialog.IsShown());
        // The frame still holds the very same object, so hiding did not lead to a new dialog.
        EXPECT_EQ(frame->GetMATSettingsDialog(false).get(), &dialog);
    }
}

TEST_F(MATSettingsDialog, ModeZeroHidesTheExpertBoxesWhoseValuesSurviveApply)
{
    // 3 is chosen because a ticked box alone could only give back 1; the number has to survive
    // beside the tick.
    Stored().columns.custom = 3;
    Stored().columns.statusRaw = true;
    Stored().columns.sensors = true;
    MATSettings& dialog = Open(USER_MODE_DEFAULT);
    for (const char* name : {"mat_column_custom", "mat_columns_status_raw", "mat_columns_sensors"}) {
        // FindWindow also finds hidden controls, so their state can be read although the user
        // cannot see them.
        EXPECT_FALSE(Box(dialog, name).IsShown()) << name;
        EXPECT_TRUE(Box(dialog, name).GetValue()) << name;
    }
    // Apply goes over all columns, including those that this mode does not show.
    PressButton(&dialog, "mat_settings_apply");
    EXPECT_EQ(Stored().columns.custom, 3);
    EXPECT_TRUE(Stored().columns.statusRaw);
    EXPECT_TRUE(Stored().columns.sensors);
}

TEST_F(MATSettingsDialog, TooltipsSayWhatEachControlDoes)
{
    MATSettings& dialog = Open(USER_MODE_EXPERT);
    // Each label ending in _text carries the same tip as the control it belongs to.
    const std::map<std::string, std::string> tips = {
        {"mat_column_gps", "Include structs with GNSS data in the file."},
        {"mat_columns_status_raw", "Include structs with raw status data in the file."},
        {"mat_columns_sensors", "Include structs with data per sensorID."},
        {"mat_column_timestamp", "Include the timestamp in the file."},
        {"mat_column_custom", "Include custom values in the file."},
        {"mat_settings_structname", kNameTip},
        {"mat_settings_structname_text", kNameTip},
        {"mat_settings_samplecount", kCountTip},
        {"mat_settings_samplecount_text", kCountTip},
        {"mat_settings_version", "The MAT-file version to use."},
        {"mat_settings_version_text", "The MAT-file version to use."},
        {"mat_settings_apply", "Apply the settings and close the window."},
        {"mat_settings_close", "Close the window, ignore any changes."},
    };
    for (const auto& [name, tip] : tips) {
        wxWindow* control = dialog.FindWindow(name);
        // Asserted, as the next line reads through the pointer; a renamed control ends the test
        // with its name.
        ASSERT_NE(control, nullptr) << name;
        EXPECT_EQ(control->GetToolTipText().ToStdString(), tip) << name;
    }
}

TEST_F(MATSettingsDialog, ALayoutWithoutTheSensorsBoxBindsNothing)
{
    // The frame is made while the layout is still whole. Open would otherwise make it inside the
    // block, with the cut layout.
    MakeFrame();
    Stored().structName = L"kept";
    WithLayoutWithout("mat_columns_sensors", D(), [this] { Open(); });
    // Asking with false takes the dialog made inside the block; Open would make a new one from the
    // whole layout.
    MATSettings& dialog = *frame->GetMATSettingsDialog(false);
    EXPECT_TRUE(Logged(LOGLEVEL_DEBUG, "MATSettings: Constructor resource unavailable"));
    // The stored name is "kept", so an empty field shows that the constructor stopped before
    // filling the controls.
    EXPECT_EQ(Field(dialog, "mat_settings_structname").GetValue(), "") << "nothing filled";
    TypeText(&dialog, "mat_settings_structname", "1bad");
    // "1bad" would turn red in a complete dialog. That it does not shows that no text handler is
    // connected.
    EXPECT_FALSE(IsRed(Field(dialog, "mat_settings_structname"))) << "nothing bound";
}

}  // namespace
}  // namespace studio::test
