// File streams whose compression follows the last suffix of the file name:
// ".z" zlib, ".gz" gzip, ".bz2" bzip2 (any letter case), otherwise none.
#pragma once

#include <cstdint>
#include <ios>
#include <memory>
#include <string>

#include <boost/iostreams/filtering_stream.hpp>
#include <boost/iostreams/filtering_streambuf.hpp>

namespace tavorin {

enum CompressionScheme : int {
    None = 0,
    Zlib = 1,
    Gzip = 2,
    Bzip2 = 3,
};

// How a writer opens its file.
enum class FileCreation {
    // Create or open the file with the caller's mode (truncate or append).
    Open,
    // Create a file that must not exist yet (O_CREAT|O_EXCL); when it exists
    // the constructor throws std::ios_base::failure with std::errc::file_exists.
    CreateNew,
};

class CompressedStream {
public:
    static CompressionScheme GetCompressionScheme(const std::wstring& fileName);

    // Must be called before the file device is pushed. Unknown schemes push nothing.
    static void AddCompressor(boost::iostreams::filtering_ostream& stream, CompressionScheme scheme);
    // Bytes read through the chain come out compressed.
    static void AddCompressor(boost::iostreams::filtering_streambuf<boost::iostreams::input>& stream,
                              CompressionScheme scheme);
    static void AddDecompressor(boost::iostreams::filtering_istream& stream, CompressionScheme scheme);
};

// An output file behind the compressor of its scheme. Open failures leave
// the constructor as std::ios_base::failure.
class CompressedWriter : public boost::iostreams::filtering_stream<boost::iostreams::output> {
public:
    // bufferBytes: what is gathered before the file is written; 0 leaves
    // the stream library's default.
    CompressedWriter(const std::wstring& name, CompressionScheme scheme, std::ios_base::openmode mode,
                     FileCreation creation = FileCreation::Open, std::streamsize bufferBytes = 0);
    CompressedWriter(const std::wstring& name, std::ios_base::openmode mode,
                     FileCreation creation = FileCreation::Open, std::streamsize bufferBytes = 0);
    // Completes the compressed stream when Close was not called.
    ~CompressedWriter() override;

    CompressedWriter(const CompressedWriter&) = delete;
    CompressedWriter& operator=(const CompressedWriter&) = delete;

    std::wstring GetName() const;
    // Bytes that reached the file since it was opened, after compression;
    // what the chain still buffers is not among them.
    std::uint64_t GetDeviceBytes() const;
    // Why the file device first failed ("No space left on device"); empty
    // while it has not.
    std::string GetFailure() const;
    // Writes the compressor's trailer and closes the file; later calls do
    // nothing. Throws std::ios_base::failure when any write, the flush or
    // the close failed; the file then keeps what reached it.
    void Close();

private:
    std::wstring name;
    // The file device's first failure, also one the chain does not pass on.
    std::shared_ptr<std::string> deviceFailure = std::make_shared<std::string>();
    std::shared_ptr<std::uint64_t> deviceBytes = std::make_shared<std::uint64_t>(0);
};

// An input file behind the decompressor of its scheme. Corrupt data shows
// as the stream's error state or a std::ios_base::failure while reading.
class DecompressedReader : public boost::iostreams::filtering_stream<boost::iostreams::input> {
public:
    DecompressedReader(const std::wstring& name, CompressionScheme scheme, std::ios_base::openmode mode);
    DecompressedReader(const std::wstring& name, std::ios_base::openmode mode);
    ~DecompressedReader() override;

    DecompressedReader(const DecompressedReader&) = delete;
    DecompressedReader& operator=(const DecompressedReader&) = delete;

    // Closes the file; later calls do nothing.
    void Close();
};

}  // namespace tavorin
