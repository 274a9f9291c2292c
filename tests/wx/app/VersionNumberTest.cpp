/*
 * Checks how Version reads packed numbers and wide texts into four parts, compares them, and gives
 * them back as display text or a packed number. PartsOf turns a Version into a tuple, so one
 * comparison covers all four parts.
 */
#include <gtest/gtest.h>

#include <tuple>

#include "wx/app/VersionNumber.h"

namespace {

using Parts = std::tuple<unsigned, unsigned, unsigned, unsigned>;

Parts PartsOf(const Version& version)
{
    return {version.major, version.minor, version.patch, version.build};
}

TEST(VersionNumber, PackedNumbersReadInBase100)
{
    // Pairs of digits are taken from the top: 30801 is 3, 08, 01 with no build. 4294967295 has
    // five pairs, and the last one, 95, is dropped.
    const std::pair<std::uint32_t, Parts> cases[] = {
        {3080104U, {3, 8, 1, 4}}, {30801U, {3, 8, 1, 0}}, {1000000U, {1, 0, 0, 0}},
        {5U, {5, 0, 0, 0}},       {0U, {0, 0, 0, 0}},     {4294967295U, {42, 94, 96, 72}},
    };
    for (const auto& [packed, parts] : cases) {
        EXPECT_EQ(PartsOf(Version(packed)), parts) << packed;
    }
}

TEST(VersionNumber, TextsAreCleanedBeforeReading)
{
    // A number after the plus replaces a fourth part, an empty part counts as 0, and dropped
    // letters join their neighbours, so "3b4" reads as 34.
    const std::pair<const wchar_t*, Parts> cases[] = {
        {L"3.8.1.4 (master-1a2b3c4d)", {3, 8, 1, 4}},
        {L"v1.2.3+45", {1, 2, 3, 45}},
        {L"1.2.3.4+5", {1, 2, 3, 5}},
        {L"1.2", {1, 2, 0, 0}},
        {L"1..3", {1, 0, 3, 0}},
        {L"+5", {0, 0, 0, 5}},
        {L"", {0, 0, 0, 0}},
        {L"1.2.3-beta+7", {1, 2, 3, 0}},
        {L"1.2.3b4", {1, 2, 34, 0}},
        {L"1.2.3.4.5+6+7", {1, 2, 3, 6}},
    };
    for (const auto& [text, parts] : cases) {
        EXPECT_EQ(PartsOf(Version(std::wstring(text))), parts) << std::wstring(text).size();
    }
}

TEST(VersionNumber, PartsCompareAsNumbersInOrder)
{
    // Compared as text, "1.10" would come before "1.9".
    EXPECT_TRUE(Version(std::wstring(L"1.10.0.0")) > Version(std::wstring(L"1.9.9.9")));
    EXPECT_FALSE(Version(std::wstring(L"1.9.9.9")) > Version(std::wstring(L"1.10.0.0")));
    const Version same(std::wstring(L"1.2.3.4"));
    EXPECT_FALSE(same > Version(std::wstring(L"1.2.3.4")));
    EXPECT_TRUE(Version(std::wstring(L"1.2.3.5")) > same);
}

TEST(VersionNumber, DisplayTextShowsTheBuildWithItsPrefix)
{
    const Version withBuild(3080104U);
    EXPECT_EQ(withBuild.ToString(L""), L"v3.8.1.4");
    EXPECT_EQ(withBuild.ToString(L"+"), L"v3.8.1+4");
    const Version noBuild(30801U);
    EXPECT_EQ(noBuild.ToString(L""), L"v3.8.1");
    EXPECT_EQ(noBuild.ToString(L"+"), L"v3.8.1");
    EXPECT_EQ(Version(std::wstring(L"9.9.9")).Packed(), 9090900U);
}

}  // namespace
