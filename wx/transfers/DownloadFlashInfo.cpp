/*
 * Keeps a node's flash record in step with the responses that arrive for it and tells the caller,
 * through small outcome values, what to do next. A status sets the expected file count and may ask
 * for a listing; list responses then add files until that count is reached. Requests are stamped
 * when sent, and the stamps decide between waiting, sending again and giving up. The functions
 * share nothing but the record passed in, and the caller supplies the clock: seconds for list
 * progress, milliseconds for unanswered requests.
 */
#include "wx/transfers/DownloadFlashInfo.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace download_records {

namespace {

// FAT16's root directory holds this many entries.
constexpr std::size_t kDownloadFat16MaxFiles = 508;
constexpr std::uint64_t kDownloadNearlyFullBytes = 32767;

}  // namespace

std::uint64_t UsedMemory(std::uint64_t total, std::uint64_t free)
{
    // With a total of 1000000, 32767 free bytes give 1000000 used, while 32768 give 967232.
    if (free <= kDownloadNearlyFullBytes) {
        return total;
    }
    return free > total ? 0 : total - free;
}

int UsedPercent(std::uint64_t used, std::uint64_t total)
{
    if (total == 0) {
        return 0;
    }
    // Rounds to the nearest whole percent, so 2 of 3 gives 67; the clamp covers a used value above
    // the total.
    const double percent = std::round(static_cast<double>(used) / static_cast<double>(total) * 100.0);
    return static_cast<int>(std::clamp(percent, 0.0, 100.0));
}

StatusOutcome ApplyStatus(FlashInfo& record, const tavorin::FlashStatusResponse& status)
{
    record.memorySize = status.memorySize;
    record.usedMemory = UsedMemory(status.memorySize, status.freeMemorySize);
    // The all-ones count is stored as zero files.
    record.fileCount = status.nFileSequences == 0xFFFFFFFF ? 0 : status.nFileSequences;
    record.statusVersion = status.version;
    record.filesystem = status.code;
    record.state = status.state;

    StatusOutcome outcome;
    if (record.memorySize != 0) {
        outcome.percent = UsedPercent(record.usedMemory, record.memorySize);
        // The flag stays set in the record, so later statuses of a full memory don't warn again.
        if (outcome.percent > 89 && !record.fillWarned) {
            outcome.fillWarning = true;
            record.fillWarned = true;
        }
    }
    // A late answer to a request given up on is taken as the answer it is.
    if ((record.statusRequested || record.unanswered) && !record.listRequested &&
        record.filesystem != tavorin::FilesystemZentaloFS) {
        // ApplyList takes a zero count as the start of a new listing, so the old progress must go
        // first.
        record.listedCount = 0;
        outcome.requestList = true;
    }
    record.statusRequested = false;
    record.unanswered = false;
    return outcome;
}

ListOutcome ApplyList(FlashInfo& record, const std::vector<tavorin::FlashFileItem>& entries, std::int64_t now)
{
    for (const tavorin::FlashFileItem& entry : entries) {
        const wxString name(entry.filename);
        record.files[name].item = entry;
        if (record.listAsked) {
            record.listing.insert(name);
        }
    }
    if (record.listAsked && !entries.empty()) {
        record.unanswered = false;
    }
    // Names sit in a set, so a file reported twice counts once towards completeness.
    if (record.listAsked && record.listing.size() >= record.fileCount) {
        // A listing that brought every file the status counts: the others are gone.
        for (auto file = record.files.begin(); file != record.files.end();) {
            file = record.listing.count(file->first) != 0 ? std::next(file) : record.files.erase(file);
        }
        record.listAsked = false;
        record.listing.clear();
    }
    ListOutcome outcome;
    if (record.filesystem == tavorin::FilesystemFAT16 && record.files.size() > kDownloadFat16MaxFiles &&
        !record.fullWarned) {
        outcome.fullWarning = true;
        record.fullWarned = true;
    }
    if (record.listRequested || record.listedCount != 0) {
        outcome.pending = true;
    } else {
        record.listRequested = true;
        outcome.redraw = true;
    }
    const std::uint64_t listed = std::uint64_t{record.listedCount} + entries.size();
    // Repeated entries could push the sum past the files known; with 10 counted, 5 more and 12
    // files in the map, 12 is kept.
    record.listedCount =
        static_cast<std::uint32_t>(std::min<std::uint64_t>(listed, static_cast<std::uint64_t>(record.files.size())));
    record.lastListTime = now;
    if (record.listedCount >= record.fileCount) {
        record.listRequested = false;
        outcome.redraw = true;
        outcome.pending = false;
    }
    return outcome;
}

bool EndStalledList(FlashInfo& record, std::int64_t now)
{
    // The clock is in seconds, so a difference of 1 still waits and 2 ends the transfer.
    if (record.listRequested && now - record.lastListTime > 1) {
        record.listRequested = false;
        // A listing cut short tells nothing of the files it did not bring.
        record.listAsked = false;
        record.listing.clear();
        return true;
    }
    return false;
}

void MarkStatusAsked(FlashInfo& record, std::int64_t nowMs, bool first)
{
    record.statusRequested = true;
    record.unanswered = false;
    record.askedAtMs = nowMs;
    record.sends = first ? 1 : record.sends + 1;
}

void MarkListAsked(FlashInfo& record, std::int64_t nowMs, bool first)
{
    record.listAsked = true;
    record.listing.clear();
    record.askedAtMs = nowMs;
    record.sends = first ? 1 : record.sends + 1;
}

Unanswered CheckUnanswered(FlashInfo& record, std::int64_t nowMs, std::int64_t waitMs, unsigned maxSends)
{
    const bool statusOpen = record.statusRequested;
    // A list request counts as open only until its first entry arrives; after that EndStalledList
    // watches over it.
    const bool listOpen = !statusOpen && record.listAsked && record.listing.empty() && !record.listRequested;
    if ((!statusOpen && !listOpen) || nowMs - record.askedAtMs <= waitMs) {
        return Unanswered::None;
    }
    // The count rises in the Mark functions, not here: with a limit of 3, the sends numbered 2 and
    // 3 are repeats, and the next timeout gives up.
    if (record.sends < maxSends) {
        return statusOpen ? Unanswered::AskStatus : Unanswered::AskList;
    }
    record.statusRequested = false;
    record.listAsked = false;
    record.unanswered = true;
    return Unanswered::GiveUp;
}

}  // namespace download_records
