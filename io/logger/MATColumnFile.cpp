/*
 * Builds a MAT version 5 file from a small skeleton file and tables whose numbers were spilled to
 * temporary files. While data arrives, MatColumnFile takes the columns at any offset; the skeleton
 * holds a 1 x 2 marker from MatSpillMarker in place of each table. AssembleMat5 then walks the
 * skeleton's elements, and Assembler copies them through a Sink, swapping each marker for its
 * table and recomputing the sizes of all enclosing matrices. The skeleton must be uncompressed,
 * because a compressed element is copied as it stands and markers inside it are not found.
 */
#include "io/logger/MATColumnFile.h"

#include <fcntl.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <stdexcept>
#include <system_error>

#include "dll/DebugLog.h"

namespace tavorin {
namespace {

constexpr std::uint32_t kMiDouble = 9;
constexpr std::uint32_t kMiUint32 = 6;
constexpr std::uint32_t kMiMatrix = 14;
constexpr std::uint32_t kMiCompressed = 15;
// An array class, found in the low byte of a matrix's flags. It shares the value 6 with kMiUint32,
// but the two belong to different numberings and must not be merged.
constexpr std::uint32_t kDoubleClass = 6;
constexpr std::uint64_t kHeaderBytes = 128;
constexpr std::uint64_t kTagBytes = 8;
// A quiet NaN no table holds: "SPILL" in its payload.
constexpr std::uint64_t kMarkerBits = 0x7FF853'50494C4C00ULL;
// Bounds the memory for copying and compressing, however large a table is.
constexpr std::size_t kCopyBytes = std::size_t{1} << 20;

using Bytes = std::vector<std::uint8_t>;

// Copies the bytes, since a cast pointer could be misaligned. The word is read in the machine's
// byte order, so the skeleton must have been written in that order. There is no bounds check here;
// callers look only inside elements they have measured.
std::uint32_t wordAt(const Bytes& bytes, std::uint64_t at)
{
    std::uint32_t word = 0;
    std::memcpy(&word, bytes.data() + at, sizeof word);
    return word;
}

std::uint64_t bitsAt(const Bytes& bytes, std::uint64_t at)
{
    std::uint64_t bits = 0;
    std::memcpy(&bits, bytes.data() + at, sizeof bits);
    return bits;
}

[[noreturn]] void malformed()
{
    throw std::runtime_error("the MAT skeleton is malformed");
}

// The system's reason for the write that just failed ("No space left on device").
std::string lastWriteFailure()
{
    // A stdio call can fail without setting errno. EIO then stands in, because code 0 would read
    // as a success.
    return std::error_code(errno != 0 ? errno : EIO, std::system_category()).message();
}

// Offsets into the skeleton. size is the length stated in the tag, while end includes the padding
// and is where the next element starts: 16 bytes of doubles tagged at 200 give payload 208, size
// 16 and end 224.
struct Element {
    std::uint64_t start = 0;
    std::uint32_t type = 0;
    std::uint64_t payload = 0;
    std::uint64_t size = 0;
    std::uint64_t end = 0;
};

// The element at `at`, which must end by `limit`; small elements keep their
// data in the tag's second word.
Element elementAt(const Bytes& bytes, std::uint64_t at, std::uint64_t limit)
{
    if (at > limit || limit - at < kTagBytes) {
        malformed();
    }
    Element element;
    element.start = at;
    element.type = wordAt(bytes, at);
    // A non-zero upper half marks the small form, with the size above and the type below:
    // 0x00040005 is 4 bytes of type 5, and the element takes 8 bytes in all.
    if ((element.type >> 16) != 0) {
        element.size = element.type >> 16;
        element.type &= 0xFFFF;
        element.payload = at + 4;
        element.end = at + kTagBytes;
        return element;
    }
    element.size = wordAt(bytes, at + 4);
    element.payload = at + kTagBytes;
    // Elements are padded to 8 bytes, so a size of 13 occupies 16. The sum is done in 64 bits and
    // compared with the room left, so a huge size in the tag cannot wrap around.
    const std::uint64_t padded = (element.size + 7) / 8 * 8;
    if (padded > limit - element.payload) {
        malformed();
    }
    element.end = element.payload + padded;
    return element;
}

// Splits a matrix's payload into its direct parts; nested matrices stay whole. An empty payload
// gives no parts, and a part reaching past the matrix is refused by elementAt.
std::vector<Element> partsOf(const Bytes& bytes, const Element& matrix)
{
    std::vector<Element> parts;
    const std::uint64_t limit = matrix.payload + matrix.size;
    for (std::uint64_t at = matrix.payload; at < limit;) {
        parts.push_back(elementAt(bytes, at, limit));
        at = parts.back().end;
    }
    return parts;
}

// Lets Emit write the same bytes either straight to the file or through compression.
class Sink {
public:
    virtual ~Sink() = default;
    virtual void Put(const void* bytes, std::size_t count) = 0;
    void PutTag(std::uint32_t type, std::uint32_t size)
    {
        const std::uint32_t tag[2] = {type, size};
        Put(tag, sizeof tag);
    }
};

class FileSink : public Sink {
public:
    explicit FileSink(std::FILE* file) : file_(file) {}
    void Put(const void* bytes, std::size_t count) override
    {
        if (count != 0 && std::fwrite(bytes, 1, count, file_) != count) {
            throw std::runtime_error(lastWriteFailure());
        }
        // Counts bytes put, not the file position: a tag rewritten in place is counted again.
        written_ += count;
    }
    std::uint64_t Written() const { return written_; }

private:
    std::FILE* file_;
    std::uint64_t written_ = 0;
};

// Deflates everything put into it as one stream, as matio does for a
// variable of a compressed file: the output does not depend on how the
// input is cut.
class DeflateSink : public Sink {
public:
    explicit DeflateSink(FileSink& out) : out_(out), buffer_(kCopyBytes)
    {
        if (deflateInit(&stream_, Z_DEFAULT_COMPRESSION) != Z_OK) {
            throw std::runtime_error("zlib could not start");
        }
    }
    // Releases zlib's state also when Emit throws. It does not complete the stream; only Finish
    // does that.
    ~DeflateSink() override { deflateEnd(&stream_); }
    DeflateSink(const DeflateSink&) = delete;
    DeflateSink& operator=(const DeflateSink&) = delete;

