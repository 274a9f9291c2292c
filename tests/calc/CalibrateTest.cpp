/*
 * Checks the arithmetic of the calibration on samples handed over directly, without a log file. A
 * calibrated value is scale * reading + offset for each axis. The fit looks for the scales and
 * offsets that put the readings on a sphere of the target radius, working on a six-element beta
 * form in between. The tests go from the parts (start values, conversions, matrix inversion,
 * stillness filter) to whole results from getResults. The last ones feed it samples that it has to
 * refuse, with an error text and a neutral result.
 */
#include "calc/Calibrate.h"

#include <gtest/gtest.h>

#include <boost/numeric/ublas/matrix.hpp>
#include <boost/numeric/ublas/vector.hpp>

#include <cmath>
#include <cstdint>
#include <vector>

#include "SphereSamples.h"
#include "data/Strings.h"
#include "support/LogCapture.h"

namespace tavorin {
namespace {

using Matrix = Calibrate::Matrix;
using test::LogCapture;

// The radius that the accelerometer fit aims at; it goes into the settings and comes back as the
// result's target.
constexpr double T = 9.80665;
constexpr unsigned kNode = 7;

// One flag switches the filter for all three sensors and one the zero offsets, so a test need not
// care which sensor it uses.
CalibrationSettings settingsWith(bool filter, bool zeroOffset)
{
    return CalibrationSettings(L"log.tvlog", 100, filter, filter, filter, 2.0, 0.1, 50.0, T, 0.4905, 360.0,
                               zeroOffset, zeroOffset, zeroOffset);
}

// Each inner list must hold at least three values, as the columns are read without a check. An
// empty list gives a matrix of 0 x 3.
Matrix rows(const std::vector<std::vector<double>>& values)
{
    Matrix m(values.size(), 3);
    for (std::size_t r = 0; r < values.size(); ++r) {
        for (std::size_t c = 0; c < 3; ++c) {
            m(r, c) = values[r][c];
        }
    }
    return m;
}

Matrix repeatedRow(std::size_t count, double x, double y, double z)
{
    return rows(std::vector<std::vector<double>>(count, {x, y, z}));
}

void expectVector(const std::vector<double>& actual, const std::vector<double>& expected, double tolerance)
{
    // Guards the indexing below. A failed ASSERT leaves only this helper; the calling test goes
    // on.
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        // A tolerance of 0.0 asks for equality.
        EXPECT_NEAR(actual[i], expected[i], tolerance) << "element " << i;
    }
}

// The order, three scales and then three offsets, is that of getMinMax and of the beta
// conversions, so the vectors can be compared directly.
std::vector<double> scaleOffsetOf(const CalibrationResults& r)
{
    return {r.scaleX, r.scaleY, r.scaleZ, r.offsetX, r.offsetY, r.offsetZ};
}

TEST(CalibrateFit, NoiseFreeSphereGivesBackScaleAndOffset)
{
    const test::Axes s{1.1, 0.9, 1.05};
    const test::Axes o{0.2, -0.3, 0.1};
    const std::vector<test::Axes> readings = test::DistortedSphere(200, T, s, o);
    Matrix points(readings.size(), 3);
    for (std::size_t i = 0; i < readings.size(); ++i) {
        for (std::size_t c = 0; c < 3; ++c) {
            points(i, c) = readings[i][c];
        }
    }
    Calibrate calibrate(settingsWith(false, false));
    calibrate.SetSamples(kNode, VALUE_ACCELERATION, points);

    const CalibrationResults r = calibrate.getResults(kNode, VALUE_ACCELERATION);

    // The values that distorted the sphere are themselves the calibration that undoes the
    // distortion, so the fit must return them.
    expectVector(scaleOffsetOf(r), {s[0], s[1], s[2], o[0], o[1], o[2]}, 1e-9);
    EXPECT_LE(r.convergence, 1e-12);
    EXPECT_EQ(r.target, T);
    // No recorded configuration was set for this node, so the result names none.
    EXPECT_EQ(r.configType, CONFIG_NONE);
}

TEST(CalibrateFit, PointsOnTheTargetSphereNeedNoStep)
{
    const Matrix points = rows({{T, 0, 0}, {-T, 0, 0}, {0, T, 0}, {0, -T, 0}, {0, 0, T}, {0, 0, -T}});
    Calibrate calibrate(settingsWith(false, false));

    const std::vector<double> start = Calibrate::getMinMax(points, T);
    // The extremes already lie at -T and T on each axis, which leaves a scale of 1 and an offset
    // of 0.
    expectVector(start, {1, 1, 1, 0, 0, 0}, 0.0);
    const std::vector<double> startBeta = calibrate.scaleOffsetToBeta(VALUE_ACCELERATION, start);
    Calibrate::Vector beta(6);
    std::copy(startBeta.begin(), startBeta.end(), beta.begin());

    LogCapture log(2);
    // The points have no residual, so the first step is zero: the fit reports a convergence of 0
    // and leaves beta exactly as it was.
    EXPECT_EQ(Calibrate::getBeta(points, beta), 0.0);
    expectVector(std::vector<double>(beta.begin(), beta.end()), startBeta, 0.0);

    // The matrix library's stream form, one message over several lines.
    std::string written;
    // Joins the lines again, since the texts looked for below run across line breaks.
    for (const std::string& line : log.Lines()) {
        written += line + "\n";
    }
    // The six numbers are the two scale ratios, the three offsets and the radius T, as
    // scaleOffsetToBeta orders them.
    EXPECT_NE(written.find("beta=[6](1,1,0,0,0,9.80665)\nconfig=1\n"), std::string::npos) << written;
    EXPECT_NE(written.find("\ndbeta=[6](0,0,0,0,0,0)\nconfg=0\n"), std::string::npos) << written;
}

TEST(CalibrateFit, EmptySetEndsSingularWithNeutralResult)
{
    Calibrate calibrate(settingsWith(false, false));
    LogCapture log(0);

    // No samples were set, so the fit has an empty set and nothing to invert.
    const CalibrationResults r = calibrate.getResults(kNode, VALUE_ACCELERATION);

    EXPECT_EQ(log.Texts(),
              (std::vector<std::string>{"Error: Input matrix is singular, because cannot find a row to swap while "
                                        "eliminating zero-diagonal.",
                                        "glInvert matrix is singular"}));
    expectVector(scaleOffsetOf(r), {1, 1, 1, 0, 0, 0}, 0.0);
    // Still 1, unlike the 0 or nearly 0 of a fit that has converged.
    EXPECT_EQ(r.convergence, 1.0);
}

TEST(CalibrateFit, BetaAndScaleOffsetConvertBothWays)
{
    Calibrate calibrate(settingsWith(false, false));
    const std::vector<double> so{2, 4, 1, 1, 2, 3};
    const std::vector<double> beta = calibrate.scaleOffsetToBeta(VALUE_ACCELERATION, so);
    // Everything is divided by the x scale of 2: the ratios 4/2 and 1/2, the offsets 1/2, 2/2 and
    // 3/2, and the radius T/2. The way back takes the x scale from T / (T/2) = 2 and multiplies by
    // it.
    expectVector(beta, {2, 0.5, 0.5, 1, 1.5, T / 2}, 1e-15);
    expectVector(calibrate.betaToScaleOffset(VALUE_ACCELERATION, beta), so, 1e-15);

    // A negative scale comes out positive with its offset negated.
    expectVector(calibrate.betaToScaleOffset(VALUE_ACCELERATION, {-1, 1, 0, 0.5, 0, T}), {1, 1, 1, 0, -0.5, 0},
                 0.0);
    // Other value types work with a target of 1; a zero x scale or radius
    // counts as 1.
    expectVector(calibrate.scaleOffsetToBeta(VALUE_TEMPERATURE, {0, 2, 3, 4, 5, 6}), {2, 3, 4, 5, 6, 1}, 0.0);
    // The radius of 0 counts as 1, so the x scale is 1/1 = 1 and the other five values pass
    // through unchanged.
    expectVector(calibrate.betaToScaleOffset(VALUE_TEMPERATURE, {2, 3, 4, 5, 6, 0}), {1, 2, 3, 4, 5, 6}, 0.0);
}

TEST(CalibrateFit, GaussJordanSwapsZeroPivotsAndInverts)
{
    // Starts as true, so that the false checked below must have been written by gjInvert.
    bool singular = true;
    // The zero at the first pivot forces a row swap. Exchanging two rows twice changes nothing, so
    // this matrix is its own inverse.
    const Matrix swap = rows({{0, 1, 0}, {1, 0, 0}, {0, 0, 1}});
    const Matrix inverse = gjInvert(swap, singular);
    ASSERT_FALSE(singular);
    for (std::size_t r = 0; r < 3; ++r) {
        for (std::size_t c = 0; c < 3; ++c) {
            EXPECT_EQ(inverse(r, c), swap(r, c));
        }
    }

    // Filled by hand, because rows() makes three columns.
    Matrix twoByTwo(2, 2);
    twoByTwo(0, 0) = 0;
    twoByTwo(0, 1) = 1;
    twoByTwo(1, 0) = 1;
    twoByTwo(1, 1) = 0;
    const Matrix itself = gjInvert(twoByTwo, singular);
    ASSERT_FALSE(singular);
    EXPECT_EQ(itself(0, 1), 1.0);
    EXPECT_EQ(itself(1, 0), 1.0);
    EXPECT_EQ(itself(0, 0), 0.0);

    // The determinant is 4*13 - 7*7 + 2*3 = 9, so an inverse exists, and the product with it must
    // be the identity up to rounding.
    const Matrix general = rows({{4, 7, 2}, {3, 6, 1}, {2, 5, 3}});
    const Matrix product = boost::numeric::ublas::prod(general, gjInvert(general, singular));
    ASSERT_FALSE(singular);
    for (std::size_t r = 0; r < 3; ++r) {
        for (std::size_t c = 0; c < 3; ++c) {
            EXPECT_NEAR(product(r, c), r == c ? 1.0 : 0.0, 1e-12);
        }
    }

    Matrix one(1, 1);
    one(0, 0) = 4;
    // The smallest case: the inverse of 4 is 1/4.
    EXPECT_EQ(gjInvert(one, singular)(0, 0), 0.25);
    EXPECT_FALSE(singular);
}

TEST(CalibrateFit, GaussJordanReportsSingular)
{
    Matrix oneZero(1, 1);
    oneZero(0, 0) = 0;
    const Matrix cases[] = {
        rows({{1, 0, 2}, {3, 0, 4}, {5, 0, 6}}),  // zero column
        oneZero,
        Matrix(2, 3, 1.0),  // not square
        Matrix(0, 0),
    };
    for (const Matrix& m : cases) {
        // Starts as false for each matrix, so a true can come only from the call.
        bool singular = false;
        gjInvert(m, singular);
        EXPECT_TRUE(singular) << m.size1() << "x" << m.size2();
    }
}

TEST(CalibrateFit, FilterKeepsStillRows)
{
    // The 30 rows are all alike, so only the threshold decides. At 0.35 just the ten first rows
    // remain that the filter keeps without a comparison; at 0 or below not even those do.
    const struct {
        double threshold;
        std::size_t kept;
    } cases[] = {{0.37, 30}, {0.35, 10}, {0.0, 0}, {-1.0, 0}};
    const Matrix still = repeatedRow(30, 0, 0, T);
    for (const auto& c : cases) {
        const Matrix kept = Calibrate::filter(still, c.threshold);
        EXPECT_EQ(kept.size1(), c.kept) << c.threshold;
        // The three columns stay even when no row does.
        EXPECT_EQ(kept.size2(), 3u);
    }

    LogCapture log(1);
    // Only the message counts here. The capture begins after the loop, so it holds the text of
    // this one call.
    Calibrate::filter(still, 0.35);
    EXPECT_EQ(log.Texts(), std::vector<std::string>{"orig rows=30, new rows=10"});
}

TEST(CalibrateFit, FilterDropsMovingRowsOnly)
{
    Matrix m = repeatedRow(30, 0, 0, 1);
    m(20, 0) = 50.0;  // one jolt: the windows that hold it fail
    const Matrix kept = Calibrate::filter(m, 1.0);
    // The single jolt stays in view for ten windows and costs ten rows: 30 - 10 = 20.
    EXPECT_EQ(kept.size1(), 20u);
    EXPECT_EQ(Calibrate::filter(Matrix(0, 3), 1.0).size1(), 0u);
}

TEST(CalibrateFit, ZeroOffsetsMakeTheMeansZero)
{
    Matrix samples(20, 3);
    // Rows alternate between two values, so the first ten have the same means as all twenty and
    // the expected offsets do not depend on how many the filter keeps.
    for (std::size_t r = 0; r < 20; ++r) {
        samples(r, 0) = r % 2 == 0 ? 0.0 : 1.0;
        samples(r, 1) = r % 2 == 0 ? -0.5 : 0.0;
        samples(r, 2) = r % 2 == 0 ? 1.0 : -1.0;
    }
    Calibrate calibrate(settingsWith(true, true));
    calibrate.SetSamples(kNode, VALUE_GYROSCOPE, samples);

    const CalibrationResults r = calibrate.getResults(kNode, VALUE_GYROSCOPE);

    // The column means are 0.5, -0.25 and 0, and the offsets are their negatives. The scales stay
    // at 1, as only the offsets are determined.
    expectVector(scaleOffsetOf(r), {1, 1, 1, -0.5, 0.25, 0}, 1e-15);
    EXPECT_EQ(r.target, 0.0);
    EXPECT_EQ(r.convergence, 0.0);
    EXPECT_EQ(r.configType, CONFIG_NONE);
}

TEST(CalibrateFit, RelativeAndAbsoluteConvertWithTheRecordedConfiguration)
{
    Calibrate calibrate(settingsWith(false, false));
    Calibrate::ScaleOffsetInfo info;
    info.configType = CONFIG_ACCEL;
    info.sensorID = 3;
    info.scaleX = info.scaleY = info.scaleZ = 2.0;
    info.offsetX = info.offsetY = info.offsetZ = 3.0;
    calibrate.SetScaleOffsetInfo(kNode, VALUE_ACCELERATION, info);

    CalibrationResults r;
    r.scaleX = r.scaleY = r.scaleZ = 1.5;
    r.offsetX = r.offsetY = r.offsetZ = 0.25;
    calibrate.relToAbs(kNode, VALUE_ACCELERATION, r);
    // The relative result is applied on top of the recorded one: the scale is 1.5 * 2 = 3 and the
    // offset 1.5 * 3 + 0.25 = 4.75.
    expectVector(scaleOffsetOf(r), {3, 3, 3, 4.75, 4.75, 4.75}, 1e-15);
    // Both are taken from the record; the result had neither set before.
    EXPECT_EQ(r.configType, CONFIG_ACCEL);
    EXPECT_EQ(r.sensorID, 3);

    calibrate.absToRel(kNode, VALUE_ACCELERATION, r);
    // The way back divides the scale, 3 / 2 = 1.5, and takes the recorded offset out again, 4.75 -
    // 1.5 * 3 = 0.25.
    expectVector(scaleOffsetOf(r), {1.5, 1.5, 1.5, 0.25, 0.25, 0.25}, 1e-15);

    // No recorded configuration: unchanged.
    CalibrationResults other;
    other.scaleX = 1.5;
    // A record belongs to a node and a value type together: here the node has none, and in the
    // next call the compass has none although the accelerometer of that node does.
    calibrate.relToAbs(kNode + 1, VALUE_ACCELERATION, other);
    calibrate.absToRel(kNode, VALUE_COMPASS, other);
    EXPECT_EQ(other.scaleX, 1.5);
    EXPECT_EQ(other.configType, CONFIG_NONE);
}

TEST(CalibrateFit, OtherValueTypesGiveNeutralResults)
{
    Calibrate calibrate(settingsWith(true, false));
    // Samples are present, so the neutral result comes from the value type and not from a lack of
    // data.
    calibrate.SetSamples(kNode, VALUE_ACCELERATION_HIGH_G, repeatedRow(20, 1, 2, 3));

    const CalibrationResults r = calibrate.getResults(kNode, VALUE_ACCELERATION_HIGH_G);

    EXPECT_EQ(r.configType, CONFIG_NONE);
    // This is -1 seen as an unsigned 32-bit number.
    EXPECT_EQ(static_cast<std::uint32_t>(r.sensorID), 4294967295u);
    EXPECT_EQ(r.target, 1.0);
    EXPECT_EQ(r.convergence, 1.0);
    expectVector(scaleOffsetOf(r), {1, 1, 1, 0, 0, 0}, 0.0);
    expectVector(calibrate.getZeroOffset(kNode, VALUE_ACCELERATION_HIGH_G), {0, 0, 0}, 0.0);
    EXPECT_TRUE(calibrate.getNorms(kNode, VALUE_ACCELERATION_HIGH_G).empty());
}

TEST(CalibrateFit, NormsCoverEveryUnfilteredRow)
{
    Calibrate calibrate(settingsWith(true, false));
    calibrate.SetSamples(kNode, VALUE_COMPASS, rows({{3, 4, 0}, {0, 0, -2}}));

    // The filter is on, but both rows count: sqrt(9 + 16) = 5 and 2.
    expectVector(calibrate.getNorms(kNode, VALUE_COMPASS), {5, 2}, 0.0);
    // The scales are 2, 1, 1 and the offsets 0, 0, 1. The first row becomes (6, 4, 1) and the
    // second (0, 0, -1), whose norm is 1.
    expectVector(calibrate.getAppliedNorms(kNode, VALUE_COMPASS, {2, 1, 1, 0, 0, 1}), {std::sqrt(36.0 + 16 + 1), 1},
                 1e-15);
    // A node without samples gives an empty list.
    EXPECT_TRUE(calibrate.getNorms(kNode + 1, VALUE_COMPASS).empty());
}

// Still poses along the six axis directions, each held for 30 rows, as a
// sensor with the given scale and offset reports them.
Matrix stillPoses(double radius, const test::Axes& scale, const test::Axes& offset)
{
    const test::Axes directions[] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    std::vector<std::vector<double>> values;
    for (const test::Axes& d : directions) {
        // Each pose lasts well beyond the ten rows that a change can cost in the filter, so still
        // rows of every direction are left for the fit.
        for (int k = 0; k < 30; ++k) {
            // The calibration solved for the reading. With scale 1.1 and offset 0.2 the first pose
            // reads (9.80665 - 0.2) / 1.1 = 8.7333 on x, and 1.1 * 8.7333 + 0.2 leads back to the
            // radius.
            values.push_back({(radius * d[0] - offset[0]) / scale[0], (radius * d[1] - offset[1]) / scale[1],
                              (radius * d[2] - offset[2]) / scale[2]});
        }
    }
    return rows(values);
}

TEST(CalibrateFitConditions, GoodStillPosesGiveTheScaleAndOffsetBack)
{
    const test::Axes s{1.1, 0.9, 1.05};
    const test::Axes o{0.2, -0.3, 0.1};
    Calibrate calibrate(settingsWith(true, false));
    calibrate.SetSamples(kNode, VALUE_ACCELERATION, stillPoses(T, s, o));

    const CalibrationResults r = calibrate.getResults(kNode, VALUE_ACCELERATION);

    // The poses cover both directions of each axis, so none of the conditions for a refusal
    // applies.
    EXPECT_EQ(r.error, L"");
    expectVector(scaleOffsetOf(r), {s[0], s[1], s[2], o[0], o[1], o[2]}, 1e-4);
}

// One set of compass samples that getResults must refuse. `reason` holds only the beginning of the
// error, so the rest of the wording is left open.
struct RefusedCase {
    const char* name;
    Matrix samples;
    double threshold;    // of the stillness filter
    const char* reason;  // start of the error
};

// A compass that stays put with noise above the filter's threshold: only the
// ten always-kept first rows remain.
Matrix noisyStillCompass()
{
    std::vector<std::vector<double>> values;
    for (int k = 0; k < 200; ++k) {
        // k % 3 - 1 runs through -1, 0 and 1, so the noise is -0.001, 0 or 0.001, far above the
        // case's threshold of 1e-6.
        const double noise = (k % 3 - 1) * 1e-3;
        values.push_back({0.2 + noise, -0.01 - noise, -0.4 + 2 * noise});
    }
    return rows(values);
}

// Works on its own copy, so the matrix passed in stays as it is.
Matrix withNaN(Matrix m)
{
    // Among the first ten rows, which the filter always keeps.
    m(3, 1) = std::nan("");
    return m;
}

// Six poses, but all on the upper half of the sphere.
Matrix upperHalfOnly()
{
    const double r = 0.4905;
    // No z component is negative. The directions all differ, so the set is not refused for having
    // too few poses.
    const test::Axes directions[] = {{1, 0, 1}, {-1, 0, 1}, {0, 1, 1}, {0, -1, 1}, {0, 0, 1}, {1, 1, 2}};
    std::vector<std::vector<double>> values;
    for (const test::Axes& d : directions) {
        // Dividing by the length puts each direction on the sphere of radius r: (1, 0, 1) has
        // length 1.414 and gives 0.347 on x and z.
        const double n = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
        for (int k = 0; k < 30; ++k) {
            values.push_back({r * d[0] / n, r * d[1] / n, r * d[2] / n});
        }
    }
    return rows(values);
}

class RefusedFit : public testing::TestWithParam<RefusedCase> {};

TEST_P(RefusedFit, EndsWithAnErrorAndANeutralResult)
{
    CalibrationSettings settings = settingsWith(true, false);
    // The samples are given as compass readings, so this is the threshold that applies to them.
    settings.compassThresh = GetParam().threshold;
    Calibrate calibrate(settings);
    calibrate.SetSamples(kNode, VALUE_COMPASS, GetParam().samples);
    LogCapture log(0);

    const CalibrationResults r = calibrate.getResults(kNode, VALUE_COMPASS);

    // A position of 0 means that the error starts with the expected reason.
    EXPECT_EQ(r.error.rfind(utils::str2wstr(GetParam().reason), 0), 0u) << utils::wstr2str(r.error);
    expectVector(scaleOffsetOf(r), {1, 1, 1, 0, 0, 0}, 0.0);
    const std::vector<std::string> texts = log.Texts();
    // Calling back() on an empty vector is undefined, so the test must stop here if nothing was
    // logged.
    ASSERT_FALSE(texts.empty());
    // Only the last message is compared, as the steps before the refusal may log as well.
    EXPECT_EQ(texts.back().rfind("Calibration of the compass of node 7 refused: ", 0), 0u) << texts.back();
}

// The first case keeps ten rows of one pose. The second is complete apart from a NaN that reaches
// the fit and spoils it. The third lacks one side of the sphere.
INSTANTIATE_TEST_SUITE_P(
    Cases, RefusedFit,
    testing::Values(RefusedCase{"OnlyTheFirstTenRowsKept", noisyStillCompass(), 1e-6,
                                "only 1 distinct still poses in 10 still rows"},
                    RefusedCase{"MisalignedLog", withNaN(stillPoses(0.4905, {1, 1, 1}, {0, 0, 0})), 1.0,
                                "the fit gave no finite"},
                    RefusedCase{"UpperHalfOnly", upperHalfOnly(), 1.0, "no still pose points toward -z"}),
    [](const testing::TestParamInfo<RefusedCase>& info) { return info.param.name; });

TEST(CalibrateFitConditions, ZeroOffsetNeedsStillRows)
{
    CalibrationSettings settings = settingsWith(true, true);
    // A zero threshold keeps no row at all.
    settings.gyroThresh = 0.0;
    Calibrate calibrate(settings);
    LogCapture log(0);
    // Without samples of the sensor there is nothing to refuse.
    EXPECT_EQ(calibrate.getResults(kNode, VALUE_GYROSCOPE).error, L"");
    calibrate.SetSamples(kNode, VALUE_GYROSCOPE, repeatedRow(20, 1, 2, 3));
    // All 20 rows are still, but the zero threshold lets none through, and a mean needs at least
    // one.
    EXPECT_EQ(calibrate.getResults(kNode, VALUE_GYROSCOPE).error, L"no still rows");

    // Above zero, so the ten first rows are kept again, among them row 3 with the NaN, which makes
    // the mean of its column NaN too.
    settings.gyroThresh = 1e-9;
    calibrate.UpdateSettings(settings);
    calibrate.SetSamples(kNode, VALUE_GYROSCOPE, withNaN(repeatedRow(20, 1, 2, 3)));
    EXPECT_EQ(calibrate.getResults(kNode, VALUE_GYROSCOPE).error, L"the offsets are not finite");
}

}  // namespace
}  // namespace tavorin
