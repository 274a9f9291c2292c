// The export window on the real library: own logs of nodes 5 and 6 made in
// the test's folder, converted, merged and read back by outside readers.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <wx/listctrl.h>
#include <wx/choice.h>

#include "dll/LogSettings.h"
#include "dll/StreamListener.h"
#include "dll/TavorinAPI.h"
#include "io/logger/ProgramRun.h"
#include "support/TempDir.h"
#include "tests/io/logger/ReplaySupport.h"
#include "wx/app/GuiClock.h"
#include "wx/app/GuiLibrary.h"
#include "wx/app/GuiListener.h"
#include "wx/files/ConvertDialog.h"
#include "wx/support/BuildPaths.h"
#include "wx/files/ExportOnLibraryFixture.h"
#include "wx/support/MainFrameFixture.h"

namespace studio::test {
namespace {

namespace fs = std::filesystem;

// Puts real logs through the export window and judges the outcome on three sides: the job list,
// the log pane and the files on disk. SetUp writes one log for node 5 and one for node 6, a test
// queues one or both through Export, and the checks that follow read final states, so they depend
// on the jobs having ended by then. The window takes part through a raw pointer that must be
// fetched again whenever a test drops the window to apply other settings. A parameterized variant
// directs the output to a full device and compares the library's own reports with what the window
// shows.
class ExportOnLibrary : public ExportWindowOnLibrary {
protected:
    void SetUp() override
    {
        // The base may skip the test, but a skip only leaves the base's own SetUp, so it is asked
        // for here before anything uses the frame.
        ExportWindowOnLibrary::SetUp();
        if (IsSkipped()) {
            return;
        }
        // The node numbers differ so that the merge test can tell from the samples which source
        // they came from.
        tavorin::test::NodeLog(tavorin::test::LogFixture::EmptyInfo(), 5).Records(300, 2).Write(Path("a.tvlog"));
        tavorin::test::NodeLog(tavorin::test::LogFixture::EmptyInfo(), 6).Records(300, 2).Write(Path("b.tvlog"));
        dialog = frame->GetConvertDialog(true).get();
    }

    wxString D() const { return wxString(folder.Path().string()); }

