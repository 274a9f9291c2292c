// Downloads of a node's file into an own binary log, driven without a
// queue against a scripted node; the local file read back with the segment
// reader.
#include "data/FlashDownload.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "FlashTransferSupport.h"
#include "data/BinaryReader.h"
#include "data/ByteRanges.h"
#include "dll/LogSettings.h"
#include "io/logger/TvlogSupport.h"
#include "io/FlashFileFormat.h"
#include "support/LogCapture.h"
#include "support/LogFixture.h"
#include "support/TempDir.h"

namespace tavorin {
namespace {

using namespace std::chrono_literals;
using test::Bytes;
using test::NodeAction;
using test::NodeAnswer;
using test::SentCommand;

constexpr std::uint32_t kCreated = 1700000000;

// A node file made of records of 100 bytes, as the node stores them.
Bytes recordStream(std::size_t size)
{
    Bytes bytes(size);
    // The term at / 100 delays repetition: neighbouring records differ by 7 * 100 + 1 = 701
    // outside their headers, which is 189 modulo 256, and neighbouring blocks of 1000 bytes by
    // 7010, which is 98. A block written in the place of another therefore shows up when the bytes
    // are compared.
    for (std::size_t at = 0; at < size; ++at) {
        bytes[at] = static_cast<std::uint8_t>((at * 7 + at / 100) & 0xFF);
    }
    // This has to come after the fill, which would overwrite the headers. Only whole records get
    // one: a big-endian length that counts itself, then the type. With 995 bytes that makes nine
    // records, and the last 95 bytes stay plain pattern without a length of their own.
    for (std::size_t at = 0; at + 100 <= size; at += 100) {
        bytes[at] = 0;
        bytes[at + 1] = 0;
        bytes[at + 2] = 0;
        bytes[at + 3] = 100;
        bytes[at + 4] = FLASH_FILE_PROTOCOL_MESSAGE;
    }
    return bytes;
}

// The caller has to make sure that from + length lies within the bytes; nothing is checked here.
Bytes slice(const Bytes& bytes, std::size_t from, std::size_t length)
{
    return Bytes(bytes.begin() + static_cast<long>(from), bytes.begin() + static_cast<long>(from + length));
}

// Every record of the file, with its length field.
std::vector<Bytes> segmentsOf(const std::filesystem::path& path)
{
    BinaryReader reader(path.wstring(), true);
    std::vector<Bytes> segments;
    Bytes segment;
    std::uint64_t skipped = 0;
    // A nonzero skip count fails the calling test but does not end the loop, so the remaining
    // records are still collected for its other checks. The same buffer is filled again on each
    // turn, which is why a copy goes into the result.
    while (reader.ReadSegment(segment, true, skipped)) {
        EXPECT_EQ(skipped, 0u);
        segments.push_back(segment);
    }
    return segments;
}

using ByteRange = ByteRanges::Range;

// Ranges are half open: the begin belongs to them, the end does not. The gaps are listed up to
// byte 100 only, while the covered count also takes in bytes beyond that.
struct RangesCase {
    const char* name;
    std::vector<ByteRange> added;
    std::uint64_t covered;
    std::vector<ByteRange> missingTo100;
};

class ByteRangesCases : public testing::TestWithParam<RangesCase> {};

// Taking RepeatedAndOverlapping: 10 to 30 twice and 20 to 50 merge into 10 to 50, which is 40
// bytes, and 0 to 5 adds 5, so 45 are covered although 75 were added. The gaps left below 100 are
// 5 to 10 and 50 to 100. Complete has to agree with an empty list of gaps.
TEST_P(ByteRangesCases, CountEachByteOnceAndListTheGaps)
{
    const RangesCase& row = GetParam();
    ByteRanges ranges;
    for (const auto& [begin, end] : row.added) {
        ranges.Add(begin, end);
    }
    EXPECT_EQ(ranges.Covered(), row.covered);
    EXPECT_EQ(ranges.Missing(100), row.missingTo100);
    EXPECT_EQ(ranges.Complete(100), row.missingTo100.empty());
}

// The order of adding must not matter, and a range whose end is at or before its begin counts for
// nothing. In BeyondTheEnd the 50 bytes past 100 raise the covered count to 150 without creating a
// gap.
INSTANTIATE_TEST_SUITE_P(
    ByteRanges, ByteRangesCases,
    testing::Values(RangesCase{"Nothing", {}, 0, {{0, 100}}},
                    RangesCase{"InOrder", {{0, 40}, {40, 100}}, 100, {}},
                    RangesCase{"SwappedWithAGap", {{60, 100}, {0, 20}}, 60, {{20, 60}}},
                    RangesCase{"RepeatedAndOverlapping", {{10, 30}, {10, 30}, {20, 50}, {0, 5}}, 45, {{5, 10}, {50, 100}}},
                    RangesCase{"OneSpanningSeveral", {{10, 20}, {30, 40}, {50, 60}, {5, 70}}, 65, {{0, 5}, {70, 100}}},
                    RangesCase{"EmptyIgnored", {{30, 30}, {50, 40}}, 0, {{0, 100}}},
                    RangesCase{"BeyondTheEnd", {{0, 100}, {150, 200}}, 150, {}}),
    [](const testing::TestParamInfo<RangesCase>& info) { return std::string(info.param.name); });

TEST(ByteRanges, HoldsOnlyWhatArrived)
{
    ByteRanges ranges;
    ranges.Add(100, 200);
    ranges.Add(300, 400);
    // The end of a query is exclusive too, so 120 to 200 fits into 100 to 200. An empty query
    // inside a range holds. The query from 150 to 301 fails because bytes 200 to 299 never came,
    // and Complete(200) because the first hundred are missing.
    EXPECT_TRUE(ranges.Holds(120, 200));
    EXPECT_TRUE(ranges.Holds(150, 150));
    EXPECT_FALSE(ranges.Holds(150, 301));
    EXPECT_FALSE(ranges.Holds(0, 100));
    EXPECT_FALSE(ranges.Complete(200));
    EXPECT_EQ(ranges.End(), 400u);
}

// A test scripts the node first, then calls Begin and Finish, and afterwards compares the commands
// seen by the link, the reports and the local file. The script has to be in place before Begin,
// because starting the item leads to the first command.
class Download : public test::StorageFixture {
protected:
    Download()
    {
        // The listed size is what the item expects to receive. Tests that need an unknown size ask
        // for NEW.LOG, which is deliberately not in this list.
        List({FlashFileItem(L"LOG0001.LOG", 10000, kCreated, 0, 0), FlashFileItem(L"SHORT.LOG", 1000),
              FlashFileItem(L"CONFIG.CFG", 200), FlashFileItem(L"RACE.LOG", 2000)});
        settings.fileSettings.enableLogging = true;
        settings.fileSettings.logfile = (dir.Path() / "node5.tvlog").wstring();
        // Needed by the test that starts several downloads in a row, since they all write to this
        // one path.
        settings.fileSettings.existBehaviour = EXIST_OVERWRITE;
        settings.sourceInfo = test::LogFixture::EmptyInfo();
        settings.sourceInfo.description = L"flash";
    }

