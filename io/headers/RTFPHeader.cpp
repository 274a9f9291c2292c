/*
 * Packs and unpacks the transport header, whose size and layout depend on the message kind and on
 * whether it is fragmented. The constructors either decode raw bytes or set up one kind of
 * message, and each then takes its length from the same kind-to-size rule that serialization uses.
 * Serialization lets the base class add the bytes with the version, then ORs the fields into them.
 * Values are masked only at that point, so a header in memory can hold numbers that do not fit on
 * the wire.
 */
#include "io/headers/RTFPHeader.h"

#include <stdexcept>

#include "data/Strings.h"

namespace tavorin {
namespace {

// In the first byte the kind takes bits 5-3 and wnd bits 2-0, below the version.
constexpr unsigned kMsgTypeShift = 3;
constexpr std::uint8_t kRTFPMsgTypeMask = 0x07;
constexpr std::uint8_t kWndMask = 0x07;
// The second byte holds, from the top, the fragmented bit, the reliable bit, two bits of frm and
// four of seqID.
constexpr std::uint8_t kFragmentedBit = 0x80;
constexpr std::uint8_t kReliableBit = 0x40;
constexpr unsigned kFrmShift = 4;
constexpr std::uint8_t kFrmMask = 0x03;
constexpr std::uint8_t kSeqIDMask = 0x0F;
constexpr unsigned kFCountShift = 3;
constexpr std::uint8_t kPacketSizeHighMask = 0x07;
constexpr std::uint8_t kFrameBitsMask = 0x0F;

constexpr std::uint32_t kRTFPShortLength = 2;
constexpr std::uint32_t kWindowAckLength = 3;
constexpr std::uint32_t kErrorLength = 3;
constexpr std::uint32_t kFragmentedDataLength = 4;

}  // namespace

// There is no size parameter, so the caller must make sure that enough bytes are present: two for
// any kind, and up to four for fragmented data.
TransportProtocolHeader::TransportProtocolHeader(const std::uint8_t* data)
    : SubProtocolHeader(RTFP, data),
      msgType(static_cast<TransportProtocolMsgType>((data[0] >> kMsgTypeShift) & kRTFPMsgTypeMask)),
      seqID(data[1] & kSeqIDMask),
      fragmented((data[1] & kFragmentedBit) != 0),
      reliable((data[1] & kReliableBit) != 0)
{
    if (fragmented) {
        wnd = data[0] & kWndMask;
    }
    switch (msgType) {
    case TRANSPORT_DATA:
        if (fragmented) {
            frm = (data[1] >> kFrmShift) & kFrmMask;
            // The count is stored less one so that 1 to 32 fit in 5 bits. With data[2] = 0x1A and
            // data[3] = 0x2C, fCount is 3 + 1 = 4 and packetSize is 0x22C = 556.
            fCount = static_cast<std::uint8_t>((data[2] >> kFCountShift) + 1);
            packetSize = static_cast<std::uint16_t>(((data[2] & kPacketSizeHighMask) << 8) | data[3]);
        }
        break;
    case TRANSPORT_ACK:
        if (fragmented) {
            frameBits = data[2] & kFrameBitsMask;
        }
        break;
    case TRANSPORT_ERROR:
        error = static_cast<TransportProtocolErrorType>(data[2]);
        break;
    }
    length = kindLength();
}

// The kind stays at its default, TRANSPORT_DATA, which the length calculation depends on. No
// argument is checked against its wire range here.
TransportProtocolHeader::TransportProtocolHeader(bool fragmented, bool reliable, std::uint8_t seqID,
                                                 std::uint16_t packetSize, std::uint8_t fCount, std::uint8_t wnd,
                                                 std::uint8_t frm, std::uint8_t version)
    : SubProtocolHeader(RTFP, version),
      seqID(seqID),
      fragmented(fragmented),
      reliable(reliable),
      wnd(wnd),
      frm(frm),
      fCount(fCount),
      packetSize(packetSize)
{
    length = kindLength();
}

// fCount is 0 in acknowledgements and errors, because they carry no frames.
TransportProtocolHeader::TransportProtocolHeader(std::uint8_t seqID, std::uint8_t version)
    : SubProtocolHeader(RTFP, version), msgType(TRANSPORT_ACK), seqID(seqID), reliable(true), fCount(0)
{
    length = kindLength();
}

TransportProtocolHeader::TransportProtocolHeader(std::uint8_t seqID, std::uint8_t wnd, std::uint8_t frameBits,
                                                 std::uint8_t version)
    : SubProtocolHeader(RTFP, version),
      msgType(TRANSPORT_ACK),
      seqID(seqID),
      fragmented(true),
      reliable(true),
      wnd(wnd),
      fCount(0),
      frameBits(frameBits)
{
    length = kindLength();
}

TransportProtocolHeader::TransportProtocolHeader(std::uint8_t seqID, TransportProtocolErrorType error,
                                                 std::uint8_t version)
    : SubProtocolHeader(RTFP, version), msgType(TRANSPORT_ERROR), seqID(seqID), reliable(true), fCount(0), error(error)
{
    length = kindLength();
}

// Reads msgType and fragmented, so both must be set before it is called. Kinds 3 to 7 fall through
// to 1.
std::uint32_t TransportProtocolHeader::kindLength() const
{
    switch (msgType) {
    case TRANSPORT_DATA: return fragmented ? kFragmentedDataLength : kRTFPShortLength;
    case TRANSPORT_ACK: return fragmented ? kWindowAckLength : kRTFPShortLength;
    case TRANSPORT_ERROR: return kErrorLength;
    }
    return 1;
}

void TransportProtocolHeader::getBytes(std::vector<std::uint8_t>& out) const
{
    // Checked before anything is appended, so out is unchanged when this throws. An unknown kind
    // has a length of 1, which leaves no room for the second byte written below.
    if (msgType != TRANSPORT_DATA && msgType != TRANSPORT_ACK && msgType != TRANSPORT_ERROR) {
        throw std::runtime_error("TransportProtocolHeader: unknown msg type");
    }
    // Recomputed because the public fields may have changed since construction, and the base call
    // has to add as many bytes as are filled in below.
    length = kindLength();
    const auto first = out.size();
    SubProtocolHeader::getBytes(out);
    // Taken after the base call, since growing the vector can move its storage.
    std::uint8_t* bytes = out.data() + first;
    bytes[0] |= static_cast<std::uint8_t>(msgType << kMsgTypeShift);
    // Only the low four bits of seqID go out, so an unassigned 255 would be sent as 15. Assign the
    // id first.
    bytes[1] = static_cast<std::uint8_t>((fragmented ? kFragmentedBit : 0) | (reliable ? kReliableBit : 0) |
                                         (seqID & kSeqIDMask));
    if (msgType == TRANSPORT_DATA && fragmented) {
        bytes[0] |= wnd & kWndMask;
        bytes[1] |= (frm & kFrmMask) << kFrmShift;
        // fCount - 1 in bits 7-3, modulo 32.
        bytes[2] = static_cast<std::uint8_t>(((fCount << kFCountShift) | ((packetSize >> 8) & kPacketSizeHighMask)) -
                                             (1u << kFCountShift));
        // The cast keeps the low 8 bits; with the 3 above, sizes up to 2047 survive.
        bytes[3] = static_cast<std::uint8_t>(packetSize);
    } else if (msgType == TRANSPORT_ACK && fragmented) {
        bytes[0] |= wnd & kWndMask;
        // Four bits are enough, as frm numbers the frames of a window from 0 to 3.
        bytes[2] = frameBits & kFrameBitsMask;
    } else if (msgType == TRANSPORT_ERROR) {
        bytes[2] = static_cast<std::uint8_t>(error);
    }
}

std::wstring TransportProtocolHeader::toString() const
{
    std::wstring text = SubProtocolHeader::toString() + L", fragmented=" + utils::boolToString(fragmented) +
                        L", reliable=" + utils::boolToString(reliable) + L", msgType=" +
                        std::to_wstring(static_cast<std::uint32_t>(msgType)) + L", seqID=" + std::to_wstring(seqID);
    // Shows the optional fields just for the kinds that send them, so unused defaults do not look
    // like received values.
    if (msgType == TRANSPORT_DATA && fragmented) {
        text += L", wnd=" + std::to_wstring(wnd) + L", frm=" + std::to_wstring(frm) + L", fCount=" +
                std::to_wstring(fCount) + L", packetSize=" + std::to_wstring(packetSize);
    } else if (msgType == TRANSPORT_ACK && fragmented) {
        text += L", wnd=" + std::to_wstring(wnd) + L", frameBits=" + std::to_wstring(frameBits);
    } else if (msgType == TRANSPORT_ERROR) {
        text += L", error=" + getErrorName(error);
    }
    return text;
}

std::wstring TransportProtocolHeader::getErrorName(TransportProtocolErrorType error)
{
    switch (error) {
    case TRANSPORT_NO_ERROR: return L"No Error";
    case TRANSPORT_OUT_OF_MEMORY: return L"Out of Memory";
    case TRANSPORT_SEQ_ID_COMPLETED: return L"Seq.ID Completed";
    case TRANSPORT_SERVICE_UNAVAILABLE: return L"Service Unavailable";
    case TRANSPORT_ABORTED: return L"Aborted";
    }
    // The error code comes from a whole wire byte, so it can have no name; code 9 gives "9".
    return std::to_wstring(static_cast<std::uint32_t>(error));
}

std::shared_ptr<TransportProtocolHeader> TransportProtocolHeader::getHeader(const HeaderMap& headers)
{
    return detail::headerEntry<TransportProtocolHeader>(headers, RTFP, 1, TAVORIN_HERE,
                                                        L"getHeader: no transport header available");
}

}  // namespace tavorin
