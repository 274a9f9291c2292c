/*
 * Checks the simulated node's file storage by itself, without a device or transport. Each test
 * starts from the same three seeded files and works through the one file that is open at a time:
 * Open() for reading, Create() for writing. Reads return blocks tagged with their file position
 * and move that position on, so the order of the calls matters. Times are plain numbers handed in
 * by the test. Configured faults change what a listing or a read returns.
 */
#include <gtest/gtest.h>

#include <numeric>

#include "sim/SimStorage.h"

namespace tavorin::sim::test {
namespace {

std::vector<std::uint8_t> Counting(std::size_t size)
{
    std::vector<std::uint8_t> bytes(size);
    for (std::size_t i = 0; i < size; ++i) {
        // The second term keeps the pattern from repeating every 256 bytes: index 0 gives 0, index
        // 256 gives 1. Bytes taken from the wrong place in the file thus tend to show.
        bytes[i] = static_cast<std::uint8_t>(i * 7 + i / 256);
    }
    return bytes;
}

class SimStorageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The first number is the creation time and the last the modification time. Files lie 100
        // apart, so a time can be picked between or exactly on them.
        storage.Seed({"A.LOG", Counting(10000), 100, 110, 120});
        storage.Seed({"B.LOG", Counting(5), 200, 210, 220});
        storage.Seed({"C.CFG", Counting(1), 300, 310, 320});
    }

    std::vector<std::string> Names(std::uint32_t fromTime) const
    {
        std::vector<std::string> names;
        // Up to ten files fit in an answer, more than are seeded; the nested loop still joins the
        // answers if there are several.
        for (const auto& answer : storage.Listing(fromTime, 10)) {
            for (const auto& file : answer) {
                names.push_back(file.name);
            }
        }
        return names;
    }

    SimStorage storage;
};

TEST_F(SimStorageTest, ListsFilesCreatedAfterTheTime)
{
    EXPECT_EQ(Names(0), (std::vector<std::string>{"A.LOG", "B.LOG", "C.CFG"}));
    // The bound is exclusive and looks at creation only: B.LOG, created at 200, is left out
    // although it was modified at 220.
    EXPECT_EQ(Names(200), (std::vector<std::string>{"C.CFG"}));
    // At most two files per answer, so three files come as two and one.
    const auto all = storage.Listing(0, 2);
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0].size(), 2u);
    EXPECT_EQ(all[1][0].name, "C.CFG");
    EXPECT_EQ(all[1][0].modifyTime, 320u);
    storage.Faults().hiddenFile = "B.LOG";
    EXPECT_EQ(Names(0), (std::vector<std::string>{"A.LOG", "C.CFG"}));
}

// Nothing was created after 1000, yet there is still one answer to send, so a caller gets a reply
// rather than silence.
TEST_F(SimStorageTest, AnEmptyListingIsOneEmptyAnswer)
{
    const auto answers = storage.Listing(1000, 2);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_TRUE(answers[0].empty());
}

TEST_F(SimStorageTest, ReadsInBlocksFromTheCurrentPosition)
{
    EXPECT_FALSE(storage.Open("NONE.LOG", 5));
    // The failed Open() left no file open, and reading then gives no blocks.
    EXPECT_TRUE(storage.Read(100).empty());
    ASSERT_TRUE(storage.Open("A.LOG", 500));
    EXPECT_EQ(storage.Find("A.LOG")->accessTime, 500u);
    const auto blocks = storage.Read(10000);
    // The block size not set here is 1000, so 10000 bytes make ten blocks.
    ASSERT_EQ(blocks.size(), 10u);
    std::vector<std::uint8_t> joined;
    for (unsigned k = 0; k < blocks.size(); ++k) {
        EXPECT_EQ(blocks[k].filePointer, k * 1000);
        joined.insert(joined.end(), blocks[k].bytes.begin(), blocks[k].bytes.end());
    }
    EXPECT_EQ(joined, storage.Find("A.LOG")->bytes);
    // The position stays at the end after a full read; it does not start over.
    EXPECT_TRUE(storage.Read(10).empty());
    EXPECT_TRUE(storage.Close());
}

struct ReadCase {
    const char* name;
    std::uint32_t first;
    std::uint32_t second;
    std::vector<std::uint32_t> pointers;  // of the second read
    std::size_t lastSize;
};

class SimStorageReadTest : public SimStorageTest, public ::testing::WithParamInterface<ReadCase> {};

TEST_P(SimStorageReadTest, ReadsTheAskedSpan)
{
    storage.SetBlockSize(3000);
    ASSERT_TRUE(storage.Open("A.LOG", 1));
    // Only moves the position; the blocks of the second read are the ones checked.
    storage.Read(GetParam().first);
    const auto blocks = storage.Read(GetParam().second);
    std::vector<std::uint32_t> pointers;
    for (const auto& block : blocks) {
        pointers.push_back(block.filePointer);
    }
    EXPECT_EQ(pointers, GetParam().pointers);
    // The "AtEnd" case yields no block, so its lastSize is not looked at.
    if (!blocks.empty()) {
        EXPECT_EQ(blocks.back().bytes.size(), GetParam().lastSize);
    }
}

