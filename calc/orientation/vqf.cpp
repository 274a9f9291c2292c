/*
 * Estimates orientation from gyroscope, accelerometer and magnetometer samples, kept as three
 * factors: the integrated gyroscope quaternion, an inclination correction and a heading offset
 * delta. Their product Qz(delta) ⊗ accQuat ⊗ gyrQuat is the full orientation. An update runs
 * gyroscope, accelerometer, magnetometer in that order, since each step rotates its vector with
 * what the previous ones have just produced. The accelerometer step also drives a Kalman filter
 * for the gyroscope bias, which the next gyroscope step subtracts. setup derives the coefficients
 * from parameters and sampling times and then resets the state, so changing either that way loses
 * the orientation; the single setters keep it.
 */
#include "calc/orientation/vqf.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "dll/OrientationSettings.h"

// The start-up of every filter is marked by NaN; finite-math builds drop the
// NaN tests and give entirely different results.
#if defined(__FAST_MATH__) || (defined(__FINITE_MATH_ONLY__) && __FINITE_MATH_ONLY__)
#error "VQF needs IEEE NaN semantics: build without -ffast-math / -ffinite-math-only"
#endif

// The rounding of every expression below is part of the method: the order of
// the terms and divisions (not multiplications by reciprocals) are kept on
// purpose, since threshold decisions depend on the last bit.

namespace tavorin {
namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kDegToRad = kPi / 180.0;
// √(covariance unit) → rad/s, two divisions in this order.
constexpr double kSigmaUnitToRad = (kPi / 100.0) / 180.0;
// rad/s → units of 0.01 °/s.
constexpr double kRadToSigmaUnit = 18000.0 / kPi;
constexpr double kSqrt2 = 1.4142135623730951;
// Butterworth cut-off factor: fc = kButterworthFactor / tau.
constexpr double kButterworthFactor = kSqrt2 / (2.0 * kPi);
// About 2.2e-16; serves as the zero limit for rates, vector norms and determinants.
constexpr double kEps = std::numeric_limits<double>::epsilon();
constexpr double kVqfNaN = std::numeric_limits<double>::quiet_NaN();
// Lower limit of the w component of the inclination correction.
constexpr double kMinCorrectionW = 1e-6;
// Keeps the division in setup finite when the forgetting factor is 0.
constexpr double kMinVerticalForgettingFactor = 1e-10;
// °/s → units of 0.01 °/s.
constexpr double kSigmaUnitsPerDegPerS = 100.0;
// The bias standard deviation (°/s) reached after biasForgettingTime.
constexpr double kForgettingSigma = 0.1;

double square(double x) { return x * x; }

// One wrap by 2π; π itself is not wrapped.
double wrapAngle(double angle)
{
    // One turn is enough for the heading: atan2 and the stored delta both lie within ±π, so their
    // difference lies within ±2π. Example: 3.5 becomes 3.5 − 6.283 = −2.783.
    if (angle > kPi) {
        return angle - 2.0 * kPi;
    }
    if (angle < -kPi) {
        return angle + 2.0 * kPi;
    }
    return angle;
}

// Entry (r, c) = (A(r,0)·B(0,c) + A(r,1)·B(1,c)) + A(r,2)·B(2,c), the
// operands read through accessors that may transpose them; the result is
// complete before it is stored, so out may be an operand.
template <class LeftEntry, class RightEntry>
void matrixProduct(LeftEntry left, RightEntry right, double out[9])
{
    double result[9];
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            result[3 * r + c] = (left(r, 0) * right(0, c) + left(r, 1) * right(1, c)) + left(r, 2) * right(2, c);
        }
    }
    std::copy(result, result + 9, out);
}

void fillNaN(double* values, std::size_t count) { std::fill(values, values + count, kVqfNaN); }

// An exactly zero vector means no reading. Letting one through to the dip computation would divide
// 0 by 0 and carry NaN into the heading.
bool isZero(const double v[3]) { return v[0] == 0.0 && v[1] == 0.0 && v[2] == 0.0; }

}  // namespace

// Angles and rates keep the settings' degrees here; setup and the update steps convert them where
// they are used.
VQFParams::VQFParams(const VQFAlgorithmSettings& s)
    : tauAcc(s.tauAcc), tauMag(s.tauMag), motionBiasEstEnabled(s.motionBiasEstEnabled),
      restBiasEstEnabled(s.restBiasEstEnabled), magDistRejectionEnabled(s.magDistRejectionEnabled),
      biasSigmaInit(s.biasSigmaInit), biasForgettingTime(s.biasForgettingTime), biasClip(s.biasClip),
      biasSigmaMotion(s.biasSigmaMotion), biasVerticalForgettingFactor(s.biasVerticalForgettingFactor),
      biasSigmaRest(s.biasSigmaRest), restMinTh(s.restMinTh), restFilterTau(s.restFilterTau),
      restThGyr(s.restThGyr), restThAcc(s.restThAcc), magCurrentTau(s.magCurrentTau), magRefTau(s.magRefTau),
      magNormTh(s.magNormTh), magDipTh(s.magDipTh), magNewTime(s.magNewTime), magNewFirstTime(s.magNewFirstTime),
      magNewMinGyr(s.magNewMinGyr), magMinUndisturbedTime(s.magMinUndisturbedTime),
      magMaxRejectionTime(s.magMaxRejectionTime), magRejectionFactor(s.magRejectionFactor)
{
}

VQF::VQF(double gyrTs, double accTs, double magTs) { setSamplingTime(gyrTs, accTs, magTs); }

VQF::VQF(const VQFParams& p, double gyrTs, double accTs, double magTs)
{
    // setup runs here with the coefficients' initial 1 s sampling times;
    // setSamplingTime then recomputes and resets everything.
    setParams(p);
    setSamplingTime(gyrTs, accTs, magTs);
}

void VQF::storeSamplingTimes(double gyrTs, double accTs, double magTs)
{
    coeffs.gyrTs = gyrTs;
    // Zero or a negative time means the same as the gyroscope's: (0.01, -1, -1) stores 0.01 three
    // times.
    coeffs.accTs = accTs > 0.0 ? accTs : gyrTs;
    coeffs.magTs = magTs > 0.0 ? magTs : gyrTs;
}

