#include "dll/Quaternion.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <cwchar>
#include <limits>

#include "support/LogCapture.h"

namespace tavorin {
namespace {

constexpr double kPi = 3.141592653589793;

double rad(double degrees) { return degrees * kPi / 180.0; }

// Rotation by an angle about a unit axis.
Quaternion about(double degrees, double x, double y, double z)
{
    const double half = rad(degrees) / 2;
    return Quaternion(std::cos(half), x * std::sin(half), y * std::sin(half), z * std::sin(half));
}

void expectNear(const Quaternion& actual, const Quaternion& expected, double tolerance = 1e-12)
{
    EXPECT_NEAR(actual.w, expected.w, tolerance);
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

TEST(Quaternion, DefaultIsTheIdentity) { expectNear(Quaternion(), Quaternion(1, 0, 0, 0), 0); }

TEST(Quaternion, NormalizeInverseMultiply)
{
    expectNear(Quaternion::normalize(Quaternion(0, 0, 0, 0)), Quaternion(0, 0, 0, 0), 0);
    expectNear(Quaternion::normalize(Quaternion(0, 3, 0, 4)), Quaternion(0, 0.6, 0, 0.8));
    // The conjugate, not the reciprocal 1/|q|² · conjugate.
    expectNear(Quaternion::inverse(Quaternion(2, 2, 0, 0)), Quaternion(2, -2, 0, 0), 0);
    expectNear(Quaternion::multiply(Quaternion(0, 1, 0, 0), Quaternion(0, 0, 1, 0)), Quaternion(0, 0, 0, 1), 0);
    const Quaternion q = about(40, 0, 0.6, 0.8);
    expectNear(Quaternion::multiply(q, Quaternion::inverse(q)), Quaternion());
}

TEST(Quaternion, Average)
{
    const Quaternion quarterTurn = about(90, 0, 0, 1);
    const struct {
        const char* name;
        std::vector<Quaternion> list;
        Quaternion expected;
    } cases[] = {
        {"empty", {}, Quaternion()},
        {"one", {quarterTurn}, quarterTurn},
        {"two equal", {quarterTurn, quarterTurn}, quarterTurn},
        // 0.5/k: the second element pulls a quarter of the way.
        {"identity and 90 degrees", {Quaternion(), quarterTurn}, about(22.5, 0, 0, 1)},
        // The third pulls 1/6 of the remaining 67.5 degrees: 22.5 + 11.25.
        {"three", {Quaternion(), quarterTurn, quarterTurn}, about(33.75, 0, 0, 1)},
        // No hemisphere correction: -q (the same 90 degrees) is approached the
        // long way round, through -67.5 degrees.
        {"negative dot product", {Quaternion(), Quaternion(-std::sqrt(0.5), 0, 0, -std::sqrt(0.5))},
         about(-67.5, 0, 0, 1)},
        // Non-unit elements: a dot product beyond 1 takes the element as it is,
        // one below -1 interpolates across a half turn.
        {"dot above 1", {Quaternion(), Quaternion(2, 0, 0, 0)}, Quaternion(2, 0, 0, 0)},
        {"dot below -1", {Quaternion(), Quaternion(-2, 0, 0, 0)}, Quaternion(-1, 0, 0, 0)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        expectNear(Quaternion::average(c.list), c.expected, 1e-9);
    }
}

Quaternion chain(const Quaternion& a, const Quaternion& b, const Quaternion& c = Quaternion())
{
    return Quaternion::multiply(Quaternion::multiply(a, b), c);
}

struct EulerCase {
    const char* name;
    const wchar_t* order;
    Quaternion q;
    double x, y, z;
};

void PrintTo(const EulerCase& c, std::ostream* out) { *out << c.name; }

class EulerAngles : public testing::TestWithParam<EulerCase> {};

// Angles come back as (X, Y, Z) whatever the order of the rotations.
TEST_P(EulerAngles, Degrees)
{
    const EulerCase& c = GetParam();
    const auto angles = c.q.toEulerAngles(c.order);
    ASSERT_EQ(angles.size(), 3u);
    EXPECT_NEAR(angles[0], c.x, 1e-9);
    EXPECT_NEAR(angles[1], c.y, 1e-9);
    EXPECT_NEAR(angles[2], c.z, 1e-9);
}

const Quaternion rx = about(10, 1, 0, 0);
const Quaternion ry = about(-25, 0, 1, 0);
const Quaternion rz = about(35, 0, 0, 1);

// At ±90° of the middle angle the last axis is set to 0 and the first takes
// the whole remaining rotation.
INSTANTIATE_TEST_SUITE_P(
    Orders, EulerAngles,
    testing::Values(
        EulerCase{"ZYX roll 30", L"ZYX", Quaternion(std::cos(rad(15)), std::sin(rad(15)), 0, 0), 30, 0, 0},
        EulerCase{"ZYX pitch 90", L"ZYX", Quaternion(std::cos(rad(45)), 0, std::sin(rad(45)), 0), 0, 90, 0},
        EulerCase{"ZYX zero quaternion", L"ZYX", Quaternion(0, 0, 0, 0), 0, 0, 0},
        EulerCase{"XYZ", L"XYZ", chain(rx, ry, rz), 10, -25, 35},
        EulerCase{"XZY", L"XZY", chain(rx, rz, ry), 10, -25, 35},
        EulerCase{"YXZ", L"YXZ", chain(ry, rx, rz), 10, -25, 35},
        EulerCase{"YZX", L"YZX", chain(ry, rz, rx), 10, -25, 35},
        EulerCase{"ZXY", L"ZXY", chain(rz, rx, ry), 10, -25, 35},
        EulerCase{"ZYX", L"ZYX", chain(rz, ry, rx), 10, -25, 35},
        EulerCase{"XYZ gimbal", L"XYZ", chain(about(30, 1, 0, 0), about(90, 0, 1, 0)), 30, 90, 0},
        EulerCase{"XZY gimbal", L"XZY", chain(about(30, 1, 0, 0), about(90, 0, 0, 1)), 30, 0, 90},
        EulerCase{"YXZ gimbal", L"YXZ", chain(about(30, 0, 1, 0), about(-90, 1, 0, 0)), -90, 30, 0},
        EulerCase{"YZX gimbal", L"YZX", chain(about(30, 0, 1, 0), about(90, 0, 0, 1)), 0, 30, 90},
        EulerCase{"ZXY gimbal", L"ZXY", chain(about(30, 0, 0, 1), about(90, 1, 0, 0)), 90, 0, 30},
        EulerCase{"ZYX gimbal", L"ZYX", chain(about(30, 0, 0, 1), about(-90, 0, 1, 0)), 0, -90, 30}));

// The angle about Z alone is the one of the full ZYX angles, bit for bit,
// at the gimbal, for a zero, a non-unit and a NaN quaternion too.
TEST(Quaternion, AngleAboutZAloneIsTheZyxOne)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (const Quaternion& q :
         {chain(rz, ry, rx), chain(about(30, 0, 0, 1), about(-90, 0, 1, 0)),
          chain(about(-170, 0, 0, 1), about(90, 0, 1, 0)), Quaternion(0, 0, 0, 0), Quaternion(0.9, 0.1, 0.3, 0.2),
          Quaternion(2, -1, 0.5, 3), Quaternion(nan, 0, 0, 1)}) {
        double x = 0;
        double y = 0;
        double z = 0;
        q.toEulerAngles(L"ZYX", x, y, z);
        const double alone = q.zyxAboutZ();
        // A NaN's sign follows how the compiler ordered the operations.
        if (std::isnan(z)) {
            EXPECT_TRUE(std::isnan(alone)) << alone;
            continue;
        }
        EXPECT_EQ(std::memcmp(&alone, &z, sizeof z), 0) << alone << " " << z;
    }
}

TEST(Quaternion, UnsupportedOrder)
{
    // A known name with more after it, and the start of one, are no names.
    for (const wchar_t* order : {L"zyx", L"XYX", L"", L"ZYXZ", L"ZY"}) {
        test::LogCapture log(-2);
        const auto angles = Quaternion().toEulerAngles(order);
        ASSERT_EQ(angles.size(), 3u);
        for (double angle : angles) {
            EXPECT_TRUE(std::isnan(angle));
        }
        const std::string narrow(order, order + std::wcslen(order));
        EXPECT_EQ(log.Texts(), std::vector<std::string>{"Unsupported Euler order: " + narrow});
    }
    test::LogCapture quiet(-3);
    Quaternion().toEulerAngles(L"zyx");
    EXPECT_TRUE(quiet.Lines().empty());
}

}  // namespace
}  // namespace tavorin
