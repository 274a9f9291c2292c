/*
 * Finds steps with a two-state machine over the moving average of a combined motion norm.
 * AddSample feeds the window and passes the average to the method of the current state:
 * OutsideSwing waits for a rise above threshHigh or a long rest, InSwing for a long enough stance.
 * The start times kept between calls carry a step's beginning from one state to the other, so
 * samples must arrive in time order.
 */
#include "calc/pdr/StepDetector.h"

#include <cmath>

#include "calc/pdr/PDR_API.h"
#include "data/Sample.h"

namespace tavorin {

StepDetector::StepDetector(const pdr::PDRSettings& settings, unsigned int rate)
    : threshLow(settings.threshLow), threshHigh(settings.threshHigh), timeStance(settings.timeStance),
      timeLead(settings.timeLead), timeStill(settings.timeStill),
      magnitudes(RoundedCount(rate, settings.magnitudeBuffer))
{
}

int StepDetector::AddSample(const Sample& sample)
{
    const auto& a = sample.accel;
    const auto& g = sample.gyro;
    magnitudes.Add(std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2] + g[0] * g[0] + g[1] * g[1] + g[2] * g[2]));
    const double average = magnitudes.Mean();
    return inSwing ? InSwing(average, sample.timestamp) : OutsideSwing(average, sample.timestamp);
}

int StepDetector::OutsideSwing(double average, double time)
{
    if (average < threshLow) {
        riseTime = 0.0;
        if (pendingStart == 0.0) {
            pendingStart = time;
        }
    } else if (average > threshLow && riseTime == 0.0) {
        riseTime = time;
    }
    if (average > threshHigh) {
        inSwing = true;
        if (riseTime > 0.0) {
            // With a rise at 10.0 s and a lead of 0.2 s the step begins at 9.8 s.
            pendingStart = riseTime - timeLead;
        }
        return kNoEvent;
    }
    if (time > pendingStart + timeStill) {
        stepStart = pendingStart;
        // Clearing the start lets the next sample below threshLow begin a new rest, so a long rest
        // is reported repeatedly.
        pendingStart = 0.0;
        stanceStart = 0.0;
        return kStillPeriod;
    }
    return kNoEvent;
}

int StepDetector::InSwing(double average, double time)
{
    if (!(average < threshLow)) {
        return kNoEvent;
    }
    if (stanceStart == 0.0) {
        stanceStart = time;
        return kNoEvent;
    }
    // A rise during the stance does not restart its time.
    if (time > stanceStart + timeStance) {
        stepStart = pendingStart;
        inSwing = false;
        pendingStart = 0.0;
        stanceStart = 0.0;
        return kStepCompleted;
    }
    return kNoEvent;
}

void StepDetector::Reset()
{
    inSwing = false;
    riseTime = 0.0;
    pendingStart = 0.0;
    stanceStart = 0.0;
    stepStart = 0.0;
    magnitudes.Clear();
}

}  // namespace tavorin
