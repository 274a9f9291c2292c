// Decides, sample by sample, when a foot-mounted node has completed a step,
// when it has rested for a while and whether the foot is in its stance.
#pragma once

#include "calc/pdr/SampleWindow.h"

namespace tavorin {

struct Sample;

namespace pdr {
class PDRSettings;
}

// Works on the moving average of one norm over acceleration (m/s²) and
// angular rate (°/s) together. All comparisons are strict; a time of 0
// means none.
class StepDetector {
public:
    // The settings are copied; later changes do not reach this detector.
    StepDetector(const pdr::PDRSettings& settings, unsigned int rate);

    // Event codes of AddSample.
    static constexpr int kStepCompleted = 0;
    static constexpr int kNoEvent = 1;
    static constexpr int kStillPeriod = 2;

    // The sample must carry acceleration and angular rate (not tested).
    int AddSample(const Sample& sample);
    // As new, the window emptied (its capacity stays).
    void Reset();
    bool IsInStance() const { return !inSwing && riseTime == 0.0; }
    // Start time of the step or still period reported last.
    double GetStepStart() const { return stepStart; }
    std::size_t GetWindowCapacity() const { return magnitudes.Capacity(); }

private:
    int OutsideSwing(double average, double time);
    int InSwing(double average, double time);

    double threshLow;
    double threshHigh;
    double timeStance;
    double timeLead;
    double timeStill;
    bool inSwing = false;
    double riseTime = 0.0;      // last rise of the average above threshLow
    double pendingStart = 0.0;  // start of the rest, or of the step under way
    double stanceStart = 0.0;   // first rest sample after the swing
    double stepStart = 0.0;
    SampleWindow magnitudes;
};

}  // namespace tavorin
