/*
 * Cuts recorded files into records. FileReader gives random access to a plain, compressed or piped
 * file through a sliding buffer over a stream that only runs forward, and it knows the readable
 * length before the first read. BinaryReader works on top of it and handles length-prefixed
 * records, serial captures and a configuration file taken as a single record. ReadSegment goes
 * from record to record, while ReadWholeRecord searches for the next believable one from wherever
 * the position stands. Pointers returned by read and peek go into the buffer and hold only until
 * the next read or peek, so bytes must be copied out first.
 */
#include "data/BinaryReader.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>
#include <stdexcept>

#include <boost/thread/thread.hpp>

#include "data/Bytes.h"
#include "data/Strings.h"
#include "dll/DebugLog.h"
#include "io/CompressStream.h"
#include "io/FlashFileFormat.h"

namespace tavorin {

namespace {

namespace fs = std::filesystem;

// The limit for the bytes behind the length field, not for the whole record.
constexpr std::uint64_t kMaxRecord = 8192;
// The reading block: records are at most 8 KiB, so a megabyte serves many.
constexpr std::uint64_t kReadBlock = std::uint64_t{1} << 20;
// Kept in front of the position when the buffer moves on; at least the
// resynchronising window.
constexpr std::uint64_t kLookBehind = 16;
constexpr std::uint64_t kBinaryReaderWindow = 10;
// Tighter than kMaxRecord: while searching byte by byte, chance values must be turned away more
// strictly than at a known record start.
constexpr std::uint32_t kMaxResyncLength = 2047;
static_assert(kLookBehind >= kBinaryReaderWindow, "the window must stay readable");
constexpr std::uint8_t kBinaryReaderMagic[] = {'T', 'V', 'L', 'O', 'G'};
// Kinds of records: node data by frame numbers (0, 1), the own log's
// messages, source information and node configurations (2 to 4), node
// data by sample numbers (5).
constexpr unsigned kHighestRecordKind = 5;

// The width is in bytes, while getUnsigned wants bits: 4 becomes 32.
std::uint32_t bigEndian(const std::uint8_t* bytes, unsigned width)
{
    return utils::getUnsigned(bytes, static_cast<unsigned char>(width * 8));
}

// Gives records built from other formats the same four-byte prefix as flash records, so callers
// can parse them alike.
void appendLength(std::vector<std::uint8_t>& segment, std::uint32_t length)
{
    std::uint8_t field[4];
    utils::setUnsigned(field, length, 32);
    segment.insert(segment.end(), field, field + 4);
}

}  // namespace

// Finds the readable length in one of three ways: a pipe is read whole, a plain file is asked for
// its size, and a compressed file, or one whose size cannot be had, is read through once to count
// its bytes.
FileReader::FileReader(const std::wstring& path) : path_(path)
{
    if (!Open()) {
        // An unopenable file stays empty.
        return;
    }
    std::error_code error;
    const fs::path name(path);
    if (!fs::is_regular_file(name, error)) {
        // A pipe cannot be read twice: what it gives is kept whole.
        Measure(true);
        // From here on the buffer covers the whole content, so Fill finds all it needs and never
        // has to move or reopen.
        input_.reset();
        return;
    }
    if (CompressedStream::GetCompressionScheme(path) == None) {
        const std::uintmax_t length = fs::file_size(name, error);
        if (!error) {
            size_ = length;
            return;
        }
    }
    Measure(false);
    // Measuring used up the stream, so it is opened again at its first byte.
    Open();
}

FileReader::~FileReader() = default;

// Starts the stream over and empties the buffer, but leaves the position and the measured size as
// they are, so MoveTo can use it to go backwards.
bool FileReader::Open()
{
    input_.reset();
    buffer_.clear();
    bufferStart_ = 0;
    try {
        input_ = std::make_unique<DecompressedReader>(path_, std::ios_base::binary);
    } catch (const std::exception&) {
        return false;
    }
    return true;
}

void FileReader::Measure(bool keep)
{
    // Taken from the stream buffer one refill at a time, so a decompression
    // fault loses at most the refill it happened in, not a whole block. The
    // later reads stop at this length and never reach the faulty refill.
    std::streambuf& stream = *input_->rdbuf();
    std::vector<std::uint8_t> scratch;
    std::vector<std::uint8_t>& target = keep ? buffer_ : scratch;
    try {
        while (stream.sgetc() != std::char_traits<char>::eof()) {
            // sgetc has just filled the stream buffer, so in_avail tells how much can be taken
            // without another refill. At least 1 is asked for, so the loop always moves on.
            const std::streamsize ready = std::max<std::streamsize>(stream.in_avail(), 1);
            // When only measuring, each piece overwrites the last one, and memory stays at the
            // size of one refill.
            const std::size_t used = keep ? target.size() : 0;
            target.resize(used + static_cast<std::size_t>(ready));
            const std::streamsize got = stream.sgetn(reinterpret_cast<char*>(target.data() + used), ready);
            target.resize(used + static_cast<std::size_t>(got));
            size_ += static_cast<std::uint64_t>(got);
        }
    } catch (const std::exception& error) {
        damaged_ = true;
        TAVORIN_LOG(0, L"reading \"" << path_ << L"\" stopped after " << size_ << L" bytes: " << error.what());
    }
}

const std::uint8_t* FileReader::read(std::uint64_t count)
{
    // Written as a subtraction so that a huge count cannot wrap around. With size 100 and position
    // 96, a count of 5 fails because 96 is above 95.
    if (count > size_ || position_ > size_ - count) {
        throw std::runtime_error("Reading out-of-bounds.");
    }
    // Fill may lower size_ when the stream ends early, so the check above is not enough and the
    // buffer itself is checked afterwards.
    Fill(count);
    if (position_ + count > bufferStart_ + buffer_.size()) {
        // The file lost bytes since it was opened.
        throw std::runtime_error("Reading out-of-bounds.");
    }
    const std::uint8_t* at = buffer_.data() + (position_ - bufferStart_);
    position_ += count;
    return at;
}

// Looks ahead without moving the position. The place must not lie before the position, because
// Fill loads forward from there: at position 50, a peek of 5 bytes at 60 asks for 15.
const std::uint8_t* FileReader::peek(std::uint64_t at, std::uint64_t count)
{
    if (at < position_ || count > size_ || at > size_ - count) {
        throw std::runtime_error("Reading out-of-bounds.");
    }
    Fill(at + count - position_);
    if (at + count > bufferStart_ + buffer_.size()) {
        throw std::runtime_error("Reading out-of-bounds.");
    }
    return buffer_.data() + (at - bufferStart_);
}

void FileReader::setPointer(std::uint64_t position)
{
    // Only noted here. The buffer follows at the next read, so jumping about inside it costs
    // nothing.
    position_ = position;
}

// Brings the count bytes from the position into the buffer as far as the file has them. It does
// not report a shortage; read and peek check for that.
void FileReader::Fill(std::uint64_t count)
{
    std::uint64_t bufferEnd = bufferStart_ + buffer_.size();
    if (position_ < bufferStart_ || position_ > bufferEnd) {
        MoveTo(position_);
        bufferEnd = bufferStart_ + buffer_.size();
        if (position_ > bufferEnd) {
            return;
        }
    }
    const std::uint64_t end = position_ + count;
    if (end <= bufferEnd) {
        return;
    }
    // Only the few bytes right behind the position stay: a resynchronising
    // search looks back over its window.
    const std::uint64_t keepFrom = position_ - bufferStart_ > kLookBehind ? position_ - kLookBehind : bufferStart_;
    // With a buffer of 1048576 bytes from offset 0 and the position at 1048570, the cut is at
    // 1048554 and 22 bytes stay: 16 behind the position and 6 ahead.
    buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(keepFrom - bufferStart_));
    bufferStart_ = keepFrom;
    // bufferEnd is a file offset, so it still holds after the erase. At least a whole block is
    // read, but never past the known size.
    Take(std::min(std::max(end - bufferEnd, kReadBlock), size_ - bufferEnd));
}

