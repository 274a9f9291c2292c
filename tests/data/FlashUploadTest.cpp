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

NodeAnswer accept(const SentCommand& sent)
{
    return NodeAnswer{{NodeAction::Ack(static_cast<FlashCommands>(sent.Type()), true)}, false};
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

    // Accepts every step; a listing gives the file with the bytes written
    // since it was created. Runs on the item's worker.
    NodeAnswer Accept(const SentCommand& sent)
    {
        if (sent.Type() == FlashCreate) {
            stored = 0;
        } else if (sent.Type() == FlashWrite) {
            stored += sent.As<FlashWriteRequest>().data.size();
        } else if (sent.Type() == FlashListEx) {
            return NodeAnswer{{NodeAction::Listing(L"FW.BIN", static_cast<std::uint32_t>(stored))}, false};
        }
        return accept(sent);
    }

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
    std::size_t stored = 0;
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
    node.SetScript([](const SentCommand& sent) {
        return NodeAnswer{{NodeAction::Ack(static_cast<FlashCommands>(sent.Type()),
                                           sent.Type() != FlashWrite || sent.countOfType != 2)},
                          false};
    });
    List({FlashFileItem(L"FW.BIN", 100)});
    test::LogCapture capture(-1);
    const std::wstring local = WriteLocal(pattern(5000));
    Run(local, {});
    EXPECT_EQ(CachedSize(), 2033u) << "the size the node confirmed";
    EXPECT_EQ(link->Types(), (std::vector<unsigned>{FlashCreate, FlashWrite, FlashWrite, FlashClose}));
    EXPECT_EQ(item->GetProgress(), 40);
    EXPECT_EQ(progress->Texts(),
              (std::vector<std::wstring>{L"FW.BIN:Error writing remote file.:" + local,
                                         L"FW.BIN:A partial copy of 2033 bytes is left on the node.:" + local,
                                         L"FW.BIN:Aborting...:" + local}));
    const auto texts = capture.Texts();
    EXPECT_NE(std::find(texts.begin(), texts.end(), "SDCard write failed"), texts.end());
}

struct LostAnswerCase {
    const char* name;
    // Listings that never come before the node lists the file.
    unsigned silentListings;
    // Bytes the listing then gives beyond the first block: the second
    // block landed, is missing, landed in part, or the size cannot be
    // the file's.
    int listedBeyond;
    std::vector<unsigned> types;
    std::vector<std::size_t> writes;
    int progress;
    // What is said of the node's file when the upload fails.
    const wchar_t* partial;
    // The file's size in the link's cached listing afterwards: 0 when the
    // node's file is not known.
    std::uint32_t cached;
};

void PrintTo(const LostAnswerCase& row, std::ostream* out) { *out << row.name; }

class UploadLostAnswer : public Upload, public testing::WithParamInterface<LostAnswerCase> {};

// The second write's answer never comes: the remote file's size, asked
// until the node lists it, tells how far the node got, and the upload goes
// on from there. Every other step is answered, however late; the waits
// left unanswered are passed on the step clock.
TEST_P(UploadLostAnswer, TheRemoteSizeDecides)
{
    const LostAnswerCase& row = GetParam();
    List({FlashFileItem(L"FW.BIN", 100)});
    const auto clock = stepClock;
    const auto pastWait = OnStepClock();
    // The writes after the lost one, which the node's file holds too.
    auto later = std::make_shared<std::size_t>(0);
    node.SetScript([&row, clock, pastWait, later](const SentCommand& sent) {
        if ((sent.Type() == FlashWrite && sent.countOfType == 2) ||
            (sent.Type() == FlashListEx && sent.countOfType <= row.silentListings)) {
            clock->Advance(pastWait);
            return NodeAnswer{};
        }
        if (sent.Type() == FlashWrite && sent.countOfType > 2) {
            *later += sent.As<FlashWriteRequest>().data.size();
        }
        if (sent.Type() == FlashListEx) {
            return NodeAnswer{{NodeAction::Listing(L"FW.BIN",
                                                   static_cast<std::uint32_t>(2033 + row.listedBeyond + *later))},
                              false};
        }
        return accept(sent);
    });
    Run(L"", pattern(5000));
    EXPECT_EQ(link->Types(), row.types);
    EXPECT_EQ(WriteSizes(), row.writes);
    EXPECT_EQ(item->GetProgress(), row.progress);
    EXPECT_EQ(item->GetState(), FlashItemState::Done);
    EXPECT_EQ(CachedSize(), row.cached);
    if (row.partial == nullptr) {
        EXPECT_TRUE(progress->Texts().empty());
        return;
    }
    EXPECT_EQ(progress->Texts(), (std::vector<std::wstring>{L"FW.BIN:Error writing remote file.:",
                                                            L"FW.BIN:" + std::wstring(row.partial) + L":",
                                                            L"FW.BIN:Aborting...:"}));
}

