// The conversion jobs as the library interface drives them: one per source
// file, stopped by thread interruption, unregistered when they end, all
// stopped by the shut-down; real writers and the outside CSV reader.
#include "data/BinaryConverter.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "data/Strings.h"
#include "data/TransformSample.h"
#include "dll/ConvertSettings.h"
#include "dll/TavorinAPI.h"
#include "support/ConversionProgress.h"
#include "tests/io/logger/MATTestSupport.h"
#include "tests/io/logger/ProgramRun.h"
#include "tests/io/logger/ReplaySupport.h"

namespace tavorin {
namespace {

namespace fs = std::filesystem;
using test::NodeLog;
using test::ConversionReport;
using test::RecordingTargets;
using test::WriterCall;
using test::convertTo;

bool isConverting(const ConversionReport& report) { return report.text == L"Converting..."; }

// Runs a Python script on the file, so that a reader independent of the writer judges it, and
// parses the JSON it prints. A failed run is recorded against the test and gives a null value,
// since its output need not be JSON.
nlohmann::json readCsv(const fs::path& path)
{
    const test::ProgramResult run =
        test::RunProgram({"/usr/bin/python3", std::string(TAVORIN_TESTS_DIR) + "/consumers/csv_read.py", path.string()});
    EXPECT_EQ(run.exitCode, 0) << path;
    return run.exitCode == 0 ? nlohmann::json::parse(run.output) : nlohmann::json();
}

// getline drops the line end, so one is put back after each line. A file with fewer lines gives
// what it has, and one that cannot be opened gives an empty string.
std::string firstLines(const fs::path& path, int lines)
{
    std::ifstream in(path);
    std::string text;
    std::string line;
    for (int i = 0; i < lines && std::getline(in, line); ++i) {
        text += line + "\n";
    }
    return text;
}

std::string bytesOf(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Gives each test its own folder and a listener for the progress reports. TearDown stops the jobs
// a test left running while dir and progress still exist, because members are destroyed only after
// it; a worker would otherwise report to an object that is gone.
class ConversionJobsTest : public test::IOContextTest {
protected:
    void TearDown() override
    {
        BinaryConverter::RemoveAll();
        test::IOContextTest::TearDown();
    }

    // Writes a log with two items in each record, so 20 records become 40 rows. The path returned
    // is also what identifies the job in the calls that follow.
    std::wstring NodeFile(const std::string& name, unsigned records = 200) const
    {
        return NodeLog().Records(records, 2).Write(dir.Path() / name);
    }

    const test::TempDir dir;
    const test::ConversionListening progress;
};

// The hold keeps the worker inside a progress report of 30 percent or more, so the file is surely
// being converted while the other calls are tried. The source path alone identifies a job: a
// second start with another target is refused by returning false, not by an exception. The test
// does not release the hold itself, so the stop has to break it by interrupting the thread.
TEST_F(ConversionJobsTest, RunningFileRefusesAStartAndStopsByInterruption)
{
    const std::wstring source = NodeFile("held.tvlog");
    const fs::path target = dir.Path() / "held.csv";
    progress->HoldAt([&](const ConversionReport& report) { return isConverting(report) && report.percent >= 30; });
    std::wstring fileName;
    ASSERT_TRUE(ConvertFileStart(source, convertTo(target, LOG_FILE_CSV), fileName));
    ASSERT_TRUE(progress->Hold().WaitUntilHeld());

    EXPECT_TRUE(ConvertFileIsActive(source));
    std::wstring second;
    EXPECT_FALSE(ConvertFileStart(source, convertTo(dir.Path() / "other.csv", LOG_FILE_CSV), second));
    ConvertFileStop((dir.Path() / "not-converted.tvlog").wstring());
    EXPECT_FALSE(BinaryConverter::hasConverter((dir.Path() / "not-converted.tvlog").wstring()))
        << "a stop creates no job";

    ConvertFileStop(source);
    // Returned after the worker ended: its last report is in.
    ASSERT_TRUE(progress->Ended(source));
    // The worker was stopped at the report it was held in, so the last percent lies from 30 to 99,
    // and the report that comes before the final write must be absent.
    const std::vector<ConversionReport> reports = progress->Reports(source);
    EXPECT_EQ(reports.back().text, L"Aborted.");
    EXPECT_GE(reports.back().percent, 30);
    EXPECT_LT(reports.back().percent, 100);
    for (const ConversionReport& report : reports) {
        EXPECT_NE(report.text, L"Writing file...");
    }
    EXPECT_FALSE(BinaryConverter::hasConverter(source));
    EXPECT_FALSE(ConvertFileIsActive(source));
    // What the writer had taken is written out and readable.
    const nlohmann::json csv = readCsv(target);
    EXPECT_GT(csv.value("rows", 0), 0);

    // The first run's reports are dropped, so that its "Aborted." cannot be taken for the end of
    // the second.
    progress->Clear();
    ASSERT_TRUE(ConvertFileStart(source, convertTo(target, LOG_FILE_CSV), fileName));
    ASSERT_TRUE(progress->WaitForEnd(source));
    EXPECT_EQ(progress->Reports(source).back().text, L"Finished.");
}

// A finished job takes its registration and its decoder with it. The query, the lookup and the
// stop are made on purpose for a source without a job: had one of them added an entry, the source
// could look busy to the start that follows.
TEST_F(ConversionJobsTest, FinishedJobIsGoneAndNoLookupBringsItBack)
{
    const std::wstring source = NodeFile("finished.tvlog", 20);
    std::wstring fileName;
    ASSERT_TRUE(ConvertFileStart(source, convertTo(dir.Path() / "finished.csv", LOG_FILE_CSV), fileName));
    ASSERT_TRUE(progress->WaitForEnd(source));
    EXPECT_EQ(progress->Reports(source).back().text, L"Finished.");

    EXPECT_FALSE(ConvertFileIsActive(source));
    EXPECT_EQ(TransformSample::FindTransformer(source), nullptr);
    ConvertFileStop(source);
    EXPECT_FALSE(BinaryConverter::hasConverter(source)) << "lookups register nothing";
    progress->Clear();
    ASSERT_TRUE(ConvertFileStart(source, convertTo(dir.Path() / "finished.csv", LOG_FILE_CSV), fileName));
    ASSERT_TRUE(progress->WaitForEnd(source));
}

// The writer is created inside the start call, so a missing folder throws there, before a worker
// runs. Neither a report nor a registration may remain, and the same source must convert at once.
TEST_F(ConversionJobsTest, FailedStartLeavesTheFileFree)
{
    const std::wstring source = NodeFile("free.tvlog", 5);
    std::wstring fileName;
    EXPECT_ANY_THROW(
        ConvertFileStart(source, convertTo(dir.Path() / "missing-folder" / "out.tvlog", LOG_FILE_TVLOG), fileName))
        << "the own binary log opens its file when it is created";
    EXPECT_FALSE(BinaryConverter::hasConverter(source));
    EXPECT_TRUE(progress->Reports(source).empty());

    ASSERT_TRUE(ConvertFileStart(source, convertTo(dir.Path() / "out.tvlog", LOG_FILE_TVLOG), fileName));
    ASSERT_TRUE(progress->WaitForEnd(source));
    EXPECT_EQ(progress->Reports(source).back().text, L"Finished.");
}

// Writing over the file being read would empty it before anything is read.
TEST_F(ConversionJobsTest, ATargetThatIsTheSourceIsRefusedAndTheSourceKept)
{
    const std::wstring source = NodeFile("self.tvlog", 5);
    const std::string before = bytesOf(source);
    // The folder must exist, because the path passes through it before ".." leads back.
    fs::create_directory(dir.Path() / "sub");
    const fs::path sameThroughDots = dir.Path() / "sub" / ".." / "self.tvlog";
    // Two behaviours and two spellings of the path give four refusals. The dotted path differs
    // from the source as text, so a plain comparison of strings would let it through.
    for (const ExistBehaviour behaviour : {EXIST_OVERWRITE, EXIST_APPEND}) {
        for (const fs::path& target : {fs::path(source), sameThroughDots}) {
            SCOPED_TRACE(testing::Message() << "behaviour " << behaviour << ", " << target);
            std::wstring fileName;
            EXPECT_ANY_THROW(ConvertFileStart(source, convertTo(target, LOG_FILE_TVLOG, behaviour), fileName));
            EXPECT_FALSE(BinaryConverter::hasConverter(source));
            EXPECT_EQ(bytesOf(source), before);
        }
    }
    // A numbered name beside it is another file.
    std::wstring fileName;
    ASSERT_TRUE(ConvertFileStart(source, convertTo(source, LOG_FILE_TVLOG, EXIST_AUTO_NUMBER), fileName));
    ASSERT_TRUE(progress->WaitForEnd(source));
    EXPECT_EQ(progress->Reports(source).back().text, L"Finished.");
    EXPECT_NE(fs::path(fileName), fs::path(source));
    EXPECT_EQ(bytesOf(source), before);
}

// A MAT conversion reads the file twice, the first pass covering 0 to 50 percent and the second 50
// to 100, so a hold above 60 lies in the second. The stop must still lead to a close as the
// writer's last call.
TEST_F(ConversionJobsTest, StopInTheSecondMatPassStillClosesTheWriter)
{
    const std::wstring source = NodeFile("second-pass.tvlog");
    const RecordingTargets targets;
    progress->HoldAt([&](const ConversionReport& report) { return isConverting(report) && report.percent > 60; });
    std::wstring fileName;
    ASSERT_TRUE(ConvertFileStart(source, convertTo(dir.Path() / "out.mat", LOG_FILE_MAT), fileName));
    ASSERT_TRUE(progress->Hold().WaitUntilHeld());
    ConvertFileStop(source);

    const std::vector<ConversionReport> reports = progress->Reports(source);
    ASSERT_FALSE(reports.empty());
    EXPECT_EQ(reports.back().text, L"Aborted.");
    EXPECT_GT(reports.back().percent, 50);
    EXPECT_LT(reports.back().percent, 100);
    const std::vector<WriterCall> calls = targets.Writer()->Calls();
    EXPECT_EQ(calls.back().kind, WriterCall::Closed);
}

// Both writers wait at their first sample, so both jobs are surely running when RemoveAll is
// called. By the time it returns, each must have sent its last report and closed its writer.
TEST_F(ConversionJobsTest, ShutDownStopsEveryRunningJob)
{
    const std::vector<std::wstring> sources = {NodeFile("a.tvlog"), NodeFile("b.tvlog")};
    const RecordingTargets targets([](test::RecordingTarget& writer) { writer.holdAtFirstSample = true; });
    std::vector<bool> registeredDuringShutDown;
    progress->OnEachReport([&](const ConversionReport& report) {
        if (report.text == L"Aborted.") {
            // Recorded inside the report, because afterwards the entry would be gone in any case:
            // false shows that the job left the registry before it announced its end.
            registeredDuringShutDown.push_back(BinaryConverter::hasConverter(report.source));
            ConvertFileStop(report.source);  // finds nothing: it would join its own thread
        }
    });
    for (std::size_t i = 0; i < sources.size(); ++i) {
        std::wstring fileName;
        ASSERT_TRUE(ConvertFileStart(sources[i], convertTo(dir.Path() / ("out" + std::to_string(i) + ".csv"),
                                                           LOG_FILE_CSV),
                                     fileName));
        // Waiting here before the next start makes writer i belong to source i.
        ASSERT_TRUE(targets.Writer(i)->hold.WaitUntilHeld());
    }

    BinaryConverter::RemoveAll();
    for (std::size_t i = 0; i < sources.size(); ++i) {
        ASSERT_TRUE(progress->Ended(sources[i]));
        EXPECT_EQ(progress->Reports(sources[i]).back().text, L"Aborted.");
        EXPECT_EQ(targets.Writer(i)->Calls().back().kind, WriterCall::Closed);
        EXPECT_FALSE(BinaryConverter::hasConverter(sources[i]));
    }
    EXPECT_EQ(registeredDuringShutDown, (std::vector<bool>{false, false}));
    // The callback refers to a local vector, while progress lives on until after TearDown.
    progress->OnEachReport({});
}

// The records alternate between two nodes, ten times 3 items for one and 2 for node 6, which must
// end up in files of 30 and 20 rows. The name returned by the start still carries placeholders for
// the node and the number, as one name stands for several files.
TEST_F(ConversionJobsTest, PerNodeCsvFilesNamedAsPredicted)
{
    NodeLog log;
    test::LogFixtureNode other;
    other.node = 6;
    other.version = test::versionResponse(11).GetRawData();
    other.config = *test::accelerometerConfig();
    log.fixture.Node(other);
    for (unsigned record = 0; record < 10; ++record) {
        log.Data(3, NodeLog::kNode).Data(2, 6);
    }
    const std::wstring source = log.Write(dir.Path() / "nodes.tvlog");
    ConvertFileSettings settings = convertTo(dir.Path() / "nodes.csv", LOG_FILE_CSV, EXIST_AUTO_NUMBER);
    settings.writerSettings.csvSettings.perNode = true;
    std::wstring fileName;
    ASSERT_TRUE(ConvertFileStart(source, settings, fileName));
    ASSERT_TRUE(progress->WaitForEnd(source));
    EXPECT_EQ(progress->Reports(source).back().text, L"Finished.");
    EXPECT_NE(fileName.find(L"-[nodeID]"), std::wstring::npos) << utils::wstr2str(fileName);
    EXPECT_NE(fileName.find(L"[_No]"), std::wstring::npos) << utils::wstr2str(fileName);

    std::vector<fs::path> written;
    for (const auto& entry : fs::directory_iterator(dir.Path())) {
        if (entry.path().extension() == ".csv") {
            written.push_back(entry.path());
        }
    }
    ASSERT_EQ(written.size(), 2u) << "one file per node";
    // The order of a directory listing is unspecified, so the row counts are compared as a
    // multiset.
    std::multiset<int> rows;
    for (const fs::path& file : written) {
        EXPECT_NE(firstLines(file, 10).find("# Converted from " + utils::wstr2str(source)), std::string::npos)
            << file;
        rows.insert(readCsv(file).value("rows", 0));
    }
    EXPECT_EQ(rows, (std::multiset<int>{20, 30}));
}

// Whether any matrix in the consumer's output has `rows` rows.
bool hasTableOfRows(const nlohmann::json& value, std::uint64_t rows)
{
    // contains has to come before the lookups, because operator[] on a constant object needs the
    // key to exist. The row count is the first of exactly two dimensions.
    if (value.is_object() && value.contains("shape") && value["shape"].size() == 2 && value["shape"][0] == rows) {
        return true;
    }
    if (value.is_structured()) {
        for (const auto& element : value) {
            if (hasTableOfRows(element, rows)) {
                return true;
            }
        }
    }
    return false;
}

// 20 records of 2 items must give a matrix of 40 rows somewhere in what the separate reader
// prints; its place is left open, as the search goes through the whole structure.
TEST_F(ConversionJobsTest, ConvertedMatFileIsReadByScipy)
{
    const std::wstring source = NodeFile("to-mat.tvlog", 20);
    const fs::path target = dir.Path() / "converted.mat";
    std::wstring fileName;
    ASSERT_TRUE(ConvertFileStart(source, convertTo(target, LOG_FILE_MAT), fileName));
    ASSERT_TRUE(progress->WaitForEnd(source));
    EXPECT_EQ(progress->Reports(source).back().text, L"Finished.");
    const nlohmann::json variables = test::ReadMat(target.string());
    ASSERT_FALSE(variables.is_null()) << "the consumer could not read the file";
    EXPECT_TRUE(hasTableOfRows(variables, 40)) << variables.dump().substr(0, 2000);
}

}  // namespace
}  // namespace tavorin