// The stream cannot go back, so a target before the buffer means reopening and reading again from
// the first byte, which is slow for distant positions. A target ahead only drops the buffer and
// skips on.
void FileReader::MoveTo(std::uint64_t position)
{
    if (position < bufferStart_) {
        Open();
    } else {
        bufferStart_ += buffer_.size();
        buffer_.clear();
    }
    Skip(std::min(position, size_) - bufferStart_);
}

// Appends up to count bytes to the buffer. On a fault nothing from this call is kept and the input
// is marked damaged.
void FileReader::Take(std::uint64_t count)
{
    const std::size_t used = buffer_.size();
    std::streamsize got = 0;
    if (input_) {
        buffer_.resize(used + static_cast<std::size_t>(count));
        try {
            got = input_->rdbuf()->sgetn(reinterpret_cast<char*>(buffer_.data() + used),
                                         static_cast<std::streamsize>(count));
        } catch (const std::exception& error) {
            damaged_ = true;
            TAVORIN_LOG(0, L"reading \"" << path_ << L"\" stopped after " << bufferStart_ + used
                                         << L" bytes: " << error.what());
        }
    }
    buffer_.resize(used + static_cast<std::size_t>(std::max<std::streamsize>(got, 0)));
    if (buffer_.size() < used + count) {
        // The file ended early: it shrank since it was opened, or failed.
        size_ = std::min(size_, bufferStart_ + buffer_.size());
    }
}

