/*
 * Turns two macros set at build time into paths; the program's folder is cut from the program's
 * path.
 */
#include "wx/support/BuildPaths.h"

#include <filesystem>

namespace studio::test {

std::string SourcePath(const std::string& relative) { return TAVORIN_SOURCE_DIR + relative; }

std::string StudioProgram() { return TAVORIN_STUDIO_PROGRAM; }

std::string StudioBuildDir() { return std::filesystem::path(TAVORIN_STUDIO_PROGRAM).parent_path().string(); }

} // namespace studio::test