void VQF::setSamplingTime(double gyrTs, double accTs, double magTs)
{
    storeSamplingTimes(gyrTs, accTs, magTs);
    // Also resets orientation, bias and magnetic reference, so a caller that wants to keep an
    // orientation must set it again afterwards.
    setup();
}

void VQF::setParams(const VQFParams& newParams)
{
    params = newParams;
    // Same full reset as for a new sampling time, even if the new parameters equal the old ones.
    setup();
}

// ---- Steps ----------------------------------------------------------------

void VQF::updateGyr(const double gyr[3])
{
    // Disturbance rejection alone needs this low-pass too: updateMag reads restLastGyrLp to tell
    // whether the sensor is turning.
    if (params.restBiasEstEnabled || params.magDistRejectionEnabled) {
        filterVec(gyr, 3, params.restFilterTau, coeffs.gyrTs, coeffs.restGyrLpB, coeffs.restGyrLpA,
                  state.restGyrLpState, state.restLastGyrLp);
        const double* lp = state.restLastGyrLp;
        const double deviation = (square(gyr[0] - lp[0]) + square(gyr[1] - lp[1])) + square(gyr[2] - lp[2]);
        state.restLastSquaredDeviations[0] = deviation;
        const double biasClip = params.biasClip * kDegToRad;
        // Two signs of motion: a reading far from its own average, or an average too large to be
        // bias. The second catches steady turns: at a constant 5 °/s the deviation is 0, but with
        // a biasClip of 2 °/s the average is over the limit. Squares are compared to save the
        // root.
        if (deviation >= square(params.restThGyr * kDegToRad) || std::fabs(lp[0]) > biasClip ||
            std::fabs(lp[1]) > biasClip || std::fabs(lp[2]) > biasClip) {
            // This step can only end rest; updateAcc, which runs next, adds up the time and
            // declares it.
            state.restT = 0.0;
            state.restDetected = false;
        }
    }

    // Uses the bias as the previous accelerometer step left it.
    const double unbiased[3] = {gyr[0] - state.bias[0], gyr[1] - state.bias[1], gyr[2] - state.bias[2]};
    const double rate = norm(unbiased, 3);
    // Guards the division by rate below; with no rotation the quaternion simply stays.
    if (rate > kEps) {
        const double angle = rate * coeffs.gyrTs;
        const double c = std::cos(angle / 2.0);
        // Dividing by rate here lets the raw vector be scaled directly: s times unbiased has
        // length sin(angle/2). At 1 rad/s and 0.01 s the angle is 0.01 and the step is (cos 0.005,
        // sin 0.005 along the axis).
        const double s = std::sin(angle / 2.0) / rate;
        const double step[4] = {c, s * unbiased[0], s * unbiased[1], s * unbiased[2]};
        // Multiplied from the right because the rates are measured in the sensor's own axes.
        quatMultiply(state.gyrQuat, step, state.gyrQuat);
        // Rounding would otherwise let the length drift from 1 over many samples, and quatRotate
        // relies on a unit quaternion.
        normalize(state.gyrQuat, 4);
    }
}

void VQF::updateAcc(const double acc[3])
{
    // Without a reading nothing moves on: filters, rest time and bias estimate keep their values.
    if (isZero(acc)) {
        return;
    }

    if (params.restBiasEstEnabled) {
        filterVec(acc, 3, params.restFilterTau, coeffs.accTs, coeffs.restAccLpB, coeffs.restAccLpA,
                  state.restAccLpState, state.restLastAccLp);
        const double* lp = state.restLastAccLp;
        const double deviation = (square(acc[0] - lp[0]) + square(acc[1] - lp[1])) + square(acc[2] - lp[2]);
        state.restLastSquaredDeviations[1] = deviation;
        if (deviation >= square(params.restThAcc)) {
            // A single sample over the threshold restarts the whole wait of restMinTh.
            state.restT = 0.0;
            state.restDetected = false;
        } else {
            // Summed, not counted: the sum decides on which sample rest starts.
            state.restT += coeffs.accTs;
            if (state.restT >= params.restMinTh) {
                state.restDetected = true;
            }
        }
    }

    double accI[3];
    // Filtering happens in the gyroscope's integration frame, where gravity stays almost still
    // while the sensor turns. The low-pass then averages out accelerations from movement without
    // lagging behind rotations.
    quatRotate(state.gyrQuat, acc, accI);
    filterVec(accI, 3, params.tauAcc, coeffs.accTs, coeffs.accLpB, coeffs.accLpA, state.accLpState,
              state.lastAccLp);

    // The filtered gravity direction in the 6D frame, before this correction.
    double v[3];
    quatRotate(state.accQuat, state.lastAccLp, v);
    // After this v[2] is the cosine of the angle between the filtered gravity direction and the
    // vertical.
    normalize(v, 3);

    // Half-angle formula: with v[2] = cos θ this is cos(θ/2), the w component of the shortest
    // rotation taking v onto +z.
    const double w = std::sqrt((v[2] + 1.0) / 2.0);
    double correction[4];
    if (w > kMinCorrectionW) {
        // Example: v = (0.6, 0, 0.8) gives w = √0.9 = 0.9487 and y = −0.3 / 0.9487 = −0.3162, a
        // unit quaternion. The z component is 0, so the correction's axis is horizontal.
        correction[0] = w;
        correction[1] = (0.5 * v[1]) / w;
        correction[2] = (-0.5 * v[0]) / w;
        correction[3] = 0.0;
    } else {
        // A half turn about x: v points (almost) straight down.
        correction[0] = 0.0;
        correction[1] = 1.0;
        correction[2] = 0.0;
        correction[3] = 0.0;
    }
    // Multiplied from the left, as the correction is expressed in the earth frame and not in the
    // sensor's.
    quatMultiply(correction, state.accQuat, state.accQuat);
    normalize(state.accQuat, 4);
    // The angle just corrected, as a rate: v[2] = 0.8 is 0.6435 rad, which over 0.01 s reads 64.35
    // rad/s.
    state.lastAccCorrAngularRate = std::acos(v[2]) / coeffs.accTs;

    // v is still the direction before the correction; the motion branch reads the correction's
    // size from it.
    if (params.motionBiasEstEnabled || params.restBiasEstEnabled) {
        updateBiasEstimate(v);
    }
}

