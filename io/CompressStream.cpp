#include "io/CompressStream.h"

#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <memory>
#include <system_error>
#include <utility>
#include <vector>

#include <boost/iostreams/device/file_descriptor.hpp>
#include <boost/iostreams/filter/bzip2.hpp>
#include <boost/iostreams/filter/gzip.hpp>
#include <boost/iostreams/filter/zlib.hpp>
#include <boost/iostreams/operations.hpp>
#include <zlib.h>

#include "data/Strings.h"
#include "dll/DebugLog.h"

namespace tavorin {

namespace io = boost::iostreams;

namespace {

// The filters are dual-use: the same compressor serves output and input chains.
template <class Chain>
void pushCompressor(Chain& chain, CompressionScheme scheme)
{
    switch (scheme) {
    case Zlib:
        chain.push(io::zlib_compressor());
        break;
    case Gzip:
        chain.push(io::gzip_compressor());
        break;
    case Bzip2:
        chain.push(io::bzip2_compressor());
        break;
    default:
        break;
    }
}

std::string fileSystemName(const std::wstring& name)
{
    return std::filesystem::path(name).string();
}

io::file_descriptor_sink openSink(const std::wstring& name, std::ios_base::openmode mode, FileCreation creation)
{
    const std::string path = fileSystemName(name);
    if (creation == FileCreation::Open) {
        return io::file_descriptor_sink(path, mode | std::ios_base::out);
    }
    // O_EXCL also refuses a dangling symbolic link, so nothing is created at its target.
    const int descriptor = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (descriptor < 0) {
        const std::error_code error(errno, std::system_category());
        throw std::ios_base::failure("cannot create " + path + ": " + error.message(), error);
    }
    return io::file_descriptor_sink(descriptor, io::close_handle);
}

// The file device, keeping its first failure: the chain swallows failures
// of the device while it closes, which is when a compressor writes its
// trailer. It also counts the bytes it writes, so that the file's growth is
// known without asking the file system.
class CheckedSink {
public:
    using char_type = char;
    struct category : io::output_seekable, io::device_tag, io::closable_tag {};

    CheckedSink(io::file_descriptor_sink sink, std::shared_ptr<std::string> failure,
                std::shared_ptr<std::uint64_t> written)
        : sink(std::move(sink)), failure(std::move(failure)), written(std::move(written))
    {
    }
    std::streamsize write(const char* bytes, std::streamsize count)
    {
        const std::streamsize taken = Checked([&] { return sink.write(bytes, count); });
        *written += static_cast<std::uint64_t>(std::max<std::streamsize>(taken, 0));
        return taken;
    }
    std::streampos seek(io::stream_offset offset, std::ios_base::seekdir way)
    {
        return Checked([&] { return sink.seek(offset, way); });
    }
    void close()
    {
        Checked([&] {
            sink.close();
            return 0;
        });
    }

private:
    template <class Call>
    auto Checked(Call call) -> decltype(call())
    {
        try {
            return call();
        } catch (const std::exception& error) {
            if (failure->empty()) {
                *failure = error.what();
            }
            throw;
        }
    }

    io::file_descriptor_sink sink;
    std::shared_ptr<std::string> failure;
    std::shared_ptr<std::uint64_t> written;
};

// Inflates zlib or gzip data (gzip: every member of the file in turn) and
// hands on every byte it produced before a fault, as gzip -dc does: a bad
// check sum at the end loses nothing. The stream library's own filters
// drop the bytes of the call in which they find the fault. The fault
// itself shows as std::ios_base::failure on the read after those bytes.
class KeepingInflater {
public:
    using char_type = char;
    struct category : io::multichar_input_filter_tag, io::closable_tag {};

    explicit KeepingInflater(bool gzip) : state(std::make_shared<State>(gzip)) {}

    template <class Source>
    std::streamsize read(Source& source, char* bytes, std::streamsize count)
    {
        State& s = *state;
        std::streamsize produced = 0;
        while (produced < count && s.fault.empty() && !s.finished) {
            if (s.stream.avail_in == 0 && !s.inputEnded) {
                const std::streamsize got =
                    io::read(source, s.input.data(), static_cast<std::streamsize>(s.input.size()));
                if (got < 0) {
                    s.inputEnded = true;
                } else if (got == 0) {
                    break;
                } else {
                    s.stream.next_in = reinterpret_cast<Bytef*>(s.input.data());
                    s.stream.avail_in = static_cast<uInt>(got);
                }
            }
            if (s.stream.avail_in == 0 && s.inputEnded) {
                // Between gzip members the file may end, not within one; a gzip
                // file has at least one.
                if (s.midMember || (s.gzip && !s.anyMember)) {
                    s.fault = "unexpected end of compressed data";
                } else {
                    s.finished = true;
                }
                break;
            }
            s.stream.next_out = reinterpret_cast<Bytef*>(bytes + produced);
            s.stream.avail_out = static_cast<uInt>(std::min<std::streamsize>(count - produced, kLargestStep));
            const uInt room = s.stream.avail_out;
            const int result = inflate(&s.stream, Z_NO_FLUSH);
            produced += static_cast<std::streamsize>(room - s.stream.avail_out);
            s.midMember = true;
            s.anyMember = true;
            if (result == Z_STREAM_END) {
                s.midMember = false;
                if (!s.gzip) {
                    s.finished = true;
                } else {
                    inflateReset(&s.stream);
                }
            } else if (result != Z_OK && result != Z_BUF_ERROR) {
                s.fault = s.stream.msg != nullptr ? s.stream.msg : "inflating failed";
            }
        }
        if (produced > 0) {
            return produced;
        }
        if (!s.fault.empty()) {
            throw std::ios_base::failure("damaged compressed data: " + s.fault);
        }
        return s.finished || s.inputEnded ? -1 : 0;
    }

