// Reads recorded and downloaded files record by record: own binary logs,
// nodes' flash files, raw serial captures (".dump") and node configuration
// files ("CONFIG.CFG").
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tavorin {

// A whole file in memory, after decompression, with a read position.
class FileReader {
public:
    // An unopenable or empty file gives an empty reader. A compressed file
    // damaged on the way keeps the bytes decompressed before the fault.
    explicit FileReader(const std::wstring& path);

    // The address of `count` bytes at the position, which then advances.
    // Throws std::runtime_error "Reading out-of-bounds." when they are not
    // all there; the position then stays.
    const std::uint8_t* read(std::uint64_t count);
    void setPointer(std::uint64_t position) { position_ = position; }
    std::uint64_t size() const { return bytes_.size(); }
    std::uint64_t pointer() const { return position_; }
    bool good() const { return !bytes_.empty() && position_ < bytes_.size(); }
    // Whether decompression stopped at a fault before the file's end.
    bool damaged() const { return damaged_; }

private:
    std::vector<std::uint8_t> bytes_;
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
    // After an invalid 4-byte length: the next plausible record.
    bool Resynchronise(std::vector<std::uint8_t>& segment, bool withLengthPrefix, std::uint64_t& skippedBytes,
                       std::uint64_t start);

    bool m_serialCapture = false;
    bool m_configFile = false;
    FileReader m_file;
    unsigned m_lengthBytes = 0;
};

}  // namespace tavorin
