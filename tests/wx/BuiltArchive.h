// The built resource archive, copied into a resource folder of the test's
// own as the program finds it, with the zip and image handlers it needs.
#pragma once

#include <filesystem>

#include <wx/filename.h>
#include <wx/filesys.h>
#include <wx/fs_zip.h>
#include <wx/image.h>

#include "wx/BuildPaths.h"
#include "wx/TavorinStudio.h"

namespace studio::test {

// `folder`/resource/tavorin.xrs, with the resource folder and icon caches
// forgotten so that the next look-up finds the copy.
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
    TavorinStudio::ClearIconCache();
    return archive;
}

}  // namespace studio::test
