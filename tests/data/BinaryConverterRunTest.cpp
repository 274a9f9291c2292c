// One conversion run on its worker: records to the target writer, progress
// reports, passes, failures and the node identity the file does not carry.
#include "data/BinaryConverter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "calc/orientation/OrientationFilter.h"
#include "calc/pdr/PDR_API.h"
#include "data/BinaryReader.h"
#include "data/Bytes.h"
#include "data/DeviceInfo.h"
#include "data/ServiceResponseGetSerialNr.h"
#include "data/ServiceResponseGetVersion.h"
#include "data/Strings.h"
#include "data/TransformSample.h"
#include "dll/ConvertSettings.h"
#include "dll/TavorinAPI.h"
#include "io/AsyncThread.h"
#include "io/ConnectionHandler.h"
#include "io/headers/QDPHeader.h"
#include "support/ConversionProgress.h"
#include "tests/io/logger/ReplaySupport.h"
#include "tests/io/logger/TvlogSupport.h"

namespace tavorin {
namespace {

namespace fs = std::filesystem;
using test::Bytes;
using test::NodeLog;
using test::ConversionReport;
using test::RecordingTargets;
using test::WriterCall;
using test::convertTo;

std::vector<std::wstring> texts(const std::vector<ConversionReport>& reports)
{
    std::vector<std::wstring> found;
    for (const ConversionReport& report : reports) {
        found.push_back(report.text);
    }
    return found;
}

// The reports a failure shows in, without the many progress lines.
std::string reportsBesideConverting(const std::vector<std::wstring>& said)
{
    std::string shown;
    for (const std::wstring& text : said) {
        if (text != L"Converting...") {
            shown += utils::wstr2str(text) + "\n";
        }
    }
    return shown;
}

std::size_t count(const std::vector<WriterCall>& calls, WriterCall::Kind kind)
{
    return static_cast<std::size_t>(
        std::count_if(calls.begin(), calls.end(), [kind](const WriterCall& call) { return call.kind == kind; }));
}

// Runs whole conversions through the library interface. TearDown ends leftover jobs before the
// folder they write in and the listener they report to are destroyed.
class ConversionRunTest : public test::IOContextTest {
protected:
    void TearDown() override
    {
        BinaryConverter::RemoveAll();
        test::IOContextTest::TearDown();
    }

    // Starts the conversion and waits for its last report.
    std::vector<ConversionReport> Convert(const std::wstring& source, const ConvertFileSettings& settings,
                                        std::wstring* fileName = nullptr)
    {
        std::wstring name;
        EXPECT_TRUE(ConvertFileStart(source, settings, name));
        EXPECT_TRUE(progress->WaitForEnd(source));
        if (fileName != nullptr) {
            *fileName = name;
        }
        // These are the reports gathered since the last Clear, so a test that converts one source
        // repeatedly calls Clear between the runs.
        return progress->Reports(source);
    }

    // A node's log whose records are small enough for every whole percent.
    std::wstring ManyRecords(const std::wstring& name, unsigned records = 300) const
    {
        return NodeLog().Records(records, 2).Write(dir.Path() / name);
    }

