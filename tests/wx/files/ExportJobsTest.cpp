// Making export jobs: one per source or one merge, the writer settings each
// job carries, the checks that refuse a request, and duplicates.
#include <gtest/gtest.h>

#include "wx/files/ExportWindowFixture.h"

namespace studio::test {
namespace {

// Follows export jobs from the request to their end on a scripted library, which notes the
// conversions and merges it is asked to start and makes progress only when a test reports it.
// Queue makes the jobs and starts those that may run, Report delivers the library's progress, and
// Tick lets the window act on it: finished jobs leave, merges turn into conversions and waiting
// jobs start. A test therefore has to report before it ticks. The scripted library writes no
// output, so a test creates by hand a file that the window will look for.
std::vector<std::wstring> ExportStartedPaths(const ScriptedGuiLibrary& library)
{
    std::vector<std::wstring> paths;
    for (const auto& start : library.convertStarts) {
        paths.push_back(start.path);
    }
    return paths;
}

TEST_F(ExportWindow, EachSourceBecomesAJobThatStartsAtOnce)
{
    Open();
    const wxString a = Touch("a.tvlog");
    const wxString b = Touch("b.tvlog");
    // The answer must be in place before Queue, because the job starts within that call. It is
    // keyed by the source; b has no entry and so keeps its planned name.
    library->convertOutNames[a.ToStdWstring()] = PathOf("a_1.csv").ToStdWstring();
    Queue({a, b});
    const std::vector<ConvertItem> jobs = Jobs();
    ASSERT_EQ(jobs.size(), 2u);
    EXPECT_EQ(jobs[0].id, 0u);
    EXPECT_EQ(jobs[1].id, 1u);
    EXPECT_EQ(jobs[0].plannedDestination.GetFullPath(), PathOf("a.csv"));
    EXPECT_EQ(jobs[1].plannedDestination.GetFullPath(), PathOf("b.csv"));
    // Starting changes the state but not the text, so a running job still reads "Queued" here.
    EXPECT_EQ(jobs[0].status, "Queued");
    EXPECT_EQ(jobs[0].state, ConvertRunning);
    // The destination is the name the library answered with, while the plan above stays at a.csv.
    EXPECT_EQ(jobs[0].destination.GetFullPath(), PathOf("a_1.csv"));
    EXPECT_EQ(ExportStartedPaths(*library), (std::vector<std::wstring>{a.ToStdWstring(), b.ToStdWstring()}));
    // The library is handed the planned name a.csv, not a number chosen by the window; a_1.csv
    // comes back as its answer.
    EXPECT_EQ(library->convertStarts[0].settings.writerSettings.fileSettings.logfile, PathOf("a.csv").ToStdWstring());
    EXPECT_TRUE(Logged(LOGLEVEL_INFO, "Exporting 'a.tvlog' to 'a_1.csv'..."));
    EXPECT_EQ(settings.convertSources.size(), 2u);
    EXPECT_EQ(Cell(0, 1), "a.tvlog");
    EXPECT_EQ(Cell(0, 2), "a_1.csv");
    EXPECT_EQ(Cell(1, 2), "b.csv") << "the scripted library kept the planned name";
    EXPECT_TRUE(UnavailableLines().empty());
}

TEST_F(ExportWindow, SeveralOwnLogsToTheOwnFormatMergeIntoOneFile)
{
    Open();
    const wxString a = Touch("a.tvlog");
    const wxString b = Touch("b.tvlog");
    const wxString merged = PathOf("a__merged__.tvlog");
    // Merges are looked up by their planned output, since they have no single source to go by.
    library->mergeOutNames[merged.ToStdWstring()] = PathOf("a__merged___1.tvlog").ToStdWstring();
    Queue({a, b}, "TVLOG");
    ASSERT_EQ(Jobs().size(), 1u);
    // While it merges, the job's source is the planned merge file and not one of the two logs.
    EXPECT_EQ(Jobs()[0].source.GetFullPath(), merged);
    EXPECT_EQ(Jobs()[0].state, ConvertMerging);
    ASSERT_EQ(library->mergeStarts.size(), 1u);
    // The logs are merged in the order in which they were requested.
    EXPECT_EQ(library->mergeStarts[0].files, (std::vector<std::wstring>{a.ToStdWstring(), b.ToStdWstring()}));
    const tavorin::LogWriterFileSettings& file = library->mergeStarts[0].settings.fileSettings;
    EXPECT_TRUE(file.enableLogging);
    EXPECT_EQ(file.logfile, merged.ToStdWstring());
    EXPECT_EQ(file.existBehaviour, tavorin::EXIST_AUTO_NUMBER);
    EXPECT_TRUE(file.logfilePostfix.empty());
    EXPECT_EQ(file.logFileType, tavorin::LOG_FILE_TVLOG);
    EXPECT_TRUE(Logged(LOGLEVEL_INFO, "Merging files to 'a__merged___1.tvlog'..."));

    // The file has to exist before the end is reported, as a merge without one counts as failed.
    Touch("a__merged___1.tvlog");
    Report(merged, 100, "Finished.", tavorin::PROGRESS_MERGE);
    EXPECT_EQ(Jobs()[0].state, ConvertMerged);
    EXPECT_TRUE(Logged(LOGLEVEL_INFO, "Merging files to '" + PathOf("a__merged___1.tvlog") + "' finished."));
    // The first tick makes the written file the job's source and marks the job done, since it
    // already has the wanted format. The second tick takes the job out of the queue.
    Tick();
    ASSERT_EQ(Jobs().size(), 1u);
    EXPECT_EQ(Jobs()[0].source.GetFullPath(), PathOf("a__merged___1.tvlog"));
    EXPECT_EQ(Jobs()[0].state, ConvertDone) << "the merged file is the result";
    Tick();
    EXPECT_TRUE(Jobs().empty());
    EXPECT_TRUE(library->convertStarts.empty());
}

TEST_F(ExportWindow, AVisual3DExportOfSeveralLogsConvertsTheirMerge)
{
    Open();
    const wxString a = Touch("a.tvlog");
    const wxString b = Touch("b.tvlog");
    const wxString merged = PathOf("a__merged__.tvlog");
    const wxString mergedOut = PathOf("a__merged___1.tvlog");
    library->mergeOutNames[merged.ToStdWstring()] = mergedOut.ToStdWstring();
    Queue({a, b}, "Visual3D");
    ASSERT_EQ(Jobs().size(), 1u);
    // The plan is derived from the planned merge name, so it carries no number: a__merged__.txt,
    // although the merge itself is written as a__merged___1.tvlog.
    EXPECT_EQ(Jobs()[0].plannedDestination.GetFullPath(), PathOf("a__merged__.txt"));
    Touch("a__merged___1.tvlog");
    Report(merged, 100, "Finished.", tavorin::PROGRESS_MERGE);
    // The tick turns the merge job into a conversion instead of adding a second job, and the
    // conversion reads the file that was really written.
    Tick();
    ASSERT_EQ(library->convertStarts.size(), 1u);
    EXPECT_EQ(library->convertStarts[0].path, mergedOut.ToStdWstring());
    EXPECT_EQ(library->convertStarts[0].settings.writerSettings.fileSettings.logFileType, tavorin::LOG_FILE_V3D);
    EXPECT_EQ(Jobs()[0].state, ConvertRunning);
}

// A merge that left no file ends its job with one failure line: nothing
// says it finished and nothing converts the missing merge.
TEST_F(ExportWindow, AMergeThatLeftNoFileFailsWithoutConverting)
{
    // The texts reported for the merge, in order, and the one failure line they must lead to.
    struct Case {
        std::vector<const char*> reports;
        const char* line;
    };
    // The first case claims success although no file appears. In the second an error comes before
    // "Aborted.", and the failure line must give the error's text and not the closing word.
    const Case cases[] = {
        {{"Merging...", "Finished."}, "Merging files to 'a__merged___1.tvlog' failed: Error: no file was written."},
        {{"Error: damaged input, 99 bytes read before the fault. (a.tvlog)", "Aborted."},
         "Merging files to 'a__merged___1.tvlog' failed: Error: damaged input, 99 bytes read before the fault. "
         "(a.tvlog)"},
    };
    for (const Case& given : cases) {
        SCOPED_TRACE(given.line);
        // The second round drops the window of the first, so that old jobs do not mix with the new
        // ones. In the first round there may be no frame yet.
        if (frame != nullptr) {
            frame->GetConvertDialog(false).reset();
        }
        Open();
        // Lines logged before this point belong to an earlier round and are left out of the search
        // below.
        const size_t before = frame->GetLogLines().size();
        const wxString merged = PathOf("a__merged__.tvlog");
        library->mergeOutNames[merged.ToStdWstring()] = PathOf("a__merged___1.tvlog").ToStdWstring();
        library->convertStarts.clear();
        Queue({Touch("a.tvlog"), Touch("b.tvlog")}, "Visual3D");
        for (const char* text : given.reports) {
            Report(merged, 100, text, tavorin::PROGRESS_MERGE);
        }
        // Counting instead of searching shows that the second report of a case does not log the
        // failure again.
        EXPECT_EQ(CountLogged(given.line), 1u);
        const auto lines = frame->GetLogLines();
        for (size_t index = before; index < lines.size(); ++index) {
            EXPECT_FALSE(lines[index].second.Contains("finished") || lines[index].second.Contains("aborted."))
                << lines[index].second;
        }
        // Two ticks are what a good merge needs to become a conversion or to leave, so a wrongly
        // kept job would show by now.
        Tick();
        Tick();
        EXPECT_TRUE(Jobs().empty());
        EXPECT_TRUE(library->convertStarts.empty());
    }
}

TEST_F(ExportWindow, AnOwnLogAmongOtherFilesIsConvertedFileByFile)
{
    Open();
    // One source is not an own log, so nothing is merged even though the target is the own format:
    // two sources give two jobs.
    Queue({Touch("a.tvlog"), Touch("b.csv")}, "TVLOG");
    EXPECT_EQ(Jobs().size(), 2u);
    EXPECT_TRUE(library->mergeStarts.empty());
}

TEST_F(ExportWindow, MatAppendsAreQueuedAsAutoNumberWithoutChangingTheStoredChoice)
{
    settings.convertExists = tavorin::EXIST_APPEND;
    Open(USER_MODE_EXPERT);
    Queue({Touch("a.tvlog")}, "MAT");
    ASSERT_EQ(Jobs().size(), 1u);
    const tavorin::LogWriterSettings writer = Jobs()[0].convertSettings.writerSettings;
    // The job's copy says auto-number while the stored setting, checked last, still says append.
    EXPECT_EQ(writer.fileSettings.existBehaviour, tavorin::EXIST_AUTO_NUMBER);
    EXPECT_EQ(writer.fileSettings.logFileType, tavorin::LOG_FILE_MAT);
    EXPECT_EQ(settings.convertExists, static_cast<std::uint32_t>(tavorin::EXIST_APPEND));
}

TEST_F(ExportWindow, ExpertJobsCarryTheHeaderCheckAndTheAssumedNode)
{
    struct Case {
        std::uint32_t deviceIndex;
        std::uint32_t hardwareType;
    };
    const wxString a = Touch("a.tvlog");
    Open(USER_MODE_EXPERT);
    // Setting these controls from code sends no event, so the values can reach the job only if
    // they are read from the controls when it is made.
    Get<wxTextCtrl>("import_conv_flash_nodeid").ChangeValue("12");
    Get<wxCheckBox>("import_conv_validate_header").SetValue(false);
    // Pairs a device index with the hardware type the job must carry: 0 gives 6, 2 gives 10. Index
    // 7 lies beyond the five entries of the choice and gives 11, the same as index 1.
    for (const Case& c : {Case{0, 6}, Case{1, 11}, Case{2, 10}, Case{3, 32}, Case{4, 64}, Case{7, 11}}) {
        SCOPED_TRACE(c.deviceIndex);
        // An index the choice does not list stays as stored.
        Get<wxChoice>("import_conv_flash_device").SetSelection(c.deviceIndex < 5 ? int(c.deviceIndex) : wxNOT_FOUND);
        // Selecting from code does not tell the window, so the stored index is written here as
        // well.
        settings.convertFlashHardwareType = c.deviceIndex;
        Queue({a});
        ASSERT_FALSE(Jobs().empty());
        // The newest job is the last one. Its settings are copied, so they do not depend on the
        // job staying in the queue.
        const tavorin::ValidateFileSettings validate = Jobs().back().convertSettings.validateSettings;
        EXPECT_FALSE(validate.validateHeader);
        EXPECT_EQ(validate.nodeID, 12u);
        EXPECT_EQ(validate.hardwareType, c.hardwareType);
        // The next request is no duplicate of this one.
        Report(a, 100, "Finished.");
        Tick();
    }
}

TEST_F(ExportWindow, BelowExpertModeOnlyTheJobsCopiesLoseTheExpertColumns)
{
    // Gives the three expert columns values other than those expected below expert mode, so that a
    // job which merely copied them would fail.
    auto expertColumns = [](tavorin::LogColumns& columns) {
        columns.custom = 3;
        columns.statusRaw = true;
        columns.sensors = true;
    };
    expertColumns(settings.csvSettings.columns);
    expertColumns(settings.matSettings.columns);
    expertColumns(settings.v3dSettings.columns);
    // These are the opposite of what a job below expert mode must carry, which shows that the job
    // sets them itself.
    settings.csvSettings.onlyValidTimestamps = false;
    settings.csvSettings.onlyWithSamples = false;
    settings.csvSettings.includeAllConfigurations = true;
    settings.matSettings.sampleCount = 500;
    // Copies taken by value before a window opens; the later comparisons would prove nothing if
    // they referred to the live settings.
    struct {
        tavorin::LogWriterCSVSettings csvSettings;
        tavorin::LogWriterMATSettings matSettings;
        tavorin::LogWriterV3DSettings v3dSettings;
    } const stored{settings.csvSettings, settings.matSettings, settings.v3dSettings};
    const wxString a = Touch("a.tvlog");

    Open(USER_MODE_DEFAULT);
    Queue({a});
    tavorin::LogWriterSettings writer = Jobs()[0].convertSettings.writerSettings;
    // The job is for CSV, yet the columns of the other two formats are reduced as well.
    for (const tavorin::LogColumns* columns :
         {&writer.csvSettings.columns, &writer.matSettings.columns, &writer.v3dSettings.columns}) {
        EXPECT_EQ(columns->custom, 0);
        EXPECT_FALSE(columns->statusRaw);
        EXPECT_FALSE(columns->sensors);
    }
    EXPECT_TRUE(writer.csvSettings.onlyValidTimestamps);
    EXPECT_TRUE(writer.csvSettings.onlyWithSamples);
    EXPECT_FALSE(writer.csvSettings.includeAllConfigurations);
    EXPECT_EQ(writer.matSettings.sampleCount, 0u);
    EXPECT_EQ(settings.csvSettings.ToString(), stored.csvSettings.ToString()) << "the stored records stay";
    EXPECT_EQ(settings.matSettings.ToString(), stored.matSettings.ToString());

    // Source information: the default record without the version text.
    EXPECT_EQ(writer.sourceInfo.ToString(), [] {
        tavorin::LogWriterSourceInfo info;
        info.versionInfo.clear();
        return info.ToString();
    }());
    EXPECT_FALSE(Jobs()[0].convertSettings.overwriteDescription);

    // A new window starts with an empty queue, so the same file is no duplicate and the expert job
    // is again the first.
    frame->GetConvertDialog(false).reset();
    Open(USER_MODE_EXPERT);
    Queue({a});
    writer = Jobs()[0].convertSettings.writerSettings;
    EXPECT_EQ(writer.csvSettings.ToString(), stored.csvSettings.ToString());
    EXPECT_EQ(writer.v3dSettings.ToString(), stored.v3dSettings.ToString());
    // Expert mode keeps the stored MAT settings except for the sample count, which is 0 in both
    // modes: the stored 500 does not reach the job.
    tavorin::LogWriterMATSettings mat = stored.matSettings;
    mat.sampleCount = 0;
    EXPECT_EQ(writer.matSettings.ToString(), mat.ToString());
}

// A case uses either the list or the single path; when the single path is set, the list is not
// queued.
struct ExportRefusalCase {
    const char* name;
    std::vector<const char*> sources;  // "<D>/" prefixed unless absolute; "+" marks a file made first
    const char* single;                // asked for by another window, when set
    const char* message;
};

class ExportRefusals : public ExportWindow, public testing::WithParamInterface<ExportRefusalCase> {};

TEST_P(ExportRefusals, ShowWhyNothingWasQueued)
{
    const ExportRefusalCase& given = GetParam();
    Open();
    std::vector<wxString> sources;
    // Taken by value because the mark is cut off: "+b.tvlog" makes the file b.tvlog, while
    // "missing.tvlog" becomes just a path.
    for (std::string source : given.sources) {
        const bool make = source[0] == '+';
        source = make ? source.substr(1) : source;
        sources.push_back(make ? Touch(source) : PathOf(source));
    }
    if (given.single != nullptr) {
        dialog->CreateConvertItem(given.single, false);
    } else {
        Queue(sources);
    }
    // In the first case b.tvlog exists but comes after a missing file, and still gets no job: the
    // request ends at the first bad source.
    EXPECT_TRUE(Jobs().empty());
    EXPECT_EQ(dialog->GetInfoBarText(), given.message);
    EXPECT_EQ(dialog->GetInfoBarFlags(), wxICON_ERROR);
    EXPECT_TRUE(library->convertStarts.empty());
}

// A missing folder is reported together with the missing file, one message per line. The file with
// the star is really created, so its refusal comes from the character check and not from a missing
// file.
INSTANTIATE_TEST_SUITE_P(
    Table, ExportRefusals,
    testing::Values(ExportRefusalCase{"missing_first", {"missing.tvlog", "+b.tvlog"}, nullptr, "File does not exist!"},
                    ExportRefusalCase{"missing_folder", {}, "/nonexistent/x.tvlog",
                                "File does not exist!\nDirectory does not exist!"},
                    ExportRefusalCase{"forbidden_character", {"+a*b.tvlog"}, nullptr, "Invalid character(s) in filename!"}),
    [](const testing::TestParamInfo<ExportRefusalCase>& info) { return std::string(info.param.name); });

TEST_F(ExportWindow, AMissingLaterSourceStopsTheRequestAfterTheGoodOnes)
{
    Open();
    // Sources are handled in order, so the job for a.tvlog exists before the missing one is met,
    // and it is kept.
    Queue({Touch("a.tvlog"), PathOf("missing.tvlog")});
    ASSERT_EQ(Jobs().size(), 1u);
    EXPECT_EQ(dialog->GetInfoBarText(), "File does not exist!");
}

TEST_F(ExportWindow, ASecondRequestForTheSameFileAndFormatMakesNoJob)
{
    Open();
    const wxString a = Touch("a.tvlog");
    Queue({a});
    Queue({a});
    EXPECT_EQ(Jobs().size(), 1u);

    // With compression the formats are compared without the suffix.
    frame->GetConvertDialog(false).reset();
    // The compression is changed while no window is open, and the new one makes names such as
    // a.csv.gz.
    settings.convertCompression = 1;
    Open();
    Queue({a});
    Queue({a});
    ASSERT_EQ(Jobs().size(), 1u);
    EXPECT_EQ(Jobs()[0].plannedDestination.GetFullPath(), PathOf("a.csv.gz"));
}

TEST_F(ExportWindow, TheSameFileTwiceInOneRequestMakesTwoJobsTheSecondAborted)
{
    Open();
    const wxString a = Touch("a.tvlog");
    // Makes the scripted library treat a started conversion as still active, so the second start
    // of the same path is turned down. The check for duplicates works between requests and does
    // not drop a repeat within one.
    library->startedStayActive = true;
    Queue({a, a});
    const std::vector<ConvertItem> jobs = Jobs();
    ASSERT_EQ(jobs.size(), 2u);
    EXPECT_EQ(jobs[0].state, ConvertRunning);
    EXPECT_EQ(jobs[1].state, ConvertDone);
    EXPECT_EQ(jobs[1].status, "Aborted. File conversion is still active!");
    EXPECT_TRUE(Logged(LOGLEVEL_ERROR, "File conversion is still active!"));
}

TEST_F(ExportWindow, AnotherFormatOfARunningFileWaitsUntilItsJobHasLeft)
{
    Open();
    const wxString a = Touch("a.tvlog");
    Queue({a});
    // Another format is no duplicate, so a second job is made, but it has to wait because its
    // source is being converted.
    Queue({a}, "MAT");
    ASSERT_EQ(Jobs().size(), 2u);
    EXPECT_EQ(Jobs()[1].state, ConvertQueued);
    // A tick without a report changes nothing: the first job still runs and holds the source.
    Tick();
    EXPECT_EQ(Jobs()[1].state, ConvertQueued);
    Report(a, 100, "Finished.");
    // One tick does both steps: it removes the finished CSV job and starts the MAT job, which is
    // then first in the queue.
    Tick();
    ASSERT_EQ(Jobs().size(), 1u);
    EXPECT_EQ(Jobs()[0].state, ConvertRunning);
    EXPECT_EQ(library->convertStarts.back().settings.writerSettings.fileSettings.logFileType, tavorin::LOG_FILE_MAT);
}

TEST_F(ExportWindow, ARunningMergeOfTheSameNameAbortsTheNewOne)
{
    Open();
    // Entered under the planned merge name, the one the new job would use too.
    library->activeMerges.insert(PathOf("a__merged__.tvlog").ToStdWstring());
    Queue({Touch("a.tvlog"), Touch("b.tvlog")}, "TVLOG");
    ASSERT_EQ(Jobs().size(), 1u);
    EXPECT_EQ(Jobs()[0].status, "Aborted. File merge is still active!");
    // The job ends without a start at the library, but it is still in the queue until the window
    // next acts on it.
    EXPECT_EQ(Jobs()[0].state, ConvertDone);
    EXPECT_TRUE(Logged(LOGLEVEL_ERROR, "File merging is still active!"));
    EXPECT_TRUE(library->mergeStarts.empty());
}

}  // namespace
}  // namespace studio::test
