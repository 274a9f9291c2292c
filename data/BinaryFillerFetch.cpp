// Fetching the missing frames from the nodes' flash: request cycles with a
// thread per node that prepares its node, opens its flash log, finds the
// offsets between flash and log and reads the missing ranges batch by batch.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>

#include <boost/thread/thread.hpp>

#include "data/BinaryFiller.h"
#include "data/BinaryFillerWaits.h"
#include "data/FillClock.h"
#include "data/FlashFile.h"
#include "data/Threads.h"
#include "data/TransformSample.h"
#include "dll/DebugLog.h"
#include "dll/StreamListener.h"
#include "data/LibraryServices.h"
#include "io/AsyncThread.h"
#include "io/ConnectionHandler.h"
#include "io/headers/GeneralProtocolHeader.h"

namespace tavorin {
namespace {

using fill::longerThan;
using fill::nap;

using Milliseconds = std::chrono::milliseconds;

constexpr Milliseconds kFirstFrameTimeout{15001};
constexpr Milliseconds kBinaryFillerFetchReadPoll{200};
constexpr Milliseconds kReadPollWithoutInterrupts{20};
constexpr Milliseconds kRetryLook{500};
constexpr Milliseconds kGiveUpAlone{10001};
constexpr Milliseconds kBatchTimeout{5000};
constexpr std::size_t kFirstBatch = 1;
constexpr std::size_t kBatch = 9;
constexpr int kTimeoutsToFail = 5;
constexpr int kReferenceTries = 5;
constexpr int kCloseTries = 3;
constexpr std::size_t kHeadersStart = 5;

// The record's bytes after its headers; false when they end beyond it.
bool bytesAfterHeaders(const std::vector<std::uint8_t>& record, std::vector<std::uint8_t>& out)
{
    if (record.size() < kHeadersStart) {
        return false;
    }
    const unsigned end = GeneralProtocolHeader::parse(nullptr, record, static_cast<unsigned>(kHeadersStart),
                                                      static_cast<unsigned>(record.size()),
                                                      std::make_shared<HeaderMap>());
    if (end > record.size()) {
        return false;
    }
    out.assign(record.begin() + end, record.end());
    return true;
}

std::wstring seconds(const FillClock& clock, FillClock::TimePoint since)
{
    return std::to_wstring(std::chrono::duration_cast<std::chrono::seconds>(clock.Now() - since).count());
}

}  // namespace

std::uint32_t BinaryFiller::GetFirstFrameNumber(std::uint32_t addrID)
{
    FlashInfo info;
    {
        const std::lock_guard<std::mutex> lock(requestInfoMutex);
        info = requestInfo[addrID].flashInfo;
    }
    RequestRange(0, 0, info);
    const auto sent = clock->Now();
    while (!stopRequested && !longerThan(*clock, sent, kFirstFrameTimeout)) {
        nap(*clock, kBinaryFillerFetchReadPoll);
        std::vector<RequestRangeResponse> out;
        const int status = CheckReadResponse(addrID, out);
        if (status == 0 || status == 1) {
            return out.empty() ? 0 : out.front().sn;
        }
        if (status == 2) {
            return 0;
        }
    }
    return 0;
}

bool BinaryFiller::CheckFrameOffset(std::uint32_t addrID)
{
    bool sampleNumbers = false;
    {
        const std::lock_guard<std::mutex> lock(requestInfoMutex);
        RequestInfo& node = requestInfo[addrID];
        node.frameOffset = 0;
        node.counterOffset = 0;
        sampleNumbers = node.sampleNumbers;
    }
    const TimingInfo timing = transformer->getTimingInfo(addrID);
    const std::uint32_t step = timing.nSlots;
    if (step != 0 && timing.frameRate / step > 0) {
        const double perPacket = timing.sampleRate / (timing.frameRate / step);
        const double fraction = perPacket - std::floor(perPacket);
        if (fraction != 0.0 && fraction != 0.5) {
            return false;
        }
    }
    std::uint32_t first = 0;
    {
        const std::lock_guard<std::mutex> lock(framesMutex);
        first = analyzeInfo.flashFirstSn[addrID];
    }
    if (first == 0) {
        return false;
    }
    std::uint32_t start = first + step;
    {
        const std::lock_guard<std::mutex> lock(framesMutex);
        const auto found = analyzeInfo.frames.lower_bound(FrameKey{first + step, 0});
        if (found != analyzeInfo.frames.end()) {
            start = found->first.sn;
        }
    }
    std::uint32_t end = first + 2 * step;

    RequestRangeResponse reference;
    std::vector<std::uint8_t> referenceBytes;
    bool passedFirst = false;
    for (int tries = 0;;) {
        if (stopRequested) {
            return false;
        }
        RequestRangeResponse response;
        if (!GetFirstPacket(start, end, addrID, response)) {
            if (response.sn == 0) {
                return false;
            }
            // A next frame that does not move on counts as a try: a node
            // repeating itself must not keep the thread here.
            if (response.sn == start && ++tries >= kReferenceTries) {
                return false;
            }
            start = response.sn;
            end = start + step;
            continue;
        }
        const FlashFile decoded(response.data, 4, *transformer, addrID);
        const bool hasSamples = decoded.samples && !decoded.samples->empty();
        const bool firstWithSamples = hasSamples && !passedFirst;
        passedFirst = passedFirst || hasSamples;
        std::vector<std::uint8_t> after;
        if (hasSamples && !firstWithSamples && bytesAfterHeaders(response.data, after)) {
            reference = response;
            referenceBytes = std::move(after);
            break;
        }
        start += step;
        end += step;
        if (++tries >= kReferenceTries) {
            return false;
        }
    }

    std::int32_t alignment = 0;
    {
        const std::lock_guard<std::mutex> lock(framesMutex);
        for (const auto& frame : analyzeInfo.frames) {
            if (frame.first.sn != 0 && frame.second.addrID == addrID) {
                alignment = static_cast<std::int32_t>(frame.first.sn % std::max(step, 1u)) -
                            static_cast<std::int32_t>(reference.sn % std::max(step, 1u));
                break;
            }
        }
    }
    const auto s = static_cast<std::int32_t>(step);
    for (const std::int32_t candidate : {0, -s, s, -2 * s, 2 * s, -3 * s, 3 * s}) {
        const std::int32_t off = alignment + candidate;
        const std::uint32_t target = reference.sn + static_cast<std::uint32_t>(off);
        std::vector<std::uint8_t> logged;
        {
            const std::lock_guard<std::mutex> lock(framesMutex);
            const auto found = analyzeInfo.frames.find(FrameKey{target, addrID});
            if (found == analyzeInfo.frames.end() || found->second.data.size() < kHeadersStart) {
                continue;
            }
            logged = found->second.data;
        }
        std::vector<std::uint8_t> loggedBytes;
        if (!bytesAfterHeaders(logged, loggedBytes) || loggedBytes != referenceBytes) {
            continue;
        }
        const std::lock_guard<std::mutex> lock(requestInfoMutex);
        RequestInfo& node = requestInfo[addrID];
        node.frameOffset = static_cast<std::int32_t>(reference.sn - target);
        if (sampleNumbers) {
            node.counterOffset =
                static_cast<std::int32_t>(reference.counter - transformer->frameNumberToSampleCount(target, timing));
            node.frameOffset = 0;
        }
        return true;
    }
    return false;
}

bool BinaryFiller::RequestData()
{
    const auto begun = clock->Now();
    std::uint32_t retriesLeft = requestRetries;
    if (retriesLeft == 0 || stopRequested) {
        return false;
    }
    bool anyStarted = false;
    for (;;) {
        {
            const std::lock_guard<std::mutex> lock(requestInfoMutex);
            for (auto& node : requestInfo) {
                node.second.openResponded = false;
                node.second.openResult = false;
                node.second.closeResponded = false;
                node.second.closeResult = false;
            }
        }
        {
            const std::lock_guard<std::mutex> lock(activeMutex);
            failedInCycle.clear();
        }
        bool started = false;
        for (const auto& node : analyzeInfo.missingRanges) {
            if (node.second.empty()) {
                continue;
            }
            if (!started) {
                Report(PROGRESS_FILL_LOSS_REQUEST, 0, 0, L"Requesting samples...");
            }
            started = true;
            const std::uint32_t addrID = node.first;
            const std::lock_guard<std::mutex> lock(threadMutex);
            const std::wstring port = analyzeInfo.nodePort[addrID];
            {
                const std::lock_guard<std::mutex> active(activeMutex);
                requestActive[addrID] = true;
            }
            auto thread = std::make_shared<boost::thread>([this, port, addrID] { RequestDataThread(port, addrID); });
            AsyncThread::SetThreadName(*thread, L"FillLoss request node " + std::to_wstring(addrID));
            requestThreads[addrID] = thread;
        }
        anyStarted = anyStarted || started;
        JoinRequestThreads();
        Report(PROGRESS_FILL_LOSS_REQUEST, 0, 0,
               (started ? L"Requesting samples finished (" : L"No missing samples detected (") +
                   seconds(*clock, begun) + L"s).");
        analyzeInfo.missingRanges.clear();
        DetermineMissingRanges(false);
        const bool anyLeft = std::any_of(analyzeInfo.missingRanges.begin(), analyzeInfo.missingRanges.end(),
                                         [](const auto& node) { return !node.second.empty(); });
        if (!anyLeft || stopRequested || retriesLeft <= 1) {
            return anyStarted;
        }
        Report(PROGRESS_FILL_LOSS_REQUEST, 0, 0, L"Missed some samples, retrying...");
        --retriesLeft;
    }
}

void BinaryFiller::JoinRequestThreads()
{
    const std::lock_guard<std::mutex> lock(threadMutex);
    // Every thread is joined, also after an interruption of this worker,
    // so that none outlives the data it uses.
    for (auto& thread : requestThreads) {
        for (;;) {
            try {
                if (thread.second && thread.second->joinable()) {
                    const boost::this_thread::disable_interruption uninterrupted;
                    thread.second->join();
                }
                break;
            } catch (const boost::thread_interrupted&) {
                TAVORIN_LOG(0, L"RequestData thread interrupted");
            }
        }
    }
    requestThreads.clear();
}

void BinaryFiller::RequestDataThread(const std::wstring& port, std::uint32_t addrID)
{
    const auto setInactive = [this, addrID] {
        const std::lock_guard<std::mutex> lock(activeMutex);
        requestActive[addrID] = false;
    };
    try {
        while (!stopRequested) {
            if (RequestData(port, addrID)) {
                break;
            }
            const auto failed = clock->Now();
            {
                const std::lock_guard<std::mutex> lock(activeMutex);
                failedInCycle.insert(addrID);
            }
            bool retry = false;
            while (!stopRequested) {
                nap(*clock, kRetryLook);
                bool othersActive = false;
                {
                    const std::lock_guard<std::mutex> lock(activeMutex);
                    for (const auto& node : requestActive) {
                        othersActive = othersActive || (node.first != addrID && node.second &&
                                                        failedInCycle.count(node.first) == 0);
                    }
                }
                if (othersActive) {
                    Report(PROGRESS_FILL_LOSS_REQUEST, addrID, 0, L"Retry Node " + NodeName(addrID) + L"...");
                    retry = true;
                    break;
                }
                if (longerThan(*clock, failed, kGiveUpAlone)) {
                    break;
                }
            }
            if (!retry) {
                break;
            }
        }
    } catch (const std::exception& error) {
        TAVORIN_LOG(0, L"FillLoss request node " << addrID << L" failed: " << error.what());
    } catch (const boost::thread_interrupted&) {
    }
    setInactive();
}

std::wstring BinaryFiller::NodeName(std::uint32_t addrID)
{
    const std::lock_guard<std::mutex> lock(requestInfoMutex);
    return requestInfo[addrID].nodeName;
}

bool BinaryFiller::RequestData(const std::wstring& port, std::uint32_t addrID)
{
    {
        const std::lock_guard<std::mutex> lock(requestInfoMutex);
        requestInfo[addrID].flashInfo = FlashInfo{L"", port, addrID};
    }
    const std::wstring name = NodeName(addrID);
    const auto report = [this, addrID](const std::wstring& text) {
        Report(PROGRESS_FILL_LOSS_REQUEST, addrID, 0, text);
    };
    StopLogging(addrID);
    DisableTransmit(addrID);
    Report(PROGRESS_FILL_LOSS_ANALYSIS, addrID, 0, L"Determining remote file for Node " + name + L"...");
    DetermineFlashFile(addrID);
    FlashInfo info;
    {
        const std::lock_guard<std::mutex> lock(requestInfoMutex);
        info = requestInfo[addrID].flashInfo;
    }
    const wchar_t* missing = info.port.empty() ? L"no port" :
                             info.addrID == 0  ? L"no node" :
                             info.remoteFile.empty() ? L"no file" : nullptr;
    if (missing != nullptr) {
        report(L"No remote file found for Node " + name + L" (" + missing + L").");
        NoteUnrecovered(addrID, L"no flash file of the recording found (" + std::wstring(missing) + L")");
        return false;
    }
    // The link's node, not the job's own decoder.
    const DeviceInfo device = services->GetDeviceInfo(port, addrID);
    if (static_cast<unsigned>(device.hardwareID) != 0 && !TransformSample::SupportsFillLoss(device)) {
        report(L"Firmware of Node " + name + L" does not support filling-in lost samples.");
    }
    if (!OpenRemoteFile(addrID)) {
        report(L"Unable to open file on Node " + name + L".");
        NoteUnrecovered(addrID, L"its flash file could not be opened");
        return false;
    }
    std::uint32_t flashFirst = 0;
    {
        const std::lock_guard<std::mutex> lock(framesMutex);
        flashFirst = analyzeInfo.flashFirstSn[addrID];
    }
    if (flashFirst == 0) {
        flashFirst = GetFirstFrameNumber(addrID);
        {
            const std::lock_guard<std::mutex> lock(framesMutex);
            analyzeInfo.flashFirstSn[addrID] = flashFirst;
        }
        const std::wstring text = L"First sn of node " + name + L": " + std::to_wstring(flashFirst);
        TAVORIN_LOG(-1, text);
        report(text);
        if (flashFirst == 0) {
            NoteUnrecovered(addrID, L"its flash file gave no first frame");
            return false;
        }
    }
    std::wstring offsetText;
    if (!CheckFrameOffset(addrID)) {
        offsetText = L"Unable to get first frame of Node " + name + L".";
    } else {
        const std::lock_guard<std::mutex> lock(requestInfoMutex);
        const RequestInfo& node = requestInfo[addrID];
        if (node.frameOffset != 0) {
            offsetText = L"Using frameOffset=" + std::to_wstring(node.frameOffset) + L" on Node " + name + L".";
        } else if (node.counterOffset != 0) {
            offsetText = L"Using counterOffset=" + std::to_wstring(node.counterOffset) + L" on Node " + name + L".";
        }
    }
    if (!offsetText.empty()) {
        TAVORIN_LOG(-1, offsetText);
        report(offsetText);
    }
    if (!OpenRemoteFile(addrID)) {
        report(L"Unable to open file on Node " + name + L".");
        NoteUnrecovered(addrID, L"its flash file could not be opened");
        return false;
    }
    report(L"Requesting samples from Node " + name + L".");
    const bool result = ReadRanges(addrID, name);
    nap(*clock, Milliseconds(100));
    if (enableStatistics) {
        const std::lock_guard<std::mutex> lock(statisticsMutex);
        statistics[addrID].finished = true;
    }
    for (int attempt = 0; attempt < kCloseTries; ++attempt) {
        if (EndRequestRange(info) || removing) {
            break;
        }
    }
    report(L"Requesting samples of Node " + name + L" finished.");
    return result;
}

bool BinaryFiller::WaitForReadAnswer(std::uint32_t addrID, Milliseconds length)
{
    std::unique_lock<std::mutex> lock(requestInfoMutex);
    if (!requestInfo[addrID].readResponses.empty() || stopRequested) {
        return true;
    }
    clock->Wait(requestWake, lock, length);
    return !requestInfo[addrID].readResponses.empty();
}

bool BinaryFiller::ReadRanges(std::uint32_t addrID, const std::wstring& name)
{
    std::vector<RequestRangeData> ranges;
    FlashInfo info;
    {
        const std::lock_guard<std::mutex> lock(requestInfoMutex);
        info = requestInfo[addrID].flashInfo;
    }
    {
        const std::lock_guard<std::mutex> lock(framesMutex);
        ranges = analyzeInfo.missingRanges[addrID];
    }
    const Milliseconds poll = utils::useInterrupts() ? kBinaryFillerFetchReadPoll : kReadPollWithoutInterrupts;
    std::size_t batchLimit = kFirstBatch;
    int timeouts = 0;
    std::size_t next = 0;
    for (;;) {
        if (next >= ranges.size() || stopRequested) {
            return true;
        }
        FrameRanges batch;
        std::int64_t maxExpected = 0;
        std::uint32_t readFrom = 0;
        {
            const std::lock_guard<std::mutex> lock(framesMutex);
            readFrom = analyzeInfo.firstSn[addrID];
        }
        const double rate = transformer->getTimingInfo(addrID).frameRate;
        std::uint32_t lastOfBatch = 0;
        for (; next < ranges.size() && batch.size() < batchLimit; ++next) {
            const RequestRangeData& range = ranges[next];
            const double gap = range.firstSn > readFrom ? double(range.firstSn - readFrom) : 0.0;
            const auto expected = static_cast<std::int64_t>((rate > 0 ? gap / rate : gap) * 1000.0 / 30.0);
            maxExpected = std::max(maxExpected, expected);
            batch.emplace_back(range.firstSn, range.nextSn);
            lastOfBatch = range.lastSn;
        }
        RequestRange(batch, info);
        auto batchStart = clock->Now();
        std::uint32_t parsedSn = 0;
        for (;;) {
            if (stopRequested) {
                break;
            }
            WaitForReadAnswer(addrID, poll);
            if (stopRequested) {
                break;
            }
            std::vector<RequestRangeResponse> out;
            const int status = CheckReadResponse(addrID, out);
            if (status == 0 && out.empty()) {
                timeouts = kTimeoutsToFail;
                break;
            }
            if (status == 0) {
                for (const auto& record : out) {
                    parsedSn = record.sn;
                    TAVORIN_LOG(1, L"Received addrID=" << addrID << L", parsedSn=" << parsedSn
                                                       << L" (break if equal to " << lastOfBatch << L")");
                    StoreFetchedFrame(addrID, record.sn, record.data);
                }
                if (enableStatistics) {
                    const std::lock_guard<std::mutex> lock(statisticsMutex);
                    ReceiveStatistics& node = statistics[addrID];
                    if (!node.finished) {
                        const auto now = std::chrono::duration_cast<std::chrono::seconds>(
                                             clock->Now().time_since_epoch())
                                             .count();
                        node.receivedPerSecond[now] += static_cast<std::uint32_t>(out.size());
                    }
                }
                batchStart = clock->Now();
                timeouts = 0;
                batchLimit = kBatch;
                if (parsedSn < lastOfBatch) {
                    continue;
                }
                break;
            }
            if (status == 1) {
                const std::uint32_t nextAvailable = out.empty() ? parsedSn : out.front().sn;
                if (nextAvailable < batch.front().first || nextAvailable == 0) {
                    break;
                }
                std::uint32_t start = 0;
                for (const auto& pair : batch) {
                    if (pair.first > nextAvailable) {
                        break;
                    }
                    start = pair.first;
                }
                if (start != 0) {
                    std::uint32_t flashFirst = 0;
                    {
                        const std::lock_guard<std::mutex> lock(framesMutex);
                        flashFirst = analyzeInfo.flashFirstSn[addrID];
                    }
                    MarkUnavailable(addrID, start, nextAvailable);
                    const bool beforeStart = nextAvailable < flashFirst || start < flashFirst;
                    NoteUnrecovered(addrID, beforeStart ? L"before the start of its flash file"
                                                        : L"missing in its flash file");
                    const std::wstring text =
                        L"Node " + name +
                        (beforeStart ? L" error: Missing samples before start of flash file"
                                     : L" error: Missing samples in flash file") +
                        L": " + std::to_wstring(start) + L"-" + std::to_wstring(nextAvailable) + L".";
                    TAVORIN_LOG(-1, text);
                    Report(PROGRESS_FILL_LOSS_REQUEST, addrID, 0, text);
                }
                break;
            }
            if (status == 2) {
                std::uint32_t start = 0;
                for (const auto& pair : batch) {
                    if (pair.first >= parsedSn) {
                        start = pair.first;
                        break;
                    }
                }
                MarkUnavailable(addrID, start, std::numeric_limits<std::uint32_t>::max());
                NoteUnrecovered(addrID, L"after the end of its flash file");
                TAVORIN_LOG(-1, L"Node " << name << L" error: End of remote file reached.");
                break;
            }
            if (longerThan(*clock, batchStart, kBatchTimeout + Milliseconds(maxExpected))) {
                ++timeouts;
                TAVORIN_LOG(0, L"ReadRange timeout addrID=" << addrID << L", parsedSn=" << parsedSn);
                break;
            }
        }
        if (timeouts >= kTimeoutsToFail) {
            {
                const std::lock_guard<std::mutex> lock(requestInfoMutex);
                requestInfo[addrID].transmitDisabled = false;
            }
            Report(PROGRESS_FILL_LOSS_REQUEST, addrID, 0, L"Request timeout for Node " + name + L".");
            NoteUnrecovered(addrID, L"its flash did not answer");
            return false;
        }
    }
}

}  // namespace tavorin
