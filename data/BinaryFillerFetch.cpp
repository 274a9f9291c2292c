// Fetching the missing frames from the nodes' flash: request cycles with a
// thread per node that prepares its node, opens its flash log, finds the
// offsets between flash and log and reads the missing ranges batch by batch.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <optional>
#include <set>

#include <boost/thread/thread.hpp>

#include "data/BinaryFiller.h"
#include "data/BinaryFillerWaits.h"
#include "data/FillClock.h"
#include "data/Threads.h"
#include "data/TransformSample.h"
#include "dll/DebugLog.h"
#include "dll/StreamListener.h"
#include "data/LibraryServices.h"
#include "io/AsyncThread.h"
#include "io/ConnectionHandler.h"

namespace tavorin {
namespace {

using fill::longerThan;
using fill::nap;

using Milliseconds = std::chrono::milliseconds;

constexpr Milliseconds kFirstFrameTimeout{15001};
constexpr Milliseconds kFirstFrameAskAgain{5001};
constexpr Milliseconds kBinaryFillerFetchReadPoll{200};
constexpr Milliseconds kReadPollWithoutInterrupts{20};
constexpr Milliseconds kRetryLook{500};
constexpr Milliseconds kGiveUpAlone{10001};
constexpr Milliseconds kBatchTimeout{5000};
constexpr Milliseconds kWindowTimeout{5001};
constexpr std::size_t kFirstBatch = 1;
constexpr std::size_t kBatch = 9;
constexpr int kTimeoutsToFail = 5;
constexpr int kWindowTries = 5;
constexpr int kCloseTries = 3;
// The offset search looks this many of the node's frames either side of
// where the recording's first frame would be on the flash under no offset.
constexpr std::uint32_t kOffsetReach = 50;
// Recorded frames that must meet their flash copies under one offset, and
// under no other as often, for the offset to count as found.
constexpr std::size_t kOffsetMatches = 2;

std::wstring seconds(const FillClock& clock, FillClock::TimePoint since)
{
    return std::to_wstring(std::chrono::duration_cast<std::chrono::seconds>(clock.Now() - since).count());
}

}  // namespace

std::optional<std::uint32_t> BinaryFiller::GetFirstFrameNumber(std::uint32_t addrID)
{
    FlashInfo info;
    {
        const std::lock_guard<std::mutex> lock(requestInfoMutex);
        info = requestInfo[addrID].flashInfo;
    }
    DropReadAnswers(addrID);
    // Counters 0 to 0 ask for the file's first record, whatever frame 0
    // maps to.
    const FrameRanges firstOfFile{{0, 0}};
    RequestCounters(firstOfFile, info);
    const auto sent = clock->Now();
    auto asked = sent;
    // An answer that came is looked at before the time is, however long
    // the wait seemed.
    while (!stopRequested) {
        nap(*clock, kBinaryFillerFetchReadPoll);
        std::vector<RequestRangeResponse> out;
        const int status = CheckReadResponse(addrID, out);
        if (status < 0 && longerThan(*clock, sent, kFirstFrameTimeout)) {
            break;
        }
        if (status < 0 && longerThan(*clock, asked, kFirstFrameAskAgain)) {
            // The answer may have been lost on the way.
            RequestCounters(firstOfFile, info);
            asked = clock->Now();
        }
        if (status == 0 || status == 1) {
            if (out.empty()) {
                return std::nullopt;
            }
            const std::lock_guard<std::mutex> lock(requestInfoMutex);
            requestInfo[addrID].firstCounter = out.front().counter;
            return out.front().sn;
        }
        if (status == 2) {
            return std::nullopt;
        }
    }
    return std::nullopt;
}

bool BinaryFiller::ReadFlashWindow(std::uint32_t addrID, std::uint32_t first, std::uint32_t last,
                                   std::vector<RequestRangeResponse>& out)
{
    FlashInfo info;
    std::uint32_t from = 0;
    std::uint32_t to = 0;
    {
        const std::lock_guard<std::mutex> lock(requestInfoMutex);
        info = requestInfo[addrID].flashInfo;
        from = FrameToCounter(addrID, first);
        to = FrameToCounter(addrID, last);
    }
    const Milliseconds poll = utils::useInterrupts() ? kBinaryFillerFetchReadPoll : kReadPollWithoutInterrupts;
    const std::uint32_t windowStart = from;
    bool answered = false;
    DropReadAnswers(addrID);
    // By the node's counters: a frame number need not map back to the
    // counter the node named.
    // Counters compare across their wrap.
    const auto upTo = [](std::uint32_t a, std::uint32_t b) { return frameDistance(a, b) >= 0; };
    for (int tries = 0; tries < kWindowTries && upTo(from, to) && !stopRequested; ++tries) {
        RequestCounters({{from, to}}, info);
        auto since = clock->Now();
        bool goOn = false;
        while (!stopRequested) {
            WaitForReadAnswer(addrID, poll);
            std::vector<RequestRangeResponse> entries;
            const int status = CheckReadResponse(addrID, entries);
            if (status < 0) {
                if (longerThan(*clock, since, kWindowTimeout)) {
                    // A lost answer: on from the last record that came.
                    goOn = true;
                    break;
                }
                continue;
            }
            answered = true;
            since = clock->Now();
            if (status == 0) {
                // Records outside the window answer an earlier request.
                bool reached = false;
                for (const auto& entry : entries) {
                    if (upTo(windowStart, entry.counter) && upTo(entry.counter, to)) {
                        out.push_back(entry);
                        reached = reached || entry.counter == to;
                    }
                }
                if (reached) {
                    return true;
                }
                continue;
            }
            if (status == 1 && !entries.empty() && upTo(entries.front().counter, from)) {
                // Not an answer to this request: the node names a later
                // counter than the one asked for.
                continue;
            }
            // Not there, the next is N: the window goes on from N.
            if (status == 1 && !entries.empty() && upTo(entries.front().counter, to)) {
                from = entries.front().counter;
                tries = -1;
                goOn = true;
            }
            break;
        }
        if (!goOn) {
            break;
        }
        if (!out.empty() && upTo(from, out.back().counter)) {
            from = out.back().counter + 1;
        }
    }
    return answered;
}

BinaryFiller::OffsetCheck BinaryFiller::CheckFrameOffset(std::uint32_t addrID)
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
    const std::uint32_t step = std::max(timing.nSlots, 1u);
    if (sampleNumbers && timing.nSlots != 0 && timing.frameRate / timing.nSlots > 0) {
        // Sample counts map to frames only at whole or half samples a frame.
        const double perPacket = timing.sampleRate / (timing.frameRate / timing.nSlots);
        const double fraction = perPacket - std::floor(perPacket);
        if (fraction != 0.0 && fraction != 0.5) {
            return OffsetCheck::NotFound;
        }
    }
    // The counter a frame of the log has on the flash under no offset.
    const auto counterOf = [&](std::uint32_t sn) {
        return sampleNumbers ? transformer->frameNumberToSampleCount(sn, timing) : sn;
    };

