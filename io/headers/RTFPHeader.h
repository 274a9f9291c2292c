// The transport sub-header: the control information of the reliable
// fragmenting transport (data, acknowledgement or error, sequence id,
// fragmentation and the window position of a frame).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "io/headers/SubProtocolHeader.h"

namespace tavorin {

// 3 bits on the wire; 3 to 7 can only be read.
enum TransportProtocolMsgType : std::uint32_t {
    TRANSPORT_DATA = 0,
    TRANSPORT_ACK = 1,
    TRANSPORT_ERROR = 2,
};

enum TransportProtocolErrorType : std::uint32_t {
    TRANSPORT_NO_ERROR = 0,
    TRANSPORT_OUT_OF_MEMORY = 1,
    // The message with this sequence id was delivered already.
    TRANSPORT_SEQ_ID_COMPLETED = 2,
    // The receiver is busy with another message.
    TRANSPORT_SERVICE_UNAVAILABLE = 3,
    TRANSPORT_ABORTED = 4,
};

// Data 2 bytes (4 fragmented), acknowledgement 2 (3 for a window), error 3.
class TransportProtocolHeader final : public SubProtocolHeader {
public:
    TransportProtocolMsgType msgType = TRANSPORT_DATA;
    // 0 to 15 on the wire; 255 while not yet assigned.
    std::uint8_t seqID = 0;
    bool fragmented = false;
    bool reliable = false;
    // 0 to 7.
    std::uint8_t wnd = 0;
    // 0 to 3.
    std::uint8_t frm = 0;
    // 1 to 32.
    std::uint8_t fCount = 1;
    // 11 bits on the wire.
    std::uint16_t packetSize = 0;
    // Window acknowledgement: bit k set = frame k received.
    std::uint8_t frameBits = 0;
    TransportProtocolErrorType error = TRANSPORT_NO_ERROR;

    // Reads the bytes the kind needs (a kind 3 to 7 counts as 1 byte long
    // but its second byte is read too).
    explicit TransportProtocolHeader(const std::uint8_t* data);
    // Data.
    TransportProtocolHeader(bool fragmented, bool reliable, std::uint8_t seqID, std::uint16_t packetSize,
                            std::uint8_t fCount, std::uint8_t wnd, std::uint8_t frm, std::uint8_t version);
    // Acknowledgement of an unfragmented message.
    TransportProtocolHeader(std::uint8_t seqID, std::uint8_t version);
    // Window acknowledgement.
    TransportProtocolHeader(std::uint8_t seqID, std::uint8_t wnd, std::uint8_t frameBits, std::uint8_t version);
    // Error.
    TransportProtocolHeader(std::uint8_t seqID, TransportProtocolErrorType error, std::uint8_t version);

    // Throws std::runtime_error for a kind other than data, acknowledgement
    // and error.
    void getBytes(std::vector<std::uint8_t>& out) const override;
    std::wstring toString() const override;

    static std::wstring getErrorName(TransportProtocolErrorType error);

    // The RTFP entry, or empty after a level-1 line.
    static std::shared_ptr<TransportProtocolHeader> getHeader(const HeaderMap& headers);

private:
    // The bytes of the kind on the wire.
    std::uint32_t kindLength() const;
};

}  // namespace tavorin
