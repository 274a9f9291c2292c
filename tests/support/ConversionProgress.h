// Conversions under test: a listener registered for all ports that records
// the progress reports and can hold the worker inside one of them until the
// worker is interrupted, and a target writer that records what the worker
// hands it and can hold the worker the same way.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include <boost/date_time/posix_time/posix_time_types.hpp>
#include <boost/thread/condition_variable.hpp>
#include <boost/thread/mutex.hpp>
#include <boost/thread/thread.hpp>

#include "data/BinaryConverter.h"
#include "data/Sample.h"
#include "data/TavorinConfig.h"
#include "dll/ConvertSettings.h"
#include "dll/StreamListener.h"
#include "io/ConnectionHandler.h"
#include "io/logger/LogWriter.h"

namespace tavorin::test {

// A conversion into one file of the type (or by the name's extension).
inline ConvertFileSettings convertTo(const std::filesystem::path& target, LogFileType type,
                                     ExistBehaviour behaviour = EXIST_OVERWRITE)
{
    ConvertFileSettings settings;
    settings.writerSettings.fileSettings = LogWriterFileSettings(true, target.wstring(), behaviour, L"", type);
    return settings;
}

// Only guards against a hang; no test depends on it elapsing.
constexpr auto kConversionHangGuard = std::chrono::seconds(20);

struct ConversionReport {
    std::wstring source;
    unsigned node = 0;
    ProgressUpdateType type = PROGRESS_DOWNLOAD;
    int percent = -1;
    std::wstring text;
};

// Blocks the worker interruptibly: only the thread interruption of a stop
// ends the wait (the hang guard aside).
class WorkerHold {
    static inline const boost::posix_time::seconds kBoostHangGuard{20};

public:
    // Called on the worker; returns when released or throws the
    // interruption.
    void Enter()
    {
        boost::unique_lock<boost::mutex> lock(mutex);
        held = true;
        changed.notify_all();
        // An interruptible wait: the stop's interruption ends it by throwing.
        const bool released = changed.timed_wait(lock, kBoostHangGuard, [this] { return releasedByTest; });
        if (!released) {
            ADD_FAILURE() << "a held worker was neither stopped nor released";
        }
    }
    bool WaitUntilHeld()
    {
        boost::unique_lock<boost::mutex> lock(mutex);
        return changed.timed_wait(lock, kBoostHangGuard, [this] { return held; });
    }
    void Release()
    {
        const boost::lock_guard<boost::mutex> lock(mutex);
        releasedByTest = true;
        changed.notify_all();
    }

private:
    boost::mutex mutex;
    boost::condition_variable changed;
    bool held = false;
    bool releasedByTest = false;
};

class ConversionRecorder : public StreamListener {
public:
    ConversionRecorder() = default;
    ~ConversionRecorder() override = default;

    void ProgressUpdate(const std::wstring& source, unsigned node, ProgressUpdateType type, int percent,
                        const std::wstring& text) const override
    {
        const ConversionReport report{source, node, type, percent, text};
        bool holdHere = false;
        std::function<void(const ConversionReport&)> onReport;
        {
            const std::lock_guard<std::mutex> lock(mutex);
            reports.push_back(report);
            holdHere = holdWhen && !holdUsed && holdWhen(report);
            holdUsed = holdUsed || holdHere;
            onReport = onEachReport;
        }
        changed.notify_all();
        if (onReport) {
            onReport(report);
        }
        if (holdHere) {
            hold.Enter();
        }
    }

    // The first report the predicate accepts holds its worker.
    void HoldAt(std::function<bool(const ConversionReport&)> when)
    {
        const std::lock_guard<std::mutex> lock(mutex);
        holdWhen = std::move(when);
    }
    WorkerHold& Hold() const { return hold; }
    // Called on the reporting thread for every report.
    void OnEachReport(std::function<void(const ConversionReport&)> call)
    {
        const std::lock_guard<std::mutex> lock(mutex);
        onEachReport = std::move(call);
    }

    // Waits for the source's last report ("Finished.", "Finished with
    // errors." or "Aborted.").
    bool WaitForEnd(const std::wstring& source) const
    {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, kConversionHangGuard, [&] { return EndedUnlocked(source); });
    }
    bool Ended(const std::wstring& source) const
    {
        const std::lock_guard<std::mutex> lock(mutex);
        return EndedUnlocked(source);
    }
    std::vector<ConversionReport> Reports(const std::wstring& source) const
    {
        const std::lock_guard<std::mutex> lock(mutex);
        std::vector<ConversionReport> found;
        for (const ConversionReport& report : reports) {
            if (report.source == source) {
                found.push_back(report);
            }
        }
        return found;
    }
    void Clear()
    {
        const std::lock_guard<std::mutex> lock(mutex);
        reports.clear();
    }

private:
    bool EndedUnlocked(const std::wstring& source) const
    {
        for (const ConversionReport& report : reports) {
            if (report.source == source && (report.text == L"Finished." || report.text == L"Finished with errors." ||
                                            report.text == L"Aborted.")) {
                return true;
            }
        }
        return false;
    }

