// A gap in the timestamps (link outage, node restart) does not tip a resting
// node: the registry aligns again after it, and Madgwick's correction does not
// grow without bound with the time step.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <tuple>

#include "FilterTesting.h"
#include "RegistryTesting.h"
#include "calc/orientation/MadgwickFilter.h"

namespace tavorin {
namespace {

using Registry = OrientationAlgorithmImpl;

// Slightly off the vertical, as a real accelerometer at rest reads.
const Vector3 kResting{0.02, -0.03, 9.81};
const Vector3 kNoRate{0.0, 0.0, 0.0};

// The tilt that the alignment gives for kResting.
double restingTiltDegrees()
{
    const double horizontal = std::hypot(kResting[0], kResting[1]);
    return std::atan2(horizontal, kResting[2]) / kRadiansPerDegree;
}

class TimeGap : public testing::TestWithParam<std::tuple<std::uint32_t, double>> {
protected:
    test::RegistryState state;
};

TEST_P(TimeGap, RestingNodeStaysLevel)
{
    OrientationSettings s;
    s.algorithm = std::get<0>(GetParam());
    Registry::updateOrientationSettings(L"", 0, s, true);
    const auto estimator = Registry::getFilter(L"gap", 2, false);
    const double step = 1.0 / test::kRegistryRate;
    double time = 0.0;
    double worst = 0.0;
    const auto run = [&](int count) {
        for (int k = 0; k < count; ++k) {
            time += step;
            Sample sample = test::imuSample(time, kResting, kNoRate);
            estimator->update(sample);
            ASSERT_TRUE(sample.orientationValid);
            worst = std::fmax(worst, std::fabs(test::tiltDegrees(sample.orientation) - restingTiltDegrees()));
        }
    };
    run(400);
    time += std::get<1>(GetParam());
    run(400);
    EXPECT_LT(worst, 1.0);
}

INSTANTIATE_TEST_SUITE_P(Algorithms, TimeGap,
                         testing::Combine(testing::Values(0u, 1u, 2u, 3u), testing::Values(2.0, 10.0, 60.0)),
                         [](const testing::TestParamInfo<std::tuple<std::uint32_t, double>>& info) {
                             return "Algorithm" + std::to_string(std::get<0>(info.param)) + "Gap" +
                                    std::to_string(static_cast<int>(std::get<1>(info.param))) + "s";
                         });

// Lost packets are no gap: a short pause is integrated, not aligned again.
TEST(TimeGapRule, AShortPauseKeepsTheTrackedHeading)
{
    test::RegistryState state;
    // A steady turn would otherwise be taken for the gyroscope's bias.
    OrientationSettings s;
    s.biasSettings.enableBiasEstimation = false;
    Registry::updateOrientationSettings(L"", 0, s, true);
    const auto estimator = Registry::getFilter(L"pause", 2, false);
    const double step = 1.0 / test::kRegistryRate;
    const Vector3 turning{0.0, 0.0, 90.0};
    double time = 0.0;
    for (int k = 0; k < 200; ++k) {
        time += step;
        Sample sample = test::imuSample(time, kResting, turning);
        estimator->update(sample);
    }
    const Quaternion before = estimator->getOrientation();
    // 0.3 s without samples, then one that integrates the turn over it.
    time += 0.3;
    Sample after = test::imuSample(time, kResting, turning);
    estimator->update(after);
    double roll = 0.0;
    double pitch = 0.0;
    double yawBefore = 0.0;
    double yawAfter = 0.0;
    before.toEulerAngles(L"ZYX", roll, pitch, yawBefore);
    after.orientation.toEulerAngles(L"ZYX", roll, pitch, yawAfter);
    // First-order integration of 27° in one step comes out half a degree short.
    EXPECT_NEAR(std::remainder(yawAfter - yawBefore, 360.0), 27.0, 1.5);
}

TEST(MadgwickGap, OneLongStepCorrectsNoMoreThanAShortOne)
{
    OrientationSettings s;
    s.madgwickSettings.gainBeta = 0.1;
    for (double dt : {2.0, 10.0, 60.0}) {
        MadgwickFilter filter(s);
        filter.update(test::sample(0.005, {0.0, 0.0, 9.81}));
        const Quaternion before = filter.getOrientation();
        // The reading now tilted by about 3°: the step pulls toward it.
        filter.update(test::sample(dt, {0.5, 0.0, 9.8}));
        // β times the longest correction step, as an angle: about 0.57°.
        EXPECT_LT(test::angleBetweenDegrees(filter.getOrientation(), before), 0.6) << dt;
        EXPECT_LT(test::tiltDegrees(filter.getOrientation()), 0.6) << dt;
    }
}

}  // namespace
}  // namespace tavorin
