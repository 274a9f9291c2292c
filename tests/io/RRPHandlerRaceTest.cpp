// Update runs under concurrent answers, link closes and removals: nothing
// may deadlock or touch a removed handler (run under the sanitizers).
#include <gtest/gtest.h>

#include <atomic>
#include <random>
#include <thread>

#include "RRPRunSupport.h"
#include "data/FlashAPI.h"
#include "data/FlashAction.h"
#include "dll/TavorinAPI.h"

namespace tavorin {
namespace {

using test::DeviceVersion;

class RRPHandlerRace : public test::RRPRun {
protected:
    // Ticks the handlers' clock on the Serial thread until stopped.
    std::thread Ticker(std::atomic<bool>& stop)
    {
        return std::thread([this, &stop] {
            while (!stop) {
                std::promise<void> done;
                boost::asio::post(AsyncThread::GetIOContext(ContextType::Serial), [&] {
                    ticks->Advance(std::chrono::milliseconds(200));
                    done.set_value();
                });
                if (done.get_future().wait_for(test::kHangGuard) != std::future_status::ready) {
                    ADD_FAILURE() << "a tick hung";
                    return;
                }
            }
        });
    }
};

TEST_F(RRPHandlerRace, AnswersAtRandomMomentsAndRemovalsEndCleanly)
{
    Open();
    std::mt19937 random(50);
    for (int run = 0; run < 100; ++run) {
        FirmwareReprogram(L"p", 5, settings);
        std::atomic<bool> stop{false};
        std::thread ticker = Ticker(stop);
        std::thread device([&, seed = random()] {
            std::mt19937 local(seed);
            ConnectionHandler::ReceivedServiceResponse(L"p", 5, DeviceVersion());
            for (int answer = 0; answer < 20; ++answer) {
                const int code = static_cast<int>(local() % 4) - 1;
                ConnectionHandler::ReceivedServiceResponse(L"p", 5, std::make_shared<RRPResponse>(code == 0, code));
                if (local() % 7 == 0) {
                    Link()->SendStatusUpdate(false, L"gone");
                }
                std::this_thread::yield();
            }
        });
        if (random() % 2 == 0) {
            // Removed while ticks and answers are under way.
            RRPHandler::RemoveAll();
        }
        device.join();
        stop = true;
        ticker.join();
        RRPHandler::RemoveAll();
        FlushListeners();
    }
    EXPECT_FALSE(RRPHandler::Find(L"p", 5));
}

TEST_F(RRPHandlerRace, AnswersWhileATickClosesTheLinkEndWithoutDeadlock)
{
    Open();
    const auto handler = Reprogram();
    Answer(DeviceVersion());
    FirstTick();
    ASSERT_TRUE(TickUntilMessages(1));
    for (int step = 0; step < 4; ++step) {
        const std::size_t before = Messages().size();
        ReturnCode(0);
        ASSERT_TRUE(TickUntilMessages(before + 1));
    }
    ReturnCode(0);
    Tick(4);
    ASSERT_EQ(handler->state, RRPHandler::StateDisconnecting);
    // Answers keep arriving on the Listen thread while the tick closes the link.
    std::atomic<bool> stop{false};
    std::thread device([&] {
        while (!stop) {
            ConnectionHandler::ReceivedServiceResponse(L"p", 5, std::make_shared<RRPResponse>(true, 0));
            std::this_thread::yield();
        }
    });
    Tick(6);
    stop = true;
    device.join();
    FlushListeners();
    EXPECT_FALSE(ConnectionHandler::FindConnection(L"p"));
}

TEST_F(RRPHandlerRace, AnswersWhileATickQueuesAFileUploadEndWithoutDeadlock)
{
    FirmwareUpdateFile file = test::ExampleUpdate();
    file.targets[0]->imageFile = std::make_shared<HexFile>();
    file.targets[0]->binaryFile = std::make_shared<BinaryFile>();
    file.targets[0]->binaryFile->name = "FW.BIN";
    file.targets[0]->binaryFile->data = test::Bytes(100, 7);
    WriteFile(file);
    Open();
    std::mt19937 random(58);
    for (int run = 0; run < 30; ++run) {
        SCOPED_TRACE(run);
        const auto handler = Reprogram();
        Answer(DeviceVersion());
        FirstTick();
        // One tick before the one that moves on to the upload and queues it.
        for (int tick = 0; tick < 20 && !(handler->state == RRPHandler::StateResetting && handler->stepCountdown == 1);
             ++tick) {
            Tick();
        }
        ASSERT_EQ(handler->state, RRPHandler::StateResetting);
        ASSERT_EQ(handler->stepCountdown, 1);
        // Version answers all along, and one reply at a random moment before,
        // during or after the queueing: each holds the handlers' registry and
        // waits for the handler's state while the queue reports "Queued.".
        std::atomic<bool> stop{false};
        std::thread device([&, replyAfter = random() % 64] {
            for (unsigned sent = 0; !stop; ++sent) {
                ConnectionHandler::ReceivedServiceResponse(L"p", kNode, DeviceVersion());
                if (sent == replyAfter) {
                    ConnectionHandler::ReceivedServiceResponse(L"p", kNode, std::make_shared<RRPResponse>(true, 0));
                }
                std::this_thread::yield();
            }
        });
        // A reply that came first puts the step off by four ticks.
        for (int tick = 0; tick < 6 && UploadFlashGetActive(L"p", kNode).empty(); ++tick) {
            Tick();
        }
        stop = true;
        device.join();
        FlushListeners();
        EXPECT_EQ(handler->state, RRPHandler::StateUploading);
        EXPECT_EQ(UploadFlashGetActive(L"p", kNode), std::vector<std::wstring>{L"FW.BIN"});
        FlashAPI::RemoveAll(L"p");
        EXPECT_TRUE(FlashAction::WaitForWatchThreads(0, test::kHangGuard));
        FlashAPI::removingAll = false;
        RRPHandler::RemoveAll();
        FlushListeners();
    }
}

}  // namespace
}  // namespace tavorin
