// Threads using one transformer at once end: no lock cycle.
#include <gtest/gtest.h>

#include <thread>

#include "data/TransformSample.h"
#include "tests/data/TransformSampleNodes.h"

namespace tavorin {
namespace {

constexpr std::uint64_t kSerial = 0x5A5A0100;
constexpr int kRounds = 200;
constexpr unsigned kNodes = 4;

TEST(TransformSampleStress, ConcurrentCallsEndWithoutDeadlock)
{
    TransformSample transformer(L"stress", CONNECTION_SERIAL);
    for (unsigned node = 0; node < kNodes; ++node) {
        transformer.setSerialInfo(node, test::serialResponse(kSerial));
    }
    const std::vector<std::function<void(int)>> jobs = {
        [&](int round) { transformer.setServiceInfo(round % kNodes, test::versionResponse(11)); },
        [&](int round) {
            transformer.getChannelMap(round % kNodes);
            transformer.CustomChannelAdd(kSerial, round % 8, Channel(8, 1));
        },
        [&](int round) {
            transformer.getTimingInfo(round % kNodes);
            transformer.getTimingSettings(round % kNodes, 4, 1000 + round);
            Sample last;
            transformer.setLastSample(round % kNodes, last);
            transformer.enableInterpolation(true);
            Sample result;
            transformer.interpolateSample(round % kNodes, result, last);
        },
        [&](int round) {
            transformer.updateConfig(round % kNodes, test::timedConfig());
            transformer.clearCachedInfo(round % 3 == 0 ? 0xFFFF : round % kNodes);
            transformer.setUseSampleCount(round % kNodes, round % 2 == 0);
            transformer.getDeviceInfo(round % kNodes);
        },
    };
    std::vector<std::thread> threads;
    for (const auto& job : jobs) {
        threads.emplace_back([&job] {
            for (int round = 0; round < kRounds; ++round) {
                job(round);
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    TransformSample::CustomChannelRemove(kSerial, -1);
    EXPECT_EQ(transformer.getAvailableAddrIDs().size(), kNodes);
}

}  // namespace
}  // namespace tavorin
