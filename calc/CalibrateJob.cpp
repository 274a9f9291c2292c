// The process-wide calibration jobs, one per log file, and the reading of
// a job's log through the replay functions.
#include <boost/numeric/ublas/matrix.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <mutex>
#include <stdexcept>

#include "calc/Calibrate.h"
#include "calc/CalibrateSampleStore.h"
#include "data/DeviceInfo.h"
#include "data/Sample.h"
#include "data/Strings.h"
#include "data/TavorinConfig.h"
#include "data/config/AccelConfig.h"
#include "data/config/CompassConfig.h"
#include "data/config/GyroConfig.h"
#include "data/config/SpecificSensorSettings.h"
#include "data/config/TripleAxisConfig.h"
#include "dll/DebugLog.h"
#include "dll/LogSettings.h"
#include "dll/TavorinAPI.h"

namespace tavorin {
namespace {

// Read instead of a maximum burst of 0, which would make every batch an
// empty one that still counts as full.
constexpr std::uint32_t kDefaultBurst = 100;
// Triple-axis descriptors below this id hold a sensor's scale and offset.
constexpr unsigned kDescriptorIds = 15;

// Guards the map, not the jobs in it: Find and Update hand out shared pointers that are used after
// the lock is gone.
std::mutex calibrationsMutex;
std::map<std::wstring, std::shared_ptr<Calibrate>> calibrations;

std::mutex replayAccessMutex;
Calibrate::ReplayAccess installedAccess;

// The installed functions, the library's where none is installed.
Calibrate::ReplayAccess replayAccess()
{
    // The functions are copied under the lock and called without it, so a long read blocks no
    // SetReplayAccess, and a swap made meanwhile reaches only later reads.
    Calibrate::ReplayAccess access;
    {
        const std::lock_guard<std::mutex> lock(replayAccessMutex);
        access = installedAccess;
    }
    // Each member falls back by itself, so a test can wrap getSamples alone and keep the library's
    // update and remove.
    if (!access.update) {
        access.update = [](const LogReaderSettings& settings) { return ReplayUpdate(settings); };
    }
    if (!access.getSamples) {
        access.getSamples = [](const std::wstring& name, unsigned count) { return ReplayGetSamples(name, count); };
    }
    if (!access.remove) {
        access.remove = [](const std::wstring& name) { return ReplayRemove(name); };
    }
    return access;
}

// Shared by the records that carry named scale and offset members. Offsets are multiplied by the
// range factor while scales are taken as stored: a stored offset of 0.5 with a factor of 2 gives
// 1.0. sensorID keeps its 0xFFFFFFFF default, because here configType alone tells the record.
template <class Record>
Calibrate::ScaleOffsetInfo recordInfo(const Record& record, ConfigType kind)
{
    Calibrate::ScaleOffsetInfo info;
    info.configType = kind;
    const double factor = record.GetRangeFactor();
    info.scaleX = record.scaleX;
    info.scaleY = record.scaleY;
    info.scaleZ = record.scaleZ;
    info.offsetX = record.offsetX * factor;
    info.offsetY = record.offsetY * factor;
    info.offsetZ = record.offsetZ * factor;
    return info;
}

// The scale and offset the configuration held for the value type; false
// when it holds none.
bool configuredInfo(const TavorinConfig& config, ValueType type, Calibrate::ScaleOffsetInfo& info)
{
    // A triple-axis descriptor takes precedence: the sensor's own record is looked at only when
    // the id is 15 or more.
    const unsigned id = config.GetSensorID(type);
    if (id < kDescriptorIds) {
        const TripleAxisConfig& descriptor = config.GetTripleAxisConfig(id);
        const double factor = descriptor.GetRangeFactor();
        info.configType = CONFIG_TRIPLE_AXIS;
        info.sensorID = id;
        info.scaleX = descriptor.scale1;
        info.scaleY = descriptor.scale2;
        info.scaleZ = descriptor.scale3;
        info.offsetX = descriptor.offset1 * factor;
        info.offsetY = descriptor.offset2 * factor;
        info.offsetZ = descriptor.offset3 * factor;
        return true;
    }
    switch (type) {
    case VALUE_ACCELERATION:
        // With both accelerometer records present, CONFIG_ACCEL wins and the external one is
        // ignored.
        if (config.HasConfig(CONFIG_ACCEL)) {
            info = recordInfo(config.GetAccelConfig(), CONFIG_ACCEL);
            return true;
        }
        if (config.HasConfig(CONFIG_ACCEL_EXT)) {
            info = recordInfo(config.GetAccelConfigExt(), CONFIG_ACCEL_EXT);
            return true;
        }
        return false;
    case VALUE_COMPASS:
        if (config.HasConfig(CONFIG_COMPASS)) {
            info = recordInfo(config.GetCompassConfig(), CONFIG_COMPASS);
            return true;
        }
        return false;
    case VALUE_GYROSCOPE:
        if (config.HasConfig(CONFIG_GYRO)) {
            info = recordInfo(config.GetGyroConfig(), CONFIG_GYRO);
            return true;
        }
        return false;
    default:
        return false;
    }
}

// The value type of a result's record.
ValueType valueTypeOf(const CalibrationResults& results)
{
    // These record kinds each belong to one sensor type. For other kinds the config type is not
    // enough, so the sensor id takes part in the lookup.
    switch (results.configType) {
    case CONFIG_ACCEL:
    case CONFIG_ACCEL_EXT:
        return VALUE_ACCELERATION;
    case CONFIG_COMPASS:
        return VALUE_COMPASS;
    case CONFIG_GYRO:
        return VALUE_GYROSCOPE;
    default:
        return SpecificSensorSettings::GetType(results.configType, static_cast<unsigned>(results.sensorID));
    }
}

}  // namespace

// After the swap the parameter holds the former functions, so passing the returned value back in
// restores them. Members that were empty come back empty, which again stands for the library's.
Calibrate::ReplayAccess Calibrate::SetReplayAccess(ReplayAccess access)
{
    const std::lock_guard<std::mutex> lock(replayAccessMutex);
    std::swap(installedAccess, access);
    return access;
}

std::shared_ptr<Calibrate> Calibrate::Update(const CalibrationSettings& settings)
{
    TAVORIN_LOG(1, L"Calibrate::Update new settings=" << settings.ToString());
    // Held from the lookup to the insertion, so two threads that ask for the same new log file get
    // the same job.
    const std::lock_guard<std::mutex> lock(calibrationsMutex);
    const auto found = calibrations.find(settings.logfile);
    if (found != calibrations.end()) {
        TAVORIN_LOG(1, L"Calibrate::Update old settings=" << found->second->Settings().ToString());
        // The job is changed in place, so everyone already holding it sees the new settings too.
        found->second->UpdateSettings(settings);
        return found->second;
    }
    try {
        // Built before the map is touched: a constructor that throws leaves no empty entry behind
        // for Find to return.
        auto calibration = std::make_shared<Calibrate>(settings);
        calibrations[settings.logfile] = calibration;
        return calibration;
    } catch (const std::exception& error) {
        TAVORIN_LOG(0, L"Calibrate::Update error=" << utils::str2wstr(error.what()));
        throw std::runtime_error(std::string("Calibrate::Update error") + error.what());
    }
}

std::shared_ptr<Calibrate> Calibrate::Find(const std::wstring& logfile)
{
    const std::lock_guard<std::mutex> lock(calibrationsMutex);
    const auto found = calibrations.find(logfile);
    return found == calibrations.end() ? nullptr : found->second;
}

bool Calibrate::Remove(const std::wstring& logfile)
{
    // Declared before the lock, hence destroyed after it is released: if this was the last
    // reference, the job with its sample matrices is freed without holding up other threads.
    // Callers still holding the job keep it alive.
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
    // As in Remove, the jobs are released only after the mutex is unlocked; the swap keeps the
    // locked part short.
    std::map<std::wstring, std::shared_ptr<Calibrate>> dropped;
    const std::lock_guard<std::mutex> lock(calibrationsMutex);
    dropped.swap(calibrations);
}

void Calibrate::UpdateSettings(const CalibrationSettings& settings)
{
    // A copy, not a reference, since the next assignment overwrites the member. The name has to
    // stay because the job is registered under it.
    const std::wstring logfile = settings_.logfile;
    settings_ = settings;
    settings_.logfile = logfile;
}

std::set<unsigned> Calibrate::ReadLogfile()
{
    // A non-empty set marks a completed read. After a failure, or for a log without samples, it
    // stays empty and the next call reads again.
    if (!nodeIds_.empty()) {
        return nodeIds_;
    }
    const std::wstring& logfile = settings_.logfile;
    TAVORIN_LOG(1, L"ReadLogfile from \"" << logfile << L"\"");
    // Taken once for the whole read: it is the batch size requested, the first size of the
    // matrices and the measure of a full batch below.
    std::uint32_t burst = settings_.maxBurst;
    if (burst == 0) {
        TAVORIN_LOG(-1, L"ReadLogfile: maxBurst 0 read as " << kDefaultBurst);
        burst = kDefaultBurst;
    }
    const ReplayAccess replay = replayAccess();
    try {
        if (!replay.update(LogReaderSettings(logfile, 0, false, LOG_FILE_BY_EXTENSION))) {
            TAVORIN_LOG(0, L"Cannot read file, wrong file type?");
            return {};
        }
    } catch (const std::exception& error) {
        TAVORIN_LOG(1, L"LogAPI for returned: " << utils::str2wstr(error.what()));
        return {};
    }

    // A failed read before may have left rows and timestamps behind: every
    // read starts clean, so that the curves stay index-aligned.
    for (unsigned k = 0; k < 3; ++k) {
        samples_->byType[k].clear();
        samples_->timestamps[k].clear();
    }
    // Rows filled so far per node, in the order accelerometer, compass, gyroscope. Until the final
    // trim the matrices are usually larger than these counts.
    std::map<unsigned, std::array<std::size_t, 3>> rows;
    try {
        for (;;) {
            const auto batch = replay.getSamples(logfile, burst);
            std::uint64_t total = 0;
            for (const auto& [node, samples] : batch) {
                // A configuration may come after the first samples.
                getScaleOffset(node);
                // A node that delivered only configuration keeps its scale and offset but gets no
                // rows, and so is not among the returned nodes.
                if (samples.empty()) {
                    continue;
                }
                // All three matrices are created with the node's first sample, so a sensor that
                // never reports ends up with a matrix of zero rows rather than none.
                if (rows.count(node) == 0) {
                    rows[node] = {0, 0, 0};
                    for (auto& byNode : samples_->byType) {
                        byNode[node] = Matrix(burst, 3);
                    }
                }
                auto& counts = rows[node];
                for (const Sample& sample : samples) {
                    // The order must match the indices of byType and timestamps, which are the
                    // value type minus VALUE_ACCELERATION.
                    const std::array<std::pair<bool, const std::array<double, 3>*>, 3> kinds{
                        {{sample.accelValid, &sample.accel},
                         {sample.compassValid, &sample.compass},
                         {sample.gyroValid, &sample.gyro}}};
                    for (unsigned k = 0; k < 3; ++k) {
                        if (!kinds[k].first) {
                            continue;
                        }
                        // Pushed together with the row written below, so entry i of the timestamps
                        // belongs to row i of the matrix. Invalid readings add neither.
                        samples_->timestamps[k][node].push_back(sample.timestamp);
                        Matrix& matrix = samples_->byType[k][node];
                        // With a burst of 100 the row capacity goes 100, 200, 400, 800. The last
                        // argument of resize keeps the rows already filled.
                        if (counts[k] == matrix.size1()) {
                            // Doubling, at least by a burst: each growth
                            // copies every row, so growing by a burst alone
                            // made a long log with small bursts quadratic.
                            matrix.resize(matrix.size1() + std::max<std::size_t>(burst, matrix.size1()), 3, true);
                        }
                        for (unsigned axis = 0; axis < 3; ++axis) {
                            matrix(counts[k], axis) = (*kinds[k].second)[axis];
                        }
                        ++counts[k];
                    }
                }
                total += samples.size();
            }
            // Samples of all nodes count, valid or not. Batches of 100, 100 and 50 at a burst of
            // 100 end the loop at the third; if the second was the last full one, a further, empty
            // batch is needed to end it.
            if (total < burst) {
                break;
            }
        }
    } catch (const std::exception& error) {
        TAVORIN_LOG(1, L"LogAPI returned: " << utils::str2wstr(error.what()));
        // Left registered, the replay would be found by the next read's
        // update and go on from where this one stopped.
        try {
            replay.remove(logfile);
        } catch (const std::exception& removal) {
            TAVORIN_LOG(0, L"ReadLogfile: removing the replay failed: " << utils::str2wstr(removal.what()));
        }
        return {};
    }

    // Cuts off the spare rows, which hold no samples and would otherwise enter the fits: 250
    // samples at a burst of 100 leave 400 rows, trimmed to 250.
    for (const auto& [node, counts] : rows) {
        for (unsigned k = 0; k < 3; ++k) {
            samples_->byType[k][node].resize(counts[k], 3, true);
        }
    }
    replay.remove(logfile);
    // Filled last, because a non-empty nodeIds_ makes later calls return without reading.
    for (const auto& entry : rows) {
        nodeIds_.insert(entry.first);
    }
    return nodeIds_;
}

void Calibrate::getScaleOffset(unsigned node)
{
    const auto known = scaleOffsets_.find(node);
    // The first configuration that yields a value type settles the node; later calls, one per
    // batch, cost only this lookup.
    if (known != scaleOffsets_.end() && !known->second.empty()) {
        return;
    }
    // Asked of the library directly, not through the replaceable replay functions, and while the
    // replay is still registered, as ReadLogfile removes it only after its loop.
    const TavorinConfig config = GetConfiguration(settings_.logfile, node);
    bool found = false;
    for (const ValueType type : {VALUE_ACCELERATION, VALUE_COMPASS, VALUE_GYROSCOPE}) {
        ScaleOffsetInfo info;
        if (configuredInfo(config, type, info)) {
            scaleOffsets_[node][type] = info;
            found = true;
        }
    }
    if (found) {
        samples_->deviceInfos.insert_or_assign(node, GetDeviceInfo(settings_.logfile, node));
    }
}

DeviceInfo Calibrate::getDeviceInfo(unsigned node) const
{
    const auto found = samples_->deviceInfos.find(node);
    return found == samples_->deviceInfos.end() ? DeviceInfo(0UL) : found->second;
}

std::vector<double> Calibrate::getTimestamps(unsigned node, ValueType t) const
{
    // Protects the array index below: acceleration maps to 0 and gyroscope to 2.
    if (t < VALUE_ACCELERATION || t > VALUE_GYROSCOPE) {
        return {};
    }
    const auto& byNode = samples_->timestamps[t - VALUE_ACCELERATION];
    const auto found = byNode.find(node);
    return found == byNode.end() ? std::vector<double>() : found->second;
}

void Calibrate::GetCalibrationData(unsigned node, const CalibrationResults& results, std::vector<double>& times,
                                   std::vector<double>& norms, std::vector<double>& applied) const
{
    const ValueType type = valueTypeOf(results);
    // The logged samples already carry the node's configuration, so absolute results applied to
    // them would count it twice. The conversion works in place, hence on a copy of the caller's
    // results.
    CalibrationResults relative = results;
    absToRel(node, type, relative);
    const std::vector<double> so{relative.scaleX,  relative.scaleY,  relative.scaleZ,
                                 relative.offsetX, relative.offsetY, relative.offsetZ};
    times = getTimestamps(node, type);
    norms = getNorms(node, type);
    applied = getAppliedNorms(node, type, so);
}

}  // namespace tavorin