// Needs an empty buffer, as its size is taken for the bytes just read. It goes block by block, so
// 2.5 MiB take three rounds and never more than 1 MiB of memory.
void FileReader::Skip(std::uint64_t count)
{
    while (count > 0) {
        const std::uint64_t chunk = std::min(count, kReadBlock);
        Take(chunk);
        const std::uint64_t got = buffer_.size();
        bufferStart_ += got;
        buffer_.clear();
        if (got < chunk) {
            return;
        }
        count -= got;
    }
}

// An empty or unopenable file gives a reader without data and no exception, even where the magic
// is demanded.
BinaryReader::BinaryReader(const std::wstring& path, bool expectMagic) : m_file(path)
{
    if (m_file.size() == 0) {
        TAVORIN_LOG(0, L"file \"" << path << L"\" could not be opened");
        return;
    }
    // The two special formats are told by the file name alone, and only if the caller does not
    // insist on the magic.
    m_serialCapture = !expectMagic && utils::hasSuffix(path, std::wstring(L".dump"));
    m_configFile = !expectMagic && utils::hasSuffix(path, std::wstring(L"CONFIG.CFG"));
    const std::uint8_t* head = m_file.read(sizeof kBinaryReaderMagic);
    if (std::memcmp(head, kBinaryReaderMagic, sizeof kBinaryReaderMagic) == 0) {
        // The position stays behind the magic, where the first record begins.
        return;
    }
    if (expectMagic) {
        throw std::runtime_error("No TVLOG file format.");
    }
    // Without the magic, the bytes just read belong to the first record and must be read again.
    m_file.setPointer(0);
}

std::wstring BinaryReader::DamageText() const
{
    if (!IsDamaged()) {
        return std::wstring();
    }
    return L"Error: damaged input, " + std::to_wstring(m_file.size()) + L" bytes read before the fault.";
}

// A width of 0 has it worked out anew from the byte at the new position.
void BinaryReader::Seek(std::uint64_t position, unsigned lengthBytes)
{
    m_file.setPointer(std::min(position, m_file.size()));
    m_lengthBytes = lengthBytes;
}

bool BinaryReader::ReadSegment(std::vector<std::uint8_t>& segment, bool withLengthPrefix,
                               std::uint64_t& skippedBytes)
{
    if (m_serialCapture) {
        return ReadSegmentSerial(segment, withLengthPrefix, skippedBytes);
    }
    if (m_configFile) {
        return ReadFlashCFG(segment, withLengthPrefix, skippedBytes);
    }
    return ReadSegmentFlash(segment, withLengthPrefix, skippedBytes);
}

// Reads the record at the position. The length counts its own field: 30 with a four-byte field
// means 26 bytes follow. An impossible length starts a search for the next record if the field has
// four bytes and enough of the file is left.
bool BinaryReader::ReadSegmentFlash(std::vector<std::uint8_t>& segment, bool withLengthPrefix,
                                    std::uint64_t& skippedBytes)
{
    skippedBytes = 0;
    if (!m_file.good()) {
        return false;
    }
    if (m_lengthBytes == 0) {
        const std::uint64_t here = m_file.pointer();
        // A four-byte length within the limit starts with a zero byte, while a one-byte length of
        // 0 would be no record. So 00 00 00 1E means width 4, and 1E means width 1. The width is
        // then kept for the following records.
        m_lengthBytes = *m_file.read(1) == 0 ? 4 : 1;
        m_file.setPointer(here);
    }
    const unsigned width = m_lengthBytes;
    const std::uint8_t* field = m_file.read(width);
    const std::uint32_t length = bigEndian(field, width);
    if (m_file.pointer() == m_file.size()) {
        return false;
    }
    segment.clear();
    if (length > width && length - width <= kMaxRecord) {
        const std::uint64_t n = length - width;
        if (m_file.pointer() + n > m_file.size()) {
            TAVORIN_LOG(-1, L"packetLen exceeds file: " << m_file.pointer() << L"+" << n << L" > " << m_file.size());
            return false;
        }
        // The prefix must be copied before the body is read, as that read may move the buffer and
        // leave the field pointer dangling.
        if (withLengthPrefix) {
            segment.insert(segment.end(), field, field + width);
        }
        const std::uint8_t* body = m_file.read(n);
        segment.insert(segment.end(), body, body + n);
        return true;
    }
    const std::uint64_t start = m_file.pointer() - width;
    TAVORIN_LOG(0, L"SDcard flash block size invalid, packetSize=" << length << L", lengthBytes=" << width
                                                                  << L", startFilePointer=" << start);
    if (width == 4 && m_file.pointer() + kBinaryReaderWindow < m_file.size()) {
        return Resynchronise(segment, withLengthPrefix, skippedBytes, start);
    }
    skippedBytes = m_file.size() - start;
    return false;
}

