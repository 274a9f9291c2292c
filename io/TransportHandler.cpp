/*
 * Ties the sending and receiving halves of the transport for one node to the link and to a timer
 * thread. Received data frames go to the input half, acknowledgements and errors to the output
 * half, and both halves send their frames back through the link. Each half has its own mutex, and
 * HasTimerWork() takes them one after the other. The thread repeats and acknowledges in short
 * ticks while there is work and otherwise sleeps until Transmit() or Receive() wakes it.
 */
#include "io/TransportHandler.h"

#include <cassert>
#include <exception>

#include "data/Strings.h"
#include "data/Threads.h"
#include "data/Times.h"
#include "io/AsyncThread.h"
#include "io/QDPConnection.h"
#include "io/headers/APHeader.h"
#include "io/headers/GeneralProtocolHeader.h"
#include "io/headers/RTFPHeader.h"

namespace tavorin {
namespace {

constexpr std::chrono::milliseconds kTransportHandlerTick{10};
// With nothing sent unacknowledged and nothing being collected the timer has
// no work: the thread sleeps until a message comes or goes. A thread per
// node waking a hundred times a second cost an idle link more than its data.
constexpr std::chrono::milliseconds kIdleTransportHandlerTick{1000};

// A message body may itself hold a transport header; handing it to an
// endpoint while a delivery runs on this thread would lock that endpoint's
// receiving side a second time.
thread_local bool t_delivering = false;

// Marks this thread as delivering for the length of a ProcessMessage() call. The destructor also
// clears the mark when parsing throws; otherwise the thread would refuse every later transport
// frame. It sets false rather than the earlier value, so scopes must not nest.
class DeliveryScope {
public:
    DeliveryScope() { t_delivering = true; }
    ~DeliveryScope() { t_delivering = false; }
    DeliveryScope(const DeliveryScope&) = delete;
    DeliveryScope& operator=(const DeliveryScope&) = delete;
};

}  // namespace

FrameInfo::FrameInfo(TransportTime now, std::uint32_t maxRetries) : timestamp(now), maxRetries(maxRetries) {}

std::wstring FrameInfo::toString() const
{
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(timestamp.time_since_epoch()).count();
    return L"FrameInfo state=" + std::to_wstring(state) + L", timestamp=" +
           utils::timeToString(static_cast<time_t>(seconds), L"%F %T", true) + L", retries=" +
           std::to_wstring(retries) + L", maxRetries=" + std::to_wstring(maxRetries);
}

std::wstring WindowInfo::toString() const { return L"WindowInfo state=" + std::to_wstring(state); }

// The header map is shared with the caller, so later changes to it show here; the payload is
// copied.
MessageInfo::MessageInfo(std::shared_ptr<HeaderMap> headers, const std::vector<std::uint8_t>& payload)
    : headers(std::move(headers)), payload(payload)
{
}

std::wstring MessageInfo::toString() const
{
    std::wstring text = L"MessageInfo: #bytes=" + std::to_wstring(payload.size()) + L", totalFrames=" +
                        std::to_wstring(totalFrames) + L", frameSize=" + std::to_wstring(frameSize) +
                        L", windowPending=" + std::to_wstring(windowPending) + L", state=" + std::to_wstring(state) +
                        L", receivedBusy=" + (receivedBusy ? L"1" : L"0") + L", nackTimeout=" +
                        std::to_wstring(nackTimeout) + L", headers: ";
    if (!headers) {
        return text + L" nullptr";
    }
    for (const auto& entry : *headers) {
        if (entry.second) {
            text += L" " + entry.second->toString();
        }
    }
    return text;
}

TransportHandler::TransportHandler(const std::shared_ptr<QDPConnection>& connection, unsigned addrID,
                                   TransportHandlerOptions options)
    : connection(connection),
      addrID(addrID),
      clock(std::move(options.clock)),
      inputHandler(this),
      outputHandler(this)
{
    if (options.retryThread) {
        // Started in the constructor's body because the thread uses members declared after
        // retryThread, such as abortRequested, which are initialized by then.
        retryThread = std::thread([this] { retryCheck(); });
        AsyncThread::SetThreadName(retryThread, L"RTFP retry " + std::to_wstring(addrID) + L"-" +
                                                    (connection ? connection->GetName() : std::wstring()));
    }
}

TransportHandler::~TransportHandler()
{
    const std::wstring name = connection ? connection->GetName() : std::wstring();
    TAVORIN_LOG(1, L"Stopping transportHandler for serial=" << name << L", addrID=" << addrID);
    {
        const std::lock_guard<std::mutex> lock(wakeMutex);
        // Set under wakeMutex so that the thread cannot miss it between testing its wait condition
        // and falling asleep.
        stopRequested = true;
    }
    // Without the notification the join below lasts until the current sleep runs out: up to 10 ms
    // with work pending, up to 1000 ms when idle.
    if (utils::useInterrupts()) {
        wake.notify_all();
    }
    if (retryThread.joinable()) {
        // Joining itself would throw: the link must drop its endpoints elsewhere.
        assert(retryThread.get_id() != std::this_thread::get_id());
        // The thread writes through the connection and logs its name, so it must have ended before
        // the pointer is released.
        retryThread.join();
    }
    connection.reset();
    TAVORIN_LOG(1, L"Stopped transportHandler for serial=" << name << L", addrID=" << addrID);
}

TransportTime TransportHandler::now() const { return clock ? clock() : std::chrono::system_clock::now(); }

std::size_t TransportHandler::PendingOutput() const
{
    const std::lock_guard<std::mutex> lock(outputMutex);
    return outputHandler.pending();
}

bool TransportHandler::Transmit(const std::shared_ptr<HeaderMap>& headers, const std::vector<std::uint8_t>& payload,
                                bool reliable)
{
    bool queued = false;
    {
        const std::lock_guard<std::mutex> lock(outputMutex);
        queued = outputHandler.process(headers, payload, reliable);
        // Sends at once what is due instead of leaving it to the next tick. The lock ends with
        // this block, because WakeRetryThread() may take outputMutex again.
        outputHandler.retry();
    }
    WakeRetryThread();
    return queued;
}

void TransportHandler::WakeRetryThread()
{
    // Most frames, samples above all, leave the timer nothing to do: only a
    // sleeping thread that now has work is woken.
    if (!idleWait.load() || !HasTimerWork()) {
        return;
    }
    {
        const std::lock_guard<std::mutex> lock(wakeMutex);
        // Changed under wakeMutex, as the sleeper's condition reads it; a bare notification could
        // arrive just before the sleep begins and be lost.
        workArrived = true;
    }
    wake.notify_one();
}

// Checks run before either half is touched: a header map, a transport header, an addressing
// header, the expected source address, and no delivery in progress on this thread. A frame failing
// one of them changes nothing.
bool TransportHandler::Receive(const std::shared_ptr<HeaderMap>& headers, const std::vector<std::uint8_t>& payload)
{
    if (!headers) {
        TAVORIN_LOG(0, L"No HeaderMap");
        return false;
    }
    const auto transport = TransportProtocolHeader::getHeader(*headers);
    if (!transport) {
        return false;
    }
    TAVORIN_LOG(1, L"Received message, nrBytes=" << payload.size() << L", transport=" << transport->toString());
    const auto address = AddressingProtocolHeader::getHeader(*headers);
    if (!address) {
        TAVORIN_LOG(0, L"No addressing header");
        return false;
    }
    if (address->source != addrID) {
        TAVORIN_LOG(0, L"Addressing header source mismatch: addr->sourceID=" << address->source
                                                                           << L", expected=" << addrID);
        return false;
    }
    if (t_delivering) {
        TAVORIN_LOG(0, L"Transport frame inside a delivered message, ignored: addrID=" << addrID);
        return false;
    }
    switch (transport->msgType) {
    case TRANSPORT_DATA: {
        const std::lock_guard<std::mutex> lock(inputMutex);
        inputHandler.process(headers, payload);
        // Lets an acknowledgement that is already due go out now rather than on the next tick.
        inputHandler.ackCheck();
        break;
    }
    case TRANSPORT_ACK:
    case TRANSPORT_ERROR: {
        const std::lock_guard<std::mutex> lock(outputMutex);
        outputHandler.process(*transport);
        // An acknowledgement can make room for further frames, so a send pass follows directly.
        outputHandler.retry();
        break;
    }
    // Other message types reach neither half, yet the frame counts as accepted.
    default:
        break;
    }
    // After the frame is taken in: a message it began collecting is work.
    WakeRetryThread();
    return true;
}

void TransportHandler::ScheduleMessage(const std::shared_ptr<HeaderMap>& headers,
                                       const std::vector<std::uint8_t>& payload)
{
    if (!headers) {
        TAVORIN_LOG(0, L"HeaderMap=nullptr");
        return;
    }
    // The header's text is built only when this log level is on.
    if (debug::Enabled(1)) {
        const auto transport = TransportProtocolHeader::getHeader(*headers);
        TAVORIN_LOG(1, L"Writing message, nrBytes=" << payload.size() << L", transport="
                                                    << (transport ? transport->toString() : std::wstring()));
    }
    // A frame the link fails to write is repeated by the retransmission timer.
    connection->WriteMessage(headers, payload);
}

// Swaps the two addresses of the received header and, while an abort is requested, turns answers
// into "Aborted". Example: after AbortTransmission(), an answer for id 3 goes out as aborted and
// fixes abortSeqID at 3, and further answers for 3 are aborted too. An answer for id 4 then ends
// the abort and goes out unchanged. Error answers keep their type throughout and do not fix the
// id.
void TransportHandler::SendAck(const TransportProtocolHeader& answer, const AddressingProtocolHeader& received)
{
    auto headers = std::make_shared<HeaderMap>();
    (*headers)[AP] = std::make_shared<AddressingProtocolHeader>(received.dest, received.source, false, 0);
    auto reply = std::make_shared<TransportProtocolHeader>(answer);
    if (abortRequested) {
        const bool isError = answer.msgType == TRANSPORT_ERROR;
        // Read once, so that both comparisons see the same value even if AbortTransmission()
        // resets it on another thread.
        const std::uint8_t aborting = abortSeqID;
        if (aborting == kNoSeqID) {
            if (!isError) {
                abortSeqID = answer.seqID;
                reply = std::make_shared<TransportProtocolHeader>(answer.seqID, TRANSPORT_ABORTED, 0);
            }
        } else if (aborting != answer.seqID) {
            abortRequested = false;
            abortSeqID = kNoSeqID;
        } else if (!isError) {
            reply = std::make_shared<TransportProtocolHeader>(answer.seqID, TRANSPORT_ABORTED, 0);
        }
    }
    (*headers)[RTFP] = reply;
    ScheduleMessage(headers, {});
}

// Delivers under a fresh header map holding a copy of the address, so the caller's map stays
// untouched. A source of 0 is dropped.
void TransportHandler::ProcessMessage(const AddressingProtocolHeader& address, const std::vector<std::uint8_t>& body)
{
    if (address.source == 0) {
        TAVORIN_LOG(0, L"Source address is 0, ignoring message");
        return;
    }
    auto headers = std::make_shared<HeaderMap>();
    (*headers)[AP] = std::make_shared<AddressingProtocolHeader>(address);
    const DeliveryScope delivering;
    const auto end = static_cast<unsigned>(body.size());
    // The returned offset is where the payload starts; the link is given the range from there to
    // the end of the body.
    const unsigned start = GeneralProtocolHeader::parse(connection, body, 0, end, headers);
    connection->ParseFastMAC4Payload(headers, body, start, end);
}

// Clearing the id lets the next answer that is not an error pick the message to abort. A call
// during an earlier abort starts the choice afresh.
void TransportHandler::AbortTransmission()
{
    abortRequested = true;
    abortSeqID = kNoSeqID;
}

void TransportHandler::retry()
{
    const std::lock_guard<std::mutex> lock(outputMutex);
    outputHandler.retry();
}

void TransportHandler::ackCheck()
{
    const std::lock_guard<std::mutex> lock(inputMutex);
    inputHandler.ackCheck();
}

// The inner block releases outputMutex before inputMutex is taken. The caller must hold neither.
bool TransportHandler::HasTimerWork()
{
    {
        const std::lock_guard<std::mutex> lock(outputMutex);
        if (outputHandler.pending() != 0) {
            return true;
        }
    }
    const std::lock_guard<std::mutex> lock(inputMutex);
    return inputHandler.Collecting();
}

// Each round runs both halves, then sleeps 10 ms with work pending or 1000 ms without. When a
// message is queued during the long sleep, workArrived ends it at once, the next round finds work
// and the short ticks begin.
void TransportHandler::retryCheck()
{
    while (!stopRequested) {
        // If retry() throws, ackCheck() is skipped until the next round.
        try {
            retry();
            ackCheck();
        } catch (const std::exception& error) {
            // The thread must outlive a failing write or delivery.
            TAVORIN_LOG(0, L"RTFP retry failed, addrID=" << addrID << L": " << utils::str2wstr(error.what()));
        }
        // Marked idle before looking for work: a message that comes meanwhile
        // is either seen here or sees the mark and wakes the thread.
        idleWait.store(true);
        const bool busy = HasTimerWork();
        if (busy) {
            // A busy thread looks again within one tick, so senders are spared the wake-up.
            idleWait.store(false);
        }
        std::unique_lock<std::mutex> lock(wakeMutex);
        // The condition is tested before sleeping too, so work or a stop announced before this
        // point is not slept through.
        wake.wait_for(lock, busy ? kTransportHandlerTick : kIdleTransportHandlerTick,
                      [this] { return stopRequested.load() || workArrived; });
        idleWait.store(false);
        // Reset while wakeMutex is held again; the work it announced is picked up by the round
        // that follows.
        workArrived = false;
    }
    TAVORIN_LOG(1, L"Thread finished, serial=" << (connection ? connection->GetName() : std::wstring())
                                               << L", addrID=" << addrID);
}

}  // namespace tavorin
