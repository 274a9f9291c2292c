#include "io/logger/CSVLogWriter.h"

#include <exception>
#include <mutex>

#include "dll/DebugLog.h"
#include "io/CompressStream.h"

namespace tavorin {

CSVLogWriter::CSVLogWriter(const LogWriterSettings& settings, const std::wstring& source) : LogWriter(settings, source)
{
}

void CSVLogWriter::ReceivedString(unsigned node, const std::string& line)
{
    if (!fileSettings.enableLogging || fileSettings.logfile.empty() || closed) {
        return;
    }
    const std::unique_lock<std::mutex> lock(filesMutex, std::try_to_lock);
    if (!lock.owns_lock()) {
        TAVORIN_LOG(0, "mutex already locked");
        return;
    }
    const unsigned index = csvSettings.perNode ? node : 0;
    try {
        auto& file = files[index];
        if (!file) {
            Create(index, csvSettings.perNode ? std::to_wstring(node) : std::wstring());
        }
        if (file) {
            *file << line << '\n';
            if (file->fail() || file->bad()) {
                TAVORIN_LOG(0, "Problem logging string, nodeID=" << node);
            }
        }
    } catch (const std::exception& error) {
        TAVORIN_LOG(0, "Problem logging string, nodeID=" << node << ": " << error.what());
    }
}

}  // namespace tavorin
