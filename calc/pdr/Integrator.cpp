/*
 * Turns a node's samples into steps. AddSample rotates each acceleration into the world frame,
 * takes off the running gravity mean and logs the result; when the detector reports a completed
 * step, the logged stretch becomes a Step. Samples in stance refresh the gravity and pressure
 * averages and judge the compass, whose gain can be written back to the orientation estimator.
 * After a gap in time, Settle holds samples back while the estimator runs with a raised
 * accelerometer gain.
 */
#include "calc/pdr/Integrator.h"

#include <cmath>
#include <exception>
#include <utility>
#include <limits>

#include "calc/orientation/ComplementaryFilter.h"
#include "calc/pdr/PDR_API.h"
#include "data/Sample.h"
#include "dll/DebugLog.h"
#include "dll/OrientationSettings.h"

namespace tavorin {
namespace {

constexpr double kStartGravity = 9.80665;  // m/s²
// A gap between samples above this restarts the estimator's convergence.
constexpr double kTimeJump = 1.0;  // s
constexpr double kSettleGainFactor = 100.0;
// How many seconds of samples the step log holds at most.
constexpr double kLogSeconds = 60.0;
// The compass reference is taken over this many compass windows.
constexpr std::size_t kCompassReferenceWindows = 20;

constexpr double kSeaLevelPressure = 1013.25;        // hPa
constexpr double kAltitudeExponent = 0.190284;
constexpr double kAltitudeScale = 44307.69396;       // m

// A turn about the vertical axis, built from the half angle: 90° gives about (0.707, 0, 0, 0.707).
Quaternion HeadingQuaternion(double degrees)
{
    constexpr double pi = 3.141592653589793;
    const double half = pi * degrees / 180.0 / 2.0;
    return Quaternion(std::cos(half), 0.0, 0.0, std::sin(half));
}

// A compass buffer that rounds to no samples would leave CompassCheck dividing by a count of zero.
std::size_t AtLeastOne(std::uint32_t count) { return count == 0 ? 1 : count; }

// The compass gain for a stance field whose mean lies distance from the
// reference, once it is steadier than the reference.
double CompassGainFor(double distance)
{
    // The limits belong to the next band: 0.02 gives 0.001, 0.03 gives 0.0005, and 0.075 gives 0.
    if (distance < 0.03) {
        return 0.001;
    }
    return distance < 0.075 ? 0.0005 : 0.0;
}

}  // namespace

void StepLog::Append(double time, const Coordinate& acceleration)
{
    // A full log drops its oldest entry by moving first, which avoids shifting both vectors on
    // every sample. With a capacity of 3, the third drop brings first to 3 and triggers the erase.
    if (Size() == capacity) {
        ++first;
    }
    // Dropped entries are erased once as many have gathered as are kept.
    if (first >= capacity) {
        times.erase(times.begin(), times.begin() + static_cast<std::ptrdiff_t>(first));
        accelerations.erase(accelerations.begin(), accelerations.begin() + static_cast<std::ptrdiff_t>(first));
        first = 0;
    }
    times.push_back(time);
    accelerations.push_back(acceleration);
}

void StepLog::Clear()
{
    times.clear();
    accelerations.clear();
    first = 0;
}

// compassWindow is sized from compassWindowAfterReference, so the class must declare that member
// earlier: members are initialised in declaration order.
Integrator::Integrator(const std::wstring& source, unsigned int node, const pdr::PDRSettings& settings,
                       unsigned int rate, std::shared_ptr<OrientationEstimatorAccess> estimator)
    : source(source), node(node), estimator(std::move(estimator)),
      maxLostSamples(RoundedCount(rate, settings.maxLost)), log(RoundedCount(rate, kLogSeconds)),
      detector(settings, rate), heading(HeadingQuaternion(settings.heading)),
      zeroInitialAltitude(settings.zeroInitialAltitude), gravityWindow(RoundedCount(rate, settings.gravityBuffer)),
      pressureWindow(RoundedCount(rate, settings.pressureBuffer)),
      compassWindowAfterReference(AtLeastOne(RoundedCount(rate, settings.compassBuffer))),
      compassWindow(kCompassReferenceWindows * compassWindowAfterReference),
      autoCompassGain(settings.autoCompassGain)
{
    // Gives the mean a value before the first stance; AddSample subtracts it from the very first
    // logged sample.
    gravityWindow.Add(kStartGravity);
}

// The detector may pick up in mid-step after a restart, so waitForStill blocks completed steps
// until a still period gives a known start.
void Integrator::RestartLogs()
{
    log.Clear();
    detector.Reset();
    waitForStill = true;
}

bool Integrator::AddSample(const Sample& sample)
{
    const double time = sample.timestamp;
    const double dt = std::fabs(time - lastTimestamp);
    lastTimestamp = time;
    // Runs before Settle, so the log and detector stay empty for as long as the estimator is
    // settling.
    if (sample.lostSamples > maxLostSamples || settleCounter >= 0) {
        RestartLogs();
    }
    OrientationSettings settings;
    const bool hasEstimator = estimator && estimator->GetSettings(source, node, settings);
    if (!Settle(dt, settings, hasEstimator)) {
        return false;
    }

    const Quaternion q = Quaternion::multiply(heading, sample.orientation);
    Coordinate world;
    imu_tools::rotateVectorByQuaternion(sample.accel[0], sample.accel[1], sample.accel[2], q.w, q.x, q.y, q.z,
                                        world.x, world.y, world.z);
    // Uses the gravity mean from before this sample, which joins the window only further down and
    // only in stance.
    log.Append(time, {world.x, world.y, world.z - gravityWindow.Mean()});

    int event = detector.AddSample(sample);
    bool completed = false;
    if (event == StepDetector::kStepCompleted && waitForStill) {
        // Dropping the event also keeps the log from being cleared below; the still period does
        // that.
        event = StepDetector::kNoEvent;
    } else if (event == StepDetector::kStepCompleted) {
        completed = true;
        try {
            lastStep = std::make_shared<Step>(log.Times(), log.Accelerations(), log.Size(), detector.GetStepStart());
            lastOrientation = q;
        } catch (const std::exception& e) {
            TAVORIN_LOG(-1, "Invalid step: " << e.what());
            // completed stays true here, so callers must check GetLastStep for null. Keeping the
            // older step would count it twice.
            lastStep.reset();
        }
    } else if (event == StepDetector::kStillPeriod) {
        waitForStill = false;
    }

    double& compassGain = settings.valentiSettings.compassGain;
    const double compassGainBefore = compassGain;
    if (detector.IsInStance()) {
        gravityWindow.Add(world.z);
        if (sample.pressureValid) {
            pressureWindow.Add(sample.pressure);
        }
        if (sample.compassValid) {
            CompassCheck(sample, compassGain);
        }
    } else {
        // Outside stance the foot's motion makes the field unreliable, so the compass gets no
        // weight.
        compassGain = 0.0;
    }
    // The settings were read afresh for this sample, so they are written back only when the gain
    // really changed.
    if (autoCompassGain && hasEstimator &&
        std::fabs(compassGain - compassGainBefore) > std::numeric_limits<double>::epsilon()) {
        estimator->UpdateSettings(source, node, settings);
    }

    // Each completed step or still period starts a new log, so the next step integrates only its
    // own samples.
    if (event != StepDetector::kNoEvent) {
        log.Clear();
    }
    return completed;
}

// settleCounter is -1 when idle, positive while samples are held back, and 0 when the gain is due
// to be restored. With a gravity window of 100, the sample after the gap and the next 99 are
// refused, and the following one passes if it arrives without another gap.
bool Integrator::Settle(double dt, OrientationSettings& settings, bool hasEstimator)
{
    double& accelGain = settings.valentiSettings.accelGain;
    if (dt > kTimeJump && settleCounter == -1) {
        savedAccelGain = accelGain;
        accelGain *= kSettleGainFactor;
        if (hasEstimator) {
            estimator->UpdateSettings(source, node, settings);
        }
        settleCounter = static_cast<int>(gravityWindow.Capacity());
    }
    if (settleCounter > 0) {
        --settleCounter;
        return false;
    }
    if (dt <= kTimeJump && settleCounter == 0) {
        // A saved gain of 0 was not changed by the multiplication, so there is nothing to restore.
        if (savedAccelGain != 0.0) {
            accelGain = savedAccelGain;
            if (hasEstimator) {
                estimator->UpdateSettings(source, node, settings);
            }
        }
        settleCounter = -1;
    }
    return true;
}

// The first windows in stance only build the reference mean and variance, and compassGain keeps
// its value until then. Later calls compare the current field strength with that reference.
void Integrator::CompassCheck(const Sample& sample, double& compassGain)
{
    const auto& m = sample.compass;
    compassWindow.Add(std::sqrt(m[0] * m[0] + m[1] * m[1] + m[2] * m[2]));
    if (!compassReferenceTaken && !compassWindow.Full()) {
        return;
    }
    const double count = static_cast<double>(compassWindow.Size());
    const double mean = compassWindow.Sum() / count;
    // Mean of the squares minus the square of the mean: the values 1 and 3 give 5 - 4 = 1.
    const double variance = compassWindow.SumOfSquares() / count - mean * mean;
    if (!compassReferenceTaken) {
        compassReferenceMean = mean;
        compassReferenceVariance = variance;
        compassWindow.KeepOldest(compassWindowAfterReference);
        compassReferenceTaken = true;
        return;
    }
    compassGain = compassReferenceVariance > variance ? CompassGainFor(std::fabs(mean - compassReferenceMean)) : 0.0;
}

double Integrator::GetAvgPressure() const
{
    return pressureWindow.Size() == 0 ? 0.0 : pressureWindow.Mean();
}

// Not const, because the first call with a pressure may fix the zero level. At 1000 hPa the
// altitude is about 111 m above the standard sea level.
double Integrator::GetPressureAltitude()
{
    const double pressure = GetAvgPressure();
    if (pressure == 0.0) {
        return 0.0;
    }
    const double altitude = (1.0 - std::pow(pressure / kSeaLevelPressure, kAltitudeExponent)) * kAltitudeScale;
    if (!zeroInitialAltitude) {
        return altitude;
    }
    // Zero marks a reference not yet taken, so the first altitude found becomes the zero level and
    // that call returns 0.
    if (referenceAltitude == 0.0) {
        referenceAltitude = altitude;
    }
    return altitude - referenceAltitude;
}

}  // namespace tavorin
