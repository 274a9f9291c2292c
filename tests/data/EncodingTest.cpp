/*
 * Pins down the text forms of binary data: the hex dump written by toHex and read back by fromHex,
 * and Base64 over the UTF-8 form of wide text.
 */
#include "data/Encoding.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace tavorin::utils {
namespace {

using Bytes = std::vector<unsigned char>;

TEST(ToHex, WritesRangeThenGroupsOfFourBytes)
{
    // An end of 0 or beyond the data means up to its last byte. A full group is followed by a
    // space even at the end, and a start past the end leaves only the range.
    EXPECT_EQ(toHex(Bytes{1, 2, 3, 4, 5}, 0, 0), L"[0,5) 01020304 05");
    EXPECT_EQ(toHex(Bytes{0xAB, 0xCD, 0xEF, 0x01, 0x23, 0x45, 0x67, 0x89}, 0, 0), L"[0,8) ABCDEF01 23456789 ");
    EXPECT_EQ(toHex(Bytes{1, 2, 3, 4, 5}, 1, 3), L"[1,3) 0203");
    EXPECT_EQ(toHex(Bytes{1, 2, 3}, 0, 99), L"[0,3) 010203");
    EXPECT_EQ(toHex(Bytes{1, 2, 3}, 5, 0), L"[5,3) ");
    EXPECT_EQ(toHex(std::string("\x01\xFF", 2), 0, 0), L"[0,2) 01FF");
}

TEST(FromHex, ReadsWhatToHexWritesAndToleratesNoise)
{
    // Blanks do not count and bad pairs are dropped. With an odd number of characters the first
    // stands alone: ABC gives 0A BC, and 1z2 gives 01 and the bad pair z2.
    const struct {
        std::wstring text;
        Bytes bytes;
    } cases[] = {
        {L"0x0A0b", {0x0A, 0x0B}},
        {L"ABC", {0x0A, 0xBC}},
        {L"12 zz 34", {0x12, 0x34}},
        {L"1z2", {0x01}},
        {L"[2,4) 0A0B ", {0x0A, 0x0B}},
        {L"  [no close 0A", {0x0A}},  // pairs [n oc lo se 0A
        {L"", {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(fromHex(c.text), c.bytes) << std::string(c.text.begin(), c.text.end());
    }
    const Bytes data{0, 1, 0x7F, 0x80, 0xFF, 0x10, 0x20, 0x30, 0x40};
    EXPECT_EQ(fromHex(toHex(data, 0, 0)), data);
}

TEST(Base64, RoundTripsUtf8Text)
{
    for (const std::wstring text : {L"", L"a", L"ab", L"abc", L"Gr\u00FC\u00DFe \u20AC \U0001F600"}) {
        EXPECT_EQ(decode64(encode64(text)), text);
    }
    EXPECT_EQ(encode64(L""), "");
    EXPECT_EQ(encode64(L"a"), "YQ==");
    EXPECT_EQ(encode64(L"\u00E9"), "w6k=");
}

TEST(Base64, DecodesWithOrWithoutPadding)
{
    EXPECT_EQ(decode64("YQ=="), L"a");
    EXPECT_EQ(decode64("YQ"), L"a");
    EXPECT_EQ(decode64("YWJj"), L"abc");
}

TEST(Base64, RejectsMalformedText)
{
    // The fifth character carries only six bits, too few for a byte.
    EXPECT_ANY_THROW(decode64("YWJjZ"));  // a group of one character
    EXPECT_ANY_THROW(decode64("YW J"));
    EXPECT_ANY_THROW(decode64("YW*j"));
    EXPECT_ANY_THROW(decode64("YW\xC3\xA9"));
}

}  // namespace
}  // namespace tavorin::utils
