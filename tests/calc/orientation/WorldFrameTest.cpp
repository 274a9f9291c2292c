// Every estimator reports headings in the one world frame of the alignment:
// magnetic north along x, z up.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "FilterTesting.h"
#include "RegistryTesting.h"
#include "calc/orientation/KalmanFilter.h"
#include "calc/orientation/VersatileFilter.h"

namespace tavorin {
namespace {

using Registry = OrientationAlgorithmImpl;

const Vector3 kLevelTurning{0.0, 0.0, 9.81};
// Horizontal part toward north, dipping down as in mid latitudes.
constexpr double kNorth = 0.2;
constexpr double kDown = -0.4;

double headingDegrees(const Quaternion& q)
{
    double roll = 0.0;
    double pitch = 0.0;
    double yaw = 0.0;
    q.toEulerAngles(L"ZYX", roll, pitch, yaw);
    return yaw;
}

double headingError(double actual, double expected)
{
    return std::fabs(std::remainder(actual - expected, 360.0));
}

// A level node facing the given heading, turning about the vertical.
Sample levelSample(double time, double headingDeg, double turnRateDeg)
{
    Sample sample = test::imuSample(time, kLevelTurning, Vector3{0.0, 0.0, turnRateDeg});
    const double psi = headingDeg * kRadiansPerDegree;
    SampleData::SetCompass(sample, kNorth * std::cos(psi), -kNorth * std::sin(psi), kDown);
    return sample;
}

class WorldFrame : public testing::TestWithParam<std::uint32_t> {
protected:
    test::RegistryState state;

    void SetUp() override
    {
        OrientationSettings s;
        s.algorithm = GetParam();
        s.useCompass = true;
        Registry::updateOrientationSettings(L"", 0, s, true);
    }
};

// Still at 30°, a turn of 30° over 2 s, still again: the heading follows the
// truth from the first sample on, with no swing after the alignment.
TEST_P(WorldFrame, CompassHeadingIsTheSameUnderEveryAlgorithm)
{
    const auto estimator = Registry::getFilter(L"frame", 1, false);
    const double rate = test::kRegistryRate;
    const int still = static_cast<int>(2 * rate);
    const int turn = static_cast<int>(2 * rate);
    const int settle = static_cast<int>(4 * rate);
    double heading = 30.0;
    double worst = 0.0;
    double last = 0.0;
    for (int k = 0; k < still + turn + settle; ++k) {
        const bool turning = k >= still && k < still + turn;
        const double turnRate = turning ? 15.0 : 0.0;
        heading += turnRate / rate;
        Sample sample = levelSample((k + 1) / rate, heading, turnRate);
        estimator->update(sample);
        ASSERT_TRUE(sample.orientationValid) << k;
        last = headingDegrees(sample.orientation);
        worst = std::fmax(worst, headingError(last, heading));
    }
    EXPECT_NEAR(heading, 60.0, 1e-9);
    EXPECT_LT(headingError(last, 60.0), 1.0);
    EXPECT_LT(worst, 1.0);
}

std::string algorithmName(const testing::TestParamInfo<std::uint32_t>& info)
{
    const char* const names[] = {"Madgwick", "Complementary", "Kalman", "Versatile"};
    return names[info.param];
}

INSTANTIATE_TEST_SUITE_P(Algorithms, WorldFrame, testing::Values(0u, 1u, 2u, 3u), algorithmName);

// A reset re-aligns from the compass; the Kalman update then agrees with it.
TEST(WorldFrameKalman, NoHeadingSwingAfterARealignment)
{
    OrientationSettings s;
    s.algorithm = 2;
    s.useCompass = true;
    KalmanFilter filter(s);
    const double dt = 1.0 / test::kRegistryRate;
    const double psi = 30.0 * kRadiansPerDegree;
    const Vector3 mag{kNorth * std::cos(psi), -kNorth * std::sin(psi), kDown};
    double worst = 0.0;
    for (int round = 0; round < 2; ++round) {
        filter.updateParameters(s, true);
        for (int k = 0; k < 5 * test::kRegistryRate; ++k) {
            const Quaternion q = filter.update(test::sampleWithCompass(dt, kLevelTurning, mag));
            worst = std::fmax(worst, headingError(headingDegrees(q), 30.0));
        }
    }
    EXPECT_LT(worst, 0.1);
}

// The estimator's own frame stays inside the wrapper: what is set is read back.
TEST(WorldFrameVersatile, SetOrientationReadsBackInTheProgramsFrame)
{
    OrientationSettings s;
    s.algorithm = 3;
    VersatileFilter filter(s);
    filter.update(test::sample(0.01, kLevelTurning));
    const Quaternion q = test::aboutZDegrees(45.0);
    filter.setOrientation(q);
    EXPECT_TRUE(test::quaternionNear(filter.getOrientation(), q, 1e-12));
    double own[4];
    filter.getVQF().getQuat9D(own);
    EXPECT_NEAR(headingDegrees(Quaternion(own[0], own[1], own[2], own[3])), 135.0, 1e-9);
}

}  // namespace
}  // namespace tavorin