    const test::TempDir dir;
    const test::ConversionListening progress;
};

// The lists are compared element by element, so the order of the types is fixed as well as their
// number.
TEST(ConversionTypes, EveryWriterIsSupported)
{
    EXPECT_EQ(GetSupportedFileTypes(),
              (std::vector<LogFileType>{LOG_FILE_TVLOG, LOG_FILE_CSV, LOG_FILE_BVH, LOG_FILE_MAT, LOG_FILE_V3D}));
}

// A copy into the same format must give the same bytes, so the writer may not add source
// information of its own. The second half replaces the description and checks that the first
// record changes in that field alone, while the rest stay as they were.
TEST_F(ConversionRunTest, OwnBinaryLogIsCopiedRecordForRecord)
{
    LogWriterSourceInfo info = test::LogFixture::EmptyInfo();
    info.createDate = 1700000000;
    info.description = L"recorded";
    info.versionInfo = L"recorder 1.0";
    info.originalFilename = L"NODE.LOG";
    const std::wstring source = NodeLog(info).Records(20, 3).Write(dir.Path() / "source.tvlog");
    const Bytes sourceBytes = test::fileBytes(source);

    std::wstring fileName;
    Convert(source, convertTo(dir.Path() / "copy.tvlog", LOG_FILE_TVLOG), &fileName);
    EXPECT_EQ(fileName, (dir.Path() / "copy.tvlog").wstring());
    EXPECT_EQ(test::fileBytes(fileName), sourceBytes) << "no record of the writer's own, none changed";

    ConvertFileSettings replacing = convertTo(dir.Path() / "described.tvlog", LOG_FILE_TVLOG);
    replacing.overwriteDescription = true;
    replacing.writerSettings.sourceInfo.description = L"new";
    progress->Clear();
    Convert(source, replacing, &fileName);
    const std::vector<Bytes> before = test::records(sourceBytes, 5);
    const std::vector<Bytes> after = test::records(test::fileBytes(fileName), 5);
    ASSERT_EQ(after.size(), before.size());
    // Byte 4 of a record, after its 32-bit length, holds the kind. The source information must
    // come first here for after[0] to be the record that is rebuilt below.
    ASSERT_EQ(before[0][4], FLASH_FILE_SOURCE_INFO);
    LogWriterSourceInfo expected = info;
    expected.description = L"new";
    EXPECT_EQ(after[0], ConnectionHandler::CreateFlashDumpStr(DataProtocolHeader::encodeInfo(expected),
                                                              FLASH_FILE_SOURCE_INFO));
    // This form of equal reads as many elements from the second list as the first one has, which
    // is why the sizes are asserted above.
    EXPECT_TRUE(std::equal(before.begin() + 1, before.end(), after.begin() + 1));
}

// The writer's information is read as it stood at the close, after the file's own had been passed
// on. Only the description depends on overwriteDescription; the date and the file name come from
// the source in both rounds.
TEST_F(ConversionRunTest, WriterTakesTheFilesSourceInformation)
{
    LogWriterSourceInfo info = test::LogFixture::EmptyInfo();
    info.createDate = 1600000000;
    info.description = L"recorded";
    info.originalFilename = L"A.LOG";
    const std::wstring source = NodeLog(info).Records(2, 1).Write(dir.Path() / "info.tvlog");
    for (const bool replace : {false, true}) {
        const RecordingTargets targets;
        ConvertFileSettings settings = convertTo(dir.Path() / "out.tvlog", LOG_FILE_TVLOG);
        settings.overwriteDescription = replace;
        settings.writerSettings.sourceInfo.description = L"new";
        progress->Clear();
        Convert(source, settings);
        const LogWriterSourceInfo taken = targets.Writer()->SourceInfoAtClose();
        EXPECT_EQ(taken.description, replace ? L"new" : L"recorded");
        EXPECT_EQ(taken.createDate, info.createDate);
        EXPECT_EQ(taken.originalFilename, info.originalFilename);
    }
}

// With 300 small records no whole percent is skipped, so the lines from 0 to 100 number 101 at
// most and the index of each equals its percent. Two more reports follow: the one before the final
// write and the end.
TEST_F(ConversionRunTest, OnePassReportsEveryNewWholePercent)
{
    const std::wstring source = ManyRecords(L"one-pass.tvlog");
    // The list of names outlives single tests, so only those added during this run are searched;
    // the name of an earlier worker would otherwise satisfy the check.
    const std::size_t namesBefore = AsyncThread::GivenNames().size();
    const std::vector<ConversionReport> reports = Convert(source, convertTo(dir.Path() / "one.csv", LOG_FILE_CSV));

    ASSERT_GE(reports.size(), 4u);
    for (const ConversionReport& report : reports) {
        EXPECT_EQ(report.node, 0u);
        EXPECT_EQ(report.type, PROGRESS_CONVERT);
    }
    EXPECT_EQ(reports.front().text, L"Converting...");
    EXPECT_EQ(reports.front().percent, 0);
    const std::vector<ConversionReport> converting(reports.begin(), reports.end() - 2);
    EXPECT_LE(converting.size(), 101u);
    for (std::size_t i = 1; i < converting.size(); ++i) {
        EXPECT_EQ(converting[i].text, L"Converting...");
        EXPECT_EQ(converting[i].percent, static_cast<int>(i)) << "every whole percent once, small records";
    }
    EXPECT_EQ(converting.back().percent, 100);
    EXPECT_EQ(reports[reports.size() - 2].text, L"Writing file...");
    EXPECT_EQ(reports[reports.size() - 2].percent, 100);
    EXPECT_EQ(reports.back().text, L"Finished.");
    EXPECT_EQ(reports.back().percent, 100);

    const std::vector<std::wstring> names = AsyncThread::GivenNames();
    EXPECT_NE(std::find(names.begin() + static_cast<long>(namesBefore), names.end(), L"Convert"), names.end());
}

// The writer must see the same records, samples and configurations in both passes. The recorded
// calls are split at the two Pass marks, and the percents at the repeated 50 where one pass ends
// and the next begins. The expected number of records and the size of the junk come from a
// separate reading of the file with BinaryReader.
TEST_F(ConversionRunTest, MatConvertsInTwoPassesOverTheWholeFile)
{
    // Junk between two records: the reader passes over it once per pass.
    // It finds its way back at a record whose ninth byte counts its items,
    // as in a node's flash file: a node-data record.
    NodeLog log;
    const Bytes items = test::channelBlock(log.channel, log.sampleSize, 2);
    Bytes nodeData(9);
    // The nine header bytes are the 32-bit length at 0, the kind at 4, left zero, and a 32-bit
    // number at 5. The length counts header and items together and is set before the items are
    // appended, hence the sum.
    utils::setUnsigned(nodeData.data(), static_cast<unsigned>(nodeData.size() + items.size()), 32);
    utils::setUnsigned(nodeData.data() + 5, 1000, 32);
    nodeData.insert(nodeData.end(), items.begin(), items.end());
    // 150 + 1 + 150 data records make 301, so more than 300 must be read back even though the
    // reader loses its place once.
    log.Records(150, 2).Raw(Bytes(23, 0xEE)).Raw(nodeData).Records(150, 2);
    const std::wstring source = log.Write(dir.Path() / "two-pass.tvlog");
    std::uint64_t junk = 0;
    std::size_t records = 0;
    {
        BinaryReader reader(source, true);
        std::vector<std::uint8_t> segment;
        std::uint64_t skipped = 0;
        // records goes up only after a successful read, so the failing one at the end is not
        // counted; junk keeps the longest stretch passed over.
        for (; reader.ReadSegment(segment, true, skipped); ++records) {
            junk = std::max(junk, skipped);
        }
    }
    ASSERT_GT(junk, 0u);
    ASSERT_GT(records, 300u);

    const RecordingTargets targets;
    const std::vector<ConversionReport> reports = Convert(source, convertTo(dir.Path() / "two.mat", LOG_FILE_MAT));
    EXPECT_EQ(targets.Type(), LOG_FILE_MAT);

    const std::vector<WriterCall> calls = targets.Writer()->Calls();
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.front().kind, WriterCall::Pass);
    EXPECT_EQ(calls.front().value, 0u);
    const auto second = std::find_if(calls.begin() + 1, calls.end(),
                                     [](const WriterCall& call) { return call.kind == WriterCall::Pass; });
    ASSERT_NE(second, calls.end());
    EXPECT_EQ(second->value, 1u);
    EXPECT_EQ(calls.back().kind, WriterCall::Closed);
    // Both ranges leave out the Pass marks, and the second also the closing call, so the counts
    // cover only what lies between.
    const std::vector<WriterCall> first(calls.begin() + 1, second);
    const std::vector<WriterCall> again(second + 1, calls.end() - 1);
    EXPECT_EQ(count(first, WriterCall::Record), records);
    for (const auto kind : {WriterCall::Record, WriterCall::SampleIn, WriterCall::ConfigIn}) {
        EXPECT_EQ(count(again, kind), count(first, kind));
    }
    // Each data record holds two items; the 3 makes room for records that carry no samples.
    EXPECT_GE(count(first, WriterCall::SampleIn), 2 * (records - 3));
    EXPECT_GT(count(first, WriterCall::ConfigIn), 0u);

