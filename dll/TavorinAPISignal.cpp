// Orientation estimators and sensor calibrations.
#include "dll/TavorinAPI.h"

#include "calc/Calibrate.h"
#include "calc/orientation/OrientationFilter.h"
#include "data/Sample.h"
#include "dll/CalibrationSettings.h"
#include "dll/OrientationSettings.h"
#include "dll/Quaternion.h"

namespace tavorin {

// Forwards orientation calls to OrientationAlgorithmImpl and calibration calls to Calibrate.
// Estimators are addressed by link name and node, calibrations by their log file. A calibration
// has an order: CalibrateUpdate makes it and reads the log, CalibrateGetResults then fetches
// results for a node and value type, and CalibrateGetData takes such results to produce the data
// series. CalibrateRemove ends it, after which the lookups by that log file find nothing.
void OrientationEnable(bool enable) { OrientationAlgorithmImpl::setEnabled(enable); }

bool OrientationIsEnabled() { return OrientationAlgorithmImpl::isEnabled(); }

OrientationSettings OrientationGetSettings(const std::wstring& name, unsigned int node)
{
    return OrientationAlgorithmImpl::getOrientationSettings(name, node);
}

void OrientationUpdateSettings(const OrientationSettings& settings, const std::wstring& name, unsigned int node,
                               bool reset)
{
    // Name and node go first here, the settings after them, unlike in this function's own
    // parameters.
    OrientationAlgorithmImpl::updateOrientationSettings(name, node, settings, reset);
}

void OrientationUpdate(const std::wstring& name, unsigned int node)
{
    // Called for its effect alone: true asks for a new estimator in place of the present one, and
    // the returned filter is not needed.
    OrientationAlgorithmImpl::getFilter(name, node, true);
}

void OrientationRemove(const std::wstring& name, unsigned int node) { OrientationAlgorithmImpl::remove(name, node); }

bool OrientationSet(const std::wstring& name, unsigned int node, const Quaternion& orientation)
{
    return OrientationAlgorithmImpl::setOrientation(name, node, orientation);
}

void OrientationCalculate(const std::wstring& name, unsigned int node, Sample& sample)
{
    // There is no return value; the sample is passed as a non-const reference for the estimator to
    // work on.
    OrientationAlgorithmImpl::calculateOrientation(name, node, sample);
}

std::set<unsigned int> CalibrateUpdate(const CalibrationSettings& settings)
{
    const auto calibration = Calibrate::Update(settings);
    // The log is read within this call, so it returns only when the node ids are known.
    return calibration ? calibration->ReadLogfile() : std::set<unsigned int>();
}

CalibrationResults CalibrateGetResults(const std::wstring& logFile, unsigned int node, ValueType type)
{
    const auto calibration = Calibrate::Find(logFile);
    // Without a calibration for the log, the caller gets default-made results and no error.
    return calibration ? calibration->getResults(node, type) : CalibrationResults();
}

void CalibrateGetData(const std::wstring& logFile, unsigned int node, const CalibrationResults& results,
                      std::vector<double>& raw, std::vector<double>& applied, std::vector<double>& reference)
{
    // Without a calibration the three vectors are left as they were, so a caller that reuses them
    // should empty them first.
    if (const auto calibration = Calibrate::Find(logFile)) {
        calibration->GetCalibrationData(node, results, raw, applied, reference);
    }
}

bool CalibrateRemove(const std::wstring& logFile) { return Calibrate::Remove(logFile); }

}  // namespace tavorin