    void Put(const void* bytes, std::size_t count) override
    {
        stream_.next_in = static_cast<Bytef*>(const_cast<void*>(bytes));
        // zlib counts input in a 32-bit uInt, so one call must stay below 4 GiB. CopyColumns hands
        // over at most 1 MiB at a time.
        stream_.avail_in = static_cast<uInt>(count);
        Run(Z_NO_FLUSH);
    }
    void Finish() { Run(Z_FINISH); }

private:
    void Run(int flush)
    {
        int result = Z_OK;
        do {
            stream_.next_out = buffer_.data();
            stream_.avail_out = static_cast<uInt>(buffer_.size());
            result = deflate(&stream_, flush);
            if (result == Z_STREAM_ERROR) {
                throw std::runtime_error("compressing the MAT file failed");
            }
            // A full buffer means more output may be waiting, so the loop goes on until some room
            // is left, and when finishing until the stream's end. If the output just filled the
            // buffer, the next round may return Z_BUF_ERROR with nothing produced; that is no
            // failure, and zero bytes are put.
            out_.Put(buffer_.data(), buffer_.size() - stream_.avail_out);
        } while (stream_.avail_out == 0 || (flush == Z_FINISH && result != Z_STREAM_END));
    }

    FileSink& out_;
    Bytes buffer_;
    // Zeroed before the constructor's body runs, which tells deflateInit to use zlib's default
    // allocators.
    z_stream stream_{};
};

class Assembler {
public:
    Assembler(const Bytes& skeleton, const std::vector<MatSpilledTable>& tables) : skeleton_(skeleton), tables_(tables)
    {
    }