    const std::wstring skippedText = L"Error reading file. Skipped " + std::to_wstring(junk) + L" bytes.";
    const std::vector<std::wstring> reported = texts(reports);
    const auto skippedAt = std::find(reported.begin(), reported.end(), skippedText);
    ASSERT_NE(skippedAt, reported.end());
    EXPECT_EQ(std::count(reported.begin(), reported.end(), skippedText), 1) << "reported in the first pass only";

    // Pass 0 runs trunc(q / 2), pass 1 trunc(50 + q / 2), for q = 1..100.
    std::vector<int> passZero;
    std::vector<int> passOne;
    bool secondPass = false;
    // The opening report of 0 percent and the last two, the final write and the end, lie outside
    // the two series collected here.
    for (std::size_t i = 1; i + 2 < reports.size(); ++i) {
        if (reports[i].text != L"Converting...") {
            continue;
        }
        // Three reports of 50 follow each other: q = 100 of pass 0 gives 50, the start of pass 1
        // repeats it, and q = 1 of pass 1 gives trunc(50.5) = 50. The second is the mark and is
        // dropped, so that each pass keeps exactly 100 values.
        if (!secondPass && reports[i].percent == 50 && !passZero.empty() && passZero.back() == 50) {
            secondPass = true;  // the start of pass 1 carries the end of pass 0
            continue;
        }
        (secondPass ? passOne : passZero).push_back(reports[i].percent);
    }
    ASSERT_EQ(passZero.size(), 100u);
    ASSERT_EQ(passOne.size(), 100u);
    for (int q = 1; q <= 100; ++q) {
        EXPECT_EQ(passZero[static_cast<std::size_t>(q - 1)], q / 2);
        EXPECT_EQ(passOne[static_cast<std::size_t>(q - 1)], 50 + q / 2);
    }
    EXPECT_EQ(passZero[36], 18) << "q = 37";
    EXPECT_EQ(passOne[36], 68) << "q = 37";
    EXPECT_EQ(reports.back().text, L"Finished.");
    EXPECT_EQ(reports.back().percent, 100);
}

// A pass whose writer reads no orientation gets none estimated, unless dead
// reckoning reads them; the source's estimation is back once the run ends.
TEST_F(ConversionRunTest, PassWhoseWriterReadsNoOrientationEstimatesNone)
{
    const std::wstring source = ManyRecords(L"oriented.tvlog", 40);
    // With dead reckoning off, the first pass must carry no orientation; with it on, both passes
    // must, although the writer gives the same answer in both cases.
    const struct {
        bool deadReckoning;
        bool orientedWhileCounting;
    } cases[] = {{false, false}, {true, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.deadReckoning ? "dead reckoning" : "no dead reckoning");
        pdr::Enable(c.deadReckoning);
        const RecordingTargets targets(
            [](test::RecordingTarget& writer) { writer.readsOrientation = [](unsigned pass) { return pass != 0; }; });
        progress->Clear();
        const std::vector<ConversionReport> reports =
            Convert(source, convertTo(dir.Path() / "oriented.mat", LOG_FILE_MAT));
        // The switch names no source, so it is turned off right after the run instead of carrying
        // over to the next case or test.
        pdr::Enable(false);
        EXPECT_EQ(reports.back().text, L"Finished.");

        std::size_t oriented[2] = {};
        std::size_t samples[2] = {};
        unsigned pass = 0;
        for (const WriterCall& call : targets.Writer()->Calls()) {
            // A Pass mark precedes the calls it belongs to, so the number kept here assigns each
            // sample to its pass.
            if (call.kind == WriterCall::Pass) {
                pass = call.value;
            } else if (call.kind == WriterCall::SampleIn && pass < 2) {
                ++samples[pass];
                oriented[pass] += call.sample.orientationValid ? 1 : 0;
            }
        }
        EXPECT_EQ(samples[0], samples[1]);
        // More than half is asked rather than all, which leaves room for samples without an
        // estimate.
        EXPECT_GT(oriented[1], samples[1] / 2);
        if (c.orientedWhileCounting) {
            EXPECT_GT(oriented[0], samples[0] / 2);
        } else {
            EXPECT_EQ(oriented[0], 0u);
        }

        EXPECT_NE(OrientationAlgorithmImpl::getFilter(source, NodeLog::kNode, false), nullptr);
        OrientationAlgorithmImpl::remove(L"", 0);
    }
}

// Gzip keeps its checksum behind the data, so flipping it lets the content be unpacked before the
// fault is found. The job must therefore deliver the records it has read and still not end with
// the plain "Finished." of an intact file.
TEST_F(ConversionRunTest, DamagedSourceIsConvertedAsFarAsReadAndNotFinished)
{
    const NodeLog log = NodeLog().Records(300, 2);
    const Bytes intact = test::fileBytes(log.Write(dir.Path() / "intact.tvlog"));
    const std::wstring source = log.Write(dir.Path() / "source.tvlog.gz");
    test::damageCompressed(dir.Path() / "source.tvlog.gz", test::CompressedDamage::ChecksumFlipped);
    // A separate reader supplies the damage text the job is expected to report, so the wording is
    // not repeated in the test.
    const BinaryReader reader(source, true);
    ASSERT_TRUE(reader.IsDamaged());

    std::wstring fileName;
    const std::vector<ConversionReport> reports =
        Convert(source, convertTo(dir.Path() / "copy.tvlog", LOG_FILE_TVLOG), &fileName);
    const std::vector<std::wstring> said = texts(reports);
    EXPECT_EQ(std::count(said.begin(), said.end(), reader.DamageText()), 1);
    EXPECT_EQ(said.back(), L"Finished with errors.");
    EXPECT_EQ(std::count(said.begin(), said.end(), L"Finished."), 0);
    // Every whole record read is written; at most the decompressor's last
    // buffer before the fault is missing.
    const Bytes copy = test::fileBytes(fileName);
    // Asserted first, because the prefix comparison below reads copy.size() bytes of intact.
    ASSERT_LE(copy.size(), intact.size());
    EXPECT_GE(copy.size() + 4096, intact.size());
    EXPECT_TRUE(std::equal(copy.begin(), copy.end(), intact.begin()));
}

// A target that fails its writes is no result: the job names the failure
// with the system's reason, removes what it wrote and ends given up.
TEST_F(ConversionRunTest, TargetThatFailsItsWritesIsRemovedAndTheJobGivenUp)
{
    struct Target {
        const char* name;
        LogFileType type;
        // The report that names the failure holds this.
        const wchar_t* failure;
    };
    // A MAT file is written whole at the end, so its failure is the file's.
    const Target targets[] = {{"full.tvlog", LOG_FILE_TVLOG, L"full.tvlog failed: No space left on device"},
                              {"full.tvlog.gz", LOG_FILE_TVLOG, L"full.tvlog.gz failed: No space left on device"},
                              {"full.csv", LOG_FILE_CSV, L"full.csv failed: No space left on device"},
                              {"full.v3d", LOG_FILE_V3D, L"full.v3d failed: No space left on device"},
                              {"full.mat", LOG_FILE_MAT, L"Error writing MAT file: No space left on device"},
                              {"full.mat.gz", LOG_FILE_MAT, L"Error writing MAT file: No space left on device"}};
    const std::wstring source = ManyRecords(L"source.tvlog");
    const Bytes sourceBytes = test::fileBytes(source);
    // On Linux each write to /dev/full fails with the error for a full disk, so every target in
    // the table meets a real system failure, two of them through compression.
    for (const Target& target : targets) {
        SCOPED_TRACE(target.name);
        // Written through a link to the full device: the link is the output
        // the job removes, the device is untouched.
        fs::create_symlink("/dev/full", dir.Path() / target.name);
        progress->Clear();
        const std::vector<std::wstring> said = texts(Convert(source, convertTo(dir.Path() / target.name, target.type)));
        ASSERT_FALSE(said.empty());
        EXPECT_EQ(said.back(), L"Aborted.");
        EXPECT_EQ(std::count(said.begin(), said.end(), L"Finished."), 0);
        const std::wstring failed = target.failure;
        const auto named = std::find_if(said.begin(), said.end(), [&failed](const std::wstring& text) {
            return text.find(failed) != std::wstring::npos;
        });
        ASSERT_NE(named, said.end()) << reportsBesideConverting(said);
        EXPECT_EQ(named->rfind(L"Error", 0), 0u) << "listeners take it for an error";
        EXPECT_EQ(std::count(said.begin(), said.end(), *named), 1);
        std::error_code error;
        // symlink_status looks at the link itself. A plain exists would follow it to the device,
        // which is there whatever the job did.
        EXPECT_FALSE(fs::exists(fs::symlink_status(dir.Path() / target.name, error))) << "the cut output is gone";
        EXPECT_EQ(test::fileBytes(source), sourceBytes);
    }
}

// What a bad source must lead to: the texts and percents of all its reports in order, and the
// number of default samples the writer gets.
struct FailureCase {
    std::string name;
    Bytes content;  // empty: no file at all
    std::vector<std::wstring> texts;
    std::vector<int> percents;
    std::size_t defaultSamples;
};

// The base fixture already derives from testing::Test, so the parameter comes in through
// WithParamInterface; TestWithParam would add a second Test base.
class ConversionFailures : public ConversionRunTest, public testing::WithParamInterface<FailureCase> {};

// The job ends with "Finished." and a closed writer even when the source cannot be opened or
// recognised; the failure shows in its first report.
TEST_P(ConversionFailures, EndWithTheWriterClosedAndFinished)
{
    const FailureCase& c = GetParam();
    const fs::path path = dir.Path() / "failing.tvlog";
    if (!c.content.empty()) {
        // The temporary stream closes at the end of the statement, so the bytes are in the file
        // before the conversion starts.
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(c.content.data()),
                                                    static_cast<std::streamsize>(c.content.size()));
    }
    const RecordingTargets targets;
    ConvertFileSettings settings = convertTo(dir.Path() / "out.csv", LOG_FILE_CSV);
    // Neither source names a node, so the 9 expected on the default sample can only come from
    // here.
    settings.validateSettings.nodeID = 9;
    const std::vector<ConversionReport> reports = Convert(path.wstring(), settings);
    EXPECT_EQ(texts(reports), c.texts);
    std::vector<int> percents;
    for (const ConversionReport& report : reports) {
        percents.push_back(report.percent);
    }
    EXPECT_EQ(percents, c.percents);

