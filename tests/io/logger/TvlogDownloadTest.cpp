// Node files downloaded from flash into the own binary log writer: stored in
// place behind the writer's records, byte copies of files of the same type,
// compressed targets and the node file's creation time.
#include "io/logger/TvlogWriter.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "ProgramRun.h"
#include "TvlogSupport.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"

namespace tavorin {
namespace {

namespace fs = std::filesystem;
using test::Bytes;
using test::LogFixture;

// A node file: every byte value, in no simple order.
Bytes nodeFile(std::size_t size)
{
    Bytes bytes(size);
    for (std::size_t k = 0; k < size; ++k) {
        // The k / 251 term breaks the period of 256 that k * 7 alone would have. Byte 4096 is 16
        // instead of the 0 found at byte 0, so a block stored at the wrong multiple of 256 is
        // noticed.
        bytes[k] = static_cast<std::uint8_t>((k * 7 + k / 251) & 0xFF);
    }
    return bytes;
}

using Blocks = std::vector<std::pair<std::size_t, std::size_t>>;  // offset, size

const Blocks kInOrder = {{0, 4096}, {4096, 904}};
// The block at 2000 arrives before the one at 1000, so the writer has to leave a gap and fill it
// later. The sizes still add up to 5000, and the block that ends the file also comes last.
const Blocks kOutOfOrder = {{0, 1000}, {2000, 1000}, {1000, 1000}, {3000, 2000}};

// One row of the download table. The suffix of the target decides whether the result is unpacked
// before comparing, the extension of the node's file decides whether writer records are expected
// in front of the content, and the blocks must add up to the size for the file to complete.
struct DownloadCase {
    const char* name;
    const char* target;
    const wchar_t* nodeName;
    std::size_t size;
    // Whether the device carries the answers of an identified node or just its address and
    // connection type.
    bool responses;
    Blocks blocks;
};

// GoogleTest finds this through the namespace of the type and prints the case's name instead of
// the raw bytes of the struct.
void PrintTo(const DownloadCase& row, std::ostream* out) { *out << row.name; }

class Download : public testing::TestWithParam<DownloadCase> {
protected:
    test::TempDir dir;
};

// The size check must come first: for a name of two characters the subtraction would wrap to a
// huge position and compare would throw std::out_of_range.
bool compressed(const std::string& name) { return name.size() > 3 && name.compare(name.size() - 3, 3, ".gz") == 0; }

TEST_P(Download, LandsBehindTheWritersRecords)
{
    const DownloadCase& row = GetParam();
    const fs::path target = dir.Path() / row.target;
    const Bytes content = nodeFile(row.size);
    const DeviceInfo device =
        row.responses ? test::deviceOf(test::identifiedNode(9)) : DeviceInfo(9, DEVICE_CONNECTION_SERIAL, {}, {});
    // Capturing begins before the writer exists and is read while the writer is still alive, so
    // the completion line must come from the writes and not from a close or the destructor.
    test::LogCapture capture(0);
    TvlogWriter writer(test::tvlogSettings(target, EXIST_OVERWRITE, L"Run 1"), L"port", 9,
                       FlashFileItem(row.nodeName, static_cast<std::uint32_t>(row.size)), device, true);
    ASSERT_EQ(writer.GetExpectedFileSize(), row.size);
    for (const auto& [offset, size] : row.blocks) {
        // The offset counts from the start of the node's file. Where the target begins with the
        // writer's own records, the writer has to add their length itself.
        writer.WriteToFile(Bytes(content.begin() + static_cast<long>(offset),
                                 content.begin() + static_cast<long>(offset + size)),
                           offset);
    }
    // One write too many, after the last block has completed the file. The content starts with 0,
    // so storing this 1 would spoil the comparison below. The writer is expected to answer with
    // the "no logstream" line instead.
    writer.WriteToFile(Bytes{1}, 0);
    const auto texts = capture.Texts();

    Bytes expected;
    const bool sameType = std::wstring(row.nodeName).find(L".TVLOG") != std::wstring::npos;
    // A node file that already is a log of this type brings its own records, so nothing may be put
    // in front of it.
    if (!sameType) {
        LogWriterSourceInfo info = LogFixture::EmptyInfo();
        info.description = L"Run 1";
        expected = LogFixture(info).Bytes();
        // The identity records are taken from the writer for the same device. The test thus checks
        // where they are placed and that they are there, not how they are encoded.
        const Bytes identity = writer.GetInfoBytes(9, device, false);
        expected.insert(expected.end(), identity.begin(), identity.end());
        if (std::wstring(row.nodeName) == L"CONFIG.CFG") {
            // The configuration is wrapped as one record whose length, high byte first, counts its
            // four own bytes, the byte after them and the content: 200 + 5 = 205. Only the lowest
            // length byte is filled here, so a case with more than 250 bytes of content would need
            // the others too.
            const Bytes frame = {0, 0, 0, static_cast<std::uint8_t>(row.size + 5), 4};
            expected.insert(expected.end(), frame.begin(), frame.end());
        }
    }
    expected.insert(expected.end(), content.begin(), content.end());

    if (compressed(row.target)) {
        // Unpacked by the gzip program, so that an error shared by the project's own compressing
        // and decompressing code cannot hide.
        const auto plain = test::RunProgram({"gzip", "-dc", target.string()});
        ASSERT_EQ(plain.exitCode, 0);
        EXPECT_EQ(Bytes(plain.output.begin(), plain.output.end()), expected);
        // The directory belongs to this test alone, so exactly one entry means that just the
        // compressed target is left.
        EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), fs::directory_iterator()), 1)
            << "the uncompressed part stays behind";
    } else {
        EXPECT_EQ(test::fileBytes(target), expected);
    }
    const std::string complete = "rawfile " + target.string() + " is complete";
    // Exactly once: the extra write after the end must not report completion again.
    EXPECT_EQ(std::count(texts.begin(), texts.end(), complete), 1);
    // Stops here if nothing was logged, since back() on an empty vector is undefined.
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ(texts.back(), "no logstream");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Download,
    testing::Values(DownloadCase{"InOrder", "x.tvlog", L"LOG0001.BIN", 5000, true, kInOrder},
                    DownloadCase{"OutOfOrder", "x.tvlog", L"LOG0001.BIN", 5000, true, kOutOfOrder},
                    DownloadCase{"WithoutResponses", "x.tvlog", L"LOG0001.BIN", 5000, false, kOutOfOrder},
                    DownloadCase{"ConfigurationFile", "x.tvlog", L"CONFIG.CFG", 200, true, {{0, 200}}},
                    DownloadCase{"SameTypeIsAByteCopy", "copy.tvlog.gz", L"LOG0001.TVLOG", 5000, true, kInOrder},
                    DownloadCase{"CompressedTarget", "x.tvlog.gz", L"LOG0001.BIN", 5000, true, kOutOfOrder}),
    [](const testing::TestParamInfo<DownloadCase>& info) { return std::string(info.param.name); });

