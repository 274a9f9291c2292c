/*
 * Splits outgoing messages into frames, sends them one message at a time and repeats them until
 * they are acknowledged or given up. The first process() packs and queues a message; retry(),
 * called repeatedly, takes it from the queue, gives it a seqID and sends the frames that are due
 * through sendFrame(). The second process() handles the receiver's answers by changing states in
 * outMsg, and the next retry() acts on them. finish() releases the message and keeps its id, so
 * that late answers to it can be told from answers to its successor.
 */
#include <algorithm>

#include "io/TransportHandler.h"
#include "io/headers/APHeader.h"
#include "io/headers/GeneralProtocolHeader.h"
#include "io/headers/RTFPHeader.h"

namespace tavorin {
namespace {

constexpr std::size_t kLargestBody = 2047;
constexpr std::size_t kLargestFrame = 120;
constexpr std::uint32_t kMaxRetries = 5;
// Multiplies the limit to 25 retries for messages that carry an RRP header.
constexpr std::uint32_t kReprogrammingRetryFactor = 5;
constexpr std::int64_t kRetransmitMs = 350;
// Wait in milliseconds before repeating a frame after a busy answer. It doubles with each repeat
// up to the longest value: 25, 50, 100, 200, 250.
constexpr std::int32_t kFirstNackTimeout = 25;
constexpr std::int32_t kLongestNackTimeout = 250;

constexpr std::int32_t kFrameWaiting = 0;
constexpr std::int32_t kFrameSent = 1;
constexpr std::int32_t kFrameAcknowledged = 2;
// The receiving side marks a finished window with 2 in the same WindowInfo type, so window states
// of the two directions can't be compared.
constexpr std::int32_t kWindowInUse = 1;
constexpr std::int32_t kWindowAcknowledged = 3;
constexpr std::int32_t kMessageSending = 1;
constexpr std::int32_t kMessageDone = 2;


// Returns a changed copy, so that others who hold the old header object don't see its id change.
std::shared_ptr<TransportProtocolHeader> withSeqID(const TransportProtocolHeader& header, std::uint8_t seqID)
{
    auto copy = std::make_shared<TransportProtocolHeader>(header);
    copy->seqID = seqID;
    return copy;
}

// Frames of window `wnd` of a message of `totalFrames` frames, as the
// acknowledgement counts them.
unsigned framesOfAcknowledgedWindow(unsigned wnd, unsigned totalFrames)
{
    return wnd == totalFrames / MessageInfo::kFramesPerWindow ? totalFrames % MessageInfo::kFramesPerWindow : MessageInfo::kFramesPerWindow;
}

std::int64_t elapsedMs(TransportTime since, TransportTime now)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(now - since).count();
}

}  // namespace

TransportOutputHandler::TransportOutputHandler(TransportHandler* handler) : handler(handler) {}

// Counts through 0 to 15 and then starts again at 0.
std::uint8_t TransportOutputHandler::nextSeqID()
{
    seqID = static_cast<std::uint8_t>((seqID + 1) & 0x0F);
    return seqID;
}

// Queues the message without sending anything; retry() does that. Returns false, with nothing
// queued, if the address is missing or the body is too large. The caller's map is rewritten: it
// ends up with just the AP and RTFP entries, the latter still without a real seqID.
bool TransportOutputHandler::process(const std::shared_ptr<HeaderMap>& headers,
                                     const std::vector<std::uint8_t>& payload, bool reliable)
{
    if (!headers || !AddressingProtocolHeader::getHeader(*headers)) {
        TAVORIN_LOG(0, L"HeaderMap=nullptr or no AddressingProtocolHeader");
        return false;
    }
    MessageInfo message;
    if (!createMessage(headers, payload, message)) {
        TAVORIN_LOG(0, L"Payload size too large.");
        return false;
    }
    (*headers)[RTFP] = std::make_shared<TransportProtocolHeader>(
        message.totalFrames > 1, reliable, kNoSeqID, static_cast<std::uint16_t>(message.payload.size()),
        message.totalFrames, 0, 0, 0);
    // The message keeps a map of its own: its frames' headers are written
    // from the retry thread, while the caller may still read its map.
    message.headers = std::make_shared<HeaderMap>(*headers);
    queue.push_back(std::move(message));
    return true;
}

