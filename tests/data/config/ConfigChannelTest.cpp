/*
 * Checks the Channel description: its payload size, its sensor resolution, its equality and its
 * text form. Channels built from numbers go through rules that choose a resolution, whereas
 * channels built from text keep the values as written, cut to the width of their fields. The
 * parameterized suite covers the size and resolution rules, and the later tests cover parsing,
 * defaults and errors.
 */
#include "data/config/ConfigChannel.h"

#include <gtest/gtest.h>

#include <cmath>

#include "DescriptorTestSupport.h"
#include "data/Strings.h"
#include "support/LogCapture.h"

namespace tavorin {
namespace {

using test::narrow;

TEST(Channel, TextForm)
{
    EXPECT_EQ(narrow(Channel(16, 3, CONFIG_TRIPLE_AXIS, 1, 0, 0).ToString()),
              "Channel --wordSize=16 --sensorResolution=16 --nValues=3 --configType=4 --instanceMask=1 "
              "--sensorID=0 --disabledAxes=0 --modulo=1 --dataType=0 --fixedPointQ=11 "
              "--conversionFactors=\"1,1,1\"");
}

struct SizeCase {
    Channel channel;
    unsigned size;
    std::uint8_t resolution;
};

// GoogleTest finds this by argument-dependent lookup and uses it to describe a failing parameter.
// The int casts keep the 8-bit fields from being printed as characters.
void PrintTo(const SizeCase& c, std::ostream* out)
{
    *out << "kind " << c.channel.configType << ", " << c.channel.nValues << " x " << int{c.channel.wordSize}
         << " bits, disabled " << int{c.channel.disabledAxes};
}

class ChannelLayout : public testing::TestWithParam<SizeCase> {};

TEST_P(ChannelLayout, SizeAndResolution)
{
    EXPECT_EQ(GetParam().channel.Size(), GetParam().size);
    EXPECT_EQ(GetParam().channel.sensorResolution, GetParam().resolution);
}

// Size is the word size times the enabled values, rounded up to whole bytes: 12 bits x 3 is 36
// bits, hence 5 bytes. Each set bit in the disabled mask takes away one value, so mask 2 leaves 2
// x 2 = 4 bytes. Mask 0xFF has more bits than there are values and must stop at 0. The CONFIG_IMA
// case has no values but still takes one byte.
INSTANTIATE_TEST_SUITE_P(
    Kinds, ChannelLayout,
    testing::Values(SizeCase{Channel(16, 3, CONFIG_TRIPLE_AXIS, 0, 0, 0), 6, 16},
                    SizeCase{Channel(16, 3, CONFIG_TRIPLE_AXIS, 0, 0, 2), 4, 16},
                    SizeCase{Channel(16, 3, CONFIG_TRIPLE_AXIS, 0, 0, 8), 4, 16},  // bits above nValues count
                    SizeCase{Channel(12, 3, CONFIG_SINGLE_AXIS, 0, 0, 0), 5, 24},
                    SizeCase{Channel(8, 2, CONFIG_ADC2, 0, 0, 0), 2, 8},
                    SizeCase{Channel(24, 4, CONFIG_QUAD_AXIS, 0, 0, 0), 12, 16},
                    SizeCase{Channel(16, 2, CONFIG_DUAL_AXIS, 0, 0, 0), 4, 16},
                    SizeCase{Channel(32, 1, CONFIG_OTHER_AXIS, 0, 10, 0), 4, 16},
                    SizeCase{Channel(16, 0, CONFIG_IMA, 0, 0, 0), 1, 16},
                    SizeCase{Channel(16, 2, CONFIG_TRIPLE_AXIS, 0, 0, 0xFF), 0, 16},  // never underflows
                    SizeCase{Channel(), 0, 16}));

TEST(Channel, UnknownSingleValueSensorLogs)
{
    // An unrecognised sensor ID is not an error: the constructor logs it and settles on 16 bits.
    test::LogCapture log(1);
    const Channel channel(24, 1, CONFIG_SINGLE_AXIS, 0, 8, 0);
    EXPECT_EQ(channel.sensorResolution, 16);
    EXPECT_EQ(log.Texts(), std::vector<std::string>{"unknown sensorID= 8"});
}

TEST(Channel, TextRoundTripAndEquality)
{
    Channel channel(24, 3, CONFIG_TRIPLE_AXIS, 2, 1, 4);
    channel.modulo = 5;
    channel.dataType = 2;
    channel.fixedPointQ = 7;
    channel.conversionFactors = {0.5, -2.25, 1e-6};
    EXPECT_EQ(Channel(channel.ToString()), channel);
    Channel other = channel;
    other.conversionFactors[2] = 2e-6;
    EXPECT_NE(other, channel);
    other = channel;
    // Factors are compared as plain doubles, so a channel holding a NaN is not even equal to
    // itself.
    other.conversionFactors[0] = std::nan("");
    EXPECT_NE(other, other);
}

TEST(Channel, ChannelWithoutValuesRoundTrips)
{
    const Channel empty;
    // 22 is the length of the expected option, including its two quotes.
    EXPECT_EQ(narrow(empty.ToString()).substr(narrow(empty.ToString()).size() - 22), "--conversionFactors=\"\"");
    EXPECT_EQ(Channel(empty.ToString()), empty);
}

TEST(Channel, TextTakesValuesAsWritten)
{
    const Channel channel(L"Channel --nValues=3 --conversionFactors=\"2.5\"");
    // Factors missing from the list are filled with 1 up to nValues. An unreadable entry becomes 0
    // instead of throwing, and entries beyond nValues are kept, as the next two checks show.
    EXPECT_EQ(channel.conversionFactors, (std::vector<double>{2.5, 1.0, 1.0}));
    EXPECT_EQ(channel.configType, 24u);  // the text default is no record kind at all
    EXPECT_EQ(channel.wordSize, 16);

    EXPECT_EQ(Channel(L"Channel --nValues=3 --conversionFactors=\"x,2\"").conversionFactors,
              (std::vector<double>{0.0, 2.0, 1.0}));
    EXPECT_EQ(Channel(L"Channel --nValues=1 --conversionFactors=\"1,2,3\"").conversionFactors,
              (std::vector<double>{1.0, 2.0, 3.0}));

    // The 8-bit fields keep the low byte: 264 - 256 = 8, 300 - 256 = 44 and 257 - 256 = 1.
    const Channel cut(L"Channel --wordSize=264 --sensorResolution=300 --fixedPointQ=257 --sensorID=12");
    EXPECT_EQ(cut.wordSize, 8);
    EXPECT_EQ(cut.sensorResolution, 44);  // no per-chip rule from text
    EXPECT_EQ(cut.fixedPointQ, 1u);
    EXPECT_EQ(cut.sensorID, 12);
}

TEST(Channel, ValueCountFromTextIsBounded)
{
    // The count sets the length of the factor vector, so the bound also limits the allocation. A
    // negative count wraps to unsigned first: -2 becomes 4294967294, which is the number the
    // message reports.
    EXPECT_EQ(Channel(L"Channel --nValues=65535").conversionFactors.size(), 65535u);
    try {
        Channel channel(L"Channel --nValues=-2");
        ADD_FAILURE();
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "number=4294967294 out of range[0,65535]");
    }
}

TEST(Channel, ParseErrorsNameTheClass)
{
    test::LogCapture log(-1);
    EXPECT_THROW(Channel(L"Channel --nValues=three"), std::runtime_error);
    ASSERT_EQ(log.Texts().size(), 1u);
    EXPECT_EQ(log.Texts()[0].rfind("Channel exception: ", 0), 0u);
}

}  // namespace
}  // namespace tavorin
