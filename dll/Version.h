// What the software is and which build it is.
#pragma once

#include <string>

namespace tavorin::version {

std::wstring GetProductName();
std::wstring GetDescription();
int GetMajorVersion();
int GetMinorVersion();
int GetUpdateVersion();
int GetBuildVersion();
std::wstring GetBuildSuffix();
std::wstring GetBranch();
// The branch, "-" and the short source revision.
std::wstring GetRevision();
// Day, month, year and time of the build, e.g. "03 Apr 2026 15:21:53".
std::wstring GetBuildDate();
std::wstring GetCopyRight();
// major.minor.update, then ".build" and the suffix when asked for.
std::wstring GetVersion(bool withBuild, bool withSuffix);

}  // namespace tavorin::version

namespace tavorin {

// The version with build number and suffix, then the revision in
// parentheses, e.g. "3.8.1.4 (master-1a2b3c4d)".
std::wstring GetLibraryVersionFull();

}  // namespace tavorin