// Gives the length claimed at this place, or 0 if no record can start there. Accepted are 5 to
// 8196 bytes with a known kind; the kind's top bit is ignored. The place must not lie before the
// position, as peek demands.
std::uint32_t BinaryReader::PlausibleLength(std::uint64_t at)
{
    constexpr std::uint64_t kHead = 5;
    if (at + kHead > m_file.size()) {
        return 0;
    }
    const std::uint8_t* head = m_file.peek(at, kHead);
    const std::uint32_t length = bigEndian(head, 4);
    const unsigned kind = head[4] & 0x7F;
    const bool knownKind = kind <= kHighestRecordKind;
    return length >= kHead && length - 4 <= kMaxRecord && knownKind ? length : 0;
}

bool BinaryReader::RecordCanBegin(std::uint64_t at)
{
    // The end, or too short for a record's head: a cut tail.
    return at + 5 > m_file.size() || PlausibleLength(at) != 0;
}

// Finds the next record that is complete and followed by another believable start or the end. A
// record of 30 bytes at 100 counts only if one can begin at 130 or fewer than 5 bytes are left
// there. Damaged stretches are passed one byte at a time.
bool BinaryReader::ReadWholeRecord(std::vector<std::uint8_t>& record, std::uint64_t& start)
{
    record.clear();
    if (m_serialCapture || m_configFile) {
        std::uint64_t skipped = 0;
        const bool read = ReadSegment(record, true, skipped);
        start = m_file.pointer() - record.size();
        return read;
    }
    if (!m_file.good()) {
        m_file.setPointer(m_file.size());
        return false;
    }
    if (m_lengthBytes == 0) {
        m_lengthBytes = *m_file.peek(m_file.pointer(), 1) == 0 ? 4 : 1;
    }
    // One-byte lengths carry too little to search by, so such files are read strictly in sequence,
    // and a failure gives up the rest.
    if (m_lengthBytes != 4) {
        std::uint64_t skipped = 0;
        const bool read = ReadSegmentFlash(record, true, skipped);
        start = m_file.pointer() - record.size();
        if (!read) {
            m_file.setPointer(m_file.size());
        }
        return read;
    }
    const std::uint64_t size = m_file.size();
    for (std::uint64_t at = m_file.pointer(); at < size; ++at) {
        // Moved along with the search, so the buffer can let go of the bytes already passed.
        m_file.setPointer(at);
        const std::uint32_t length = PlausibleLength(at);
        // A cut record's claimed end lies inside its successor, whose bytes
        // there rarely pass for a length and a kind.
        if (length == 0 || at + length > size || !RecordCanBegin(at + length)) {
            continue;
        }
        const std::uint8_t* bytes = m_file.read(length);
        record.assign(bytes, bytes + length);
        start = at;
        return true;
    }
    m_file.setPointer(size);
    return false;
}

