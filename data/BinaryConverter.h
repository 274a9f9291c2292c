// Conversion of a recorded log file into any log format the library writes,
// one job per source file, each on its own "Convert" worker thread; the jobs
// are registered by the source file's path.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <vector>

namespace boost {
class thread;
}

namespace tavorin {

class ConvertFileSettings;
class LogWriter;
class LogWriterSettings;
class TransformSample;
enum LogFileType : std::uint32_t;

class BinaryConverter {
public:
    // Makes the target writer of a resolved file type for the source name.
    using WriterFactory = std::function<std::shared_ptr<LogWriter>(LogFileType type, const LogWriterSettings& settings,
                                                                   const std::wstring& source)>;

    BinaryConverter();
    // A job whose decoding state is known without a run.
    explicit BinaryConverter(std::shared_ptr<TransformSample> transformer);
    ~BinaryConverter();
    BinaryConverter(const BinaryConverter&) = delete;
    BinaryConverter& operator=(const BinaryConverter&) = delete;

    // Registers a job made elsewhere under the name, replacing any.
    static void AddConverter(const std::wstring& name, const std::shared_ptr<BinaryConverter>& converter);
    static void RemoveConverter(const std::wstring& name);

    // Whether a job is registered; false while the library shuts down.
    static bool hasConverter(const std::wstring& source);
    // The registered job; creates and registers an empty one when none is.
    static std::shared_ptr<BinaryConverter> getConverter(const std::wstring& source);
    // The registered job, empty when none is or the library shuts down;
    // never creates one.
    static std::shared_ptr<BinaryConverter> findConverter(const std::wstring& source);
    // A new job registered under the source; empty when one is registered
    // already or the library shuts down.
    static std::shared_ptr<BinaryConverter> createConverter(const std::wstring& source);
    // Stops every job, waits for each worker and empties the registry.
    static void RemoveAll();

    // The target types a conversion can write.
    static std::vector<LogFileType> GetSupportedFileTypes();
    // Replaces how targets are made (an empty factory restores the
    // library's writers); returns the previous factory.
    static WriterFactory SetWriterFactory(WriterFactory factory);

    // Creates the target writer and starts the worker; fileName receives the
    // target's name. A failure unregisters the job, then leaves the call.
    void StartConvertFile(const std::wstring& source, const ConvertFileSettings& settings, std::wstring& fileName);
    // Must not be called with join on the worker's own thread (the threading
    // library refuses that join).
    void StopConvertFile(bool join, bool unregister);
    bool IsConvertActive() const;
    // The decoding state of the pass being read; empty outside a run.
    std::shared_ptr<TransformSample> getTransformer() const;

    // The worker's body: every pass over the source, then the writer closed
    // and the final report.
    void StartConvertFile(unsigned passes);

private:
    struct Pass;

    void RunPass(Pass& pass);
    void ReadRecords(Pass& pass);
    void CloseWriter(int percent);
    void Unregister();

    std::wstring sourceFile;
    std::atomic<bool> stopRequested{false};
    // Set by the writer's first failed write: the rest of the source is not read.
    std::atomic<bool> writeFailed{false};
    // Set on the worker when the source could not be read to its end, and
    // when the target could not be written whole.
    std::wstring damageText;
    std::wstring writeFailure;
    std::shared_ptr<LogWriter> writer;
    std::shared_ptr<ConvertFileSettings> settings;
    LogFileType targetType;

    // Guards convertThread and transformer, which other threads read.
    mutable std::mutex stateMutex;
    std::shared_ptr<boost::thread> convertThread;
    std::shared_ptr<TransformSample> transformer;

    static std::map<std::wstring, std::shared_ptr<BinaryConverter>> binaryConverters;
    static std::mutex converterMutex;
    // Held exclusively by RemoveAll for the whole shut-down; lookups and a
    // worker's own unregistering take it shared, never waiting, so they
    // give up only while a shut-down runs. Taken before converterMutex.
    static std::shared_mutex destructMutex;
};

}  // namespace tavorin
