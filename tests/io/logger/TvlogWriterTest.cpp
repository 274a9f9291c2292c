// The own binary log writer on live recordings: the records it adds, their
// order, splitting by size, exist behaviours and closing from another thread.
#include "io/logger/TvlogWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <iterator>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "TvlogSupport.h"
#include "data/Encoding.h"
#include "data/Sample.h"
#include "data/TavorinConfig.h"
#include "io/CompressStream.h"
#include "data/Strings.h"
#include "io/headers/QDPHeader.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"

namespace tavorin {
namespace {

namespace fs = std::filesystem;
using test::Bytes;
using test::LogFixture;
using test::LogFixtureNode;
using test::packet;
using test::records;
using test::tvlogSettings;

// Runs the writer against real files in a temporary directory and compares the result byte by
// byte, either with hand-written hex records or with the stream LogFixture builds for the same
// content. A test fills the node table, opens a writer, feeds it packets and closes it before
// reading, because Close brings the buffered rest to disk. Splitting tests follow the active file
// name or look for numbered files, then check that each part repeats the header and that the
// packets joined across the parts match those written.
Bytes hex(const std::string& text) { return utils::fromHex(utils::str2wstr(text)); }

// The writer gets an empty flash item and device 0, so the node records in these tests stem from
// the table in the fixture and not from the constructor arguments.
std::unique_ptr<TvlogWriter> liveWriter(const LogWriterSettings& settings, const std::wstring& source = L"live")
{
    return std::make_unique<TvlogWriter>(settings, source, 0, FlashFileItem(), DeviceInfo(0UL), true);
}

// Members are destroyed in reverse order, after the locals of the test body: first the writer
// goes, then the node table, then the directory with the files. The table starts empty, so a test
// that sets no nodes gets no node records.
class TvlogWriterTest : public testing::Test {
protected:
    test::TempDir dir;
    test::TableNodeSource nodes;
    fs::path Path(const std::string& name) const { return dir.Path() / name; }
};

struct SourceInfoCase {
    // Becomes the suffix of the test name, so it has to be unique within the suite and made of
    // letters, digits or underscores.
    const char* name;
    std::int64_t createDate;
    std::wstring description;
    // The source information record; empty for none.
    std::string record;
};

class SourceInfoRecord : public TvlogWriterTest, public testing::WithParamInterface<SourceInfoCase> {};

// Compares the whole file, so an unexpected record between the magic, the source information and
// the packet fails the test too. The same record is then decoded to check the way back.
TEST_P(SourceInfoRecord, FollowsTheMagic)
{
    auto settings = tvlogSettings(Path("run.tvlog"), EXIST_OVERWRITE, GetParam().description);
    settings.sourceInfo.createDate = GetParam().createDate;
    auto writer = liveWriter(settings);
    writer->WriteToFile(packet(1), LogWriter::AppendOffset);
    writer->Close();

    const Bytes file = test::fileBytes(Path("run.tvlog"));
    Bytes expected = {'T', 'V', 'L', 'O', 'G'};
    const Bytes record = hex(GetParam().record);
    expected.insert(expected.end(), record.begin(), record.end());
    const Bytes first = packet(1);
    expected.insert(expected.end(), first.begin(), first.end());
    EXPECT_EQ(file, expected);

    if (!record.empty()) {
        LogWriterSourceInfo read;
        // Decoding starts at offset 5, behind the four length bytes and the byte that follows
        // them.
        DataProtocolHeader::decodeInfo(record, 5, static_cast<unsigned>(record.size()), read);
        EXPECT_EQ(read.createDate, GetParam().createDate);
        EXPECT_EQ(read.description, GetParam().description);
    }
}

// A date of 0 and an empty description each count as absent. 0x6553F100 fits the short form with
// four date bytes and a record length of 0x0B, 11 bytes in all. 0x80000000 exceeds a signed 32-bit
// value and takes eight bytes, low half first: 80 00 00 00, then 00 00 00 00. That makes 0x0F, or
// 15 bytes.
INSTANTIATE_TEST_SUITE_P(
    Cases, SourceInfoRecord,
    testing::Values(SourceInfoCase{"DateAlone", 0x6553F100, L"", "00 00 00 0B 03 00 01 65 53 F1 00"},
                    SourceInfoCase{"DateWithHighWord", 0x80000000LL, L"",
                                   "00 00 00 0F 03 00 11 80 00 00 00 00 00 00 00"},
                    SourceInfoCase{"NegativeDateKeepsItsHighWord", -1, L"",
                                   "00 00 00 0F 03 00 11 FF FF FF FF FF FF FF FF"},
                    SourceInfoCase{"DescriptionAlone", 0, L"Run 1",
                                   "00 00 00 13 03 00 02 00 00 00 08 55 6E 56 75 49 44 45 3D"},
                    SourceInfoCase{"NothingGivesNoRecord", 0, L"", ""}),
    [](const testing::TestParamInfo<SourceInfoCase>& info) { return std::string(info.param.name); });

// Calls GetInfoBytes directly with a device built from the local node, so the node table plays no
// part. The version record comes before the serial record; 16 bytes precede each payload, giving
// 16 + 10 = 0x1A and 16 + 8 = 0x18.
TEST_F(TvlogWriterTest, InfoBytesOfANodeWithBothResponses)
{
    LogFixtureNode node;
    node.node = 0x1234;
    node.version = hex("00 01 02 03 04 05 06 07 08 09");
    node.serial = hex("00 00 00 01 00 00 00 07");
    auto writer = liveWriter(tvlogSettings(Path("info.tvlog"), EXIST_OVERWRITE));

    const Bytes info = writer->GetInfoBytes(0x1234, test::deviceOf(node), false);
    const auto found = records(info, 0);
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0], hex("00 00 00 1A 02 02 00 00 00 12 34 01 10 43 01 FF 00 01 02 03 04 05 06 07 08 09"));
    EXPECT_EQ(found[1], hex("00 00 00 18 02 02 00 00 00 12 34 01 10 42 01 FF 00 00 00 01 00 00 00 07"));

