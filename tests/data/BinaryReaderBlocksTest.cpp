// Files longer than the reader's block: records that straddle the block
// edges, and a search after a damage whose window crosses one, in plain and
// compressed files alike.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "data/BinaryReader.h"
#include "support/LogFixture.h"
#include "support/TempDir.h"

namespace tavorin {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// The size of the blocks the reader takes from the file.
constexpr std::size_t kBlock = std::size_t{1} << 20;
constexpr std::size_t kMagicSize = 5;

// A record with a four-byte length of `total` bytes in all.
Bytes record(std::size_t total, unsigned seed)
{
    Bytes bytes(total);
    bytes[0] = static_cast<std::uint8_t>(total >> 24);
    bytes[1] = static_cast<std::uint8_t>(total >> 16);
    bytes[2] = static_cast<std::uint8_t>(total >> 8);
    bytes[3] = static_cast<std::uint8_t>(total);
    bytes[4] = 0x02;
    for (std::size_t k = 5; k < total; ++k) {
        bytes[k] = static_cast<std::uint8_t>((k * 7 + seed) % 251);
    }
    return bytes;
}

struct Built {
    test::LogFixture log;
    std::vector<Bytes> expected;
    std::uint64_t skipped = 0;
};

// Records of every size up to the longest, until the file reaches `end`.
void fillTo(Built& built, std::size_t end)
{
    for (unsigned seed = 0;; ++seed) {
        const std::size_t left = end - built.log.Bytes().size();
        if (left == 0) {
            return;
        }
        std::size_t total = 5 + (seed * 977) % 8192;
        if (left <= 8196) {
            total = left;
        } else if (left - total < 5) {
            // Never less than the smallest record left behind.
            total = left - 5;
        }
        built.expected.push_back(record(total, seed));
        built.log.Raw(built.expected.back());
    }
}

class ReaderBlocks : public testing::TestWithParam<const char*> {
protected:
    std::vector<Bytes> ReadAll(const Built& built, std::vector<std::uint64_t>& skipped)
    {
        const fs::path path = dir.Path() / (std::string("blocks.tvlog") + GetParam());
        built.log.Write(path);
        BinaryReader reader(path.wstring(), true);
        EXPECT_EQ(reader.GetFileSize(), built.log.Bytes().size());
        std::vector<Bytes> found;
        Bytes segment;
        std::uint64_t skip = 0;
        while (reader.ReadSegment(segment, true, skip)) {
            found.push_back(segment);
            skipped.push_back(skip);
        }
        EXPECT_EQ(reader.GetFilePointer(), reader.GetFileSize());
        return found;
    }

    test::TempDir dir;
};

TEST_P(ReaderBlocks, RecordsAcrossBlockEdgesComeOutWhole)
{
    Built built;
    fillTo(built, 3 * kBlock + 4321);
    std::vector<std::uint64_t> skipped;
    const std::vector<Bytes> found = ReadAll(built, skipped);
    ASSERT_EQ(found.size(), built.expected.size());
    for (std::size_t k = 0; k < found.size(); ++k) {
        ASSERT_EQ(found[k], built.expected[k]) << "record " << k;
    }
}

// The search takes a record whose ten leading bytes look right; here those
// ten bytes begin four bytes before a block's end.
TEST_P(ReaderBlocks, SearchAfterADamageReadsAcrossABlockEdge)
{
    Built built;
    const std::size_t window = kBlock - 4;
    const std::size_t damage = window - 4 - 20;
    fillTo(built, damage);
    // An impossible length, then bytes that never pass for a record start.
    built.log.Raw(Bytes{0x00, 0x00, 0x20, 0x05});
    built.log.Raw(Bytes(20, 0x01));
    Bytes found = {0x00, 0x00, 0x00, 0x40, 0x02, 0x01, 0x01, 0x01, 0x01, 0x05};
    for (std::size_t k = found.size(); k < 0x40; ++k) {
        found.push_back(static_cast<std::uint8_t>(k));
    }
    built.log.Raw(found);
    const std::size_t damagedRecords = built.expected.size();
    built.expected.push_back(found);
    fillTo(built, 2 * kBlock + 99);

    std::vector<std::uint64_t> skipped;
    const std::vector<Bytes> read = ReadAll(built, skipped);
    ASSERT_EQ(read.size(), built.expected.size());
    EXPECT_EQ(read, built.expected);
    EXPECT_EQ(skipped[damagedRecords], window - damage);
    ASSERT_GT(damage, kMagicSize);
}

INSTANTIATE_TEST_SUITE_P(Files, ReaderBlocks, testing::Values("", ".gz"),
                         [](const testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param[0] == '\0' ? "plain" : "gzip");
                         });

}  // namespace
}  // namespace tavorin