// One Kalman filter step for the bias in sensor axes. The measurement matrix is the identity at
// rest and the filtered rotation matrix in motion. The bias is in rad/s but its covariance P in
// (0.01 °/s)²; the two can be combined because the gain K is a ratio of covariances and has no
// unit.
void VQF::updateBiasEstimate(const double v[3])
{
    const double biasClip = params.biasClip * kDegToRad;
    // Points at the live estimate, so the residuals below must be complete before the bias is
    // changed.
    const double* b = state.bias;

    // Rotation matrix of the 6D quaternion (with the corrected inclination).
    double q[4];
    getQuat6D(q);
    double R[9];
    R[0] = (1.0 - 2.0 * square(q[2])) - 2.0 * square(q[3]);
    R[1] = 2.0 * (q[1] * q[2] - q[0] * q[3]);
    R[2] = 2.0 * (q[0] * q[2] + q[1] * q[3]);
    R[3] = 2.0 * (q[0] * q[3] + q[1] * q[2]);
    R[4] = (1.0 - 2.0 * square(q[1])) - 2.0 * square(q[3]);
    R[5] = 2.0 * (q[2] * q[3] - q[0] * q[1]);
    R[6] = 2.0 * (q[1] * q[3] - q[0] * q[2]);
    R[7] = 2.0 * (q[0] * q[1] + q[2] * q[3]);
    R[8] = (1.0 - 2.0 * square(q[1])) - 2.0 * square(q[2]);

    // The horizontal part of the bias in the 6D frame.
    double horizontalBias[2];
    // The first two rows of R·b, taken with the unfiltered R.
    horizontalBias[0] = (R[0] * b[0] + R[1] * b[1]) + R[2] * b[2];
    horizontalBias[1] = (R[3] * b[0] + R[4] * b[1]) + R[5] * b[2];

    // R and the horizontal bias go through the same low-pass as the acceleration, so all three lag
    // equally and can be compared. This also runs at rest, which keeps the filters' history ready
    // for when motion begins. Filtering in place works because filterVec reads each element before
    // writing it.
    filterVec(R, 9, params.tauAcc, coeffs.accTs, coeffs.accLpB, coeffs.accLpA, state.motionBiasEstRLpState, R);
    filterVec(horizontalBias, 2, params.tauAcc, coeffs.accTs, coeffs.accLpB, coeffs.accLpA,
              state.motionBiasEstBiasLpState, horizontalBias);

    double e[3];
    double noise[3];
    bool measured = true;
    // Rest takes precedence over motion, as it measures all three axes directly.
    if (state.restDetected && params.restBiasEstEnabled) {
        for (int i = 0; i < 3; ++i) {
            // At rest the true rate is taken as zero, so the averaged gyroscope reading is itself
            // the measured bias.
            e[i] = state.restLastGyrLp[i] - b[i];
            noise[i] = coeffs.biasRestW;
        }
        // R serves as measurement matrix H below; at rest the measurement is the bias itself, so H
        // is the identity.
        matrix3SetToScaledIdentity(1.0, R);
    } else if (params.motionBiasEstEnabled) {
        // The correction just applied, read as an angular rate, plus the
        // filtered horizontal bias measures the horizontal rows of R·b; the
        // vertical row gets a weak measurement of 0 so that it decays.
        const double T = coeffs.accTs;
        // A small correction turns about (v[1], −v[0]); the bias error behind it has the opposite
        // sign, hence −v[1] here and +v[0] in the next row. Example: v[0] = 0.001 with T = 0.01 s
        // reads as 0.1 rad/s.
        e[0] = (((-v[1] / T + horizontalBias[0]) - R[0] * b[0]) - R[1] * b[1]) - R[2] * b[2];
        e[1] = (((v[0] / T + horizontalBias[1]) - R[3] * b[0]) - R[4] * b[1]) - R[5] * b[2];
        e[2] = ((-(R[6] * b[0])) - R[7] * b[1]) - R[8] * b[2];
        noise[0] = coeffs.biasMotionW;
        noise[1] = coeffs.biasMotionW;
        noise[2] = coeffs.biasVerticalW;
    } else {
        measured = false;
    }

    double* P = state.biasP;
    // Steps over the diagonal, entries 0, 4 and 8. Uncertainty grows with time, but only while it
    // is below its initial value, so it cannot run away during long spells without a measurement.
    for (int i = 0; i < 9; i += 4) {
        if (P[i] < coeffs.biasP0) {
            P[i] += coeffs.biasV;
        }
    }

    // Reached when only rest estimation is enabled and the sensor is moving; the growth of P above
    // still has to happen then.
    if (!measured) {
        return;
    }
    // Limits how far one outlying sample can pull the estimate.
    clip(e, 3, -biasClip, biasClip);

    // K = P·Hᵀ·(H·P·Hᵀ + W)⁻¹, computed in one scratch matrix.
    double K[9];
    // K holds in turn P·Rᵀ, R·P·Rᵀ, that plus the noise, its inverse, Rᵀ times the inverse, and at
    // last the gain.
    matrix3MultiplyTpsSecond(P, R, K);
    matrix3Multiply(R, K, K);
    K[0] += noise[0];
    K[4] += noise[1];
    K[8] += noise[2];
    // If the matrix counts as singular the result is all zeros, which makes the gain zero: bias
    // and P then pass through the rest of this step unchanged.
    matrix3Inv(K, K);
    matrix3MultiplyTpsFirst(R, K, K);
    matrix3Multiply(P, K, K);

    for (int i = 0; i < 3; ++i) {
        state.bias[i] += (K[3 * i] * e[0] + K[3 * i + 1] * e[1]) + K[3 * i + 2] * e[2];
    }

    // P ← P − K·H·P.
    matrix3Multiply(K, R, K);
    matrix3Multiply(K, P, K);
    for (int i = 0; i < 9; ++i) {
        P[i] -= K[i];
    }
    // Keeps the estimate inside the same limit that updateGyr uses to tell a bias from a real
    // turn.
    clip(state.bias, 3, -biasClip, biasClip);
}

