// The buffer file of an endpoint for absent peers: the pieces it is read
// back in, its name, its bound, and files that are not what they seem.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "io/network/FileBuffer.h"
#include "support/LogCapture.h"
#include "support/TextShape.h"
#include "support/TempDir.h"

namespace tavorin {
namespace {

using test::countStartingWith;
using test::LogCapture;

void writeFile(const std::string& name, const std::string& bytes)
{
    std::ofstream out(name, std::ios::binary);
    out << bytes;
}

std::string fileBufferReadFile(const std::string& name)
{
    std::ifstream in(name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string fileBufferNarrow(const std::wstring& text)
{
    std::string bytes;
    for (const wchar_t c : text) {
        bytes.push_back(static_cast<char>(c & 0xFF));
    }
    return bytes;
}

// Every piece of at most `most` bytes from the start, as ReadChunk cuts them.
std::vector<std::string> pieces(const FileBuffer& buffer, std::size_t most)
{
    std::vector<std::string> got;
    std::uint64_t offset = 0;
    for (;;) {
        std::wstring text;
        const std::uint64_t taken = buffer.ReadChunk(offset, most, text);
        if (taken == 0) {
            return got;
        }
        EXPECT_EQ(taken, text.size());
        got.push_back(fileBufferNarrow(text));
        offset += taken;
    }
}

// The buffer file "h.9.buf" holds the newest whole lines of `reference`, and
// `dropped` tells all that went before them, so that readers can follow.
void expectNewestWholeLines(const std::string& reference, std::uint64_t dropped)
{
    const std::string kept = fileBufferReadFile("h.9.buf");
    ASSERT_LT(kept.size(), reference.size());
    EXPECT_EQ(kept, reference.substr(reference.size() - kept.size()));
    EXPECT_EQ(dropped, reference.size() - kept.size());
    EXPECT_EQ(reference[reference.size() - kept.size() - 1], '\n') << "the oldest kept line is whole";
}

// Nothing but what the test made: no copy of a trim was left behind.
void expectNoCopyLeft()
{
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator("."), std::filesystem::directory_iterator()), 0)
        << "a copy was left behind";
}

class FileBufferTest : public ::testing::Test {
protected:
    test::TempDir directory{true};
};

TEST_F(FileBufferTest, NamesFromHostAndPort)
{
    struct Case {
        std::wstring host;
        std::wstring name;
    };
    for (const Case& c : {Case{L"h", L"h.80.buf"}, Case{L"", L".80.buf"}, Case{L"::1", L"::1.80.buf"},
                          Case{L"../x", L".._x.80.buf"}, Case{L"fe80::1%eth0", L"fe80::1_eth0.80.buf"},
                          Case{L"a b\x0142", L"a_b_.80.buf"}}) {
        EXPECT_EQ(FileBuffer(c.host, 80).FileName(), c.name);
    }
}

TEST_F(FileBufferTest, PiecesEndAfterALineFeedAndGiveEveryByteBack)
{
    const struct {
        std::string file;
        std::size_t most;
        std::vector<std::string> pieces;
    } cases[] = {
        {"a\nbb\nccc\n", 4, {"a\n", "bb\n", "ccc\n"}},
        {"a\nbb\nccc\n", 5, {"a\nbb\n", "ccc\n"}},
        {"a\nbb\nccc\n", 100, {"a\nbb\nccc\n"}},
        // A line longer than a piece is cut; the last piece needs no feed.
        {"abcdefg\nh", 3, {"abc", "def", "g\n", "h"}},
        {"a\n\n\r\n\xff", 2, {"a\n", "\n", "\r\n", "\xff"}},
        {"", 4, {}},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.file);
        writeFile(".7.buf", row.file);
        EXPECT_EQ(pieces(FileBuffer(L"", 7), row.most), row.pieces);
    }
}

TEST_F(FileBufferTest, DropFrontForgetsWhatWasSent)
{
    writeFile(".7.buf", "one\ntwo\nthree\n");
    FileBuffer buffer(L"", 7);
    buffer.DropFront(4);
    EXPECT_EQ(fileBufferReadFile(".7.buf"), "two\nthree\n");
    buffer.DropFront(0);
    EXPECT_EQ(fileBufferReadFile(".7.buf"), "two\nthree\n");
}

TEST_F(FileBufferTest, MissingFileReadsAsNothing)
{
    LogCapture log(1);
    std::wstring text;
    FileBuffer buffer(L"", 7);
    EXPECT_EQ(buffer.ReadChunk(0, 100, text), 0u);
    EXPECT_EQ(buffer.Size(), 0u);
    EXPECT_TRUE(text.empty());
    EXPECT_EQ(log.Texts().at(0), "FileBuffer .7.buf does not exist");
    buffer.Clear();
}

TEST_F(FileBufferTest, DirectoryOrSymbolicLinkIsNotARegularFile)
{
    writeFile("target", "secret\n");
    for (const bool link : {false, true}) {
        SCOPED_TRACE(link);
        std::filesystem::remove_all(".7.buf");
        if (link) {
            std::filesystem::create_symlink("target", ".7.buf");
        } else {
            std::filesystem::create_directory(".7.buf");
        }
        FileBuffer buffer(L"", 7);
        LogCapture log(0);
        std::wstring text;
        EXPECT_EQ(buffer.Size(), 0u);
        EXPECT_EQ(buffer.ReadChunk(0, 100, text), 0u);
        buffer.Append(L"more\n");
        EXPECT_TRUE(text.empty());
        EXPECT_EQ(log.Texts().at(0), "FileBuffer .7.buf is not a regular file");
    }
    EXPECT_EQ(fileBufferReadFile("target"), "secret\n");
}

TEST_F(FileBufferTest, AFifoInPlaceOfTheFileNeitherBlocksNorTakesText)
{
    ASSERT_EQ(::mkfifo(".7.buf", 0600), 0);
    // A reader at the other end: an open for writing would succeed.
    const int reader = ::open(".7.buf", O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    FileBuffer buffer(L"", 7);
    LogCapture log(0);
    buffer.Append(L"text\n");
    std::wstring text;
    EXPECT_EQ(buffer.ReadChunk(0, 100, text), 0u);
    char got[8];
    EXPECT_EQ(::read(reader, got, sizeof got), 0) << "nothing went into the FIFO";
    ::close(reader);
    EXPECT_GE(countStartingWith(log.Texts(), "FileBuffer .7.buf is not a regular file"), 1u);

    std::filesystem::remove(".7.buf");
    buffer.Append(L"text\n");
    struct stat status {};
    ASSERT_EQ(::stat(".7.buf", &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600u) << "the file is the user's alone";
}

TEST_F(FileBufferTest, AppendStaysBoundedAndKeepsTheNewestWholeLines)
{
    const std::uint64_t bound = 200000;
    FileBuffer buffer(L"h", 9, bound);
    std::string reference;
    std::size_t longest = 0;
    std::uint64_t dropped = 0;
    for (int line = 0; reference.size() < 300000; ++line) {
        const std::string text = std::to_string(line) + ":" + std::string(static_cast<std::size_t>(line % 97), 'y');
        const std::string withFeed = line % 5 == 0 ? text + "\n\n" : text + "\n";
        longest = std::max(longest, withFeed.size());
        reference += withFeed;
        dropped += buffer.Append(std::wstring(withFeed.begin(), withFeed.end()));
        ASSERT_LE(buffer.Size(), bound + longest);
    }
    expectNewestWholeLines(reference, dropped);
    buffer.Clear();
    EXPECT_FALSE(std::filesystem::exists("h.9.buf"));
}

// A trim in pieces: the append that passes the bound copies one piece, each
// step the next, and lines appended meanwhile stay; the end is what a trim
// at once keeps, and the front dropped is told when it goes.
TEST_F(FileBufferTest, ATrimInPiecesKeepsWhatIsAppendedMeanwhile)
{
    const std::uint64_t bound = 200000;
    for (const std::uint64_t piece : {std::uint64_t{4096}, std::uint64_t{65536}, bound}) {
        SCOPED_TRACE(piece);
        FileBuffer buffer(L"h", 9, bound, piece);
        std::string reference;
        std::uint64_t dropped = 0;
        int line = 0;
        const auto append = [&] {
            const std::string text = std::to_string(line) + ":" + std::string(static_cast<std::size_t>(line % 97), 'p') + "\n";
            ++line;
            reference += text;
            dropped += buffer.Append(std::wstring(text.begin(), text.end()));
        };
        while (reference.size() <= bound) {
            append();
        }
        if (piece < bound / 2) {
            ASSERT_TRUE(buffer.Trimming());
            EXPECT_EQ(dropped, 0u);
            EXPECT_EQ(fileBufferReadFile("h.9.buf"), reference) << "the front went before the copy was done";
        }
        while (buffer.Trimming()) {
            append();
            dropped += buffer.TrimStep();
        }
        expectNewestWholeLines(reference, dropped);
        buffer.Clear();
    }
    expectNoCopyLeft();
}

// A buffer cleared or gone in the middle of a trim leaves no copy behind.
TEST_F(FileBufferTest, ATrimCutShortLeavesNoCopy)
{
    for (const bool clear : {true, false}) {
        SCOPED_TRACE(clear);
        {
            FileBuffer buffer(L"h", 9, 20000, 1024);
            for (int line = 0; !buffer.Trimming(); ++line) {
                buffer.Append(std::to_wstring(line) + L":" + std::wstring(40, L'c') + L"\n");
            }
            if (clear) {
                buffer.Clear();
            }
        }
        std::filesystem::remove("h.9.buf");
        expectNoCopyLeft();
    }
}

// Without a trim step between them, appends of a line, of several and of
// more than a piece keep the file within its bound and one piece, and the
// newest whole lines in it.
TEST_F(FileBufferTest, AppendsAloneKeepTheFileWithinItsBoundAndOnePiece)
{
    const std::uint64_t bound = 200000;
    const std::uint64_t piece = 4096;
    for (const std::size_t linesPerAppend : {std::size_t{1}, std::size_t{40}, std::size_t{400}}) {
        SCOPED_TRACE(linesPerAppend);
        FileBuffer buffer(L"h", 9, bound, piece);
        std::string reference;
        std::uint64_t dropped = 0;
        for (int line = 0; reference.size() < 3 * bound;) {
            std::string text;
            for (std::size_t count = 0; count < linesPerAppend; ++count, ++line) {
                text += std::to_string(line) + ":" + std::string(static_cast<std::size_t>(line % 97), 'a') + "\n";
            }
            reference += text;
            dropped += buffer.Append(text);
            ASSERT_LE(std::filesystem::file_size("h.9.buf"), bound + piece) << "after bytes=" << reference.size();
        }
        expectNewestWholeLines(reference, dropped);
        buffer.Clear();
    }
    expectNoCopyLeft();
}

}  // namespace
}  // namespace tavorin
