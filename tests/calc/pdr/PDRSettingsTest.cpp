/*
 * Checks that tracking settings survive the way through option text and are found again per source
 * and node. The text tests parse a string into PDRSettings, print it and compare the result with
 * the full default text or an edited copy; numbers that cannot be read or lie out of range must
 * throw. The store tests write with SetSettings and read with GetSettings, which work on static
 * members of PDRHandler, so their fixture clears these around each test.
 */
#include <gtest/gtest.h>

#include <boost/program_options.hpp>

#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "calc/pdr/PDRHandler.h"
#include "calc/pdr/PDR_API.h"
#include "support/LogCapture.h"

namespace tavorin::pdr {
namespace {

// The full text of default settings, in the order in which the options are printed. The cases
// below edit copies of it, so a changed default has to be changed here and in the items they
// search for.
const std::wstring kDefaultText =
    L"PDRSettings --enableLogging=false --usePressureAltitude=true --zeroInitialAltitude=true "
    L"--autoCompassGain=false --posX=0 --posY=0 --posZ=0 --heading=0 --threshLow=70 --threshHigh=150 "
    L"--timeStance=0.075 --timeLead=0.2 --timeStill=5 --maxLost=0.025 --gravityBuffer=0.5 --pressureBuffer=0.1 "
    L"--magnitudeBuffer=0.1 --compassBuffer=0.125 --preserveInterval=0";

// The second check feeds the printed text back in, so the parser must accept what ToString writes.
TEST(PDRSettingsTest, DefaultsWriteTheBooleansFirst)
{
    EXPECT_EQ(PDRSettings().ToString(), kDefaultText);
    EXPECT_EQ(PDRSettings(kDefaultText).ToString(), kDefaultText);
}

// expected is the whole printed text, not just the changed option, so a case also fails when
// another field is disturbed.
struct TextCase {
    std::string name;
    std::wstring text;
    std::wstring expected;
};

class PDRSettingsText : public testing::TestWithParam<TextCase> {};

TEST_P(PDRSettingsText, ReadsGivenOptionsAndKeepsTheRest)
{
    EXPECT_EQ(PDRSettings(GetParam().text).ToString(), GetParam().expected);
}

// The text with one item replaced.
std::wstring withItem(const std::wstring& item, const std::wstring& replaced, std::wstring text = kDefaultText)
{
    // The replaced item must occur in the text: otherwise find gives npos and replace throws
    // std::out_of_range.
    text.replace(text.find(replaced), replaced.size(), item);
    return text;
}

// The nested calls work from the inside out, each changing one item in the result of the one
// before. A flag given as 1 is printed as true, and 12.3456789 is printed with six significant
// digits as 12.3457.
INSTANTIATE_TEST_SUITE_P(
    Cases, PDRSettingsText,
    testing::Values(
        TextCase{"OnlyThreshLow", L"PDRSettings --threshLow=60", withItem(L"--threshLow=60", L"--threshLow=70")},
        TextCase{"UnknownOptionIgnored", L"PDRSettings --stepLength=0.7 --threshHigh=140",
                 withItem(L"--threshHigh=140", L"--threshHigh=150")},
        TextCase{"Empty", L"", kDefaultText},
        TextCase{"HeadingToSixDigits", L"PDRSettings --heading=12.3456789",
                 withItem(L"--heading=12.3457", L"--heading=0")},
        TextCase{"FlagsAndInterval", L"PDRSettings --enableLogging=true --autoCompassGain=1 --preserveInterval=30",
                 withItem(L"--preserveInterval=30",
                          L"--preserveInterval=0",
                          withItem(L"--autoCompassGain=true", L"--autoCompassGain=false",
                                   withItem(L"--enableLogging=true", L"--enableLogging=false")))}),
    [](const testing::TestParamInfo<TextCase>& info) { return info.param.name; });

// 4000000000 is above 2147483647, so the interval would not survive a signed 32-bit read. The
// heading already has six significant digits and so comes back unchanged.
TEST(PDRSettingsTest, EveryFieldSurvivesTheTextForm)
{
    // Every value differs from its default, so each item is read and written.
    const std::wstring changed =
        L"PDRSettings --enableLogging=true --usePressureAltitude=false --zeroInitialAltitude=false "
        L"--autoCompassGain=true --posX=1.5 --posY=-2.25 --posZ=3 --heading=12.3457 --threshLow=61 "
        L"--threshHigh=151 --timeStance=0.08 --timeLead=0.3 --timeStill=6 --maxLost=0.05 --gravityBuffer=0.6 "
        L"--pressureBuffer=0.2 --magnitudeBuffer=0.3 --compassBuffer=0.25 --preserveInterval=4000000000";
    const PDRSettings read(changed);
    EXPECT_EQ(read.ToString(), changed);
    EXPECT_EQ(PDRSettings(read.ToString()).ToString(), changed);
    EXPECT_EQ(read.preserveInterval, 4000000000U);
    EXPECT_FALSE(read.zeroInitialAltitude);

    // A value set in code with more digits loses them in the text form, so text is not an exact
    // copy of the settings.
    PDRSettings precise;
    precise.heading = 12.3456789;
    EXPECT_EQ(PDRSettings(precise.ToString()).heading, 12.3457);
}

TEST(PDRSettingsTest, ABadNumberIsLoggedAsAWarningAndThrown)
{
    // This capture level lets the warning through; the level of -2 further down does not.
    test::LogCapture log(-1);
    std::string thrown;
    try {
        PDRSettings(L"PDRSettings --threshLow=abc");
    } catch (const std::runtime_error& error) {
        thrown = error.what();
    }
    // rfind with position 0 matches at the start of the text or not at all, so this checks a
    // prefix.
    EXPECT_EQ(thrown.rfind("PDRSettings exception: ", 0), 0U) << thrown;
    const std::vector<std::string> lines = log.Lines();
    ASSERT_EQ(lines.size(), 1U);
    test::LogLine line;
    ASSERT_TRUE(test::ParseLogLine(lines[0], line));
    EXPECT_EQ(line.text, thrown);
    EXPECT_EQ(line.file, "calc/pdr/PDR_API.cpp");

    // The exception must come whether or not the warning is logged.
    test::LogCapture quiet(-2);
    EXPECT_THROW(PDRSettings(L"PDRSettings --threshLow=abc"), std::runtime_error);
    EXPECT_TRUE(quiet.Lines().empty());
}

// The windows are allocated per node from these lengths: at most a minute.
TEST(PDRSettingsTest, WindowLengthsAreBounded)
{
    // Four keys with five bad values each give twenty expected errors, which this level keeps out
    // of the log.
    test::LogCapture quiet(-2);
    // Both ends, 0 and 60, are allowed, and 60.001 is just past the upper one. The value inf can
    // be read as a number, so the range check has to refuse it.
    for (const std::wstring key : {L"gravityBuffer", L"pressureBuffer", L"magnitudeBuffer", L"compassBuffer"}) {
        EXPECT_NO_THROW(PDRSettings(L"PDRSettings --" + key + L"=60")) << key.c_str();
        EXPECT_NO_THROW(PDRSettings(L"PDRSettings --" + key + L"=0")) << key.c_str();
        for (const std::wstring value : {L"60.001", L"1e5", L"1e7", L"-0.1", L"inf"}) {
            // Stays empty if nothing is thrown, and the search below then fails the test.
            std::string thrown;
            try {
                PDRSettings(L"PDRSettings --" + key + L"=" + value);
            } catch (const std::runtime_error& error) {
                thrown = error.what();
            }
            EXPECT_NE(thrown.find("out of range["), std::string::npos) << thrown;
        }
    }
}

// The names must come in the same order as in kDefaultText. An option added to the settings has to
// be added to both lists.
TEST(PDRSettingsTest, DescriptionListsEveryOptionInTextOrder)
{
    const auto description = PDRSettings::GetOptionDescription();
    std::ostringstream printed;
    printed << description;
    EXPECT_EQ(printed.str().rfind("Allowed PDRSettings options:\n", 0), 0U) << printed.str();
    std::vector<std::string> keys;
    for (const auto& option : description.options()) {
        keys.push_back(option->long_name());
        EXPECT_EQ(option->description(), "");
    }
    const std::vector<std::string> expected = {
        "enableLogging", "usePressureAltitude", "zeroInitialAltitude", "autoCompassGain", "posX",
        "posY",          "posZ",                "heading",             "threshLow",       "threshHigh",
        "timeStance",    "timeLead",            "timeStill",           "maxLost",         "gravityBuffer",
        "pressureBuffer", "magnitudeBuffer",    "compassBuffer",       "preserveInterval"};
    EXPECT_EQ(keys, expected);
}

// ---- The store ------------------------------------------------------------------

class PDRStore : public testing::Test {
protected:
    void SetUp() override { clear(); }
    void TearDown() override { clear(); }

