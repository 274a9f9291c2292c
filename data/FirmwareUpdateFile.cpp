/*
 * Turns Intel HEX text into address segments, and whole firmware update files into bytes and back.
 * Writing nests from the file through its targets to their loader, image and binary file; reading
 * takes the same path with one shared position that moves past what was consumed, so fields must
 * be read in the order they are written. Length checks come before the reads, because readU32
 * makes none itself. The layout version in the header decides which optional fields are expected.
 * The byte form leaves the magic out, so the caller's position must already lie behind it.
 */
#include "data/FirmwareUpdateFile.h"

#include <algorithm>
#include <fstream>
#include <iterator>

#include "data/Bytes.h"
#include "data/Encoding.h"
#include "data/Strings.h"
#include "dll/DebugLog.h"

namespace tavorin {

namespace {

// Compared against what is left, so a huge length field cannot wrap.
bool available(const std::vector<unsigned char>& bytes, unsigned long position, std::uint64_t count)
{
    // The first test keeps the subtraction from wrapping when position lies past the end; with 10
    // bytes and position 8, a count of 2 passes and 3 fails.
    return position <= bytes.size() && count <= bytes.size() - position;
}

std::uint32_t readU32(const std::vector<unsigned char>& bytes, unsigned long& position)
{
    const std::uint32_t value = utils::getUnsigned(&bytes[position], 32);
    position += 4;
    return value;
}

void appendU32(std::vector<unsigned char>& bytes, std::uint32_t value)
{
    unsigned char field[4];
    utils::setUnsigned(field, value, 32);
    bytes.insert(bytes.end(), field, field + 4);
}

// A length field followed by that many bytes.
template <class Container>
void appendBlock(std::vector<unsigned char>& bytes, const Container& block)
{
    appendU32(bytes, static_cast<std::uint32_t>(block.size()));
    bytes.insert(bytes.end(), block.begin(), block.end());
}

// Reads a length field and that many bytes into block; false when either is
// missing.
template <class Container>
bool readBlock(const std::vector<unsigned char>& bytes, unsigned long& position, Container& block)
{
    if (!available(bytes, position, 4)) {
        return false;
    }
    const std::uint32_t length = readU32(bytes, position);
    // The length field is already consumed here, so on failure position stays four bytes further
    // on while block is unchanged.
    if (!available(bytes, position, length)) {
        return false;
    }
    const auto first = bytes.begin() + static_cast<std::ptrdiff_t>(position);
    block.assign(first, first + static_cast<std::ptrdiff_t>(length));
    position += length;
    return true;
}

// Each limit lies just below the first layout that has the field, and the tests use a plain
// greater-than: layout 0x10400 has the reset advice, 0x10500 the firmware ID as well.
constexpr std::uint32_t kLayoutResetAdvice = 0x103FF;
constexpr std::uint32_t kLayoutFirmwareID = 0x104FF;
constexpr std::uint32_t kLayoutTargetName = 0x106FF;
constexpr std::uint32_t kLayoutBinaryFile = 0x107FF;

}  // namespace

const std::string FirmwareUpdateFile::magic = "ZolvanFWU";

void HexSegment::GetBytes(std::vector<unsigned char>& bytes) const
{
    bytes.push_back(type);
    appendU32(bytes, address);
    appendBlock(bytes, data);
}

bool HexSegment::ParseBytes(const std::vector<unsigned char>& bytes, unsigned long& position)
{
    if (!available(bytes, position, 9)) {
        return false;
    }
    type = static_cast<HexRecordType>(bytes[position]);
    ++position;
    address = readU32(bytes, position);
    return readBlock(bytes, position, data);
}

HexFile::HexFile(const std::string& path)
{
    if (path.empty()) {
        return;
    }
    std::ifstream text(path);
    if (text) {
        ReadText(text);
    }
}

void HexFile::ReadText(std::istream& text)
{
    std::string line;
    while (std::getline(text, line)) {
        readLine(line);
    }
}

// Handles one record: colon, count, two offset bytes, type, data and checksum. A rejected line
// changes no state, so the records after it are still placed by the last valid address record.
void HexFile::readLine(std::string line)
{
    utils::trim(line);
    if (line.empty() || line.front() != ':') {
        return;
    }
    const std::vector<unsigned char> record = utils::fromHex(utils::str2wstr(line.substr(1)));
    const std::size_t length = record.size();
    if (length <= 4) {
        TAVORIN_LOG(-1, "To few bytes in line (" << length << ")");
        return;
    }
    // The checksum byte brings the sum of all bytes to a multiple of 256: 02 00 00 04 08 00 F2
    // gives 2 + 4 + 8 + 242 = 256.
    unsigned sum = 0;
    for (const unsigned char byte : record) {
        sum += byte;
    }
    if (sum % 256 != 0) {
        TAVORIN_LOG(-1, "CRC error");
        return;
    }
    const std::size_t count = record[0];
    const std::uint32_t offset = record[1] * 256u + record[2];
    const unsigned type = record[3];
    // A record must hold the data it declares and the checksum behind it;
    // the address records need their two value bytes.
    const bool addressRecord = type == HexExtendedSegmentAddress || type == HexExtendedLinearAddress;
    if (length < count + 5 || (addressRecord && count < 2)) {
        TAVORIN_LOG(-1, "To few bytes in line (" << length << ")");
        return;
    }
    const std::vector<unsigned char> data(record.begin() + 4, record.begin() + 4 + static_cast<std::ptrdiff_t>(count));
    switch (type) {
    case HexData: {
        const std::uint32_t address = (upperLinearAddress << 16) | (segmentBase + offset);
        std::shared_ptr<HexSegment> previous;
        // Looking up the byte just before the address finds the segment this record continues:
        // after 16 bytes at 0x100, a record at 0x110 looks for 0x10F and is appended. Address 0
        // has no predecessor, and subtracting from it would wrap to 0xFFFFFFFF.
        if (address != 0 && !newSegment) {
            previous = FindSegment(address - 1, HexData);
        }
        if (previous) {
            previous->data.insert(previous->data.end(), data.begin(), data.end());
        } else {
            AddSegment(address, HexData, data);
        }
        break;
    }
    case HexEndOfFile:
        break;
    case HexExtendedSegmentAddress:
        // The value counts units of 16 bytes, so the data bytes 10 00 give 0x1000 * 16 = 0x10000.
        segmentBase = (data[0] * 256u + data[1]) * 16u;
        newSegment = true;
        break;
    case HexStartSegmentAddress:
    case HexStartLinearAddress:
        // Stored under its own type, which keeps data records from being appended to it, since
        // they search for HexData only.
        AddSegment(offset, static_cast<HexRecordType>(type), data);
        break;
    case HexExtendedLinearAddress:
        upperLinearAddress = data[0] * 256u + data[1];
        newSegment = true;
        break;
    default:
        TAVORIN_LOG(-1, "Unknown hex code: " << type);
        break;
    }
}

void HexFile::AddSegment(std::uint32_t address, HexRecordType type, const std::vector<unsigned char>& data)
{
    auto segment = std::make_shared<HexSegment>();
    segment->type = type;
    segment->address = address;
    segment->data = data;
    segments.push_back(std::move(segment));
    newSegment = false;
}

std::shared_ptr<HexSegment> HexFile::GetSegment(unsigned long index) const
{
    return index < segments.size() ? segments[index] : nullptr;
}

std::shared_ptr<HexSegment> HexFile::FindSegment(std::uint32_t address, HexRecordType type) const
{
    for (const auto& segment : segments) {
        // The lower bound is tested first so that the subtraction cannot wrap. The end is
        // exclusive: 16 bytes at 0x100 cover 0x100 to 0x10F, and an empty segment covers nothing.
        if (segment && segment->type == type && address >= segment->address &&
            std::uint64_t{address} - segment->address < segment->data.size()) {
            return segment;
        }
    }
    return nullptr;
}

void HexFile::GetBytes(std::vector<unsigned char>& bytes) const
{
    appendU32(bytes, upperLinearAddress);
    appendU32(bytes, static_cast<std::uint32_t>(segments.size()));
    for (const auto& segment : segments) {
        segment->GetBytes(bytes);
    }
}

bool HexFile::ParseBytes(const std::vector<unsigned char>& bytes, unsigned long& position)
{
    if (!available(bytes, position, 8)) {
        return false;
    }
    upperLinearAddress = readU32(bytes, position);
    const std::uint32_t count = readU32(bytes, position);
    // A count larger than the bytes can hold ends at the first segment that cannot be read; the
    // segments read before it stay in the list.
    for (std::uint32_t i = 0; i < count; ++i) {
        auto segment = std::make_shared<HexSegment>();
        if (!segment->ParseBytes(bytes, position)) {
            return false;
        }
        segments.push_back(std::move(segment));
    }
    return true;
}

BinaryFile::BinaryFile(const std::string& name, const std::string& path) : name(name)
{
    std::ifstream file(path, std::ios::binary);
    if (file) {
        data.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }
}

void BinaryFile::GetBytes(std::vector<unsigned char>& bytes) const
{
    appendBlock(bytes, name);
    appendBlock(bytes, data);
}

bool BinaryFile::ParseBytes(const std::vector<unsigned char>& bytes, unsigned long& position)
{
    return readBlock(bytes, position, name) && readBlock(bytes, position, data);
}

// A missing loader or image is written as an empty one of eight bytes, so the reader still finds
// both in place. A missing binary file leaves no bytes at all, so the caller must supply one when
// the layout calls for it.
void TargetComponent::GetBytes(std::vector<unsigned char>& bytes) const
{
    appendU32(bytes, version);
    appendU32(bytes, pcaNumber);
    appendU32(bytes, target);
    appendU32(bytes, bootTime);
    appendBlock(bytes, name);
    (loaderFile ? *loaderFile : HexFile()).GetBytes(bytes);
    (imageFile ? *imageFile : HexFile()).GetBytes(bytes);
    if (binaryFile) {
        binaryFile->GetBytes(bytes);
    }
}

bool TargetComponent::ParseBytes(const std::vector<unsigned char>& bytes, unsigned long& position,
                                 const unsigned int& layoutVersion)
{
    if (!available(bytes, position, 16)) {
        return false;
    }
    version = readU32(bytes, position);
    pcaNumber = readU32(bytes, position);
    target = readU32(bytes, position);
    bootTime = readU32(bytes, position);
    if (layoutVersion > kLayoutTargetName && !readBlock(bytes, position, name)) {
        return false;
    }
    loaderFile = std::make_shared<HexFile>();
    bool parsed = loaderFile->ParseBytes(bytes, position);
    imageFile = std::make_shared<HexFile>();
    // The call stands left of the && so that the image is parsed even after the loader failed,
    // while the earlier failure is kept in the result.
    parsed = imageFile->ParseBytes(bytes, position) && parsed;
    if (layoutVersion > kLayoutBinaryFile) {
        binaryFile = std::make_shared<BinaryFile>();
        parsed = binaryFile->ParseBytes(bytes, position) && parsed;
    }
    return parsed;
}

void FirmwareUpdateFile::GetBytes(std::vector<unsigned char>& bytes)
{
    // A higher layout number read from a file is kept and a lower one is raised to 0x10800;
    // layoutVersion itself does not change.
    const std::uint32_t writtenLayout = std::max(layoutVersion, newestLayout);
    appendU32(bytes, fileVersion);
    appendU32(bytes, writtenLayout);
    appendU32(bytes, hardwareType);
    appendU32(bytes, hardwareRevisions);
    bytes.push_back(resetDefaultsAdvice);
    appendU32(bytes, firmwareID);
    appendU32(bytes, static_cast<std::uint32_t>(targets.size()));
    for (const auto& target : targets) {
        if (!target) {
            // A null entry is included in the count written above, so an empty target must take
            // its place, or the reader would expect more targets than follow.
            TargetComponent placeholder;
            placeholder.binaryFile = std::make_shared<BinaryFile>();
            placeholder.GetBytes(bytes);
            continue;
        }
        if (!target->loaderFile) {
            target->loaderFile = std::make_shared<HexFile>();
        }
        if (!target->imageFile) {
            target->imageFile = std::make_shared<HexFile>();
        }
        if (writtenLayout > kLayoutBinaryFile && !target->binaryFile) {
            target->binaryFile = std::make_shared<BinaryFile>();
        }
        target->GetBytes(bytes);
    }
}

bool FirmwareUpdateFile::ParseBytes(const std::vector<unsigned char>& bytes, unsigned long& position)
{
    const unsigned long start = position;
    // Measured from start, and covering the header so far plus the target count: 16 + 4 = 20, then
    // 21 with the advice byte and 25 with the firmware ID. The read of the count below therefore
    // needs no test of its own.
    if (!available(bytes, start, 20)) {
        return false;
    }
    fileVersion = readU32(bytes, position);
    layoutVersion = readU32(bytes, position);
    hardwareType = readU32(bytes, position);
    hardwareRevisions = readU32(bytes, position);
    if (layoutVersion > kLayoutResetAdvice) {
        if (!available(bytes, start, 21)) {
            return false;
        }
        resetDefaultsAdvice = bytes[position];
        ++position;
        if (layoutVersion > kLayoutFirmwareID) {
            if (!available(bytes, start, 25)) {
                return false;
            }
            firmwareID = readU32(bytes, position);
        }
    }
    const std::uint32_t count = readU32(bytes, position);
    for (std::uint32_t i = 0; i < count; ++i) {
        auto target = std::make_shared<TargetComponent>();
        if (!target->ParseBytes(bytes, position, layoutVersion)) {
            return false;
        }
        targets.push_back(std::move(target));
    }
    return true;
}

}  // namespace tavorin
