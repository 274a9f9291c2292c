// The log pane and the resources: the resource directory, images from the
// archive, bitmap bundles, file associations, dialog layouts.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include <wx/dialog.h>
#include <wx/filename.h>
#include <wx/filesys.h>
#include <wx/fs_zip.h>
#include <wx/image.h>
#include <wx/mimetype.h>
#include <wx/mstream.h>
#include <wx/stdpaths.h>
#include <wx/textctrl.h>
#include <wx/wfstream.h>
#include <wx/zipstrm.h>

#include "support/LogCapture.h"
#include "support/TempDir.h"
#include "wx/controls/StatusListCtrl.h"
#include "wx/support/Environment.h"
#include "wx/support/MainFrameFixture.h"

namespace fs = std::filesystem;

namespace {

using studio::test::ScriptedMainFrame;

// Makes a file together with its missing parent folders. The content is a mere filler, since the
// search asks only whether the file exists. The stream is a temporary and is closed at the end of
// the statement.
void Touch(const fs::path& file)
{
    fs::create_directories(file.parent_path());
    std::ofstream(file) << "x";
}

// Adds files from the weakest place to the strongest, so each step must displace the result before
// it: installed folder, program folder, then the working folder.
TEST(ResourceDir, WorkingFolderCountsOnlyWhenTheProgramCouldStartFromIt)
{
    tavorin::test::TempDir root;
    const fs::path working = root.Path() / "working";
    const fs::path program = root.Path() / "program";
    const fs::path installed = root.Path() / "installed";
    // The folder "resource" exists from the start but is empty, which must not count as a find.
    fs::create_directories(working / "resource");
    fs::create_directories(program);
    fs::create_directories(installed);
    // Evaluated anew at each call, so it sees the files as they are at that moment.
    const auto find = [&] { return FindResourceDir(working.string(), program.string(), installed.string()); };

    EXPECT_EQ(find(), "");
    Touch(installed / "tavorin.xrs");
    // The result ends in a slash, so a file name can be appended directly.
    EXPECT_EQ(find(), wxString(installed.string() + "/"));
    Touch(program / "tavorin.xrs");
    EXPECT_EQ(find(), wxString(program.string() + "/"));  // an empty "resource/" does not hide it
    Touch(working / "resource" / "TavorinStudio.xrc");
    EXPECT_EQ(find(), "resource/");  // loose layouts, the archive elsewhere
    // Removing the layout first shows that the archive alone is also enough.
    fs::remove(working / "resource" / "TavorinStudio.xrc");
    Touch(working / "resource" / "tavorin.xrs");
    EXPECT_EQ(find(), "resource/");
}

// A failed search must not be remembered, while a successful one is. The archive therefore appears
// only after the first question and vanishes before the last.
TEST(ResourceDir, NothingFoundIsSearchedAgain)
{
    // The folder serves as the working directory here, which the relative result "resource/"
    // depends on.
    tavorin::test::TempDir working(true);
    const wxString programDir = wxFileName(wxStandardPaths::Get().GetExecutablePath()).GetPath();
    // An archive found elsewhere would make the first expected answer, the empty one, impossible.
    if (!FindResourceDir(working.Path().string(), programDir, wxStandardPaths::Get().GetResourcesDir()).empty()) {
        GTEST_SKIP() << "an archive lies beside the test program or in the installed data directory";
    }
    // The cache lives as long as the process, so an earlier test may have filled it.
    ResetResourceDirCache();
    EXPECT_EQ(GetResourceDir(), "");
    Touch(working.Path() / "resource" / "tavorin.xrs");
    EXPECT_EQ(GetResourceDir(), "resource/");
    fs::remove_all(working.Path() / "resource");
    EXPECT_EQ(GetResourceDir(), "resource/");  // kept for the run
    // Otherwise later tests would be given a folder that no longer exists.
    ResetResourceDirCache();
}

// A single colour over the whole area lets one pixel tell which entry of the archive an image came
// from.
wxImage Filled(int width, int height, unsigned char red, unsigned char green, unsigned char blue)
{
    wxImage image(width, height);
    image.SetRGB(wxRect(0, 0, width, height), red, green, blue);
    return image;
}

// An archive "resource/tavorin.xrs" in the working directory with these PNGs.
void WriteArchive(const fs::path& archive, const std::vector<std::pair<wxString, wxImage>>& images)
{
    fs::create_directories(archive.parent_path());
    wxFFileOutputStream file(archive.string());
    // Writes into the file stream and is declared after it, so it is destroyed first.
    wxZipOutputStream zip(file);
    for (const auto& [name, image] : images) {
        zip.PutNextEntry(name);
        // Needs the PNG handler to be registered, so the fixture adds it before it calls this
        // function.
        image.SaveFile(zip, wxBITMAP_TYPE_PNG);
    }
    // Closing writes the directory of the archive, without which it could not be read; the file
    // stream must still be open for that.
    zip.Close();
}

// Gives each test a working directory with a small archive of its own, and keeps the resource
// directory and the icons of one test from reaching the next.
class ImageArchive : public testing::Test {
protected:
    void SetUp() override
    {
        if (wxTheApp == nullptr || !wxTheApp->IsGUI()) {
            GTEST_SKIP() << "needs a display";
        }
        // The handler lists are global and take over the objects, so a static initialiser
        // registers them once per process. PNG is looked up first because it may already be there.
        static const bool handlers = [] {
            wxFileSystem::AddHandler(new wxZipFSHandler);
            if (wxImage::FindHandler(wxBITMAP_TYPE_PNG) == nullptr) {
                wxImage::AddHandler(new wxPNGHandler);
            }
            return true;
        }();
        ASSERT_TRUE(handlers);
        // Each entry has its own colour: blue for the 24 folder, red for the 32 folder, green for
        // the image outside the size folders, which is also the only one that is not square.
        WriteArchive(working.Path() / "resource" / "tavorin.xrs",
                     {{"24/zoom-in.png", Filled(24, 24, 0, 0, 255)},
                      {"32/zoom-in.png", Filled(32, 32, 255, 0, 0)},
                      {"base.png", Filled(40, 20, 0, 255, 0)}});
        ResetResourceDirCache();
        TavorinStudio::ClearIconCache();
    }
    void TearDown() override
    {
        // The cached path and bitmaps refer to an archive that goes away with the fixture.
        ResetResourceDirCache();
        TavorinStudio::ClearIconCache();
    }