    // Opens and closes as asked; a read gets `blocks` of the content.
    void Serve(const Bytes& content, std::size_t blockLength, std::vector<NodeAction> after = {})
    {
        // Content, block length and extra actions are captured by value, because the script runs
        // after this method has returned. Whatever size or position is asked for, each read gets
        // the whole content from offset 0; tests in which the item has to seek use
        // ServeFromPosition instead.
        node.SetScript([content, blockLength, after](const SentCommand& sent) {
            if (sent.Type() != FlashRead) {
                return NodeAnswer{{NodeAction::Ack(static_cast<FlashCommands>(sent.Type()), true)}, false};
            }
            NodeAnswer answer;
            for (std::size_t at = 0; at < content.size(); at += blockLength) {
                const std::size_t length = std::min(blockLength, content.size() - at);
                answer.actions.push_back(NodeAction::Block(static_cast<std::uint32_t>(at), slice(content, at, length)));
            }
            answer.actions.insert(answer.actions.end(), after.begin(), after.end());
            return answer;
        });
    }

    // Reads go on from where the last one ended or the node was asked to
    // seek to (when it can); the first read leaves out the blocks `lost`
    // picks, by their index.
    void ServeFromPosition(const Bytes& content, std::size_t blockLength, std::function<bool(std::size_t)> lost,
                           bool seeks = true)
    {
        // The position has to survive from one command to the next and be the same for any copy of
        // the script, hence the shared pointer rather than a captured number.
        auto position = std::make_shared<std::size_t>(0);
        node.SetScript([content, blockLength, lost, seeks, position](const SentCommand& sent) {
            const auto type = static_cast<FlashCommands>(sent.Type());
            if (type == FlashSeek && seeks) {
                *position = sent.As<FlashSeekRequest>().filePointer;
            }
            if (type != FlashRead) {
                return NodeAnswer{{NodeAction::Ack(type, type != FlashSeek || seeks)}, false};
            }
            // Clipping at the content's end lets a read ask for more than there is. After a seek
            // to 3000, a read of 1000 bytes gives exactly the block from 3000 to 4000.
            const std::size_t end =
                std::min<std::size_t>(content.size(), *position + sent.As<FlashReadRequest>().readSize);
            NodeAnswer answer;
            for (std::size_t at = *position; at < end; at += blockLength) {
                // Only the first read loses blocks, so a second read of the same place succeeds.
                // The position still moves to the end of the read, as if the lost blocks had been
                // sent, and the item gets them only after seeking back.
                if (sent.countOfType == 1 && lost(at / blockLength)) {
                    continue;
                }
                const std::size_t length = std::min(blockLength, end - at);
                answer.actions.push_back(NodeAction::Block(static_cast<std::uint32_t>(at), slice(content, at, length)));
            }
            *position = end;
            return answer;
        });
    }

