/*
 * Checks the start-up helpers in namespace studio against real files: where the service socket
 * goes, the crash and exception texts, loading of layouts, and the choice of settings file.
 * Temporary folders stand in for the runtime, tmp, program and home directories, so results depend
 * on what each test puts there. Resources swaps the process-wide wxXmlResource for the length of a
 * test, and SettingsFileChoice adds a replaced HOME on top. Both restore in TearDown what SetUp
 * changed, in reverse order.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

#include <wx/datetime.h>
#include <wx/fileconf.h>
#include <wx/filesys.h>
#include <wx/fs_arc.h>
#include <wx/wfstream.h>
#include <wx/xrc/xmlres.h>
#include <wx/zipstrm.h>

#include "dll/Version.h"
#include "support/TempDir.h"
#include "wx/app/StudioStart.h"
#include "wx/settings/TavorinStudioConfig.h"

namespace fs = std::filesystem;

namespace {

using tavorin::test::TempDir;

std::string ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void WriteFile(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

TEST(ServicePlace, PrivateRuntimeDirectoryElseAPrivateFolderInTmp)
{
    const unsigned uid = getuid();
    TempDir runtime;
    TempDir tmpRoot;
    // The replace option sets the mode to exactly 0700, whatever the folder was created with,
    // because the expected result hinges on the permission bits.
    fs::permissions(runtime.Path(), fs::perms::owner_all, fs::perm_options::replace);
    const std::string runtimeDir = runtime.Path().string();
    EXPECT_EQ(studio::FindServicePlace(runtimeDir.c_str(), uid, tmpRoot.Path()).path,
              runtimeDir + "/tavorin_socket");

    // Group access or no variable at all: a folder of our own in tmp.
    fs::permissions(runtime.Path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec,
                    fs::perm_options::replace);
    const std::string own = tmpRoot.Path().string() + "/tavorin-" + std::to_string(uid);
    // The first pass offers a runtime folder with mode 0750, the second no variable. Both must
    // give the same path, so the second pass also proves that a folder left by the first is
    // accepted again. The cast gives both list elements one type, which the range-for needs to
    // deduce the list.
    for (const char* variable : {runtimeDir.c_str(), static_cast<const char*>(nullptr)}) {
        const studio::ServicePlace place = studio::FindServicePlace(variable, uid, tmpRoot.Path());
        EXPECT_EQ(place.path, own + "/tavorin_socket");
        EXPECT_TRUE(place.error.empty());
    }
    // lstat does not follow links, so the mode read is that of the entry itself.
    struct stat status {};
    ASSERT_EQ(lstat(own.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0700u);
}

// In both roots the expected name is already taken, once by a folder with mode 0777 and once by a
// link. The link's target belongs to the same user and has mode 0700, so only the link itself can
// be the reason for refusal. A refusal leaves the path empty and names the folder in the error.
TEST(ServicePlace, AnOpenFolderOrALinkInTmpMeansNoService)
{
    const unsigned uid = getuid();
    const std::string name = "tavorin-" + std::to_string(uid);
    TempDir open;
    fs::create_directory(open.Path() / name);
    fs::permissions(open.Path() / name, fs::perms::all, fs::perm_options::replace);
    TempDir linked;
    TempDir target;
    fs::permissions(target.Path(), fs::perms::owner_all, fs::perm_options::replace);
    fs::create_directory_symlink(target.Path(), linked.Path() / name);
    for (const fs::path& root : {open.Path(), linked.Path()}) {
        const studio::ServicePlace place = studio::FindServicePlace(nullptr, uid, root.string());
        EXPECT_TRUE(place.path.empty()) << root;
        EXPECT_NE(place.error.find(name), std::string::npos) << place.error;
    }
}

TEST(CrashReport, InfoTextHasTheTimeAndTheFullVersion)
{
    // The arguments run day, month, year, hour, minute, second, so this is 5 March 2024, printed
    // year first with zero padding.
    const wxDateTime when(5, wxDateTime::Mar, 2024, 14, 7, 9);
    const std::string text = studio::CrashInfoText(when).ToStdString();
    const std::string expected = "2024-03-05 14:07:09\n" + wxString(tavorin::version::GetDescription()).ToStdString() +
                                 " v" + wxString(tavorin::GetLibraryVersionFull()).ToStdString() + "\n";
    EXPECT_EQ(text, expected);
    // The expected text above is built from the same version functions, so this checks their shape
    // independently: four dotted numbers and a closing part in parentheses at the very end.
    EXPECT_TRUE(std::regex_search(text, std::regex("\n.* v[0-9]+\\.[0-9]+\\.[0-9]+\\.[0-9]+.* \\(.*\\)\n$")));
}

TEST(ExceptionText, StandardExceptionsGiveTheirMessageOthersAFixedText)
{
    // CurrentExceptionText takes no argument and works on the exception being handled, so it has
    // to be called inside the catch block. The int 42 has no what() and so gets the fixed text.
    const auto textOf = [](auto thrown) {
        try {
            throw thrown;
        } catch (...) {
            return studio::CurrentExceptionText();
        }
    };
    EXPECT_EQ(textOf(std::runtime_error("boom")), "boom");
    EXPECT_EQ(textOf(42), "Unknown error.");
}

// A resource folder with a zip archive of the given layouts.
class Resources : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // Handlers are registered for the whole process, and this function runs again for the
        // derived fixture, so the check avoids adding a second one. Only the form of the location
        // matters; x.zip need not exist.
        if (wxFileSystem::HasHandlerForPath("x.zip#zip:a") == false) {
            wxFileSystem::AddHandler(new wxArchiveFSHandler);
        }
    }

    // Layouts loaded here stay out of the shared set: their files go away.
    void SetUp() override
    {
        // Set returns the previous global object without deleting it, so saved owns it until
        // TearDown.
        saved.reset(wxXmlResource::Set(new wxXmlResource));
        wxXmlResource::Get()->InitAllHandlers();
    }
    // Puts the saved object back and deletes the one Set returns, which is the test's own. Using
    // release rather than get avoids two owners.
    void TearDown() override { delete wxXmlResource::Set(saved.release()); }

    wxString Dir() const { return wxString(folder.Path().string()) + "/"; }

    // The zip stream is declared after the file stream and so destroyed first, which lets it write
    // the archive's directory while the file is still open.
    void MakeArchive(const std::vector<std::string>& files) const
    {
        wxFFileOutputStream out(Dir() + "tavorin.xrs");
        wxZipOutputStream zip(out);
        for (const std::string& file : files) {
            zip.PutNextEntry(file);
            const std::string text = Layout();
            zip.Write(text.data(), text.size());
        }
    }

    // A root element without children parses as a valid layout but defines no windows.
    static std::string Layout()
    {
        return "<?xml version=\"1.0\"?><resource xmlns=\"http://www.wxwidgets.org/wxxrc\" version=\"2.5.3.0\"/>";
    }

    TempDir folder;
    std::unique_ptr<wxXmlResource> saved;
};

TEST_F(Resources, NeitherArchiveNorImagesIsReported)
{
    EXPECT_EQ(studio::CheckResources(Dir()), "tavorin.xrs is not found in the executable directory!");
    fs::create_directory(folder.Path() / "images");
    EXPECT_EQ(studio::CheckResources(Dir()), "");
}

// Mode 0 loads although ConfigExpert.xrc is missing, while mode 2 reports it. Adding that file
// loose beside the archive is enough for mode 2 to succeed.
TEST_F(Resources, LayoutsComeFromTheArchiveElseLooseAndTheUserModeChoosesThem)
{
    MakeArchive({"TavorinStudio.xrc", "ConfigNovice.xrc", "TavorinStudioExpert.xrc"});
    EXPECT_EQ(studio::LoadLayouts(Dir(), 0), "");
    EXPECT_EQ(studio::LoadLayouts(Dir(), 2), "ConfigExpert.xrc not found in tavorin.xrs!");
    WriteFile(folder.Path() / "ConfigExpert.xrc", Layout());
    EXPECT_EQ(studio::LoadLayouts(Dir(), 2), "");
}

TEST_F(Resources, LooseLayoutsWithoutArchive)
{
    for (const char* file : {"TavorinStudio.xrc", "ConfigNovice.xrc"}) {
        WriteFile(folder.Path() / file, Layout());
    }
    EXPECT_EQ(studio::LoadLayouts(Dir(), 0), "");
    // The message names the archive even though this folder has none.
    EXPECT_EQ(studio::LoadLayouts(Dir(), 2), "ConfigExpert.xrc not found in tavorin.xrs!");
}

// HOME points at a fresh folder while the test runs: the per-user settings
// file lands there.
class SettingsFileChoice : public Resources {
protected:
    void SetUp() override
    {
        Resources::SetUp();
        const char* home = std::getenv("HOME");
        // Copied into a string because the later setenv may invalidate the pointer from getenv.
        savedHome = home != nullptr ? home : "";
        setenv("HOME", homeFolder.Path().c_str(), 1);
    }
    void TearDown() override
    {
        setenv("HOME", savedHome.c_str(), 1);
        Resources::TearDown();
    }

    fs::path PerUserFile() const { return homeFolder.Path() / ".TavorinStudio"; }

    TempDir homeFolder;
    std::string savedHome;
};

TEST_F(SettingsFileChoice, PortableFileIsUsedOnlyWhenItSaysSo)
{
    WriteFile(folder.Path() / "config.ini", "portable=1\n");
    {
        TavorinStudioConfig settings;
        const auto file = studio::OpenSettingsFile(settings, Dir(), false);
        EXPECT_TRUE(settings.portable);
    }
    EXPECT_NE(ReadFile(folder.Path() / "config.ini").find("ProfilePath=Default"), std::string::npos);
    EXPECT_FALSE(fs::exists(PerUserFile()));

    // With portable=0 the file beside the program must stay byte for byte as it was, and the
    // defaults go to the per-user file instead.
    const std::string notPortable = "portable=0\nrev=1\n";
    WriteFile(folder.Path() / "config.ini", notPortable);
    {
        TavorinStudioConfig settings;
        const auto file = studio::OpenSettingsFile(settings, Dir(), false);
    }
    EXPECT_EQ(ReadFile(folder.Path() / "config.ini"), notPortable);
    EXPECT_NE(ReadFile(PerUserFile()).find("ProfilePath=Default"), std::string::npos);
}

// No config.ini exists here, so both opens use the per-user file. The first leaves 77 under
// project Other plus a stray key. The second, with reset on, starts from a fresh settings object,
// so 77 can only have come from the file.
TEST_F(SettingsFileChoice, ResetKeepsTheLoadedValuesInASingleDefaultProject)
{
    {
        TavorinStudioConfig settings;
        auto file = studio::OpenSettingsFile(settings, Dir(), false);
        settings.guiTimerInterval = 77;
        settings.StoreToConfig(file.get(), "Other");
        file->Write("/stale/key", 1);
        file->Flush();
    }
    TavorinStudioConfig settings;
    const auto file = studio::OpenSettingsFile(settings, Dir(), true);
    EXPECT_EQ(settings.guiTimerInterval, 77u);
    const wxArrayString projects = TavorinStudioConfig::LoadProjectPaths(file.get());
    ASSERT_EQ(projects.size(), 1u);
    EXPECT_EQ(projects[0], "Default");
    // The second file object is still open, so the reset itself must have removed the key from
    // disk, not a later close.
    EXPECT_EQ(ReadFile(PerUserFile()).find("stale"), std::string::npos);
}

}  // namespace
