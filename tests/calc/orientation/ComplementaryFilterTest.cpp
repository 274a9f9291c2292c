/*
 * Checks the free quaternion and vector routines behind the complementary filter against small
 * tables of hand-computed results. Each routine takes separate scalars and writes through
 * reference parameters, so the tests unpack arrays into the call and compare the array that was
 * written. Quaternions are ordered w, x, y, z throughout.
 */
#include "calc/orientation/ComplementaryFilter.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>

namespace imu_tools {
namespace {

using Quad = std::array<double, 4>;
using Vec = std::array<double, 3>;

// Cosine and sine of 45°, the half angle of a 90° turn, as needed for the quaternions in the
// RotateVector table.
const double kComplementaryFilterHalf = std::sqrt(0.5);

// Compares component by component, so q and −q count as different although they describe the same
// rotation.
void expectNear(const Quad& actual, const Quad& expected)
{
    for (std::size_t i = 0; i < actual.size(); ++i) {
        EXPECT_NEAR(actual[i], expected[i], 1e-12) << "component " << i;
    }
}

void expectNear(const Vec& actual, const Vec& expected)
{
    for (std::size_t i = 0; i < actual.size(); ++i) {
        EXPECT_NEAR(actual[i], expected[i], 1e-12) << "component " << i;
    }
}

TEST(QuaternionRoutines, NormalizeQuaternion)
{
    const struct {
        Quad in, out;
    } cases[] = {
        {{0, 0, 0, 0}, {0, 0, 0, 0}},  // no length, nothing to divide by
        {{2, 0, 0, 0}, {1, 0, 0, 0}},
        {{1, 1, 1, 1}, {0.5, 0.5, 0.5, 0.5}},
        {{0, -3, 0, 4}, {0, -0.6, 0, 0.8}},
    };
    for (const auto& c : cases) {
        // Normalising works in place, so the constant table entry is copied first.
        Quad q = c.in;
        normalizeQuaternion(q[0], q[1], q[2], q[3]);
        expectNear(q, c.out);
    }
}

TEST(QuaternionRoutines, NormalizeVector)
{
    const struct {
        Vec in, out;
    } cases[] = {
        {{0, 0, 0}, {0, 0, 0}},
        {{3, 0, 4}, {0.6, 0, 0.8}},
        {{0, -2, 0}, {0, -1, 0}},
    };
    for (const auto& c : cases) {
        // Copied for the same reason; {3, 0, 4} has length 5 and becomes {0.6, 0, 0.8}, while the
        // zero vector has to stay zero and not turn into NaN.
        Vec v = c.in;
        normalizeVector(v[0], v[1], v[2]);
        expectNear(v, c.out);
    }
}

TEST(QuaternionRoutines, InvertIsTheConjugate)
{
    const struct {
        Quad in, out;
    } cases[] = {
        {{2, 0, 0, 0}, {2, 0, 0, 0}},  // not divided by the length
        {{0.5, 0.5, 0.5, 0.5}, {0.5, -0.5, -0.5, -0.5}},
        {{1, 2, -3, 4}, {1, -2, 3, -4}},
    };
    for (const auto& c : cases) {
        Quad r{};
        invertQuaternion(c.in[0], c.in[1], c.in[2], c.in[3], r[0], r[1], r[2], r[3]);
        expectNear(r, c.out);
    }
}

TEST(QuaternionRoutines, HamiltonProduct)
{
    // The order of the factors matters, as the first two cases show. In the fourth, w is 1·5 − 2·6
    // − 3·7 − 4·8 = −60.
    const struct {
        Quad p, q, out;
    } cases[] = {
        {{0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}},   // i j = k
        {{0, 0, 1, 0}, {0, 1, 0, 0}, {0, 0, 0, -1}},  // j i = -k
        {{0, 0, 0, 1}, {0, 0, 0, 1}, {-1, 0, 0, 0}},  // k k = -1
        {{1, 2, 3, 4}, {5, 6, 7, 8}, {-60, 12, 30, 24}},
        {{1, 0, 0, 0}, {0.1, 0.2, 0.3, 0.4}, {0.1, 0.2, 0.3, 0.4}},
    };
    for (const auto& c : cases) {
        Quad r{};
        quaternionMultiplication(c.p[0], c.p[1], c.p[2], c.p[3], c.q[0], c.q[1], c.q[2], c.q[3], r[0], r[1], r[2],
                                 r[3]);
        expectNear(r, c.out);
    }
}

TEST(QuaternionRoutines, RotateVector)
{
    // The result is q v q*, with the conjugate and no division by the norm. That is why q = {2, 0,
    // 0, 0} stretches the vector by 2² = 4; callers that want a pure rotation must pass a unit
    // quaternion.
    const struct {
        Vec v;
        Quad q;
        Vec out;
    } cases[] = {
        {{1, 0, 0}, {kComplementaryFilterHalf, 0, 0, kComplementaryFilterHalf}, {0, 1, 0}},   // 90° about z
        {{0, 1, 0}, {kComplementaryFilterHalf, kComplementaryFilterHalf, 0, 0}, {0, 0, 1}},   // 90° about x
        {{0, 0, 1}, {kComplementaryFilterHalf, 0, kComplementaryFilterHalf, 0}, {1, 0, 0}},   // 90° about y
        {{1, 0, 0}, {2, 0, 0, 0}, {4, 0, 0}},           // scaled by the squared norm
        {{1, 2, 3}, {0, 0, 0, 1}, {-1, -2, 3}},         // 180° about z
    };
    for (const auto& c : cases) {
        Vec r{};
        rotateVectorByQuaternion(c.v[0], c.v[1], c.v[2], c.q[0], c.q[1], c.q[2], c.q[3], r[0], r[1], r[2]);
        expectNear(r, c.out);
    }
}

}  // namespace
}  // namespace imu_tools