    const Bytes routed = writer->GetInfoBytes(0x1234, test::deviceOf(node), true);
    ASSERT_GT(routed.size(), 6u);
    // Routing shows in byte 6, which is 00 in the two records above and 20 here.
    EXPECT_EQ(routed[6], 0x20);
    // A device without either response yields no bytes at all, not a record with an empty payload.
    EXPECT_TRUE(writer->GetInfoBytes(0x1234, DeviceInfo(0UL), false).empty());
}

// The node has neither version nor serial, so those two records drop out and the 14-byte
// configuration record stands alone before the packet.
TEST_F(TvlogWriterTest, EmptyConfigurationStillGetsItsRecord)
{
    LogFixtureNode node;
    node.node = 5;
    nodes.Set({node});
    auto writer = liveWriter(tvlogSettings(Path("run.tvlog"), EXIST_OVERWRITE));
    writer->WriteToFile(packet(1), LogWriter::AppendOffset);
    writer->Close();

    const auto found = records(test::fileBytes(Path("run.tvlog")), 5);
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0], hex("00 00 00 0E 02 02 00 00 00 00 05 06 02 80"));
    EXPECT_EQ(found[1], packet(1));
}

// Three writes follow, yet each node's records appear once, ahead of packet 0 and behind the
// source information.
TEST_F(TvlogWriterTest, KnownNodesPrecedeTheFirstPacket)
{
    const std::vector<LogFixtureNode> known = {test::identifiedNode(1), test::identifiedNode(2)};
    nodes.Set(known);
    auto writer = liveWriter(tvlogSettings(Path("run.tvlog"), EXIST_OVERWRITE, L"Run 1"));
    for (unsigned k = 0; k < 3; ++k) {
        writer->WriteToFile(packet(k), LogWriter::AppendOffset);
    }
    writer->Close();

    LogWriterSourceInfo info = LogFixture::EmptyInfo();
    info.description = L"Run 1";
    const Bytes expected = LogFixture(info).Nodes(known).Raw(test::join({packet(0), packet(1), packet(2)})).Bytes();
    EXPECT_EQ(test::fileBytes(Path("run.tvlog")), expected);
}

