// The reliable fragmenting transport between the computer and one node: a
// message is cut into frames of at most 120 bytes, four to a window, sent
// and retransmitted until the node acknowledges them; frames from the node
// are reassembled, acknowledged and delivered to the link. One endpoint per
// link and node address, each with a retry thread ticking every 10 ms.
#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "io/headers/SubProtocolHeader.h"

namespace tavorin {

class AddressingProtocolHeader;
class QDPConnection;
class TransportHandler;
class TransportProtocolHeader;

using TransportTime = std::chrono::system_clock::time_point;

// A sequence id not yet given out, or none.
inline constexpr std::uint8_t kNoSeqID = 255;
// Where the endpoint takes "now" from.
using TransportClock = std::function<TransportTime()>;

struct TransportHandlerOptions {
    // The system clock when empty.
    TransportClock clock;
    // Without the thread the owner steps retry() and ackCheck() itself.
    bool retryThread = true;
};

// Sending: 0 not sent or to be sent again, 1 sent, 2 acknowledged.
// Receiving: 0 missing, 1 received.
struct FrameInfo {
    std::int32_t state = 0;
    TransportTime timestamp{};
    std::uint32_t retries = 0;
    std::uint32_t maxRetries = 0;

    FrameInfo() = default;
    FrameInfo(TransportTime now, std::uint32_t maxRetries);
    std::wstring toString() const;
};

// Sending: 0 not in use, 1 in use, 3 acknowledged.
// Receiving: 0 nothing received, 1 some frames, 2 all frames.
struct WindowInfo {
    std::int32_t state = 0;
    std::array<FrameInfo, 4> frames{};

    std::wstring toString() const;
};

// One message of either side. Frame i is frame i mod 4 of window i div 4.
struct MessageInfo {
    static constexpr unsigned kFramesPerWindow = 4;
    static constexpr unsigned kWindows = 8;

    // Sending: 0 empty, 1 being sent, 2 done. Receiving: 1 collecting, 2 complete.
    std::int32_t state = 0;
    // Sending: the addressing header and the transport header of the frame
    // being sent. Receiving: the header map of the first frame.
    std::shared_ptr<HeaderMap> headers;
    // The body being sent, or the reassembly buffer.
    std::vector<std::uint8_t> payload;
    std::array<WindowInfo, kWindows> windows{};
    std::uint8_t totalFrames = 0;
    std::uint16_t frameSize = 0;
    // First window not yet completely acknowledged.
    std::uint8_t windowPending = 0;
    // The node answered "Service Unavailable".
    bool receivedBusy = false;
    // Milliseconds between repetitions while the node is busy.
    std::int32_t nackTimeout = 25;
    TransportTime lastActivity{};

    MessageInfo() = default;
    MessageInfo(std::shared_ptr<HeaderMap> headers, const std::vector<std::uint8_t>& payload);

    FrameInfo& frame(unsigned index) { return windows[index / kFramesPerWindow].frames[index % kFramesPerWindow]; }
    std::wstring toString() const;
};

class TransportOutputHandler {
public:
    explicit TransportOutputHandler(TransportHandler* handler);

    // Queues a message; false (logged) without an addressing header or for a
    // body above 2047 bytes. Leaves the addressing and transport headers in
    // the map.
    bool process(const std::shared_ptr<HeaderMap>& headers, const std::vector<std::uint8_t>& payload, bool reliable);
    // The body (the map's other sub-headers, then the payload) and its frame
    // layout; false for a body above 2047 bytes.
    bool createMessage(const std::shared_ptr<HeaderMap>& headers, const std::vector<std::uint8_t>& payload,
                       MessageInfo& out);
    // Applies a received acknowledgement or error.
    void process(const TransportProtocolHeader& received);
    // One send pass: starts the next message, sends what is due.
    void retry();
    // 1 … 15, 0, 1 …
    std::uint8_t nextSeqID();

    // Messages queued or being sent.
    std::size_t pending() const { return queue.size() + (outMsg ? 1 : 0); }

private:
    // Writes frame `index` of the current message.
    void sendFrame(unsigned index, const TransportProtocolHeader& message, TransportTime now, bool& unreliableSent);
    // Ends the current message, done or given up.
    void finish();

