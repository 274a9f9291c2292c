// Naming of log files: exist behaviours, node suffixes, postfixes and the
// compression suffix.
#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "data/Times.h"
#include "io/logger/LogWriter.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"

namespace tavorin {
namespace {

namespace fs = std::filesystem;

// 2024-01-31 23:59:59 UTC.
constexpr std::time_t kNow = 1706745599;

// Worked out at run time because the local stamp depends on the time zone of the machine. UTC
// stamps are the same everywhere, so the table can spell them out.
std::wstring localStamp()
{
    return utils::timeToString(kNow, L"%Y%m%dT%H%M%S", true);
}

// One row of the naming table. The names in logfile, existing and expected all go through
// inFolder, so "@" works in each of them.
struct NameCase {
    const char* title;
    std::wstring logfile;  // "@" stands for the test's folder
    ExistBehaviour behaviour;
    std::vector<std::wstring> existing;
    std::wstring expected;
    bool perNodeCsv;
    std::wstring nodeSuffix;
    std::wstring postfix;

    // Gives the last three values defaults, so that rows which concern neither nodes nor postfixes
    // can end after the expected name.
    NameCase(const char* title, std::wstring logfile, ExistBehaviour behaviour, std::vector<std::wstring> existing,
             std::wstring expected, bool perNodeCsv = false, std::wstring nodeSuffix = {}, std::wstring postfix = {})
        : title(title), logfile(std::move(logfile)), behaviour(behaviour), existing(std::move(existing)),
          expected(std::move(expected)), perNodeCsv(perNodeCsv), nodeSuffix(std::move(nodeSuffix)),
          postfix(std::move(postfix))
    {
    }
};

// googletest finds this operator through the argument's namespace and prints the title when a row
// fails, instead of the bytes of the object.
std::ostream& operator<<(std::ostream& out, const NameCase& row)
{
    return out << row.title;
}

// Replaces a leading "@" only; names such as "log.gz" stay relative and an empty name stays empty.
// The generic form has forward slashes, as the rows are written.
std::wstring inFolder(std::wstring text, const fs::path& folder)
{
    if (!text.empty() && text[0] == L'@') {
        text.replace(0, 1, folder.generic_wstring());
    }
    return text;
}

LogWriterSettings settingsFor(const std::wstring& logfile, ExistBehaviour behaviour, bool perNodeCsv = false)
{
    LogWriterSettings settings;
    settings.fileSettings.logfile = logfile;
    settings.fileSettings.existBehaviour = behaviour;
    settings.csvSettings.perNode = perNodeCsv;
    return settings;
}

// The rows run under the suite name "Rules/FileName", which is why the plain tests below can use
// FileName as their suite without mixing two fixture classes.
class FileName : public testing::TestWithParam<NameCase> {};

TEST_P(FileName, FollowsTheNamingRules)
{
    const NameCase& row = GetParam();
    const test::TempDir dir;
    for (const std::wstring& name : row.existing) {
        // The stream is a temporary, so the file is written and closed by the end of this
        // statement and exists when the name is checked.
        std::ofstream(fs::path(inFolder(name, dir.Path()))) << "old";
    }
    const LogWriterSettings settings = settingsFor(inFolder(row.logfile, dir.Path()), row.behaviour, row.perNodeCsv);
    // The clock is handed in as a function and stands still at kNow, so a fresh UTC stamp reads
    // 20240131T235959Z in every run.
    EXPECT_EQ(LogWriter::CheckFileName(settings, row.nodeSuffix, row.postfix, [] { return kNow; }),
              inFolder(row.expected, dir.Path()));
}

// Under auto-number, a name ending in a number such as "log_5" keeps it while that file is free
// and moves to 6 when it is taken; "log_0" carries no number and becomes "log_0_1". The number
// goes before all extensions, so "x.tar.gz" gives "x_1.tar.gz". A stamp already in the name is
// kept while the file is free, in either stamp mode; once taken, the clock's stamp replaces it. A
// fresh stamp is used even if that file exists. Per-node names without a node suffix show the
// placeholder, whether or not such a file exists.
INSTANTIATE_TEST_SUITE_P(
    Rules, FileName,
    testing::Values(
        NameCase{"overwrite keeps the name", L"@/run.tvlog.gz", EXIST_OVERWRITE, {}, L"@/run.tvlog.gz"},
        NameCase{"append keeps the name", L"@/run.tvlog.gz", EXIST_APPEND, {L"@/run.tvlog.gz"}, L"@/run.tvlog.gz"},
        NameCase{"unknown behaviour overwrites", L"@/run.csv", static_cast<ExistBehaviour>(9), {}, L"@/run.csv"},
        NameCase{"number never left out", L"@/run.tvlog.gz", EXIST_AUTO_NUMBER, {}, L"@/run_1.tvlog.gz"},
        NameCase{"next free number",
                 L"@/run.tvlog.gz",
                 EXIST_AUTO_NUMBER,
                 {L"@/run_1.tvlog.gz", L"@/run_2.tvlog.gz"},
                 L"@/run_3.tvlog.gz"},
        NameCase{"no extension", L"log", EXIST_AUTO_NUMBER, {}, L"log_1"},
        NameCase{"compression suffix only", L"log.gz", EXIST_AUTO_NUMBER, {}, L"log_1.gz"},
        NameCase{"zero is no start number", L"log_0.tvlog", EXIST_AUTO_NUMBER, {}, L"log_0_1.tvlog"},
        NameCase{"carried number free", L"@/log_5.tvlog", EXIST_AUTO_NUMBER, {}, L"@/log_5.tvlog"},
        NameCase{"carried number taken", L"@/log_5.tvlog", EXIST_AUTO_NUMBER, {L"@/log_5.tvlog"}, L"@/log_6.tvlog"},
        NameCase{"letter case kept", L"RUN.TVLOG.GZ", EXIST_AUTO_NUMBER, {}, L"RUN_1.TVLOG.GZ"},
        NameCase{"two extensions before a compression suffix", L"x.tar.gz", EXIST_AUTO_NUMBER, {}, L"x_1.tar.gz"},
        NameCase{"digits beyond 32 bits stay in the stem",
                 L"run_20240131235959.csv",
                 EXIST_AUTO_NUMBER,
                 {},
                 L"run_20240131235959_1.csv"},
        NameCase{"postfix glued on", L"run.csv", EXIST_OVERWRITE, {}, L"run-replay.csv", false, L"", L"-replay"},
        NameCase{"postfix before the number", L"run.csv", EXIST_AUTO_NUMBER, {}, L"run-replay_1.csv", false, L"",
                 L"-replay"},
        NameCase{"per-node file with carried number", L"@/run_7.csv", EXIST_AUTO_NUMBER, {}, L"@/run-1234_7.csv",
                 true, L"1234"},
        NameCase{"per-node file taken", L"@/run_7.csv", EXIST_AUTO_NUMBER, {L"@/run-1234_7.csv"},
                 L"@/run-1234_8.csv", true, L"1234"},
        NameCase{"per-node preview", L"@/run_7.csv", EXIST_AUTO_NUMBER, {}, L"@/run-[nodeID][_No].csv", true},
        NameCase{"per-node preview when the placeholder name exists", L"@/run.csv", EXIST_AUTO_NUMBER,
                 {L"@/run-[nodeID][_No].csv"}, L"@/run-[nodeID][_No].csv", true},
        NameCase{"node suffix and postfix", L"@/run.csv", EXIST_AUTO_NUMBER, {}, L"@/run-12(gw)-gps_1.csv", true,
                 L"12(gw)", L"-gps"},
        NameCase{"node suffix only for CSV", L"@/run.tvlog", EXIST_AUTO_NUMBER, {}, L"@/run_1.tvlog", true,
                 L"1234"},
        NameCase{"UTC stamp carried over", L"@/20240131T235959Z_run.tvlog", EXIST_DATE_TIME_UTC, {},
                 L"@/20240131T235959Z_run.tvlog"},
        NameCase{"UTC stamp carried over under local time", L"@/20240131T235959Z_run.tvlog", EXIST_DATE_TIME, {},
                 L"@/20240131T235959Z_run.tvlog"},
        NameCase{"local stamp carried over under UTC", L"@/20240131T235959_run.csv", EXIST_DATE_TIME_UTC, {},
                 L"@/20240131T235959_run.csv"},
        NameCase{"carried stamp taken", L"@/20200101T000000Z_run.tvlog", EXIST_DATE_TIME_UTC,
                 {L"@/20200101T000000Z_run.tvlog"}, L"@/20240131T235959Z_run.tvlog"},
        NameCase{"fresh UTC stamp", L"@/run.tvlog.gz", EXIST_DATE_TIME_UTC, {L"@/20240131T235959Z_run.tvlog.gz"},
                 L"@/20240131T235959Z_run.tvlog.gz"},
        NameCase{"stamp-like prefix stays under auto-number", L"20240131T235959Z_run.tvlog", EXIST_AUTO_NUMBER, {},
                 L"20240131T235959Z_run_1.tvlog"},
        NameCase{"stamp-like prefix stays under overwrite", L"20240131T235959_run.csv", EXIST_OVERWRITE, {},
                 L"20240131T235959_run.csv"},
        NameCase{"empty logfile", L"", EXIST_AUTO_NUMBER, {}, L""}));

TEST(FileName, LocalStampFollowsTheDirectory)
{
    const std::wstring name =
        LogWriter::CheckFileName(settingsFor(L"/d/x/run.csv", EXIST_DATE_TIME), L"", L"", [] { return kNow; });
    // The stamp goes in front of the file name, not of the whole path.
    EXPECT_EQ(name, L"/d/x/" + localStamp() + L"_run.csv");
    // Eight digits, a "T" and six digits; a UTC stamp would have a "Z" as its sixteenth character.
    EXPECT_EQ(localStamp().size(), 15u);
}

// A clock at the start of the Unix epoch, far from both kNow and the present, shows that the stamp
// is taken from the function passed in.
TEST(FileName, FreshStampComesFromTheClock)
{
    const std::wstring name = LogWriter::CheckFileName(settingsFor(L"run.tvlog", EXIST_DATE_TIME_UTC), L"", L"",
                                                       [] { return std::time_t{0}; });
    EXPECT_EQ(name, L"19700101T000000Z_run.tvlog");
}

TEST(FileName, CarriedNumberIsLogged)
{
    test::LogCapture capture(-1);
    // Nothing exists in that folder, so the carried 5 is free. No clock is passed, since
    // auto-numbering puts no time into the name.
    LogWriter::CheckFileName(settingsFor(L"/nonexistent-folder/log_5.tvlog", EXIST_AUTO_NUMBER), L"", L"");
    const std::vector<std::string> texts = capture.Texts();
    // Compares the whole message, so a change of its wording has to be made here too.
    EXPECT_NE(std::find(texts.begin(), texts.end(), "successfully extracted autonumber: 5"), texts.end());
}

TEST(FileName, ExistsNeedsAReadableFile)
{
    const test::TempDir dir;
    const fs::path file = dir.Path() / "a.csv";
    EXPECT_FALSE(LogWriter::exists(file.wstring()));
    std::ofstream(file) << "x";
    EXPECT_TRUE(LogWriter::exists(file.wstring()));
    const fs::path link = dir.Path() / "dangling.csv";
    // The link itself can be created although its target is missing, but opening it fails, and
    // exists has to answer for the opening.
    fs::create_symlink(dir.Path() / "nowhere.csv", link);
    EXPECT_FALSE(LogWriter::exists(link.wstring()));
}

TEST(FileName, CreateFileNameAssemblesTheParts)
{
    // Shows the order of the parts: folder, stamp, stem, node suffix, postfix, number, extension.
    // The postfix brings its own hyphen, whereas the one before the node suffix is added.
    EXPECT_EQ(LogWriter::CreateFileName(L"/d/run", true, L"7", L"-gps", 3, L".csv.gz", L"20240131T235959Z"),
              fs::path(L"/d/20240131T235959Z_run-7-gps_3.csv.gz"));
    // Per node but without a suffix, the placeholder stands for both node and number, and the 3
    // passed in does not appear.
    EXPECT_EQ(LogWriter::CreateFileName(L"run", true, L"", L"", 3, L".csv", L""), fs::path(L"run-[nodeID][_No].csv"));
    // Number 0 adds no number, and with the per-node switch off the suffix "7" is ignored.
    EXPECT_EQ(LogWriter::CreateFileName(L"run", false, L"7", L"", 0, L"", L""), fs::path(L"run"));
}

}  // namespace
}  // namespace tavorin