    const std::vector<WriterCall> calls = targets.Writer()->Calls();
    ASSERT_EQ(count(calls, WriterCall::SampleIn), c.defaultSamples);
    for (const WriterCall& call : calls) {
        if (call.kind == WriterCall::SampleIn) {
            EXPECT_EQ(call.value, 9u);
            EXPECT_FALSE(call.sample.timestampValid || call.sample.accelValid) << "a default sample";
        }
    }
    EXPECT_EQ(calls.back().kind, WriterCall::Closed);
}

// A source that cannot be opened still gives the writer one default sample and goes on to 100
// percent. One that opens but holds 40 bytes of no log format gives none, and its percent stays 0
// to the end.
INSTANTIATE_TEST_SUITE_P(
    Sources, ConversionFailures,
    testing::Values(FailureCase{"Missing",
                                {},
                                {L"Error opening file.", L"Writing file...", L"Finished."},
                                {0, 100, 100},
                                1},
                    FailureCase{"NoMagic",
                                Bytes(40, 0x11),
                                {L"Error converting file: No TVLOG file format.", L"Writing file...", L"Finished."},
                                {0, 0, 0},
                                0}),
    [](const testing::TestParamInfo<FailureCase>& info) { return info.param.name; });

// A raw serial capture frame around a node's data frame.
Bytes serialFrame(const Bytes& payload)
{
    // The length takes two bytes, high byte first, and counts the payload alone, not the three
    // bytes that close the frame: 300 would be written as 0x01, 0x2C. A payload above 65535 bytes
    // does not fit.
    Bytes frame = {0x01, 0x2F, 0x04, static_cast<std::uint8_t>(payload.size() >> 8),
                   static_cast<std::uint8_t>(payload.size())};
    frame.insert(frame.end(), payload.begin(), payload.end());
    frame.insert(frame.end(), {0x00, 0x00, 0x03});
    return frame;
}