    mutable std::mutex mutex;
    mutable std::condition_variable changed;
    mutable std::vector<ConversionReport> reports;
    std::function<bool(const ConversionReport&)> holdWhen;
    mutable bool holdUsed = false;
    std::function<void(const ConversionReport&)> onEachReport;
    mutable WorkerHold hold;
};

// Registered for all ports while it lives.
class ConversionListening {
public:
    ConversionListening() { ConnectionHandler::AddListener(L"", recorder); }
    ~ConversionListening() { ConnectionHandler::RemoveListener(L"", recorder); }
    ConversionListening(const ConversionListening&) = delete;
    ConversionListening& operator=(const ConversionListening&) = delete;

    ConversionRecorder& operator*() const { return *recorder; }
    ConversionRecorder* operator->() const { return recorder.get(); }

private:
    const std::shared_ptr<ConversionRecorder> recorder = std::make_shared<ConversionRecorder>();
};

// One call the worker made on its target writer.
struct WriterCall {
    enum Kind { Pass, Record, SampleIn, ConfigIn, Closed };
    Kind kind = Record;
    unsigned value = 0;  // the pass, or the node of a sample or configuration
    std::vector<std::uint8_t> bytes;
    Sample sample;
};

class RecordingTarget : public LogWriter {
public:
    RecordingTarget(const LogWriterSettings& settings, const std::wstring& source) : LogWriter(settings, source) {}

    void SetPass(unsigned pass) override { Add({WriterCall::Pass, pass, {}, {}}); }
    bool ReadsOrientation(unsigned pass) const override { return !readsOrientation || readsOrientation(pass); }
    void WriteToFile(const std::vector<std::uint8_t>& bytes, std::size_t /*offset*/) override
    {
        Add({WriterCall::Record, 0, bytes, {}});
    }
    void ReceivedSample(unsigned node, const Sample& sample) override
    {
        Add({WriterCall::SampleIn, node, {}, sample});
        bool holdHere = false;
        {
            const std::lock_guard<std::mutex> lock(mutex);
            holdHere = holdAtFirstSample && !held;
            held = held || holdHere;
        }
        if (onSample) {
            onSample(node);
        }
        if (holdHere) {
            hold.Enter();
        }
    }
    void ReceivedConfig(unsigned node, const TavorinConfig& /*config*/) override
    {
        Add({WriterCall::ConfigIn, node, {}, {}});
    }
    void Close() override
    {
        const std::lock_guard<std::mutex> lock(mutex);
        calls.push_back({WriterCall::Closed, 0, {}, {}});
        sourceInfoAtClose = sourceInfo;
    }

    std::vector<WriterCall> Calls() const
    {
        const std::lock_guard<std::mutex> lock(mutex);
        return calls;
    }
    LogWriterSourceInfo SourceInfoAtClose() const
    {
        const std::lock_guard<std::mutex> lock(mutex);
        return sourceInfoAtClose;
    }

    // Set before the worker starts.
    bool holdAtFirstSample = false;
    // Every pass reads orientations when empty.
    std::function<bool(unsigned pass)> readsOrientation;
    std::function<void(unsigned node)> onSample;
    WorkerHold hold;

private:
    void Add(WriterCall call)
    {
        const std::lock_guard<std::mutex> lock(mutex);
        calls.push_back(std::move(call));
    }

    mutable std::mutex mutex;
    std::vector<WriterCall> calls;
    bool held = false;
    LogWriterSourceInfo sourceInfoAtClose;
};

// Conversions get RecordingWriters while it lives; `prepare` sees each one
// before its worker starts.
class RecordingTargets {
public:
    explicit RecordingTargets(std::function<void(RecordingTarget&)> prepare = {})
    {
        previous = BinaryConverter::SetWriterFactory(
            [this, prepare](LogFileType type, const LogWriterSettings& settings, const std::wstring& source) {
                auto writer = std::make_shared<RecordingTarget>(settings, source);
                if (prepare) {
                    prepare(*writer);
                }
                const std::lock_guard<std::mutex> lock(mutex);
                made.push_back({type, writer});
                return writer;
            });
    }
    ~RecordingTargets() { BinaryConverter::SetWriterFactory(previous); }
    RecordingTargets(const RecordingTargets&) = delete;
    RecordingTargets& operator=(const RecordingTargets&) = delete;

    std::shared_ptr<RecordingTarget> Writer(std::size_t index = 0) const
    {
        const std::lock_guard<std::mutex> lock(mutex);
        return index < made.size() ? made[index].second : nullptr;
    }
    LogFileType Type(std::size_t index = 0) const
    {
        const std::lock_guard<std::mutex> lock(mutex);
        return made.at(index).first;
    }

private:
    BinaryConverter::WriterFactory previous;
    mutable std::mutex mutex;
    std::vector<std::pair<LogFileType, std::shared_ptr<RecordingTarget>>> made;
};

}  // namespace tavorin::test
