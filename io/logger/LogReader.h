// Replays of recorded logs as sources of their own, named "log:" + path, and
// the process-wide registry of them by that name.
//
// Lock order: logreadersMutex -> a replay's readMutex -> its listenersMutex,
// and logreadersMutex -> defaultListenersMutex. A removal holds the registry
// lock while it waits for a running tick, so nothing inside a tick may call
// a registry operation (nor TransformSample::FindTransformer).
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "data/Sample.h"
#include "dll/LogSettings.h"
#include "io/TimerQueue.h"

namespace tavorin {

class ServiceResponse;
class StreamListener;
class TavorinCommands;
class TavorinConfig;
class TransformSample;

// Cuts a tick's pauses short; set from any thread.
class ReplayInterrupt {
public:
    void Set();
    void Clear();
    bool IsSet() const { return set.load(); }
    // Waits at most `limit`; true when interrupted.
    bool WaitFor(std::chrono::milliseconds limit) const;

private:
    std::atomic<bool> set{false};
    mutable std::mutex mutex;
    mutable std::condition_variable changed;
};

// What a replay is made with besides its settings; production leaves all
// empty, tests put a manual clock and a recording pause in.
struct ReplayEnvironment {
    // Carries the read ticks; the Replay context's clock when empty.
    std::shared_ptr<TimerQueue> timers;
    // One pause of at most 10 ms inside a tick, which may end early when
    // interrupted; a wait on the interrupt when empty.
    std::function<void(std::chrono::milliseconds, const ReplayInterrupt&)> pause;
    // The clock ticks and pauses are paced on, so that the time a tick takes
    // does not stretch the period. The steady clock when timers is empty;
    // with timers given and no clock every wait is the whole nominal length.
    std::function<std::chrono::steady_clock::time_point()> now = nullptr;
};

// Milliseconds from the end of one tick to the next and the samples a tick
// delivers at least.
struct ReadPacing {
    std::uint32_t timerIntervalMs = 5;
    std::uint32_t samplesPerTick = 1;
};

class LogReader : public LogReaderSettings, public std::enable_shared_from_this<LogReader> {
public:
    using SamplesByNode = std::map<unsigned int, std::vector<Sample>>;

    // The registry key: "log:" + name unless the name already has it.
    static std::wstring GetNameWithLogPrefix(const std::wstring& name);
    // Creates the replay of the file, or updates the running one (the
    // environment only counts for a new replay).
    static bool UpdateLogReader(const LogReaderSettings& settings, const ReplayEnvironment& environment = {});
    // True also for unknown names.
    static bool RemoveLogReader(const std::wstring& name);
    static bool RemoveAll();
    static bool HasLogReader(const std::wstring& name, bool onlyActive);
    // Reads on the caller's thread; only for a replay created without
    // autoRead. Throws std::runtime_error for one that reads on its own.
    static SamplesByNode getSamples(const std::wstring& name, unsigned int count);
    static LogWriterSourceInfo GetSourceInfo(const std::wstring& name);
    static std::shared_ptr<TransformSample> getTransformer(const std::wstring& name);
    static unsigned int GetProgress(const std::wstring& name);
    // An empty name: every replay, present and future. A name without a
    // replay waits, keyed exactly as given, for one created with that file.
    static void AddListener(const std::wstring& name, const std::shared_ptr<StreamListener>& listener);
    static void RemoveListener(const std::wstring& name, const std::shared_ptr<StreamListener>& listener);
    // Whether a listener is registered for every replay.
    static bool HasDefaultListener(const std::shared_ptr<StreamListener>& listener);

    static ReadPacing CalculateReadInterval(std::uint32_t readInterval);

    virtual ~LogReader();
    LogReader(const LogReader&) = delete;
    LogReader& operator=(const LogReader&) = delete;

