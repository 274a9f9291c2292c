// A portable installation: the settings file is "config.ini" beside the
// resources for as long as its root entry "portable" says so, and a project
// operation must not take that away.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "wx/app/StudioStart.h"
#include "wx/projects/ProjectFixture.h"
#include "wx/support/BuiltArchive.h"

namespace studio::test {
namespace {

// Replaces the fixture's settings file by a "config.ini" in a working folder of its own. Start can
// run twice in one test, which is how a second program start on the same file is played.
class PortableInstallation : public ProjectFile {
protected:
    void SetUp() override
    {
        // Calls the base further up and not ProjectFile::SetUp, because here Start chooses the
        // settings file and makes the main window.
        ScriptedMainFrame::SetUp();
        // A skip in the base only ends the base's function, so this one has to stop by itself.
        if (IsSkipped()) {
            return;
        }
        archive = std::make_unique<ScopedBuiltArchive>(working.Path());
        // The temporary stream is closed at the end of the statement, so the entry is on disk
        // before Start looks for it.
        std::ofstream(ConfigIni(), std::ios::binary) << "portable=1\n";
        Start();
    }
    void TearDown() override
    {
        ProjectFile::TearDown();
        archive.reset();
    }

    // As the program starts: the settings file chosen, then the main window.
    void Start()
    {
        settings.ResetConfig();
        portableFile = studio::OpenSettingsFile(settings, TavorinStudio::GetResourceDir(), false);
        // Only a plain pointer: portableFile owns the object and has to live as long as this is
        // used.
        settingsFile = portableFile.get();
        settings.SetUserMode(USER_MODE_EXPERT);
        settings.autoUpdate = false;
        MakeFrame();
        frame->SetUserMode(2);
    }
    std::filesystem::path ConfigIni() const { return working.Path() / "resource" / "config.ini"; }
    std::string PortableEntry() const
    {
        return ReadIni(ConfigIni().string())->Read("/portable", wxString("<none>")).ToStdString();
    }

    const HomeFolder home;
    const tavorin::test::TempDir working{true};
    std::unique_ptr<ScopedBuiltArchive> archive;
    std::shared_ptr<wxFileConfig> portableFile;
};

TEST_F(PortableInstallation, ANewProjectWithoutASourceKeepsTheFilePortableForTheNextStart)
{
    ASSERT_TRUE(settings.portable);
    {
        ModalAnswers answers;
        answers.Expect(CreateProject("Fresh"));
        UseTool("New");
    }
    ASSERT_TRUE(WaitForLog(LOGLEVEL_INFO, "Project opened: Fresh"));
    EXPECT_EQ(PortableEntry(), "1");

    frame->Close(true);
    frame = nullptr;
    Settle();
    EXPECT_EQ(PortableEntry(), "1");

    // Gives up the test's hold on the first file object, so that the second Start opens the file
    // anew.
    portableFile.reset();
    Start();
    EXPECT_TRUE(settings.portable);
    const std::vector<wxString> rows = ListRows();
    EXPECT_NE(std::find(rows.begin(), rows.end(), "Fresh"), rows.end());
    EXPECT_NE(std::find(rows.begin(), rows.end(), "Default"), rows.end());
    EXPECT_EQ(CurrentLabel(), "Fresh");
    EXPECT_FALSE(std::filesystem::exists(home.Path() / ".TavorinStudio"));
}

}  // namespace
}  // namespace studio::test
