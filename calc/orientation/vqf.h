// Orientation algorithm 3: the versatile quaternion filter. A gyroscope
// strapdown integration into the integration frame I, an inclination
// correction from the accelerometer low-pass filtered in I, a heading offset
// corrected from the compass with disturbance detection and rejection, rest
// detection, and gyroscope bias estimation in motion and at rest.
//
// Units: angular rate in rad/s, acceleration in m/s², compass in any unit.
// The bias is kept in rad/s, its covariance in (0.01 °/s)². Quaternions are
// (w, x, y, z) and rotate sensor vectors into the world frame (z up).
//
// The filter states use NaN as their start-up marker: this must never be
// built with finite-math assumptions (the source refuses to compile then).
#pragma once

#include <cstddef>

namespace tavorin {

class VQFAlgorithmSettings;

// The 25 parameters, in their published order and with their defaults.
struct VQFParams {
    double tauAcc = 3.0;                         // s
    double tauMag = 9.0;                         // s
    bool motionBiasEstEnabled = true;
    bool restBiasEstEnabled = true;
    bool magDistRejectionEnabled = true;
    double biasSigmaInit = 0.5;                  // °/s
    double biasForgettingTime = 100.0;           // s
    double biasClip = 2.0;                       // °/s
    double biasSigmaMotion = 0.1;                // °/s
    double biasVerticalForgettingFactor = 0.0001;
    double biasSigmaRest = 0.03;                 // °/s
    double restMinTh = 1.5;                      // s
    double restFilterTau = 0.5;                  // s
    double restThGyr = 2.0;                      // °/s
    double restThAcc = 0.5;                      // m/s²
    double magCurrentTau = 0.05;                 // s, ≤ 0 switches that low-pass off
    double magRefTau = 20.0;                     // s
    double magNormTh = 0.1;                      // relative
    double magDipTh = 10.0;                      // °
    double magNewTime = 20.0;                    // s
    double magNewFirstTime = 5.0;                // s
    double magNewMinGyr = 20.0;                  // °/s
    double magMinUndisturbedTime = 0.5;          // s
    double magMaxRejectionTime = 60.0;           // s
    double magRejectionFactor = 2.0;

    VQFParams() = default;
    // The settings record holds the same fields in the same order.
    explicit VQFParams(const VQFAlgorithmSettings& settings);
};

// Everything that changes from sample to sample.
struct VQFState {
    double gyrQuat[4];  // sensor → I
    double accQuat[4];  // I → the 6D reference frame
    double delta;       // heading offset, rad
    bool restDetected;
    bool magDistDetected;
    double lastAccLp[3];  // low-pass acceleration in I
    double accLpState[3 * 2];
    double lastAccCorrAngularRate;
    double kMagInit;  // start-up heading gain: 1, 1/2, 1/3, … then 0
    double lastMagDisAngle;
    double lastMagCorrAngularRate;
    double bias[3];   // rad/s
    double biasP[9];  // (0.01 °/s)²
    double motionBiasEstRLpState[9 * 2];
    double motionBiasEstBiasLpState[2 * 2];
    double restLastSquaredDeviations[2];  // gyroscope, accelerometer
    double restT;                         // s
    double restLastGyrLp[3];              // bias included
    double restGyrLpState[3 * 2];
    double restLastAccLp[3];
    double restAccLpState[3 * 2];
    double magRefNorm;  // 0: no reference yet
    double magRefDip;
    double magUndisturbedT;
    double magRejectT;
    double magCandidateNorm;  // −1: no candidate
    double magCandidateDip;
    double magCandidateT;
    double magNormDip[2];
    double magNormDipLpState[2 * 2];
};

// What setup derives from the parameters and the sampling times.
struct VQFCoefficients {
    // A valid value before the first setup: the constructor with parameters
    // sets them before the sampling times, and setup needs times > 0.
    double gyrTs = 1.0;
    double accTs = 1.0;
    double magTs = 1.0;
    double accLpB[3];
    double accLpA[2];
    double kMag;
    double biasP0;
    double biasV;
    double biasMotionW;
    double biasVerticalW;
    double biasRestW;
    double restGyrLpB[3];
    double restGyrLpA[2];
    double restAccLpB[3];
    double restAccLpA[2];
    double kMagRef;
    double magNormDipLpB[3];
    double magNormDipLpA[2];
};

class VQF {
public:
    // A sampling time ≤ 0 for the accelerometer or the compass means gyrTs.
    explicit VQF(double gyrTs, double accTs = -1.0, double magTs = -1.0);
    VQF(const VQFParams& params, double gyrTs, double accTs = -1.0, double magTs = -1.0);