    // The downloaded bytes behind the log's own records.
    Bytes Downloaded(const std::filesystem::path& file, std::size_t size) const
    {
        // A file shorter than the wanted size gives empty bytes, so that the comparison in the
        // test fails instead of the slice reaching before the start of the file.
        const Bytes bytes = test::fileBytes(file.wstring());
        return bytes.size() < size ? Bytes{} : slice(bytes, bytes.size() - size, size);
    }

    // A failed ASSERT leaves the test body early, perhaps with the download still running. The
    // abort is requested and waited for here, while the item, the settings and the base fixture
    // still exist.
    ~Download() override
    {
        if (item && item->GetState() != FlashItemState::Done) {
            item->SetState(FlashItemState::AbortRequested);
            Finish(*item);
        }
    }

    DownloadQueueItem& Begin(const std::wstring& remote)
    {
        // A second Begin destroys the previous item at this point, so that one must have been
        // finished before.
        item = std::make_unique<DownloadQueueItem>(kPort, test::kStorageNode, remote, settings);
        // The node has to know the item before the start, since script actions such as AbortItem
        // act on it and may come with the first answers.
        node.SetItem(item.get());
        item->Start();
        return *item;
    }

    // What a report of the item reads.
    std::wstring Text(const std::wstring& state) const
    {
        // The local name is read at the time of the call. Once an incomplete download has been
        // given another file name, the expected texts carry the new name as well.
        return item->GetRemoteName() + L":" + state + L":" + item->GetLocalName();
    }

    bool Reported(const std::wstring& state) const
    {
        const auto texts = progress->Texts();
        return std::find(texts.begin(), texts.end(), Text(state)) != texts.end();
    }

