// Transfers with a node's storage driven without a queue: the scripted
// node's link registered under a port name, its transformer holding node 5's
// file listing, and the progress listener for all links.
#pragma once

#include <gtest/gtest.h>

#include <boost/thread/thread.hpp>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <vector>

#include "data/FlashAPI.h"
#include "data/NodeValidator.h"
#include "data/TransformSample.h"
#include "io/ConnectionHandler.h"
#include "tests/data/ScriptedStorageNode.h"
#include "tests/io/ManualTimerQueue.h"

namespace tavorin::test {

// Short waits for the transfers: a silent node costs milliseconds.
inline FlashTimings ShortTimings()
{
    FlashTimings timings;
    timings.stepSlice = std::chrono::milliseconds(1);
    timings.stepWait = std::chrono::milliseconds(25);
    timings.downloadSlice = std::chrono::milliseconds(1);
    return timings;
}

// The link registered under its port with node 5's listing, the progress
// listener for all links, the timings restored afterwards.
class StorageFixture : public ::testing::Test {
protected:
    static constexpr const wchar_t* kPort = L"STORAGE";

    StorageFixture()
        : timers(std::make_shared<ManualTimerQueue>()),
          link(std::make_shared<StorageLink>(kPort, node)),
          transformer(std::make_shared<TransformSample>(kPort, CONNECTION_SERIAL)),
          progress(std::make_shared<ProgressRecorder>())
    {
        // An answering node is waited for as long as a hang guard: a late
        // answer on a loaded machine is not silence. Tests of silence
        // shorten the wait.
        SetStepWait(std::chrono::milliseconds(1), kHangGuard);
        FlashAPI::removingAll = false;
        transformer->getNodeValidator()->setTimerQueue(timers);
        link->SetTransformer(transformer);
        transformer->Init(link);
        EXPECT_TRUE(ConnectionHandler::RegisterConnection(link));
        ConnectionHandler::AddListener(L"", progress);
    }

    ~StorageFixture() override
    {
        ConnectionHandler::RemoveListener(L"", progress);
        ConnectionHandler::RemoveConnection(kPort);
        // The transformer's validator holds the link.
        link->SetTransformer(nullptr);
        FlashAPI::SetTimings(FlashTimings());
        FlashAPI::removingAll = false;
        FlashAPI::flashTimeoutMillis = 60000;
    }

    // Node 5's listing, through the transformer's listener.
    void List(const std::vector<FlashFileItem>& files)
    {
        // The header byte, then the empty name that ends the list.
        const std::vector<std::uint8_t> none{0, 0};
        auto listing = std::make_shared<FlashListExResponse>(none.data(), 2);
        listing->flashFile = files;
        transformer->getListener()->Received(
            kPort, kStorageNode, std::make_shared<std::vector<TavorinConfig>>(),
            std::make_shared<std::vector<TavorinCommands>>(std::vector<TavorinCommands>{TavorinCommands(listing)}),
            nullptr);
    }

    // Waits for the item's worker to end (Done is its last act) and for
    // the node's late answers, then lets the node forget the item.
    void Finish(FlashQueueItem& item)
    {
        if (const auto worker = item.GetWorkerThread()) {
            // A hang is left to the test run's time limit.
            worker->join();
        }
        EXPECT_TRUE(node.Drain()) << "node hangs";
        EXPECT_TRUE(node.SetItem(nullptr));
    }

    // Only the waits of a step shortened; the hang guard bounds the rest.
    static void SetStepWait(std::chrono::milliseconds slice, std::chrono::milliseconds wait)
    {
        FlashTimings timings = ShortTimings();
        timings.stepSlice = slice;
        timings.stepWait = wait;
        FlashAPI::SetTimings(timings);
    }

    // The waits for an answer measured on `clock` instead of the steady
    // clock; the lengths stay as they are.
    static void SetStepClock(std::function<std::chrono::steady_clock::time_point()> clock)
    {
        FlashTimings timings = FlashAPI::Timings();
        timings.stepClock = std::move(clock);
        FlashAPI::SetTimings(timings);
    }

    ScriptedStorageNode node;
    std::shared_ptr<ManualTimerQueue> timers;
    std::shared_ptr<StorageLink> link;
    std::shared_ptr<TransformSample> transformer;
    std::shared_ptr<ProgressRecorder> progress;
};

}  // namespace tavorin::test
