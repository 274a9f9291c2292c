/*
 * Builds and recognises the serial frames that carry payloads over a byte stream. Create joins the
 * sub-headers and the payload, puts the frame header in front and adds checksum, end byte and
 * fill. Parse goes the other way: it looks at one position of a receive buffer, waits for missing
 * bytes, steps over noise and reports the payload range of a valid frame. Both rely on checkFCS,
 * which rereads the header from the raw bytes. Nothing is kept between calls; the caller holds the
 * buffer, the position and the version.
 */
#include "io/headers/SerialProtocolHeader.h"

#include <exception>

#include "data/Bytes.h"
#include "data/Encoding.h"
#include "data/Strings.h"
#include "io/headers/GeneralProtocolHeader.h"

namespace tavorin {
namespace {

constexpr std::uint8_t kSOH = 0x01;
constexpr std::uint8_t kSTX = 0x2F;
constexpr std::uint8_t kETX = 0x03;

// Old frames carry no length of their own (version 0) or one byte.
constexpr std::uint32_t kSerialProtocolVersion0Length = 22;
constexpr unsigned kOldHeaderSize = 3;
constexpr unsigned kVersion3HeaderSize = 4;
constexpr unsigned kVersion4HeaderSize = 5;
constexpr unsigned kLengthOffset = 3;
constexpr unsigned kVersionOffset = 2;

constexpr std::uint32_t kVersion3MaxLength = 0xFF;
constexpr std::uint32_t kVersion4MaxLength = 0xFFFF;

// Versions 0 to 2 have no checksum here: the sum functions give 0, checkFCS accepts them and Parse
// steps over them without reporting a payload.
bool isOld(int version) { return version <= 2; }

// Bytes the header constructor reads for a version.
unsigned bytesRead(std::uint8_t version)
{
    // Differs from getHeaderSize for versions 1 and 2: the constructor reads their length byte at
    // offset 3, although the header size counts 3 bytes. Parse needs this number so as not to read
    // past the buffer.
    if (version == 0) {
        return kOldHeaderSize;
    }
    return version <= PROTOCOL_VERSION_3 ? kVersion3HeaderSize : kVersion4HeaderSize;
}

unsigned fcsSize(int version) { return version == PROTOCOL_VERSION_3 ? 1 : 2; }

}  // namespace

SerialHeader::SerialHeader(const std::uint8_t* data)
    : soh(data[0]), stx(data[1]), version(static_cast<ProtocolVersion>(data[kVersionOffset]))
{
    if (version == 0) {
        length = kSerialProtocolVersion0Length;
    } else if (version <= PROTOCOL_VERSION_3) {
        length = data[kLengthOffset];
    } else {
        length = utils::getUnsigned(data + kLengthOffset, 16);
    }
}

SerialHeader::SerialHeader(ProtocolVersion version, unsigned length) : version(version), length(length) {}

unsigned SerialHeader::getHeaderSize() const
{
    if (isOld(version)) {
        return kOldHeaderSize;
    }
    return version == PROTOCOL_VERSION_3 ? kVersion3HeaderSize : kVersion4HeaderSize;
}

void SerialHeader::getBytes(std::vector<std::uint8_t>& out) const
{
    out.push_back(soh);
    out.push_back(stx);
    out.push_back(static_cast<std::uint8_t>(version));
    if (version == PROTOCOL_VERSION_3) {
        out.push_back(static_cast<std::uint8_t>(length));
    } else if (!isOld(version)) {
        out.push_back(static_cast<std::uint8_t>(length >> 8));
        out.push_back(static_cast<std::uint8_t>(length));
    }
}

std::wstring SerialHeader::toString() const
{
    return L"SerialHeader , soh=" + std::to_wstring(soh) + L", stx=" + std::to_wstring(stx) + L", version=" +
           std::to_wstring(static_cast<int>(version)) + L", length=" + std::to_wstring(length);
}

unsigned SerialHeader::calcFCSsum(const std::uint8_t* frame)
{
    const SerialHeader header(frame);
    if (isOld(header.version)) {
        return 0;
    }
    const std::uint8_t* payload = frame + header.getHeaderSize();
    unsigned sum = 0;
    if (header.version == PROTOCOL_VERSION_3) {
        for (std::uint32_t i = 0; i < header.length; ++i) {
            sum += payload[i];
        }
        sum &= 0xFF;
        TAVORIN_LOG(2, L"calcFCSsum: sum=" << sum);
        return sum;
    }
    // Words are taken high byte first, so the bytes 01 02 03 give 0x0102 + 0x0300 = 0x0402. Even
    // 65535 bytes of 0xFF fit in a 32-bit sum, so one mask at the end is enough.
    const std::uint32_t pairs = header.length / 2;
    for (std::uint32_t i = 0; i < pairs; ++i) {
        sum += (unsigned{payload[2 * i]} << 8) | payload[2 * i + 1];
    }
    if (header.length % 2 != 0) {
        sum += unsigned{payload[header.length - 1]} << 8;
    }
    sum &= 0xFFFF;
    TAVORIN_LOG(2, L"calcFCSsum: sum16=" << sum);
    return sum;
}

unsigned SerialHeader::calcFCS(const std::uint8_t* frame)
{
    const SerialHeader header(frame);
    if (isOld(header.version)) {
        return 0;
    }
    const unsigned sum = calcFCSsum(frame);
    // The outer mask turns the result for a sum of 0 back into 0. For the sum 0x0402 version 4
    // gives 0xFBFE; both together make 0x10000, which is 0 in 16 bits, and that is what checkFCS
    // tests.
    return header.version == PROTOCOL_VERSION_3 ? (0x100 - sum) & 0xFF : (0x10000 - sum) & 0xFFFF;
}

bool SerialHeader::checkFCS(const std::uint8_t* frame)
{
    const SerialHeader header(frame);
    if (isOld(header.version)) {
        return true;
    }
    if (header.version > PROTOCOL_VERSION_4) {
        TAVORIN_LOG(0, L"checkFCS: Unknown protocol version=" << static_cast<int>(header.version));
        return false;
    }
    // The checksum lies right behind the payload. The caller must hold the whole frame: Parse
    // compares the length first, Create has already appended the checksum.
    const std::uint8_t* fcsBytes = frame + header.getHeaderSize() + header.length;
    const unsigned sum = calcFCSsum(frame);
    if (header.version == PROTOCOL_VERSION_3) {
        const unsigned fcs = fcsBytes[0];
        TAVORIN_LOG(2, L"checkFCS: FCS=" << fcs << L", FCS+FCSsum=uint8_t(" << fcs + sum << L")="
                                         << ((fcs + sum) & 0xFF));
        return ((fcs + sum) & 0xFF) == 0;
    }
    const unsigned fcs = utils::getUnsigned(fcsBytes, 16);
    TAVORIN_LOG(2, L"checkFCS: FCS16=" << fcs << L", FCS+FCSsum=uint16_t(" << fcs + sum << L")="
                                       << ((fcs + sum) & 0xFFFF));
    return ((fcs + sum) & 0xFFFF) == 0;
}

std::vector<std::uint8_t> SerialHeader::Create(const std::shared_ptr<HeaderMap>& headers,
                                               const std::vector<std::uint8_t>& payload,
                                               const unsigned& paddingMultiple, ProtocolVersion version)
{
    const std::vector<std::uint8_t> sub = headers ? GeneralProtocolHeader::getBytes(*headers)
                                                  : std::vector<std::uint8_t>{};
    const std::size_t length = sub.size() + payload.size();
    const std::size_t maxLength = version == PROTOCOL_VERSION_3 ? kVersion3MaxLength : kVersion4MaxLength;
    // Without this limit getBytes would cut the length: 300 bytes in a version 3 frame would be
    // announced as 44.
    if (!isOld(version) && length > maxLength) {
        TAVORIN_LOG(0, L"Create: message of " << length << L" bytes does not fit a version "
                                              << static_cast<int>(version) << L" frame");
        return {};
    }
    const SerialHeader header(version, static_cast<unsigned>(length));
    std::vector<std::uint8_t> frame;
    frame.reserve(header.getHeaderSize() + length + 3 + paddingMultiple);
    header.getBytes(frame);
    frame.insert(frame.end(), sub.begin(), sub.end());
    frame.insert(frame.end(), payload.begin(), payload.end());
    const unsigned fcs = calcFCS(frame.data());
    if (!isOld(version)) {
        if (version != PROTOCOL_VERSION_3) {
            frame.push_back(static_cast<std::uint8_t>(fcs >> 8));
        }
        frame.push_back(static_cast<std::uint8_t>(fcs));
    }
    frame.push_back(kETX);
    if (!checkFCS(frame.data())) {
        TAVORIN_LOG(1, L"Write: failed check FCS=" << (fcs & 0xFFFF) << L", buffer=" << utils::toHex(frame, 0, 0));
    }
    // Fills up to the next multiple: 70 bytes at a multiple of 64 become 70 + 64 - 6 = 128. A
    // multiple of 0 or 1 means no fill, and testing it first keeps the modulo from dividing by
    // zero.
    if (paddingMultiple > 1 && frame.size() % paddingMultiple != 0) {
        frame.resize(frame.size() + paddingMultiple - frame.size() % paddingMultiple, 0);
    }
    return frame;
}

unsigned SerialHeader::Parse(const std::vector<std::uint8_t>& buffer, const unsigned& pos, unsigned& payloadStart,
                             unsigned& payloadEnd, ProtocolVersion& version)
{
    const std::size_t available = pos < buffer.size() ? buffer.size() - pos : 0;
    const std::uint8_t* data = buffer.data() + pos;
    if ((available >= 1 && data[0] != kSOH) || (available >= 2 && data[1] != kSTX)) {
        return pos + 1;
    }
    // The header is read only once all of its bytes are there.
    if (available <= kVersionOffset || available < bytesRead(data[kVersionOffset])) {
        // An unchanged position tells WalkFrames to stop, so the bytes stay in the buffer until
        // more arrive.
        return pos;
    }
    const SerialHeader header(data);
    if (isOld(header.version)) {
        // No payload range is set and the version is left alone. The result may lie beyond the
        // buffer, since completeness is not tested; TakeFrames limits its erase to the buffer
        // size.
        return pos + header.length + 2;
    }
    // Set before the frame is known to be complete or valid, so the caller can learn the version
    // from a frame that yields no payload.
    version = header.version;
    // A version 4 frame with 10 payload bytes takes 5 + 10 + 2 + 1 = 18 bytes, so its end byte is
    // at index 17.
    const std::size_t frameLength = header.getHeaderSize() + header.length + fcsSize(header.version) + 1;
    if (available < frameLength) {
        TAVORIN_LOG(2, L"Packet not complete. header=" << header.toString() << L", pos=" << pos << L", buffer "
                                                       << utils::toHex(buffer, 0, 0));
        return pos;
    }
    if (data[frameLength - 1] != kETX) {
        TAVORIN_LOG(0, L"No EOH. header=" << header.toString() << L", pos=" << pos << L", buffer "
                                          << utils::toHex(buffer, 0, 0));
        // The length may be wrong here, so the search resumes right behind the two start bytes and
        // can still find a frame that begins inside the supposed payload.
        return pos + 2;
    }
    try {
        // A bad checksum or an exception leaves the payload range as the caller set it; WalkFrames
        // passes 0 and takes an end of 0 as no payload. The frame is skipped whole either way.
        if (checkFCS(data)) {
            payloadStart = pos + header.getHeaderSize();
            payloadEnd = payloadStart + header.length;
        } else {
            TAVORIN_LOG(0, L"Checksum not valid: pos=" << pos << L", buffer " << utils::toHex(buffer, 0, 0));
        }
    } catch (const std::exception& error) {
        TAVORIN_LOG(0, L"Parsing error: " << utils::str2wstr(error.what()) << L", pos=" << pos << L", buffer "
                                          << utils::toHex(buffer, 0, 0));
    }
    return pos + static_cast<unsigned>(frameLength);
}

}  // namespace tavorin
