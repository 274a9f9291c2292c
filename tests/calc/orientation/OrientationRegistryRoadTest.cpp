// The estimator registry on the receive road: decoded frames of a fake link
// come out with orientations, and many feeders share the registry with a
// thread that changes it.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "RegistryTesting.h"
#include "data/TransformSample.h"
#include "support/FakeLink.h"
#include "tests/io/headers/NodeFrames.h"

namespace tavorin {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Follows the whole receive path: the link hands frames to the transformer, which decodes them
// into samples, and these must arrive already oriented. The configuration frame has to be parsed
// first, since the channel map used to build the data frame comes from it.
TEST(RegistryOnTheRoad, DecodedSamplesOfANodeCarryTheirOrientation)
{
    test::RegistryState state;
    static constexpr unsigned kSource = 5;
    auto link = test::FakeLink::Create();
    auto ts = std::make_shared<TransformSample>(L"fake", ConnectionType{});
    link->SetTransformer(ts);
    // A known node (a mini, hardware 11), so that its samples are timed.
    ts->setServiceInfo(kSource, test::versionResponse(11));
    // An accelerometer only: the node sends no gyroscope, so every sample
    // is aligned from its acceleration.
    const Bytes configFrame = test::nodeDataFrame(kSource, 1, test::accelerometerConfig()->GetBytes());
    link->ParseFastMAC4(configFrame, 0, static_cast<unsigned>(configFrame.size()));
    const auto map = ts->getChannelMap(kSource);
    ASSERT_TRUE(map && !map->empty());
    const auto& [number, channel] = *map->begin();
    // Channel number and size are read from the decoded map, so the frame matches what the
    // transformer expects. Its 4 blocks become 4 samples.
    const Bytes dataFrame = test::nodeDataFrame(kSource, 80, test::channelBlock(number, channel.Size(), 4));
    link->ParseFastMAC4(dataFrame, 0, static_cast<unsigned>(dataFrame.size()));

    const auto payloads = link->Payloads();
    ASSERT_EQ(payloads.size(), 2u);
    // Payload 0 belongs to the configuration frame; the samples are in the second one.
    const auto& samples = payloads[1].samples;
    ASSERT_EQ(samples.size(), 4u);
    for (unsigned k = 0; k < samples.size(); ++k) {
        ASSERT_TRUE(samples[k].timestampValid) << k;
        EXPECT_TRUE(samples[k].orientationValid) << k;
        EXPECT_TRUE(samples[k].eulerValid) << k;
    }
}

// Four feeders push 4 × 5 × 400 = 8000 samples while one thread keeps removing, reconfiguring and
// disabling estimators. The outcome of a single sample depends on timing, so the test mainly has
// to finish without a crash, a deadlock or a data race.
TEST(RegistryUnderLoad, FeedersAndChangesShareTheLock)
{
    test::RegistryState state;
    constexpr int kFeeders = 4;
    constexpr int kNodesEach = 5;
    constexpr int kSamples = 400;
    std::atomic<bool> done{false};
    std::atomic<int> oriented{0};
    std::vector<std::thread> feeders;
    for (int f = 0; f < kFeeders; ++f) {
        feeders.emplace_back([f, &oriented] {
            // Each feeder has its own source, so no two feeders update the same estimator; what
            // they share is the registry.
            const std::wstring source = L"load" + std::to_wstring(f);
            for (int k = 0; k < kSamples; ++k) {
                for (unsigned node = 1; node <= kNodesEach; ++node) {
                    Sample sample = test::imuSample((k + 1) / test::kRegistryRate, {0.0, 0.0, 9.81},
                                                    Vector3{1.0, 2.0, 3.0});
                    // Looked up anew for each sample, because the changer may have removed the
                    // estimator. The result is null while the registry is disabled, and the held
                    // pointer keeps the estimator alive through update even if it is removed
                    // meanwhile.
                    if (const auto filter = OrientationAlgorithmImpl::getFilter(source, node, false)) {
                        filter->update(sample);
                    }
                    oriented += sample.orientationValid ? 1 : 0;
                }
            }
        });
    }
    std::thread changer([&done] {
        pdr::Enable(true);
        pdr::PDRSettings kept;
        kept.preserveInterval = 5;
        for (int round = 0; !done; ++round) {
            OrientationAlgorithmImpl::remove(L"load" + std::to_wstring(round % kFeeders), 0);
            OrientationSettings s;
            s.algorithm = static_cast<std::uint32_t>(round % 4);
            // Mixes request kinds: rounds divisible by 6 change the defaults, odd rounds with a
            // nonzero node address a node of load1, and the rest name only half of an address.
            OrientationAlgorithmImpl::updateOrientationSettings(round % 2 == 0 ? L"" : L"load1", round % 3, s,
                                                                round % 5 == 0);
            // Off in every seventh round, starting with round 0, until the next round turns it on
            // again.
            OrientationAlgorithmImpl::setEnabled(round % 7 != 0);
            pdr::SetSettings(kept, L"load2", 0);
            OrientationAlgorithmImpl::getOrientationSettings(L"load3", 1);
        }
        // The last round may have left the registry disabled.
        OrientationAlgorithmImpl::setEnabled(true);
    });
    for (auto& feeder : feeders) {
        feeder.join();
    }
    // Set only after the feeders are joined, so the changes go on for as long as samples are fed.
    done = true;
    changer.join();
    EXPECT_GT(oriented.load(), 0);
}

}  // namespace
}  // namespace tavorin
