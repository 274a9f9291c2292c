/*
 * Checks how a graph's text form, such as "Acceleration_1_0__", becomes the five numbers of a
 * GraphSpec and is written back, and how that text then decides equality and order. Tables of
 * cases feed the parameterised tests for parsing, labels and number trimming, and single tests
 * cover the rest. Tests that expect a diagnostic hold a LogCapture while ToString runs. The
 * TrimDouble tests hold a NumericLocale first, because the decimal separator depends on it.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <limits>
#include <map>
#include <string>

#include "data/Strings.h"
#include "wx/support/NumericLocale.h"
#include "wx/support/SelectorSupport.h"
#include "support/LogCapture.h"
#include "wx/tracking/GraphSpec.h"

namespace {

using tavorin::GroupFunction;
using tavorin::ValueType;

using tavorin::test::Selector;

// The numbers are what parsing must yield. The two texts may differ: "7" gives type 7 and comes
// back as "IMA_0_0__".
struct ParseCase {
    const wchar_t* text;
    std::uint32_t type, index, subIndex, group, function;
    // The text form of the result.
    const wchar_t* textForm;
};

// GoogleTest finds this through argument-dependent lookup and prints the case with it. Without it
// a failure would show the raw bytes of the struct.
void PrintTo(const ParseCase& c, std::ostream* out) { *out << '"' << tavorin::utils::wstr2str(c.text) << '"'; }

class GraphSpecParse : public testing::TestWithParam<ParseCase> {};

TEST_P(GraphSpecParse, SetsTheFieldsAndWritesTheTextForm)
{
    const ParseCase& c = GetParam();
    const GraphSpec spec(std::wstring(c.text));
    EXPECT_EQ(spec.valueType, c.type);
    EXPECT_EQ(spec.index, c.index);
    EXPECT_EQ(spec.subIndex, c.subIndex);
    EXPECT_EQ(spec.groupFunction, c.group);
    EXPECT_EQ(spec.valueFunction, c.function);
    // Has its own expected text because writing normalises: letter case, missing parts and surplus
    // words of the input are not kept.
    EXPECT_EQ(spec.ToString(), c.textForm);
}

// A type that needs more parts falls back to Disabled without them: "Custom_3" gives type 0,
// "Custom_3_1" gives type 12, index 3, sub-index 1. A word that does not fit one field goes to a
// later one, so "Gyroscope_2_Norm" leaves the sub-index at 0 and sets group 1. An index of "-1"
// wraps to 4294967295, while a leading space or a number that is too large gives 0.
INSTANTIATE_TEST_SUITE_P(
    Texts, GraphSpecParse,
    testing::Values(ParseCase{L"Acceleration_1_0__", 1, 1, 0, 0, 0, L"Acceleration_1_0__"},
                    ParseCase{L"acceleration_x", 1, 0, 0, 0, 0, L"Acceleration_0_0__"},
                    ParseCase{L"Temperature", 4, 0, 0, 0, 0, L"Temperature_0_0__"},
                    ParseCase{L"Acceleration", 0, 0, 0, 0, 0, L"Disabled_0_0__"},
                    ParseCase{L"8", 0, 0, 0, 0, 0, L"Disabled_0_0__"},
                    ParseCase{L"7", 7, 0, 0, 0, 0, L"IMA_0_0__"},
                    ParseCase{L"Custom_3", 0, 0, 0, 0, 0, L"Disabled_0_0__"},
                    ParseCase{L"Custom_3_1", 12, 3, 1, 0, 0, L"Custom_3_1__"},
                    ParseCase{L"Disabled_5_5_Norm_FFT", 0, 0, 0, 0, 0, L"Disabled_0_0__"},
                    ParseCase{L"y", 0, 1, 0, 0, 0, L"Disabled_1_0__"},
                    ParseCase{L"Gyroscope_2_0_Norm", 3, 2, 0, 1, 0, L"Gyroscope_2_0_Norm_"},
                    ParseCase{L"Gyroscope_2_Norm", 3, 2, 0, 1, 0, L"Gyroscope_2_0_Norm_"},
                    ParseCase{L"Pressure_0_0__fft", 6, 0, 0, 0, 1, L"Pressure_0_0__FFT"},
                    ParseCase{L"Quaternion_0_0_Euler_", 9, 0, 0, 2, 0, L"Quaternion_0_0_Euler_"},
                    ParseCase{L"14_3_0__", 14, 3, 0, 0, 0, L"PDR_3_0__"},
                    // Written by ToString, so it must come back.
                    ParseCase{L"PDR_3_0__", 14, 3, 0, 0, 0, L"PDR_3_0__"},
                    ParseCase{L"pdr_11_0__", 14, 11, 0, 0, 0, L"PDR_11_0__"},
                    ParseCase{L"", 0, 0, 0, 0, 0, L"Disabled_0_0__"},
                    ParseCase{L"_", 0, 0, 0, 0, 0, L"Disabled_0_0__"},
                    ParseCase{L"ADC_-1_0__", 8, 4294967295U, 0, 0, 0, L"ADC_4294967295_0__"},
                    ParseCase{L"ADC_ 1_0__", 8, 0, 0, 0, 0, L"ADC_0_0__"},
                    ParseCase{L"ADC_99999999999999999999_0__", 8, 0, 0, 0, 0, L"ADC_0_0__"},
                    ParseCase{L"Status_12_0___extra_words", 10, 12, 0, 0, 0, L"Status_12_0__"},
                    // Trailing empty parts are dropped, so no part is left after the index.
                    ParseCase{L"Custom_3__", 0, 0, 0, 0, 0, L"Disabled_0_0__"},
                    // Empty parts inside are kept and offered on.
                    ParseCase{L"Acceleration__1", 1, 0, 0, 0, 1, L"Acceleration_0_0__FFT"}));

TEST(GraphSpec, PartsGiveWhatTheTextGives)
{
    const std::vector<std::wstring> parts{L"Acceleration", L"0", L"0", L"", L"FFT"};
    // Compares the two constructors with each other, so a change to how one treats the empty
    // fourth part must be made in the other too.
    EXPECT_EQ(GraphSpec(parts).ToString(), GraphSpec(std::wstring(L"Acceleration_0_0__FFT")).ToString());
    EXPECT_EQ(GraphSpec(std::vector<std::wstring>{}).ToString(), L"Disabled_0_0__");
}

TEST(GraphSpec, PartsAreTheFiveWords)
{
    const std::vector<std::wstring> expected{L"Acceleration", L"0", L"0", L"", L"FFT"};
    EXPECT_EQ(GraphSpec(std::wstring(L"Acceleration_0_0__FFT")).ToStringArray(), expected);
    // Group 7 and function 9 have no word. Their entries stay as empty strings, so the array keeps
    // five parts and each part keeps its position.
    EXPECT_EQ(Selector(9, 2, 0, 7, 9).ToStringArray(), (std::vector<std::wstring>{L"Quaternion", L"2", L"0", L"", L""}));
}

TEST(GraphSpec, OutOfRangeGroupFunctionIsWrittenEmptyAndLoggedOnce)
{
    const GraphSpec outOfRange = Selector(1, 0, 0, 5, 0);
    // Starts after the construction, so it collects just what ToString and the comparisons below
    // log.
    tavorin::test::LogCapture capture(0);
    EXPECT_EQ(outOfRange.ToString(), L"Acceleration_0_0__");
    // Equality goes by the text: group 5 is written as nothing, so this equals a selector with
    // group 0. The single log entry below shows that the text is built once and reused by the
    // comparisons.
    EXPECT_EQ(outOfRange, Selector(1, 0));
    EXPECT_FALSE(outOfRange < Selector(1, 0));
    EXPECT_EQ(capture.Texts(), std::vector<std::string>{"groupFunction out of range: 5"});
}

TEST(GraphSpec, OutOfRangeValueFunctionIsLogged)
{
    tavorin::test::LogCapture capture(0);
    // The selector is built inside the capture, so the one expected entry also shows that
    // construction logs nothing.
    EXPECT_EQ(Selector(6, 0, 0, 0, 2).ToString(), L"Pressure_0_0__");
    EXPECT_EQ(capture.Texts(), std::vector<std::string>{"valueFunction out of range: 2"});
}

TEST(GraphSpec, OrdersByTheTextFormNotByTheFields)
{
    const GraphSpec ten(std::wstring(L"Acceleration_10_0__"));
    const GraphSpec two(std::wstring(L"Acceleration_2_0__"));
    // The first differing character decides: the '1' of "10" comes before "2", so index 10 sorts
    // below index 2.
    EXPECT_TRUE(ten < two);
    EXPECT_TRUE(ten <= two);
    EXPECT_TRUE(two > ten);
    EXPECT_TRUE(two >= ten);
    EXPECT_TRUE(ten != two);
    // ChannelSpec's own order puts the lower index first.
    EXPECT_TRUE(static_cast<const tavorin::ChannelSpec&>(two) < static_cast<const tavorin::ChannelSpec&>(ten));
    // The map sorts with operator<, so index 10 comes first although it is inserted second.
    // Changing that operator would reorder such maps.
    std::map<GraphSpec, int> byText{{two, 2}, {ten, 10}};
    EXPECT_EQ(byText.begin()->second, 10);
}

TEST(GraphSpec, CopiesKeepTheCachedText)
{
    const GraphSpec original = Selector(3, 1);
    // Has to run before the copy, so that the copy is taken from an object that already holds its
    // text.
    EXPECT_EQ(original.ToString(), L"Gyroscope_1_0__");
    const GraphSpec copy = original;  // NOLINT: the copy is what is tested
    EXPECT_EQ(copy.ToString(), L"Gyroscope_1_0__");
}

// One number is looked up in two unrelated tables: 1 is "Acceleration" as a value type but
// "Acceleration (High G)" as a graph group.
struct WordCase {
    std::uint32_t value;
    const wchar_t* valueType;
    const wchar_t* graphGroup;
};

class GraphSpecWords : public testing::TestWithParam<WordCase> {};

TEST_P(GraphSpecWords, ValueTypesAndGraphGroups)
{
    EXPECT_EQ(GraphSpec::GetValueTypeLabel(static_cast<ValueType>(GetParam().value)), GetParam().valueType);
    EXPECT_EQ(GraphSpec::GetGraphGroupLabel(static_cast<GraphGroup>(GetParam().value)), GetParam().graphGroup);
}

// The tables have different gaps and ends: 13 has no value type but is the group "Custom", and 14
// is "PDR" but no group. Numbers past both, up to 4294967295, must give an empty text.
INSTANTIATE_TEST_SUITE_P(Values, GraphSpecWords,
                         testing::Values(WordCase{0, L"Disabled", L"Acceleration"},
                                         WordCase{1, L"Acceleration", L"Acceleration (High G)"},
                                         WordCase{5, L"AccelerationHighG", L"Temperature"},
                                         WordCase{10, L"Status", L"GNSS"}, WordCase{11, L"GPS", L"FFT"},
                                         WordCase{13, L"", L"Custom"}, WordCase{14, L"PDR", L""},
                                         WordCase{15, L"", L""}, WordCase{4294967295U, L"", L""}));

TEST(GraphSpec, FunctionWords)
{
    EXPECT_EQ(GraphSpec::GetGroupFunctionLabel(tavorin::GROUP_NORM), L"Norm");
    EXPECT_EQ(GraphSpec::GetGroupFunctionLabel(tavorin::GROUP_EULER), L"Euler");
    // 3 is the first number after GROUP_EULER, so this covers the upper edge of the table.
    EXPECT_EQ(GraphSpec::GetGroupFunctionLabel(static_cast<GroupFunction>(3)), L"");
    EXPECT_EQ(GraphSpec::GetValueFunctionLabel(tavorin::FUNCTION_FFT), L"FFT");
    EXPECT_EQ(GraphSpec::GetValueFunctionLabel(tavorin::FUNCTION_NONE), L"");
}

using studio::test::NumericLocale;

struct TrimCase {
    double value;
    const wchar_t* text;
};

class TrimDoubleText : public testing::TestWithParam<TrimCase> {};

TEST_P(TrimDoubleText, DropsTrailingZerosAndTheBareSeparator)
{
    // Fixes the separator to a dot, whatever locale the tests are started in.
    NumericLocale locale("C");
    EXPECT_EQ(TrimDouble(GetParam().value), GetParam().text);
}

// Eight decimals are kept: 1e-8 survives, while 1e-9 becomes all zeros and is trimmed to "0". Only
// zeros behind the separator may go, or 100 would shrink to "1". NaN and infinity have no
// separator and keep their text.
INSTANTIATE_TEST_SUITE_P(Values, TrimDoubleText,
                         testing::Values(TrimCase{2.5, L"2.5"}, TrimCase{2.0, L"2"}, TrimCase{100.0, L"100"},
                                         TrimCase{10.0, L"10"}, TrimCase{0.0, L"0"}, TrimCase{-0.25, L"-0.25"},
                                         TrimCase{1e-9, L"0"}, TrimCase{1e-8, L"0.00000001"},
                                         TrimCase{std::numeric_limits<double>::quiet_NaN(), L"nan"},
                                         TrimCase{-std::numeric_limits<double>::infinity(), L"-inf"}));

TEST(TrimDouble, FollowsACommaLocale)
{
    NumericLocale locale("de_DE.UTF-8");
    // A machine without this locale skips the test, as the comma could not be produced there.
    if (!locale.Active()) {
        GTEST_SKIP() << "de_DE.UTF-8 is not installed";
    }
    EXPECT_EQ(TrimDouble(2.5), L"2,5");
    // The comma has to be dropped with the zeros, so trimming cannot look for a dot alone.
    EXPECT_EQ(TrimDouble(2.0), L"2");
}

}  // namespace
