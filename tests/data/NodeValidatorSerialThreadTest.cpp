// The node validator on the real Serial I/O thread: the polling of all
// nodes runs its course and ends with the configuration held meanwhile.
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

#include "data/NodeValidator.h"
#include "support/FakeLink.h"
#include "tests/data/TransformSampleNodes.h"
#include "tests/io/IOContextFixture.h"

namespace tavorin::test {
namespace {

// Tells the test when the validator has written.
class WaitingLink : public FakeLink {
public:
    using FakeLink::FakeLink;

    bool WriteConfig(const TavorinConfig& config, unsigned node) override
    {
        const bool result = FakeLink::WriteConfig(config, node);
        {
            const std::lock_guard<std::mutex> lock(mutex);
            ++configs;
        }
        written.notify_all();
        return result;
    }

    bool WaitForConfigs(std::size_t count)
    {
        std::unique_lock<std::mutex> lock(mutex);
        return written.wait_for(lock, kHangGuard, [&] { return configs >= count; });
    }

private:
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
    ASSERT_TRUE(link->WaitForConfigs(6));
    validator->Stop();

    const auto writes = link->Writes();
    ASSERT_EQ(writes.size(), 6u) << "nothing after the polling";
    for (std::size_t index = 0; index < 5; ++index) {
        EXPECT_EQ(writes[index].node, NodeValidator::kAllNodes);
        EXPECT_TRUE(writes[index].config->GetIsRequest());
        if (index > 0) {
            EXPECT_LE(writes[index - 1].time, writes[index].time);
        }
    }
    EXPECT_EQ(writes[5].node, 5u);
    EXPECT_EQ(writes[5].config->GetBytes(), held.GetBytes());
    validator.reset();
}

}  // namespace
}  // namespace tavorin::test
