// The registry's logging operations: a link's log writer by port name.
#include "calc/pdr/PDRHandler.h"
#include "dll/LogSettings.h"
#include "io/ConnectionHandler.h"
#include "io/QDPConnection.h"
#include "io/logger/LogWriter.h"

namespace tavorin {

bool ConnectionHandler::UpdateLogging(const std::wstring& port, const LogWriterSettings& settings)
{
    bool applied = false;
    {
        const std::lock_guard<std::mutex> lock(connectionsMutex);
        if (const auto link = find(port)) {
            applied = link->SetLoggingSettings(settings);
        }
    }
    // Outside the registry's lock: step tracking takes its own locks.
    if (applied) {
        PDRHandler::UpdateLogging(port, settings);
    }
    return applied;
}

std::wstring ConnectionHandler::LoggingCheckFileName(const std::wstring& port, const LogWriterSettings& settings)
{
    {
        const std::lock_guard<std::mutex> lock(connectionsMutex);
        if (const auto link = find(port)) {
            return link->LoggingCheckFileName(settings);
        }
    }
    return LogWriter::CheckFileName(settings, L"", L"");
}

}  // namespace tavorin
