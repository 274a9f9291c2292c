// Export and import of one project through the manager's tools, on a real
// settings file, with the file choosers answered by the modal hook.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include <wx/log.h>
#include <wx/mstream.h>
#include <wx/stdpaths.h>

#include "support/LogCapture.h"
#include "wx/app/MessageBox.h"
#include "wx/projects/ProjectFixture.h"
#include "wx/projects/ProjectTransfer.h"
#include "wx/settings/ChangedSettings.h"

namespace studio::test {
namespace {

// Chooses the file, which is then gone before it is read.
class ChosenThenRemoved : public FileChooserAnswer {
public:
    ChosenThenRemoved(const wxString& path, FileChooserOffer* offer) : FileChooserAnswer(path, offer), m_path(path) {}

protected:
    int OnInvoked(wxFileDialog* dialog) const override
    {
        // The chooser has to be answered while the file still exists. Removing it before the
        // answer is returned leaves the program with a chosen path that no longer opens.
        const int answer = FileChooserAnswer::OnInvoked(dialog);
        std::filesystem::remove(m_path.ToStdString());
        return answer;
    }

private:
    wxString m_path;
};

// Export and Import each prepare one chooser answer, run the tool and let the deferred work
// finish, so a test can look at files, log lines and questions right after the call.
class ProjectTransfer : public ProjectFile {
protected:
    wxString PathOf(const std::string& name) const { return wxString((folder.Path() / name).string()); }
    // An INI file written by hand.
    wxString WriteIni(const std::string& name, const std::string& text) const
    {
        // Binary mode keeps line ends and bytes as given. The temporary stream is closed at the
        // end of the statement, before the path is handed out.
        std::ofstream(PathOf(name).ToStdString(), std::ios::binary) << text;
        return PathOf(name);
    }
    // A file as an export writes it: the settings stored as `project`.
    wxString WriteProject(const std::string& name, const wxString& project, unsigned history) const
    {
        TavorinStudioConfig exported;
        exported.SetUserMode(USER_MODE_EXPERT);
        exported.plotHistorySeconds = history;
        // The file object writes itself out when it goes out of scope, so the file is complete
        // once the function has returned.
        wxFileConfig file("TavorinStudio", wxString(), PathOf(name), wxString(), wxCONFIG_USE_LOCAL_FILE);
        exported.StoreToConfig(&file, project);
        return PathOf(name);
    }
    void Export(const wxString& path, FileChooserOffer* offer)
    {
        ModalAnswers answers;
        answers.Expect(FileChooserAnswer(path, offer));
        UseTool("Export");
        // Log lines and other deferred work have to arrive before the test looks at them.
        Settle();
    }
    void Import(const wxString& path)
    {
        FileChooserOffer offer;
        ModalAnswers answers;
        answers.Expect(FileChooserAnswer(path, &offer));
        UseTool("Import");
        Settle();
    }
    bool NoProjectLine() const
    {
        for (const auto& line : frame->GetLogLines()) {
            // The successes and failures checked in these tests all start with this word, so one
            // look covers "Project exported", "Project imported" and their failures.
            if (line.second.StartsWith("Project ")) {
                return false;
            }
        }
        return true;
    }
};

TEST_F(ProjectTransfer, ExportWritesTheSelectedProjectAsLastSavedAndKeepsTheCurrentOne)
{
    Manager();
    frame->GetConfig().plotHistorySeconds = 300;  // unsaved, saved by the export's first step
    Select("Lab A");
    FileChooserOffer offer;
    const wxString path = PathOf("exported.ini");
    Export(path, &offer);
    EXPECT_EQ(offer.title, "Save config file...");
    EXPECT_EQ(offer.fileName, "Lab A.ini");
    EXPECT_EQ(offer.wildcard, "Config file (*.ini)|*.ini");
    // Both bits are required: the chooser saves, and it asks before an existing file is replaced.
    EXPECT_EQ(offer.style & (wxFD_SAVE | wxFD_OVERWRITE_PROMPT), wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
    EXPECT_EQ(offer.directory, TavorinStudio::GetResourceDir());

    const auto exported = ReadIni(path);
    // The exported file names its one project as the current one, which is how an import knows
    // which group to take.
    EXPECT_EQ(exported->Read("/ProfilePath", wxString()), "Lab A");
    EXPECT_EQ(exported->Read("/rev", 0L), static_cast<long>(frame->GetConfig().revision));
    EXPECT_TRUE(exported->HasEntry("/portable"));
    EXPECT_EQ(TavorinStudioConfig::LoadProjectPaths(exported.get()), wxArrayString(1, wxString("Lab A")));
    // Compares the whole group, so no setting of "Lab A" may be missing or differ from the stored
    // one.
    EXPECT_EQ(NormalFormIn(path, "Lab A"), NormalForm("Lab A"));

    // Writing another project's file must neither make that project current nor load its settings
    // into the main window.
    EXPECT_EQ(RootText("ProfilePath"), "Default");
    EXPECT_EQ(OnDisk()->Read("/Default/plotHistorySeconds", 0L), 300);
    EXPECT_EQ(frame->GetConfig().plotHistorySeconds, 300U);
    EXPECT_TRUE(Logged(LOGLEVEL_INFO, "Project exported: Lab A"));
}

TEST_F(ProjectTransfer, ExportCancelledOrWithoutARowWritesNothing)
{
    Manager();
    FileChooserOffer offer;
    // The empty path stands for a cancelled chooser.
    Export(wxString(), &offer);
    List().SetSelection(wxNOT_FOUND);
    UseTool("Export");  // no chooser: the hook would report one
    Settle();
    EXPECT_TRUE(NoProjectLine());
    EXPECT_EQ(std::filesystem::directory_iterator(folder.Path()) != std::filesystem::directory_iterator(), true);
}

TEST_F(ProjectTransfer, AFailedExportIsReportedAndTheCurrentProjectStays)
{
    Manager();
    Select("Lab A");
    // Opens, but takes no byte.
    const wxString path = "/dev/full";
    {
        // Silences the toolkit's own complaints about the failed write. The program's report is
        // checked below and has to come by another way.
        wxLogNull quiet;
        FileChooserOffer offer;
        Export(path, &offer);
    }
    EXPECT_TRUE(Logged(LOGLEVEL_ERROR, "Project export failed: " + path));
    EXPECT_FALSE(Logged(LOGLEVEL_INFO, "Project exported: Lab A"));
    EXPECT_EQ(RootText("ProfilePath"), "Default");
    // A new settings object supplies the expected default, which shows that "Lab A" was not left
    // behind in the main window.
    EXPECT_EQ(frame->GetConfig().plotHistorySeconds, TavorinStudioConfig().plotHistorySeconds);
}

TEST(ProjectFileWriting, AFileThatCannotBeCreatedOrWrittenIsAFailure)
{
    wxLogNull quiet;
    TavorinStudioConfig settings;
    tavorin::test::TempDir folder;
    // The parent folder does not exist, so creating the file already fails. In the next case
    // opening works and only the write fails, which must be noticed just the same.
    EXPECT_FALSE(WriteProjectFile(settings, "Lab A", wxString((folder.Path() / "missing" / "out.ini").string())));
    EXPECT_FALSE(WriteProjectFile(settings, "Lab A", "/dev/full"));
    const wxString written = wxString((folder.Path() / "out.ini").string());
    const wxString name = wxString::FromUTF8("B\xC3\xBCro");
    EXPECT_TRUE(WriteProjectFile(settings, name, written));
    wxFileInputStream input(written);
    // Read back as UTF-8, so the name returns unchanged only if the file was written in that
    // encoding.
    wxFileConfig file(input, wxConvUTF8);
    EXPECT_EQ(TavorinStudioConfig::LoadProjectPath(&file), name);
}

// A group header that comes twice: both parts read as the one group, and
// the toolkit's assertion about it goes to the diagnostic log, not into a
// message box (here it would fail the test).
TEST(ProjectFileReading, AGroupHeaderThatComesTwiceReadsAsOneGroup)
{
    const std::string text = "ProfilePath=Lab C\n[Lab C]\nplotHistorySeconds=5\n[Other]\n[Lab C]\npaintInterval=40\n";
    wxMemoryInputStream input(text.data(), text.size());
    // Has to exist before the import is constructed, so that nothing logged while parsing is
    // missed.
    tavorin::test::LogCapture log(1);
    ProjectImport import(input);
    ASSERT_EQ(import.Check(), ProjectImport::Verdict::Importable);

    // A file object made from an empty stream has no file behind it, so the store lives in memory
    // only.
    wxStringInputStream empty(wxString{});
    wxFileConfig store(empty);
    TavorinStudioConfig settings;
    settings.StoreToConfig(&store, "Default");
    import.StoreAs(settings, store, "Lab C", "Default");
    // The 5 stands in the first part of the group and the 40 in the second, so both values
    // together show that the parts were merged.
    EXPECT_EQ(store.Read("/Lab C/plotHistorySeconds", 0L), 5);
    EXPECT_EQ(store.Read("/Lab C/paintInterval", 0L), 40);
    const std::vector<std::string> texts = log.Texts();
    EXPECT_TRUE(std::any_of(texts.begin(), texts.end(), [](const std::string& line) {
        // Only the beginning is compared, since the rest is the toolkit's own wording.
        return line.rfind("project file: the toolkit's parser asserted: ", 0) == 0;
    })) << testing::PrintToString(texts);
}

TEST_F(ProjectTransfer, ImportOfANewNameAddsTheProjectWithoutOpeningIt)
{
    Manager();
    const wxString path = WriteProject("lab-c.ini", "Lab C", 777);
    // Kept to show at the end that the import only reads the chosen file and leaves each byte of
    // it alone.
    const std::string bytes = FileBytes(path);
    CallJournal::Get().Clear();
    Import(path);
    // A name not yet taken must be imported without any question.
    EXPECT_TRUE(questions.empty());
    EXPECT_EQ(NormalForm("Lab C"), NormalFormIn(path, "Lab C"));
    EXPECT_EQ(RootText("ProfilePath"), "Default");
    EXPECT_NE(frame->GetConfig().plotHistorySeconds, 777U);
    const auto entries = JournalEntries();
    // Opening a project clears the plot data. Without that call in the journal, nothing was
    // applied to the main window.
    EXPECT_EQ(std::find(entries.begin(), entries.end(), "TavorinStudio::ClearData(true)"), entries.end());
    const auto rows = ListRows();
    EXPECT_NE(std::find(rows.begin(), rows.end(), "Lab C"), rows.end());
    EXPECT_TRUE(Logged(LOGLEVEL_INFO, "Project imported: Lab C"));
    EXPECT_EQ(FileBytes(path), bytes);
}

TEST_F(ProjectTransfer, AnExistingNameIsReplacedOnlyAfterYesEvenInAnotherLetterCase)
{
    Manager();
    // In the second round the file says "lab a", which falls into the existing group. Question,
    // list and log must still use the spelling "Lab A".
    for (const wxString& named : {wxString("Lab A"), wxString("lab a")}) {
        const wxString path = WriteProject("named.ini", named, 555);
        const std::string before = FileBytes(FilePath());
        questions.clear();
        answer = wxNO;
        Import(path);
        ASSERT_EQ(questions.size(), 1U);
        EXPECT_EQ(questions[0].text, "A project with name 'Lab A' already exists. Overwrite the current project?");
        EXPECT_EQ(questions[0].caption, "Please confirm");
        EXPECT_EQ(questions[0].style & (wxYES_NO | wxICON_QUESTION), wxYES_NO | wxICON_QUESTION);
        // After No the settings file must be unchanged byte by byte, which also rules out a
        // harmless looking rewrite.
        EXPECT_EQ(FileBytes(FilePath()), before);
        EXPECT_TRUE(NoProjectLine());

        answer = wxYES;
        // The same file once more: only the answer differs from the import before.
        Import(path);
        // The stored group is read under its old spelling and the imported one under the spelling
        // of its file, but the settings must be equal.
        EXPECT_EQ(NormalForm("Lab A"), NormalFormIn(path, named));
        const auto rows = ListRows();
        // Counting catches both a second row of the same name and a new row in the other spelling.
        EXPECT_EQ(std::count(rows.begin(), rows.end(), "Lab A"), 1);
        EXPECT_EQ(std::count(rows.begin(), rows.end(), "lab a"), 0);
        EXPECT_TRUE(WaitForLog(LOGLEVEL_INFO, "Project imported: Lab A"));
        // Empties the log lines, because the next round expects no line starting with "Project "
        // after its No.
        frame->HandleLogMessage(LOGLEVEL_INFO, wxString(), wxString(), true);
    }
}

TEST_F(ProjectTransfer, ImportingTheCurrentProjectChangesTheSettingsButAppliesNothing)
{
    Manager();
    const wxString path = WriteProject("default.ini", "Default", 444);
    CallJournal::Get().Clear();
    Import(path);
    ASSERT_EQ(questions.size(), 1U);
    // The settings in memory have to follow the file, or the next save of the current project
    // would write the old values over the import.
    EXPECT_EQ(frame->GetConfig().plotHistorySeconds, 444U);
    const auto entries = JournalEntries();
    EXPECT_EQ(std::find(entries.begin(), entries.end(), "TavorinStudio::ClearData(true)"), entries.end());
}

TEST_F(ProjectTransfer, FilesThatCouldReachAnotherGroupOrHoldNothingAreRefused)
{
    Manager();
    const char* const unsafe = "a project name may not contain '/' or control characters and may not be '.' or '..'.";
    const char* const empty = "the file holds no project settings.";
    // Each row gives the file, the name in the message and the reason. Without a "ProfilePath" the
    // name falls back to "Default", so a lone [Lab A] holds nothing. In "Lab\\nA" the file has a
    // backslash and an n, which are read as a line feed. Revision 8319 is one below the first
    // accepted one, and its group counts as empty.
    const struct {
        const char* text;
        const char* name;
        const char* reason;
    } files[] = {
        {"ProfilePath=Default/../Lab A\n[Default]\nplotHistorySeconds=5\n", "Default/../Lab A", unsafe},
        {"ProfilePath=a/b\n[a]\n[a/b]\nplotHistorySeconds=5\n", "a/b", unsafe},
        {"ProfilePath=..\nplotHistorySeconds=5\n", "..", unsafe},
        {"ProfilePath=.\nplotHistorySeconds=5\n", ".", unsafe},
        {"ProfilePath=x/..\n[x]\nplotHistorySeconds=5\n", "x/..", unsafe},
        {"ProfilePath=Lab\\nA\n[Lab A]\nplotHistorySeconds=5\n", "Lab\nA", unsafe},
        {"ProfilePath=Lab A\n[Other]\nplotHistorySeconds=5\n", "Lab A", empty},
        {"[Lab A]\nplotHistorySeconds=5\n", "Default", empty},
        {"ProfilePath=Lab A\nrev=8319\n[Lab A]\nplotHistorySeconds=5\n", "Lab A", empty},
        {"ProfilePath=Lab A\n[Lab A]\n", "Lab A", empty},
    };
    for (const auto& file : files) {
        const wxString path = WriteIni("refused.ini", file.text);
        // Taken anew for each file, so that a change is pinned to the file that caused it.
        const std::string before = FileBytes(FilePath());
        questions.clear();
        Import(path);
        // Exactly one message: a refused file must not raise the question about overwriting, even
        // where it names the existing "Lab A".
        ASSERT_EQ(questions.size(), 1U) << file.text;
        EXPECT_EQ(questions[0].text, "Unable to import project '" + wxString(file.name) + "': " + file.reason);
        EXPECT_EQ(FileBytes(FilePath()), before) << file.text;
        EXPECT_TRUE(NoProjectLine()) << file.text;
    }
}

// A file that is no INI file at all (a motion file was picked): the
// toolkit's complaint about each of its lines goes to the diagnostic log;
// the user sees the program's one message, which names the first bad line.
TEST_F(ProjectTransfer, AFileThatIsNoIniFileGivesOneMessageNamingItsFirstBadLine)
{
    Manager();
    // As in the program, where the toolkit's messages become message boxes.
    wxLog* const previous = wxLog::SetActiveTarget(new MessageBoxLog);
    const struct {
        const char* text;
        const char* fault;
    } files[] = {
        {"HIERARCHY\nROOT Hips\n{\n  OFFSET 0 0 0\n}\nMOTION\nFrames: 0\n", "line 1: '=' expected."},
        {"[Lab A]\nplotHistorySeconds=5\n[Other] x\nnothing\n", "line 3: 'x' ignored after group header."},
    };
    for (const auto& file : files) {
        const wxString path = WriteIni("motion.bvh", file.text);
        const std::string before = FileBytes(FilePath());
        questions.clear();
        // A new capture for each file, so the lines of the first cannot satisfy the check for the
        // second.
        tavorin::test::LogCapture log(1);
        Import(path);
        ASSERT_EQ(questions.size(), 1U) << file.text;
        EXPECT_EQ(questions[0].text, "Unable to import project 'Default': the file holds no project settings. "
                                     "First fault: " + wxString(file.fault));
        EXPECT_EQ(FileBytes(FilePath()), before);
        const std::vector<std::string> texts = log.Texts();
        const std::string logged = "project file: file '', " + std::string(file.fault);
        EXPECT_NE(std::find(texts.begin(), texts.end(), logged), texts.end())
            << logged << " among " << testing::PrintToString(texts);
    }
    // Setting the old target returns the one in use, which nobody else deletes.
    delete wxLog::SetActiveTarget(previous);
}

TEST_F(ProjectTransfer, FilesFromRevision8320OnOrWithoutARevisionImport)
{
    Manager();
    // The lowest accepted revision and a file without one. Neither name exists in the store, so no
    // question may come up.
    for (const char* text : {"ProfilePath=Lab C\nrev=8320\n[Lab C]\nplotHistorySeconds=5\n",
                             "ProfilePath=Lab D\n[Lab D]\nplotHistorySeconds=5\n"}) {
        Import(WriteIni("accepted.ini", text));
    }
    EXPECT_TRUE(questions.empty());
    EXPECT_TRUE(WaitForLog(LOGLEVEL_INFO, "Project imported: Lab C"));
    EXPECT_TRUE(WaitForLog(LOGLEVEL_INFO, "Project imported: Lab D"));
    EXPECT_EQ(OnDisk()->Read("/Lab D/plotHistorySeconds", 0L), 5);
}

TEST_F(ProjectTransfer, AnExportImportedBackChangesNoProject)
{
    Manager();
    UseTool("Save");  // what the main window holds in memory, saved first
    // Both forms are taken after the save, so that the export's own saving of the current project
    // cannot count as a change.
    const std::string labA = NormalForm("Lab A");
    const std::string defaults = NormalForm("Default");
    Select("Lab A");
    FileChooserOffer offer;
    Export(PathOf("round.ini"), &offer);
    Import(PathOf("round.ini"));
    // The single question is the one about overwriting, since "Lab A" is still there when its
    // export comes back.
    ASSERT_EQ(questions.size(), 1U);
    EXPECT_EQ(NormalForm("Lab A"), labA);
    EXPECT_EQ(NormalForm("Default"), defaults);
}

TEST_F(ProjectTransfer, AnUnreadableFileImportsNothing)
{
    Manager();
    const std::string before = FileBytes(FilePath());
    const wxString path = WriteIni("gone.ini", "ProfilePath=Lab C\n[Lab C]\nplotHistorySeconds=5\n");
    {
        wxLogNull quiet;
        FileChooserOffer offer;
        ModalAnswers answers;
        // The chooser is answered with a valid path, but the file is gone when the program tries
        // to read it.
        answers.Expect(ChosenThenRemoved(path, &offer));
        UseTool("Import");
        Settle();
        EXPECT_EQ(offer.title, "Open config file...");
        EXPECT_EQ(offer.wildcard, "Config file (*.ini)|*.ini");
        EXPECT_EQ(offer.style & (wxFD_OPEN | wxFD_FILE_MUST_EXIST), wxFD_OPEN | wxFD_FILE_MUST_EXIST);
        EXPECT_EQ(offer.directory, TavorinStudio::GetResourceDir());
    }
    // This failure is reported in the log only, unlike a file that can be read but is refused.
    EXPECT_TRUE(questions.empty());
    EXPECT_TRUE(Logged(LOGLEVEL_ERROR, "Project import failed: " + path));
    EXPECT_EQ(FileBytes(FilePath()), before);
}

// Settings files of two installations: a project with every kind of
// setting, an open port among them, leaves one and arrives whole in the other.
TEST_F(ProjectTransfer, AProjectCarriedToAnotherSettingsFileKeepsEverySetting)
{
    Manager();
    const wxString name = wxString::FromUTF8("B\xC3\xBCro \xC3\x84");
    const wxString other = PathOf("other.ini");
    {
        TavorinStudioConfig changed = EverythingChanged();
        // The inner scope ends the file object, and with that writes the file, before it is read
        // again below.
        wxFileConfig file("TavorinStudio", wxString(), other, wxString(), wxCONFIG_USE_LOCAL_FILE);
        changed.StoreToConfig(&file, name);
    }
    TavorinStudioConfig leaving;
    leaving.SetUserMode(USER_MODE_EXPERT);
    // The temporary file object lives until the end of this statement, which is long enough for
    // the load.
    leaving.LoadFromConfig(ReadIni(other).get(), name, false);
    const wxString carried = PathOf("carried.ini");
    ASSERT_TRUE(WriteProjectFile(leaving, name, carried));

    Import(carried);
    EXPECT_TRUE(questions.empty());
    EXPECT_TRUE(WaitForLog(LOGLEVEL_INFO, "Project imported: " + name));
    // Compares the end of the way with its start: from the first settings file through memory and
    // the carried file into the second. A setting lost at any step shows here.
    EXPECT_EQ(NormalForm(name), NormalFormIn(other, name));
    TavorinStudioConfig arrived;
    arrived.SetUserMode(USER_MODE_EXPERT);
    arrived.LoadFromConfig(OnDisk().get(), name, false);
    // An open port is a state as well as a setting, so it is checked by itself after loading.
    EXPECT_EQ(arrived.portStates[wxT("/dev/ttyUSB0")], PORT_OPEN);
}

// A portable installation stays portable whatever the imported file says.
TEST_F(ProjectTransfer, AnImportKeepsTheSettingsFilesPortableFlag)
{
    // Stored before the manager is used, so the settings file already says 1 when the imported
    // file comes with its 0.
    frame->GetConfig().portable = true;
    frame->GetConfig().StoreToConfig(store.get(), "Default");
    Manager();
    Import(WriteIni("per-user.ini", "ProfilePath=Lab C\nportable=0\n[Lab C]\nplotHistorySeconds=5\n"));
    EXPECT_TRUE(WaitForLog(LOGLEVEL_INFO, "Project imported: Lab C"));
    EXPECT_EQ(RootText("portable"), "1");
}

// The export's scratch settings live in memory: a file of the name an
// earlier version used in the configuration folder is neither read nor
// removed, and none is left behind.
TEST_F(ProjectTransfer, ExportLeavesTheConfigurationFolderAlone)
{
    // Has to stand before the next line, so that the configuration folder asked for there lies in
    // the temporary home and not in the real one.
    const HomeFolder home;
    const wxString scratch = wxStandardPaths::Get().GetUserConfigDir() + "/TavorinStudioConfig.ini";
    Manager();
    for (const bool stray : {true, false}) {
        SCOPED_TRACE(stray ? "a stray file" : "no file");
        if (stray) {
            std::ofstream(scratch.ToStdString(), std::ios::binary) << "[Stray]\nplotHistorySeconds=9\n";
        }
        // In the round without a stray file this is what reading a missing file gives, and the
        // comparison after the export then expects the same again.
        const std::string before = FileBytes(scratch);
        Select("Lab A");
        FileChooserOffer offer;
        const wxString path = PathOf(stray ? "with-stray.ini" : "without.ini");
        Export(path, &offer);
        ASSERT_TRUE(WaitForLog(LOGLEVEL_INFO, "Project exported: Lab A"));
        // A group from the stray file in the export would show that it had been read.
        EXPECT_FALSE(ReadIni(path)->HasGroup("/Stray"));
        EXPECT_EQ(std::filesystem::exists(scratch.ToStdString()), stray);
        EXPECT_EQ(FileBytes(scratch), before);
        // Clears the way for the round that expects no file. Removing one that does not exist is
        // no error.
        std::filesystem::remove(scratch.ToStdString());
        // Empties the log lines, so that the second round waits for its own export and is not
        // satisfied by the line of the first.
        frame->HandleLogMessage(LOGLEVEL_INFO, wxString(), wxString(), true);
    }
}

TEST_F(ProjectTransfer, WithoutTheCurrentLabelImportIsReported)
{
    WithLayoutWithout("project_current", wxString(folder.Path().string()), [this] {
        auto* manager = new ProjectManagerDialog(frame);
        wxCommandEvent none;
        // The handler is called directly and no chooser answer is prepared, because the missing
        // label has to end the import before it asks for a file.
        manager->OnImportProject(none);
        manager->Destroy();
    });
    Settle();
    EXPECT_TRUE(Logged(LOGLEVEL_DEBUG, "ProjectManager: OnImportProject resource unavailable"));
}

}  // namespace
}  // namespace studio::test
