// The images the device, node and about dialogs use by name, from the
// built resource archive, at the sizes the dialogs ask for.
#include <gtest/gtest.h>

#include <filesystem>

#include <wx/app.h>
#include <wx/filename.h>
#include <wx/filesys.h>
#include <wx/fs_zip.h>
#include <wx/image.h>

#include "support/TempDir.h"
#include "wx/frame/TavorinStudio.h"
#include "wx/support/BuildPaths.h"

namespace {

// Thirteen names at four sizes, plain and greyed, make 104 bitmaps; a name added here is covered
// without further changes.
const char* const kImages[] = {
    "preferences-system-4", "network-connect-3", "network-disconnect-3", "usb", "network-wireless-high", "bluetooth",
    "text-x-hex",           "view-refresh",      "edit-undo-5",          "media-flash", "green-dot",
    "node_info",            "licenses-copyright",
};

TEST(DeviceDialogImages, EveryImageLoadsAtEverySizeAlsoGreyed)
{
    // Skipped rather than failed where the test program runs without a GUI application object, as
    // on a build machine with no display.
    if (wxTheApp == nullptr || !wxTheApp->IsGUI()) {
        GTEST_SKIP() << "needs a display";
    }
    // The static initialiser runs once per process, so a repeated run does not register a second
    // zip handler. wxFileSystem takes ownership of the handler, so nothing here deletes it.
    static const bool handlers = [] {
        wxFileSystem::AddHandler(new wxZipFSHandler);
        wxInitAllImageHandlers();
        return true;
    }();
    ASSERT_TRUE(handlers);
    // The portable layout: "resource/" in the working directory holds the archive.
    tavorin::test::TempDir folder(true);
    std::filesystem::create_directory(folder.Path() / "resource");
    std::filesystem::copy_file(
        std::filesystem::path(studio::test::StudioBuildDir()) / "tavorin.xrs",
        folder.Path() / "resource" / "tavorin.xrs");
    // Both resets come after the copy and before the first lookup; a directory or icon remembered
    // from an earlier test would otherwise answer instead of this folder.
    ResetResourceDirCache();
    TavorinStudio::ClearIconCache();
    ASSERT_TRUE(TavorinStudio::GetResourceDir().EndsWith("resource/")) << TavorinStudio::GetResourceDir();

    for (const char* name : kImages) {
        for (const int size : {16, 20, 24, 48}) {
            for (const bool greyed : {false, true}) {
                const wxBitmapBundle bundle = TavorinStudio::GetBitmapBundle(name, wxSize(size, size), greyed);
                const wxBitmap bitmap = bundle.GetBitmap(wxSize(size, size));
                // An invalid bitmap has no meaningful size, so this check ends the test before the
                // size is compared.
                ASSERT_TRUE(bitmap.IsOk()) << name << " " << size << (greyed ? " greyed" : "");
                EXPECT_EQ(bitmap.GetSize(), wxSize(size, size)) << name;
            }
        }
    }
    // Later tests in the same process must not be answered from this folder.
    ResetResourceDirCache();
    TavorinStudio::ClearIconCache();
}

}  // namespace