bool TransportOutputHandler::createMessage(const std::shared_ptr<HeaderMap>& headers,
                                           const std::vector<std::uint8_t>& payload, MessageInfo& out)
{
    // The address is copied and taken out first because the remaining headers are serialized into
    // the body, where it must not appear.
    const auto address = std::make_shared<AddressingProtocolHeader>(*AddressingProtocolHeader::getHeader(*headers));
    headers->erase(AP);
    std::vector<std::uint8_t> body = GeneralProtocolHeader::getBytes(*headers);
    body.insert(body.end(), payload.begin(), payload.end());
    if (body.size() > kLargestBody) {
        return false;
    }
    const auto rrp = headers->find(RRP);
    // Has to be read before clear() below removes the entry.
    const bool reprogramming = rrp != headers->end() && rrp->second;
    headers->clear();
    (*headers)[AP] = address;

    out = MessageInfo(headers, body);
    // Splits into as few frames as fit and spreads the bytes evenly. A body of 250 bytes gives 3
    // frames of 84 bytes, the last with 82 real bytes, not 120, 120 and 10. An empty body still
    // gives one frame, of size 0.
    const std::size_t frames = std::max<std::size_t>(1, (body.size() + kLargestFrame - 1) / kLargestFrame);
    out.totalFrames = static_cast<std::uint8_t>(frames);
    out.frameSize = static_cast<std::uint16_t>((body.size() + frames - 1) / frames);
    out.state = kMessageSending;
    const auto now = handler->now();
    const std::uint32_t maxRetries = reprogramming ? kMaxRetries * kReprogrammingRetryFactor : kMaxRetries;
    for (unsigned i = 0; i < frames; ++i) {
        out.windows[i / MessageInfo::kFramesPerWindow].state = kWindowInUse;
        out.frame(i) = FrameInfo(now, maxRetries);
    }
    return true;
}