    tavorin::test::TempDir working{true};
};

// Covers the choice of the size folder and the cache key. There is no folder 16, so that request
// must be served from 32, while a width of 24 has a folder of its own.
TEST_F(ImageArchive, SizeFoldersFallBackToThirtyTwoAndTheCacheKeysOnTheWidth)
{
    const wxBitmap small = TavorinStudio::GetBitmap("zoom-in", wxSize(16, 16));
    ASSERT_TRUE(small.IsOk());
    EXPECT_EQ(small.GetSize(), wxSize(16, 16));
    const wxImage image = small.ConvertToImage();
    // Red 255 can come only from the 32 entry; the blue 24 entry would give 0.
    EXPECT_EQ(image.GetRed(8, 8), 255);  // the 32-px image, scaled
    // Another height with the same width of 16 must return the very same bitmap, still 16 by 16.
    // IsSameAs compares the shared data and not the pixels.
    const wxBitmap again = TavorinStudio::GetBitmap("zoom-in", wxSize(16, 10));
    EXPECT_EQ(again.GetSize(), wxSize(16, 16));
    EXPECT_TRUE(again.IsSameAs(small));

    // An image outside the size folders takes the requested 24 by 16, although its source is 40 by
    // 20. An image from a size folder stays square, so the same request gives 24 by 24 in the next
    // line.
    EXPECT_EQ(TavorinStudio::GetBitmap("base", wxSize(24, 16)).GetSize(), wxSize(24, 16));
    EXPECT_EQ(TavorinStudio::GetBitmap("zoom-in", wxSize(24, 16)).GetSize(), wxSize(24, 24));
    EXPECT_EQ(TavorinStudio::GetBitmap("zoom-in", wxSize(24, 16)).ConvertToImage().GetBlue(4, 4), 255);
}

// The two warnings differ in how often they appear: a bad size is reported at each call, a missing
// image only at the first.
TEST_F(ImageArchive, WarningsGoToTheDiagnosticLog)
{
    tavorin::test::LogCapture capture(-1);
    TavorinStudio::GetBitmap("zoom-in", wxDefaultSize);
    TavorinStudio::GetBitmap("zoom-in", wxDefaultSize);
    EXPECT_FALSE(TavorinStudio::GetBitmap("missing", wxSize(20, 20)).IsOk());
    EXPECT_FALSE(TavorinStudio::GetBitmap("missing", wxSize(20, 20)).IsOk());
    const std::vector<std::string> texts = capture.Texts();
    EXPECT_EQ(std::count(texts.begin(), texts.end(), "zoom-in: invalid bitmap size!"), 2);
    // Exactly one line for two requests. The check is fatal because the iterator found next is
    // dereferenced.
    ASSERT_EQ(std::count_if(texts.begin(), texts.end(),
                            [](const std::string& text) { return text.rfind("Unable to open image: ", 0) == 0; }),
              1);
    const auto unable = std::find_if(texts.begin(), texts.end(), [](const std::string& text) {
        return text.rfind("Unable to open image: ", 0) == 0;
    });
    // The path must name the folder that was really searched: a size of 20 has none of its own, so
    // it is 32.
    EXPECT_NE(unable->find("tavorin.xrs#zip:/32/missing.png"), std::string::npos) << *unable;
}

// A bundle for 20 pixels must serve the scales 100, 125, 150, 175 and 200 percent, that is 20, 25,
// 30, 35 and 40.
TEST_F(ImageArchive, BundlesHoldEveryDisplayScaleAndGreyWhenDisabled)
{
    const wxBitmapBundle bundle = TavorinStudio::GetBitmapBundle("zoom-in", wxSize(20, 20), false);
    for (const int size : {20, 25, 30, 35, 40}) {
        EXPECT_EQ(bundle.GetBitmap(wxSize(size, size)).GetSize(), wxSize(size, size)) << size;
    }
    const wxBitmapBundle disabled = TavorinStudio::GetBitmapBundle("zoom-in", wxSize(20, 20), true);
    for (const int size : {20, 25, 30, 35, 40}) {
        const wxImage image = disabled.GetBitmap(wxSize(size, size)).ConvertToImage();
        for (int y = 0; y < image.GetHeight(); ++y) {
            for (int x = 0; x < image.GetWidth(); ++x) {
                // Grey means three equal channels. The sources are pure colours, so a pixel left
                // at 255, 0, 0 fails at once, and the fatal check stops at the first one.
                ASSERT_TRUE(image.GetRed(x, y) == image.GetGreen(x, y) && image.GetGreen(x, y) == image.GetBlue(x, y))
                    << size << " at " << x << "," << y;
            }
        }
    }
}

// A converted bitmap can carry its transparency as alpha or as a mask colour, so either counts.
// IsTransparent takes alpha below 128 as transparent by default.
bool Transparent(const wxImage& image, int x, int y)
{
    return image.IsTransparent(x, y) ||
           (image.HasMask() && image.GetRed(x, y) == image.GetMaskRed() &&
            image.GetGreen(x, y) == image.GetMaskGreen() && image.GetBlue(x, y) == image.GetMaskBlue());
}

// Samples single pixels of the drawn stroke and its ground, at the base size and at double size,
// then repeats the check without a colour.
TEST(TransparentBundle, StrokeOfTheColourOnATransparentGround)
{
    if (wxTheApp == nullptr || !wxTheApp->IsGUI()) {
        GTEST_SKIP() << "needs a display";
    }
    const wxBitmapBundle red = TavorinStudio::GetTransparentBitmapBundle(wxSize(16, 16), *wxRED);
    const wxImage small = red.GetBitmap(wxSize(16, 16)).ConvertToImage();
    EXPECT_FALSE(Transparent(small, 6, 8));
    EXPECT_EQ(small.GetRed(6, 8), 255);
    EXPECT_EQ(small.GetGreen(6, 8), 0);
    for (const wxPoint corner : {wxPoint(0, 0), wxPoint(15, 0), wxPoint(0, 15), wxPoint(15, 15)}) {
        EXPECT_TRUE(Transparent(small, corner.x, corner.y)) << corner.x << "," << corner.y;
    }
    // On the middle row the stroke begins at the left edge and covers x = 12 but ends before 15.
    // At 32 pixels the same holds for 0, 25 and 31, so the stroke grows with the bitmap.
    EXPECT_FALSE(Transparent(small, 0, 8));
    EXPECT_FALSE(Transparent(small, 12, 8));
    EXPECT_TRUE(Transparent(small, 15, 8));
    const wxImage large = red.GetBitmap(wxSize(32, 32)).ConvertToImage();
    EXPECT_FALSE(Transparent(large, 0, 16));
    EXPECT_FALSE(Transparent(large, 25, 16));
    EXPECT_TRUE(Transparent(large, 31, 16));

    // An invalid colour means no stroke, so every pixel has to be transparent at each of the five
    // scales.
    const wxBitmapBundle none = TavorinStudio::GetTransparentBitmapBundle(wxSize(16, 16), wxColour());
    for (const int size : {16, 20, 24, 28, 32}) {
        const wxImage image = none.GetBitmap(wxSize(size, size)).ConvertToImage();
        for (int y = 0; y < size; ++y) {
            for (int x = 0; x < size; ++x) {
                ASSERT_TRUE(Transparent(image, x, y)) << size << " at " << x << "," << y;
            }
        }
    }
}

// Follows a line from a worker thread to the pane, which shows it once the main thread has handled
// its events.
TEST_F(ScriptedMainFrame, LogLinesCarryTheClockOfTheCallAndClearEmptiesThePane)
{
    MakeFrame();
    std::thread worker([this] { frame->AddLog(LOGLEVEL_OK, "x"); });
    // Joined before the clock moves, so the call lies surely before the change.
    worker.join();
    // 36100 seconds from midnight would read 10:01:40. The row must show 10:00:01, the time when
    // the line was logged and not the time when it was displayed.
    clock->SetSeconds(36100);  // the row keeps the time of the call
    Pump();
    ASSERT_EQ(frame->GetLogRows().size(), 1u);
    EXPECT_EQ(frame->GetLogRows()[0].level, LOGLEVEL_OK);
    EXPECT_EQ(frame->GetLogRows()[0].time, "10:00:01");
    EXPECT_EQ(frame->GetLogRows()[0].text, "x");
    // With the last argument true the call empties the pane and adds no row. It runs in the main
    // thread, so no pumping is needed before the checks.
    frame->HandleLogMessage(LOGLEVEL_INFO, "", "", true);
    EXPECT_TRUE(frame->GetLogRows().empty());
    EXPECT_EQ(frame->GetStatusList()->GetItemCount(), 0);
}

using studio::test::Environment;

// The associations must be known to the MIME manager of this process, yet leave no trace on disk.
TEST_F(ScriptedMainFrame, FileAssociationsStayInTheProcess)
{
    tavorin::test::TempDir home;
    tavorin::test::TempDir data;
    tavorin::test::TempDir config;
    // The variables are redirected before the window exists, so a file written to the user's
    // folders would land in the three temporary ones.
    Environment homeVariable("HOME", home.Path().string());
    Environment dataVariable("XDG_DATA_HOME", data.Path().string());
    Environment configVariable("XDG_CONFIG_HOME", config.Path().string());
    MakeFrame();
    settings.registerFileExt = true;
    frame->RegisterFileExtensions();
    const wxString executable = wxStandardPaths::Get().GetExecutablePath();
    // The option must stand right after the program path, with a blank on both sides, so the file
    // name follows it as a separate argument.
    for (const auto& [extension, option] : {std::pair<wxString, wxString>{"tvlog", " --file "}, {"fwu", " --fwu "}}) {
        // The manager hands over a new object that the caller must delete, or null for an unknown
        // extension.
        std::unique_ptr<wxFileType> type(wxTheMimeTypesManager->GetFileTypeFromExtension(extension));
        ASSERT_NE(type, nullptr) << extension;
        wxString command;
        ASSERT_TRUE(type->GetOpenCommand(&command, wxFileType::MessageParameters(wxEmptyString)));
        EXPECT_TRUE(command.StartsWith(executable + option)) << command;
    }
    // Folders that are still empty show that nothing was written.
    for (const auto* folder : {&home, &data, &config}) {
        EXPECT_TRUE(fs::is_empty(folder->Path()));
    }
}

TEST(FileAssociationsOff, NothingIsRegistered)
{
    if (wxTheApp == nullptr || !wxTheApp->IsGUI()) {
        GTEST_SKIP() << "needs a display";
    }
    // A process of its own: other tests may have registered the types in this one.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // In the threadsafe style the child starts the test program afresh, so the MIME manager there
    // knows nothing from earlier tests. The child reports by exit code: 0 when the type is
    // unknown, 1 when it was registered. _Exit ends it at once, without destructors.
    EXPECT_EXIT(
        {
            TavorinStudioConfig settings;
            settings.registerFileExt = false;
            auto* window = new TavorinStudio(settings, nullptr);
            window->RegisterFileExtensions();
            std::unique_ptr<wxFileType> type(wxTheMimeTypesManager->GetFileTypeFromExtension("tvlog"));
            std::_Exit(type == nullptr ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

// Loading needs both a parent and a name, and each of the two calls lacks one of them. The second
// half checks how an existing dialog is brought forward.
TEST_F(ScriptedMainFrame, DialogsLoadOnlyWithAParentAndANameAndComeForward)
{
    MakeFrame();
    // Constructed without a parent, the dialog has no native window yet. A handle that is still
    // null therefore proves that nothing was loaded.
    auto dialog = std::make_unique<wxDialog>();
    TavorinStudio::LoadDialog(dialog.get(), nullptr, "SocketDialog");
    EXPECT_EQ(dialog->GetHandle(), nullptr);
    TavorinStudio::LoadDialog(dialog.get(), frame, "");
    EXPECT_EQ(dialog->GetHandle(), nullptr);

    auto* shown = new wxDialog(frame, wxID_ANY, "shown");
    shown->Show();
    // Minimised on purpose, so being shown is not enough: ShowOnTop must restore the window as
    // well.
    shown->Iconize(true);
    TavorinStudio::ShowOnTop(shown);
    EXPECT_TRUE(shown->IsShown());
    EXPECT_FALSE(shown->IsIconized());
    shown->Destroy();
}

}  // namespace