// The writer asks for node ids on each write until it gets some, then stops asking for this file.
// Node 3 is therefore written before packet 2, while node 4, added afterwards, never reaches the
// file.
TEST_F(TvlogWriterTest, NodesLearnedLaterAreWrittenOnceBeforeTheNextPacket)
{
    auto writer = liveWriter(tvlogSettings(Path("run.tvlog"), EXIST_OVERWRITE));
    writer->WriteToFile(packet(0), LogWriter::AppendOffset);
    writer->WriteToFile(packet(1), LogWriter::AppendOffset);
    // Exactly two queries for two writes also means that opening the writer asked for none.
    EXPECT_EQ(nodes.idQueries.load(), 2u) << "asked on every write while no node is known";

    nodes.Set({test::identifiedNode(3)});
    writer->WriteToFile(packet(2), LogWriter::AppendOffset);
    nodes.Set({test::identifiedNode(3), test::identifiedNode(4)});
    writer->WriteToFile(packet(3), LogWriter::AppendOffset);
    writer->Close();

    const Bytes expected = LogFixture()
                               .Raw(test::join({packet(0), packet(1)}))
                               .Node(test::identifiedNode(3))
                               .Raw(test::join({packet(2), packet(3)}))
                               .Bytes();
    EXPECT_EQ(test::fileBytes(Path("run.tvlog")), expected);
    // The third query found node 3; the write of packet 3 made no further one.
    EXPECT_EQ(nodes.idQueries.load(), 3u);
}

// Every part starts with its own header records; the packets, read across
// the parts, are exactly those written.
std::vector<Bytes> packetsOfParts(const std::vector<fs::path>& parts, const Bytes& header)
{
    std::vector<Bytes> packets;
    for (const fs::path& part : parts) {
        const Bytes file = test::fileBytes(part);
        // A part shorter than the header is compared as far as it goes and reported as a mismatch,
        // instead of reading past its end.
        const std::size_t headerEnd = std::min(header.size(), file.size());
        EXPECT_EQ(Bytes(file.begin(), file.begin() + static_cast<long>(headerEnd)), header)
            << part << " does not start with the magic and header records";
        const auto found = records(file, headerEnd);
        packets.insert(packets.end(), found.begin(), found.end());
    }
    return packets;
}

// The limit is held against the bytes already on disk before a write, not against the bytes handed
// over. Buffered packets do not count yet, so a part can grow well beyond 1000 bytes before the
// next one starts.
TEST_F(TvlogWriterTest, SplitsBySizeOnDiskIntoNumberedParts)
{
    nodes.Set({test::identifiedNode(1)});
    auto settings = tvlogSettings(Path("run.tvlog"), EXIST_AUTO_NUMBER, L"Run 1");
    settings.fileSettings.maxFileSize = 1000;
    auto writer = liveWriter(settings);

    std::vector<Bytes> written;
    std::vector<fs::path> parts;
    for (unsigned k = 0; k < 150; ++k) {
        const std::wstring before = writer->GetActiveFileName(0);
        // Adds the first part in the first round; later parts are added where the split is seen,
        // so the last entry already equals the active name.
        if (parts.empty() || parts.back() != fs::path(before)) {
            parts.emplace_back(before);
        }
        // Has to be read before the write, since the writer decides on the size it finds at that
        // moment.
        const auto onDisk = fs::file_size(fs::path(before));
        written.push_back(packet(k));
        writer->WriteToFile(written.back(), LogWriter::AppendOffset);
        const bool split = writer->GetActiveFileName(0) != before;
        ASSERT_EQ(split, onDisk >= 1000) << "write " << k << ", size on disk " << onDisk;
        if (split) {
            parts.emplace_back(writer->GetActiveFileName(0));
        }
    }
    writer->Close();

    ASSERT_GE(parts.size(), 3u);
    for (std::size_t k = 0; k < parts.size(); ++k) {
        // Auto numbering starts at 1 even for the first part, so a plain run.tvlog is not among
        // the parts.
        EXPECT_EQ(parts[k], Path("run_" + std::to_string(k + 1) + ".tvlog"));
    }
    LogWriterSourceInfo info = LogFixture::EmptyInfo();
    info.description = L"Run 1";
    // The node record belongs to the header of each part, so every part can be read without the
    // ones before it.
    const Bytes header = LogFixture(info).Node(test::identifiedNode(1)).Bytes();
    EXPECT_EQ(packetsOfParts(parts, header), written);
}