    // Members are destroyed in reverse order, so the item goes before the settings and the
    // directory that holds its log.
    test::TempDir dir;
    LogWriterSettings settings;
    std::unique_ptr<DownloadQueueItem> item;
};

TEST_F(Download, ListedFileInBlocksEndsTransferredThenDone)
{
    const Bytes content = recordStream(10000);
    Serve(content, 1000);
    Begin(L"LOG0001.LOG");
    EXPECT_EQ(item->GetLocalName(), settings.fileSettings.logfile);
    Finish(*item);

    // Each block of 1000 out of 10000 listed bytes adds ten percent.
    EXPECT_EQ(node.ProgressAfterBlocks(), (std::vector<int>{10, 20, 30, 40, 50, 60, 70, 80, 90, 100}));
    EXPECT_EQ(item->GetState(), FlashItemState::Done);
    EXPECT_EQ(link->Types(), (std::vector<unsigned>{FlashOpen, FlashRead, FlashClose}));
    // Command 0 is the open, so index 1 is the read; it asks for the size from the list.
    EXPECT_EQ(link->Commands()[1].As<FlashReadRequest>().readSize, 10000u);
    EXPECT_TRUE(progress->Texts().empty()) << "the worker reports failures only";
    EXPECT_EQ(item->GetSettings().sourceInfo.originalFilename, L"LOG0001.LOG");
    EXPECT_EQ(item->GetSettings().sourceInfo.createDate, kCreated);
    EXPECT_EQ(item->GetSettings().sourceInfo.description, L"flash");

    const auto segments = segmentsOf(settings.fileSettings.logfile);
    // The log starts with records of its own, followed by the 10000 / 100 = 100 downloaded ones.
    // More than 100 must exist before stepping back from the end, otherwise the iterator would
    // leave the vector. Byte 4 of a record is its type, behind the four length bytes.
    ASSERT_GT(segments.size(), 100u);
    EXPECT_EQ(segments.front()[4], FLASH_FILE_SOURCE_INFO);
    Bytes tail;
    for (auto segment = segments.end() - 100; segment != segments.end(); ++segment) {
        tail.insert(tail.end(), segment->begin(), segment->end());
    }
    EXPECT_EQ(tail, content);
}

TEST_F(Download, BlockShortOfTheEndReportsNinetyNine)
{
    // 995 of 1000 bytes are 99.5 percent, cut down to 99, so 100 is not shown while five bytes are
    // missing. The item goes on waiting, and the test has to end it with an abort, which still
    // closes the remote file.
    Serve(recordStream(995), 995);
    Begin(L"SHORT.LOG");
    ASSERT_TRUE(node.WaitForBlocks(1));
    EXPECT_EQ(node.ProgressAfterBlocks(), (std::vector<int>{99}));
    EXPECT_EQ(item->GetState(), FlashItemState::Downloading);
    item->SetState(FlashItemState::AbortRequested);
    Finish(*item);
    EXPECT_TRUE(Reported(L"Aborting..."));
    EXPECT_EQ(link->Types(), (std::vector<unsigned>{FlashOpen, FlashRead, FlashClose}));
}

TEST_F(Download, UnknownSizeEndsWithTheFirstShorterBlock)
{
    const Bytes content = recordStream(3400);
    Serve(content, 1000);
    Begin(L"NEW.LOG");
    Finish(*item);
    // Without a listed size the read asks for the largest 32-bit count, and no percentage can be
    // worked out. Progress stays at 0 until the fourth block, with 400 bytes shorter than the 1000
    // before it, marks the end and turns it to 100.
    EXPECT_EQ(link->Commands()[1].As<FlashReadRequest>().readSize, 0xFFFFFFFFu);
    EXPECT_EQ(node.ProgressAfterBlocks(), (std::vector<int>{0, 0, 0, 100}));
    EXPECT_EQ(item->GetState(), FlashItemState::Done);
    const auto segments = segmentsOf(settings.fileSettings.logfile);
    // 3400 bytes are 34 records; the check keeps the step back from the end inside the vector.
    ASSERT_GE(segments.size(), 34u);
    Bytes tail;
    for (auto segment = segments.end() - 34; segment != segments.end(); ++segment) {
        tail.insert(tail.end(), segment->begin(), segment->end());
    }
    EXPECT_EQ(tail, content);
}

struct GapCase {
    const char* name;
    // Indexes of blocks of 1000 bytes that the first read leaves out: 3 stands for the bytes from
    // 3000 to 4000.
    std::vector<std::size_t> lost;
    // The last block lost: only the watch thread's pause shows the gap.
    bool pause;
};

class DownloadGaps : public Download, public testing::WithParamInterface<GapCase> {};

TEST_P(DownloadGaps, AreReadAgainFromTheirPositions)
{
    const GapCase& row = GetParam();
    const Bytes content = recordStream(10000);
    ServeFromPosition(content, 1000, [&row](std::size_t block) {
        return std::find(row.lost.begin(), row.lost.end(), block) != row.lost.end();
    });
    Begin(L"LOG0001.LOG");
    // With block 9 lost, nine blocks arrive and no later one follows to reveal the hole. The test
    // calls OnDataPause itself in place of the watch thread, after making sure that all nine were
    // handled; true means that the item acted on the pause.
    if (row.pause) {
        ASSERT_TRUE(node.WaitForBlocks(10 - row.lost.size()));
        EXPECT_EQ(item->GetState(), FlashItemState::Downloading);
        EXPECT_TRUE(item->OnDataPause());
    }
    Finish(*item);
    EXPECT_EQ(item->GetProgress(), 100);
    EXPECT_TRUE(progress->Texts().empty());
    // Every gap costs one seek and one read. For blocks 2 and 6 the sequence is open, read, seek,
    // read, seek, read, close, so the read for the first gap does not fetch the second one too.
    std::vector<unsigned> expected{FlashOpen, FlashRead};
    for (std::size_t gap = 0; gap < row.lost.size(); ++gap) {
        expected.insert(expected.end(), {FlashSeek, FlashRead});
    }
    expected.push_back(FlashClose);
    EXPECT_EQ(link->Types(), expected);
    EXPECT_EQ(Downloaded(settings.fileSettings.logfile, content.size()), content);
}

INSTANTIATE_TEST_SUITE_P(Download, DownloadGaps,
                         testing::Values(GapCase{"OneInside", {3}, false}, GapCase{"TwoApart", {2, 6}, false},
                                         GapCase{"TheLast", {9}, true}),
                         [](const testing::TestParamInfo<GapCase>& info) { return std::string(info.param.name); });

TEST_F(Download, ANodeThatCannotSeekEndsIncompleteUnderAFileNameThatSaysSo)
{
    const Bytes content = recordStream(10000);
    ServeFromPosition(content, 1000, [](std::size_t block) { return block == 3; }, false);
    Begin(L"LOG0001.LOG");
    Finish(*item);
    // Nine of ten blocks arrived. The refused seek is not followed by another read; the item goes
    // straight to the close.
    EXPECT_EQ(item->GetProgress(), 90);
    EXPECT_EQ(link->Types(), (std::vector<unsigned>{FlashOpen, FlashRead, FlashSeek, FlashClose}));
    const std::wstring incomplete = (dir.Path() / "node5.incomplete.tvlog").wstring();
    EXPECT_EQ(item->GetLocalName(), incomplete);
    // Both texts are built after Finish and so expect the new local name, in which "incomplete"
    // stands before the extension.
    EXPECT_EQ(progress->Texts(), (std::vector<std::wstring>{Text(L"Incomplete download: 1000 bytes missing."),
                                                            Text(L"Aborting...")}));
    EXPECT_FALSE(std::filesystem::exists(settings.fileSettings.logfile));
    // The hole is filled with zeros and keeps its full length, so the blocks behind it stay at
    // their own offsets.
    Bytes holed = content;
    std::fill(holed.begin() + 3000, holed.begin() + 4000, 0);
    EXPECT_EQ(Downloaded(incomplete, content.size()), holed);
}

// With no shorter last block to mark the end, the pause of the data does.
TEST_F(Download, UnknownSizeOfWholeBlocksEndsAtThePause)
{
    // Three full blocks leave the item unable to tell whether more will follow, so it is still
    // downloading after the third. As there is no hole either, the pause finishes the download
    // without a seek or another read.
    const Bytes content = recordStream(3000);
    Serve(content, 1000);
    Begin(L"NEW.LOG");
    ASSERT_TRUE(node.WaitForBlocks(3));
    EXPECT_EQ(item->GetState(), FlashItemState::Downloading);
    EXPECT_TRUE(item->OnDataPause());
    Finish(*item);
    EXPECT_EQ(item->GetProgress(), 100);
    EXPECT_TRUE(progress->Texts().empty());
    EXPECT_EQ(link->Types(), (std::vector<unsigned>{FlashOpen, FlashRead, FlashClose}));
    EXPECT_EQ(Downloaded(settings.fileSettings.logfile, content.size()), content);
}

TEST_F(Download, RepeatedBlockLandsAtItsOwnPosition)
{
    const Bytes content = recordStream(1400);
    node.SetScript([&content](const SentCommand& sent) {
        if (sent.Type() != FlashRead) {
            return NodeAnswer{{NodeAction::Ack(static_cast<FlashCommands>(sent.Type()), true)}, false};
        }
        return NodeAnswer{{NodeAction::Block(0, slice(content, 0, 1000)), NodeAction::Block(0, slice(content, 0, 1000)),
                           NodeAction::Block(1000, slice(content, 1000, 400))},
                          false};
    });
    Begin(L"NEW.LOG");
    Finish(*item);
    // The size is unknown here. The repeated block has full length and leaves progress at 0; the
    // 400-byte block is shorter and ends the download.
    EXPECT_EQ(node.ProgressAfterBlocks(), (std::vector<int>{0, 0, 100}));
    const Bytes file = test::fileBytes(settings.fileSettings.logfile);
    ASSERT_GE(file.size(), content.size());
    EXPECT_EQ(slice(file, file.size() - content.size(), content.size()), content);
    const auto segments = segmentsOf(settings.fileSettings.logfile);
    EXPECT_GE(segments.size(), 14u);
}

TEST_F(Download, SecondOpenAfterARefusal)
{
    const Bytes content = recordStream(1000);
    node.SetScript([&content](const SentCommand& sent) {
        switch (sent.Type()) {
        case FlashOpen:
            // The count includes the current command, so the first open is refused with 1 and the
            // second accepted with 2. In between the item sends a close, which the default branch
            // acknowledges.
            return NodeAnswer{{NodeAction::Ack(FlashOpen, sent.countOfType > 1)}, false};
        case FlashRead:
            return NodeAnswer{{NodeAction::Block(0, content)}, false};
        default:
            return NodeAnswer{{NodeAction::Ack(FlashClose, true)}, false};
        }
    });
    Begin(L"SHORT.LOG");
    Finish(*item);
    EXPECT_EQ(link->Types(), (std::vector<unsigned>{FlashOpen, FlashClose, FlashOpen, FlashRead, FlashClose}));
    EXPECT_EQ(node.ProgressAfterBlocks(), (std::vector<int>{100}));
}

TEST_F(Download, OpenRefusedTwiceEndsWithoutClose)
{
    node.SetScript([](const SentCommand& sent) {
        return NodeAnswer{{NodeAction::Ack(static_cast<FlashCommands>(sent.Type()), sent.Type() != FlashOpen)},
                          false};
    });
    test::LogCapture capture(-1);
    Begin(L"LOG0001.LOG");
    Finish(*item);
    const auto texts = capture.Texts();
    EXPECT_NE(std::find(texts.begin(), texts.end(), "SDCard opened failed"), texts.end());
    // The first refusal is followed by a close and a second try, the second refusal by nothing
    // more. The single report carries -1 as its percentage, because no data were received.
    EXPECT_EQ(link->Types(), (std::vector<unsigned>{FlashOpen, FlashClose, FlashOpen}));
    EXPECT_EQ(item->GetState(), FlashItemState::Done);
    const auto reports = progress->Reports();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].text, Text(L"Error opening remote file."));
    EXPECT_EQ(reports[0].kind, PROGRESS_DOWNLOAD);
    EXPECT_EQ(reports[0].percent, -1);
}

