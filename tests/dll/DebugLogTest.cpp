/*
 * Checks which messages the debug log lets through, where they go and what a line looks like. Most
 * tests start a capture at a chosen level, write through the macro or a setter, and then compare
 * the captured text or parse a line into time, file, line number and text. Level and destinations
 * are shared by the whole process, so a test first sets those it depends on. Tests that concern
 * the log file also create a temporary folder and look for tavorin.log there.
 */
#include "dll/DebugLog.h"

#include <gtest/gtest.h>

#include <fstream>

#include "support/LogCapture.h"
#include "support/TempDir.h"
#include "support/TextShape.h"

namespace tavorin::debug {
namespace {

// Returns the lines without their line ends. A file that cannot be opened gives an empty list, so
// callers check the size before they index.
std::vector<std::string> readLines(const std::filesystem::path& path)
{
    std::ifstream file(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(file, line);) {
        lines.push_back(line);
    }
    return lines;
}

TEST(DebugLog, DefaultSettings)
{
    EXPECT_EQ(GetLevel(), -2);
    EXPECT_TRUE(GetDebugToCout());
    EXPECT_FALSE(GetDebugToFile());
    EXPECT_TRUE(GetDebugToDebugger());
}

TEST(DebugLog, MessagesUpToTheLevelAreWritten)
{
    test::LogCapture log(-2);
    // Lower numbers are more urgent. At level -2 only -3 and -2 of the seven messages pass.
    for (int level = -3; level <= 3; ++level) {
        TAVORIN_LOG(level, L"level " << level);
    }
    EXPECT_EQ(log.Texts(), (std::vector<std::string>{"level -3", "level -2"}));
}

TEST(DebugLog, SetLevelAnnouncesOnlyAtZeroOrAbove)
{
    test::LogCapture log(-2);
    // Lowering the level below zero is silent, so the warning is the first captured line and the
    // announcement of level 3 the second.
    SetLevel(-1);
    EXPECT_EQ(GetLevel(), -1);
    TAVORIN_LOG(-1, L"a warning");
    SetLevel(3);
    const auto& lines = log.Lines();
    ASSERT_EQ(lines.size(), 2u);
    test::LogLine line;
    ASSERT_TRUE(test::ParseLogLine(lines[1], line));
    EXPECT_TRUE(test::HasShape(line.time, "99:99:99.999999")) << line.time;
    EXPECT_EQ(line.file, "dll/DebugLog.cpp");
    EXPECT_GT(line.line, 0);
    EXPECT_EQ(line.text, "Setting debug level to 3");
    EXPECT_EQ(log.Texts()[0], "a warning");
}

TEST(DebugLog, LinesOfOtherWritersOnTheSameOutputAreNotTakenForOurs)
{
    // The web engine and the toolkit write to the same standard output.
    for (const char* foreign : {"CONSOLE JS http://x:y message", "a b:c d", "12:00 host:99999999999 text", "x y: z"}) {
        // The samples come close to a log line. One has a number after the colon that is too large
        // for a 32-bit int, which the parser has to reject as well.
        test::LogLine parsed;
        EXPECT_FALSE(test::ParseLogLine(foreign, parsed)) << foreign;
    }
    test::LogLine parsed;
    ASSERT_TRUE(test::ParseLogLine("12:00:00.000001 io/Link.cpp:42 opened", parsed));
    EXPECT_EQ(parsed.line, 42);
}

TEST(DebugLog, LineNamesTheWritingSource)
{
    test::LogCapture log(0);
    // The macro call must stay on the very next line, or the expected number no longer matches.
    const int line = __LINE__ + 1;
    TAVORIN_LOG(0, L"here " << 1.5 << L' ' << true << L" \u00E9");
    test::LogLine parsed;
    ASSERT_EQ(log.Lines().size(), 1u);
    ASSERT_TRUE(test::ParseLogLine(log.Lines()[0], parsed));
    EXPECT_EQ(parsed.file, "tests/dll/DebugLogTest.cpp");
    EXPECT_EQ(parsed.line, line);
    // The wide stream prints true as 1, and the accented letter arrives as its two UTF-8 bytes.
    EXPECT_EQ(parsed.text, "here 1.5 1 \xC3\xA9");
}

TEST(DebugLog, SuppressedMessagesAreNotComposed)
{
    test::LogCapture log(0);
    int composed = 0;
    // Counts its calls, which shows whether the macro evaluated the message. Message expressions
    // must not have side effects the program needs, since they are skipped above the current
    // level.
    const auto compose = [&composed] { return ++composed; };
    TAVORIN_LOG(1, L"costly " << compose());
    EXPECT_EQ(composed, 0);
    TAVORIN_LOG(0, L"cheap " << compose());
    EXPECT_EQ(composed, 1);
}

TEST(DebugLog, SetDestAnnouncesToTheNewDestinations)
{
    test::TempDir dir(true);
    test::LogCapture log(0);
    SetDest(true, false, false);
    EXPECT_EQ(log.Texts().back(), "Setting debug destination to cout=true, file=false, debugger=false");
    EXPECT_FALSE(GetDebugToDebugger());
    EXPECT_FALSE(std::filesystem::exists(dir.Path() / "tavorin.log"));
}

TEST(DebugLog, SilentWhenNoOutputIsOn)
{
    test::TempDir dir(true);
    test::LogCapture log(0);
    // Only the debugger flag is on. Neither the announcement of this change nor the message after
    // it reaches standard output or the file.
    SetDest(false, false, true);
    TAVORIN_LOG(0, L"nowhere");
    EXPECT_TRUE(log.Lines().empty());
    EXPECT_FALSE(std::filesystem::exists(dir.Path() / "tavorin.log"));
}

TEST(DebugLog, FileReceivesTheSameLineAppended)
{
    test::TempDir dir(true);
    { std::ofstream(dir.Path() / "tavorin.log") << "earlier run\n"; }
    test::LogCapture log(3);
    SetDest(true, true, false);
    SetLevel(3);
    const auto fileLines = readLines(dir.Path() / "tavorin.log");
    // The earlier line is kept, followed by the announcements of SetDest and SetLevel. The first
    // is already in the file because it is written after the new destinations take effect.
    ASSERT_EQ(fileLines.size(), 3u);
    EXPECT_EQ(fileLines[0], "earlier run");
    const auto& coutLines = log.Lines();
    ASSERT_EQ(coutLines.size(), 2u);
    EXPECT_EQ(fileLines[1], coutLines[0]);
    EXPECT_EQ(fileLines[2], coutLines[1]);
    test::LogLine line;
    ASSERT_TRUE(test::ParseLogLine(fileLines[2], line));
    EXPECT_EQ(line.text, "Setting debug level to 3");
}

TEST(DebugLog, UnwritableFileStillReachesTheStandardOutput)
{
    test::TempDir dir(true);
    std::filesystem::create_directory(dir.Path() / "tavorin.log");  // a folder cannot be opened for appending
    test::LogCapture log(0);
    SetDest(true, true, false);
    TAVORIN_LOG(0, L"still shown");
    EXPECT_EQ(log.Texts().back(), "still shown");
}

}  // namespace
}  // namespace tavorin::debug