// One step of the sending loop. It starts the next queued message if none is active, then walks
// through its frames and sends those that are new or overdue.
void TransportOutputHandler::retry()
{
    if (!outMsg || outMsg->state == kMessageDone) {
        // Records the id of the finished message before the next one takes its place.
        finish();
        if (queue.empty()) {
            return;
        }
        outMsg = std::make_shared<MessageInfo>(std::move(queue.front()));
        queue.pop_front();
    }
    auto transport = TransportProtocolHeader::getHeader(*outMsg->headers);
    if (!transport) {
        outMsg.reset();
        return;
    }
    // The id is assigned when sending starts, not when queuing, so ids follow the order of
    // sending.
    if (transport->seqID == kNoSeqID) {
        transport = withSeqID(*transport, nextSeqID());
        (*outMsg->headers)[RTFP] = transport;
    }
    // The frames' headers replace the map's entry; keep the message's own.
    const TransportProtocolHeader message = *transport;
    const auto now = handler->now();
    MessageInfo& msg = *outMsg;

    bool allComplete = true;
    bool resent = false;
    bool unreliableSent = false;
    for (unsigned i = 0; i < msg.totalFrames; ++i) {
        const unsigned w = i / MessageInfo::kFramesPerWindow;
        if (msg.windows[w].state == kWindowAcknowledged) {
            if (allComplete) {
                // As long as no open window has been met, this moves on to the first window that
                // still lacks an acknowledgement.
                msg.windowPending = static_cast<std::uint8_t>(w + 1);
            }
            // Jumps to the window's last frame; the loop's increment then lands on the first frame
            // of the next window.
            i = (w + 1) * MessageInfo::kFramesPerWindow - 1;
            continue;
        }
        FrameInfo& frame = msg.frame(i);
        if (frame.state == kFrameAcknowledged) {
            allComplete = false;
        } else if (frame.state == kFrameSent) {
            allComplete = false;
            bool due = false;
            if (msg.receivedBusy) {
                due = elapsedMs(frame.timestamp, now) >= msg.nackTimeout;
                if (due) {
                    // Doubled per repeated frame, so within one pass the frames after this one
                    // need a longer wait to be due.
                    msg.nackTimeout = std::min(msg.nackTimeout * 2, kLongestNackTimeout);
                }
            } else {
                due = elapsedMs(frame.timestamp, now) >= kRetransmitMs;
            }
            if (!due) {
                continue;
            }
            // The first transmission already sets retries to 1. With a limit of 5 a frame
            // therefore goes out 6 times in total, and the message is dropped when the wait after
            // the last one has passed too.
            if (frame.retries > frame.maxRetries) {
                TAVORIN_LOG(0, L"Number of retries exceeded for frame=" << frame.toString() << L", "
                                                                        << msg.toString());
                msg.receivedBusy = false;
                finish();
                return;
            }
            resent = true;
            sendFrame(i, message, now, unreliableSent);
        } else if (frame.state == kFrameWaiting && w <= msg.windowPending + 1u) {
            // Reliable sending stays within two windows: the first unacknowledged one and the one
            // after it. With windowPending at 0, frames of windows 0 and 1 may go out, while
            // window 2 waits until window 0 is acknowledged.
            allComplete = false;
            frame.retries = 0;
            frame.state = kFrameSent;
            sendFrame(i, message, now, unreliableSent);
        } else {
            allComplete = false;
            // Unreliable messages get no acknowledgements to wait for, so frames beyond that limit
            // go out in the same pass.
            if (!message.reliable) {
                sendFrame(i, message, now, unreliableSent);
            }
        }
    }
    if (resent) {
        // Cleared after the loop, because the due test and sendFrame() read the flag for each
        // frame. Another busy answer has to set it again.
        msg.receivedBusy = false;
    }
    // An unreliable message is done after a single pass.
    if (unreliableSent) {
        finish();
    }
}

// Does nothing without an active message, so finishedSeqID then keeps its value.
void TransportOutputHandler::finish()
{
    if (outMsg) {
        if (const auto transport = TransportProtocolHeader::getHeader(*outMsg->headers)) {
            finishedSeqID = transport->seqID;
        }
        outMsg.reset();
    }
}

// Sends frame index of outMsg. The header fields come from message, the caller's copy, because the
// map's entry is replaced here for each frame.
void TransportOutputHandler::sendFrame(unsigned index, const TransportProtocolHeader& message, TransportTime now,
                                       bool& unreliableSent)
{
    MessageInfo& msg = *outMsg;
    if (!message.reliable) {
        unreliableSent = true;
    }
    (*msg.headers)[RTFP] = std::make_shared<TransportProtocolHeader>(
        message.fragmented, message.reliable, message.seqID, message.packetSize, message.fCount,
        static_cast<std::uint8_t>(index / MessageInfo::kFramesPerWindow), static_cast<std::uint8_t>(index % MessageInfo::kFramesPerWindow), 0);
    // Both ends are clamped to the payload, and the short last frame is then filled with zeros.
    // The receiver needs equal frame sizes to compute offsets, and cuts the filling off by
    // packetSize.
    const std::size_t first = std::min<std::size_t>(std::size_t{index} * msg.frameSize, msg.payload.size());
    const std::size_t last = std::min<std::size_t>(first + msg.frameSize, msg.payload.size());
    std::vector<std::uint8_t> bytes(msg.payload.begin() + first, msg.payload.begin() + last);
    bytes.resize(msg.frameSize, 0);
    handler->ScheduleMessage(msg.headers, bytes);
    FrameInfo& frame = msg.frame(index);
    // A busy receiver is not a lost frame, so such repeats don't use up the retry limit.
    frame.retries = msg.receivedBusy ? 0 : frame.retries + 1;
    frame.timestamp = now;
}

