/*
 * Keeps the registry of running log replays and supplies what the file formats share: pacing,
 * pauses and listener notifications. UpdateLogReader creates a CSV or tvlog reader, registers it
 * and starts it; for a file already registered it changes the running replay instead. The reading
 * itself is left to the derived class, which gets its waits from NextTickDelay and PauseInTick.
 * Results go out through Notify, which posts one call per listener to the Listen context, so
 * listeners never run under the locks held here.
 */
#include "io/logger/LogReader.h"

#include <algorithm>
#include <fstream>
#include <numeric>
#include <utility>

#include <boost/asio/post.hpp>

#include "calc/orientation/OrientationFilter.h"
#include "data/DataBuffer.h"
#include "data/DeviceInfo.h"
#include "data/ServiceResponseGetSerialNr.h"
#include "data/ServiceResponseGetVersion.h"
#include "data/Strings.h"
#include "data/TransformSample.h"
#include "dll/DebugLog.h"
#include "dll/StreamListener.h"
#include "io/AsyncThread.h"
#include "io/logger/CSVLogReader.h"
#include "io/logger/TvlogReader.h"

namespace tavorin {

namespace {

constexpr std::uint64_t kMicrosecondsPerMs = 1000;
constexpr std::uint64_t kLongestTickUs = 1000000;
// A long pause is cut into steps of this length, so that the interrupt is looked at between them.
constexpr std::chrono::milliseconds kLongestPause{10};
// How far a replay may fall behind its schedule and still catch up.
constexpr std::chrono::milliseconds kMostBehind{100};

std::shared_ptr<TimerQueue> timersOf(const ReplayEnvironment& environment)
{
    if (environment.timers) {
        return environment.timers;
    }
    return std::make_shared<AsioTimerQueue>(AsyncThread::GetIOContext(ContextType::Replay));
}

// An empty result is meaningful: timers without a clock make NextTickDelay and PauseInTick fall
// back to nominal lengths.
std::function<std::chrono::steady_clock::time_point()> clockOf(const ReplayEnvironment& environment)
{
    if (environment.now || environment.timers) {
        return environment.now;
    }
    return [] { return std::chrono::steady_clock::now(); };
}

bool canOpen(const std::wstring& file)
{
    std::ifstream probe(utils::wstr2str(file), std::ios_base::in | std::ios_base::binary);
    return probe.is_open();
}

}  // namespace

// logreaders is guarded by logreadersMutex; defaultSlv and pendingSlv share defaultListenersMutex.
std::map<std::wstring, std::shared_ptr<LogReader>> LogReader::logreaders;
std::mutex LogReader::logreadersMutex;
LogReader::Listeners LogReader::defaultSlv;
std::map<std::wstring, LogReader::Listeners> LogReader::pendingSlv;
std::mutex LogReader::defaultListenersMutex;

void ReplayInterrupt::Set()
{
    {
        // A leaf lock, only so that a waiter cannot miss the wake-up.
        const std::lock_guard<std::mutex> lock(mutex);
        set = true;
    }
    changed.notify_all();
}

// Nobody waits for the flag to fall, so this needs neither the lock nor a wake-up.
void ReplayInterrupt::Clear() { set = false; }

bool ReplayInterrupt::WaitFor(std::chrono::milliseconds limit) const
{
    std::unique_lock<std::mutex> lock(mutex);
    // The predicate is tested before the first wait, so an interrupt set earlier returns at once,
    // and a spurious wake-up does not end the pause.
    return changed.wait_for(lock, limit, [this] { return set.load(); });
}

std::wstring LogReader::GetNameWithLogPrefix(const std::wstring& name)
{
    return utils::hasPrefix(name, std::wstring(L"log:")) ? name : L"log:" + name;
}

// Turns a sample interval in microseconds into a timer period in whole milliseconds and a sample
// count. For 2500 the shortest tick holding whole samples and whole milliseconds is 5000, which
// gives 5 ms and 2 samples. An interval of 0 gives no wait and one sample a tick.
ReadPacing LogReader::CalculateReadInterval(std::uint32_t readInterval)
{
    // Rounded down to a multiple of 10, so 2505 is paced as 2500; 1 to 9 would become 0 and are
    // paced as 1 instead.
    std::uint64_t base = readInterval / 10u * 10u;
    if (base == 0) {
        if (readInterval == 0) {
            return {0, 1};
        }
        base = 1;
    }
    // The least common multiple of the interval and a millisecond; 64 bits
    // because intervals above about 4.29 s overflow 32.
    std::uint64_t tick = base * kMicrosecondsPerMs / std::gcd(base, kMicrosecondsPerMs);
    std::uint64_t perTick = tick / base;
    // Ticks longer than a second are split. An interval of 33330 gives a tick of 3333000 with 100
    // samples; four parts leave 833250 with 25 samples, and rounding up makes the period 834 ms.
    if (tick > kLongestTickUs) {
        const std::uint64_t parts = (tick + kLongestTickUs - 1) / kLongestTickUs;
        perTick /= parts;
        tick /= parts;
    }
    ReadPacing pacing;
    pacing.samplesPerTick = static_cast<std::uint32_t>(std::max<std::uint64_t>(perTick, 1));
    pacing.timerIntervalMs = static_cast<std::uint32_t>((tick + kMicrosecondsPerMs - 1) / kMicrosecondsPerMs);
    return pacing;
}

void LogReader::CalculateReadInterval()
{
    // This local hides the member flag of the same name, which is why the flag is reached through
    // this below.
    const ReadPacing pacing = CalculateReadInterval(readInterval);
    timerIntervalMs = pacing.timerIntervalMs;
    samplesPerTick = pacing.samplesPerTick;
    // A new pace starts from the next tick.
    this->pacing = false;
}

LogReader::LogReader(const LogReaderSettings& settings, const ReplayEnvironment& environment)
    : LogReaderSettings(settings),
      readTimer(timersOf(environment)),
      pauseStep(environment.pause),
      pacingClock(clockOf(environment))
{
    {
        // Listeners are attached before anything is reported, otherwise the "opening" status at
        // the end of the constructor would reach nobody.
        const std::lock_guard<std::mutex> lock(defaultListenersMutex);
        for (const auto& listener : defaultSlv) {
            AddListener(listener);
        }
        // Keyed by the file name exactly as the settings give it.
        const auto waiting = pendingSlv.find(logfile);
        if (waiting != pendingSlv.end()) {
            for (const auto& listener : waiting->second) {
                AddListener(listener);
            }
            // The waiting listeners now belong to this replay; a later replay of the same file
            // does not get them from here again.
            pendingSlv.erase(waiting);
        }
    }
    CalculateReadInterval();
    const std::wstring source = SourceName();
    DataBuffer::UpdateBufferSize(source, maxDataBuffer);
    transformer = std::make_shared<TransformSample>(source, CONNECTION_UNKNOWN);
    // Lets a file without identification records decode for the node the
    // user names.
    transformer->presetIdentity(validateSettings.nodeID, validateSettings.hardwareType);
    StatusUpdate(true, L"opening");
    ProgressUpdate(progress);
}

// Stopping has to happen through Close beforehand: InterruptAsyncRead and Stop belong to the
// derived class, whose part is already gone when this body runs.
LogReader::~LogReader()
{
    TAVORIN_LOG(2, L"Destructed with logfile=" << logfile);
    OrientationAlgorithmImpl::remove(SourceName(), 0);
}

void LogReader::SetNodeIdentity(unsigned node)
{
    transformer->presetIdentity(node, validateSettings.hardwareType);
}

// Kept out of the constructor also because InputDamage and AsyncRead are virtual and would not
// reach the derived class from there.
void LogReader::Start()
{
    const std::lock_guard<std::mutex> lock(readMutex);
    const std::wstring damage = InputDamage();
    if (!damage.empty()) {
        // Reported once, then what could be read plays.
        ProgressUpdate(progress, damage);
    }
    AsyncRead();
}

void LogReader::Close()
{
    // Interrupting comes before locking: a tick pauses with readMutex held, so the other order
    // would sit through its remaining pauses.
    InterruptAsyncRead();
    const std::lock_guard<std::mutex> lock(readMutex);
    Stop(true);
}

void LogReader::Pause(std::chrono::milliseconds step, const ReplayInterrupt& interrupt) const
{
    // A longer request is cut, not looped over, so callers have to repeat the call and check the
    // interrupt themselves.
    step = std::min(step, kLongestPause);
    if (pauseStep) {
        pauseStep(step, interrupt);
    } else {
        interrupt.WaitFor(step);
    }
}

// With a period of 100 ms, a tick due at 1000 and the clock at 1030, the next is due at 1100 and
// the wait is 70 ms. At 1180 the replay is 80 ms late, so it waits 0 and keeps the schedule. At
// 1250 it is more than kMostBehind late, so the schedule restarts from now and the wait is 100 ms.
std::chrono::milliseconds LogReader::NextTickDelay(std::chrono::milliseconds period, std::chrono::milliseconds extra)
{
    // Taken and cleared before any return, so that the pauses of one tick are not counted again
    // for the next.
    const std::chrono::milliseconds pauses = std::exchange(tickPauses, std::chrono::milliseconds(0));
    if (!pacingClock) {
        return period + extra;
    }
    const auto now = pacingClock();
    const auto interval = period + pauses + extra;
    if (!pacing || now - (tickDue + interval) > kMostBehind) {
        pacing = true;
        // The pauses are left out here because they already lie before now.
        tickDue = now + period + extra;
    } else {
        tickDue += interval;
    }
    return std::max(std::chrono::milliseconds(0), std::chrono::floor<std::chrono::milliseconds>(tickDue - now));
}

void LogReader::PauseInTick(std::chrono::milliseconds length, const ReplayInterrupt& interrupt)
{
    // The full length is counted even when the pause is cut short, so the next due time does not
    // depend on the interrupt.
    tickPauses += length;
    // Without a clock or a known due time the whole length is waited: 25 ms becomes steps of 10,
    // 10 and 5.
    if (!pacingClock || !pacing) {
        while (length.count() > 0 && !interrupt.IsSet()) {
            const auto step = std::min(length, kLongestPause);
            Pause(step, interrupt);
            length -= step;
        }
        return;
    }
    // Measured from the due time, so work done in the tick uses up part of the pause. For a tick
    // due at 1000, pauses of 30 and 20 ms end at 1030 and 1050, and one whose end has already
    // passed does not wait.
    const auto until = tickDue + tickPauses;
    while (!interrupt.IsSet()) {
        const auto left = std::chrono::floor<std::chrono::milliseconds>(until - pacingClock());
        if (left.count() <= 0) {
            break;
        }
        Pause(std::min(left, kLongestPause), interrupt);
    }
}

void LogReader::AddListener(const std::shared_ptr<StreamListener>& listener)
{
    if (!listener) {
        return;
    }
    const std::lock_guard<std::mutex> lock(listenersMutex);
    listeners.insert(listener);
}

void LogReader::RemoveListener(const std::shared_ptr<StreamListener>& listener)
{
    const std::lock_guard<std::mutex> lock(listenersMutex);
    listeners.erase(listener);
}

void LogReader::Notify(const ListenerCall& call)
{
    // One thread runs the Listen context, so the calls keep the order
    // issued; each holds its listener and its arguments, not the replay.
    const auto shared = std::make_shared<const ListenerCall>(call);
    // Held until every call is posted, so that notifications from different threads reach all
    // listeners in one order. post never runs the call inside itself, so a listener may add or
    // remove listeners without meeting this lock.
    const std::lock_guard<std::mutex> lock(listenersMutex);
    if (listeners.empty()) {
        return;
    }
    auto& context = AsyncThread::GetIOContext(ContextType::Listen);
    for (const auto& listener : listeners) {
        boost::asio::post(context, [listener, shared] {
            // An exception leaving a posted call would come out of the context's run function, and
            // the calls for the other listeners would suffer for it.
            try {
                (*shared)(*listener);
            } catch (const std::exception& error) {
                TAVORIN_LOG(0, L"LogReader listener error=" << error.what());
            }
        });
    }
}

void LogReader::StatusUpdate(bool connected, const std::wstring& text)
{
    Notify([source = SourceName(), connected, text](const StreamListener& listener) {
        listener.StatusUpdate(source, connected, text);
    });
}

void LogReader::ProgressUpdate(unsigned int percent, const std::wstring& text)
{
    Notify([source = SourceName(), percent, text](const StreamListener& listener) {
        listener.ProgressUpdate(source, 0, PROGRESS_REPLAY, static_cast<int>(percent), text);
    });
}

void LogReader::ServiceUpdate(unsigned int node, const std::shared_ptr<ServiceResponse>& response)
{
    Notify([source = SourceName(), node, response](const StreamListener& listener) {
        listener.ReceivedServiceResponse(source, node, response);
    });
}

// Only the pointers are captured, so all listeners share the same vectors on another thread; the
// caller must not change them after this call.
void LogReader::Received(unsigned int node, const std::shared_ptr<std::vector<TavorinConfig>>& configurations,
                         const std::shared_ptr<std::vector<TavorinCommands>>& commands,
                         const std::shared_ptr<std::vector<Sample>>& samples)
{
    Notify([source = SourceName(), node, configurations, commands, samples](const StreamListener& listener) {
        listener.Received(source, node, configurations, commands, samples);
    });
}

// Registry.

std::shared_ptr<LogReader> LogReader::Find(const std::wstring& name)
{
    // The caller holds logreadersMutex. The pointer returned shares ownership, so the replay stays
    // valid even if it leaves the registry later.
    const auto found = logreaders.find(GetNameWithLogPrefix(name));
    return found == logreaders.end() ? nullptr : found->second;
}

// The registry lock is held throughout, so two calls for the same file cannot both create a
// replay. False means that no replay was created: the file did not open, its type cannot be
// replayed, or the reader threw.
bool LogReader::UpdateLogReader(const LogReaderSettings& settings, const ReplayEnvironment& environment)
{
    const std::lock_guard<std::mutex> registryLock(logreadersMutex);
    const std::wstring key = GetNameWithLogPrefix(settings.logfile);
    const auto found = logreaders.find(key);
    if (found == logreaders.end()) {
        if (!canOpen(settings.logfile)) {
            return false;
        }
        // A new replay never shows the samples of an earlier one.
        DataBuffer::CleanUp(key);
        const LogFileType type = settings.GetLogFileTypeUsed();
        if (type != LOG_FILE_TVLOG && type != LOG_FILE_CSV) {
            TAVORIN_LOG(0, L"LogReader cannot replay file type " << static_cast<unsigned>(type) << L": "
                                                                 << settings.logfile);
            return false;
        }
        auto& entry = logreaders[key];
        try {
            if (type == LOG_FILE_CSV) {
                entry = std::make_shared<CSVLogReader>(settings, environment);
            } else {
                entry = std::make_shared<TvlogReader>(settings, environment);
            }
            entry->Start();
        } catch (const std::exception& error) {
            TAVORIN_LOG(0, L"LogReader " << settings.logfile << L" error=" << error.what());
            // The entry was inserted empty before construction. Left behind, it would be a null
            // pointer that RemoveAll and the listener loops dereference.
            logreaders.erase(key);
            return false;
        }
        return true;
    }
    // A copy declared before the lock, so the replay and its mutex outlive the guard.
    const std::shared_ptr<LogReader> replay = found->second;
    // As in Close, this shortens the wait for a tick that holds readMutex.
    replay->InterruptAsyncRead();
    const std::lock_guard<std::mutex> readLock(replay->readMutex);
    const bool wasReading = replay->autoRead;
    replay->readInterval = settings.readInterval;
    replay->autoRead = settings.autoRead;
    // Kept but not applied: only creation sets the buffer limit.
    replay->maxDataBuffer = settings.maxDataBuffer;
    replay->writeReplay = settings.writeReplay;
    replay->validateSettings = settings.validateSettings;
    replay->CalculateReadInterval();
    // A replay already reading on its own goes on with its ticks, and a second start is not
    // wanted. One that was in request mode begins here if autoRead is now set.
    if (!wasReading) {
        replay->AsyncRead();
    }
    return true;
}

bool LogReader::RemoveLogReader(const std::wstring& name)
{
    const std::lock_guard<std::mutex> lock(logreadersMutex);
    const auto found = logreaders.find(GetNameWithLogPrefix(name));
    if (found != logreaders.end()) {
        // Stopped here, not only in the destructor: a tick on its way may
        // hold the replay a moment longer.
        found->second->Close();
        logreaders.erase(found);
    }
    return true;
}

bool LogReader::RemoveAll()
{
    const std::lock_guard<std::mutex> lock(logreadersMutex);
    // Each replay is closed in turn under the registry lock, so the waits for running ticks add
    // up.
    for (auto& entry : logreaders) {
        entry.second->Close();
    }
    logreaders.clear();
    return true;
}

bool LogReader::HasLogReader(const std::wstring& name, bool onlyActive)
{
    const std::lock_guard<std::mutex> lock(logreadersMutex);
    const auto replay = Find(name);
    return replay && (!onlyActive || !replay->IsFinished());
}

LogReader::SamplesByNode LogReader::getSamples(const std::wstring& name, unsigned int count)
{
    const std::lock_guard<std::mutex> lock(logreadersMutex);
    const auto replay = Find(name);
    // The read runs with the registry lock held, so other registry calls wait until it returns. An
    // unknown name gives an empty map.
    return replay ? replay->getSamples(count) : SamplesByNode();
}

LogWriterSourceInfo LogReader::GetSourceInfo(const std::wstring& name)
{
    const std::lock_guard<std::mutex> lock(logreadersMutex);
    const auto replay = Find(name);
    return replay ? replay->GetSourceInfo() : LogWriterSourceInfo();
}

std::shared_ptr<TransformSample> LogReader::getTransformer(const std::wstring& name)
{
    const std::lock_guard<std::mutex> lock(logreadersMutex);
    const auto replay = Find(name);
    return replay ? replay->transformer : nullptr;
}

unsigned int LogReader::GetProgress(const std::wstring& name)
{
    const std::lock_guard<std::mutex> lock(logreadersMutex);
    const auto replay = Find(name);
    // A result of 0 does not tell an unknown name from a replay that is still at its start.
    return replay ? replay->progress.load() : 0;
}

bool LogReader::HasDefaultListener(const std::shared_ptr<StreamListener>& listener)
{
    const std::lock_guard<std::mutex> lock(defaultListenersMutex);
    return defaultSlv.count(listener) != 0;
}

void LogReader::AddListener(const std::wstring& name, const std::shared_ptr<StreamListener>& listener)
{
    if (!listener) {
        return;
    }
    // Recorded as a default first, then added to the running replays: a replay created in between
    // picks it up from defaultSlv, and being added twice does nothing to a set. The first lock is
    // released before the registry lock is taken, because a replay under construction takes them
    // in the opposite order.
    if (name.empty()) {
        const std::lock_guard<std::mutex> lock(defaultListenersMutex);
        defaultSlv.insert(listener);
    }
    const std::lock_guard<std::mutex> lock(logreadersMutex);
    if (name.empty()) {
        for (const auto& entry : logreaders) {
            entry.second->AddListener(listener);
        }
        return;
    }
    if (const auto replay = Find(name)) {
        replay->AddListener(listener);
        return;
    }
    // The registry lock is still held, so no replay of this file can appear between the failed
    // lookup and the entry in the waiting list.
    const std::lock_guard<std::mutex> pendingLock(defaultListenersMutex);
    pendingSlv[name].insert(listener);
}

void LogReader::RemoveListener(const std::wstring& name, const std::shared_ptr<StreamListener>& listener)
{
    if (name.empty()) {
        const std::lock_guard<std::mutex> lock(defaultListenersMutex);
        defaultSlv.erase(listener);
    }
    const std::lock_guard<std::mutex> lock(logreadersMutex);
    if (name.empty()) {
        for (const auto& entry : logreaders) {
            entry.second->RemoveListener(listener);
        }
        return;
    }
    if (const auto replay = Find(name)) {
        replay->RemoveListener(listener);
    }
    // The waiting list is searched even when a replay was found, since it is keyed by the name as
    // given and not by the registry key.
    const std::lock_guard<std::mutex> pendingLock(defaultListenersMutex);
    const auto waiting = pendingSlv.find(name);
    if (waiting != pendingSlv.end()) {
        waiting->second.erase(listener);
        // Dropping emptied sets keeps names that nobody waits for from piling up.
        if (waiting->second.empty()) {
            pendingSlv.erase(waiting);
        }
    }
}

}  // namespace tavorin
