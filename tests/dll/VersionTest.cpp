#include "dll/Version.h"

#include <gtest/gtest.h>

#include <regex>

#include "data/Strings.h"

namespace tavorin::version {
namespace {

TEST(Version, ComposedTexts)
{
    EXPECT_EQ(GetVersion(true, false), L"3.8.1.4");
    EXPECT_EQ(GetVersion(false, true), L"3.8.1");
    EXPECT_EQ(GetVersion(false, false), L"3.8.1");
    EXPECT_EQ(GetVersion(true, true), L"3.8.1.4" + GetBuildSuffix());
}

TEST(Version, IdentityTexts)
{
    EXPECT_EQ(GetProductName(), L"Tavorin Studio");
    EXPECT_EQ(GetDescription(), GetProductName());
    EXPECT_EQ(GetBranch(), L"master");
    EXPECT_TRUE(std::regex_match(utils::wstr2str(GetRevision()), std::regex("master-[0-9a-f]{8}")));
    EXPECT_TRUE(std::regex_match(utils::wstr2str(GetBuildDate()),
                                 std::regex(R"(\d\d [A-Z][a-z]{2} \d{4} \d\d:\d\d:\d\d)")));
    const std::wstring copyRight = GetCopyRight();
    EXPECT_FALSE(copyRight.empty());
    EXPECT_EQ(copyRight.find(L'\n'), std::wstring::npos);
}

}  // namespace
}  // namespace tavorin::version