void VQF::updateMag(const double mag[3])
{
    if (isZero(mag)) {
        return;
    }

    double q6[4];
    // Uses the inclination just corrected by updateAcc, so that magE[2] is the vertical part of
    // the field and only the heading is still open.
    getQuat6D(q6);
    double magE[3];
    quatRotate(q6, mag, magE);

    if (params.magDistRejectionEnabled) {
        state.magNormDip[0] = norm(magE, 3);
        // Dip is positive for a field pointing down, as z is up. Example: (0, 20, −40) has norm
        // 44.72 and dip asin(0.894) = 1.107 rad, about 63.4°.
        state.magNormDip[1] = -std::asin(magE[2] / state.magNormDip[0]);
        // Must match the test in setup, which leaves these coefficients NaN when the time constant
        // is not positive.
        if (params.magCurrentTau > 0.0) {
            filterVec(state.magNormDip, 2, params.magCurrentTau, coeffs.magTs, coeffs.magNormDipLpB,
                      coeffs.magNormDipLpA, state.magNormDipLpState, state.magNormDip);
        }
        const double fieldNorm = state.magNormDip[0];
        const double dip = state.magNormDip[1];
        const double dipTolerance = params.magDipTh * kDegToRad;

        // Detection against the reference; with no reference (norm 0) the
        // strict norm test never passes.
        if (std::fabs(fieldNorm - state.magRefNorm) < params.magNormTh * state.magRefNorm &&
            std::fabs(dip - state.magRefDip) < dipTolerance) {
            state.magUndisturbedT += coeffs.magTs;
            // One bad sample flags a disturbance at once, but clearing it takes this long in
            // agreement. Only then does the reference slowly follow the field, so a disturbed
            // field is not learnt through this path.
            if (state.magUndisturbedT >= params.magMinUndisturbedTime) {
                state.magDistDetected = false;
                state.magRefNorm += coeffs.kMagRef * (fieldNorm - state.magRefNorm);
                state.magRefDip += coeffs.kMagRef * (dip - state.magRefDip);
            }
        } else {
            state.magUndisturbedT = 0.0;
            state.magDistDetected = true;
        }

        // A new homogeneous field replaces the reference after enough
        // turning in it; the candidate's −1 start makes the first sample seed it.
        if (std::fabs(fieldNorm - state.magCandidateNorm) < params.magNormTh * state.magCandidateNorm &&
            std::fabs(dip - state.magCandidateDip) < dipTolerance) {
            // Time counts only while the sensor turns. The rate is the low-passed one from
            // updateGyr, with the bias still in it.
            if (norm(state.restLastGyrLp, 3) >= params.magNewMinGyr * kDegToRad) {
                state.magCandidateT += coeffs.magTs;
            }
            state.magCandidateNorm += coeffs.kMagRef * (fieldNorm - state.magCandidateNorm);
            state.magCandidateDip += coeffs.kMagRef * (dip - state.magCandidateDip);
            // A candidate takes over only while the present reference does not fit. With no
            // reference yet (norm 0) the time magNewFirstTime is enough too.
            if (state.magDistDetected &&
                (state.magCandidateT >= params.magNewTime ||
                 (state.magRefNorm == 0.0 && state.magCandidateT >= params.magNewFirstTime))) {
                state.magRefNorm = state.magCandidateNorm;
                state.magRefDip = state.magCandidateDip;
                state.magDistDetected = false;
                // Credits the full waiting time, so the next matching sample already lets the
                // reference follow.
                state.magUndisturbedT = params.magMinUndisturbedTime;
            }
        } else {
            // The field has changed: start a new candidate from this sample and count from zero.
            state.magCandidateT = 0.0;
            state.magCandidateNorm = fieldNorm;
            state.magCandidateDip = dip;
        }
    }

    // Heading measured from +y towards +x, minus the current offset.
    const double disagreement = wrapAngle(std::atan2(magE[0], magE[1]) - state.delta);
    state.lastMagDisAngle = disagreement;

    // Starting value; rejection below may lower it and the start-up phase may raise it again.
    double k = coeffs.kMag;
    if (params.magDistRejectionEnabled) {
        if (state.magDistDetected) {
            // At first a disturbance suspends the correction and the heading follows the gyroscope
            // alone. After magMaxRejectionTime it resumes at reduced strength, so a lasting change
            // of field cannot leave the heading drifting for good. With 60 s and a factor of 2,
            // the gain is 0 for about 60 s and then kMag / 2.
            if (state.magRejectT <= params.magMaxRejectionTime) {
                state.magRejectT += coeffs.magTs;
                k = 0.0;
            } else {
                k /= params.magRejectionFactor;
            }
        } else {
            // Undisturbed time wins back the allowance, faster than it was spent if the factor is
            // above 1: with a factor of 2, 60 s of rejection are regained in 30 s.
            state.magRejectT = std::max(state.magRejectT - params.magRejectionFactor * coeffs.magTs, 0.0);
        }
    }

    // Start-up: the gains 1, 1/2, 1/3, … make delta a running mean of the first headings, so the
    // first sample sets it completely.
    if (state.kMagInit != 0.0) {
        // Also lifts a gain that rejection has set to 0, since a heading is needed before a
        // reference can exist.
        if (k < state.kMagInit) {
            k = state.kMagInit;
        }
        // The recursion, not 1/n: its rounding decides the last update.
        state.kMagInit = state.kMagInit / (state.kMagInit + 1.0);
        // Ends the start-up once the mean's gain falls below about the steady one. With tauMag = 9
        // s and 0.01 s samples that is after about 900 samples, near 1/900; a tauMag of 0 ends it
        // after the first.
        if (state.kMagInit * params.tauMag < coeffs.magTs) {
            state.kMagInit = 0.0;
        }
    }

    state.delta += k * disagreement;
    state.lastMagCorrAngularRate = (k * disagreement) / coeffs.magTs;
    // Keeps delta within ±π, which the single wrap of the next disagreement depends on.
    state.delta = wrapAngle(state.delta);
}

void VQF::update(const double gyr[3], const double acc[3])
{
    updateGyr(gyr);
    updateAcc(acc);
}

