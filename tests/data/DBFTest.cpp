/*
 * Checks a growable bit field in its byte form, its text form and its error handling. In bytes,
 * the lowest bit says whether another byte follows; the first byte carries firstLen data bits
 * above it and later bytes carry seven. Tables drive packing and unpacking separately, and the
 * unpack cases pack the result again to show what survives. The text tests build a field from a
 * string and print it back, and the error tests pin down which failures are logged as well as
 * thrown.
 */
#include "data/DBF.h"

#include <gtest/gtest.h>

#include <boost/program_options.hpp>

#include <ostream>
#include <set>
#include <stdexcept>

#include "data/Encoding.h"
#include "data/Strings.h"
#include "support/LogCapture.h"

namespace {

using Bytes = std::vector<unsigned char>;

// Collects the set bits through the public getters, so tests can compare contents without knowing
// the storage.
std::set<unsigned> setBits(const DBF& field)
{
    std::set<unsigned> bits;
    for (unsigned i = 0; i < field.GetBitCount(); ++i) {
        if (field.Get(i)) {
            bits.insert(i);
        }
    }
    return bits;
}

struct PackCase {
    unsigned firstLen;
    // Applied in order, so a later entry may clear an earlier one.
    std::vector<std::pair<unsigned, bool>> writes;
    unsigned bitCount;
    Bytes packed;
};

void PrintTo(const PackCase& c, std::ostream* out)
{
    *out << "firstLen " << c.firstLen << ", " << c.writes.size() << " writes -> "
         << tavorin::utils::wstr2str(tavorin::utils::toHex(c.packed, 0, 0));
}

class DBFPack : public testing::TestWithParam<PackCase> {};

TEST_P(DBFPack, GrowsToTheEndOfTheByteAndAppendsTheByteForm)
{
    const PackCase& c = GetParam();
    DBF field(c.firstLen);
    // A plain model of the field, updated beside it with the same writes.
    std::set<unsigned> expectedSet;
    for (const auto& [index, value] : c.writes) {
        field.Set(index, value);
        if (value) {
            expectedSet.insert(index);
        } else {
            expectedSet.erase(index);
        }
    }
    EXPECT_EQ(field.GetBitCount(), c.bitCount);
    EXPECT_EQ(setBits(field), expectedSet);

    // The byte already present must survive, which proves that packing appends instead of
    // replacing.
    Bytes bytes{0xAA};
    field.Pack(bytes);
    Bytes expected{0xAA};
    expected.insert(expected.end(), c.packed.begin(), c.packed.end());
    EXPECT_EQ(bytes, expected);
}

// Index i of the first byte sits at bit i + 1, so index 2 gives 0x08. Setting index 5 with
// firstLen 5 opens a second byte: the first gains the follow bit and becomes 0x09, the second
// holds 0x02, and the count grows to 5 + 7 = 12. With firstLen 1, index 8 lands in the third byte,
// since 1 + 7 bits come before it. An empty field still packs to one zero byte.
INSTANTIATE_TEST_SUITE_P(Cases, DBFPack, testing::Values(
    PackCase{5, {}, 0, {0x00}},
    PackCase{5, {{2, true}}, 5, {0x08}},
    PackCase{5, {{2, true}, {5, true}}, 12, {0x09, 0x02}},
    // Clearing grows like setting and never shrinks.
    PackCase{5, {{9, false}}, 12, {0x01, 0x00}},
    PackCase{5, {{11, true}, {1, false}, {11, false}}, 12, {0x01, 0x00}},
    PackCase{6, {{6, true}}, 13, {0x01, 0x02}},
    PackCase{7, {{0, true}, {1, true}, {2, true}, {3, true}, {4, true}, {5, true}, {6, true}}, 7, {0xFE}},
    PackCase{1, {{0, true}, {8, true}}, 15, {0x03, 0x01, 0x02}}));

struct UnpackCase {
    unsigned firstLen;
    Bytes bytes;
    // The number of bytes consumed; 0 means that no final byte was found.
    unsigned read;
    unsigned bitCount;
    std::set<unsigned> set;
    // Pack after Unpack; bits above firstLen in the first byte come back 0.
    Bytes repacked;
};

void PrintTo(const UnpackCase& c, std::ostream* out)
{
    *out << "firstLen " << c.firstLen << ": " << tavorin::utils::wstr2str(tavorin::utils::toHex(c.bytes, 0, 0));
}

class DBFUnpack : public testing::TestWithParam<UnpackCase> {};

TEST_P(DBFUnpack, ReadsUpToTheLastByteWithinTheGivenLength)
{
    const UnpackCase& c = GetParam();
    DBF field(c.firstLen);
    // Leftover content that unpacking must discard, including in the failing cases, where the
    // field has to end up empty.
    field.Set(40, true);
    // The vector holds exactly its bytes, so a read beyond them trips the
    // address sanitizer.
    EXPECT_EQ(field.Unpack(c.bytes.data(), c.bytes.size()), c.read);
    EXPECT_EQ(field.GetBitCount(), c.bitCount);
    EXPECT_EQ(setBits(field), c.set);
    // The first length belongs to the field and is not carried in the bytes, so both sides must
    // agree on it beforehand.
    EXPECT_EQ(field.GetFirstLen(), c.firstLen);
    Bytes packed;
    field.Pack(packed);
    EXPECT_EQ(packed, c.repacked);
}

// Reading stops at the first byte whose lowest bit is clear, so in 09 02 FF the third byte is
// untouched. With firstLen 6, the top bit of 0x81 lies outside the first byte's data and is lost
// on repacking. Ten bytes hold 6 + 9 * 7 = 69 bits, and the final 0x80 sets the last of them,
// index 68.
INSTANTIATE_TEST_SUITE_P(Cases, DBFUnpack, testing::Values(
    UnpackCase{6, {0x01, 0x02}, 2, 13, {6}, {0x01, 0x02}},
    UnpackCase{6, {0x81, 0x00}, 2, 13, {}, {0x01, 0x00}},
    UnpackCase{6, {0x7E}, 1, 6, {0, 1, 2, 3, 4, 5}, {0x7E}},
    UnpackCase{5, {0x09, 0x02, 0xFF}, 2, 12, {2, 5}, {0x09, 0x02}},
    UnpackCase{7, {0xFF, 0xFE}, 2, 14, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13}, {0xFF, 0xFE}},
    // Longer than the field keeps without the heap.
    UnpackCase{6, {0x03, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x80}, 10, 69, {0, 68},
               {0x03, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x80}},
    // No last byte within the bytes given: failure, nothing kept.
    UnpackCase{6, {0xFF, 0xFF, 0xFF}, 0, 0, {}, {0x00}},
    UnpackCase{6, {}, 0, 0, {}, {0x00}}));

