// Where the sources and the built program lie. Only BuildPaths.cpp knows
// the build's own paths, so that every other test source compiles the same
// in any checkout (and a compiler cache can share it).
#pragma once

#include <string>

namespace studio::test {

// `relative` (starting with "/") below the source root.
std::string SourcePath(const std::string& relative);
// The built TavorinStudio program.
std::string StudioProgram();
// The folder of the built program, where its resource archive lies.
std::string StudioBuildDir();

} // namespace studio::test