void VQF::update(const double gyr[3], const double acc[3], const double mag[3])
{
    updateGyr(gyr);
    updateAcc(acc);
    updateMag(mag);
}

// Continues from the current state, without a reset. Output arrays may each be null; the others
// need room for N samples, with 4 values per quaternion, 3 per bias and 1 for the rest. Each
// output holds the state after its sample.
void VQF::updateBatch(const double gyr[], const double acc[], const double mag[], std::size_t N, double out6D[],
                      double out9D[], double outDelta[], double outBias[], double outBiasSigma[], bool outRest[],
                      bool outMagDist[])
{
    for (std::size_t i = 0; i < N; ++i) {
        if (mag != nullptr) {
            update(gyr + 3 * i, acc + 3 * i, mag + 3 * i);
        } else {
            update(gyr + 3 * i, acc + 3 * i);
        }
        if (out6D != nullptr) {
            getQuat6D(out6D + 4 * i);
        }
        if (out9D != nullptr) {
            getQuat9D(out9D + 4 * i);
        }
        if (outDelta != nullptr) {
            outDelta[i] = state.delta;
        }
        if (outBias != nullptr || outBiasSigma != nullptr) {
            // Both outputs come from one call, which accepts a null bias pointer when only the
            // uncertainty is wanted.
            const double sigma = getBiasEstimate(outBias != nullptr ? outBias + 3 * i : nullptr);
            if (outBiasSigma != nullptr) {
                outBiasSigma[i] = sigma;
            }
        }
        if (outRest != nullptr) {
            outRest[i] = state.restDetected;
        }
        if (outMagDist != nullptr) {
            outMagDist[i] = state.magDistDetected;
        }
    }
}

// ---- Outputs and settings ---------------------------------------------------

void VQF::getQuat3D(double out[4]) const { std::copy(state.gyrQuat, state.gyrQuat + 4, out); }

// Inclination applied on top of the gyroscope quaternion; the heading is still that of the
// integration frame.
void VQF::getQuat6D(double out[4]) const { quatMultiply(state.accQuat, state.gyrQuat, out); }

void VQF::getQuat9D(double out[4]) const
{
    quatMultiply(state.accQuat, state.gyrQuat, out);
    // The heading offset comes last, as a turn about the earth's vertical, so it leaves the
    // inclination alone.
    quatApplyDelta(out, state.delta, out);
}

double VQF::getBiasEstimate(double out[3]) const
{
    if (out != nullptr) {
        std::copy(state.bias, state.bias + 3, out);
    }
    // Gershgorin bound on the largest eigenvalue, capped at the initial one.
    const double* P = state.biasP;
    const double row0 = (std::fabs(P[0]) + std::fabs(P[1])) + std::fabs(P[2]);
    const double row1 = (std::fabs(P[3]) + std::fabs(P[4])) + std::fabs(P[5]);
    const double row2 = (std::fabs(P[6]) + std::fabs(P[7])) + std::fabs(P[8]);
    const double largest = std::min(std::max(std::max(row0, row1), row2), coeffs.biasP0);
    // Back from covariance units to rad/s: a variance of 2500 is 50 units, or 0.5 °/s = 0.00873
    // rad/s.
    return std::sqrt(largest) * kSigmaUnitToRad;
}

void VQF::setBiasEstimate(const double bias[3], double sigma)
{
    std::copy(bias, bias + 3, state.bias);
    // A sigma of 0 or less keeps the present covariance. Otherwise it is taken in rad/s, and
    // correlations between the axes are dropped: 0.00873 rad/s gives 50² = 2500 on the diagonal.
    if (sigma > 0.0) {
        matrix3SetToScaledIdentity(square(sigma * kRadToSigmaUnit), state.biasP);
    }
}

void VQF::getRelativeRestDeviations(double out[2]) const
{
    // The stored values are squares, hence the roots. A result below 1 means under the threshold:
    // 1 °/s against a limit of 2 °/s gives 0.5.
    out[0] = std::sqrt(state.restLastSquaredDeviations[0]) / (params.restThGyr * kDegToRad);
    out[1] = std::sqrt(state.restLastSquaredDeviations[1]) / params.restThAcc;
}

void VQF::setMagRef(double norm, double dip)
{
    // Sets only the reference, with dip in radians. A disturbance flag already set stays until
    // samples have agreed with it for magMinUndisturbedTime, or a candidate takes over.
    state.magRefNorm = norm;
    state.magRefDip = dip;
}

void VQF::setTauAcc(double tauAcc)
{
    // Unlike setup, this setter keeps the state; an unchanged value leaves the filters untouched.
    if (params.tauAcc == tauAcc) {
        return;
    }
    params.tauAcc = tauAcc;
    double newB[3];
    double newA[2];
    filterCoeffs(params.tauAcc, coeffs.accTs, newB, newA);

    // Three low-passes share these coefficients. All their states have to be converted while the
    // old values are still in coeffs, so the new ones are stored only at the end.
    filterAdaptStateForCoeffChange(state.lastAccLp, 3, coeffs.accLpB, coeffs.accLpA, newB, newA, state.accLpState);
    // The matrix and bias filters keep no last output: their first state
    // entries stand in for it.
    double lastR[9];
    for (std::size_t i = 0; i < 9; ++i) {
        lastR[i] = state.motionBiasEstRLpState[2 * i];
    }
    filterAdaptStateForCoeffChange(lastR, 9, coeffs.accLpB, coeffs.accLpA, newB, newA,
                                   state.motionBiasEstRLpState);
    double lastBias[2];
    for (std::size_t i = 0; i < 2; ++i) {
        lastBias[i] = state.motionBiasEstBiasLpState[2 * i];
    }
    filterAdaptStateForCoeffChange(lastBias, 2, coeffs.accLpB, coeffs.accLpA, newB, newA,
                                   state.motionBiasEstBiasLpState);

    std::copy(newB, newB + 3, coeffs.accLpB);
    std::copy(newA, newA + 2, coeffs.accLpA);
}

void VQF::setTauMag(double tauMag)
{
    params.tauMag = tauMag;
    // No low-pass state depends on this gain, so replacing it is enough. A start-up phase still in
    // progress goes on.
    coeffs.kMag = gainFromTau(params.tauMag, coeffs.magTs);
}

