// Reads recorded and downloaded files record by record: own binary logs,
// nodes' flash files, raw serial captures (".dump") and node configuration
// files ("CONFIG.CFG").
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tavorin {

class DecompressedReader;

// A file read in bounded blocks, after decompression, with a read
// position: memory stays flat whatever the file's size. Its size is known
// from the start; a compressed file is decompressed once up front to learn
// it and where a fault cuts it off. What is no regular file (a pipe) is
// read whole, as it cannot be read twice.
class FileReader {
public:
    // An unopenable or empty file gives an empty reader. A compressed file
    // damaged on the way keeps the bytes decompressed before the fault.
    explicit FileReader(const std::wstring& path);
    ~FileReader();
    FileReader(const FileReader&) = delete;
    FileReader& operator=(const FileReader&) = delete;

    // The address of `count` bytes at the position, which then advances.
    // Throws std::runtime_error "Reading out-of-bounds." when they are not
    // all there; the position then stays. The bytes stay valid until the
    // next call, and so do the 16 bytes before them.
    const std::uint8_t* read(std::uint64_t count);
    // The address of `count` bytes at `at`, at or after the position, which
    // stays; throws like read. Valid until the next call.
    const std::uint8_t* peek(std::uint64_t at, std::uint64_t count);
    void setPointer(std::uint64_t position);
    std::uint64_t size() const { return size_; }
    std::uint64_t pointer() const { return position_; }
    bool good() const { return size_ != 0 && position_ < size_; }
    // Whether decompression stopped at a fault before the file's end.
    bool damaged() const { return damaged_; }

private:
    // Reopens the file at its start; false when it cannot be opened.
    bool Open();
    // Reads the whole file once for its length; keeps its bytes when asked.
    void Measure(bool keep);
    // Makes the buffer hold [position_, position_ + count).
    void Fill(std::uint64_t count);
    // Starts the buffer at `position`, reading from the file's start anew
    // when it lies behind.
    void MoveTo(std::uint64_t position);
    // Up to `count` further bytes of the stream appended to the buffer.
    void Take(std::uint64_t count);
    void Skip(std::uint64_t count);

    std::wstring path_;
    std::unique_ptr<DecompressedReader> input_;
    std::vector<std::uint8_t> buffer_;
    // File position of buffer_[0].
    std::uint64_t bufferStart_ = 0;
    std::uint64_t size_ = 0;
    bool damaged_ = false;
    std::uint64_t position_ = 0;
};

class BinaryReader {
public:
    // With expectMagic the file must start with the magic ("No TVLOG file
    // format." otherwise). A file of 1 to 4 bytes throws "Reading
    // out-of-bounds.".
    BinaryReader(const std::wstring& path, bool expectMagic);

    // The next record, with its length field in front when asked for;
    // false when there is none. skippedBytes counts the bytes passed over
    // to find it.
    bool ReadSegment(std::vector<std::uint8_t>& segment, bool withLengthPrefix, std::uint64_t& skippedBytes);
    // The next whole record, with its length field, and the file position
    // where it starts; false at the end. A whole record has a length and a
    // kind a record can have, ends within the file, and is followed by the
    // file's end or by what can begin a record. Bytes before `start` that
    // begin none (a record cut short, its remains) are passed over, and so
    // are bytes at the end that end no record (a cut tail): the position
    // after each call is where the next search begins.
    bool ReadWholeRecord(std::vector<std::uint8_t>& record, std::uint64_t& start);
    // Reading goes on at `position`, with length fields of `lengthBytes`.
    void Seek(std::uint64_t position, unsigned lengthBytes);
    // Width of the prefix ReadSegment puts in front: 4 until decided.
    unsigned GetLengthBytes() const { return m_lengthBytes == 0 ? 4 : m_lengthBytes; }
    std::uint64_t GetFilePointer() const { return m_file.pointer(); }
    std::uint64_t GetFileSize() const { return m_file.size(); }
    // The file could not be read to its end: GetFileSize bytes came out
    // before the fault.
    bool IsDamaged() const { return m_file.damaged(); }
    // What callers report for a damaged file; empty for an intact one.
    std::wstring DamageText() const;

private:
    bool ReadSegmentFlash(std::vector<std::uint8_t>& segment, bool withLengthPrefix, std::uint64_t& skippedBytes);
    bool ReadSegmentSerial(std::vector<std::uint8_t>& segment, bool withLengthPrefix, std::uint64_t& skippedBytes);
    bool ReadFlashCFG(std::vector<std::uint8_t>& segment, bool withLengthPrefix, std::uint64_t& skippedBytes);
    // Whether a record of 4-byte length, or the file's end, can begin at
    // `at`: its length and kind; it may run past the end (a cut tail).
    bool RecordCanBegin(std::uint64_t at);
    // The length of the record a 4-byte length field at `at` announces when
    // it is one a record can have, else 0.
    std::uint32_t PlausibleLength(std::uint64_t at);
    // After an invalid 4-byte length: the next plausible record.
    bool Resynchronise(std::vector<std::uint8_t>& segment, bool withLengthPrefix, std::uint64_t& skippedBytes,
                       std::uint64_t start);

    bool m_serialCapture = false;
    bool m_configFile = false;
    FileReader m_file;
    unsigned m_lengthBytes = 0;
};

}  // namespace tavorin