// The open and the close are answered, however late; each read is left
// unanswered, and only then is its wait over.
TEST_F(Download, NoDataResponseAbortsAndCloses)
{
    // The script and the item's waits share this clock. Moving it by one millisecond more than the
    // step wait ends a wait without the test spending that time. Only reads move it, so the
    // answers to open and close cannot run into a timeout.
    const auto clock = std::make_shared<test::StepClock>();
    SetStepClock([clock] { return clock->Now(); });
    const auto pastWait = FlashAPI::Timings().stepWait + std::chrono::milliseconds(1);
    node.SetScript([clock, pastWait](const SentCommand& sent) {
        if (sent.Type() == FlashRead) {
            clock->Advance(pastWait);
            return NodeAnswer{};
        }
        return NodeAnswer{{NodeAction::Ack(static_cast<FlashCommands>(sent.Type()), true)}, false};
    });
    Begin(L"LOG0001.LOG");
    Finish(*item);
    // A read is sent three times in all before the item gives up, reports the error and closes the
    // remote file.
    EXPECT_EQ(link->Types(), (std::vector<unsigned>{FlashOpen, FlashRead, FlashRead, FlashRead, FlashClose}));
    EXPECT_EQ(progress->Texts(), (std::vector<std::wstring>{Text(L"Error reading remote file."), Text(L"Aborting...")}));
    EXPECT_EQ(item->GetState(), FlashItemState::Done);
}