void VQF::setMotionBiasEstEnabled(bool enabled)
{
    // Returning early keeps a repeated call from throwing away the filters' history.
    if (params.motionBiasEstEnabled == enabled) {
        return;
    }
    params.motionBiasEstEnabled = enabled;
    resetMotionBiasFilters();
}

void VQF::setRestBiasEstEnabled(bool enabled)
{
    if (params.restBiasEstEnabled == enabled) {
        return;
    }
    params.restBiasEstEnabled = enabled;
    // Clears the averaged gyroscope rate as well, which updateMag uses for its turning test; it
    // builds up again over the following samples.
    resetRestDetection();
}

void VQF::setMagDistRejectionEnabled(bool enabled)
{
    if (params.magDistRejectionEnabled == enabled) {
        return;
    }
    params.magDistRejectionEnabled = enabled;
    // The old reference is dropped, so after switching on, the field has to be learnt anew.
    resetMagneticReference();
}

void VQF::resetMotionBiasFilters()
{
    // Two state values per filtered element; NaN in the first one puts filterVec back into its
    // averaging start-up.
    fillNaN(state.motionBiasEstRLpState, 9 * 2);
    fillNaN(state.motionBiasEstBiasLpState, 2 * 2);
}

void VQF::resetRestDetection()
{
    state.restDetected = false;
    std::fill(state.restLastSquaredDeviations, state.restLastSquaredDeviations + 2, 0.0);
    state.restT = 0.0;
    // Only the outputs are zeroed; the filter states get NaN so that averaging starts again with
    // the next sample.
    std::fill(state.restLastGyrLp, state.restLastGyrLp + 3, 0.0);
    fillNaN(state.restGyrLpState, 3 * 2);
    std::fill(state.restLastAccLp, state.restLastAccLp + 3, 0.0);
    fillNaN(state.restAccLpState, 3 * 2);
}

void VQF::resetMagneticReference()
{
    // Disturbed is the starting state, because a candidate can become the reference only while
    // this flag is set.
    state.magDistDetected = true;
    state.magRefNorm = 0.0;
    state.magRefDip = 0.0;
    state.magUndisturbedT = 0.0;
    // The rejection allowance starts as used up. Without a reference the heading is then corrected
    // at reduced gain almost at once, not left uncorrected for the whole rejection time.
    state.magRejectT = params.magMaxRejectionTime;
    state.magCandidateNorm = -1.0;
    state.magCandidateDip = 0.0;
    state.magCandidateT = 0.0;
    fillNaN(state.magNormDipLpState, 2 * 2);
}

void VQF::setRestDetectionThresholds(double thGyr, double thAcc)
{
    // The thresholds are read anew on each sample and no coefficient depends on them, so no
    // recomputation or reset is needed.
    params.restThGyr = thGyr;
    params.restThAcc = thAcc;
}

void VQF::setOrientation(double w, double x, double y, double z)
{
    // The gyroscope quaternion, and with it the integration frame and every
    // low-pass state held in it, stays; δ stays too. The inclination
    // correction takes the whole change: c = Qz(−δ) ⊗ q ⊗ g*. getQuat9D then
    // returns q up to rounding (about 1e-16). Keeping g means a later tilt
    // that disagrees with the filtered acceleration is corrected by the
    // next accelerometer step as the method intends.
    const double target[4] = {w, x, y, z};
    double gyrConj[4];
    // For the unit gyroscope quaternion the conjugate is its inverse.
    quatConj(state.gyrQuat, gyrConj);
    double correction[4];
    quatMultiply(target, gyrConj, correction);
    quatApplyDelta(correction, -state.delta, state.accQuat);
    normalize(state.accQuat, 4);
}

// ---- Coefficients and reset -------------------------------------------------

void VQF::setup()
{
    filterCoeffs(params.tauAcc, coeffs.accTs, coeffs.accLpB, coeffs.accLpA);
    coeffs.kMag = gainFromTau(params.tauMag, coeffs.magTs);

    // Variances are kept in (0.01 °/s)²: a biasSigmaInit of 0.5 °/s becomes 50² = 2500.
    coeffs.biasP0 = square(params.biasSigmaInit * kSigmaUnitsPerDegPerS);
    // Variance added per accelerometer sample, sized to add up to (0.1 °/s)², or 100 units, over
    // biasForgettingTime. With 100 s and 0.01 s samples it is 100 · 0.01 / 100 = 0.01, reached
    // after 10000 samples. It must be known before the noise values below, which divide by it.
    coeffs.biasV =
        (square(kForgettingSigma * kSigmaUnitsPerDegPerS) * coeffs.accTs) / params.biasForgettingTime;
    const double motionVariance = square(params.biasSigmaMotion * kSigmaUnitsPerDegPerS);
    // For a direct measurement this noise makes the variance settle at motionVariance, where each
    // update removes exactly what biasV adds. With 0.1 °/s and biasV = 0.01: 100² / 0.01 + 100 =
    // 1000100.
    coeffs.biasMotionW = square(motionVariance) / coeffs.biasV + motionVariance;
    // A smaller factor means more noise and so a weaker pull of the vertical bias towards 0.
    coeffs.biasVerticalW =
        coeffs.biasMotionW / std::max(params.biasVerticalForgettingFactor, kMinVerticalForgettingFactor);
    const double restVariance = square(params.biasSigmaRest * kSigmaUnitsPerDegPerS);
    // Same rule for rest. A smaller sigma gives less noise and a stronger gain: 0.03 °/s with
    // biasV = 0.01 gives 9² / 0.01 + 9 = 8109.
    coeffs.biasRestW = square(restVariance) / coeffs.biasV + restVariance;

    filterCoeffs(params.restFilterTau, coeffs.gyrTs, coeffs.restGyrLpB, coeffs.restGyrLpA);
    filterCoeffs(params.restFilterTau, coeffs.accTs, coeffs.restAccLpB, coeffs.restAccLpA);
    coeffs.kMagRef = gainFromTau(params.magRefTau, coeffs.magTs);
    if (params.magCurrentTau > 0.0) {
        filterCoeffs(params.magCurrentTau, coeffs.magTs, coeffs.magNormDipLpB, coeffs.magNormDipLpA);
    } else {
        fillNaN(coeffs.magNormDipLpB, 3);
        fillNaN(coeffs.magNormDipLpA, 2);
    }
    // Has to be last: the covariance starts from biasP0, and old low-pass states would not fit the
    // new coefficients.
    resetState();
}

