/*
 * Rebuilds one incoming message at a time from its transport frames and hands the finished body to
 * the handler. process() answers or refuses frames that don't fit the message in inMsg,
 * storeFragment() puts a fragment into the buffer and marks its window, and deliver() passes the
 * body on once the windows are full. ackCheck() has to be called repeatedly, because it reports
 * partly filled windows and drops messages that stall. These paths share inMsg, prevSeqID and
 * lastDelivery, so a delivered id is still recognised after its message is gone.
 */
#include <algorithm>
#include <cstring>

#include "io/TransportHandler.h"
#include "io/headers/APHeader.h"
#include "io/headers/RTFPHeader.h"

namespace tavorin {
namespace {

// How long a repeat of the last delivered seqID is answered as completed. The limit matters
// because the sender reuses its 16 ids, and a new message under an old id must get through.
constexpr std::chrono::milliseconds kForgetDelivered{2001};
constexpr std::chrono::milliseconds kWindowAckDelay{250};
constexpr std::chrono::milliseconds kIdleMessage{10001};

// State 0 in a frame or window means nothing has arrived yet; the code tests for it as a literal.
constexpr std::int32_t kFrameReceived = 1;
constexpr std::int32_t kWindowPartial = 1;
constexpr std::int32_t kWindowComplete = 2;
constexpr std::int32_t kMessageCollecting = 1;
constexpr std::int32_t kMessageComplete = 2;


// Rounds up so that a partly used last window counts, and caps the result at kWindows so that
// loops over the windows array stay inside it.
unsigned windowCount(unsigned fCount)
{
    return std::min<unsigned>((fCount + MessageInfo::kFramesPerWindow - 1) / MessageInfo::kFramesPerWindow, MessageInfo::kWindows);
}

// Bit j set = frame j of the window received.
std::uint8_t receivedBits(const WindowInfo& window, unsigned frames)
{
    std::uint8_t bits = 0;
    for (unsigned j = 0; j < frames; ++j) {
        if (window.frames[j].state == kFrameReceived) {
            bits = static_cast<std::uint8_t>(bits | 1u << j);
        }
    }
    return bits;
}

}  // namespace

TransportInputHandler::TransportInputHandler(TransportHandler* handler) : handler(handler) {}

void TransportInputHandler::process(const std::shared_ptr<HeaderMap>& headers,
                                    const std::vector<std::uint8_t>& payload)
{
    if (!headers) {
        TAVORIN_LOG(0, L"HeaderMap=nullptr");
        return;
    }
    const auto frame = TransportProtocolHeader::getHeader(*headers);
    const auto address = AddressingProtocolHeader::getHeader(*headers);
    if (!frame || !address || frame->msgType != TRANSPORT_DATA) {
        TAVORIN_LOG(0, L"No transport or addressing header, or incorrect msgType");
        return;
    }
    if (inMsg) {
        const auto collected = TransportProtocolHeader::getHeader(*inMsg->headers);
        if (collected && frame->seqID != collected->seqID) {
            TAVORIN_LOG(0, L"Incorrect seqID: header=" << unsigned{frame->seqID}
                                                       << L", inMsg=" << unsigned{collected->seqID});
            // The message being collected keeps its place. The sender of the other one gets a busy
            // answer and tries again later.
            handler->SendAck(TransportProtocolHeader(frame->seqID, TRANSPORT_SERVICE_UNAVAILABLE, 0), *address);
            return;
        }
    } else if (frame->seqID == prevSeqID && handler->now() - lastDelivery < kForgetDelivered) {
        TAVORIN_LOG(0, L"received old seqID: headerSeqID=" << unsigned{frame->seqID}
                                                           << L", prevSeqID=" << unsigned{prevSeqID});
        // The body was delivered already, so the repeat is not collected again. This answer lets a
        // sender that missed the acknowledgement stop.
        handler->SendAck(TransportProtocolHeader(frame->seqID, TRANSPORT_SEQ_ID_COMPLETED, 0), *address);
        return;
    }
    const auto now = handler->now();
    if (!inMsg) {
        inMsg = std::make_shared<MessageInfo>(headers, std::vector<std::uint8_t>());
        // Whichever frame arrives first fixes the frame size. That works for a late fragment too,
        // because the sender pads its last frame to the size of the others.
        inMsg->frameSize = static_cast<std::uint16_t>(payload.size());
        inMsg->state = kMessageCollecting;
        inMsg->totalFrames = frame->fragmented ? frame->fCount : 1;
        std::size_t size = std::size_t{inMsg->totalFrames} * inMsg->frameSize;
        if (size < frame->packetSize) {
            TAVORIN_LOG(0, L"Inconsistent transport: fCount*frmSize=" << size << L", transport packetSize="
                                                                      << frame->packetSize);
            // Grows the buffer to the announced size, so the missing tail reads as zeros. With 2
            // frames of 50 bytes and a packetSize of 120, it holds 120 bytes instead of 100.
            size = frame->packetSize;
        }
        inMsg->payload.assign(size, 0);
    }
    inMsg->lastActivity = now;
    if (!frame->fragmented) {
        if (payload.size() > inMsg->frameSize) {
            TAVORIN_LOG(0, L"Transport frame longer than its message dropped: nrBytes=" << payload.size()
                                                                                         << L", frameSize="
                                                                                         << inMsg->frameSize);
            return;
        }
        std::copy(payload.begin(), payload.end(), inMsg->payload.begin());
        inMsg->state = kMessageComplete;
        if (frame->reliable) {
            // The acknowledgement goes out before deliver() runs the message's processing, so the
            // sender does not wait for that.
            handler->SendAck(TransportProtocolHeader(frame->seqID, 0), *address);
        }
        deliver(*frame, *address, now);
        return;
    }
    if (!storeFragment(*frame, *address, payload, now)) {
        return;
    }
    const unsigned windows = windowCount(frame->fCount);
    const bool complete = std::all_of(inMsg->windows.begin(), inMsg->windows.begin() + windows,
                                      [](const WindowInfo& window) { return window.state == kWindowComplete; });
    // deliver() resets inMsg, so nothing may touch the message after this call.
    if (complete && inMsg->state == kMessageCollecting) {
        inMsg->state = kMessageComplete;
        deliver(*frame, *address, now);
    }
}

// Returns false when the frame lies outside the message and was dropped, true when it was stored
// or was a duplicate. Needs inMsg to be set.
bool TransportInputHandler::storeFragment(const TransportProtocolHeader& frame, const AddressingProtocolHeader& address,
                                          const std::vector<std::uint8_t>& payload, TransportTime now)
{
    MessageInfo& msg = *inMsg;
    const unsigned w = frame.wnd;
    const unsigned index = w * MessageInfo::kFramesPerWindow + frame.frm;
    // The buffer holds totalFrames frames of frameSize bytes.
    if (index >= msg.totalFrames || payload.size() > msg.frameSize) {
        TAVORIN_LOG(0, L"Transport frame outside its message dropped: wnd=" << w << L", frm=" << unsigned{frame.frm}
                                                                            << L", nrBytes=" << payload.size()
                                                                            << L", totalFrames="
                                                                            << unsigned{msg.totalFrames}
                                                                            << L", frameSize=" << msg.frameSize);
        return false;
    }
    WindowInfo& window = msg.windows[w];
    if (window.state == 0) {
        window.state = kWindowPartial;
    }
    FrameInfo& stored = window.frames[frame.frm];
    stored.timestamp = now;
    // A duplicate leaves the stored bytes alone, but it has renewed the timestamp above and can
    // still trigger the acknowledgement below.
    if (stored.state == 0) {
        std::copy(payload.begin(), payload.end(), msg.payload.begin() + std::size_t{index} * msg.frameSize);
        stored.state = kFrameReceived;
    }
    // The window that starts at the last incomplete group has just the remainder. With 8 frames
    // per window and 18 in total, window 2 has 2 frames and a mask of 0b11, while windows 0 and 1
    // use 0xFF.
    const unsigned frames = w == msg.totalFrames / MessageInfo::kFramesPerWindow ? msg.totalFrames % MessageInfo::kFramesPerWindow : MessageInfo::kFramesPerWindow;
    const std::uint8_t mask = static_cast<std::uint8_t>((1u << frames) - 1);
    const std::uint8_t bits = receivedBits(window, MessageInfo::kFramesPerWindow);
    // Also true for a repeat in a window that is already complete, so a lost acknowledgement is
    // sent again while other windows are still open.
    if ((bits & mask) == mask) {
        window.state = kWindowComplete;
        if (frame.reliable) {
            handler->SendAck(TransportProtocolHeader(frame.seqID, static_cast<std::uint8_t>(w), bits, 0), address);
        }
    }
    return true;
}

void TransportInputHandler::deliver(const TransportProtocolHeader& frame, const AddressingProtocolHeader& address,
                                    TransportTime now)
{
    const auto collected = TransportProtocolHeader::getHeader(*inMsg->headers);
    std::vector<std::uint8_t> body = std::move(inMsg->payload);
    if (collected && collected->fragmented) {
        // Drops the zero bytes that fill up the last frame.
        body.resize(frame.packetSize, 0);
    }
    // The id and the time are recorded before the message is released, so that process() can
    // recognise late repeats.
    prevSeqID = collected ? collected->seqID : frame.seqID;
    lastDelivery = now;
    // Released before the handler runs, so inMsg is already free for the next message if
    // processing leads back here.
    inMsg.reset();
    handler->ProcessMessage(address, body);
}

// Periodic upkeep: forgets the delivered id when its time is over, acknowledges windows that stay
// incomplete, and discards a message that is aborted or idle.
void TransportInputHandler::ackCheck()
{
    const auto now = handler->now();
    if (now - lastDelivery >= kForgetDelivered) {
        prevSeqID = kNoSeqID;
    }
    if (!inMsg || !inMsg->headers) {
        inMsg.reset();
        return;
    }
    const auto transport = TransportProtocolHeader::getHeader(*inMsg->headers);
    const auto address = AddressingProtocolHeader::getHeader(*inMsg->headers);
    if (!transport || !address || !transport->fragmented || handler->abortSeqID == transport->seqID) {
        inMsg.reset();
        return;
    }
    MessageInfo& msg = *inMsg;
    const unsigned windows = windowCount(transport->fCount);
    for (unsigned w = 0; w < windows; ++w) {
        WindowInfo& window = msg.windows[w];
        if (window.state != kWindowPartial) {
            continue;
        }
        const unsigned remainder = msg.totalFrames % MessageInfo::kFramesPerWindow;
        // A remainder of 0 means the last window is full, hence the extra test. With 8 per window,
        // 16 frames give 8 for window 1, and 18 frames give 2 for window 2.
        const unsigned frames = w == windows - 1 && remainder != 0 ? remainder : MessageInfo::kFramesPerWindow;
        const std::uint8_t bits = receivedBits(window, frames);
        // Starting from now means a window without received frames has waited 0 ms and is skipped.
        TransportTime oldest = now;
        for (unsigned j = 0; j < frames; ++j) {
            if (window.frames[j].state == kFrameReceived) {
                oldest = std::min(oldest, window.frames[j].timestamp);
            }
        }
        if (now - oldest < kWindowAckDelay) {
            continue;
        }
        // Restarts the delay, so a window that stays incomplete is reported about every 250 ms and
        // not on every call.
        for (unsigned j = 0; j < frames; ++j) {
            window.frames[j].timestamp = now;
        }
        if (transport->reliable) {
            TAVORIN_LOG(1, L"SendAck for pending window.");
            handler->SendAck(TransportProtocolHeader(transport->seqID, static_cast<std::uint8_t>(w), bits, 0),
                             *address);
        }
    }
    // Without this a sender that went silent would hold inMsg, and messages with other ids would
    // keep getting the busy answer.
    if (now - msg.lastActivity >= kIdleMessage) {
        inMsg.reset();
    }
}

}  // namespace tavorin
