// The registry of transfer queues against the scripted node on two links:
// starts and stops by remote name, the pending lists, RemoveAll of one link,
// an abort that meets a finished transfer, and adds, completions, aborts and
// RemoveAll racing.
#include "data/FlashAPI.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "FlashQueueSupport.h"
#include "data/Strings.h"
#include "data/TavorinConfig.h"
#include "data/config/RadioConfig.h"
#include "dll/TavorinAPI.h"
#include "support/LogCapture.h"
#include "support/TextShape.h"

namespace tavorin {
namespace {

using test::Bytes;
using test::kStorageNode;
using test::NodeAction;
using test::NodeAnswer;
using test::SentCommand;

// A second link served by the same scripted node as the fixture's link, so a test can tell a match
// by link name from a match by node id.
constexpr const wchar_t* kOtherPort = L"LINK2";
constexpr unsigned kOtherNode = kStorageNode + 1;

class FlashRegistry : public test::QueueFixture {
protected:
    // The second link gets its own transformer, wired and registered before a test body runs. The
    // node id on it is the one the first link uses too, so only the link name separates the two
    // queues.
    FlashRegistry()
        : otherLink(std::make_shared<test::StorageLink>(kOtherPort, node)),
          otherTransformer(std::make_shared<TransformSample>(kOtherPort, CONNECTION_SERIAL))
    {
        otherTransformer->getNodeValidator()->setTimerQueue(timers);
        otherLink->SetTransformer(otherTransformer);
        otherTransformer->Init(otherLink);
        EXPECT_TRUE(ConnectionHandler::RegisterConnection(otherLink));
        const std::vector<std::uint8_t> none{0, 0};
        // The two zero bytes only satisfy the constructor. The assignment below replaces the file
        // list with B.LOG of 2000 bytes.
        auto listing = std::make_shared<FlashListExResponse>(none.data(), 2);
        listing->flashFile = {FlashFileItem(L"B.LOG", 2000)};
        // Hands the listing over as if the node had answered on the second link, before a test
        // starts the download of B.LOG there.
        otherTransformer->getListener()->Received(
            kOtherPort, kStorageNode, std::make_shared<std::vector<TavorinConfig>>(),
            std::make_shared<std::vector<TavorinCommands>>(std::vector<TavorinCommands>{TavorinCommands(listing)}),
            nullptr);
    }

    // The order matters: the timings are reset and the queues woken first, because a watch thread
    // on a long pass would otherwise sleep on. Only when no watch thread runs and the node has
    // drained are the queue, the connection and the transformer taken away.
    ~FlashRegistry() override
    {
        FlashAPI::SetTimings(test::QueueTimings(nullptr));
        for (const unsigned id : {kStorageNode, kOtherNode}) {
            FlashQueueProbe::Wake(kOtherPort, id);
        }
        EXPECT_TRUE(FlashAction::WaitForWatchThreads(0, test::kHangGuard));
        EXPECT_TRUE(node.Drain());
        FlashAPI::TryRemove(kOtherPort, kStorageNode);
        ConnectionHandler::RemoveConnection(kOtherPort);
        otherLink->SetTransformer(nullptr);
    }

    // Every command waits for the release before the node answers it.
    std::promise<void> HoldTheNode()
    {
        std::promise<void> release;
        // Shared, because the script copies the future and waits on it for each command. The
        // caller must keep the returned promise: destroying it unset also makes the future ready,
        // and the hold ends early. That same rule frees the node when a failed assertion leaves
        // the test.
        std::shared_future<void> released = release.get_future().share();
        node.SetScript([this, released](const SentCommand& sent) {
            released.wait_for(test::kHangGuard);
            return Answer(sent);
        });
        return release;
    }

