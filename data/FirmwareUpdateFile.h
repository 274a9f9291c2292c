// A firmware update file in memory: the header that names the hardware and
// firmware it is for, and its targets, each with a loader and an image as
// address segments (built from Intel HEX text) and an optional binary file.
// Every class has a big-endian byte form: GetBytes appends it, ParseBytes
// reads it at a position and advances the position.
#pragma once

#include <cstdint>
#include <istream>
#include <memory>
#include <string>
#include <vector>

namespace tavorin {

// Intel HEX record types; kept one byte wide in the byte form, so a file may
// carry any value.
enum HexRecordType : std::uint8_t {
    HexData = 0,
    HexEndOfFile = 1,
    HexExtendedSegmentAddress = 2,
    HexStartSegmentAddress = 3,
    HexExtendedLinearAddress = 4,
    HexStartLinearAddress = 5,
};

class HexSegment {
public:
    HexRecordType type = HexData;
    std::uint32_t address = 0;
    std::vector<unsigned char> data;

    void GetBytes(std::vector<unsigned char>& bytes) const;
    bool ParseBytes(const std::vector<unsigned char>& bytes, unsigned long& position);
};

class HexFile {
public:
    // The value of the last extended linear address record.
    std::uint32_t upperLinearAddress = 0;
    // The value of the last extended segment address record times 16.
    std::uint32_t segmentBase = 0;
    // Set by an extended address record: the next data record starts a
    // segment even when it continues the previous one.
    bool newSegment = false;
    std::vector<std::shared_ptr<HexSegment>> segments;

    HexFile() = default;
    // Reads an Intel HEX text file; an empty path or a file that cannot be
    // opened gives an empty image.
    explicit HexFile(const std::string& path);

    // Reads Intel HEX text to its end; bad lines are logged and skipped.
    void ReadText(std::istream& text);

    void AddSegment(std::uint32_t address, HexRecordType type, const std::vector<unsigned char>& data);
    // Empty when the index is past the end.
    std::shared_ptr<HexSegment> GetSegment(unsigned long index) const;
    // The first segment of that type whose bytes cover the address.
    std::shared_ptr<HexSegment> FindSegment(std::uint32_t address, HexRecordType type) const;

    void GetBytes(std::vector<unsigned char>& bytes) const;
    bool ParseBytes(const std::vector<unsigned char>& bytes, unsigned long& position);

private:
    void readLine(std::string line);
};

class BinaryFile {
public:
    std::string name;
    std::vector<unsigned char> data;

    BinaryFile() = default;
    // The whole content of the file at path; empty when it cannot be opened.
    BinaryFile(const std::string& name, const std::string& path);

    void GetBytes(std::vector<unsigned char>& bytes) const;
    bool ParseBytes(const std::vector<unsigned char>& bytes, unsigned long& position);
};

class TargetComponent {
public:
    // major << 16 | minor << 8 | patch.
    std::uint32_t version = 0;
    // 24 bits used.
    std::uint32_t pcaNumber = 0;
    // 8 bits used; 0 is the main application.
    std::uint32_t target = 0;
    std::shared_ptr<HexFile> loaderFile;
    std::shared_ptr<HexFile> imageFile;
    // Seconds the device needs after its loader ran.
    std::uint32_t bootTime = 0;
    std::string name;
    std::shared_ptr<BinaryFile> binaryFile;

    // Writes the name whatever the layout; the binary file when there is one.
    void GetBytes(std::vector<unsigned char>& bytes) const;
    bool ParseBytes(const std::vector<unsigned char>& bytes, unsigned long& position,
                    const unsigned int& layoutVersion);
};

class FirmwareUpdateFile {
public:
    // The magic in front of the byte form in a file.
    static const std::string magic;
    // The layout the writer emits.
    static constexpr std::uint32_t newestLayout = 0x10800;

    std::uint32_t fileVersion = 0;
    // Which optional fields the file carries; 0 in old files.
    std::uint32_t layoutVersion = 0;
    // A hardware type id, or a model code 1 to 7 up to file version 1.4.0.
    std::uint32_t hardwareType = 0;
    // 0xFFFFFFFF: any.
    std::uint32_t firmwareID = 0;
    // Bit n accepts hardware revision n; 0xFFFFFFFF accepts all.
    std::uint32_t hardwareRevisions = 0;
    std::uint8_t resetDefaultsAdvice = 0;
    std::vector<std::shared_ptr<TargetComponent>> targets;

    // Always the newest layout, so a target missing an image or binary file
    // gets an empty one in its place (the targets are changed).
    void GetBytes(std::vector<unsigned char>& bytes);
    // The header and targets after the magic. On failure the targets parsed
    // so far stay in the list.
    bool ParseBytes(const std::vector<unsigned char>& bytes, unsigned long& position);
};

}  // namespace tavorin