    // Payload bytes of the matrix once its markers are replaced.
    std::uint64_t SizeOf(const Element& matrix) const
    {
        const MatSpilledTable* table = MarkedTable(matrix);
        std::uint64_t size = 0;
        if (table != nullptr) {
            // Only the two marker doubles change length. A nameless marker matrix has 16 bytes of
            // flags, 16 of dimensions, 8 of name and 24 of data, 64 in all; a 3 x 2 table makes
            // that 64 - 16 + 48 = 96.
            size = matrix.size - 2 * sizeof(double) + TableBytes(*table);
        } else {
            for (const Element& part : partsOf(skeleton_, matrix)) {
                size += part.type == kMiMatrix ? kTagBytes + SizeOf(part) : part.end - part.start;
            }
        }
        // A tag's size field has 32 bits. The check runs at every nesting level, so Emit's casts
        // to 32 bits lose nothing.
        if (size > std::numeric_limits<std::uint32_t>::max()) {
            throw std::runtime_error("the MAT variable is too large for a version 5 file");
        }
        return size;
    }

    void Emit(const Element& matrix, Sink& sink) const
    {
        // The size goes out ahead of the content, as a deflated stream cannot be gone back over.
        // SizeOf must therefore treat every part exactly as the loop below does, or the tag would
        // not match what follows.
        sink.PutTag(kMiMatrix, static_cast<std::uint32_t>(SizeOf(matrix)));
        const MatSpilledTable* table = MarkedTable(matrix);
        const std::vector<Element> parts = partsOf(skeleton_, matrix);
        for (std::size_t k = 0; k < parts.size(); ++k) {
            const Element& part = parts[k];
            if (table != nullptr && k == 1) {
                const std::int32_t dims[2] = {static_cast<std::int32_t>(table->rows),
                                              static_cast<std::int32_t>(table->cols)};
                // The dimensions keep their tag, two 32-bit numbers as before; only the values
                // change from 1 x 2 to the table's.
                sink.Put(skeleton_.data() + part.start, kTagBytes);
                sink.Put(dims, sizeof dims);
            } else if (table != nullptr && k + 1 == parts.size()) {
                // Doubles fill whole 8-byte units, so no padding has to follow the columns.
                sink.PutTag(kMiDouble, static_cast<std::uint32_t>(TableBytes(*table)));
                CopyColumns(*table, sink);
            } else if (part.type == kMiMatrix) {
                Emit(part, sink);
            } else {
                sink.Put(skeleton_.data() + part.start, part.end - part.start);
            }
        }
    }

private:
    static std::uint64_t TableBytes(const MatSpilledTable& table) { return table.rows * table.cols * sizeof(double); }

    // The table a 1 x 2 double marker stands for; null for any other matrix.
    const MatSpilledTable* MarkedTable(const Element& matrix) const
    {
        const std::vector<Element> parts = partsOf(skeleton_, matrix);
        // A marker has exactly flags, dimensions, name and real data; a complex matrix has a fifth
        // part. The first double is compared by its bits, since a NaN is unequal even to itself.
        if (parts.size() != 4 || parts[0].type != kMiUint32 || parts[0].size < 8 ||
            (wordAt(skeleton_, parts[0].payload) & 0xFF) != kDoubleClass || parts[1].size != 8 ||
            parts[3].type != kMiDouble || parts[3].size != 2 * sizeof(double) ||
            bitsAt(skeleton_, parts[3].payload) != kMarkerBits) {
            return nullptr;
        }
        double index = 0;
        std::memcpy(&index, skeleton_.data() + parts[3].payload + sizeof(double), sizeof index);
        // Written as a negation so that a NaN index is refused too. The marker was recognised but
        // names no table, so this is an error and not an ordinary matrix.
        if (!(index >= 0) || index >= static_cast<double>(tables_.size())) {
            malformed();
        }
        return &tables_[static_cast<std::size_t>(index)];
    }

