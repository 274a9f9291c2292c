// The buffer file of an endpoint for absent peers: which lines come back,
// its name, its bound, and files that are not what they seem.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "io/network/FileBuffer.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"

namespace tavorin {
namespace {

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

// What Read returns for a file of these bytes, worked out on its own.
std::string replayed(const std::string& bytes)
{
    std::size_t position = 0;
    if (bytes.size() > FileBuffer::kReplayBytes) {
        const std::size_t feed = bytes.find('\n', bytes.size() - FileBuffer::kReplayBytes);
        position = feed == std::string::npos ? bytes.size() : feed + 1;
    }
    std::string lines;
    while (position < bytes.size()) {
        std::size_t end = bytes.find('\n', position);
        end = end == std::string::npos ? bytes.size() : end;
        if (end > position) {
            lines += bytes.substr(position, end - position) + "\n";
        }
        position = end + 1;
    }
    return lines;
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

TEST_F(FileBufferTest, ReadKeepsWholeLinesOfTheLastBytes)
{
    std::string big;
    for (int line = 0; big.size() < 250000; ++line) {
        big += "line " + std::to_string(line) + " " + std::string(line % 37, 'x') + "\n";
    }
    big.resize(250000);
    writeFile(".7.buf", big);
    std::wstring text = L"before:";
    FileBuffer(L"", 7).Read(text);
    const std::size_t feed = big.find('\n', 150000);
    std::string expected = big.substr(feed + 1);
    if (expected.back() != '\n') {
        expected += "\n";
    }
    EXPECT_EQ(fileBufferNarrow(text), "before:" + expected);

    writeFile(".7.buf", "a\n\nb");
    text.clear();
    FileBuffer(L"", 7).Read(text);
    EXPECT_EQ(fileBufferNarrow(text), "a\nb\n");
}

TEST_F(FileBufferTest, MissingFileReadsAsNothing)
{
    LogCapture log(1);
    std::wstring text;
    FileBuffer buffer(L"", 7);
    buffer.Read(text);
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
        buffer.Read(text);
        buffer.Append(L"more\n");
        EXPECT_TRUE(text.empty());
        EXPECT_EQ(log.Texts().at(0), "FileBuffer .7.buf is not a regular file");
    }
    EXPECT_EQ(fileBufferReadFile("target"), "secret\n");
}

TEST_F(FileBufferTest, AppendStaysBoundedAndReadsAsUntrimmed)
{
    FileBuffer buffer(L"h", 9);
    std::string reference;
    std::size_t longest = 0;
    for (int line = 0; reference.size() < 300000; ++line) {
        const std::string text = std::to_string(line) + ":" + std::string(static_cast<std::size_t>(line % 97), 'y');
        const std::string withFeed = line % 5 == 0 ? text + "\n\n" : text + "\n";
        longest = std::max(longest, withFeed.size());
        reference += withFeed;
        buffer.Append(std::wstring(withFeed.begin(), withFeed.end()));
        ASSERT_LE(buffer.Size(), FileBuffer::kTrimAbove + longest);
    }
    std::wstring text;
    buffer.Read(text);
    EXPECT_EQ(fileBufferNarrow(text), replayed(reference));
    buffer.Clear();
    EXPECT_FALSE(std::filesystem::exists("h.9.buf"));
}

}  // namespace
}  // namespace tavorin
