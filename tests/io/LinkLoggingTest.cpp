// A link's log writer: which writer the settings make, what is refused and
// logged, replacing and dropping the writer, the file name logging uses,
// and the registry's forms by port name.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>
#include <typeindex>
#include <vector>

#include <boost/asio/post.hpp>

#include "LinkLoggingSupport.h"
#include "calc/pdr/PDRHandler.h"
#include "data/Bytes.h"
#include "io/logger/BVHLogWriter.h"
#include "io/logger/CSVLogWriter.h"
#include "io/logger/MATLogWriter.h"
#include "io/logger/TvlogWriter.h"
#include "io/logger/V3DLogWriter.h"
#include "support/LogCapture.h"

namespace tavorin::test {
namespace {

namespace fs = std::filesystem;

// An item-less data message from the node, sample number `sn`.
Bytes dataMessage(unsigned sn)
{
    // The 13 bytes hold the number big-endian at offsets 8 to 11, so for 1 they end in 00 00 00 01
    // 06. Messages that differ only there can be told apart in the log.
    Bytes payload = hex("02 00 00 00 00 05 08 00 00 00 00 00 06");
    utils::setUnsigned(payload.data() + 8, sn, 32);
    return payload;
}

struct WriterCase {
    const char* name;
    // Relative to the test folder; "missing/" names a folder that does not exist.
    const char* file;
    // A plain number, so that a case can also give a type no writer exists for, such as 9.
    std::uint32_t type;
    bool result;
    // The writer's class; void for none.
    std::type_index kind;
    // The level-0 line that starts with this, when not empty.
    const char* line;
};

class SettingsMakeTheWriter : public LinkLoggingTest, public testing::WithParamInterface<WriterCase> {};

TEST_P(SettingsMakeTheWriter, OfTheEffectiveType)
{
    const WriterCase& param = GetParam();
    const auto link = MakeLoggingLink(true);
    LogWriterSettings settings = Logging(dir.Path() / param.file);
    // Field by field: the text form would clamp the type.
    settings.fileSettings.logFileType = static_cast<LogFileType>(param.type);
    std::vector<std::string> texts;
    {
        LogCapture capture(0);
        EXPECT_EQ(link->SetLoggingSettings(settings), param.result);
        texts = capture.Texts();
    }
    // A handler still queued on the Logging thread could hold the writer; once it has run,
    // LastWriter tells whether the link kept it.
    FlushLogging();
    const auto created = link->CreatedWriters();
    // A refused writer is noted as well, with its kind left at void, so each case gives exactly
    // one entry.
    ASSERT_EQ(created.size(), 1u);
    EXPECT_EQ(created[0].kind, param.kind);
    // The link holds the writer it kept, nothing else does.
    EXPECT_EQ(link->LastWriter() != nullptr, param.result);
    if (*param.line != '\0') {
        EXPECT_EQ(countStartingWith(texts, param.line), 1u) << testing::PrintToString(texts);
    }
}

// Type 0 leaves the choice to the extension, and a name without one gives the own log. A set type
// wins over the extension: x.csv with type 3 makes the BVH writer, and with type 9 none.
INSTANTIATE_TEST_SUITE_P(
    Cases, SettingsMakeTheWriter,
    testing::Values(WriterCase{"MatByExtension", "x.mat", 0, true, typeid(MATLogWriter), ""},
                    WriterCase{"CsvByExtension", "x.csv", 0, true, typeid(CSVLogWriter), ""},
                    WriterCase{"NoExtensionIsTheOwnLog", "x", 0, true, typeid(TvlogWriter), ""},
                    WriterCase{"SetTypeOverExtension", "x.csv", 3, true, typeid(BVHLogWriter), ""},
                    WriterCase{"V3D", "x.v3d", 5, true, typeid(V3DLogWriter), ""},
                    WriterCase{"UnknownType", "x.csv", 9, false, typeid(void), "filetype not yet supported"},
                    WriterCase{"OwnLogInMissingFolder", "missing/x.tvlog", 0, false, typeid(void),
                               "error creating file: "},
                    // Opened with the first data, where its failure shows.
                    WriterCase{"CsvInMissingFolder", "missing/x.csv", 0, true, typeid(CSVLogWriter), ""}),
    [](const testing::TestParamInfo<WriterCase>& info) { return std::string(info.param.name); });

TEST_F(LinkLoggingTest, EmptyFileNameIsRefusedAndTheRunningWriterGoesOn)
{
    const auto link = MakeLoggingLink(true);
    const fs::path file = dir.Path() / "kept.tvlog";
    // Overwriting keeps the name as given, so the log can be read back from this path without
    // asking the link for it.
    ASSERT_TRUE(link->SetLoggingSettings(Logging(file, LOG_FILE_TVLOG, EXIST_OVERWRITE)));
    {
        LogCapture capture(0);
        EXPECT_FALSE(link->SetLoggingSettings(Logging(fs::path())));
        EXPECT_EQ(countStartingWith(capture.Texts(), "empty filename"), 1u);
    }
    // The empty name is refused before a writer is made, so the running one is neither replaced
    // nor closed.
    EXPECT_EQ(link->CreatedWriters().size(), 1u);
    EXPECT_TRUE(Feed(*link, dataMessage(1)));
    EXPECT_TRUE(link->SetLoggingSettings(Disabled()));
    FlushLogging();
    const auto records = TvlogRecords(file);
    ASSERT_FALSE(records.empty());
    // The last record shows that the first writer still wrote: its length is 4 + 1 + 13 = 18, or
    // 12 in hex, and the number 1 stands just before the closing 06.
    EXPECT_EQ(records.back(), hex("00 00 00 12 02 02 00 00 00 00 05 08 00 00 00 00 01 06"));
}

TEST_F(LinkLoggingTest, DisablingDropsTheWriterAndClosesItsFile)
{
    const auto link = MakeLoggingLink(false);
    EXPECT_FALSE(link->SetLoggingSettings(Disabled())) << "not logging";
    // A compressed log is complete only once closed.
    const auto settings = Logging(dir.Path() / "closed.tvlog.gz");
    ASSERT_TRUE(link->SetLoggingSettings(settings));
    // Asked while the file is open, since auto-numbering may pick a name other than the configured
    // one.
    const fs::path file = link->LoggingCheckFileName(settings);
    EXPECT_TRUE(Feed(*link, dataMessage(1)));
    FlushLogging();
    EXPECT_TRUE(link->SetLoggingSettings(Disabled()));
    // The link was the last holder, so the writer is destroyed by now. Switching off again finds
    // nothing to stop and gives false.
    EXPECT_FALSE(link->LastWriter());
    EXPECT_FALSE(link->SetLoggingSettings(Disabled()));
    // gzip -t unpacks the whole file and checks its trailer, so a file that was not finished would
    // fail. The test needs gzip on the path.
    EXPECT_EQ(std::system(("gzip -t '" + file.string() + "'").c_str()), 0);
}

// Stopping or replacing the writer while its writes still wait on the
// Logging thread: the call returns with the first file whole, so it can be
// read (or replayed) at once.
class QueuedWritesFinish : public LinkLoggingTest, public testing::WithParamInterface<bool> {};

TEST_P(QueuedWritesFinish, BeforeTheWriterIsStoppedOrReplaced)
{
    const bool replaced = GetParam();
    constexpr unsigned kMessages = 300;
    const auto link = MakeLoggingLink(true);
    const auto settings = Logging(dir.Path() / "queued.tvlog");
    ASSERT_TRUE(link->SetLoggingSettings(settings));
    // Taken before logging changes: in the replaced case the link would afterwards give the second
    // writer's name.
    const std::wstring file = link->LoggingCheckFileName(settings);
    // Every write is still queued when logging changes.
    std::promise<void> release;
    // Blocks the Logging thread until the promise is set. If an ASSERT below leaves the test
    // early, destroying the promise also makes the future ready, so the thread is not left
    // waiting.
    boost::asio::post(AsyncThread::GetIOContext(ContextType::Logging),
                      [gate = release.get_future().share()] { gate.wait(); });
    for (unsigned sn = 1; sn <= kMessages; ++sn) {
        ASSERT_TRUE(Feed(*link, dataMessage(sn)));
    }
    // Must come before logging changes: that call waits for the queued writes, which cannot run
    // while the gate is closed.
    release.set_value();
    EXPECT_TRUE(link->SetLoggingSettings(replaced ? settings : Disabled()));

    // Read without FlushLogging, since the call above must already have finished the file. One
    // source record and 300 messages make 301.
    const auto records = TvlogRecords(file);
    ASSERT_EQ(records.size(), 1 + kMessages);
    EXPECT_EQ(records.back(), ConnectionHandler::CreateFlashDumpStr(dataMessage(kMessages), FLASH_FILE_PROTOCOL_MESSAGE));
    if (replaced) {
        const auto created = link->CreatedWriters();
        ASSERT_EQ(created.size(), 2u);
        // The first writer was gone, and its file with it closed, before the second was made.
        EXPECT_TRUE(created[1].previousGone);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, QueuedWritesFinish, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "Replaced" : "Stopped");
                         });

TEST_F(LinkLoggingTest, FailedWriteStopsTheRecordingAndTellsTheListeners)
{
    const auto link = MakeLoggingLink(false);
    const auto listener = std::make_shared<RecordingListener>();
    link->AddListener(listener);
    const fs::path file = dir.Path() / "full.tvlog";
    // On Linux, /dev/full can be opened but fails each write with "No space left on device". The
    // symlink gives it an ordinary log name in the test folder.
    fs::create_symlink("/dev/full", file);
    ASSERT_TRUE(link->SetLoggingSettings(Logging(file, LOG_FILE_TVLOG, EXIST_OVERWRITE)));
    // More than the stream buffers, so that a write reaches the disk.
    for (unsigned sn = 1; sn <= 400; ++sn) {
        // Feed must go on returning true after a write has failed, because losing the log does not
        // stop the messages. At 18 bytes a record, 400 of them come to 7200 bytes.
        ASSERT_TRUE(Feed(*link, dataMessage(sn)));
    }
    // Logging is drained before Listen, so a status that a Logging handler passes on is already
    // queued when Listen is flushed.
    FlushLogging();
    RunOn(AsyncThread::GetIOContext(ContextType::Listen));
    EXPECT_FALSE(link->LastWriter()) << "the recording stopped";
    const auto statuses = listener->Statuses();
    // One status only, however many messages are fed after the failure.
    ASSERT_EQ(statuses.size(), 1u);
    EXPECT_TRUE(statuses[0].open) << "the link itself goes on";
    EXPECT_EQ(statuses[0].text,
              L"Error: recording stopped: writing " + file.wstring() + L" failed: No space left on device");
    EXPECT_FALSE(link->SetLoggingSettings(Disabled())) << "nothing left to stop";
}

TEST_F(LinkLoggingTest, WriterThatRefusesItsFormatIsDropped)
{
    class Refusing : public CSVLogWriter {
    public:
        using CSVLogWriter::CSVLogWriter;
        // The writer is constructed normally and refuses only when asked, so the link has to let
        // go of an object it already has.
        bool IsFormatSupported() const override { return false; }
    };
    const auto link = MakeLoggingLink(true);
    link->MakeWritersWith([&](const LogWriterSettings& settings, LogFileType) {
        return std::make_shared<Refusing>(settings, kPort);
    });
    EXPECT_FALSE(link->SetLoggingSettings(Logging(dir.Path() / "x.csv")));
    // Runs whatever may still hold the writer, so the weak reference behind LastWriter shows
    // whether the link dropped it.
    FlushLogging();
    EXPECT_FALSE(link->LastWriter());
    EXPECT_FALSE(link->SetLoggingSettings(Disabled()));
}

TEST_F(LinkLoggingTest, EnablingTwiceClosesTheFirstFileBeforeTheSecondOpens)
{
    const auto link = MakeLoggingLink(true);
    const auto settings = Logging(dir.Path() / "twice.tvlog");
    ASSERT_TRUE(link->SetLoggingSettings(settings));
    const std::wstring first = link->LoggingCheckFileName(settings);
    EXPECT_TRUE(Feed(*link, dataMessage(1)));
    FlushLogging();

    // Worked out while the first file exists and the second does not, so it is the next free name.
    // Asked after the second file is made, it would give a later one.
    const std::wstring next = LogWriter::CheckFileName(settings, L"", L"");
    ASSERT_TRUE(link->SetLoggingSettings(settings));
    const std::wstring second = link->LoggingCheckFileName(settings);
    EXPECT_TRUE(Feed(*link, dataMessage(2)));
    EXPECT_TRUE(link->SetLoggingSettings(Disabled()));
    FlushLogging();

    const auto created = link->CreatedWriters();
    ASSERT_EQ(created.size(), 2u);
    EXPECT_TRUE(created[1].previousGone);
    // Auto-numbered: the second takes the next free name.
    EXPECT_NE(first, second);
    EXPECT_EQ(second, next);
    const auto firstRecords = TvlogRecords(first);
    const auto secondRecords = TvlogRecords(second);
    // A source record and one message in each file: nothing is carried over from the first to the
    // second.
    ASSERT_EQ(firstRecords.size(), 2u);
    ASSERT_EQ(secondRecords.size(), 2u);
    EXPECT_EQ(firstRecords[1], ConnectionHandler::CreateFlashDumpStr(dataMessage(1), FLASH_FILE_PROTOCOL_MESSAGE));
    EXPECT_EQ(secondRecords[1], ConnectionHandler::CreateFlashDumpStr(dataMessage(2), FLASH_FILE_PROTOCOL_MESSAGE));
}

TEST_F(LinkLoggingTest, FileNameIsTheOpenFileOrTheDerivedOne)
{
    const auto link = MakeLoggingLink(true);
    // Without a writer: the derived name, and no file.
    const auto csv = Logging(dir.Path() / "plain.csv");
    EXPECT_EQ(link->LoggingCheckFileName(csv), LogWriter::CheckFileName(csv, L"", L""));
    // Asking for the name must not create the file.
    EXPECT_TRUE(fs::is_empty(dir.Path()));

    // A CSV writer before its first data has no file open yet.
    ASSERT_TRUE(link->SetLoggingSettings(csv));
    EXPECT_EQ(link->LoggingCheckFileName(csv), LogWriter::CheckFileName(csv, L"", L""));
    EXPECT_TRUE(fs::is_empty(dir.Path()));

    // The configured name exists: the writer opened another one.
    const fs::path taken = dir.Path() / "taken.tvlog";
    // The temporary stream closes at the end of the statement, so the file is complete on disk
    // before the writer looks for a name.
    std::ofstream(taken) << "before";
    const auto tvlog = Logging(taken, LOG_FILE_BY_EXTENSION, EXIST_AUTO_NUMBER);
    ASSERT_TRUE(link->SetLoggingSettings(tvlog));
    const auto writer = link->LastWriter();
    ASSERT_TRUE(writer);
    const std::wstring open = writer->GetActiveFileName(0);
    EXPECT_EQ(link->LoggingCheckFileName(tvlog), open);
    // The existing file was not taken over: the open one has another name, and that is the one the
    // link reports.
    EXPECT_NE(fs::path(open), taken);
    EXPECT_TRUE(fs::exists(open));
}

// The registry's forms, with links made through the factory of their kind.
class RegistryLogging : public LinkLoggingTest {
protected:
    void SetUp() override
    {
        LinkLoggingTest::SetUp();
        // AddConnection makes its link through this factory, so it must exist before a test adds
        // one.
        factory = std::make_unique<ScriptedVariantFactory>(CONNECTION_SERIAL, Environment());
        forgetStepLog();
    }
    void TearDown() override
    {
        forgetStepLog();
        // The base class tears the links down while the factory still exists.
        LinkLoggingTest::TearDown();
        factory.reset();
    }

