/*
 * Checks how a step record is printed for the log and how its values are read by channel. The
 * printed line and the legend must agree column by column, as readers of the log match them by
 * position. DataGetValue takes the same record and a ChannelSpec, and either gives a number or
 * reports failure with NaN.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "calc/pdr/PDRHandler.h"
#include "calc/pdr/PDR_API.h"
#include "data/ChannelSpec.h"

namespace tavorin::pdr {
namespace {

// Whole numbers and zeros in the sample show that values are printed without padding.
PDRStep exampleStep(double timestamp = 12.5, const Quaternion& orientation = Quaternion(1, 0, 0, 0))
{
    return PDRStep(timestamp, "3", {1.2, 0.5, 0}, orientation, {0.7, 0.1, 0}, {0.01, 0, 0}, 1.1, 1013.2);
}

TEST(PDRStepTest, PrintsTheStepLogLine)
{
    EXPECT_EQ(exampleStep().ToString(), "12.5,3,1.2,0.5,0,1,0,0,0,0.7,0.1,0,0.01,0,0,1.1,1013.2");
}

// Trailing zeros are dropped down to one decimal, so 3 gives "3.0", and decimals past the ninth
// are rounded off, so 0.1234567894 gives "0.123456789".
TEST(PDRStepTest, TimestampKeepsOneDecimalAtLeastAndNineAtMost)
{
    struct Case {
        double timestamp;
        std::string printed;
    };
    const Case cases[] = {{0.0, "0.0"}, {3.0, "3.0"}, {12.5, "12.5"}, {1234.000000001, "1234.000000001"},
                          {-2.25, "-2.25"}, {0.1234567894, "0.123456789"}};
    for (const Case& c : cases) {
        const std::string line = exampleStep(c.timestamp).ToString();
        EXPECT_EQ(line.substr(0, line.find(',')), c.printed) << c.timestamp;
    }
}

// An empty node name leaves two commas side by side, so the column count holds. The 1000-character
// name would overrun the limit, and the line must end at 399 characters.
TEST(PDRStepTest, DefaultRecordAndOverlongLinesStayBounded)
{
    EXPECT_EQ(PDRStep().ToString(), "0.0,,0,0,0,1,0,0,0,0,0,0,0,0,0,0,0");
    const PDRStep longName(1e300, std::string(1000, 'n'), {}, Quaternion(), {}, {}, 0, 0);
    EXPECT_EQ(longName.ToString().size(), 399U);
}

TEST(PDRStepTest, LegendNamesTheSeventeenColumns)
{
    const std::string legend = PDRHandler::CreatePDRLegend();
    EXPECT_EQ(legend,
              "timestamp,node-id,locationX,locationY,locationZ,quat1,quat2,quat3,quat4,displacementX,"
              "displacementY,displacementZ,errorX,errorY,errorZ,duration,avgPressure");
}

// value is compared where found is true; in the other cases it is a filler.
struct ValueCase {
    ChannelSpec channel;
    bool found;
    double value;
};

class PDRDataGetValue : public testing::TestWithParam<ValueCase> {};

TEST_P(PDRDataGetValue, ServesStepValuesOnly)
{
    // Qz(90°): the heading is 90.
    const double half = std::sqrt(0.5);
    const PDRStep step(4.0, "3", {1.2, 0.5, -0.3}, Quaternion(half, 0, 0, half), {0.7, 0.1, 0.05},
                       {0.01, 0.02, 0.03}, 1.1, 1013.2);
    // Starts as an ordinary number, so a NaN afterwards must have been written by the call.
    double value = 42.0;
    EXPECT_EQ(DataGetValue(step, GetParam().channel, value), GetParam().found);
    if (GetParam().found) {
        EXPECT_NEAR(value, GetParam().value, 1e-9);
    } else {
        EXPECT_TRUE(std::isnan(value));
    }
}

// Puts the index first and the type last, unlike ChannelSpec, so that most cases need one
// argument.
ChannelSpec pdrChannel(unsigned index, unsigned option = 0, GroupFunction group = GROUP_NONE,
                       ValueFunction function = FUNCTION_NONE, ValueType type = VALUE_PDR)
{
    return ChannelSpec(type, index, option, group, function);
}

// Each failing case departs from a valid channel in one point: an index past 11, a group, a
// function or another value type.
INSTANTIATE_TEST_SUITE_P(
    Cases, PDRDataGetValue,
    testing::Values(ValueCase{pdrChannel(0), true, 1.2}, ValueCase{pdrChannel(1), true, 0.5},
                    ValueCase{pdrChannel(2), true, -0.3}, ValueCase{pdrChannel(3), true, 90.0},
                    ValueCase{pdrChannel(4), true, 0.7}, ValueCase{pdrChannel(5), true, 0.1},
                    ValueCase{pdrChannel(6), true, 0.05}, ValueCase{pdrChannel(7), true, 0.01},
                    ValueCase{pdrChannel(8), true, 0.02}, ValueCase{pdrChannel(9), true, 0.03},
                    ValueCase{pdrChannel(10), true, 1.1}, ValueCase{pdrChannel(11), true, 1013.2},
                    // The option number is not looked at.
                    ValueCase{pdrChannel(0, 7), true, 1.2},
                    ValueCase{pdrChannel(12), false, 0}, ValueCase{pdrChannel(0, 0, GROUP_NORM), false, 0},
                    ValueCase{pdrChannel(0, 0, GROUP_NONE, FUNCTION_FFT), false, 0},
                    ValueCase{pdrChannel(0, 0, GROUP_NONE, FUNCTION_NONE, VALUE_ACCELERATION), false, 0}));

}  // namespace
}  // namespace tavorin::pdr
