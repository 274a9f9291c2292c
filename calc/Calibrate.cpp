/*
 * Works out a scale and an offset per axis for the accelerometer, compass and gyroscope of a node
 * from its recorded rows. getResults runs the whole path: optional filtering, then either a plain
 * zero offset, or a sphere fit that starts from the minimum and maximum and is checked by
 * sphereFitProblem. Finally relToAbs combines the result with the scale and offset already in use.
 * SetSamples and SetScaleOffsetInfo have to supply their data beforehand; without it the lookups
 * return null and the steps fall back to neutral values. The static methods hold the mathematics,
 * and the overloads taking node and type feed them from the stored samples.
 */
#include "calc/Calibrate.h"
#include "calc/CalibrateSampleStore.h"

#include <boost/numeric/ublas/io.hpp>
#include <boost/numeric/ublas/matrix.hpp>
#include <boost/numeric/ublas/matrix_proxy.hpp>
#include <boost/numeric/ublas/vector.hpp>

#include <algorithm>
#include <cmath>
#include <sstream>

#include "dll/DebugLog.h"

namespace tavorin {

namespace ublas = boost::numeric::ublas;

namespace {

// The row being judged plus the ten before it.
constexpr std::size_t kWindowRows = 11;
// The window mean divides by this, not by the eleven rows it sums.
constexpr double kWindowDivisor = 10.0;
// Compared with the squared length of the step, so the fit stops once the step itself is no longer
// than 1e-6.
constexpr double kConvergedStep = 1e-12;
// Ends a fit that keeps moving; getBeta then returns the size of its last step.
constexpr int kMaxIterations = 100;
// A sphere fit needs still poses all around the sphere: at least this many,
constexpr std::size_t kLeastPoses = 6;
// told apart by at least this fraction of the target (about 30° on the
// sphere),
constexpr double kPoseSeparation = 0.5;
// with one within 60° of each axis and of its opposite.
constexpr double kAxisReach = 0.5;

// Used for the log text only. Anything but acceleration and compass is called a gyroscope.
const wchar_t* sensorName(ValueType t)
{
    switch (t) {
    case VALUE_ACCELERATION:
        return L"accelerometer";
    case VALUE_COMPASS:
        return L"compass";
    default:
        return L"gyroscope";
    }
}

bool finiteNumbers(const std::vector<double>& values)
{
    return std::all_of(values.begin(), values.end(), [](double v) { return std::isfinite(v); });
}

// A fitted row of results back into the record's three axes.
void setScaleOffset(CalibrationResults& r, const std::vector<double>& so)
{
    // The layout of the `so` vectors in this file: three scales, then three offsets, applied as
    // scale * raw + offset.
    r.scaleX = so[0];
    r.scaleY = so[1];
    r.scaleZ = so[2];
    r.offsetX = so[3];
    r.offsetY = so[4];
    r.offsetZ = so[5];
}

}  // namespace

// Gauss-Jordan elimination on the matrix with the identity appended: the row operations that turn
// the left half into the identity turn the right half into the inverse. Callers must look at
// `singular` before using the result, because on failure it is an empty matrix, a zero, or the
// half-worked n by 2n matrix.
template <class T>
ublas::matrix<T> gjInvert(const ublas::matrix<T>& a, bool& singular)
{
    const std::size_t n = a.size1();
    if (n == 0 || n != a.size2()) {
        singular = true;
        return ublas::matrix<T>();
    }
    if (n == 1) {
        singular = a(0, 0) == T(0);
        ublas::matrix<T> inverse(1, 1);
        inverse(0, 0) = singular ? T(0) : T(1) / a(0, 0);
        return inverse;
    }
    ublas::matrix<T> work(n, 2 * n, T(0));
    for (std::size_t i = 0; i < n; ++i) {
        for (std::size_t j = 0; j < n; ++j) {
            work(i, j) = a(i, j);
        }
        work(i, n + i) = T(1);
    }
    for (std::size_t k = 0; k < n; ++k) {
        // Rows are exchanged only when the pivot is exactly zero, not to find the largest one. The
        // search looks below k because the rows above are already finished.
        if (work(k, k) == T(0)) {
            std::size_t swap = k + 1;
            while (swap < n && work(swap, k) == T(0)) {
                ++swap;
            }
            if (swap == n) {
                TAVORIN_LOG(-1, L"Error: Input matrix is singular, because cannot find a row to swap while "
                                L"eliminating zero-diagonal.");
                singular = true;
                return work;
            }
            // The exchange covers all 2n columns, so the appended half stays in step with the left
            // one.
            for (std::size_t j = 0; j < 2 * n; ++j) {
                std::swap(work(k, j), work(swap, j));
            }
        }
        // Copied by value, since dividing the row overwrites work(k, k). The factor below is
        // copied for the same reason.
        const T pivot = work(k, k);
        ublas::row(work, k) /= pivot;
        for (std::size_t i = 0; i < n; ++i) {
            const T factor = work(i, k);
            if (i != k && factor != T(0)) {
                ublas::row(work, i) -= factor * ublas::row(work, k);
            }
        }
    }
    singular = false;
    // The left half is now the identity; columns n to 2n - 1 hold the inverse.
    return ublas::subrange(work, 0, n, n, 2 * n);
}

// The template is defined in this source file, so other translation units can link only against
// the types instantiated here.
template ublas::matrix<double> gjInvert<double>(const ublas::matrix<double>&, bool&);

Calibrate::Calibrate(const CalibrationSettings& settings)
    : settings_(settings), samples_(std::make_unique<SampleStore>())
{
}

// Defined here because destroying the unique_ptr needs the complete SampleStore type, which this
// file includes.
Calibrate::~Calibrate() = default;

// Replaces earlier rows of the same node and type. Types outside the range from acceleration to
// gyroscope are ignored, as they would index past the per-type array; samples() applies the same
// limits.
void Calibrate::SetSamples(unsigned node, ValueType type, const Matrix& samples)
{
    if (type >= VALUE_ACCELERATION && type <= VALUE_GYROSCOPE) {
        samples_->byType[type - VALUE_ACCELERATION][node] = samples;
    }
}

void Calibrate::SetScaleOffsetInfo(unsigned node, ValueType type, const ScaleOffsetInfo& info)
{
    scaleOffsets_[node][type] = info;
}

// Keeps a row when the absolute deviations from the window mean, summed over the window and over
// all columns, stay below 10 * threshold * columns. With a threshold of 0.02 and three columns the
// limit is 0.6. The order of the kept rows is unchanged.
Calibrate::Matrix Calibrate::filter(const Matrix& m, double threshold)
{
    const std::size_t columns = m.size2();
    std::vector<std::size_t> kept;
    kept.reserve(m.size1());
    for (std::size_t i = 0; i < m.size1(); ++i) {
        // Rows 0 to 9 have no full window behind them. They are kept without looking at their
        // values, provided the threshold is positive and there are columns.
        if (i + 1 < kWindowRows) {
            if (double(i + 1) * threshold * double(columns) > 0.0) {
                kept.push_back(i);
            }
            continue;
        }
        const std::size_t first = i + 1 - kWindowRows;
        double deviation = 0.0;
        for (std::size_t c = 0; c < columns; ++c) {
            double sum = 0.0;
            for (std::size_t r = first; r <= i; ++r) {
                sum += m(r, c);
            }
            const double mean = sum / kWindowDivisor;
            for (std::size_t r = first; r <= i; ++r) {
                deviation += std::fabs(m(r, c) - mean);
            }
        }
        // Strictly greater, so a threshold of zero keeps nothing, and a deviation that is NaN
        // drops the row.
        if (kWindowDivisor * threshold * double(columns) > deviation) {
            kept.push_back(i);
        }
    }
    Matrix result(kept.size(), columns);
    for (std::size_t r = 0; r < kept.size(); ++r) {
        ublas::row(result, r) = ublas::row(m, kept[r]);
    }
    TAVORIN_LOG(1, L"orig rows=" << m.size1() << L", new rows=" << result.size1());
    return result;
}

// Maps the lowest value of each column to -target and the highest to +target. For -4 to 6 and a
// target of 10 the scale is 20 / 10 = 2 and the offset -10 + 8 = -2, so -4 becomes -10 and 6
// becomes 10. Without rows, or with a column count other than three, the result is scale 1 and
// offset 0.
std::vector<double> Calibrate::getMinMax(const Matrix& m, const double& target)
{
    std::vector<double> so{1, 1, 1, 0, 0, 0};
    if (m.size2() != 3 || m.size1() == 0) {
        return so;
    }
    for (std::size_t c = 0; c < 3; ++c) {
        const auto column = ublas::column(m, c);
        const auto [low, high] = std::minmax_element(column.begin(), column.end());
        if (*low != *high) {
            so[c] = 2.0 * target / (*high - *low);
            so[c + 3] = -target - *low * so[c];
        } else {
            // A constant column has no range to divide by. Its scale stays 1 and the offset alone
            // moves the value to -target.
            so[c + 3] = -target - *low;
        }
    }
    return so;
}

// The offsets are the negated column means, so that adding them centres the data on zero. Without
// usable rows they are zero.
std::vector<double> Calibrate::getZeroOffset(const Matrix& m)
{
    std::vector<double> offsets(3, 0.0);
    const std::size_t n = m.size1();
    if (m.size2() != 3 || n == 0) {
        return offsets;
    }
    for (std::size_t c = 0; c < 3; ++c) {
        double mean = 0.0;
        for (std::size_t r = 0; r < n; ++r) {
            mean += m(r, c) / double(n);
        }
        offsets[c] = -mean;
    }
    return offsets;
}

// Beta holds the y and z scales relative to x, the three offsets and the radius. The x scale is
// fixed at 1, because a common factor on all six numbers would otherwise leave the fit
// undetermined. A residual is the squared distance from the centre minus the squared radius, so it
// is zero for a row on the sphere.
Calibrate::Vector Calibrate::getResiduals(const Matrix& m, const Vector& beta)
{
    Vector residuals(m.size1());
    for (std::size_t i = 0; i < m.size1(); ++i) {
        const double x = m(i, 0) + beta(2);
        const double y = beta(0) * m(i, 1) + beta(3);
        const double z = beta(1) * m(i, 2) + beta(4);
        residuals(i) = x * x + y * y + z * z - beta(5) * beta(5);
    }
    return residuals;
}

// The partial derivatives of getResiduals, one column per entry of beta. A change to the model
// there must be repeated here, or the steps of getBeta point the wrong way.
Calibrate::Matrix Calibrate::getJacobian(const Matrix& m, const Vector& beta)
{
    Matrix jacobian(m.size1(), 6);
    for (std::size_t i = 0; i < m.size1(); ++i) {
        const double y = beta(0) * m(i, 1) + beta(3);
        const double z = beta(1) * m(i, 2) + beta(4);
        jacobian(i, 0) = 2.0 * m(i, 1) * y;
        jacobian(i, 1) = 2.0 * m(i, 2) * z;
        jacobian(i, 2) = 2.0 * (m(i, 0) + beta(2));
        jacobian(i, 3) = 2.0 * y;
        jacobian(i, 4) = 2.0 * z;
        jacobian(i, 5) = -2.0 * beta(5);
    }
    return jacobian;
}

double Calibrate::squaredSum(Vector v)
{
    return ublas::inner_prod(v, v);
}

// Gauss-Newton: each pass solves the normal equations for a step and adds it to beta, which is
// both the starting guess and the result. Returns the squared length of the last step, or 1 if no
// step could be made.
double Calibrate::getBeta(const Matrix& m, Vector& beta)
{
    double convergence = 1.0;
    TAVORIN_LOG(2, L"beta=" << beta << L"\nconfig=" << convergence);
    for (int iteration = 0; iteration < kMaxIterations; ++iteration) {
        const Matrix jacobian = getJacobian(m, beta);
        const Vector residuals = getResiduals(m, beta);
        // Extended precision: the sums over many rows of large products lose
        // the small differences the step is made of.
        Matrix normal(6, 6);
        for (std::size_t a = 0; a < 6; ++a) {
            for (std::size_t b = 0; b < 6; ++b) {
                long double sum = 0.0L;
                for (std::size_t r = 0; r < jacobian.size1(); ++r) {
                    sum += static_cast<long double>(jacobian(r, a)) * jacobian(r, b);
                }
                normal(a, b) = static_cast<double>(sum);
            }
        }
        bool singular = false;
        const Matrix inverse = gjInvert(normal, singular);
        // The inverse is unusable, so beta keeps the value of the previous pass. Without rows the
        // normal matrix is all zeros, and this happens in the first pass.
        if (singular) {
            TAVORIN_LOG(0, L"glInvert matrix is singular");
            return convergence;
        }
        TAVORIN_LOG(3, L"inv=" << inverse);
        const Vector gradient = -ublas::prod(ublas::trans(jacobian), residuals);
        const Vector step = ublas::prod(inverse, gradient);
        beta += step;
        convergence = squaredSum(step);
        TAVORIN_LOG(2, L"beta=" << beta << L"\ndbeta=" << step << L"\nconfg=" << convergence);
        // Written as a negation so that a NaN step also ends the loop.
        if (!(convergence > kConvergedStep)) {
            break;
        }
    }
    return convergence;
}

std::vector<double> Calibrate::getNorms(const Matrix& m)
{
    std::vector<double> norms(m.size1());
    for (std::size_t i = 0; i < m.size1(); ++i) {
        norms[i] = std::sqrt(m(i, 0) * m(i, 0) + m(i, 1) * m(i, 1) + m(i, 2) * m(i, 2));
    }
    return norms;
}

// The length of each row after scaling and shifting. For rows that fit the sphere well it lies
// near the target, so it can be compared with getNorms of the raw rows.
std::vector<double> Calibrate::getAppliedNorms(const Matrix& m, const std::vector<double>& so)
{
    std::vector<double> norms(m.size1());
    for (std::size_t i = 0; i < m.size1(); ++i) {
        const double x = so[0] * m(i, 0) + so[3];
        const double y = so[1] * m(i, 1) + so[4];
        const double z = so[2] * m(i, 2) + so[5];
        norms[i] = std::sqrt(x * x + y * y + z * z);
    }
    return norms;
}

// Gathers the four settings of one sensor. `out` is written only when the result is true, so
// callers initialise it themselves.
bool Calibrate::typeSettings(ValueType t, TypeSettings& out) const
{
    const CalibrationSettings& s = settings_;
    switch (t) {
    case VALUE_ACCELERATION:
        out = {s.accelFilter, s.accelThresh, s.accelTarget, s.accelZeroOffset};
        return true;
    case VALUE_COMPASS:
        out = {s.compassFilter, s.compassThresh, s.compassTarget, s.compassZeroOffset};
        return true;
    case VALUE_GYROSCOPE:
        out = {s.gyroFilter, s.gyroThresh, s.gyroTarget, s.gyroZeroOffset};
        return true;
    default:
        return false;
    }
}

double Calibrate::target(ValueType t) const
{
    TypeSettings type{};
    return typeSettings(t, type) ? type.target : 1.0;
}

// Returns a pointer into the store, not a copy, so a later SetSamples for the same node and type
// changes what it points to. Null means that nothing was set.
const Calibrate::Matrix* Calibrate::samples(unsigned node, ValueType t) const
{
    if (t < VALUE_ACCELERATION || t > VALUE_GYROSCOPE) {
        return nullptr;
    }
    const auto& byNode = samples_->byType[t - VALUE_ACCELERATION];
    const auto found = byNode.find(node);
    return found == byNode.end() ? nullptr : &found->second;
}

// The rows the fits work on, filtered if the settings of the type ask for it. Missing samples
// become a matrix of zero rows and three columns, which getMinMax and getZeroOffset answer with
// neutral values. The filter runs again on each call.
Calibrate::Matrix Calibrate::workingData(unsigned node, ValueType t) const
{
    const Matrix* m = samples(node, t);
    const Matrix data = m ? *m : Matrix(0, 3);
    TypeSettings type{};
    if (typeSettings(t, type) && type.filter) {
        return filter(data, type.threshold);
    }
    return data;
}

const Calibrate::ScaleOffsetInfo* Calibrate::info(unsigned node, ValueType t) const
{
    const auto byNode = scaleOffsets_.find(node);
    if (byNode == scaleOffsets_.end()) {
        return nullptr;
    }
    const auto found = byNode->second.find(t);
    return found == byNode->second.end() ? nullptr : &found->second;
}

std::vector<double> Calibrate::getMinMax(unsigned node, ValueType t) const
{
    TypeSettings type{};
    if (!typeSettings(t, type)) {
        return {1, 1, 1, 0, 0, 0};
    }
    return getMinMax(workingData(node, t), type.target);
}

std::vector<double> Calibrate::getZeroOffset(unsigned node, ValueType t) const
{
    TypeSettings type{};
    if (!typeSettings(t, type)) {
        return {0, 0, 0};
    }
    return getZeroOffset(workingData(node, t));
}

double Calibrate::getBeta(unsigned node, ValueType t, Vector& beta) const
{
    TypeSettings type{};
    if (!typeSettings(t, type)) {
        return 1.0;
    }
    return getBeta(workingData(node, t), beta);
}

// Copies beta into a ublas vector for the fit and the fitted values back. The vector must hold the
// six entries that scaleOffsetToBeta produces.
double Calibrate::getBeta(unsigned node, ValueType t, std::vector<double>& beta) const
{
    Vector working(beta.size());
    std::copy(beta.begin(), beta.end(), working.begin());
    const double convergence = getBeta(node, t, working);
    std::copy(working.begin(), working.end(), beta.begin());
    return convergence;
}

// Uses the stored rows without the filter, so norm i belongs to sample row i. getAppliedNorms does
// the same.
std::vector<double> Calibrate::getNorms(unsigned node, ValueType t) const
{
    const Matrix* m = samples(node, t);
    return m ? getNorms(*m) : std::vector<double>();
}

std::vector<double> Calibrate::getAppliedNorms(unsigned node, ValueType t, const std::vector<double>& so) const
{
    const Matrix* m = samples(node, t);
    return m ? getAppliedNorms(*m, so) : std::vector<double>();
}

// Divides everything by the x scale, which the fit holds at 1; the target becomes the radius. With
// a target of 10, {2, 4, 1, 6, 8, -2} becomes {2, 0.5, 3, 4, -1, 5}. A zero x scale is treated as
// 1.
std::vector<double> Calibrate::scaleOffsetToBeta(ValueType t, const std::vector<double>& so) const
{
    const double s0 = so[0] == 0.0 ? 1.0 : so[0];
    return {so[1] / s0, so[2] / s0, so[3] / s0, so[4] / s0, so[5] / s0, target(t) / s0};
}

// The reverse of scaleOffsetToBeta: the x scale is the one that brings the fitted radius to the
// target. A radius of 5 and a target of 10 give 2, which multiplies the other entries back to {2,
// 4, 1, 6, 8, -2}.
std::vector<double> Calibrate::betaToScaleOffset(ValueType t, const std::vector<double>& beta) const
{
    const double s0 = beta[5] == 0.0 ? 1.0 : target(t) / beta[5];
    std::vector<double> so{s0, s0 * beta[0], s0 * beta[1], s0 * beta[2], s0 * beta[3], s0 * beta[4]};
    // A sphere fit cannot tell an axis from its mirror image.
    for (std::size_t axis = 0; axis < 3; ++axis) {
        // Changing the sign of scale and offset together only negates the corrected value, so its
        // square and the fit stay the same. sphereFitProblem accepts positive scales only.
        if (so[axis] < 0.0) {
            so[axis] = -so[axis];
            so[axis + 3] = -so[axis + 3];
        }
    }
    return so;
}

// Chains the new correction behind the current one. With current scale 2 and offset 3, and new
// scale 4 and offset 5, the result is scale 8 and offset 3 * 4 + 5 = 17: raw 1 gives 25 either
// way. The offsets must come first, as they need the new scale before it is multiplied.
void Calibrate::relToAbs(unsigned node, ValueType t, CalibrationResults& r) const
{
    const ScaleOffsetInfo* current = info(node, t);
    if (!current) {
        return;
    }
    r.offsetX = current->offsetX * r.scaleX + r.offsetX;
    r.offsetY = current->offsetY * r.scaleY + r.offsetY;
    r.offsetZ = current->offsetZ * r.scaleZ + r.offsetZ;
    r.scaleX *= current->scaleX;
    r.scaleY *= current->scaleY;
    r.scaleZ *= current->scaleZ;
    r.configType = static_cast<ConfigType>(current->configType);
    r.sensorID = static_cast<std::int32_t>(current->sensorID);
}

// Undoes relToAbs for scale and offset: 8 and 17 with a current 2 and 3 give 8 / 2 = 4 and 17 - 3
// * 4 = 5. The scale has to be divided first because the offset uses the relative one. A current
// scale of zero skips the division.
void Calibrate::absToRel(unsigned node, ValueType t, CalibrationResults& r) const
{
    const ScaleOffsetInfo* current = info(node, t);
    if (!current) {
        return;
    }
    const auto toRelative = [](double& scale, double& offset, double infoScale, double infoOffset) {
        if (infoScale != 0.0) {
            scale /= infoScale;
        }
        offset -= infoOffset * scale;
    };
    toRelative(r.scaleX, r.offsetX, current->scaleX, current->offsetX);
    toRelative(r.scaleY, r.offsetY, current->scaleY, current->offsetY);
    toRelative(r.scaleZ, r.offsetZ, current->scaleZ, current->offsetZ);
}

CalibrationResults Calibrate::getResults(unsigned node, ValueType t) const
{
    CalibrationResults results;
    TypeSettings type{};
    // A sensor the log has no samples of keeps the neutral result silently.
    const Matrix* raw = samples(node, t);
    // Only a sensor with stored rows can be refused. Without rows the fit starts at scale 1 and
    // offset 0, finds a singular matrix at once and comes back with the same values.
    const bool known = typeSettings(t, type) && raw != nullptr && raw->size1() > 0;
    std::vector<double> so;
    if (typeSettings(t, type) && type.zeroOffset) {
        const Matrix data = workingData(node, t);
        const std::vector<double> offsets = getZeroOffset(data);
        so = {1, 1, 1, offsets[0], offsets[1], offsets[2]};
        results.target = 0.0;
        results.convergence = 0.0;
        // There were rows, but the filter dropped all of them.
        if (known && data.size1() == 0) {
            results.error = L"no still rows";
        } else if (known && !finiteNumbers(so)) {
            results.error = L"the offsets are not finite";
        }
    } else {
        // The minimum and maximum give the fit its starting point; getBeta then refines it in
        // place.
        std::vector<double> beta = scaleOffsetToBeta(t, getMinMax(node, t));
        results.convergence = getBeta(node, t, beta);
        so = betaToScaleOffset(t, beta);
        results.target = target(t);
        if (known) {
            results.error = sphereFitProblem(workingData(node, t), so, results.target);
        }
    }
    // A refused fit is not copied, so the record keeps its initial scale and offset and carries
    // the reason in `error`.
    if (results.error.empty()) {
        setScaleOffset(results, so);
    } else {
        TAVORIN_LOG(0, L"Calibration of the " << sensorName(t) << L" of node " << node << L" refused: "
                                              << results.error);
    }
    // Runs for refused results too. If their scale is 1 and their offset 0, this yields exactly
    // the current values of the sensor.
    relToAbs(node, t, results);
    return results;
}

// Returns the reason to refuse a fit, or an empty string to accept it. The checks build on each
// other: the scales must be finite and positive before the last step may divide by them, and
// enough poses must exist before their directions are judged.
std::wstring Calibrate::sphereFitProblem(const Matrix& m, const std::vector<double>& so, double target)
{
    if (so.size() != 6 || !finiteNumbers(so) || !(so[0] > 0.0 && so[1] > 0.0 && so[2] > 0.0)) {
        return L"the fit gave no finite scale and offset";
    }
    if (m.size2() != 3) {
        return L"no still rows";
    }
    // Poses: rows apart from every pose found before them.
    const double separation = kPoseSeparation * std::fabs(target);
    // Holds row numbers. The first row becomes a pose because there is nothing to compare it with;
    // a later one is added only if it is far enough from all poses so far. With a target of 10
    // that means at least 5.
    std::vector<std::size_t> poses;
    for (std::size_t r = 0; r < m.size1(); ++r) {
        const bool distinct = std::all_of(poses.begin(), poses.end(), [&](std::size_t p) {
            const double dx = m(r, 0) - m(p, 0);
            const double dy = m(r, 1) - m(p, 1);
            const double dz = m(r, 2) - m(p, 2);
            return std::sqrt(dx * dx + dy * dy + dz * dz) >= separation;
        });
        if (distinct) {
            poses.push_back(r);
        }
    }
    if (poses.size() < kLeastPoses) {
        std::wostringstream reason;
        reason << L"only " << poses.size() << L" distinct still poses in " << m.size1() << L" still rows, "
               << kLeastPoses << L" needed";
        return reason.str();
    }
    // Directions seen from the centre of the fitted sphere, in raw units.
    const wchar_t* const axisNames[] = {L"+x", L"-x", L"+y", L"-y", L"+z", L"-z"};
    // Two flags per axis, in the order of axisNames: 2c for the positive direction and 2c + 1 for
    // the negative one.
    bool reached[6] = {};
    for (const std::size_t p : poses) {
        double d[3];
        double norm = 0.0;
        for (std::size_t c = 0; c < 3; ++c) {
            // The centre lies at -offset / scale in raw units, so subtracting it adds offset /
            // scale. Scale 2 and offset -2 put it at 1, halfway between -4 and 6.
            d[c] = m(p, c) + so[c + 3] / so[c];
            norm += d[c] * d[c];
        }
        norm = std::sqrt(norm);
        // A pose exactly at the centre has no direction and would divide by zero.
        if (!(norm > 0.0)) {
            continue;
        }
        for (std::size_t c = 0; c < 3; ++c) {
            // d[c] / norm is the cosine of the angle to the axis, and 0.5 is the cosine of 60°.
            // One pose can serve several axes: a direction along (1, 1, 1) has 0.577 on each and
            // reaches +x, +y and +z.
            reached[2 * c] = reached[2 * c] || d[c] / norm >= kAxisReach;
            reached[2 * c + 1] = reached[2 * c + 1] || d[c] / norm <= -kAxisReach;
        }
    }
    // Reports only the first direction missing, in the order +x, -x, +y, -y, +z, -z.
    for (std::size_t a = 0; a < 6; ++a) {
        if (!reached[a]) {
            return std::wstring(L"no still pose points toward ") + axisNames[a];
        }
    }
    return {};
}

}  // namespace tavorin
