// The node validator on the real Serial I/O thread: the polling of all
// nodes runs its course and ends with the configuration held meanwhile.
#include <gtest/gtest.h>

#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

#include "data/NodeValidator.h"
#include "data/TransformSample.h"
#include "data/command/LoggingCommands.h"
#include "support/FakeLink.h"
#include "tests/data/TransformSampleNodes.h"
#include "tests/io/IOContextFixture.h"

namespace tavorin::test {
namespace {

// Tells the test when the validator has written.
class WaitingLink : public FakeLink {
public:
    using FakeLink::FakeLink;

    // The base class records the write before the count goes up, so a waiter released by the count
    // finds that write in Writes(). A failed write is counted like a successful one, and the
    // link's result is passed through unchanged.
    bool WriteConfig(const TavorinConfig& config, unsigned node) override
    {
        const bool result = FakeLink::WriteConfig(config, node);
        {
            const std::lock_guard<std::mutex> lock(mutex);
            ++configs;
        }
        // Notifying after the lock is released lets the woken test thread take the mutex at once.
        written.notify_all();
        return result;
    }

    // Returns true as soon as at least count writes have been made, also when they were made
    // before the call, because the predicate is tested before sleeping. After kHangGuard it
    // returns false, so a stuck validator fails the test instead of hanging it.
    bool WaitForConfigs(std::size_t count)
    {
        std::unique_lock<std::mutex> lock(mutex);
        return written.wait_for(lock, kHangGuard, [&] { return configs >= count; });
    }

private:
    // Guards configs, which the writing thread raises while the test thread reads it in
    // WaitForConfigs.
    std::mutex mutex;
    std::condition_variable written;
    std::size_t configs = 0;
};

using NodeValidatorSerialThread = IOContextTest;

TEST_F(NodeValidatorSerialThread, FiveBroadcastsThenTheHeldConfiguration)
{
    auto link = std::make_shared<WaitingLink>(L"COM8");
    auto validator = std::make_shared<NodeValidator>(L"COM8");
    validator->Init(link);
    TavorinConfig held;
    held.AddConfig(globalRecord(100));
    ASSERT_TRUE(validator->sendConfig(5, held));
    // Six is the five requests of the polling plus the one held configuration.
    ASSERT_TRUE(link->WaitForConfigs(6));
    validator->Stop();

    const auto writes = link->Writes();
    ASSERT_EQ(writes.size(), 6u) << "nothing after the polling";
    for (std::size_t index = 0; index < 5; ++index) {
        EXPECT_EQ(writes[index].node, NodeValidator::kAllNodes);
        EXPECT_TRUE(writes[index].config->GetIsRequest());
        if (index > 0) {
            // Equal times are allowed, because the test checks the order on the real thread and
            // not the exact gaps.
            EXPECT_LE(writes[index - 1].time, writes[index].time);
        }
    }
    EXPECT_EQ(writes[5].node, 5u);
    EXPECT_EQ(writes[5].config->GetBytes(), held.GetBytes());
    validator.reset();
}

// Tells the listeners of every configuration and command it sends, inside
// the write, as a link does.
class ReportingLink : public FakeLink {
public:
    using FakeLink::FakeLink;

    // The listener gets its own copy of the configuration, since the argument is just a reference
    // that belongs to the caller. It is called before the base class records the write, so the
    // validator can be re-entered while a send is still under way.
    bool WriteConfig(const TavorinConfig& config, unsigned node) override
    {
        if (const auto transformer = GetTransformer()) {
            transformer->getListener()->SendConfig(GetName(), node, std::make_shared<TavorinConfig>(config));
        }
        return FakeLink::WriteConfig(config, node);
    }

    bool WriteCommand(const TavorinCommands& envelope, unsigned node) override
    {
        if (const auto transformer = GetTransformer()) {
            transformer->getListener()->SendCommand(GetName(), node, std::make_shared<TavorinCommands>(envelope));
        }
        return FakeLink::WriteCommand(envelope, node);
    }
};

TEST_F(NodeValidatorSerialThread, ReceptionsAndSendsFromSeveralThreadsFinish)
{
    auto link = std::make_shared<ReportingLink>(L"COM8");
    auto transformer = std::make_shared<TransformSample>(L"COM8", CONNECTION_SERIAL);
    link->SetTransformer(transformer);
    transformer->Init(link);
    const auto work = [&transformer](unsigned node) {
        // Both vectors are shared by the 200 receptions of one thread. Node 3, for example,
        // reports timedConfig(40, 103) each time and no commands.
        const auto configs = std::make_shared<std::vector<TavorinConfig>>(1, *timedConfig(40, 100 + node));
        const auto commands = std::make_shared<std::vector<TavorinCommands>>();
        for (int round = 0; round < 200; ++round) {
            transformer->getListener()->Received(L"COM8", node, configs, commands, nullptr);
            transformer->sendConfig(node, *timedConfig(40, 200));
            transformer->sendCommand(node, TavorinCommands(std::make_shared<LoggingStartRequest>()));
            // Clearing for all nodes makes each thread reach into the entries of the other
            // threads' nodes, which brings their locks into contact.
            transformer->getNodeValidator()->clearSensorConfig(NodeValidator::kAllNodes, CONFIG_RADIO, 0);
        }
    };
    std::vector<std::future<void>> workers;
    for (unsigned node = 1; node <= 4; ++node) {
        workers.push_back(std::async(std::launch::async, work, node));
    }
    for (auto& worker : workers) {
        ASSERT_EQ(worker.wait_for(kHangGuard), std::future_status::ready) << "a lock cycle";
    }
    transformer->stop();
    link->SetTransformer(nullptr);
    // Four threads with 200 rounds send 800 commands and as many configurations. The exact number
    // of writes is left open, because a configuration sent during the polling is held back.
    EXPECT_GT(link->Writes().size(), 800u);
}

}  // namespace
}  // namespace tavorin::test
