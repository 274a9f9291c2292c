// A link's log writer: created, replaced and dropped from log-writer
// settings, and the name of the file it writes.
#include <chrono>
#include <future>
#include <ios>

#include <boost/asio/post.hpp>

#include "data/DeviceInfo.h"
#include "data/Strings.h"
#include "data/command/FlashCommands.h"
#include "dll/DebugLog.h"
#include "dll/LogSettings.h"
#include "io/AsyncThread.h"
#include "io/QDPConnection.h"
#include "io/logger/BVHLogWriter.h"
#include "io/logger/CSVLogWriter.h"
#include "io/logger/MATLogWriter.h"
#include "io/logger/TvlogWriter.h"
#include "io/logger/V3DLogWriter.h"

namespace tavorin {

namespace {

// Far beyond any queue of writes; only a writer stuck on its disk gets here.
constexpr std::chrono::seconds kQueuedWritingLimit{10};

// Writes queued for a dropped writer still hold it on the Logging thread.
// Once a marker queued behind them has run, they are done and the writer
// closes its file with its last holder, so a caller that stops logging can
// read the whole file right away. Not on the Logging thread itself, where
// the marker could only run after the caller.
void FinishQueuedWriting()
{
    boost::asio::io_context& context = AsyncThread::GetIOContext(ContextType::Logging);
    if (context.get_executor().running_in_this_thread()) {
        return;
    }
    const auto reached = std::make_shared<std::promise<void>>();
    std::future<void> done = reached->get_future();
    boost::asio::post(context, [reached] { reached->set_value(); });
    if (done.wait_for(kQueuedWritingLimit) != std::future_status::ready) {
        TAVORIN_LOG(0, L"log writer still busy; its file closes when it is done");
    }
}

}  // namespace

std::shared_ptr<LogWriter> QDPConnection::CreateLogWriter(const LogWriterSettings& settings, LogFileType type)
{
    switch (type) {
    case LOG_FILE_TVLOG:
        return std::make_shared<TvlogWriter>(settings, name, 0, FlashFileItem(), DeviceInfo(0UL), true);
    case LOG_FILE_CSV:
        return std::make_shared<CSVLogWriter>(settings, name);
    case LOG_FILE_BVH:
        return std::make_shared<BVHLogWriter>(settings, name);
    case LOG_FILE_MAT:
        return std::make_shared<MATLogWriter>(settings, name);
    case LOG_FILE_V3D:
        return std::make_shared<V3DLogWriter>(settings, name);
    default:
        return nullptr;
    }
}

bool QDPConnection::SetLoggingSettings(const LogWriterSettings& settings)
{
    // Held throughout: messages meanwhile wait and go to the next writer.
    const std::lock_guard<std::mutex> lock(logMutex);
    if (!settings.fileSettings.enableLogging) {
        const bool logging = logWriter != nullptr;
        logWriter.reset();
        if (logging) {
            FinishQueuedWriting();
        }
        return logging;
    }
    if (settings.fileSettings.logfile.empty()) {
        TAVORIN_LOG(0, L"empty filename");
        return false;
    }
    // Dropped before the next one opens: with the same settings the first
    // file is complete before the second takes its name.
    if (logWriter) {
        logWriter.reset();
        FinishQueuedWriting();
    }
    const LogFileType type = settings.fileSettings.GetLogFileTypeUsed();
    std::shared_ptr<LogWriter> writer;
    try {
        writer = CreateLogWriter(settings, type);
    } catch (const std::ios_base::failure& error) {
        TAVORIN_LOG(0, L"error creating file: " << utils::str2wstr(error.what()));
        return false;
    }
    if (!writer) {
        TAVORIN_LOG(0, L"filetype not yet supported");
        return false;
    }
    if (!writer->IsFormatSupported()) {
        return false;
    }
    // Posted, because a failure comes while the writer or this link holds
    // its locks.
    writer->SetFailureHandler(
        [link = std::weak_ptr<QDPConnection>(shared()), failed = std::weak_ptr<LogWriter>(writer)](
            const std::wstring& failure) {
            boost::asio::post(AsyncThread::GetIOContext(ContextType::Logging), [link, failed, failure] {
                const auto self = link.lock();
                const auto writer = failed.lock();
                if (self && writer) {
                    self->StopFailedLogging(writer, failure);
                }
            });
        });
    logWriter = writer;
    logWriterType = type;
    // The writer's first work (the own binary log's node records) happens
    // on the Logging thread, ahead of what the messages queue there.
    boost::asio::post(AsyncThread::GetIOContext(ContextType::Logging),
                      [writer = std::move(writer), source = name] { writer->Received(source, {}); });
    return true;
}

void QDPConnection::StopFailedLogging(const std::shared_ptr<LogWriter>& failed, const std::wstring& failure)
{
    {
        const std::lock_guard<std::mutex> lock(logMutex);
        if (logWriter != failed) {
            return;
        }
        logWriter.reset();
    }
    SendStatusUpdate(true, kStatusRecordingStopped + failure);
}

std::wstring QDPConnection::LoggingCheckFileName(const LogWriterSettings& settings)
{
    std::wstring active;
    {
        const std::lock_guard<std::mutex> lock(logMutex);
        if (logWriter) {
            active = logWriter->GetActiveFileName(0);
        }
    }
    return active.empty() ? LogWriter::CheckFileName(settings, L"", L"") : active;
}

}  // namespace tavorin
