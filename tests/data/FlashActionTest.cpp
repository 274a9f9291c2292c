// The transfer queue of one node, driven through the registry against the
// scripted node: the reports of each transfer, one transfer after the
// other, aborts, data pauses, responses without transfer and the pause of
// the node's live data.
#include "data/FlashAction.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>
#include <vector>

#include "FlashQueueSupport.h"
#include "data/TavorinConfig.h"
#include "data/config/GlobalSamplingConfig.h"
#include "support/Eventually.h"
#include "support/LogCapture.h"

namespace tavorin {
namespace {

using namespace std::chrono_literals;
using test::Bytes;
using test::kStorageNode;
using test::NodeAction;
using test::NodeAnswer;
using test::SentCommand;

class FlashQueue : public test::QueueFixture {
protected:
    // The reports of a transfer that ran to its end: "Queued." without local
    // name, "Starting...", the running text at rising percentages, "Finished.".
    void ExpectRunToEnd(const std::wstring& remote, ProgressUpdateType kind, const std::wstring& running,
                        const std::wstring& localName) const
    {
        std::vector<test::ProgressRecorder::Report> reports;
        for (const auto& report : progress->Reports()) {
            if (report.text.compare(0, remote.size() + 1, remote + L":") == 0) {
                reports.push_back(report);
            }
        }
        ASSERT_GE(reports.size(), 3u);
        EXPECT_EQ(reports.front().text, remote + L":Queued.:");
        EXPECT_EQ(reports.front().percent, -1);
        EXPECT_EQ(reports[1].text, remote + L":Starting...:" + localName);
        EXPECT_EQ(reports[1].percent, -1);
        EXPECT_EQ(reports.back().text, remote + L":Finished.:" + localName);
        EXPECT_EQ(reports.back().percent, 100);
        int last = -1;
        for (std::size_t at = 2; at + 1 < reports.size(); ++at) {
            EXPECT_EQ(reports[at].text, remote + L":" + running + L":" + localName);
            EXPECT_GT(reports[at].percent, last);
            last = reports[at].percent;
        }
        for (const auto& report : reports) {
            EXPECT_EQ(report.kind, kind);
            EXPECT_EQ(report.source, kPort);
            EXPECT_EQ(report.node, kStorageNode);
        }
    }

    // Node 5 sends live data, and switches it when told to unless `deaf`.
    void MakeTransmitting(bool transmitting, bool deaf)
    {
        Announce(transmitting);
        link->SetConfigHook([this, deaf](const TavorinConfig& config, unsigned addressed) {
            if (!config.HasConfig(CONFIG_GLOBAL_SAMPLING)) {
                return;
            }
            const bool on = config.GetGlobalSamplingConfig().transmitEnable;
            {
                const std::lock_guard<std::mutex> lock(eventsMutex);
                switches.push_back({on, link->Types().size(), FinishedCount()});
            }
            if (!deaf && addressed == kStorageNode) {
                // Answered from the node's thread, as a received record.
                node.Post([this, on] { Announce(on); });
            }
        });
    }

    void Announce(bool transmitting)
    {
        auto sampling = std::make_shared<GlobalSamplingConfig>();
        sampling->transmitEnable = transmitting;
        TavorinConfig config;
        config.AddConfig(sampling);
        transformer->getListener()->Received(kPort, kStorageNode,
                                             std::make_shared<std::vector<TavorinConfig>>(1, config),
                                             std::make_shared<std::vector<TavorinCommands>>(), nullptr);
    }

    std::size_t FinishedCount() const
    {
        std::size_t count = 0;
        for (const auto& text : progress->Texts()) {
            count += text.find(L":Finished.:") != std::wstring::npos;
        }
        return count;
    }

    // One switch of the live data: its state, the storage commands sent and
    // the "Finished." reports made before it.
    struct Switch {
        bool on;
        std::size_t commandsBefore;
        std::size_t finishedBefore;
    };
    std::vector<Switch> Switches() const
    {
        const std::lock_guard<std::mutex> lock(eventsMutex);
        return switches;
    }

