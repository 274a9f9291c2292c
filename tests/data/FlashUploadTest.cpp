// Uploads of bytes or of a local file to a node's storage, driven without a
// queue against a scripted node.
#include "data/FlashUpload.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "FlashTransferSupport.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"

namespace tavorin {
namespace {

using test::Bytes;
using test::NodeAction;
using test::NodeAnswer;
using test::SentCommand;

Bytes pattern(std::size_t size)
{
    Bytes bytes(size);
    for (std::size_t at = 0; at < size; ++at) {
        bytes[at] = static_cast<std::uint8_t>((at * 13 + at / 256) & 0xFF);
    }
    return bytes;
}

class Upload : public test::StorageFixture {
protected:
    Upload()
    {
        node.SetScript([this](const SentCommand& sent) { return Accept(sent); });
    }

    ~Upload() override
    {
        if (item && item->GetState() != FlashItemState::Done) {
            item->SetState(FlashItemState::AbortRequested);
            Finish(*item);
        }
    }

    UploadQueueItem& Make(const std::wstring& local, const Bytes& bytes, const std::wstring& remote = L"FW.BIN")
    {
        item = std::make_unique<UploadQueueItem>(kPort, test::kStorageNode, remote, local, bytes);
        node.SetItem(item.get());
        return *item;
    }

    void Run(const std::wstring& local, const Bytes& bytes)
    {
        Make(local, bytes).Start();
        Finish(*item);
    }

    std::wstring WriteLocal(const Bytes& bytes)
    {
        const auto path = dir.Path() / "image.bin";
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                    static_cast<std::streamsize>(bytes.size()));
        return path.wstring();
    }

    // The data of every write sent, in order.
    std::vector<Bytes> Written() const
    {
        std::vector<Bytes> written;
        for (const SentCommand& sent : link->Commands()) {
            if (sent.Type() == FlashWrite) {
                written.push_back(sent.As<FlashWriteRequest>().data);
            }
        }
        return written;
    }

    std::vector<std::size_t> WriteSizes() const
    {
        std::vector<std::size_t> sizes;
        for (const Bytes& data : Written()) {
            sizes.push_back(data.size());
        }
        return sizes;
    }

    std::wstring Text(const std::wstring& state) const
    {
        return item->GetRemoteName() + L":" + state + L":" + item->GetLocalName();
    }

    // Carries out every step on the node's file. Runs on the item's worker.
    NodeAnswer Accept(const SentCommand& sent) { return NodeAnswer{model.Apply(sent), false}; }

    // The size the link's cached listing gives the file.
    std::uint32_t CachedSize() const { return transformer->getFlashItem(test::kStorageNode, L"FW.BIN").filesize; }

    // The waits for an answer measured on stepClock; what a script moves it
    // by to pass a wait it leaves unanswered.
    std::chrono::milliseconds OnStepClock()
    {
        SetStepClock([clock = stepClock] { return clock->Now(); });
        return FlashAPI::Timings().stepWait + std::chrono::milliseconds(1);
    }