    // Passes only when the test wakes the watch thread: the upload's item
    // stays Done, not yet reported nor removed.
    bool UploadUntilDone(const std::wstring& remote)
    {
        // With a pass as long as the hang guard, the watch thread does not come round by itself in
        // the time a test takes. The timings are set before the start so that the new transfer is
        // watched with them from the beginning.
        FlashTimings slow = test::QueueTimings(clock);
        slow.watchPass = test::kHangGuard;
        FlashAPI::SetTimings(slow);
        return FlashAPI::UploadFileStart(kPort, kStorageNode, L"", remote, Bytes(5, 1)) &&
               FlashQueueProbe::WaitForStates(kPort, kStorageNode, [](const std::vector<FlashItemState>& states) {
                   // Compares the whole list, so it holds only when the queue has exactly one item
                   // and that item is Done.
                   return states == std::vector<FlashItemState>{FlashItemState::Done};
               });
    }

    // The last report of every transfer of the link and node.
    std::map<std::wstring, std::wstring> Ends(const std::wstring& source, unsigned id) const
    {
        std::map<std::wstring, std::wstring> ends;
        for (const auto& report : progress->Reports()) {
            if (report.source == source && report.node == id) {
                const auto colon = report.text.find(L':');
                // Later reports overwrite earlier ones, so the last state stays. In
                // "A.LOG:Aborted.:" the colons are at 5 and 14, which gives the key "A.LOG" and
                // the 8 characters "Aborted.". Colons further on, as in a local path, do not
                // matter.
                ends[report.text.substr(0, colon)] = report.text.substr(colon + 1, report.text.find(L':', colon + 1) - colon - 1);
            }
        }
        return ends;
    }

