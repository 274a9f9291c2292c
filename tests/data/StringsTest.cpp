/*
 * Checks the text helpers on small inputs: trimming, prefix and suffix tests, replacement, case,
 * UTF-8 conversion, and the fixed texts for booleans, sample rates and quoted strings. Trimming
 * and replacement run each table row twice, as a narrow string and as its widened copy, so both
 * forms have to agree. The helpers for trimming, replacing and case change their argument in
 * place, whereas the conversions return a new string.
 */
#include "data/Strings.h"

#include <gtest/gtest.h>

#include <string>

namespace tavorin::utils {
namespace {

TEST(Trim, RemovesLeadingAndTrailingWhiteSpace)
{
    const struct {
        std::string in;
        std::string out;
    } cases[] = {{"  a b \t", "a b"}, {"", ""}, {" \n ", ""}, {"\r\va\f", "a"}, {"x", "x"}};
    for (const auto& c : cases) {
        std::string narrow = c.in;
        trim(narrow);
        EXPECT_EQ(narrow, c.out);
        // Widening character by character is correct here because the table holds ASCII only.
        std::wstring wide(c.in.begin(), c.in.end());
        trim(wide);
        EXPECT_EQ(wide, std::wstring(c.out.begin(), c.out.end()));
    }
    std::wstring wide = L"\u3000x\u00A0";  // outside the narrow white-space class
    trim(wide);
    EXPECT_EQ(wide, L"\u3000x\u00A0");
}

TEST(PrefixSuffix, MatchExactly)
{
    EXPECT_TRUE(hasPrefix(std::string(""), std::string("")));
    EXPECT_TRUE(hasPrefix(std::string("abc"), std::string("")));
    EXPECT_TRUE(hasSuffix(std::wstring(L""), std::wstring(L"")));
    EXPECT_TRUE(hasPrefix(std::wstring(L"abc"), std::wstring(L"ab")));
    // A prefix longer than the text must be refused without reading past its end.
    EXPECT_FALSE(hasPrefix(std::string("ab"), std::string("abc")));
    EXPECT_TRUE(hasSuffix(std::string("file.tvlog"), std::string(".tvlog")));
    EXPECT_FALSE(hasSuffix(std::wstring(L"ab"), std::wstring(L"xab")));
}

TEST(ReplaceAll, ReplacesNonOverlappingOccurrencesOnce)
{
    // The search goes on behind each inserted text: "aaaa" becomes "aa" and is not reduced again,
    // and replacing "x" with "xx" comes to an end. An empty search text changes nothing.
    const struct {
        std::string text, from, to, out;
    } cases[] = {
        {"aaaa", "aa", "a", "aa"},
        {"axbx", "x", "xx", "axxbxx"},
        {"abc", "", "z", "abc"},
        {"abc", "d", "z", "abc"},
        {"abab", "ab", "", ""},
    };
    for (const auto& c : cases) {
        std::string narrow = c.text;
        replaceAll(narrow, c.from, c.to);
        EXPECT_EQ(narrow, c.out);
        std::wstring wide(c.text.begin(), c.text.end());
        replaceAll(wide, std::wstring(c.from.begin(), c.from.end()), std::wstring(c.to.begin(), c.to.end()));
        EXPECT_EQ(wide, std::wstring(c.out.begin(), c.out.end()));
    }
}

TEST(Case, ConvertsInPlace)
{
    std::wstring text = L"MiXeD 123";
    toLower(text);
    EXPECT_EQ(text, L"mixed 123");
    toUpper(text);
    EXPECT_EQ(text, L"MIXED 123");
}

TEST(Utf8, EncodesAndDecodes)
{
    EXPECT_EQ(wstr2str(L"\u00E9"), "\xC3\xA9");
    EXPECT_EQ(wstr2str(L"\U0001F600"), "\xF0\x9F\x98\x80");
    EXPECT_EQ(str2wstr("\xC3\xA9"), L"\u00E9");
    // A leading byte order mark is kept as a character, not stripped.
    EXPECT_EQ(str2wstr("\xEF\xBB\xBFx"), L"\uFEFFx");
    EXPECT_EQ(str2wstr(""), L"");
    EXPECT_EQ(wstr2str(L""), "");
}

TEST(Utf8, FallsBackOneUnitPerCharacter)
{
    // A character beyond U+10FFFF cannot be encoded: every character keeps
    // its low eight bits.
    std::wstring text = L"a";
    // The first code point past the limit is 0x110000, so this one cannot be encoded. Its low byte
    // 0x41 is "A". The value needs a wchar_t wider than 16 bits.
    text.push_back(static_cast<wchar_t>(0x110041));
    EXPECT_EQ(wstr2str(text), "aA");
    // Invalid UTF-8 (a lone lead byte, an overlong form, a surrogate).
    EXPECT_EQ(str2wstr("\xE9"), std::wstring(1, static_cast<wchar_t>(-0x17)));
    // Rejected input yields one wide character per byte, hence sizes 2 and 3 instead of a single
    // decoded character.
    EXPECT_EQ(str2wstr("\xC0\x80").size(), 2u);
    EXPECT_EQ(str2wstr("\xED\xA0\x80").size(), 3u);
    // A byte that went both ways comes back unchanged.
    const std::string bytes = "\xE9\xFFz";
    // 0xE9 decodes to a negative wide character, which cannot be encoded either, so the way back
    // also falls to the low eight bits and restores the byte.
    EXPECT_EQ(wstr2str(str2wstr(bytes)), bytes);
}

TEST(BoolTexts, AreFixedWords)
{
    EXPECT_EQ(boolToString(true), L"true");
    EXPECT_EQ(boolToString(false), L"false");
    EXPECT_EQ(boolToYesNo(true), L"yes");
    EXPECT_EQ(boolToYesNo(false), L"no");
}

TEST(SampleRate, ShortestTwoDecimalText)
{
    // Rounded to two decimals, then stripped of trailing zeros: 25/2 is "12.5", 200/3 is "66.67",
    // 1/200 rounds up to "0.01" and 1/1000 down to "0". Zeros before the point stay, as in "200".
    // A zero denominator gives "0".
    const struct {
        unsigned numerator, denominator;
        std::wstring text;
    } cases[] = {
        {100, 1, L"100"},     {25, 2, L"12.5"},   {1, 3, L"0.33"},     {0, 0, L"0"},
        {0, 5, L"0"},         {1, 200, L"0.01"},  {1, 1000, L"0"},     {1000, 3, L"333.33"},
        {2000, 10, L"200"},   {200, 3, L"66.67"}, {5, 0, L"0"},
        // Rates beyond the classic nine-character buffer are still whole.
        {4294967295u, 1, L"4294967295"}, {4294967295u, 3, L"1431655765"}, {999999999u, 1, L"999999999"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(sampleRateToString(c.numerator, c.denominator), c.text) << c.numerator << "/" << c.denominator;
    }
}

TEST(EscapeVmString, QuotesAndEscapes)
{
    // The result is wrapped in single quotes, and a backslash goes before either kind of quote and
    // before a backslash.
    EXPECT_EQ(escapeVmString(L"a'b"), L"'a\\'b'");
    EXPECT_EQ(escapeVmString(L""), L"''");
    EXPECT_EQ(escapeVmString(L"x\"y\\z"), L"'x\\\"y\\\\z'");
}

}  // namespace
}  // namespace tavorin::utils
