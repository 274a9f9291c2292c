// Loss filling against the simulated node: a fake link with a live decoder
// joined to the node's payload transport, the node's flash log holding every
// frame it produced, also those that never reached the link. The gaps of the
// recorded log are filled with the records a reader of the flash rebuilds.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "data/BinaryFiller.h"
#include "data/NodeValidator.h"
#include "data/TavorinCommands.h"
#include "data/TransformSample.h"
#include "data/command/FlashCommands.h"
#include "data/command/LoggingCommands.h"
#include "io/AsyncThread.h"
#include "sim/SimDevice.h"
#include "support/SimNodeLink.h"
#include "tests/data/FillerSupport.h"
#include "tests/io/ManualTimerQueue.h"

namespace tavorin {
namespace {

constexpr unsigned kNode = 12;
constexpr std::int64_t kCreated = 1700000000;
constexpr std::uint32_t kSlots = 40;
// The simulated node's first frame is its 8th radio cycle.
constexpr std::uint32_t kFirst = 8 * kSlots;
constexpr unsigned kFrames = 200;
const std::wstring kPort = L"sim-port";

// Every 7th frame, none of the first ones the offset search compares.
bool dropped(std::uint32_t frame) { return (frame / kSlots) % 7 == 6; }

class FillFromSimulatedNode : public test::FillerTest {
protected:
    void SetUp() override
    {
        FillerTest::SetUp();
        previousServices = LibraryServices::Set(services);
        sim::SimDevice::Options options;
        options.streamAtOnce = true;
        options.echoConfigWrites = true;
        options.record = false;
        device = std::make_unique<sim::SimDevice>(options);
        node.loggingType = 0;
        sim::SimNodeSpec spec;
        spec.address = kNode;
        spec.config = test::fillConfig(node)->GetDeepCopy();
        spec.identity = sim::NodeIdentity::Node(node.hardware, kNode);
        device->AddNode(spec);
        sim::FlashLog log;
        log.createTime = static_cast<std::uint32_t>(kCreated + 5);
        device->SetFlashLog(kNode, log);

        transformer->getNodeValidator()->setTimerQueue(timers);
        link->SetTransformer(transformer);
        transformer->Init(link);
        // The first poll of all nodes ends; configurations go out at once from now on.
        timers->Advance(std::chrono::seconds(60));
        transformer->updateConfig(kNode, test::fillConfig(node));
        ASSERT_TRUE(ConnectionHandler::RegisterConnection(link));
        join = std::make_unique<test::SimNodeLink>(link, *device);
        // The node's listing as the link's decoder keeps it.
        const std::vector<std::uint8_t> none{0, 0};
        auto listing = std::make_shared<FlashListExResponse>(none.data(), 2);
        listing->flashFile = {FlashFileItem(L"LOG0001.LOG", 0, log.createTime, log.createTime, log.createTime)};
        transformer->getListener()->Received(
            kPort, kNode, std::make_shared<std::vector<TavorinConfig>>(),
            std::make_shared<std::vector<TavorinCommands>>(std::vector<TavorinCommands>{TavorinCommands(listing)}),
            nullptr);
    }
    void TearDown() override
    {
        BinaryFiller::RemoveAll();
        join.reset();
        ConnectionHandler::RemoveConnection(kPort);
        link->SetTransformer(nullptr);
        LibraryServices::Set(previousServices);
        FillerTest::TearDown();
    }
    // The log a recorder of the link writes: the frames that reached it.
    std::wstring Record(bool drops)
    {
        if (drops) {
            device->DropFrames(kNode, dropped);
        }
        device->Step(kFrames);
        test::FillLog log(test::FillLog::Info(kCreated));
        log.Node(node);
        for (std::uint32_t k = 0; k < kFrames; ++k) {
            const std::uint32_t frame = kFirst + k * kSlots;
            if (!drops || !dropped(frame)) {
                log.Raw(device->FrameRecord(kNode, frame));
            }
        }
        return log.Write(dir.Path() / "walk.tvlog");
    }
    std::vector<sim::FlashRecord> Requests(unsigned type) const
    {
        std::vector<sim::FlashRecord> found;
        for (const auto& record : device->LoggingRecords()) {
            if (record.request.GetType() == type) {
                found.push_back(record);
            }
        }
        return found;
    }

