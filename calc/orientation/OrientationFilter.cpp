/*
 * Keeps one orientation estimator per source and node in a map and runs the decoded samples
 * through them. calculateOrientation gets the estimator from getFilter, tells it which sensors the
 * node has, and passes the sample to update, which checks it, derives the time step and writes an
 * orientation into it. An estimator first aligns itself from single samples and changes to
 * step-by-step filtering once initialised is set; a long gap sends it back. One static mutex
 * guards the shared state, so code holding it must not call public members that lock it again.
 */
#include "calc/orientation/OrientationFilter.h"

#include <algorithm>
#include <cmath>
#include <tuple>
#include <utility>

#include "calc/orientation/BiasEstimator.h"
#include "calc/orientation/KalmanFilter.h"
#include "calc/orientation/MadgwickFilter.h"
#include "calc/orientation/OrientationFilterBase.h"
#include "calc/orientation/OrientationMath.h"
#include "calc/orientation/ValentiFilter.h"
#include "calc/orientation/VersatileFilter.h"
#include "calc/pdr/PDR_API.h"
#include "data/SampleData.h"
#include "data/TavorinConfig.h"
#include "data/TransformSample.h"
#include "data/config/CompassConfig.h"
#include "data/config/GyroConfig.h"
#include "data/config/TripleAxisConfig.h"
#include "dll/DebugLog.h"

namespace tavorin {
namespace {

enum Algorithm : std::uint32_t { kMadgwick = 0, kValenti = 1, kKalman = 2, kVersatile = 3 };

// Generic descriptors use sensor ids up to this; above it there is none.
constexpr unsigned kLastGenericSensorId = 14;

// A time step longer than both of these is a gap (link outage, node
// restart): the estimate starts again from the alignment instead of
// integrating across it.
constexpr double kGapSteps = 10.0;
constexpr double kShortestGap = 0.5;  // s

// Below this norm a quaternion carries no usable direction.
constexpr double kSmallestOrientationNorm = 1e-6;

bool finiteVector(const std::array<double, 3>& v)
{
    return std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]);
}

bool usableOrientation(const Quaternion& q)
{
    // A NaN in any part makes the norm NaN, and squares that overflow make it infinite, so one
    // test refuses both. The norm need not be 1: (2, 0, 0, 0) passes.
    const double norm = std::sqrt(q.w * q.w + q.x * q.x + q.y * q.y + q.z * q.z);
    return std::isfinite(norm) && norm >= kSmallestOrientationNorm;
}

// Whether the node samples and sends the quantity: its generic descriptor
// when it has one, else its fixed-length record; absent otherwise.
bool sensorPresent(const TavorinConfig& config, ValueType type, ConfigType fixedKind)
{
    const unsigned sensorId = config.GetSensorID(type);
    if (sensorId <= kLastGenericSensorId) {
        const TripleAxisConfig& descriptor = config.GetTripleAxisConfig(sensorId);
        return descriptor.enableSampling && descriptor.enableTransmit;
    }
    if (!config.HasConfig(fixedKind)) {
        return false;
    }
    // The casts give both branches one type, the base that holds the two enable flags. Any kind
    // other than CONFIG_COMPASS reads the gyroscope record, so a third kind needs a branch of its
    // own.
    const SamplingConfig& record = fixedKind == CONFIG_COMPASS
                                       ? static_cast<const SamplingConfig&>(config.GetCompassConfig())
                                       : static_cast<const SamplingConfig&>(config.GetGyroConfig());
    return record.enableSampling && record.enableTransmit;
}

}  // namespace

bool OrientationAlgorithmImpl::m_margEnabled = true;
OrientationSettings OrientationAlgorithmImpl::m_defaultSettings;
std::mutex OrientationAlgorithmImpl::m_mutex;
std::map<std::wstring, OrientationAlgorithmImpl::NodeMap> OrientationAlgorithmImpl::m_margMap;
std::map<std::wstring, unsigned> OrientationAlgorithmImpl::m_paused;
OrientationAlgorithmImpl::SystemClock OrientationAlgorithmImpl::m_clock = &std::chrono::system_clock::now;

