// The writer base: dispatch of deliveries to the format hooks, opening,
// replacing and closing its files.
#include "io/logger/LogWriter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "ProgramRun.h"
#include "data/TavorinCommands.h"
#include "data/TavorinConfig.h"
#include "io/CompressStream.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"

namespace tavorin {
namespace {

namespace fs = std::filesystem;

// Records the hook calls and writes through the base's files.
class RecordingWriter : public LogWriter {
public:
    using LogWriter::Create;
    using LogWriter::LogWriter;

    void ReceivedSample(unsigned node, const Sample& sample) override
    {
        calls.push_back("sample " + std::to_string(node) + " " + std::to_string(sample.sampleNr));
    }
    void ReceivedConfig(unsigned node, const TavorinConfig& /*config*/) override
    {
        calls.push_back("config " + std::to_string(node));
    }
    // The hook has one signature for appending and for writing at a place: SIZE_MAX as offset
    // means append. The recorded text keeps that choice but not the offset itself.
    void WriteToFile(const std::vector<std::uint8_t>& bytes, std::size_t offset) override
    {
        calls.push_back("bytes " + std::to_string(bytes.size()) + (offset == SIZE_MAX ? " append" : " at"));
    }

    // Takes filesMutex as the base's map and files are shared under it. Call it only after a
    // Create that opened a file at this index: at() throws for an index without an entry, and an
    // empty entry holds a null pointer.
    void Write(unsigned index, const std::string& text)
    {
        const std::lock_guard<std::mutex> lock(filesMutex);
        *files.at(index) << text;
    }
    // Hands out shared ownership, so a caller can keep a file open after the writer has dropped or
    // replaced it. The result is null for an entry whose file was not opened.
    std::shared_ptr<CompressedWriter> File(unsigned index) { return files.at(index); }
    // True for an entry that holds a null pointer too; the tests of failed opening tell the two
    // states apart with File().
    bool HasEntry(unsigned index) const { return files.count(index) != 0; }
    bool IsClosed() const { return closed; }