    // Fills the recorded log with drops from a flash whose counters run
    // `offset` ahead of the frame numbers; the job's reports.
    std::vector<test::FillReport> FillWithOffset(std::int64_t offset)
    {
        sim::FlashLog log;
        log.createTime = static_cast<std::uint32_t>(kCreated + 5);
        log.counterOffset = offset;
        device->SetFlashLog(kNode, log);
        file = Record(true);
        EXPECT_TRUE(BinaryFiller::StartFillFile(file, kPort));
        const auto reports = listener->WaitEnd(file);
        EXPECT_TRUE(test::Has(reports, {PROGRESS_FILL_LOSS_MERGE, 0, 0, L"Finished."}));
        EXPECT_TRUE(
            test::Has(reports, {PROGRESS_FILL_LOSS_ANALYSIS, kNode, 0, L"Remote file for Node 12: LOG0001.LOG"}));
        EXPECT_TRUE(test::Has(reports, {PROGRESS_FILL_LOSS_REQUEST, kNode, 0,
                                        L"First sn of node 12: " + std::to_wstring(kFirst + offset)}));
        ExpectEveryFrame();
        return reports;
    }
    // Every frame the node produced is in the log, in order, as the flash's
    // reader rebuilds it.
    void ExpectEveryFrame()
    {
        const auto back = test::readBack(file);
        std::vector<std::uint32_t> frames;
        for (std::size_t k = 0; k < back.frames.size(); ++k) {
            if (back.frames[k] == 0) {
                continue;
            }
            frames.push_back(back.frames[k]);
            EXPECT_EQ(back.records[k], device->FrameRecord(kNode, back.frames[k])) << back.frames[k];
        }
        std::vector<std::uint32_t> expected;
        for (std::uint32_t k = 0; k < kFrames; ++k) {
            expected.push_back(kFirst + k * kSlots);
        }
        EXPECT_EQ(frames, expected);
    }

    test::FillNode node;
    std::unique_ptr<sim::SimDevice> device;
    const std::shared_ptr<test::FakeLink> link = test::FakeLink::Create(kPort);
    const std::shared_ptr<test::ManualTimerQueue> timers = std::make_shared<test::ManualTimerQueue>();
    const std::shared_ptr<TransformSample> transformer = std::make_shared<TransformSample>(kPort, CONNECTION_SERIAL);
    const std::shared_ptr<test::ScriptedServices> services = std::make_shared<test::ScriptedServices>();
    std::shared_ptr<const LibraryServices> previousServices;
    std::unique_ptr<test::SimNodeLink> join;
};

TEST_F(FillFromSimulatedNode, GapsAreFilledFromTheNodesFlash)
{
    const auto reports = FillWithOffset(0);
    for (const auto& report : reports) {
        EXPECT_NE(report.text.rfind(L"Using frameOffset=", 0), 0u) << report;
    }
    const auto names = AsyncThread::GivenNames();
    EXPECT_NE(std::find(names.begin(), names.end(), L"FillLoss request node 12"), names.end());
    // The node's logging service saw the file opened, read and closed.
    const auto opens = Requests(LoggingOpen);
    ASSERT_FALSE(opens.empty());
    EXPECT_EQ(static_cast<const LoggingOpenRequest&>(*opens[0].request.GetCommand()).filename, L"LOG0001.LOG");
    EXPECT_FALSE(Requests(LoggingReadRange).empty());
    EXPECT_FALSE(Requests(LoggingClose).empty());
}

TEST_F(FillFromSimulatedNode, FlashCountersAheadOfTheLogAreFound)
{
    const auto reports = FillWithOffset(2 * kSlots);
    EXPECT_TRUE(test::Has(reports, {PROGRESS_FILL_LOSS_REQUEST, kNode, 0, L"Using frameOffset=80 on Node 12."}));
}

TEST_F(FillFromSimulatedNode, WithoutLossTheLogStaysAsItWas)
{
    file = Record(false);
    const auto before = test::readBack(file).records;
    ASSERT_TRUE(BinaryFiller::StartFillFile(file, kPort));
    const auto reports = listener->WaitEnd(file);
    bool nothingMissing = false;
    for (const auto& report : reports) {
        nothingMissing = nothingMissing || report.text.rfind(L"No missing samples detected (", 0) == 0;
    }
    EXPECT_TRUE(nothingMissing);
    EXPECT_EQ(test::readBack(file).records, before);
    EXPECT_TRUE(device->LoggingRecords().empty());
}

}  // namespace
}  // namespace tavorin
