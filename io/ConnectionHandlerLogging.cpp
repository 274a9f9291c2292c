// The registry's logging operations: a link's log writer by port name.
#include "calc/pdr/PDRHandler.h"
#include "dll/LogSettings.h"
#include "io/ConnectionHandler.h"
#include "io/QDPConnection.h"
#include "io/logger/LogWriter.h"

namespace tavorin {

bool ConnectionHandler::UpdateLogging(const std::wstring& port, const LogWriterSettings& settings)
{
    const auto link = linkOf(port);
    const bool applied = link && link->SetLoggingSettings(settings);
    if (applied) {
        PDRHandler::UpdateLogging(port, settings);
    }
    return applied;
}

std::wstring ConnectionHandler::LoggingCheckFileName(const std::wstring& port, const LogWriterSettings& settings)
{
    if (const auto link = linkOf(port)) {
        return link->LoggingCheckFileName(settings);
    }
    return LogWriter::CheckFileName(settings, L"", L"");
}

}  // namespace tavorin
