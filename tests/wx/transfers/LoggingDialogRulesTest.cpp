// The logging dialog's file page rules that need no window: where a file
// name's write access is checked, interval values, and a folder the user
// may not write into.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "support/TempDir.h"
#include "wx/transfers/LoggingDialogRules.h"

namespace {

using logging_rules::CheckFileName;
using logging_rules::FolderToCheck;
using logging_rules::IsFolderWritable;

TEST(LoggingRules, BareNameIsCheckedInTheWorkingDirectoryAndOtherNamesInTheirFolder)
{
    struct Case {
        const char* name;
        const char* folder;
    };
    const Case cases[] = {
        {"logfile.tvlog", "/home/user/work"},
        {"/data/runs/run.tvlog", "/data/runs"},
        {"runs/run.tvlog", "runs"},
        {"/run.tvlog", "/"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FolderToCheck(c.name, "/home/user/work"), c.folder) << c.name;
    }
}

TEST(LoggingRules, WriteCheckAsksAboutThePickedFolderOnly)
{
    wxString asked;
    const auto refuse = [&asked](const wxString& folder) {
        asked = folder;
        return false;
    };
    const logging_rules::NameCheck bare = CheckFileName("logfile.tvlog", "/srv/cwd", refuse);
    EXPECT_EQ(asked, "/srv/cwd");
    EXPECT_FALSE(bare.folderMissing);
    EXPECT_TRUE(bare.noAccess);
    EXPECT_EQ(logging_rules::ValidationMessage(bare, false, false),
              "Tavorin Studio has no write access to this directory!\n");

    // A missing folder is not asked about: the two lines exclude each other.
    asked.clear();
    const logging_rules::NameCheck missing = CheckFileName("/nonexistent/x.tvlog", "/srv/cwd", refuse);
    EXPECT_TRUE(asked.empty());
    EXPECT_TRUE(missing.folderMissing);
    EXPECT_FALSE(missing.noAccess);
    EXPECT_EQ(logging_rules::ValidationMessage(missing, false, false), "Directory does not exist!\n");
}

TEST(LoggingRules, IntervalIsADecimalWholeNumberOfAtLeastOne)
{
    const std::pair<const char*, std::int64_t> valid[] = {{"1", 1}, {"300", 300}, {"007", 7}};
    for (const auto& [text, expected] : valid) {
        std::int64_t value = 0;
        EXPECT_TRUE(logging_rules::ParseInterval(text, value)) << text;
        EXPECT_EQ(value, expected) << text;
    }
    for (const char* text : {"", "0", "12abc", "-5", "+5", " 5", "1.5", "99999999999999999999"}) {
        std::int64_t value = 42;
        EXPECT_FALSE(logging_rules::ParseInterval(text, value)) << text;
        EXPECT_EQ(value, 42) << text;
    }
}

// Root passes every access test, so the check of a folder the user may not
// write into runs in a child process under the unprivileged user "nobody".
TEST(LoggingRules, FolderWithoutWriteAccessIsRefused)
{
    tavorin::test::TempDir top;
    namespace fs = std::filesystem;
    const fs::path readOnly = top.Path() / "read-only";
    const fs::path writable = top.Path() / "writable";
    fs::create_directory(readOnly);
    fs::create_directory(writable);
    ASSERT_EQ(chmod(top.Path().c_str(), 0755), 0);
    ASSERT_EQ(chmod(readOnly.c_str(), 0555), 0);
    ASSERT_EQ(chmod(writable.c_str(), 0777), 0);
    const wxString readOnlyName = wxString(readOnly.string()) + "/run.tvlog";
    const wxString writableName = wxString(writable.string()) + "/run.tvlog";
    const wxString readOnlyFolder(readOnly.string());
    const wxString writableFolder(writable.string());

    // Bit 0: the read-only folder refused; bit 1: the writable one accepted;
    // bit 2: a bare name refused in a read-only working directory.
    const auto verdict = [&] {
        int bits = 0;
        bits |= CheckFileName(readOnlyName, writableFolder, IsFolderWritable).noAccess ? 1 : 0;
        bits |= !CheckFileName(writableName, readOnlyFolder, IsFolderWritable).noAccess ? 2 : 0;
        bits |= CheckFileName("run.tvlog", readOnlyFolder, IsFolderWritable).noAccess ? 4 : 0;
        return bits;
    };
    if (geteuid() != 0) {
        EXPECT_EQ(verdict(), 7);
        return;
    }
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (setgid(65534) != 0 || setuid(65534) != 0) {
            _exit(100);
        }
        _exit(verdict());
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_NE(WEXITSTATUS(status), 100) << "could not become an unprivileged user";
    EXPECT_EQ(WEXITSTATUS(status), 7);
}

}  // namespace