    TransportHandler* handler;
    std::uint8_t seqID = 0;
    // The id of the message that ended last.
    std::uint8_t finishedSeqID = kNoSeqID;
    std::shared_ptr<MessageInfo> outMsg;
    std::deque<MessageInfo> queue;
};

class TransportInputHandler {
public:
    explicit TransportInputHandler(TransportHandler* handler);

    // One received data frame: its addressing and transport headers and the
    // bytes behind the transport header.
    void process(const std::shared_ptr<HeaderMap>& headers, const std::vector<std::uint8_t>& payload);
    // The timer part: acknowledges windows that wait, drops idle and aborted
    // messages, forgets the last delivered sequence id.
    void ackCheck();
    // True while a message is being collected: only then has the timer work.
    bool Collecting() const { return inMsg != nullptr; }

private:
    // Stores a fragment; false (logged) when it lies outside the message.
    bool storeFragment(const TransportProtocolHeader& frame, const AddressingProtocolHeader& address,
                       const std::vector<std::uint8_t>& payload, TransportTime now);
    void deliver(const TransportProtocolHeader& frame, const AddressingProtocolHeader& address, TransportTime now);

    TransportHandler* handler;
    std::shared_ptr<MessageInfo> inMsg;
    std::uint8_t prevSeqID = kNoSeqID;
    TransportTime lastDelivery{};
};

class TransportHandler {
public:
    // Starts the retry thread named "RTFP retry <addrID>-<link name>".
    TransportHandler(const std::shared_ptr<QDPConnection>& connection, unsigned addrID,
                     TransportHandlerOptions options = {});
    // Stops and joins the retry thread; never call it on that thread.
    ~TransportHandler();
    TransportHandler(const TransportHandler&) = delete;
    TransportHandler& operator=(const TransportHandler&) = delete;

    // Queues the message and sends what is due; true when queued (not when
    // delivered). The map keeps only its addressing and transport headers.
    bool Transmit(const std::shared_ptr<HeaderMap>& headers, const std::vector<std::uint8_t>& payload, bool reliable);
    // A received frame: the addressing and transport headers and the bytes
    // behind the transport header. False when refused.
    bool Receive(const std::shared_ptr<HeaderMap>& headers, const std::vector<std::uint8_t>& payload);
    // Writes one frame through the link.
    void ScheduleMessage(const std::shared_ptr<HeaderMap>& headers, const std::vector<std::uint8_t>& payload);
    // Sends `answer` back to the sender of `received`.
    void SendAck(const TransportProtocolHeader& answer, const AddressingProtocolHeader& received);
    // Hands a complete message body to the link.
    void ProcessMessage(const AddressingProtocolHeader& address, const std::vector<std::uint8_t>& body);
    // The next answer to the incoming message goes out as "Aborted" and the
    // message is dropped. Takes no lock.
    void AbortTransmission();

    // One tick of each side, as the retry thread runs them.
    void retry();
    void ackCheck();
    // The body of the retry thread.
    void retryCheck();

    unsigned GetAddrID() const { return addrID; }
    TransportTime now() const;
    // Messages queued or being sent.
    std::size_t PendingOutput() const;

private:
    friend class TransportInputHandler;

    // A message waits to be sent or acknowledged, or one is being collected.
    bool HasTimerWork();
    void WakeRetryThread();

    std::shared_ptr<QDPConnection> connection;
    const unsigned addrID;
    const TransportClock clock;
    TransportInputHandler inputHandler;
    TransportOutputHandler outputHandler;
    std::mutex inputMutex;
    mutable std::mutex outputMutex;
    std::atomic<bool> stopRequested{false};
    // Wakes the retry thread from its sleep when stopping.
    std::mutex wakeMutex;
    std::condition_variable wake;
    // Set by a message sent or received while the thread sleeps without
    // work: it then looks at once.
    bool workArrived = false;
    std::atomic<bool> idleWait{false};
    std::thread retryThread;
    std::atomic<bool> abortRequested{false};
    std::atomic<std::uint8_t> abortSeqID{kNoSeqID};
};

}  // namespace tavorin
