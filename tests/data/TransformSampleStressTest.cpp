// Threads using one transformer at once end: no lock cycle.
#include <gtest/gtest.h>

#include <thread>

#include "data/TransformSample.h"
#include "tests/data/TransformSampleNodes.h"

namespace tavorin {
namespace {

// All nodes share this serial number, so adding a custom channel by serial number concerns each of
// them while other jobs address them by node.
constexpr std::uint64_t kTransformSampleStressSerial = 0x5A5A0100;
constexpr int kRounds = 200;
constexpr unsigned kTransformSampleStressNodes = 4;

// Each job runs 200 rounds in a thread of its own and takes nodes 0 to 3 in turn, so the jobs meet
// on the same nodes. No returned reading is compared; a lock cycle would show as a join that never
// returns.
TEST(TransformSampleStress, ConcurrentCallsEndWithoutDeadlock)
{
    TransformSample transformer(L"stress", CONNECTION_SERIAL);
    for (unsigned node = 0; node < kTransformSampleStressNodes; ++node) {
        transformer.setSerialInfo(node, test::serialResponse(kTransformSampleStressSerial));
    }
    const std::vector<std::function<void(int)>> jobs = {
        [&](int round) { transformer.setServiceInfo(round % kTransformSampleStressNodes, test::versionResponse(11)); },
        [&](int round) {
            transformer.getChannelMap(round % kTransformSampleStressNodes);
            transformer.CustomChannelAdd(kTransformSampleStressSerial, round % 8, Channel(8, 1));
        },
        [&](int round) {
            transformer.getTimingInfo(round % kTransformSampleStressNodes);
            transformer.getTimingSettings(round % kTransformSampleStressNodes, 4, 1000 + round);
            Sample last;
            transformer.setLastSample(round % kTransformSampleStressNodes, last);
            transformer.enableInterpolation(true);
            Sample result;
            transformer.interpolateSample(round % kTransformSampleStressNodes, result, last);
        },
        [&](int round) {
            transformer.updateConfig(round % kTransformSampleStressNodes, test::timedConfig());
            // Rounds 0, 3, 6 and so on pass 0xFFFF instead of the address of one node.
            transformer.clearCachedInfo(round % 3 == 0 ? 0xFFFF : round % kTransformSampleStressNodes);
            transformer.setUseSampleCount(round % kTransformSampleStressNodes, round % 2 == 0);
            transformer.getDeviceInfo(round % kTransformSampleStressNodes);
        },
    };
    std::vector<std::thread> threads;
    for (const auto& job : jobs) {
        // The threads hold references to the elements of jobs, which is const and outlives the
        // joins below.
        threads.emplace_back([&job] {
            for (int round = 0; round < kRounds; ++round) {
                job(round);
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    TransformSample::CustomChannelRemove(kTransformSampleStressSerial, -1);
    // The calls with 0xFFFF must not have added a node, and clearing cached data must not have
    // removed one.
    EXPECT_EQ(transformer.getAvailableAddrIDs().size(), kTransformSampleStressNodes);
}

}  // namespace
}  // namespace tavorin
