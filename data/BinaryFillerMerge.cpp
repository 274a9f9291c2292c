// The end of a loss-filling job: the pieces, the remaining loss and the
// receive rates shown while fetching, the frame table's changes by the
// fetch, the merge that writes the log again with the fetched records
// between its bytes, and the account of how many lost samples it holds now.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <limits>
#include <memory>
#include <system_error>

#include <boost/thread/thread.hpp>

#include "calc/orientation/OrientationFilter.h"
#include "data/BinaryFiller.h"
#include "data/BinaryReader.h"
#include "data/Files.h"
#include "data/FillClock.h"
#include "data/Strings.h"
#include "data/TransformSample.h"
#include "dll/DebugLog.h"
#include "dll/LogSettings.h"
#include "dll/StreamListener.h"
#include "io/FlashFileFormat.h"
#include "io/logger/TvlogWriter.h"

namespace tavorin {
namespace {

// The sleep is cut into these steps so that a raised stopAnalyzer is seen after about one step
// instead of a whole interval.
constexpr std::chrono::milliseconds kStatisticsStep{100};
// With sleeps of exactly 100 ms, five steps give 500 ms and fall just short of this, so a pass
// follows the sixth.
constexpr std::chrono::milliseconds kStatisticsInterval{501};
// Pieces count from 1 to 100; number 0 is kept in the reports for a node's total. The merge uses
// the same count for its progress steps.
constexpr int kPieces = 100;
// Seconds before the statistics time that its average spans.
constexpr std::int64_t kBinaryFillerMergeWindow = 3;
// Equal to kHighRate, so a node with hardly any counts yet shows as 100.
constexpr std::uint32_t kDefaultPerSecond = 40;
// Records per second that show as 0 and as 100.
constexpr double kLowRate = 10;
constexpr double kHighRate = 40;
// Bytes of the log copied at a time.
constexpr std::uint64_t kCopyBlock = std::uint64_t{1} << 16;

// Cuts to whole seconds, the unit of statisticsTime and of the keys in receivedPerSecond.
std::int64_t seconds(FillClock::TimePoint time)
{
    return std::chrono::duration_cast<std::chrono::seconds>(time.time_since_epoch()).count();
}

// Looks the node up with find, so asking about a node without a set gives 0 and adds no empty
// entry.
std::size_t sizeOf(const std::map<std::uint32_t, std::set<std::uint32_t>>& sets, std::uint32_t node)
{
    const auto found = sets.find(node);
    return found == sets.end() ? 0 : found->second.size();
}

// Said when the node's failures left no word of their own.
const wchar_t* const kFillNotInFlash = L"not found in its flash";
// Said of a node whose lost samples no fetch was started for.
const wchar_t* const kFillNeverAsked = L"its flash was not asked";

// Gives "1 gap" for 1 and the plural otherwise, 0 included: "0 gaps".
std::wstring countedNoun(std::uint64_t value, const wchar_t* one, const wchar_t* many)
{
    return std::to_wstring(value) + L" " + (value == 1 ? one : many);
}

}  // namespace

// ---- Statistics ----

void BinaryFiller::UpdatePercentages(bool final)
{
    // A final call makes one pass without waiting. Otherwise passes repeat until no frame remains
    // missing or stopAnalyzer is set.
    auto previousPass = clock->Now();
    for (;;) {
        if (stopAnalyzer) {
            return;
        }
        if (!final) {
            do {
                try {
                    clock->Sleep(kStatisticsStep);
                } catch (const boost::thread_interrupted&) {
                    // Woken to look at the flag.
                }
                // An interruption only shortens the current sleep; the interval must still run out
                // before the next pass unless the flag is set.
                if (stopAnalyzer) {
                    return;
                }
            } while (clock->Now() - previousPass < kStatisticsInterval);
            // Taken before the pass, so the time the pass itself needs counts towards the next
            // interval.
            previousPass = clock->Now();
        }
        const bool remaining = PercentagesPass(final);
        const bool done = !remaining || final;
        if (enableStatistics) {
            StatisticsPass(done);
        }
        if (done) {
            return;
        }
        // Throwing clears a pending interruption, and catching it here keeps it from ending the
        // loop; stopAnalyzer alone decides that.
        try {
            boost::this_thread::interruption_point();
        } catch (const boost::thread_interrupted&) {
        }
    }
}

// Reports each piece's completeness, then the totals per node and over all nodes, and returns
// whether any frame is still missing. percentageMutex is held throughout, reports included, so the
// missing sets cannot change between a piece and the totals.
bool BinaryFiller::PercentagesPass(bool final)
{
    struct Totals {
        std::uint64_t frames = 0;
        std::uint64_t remaining = 0;
    };
    std::map<std::uint32_t, Totals> totals;
    std::uint64_t totalRemaining = 0;
    std::uint64_t totalLost = 0;

    const std::lock_guard<std::mutex> lock(percentageMutex);
    for (int piece = 1; piece <= kPieces && !stopAnalyzer; ++piece) {
        // A piece number without an entry gets an empty one here; it has no nodes, so nothing is
        // reported for it.
        PercentageInfo& info = percentages[piece];
        for (const std::uint32_t node : info.nodes) {
            const std::size_t missing = sizeOf(info.missingFrames, node);
            const auto counted = info.frameCount.find(node);
            const std::uint32_t frames = counted == info.frameCount.end() ? 0 : counted->second;
            if (frames != 0) {
                // Rounded down so that 100 appears only when nothing is missing: 1 missing of 1000
                // frames gives 99.9 and shows as 99.
                const int completeness = static_cast<int>(std::floor(100 - missing * 100.0 / frames));
                const auto shown = info.percentage.find(node);
                // The last value shown is kept with the piece, so a pass reports only what changed
                // since an earlier one.
                if (shown == info.percentage.end() || shown->second != completeness) {
                    info.percentage[node] = completeness;
                    Report(PROGRESS_FILL_LOSS_REQUEST, node, piece, std::to_wstring(completeness));
                }
            }
            Totals& nodeTotals = totals[node];
            nodeTotals.frames += frames;
            nodeTotals.remaining += missing;
            totalRemaining += missing;
            // lostFrames keeps its entries when a frame arrives, so this sum stays a fixed base
            // for the overall share.
            totalLost += sizeOf(info.lostFrames, node);
            if (final && missing != 0) {
                Report(PROGRESS_FILL_LOSS_REQUEST, node, piece, L"Error");
            }
        }
    }
    for (const auto& entry : totals) {
        const Totals& node = entry.second;
        Report(PROGRESS_FILL_LOSS_REQUEST, entry.first, 0,
               TotalLossText(node.frames == 0 ? 0 : node.remaining * 100.0 / node.frames, node.remaining != 0));
        if (final && node.remaining != 0) {
            Report(PROGRESS_FILL_LOSS_REQUEST, entry.first, 0,
                   L"Error: Node " + std::to_wstring(transformer->getDeviceInfo(entry.first).GetNodeID()) +
                       L" missed " + std::to_wstring(node.remaining) +
                       (node.remaining == 1 ? L" frame." : L" frames."));
        }
    }
    // Address 0 stands for all nodes. This share is of the lost frames, while a node's share is of
    // all its frames: 20 missing of 1000 frames, 80 of them lost, is 2 percent for the node but 25
    // percent here.
    Report(PROGRESS_FILL_LOSS_REQUEST, 0, 0,
           TotalLossText(totalLost == 0 ? 0 : totalRemaining * 100.0 / totalLost, totalRemaining != 0));
    return totalRemaining != 0;
}

// Judges the second noted by the previous pass, not the current one, so outside the last pass only
// seconds that have ended are averaged. With done set it runs even if the second has not changed.
void BinaryFiller::StatisticsPass(bool done)
{
    const std::lock_guard<std::mutex> lock(statisticsMutex);
    const std::int64_t now = seconds(clock->Now());
    if (!done && now == statisticsTime) {
        return;
    }
    for (auto& entry : statistics) {
        const std::uint32_t node = entry.first;
        auto& perSecond = entry.second.receivedPerSecond;
        // A node with at most two counted seconds has its whole window set to the default. That
        // makes four entries, so the next pass uses real counts for the seconds that follow.
        if (perSecond.size() <= 2) {
            TAVORIN_LOG(-3, L"STATISTICS fill default addrID=" << node << L" time=" << statisticsTime
                                                                 << L" value=" << kDefaultPerSecond);
            for (std::int64_t second = statisticsTime - kBinaryFillerMergeWindow; second <= statisticsTime; ++second) {
                perSecond[second] = kDefaultPerSecond;
            }
        }
        std::uint64_t sum = 0;
        for (std::int64_t second = statisticsTime - kBinaryFillerMergeWindow; second <= statisticsTime; ++second) {
            // The index adds a 0 for a second in which nothing was counted, so silence lowers the
            // average instead of being skipped.
            sum += perSecond[second];
        }
        // The window holds both its ends, hence four seconds. Counts of 25, 25, 26 and 25 sum to
        // 101, average 25.25 and round up to 26; (26 - 10) / 30 * 100 then shows as 53.
        const double average = std::ceil(sum / double(kBinaryFillerMergeWindow + 1));
        const double scaled = (average - kLowRate) / (kHighRate - kLowRate) * 100;
        // A node still fetching shows at least 1, however slow it is, because 0 is kept for a
        // finished one.
        const int quality =
            entry.second.finished ? 0 : static_cast<int>(std::lround(std::clamp(scaled, 1.0, 100.0)));
        TAVORIN_LOG(1, L"STATISTICS addrID=" << node << L" time=" << statisticsTime << L" avg=" << quality
                                             << L" size=" << perSecond.size());
        Report(PROGRESS_FILL_LOSS_REQUEST, node, quality, L"Statistics");
    }
    // Moved on only after the loop, which still needed the earlier second as the end of its
    // window.
    statisticsTime = now;
}

// ---- The frame table's changes by the fetch ----

void BinaryFiller::RemoveFromPieces(std::uint32_t addrID, std::uint32_t sn)
{
    // MarkUnavailable calls this while holding framesMutex, so the order is framesMutex first,
    // then percentageMutex. Code that takes them the other way round could deadlock.
    const std::lock_guard<std::mutex> lock(percentageMutex);
    for (auto& piece : percentages) {
        PercentageInfo& info = piece.second;
        if (InPiece(info, sn)) {
            const auto missing = info.missingFrames.find(addrID);
            if (missing != info.missingFrames.end()) {
                missing->second.erase(sn);
            }
        }
    }
}

// Marks the node's numbered frames from startSn up to, but not including, firstAvailable, or to
// the table's end without one. Returns how many missing frames were newly marked, so a second call
// over the same range returns 0.
std::size_t BinaryFiller::MarkUnavailable(std::uint32_t addrID, std::uint32_t startSn,
                                          std::optional<std::uint32_t> firstAvailable)
{
    TAVORIN_LOG(0, L"addrID=" << addrID << L", startSn=" << startSn << L", firstAvailable="
                              << (firstAvailable ? std::to_wstring(*firstAvailable) : L"end of file"));
    const std::lock_guard<std::mutex> lock(framesMutex);
    auto& frames = analyzeInfo.frames;
    const FrameOrder order = frames.key_comp();
    std::size_t marked = 0;
    for (auto entry = frames.lower_bound(FrameKey{startSn, 0}); entry != frames.end(); ++entry) {
        // Up to the first frame of any node from firstAvailable on.
        if (firstAvailable && !order(entry->first, FrameKey{*firstAvailable, 0})) {
            break;
        }
        SeqNrInfo& frame = entry->second;
        if (frame.addrID == addrID && entry->first.numbered) {
            // Counted before the flag is set, since the flag is what tells a new mark from a
            // repeated one.
            marked += frame.missing && !frame.unavailable ? 1 : 0;
            frame.unavailable = true;
            // The frame stays missing in the table but leaves the pieces, so the percentages stop
            // waiting for a frame that cannot come.
            RemoveFromPieces(addrID, frame.sn);
        }
    }
    return marked;
}

// Compares positions in the table's own order instead of raw sequence numbers, with both ends of
// the piece included.
bool BinaryFiller::InPiece(const PercentageInfo& info, std::uint32_t sn) const
{
    const FrameOrder order = analyzeInfo.frames.key_comp();
    const std::uint64_t at = order.Position(sn);
    return order.Position(info.firstSn) <= at && at <= order.Position(info.lastSn);
}

// Undoes RemoveFromPieces. Only frames the piece listed as lost go back, so a frame that was never
// counted there cannot raise its missing number.
void BinaryFiller::RestoreToPieces(std::uint32_t addrID, std::uint32_t sn)
{
    const std::lock_guard<std::mutex> lock(percentageMutex);
    for (auto& piece : percentages) {
        PercentageInfo& info = piece.second;
        const auto lost = info.lostFrames.find(addrID);
        if (InPiece(info, sn) && lost != info.lostFrames.end() && lost->second.count(sn) != 0) {
            info.missingFrames[addrID].insert(sn);
        }
    }
}

// Takes back everything fetched for the node. The caller must hold framesMutex; the entry in
// mismatchedNodes makes StoreFetchedFrame refuse the node's later records.
void BinaryFiller::DiscardFetched(std::uint32_t addrID)
{
    mismatchedNodes.insert(addrID);
    const auto fetched = fetchedFrames.find(addrID);
    if (fetched != fetchedFrames.end()) {
        for (const auto& [key, length] : fetched->second) {
            SeqNrInfo& frame = analyzeInfo.frames.at(key);
            // Cuts off just the fetched record at the front. With a 60-byte record before 12 bytes
            // kept from the log, those 12 remain.
            frame.data.erase(frame.data.begin(), frame.data.begin() + static_cast<std::ptrdiff_t>(length));
            frame.missing = true;
            RestoreToPieces(addrID, key.sn);
        }
        fetchedFrames.erase(fetched);
    }
    // Stays true while another node still has fetched frames to merge.
    fetchedAny = !fetchedFrames.empty();
}

// Returns false only when the node's flash copies are refused, now or since an earlier mismatch. A
// record for an unknown frame is dropped with true, so it does not count against the node.
bool BinaryFiller::StoreFetchedFrame(std::uint32_t addrID, std::uint32_t sn, const std::vector<std::uint8_t>& record)
{
    {
        // The lock ends with this block, so RemoveFromPieces below runs without framesMutex.
        const std::lock_guard<std::mutex> lock(framesMutex);
        if (mismatchedNodes.count(addrID) != 0) {
            return false;
        }
        const auto entry = analyzeInfo.frames.find(FrameKey{sn, addrID});
        if (entry == analyzeInfo.frames.end()) {
            // Not a frame of the node the analysis knows: it fills nothing.
            TAVORIN_LOG(0, L"Fetched frame not in the log's table: addrID=" << addrID << L", sn=" << sn);
            return true;
        }
        SeqNrInfo& frame = entry->second;
        std::vector<std::uint8_t> recorded;
        if (OwnRecordBody(frame.data, addrID, sn, recorded)) {
            // The log's own record stays; the flash's copy must say the same.
            std::vector<std::uint8_t> fetched;
            // A fetched record whose body cannot be read counts as different too.
            if (!RecordBody(record, fetched) || recorded != fetched) {
                TAVORIN_LOG(-1, L"Node " << addrID << L": the flash copy of frame " << sn
                                         << L" differs from the recording, its fetched frames are discarded");
                DiscardFetched(addrID);
                return false;
            }
        } else {
            // What the log kept with the lost frame stays behind it.
            frame.data.insert(frame.data.begin(), record.begin(), record.end());
            // The record's length is kept because the frame's data may go on with bytes the log
            // already has. The merge writes only this front part, and DiscardFetched cuts off the
            // same part.
            fetchedFrames[addrID].emplace_back(entry->first, record.size());
            fetchedAny = true;
        }
        frame.missing = false;
    }
    RemoveFromPieces(addrID, sn);
    return true;
}

// ---- What the fill recovered ----

void BinaryFiller::NoteUnrecovered(std::uint32_t addrID, const std::wstring& reason)
{
    // Reasons are kept as a set, so one noted repeatedly appears once in the summary.
    const std::lock_guard<std::mutex> lock(reasonMutex);
    unrecoveredReasons[addrID].insert(reason);
}

// Holds one reason per node: a later failure replaces the earlier one, and an empty reason clears
// it. ReportSummary adds what is left to the node's other reasons.
void BinaryFiller::NoteFailedAttempt(std::uint32_t addrID, const std::wstring& reason)
{
    const std::lock_guard<std::mutex> lock(reasonMutex);
    if (reason.empty()) {
        failedAttempts.erase(addrID);
    } else {
        failedAttempts[addrID] = reason;
    }
}

// Returns how many samples are still lost. With 120 lost at the analysis and 20 now, the text
// starts "100 of 120 samples filled; 20 could not be recovered", followed by the gaps and reasons
// of each node.
std::uint64_t BinaryFiller::ReportSummary(bool logRewritten)
{
    std::uint64_t lost = 0;
    for (const auto& node : lostAtAnalysis) {
        lost += node.second.lost;
    }
    // The log itself decides what is left, framed as the analysis framed
    // it: the merge may have kept a frame out, and a log left alone keeps
    // every loss.
    const std::map<std::uint32_t, SampleLoss> now =
        logRewritten && lost != 0 ? CountLoss(fileName) : lostAtAnalysis;
    std::uint64_t left = 0;
    std::wstring why;
    for (const auto& [addrID, loss] : now) {
        // A node without an entry in the analysis is left out, as its losses are not part of the
        // lost sum either.
        if (lostAtAnalysis.count(addrID) == 0) {
            continue;
        }
        Report(PROGRESS_FILL_LOSS_REQUEST, addrID, 0, TotalLossText(loss.Share(), loss.lost != 0));
        if (loss.lost == 0) {
            continue;
        }
        left += loss.lost;
        std::wstring reasons;
        {
            const std::lock_guard<std::mutex> lock(reasonMutex);
            if (stopRequested) {
                unrecoveredReasons[addrID].insert(L"the fill was stopped");
            }
            const auto failed = failedAttempts.find(addrID);
            if (failed != failedAttempts.end()) {
                unrecoveredReasons[addrID].insert(failed->second);
            }
            for (const std::wstring& reason : unrecoveredReasons[addrID]) {
                reasons += (reasons.empty() ? L"" : L", ") + reason;
            }
        }
        // Without any noted reason, an entry in requestActive tells whether the node's flash was
        // asked at all.
        if (reasons.empty()) {
            const std::lock_guard<std::mutex> lock(activeMutex);
            reasons = requestActive.count(addrID) != 0 ? kFillNotInFlash : kFillNeverAsked;
        }
        const std::wstring node = L"Node " + std::to_wstring(transformer->getDeviceInfo(addrID).GetNodeID());
        why += (why.empty() ? L"" : L"; ") + node + L": " + countedNoun(loss.lost, L"sample", L"samples") + L" in " +
               countedNoun(loss.gaps, L"gap", L"gaps") + L" (" + reasons + L")";
    }
    if (lost == 0 && left == 0) {
        return 0;
    }
    // The recount can find more loss than the analysis did; the unsigned difference would then
    // wrap, so 0 is used.
    const std::uint64_t filled = lost > left ? lost - left : 0;
    std::wstring text = std::to_wstring(filled) + L" of " + std::to_wstring(lost) + L" samples filled";
    text += left == 0 ? L"." : L"; " + std::to_wstring(left) + L" could not be recovered: " + why + L".";
    if (!damagedSpans.empty()) {
        text += L" The log is damaged at byte " + std::to_wstring(damagedSpans.begin()->first) +
                L"; it was kept as it was.";
    }
    TAVORIN_LOG(left == 0 ? 1 : -1, L"FillLoss " << fileName << L": " << text);
    Report(PROGRESS_FILL_LOSS_MERGE, 0, 0, text);
    return left;
}

// ---- Merge ----

std::wstring BinaryFiller::CopyWithFetched(TvlogWriter& writer, const std::atomic<bool>& writeFailed,
                                          std::map<std::uint32_t, int>& progress)
{
    struct Insert {
        std::uint64_t at = 0;
        FrameKey key;
        // Points into the frame table instead of copying, so the frames' data must not change
        // until the copy is done.
        const std::vector<std::uint8_t>* data = nullptr;
        std::size_t length = 0;
    };
    const FrameOrder order = analyzeInfo.frames.key_comp();
    std::vector<Insert> inserts;
    for (const auto& node : fetchedFrames) {
        for (const auto& [key, length] : node.second) {
            const SeqNrInfo& frame = analyzeInfo.frames.at(key);
            // Keeps the place within the bytes that are copied; one past logSize would make copyTo
            // read beyond the log.
            std::uint64_t at = std::clamp(frame.mergeAt, logStart, logSize);
            // Never after damaged bytes, up to where the replay reads whole
            // records again: the replay reads them as before, and a cut
            // tail still ends the log.
            auto damaged = damagedSpans.lower_bound(at);
            // Steps back to the last span that starts before the place. For a span from 5000 to
            // 5600, places 5300 and 5600 both move to 5000, while 5601 stays.
            if (damaged != damagedSpans.begin() && (--damaged)->second >= at) {
                at = damaged->first;
            }
            inserts.push_back({at, key, &frame.data, length});
        }
    }
    // The copy only moves forward, so inserts must rise by byte. Records for the same byte follow
    // the table's order.
    std::stable_sort(inserts.begin(), inserts.end(), [&order](const Insert& x, const Insert& y) {
        return x.at != y.at ? x.at < y.at : order(x.key, y.key);
    });

    FileReader log(fileName);
    // The places were worked out for a log of logSize bytes, so another size makes them
    // meaningless. Nothing has been written yet at this point.
    if (log.size() != logSize || log.damaged()) {
        return L"the log is damaged at byte " + std::to_wstring(std::min(log.size(), logSize)) +
               L"; nothing was filled";
    }
    std::uint64_t copied = logStart;
    const auto raise = [this, &progress](std::uint64_t done) {
        // In a log of 1000000 bytes, the first 65536 copied give 6 + 1 = 7. At the end the sum
        // would be 101, so it is capped at 100.
        const int reached = logSize == 0 ? kPieces : static_cast<int>(std::min<std::uint64_t>(
                                                         kPieces, done * kPieces / logSize + 1));
        for (auto& node : progress) {
            // Every step in between is reported, so a large block causes no jump in a node's
            // progress.
            while (node.second < reached && !removing) {
                Report(PROGRESS_FILL_LOSS_MERGE, node.first, ++node.second, L"Merging...");
            }
        }
    };
    // Copies the log from where the last call stopped up to end. If end is already reached it does
    // nothing, so inserts at the same place land directly behind one another.
    const auto copyTo = [&](std::uint64_t end) {
        while (copied < end && !removing && !writeFailed) {
            const std::uint64_t count = std::min(end - copied, kCopyBlock);
            log.setPointer(copied);
            const std::uint8_t* bytes = log.read(count);
            writer.WriteToFile(std::vector<std::uint8_t>(bytes, bytes + count), LogWriter::AppendOffset);
            copied += count;
            raise(copied);
            try {
                boost::this_thread::interruption_point();
            } catch (const boost::thread_interrupted&) {
                // A stop does not end the merge; only removal does.
            }
        }
    };
    try {
        for (const Insert& insert : inserts) {
            copyTo(insert.at);
            // copyTo may have stopped short of the place, and a record written now would stand
            // between the wrong bytes.
            if (removing || writeFailed) {
                break;
            }
            writer.WriteToFile(std::vector<std::uint8_t>(insert.data->begin(),
                                                         insert.data->begin() +
                                                             static_cast<std::ptrdiff_t>(insert.length)),
                               LogWriter::AppendOffset);
        }
        // Writes what follows the last insert, or the whole log if there were none.
        copyTo(logSize);
    } catch (const std::exception& error) {
        // The log lost bytes since it was analysed.
        TAVORIN_LOG(0, L"FillLoss cannot read " << fileName << L" at " << copied << L": " << error.what());
        // copied advances only after a block is written, so it names the start of the block that
        // failed.
        return L"the log is damaged at byte " + std::to_wstring(copied) + L"; nothing was filled";
    }
    // Also empty after a removal or a failed write; MergeData learns of those from the removing
    // flag and from closing the writer.
    return {};
}

// Returns the error text, or nothing on success. An empty result does not prove that the log was
// replaced: it also comes when merge is false and when ReplaceLog finds the job removed.
std::wstring BinaryFiller::MergeData(bool merge)
{
    std::map<std::uint32_t, int> progress;
    for (const auto& node : analyzeInfo.firstSn) {
        progress[node.first] = 0;
    }
    // Nothing is written, yet all steps are reported so that the display still reaches its end for
    // each node.
    if (!merge) {
        for (const auto& node : progress) {
            for (int step = 1; step <= kPieces; ++step) {
                Report(PROGRESS_FILL_LOSS_MERGE, node.first, step, L"Merging...");
            }
            Report(PROGRESS_FILL_LOSS_MERGE, node.first, kPieces, L"Merging finished.");
        }
        return {};
    }

    LogWriterSettings settings;
    settings.fileSettings.enableLogging = true;
    settings.fileSettings.logfile = fileName;
    settings.fileSettings.existBehaviour = EXIST_AUTO_NUMBER;
    settings.fileSettings.logfilePostfix = L"__filling__";
    settings.fileSettings.logFileType = LOG_FILE_BY_EXTENSION;
    // Set by the merged file's first failed write: nothing more is written.
    std::atomic<bool> writeFailed{false};
    std::unique_ptr<TvlogWriter> writer;
    std::wstring openError;
    try {
        writer = std::make_unique<TvlogWriter>(settings, fileName, 0, FlashFileItem(), DeviceInfo(0UL), false);
        writer->SetFailureHandler([&writeFailed](const std::wstring&) { writeFailed = true; });
        writer->SetInitialized();
    } catch (const std::exception& error) {
        // Kept instead of returned at once, so that each node still gets its "Merging aborted."
        // below.
        openError = utils::str2wstr(error.what());
        TAVORIN_LOG(0, L"FillLoss cannot create the merged file of " << fileName << L": " << openError);
    }
    Report(PROGRESS_FILL_LOSS_MERGE, 0, 0, L"Merging...");
    // Asked while the writer exists, because the settings leave the final name to it and the path
    // is needed after it is gone.
    const std::wstring tempName = writer ? writer->GetActiveFileName(0) : std::wstring();
    // Every byte of the log, in its order, with the fetched records between.
    const std::wstring readFailure = writer ? CopyWithFetched(*writer, writeFailed, progress) : std::wstring();
    OrientationAlgorithmImpl::remove(fileName, 0);
    // The log stays as it was; an incomplete merge goes.
    std::wstring writeFailure = writer ? writer->CloseOrDiscard() : std::wstring();
    // The writer must be gone before its file is removed or renamed, which Windows can refuse for
    // an open file.
    writer.reset();
    // A failed read is no failed write, so the writer may have kept the file; it is removed here,
    // and the read error becomes the result.
    if (!readFailure.empty()) {
        utils::removeFile(tempName);
        writeFailure = readFailure;
    }

    for (const auto& node : progress) {
        // Repeats the step each node reached, so an aborted merge stays at its last progress
        // instead of jumping to 100.
        Report(PROGRESS_FILL_LOSS_MERGE, node.first, node.second,
               removing || !writeFailure.empty() || !openError.empty() ? L"Merging aborted." : L"Merging finished.");
    }
    if (!openError.empty()) {
        if (!removing) {
            Report(PROGRESS_FILL_LOSS_MERGE, 0, 0, L"Merging failed: " + openError);
        }
        return openError;
    }
    if (!writeFailure.empty()) {
        // A removed job reports no failure text, though the caller still gets the error.
        if (!removing) {
            Report(PROGRESS_FILL_LOSS_MERGE, 0, 0, L"Merging failed: " + writeFailure);
        }
        return writeFailure;
    }
    return ReplaceLog(tempName);
}

// Puts the merged file in the log's place under the same name. A job removed by now loses the
// merged file, the log stays untouched and no error is returned.
std::wstring BinaryFiller::ReplaceLog(const std::wstring& tempName) const
{
    if (removing) {
        utils::removeFile(tempName);
        return {};
    }
    // Only renamed, never copied over: a copy cut by a full disk would
    // leave a damaged recording, a rename replaces it whole or not at all.
    std::error_code renamed;
    // With an error_code given, a failed rename is returned instead of thrown, and the log keeps
    // its old content.
    std::filesystem::rename(std::filesystem::path(utils::wstr2str(tempName)),
                            std::filesystem::path(utils::wstr2str(fileName)), renamed);
    if (!renamed) {
        return {};
    }
    const std::wstring error = L"Error renaming binary file: " + utils::str2wstr(renamed.message());
    TAVORIN_LOG(0, L"Merging failed: " << fileName << L" not replaced by " << tempName << L": " << error);
    Report(PROGRESS_FILL_LOSS_MERGE, 0, 0, L"Merging failed: " + error);
    return error;
}

}  // namespace tavorin