// Both bytes have the lowest bit set, so the input promises a third byte that the length does not
// allow.
TEST(DBF, UnpackWithoutALastByteIsLogged)
{
    tavorin::test::LogCapture log(-1);
    const Bytes bytes{0x81, 0x81};
    EXPECT_EQ(DBF(5).Unpack(bytes.data(), bytes.size()), 0u);
    EXPECT_EQ(log.Texts(), (std::vector<std::string>{"DBF::Unpack: no last byte within 2 bytes"}));
}

// The text lists bits from index 0 upward. Its length sets the bit count directly, so 101 gives 3
// bits without rounding up to a whole byte; growth through Set does round, which is why setting
// index 6 prints 12 digits.
TEST(DBF, TextFormRoundTrips)
{
    const DBF field(L"DBF --firstLen=6 --dbf=101");
    EXPECT_EQ(field.GetFirstLen(), 6u);
    EXPECT_EQ(field.GetBitCount(), 3u);
    EXPECT_EQ(setBits(field), (std::set<unsigned>{0, 2}));
    EXPECT_EQ(field.ToString(), L"DBF --firstLen=6 --dbf=101");

    // Any character but "1" is a clear bit.
    EXPECT_EQ(DBF(L"DBF --dbf=1x01").ToString(), L"DBF --firstLen=5 --dbf=1001");

    DBF grown(5);
    grown.Set(6, true);
    EXPECT_EQ(grown.ToString(), L"DBF --firstLen=5 --dbf=000000100000");
    EXPECT_EQ(DBF(grown.ToString()).ToString(), grown.ToString());

    const DBF defaults(L"DBF");
    EXPECT_EQ(defaults.GetFirstLen(), 5u);
    EXPECT_EQ(defaults.GetBitCount(), 0u);
    // Reading past the end gives false, so callers need not check the count first.
    EXPECT_FALSE(defaults.Get(0));
}

// One bit of the first byte is taken by the follow flag, which leaves at most seven for data, and
// zero is refused as well. Both the numeric constructor and the text constructor must enforce
// this.
TEST(DBF, FirstLenOutsideOneToSevenIsRejected)
{
    for (const unsigned firstLen : {0u, 8u, 4294967295u}) {
        EXPECT_THROW(DBF{firstLen}, std::runtime_error) << firstLen;
    }
    for (const wchar_t* text : {L"DBF --firstLen=0 --dbf=1", L"DBF --firstLen=8 --dbf=1"}) {
        tavorin::test::LogCapture log(3);
        try {
            DBF field(text);
            ADD_FAILURE() << tavorin::utils::wstr2str(text);
        } catch (const std::runtime_error& error) {
            EXPECT_NE(std::string(error.what()).find(" out of range[1,7]"), std::string::npos) << error.what();
        }
        // A range error from the text constructor is thrown without a log line, in contrast to the
        // unreadable text tested next.
        EXPECT_TRUE(log.Lines().empty());
    }
}

TEST(DBF, UnreadableTextIsLoggedAndThrown)
{
    // An empty field writes " --dbf=" with no value, which does not read back.
    for (const std::wstring& text : {std::wstring(L"DBF --firstLen=six"), DBF(5).ToString()}) {
        tavorin::test::LogCapture log(-1);
        try {
            DBF field(text);
            ADD_FAILURE() << tavorin::utils::wstr2str(text);
        } catch (const std::runtime_error& error) {
            // Searching backwards from position 0 matches only at the start, so this tests for a
            // prefix. What follows it is left open.
            EXPECT_EQ(std::string(error.what()).rfind("DBF exception: ", 0), 0u) << error.what();
        }
        tavorin::test::LogLine line;
        // Exactly one line must be logged, and the assertion guards the indexing below.
        ASSERT_EQ(log.Lines().size(), 1u);
        ASSERT_TRUE(tavorin::test::ParseLogLine(log.Lines()[0], line));
        EXPECT_EQ(line.file, "data/DBF.cpp");
        EXPECT_EQ(line.text.rfind("DBF exception: ", 0), 0u);
    }
}

// Fragments are compared instead of the whole text because the column layout comes from Boost. The
// (=5) is how Boost prints a default value, and it matches the first length that a bare DBF text
// receives.
TEST(DBF, OptionDescription)
{
    std::ostringstream printed;
    printed << DBF::getOptionDescription();
    const std::string text = printed.str();
    EXPECT_EQ(text.rfind("DBF allowed options:", 0), 0u) << text;
    EXPECT_NE(text.find("--firstLen arg (=5)"), std::string::npos) << text;
    EXPECT_NE(text.find("DBF bits in first byte"), std::string::npos);
    EXPECT_NE(text.find("Sting of 1 and 0 with enabled bits"), std::string::npos);
}

}  // namespace
