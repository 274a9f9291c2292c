// The registry's logging operations: a link's log writer by port name.
#include <filesystem>
#include <system_error>

#include "calc/pdr/PDRHandler.h"
#include "data/Strings.h"
#include "dll/LogSettings.h"
#include "io/ConnectionHandler.h"
#include "io/QDPConnection.h"
#include "io/logger/LogWriter.h"

namespace tavorin {

// Returns true only if the port has a link and that link took the settings. PDRHandler hears of
// the change only then, so it is never told of settings the link refused.
bool ConnectionHandler::UpdateLogging(const std::wstring& port, const LogWriterSettings& settings)
{
    const auto link = linkOf(port);
    const bool applied = link && link->SetLoggingSettings(settings);
    if (applied) {
        PDRHandler::UpdateLogging(port, settings);
    }
    return applied;
}

bool ConnectionHandler::IsRecordingTo(const std::wstring& file)
{
    namespace fs = std::filesystem;
    const fs::path wanted(utils::wstr2str(file));
    for (const auto& link : allLinks()) {
        // The names are copied under the link's logMutex and compared after it is released, so the
        // file system queries below do not hold up the link's logging.
        std::vector<std::wstring> open;
        {
            const std::lock_guard<std::mutex> lock(link->logMutex);
            if (link->logWriter) {
                open = link->logWriter->GetActiveFileNames();
            }
        }
        for (const auto& name : open) {
            const fs::path written(utils::wstr2str(name));
            std::error_code error;
            // Plain path equality also matches a file that does not exist yet. The equivalent call
            // catches two spellings of one existing file, and with an error_code it yields false
            // on failure instead of throwing.
            if (written == wanted || fs::equivalent(written, wanted, error)) {
                return true;
            }
        }
    }
    return false;
}

std::wstring ConnectionHandler::LoggingCheckFileName(const std::wstring& port, const LogWriterSettings& settings)
{
    if (const auto link = linkOf(port)) {
        return link->LoggingCheckFileName(settings);
    }
    return LogWriter::CheckFileName(settings, L"", L"");
}

}  // namespace tavorin