// Copies the defaults without taking the mutex, so the caller must hold it, as the callers of
// createLocked do.
OrientationAlgorithmImpl::OrientationAlgorithmImpl(const std::wstring& source, std::uint32_t node)
    : sourceName(source), nodeId(node), settings(m_defaultSettings)
{
    initImuFilter();
}

OrientationAlgorithmImpl::~OrientationAlgorithmImpl() = default;

void OrientationAlgorithmImpl::initImuFilter()
{
    if (!m_margEnabled) {
        return;
    }
    switch (settings.algorithm) {
    case kMadgwick:
        filter = std::make_shared<MadgwickFilter>(settings);
        break;
    case kValenti:
        filter = std::make_shared<ValentiFilter>(settings);
        break;
    case kKalman:
        filter = std::make_shared<KalmanFilter>(settings);
        break;
    case kVersatile:
        filter = std::make_shared<VersatileFilter>(settings);
        break;
    default:
        TAVORIN_LOG(-1, "unsupported orientation algorithm");
        break;
    }
    // Built even when the algorithm is unknown and filter stays empty. The reverse does not occur:
    // a filter comes with a bias estimator, which is why updateLocked tests only the filter.
    biasEstimator = std::make_shared<BiasEstimator>(settings);
}

// ---- Registry ----

std::int64_t OrientationAlgorithmImpl::nowSeconds()
{
    return std::chrono::duration_cast<std::chrono::seconds>(m_clock().time_since_epoch()).count();
}

void OrientationAlgorithmImpl::setClock(SystemClock clock)
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    // An empty function would throw when called, so it brings back the system clock. The clock
    // runs under the registry lock and must not call into the registry.
    m_clock = clock ? std::move(clock) : SystemClock(&std::chrono::system_clock::now);
}

std::shared_ptr<OrientationAlgorithmImpl> OrientationAlgorithmImpl::createLocked(const std::wstring& source,
                                                                                  std::uint32_t node)
{
    auto created = std::make_shared<OrientationAlgorithmImpl>(source, node);
    m_margMap[source][node] = created;
    return created;
}

void OrientationAlgorithmImpl::dropNode(const std::wstring& source, std::uint32_t node)
{
    const auto entry = m_margMap.find(source);
    if (entry == m_margMap.end()) {
        return;
    }
    entry->second.erase(node);
    if (entry->second.empty()) {
        m_margMap.erase(entry);
    }
}

std::shared_ptr<OrientationAlgorithmImpl> OrientationAlgorithmImpl::getFilter(const std::wstring& source,
                                                                              std::uint32_t node, bool reset)
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    // The test for an empty m_paused spares the lookup by name while nothing is paused.
    if (!m_margEnabled || source.empty() || (!m_paused.empty() && m_paused.count(source) != 0)) {
        return nullptr;
    }
    const auto entry = m_margMap.find(source);
    if (entry != m_margMap.end()) {
        const auto found = entry->second.find(node);
        if (found != entry->second.end()) {
            const auto& existing = found->second;
            // Expiry is strict and in whole seconds: with an expiryTime of 1060 the estimator is
            // still reused at 1060 and replaced at 1061.
            const bool expired = existing && existing->expiryTime != 0 && existing->expiryTime < nowSeconds();
            if (!reset && existing && !expired) {
                existing->expiryTime = 0;
                return existing;
            }
            entry->second.erase(found);
        }
    }
    return createLocked(source, node);
}

void OrientationAlgorithmImpl::remove(const std::wstring& source, std::uint32_t node)
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    if (source.empty() && node == 0) {
        m_margMap.clear();
        return;
    }
    const auto entry = m_margMap.find(source);
    if (entry == m_margMap.end()) {
        return;
    }
    // Read under the registry lock, as the lock order allows: the dead-reckoning settings come
    // last in it. A result of 0 means the estimators are erased at once.
    const std::uint32_t preserve = pdr::IsEnabled() ? pdr::GetSettings(source, 0).preserveInterval : 0;
    if (preserve > 0) {
        const std::int64_t expiry = nowSeconds() + preserve;
        for (auto& [id, estimator] : entry->second) {
            if (estimator && (node == 0 || id == node)) {
                estimator->expiryTime = expiry;
            }
        }
        return;
    }
    if (node == 0) {
        m_margMap.erase(entry);
    } else {
        dropNode(source, node);
    }
}