    // The step settings are static and outlive a test, so the port's entry is removed before and
    // after each one; erasing a missing entry does nothing.
    void forgetStepLog() const
    {
        const std::lock_guard<std::mutex> lock(PDRHandler::pdrSettingsMutex);
        PDRHandler::pdrLogSettings.erase(kPort);
    }
    // The logfile step tracking holds for the port, empty when none.
    std::wstring stepLogFile() const
    {
        const std::lock_guard<std::mutex> lock(PDRHandler::pdrSettingsMutex);
        const auto found = PDRHandler::pdrLogSettings.find(kPort);
        // The name is copied while the lock is held, so the caller never touches the shared map.
        return found == PDRHandler::pdrLogSettings.end() ? L"" : found->second.fileSettings.logfile;
    }

    std::unique_ptr<ScriptedVariantFactory> factory;
};

TEST_F(RegistryLogging, UnknownPortGivesFalseWithoutALineAndTheDerivedName)
{
    const auto settings = Logging(dir.Path() / "nolink.csv");
    // Covers the whole test, so neither registry call may log a line for the unknown port.
    LogCapture capture(0);
    EXPECT_FALSE(ConnectionHandler::UpdateLogging(kPort, settings));
    EXPECT_EQ(ConnectionHandler::LoggingCheckFileName(kPort, settings), LogWriter::CheckFileName(settings, L"", L""));
    EXPECT_TRUE(capture.Texts().empty()) << testing::PrintToString(capture.Texts());
    EXPECT_TRUE(stepLogFile().empty());
    EXPECT_TRUE(fs::is_empty(dir.Path()));
}

TEST_F(RegistryLogging, LinkResultAndStepTrackingToldOnlyAfterTrue)
{
    ConnectionSettings settings = Settings(kPort);
    ASSERT_TRUE(ConnectionHandler::AddConnection(settings));

    EXPECT_FALSE(ConnectionHandler::UpdateLogging(kPort, Disabled())) << "not logging";
    EXPECT_FALSE(ConnectionHandler::UpdateLogging(kPort, Logging(fs::path())));
    // Both refusals, nothing to stop and an empty name, must leave step tracking without an entry.
    EXPECT_TRUE(stepLogFile().empty());

    const auto logging = Logging(dir.Path() / "steps.csv");
    EXPECT_TRUE(ConnectionHandler::UpdateLogging(kPort, logging));
    EXPECT_EQ(stepLogFile(), logging.fileSettings.logfile);
    // No data has reached the CSV writer yet, so no file is open and the derived name is given.
    EXPECT_EQ(ConnectionHandler::LoggingCheckFileName(kPort, logging), LogWriter::CheckFileName(logging, L"", L""));
    // True this time, since a writer was running.
    EXPECT_TRUE(ConnectionHandler::UpdateLogging(kPort, Disabled()));
}

}  // namespace
}  // namespace tavorin::test
