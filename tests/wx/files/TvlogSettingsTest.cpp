// The own-log source-information dialog: the record shown and applied, the
// date checks, the replacement switch and what export jobs take from it,
// and Load from the export window's first source.
#include <gtest/gtest.h>

#include <clocale>
#include <memory>
#include <string>

#include <wx/fileconf.h>
#include <wx/panel.h>

#include "dll/LogSettings.h"
#include "wx/files/ExportOnLibraryFixture.h"
#include "wx/files/FormatSettingsFixture.h"
#include "wx/files/ReplayDialog.h"
#include "wx/files/TvlogSettings.h"
#include "wx/support/ReplayWindowKit.h"

namespace studio::test {
namespace {

// Opens the source-information dialog and gives the tests three views to compare: the stored
// record, the texts in the fields, and the replay calls that reached the scripted library. A test
// usually sets the record before opening the dialog, edits the fields or the switch, presses a
// button and then checks which of the three changed.
class TvlogSettingsDialog : public FormatSettings {
protected:
    TvlogSettings& OpenTvlog(int mode = USER_MODE_DEFAULT) { return Make(&TavorinStudio::GetTvlogSettingsDialog, mode); }
    // Returns a reference, so tests can fill the record before the dialog opens and see what Apply
    // or Load wrote to it afterwards.
    tavorin::LogWriterSourceInfo& Stored() { return settings.tvlogSettings; }
    static wxPanel& Panel(const wxWindow& dialog)
    {
        return *dynamic_cast<wxPanel*>(dialog.FindWindow("tvlog_settings_source_panel"));
    }
    static wxString Shown(const wxWindow& dialog)
    {
        // Joins date, description, version and original file name with bars, for example
        // 77|new|v2|o.LOG, so one comparison covers the four fields and shows which one differs.
        return Field(dialog, "tvlog_settings_created_date").GetValue() + "|" +
               Field(dialog, "tvlog_settings_description").GetValue() + "|" +
               Field(dialog, "tvlog_settings_version_info").GetValue() + "|" +
               Field(dialog, "tvlog_settings_original_filename").GetValue();
    }
    void Type(TvlogSettings& dialog, const wxString& date, const wxString& description, const wxString& version,
              const wxString& original)
    {
        // The fields are typed in the order in which Shown joins them. Typing alone changes no
        // stored value; that takes Apply.
        TypeText(&dialog, "tvlog_settings_created_date", date);
        TypeText(&dialog, "tvlog_settings_description", description);
        TypeText(&dialog, "tvlog_settings_version_info", version);
        TypeText(&dialog, "tvlog_settings_original_filename", original);
    }
    std::vector<wxString> ReplayCalls() const
    {
        // Keeps the library's order, so a test can check the sequence as well as the presence of
        // calls. Tests clear library->calls just before the action they examine, or earlier calls
        // would be counted too.
        std::vector<wxString> found;
        for (const wxString& call : library->calls) {
            if (call.StartsWith("Replay")) {
                found.push_back(call);
            }
        }
        return found;
    }
    // The replay window running the file: the one place that knows how it is started.
    void StartReplayWindowOn(const wxString& path) { StartReplay(*frame->GetReplayDialog(true), path); }
};

TEST_F(TvlogSettingsDialog, AFreshDialogShowsTheRecordWithTheSwitchOff)
{
    Stored() = tavorin::LogWriterSourceInfo();
    TvlogSettings& dialog = OpenTvlog();
    // A default record has date 0, the library's own version text, and an empty description and
    // file name.
    EXPECT_EQ(Shown(dialog), "0||" + wxString(tavorin::LogWriterSourceInfo::LibraryVersionText()) + "|");
    EXPECT_FALSE(Box(dialog, "tvlog_settings_enable").GetValue());
    EXPECT_FALSE(dialog.ReplaceSourceInfo());
    EXPECT_FALSE(Panel(dialog).IsEnabled());
    // The switch, the panel's enabled state and ReplaceSourceInfo must move together, in both
    // directions.
    ClickBox(Box(dialog, "tvlog_settings_enable"));
    EXPECT_TRUE(Panel(dialog).IsEnabled());
    EXPECT_TRUE(dialog.ReplaceSourceInfo());
    ClickBox(Box(dialog, "tvlog_settings_enable"));
    EXPECT_FALSE(Panel(dialog).IsEnabled());
}

TEST_F(TvlogSettingsDialog, TheDateIsCheckedAsTyped)
{
    // The check made while typing is looser than the one made by Apply: 9223372036854775808, one
    // more than a signed 64-bit number can hold, still looks plain here, while
    // 18446744073709551616, which is 2 to the power of 64, turns red. Negative numbers and 0 are
    // valid, an empty field is not.
    const std::pair<const char*, bool> cases[] = {{"42", true},
                                                  {"0", true},
                                                  {"-5", true},
                                                  {"9223372036854775808", true},
                                                  {"12a", false},
                                                  {"", false},
                                                  {"18446744073709551616", false}};
    TvlogSettings& dialog = OpenTvlog();
    wxTextCtrl& date = Field(dialog, "tvlog_settings_created_date");
    for (const auto& [text, plain] : cases) {
        SCOPED_TRACE(text);
        TypeText(&dialog, "tvlog_settings_created_date", text);
        // Both colours are checked, as a field in some third colour would be neither red nor
        // plain.
        EXPECT_EQ(IsRed(date), !plain);
        EXPECT_EQ(IsPlain(date), plain);
    }
}

TEST_F(TvlogSettingsDialog, ApplyStoresTheTextsAndAValidDate)
{
    Stored() = SourceInfoRecord(77, L"d", L"v", L"F.LOG");
    TvlogSettings& dialog = OpenTvlog();
    TavorinStudio::ShowOnTop(&dialog);
    // A wrong date holds back only itself: the three texts are stored, the date stays 77, and the
    // dialog stays open with the field in red so that the user can correct it.
    Type(dialog, "", "new", "v2", "o.LOG");
    PressButton(&dialog, "tvlog_settings_apply");
    EXPECT_EQ(Stored().createDate, 77);
    EXPECT_EQ(Stored().description, L"new");
    EXPECT_EQ(Stored().versionInfo, L"v2");
    EXPECT_EQ(Stored().originalFilename, L"o.LOG");
    EXPECT_TRUE(IsRed(Field(dialog, "tvlog_settings_created_date")));
    EXPECT_TRUE(dialog.IsShown());
    PressButton(&dialog, "tvlog_settings_close");
    // Closing fills the fields from the stored record again, so the empty date gives way to 77
    // while the texts already applied remain.
    EXPECT_EQ(Shown(dialog), "77|new|v2|o.LOG");

    const std::pair<const char*, std::int64_t> dates[] = {{"0", 0}, {"-5", -5}};
    for (const auto& [text, stored] : dates) {
        SCOPED_TRACE(text);
        // Close and each successful Apply hide the dialog, so it has to be shown again before
        // IsShown can tell success from refusal.
        TavorinStudio::ShowOnTop(&dialog);
        TypeText(&dialog, "tvlog_settings_created_date", text);
        PressButton(&dialog, "tvlog_settings_apply");
        EXPECT_EQ(Stored().createDate, stored);
        EXPECT_FALSE(dialog.IsShown());
        // Shown again to prove that the field comes back with the stored date, including 0, which
        // must not appear as an empty field.
        TavorinStudio::ShowOnTop(&dialog);
        EXPECT_EQ(Field(dialog, "tvlog_settings_created_date").GetValue(), text);
    }

    // Shown uncoloured while typed, refused by Apply: nothing wrong is stored.
    TypeText(&dialog, "tvlog_settings_created_date", "9223372036854775808");
    PressButton(&dialog, "tvlog_settings_apply");
    // The last date the loop stored was -5; the refused number leaves it alone.
    EXPECT_EQ(Stored().createDate, -5);
    EXPECT_TRUE(IsRed(Field(dialog, "tvlog_settings_created_date")));
    EXPECT_TRUE(dialog.IsShown());
}

TEST_F(TvlogSettingsDialog, CloseDropsTheEditsAndKeepsTheSwitch)
{
    Stored() = SourceInfoRecord(1, L"d", L"v", L"F.LOG");
    TvlogSettings& dialog = OpenTvlog();
    // The Close button and the window's close box must behave alike.
    for (const bool viaCloseBox : {false, true}) {
        SCOPED_TRACE(viaCloseBox ? "close box" : "Close");
        TavorinStudio::ShowOnTop(&dialog);
        SetBox(dialog, "tvlog_settings_enable", true);
        // The date x is invalid and turns the field red, so the later check for a plain field
        // shows that closing resets the colour along with the texts.
        Type(dialog, "x", "e", "e", "e");
        if (viaCloseBox) {
            dialog.Close();
        } else {
            PressButton(&dialog, "tvlog_settings_close");
        }
        EXPECT_FALSE(dialog.IsShown());
        EXPECT_EQ(Shown(dialog), "1|d|v|F.LOG");
        EXPECT_TRUE(IsPlain(Field(dialog, "tvlog_settings_created_date")));
        EXPECT_TRUE(dialog.ReplaceSourceInfo());
        // The same object is still held by the frame after closing, so the dialog is hidden rather
        // than destroyed. That's how the switch can outlive the closing, while the edits are
        // dropped.
        EXPECT_EQ(frame->GetTvlogSettingsDialog(false).get(), &dialog);
    }
}

TEST_F(TvlogSettingsDialog, EveryExportSettingChangeSwitchesTheReplacementOff)
{
    ConvertDialog& exportWindow = Open(USER_MODE_EXPERT);
    TvlogSettings& dialog = *frame->GetTvlogSettingsDialog(true);
    // Each entry drives one control of the export window as a user would, with its event; the
    // label names the entry that failed.
    const std::pair<const char*, std::function<void()>> changes[] = {
        {"file type", [this] { Choose("import_conv_filetype", "CSV"); }},
        {"compression", [this] { Choose("import_conv_compression", Get<wxChoice>("import_conv_compression").GetString(1)); }},
        {"name clash", [this] { Choose("import_conv_exist_behaviour", "Overwrite"); }},
        {"header", [this] { ClickBox(Get<wxCheckBox>("import_conv_validate_header")); }},
        {"node", [&exportWindow] { TypeText(&exportWindow, "import_conv_flash_nodeid", "12"); }},
    };
    for (const auto& [label, change] : changes) {
        SCOPED_TRACE(label);
        // The previous change turned the switch off, so it is turned on anew for each entry;
        // otherwise only the first would prove anything.
        SetBox(dialog, "tvlog_settings_enable", true);
        ASSERT_TRUE(dialog.ReplaceSourceInfo());
        // The reset must reach the dialog even while it is hidden.
        dialog.Hide();
        change();
        Pump();
        EXPECT_FALSE(dialog.ReplaceSourceInfo());
        EXPECT_FALSE(Panel(dialog).IsEnabled());
    }
}

TEST_F(TvlogSettingsDialog, QueuedOwnLogJobsKeepTheRecordTheyCopied)
{
    Stored() = SourceInfoRecord(1234, L"new", L"v2", L"o.LOG");
    Open();
    // This local name hides the fixture's own dialog, the export window, which is therefore
    // reached through this->dialog below.
    TvlogSettings& dialog = *frame->GetTvlogSettingsDialog(true);
    const wxString a = Touch("a.tvlog");
    const wxString b = Touch("b.tvlog");
    // SetStringSelection raises no event, so the format is set in the settings as well as in the
    // control.
    settings.convertFormat = "TVLOG";
    Get<wxChoice>("import_conv_filetype").SetStringSelection("TVLOG");
    SetSources({a});
    SetBox(dialog, "tvlog_settings_enable", true);
    this->dialog->CreateConvertItem(wxString(), false);
    SetSources({a, b});
    // The switch must be on at the moment the job is created, so it is set again after the sources
    // change. Two sources make this a merge job.
    SetBox(dialog, "tvlog_settings_enable", true);
    this->dialog->CreateConvertItem(wxString(), false);

    // Later edits and the switch turned off reach no queued job.
    TypeText(&dialog, "tvlog_settings_description", "later");
    PressButton(&dialog, "tvlog_settings_apply");
    SetBox(dialog, "tvlog_settings_enable", false);
    SetSources({Touch("c.tvlog")});
    this->dialog->CreateConvertItem(wxString(), false);

    const std::vector<ConvertItem> jobs = Jobs();
    ASSERT_EQ(jobs.size(), 3u);
    // Built afresh because the stored record already says later; the first two jobs must still
    // carry new.
    const std::wstring replaced = SourceInfoRecord(1234, L"new", L"v2", L"o.LOG").ToString();
    EXPECT_EQ(jobs[0].convertSettings.writerSettings.sourceInfo.ToString(), replaced);
    EXPECT_TRUE(jobs[0].convertSettings.overwriteDescription);
    // A merge job writes with two sets of settings, and both must carry the replacement.
    EXPECT_TRUE(jobs[1].mergeSettings.enable);
    EXPECT_EQ(jobs[1].mergeSettings.writerSettings.sourceInfo.ToString(), replaced);
    EXPECT_EQ(jobs[1].convertSettings.writerSettings.sourceInfo.ToString(), replaced);
    // A job without replacement doesn't carry a plain default record: the library version text
    // that a default record starts with is emptied.
    tavorin::LogWriterSourceInfo plain;
    plain.versionInfo.clear();
    EXPECT_EQ(jobs[2].convertSettings.writerSettings.sourceInfo.ToString(), plain.ToString());
    EXPECT_FALSE(jobs[2].convertSettings.overwriteDescription);
}

TEST_F(TvlogSettingsDialog, LoadWithoutSourcesChangesNothing)
{
    Stored() = SourceInfoRecord(1, L"d", L"v", L"F.LOG");
    Open();
    TvlogSettings& dialog = *frame->GetTvlogSettingsDialog(true);
    Type(dialog, "9", "edit", "edit", "edit");
    library->calls.clear();
    // With no source there is nothing to open, so the library isn't called, and the unsaved edits
    // stay in the fields. A load that fails on a source treats the edits differently and drops
    // them.
    PressButton(&dialog, "tvlog_settings_load_info");
    EXPECT_TRUE(ReplayCalls().empty());
    EXPECT_EQ(Shown(dialog), "9|edit|edit|edit");
    EXPECT_EQ(Stored().ToString(), SourceInfoRecord(1, L"d", L"v", L"F.LOG").ToString());
}

TEST_F(TvlogSettingsDialog, LoadTakesTheFirstSourcesRecordAtOnce)
{
    Stored() = SourceInfoRecord(1, L"old", L"old", L"old");
    Open();
    TvlogSettings& dialog = *frame->GetTvlogSettingsDialog(true);
    const wxString a = Touch("a.tvlog");
    SetSources({a, Touch("b.tvlog")});
    // Only the first source gets a scripted record, and the expected calls name only that file;
    // the second source must not be touched.
    library->replaySourceInfos[a.ToStdWstring()] = SourceInfoRecord(1700000000, L"d", L"v", L"F.LOG");
    Type(dialog, "5", "edit", "edit", "edit");
    library->calls.clear();
    PressButton(&dialog, "tvlog_settings_load_info");
    const std::string q = "\"" + a.ToStdString() + "\"";
    // The file is opened as a replay to read its record: first the check that nobody is replaying
    // it, then the update, one sample and the record itself. The removal comes last so that no
    // replay is left behind in the library.
    const std::vector<wxString> expected = {"ReplayIsActive(" + q + ")", "ReplayUpdate(" + q + ", 0, false, 0)",
                                            "ReplayGetSamples(" + q + ", 1)", "ReplayGetSourceInfo(" + q + ")",
                                            "ReplayRemove(" + q + ")"};
    EXPECT_EQ(ReplayCalls(), expected);
    EXPECT_EQ(Stored().ToString(), SourceInfoRecord(1700000000, L"d", L"v", L"F.LOG").ToString());
    EXPECT_EQ(Shown(dialog), "1700000000|d|v|F.LOG");
    // Closing drops unsaved edits, so a record that is still shown afterwards was stored by Load
    // itself, without Apply.
    PressButton(&dialog, "tvlog_settings_close");
    EXPECT_EQ(Shown(dialog), "1700000000|d|v|F.LOG");
}

TEST_F(TvlogSettingsDialog, AFailedLoadSaysSoAndShowsTheStoredRecord)
{
    Stored() = SourceInfoRecord(1, L"d", L"v", L"F.LOG");
    Open();
    TvlogSettings& dialog = *frame->GetTvlogSettingsDialog(true);
    const wxString missing = PathOf("missing.tvlog");
    SetSources({missing});
    // Makes the library refuse the replay, so Load fails after the active check.
    library->replayUpdateResult = false;
    Type(dialog, "5", "edit", "edit", "edit");
    library->calls.clear();
    PressButton(&dialog, "tvlog_settings_load_info");
    EXPECT_EQ(Stored().ToString(), SourceInfoRecord(1, L"d", L"v", L"F.LOG").ToString());
    // The edits are replaced by the stored record even though nothing was loaded.
    EXPECT_EQ(Shown(dialog), "1|d|v|F.LOG");
    EXPECT_TRUE(Logged(LOGLEVEL_WARNING, "Unable to load source info from '" + missing + "'."));
    // The clean-up must run on the failure path too, or the library would keep the failed replay.
    EXPECT_EQ(ReplayCalls().back(), "ReplayRemove(\"" + missing + "\")");
}

TEST_F(TvlogSettingsDialog, LoadLeavesAReplayOfTheSameFileAlone)
{
    Stored() = SourceInfoRecord(1, L"d", L"v", L"F.LOG");
    Open();
    TvlogSettings& dialog = *frame->GetTvlogSettingsDialog(true);
    const wxString a = Touch("a.tvlog");
    SetSources({a});
    const wxString refusal = "Unable to load source info: '" + a + "' is being replayed.";

    // First case: the library alone reports the file as active. Load must stop after asking,
    // because its closing ReplayRemove would end the replay that is running.
    library->activeReplays.insert(a.ToStdWstring());
    library->calls.clear();
    PressButton(&dialog, "tvlog_settings_load_info");
    EXPECT_EQ(ReplayCalls(), std::vector<wxString>{"ReplayIsActive(\"" + a + "\")"});
    EXPECT_EQ(library->activeReplays.count(a.ToStdWstring()), 1u);
    EXPECT_EQ(CountLogged(refusal), 1u);
    EXPECT_TRUE(Logged(LOGLEVEL_WARNING, refusal));

    // A replay the window holds, whether or not the library still reads it.
    library->activeReplays.clear();
    StartReplayWindowOn(a);
    library->calls.clear();
    PressButton(&dialog, "tvlog_settings_load_info");
    EXPECT_EQ(ReplayCalls(), std::vector<wxString>{"ReplayIsActive(\"" + a + "\")"});
    // The count rises from 1 to 2, so each refused press gives its own warning.
    EXPECT_EQ(CountLogged(refusal), 2u);
    EXPECT_TRUE(frame->GetReplayDialog(false)->IsStarted());
    EXPECT_EQ(Stored().ToString(), SourceInfoRecord(1, L"d", L"v", L"F.LOG").ToString());
}

TEST_F(TvlogSettingsDialog, OutsideTextsSurviveTheSettingsFile)
{
    // Copied into a string at once, since the next setlocale call may overwrite the text that the
    // returned pointer refers to.
    const std::string previous = std::setlocale(LC_CTYPE, nullptr);
    std::setlocale(LC_CTYPE, "C.UTF-8");
    // Quotes, a backslash, a line break, a non-ASCII letter and text that looks like an option. If
    // the stored form didn't keep such text apart from real options, --createDate=5 could come
    // back as the date instead of 1700000000.
    const std::wstring description = L"q\"uote 'single' back\\slash\nline --createDate=5 \u00e9";
    Open();
    TvlogSettings& dialog = *frame->GetTvlogSettingsDialog(true);
    const wxString a = Touch("a.tvlog");
    SetSources({a});
    library->replaySourceInfos[a.ToStdWstring()] =
        SourceInfoRecord(1700000000, description.c_str(), L"v 1.0 'x'", L"F.LOG --description=x");
    PressButton(&dialog, "tvlog_settings_load_info");
    ASSERT_EQ(Stored().description, description);

    // A file in the test's own folder, used as the only source, so the user's real configuration
    // is neither read nor written.
    wxFileConfig file(wxT("TavorinStudioTest"), wxString(), PathOf("roundtrip.ini"), wxString(),
                      wxCONFIG_USE_LOCAL_FILE);
    settings.StoreToConfig(&file, wxT("Default"));
    TavorinStudioConfig loaded;
    // Filled with other values first; a load that skipped the record would otherwise be hard to
    // tell from one that worked.
    loaded.tvlogSettings = SourceInfoRecord(3, L"other", L"other", L"other");
    loaded.LoadFromConfig(&file, wxT("Default"), false);
    EXPECT_EQ(loaded.tvlogSettings.ToString(), Stored().ToString());
    EXPECT_EQ(loaded.tvlogSettings.description, description);
    EXPECT_EQ(loaded.tvlogSettings.originalFilename, L"F.LOG --description=x");
    // The locale belongs to the whole process, so it is put back for the tests that follow.
    std::setlocale(LC_CTYPE, previous.c_str());
}

TEST_F(TvlogSettingsDialog, WithoutTheSwitchInTheLayoutExportsCarryNoReplacement)
{
    Stored() = SourceInfoRecord(1234, L"new", L"v2", L"o.LOG");
    MakeFrame();
    // Only the source-information dialog is built from the layout without the switch; the export
    // window opens afterwards from the full one. When a job asks about replacement, the missing
    // switch counts as off, so the stored record stays out of the export.
    WithLayoutWithout("tvlog_settings_enable", D(), [this] { OpenTvlog(); });
    Open();
    Queue({Touch("a.tvlog")}, "TVLOG");
    EXPECT_TRUE(Logged(LOGLEVEL_DEBUG, "TvlogSettings: ReplaceSourceInfo resource unavailable"));
    ASSERT_EQ(Jobs().size(), 1u);
    EXPECT_FALSE(Jobs()[0].convertSettings.overwriteDescription);
    EXPECT_TRUE(Jobs()[0].convertSettings.writerSettings.sourceInfo.versionInfo.empty());
}

}  // namespace
}  // namespace studio::test