// A stop while the first data are awaited is no read error.
TEST_F(Download, AbortBeforeAnyDataIsNoReadError)
{
    node.SetScript([](const SentCommand& sent) {
        if (sent.Type() == FlashRead) {
            return NodeAnswer{{NodeAction::AbortItem()}, false};
        }
        return NodeAnswer{{NodeAction::Ack(static_cast<FlashCommands>(sent.Type()), true)}, false};
    });
    Begin(L"LOG0001.LOG");
    Finish(*item);
    // Unlike a timeout, the requested stop leads to neither a repeated read nor an error text,
    // only to the abort report and the close.
    EXPECT_EQ(progress->Texts(), (std::vector<std::wstring>{Text(L"Aborting...")}));
    EXPECT_EQ(link->Types(), (std::vector<unsigned>{FlashOpen, FlashRead, FlashClose}));
    EXPECT_EQ(item->GetState(), FlashItemState::Done);
}

TEST_F(Download, AbortWhileWaitingForDataCloses)
{
    const Bytes content = recordStream(10000);
    node.SetScript([&content](const SentCommand& sent) {
        if (sent.Type() == FlashRead) {
            return NodeAnswer{{NodeAction::Block(0, slice(content, 0, 1000)), NodeAction::AbortItem()}, false};
        }
        return NodeAnswer{{NodeAction::Ack(static_cast<FlashCommands>(sent.Type()), true)}, false};
    });
    Begin(L"LOG0001.LOG");
    Finish(*item);
    EXPECT_EQ(progress->Texts(), (std::vector<std::wstring>{Text(L"Aborting...")}));
    EXPECT_EQ(link->Types(), (std::vector<unsigned>{FlashOpen, FlashRead, FlashClose}));
    // The one block received counts as 1000 of 10000 bytes. The missing 9000 are not asked for
    // again and no incomplete download is reported, since the stop was requested.
    EXPECT_EQ(item->GetProgress(), 10);
}

