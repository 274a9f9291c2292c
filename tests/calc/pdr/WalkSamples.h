// Hand-built sample sequences of a foot-mounted node for the step pipeline
// tests: gravity alone at rest, an angular rate about x for the swing.
#pragma once

#include <vector>

#include "data/Sample.h"
#include "data/SampleData.h"

namespace tavorin::test {

constexpr double kRate = 200.0;
constexpr double kRestAccel = 9.81;  // m/s², straight up
constexpr double kSwingRate = 300.0;  // °/s

inline Sample NodeSample(double time, double accelZ, double gyroX)
{
    Sample sample;
    SampleData::SetTimestamp(sample, time, 0, true);
    SampleData::SetAccel(sample, 0.0, 0.0, accelZ);
    SampleData::SetGyro(sample, gyroX, 0.0, 0.0);
    SampleData::SetOrientation(sample, Quaternion());
    return sample;
}

inline Sample RestAt(double time) { return NodeSample(time, kRestAccel, 0.0); }
inline Sample SwingAt(double time) { return NodeSample(time, kRestAccel, kSwingRate); }

// Appends samples k = first … first + count − 1 at k / 200 s.
inline int AppendPhase(std::vector<Sample>& samples, int first, int count, bool swing)
{
    for (int k = first; k < first + count; ++k) {
        samples.push_back(swing ? SwingAt(k / kRate) : RestAt(k / kRate));
    }
    return first + count;
}

// Steps of 0.25 s swing and 0.6 s rest, from sample index first.
inline int AppendSteps(std::vector<Sample>& samples, int first, int steps)
{
    for (int step = 0; step < steps; ++step) {
        first = AppendPhase(samples, first, 50, true);
        first = AppendPhase(samples, first, 120, false);
    }
    return first;
}

// 6 s at rest from t = 0.005, then three steps.
inline std::vector<Sample> ThreeStepWalk()
{
    std::vector<Sample> samples;
    AppendSteps(samples, AppendPhase(samples, 1, 1200, false), 3);
    return samples;
}

}  // namespace tavorin::test