    test::TempDir dir;
    std::unique_ptr<UploadQueueItem> item;
    test::StorageModel model{L"FW.BIN", 1000};
    const std::shared_ptr<test::StepClock> stepClock = std::make_shared<test::StepClock>();
};

const std::vector<unsigned> kThreeWrites{FlashCreate, FlashWrite, FlashWrite, FlashWrite, FlashClose, FlashListEx};

TEST_F(Upload, BytesInBlocksOfAtMost2033)
{
    const Bytes bytes = pattern(5000);
    Run(L"", bytes);
    EXPECT_EQ(link->Types(), kThreeWrites);
    EXPECT_EQ(WriteSizes(), (std::vector<std::size_t>{2033, 2033, 934}));
    Bytes joined;
    for (const Bytes& data : Written()) {
        joined.insert(joined.end(), data.begin(), data.end());
    }
    EXPECT_EQ(joined, bytes);
    // When the second write, the third, the close and the size check went out.
    const auto asked = node.ProgressWhenAsked();
    ASSERT_EQ(asked.size(), 6u);
    EXPECT_EQ(std::vector<int>(asked.begin() + 2, asked.end()), (std::vector<int>{40, 81, 100, 100}));
    EXPECT_EQ(item->GetProgress(), 100);
    EXPECT_EQ(item->GetState(), FlashItemState::Done);
    EXPECT_EQ(link->Commands()[0].As<FlashCreateRequest>().filename, L"FW.BIN");
    EXPECT_TRUE(progress->Texts().empty());
}

TEST_F(Upload, ExactlyOneBlock)
{
    Run(L"", pattern(2033));
    EXPECT_EQ(WriteSizes(), (std::vector<std::size_t>{2033}));
    EXPECT_EQ(item->GetProgress(), 100);
}

TEST_F(Upload, LocalFileGivesTheSameWrites)
{
    const Bytes bytes = pattern(5000);
    Run(WriteLocal(bytes), {});
    EXPECT_EQ(link->Types(), kThreeWrites);
    EXPECT_EQ(WriteSizes(), (std::vector<std::size_t>{2033, 2033, 934}));
    EXPECT_EQ(Written()[2], Bytes(bytes.end() - 934, bytes.end()));
    EXPECT_EQ(item->GetProgress(), 100);
}

TEST_F(Upload, GivenBytesLeaveTheLocalFileUnopened)
{
    test::LogCapture capture(-1);
    Run((dir.Path() / "absent.bin").wstring(), pattern(100));
    const auto texts = capture.Texts();
    EXPECT_EQ(std::find(texts.begin(), texts.end(), "Unable to open file"), texts.end());
    EXPECT_EQ(WriteSizes(), (std::vector<std::size_t>{100}));
    EXPECT_EQ(item->GetProgress(), 100);
}

TEST_F(Upload, SecondCreateAfterARefusal)
{
    node.SetScript([this](const SentCommand& sent) {
        if (sent.Type() == FlashCreate && sent.countOfType == 1) {
            return NodeAnswer{{NodeAction::Ack(FlashCreate, false)}, false};
        }
        return Accept(sent);
    });
    Run(L"", pattern(3000));
    EXPECT_EQ(link->Types(), (std::vector<unsigned>{FlashCreate, FlashClose, FlashCreate, FlashWrite, FlashWrite,
                                                    FlashClose, FlashListEx}));
    EXPECT_EQ(item->GetProgress(), 100);
}

TEST_F(Upload, CreateRefusedTwiceEndsWithoutClose)
{
    node.SetScript([](const SentCommand& sent) {
        return NodeAnswer{{NodeAction::Ack(static_cast<FlashCommands>(sent.Type()), sent.Type() != FlashCreate)},
                          false};
    });
    List({FlashFileItem(L"FW.BIN", 100)});
    test::LogCapture capture(-1);
    Run(L"", pattern(3000));
    const auto texts = capture.Texts();
    EXPECT_NE(std::find(texts.begin(), texts.end(), "SDCard creating failed"), texts.end());
    // The create may have landed and emptied the file.
    EXPECT_EQ(CachedSize(), 0u);
    EXPECT_EQ(link->Types(), (std::vector<unsigned>{FlashCreate, FlashClose, FlashCreate}));
    EXPECT_EQ(item->GetState(), FlashItemState::Done);
    const auto reports = progress->Reports();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].text, L"FW.BIN:Error creating remote file.:");
    EXPECT_EQ(reports[0].kind, PROGRESS_UPLOAD);
    EXPECT_EQ(reports[0].percent, -1);
}

TEST_F(Upload, RefusedSecondBlockKeepsTheFirstBlocksProgress)
{
    node.SetScript([this](const SentCommand& sent) {
        if (sent.Type() == FlashWrite && sent.countOfType == 2) {
            return NodeAnswer{{NodeAction::Ack(FlashWrite, false)}, false};
        }
        return Accept(sent);
    });
    List({FlashFileItem(L"FW.BIN", 100)});
    test::LogCapture capture(-1);
    const std::wstring local = WriteLocal(pattern(5000));
    Run(local, {});
    EXPECT_EQ(CachedSize(), 2033u) << "the size the node lists";
    // The size is asked after the refusal.
    EXPECT_EQ(link->Types(), (std::vector<unsigned>{FlashCreate, FlashWrite, FlashWrite, FlashClose, FlashListEx}));
    EXPECT_EQ(item->GetProgress(), 40);
    EXPECT_EQ(progress->Texts(),
              (std::vector<std::wstring>{L"FW.BIN:Error writing remote file.:" + local, L"FW.BIN:Aborting...:" + local,
                                         L"FW.BIN:A partial copy of 2033 bytes is left on the node.:" + local}));
    const auto texts = capture.Texts();
    EXPECT_NE(std::find(texts.begin(), texts.end(), "SDCard write failed"), texts.end());
}

// What befalls a command: the type, which of that type (0: every one),
// and the fault.
struct Mishap {
    unsigned type;
    unsigned count;
    test::Fault fault;
};