    static void CopyColumns(const MatSpilledTable& table, Sink& sink)
    {
        Bytes block(kCopyBytes);
        // The file is copied from offset 0 in the order it was written, so it must already hold
        // the table column after column, as MAT files store it.
        const std::uint64_t total = TableBytes(table);
        for (std::uint64_t at = 0; at < total;) {
            const std::uint64_t count = std::min<std::uint64_t>(block.size(), total - at);
            table.file->Read(at, block.data(), count);
            sink.Put(block.data(), static_cast<std::size_t>(count));
            at += count;
        }
    }

    const Bytes& skeleton_;
    const std::vector<MatSpilledTable>& tables_;
};

// Closes the file when an exception ends the assembly; the result of fclose cannot be reported on
// that path.
struct FileClose {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

void assemble(const Bytes& skeleton, std::FILE* file, bool compress, const std::vector<MatSpilledTable>& tables)
{
    if (skeleton.size() < kHeaderBytes) {
        malformed();
    }
    FileSink out(file);
    out.Put(skeleton.data(), kHeaderBytes);
    const Assembler assembler(skeleton, tables);
    for (std::uint64_t at = kHeaderBytes; at < skeleton.size();) {
        const Element element = elementAt(skeleton, at, skeleton.size());
        if (element.type != kMiMatrix) {
            out.Put(skeleton.data() + element.start, element.end - element.start);
        } else if (!compress) {
            assembler.Emit(element, out);
        } else {
            const long tagAt = std::ftell(file);
            // The compressed length is known only afterwards, so a tag of length 0 holds the
            // place. With the tag at 128 and 900 compressed bytes, the data runs from 136 to 1036,
            // the tag at 128 is rewritten with 900, and the next element starts at 1036.
            out.PutTag(kMiCompressed, 0);
            const std::uint64_t before = out.Written();
            {
                DeflateSink deflated(out);
                assembler.Emit(element, deflated);
                deflated.Finish();
            }
            // Must be taken before the tag is rewritten, which would add 8 to Written. Compressed
            // elements are not padded, so the length is used as it is.
            const std::uint64_t length = out.Written() - before;
            if (length > std::numeric_limits<std::uint32_t>::max() || tagAt < 0) {
                throw std::runtime_error("the compressed MAT variable cannot be sized");
            }
            // Seeking writes out what the stream holds: a full disk shows here.
            if (std::fseek(file, tagAt, SEEK_SET) != 0) {
                throw std::runtime_error(lastWriteFailure());
            }
            out.PutTag(kMiCompressed, static_cast<std::uint32_t>(length));
            if (std::fseek(file, 0, SEEK_END) != 0) {
                throw std::runtime_error(lastWriteFailure());
            }
        }
        at = element.end;
    }
}

}  // namespace

// Creates the first free name of the form near.columns0, near.columns1 and so on, and unlinks it
// at once. The file then lives only through the descriptor, and its space is freed when that
// closes, even after a crash. O_EXCL keeps an existing file from being opened; any error but a
// taken name ends the search.
MatColumnFile::MatColumnFile(const std::wstring& near)
{
    const std::string base = std::filesystem::path(near).string() + ".columns";
    for (unsigned n = 0; descriptor < 0; ++n) {
        const std::string name = base + std::to_string(n);
        descriptor = ::open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (descriptor >= 0) {
            ::unlink(name.c_str());
        } else if (errno != EEXIST) {
            throw std::runtime_error("cannot create " + name + ": " + std::strerror(errno));
        }
    }
}

MatColumnFile::~MatColumnFile()
{
    ::close(descriptor);
}

void MatColumnFile::Write(std::uint64_t offset, const void* bytes, std::uint64_t count)
{
    const auto* from = static_cast<const std::uint8_t*>(bytes);
    while (count > 0) {
        // pwrite takes its own offset, so columns can be written in any order. It may write less
        // than asked, in which case the rest follows in the next round.
        const ssize_t done = ::pwrite(descriptor, from, count, static_cast<off_t>(offset));
        if (done <= 0) {
            if (done < 0 && errno == EINTR) {
                continue;
            }
            // Stays set for good. A gap left by a failed write could read back as zeros, so from
            // here on every Read refuses rather than passing them on as data.
            writeFailed = true;
            throw std::runtime_error(std::string("writing the MAT columns failed: ") + std::strerror(errno));
        }
        from += done;
        offset += static_cast<std::uint64_t>(done);
        count -= static_cast<std::uint64_t>(done);
    }
}

void MatColumnFile::Read(std::uint64_t offset, void* bytes, std::uint64_t count) const
{
    if (writeFailed) {
        throw std::runtime_error("the MAT columns were not written whole");
    }
    auto* to = static_cast<std::uint8_t*>(bytes);
    while (count > 0) {
        const ssize_t done = ::pread(descriptor, to, count, static_cast<off_t>(offset));
        // Zero means the end of the file, so a range beyond what was written is an error and not
        // an endless loop.
        if (done <= 0) {
            if (done < 0 && errno == EINTR) {
                continue;
            }
            throw std::runtime_error("reading the MAT columns failed");
        }
        to += done;
        offset += static_cast<std::uint64_t>(done);
        count -= static_cast<std::uint64_t>(done);
    }
}

// index is the table's position in the list given to AssembleMat5. The NaN's bits are copied
// rather than computed, so that the payload MarkedTable looks for is kept.
std::vector<double> MatSpillMarker(std::size_t index)
{
    double marker = 0;
    std::memcpy(&marker, &kMarkerBits, sizeof marker);
    return {marker, static_cast<double>(index)};
}

bool MatSpillFits(std::uint64_t rows, std::uint64_t cols)
{
    // Room is left for the element's own parts and its parents'.
    constexpr std::uint64_t kLimit = (std::uint64_t{1} << 32) - (std::uint64_t{1} << 20);
    // Dividing instead of multiplying avoids overflow: with 100 columns up to 5367398 rows fit. No
    // columns gives false, before the division by cols. The last test matters for zero rows, where
    // the one before it says nothing about cols. Both counts then also fit the 32-bit dimensions
    // Emit writes.
    return cols != 0 && rows <= kLimit / sizeof(double) / cols && cols <= kLimit / sizeof(double);
}

// Gives an empty string on success, else the reason as text. After a failure, whatever was written
// to target stays there for the caller to deal with.
std::string AssembleMat5(const std::string& skeleton, const std::string& target, bool compress,
                         const std::vector<MatSpilledTable>& tables)
{
    try {
        std::ifstream input(skeleton, std::ios_base::binary);
        const Bytes bytes{std::istreambuf_iterator<char>(input), std::istreambuf_iterator<char>()};
        if (input.bad()) {
            return "the MAT skeleton cannot be read";
        }
        errno = 0;
        std::unique_ptr<std::FILE, FileClose> file(std::fopen(target.c_str(), "wb"));
        if (!file) {
            return lastWriteFailure();
        }
        assemble(bytes, file.get(), compress, tables);
        errno = 0;
        // Buffered bytes are written out here, so a full disk may show only now. release hands the
        // file over first, since FileClose would otherwise close it a second time.
        if (std::fclose(file.release()) != 0) {
            return lastWriteFailure();
        }
        return {};
    } catch (const std::exception& error) {
        TAVORIN_LOG(-1, L"assembling the MAT file failed: " << error.what());
        return error.what();
    }
}

}  // namespace tavorin
