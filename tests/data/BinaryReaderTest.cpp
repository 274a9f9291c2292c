// Cutting recorded files into records: own binary logs, flash files, serial
// captures and configuration files.
#include "data/BinaryReader.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "../io/headers/WireBytes.h"
#include "data/Strings.h"
#include "io/logger/ProgramRun.h"
#include "support/LogCapture.h"
#include "support/LogFixture.h"
#include "support/TempDir.h"

namespace tavorin {
namespace {

using test::Bytes;
using test::hex;
namespace fs = std::filesystem;

// Ends in a space so that rows can append their records to it as hex text.
const std::string kBinaryReaderMagic = "54 56 4C 4F 47 ";

// Puts a space behind each byte, the last one included, so the result can be joined with more hex
// text on either side.
std::string repeat(const std::string& byte, int count)
{
    std::string text;
    for (int i = 0; i < count; ++i) {
        text += byte + " ";
    }
    return text;
}

const std::string kTwentyBytes = "00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F 10 11 12 13 ";
// The length 00 14 counts the 20 data bytes alone, which makes the whole frame 5 + 20 + 3 = 28
// bytes. Other rows put the same C1 C2 behind different data and still get a record, so the reader
// does not hold these two bytes against the data.
const std::string kCaptureFrame = "01 2F 04 00 14 " + kTwentyBytes + "C1 C2 03";

void writeFile(const fs::path& path, const Bytes& bytes)
{
    // Needed for the configuration rows, whose name has a directory in it. The bare fixture adds
    // no magic, so a row's content is the complete file before any compression.
    fs::create_directories(path.parent_path());
    test::LogFixture::Bare().Raw(bytes).Write(path);
}

// What a reader gave until it returned false or threw.
struct Outcome {
    std::string constructError;
    std::vector<Bytes> segments;
    // Has one more entry than segments when reading ends normally: the last is what the call that
    // returned false had skipped. An exception leaves that entry out.
    std::vector<std::uint64_t> skipped;
    std::string readError;
    std::vector<std::string> log;
};

Outcome readAll(const fs::path& path, bool expectMagic, bool withPrefix)
{
    Outcome outcome;
    // Set up before the reader is built, since opening a file may already log a line that the
    // tests look for.
    test::LogCapture capture(1);
    try {
        BinaryReader reader(path.wstring(), expectMagic);
        Bytes segment;
        // A start value that no expectation uses, so a call that fails to set the count shows up
        // in the comparison.
        std::uint64_t skipped = 99;
        // The inner block catches what reading throws, so the segments handed out before the error
        // are kept and the error is not mistaken for one of the constructor.
        try {
            while (reader.ReadSegment(segment, withPrefix, skipped)) {
                outcome.segments.push_back(segment);
                outcome.skipped.push_back(skipped);
            }
            outcome.skipped.push_back(skipped);
        } catch (const std::runtime_error& error) {
            outcome.readError = error.what();
        }
    } catch (const std::runtime_error& error) {
        outcome.constructError = error.what();
    }
    outcome.log = capture.Texts();
    return outcome;
}

bool logged(const std::vector<std::string>& log, const std::string& text)
{
    for (const std::string& line : log) {
        if (line.find(text) != std::string::npos) {
            return true;
        }
    }
    return false;
}

// Contents and segments are hex text. The error is the exact text of the exception; an empty
// logLine asks nothing of the log.
struct ReaderCase {
    const char* name;
    const char* fileName;
    std::string content;
    bool expectMagic;
    bool withPrefix;
    std::vector<std::string> segments;
    std::vector<std::uint64_t> skipped;
    std::string error;
    std::string logLine;
};

class Reader : public testing::TestWithParam<ReaderCase> {};

TEST_P(Reader, CutsTheFile)
{
    const ReaderCase& row = GetParam();
    std::vector<std::string> names = {row.fileName};
    // Compressed copies of own binary logs read the same.
    if (utils::hasSuffix(std::string(row.fileName), std::string(".tvlog"))) {
        // One row thus runs on four files with the same expectations, offsets in the log lines
        // included: positions count in the unpacked bytes. Names with other suffixes run once.
        names.insert(names.end(), {std::string(row.fileName) + ".gz", std::string(row.fileName) + ".bz2",
                                   std::string(row.fileName) + ".z"});
    }
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        const test::TempDir dir;
        const fs::path path = dir.Path() / name;
        writeFile(path, hex(row.content));
        const Outcome outcome = readAll(path, row.expectMagic, row.withPrefix);
        std::vector<Bytes> expected;
        for (const std::string& segment : row.segments) {
            expected.push_back(hex(segment));
        }
        EXPECT_EQ(outcome.segments, expected);
        // After an exception the list of counts lacks its last entry, so rows that expect an error
        // leave it empty and it is not compared.
        if (outcome.constructError.empty() && outcome.readError.empty()) {
            EXPECT_EQ(outcome.skipped, row.skipped);
        }
        // At most one of the two is set, as a constructor that throws leaves nothing to read.
        // Joining them lets a row give the text without saying where it arises.
        EXPECT_EQ(outcome.constructError + outcome.readError, row.error);
        if (!row.logLine.empty()) {
            EXPECT_TRUE(logged(outcome.log, row.logLine)) << row.logLine;
        }
    }
}

// The bad length 00 00 20 05 is 8197, and the search finds the 12-byte record 4 bytes further on.
// It is handed out if at least one byte follows it; ending exactly at the file's end it is not. In
// RecordLongerThanTheFile the position after magic and length is 9 and 16 - 4 = 12 bytes are still
// due, but the file has 12 in all. With one-byte lengths there is no search: the first bad one
// ends the reading, and the rest counts as skipped.
INSTANTIATE_TEST_SUITE_P(
    Cases, Reader,
    testing::Values(
        ReaderCase{"MagicOnly", "a.tvlog", kBinaryReaderMagic, true, true, {}, {0}, "", ""},
        ReaderCase{"ShorterThanTheMagic", "a.tvlog", "54 56 4C", false, true, {}, {}, "Reading out-of-bounds.", ""},
        ReaderCase{"OneRecordWithPrefix", "a.tvlog", kBinaryReaderMagic + "00 00 00 07 02 AA BB", true, true,
                   {"00 00 00 07 02 AA BB"}, {0, 0}, "", ""},
        ReaderCase{"OneRecordWithoutPrefix", "a.tvlog", kBinaryReaderMagic + "00 00 00 07 02 AA BB", true, false,
                   {"02 AA BB"}, {0, 0}, "", ""},
        ReaderCase{"ResynchronisedRecordThenCutLengthField", "a.tvlog",
                   kBinaryReaderMagic + "00 00 20 05 00 00 00 0C 02 AA BB CC DD 03 EE FF 00", true, true,
                   {"00 00 00 0C 02 AA BB CC DD 03 EE FF"}, {}, "Reading out-of-bounds.",
                   "SDcard flash block size invalid, packetSize=8197, lengthBytes=4, startFilePointer=5"},
        ReaderCase{"ResynchronisedRecordEndingAtTheEndIsNotHandedOut", "a.tvlog",
                   kBinaryReaderMagic + "00 00 20 05 00 00 00 0C 02 AA BB CC DD 03 EE FF", true, true, {}, {4}, "", ""},
        ReaderCase{"ScanRejectsLength2048", "a.tvlog",
                   kBinaryReaderMagic + "00 00 20 05 " + repeat("01", 10) + "00 00 08 00 02 01 01 01 01 05", true, true, {},
                   {14}, "", ""},
        ReaderCase{"OneByteLengthsGiveUpAtTheFirstBadOne", "a.bin", "03 00 11 01 AA BB", false, true,
                   {"03 00 11"}, {0, 3}, "",
                   "SDcard flash block size invalid, packetSize=1, lengthBytes=1, startFilePointer=3"},
        ReaderCase{"RecordLongerThanTheFile", "a.tvlog", kBinaryReaderMagic + "00 00 00 10 02 01 02", true, true, {}, {0}, "",
                   "packetLen exceeds file: 9+12 > 12"},
        ReaderCase{"CaptureFrame", "a.dump", kCaptureFrame, false, true, {"00 00 00 19 02 " + kTwentyBytes}, {0, 0},
                   "", ""},
        ReaderCase{"CaptureFrameWithoutPrefix", "a.dump", kCaptureFrame, false, false, {"02 " + kTwentyBytes},
                   {0, 0}, "", ""},
        ReaderCase{"CaptureSecondStartByteAndOtherVersionAreNoise", "a.dump",
                   "01 01 2F 04 00 02 AA BB C1 C2 03 01 2F 03 00 02 AA BB C1 C2 03", false, true, {}, {0}, "", ""},
        ReaderCase{"CaptureFrameWithoutEndByteIsDropped", "a.dump",
                   "01 2F 04 00 01 AA C1 C2 04 01 2F 04 00 01 BB C1 C2 03", false, true, {"00 00 00 06 02 BB"},
                   {0, 0}, "", ""},
        ReaderCase{"ConfigurationFile", "x/CONFIG.CFG", repeat("5A", 100), false, true,
                   {"00 00 00 69 04 " + repeat("5A", 100)}, {0, 0}, "", ""},
        ReaderCase{"ConfigurationFileExpectingMagic", "x/CONFIG.CFG", repeat("5A", 100), true, true, {}, {},
                   "No TVLOG file format.", ""},
        ReaderCase{"CaptureExpectingMagic", "a.dump", kCaptureFrame, true, true, {}, {}, "No TVLOG file format.",
                   ""},
        ReaderCase{"CompressedCaptureIsAFlashFile", "x.dump.gz", kCaptureFrame, false, true, {}, {28}, "",
                   "SDcard flash block size invalid, packetSize=1, lengthBytes=1, startFilePointer=0"}),
    [](const testing::TestParamInfo<ReaderCase>& info) { return std::string(info.param.name); });

// An empty file is treated like a missing one: neither throws, although the magic is expected, and
// both leave the same line in the log. The parameterised tests above run under the prefix Cases/,
// so a plain TEST may share the suite's name.
TEST(Reader, EmptyOrMissingFileReadsNothing)
{
    const test::TempDir dir;
    const fs::path empty = dir.Path() / "empty.tvlog";
    writeFile(empty, {});
    for (const fs::path& path : {empty, dir.Path() / "missing.tvlog"}) {
        const Outcome outcome = readAll(path, true, true);
        EXPECT_TRUE(outcome.constructError.empty());
        EXPECT_TRUE(outcome.segments.empty());
        EXPECT_TRUE(logged(outcome.log, "file \"" + path.string() + "\" could not be opened"));
    }
}

// The file has no magic and starts with a nonzero byte, which makes the lengths one byte wide: 03
// 02 AA is a record of three bytes, then 02 02 one of two. Without its prefix the latter leaves a
// single byte.
TEST(Reader, WidthIsFourUntilDecidedThenFollowsTheFirstByte)
{
    const test::TempDir dir;
    const fs::path path = dir.Path() / "flash.bin";
    writeFile(path, hex("03 02 AA 02 02"));
    BinaryReader reader(path.wstring(), false);
    EXPECT_EQ(reader.GetLengthBytes(), 4u);
    Bytes segment;
    std::uint64_t skipped = 0;
    ASSERT_TRUE(reader.ReadSegment(segment, true, skipped));
    EXPECT_EQ(reader.GetLengthBytes(), 1u);
    EXPECT_EQ(segment, hex("03 02 AA"));
    ASSERT_TRUE(reader.ReadSegment(segment, false, skipped));
    EXPECT_EQ(segment, hex("02"));
}

// The stored length counts its own four bytes, so 8196 stands for the longest record of 8192 bytes
// behind it and 8197 is one too many.
struct LimitCase {
    std::uint32_t stored;
    bool valid;
};

class RecordLimit : public testing::TestWithParam<LimitCase> {};

TEST_P(RecordLimit, LongestRecordIs8192BytesBehindTheLength)
{
    const test::TempDir dir;
    const fs::path path = dir.Path() / "a.tvlog";
    Bytes bytes = hex(kBinaryReaderMagic);
    const std::uint32_t stored = GetParam().stored;
    bytes.insert(bytes.end(), {0, 0, static_cast<std::uint8_t>(stored >> 8), static_cast<std::uint8_t>(stored)});
    // The buffer already holds the four length bytes, so stored - 4 are added and the record ends
    // with the file. Read as a length, four filler bytes are far too large, so the search after
    // the invalid length finds no record in them.
    bytes.resize(bytes.size() + stored - 4, 0x02);
    writeFile(path, bytes);
    const Outcome outcome = readAll(path, true, true);
    ASSERT_EQ(outcome.segments.size(), GetParam().valid ? 1u : 0u);
    if (GetParam().valid) {
        EXPECT_EQ(outcome.segments[0], Bytes(bytes.begin() + 5, bytes.end()));
    } else {
        EXPECT_TRUE(logged(outcome.log,
                           "SDcard flash block size invalid, packetSize=8197, lengthBytes=4, startFilePointer=5"));
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, RecordLimit, testing::Values(LimitCase{8196, true}, LimitCase{8197, false}));

// The largest length the search takes; the row ScanRejectsLength2048 holds the next one. The limit
// for a search is thus much tighter than the 8196 allowed where a record is expected.
TEST(Reader, ScanAcceptsA2047ByteRecord)
{
    const test::TempDir dir;
    const fs::path path = dir.Path() / "a.tvlog";
    Bytes bytes = hex(kBinaryReaderMagic + "00 00 20 05 " + repeat("01", 10) + "00 00 07 FF 02 01 01 01 01 05");
    // Ten bytes of the record are already there and 2037 more make 2047. The extra byte behind it
    // is needed because a found record that ends at the file's end is not handed out.
    bytes.resize(bytes.size() + 2037, 0x33);
    bytes.push_back(0x44);
    writeFile(path, bytes);
    const Outcome outcome = readAll(path, true, true);
    ASSERT_EQ(outcome.segments.size(), 1u);
    EXPECT_EQ(outcome.segments[0].size(), 2047u);
    // The record starts at 5 + 4 + 10 = 19, behind the magic, the bad length and the ten filler
    // bytes. The last two of these are the 14 skipped bytes.
    EXPECT_EQ(outcome.segments[0], Bytes(bytes.begin() + 19, bytes.end() - 1));
    EXPECT_EQ(outcome.skipped.front(), 14u);
}

// Items partly repetitive like real samples, so that the compressors build
// real codes.
test::LogFixture longRecording(unsigned records)
{
    test::LogFixture log;
    // A fixed start value makes the recording the same in each run, so the shares expected of
    // damaged files do not vary. The unsigned arithmetic may wrap.
    std::uint32_t noise = 12345;
    Bytes items(120);
    for (unsigned frame = 1; frame <= records; ++frame) {
        for (std::size_t i = 0; i < items.size(); ++i) {
            noise = noise * 1103515245u + 12345u;
            // Every fourth byte is the top byte of the generator, the others are small values from
            // 0 to 12 that shift with the frame.
            items[i] = static_cast<std::uint8_t>(i % 4 == 0 ? noise >> 24 : (frame + i) % 13);
        }
        log.Data(1, frame, items);
    }
    return log;
}

struct DamageCase {
    const char* suffix;
    test::CompressedDamage damage;
    // Records before the fault, as a share of all.
    double leastShare;
};

// Every byte before a bad sum is kept, as gzip -dc does.
constexpr double kAll = 1;

// The shares lie below what the position of the fault would allow. For bzip2 cut in half one whole
// block, about a third of the records, comes back, so a quarter is asked for; a flipped check sum
// must cost no record.
class DamagedLog : public testing::TestWithParam<DamageCase> {};

TEST_P(DamagedLog, KeepsEveryRecordBeforeTheFault)
{
    const DamageCase& row = GetParam();
    const test::TempDir dir;
    // bzip2 needs several of its 900 kB blocks.
    const unsigned records = std::string(row.suffix) == ".bz2" ? 25000 : 4000;
    const test::LogFixture log = longRecording(records);
    const fs::path intact = dir.Path() / "a.tvlog";
    const fs::path damaged = dir.Path() / (std::string("a.tvlog") + row.suffix);
    log.Write(intact);
    log.Write(damaged);
    test::damageCompressed(damaged, row.damage);

    const Outcome originals = readAll(intact, true, true);
    ASSERT_EQ(originals.segments.size(), records);
    const Outcome outcome = readAll(damaged, true, true);
    std::size_t same = 0;
    // Counts matching records from the start and stops at the first difference, so a wrong record
    // handed out before the fault cannot be made up for by good ones after it.
    while (same < outcome.segments.size() && same < originals.segments.size() &&
           outcome.segments[same] == originals.segments[same]) {
        ++same;
    }
    EXPECT_GE(static_cast<double>(same), row.leastShare * records) << same << " records before the fault";
    EXPECT_TRUE(logged(outcome.log, "reading \"" + damaged.string() + "\" stopped after "));

    BinaryReader reader(damaged.wstring(), true);
    EXPECT_TRUE(reader.IsDamaged());
    // The size is that of the bytes unpacked up to the fault, not of the compressed file, and the
    // text repeats it.
    EXPECT_EQ(reader.DamageText(), L"Error: damaged input, " + std::to_wstring(reader.GetFileSize()) +
                                       L" bytes read before the fault.");
    EXPECT_FALSE(BinaryReader(intact.wstring(), true).IsDamaged());
}

// A bzip2 block is all or nothing: of a cut stream only whole blocks come
// back, and a block holds about a third of the recording.
INSTANTIATE_TEST_SUITE_P(
    Cases, DamagedLog,
    testing::Values(DamageCase{".gz", test::CompressedDamage::CutInHalf, 0.45},
                    DamageCase{".gz", test::CompressedDamage::ChecksumFlipped, kAll},
                    DamageCase{".gz", test::CompressedDamage::BytesFlippedMidStream, 0.45},
                    DamageCase{".z", test::CompressedDamage::CutInHalf, 0.45},
                    DamageCase{".z", test::CompressedDamage::ChecksumFlipped, kAll},
                    DamageCase{".z", test::CompressedDamage::BytesFlippedMidStream, 0.45},
                    DamageCase{".bz2", test::CompressedDamage::CutInHalf, 0.25},
                    DamageCase{".bz2", test::CompressedDamage::ChecksumFlipped, kAll},
                    DamageCase{".bz2", test::CompressedDamage::BytesFlippedMidStream, 0.25}));

// How the end of a bzip2 log was changed after it was written.
enum class Bzip2End { Intact, ChecksumFlipped, TrailerCut, BytesAppended };

// Whether the reader must call the file damaged. Bytes behind a complete stream do not count as
// damage; a wrong or cut trailer does, even though no record is lost.
struct Bzip2EndCase {
    Bzip2End end;
    bool damaged;
};

class Bzip2LogEnd : public testing::TestWithParam<Bzip2EndCase> {};

// A bzip2 log keeps all its records whatever happened to the stream's
// trailer, which follows the last record's block: bzip2 -dc gives the same
// bytes, up to the last of its 5000-byte reads, which it drops with a fault.
TEST_P(Bzip2LogEnd, KeepsEveryRecordAsBzip2DcReadsIt)
{
    const test::TempDir dir;
    const unsigned records = 25000;
    const test::LogFixture log = longRecording(records);
    const fs::path plain = dir.Path() / "a.tvlog";
    const fs::path path = dir.Path() / "a.tvlog.bz2";
    log.Write(plain);
    log.Write(path);
    switch (GetParam().end) {
    case Bzip2End::Intact:
        break;
    case Bzip2End::ChecksumFlipped:
        test::damageCompressed(path, test::CompressedDamage::ChecksumFlipped);
        break;
    case Bzip2End::TrailerCut:
        // The end marker and check sum take the last 10 or 11 bytes.
        fs::resize_file(path, fs::file_size(path) - 6);
        // Six bytes are less than the trailer, so the cut stays within it and the blocks with the
        // records remain whole.
        break;
    case Bzip2End::BytesAppended:
        // The temporary stream is closed at the end of the statement, so the bytes are in the file
        // before it is read.
        std::ofstream(path, std::ios_base::binary | std::ios_base::app) << "not bzip2";
        break;
    }

    const Outcome originals = readAll(plain, true, true);
    ASSERT_EQ(originals.segments.size(), records);
    const Outcome outcome = readAll(path, true, true);
    EXPECT_EQ(outcome.segments.size(), records);
    // Compared as a plain truth value, since a failing EXPECT_EQ would try to print the records.
    EXPECT_TRUE(outcome.segments == originals.segments);
    EXPECT_EQ(BinaryReader(path.wstring(), true).IsDamaged(), GetParam().damaged);

    const std::string bytes(log.Bytes().begin(), log.Bytes().end());
    // Checks the reader against the real tool, so the test needs the bzip2 program on the machine.
    const test::ProgramResult tool = test::RunProgram({"bzip2", "-dc", path.string()});
    EXPECT_EQ(tool.exitCode, GetParam().damaged ? 2 : 0);
    // On a fault the tool drops its last read, even a full one, hence the minus one: 12000 bytes
    // would give 10000, and exactly 10000 would give 5000.
    EXPECT_EQ(tool.output.size(), GetParam().damaged ? (bytes.size() - 1) / 5000 * 5000 : bytes.size());
    EXPECT_TRUE(bytes.compare(0, tool.output.size(), tool.output) == 0);
}

INSTANTIATE_TEST_SUITE_P(Ends, Bzip2LogEnd,
                         testing::Values(Bzip2EndCase{Bzip2End::Intact, false},
                                         Bzip2EndCase{Bzip2End::ChecksumFlipped, true},
                                         Bzip2EndCase{Bzip2End::TrailerCut, true},
                                         Bzip2EndCase{Bzip2End::BytesAppended, false}));

}  // namespace
}  // namespace tavorin