    // Per instant: updateGyr, then updateAcc and updateMag when those
    // sensors have a sample. An all-zero accelerometer or compass sample is
    // ignored.
    void updateGyr(const double gyr[3]);
    void updateAcc(const double acc[3]);
    void updateMag(const double mag[3]);
    void update(const double gyr[3], const double acc[3]);
    void update(const double gyr[3], const double acc[3], const double mag[3]);
    // N samples of row-major arrays at one rate; mag may be null (6D), and
    // every null output is skipped.
    void updateBatch(const double gyr[], const double acc[], const double mag[], std::size_t N, double out6D[],
                     double out9D[], double outDelta[], double outBias[], double outBiasSigma[], bool outRest[],
                     bool outMagDist[]);

    void getQuat3D(double out[4]) const;
    void getQuat6D(double out[4]) const;
    void getQuat9D(double out[4]) const;
    double getDelta() const { return state.delta; }
    // The bias (rad/s) into out when not null; returns an upper bound of its
    // standard deviation (rad/s).
    double getBiasEstimate(double out[3]) const;
    // A sigma ≤ 0 keeps the covariance.
    void setBiasEstimate(const double bias[3], double sigma = -1.0);
    bool getRestDetected() const { return state.restDetected; }
    bool getMagDistDetected() const { return state.magDistDetected; }
    // Deviations relative to their thresholds; rest needs both below 1.
    void getRelativeRestDeviations(double out[2]) const;
    double getMagRefNorm() const { return state.magRefNorm; }
    double getMagRefDip() const { return state.magRefDip; }
    void setMagRef(double norm, double dip);

    // Keeps the output continuous for filters already running.
    void setTauAcc(double tauAcc);
    void setTauMag(double tauMag);
    void setMotionBiasEstEnabled(bool enabled);
    void setRestBiasEstEnabled(bool enabled);
    void setMagDistRejectionEnabled(bool enabled);
    void setRestDetectionThresholds(double thGyr, double thAcc);

    const VQFParams& getParams() const { return params; }
    const VQFCoefficients& getCoeffs() const { return coeffs; }
    const VQFState& getState() const { return state; }
    void setState(const VQFState& newState) { state = newState; }
    void resetState();
    // Every coefficient from the parameters and sampling times, then a reset.
    void setup();

    // Both recompute the coefficients and reset the state.
    void setSamplingTime(double gyrTs, double accTs = -1.0, double magTs = -1.0);
    void setParams(const VQFParams& newParams);
    // Afterwards getQuat9D returns (w, x, y, z); bias, covariance, rest and
    // magnetic states stay as they were.
    void setOrientation(double w, double x, double y, double z);

    static void quatMultiply(const double q1[4], const double q2[4], double out[4]);
    static void quatConj(const double q[4], double out[4]);
    static void quatSetToIdentity(double out[4]);
    // Qz(delta) ⊗ q.
    static void quatApplyDelta(const double q[4], double delta, double out[4]);
    // Valid for unit quaternions only.
    static void quatRotate(const double q[4], const double v[3], double out[3]);
    static double norm(const double vec[], std::size_t N);
    // Left as it is when its norm is below machine epsilon.
    static void normalize(double vec[], std::size_t N);
    static void clip(double vec[], std::size_t N, double min, double max);
    // Gain of a first-order low-pass: 0 for tau < 0, 1 for tau = 0.
    static double gainFromTau(double tau, double Ts);
    // Second-order Butterworth low-pass with cut-off √2/(2π·tau); passes
    // through for tau < Ts/2.
    static void filterCoeffs(double tau, double Ts, double outB[3], double outA[2]);
    static void filterInitialState(double x0, const double b[3], const double a[2], double out[2]);
    static void filterAdaptStateForCoeffChange(const double lastY[], std::size_t N, const double bOld[3],
                                               const double aOld[2], const double bNew[3], const double aNew[2],
                                               double state[]);
    static double filterStep(double x, const double b[3], const double a[2], double state[2]);
    // Averages the first samples for one time constant before the filter
    // starts; state holds 2N doubles, NaN while starting. x may be out.
    static void filterVec(const double x[], std::size_t N, double tau, double Ts, const double b[3],
                          const double a[2], double state[], double out[]);
    static void matrix3SetToScaledIdentity(double scale, double out[9]);
    static void matrix3Multiply(const double in1[9], const double in2[9], double out[9]);
    static void matrix3MultiplyTpsFirst(const double in1[9], const double in2[9], double out[9]);
    static void matrix3MultiplyTpsSecond(const double in1[9], const double in2[9], double out[9]);
    // False and the zero matrix when |det| ≤ machine epsilon.
    static bool matrix3Inv(const double in[9], double out[9]);

private:
    void storeSamplingTimes(double gyrTs, double accTs, double magTs);
    void updateBiasEstimate(const double v[3]);
    // Parts of the reset that switching a feature on or off repeats; the
    // current field norm and dip are kept.
    void resetMotionBiasFilters();
    void resetRestDetection();
    void resetMagneticReference();

    VQFParams params;
    VQFState state{};
    VQFCoefficients coeffs;
};

}  // namespace tavorin