    // Ready for the next file, as the stream library's filters are.
    template <class Source>
    void close(Source&)
    {
        state = std::make_shared<State>(state->gzip);
    }

private:
    // What one inflate call may fill: the counts of zlib are 32 bits wide.
    static constexpr std::streamsize kLargestStep = std::streamsize{1} << 30;
    static constexpr std::size_t kInputBlock = 4096;
    // The zlib format in its default window; gzip adds 16 to the bits.
    static constexpr int kZlibWindowBits = 15;
    static constexpr int kGzipWindowBits = 16 + kZlibWindowBits;

    struct State {
        explicit State(bool gzip) : gzip(gzip), input(kInputBlock)
        {
            if (inflateInit2(&stream, gzip ? kGzipWindowBits : kZlibWindowBits) != Z_OK) {
                throw std::ios_base::failure("cannot start inflating");
            }
        }
        ~State() { inflateEnd(&stream); }
        State(const State&) = delete;
        State& operator=(const State&) = delete;

        const bool gzip;
        z_stream stream{};
        std::vector<char> input;
        bool inputEnded = false;
        bool midMember = false;
        bool anyMember = false;
        bool finished = false;
        std::string fault;
    };
    // Shared: the chain keeps copies of its filters.
    std::shared_ptr<State> state;
};

}  // namespace

CompressionScheme CompressedStream::GetCompressionScheme(const std::wstring& fileName)
{
    std::wstring lower = fileName;
    utils::toLower(lower);
    if (utils::hasSuffix(lower, L".z")) {
        return Zlib;
    }
    if (utils::hasSuffix(lower, L".gz")) {
        return Gzip;
    }
    if (utils::hasSuffix(lower, L".bz2")) {
        return Bzip2;
    }
    return None;
}

void CompressedStream::AddCompressor(io::filtering_ostream& stream, CompressionScheme scheme)
{
    pushCompressor(stream, scheme);
}

void CompressedStream::AddCompressor(io::filtering_streambuf<io::input>& stream, CompressionScheme scheme)
{
    pushCompressor(stream, scheme);
}

void CompressedStream::AddDecompressor(io::filtering_istream& stream, CompressionScheme scheme)
{
    switch (scheme) {
    case Zlib:
        stream.push(KeepingInflater(false));
        break;
    case Gzip:
        stream.push(KeepingInflater(true));
        break;
    case Bzip2:
        stream.push(io::bzip2_decompressor());
        break;
    default:
        break;
    }
}

CompressedWriter::CompressedWriter(const std::wstring& name, CompressionScheme scheme,
                                   std::ios_base::openmode mode, FileCreation creation, std::streamsize bufferBytes)
    : name(name)
{
    CompressedStream::AddCompressor(*this, scheme);
    CheckedSink sink(openSink(name, mode, creation), deviceFailure, deviceBytes);
    if (bufferBytes > 0) {
        push(std::move(sink), bufferBytes);
    } else {
        push(std::move(sink));
    }
}

CompressedWriter::CompressedWriter(const std::wstring& name, std::ios_base::openmode mode, FileCreation creation,
                                   std::streamsize bufferBytes)
    : CompressedWriter(name, CompressedStream::GetCompressionScheme(name), mode, creation, bufferBytes)
{
}

CompressedWriter::~CompressedWriter()
{
    try {
        Close();
    } catch (const std::exception& error) {
        TAVORIN_LOG(0, L"closing " << name << L" failed: " << error.what());
    }
}

std::wstring CompressedWriter::GetName() const
{
    return name;
}

std::uint64_t CompressedWriter::GetDeviceBytes() const
{
    return *deviceBytes;
}

void CompressedWriter::Close()
{
    if (!is_complete()) {
        return;
    }
    flush();
    // A failed write leaves the stream failed for good, so this one look
    // covers every write before it.
    std::string failure = fail() ? "a write failed" : "";
    try {
        // With automatic closing, removing the device first closes the chain:
        // the compressor writes its remaining data and trailer.
        pop();
        if (!deviceFailure->empty()) {
            failure = *deviceFailure;
        }
    } catch (const std::exception& error) {
        failure = deviceFailure->empty() ? error.what() : *deviceFailure;
        try {
            // The chain is closed by now; this only takes the device away.
            if (is_complete()) {
                pop();
            }
        } catch (const std::exception&) {
        }
    }
    if (!failure.empty()) {
        throw std::ios_base::failure("writing " + fileSystemName(name) + " failed: " + failure);
    }
}

DecompressedReader::DecompressedReader(const std::wstring& name, CompressionScheme scheme,
                                       std::ios_base::openmode mode)
{
    CompressedStream::AddDecompressor(*this, scheme);
    push(io::file_descriptor_source(fileSystemName(name), mode | std::ios_base::in));
}

DecompressedReader::DecompressedReader(const std::wstring& name, std::ios_base::openmode mode)
    : DecompressedReader(name, CompressedStream::GetCompressionScheme(name), mode)
{
}

DecompressedReader::~DecompressedReader()
{
    try {
        Close();
    } catch (const std::exception& error) {
        TAVORIN_LOG(1, L"closing a reader failed: " << error.what());
    }
}

void DecompressedReader::Close()
{
    if (is_complete()) {
        pop();
    }
}

}  // namespace tavorin
