/*
 * Checks the splitting of a command line into words, with its quoting and escaping rules, and the
 * range check applied to numbers. Splitting is driven by a table of texts and expected words, plus
 * separate cases for another separator and for escaped text. The range check is tested for values
 * it returns unchanged, for the exact wording of its errors, and for NaN.
 */
#include "data/CommandLine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace tavorin::utils {
namespace {

using Words = std::vector<std::wstring>;

struct SplitCase {
    std::wstring text;
    Words words;
};

class SplitCommandLine : public testing::TestWithParam<SplitCase> {};

TEST_P(SplitCommandLine, GivesTheWords)
{
    EXPECT_EQ(splitCommandLine(GetParam().text, L' '), GetParam().words);
}

// Just the outermost quotes are removed, so a quoted value that is itself a command line can be
// split again: Y --name='a b' --k=1 would give Y, --name=a b and --k=1. An option whose quoted
// value is empty yields no word at all. A quote left open runs to the end of the text.
INSTANTIATE_TEST_SUITE_P(
    Quoting, SplitCommandLine,
    testing::Values(
        SplitCase{L"AccelConfig --hardwareType=1 --scaleX=1.5", {L"AccelConfig", L"--hardwareType=1", L"--scaleX=1.5"}},
        SplitCase{L"X --name='a b' --n=2", {L"X", L"--name=a b", L"--n=2"}},
        SplitCase{L"X --name='it\\'s'", {L"X", L"--name=it's"}},
        SplitCase{L"X --name='' --n=2", {L"X", L"--n=2"}},
        SplitCase{L"X --sub=\"Y --name='a b' --k=1\" --n=2", {L"X", L"--sub=Y --name='a b' --k=1", L"--n=2"}},
        SplitCase{L"X --sub=\"Y --sub2=\"Z --k=1\" --m=3\"", {L"X", L"--sub=Y --sub2=\"Z --k=1\" --m=3"}},
        SplitCase{L"  a   b  ", {L"a", L"b"}},
        SplitCase{L"", {}},
        SplitCase{L"a\\ b", {L"a", L"b"}},                 // an escaped separator still ends the word
        SplitCase{L"--v='x\"y'", {L"--v=x\"y"}},             // double quote inside single quotes
        SplitCase{L"a\"b c", {L"ab", L"c"}},                 // a stray double quote is dropped
        SplitCase{L"--v='open to the end", {L"--v=open to the end"}},
        SplitCase{L"--v=\"open to the end", {L"--v=open to the end"}},
        SplitCase{L"--v='a\\\\b'", {L"--v=a\\b"}},
        SplitCase{L"--v='\\'' --w='\\\"'", {L"--v='", L"--w=\""}}));  // escaped characters alone

// Adjacent separators produce no empty word, so the result has three entries and positions do not
// match the fields of the input.
TEST(SplitCommandLine, OtherSeparators)
{
    EXPECT_EQ(splitCommandLine(L"1,2.5,,x", L','), (Words{L"1", L"2.5", L"x"}));
}

TEST(SplitCommandLine, UndoesEscapeVmStringQuoting)
{
    // The quoted form of a text with every special character.
    EXPECT_EQ(splitCommandLine(L"--t='a\\'b\\\"c\\\\d e'", L' '), (Words{L"--t=a'b\"c\\d e"}));
}

TEST(CheckBounds, PassesValuesInsideAndNamesTheOthers)
{
    // Both limits are inclusive: 255 and -128 sit exactly on a bound and come back unchanged.
    EXPECT_EQ(checkBounds<unsigned>(255, 0, 255), 255u);
    EXPECT_EQ(checkBounds<int>(-128, -128, 127), -128);
    // Wrapping the calls in std::function lets one table hold checks for unsigned, int and float.
    // The messages use default stream formatting with six significant digits, hence 0.1234567
    // appears as 0.123457.
    const struct {
        std::function<void()> check;
        const char* message;
    } failures[] = {
        {[] { checkBounds<unsigned>(300, 0, 255); }, "number=300 out of range[0,255]"},
        {[] { checkBounds<unsigned>(4294967295u, 1, 255); }, "number=4294967295 out of range[1,255]"},
        {[] { checkBounds<int>(-129, -128, 127); }, "number=-129 out of range[-128,127]"},
        {[] { checkBounds<float>(1.5f, 0.0f, 1.0f); }, "number=1.5 out of range[0,1]"},
        {[] { checkBounds<float>(0.1234567f, 0.5f, 1.0f); }, "number=0.123457 out of range[0.5,1]"},
    };
    for (const auto& failure : failures) {
        try {
            failure.check();
            ADD_FAILURE() << "no error for " << failure.message;
        } catch (const std::runtime_error& error) {
            EXPECT_STREQ(error.what(), failure.message);
        }
    }
}

// NaN compares false with both limits and is returned as it came, so code that cannot handle NaN
// has to test for it separately.
TEST(CheckBounds, NaNPasses)
{
    EXPECT_TRUE(std::isnan(checkBounds<float>(std::numeric_limits<float>::quiet_NaN(), 0.0f, 1.0f)));
}

}  // namespace
}  // namespace tavorin::utils
