/*
 * Checks the members that filters inherit from their common base, using a default MadgwickFilter
 * as the carrier. One group feeds time steps to updateSamplingRate and watches the highest rate
 * seen so far. The other calls fixPosition, which turns a single sample into an orientation: tilt
 * comes from the acceleration, heading from the compass if the sample asks for it, else from the
 * orientation passed in. The ok flag reports whether the wanted inputs were there. fixPosition is
 * const and needs no earlier samples, so its cases can share a filter.
 */
#include "calc/orientation/OrientationFilterBase.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "FilterTesting.h"
#include "calc/orientation/MadgwickFilter.h"
#include "dll/OrientationSettings.h"
#include "support/LogCapture.h"

namespace tavorin {
namespace {

using test::aboutZDegrees;
using test::quaternionNear;
using test::sample;
using test::sampleWithCompass;

// About 0.7071, the sine and cosine of 45°: the components of a quaternion that turns by 90°,
// since a quaternion holds half the angle.
const double kOrientationFilterBaseHalf = std::sqrt(0.5);

// The shared members work the same behind every filter.
MadgwickFilter anyFilter() { return MadgwickFilter(OrientationSettings()); }

// The return value tells whether the rounded rate beat the maximum. 1 / 0.0049 = 204.08 gives 204,
// above 200, so true; 1 / 0.0051 = 196.08 gives 196, so false and 200 stays. Zero, negative and
// NaN steps change nothing.
TEST(SamplingRate, RisesOnlyWithTheRoundedRate)
{
    const struct {
        std::vector<double> steps;
        std::vector<bool> newRate;
        std::uint32_t rate;
    } cases[] = {
        {{0.005, 0.0049}, {true, true}, 204},
        {{0.005, 0.0051}, {true, false}, 200},
        {{0.005, 0.005}, {true, false}, 200},
        {{0.0}, {false}, 0},
        {{-0.005}, {false}, 0},
        {{std::nan("")}, {false}, 0},
        // 1 / 0.4 = 2.5 rounds away from zero.
        {{0.4}, {true}, 3},
        // Too fast for the counter: its top.
        {{1e-300}, {true}, 4294967295u},
    };
    for (const auto& c : cases) {
        // A new filter for each row, because the maximum is carried from step to step.
        MadgwickFilter filter = anyFilter();
        for (std::size_t i = 0; i < c.steps.size(); ++i) {
            EXPECT_EQ(filter.updateSamplingRate(c.steps[i]), c.newRate[i]) << "step " << c.steps[i];
        }
        EXPECT_EQ(filter.getMaxSamplingRate(), c.rate);
    }
}

TEST(FixPosition, TiltFromGravityWithTheCurrentHeading)
{
    const double s30 = std::sin(30.0 * kRadiansPerDegree);
    const double c30 = std::cos(30.0 * kRadiansPerDegree);
    const struct {
        const char* name;
        Vector3 acc;
        Quaternion current;
        Quaternion expected;
    } cases[] = {
        {"y axis up", {0, 9.81, 0}, Quaternion(), Quaternion(kOrientationFilterBaseHalf, kOrientationFilterBaseHalf, 0, 0)},
        {"level keeps heading", {0, 0, 9.81}, aboutZDegrees(30), aboutZDegrees(30)},
        {"30 degrees about x", {0, 9.81 * s30, 9.81 * c30}, Quaternion(), test::aboutXDegrees(30)},
        {"upside down", {0, 0, -9.81}, Quaternion(), Quaternion(0, 1, 0, 0)},
        {"upside down keeps heading",
         {0, 0, -9.81},
         aboutZDegrees(30),
         Quaternion(0, std::cos(15.0 * kRadiansPerDegree), std::sin(15.0 * kRadiansPerDegree), 0)},
        {"no gravity measured: level", {0, 0, 0}, aboutZDegrees(30), aboutZDegrees(30)},
    };
    const MadgwickFilter filter = anyFilter();
    for (const auto& c : cases) {
        bool ok = false;
        const Quaternion q = filter.fixPosition(sample(0.005, c.acc), c.current, ok);
        EXPECT_TRUE(quaternionNear(q, c.expected)) << c.name;
        EXPECT_TRUE(ok) << c.name;
    }
}

TEST(FixPosition, UpsideDownKeepsTheCurrentYaw)
{
    bool ok = false;
    const Quaternion q = anyFilter().fixPosition(sample(0.005, {0, 0, -9.81}), aboutZDegrees(30), ok);
    const std::vector<double> euler = q.toEulerAngles(L"ZYX");
    EXPECT_NEAR(euler[2], 30.0, 1e-9);
    // Roll +180° and −180° are the same attitude, so only the size is compared.
    EXPECT_NEAR(std::fabs(euler[0]), 180.0, 1e-9);
}

TEST(FixPosition, CompassWantedButMissingKeepsTheHeadingAndFails)
{
    // Starts as true, so the false below can only have been written by the call.
    bool ok = true;
    const Quaternion q =
        anyFilter().fixPosition(sample(0.005, {0, 0, 9.81}, {}, /*useCompass=*/true), aboutZDegrees(30), ok);
    EXPECT_FALSE(ok);
    EXPECT_TRUE(quaternionNear(q, aboutZDegrees(30)));
}

// The passed heading of 30° leaves no trace once a compass reading is there. In the second row the
// level node sees the field along +y, so the yaw is atan2(−0.2, 0) = −90°.
TEST(FixPosition, HeadingFromTheCompass)
{
    const struct {
        Vector3 mag;
        Quaternion expected;
        const char* line;
    } cases[] = {
        // atan2 of −0 (sin 0 · m̂z − cos 0 · 0) is −0.
        {{0.2, 0, -0.4}, Quaternion(), "Setting yaw with compass, old=0, new=-0"},
        {{0, 0.2, -0.4}, Quaternion(kOrientationFilterBaseHalf, 0, 0, -kOrientationFilterBaseHalf), "Setting yaw with compass, old=0, new=-90"},
    };
    for (const auto& c : cases) {
        test::LogCapture log(0);
        bool ok = false;
        const Quaternion q = anyFilter().fixPosition(sampleWithCompass(0.005, {0, 0, 9.81}, c.mag), aboutZDegrees(30), ok);
        EXPECT_TRUE(ok);
        EXPECT_TRUE(quaternionNear(q, c.expected)) << c.line;
        EXPECT_THAT(log.Texts(), ::testing::ElementsAre(c.line));
    }
}

TEST(FixPosition, CompassHeadingOfATiltedNode)
{
    // Tilted 30° about x and turned to 45°: the compass, seen from the
    // sensor, gives back both.
    const Quaternion truth = Quaternion::multiply(aboutZDegrees(45), test::aboutXDegrees(30));
    // truth takes sensor vectors to the world, so its inverse shows how the world's gravity and
    // field look to the tilted sensor.
    const Quaternion toSensor = Quaternion::inverse(truth);
    // Rotates v as the pure quaternion (0, v) between toSensor and its inverse; the vector part of
    // the product is the result.
    auto intoSensor = [&toSensor](const Vector3& v) {
        const Quaternion r = Quaternion::multiply(Quaternion::multiply(toSensor, Quaternion(0, v[0], v[1], v[2])),
                                                  Quaternion::inverse(toSensor));
        return Vector3{r.x, r.y, r.z};
    };
    const imuData data = sampleWithCompass(0.005, intoSensor({0, 0, 9.81}), intoSensor({0.2, 0, -0.4}));
    test::LogCapture log(-1);
    bool ok = false;
    EXPECT_TRUE(quaternionNear(anyFilter().fixPosition(data, Quaternion(), ok), truth, 1e-9));
}

}  // namespace
}  // namespace tavorin
