// Arbitrary text replayed as a CSV log on request: the scan of the whole
// file, legends and sample lines, with and without the "-replay" copy.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <fstream>
#include <string>

#include "FuzzFolder.h"
#include "io/logger/LogReader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace tavorin;
    namespace fs = std::filesystem;
    const fs::path folder = fuzz::folder();
    const fs::path path = folder / "replayed.csv";
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    const std::wstring name = path.wstring();
    LogReaderSettings settings(name, 0, false, LOG_FILE_CSV);
    // The last byte picks the copy and a given node for files without one.
    const std::uint8_t choice = size > 0 ? data[size - 1] : 0;
    settings.writeReplay = (choice & 1) != 0;
    settings.validateSettings.nodeID = (choice & 2) != 0 ? 5 : 0;
    if (LogReader::UpdateLogReader(settings)) {
        // Each read takes at least one line or ends the replay.
        for (std::size_t round = 0; round <= size + 2 && LogReader::HasLogReader(name, true); ++round) {
            try {
                LogReader::getSamples(name, 16);
            } catch (const std::exception&) {
                // A defined outcome.
            }
            LogReader::GetProgress(name);
        }
        LogReader::RemoveLogReader(name);
    }
    std::error_code ignored;
    for (const auto& entry : fs::directory_iterator(folder, ignored)) {
        fs::remove(entry.path(), ignored);
    }
    return 0;
}