// With the header check off, two kinds of file that lack a log header are read. Each record handed
// to the writer must carry the kind expected of its file in byte 4 and its own size in the first
// 32 bits.
TEST_F(ConversionRunTest, WithoutHeaderCheckCapturesAndConfigurationFilesAreRead)
{
    struct Named {
        std::string file;
        Bytes content;
        std::uint8_t kind;
    };
    const Bytes frame = serialFrame(test::nodeDataFrame(5, 1, {}));
    // The two bytes ahead of the first frame belong to no frame, so the reader has to find the
    // start of the frame by itself.
    const std::vector<Named> files = {{"link.dump", test::join({Bytes{0x55, 0x66}, frame, frame}), 2},
                                      {"NODE-CONFIG.CFG", Bytes{0x03, 0x00, 0x00, 0xFF, 0xFF}, 4}};
    for (const Named& named : files) {
        const fs::path path = dir.Path() / named.file;
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(named.content.data()),
                                                    static_cast<std::streamsize>(named.content.size()));
        const RecordingTargets targets;
        ConvertFileSettings settings = convertTo(dir.Path() / "out.csv", LOG_FILE_CSV);
        settings.validateSettings.validateHeader = false;
        progress->Clear();
        const std::vector<ConversionReport> reports = Convert(path.wstring(), settings);
        EXPECT_EQ(reports.back().text, L"Finished.") << named.file;
        // Without this flag, a conversion that handed over no record at all would pass the checks
        // in the loop.
        bool anyRecord = false;
        for (const WriterCall& call : targets.Writer()->Calls()) {
            if (call.kind == WriterCall::Record) {
                anyRecord = true;
                ASSERT_GT(call.bytes.size(), 4u);
                EXPECT_EQ(call.bytes[4], named.kind) << named.file;
                EXPECT_EQ(utils::getUnsigned(call.bytes.data(), 32), call.bytes.size()) << named.file;
            }
        }
        EXPECT_TRUE(anyRecord) << named.file;
    }
}