    // Left empty, the hook below does nothing. A test sets it to act in the gap between the choice
    // of a name and the opening of the file.
    std::function<void(const std::wstring&)> onNameChosen;
    std::vector<std::string> calls;

protected:
    void NameChosen(const std::wstring& name) override
    {
        if (onNameChosen) {
            onNameChosen(name);
        }
    }
};

// Sets the name and the behaviour and leaves the other settings at their defaults.
LogWriterSettings settingsFor(const fs::path& logfile, ExistBehaviour behaviour)
{
    LogWriterSettings settings;
    settings.fileSettings.logfile = logfile.wstring();
    settings.fileSettings.existBehaviour = behaviour;
    return settings;
}

// Reads in binary so that compressed bytes arrive unchanged. A file that cannot be opened gives an
// empty string, so an empty result does not prove that the file exists.
std::string fileBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// gzip -t checks the checksum and the length in the trailer, so a stream that was not finished
// fails the test even if its text could be unpacked. The check is an EXPECT because an ASSERT
// cannot be used in a function that returns a value.
std::string gunzip(const fs::path& path)
{
    EXPECT_EQ(test::RunProgram({"gzip", "-t", path.string()}).exitCode, 0) << path;
    return test::RunProgram({"gzip", "-dc", path.string()}).output;
}

TEST(LogWriter, HandsOnSamplesFirstThenConfigurations)
{
    RecordingWriter writer(LogWriterSettings(), L"COM1");
    auto samples = std::make_shared<std::vector<Sample>>(5);
    // Numbering the samples 0 to 4 makes their order visible in the recorded calls.
    for (std::uint32_t i = 0; i < samples->size(); ++i) {
        (*samples)[i].sampleNr = i;
    }
    auto configs = std::make_shared<std::vector<TavorinConfig>>(2);
    auto commands = std::make_shared<std::vector<TavorinCommands>>();
    // The commands vector is empty and adds no call. Five sample lines must come before the two
    // configuration lines, although the configurations stand first in the argument list.
    writer.Received(L"COM1", 7, configs, commands, samples);
    EXPECT_EQ(writer.calls, (std::vector<std::string>{"sample 7 0", "sample 7 1", "sample 7 2", "sample 7 3",
                                                      "sample 7 4", "config 7", "config 7"}));

    writer.calls.clear();
    // Null pointers and empty vectors must behave alike: no hook is called and nothing is
    // dereferenced.
    writer.Received(L"COM1", 7, nullptr, nullptr, nullptr);
    writer.Received(L"COM1", 7, std::make_shared<std::vector<TavorinConfig>>(), commands,
                    std::make_shared<std::vector<Sample>>());
    EXPECT_TRUE(writer.calls.empty());

    // This overload is given no offset, and the hook must then receive SIZE_MAX, recorded as
    // "append".
    writer.Received(L"COM1", std::vector<std::uint8_t>(12, 0));
    EXPECT_EQ(writer.calls, std::vector<std::string>{"bytes 12 append"});
}

// Uses LogWriter itself, not the recording class, so the base's own hooks run. They must accept
// bytes and samples without opening a file.
TEST(LogWriter, BaseHooksIgnoreWhatTheirFormatDoesNotTake)
{
    const test::TempDir dir;
    LogWriter writer(settingsFor(dir.Path() / "a.csv", EXIST_OVERWRITE), L"COM1");
    writer.Received(L"COM1", std::vector<std::uint8_t>(12, 1));
    writer.Received(L"COM1", 1, nullptr, nullptr, std::make_shared<std::vector<Sample>>(3));
    EXPECT_TRUE(writer.IsFormatSupported());
    EXPECT_TRUE(writer.GetActiveFileNames().empty());
    EXPECT_FALSE(fs::exists(dir.Path() / "a.csv"));
}

TEST(LogWriter, CloseClosesEachFileOnce)
{
    const test::TempDir dir;
    RecordingWriter writer(settingsFor(dir.Path() / "run.csv.gz", EXIST_AUTO_NUMBER), L"COM1");
    ASSERT_TRUE(writer.Create(0, L""));
    // Index 2 leaves a gap at 1. The number in the name comes from what is on the disk, not from
    // the index: run_1 exists by now, so this file becomes run_2. The number goes before the whole
    // ".csv.gz".
    ASSERT_TRUE(writer.Create(2, L""));
    writer.Write(0, "zero");
    writer.Write(2, "two");
    EXPECT_EQ(writer.GetActiveFileNames(),
              (std::vector<std::wstring>{(dir.Path() / "run_1.csv.gz").generic_wstring(),
                                         (dir.Path() / "run_2.csv.gz").generic_wstring()}));
    writer.Close();
    // Taken between the two Close calls: a second closing that wrote to the file again, such as
    // another gzip trailer, would change these bytes.
    const std::string closedOnce = fileBytes(dir.Path() / "run_1.csv.gz");
    writer.Close();
    EXPECT_TRUE(writer.IsClosed());
    EXPECT_TRUE(writer.GetActiveFileNames().empty());
    EXPECT_EQ(fileBytes(dir.Path() / "run_1.csv.gz"), closedOnce);
    EXPECT_EQ(gunzip(dir.Path() / "run_1.csv.gz"), "zero");
    EXPECT_EQ(gunzip(dir.Path() / "run_2.csv.gz"), "two");
}

TEST(LogWriter, UnknownIndexHasNoNameAndIsNotAdded)
{
    const test::TempDir dir;
    RecordingWriter writer(settingsFor(dir.Path() / "run.csv", EXIST_AUTO_NUMBER), L"COM1");
    ASSERT_TRUE(writer.Create(0, L""));
    // Asking for a name must not create an entry, as operator[] of a map would; HasEntry and the
    // count of names check that.
    EXPECT_EQ(writer.GetActiveFileName(3), L"");
    EXPECT_FALSE(writer.HasEntry(3));
    EXPECT_EQ(writer.GetActiveFileNames().size(), 1u);
}

TEST(LogWriter, ReplacedFileIsCompleteWhenReleased)
{
    const test::TempDir dir;
    RecordingWriter writer(settingsFor(dir.Path() / "run.csv.gz", EXIST_AUTO_NUMBER), L"COM1");
    ASSERT_TRUE(writer.Create(0, L""));
    writer.Write(0, "first");
    // This second reference keeps the first file open when the next Create puts a new one in its
    // entry.
    std::shared_ptr<CompressedWriter> earlier = writer.File(0);
    ASSERT_TRUE(writer.Create(0, L""));
    writer.Write(0, "second");
    EXPECT_EQ(writer.GetActiveFileName(0), (dir.Path() / "run_2.csv.gz").generic_wstring());
    *earlier << " still open";
    // Releasing the last reference is what finishes the gzip stream, so run_1 can be unpacked only
    // after this line. The writer is still open then and goes on with run_2.
    earlier.reset();
    EXPECT_EQ(gunzip(dir.Path() / "run_1.csv.gz"), "first still open");
    writer.Close();
    EXPECT_EQ(gunzip(dir.Path() / "run_2.csv.gz"), "second");
}

struct OpenModeCase {
    const char* name;
    ExistBehaviour behaviour;
    // What Create returns. The file exists before each case, so only the numbered case, which goes
    // to a new name, expects true.
    bool createdNew;
    // The bytes expected under the given name, which is not the file written when the writer
    // numbers its files.
    std::string expected;
};

class OpenMode : public testing::TestWithParam<OpenModeCase> {};

TEST_P(OpenMode, AppendsOnlyNonMatFilesUnderAppend)
{
    const test::TempDir dir;
    const fs::path path = dir.Path() / GetParam().name;
    // The temporary stream is closed at the end of this statement, so the old bytes are on disk
    // before the writer opens the file.
    std::ofstream(path) << "old|";
    RecordingWriter writer(settingsFor(path, GetParam().behaviour), L"COM1");
    EXPECT_EQ(writer.Create(0, L""), GetParam().createdNew);
    writer.Write(0, "new");
    writer.Close();
    EXPECT_EQ(fileBytes(path), GetParam().expected);
}

// A .mat file starts afresh even under EXIST_APPEND and ends as "new", where .csv and .tvlog end
// as "old|new". In the numbered case "new" goes to another file and x.csv keeps "old|".
INSTANTIATE_TEST_SUITE_P(Behaviours, OpenMode,
                         testing::Values(OpenModeCase{"x.csv", EXIST_APPEND, false, "old|new"},
                                         OpenModeCase{"x.mat", EXIST_APPEND, false, "new"},
                                         OpenModeCase{"x.tvlog", EXIST_APPEND, false, "old|new"},
                                         OpenModeCase{"x.csv", EXIST_OVERWRITE, false, "new"},
                                         OpenModeCase{"x.csv", EXIST_AUTO_NUMBER, true, "old|"}));

TEST(LogWriter, LogsTheOpenedName)
{
    const test::TempDir dir;
    const fs::path path = dir.Path() / "run.csv";
    RecordingWriter writer(settingsFor(path, EXIST_OVERWRITE), L"COM1");
    test::LogCapture capture(0);
    ASSERT_TRUE(writer.Create(0, L""));
    // The whole list is compared, so the test also fails if Create logs a second line at the
    // captured level.
    const std::vector<std::string> texts = capture.Texts();
    EXPECT_EQ(texts, std::vector<std::string>{"FileIndex=0, logfile=" + path.generic_string()});
}

TEST(LogWriter, EmptyLogfileLeavesAnEmptyEntry)
{
    RecordingWriter writer(LogWriterSettings(), L"COM1");
    // The default settings hold no logfile name. Create then returns false instead of throwing,
    // and leaves a null entry that the list of active names must skip.
    EXPECT_FALSE(writer.Create(0, L""));
    EXPECT_TRUE(writer.HasEntry(0));
    EXPECT_EQ(writer.File(0), nullptr);
    EXPECT_EQ(writer.GetActiveFileName(0), L"");
    EXPECT_TRUE(writer.GetActiveFileNames().empty());
}

TEST(LogWriter, OpenFailureReachesTheCallerAndLeavesAnEmptyEntry)
{
    const test::TempDir dir;
    // The directory "missing" is not there and Create does not make it, so the opening fails. The
    // exception must pass through while the entry for index 1 stays behind as null.
    RecordingWriter writer(settingsFor(dir.Path() / "missing" / "run.csv", EXIST_OVERWRITE), L"COM1");
    EXPECT_THROW(writer.Create(1, L""), std::ios_base::failure);
    EXPECT_TRUE(writer.HasEntry(1));
    EXPECT_EQ(writer.File(1), nullptr);
}

TEST(LogWriter, KeepsItsOwnCopyOfTheSettings)
{
    const test::TempDir dir;
    LogWriterSettings settings = settingsFor(dir.Path() / "mine.csv", EXIST_OVERWRITE);
    RecordingWriter writer(settings, L"COM1");
    // Both the name and the behaviour change after the writer was built but before Create, so a
    // writer holding a reference would open other.csv.
    settings.fileSettings.logfile = (dir.Path() / "other.csv").wstring();
    settings.fileSettings.existBehaviour = EXIST_APPEND;
    ASSERT_TRUE(writer.Create(0, L""));
    EXPECT_EQ(writer.GetActiveFileName(0), (dir.Path() / "mine.csv").generic_wstring());
}

TEST(LogWriter, AutoNumberSkipsADanglingLink)
{
    const test::TempDir dir;
    const fs::path target = dir.Path() / "elsewhere.csv";
    // fs::exists follows links and reports false for a dangling one. A check made that way would
    // choose run_1.csv, and opening it would create elsewhere.csv through the link.
    fs::create_symlink(target, dir.Path() / "run_1.csv");
    RecordingWriter writer(settingsFor(dir.Path() / "run.csv", EXIST_AUTO_NUMBER), L"COM1");
    ASSERT_TRUE(writer.Create(0, L""));
    EXPECT_EQ(writer.GetActiveFileName(0), (dir.Path() / "run_2.csv").generic_wstring());
    writer.Close();
    EXPECT_FALSE(fs::exists(target));
}

TEST(LogWriter, RacingWritersEndInTwoFiles)
{
    const test::TempDir dir;
    const LogWriterSettings settings = settingsFor(dir.Path() / "run.csv", EXIST_AUTO_NUMBER);
    RecordingWriter first(settings, L"COM1");
    RecordingWriter second(settings, L"COM2");
    // The second writer takes the name the first one has just chosen.
    first.onNameChosen = [&](const std::wstring&) {
        first.onNameChosen = nullptr;
        ASSERT_TRUE(second.Create(0, L""));
        second.Write(0, "second");
    };
    // The first writer settles on run_1.csv, and its callback lets the second writer create that
    // file before the first has opened it. The first must notice at opening that the name is gone
    // and choose again, ending in run_2.csv.
    ASSERT_TRUE(first.Create(0, L""));
    first.Write(0, "first");
    EXPECT_EQ(second.GetActiveFileName(0), (dir.Path() / "run_1.csv").generic_wstring());
    EXPECT_EQ(first.GetActiveFileName(0), (dir.Path() / "run_2.csv").generic_wstring());
    first.Close();
    second.Close();
    EXPECT_EQ(fileBytes(dir.Path() / "run_1.csv"), "second");
    EXPECT_EQ(fileBytes(dir.Path() / "run_2.csv"), "first");
}

TEST(LogWriter, DestructionCompletesOpenFiles)
{
    const test::TempDir dir;
    {
        // No Close here: the end of this block destroys the writer, and that alone must complete
        // the gzip stream before it is unpacked below.
        RecordingWriter writer(settingsFor(dir.Path() / "run.csv.gz", EXIST_OVERWRITE), L"COM1");
        ASSERT_TRUE(writer.Create(0, L""));
        writer.Write(0, "kept");
    }
    EXPECT_EQ(gunzip(dir.Path() / "run.csv.gz"), "kept");
}

TEST(LogWriter, FullDiskDoesNotStopClosingAndItsReasonIsTold)
{
    const test::TempDir dir;
    // Linux lets /dev/full be opened but fails writes to it with ENOSPC, so opening succeeds and
    // the error comes from the output.
    fs::create_symlink("/dev/full", dir.Path() / "full.csv.gz");
    RecordingWriter writer(settingsFor(dir.Path() / "full.csv.gz", EXIST_OVERWRITE), L"COM1");
    ASSERT_FALSE(writer.Create(0, L""));
    // Both indexes open the same link, so two files fail. Close must get past the first failure
    // and empty both entries.
    ASSERT_FALSE(writer.Create(1, L""));
    writer.Write(0, "x");
    writer.Write(1, "y");
    EXPECT_NO_THROW(writer.Close());
    EXPECT_TRUE(writer.GetActiveFileNames().empty());
    // The message names the path from the settings, not the link's target, and ends with the
    // system's text for the error.
    EXPECT_EQ(writer.GetWriteFailure(),
              L"writing " + (dir.Path() / "full.csv.gz").wstring() + L" failed: No space left on device");
}

struct DiscardCase {
    const char* name;
    ExistBehaviour behaviour;
    const char* before;  // null: no file before
    // Describes the file the writer wrote, which in the numbered case is run_1.csv and not
    // run.csv.
    const char* after;   // null: no file after
};

class Discard : public testing::TestWithParam<DiscardCase> {};

// What a writer wrote is taken back, and only that: a file it made goes,
// one it appended to keeps its former bytes.
TEST_P(Discard, TakesBackWhatTheWriterWrote)
{
    const DiscardCase& given = GetParam();
    const test::TempDir dir;
    const fs::path path = dir.Path() / "run.csv";
    if (given.before != nullptr) {
        std::ofstream(path, std::ios::binary) << given.before;
    }
    RecordingWriter writer(settingsFor(path, given.behaviour), L"COM1");
    writer.Create(0, L"");
    // Must be read before DiscardOutput, which leaves no active names to ask for.
    const fs::path written(writer.GetActiveFileName(0));
    writer.Write(0, "new");
    writer.DiscardOutput();
    EXPECT_TRUE(writer.GetActiveFileNames().empty());
    if (given.after == nullptr) {
        EXPECT_FALSE(fs::exists(written));
    } else {
        EXPECT_EQ(fileBytes(written), given.after);
    }
    // Applies to the numbered case: run_1.csv is removed, and run.csv, which the writer did not
    // touch, must still hold "old".
    if (written != path && given.before != nullptr) {
        EXPECT_EQ(fileBytes(path), given.before) << "another file's bytes";
    }
}

// An overwritten file's old bytes are lost at opening, so the file is removed and not restored.
// Appending to no file means the writer made it, so it goes too; appending to "old" gives
// "oldnew", which is cut back to "old".
INSTANTIATE_TEST_SUITE_P(Cases, Discard,
                         testing::Values(DiscardCase{"new_file", EXIST_OVERWRITE, nullptr, nullptr},
                                         DiscardCase{"overwritten", EXIST_OVERWRITE, "old", nullptr},
                                         DiscardCase{"appended", EXIST_APPEND, "old", "old"},
                                         DiscardCase{"appended_to_none", EXIST_APPEND, nullptr, nullptr},
                                         DiscardCase{"numbered", EXIST_AUTO_NUMBER, "old", nullptr}),
                         [](const testing::TestParamInfo<DiscardCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tavorin