// Applies an answer from the receiver to the active message. It sends nothing itself.
void TransportOutputHandler::process(const TransportProtocolHeader& received)
{
    if (!outMsg) {
        TAVORIN_LOG(1, L"No output message: " << received.toString());
        return;
    }
    MessageInfo& msg = *outMsg;
    const auto transport = TransportProtocolHeader::getHeader(*msg.headers);
    if (!transport) {
        return;
    }
    if (received.seqID != transport->seqID) {
        TAVORIN_LOG(0, L"addrID=" << handler->GetAddrID() << L", Wrong seqID: " << received.toString());
        // A late answer about the message before, or a "completed" for any
        // other: the node would take this message under that id for a
        // repeat, call it completed and never deliver it.
        const bool late = received.seqID == finishedSeqID || received.error == TRANSPORT_SEQ_ID_COMPLETED;
        if (!late && received.reliable && received.msgType == TRANSPORT_ERROR && received.wnd == 0 &&
            received.frameBits == 0) {
            // The receiver asks for another id. The header in the map is replaced, and later calls
            // of retry() take the id from there.
            TAVORIN_LOG(-1, L"Reset seqID to " << unsigned{received.seqID});
            (*msg.headers)[RTFP] = withSeqID(*transport, received.seqID);
        }
        return;
    }
    switch (received.msgType) {
    case TRANSPORT_ACK:
        TAVORIN_LOG(1, L"Received ACK " << received.toString());
        if (!received.fragmented) {
            // An unfragmented message has a single frame, so the acknowledgement covers it
            // completely.
            msg.state = kMessageDone;
        } else {
            WindowInfo& window = msg.windows[received.wnd % MessageInfo::kWindows];
            const unsigned count = framesOfAcknowledgedWindow(received.wnd, msg.totalFrames);
            bool everyBit = true;
            for (unsigned k = 0; k < count; ++k) {
                FrameInfo& frame = window.frames[k];
                // Bit k stands for frame k of the window: frameBits 0b101 acknowledges frames 0
                // and 2 and leaves frame 1 open.
                if ((received.frameBits >> k & 1) != 0) {
                    frame.state = kFrameAcknowledged;
                } else {
                    everyBit = false;
                    if (frame.state == kFrameAcknowledged) {
                        // The receiver no longer has a frame it once confirmed, so it is sent anew
                        // with a fresh retry count. A frame in the sent state is left alone and
                        // repeated when its own timer runs out.
                        frame.state = kFrameWaiting;
                    }
                }
            }
            if (everyBit) {
                window.state = kWindowAcknowledged;
            } else if (window.state == kWindowAcknowledged) {
                // Its cleared frames must go out again.
                window.state = kWindowInUse;
            }
            // Windows beyond the message's frames must be left out, since their state has no
            // bearing on whether it is complete.
            const unsigned usedWindows = (msg.totalFrames + MessageInfo::kFramesPerWindow - 1) / MessageInfo::kFramesPerWindow;
            const bool allAcknowledged =
                std::all_of(msg.windows.begin(), msg.windows.begin() + usedWindows,
                            [](const WindowInfo& used) { return used.state == kWindowAcknowledged; });
            if (allAcknowledged) {
                msg.state = kMessageDone;
            }
        }
        // The receiver is answering again, so the next busy phase starts with the short wait.
        msg.nackTimeout = kFirstNackTimeout;
        break;
    case TRANSPORT_ERROR:
        TAVORIN_LOG(1, L"Received error=" << received.toString());
        if (received.error == TRANSPORT_SEQ_ID_COMPLETED) {
            // Counts as success: the receiver had delivered this id already and its
            // acknowledgement was missed.
            msg.state = kMessageDone;
        } else if (received.error == TRANSPORT_SERVICE_UNAVAILABLE) {
            // Just a flag; retry() then uses the shorter busy timeout in place of kRetransmitMs.
            msg.receivedBusy = true;
        }
        break;
    default:
        TAVORIN_LOG(0, L"Invalid packet type: " << received.toString());
        break;
    }
}

}  // namespace tavorin