    // Sets the flag directly instead of calling Enable(false), so listeners registered by
    // Enable(true) would stay. A test that enables must therefore disable again itself.
    static void clear()
    {
        const std::lock_guard<std::mutex> lock(PDRHandler::pdrSettingsMutex);
        PDRHandler::pdrSettings.clear();
        PDRHandler::defaultPdrSettings = PDRSettings();
        PDRHandler::m_enabled = false;
    }

    static PDRSettings withThreshLow(double value)
    {
        PDRSettings s;
        s.threshLow = value;
        return s;
    }
};

// The lookup goes from the node's entry to the entry for node 0 and then to the defaults. With {0:
// 71, 5: 72} node 5 gets 72; with just {6: 73} it gets 70, as another node's entry does not count.
TEST_F(PDRStore, NodeEntryThenSourceEntryThenDefaults)
{
    struct Case {
        std::vector<std::pair<unsigned, double>> stored;  // node, threshLow for source "port"
        double expectedFor5;
    };
    const Case cases[] = {{{}, 70}, {{{0, 71}}, 71}, {{{0, 71}, {5, 72}}, 72}, {{{6, 73}}, 70}};
    for (const Case& c : cases) {
        // Without this, the entry for node 0 would remain from the case before, and the last case
        // would find 71 instead of 70.
        clear();
        for (const auto& [node, value] : c.stored) {
            SetSettings(withThreshLow(value), L"port", node);
        }
        EXPECT_EQ(GetSettings(L"port", 5).threshLow, c.expectedFor5);
        EXPECT_EQ(GetSettings(L"other", 5).threshLow, 70);
    }
}

// With an empty source the node number 5 is ignored and no entry is added, so the map still holds
// just "port". That entry keeps 71, since stored settings do not follow later changes of the
// defaults.
TEST_F(PDRStore, AnEmptySourceChangesOnlyTheDefaults)
{
    SetSettings(withThreshLow(71), L"port", 0);
    SetSettings(withThreshLow(55), L"", 5);
    EXPECT_EQ(GetSettings(L"other", 0).threshLow, 55);
    EXPECT_EQ(GetSettings(L"port", 5).threshLow, 71);
    EXPECT_EQ(PDRHandler::pdrSettings.size(), 1U);
    SetSettings(withThreshLow(72), L"port", 0);
    EXPECT_EQ(GetSettings(L"port", 0).threshLow, 72);
}

TEST_F(PDRStore, EnabledOnlyAfterEnable)
{
    EXPECT_FALSE(IsEnabled());
    Enable(true);
    EXPECT_TRUE(IsEnabled());
    Enable(false);
    EXPECT_FALSE(IsEnabled());
}

}  // namespace
}  // namespace tavorin::pdr