    mutable std::mutex eventsMutex;
    std::vector<Switch> switches;
};

TEST_F(FlashQueue, ADownloadReportsEachStepWithTheLogItWrites)
{
    ASSERT_TRUE(FlashAPI::DownloadFileStart(kPort, kStorageNode, L"A.LOG", DownloadSettings(L"a.tvlog")));
    ASSERT_TRUE(WaitForEnd(L"A.LOG"));
    const auto reports = progress->Reports();
    ASSERT_GE(reports.size(), 2u);
    const std::wstring starting = L"A.LOG:Starting...:";
    const std::wstring localName = reports[1].text.substr(starting.size());
    ASSERT_FALSE(localName.empty());
    EXPECT_TRUE(std::filesystem::exists(localName));
    ExpectRunToEnd(L"A.LOG", PROGRESS_DOWNLOAD, L"Downloading...", localName);
}

TEST_F(FlashQueue, AnUploadReportsEachStepAndTheNodeHoldsTheBytes)
{
    const Bytes bytes = Pattern(5000, 11);
    ASSERT_TRUE(FlashAPI::UploadFileStart(kPort, kStorageNode, L"", L"FW.BIN", bytes));
    ASSERT_TRUE(WaitForEnd(L"FW.BIN"));
    ExpectRunToEnd(L"FW.BIN", PROGRESS_UPLOAD, L"Uploading...", L"");
    EXPECT_EQ(Uploaded(kStorageNode, L"FW.BIN"), bytes);
}

// A listing answer that comes while the node has no queue is the one an
// ended transfer still owed: the next upload's own listing is surely its
// own, and the node's file needs no read-back (this node could not give it).
TEST_F(FlashQueue, AnAnswerOwedToAnEndedTransferIsTakenWithoutAQueue)
{
    const auto counts = FlashAnswerCounts::Of(kPort, kStorageNode);
    counts->Sent(FlashAnswerCounts::Listing);
    ASSERT_FALSE(FlashAPI::HasQueue(kPort, kStorageNode));
    FlashAPI::OnFlashResponse(kPort, kStorageNode, NodeAction::Listing(L"FW.BIN", 5000).response);
    const Bytes bytes = Pattern(3000, 3);
    ASSERT_TRUE(FlashAPI::UploadFileStart(kPort, kStorageNode, L"", L"FW.BIN", bytes));
    ASSERT_TRUE(WaitForEnd(L"FW.BIN"));
    EXPECT_EQ(Of(L"FW.BIN").back(), L"FW.BIN:Finished.: (100)");
    const auto types = link->Types();
    EXPECT_EQ(std::count(types.begin(), types.end(), FlashRead), 0);
    EXPECT_EQ(Uploaded(kStorageNode, L"FW.BIN"), bytes);
}

// Created and listed at 0 bytes, an empty file is uploaded whole.
TEST_F(FlashQueue, AnEmptyLocalFileFinishes)
{
    const auto local = dir.Path() / "empty.bin";
    std::ofstream(local, std::ios::binary).close();
    ASSERT_TRUE(FlashAPI::UploadFileStart(kPort, kStorageNode, local.wstring(), L"EMPTY.BIN", {}));
    ASSERT_TRUE(WaitForEnd(L"EMPTY.BIN"));
    EXPECT_EQ(Of(L"EMPTY.BIN").back(), L"EMPTY.BIN:Finished.:" + local.wstring() + L" (100)");
}

TEST_F(FlashQueue, TheSecondTransferStartsInThePassThatRemovesTheFirst)
{
    // The upload's create waits until the download is queued: a slow test
    // thread would otherwise see the upload end first.
    std::promise<void> queued;
    std::shared_future<void> downloadQueued = queued.get_future().share();
    node.SetScript([this, downloadQueued](const SentCommand& sent) {
        if (sent.Type() == FlashCreate && sent.countOfType == 1) {
            downloadQueued.wait_for(test::kHangGuard);
        }
        return Answer(sent);
    });
    ASSERT_TRUE(FlashAPI::UploadFileStart(kPort, kStorageNode, L"", L"FW.BIN", Pattern(3000, 3)));
    ASSERT_TRUE(FlashAPI::DownloadFileStart(kPort, kStorageNode, L"B.LOG", DownloadSettings(L"b.tvlog")));
    queued.set_value();
    ASSERT_TRUE(WaitForEnd(L"B.LOG"));
    const auto reports = progress->Reports();
    std::size_t finished = reports.size();
    for (std::size_t at = 0; at < reports.size(); ++at) {
        if (reports[at].text == L"FW.BIN:Finished.:") {
            finished = at;
        }
    }
    ASSERT_LT(finished + 1, reports.size());
    EXPECT_EQ(reports[finished + 1].text.rfind(L"B.LOG:Starting...:", 0), 0u);
    EXPECT_EQ(reports[finished + 1].percent, 100);
}

TEST_F(FlashQueue, AnAbortedTransferThatNeverStartedEndsAborted)
{
    // The head's create waits for the test; the second stays queued.
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    node.SetScript([this, released](const SentCommand& sent) {
        if (sent.Type() == FlashCreate && sent.countOfType == 1) {
            released.wait_for(test::kHangGuard);
        }
        return Answer(sent);
    });
    ASSERT_TRUE(FlashAPI::UploadFileStart(kPort, kStorageNode, L"", L"FW.BIN", Pattern(100, 1)));
    ASSERT_TRUE(FlashAPI::UploadFileStart(kPort, kStorageNode, L"", L"Q.BIN", Pattern(100, 2)));
    ASSERT_TRUE(FlashAPI::UploadFileStop(kPort, kStorageNode, L"Q.BIN"));
    ASSERT_TRUE(WaitForEnd(L"Q.BIN"));
    EXPECT_EQ(Of(L"Q.BIN"), (std::vector<std::wstring>{L"Q.BIN:Queued.: (-1)", L"Q.BIN:Aborted.: (-1)"}));
    EXPECT_EQ(FlashAPI::PendingUploads(kPort, kStorageNode), std::vector<std::wstring>{L"FW.BIN"});
    release.set_value();
    ASSERT_TRUE(WaitForEnd(L"FW.BIN"));
    EXPECT_EQ(Of(L"FW.BIN").back(), L"FW.BIN:Finished.: (100)");
}

struct PauseCase {
    const char* name;
    const wchar_t* remote;
    bool timesOut;
};

class FlashQueuePause : public FlashQueue, public ::testing::WithParamInterface<PauseCase> {};

TEST_P(FlashQueuePause, ADataPauseEndsOnlyTheTransfersWithAShortTimeout)
{
    const PauseCase& row = GetParam();
    // 600 ms for ".LOG" names, 30 ms for the others.
    FlashAPI::flashTimeoutMillis = 600;
    StallAfter(row.remote, 1);
    test::LogCapture log(-1);
    ASSERT_TRUE(FlashAPI::DownloadFileStart(kPort, kStorageNode, row.remote, DownloadSettings(L"p.tvlog")));
    ASSERT_TRUE(node.WaitForBlocks(1));
    ASSERT_TRUE(node.Drain());
    clock->Advance(100ms);
    if (!row.timesOut) {
        // Two passes look at the pause before the data go on.
        ASSERT_TRUE(clock->WaitForReads(clock->Reads() + 2));
        for (const NodeAction& block : BlocksFrom(row.remote, 1)) {
            FlashAPI::OnFlashResponse(kPort, kStorageNode, block.response);
        }
    }
    ASSERT_TRUE(WaitForEnd(row.remote));
    const auto reports = Of(row.remote);
    const std::wstring remote = row.remote;
    const bool timedOut =
        std::find_if(reports.begin(), reports.end(), [&](const std::wstring& text) {
            return text.rfind(remote + L":Download timeout.:", 0) == 0;
        }) != reports.end();
    EXPECT_EQ(timedOut, row.timesOut);
    std::size_t warnings = 0;
    for (const std::string& text : log.Texts()) {
        warnings += text == "Download timeout!";
    }
    EXPECT_EQ(warnings, row.timesOut ? 1u : 0u);
    if (row.timesOut) {
        // A third of the file had arrived.
        const auto timeout = std::find_if(reports.begin(), reports.end(), [&](const std::wstring& text) {
            return text.rfind(remote + L":Download timeout.:", 0) == 0;
        });
        ASSERT_NE(timeout, reports.end());
        EXPECT_EQ(timeout->substr(timeout->size() - 5), L" (33)");
        EXPECT_EQ(reports.back().rfind(remote + L":Aborted.:", 0), 0u);
    } else {
        EXPECT_EQ(reports.back().rfind(remote + L":Finished.:", 0), 0u);
    }
}

INSTANTIATE_TEST_SUITE_P(FlashQueue, FlashQueuePause,
                         ::testing::Values(PauseCase{"configuration_file", L"CONFIG.CFG", true},
                                           PauseCase{"log_file", L"A.LOG", false}),
                         [](const auto& info) { return std::string(info.param.name); });

struct TransmitCase {
    const char* name;
    bool transmitting;
    bool deaf;
    // Switches expected: off, then on (commands and "Finished." before).
    std::size_t offSwitches;
    std::size_t onSwitches;
};

class FlashQueueTransmit : public FlashQueue, public ::testing::WithParamInterface<TransmitCase> {};

TEST_P(FlashQueueTransmit, APausingQueueSwitchesTheLiveDataOffAndOnAgain)
{
    const TransmitCase& row = GetParam();
    if (!row.deaf) {
        // The node's answer comes from its own thread, on no clock of ours:
        // a short attempt would run out under load and switch a second time.
        // Long here, it only guards a hang; the recheck still sees the answer
        // at once.
        FlashTimings timings = FlashAPI::Timings();
        timings.transmitAttempt = test::kHangGuard;
        FlashAPI::SetTimings(timings);
    }
    MakeTransmitting(row.transmitting, row.deaf);
    ASSERT_TRUE(FlashAPI::DownloadFileStart(kPort, kStorageNode, L"B.LOG", DownloadSettings(L"t.tvlog", true)));
    ASSERT_TRUE(WaitForEnd(L"B.LOG"));
    ASSERT_TRUE(FlashAction::WaitForWatchThreads(0, test::kHangGuard));
    ASSERT_TRUE(node.Drain());
    EXPECT_EQ(Of(L"B.LOG").back().rfind(L"B.LOG:Finished.:", 0), 0u);
    std::size_t off = 0;
    std::size_t on = 0;
    for (const Switch& change : Switches()) {
        if (change.on) {
            ++on;
            EXPECT_EQ(change.finishedBefore, 1u);
        } else {
            ++off;
            EXPECT_EQ(change.commandsBefore, 0u);
        }
    }
    EXPECT_EQ(off, row.offSwitches);
    EXPECT_EQ(on, row.onSwitches);
    EXPECT_EQ(transformer->isTransmitting(kStorageNode), row.transmitting);
}

INSTANTIATE_TEST_SUITE_P(FlashQueue, FlashQueueTransmit,
                         ::testing::Values(TransmitCase{"switching_node", true, false, 1, 1},
                                           TransmitCase{"silent_node", false, false, 0, 0},
                                           // Three attempts off; on finds it on.
                                           TransmitCase{"deaf_node", true, true, 3, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

// The link closes while the queue waits for a node that never confirms the
// switch of its live data: the close does not wait for the switch, which
// would take three attempts of a hang guard each.
TEST_F(FlashQueue, ACloseDoesNotWaitForTheSwitchOfTheLiveData)
{
    FlashTimings timings = FlashAPI::Timings();
    timings.transmitAttempt = test::kHangGuard;
    FlashAPI::SetTimings(timings);
    MakeTransmitting(true, true);
    ASSERT_TRUE(FlashAPI::DownloadFileStart(kPort, kStorageNode, L"B.LOG", DownloadSettings(L"c.tvlog", true)));
    ASSERT_TRUE(test::eventually([&] { return !Switches().empty(); }, test::kHangGuard));
    auto closed = std::async(std::launch::async, [] { FlashAPI::RemoveAll(kPort); });
    ASSERT_EQ(closed.wait_for(test::kHangGuard), std::future_status::ready);
    const auto reports = Of(L"B.LOG");
    ASSERT_FALSE(reports.empty());
    EXPECT_EQ(reports.back().rfind(L"B.LOG:Aborted.:", 0), 0u);
    EXPECT_EQ(Switches().size(), 1u);
}

// Holds the registry lock from another thread while the watch thread of
// the queue that ran empty ends.
class RegistryHolder : public StreamListener {
public:
    explicit RegistryHolder(std::wstring trigger) : trigger(std::move(trigger)) {}
    ~RegistryHolder() override
    {
        if (holder.joinable()) {
            holder.join();
        }
    }

    void ProgressUpdate(const std::wstring&, unsigned, ProgressUpdateType, int, const std::wstring& text) const override
    {
        if (text != trigger) {
            return;
        }
        const auto locked = std::make_shared<std::promise<void>>();
        auto isLocked = locked->get_future();
        holder = std::thread([locked] {
            const std::lock_guard<std::mutex> lock(FlashAPI::flashMutex);
            locked->set_value();
            // The watch thread ends meanwhile; its removal finds the lock busy.
            FlashAction::WaitForWatchThreads(0, test::kHangGuard);
        });
        isLocked.wait();
    }

private:
    const std::wstring trigger;
    mutable std::thread holder;
};

TEST_F(FlashQueue, AQueueWhoseRemovalFoundTheLockBusyStaysAndIsUsedAgain)
{
    const auto holder = std::make_shared<RegistryHolder>(L"FW.BIN:Finished.:");
    ConnectionHandler::AddListener(L"", holder);
    ASSERT_TRUE(FlashAPI::UploadFileStart(kPort, kStorageNode, L"", L"FW.BIN", Pattern(10, 1)));
    ASSERT_TRUE(WaitForEnd(L"FW.BIN"));
    ASSERT_TRUE(FlashAction::WaitForWatchThreads(0, test::kHangGuard));
    ConnectionHandler::RemoveListener(L"", holder);
    EXPECT_TRUE(FlashAPI::HasQueue(kPort, kStorageNode));
    EXPECT_TRUE(FlashAPI::PendingUploads(kPort, kStorageNode).empty());

    // The empty queue answers data responses itself.
    {
        test::LogCapture log(-1);
        FlashAPI::OnFlashResponse(kPort, kStorageNode, NodeAction::Block(0, Bytes(10, 1)).response);
        FlashAPI::OnFlashResponse(kPort, kStorageNode, NodeAction::Ack(FlashOpen, true).response);
        EXPECT_EQ(log.Texts(), std::vector<std::string>{"No handler for 5, aborting."});
    }
    EXPECT_EQ(link->Aborted(), std::vector<unsigned>{kStorageNode});

    // Reused: made for an upload, it does not pause the live data now.
    MakeTransmitting(true, false);
    ASSERT_TRUE(FlashAPI::DownloadFileStart(kPort, kStorageNode, L"B.LOG", DownloadSettings(L"r.tvlog", true)));
    ASSERT_TRUE(WaitForEnd(L"B.LOG"));
    ASSERT_TRUE(FlashAction::WaitForWatchThreads(0, test::kHangGuard));
    EXPECT_TRUE(Switches().empty());
    EXPECT_FALSE(FlashAPI::HasQueue(kPort, kStorageNode));
    // A new start builds a new queue and thread.
    ASSERT_TRUE(FlashAPI::UploadFileStart(kPort, kStorageNode, L"", L"FW2.BIN", Pattern(10, 1)));
    EXPECT_TRUE(FlashAPI::HasQueue(kPort, kStorageNode));
    ASSERT_TRUE(WaitForEnd(L"FW2.BIN"));
}

}  // namespace
}  // namespace tavorin
