// The analysis of a recorded log: the frame table, the missing frames, their
// ranges, the pieces and what the records tell about the nodes.
#include <gtest/gtest.h>

#include <algorithm>

#include "support/LogCapture.h"
#include "tests/data/FillerSupport.h"

namespace tavorin {
namespace {

using test::FillLog;
using test::FillNode;
using test::FillReport;
using test::steps;
using test::F;
using test::s;

using FillAnalysis = test::FillerTest;

// Collects the numbers of the entries whose missing flag equals the argument, in the order of the
// frame table, so callers can compare the result with an ascending list. Entries whose sn is 0 are
// skipped, so a real frame 0 would not show up here either.
std::vector<std::uint32_t> framesWith(const AnalyzeInfo& info, bool missing)
{
    std::vector<std::uint32_t> found;
    for (const auto& entry : info.frames) {
        if (entry.second.sn != 0 && entry.second.missing == missing) {
            found.push_back(entry.first.sn);
        }
    }
    return found;
}

// The table's 11 entries are ten frames of node 12, seven received and three lost, plus the one
// entry for the records without a number. The same loss is then followed through the run, the
// pieces and the reports.
TEST_F(FillAnalysis, NodeWithThreeLostFrames)
{
    const FillLog log = FillLog::ThreeLost();
    auto job = Analyzed(log);
    test::FillerPeer peer(*job);
    AnalyzeInfo& info = peer.Info();

    EXPECT_EQ(framesWith(info, true), (std::vector<std::uint32_t>{F + 2 * s, F + 3 * s, F + 4 * s}));
    EXPECT_EQ(info.frames.size(), 11u);
    EXPECT_EQ(info.frames.at({F + 2 * s, 12}).addrID, 12u);
    EXPECT_TRUE(info.frames.at({F + 3 * s, 12}).data.empty());
    // A run is written as first lost frame, last lost frame and the number that follows.
    // Neighbouring lost frames share one run.
    EXPECT_EQ(info.missingRanges[12], (std::vector<RequestRangeData>{{F + 2 * s, F + 4 * s, F + 5 * s}}));
    EXPECT_EQ(info.firstSn[12], F);
    // The count is checked before operator[] is used, because operator[] would add an empty entry
    // and the next check would pass for a node the analysis had left out.
    ASSERT_EQ(info.flashFirstSn.count(12), 1u);
    EXPECT_FALSE(info.flashFirstSn[12].has_value()) << "not known before the flash is asked";
    EXPECT_EQ(info.nodePort[12], L"COM7");

    // The entry of the records without a frame number: the source
    // information, then the node's records.
    const test::Bytes head = test::LogFixture(FillLog::Info()).Bytes();
    // The entry does not hold the first five bytes of the written log, so the expected bytes start
    // behind them.
    test::Bytes expected(head.begin() + 5, head.end());
    test::LogFixtureNode records;
    records.node = 12;
    records.version = test::versionResponse(11).GetRawData();
    records.serial = test::serialResponse(FillNode{}.serial).GetRawData();
    records.config = *test::fillConfig(FillNode{});
    const test::Bytes nodeRecords = test::LogFixture::NodeRecords(records);
    expected.insert(expected.end(), nodeRecords.begin(), nodeRecords.end());
    EXPECT_EQ(info.frames.at(FrameKey::Unnumbered()).data, expected);
    EXPECT_EQ(info.frames.count({0, 0}), 0u) << "frame 0 is a frame, not the records without one";

    // 11 entries: the frames lie in pieces 10, 19, ... 91.
    const auto& pieces = peer.Pieces();
    // The expected piece numbers fit 1 + index * 100 / 11, rounded down, with the unnumbered entry
    // at index 0: the first frame gets 1 + 9 = 10, the tenth 1 + 90 = 91. The pieces in between
    // exist as well although no entry falls on them, hence 91 pieces and not 11.
    ASSERT_EQ(pieces.size(), 91u);
    EXPECT_EQ(pieces.begin()->first, 1);
    for (int piece = 10; piece <= 91; piece += 9) {
        EXPECT_EQ(pieces.at(piece).frameCount.at(12), 1u) << piece;
    }
    // F + 2 * s is at index 3 of the table, and 1 + 300 / 11 gives 28. The other two lost frames
    // fall on 37 and 46, which are the pieces reported as errors below.
    EXPECT_EQ(pieces.at(28).lostFrames.at(12), (std::set<std::uint32_t>{F + 2 * s}));

    // Drops whatever the analysis reported, so that the checks see the output of UpdatePercentages
    // alone.
    listener->Clear();
    peer.UpdatePercentages(true);
    const auto reports = listener->Of(file);
    EXPECT_EQ(test::Select(reports, PROGRESS_FILL_LOSS_REQUEST, L"Error"),
              (std::vector<FillReport>{{PROGRESS_FILL_LOSS_REQUEST, 12, 28, L"Error"},
                                       {PROGRESS_FILL_LOSS_REQUEST, 12, 37, L"Error"},
                                       {PROGRESS_FILL_LOSS_REQUEST, 12, 46, L"Error"}}));
    EXPECT_TRUE(test::Has(reports, {PROGRESS_FILL_LOSS_REQUEST, 12, 0, L"Error: Node 12 missed 3 frames."}));
    // The loss is taken over the expected frames, 3 of 10, not over the seven that arrived. Lines
    // about the node as a whole carry piece 0.
    EXPECT_TRUE(test::Has(reports, {PROGRESS_FILL_LOSS_REQUEST, 12, 0, L"TotalLoss 30.000000"}));
    EXPECT_TRUE(test::Has(reports, {PROGRESS_FILL_LOSS_REQUEST, 0, 0, L"TotalLoss 100.000000"}));
}

// With F + s lost out of four frames the loss is 1 / 4, and the text has to switch to the
// singular.
TEST_F(FillAnalysis, OneLostFrameIsSaidAsOneFrame)
{
    FillLog log;
    log.Node(FillNode{}).Frames(12, {F, F + 2 * s, F + 3 * s});
    auto job = Analyzed(log);
    test::FillerPeer(*job).UpdatePercentages(true);
    const auto reports = listener->Of(file);
    EXPECT_TRUE(test::Has(reports, {PROGRESS_FILL_LOSS_REQUEST, 12, 0, L"Error: Node 12 missed 1 frame."}));
    EXPECT_TRUE(test::Has(reports, {PROGRESS_FILL_LOSS_REQUEST, 12, 0, L"TotalLoss 25.000000"}));
}

// The node counts in steps of 4, so between 100 and 924 the frames 104 to 920 are lost: (920 -
// 104) / 4 + 1 = 205.
TEST_F(FillAnalysis, RunsAreCutByThePortsLimit)
{
    const FillNode node{7, 0x0000000100000007ull, 4, 1000};
    FillLog log;
    log.Node(node).Frames(7, {100, 924, 928});
    auto job = Analyzed(log);
    test::FillerPeer peer(*job);
    EXPECT_EQ(framesWith(peer.Info(), true).size(), 205u);
    // The first two runs hold 101 frames each, (504 - 104) / 4 + 1, and the last one the remaining
    // 3. Where a run is cut, its third value is the start of the next run, so 508 and 912 are
    // themselves lost frames.
    EXPECT_EQ(peer.Info().missingRanges[7],
              (std::vector<RequestRangeData>{{104, 504, 508}, {508, 908, 912}, {912, 920, 924}}));

    // The limit depends on the port's name: with this one the same 205 frames come out as a single
    // run. The frame table is used again as it stands.
    peer.Info().nodePort[7] = L"/dev/ttyUSB1";
    // Emptied first, so that the comparison sees no run of the earlier pass.
    peer.Info().missingRanges.clear();
    peer.DetermineMissingRanges(false);
    EXPECT_EQ(peer.Info().missingRanges[7], (std::vector<RequestRangeData>{{104, 920, 924}}));
}

// The log ends with node 2 at 1002 + 29 * 40 = 2162. A node that stopped has no later frame to
// close its gap, so the number expected after the run takes that place. It lies 250 behind the run
// for node 1, too far, and 40 behind it for node 3.
TEST_F(FillAnalysis, TailRunsNeedAFrameOfTheNodeSoonAfter)
{
    // Node 1 (frame step 250) and node 3 (step 40) stop early; node 2 goes on.
    FillLog log;
    log.Node({1, 0x0000000100000001ull, 250, 200}).Node({2, 0x0000000100000002ull, 40, 200});
    log.Node({3, 0x0000000100000003ull, 40, 200});
    log.Frames(1, {1001, 1251}).Frames(3, {1003, 1043}).Frames(2, steps(1002, 40, 30));
    auto job = Analyzed(log);
    AnalyzeInfo& info = test::FillerPeer(*job).Info();

    EXPECT_TRUE(info.frames.at({1501, 1}).missing) << "the tail of node 1 is missing";
    // operator[] gives an empty list for an absent node, so this holds whether node 1 has no entry
    // or an empty one.
    EXPECT_TRUE(info.missingRanges[1].empty()) << "but no frame of it lies within 200 after the run";
    // This is 2123, the highest number of node 3 that is not past the log's end at 2162; the next
    // would be 2163.
    const std::uint32_t lastOfNode3 = 1003 + 40 * 28;
    ASSERT_EQ(info.missingRanges[3].size(), 1u);
    EXPECT_EQ(info.missingRanges[3][0], (RequestRangeData{1083, lastOfNode3, lastOfNode3 + 40}));
}

// The table is keyed by number and node together. With the number alone as key, the frame of node
// 13 would take the place of node 12's entry and hide the loss.
TEST_F(FillAnalysis, ALostFrameAndAnotherNodesFrameOfTheSameNumberAreKeptApart)
{
    // Node 13 sends a frame under a number of node 12's, which lost it.
    FillLog log;
    log.Node(FillNode{}).Node({13, 0x000000010000000Dull, 40, 200});
    log.Frames(12, {F, F + s}).Frames(13, {F + 2 * s}).Frames(12, {F + 3 * s});
    auto job = Analyzed(log);
    const AnalyzeInfo& info = test::FillerPeer(*job).Info();
    const SeqNrInfo& other = info.frames.at({F + 2 * s, 13});
    EXPECT_EQ(other.addrID, 13u);
    EXPECT_FALSE(other.missing);
    EXPECT_EQ(other.data, log.Record(13, F + 2 * s));
    const SeqNrInfo& lost = info.frames.at({F + 2 * s, 12});
    EXPECT_EQ(lost.addrID, 12u);
    EXPECT_TRUE(lost.missing);
    EXPECT_TRUE(lost.data.empty());
    // A run of one frame has the same number as its first and last.
    EXPECT_EQ(info.missingRanges.at(12), (std::vector<RequestRangeData>{{F + 2 * s, F + 2 * s, F + 3 * s}}));
}

// The frames are added up gap by gap. With a bound of 15 the first gap makes 10, the second would
// make 20 and is passed over, and the third makes 14. A bound of 24 shows that reaching the bound
// exactly is still allowed.
TEST_F(FillAnalysis, GapsBeyondTheJobsBoundAreLeftUnfilled)
{
    // Gaps of 10, 10 and 4 frames; a gap that would pass the bound is left
    // out, a later one that still fits is listed.
    FillLog log;
    log.Node(FillNode{}).Frames(12, {F, F + 11 * s, F + 22 * s, F + 27 * s});
    const auto first = steps(F + s, s, 10);
    const auto second = steps(F + 12 * s, s, 10);
    const auto third = steps(F + 23 * s, s, 4);
    const auto join = [](std::vector<std::vector<std::uint32_t>> parts) {
        std::vector<std::uint32_t> all;
        for (const auto& part : parts) {
            all.insert(all.end(), part.begin(), part.end());
        }
        return all;
    };
    const RequestRangeData firstRun{F + s, F + 10 * s, F + 11 * s};
    const RequestRangeData secondRun{F + 12 * s, F + 21 * s, F + 22 * s};
    const RequestRangeData thirdRun{F + 23 * s, F + 26 * s, F + 27 * s};
    struct Case {
        std::uint64_t bound;
        std::vector<std::uint32_t> listed;
        std::vector<RequestRangeData> runs;
        std::string line;
    };
    const Case cases[] = {
        {24, join({first, second, third}), {firstRun, secondRun, thirdRun}, ""},
        {15, join({first, third}), {firstRun, thirdRun},
         "more lost frames than one fill asks for (15); 10 frames in 1 gap stay unfilled, 14 are asked for"},
        {9, third, {thirdRun},
         "more lost frames than one fill asks for (9); 20 frames in 2 gaps stay unfilled, 4 are asked for"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bound);
        // The fixture's file is set to the log of this case, because the listener is asked for
        // reports by that path below.
        file = log.Write(dir.Path() / ("bound" + std::to_string(c.bound) + ".tvlog"));
        auto job = test::FillerPeer::Idle(file, L"COM7");
        test::FillerPeer peer(*job);
        // The bound has to be in place before Analyze, which lists the gaps; that is why the job
        // is created idle here.
        peer.SetMostListedFrames(c.bound);
        std::vector<std::string> lines;
        {
            test::LogCapture capture(0);
            peer.Analyze();
            for (const std::string& text : capture.Texts()) {
                if (text.find("more lost frames") != std::string::npos) {
                    lines.push_back(text);
                }
            }
        }
        EXPECT_EQ(framesWith(peer.Info(), true), c.listed);
        EXPECT_EQ(peer.Info().missingRanges[12], c.runs);
        // Nothing was left out under this bound, so there is no line to expect, and the summary
        // below, which names the bound, does not apply.
        if (c.line.empty()) {
            EXPECT_TRUE(lines.empty()) << ::testing::PrintToString(lines);
            continue;
        }
        ASSERT_EQ(lines.size(), 1u) << ::testing::PrintToString(lines);
        EXPECT_EQ(lines[0], "FillLoss " + utils::wstr2str(file) + ": " + c.line);

        // With nothing fetched, the summary counts every lost sample and
        // names the bound.
        listener->Clear();
        // The 24 lost frames carry 4 samples each, which makes 96 under both smaller bounds: a gap
        // that was listed but not fetched counts the same as one left out.
        EXPECT_EQ(peer.ReportSummary(false), 96u);
        EXPECT_TRUE(test::Has(listener->Of(file),
                              {PROGRESS_FILL_LOSS_MERGE, 0, 0,
                               L"0 of 96 samples filled; 96 could not be recovered: Node 12: 96 samples in 3 gaps "
                               L"(more lost frames than one fill asks for)."}))
            << ::testing::PrintToString(listener->Of(file));
    }
}

TEST_F(FillAnalysis, PiecesAreShownAsZeroFirstAndFinishedWhenTheNextBegins)
{
    struct Case {
        std::uint32_t frames;
        int lastPiece;
        std::vector<int> finished;
    };
    // Three frames make four table entries, on pieces 1, 26, 51 and 76. Piece 1 holds just the
    // unnumbered entry and is not reported as finished, and after 76 no piece begins. With one
    // frame the entries fall on 1 and 51, so nothing is finished.
    const Case cases[] = {{1, 51, {}}, {3, 76, {26, 51}}, {120, 100, {}}};
    for (const Case& c : cases) {
        FillLog log;
        log.Node(FillNode{}).Frames(12, steps(F, s, c.frames));
        file = log.Write(dir.Path() / ("pieces" + std::to_string(c.frames) + ".tvlog"));
        auto job = test::FillerPeer::Idle(file, L"COM7");
        test::FillerPeer peer(*job);
        // Run apart from DetermineMissingRanges so that the listener can be cleared between the
        // two.
        peer.AnalyzeFile();
        listener->Clear();
        peer.DetermineMissingRanges(true);

        ASSERT_FALSE(peer.Pieces().empty());
        EXPECT_EQ(peer.Pieces().rbegin()->first, c.lastPiece) << c.frames;
        EXPECT_EQ(peer.Pieces().size(), std::size_t(c.lastPiece)) << c.frames;
        std::vector<int> zeros;
        std::vector<int> finished;
        for (const FillReport& report : listener->Of(file)) {
            (report.text == L"0" ? zeros : finished).push_back(report.count);
        }
        EXPECT_EQ(zeros.size(), std::size_t(c.lastPiece)) << c.frames;
        // With 120 frames the 121 entries outnumber the 100 pieces. The first frame then shares
        // piece 1 with the unnumbered entry, so piece 1 is finished too and the count is 99.
        if (c.frames < 100) {
            EXPECT_EQ(finished, c.finished) << c.frames;
            for (const FillReport& report : listener->Of(file)) {
                EXPECT_TRUE(report.text == L"0" || report.text == L"100");
            }
        } else {
            EXPECT_EQ(finished.size(), 99u) << "every piece but the last";
        }
    }
}

TEST_F(FillAnalysis, RecordsTellLoggingNameAndOrigin)
{
    struct Case {
        int loggingType;
        bool sampleNumbers;
        std::wstring version;
        std::wstring description;
        bool merged;
    };
    const std::wstring twice = L"a \"filename\" and \"filename\"";
    // The merged warning needs both signs, "(darv)" in the version and "filename" twice in the
    // description; the second and third case each lack one. Logging types 5 and -1 lead to sample
    // numbers, 0 does not.
    const Case cases[] = {{5, true, L"3.1 (darv)", twice, true},
                          {0, false, L"3.1 (darv)", L"one \"filename\"", false},
                          {-1, true, L"3.1", twice, false}};
    int index = 0;
    for (const Case& c : cases) {
        LogWriterSourceInfo info = FillLog::Info(1700000123 + index);
        info.versionInfo = c.version;
        info.description = c.description;
        FillNode node;
        node.loggingType = c.loggingType;
        FillLog log(info);
        log.Node(node).Frames(12, {F});
        // Cleared before the analysis, not after it, because the warning is reported while the log
        // is analyzed.
        listener->Clear();
        auto job = Analyzed(log, "details" + std::to_string(index) + ".tvlog");
        test::FillerPeer peer(*job);
        EXPECT_EQ(peer.Requests()[12].sampleNumbers, c.sampleNumbers) << index;
        EXPECT_EQ(peer.Requests()[12].nodeName, L"12") << index;
        EXPECT_EQ(peer.LogCreateDate(), 1700000123 + index);
        EXPECT_EQ(test::Has(listener->Of(file), {PROGRESS_FILL_LOSS_ANALYSIS, 0, 0,
                                                  L"This is a merged tvlog file, this is likely to fail!"}),
                  c.merged)
            << index;
        ++index;
    }
}

}  // namespace
}  // namespace tavorin