    // The reference is the node's first recorded frame from the flash's
    // first on: a flash begun before the recording is the usual case. The
    // recorded frames around it are compared by their bytes.
    const std::uint32_t reach = kOffsetReach * step;
    const auto recordedFrame = [addrID](const auto& entry, std::vector<std::uint8_t>& body) {
        const SeqNrInfo& frame = entry.second;
        return entry.first.numbered && frame.addrID == addrID && OwnRecordBody(frame.data, addrID, frame.sn, body);
    };
    std::uint32_t first = 0;
    std::uint32_t reference = 0;
    std::uint32_t windowFirst = 0;
    std::map<std::vector<std::uint8_t>, std::vector<std::uint32_t>> recorded;
    {
        const std::lock_guard<std::mutex> lock(framesMutex);
        const std::optional<std::uint32_t> flashFirst = analyzeInfo.flashFirstSn[addrID];
        if (!flashFirst) {
            return OffsetCheck::NotFound;
        }
        first = *flashFirst;
        const auto& frames = analyzeInfo.frames;
        const FrameOrder order = frames.key_comp();
        std::vector<std::uint8_t> body;
        const auto found = std::find_if(frames.lower_bound(FrameKey{first, 0}), frames.end(),
                                        [&](const auto& entry) { return recordedFrame(entry, body); });
        if (found == frames.end()) {
            return OffsetCheck::NotFound;
        }
        reference = found->first.sn;
        // Bounds in the table's order, across the counter's wrap: `reach`
        // back, but not before the recording, nor before the flash begins.
        const auto back = [&order, reference](std::uint32_t distance, std::uint32_t floor) {
            const std::uint32_t bound = order.Position(reference) > distance ? reference - distance : order.base;
            return order.Position(bound) < order.Position(floor) ? floor : bound;
        };
        windowFirst = back(reach, first);
        const FrameKey last{reference + 2 * reach, addrID};
        for (auto entry = frames.lower_bound(FrameKey{back(2 * reach, order.base), 0});
             entry != frames.end() && !order(last, entry->first); ++entry) {
            if (recordedFrame(*entry, body)) {
                recorded[body].push_back(entry->first.sn);
            }
        }
    }
    if (recorded.empty()) {
        return OffsetCheck::NotFound;
    }
    // From the flash's first frame or less than the reach before the
    // reference, to the reach after it: never an inverted range.
    std::vector<RequestRangeResponse> window;
    if (!ReadFlashWindow(addrID, windowFirst, reference + reach, window)) {
        return stopRequested ? OffsetCheck::NotFound : OffsetCheck::Silent;
    }
    // Each flash record that has the bytes of a recorded frame votes for
    // the offset between them.
    std::map<std::int64_t, std::size_t> votes;
    std::set<std::uint32_t> counted;
    for (const RequestRangeResponse& record : window) {
        std::vector<std::uint8_t> body;
        if (!counted.insert(record.counter).second || !RecordBody(record.data, body)) {
            continue;
        }
        const auto same = recorded.find(body);
        if (same == recorded.end()) {
            continue;
        }
        for (const std::uint32_t sn : same->second) {
            ++votes[static_cast<std::int32_t>(record.counter - counterOf(sn))];
        }
    }
    std::int64_t best = 0;
    std::size_t most = 0;
    std::size_t second = 0;
    for (const auto& [offset, count] : votes) {
        if (count > most) {
            second = most;
            most = count;
            best = offset;
        } else if (count > second) {
            second = count;
        }
    }
    if (most < kOffsetMatches || second == most) {
        return OffsetCheck::NotFound;
    }
    const std::lock_guard<std::mutex> lock(requestInfoMutex);
    RequestInfo& node = requestInfo[addrID];
    (sampleNumbers ? node.counterOffset : node.frameOffset) = static_cast<std::int32_t>(best);
    // The flash's first frame in the log's numbers, now that they are known.
    if (node.firstCounter) {
        const std::uint32_t flashFirst = FlashCounterToFrame(addrID, *node.firstCounter).first;
        const std::lock_guard<std::mutex> frames(framesMutex);
        analyzeInfo.flashFirstSn[addrID] = flashFirst;
    }
    return OffsetCheck::Found;
}