// The comparison is with the defaults' algorithm, not the estimator's own:
//   same,  default request, reset:    new defaults, every estimator dropped
//   same,  default request, no reset: new defaults, every estimator updated
//   same,  node request, reset:       that estimator dropped
//   same,  node request, no reset:    matching estimators updated; built
//                                     when missing (named source and node)
//   other, default request:           new defaults, every estimator dropped
//   other, node request:              that estimator dropped
void OrientationAlgorithmImpl::updateOrientationSettings(const std::wstring& source, std::uint32_t node,
                                                         const OrientationSettings& s, bool reset)
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    const bool defaultRequest = source.empty() && node == 0;
    // Must be worked out before the defaults are overwritten below; afterwards a default request
    // would compare s with itself, and filters of the old algorithm would stay.
    const bool sameAlgorithm = s.algorithm == m_defaultSettings.algorithm;
    if (defaultRequest) {
        m_defaultSettings = s;
        if (reset || !sameAlgorithm) {
            m_margMap.clear();
            return;
        }
        for (auto& [name, nodes] : m_margMap) {
            for (auto& [id, estimator] : nodes) {
                if (estimator) {
                    estimator->updateSettingsLocked(s, false);
                }
            }
        }
        return;
    }
    if (reset || !sameAlgorithm) {
        dropNode(source, node);
        return;
    }
    bool updated = false;
    const auto entry = m_margMap.find(source);
    if (entry != m_margMap.end()) {
        const auto found = entry->second.find(node);
        if (found != entry->second.end() && found->second) {
            found->second->updateSettingsLocked(s, false);
            updated = true;
        }
    }
    if (!updated && !source.empty() && node != 0) {
        // Built from the defaults first, which fits because s has the same algorithm here and only
        // the parameters can differ.
        createLocked(source, node)->updateSettingsLocked(s, false);
    }
}

// Looks into the map itself instead of using getFilter, so a question about settings neither
// creates an estimator nor clears an expiry, and is answered for a paused source too.
OrientationSettings OrientationAlgorithmImpl::getOrientationSettings(const std::wstring& source, std::uint32_t node)
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    const auto entry = m_margMap.find(source);
    if (entry != m_margMap.end()) {
        const auto found = entry->second.find(node);
        if (found != entry->second.end() && found->second) {
            // Reads the member directly, because getSettings would lock the mutex a second time.
            return found->second->settings;
        }
    }
    return m_defaultSettings;
}

bool OrientationAlgorithmImpl::setOrientation(const std::wstring& source, std::uint32_t node, const Quaternion& q)
{
    const auto estimator = getFilter(source, node, false);
    // getFilter has released the lock by now, so the estimator may be dropped from the map in
    // between; the shared_ptr keeps it alive for the call.
    return estimator && estimator->setOrientation(q);
}

void OrientationAlgorithmImpl::calculateOrientation(const std::wstring& source, std::uint32_t node, Sample& sample)
{
    const auto estimator = getFilter(source, node, false);
    if (!estimator) {
        return;
    }
    if (!estimator->hasSensors()) {
        if (const auto transformer = TransformSample::FindTransformer(source)) {
            // Called with the lock free. A configuration without records leaves hasSensors false,
            // so the next sample asks again; until then both sensors count as present.
            estimator->initSensors(transformer->getLastConfig(node));
        }
    }
    estimator->update(sample);
}

bool OrientationAlgorithmImpl::isEnabled()
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    return m_margEnabled;
}

void OrientationAlgorithmImpl::setEnabled(bool enabled)
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_margEnabled = enabled;
    if (!enabled) {
        m_margMap.clear();
    }
}

void OrientationAlgorithmImpl::pause(const std::wstring& source)
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    ++m_paused[source];
}

void OrientationAlgorithmImpl::resume(const std::wstring& source)
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    const auto found = m_paused.find(source);
    // The count goes down only for a source that is found, so a surplus resume does nothing. After
    // two pauses the first resume leaves 1 and the source stays paused.
    if (found != m_paused.end() && --found->second == 0) {
        m_paused.erase(found);
    }
}

OrientationPause::OrientationPause(std::wstring source) : source(std::move(source))
{
    // this-> is needed: the plain name means the parameter, which has been moved from.
    OrientationAlgorithmImpl::pause(this->source);
}