test::Fault lost()
{
    test::Fault fault;
    fault.answer = test::Fault::Answer::Lost;
    return fault;
}
test::Fault notLanding()
{
    test::Fault fault = lost();
    fault.lands = false;
    return fault;
}
test::Fault late(unsigned by)
{
    test::Fault fault;
    fault.answer = test::Fault::Answer::Late;
    fault.lateBy = by;
    return fault;
}
test::Fault refused()
{
    test::Fault fault;
    fault.answer = test::Fault::Answer::Refused;
    return fault;
}
test::Fault inPart(std::size_t landing)
{
    test::Fault fault = lost();
    fault.landing = landing;
    return fault;
}
// Only the first `landing` bytes stored, and answered written all the same.
test::Fault inPartAnswered(std::size_t landing)
{
    test::Fault fault;
    fault.landing = landing;
    return fault;
}
test::Fault blockLost(std::size_t index)
{
    test::Fault fault;
    fault.dropAnswer = index;
    return fault;
}

struct AnswersCase {
    const char* name;
    std::vector<Mishap> mishaps;
    // Whether the node's file was read back to be known.
    bool readBack;
    bool finished;
    // The upload's own reports but the notes of its read-back, without
    // name and local file.
    std::vector<std::wstring> texts;
    // The same bytes are uploaded again under the name after a first upload
    // that finished: finished and texts are the second's, and the counts of
    // the commands go on from the first's.
    bool twice = false;
};

void PrintTo(const AnswersCase& row, std::ostream* out) { *out << row.name; }

class UploadAnswers : public Upload, public testing::WithParamInterface<AnswersCase> {};

// 5000 bytes (blocks of 2033, 2033 and 934) to a node that appends every
// write that lands and reads back in blocks of 1000, its answers lost, late
// or refused as the row says. Whatever befell them, the upload finishes
// only when the node's file is the upload, and says so otherwise.
TEST_P(UploadAnswers, FinishesOnlyWithTheUploadOnTheNode)
{
    const AnswersCase& row = GetParam();
    const auto clock = stepClock;
    const auto pastWait = OnStepClock();
    test::FaultyStorage storage(
        model,
        [&row](const SentCommand& sent) {
            for (const Mishap& mishap : row.mishaps) {
                if (mishap.type == sent.Type() && (mishap.count == 0 || mishap.count == sent.countOfType)) {
                    return mishap.fault;
                }
            }
            return test::Fault{};
        },
        [clock, pastWait] { clock->Advance(pastWait); });
    node.SetScript([&storage](const SentCommand& sent) { return storage(sent); });
    const Bytes bytes = pattern(5000);
    if (row.twice) {
        Run(L"", bytes);
        ASSERT_EQ(item->GetProgress(), 100);
        ASSERT_EQ(model.File(), bytes);
    }
    const std::size_t before = progress->Texts().size();
    Run(L"", bytes);
    const bool finished = item->GetProgress() == 100;
    if (finished) {
        EXPECT_EQ(model.File(), bytes) << "finished without the upload on the node";
    }
    EXPECT_EQ(finished, row.finished);
    const std::wstring checking = L"FW.BIN:Checking...:";
    std::vector<std::wstring> texts = progress->Texts();
    texts.erase(texts.begin(), texts.begin() + static_cast<std::ptrdiff_t>(before));
    EXPECT_EQ(std::find(texts.begin(), texts.end(), checking) != texts.end(), row.readBack);
    texts.erase(std::remove(texts.begin(), texts.end(), checking), texts.end());
    std::vector<std::wstring> expected;
    for (const std::wstring& text : row.texts) {
        expected.push_back(L"FW.BIN:" + text + L":");
    }
    EXPECT_EQ(texts, expected);
    EXPECT_EQ(item->GetState(), FlashItemState::Done);
}

constexpr unsigned kWrite = FlashWrite;
constexpr unsigned kList = FlashListEx;
constexpr unsigned kClose = FlashClose;
constexpr unsigned kRead = FlashRead;

