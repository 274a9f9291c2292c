/*
 * Pins the version and identity texts the library reports: fixed values are compared exactly,
 * while the revision and build date, which vary between builds, are matched only by shape.
 */
#include "dll/Version.h"

#include <gtest/gtest.h>


#include "data/Strings.h"
#include "support/TextShape.h"

namespace tavorin::version {
namespace {

TEST(Version, ComposedTexts)
{
    EXPECT_EQ(GetVersion(true, false), L"3.8.1.4");
    // The build suffix needs the fourth number: asking for the suffix alone gives the same
    // L"3.8.1" as asking for neither.
    EXPECT_EQ(GetVersion(false, true), L"3.8.1");
    EXPECT_EQ(GetVersion(false, false), L"3.8.1");
    EXPECT_EQ(GetVersion(true, true), L"3.8.1.4" + GetBuildSuffix());
}

TEST(Version, IdentityTexts)
{
    EXPECT_EQ(GetProductName(), L"Tavorin Studio");
    EXPECT_EQ(GetDescription(), GetProductName());
    EXPECT_EQ(GetBranch(), L"master");
    EXPECT_TRUE(test::HasShape(utils::wstr2str(GetRevision()), "master-xxxxxxxx"));
    EXPECT_TRUE(test::HasShape(utils::wstr2str(GetBuildDate()), "99 Aaa 9999 99:99:99"));
    const std::wstring copyRight = GetCopyRight();
    EXPECT_FALSE(copyRight.empty());
    EXPECT_EQ(copyRight.find(L'\n'), std::wstring::npos);
}

TEST(Version, LibraryVersionFull)
{
    const std::wstring full = GetLibraryVersionFull();
    EXPECT_EQ(full, GetVersion(true, true) + L" (" + GetRevision() + L")");
    // Nothing after the closing parenthesis.
    EXPECT_TRUE(test::HasShape(utils::wstr2str(full),
                               "3.8.1.4" + utils::wstr2str(GetBuildSuffix()) + " (master-xxxxxxxx)"));
}

}  // namespace
}  // namespace tavorin::version
