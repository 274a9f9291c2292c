// How status and list responses change the download dialog's record of a
// node: used space, the warnings, when the list is asked for, when a list
// transfer is complete, pending or stalled, which files a listing shows
// gone, and when an unanswered request is sent again.
#include <gtest/gtest.h>

#include "wx/transfers/DownloadFlashInfo.h"

namespace {

using download_records::ApplyList;
using download_records::ApplyStatus;

// Sizes in this test are built from this unit so that the expected percentages can be worked out
// by hand: 924 of 1024 MiB is 90.2 percent, which the record reports as 90.
constexpr std::uint64_t kDownloadInfoMiB = 1048576;

// Builds the answer a node gives to a status request. The file system defaults to FAT32, for which
// a requested status leads to a list request; a test passes another code to see the choice change.
tavorin::FlashStatusResponse DownloadStatusOf(std::uint64_t total, std::uint64_t free, std::uint32_t files,
                                              tavorin::FilesystemCode code = tavorin::FilesystemFAT32)
{
    tavorin::FlashStatusResponse status(L"FlashStatusResponse");
    status.memorySize = total;
    status.freeMemorySize = free;
    status.nFileSequences = files;
    status.code = code;
    return status;
}

// Makes entries named LOG<first>.LOG onwards, each of 100 bytes. Adjoining ranges give new names,
// as (1, 2) then (3, 2), while repeating a range gives the same names again, which the duplicate
// test relies on.
std::vector<tavorin::FlashFileItem> DownloadEntries(int first, int count)
{
    std::vector<tavorin::FlashFileItem> entries;
    for (int i = first; i < first + count; ++i) {
        entries.emplace_back(L"LOG" + std::to_wstring(i) + L".LOG", 100);
    }
    return entries;
}

TEST(DownloadRecords, UsedSpaceAndPercent)
{
    struct Case {
        std::uint64_t total;
        std::uint64_t free;
        std::uint64_t used;
        int percent;
    };
    // Percentages are cut, not rounded. A capacity of 0 must give 0 percent without a division by
    // zero, even when free memory is reported, and free memory above the capacity must not wrap
    // the unsigned subtraction into a huge used value.
    const Case cases[] = {
        {1024 * kDownloadInfoMiB, 100 * kDownloadInfoMiB, 924 * kDownloadInfoMiB, 90},
        {kDownloadInfoMiB, 2 * kDownloadInfoMiB, 0, 0},    // more free than there is
        {kDownloadInfoMiB, 32767, kDownloadInfoMiB, 100},  // nearly full counts as full
        {2 * kDownloadInfoMiB, 32767, 2 * kDownloadInfoMiB, 100},
        {0, 0, 0, 0},
        {0, 40000, 0, 0},
        {1000000, 400000, 600000, 60},
    };
    for (const Case& c : cases) {
        const std::uint64_t used = download_records::UsedMemory(c.total, c.free);
        EXPECT_EQ(used, c.used) << c.total << "/" << c.free;
        // The percentage is taken from the corrected used value, not from the raw free memory:
        // with 32767 bytes free of 1 MiB, used is already the whole MiB, so the result is 100 and
        // not 96.
        EXPECT_EQ(download_records::UsedPercent(used, c.total), c.percent) << c.total << "/" << c.free;
    }
}

TEST(DownloadRecords, FillWarningComesOnceAndAgainAfterAReset)
{
    FlashInfo record;
    EXPECT_TRUE(ApplyStatus(record, DownloadStatusOf(1024 * kDownloadInfoMiB, 100 * kDownloadInfoMiB, 3)).fillWarning);
    // The record remembers that it has warned, so an identical status with 90 percent used stays
    // quiet.
    EXPECT_FALSE(ApplyStatus(record, DownloadStatusOf(1024 * kDownloadInfoMiB, 100 * kDownloadInfoMiB, 3)).fillWarning);
    // A fresh record forgets the earlier warning, so the next status, with 1014 of 1024 MiB used,
    // warns again.
    record = FlashInfo();
    EXPECT_TRUE(ApplyStatus(record, DownloadStatusOf(1024 * kDownloadInfoMiB, 10 * kDownloadInfoMiB, 3)).fillWarning);
    // With more free than total memory the used space is 0, so no fill warning is due. The
    // announced count of 0xFFFFFFFF must not be taken over either, or a list transfer would wait
    // for billions of files.
    FlashInfo absurd;
    EXPECT_FALSE(ApplyStatus(absurd, DownloadStatusOf(kDownloadInfoMiB, 2 * kDownloadInfoMiB, 0xFFFFFFFF)).fillWarning);
    EXPECT_EQ(absurd.fileCount, 0u);
}

TEST(DownloadRecords, ListIsAskedForOnlyAfterARequestedStatusOfAFatNode)
{
    struct Case {
        const char* name;
        bool statusRequested;
        bool listRequested;
        tavorin::FilesystemCode code;
        bool requestList;
    };
    const Case cases[] = {
        {"requested FAT32", true, false, tavorin::FilesystemFAT32, true},
        {"requested FAT16", true, false, tavorin::FilesystemFAT16, true},
        {"unasked", false, false, tavorin::FilesystemFAT32, false},
        {"transfer running", true, true, tavorin::FilesystemFAT32, false},
        {"own file system", true, false, tavorin::FilesystemZentaloFS, false},
    };
    for (const Case& c : cases) {
        FlashInfo record;
        record.statusRequested = c.statusRequested;
        record.listRequested = c.listRequested;
        // A marker value: starting a new listing sets the count back to 0, while a status that
        // starts none must leave the 7 untouched.
        record.listedCount = 7;
        EXPECT_EQ(ApplyStatus(record, DownloadStatusOf(kDownloadInfoMiB, kDownloadInfoMiB / 2, 6, c.code)).requestList, c.requestList)
            << c.name;
        // The answer ends the status request whether or not a list follows, so a later unasked
        // status cannot start a listing.
        EXPECT_FALSE(record.statusRequested) << c.name;
        EXPECT_EQ(record.listedCount, c.requestList ? 0u : 7u) << c.name;
    }
}

// The last argument is a time in seconds. Two answers within second 100 show the throttling: the
// first is drawn at once, the second is only marked pending, and the third brings the count to 6
// of 6 and is drawn.
TEST(DownloadRecords, ThreeResponsesRedrawFirstAndLastAndHoldTheMiddle)
{
    FlashInfo record;
    record.fileCount = 6;
    const auto first = ApplyList(record, DownloadEntries(1, 2), 100);
    EXPECT_TRUE(first.redraw);
    EXPECT_FALSE(first.pending);
    // Nobody marked the list as asked for here; the incomplete answer itself, 2 of 6 files, puts
    // the record into the listing state.
    EXPECT_TRUE(record.listRequested);
    const auto second = ApplyList(record, DownloadEntries(3, 2), 100);
    EXPECT_FALSE(second.redraw);
    EXPECT_TRUE(second.pending);
    const auto third = ApplyList(record, DownloadEntries(5, 2), 101);
    EXPECT_TRUE(third.redraw);
    EXPECT_FALSE(third.pending);
    EXPECT_FALSE(record.listRequested);
    EXPECT_EQ(record.listedCount, 6u);
    EXPECT_EQ(record.files.size(), 6u);
}

TEST(DownloadRecords, ListedCountNeverExceedsTheFilesAndAnEmptyListCompletes)
{
    FlashInfo empty;
    EXPECT_TRUE(ApplyList(empty, {}, 5).redraw);
    EXPECT_FALSE(empty.listRequested);

    // Two answers carrying the same two names count as 2 files and not 4. The listing therefore
    // stays open at 2 of 5 rather than ending early on duplicates.
    FlashInfo repeated;
    repeated.fileCount = 5;
    ApplyList(repeated, DownloadEntries(1, 2), 5);
    ApplyList(repeated, DownloadEntries(1, 2), 5);
    EXPECT_EQ(repeated.listedCount, 2u);
    EXPECT_TRUE(repeated.listRequested);
}

TEST(DownloadRecords, AStalledListEndsAfterMoreThanASecond)
{
    FlashInfo record;
    record.fileCount = 6;
    ApplyList(record, DownloadEntries(1, 2), 100);
    // One second after the last answer is still within the limit; the listing ends at 102, when
    // the gap is 2.
    EXPECT_FALSE(download_records::EndStalledList(record, 101));
    EXPECT_TRUE(record.listRequested);
    EXPECT_TRUE(download_records::EndStalledList(record, 102));
    EXPECT_FALSE(record.listRequested);
    // Once ended, the listing is not reported as stalled again, however much time passes.
    EXPECT_FALSE(download_records::EndStalledList(record, 200));
}

TEST(DownloadRecords, Fat16FullWarningOnceBeyond508Files)
{
    FlashInfo record;
    record.filesystem = tavorin::FilesystemFAT16;
    record.fileCount = 509;
    // Names LOG0 to LOG507 make 508 files, the highest number without a warning. LOG508 is the
    // 509th and warns, and the 510th stays quiet because the warning was already given.
    EXPECT_FALSE(ApplyList(record, DownloadEntries(0, 508), 1).fullWarning);
    EXPECT_TRUE(ApplyList(record, DownloadEntries(508, 1), 1).fullWarning);
    EXPECT_FALSE(ApplyList(record, DownloadEntries(509, 1), 1).fullWarning);

    // The same 509 files on FAT32 give no warning, so the limit depends on the record's file
    // system and not on the count alone.
    FlashInfo fat32;
    fat32.filesystem = tavorin::FilesystemFAT32;
    EXPECT_FALSE(ApplyList(fat32, DownloadEntries(0, 509), 1).fullWarning);
}

tavorin::FlashFileItem DownloadEntry(const wchar_t* name, std::uint32_t size)
{
    return tavorin::FlashFileItem(name, size);
}

// Returns the names in the record's own order, so the expected lists in the test must be written
// in that order too.
std::vector<wxString> DownloadNames(const FlashInfo& record)
{
    std::vector<wxString> names;
    for (const auto& entry : record.files) {
        names.push_back(entry.first);
    }
    return names;
}

TEST(DownloadRecords, OnlyTheWindowsOwnCompleteListingRemovesFilesAndEveryListingUpdatesSizes)
{
    struct Case {
        const char* name;
        bool asked;                       // the window's own listing went out
        std::vector<unsigned> parts;      // entries per answer, from the front of the node's list
        bool stalled;                     // the listing ends a second after its last answer
        std::vector<wxString> remaining;  // the record's names afterwards
    };
    // The record shows A, B and GONE; the node now holds A (grown) and B.
    const std::vector<tavorin::FlashFileItem> node{DownloadEntry(L"A.BIN", 50000), DownloadEntry(L"B.BIN", 7)};
    const Case cases[] = {
        {"own listing in one answer", true, {2}, false, {"A.BIN", "B.BIN"}},
        {"own listing in two answers", true, {1, 1}, false, {"A.BIN", "B.BIN"}},
        {"own listing cut short", true, {1}, true, {"A.BIN", "B.BIN", "GONE.BIN"}},
        {"a transfer's listing of one file", false, {1}, false, {"A.BIN", "B.BIN", "GONE.BIN"}},
        {"an unasked full listing", false, {2}, false, {"A.BIN", "B.BIN", "GONE.BIN"}},
    };
    for (const Case& c : cases) {
        FlashInfo record;
        // Fills the record with three files, A.BIN at its old size, before the listing under test
        // begins.
        ApplyList(record, {DownloadEntry(L"A.BIN", 150000), DownloadEntry(L"B.BIN", 7), DownloadEntry(L"GONE.BIN", 1)},
                  10);
        // The node now announces 2 files and counting restarts, so the listing is complete at the
        // second entry. Without this, the three earlier files would distort the count.
        record.fileCount = 2;
        record.listedCount = 0;
        // This mark separates the window's own listing from entries that arrive for a transfer.
        // Without it even a full listing of both files must leave GONE.BIN in place.
        if (c.asked) {
            download_records::MarkListAsked(record, 0, true);
        }
        std::size_t next = 0;
        for (const unsigned count : c.parts) {
            // Takes the next `count` entries of the node's list: parts {1, 1} send A.BIN and then
            // B.BIN, both at second 20.
            ApplyList(record, std::vector<tavorin::FlashFileItem>(node.begin() + next, node.begin() + next + count), 20);
            next += count;
        }
        if (c.stalled) {
            // Two seconds after the answers at 20 the listing is over. The B.BIN entry at 30 would
            // otherwise bring the count to 2 of 2 and wrongly remove GONE.BIN.
            EXPECT_TRUE(download_records::EndStalledList(record, 22)) << c.name;
            ApplyList(record, {node[1]}, 30);  // a later answer of a transfer completes nothing
        }
        EXPECT_EQ(DownloadNames(record), c.remaining) << c.name;
        // A.BIN is in the first part of each case, so its size must drop from 150000 to 50000 even
        // where no file is removed.
        EXPECT_EQ(record.files["A.BIN"].item.filesize, 50000u) << c.name;
    }
}

TEST(DownloadRecords, AnUnansweredRequestIsSentAgainAfterEachWaitThenGivenUp)
{
    using download_records::CheckUnanswered;
    using download_records::Unanswered;
    constexpr std::int64_t wait = 2500;
    struct Case {
        const char* name;
        bool list;  // the list request, after an answered status
        Unanswered again;
    };
    const Case cases[] = {{"status", false, Unanswered::AskStatus}, {"list", true, Unanswered::AskList}};
    for (const Case& c : cases) {
        FlashInfo record;
        // Sends the request under test. `first` true starts a new count of sends; false adds a
        // repeat to the running count and restarts the wait from `now`.
        const auto ask = [&](std::int64_t now, bool first) {
            if (c.list) {
                download_records::MarkListAsked(record, now, first);
            } else {
                download_records::MarkStatusAsked(record, now, first);
            }
        };
        ask(1000, true);
        // Exactly 2500 after the send is not yet too late; the repeat is due at 2501. Later checks
        // are likewise one past the wait: sends at 1000, 3501 and 6002, giving up at 8503.
        EXPECT_EQ(CheckUnanswered(record, 1000 + wait, wait, 3), Unanswered::None) << c.name << ": the wait is not over";
        EXPECT_EQ(CheckUnanswered(record, 1001 + wait, wait, 3), c.again) << c.name;
        ask(1001 + wait, false);
        EXPECT_EQ(CheckUnanswered(record, 1002 + 2 * wait, wait, 3), c.again) << c.name;
        ask(1002 + 2 * wait, false);
        EXPECT_FALSE(record.unanswered) << c.name;
        EXPECT_EQ(CheckUnanswered(record, 1003 + 3 * wait, wait, 3), Unanswered::GiveUp) << c.name << ": three sends";
        EXPECT_TRUE(record.unanswered) << c.name;
        // Giving up closes the request, so later checks do not report it a second time.
        EXPECT_EQ(CheckUnanswered(record, 1004 + 9 * wait, wait, 3), Unanswered::None) << c.name << ": given up once";

        // An answer ends the waiting, and a new request counts from one again.
        ask(5000, true);
        if (c.list) {
            // The time given to ApplyList is in seconds and unrelated to the times of the waits;
            // what matters here is that an answer arrived.
            ApplyList(record, {DownloadEntry(L"A.BIN", 1)}, 5);
        } else {
            ApplyStatus(record, DownloadStatusOf(kDownloadInfoMiB, kDownloadInfoMiB / 2, 1));
        }
        EXPECT_FALSE(record.unanswered) << c.name;
        // Nine waits after the send nothing is reported, because the answer left no request open.
        EXPECT_EQ(CheckUnanswered(record, 5000 + 9 * wait, wait, 3), Unanswered::None) << c.name << ": answered";
    }
}

}  // namespace