    // Level and text must both match exactly; the same text at another level does not count. No
    // events are pumped here, so the line has to be in the pane already.
    bool Logged(LogLevels level, const wxString& text) const
    {
        for (const auto& line : frame->GetLogLines()) {
            if (line.first == level && line.second == text) {
                return true;
            }
        }
        return false;
    }
    // Counts the text at any level, so a repeat logged under a different level is found too.
    size_t CountLogged(const wxString& text) const
    {
        size_t count = 0;
        for (const auto& line : frame->GetLogLines()) {
            count += line.second == text ? 1 : 0;
        }
        return count;
    }
};

TEST_F(ExportOnLibrary, AnOwnLogBecomesANumberedCsvFile)
{
    Export({"a.tvlog"}, "CSV");
    ASSERT_EQ(List().GetItemCount(), 1);
    EXPECT_EQ(List().GetItemText(0, 4), "Finished.");
    EXPECT_EQ(List().GetItemText(0, 3), "100%");
    EXPECT_EQ(List().GetItemText(0, 2), "a_1.csv");
    // The plan keeps the plain name while the list column shows the name really written: a.csv was
    // planned, a_1.csv came out.
    EXPECT_EQ(dialog->GetListItems().at(0).plannedDestination.GetFullName(), "a.csv");
    ASSERT_TRUE(fs::exists(Path("a_1.csv")));
    EXPECT_FALSE(fs::exists(Path("a.csv"))) << "auto-numbering always numbers";
    const tavorin::test::ProgramResult read = Read("csv_read.py", Path("a_1.csv"));
    EXPECT_EQ(read.exitCode, 0) << read.output;
    // A file with a header and no data could still be read with exit code 0, so the reader's
    // report is also searched for a row count of zero.
    EXPECT_EQ(read.output.find("\"rows\": 0,"), std::string::npos) << read.output.substr(0, 400);
    EXPECT_TRUE(Logged(LOGLEVEL_INFO, "Exporting 'a.tvlog' to 'a_1.csv'..."));
    EXPECT_TRUE(Logged(LOGLEVEL_INFO, "Exporting 'a.tvlog' to '" + D() + "/a_1.csv' finished."));
}

TEST_F(ExportOnLibrary, OverwriteWritesThePlannedName)
{
    // The choice is set before a new window is made, and the pointer is fetched again because the
    // old one must not be used after the reset.
    settings.convertExists = tavorin::EXIST_OVERWRITE;
    frame->GetConvertDialog(false).reset();
    dialog = frame->GetConvertDialog(true).get();
    Export({"a.tvlog"}, "CSV");
    // Overwriting takes the planned name as it is, where auto-numbering gave a_1.csv.
    EXPECT_TRUE(fs::exists(Path("a.csv")));
}

TEST_F(ExportOnLibrary, AMatExportReadsWithTheOutsideReader)
{
    Export({"a.tvlog"}, "MAT");
    ASSERT_TRUE(fs::exists(Path("a_1.mat")));
    const tavorin::test::ProgramResult read = Read("mat_read.py", Path("a_1.mat"));
    EXPECT_EQ(read.exitCode, 0) << read.output;
}

TEST_F(ExportOnLibrary, TwoOwnLogsMergeIntoOneHoldingBothNodes)
{
    Export({"a.tvlog", "b.tvlog"}, "TVLOG");
    // The name is built from the first source: "a", then "__merged__", then the number "_1", which
    // gives three underscores in a row.
    const fs::path merged = Path("a__merged___1.tvlog");
    ASSERT_TRUE(fs::exists(merged));
    EXPECT_TRUE(Logged(LOGLEVEL_INFO, "Merging files to 'a__merged___1.tvlog'..."));
    EXPECT_TRUE(Logged(LOGLEVEL_INFO, "Merging files to '" + D() + "/a__merged___1.tvlog' finished."));

    tavorin::LogReaderSettings reading(merged.wstring(), 0, false, tavorin::LOG_FILE_TVLOG);
    ASSERT_TRUE(tavorin::ReplayUpdate(reading));
    std::set<unsigned> nodes;
    // Reading stops at the first empty answer; the limit of 100 rounds keeps a replay that never
    // runs dry from hanging the test.
    for (int round = 0; round < 100; ++round) {
        const auto samples = tavorin::ReplayGetSamples(L"log:" + merged.wstring(), 1000);
        if (samples.empty()) {
            break;
        }
        for (const auto& [node, list] : samples) {
            // A node can be listed with no samples, so it counts only once it delivers some.
            if (!list.empty()) {
                nodes.insert(node);
            }
        }
    }
    // The replay is removed under the same "log:" name it was read by, before the checks that may
    // fail.
    tavorin::ReplayRemove(L"log:" + merged.wstring());
    // The sets must be equal: a lost node fails, and so does one that neither source holds.
    EXPECT_EQ(nodes, (std::set<unsigned>{5, 6}));
    // Both logs' records went into the merge.
    EXPECT_GE(fs::file_size(merged) + 64, fs::file_size(Path("a.tvlog")) + fs::file_size(Path("b.tvlog")));
}

TEST_F(ExportOnLibrary, AVisual3DExportOfTwoLogsConvertsTheirMerge)
{
    Export({"a.tvlog", "b.tvlog"}, "Visual3D");
    // The merge is a step on the way to the text file, and its own file stays beside the result.
    EXPECT_TRUE(fs::exists(Path("a__merged___1.tvlog")));
    EXPECT_TRUE(fs::exists(Path("a__merged___1.txt")));
}

TEST_F(ExportOnLibrary, AFileWithoutTheMagicEndsWithItsError)
{
    std::ofstream(Path("junk.tvlog"), std::ios::binary) << std::string(100, 'x');
    Export({"junk.tvlog"}, "CSV");
    ASSERT_EQ(List().GetItemCount(), 1);
    EXPECT_EQ(List().GetItemText(0, 4), "Error converting file: No TVLOG file format.");
    EXPECT_EQ(List().GetItemText(0, 3), "0%");
    // The count covers any level, so the warning checked next is the sole line with this text. The
    // error line further down reads "failed:" after the file name and is therefore not counted.
    EXPECT_EQ(CountLogged("Exporting 'junk.tvlog': Error converting file: No TVLOG file format."), 1u);
    EXPECT_TRUE(Logged(LOGLEVEL_WARNING, "Exporting 'junk.tvlog': Error converting file: No TVLOG file format."));
    // No file came of it: the job failed and nothing says it finished.
    EXPECT_FALSE(fs::exists(Path("junk_1.csv")));
    EXPECT_TRUE(Logged(LOGLEVEL_ERROR, "Exporting 'junk.tvlog' failed: Error converting file: No TVLOG file format."));
    for (const auto& line : frame->GetLogLines()) {
        EXPECT_FALSE(line.second.Contains("finished")) << line.second;
    }
}

// One kind of job and the name it will write. The output is the planned name without a number,
// since the test chooses overwriting; gzip adds ".gz" to it, as in a.csv.gz.
struct FullDiskCase {
    const char* name;
    std::vector<std::string> sources;
    const char* format;
    std::uint32_t compression;  // the window's choice: 0 none, 1 gzip
    const char* output;
    // The job's failure line before ": <reason>"; merging several logs is
    // a job of its own.
    const char* job;
};

// The library's reports of conversions and merges, as they come.
class ExportReports : public tavorin::StreamListener {
public:
    // The listener interface makes this method const, so the members it changes are mutable. The
    // lock allows reports to arrive on a thread other than the one that later asks for the
    // failure.
    void ProgressUpdate(const std::wstring& /*source*/, unsigned /*node*/, tavorin::ProgressUpdateType type,
                        int percent, const std::wstring& text) const override
    {
        if (type == tavorin::PROGRESS_CONVERT || type == tavorin::PROGRESS_MERGE) {
            const std::lock_guard<std::mutex> lock(mutex);
            reports.emplace_back(percent, text);
        }
    }
    // The percent of the first report that says the job failed; -1 when none did.
    int FailedAt() const
    {
        const std::lock_guard<std::mutex> lock(mutex);
        for (const auto& report : reports) {
            // Searching backwards from position 0 can match only at the start, so "Error
            // converting" counts and a text with "Error" further in does not.
            if (report.second.rfind(L"Error", 0) == 0) {
                return report.first;
            }
        }
        return -1;
    }

private:
    mutable std::mutex mutex;
    mutable std::vector<std::pair<int, std::wstring>> reports;
};

class ExportOnAFullDisk : public ExportOnLibrary, public testing::WithParamInterface<FullDiskCase> {};

// A disk that fills while the file is written: the job fails with the
// system's reason and an error line, the cut output goes and the sources
// stay as they were. Its row stays where the job stopped and says the
// reason before the file, as does the log; the row's whole text, with the
// file's path, is under the pointer. The planned name is a link to the full
// device, so the writes fail as on a full disk.
TEST_P(ExportOnAFullDisk, TheJobFailsAndLeavesNoCutFile)
{
    const FullDiskCase& given = GetParam();
    // Overwriting makes the job write to exactly the planned name, where the link lies; a numbered
    // name such as a_1.csv would miss the device.
    settings.convertExists = tavorin::EXIST_OVERWRITE;
    settings.convertCompression = given.compression;
    frame->GetConvertDialog(false).reset();
    dialog = frame->GetConvertDialog(true).get();
    fs::create_symlink("/dev/full", Path(given.output));
    // Adds up the sizes of the sources, once before the export and once after, to show that the
    // failed job left them alone.
    const auto sourceBytes = [&] {
        std::uintmax_t bytes = 0;
        for (const std::string& source : given.sources) {
            bytes += fs::file_size(Path(source));
        }
        return bytes;
    };
    const std::uintmax_t before = sourceBytes();
    const auto reports = std::make_shared<ExportReports>();
    // Listening starts before the export and ends after it, so no report of the job falls outside.
    GetGuiLibrary().ConnectionAddListener(reports, L"");
    Export(given.sources, given.format);
    GetGuiLibrary().ConnectionRemoveListener(reports, L"");

    const wxString reason = "No space left on device";
    // The tooltip and the log give the full path, while the status column ends in the bare name,
    // such as writing 'a.csv'.
    const wxString whole = reason + ", writing '" + D() + "/" + given.output + "'";
    ASSERT_EQ(List().GetItemCount(), 1);
    EXPECT_EQ(List().GetItemText(0, ConvertDialog::kStatusColumn), reason + ", writing '" + given.output + "'");
    EXPECT_EQ(PointAtFirstRow(List())->GetToolTipText(), whole);
    const int failedAt = reports->FailedAt();
    // Stops at -1, when no failure was reported, since the percentage below would then be compared
    // with nonsense.
    ASSERT_GE(failedAt, 0);
    // The row shows the percentage of the failure report but at most 99: a failure at 40 reads
    // 40%, one at 100 reads 99%.
    EXPECT_EQ(List().GetItemText(0, 3).ToStdString(), std::to_string(std::min(failedAt, 99)) + "%");
    EXPECT_TRUE(Logged(LOGLEVEL_ERROR, wxString(given.job) + " failed: " + whole));
    for (const auto& line : frame->GetLogLines()) {
        EXPECT_FALSE(line.second.Contains("finished")) << line.second;
        if (line.second.Contains(reason)) {
            // Find gives -1 for a text that is not there, so a line with the reason but without
            // the folder's path fails as well.
            EXPECT_LT(line.second.Find(reason), line.second.Find(D())) << "the reason first: " << line.second;
        }
    }
    std::error_code error;
    // The status is that of the link itself, not of the device behind it, so this tells whether
    // the name has gone from the folder.
    EXPECT_FALSE(fs::exists(fs::symlink_status(Path(given.output), error))) << "no cut file is left";
    EXPECT_EQ(sourceBytes(), before);
}

// The last case has two sources and the own format, so its single job is the merge and its failure
// line begins with "Merging files to". The function at the end turns the case's name into the
// test's name, so names must be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(
    Jobs, ExportOnAFullDisk,
    testing::Values(FullDiskCase{"csv", {"a.tvlog"}, "CSV", 0, "a.csv", "Exporting 'a.tvlog'"},
                    FullDiskCase{"compressed", {"a.tvlog"}, "CSV", 1, "a.csv.gz", "Exporting 'a.tvlog'"},
                    FullDiskCase{"mat", {"a.tvlog"}, "MAT", 0, "a.mat", "Exporting 'a.tvlog'"},
                    FullDiskCase{"merge", {"a.tvlog", "b.tvlog"}, "TVLOG", 0, "a__merged__.tvlog",
                                 "Merging files to 'a__merged__.tvlog'"}),
    [](const testing::TestParamInfo<FullDiskCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace studio::test
