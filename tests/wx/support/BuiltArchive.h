// The built resource archive, copied into a resource folder of the test's
// own as the program finds it, with the zip and image handlers it needs.
#pragma once

#include <filesystem>
#include <memory>

#include <wx/filename.h>
#include <wx/filesys.h>
#include <wx/fs_zip.h>
#include <wx/image.h>

#include "wx/frame/TavorinStudio.h"
#include "wx/support/BuildPaths.h"

namespace studio::test {

// The images loaded from copies of the built archive, kept between the
// tests that use one: every copy holds the same images, and decoding and
// scaling them under the sanitizers costs a noticeable part of each test.
inline std::shared_ptr<TavorinStudio::IconCache>& BuiltArchiveIcons()
{
    static std::shared_ptr<TavorinStudio::IconCache> icons;
    return icons;
}

// `folder`/resource/tavorin.xrs, with the resource folder forgotten so that
// the next look-up finds the copy, and the images of earlier copies kept.
inline std::filesystem::path CopyBuiltArchive(const std::filesystem::path& folder)
{
    static const bool handlers = [] {
        wxFileSystem::AddHandler(new wxZipFSHandler);
        wxInitAllImageHandlers();
        return true;
    }();
    static_cast<void>(handlers);
    const std::filesystem::path resources = folder / "resource";
    std::filesystem::create_directory(resources);
    const std::filesystem::path archive = resources / "tavorin.xrs";
    std::filesystem::copy_file(
        std::filesystem::path(StudioBuildDir()) / "tavorin.xrs", archive);
    ResetResourceDirCache();
    TavorinStudio::RestoreIconCache(BuiltArchiveIcons());
    return archive;
}

// After a test on a copy: the resource folder forgotten and the images put
// aside for the next copy, so that tests on other folders start with none.
inline void ForgetBuiltArchive()
{
    ResetResourceDirCache();
    BuiltArchiveIcons() = TavorinStudio::TakeIconCache();
}

// A copy for one test's scope, forgotten however the test ends.
class ScopedBuiltArchive {
public:
    explicit ScopedBuiltArchive(const std::filesystem::path& folder) { CopyBuiltArchive(folder); }
    ~ScopedBuiltArchive() { ForgetBuiltArchive(); }
    ScopedBuiltArchive(const ScopedBuiltArchive&) = delete;
    ScopedBuiltArchive& operator=(const ScopedBuiltArchive&) = delete;
};

}  // namespace studio::test
