/*
 * Turns the accelerations of one step into a displacement by integrating twice with the
 * trapezoidal rule, while taking away a velocity that grows evenly from sample to sample.
 * IntegrateStep picks the usable samples, rotates them into the world frame, takes gravity off and
 * hands two parallel logs to Step. Step does all its work during construction, and its getters
 * only read the results. The caller's record is written only after that, so a call without usable
 * samples leaves it as it was.
 */
#include "calc/pdr/Step.h"

#include <limits>
#include <stdexcept>

#include "calc/orientation/ComplementaryFilter.h"
#include "calc/pdr/PDR_API.h"
#include "data/Sample.h"
#include "dll/DebugLog.h"

namespace tavorin {
namespace {

// Samples closer than this before the start still belong to the step.
constexpr double kStartTolerance = 1e-6;

std::size_t CommonSize(const std::vector<double>& timeLog, const std::vector<Coordinate>& accelLog, double start)
{
    if (timeLog.size() != accelLog.size()) {
        TAVORIN_LOG(-1, "invalid parameters: timeLog.size()==" << timeLog.size()
                                                               << ", iAccelLog.size()==" << accelLog.size()
                                                               << ", start==" << start);
        throw std::invalid_argument("parameter size mismatch");
    }
    return timeLog.size();
}

}  // namespace

// CommonSize runs while the arguments are evaluated, so unequal logs throw before the other
// constructor reads through the pointers.
Step::Step(const std::vector<double>& timeLog, const std::vector<Coordinate>& accelLog, const double& start)
    : Step(timeLog.data(), accelLog.data(), CommonSize(timeLog, accelLog, start), start)
{
}

// Two passes instead of a velocity log: the first finds the end velocity,
// the second repeats the same sums and integrates the corrected velocities.
Step::Step(const double* t, const Coordinate* a, std::size_t n, double start)
{
    if (n == 0) {
        return;
    }
    std::size_t first = 0;
    // The bound keeps the last sample even when all times lie before start, so n - first is at
    // least 1 and the division by it below is defined.
    while (first < n - 1 && start - t[first] >= kStartTolerance) {
        ++first;
    }
    duration = t[n - 1] - t[first];

    auto velocityStep = [&](std::size_t j) { return (a[j - 1] + a[j]) / 2.0 * (t[j] - t[j - 1]); };
    Coordinate velocity;
    Coordinate atFirst;  // uncorrected velocity of the first sample
    // With samples before the start, the interval leading into first is included, which can make
    // atFirst non-zero; index 0 has no earlier sample to average with.
    for (std::size_t j = (first == 0 ? 1 : first); j < n; ++j) {
        velocity = velocity + velocityStep(j);
        if (j == first) {
            atFirst = velocity;
        }
    }
    const Coordinate end = velocity;
    // For times 0, 1, 2 s and a constant 1 m/s² the velocities are 0, 1, 2. The increment is 2/3,
    // the corrected velocities are 0, 1/3, 2/3 and the displacement is 2/3 m.
    const Coordinate increment = end / static_cast<double>(n - first);

    // The correction grows by end / m per sample, so the last corrected
    // velocity is end / m − atFirst rather than zero.
    Coordinate correction = atFirst;
    Coordinate previous;  // corrected velocity of sample j − 1
    velocity = Coordinate();
    for (std::size_t j = first; j < n; ++j) {
        if (j >= 1) {
            velocity = velocity + velocityStep(j);
        }
        const Coordinate corrected = velocity - correction;
        correction = correction + increment;
        if (j >= 1) {
            displacement = displacement + (previous + corrected) / 2.0 * (t[j] - t[j - 1]);
        }
        previous = corrected;
    }
    // By now the correction has grown by all m increments, to atFirst + end.
    error = correction;
}

namespace pdr {

bool IntegrateStep(const std::vector<Sample>& samples, const double& gravity, PDRStep& step)
{
    std::vector<double> times;
    std::vector<Coordinate> accelerations;
    double pressureSum = 0.0;
    std::size_t pressures = 0;
    for (const Sample& sample : samples) {
        if (!sample.timestampValid || !sample.accelValid || !sample.orientationValid) {
            continue;
        }
        const Quaternion& q = sample.orientation;
        Coordinate world;
        imu_tools::rotateVectorByQuaternion(sample.accel[0], sample.accel[1], sample.accel[2], q.w, q.x, q.y, q.z,
                                            world.x, world.y, world.z);
        // Gravity can be taken from z alone only after the rotation; in the sensor's frame it may
        // spread over all axes.
        world.z -= gravity;
        times.push_back(sample.timestamp);
        accelerations.push_back(world);
        if (sample.pressureValid) {
            pressureSum += sample.pressure;
            ++pressures;
        }
    }
    if (times.empty()) {
        return false;
    }
    const Step walked(times, accelerations, times.front());
    step.timestamp = times.front();
    step.displacement = walked.GetDisplacement();
    step.error = walked.GetError();
    step.duration = walked.GetDuration();
    step.avgPressure = pressures == 0 ? std::numeric_limits<double>::quiet_NaN()
                                      : pressureSum / static_cast<double>(pressures);
    step.orientation = samples.back().orientation;
    return true;
}

}  // namespace pdr
}  // namespace tavorin
