// Merging own binary logs by frame number on a worker thread.
#include "data/BinaryMerge.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <fstream>
#include <iterator>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "../io/headers/WireBytes.h"
#include "data/BinaryReader.h"
#include "data/FlashFile.h"
#include "data/Strings.h"
#include "data/TransformSample.h"
#include "dll/LogSettings.h"
#include "dll/StreamListener.h"
#include "io/ConnectionHandler.h"
#include "io/logger/LogReader.h"
#include "support/FileSizeLimit.h"
#include "support/LogCapture.h"
#include "support/LogFixture.h"
#include "support/TempDir.h"
#include "tests/io/logger/ReplaySupport.h"

namespace tavorin {
namespace {

using test::Bytes;
using test::hex;
namespace fs = std::filesystem;

using Report = std::pair<int, std::wstring>;

// Records the merge reports per source; can hold the worker at one text.
class Reports : public StreamListener {
public:
    // Runs on the merge's worker while the test thread waits on the same mutex. The report is
    // stored before the hold is looked at, so a held text already stands in the list. The override
    // is const, which is why the members it writes are mutable.
    void ProgressUpdate(const std::wstring& source, unsigned /*node*/, ProgressUpdateType type, int percentage,
                        const std::wstring& text) const override
    {
        if (type != PROGRESS_MERGE) {
            return;
        }
        std::unique_lock<std::mutex> lock(mutex_);
        reports_[source].emplace_back(percentage, text);
        changed_.notify_all();
        if (text == holdAt_ && source == holdSource_) {
            held_ = true;
            changed_.notify_all();
            // The wait gives the mutex back while the worker stands still, so WaitHeld and Release
            // can take it. The predicate reads holding_, so a Release that came first lets the
            // worker straight through.
            changed_.wait(lock, [this] { return !holding_; });
        }
    }

    // Must be called before StartMergeFiles, or the worker may pass the text before the hold is
    // set. Clearing held_ keeps an earlier hold from satisfying the next WaitHeld.
    void Hold(const std::wstring& source, const std::wstring& text)
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        holdSource_ = source;
        holdAt_ = text;
        holding_ = true;
        held_ = false;
    }
    void WaitHeld()
    {
        std::unique_lock<std::mutex> lock(mutex_);
        // A worker that does not reach the text fails here after a minute instead of hanging the
        // run. The assertion leaves just this method; the calling test goes on.
        ASSERT_TRUE(changed_.wait_for(lock, std::chrono::minutes(1), [this] { return held_; }));
    }
    void Release()
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        // Dropping holding_ frees the waiting worker, and clearing the text keeps a later report
        // with the same words from being taken for the held one.
        holding_ = false;
        holdAt_.clear();
        changed_.notify_all();
    }
    // The reports of the source once its last one ("Finished." or "Aborted.") came.
    std::vector<Report> WaitEnd(const std::wstring& source)
    {
        std::unique_lock<std::mutex> lock(mutex_);
        // The last entry decides, so a list that has reports but no end text yet keeps waiting.
        // Each stored report wakes this wait to look again.
        const bool ended = changed_.wait_for(lock, std::chrono::minutes(1), [&] {
            const auto found = reports_.find(source);
            return found != reports_.end() && !found->second.empty() &&
                   (found->second.back().second == L"Finished." || found->second.back().second == L"Aborted.");
        });
        EXPECT_TRUE(ended) << "no end reported";
        // Returns a copy taken under the lock. The list is not cleared, so a second call for the
        // same source returns at once with the same reports, and a name used for two merges would
        // show the end of the first.
        return reports_[source];
    }

private:
    // One mutex guards all the fields below, and one condition variable serves both directions:
    // the worker telling the test of a report, and the test letting the worker go.
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    mutable std::map<std::wstring, std::vector<Report>> reports_;
    std::wstring holdSource_;
    std::wstring holdAt_;
    bool holding_ = false;
    mutable bool held_ = false;
};

// R(n, f): a message record of node n at frame f without items.
Bytes record(unsigned node, unsigned frame, bool routed = false, const Bytes& items = {})
{
    // With empty items such a record is 18 bytes long, its four length bytes included, so its size
    // is 18 plus the number of item bytes. The tests that compare lengths build on this.
    return ConnectionHandler::CreateFlashDumpStr(node, frame, routed, QDP, items);
}

