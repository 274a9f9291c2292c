/*
 * Answers what the product is and which build is running, from constants kept here and values that
 * the build defines in a generated source. The longer texts are put together from the single
 * getters, so a change to one getter also shows in them.
 */
#include "dll/Version.h"

#include <sstream>

#include "data/Strings.h"

namespace tavorin::version {

namespace build {
// Filled in by the build (generated/VersionInfo.cpp).
extern const int kMajor, kMinor, kUpdate, kBuild;
extern const char* const kRevision;
extern const char* const kBuildDate;
extern const char* const kCopyRight;
}  // namespace build

namespace {
constexpr const char* kProductName = "Tavorin Studio";
constexpr const char* kBranch = "master";
constexpr const char* kBuildSuffix = "";
}  // namespace

std::wstring GetProductName() { return utils::str2wstr(kProductName); }
// The description is the product name again.
std::wstring GetDescription() { return utils::str2wstr(kProductName); }
int GetMajorVersion() { return build::kMajor; }
int GetMinorVersion() { return build::kMinor; }
int GetUpdateVersion() { return build::kUpdate; }
int GetBuildVersion() { return build::kBuild; }
std::wstring GetBuildSuffix() { return utils::str2wstr(kBuildSuffix); }
std::wstring GetBranch() { return utils::str2wstr(kBranch); }
// With the branch "master" and the revision "1a2b3c4d" this gives "master-1a2b3c4d".
std::wstring GetRevision() { return GetBranch() + L"-" + utils::str2wstr(build::kRevision); }
std::wstring GetBuildDate() { return utils::str2wstr(build::kBuildDate); }
std::wstring GetCopyRight() { return utils::str2wstr(build::kCopyRight); }

std::wstring GetVersion(bool withBuild, bool withSuffix)
{
    std::wostringstream text;
    text << GetMajorVersion() << L'.' << GetMinorVersion() << L'.' << GetUpdateVersion();
    if (withBuild) {
        text << L'.' << GetBuildVersion();
    }
    // No separator is added, so a suffix has to bring its own.
    if (withSuffix) {
        text << GetBuildSuffix();
    }
    return text.str();
}

}  // namespace tavorin::version

namespace tavorin {

std::wstring GetLibraryVersionFull()
{
    // Both parts are always asked for here, so this text changes with each new build number.
    return version::GetVersion(true, true) + L" (" + version::GetRevision() + L")";
}

}  // namespace tavorin
