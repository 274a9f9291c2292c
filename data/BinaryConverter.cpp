/*
 * Runs conversions of log files as registered jobs, each with its own worker thread, and controls
 * their start, stop and removal. StartConvertFile checks the target, makes the writer through the
 * installed factory or the library's own classes, and only then starts the worker; a failure on
 * the way undoes the registration. StopConvertFile signals the worker and gives up the thread
 * handle, with or without waiting. The registry is guarded by converterMutex, which is taken after
 * destructMutex where both are needed, while stateMutex guards the thread handle and decoding
 * state of one job. References taken out of the registry are released after its lock, since the
 * last one destroys the job.
 */
#include "data/BinaryConverter.h"

#include <filesystem>
#include <stdexcept>
#include <utility>

#include <boost/thread/thread.hpp>

#include "calc/pdr/PDRHandler.h"
#include "data/DeviceInfo.h"
#include "data/Threads.h"
#include "data/TransformSample.h"
#include "dll/ConvertSettings.h"
#include "dll/DebugLog.h"
#include "io/AsyncThread.h"
#include "io/logger/BVHLogWriter.h"
#include "io/logger/CSVLogWriter.h"
#include "io/logger/LogWriter.h"
#include "io/logger/MATLogWriter.h"
#include "io/logger/TvlogWriter.h"
#include "io/logger/V3DLogWriter.h"