constexpr unsigned kCreate = FlashCreate;
constexpr unsigned kWrite = FlashWrite;
constexpr unsigned kList = FlashListEx;
constexpr unsigned kClose = FlashClose;

INSTANTIATE_TEST_SUITE_P(
    Upload, UploadLostAnswer,
    testing::Values(
        LostAnswerCase{"Landed", 0, 2033, {kCreate, kWrite, kWrite, kList, kWrite, kClose, kList},
                       {2033, 2033, 934}, 100, nullptr, 5000},
        LostAnswerCase{"Missing", 0, 0, {kCreate, kWrite, kWrite, kList, kWrite, kWrite, kClose, kList},
                       {2033, 2033, 2033, 934}, 100, nullptr, 5000},
        LostAnswerCase{"LandedInPart", 0, 1000, {kCreate, kWrite, kWrite, kList, kWrite, kClose, kList},
                       {2033, 2033, 1967}, 100, nullptr, 5000},
        // More than one step's sends go unanswered: asked again.
        LostAnswerCase{"ListedLate", 4, 2033,
                       {kCreate, kWrite, kWrite, kList, kList, kList, kList, kList, kWrite, kClose, kList},
                       {2033, 2033, 934}, 100, nullptr, 5000},
        LostAnswerCase{"NeverListed", 9, 0,
                       {kCreate, kWrite, kWrite, kList, kList, kList, kList, kList, kList, kList, kList, kList,
                        kClose},
                       {2033, 2033}, 40, L"A partial copy of at least 2033 bytes is left on the node.", 0},
        // Fewer bytes than the node confirmed: an old listing, asked again.
        LostAnswerCase{"ListedShort", 0, -1000, {kCreate, kWrite, kWrite, kList, kList, kList, kClose},
                       {2033, 2033}, 40, L"A partial copy of at least 2033 bytes is left on the node.", 0},
        LostAnswerCase{"ListedLong", 0, 2034, {kCreate, kWrite, kWrite, kList, kClose}, {2033, 2033}, 40,
                       L"A partial copy of 4067 bytes is left on the node.", 4067}),
    [](const testing::TestParamInfo<LostAnswerCase>& info) { return std::string(info.param.name); });

// A block that the node's size keeps showing missing is sent again up to
// the limit of fruitless rounds, then the upload ends.
TEST_F(Upload, ABlockThatNeverLandsEndsTheUpload)
{
    const auto clock = stepClock;
    const auto pastWait = OnStepClock();
    node.SetScript([clock, pastWait](const SentCommand& sent) {
        if (sent.Type() == FlashWrite && sent.countOfType >= 2) {
            clock->Advance(pastWait);
            return NodeAnswer{};
        }
        if (sent.Type() == FlashListEx) {
            return NodeAnswer{{NodeAction::Listing(L"FW.BIN", 2033)}, false};
        }
        return accept(sent);
    });
    Run(L"", pattern(5000));
    EXPECT_EQ(link->Types(), (std::vector<unsigned>{kCreate, kWrite, kWrite, kList, kWrite, kList, kWrite, kList,
                                                    kClose}));
    EXPECT_EQ(item->GetProgress(), 40);
    EXPECT_EQ(progress->Texts(),
              (std::vector<std::wstring>{L"FW.BIN:Error writing remote file.:",
                                         L"FW.BIN:A partial copy of 2033 bytes is left on the node.:",
                                         L"FW.BIN:Aborting...:"}));
}

struct SizeAfterCloseCase {
    const char* name;
    // The sizes the node lists after the close, one per listing asked for;
    // the listings beyond them are not answered.
    std::vector<std::uint32_t> listed;
    unsigned listings;
    int progress;
    std::vector<std::wstring> texts;
    // The file's size in the link's cached listing afterwards.
    std::uint32_t cached;
};

void PrintTo(const SizeAfterCloseCase& row, std::ostream* out) { *out << row.name; }

class UploadSizeAfterClose : public Upload, public testing::WithParamInterface<SizeAfterCloseCase> {};

