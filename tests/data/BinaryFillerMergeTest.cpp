// The merge of the frame table into the log, the frame table's changes by
// the fetch and the statistics the fetch shows.
#include <gtest/gtest.h>

#include <unistd.h>

#include <optional>
#include <set>

#include <boost/thread/thread.hpp>

#include "data/Strings.h"
#include "support/FileSizeLimit.h"
#include "support/LogCapture.h"
#include "tests/data/FillerSupport.h"
#include "tests/io/logger/TvlogSupport.h"

namespace tavorin {
namespace {

namespace fs = std::filesystem;
using test::FillLog;
using test::FillNode;
using test::FillReport;
using test::steps;
using test::F;
using test::s;

// The helpers look at the member file, which Analyzed sets to the log it wrote; a test that does
// not call Analyzed has to set it itself.
class FillMerge : public test::FillerTest {
protected:
    std::vector<std::uint32_t> DataFrames() const
    {
        std::vector<std::uint32_t> frames;
        for (const std::uint32_t sn : test::readBack(file).frames) {
            if (sn != 0) {
                frames.push_back(sn);
            }
        }
        return frames;
    }
    // The merge reports of one node, in order.
    std::vector<FillReport> MergeReports(unsigned node) const
    {
        // Node 0 stands for the merge as a whole, so asking for it gives the overall start and
        // failure, while a node's own address gives its progress.
        std::vector<FillReport> selected;
        for (const FillReport& report : listener->Of(file)) {
            if (report.type == PROGRESS_FILL_LOSS_MERGE && report.node == node) {
                selected.push_back(report);
            }
        }
        return selected;
    }
    // Builds one report per percent from 1 up to last, then the closing text with the last count
    // again: with last 100 that is 101 reports, with the count 100 in two of them.
    static std::vector<FillReport> Progress(unsigned node, int last, const std::wstring& end)
    {
        std::vector<FillReport> expected;
        for (int count = 1; count <= last; ++count) {
            expected.push_back({PROGRESS_FILL_LOSS_MERGE, node, count, L"Merging..."});
        }
        expected.push_back({PROGRESS_FILL_LOSS_MERGE, node, last, end});
        return expected;
    }
};

TEST_F(FillMerge, FetchedFramesTakeTheirPlaceInTheLog)
{
    // The log runs F, F + s and then F + 5s onwards; the three frames stored below fill exactly
    // that gap.
    const FillLog log = FillLog::ThreeLost();
    auto job = Analyzed(log);
    test::FillerPeer peer(*job);
    for (const std::uint32_t sn : {F + 2 * s, F + 3 * s, F + 4 * s}) {
        peer.StoreFetchedFrame(12, sn, log.Record(12, sn));
    }
    // Storing a frame takes it off the missing ones, which are still to be fetched, but not off
    // the lost ones, which record what the log lacked at first.
    EXPECT_TRUE(peer.Pieces().at(28).missingFrames.at(12).empty());
    EXPECT_EQ(peer.Pieces().at(28).lostFrames.at(12).size(), 1u) << "what was lost stays known";

    std::vector<std::string> whileMerging;
    // The merged file exists beside the log only while the merge runs, so the folder has to be
    // listed from inside a report.
    listener->SetHook([&](const std::wstring&, const FillReport& report) {
        if (report.type == PROGRESS_FILL_LOSS_MERGE && report.node == 0 && report.text == L"Merging...") {
            whileMerging = Files();
        }
    });
    listener->Clear();
    peer.MergeData(true);

    EXPECT_EQ(whileMerging, (std::vector<std::string>{"walk.tvlog", "walk__filling___1.tvlog"}));
    EXPECT_EQ(Files(), std::vector<std::string>{"walk.tvlog"});
    const test::ReadBack merged = test::readBack(file);
    EXPECT_EQ(merged.frames, (std::vector<std::uint32_t>{0, 0, 0, 0, F, F + s, F + 2 * s, F + 3 * s, F + 4 * s,
                                                         F + 5 * s, F + 6 * s, F + 7 * s, F + 8 * s, F + 9 * s}));
    // The readback's frames and records share their index. Four records without a frame number
    // come first, then F at 4 and F + s at 5, so index 6 is the first frame filled in.
    EXPECT_EQ(merged.records[6], log.Record(12, F + 2 * s));
    EXPECT_EQ(MergeReports(12), Progress(12, 100, L"Merging finished."));
    // A merge that succeeds tells its start for node 0 and no end; a second report for node 0
    // comes with a failure.
    EXPECT_EQ(MergeReports(0), (std::vector<FillReport>{{PROGRESS_FILL_LOSS_MERGE, 0, 0, L"Merging..."}}));
}

// Logs whose writing was cut inside a record: at their end, or in their
// middle with whole records after it. The fill frames no node out of the
// cut bytes, fetches what the log lacks, and writes the log again with
// every byte it had, in its order: the cut bytes where they were, a cut
// tail still at the end.
TEST_F(FillMerge, ACutRecordKeepsEveryByteOfTheLog)
{
    struct Case {
        const char* name;
        // The frames before the cut one, and after it.
        std::vector<std::uint32_t> before;
        // The number of the frame whose record is cut, and below it how many of the record's bytes
        // reach the log.
        std::uint32_t cut;
        std::size_t cutTo;
        std::vector<std::uint32_t> after;
        // Frames the analysis finds lost.
        std::vector<std::uint32_t> lost;
    };
    // At the end of the log the cut frame F + 7s is not lost, since no later frame shows a gap
    // there. In the last case whole records follow, so the cut frame F + 5s counts as lost along
    // with the three before it.
    const Case cases[] = {
        {"cut 6 bytes into the last record", {F, F + s, F + 5 * s, F + 6 * s}, F + 7 * s, 6, {},
         {F + 2 * s, F + 3 * s, F + 4 * s}},
        {"cut 20 bytes into the last record", {F, F + s, F + 5 * s, F + 6 * s}, F + 7 * s, 20, {},
         {F + 2 * s, F + 3 * s, F + 4 * s}},
        {"a cut record before 6 whole ones", {F, F + s}, F + 5 * s, 20, steps(F + 6 * s, s, 6),
         {F + 2 * s, F + 3 * s, F + 4 * s, F + 5 * s}},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FillLog log;
        log.Node(FillNode{}).Frames(12, c.before);
        const test::Bytes cut = log.Record(12, c.cut);
        // Both cut lengths, 6 and 20, must lie inside the record for the cases to mean anything;
        // this holds the record's size to 44 bytes.
        ASSERT_EQ(cut.size(), 44u);
        log.Raw(test::Bytes(cut.begin(), cut.begin() + static_cast<std::ptrdiff_t>(c.cutTo))).Frames(12, c.after);
        const std::string name = "cut" + std::to_string(index++) + ".tvlog";
        auto job = Analyzed(log, name);
        test::FillerPeer peer(*job);
        // Taken after the analysis and before the merge, as the measure for which bytes must
        // survive.
        const test::Bytes recorded = test::fileBytes(fs::path(file));

        EXPECT_EQ(peer.Info().firstSn.size(), 1u) << "node 12 alone, no node of the cut bytes";
        std::vector<std::uint32_t> lost;
        // The table is ordered by frame number first, so the lost frames come out ascending and
        // can be compared with the case's list directly.
        for (const auto& entry : peer.Info().frames) {
            if (entry.second.missing) {
                EXPECT_EQ(entry.second.addrID, 12u);
                lost.push_back(entry.first.sn);
            }
        }
        EXPECT_EQ(lost, c.lost);
        std::vector<test::Bytes> added;
        for (const std::uint32_t sn : c.lost) {
            added.push_back(log.Record(12, sn));
            EXPECT_TRUE(peer.StoreFetchedFrame(12, sn, added.back()));
        }
        // MergeData returns the reason of a failure; an empty text means that it succeeded.
        EXPECT_EQ(peer.MergeData(true), L"");
        const test::Bytes filled = test::fileBytes(fs::path(file));
        test::ExpectRecordingKeptWith(recorded, filled, added);
        if (c.after.empty()) {
            EXPECT_TRUE(std::equal(cut.begin(), cut.begin() + static_cast<std::ptrdiff_t>(c.cutTo),
                                   filled.end() - static_cast<std::ptrdiff_t>(c.cutTo)))
                << "the cut tail ends the log";
        }
        // Filled in order: the node's frames run whole up to the cut bytes.
        std::vector<std::uint32_t> frames;
        // Records without a frame number are left out, and a number repeated directly after itself
        // is taken once.
        for (const std::uint32_t sn : test::readBack(file).frames) {
            if (sn != 0 && (frames.empty() || sn != frames.back())) {
                frames.push_back(sn);
            }
        }
        // For a cut tail at F + 7s this gives 7 frames, F to F + 6s. For the cut in the middle at
        // F + 5s it gives 5 + 1, because the cut frame itself was fetched and stands whole in the
        // log too.
        std::vector<std::uint32_t> whole = steps(F, s, (c.cut - F) / s + (c.after.empty() ? 0 : 1));
        // Just the run up to the cut bytes is compared, not what is read behind them. The smaller
        // size keeps the range valid when fewer frames were read; the comparison then fails
        // instead of running past the end.
        EXPECT_EQ(std::vector<std::uint32_t>(frames.begin(),
                                             frames.begin() + static_cast<std::ptrdiff_t>(
                                                                  std::min(frames.size(), whole.size()))),
                  whole);
    }
}

TEST_F(FillMerge, NothingFetchedLeavesTheLogAlone)
{
    FillLog log;
    // Two frames are missing between these, but none is stored, so the merge has nothing to add.
    log.Node(FillNode{}).Frames(12, {F, F + 3 * s});
    auto job = Analyzed(log);
    // The time of the last write shows more than equal contents would: the log was not even
    // replaced by an identical copy.
    const auto written = fs::last_write_time(fs::path(file));
    const test::Bytes before = test::readBack(file).records.front();
    listener->Clear();
    test::FillerPeer(*job).MergeData(false);
    // The node's progress still runs through to 100, so a listener cannot tell from it whether the
    // log was rewritten.
    EXPECT_EQ(MergeReports(12), Progress(12, 100, L"Merging finished."));
    EXPECT_EQ(fs::last_write_time(fs::path(file)), written);
    EXPECT_EQ(Files(), std::vector<std::string>{"walk.tvlog"});
}

// The frames a node recorded before its flash file begins stay in the log,
// however close to the flash's start they lie: the flash only cannot fill
// what the recording lacks there.
TEST_F(FillMerge, RecordedFramesBeforeTheFlashStartStay)
{
    struct Case {
        const char* name;
        std::uint32_t hardware;
        std::vector<std::uint32_t> frames;
        // The first frame number the flash holds. At 2000 frames per second F + 2000 lies 1 second
        // behind F, F + 5000 lies 2.5 seconds and F + 8000 lies 4 seconds behind it.
        std::uint32_t flashStart;
    };
    // The frame rate is 2000 frames per second.
    const Case cases[] = {
        {"1 s before", 11, steps(F, s, 10), F + 2000},
        {"4 s before", 11, steps(F, s, 10), F + 8000},
        {"2.5 s held, then lost", 11, {F, F + 26 * s, F + 27 * s, F + 125 * s}, F + 5000},
        {"gateway", 4, steps(F, s, 10), F + 2000},
    };
    int index = 0;
    for (const Case& c : cases) {
        FillNode node;
        node.hardware = c.hardware;
        FillLog log;
        log.Node(node).Frames(12, c.frames);
        auto job = Analyzed(log, "segment" + std::to_string(index++) + ".tvlog");
        const test::Bytes before = test::fileBytes(fs::path(file));
        test::FillerPeer peer(*job);
        // Set by hand, as no node is asked here; the merge sees a flash that begins after the
        // log's first frames.
        peer.Info().flashFirstSn[12] = c.flashStart;
        const test::LogCapture capture(0);
        EXPECT_EQ(peer.MergeData(true), L"") << c.name;
        // The whole file is compared, so neither a dropped record nor a changed order would pass,
        // even in the case that has gaps.
        EXPECT_EQ(test::fileBytes(fs::path(file)), before) << c.name;
        const auto texts = const_cast<test::LogCapture&>(capture).Texts();
        EXPECT_EQ(std::count_if(texts.begin(), texts.end(),
                                [](const std::string& line) { return line.find("Skipping") != std::string::npos; }),
                  0)
            << c.name;
    }
}

TEST_F(FillMerge, UnavailableFramesLeaveRunsAndRemainingCounts)
{
    const FillLog log = FillLog::ThreeLost();
    auto job = Analyzed(log);
    test::FillerPeer peer(*job);
    // Without an upper end the mark reaches from F + 3s to the last frame. It covers recorded
    // frames as well, as the loop below checks, not just the missing ones.
    peer.MarkUnavailable(12, F + 3 * s, std::nullopt);

    for (const auto& entry : peer.Info().frames) {
        EXPECT_EQ(entry.second.unavailable, entry.first.sn >= F + 3 * s) << entry.first.sn;
    }
    EXPECT_TRUE(peer.Pieces().at(37).missingFrames.at(12).empty());
    // Of the three lost frames F + 2s alone can still be fetched, since it lies before the mark.
    EXPECT_EQ(peer.Pieces().at(28).missingFrames.at(12).size(), 1u);
    // The ranges found earlier still reach over the frames now marked, so they are cleared to
    // compare nothing but what this call determines.
    peer.Info().missingRanges.clear();
    peer.DetermineMissingRanges(false);
    // The range begins and ends at F + 2s: the run of three lost frames has shrunk to the one that
    // is still available.
    EXPECT_EQ(peer.Info().missingRanges[12], (std::vector<RequestRangeData>{{F + 2 * s, F + 2 * s, F + 3 * s}}));
    listener->Clear();
    peer.UpdatePercentages(true);
    // The count leaves out the unavailable frames, so it says 1 and not 3.
    EXPECT_TRUE(test::Has(listener->Of(file), {PROGRESS_FILL_LOSS_REQUEST, 12, 0, L"Error: Node 12 missed 1 frame."}));
}

TEST_F(FillMerge, RecordsOfOneFrameNumber)
{
    struct Case {
        const char* name;
        // Tells whether the second record of frame F carries the first one's marker 0 or the
        // differing marker 1.
        bool identical;
        // The marker of a copy fetched from flash; -1: none.
        int fetched;
        // The markers of the records expected at F after the merge, in the log's order.
        std::vector<std::uint8_t> markers;
    };
    // A fetched copy never replaces what the log holds, and what the log
    // holds stays, a repeat as well.
    const Case cases[] = {{"two different records", false, -1, {0, 1}},
                          {"two identical records", true, -1, {0, 0}},
                          {"fetched the same as the first", false, 0, {0, 1}},
                          {"fetched other than the first", false, 9, {0, 1}}};
    int index = 0;
    for (const Case& c : cases) {
        FillLog log;
        // Frame F is written twice in a row, then F + s, so the analysis meets a repeated number
        // and no gap.
        log.Node(FillNode{}).Frames(12, {F}).Raw(log.Record(12, F, c.identical ? 0 : 1)).Frames(12, {F + s});
        auto job = Analyzed(log, "frame" + std::to_string(index++) + ".tvlog");
        test::FillerPeer peer(*job);
        EXPECT_TRUE(test::Has(listener->Of(file), {PROGRESS_FILL_LOSS_ANALYSIS, 12, 0,
                                                    L"Duplicate frame number: " + std::to_wstring(F)}))
            << c.name;
        if (c.fetched >= 0) {
            // Storing a frame the log already has succeeds just when the copy equals the recorded
            // one: marker 0 is accepted, marker 9 refused. Neither changes the records at F.
            EXPECT_EQ(peer.StoreFetchedFrame(12, F, log.Record(12, F, static_cast<std::uint8_t>(c.fetched))),
                      c.fetched == 0)
                << c.name;
        }
        peer.MergeData(true);
        std::vector<test::Bytes> atF;
        const test::ReadBack merged = test::readBack(file);
        // Collects what stands at F in file order, so a replaced, added or swapped record would
        // show in the comparison.
        for (std::size_t k = 0; k < merged.frames.size(); ++k) {
            if (merged.frames[k] == F) {
                atF.push_back(merged.records[k]);
            }
        }
        std::vector<test::Bytes> expected;
        for (const std::uint8_t marker : c.markers) {
            expected.push_back(log.Record(12, F, marker));
        }
        EXPECT_EQ(atF, expected) << c.name;
    }
}

// A fetched frame the log holds proves the node's mapping wrong when it
// differs from the log's: what was fetched from the node goes out again, the
// node's frames are lost as before, and nothing more of it is taken.
TEST_F(FillMerge, AFetchedFrameOtherThanTheRecordedOneTakesTheNodesFetchedFramesOut)
{
    const FillLog log = FillLog::ThreeLost();
    auto job = Analyzed(log);
    test::FillerPeer peer(*job);
    const auto before = test::readBack(file).records;
    // Returns a fresh copy at each call, so the set taken next stays as it was while frames are
    // stored.
    const auto missing = [&] { return peer.Pieces().at(28).missingFrames.at(12); };
    const std::set<std::uint32_t> lost = missing();
    ASSERT_FALSE(lost.empty());
    EXPECT_TRUE(peer.StoreFetchedFrame(12, F + 2 * s, log.Record(12, F + 2 * s)));
    EXPECT_TRUE(peer.StoreFetchedFrame(12, F + 3 * s, log.Record(12, F + 3 * s)));
    // A fetched frame that equals the recorded one speaks for the mapping and is accepted,
    // although it fills no gap.
    EXPECT_TRUE(peer.StoreFetchedFrame(12, F + s, log.Record(12, F + s))) << "the same as the log's";
    EXPECT_NE(missing(), lost);

    // Marker 3 makes this record differ from the one the log holds at F + 5s. From here on the
    // node is not believed, so even the correct F + 4s is refused on the next line.
    EXPECT_FALSE(peer.StoreFetchedFrame(12, F + 5 * s, log.Record(12, F + 5 * s, 3)));
    EXPECT_FALSE(peer.StoreFetchedFrame(12, F + 4 * s, log.Record(12, F + 4 * s))) << "nothing more taken";
    // Taking the frames out restores the set as it was before the first store, and the loop below
    // checks that the table's entries are missing again and hold no data.
    EXPECT_EQ(missing(), lost);
    for (const std::uint32_t sn : {F + 2 * s, F + 3 * s, F + 4 * s}) {
        const SeqNrInfo& frame = peer.Info().frames.at({sn, 12});
        EXPECT_TRUE(frame.missing) << sn;
        EXPECT_TRUE(frame.data.empty()) << sn;
    }
    // With the fetched frames gone the merge must give back the records of the log alone.
    peer.MergeData(true);
    EXPECT_EQ(test::readBack(file).records, before);
}

TEST_F(FillMerge, FetchedFrameGoesBeforeAnotherNodesRecordOfItsNumber)
{
    FillLog log;
    log.Node(FillNode{}).Node({13, 0x000000010000000Dull, 40, 200});
    // Node 12 lacks F + 2s while node 13 has a record of that very number, so the place for the
    // fetched frame is not settled by the number alone.
    log.Frames(12, {F, F + s, F + 3 * s}).Frames(13, {F + 2 * s});
    auto job = Analyzed(log);
    test::FillerPeer peer(*job);
    // The table's key joins frame number and node, so node 13's record does not hide the loss of
    // node 12.
    ASSERT_TRUE(peer.Info().frames.at({F + 2 * s, 12}).missing);
    peer.StoreFetchedFrame(12, F + 2 * s, log.Record(12, F + 2 * s));
    peer.MergeData(true);
    const test::ReadBack merged = test::readBack(file);
    std::vector<test::Bytes> atFrame;
    for (std::size_t k = 0; k < merged.frames.size(); ++k) {
        if (merged.frames[k] == F + 2 * s) {
            atFrame.push_back(merged.records[k]);
        }
    }
    // Where two nodes share a number the filled record of node 12 goes in front of node 13's,
    // which stays in the log.
    EXPECT_EQ(atFrame, (std::vector<test::Bytes>{log.Record(12, F + 2 * s), log.Record(13, F + 2 * s)}));
}

// What keeps the merged file from taking the log's place.
enum class MergeFault {
    LogIsAFolder,      // the log's name holds a folder by then
    FileTooLarge,      // writes past a few bytes fail
    FolderReadOnly,    // the folder takes no more names once the merged file is written
};

struct MergeFaultCase {
    // Becomes part of the test's name, where GoogleTest allows letters, digits and underscores,
    // hence the underscores in the cases.
    const char* name;
    MergeFault fault;
    const char* failure;  // how the failure begins; the merged file's name follows "writing "
    // Set in the one case where the merged file was written whole and just the renaming failed.
    bool mergedKept;      // else nothing is left beside the log
};

class FillMergeFault : public FillMerge, public testing::WithParamInterface<MergeFaultCase> {};

// A merge that cannot put a whole merged file in the log's place fails with
// the reason and leaves the log as it was: a merged file cut by the fault
// goes, a whole one that could not replace the log stays beside it.
TEST_P(FillMergeFault, FailsWithTheReasonAndKeepsTheLog)
{
    const MergeFaultCase& given = GetParam();
    // Taking the write permission away would not stop the superuser from renaming, so the fault
    // could not be brought about.
    if (given.fault == MergeFault::FolderReadOnly && geteuid() == 0) {
        GTEST_SKIP() << "a folder's permissions do not bind the superuser";
    }
    FillLog log;
    log.Node(FillNode{}).Frames(12, steps(F, s, 4));
    auto job = Analyzed(log);
    const test::Bytes before = test::fileBytes(fs::path(file));
    const std::wstring merged = PathOf("walk__filling___1.tvlog");
    // The exchange comes after the analysis, so the job knows the frames but finds no log to copy
    // from. The folder is given a file, because an empty one could be removed like a file.
    if (given.fault == MergeFault::LogIsAFolder) {
        fs::remove(fs::path(file));
        fs::create_directory(fs::path(file));
        test::FillLog().Write(fs::path(file) / "inside.tvlog");
    }
    listener->SetHook([&](const std::wstring&, const FillReport& report) {
        // The merged file is closed by the time the nodes' ends are told.
        if (given.fault == MergeFault::FolderReadOnly && report.node == 12 && report.text == L"Merging finished.") {
            fs::permissions(dir.Path(), fs::perms::owner_write, fs::perm_options::remove);
        }
    });
    std::wstring failure;
    {
        // The inner block lifts the limit as soon as the merge returns, before the checks run.
        std::optional<test::FileSizeLimit> limit;
        if (given.fault == MergeFault::FileTooLarge) {
            limit.emplace(64);
        }
        // No frame was fetched, yet with true the merged file is written all the same, so each
        // fault has a write or a rename to strike.
        failure = test::FillerPeer(*job).MergeData(true);
    }
    // Given back before anything else, so that the folder can be changed and cleared again; in the
    // other cases the permission was not taken and this changes nothing.
    fs::permissions(dir.Path(), fs::perms::owner_write, fs::perm_options::add);

    const std::wstring expected = utils::str2wstr(given.failure);
    EXPECT_EQ(failure.rfind(expected, 0), 0u) << failure;
    // A failed write names the file it happened on, which has to be the merged file with its full
    // path and not the log.
    if (expected == L"writing ") {
        EXPECT_EQ(failure.rfind(expected + merged + L" failed: ", 0), 0u) << failure;
    }
    // Exactly two reports for the merge as a whole: its start, and a failure that carries the same
    // reason MergeData returned.
    const auto reports = MergeReports(0);
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[0].text, L"Merging...");
    EXPECT_EQ(reports[1], (FillReport{PROGRESS_FILL_LOSS_MERGE, 0, 0, L"Merging failed: " + failure}));
    if (given.fault == MergeFault::LogIsAFolder) {
        EXPECT_TRUE(fs::is_directory(fs::path(file)));
    } else {
        EXPECT_EQ(test::fileBytes(fs::path(file)), before) << "the log keeps every byte";
    }
    if (given.mergedKept) {
        EXPECT_EQ(Files(), (std::vector<std::string>{"walk.tvlog", "walk__filling___1.tvlog"}));
        // Four records without a frame number and the four frames from F to F + 3s make 8, so the
        // file kept beside the log is complete.
        EXPECT_EQ(test::readBack(merged).frames.size(), 8u) << "whole";
    } else {
        EXPECT_EQ(Files(), std::vector<std::string>{"walk.tvlog"});
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FillMergeFault,
    // The merge copies the log's bytes: a log gone by then is kept by nothing.
    testing::Values(MergeFaultCase{"log_is_a_folder", MergeFault::LogIsAFolder,
                                   "the log is damaged at byte 0; nothing was filled", false},
                    MergeFaultCase{"merged_file_too_large", MergeFault::FileTooLarge, "writing ", false},
                    // Renaming fails where writing into the log would not: the log is never written over.
                    MergeFaultCase{"folder_read_only", MergeFault::FolderReadOnly,
                                   "Error renaming binary file: Permission denied", true}),
    [](const testing::TestParamInfo<MergeFaultCase>& info) { return std::string(info.param.name); });

TEST_F(FillMerge, RemovalDuringTheMergeKeepsTheLog)
{
    FillLog log;
    // Forty frames give the merge enough left to do when it is told to stop at 20 percent.
    log.Node(FillNode{}).Frames(12, steps(F, s, 40));
    auto job = Analyzed(log);
    test::FillerPeer peer(*job);
    const auto before = test::readBack(file).records;
    listener->SetHook([&](const std::wstring&, const FillReport& report) {
        if (report.type == PROGRESS_FILL_LOSS_MERGE && report.node == 12 && report.count == 20) {
            // The flag is raised from inside a report, in the middle of the copying, which puts
            // the stop at a known percent.
            peer.SetRemoving(true);
        }
    });
    peer.MergeData(true);

    const auto reports = MergeReports(12);
    ASSERT_FALSE(reports.empty());
    // The merge notices the flag before it tells 21 percent, and its closing report repeats the
    // count reached.
    EXPECT_EQ(reports.back(), (FillReport{PROGRESS_FILL_LOSS_MERGE, 12, 20, L"Merging aborted."}));
    // The half-written merged file is gone and the log has not been replaced by it.
    EXPECT_EQ(Files(), std::vector<std::string>{"walk.tvlog"});
    EXPECT_EQ(test::readBack(file).records, before);
}

TEST_F(FillMerge, QualityFromTheRecordsPerSecond)
{
    auto job = test::FillerPeer::Idle(PathOf("none.tvlog"), L"COM7");
    // The job is idle and Analyzed is not called, so the name for looking up the reports is set
    // here. The log itself does not exist, as the statistics do not need it.
    file = PathOf("none.tvlog");
    test::FillerPeer peer(*job);
    const std::int64_t now = clock->Seconds();
    // Fills four seconds, from three seconds ago up to and including now, with the same number of
    // records.
    const auto steady = [&](std::uint32_t perSecond) {
        ReceiveStatistics statistics;
        for (std::int64_t second = now - 3; second <= now; ++second) {
            statistics.receivedPerSecond[second] = perSecond;
        }
        return statistics;
    };
    // The expected values lie on a line from 10 to 40 records per second: 25 is 15 of 30 and gives
    // 50, 11 is 1 of 30 and gives 3, 10 would give 0 but is shown as 1.
    auto& statistics = peer.Statistics();
    statistics[1] = steady(40);
    statistics[2] = steady(25);
    statistics[3] = steady(11);
    statistics[4] = steady(10);
    statistics[5] = steady(40);
    // A finished node shows 0 however well it received: node 5 has the same 40 records per second
    // as node 1, which shows 100.
    statistics[5].finished = true;
    // These records are 20 and 19 seconds old with nothing since, and the node is expected to show
    // 100 rather than a low value.
    statistics[6].receivedPerSecond = {{now - 20, 3}, {now - 19, 2}};
    peer.SetStatisticsTime(now);
    peer.UpdatePercentages(true);

    std::map<unsigned, int> quality;
    for (const FillReport& report : test::Select(listener->Of(file), PROGRESS_FILL_LOSS_REQUEST, L"Statistics")) {
        // Keyed by node, so the comparison also fails when a node without statistics is reported
        // or one of the six is left out.
        quality[report.node] = report.count;
    }
    EXPECT_EQ(quality, (std::map<unsigned, int>{{1, 100}, {2, 50}, {3, 3}, {4, 1}, {5, 0}, {6, 100}}));
}

TEST_F(FillMerge, StatisticsAtMostOncePerClockSecond)
{
    FillLog log;
    log.Node(FillNode{}).Frames(12, {F, F + 3 * s});
    auto job = Analyzed(log);
    test::FillerPeer peer(*job);
    // Node 12 is given a received second, so that there are statistics to report for it.
    peer.Statistics()[12].receivedPerSecond[clock->Seconds()] = 30;

    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::int64_t> seconds;
    listener->SetHook([&](const std::wstring&, const FillReport& report) {
        if (report.text == L"Statistics") {
            // The hook runs on the analyzer's thread while the test waits on its own, so the list
            // is guarded.
            const std::lock_guard<std::mutex> lock(mutex);
            seconds.push_back(clock->Seconds());
            changed.notify_all();
        }
    });
    // With false the call goes on reporting until it is stopped, so it needs its own thread; a
    // Boost one, because it is ended by an interruption.
    boost::thread analyzer([&] { peer.UpdatePercentages(false); });
    {
        std::unique_lock<std::mutex> lock(mutex);
        // EXPECT rather than ASSERT: returning here would leave the analyzer running with
        // references to locals that are gone.
        EXPECT_TRUE(changed.wait_for(lock, test::kFillHangGuard, [&] { return seconds.size() >= 4; }));
    }
    // The flag is set before the interruption, so a thread woken by it already finds the order to
    // stop. The lock was given up above, since the hook takes it and the join would otherwise wait
    // for ever.
    peer.SetStopAnalyzer(true);
    analyzer.interrupt();
    analyzer.join();

    const std::lock_guard<std::mutex> lock(mutex);
    // Looks for a neighbouring pair whose first second is not smaller than its second one. Seconds
    // 5, 6, 7 have none; 5, 6, 6 would be found, as two reports within one second.
    EXPECT_TRUE(std::adjacent_find(seconds.begin(), seconds.end(), std::greater_equal<>()) == seconds.end())
        << "one report per node and second";
}

}  // namespace
}  // namespace tavorin