void VQF::resetState()
{
    quatSetToIdentity(state.gyrQuat);
    quatSetToIdentity(state.accQuat);
    state.delta = 0.0;
    std::fill(state.lastAccLp, state.lastAccLp + 3, 0.0);
    fillNaN(state.accLpState, 3 * 2);
    state.lastAccCorrAngularRate = 0.0;
    // Gain 1 for the first magnetometer sample; 0 would mean the start-up is over.
    state.kMagInit = 1.0;
    state.lastMagDisAngle = 0.0;
    state.lastMagCorrAngularRate = 0.0;
    std::fill(state.bias, state.bias + 3, 0.0);
    matrix3SetToScaledIdentity(coeffs.biasP0, state.biasP);
    resetMotionBiasFilters();
    resetRestDetection();
    resetMagneticReference();
    std::fill(state.magNormDip, state.magNormDip + 2, 0.0);
}

// ---- Static routines ----------------------------------------------------------

void VQF::quatMultiply(const double q1[4], const double q2[4], double out[4])
{
    // Hamilton product, with q2 applied first when rotating a vector. The locals let out be either
    // operand, which the update steps rely on.
    const double w = ((q1[0] * q2[0] - q1[1] * q2[1]) - q1[2] * q2[2]) - q1[3] * q2[3];
    const double x = ((q1[0] * q2[1] + q1[1] * q2[0]) + q1[2] * q2[3]) - q1[3] * q2[2];
    const double y = ((q1[0] * q2[2] - q1[1] * q2[3]) + q1[2] * q2[0]) + q1[3] * q2[1];
    const double z = ((q1[0] * q2[3] + q1[1] * q2[2]) - q1[2] * q2[1]) + q1[3] * q2[0];
    out[0] = w;
    out[1] = x;
    out[2] = y;
    out[3] = z;
}

void VQF::quatConj(const double q[4], double out[4])
{
    out[0] = q[0];
    out[1] = -q[1];
    out[2] = -q[2];
    out[3] = -q[3];
}

void VQF::quatSetToIdentity(double out[4])
{
    out[0] = 1.0;
    out[1] = 0.0;
    out[2] = 0.0;
    out[3] = 0.0;
}

void VQF::quatApplyDelta(const double q[4], double delta, double out[4])
{
    const double c = std::cos(delta / 2.0);
    const double s = std::sin(delta / 2.0);
    // The product Qz(delta) ⊗ q with its zero terms left out. Example: delta = π/2 on the identity
    // gives (0.7071, 0, 0, 0.7071).
    const double w = c * q[0] - s * q[3];
    const double x = c * q[1] - s * q[2];
    const double y = c * q[2] + s * q[1];
    const double z = c * q[3] + s * q[0];
    out[0] = w;
    out[1] = x;
    out[2] = y;
    out[3] = z;
}

void VQF::quatRotate(const double q[4], const double v[3], double out[3])
{
    // The rotation matrix of q written out row by row; it is a pure rotation only for a unit q.
    // Locals again allow out to be v.
    const double x = ((1.0 - 2.0 * q[2] * q[2] - 2.0 * q[3] * q[3]) * v[0] + 2.0 * v[1] * (q[1] * q[2] - q[0] * q[3])) +
                     2.0 * v[2] * (q[0] * q[2] + q[1] * q[3]);
    const double y = (2.0 * v[0] * (q[0] * q[3] + q[1] * q[2]) + v[1] * (1.0 - 2.0 * q[1] * q[1] - 2.0 * q[3] * q[3])) +
                     2.0 * v[2] * (q[2] * q[3] - q[0] * q[1]);
    const double z = (2.0 * v[0] * (q[1] * q[3] - q[0] * q[2]) + 2.0 * v[1] * (q[0] * q[1] + q[2] * q[3])) +
                     v[2] * (1.0 - 2.0 * q[1] * q[1] - 2.0 * q[2] * q[2]);
    out[0] = x;
    out[1] = y;
    out[2] = z;
}

double VQF::norm(const double vec[], std::size_t N)
{
    double sum = 0.0;
    for (std::size_t i = 0; i < N; ++i) {
        sum += vec[i] * vec[i];
    }
    return std::sqrt(sum);
}

void VQF::normalize(double vec[], std::size_t N)
{
    const double n = norm(vec, N);
    // Too short to have a usable direction: the vector is left as it is and not divided by almost
    // zero.
    if (n < kEps) {
        return;
    }
    for (std::size_t i = 0; i < N; ++i) {
        vec[i] /= n;
    }
}

void VQF::clip(double vec[], std::size_t N, double min, double max)
{
    for (std::size_t i = 0; i < N; ++i) {
        if (vec[i] < min) {
            vec[i] = min;
        } else if (vec[i] > max) {
            vec[i] = max;
        }
    }
}

double VQF::gainFromTau(double tau, double Ts)
{
    // A negative time constant switches the correction off, and 0 follows the input at once.
    if (tau < 0.0) {
        return 0.0;
    }
    if (tau == 0.0) {
        return 1.0;
    }
    // Share of the difference corrected per sample: Ts = 0.01 and tau = 9 give 0.00111, close to
    // Ts / tau.
    return 1.0 - std::exp(-Ts / tau);
}

