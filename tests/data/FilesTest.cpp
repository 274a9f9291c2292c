/*
 * Checks renaming and removing files inside a temporary folder made for each test. Both functions
 * report a failure as returned text and also log it, so the tests compare the two along with what
 * is left on disk.
 */
#include "data/Files.h"

#include <gtest/gtest.h>

#include <fstream>

#include "data/Strings.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"

namespace tavorin::utils {
namespace {

std::wstring wide(const std::filesystem::path& path) { return str2wstr(path.string()); }

void writeFile(const std::filesystem::path& path, const std::string& content)
{
    // The stream is a temporary that closes at the end of this statement, so the content is
    // written before the function returns.
    std::ofstream(path) << content;
}

TEST(RenameFile, MovesAFile)
{
    test::TempDir dir;
    writeFile(dir.Path() / "a.tvlog", "data");
    EXPECT_EQ(renameFile(wide(dir.Path() / "a.tvlog"), wide(dir.Path() / "b.tvlog")), L"");
    EXPECT_FALSE(std::filesystem::exists(dir.Path() / "a.tvlog"));
    EXPECT_TRUE(std::filesystem::exists(dir.Path() / "b.tvlog"));
}

TEST(RenameFile, ReportsWhenRenameAndFallbackFail)
{
    test::TempDir dir;
    writeFile(dir.Path() / "a.tvlog", "data");
    test::LogCapture log(0);
    // The folder "missing" does not exist, so the rename fails and so does the copy that follows
    // it. Each step logs its own message, and the source must survive.
    const std::wstring result = renameFile(wide(dir.Path() / "a.tvlog"), wide(dir.Path() / "missing" / "b.tvlog"));
    EXPECT_TRUE(hasPrefix(result, std::wstring(L"Error copying and removing binary file: "))) << wstr2str(result);
    const auto texts = log.Texts();
    // Stops the test on a wrong count, because the next lines index both messages.
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_TRUE(hasPrefix(texts[0], std::string("boost::rename failed, trying to copy and remove: ")));
    EXPECT_TRUE(hasPrefix(texts[1], std::string("boost::copy_file or boost::remove failed: ")));
    EXPECT_TRUE(std::filesystem::exists(dir.Path() / "a.tvlog"));
}

TEST(RemoveFile, MissingFileIsNoError)
{
    test::TempDir dir;
    test::LogCapture log(3);
    EXPECT_EQ(removeFile(wide(dir.Path() / "none")), L"");
    EXPECT_TRUE(log.Lines().empty());
}

TEST(RemoveFile, RemovesAndReportsFailures)
{
    test::TempDir dir;
    writeFile(dir.Path() / "a", "x");
    EXPECT_EQ(removeFile(wide(dir.Path() / "a")), L"");
    EXPECT_FALSE(std::filesystem::exists(dir.Path() / "a"));

    // A folder that is not empty cannot be removed by a plain remove, which forces the failure.
    std::filesystem::create_directories(dir.Path() / "full" / "inside");
    test::LogCapture log(0);
    const std::wstring result = removeFile(wide(dir.Path() / "full"));
    EXPECT_TRUE(hasPrefix(result, std::wstring(L"Error removing temporary file: ")));
    ASSERT_EQ(log.Texts().size(), 1u);
    EXPECT_TRUE(hasPrefix(log.Texts()[0], std::string("boost::remove failed: ")));
}

}  // namespace
}  // namespace tavorin::utils
