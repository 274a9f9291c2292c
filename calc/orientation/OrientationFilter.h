// The orientation estimator of one node of one source, and the process-wide
// registry of them. Every decoded sample of every node passes update under
// the one registry lock, which is not recursive. Lock order: dead-reckoning
// handlers, then this registry, then the dead-reckoning settings.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "dll/OrientationSettings.h"
#include "dll/Quaternion.h"

namespace tavorin {

class BiasEstimator;
class ImuFilter;
class TavorinConfig;
struct Sample;

class OrientationAlgorithmImpl {
public:
    using SystemClock = std::function<std::chrono::system_clock::time_point()>;

    // Default settings, then the filter of their algorithm. Callers of the
    // registry get estimators through getFilter.
    OrientationAlgorithmImpl(const std::wstring& source, std::uint32_t node);
    ~OrientationAlgorithmImpl();
    OrientationAlgorithmImpl(const OrientationAlgorithmImpl&) = delete;
    OrientationAlgorithmImpl& operator=(const OrientationAlgorithmImpl&) = delete;

    // ---- The registry; each operation holds the lock throughout ----
    // Empty while estimation is disabled or for an empty source. Creates the
    // estimator when missing, replaces it on reset or after its expiry, and
    // otherwise clears its expiry.
    static std::shared_ptr<OrientationAlgorithmImpl> getFilter(const std::wstring& source, std::uint32_t node,
                                                                bool reset);
    // ("", 0) drops every estimator; node 0 stands for the whole source. While
    // dead reckoning keeps the source (its preserveInterval), the estimators
    // are only given an expiry time.
    static void remove(const std::wstring& source, std::uint32_t node);
    // ("", 0) changes the defaults. See the table of effects in the .cpp.
    static void updateOrientationSettings(const std::wstring& source, std::uint32_t node,
                                          const OrientationSettings& settings, bool reset);
    static OrientationSettings getOrientationSettings(const std::wstring& source, std::uint32_t node);
    // False, with an error line, for a quaternion that is no orientation
    // (zero, near zero or not finite) or when there is no estimator.
    static bool setOrientation(const std::wstring& source, std::uint32_t node, const Quaternion& q);
    // Takes the sensor set from the source's transformer when the estimator
    // has none yet, then updates the sample.
    static void calculateOrientation(const std::wstring& source, std::uint32_t node, Sample& sample);
    static bool isEnabled();
    // Disabling drops every estimator; enabling creates none.
    static void setEnabled(bool enabled);
    // While a source is paused getFilter gives it no estimator and its
    // estimators stay as they are: a reading whose orientations nobody uses
    // skips the costliest step of decoding. Pauses of one source nest.
    static void pause(const std::wstring& source);
    static void resume(const std::wstring& source);
    // The time source of expiry times (whole seconds); the system clock by
    // default.
    static void setClock(SystemClock clock);

    // ---- One estimator; each operation takes the registry lock ----
    // Writes the orientation into the sample when it can; never rejects. A
    // sample with a non-finite value among those used is skipped and counted.
    // After a gap of more than ten of the shortest time steps and 0.5 s the
    // estimate starts again from the alignment.
    void update(Sample& sample);
    // Which of gyroscope and compass the node sends; a configuration without
    // records changes nothing.
    void initSensors(const TavorinConfig& config);
    bool hasSensors() const;
    // Refuses what the static form refuses.
    bool setOrientation(const Quaternion& q);
    // Without a filter: the initial heading about the vertical.
    Quaternion getOrientation() const;
    OrientationSettings getSettings() const;
    void updateSettings(const OrientationSettings& settings, bool reset);

    // Whether the bias estimator saw activity since its last reset; false
    // without one.
    bool hadActivity() const;
    // Samples skipped for a non-finite value, since the estimator was made.
    std::uint64_t skippedSamples() const;

private:
    using NodeMap = std::map<std::uint32_t, std::shared_ptr<OrientationAlgorithmImpl>>;

    // Replaces filter and bias estimator from the settings; registry lock held.
    void initImuFilter();
    void updateSettingsLocked(const OrientationSettings& settings, bool reset);
    void updateLocked(Sample& sample);
    // False when a value the step would use is not finite; counts and warns.
    bool finiteValues(const Sample& sample);

    static std::int64_t nowSeconds();
    // Drops (source, node) and the source entry when it has none left.
    static void dropNode(const std::wstring& source, std::uint32_t node);
    static std::shared_ptr<OrientationAlgorithmImpl> createLocked(const std::wstring& source, std::uint32_t node);

    std::shared_ptr<ImuFilter> filter;
    std::shared_ptr<BiasEstimator> biasEstimator;
    std::wstring sourceName;
    std::uint32_t nodeId;
    bool sensorsInitialised = false;
    bool gyroscopeEnabled = true;
    bool compassEnabled = true;
    bool initialised = false;
    static constexpr std::int32_t kAlignmentAttempts = 25;
    std::int32_t initCountdown = kAlignmentAttempts;
    double lastTimestamp = 0.0;  // s
    bool timestampSeen = false;
    double shortestStep = 0.0;  // s; 0 until two timestamps were seen
    OrientationSettings settings;
    std::int64_t expiryTime = 0;  // s since the epoch; 0 while live
    std::uint64_t skipped = 0;
    // Per kind of value (timestamp, acceleration, angular rate, magnetic
    // field): warned since the last sample that was used.
    std::array<bool, 4> nonFiniteWarned{};
    // Whether any of nonFiniteWarned is set.
    bool anyNonFiniteWarned = false;

    static bool m_margEnabled;
    static OrientationSettings m_defaultSettings;
    static std::mutex m_mutex;
    static std::map<std::wstring, NodeMap> m_margMap;
    // Paused sources, each with its number of pauses.
    static std::map<std::wstring, unsigned> m_paused;
    static SystemClock m_clock;
};

// Pauses the source's estimation for as long as it lives.
class OrientationPause {
public:
    explicit OrientationPause(std::wstring source);
    ~OrientationPause();
    OrientationPause(const OrientationPause&) = delete;
    OrientationPause& operator=(const OrientationPause&) = delete;

private:
    const std::wstring source;
};

}  // namespace tavorin