INSTANTIATE_TEST_SUITE_P(
    Upload, UploadAnswers,
    testing::Values(
        AnswersCase{"WriteAnswerLost", {{kWrite, 2, lost()}}, true, true, {}},
        AnswersCase{"WriteRequestLost", {{kWrite, 2, notLanding()}}, true, true, {}},
        AnswersCase{"WriteLandedInPart", {{kWrite, 2, inPart(1000)}}, true, true, {}},
        // Later than the write's wait: it comes with the listing.
        AnswersCase{"WriteAnswerLate", {{kWrite, 2, late(1)}}, true, true, {}},
        // The late answer stands in for the next write, which never landed.
        AnswersCase{"LateAnswerStandsInForALostWrite",
                    {{kWrite, 2, late(2)}, {kWrite, 3, notLanding()}}, true,
                    false,
                    {L"Error checking remote file, the node lists 4066 bytes where 5000 were uploaded.",
                     L"A partial copy of 4066 bytes is left on the node."}},
        // Two listings later than two steps say the second block is
        // missing though it landed: it lands twice.
        AnswersCase{"OldListingsSendABlockTwice",
                    {{kWrite, 1, lost()}, {kList, 1, late(4)}, {kList, 2, late(4)}, {kList, 4, lost()},
                     {kList, 5, lost()}, {kWrite, 2, lost()}}, true,
                    false,
                    {L"Error checking remote file, the node's copy differs from the upload at byte 4066."}},
        AnswersCase{"NoSizeAfterTheClose", {{kList, 0, lost()}}, true, true, {}},
        // As above, and no size comes after the close.
        AnswersCase{"CutShortWithoutASize",
                    {{kWrite, 2, late(2)}, {kWrite, 3, notLanding()}, {kList, 2, lost()}, {kList, 3, lost()},
                     {kList, 4, lost()}}, true,
                    false,
                    {L"Error checking remote file, it could not be read back: the upload is unverified."}},
        AnswersCase{"LastBlockLostAndNoSizes",
                    {{kWrite, 3, notLanding()}, {kList, 0, lost()}}, false,
                    false,
                    {L"Error writing remote file.", L"Aborting...",
                     L"A partial copy of unknown size is left on the node."}},
        AnswersCase{"WriteRefused",
                    {{kWrite, 2, refused()}}, false,
                    false,
                    {L"Error writing remote file.", L"Aborting...", L"A partial copy of 2033 bytes is left on the node."}},
        AnswersCase{"CloseAnswersLost", {{kClose, 0, lost()}}, false, true, {L"Error closing remote file."}},
        AnswersCase{"ABlockReadBackLost", {{kWrite, 2, lost()}, {kRead, 1, blockLost(2)}}, true, true, {}},
        // The first upload's size after its close, the upload's size, comes
        // only while the second asks for its own, whose second block the
        // node stored in part though it answered written.
        AnswersCase{"LateSizeOfTheUploadBefore",
                    {{kList, 1, late(7)}, {kList, 3, late(1)}, {kWrite, 5, inPartAnswered(1000)}}, true,
                    false,
                    {L"Error checking remote file, the node's copy differs from the upload at byte 3033."}, true},
        // As above, and a listing of the first upload lost for good: no
        // size is known to be the second's, which reads its file back.
        AnswersCase{"OldSizeEqualToTheUploadNeverVouches",
                    {{kList, 1, late(7)}, {kList, 3, lost()}, {kWrite, 5, inPartAnswered(1000)}}, true,
                    false,
                    {L"Error checking remote file, the node's copy differs from the upload at byte 3033."}, true},
        // The second upload's write refused: the partial copy is the size
        // the node lists for it, not the first upload's late one.
        AnswersCase{"PartialCopyOfTheNodesOwnSize",
                    {{kList, 1, late(6)}, {kList, 3, late(1)}, {kWrite, 5, refused()}}, false,
                    false,
                    {L"Error writing remote file.", L"Aborting...", L"A partial copy of 2033 bytes is left on the node."},
                    true}),
    [](const testing::TestParamInfo<AnswersCase>& info) { return std::string(info.param.name); });

// A block that the node's size keeps showing missing is sent again up to
// the limit of fruitless rounds, then the upload ends.
TEST_F(Upload, ABlockThatNeverLandsEndsTheUpload)
{
    const auto clock = stepClock;
    const auto pastWait = OnStepClock();
    test::FaultyStorage storage(
        model,
        [](const SentCommand& sent) {
            return sent.Type() == FlashWrite && sent.countOfType >= 2 ? notLanding() : test::Fault{};
        },
        [clock, pastWait] { clock->Advance(pastWait); });
    node.SetScript([&storage](const SentCommand& sent) { return storage(sent); });
    Run(L"", pattern(5000));
    EXPECT_EQ(link->Types(), (std::vector<unsigned>{FlashCreate, kWrite, kWrite, kList, kWrite, kList, kWrite, kList,
                                                    kClose, kList}));
    EXPECT_EQ(item->GetProgress(), 40);
    EXPECT_EQ(progress->Texts(),
              (std::vector<std::wstring>{L"FW.BIN:Error writing remote file.:", L"FW.BIN:Aborting...:",
                                         L"FW.BIN:A partial copy of 2033 bytes is left on the node.:"}));
}