    virtual SamplesByNode getSamples(unsigned int count) = 0;
    virtual LogWriterSourceInfo GetSourceInfo() = 0;
    // Arms the next tick when reading on the timer; called with readMutex
    // held.
    virtual bool AsyncRead() = 0;
    // Called with readMutex held, or under the registry lock in request mode.
    virtual void Stop(bool releaseTransformer) = 0;
    virtual bool IsFinished() = 0;
    // Takes no lock.
    virtual void InterruptAsyncRead() = 0;

    void AddListener(const std::shared_ptr<StreamListener>& listener);
    void RemoveListener(const std::shared_ptr<StreamListener>& listener);
    void CalculateReadInterval();

    std::wstring SourceName() const { return L"log:" + logfile; }
    std::uint32_t TimerIntervalMs() const { return timerIntervalMs; }
    std::uint32_t SamplesPerTick() const { return samplesPerTick; }

protected:
    LogReader(const LogReaderSettings& settings, const ReplayEnvironment& environment);

    // Notifications to this replay's listeners, in the order issued, on the
    // Listen thread; they arrive also after the replay is gone.
    void StatusUpdate(bool connected, const std::wstring& text);
    // A text other than empty is an error line for the user.
    void ProgressUpdate(unsigned int percent, const std::wstring& text = std::wstring());
    // Why the file could not be read to its end; empty when it could.
    virtual std::wstring InputDamage() const { return std::wstring(); }
    void ServiceUpdate(unsigned int node, const std::shared_ptr<ServiceResponse>& response);
    void Received(unsigned int node, const std::shared_ptr<std::vector<TavorinConfig>>& configurations,
                  const std::shared_ptr<std::vector<TavorinCommands>>& commands,
                  const std::shared_ptr<std::vector<Sample>>& samples);

    // Gives the decoder the node's serial number, and a version response
    // when the settings name a hardware type.
    void SetNodeIdentity(unsigned node);
    // Interrupts a running tick, waits for it and stops for good.
    void Close();
    // One pause of at most 10 ms.
    void Pause(std::chrono::milliseconds step, const ReplayInterrupt& interrupt) const;
    // The wait before the next tick: a period after the last tick fell due,
    // plus the pauses that tick made and `extra`. A replay more than a
    // moment behind starts afresh instead of catching up in a burst.
    // Called with readMutex held.
    std::chrono::milliseconds NextTickDelay(std::chrono::milliseconds period, std::chrono::milliseconds extra);
    // Pauses until `length` more has passed since the tick fell due, counted
    // over the tick's pauses so far, in steps of at most 10 ms, until
    // interrupted. Called with readMutex held.
    void PauseInTick(std::chrono::milliseconds length, const ReplayInterrupt& interrupt);

    std::mutex readMutex;
    std::uint32_t timerIntervalMs = 5;
    std::uint32_t samplesPerTick = 1;
    // Read by GetProgress without readMutex.
    std::atomic<std::uint32_t> progress{0};
    OneShotTimer readTimer;
    std::shared_ptr<TransformSample> transformer;

private:
    using Listeners = std::set<std::shared_ptr<StreamListener>>;
    using ListenerCall = std::function<void(const StreamListener&)>;

    // Completes construction under the registry lock: the first tick needs
    // the replay's shared pointer.
    void Start();
    void Notify(const ListenerCall& call);
    static std::shared_ptr<LogReader> Find(const std::wstring& name);

    std::mutex listenersMutex;
    Listeners listeners;
    const std::function<void(std::chrono::milliseconds, const ReplayInterrupt&)> pauseStep;
    const std::function<std::chrono::steady_clock::time_point()> pacingClock;
    // Under readMutex: whether tickDue holds a time, when the running tick
    // fell due, and the pauses it made so far.
    bool pacing = false;
    std::chrono::steady_clock::time_point tickDue;
    std::chrono::milliseconds tickPauses{0};

    static std::map<std::wstring, std::shared_ptr<LogReader>> logreaders;
    static std::mutex logreadersMutex;
    static Listeners defaultSlv;
    static std::map<std::wstring, Listeners> pendingSlv;
    static std::mutex defaultListenersMutex;
};

}  // namespace tavorin