// A size of 0 means the node did not tell how long the file is. No block can then be recognised as
// the last one, so the content is compared only after the explicit close.
TEST(DownloadOfUnknownSize, KeepsEveryBlockUntilTheClose)
{
    test::TempDir dir;
    const fs::path target = dir.Path() / "x.tvlog";
    const Bytes content = nodeFile(2400);
    const DeviceInfo device = test::deviceOf(test::identifiedNode(9));
    TvlogWriter writer(test::tvlogSettings(target, EXIST_OVERWRITE), L"port", 9, FlashFileItem(L"LOG0001.BIN", 0),
                       device, true);
    ASSERT_EQ(writer.GetExpectedFileSize(), 0u);
    for (const auto& [offset, size] : Blocks{{0, 1000}, {1000, 1000}, {2000, 400}}) {
        writer.WriteToFile(Bytes(content.begin() + static_cast<long>(offset),
                                 content.begin() + static_cast<long>(offset + size)),
                           offset);
    }
    writer.Close();

    Bytes expected = LogFixture(LogFixture::EmptyInfo()).Bytes();
    const Bytes identity = writer.GetInfoBytes(9, device, false);
    expected.insert(expected.end(), identity.begin(), identity.end());
    expected.insert(expected.end(), content.begin(), content.end());
    EXPECT_EQ(test::fileBytes(target), expected);
}

class CreationTime : public testing::TestWithParam<const char*> {
protected:
    test::TempDir dir;
};

// The names contain a space, a dollar sign, a quote and a leading dash, characters that a shell or
// a command's option parser would treat specially. The time must reach the file under its literal
// name.
TEST_P(CreationTime, BecomesTheModificationTimeWhateverTheName)
{
    const fs::path target = dir.Path() / GetParam();
    auto settings = test::tvlogSettings(target, EXIST_OVERWRITE);
    settings.fileSettings.useFlashCreateDate = true;
    // The item announces 10 bytes and the creation time that the test expects to find on the
    // target.
    TvlogWriter writer(settings, L"port", 9, FlashFileItem(L"LOG0001.BIN", 10, 1700000000, 0, 0), DeviceInfo(0UL),
                       true);
    // These 10 bytes reach the announced size and complete the file, so the time must be set by
    // now although the writer is still open.
    writer.WriteToFile(nodeFile(10), 0);
    EXPECT_EQ(test::modificationTime(target), 1700000000);
}

// No name generator is given, so the cases are numbered. The values themselves hold characters
// that test names may not contain.
INSTANTIATE_TEST_SUITE_P(Names, CreationTime, testing::Values("a b.tvlog", "$x.tvlog", "it's.tvlog", "-x.tvlog"));

TEST(CreationTimeOfALiveRecording, IsLeftAlone)
{
    // Continued in append mode with nothing to write, the file's own time
    // survives the close unless the writer sets one.
    test::TempDir dir;
    const fs::path target = dir.Path() / "run.tvlog";
    LogFixture().Write(target);
    constexpr std::int64_t kEarlier = 1600000000;
    // The first entry is the access time, which UTIME_OMIT leaves as it is; the second is the
    // modification time under test.
    const timespec times[2] = {{0, UTIME_OMIT}, {kEarlier, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, target.c_str(), times, 0), 0);
    auto settings = test::tvlogSettings(target, EXIST_APPEND);
    // The option is switched on deliberately. The flash item below is default constructed and
    // carries no creation time to apply, so the file must keep its earlier time.
    settings.fileSettings.useFlashCreateDate = true;
    TvlogWriter writer(settings, L"live", 0, FlashFileItem(), DeviceInfo(0UL), true);
    writer.Close();
    EXPECT_EQ(test::modificationTime(target), kEarlier);
}

}  // namespace
}  // namespace tavorin
