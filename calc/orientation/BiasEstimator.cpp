/*
 * Decides sample by sample whether the sensor is at rest and learns the gyroscope bias from the
 * samples that pass. updateBiases drives each step: checkState moves the low-pass values and gives
 * the verdict, checkActivity looks for a strong turn, and a sample at rest then moves the bias.
 * The low-pass values, the shortest time step and the bias carry over from call to call, so
 * samples must arrive in time order.
 */
#include "calc/orientation/BiasEstimator.h"

#include <cmath>

#include "calc/orientation/OrientationMath.h"
#include "dll/OrientationSettings.h"

namespace tavorin {
namespace {

constexpr std::uint32_t kVqfAlgorithm = 3;
constexpr double kSmoothing = 0.025;
// Beyond this many times the rest threshold the node is taken as turning.
constexpr double kActivityFactor = 10.0;

bool anyAxisBeyond(const Vector3& a, const Vector3& b, double limit)
{
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (std::fabs(a[i] - b[i]) > limit) {
            return true;
        }
    }
    return false;
}

}  // namespace

BiasEstimator::BiasEstimator(const OrientationSettings& s) { updateParameters(s); }

void BiasEstimator::updateParameters(const OrientationSettings& s)
{
    const BiasEstimationSettings& b = s.biasSettings;
    gyroThreshold = b.gyroThreshold;
    accelThreshold = b.accelThreshold;
    gyroDeltaThreshold = b.gyroDeltaThreshold;
    biasAlpha = b.biasAlpha;
    useFixedBias = b.useFixedBias;
    fixedBias = {b.gxFixedBias * kRadiansPerDegree, b.gyFixedBias * kRadiansPerDegree,
                 b.gzFixedBias * kRadiansPerDegree};
    // VQF estimates the bias itself.
    const bool vqfEstimates = s.algorithm == kVqfAlgorithm &&
                              (s.vqfSettings.motionBiasEstEnabled || s.vqfSettings.restBiasEstEnabled);
    enabled = b.enableBiasEstimation && !vqfEstimates;
    if (!enabled) {
        gyroLowPass = {};
        accelNormLowPass = 0.0;
        biasInitialised = false;
        bias = {};
    }
}

// Rest needs each axis close to its own low-pass value and, once a bias exists, close to that bias
// too. The estimated bias is used here even when a fixed one is reported.
bool BiasEstimator::gyroSettled(const imuData& data) const
{
    if (anyAxisBeyond(data.gyr, gyroLowPass, gyroDeltaThreshold)) {
        return false;
    }
    return !(biasInitialised && anyAxisBeyond(data.gyr, bias, gyroThreshold));
}

bool BiasEstimator::checkState(const imuData& data)
{
    // Steps of zero or less are ignored, so rateFactor never divides by zero. The minimum only
    // shrinks: one short step lowers the smoothing weight and the bias gain from then on.
    if (data.dt > 0.0 && data.dt < minTimeStep) {
        minTimeStep = data.dt;
    }
    const double f = rateFactor();
    // A faster stream gets a smaller weight so that the smoothing spans the same time: dt = 0.0025
    // s gives f = 2 and c = 0.0125. Slower streams keep 0.025.
    const double c = f <= 1.0 ? kSmoothing : kSmoothing / f;
    const double d = 1.0 - c;
    for (std::size_t i = 0; i < gyroLowPass.size(); ++i) {
        gyroLowPass[i] = d * gyroLowPass[i] + c * data.gyr[i];
    }
    if (!gyroSettled(data)) {
        return false;
    }
    const double n = std::sqrt(data.acc[0] * data.acc[0] + data.acc[1] * data.acc[1] + data.acc[2] * data.acc[2]);
    // Reached only with a settled gyroscope, so readings taken during a turn do not enter the
    // gravity magnitude.
    accelNormLowPass = d * accelNormLowPass + c * n;
    return std::fabs(n - accelNormLowPass) <= accelThreshold;
}

void BiasEstimator::checkActivity(const imuData& data)
{
    // Only the X axis counts.
    if (!activity) {
        activity = std::fabs(data.gyr[0]) > kActivityFactor * gyroThreshold;
    }
}

void BiasEstimator::updateBiases(imuData& data)
{
    if (!enabled) {
        return;
    }
    steadyState = checkState(data);
    checkActivity(data);
    if (steadyState) {
        if (biasInitialised) {
            const double f = rateFactor();
            const double a = f > 1.0 ? biasAlpha / f : biasAlpha;
            for (std::size_t i = 0; i < bias.size(); ++i) {
                bias[i] += a * (data.gyr[i] - bias[i]);
            }
        } else {
            // The first rest sample becomes the bias as it stands; later ones only pull it by a
            // fraction.
            bias = data.gyr;
            biasInitialised = true;
        }
    }
    data.gyrBias = useFixedBias ? fixedBias : bias;
    data.gravity = accelNormLowPass;
}

}  // namespace tavorin