Bytes join(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes& part : parts) {
        out.insert(out.end(), part.begin(), part.end());
    }
    return out;
}

Bytes readFile(const fs::path& path)
{
    // A file that is missing or cannot be opened gives empty bytes, not an error, so a comparison
    // with a non-empty expectation also shows that the file exists.
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The five bytes an own log starts with. An output equal to just these bytes means that the file
// was opened as a log but got no record.
const Bytes kBinaryMergeMagic = hex("54 56 4C 4F 47");

class Merge : public testing::Test {
protected:
    // One listener hears the merges of a test, and its lists are kept apart by the output name
    // given in the settings. It is registered before a merge can start, so no early report is
    // missed.
    void SetUp() override { ConnectionHandler::AddListener(L"", reports); }
    void TearDown() override { ConnectionHandler::RemoveListener(L"", reports); }

    // Writes the body as a log into the test's directory and returns its path. With magic false
    // the five leading bytes are left out, which makes it a file the merge must not accept. A name
    // ending in .gz gives a compressed log.
    std::wstring Input(const std::string& name, const Bytes& body, bool magic = true)
    {
        const fs::path path = dir.Path() / name;
        (magic ? test::LogFixture() : test::LogFixture::Bare()).Raw(body).Write(path);
        return path.wstring();
    }
    LogWriterSettings Settings(const std::string& name) const
    {
        // The source information and the behaviour towards an existing file stay at their
        // defaults; tests that need others set them on the returned copy.
        LogWriterSettings settings;
        settings.fileSettings.enableLogging = true;
        settings.fileSettings.logfile = (dir.Path() / name).wstring();
        return settings;
    }
    // Runs a merge to its end; the output's bytes.
    Bytes Run(const LogWriterSettings& settings, const std::vector<std::wstring>& inputs)
    {
        // The merge fills in the path it really writes to, which need not be the requested one, so
        // the bytes are read from here. The reports and IsMergeActive go by the requested name.
        std::wstring active;
        EXPECT_TRUE(BinaryMerge::StartMergeFiles(settings, inputs, active));
        const auto ends = reports->WaitEnd(settings.fileSettings.logfile);
        EXPECT_EQ(ends.back().second, L"Finished.");
        // No wait stands between the last report and this check: the worker has to free the name,
        // and have the file complete, before it reports the end.
        EXPECT_FALSE(BinaryMerge::IsMergeActive(settings.fileSettings.logfile));
        return readFile(active);
    }

    test::TempDir dir;
    std::shared_ptr<Reports> reports = std::make_shared<Reports>();
};

// One row of a start attempt. Whether it starts depends on the output's name and on there being at
// least one input; the input's content is the same in the rows that have one.
struct RefusalCase {
    const char* name;
    std::string output;
    bool withInputs;
    bool started;
};

class MergeStart : public Merge, public testing::WithParamInterface<RefusalCase> {};

TEST_P(MergeStart, OnlyOwnBinaryLogsAreWritten)
{
    const RefusalCase& row = GetParam();
    LogWriterSettings settings = Settings(row.output);
    // Joining an empty name to the directory would give the directory's own path, not an empty
    // one, so the field is cleared by hand.
    if (row.output.empty()) {
        settings.fileSettings.logfile.clear();
    }
    std::vector<std::wstring> inputs;
    if (row.withInputs) {
        inputs.push_back(Input("a.tvlog", record(5, 100)));
    }
    std::wstring active;
    EXPECT_EQ(BinaryMerge::StartMergeFiles(settings, inputs, active), row.started);
    // A refused start has no worker and sends no end report; waiting for one would run into the
    // one-minute limit.
    if (row.started) {
        EXPECT_FALSE(active.empty());
        EXPECT_EQ(reports->WaitEnd(settings.fileSettings.logfile).back().second, L"Finished.");
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, MergeStart,
                         testing::Values(RefusalCase{"Csv", "out.csv", true, false},
                                         RefusalCase{"Tvlog", "out.tvlog", true, true},
                                         RefusalCase{"CompressedTvlog", "out.tvlog.gz", true, true},
                                         RefusalCase{"NoInputs", "out.tvlog", false, false},
                                         RefusalCase{"NoName", "", true, false}),
                         [](const testing::TestParamInfo<RefusalCase>& info) { return std::string(info.param.name); });

// Holds the first merge at its first text so that the second start surely meets a running one.
// Without the hold the small merge could be over before the second call.
TEST_F(Merge, RunningNameIsRefusedUntilFinished)
{
    const LogWriterSettings settings = Settings("out.tvlog");
    const std::vector<std::wstring> inputs = {Input("a.tvlog", record(5, 100))};
    reports->Hold(settings.fileSettings.logfile, L"Merging...");
    std::wstring active;
    ASSERT_TRUE(BinaryMerge::StartMergeFiles(settings, inputs, active));
    reports->WaitHeld();
    EXPECT_TRUE(BinaryMerge::IsMergeActive(settings.fileSettings.logfile));
    std::wstring second;
    // The same settings and inputs were accepted a moment ago, so the refusal can come from
    // nothing but the name being in use. The first merge must still finish normally afterwards.
    EXPECT_FALSE(BinaryMerge::StartMergeFiles(settings, inputs, second));
    reports->Release();
    EXPECT_EQ(reports->WaitEnd(settings.fileSettings.logfile).back().second, L"Finished.");
    EXPECT_FALSE(BinaryMerge::IsMergeActive(settings.fileSettings.logfile));
}

// Two input bodies and the records expected behind the magic. An empty second body still becomes a
// file, one that holds the magic alone.
struct OrderCase {
    const char* name;
    Bytes first;
    Bytes second;
    Bytes merged;
};

// Without this, googletest prints a parameter of unknown type as a dump of its raw bytes.
void PrintTo(const OrderCase& row, std::ostream* out) { *out << row.name; }

class MergeOrder : public Merge, public testing::WithParamInterface<OrderCase> {};

// The output is sorted by frame and then by node, even where a log is not: OneLogOfTwoNodes has 6
// before 5 at frame 100 and comes out as 5, 6. Of two records with the same frame and node one
// stays. In FirstReadWins both logs hold frame 100 behind a higher frame, and the routed one of
// the second log is kept, so the order of the inputs alone does not decide.
TEST_P(MergeOrder, OneRecordPerFrameAndNodeInFrameOrder)
{
    const Bytes out = Run(Settings("out.tvlog"), {Input("a.tvlog", GetParam().first), Input("b.tvlog", GetParam().second)});
    // Compares the whole file, so an extra record, for example a source information that nobody
    // asked for, fails as well as a lost one.
    EXPECT_EQ(out, join({kBinaryMergeMagic, GetParam().merged}));
}

// In NodeDataBecomesAMessage the second record is 9 bytes long and ends in its frame number, 0x65
// = 101, but names no node. It comes out as an 18-byte (0x12) message of the same frame with node
// 5, the node of the record before it in that log.
INSTANTIATE_TEST_SUITE_P(
    Cases, MergeOrder,
    testing::Values(
        OrderCase{"IdenticalInputs", join({record(5, 100), record(5, 101), record(5, 102)}),
                  join({record(5, 100), record(5, 101), record(5, 102)}),
                  join({record(5, 100), record(5, 101), record(5, 102)})},
        OrderCase{"LateRecordIsDropped", join({record(5, 100), record(5, 102)}),
                  join({record(5, 101), record(5, 100, true)}),
                  join({record(5, 100), record(5, 101), record(5, 102)})},
        OrderCase{"FirstReadWins", join({record(5, 102), record(5, 100)}),
                  join({record(5, 101), record(5, 100, true)}),
                  join({record(5, 100, true), record(5, 101), record(5, 102)})},
        // Logs of different nodes count the same frame numbers.
        OrderCase{"TwoNodesOfTheSameFrames", join({record(5, 100), record(5, 101)}),
                  join({record(6, 100), record(6, 101)}),
                  join({record(5, 100), record(6, 100), record(5, 101), record(6, 101)})},
        OrderCase{"OneLogOfTwoNodes", join({record(6, 100), record(5, 100), record(6, 101), record(5, 101)}), {},
                  join({record(5, 100), record(6, 100), record(5, 101), record(6, 101)})},
        OrderCase{"NodeDataBecomesAMessage", join({record(5, 100), hex("00 00 00 09 00 00 00 00 65")}), {},
                  join({record(5, 100), hex("00 00 00 12 02 02 00 00 00 00 05 08 00 00 00 00 65 06")})}),
    [](const testing::TestParamInfo<OrderCase>& info) { return std::string(info.param.name); });

// Inputs that are no own logs are not an error of the merge: it runs through its three reports to
// the end and leaves a valid, empty log.
TEST_F(Merge, InputsWithoutMagicGiveTheHeaderOnly)
{
    const LogWriterSettings settings = Settings("out.tvlog");
    const Bytes out = Run(settings, {Input("a.tvlog", record(5, 100), false), Input("b.tvlog", record(5, 101), false)});
    EXPECT_EQ(out, kBinaryMergeMagic);
    const std::vector<Report> expected = {{0, L"Merging..."}, {100, L"Finalizing merge..."}, {100, L"Finished."}};
    // The list outlives the wait inside Run, so asking again gives the complete sequence,
    // percentages included.
    EXPECT_EQ(reports->WaitEnd(settings.fileSettings.logfile), expected);
}

// The descriptions of the source-information records of a log.
std::vector<std::wstring> sourceDescriptions(const Bytes& log, const fs::path& path)
{
    // The bytes already begin with the magic, so the bare fixture writes them unchanged. The path
    // must differ from the merge's output, as the copy is a file of its own.
    test::LogFixture::Bare().Raw(log).Write(path);
    BinaryReader reader(path.wstring(), true);
    TransformSample ts(L"check", CONNECTION_UNKNOWN);
    std::vector<std::wstring> found;
    Bytes segment;
    std::uint64_t skipped = 0;
    // Segments are read with their length in front, and the 4 passed to the parser is the width of
    // that prefix; the two have to agree.
    while (reader.ReadSegment(segment, true, skipped)) {
        const FlashFile parsed(segment, 4, ts, 0);
        if (parsed.sourceInfo) {
            found.push_back(parsed.sourceInfo->description);
        }
    }
    return found;
}

// The expected lists have one element, which also shows that the inputs' own source records are
// not carried along: the output has a single one, from the settings if they describe a source and
// otherwise from the first input.
TEST_F(Merge, SourceInformationOfTheSettingsElseOfTheFirstInput)
{
    const auto input = [this](const std::string& name, const std::wstring& description) {
        LogWriterSourceInfo info;
        info.description = description;
        const fs::path path = dir.Path() / name;
        test::LogFixture(info).Raw(record(5, 100)).Write(path);
        return path.wstring();
    };
    const std::vector<std::wstring> inputs = {input("a.tvlog", L"first"), input("b.tvlog", L"second")};
    LogWriterSettings described = Settings("described.tvlog");
    described.sourceInfo.description = L"merged";
    EXPECT_EQ(sourceDescriptions(Run(described, inputs), dir.Path() / "check1.tvlog"),
              std::vector<std::wstring>{L"merged"});
    EXPECT_EQ(sourceDescriptions(Run(Settings("plain.tvlog"), inputs), dir.Path() / "check2.tvlog"),
              std::vector<std::wstring>{L"first"});
}

// An item of one sample block and padding items that decode to nothing.
Bytes items(std::size_t padding, bool sample)
{
    // The size is the padding plus two bytes if a sample is asked for. So the length of a record
    // can be chosen independently of whether it carries a sample.
    Bytes out = sample ? hex("02 02") : Bytes{};
    out.insert(out.end(), padding, 0x01);
    return out;
}

// Three logs hold frame 100 of node 5 in different lengths, and a fourth brings sample counts. The
// 40-byte record wins although it has no sample and the 30-byte one does: length decides, not
// content. The sample-count record finds no valid timing and is missing from the output, while
// record(5, 0) from the same log stays.
TEST_F(Merge, WithAReferenceInputTheLongerRecordWinsAndSampleCountsNeedValidTiming)
{
    const Bytes thirty = record(5, 100, false, items(10, true));
    const Bytes forty = record(5, 100, false, items(22, false));
    const Bytes twenty = record(5, 100, false, items(2, false));
    // The expectations rest on these sizes: 18 + 2 + 10, 18 + 22 and 18 + 2. If the record layout
    // changes, the test stops here and not at a puzzling merge result.
    ASSERT_EQ(thirty.size(), 30u);
    ASSERT_EQ(forty.size(), 40u);
    ASSERT_EQ(twenty.size(), 20u);
    // Node 5 named first, then a sample-count record carrying a sample.
    const Bytes counting = join({record(5, 0), hex("00 00 00 0B 05 00 00 00 09 02 02")});
    test::LogCapture log(0);
    const Bytes out = Run(Settings("out.tvlog"), {Input("frames.tvlog", thirty), Input("counts.tvlog", counting),
                                                   Input("longer.tvlog", forty), Input("shorter.tvlog", twenty)});
    EXPECT_EQ(out, join({kBinaryMergeMagic, record(5, 0), forty}));
    const auto texts = log.Texts();
    // One replacement means that 40 bytes took the place of 30 and that the 20-byte record, listed
    // last, replaced nothing.
    EXPECT_EQ(test::countStartingWith(texts, "Replace data with addrID=5"), 1u);
    EXPECT_EQ(test::countStartingWith(texts, "InvalidSN for addrID=5"), 1u);
}

// Counterpart of the test above with the 40-byte record moved to node 6. Lengths are compared
// within one node's frame, so both records stay, node 5 first.
TEST_F(Merge, WithAReferenceInputALongerRecordOfAnotherNodeStaysBeside)
{
    const Bytes thirty = record(5, 100, false, items(10, true));
    const Bytes forty = record(6, 100, false, items(22, false));
    const Bytes counting = join({record(5, 0), hex("00 00 00 0B 05 00 00 00 09 02 02")});
    test::LogCapture log(0);
    const Bytes out = Run(Settings("out.tvlog"), {Input("frames.tvlog", thirty), Input("counts.tvlog", counting),
                                                   Input("other.tvlog", forty)});
    EXPECT_EQ(out, join({kBinaryMergeMagic, record(5, 0), thirty, forty}));
    EXPECT_EQ(test::countStartingWith(log.Texts(), "Replace data with addrID="), 0u);
}

// The merge of identified logs, read back by the replay.
class MergeReplay : public test::ReplayTest {
protected:
    void SetUp() override { ConnectionHandler::AddListener(L"", reports); }
    void TearDown() override
    {
        // The listener goes first and the base class cleans up after it, the reverse of the order
        // of construction.
        ConnectionHandler::RemoveListener(L"", reports);
        test::ReplayTest::TearDown();
    }

    std::shared_ptr<Reports> reports = std::make_shared<Reports>();
};

TEST_F(MergeReplay, LogsOfTwoNodesOverTheSameFramesReplayWithEverySample)
{
    // Both logs count frames 1 to 300, as two nodes logging together do.
    const std::wstring a = test::NodeLog(test::LogFixture::EmptyInfo(), 5).Records(300, 2).Write(dir.Path() / "a.tvlog");
    const std::wstring b = test::NodeLog(test::LogFixture::EmptyInfo(), 6).Records(300, 2).Write(dir.Path() / "b.tvlog");
    LogWriterSettings settings;
    settings.fileSettings.enableLogging = true;
    settings.fileSettings.logfile = (dir.Path() / "merged.tvlog").wstring();
    std::wstring merged;
    ASSERT_TRUE(BinaryMerge::StartMergeFiles(settings, {a, b}, merged));
    ASSERT_EQ(reports->WaitEnd(settings.fileSettings.logfile).back().second, L"Finished.");

    ASSERT_TRUE(LogReader::UpdateLogReader(Settings(merged, 0, false), {clock, nullptr}));
    std::map<unsigned, std::size_t> samples;
    // The replay is read in portions until one comes back empty. The fixed number of rounds lets a
    // reader that does not run dry fail in the comparison and not loop on.
    for (int round = 0; round < 100; ++round) {
        const LogReader::SamplesByNode read = LogReader::getSamples(merged, 1000);
        if (read.empty()) {
            break;
        }
        for (const auto& [node, list] : read) {
            samples[node] += list.size();
        }
    }
    // 300 records of 2 samples make 600 for each node. If frames were matched without regard to
    // the node, one log's records would be dropped as duplicates of the other's.
    EXPECT_EQ(samples, (std::map<unsigned, std::size_t>{{5, 600}, {6, 600}}));
}

// The two bytes behind the first record are half of a four-byte length. Reading that input ends
// with a logged line; its earlier record is kept, and the other input is still merged to a normal
// finish.
TEST_F(Merge, InputCutInsideALengthFieldEndsAloneWithItsLine)
{
    const LogWriterSettings settings = Settings("out.tvlog");
    test::LogCapture log(0);
    const Bytes out = Run(settings, {Input("a.tvlog", join({record(5, 100), hex("00 00")})),
                                     Input("b.tvlog", join({record(5, 101)}))});
    EXPECT_EQ(out, join({kBinaryMergeMagic, record(5, 100), record(5, 101)}));
    bool found = false;
    for (const std::string& line : log.Texts()) {
        found = found || line.find("Reading out-of-bounds.") != std::string::npos;
    }
    EXPECT_TRUE(found);
}

TEST_F(Merge, DamagedCompressedInputStopsTheMergeWithItsError)
{
    const LogWriterSettings settings = Settings("out.tvlog");
    const std::wstring damaged = Input("a.tvlog.gz", join({record(5, 100), record(5, 102)}));
    test::damageCompressed(dir.Path() / "a.tvlog.gz", test::CompressedDamage::ChecksumFlipped);
    // Taken after the damage was done, so the last check compares the damaged file with itself and
    // shows that the merge did not touch its input.
    const Bytes before = readFile(dir.Path() / "a.tvlog.gz");
    std::wstring active;
    ASSERT_TRUE(BinaryMerge::StartMergeFiles(settings, {damaged, Input("b.tvlog", record(5, 101))}, active));
    const auto ends = reports->WaitEnd(settings.fileSettings.logfile);
    // Exactly two reports: the error and the end. There is no "Merging..." in front, so the damage
    // is noticed before any record is merged, and the good record of the second input is not
    // written either.
    ASSERT_EQ(ends.size(), 2u);
    EXPECT_EQ(ends[0].second, BinaryReader(damaged, true).DamageText() + L" (" + damaged + L")");
    EXPECT_EQ(ends[1].second, L"Aborted.");
    EXPECT_EQ(readFile(active), kBinaryMergeMagic) << "no record of either input";
    EXPECT_EQ(readFile(dir.Path() / "a.tvlog.gz"), before);
}

// Each row describes the target before the merge and how its writing is made to fail: through a
// full device or a limit on the file size.
struct WriteFaultCase {
    const char* name;
    const char* target;
    ExistBehaviour behaviour;
    bool fullDevice;        // the target is a link to /dev/full
    rlim_t fileSizeLimit;   // else writes past these bytes fail; 0: none
    bool before;            // the target holds an own log before
    bool whileReading;      // the fault shows before the inputs are read to the end, not when closing
    const char* reason;
};

class MergeWriteFault : public Merge, public testing::WithParamInterface<WriteFaultCase> {};

// A merge that cannot be written whole is no result: it stops reading,
// names the system's reason as an error, takes back what it wrote (a file
// appended to keeps its former bytes) and ends given up; the inputs stay.
TEST_P(MergeWriteFault, GivesTheJobUpAndLeavesNoCutFile)
{
    const WriteFaultCase& given = GetParam();
    LogWriterSettings settings = Settings(given.target);
    settings.fileSettings.existBehaviour = given.behaviour;
    const fs::path target = dir.Path() / given.target;
    if (given.fullDevice) {
        // On Linux each write to /dev/full fails for lack of space, so the fault needs no disk to
        // be filled.
        fs::create_symlink("/dev/full", target);
    }
    if (given.before) {
        Input(given.target, record(7, 50));
    }
    const Bytes before = given.before ? readFile(target) : Bytes();
    // More frames than are held back between flushes: the fault comes while
    // the inputs are read.
    const std::vector<std::wstring> inputs = {
        test::NodeLog(test::LogFixture::EmptyInfo(), 5).Records(1100, 2).Write(dir.Path() / "a.tvlog"),
        test::NodeLog(test::LogFixture::EmptyInfo(), 6).Records(1100, 2).Write(dir.Path() / "b.tvlog")};
    const Bytes inputA = readFile(inputs[0]);
    std::wstring active;
    std::vector<Report> ends;
    {
        // The limit is set after the inputs and the former target are written, as it would hit
        // those writes too. The block keeps it in force until the worker has reported its end.
        std::optional<test::FileSizeLimit> limit;
        if (given.fileSizeLimit != 0) {
            limit.emplace(given.fileSizeLimit);
        }
        ASSERT_TRUE(BinaryMerge::StartMergeFiles(settings, inputs, active));
        ends = reports->WaitEnd(settings.fileSettings.logfile);
    }
    ASSERT_GE(ends.size(), 2u);
    EXPECT_EQ(ends.back().second, L"Aborted.");
    const std::wstring failure = L"Error: writing " + active + L" failed: " + utils::str2wstr(given.reason);
    // The error stands directly before the final report and has the same percentage. It names the
    // file really written, which for the numbered case need not be the requested one.
    EXPECT_EQ(ends[ends.size() - 2], Report(ends.back().first, failure));
    for (const Report& report : ends) {
        EXPECT_NE(report.second, L"Finished.");
        if (given.whileReading) {
            EXPECT_NE(report.second, L"Finalizing merge...") << "stopped at the fault";
        }
    }
    EXPECT_FALSE(BinaryMerge::IsMergeActive(settings.fileSettings.logfile));
    std::error_code error;
    if (given.before) {
        EXPECT_EQ(readFile(target), before) << "cut back to what it held";
    } else {
        // Looks at the link itself and does not follow it. Following it would find /dev/full,
        // which exists whether or not the link was removed.
        EXPECT_FALSE(fs::exists(fs::symlink_status(fs::path(active), error))) << "no cut file is left";
    }
    EXPECT_EQ(readFile(inputs[0]), inputA);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MergeWriteFault,
    testing::Values(
        WriteFaultCase{"full_device", "full.tvlog", EXIST_OVERWRITE, true, 0, false, true, "No space left on device"},
        // What the compressor makes of it fits its buffer: the fault shows when closing.
        WriteFaultCase{"full_device_compressed", "full.tvlog.gz", EXIST_OVERWRITE, true, 0, false, false,
                       "No space left on device"},
        WriteFaultCase{"numbered_file_too_large", "out.tvlog", EXIST_AUTO_NUMBER, false, 8192, false, true,
                       "File too large"},
        WriteFaultCase{"appended_file_too_large", "out.tvlog", EXIST_APPEND, false, 8192, true, true,
                       "File too large"}),
    [](const testing::TestParamInfo<WriteFaultCase>& info) { return std::string(info.param.name); });

// The worker is held before its first record, the stop is requested, and then it is let go. The
// output keeps its magic but neither of the two records.
TEST_F(Merge, StopAbortsWritesNothingMoreAndFreesTheName)
{
    const LogWriterSettings settings = Settings("out.tvlog");
    const std::wstring& name = settings.fileSettings.logfile;
    reports->Hold(name, L"Merging...");
    std::wstring active;
    ASSERT_TRUE(BinaryMerge::StartMergeFiles(settings, {Input("a.tvlog", join({record(5, 100), record(5, 101)}))},
                                             active));
    reports->WaitHeld();
    // The stop runs on its own thread because it may have to wait for the held worker, which goes
    // on only after the Release further down. Called here directly, it could block the test for
    // good.
    std::thread stopper([&name] { BinaryMerge::StopMergeFiles(name); });
    // The stop flag is set before the name leaves the registry.
    while (BinaryMerge::IsMergeActive(name)) {
        std::this_thread::yield();
    }
    reports->Release();
    stopper.join();
    EXPECT_EQ(reports->WaitEnd(name).back().second, L"Aborted.");
    EXPECT_EQ(readFile(active), kBinaryMergeMagic);
}

TEST_F(Merge, StoppingAndTeardownRaceCompletionWithoutDeadlock)
{
    const std::vector<std::wstring> inputs = {Input("a.tvlog", record(5, 100)), Input("b.tvlog", record(5, 101))};
    for (int round = 0; round < 1000; ++round) {
        // Each round has its own name because the report lists are kept: with a repeated name
        // WaitEnd would return the end of an earlier round.
        const LogWriterSettings settings = Settings("out" + std::to_string(round) + ".tvlog");
        const std::wstring& name = settings.fileSettings.logfile;
        std::wstring active;
        ASSERT_TRUE(BinaryMerge::StartMergeFiles(settings, inputs, active));
        // Even rounds stop one merge by name, odd ones tear down whatever is running. The merge is
        // tiny, so the call may meet it before, during or after its end; hence both end texts are
        // accepted, but the name must be free as soon as the call returns.
        if (round % 2 == 0) {
            BinaryMerge::StopMergeFiles(name);
        } else {
            BinaryMerge::RemoveAll();
        }
        EXPECT_FALSE(BinaryMerge::IsMergeActive(name));
        const std::wstring last = reports->WaitEnd(name).back().second;
        EXPECT_TRUE(last == L"Finished." || last == L"Aborted.") << round;
    }
}

}  // namespace
}  // namespace tavorin