// Pairs the node and hardware type named in the settings with the serial number and hardware ID
// the decoder must then give. The serial is hardwareType × 2^19 plus the low 16 bits of the node:
// 3 × 524288 + 5 = 1572869.
struct IdentityCase {
    std::string name;
    std::uint32_t node;
    std::uint32_t hardwareType;
    std::uint64_t serial;
    std::uint32_t versionHardware;
};

class ConversionIdentity : public ConversionRunTest, public testing::WithParamInterface<IdentityCase> {};

// The source does not exist, so what the decoder knows of the node comes from the settings. It is
// asked while the writer takes the default sample that a missing source gives, because the job and
// its decoder are gone once the run has ended.
TEST_P(ConversionIdentity, DecoderKnowsTheNamedNode)
{
    const IdentityCase& c = GetParam();
    std::uint64_t serial = 0;
    std::uint32_t versionHardware = 0;
    std::vector<unsigned> knownNodes;
    const std::wstring source = (dir.Path() / "absent.tvlog").wstring();
    // Asked the way the writers ask: by the source name, through the
    // registries.
    const RecordingTargets targets([&](test::RecordingTarget& writer) {
        // source is copied into the callback, while the results go to locals by reference; they
        // are read only after Convert has waited for the end of the job.
        writer.onSample = [&, source](unsigned node) {
            const auto decoder = TransformSample::FindTransformer(source);
            ASSERT_TRUE(decoder);
            serial = decoder->getSerialInfo(node).serialNr;
            versionHardware = decoder->getServiceInfo(node).hardwareID;
            knownNodes = GetNodeIDs(source);
        };
    });
    ConvertFileSettings settings = convertTo(dir.Path() / "out.csv", LOG_FILE_CSV);
    settings.validateSettings.nodeID = c.node;
    settings.validateSettings.hardwareType = c.hardwareType;
    Convert(source, settings);
    EXPECT_EQ(serial, c.serial);
    EXPECT_EQ(versionHardware, c.versionHardware);
    if (c.node == 0) {
        EXPECT_TRUE(knownNodes.empty());
    }
}

// 70000 is 65536 + 4464, so its serial is 1572864 + 4464 = 1577328. A node of 0 gets no identity
// even with a hardware type, and a hardware type of 0 leaves the bare node number as the serial.
INSTANTIATE_TEST_SUITE_P(Nodes, ConversionIdentity,
                         testing::Values(IdentityCase{"TypedNode", 5, 3, 1572869, 3},
                                         IdentityCase{"WideNodeKeepsLow16Bits", 70000, 3, 1577328, 3},
                                         IdentityCase{"NoNode", 0, 3, 0, 0},
                                         IdentityCase{"NoHardwareType", 5, 0, 5, 0}),
                         [](const testing::TestParamInfo<IdentityCase>& info) { return info.param.name; });

}  // namespace
}  // namespace tavorin