struct LimitEdgeCase {
    const char* name;
    // The limit against the size of the file appended to.
    int limitOverSize;
    bool split;
};

class LimitEdge : public TvlogWriterTest, public testing::WithParamInterface<LimitEdgeCase> {};

// The file appended to is on disk whole from the start, so its size meets
// the limit exactly; the records after it stay buffered.
TEST_P(LimitEdge, SplitsOnceTheSizeOnDiskReachesTheLimit)
{
    const Bytes earlier = LogFixture().Raw(packet(7)).Bytes();
    LogFixture().Raw(packet(7)).Write(Path("run.tvlog"));
    auto settings = tvlogSettings(Path("run.tvlog"), EXIST_APPEND);
    settings.fileSettings.maxFileSize = static_cast<std::int64_t>(earlier.size()) + GetParam().limitOverSize;
    auto writer = liveWriter(settings);
    writer->WriteToFile(packet(8), LogWriter::AppendOffset);
    // Without a split at packet 8, the file still measures 105 bytes here because packet 8 is
    // buffered, so a limit of 106 is not reached by this write either.
    writer->WriteToFile(packet(9), LogWriter::AppendOffset);
    const fs::path active(writer->GetActiveFileName(0));
    writer->Close();

    if (GetParam().split) {
        EXPECT_NE(active, Path("run.tvlog"));
        EXPECT_EQ(test::fileBytes(Path("run.tvlog")), earlier);
        // The size is checked before the packet is written, so packet 8 opens the new part and the
        // old file keeps its bytes unchanged.
        EXPECT_EQ(test::fileBytes(active), LogFixture().Raw(packet(8)).Raw(packet(9)).Bytes());
    } else {
        EXPECT_EQ(active, Path("run.tvlog"));
        EXPECT_EQ(test::fileBytes(active), test::join({earlier, packet(8), packet(9)}));
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, LimitEdge,
                         testing::Values(LimitEdgeCase{"JustUnder", 1, false}, LimitEdgeCase{"AtTheLimit", 0, true},
                                         LimitEdgeCase{"JustOver", -1, true}),
                         [](const testing::TestParamInfo<LimitEdgeCase>& info) {
                             return std::string(info.param.name);
                         });

// The description is set on purpose: an existing file gets neither a second magic nor a source
// information record, just the new packet at its end.
TEST_F(TvlogWriterTest, AppendingKeepsTheOneMagic)
{
    const Bytes earlier = LogFixture().Raw(packet(7)).Bytes();
    LogFixture().Raw(packet(7)).Write(Path("run.tvlog"));
    auto writer = liveWriter(tvlogSettings(Path("run.tvlog"), EXIST_APPEND, L"Run 1"));
    writer->WriteToFile(packet(8), LogWriter::AppendOffset);
    writer->Close();
    EXPECT_EQ(test::fileBytes(Path("run.tvlog")), test::join({earlier, packet(8)}));
}

struct SameNameSplitCase {
    const char* name;
    ExistBehaviour behaviour;
};

class SameNameSplit : public TvlogWriterTest, public testing::WithParamInterface<SameNameSplitCase> {};

// With these behaviours the first part keeps the plain name and the following ones become run_1,
// run_2 and so on. Opening the same name again would overwrite the first part or append to it.
TEST_P(SameNameSplit, NumbersThePartsInsteadOfReusingTheName)
{
    test::LogCapture capture(-1);
    auto settings = tvlogSettings(Path("run.tvlog"), GetParam().behaviour);
    // A limit of one byte is met as soon as a part has content on disk, so the parts follow the
    // flushing of the buffer and not the number of packets.
    settings.fileSettings.maxFileSize = 1;
    auto writer = liveWriter(settings);
    std::vector<Bytes> written;
    for (unsigned k = 0; k < 130; ++k) {
        written.push_back(packet(k));
        writer->WriteToFile(written.back(), LogWriter::AppendOffset);
    }
    writer->Close();

    std::vector<fs::path> parts = {Path("run.tvlog")};
    // Stops at the first missing number. Packets in a part behind a gap would then be absent from
    // the comparison below and fail it.
    for (unsigned number = 1; fs::exists(Path("run_" + std::to_string(number) + ".tvlog")); ++number) {
        parts.push_back(Path("run_" + std::to_string(number) + ".tvlog"));
    }
    ASSERT_GE(parts.size(), 3u) << "every buffered part reaches the limit on disk";
    EXPECT_EQ(packetsOfParts(parts, LogFixture().Bytes()), written);
    const auto texts = capture.Texts();
    // run_2 is the third part, which the check for at least three parts guarantees, and the switch
    // to it must be logged once.
    EXPECT_EQ(std::count_if(texts.begin(), texts.end(),
                            [&](const std::string& text) {
                                return text.find("continues in " + Path("run_2.tvlog").string()) != std::string::npos;
                            }),
              1);
}

INSTANTIATE_TEST_SUITE_P(Cases, SameNameSplit,
                         testing::Values(SameNameSplitCase{"Overwrite", EXIST_OVERWRITE},
                                         SameNameSplitCase{"Append", EXIST_APPEND}),
                         [](const testing::TestParamInfo<SameNameSplitCase>& info) {
                             return std::string(info.param.name);
                         });

// No packet is written, so the file also shows that the source information gets there without one.
TEST_F(TvlogWriterTest, OverlongDescriptionIsCutToFitOneRecord)
{
    test::LogCapture capture(-1);
    const std::wstring description(10000, L'd');
    auto writer = liveWriter(tvlogSettings(Path("run.tvlog"), EXIST_OVERWRITE, description));
    writer->Close();

    const auto found = records(test::fileBytes(Path("run.tvlog")), 5);
    ASSERT_EQ(found.size(), 1u);
    // The limit of 8192 applies without the four length bytes. Together the two checks allow 8189
    // to 8192 bytes, so the text is cut no shorter than needed.
    EXPECT_LE(found[0].size() - 4, 8192u);
    EXPECT_GT(found[0].size() - 4, 8192u - 4) << "as much as fits";
    LogWriterSourceInfo read;
    DataProtocolHeader::decodeInfo(found[0], 5, static_cast<unsigned>(found[0].size()), read);
    EXPECT_FALSE(read.description.empty());
    // The decoded text must be a prefix of the original, which rules out a cut that garbles its
    // last characters.
    EXPECT_EQ(description.compare(0, read.description.size(), read.description), 0);
    const auto texts = capture.Texts();
    EXPECT_EQ(std::count_if(texts.begin(), texts.end(),
                            [](const std::string& text) { return text.find("description cut") != std::string::npos; }),
              1);
}

// Calls both Received overloads: the one with decoded samples leaves no trace in the file, the one
// with raw bytes appends them as they are.
TEST_F(TvlogWriterTest, SamplesAreIgnoredRawBytesAppended)
{
    auto writer = liveWriter(tvlogSettings(Path("run.tvlog"), EXIST_OVERWRITE));
    auto samples = std::make_shared<std::vector<Sample>>(3);
    auto configs = std::make_shared<std::vector<TavorinConfig>>(1);
    writer->Received(L"live", 1, configs, nullptr, samples);
    writer->Received(L"live", packet(4));
    writer->Close();
    EXPECT_EQ(test::fileBytes(Path("run.tvlog")), LogFixture().Raw(packet(4)).Bytes());
}

TEST_F(TvlogWriterTest, NothingIsWrittenWhenLoggingIsOff)
{
    auto settings = tvlogSettings(Path("run.tvlog"), EXIST_OVERWRITE);
    settings.fileSettings.enableLogging = false;
    auto writer = liveWriter(settings);
    writer->WriteToFile(packet(1), LogWriter::AppendOffset);
    writer->Close();
    // The file still exists and holds the bare magic. A missing file would read as empty and fail
    // this comparison.
    EXPECT_EQ(test::fileBytes(Path("run.tvlog")), LogFixture().Bytes());
}

// The feeder goes on writing during and after Close. Writes that come too late may be dropped, but
// the packets kept must form an unbroken run from 0.
TEST_F(TvlogWriterTest, CloseFromAnotherThreadLosesAndSplitsNothing)
{
    auto settings = tvlogSettings(Path("run.tvlog"), EXIST_AUTO_NUMBER);
    settings.fileSettings.maxFileSize = 300;
    auto writer = liveWriter(settings);
    constexpr unsigned kRecords = 3000;
    std::atomic<unsigned> done{0};
    std::thread feeder([&] {
        for (unsigned k = 0; k < kRecords; ++k) {
            writer->WriteToFile(packet(k, 40), LogWriter::AppendOffset);
            // Stored after WriteToFile returns, so the count covers finished writes alone.
            done.store(k + 1);
        }
    });
    // 400 packets of 40 bytes are 16000 bytes, far above the limit of 300, so that splits have
    // happened before Close.
    while (done.load() < 400) {
        std::this_thread::yield();
    }
    const unsigned beforeClose = done.load();
    writer->Close();
    feeder.join();

    std::vector<fs::path> parts;
    for (unsigned number = 1; fs::exists(Path("run_" + std::to_string(number) + ".tvlog")); ++number) {
        parts.push_back(Path("run_" + std::to_string(number) + ".tvlog"));
    }
    ASSERT_GE(parts.size(), 2u);
    const auto packets = packetsOfParts(parts, LogFixture().Bytes());
    // Writes finished before Close must all be on disk. More may be there, as the feeder can get
    // further between reading the count and closing.
    ASSERT_GE(packets.size(), beforeClose);
    for (std::size_t k = 0; k < packets.size(); ++k) {
        ASSERT_EQ(packets[k], packet(static_cast<unsigned>(k), 40)) << k;
    }
}

// The file is deleted under the open writer, so asking for its size fails. The writer then stays
// with its file and logs the failure, although a limit of 1 would otherwise call for a split.
TEST_F(TvlogWriterTest, UnreadableSizeMakesNoSplit)
{
    auto settings = tvlogSettings(Path("run.tvlog"), EXIST_AUTO_NUMBER);
    settings.fileSettings.maxFileSize = 1;
    auto writer = liveWriter(settings);
    const std::wstring name = writer->GetActiveFileName(0);
    fs::remove(fs::path(name));
    test::LogCapture capture(0);
    writer->WriteToFile(packet(1), LogWriter::AppendOffset);
    EXPECT_EQ(writer->GetActiveFileName(0), name);
    const auto texts = capture.Texts();
    EXPECT_EQ(std::count_if(texts.begin(), texts.end(),
                            [](const std::string& text) {
                                // Searching backwards from position 0 can match just at the start
                                // of the text, so this is a prefix test.
                                return text.rfind("std::filesystem::file_size failed: ", 0) == 0;
                            }),
              1);
}

// No writer is involved: this checks the fixture that the other tests take their expected bytes
// from. The .bz2 suffix selects compression, and unpacking must give back the plain bytes.
TEST_F(TvlogWriterTest, FixtureIsWrittenCompressedByItsSuffix)
{
    const LogFixture fixture = LogFixture().Node(test::identifiedNode(2)).Data(2, 1000, hex("04 02 01 02"), true, QDP2);
    fixture.Write(Path("fixture.tvlog.bz2"));
    DecompressedReader reader(Path("fixture.tvlog.bz2").wstring(), std::ios_base::in | std::ios_base::binary);
    EXPECT_EQ(Bytes(std::istreambuf_iterator<char>(reader), {}), fixture.Bytes());
    const auto found = records(fixture.Bytes(), 5);
    // Three records come from the node, namely version, serial number and configuration, and the
    // data record is the fourth.
    ASSERT_EQ(found.size(), 4u);
    // The length 0x16 is 22, made of 18 bytes of overhead and 4 of payload. The frame number 1000
    // appears as 03 E8, and byte 6 is 20 as for routed node information.
    EXPECT_EQ(found[3], hex("00 00 00 16 02 02 20 00 00 00 02 08 00 00 00 03 E8 0E 04 02 01 02"));
}

}  // namespace
}  // namespace tavorin
