/*
 * Pins down how TavorinStudioConfig names plot channels and finds a channel again from its name.
 * GetLabel looks in the `labels` map first, falls back to a built-in or generated text, makes it
 * unique and stores it there; SetLabel writes to the same map but refuses clashes.
 * GetGraphSpecFromLabel goes the other way. Because GetLabel writes, the order of calls on one
 * object matters, so the tests start from a config of their own.
 */
#include <gtest/gtest.h>

#include "data/Strings.h"
#include "wx/support/SelectorSupport.h"
#include "wx/settings/TavorinStudioConfig.h"

namespace {

using tavorin::test::Selector;

GraphSpec FromText(const wchar_t* text) { return GraphSpec(std::wstring(text)); }

TEST(StudioLabels, BuiltInLabelIsHandedOutAndKept)
{
    TavorinStudioConfig config;
    const GraphSpec accelerationX = FromText(L"Acceleration_0_0__");
    EXPECT_EQ(config.GetLabel(accelerationX), wxString(L"Acceleration X (m/s\u00b2)"));
    // Asking for the label has stored it, so the map now has one entry.
    ASSERT_EQ(config.labels.size(), 1U);
    // Changing the stored entry by hand shows that the second call reads the map and not the
    // built-in table.
    config.labels[accelerationX] = wxT("kept");
    EXPECT_EQ(config.GetLabel(accelerationX), wxT("kept"));
}

TEST(StudioLabels, ATakenLabelGetsTheNextFreeSuffix)
{
    TavorinStudioConfig config;
    const wxString label(L"Acceleration X (m/s\u00b2)");
    ASSERT_TRUE(config.SetLabel(FromText(L"Compass_0_0__"), label));
    // Numbering starts at 2: the plain label belongs to the compass channel, so the acceleration
    // channel gets the same text with " -2".
    EXPECT_EQ(config.GetLabel(FromText(L"Acceleration_0_0__")), label + wxT(" -2"));

    TavorinStudioConfig third;
    ASSERT_TRUE(third.SetLabel(FromText(L"Compass_0_0__"), label));
    // Sorted before the compass entry: found only by scanning again.
    ASSERT_TRUE(third.SetLabel(FromText(L"ADC_0_0__"), label + wxT(" -2")));
    // The plain label and " -2" are both taken, so " -3" is the first free one. A single pass over
    // the map would meet the ADC entry before it had a reason to look for " -2".
    EXPECT_EQ(third.GetLabel(FromText(L"Acceleration_0_0__")), label + wxT(" -3"));
}

TEST(StudioLabels, BuiltInFlagReplacesTheUsersLabel)
{
    TavorinStudioConfig config;
    const GraphSpec roll = FromText(L"Quaternion_0_0_Euler_");
    ASSERT_TRUE(config.SetLabel(roll, wxT("Mine")));
    // With the flag set, the stored "Mine" is ignored and also overwritten, as the next check on
    // the map shows.
    EXPECT_EQ(config.GetLabel(roll, true), wxString(L"Roll (\u00b0)"));
    EXPECT_EQ(config.labels[roll], wxString(L"Roll (\u00b0)"));
}

struct LabelCase {
    GraphSpec spec;
    const wchar_t* label;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// LabelCase. Failures then name the channel instead of dumping the struct's bytes.
void PrintTo(const LabelCase& c, std::ostream* out) { *out << tavorin::utils::wstr2str(c.spec.ToString()); }

class StudioGeneratedLabels : public testing::TestWithParam<LabelCase> {};

TEST_P(StudioGeneratedLabels, FollowTheChannel)
{
    // A fresh config for each case keeps labels of earlier cases from forcing a suffix.
    TavorinStudioConfig config;
    EXPECT_EQ(config.GetLabel(GetParam().spec).ToStdWstring(), GetParam().label);
}

// The cases show where each selector argument ends up: (8, 4) gives "ADC 5", counting from one,
// and (8, 0, 2, 1, 1) gives "ADC Group 3 norm FFT". Channels with neither a built-in nor a
// generated label fall back to their text form, such as "Temperature_1_0__".
INSTANTIATE_TEST_SUITE_P(
    Channels, StudioGeneratedLabels,
    testing::Values(LabelCase{Selector(8, 4), L"ADC 5"}, LabelCase{Selector(8, 0, 2, 1, 1), L"ADC Group 3 norm FFT"},
                    LabelCase{Selector(7, 3, 4, 1), L"IMA"}, LabelCase{Selector(7, 0, 0, 0, 1), L"IMA FFT"},
                    LabelCase{Selector(12, 1, 2), L"Custom 2-1"}, LabelCase{Selector(12, 0, 5, 1), L"Custom 5 norm"},
                    LabelCase{Selector(4, 1), L"Temperature_1_0__"}, LabelCase{Selector(10, 12), L"Status_12_0__"},
                    LabelCase{Selector(8, 0, 0, 2), L"ADC_0_0_Euler_"}, LabelCase{Selector(0, 1), L"Disabled_1_0__"},
                    LabelCase{Selector(1, 0, 1), L"Acceleration_0_1__"},
                    LabelCase{Selector(10, 10), L"Battery (%) [deprecated]"},
                    LabelCase{Selector(11, 13), L"Velocity Valid"}, LabelCase{Selector(14, 11), L"Avg. Pressure (hPa)"},
                    LabelCase{Selector(1, 0, 0, 1, 1), L"Acceleration norm FFT"},
                    LabelCase{Selector(5, 2), L"Accel. (high G) Z (m/s\u00b2)"},
                    LabelCase{Selector(3, 0, 0, 1), L"Gyroscope norm (\u00b0/s)"},
                    LabelCase{Selector(9, 3, 0, 0, 1), L"Quaternion 4 FFT"}, LabelCase{Selector(0, 0), L"Disabled"}));

TEST(StudioLabels, TheBuiltInTableHas89Labels)
{
    // Every selector that can carry a built-in label, counted by whether its
    // label is something other than its own text form or a generated one.
    TavorinStudioConfig config;
    std::size_t builtIn = 0;
    for (std::uint32_t type = 0; type <= 14; ++type) {
        // These types get generated labels such as "ADC 5", which differ from the text form and
        // would be counted as built-in.
        if (type == 7 || type == 8 || type == 12) {
            continue;
        }
        for (std::uint32_t index = 0; index < 16; ++index) {
            for (std::uint32_t group = 0; group <= 2; ++group) {
                for (std::uint32_t function = 0; function <= 1; ++function) {
                    const GraphSpec spec = Selector(type, index, 0, group, function);
                    // A label equal to the text form means the table has no entry. A suffix added
                    // for a clash would still count, since it too differs from the text form.
                    if (config.GetLabel(spec, true) != wxString(spec.ToString())) {
                        ++builtIn;
                    }
                }
            }
        }
    }
    EXPECT_EQ(builtIn, 89U);
}

TEST(StudioLabels, SetLabelRules)
{
    TavorinStudioConfig config;
    const GraphSpec disabled;
    const GraphSpec gyroY = FromText(L"Gyroscope_1_0__");
    const GraphSpec gyroZ = FromText(L"Gyroscope_2_0__");
    EXPECT_TRUE(config.SetLabel(disabled, wxT("Disabled")));
    // The disabled channel accepts its own word and no other.
    EXPECT_FALSE(config.SetLabel(disabled, wxT("Nothing")));
    EXPECT_FALSE(config.SetLabel(gyroY, wxT("Disabled")));
    EXPECT_TRUE(config.SetLabel(gyroY, wxT("Turn")));
    // Repeating a channel's own label is no clash with itself.
    EXPECT_TRUE(config.SetLabel(gyroY, wxT("Turn")));
    EXPECT_TRUE(config.SetLabel(gyroZ, wxT("Spin")));
    // A refused label must leave both channels as they were, which the two checks on the map
    // confirm.
    EXPECT_FALSE(config.SetLabel(gyroZ, wxT("Turn")));
    EXPECT_EQ(config.labels[gyroY], wxT("Turn"));
    EXPECT_EQ(config.labels[gyroZ], wxT("Spin"));
}

TEST(StudioLabels, ChannelFromLabel)
{
    TavorinStudioConfig config;
    ASSERT_TRUE(config.SetLabel(FromText(L"Pressure_0_0__"), wxT("Air")));
    EXPECT_EQ(config.GetGraphSpecFromLabel(wxT("Air")).ToString(), L"Pressure_0_0__");
    EXPECT_EQ(config.GetGraphSpecFromLabel(wxT("Gyroscope_1_0__")).ToString(), L"Gyroscope_1_0__");
    // Text that is neither a stored label nor a channel's text form yields the disabled channel,
    // not an error.
    EXPECT_EQ(config.GetGraphSpecFromLabel(wxT("My plot")).ToString(), L"Disabled_0_0__");
    // A user label wins over the text form it spells.
    ASSERT_TRUE(config.SetLabel(FromText(L"Compass_2_0__"), wxT("Gyroscope_1_0__")));
    EXPECT_EQ(config.GetGraphSpecFromLabel(wxT("Gyroscope_1_0__")).ToString(), L"Compass_2_0__");
}

}  // namespace
