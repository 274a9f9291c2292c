// Arbitrary file content replayed on request through the real segment
// reader and record decoder: every read ends, nothing crashes.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <fstream>
#include <string>

#include "io/logger/LogReader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace tavorin;
    static const std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("tavorin-log-replay-" + std::to_string(getpid()) + ".tvlog");
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    const std::wstring name = path.wstring();
    LogReaderSettings settings(name, 0, false, LOG_FILE_TVLOG);
    // The first byte picks whether the magic is required.
    settings.validateSettings.validateHeader = size > 0 && (data[0] & 1) != 0;
    if (LogReader::UpdateLogReader(settings)) {
        // Each read takes at least one record or ends the replay.
        for (std::size_t round = 0; round <= size + 1 && LogReader::HasLogReader(name, true); ++round) {
            try {
                LogReader::getSamples(name, 16);
            } catch (const std::exception&) {
                // A record the decoder rejects: a defined outcome.
            }
            LogReader::GetSourceInfo(name);
            LogReader::GetProgress(name);
        }
        LogReader::RemoveLogReader(name);
    }
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
    return 0;
}
