#include "io/CompressStream.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include <boost/iostreams/device/file_descriptor.hpp>
#include <boost/iostreams/filter/bzip2.hpp>
#include <boost/iostreams/filter/gzip.hpp>
#include <boost/iostreams/filter/zlib.hpp>
#include <boost/iostreams/operations.hpp>
#include <bzlib.h>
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
    // Written here rather than by the device, whose failure text drops the
    // system's reason into a longer one: the reason is what the user reads
    // ("No space left on device").
    std::streamsize write(const char* bytes, std::streamsize count)
    {
        std::streamsize done = 0;
        while (done < count) {
            const ssize_t taken = ::write(sink.handle(), bytes + done, static_cast<std::size_t>(count - done));
            if (taken < 0 && errno == EINTR) {
                continue;
            }
            if (taken <= 0) {
                const std::error_code error(taken < 0 ? errno : ENOSPC, std::system_category());
                if (failure->empty()) {
                    *failure = error.message();
                }
                throw std::ios_base::failure(error.message(), error);
            }
            done += taken;
            *written += static_cast<std::uint64_t>(taken);
        }
        return done;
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

// How a decoder's step ended.
enum class StepEnd {
    // More input or room is wanted.
    More,
    // A whole stream (gzip member) ended.
    StreamEnd,
    // The data is damaged; the codec's fault names why.
    Fault,
    // No stream starts here.
    NotAStream,
};

// zlib or gzip data through zlib itself.
class ZlibCodec {
public:
    explicit ZlibCodec(bool gzip) : gzip(gzip)
    {
        if (inflateInit2(&stream, gzip ? kGzipWindowBits : kZlibWindowBits) != Z_OK) {
            throw std::ios_base::failure("cannot start inflating");
        }
    }
    ~ZlibCodec() { inflateEnd(&stream); }
    ZlibCodec(const ZlibCodec&) = delete;
    ZlibCodec& operator=(const ZlibCodec&) = delete;

    // gzip files may hold several members, zlib data one stream.
    bool ManyStreams() const { return gzip; }
    // Bytes after the last gzip member are a fault, as a member's header would be.
    static constexpr bool kIgnoresTrailingBytes = false;

    StepEnd Step(const char*& in, std::size_t& inCount, char*& out, std::size_t& outCount)
    {
        stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in));
        stream.avail_in = static_cast<uInt>(inCount);
        stream.next_out = reinterpret_cast<Bytef*>(out);
        stream.avail_out = static_cast<uInt>(outCount);
        const int result = inflate(&stream, Z_NO_FLUSH);
        in += inCount - stream.avail_in;
        inCount = stream.avail_in;
        out += outCount - stream.avail_out;
        outCount = stream.avail_out;
        if (result == Z_STREAM_END) {
            return StepEnd::StreamEnd;
        }
        if (result == Z_OK || result == Z_BUF_ERROR) {
            return StepEnd::More;
        }
        fault = stream.msg != nullptr ? stream.msg : "inflating failed";
        return StepEnd::Fault;
    }
    void NextStream() { inflateReset(&stream); }
    const std::string& Fault() const { return fault; }

private:
    // The zlib format in its default window; gzip adds 16 to the bits.
    static constexpr int kZlibWindowBits = 15;
    static constexpr int kGzipWindowBits = 16 + kZlibWindowBits;

    const bool gzip;
    z_stream stream{};
    std::string fault;
};

// bzip2 data through libbzip2 itself: streams one after another, as
// bzip2 -dc reads them; bytes after a stream that start none are ignored,
// as bzip2 -dc ignores them.
class Bzip2Codec {
public:
    Bzip2Codec() { Start(); }
    ~Bzip2Codec() { BZ2_bzDecompressEnd(&stream); }
    Bzip2Codec(const Bzip2Codec&) = delete;
    Bzip2Codec& operator=(const Bzip2Codec&) = delete;

    bool ManyStreams() const { return true; }
    static constexpr bool kIgnoresTrailingBytes = true;