OrientationPause::~OrientationPause() { OrientationAlgorithmImpl::resume(source); }

// ---- One estimator ----

void OrientationAlgorithmImpl::update(Sample& sample)
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    updateLocked(sample);
}

void OrientationAlgorithmImpl::updateLocked(Sample& sample)
{
    // A sample turned away here leaves lastTimestamp alone, so the next step spans it: samples at
    // 1.00, 1.01 and 1.02 s with a non-finite acceleration in the middle one give a step of 0.02
    // s.
    if (!filter || !sample.timestampValid || !sample.accelValid || !finiteValues(sample)) {
        return;
    }
    const double dt = sample.timestamp - lastTimestamp;
    // Stored before the test below, so a clock set back costs one sample: 10.00, 3.00, 3.01 drops
    // the second and steps 0.01 s to the third.
    lastTimestamp = sample.timestamp;
    // Equal or earlier timestamps end here; a zero step would otherwise reach the division by dt
    // in KalmanFilter.
    if (!(dt > 0.0)) {
        return;
    }
    // A shortestStep of 0.01 s gives a limit of max(0.1, 0.5) = 0.5 s, and one of 0.1 s gives 1 s.
    // While shortestStep is still 0 nothing counts as a gap.
    const bool gap = shortestStep > 0.0 && dt > std::max(kGapSteps * shortestStep, kShortestGap);
    // The first sample has no predecessor, so its dt is the timestamp itself; timestampSeen keeps
    // that out of shortestStep.
    if (timestampSeen && (shortestStep == 0.0 || dt < shortestStep)) {
        shortestStep = dt;
    }
    timestampSeen = true;
    if (gap && initialised) {
        initialised = false;
        initCountdown = kAlignmentAttempts;
    }
    imuData record(dt, settings.useCompass && compassEnabled);
    record.setAccel(sample.accel[0], sample.accel[1], sample.accel[2]);
    if (record.useCompass && sample.compassValid) {
        record.setCompass(sample.compass[0], sample.compass[1], sample.compass[2]);
    }

    if (!sample.gyroValid) {
        if (gyroscopeEnabled) {
            // The node sends its gyroscope at a lower rate or in other packets.
            SampleData::SetOrientation(sample, filter->getOrientation());
            return;
        }
        // No gyroscope on this node: each sample is aligned on its own, and initialised and the
        // countdown play no part. When the alignment fails the sample gets no orientation.
        bool ok = false;
        const Quaternion aligned = filter->fixPosition(record, ok);
        if (ok) {
            SampleData::SetOrientation(sample, aligned);
        }
        return;
    }

    record.setGyro(sample.gyro[0] * kRadiansPerDegree, sample.gyro[1] * kRadiansPerDegree,
                   sample.gyro[2] * kRadiansPerDegree);
    biasEstimator->updateBiases(record);
    // Realigns once when the node comes to rest after moving. resetActivity ends it; without that
    // call each resting sample would be realigned and return before filter->update. After a failed
    // alignment the activity stays noted, so this sample goes on below and the next resting one
    // tries again.
    if (settings.resetInRest && biasEstimator->getSteadyState() && biasEstimator->hadActivity()) {
        bool ok = false;
        const Quaternion aligned = filter->fixPosition(record, ok);
        if (ok) {
            biasEstimator->resetActivity();
            SampleData::SetOrientation(sample, aligned);
            return;
        }
    }
    if (initialised) {
        SampleData::SetOrientation(sample, filter->update(record));
        return;
    }
    const Quaternion aligned = filter->fixPosition(record, initialised);
    if (initialised) {
        SampleData::SetOrientation(sample, aligned);
    }
    // Without a complete alignment the 26th gyroscope sample ends it anyway.
    if (initCountdown-- <= 0) {
        // A countdown of 25 is tested as 25 down to 1 in the first 25 samples and as 0 in the
        // next; from then on filter->update works from whatever orientation the filter holds.
        initialised = true;
    }
}