// The link closes under the upload: a stop, with no error of the close,
// whose answer cannot come, and no size that could not be asked.
TEST_F(Upload, ALinkClosingStopsTheUpload)
{
    node.SetScript([this](const SentCommand& sent) {
        NodeAnswer answer = Accept(sent);
        if (sent.Type() == FlashWrite && sent.countOfType == 2) {
            NodeAction closing;
            closing.kind = NodeAction::Kind::Call;
            closing.call = [this] { item->AbortAsLinkCloses(); };
            answer.actions.push_back(std::move(closing));
            answer.beforeSendReturns = true;
        }
        if (sent.Type() == FlashClose) {
            answer.actions.clear();
        }
        return answer;
    });
    Run(L"", pattern(5000));
    EXPECT_EQ(link->Types(), (std::vector<unsigned>{FlashCreate, kWrite, kWrite, kClose}));
    EXPECT_EQ(progress->Texts(),
              (std::vector<std::wstring>{L"FW.BIN:Stopped.:", L"FW.BIN:Aborting...:",
                                         L"FW.BIN:A partial copy of unknown size is left on the node.:"}));
    EXPECT_EQ(model.File().size(), 4066u);
}

TEST_F(Upload, AbortDuringAWriteLetsThatWriteComplete)
{
    // Accepted, and the stop comes before the worker looks again.
    node.SetScript([this](const SentCommand& sent) {
        if (sent.Type() == FlashWrite && sent.countOfType == 2) {
            NodeAnswer answer = Accept(sent);
            answer.actions.push_back(NodeAction::AbortItem());
            answer.beforeSendReturns = true;
            return answer;
        }
        return Accept(sent);
    });
    Run(L"", pattern(5000));
    // A stop is no write error; the size is asked after the close.
    EXPECT_EQ(link->Types(), (std::vector<unsigned>{FlashCreate, FlashWrite, FlashWrite, FlashClose, FlashListEx}));
    EXPECT_EQ(item->GetProgress(), 81);
    EXPECT_EQ(progress->Texts(),
              (std::vector<std::wstring>{L"FW.BIN:Stopped.:", L"FW.BIN:Aborting...:",
                                         L"FW.BIN:A partial copy of 4066 bytes is left on the node.:"}));
    EXPECT_EQ(item->GetState(), FlashItemState::Done);
}

// Created and listed at 0 bytes: the node holds the upload, which finishes.
TEST_F(Upload, EmptyLocalFileCreatesClosesAndFinishes)
{
    Run(WriteLocal({}), {});
    EXPECT_EQ(link->Types(), (std::vector<unsigned>{FlashCreate, FlashClose, FlashListEx}));
    EXPECT_EQ(item->GetProgress(), 100);
    EXPECT_TRUE(progress->Texts().empty());
    EXPECT_EQ(item->GetState(), FlashItemState::Done);
}

TEST_F(Upload, MissingLocalFileSendsNothingAndSaysWhy)
{
    const std::wstring local = (dir.Path() / "absent.bin").wstring();
    Run(local, {});
    EXPECT_TRUE(link->Commands().empty());
    EXPECT_EQ(progress->Texts(),
              (std::vector<std::wstring>{L"FW.BIN:Error reading local file, no such file or directory.:" + local}));
    EXPECT_EQ(item->GetState(), FlashItemState::Done);
}

TEST_F(Upload, FolderAsLocalFileSendsNothingAndSaysWhy)
{
    const std::wstring local = dir.Path().wstring();
    Run(local, {});
    EXPECT_TRUE(link->Commands().empty());
    EXPECT_EQ(progress->Texts(),
              (std::vector<std::wstring>{L"FW.BIN:Error reading local file, it is no regular file.:" + local}));
    EXPECT_EQ(item->GetState(), FlashItemState::Done);
}

TEST_F(Upload, AbortedBeforeTheCreateNeitherCreatesNorWrites)
{
    Make(L"", pattern(5000)).SetState(FlashItemState::AbortRequested);
    item->StartUpload();
    node.Drain();
    EXPECT_EQ(link->Types(), (std::vector<unsigned>{FlashClose}));
    EXPECT_EQ(progress->Texts(), (std::vector<std::wstring>{L"FW.BIN:Aborting...:"}));
    EXPECT_EQ(item->GetState(), FlashItemState::Done);
    node.SetItem(nullptr);
}

}  // namespace
}  // namespace tavorin