    std::shared_ptr<test::StorageLink> otherLink;
    std::shared_ptr<TransformSample> otherTransformer;
};

TEST_F(FlashRegistry, AStartForAQueuedNameFailsAndAStopEndsItWhateverItsKind)
{
    // The node stalls after one block, which keeps the download running while the refused calls
    // below are tried.
    StallAfter(L"A.LOG", 1);
    ASSERT_TRUE(FlashAPI::DownloadFileStart(kPort, kStorageNode, L"A.LOG", DownloadSettings(L"a.tvlog")));
    ASSERT_TRUE(node.WaitForBlocks(1));
    EXPECT_FALSE(FlashAPI::DownloadFileStart(kPort, kStorageNode, L"A.LOG", DownloadSettings(L"a2.tvlog")));
    // A name is taken for both kinds: an upload is refused while a download of that name is
    // queued.
    EXPECT_FALSE(FlashAPI::UploadFileStart(kPort, kStorageNode, L"", L"A.LOG", Bytes(5, 1)));
    // Names match by exact case, and the node and the link must match as well. A stop that finds
    // nothing returns false and leaves the transfer alone.
    EXPECT_FALSE(FlashAPI::DownloadFileStop(kPort, kStorageNode, L"a.log"));
    EXPECT_FALSE(FlashAPI::DownloadFileStop(kPort, kOtherNode, L"A.LOG"));
    EXPECT_FALSE(FlashAPI::UploadFileStop(L"NOLINK", kStorageNode, L"A.LOG"));

    // The upload stop ends a download, since the lookup goes by name and not by kind.
    ASSERT_TRUE(FlashAPI::UploadFileStop(kPort, kStorageNode, L"A.LOG"));
    ASSERT_TRUE(WaitForEnd(L"A.LOG"));
    const auto reports = Of(L"A.LOG");
    // Guards the index size() - 2 below, which would wrap around with fewer than two reports.
    ASSERT_GE(reports.size(), 2u);
    EXPECT_EQ(reports[reports.size() - 2].rfind(L"A.LOG:Aborting...:", 0), 0u);
    EXPECT_EQ(reports.back().rfind(L"A.LOG:Aborted.:", 0), 0u);
    const auto types = link->Types();
    // The abort still closes the file that was opened on the node, after the single read.
    EXPECT_EQ(std::vector<unsigned>(types.begin(), types.begin() + 3),
              (std::vector<unsigned>{FlashOpen, FlashRead, FlashClose}));
}

TEST_F(FlashRegistry, AStartForADoneTransferNotYetRemovedFails)
{
    ASSERT_TRUE(UploadUntilDone(L"FW.BIN"));
    // The upload is over, but its name stays taken until the watch thread has reported and removed
    // the item.
    EXPECT_FALSE(FlashAPI::UploadFileStart(kPort, kStorageNode, L"", L"FW.BIN", Bytes(5, 1)));
    EXPECT_EQ(FlashAPI::PendingUploads(kPort, kStorageNode), std::vector<std::wstring>{L"FW.BIN"});
    // Short timings go in before the wake, so the woken thread carries on with them instead of
    // returning to the long pass.
    FlashAPI::SetTimings(test::QueueTimings(clock));
    FlashQueueProbe::Wake(kPort, kStorageNode);
    ASSERT_TRUE(WaitForEnd(L"FW.BIN"));
    EXPECT_EQ(Of(L"FW.BIN").back(), L"FW.BIN:Finished.: (100)");
}

TEST_F(FlashRegistry, AnAbortThatMeetsAFinishedTransferLetsItBeReportedAndRemoved)
{
    ASSERT_TRUE(UploadUntilDone(L"FW.BIN"));
    FlashQueueProbe::Queue(kPort, kStorageNode)->AbortAll();
    // The stop still finds the item and returns true, but neither abort changes the Done state.
    EXPECT_TRUE(FlashAPI::UploadFileStop(kPort, kStorageNode, L"FW.BIN"));
    EXPECT_EQ(FlashQueueProbe::States(kPort, kStorageNode), std::vector<FlashItemState>{FlashItemState::Done});

    // RemoveAll runs on another thread because it waits for the queue to end, and the long pass is
    // still in force: this thread has to send the wake that lets it finish.
    auto removed = std::async(std::launch::async, [] { FlashAPI::RemoveAll(kPort); });
    FlashQueueProbe::Wake(kPort, kStorageNode);
    ASSERT_EQ(removed.wait_for(test::kHangGuard), std::future_status::ready);
    // A transfer that was complete before the abort is reported as finished, not as aborted.
    EXPECT_EQ(Of(L"FW.BIN").back(), L"FW.BIN:Finished.: (100)");
}

// A firmware run's hold refuses every start of a transfer of its node, and
// only of its node, with words, from the moment it is taken; it tells the
// run whether a transfer is still pending, lets the run's own upload
// through, and ends with its owner.
TEST_F(FlashRegistry, AFirmwareHoldRefusesTheNodesStartsUntilItsOwnerGoes)
{
    const std::wstring refusal =
        L"the node's firmware is being updated; start the transfer again once the update has ended";
    ASSERT_TRUE(UploadUntilDone(L"FW.BIN"));
    // The hold lasts as long as this object lives. The number in it plays no part.
    auto owner = std::make_shared<int>(0);
    EXPECT_TRUE(FlashAPI::TransfersPending(kPort, kStorageNode));
    EXPECT_FALSE(FlashAPI::TransfersPending(kPort, kOtherNode));
    // False says that a transfer is still pending, yet the hold is taken all the same: the starts
    // below are already refused.
    EXPECT_FALSE(FlashAPI::HoldForFirmware(kPort, kStorageNode, owner)) << "the upload is not removed yet";
    EXPECT_FALSE(FlashAPI::UploadFileStart(kPort, kStorageNode, L"", L"U.BIN", Bytes(5, 1)));
    EXPECT_FALSE(FlashAPI::DownloadFileStart(kPort, kStorageNode, L"A.LOG", DownloadSettings(L"a.tvlog")));
    EXPECT_EQ(FlashAPI::StartRefusal(kPort, kStorageNode), refusal);
    EXPECT_EQ(FlashAPI::StartRefusal(kPort, kOtherNode), L"");
    EXPECT_EQ(FlashAPI::StartRefusal(kOtherPort, kStorageNode), L"");
    // The refused starts have left nothing behind in the lists.
    EXPECT_EQ(FlashAPI::PendingUploads(kPort, kStorageNode), std::vector<std::wstring>{L"FW.BIN"});
    EXPECT_TRUE(FlashAPI::PendingDownloads(kPort, kStorageNode).empty());

    FlashAPI::SetTimings(test::QueueTimings(clock));
    FlashQueueProbe::Wake(kPort, kStorageNode);
    ASSERT_TRUE(WaitForEnd(L"FW.BIN"));
    EXPECT_FALSE(FlashAPI::TransfersPending(kPort, kStorageNode));
    // The same owner asks again and now gets true, since the upload has been removed.
    EXPECT_TRUE(FlashAPI::HoldForFirmware(kPort, kStorageNode, owner));
    EXPECT_EQ(FlashAPI::StartRefusal(kPort, kStorageNode), refusal);
    ASSERT_TRUE(FlashAPI::FirmwareUploadStart(kPort, kStorageNode, L"RUN.BIN", Bytes(5, 2)));
    ASSERT_TRUE(WaitForEnd(L"RUN.BIN"));
    EXPECT_EQ(Of(L"RUN.BIN").back().rfind(L"RUN.BIN:Finished.:", 0), 0u);

    // Dropping the last reference ends the hold; no release call is needed.
    owner.reset();
    EXPECT_EQ(FlashAPI::StartRefusal(kPort, kStorageNode), L"");
    ASSERT_TRUE(FlashAPI::UploadFileStart(kPort, kStorageNode, L"", L"U.BIN", Bytes(5, 1)));
    ASSERT_TRUE(WaitForEnd(L"U.BIN"));
    EXPECT_EQ(Of(L"U.BIN").back().rfind(L"U.BIN:Finished.:", 0), 0u);
}

TEST_F(FlashRegistry, PendingListsGoByLinkNameThenNodeIdThenQueueOrder)
{
    // With the node held, none of the five transfers can end while the lists are compared.
    auto release = HoldTheNode();
    // The start order differs from the expected one on purpose: D6.LOG starts first but is listed
    // last for its higher node id, and B.LOG starts last but comes first for its link name.
    // D5B.LOG before D5A.LOG shows queue order, not name order.
    ASSERT_TRUE(FlashAPI::DownloadFileStart(kPort, kOtherNode, L"D6.LOG", DownloadSettings(L"d6.tvlog")));
    ASSERT_TRUE(FlashAPI::DownloadFileStart(kPort, kStorageNode, L"D5B.LOG", DownloadSettings(L"d5b.tvlog")));
    ASSERT_TRUE(FlashAPI::UploadFileStart(kPort, kStorageNode, L"", L"U.BIN", Bytes(5, 1)));
    ASSERT_TRUE(FlashAPI::DownloadFileStart(kPort, kStorageNode, L"D5A.LOG", DownloadSettings(L"d5a.tvlog")));
    ASSERT_TRUE(FlashAPI::DownloadFileStart(kOtherPort, kStorageNode, L"B.LOG", DownloadSettings(L"o.tvlog")));

    struct Case {
        const wchar_t* source;
        unsigned node;
        std::vector<std::wstring> downloads;
        std::vector<std::wstring> uploads;
    };
    // An empty link name takes in all links and ignores the node id, hence the 77 that no transfer
    // uses. With a link named, the same 77 finds nothing.
    const std::vector<Case> cases = {
        {L"", 77, {L"B.LOG", L"D5B.LOG", L"D5A.LOG", L"D6.LOG"}, {L"U.BIN"}},
        {kPort, kStorageNode, {L"D5B.LOG", L"D5A.LOG"}, {L"U.BIN"}},
        {kPort, kOtherNode, {L"D6.LOG"}, {}},
        {kOtherPort, kStorageNode, {L"B.LOG"}, {}},
        {kPort, 77, {}, {}},
        {L"NOLINK", kStorageNode, {}, {}},
    };
    for (const Case& row : cases) {
        EXPECT_EQ(FlashAPI::PendingDownloads(row.source, row.node), row.downloads) << row.source << " " << row.node;
        EXPECT_EQ(FlashAPI::PendingUploads(row.source, row.node), row.uploads) << row.source << " " << row.node;
        EXPECT_EQ(FlashAPI::TransfersPending(row.source, row.node), !row.downloads.empty() || !row.uploads.empty())
            << row.source << " " << row.node;
    }
    // Released before RemoveAll, so that the held commands get their answers while the queues are
    // ended.
    release.set_value();
    FlashAPI::RemoveAll(L"");
    EXPECT_FALSE(FlashAPI::TransfersPending(kPort, kStorageNode));
    EXPECT_TRUE(FlashAPI::PendingDownloads(L"", 0).empty());
    EXPECT_TRUE(FlashAPI::PendingUploads(L"", 0).empty());
}

TEST_F(FlashRegistry, AConfigurationWrittenToANodeWithATransferIsNotSent)
{
    // Keeps the upload running until the configuration has been refused.
    auto release = HoldTheNode();
    ASSERT_TRUE(FlashAPI::UploadFileStart(kPort, kStorageNode, L"", L"U.BIN", Bytes(5, 1)));
    TavorinConfig apply;
    apply.AddConfig(std::make_shared<RadioConfig>());
    test::LogCapture log(0);
    EXPECT_FALSE(SendConfiguration(kPort, apply, kStorageNode));
    EXPECT_EQ(test::countStartingWith(log.Texts(), "SendConfiguration: not sent to node " +
                                                       std::to_string(kStorageNode) +
                                                       " on " + utils::wstr2str(kPort) +
                                                       ": a file transfer of the node is running"),
              1u);
    release.set_value();
    FlashAPI::RemoveAll(L"");
}

TEST_F(FlashRegistry, RemoveAllOfOneLinkEndsOnlyItsTransfers)
{
    StallAfter(L"A.LOG", 1);
    StallAfter(L"B.LOG", 1);
    ASSERT_TRUE(FlashAPI::DownloadFileStart(kPort, kStorageNode, L"A.LOG", DownloadSettings(L"a5.tvlog")));
    ASSERT_TRUE(FlashAPI::DownloadFileStart(kPort, kOtherNode, L"A.LOG", DownloadSettings(L"a6.tvlog")));
    ASSERT_TRUE(FlashAPI::DownloadFileStart(kOtherPort, kStorageNode, L"B.LOG", DownloadSettings(L"b.tvlog")));
    // One block for each of the three downloads, so all of them are under way when the link is
    // removed.
    ASSERT_TRUE(node.WaitForBlocks(3));
    {
        test::LogCapture log(-1);
        FlashAPI::RemoveAll(kPort);
        std::vector<std::string> aborting;
        for (const std::string& text : log.Texts()) {
            if (text.rfind("Aborting source=", 0) == 0) {
                aborting.push_back(text);
            }
        }
        // Both nodes of the link are aborted, in order of node id, and the second link does not
        // appear.
        EXPECT_EQ(aborting, (std::vector<std::string>{"Aborting source=STORAGE, addrID=5",
                                                      "Aborting source=STORAGE, addrID=6"}));
    }
    // Only the other link's watch thread goes on.
    EXPECT_TRUE(FlashAction::WaitForWatchThreads(1, test::kHangGuard));
    EXPECT_EQ(FlashAction::RunningWatchThreads(), 1u);
    EXPECT_EQ(Ends(kPort, kStorageNode), (std::map<std::wstring, std::wstring>{{L"A.LOG", L"Aborted."}}));
    EXPECT_EQ(Ends(kPort, kOtherNode), (std::map<std::wstring, std::wstring>{{L"A.LOG", L"Aborted."}}));
    EXPECT_EQ(FlashAPI::PendingDownloads(kOtherPort, kStorageNode), std::vector<std::wstring>{L"B.LOG"});

    // The node's own answers have to be through before the test delivers the remaining blocks by
    // hand.
    ASSERT_TRUE(node.Drain());
    // Starts at block 1 because block 0 has already arrived; the download goes on from where it
    // stalled.
    for (const NodeAction& block : BlocksFrom(L"B.LOG", 1)) {
        FlashAPI::OnFlashResponse(kOtherPort, kStorageNode, block.response);
    }
    ASSERT_TRUE(WaitForEnd(L"B.LOG"));
    EXPECT_EQ(Ends(kOtherPort, kStorageNode), (std::map<std::wstring, std::wstring>{{L"B.LOG", L"Finished."}}));
    // The mark outlives the call and is set even when only one link was removed.
    EXPECT_TRUE(FlashAPI::IsRemovingAll());
}

TEST_F(FlashRegistry, RemoveAllWithNothingRegisteredReturnsAndMarksTheRemoval)
{
    EXPECT_FALSE(FlashAPI::IsRemovingAll());
    FlashAPI::RemoveAll(L"NOLINK");
    EXPECT_TRUE(FlashAPI::IsRemovingAll());
    FlashAPI::RemoveAll(L"");
    EXPECT_TRUE(FlashAPI::IsRemovingAll());
}

TEST_F(FlashRegistry, AddsCompletionsAbortsAndRemoveAllRacingLoseNoTransfer)
{
    constexpr unsigned kRounds = 1000;
    std::atomic<bool> adding{true};
    std::mutex namesMutex;
    // Keyed by node and name, because both adders use the same names. The count would show a name
    // accepted twice.
    std::map<std::pair<unsigned, std::wstring>, unsigned> added;
    auto adder = [&](unsigned id) {
        for (unsigned round = 0; round < kRounds; ++round) {
            const std::wstring name = L"R" + std::to_wstring(round) + L".BIN";
            // Every third upload has 3000 bytes and the others a single one, so that aborts meet
            // transfers of different lengths.
            if (FlashAPI::UploadFileStart(kPort, id, L"", name, Bytes(round % 3 == 0 ? 3000 : 1, 1))) {
                const std::lock_guard<std::mutex> lock(namesMutex);
                ++added[{id, name}];
            }
        }
    };
    std::thread first(adder, kStorageNode);
    std::thread second(adder, kOtherNode);
    std::thread aborter([&] {
        // The fixed seed repeats the sequence of draws; how the threads interleave still varies
        // from run to run.
        std::mt19937 random(48);
        while (adding.load()) {
            const unsigned round = random() % kRounds;
            const unsigned id = random() % 2 == 0 ? kStorageNode : kOtherNode;
            // Of the 1000 possible draws, 20 call RemoveAll: 200 removes every link, 150 only the
            // first one. The remaining draws stop a single upload.
            if (round % 50 == 0) {
                FlashAPI::RemoveAll(round % 100 == 0 ? L"" : kPort);
            } else {
                // The result is ignored, as the name drawn may not be queued yet or may have ended
                // already.
                FlashAPI::UploadFileStop(kPort, id, L"R" + std::to_wstring(round) + L".BIN");
            }
            std::this_thread::yield();
        }
    });
    first.join();
    second.join();
    // Cleared only after both adders are done, so the aborts go on for as long as uploads are
    // being added.
    adding = false;
    aborter.join();
    // The reports are complete only once no watch thread is left; counting earlier could miss an
    // end.
    ASSERT_TRUE(FlashAction::WaitForWatchThreads(0, test::kHangGuard));

    std::map<std::pair<unsigned, std::wstring>, unsigned> ends;
    for (const auto& report : progress->Reports()) {
        const auto colon = report.text.find(L':');
        const std::wstring state = report.text.substr(colon + 1, report.text.find(L':', colon + 1) - colon - 1);
        // Only the two final states count, so a transfer adds one for each time it ends.
        if (state == L"Finished." || state == L"Aborted.") {
            ++ends[{report.node, report.text.substr(0, colon)}];
        }
    }
    // Each pair of node and name is started once, so all 2000 starts must be accepted, even those
    // that meet a RemoveAll.
    EXPECT_EQ(added.size(), 2u * kRounds);
    // Equal maps mean exactly one end per accepted upload: a lost one would be missing here, and
    // one ended twice would show a 2.
    EXPECT_EQ(ends, added);
    EXPECT_TRUE(FlashAPI::PendingUploads(L"", 0).empty());
}

}  // namespace
}  // namespace tavorin
