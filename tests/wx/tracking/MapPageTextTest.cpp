// The texts between the map window and its page: numbers in the C form,
// script string literals, the position a page posts and the panel's fields.
#include <gtest/gtest.h>

#include <clocale>
#include <limits>
#include <string>

#include "wx/tracking/MapPageText.h"

namespace studio::map {
namespace {

TEST(MapPageText, StringLiteralsEscapeWhatCouldEndOrBreakTheCall)
{
    // Each pair holds the raw text and the literal's expected content, itself escaped once more
    // for C++: "x\\');" stands for x\');. The string with the bytes E2 80 A8 is split before its
    // "b" because a hex escape would take the b as another digit. U+2028 and U+2029 count as line
    // ends in older JavaScript, and "</script>" would close the element in HTML, so both are
    // escaped, while an accented letter passes unchanged.
    const std::pair<wxString, wxString> cases[] = {
        {"http://x/y.png", "http://x/y.png"},
        {"wxfs:////tmp/t/img.png", "wxfs:////tmp/t/img.png"},
        {"x');alert(1);//", "x\\');alert(1);//"},
        {"a\\b", "a\\\\b"},
        {"say \"hi\"", "say \\\"hi\\\""},
        {"line\nbreak\rend", "line\\nbreak\\rend"},
        {wxString("tab\there"), "tab\\u0009here"},
        {wxString::FromUTF8("a\xE2\x80\xA8" "b\xE2\x80\xA9"), "a\\u2028b\\u2029"},
        {"</script><script>", "<\\/script><script>"},
        {wxString::FromUTF8("caf\xC3\xA9"), wxString::FromUTF8("caf\xC3\xA9")},
    };
    for (const auto& [text, literal] : cases) {
        EXPECT_EQ(ScriptStringText(text), literal) << text;
    }
}

TEST(MapPageText, PostedPositionIsCutNotRounded)
{
    struct Case {
        const char* message;
        const char* first;
        const char* second;
    };
    // Splitting checks no range, so 150 comes through as it is. A message that stops early fills
    // only the first text, and one without numbers leaves both empty.
    const Case cases[] = {
        {"{\"lat\":52.123456789,\"lng\":6.98765}", "52.123456789", "6.98765"},
        {"{\"lat\":150,\"lng\":20.5}", "150", "20.5"},
        {"{\"lat\":1", "1", ""},
        {"nothing", "", ""},
    };
    for (const Case& entry : cases) {
        wxString first;
        wxString second;
        SplitPosition(entry.message, first, second);
        EXPECT_EQ(first, entry.first) << entry.message;
        EXPECT_EQ(second, entry.second) << entry.message;
    }
    // The cut works on the text: at six decimals rounding would give 52.123457, and at two 52.13.
    // A number without a point stays as it is.
    EXPECT_EQ(CutDecimals("52.123456789", 6), "52.123456");
    EXPECT_EQ(CutDecimals("52.129999", 2), "52.12");
    EXPECT_EQ(CutDecimals("150", 2), "150");
    EXPECT_EQ(CutDecimals("0.0000001235", 6), "0.000000");
}

TEST(MapPageText, FieldsNeedExactlyTheirNumbers)
{
    struct Case {
        const char* text;
        std::size_t count;
        bool valid;
    };
    // One separator may follow the last number, but an empty field between two others is refused,
    // as are a missing or extra number and a decimal comma.
    const Case cases[] = {{"1.5;2", 2, true},  {"1.5;2;", 2, true}, {"1.5", 2, false},  {"1.5;2;3", 2, false},
                          {"1.5;;2", 2, false}, {"1.5;x", 2, false}, {"45", 1, true},   {"", 1, false},
                          {"1,5", 1, false},    {"0;0;1;1", 4, true}, {"1;2;3", 4, false}};
    for (const Case& entry : cases) {
        // The vector starts with one element, so a size of 1 after a refused text shows that the
        // caller's list was not emptied or half filled.
        std::vector<double> numbers{99};
        EXPECT_EQ(ParseNumbers(entry.text, entry.count, numbers), entry.valid) << entry.text;
        EXPECT_EQ(numbers.size(), entry.valid ? entry.count : 1U) << entry.text;
    }
}

TEST(MapPageText, NumbersKeepTheDecimalPointInAnyLocale)
{
    // Copied into a string because a later setlocale call may overwrite the returned text.
    const std::string saved = std::setlocale(LC_NUMERIC, nullptr);
    for (const char* locale : {"C", "de_DE.UTF-8", "nl_NL.UTF-8"}) {
        // A locale that is not installed is skipped; "C" exists on every system, so at least one
        // pass runs.
        if (std::setlocale(LC_NUMERIC, locale) == nullptr) {
            continue;
        }
        EXPECT_EQ(ScriptNumber(52.25), "52.25") << locale;
        EXPECT_EQ(ScriptNumber(-3), "-3") << locale;
        EXPECT_EQ(FixedNumber(2), "2.000000") << locale;
    }
    // The locale belongs to the whole process, so other tests would inherit the last one tried.
    std::setlocale(LC_NUMERIC, saved.c_str());
}

TEST(MapPageText, TrackArraysWriteNonFiniteNumbersThePageCanSkip)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    TrackArrays markers;
    markers.Add(52.1, 6.9, 90, "'a'", true);
    // The C forms "nan" and "inf" are not names JavaScript knows. Coordinates become null and the
    // third value undefined, and the entry itself stays, so the four arrays of the call keep the
    // same length and index.
    markers.Add(nan, -inf, nan, "'b'", true);
    markers.Add(1.5, 2, inf, "'c'", false);
    EXPECT_EQ(markers.MarkerCall("appendPDRTrack", 5),
              "appendPDRTrack(5, [[52.1,6.9],[null,null],[1.5,2]], [90,undefined,undefined], ['a','b','c'], [1,1,0]);");
    TrackArrays line;
    EXPECT_EQ(line.LineCall("setGPSTrack", 7, "'p'"), "setGPSTrack(7, [], 'p');");
    // Each coordinate is replaced on its own: the valid 0 stays beside the null.
    line.AddPosition(0, nan);
    line.AddPosition(-0.5, 3);
    EXPECT_EQ(line.LineCall("setGPSTrack", 7, "'p'"), "setGPSTrack(7, [[0,null],[-0.5,3]], 'p');");
}

}  // namespace
}  // namespace studio::map
