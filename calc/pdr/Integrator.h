// The middle of a node's step pipeline: world-frame acceleration without
// gravity logged per sample, a step integrated when the detector reports
// one, the stance averages of gravity, pressure and the magnetic field, and
// the two gains of the node's orientation estimator it steers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "calc/pdr/Coordinate.h"
#include "calc/pdr/SampleWindow.h"
#include "calc/pdr/Step.h"
#include "calc/pdr/StepDetector.h"
#include "dll/Quaternion.h"

namespace tavorin {

class OrientationSettings;

namespace pdr {
class PDRSettings;
}

// The node's orientation estimator, as far as the integrator reads and
// changes its settings. The handler backs it with the estimator registry.
class OrientationEstimatorAccess {
public:
    virtual ~OrientationEstimatorAccess() = default;
    // A copy of the estimator's settings; false when the node has none.
    virtual bool GetSettings(const std::wstring& source, unsigned int node, OrientationSettings& settings) = 0;
    virtual void UpdateSettings(const std::wstring& source, unsigned int node, const OrientationSettings& settings) = 0;
};

// The samples of the step under way, at most a fixed count (the oldest go
// first), so a foot that never rests cannot grow them without bound.
class StepLog {
public:
    explicit StepLog(std::size_t capacity) : capacity(capacity == 0 ? 1 : capacity) {}

    void Append(double time, const Coordinate& acceleration);
    void Clear();
    std::size_t Size() const { return times.size() - first; }
    const double* Times() const { return times.data() + first; }
    const Coordinate* Accelerations() const { return accelerations.data() + first; }

private:
    std::size_t capacity;
    std::size_t first = 0;  // entries before it are dropped, erased in bulk
    std::vector<double> times;
    std::vector<Coordinate> accelerations;
};

class Integrator {
public:
    // Without estimator access the samples' own orientations are used and
    // no gain is steered.
    Integrator(const std::wstring& source, unsigned int node, const pdr::PDRSettings& settings, unsigned int rate,
               std::shared_ptr<OrientationEstimatorAccess> estimator = nullptr);

    // True when this sample completed a step; GetLastStep then holds it, or
    // is empty when the step could not be integrated. The sample must carry
    // acceleration, angular rate and an orientation.
    bool AddSample(const Sample& sample);

    const Quaternion& GetHeading() const { return heading; }
    // Mean of the stance pressures, hPa; 0 when none.
    double GetAvgPressure() const;
    // Standard-atmosphere altitude of the average pressure, m; 0 without
    // pressure. Relative to the first one with zeroInitialAltitude.
    double GetPressureAltitude();
    Quaternion GetLastOrientation() const { return lastOrientation; }
    const std::shared_ptr<Step>& GetLastStep() const { return lastStep; }

    std::uint32_t GetMaxLostSamples() const { return maxLostSamples; }
    std::size_t GetGravityWindowCapacity() const { return gravityWindow.Capacity(); }
    std::size_t GetPressureWindowCapacity() const { return pressureWindow.Capacity(); }
    std::size_t GetCompassWindowCapacity() const { return compassWindow.Capacity(); }
    std::size_t GetLoggedSamples() const { return log.Size(); }

private:
    void RestartLogs();
    // False when the sample is to be skipped while the estimator settles
    // after a jump in time.
    bool Settle(double dt, OrientationSettings& settings, bool hasEstimator);
    void CompassCheck(const Sample& sample, double& compassGain);

    std::wstring source;
    unsigned int node;
    std::shared_ptr<OrientationEstimatorAccess> estimator;
    std::uint32_t maxLostSamples;
    double lastTimestamp = 0.0;
    bool waitForStill = true;  // ignore steps until a still period
    StepLog log;
    StepDetector detector;
    std::shared_ptr<Step> lastStep;
    Quaternion lastOrientation;
    Quaternion heading;
    bool zeroInitialAltitude;
    double referenceAltitude = 0.0;
    SampleWindow gravityWindow;
    SampleWindow pressureWindow;
    std::size_t compassWindowAfterReference;
    SampleWindow compassWindow;
    bool autoCompassGain;
    bool compassReferenceTaken = false;
    double compassReferenceMean = 0.0;
    double compassReferenceVariance = 0.0;
    int settleCounter = 0;  // 0 starting, −1 running, above 0 samples to skip
    double savedAccelGain = 0.0;
};

}  // namespace tavorin