TEST_F(Download, DataResponseWithoutDataIsReportedOnly)
{
    node.SetScript([](const SentCommand& sent) {
        if (sent.Type() == FlashRead) {
            return NodeAnswer{{NodeAction::Block(0, {})}, false};
        }
        return NodeAnswer{{NodeAction::Ack(static_cast<FlashCommands>(sent.Type()), true)}, false};
    });
    Begin(L"LOG0001.LOG");
    ASSERT_TRUE(node.WaitForBlocks(1));
    // Progress is still -1 because no data have been accepted. An empty block neither ends nor
    // aborts the item, so the test has to stop it.
    EXPECT_EQ(node.ProgressAfterBlocks(), (std::vector<int>{-1}));
    EXPECT_EQ(item->GetState(), FlashItemState::Downloading);
    EXPECT_EQ(progress->Texts(), (std::vector<std::wstring>{Text(L"Invalid response.")}));
    item->SetState(FlashItemState::AbortRequested);
    Finish(*item);
}

TEST_F(Download, DataAfterTheWriterWasReleasedAbortsTheTransmission)
{
    const Bytes content = recordStream(1000);
    Serve(content, 1000);
    Begin(L"SHORT.LOG");
    Finish(*item);
    test::LogCapture capture(-1);
    // After Finish the writer is gone, so the block is handed to the item directly, without the
    // node. The item has to log the missing writer and have the link abort the transmission.
    item->OnFlashResponse(NodeAction::Block(0, content).response);
    const auto texts = capture.Texts();
    EXPECT_NE(std::find(texts.begin(), texts.end(), "No logWriter for 5, aborting."), texts.end());
    EXPECT_EQ(link->Aborted(), (std::vector<unsigned>{test::kStorageNode}));
}

