// One bad sample does not poison a node's estimator: non-finite values are
// skipped before any filter or the bias estimator sees them, and no filter
// can be set to a quaternion that is no rotation.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "FilterTesting.h"
#include "RegistryTesting.h"
#include "support/LogCapture.h"

namespace tavorin {
namespace {

using Registry = OrientationAlgorithmImpl;

// Gravity on the z axis alone and no rotation, so a healthy estimator ends up level and the tilt
// left at the end of a test is pure error.
const Vector3 kLevelHeld{0.0, 0.0, 9.81};
const Vector3 kNoTurn{0.0, 0.0, 0.0};
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Sample k is stamped (k + 1) / rate, so k = 0 already has a time above zero; a zero timestamp
// would leave the sample without orientation. The field has no y part, which for a level node
// means heading 0.
Sample restSample(int k)
{
    Sample sample = test::imuSample((k + 1) / test::kRegistryRate, kLevelHeld, kNoTurn);
    SampleData::SetCompass(sample, 0.2, 0.0, -0.4);
    return sample;
}

// The empty source with node 0 addresses the defaults, and the final true asks for a reset, so
// estimators built earlier are dropped. Call it before getFilter, or the test holds an estimator
// with the old settings.
void useAlgorithm(std::uint32_t algorithm)
{
    OrientationSettings s;
    s.algorithm = algorithm;
    s.useCompass = true;
    Registry::updateOrientationSettings(L"", 0, s, true);
}

// One way to damage an otherwise good sample. The name becomes part of the test name, so it must
// stay unique and alphanumeric.
struct Hazard {
    const char* name;
    std::function<void(Sample&)> spoil;
};

// Each entry spoils a single value and leaves the rest finite, so a skip can only come from the
// check of that one quantity.
const Hazard kHazards[] = {
    {"NaNAngularRate", [](Sample& s) { s.gyro[0] = kNaN; }},
    {"InfiniteAngularRate", [](Sample& s) { s.gyro[2] = kInf; }},
    {"NaNAcceleration", [](Sample& s) { s.accel[1] = kNaN; }},
    {"NaNMagneticField", [](Sample& s) { s.compass[2] = kNaN; }},
    {"InfiniteTimestamp", [](Sample& s) { s.timestamp = kInf; }},
};

class NonFiniteSample : public testing::TestWithParam<std::tuple<std::uint32_t, Hazard>> {
protected:
    test::RegistryState state;
};

// Settles the estimator on 200 good samples, feeds one bad one, then demands full recovery. A
// value that slipped into the filter or the bias estimate would stay there and show in the final
// orientation.
TEST_P(NonFiniteSample, IsSkippedAndTheNodeRecovers)
{
    useAlgorithm(std::get<0>(GetParam()));
    const auto estimator = Registry::getFilter(L"bad", 3, false);
    int k = 0;
    for (; k < 200; ++k) {
        Sample good = restSample(k);
        estimator->update(good);
    }
    // The increment gives the bad sample a time slot of its own, so the next good one follows two
    // steps after the last good one. For the infinite timestamp this also matters: were it
    // remembered, every later sample would lie before it.
    Sample bad = restSample(k++);
    std::get<1>(GetParam()).spoil(bad);
    estimator->update(bad);
    EXPECT_FALSE(bad.orientationValid);
    EXPECT_EQ(estimator->skippedSamples(), 1u);

    Sample last;
    // The end is worked out once, before k moves: from k = 201 the loop runs up to 2200.
    for (const int end = k + 2000; k < end; ++k) {
        last = restSample(k);
        estimator->update(last);
    }
    ASSERT_TRUE(last.orientationValid);
    const Quaternion q = last.orientation;
    ASSERT_TRUE(std::isfinite(q.w) && std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z));
    EXPECT_LT(test::tiltDegrees(q), 1.0);
}

INSTANTIATE_TEST_SUITE_P(Hazards, NonFiniteSample,
                         testing::Combine(testing::Values(0u, 1u, 2u, 3u), testing::ValuesIn(kHazards)),
                         [](const testing::TestParamInfo<std::tuple<std::uint32_t, Hazard>>& info) {
                             // Yields names such as NaNAngularRate0, the hazard followed by the
                             // algorithm, for each of the 4 × 5 combinations.
                             return std::get<1>(info.param).name + std::to_string(std::get<0>(info.param));
                         });

class NonFiniteRegistry : public testing::Test {
protected:
    test::RegistryState state;
};

// Feeds good, rate, rate, field, rate, good, rate, where the named quantity is the NaN one. All
// five bad samples are skipped, but only a change of state is worth a warning.
TEST_F(NonFiniteRegistry, OneWarningPerKindUntilAFiniteValueComesAgain)
{
    useAlgorithm(0);
    const auto estimator = Registry::getFilter(L"warn", 4, false);
    std::vector<std::string> texts;
    {
        test::LogCapture log(-1);
        int k = 0;
        const auto feed = [&](const std::function<void(Sample&)>& spoil) {
            Sample sample = restSample(k++);
            spoil(sample);
            estimator->update(sample);
        };
        const auto nanRate = [](Sample& s) { s.gyro[1] = kNaN; };
        const auto nanField = [](Sample& s) { s.compass[0] = kNaN; };
        const auto good = [](Sample&) {};
        feed(good);
        feed(nanRate);
        feed(nanRate);
        feed(nanField);
        feed(nanRate);
        feed(good);
        feed(nanRate);
        // Taken while the capture still exists; the counting below runs after it is gone.
        texts = log.Texts();
    }
    EXPECT_EQ(estimator->skippedSamples(), 5u);
    const auto count = [&](const char* kind) {
        return std::count_if(texts.begin(), texts.end(), [&](const std::string& text) {
            return text.find(std::string("non-finite ") + kind) != std::string::npos;
        });
    };
    // One warning for the run before the second good sample and one after it. The field sample
    // between them carries a finite rate, yet being skipped it does not end the run; otherwise
    // this would be three.
    EXPECT_EQ(count("angular rate"), 2);
    EXPECT_EQ(count("magnetic field"), 1);
    EXPECT_EQ(count("acceleration"), 0);
}

// useAlgorithm is not called here, so the compass is not asked for and its NaN must neither skip
// the sample nor cost it its orientation.
TEST_F(NonFiniteRegistry, AnUnusedCompassMayBeNonFinite)
{
    const auto estimator = Registry::getFilter(L"nocompass", 4, false);
    Sample first = restSample(0);
    estimator->update(first);
    Sample sample = restSample(1);
    sample.compass[0] = kNaN;
    estimator->update(sample);
    EXPECT_TRUE(sample.orientationValid);
    EXPECT_EQ(estimator->skippedSamples(), 0u);
}

TEST_F(NonFiniteRegistry, QuaternionsThatAreNoRotationAreRefused)
{
    for (std::uint32_t algorithm : {0u, 1u, 2u, 3u}) {
        // The reset replaces the estimator of the previous round. That is needed because node 6 is
        // reused and restSample starts again at k = 0, which an old estimator would see as time
        // running backwards.
        useAlgorithm(algorithm);
        const auto estimator = Registry::getFilter(L"set", 6, false);
        for (int k = 0; k < 50; ++k) {
            Sample sample = restSample(k);
            estimator->update(sample);
        }
        const Quaternion before = estimator->getOrientation();
        // Zero and nearly zero length cannot be normalized to a meaningful rotation, and one
        // non-finite component is enough to refuse the whole quaternion.
        const Quaternion refused[] = {Quaternion(0.0, 0.0, 0.0, 0.0), Quaternion(1e-9, 0.0, 0.0, 0.0),
                                      Quaternion(kNaN, 0.0, 0.0, 0.0), Quaternion(1.0, kInf, 0.0, 0.0)};
        for (const Quaternion& q : refused) {
            test::LogCapture log(0);
            EXPECT_FALSE(Registry::setOrientation(L"set", 6, q)) << algorithm;
            EXPECT_EQ(log.Texts().size(), 1u) << algorithm;
            // Tolerance 0: a refused call must leave the orientation exactly as it was, not merely
            // close.
            EXPECT_TRUE(test::quaternionNear(estimator->getOrientation(), before, 0.0)) << algorithm;
        }
        const Quaternion turned = test::aboutZDegrees(40.0);
        EXPECT_TRUE(Registry::setOrientation(L"set", 6, turned)) << algorithm;
        EXPECT_TRUE(test::quaternionNear(estimator->getOrientation(), turned, 1e-12)) << algorithm;
    }
}

}  // namespace
}  // namespace tavorin
