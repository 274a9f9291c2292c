// Splitting a compressed live recording by size: the compressed file's size
// on disk decides, as for a plain one, and no record is lost across parts.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "TvlogSupport.h"
#include "data/BinaryReader.h"
#include "io/ConnectionHandler.h"
#include "io/headers/SubProtocolHeader.h"
#include "io/logger/TvlogWriter.h"
#include "support/TempDir.h"

namespace tavorin {
namespace {

namespace fs = std::filesystem;
using test::Bytes;

// Noise that no compressor shrinks, so that the parts fill quickly.
Bytes noisyPacket(unsigned index, std::uint32_t& noise)
{
    // All 200 bytes come from the generator, whose state lives with the caller. Each packet
    // therefore continues the sequence where the last one stopped, and a repeated or misplaced
    // packet shows up in the final comparison.
    Bytes payload(200);
    for (std::uint8_t& byte : payload) {
        // A linear congruential step that wraps at 32 bits. Only the top byte is used, because the
        // low bits of such a generator repeat after short periods and would give a compressor
        // something to work with.
        noise = noise * 1103515245u + 12345u;
        byte = static_cast<std::uint8_t>(noise >> 24);
    }
    return ConnectionHandler::CreateFlashDumpStr(1, index, false, QDP, payload);
}

class CompressedSplit : public testing::TestWithParam<const char*> {};

TEST_P(CompressedSplit, FollowsTheSizeOnDiskAndKeepsEveryRecord)
{
    const test::TempDir dir;
    constexpr std::int64_t kLimit = 20000;
    auto settings = test::tvlogSettings(dir.Path() / (std::string("run.tvlog") + GetParam()), EXIST_AUTO_NUMBER);
    settings.fileSettings.maxFileSize = kLimit;
    TvlogWriter writer(settings, L"live", 0, FlashFileItem(), DeviceInfo(0UL), true);

    std::uint32_t noise = 7;
    std::vector<Bytes> written;
    std::vector<fs::path> parts;
    // 3000 packets of 200 noise bytes make 600000 bytes of payload, thirty times the limit, so
    // several splits follow even if the compressor holds data back.
    for (unsigned k = 0; k < 3000; ++k) {
        const fs::path before(writer.GetActiveFileName(0));
        if (parts.empty()) {
            parts.push_back(before);
        }
        // The size has to be taken before the write, because the expectation below is about what
        // the writer finds on disk when the write begins.
        const auto onDisk = fs::file_size(before);
        written.push_back(noisyPacket(k, noise));
        writer.WriteToFile(written.back(), LogWriter::AppendOffset);
        const fs::path after(writer.GetActiveFileName(0));
        // Comparing the two conditions for equality checks both directions: a write that finds
        // 20000 bytes or more must change the part, and one that finds less must not.
        ASSERT_EQ(after != before, onDisk >= static_cast<std::uintmax_t>(kLimit))
            << "write " << k << ", size on disk " << onDisk;
        if (after != before) {
            parts.push_back(after);
        }
    }
    writer.Close();

    ASSERT_GE(parts.size(), 3u);
    std::vector<Bytes> read;
    for (const fs::path& part : parts) {
        // A new reader for each part means every part must decompress on its own, without state
        // from the one before it.
        BinaryReader reader(part.wstring(), true);
        EXPECT_FALSE(reader.IsDamaged()) << part;
        Bytes record;
        std::uint64_t skipped = 0;
        while (reader.ReadSegment(record, true, skipped)) {
            read.push_back(record);
        }
    }
    // The parts were read in the order they were opened, so this also fails on a record that is
    // doubled or that changed places at a part boundary.
    EXPECT_EQ(read, written);
}

INSTANTIATE_TEST_SUITE_P(Suffixes, CompressedSplit, testing::Values(".gz", ".z"),
                         [](const testing::TestParamInfo<const char*>& info) {
                             // Skips the leading dot, which a test name may not contain: ".gz"
                             // becomes "gz".
                             return std::string(info.param + 1);
                         });

}  // namespace
}  // namespace tavorin
