// The process-wide calibrations, one per log file.
#include <map>
#include <mutex>

#include "calc/Calibrate.h"
#include "data/DeviceInfo.h"

namespace tavorin {
namespace {

// Keeps a shared map from log file name to calibration, with one mutex taken around each access to
// it. Update builds and registers an object, Find hands out shared ownership, and Remove and
// RemoveAll drop the map's reference. A caller still holding a pointer keeps its calibration alive
// after removal.
std::mutex calibrationsMutex;
std::map<std::wstring, std::shared_ptr<Calibrate>> calibrations;

}  // namespace

std::shared_ptr<Calibrate> Calibrate::Update(const CalibrationSettings& settings)
{
    auto calibration = std::make_shared<Calibrate>(settings);
    const std::lock_guard<std::mutex> lock(calibrationsMutex);
    // A second call with the same logfile replaces the entry, so later Find calls return the newer
    // object.
    calibrations[settings.logfile] = calibration;
    return calibration;
}

std::shared_ptr<Calibrate> Calibrate::Find(const std::wstring& logfile)
{
    const std::lock_guard<std::mutex> lock(calibrationsMutex);
    const auto found = calibrations.find(logfile);
    return found == calibrations.end() ? nullptr : found->second;
}

bool Calibrate::Remove(const std::wstring& logfile)
{
    // Declared before the lock, so it is destroyed after the unlock: if this was the last
    // reference, the destructor runs without the mutex held.
    std::shared_ptr<Calibrate> dropped;
    const std::lock_guard<std::mutex> lock(calibrationsMutex);
    const auto found = calibrations.find(logfile);
    if (found == calibrations.end()) {
        return false;
    }
    dropped = std::move(found->second);
    calibrations.erase(found);
    return true;
}

void Calibrate::RemoveAll()
{
    // Outlives the lock as in Remove; the swap leaves the shared map empty.
    std::map<std::wstring, std::shared_ptr<Calibrate>> dropped;
    const std::lock_guard<std::mutex> lock(calibrationsMutex);
    dropped.swap(calibrations);
}

std::set<unsigned> Calibrate::ReadLogfile() { return {}; }

void Calibrate::GetCalibrationData(unsigned /*node*/, const CalibrationResults& /*results*/,
                                   std::vector<double>& /*raw*/, std::vector<double>& /*applied*/,
                                   std::vector<double>& /*reference*/) const
{
}

DeviceInfo Calibrate::getDeviceInfo(unsigned /*node*/) const { return DeviceInfo(0UL); }

}  // namespace tavorin