bool OrientationAlgorithmImpl::finiteValues(const Sample& sample)
{
    // Must match the condition for setCompass in updateLocked: checking less would let a NaN into
    // the filter, checking more would skip samples for a reading that is not used.
    const bool compassUsed = settings.useCompass && compassEnabled && sample.compassValid;
    // Nearly every sample is finite: only a sample that is not, or the first
    // after one, pays for the naming and the warning flags.
    if (!anyNonFiniteWarned && std::isfinite(sample.timestamp) && finiteVector(sample.accel) &&
        (!sample.gyroValid || finiteVector(sample.gyro)) && (!compassUsed || finiteVector(sample.compass))) {
        return true;
    }
    const struct {
        bool used;
        bool finite;
        const wchar_t* name;
    } kinds[] = {
        {true, std::isfinite(sample.timestamp), L"timestamp"},
        {true, finiteVector(sample.accel), L"acceleration"},
        {sample.gyroValid, finiteVector(sample.gyro), L"angular rate"},
        {compassUsed, finiteVector(sample.compass), L"magnetic field"},
    };
    static_assert(sizeof(kinds) / sizeof(kinds[0]) == std::tuple_size<decltype(nonFiniteWarned)>::value,
                  "one warning flag per kind");
    bool finite = true;
    // Goes through every kind instead of stopping at the first, so a sample with two bad
    // quantities names both but counts once in skipped.
    for (std::size_t i = 0; i < nonFiniteWarned.size(); ++i) {
        if (!kinds[i].used || kinds[i].finite) {
            continue;
        }
        finite = false;
        // A run of 100 samples with a bad acceleration logs one line while skipped grows by 100.
        if (!nonFiniteWarned[i]) {
            nonFiniteWarned[i] = true;
            anyNonFiniteWarned = true;
            TAVORIN_LOG(-1, L"Orientation of node " << nodeId << L" of \"" << sourceName
                                                    << L"\": samples with a non-finite " << kinds[i].name
                                                    << L" are skipped");
        }
    }
    if (finite) {
        // Warnings start again after a sample that is used.
        nonFiniteWarned.fill(false);
        anyNonFiniteWarned = false;
    } else {
        ++skipped;
    }
    return finite;
}

void OrientationAlgorithmImpl::initSensors(const TavorinConfig& config)
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    if (!config.HasConfigs()) {
        return;
    }
    compassEnabled = sensorPresent(config, VALUE_COMPASS, CONFIG_COMPASS);
    gyroscopeEnabled = sensorPresent(config, VALUE_GYROSCOPE, CONFIG_GYRO);
    sensorsInitialised = true;
}

bool OrientationAlgorithmImpl::hasSensors() const
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    return sensorsInitialised;
}

bool OrientationAlgorithmImpl::setOrientation(const Quaternion& q)
{
    // Needs no lock: sourceName and nodeId are written only by the constructor.
    if (!usableOrientation(q)) {
        TAVORIN_LOG(0, L"Orientation of node " << nodeId << L" of \"" << sourceName << L"\" not set: (" << q.w
                                               << L", " << q.x << L", " << q.y << L", " << q.z
                                               << L") is no rotation");
        return false;
    }
    const std::lock_guard<std::mutex> lock(m_mutex);
    if (!filter) {
        return false;
    }
    filter->setOrientation(q);
    return true;
}

Quaternion OrientationAlgorithmImpl::getOrientation() const
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    if (filter) {
        return filter->getOrientation();
    }
    return rotationAboutVertical(settings.initialYaw * kRadiansPerDegree);
}

OrientationSettings OrientationAlgorithmImpl::getSettings() const
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    return settings;
}

void OrientationAlgorithmImpl::updateSettings(const OrientationSettings& s, bool reset)
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    updateSettingsLocked(s, reset);
}

void OrientationAlgorithmImpl::updateSettingsLocked(const OrientationSettings& s, bool reset)
{
    // The filter object stays even if s names another algorithm; a different filter comes only
    // with a newly built estimator.
    settings = s;
    if (filter) {
        filter->updateParameters(settings, reset);
    }
    if (biasEstimator) {
        biasEstimator->updateParameters(settings);
    }
}

bool OrientationAlgorithmImpl::hadActivity() const
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    return biasEstimator && biasEstimator->hadActivity();
}

std::uint64_t OrientationAlgorithmImpl::skippedSamples() const
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    return skipped;
}

}  // namespace tavorin