// Blocks are counted from the current position, not from multiples of 3000: after 100 bytes, a
// read of 3500 gives 3000 at 100 and 500 at 3100. A read past the end is cut short: from 9500,
// 4000 asked gives 500.
INSTANTIATE_TEST_SUITE_P(Spans, SimStorageReadTest,
                         ::testing::Values(ReadCase{"Whole", 0, SimStorage::WholeFile, {0, 3000, 6000, 9000}, 1000},
                                           ReadCase{"PastEnd", 9500, 4000, {9500}, 500},
                                           ReadCase{"Middle", 100, 3500, {100, 3100}, 500},
                                           ReadCase{"AtEnd", SimStorage::WholeFile, 10, {}, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

// An argument given as {} is an empty optional, which leaves that fault off.
StorageFaults ReadFaults(std::optional<unsigned> stallAfter, std::optional<unsigned> repeatBlock,
                         std::optional<unsigned> swapBlock)
{
    StorageFaults faults;
    faults.stallAfter = stallAfter;
    faults.repeatBlock = repeatBlock;
    faults.swapBlock = swapBlock;
    return faults;
}

struct ReadFaultCase {
    const char* name;
    StorageFaults faults;
    std::vector<std::uint32_t> pointers;
};

class SimStorageReadFaultTest : public SimStorageTest, public ::testing::WithParamInterface<ReadFaultCase> {};

TEST_P(SimStorageReadFaultTest, MisbehavesAsTold)
{
    storage.Faults() = GetParam().faults;
    storage.SetBlockSize(2000);
    ASSERT_TRUE(storage.Open("A.LOG", 1));
    std::vector<std::uint32_t> pointers;
    for (const auto& block : storage.Read(SimStorage::WholeFile)) {
        pointers.push_back(block.filePointer);
        // The bytes must belong to the position reported, even when blocks are repeated or
        // swapped. The five block starts hold 0, 183, 111, 39 and 223, so a mismatch is seen.
        EXPECT_EQ(block.bytes.front(), storage.Find("A.LOG")->bytes[block.filePointer]);
    }
    EXPECT_EQ(pointers, GetParam().pointers);
}

// 10000 bytes in blocks of 2000 give blocks 0 to 4. A stall after 3 leaves the first three, and a
// swap at 3 exchanges blocks 3 and 4. A swap at 4 has no block after it and changes nothing.
INSTANTIATE_TEST_SUITE_P(
    Faults, SimStorageReadFaultTest,
    ::testing::Values(ReadFaultCase{"Stall", ReadFaults(3u, {}, {}), {0, 2000, 4000}},
                      ReadFaultCase{"Repeat", ReadFaults({}, 1u, {}), {0, 2000, 2000, 4000, 6000, 8000}},
                      ReadFaultCase{"Swap", ReadFaults({}, {}, 3u), {0, 2000, 4000, 8000, 6000}},
                      ReadFaultCase{"SwapLast", ReadFaults({}, {}, 4u), {0, 2000, 4000, 6000, 8000}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SimStorageTest, WritesAppendToTheCreatedFile)
{
    EXPECT_FALSE(storage.Write({1, 2}, 1));
    ASSERT_TRUE(storage.Create("FW.BIN", 900));
    const auto data = Counting(5000);
    // The pieces of 2033, 2033 and 934 bytes must join without gap or overlap. Each write moves
    // the modification time on, while the creation time stays at 900.
    EXPECT_TRUE(storage.Write({data.begin(), data.begin() + 2033}, 901));
    EXPECT_TRUE(storage.Write({data.begin() + 2033, data.begin() + 4066}, 902));
    EXPECT_TRUE(storage.Write({data.begin() + 4066, data.end()}, 903));
    EXPECT_TRUE(storage.Close());
    EXPECT_FALSE(storage.Write({1}, 904));
    const auto* file = storage.Find("FW.BIN");
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->bytes, data);
    EXPECT_EQ(file->createTime, 900u);
    EXPECT_EQ(file->modifyTime, 903u);
}

TEST_F(SimStorageTest, CreateEmptiesAnExistingFileAndReadingRefusesWrites)
{
    ASSERT_TRUE(storage.Create("B.LOG", 50));
    EXPECT_TRUE(storage.Find("B.LOG")->bytes.empty());
    // Creating over an existing file empties it but keeps its creation time, 200 rather than 50.
    EXPECT_EQ(storage.Find("B.LOG")->createTime, 200u);
    ASSERT_TRUE(storage.Open("A.LOG", 51));
    EXPECT_FALSE(storage.Write({1}, 52));
    EXPECT_EQ(storage.Find("A.LOG")->bytes.size(), 10000u);
}

TEST_F(SimStorageTest, FormatErasesEveryFile)
{
    ASSERT_TRUE(storage.Open("A.LOG", 1));
    // The file is still open here; reading afterwards must give nothing rather than its old
    // contents.
    storage.Format();
    EXPECT_TRUE(storage.Files().empty());
    EXPECT_TRUE(storage.Read(SimStorage::WholeFile).empty());
}

}  // namespace
}  // namespace tavorin::sim::test