TEST_F(Download, ConfigurationFileBecomesOneRecord)
{
    Bytes content(200);
    for (std::size_t at = 0; at < content.size(); ++at) {
        content[at] = static_cast<std::uint8_t>(at);
    }
    Serve(content, 200);
    Begin(L"CONFIG.CFG");
    Finish(*item);
    EXPECT_EQ(item->GetState(), FlashItemState::Done);
    const auto segments = segmentsOf(settings.fileSettings.logfile);
    ASSERT_FALSE(segments.empty());
    // The length 0xCD is 205: four length bytes, one type byte and the 200 bytes of the file. The
    // whole configuration follows the type 0x04 unchanged.
    Bytes record{0x00, 0x00, 0x00, 0xCD, 0x04};
    record.insert(record.end(), content.begin(), content.end());
    EXPECT_EQ(segments.back(), record);
}

TEST_F(Download, BlockBeyondTheExpectedSizeIsDropped)
{
    test::LogCapture capture(-1);
    node.SetScript([](const SentCommand& sent) {
        if (sent.Type() == FlashRead) {
            // The block would end at 9500 + 1000 = 10500, past the listed 10000. It is dropped
            // whole, including the 500 bytes that would still fit, which is why not a single 0xEE
            // may be in the file.
            return NodeAnswer{{NodeAction::Block(9500, Bytes(1000, 0xEE))}, false};
        }
        return NodeAnswer{{NodeAction::Ack(static_cast<FlashCommands>(sent.Type()), true)}, false};
    });
    Begin(L"LOG0001.LOG");
    ASSERT_TRUE(node.WaitForBlocks(1));
    EXPECT_EQ(node.ProgressAfterBlocks(), (std::vector<int>{-1}));
    EXPECT_EQ(item->GetState(), FlashItemState::Downloading);
    item->SetState(FlashItemState::AbortRequested);
    Finish(*item);
    const auto texts = capture.Texts();
    EXPECT_NE(std::find(texts.begin(), texts.end(),
                        "Dropped block of 1000 bytes at 9500 beyond the expected size 10000"),
              texts.end());
    const Bytes file = test::fileBytes(settings.fileSettings.logfile);
    EXPECT_EQ(std::count(file.begin(), file.end(), 0xEE), 0);
}

TEST_F(Download, BlockFarBeyondAnUnknownSizeIsDropped)
{
    node.SetScript([](const SentCommand& sent) {
        if (sent.Type() == FlashRead) {
            // The second block starts one byte further behind the end of the first than the
            // permitted gap. It is also shorter than the first, yet must not be taken for the last
            // block, so the item stays in the downloading state.
            return NodeAnswer{{NodeAction::Block(0, Bytes(1000, 1)),
                               NodeAction::Block(1000 + DownloadQueueItem::kMaxUnknownSizeGap + 1, Bytes(10, 2))},
                              false};
        }
        return NodeAnswer{{NodeAction::Ack(static_cast<FlashCommands>(sent.Type()), true)}, false};
    });
    Begin(L"NEW.LOG");
    ASSERT_TRUE(node.WaitForBlocks(2));
    EXPECT_EQ(node.ProgressAfterBlocks(), (std::vector<int>{0, 0}));
    EXPECT_EQ(item->GetState(), FlashItemState::Downloading);
    item->SetState(FlashItemState::AbortRequested);
    Finish(*item);
    // The log holds the first 1000 bytes and its own records. Filling the gap up to the second
    // block would have made it far larger.
    EXPECT_LT(std::filesystem::file_size(dir.Path() / "node5.tvlog"), 2000u);
}

TEST_F(Download, LateResponsesRacingTheReleaseAreHarmless)
{
    const Bytes content = recordStream(2000);
    // Blocks keep coming after the last one while the worker lets go of
    // the writer and closes.
    Serve(content, 1000, std::vector<NodeAction>(20, NodeAction::Block(0, slice(content, 0, 1000))));
    // The moment at which late blocks meet the release differs from run to run, so the download is
    // repeated. Two blocks complete the listed 2000 bytes; the twenty behind them are the late
    // ones.
    for (int round = 0; round < 20; ++round) {
        Begin(L"RACE.LOG");
        Finish(*item);
        EXPECT_EQ(item->GetState(), FlashItemState::Done);
    }
}

}  // namespace
}  // namespace tavorin