void BinaryFiller::DropReadAnswers(std::uint32_t addrID)
{
    const std::lock_guard<std::mutex> lock(requestInfoMutex);
    requestInfo[addrID].readResponses.clear();
}

void BinaryFiller::Settle(std::uint32_t addrID)
{
    const std::lock_guard<std::mutex> lock(activeMutex);
    settledNodes.insert(addrID);
}

bool BinaryFiller::Settled(std::uint32_t addrID)
{
    const std::lock_guard<std::mutex> lock(activeMutex);
    return settledNodes.count(addrID) != 0;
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
            if (node.second.empty() || Settled(node.first)) {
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
        const bool anyLeft =
            std::any_of(analyzeInfo.missingRanges.begin(), analyzeInfo.missingRanges.end(),
                        [this](const auto& node) { return !node.second.empty() && !Settled(node.first); });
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
    NoteFailedAttempt(addrID, L"");
    StopLogging(addrID);
    DisableTransmit(addrID);
    Report(PROGRESS_FILL_LOSS_ANALYSIS, addrID, 0, L"Determining remote file for Node " + name + L"...");
    const bool listed = DetermineFlashFile(addrID);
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
        if (!listed) {
            // No listing came: a time-out, tried again.
            NoteFailedAttempt(addrID, L"its flash did not list its files");
            return false;
        }
        // The node's own word: final.
        NoteUnrecovered(addrID, L"no flash file of the recording found (" + std::wstring(missing) + L")");
        Settle(addrID);
        return true;
    }
    // The link's node, not the job's own decoder.
    const DeviceInfo device = services->GetDeviceInfo(port, addrID);
    if (static_cast<unsigned>(device.hardwareID) != 0 && !TransformSample::SupportsFillLoss(device)) {
        report(L"Firmware of Node " + name + L" does not support filling-in lost samples.");
    }
    const auto close = [&] {
        for (int attempt = 0; attempt < kCloseTries; ++attempt) {
            if (EndRequestRange(info) || removing) {
                break;
            }
        }
    };
    if (!OpenRemoteFile(addrID)) {
        report(L"Unable to open file on Node " + name + L".");
        NoteFailedAttempt(addrID, L"its flash file could not be opened");
        return false;
    }
    std::optional<std::uint32_t> flashFirst;
    {
        const std::lock_guard<std::mutex> lock(framesMutex);
        flashFirst = analyzeInfo.flashFirstSn[addrID];
    }
    if (!flashFirst) {
        flashFirst = GetFirstFrameNumber(addrID);
        if (!flashFirst) {
            NoteFailedAttempt(addrID, L"its flash file gave no first frame");
            close();
            return false;
        }
        {
            const std::lock_guard<std::mutex> lock(framesMutex);
            analyzeInfo.flashFirstSn[addrID] = flashFirst;
        }
        const std::wstring text = L"First sn of node " + name + L": " + std::to_wstring(*flashFirst);
        TAVORIN_LOG(-1, text);
        report(text);
    }
    // Nothing is read from a flash that is not aligned with the recording.
    const OffsetCheck offset = CheckFrameOffset(addrID);
    if (offset != OffsetCheck::Found) {
        const bool silent = offset == OffsetCheck::Silent;
        const std::wstring text = silent ? L"Unable to get first frame of Node " + name + L"."
                                         : L"Unable to align the flash of Node " + name + L" with the recording.";
        TAVORIN_LOG(-1, text);
        report(text);
        close();
        if (stopRequested) {
            return true;
        }
        if (silent) {
            NoteFailedAttempt(addrID, L"its flash did not answer");
            return false;
        }
        NoteUnrecovered(addrID, L"its flash could not be aligned with the recording");
        Settle(addrID);
        return true;
    }
    std::wstring offsetText;
    {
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
        NoteFailedAttempt(addrID, L"its flash file could not be opened");
        return false;
    }
    report(L"Requesting samples from Node " + name + L".");
    const bool result = ReadRanges(addrID, name);
    nap(*clock, Milliseconds(100));
    if (enableStatistics) {
        const std::lock_guard<std::mutex> lock(statisticsMutex);
        statistics[addrID].finished = true;
    }
    close();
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

std::optional<std::uint32_t> BinaryFiller::FirstOwed(std::uint32_t addrID, const RequestRangeData& range) const
{
    const auto& frames = analyzeInfo.frames;
    const FrameOrder order = frames.key_comp();
    const FrameKey last{range.lastSn, addrID};
    for (auto entry = frames.lower_bound(FrameKey{range.firstSn, 0}); entry != frames.end() && !order(last, entry->first);
         ++entry) {
        const SeqNrInfo& frame = entry->second;
        if (frame.addrID == addrID && entry->first.numbered && frame.missing && !frame.unavailable) {
            return frame.sn;
        }
    }
    return std::nullopt;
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
    // Requests in a row that brought nothing new: a node that keeps
    // answering the same records must not be asked for ever.
    int timeouts = 0;
    bool unreadable = false;
    bool mismatch = false;
    std::size_t next = 0;
    while (next < ranges.size() && !stopRequested) {
        const std::size_t batchBegin = next;
        next = std::min(ranges.size(), next + batchLimit);
        std::uint32_t readFrom = 0;
        {
            const std::lock_guard<std::mutex> lock(framesMutex);
            readFrom = analyzeInfo.firstSn[addrID];
        }
        const double rate = transformer->getTimingInfo(addrID).frameRate;
        std::int64_t maxExpected = 0;
        for (std::size_t k = batchBegin; k < next; ++k) {
            const double gap = double(std::max<std::int64_t>(frameDistance(readFrom, ranges[k].firstSn), 0));
            maxExpected =
                std::max(maxExpected, static_cast<std::int64_t>((rate > 0 ? gap / rate : gap) * 1000.0 / 30.0));
        }
        const std::uint32_t lastOfBatch = ranges[next - 1].lastSn;
        const auto inBatch = [&](std::uint32_t sn) {
            return std::any_of(ranges.begin() + std::ptrdiff_t(batchBegin), ranges.begin() + std::ptrdiff_t(next),
                               [sn](const RequestRangeData& range) {
                                   return frameDistance(range.firstSn, sn) >= 0 && frameDistance(sn, range.lastSn) >= 0;
                               });
        };
        std::set<std::uint32_t> received;
        // A batch is asked for again, as far off as before, for what its
        // answers neither brought nor showed the flash lacks: a line that
        // loses every k-th answer must not meet the same answer again in
        // the next cycle, and a node whose answer ended early names what it
        // does not have once asked for the rest.
        while (!stopRequested && !mismatch && !unreadable && timeouts < kTimeoutsToFail) {
            FrameRanges batch;
            {
                const std::lock_guard<std::mutex> lock(framesMutex);
                for (std::size_t k = batchBegin; k < next; ++k) {
                    const std::optional<std::uint32_t> owed = FirstOwed(addrID, ranges[k]);
                    if (owed) {
                        batch.emplace_back(*owed, ranges[k].nextSn);
                    }
                }
            }
            if (batch.empty()) {
                break;
            }
            // Answers to an earlier request are not taken for this one's.
            DropReadAnswers(addrID);
            RequestRange(batch, info);
            auto batchStart = clock->Now();
            // The last frame the answers brought; none yet.
            std::optional<std::uint32_t> parsedSn;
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
                // Whether the answer brought a frame of the batch, or told
                // of frames the flash lacks, not known before.
                bool news = false;
                if (status == 0 && out.empty()) {
                    unreadable = true;
                    break;
                }
                if (status == 0) {
                    for (const auto& record : out) {
                        parsedSn = record.sn;
                        TAVORIN_LOG(1, L"Received addrID=" << addrID << L", parsedSn=" << record.sn
                                                           << L" (break if equal to " << lastOfBatch << L")");
                        mismatch = mismatch || !StoreFetchedFrame(addrID, record.sn, record.data);
                        news = (inBatch(record.sn) && received.insert(record.sn).second) || news;
                    }
                    if (mismatch) {
                        break;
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
                    batchLimit = kBatch;
                    if (news && frameDistance(*parsedSn, lastOfBatch) <= 0) {
                        // What the answers skipped is asked for again.
                        timeouts = 0;
                        break;
                    }
                }
                if (status == 1) {
                    const std::optional<std::uint32_t> nextAvailable =
                        out.empty() ? parsedSn : std::optional<std::uint32_t>(out.front().sn);
                    // The range of the request the missing frames begin in.
                    std::optional<std::uint32_t> start;
                    if (nextAvailable && frameDistance(batch.front().first, *nextAvailable) >= 0) {
                        for (const auto& pair : batch) {
                            if (frameDistance(*nextAvailable, pair.first) > 0) {
                                break;
                            }
                            start = pair.first;
                        }
                    }
                    if (start && MarkUnavailable(addrID, *start, *nextAvailable) != 0) {
                        news = true;
                        std::optional<std::uint32_t> flashFirst;
                        {
                            const std::lock_guard<std::mutex> lock(framesMutex);
                            flashFirst = analyzeInfo.flashFirstSn[addrID];
                        }
                        const bool beforeStart = flashFirst && (frameDistance(*flashFirst, *nextAvailable) < 0 ||
                                                                frameDistance(*flashFirst, *start) < 0);
                        NoteUnrecovered(addrID, beforeStart ? L"before the start of its flash file"
                                                            : L"missing in its flash file");
                        const std::wstring text =
                            L"Node " + name +
                            (beforeStart ? L" error: Missing samples before start of flash file"
                                         : L" error: Missing samples in flash file") +
                            L": " + std::to_wstring(*start) + L"-" + std::to_wstring(*nextAvailable) + L".";
                        TAVORIN_LOG(-1, text);
                        Report(PROGRESS_FILL_LOSS_REQUEST, addrID, 0, text);
                    }
                    if (news) {
                        // The node left the rest of the request unserved.
                        timeouts = 0;
                        break;
                    }
                }
                if (status == 2) {
                    // Nothing from the start of some range of the request
                    // on, which one unknown where an answer was lost: surely
                    // nothing from the last range's start. The others are
                    // asked for again.
                    const std::uint32_t start = batch.back().first;
                    if (MarkUnavailable(addrID, start, std::nullopt) != 0) {
                        NoteUnrecovered(addrID, L"after the end of its flash file");
                        TAVORIN_LOG(-1, L"Node " << name << L" error: End of remote file reached.");
                        timeouts = 0;
                        break;
                    }
                }
                if (news) {
                    timeouts = 0;
                    batchStart = clock->Now();
                    continue;
                }
                // An answer that brought nothing new, a repeat or a late one,
                // neither resets the count nor puts the time-out off: a
                // request that got nothing new counts as one time-out.
                if (longerThan(*clock, batchStart, kBatchTimeout + Milliseconds(maxExpected))) {
                    ++timeouts;
                    TAVORIN_LOG(0, L"ReadRange timeout addrID=" << addrID << L", parsedSn="
                                                      << (parsedSn ? std::to_wstring(*parsedSn) : L"none"));
                    break;
                }
            }
        }
        if (mismatch) {
            // The node's flash is not the recording's under the offsets
            // found: nothing of it is kept, and it is not asked again.
            const std::wstring text = L"Node " + name + L": the flash copy does not match the recording.";
            TAVORIN_LOG(-1, text);
            Report(PROGRESS_FILL_LOSS_REQUEST, addrID, 0, text);
            NoteUnrecovered(addrID, L"the flash copy does not match the recording");
            Settle(addrID);
            return true;
        }
        if (unreadable || timeouts >= kTimeoutsToFail) {
            {
                const std::lock_guard<std::mutex> lock(requestInfoMutex);
                requestInfo[addrID].transmitDisabled = false;
            }
            Report(PROGRESS_FILL_LOSS_REQUEST, addrID, 0,
                   (unreadable ? L"Unreadable answer of Node " : L"Request timeout for Node ") + name + L".");
            NoteFailedAttempt(addrID, unreadable ? L"its flash answered without frames" : L"its flash did not answer");
            return false;
        }
    }
    return true;
}

}  // namespace tavorin
