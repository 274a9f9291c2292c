// Compressed log file streams, checked against the system's gzip, bzip2 and
// zlib implementations.
#include "io/CompressStream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <system_error>

#include "logger/ProgramRun.h"
#include "support/LogFixture.h"
#include "support/TempDir.h"

namespace tavorin {
namespace {

namespace fs = std::filesystem;
using test::RunProgram;
using test::TempDir;

// Reads the raw file without any decompression. A file that cannot be opened gives an empty
// string, so callers that index into the bytes check the size first.
std::string fileBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The reader is given no scheme and takes it from the file name, so the path needs the suffix that
// matches its content.
std::string readBack(const fs::path& path)
{
    DecompressedReader reader(path.wstring(), std::ios_base::in | std::ios_base::binary);
    return std::string(std::istreambuf_iterator<char>(reader), {});
}

// Crosses the filters' 4096-byte buffers and holds every byte value.
std::string payload(char tag = 'a')
{
    std::string bytes;
    for (int i = 0; i < 10000; ++i) {
        // The cast keeps the low eight bits: i = 1 gives 31, and i = 9 gives 279 - 256 = 23. As 31
        // is odd, the products run through all 256 values. Every seventh byte is the tag, which
        // makes payloads with different tags differ throughout their length. The 10000 bytes cross
        // the buffer limit twice, at 4096 and 8192.
        bytes.push_back(i % 7 == 0 ? tag : static_cast<char>(i * 31));
    }
    return bytes;
}

// Passes the length along, because the payload contains zero bytes at which a C string would end.
void write(CompressedWriter& writer, const std::string& bytes)
{
    writer.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

struct SchemeCase {
    const wchar_t* name;
    CompressionScheme scheme;
};

class SchemeOfName : public testing::TestWithParam<SchemeCase> {};

// Only the text after the last dot counts, so "data.gz.tvlog" is uncompressed and "data.tvlog.gz"
// is gzip. A name that is nothing but the suffix still matches, while near misses such as "tgz"
// and "bz" do not.
TEST_P(SchemeOfName, FollowsTheLastSuffixInAnyCase)
{
    EXPECT_EQ(CompressedStream::GetCompressionScheme(GetParam().name), GetParam().scheme);
}

INSTANTIATE_TEST_SUITE_P(Names, SchemeOfName,
                         testing::Values(SchemeCase{L"a.GZ", Gzip}, SchemeCase{L"a.Z", Zlib},
                                         SchemeCase{L"a.BZ2", Bzip2}, SchemeCase{L"a.tgz", None},
                                         SchemeCase{L"a.bz", None}, SchemeCase{L"data.gz.tvlog", None},
                                         SchemeCase{L"data.tvlog.gz", Gzip}, SchemeCase{L".gz", Gzip},
                                         SchemeCase{L"x", None}));

// What an outside program must say about a written file.
void expectReadableByTools(const fs::path& path, CompressionScheme scheme, const std::string& expected)
{
    const std::string file = path.string();
    const std::string bytes = fileBytes(path);
    switch (scheme) {
    case Gzip:
        // The fixed part of a gzip header has ten bytes, and the checks below index into it. A
        // failed ASSERT leaves only this function, and the calling test goes on.
        ASSERT_GE(bytes.size(), 10u);
        // Byte 3 holds the header's flags, and bit 0x08 announces a stored file name.
        EXPECT_EQ(static_cast<unsigned char>(bytes[3]) & 0x08u, 0u) << "no file name in the header";
        // Bytes 4 to 7 hold the modification time; with zero there, the header does not change
        // with the time of writing.
        EXPECT_EQ(bytes.substr(4, 4), std::string(4, '\0')) << "modification time 0";
        EXPECT_EQ(RunProgram({"gzip", "-t", file}).exitCode, 0);
        // -t checks the stream and its check sum, and this second run compares the content; a
        // valid file with the wrong data would pass the first alone.
        EXPECT_EQ(RunProgram({"gzip", "-dc", file}).output, expected);
        break;
    case Bzip2:
        EXPECT_EQ(RunProgram({"bzip2", "-t", file}).exitCode, 0);
        EXPECT_EQ(RunProgram({"bzip2", "-dc", file}).output, expected);
        break;
    case Zlib:
        // The two header bytes 0x78 0x9C mark a deflate stream with a 32 KiB window at the default
        // level. Read as one number they are 30876 = 31 * 996, a multiple of 31 as zlib requires.
        ASSERT_GE(bytes.size(), 2u);
        EXPECT_EQ(static_cast<unsigned char>(bytes[0]), 0x78u);
        EXPECT_EQ(static_cast<unsigned char>(bytes[1]), 0x9Cu);
        EXPECT_EQ(test::ZlibInflate(file), expected);
        break;
    default:
        // Without a scheme the writer must put the bytes into the file unchanged.
        EXPECT_EQ(bytes, expected);
        break;
    }
}

struct WrittenCase {
    const char* name;
    CompressionScheme scheme;
    bool closed;  // Close called, or only destroyed
};

class WrittenFile : public testing::TestWithParam<WrittenCase> {};

// A file must come out complete whether Close was called or the writer was only destroyed. The
// inner block ends the writer's life before the file is examined; without it the second kind of
// case would read a file whose trailer had not been written.
TEST_P(WrittenFile, IsCompleteForOutsideToolsAndReadsBack)
{
    const TempDir dir;
    const fs::path path = dir.Path() / GetParam().name;
    const std::string bytes = payload();
    {
        CompressedWriter writer(path.wstring(), std::ios_base::out | std::ios_base::trunc);
        write(writer, bytes);
        if (GetParam().closed) {
            writer.Close();
            // A second Close must do nothing, and so must the destructor after it: another trailer
            // would show in the comparisons below.
            writer.Close();
        }
    }
    expectReadableByTools(path, GetParam().scheme, bytes);
    EXPECT_EQ(readBack(path), bytes);
}

INSTANTIATE_TEST_SUITE_P(Schemes, WrittenFile,
                         testing::Values(WrittenCase{"a.csv.gz", Gzip, true}, WrittenCase{"a.csv.gz", Gzip, false},
                                         WrittenCase{"a.tvlog.bz2", Bzip2, true},
                                         WrittenCase{"a.tvlog.bz2", Bzip2, false},
                                         WrittenCase{"a.v3d.z", Zlib, true}, WrittenCase{"a.v3d.z", Zlib, false},
                                         WrittenCase{"a.csv", None, true}, WrittenCase{"a.csv", None, false}));

// The name "x.txt" alone would mean no compression, so a gzip file can only come from the scheme
// passed in. Close has to run before the check, because the writer lives until the end of the
// test.
TEST(CompressedWriter, ExplicitSchemeWinsOverTheName)
{
    const TempDir dir;
    const fs::path path = dir.Path() / "x.txt";
    CompressedWriter writer(path.wstring(), Gzip, std::ios_base::out);
    EXPECT_EQ(writer.GetName(), path.wstring());
    write(writer, "explicit");
    writer.Close();
    expectReadableByTools(path, Gzip, "explicit");
}

class AppendedFile : public testing::TestWithParam<WrittenCase> {};

// Every opening for append adds a complete compressed stream behind the one already there. gzip
// and bzip2 decode such a sequence as one text, and the reader has to do the same instead of
// stopping at the first end. The tags '1' and '2' make lost or swapped parts visible.
TEST_P(AppendedFile, ReadsBothPartsInOrder)
{
    const TempDir dir;
    const fs::path path = dir.Path() / GetParam().name;
    const std::string first = payload('1');
    const std::string second = payload('2');
    for (const std::string* part : {&first, &second}) {
        // The first pass finds no file, so append mode must also be able to create one.
        CompressedWriter writer(path.wstring(), std::ios_base::out | std::ios_base::app);
        write(writer, *part);
        writer.Close();
    }
    expectReadableByTools(path, GetParam().scheme, first + second);
    EXPECT_EQ(readBack(path), first + second);
}

// The case type is shared with the tests above, but its closed flag is not read here, as every
// part is closed explicitly.
INSTANTIATE_TEST_SUITE_P(Schemes, AppendedFile,
                         testing::Values(WrittenCase{"a.csv.gz", Gzip, true}, WrittenCase{"a.csv.bz2", Bzip2, true}));

struct DamagedEndCase {
    const char* name;
    // The text expected right after "damaged compressed data: " in the exception's message.
    const char* fault;
    // The system's decompressor the result is compared with, if any.
    const char* tool;
    // bzip2 -dc drops the last of its 5000-byte reads with the fault.
    bool toolDropsItsLastRead;
};

class DamagedEnd : public testing::TestWithParam<DamagedEndCase> {};

// A wrong check sum at the end loses none of the data before it; the fault
// shows on the read after the last byte.
TEST_P(DamagedEnd, KeepsEveryByteBeforeTheFaultAndReportsIt)
{
    const TempDir dir;
    const fs::path path = dir.Path() / GetParam().name;
    std::string bytes;
    // Ten payloads, tagged 'a' to 'j', make 100000 bytes, so the fault comes many buffer fills
    // after the start.
    for (char tag = 'a'; tag < 'k'; ++tag) {
        bytes += payload(tag);
    }
    {
        CompressedWriter writer(path.wstring(), std::ios_base::out | std::ios_base::trunc);
        write(writer, bytes);
        writer.Close();
    }
    // The check sum is altered only after the writer has closed, since the trailer that holds it
    // is written last.
    test::damageCompressed(path, test::CompressedDamage::ChecksumFlipped);

    DecompressedReader reader(path.wstring(), std::ios_base::in | std::ios_base::binary);
    // Reads from the buffer directly. The input functions of an istream catch exceptions and by
    // default only set badbit, which would hide the fault's message from the catch below.
    std::streambuf& stream = *reader.rdbuf();
    std::string read;
    std::string fault;
    try {
        // A refill at a time, so that the bytes of a call that fails are not lost here.
        while (stream.sgetc() != std::char_traits<char>::eof()) {
            char block[8192];
            // sgetc has just made sure that at least one byte is there. Asking for no more than
            // in_avail reports keeps sgetn from starting a refill that might throw after part of
            // the block was copied. The lower limit of 1 covers an estimate of 0 or -1, the upper
            // one the size of the block.
            const std::streamsize ready = std::min<std::streamsize>(std::max<std::streamsize>(stream.in_avail(), 1),
                                                                    sizeof block);
            read.append(block, static_cast<std::size_t>(stream.sgetn(block, ready)));
        }
    } catch (const std::ios_base::failure& error) {
        fault = error.what();
    }
    // Sizes are compared on their own for a readable message; the comparison of contents yields
    // only a bool, so a failure does not print 100000 binary bytes.
    EXPECT_EQ(read.size(), bytes.size());
    EXPECT_TRUE(read == bytes);
    EXPECT_NE(fault.find(std::string("damaged compressed data: ") + GetParam().fault), std::string::npos) << fault;
    if (GetParam().tool != nullptr) {
        const std::string tools = RunProgram({GetParam().tool, "-dc", path.string()}).output;
        if (GetParam().toolDropsItsLastRead) {
            // With 100000 bytes this is 99999 / 5000 = 19 full reads, or 95000 bytes. The
            // subtraction matters because the total is an exact multiple of 5000: without it the
            // formula would give 100000 and count the dropped read as delivered.
            EXPECT_EQ(tools.size(), (bytes.size() - 1) / 5000 * 5000);
            EXPECT_TRUE(bytes.compare(0, tools.size(), tools) == 0);
        } else {
            EXPECT_TRUE(tools == bytes);
        }
    }
}

// The gzip and zlib rows share one message, while bzip2 reports in its own words. The zlib row
// names no tool, so only the reader's own result is checked there.
INSTANTIATE_TEST_SUITE_P(Schemes, DamagedEnd,
                         testing::Values(DamagedEndCase{"a.tvlog.gz", "incorrect data check", "gzip", false},
                                         DamagedEndCase{"a.tvlog.z", "incorrect data check", nullptr, false},
                                         DamagedEndCase{"a.tvlog.bz2", "data integrity error", "bzip2", true}));

// CreateNew must claim a name that nobody holds. A dangling link is the subtle case: a test for
// existence that follows links finds nothing there, and an ordinary open would create the file the
// link points to.
TEST(CompressedWriter, CreateNewRefusesExistingNamesAndDanglingLinks)
{
    const TempDir dir;
    const fs::path existing = dir.Path() / "taken.csv";
    std::ofstream(existing) << "kept";
    const fs::path link = dir.Path() / "link.csv";
    const fs::path target = dir.Path() / "target.csv";
    // The target is never created, so the link stays dangling, and a file appearing there would
    // mean that the link was followed.
    fs::create_symlink(target, link);

    for (const fs::path& path : {existing, link}) {
        try {
            CompressedWriter writer(path.wstring(), std::ios_base::out | std::ios_base::trunc,
                                    FileCreation::CreateNew);
            ADD_FAILURE() << path << " was opened";
        } catch (const std::ios_base::failure& failure) {
            // The error code lets a caller tell a taken name from other reasons for a failed open.
            EXPECT_EQ(failure.code(), std::errc::file_exists) << path;
        }
    }
    // The open mode includes trunc, so the old content survives only if the refusal comes before
    // any truncation.
    EXPECT_EQ(fileBytes(existing), "kept");
    EXPECT_FALSE(fs::exists(target));

    const fs::path fresh = dir.Path() / "fresh.csv.gz";
    CompressedWriter writer(fresh.wstring(), std::ios_base::out | std::ios_base::trunc, FileCreation::CreateNew);
    write(writer, "new");
    writer.Close();
    EXPECT_EQ(readBack(fresh), "new");
}

// A missing parent folder makes the open fail, and the exception has to come from the constructor
// itself, so that no caller gets hold of a stream without a file behind it.
TEST(CompressedWriter, OpenFailureLeavesTheConstructor)
{
    const TempDir dir;
    const std::wstring missingFolder = (dir.Path() / "missing" / "a.csv").wstring();
    EXPECT_THROW(CompressedWriter(missingFolder, std::ios_base::out), std::ios_base::failure);
    EXPECT_THROW(DecompressedReader(missingFolder, std::ios_base::in), std::ios_base::failure);
}

// A full disk, whether it shows at a write, the flush or the trailer.
TEST(CompressedWriter, FailedWritesAreReportedByClose)
{
    for (const CompressionScheme scheme : {None, Zlib, Gzip, Bzip2}) {
        SCOPED_TRACE(scheme);
        // On Linux every write to /dev/full fails with "No space left on device". The name has no
        // suffix, so the scheme is passed explicitly.
        CompressedWriter writer(L"/dev/full", scheme, std::ios_base::out | std::ios_base::binary);
        // Text this short can wait in a buffer, and the compressed formats still owe their
        // trailer, so the failure may first show while closing. This statement itself is not
        // expected to throw.
        writer << "a few bytes";
        try {
            writer.Close();
            ADD_FAILURE() << "no failure";
        } catch (const std::ios_base::failure& failure) {
            // rfind with position 0 tests for a prefix; the library may append its own text for
            // the error code behind it.
            EXPECT_EQ(std::string(failure.what()).rfind("writing /dev/full failed: No space left on device", 0), 0u)
                << failure.what();
        }
        // The failure is reported once. After that the writer counts as closed, so a repeated
        // Close does not try the write again or throw.
        EXPECT_NO_THROW(writer.Close()) << "closed after all";
    }
}

// Here the compressor works on the reading side: whoever reads from the chain pulls plain bytes
// out of the source and receives gzip data.
TEST(CompressedStream, InputChainCompressesWhatItReads)
{
    const TempDir dir;
    const fs::path plain = dir.Path() / "plain.bin";
    std::ofstream(plain, std::ios::binary) << payload();
    boost::iostreams::filtering_streambuf<boost::iostreams::input> chain;
    // The filter goes in before the source, because pushing the source completes the chain.
    CompressedStream::AddCompressor(chain, Gzip);
    std::ifstream source(plain, std::ios::binary);
    chain.push(source);
    const fs::path packed = dir.Path() / "packed.gz";
    {
        // The block closes the packed file, so its last bytes have left the stream's buffer before
        // gzip reads it.
        std::ofstream out(packed, std::ios::binary);
        out << &chain;
    }
    expectReadableByTools(packed, Gzip, payload());
}

}  // namespace
}  // namespace tavorin