// Every write is confirmed; the size the node lists after the close decides
// whether the upload finished. The link's cached listing keeps no size from
// before the upload: it gets what the node confirmed, or listed at last.
TEST_P(UploadSizeAfterClose, DecidesTheEndAndTheCachedSize)
{
    const SizeAfterCloseCase& row = GetParam();
    List({FlashFileItem(L"FW.BIN", 100)});
    const auto clock = stepClock;
    const auto pastWait = OnStepClock();
    node.SetScript([this, &row, clock, pastWait](const SentCommand& sent) {
        if (sent.Type() != FlashListEx) {
            return Accept(sent);
        }
        if (sent.countOfType > row.listed.size()) {
            clock->Advance(pastWait);
            return NodeAnswer{};
        }
        return NodeAnswer{{NodeAction::Listing(L"FW.BIN", row.listed[sent.countOfType - 1])}, false};
    });
    Run(L"", pattern(5000));
    std::vector<unsigned> types{FlashCreate, FlashWrite, FlashWrite, FlashWrite, FlashClose};
    types.insert(types.end(), row.listings, FlashListEx);
    EXPECT_EQ(link->Types(), types);
    EXPECT_EQ(item->GetProgress(), row.progress);
    EXPECT_EQ(item->GetState(), FlashItemState::Done);
    EXPECT_EQ(progress->Texts(), row.texts);
    EXPECT_EQ(CachedSize(), row.cached);
}

INSTANTIATE_TEST_SUITE_P(
    Upload, UploadSizeAfterClose,
    testing::Values(
        SizeAfterCloseCase{"AllBytes", {5000}, 1, 100, {}, 5000},
        // A late answer to a listing asked for during the writes.
        SizeAfterCloseCase{"AnOldListingFirst", {2033, 5000}, 2, 100, {}, 5000},
        SizeAfterCloseCase{"NoAnswer", {}, 3, 100, {}, 5000},
        SizeAfterCloseCase{"FewerBytes",
                           {4000, 4000, 4000},
                           3,
                           80,
                           {L"FW.BIN:Error checking remote file, the node lists 4000 bytes where 5000 were uploaded.:",
                            L"FW.BIN:A partial copy of 4000 bytes is left on the node.:"},
                           4000},
        SizeAfterCloseCase{
            "MoreBytes",
            {5001},
            1,
            99,
            {L"FW.BIN:Error checking remote file, the node lists 5001 bytes where 5000 were uploaded.:"},
            5001}),
    [](const testing::TestParamInfo<SizeAfterCloseCase>& info) { return std::string(info.param.name); });

TEST_F(Upload, AbortDuringAWriteLetsThatWriteComplete)
{
    // Accepted, and the stop comes before the worker looks again.
    node.SetScript([](const SentCommand& sent) {
        if (sent.Type() == FlashWrite && sent.countOfType == 2) {
            return NodeAnswer{{NodeAction::Ack(FlashWrite, true), NodeAction::AbortItem()}, true};
        }
        return accept(sent);
    });
    Run(L"", pattern(5000));
    EXPECT_EQ(link->Types(), (std::vector<unsigned>{FlashCreate, FlashWrite, FlashWrite, FlashClose}));
    EXPECT_EQ(item->GetProgress(), 81);
    EXPECT_EQ(progress->Texts(),
              (std::vector<std::wstring>{L"FW.BIN:Error writing remote file.:",
                                         L"FW.BIN:A partial copy of 4066 bytes is left on the node.:",
                                         L"FW.BIN:Aborting...:"}));
    EXPECT_EQ(item->GetState(), FlashItemState::Done);
}

TEST_F(Upload, EmptyLocalFileCreatesAndClosesOnly)
{
    Run(WriteLocal({}), {});
    EXPECT_EQ(link->Types(), (std::vector<unsigned>{FlashCreate, FlashClose, FlashListEx}));
    EXPECT_EQ(item->GetProgress(), -1);
    EXPECT_EQ(item->GetState(), FlashItemState::Done);
}

TEST_F(Upload, MissingLocalFileSendsNothing)
{
    test::LogCapture capture(-1);
    Run((dir.Path() / "absent.bin").wstring(), {});
    const auto texts = capture.Texts();
    EXPECT_NE(std::find(texts.begin(), texts.end(), "Unable to open file"), texts.end());
    EXPECT_TRUE(link->Commands().empty());
    EXPECT_TRUE(progress->Texts().empty());
    EXPECT_EQ(item->GetState(), FlashItemState::Done);
}

TEST_F(Upload, FolderAsLocalFileSendsNothing)
{
    Run(dir.Path().wstring(), {});
    EXPECT_TRUE(link->Commands().empty());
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
