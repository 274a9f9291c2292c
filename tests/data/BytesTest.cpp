/*
 * Checks big-endian reads and writes of integers and floats in raw byte buffers, and the
 * conversion between floats and fixed-point numbers. Tables of cases feed one read test and one
 * write test, while plain tests cover sign extension, logging, bit-exact floats and saturation.
 * Widths are given in bits throughout. The write tests rely on a guard pattern behind the data,
 * and some of them read back through the getters, so a fault in a getter can also show up there.
 */
#include "data/Bytes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "support/LogCapture.h"

namespace tavorin::utils {
namespace {

// One byte sequence with both readings of it: the single byte 0x80 at width 8 is 0x80 unsigned but
// -128 signed.
struct ReadCase {
    // May be longer than the width needs. With width 16, the bytes 12 34 56 78 must give 0x1234,
    // so the value comes from the front of the buffer and the rest is ignored.
    std::vector<unsigned char> bytes;
    unsigned char width;
    std::uint32_t asUnsigned;
    std::int32_t asSigned;
};

// GoogleTest finds this by argument-dependent lookup and uses it to describe a failing case. The
// width is widened to int because an unsigned char would be streamed as a character.
void PrintTo(const ReadCase& c, std::ostream* out) { *out << c.bytes.size() << " bytes, width " << int{c.width}; }

class ReadByWidth : public testing::TestWithParam<ReadCase> {};

TEST_P(ReadByWidth, ReadsBigEndianValues)
{
    const ReadCase& c = GetParam();
    EXPECT_EQ(getUnsigned(c.bytes.data(), c.width), c.asUnsigned);
    EXPECT_EQ(getSigned(c.bytes.data(), c.width), c.asSigned);
}

// The 24-bit rows sit on both sides of the sign change: 0x7FFFFF stays 8388607, while 0x800000
// becomes 8388608 - 16777216 = -8388608.
INSTANTIATE_TEST_SUITE_P(
    Widths, ReadByWidth,
    testing::Values(ReadCase{{0x12, 0x34, 0x56, 0x78}, 32, 0x12345678u, 0x12345678},
                    ReadCase{{0x12, 0x34, 0x56, 0x78}, 16, 0x1234u, 0x1234},
                    ReadCase{{0x12, 0x34, 0x56, 0x78}, 24, 0x123456u, 0x123456},
                    ReadCase{{0x80}, 8, 0x80u, -128},
                    ReadCase{{0xFF, 0xFE}, 16, 0xFFFEu, -2},
                    ReadCase{{0x7F, 0xFF, 0xFF}, 24, 0x7FFFFFu, 8388607},
                    ReadCase{{0x80, 0x00, 0x00}, 24, 0x800000u, -8388608},
                    ReadCase{{0xFF, 0xFF, 0xFF, 0xFF}, 32, 0xFFFFFFFFu, -1}));

// A 24-bit value has no native type, so its top bit has to be spread by hand into the upper byte
// of the result; FF FF FF must become -1 and not 16777215.
TEST(ParseInt24, SignExtends)
{
    const unsigned char minimum[] = {0x80, 0x00, 0x00};
    const unsigned char minusOne[] = {0xFF, 0xFF, 0xFF};
    EXPECT_EQ(parseInt24(minimum), -8388608);
    EXPECT_EQ(parseInt24(minusOne), -1);
}

// The parameterized suite is registered as Widths/ReadByWidth, so this plain test can use the bare
// name without clashing with the fixture.
TEST(ReadByWidth, UnsupportedWidthReadsZeroAndLogsAtLevelOne)
{
    // All bits are set, so a zero result cannot come from the data itself.
    const unsigned char bytes[] = {0xFF, 0xFF, 0xFF, 0xFF};
    {
        // The inner scope ends this capture before the second one, at another level, is created.
        test::LogCapture log(1);
        EXPECT_EQ(getUnsigned(bytes, 12), 0u);
        EXPECT_EQ(getSigned(bytes, 12), 0);
        const auto texts = log.Texts();
        // Two reads must leave exactly one message apiece. The assertion also stops the test
        // before the lists are indexed.
        ASSERT_EQ(texts.size(), 2u);
        EXPECT_EQ(texts[0], "unsupported sample size: 12");
        test::LogLine line;
        ASSERT_TRUE(test::ParseLogLine(log.Lines()[0], line));
        EXPECT_EQ(line.file, "data/Bytes.h");
    }
    // The same unsupported read, captured at level 0, must leave nothing behind.
    test::LogCapture quiet(0);
    getUnsigned(bytes, 12);
    EXPECT_TRUE(quiet.Lines().empty());
}

struct WriteCase {
    unsigned value;
    unsigned char width;
    std::vector<unsigned char> expected;  // the bytes written before the guard
};

void PrintTo(const WriteCase& c, std::ostream* out) { *out << std::hex << c.value << std::dec << " width " << int{c.width}; }

class WriteByWidth : public testing::TestWithParam<WriteCase> {};

// Six guard bytes are laid down first and four is the longest write, so at least two guards
// remain. Comparing the whole buffer catches both a write that is too long and one that is too
// short: width 16 must leave 56 78 EE EE EE EE.
TEST_P(WriteByWidth, WritesLowBytesMostSignificantFirst)
{
    const WriteCase& c = GetParam();
    std::vector<unsigned char> buffer(6, 0xEE);
    setUnsigned(buffer.data(), c.value, c.width);
    std::vector<unsigned char> expected = c.expected;
    expected.resize(6, 0xEE);
    EXPECT_EQ(buffer, expected);
}

// Unlike the getters, the setter accepts odd widths: it writes as many whole bytes as fit, up to
// four. Width 12 gives one byte, width 4 gives none, and width 40 still gives four.
INSTANTIATE_TEST_SUITE_P(Widths, WriteByWidth,
                         testing::Values(WriteCase{0x12345678u, 32, {0x12, 0x34, 0x56, 0x78}},
                                         WriteCase{0x12345678u, 24, {0x34, 0x56, 0x78}},
                                         WriteCase{0x12345678u, 16, {0x56, 0x78}},
                                         WriteCase{0x12345678u, 12, {0x78}},
                                         WriteCase{0x12345678u, 8, {0x78}},
                                         WriteCase{0x12345678u, 4, {}},
                                         WriteCase{0x12345678u, 40, {0x12, 0x34, 0x56, 0x78}}));

TEST(WriteByWidth, SignedWritesTwosComplement)
{
    unsigned char bytes[2] = {};
    setSigned(bytes, -1, 16);
    EXPECT_EQ(bytes[0], 0xFF);
    EXPECT_EQ(bytes[1], 0xFF);
    setSigned(bytes, -2, 16);
    EXPECT_EQ(getSigned(bytes, 16), -2);
}

// 1.0f has a zero sign, a biased exponent of 127 and an empty fraction, which gives the bytes 3F
// 80 00 00.
TEST(Float, ReadsAndWritesBitForBit)
{
    const unsigned char one[] = {0x3F, 0x80, 0x00, 0x00};
    EXPECT_EQ(getFloat(one), 1.0f);
    for (const float value : {-1.5f, 3.1415926f, std::numeric_limits<float>::denorm_min(),
                              std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN()}) {
        unsigned char bytes[4];
        setFloat(bytes, value);
        const float back = getFloat(bytes);
        // Comparing the bytes is necessary because NaN is unequal to itself under ==.
        EXPECT_EQ(std::memcmp(&back, &value, sizeof value), 0) << value;
    }
}

// The second argument counts fractional bits: 384 / 2^8 = 1.5 and -1.75 * 2^4 = -28. A negative
// count scales the other way, so 3 with -2 gives 3 * 4 = 12.
TEST(FixedPoint, ConvertsBothWays)
{
    EXPECT_EQ(FixedPointToFloat(384, 8), 1.5f);
    EXPECT_EQ(FixedPointToFloat(3, -2), 12.0f);
    EXPECT_EQ(FloatToFixedPoint(-1.75f, 4), -28);
    EXPECT_EQ(FloatToFixedPoint(1.99f, 0), 1);  // truncates toward zero
    EXPECT_EQ(FloatToFixedPoint(-1.99f, 0), -1);
}

// Casting an out-of-range float to an integer is undefined in C++, so these inputs need defined
// results: NaN gives 0 and the rest clamp to the nearer limit. 1.0f with 40 fractional bits would
// be 2^40, hence the maximum. -2147483648.0f is exactly the minimum and is still in range.
TEST(FixedPoint, FloatToFixedPointIsTotal)
{
    constexpr auto kMax = std::numeric_limits<std::int32_t>::max();
    constexpr auto kMin = std::numeric_limits<std::int32_t>::min();
    EXPECT_EQ(FloatToFixedPoint(std::nanf(""), 8), 0);
    EXPECT_EQ(FloatToFixedPoint(1e30f, 0), kMax);
    EXPECT_EQ(FloatToFixedPoint(-1e30f, 0), kMin);
    EXPECT_EQ(FloatToFixedPoint(std::numeric_limits<float>::infinity(), 4), kMax);
    EXPECT_EQ(FloatToFixedPoint(-std::numeric_limits<float>::infinity(), 4), kMin);
    EXPECT_EQ(FloatToFixedPoint(1.0f, 40), kMax);
    EXPECT_EQ(FloatToFixedPoint(-2147483648.0f, 0), kMin);
}

}  // namespace
}  // namespace tavorin::utils
