/*
 * Checks the bit-level reader of TEDS data and the values built on it: integers, five-bit text,
 * dates and scaled numbers, together with error texts and date printing. Most cases write a raw
 * field with BitWriter or give literal bytes, parse it and compare the value. Old values are
 * preset so that a failed read can be seen to leave them alone, or, for raw bits, to overwrite
 * them. The readers share one cursor inside the parser, so the order of calls within a case
 * matters, above all after a read that ran out of data.
 */
#include "teds/TEDSParser.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "teds/LocalZone.h"
#include "teds/TEDSException.h"
#include "teds/TedsStreams.h"

namespace tavorin::test {
namespace {

using Bytes = std::vector<std::uint8_t>;

struct Read {
    unsigned count;
    bool ok;
    // Also compared when the read fails, since ParseBits writes its output then too.
    std::uint32_t value;
};

struct BitsCase {
    const char* name;
    Bytes bytes;
    std::vector<Read> reads;
    std::size_t positionAfter;
};

class ParseBitsTest : public ::testing::TestWithParam<BitsCase> {};

TEST_P(ParseBitsTest, ReadsFieldsLsbFirstAndStopsAtTheEnd)
{
    const BitsCase& c = GetParam();
    TEDSParser parser(c.bytes);
    for (std::size_t i = 0; i < c.reads.size(); ++i) {
        // A value that no case expects, so an output left unwritten is noticed on success and on
        // failure.
        std::uint32_t value = 0xDEADBEEF;
        EXPECT_EQ(parser.ParseBits(c.reads[i].count, value), c.reads[i].ok) << "read " << i;
        EXPECT_EQ(value, c.reads[i].value) << "read " << i;
    }
    EXPECT_EQ(parser.GetBitPosition(), c.positionAfter);
}

// In NibbleByteNibble the byte read starts at bit 4: the high nibble of 0xA5 becomes its low half
// and the low nibble of 0x3C its high half, giving 0xCA. ShortImage asks for 14 bits with 5 left,
// gets 0x1F and false, and the cursor goes to the end. A count above 32 is refused differently:
// the value is 0 and the cursor stays, so the next read still finds the first byte.
INSTANTIATE_TEST_SUITE_P(
    Teds, ParseBitsTest,
    ::testing::Values(
        BitsCase{"NibbleByteNibble", {0xA5, 0x3C}, {{4, true, 5}, {8, true, 0xCA}, {4, true, 3}, {1, false, 0}}, 16},
        BitsCase{"ZeroCountDoesNotMove", {0xA5}, {{0, true, 0}, {3, true, 5}, {0, true, 0}}, 3},
        BitsCase{"ZeroCountAtTheEnd", {0xA5}, {{8, true, 0xA5}, {0, true, 0}, {1, false, 0}, {0, true, 0}}, 8},
        BitsCase{"FourteenBitsOne", {0x01, 0x00}, {{14, true, 1}}, 14},
        BitsCase{"FourteenBitsAllOnes", {0xFF, 0x3F}, {{14, true, 16383}}, 14},
        BitsCase{"SpansFourBytesFromOffsetThree",
                 {0x7D, 0x6F, 0x5E, 0x05},
                 {{3, true, 5}, {24, true, 0xABCDEF}, {5, true, 0}},
                 32},
        BitsCase{"ThirtyTwoBits", {0x78, 0x56, 0x34, 0x12}, {{32, true, 0x12345678}}, 32},
        // A short image keeps the bits it had and leaves the cursor at its end.
        BitsCase{"ShortImage", {0xFF}, {{3, true, 7}, {14, false, 0x1F}, {1, false, 0}}, 8},
        BitsCase{"EmptyImage", {}, {{1, false, 0}, {0, true, 0}}, 0},
        BitsCase{"WiderThanAValueIsRefused", {0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, {{33, false, 0}, {8, true, 0xFF}}, 8}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TedsParser, WriterBuildsTheSameBitsTheParserReads)
{
    BitWriter out;
    // The same fields and bytes as the case SpansFourBytesFromOffsetThree, which ties writer and
    // parser to one bit order.
    out.Put(5, 3).Put(0xABCDEF, 24).Put(0, 5);
    EXPECT_EQ(out.Bytes(), (Bytes{0x7D, 0x6F, 0x5E, 0x05}));
}

TEST(TedsParser, UnsignedIntegerIsWrittenOnlyOnSuccess)
{
    const Bytes bytes{0xA5};
    TEDSParser parser(bytes);
    std::uint32_t value = 77;
    EXPECT_TRUE(parser.ParseUnInt(4, value));
    EXPECT_EQ(value, 5u);
    // Only 4 bits are left for 5. ParseBits would hand out the partial 0xA, whereas ParseUnInt
    // keeps the earlier 5.
    EXPECT_FALSE(parser.ParseUnInt(5, value));
    EXPECT_EQ(value, 5u);
}

// 32 values of 5 bits fill exactly 20 bytes, so no padding follows the last character.
Bytes AllFiveBitValues()
{
    BitWriter out;
    for (std::uint32_t v = 0; v < 32; ++v) {
        out.Put(v, 5);
    }
    return out.Bytes();
}

struct CharactersCase {
    const char* name;
    Bytes bytes;
    unsigned count;
    const char* text;
};

class ParseChr5Test : public ::testing::TestWithParam<CharactersCase> {};

TEST_P(ParseChr5Test, DecodesFiveBitCharacters)
{
    TEDSParser parser(GetParam().bytes);
    // The preset text must be replaced, not appended to; with a count of 0 it becomes empty.
    std::string text = "old";
    ASSERT_TRUE(parser.ParseChr5(GetParam().count, text));
    EXPECT_EQ(text, GetParam().text);
}

// The bytes 0x41, 0x0C form 0x0C41, whose five-bit groups from the low end are 1, 2 and 3, hence
// ABC. Value 0 is the space that opens the whole table.
INSTANTIATE_TEST_SUITE_P(Teds, ParseChr5Test,
                         ::testing::Values(CharactersCase{"Abc", {0x41, 0x0C}, 3, "ABC"},
                                           CharactersCase{"WholeTable", AllFiveBitValues(), 32,
                                                          " ABCDEFGHIJKLMNOPQRSTUVWXYZ,./_@"},
                                           CharactersCase{"NoCharacters", {}, 0, ""}),
                         [](const auto& info) { return std::string(info.param.name); });

// Three characters use 15 of the 16 bits, so the fourth fails. The string overload assigns only on
// full success, while the array overload stores each character as it is read and leaves the fourth
// place untouched.
TEST(TedsParser, FailedTextKeepsTheOldTextAndTheArrayKeepsWhatWasRead)
{
    const Bytes bytes{0x41, 0x0C};
    {
        TEDSParser parser(bytes);
        std::string text = "old";
        EXPECT_FALSE(parser.ParseChr5(4, text));
        EXPECT_EQ(text, "old");
    }
    {
        TEDSParser parser(bytes);
        char characters[4] = {'-', '-', '-', '-'};
        EXPECT_FALSE(parser.ParseChr5(4, characters));
        EXPECT_EQ(std::string(characters, 4), "ABC-");
    }
}

struct DateCase {
    std::uint32_t days;
    std::int64_t seconds;
};

class ParseDateTest : public ::testing::TestWithParam<DateCase> {};

TEST_P(ParseDateTest, CountsDaysFrom1998)
{
    BitWriter out;
    out.Put(GetParam().days, 16);
    TEDSParser parser(out.Bytes());
    // Starts at second 1, which no whole day count can produce, so a date left unchanged would
    // show.
    TEDSDate date(1);
    ASSERT_TRUE(parser.ParseDate(16, date));
    // The value is 883612800 plus 86400 per day. Day 39483 gives 4294944000, the last midnight
    // below 2^32 = 4294967296.
    EXPECT_EQ(date.GetSeconds(), GetParam().seconds);
}

// 65535 days lie beyond what 32-bit seconds can hold.
INSTANTIATE_TEST_SUITE_P(Teds, ParseDateTest,
                         ::testing::Values(DateCase{0, 883612800}, DateCase{1, 883699200},
                                           DateCase{39483, 4294944000}, DateCase{65535, 6545836800}));

TEST(TedsParser, ShortDateKeepsTheOldDate)
{
    const Bytes bytes{0xFF};
    TEDSParser parser(bytes);
    TEDSDate date(1);
    EXPECT_FALSE(parser.ParseDate(16, date));
    EXPECT_EQ(date.GetSeconds(), 1);
}

struct NumberCase {
    const char* name;
    // Chooses between ParseConRelRes, where factor is a tolerance, and ParseConRes, where it is a
    // step.
    bool relative;
    unsigned bits;
    double start;
    double factor;  // step or tolerance
    std::uint32_t raw;
    double expected;  // NAN for the not-a-number marker
};

class ParseNumberTest : public ::testing::TestWithParam<NumberCase> {};

TEST_P(ParseNumberTest, DecodesRawValues)
{
    const NumberCase& c = GetParam();
    BitWriter out;
    out.Put(c.raw, c.bits);
    TEDSParser parser(out.Bytes());
    double value = -1;
    const bool ok = c.relative ? parser.ParseConRelRes(c.bits, c.start, c.factor, value)
                               : parser.ParseConRes(c.bits, c.start, c.factor, value);
    ASSERT_TRUE(ok);
    if (std::isnan(c.expected)) {
        EXPECT_TRUE(std::isnan(value)) << value;
    } else {
        // The allowed error scales with the expected value, because the cases reach from 5e-7 to
        // above 4e9. NaN takes the branch above, since it never compares equal or near.
        EXPECT_NEAR(value, c.expected, 1e-12 * std::fabs(c.expected));
    }
}

// With a step the result is start + raw * step: 15 + 10 * 0.5 = 20. With a tolerance it is start *
// (1 + 2 * tolerance)^raw: 0.1 * 1.2 = 0.12 for raw 1. A field of all ones means not a number at
// its own width, such as 31 in 5 bits; at 32 bits 0xFFFFFFFE must still be an ordinary value.
INSTANTIATE_TEST_SUITE_P(
    Teds, ParseNumberTest,
    ::testing::Values(NumberCase{"ResolutionRaw10", false, 5, 15, 0.5, 10, 20.0},
                      NumberCase{"ResolutionAllOnes", false, 5, 15, 0.5, 31, NAN},
                      NumberCase{"ResolutionAllOnes32Bits", false, 32, 0, 1, 0xFFFFFFFF, NAN},
                      NumberCase{"ResolutionBelowAllOnes32Bits", false, 32, 0, 1, 0xFFFFFFFE, 4294967294.0},
                      NumberCase{"RelativeRaw0", true, 6, 0.1, 0.1, 0, 0.1},
                      NumberCase{"RelativeRaw1", true, 6, 0.1, 0.1, 1, 0.12},
                      NumberCase{"RelativeAllOnes", true, 6, 0.1, 0.1, 63, NAN},
                      NumberCase{"Relative16Raw0", true, 16, 5e-7, 1.5e-4, 0, 5e-7},
                      NumberCase{"Relative16AllOnes", true, 16, 5e-7, 1.5e-4, 65535, NAN}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TedsParser, ShortNumbersKeepTheOldValue)
{
    const Bytes bytes{0x0A};
    TEDSParser parser(bytes);
    double value = -1;
    EXPECT_FALSE(parser.ParseConRes(9, 15, 0.5, value));
    // Fails for a single bit only because the failed 9-bit read before it moved the cursor to the
    // end.
    EXPECT_FALSE(parser.ParseConRelRes(1, 0.1, 0.1, value));
    EXPECT_EQ(value, -1);
}

struct PrefixCase {
    unsigned count;
    const char* expected;
};

class BitPrefixTest : public ::testing::TestWithParam<PrefixCase> {};

TEST_P(BitPrefixTest, NamesTheBitsBehindTheCursor)
{
    const Bytes bytes(6, 0);
    TEDSParser parser(bytes);
    std::uint32_t skipped = 0;
    ASSERT_TRUE(parser.ParseBits(26, skipped));  // byte 3, bit 2
    // The range starts at the cursor and is inclusive: 16 bits from 26 end at 26 + 16 - 1 = 41. A
    // percent sign in the message is kept literally.
    EXPECT_EQ(parser.LogMessageAddBitPrefix("Invalid value for %Sign", GetParam().count), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Teds, BitPrefixTest,
                         ::testing::Values(PrefixCase{1, "Bit 26: Invalid value for %Sign"},
                                           PrefixCase{16, "Bits 26-41: Invalid value for %Sign"}));

TEST(TedsParser, BitPrefixAtTheEndOfShortData)
{
    const Bytes bytes{0x00, 0x00};
    TEDSParser parser(bytes);
    std::uint32_t value = 0;
    ASSERT_TRUE(parser.ParseBits(12, value));
    ASSERT_FALSE(parser.ParseBits(11, value));
    // The failed read moved the cursor from 12 to the end at 16, so the range starts there and
    // runs past the data: 16 + 11 - 1 = 26.
    EXPECT_EQ(parser.LogMessageAddBitPrefix("m", 11), "Bits 16-26: m");
}

TEST(TedsExceptions, CarryTheirLeadIn)
{
    const Bytes bytes(6, 0);
    TEDSParser parser(bytes);
    std::uint32_t skipped = 0;
    ASSERT_TRUE(parser.ParseBits(26, skipped));
    const TEDSParse25Exception prefixed(parser.LogMessageAddBitPrefix("Invalid value for %Sign", 1));
    EXPECT_STREQ(prefixed.what(), "Failed to parse TEDS template 25: Bit 26: Invalid value for %Sign");

    const TEDSParseException plain("Failed to parse MS");
    const TEDSException& caught = plain;
    EXPECT_STREQ(caught.what(), "Failed to parse TEDS template: Failed to parse MS");
    // Copying into the base type cuts off the derived part, so the full text with its lead-in has
    // to live in the base.
    const TEDSException copy = plain;
    EXPECT_STREQ(copy.what(), caught.what());
    EXPECT_STREQ(TEDSException("as given").what(), "as given");
}

struct ZoneCase {
    const char* zone;
    std::int64_t seconds;
    const char* expected;
};

class TedsDateTextTest : public ::testing::TestWithParam<ZoneCase> {};

TEST_P(TedsDateTextTest, IsTheLocalCalendarDay)
{
    LocalZone zone(GetParam().zone);
    EXPECT_EQ(TEDSDate(GetParam().seconds).ToString(), GetParam().expected);
}

// POSIX zone strings count hours west of UTC as positive. Midnight UTC is 19:00 of the previous
// day in EST5 and 09:00 of the same day in UTC-9. The last case is day 65535, the largest a 16-bit
// field holds.
INSTANTIATE_TEST_SUITE_P(Teds, TedsDateTextTest,
                         ::testing::Values(ZoneCase{"UTC0", TEDSDate::kDayZero, "1998-01-01"},
                                           ZoneCase{"EST5", TEDSDate::kDayZero, "1997-12-31"},
                                           ZoneCase{"UTC-9", TEDSDate::kDayZero, "1998-01-01"},
                                           ZoneCase{"UTC0", 6545836800, "2177-06-06"}));

TEST(TedsDate, NewDateIsDayZero)
{
    // Needed only for the printed form; the seconds do not depend on the zone.
    LocalZone zone("UTC0");
    EXPECT_EQ(TEDSDate().GetSeconds(), 883612800);
    EXPECT_EQ(TEDSDate().ToString(), "1998-01-01");
}

}  // namespace
}  // namespace tavorin::test