// Slides a window of 10 bytes over the file until its first four bytes, as a length, agree with
// the count in its last byte. The start passed in is where the impossible length stood, and
// skipped bytes are counted from there.
bool BinaryReader::Resynchronise(std::vector<std::uint8_t>& segment, bool withLengthPrefix,
                                 std::uint64_t& skippedBytes, std::uint64_t start)
{
    // The window is always the last 10 bytes read, so it lies in the file's
    // memory as it is.
    const std::uint8_t* window = m_file.read(kBinaryReaderWindow);
    // Both lambdas hold the window by reference, so they follow it when it slides.
    auto total = [&window] { return bigEndian(window, 4); };
    auto count = [&window] { return std::uint32_t{window[kBinaryReaderWindow - 1]}; };

    // The first window must match exactly, for instance a length of 30 with a count of 21. Later
    // windows may claim more than count + 9, up to 2047.
    bool accepted = count() != 0 && total() == count() + 9;
    while (!accepted && m_file.pointer() < m_file.size()) {
        boost::this_thread::interruption_point();
        // read returns the newest byte, and the window's start is 9 bytes before it. That is valid
        // because Fill keeps 16 bytes behind the position.
        window = m_file.read(1) - (kBinaryReaderWindow - 1);
        accepted = count() != 0 && total() >= count() + 9 && total() <= kMaxResyncLength;
    }
    // With the bad length at 100, the first window covers 104 to 113; if it is accepted, 4 bytes
    // were skipped.
    skippedBytes = (m_file.pointer() - kBinaryReaderWindow) - start;
    if (!accepted) {
        return false;
    }
    // The window already holds 10 bytes of the record. This cannot go below 0: an accepted count
    // is at least 1, so the length is at least 10.
    const std::uint64_t n = total() - kBinaryReaderWindow;
    // A record found this way must end before the file's last byte.
    if (m_file.pointer() + n >= m_file.size()) {
        return false;
    }
    // Copied before the body is read, since that read may move the buffer under the window.
    segment.assign(window + (withLengthPrefix ? 0 : 4), window + kBinaryReaderWindow);
    const std::uint8_t* body = m_file.read(n);
    segment.insert(segment.end(), body, body + n);
    return true;
}

// Searches a capture for frames made of three start bytes, a two-byte payload length, the payload
// and three closing bytes. Bytes between frames are passed silently: skippedBytes stays 0.
bool BinaryReader::ReadSegmentSerial(std::vector<std::uint8_t>& segment, bool withLengthPrefix,
                                     std::uint64_t& skippedBytes)
{
    static constexpr std::uint8_t kFrameStart[] = {0x01, 0x2F, 0x04};
    skippedBytes = 0;
    if (!m_file.good()) {
        m_file.setPointer(m_file.size());
        return false;
    }
    segment.clear();
    for (;;) {
        if (m_file.pointer() + 5 >= m_file.size() || !m_file.good()) {
            return false;
        }
        bool framed = true;
        for (std::uint8_t expected : kFrameStart) {
            // A byte failing its comparison is consumed with it.
            if (*m_file.read(1) != expected) {
                framed = false;
                break;
            }
        }
        if (!framed) {
            continue;
        }
        std::uint64_t payload = bigEndian(m_file.read(2), 2);
        if (m_file.pointer() + payload > m_file.size()) {
            TAVORIN_LOG(-1, L"packetLen exceeds file: " << m_file.pointer() << L"+" << payload << L" > "
                                                       << m_file.size());
            payload = m_file.size() - m_file.pointer();
        }
        segment.clear();
        if (withLengthPrefix) {
            // Four bytes of prefix and one type byte are added, so a payload of 20 gives a length
            // of 25.
            appendLength(segment, static_cast<std::uint32_t>(payload + 5));
        }
        segment.push_back(FLASH_FILE_PROTOCOL_MESSAGE);
        const std::uint8_t* body = m_file.read(payload);
        segment.insert(segment.end(), body, body + payload);
        // A frame whose last closing byte is not 0x03 is thrown away, and the search goes on
        // behind it.
        if (m_file.read(3)[2] == 0x03) {
            return true;
        }
        segment.clear();
    }
}

// Hands out the whole file as one configuration record, with the type byte and the optional length
// put in front.
bool BinaryReader::ReadFlashCFG(std::vector<std::uint8_t>& segment, bool withLengthPrefix,
                                std::uint64_t& skippedBytes)
{
    skippedBytes = 0;
    if (!m_file.good()) {
        m_file.setPointer(m_file.size());
        return false;
    }
    segment.clear();
    if (withLengthPrefix) {
        appendLength(segment, static_cast<std::uint32_t>(m_file.size() + 5));
    }
    segment.push_back(FLASH_FILE_NODE_CONFIG);
    // The position may stand behind the magic or where Seek left it, but the record needs the file
    // from its first byte. Reading it all leaves the position at the end.
    m_file.setPointer(0);
    const std::uint8_t* body = m_file.read(m_file.size());
    segment.insert(segment.end(), body, body + m_file.size());
    return true;
}

}  // namespace tavorin