namespace tavorin {

std::map<std::wstring, std::shared_ptr<BinaryConverter>> BinaryConverter::binaryConverters;
std::mutex BinaryConverter::converterMutex;
std::shared_mutex BinaryConverter::destructMutex;

namespace {

const LogFileType kSupportedTypes[] = {LOG_FILE_TVLOG, LOG_FILE_CSV, LOG_FILE_BVH, LOG_FILE_MAT, LOG_FILE_V3D};

// A type without a writer of its own is written as CSV.
std::shared_ptr<LogWriter> libraryWriter(LogFileType type, const LogWriterSettings& settings,
                                         const std::wstring& source, bool writeSourceInfo)
{
    switch (type) {
    case LOG_FILE_TVLOG:
        return std::make_shared<TvlogWriter>(settings, source, 0, FlashFileItem(), DeviceInfo(0UL), writeSourceInfo);
    case LOG_FILE_BVH:
        return std::make_shared<BVHLogWriter>(settings, source);
    case LOG_FILE_MAT:
        return std::make_shared<MATLogWriter>(settings, source);
    case LOG_FILE_V3D:
        return std::make_shared<V3DLogWriter>(settings, source);
    default:
        return std::make_shared<CSVLogWriter>(settings, source);
    }
}

std::mutex factoryMutex;
BinaryConverter::WriterFactory writerFactory;

// Whether the writer would open the file being read: it would empty it
// before a single record was read.
bool writesOverSource(const LogWriterSettings& target, const std::wstring& source)
{
    const std::wstring planned = LogWriter::CheckFileName(target, L"", L"");
    // Without a planned name there is nothing to compare with the source.
    if (planned.empty()) {
        return false;
    }
    std::error_code unknown;
    // This compares the files themselves, so a link to the source is recognised too. It yields
    // false when a path cannot be examined, for example because the target does not exist yet, and
    // the normalised paths are compared instead.
    if (std::filesystem::equivalent(planned, source, unknown)) {
        return true;
    }
    return std::filesystem::weakly_canonical(planned, unknown) == std::filesystem::weakly_canonical(source, unknown);
}

std::shared_ptr<LogWriter> makeTarget(LogFileType type, const LogWriterSettings& settings, const std::wstring& source)
{
    BinaryConverter::WriterFactory factory;
    {
        // The factory is copied under the lock and called without it, so a slow factory holds up
        // nobody and one that calls SetWriterFactory does not deadlock.
        const std::lock_guard<std::mutex> lock(factoryMutex);
        factory = writerFactory;
    }
    // The converter hands over the file's own source information record.
    return factory ? factory(type, settings, source) : libraryWriter(type, settings, source, false);
}

}  // namespace

BinaryConverter::BinaryConverter() : targetType(LOG_FILE_BY_EXTENSION) {}

BinaryConverter::BinaryConverter(std::shared_ptr<TransformSample> transformer)
    : targetType(LOG_FILE_BY_EXTENSION), transformer(std::move(transformer))
{
}

BinaryConverter::~BinaryConverter()
{
    // A handle released without a join lets its worker run on detached.
    if (convertThread && convertThread->joinable()) {
        convertThread->detach();
    }
}

void BinaryConverter::AddConverter(const std::wstring& name, const std::shared_ptr<BinaryConverter>& converter)
{
    // Declared before the lock and so destroyed after it: if this was the last reference, the old
    // job's destructor runs with converterMutex free.
    std::shared_ptr<BinaryConverter> replaced;
    const std::lock_guard<std::mutex> lock(converterMutex);
    replaced = std::exchange(binaryConverters[name], converter);
}

void BinaryConverter::RemoveConverter(const std::wstring& name)
{
    // As in AddConverter, the declaration order puts the job's destruction after the unlock.
    std::shared_ptr<BinaryConverter> removed;
    const std::lock_guard<std::mutex> lock(converterMutex);
    const auto found = binaryConverters.find(name);
    if (found != binaryConverters.end()) {
        removed = std::move(found->second);
        binaryConverters.erase(found);
    }
}

bool BinaryConverter::hasConverter(const std::wstring& source) { return findConverter(source) != nullptr; }

std::shared_ptr<BinaryConverter> BinaryConverter::getConverter(const std::wstring& source)
{
    // Unlike findConverter this waits for the lock without trying destructMutex, so a call made
    // while RemoveAll holds converterMutex returns only after the registry has been emptied, and
    // then with a new job.
    const std::lock_guard<std::mutex> lock(converterMutex);
    auto& converter = binaryConverters[source];
    if (!converter) {
        converter = std::make_shared<BinaryConverter>();
    }
    return converter;
}

std::shared_ptr<BinaryConverter> BinaryConverter::findConverter(const std::wstring& source)
{
    // Trying instead of waiting matters on a worker thread: RemoveAll holds this mutex while it
    // joins the workers, so a lookup that waited here would keep both from ever finishing.
    const std::shared_lock<std::shared_mutex> teardown(destructMutex, std::try_to_lock);
    if (!teardown.owns_lock()) {
        return nullptr;
    }
    const std::lock_guard<std::mutex> lock(converterMutex);
    const auto found = binaryConverters.find(source);
    return found == binaryConverters.end() ? nullptr : found->second;
}

std::shared_ptr<BinaryConverter> BinaryConverter::createConverter(const std::wstring& source)
{
    const std::shared_lock<std::shared_mutex> teardown(destructMutex, std::try_to_lock);
    if (!teardown.owns_lock()) {
        return nullptr;
    }
    const std::lock_guard<std::mutex> lock(converterMutex);
    auto& converter = binaryConverters[source];
    // The test and the insertion share one lock, so of two threads asking for the same source only
    // one receives a new job.
    if (converter) {
        return nullptr;
    }
    converter = std::make_shared<BinaryConverter>();
    return converter;
}

void BinaryConverter::RemoveAll()
{
    const std::lock_guard<std::shared_mutex> teardown(destructMutex);
    // Locals are destroyed in reverse order: converterMutex is released first, then the jobs are
    // destroyed, and destructMutex is given up last, so lookups keep failing until the jobs have
    // been let go.
    std::map<std::wstring, std::shared_ptr<BinaryConverter>> stopped;
    const std::lock_guard<std::mutex> lock(converterMutex);
    // Workers never wait for converterMutex during a shut-down: their
    // lookups give up on destructMutex first.
    for (const auto& entry : binaryConverters) {
        // The jobs must not unregister themselves here: Unregister would lock converterMutex a
        // second time on this thread and erase from the map being walked.
        entry.second->StopConvertFile(true, false);
    }
    stopped.swap(binaryConverters);
}

std::vector<LogFileType> BinaryConverter::GetSupportedFileTypes()
{
    std::vector<LogFileType> supported;
    LogWriterSettings settings;
    for (const LogFileType type : kSupportedTypes) {
        settings.fileSettings = LogWriterFileSettings(false, L"", EXIST_AUTO_NUMBER, L"", type);
        // Asks a library writer directly, so a factory set with SetWriterFactory has no influence
        // on the list.
        if (libraryWriter(type, settings, L"", true)->IsFormatSupported()) {
            supported.push_back(type);
        }
    }
    return supported;
}

BinaryConverter::WriterFactory BinaryConverter::SetWriterFactory(WriterFactory factory)
{
    const std::lock_guard<std::mutex> lock(factoryMutex);
    return std::exchange(writerFactory, std::move(factory));
}

void BinaryConverter::StartConvertFile(const std::wstring& source, const ConvertFileSettings& convertSettings,
                                       std::wstring& fileName)
{
    const LogWriterSettings& target = convertSettings.writerSettings;
    TAVORIN_LOG(1, L"Converting " << source << L" to " << target.fileSettings.logfile);
    sourceFile = source;
    settings = std::make_shared<ConvertFileSettings>(convertSettings);
    try {
        // This must come before the writer is made, because opening the target could already empty
        // the source.
        if (writesOverSource(target, source)) {
            throw std::runtime_error("the target is the file being converted");
        }
        // From here on targetType holds the type settled by the file settings, which the choice of
        // writer and the number of passes depend on.
        targetType = target.fileSettings.GetLogFileTypeUsed();
        writer = makeTarget(targetType, target, sourceFile);
        const unsigned passes = targetType == LOG_FILE_MAT ? 2 : 1;
        if (writer && targetType == LOG_FILE_TVLOG) {
            // The file then holds the magic and the converted records only.
            writer->SetInitialized();
        }
        if (writer) {
            writer->SetFailureHandler([this](const std::wstring&) { writeFailed = true; });
        }
        // A factory may return no writer, and a writer may have no active name yet; the planned
        // name is reported in both cases.
        fileName = writer ? writer->GetActiveFileName(0) : std::wstring();
        if (fileName.empty()) {
            fileName = LogWriter::CheckFileName(target, L"", L"");
        }
        PDRHandler::UpdateLogging(sourceFile, target);
        // Held until the handle is stored, so that a worker ending at once
        // finds it.
        const std::lock_guard<std::mutex> lock(stateMutex);
        convertThread = std::make_shared<boost::thread>([this, passes] { StartConvertFile(passes); });
        AsyncThread::SetThreadName(*convertThread, L"Convert");
    } catch (...) {
        // The members are reset before Unregister, which may drop the last reference and destroy
        // this job; after it only the exception is passed on.
        writer.reset();
        settings.reset();
        Unregister();
        throw;
    }
}

void BinaryConverter::StopConvertFile(bool join, bool unregister)
{
    TAVORIN_LOG(1, L"Stopping conversion");
    std::shared_ptr<boost::thread> thread;
    {
        // The handle is copied so that the join below runs without stateMutex. Otherwise a worker
        // needing that mutex, as getTransformer does, could never end and the join would wait
        // forever.
        const std::lock_guard<std::mutex> lock(stateMutex);
        thread = convertThread;
    }
    if (thread) {
        stopRequested = true;
        // The worker stopping itself has nothing left to interrupt.
        const bool ownThread = thread->get_id() == boost::this_thread::get_id();
        if (utils::useInterrupts() && !ownThread) {
            TAVORIN_LOG(0, L"Trying to interrupt thread");
            thread->interrupt();
        }
        if (join && thread->joinable()) {
            thread->join();
        }
        TAVORIN_LOG(0, L"Thread destruction");
        const std::lock_guard<std::mutex> lock(stateMutex);
        // Another caller may have dropped or replaced the handle during the unlocked join, so only
        // the handle that was stopped here is cleared. Without a join it is still joinable and is
        // detached first.
        if (convertThread == thread) {
            if (convertThread->joinable()) {
                convertThread->detach();
            }
            convertThread.reset();
        }
    }
    if (unregister) {
        // May destroy this job: nothing of it is touched afterwards.
        Unregister();
    }
}

void BinaryConverter::Unregister()
{
    std::shared_ptr<BinaryConverter> self;
    const std::lock_guard<std::mutex> lock(converterMutex);
    const auto found = binaryConverters.find(sourceFile);
    // The entry is removed only if it is this very job; one that AddConverter has put under the
    // same name stays registered.
    if (found != binaryConverters.end() && found->second.get() == this) {
        self = std::move(found->second);
        binaryConverters.erase(found);
    }
    // Released after the lock: the last reference destroys the job.
}

bool BinaryConverter::IsConvertActive() const
{
    const std::lock_guard<std::mutex> lock(stateMutex);
    // Tells whether a handle is stored, not whether the worker is running: StopConvertFile without
    // a join clears the handle while the worker may still be finishing.
    return convertThread != nullptr;
}

std::shared_ptr<TransformSample> BinaryConverter::getTransformer() const
{
    const std::lock_guard<std::mutex> lock(stateMutex);
    // The caller shares ownership, so the decoding state it received stays alive even if the job
    // moves on to another.
    return transformer;
}

}  // namespace tavorin
