// The exchange with a node's on-board logging service: open a flash log,
// read ranges of it, close it. Answers arrive on the links' decoding
// threads and are queued per node for the job's waiting threads.
#include <chrono>
#include <shared_mutex>

#include "data/BinaryFiller.h"
#include "data/Bytes.h"
#include "data/BinaryFillerWaits.h"
#include "data/FillClock.h"
#include "data/TavorinCommands.h"
#include "data/TransformSample.h"
#include "data/command/LoggingCommands.h"
#include "dll/DebugLog.h"
#include "data/LibraryServices.h"
#include "io/ConnectionHandler.h"
#include "io/headers/SubProtocolHeader.h"

namespace tavorin {
namespace {

using fill::longerThan;

using Milliseconds = std::chrono::milliseconds;

// The open and close waits sleep this long between two looks at the node's entry, so an answer can
// be noticed up to 50 ms late.
constexpr Milliseconds kOpenClosePoll{50};
constexpr Milliseconds kOpenCloseTimeout{10001};
constexpr Milliseconds kBinaryFillerExchangeReadPoll{200};
constexpr Milliseconds kOpenPause{1001};
constexpr Milliseconds kRegistryWait{200};
// Every record in a read answer starts with a four-byte length, a kind byte and a four-byte
// counter, nine bytes that the length itself includes.
constexpr std::size_t kFlashHeaderSize = 9;

// The caller must have checked that four bytes exist from the offset on, as nothing is checked
// here.
std::uint32_t readU32(const std::vector<std::uint8_t>& bytes, std::size_t offset)
{
    return utils::getUnsigned(bytes.data() + offset, 32);
}

}  // namespace

// True means that the node confirmed the open. A failed send, a refusal, a stop and a time-out all
// give false, and the caller cannot tell them apart.
bool BinaryFiller::BeginRequestRange(const FlashInfo& info)
{
    const auto request = std::make_shared<LoggingOpenRequest>();
    request->filename = info.remoteFile;
    if (!services->SendCommand(info.port, TavorinCommands(request), info.addrID)) {
        return false;
    }
    TAVORIN_LOG(0, L"Sending LoggingOpen addrID=" << info.addrID);
    return AwaitAnswer(info.addrID, &BinaryFiller::CheckOpenResponse, L"CheckOpenResponse", L"ReadOpen");
}

bool BinaryFiller::EndRequestRange(const FlashInfo& info)
{
    // Transfers have to end before the close goes out. If this wait fails, no close is sent and
    // the caller may try again.
    if (!AwaitTransfersEnd(info.port, info.addrID, NodeName(info.addrID), stopRequested)) {
        return false;
    }
    if (!services->SendCommand(info.port, TavorinCommands(std::make_shared<LoggingCloseRequest>()), info.addrID)) {
        return false;
    }
    TAVORIN_LOG(0, L"Sending LoggingClose addrID=" << info.addrID);
    return AwaitAnswer(info.addrID, &BinaryFiller::CheckCloseResponse, L"CheckCloseResponse", L"RangeClose");
}

// Open and close share this wait: the check passed in consumes the answer that
// ServeLoggingResponse stored. It must be called without requestInfoMutex, because the check locks
// it.
bool BinaryFiller::AwaitAnswer(std::uint32_t addrID, bool (BinaryFiller::*check)(std::uint32_t, bool&),
                               const wchar_t* checkName, const wchar_t* timeoutName)
{
    const auto sent = clock->Now();
    for (;;) {
        clock->Sleep(kOpenClosePoll);
        bool result = false;
        // The answer is looked at before the stop flag and the time, so one that arrived during
        // the last sleep still counts.
        if ((this->*check)(addrID, result)) {
            TAVORIN_LOG(0, checkName << L" addrID=" << addrID << L" opened=" << (result ? 1 : 0));
            return result;
        }
        if (stopRequested) {
            return false;
        }
        if (longerThan(*clock, sent, kOpenCloseTimeout)) {
            TAVORIN_LOG(0, timeoutName << L" timeout, source=" << fileName << L", addrID=" << addrID);
            return false;
        }
    }
}

// Makes at most four open attempts, with up to three closes after the first one fails, in case the
// node still holds a log open.
bool BinaryFiller::OpenRemoteFile(std::uint32_t addrID)
{
    FlashInfo info;
    {
        // The request details are copied so that the mutex is free during the waits. Held any
        // longer, it would keep the decoding thread from storing the very answer awaited.
        const std::lock_guard<std::mutex> lock(requestInfoMutex);
        info = requestInfo[addrID].flashInfo;
    }
    bool opened = BeginRequestRange(info);
    if (!opened) {
        // Ends at the first confirmed close. The opens below are tried even if no close was
        // confirmed.
        for (int attempt = 0; attempt < 3 && !EndRequestRange(info); ++attempt) {
        }
        for (int attempt = 0; attempt < 3 && !opened; ++attempt) {
            opened = BeginRequestRange(info);
        }
    }
    const auto end = clock->Now();
    // The pause follows a failed open as well as a successful one. In exact 200 ms sleeps it takes
    // six of them, 1200 ms, since five reach only 1000 of the 1001.
    while (!longerThan(*clock, end, kOpenPause)) {
        clock->Sleep(kBinaryFillerExchangeReadPoll);
    }
    return opened;
}

// Turns a frame number of the recording into the counter the flash uses; FlashCounterToFrame goes
// the other way, and both must change together.
std::uint32_t BinaryFiller::FrameToCounter(std::uint32_t addrID, std::uint32_t number)
{
    // Called under requestInfoMutex.
    const RequestInfo& node = requestInfo[addrID];
    if (!node.sampleNumbers) {
        // A negative offset works through unsigned wrap-around: frame 100 with offset -5 gives
        // counter 95.
        return number + static_cast<std::uint32_t>(node.frameOffset);
    }
    if (!transformer) {
        // Without a transformer there is no timing to convert by, so the number is taken as a
        // sample count already.
        return number + static_cast<std::uint32_t>(node.counterOffset);
    }
    const TimingInfo timing = transformer->getTimingInfo(addrID);
    return transformer->frameNumberToSampleCount(number, timing) + static_cast<std::uint32_t>(node.counterOffset);
}

void BinaryFiller::RequestRange(const FrameRanges& ranges, const FlashInfo& info)
{
    FrameRanges counters;
    {
        const std::lock_guard<std::mutex> lock(requestInfoMutex);
        for (const auto& range : ranges) {
            {
                // framesMutex is taken inside requestInfoMutex, as CheckFrameOffset does when it
                // stores its result. The opposite order elsewhere could deadlock.
                const std::lock_guard<std::mutex> frames(framesMutex);
                // Each range overwrites the last, so for 10-20 and 50-60 the value left is 50.
                // ReadRanges measures the gap to its next batch from it to set the time-out.
                analyzeInfo.firstSn[info.addrID] = range.first;
            }
            counters.emplace_back(FrameToCounter(info.addrID, range.first), FrameToCounter(info.addrID, range.second));
        }
    }
    RequestCounters(counters, info);
}

// Takes flash counters as they are, which lets GetFirstFrameNumber ask for 0 to 0 without any
// offset applied. A failed send is not reported; to the caller it looks like an answer that never
// came.
void BinaryFiller::RequestCounters(const FrameRanges& counters, const FlashInfo& info)
{
    const auto request = std::make_shared<LoggingReadRangeRequest>();
    request->frameRanges = counters;
    services->SendCommand(info.port, TavorinCommands(request), info.addrID);
}

void BinaryFiller::RequestRange(std::uint32_t first, std::uint32_t end, const FlashInfo& info)
{
    RequestRange(FrameRanges{{first, end}}, info);
}

// The return value tells whether an answer came, the reference what it said. Reading clears both
// fields, so one answer is never taken for two requests.
bool BinaryFiller::CheckOpenResponse(std::uint32_t addrID, bool& opened)
{
    const std::lock_guard<std::mutex> lock(requestInfoMutex);
    RequestInfo& node = requestInfo[addrID];
    if (!node.openResponded) {
        return false;
    }
    opened = node.openResult;
    node.openResponded = false;
    node.openResult = false;
    return true;
}

bool BinaryFiller::CheckCloseResponse(std::uint32_t addrID, bool& closed)
{
    const std::lock_guard<std::mutex> lock(requestInfoMutex);
    RequestInfo& node = requestInfo[addrID];
    if (!node.closeResponded) {
        return false;
    }
    closed = node.closeResult;
    node.closeResponded = false;
    node.closeResult = false;
    return true;
}

// Returns the frame number and the counter. Counting by frames with offset 5, counter 105 gives
// 100 and 105; counting by samples, the second value has the offset already taken off.
std::pair<std::uint32_t, std::uint32_t> BinaryFiller::FlashCounterToFrame(std::uint32_t addrID, std::uint32_t counter)
{
    // Called under requestInfoMutex.
    const RequestInfo& node = requestInfo[addrID];
    if (!node.sampleNumbers) {
        return {counter - static_cast<std::uint32_t>(node.frameOffset), counter};
    }
    const std::uint32_t count = counter - static_cast<std::uint32_t>(node.counterOffset);
    if (!transformer) {
        return {count, count};
    }
    const TimingInfo timing = transformer->getTimingInfo(addrID);
    return {transformer->sampleCountToFrameNumber(count, node.slotOffset, timing), count};
}

// Takes one queued answer per call and returns its status, or -1 if none is queued. The lock stays
// held while decoding because FlashCounterToFrame relies on it.
int BinaryFiller::CheckReadResponse(std::uint32_t addrID, std::vector<RequestRangeResponse>& out)
{
    const std::lock_guard<std::mutex> lock(requestInfoMutex);
    RequestInfo& node = requestInfo[addrID];
    if (node.readResponses.empty()) {
        return -1;
    }
    const auto answer = node.readResponses.front();
    node.readResponses.pop_front();
    const std::vector<std::uint8_t>& payload = answer->rawdata;
    const auto status = static_cast<int>(answer->statusCode);
    switch (status) {
    case 1:
        // The payload names the next counter the flash has, passed on as an entry without data. If
        // it is too short, nothing is added, and callers must expect an empty list with this
        // status.
        if (payload.size() >= 4) {
            const auto frame = FlashCounterToFrame(addrID, readU32(payload, 0));
            out.push_back(RequestRangeResponse{frame.first, frame.second, {}});
            TAVORIN_LOG(-1, L"Node " << addrID << L" Invalid, response " << answer->ToString()
                                     << L", next available frame: " << frame.first);
        } else {
            TAVORIN_LOG(-1, L"Node " << addrID << L", response " << answer->ToString()
                                     << L", payload too small for frame");
        }
        break;
    case 2:
        TAVORIN_LOG(-1, L"Node " << addrID << L" EOF, response " << answer->ToString());
        break;
    case 0: {
        const bool routed = transformer && transformer->isRouted(addrID);
        std::size_t offset = 0;
        // The subtraction cannot wrap, since the offset only advances by lengths that fit the
        // rest. One to three bytes left at the end are ignored.
        while (payload.size() - offset >= 4) {
            const std::uint32_t length = readU32(payload, offset);
            // The lower bound keeps the kind and counter reads inside the payload and the loop
            // moving: a length of 0 would repeat for ever. Records decoded before a bad one are
            // kept, and the status stays 0.
            if (length < kFlashHeaderSize || length > payload.size() - offset) {
                TAVORIN_LOG(-1, L"Node " << addrID << L" invalid length: offset=" << offset << L", length=" << length
                                         << L", size=" << payload.size());
                break;
            }
            const std::uint8_t kind = payload[offset + 4];
            const auto frame = FlashCounterToFrame(addrID, readU32(payload, offset + 5));
            // With length 25 at offset 0, the items are bytes 9 to 24 and the next record starts
            // at 25.
            const std::vector<std::uint8_t> items(payload.begin() + static_cast<std::ptrdiff_t>(offset + kFlashHeaderSize),
                                                  payload.begin() + static_cast<std::ptrdiff_t>(offset + length));
            out.push_back(RequestRangeResponse{
                frame.first, frame.second,
                ConnectionHandler::CreateFlashDumpStr(addrID, frame.first, routed, (kind & 0x80) != 0 ? QDP2 : QDP,
                                                      items)});
            offset += length;
        }
        break;
    }
    default:
        TAVORIN_LOG(-1, L"Node " << addrID << L" Unknown statusCode, response " << answer->ToString());
        break;
    }
    return status;
}

// True means the answer belongs to this job, even if its content was of no use, and ends the
// search in OnLoggingResponse.
bool BinaryFiller::ServeLoggingResponse(const std::wstring& port, std::uint32_t addrID, const TavorinCommands& command)
{
    const std::lock_guard<std::mutex> lock(requestInfoMutex);
    // A lookup with find, so that answers from nodes outside this job add no entries.
    const auto entry = requestInfo.find(addrID);
    if (entry == requestInfo.end() || entry->second.flashInfo.port != port || entry->second.flashInfo.addrID != addrID) {
        return false;
    }
    RequestInfo& node = entry->second;
    switch (command.GetType()) {
    case LoggingOpen: {
        const auto answer = std::dynamic_pointer_cast<const LoggingOpenResponse>(command.GetCommand());
        if (!answer) {
            break;
        }
        const bool result = answer->result;
        TAVORIN_LOG(0, L"LoggingOpenResponse addrID=" << addrID << L", result=" << (result ? 1 : 0));
        // A failure never replaces a success not yet read.
        if (!node.openResponded || result) {
            // A success arriving after an unread refusal replaces it, so the waiting thread sees
            // the success.
            node.openResponded = true;
            node.openResult = result;
            TAVORIN_LOG(0, L"addrID=" << addrID << L" has open response: " << (result ? 1 : 0));
        }
        break;
    }
    case LoggingClose: {
        const auto answer = std::dynamic_pointer_cast<const LoggingCloseResponse>(command.GetCommand());
        if (!answer) {
            break;
        }
        const bool result = answer->result;
        TAVORIN_LOG(0, L"LoggingCloseResponse addrID=" << addrID << L", result=" << (result ? 1 : 0));
        if (!node.closeResponded || result) {
            node.closeResponded = true;
            node.closeResult = result;
            TAVORIN_LOG(0, L"addrID=" << addrID << L" has close response: " << (result ? 1 : 0));
        }
        break;
    }
    case LoggingReadRange: {
        const auto answer = std::dynamic_pointer_cast<const LoggingReadRangeResponse>(command.GetCommand());
        if (!answer) {
            break;
        }
        // A copy: the envelope belongs to the decoding thread.
        node.readResponses.push_back(std::make_shared<const LoggingReadRangeResponse>(*answer));
        // Bounds the memory used when answers come faster than they are read. ReadRanges asks
        // again for frames lost this way.
        if (node.readResponses.size() > RequestInfo::kMaxReadResponses) {
            node.readResponses.pop_front();
            TAVORIN_LOG(0, L"Too many read answers queued for addrID=" << addrID << L", the oldest dropped");
        }
        // All node threads of the job wait on this one condition, so waking a single one could
        // pick the wrong node's. Open and close answers need no wake, as they are polled.
        requestWake.notify_all();
        break;
    }
    default:
        break;
    }
    return true;
}

void BinaryFiller::OnLoggingResponse(const std::wstring& port, unsigned addrID, const TavorinCommands& command)
{
    const auto type = command.GetType();
    // Unrelated traffic is turned away before any lock is taken.
    if (!command.GetCommand() || !command.GetIsResponse() || command.GetGroup() != 3 ||
        (type != LoggingOpen && type != LoggingClose && type != LoggingReadRange)) {
        return;
    }
    std::shared_lock<std::shared_timed_mutex> lock(fillerMutex, std::defer_lock);
    // The wait is bounded because this runs on a link's decoding thread, which would otherwise
    // stall behind a long exclusive lock.
    if (!lock.try_lock_for(kRegistryWait)) {
        // The waiting thread runs into its time-out.
        TAVORIN_LOG(0, L"Loss filling busy, logging answer of addrID=" << addrID << L" dropped");
        return;
    }
    for (const auto& job : binaryFillers) {
        if (job.second && job.second->ServeLoggingResponse(port, addrID, command)) {
            return;
        }
    }
}

}  // namespace tavorin