void VQF::filterCoeffs(double tau, double Ts, double outB[3], double outA[2])
{
    // Passes the input straight through when the time constant is too short for the sampling. At
    // the limit tau = Ts/2 the tangent's argument below is about 0.45π, still short of its pole at
    // π/2, and a tau of 0 does not reach the division.
    if (tau < Ts / 2.0) {
        outB[0] = 1.0;
        outB[1] = 0.0;
        outB[2] = 0.0;
        outA[0] = 0.0;
        outA[1] = 0.0;
        return;
    }
    const double fc = kButterworthFactor / tau;
    const double C = std::tan((kPi * fc) * Ts);
    const double D = (C * C + kSqrt2 * C) + 1.0;
    const double b0 = (C * C) / D;
    outB[0] = b0;
    // The leading a coefficient is 1 and not stored; outA holds the other two. The b values add up
    // to 4·b0, and so do 1 + outA[0] + outA[1], which gives a constant input a gain of exactly 1
    // apart from rounding.
    outB[1] = 2.0 * b0;
    outB[2] = b0;
    outA[0] = (2.0 * (C * C - 1.0)) / D;
    outA[1] = ((1.0 - kSqrt2 * C) + C * C) / D;
}

void VQF::filterInitialState(double x0, const double b[3], const double a[2], double out[2])
{
    // The state the filter would have after a long constant input x0, so a further x0 gives x0 out
    // and the switch from averaging to filtering shows no jump.
    out[0] = x0 * (1.0 - b[0]);
    out[1] = x0 * (b[2] - a[1]);
}

void VQF::filterAdaptStateForCoeffChange(const double lastY[], std::size_t N, const double bOld[3],
                                         const double aOld[2], const double bNew[3], const double aNew[2],
                                         double state[])
{
    // During start-up the entries are a count and sums, not filter states, and do not depend on
    // the coefficients.
    if (std::isnan(state[0])) {
        return;
    }
    for (std::size_t i = 0; i < N; ++i) {
        // Makes the next output for an input of lastY the same as with the old coefficients:
        // bOld[0]·y + old state equals bNew[0]·y + new state.
        state[2 * i] += (bOld[0] - bNew[0]) * lastY[i];
        state[2 * i + 1] += (((bOld[1] - bNew[1]) - aOld[0]) + aNew[0]) * lastY[i];
    }
}

double VQF::filterStep(double x, const double b[3], const double a[2], double state[2])
{
    const double y = b[0] * x + state[0];
    // Order matters: the first state takes the second one's old value, which the next line then
    // replaces.
    state[0] = (b[1] * x - a[0] * y) + state[1];
    state[1] = b[2] * x - a[1] * y;
    return y;
}

void VQF::filterVec(const double x[], std::size_t N, double tau, double Ts, const double b[3], const double a[2],
                    double state[], double out[])
{
    // The first entry alone marks start-up for the whole vector.
    if (std::isnan(state[0])) {
        // Start-up: state[1] counts the samples, state[2 …] sums them, and
        // the output is their mean until one time constant has passed.
        if (std::isnan(state[1])) {
            state[1] = 0.0;
            // The count and N sums must fit into the 2·N entries, so N has to be at least 2. With
            // N = 3 the count is in entry 1 and the sums are in entries 2 to 4.
            std::fill(state + 2, state + 2 + N, 0.0);
        }
        state[1] += 1.0;
        for (std::size_t i = 0; i < N; ++i) {
            state[2 + i] += x[i];
            out[i] = state[2 + i] / state[1];
        }
        // Count times Ts, not a sum of Ts: the product decides the sample.
        if (state[1] * Ts >= tau) {
            // Overwrites count and sums with real filter states, built from the means in out.
            // Entry 0 is then a number, which ends the start-up; with tau = 3 s and 0.01 s samples
            // this happens around sample 300.
            for (std::size_t i = 0; i < N; ++i) {
                filterInitialState(out[i], b, a, state + 2 * i);
            }
        }
        return;
    }
    for (std::size_t i = 0; i < N; ++i) {
        // Each element has its own pair of states, at 2i and 2i + 1.
        out[i] = filterStep(x[i], b, a, state + 2 * i);
    }
}

void VQF::matrix3SetToScaledIdentity(double scale, double out[9])
{
    std::fill(out, out + 9, 0.0);
    out[0] = scale;
    out[4] = scale;
    out[8] = scale;
}

void VQF::matrix3Multiply(const double in1[9], const double in2[9], double out[9])
{
    matrixProduct([in1](int r, int k) { return in1[3 * r + k]; }, [in2](int k, int c) { return in2[3 * k + c]; },
                  out);
}

void VQF::matrix3MultiplyTpsFirst(const double in1[9], const double in2[9], double out[9])
{
    // in1ᵀ·in2: swapping the indices in the accessor transposes without a copy.
    matrixProduct([in1](int r, int k) { return in1[3 * k + r]; }, [in2](int k, int c) { return in2[3 * k + c]; },
                  out);
}

void VQF::matrix3MultiplyTpsSecond(const double in1[9], const double in2[9], double out[9])
{
    // in1·in2ᵀ, by the same index swap on the second operand.
    matrixProduct([in1](int r, int k) { return in1[3 * r + k]; }, [in2](int k, int c) { return in2[3 * c + k]; },
                  out);
}

bool VQF::matrix3Inv(const double in[9], double out[9])
{
    // All nine entries are copied first, so out may be the input matrix.
    const double a = in[0], b = in[1], c = in[2];
    const double d = in[3], e = in[4], f = in[5];
    const double g = in[6], h = in[7], i = in[8];
    const double A = e * i - f * h;
    const double B = f * g - d * i;
    const double C = d * h - e * g;
    const double D = c * h - b * i;
    const double E = a * i - c * g;
    const double F = b * g - a * h;
    const double G = b * f - c * e;
    const double H = c * d - a * f;
    const double I = a * e - b * d;
    // Expansion along the first row, whose cofactors are A, B and C.
    const double det = (a * A + b * B) + c * C;
    // An absolute limit, both ends inclusive.
    if (det >= -kEps && det <= kEps) {
        // On failure the result is still defined, as zeros, so a caller that ignores the return
        // value works with a zero matrix.
        std::fill(out, out + 9, 0.0);
        return false;
    }
    // The cofactors are stored transposed, as the inverse requires. Example: the diagonal (2, 4,
    // 5) has det 40 and cofactors 20, 10 and 8, giving 0.5, 0.25 and 0.2.
    out[0] = A / det;
    out[1] = D / det;
    out[2] = G / det;
    out[3] = B / det;
    out[4] = E / det;
    out[5] = H / det;
    out[6] = C / det;
    out[7] = F / det;
    out[8] = I / det;
    return true;
}

}  // namespace tavorin