    StepEnd Step(const char*& in, std::size_t& inCount, char*& out, std::size_t& outCount)
    {
        stream.next_in = const_cast<char*>(in);
        stream.avail_in = static_cast<unsigned>(inCount);
        stream.next_out = out;
        stream.avail_out = static_cast<unsigned>(outCount);
        const int result = BZ2_bzDecompress(&stream);
        in += inCount - stream.avail_in;
        inCount = stream.avail_in;
        out += outCount - stream.avail_out;
        outCount = stream.avail_out;
        switch (result) {
        case BZ_OK:
            return StepEnd::More;
        case BZ_STREAM_END:
            return StepEnd::StreamEnd;
        case BZ_DATA_ERROR_MAGIC:
            fault = "no bzip2 stream";
            return StepEnd::NotAStream;
        case BZ_DATA_ERROR:
            fault = "data integrity error";
            return StepEnd::Fault;
        case BZ_MEM_ERROR:
            fault = "out of memory";
            return StepEnd::Fault;
        default:
            fault = "decompressing failed (" + std::to_string(result) + ")";
            return StepEnd::Fault;
        }
    }
    void NextStream()
    {
        BZ2_bzDecompressEnd(&stream);
        stream = bz_stream{};
        Start();
    }
    const std::string& Fault() const { return fault; }

private:
    void Start()
    {
        if (BZ2_bzDecompressInit(&stream, 0, 0) != BZ_OK) {
            throw std::ios_base::failure("cannot start decompressing");
        }
    }

    bz_stream stream{};
    std::string fault;
};

// Decodes compressed data and hands on every byte the decoder produced
// before a fault, as gzip -dc does: a bad check sum at the end loses
// nothing. The stream library's own filters drop the bytes of the call in
// which they find the fault. The fault itself shows as
// std::ios_base::failure on the read after those bytes.
template <class Codec>
class KeepingDecoder {
public:
    using char_type = char;
    struct category : io::multichar_input_filter_tag, io::closable_tag {};

    // `codec` makes the decoder, for each file anew.
    explicit KeepingDecoder(std::function<std::unique_ptr<Codec>()> codec)
        : make(std::move(codec)), state(std::make_shared<State>(make()))
    {
    }

    template <class Source>
    std::streamsize read(Source& source, char* bytes, std::streamsize count)
    {
        State& s = *state;
        char* out = bytes;
        while (out < bytes + count && s.fault.empty() && !s.finished) {
            if (s.inCount == 0 && !s.inputEnded) {
                const std::streamsize got =
                    io::read(source, s.input.data(), static_cast<std::streamsize>(s.input.size()));
                if (got < 0) {
                    s.inputEnded = true;
                } else if (got == 0) {
                    break;
                } else {
                    s.in = s.input.data();
                    s.inCount = static_cast<std::size_t>(got);
                }
            }
            if (s.inCount == 0 && s.inputEnded) {
                // Between streams the file may end, not within one; a file
                // has at least one.
                if (s.midStream || s.streams == 0) {
                    s.fault = "unexpected end of compressed data";
                } else {
                    s.finished = true;
                }
                break;
            }
            std::size_t room = static_cast<std::size_t>(std::min<std::streamsize>(bytes + count - out, kLargestStep));
            const StepEnd end = s.codec->Step(s.in, s.inCount, out, room);
            s.midStream = true;
            if (end == StepEnd::StreamEnd) {
                s.midStream = false;
                ++s.streams;
                if (s.codec->ManyStreams()) {
                    s.codec->NextStream();
                } else {
                    s.finished = true;
                }
            } else if (end == StepEnd::NotAStream && Codec::kIgnoresTrailingBytes && s.streams > 0) {
                TAVORIN_LOG(1, L"bytes after the last compressed stream ignored");
                s.finished = true;
            } else if (end != StepEnd::More) {
                s.fault = s.codec->Fault();
            }
        }
        const std::streamsize produced = out - bytes;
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
        state = std::make_shared<State>(make());
    }

private:
    // What one step may fill: the counts of both libraries are 32 bits wide.
    static constexpr std::streamsize kLargestStep = std::streamsize{1} << 30;
    static constexpr std::size_t kInputBlock = 4096;

    struct State {
        explicit State(std::unique_ptr<Codec> codec) : codec(std::move(codec)), input(kInputBlock) {}

        std::unique_ptr<Codec> codec;
        std::vector<char> input;
        const char* in = nullptr;
        std::size_t inCount = 0;
        bool inputEnded = false;
        bool midStream = false;
        unsigned streams = 0;
        bool finished = false;
        std::string fault;
    };
    std::function<std::unique_ptr<Codec>()> make;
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
        stream.push(KeepingDecoder<ZlibCodec>([] { return std::make_unique<ZlibCodec>(false); }));
        break;
    case Gzip:
        stream.push(KeepingDecoder<ZlibCodec>([] { return std::make_unique<ZlibCodec>(true); }));
        break;
    case Bzip2:
        stream.push(KeepingDecoder<Bzip2Codec>([] { return std::make_unique<Bzip2Codec>(); }));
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

std::string CompressedWriter::GetFailure() const
{
    return *deviceFailure;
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
